/*
 * Shows attendance in one of two forms, chosen by the user's role: a teacher marks today's class,
 * while others see a month as a calendar. Taps, loads and saves change the members and then call
 * render(), which clears the body and builds it again from them. m_selectedDate drives both forms,
 * as the marked day for one and the shown month for the other. Requests are coroutines, so after a
 * wait they check that the screen still exists before touching it. Decisions about statuses and
 * dates are left to the attendance rules; this code draws them and sends the rows.
 */
#include "screens/academics/attendance_screen.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/day_text.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "platform/platform.h"
#include "services/api_errors.h"
#include "widgets/app_feedback.h"
#include "widgets/clear_layout.h"
#include "widgets/double_click_guard.h"
#include "widgets/save_routine.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

using namespace attendance;

namespace {

constexpr char32_t kCalendarIcon = 0xE927;
constexpr char32_t kInboxIcon = 0xE95B;
// The note above a past day's register, which can only be read.
constexpr PaletteColor kPastNotice{0xFFB45309, 0xFFB45309};

// Built at the first call and kept. It is taken from the light theme in both modes, which works
// because callers take fonts from it and pass colours separately.
const TypeScale &typeScale()
{
    static const TypeScale scale = AppTheme::buildLight(QColor::fromRgba(Palette::brand.light)).text;
    return scale;
}

QLabel *label(const QString &text, const TextStyle &style, const QColor &color, QWidget *parent = nullptr)
{
    auto *l = new QLabel(text, parent);
    l->setFont(style.font());
    setTextColor(l, color);
    return l;
}

QString hex(const QColor &c)
{
    return c.name(QColor::HexArgb);
}

QFrame *cardFrame(const QString &name)
{
    auto *card = new QFrame;
    card->setObjectName(name);
    // The rule names the object because QLabel is itself a QFrame: a plain "QFrame" rule would
    // draw the border and ground around the labels inside the card too.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: %3; border-radius: %4px; }")
                            .arg(name, hex(Palette::card.pick()), cssBorder(Palette::outline.pick()))
                            .arg(Corner::field));
    return card;
}

QPushButton *filledButton(const QString &text, const QString &name)
{
    auto *b = new QPushButton(text);
    b->setObjectName(name);
    b->setFont(typeScale().labelLarge.font());
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(44);
    // The four colours are filled in by one arg() call and the radius by a second, which takes the
    // lowest marker left, %5.
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %4; border: none; border-radius: %5px; }"
                                    "QPushButton:disabled { background: %2; color: %3; }")
                         .arg(hex(Palette::brand.pick()), hex(neutralLight(ThemeProvider::isDark())),
                              hex(neutralStrong(ThemeProvider::isDark())), hex(Palette::onFill.pick()))
                         .arg(Corner::button));
    return b;
}

QScrollArea *scroller(QWidget *content)
{
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    // These two calls must follow setWidget(), because Qt turns on the content's background
    // filling there. With it off, the page's own ground shows through.
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return area;
}

// The running bar in the middle of the body while the teacher's day or the month loads.
void addLoadingBar(QVBoxLayout *body)
{
    auto *busy = new QProgressBar;
    busy->setObjectName(QStringLiteral("loadingIndicator"));
    // An equal minimum and maximum make Qt draw a running bar without a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumWidth(160);
    body->addStretch();
    body->addWidget(busy, 0, Qt::AlignCenter);
    body->addStretch();
}

// The panel that fills the body when there is nothing to show ("emptyPanel") or the load failed
// ("failurePanel"), with a retry where one is given.
void addStatePanel(QVBoxLayout *body, const QString &name, const QString &title, const QString &text,
                   std::function<void()> retry = {})
{
    auto *panel = new ServerState(title, text, kInboxIcon, std::move(retry));
    panel->setObjectName(name);
    body->addWidget(panel, 1);
}

} // namespace

