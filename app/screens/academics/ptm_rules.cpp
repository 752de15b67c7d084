/*
 * Turns session records into the values the meetings screen shows and sends, through functions
 * that keep no state. sortedSessions comes first: uniqueDateKeys, sessionsOn and banner walk its
 * result from front to back and take their date order from it. Sorting and grouping both go
 * through dateValue, which may fall back to "created_at", while the banner, the cards and the form
 * read dateText, which stops at "meeting_date". A session holding just "created_at" is therefore
 * grouped under that day, yet its card says "TBD". On the way back, formDefaults fills a Draft and
 * requestBody turns a Draft into the request.
 */
#include "screens/academics/ptm_rules.h"

#include "core/day_text.h"
#include "core/iso_time.h"
#include "screens/academics/homework_rules.h"

#include <algorithm>

namespace qb::ptm {

namespace {

// The first of the date keys present and not null.
const Json *dateValue(const Json &session)
{
    return json::firstOf(session, {"date", "meeting_date", "created_at"});
}

// The text of the first of two keys present and not null.
QString textOfFirst(const Json &session, const char *first, const char *second)
{
    return json::text(json::firstOf(session, {first, second}));
}

// Raises the first letter and leaves the rest as it came: "on hold" becomes "On hold".
QString capitalised(const QString &word)
{
    return word.isEmpty() ? word : word.left(1).toUpper() + word.mid(1);
}

} // namespace

QDateTime itemDate(const Json &session)
{
    if (const Json *value = dateValue(session)) {
        if (const auto moment = parseIsoDateTime(json::text(value).trimmed()))
            return *moment;
    }
    // The epoch puts sessions without a readable date ahead of those dated after 1970.
    return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
}

QString sessionDateKey(const Json &session)
{
    // The key is cut from the written text without parsing, so "2025-03-05T23:30:00-05:00" stays
    // on 2025-03-05 whatever moment it sorts by. A shorter text such as "soon" becomes a key of
    // its own.
    const QString text = json::text(dateValue(session));
    return text.size() >= 10 ? text.left(10) : text;
}

JsonList sortedSessions(const JsonList &sessions)
{
    // Each date is parsed once here instead of at every comparison. The pointers refer into the
    // caller's list, which stays unchanged until the copies are made below.
    std::vector<std::pair<qint64, const Json *>> keyed;
    keyed.reserve(sessions.size());
    for (const Json &session : sessions)
        keyed.emplace_back(itemDate(session).toMSecsSinceEpoch(), &session);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    JsonList sorted;
    sorted.reserve(keyed.size());
    for (const auto &entry : keyed)
        sorted.push_back(*entry.second);
    return sorted;
}

QStringList uniqueDateKeys(const JsonList &sortedSessions)
{
    QStringList keys;
    for (const Json &session : sortedSessions) {
        const QString key = sessionDateKey(session);
        // Looks through all keys so far, not just the last one, because sessions of one written
        // day need not be neighbours when their zones differ.
        if (!key.isEmpty() && !keys.contains(key))
            keys.append(key);
    }
    return keys;
}

JsonList sessionsOn(const JsonList &sortedSessions, const QString &key)
{
    JsonList day;
    for (const Json &session : sortedSessions) {
        if (sessionDateKey(session) == key)
            day.push_back(session);
    }
    return day;
}

QString friendlyDate(const QString &key)
{
    return homework::friendlyDate(key);
}

QString countText(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" meeting") : QStringLiteral(" meetings"));
}

QString dateText(const Json &session)
{
    return textOfFirst(session, "date", "meeting_date");
}

QString timeText(const Json &session)
{
    return textOfFirst(session, "time", "meeting_time");
}

Banner banner(const JsonList &sortedSessions, const QDate &today)
{
    const QString tbd = QStringLiteral("TBD");
    // The list is sorted, so the first session that passes the test is the nearest one and the
    // search can stop there.
    for (const Json &session : sortedSessions) {
        const QString date = dateText(session);
        // Cutting to the day before reading drops the time and zone, so the written day is what is
        // compared with today. A meeting earlier today still counts as the next one.
        const auto parts = readIsoMoment((date.size() >= 10 ? date.left(10) : date).trimmed());
        if (!parts || parts->date < today)
            continue;
        const QString time = timeText(session);
        const QString mode = json::text(json::find(session, "mode"));
        // The title carries the date text uncut: a session dated "2025-03-05T09:00:00Z" shows all
        // of it.
        return {QStringLiteral("Next PTM: ") + date,
                (time.isEmpty() ? tbd : time) + QStringLiteral(" - ") + (mode.isEmpty() ? QStringLiteral("Mode TBD") : mode)};
    }
    return {QStringLiteral("Next PTM: TBD"), QStringLiteral("TBD - Mode TBD")};
}

StatusChip statusChip(const Json &session)
{
    const Json *status = json::find(session, "status");
    // A missing or null status counts as "pending". An empty text stays empty here and gets the
    // same label two lines below, and both end up amber.
    const QString word = json::isNone(status) ? QStringLiteral("pending") : json::text(status).toLower();
    const bool settled = word == QLatin1String("confirmed") || word == QLatin1String("scheduled");
    const QString text = word.isEmpty() ? QStringLiteral("Pending") : capitalised(word);
    if (settled)
        return {text, true, QColor::fromRgba(0xFF059669), QColor::fromRgba(0xFFD1FAE5)};
    return {text, false, QColor::fromRgba(0xFFD97706), QColor::fromRgba(0xFFFEF3C7)};
}

