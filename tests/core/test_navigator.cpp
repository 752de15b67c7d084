/*
 * Drives a Navigator through pushes, pops, replacements and removals, and checks the route names,
 * the page shown, the pages still alive and the result handed to whoever awaits a push. A fresh
 * navigator is set up before every test and data row, with route factories that record the pages
 * they build, so a test can count the survivors. Later tests cover the back handler, modals and
 * floating widgets of the overlay, and a page closed while its request is in flight. Pages may die
 * through deferred deletion, so tests flush or wait for it before they look.
 */
#include "core/async.h"
#include "core/navigator.h"
#include "core/reply_finished.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/navigation.h"
#include "support/loopback_backend.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStackedWidget>

using namespace qb;

namespace {

// A page that loads something from the backend the way every screen does: a member coroutine,
// a guard taken before the first wait, the manager owned by an object and never a local.
struct LoadLog
{
    int resumed = 0; // the coroutine came back from its wait (and so its frame is freed)
    int touched = 0; // it went on to touch the page
};

class LoadingPage : public QLabel
{
public:
    // Who ends the request when the page closes. With ownedByPage the manager is a child and dies
    // with the page; with abortedOnClose the destructor aborts the reply first; with outlivesPage
    // nothing stops it, so the answer arrives after the page is gone.
    enum class Manager { ownedByPage, abortedOnClose, outlivesPage };

    // The shared manager is used for outlivesPage alone; the other two kinds ignore it and create
    // their own as a child of the page.
    LoadingPage(Manager kind, QNetworkAccessManager *shared, LoadLog *log)
        : m_kind(kind), m_log(log), m_manager(kind == Manager::outlivesPage ? shared : new QNetworkAccessManager(this))
    {
        setObjectName(QStringLiteral("loadingPage"));
    }

    ~LoadingPage() override
    {
        if (m_kind == Manager::abortedOnClose && m_reply)
            m_reply->abort(); // emits finished() from inside this destructor
    }

    // Counts in two places: resumed goes up however the wait ended, touched only if the page is
    // still there. A closed page must therefore leave 1 and 0, an open one 1 and 1.
    QCoro::Task<> load(QUrl url)
    {
        // Taken while the page surely exists; after the wait, this may already dangle and could
        // not be asked.
        auto alive = qb::guard(this);
        LoadLog *log = m_log; // the log outlives the page; a member read after the wait would not
        QNetworkReply *reply = m_manager->get(QNetworkRequest(url));
        m_reply = reply;
        const bool finished = co_await qb::replyFinished(reply);
        ++log->resumed;
        // From here to the end the page and the reply are used, and the reply may have died with
        // its manager, so a dead page has to leave now.
        if (!alive)
            co_return;
        ++log->touched;
        setText(finished ? QString::fromUtf8(reply->readAll()) : QStringLiteral("gone"));
        reply->deleteLater();
    }

private:
    Manager m_kind;
    LoadLog *m_log;
    QNetworkAccessManager *m_manager;
    // Becomes null once the reply is deleted, so the destructor does not abort a reply that has
    // already gone.
    QPointer<QNetworkReply> m_reply;
};

} // namespace

// Lets the enum be a column of test data. The macro specialises a template of the global
// namespace, so it stands between the two unnamed namespaces.
Q_DECLARE_METATYPE(LoadingPage::Manager)

namespace {

// The task starts at once and runs up to its wait, so the new page is already on the stack when
// this returns, and the test can go on to act on it. The name is taken by value because the
// coroutine's frame outlives the caller's temporary.
QCoro::Task<QVariant> pushAndWait(Navigator *navigator, QString name)
{
    // The way a screen opens another one and waits for its answer.
    const QVariant result = co_await navigator->push(name);
    co_return result;
}

} // namespace

class NavigatorTest : public QObject
{
    Q_OBJECT

    QPointer<Navigator> m_nav;
    QList<QPointer<QWidget>> m_built;   // every page a factory built
    QList<RouteSettings> m_unknownAsked; // what the unknown-route factory was asked

