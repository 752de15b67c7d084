/*
 * Turns homework maps and posting drafts into the values that the homework screens show or send.
 * Everything here works on its arguments alone and returns a new value, so the functions can be
 * called in any order. Reading falls back step by step when a field is missing or malformed: dates
 * to a fixed or given day, names to a general label. Posting runs the other way, with requestBody
 * writing the same keys that the stored... functions read back when a homework is edited.
 */
#include "screens/academics/homework_rules.h"

#include "core/class_records.h"
#include "core/day_text.h"
#include "widgets/attachment_actions.h"

#include <QRegularExpression>
#include <QSet>

namespace qb::homework {

namespace {

// The date at the start of a date-time text: "yyyy-MM-dd", optionally followed by a time
// ("T" or a blank, then hours and minutes) and a zone. Anything else is not a date.
QDate parseDate(const QString &text)
{
    // Static, so the pattern is compiled on the first call only.
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ]\\d{2}:\\d{2}(?::\\d{2}(?:[.,]\\d+)?)?(?:Z|[+-]\\d{2}(?::?\\d{2})?)?)?$"));
    const auto match = form.match(text.trimmed());
    if (!match.hasMatch())
        return {};
    // The pattern checks digits, not the calendar: "2026-02-30" gets this far and yields an
    // invalid QDate, so callers must test isValid().
    return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

QString trimmedText(const Json &item, const char *key)
{
    return json::text(json::find(item, key)).trimmed();
}

// The first occurrence keeps its place. The set only answers whether a URL was seen; the list
// carries the order.
QStringList uniqueNonEmpty(const QStringList &urls)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &url : urls) {
        if (url.isEmpty() || seen.contains(url))
            continue;
        seen.insert(url);
        out.append(url);
    }
    return out;
}

} // namespace

QString dateOnly(const Json *value)
{
    const QString text = json::text(value);
    return text.size() >= 10 ? text.left(10) : text;
}

// Cutting to ten characters first makes this lenient about whatever follows the day. The 1970
// fallback puts undated items behind current ones in sortedByDueDate.
QDate homeworkDate(const Json &item)
{
    const QDate day = parseDate(dateOnly(json::find(item, "due_date")));
    return day.isValid() ? day : QDate(1970, 1, 1);
}

QString friendlyDate(const QString &key)
{
    if (key.isEmpty())
        return QStringLiteral("No date");
    const QDate day = parseDate(key);
    return day.isValid() ? dayInWords(day) : key;
}

QString countText(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" homework") : QStringLiteral(" homework items"));
}

// Subjects are compared exactly, so "Math" and "math" make two chips. filterBySubject trims and
// compares the same way, which is why each chip finds its own items.
QStringList subjectChips(const JsonList &items)
{
    QStringList chips{QStringLiteral("All")};
    for (const Json &item : items) {
        const QString subject = trimmedText(item, "subject");
        if (!subject.isEmpty() && !chips.mid(1).contains(subject))
            chips.append(subject);
    }
    return chips;
}

JsonList filterBySubject(const JsonList &items, const QString &filter)
{
    if (filter == QLatin1String("All"))
        return items;
    JsonList kept;
    for (const Json &item : items)
        if (trimmedText(item, "subject") == filter)
            kept.push_back(item);
    return kept;
}

JsonList ofClass(const JsonList &items, const QString &classId)
{
    if (classId.trimmed().isEmpty())
        return items;
    JsonList kept;
    for (const Json &item : items) {
        const QString itemClass = trimmedText(item, "class_id");
        // An item without a class is kept for every class, so homework that names none does not
        // vanish from a filtered list.
        if (itemClass.isEmpty() || itemClass == classId.trimmed())
            kept.push_back(item);
    }
    return kept;
}

JsonList sortedByDueDate(const JsonList &items)
{
    JsonList sorted = items;
    // Stable, so items due on the same day keep the order in which they came in.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Json &a, const Json &b) { return homeworkDate(a) > homeworkDate(b); });
    return sorted;
}

