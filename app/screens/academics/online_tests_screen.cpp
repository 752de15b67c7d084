/*
 * Lists the online tests one day at a time and starts the actions on them: results, edit and
 * delete for a manager, attempt or review for a taker. A load puts the whole list into m_items,
 * and rebuild() then narrows it to m_selectedDate and m_pages, so changing the day or loading more
 * sends no request. Changes on the server come back only through m_page->load(), which ends in
 * showItems() and rebuild() again. The actions are coroutines; m_opening and m_sheetOpen keep a
 * second tap from starting another while one is under way. The page class at the end puts the top
 * bar around the workspace and wires its buttons to it.
 */
#include "screens/academics/online_tests_screen.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "screens/academics/day_pagers.h"
#include "screens/academics/online_test_attempt_screen.h"
#include "screens/academics/online_test_editor.h"
#include "screens/academics/online_test_rules.h"
#include "screens/academics/online_test_widgets.h"
#include "services/api_errors.h"
#include "services/school_api_paths.h"
#include "widgets/app_feedback.h"
#include "widgets/list_top.h"
#include "widgets/loading_page.h"
#include "widgets/save_routine.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qb {

using namespace onlineTests;

namespace {

constexpr char32_t kTestIcon = 0xE922; // book-open

} // namespace

// ---- The workspace ---------------------------------------------------------------------------------

