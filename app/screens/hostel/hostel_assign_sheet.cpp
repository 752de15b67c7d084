/*
 * Runs the form that assigns students to a hostel room. Picking a hostel refills the rooms,
 * picking a class loads its students, and ticks go into m_selection, which outlives a change of
 * class, so one save can cover several classes. showStudents() rebuilds the list from m_students
 * and m_selection and ends in showSelection(), which refreshes the count, the button and the
 * capacity banner. save() checks the choices, asks when the room would be overfull, sends one
 * request per class and closes the sheet with the number of students.
 */
#include "screens/hostel/hostel_assign_sheet.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/class_records.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/overlay.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/field_checks.h"
#include "widgets/form_fields.h"
#include "widgets/pick_list.h"
#include "widgets/save_routine.h"
#include "widgets/sheet_parts.h"
#include "widgets/whole_list_view.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

const QString kAllocationsPath = QStringLiteral("/hostel/allocations");
constexpr PaletteColor kRed{0xFFEF4444, 0xFFEF4444};
constexpr PaletteColor kRedGround{0xFFFEE2E2, 0xFF7F1D1D};
constexpr int kStudentIdRole = Qt::UserRole + 1;

void toast(const QString &text, MessageKind kind)
{
    AppFeedback::showMessage(text, kind);
}

// The caption doubles as the placeholder, which Qt shows while the current index is -1, that is,
// while nothing is picked.
QComboBox *picker(QVBoxLayout *layout, QWidget *parent, const QString &caption, const QString &name, const QString &icon)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setPlaceholderText(caption);
    new ComboIcon(box, icon);
    addLabelledField(layout, parent, caption, box);
    return box;
}

// The classes' requests, one after another; the ids of the classes that went through are
// written to sent as they do, and the first refusal ends the run.
QCoro::Task<> sendBatches(std::shared_ptr<SchoolApiService> api, QString token, qint64 roomId, std::vector<hostel::ClassBatch> batches,
                          QString allocatedOn, QString notes, std::shared_ptr<std::vector<qint64>> sent)
{
    // The requests run in turn, not together. With classes 5, 3 and 9 and a refusal for 3, the
    // exception leaves the loop: sent holds 5 alone and 9 is not tried.
    for (const hostel::ClassBatch &batch : batches) {
        co_await api->createFeatureItem(token, kAllocationsPath, allocationBody(roomId, batch, allocatedOn, notes));
        // Reached only after the request succeeded, so a refused class does not get into the list
        // that save() uses to trim the selection.
        sent->push_back(batch.classId);
    }
}

} // namespace

// ---- the banner ----------------------------------------------------------------------------------