// Builds the top bar and an empty body that render() fills. The body and its layout must exist
// before any load starts, since a load draws the loading state at once.
AttendanceScreen::AttendanceScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api())
{
    setObjectName(QStringLiteral("attendanceScreen"));
    // Without a focus policy the page could not take the keyboard focus, and F5 would not reach
    // keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    // This is the clock today() reads, so the page opens on the current day by the same measure.
    m_selectedDate = platform::clock().now();

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_bar = makeTopBar(this, isTeacher() ? QStringLiteral("Mark Attendance") : QStringLiteral("Attendance"), true);
    popOnBack(m_bar, this);
    if (isTeacher()) {
        auto *date = new QToolButton(m_bar);
        date->setObjectName(QStringLiteral("dateAction"));
        date->setText(QStringLiteral("Date"));
        date->setToolTip(QStringLiteral("Date"));
        date->setIcon(icons::icon(kCalendarIcon, Palette::onFill.pick(), 22));
        date->setAutoRaise(true);
        connect(date, &QToolButton::clicked, this, [this] { pickDate(); });
        m_bar->layout()->addWidget(date);
    }
    auto *refreshButton = new QToolButton(m_bar);
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    refreshButton->setToolTip(QStringLiteral("Refresh"));
    refreshButton->setIcon(QIcon(icons::pixmapByName(QStringLiteral("refresh-cw"), Palette::onFill.pick(), 20)));
    refreshButton->setAutoRaise(true);
    connect(refreshButton, &QToolButton::clicked, this, [this] { refresh(); });
    m_bar->layout()->addWidget(refreshButton);
    root->addWidget(m_bar);
    // The save of the day's marks; its button is drawn again with the page, so the page reads
    // the routine's state when it draws.
    m_saving = new SaveRoutine(this);
    // Runs when a save starts and again when it ends, which switches the button between
    // "Saving..." and "Save Attendance".
    connect(m_saving, &SaveRoutine::runningChanged, this, [this] { render(); });

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("attendanceBody"));
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(16, 12, 16, 12);
    root->addWidget(m_body, 1);

    // The month load begins here, and its coroutine runs up to its first wait before launch()
    // returns. A teacher's load waits for showEvent(), but m_loading is set now so that the first
    // drawing shows the bar instead of an empty class. Without a token the bar is left out.
    if (!isTeacher())
        launch(load(), QStringLiteral("attendance month"));
    else
        m_loading = !token().isEmpty(); // the load starts once the page is shown
    render();
}

AttendanceScreen::~AttendanceScreen() = default;

void AttendanceScreen::setBackVisible(bool visible)
{
    m_bar->setBackVisible(visible);
}

// The role is read anew at each call. Without a signed-in user the answer is false, and the
// calendar form is used.
bool AttendanceScreen::isTeacher() const
{
    return m_auth && m_auth->user() && m_auth->user()->role == UserRole::teacher;
}

// Asked from the clock each time and not stored, so a page left open past midnight sees the new
// day.
QDate AttendanceScreen::today() const
{
    return platform::clock().now().date();
}

bool AttendanceScreen::isSelectedDateToday() const
{
    // Compares dates alone, because the first value of m_selectedDate also carries the time of
    // opening.
    return m_selectedDate.date() == today();
}

// An empty text stands for "not signed in"; the loads and the save test for it before they send a
// request.
QString AttendanceScreen::token() const
{
    return m_auth && m_auth->accessToken() ? *m_auth->accessToken() : QString();
}

void AttendanceScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown many times, but the teacher's first load belongs to the first showing.
    // Later ones draw again from the data at hand, without a request.
    if (!m_started) {
        m_started = true;
        if (isTeacher())
            launch(fetchTeacherData(), QStringLiteral("attendance class"));
    } else {
        render(); // the day may have passed meanwhile
    }
}

void AttendanceScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        refresh();
        return;
    }
    // Other keys go on to the base class, so its normal key handling is kept.
    QWidget::keyPressEvent(event);
}

void AttendanceScreen::refresh()
{
    if (isTeacher())
        launch(fetchTeacherData(), QStringLiteral("attendance class"));
    else
        launch(load(), QStringLiteral("attendance month"));
}

// Replaces the whole body, so pointers to widgets inside it must not be kept across a call. State
// that has to last belongs in the members.
void AttendanceScreen::render()
{
    if (isTeacher())
        renderTeacher();
    else
        renderCalendar();
}

// ---- Teacher ---------------------------------------------------------------------------------

QCoro::Task<JsonList> AttendanceScreen::loadTeacherStudents(QString token)
{
    // Thrown to the caller, which awaits this inside its own try block and turns the exception
    // into the failure state.
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    // The guard tells after a wait whether the screen is still there; m_classId and m_api may not
    // be touched once it is gone.
    auto self = guard(this);
    JsonList classes;
    try {
        classes = co_await m_api->getClasses(token);
    } catch (...) {
        // A failed class request is treated like an empty class list, so it leads to the "No
        // students assigned" panel and not to the failure panel.
        classes.clear();
    }
    if (!self)
        co_return JsonList{};
    if (classes.empty())
        co_return JsonList{};
    // The first class in the list is the one being marked. Its id is kept, because the save sends
    // it along with the rows.
    m_classId = json::wholeNumber(json::find(classes.front(), "id"));
    co_return co_await m_api->getAttendanceStudents(token, m_classId);
}

