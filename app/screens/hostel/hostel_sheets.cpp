/*
 * Builds the forms for adding a hostel, editing one room and editing a hostel's shared values, and
 * turns what is typed into JSON request bodies; nothing here sends a request. Records enter
 * through the constructors and fill line edits, which hold the state until a body is built from
 * their text. In the add sheet the count box and the room rows follow each other: typing a count
 * resizes the rows, and adding or removing a row rewrites the count. The edit sheets have a fixed
 * set of fields. The free functions hold the rules for counts, room numbers, capacities and
 * wardens.
 */
#include "screens/hostel/hostel_sheets.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "widgets/form_fields.h"
#include "widgets/sheet_parts.h"
#include "widgets/text_label.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qb {

namespace {

// Bounds the count typed into "Total Rooms", so that 5000 builds 200 rows of widgets and not 5000.
// "Add Room" does not pass through this limit.
constexpr int kMaxTypedRooms = 200;

// A field with its caption above it, added to layout.
QLineEdit *labelledField(QWidget *parent, QBoxLayout *layout, const QString &name, const QString &label,
                         const QString &icon, const QString &text = {})
{
    QLineEdit *field = makeInputField(parent, name, label, icon);
    field->setText(text);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    addLabelledField(column, parent, label, field);
    // Joining the layouts also moves the caption and the field to the widget that owns layout, so
    // a field made under the sheet ends up inside the scroll area. The stretch of 1 shares a row's
    // width evenly between its fields.
    layout->addLayout(column, 1);
    return field;
}

QHBoxLayout *pairRow(QVBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    column->addLayout(row);
    return row;
}

BusyButton *saveButtonFor(QWidget *parent, const QString &name, const QString &label)
{
    auto *save = new BusyButton(label, parent);
    save->setObjectName(name);
    save->setIcon(icons::pixmapByName(QStringLiteral("save"), Palette::onFill.pick(), 18));
    save->setBusyLabel(QStringLiteral("Saving..."));
    save->setMinimumHeight(50);
    return save;
}

// The text of a key, or fallback when the record has none.
std::string trimmed(const QLineEdit *field)
{
    // Blanks are cut here and not in the field, so the user's text stays as typed. An empty field
    // gives an empty string, so its key is still sent.
    return ss(field->text().trimmed());
}

// A sheet's column inside a scroll area that asks for its content's height.
QVBoxLayout *scrolledColumn(QFrame *sheet, QVBoxLayout *outer)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // The stretch of 1 gives the scroll area the spare height; the save button, added to outer
    // later without a stretch, stays below it and does not scroll away.
    outer->addWidget(makeSheetScroll(content), 1);
    Q_UNUSED(sheet);
    return column;
}

} // namespace

// ---- rules ---------------------------------------------------------------------------------------

int roomFieldTarget(const QString &totalRooms, int present)
{
    // toInt() clears ok for empty text, letters, "3.5" and numbers too large for an int; the
    // current count then stands. With 4 fields present, "" gives 4, "0" gives 1, "12" gives 12 and
    // "500" gives 200.
    bool ok = false;
    const int typed = totalRooms.trimmed().toInt(&ok);
    return std::clamp(ok ? typed : present, 1, kMaxTypedRooms);
}

// Numbers are compared as exact text after trimming, not by value: "101", " 101 ", "" and "0101"
// give "101" and "0101". The first occurrence sets the position.
QStringList distinctRoomNumbers(const QStringList &fields)
{
    QStringList numbers;
    for (const QString &field : fields) {
        const QString number = field.trimmed();
        if (!number.isEmpty() && !numbers.contains(number))
            numbers << number;
    }
    return numbers;
}

// Nine digits at most, which keeps an accepted value within a 32-bit int. " 12 " and "0" pass; "",
// "-1", "2.5" and "1000000000" do not.
bool isCapacityText(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    return digits.match(text.trimmed()).hasMatch();
}

// Records that fail the test are skipped, so an entry's position can differ from its record's
// position in choices; look a warden up by id, not by index.
QList<WardenEntry> wardenEntries(const RoomList &choices)
{
    QList<WardenEntry> entries;
    for (const Json &choice : choices) {
        const std::optional<qint64> id = json::nullableInt(json::find(choice, "id"));
        const QString name = json::text(json::find(choice, "name")).trimmed();
        if (id && !name.isEmpty())
            entries.append(WardenEntry{*id, name});
    }
    return entries;
}

