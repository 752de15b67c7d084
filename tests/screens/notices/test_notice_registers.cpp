// The four registers tried as a new user would, against the sample backend: a receptionist
// approves a gate pass with the parent's code after a wrong one is refused; an admin moves
// between the leave tabs and approves a teacher's leave; a parent sees only student leave and
// the codes of their own passes; an admin replies to feedback; a teacher deletes a circular.
// The leave screen changes its layout when the signed-in user changes.

#include "context/auth_provider.h"
#include "core/dialogs.h"
#include "core/navigator.h"
#include "screens/screen_fixture.h"
#include "workspace/feature_dialogs.h"
#include "workspace/feature_tile_view.h"
#include "screens/notices/notice_registers.h"
#include "services/api_config.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/navigation.h"
#include "support/sample_backend_client.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>

using namespace qb;
using namespace qb::test;

// A test signs in, opens one register's screen, waits for loaded(), and then compares tiles()
// before and after clicking. Tiles are found by id rather than by row, because an action can
// change the list. The helpers look up the workspace, list and dialog afresh on every call, so
// they follow whatever the navigator currently shows.
class NoticeRegistersTest : public QObject
{
    Q_OBJECT

    SampleBackendClient backend;
    FakePlatform fake{};
    // The screens are built with a reference to this provider, so it has to outlive the navigator
    // that holds them.
    std::unique_ptr<AuthProvider> auth;
    QPointer<Navigator> navigator;