    // The object name doubles as the page's identity: tests compare it with route names and find
    // pages by it. The weak pointer kept in m_built turns null when the page is deleted.
    QWidget *page(const QString &objectName)
    {
        auto *label = new QLabel(objectName);
        label->setObjectName(objectName);
        m_built.append(label);
        return label;
    }

    // Keeps the route's arguments as a dynamic property, where a test can read them back from the
    // page.
    QWidget *pageFor(const RouteSettings &settings)
    {
        QWidget *built = page(settings.name);
        built->setProperty("arguments", settings.arguments);
        return built;
    }

    // A page waiting for its deferred deletion still counts as alive, so flush those events before
    // calling this.
    int alivePages() const
    {
        return static_cast<int>(std::count_if(m_built.cbegin(), m_built.cend(), [](const auto &p) { return !p.isNull(); }));
    }

private slots:
    void init()
    {
        // One test object serves all the tests, so records of the previous one have to go first.
        m_built.clear();
        m_unknownAsked.clear();
        m_nav = new Navigator;
        for (const QString name : {"/home", "/a", "/b", "/c"})
            m_nav->addRoute(name, [this](const RouteSettings &s) { return pageFor(s); });
        // A factory that returns null declines the route, which then goes to the unknown-route
        // factory just as a name missing from the table does.
        m_nav->addRoute(QStringLiteral("/refuses"), [](const RouteSettings &) { return nullptr; });
        m_nav->setUnknownRouteFactory([this](const RouteSettings &s) {
            m_unknownAsked.append(s);
            return page(QStringLiteral("fallbackHome"));
        });
        // The floating widget test computes its positions from this 800 by 600 size.
        QVERIFY(test::showNavigator(m_nav, QStringLiteral("/home"), QSize(800, 600)));
    }

    // Some tests delete the navigator themselves; m_nav is then already null when this runs.
    void cleanup() { test::destroyNavigator(m_nav); }

    void instanceIsClearedWithTheNavigator()
    {
        QCOMPARE(Navigator::instance(), m_nav.data());
        delete m_nav;
        QCOMPARE(Navigator::instance(), nullptr);
    }

