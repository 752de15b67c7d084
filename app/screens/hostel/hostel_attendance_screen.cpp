/*
 * Shows one room's attendance for one day and saves the marks. The loading page runs
 * loadRoomsAndStudents and hands the rows to seedStatusesFromRecords, which stores them, seeds
 * m_sheet and calls render. The widgets in the column hold no state of their own: a tap changes
 * m_sheet, and render then rebuilds the column from m_rooms, m_rows, m_sheet and the selected day
 * and room. A new day, a new room or a successful save goes through startAfresh, which empties the
 * sheet before loading, while refresh loads without emptying it.
 */
#include "screens/hostel/hostel_attendance_screen.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "platform/platform.h"
#include "services/api_errors.h"
#include "widgets/app_feedback.h"
#include "widgets/clear_layout.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/save_routine.h"
#include "widgets/server_state.h"
#include "widgets/text_label.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qb {

using namespace hostelAttendance;

namespace {

constexpr char32_t kServerIcon = 0xE9C8;
constexpr char32_t kUsersIcon = 0xEA03;

// Lower bound shared by the date picker and selectDay, so a day the picker offers is not refused
// afterwards for being too early.
const QDate kFirstDay(2020, 1, 1);

// Asks the clock at each call instead of keeping the day, so a screen left open past midnight
// treats its sheet as a past day from the next check on.
QDate today()
{
    return platform::clock().now().date();
}

// The label is made without a parent; the layout it is added to hands it to a widget, which then
// owns it.
QLabel *iconLabel(const QString &feather, const QColor &color, const QString &name)
{
    auto *icon = new QLabel;
    icon->setObjectName(name);
    icon->setPixmap(icons::pixmapByName(feather, color, 16));
    return icon;
}

} // namespace

// Opens on the current day. The load and the content are given to the page before load() is called
// on the last line, because that first load ends in render, which fills m_column.
HostelAttendanceScreen::HostelAttendanceScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api()), m_selectedDate(platform::clock().now())
{
    setObjectName(QStringLiteral("hostelAttendanceScreen"));
    m_bar = new TopBar(QStringLiteral("Hostel Attendance"), true, {}, this);
    popOnBack(m_bar, this);
    auto *date = new QAction(QStringLiteral("Date"), this);
    date->setObjectName(QStringLiteral("hostelAttendanceDate"));
    connect(date, &QAction::triggered, this, [this] { launch(pickDate(), QStringLiteral("hostel attendance date")); });
    m_bar->addAction(date, QStringLiteral("calendar"));
    m_refresh = new QAction(QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("hostelAttendanceRefresh"));
    m_refresh->setShortcut(QKeySequence(Qt::Key_F5));
    m_refresh->setShortcutContext(Qt::WindowShortcut);
    connect(m_refresh, &QAction::triggered, this, &HostelAttendanceScreen::refresh);
    // A QAction's shortcut works only once the action belongs to a widget. With the window
    // context, F5 then reloads wherever the focus is in this window.
    addAction(m_refresh);
    m_bar->addAction(m_refresh, QStringLiteral("refresh-cw"));

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("hostelAttendanceContent"));
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(16, 12, 16, 12);
    m_column->setSpacing(10);

    // The save of the marks; the page is drawn again as it starts and ends, and the button of
    // each drawing reads the routine's state.
    m_saveRoutine = new SaveRoutine(this);
    connect(m_saveRoutine, &SaveRoutine::runningChanged, this, [this] { render(); });

    m_page = new LoadingPage(this);
    // Two active actions on one key make Qt report the key as ambiguous and trigger neither, so
    // only one of them may keep it.
    m_page->refreshAction()->setShortcut(QKeySequence()); // F5 is the screen's own Refresh
    auto *spinner = new QWidget;
    spinner->setObjectName(QStringLiteral("hostelAttendanceLoading"));
    auto *spin = new QVBoxLayout(spinner);
    spin->addWidget(new ProgressRing(40, 4, {}, spinner), 0, Qt::AlignCenter);
    m_page->setPlaceholder(spinner);
    // The first argument is ignored, so the panel reads the same whatever went wrong; the "Please
    // login again" thrown by the load does not appear in it.
    m_page->setFailurePanel([](const QString &, std::function<void()> retry) -> QWidget * {
        auto *panel = new ServerState(QStringLiteral("No data available"), QStringLiteral("Please try again."), kServerIcon,
                                      std::move(retry));
        panel->setObjectName(QStringLiteral("hostelAttendanceFailure"));
        return panel;
    });
    m_page->setContent(m_content);
    m_page->setLoad<Rows>([this]() { return loadRoomsAndStudents(); },
                          [this](Rows &rows) { return seedStatusesFromRecords(rows); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_page, 1);
    m_page->load();
}

