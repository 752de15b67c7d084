/*
 * Builds the desk page and the dialog that issues a book, and carries both through their server
 * calls. The desk loads through LoadingPage: fetch gathers the lists, show stores them in m_data,
 * and showLoans filters and pages the loans into the list. The dialog works on its own copies of
 * the books, classes and staff; a choice changes a member and then calls sync, which derives the
 * state of the fields from the members. A finished issue or return runs reloadLoans, which loads
 * again but can keep the classes and staff. Coroutines that touch a widget after a wait check a
 * guard first.
 */
#include "screens/library/library_desk_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/navigator.h"
#include "platform/platform.h"
#include "screens/library/library_desk_widgets.h"
#include "services/api_errors.h"
#include "services/school_api_paths.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/figure_card.h"
#include "widgets/form_fields.h"
#include "widgets/list_top.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/save_routine.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace qb {

namespace {

constexpr char32_t kBookIcon = 0xE923;
constexpr char32_t kBookOpenIcon = 0xE922;
constexpr char32_t kUserIcon = 0xEA02;
constexpr char32_t kUsersIcon = 0xEA03;

// Shared by three uses: fetch lists the loans from it, the dialog's send creates a loan under it,
// and returnBook appends the loan's id and "/return".
const QString kLoansPath = QStringLiteral("/library/loans");

QString failureText(std::exception_ptr error)
{
    // Given to both the dialog's SaveRoutine and the desk's RowRoutine, and used by loadStudents,
    // so their failures are worded alike.
    return describeException(error);
}

QDateTime now()
{
    // Local time matters because due dates are calendar days: late in the UTC evening, a zone
    // ahead of UTC is already on the next day.
    return platform::clock().now().toLocalTime();
}

} // namespace

// ==== the issue dialog ============================================================================

