/*
 * Carries one posted result record through its correction without touching a widget or the
 * network. marksEntryStart reads the record into starting values, marksEntryClasses and
 * subjectChoices give the choices to pick from, and matchedSubjectId picks the subject again once
 * its class's rows are there. marksEntryBody then joins the edited draft with the file values kept
 * in that same start, so the start has to be held until the save. The functions share no state,
 * and an id that does not read as a whole number is treated as absent.
 */
#include "screens/academics/results_marks_rules.h"

#include "core/class_records.h"
#include "services/school_api_paths.h"

namespace qb::results {

namespace {

// Keeps an absent or null value apart from an empty text, so that textOrNull can later send null
// back for the one and "" for the other.
std::optional<QString> optionalText(const Json &record, const char *key)
{
    const Json *value = json::find(record, key);
    return json::isNone(value) ? std::nullopt : std::optional<QString>(json::text(value));
}

// The form in which matchedSubjectId compares names: " Maths " and "maths" both become "maths".
QString folded(const QString &text)
{
    return text.trimmed().toLower();
}

// The first of keys whose text is not blank; empty when none is.
QString firstFilled(const Json &reply, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QString text = json::text(json::find(reply, key)).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

Json textOrNull(const std::optional<QString> &text)
{
    return text ? Json(ss(*text)) : Json();
}

QString idSegment(const Json &record)
{
    return api::seg(json::text(json::find(record, "id")));
}

} // namespace

MarksEntryStart marksEntryStart(const Json &record, const JsonList &classRows, const QDate &today)
{
    MarksEntryStart start;
    start.classId = json::wholeNumber(json::find(record, "class_id"));
    // The first row may itself have no id, so classId can still be empty after this fallback.
    if (!start.classId && !classRows.empty())
        start.classId = classRecord::id(classRows.front());
    start.title = json::text(json::find(record, "title"));
    start.subjectText = json::text(json::find(record, "subject"));
    start.subjectId = json::wholeNumber(json::find(record, "subject_id"));
    const auto published = parseDate(json::text(json::find(record, "published_at")));
    // The day is taken from the parsed time as it stands, and a text with an offset has become UTC
    // by then: "2024-03-02T01:00:00+05:30" is 19:30 UTC on 1 March and starts the entry on 1
    // March. A text that does not parse starts it on today.
    start.publishDate = published ? day(*published) : today;
    start.storedFileUrl = json::text(json::find(record, "file_url"));
    start.storedFileName = optionalText(record, "file_name");
    start.storedFileType = optionalText(record, "file_type");
    return start;
}

std::vector<std::pair<qint64, QString>> marksEntryClasses(const JsonList &classRows, std::optional<qint64> chosen,
                                                          const Json &record)
{
    std::vector<std::pair<qint64, QString>> out;
    bool chosenOffered = false;
    for (const Json &row : classRows) {
        const auto id = classRecord::id(row);
        if (!id)
            continue;
        // An empty chosen never equals an id here, since rows without one were skipped above.
        chosenOffered = chosenOffered || id == chosen;
        out.emplace_back(*id, classLabel(row));
    }
    if (chosen && !chosenOffered) {
        const Json *name = json::find(record, "class_name");
        out.emplace_back(*chosen, json::isNone(name) ? QStringLiteral("Class") : json::text(name));
    }
    return out;
}

std::vector<std::pair<qint64, QString>> subjectChoices(const JsonList &subjectRows)
{
    std::vector<std::pair<qint64, QString>> out;
    for (const Json &row : subjectRows) {
        const auto id = json::wholeNumber(json::find(row, "id"));
        if (!id)
            continue;
        const Json *name = json::find(row, "name");
        out.emplace_back(*id, json::isNone(name) ? QStringLiteral("Subject") : json::text(name));
    }
    return out;
}

// Gives the row's own name, without the "Subject" label that subjectChoices puts in place of an
// absent one.
QString subjectName(const JsonList &subjectRows, qint64 id)
{
    for (const Json &row : subjectRows)
        if (json::wholeNumber(json::find(row, "id")) == id)
            return json::text(json::find(row, "name"));
    return {};
}

// The id goes before the name, so a renamed subject stays chosen. With id 7 not offered and the
// record's subject " physics", a row with id 3 named "Physics" gives 3; of two rows with that name
// the first wins.
std::optional<qint64> matchedSubjectId(std::optional<qint64> subjectId, const QString &recordSubject,
                                       const JsonList &subjectRows)
{
    const auto offered = subjectChoices(subjectRows);
    if (subjectId) {
        for (const auto &[id, label] : offered)
            if (id == *subjectId)
                return subjectId;
    }
    const QString wanted = folded(recordSubject);
    for (const Json &row : subjectRows) {
        const auto id = json::wholeNumber(json::find(row, "id"));
        if (id && folded(json::text(json::find(row, "name"))) == wanted)
            return id;
    }
    return std::nullopt;
}

QString uploadedAddress(const Json &reply)
{
    return firstFilled(reply, {"url", "path"});
}

Json marksEntryBody(const MarksDraft &draft, const MarksEntryStart &stored, const std::optional<UploadedResultFile> &fresh)
{
    Json body = Json::object();
    // An unchosen class is sent as null, while an unchosen subject leaves its key out of the body
    // altogether.
    body["class_id"] = draft.classId ? Json(*draft.classId) : Json();
    body["title"] = ss(draft.title.trimmed());
    body["subject"] = ss(draft.subjectText.trimmed());
    if (draft.subjectId)
        body["subject_id"] = *draft.subjectId;
    body["published_at"] = ss(draft.publishedAt);
    if (fresh) {
        // A name or mime of blanks counts as missing, because firstFilled trims before it tests;
        // the picked file's own values then take over.
        const QString name = firstFilled(fresh->reply, {"name"});
        const QString mime = firstFilled(fresh->reply, {"mime"});
        body["file_url"] = ss(uploadedAddress(fresh->reply));
        body["file_name"] = ss(name.isEmpty() ? fresh->name : name);
        body["file_type"] = ss(mime.isEmpty() ? fresh->extension : mime);
    } else {
        body["file_url"] = ss(stored.storedFileUrl);
        body["file_name"] = textOrNull(stored.storedFileName);
        body["file_type"] = textOrNull(stored.storedFileType);
    }
    return body;
}

QString updatePath(const Json &record)
{
    return QStringLiteral("/exam-results/") + idSegment(record) + QStringLiteral("/update");
}

QString deletePath(ResultsScreenMode mode, const Json &record)
{
    if (mode == ResultsScreenMode::classTest)
        return QStringLiteral("/class-test-results/") + idSegment(record);
    return QStringLiteral("/exam-results/") + idSegment(record) + QStringLiteral("/delete");
}

bool offersEdit(ResultsScreenMode mode)
{
    return mode == ResultsScreenMode::exam;
}

} // namespace qb::results