HostelAttendanceScreen::~HostelAttendanceScreen() = default;

// Gives false until the constructor has made the routine.
bool HostelAttendanceScreen::isSaving() const
{
    return m_saveRoutine && m_saveRoutine->isRunning();
}

void HostelAttendanceScreen::setBackVisible(bool visible)
{
    m_bar->setBackVisible(visible);
}

// Only drawn content needs a redraw here: after a load or a failure, the next finished load calls
// render and picks up the new colours anyway.
void HostelAttendanceScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_page->state() == LoadingPage::State::content)
        render();
}

// Compares dates only. The time part differs by origin: the clock's time when the screen opens,
// midnight after selectDay.
bool HostelAttendanceScreen::isSelectedDateToday() const
{
    return m_selectedDate.date() == today();
}

// Leaves m_sheet as it is; when the new rows arrive, seed decides which unsaved choices remain.
void HostelAttendanceScreen::refresh()
{
    m_page->refresh();
}

// The sheet is keyed by student id alone, without day or room. Without the clear, an unsaved "A"
// for a student on one day could be carried by seed into the next day's sheet.
void HostelAttendanceScreen::startAfresh()
{
    m_sheet.clear();
    m_page->load();
}

// Reads the rooms if none are held yet, then the rows of the selected room and day. A missing
// token or a failed attendance request reaches the page as an exception, whereas a failed room
// request only leaves the list empty.
QCoro::Task<Rows> HostelAttendanceScreen::loadRoomsAndStudents()
{
    const QString token = m_auth ? m_auth->accessToken().value_or(QString()) : QString();
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    // The screen can be destroyed while a request is under way, so members are touched after the
    // wait only if this guard still holds.
    auto self = guard(this);
    // A list that was read is kept for the life of the screen. An empty or failed read leaves
    // m_rooms empty, so the next load asks again.
    if (m_rooms.empty()) {
        JsonList rooms;
        try {
            rooms = co_await m_api->getHostelRooms(token);
        } catch (...) {
            rooms.clear(); // no rooms to offer: the empty state says so
        }
        if (!self)
            co_return Rows{};
        // Another load may have filled the rooms during the wait; the list that came first stays,
        // and with it the selection made from it.
        if (m_rooms.empty()) {
            m_rooms = std::move(rooms);
            // The first room is preselected unless one is already chosen. If its id is not an
            // integer, nothing is selected and the sheet stays empty until a room is picked.
            if (!m_rooms.empty() && !m_selectedRoomId)
                m_selectedRoomId = roomId(m_rooms.front());
        }
    }
    if (!m_selectedRoomId)
        co_return Rows{};
    // Day and room are read here, after the wait for the rooms, so a change made meanwhile counts.
    // Nothing of the screen is used once this request is sent, hence no second guard check.
    co_return co_await m_api->getHostelAttendance(token, dateKey(m_selectedDate.date()), *m_selectedRoomId);
}

// Rows and sheet are replaced together before render, which draws from both: the rows give the
// students and their order, the sheet each one's status and rights.
bool HostelAttendanceScreen::seedStatusesFromRecords(Rows &rows)
{
    m_rows = std::move(rows);
    m_sheet.seed(m_rows, isSelectedDateToday());
    render();
    return true; // the chooser and the date line show above the empty state too
}