LibraryIssueDialog::LibraryIssueDialog(AuthProvider &auth, std::shared_ptr<SchoolApiService> api,
                                       const LibraryDeskData &data, QWidget *desk, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(std::move(api)), m_desk(desk), m_books(library::availableBooks(data.books)),
      m_classes(data.classes), m_staff(data.staff), m_due(library::firstDueDate(now()))
{
    // The lists were copied in the initialisers, with the books cut down to those that can be
    // lent, so a reload of the desk does not change an open dialog.
    setObjectName(QStringLiteral("libraryIssueDialog"));
    setMinimumWidth(440);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(14);

    auto *heading = new QLabel(QStringLiteral("Issue Book"), this);
    heading->setObjectName(QStringLiteral("issueDialogTitle"));
    setTextStyle(heading, Type::sheetTitle);
    column->addWidget(heading);

    m_bookField = new LibrarySelectField(QStringLiteral("Available Book"), QStringLiteral("book"), this);
    m_bookField->setObjectName(QStringLiteral("issueBookField"));
    connect(m_bookField, &LibrarySelectField::clicked, this, [this] { launch(pickBook(), QStringLiteral("issue book")); });
    column->addWidget(m_bookField);

    auto *kinds = new QHBoxLayout;
    kinds->setSpacing(8);
    m_studentKind = new QPushButton(QStringLiteral("Student"), this);
    m_studentKind->setObjectName(QStringLiteral("borrowerStudent"));
    m_staffKind = new QPushButton(QStringLiteral("Staff"), this);
    m_staffKind->setObjectName(QStringLiteral("borrowerStaff"));
    for (QPushButton *button : {m_studentKind, m_staffKind}) {
        // A checkable button toggles itself on a click, before the handler runs; sync then sets
        // both buttons from m_kind, so exactly one stays checked.
        button->setCheckable(true);
        button->setProperty("chip", true);
        button->setCursor(Qt::PointingHandCursor);
        kinds->addWidget(button, 1);
    }
    connect(m_studentKind, &QPushButton::clicked, this, [this] { setBorrowerKind(library::BorrowerKind::student); });
    connect(m_staffKind, &QPushButton::clicked, this, [this] { setBorrowerKind(library::BorrowerKind::staff); });
    column->addLayout(kinds);

    // Class and student share one parent, so sync swaps the pair against the staff field with a
    // single call.
    m_studentPart = new QWidget(this);
    auto *studentColumn = new QVBoxLayout(m_studentPart);
    studentColumn->setContentsMargins(0, 0, 0, 0);
    studentColumn->setSpacing(14);
    m_classField = new LibrarySelectField(QStringLiteral("Class"), QStringLiteral("layers"), m_studentPart);
    m_classField->setObjectName(QStringLiteral("issueClassField"));
    connect(m_classField, &LibrarySelectField::clicked, this, [this] { launch(pickClass(), QStringLiteral("issue class")); });
    m_studentField = new LibrarySelectField(QStringLiteral("Student"), QStringLiteral("user"), m_studentPart);
    m_studentField->setObjectName(QStringLiteral("issueStudentField"));
    connect(m_studentField, &LibrarySelectField::clicked, this, [this] { launch(pickStudent(), QStringLiteral("issue student")); });
    studentColumn->addWidget(m_classField);
    studentColumn->addWidget(m_studentField);
    column->addWidget(m_studentPart);

    m_staffField = new LibrarySelectField(QStringLiteral("Staff"), QStringLiteral("users"), this);
    m_staffField->setObjectName(QStringLiteral("issueStaffField"));
    connect(m_staffField, &LibrarySelectField::clicked, this, [this] { launch(pickStaff(), QStringLiteral("issue staff")); });
    column->addWidget(m_staffField);

    m_dueRow = new QPushButton(this);
    m_dueRow->setObjectName(QStringLiteral("dueDateRow"));
    m_dueRow->setProperty("variant", QStringLiteral("outlined"));
    m_dueRow->setCursor(Qt::PointingHandCursor);
    setButtonIcon(m_dueRow, QStringLiteral("calendar"), Palette::brand.pick());
    connect(m_dueRow, &QPushButton::clicked, this, [this] { launch(pickDueDate(), QStringLiteral("issue due date")); });
    column->addWidget(m_dueRow);

    m_issue = new QPushButton(QStringLiteral("Issue Book"), this);
    m_issue->setObjectName(QStringLiteral("issueSubmit"));
    m_issue->setMinimumHeight(48);
    m_issue->setCursor(Qt::PointingHandCursor);
    // The ring lies in a layout on top of the button, while the button paints its own text, so
    // showing the ring does not push the text aside.
    auto *issueRow = new QHBoxLayout(m_issue);
    issueRow->setContentsMargins(16, 0, 16, 0);
    m_issueRing = new ProgressRing(18, 2.5, Palette::onFill.pick(), m_issue);
    m_issueRing->setObjectName(QStringLiteral("issueProgress"));
    m_issueRing->hide();
    issueRow->addWidget(m_issueRing, 0, Qt::AlignLeft | Qt::AlignVCenter);
    issueRow->addStretch(1);
    connect(m_issue, &QPushButton::clicked, this, &LibraryIssueDialog::submit);
    column->addWidget(m_issue);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("issueCancel"));
    m_cancel->setProperty("variant", QStringLiteral("text"));
    m_cancel->setCursor(Qt::PointingHandCursor);
    // Closing goes through the handle, which openIssueDialog passes in with setHandle right after
    // it has opened the dialog.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_handle.close(); });
    column->addWidget(m_cancel, 0, Qt::AlignRight);

    // The fields follow more than the save, so the routine leaves them to sync().
    m_saving = new SaveRoutine(this);
    m_saving->setFailureText(failureText);
    connect(m_saving, &SaveRoutine::runningChanged, this, &LibraryIssueDialog::sync);
    // The fields have only their captions so far; this first run gives them texts and states. It
    // touches the widgets built above and so has to come after them.
    sync();
}

bool LibraryIssueDialog::isSubmitting() const
{
    // m_saving is made near the end of the constructor; until then nothing counts as running.
    return m_saving && m_saving->isRunning();
}

QString LibraryIssueDialog::token() const
{
    // An empty string covers both a missing provider and a missing token, so callers need one
    // test.
    return m_auth ? m_auth->accessToken().value_or(QString()) : QString();
}