// Loads the class and then the month's records, and seeds the selected day from both. With silent
// set, the page stays as it is while loading and a failure is not shown; the reload after a save
// uses this.
QCoro::Task<> AttendanceScreen::fetchTeacherData(bool silent)
{
    const QString accessToken = token();
    if (accessToken.isEmpty()) {
        m_loading = false;
        render();
        co_return;
    }
    auto self = guard(this);
    if (!silent) {
        m_loading = true;
        // An old error is dropped before drawing, so a retry shows the bar and not the previous
        // failure.
        m_error.reset();
        render();
    }
    try {
        JsonList students = co_await loadTeacherStudents(accessToken);
        if (!self)
            co_return;
        // The request covers the whole month of the selected day and names no student; seed()
        // picks out the records of the one day.
        JsonList records = co_await m_api->getAttendance(accessToken, std::nullopt, m_selectedDate.date().year(),
                                                         m_selectedDate.date().month());
        if (!self)
            co_return;
        // Members are replaced after both requests have succeeded, so a failure leaves the former
        // class and marks in place. The students must be set before seed(), which gives each of
        // them a starting status.
        m_students = std::move(students);
        m_day.seed(records, m_students, isoDayText(m_selectedDate.date()), isSelectedDateToday());
        m_loading = false;
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_loading = false;
        // A failed silent reload leaves m_error alone, and the page goes on showing the marks just
        // saved.
        if (!silent)
            m_error = QString::fromUtf8(e.what());
    }
    render();
}

// Opens a calendar in a dialog over the page and hands the accepted day to selectDay(). Without a
// navigator or its overlay there is nowhere to show it, and the call does nothing.
void AttendanceScreen::pickDate()
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !navigator->overlay())
        return;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("datePicker"));
    auto *layout = new QVBoxLayout(content);
    auto *calendar = new QCalendarWidget(content);
    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    // The same limits are tested again in selectDay(); change both together.
    calendar->setMinimumDate(QDate(2020, 1, 1));
    calendar->setMaximumDate(today());
    calendar->setSelectedDate(m_selectedDate.date());
    layout->addWidget(calendar);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, content);
    buttons->setObjectName(QStringLiteral("datePickerButtons"));
    layout->addWidget(buttons);
    const ModalHandle handle = navigator->overlay()->openDialog(content);
    // The dialog lives in the navigator's overlay and not in this page, so the page may be gone
    // when a button is pressed.
    QPointer<AttendanceScreen> self(this);
    connect(buttons, &QDialogButtonBox::accepted, content, [handle, calendar, self] {
        // The day is read before closing, because the calendar belongs to the dialog's content.
        const QDate day = calendar->selectedDate();
        handle.close();
        if (self)
            self->selectDay(day);
    });
    connect(buttons, &QDialogButtonBox::rejected, content, [handle] { handle.close(); });
}

// Days before 2020 or after today are ignored and the current selection stays.
void AttendanceScreen::selectDay(QDate day)
{
    if (!day.isValid() || day < QDate(2020, 1, 1) || day > today())
        return;
    m_selectedDate = QDateTime(day, QTime(0, 0));
    // The statuses must go before the load. seed() keeps choices of students without a record, so
    // marks of the former day would otherwise appear on the new one.
    m_day.clear();
    launch(fetchTeacherData(), QStringLiteral("attendance class"));
}

// Sends the day's marks, then shows them as recorded and reloads silently. The checks run from
// cheap to specific, and a refusal leaves the teacher's choices untouched.
QCoro::Task<> AttendanceScreen::saveTeacherAttendance()
{
    // A second press while a save is running is dropped, so the same rows are not sent twice at
    // once.
    if (m_saving->isRunning())
        co_return;
    // The page may have been drawn before midnight with its button still active. The new drawing
    // shows the day as past and disables the button.
    if (!isSelectedDateToday()) {
        AppFeedback::showMessage(QStringLiteral("Attendance can be marked only for today"), MessageKind::refusal);
        render();
        co_return;
    }
    const QString accessToken = token();
    if (accessToken.isEmpty())
        co_return;
    const Records rows = m_day.saveRows(m_students);
    // Possible even with an active button, because hasSendable() does not look for a status.
    if (rows.empty()) {
        AppFeedback::showMessage(QStringLiteral("Select attendance status for at least one student"), MessageKind::refusal);
        co_return;
    }
    // The key and the rows are fixed before the wait, so what applySaved() records later is what
    // was sent, even if a tap changes the choices meanwhile.
    const QString key = isoDayText(m_selectedDate.date());
    // Everything is captured by value, so the request can be made without reading the screen's
    // members.
    const auto work = [api = m_api, accessToken, key, classId = m_classId, rows] {
        return api->saveAttendance(accessToken, key, classId, rows);
    };
    // Without success nothing is applied: choices and opened edits stay as they are for another
    // try.
    if (!co_await m_saving->run(work))
        co_return;
    AppFeedback::showMessage(QStringLiteral("Attendance saved successfully"), MessageKind::success);
    // The sent rows become records at once, which locks their cards again. The silent reload that
    // follows replaces them with the backend's records and its own word on can_edit.
    m_day.applySaved(rows, key);
    render();
    co_await fetchTeacherData(true);
}

