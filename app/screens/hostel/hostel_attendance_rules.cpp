/*
 * Rules for a day's hostel attendance: reading the student rows, and a Sheet that holds the
 * choices made on them. The sheet keeps three collections by student id: the current letters, the
 * rows already marked, and the marked rows opened for editing. seed() rebuilds them from fresh
 * rows, choose(), startEdit() and cancelEdit() change them, and records() turns them into what is
 * to be saved. A marked row stays locked until startEdit() opens it.
 */
#include "screens/hostel/hostel_attendance_rules.h"

namespace qb::hostelAttendance {

QString dateKey(QDate date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString studentId(const Json &row)
{
    return json::textOf(row, {"student_id", "id"});
}

QString studentName(const Json &row)
{
    return json::textOf(row, {"student_name", "name"}, QStringLiteral("Student"));
}

QString rowStatus(const Json &row)
{
    return json::text(json::find(row, "status")).toUpper();
}

// Either sign is enough: the is_marked flag, or a status other than empty and NONE. A row with
// status "a" and no flag counts as marked, because rowStatus() uppercases it.
bool rowMarked(const Json &row)
{
    const QString status = rowStatus(row);
    return json::isTrue(json::find(row, "is_marked")) || (!status.isEmpty() && status != QLatin1String("NONE"));
}

// A row without can_edit may change; once the field is there, it has to be true.
bool rowMayChange(const Json &row)
{
    const Json *canEdit = json::find(row, "can_edit");
    return !canEdit || json::isTrue(canEdit);
}

// Every letter but A and L, the empty one included, gets the last pair.
StatusColours statusColours(const QString &letter)
{
    if (letter == QLatin1String("A"))
        return {QColor::fromRgba(0xFFFEE2E2u), QColor::fromRgba(0xFFDC2626u)};
    if (letter == QLatin1String("L"))
        return {QColor::fromRgba(0xFFFEF3C7u), QColor::fromRgba(0xFFD97706u)};
    return {QColor::fromRgba(0xFFD1FAE5u), QColor::fromRgba(0xFF059669u)};
}

void Sheet::clear()
{
    m_statuses.clear();
    m_marked.clear();
    m_editing.clear();
}

// Fills new collections while the old ones are still read, so choices survive a refresh and
// students no longer in the rows drop out. On a day other than today, unmarked rows get no letter
// and no edit stays open.
void Sheet::seed(const Rows &rows, bool isToday)
{
    QHash<QString, QString> statuses;
    QHash<QString, Json> marked;
    QSet<QString> editing;
    for (const Json &row : rows) {
        const QString id = studentId(row);
        if (id.isEmpty())
            continue;
        const bool kept = m_statuses.contains(id) && !m_statuses.value(id).isEmpty();
        if (rowMarked(row)) {
            marked.insert(id, row);
            if (isToday && m_editing.contains(id) && rowMayChange(row)) {
                editing.insert(id);
                statuses.insert(id, kept ? m_statuses.value(id) : rowStatus(row));
            } else {
                statuses.insert(id, rowStatus(row));
            }
        } else if (isToday) {
            // A letter is kept only if the row was unmarked before too. An unmarked student set to
            // L stays L after a refresh, but one whose mark has since disappeared starts again at
            // P.
            const bool wasUnmarked = !m_marked.contains(id);
            statuses.insert(id, kept && wasUnmarked ? m_statuses.value(id) : QStringLiteral("P"));
        }
    }
    m_statuses = std::move(statuses);
    m_marked = std::move(marked);
    m_editing = std::move(editing);
}

// Works for an id that was never seeded: today it reads as an enabled P, on other days as a
// disabled entry without a letter.
Entry Sheet::entry(const QString &id, bool isToday) const
{
    Entry e;
    const auto found = m_statuses.constFind(id);
    if (found != m_statuses.constEnd())
        e.status = *found;
    else if (isToday)
        e.status = QStringLiteral("P");
    const auto row = m_marked.constFind(id);
    e.marked = row != m_marked.constEnd();
    e.mayChange = e.marked && rowMayChange(*row);
    e.editing = m_editing.contains(id);
    e.enabled = isToday && (!e.marked || e.editing);
    return e;
}

bool Sheet::choose(const QString &id, const QString &letter, bool isToday)
{
    if (!entry(id, isToday).enabled)
        return false;
    m_statuses.insert(id, letter);
    return true;
}

void Sheet::startEdit(const QString &id)
{
    const auto row = m_marked.constFind(id);
    if (row != m_marked.constEnd() && rowMayChange(*row))
        m_editing.insert(id);
}

// Puts back the letter of the stored row, dropping what was chosen during the edit. Without an
// open edit it does nothing, so an unmarked student's choice is safe from it.
void Sheet::cancelEdit(const QString &id)
{
    if (!m_editing.remove(id))
        return;
    const auto row = m_marked.constFind(id);
    if (row != m_marked.constEnd())
        m_statuses.insert(id, rowStatus(*row));
}

// Follows the order of the given rows and skips those without an id, those marked but not being
// edited, and those without a letter.
Rows Sheet::records(const Rows &rows) const
{
    Rows out;
    for (const Json &row : rows) {
        const QString id = studentId(row);
        if (id.isEmpty() || (m_marked.contains(id) && !m_editing.contains(id)))
            continue;
        const QString status = m_statuses.value(id);
        if (status.isEmpty())
            continue;
        Json record = Json::object();
        // An id that reads as a whole number goes out as a JSON number, so "42" becomes 42, while
        // "S-42" stays text.
        bool isInteger = false;
        const qint64 number = id.toLongLong(&isInteger);
        if (isInteger)
            record["student_id"] = number;
        else
            record["student_id"] = id.toStdString();
        record["status"] = status.toStdString();
        out.push_back(std::move(record));
    }
    return out;
}

bool Sheet::hasSendable(const Rows &rows) const
{
    for (const Json &row : rows) {
        const QString id = studentId(row);
        if (!id.isEmpty() && (!m_marked.contains(id) || m_editing.contains(id)))
            return true;
    }
    return false;
}

std::optional<qint64> roomId(const Json &room)
{
    bool ok = false;
    const qint64 id = json::text(json::find(room, "id")).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// Empty parts are left out along with their dash: hostel "North", floor "2" and room "14" give
// "North - 2 - 14", and without a floor "North - 14".
QString roomLabel(const Json &room)
{
    QStringList parts;
    for (const char *key : {"hostel_name", "floor"}) {
        if (const QString part = json::text(json::find(room, key)); !part.isEmpty())
            parts << part;
    }
    parts << json::textOf(room, {"room_number", "name"}, QStringLiteral("Room"));
    return parts.join(QStringLiteral(" - "));
}

} // namespace qb::hostelAttendance