// Compares text, not dates: items without a due date are found under the empty key, which
// friendlyDate words as "No date".
JsonList itemsOnDay(const JsonList &items, const QString &key)
{
    JsonList day;
    for (const Json &item : items)
        if (dateOnly(json::find(item, "due_date")) == key)
            day.push_back(item);
    return day;
}

bool teacherCardHasAttachment(const Json &item)
{
    return json::isTrue(json::find(item, "has_attachment")) || !trimmedText(item, "file_url").isEmpty();
}

bool parentCardShowsClip(const Json &item)
{
    return json::isTrue(json::find(item, "has_attachment"));
}

bool parentCardShowsAttachmentChip(const Json &item)
{
    return !json::text(json::find(item, "file_url")).isEmpty();
}

QColor subjectColor(const QString &subject)
{
    const QString key = subject.toLower();
    if (key == QLatin1String("mathematics") || key == QLatin1String("math"))
        return QColor::fromRgba(0xFFEF4444);
    if (key == QLatin1String("science"))
        return QColor::fromRgba(0xFF10B981);
    if (key == QLatin1String("english"))
        return QColor::fromRgba(0xFF3B82F6);
    if (key == QLatin1String("hindi"))
        return QColor::fromRgba(0xFFF59E0B);
    return QColor::fromRgba(0xFF8B5CF6);
}

// "file_url" comes first because requestBody puts either the single URL or the whole list, as JSON
// text, in it. "file_urls" is read only when "file_url" is none.
QStringList storedAttachmentUrls(const Json &item)
{
    const Json *fileUrl = json::find(item, "file_url");
    return AttachmentActions::extractUrls(json::isNone(fileUrl) ? json::find(item, "file_urls") : fileUrl);
}

// Repeats are removed after resolving, so two stored forms that lead to the same address count as
// one.
QStringList detailAttachmentUrls(const Json &item)
{
    QStringList resolved;
    for (const QString &url : storedAttachmentUrls(item))
        resolved.append(AttachmentActions::resolveUrl(url));
    return uniqueNonEmpty(resolved);
}

std::optional<qint64> subjectId(const Json &row)
{
    return json::wholeNumber(json::find(row, "id"));
}

QString subjectLabel(const Json &row)
{
    const Json *name = json::find(row, "name");
    return json::isNone(name) ? QStringLiteral("Subject") : json::text(name);
}

// Walks the rows, not the chosen ids: with rows 3 "Math" and 7 "Science", choosing 7 then 3 still
// gives "Math, Science". A chosen id without a loaded row adds nothing.
QString chosenSubjectLabels(const JsonList &rows, const QList<qint64> &chosen)
{
    QStringList labels;
    for (const Json &row : rows) {
        const auto id = subjectId(row);
        if (id && chosen.contains(*id))
            labels.append(subjectLabel(row));
    }
    return labels.join(QStringLiteral(", "));
}

QString subjectFieldText(const JsonList &rows, bool all, const QList<qint64> &chosen)
{
    if (all)
        return QStringLiteral("All subjects");
    return chosenSubjectLabels(rows, chosen);
}

bool subjectMatches(const QString &label, const QString &query)
{
    const QString q = query.trimmed().toLower();
    return q.isEmpty() || label.toLower().contains(q);
}

// The single "subject_id" counts only when the list is absent or holds no whole number. Order
// matters, because requestBody sends the first chosen id as "subject_id".
QList<qint64> storedSubjectIds(const Json &item)
{
    QList<qint64> ids;
    const Json *list = json::find(item, "subject_ids");
    if (list && list->is_array())
        for (const Json &entry : *list)
            if (const auto id = json::wholeNumber(&entry); id && !ids.contains(*id))
                ids.append(*id);
    if (ids.isEmpty())
        if (const auto id = json::wholeNumber(json::find(item, "subject_id")))
            ids.append(*id);
    return ids;
}

