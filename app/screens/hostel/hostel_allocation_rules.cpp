/*
 * Turns flat allocation records into the groups and texts that the hostel pages show, and a
 * selection of students into request bodies. Records are sorted into hostels and then rooms in
 * order of first occurrence, and the subtitle functions read those groups. For an assignment,
 * StudentSelection remembers each student with the class they were chosen under, roomLoad() sets
 * their number against the room's capacity, batchesByClass() splits them into one batch per class,
 * and allocationBody() writes a batch as JSON. Apart from the selection's own entries, no state is
 * kept between calls.
 */
#include "screens/hostel/hostel_allocation_rules.h"

#include "core/class_records.h"
#include "screens/hostel/hostel_records.h"

#include <algorithm>

namespace qb::hostel {

namespace {

// Blank counts as missing: a text of spaces gives the fallback, and " B2 " gives "B2". The
// grouping compares these trimmed texts, so stray spaces do not split one room into two.
QString trimmedOr(const Json &record, std::string_view key, const QString &fallback)
{
    const QString text = json::text(json::find(record, key)).trimmed();
    return text.isEmpty() ? fallback : text;
}

// The keys are tried in the order given, so an earlier filled key wins over a later one. An empty
// result tells the caller to leave the part out.
QString firstFilled(const Json &record, std::initializer_list<std::string_view> keys)
{
    for (const std::string_view key : keys) {
        const QString text = json::text(json::find(record, key)).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// Trimming only decides whether a part counts as filled; the part itself is joined with its outer
// spaces. A skipped part leaves no separator: "5A", a blank date and "active" give "5A - active".
QString joinedFilled(const Json &record, std::initializer_list<std::string_view> keys)
{
    QStringList parts;
    for (const std::string_view key : keys) {
        const QString text = json::text(json::find(record, key));
        if (!text.trimmed().isEmpty())
            parts << text;
    }
    return parts.join(QStringLiteral(" - "));
}

} // namespace

// Counts records, not distinct students: a student with two records counts twice.
qsizetype HostelAllocations::count() const
{
    qsizetype n = 0;
    for (const RoomAllocations &room : rooms)
        n += qsizetype(room.records.size());
    return n;
}

// Names are compared exactly after trimming, so "Block A" and "block a" are two hostels, and
// records without a hostel name join a hostel that is really called "Hostel". The same room number
// in two hostels stays apart, because rooms are searched inside their hostel only.
AllocationGroups groupAllocationsByHostel(const AllocationList &records)
{
    AllocationGroups groups;
    for (const Json &record : records) {
        const QString hostelName = trimmedOr(record, "hostel_name", QStringLiteral("Hostel"));
        const QString roomNumber = trimmedOr(record, "room_number", QStringLiteral("Room"));
        auto hostel = std::find_if(groups.begin(), groups.end(), [&](const HostelAllocations &h) { return h.hostelName == hostelName; });
        // insert() may move the vector's storage, so the iterator it returns replaces the one from
        // the search; the room below is handled the same way.
        if (hostel == groups.end())
            hostel = groups.insert(groups.end(), HostelAllocations{hostelName, {}});
        auto room = std::find_if(hostel->rooms.begin(), hostel->rooms.end(),
                                 [&](const RoomAllocations &r) { return r.roomNumber == roomNumber; });
        if (room == hostel->rooms.end())
            room = hostel->rooms.insert(hostel->rooms.end(), RoomAllocations{roomNumber, {}});
        room->records.push_back(record);
    }
    return groups;
}

QString hostelAllocationSubtitle(const HostelAllocations &hostel)
{
    return QStringLiteral("%1 rooms | %2 students assigned").arg(hostel.rooms.size()).arg(hostel.count());
}

// Sorts its own copy, so the caller's groups keep their order of first occurrence. Upper case
// comes before lower case: "B1" before "a1".
std::vector<RoomAllocations> roomsInTextOrder(std::vector<RoomAllocations> rooms)
{
    std::stable_sort(rooms.begin(), rooms.end(), [](const RoomAllocations &a, const RoomAllocations &b) {
        return QString::compare(a.roomNumber, b.roomNumber, Qt::CaseSensitive) < 0;
    });
    return rooms;
}

QString roomAllocationSubtitle(const RoomAllocations &room)
{
    return QStringLiteral("%1 students assigned").arg(room.records.size());
}

QString hostelStudentLabel(const Json &student)
{
    const QString name = json::text(json::firstOf(student, {"name", "student_name"})).trimmed();
    return name.isEmpty() ? QStringLiteral("Student") : name;
}

QString hostelRoomLabel(const Json &room)
{
    const QString hostelName = json::text(json::find(room, "hostel_name")).trimmed();
    const QString number = json::text(json::find(room, "room_number")).trimmed();
    const QString capacity = json::text(json::find(room, "capacity")).trimmed();
    const Json *occupied = json::find(room, "occupied_count");
    QStringList base;
    if (!hostelName.isEmpty())
        base << hostelName;
    if (!number.isEmpty())
        base << QStringLiteral("Room ") + number;
    if (base.isEmpty())
        return QStringLiteral("Room");
    QString label = base.join(QStringLiteral(" - "));
    // Capacity decides whether the suffix appears. With capacity 4 and 2 occupied it reads "
    // (2/4)"; without an occupied_count the place before the slash stays empty, " (/4)".
    if (!capacity.isEmpty())
        label += QStringLiteral(" (") + (occupied ? json::text(occupied).trimmed() : QString()) + u'/' + capacity + u')';
    return label;
}

QString studentChoiceSubtitle(const Json &student)
{
    QStringList parts;
    for (const QString &part : {firstFilled(student, {"roll_no", "roll_number"}), firstFilled(student, {"admission_number", "admission_no"})})
        if (!part.isEmpty())
            parts << part;
    return parts.join(QStringLiteral(" - "));
}

QString allocationRowSubtitle(const Json &allocation)
{
    return joinedFilled(allocation, {"class_name", "allocated_on", "status"});
}

QString roomStudentsHeader(const QString &hostelName, const QString &roomNumber, qsizetype students)
{
    return QStringLiteral("%1 - Room %2 - %3 students").arg(hostelName, roomNumber).arg(students);
}

QString RoomLoad::text() const
{
    return QStringLiteral("Room load: %1 + %2 = %3 / %4").arg(occupied).arg(adding).arg(occupied + adding).arg(capacity);
}

RoomLoad roomLoad(const Json &room, qint64 adding)
{
    RoomLoad load;
    load.capacity = roomInt(room, "capacity");
    load.occupied = roomInt(room, "occupied_count");
    load.adding = adding;
    // With capacity 4 and 2 occupied, adding 2 gives 4 > 4, not over, and adding 3 gives 5 > 4,
    // over. Capacity 0 fails the first test, so such a room is not reported as over.
    load.over = load.capacity > 0 && load.occupied + load.adding > load.capacity;
    return load;
}

QString capacityWarningText(const RoomLoad &load)
{
    return QStringLiteral("This room capacity is %1. It already has %2 students, and you are adding %3 more. Do you still want to add them?")
        .arg(load.capacity)
        .arg(load.occupied)
        .arg(load.adding);
}

bool StudentSelection::contains(const QString &id) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.id == id; });
}

