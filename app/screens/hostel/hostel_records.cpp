/*
 * Turns JSON room records into numbers, names, groups and texts, and carries change notices
 * between the open hostel screens. The record helpers keep no state and read counts through
 * roomInt, so a missing count is 0. One capacity rule, isOverCapacity, serves both the list rows
 * and the detail's figures. The notices pass through a single signal object: a broadcast numbers
 * the notice at once, and the event loop delivers it later.
 */
#include "screens/hostel/hostel_records.h"

#include "context/auth_provider.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QMetaObject>

#include <algorithm>

namespace qb {

qint64 hostelIntValue(const Json *value)
{
    return json::nullableInt(value).value_or(0);
}

qint64 roomInt(const Json &room, std::string_view key)
{
    return hostelIntValue(json::find(room, key));
}

QString hostelNameOf(const Json &room)
{
    const QString name = json::text(json::find(room, "hostel_name")).trimmed();
    return name.isEmpty() ? QStringLiteral("Hostel") : name;
}

HostelGroups groupByHostel(RoomList rooms)
{
    // Each room's hostel and number are read once; the records move into their groups once.
    struct Placed
    {
        QString number;
        std::size_t index;
    };
    std::vector<QString> names;
    std::vector<std::vector<Placed>> members;
    // Maps a name to its place in both names and members, which grow together. Indexes are kept,
    // not pointers, because the vectors move their elements as they grow.
    QHash<QString, std::size_t> where;
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        const QString name = hostelNameOf(rooms[i]);
        auto it = where.constFind(name);
        if (it == where.cend()) {
            it = where.insert(name, names.size());
            names.push_back(name);
            members.emplace_back();
        }
        members[*it].push_back(Placed{json::text(json::find(rooms[i], "room_number")), i});
    }
    HostelGroups groups;
    groups.reserve(names.size());
    for (std::size_t g = 0; g < names.size(); ++g) {
        std::vector<Placed> &placed = members[g];
        // Sorts small number-and-index pairs, not the records themselves; rooms with equal numbers
        // keep the order they came in.
        std::stable_sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) { return a.number < b.number; });
        HostelGroup group{names[g], {}};
        group.rooms.reserve(placed.size());
        // Each index was filed under exactly one name, so no record is moved from twice.
        for (const Placed &room : placed)
            group.rooms.push_back(std::move(rooms[room.index]));
        groups.push_back(std::move(group));
    }
    return groups;
}

QString hostelCardSubtitle(const RoomList &rooms)
{
    // A room without a limit still adds its students: rooms of 2/4 and 3/0 give "2 rooms |
    // Occupancy 5/4".
    qint64 occupied = 0;
    qint64 capacity = 0;
    for (const Json &room : rooms) {
        occupied += roomInt(room, "occupied_count");
        capacity += roomInt(room, "capacity");
    }
    return QStringLiteral("%1 rooms | Occupancy %2/%3").arg(rooms.size()).arg(occupied).arg(capacity);
}

// A full room is not over: 4 of 4 is false, 5 of 4 is true, and 5 with capacity 0 is false because
// there is no limit.
bool isOverCapacity(qint64 capacity, qint64 assigned)
{
    return capacity > 0 && assigned > capacity;
}

QString roomTitle(const Json &room)
{
    return QStringLiteral("Room ") + json::text(json::find(room, "room_number"));
}

bool roomOverCapacity(const Json &room)
{
    return isOverCapacity(roomInt(room, "capacity"), roomInt(room, "occupied_count"));
}

QString roomListSubtitle(const Json &room)
{
    // Five students in four places on floor 2, with no warden and the status "active", give
    // "Capacity 5/4 - Over capacity - Floor 2 - active". Trimming only decides whether a part is
    // blank; the part itself is shown untrimmed.
    QStringList parts{QStringLiteral("Capacity %1/%2").arg(roomInt(room, "occupied_count")).arg(roomInt(room, "capacity"))};
    if (roomOverCapacity(room))
        parts << QStringLiteral("Over capacity");
    const QString floor = json::text(json::find(room, "floor"));
    if (!floor.trimmed().isEmpty())
        parts << QStringLiteral("Floor ") + floor;
    const QString warden = json::text(json::find(room, "warden_name"));
    if (!warden.trimmed().isEmpty())
        parts << QStringLiteral("Warden ") + warden;
    const QString status = json::text(json::find(room, "status"));
    if (!status.trimmed().isEmpty())
        parts << status;
    return parts.join(QStringLiteral(" - "));
}