    // The first call in a test creates the provider and waits for its own start-up loading to end.
    // Later calls reuse it, so a screen that is already open sees the change of user. The token
    // check turns a refused login into a test failure.
    void signIn(const char *email, const char *password)
    {
        if (!auth) {
            auth = std::make_unique<AuthProvider>();
            QVERIFY(QTest::qWaitFor([this] { return !auth->isLoading(); }, 10000));
        }
        awaitTask(auth->login(QString::fromLatin1(email), QString::fromLatin1(password)));
        QVERIFY(auth->accessToken());
    }
    // Opens the register's screen as a page over a stand-in home page.
    template <typename Build>
    void open(const QString &route, Build build)
    {
        // The QPointer does not own the navigator, so a test that opens a second screen has to
        // destroy the first navigator before this assignment replaces the pointer.
        navigator = new Navigator;
        navigator->addRoute(QStringLiteral("/home"), [](const RouteSettings &) { return standIn(QStringLiteral("/home")); });
        navigator->addRoute(route, [build](const RouteSettings &) -> QWidget * { return build(); });
        QVERIFY(showNavigator(navigator, QStringLiteral("/home"), QSize(1280, 720)));
        launch(navigator->push(route));
        QTRY_COMPARE(navigator->currentName(), route);
    }
    // LeaveScreen wraps its register, while the other routes show the register as the page itself.
    // The result is null when the page is neither.
    ModuleFeatureScreen *workspace() const
    {
        QWidget *page = navigator->currentPage();
        if (auto *leave = qobject_cast<LeaveScreen *>(page))
            return leave->workspace();
        return qobject_cast<ModuleFeatureScreen *>(page);
    }
    // Any state but loading counts, including empty, so callers still have to check the tiles or
    // the state. The workspace is fetched again on each poll, since a tab or user change may
    // replace it.
    bool loaded() const
    {
        return QTest::qWaitFor([this] {
            ModuleFeatureScreen *w = workspace();
            return w && w->state() != ModuleFeatureScreen::State::loading;
        }, 15000);
    }
    // Needs a workspace on the current page, so tests call loaded() first.
    FeatureTileView *list() const { return workspace()->listView(); }
    // "id status" of every tile, as listed.
    QStringList tiles() const
    {
        // A tile without a status is written with a dash, for example "3 -".
        QStringList rows;
        for (const FeatureTile &tile : list()->tileModel()->tiles())
            rows << tile.id + QLatin1Char(' ') + tile.status.value_or(QStringLiteral("-"));
        return rows;
    }
    // Gives -1 when no tile has the id, which the deletion test uses as proof that the tile has
    // gone.
    int rowOf(const QString &id) const
    {
        const QList<FeatureTile> &all = list()->tileModel()->tiles();
        for (int row = 0; row < all.size(); ++row)
            if (all.at(row).id == id)
                return row;
        return -1;
    }
    // The tile is scrolled into view before its rectangle is read, because scrolling moves it
    // within the viewport that receives the click. A null rectangle fails the test: the tile then
    // offers no such part to click.
    void clickPart(const QString &id, TilePart part)
    {
        const int row = rowOf(id);
        QVERIFY2(row >= 0, qPrintable(id));
        list()->scrollTo(list()->tileModel()->index(row));
        const QRect rect = list()->partRect(row, part);
        QVERIFY(!rect.isNull());
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // The menu is a popup of its own, so it is reached through the application's active popup.
    // Entries are matched by object name, which keeps the test independent of their wording, and
    // an absent entry fails the test.
    void chooseFromMenu(const QString &id, const QString &entry)
    {
        clickPart(id, TilePart::menu);
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        for (QAction *action : menu->actions()) {
            if (action->objectName() == entry) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no menu entry ") + entry));
    }
    // Gives an empty string while no toast is up, so the tests can poll it until the expected
    // message appears.
    static QString toastText()
    {
        QWidget *toast = AppFeedback::currentToast();
        auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
        return message ? message->text() : QString();
    }
    GatepassCodeDialog *codeDialog() const { return navigator->findChild<GatepassCodeDialog *>(); }
    // The dialog is awaited because it may open some time after the approve click. The helper only
    // presses verify; the caller checks whether the code was accepted.
    void enterCode(const QString &code)
    {
        QTRY_VERIFY(codeDialog());
        typeInto(codeDialog()->field(), code);
        click(codeDialog()->findChild<QPushButton *>(QStringLiteral("gatepassCodeVerify")));
    }
    // Clicks the tab as a user would instead of setting the index. The single layout has no tab
    // bar, so calling this there fails the test.
    void selectTab(int index)
    {
        auto *leave = qobject_cast<LeaveScreen *>(navigator->currentPage());
        QVERIFY(leave && leave->tabBar());
        QTest::mouseClick(leave->tabBar(), Qt::LeftButton, {}, leave->tabBar()->tabRect(index).center());
        QTRY_COMPARE(leave->tabBar()->currentIndex(), index);
    }

private slots:
    void init()
    {
        fake = installFakePlatform();
        QString error;
        QVERIFY2(backend.start({}, &error), qPrintable(error));
        // Comes after start(), as the address is taken from the running backend, and before any
        // test creates a provider or a screen.
        ApiConfig::setOverride(backend.base(), SampleBackendClient::kClientKey);
        // A long duration keeps each toast on screen while the tests poll for its text.
        AppFeedback::setToastDuration(60000);
        Dialogs::reset();
    }
    void cleanup()
    {
        // The navigator goes first, since its pages refer to the provider, and the backend stops
        // only after both are gone.
        destroyNavigator(navigator);
        auth.reset();
        backend.stop();
        ApiConfig::setOverride({}, {});
    }

    void receptionistApprovesAGatePassWithTheParentsCode()
    {
        signIn("reception@greenfield.example", "Reception@123");
        // A failed QVERIFY inside a helper leaves only that helper, so the test has to check for
        // the failure and stop by itself; otherwise it would go on without a session or a page.
        if (QTest::currentTestFailed())
            return;
        open(QStringLiteral("/gatepass"), [this] { return new ModuleFeatureScreen(registers::gatepass(), *auth); });
        if (QTest::currentTestFailed())
            return;
        QVERIFY(loaded());
        // Pending passes are listed ahead of the decided ones, so pass 4 comes before 2 and 3.
        QCOMPARE(tiles(), (QStringList{"1 pending", "4 pending", "2 approved", "3 rejected"}));
        const FeatureTile &pass = list()->tileModel()->tileAt(rowOf(QStringLiteral("1")));
        QVERIFY(pass.gatepass && pass.gatepass->approvalCode.isEmpty()); // the desk asks the parent
        QCOMPARE(pass.gatepass->studentName, QStringLiteral("Aarav Sharma"));

        clickPart(QStringLiteral("1"), TilePart::approve);
        // A wrong code must leave the pass pending, which is checked after the toast has shown
        // that the refusal arrived.
        enterCode(QStringLiteral("111111"));
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(toastText(), QStringLiteral("Invalid gatepass code. Ask the parent for the six-digit code."));
        QVERIFY(tiles().contains(QStringLiteral("1 pending")));

        // The second attempt starts from the tile again, so this also shows that the refused pass
        // can still be reviewed.
        clickPart(QStringLiteral("1"), TilePart::approve);
        // This is the code the parent is shown for pass 1 in
        // parentSeesStudentLeaveAndTheirCodes().
        enterCode(QStringLiteral("482913"));
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(toastText(), QStringLiteral("Request approved"));
        QTRY_VERIFY(tiles().contains(QStringLiteral("1 approved")));
        // Once approved, the pass no longer offers a review, even to the receptionist.
        QVERIFY(!list()->tileModel()->tileAt(rowOf(QStringLiteral("1"))).mayReview);
    }

    void adminMovesBetweenTheLeaveTabsAndApproves()
    {
        signIn("admin@greenfield.example", "Admin@123");
        if (QTest::currentTestFailed())
            return;
        // The screen is created inside the route's builder, so the builder hands it out through
        // this pointer, which turns null if the page is destroyed.
        QPointer<LeaveScreen> leave;
        open(QStringLiteral("/leave"), [this, &leave] { return leave = new LeaveScreen(*auth); });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(leave->layoutKind(), LeaveScreen::Layout::tabs);
        QCOMPARE(leave->tabBar()->tabText(0), QStringLiteral("Student"));
        QCOMPARE(leave->tabBar()->tabText(1), QStringLiteral("Teacher"));
        QCOMPARE(leave->tabBar()->currentIndex(), 0);
        QVERIFY(loaded());
        QCOMPARE(workspace()->config().title, QStringLiteral("Student Leave Request"));
        QCOMPARE(tiles().size(), 4);

        selectTab(1);
        if (QTest::currentTestFailed())
            return;
        // The new tab brings its own register, so loading is awaited again before the title and
        // the tiles are read.
        QVERIFY(loaded());
        QCOMPARE(workspace()->config().title, QStringLiteral("Teacher Leave Request"));
        QCOMPARE(tiles(), (QStringList{"1 pending", "2 approved", "3 rejected"}));
        QCOMPARE(list()->tileModel()->tileAt(0).title, QStringLiteral("Priya Verma (Teacher)"));
        clickPart(QStringLiteral("1"), TilePart::approve);
        // Unlike a gate pass, a leave request is approved by the click alone, with no code dialog
        // in between.
        QVERIFY(!codeDialog());
        QTRY_COMPARE(toastText(), QStringLiteral("Request approved"));
        QTRY_VERIFY(tiles().contains(QStringLiteral("1 approved")));

        // Back on "Student", its register is loaded again.
        selectTab(0);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(loaded());
        QCOMPARE(workspace()->config().title, QStringLiteral("Student Leave Request"));
        // Both registers contain an id 1, so the title and the count of 4 confirm that the student
        // list is back and not the teacher list of 3.
        QCOMPARE(tiles().size(), 4);
    }

    void parentSeesStudentLeaveAndTheirCodes()
    {
        signIn("rajesh.sharma@greenfield.example", "Parent@123");
        if (QTest::currentTestFailed())
            return;
        QPointer<LeaveScreen> leave;
        open(QStringLiteral("/leave"), [this, &leave] { return leave = new LeaveScreen(*auth); });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(leave->layoutKind(), LeaveScreen::Layout::single);
        QVERIFY(!leave->tabBar());
        QVERIFY(loaded());
        QCOMPARE(workspace()->config().title, QStringLiteral("Student Leave Request"));
        // The parent gets two of the four student requests that the admin sees, and may not review
        // the first.
        QCOMPARE(tiles(), (QStringList{"1 pending", "2 approved"}));
        QVERIFY(!list()->tileModel()->tileAt(0).mayReview);
        // Removes the leave page before open() makes another navigator. The provider stays, so the
        // parent is still signed in for the gate passes.
        destroyNavigator(navigator);

        open(QStringLiteral("/gatepass"), [this] { return new ModuleFeatureScreen(registers::gatepass(), *auth); });
        if (QTest::currentTestFailed())
            return;
        QVERIFY(loaded());
        QCOMPARE(tiles(), (QStringList{"1 pending", "2 approved"}));
        // The parent receives the codes of both passes, whereas for the receptionist the code of
        // pass 1 is empty.
        QCOMPARE(list()->tileModel()->tileAt(rowOf(QStringLiteral("1"))).gatepass->approvalCode, QStringLiteral("482913"));
        QCOMPARE(list()->tileModel()->tileAt(rowOf(QStringLiteral("2"))).gatepass->approvalCode, QStringLiteral("190374"));
        QVERIFY(!list()->tileModel()->tileAt(0).mayReview);
    }

    void adminRepliesToFeedback()
    {
        signIn("admin@greenfield.example", "Admin@123");
        if (QTest::currentTestFailed())
            return;
        open(QStringLiteral("/feedback"), [this] { return new ModuleFeatureScreen(registers::feedback(), *auth); });
        if (QTest::currentTestFailed())
            return;
        QVERIFY(loaded());
        QCOMPARE(tiles(), (QStringList{"3 Open", "2 Open", "1 Replied"}));
        // Feedback 2 is still open; feedback 1 already has a reply, so it could not show the
        // change of status.
        chooseFromMenu(QStringLiteral("2"), QStringLiteral("featureMenuReply"));
        QTRY_VERIFY(navigator->findChild<ReplyDialog *>());
        auto *dialog = navigator->findChild<ReplyDialog *>();
        QTest::keyClicks(dialog->findChild<QPlainTextEdit *>(QStringLiteral("replyField")),
                         QStringLiteral("The library will stay open till 5 pm from next week."));
        click(dialog->findChild<QPushButton *>(QStringLiteral("replySend")));
        QTRY_COMPARE(toastText(), QStringLiteral("Reply sent"));
        // The tile is polled separately from the toast, since the list may be updated later than
        // the message appears. The stored text is then compared in full.
        QTRY_VERIFY(tiles().contains(QStringLiteral("2 Replied")));
        QCOMPARE(list()->tileModel()->tileAt(rowOf(QStringLiteral("2"))).reply,
                 QStringLiteral("The library will stay open till 5 pm from next week."));
    }

    void teacherDeletesACircular()
    {
        signIn("priya.verma@greenfield.example", "Teacher@123");
        if (QTest::currentTestFailed())
            return;
        open(QStringLiteral("/circulars"), [this] { return new ModuleFeatureScreen(registers::circulars(), *auth); });
        if (QTest::currentTestFailed())
            return;
        QVERIFY(loaded());
        QCOMPARE(tiles().size(), 3);
        // The missing status is a real nullopt rather than an empty string; tiles() would list
        // this circular as "3 -".
        QCOMPARE(list()->tileModel()->tileAt(rowOf(QStringLiteral("3"))).status, std::nullopt); // not published
        chooseFromMenu(QStringLiteral("2"), QStringLiteral("featureMenuDelete"));
        QTRY_COMPARE(toastText(), QStringLiteral("Circulars deleted"));
        // The count falling from 3 to 2 shows that one circular went, and the lookup of id 2 shows
        // that it was the chosen one.
        QTRY_COMPARE(tiles().size(), 2);
        QCOMPARE(rowOf(QStringLiteral("2")), -1);
    }

    // The leave screen follows the signed-in user: tabs for the staff, the register alone for
    // everyone else and for no user.
    void leaveLayoutFollowsTheUser()
    {
        signIn("admin@greenfield.example", "Admin@123");
        if (QTest::currentTestFailed())
            return;
        QPointer<LeaveScreen> leave;
        open(QStringLiteral("/leave"), [this, &leave] { return leave = new LeaveScreen(*auth); });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(leave->layoutKind(), LeaveScreen::Layout::tabs);
        QVERIFY(loaded());
        // The user signs out while the screen is open, so the same LeaveScreen has to rebuild its
        // layout and drop the tab bar.
        awaitTask(auth->logout());
        QTRY_COMPARE(leave->layoutKind(), LeaveScreen::Layout::single);
        QVERIFY(!leave->tabBar());
        QVERIFY(loaded());
        QCOMPARE(workspace()->state(), ModuleFeatureScreen::State::empty); // no session: nothing asked
        // Reuses the provider the open screen is bound to; a new one would leave that screen
        // without the change of user.
        signIn("rajesh.sharma@greenfield.example", "Parent@123");
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(leave->layoutKind(), LeaveScreen::Layout::single);
        // The tiles are polled instead of calling loaded(), because the empty state left by the
        // sign-out would satisfy loaded() before the parent's requests arrive.
        QTRY_COMPARE(tiles(), (QStringList{"1 pending", "2 approved"}));
        awaitTask(auth->logout());
        signIn("priya.verma@greenfield.example", "Teacher@123");
        if (QTest::currentTestFailed())
            return;
        // A teacher counts as staff here: the tabs return, and the student register lists all 4
        // requests, as it does for the admin.
        QTRY_COMPARE(leave->layoutKind(), LeaveScreen::Layout::tabs);
        QVERIFY(leave->tabBar()->isVisible());
        QVERIFY(loaded());
        QCOMPARE(tiles().size(), 4);
    }
};

QB_TEST_MAIN(NoticeRegistersTest)
#include "test_notice_registers.moc"