// Keeps ids unique in the selection. Choosing a student again changes nothing, so the first
// classId stays even if the student is later met in another class. A student without an id is
// ignored, since the request names students by id.
void StudentSelection::toggle(const Json &student, qint64 classId, bool chosen)
{
    const QString id = json::idText(student);
    if (id.isEmpty())
        return;
    if (!chosen) {
        std::erase_if(m_entries, [&](const Entry &e) { return e.id == id; });
        return;
    }
    if (!contains(id))
        m_entries.push_back({id, student, classId});
}

bool StudentSelection::canSelect(const AllocationList &loaded)
{
    return std::any_of(loaded.begin(), loaded.end(), [](const Json &s) { return !json::idText(s).isEmpty(); });
}

// The canSelect() test comes first because all_of() is true for an empty list, which would
// otherwise count as fully chosen. Students without an id are passed over, as they can't be
// chosen.
bool StudentSelection::allChosen(const AllocationList &loaded) const
{
    if (!canSelect(loaded))
        return false;
    return std::all_of(loaded.begin(), loaded.end(), [this](const Json &s) {
        const QString id = json::idText(s);
        return id.isEmpty() || contains(id);
    });
}

void StudentSelection::selectAll(const AllocationList &loaded, qint64 classId)
{
    for (const Json &student : loaded)
        toggle(student, classId, true);
}

// The class is passed as 0 because removal looks at the id alone.
void StudentSelection::unselectAll(const AllocationList &loaded)
{
    for (const Json &student : loaded)
        toggle(student, 0, false);
}

void StudentSelection::removeClass(qint64 classId)
{
    std::erase_if(m_entries, [classId](const Entry &e) { return e.classId == classId; });
}

// Example: classes listed as 5, 3 and students chosen from 9, 3, 5 first give batches 9, 3, 5.
// Their ranks are 2, 1, 0, so the result is 5, 3, 9.
std::vector<ClassBatch> batchesByClass(const StudentSelection &selection, const AllocationList &classes)
{
    std::vector<ClassBatch> batches;
    // Finds the class's batch or adds one. The reference points into the vector and may dangle
    // after the next emplace_back, so it is used at once and not kept.
    const auto batchFor = [&](qint64 classId) -> ClassBatch & {
        for (ClassBatch &batch : batches)
            if (batch.classId == classId)
                return batch;
        // This name is sent as class_name when the class list has no entry for the id.
        QString name = QStringLiteral("Class");
        for (const Json &klass : classes)
            if (roomInt(klass, "id") == classId) {
                name = classRecord::label(klass);
                break;
            }
        return batches.emplace_back(ClassBatch{classId, name, {}});
    };
    for (const StudentSelection::Entry &entry : selection.entries())
        batchFor(entry.classId).studentIds << entry.id;
    // The class list's order; classes it does not name keep their place after those it does.
    const auto rank = [&](qint64 classId) {
        for (size_t i = 0; i < classes.size(); ++i)
            if (roomInt(classes[i], "id") == classId)
                return qsizetype(i);
        return qsizetype(classes.size());
    };
    // The sort must be stable: classes missing from the list share one rank and keep the order in
    // which they were first chosen.
    std::stable_sort(batches.begin(), batches.end(), [&](const ClassBatch &a, const ClassBatch &b) { return rank(a.classId) < rank(b.classId); });
    return batches;
}

// The ids go out as JSON strings, while room_id and class_id are numbers. Only the notes are
// trimmed here; the date is sent as given.
Json allocationBody(qint64 roomId, const ClassBatch &batch, const QString &allocatedOn, const QString &notes)
{
    Json ids = Json::array();
    for (const QString &id : batch.studentIds)
        ids.push_back(ss(id));
    Json body = Json::object();
    body["room_id"] = roomId;
    body["class_id"] = batch.classId;
    body["class_name"] = ss(batch.className);
    body["student_ids"] = std::move(ids);
    body["allocated_on"] = ss(allocatedOn);
    body["notes"] = ss(notes.trimmed());
    body["status"] = "active";
    return body;
}

} // namespace qb::hostel