// Draws one student from the state TeacherDay::card() gives. The handlers do not change the card
// itself: they change m_day and draw the page again.
QWidget *AttendanceScreen::studentCard(const Json &student)
{
    const bool dark = ThemeProvider::isDark();
    const QString id = studentId(student);
    const bool isToday = isSelectedDateToday();
    const TeacherDay::Card state = m_day.card(id, isToday);

    QFrame *card = cardFrame(QStringLiteral("studentCard_") + id);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    const QString name = json::text(json::find(student, "name"));
    auto *nameLabel = label(name.isEmpty() ? QStringLiteral("Student") : name, typeScale().titleMedium, Palette::primaryText.pick());
    nameLabel->setObjectName(QStringLiteral("studentName_") + id);
    layout->addWidget(nameLabel);
    if (const QString sub = studentSubtitle(student); !sub.isEmpty())
        layout->addWidget(label(sub, typeScale().bodySmall, Palette::secondaryText.pick()));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // One button per code in kChoices; the one whose code equals state.shown is checked, and none
    // is if that text is empty.
    for (const StatusChoice &choice : kChoices) {
        const QString code = QString::fromLatin1(choice.code);
        const StatusMeta meta = statusMeta(code, dark);
        auto *b = new QPushButton(QString::fromLatin1(choice.label));
        b->setObjectName(QStringLiteral("status_%1_%2").arg(id, code));
        b->setFont(typeScale().labelLarge.font());
        b->setCheckable(true);
        b->setChecked(state.shown == code);
        b->setEnabled(state.enabled);
        b->setMinimumHeight(38);
        // Colour shows two things: the fill marks the shown code, the text and edge whether it can
        // be changed. An open "P" has its strong colour on its ground; a locked "P" keeps the
        // ground but has neutral text and edge. An open button that is not chosen has normal text
        // and a coloured edge.
        const QColor edge = state.enabled ? meta.strong : neutralStrong(dark);
        const QColor fill = state.shown == code ? statusGround(meta, dark) : Palette::card.pick();
        const QColor text = state.shown == code && state.enabled ? meta.strong
                          : state.enabled ? Palette::primaryText.pick() : neutralStrong(dark);
        // The chip's padding, not the filled button's: the label keeps its full height.
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: %3; border-radius: %4px; %5 %6 }")
                             .arg(hex(fill), hex(text), cssBorder(state.shown == code || state.enabled ? edge : Palette::outline.pick(), Stroke::choice))
                             .arg(Corner::chip)
                             .arg(cssPadding(Inset::chip), cssFont(typeScale().labelLarge)));
        // The id and code are copied, as the student and the loop's variables are not there at the
        // click. The day is tested again then, so after midnight choose() refuses the tap.
        connect(b, &QPushButton::clicked, this, [this, id, code] {
            m_day.choose(id, code, isSelectedDateToday());
            render();
        });
        buttons->addWidget(b, 1);
    }
    layout->addLayout(buttons);

    // A recorded student gets a line below the buttons that says whether the mark can still be
    // changed.
    if (state.recorded) {
        auto *line = new QHBoxLayout;
        auto *lock = new QLabel;
        lock->setObjectName(QStringLiteral("lockIcon_") + id);
        lock->setPixmap(icons::pixmapByName(state.editable ? QStringLiteral("clock") : QStringLiteral("lock"),
                                            Palette::secondaryText.pick(), 16));
        line->addWidget(lock);
        // The five hours are wording only; nothing here measures them. The record's can_edit
        // decides which note and icon appear.
        auto *note = label(state.editable ? QStringLiteral("Marked. Edit allowed for 5 hours.") : QStringLiteral("Marked. Edit time is over."),
                           typeScale().bodySmall, Palette::secondaryText.pick());
        note->setObjectName(QStringLiteral("markedNote_") + id);
        line->addWidget(note, 1);
        // Past days can be recorded and editable too, but get no button, since a save is accepted
        // for today alone.
        if (isToday && state.editable) {
            auto *edit = new QPushButton(state.beingEdited ? QStringLiteral("Cancel") : QStringLiteral("Edit"));
            edit->setObjectName(QStringLiteral("editButton_") + id);
            edit->setFlat(true);
            edit->setIcon(QIcon(icons::pixmapByName(state.beingEdited ? QStringLiteral("x") : QStringLiteral("edit-2"), Palette::brand.pick(), 16)));
            edit->setFont(typeScale().labelLarge.font());
            // The state is captured as drawn, so the click does what the button's text says:
            // "Cancel" restores the recorded status, "Edit" opens the buttons.
            connect(edit, &QPushButton::clicked, this, [this, id, editing = state.beingEdited] {
                if (editing)
                    m_day.cancelEdit(id);
                else
                    m_day.startEdit(id);
                render();
            });
            line->addWidget(edit);
        }
        layout->addLayout(line);
    }
    return card;
}

