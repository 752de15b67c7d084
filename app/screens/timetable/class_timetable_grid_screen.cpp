/*
 * Loads the timetable's lists, keeps them in one board and draws the grid from it. The cell editor
 * and the period tools work on the same board: they change it and signal for a redraw or a reload.
 * A load runs fetch(), then show() moves its result into the board and redraws. Taps on the panel
 * and menu entries lead to those helpers or to the class choice, which redraws from the lists
 * already loaded. The bar and the panel must exist before the first load, since every redraw uses
 * them.
 */
#include "screens/timetable/class_timetable_grid_screen.h"

#include "context/auth_provider.h"
#include "core/async.h"
#include "core/class_records.h"
#include "core/navigator.h"
#include "screens/timetable/timetable_cell_editor.h"
#include "screens/timetable/timetable_file_actions.h"
#include "screens/timetable/timetable_grid.h"
#include "screens/timetable/timetable_grid_panel.h"
#include "screens/timetable/timetable_period_tools.h"
#include "screens/timetable/timetable_rules.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/action_menu.h"
#include "widgets/app_feedback.h"
#include "widgets/choice_sheet.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kCalendarIcon = 0xE927;

} // namespace

// The result of one load on its way from fetch() to show(). Subjects and teachers stay empty when
// the load ran for someone who may not manage.
struct ClassTimetableGridScreen::Loaded
{
    JsonList classes, periods, entries, subjects, teachers;
};

ClassTimetableGridScreen::ClassTimetableGridScreen(AuthProvider &auth, bool canManage, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api()), m_canManage(canManage)
{
    setObjectName(QStringLiteral("classTimetableScreen"));
    m_cellEditor = new TimetableCellEditor(m_board, auth, m_api, this);
    // The tools get ensureClass() as a callback, so they can ask for a class themselves before
    // work that needs one.
    m_periodTools = new TimetablePeriodTools(m_board, auth, m_api, [this] { return ensureClass(); }, this);
    m_periodTools->setManaging(canManage);
    m_fileActions = new TimetableFileActions(auth, m_api, this);
    // A part that changed the board has it drawn at once; the reload it then asks for confirms it.
    connect(m_cellEditor, &TimetableCellEditor::boardChanged, this, &ClassTimetableGridScreen::redraw);
    connect(m_cellEditor, &TimetableCellEditor::reloadRequested, this, &ClassTimetableGridScreen::refresh);
    connect(m_periodTools, &TimetablePeriodTools::boardChanged, this, &ClassTimetableGridScreen::redraw);
    connect(m_periodTools, &TimetablePeriodTools::reloadRequested, this, &ClassTimetableGridScreen::refresh);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = new LoadingPage(this);
    layout->addWidget(m_page);

    // While a load runs the whole screen is the progress indicator, app bar included.
    auto *waiting = new QWidget;
    waiting->setObjectName(QStringLiteral("timetableLoading"));
    auto *waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addWidget(new ProgressRing(36, 4), 0, Qt::AlignCenter);
    m_page->setPlaceholder(waiting);
    // The error text is left unnamed and unused: every failure shows the same wording.
    m_page->setFailurePanel([](const QString &, std::function<void()> retry) -> QWidget * {
        // The panel fills the screen without its app bar, so it carries its own way back.
        auto *holder = new QWidget;
        holder->setObjectName(QStringLiteral("timetableFailureHolder"));
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 24);
        auto *panel = new ServerState(QStringLiteral("Timetable unavailable"), QStringLiteral("Please try again after a moment."),
                                      kCalendarIcon, std::move(retry), QStringLiteral("Retry"));
        panel->setObjectName(QStringLiteral("timetableFailure"));
        column->addWidget(panel, 1);
        auto *back = new QPushButton(QStringLiteral("Back"), holder);
        back->setObjectName(QStringLiteral("timetableFailureBack"));
        back->setProperty("variant", QStringLiteral("text"));
        // With holder as the context object the connection ends with the panel. The navigator is
        // looked up at the click and may be null, in which case nothing happens.
        QObject::connect(back, &QPushButton::clicked, holder, [] {
            if (Navigator *navigator = Navigator::instance())
                navigator->pop();
        });
        column->addWidget(back, 0, Qt::AlignHCenter);
        return holder;
    });
    // Refresh (button and F5) loads everything again with the whole screen waiting, as every
    // other reload of this screen does.
    m_page->refreshAction()->setShortcuts({});
    // Must come before the load: show() ends in redraw(), which uses m_panel and m_saveButton
    // without testing them.
    buildChrome();
    // Token and permission are read anew at each load, so a reload follows a renewed sign-in or a
    // call of setCanManage().
    m_page->setLoad<Loaded>(
        [this] { return fetch(m_api, m_auth ? m_auth->accessToken().value_or(QString()) : QString(), m_canManage); },
        [this](Loaded &data) { return show(data); });
    m_page->load();
}