OnlineTestsWorkspace::OnlineTestsWorkspace(AuthProvider &auth, QWidget *parent)
    : QWidget(parent)
    , m_auth(&auth)
    , m_api(auth.api())
    , m_selectedDate(QDate::currentDate())
{
    // A failed delete leaves the list as it was and names the failure.
    m_deleting = new RowRoutine(this);
    m_deleting->setFailureText([](std::exception_ptr error) { return failureText(error); });
    setObjectName(QStringLiteral("onlineTestsWorkspace"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_page = new LoadingPage(this);
    m_page->setObjectName(QStringLiteral("onlineTestsStack"));
    // Both arguments are ignored, so each failed load shows the same text and not its cause.
    m_page->setFailurePanel([](const QString &, std::function<void()>) -> QWidget * {
        auto *failed = new ServerState(QStringLiteral("No data available"), QStringLiteral("Please try again after a moment."), kTestIcon);
        failed->setObjectName(QStringLiteral("onlineTestsFailed"));
        return failed;
    });
    auto *empty = new ServerState(QStringLiteral("No tests yet"),
                                  QStringLiteral("Teachers can create MCQ tests. Students will see available tests here."), kTestIcon);
    empty->setObjectName(QStringLiteral("onlineTestsEmpty"));
    m_page->setEmptyPanel(empty);
    // The result is moved into m_items before showItems() runs, because rebuild() reads the
    // member. The returned false marks an empty list, the case the empty panel is for.
    m_page->setLoad<JsonList>([this] { return fetch(); }, [this](JsonList &items) {
        m_items = std::move(items);
        return showItems();
    });
    // The day and page count are reset before the new list arrives, so the rebuild() that follows
    // the refresh already shows today.
    connect(m_page, &LoadingPage::refreshStarting, this, [this] {
        m_pages = 1;
        m_selectedDate = QDate::currentDate();
    });

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("onlineTestsContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(10);
    m_pager = new OnlineDatePager(content);
    m_pager->setObjectName(QStringLiteral("onlineTestsPager"));
    column->addWidget(m_pager);
    m_scroll = new QScrollArea(content);
    m_scroll->setObjectName(QStringLiteral("onlineTestsList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    column->addWidget(m_scroll, 1);
    m_page->setContent(content);
    layout->addWidget(m_page);

    // The load comes last because rebuild() uses m_pager and m_scroll, which must exist by then.
    m_page->load();
}

OnlineTestsWorkspace::~OnlineTestsWorkspace() = default;

// With no signed-in user this is false, so the tiles are built as for a taker.
bool OnlineTestsWorkspace::isManager() const
{
    const auto &user = m_auth->user();
    return user && (user->role == UserRole::teacher || user->role == UserRole::admin);
}

// A missing token becomes an empty string, which the callers test for before they send anything.
QString OnlineTestsWorkspace::token() const
{
    return m_auth->accessToken().value_or(QString());
}

// Id "12" gives "/online-tests/12", and with below "results" it gives "/online-tests/12/results".
// Callers must check for an empty result before they use the path.
QString OnlineTestsWorkspace::testPath(const QString &id, const QString &below)
{
    // An empty id, "." or ".." cannot be one segment: the request layer reads "%2E%2E" as "..",
    // and "/online-tests/.." would reach "/api" itself. Such an id gives no path at all.
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        return {};
    // Only the id is escaped; below is appended as it stands, so it must already be valid path
    // text.
    QString path = QStringLiteral("/online-tests/") + api::seg(id);
    if (!below.isEmpty())
        path += QLatin1Char('/') + below;
    return path;
}

// The state is set before the load starts, since the rebuild() at its end reads it.
void OnlineTestsWorkspace::backToToday()
{
    m_pages = 1;
    m_selectedDate = QDate::currentDate();
    m_page->load();
}

// The jump to the top must be set up before backToToday() starts the load whose end it waits for.
// After an edit the scroll position is left alone.
void OnlineTestsWorkspace::savedFromEditor(bool edited)
{
    // A new test stands at the list's top: the list shows it when it comes back.
    if (!edited)
        showTopAtNextReload(m_page, &LoadingPage::loadFinished, m_scroll);
    backToToday();
}

// Unlike backToToday(), this does not itself touch the day or the page count.
void OnlineTestsWorkspace::reload()
{
    m_page->load();
}

// An empty token fails the load before any request is made. Token and m_api are copied into
// locals, so nothing of the widget is read once the request is waiting.
QCoro::Task<JsonList> OnlineTestsWorkspace::fetch()
{
    const QString t = token();
    if (t.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    auto api = m_api;
    co_return co_await api->getFeatureList(t, QStringLiteral("/online-tests"));
}

// False means there are no tests at all, and the tiles are then not rebuilt. A day without tests
// still returns true, and rebuild() shows the message for that day.
bool OnlineTestsWorkspace::showItems()
{
    if (m_items.empty())
        return false;
    rebuild();
    return true;
}

// The page count belongs to one day's list, so it starts again at 1. Months need no care: one day
// back from 1 March is the last day of February.
void OnlineTestsWorkspace::shiftSelectedDate(int days)
{
    m_pages = 1;
    m_selectedDate = m_selectedDate.addDays(days);
    rebuild();
}

// Builds the tile list from scratch out of m_items and swaps it in at the end; it never fetches.
void OnlineTestsWorkspace::rebuild()
{
    const std::vector<Json> day = testsOnDay(m_items, m_selectedDate);
    const QString label = dayLabel(m_selectedDate);
    m_pager->set(label, countLabel(int(day.size())), [this] { shiftSelectedDate(-1); }, [this] { shiftSelectedDate(1); });

    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("onlineTestTiles"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(10);
    if (day.empty()) {
        auto *none = new ServerState(QStringLiteral("No tests for ") + label, QStringLiteral("Use the date arrows to check another date."),
                                     kTestIcon, {}, std::nullopt, list);
        none->setObjectName(QStringLiteral("onlineTestsDayEmpty"));
        column->addWidget(none);
    }
    const bool manage = isManager();
    // The loop indexes day directly, so this count must not exceed day.size().
    const int shown = visibleCount(m_pages, int(day.size()));
    for (int i = 0; i < shown; ++i) {
        const Json &test = day[size_t(i)];
        const QString id = json::text(json::find(test, "id"));
        // The actions capture the test and id by value: day is a local and the next load replaces
        // m_items, while the tile stays clickable after this method returns.
        column->addWidget(new TestTile(
            test, manage, [this, test] { launch(openTest(test), QStringLiteral("open online test")); },
            [this, test] { launch(showEditTest(test), QStringLiteral("edit online test")); },
            [this, id] { launch(deleteTest(id), QStringLiteral("delete online test")); }, list));
    }
    if (const int more = remainingCount(m_pages, int(day.size())); more > 0) {
        auto *button = new QPushButton(QStringLiteral("Load more (%1)").arg(more), list);
        button->setObjectName(QStringLiteral("onlineTestsLoadMore"));
        setStyleProperty(button, "variant", QStringLiteral("outlined"));
        connect(button, &QPushButton::clicked, this, [this] {
            ++m_pages;
            rebuild();
        });
        column->addWidget(button);
    }
    column->addStretch(1);
    // setWidget() would delete the previous list at once, yet rebuild() can be running inside the
    // click of that list's own "Load more" button. Taking the widget out first and using
    // deleteLater() keeps the button alive until its handler has returned.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    m_scroll->setWidget(list);
}

// Called without arguments it opens the editor for a new test; showEditTest() passes the stored
// test and its questions.
QCoro::Task<> OnlineTestsWorkspace::showCreateTest(std::optional<Json> existing, std::vector<Json> existingQuestions)
{
    if (m_sheetOpen || token().isEmpty())
        co_return;
    QPointer<OnlineTestsWorkspace> self(this);
    // Set before the wait, so a second tap while the editor is open returns early above.
    m_sheetOpen = true;
    co_await OnlineTestEditor::open(this, token(), m_api, std::move(existing), std::move(existingQuestions));
    // The workspace can be destroyed while the editor is open, so the member is touched only if it
    // still exists.
    if (self)
        m_sheetOpen = false;
}

// Fetches the test's detail first, because the editor needs the questions, then hands over to
// showCreateTest().
QCoro::Task<> OnlineTestsWorkspace::showEditTest(Json test)
{
    const QString t = token();
    if (t.isEmpty() || m_sheetOpen || m_opening)
        co_return;
    QPointer<OnlineTestsWorkspace> self(this);
    auto api = m_api;
    const QString path = testPath(json::text(json::find(test, "id")));
    if (path.isEmpty())
        co_return;
    Json detail;
    m_opening = true;
    try {
        detail = co_await api->getFeatureDetail(t, path);
    } catch (...) {
        // Not only the backend's refusals: a lost connection is reported too.
        if (self) {
            m_opening = false;
            AppFeedback::showSnackBar(SnackBarRequest::plain(failureText(std::current_exception()), MessageKind::failure));
        }
        co_return;
    }
    if (!self)
        co_return;
    // m_opening covers just the request; from here on m_sheetOpen, set in showCreateTest(), blocks
    // a second editor.
    m_opening = false;
    const Json *stored = json::find(detail, "test");
    // The fetched copy is preferred; if the answer holds no "test" object, the row from the list
    // is used.
    Json existing = stored && stored->is_object() ? *stored : test;
    std::vector<Json> questions;
    // A missing or non-array list leaves the questions empty, and entries that are not objects are
    // skipped.
    if (const Json *list = json::find(detail, "questions"); list && list->is_array())
        for (const Json &q : *list)
            if (q.is_object())
                questions.push_back(q);
    co_await showCreateTest(std::move(existing), std::move(questions));
}

QCoro::Task<> OnlineTestsWorkspace::deleteTest(QString id)
{
    const QString t = token();
    const QString path = testPath(id);
    if (t.isEmpty() || path.isEmpty())
        co_return;
    // The request holds its own copies of api, token and path, so it does not depend on the
    // workspace's members.
    const auto work = [api = m_api, t, path] { return api->deleteFeatureItem(t, path); };
    // Anything but success leaves the list, the day and the page count as they are.
    if (co_await m_deleting->run(id, work))
        backToToday();
}

// A manager gets the results in a sheet, fetched first; a taker gets the attempt screen, which
// opens in review once the test has been attempted.
QCoro::Task<> OnlineTestsWorkspace::openTest(Json test)
{
    if (m_opening)
        co_return;
    QPointer<OnlineTestsWorkspace> self(this);
    const QString id = json::text(json::find(test, "id"));
    if (isManager()) {
        const QString t = token();
        if (t.isEmpty())
            co_return;
        auto api = m_api;
        const QString path = testPath(id, QStringLiteral("results"));
        if (path.isEmpty())
            co_return;
        JsonList results;
        m_opening = true;
        try {
            results = co_await api->getFeatureList(t, path);
        } catch (...) {
            if (self) {
                m_opening = false;
                AppFeedback::showSnackBar(SnackBarRequest::plain(failureText(std::current_exception()), MessageKind::failure));
            }
            co_return;
        }
        if (!self)
            co_return;
        m_opening = false;
        Navigator *nav = Navigator::instance();
        if (!nav || !nav->overlay())
            co_return;
        // Created only after the overlay is known to exist, since the sheet has no parent to
        // delete it until openSheet() is given it.
        auto *sheet = new ResultsSheet(std::move(results));
        const ModalHandle handle = nav->overlay()->openSheet(
            sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("resultsSheetScrim"), .heights = SheetHeights{0.6, 0.35, 0.92}});
        co_await handle.result();
        co_return;
    }
    Navigator *nav = Navigator::instance();
    if (!nav)
        co_return;
    const bool review = json::isTrue(json::find(test, "attempted"));
    // Here the flag stays set for as long as the attempt page is open, whereas the manager's
    // branch clears it before showing the sheet.
    m_opening = true;
    const QVariant result = co_await nav->pushWidget(new OnlineTestAttemptScreen(*m_auth, id, review),
                                                     QStringLiteral("/online-tests/attempt"));
    if (!self)
        co_return;
    m_opening = false;
    // An empty QVariant reads as false, so a page closed without a result causes no reload.
    if (result.toBool())
        reload();
}

// ---- The route's page ------------------------------------------------------------------------------

OnlineTestsScreen::OnlineTestsScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("onlineTestsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QFrame *bar = makeTopBar(this, QStringLiteral("Online Tests"), true);
    if (auto *back = bar->findChild<QAbstractButton *>(QStringLiteral("backButton")))
        connect(back, &QAbstractButton::clicked, this, [this] {
            // Pops only while this page is on top; otherwise a late click would close a different
            // page.
            if (Navigator *nav = Navigator::instance(); nav && nav->currentPage() == this)
                nav->pop();
        });
    m_workspace = new OnlineTestsWorkspace(auth, this);
    if (auto *row = qobject_cast<QHBoxLayout *>(bar->layout())) {
        auto *refresh = new QPushButton(QIcon(icons::pixmapByName(QStringLiteral("refresh-cw"), Palette::onFill.pick(), 18)), {}, bar);
        refresh->setObjectName(QStringLiteral("onlineTestsRefreshButton"));
        refresh->setToolTip(QStringLiteral("Refresh (F5)"));
        refresh->setFlat(true);
        // Refresh also returns to today and to the first page of tiles.
        connect(refresh, &QPushButton::clicked, m_workspace, &OnlineTestsWorkspace::backToToday);
        row->addWidget(refresh);
        m_add = new QPushButton(QIcon(icons::pixmapByName(QStringLiteral("plus"), Palette::onFill.pick(), 18)), QStringLiteral("Add"), bar);
        m_add->setObjectName(QStringLiteral("onlineTestsAddButton"));
        m_add->setFlat(true);
        // The workspace is the connection's context object, so the captured pointer is not used
        // after it is destroyed.
        connect(m_add, &QPushButton::clicked, m_workspace,
                [w = m_workspace] { launch(w->showCreateTest(), QStringLiteral("create online test")); });
        row->addWidget(m_add);
        // The role is read once, while the page is being built.
        m_add->setVisible(m_workspace->isManager());
    }
    layout->addWidget(bar);
    layout->addWidget(m_workspace, 1);
}

} // namespace qb