RoomFigures roomFigures(const Json &room, qsizetype allocationRecords)
{
    RoomFigures f;
    // Three allocation records win over an occupied_count of 5; with no records the 5 is used.
    f.assigned = allocationRecords > 0 ? allocationRecords : roomInt(room, "occupied_count");
    f.capacity = roomInt(room, "capacity");
    f.over = isOverCapacity(f.capacity, f.assigned);
    // 3 of 4 fills 0.75 and 6 of 4 stops at 1. The capacity test also keeps the division away from
    // zero.
    f.fill = f.capacity > 0 ? std::clamp(double(f.assigned) / double(f.capacity), 0.0, 1.0) : 0.0;
    if (f.over) {
        f.thirdCaption = QStringLiteral("Extra");
        f.third = f.assigned - f.capacity;
    } else {
        f.thirdCaption = QStringLiteral("Vacant");
        // The lower bound matters for a room without a limit: 0 - 5 would show -5 vacant places
        // and becomes 0.
        f.third = std::clamp<qint64>(f.capacity - f.assigned, 0, 9999);
    }
    return f;
}

RoomList roomsAfterReload(const QString &hostelName, const RoomList &shown, const RoomList &returned)
{
    QSet<QString> known;
    for (const Json &room : shown)
        known.insert(json::idText(room));
    const QString wanted = hostelName.trimmed();
    RoomList byName;
    RoomList byId;
    // The two lists are never mixed. When the hostel was renamed, no room matches the old name and
    // the known ids keep its rooms on screen; when at least one matches, a shown room that now has
    // another name drops out.
    for (const Json &room : returned) {
        if (json::text(json::find(room, "hostel_name")).trimmed() == wanted)
            byName.push_back(room);
        else if (known.contains(json::idText(room)))
            byId.push_back(room);
    }
    if (!byName.empty())
        return byName;
    // By id: every returned room whose id was shown (none of them carries the name).
    return byId;
}

Json mergedRecord(const Json &record, const Json &changes)
{
    // The merge is shallow: a nested object in changes replaces the old one whole, and a null
    // there overwrites too. A record that is not an object starts empty.
    Json merged = record.is_object() ? record : Json::object();
    if (changes.is_object()) {
        for (auto it = changes.begin(); it != changes.end(); ++it)
            merged[it.key()] = it.value();
    }
    return merged;
}

HostelSyncSignal &hostelSyncSignal()
{
    // Never deleted, so the teardown of statics at exit cannot remove it while listeners still
    // exist.
    static HostelSyncSignal *signal = new HostelSyncSignal; // lives as long as the process
    return *signal;
}

void broadcastHostelSync(const QObject *sender)
{
    HostelSyncSignal &signal = hostelSyncSignal();
    // The serial is taken here and not at delivery, so serials follow the order of the calls. The
    // sender is kept only as an address to compare and is not dereferenced, so it may be gone by
    // the time the notice arrives.
    const HostelSyncNotice notice{sender, ++signal.m_sent};
    QMetaObject::invokeMethod(
        &signal,
        [notice] {
            HostelSyncSignal &target = hostelSyncSignal();
            target.m_last = notice;
            emit target.noticed(notice);
        },
        Qt::QueuedConnection);
}

void listenToHostelSync(QObject *owner, std::function<void()> reload)
{
    // Passing owner as the context object ends the connection when owner is destroyed, which keeps
    // the captured pointer valid whenever the lambda runs.
    QObject::connect(&hostelSyncSignal(), &HostelSyncSignal::noticed, owner,
                     [owner, reload = std::move(reload)](const HostelSyncNotice &notice) {
                         if (notice.source != owner)
                             reload();
                     });
}

bool isHostelManager(const AuthProvider *auth)
{
    if (!auth || !auth->user())
        return false;
    switch (auth->user()->role) {
    case UserRole::admin:
    case UserRole::receptionist:
    case UserRole::hostelWarden:
    case UserRole::superAdmin:
        return true;
    // A role that is not listed, including one added to UserRole later, is refused.
    default:
        return false;
    }
}

QString accessToken(const AuthProvider *auth)
{
    // No provider and no token look the same to callers, which test for an empty string before
    // they send a request.
    return auth ? auth->accessToken().value_or(QString()) : QString();
}

} // namespace qb