ClassTimetableGridScreen::~ClassTimetableGridScreen() = default;

void ClassTimetableGridScreen::buildChrome()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("timetableContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = makeTopBar(content, QStringLiteral("Class Timetable"), true);
    popOnBack(m_bar, this);
    m_refresh = new QAction(QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("refresh"));
    // The key is free because the page's own refresh action gave up its shortcuts; Qt treats one
    // key on two active actions as ambiguous and triggers neither.
    m_refresh->setShortcut(QKeySequence(Qt::Key_F5));
    m_refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut's context is measured from the widgets its action belongs to. Adding it to the
    // screen makes F5 work wherever the focus is inside the screen.
    addAction(m_refresh);
    connect(m_refresh, &QAction::triggered, this, &ClassTimetableGridScreen::refresh);
    m_bar->addAction(m_refresh, QStringLiteral("refresh-cw"));
    m_save = new QAction(QStringLiteral("Save timetable"), this);
    m_save->setObjectName(QStringLiteral("saveTimetable"));
    connect(m_save, &QAction::triggered, this, &ClassTimetableGridScreen::saveTimetableContent);
    m_saveButton = m_bar->addAction(m_save, QStringLiteral("save"));
    auto *menu = new QAction(QStringLiteral("More timetable options"), this);
    menu->setObjectName(QStringLiteral("timetableMenu"));
    connect(menu, &QAction::triggered, this, &ClassTimetableGridScreen::openMenu);
    m_menuButton = m_bar->addAction(menu, QStringLiteral("more-vertical"));
    column->addWidget(m_bar);

    m_panel = new TimetableGridPanel(content);
    connect(m_panel, &TimetableGridPanel::classFieldTapped, this,
            [this] { launch(selectClass(), QStringLiteral("timetable class choice")); });
    // A row of the grid is a day, so the row tool adds a day and a click on a day offers its
    // deletion; a column is a period.
    connect(m_panel, &TimetableGridPanel::rowToolClicked, this,
            [this] { launch(m_periodTools->addDay(), QStringLiteral("timetable row")); });
    connect(m_panel, &TimetableGridPanel::columnToolClicked, this,
            [this] { launch(m_periodTools->addColumn(), QStringLiteral("timetable column")); });
    connect(m_panel, &TimetableGridPanel::periodClicked, this, [this](const Json &period) { m_periodTools->editPeriod(period); });
    // The returned handle is dropped here; only the quick rows wait for the editor to close.
    connect(m_panel, &TimetableGridPanel::cellClicked, this, [this](const QString &day, const Json &period) { editCell(day, period); });
    connect(m_panel, &TimetableGridPanel::dayClicked, this, [this](const QString &day) {
        launch(m_periodTools->deleteDay(day), QStringLiteral("timetable row deletion"));
    });
    connect(m_panel, &TimetableGridPanel::setupRequested, this, &ClassTimetableGridScreen::setupPeriods);
    connect(m_panel, &TimetableGridPanel::refreshRequested, this, &ClassTimetableGridScreen::refresh);
    column->addWidget(m_panel, 1);
    m_page->setContent(content);
}