// A record whose id does not read as a number compares as an empty optional, which equals no id,
// not even 0. When an id occurs twice, the earlier record's name is given.
QString wardenNameFor(const RoomList &choices, qint64 id)
{
    for (const Json &choice : choices) {
        if (json::nullableInt(json::find(choice, "id")) == id)
            return json::text(json::find(choice, "name")).trimmed();
    }
    return {};
}

Json editedRoomRecord(const Json &record, const Json &body, const Json &reply)
{
    // Later layers win: a record with id 5 and capacity "2", a body with capacity "3" and a reply
    // whose data holds capacity "4" give id 5 and capacity "4". A "data" that is null or a list
    // does not count, and the reply itself is laid on top.
    const Json *data = json::find(reply, "data");
    return mergedRecord(mergedRecord(record, body), data && data->is_object() ? *data : reply);
}

// ---- Add Hostel ----------------------------------------------------------------------------------

AddHostelSheet::AddHostelSheet(RoomList choices, QWidget *parent) : QFrame(parent), m_choices(std::move(choices))
{
    setObjectName(QStringLiteral("addHostelSheet"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 10, 20, 20);
    outer->setSpacing(14);
    m_close = addSheetHead(this, QStringLiteral("Add Hostel"), QStringLiteral("addHostel"));
    // The fields and the room numbers scroll together; the save button stays below them.
    QVBoxLayout *column = scrolledColumn(this, outer);
    column->setSpacing(10);

    auto *nameRow = pairRow(column);
    m_name = labelledField(this, nameRow, QStringLiteral("hostelNameField"), QStringLiteral("Hostel Name"), QStringLiteral("home"),
                           QStringLiteral("Main Hostel"));
    auto *counts = pairRow(column);
    m_total = labelledField(this, counts, QStringLiteral("totalRoomsField"), QStringLiteral("Total Rooms"), QStringLiteral("hash"),
                            QStringLiteral("1"));
    m_capacity = labelledField(this, counts, QStringLiteral("capacityPerRoomField"), QStringLiteral("Capacity / Room"),
                               QStringLiteral("users"), QStringLiteral("1"));
    // The hint only suggests a digit keyboard; it rejects nothing, so the text still has to pass
    // roomFieldTarget() or isCapacityText().
    for (QLineEdit *numeric : {m_total, m_capacity})
        numeric->setInputMethodHints(Qt::ImhDigitsOnly);
    auto *people = pairRow(column);
    m_floor = labelledField(this, people, QStringLiteral("floorField"), QStringLiteral("Floor"), QStringLiteral("layers"));
    if (m_choices.empty()) {
        m_wardenText = labelledField(this, people, QStringLiteral("wardenField"), QStringLiteral("Warden"), QStringLiteral("user"));
    } else {
        m_wardenChoice = new QComboBox(this);
        m_wardenChoice->setObjectName(QStringLiteral("wardenChoice"));
        m_wardenChoice->setMinimumHeight(48);
        m_wardenChoice->setPlaceholderText(QStringLiteral("Warden"));
        // Each entry carries its warden's id as item data, because the box's rows need not line up
        // with m_choices.
        for (const WardenEntry &entry : wardenEntries(m_choices))
            m_wardenChoice->addItem(icons::pixmapByName(QStringLiteral("user"), Palette::secondaryText.pick(), 16), entry.name,
                                    QVariant::fromValue(entry.id));
        // Nothing is chosen at first, which matches the empty m_warden. A preselected entry would
        // show a name that is not saved, since activated is emitted on a user's choice and not on
        // a change made by code.
        m_wardenChoice->setCurrentIndex(-1);
        connect(m_wardenChoice, &QComboBox::activated, this, [this](int index) {
            m_warden = wardenNameFor(m_choices, m_wardenChoice->itemData(index).toLongLong());
        });
        auto *wardenColumn = new QVBoxLayout;
        wardenColumn->setSpacing(0);
        addLabelledField(wardenColumn, this, QStringLiteral("Warden"), m_wardenChoice);
        people->addLayout(wardenColumn, 1);
    }
    auto *notesRow = pairRow(column);
    m_notes = labelledField(this, notesRow, QStringLiteral("notesField"), QStringLiteral("Notes"), QStringLiteral("edit-3"));

    auto *heading = new QHBoxLayout;
    heading->addWidget(makeTextLabel(QStringLiteral("Room Numbers"), QStringLiteral("roomNumbersHeading"), Type::cardTitle, this), 1);
    m_addRoom = new QPushButton(icons::pixmapByName(QStringLiteral("plus"), Palette::brand.pick(), 16), QStringLiteral("Add Room"), this);
    m_addRoom->setObjectName(QStringLiteral("addRoomButton"));
    setStyleProperty(m_addRoom, "variant", QStringLiteral("text"));
    connect(m_addRoom, &QPushButton::clicked, this, &AddHostelSheet::addRoomField);
    heading->addWidget(m_addRoom);
    column->addLayout(heading);

    // The room rows get a container of their own so that lockable() can name one widget for rows
    // that come and go.
    m_roomArea = new QWidget;
    m_roomArea->setObjectName(QStringLiteral("roomFieldArea"));
    m_roomColumn = new QVBoxLayout(m_roomArea);
    m_roomColumn->setContentsMargins(0, 0, 0, 0);
    m_roomColumn->setSpacing(10);
    column->addWidget(m_roomArea);

    m_save = saveButtonFor(this, QStringLiteral("saveHostelRoomsButton"), QStringLiteral("Save Hostel Rooms"));
    outer->addWidget(m_save);

    // textEdited reports typing but not setText(), so addRoomField() and removeRoomField() can
    // write the new count without setting off another resize.
    connect(m_total, &QLineEdit::textEdited, this, &AddHostelSheet::syncRoomFields);
    // Needs m_roomArea and m_roomColumn, so it comes after both are made. One row agrees with the
    // "1" that "Total Rooms" starts with.
    setFieldCount(1);
    setFocusProxy(m_name);
}

// The constructor makes either the text field or the drop-down, so a null m_wardenText means the
// name comes from the last pick, or is empty before any. Free text comes back untrimmed; bodyFor()
// trims it.
QString AddHostelSheet::wardenName() const
{
    return m_wardenText ? m_wardenText->text() : m_warden;
}

// Gives the texts as typed, one per row, blanks and repeats included; distinctRoomNumbers() is the
// step that reduces them.
QStringList AddHostelSheet::roomTexts() const
{
    QStringList texts;
    for (const QLineEdit *field : m_rooms)
        texts << field->text();
    return texts;
}

// The save button is not in the list either. m_roomArea stands for its rows, with their fields and
// delete buttons.
QList<QWidget *> AddHostelSheet::lockable() const
{
    QList<QWidget *> widgets{m_name, m_total, m_capacity, m_floor, m_notes, m_addRoom, m_roomArea};
    widgets << (m_wardenText ? static_cast<QWidget *>(m_wardenText) : m_wardenChoice);
    return widgets;
}

// Only room_number depends on the argument: for "101" and "102" the two bodies share the other
// values, read from the fields at the time of each call. The capacity goes out as text, "2" and
// not 2, and a new room starts as "active".
Json AddHostelSheet::bodyFor(const QString &roomNumber) const
{
    return Json{{"hostel_name", trimmed(m_name)},
                {"room_number", ss(roomNumber.trimmed())},
                {"floor", trimmed(m_floor)},
                {"capacity", trimmed(m_capacity)},
                {"warden_name", ss(wardenName().trimmed())},
                {"notes", trimmed(m_notes)},
                {"status", "active"}};
}

void AddHostelSheet::syncRoomFields()
{
    // Passing the current row count makes unreadable text change nothing: with 3 rows, clearing
    // the box to type a new number keeps all 3, and typing 5 then adds two.
    setFieldCount(roomFieldTarget(m_total->text(), int(m_rooms.size())));
}

void AddHostelSheet::addRoomField()
{
    // The rows grow first, so that the count written next and the focused field both include the
    // new one.
    setFieldCount(int(m_rooms.size()) + 1);
    m_total->setText(QString::number(m_rooms.size()));
    m_rooms.last()->setFocus();
}

void AddHostelSheet::removeRoomField(int index)
{
    // Keeps at least one row, and ignores the -1 that indexOf() gives for a row no longer in the
    // list.
    if (m_rooms.size() <= 1 || index < 0 || index >= m_rooms.size())
        return;
    // Both lists must lose the same index: the field is a child of the row and is deleted with it,
    // so an entry left in m_rooms would dangle.
    m_rooms.removeAt(index);
    delete m_roomRows.takeAt(index);
    m_total->setText(QString::number(m_rooms.size()));
    relabel();
}

// Adds and removes at the end, so the rows that stay keep their text, while a removed row's text
// is lost. It sets no limits of its own: callers pass at least 1, which addRoomField() relies on
// when it focuses the last field.
void AddHostelSheet::setFieldCount(int count)
{
    while (m_rooms.size() < count) {
        auto *row = new QWidget(m_roomArea);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto *caption = makeTextLabel(QString(), QStringLiteral("roomNumberLabel"), Type::caption, row, true);
        caption->setFixedWidth(64);
        line->addWidget(caption);
        QLineEdit *field = makeInputField(row, QString(), QString(), QStringLiteral("home"));
        line->addWidget(field, 1);
        auto *remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("deleteRoomField"));
        remove->setToolTip(QStringLiteral("Delete room field"));
        remove->setIcon(QIcon(icons::pixmapByName(QStringLiteral("trash-2"), Palette::error.pick(), 18)));
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        // The row is captured and its index looked up at the click, because removing an earlier
        // row shifts the later ones: after row 2 of 4 goes, the old row 3 sits at index 1.
        connect(remove, &QToolButton::clicked, this, [this, row] { removeRoomField(int(m_roomRows.indexOf(row))); });
        line->addWidget(remove);
        m_roomColumn->addWidget(row);
        m_rooms << field;
        m_roomRows << row;
    }
    while (m_rooms.size() > count) {
        m_rooms.removeLast();
        delete m_roomRows.takeLast();
    }
    // Needed after growing too: new rows have no caption or field name yet, and the first row's
    // delete button changes state when a second one appears.
    relabel();
}

