#pragma once
// The drill-down of the allocations screen: the rooms of one hostel that have allocations, and
// the students allocated to one room, where a hostel manager adds students (the assign sheet
// preset to the room) and removes one. Both hand back whether anything changed: the rooms
// screen only after a change in a room (its own back gives nothing), the students screen
// however it is left (the arrow, Esc, the Back key).

#include "screens/hostel/hostel_allocation_rules.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace qb {

class ActionCardView;
class AuthProvider;
class RecordListModel;
class SchoolApiService;
class TopBar;

// What the drill-down asks of the allocations screen.
struct AllocationActions
{
    // The assign sheet with the room preset (none: its default room); true when saved.
    std::function<QCoro::Task<bool>(std::optional<qint64> roomId)> onAddStudents;
    // Deletes the allocation of that id; true when deleted.
    std::function<QCoro::Task<bool>(QString id)> onRemoveAllocation;
};

class HostelAssignedRoomsScreen : public QWidget
{
    Q_OBJECT
public:
    HostelAssignedRoomsScreen(AuthProvider &auth, hostel::HostelAllocations hostel, bool canManage, AllocationActions actions,
                              QWidget *parent = nullptr);

    QCoro::Task<> openStudents(hostel::RoomAllocations room);
    const std::vector<hostel::RoomAllocations> &rooms() const { return m_rooms; }
    ActionCardView *list() const { return m_list; }

private:
    QPointer<AuthProvider> m_auth;
    QString m_hostelName;
    std::vector<hostel::RoomAllocations> m_rooms;
    bool m_canManage;
    AllocationActions m_actions;
    ActionCardView *m_list = nullptr;
};

class HostelAssignedStudentsScreen : public QWidget
{
    Q_OBJECT
public:
    HostelAssignedStudentsScreen(AuthProvider &auth, QString hostelName, QString roomNumber, std::optional<qint64> roomId,
                                 hostel::AllocationList allocations, bool canManage, AllocationActions actions,
                                 QWidget *parent = nullptr);
    ~HostelAssignedStudentsScreen() override;

    QCoro::Task<> addStudents();
    QCoro::Task<> removeStudent(QString id);
    // Reads the room's allocations again (nothing without a token or a room id; a failure keeps
    // the list as it is).
    QCoro::Task<> reloadStudents();
    // Leaves the screen with whether anything changed.
    void close();

    const hostel::AllocationList &students() const { return m_students; }
    bool changed() const { return m_changed; }
    QLabel *header() const { return m_header; }
    ActionCardView *list() const { return m_list; }

signals:
    void studentsReloaded();

private:
    void show();

    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    QString m_hostelName;
    QString m_roomNumber;
    std::optional<qint64> m_roomId;
    hostel::AllocationList m_students;
    bool m_canManage;
    AllocationActions m_actions;
    bool m_changed = false;
    QLabel *m_header = nullptr;
    RecordListModel *m_model = nullptr;
    ActionCardView *m_list = nullptr;
};

} // namespace qb