// Works on its arguments and locals alone, so it does not touch the screen's members while it
// waits. A change of m_canManage during a load therefore takes effect with the next one.
QCoro::Task<ClassTimetableGridScreen::Loaded> ClassTimetableGridScreen::fetch(std::shared_ptr<SchoolApiService> api,
                                                                             QString token, bool manager)
{
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    // The three lists are asked for together; the load waits for all of them.
    auto classes = api->getContentClasses(token);
    auto periods = api->getFeatureList(token, timetable::periodsPath());
    auto entries = api->getFeatureList(token, timetable::entriesPath());
    Loaded data;
    std::exception_ptr failure;
    // Keeps the first error only. Each task is awaited in its own try block, so one failure does
    // not end the function while the others still run. If periods and entries both fail, the error
    // of the periods is rethrown, once all three have ended.
    const auto take = [&failure](std::exception_ptr error) {
        if (!failure)
            failure = error;
    };
    try { data.classes = co_await std::move(classes); } catch (...) { take(std::current_exception()); }
    try { data.periods = co_await std::move(periods); } catch (...) { take(std::current_exception()); }
    try { data.entries = co_await std::move(entries); } catch (...) { take(std::current_exception()); }
    if (failure)
        std::rethrow_exception(failure);
    // Sorted here, before the board gets the list, so show() can take it over as it is.
    timetable::sortPeriods(data.periods);
    if (manager) {
        // The cell editor's lists; without them the grid still shows.
        auto subjects = api->getSubjects(token);
        auto teachers = api->getAdminUsers(token, QStringLiteral("teacher"));
        bool ok = true;
        try { data.subjects = co_await std::move(subjects); } catch (...) { ok = false; }
        try { data.teachers = co_await std::move(teachers); } catch (...) { ok = false; }
        // One failed list empties both: if the subjects arrive and the teachers fail, the subjects
        // are cleared too. The editor thus gets the results of both requests or of neither, and
        // the load itself still succeeds.
        if (!ok) {
            data.subjects.clear();
            data.teachers.clear();
        }
    }
    co_return data;
}

// Replaces the board's lists but keeps a class that is already selected, so a reload stays on it;
// the initial class is worked out only while none is selected. The result is true even for empty
// lists, which leaves it to the panel to present a board without classes or periods.
bool ClassTimetableGridScreen::show(Loaded &data)
{
    m_board.classes = std::move(data.classes);
    m_board.periods = std::move(data.periods);
    m_board.entries = std::move(data.entries);
    m_board.subjects = std::move(data.subjects);
    m_board.teachers = std::move(data.teachers);
    if (!m_board.selectedClassId) {
        const AppUser *user = m_auth && m_auth->user() ? &*m_auth->user() : nullptr;
        m_board.selectedClassId = timetable::initialClassId(m_board.classes, m_board.periods, m_board.entries, user);
    }
    // The day lists are kept per class, so they are read after the selection is settled and before
    // redraw() presents the board.
    std::tie(m_board.customDays, m_board.hiddenDays) = timetable::readDayLists(m_board.selectedClassId);
    redraw();
    return true;
}

// Draws from the board alone and requests nothing, so it can follow every change. The save button
// is updated here as well, which lets setCanManage() rely on this one call.
void ClassTimetableGridScreen::redraw()
{
    m_saveButton->setVisible(m_canManage);
    m_panel->present(m_board, m_canManage);
}

// Redraws without loading. Subjects and teachers are fetched for managers only, so after a change
// to managing they come with the next load.
void ClassTimetableGridScreen::setCanManage(bool canManage)
{
    if (canManage == m_canManage)
        return;
    m_canManage = canManage;
    m_periodTools->setManaging(canManage);
    redraw();
}

// A request made while a load is running is dropped, not queued.
void ClassTimetableGridScreen::refresh()
{
    if (m_page->isLoading())
        return;
    m_page->load();
}

