#pragma once
// The rules of the timetable's files: how an imported sheet's rows become period and entry
// bodies (classes and teachers matched by name), and the texts of the exported timetable and of
// the sample import file. Pure functions, so the import's reading and matching can run on a
// worker and be measured without a backend.

#include "core/json.h"
#include "services/spreadsheet/spreadsheet_reader.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace qb::timetable {

// The options the timetable import reads its files with: the first worksheet, texts of t
// elements, a cell's own v element, stored values (no date formats), trimmed CSV cells, blank
// CSV lines kept as rows and blank XLSX rows dropped.
spreadsheet::SheetReadOptions importReadOptions();

// "9:5" → "09:05", "09:00:00" → "09:00", "9:00 AM" → "09:00 AM"; a text without ":" stays as it
// is (trimmed).
QString normalizeImportTime(const QString &text);

// One data row as a map from column key to its trimmed cell: only the columns the row reaches,
// empty cells kept, a repeated key keeping its last cell.
using ImportRecord = QHash<QString, QString>;
ImportRecord importRecord(const QStringList &headers, const QStringList &cells);

// The record's value of key, else of fallback when the record has no key (not: an empty one).
QString valueOr(const ImportRecord &record, const QString &key, const QString &fallback);

// True when the row describes a period: type "period", or no subject, weekday and class but a
// period name.
bool isPeriodRow(const ImportRecord &record);

// The text trimmed, lower-cased, every run of white space one blank.
QString importMatchKey(const QString &text);
// The school's classes and teachers with what the rows are matched by, worked out once per
// import. The lists must outlive it.
struct ImportLists
{
    ImportLists(const std::vector<Json> &classes, const std::vector<Json> &teachers);
    const std::vector<Json> &classes;
    const std::vector<Json> &teachers;
    std::vector<std::optional<qint64>> classIds;
    std::vector<QString> classLabels;  // lower case
    std::vector<QString> teacherKeys;  // importMatchKey of the names
};
// The class of class_id (by id), else the class whose label equals class_name in any letter
// case; nullptr for none.
const Json *matchImportClass(const ImportLists &lists, const ImportRecord &record);
// The teacher whose name equals the row's teacher_name (or teacher), else the one teacher whose
// name contains it or is contained in it; nullptr when none or several qualify.
const Json *matchImportTeacher(const ImportLists &lists, const ImportRecord &record);

// The bodies posted for a row.
Json importPeriodBody(const ImportRecord &record);
Json importEntryBody(const ImportRecord &record, const Json *period, const Json *matchedClass, const Json *teacher);

// What an import posts, in file order, and what it counts.
struct ImportPost
{
    bool period = false; // "/timetable/periods", else "/timetable/entries"
    Json body;
};
struct ImportPlan
{
    std::vector<ImportPost> posts;
    int entries = 0;
    int periods = 0;
    int skipped = 0;
    // Of the skipped entry rows: the classes they named that the school does not have (each
    // once, in file order), and how many named no class at all.
    QStringList missingClasses;
    int withoutClass = 0;
    // Rows not posted because the backend (or an earlier row) has them already: a period of the
    // same name and times, an entry of the same class, day, times and subject.
    int present = 0;
};
// Matches the rows (the header first) against the lists; periods created by earlier rows are
// found by name by later ones. periods and entries are what the backend holds.
ImportPlan planImport(const spreadsheet::SheetRows &rows, const std::vector<Json> &classes,
                      const std::vector<Json> &teachers, const std::vector<Json> &periods,
                      const std::vector<Json> &entries = {});
// "Imported 3 entries, 1 periods, skipped 1 (class not found: Class 10 - A), 2 already present";
// the reasons and the rows already present only when there are some.
QString importSummary(const ImportPlan &plan);

// The column line of the export and the sample.
const QStringList &transferColumns();
// The cells of a period's and of an entry's export line.
QStringList exportPeriodCells(const Json &period);
QStringList exportEntryCells(const Json &entry);
// The export's lines, each given to line as its cells and whether they are quoted: the column
// line (plain), the periods, the entries (every data cell quoted).
void exportLines(const std::vector<Json> &periods, const std::vector<Json> &entries,
                 const std::function<void(const QStringList &cells, bool quoted)> &line);
// The export's text: those lines, LF after every line.
QString exportText(const std::vector<Json> &periods, const std::vector<Json> &entries);
QString exportFileName(qint64 msecsSinceEpoch);

// The sample's three lines, without a final line break.
QString sampleText();
inline constexpr const char *kSampleFileName = "timetable_import_sample.csv";

} // namespace qb::timetable