// Captions and object names follow the position, not the row: when row 2 of 3 is removed, the old
// third field becomes "Room 2" and "roomNumberField2" but keeps its typed number.
void AddHostelSheet::relabel()
{
    for (qsizetype i = 0; i < m_rooms.size(); ++i) {
        const QString label = QStringLiteral("Room %1").arg(i + 1);
        m_rooms[i]->setObjectName(QStringLiteral("roomNumberField%1").arg(i + 1));
        m_rooms[i]->setPlaceholderText(label);
        m_rooms[i]->setAccessibleName(label);
        // The child names looked up here must match those given in setFieldCount(); findChild()
        // returns null for any other name.
        m_roomRows[i]->findChild<QLabel *>(QStringLiteral("roomNumberLabel"))->setText(label);
        // With one row left its delete button is disabled, in line with the guard in
        // removeRoomField().
        m_roomRows[i]->findChild<QToolButton *>(QStringLiteral("deleteRoomField"))->setEnabled(m_rooms.size() > 1);
    }
}

// ---- Edit room -----------------------------------------------------------------------------------

EditRoomSheet::EditRoomSheet(const Json &room, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("editRoomSheet"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 10, 20, 20);
    outer->setSpacing(14);
    m_close = addSheetHead(this, QStringLiteral("Edit Room"), QStringLiteral("editRoom"));
    QVBoxLayout *column = scrolledColumn(this, outer);
    const auto add = [this, room](QHBoxLayout *row, const char *key, const char *name, const char *label, const char *icon,
                                  const QString &fallback = {}) {
        QLineEdit *field = labelledField(this, row, QString::fromLatin1(name), QString::fromLatin1(label), QString::fromLatin1(icon),
                                         json::textOf(room, {key}, fallback));
        // The key pointer is stored, not its characters, so keys must outlive the sheet, as the
        // string literals below do.
        m_fields.append({key, field});
        return field;
    };
    add(pairRow(column), "hostel_name", "roomHostelField", "Hostel Name", "home");
    add(pairRow(column), "room_number", "roomNumberField", "Room Number", "hash");
    QHBoxLayout *sizes = pairRow(column);
    add(sizes, "capacity", "roomCapacityField", "Capacity", "users", QStringLiteral("1"))->setInputMethodHints(Qt::ImhDigitsOnly);
    add(sizes, "floor", "roomFloorField", "Floor", "layers");
    QHBoxLayout *people = pairRow(column);
    add(people, "warden_name", "roomWardenField", "Warden", "user");
    add(people, "status", "roomStatusField", "Status", "activity", QStringLiteral("active"));
    add(pairRow(column), "notes", "roomNotesField", "Notes", "edit-3");
    m_save = saveButtonFor(this, QStringLiteral("saveRoomButton"), QStringLiteral("Save Room"));
    outer->addWidget(m_save);
    // The first field added, "Hostel Name", takes the focus; reordering the add() calls changes
    // that.
    setFocusProxy(m_fields.first().second);
}

