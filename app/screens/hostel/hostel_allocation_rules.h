#pragma once
// The rules of the hostel allocations: who lives where, grouped by hostel and room; the labels
// of the assign sheet's choices; a room's load with the students being added; the selection of
// students across classes and the requests it makes (one per class); and the texts of the
// drill-down from a hostel to its rooms and a room's students.

#include "core/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qb::hostel {

using AllocationList = std::vector<Json>;

// One room's allocations and one hostel's rooms, each in the order of first occurrence.
struct RoomAllocations
{
    QString roomNumber;
    AllocationList records;
};
struct HostelAllocations
{
    QString hostelName;
    std::vector<RoomAllocations> rooms;
    qsizetype count() const;
};
using AllocationGroups = std::vector<HostelAllocations>;

// hostel_name trimmed ("Hostel" when missing or blank), then room_number the same way ("Room").
AllocationGroups groupAllocationsByHostel(const AllocationList &records);

// "<rooms> rooms | <records> students assigned".
QString hostelAllocationSubtitle(const HostelAllocations &hostel);
// A hostel's rooms ordered by their number as text ("10" before "2").
std::vector<RoomAllocations> roomsInTextOrder(std::vector<RoomAllocations> rooms);
// "<n> students assigned" under a room's tile.
QString roomAllocationSubtitle(const RoomAllocations &room);

// name, else student_name, trimmed; "Student" when empty.
QString hostelStudentLabel(const Json &student);
// "<hostel> - Room <number> (<occupied>/<capacity>)": the parts that are there; "Room" alone
// without hostel and number; no suffix without a capacity text.
QString hostelRoomLabel(const Json &room);
// roll_no (else roll_number) and admission_number (else admission_no), when not blank, " - ".
QString studentChoiceSubtitle(const Json &student);
// class_name, allocated_on and status, when not blank, joined with " - ".
QString allocationRowSubtitle(const Json &allocation);
// "<hostel> - Room <number> - <n> students".
QString roomStudentsHeader(const QString &hostelName, const QString &roomNumber, qsizetype students);

// A room's load with the students being added. Over capacity only when the room has a limit
// (capacity above 0) and the sum passes it; exactly full is not over.
struct RoomLoad
{
    qint64 occupied = 0;
    qint64 adding = 0;
    qint64 capacity = 0;
    bool over = false;
    QString text() const; // "Room load: 2 + 3 = 5 / 4"
};
RoomLoad roomLoad(const Json &room, qint64 adding);
QString capacityWarningText(const RoomLoad &load);

// The students chosen in the assign sheet, across classes, in the order they were chosen.
class StudentSelection
{
public:
    struct Entry
    {
        QString id;
        Json student;
        qint64 classId = 0;
    };

    bool contains(const QString &id) const;
    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    const std::vector<Entry> &entries() const { return m_entries; }

    void toggle(const Json &student, qint64 classId, bool chosen);
    // "Unselect All" when every loaded student with an id is chosen (and there is one), else
    // "Select All"; the button is usable when a loaded student has an id.
    bool allChosen(const AllocationList &loaded) const;
    static bool canSelect(const AllocationList &loaded);
    // Select All: every loaded student with an id; Unselect All: the loaded ones out, the
    // choices in other classes kept.
    void selectAll(const AllocationList &loaded, qint64 classId);
    void unselectAll(const AllocationList &loaded);
    // Takes the students of one class out (after their request went through).
    void removeClass(qint64 classId);

private:
    std::vector<Entry> m_entries;
};

// One create request: the students of one class.
struct ClassBatch
{
    qint64 classId = 0;
    QString className;
    QStringList studentIds; // in the order chosen
};
// The batches in the order of classes (the class list's order; a class missing from it last).
std::vector<ClassBatch> batchesByClass(const StudentSelection &selection, const AllocationList &classes);
// The create body of one batch.
Json allocationBody(qint64 roomId, const ClassBatch &batch, const QString &allocatedOn, const QString &notes);

} // namespace qb::hostel