// Derives texts, visibility and enabled states from the members alone, and starts no request. It
// may therefore run at any time and as often as needed, and a method that changes one of those
// members must call it afterwards. The save routine's runningChanged calls it too, which locks the
// fields when a save starts and frees them when it ends.
void LibraryIssueDialog::sync()
{
    using namespace library;
    const bool idle = !isSubmitting();
    m_bookField->setText(libraryItemLabel(m_books, m_bookId,
                                          m_books.empty() ? QStringLiteral("No available books") : QStringLiteral("Select a book"),
                                          &bookLabel));
    // With nothing to lend the field is disabled, so that it cannot open an empty sheet; its
    // placeholder gives the reason.
    m_bookField->setEnabled(idle && !m_books.empty());

    const bool student = m_kind == BorrowerKind::student;
    m_studentKind->setChecked(student);
    m_staffKind->setChecked(!student);
    m_studentKind->setEnabled(idle);
    m_staffKind->setEnabled(idle);
    m_studentPart->setVisible(student);
    m_staffField->setVisible(!student);

    m_classField->setText(libraryItemLabel(m_classes, m_classId,
                                           m_classes.empty() ? QStringLiteral("No classes found") : QStringLiteral("Select a class"),
                                           &classLabel));
    m_classField->setEnabled(idle && !m_classes.empty());
    m_studentField->setText(libraryItemLabel(m_students, m_studentId,
                                             studentPlaceholder(m_classId.has_value(), m_loadingStudents, m_students.empty()),
                                             &studentLabel));
    // Needs an idle dialog, a chosen class, a finished load and at least one student. In the other
    // cases studentPlaceholder tells the user which of the last three is lacking.
    m_studentField->setEnabled(idle && m_classId && !m_loadingStudents && !m_students.empty());
    m_staffField->setText(libraryItemLabel(m_staff, m_staffId,
                                           m_staff.empty() ? QStringLiteral("No staff found") : QStringLiteral("Select staff"),
                                           &staffLabel));
    m_staffField->setEnabled(idle && !m_staff.empty());

    m_dueRow->setText(QStringLiteral("Return Due Date:  ") + dueDateText(m_due.date()));
    m_dueRow->setEnabled(idle);

    // The borrower of the chosen kind is the one that counts. submit tests the same conditions
    // again before it sends.
    const bool borrower = student ? m_studentId.has_value() : m_staffId.has_value();
    m_issue->setText(isSubmitting() ? QStringLiteral("Issuing...") : QStringLiteral("Issue Book"));
    m_issue->setEnabled(idle && m_bookId && borrower);
    m_issueRing->setVisible(isSubmitting());
    m_cancel->setEnabled(idle);
}

void LibraryIssueDialog::chooseBook(qint64 id)
{
    m_bookId = id;
    sync();
}

void LibraryIssueDialog::setBorrowerKind(library::BorrowerKind kind)
{
    if (isSubmitting())
        return;
    if (kind != m_kind) {
        // The class and its students stay; the borrower must be picked again.
        m_kind = kind;
        m_studentId.reset();
        m_staffId.reset();
    }
    // Runs for an unchanged kind as well: the click has already unchecked that button, and sync
    // checks it again.
    sync();
}

void LibraryIssueDialog::chooseClass(qint64 id)
{
    // The old student and the old list go before sync, so a student of the previous class can be
    // neither seen nor issued to while the new list loads. The loading flag must be set before the
    // launch, because loadStudents clears it and, without a token, does so without waiting for
    // anything.
    m_classId = id;
    m_studentId.reset();
    m_students.clear();
    m_loadingStudents = true;
    sync();
    launch(loadStudents(id), QStringLiteral("issue students"));
}

void LibraryIssueDialog::chooseStudent(qint64 id)
{
    m_studentId = id;
    sync();
}

void LibraryIssueDialog::chooseStaff(qint64 id)
{
    m_staffId = id;
    sync();
}

void LibraryIssueDialog::setDueDate(const QDate &day)
{
    // Replaces the day and keeps the time that firstDueDate gave. The row and the issue body use
    // the date alone.
    m_due = QDateTime(day, m_due.time());
    sync();
}

QCoro::Task<> LibraryIssueDialog::pickBook()
{
    // The guard is taken before the wait, as the dialog may be destroyed while the sheet is open.
    auto alive = guard(this);
    // This copy is moved into the picker; m_books has to stay whole because sync looks up the
    // chosen book's label in it.
    qb::JsonList books = m_books;
    const library::LabelFn label = &library::bookLabel;
    const QString title = QStringLiteral("Available Book");
    const std::optional<qint64> id = co_await pickLibraryItem(this, std::move(books), label, title);
    // The answer is dropped when the dialog is gone, when nothing was chosen, or when a save has
    // started meanwhile, since the choices must not change under it.
    if (alive && id && !isSubmitting())
        chooseBook(*id);
}

QCoro::Task<> LibraryIssueDialog::pickClass()
{
    // The same steps as pickBook, but an accepted class also starts the load of its students.
    auto alive = guard(this);
    qb::JsonList classes = m_classes;
    const library::LabelFn label = &library::classLabel;
    const QString title = QStringLiteral("Class");
    const std::optional<qint64> id = co_await pickLibraryItem(this, std::move(classes), label, title);
    if (alive && id && !isSubmitting())
        chooseClass(*id);
}