// The states are tested in a fixed order: loading, failure, no students, then the register.
// Loading comes first so that older data or an old error does not show through during a load.
void AttendanceScreen::renderTeacher()
{
    clearLayout(m_bodyLayout);
    if (m_loading) {
        addLoadingBar(m_bodyLayout);
        return;
    }
    // Runs the full load and not the silent one, so the retry shows the bar and can report a new
    // failure.
    const auto retry = [this] { launch(fetchTeacherData(), QStringLiteral("attendance class")); };
    if (m_error) {
        addStatePanel(m_bodyLayout, QStringLiteral("failurePanel"), QStringLiteral("No data available"),
                      QStringLiteral("Please check the class setup or try again."), retry);
        return;
    }
    if (m_students.empty()) {
        addStatePanel(m_bodyLayout, QStringLiteral("emptyPanel"), QStringLiteral("No students assigned"),
                      QStringLiteral("Students will appear here after this teacher is assigned to a class."), retry);
        return;
    }
    const bool isToday = isSelectedDateToday();
    QFrame *dateBar = cardFrame(QStringLiteral("dateBar"));
    auto *dateRow = new QHBoxLayout(dateBar);
    dateRow->setContentsMargins(14, 8, 8, 8);
    auto *dateLabel = label(QStringLiteral("Date: ") + isoDayText(m_selectedDate.date()), typeScale().titleSmall, Palette::primaryText.pick());
    dateLabel->setObjectName(QStringLiteral("dateLabel"));
    dateRow->addWidget(dateLabel, 1);
    auto *change = new QPushButton(QStringLiteral("Change"));
    change->setObjectName(QStringLiteral("changeDateButton"));
    change->setFlat(true);
    change->setIcon(icons::icon(kCalendarIcon, Palette::brand.pick(), 16));
    connect(change, &QPushButton::clicked, this, [this] { pickDate(); });
    dateRow->addWidget(change);
    m_bodyLayout->addWidget(dateBar);
    // On a past day the cards are locked and the save button is disabled; the notice gives the
    // reason.
    if (!isToday) {
        auto *notice = label(QStringLiteral("Past attendance is view-only. You can mark attendance only for today."), typeScale().bodyMedium,
                             kPastNotice.pick());
        notice->setObjectName(QStringLiteral("pastNotice"));
        notice->setWordWrap(true);
        notice->setContentsMargins(12, 8, 12, 8);
        // A label paints its palette's window colour only with this switched on. The light ground
        // is asked for in both themes, and kPastNotice likewise has the same text colour in both.
        notice->setAutoFillBackground(true);
        QPalette p = notice->palette();
        p.setColor(QPalette::Window, statusMeta(QStringLiteral("H"), false).light);
        notice->setPalette(p);
        m_bodyLayout->addWidget(notice);
    }
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("studentList"));
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 4, 0, 4);
    listLayout->setSpacing(10);
    for (const Json &student : m_students)
        listLayout->addWidget(studentCard(student));
    // Takes up the spare height, so a short class stays at the top instead of spreading over the
    // page.
    listLayout->addStretch();
    // The list alone scrolls; the date bar above and the save button below stay in view.
    m_bodyLayout->addWidget(scroller(list), 1);

    const bool saving = m_saving->isRunning();
    auto *save = filledButton(saving ? QStringLiteral("Saving...") : QStringLiteral("Save Attendance"), QStringLiteral("saveButton"));
    // Needs three things: no save running, the day being today, and at least one student who is
    // unrecorded or opened for a change.
    save->setEnabled(!saving && isToday && m_day.hasSendable(m_students));
    connect(save, &QPushButton::clicked, this, [this] { launch(saveTeacherAttendance(), QStringLiteral("attendance save")); });
    m_bodyLayout->addWidget(save);
}