HostelCapacityBanner::HostelCapacityBanner(QWidget *parent) : QFrame(parent)
{
    // The style sheet in show() selects the frame by this name and the text by
    // "hostelCapacityText"; a rename has to be made there too, or the colours no longer apply.
    setObjectName(QStringLiteral("hostelCapacityBanner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    m_icon = new QLabel(this);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("hostelCapacityText"));
    m_text->setWordWrap(true);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 1);
}

// Hides QWidget::show(), so the banner is shown with a load or through setVisible(). Colours, icon
// and text are set anew on each call, because the same banner switches between the normal and the
// warning look as ticks change.
void HostelCapacityBanner::show(const hostel::RoomLoad &load)
{
    m_warning = load.over;
    const QColor ink = m_warning ? kRed.pick() : Palette::brand.pick();
    const QColor ground = m_warning ? kRedGround.pick() : withOpacity(Palette::brand.pick(), 0.08);
    const QColor border = m_warning ? kRed.pick() : withOpacity(Palette::brand.pick(), 0.35);
    m_icon->setPixmap(icons::pixmapByName(m_warning ? QStringLiteral("alert-triangle") : QStringLiteral("users"), ink, 18));
    m_text->setText(load.text());
    setStyleSheet(QStringLiteral("QFrame#hostelCapacityBanner { background: %1; border: %2; border-radius: %4px; }"
                                 "QLabel#hostelCapacityText { color: %3; font-weight: 600; }")
                      .arg(cssColor(ground), cssBorder(border), cssColor(ink))
                      .arg(Corner::button));
    setVisible(true);
}

QString HostelCapacityBanner::text() const
{
    return m_text->text();
}

// ---- the sheet -----------------------------------------------------------------------------------

HostelAssignSheet::HostelAssignSheet(AuthProvider &auth, std::shared_ptr<SchoolApiService> api, RoomList rooms,
                                     hostel::AllocationList classes, std::optional<qint64> initialRoomId, QDate today, QWidget *parent)
    : QFrame(parent), m_auth(&auth), m_api(std::move(api)), m_rooms(std::move(rooms)), m_groups(groupByHostel(m_rooms)),
      m_today(today)
{
    setObjectName(QStringLiteral("hostelAssignSheet"));
    // A class needs an id of at least 1 to be offered, because chosenClassId() uses 0 for "no
    // class".
    for (const Json &klass : classes)
        if (roomInt(klass, "id") >= 1)
            m_classes.push_back(klass);

    // The preselected room: the one asked for, else the backend's first; its hostel, else the first.
    if (initialRoomId)
        m_roomId = initialRoomId;
    else if (!m_rooms.empty())
        m_roomId = roomInt(m_rooms.front(), "id");
    if (m_roomId) {
        const auto match = std::find_if(m_rooms.begin(), m_rooms.end(), [this](const Json &room) { return roomInt(room, "id") == *m_roomId; });
        const QString named = match == m_rooms.end() ? QString() : json::text(json::find(*match, "hostel_name")).trimmed();
        // match is dereferenced only when named is not empty, which means the room was found. A
        // room that is unknown or has no hostel name falls back to the first group, or to an empty
        // name when there are no groups.
        m_hostelName = !named.isEmpty() ? hostelNameOf(*match) : (m_groups.empty() ? QString() : m_groups.front().name);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 8, 20, 16);
    layout->setSpacing(10);
    addSheetHead(this, QStringLiteral("Assign Hostel Students"), QStringLiteral("assignSheet"));

    // The choices and the students scroll together, the list as high as all its rows; the
    // assign button stays below them.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    layout->addWidget(makeSheetScroll(content), 1);

    auto *form = new QWidget(content);
    auto *fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(8);
    // Hostel and room side by side: the students' list keeps the room it needs.
    auto *placeRow = new QHBoxLayout;
    placeRow->setSpacing(10);
    auto *hostelColumn = new QVBoxLayout;
    auto *roomColumn = new QVBoxLayout;
    placeRow->addLayout(hostelColumn, 1);
    placeRow->addLayout(roomColumn, 1);
    fields->addLayout(placeRow);
    m_hostelPicker = picker(hostelColumn, form, QStringLiteral("Hostel"), QStringLiteral("assignHostel"), QStringLiteral("home"));
    for (const HostelGroup &group : m_groups)
        m_hostelPicker->addItem(group.name);
    m_hostelPicker->setCurrentIndex(m_hostelPicker->findText(m_hostelName));
    m_roomPicker = picker(roomColumn, form, QStringLiteral("Room"), QStringLiteral("assignRoom"), QStringLiteral("hash"));
    m_classPicker = picker(fields, form, QStringLiteral("Class"), QStringLiteral("assignClass"), QStringLiteral("layers"));
    for (const Json &klass : m_classes)
        m_classPicker->addItem(classRecord::label(klass), QVariant::fromValue(roomInt(klass, "id")));
    // No class is picked at the start, so no students are requested until the user chooses one.
    m_classPicker->setCurrentIndex(-1);

    auto *dateAndNotes = new QHBoxLayout;
    dateAndNotes->setSpacing(10);
    auto *dateColumn = new QVBoxLayout;
    m_allocatedOn = new QLineEdit(m_today.toString(QStringLiteral("yyyy-MM-dd")), form);
    m_allocatedOn->setObjectName(QStringLiteral("assignAllocatedOn"));
    // Typing is off, so the text changes only through pickAllocatedOn() and keeps the yyyy-MM-dd
    // form that save() sends.
    m_allocatedOn->setReadOnly(true);
    new FieldIcon(m_allocatedOn, QStringLiteral("calendar"), QLineEdit::LeadingPosition);
    m_allocatedOn->setCursor(Qt::PointingHandCursor);
    // A read-only line edit has no click signal, so eventFilter() opens the date dialog.
    m_allocatedOn->installEventFilter(this);
    addLabelledField(dateColumn, form, QStringLiteral("Allocated On"), m_allocatedOn);
    auto *notesColumn = new QVBoxLayout;
    m_notes = new QLineEdit(form);
    m_notes->setObjectName(QStringLiteral("assignNotes"));
    m_notes->setPlaceholderText(QStringLiteral("Notes"));
    new FieldIcon(m_notes, QStringLiteral("edit-3"), QLineEdit::LeadingPosition);
    addLabelledField(notesColumn, form, QStringLiteral("Notes"), m_notes);
    dateAndNotes->addLayout(dateColumn, 1);
    dateAndNotes->addLayout(notesColumn, 1);
    fields->addLayout(dateAndNotes);
    m_banner = new HostelCapacityBanner(form);
    fields->addWidget(m_banner);
    column->addWidget(form);

    auto *selectRow = new QHBoxLayout;
    m_selected = new QLabel(content);
    m_selected->setObjectName(QStringLiteral("assignSelected"));
    setTextStyle(m_selected, Type::rowTitle);
    m_select = new QPushButton(QStringLiteral("Select All"), content);
    m_select->setObjectName(QStringLiteral("assignSelectAll"));
    setStyleProperty(m_select, "variant", QStringLiteral("text"));
    selectRow->addWidget(m_selected, 1);
    selectRow->addWidget(m_select);
    column->addLayout(selectRow);
    auto *divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    // Two pages share this place: a label for loading, no class and no students, and the list
    // itself. save() also asks which one is current to decide which field to point at.
    m_studentArea = new QStackedWidget(content);
    m_studentState = new QLabel(m_studentArea);
    m_studentState->setObjectName(QStringLiteral("assignStudentsState"));
    m_studentState->setAlignment(Qt::AlignCenter);
    setStyleProperty(m_studentState, "secondary", true);
    m_view = new WholeListView(m_studentArea);
    m_view->setObjectName(QStringLiteral("assignStudents"));
    m_view->setUniformItemSizes(true);
    m_view->setMinimumHeight(96);
    m_view->setSpacing(2);
    m_view->setItemDelegate(new PickListDelegate(m_view));
    m_model = new QStandardItemModel(this);
    m_view->setModel(m_model);
    m_studentArea->addWidget(m_studentState);
    m_studentArea->addWidget(m_view);
    column->addWidget(m_studentArea);

    m_assign = new BusyButton(QStringLiteral("Assign Students"), this);
    m_assign->setObjectName(QStringLiteral("assignSave"));
    m_assign->setBusyLabel(QStringLiteral("Saving..."));
    m_assign->setFixedHeight(48);
    setButtonIcon(m_assign, QStringLiteral("save"), Palette::onFill.pick());
    layout->addWidget(m_assign);
    // Has to exist before fillRooms() below, since showSelection() asks it whether a save is
    // running.
    m_saving = new SaveRoutine(this);
    m_saving->lock({m_hostelPicker, m_roomPicker, m_classPicker, m_allocatedOn, m_select, m_view});
    m_saving->setButton(m_assign);

    // activated() comes from the user's choice and not from setCurrentIndex(), so refilling the
    // rooms in code doesn't call these handlers again.
    connect(m_hostelPicker, &QComboBox::activated, this, [this](int index) { chooseHostel(m_hostelPicker->itemText(index)); });
    connect(m_roomPicker, &QComboBox::activated, this, [this](int index) {
        m_roomId = m_roomPicker->itemData(index).value<qint64>();
        showSelection();
    });
    // The selection is left alone here: students ticked in the previous class stay chosen.
    connect(m_classPicker, &QComboBox::activated, this, [this](int index) {
        m_classId = m_classPicker->itemData(index).value<qint64>();
        launch(loadStudents(m_classId), QStringLiteral("class students"));
    });
    // itemChanged() reports other changes of an item as well, so the tick is compared with the
    // selection and only a real difference is applied. The row serves as index into m_students,
    // which works because showStudents() adds one row per student in that order.
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        const int row = item->row();
        if (row < 0 || std::size_t(row) >= m_students.size())
            return;
        const bool chosen = item->checkState() == Qt::Checked;
        if (chosen != m_selection.contains(json::idText(m_students[std::size_t(row)]))) {
            m_selection.toggle(m_students[std::size_t(row)], chosenClassId(), chosen);
            showSelection();
        }
    });
    // Works on the loaded class alone; choices from other classes stay. The rows are then rebuilt
    // so that their ticks follow the selection.
    connect(m_select, &QPushButton::clicked, this, [this] {
        if (m_selection.allChosen(m_students))
            m_selection.unselectAll(m_students);
        else
            m_selection.selectAll(m_students, chosenClassId());
        showStudents();
    });
    connect(m_assign, &QPushButton::clicked, this, [this] { launch(save(), QStringLiteral("assign students")); });

    // These come last because they reach the label, the button, the banner, the list and m_saving,
    // which must all have been created.
    fillRooms();
    showStudents();
}

