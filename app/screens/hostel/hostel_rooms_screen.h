#pragma once
// The "Rooms" tab of the hostel management screen: one card per hostel with its room count and
// occupancy, under its own title bar "Hostel Rooms" with Refresh (and, for a hostel manager, the
// add buttons). A card opens the hostel's rooms; the tab holds the actions on rooms that the room
// screens call back into: deleting a room, the edit sheets and the room's detail.
//
// The rooms load when the tab is made, on Refresh, F5 and "Retry", after its own changes (then
// also telling the other hostel screens through the change signal), on other screens' notices and
// when a room list closes having changed something.

#include "core/json.h"
#include "core/overlay.h"
#include "screens/hostel/hostel_list_page.h"
#include "screens/hostel/hostel_records.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QAction;

namespace qb {

class ActionCardView;
class AuthProvider;
class FloatingButton;
class LoadingPage;
class RecordListModel;
class SaveRoutine;
class SchoolApiService;
class TopBar;

class AddHostelSheet;
class EditHostelSheet;
class EditRoomSheet;

class HostelRoomsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HostelRoomsScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~HostelRoomsScreen() override;

    // A new load of the rooms, the loading indicator showing until it answers. Sends no notice.
    void reload();
    // reload(), then a change notice from this tab.
    void reloadAndSync();

    // Opens the rooms of a hostel over the current page; reloads when that page closes having
    // changed something.
    QCoro::Task<> openHostelRooms(QString hostelName, RoomList rooms);
    // Opens a room's detail; gives the record it closes with.
    QCoro::Task<std::optional<Json>> openRoomDetail(Json room);
    // Deletes a room: true when it was deleted. A room that students live in asks first ("Room
    // 101 has 3 students. Delete it?"); an empty one goes at once. A refusal or a failed request
    // shows its text and gives false; a room without an id or no token gives false at once.
    QCoro::Task<bool> deleteRoom(Json room);

    // The sheets of the tab.
    QCoro::Task<> showAddHostelSheet();
    QCoro::Task<std::optional<Json>> showEditRoomSheet(Json room);
    QCoro::Task<bool> showEditHostelSheet(QString hostelName, RoomList rooms);

    // Puts a loaded list of rooms on screen, grouped into hostel cards (what every load ends in).
    void showRooms(RoomList rooms);

    // The hostels shown, in card order.
    const HostelGroups &groups() const { return m_groups; }
    bool canManage() const;
    LoadingPage *page() const { return m_parts.page; }
    ActionCardView *list() const { return m_parts.list; }
    TopBar *topBar() const { return m_parts.bar; }
    QAction *refreshAction() const { return m_parts.refresh; }
    QAction *addHostelAction() const { return m_parts.add; }
    FloatingButton *floatingAdd() const { return m_parts.floatingAdd; }

signals:
    // The newest load ended (shown or failed).
    void loadFinished();

private:
    QCoro::Task<> saveAddedHostel(AddHostelSheet *sheet, SaveRoutine *saving, ModalHandle handle, std::shared_ptr<void> state,
                                  QString token);
    QCoro::Task<> saveEditedRoom(EditRoomSheet *sheet, SaveRoutine *saving, ModalHandle handle,
                                 std::shared_ptr<std::optional<Json>> result, QString token, QString id, Json room);
    QCoro::Task<> saveEditedHostel(EditHostelSheet *sheet, SaveRoutine *saving, ModalHandle handle, std::shared_ptr<bool> saved,
                                   QString token, RoomList rooms);
    // A save's end: closes the sheet, reloads and tells the other hostel screens, shows toast.
    void finishSheet(const ModalHandle &handle, const QString &toast);
    QCoro::Task<RoomList> load();
    bool show(RoomList &rooms);

    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    HostelGroups m_groups;
    hostel::HostelListPage m_parts;
    bool m_deletingRoom = false; // the question of an occupied room is open
};

} // namespace qb