QCoro::Task<> LibraryIssueDialog::pickStudent()
{
    auto alive = guard(this);
    // The sheet works on a copy, so its rows stay as they are even if loadStudents replaces
    // m_students.
    qb::JsonList students = m_students;
    const library::LabelFn label = &library::studentLabel;
    const QString title = QStringLiteral("Student");
    const std::optional<qint64> id = co_await pickLibraryItem(this, std::move(students), label, title);
    if (alive && id && !isSubmitting())
        chooseStudent(*id);
}

QCoro::Task<> LibraryIssueDialog::pickStaff()
{
    auto alive = guard(this);
    // m_staff holds the people of the nine roles in one list; staffLabel adds the role to the
    // name, which tells them apart in the sheet.
    qb::JsonList staff = m_staff;
    const library::LabelFn label = &library::staffLabel;
    const QString title = QStringLiteral("Staff");
    const std::optional<qint64> id = co_await pickLibraryItem(this, std::move(staff), label, title);
    if (alive && id && !isSubmitting())
        chooseStaff(*id);
}

QCoro::Task<> LibraryIssueDialog::pickDueDate()
{
    auto alive = guard(this);
    // Read once, so that the first and last day offered come from the same instant even around
    // midnight. The range runs from today, so a book can be due on the day it is issued.
    const QDateTime moment = now();
    const QString title = QStringLiteral("Return Due Date");
    const std::optional<QDate> day = co_await Dialogs::pickDate(title, m_due.date(), moment.date(), library::lastDueDay(moment));
    if (alive && day && !isSubmitting())
        setDueDate(*day);
}

QCoro::Task<> LibraryIssueDialog::loadStudents(qint64 classId)
{
    auto alive = guard(this);
    // Numbers the requests so that only the newest may fill the list. If class 5 is request 1 and
    // class 6 is request 2, a late answer for class 5 finds 1 against 2 and is discarded.
    const quint64 request = ++m_studentsRequest;
    const QString accessToken = token();
    // The local pointer keeps the service alive through the wait, even if the dialog and its m_api
    // are gone by then.
    std::shared_ptr<SchoolApiService> api = m_api;
    qb::JsonList rows;
    std::optional<QString> failure;
    // Without a token no call is made: rows stays empty and the loading state still ends below.
    if (!accessToken.isEmpty()) {
        try {
            rows = co_await api->getTeacherStudents(accessToken, classId);
        } catch (...) {
            // The failure is only noted here and shown after the checks below, so a request that
            // has been replaced fails silently.
            failure = failureText(std::current_exception());
        }
    }
    // A later class choice has its own request; this answer is no longer wanted.
    if (!alive || request != m_studentsRequest)
        co_return;
    m_students = failure ? qb::JsonList{} : std::move(rows);
    m_loadingStudents = false;
    sync();
    if (failure)
        AppFeedback::showMessage(*failure, MessageKind::failure);
    // Sent after success and failure alike, but not for a request that a later choice replaced.
    emit studentsSettled();
}

void LibraryIssueDialog::submit()
{
    // These tests repeat the ones behind the button's enabled state because send reads the
    // optional ids without testing them.
    if (isSubmitting() || !m_bookId)
        return;
    const bool student = m_kind == library::BorrowerKind::student;
    if (student ? !m_studentId : !m_staffId)
        return;
    // Without a token nothing is sent, and the dialog stays open with its choices.
    if (token().isEmpty())
        return;
    launch(send(), QStringLiteral("issue"));
}

QCoro::Task<> LibraryIssueDialog::send()
{
    auto alive = guard(this);
    // A QPointer turns null when its widget is destroyed, so the desk can still be tested after
    // the wait.
    QPointer<QWidget> desk = m_desk;
    const bool student = m_kind == library::BorrowerKind::student;
    // Built before the wait from the choices as they stand now; nothing is read from the fields
    // later.
    const Json body = library::issueBody(*m_bookId, m_kind, student ? *m_studentId : *m_staffId, m_due.date());
    const QString accessToken = token();
    std::shared_ptr<SchoolApiService> api = m_api;
    // The captures are copies, so the request does not reach into the dialog. Held as a local, the
    // lambda lives in the coroutine's frame until run has finished.
    const auto work = [api, accessToken, body] { return api->createFeatureItem(accessToken, kLoansPath, body); };
    const bool sent = co_await m_saving->run(work);
    // If the dialog was destroyed or closed during the save, no signal is sent from here.
    if (!alive || !m_handle.isOpen())
        co_return;
    emit submitSettled();
    // After a failure the dialog stays open with its choices kept, and the user can try again.
    if (sent && desk) {
        // The handle is copied because slots of issued run before the close and may end this
        // dialog; from the signal on, no member is used.
        const ModalHandle handle = m_handle;
        emit issued();
        handle.close();
    }
}