// ---- Calendar --------------------------------------------------------------------------------

QCoro::Task<> AttendanceScreen::load()
{
    auto self = guard(this);
    // Each load takes a new number, and an answer counts only while its number is the latest. If
    // the user steps from June to May and on to April, a late answer for May is dropped and cannot
    // appear under April's name.
    const quint64 generation = m_generation.next();
    m_monthLoading = true;
    m_monthFailed = false;
    render();
    try {
        const QString accessToken = token();
        // Thrown inside the try block, so a missing login ends in the same failure panel as a
        // failed request.
        if (accessToken.isEmpty())
            throw SchoolApiException(QStringLiteral("Please login again"));
        const QDate shown = m_selectedDate.date();
        // A student is named only for a parent with an active child, whose text id is turned into
        // a number. For other users the value stays empty and the request goes out without one.
        std::optional<qint64> student;
        if (m_auth && m_auth->user() && m_auth->user()->role == UserRole::parent) {
            if (const Student *active = m_auth->user()->activeStudent()) {
                const Json id = ss(active->id);
                student = json::wholeNumber(&id);
            }
        }
        JsonList records = co_await m_api->getAttendance(accessToken, student, shown.year(), shown.month());
        // Tested straight after the wait: first that the screen exists, then that no newer load
        // has begun. The order matters, since m_generation is a member of the screen.
        if (!self || !m_generation.isCurrent(generation))
            co_return;
        m_records = std::move(records);
        m_monthLoading = false;
    } catch (...) {
        // A failure of an outdated load is dropped as well; otherwise it would put the failure
        // panel over a newer month.
        if (!self || !m_generation.isCurrent(generation))
            co_return;
        m_monthLoading = false;
        m_monthFailed = true;
    }
    // Reached by the latest load alone, after success or failure.
    render();
}

// Moves the calendar by whole months and loads the new one. A step beyond the current month is
// refused and leaves the page as it is.
void AttendanceScreen::shiftMonth(int delta)
{
    // The namespace has to be written out, because inside the class the member of the same name
    // hides the free function.
    const std::optional<QDate> target = attendance::shiftMonth(m_selectedDate.date(), delta, today());
    if (!target)
        return;
    // The selection becomes the 1st of the target month; the calendar uses its year and month.
    m_selectedDate = QDateTime(*target, QTime(0, 0));
    launch(load(), QStringLiteral("attendance month"));
}

