#pragma once
// What every hostel screen shares about rooms: the integer reader of room values, the grouping
// of rooms into hostels (a hostel has no record of its own: it is the rooms with one name) and
// the process-wide change signal through which the open hostel screens keep one another
// current.
//
// The change signal: a screen that changed hostel data reloads itself, then broadcasts a
// notice naming itself. The notice reaches the listeners after the current event, one after
// another in the order they subscribed; every listener but the sender reloads. A listener is
// tied to its owner's lifetime and is gone once the owner is destroyed.
//
//     listenToHostelSync(this, [this] { reloadRooms(); });   // in the constructor
//     ...
//     reload();
//     broadcastHostelSync(this);                             // after a change

#include "core/json.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace qb {

class AuthProvider;

using RoomList = std::vector<Json>;

// A room value as a whole number: json::nullableInt (a number cut toward zero, a text that is
// a whole number with blanks around it), 0 for none.
qint64 hostelIntValue(const Json *value);
// The value of key in room through hostelIntValue.
qint64 roomInt(const Json &room, std::string_view key);

// The hostel a room belongs to: its hostel_name as text, trimmed; "Hostel" when that is empty.
QString hostelNameOf(const Json &room);

// One hostel: its name and its rooms, ordered by room number as text.
struct HostelGroup
{
    QString name;
    RoomList rooms;
};
using HostelGroups = std::vector<HostelGroup>;

// The rooms by hostel: names compared with case after trimming, in the order each first
// occurs; each hostel's rooms ordered by room_number as text ("10" before "2").
// The records are moved into the groups: pass a copy to keep the list.
HostelGroups groupByHostel(RoomList rooms);

// The subtitle of a hostel's card: "<n> rooms | Occupancy <occupied>/<capacity>", the sums of
// every room's occupied_count and capacity (rooms without a limit add theirs unchanged).
QString hostelCardSubtitle(const RoomList &rooms);

// A room is over capacity when it has a limit (capacity above 0) and more students than that.
bool isOverCapacity(qint64 capacity, qint64 assigned);
// The room list's row of a room: "Room <number>", and the subtitle "Capacity <occupied>/<capacity>",
// "Over capacity" when over, "Floor <floor>", "Warden <name>" and the status, each only when
// not blank, joined with " - ".
QString roomTitle(const Json &room);
QString roomListSubtitle(const Json &room);
bool roomOverCapacity(const Json &room);

// The figures of a room's detail: assigned (the allocation records when there are any, else
// occupied_count), its capacity, whether it is over, the bar's fill (0 to 1, 0 without a
// limit) and the third figure: "Extra" (how many over) or "Vacant" (free places, at most 9999).
struct RoomFigures
{
    qint64 assigned = 0;
    qint64 capacity = 0;
    bool over = false;
    double fill = 0;
    QString thirdCaption;
    qint64 third = 0;
};
RoomFigures roomFigures(const Json &room, qsizetype allocationRecords);

// The rooms a room list shows after reading the rooms again: those now named hostelName (its
// trimmed text; a missing name counts as empty), else those whose ids were shown before, in
// the backend's order.
RoomList roomsAfterReload(const QString &hostelName, const RoomList &shown, const RoomList &returned);

// record overwritten with every key of changes (a copy).
Json mergedRecord(const Json &record, const Json &changes);

// A change notice: who sent it (compared by identity) and a serial, so that two notices of
// one sender are two notices.
struct HostelSyncNotice
{
    const QObject *source = nullptr;
    quint64 serial = 0;
};

class HostelSyncSignal : public QObject
{
    Q_OBJECT
public:
    // The last notice delivered (serial 0: none yet).
    const HostelSyncNotice &last() const { return m_last; }

signals:
    void noticed(const qb::HostelSyncNotice &notice);

private:
    friend HostelSyncSignal &hostelSyncSignal();
    friend void broadcastHostelSync(const QObject *sender);
    HostelSyncSignal() = default;

    HostelSyncNotice m_last;
    quint64 m_sent = 0;
};

// The one signal of the process, made on first use.
HostelSyncSignal &hostelSyncSignal();
// Queues a notice from sender and returns at once; it is delivered after the current event.
void broadcastHostelSync(const QObject *sender);
// Runs reload on every notice whose sender is not owner, for as long as owner lives.
void listenToHostelSync(QObject *owner, std::function<void()> reload);

// A hostel manager may change rooms and allocations: admin, receptionist, hostel warden and
// super admin. No user is no manager.
bool isHostelManager(const AuthProvider *auth);
// The access token, "" without one.
QString accessToken(const AuthProvider *auth);

} // namespace qb