// Compares the characters, not the pointers, so a key from anywhere matches. An unknown key gives
// nullptr.
QLineEdit *EditRoomSheet::field(const char *key) const
{
    for (const auto &[name, field] : m_fields) {
        if (qstrcmp(name, key) == 0)
            return field;
    }
    return nullptr;
}

Json EditRoomSheet::body() const
{
    Json body = Json::object();
    // Each key listed needs a field added in the constructor, because trimmed() reads through the
    // pointer that field() returns without checking it.
    for (const char *key : {"hostel_name", "room_number", "floor", "capacity", "warden_name", "status", "notes"})
        body[key] = trimmed(field(key));
    return body;
}

// Takes in the close button, which AddHostelSheet leaves out.
QList<QWidget *> EditRoomSheet::lockable() const
{
    QList<QWidget *> widgets{m_close};
    for (const auto &entry : m_fields)
        widgets << entry.second;
    return widgets;
}

// ---- Edit hostel ---------------------------------------------------------------------------------

EditHostelSheet::EditHostelSheet(const QString &hostelName, const RoomList &rooms, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("editHostelSheet"));
    // Without rooms an empty object stands in, so the capacity falls back to "1" and the floor,
    // warden and notes start empty.
    const Json first = rooms.empty() ? Json::object() : rooms.front();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 10, 20, 20);
    outer->setSpacing(14);
    m_close = addSheetHead(this, QStringLiteral("Edit Hostel"), QStringLiteral("editHostel"));
    QVBoxLayout *column = scrolledColumn(this, outer);
    m_name = labelledField(this, pairRow(column), QStringLiteral("editHostelNameField"), QStringLiteral("Hostel Name"),
                           QStringLiteral("home"), hostelName);
    QHBoxLayout *sizes = pairRow(column);
    m_capacity = labelledField(this, sizes, QStringLiteral("editHostelCapacityField"), QStringLiteral("Capacity / Room"),
                               QStringLiteral("users"), json::textOf(first, {"capacity"}, QStringLiteral("1")));
    m_capacity->setInputMethodHints(Qt::ImhDigitsOnly);
    m_floor = labelledField(this, sizes, QStringLiteral("editHostelFloorField"), QStringLiteral("Floor"), QStringLiteral("layers"),
                            json::textOf(first, {"floor"}));
    m_warden = labelledField(this, pairRow(column), QStringLiteral("editHostelWardenField"), QStringLiteral("Warden"),
                             QStringLiteral("user"), json::textOf(first, {"warden_name"}));
    m_notes = labelledField(this, pairRow(column), QStringLiteral("editHostelNotesField"), QStringLiteral("Notes"),
                            QStringLiteral("edit-3"), json::textOf(first, {"notes"}));
    m_save = saveButtonFor(this, QStringLiteral("saveHostelButton"), QStringLiteral("Save Changes"));
    outer->addWidget(m_save);
    setFocusProxy(m_name);
}

// The shared values replace each room's own: if the first room is on floor "1" and the second on
// "2", the field starts as "1", and left alone it puts "1" in both bodies. Number and status have
// no field here, so they are read from the room itself.
Json EditHostelSheet::bodyFor(const Json &room) const
{
    return Json{{"hostel_name", trimmed(m_name)},
                {"room_number", ss(json::textOf(room, {"room_number"}))},
                {"floor", trimmed(m_floor)},
                {"capacity", trimmed(m_capacity)},
                {"warden_name", trimmed(m_warden)},
                {"notes", trimmed(m_notes)},
                {"status", ss(json::textOf(room, {"status"}, QStringLiteral("active")))}};
}

// As in EditRoomSheet, the close button is locked along with the fields.
QList<QWidget *> EditHostelSheet::lockable() const
{
    return {m_close, m_name, m_capacity, m_floor, m_warden, m_notes};
}

} // namespace qb