HostelAssignSheet::~HostelAssignSheet() = default;

bool HostelAssignSheet::eventFilter(QObject *watched, QEvent *event)
{
    // The isEnabled() test keeps the dialog shut while the field is disabled.
    if (watched == m_allocatedOn && opensFieldPicker(event) && m_allocatedOn->isEnabled()) {
        launch(pickAllocatedOn(), QStringLiteral("allocated on"));
        // A key press that opened the dialog is used up here; other events go on to the line edit.
        if (event->type() == QEvent::KeyPress)
            return true;
    }
    return QFrame::eventFilter(watched, event);
}

// 0 stands for "no class"; real classes in the picker start at 1.
qint64 HostelAssignSheet::chosenClassId() const
{
    return m_classId.value_or(0);
}

// Moves the room along with the hostel, to the first room of the new group.
void HostelAssignSheet::chooseHostel(const QString &name)
{
    m_hostelName = name;
    // Cleared first, so a hostel without rooms doesn't keep the room of the hostel before it.
    m_roomId.reset();
    for (const HostelGroup &group : m_groups)
        if (group.name == name && !group.rooms.empty())
            m_roomId = json::nullableInt(json::find(group.rooms.front(), "id"));
    fillRooms();
}

// Rebuilds the room choices for m_hostelName. Rooms with an id below 1 are left out, as save()
// would refuse them.
void HostelAssignSheet::fillRooms()
{
    m_roomPicker->clear();
    for (const HostelGroup &group : m_groups) {
        if (group.name != m_hostelName)
            continue;
        for (const Json &room : group.rooms)
            if (roomInt(room, "id") >= 1)
                m_roomPicker->addItem(hostel::hostelRoomLabel(room), QVariant::fromValue(roomInt(room, "id")));
    }
    // findData() gives -1 when the room is not among the entries, which leaves the picker on its
    // placeholder. Both sides wrap a qint64, so the values compare as the same type.
    m_roomPicker->setCurrentIndex(m_roomId ? m_roomPicker->findData(QVariant::fromValue(*m_roomId)) : -1);
    showSelection();
}