// Days out of range are dropped silently: if today is 2025-03-07, then 2025-03-08 and 2019-12-31
// do nothing, while 2020-01-01 is accepted. The day already shown is not filtered out, so picking
// it again empties the sheet and reloads.
void HostelAttendanceScreen::selectDay(QDate day)
{
    if (!day.isValid() || day < kFirstDay || day > today())
        return;
    m_selectedDate = QDateTime(day, QTime(0, 0));
    startAfresh();
}

// With no room selected yet, an entry with an id always differs from the empty selection and goes
// through. The parameter hides the free function roomId in this body.
void HostelAttendanceScreen::selectRoom(std::optional<qint64> roomId)
{
    if (!roomId || roomId == m_selectedRoomId)
        return;
    m_selectedRoomId = roomId;
    startAfresh();
}

// The screen may close while the dialog is open, so it is checked before use. Without a day in the
// answer, nothing changes.
QCoro::Task<> HostelAttendanceScreen::pickDate()
{
    auto self = guard(this);
    const std::optional<QDate> day = co_await Dialogs::pickDate(QStringLiteral("Select Date"), m_selectedDate.date(), kFirstDay, today());
    if (self && day)
        selectDay(*day);
}

// Checks in order: no save running, the day is still today, a room and a token are there, and at
// least one record can be sent. Only the second and the last failure show a message; the others
// end quietly.
QCoro::Task<> HostelAttendanceScreen::saveAttendance()
{
    if (m_saveRoutine->isRunning())
        co_return;
    // The button may have been drawn enabled before midnight, so the day is checked again; render
    // then redraws the sheet as view-only.
    if (!isSelectedDateToday()) {
        AppFeedback::showMessage(QStringLiteral("Attendance can be marked only for today"), MessageKind::refusal);
        render();
        co_return;
    }
    const QString token = m_auth ? m_auth->accessToken().value_or(QString()) : QString();
    if (!m_selectedRoomId || token.isEmpty())
        co_return;
    Rows records = m_sheet.records(m_rows);
    if (records.empty()) {
        AppFeedback::showMessage(QStringLiteral("Select attendance status for at least one student"), MessageKind::refusal);
        co_return;
    }
    // A failure shows its text: the backend's refusal, else what went wrong (no connection, a
    // time-out); the choices stay for another try.
    const auto work = [api = m_api, token, key = dateKey(m_selectedDate.date()), records = std::move(records),
                       room = *m_selectedRoomId] { return api->saveHostelAttendance(token, key, records, room); };
    // The work holds its own copies of token, day, room and records, so a change on screen during
    // the save does not alter what is sent. A false result returns before the sheet is touched.
    if (!co_await m_saveRoutine->run(work))
        co_return;
    AppFeedback::showMessage(QStringLiteral("Attendance saved successfully"), MessageKind::success);
    // Emptying the sheet first makes the reload show what the backend now holds, with no local
    // choice or open edit left over.
    startAfresh();
}

// Makes one button of a row, in three looks: selected and enabled takes both status colours,
// selected but locked keeps the status ground with a neutral edge, and unselected uses the plain
// field colours. For id 12 and letter P the object name is "status_12_P".
QPushButton *HostelAttendanceScreen::statusButton(const StatusColours &colours, const QString &current, bool enabled,
                                                  const QString &id, const QString &label, const QString &letter)
{
    const bool dark = ThemeProvider::isDark();
    const bool selected = current == letter;
    auto *button = new QPushButton(label);
    button->setObjectName(QStringLiteral("status_%1_%2").arg(id, letter));
    button->setCheckable(true);
    button->setChecked(selected);
    button->setEnabled(enabled);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(38);
    const QColor ground = selected ? colours.background : Palette::fieldFill.pick(dark);
    const QColor edge = selected && enabled ? colours.foreground : Palette::outline.pick(dark);
    // A locked choice keeps its pale status ground in both themes: its muted text is the light
    // theme's, which reads on that ground.
    const QColor text = selected && enabled ? colours.foreground : Palette::secondaryText.pick(dark && !selected);
    // Each arg call fills the lowest markers left, so the calls must keep this order: ground, text
    // and border take %1 to %3, the radius %4, padding and font %5 and %6.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: %3; border-radius: %4px; %5 %6 }")
                              .arg(cssColor(ground), cssColor(text), cssBorder(edge, Stroke::choice))
                              .arg(Corner::chip)
                              .arg(cssPadding(Inset::chip), cssFont(Type::bodyStrong)));
    // The id and letter are copied because the references end with this call. The render clears
    // the column that holds this very button, so it must stay the last step of the handler.
    connect(button, &QPushButton::clicked, this, [this, id, letter] {
        if (m_sheet.choose(id, letter, isSelectedDateToday()))
            render();
    });
    return button;
}