// Draws the month as seven columns with a row of weekday letters on top and the colour legend
// below. Days with a record open their sheet on a click.
QWidget *AttendanceScreen::calendarCard(const Records &records)
{
    const bool dark = ThemeProvider::isDark();
    const QDate shown = m_selectedDate.date();
    const MonthGrid grid = buildMonthGrid(shown, records);
    QFrame *card = cardFrame(QStringLiteral("calendarCard"));
    auto *outer = new QVBoxLayout(card);
    outer->setContentsMargins(14, 14, 14, 14);
    auto *layout = new QGridLayout;
    layout->setSpacing(6);
    // Sunday comes first, which must match the offset counted in buildMonthGrid().
    const char *const heads[] = {"S", "M", "T", "W", "T", "F", "S"};
    for (int c = 0; c < 7; ++c) {
        auto *h = label(QString::fromLatin1(heads[c]), typeScale().labelMedium, Palette::secondaryText.pick());
        h->setAlignment(Qt::AlignCenter);
        layout->addWidget(h, 0, c);
    }
    for (int r = 0; r < grid.rows; ++r) {
        for (int c = 0; c < 7; ++c) {
            const int day = grid.dayAt(r, c);
            if (day == 0) {
                // Blank cells have the height of a day cell, so the first and last weeks line up
                // with the others.
                auto *blank = new QWidget;
                blank->setFixedHeight(48);
                layout->addWidget(blank, r + 1, c);
                continue;
            }
            // Has to be written in the same form as the keys of byDay, the first ten characters of
            // attendance_date; otherwise the day would look unrecorded.
            const QString key = isoDayText(QDate(shown.year(), shown.month(), day));
            const auto found = grid.byDay.constFind(key);
            const bool has = found != grid.byDay.constEnd();
            auto *cell = new QPushButton;
            cell->setObjectName(QStringLiteral("day_%1").arg(day));
            cell->setFixedHeight(48);
            cell->setMinimumWidth(40);
            // The look of a day without a record: neutral colours and a dash. A record replaces
            // all four values.
            QColor fill = neutralLight(dark), edge = Palette::outline.pick(), text = neutralStrong(dark);
            QString code = QStringLiteral("-");
            if (has) {
                const StatusMeta meta = statusMeta(json::text(json::find(*found, "status")), dark);
                fill = statusGround(meta, dark);
                edge = meta.strong;
                edge.setAlphaF(0.35);
                text = meta.strong;
                code = meta.shortCode;
            }
            // Two lines in one button, the day above its code: "5" over "P", or "5" over "-"
            // without a record.
            cell->setText(QStringLiteral("%1\n%2").arg(day).arg(code));
            cell->setFont(typeScale().labelMedium.font());
            // No padding: the number and the code take the cell's whole height.
            cell->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: %3; border-radius: %4px; %5 %6 }")
                                    .arg(hex(fill), hex(text), cssBorder(edge))
                                    .arg(Corner::chip)
                                    .arg(cssPadding(QMargins()), cssFont(typeScale().labelMedium)));
            if (has) {
                cell->setCursor(Qt::PointingHandCursor);
                // The record is copied into the handler, because the grid it was found in ends
                // with this method.
                connect(cell, &QPushButton::clicked, this, [this, record = *found] { showAttendanceDay(record); });
            } else {
                // Without a record there is no sheet to open. The cell takes neither focus nor
                // clicks but is not disabled.
                cell->setFocusPolicy(Qt::NoFocus);
                cell->setAttribute(Qt::WA_TransparentForMouseEvents);
            }
            // Row 0 of the layout holds the weekday letters, so the weeks begin one row lower.
            layout->addWidget(cell, r + 1, c);
        }
    }
    outer->addLayout(layout);
    auto *legend = new QHBoxLayout;
    legend->setSpacing(16);
    for (const auto &[text, code] : {std::pair{"Present", "P"}, std::pair{"Absent", "A"}, std::pair{"Half", "H"}}) {
        // The legend takes its colours from the same source as the cells, so the two cannot drift
        // apart.
        const StatusMeta meta = statusMeta(QString::fromLatin1(code), dark);
        auto *dot = new QLabel;
        dot->setFixedSize(10, 10);
        // Half the width as radius makes the 10 by 10 square a round dot.
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(hex(statusGround(meta, dark))).arg(dot->width() / 2));
        legend->addWidget(dot);
        auto *name = label(QString::fromLatin1(text), typeScale().labelMedium, meta.strong);
        name->setObjectName(QStringLiteral("legend_") + QString::fromLatin1(code));
        legend->addWidget(name);
    }
    legend->addStretch();
    outer->addLayout(legend);
    return card;
}