// The menu is built anew at each opening, so its entries follow the present permission, and it
// deletes itself when closed. Those who may not manage get the share entry only.
void ClassTimetableGridScreen::openMenu()
{
    auto *menu = new ActionMenu(this);
    menu->setObjectName(QStringLiteral("timetableOptionsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Capturing by reference is fine because the helper is called only while this method runs;
    // each entry's action is moved into its connection and outlives the call.
    const auto item = [&](const QString &value, const QString &icon, const QString &text, std::function<void()> run) {
        QAction *action = menu->addIconAction(icon, text);
        action->setObjectName(QStringLiteral("timetableMenu_") + value);
        action->setData(value);
        connect(action, &QAction::triggered, this, std::move(run));
    };
    if (m_canManage) {
        item(QStringLiteral("setup"), QStringLiteral("grid"), QStringLiteral("Setup periods"), [this] { setupPeriods(); });
        item(QStringLiteral("quick_rows"), QStringLiteral("list"), QStringLiteral("Quick rows"),
             [this] { launch(openQuickRowsEditor(), QStringLiteral("quick rows")); });
    }
    // Model, class and label are read when the entry is chosen, so the image shows the grid as it
    // is then.
    item(QStringLiteral("share"), QStringLiteral("share-2"), QStringLiteral("Share timetable JPG"), [this] {
        m_fileActions->shareImage(*m_panel->model(), m_board.selectedClassId.has_value(), m_board.classLabel());
    });
    if (m_canManage) {
        item(QStringLiteral("import"), QStringLiteral("upload"), QStringLiteral("Import timetable"), [this] {
            // The import can finish after the screen has closed, so its callback holds a guarded
            // pointer.
            m_fileActions->importTimetable([self = QPointer<ClassTimetableGridScreen>(this)] {
                if (self)
                    self->refresh();
            });
        });
        item(QStringLiteral("export"), QStringLiteral("download"), QStringLiteral("Export timetable"), [this] {
            m_fileActions->exportTimetable();
        });
        item(QStringLiteral("info"), QStringLiteral("info"), QStringLiteral("Import info"), [this] {
            m_fileActions->showImportInfo();
        });
    }
    // Lines up the menu's right edge with the button's, just below it: a button 40 wide and a menu
    // 200 wide give x = 40 - 200 = -160 from the button's left. The size hint is taken last
    // because it depends on the entries.
    menu->popup(m_menuButton->mapToGlobal(QPoint(m_menuButton->width() - menu->sizeHint().width(), m_menuButton->height())));
}

void ClassTimetableGridScreen::saveTimetableContent()
{
    if (!m_canManage)
        return;
    // A selected class without shown periods counts as having no timetable yet, so it is refused
    // like a missing class.
    if (!m_board.selectedClassId || m_board.shownPeriods().empty()) {
        AppFeedback::showMessage(QStringLiteral("Create timetable before saving"), MessageKind::refusal);
        return;
    }
    // Cells, rows and columns are saved as they are edited: this reloads and confirms.
    refresh();
    AppFeedback::showMessage(QStringLiteral("Timetable content saved"), MessageKind::success);
}

// Lets the user pick a class and returns true only when one was picked. While a choice is open, a
// further call returns false at once, so two sheets cannot stack.
QCoro::Task<bool> ClassTimetableGridScreen::selectClass()
{
    if (m_choosingClass)
        co_return false;
    auto alive = guard(this);
    m_choosingClass = true;
    std::vector<ChoiceOption> options;
    for (const Json &row : m_board.classes) {
        // The id is what the choice returns, so a row without one cannot be offered and is left
        // out.
        if (const auto id = classRecord::id(row))
            options.push_back({QVariant::fromValue(*id), classRecord::label(row)});
    }
    ChoiceSheetSetup setup;
    setup.searchHint = QStringLiteral("Select Class");
    setup.namePrefix = QStringLiteral("timetableClass");
    // An invalid QVariant stands for no class selected yet.
    const QVariant current = m_board.selectedClassId ? QVariant::fromValue(*m_board.selectedClassId) : QVariant();
    const std::optional<QVariant> chosen = co_await pickChoice(std::move(options), current, std::move(setup));
    // The screen may be gone after the wait. Its flag is reset only once that is ruled out, and
    // before the cancelled case returns, or the class could not be chosen again.
    if (!alive)
        co_return false;
    m_choosingClass = false;
    if (!chosen)
        co_return false;
    m_board.showClass(chosen->toLongLong());
    redraw();
    co_return true;
}

// Answers at once when a class is selected and otherwise asks for one. It has its own flag because
// it waits around selectClass(): a second tool asking meanwhile gets false instead of continuing
// along with the first.
QCoro::Task<bool> ClassTimetableGridScreen::ensureClass()
{
    if (m_board.selectedClassId)
        co_return true;
    if (m_choosingForTool)
        co_return false;
    auto alive = guard(this);
    m_choosingForTool = true;
    // The result is ignored on purpose: what counts is whether the board has a class afterwards,
    // which the last line tests. If a choice opened from the class field is already showing, this
    // returns immediately and the answer is normally false.
    co_await selectClass();
    if (!alive)
        co_return false;
    m_choosingForTool = false;
    co_return m_board.selectedClassId.has_value();
}

// Returns the editor's handle so that a caller can wait for it to close, or an empty handle
// without permission; callers test isOpen() before waiting.
ModalHandle ClassTimetableGridScreen::editCell(const QString &day, const Json &period)
{
    if (!m_canManage)
        return {};
    return m_cellEditor->open(day, period);
}

void ClassTimetableGridScreen::setupPeriods()
{
    m_periodTools->openGenerator();
}

// This is the model the panel draws from, the same one that is handed over for the shared image.
TimetableGridModel *ClassTimetableGridScreen::gridModel() const
{
    return m_panel->model();
}

void ClassTimetableGridScreen::setLogoDeadline(int ms)
{
    m_fileActions->setLogoDeadline(ms);
}

} // namespace qb
