#pragma once
// The rooms of one hostel and the detail of one room, opened from the rooms tab.
//
// The room list shows the hostel's rooms with their load (a red border on a room over its
// capacity); a row opens the room's detail, and for a hostel manager its pencil and bin edit and
// delete the room through the rooms tab's own actions. The detail shows the room's figures
// (assigned against capacity, vacant or extra places, a bar), its details and the students
// allocated to it. Both follow the hostel change signal and hand a result back to their opener
// however they are left (the arrow, Esc, the Back key or the mouse's back button): the list
// whether anything changed, the detail the room's current record.

#include "core/json.h"
#include "screens/hostel/hostel_records.h"
#include "widgets/result_panel.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;

namespace qb {

class ActionCardView;
class AuthProvider;
class ElidedLabel;
class IconTile;
class LoadingPage;
class RecordListModel;
class SchoolApiService;
class TopBar;

class HostelWarningBox;

// What a room screen asks of the rooms tab.
using RoomDeleteAction = std::function<QCoro::Task<bool>(Json room)>;
// Gives the changed room record, or none when nothing changed.
using RoomRecordAction = std::function<QCoro::Task<std::optional<Json>>(Json room)>;

class HostelRoomListScreen : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        RoomDeleteAction onDelete;
        RoomRecordAction onEdit;
        RoomRecordAction onOpenDetail;
    };

    HostelRoomListScreen(AuthProvider &auth, QString hostelName, RoomList rooms, bool canManage, Actions actions,
                         QWidget *parent = nullptr);
    ~HostelRoomListScreen() override;

    QCoro::Task<> openDetail(Json room);
    QCoro::Task<> editRoom(Json room);
    QCoro::Task<> deleteRoom(Json room);
    // Reads the rooms again (nothing without a token; a failure keeps the list as it is).
    QCoro::Task<> reloadRooms();
    // Leaves the screen with whether anything changed.
    void close();

    const RoomList &rooms() const { return m_rooms; }
    bool changed() const { return m_changed; }
    bool canManage() const { return m_canManage; }
    ActionCardView *list() const { return m_list; }
    TopBar *topBar() const { return m_bar; }

signals:
    // A reload by reloadRooms() ended (applied or failed).
    void roomsReloaded();

private:
    using Action = RoomRecordAction;
    QCoro::Task<> mergeFrom(Action action, Json room);
    void show();
    int rowOf(const QString &id) const;

    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    QString m_hostelName;
    RoomList m_rooms;
    bool m_canManage;
    Actions m_actions;
    bool m_changed = false;

    TopBar *m_bar = nullptr;
    RecordListModel *m_model = nullptr;
    ActionCardView *m_list = nullptr;
};

// A figure above its caption; the warning style is red on a light red ground.
class HostelMetricChip : public ResultPanel
{
    Q_OBJECT
public:
    HostelMetricChip(const QString &caption, const QString &figure, bool warning, QWidget *parent = nullptr);
    QString figure() const;
    QString caption() const { return m_caption; }
    bool isWarning() const { return m_warning; }

private:
    QString m_caption;
    bool m_warning;
    ElidedLabel *m_figure;
};

// One bordered line of a room's details: the icon, the caption and the trimmed value at the
// right. A blank value shows nothing and takes no space.
class HostelDetailLine : public ResultPanel
{
    Q_OBJECT
public:
    HostelDetailLine(const QString &featherIcon, const QString &caption, const QString &objectName,
                     QWidget *parent = nullptr);
    void setValue(const QString &value);
    QString value() const;

private:
    ElidedLabel *m_value;
};

class HostelRoomDetailScreen : public QWidget
{
    Q_OBJECT
public:
    HostelRoomDetailScreen(AuthProvider &auth, Json room, bool canManage, RoomRecordAction onEdit,
                           QWidget *parent = nullptr);
    ~HostelRoomDetailScreen() override;

    // Loads the room's allocation records again (refresh, "Retry").
    void reloadStudents();
    QCoro::Task<> editRoom();
    // Reads the room record again, then its students (nothing without a token; a failure keeps
    // what is shown).
    QCoro::Task<> reloadRoomAndStudents();
    // Leaves the screen with the room's current record.
    void close();

    const Json &room() const { return m_room; }
    const RoomList &students() const { return m_students; }
    RoomFigures figures() const { return roomFigures(m_room, qsizetype(m_students.size())); }
    LoadingPage *page() const { return m_page; }
    TopBar *topBar() const { return m_bar; }
    QAction *refreshAction() const { return m_refresh; }

signals:
    // The newest load of the students ended (shown or failed).
    void loadFinished();
    // A reload by reloadRoomAndStudents() read the room (applied or failed).
    void roomReloaded();

private:
    QCoro::Task<RoomList> load();
    bool showStudents(RoomList &records);
    void render();

    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    Json m_room;
    bool m_canManage;
    RoomRecordAction m_onEdit;
    RoomList m_students;

    TopBar *m_bar = nullptr;
    QAction *m_refresh = nullptr;
    LoadingPage *m_page = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
};

} // namespace qb