CardTexts cardTexts(const Json &session, bool viewerIsTeacher)
{
    const QString studentText = json::text(json::find(session, "student"));
    const QString student = studentText.isEmpty() ? QStringLiteral("Student") : studentText;
    const QString teacher = json::text(json::find(session, "teacher"));
    QStringList classParts;
    for (const char *key : {"class_name", "section"}) {
        const QString part = json::text(json::find(session, key));
        if (!part.trimmed().isEmpty())
            classParts << part;
    }
    const QString className = classParts.join(QStringLiteral(" - "));

    CardTexts texts;
    // A teacher sees the student as the title; others see the teacher, or the student when no
    // teacher is named. With student S, teacher T, class "5", section "A" and subject "Maths", a
    // parent gets "T" over "S - 5 - A - Maths" and a teacher gets "S" over "5 - A - Maths".
    const bool teacherTitle = !viewerIsTeacher && !teacher.isEmpty();
    texts.title = teacherTitle ? teacher : student;
    QStringList subtitle;
    if (teacherTitle)
        subtitle << student;
    if (!className.isEmpty())
        subtitle << className;
    subtitle << json::text(json::find(session, "subject"));
    // Blank parts go before the join, otherwise a missing subject would leave a trailing " - ".
    subtitle.erase(std::remove_if(subtitle.begin(), subtitle.end(), [](const QString &s) { return s.trimmed().isEmpty(); }),
                   subtitle.end());
    texts.subtitle = subtitle.join(QStringLiteral(" - "));

    const QString date = dateText(session);
    const QString time = timeText(session);
    const QString mode = json::text(json::find(session, "mode"));
    texts.when = (date.isEmpty() ? QStringLiteral("TBD") : date) + QStringLiteral(" - ") + (time.isEmpty() ? QStringLiteral("TBD") : time);
    if (!mode.isEmpty())
        texts.when += QStringLiteral(" - ") + mode;
    const QString notes = json::text(json::find(session, "notes"));
    // Notes of nothing but spaces become empty, which drops the notes line; other notes keep their
    // spacing.
    texts.notes = notes.trimmed().isEmpty() ? QString() : notes;
    return texts;
}

bool isManager(UserRole role)
{
    return role == UserRole::teacher || role == UserRole::admin || role == UserRole::receptionist || role == UserRole::superAdmin;
}

bool canChange(UserRole role, const QString &userId, const Json &session)
{
    if (role == UserRole::admin || role == UserRole::receptionist || role == UserRole::superAdmin)
        return true;
    // An empty user id is refused before the comparison, since it would equal the empty text of a
    // session without "teacher_id".
    if (role != UserRole::teacher || userId.isEmpty())
        return false;
    return json::text(json::find(session, "teacher_id")) == userId;
}

QString classLabel(const Json &row)
{
    QStringList parts;
    for (const char *key : {"name", "section"}) {
        const QString part = json::text(json::find(row, key));
        if (!part.trimmed().isEmpty())
            parts << part;
    }
    return parts.isEmpty() ? QStringLiteral("Class") : parts.join(QStringLiteral(" - "));
}

Draft formDefaults(const std::optional<Json> &session, const QDateTime &now)
{
    Draft draft;
    const QDate tomorrow = now.addSecs(24 * 3600).date();
    if (!session) {
        draft.subject = QStringLiteral("Parent Meeting");
        draft.time = QStringLiteral("09:00 AM");
        draft.mode = QStringLiteral("In-Person");
        draft.date = tomorrow;
        return draft;
    }
    const Json &e = *session;
    // The fallback applies to a missing or null value. An empty text is kept, so a session saved
    // with an empty subject opens with an empty subject.
    const auto orElse = [&e](std::initializer_list<std::string_view> keys, const QString &fallback) {
        const Json *value = json::firstOf(e, keys);
        return value ? json::text(value) : fallback;
    };
    draft.subject = orElse({"subject"}, QStringLiteral("Parent Meeting"));
    draft.time = orElse({"time", "meeting_time"}, QStringLiteral("09:00 AM"));
    draft.mode = orElse({"mode"}, QStringLiteral("In-Person"));
    draft.notes = orElse({"notes"}, QString());
    // The day as the session writes it: a timestamp with a zone keeps its written day.
    const auto parts = readIsoMoment(dateText(e).trimmed());
    draft.date = parts ? parts->date : tomorrow;
    draft.classChoice = orElse({"class_id"}, QStringLiteral("all"));
    return draft;
}

Json requestBody(const Draft &draft, bool editing)
{
    Json body = Json::object();
    // The class is sent on create alone. An update leaves it out, so the draft's classChoice has
    // no effect there.
    if (!editing) {
        if (draft.classChoice == QLatin1String("all"))
            body["all_classes"] = true;
        else
            body["class_id"] = ss(draft.classChoice);
    }
    // A blank mode is sent as "In-Person", while a blank subject, time or notes goes out as an
    // empty text.
    const QString mode = draft.mode.trimmed();
    body["subject"] = ss(draft.subject.trimmed());
    body["meeting_date"] = ss(isoDayText(draft.date));
    body["meeting_time"] = ss(draft.time.trimmed());
    body["mode"] = ss(mode.isEmpty() ? QStringLiteral("In-Person") : mode);
    body["notes"] = ss(draft.notes.trimmed());
    return body;
}

} // namespace qb::ptm
