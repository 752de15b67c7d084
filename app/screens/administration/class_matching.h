#pragma once
// Matching the free-text class of an imported row ("Class 10 - A", "10th B", "X", "UKG",
// "Nursery Rose") against the school's classes, so that the backend receives a class id wherever
// one can be found. The class level read here has its own word table, apart from the level
// order of the users list.

#include "core/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qb {

// The trimmed text of the first of keys whose value is present and whose trimmed text is not
// empty; else the empty text.
QString firstText(const Json &row, std::initializer_list<std::string_view> keys);
// A comparison key: the value's text trimmed, lower-cased, every run of white space one blank.
QString adminImportKey(const QString &text);
// The class name (`name`, else `class_name`, else "Class"), then " - " and the trimmed
// section when there is one.
QString adminImportClassLabel(const Json &classRow);
// `id`, else `class_id`, else `classId`, as a whole number; none when absent or not whole.
std::optional<qint64> adminImportClassId(const Json &classRow);

// The words of a text: lower-cased, anything but a-z and 0-9 a blank, split at blanks. The
// empty text gives one empty word.
QStringList classWords(const QString &text);
// "1" … "12", "ukg", "lkg", "nur", or the empty text.
QString parseClassLevel(const QString &text);
// The last word that can be a section (not a level or class word, not a single digit), or "".
QString parseClassSection(const QString &text);

// The class row the payload row names (class text keys `class_name`, `class`,
// `class_section`, `standard`; section keys `section`, `sec`), or nullptr.
const Json *findClassSmartly(const std::vector<Json> &classes, const Json &row);

// Copies of rows with `class_id` and `class_name` set from the matched class; an unmatched
// class text keeps its text and loses `class_id` and `school_class_id`; `student_name` fills a
// missing `name`.
std::vector<Json> normalizeImportPayload(const std::vector<Json> &rows, const std::vector<Json> &classes);

} // namespace qb
