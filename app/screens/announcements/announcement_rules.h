#pragma once
// The notice board's rules, kept apart from its widgets so they can be checked alone: how a
// record is read (date, image, category colour), the list pipeline (filter, newest first,
// pages of ten), who manages notices, and the editor's body.

#include "core/json.h"
#include "services/session_records.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace qb::announcements {

// The categories the editor offers, in order.
const QStringList &categories();

// The chip colour of a category (compared case-insensitively; anything else is the blue of General).
QColor colorForCategory(const QString &category);

// The stored image of a record, made absolute; empty when there is none or it is not http(s).
QString imageUrl(const Json &record);
// The same rule for a bare reference.
QString imageUrlOf(const QString &reference);

// The record's date: the first present of published_at, created_at, updated_at, read as an
// ISO-8601 date or date-time (a blank may stand for the "T"); the epoch (local) when missing
// or unreadable.
QDateTime itemDate(const Json &record);
// One value read by the same rule; invalid QDateTime when unreadable.
QDateTime parseDate(const QString &text);

// Teachers and the office roles post, edit and delete notices.
bool isManager(UserRole role);

// Filter and order: the records whose lower-cased title or body contains the lower-cased
// search text (as typed, not trimmed), newest first; equal dates keep their order.
std::vector<const Json *> filterAndSort(const std::vector<Json> &records, const QString &search);

inline constexpr int kPageSize = 10;
// How many of count filtered records page (from 1) shows.
int shownCount(int page, int count);
// The number in "Load more (<n>)"; 0 means no button.
int remainingCount(int page, int count);

// The four texts of the editor.
struct EditorTexts
{
    QString title;
    QString body;
    QString imageUrl;
    QString category;
};

// The editor's texts for a record (none: a new notice).
EditorTexts editorTextsFor(const Json *record);
// The category the drop-down shows: the text when it is exactly one of the five, else "General".
QString shownCategory(const QString &category);
// The JSON body of create and update: every value a trimmed text.
Json editorBody(const EditorTexts &texts);

} // namespace qb::announcements
