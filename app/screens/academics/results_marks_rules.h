#pragma once
// The rules of correcting one posted result, free of widgets: what the marks entry starts
// from, which subject it preselects once the class's subjects arrive, the body it sends to the
// result's update path, and the request paths of an update and a delete.

#include "core/json.h"
#include "screens/academics/results_records.h"

#include <QDate>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace qb::results {

// What the marks entry shows when it opens on a record.
struct MarksEntryStart
{
    // The record's class; the first class row's when the record names none.
    std::optional<qint64> classId;
    QString title;
    QString subjectText;
    // The record's subject id, before the class's subjects are known.
    std::optional<qint64> subjectId;
    QDate publishDate;
    // The record's file: its address (empty when none), name and type (none when absent).
    QString storedFileUrl;
    std::optional<QString> storedFileName;
    std::optional<QString> storedFileType;
};
MarksEntryStart marksEntryStart(const Json &record, const JsonList &classRows, const QDate &today);

// The classes offered: every class row with an id, labelled as the class filter labels them,
// and, when the chosen class is not among them, that class under the record's class name, so
// that the record's class stays chosen.
std::vector<std::pair<qint64, QString>> marksEntryClasses(const JsonList &classRows, std::optional<qint64> chosen,
                                                          const Json &record);

// The subjects offered: the rows whose id reads as a whole number, labelled with their name
// ("Subject" when none). None offered means the subject is typed.
std::vector<std::pair<qint64, QString>> subjectChoices(const JsonList &subjectRows);
// The name of the subject row of that id; empty when no row has it.
QString subjectName(const JsonList &subjectRows, qint64 id);
// The subject preselected once the class's subjects are known: the record's subject id when a
// row has it; else the first row whose name equals the record's subject apart from case and
// surrounding blanks; else none.
std::optional<qint64> matchedSubjectId(std::optional<qint64> subjectId, const QString &recordSubject,
                                       const JsonList &subjectRows);

// What the entry holds when it is saved.
struct MarksDraft
{
    std::optional<qint64> classId;
    QString title;
    QString subjectText;
    std::optional<qint64> subjectId;
    QString publishedAt; // "yyyy-MM-dd", as the entry writes it
};

// The newly chosen file: the upload's reply and the picked file's own name and extension.
struct UploadedResultFile
{
    Json reply;
    QString name;
    QString extension;
};

// The address an upload reply gives (its "url", else its "path"); empty when it gives none.
QString uploadedAddress(const Json &reply);

// The update body, in the backend's key order: class_id, title, subject, subject_id (only when
// chosen), published_at, file_url, file_name, file_type. A new file gives the upload's address,
// its "name" (else the file's name) and its "mime" (else the file's extension); without one the
// stored file is sent again as it was (null for a name or type the record did not have).
Json marksEntryBody(const MarksDraft &draft, const MarksEntryStart &stored, const std::optional<UploadedResultFile> &fresh);

// "/exam-results/<id>/update" and, by mode, "/exam-results/<id>/delete" or
// "/class-test-results/<id>"; the id as one encoded segment (an id that cannot be one is
// refused with SchoolApiException).
QString updatePath(const Json &record);
QString deletePath(ResultsScreenMode mode, const Json &record);
// Whether a result card offers "Edit": the marks entry corrects exam results only.
bool offersEdit(ResultsScreenMode mode);

} // namespace qb::results