// Parses the whole text, without the cut that homeworkDate makes, so a day followed by anything
// but a time gives the fallback.
QDate storedDueDate(const Json &item, const QDate &fallback)
{
    const QDate day = parseDate(json::text(json::find(item, "due_date")));
    return day.isValid() ? day : fallback;
}

// A loaded row wins over the stored name, so a renamed class is sent under its current label. The
// number form, such as "Class #12", is left for an id with neither row nor name.
QString postedClassName(const JsonList &classRows, std::optional<qint64> id, const QString &storedName)
{
    if (id)
        for (const Json &row : classRows)
            if (classRecord::anyId(row) == id)
                return classRecord::labelOrNumber(row, id);
    if (!storedName.trimmed().isEmpty())
        return storedName;
    return id ? QStringLiteral("Class #") + QString::number(*id) : QString();
}

QString postedSubject(const JsonList &subjectRows, bool all, const QList<qint64> &chosen, const QString &subjectText)
{
    if (all)
        return QStringLiteral("All Subjects");
    const QString labels = chosenSubjectLabels(subjectRows, chosen);
    if (!labels.isEmpty())
        return labels;
    const QString text = subjectText.trimmed();
    return text.isEmpty() ? QStringLiteral("General") : text;
}

Json requestBody(const HomeworkDraft &d)
{
    // Starting from an explicit array makes an empty choice go out as [] and not as null; the same
    // holds for the URLs.
    Json ids = Json::array();
    for (qint64 id : d.chosenIds)
        ids.push_back(id);
    Json urls = Json::array();
    for (const QString &url : d.urls)
        urls.push_back(ss(url));

    Json body = Json::object();
    body["subject"] = ss(postedSubject(d.subjectRows, d.allSubjects, d.chosenIds, d.subjectText));
    body["all_subjects"] = d.allSubjects;
    body["subject_ids"] = ids;
    // Left out when all subjects are on or none is chosen.
    if (!d.allSubjects && !d.chosenIds.isEmpty())
        body["subject_id"] = d.chosenIds.first();
    body["title"] = ss(d.title.trimmed());
    body["description"] = ss(d.description.trimmed());
    body["class_id"] = d.classId ? Json(*d.classId) : Json(nullptr);
    body["class_name"] = ss(d.className);
    body["due_date"] = ss(isoDayText(d.dueDate));
    body["has_attachment"] = !d.urls.isEmpty();
    // Three cases: no URL leaves "file_url" out, one is stored as plain text, and two or more as
    // the text of a JSON array. "file_urls" is the real array each time.
    if (d.urls.size() == 1)
        body["file_url"] = ss(d.urls.first());
    else if (d.urls.size() > 1)
        body["file_url"] = dumpJson(urls);
    body["file_urls"] = urls;
    return body;
}

// With today 2026-12-05 the range ends on 2027-12-05; a stored day of 2026-11-20 moves only the
// start back to it. An invalid current day changes nothing.
DayRange dueDateRange(const QDate &today, const QDate &current)
{
    DayRange range{today, today.addDays(365)};
    if (current.isValid()) {
        range.first = std::min(range.first, current);
        range.last = std::max(range.last, current);
    }
    return range;
}

// Takes the part after the last slash, so "files/a.pdf" is cleaned as "a.pdf". The position is
// printed as given, without adding one.
QString keptUrlName(const QString &url, int position)
{
    const QString name = AttachmentActions::cleanFileName(url.section(QLatin1Char('/'), -1));
    return name.isEmpty() ? QStringLiteral("Attachment ") + QString::number(position) : name;
}

// With two files this reads "Add More Files (2/5)". The 5 is written out in both texts, so change
// them together with kMaxAttachments.
QString attachButtonText(int count)
{
    if (count >= kMaxAttachments)
        return {};
    if (count == 0)
        return QStringLiteral("Attach PDF or Image (Max 5)");
    return QStringLiteral("Add More Files (%1/5)").arg(count);
}

} // namespace qb::homework