// Builds a student's card from a snapshot of the sheet, so a later change to the sheet shows only
// after another render.
QWidget *HostelAttendanceScreen::rowEntry(const Json &row)
{
    const QString id = studentId(row);
    const bool isToday = isSelectedDateToday();
    const Entry entry = m_sheet.entry(id, isToday);

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("studentRow_") + id);
    card->setProperty("card", true);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    auto *name = new ElidedLabel(studentName(row), card);
    name->setObjectName(QStringLiteral("studentName_") + id);
    name->setFont(Type::rowTitle.font());
    layout->addWidget(name);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    for (const StatusChoice &choice : kChoices) {
        const QString letter = QString::fromLatin1(choice.letter);
        buttons->addWidget(statusButton(statusColours(letter), entry.status, entry.enabled, id, QString::fromLatin1(choice.label), letter), 1);
    }
    layout->addLayout(buttons);

    // A marked row always gets the lock; the clock and the short note show that it may still
    // change. Edit or Cancel also needs today's sheet, so yesterday's changeable row has lock,
    // clock and "Marked." but no button.
    if (entry.marked) {
        const QColor grey = Palette::secondaryText.pick();
        auto *line = new QHBoxLayout;
        line->setSpacing(4);
        line->addWidget(iconLabel(QStringLiteral("lock"), grey, QStringLiteral("lockIcon_") + id));
        if (entry.mayChange)
            line->addWidget(iconLabel(QStringLiteral("clock"), grey, QStringLiteral("clockIcon_") + id));
        auto *note = makeTextLabel(entry.mayChange ? QStringLiteral("Marked.") : QStringLiteral("Marked. Edit time is over."),
                                   QStringLiteral("markedNote_") + id, Type::small, card, true);
        line->addWidget(note, 1);
        if (isToday && entry.mayChange) {
            auto *edit = new QPushButton(entry.editing ? QStringLiteral("Cancel") : QStringLiteral("Edit"));
            edit->setObjectName(QStringLiteral("editButton_") + id);
            edit->setProperty("variant", QStringLiteral("text"));
            setButtonIcon(edit, entry.editing ? QStringLiteral("x") : QStringLiteral("edit-2"), Palette::brand.pick(), 16);
            // The editing flag is the one at drawing time; it stays right because each press ends
            // in a render that makes a new button with the new flag.
            connect(edit, &QPushButton::clicked, this, [this, id, editing = entry.editing] {
                if (editing)
                    m_sheet.cancelEdit(id);
                else
                    m_sheet.startEdit(id);
                render();
            });
            line->addWidget(edit);
        }
        // The line belongs to no widget until now; adding it to the card's layout gives its icons
        // and button to the card.
        layout->addLayout(line);
    }
    return card;
}