// ==== the desk ===================================================================================

LibraryDeskScreen::LibraryDeskScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api())
{
    setObjectName(QStringLiteral("libraryDeskScreen"));
    m_bar = new TopBar(QStringLiteral("Library Desk"), true, {}, this);
    popOnBack(m_bar, this);
    auto *refreshAction = new QAction(QStringLiteral("Refresh"), this);
    refreshAction->setObjectName(QStringLiteral("libraryRefresh"));
    refreshAction->setShortcut(QKeySequence(Qt::Key_F5));
    refreshAction->setShortcutContext(Qt::WindowShortcut); // while the screen is shown
    connect(refreshAction, &QAction::triggered, this, &LibraryDeskScreen::refresh);
    // The screen holds the action for its shortcut and the bar shows the same action, so F5 and
    // the button run one handler.
    addAction(refreshAction);
    m_bar->addAction(refreshAction, QStringLiteral("refresh-cw"));

    m_page = new LoadingPage(this);
    // F5 is the screen's own Refresh, which always starts a new load; the page's stays unbound.
    m_page->refreshAction()->setShortcut(QKeySequence());
    auto *spinner = new QWidget;
    spinner->setObjectName(QStringLiteral("libraryDeskLoading"));
    auto *spin = new QVBoxLayout(spinner);
    spin->addWidget(new ProgressRing(40, 4, {}, spinner), 0, Qt::AlignCenter);
    m_page->setPlaceholder(spinner);
    // The callback handed over by the page is left unnamed. The panel runs refresh instead, which
    // also goes back to the first ten loans and loads the classes and staff anew.
    m_page->setFailurePanel([this](const QString &failure, std::function<void()>) -> QWidget * {
        auto *panel = new ServerState(QStringLiteral("Unable to load library desk"), failure, kBookIcon,
                                      [this] { refresh(); });
        panel->setObjectName(QStringLiteral("libraryDeskFailure"));
        return panel;
    });
    m_page->setContent(buildContent());
    m_page->setLoad<LibraryDeskData>(
        [this] {
            // The token is read for each load, so a load after a new login uses the new one.
            const QString accessToken = m_auth ? m_auth->accessToken().value_or(QString()) : QString();
            std::optional<LibraryDeskData> people;
            // Reading the flag also clears it, so it holds for one load; the next one fetches the
            // classes and staff again unless reloadLoans asks otherwise.
            if (std::exchange(m_keepPeople, false)) {
                people.emplace();
                // Copied, not moved: m_data still backs the page until show replaces it, and must
                // stay whole if this load fails.
                people->classes = m_data.classes;
                people->staff = m_data.staff;
            }
            return fetch(m_api, accessToken, std::move(people));
        },
        [this](LibraryDeskData &data) { return show(data); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_page, 1);
    // Started last, once the placeholder, the failure panel, the content and the load functions
    // are in place.
    m_page->load();
}

// The dialog sits in the navigator's overlay rather than among the desk's children, so destroying
// the desk would not remove it by itself.
LibraryDeskScreen::~LibraryDeskScreen()
{
    // The dialog belongs to the desk: it does not outlive it.
    m_issueHandle.close();
}

void LibraryDeskScreen::setBackVisible(bool visible)
{
    m_bar->setBackVisible(visible);
}

// Creates the widgets that show and showLoans fill, so it has to run before the first load.
QWidget *LibraryDeskScreen::buildContent()
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("libraryDeskColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(20, 18, 20, 24);
    layout->setSpacing(14);

    m_figureGrid = new CardGrid(&library::figureColumns, 82, 12, column);
    m_figureGrid->setObjectName(QStringLiteral("libraryFigures"));
    // The order is fixed: show fills m_figures by position, with 0 the total, 1 the issued books,
    // 2 the students and 3 the staff.
    const std::pair<const char *, char32_t> figures[] = {{"Total books", kBookIcon},
                                                         {"Issued books", kBookOpenIcon},
                                                         {"Student reservations", kUserIcon},
                                                         {"Staff reservations", kUsersIcon}};
    for (const auto &[caption, icon] : figures) {
        auto *card = new FigureCard(QString::fromUtf8(caption), icon);
        card->setObjectName(QStringLiteral("libraryMetricCard"));
        m_figures.append(card);
        m_figureGrid->addCard(card);
    }
    layout->addWidget(m_figureGrid);

    auto *toolsHeading = new QLabel(QStringLiteral("Library tools"), column);
    toolsHeading->setObjectName(QStringLiteral("libraryToolsHeading"));
    setTextStyle(toolsHeading, Type::title);
    layout->addSpacing(4);
    layout->addWidget(toolsHeading);
    m_toolGrid = new CardGrid(&library::toolColumns, 96, 12, column);
    m_toolGrid->setObjectName(QStringLiteral("libraryTools"));
    struct Tool
    {
        const char *name;
        const char *title;
        const char *description;
        const char *icon;
        const char *route; // none: the issue dialog
    };
    static const Tool tools[] = {
        {"toolIssue", "Issue Book", "Search book, class and student, then issue.", "book-open", nullptr},
        {"toolCatalog", "Book Catalog", "Add, import and manage books.", "book", "/books"},
        {"toolReservations", "Reservations", "Track student and staff requests.", "calendar", "/library-overview"},
        {"toolReports", "Reports", "Review issued, overdue and returned books.", "bar-chart-2", "/library-overview"},
    };
    for (const Tool &tool : tools) {
        auto *card = new LibraryActionCard(QString::fromUtf8(tool.title), QString::fromUtf8(tool.description),
                                           QString::fromUtf8(tool.icon));
        card->setObjectName(QString::fromUtf8(tool.name));
        // A null route marks the one card that opens the issue dialog. The others capture their
        // route by value, as the handler outlives this loop.
        if (tool.route) {
            const QString route = QString::fromUtf8(tool.route);
            connect(card, &LibraryActionCard::activated, this, [this, route] { openRoute(route); });
        } else {
            connect(card, &LibraryActionCard::activated, this, [this] { openIssueDialog(); });
        }
        m_toolGrid->addCard(card);
    }
    layout->addWidget(m_toolGrid);

    auto *recentRow = new QHBoxLayout;
    auto *recent = new QLabel(QStringLiteral("Recent book activity"), column);
    recent->setObjectName(QStringLiteral("recentActivityHeading"));
    setTextStyle(recent, Type::title);
    recentRow->addWidget(recent, 1);
    auto *refreshButton = new QPushButton(QStringLiteral("Refresh"), column);
    refreshButton->setObjectName(QStringLiteral("recentRefresh"));
    refreshButton->setProperty("variant", QStringLiteral("text"));
    refreshButton->setCursor(Qt::PointingHandCursor);
    setButtonIcon(refreshButton, QStringLiteral("refresh-cw"), Palette::brand.pick(), 16);
    connect(refreshButton, &QPushButton::clicked, this, &LibraryDeskScreen::refresh);
    recentRow->addWidget(refreshButton);
    layout->addSpacing(4);
    layout->addLayout(recentRow);

    m_search = new LibraryLoanSearchBar(column);
    // A changed search starts again at the first ten matches: after three pages, typing a letter
    // shows at most 10 rows, not 30.
    connect(m_search, &LibraryLoanSearchBar::textChanged, this, [this] {
        m_pageCount = 1;
        showLoans();
    });
    layout->addWidget(m_search);

    m_model = new LibraryLoanModel(this);
    // One routine serves two sides: the model reads from it which rows are busy, and returnBook
    // asks it before starting and runs the request through it.
    m_returning = new RowRoutine(this);
    m_returning->setFailureText(failureText);
    m_model->setBusyRows(m_returning);
    m_list = new LibraryLoanView(column);
    m_list->setModel(m_model);
    // The row is turned into its loan at the click, since a reload may put another loan in that
    // row before the request ends.
    connect(m_list->loanDelegate(), &LibraryLoanDelegate::returnClicked, this, [this](int row) {
        launch(returnBook(m_model->loan(row)), QStringLiteral("return book"));
    });
    layout->addWidget(m_list);
    m_noMatch = new QLabel(QStringLiteral("No matching issued books."), column);
    m_noMatch->setObjectName(QStringLiteral("noMatchingLoans"));
    m_noMatch->setProperty("secondary", true);
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch->setMinimumHeight(80);
    setTextStyle(m_noMatch, Type::bodyMedium);
    layout->addWidget(m_noMatch);
    m_loadMore = new QPushButton(column);
    m_loadMore->setObjectName(QStringLiteral("loadMoreLoans"));
    m_loadMore->setProperty("variant", QStringLiteral("outlined"));
    m_loadMore->setCursor(Qt::PointingHandCursor);
    // No request is made: the loans are already in m_data, and a higher page count lets showLoans
    // pass more of them on.
    connect(m_loadMore, &QPushButton::clicked, this, [this] {
        ++m_pageCount;
        showLoans();
    });
    layout->addWidget(m_loadMore);
    layout->addStretch(1);

    auto *scroll = new QScrollArea;
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("libraryDeskScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(column);
    m_shell = new LibraryDeskShell(scroll);
    return m_shell;
}

void LibraryDeskScreen::refresh()
{
    m_pageCount = 1;
    // Clears a flag that reloadLoans may have set, so an explicit refresh fetches the classes and
    // staff as well.
    m_keepPeople = false;
    m_page->load();
}

void LibraryDeskScreen::reloadLoans()
{
    m_pageCount = 1;
    // Issuing or returning a book does not change the classes or the staff, so they are kept. If
    // both lists are empty there is nothing to reuse and they are fetched again.
    m_keepPeople = !m_data.staff.empty() || !m_data.classes.empty();
    m_page->load();
}

void LibraryDeskScreen::openRoute(const QString &route)
{
    // Without a navigator the click does nothing.
    if (Navigator *nav = Navigator::instance())
        launch(nav->push(route), QStringLiteral("library desk route"));
}

// The arguments are taken by value because a coroutine outlives the call that started it, and
// references could dangle during a wait. It uses no member of the screen, so it can finish after
// the screen is gone.
QCoro::Task<LibraryDeskData> LibraryDeskScreen::fetch(std::shared_ptr<SchoolApiService> api, QString token,
                                                       std::optional<LibraryDeskData> people)
{
    // Thrown rather than answered with empty lists, so the load fails and does not pass for an
    // empty library.
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    // The paths are locals so that they live until the last call has finished.
    const QString loansPath = kLoansPath;
    const QString booksPath = QStringLiteral("/books");
    const QString reservationsPath = QStringLiteral("/library/reservations");
    const QString figuresPath = QStringLiteral("/library/dashboard");
    // Every request starts now; the load waits for all of them.
    auto loans = api->getFeatureList(token, loansPath);
    auto books = api->getFeatureList(token, booksPath);
    std::optional<QCoro::Task<qb::JsonList>> classes;
    // A full load makes 14 calls: loans, books, reservations, dashboard, classes and nine staff
    // roles. With people given, only the first four remain.
    if (!people)
        classes.emplace(api->getContentClasses(token));
    auto reservations = api->getFeatureList(token, reservationsPath);
    auto figures = api->getFeatureDetail(token, figuresPath);
    std::vector<QCoro::Task<qb::JsonList>> staff;
    if (!people)
        for (const QString &role : library::borrowerRoles())
            staff.push_back(api->getAdminUsers(token, role));

    LibraryDeskData data;
    if (people) {
        data.classes = std::move(people->classes);
        data.staff = std::move(people->staff);
    }
    // Keeps the first failure in the order of waiting, which need not be the first to happen.
    // Going on after it means that the calls already started are still waited for, not dropped
    // halfway.
    std::exception_ptr failure;
    const auto take = [&failure](std::exception_ptr error) {
        if (!failure)
            failure = error;
    };
    try { data.loans = co_await std::move(loans); } catch (...) { take(std::current_exception()); }
    try { data.books = co_await std::move(books); } catch (...) { take(std::current_exception()); }
    if (classes) {
        try { data.classes = co_await std::move(*classes); } catch (...) { take(std::current_exception()); }
    }
    try { data.reservations = co_await std::move(reservations); } catch (...) { take(std::current_exception()); }
    try { data.figures = co_await std::move(figures); } catch (...) { take(std::current_exception()); }
    // The lists may arrive in any order, but they are waited for and joined in the order of
    // borrowerRoles, which keeps the staff in the same order at each full load.
    for (auto &list : staff) {
        try {
            qb::JsonList rows = co_await std::move(list);
            for (Json &row : rows)
                data.staff.push_back(std::move(row));
        } catch (...) {
            take(std::current_exception());
        }
    }
    // One failed call fails the whole load, so show does not receive a partly filled set.
    if (failure)
        std::rethrow_exception(failure);
    co_return data;
}

bool LibraryDeskScreen::show(LibraryDeskData &data)
{
    // The model was given the address of m_data.loans and indexes into it. Those indexes belong to
    // the old loans from here until showLoans sets new ones, so both steps must stay in this one
    // call.
    m_data = std::move(data);
    m_searchTexts.clear();
    m_searchTexts.reserve(m_data.loans.size());
    // Text i belongs to loan i. showLoans relies on this when it uses the position of a text as
    // the index of a loan.
    for (const Json &loan : m_data.loans)
        m_searchTexts.push_back(library::loanSearchText(loan));
    const library::DeskFigures figures =
        library::deskFigures(m_data.figures, m_data.books, m_data.loans, m_data.reservations);
    m_figures[0]->setValue(figures.totalBooks);
    m_figures[1]->setValue(figures.issuedBooks);
    m_figures[2]->setValue(figures.studentReservations);
    m_figures[3]->setValue(figures.staffReservations);
    showLoans();
    return true;
}

void LibraryDeskScreen::showLoans()
{
    const QString query = library::deskQuery(m_search->field()->text());
    // Holds indexes of matching loans in their loaded order; the loans themselves are not copied.
    m_matches.clear();
    for (int i = 0; i < int(m_searchTexts.size()); ++i)
        if (query.isEmpty() || m_searchTexts[size_t(i)].contains(query))
            m_matches.push_back(i);
    const int total = int(m_matches.size());
    // With 23 matches and a page count of 2, 20 rows show and the button reads "Load 10 more (3
    // left)". At 3 the limit is 30, all 23 show and the button is hidden.
    const int shown = std::min(total, m_pageCount * 10);
    m_model->setRows(&m_data.loans, std::vector<int>(m_matches.begin(), m_matches.begin() + shown));
    m_list->fitRows();
    m_list->setVisible(shown > 0);
    // The search bar gets the count of all matches, not just of the rows shown.
    m_search->setFound(total);
    m_noMatch->setVisible(total == 0);
    m_loadMore->setVisible(total > shown);
    m_loadMore->setText(library::loadMoreText(total - shown));
}

LibraryIssueDialog *LibraryDeskScreen::openIssueDialog()
{
    Navigator *nav = Navigator::instance();
    // Allows one issue dialog at a time. Callers must expect nullptr, which also comes back
    // without an overlay or a signed-in provider.
    if (!nav || !nav->overlay() || !m_auth || m_issueHandle.isOpen())
        return nullptr;
    auto *dialog = new LibraryIssueDialog(*m_auth, m_api, m_data, this);
    ModalOptions options;
    options.objectName = QStringLiteral("libraryIssueScrim");
    options.maxWidth = 520;
    m_issueHandle = nav->overlay()->openDialog(dialog, options);
    // The dialog needs the handle to close itself and to test, after a save, whether it is still
    // open.
    dialog->setHandle(m_issueHandle);
    connect(dialog, &LibraryIssueDialog::issued, this, [this] {
        // The new loan stands at the top of the recent activity: the desk shows it when it comes back.
        showTopAtNextReload(m_list, m_scroll);
        reloadLoans();
        AppFeedback::showMessage(QStringLiteral("Book issued successfully"), MessageKind::success);
    });
    return dialog;
}

// Takes the loan by value: a reload during the wait replaces m_data, and a reference into it would
// no longer be valid.
QCoro::Task<> LibraryDeskScreen::returnBook(Json loan)
{
    auto alive = guard(this);
    const QString accessToken = m_auth ? m_auth->accessToken().value_or(QString()) : QString();
    const QString id = json::text(json::find(loan, "id"));
    // A second click on the same loan is ignored while its return is running; other loans have
    // their own ids and are not held up.
    if (accessToken.isEmpty() || m_returning->isBusy(id))
        co_return;
    // Loan 17 gives /library/loans/17/return.
    const QString path = kLoansPath + QLatin1Char('/') + api::seg(id) + QStringLiteral("/return");
    // Captures the service pointer, not this, so the request does not depend on the screen staying
    // alive.
    const auto work = [service = m_api, accessToken, path] {
        return service->updateFeatureItem(accessToken, path, Json::object());
    };
    const bool returned = co_await m_returning->run(id, work);
    if (!alive)
        co_return;
    if (returned) {
        // The reload fetches the loans, books, reservations and dashboard again, so the list and
        // the figures both follow the return.
        reloadLoans();
        AppFeedback::showMessage(QStringLiteral("Book returned successfully"), MessageKind::success);
    }
    // Reports both outcomes of a request that was run. The early exits above, for a missing token,
    // a busy loan or a destroyed screen, send nothing.
    emit returnFinished(returned);
}

} // namespace qb
