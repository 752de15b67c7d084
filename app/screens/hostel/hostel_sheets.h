#pragma once
// The sheets of the rooms tab that create and change rooms: "Add Hostel" (a hostel's shared
// values and its room numbers, one room created per distinct number), the edit-room sheet (every
// field of one room) and the edit-hostel sheet (the name and the shared values of all its rooms).
// Every value goes to the backend as a trimmed JSON string. The flows that send them are the
// rooms tab's (HostelRoomsScreen); here are the sheets and their rules.

#include "core/json.h"
#include "screens/hostel/hostel_records.h"

#include <QFrame>
#include <QList>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qb {

class BusyButton;

// ---- rules ---------------------------------------------------------------------------------------

// How many room-number fields "Total Rooms" asks for: its trimmed text as a whole number (present
// when it is none), kept within 1 to 200.
int roomFieldTarget(const QString &totalRooms, int present);
// The room numbers to create, in field order: trimmed, blanks and repeats dropped.
QStringList distinctRoomNumbers(const QStringList &fields);
// A capacity is a whole number of 0 or more (0: no limit), blanks around it allowed.
bool isCapacityText(const QString &text);
inline constexpr char kCapacityMessage[] = "Enter capacity as a whole number";

// The warden drop-down's entries: the choices whose id reads as a whole number and whose name,
// trimmed, is not empty.
struct WardenEntry
{
    qint64 id = 0;
    QString name;
};
QList<WardenEntry> wardenEntries(const RoomList &choices);
// The name of the first choice whose id reads as id, trimmed ("" when none).
QString wardenNameFor(const RoomList &choices, qint64 id);

// What the edit-room sheet hands back: the record, overlaid with the body sent, overlaid with
// the backend's reply (its "data" object, else the whole reply).
Json editedRoomRecord(const Json &record, const Json &body, const Json &reply);

// ---- the sheets ----------------------------------------------------------------------------------

class AddHostelSheet : public QFrame
{
    Q_OBJECT
public:
    // choices: the warden records (id, name); without any, "Warden" is a free text field.
    explicit AddHostelSheet(RoomList choices, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *totalField() const { return m_total; }
    QLineEdit *capacityField() const { return m_capacity; }
    QLineEdit *floorField() const { return m_floor; }
    QLineEdit *notesField() const { return m_notes; }
    // The free "Warden" field, or nullptr when the drop-down shows.
    QLineEdit *wardenField() const { return m_wardenText; }
    QComboBox *wardenChoice() const { return m_wardenChoice; }
    // The warden's name that will be saved.
    QString wardenName() const;
    const QList<QLineEdit *> &roomFields() const { return m_rooms; }
    QStringList roomTexts() const;
    QPushButton *addRoomButton() const { return m_addRoom; }
    BusyButton *saveButton() const { return m_save; }
    QToolButton *closeButton() const { return m_close; }
    // The widgets a save locks (everything but the close button).
    QList<QWidget *> lockable() const;

    // The create body of one room number.
    Json bodyFor(const QString &roomNumber) const;

    // Keeps the room-number fields in step with "Total Rooms" (on every typed change of it).
    void syncRoomFields();
    // "Add Room" and a field's delete button; both set "Total Rooms" to the new count.
    void addRoomField();
    void removeRoomField(int index);

private:
    void setFieldCount(int count);
    void relabel();

    RoomList m_choices;
    QString m_warden;
    QLineEdit *m_name, *m_total, *m_capacity, *m_floor, *m_notes;
    QLineEdit *m_wardenText = nullptr;
    QComboBox *m_wardenChoice = nullptr;
    QWidget *m_roomArea;
    QVBoxLayout *m_roomColumn;
    QList<QLineEdit *> m_rooms;
    QList<QWidget *> m_roomRows;
    QPushButton *m_addRoom;
    BusyButton *m_save;
    QToolButton *m_close;
};

class EditRoomSheet : public QFrame
{
    Q_OBJECT
public:
    explicit EditRoomSheet(const Json &room, QWidget *parent = nullptr);

    QLineEdit *field(const char *key) const;
    // The update body: hostel_name, room_number, floor, capacity, warden_name, status, notes.
    Json body() const;
    BusyButton *saveButton() const { return m_save; }
    QToolButton *closeButton() const { return m_close; }
    QList<QWidget *> lockable() const;

private:
    QList<std::pair<const char *, QLineEdit *>> m_fields;
    BusyButton *m_save;
    QToolButton *m_close;
};

class EditHostelSheet : public QFrame
{
    Q_OBJECT
public:
    // rooms: the hostel's rooms in their order; the first one's values fill the fields.
    EditHostelSheet(const QString &hostelName, const RoomList &rooms, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *capacityField() const { return m_capacity; }
    QLineEdit *floorField() const { return m_floor; }
    QLineEdit *wardenField() const { return m_warden; }
    QLineEdit *notesField() const { return m_notes; }
    // The update body of one room: the shared values, the room's own number and status.
    Json bodyFor(const Json &room) const;
    BusyButton *saveButton() const { return m_save; }
    QToolButton *closeButton() const { return m_close; }
    QList<QWidget *> lockable() const;

private:
    QLineEdit *m_name, *m_capacity, *m_floor, *m_warden, *m_notes;
    BusyButton *m_save;
    QToolButton *m_close;
};

} // namespace qb