// Gives an empty object, not an error, when no room is chosen or its id is not in the list.
Json HostelAssignSheet::roomRecord() const
{
    if (m_roomId)
        for (const Json &room : m_rooms)
            if (roomInt(room, "id") == *m_roomId)
                return room;
    return Json::object();
}

// Brings the texts that depend on the selection up to date, so it has to run after a change of the
// selection, the room or the loaded students.
void HostelAssignSheet::showSelection()
{
    // The count spans classes, while the button beside it looks at the loaded class only. With 3
    // chosen in one class and 2 in another it reads "5 selected".
    m_selected->setText(QStringLiteral("%1 selected").arg(m_selection.size()));
    m_select->setText(m_selection.allChosen(m_students) ? QStringLiteral("Unselect All") : QStringLiteral("Select All"));
    m_select->setEnabled(hostel::StudentSelection::canSelect(m_students) && !m_saving->isRunning());
    const bool room = m_roomId && *m_roomId >= 1;
    m_banner->setVisible(room);
    if (room)
        m_banner->show(hostel::roomLoad(roomRecord(), m_selection.size()));
}

// Rebuilds the rows from scratch and chooses the page to show.
void HostelAssignSheet::showStudents()
{
    // Keeps the rebuild from reaching the itemChanged handler as if the user had ticked something.
    // The view hears nothing from the blocked model either, hence the reset() after the loop.
    const QSignalBlocker blocker(m_model);
    m_model->clear();
    for (const Json &student : m_students) {
        auto *item = new QStandardItem(hostel::hostelStudentLabel(student));
        const QString subtitle = hostel::studentChoiceSubtitle(student);
        if (!subtitle.isEmpty())
            item->setText(item->text() + QStringLiteral("\n") + subtitle);
        const QString id = json::idText(student);
        item->setData(id, kStudentIdRole);
        item->setEditable(false);
        // Without an id a student can't be sent, so the row is listed but can't be ticked.
        item->setCheckable(!id.isEmpty());
        // The tick comes from the selection, so going back to a class shows its earlier choices
        // again.
        item->setCheckState(m_selection.contains(id) ? Qt::Checked : Qt::Unchecked);
        m_model->appendRow(item);
    }
    m_view->reset();
    // The order of the tests matters: while loading, m_students may still hold the previous class,
    // and without a class the list is empty for another reason than an empty class.
    if (m_loading) {
        m_studentState->setText(QStringLiteral("Loading students..."));
        m_studentArea->setCurrentWidget(m_studentState);
    } else if (!m_classId) {
        m_studentState->setText(QStringLiteral("Select class to load students"));
        m_studentArea->setCurrentWidget(m_studentState);
    } else if (m_students.empty()) {
        m_studentState->setText(QStringLiteral("No students found in this class"));
        m_studentArea->setCurrentWidget(m_studentState);
    } else {
        m_studentArea->setCurrentWidget(m_view);
    }
    showSelection();
}