    void stackOperations_data()
    {
        // Each step is "op argument"; keep/stop predicates are "first", "never" or a route name.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("push") << QStringList{"push /a", "push /b"} << QStringList{"/home", "/a", "/b"};
        QTest::newRow("pop") << QStringList{"push /a", "push /b", "pop"} << QStringList{"/home", "/a"};
        // The second pop finds the same single page as the first: neither may empty the stack.
        QTest::newRow("pop keeps the first page") << QStringList{"pop", "pop"} << QStringList{"/home"};
        QTest::newRow("replace the top") << QStringList{"push /a", "replace /b"} << QStringList{"/home", "/b"};
        QTest::newRow("replace the only page") << QStringList{"replace /b"} << QStringList{"/b"};
        QTest::newRow("push and remove until the first")
            << QStringList{"push /a", "push /b", "removeUntil /c first"} << QStringList{"/home", "/c"};
        QTest::newRow("push and remove until a name")
            << QStringList{"push /a", "push /b", "removeUntil /c /a"} << QStringList{"/home", "/a", "/c"};
        QTest::newRow("push and remove until never clears the stack")
            << QStringList{"push /a", "push /b", "removeUntil /c never"} << QStringList{"/c"};
        QTest::newRow("pop until the first") << QStringList{"push /a", "push /b", "popUntil first"}
                                              << QStringList{"/home"};
        QTest::newRow("pop until a name") << QStringList{"push /a", "push /b", "push /c", "popUntil /a"}
                                           << QStringList{"/home", "/a"};
        QTest::newRow("pop until never keeps the first page") << QStringList{"push /a", "popUntil never"}
                                                              << QStringList{"/home"};
        QTest::newRow("a page built directly") << QStringList{"pushWidget birthdayCard", "push /a", "pop"}
                                                << QStringList{"/home", "birthdayCard"};
    }
    // Plays the steps of a row, then checks three views of the outcome against each other: the
    // navigator's own names, the stacked widget on screen, and the pages that still exist.
    void stackOperations()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        // The word is captured by value because the returned predicate outlives the call that made
        // it.
        const auto predicate = [](const QString &what) -> RoutePredicate {
            if (what == "first")
                return [](const RouteEntry &e) { return e.isFirst(); };
            if (what == "never")
                return [](const RouteEntry &) { return false; };
            return [what](const RouteEntry &e) { return e.name == what; };
        };
        QStringList announced;
        // Connected after init has opened /home, so only changes made by the steps are recorded.
        connect(m_nav, &Navigator::currentChanged, this, [&announced](const QString &name) { announced << name; });
        for (const QString &step : steps) {
            // A step has two or three parts: "removeUntil /c first" splits into the operation, the
            // route to open and the word for the predicate, while "pop" stands alone.
            const QStringList parts = step.split(' ');
            const QString op = parts.at(0);
            if (op == "push")
                m_nav->push(parts.at(1));
            else if (op == "pushWidget")
                m_nav->pushWidget(page(parts.at(1)));
            else if (op == "pop")
                m_nav->pop();
            else if (op == "replace")
                m_nav->replace(parts.at(1));
            else if (op == "removeUntil")
                m_nav->pushAndRemoveUntil(parts.at(1), predicate(parts.at(2)));
            else if (op == "popUntil")
                m_nav->popUntil(predicate(parts.at(1)));
        }
        QCOMPARE(m_nav->names(), expected);
        QCOMPARE(m_nav->currentName(), expected.constLast());
        QCOMPARE(m_nav->canPop(), expected.size() > 1);
        // Popping the only page changes nothing, so such a row may have announced no page at all.
        if (!announced.isEmpty())
            QCOMPARE(announced.constLast(), expected.constLast());