// Shows the loading bar or the failure panel alone, and otherwise the month bar, the counts and
// the calendar. A month without records is not a failure: its grid is still drawn, so the user can
// step on to another month.
void AttendanceScreen::renderCalendar()
{
    clearLayout(m_bodyLayout);
    if (m_monthLoading) {
        addLoadingBar(m_bodyLayout);
        return;
    }
    if (m_monthFailed) {
        addStatePanel(m_bodyLayout, QStringLiteral("failurePanel"), QStringLiteral("No data available"),
                      QStringLiteral("Please try again after a moment."), [this] { launch(load(), QStringLiteral("attendance month")); });
        return;
    }
    const QDate shown = m_selectedDate.date();
    auto *bar = new QHBoxLayout;
    auto *prev = new QToolButton;
    prev->setObjectName(QStringLiteral("previousMonthButton"));
    prev->setToolTip(QStringLiteral("Previous month"));
    prev->setIcon(QIcon(icons::pixmapByName(QStringLiteral("chevron-left"), Palette::primaryText.pick(), 22)));
    prev->setAutoRaise(true);
    takesEveryClick(prev); // each click steps a month
    connect(prev, &QToolButton::clicked, this, [this] { shiftMonth(-1); });
    auto *month = label(monthName(shown.month()) + QLatin1Char(' ') + QString::number(shown.year()), typeScale().titleMedium,
                        Palette::primaryText.pick());
    month->setObjectName(QStringLiteral("monthLabel"));
    month->setAlignment(Qt::AlignCenter);
    auto *next = new QToolButton;
    next->setObjectName(QStringLiteral("nextMonthButton"));
    next->setToolTip(QStringLiteral("Next month"));
    next->setIcon(QIcon(icons::pixmapByName(QStringLiteral("chevron-right"), Palette::primaryText.pick(), 22)));
    next->setAutoRaise(true);
    // Needed here for the same reason as on the previous button, since quick clicks are meant to
    // move several months.
    takesEveryClick(next);
    // Disabled while the current month is shown; shiftMonth() applies the same limit again when
    // clicked.
    next->setEnabled(canGoToNextMonth(shown, today()));
    connect(next, &QToolButton::clicked, this, [this] { shiftMonth(1); });
    bar->addWidget(prev);
    bar->addWidget(month, 1);
    bar->addWidget(next);
    m_bodyLayout->addLayout(bar);

    // Counted from the loaded records and not from the cells, so two records of one day count
    // twice although the grid shows one.
    const Counts counts = countStatuses(m_records);
    auto *boxes = new QHBoxLayout;
    boxes->setSpacing(10);
    const bool dark = ThemeProvider::isDark();
    for (const auto &[text, code, count] : {std::tuple{"Present", "P", counts.present}, std::tuple{"Absent", "A", counts.absent},
                                            std::tuple{"Half Day", "H", counts.half}}) {
        const StatusMeta meta = statusMeta(QString::fromLatin1(code), dark);
        auto *box = new QFrame;
        // The name must be set before the style below reads it. The rule is tied to that name so
        // that the labels inside, which are frames too, do not get a ground of their own.
        box->setObjectName(QStringLiteral("count_") + QString::fromLatin1(code));
        box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: %3px; }")
                               .arg(box->objectName(), hex(statusGround(meta, dark)))
                               .arg(Corner::field));
        auto *inner = new QVBoxLayout(box);
        auto *number = label(QString::number(count), typeScale().headlineSmall, meta.strong);
        number->setObjectName(QStringLiteral("countValue_") + QString::fromLatin1(code));
        inner->addWidget(number, 0, Qt::AlignCenter);
        inner->addWidget(label(QString::fromLatin1(text), typeScale().labelMedium, meta.strong), 0, Qt::AlignCenter);
        boxes->addWidget(box, 1);
    }
    m_bodyLayout->addLayout(boxes);

    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 8, 0, 8);
    contentLayout->addWidget(calendarCard(m_records));
    // Stands below the calendar and has no retry, because the load itself succeeded.
    if (m_records.empty()) {
        auto *panel = new ServerState(QStringLiteral("No attendance recorded"),
                                      QStringLiteral("Attendance for this month will appear here once it is marked."), kInboxIcon);
        panel->setObjectName(QStringLiteral("emptyPanel"));
        contentLayout->addWidget(panel);
    }
    contentLayout->addStretch();
    m_bodyLayout->addWidget(scroller(content), 1);
}

// Opens a sheet over the page with the status, date and, if known, the student of one record. It
// works from the record given, without a new request, and does nothing if there is no overlay.
void AttendanceScreen::showAttendanceDay(const Json &record)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !navigator->overlay())
        return;
    const StatusMeta meta = statusMeta(json::text(json::find(record, "status")), ThemeProvider::isDark());
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("daySheet"));
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(20, 10, 20, 24);
    auto *handle = new QFrame;
    handle->setFixedSize(40, 4);
    // The radius is half the height, 4 / 2 = 2, which rounds the ends of the bar fully.
    handle->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(hex(Palette::outline.pick())).arg(handle->height() / 2));
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setFixedSize(48, 48);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(icons::pixmapByName(QStringLiteral("check-square"), meta.strong, 24));
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(hex(meta.light)).arg(Corner::field));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    auto *title = label(meta.label, typeScale().titleMedium, Palette::primaryText.pick());
    title->setObjectName(QStringLiteral("daySheetStatus"));
    texts->addWidget(title);
    // The date is shown as the record carries it, not cut to ten characters as the grid's keys
    // are.
    auto *date = label(json::text(json::find(record, "attendance_date")), typeScale().bodyMedium, Palette::secondaryText.pick());
    date->setObjectName(QStringLiteral("daySheetDate"));
    texts->addWidget(date);
    // The line is left out if the record names no student, so no empty row appears.
    if (const QString name = studentNameFromRecord(record); !name.isEmpty()) {
        auto *student = label(name, typeScale().bodyMedium, Palette::secondaryText.pick());
        student->setObjectName(QStringLiteral("daySheetStudent"));
        texts->addWidget(student);
    }
    row->addLayout(texts, 1);
    layout->addLayout(row);
    sheet->setAutoFillBackground(false);
    navigator->overlay()->openSheet(sheet);
}

} // namespace qb