// Loads one class's students; without a class it just empties the list.
QCoro::Task<> HostelAssignSheet::loadStudents(std::optional<qint64> classId)
{
    if (!classId) {
        m_students.clear();
        showStudents();
        co_return;
    }
    // Numbers the loads so that a late answer can be told from the newest. If class 5 is load 1
    // and class 7 load 2, the answer for 5 finds 1 != 2 and is dropped, whichever arrives first.
    const quint64 load = ++m_studentsLoad;
    m_loading = true;
    showStudents();
    auto alive = guard(this);
    auto api = m_api;
    const QString token = accessToken(m_auth);
    std::optional<QString> failure;
    JsonList students;
    try {
        students = co_await api->getTeacherStudents(token, classId);
    } catch (...) {
        failure = failureMessage(std::current_exception());
    }
    // alive is tested first, because m_studentsLoad belongs to the sheet and can't be read once it
    // is gone. A dropped load leaves m_loading set for the newer one to clear.
    if (!alive || load != m_studentsLoad)
        co_return;
    if (failure)
        toast(*failure, MessageKind::failure);
    else
        m_students = std::move(students);
    // Must be cleared before showStudents(), which would otherwise go on showing "Loading
    // students...".
    m_loading = false;
    showStudents();
    emit studentsLoaded();
}

// The dialog opens at the date in the field, or at today if that can't be read. Cancelling gives
// no date and leaves the field as it was.
QCoro::Task<> HostelAssignSheet::pickAllocatedOn()
{
    QDate shown = QDate::fromString(m_allocatedOn->text(), QStringLiteral("yyyy-MM-dd"));
    if (!shown.isValid())
        shown = m_today;
    auto alive = guard(this);
    const std::optional<QDate> picked =
        co_await Dialogs::pickDate(QStringLiteral("Allocated On"), shown, QDate(2020, 1, 1), QDate(2100, 1, 1));
    if (alive && picked)
        m_allocatedOn->setText(picked->toString(QStringLiteral("yyyy-MM-dd")));
}

// Refusals come before any request, each with a message and a pointer to the field concerned.
QCoro::Task<> HostelAssignSheet::save()
{
    if (m_saving->isRunning())
        co_return;
    if (!m_roomId || *m_roomId < 1) {
        toast(QStringLiteral("Select hostel room"), MessageKind::refusal);
        showRefusedField(m_roomPicker);
        co_return;
    }
    if (m_selection.isEmpty()) {
        toast(QStringLiteral("Select at least one student"), MessageKind::refusal);
        // The students' list, or the class that lists them while none is picked.
        showRefusedField(m_studentArea->currentWidget() == m_view ? static_cast<QWidget *>(m_view) : m_classPicker);
        co_return;
    }
    // Uses the count of the whole selection, since all its classes go into the one room.
    const hostel::RoomLoad load = hostel::roomLoad(roomRecord(), m_selection.size());
    auto alive = guard(this);
    // Being over capacity is a question, not a refusal: "Add Anyway" goes on with the save, and
    // Cancel leaves the sheet open with its choices.
    if (load.over) {
        const bool anyway = co_await Dialogs::confirm(QStringLiteral("Room capacity warning"), hostel::capacityWarningText(load),
                                                      QStringLiteral("Add Anyway"), QStringLiteral("Cancel"), true);
        if (!alive || !anyway)
            co_return;
    }
    const qsizetype assigned = m_selection.size();
    // Shared between this coroutine and the requests, so the classes that went through are still
    // known here after a later one failed.
    auto sent = std::make_shared<std::vector<qint64>>();
    // Copies the token, room, batches, date and notes before the run starts, so the requests don't
    // read the sheet's fields while they are under way.
    const auto work = [api = m_api, token = accessToken(m_auth), roomId = *m_roomId,
                       batches = hostel::batchesByClass(m_selection, m_classes), date = m_allocatedOn->text(), notes = m_notes->text(),
                       sent] { return sendBatches(api, token, roomId, batches, date, notes, sent); };
    const bool saved = co_await m_saving->run(work);
    if (!alive)
        co_return;
    if (!saved) {
        // The classes that went through are assigned: only the others stay chosen.
        for (const qint64 classId : *sent)
            m_selection.removeClass(classId);
        // The ticks and the count now show what is left. If 4 students of one class went through
        // and 3 of another were refused, it reads "3 selected", and the next press sends only
        // those 3.
        showStudents();
        co_return;
    }
    // The value is a qsizetype, the type that HostelAllocationsScreen::showAssignSheet() reads
    // back.
    Overlay::handleOf(this).close(QVariant::fromValue(assigned));
}

} // namespace qb