        // The top page is the one shown; removed pages are deleted, pages on the stack are not.
        auto *stack = m_nav->findChild<QStackedWidget *>(QStringLiteral("pageStack"));
        QVERIFY(stack);
        QCOMPARE(stack->currentWidget(), m_nav->currentPage());
        QCOMPARE(m_nav->currentPage()->objectName(), expected.constLast());
        QVERIFY(m_nav->currentPage()->isVisible());
        QCOMPARE(stack->count(), expected.size());
        // Pages given to deleteLater go only when this event is delivered. In the row "push /a,
        // push /b, pop" three pages were built, and two must remain after it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(alivePages(), expected.size());
    }

    void pusherGetsTheResult_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("popped with a result") << "pop" << QVariant(QStringLiteral("saved"));
        QTest::newRow("popped by Esc") << "escape" << QVariant();
        QTest::newRow("replaced") << "replace" << QVariant();
        QTest::newRow("removed beneath a push") << "removeUntil" << QVariant();
        QTest::newRow("popped on the way down") << "popUntil" << QVariant();
        QTest::newRow("deleted by someone else") << "delete" << QVariant();
        QTest::newRow("navigator destroyed") << "destroy" << QVariant();
    }
    // However /a leaves the stack, the coroutine that pushed it must end: with the value given to
    // pop, or with an invalid QVariant for every other way.
    void pusherGetsTheResult()
    {
        QFETCH(QString, how);
        QFETCH(QVariant, expected);
        auto waiting = pushAndWait(m_nav, QStringLiteral("/a"));
        m_nav->push(QStringLiteral("/b")); // /a is no longer on top for every way but pop
        if (how == "pop") {
            // The first pop takes /b off; only the second reaches /a and carries the value its
            // pusher waits for.
            m_nav->pop();
            m_nav->pop(QStringLiteral("saved"));
        } else if (how == "escape") {
            // The page is looked up anew for each key: the first Esc goes to /b, the second to /a,
            // and both must travel up from the page to the navigator.
            QTest::keyClick(m_nav->currentPage(), Qt::Key_Escape);
            QTest::keyClick(m_nav->currentPage(), Qt::Key_Escape);
        } else if (how == "replace") {
            // Takes /b away so that the replacement falls on /a itself.
            m_nav->pop();
            m_nav->replace(QStringLiteral("/c"));
        } else if (how == "removeUntil") {
            m_nav->pushAndRemoveUntil(QStringLiteral("/c"), [](const RouteEntry &e) { return e.isFirst(); });
        } else if (how == "popUntil") {
            m_nav->popUntil([](const RouteEntry &e) { return e.name == "/home"; });
        } else if (how == "delete") {
            // Deletes /a behind the navigator's back while it lies under /b; its entry must leave
            // the stack without disturbing the others.
            delete m_nav->findChild<QWidget *>(QStringLiteral("/a"));
            QCOMPARE(m_nav->names(), (QStringList{"/home", "/b"}));
        } else if (how == "destroy") {
            delete m_nav;
        }
        const QVariant result = test::awaitTask(std::move(waiting));
        QCOMPARE(result, expected);
        // The "destroy" row has deleted the navigator, which leaves m_nav null.
        if (m_nav)
            QCOMPARE(m_nav->names().contains("/a"), false);
    }

    void unknownRoutesOpenTheFallback_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("not in the table") << "/no-such-screen";
        QTest::newRow("the route refuses") << "/refuses";
    }
    void unknownRoutesOpenTheFallback()
    {
        QFETCH(QString, name);
        const QVariant arguments(QVariantMap{{"id", 7}});
        m_nav->push(name, arguments);
        QCOMPARE(m_nav->currentPage()->objectName(), QStringLiteral("fallbackHome"));
        // The stack keeps the name that was asked for, although the page shown is the fallback's.
        QCOMPARE(m_nav->currentName(), name);
        QCOMPARE(m_unknownAsked.size(), 1);
        QCOMPARE(m_unknownAsked.at(0).name, name);
        QCOMPARE(m_unknownAsked.at(0).arguments, arguments);
    }

    void withoutFallbackAnUnknownRouteFailsAndChangesNothing()
    {
        m_nav->setUnknownRouteFactory(nullptr);
        m_nav->push(QStringLiteral("/a"));
        // The exception has to leave the call itself: one stored in a returned task that nobody
        // awaits would go unnoticed here.
        QVERIFY_THROWS_EXCEPTION(NavigationError, m_nav->push(QStringLiteral("/nowhere")));
        QVERIFY_THROWS_EXCEPTION(NavigationError, m_nav->replace(QStringLiteral("/nowhere")));
        QVERIFY_THROWS_EXCEPTION(NavigationError, m_nav->pushAndRemoveUntil(QStringLiteral("/nowhere"), {}));
        // The failed replace and removal must not have taken /a off before they found the route
        // missing.
        QCOMPARE(m_nav->names(), (QStringList{"/home", "/a"}));
    }

    void routeArgumentsReachThePage()
    {
        m_nav->push(QStringLiteral("/a"), QVariant(QStringLiteral("student-7")));
        QCOMPARE(m_nav->currentPage()->property("arguments").toString(), QStringLiteral("student-7"));
    }

    void escapeWaitsForAnOpenModal()
    {
        m_nav->push(QStringLiteral("/a"));
        auto *content = new QLabel(QStringLiteral("Are you sure?"));
        const ModalHandle dialog = m_nav->overlay()->openDialog(content);
        QTest::keyClick(m_nav, Qt::Key_Escape); // a key that reaches the navigator itself
        QCOMPARE(m_nav->names(), (QStringList{"/home", "/a"}));
        QTest::keyClick(content, Qt::Key_Escape); // the dialog's own Esc dismisses it
        QVERIFY(!dialog.isOpen());
        QCOMPARE(m_nav->names(), (QStringList{"/home", "/a"}));
        QTest::keyClick(m_nav, Qt::Key_Escape);
        QCOMPARE(m_nav->names(), QStringList{"/home"});
    }

    // A page's back handler answers Esc, the Back key and the mouse's back button in place of the
    // pop, so the pusher gets the page's own result; an open modal still takes Esc first.
    void backHandlerAnswersForItsPage_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc") << "escape";
        QTest::newRow("Back key") << "backKey";
        QTest::newRow("mouse back button") << "mouse";
    }
    void backHandlerAnswersForItsPage()
    {
        QFETCH(QString, how);
        auto waiting = pushAndWait(m_nav, QStringLiteral("/a"));
        QWidget *a = m_nav->currentPage();
        int asked = 0;
        // The handler replaces the default pop, so it has to pop by itself, and the value it
        // passes is what the waiting pusher receives.
        m_nav->setBackHandler(a, [this, &asked] {
            ++asked;
            m_nav->pop(QStringLiteral("closed by its page"));
        });
        const auto goBack = [this, &how] {
            if (how == "escape")
                QTest::keyClick(m_nav, Qt::Key_Escape);
            else if (how == "backKey")
                QTest::keyClick(m_nav, Qt::Key_Back);
            else
                QTest::mouseClick(m_nav, Qt::BackButton);
        };
        auto *content = new QLabel(QStringLiteral("Are you sure?"));
        const ModalHandle dialog = m_nav->overlay()->openDialog(content);
        goBack();
        QCOMPARE(asked, 0);
        QCOMPARE(m_nav->names(), (QStringList{"/home", "/a"}));
        // Closed explicitly, so that each row goes on without a modal, whatever its key or button
        // did to the dialog.
        dialog.close();
        goBack();
        QCOMPARE(asked, 1);
        QCOMPARE(test::awaitTask(std::move(waiting)), QVariant(QStringLiteral("closed by its page")));
        QCOMPARE(m_nav->names(), QStringList{"/home"});
    }

    void pagesWithoutBackHandlerPopAsBefore()
    {
        m_nav->push(QStringLiteral("/a"));
        QWidget *a = m_nav->currentPage();
        int asked = 0;
        // This handler only counts and never pops, which shows whether it was asked and that the
        // navigator does not pop on its own afterwards.
        m_nav->setBackHandler(a, [&asked] { ++asked; });
        auto waiting = pushAndWait(m_nav, QStringLiteral("/b")); // /b has none: Esc pops it
        QTest::keyClick(m_nav, Qt::Key_Escape);
        QCOMPARE(test::awaitTask(std::move(waiting)), QVariant());
        QCOMPARE(asked, 0);
        QTest::keyClick(m_nav, Qt::Key_Escape); // /a answers, and stays: its handler did not pop
        QCOMPARE(asked, 1);
        QCOMPARE(m_nav->names(), (QStringList{"/home", "/a"}));
        m_nav->setBackHandler(a, {}); // removed: Esc pops again
        QTest::keyClick(m_nav, Qt::Key_Escape);
        QCOMPARE(asked, 1);
        QCOMPARE(m_nav->names(), QStringList{"/home"});
    }

    void floatingWidgetsSitAtTheirEdgeAboveModals()
    {
        Overlay *overlay = m_nav->overlay();
        auto *toast = new QLabel(QStringLiteral("Saved"));
        toast->setObjectName(QStringLiteral("toast"));
        toast->setFixedSize(200, 40);
        auto *second = new QLabel(QStringLiteral("Also saved"));
        second->setFixedSize(100, 40);
        auto *snack = new QLabel(QStringLiteral("Undo"));
        snack->setFixedSize(300, 50);
        overlay->showOverlayWidget(toast, Qt::AlignTop | Qt::AlignHCenter);
        overlay->showOverlayWidget(second, Qt::AlignTop | Qt::AlignHCenter);
        overlay->showOverlayWidget(snack, Qt::AlignBottom | Qt::AlignHCenter, 24);
        // Centred in 800 pixels: (800 - 200) / 2 = 300, 16 below the top edge. The second widget
        // stacks 8 below the first, at 16 + 40 + 8 = 64, and the snack bar's bottom stays 24 above
        // the lower edge, so its top is at 526.
        QCOMPARE(toast->geometry(), QRect(300, 16, 200, 40));
        QCOMPARE(second->geometry(), QRect(350, 16 + 40 + 8, 100, 40));
        QCOMPARE(snack->geometry(), QRect(250, 600 - 24 - 50, 300, 50));

        overlay->openDialog(new QLabel(QStringLiteral("A dialog")));
        // The dialog opened after the toast, yet the topmost widget at the toast's centre must
        // still be the toast.
        QCOMPARE(m_nav->childAt(toast->geometry().center()), toast);

        // A resize must lay the widgets out again: (1000 - 200) / 2 = 400.
        m_nav->resize(1000, 700);
        QCOMPARE(toast->geometry(), QRect(400, 16, 200, 40));

        QPointer<QLabel> removed(toast);
        overlay->removeOverlayWidget(toast);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(removed.isNull());
        QCOMPARE(overlay->overlayWidgets().size(), 2);
        QCOMPARE(second->geometry().top(), 16); // the next one moves up to the edge
    }

    // A screen closed while its request is in flight neither crashes nor touches freed memory,
    // and its coroutine still ends (no frame is left waiting forever).
    void closedPageIgnoresItsLateReply_data()
    {
        QTest::addColumn<LoadingPage::Manager>("manager");
        QTest::addColumn<bool>("closePage");
        QTest::newRow("manager deleted with the page") << LoadingPage::Manager::ownedByPage << true;
        QTest::newRow("page aborts its request when closed") << LoadingPage::Manager::abortedOnClose << true;
        QTest::newRow("manager outlives the page") << LoadingPage::Manager::outlivesPage << true;
        QTest::newRow("page still open") << LoadingPage::Manager::ownedByPage << false;
    }
    void closedPageIgnoresItsLateReply()
    {
        QFETCH(LoadingPage::Manager, manager);
        QFETCH(bool, closePage);
        test::LoopbackBackend backend;
        auto reply = test::CannedReply::json(Json{{"ok", true}});
        reply.held = true; // answered once the page is gone
        backend.on("GET", QStringLiteral("/slow"), reply);
        QNetworkAccessManager shared;
        // The coroutine writes here through a plain pointer, even after its page has gone, so the
        // test waits below until it has resumed.
        LoadLog log;

        auto *page = new LoadingPage(manager, &shared, &log);
        QPointer<LoadingPage> pageGuard(page);
        m_nav->pushWidget(page);
        qb::launch(page->load(QUrl(backend.origin() + "/slow")), QStringLiteral("loading page"));
        // The request has to reach the server before the page closes, or nothing would be in
        // flight.
        QVERIFY(backend.waitForRequests(1));
        if (closePage) {
            QVERIFY(m_nav->pop());
            // The page may be deleted some time after the pop, so wait until it is really gone
            // before the reply is released.
            QTRY_VERIFY(pageGuard.isNull());
        }
        // The late reply goes out now; once the server has answered two more requests, it has
        // reached whichever client is still there.
        QCOMPARE(backend.releaseHeld(), 1);
        QVERIFY(backend.settle());
        // Exactly one resume is expected in every row, including those where the manager died with
        // the page or the reply was aborted.
        QTRY_COMPARE(log.resumed, 1);
        QCOMPARE(log.touched, closePage ? 0 : 1);
        if (!closePage)
            QCOMPARE(page->text(), QStringLiteral("{\"ok\":true}"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output is included at the end;
// without it the class would have no meta-object, through which QtTest finds the test slots.
QB_TEST_MAIN(NavigatorTest)
#include "test_navigator.moc"