// Rebuilds the whole column instead of updating it. It runs after a load, a changed choice or
// edit, the start and end of a save, a theme change, and a save refused because of the day.
void HostelAttendanceScreen::render()
{
    clearLayout(m_column);
    const bool isToday = isSelectedDateToday();

    if (!m_rooms.empty()) {
        auto *chooser = new QComboBox;
        chooser->setObjectName(QStringLiteral("roomChooser"));
        chooser->setPlaceholderText(QStringLiteral("Select Room"));
        for (const Json &room : m_rooms) {
            const std::optional<qint64> id = roomId(room);
            // A room without an integer id is still listed, but with an invalid value; choosing it
            // reaches selectRoom as no room and does nothing.
            chooser->addItem(roomLabel(room), id ? QVariant(*id) : QVariant());
            if (id && id == m_selectedRoomId)
                chooser->setCurrentIndex(chooser->count() - 1);
        }
        // Index -1 means no entry, which is when the placeholder text shows.
        if (!m_selectedRoomId)
            chooser->setCurrentIndex(-1);
        // activated fires only when the user picks an entry, so the setCurrentIndex calls of a
        // redraw cannot start a load.
        connect(chooser, &QComboBox::activated, this, [this, chooser](int index) {
            const QVariant value = chooser->itemData(index);
            selectRoom(value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt);
        });
        m_column->addWidget(chooser);
    }

    auto *dateBar = new QFrame;
    dateBar->setObjectName(QStringLiteral("dateBar"));
    dateBar->setProperty("card", true);
    auto *dateRow = new QHBoxLayout(dateBar);
    dateRow->setContentsMargins(14, 6, 8, 6);
    dateRow->addWidget(iconLabel(QStringLiteral("calendar"), Palette::brand.pick(), QStringLiteral("dateIcon")));
    dateRow->addWidget(makeTextLabel(QStringLiteral("Date: ") + dateKey(m_selectedDate.date()), QStringLiteral("dateLabel"),
                                     Type::bodyStrong, dateBar), 1);
    auto *change = new QPushButton(QStringLiteral("Change"));
    change->setObjectName(QStringLiteral("changeDateButton"));
    change->setProperty("variant", QStringLiteral("text"));
    connect(change, &QPushButton::clicked, this, [this] { launch(pickDate(), QStringLiteral("hostel attendance date")); });
    dateRow->addWidget(change);
    m_column->addWidget(dateBar);

    if (!isToday) {
        // The notice borrows the colours of the Leave button.
        const StatusColours amber = statusColours(QStringLiteral("L"));
        auto *notice = new QLabel(QStringLiteral("Past attendance is view-only. You can mark attendance only for today."));
        notice->setObjectName(QStringLiteral("pastNotice"));
        notice->setWordWrap(true);
        notice->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: %3; border-radius: %4px; %5 %6 }")
                                  .arg(cssColor(amber.background), cssColor(amber.foreground), cssBorder(amber.foreground))
                                  .arg(Corner::chip)
                                  .arg(cssPadding(Inset::notice), cssFont(Type::bodyMedium)));
        m_column->addWidget(notice);
    }

    // Also reached when no room is selected or the rooms could not be read; the panel's retry then
    // asks for the rooms again if none are held.
    if (m_rows.empty()) {
        auto *panel = new ServerState(QStringLiteral("No students assigned"), QStringLiteral("Students allocated to this room will appear here."),
                                      kUsersIcon, [this] { m_page->load(); });
        panel->setObjectName(QStringLiteral("hostelAttendanceEmpty"));
        m_column->addWidget(panel, 1);
    } else {
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("studentList"));
        auto *listLayout = new QVBoxLayout(list);
        listLayout->setContentsMargins(0, 2, 0, 2);
        listLayout->setSpacing(10);
        for (const Json &row : m_rows)
            listLayout->addWidget(rowEntry(row));
        // Takes up the spare height, so a few cards stay together at the top.
        listLayout->addStretch();
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("studentScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(list);
        // setWidget turns on the list's background fill, so it is turned off only after that call;
        // the page's ground then shows between the cards.
        scroll->viewport()->setAutoFillBackground(false);
        list->setAutoFillBackground(false);
        m_column->addWidget(scroll, 1);
    }

    auto *save = new BusyButton(QStringLiteral("Save Attendance"));
    save->setObjectName(QStringLiteral("saveAttendanceButton"));
    save->setBusyLabel(QStringLiteral("Saving..."));
    save->setMinimumHeight(44);
    const bool saving = isSaving();
    save->setBusy(saving);
    // hasSendable looks for an unmarked or edited row, not for a chosen status, so saveAttendance
    // still has to handle an empty set of records.
    save->setEnabled(!saving && isToday && !m_rows.empty() && m_sheet.hasSendable(m_rows));
    connect(save, &QPushButton::clicked, this, [this] { launch(saveAttendance(), QStringLiteral("hostel attendance save")); });
    m_column->addWidget(save);
}

} // namespace qb
