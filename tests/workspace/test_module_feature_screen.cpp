// The module workspace's list against the loopback backend, driven as a user would: the
// loading, failure and empty panels, paging, search, bulk selection, every row of the list's
// lifecycle, the newest load winning, and a workspace closed while it waits.

#include "support/workspace_fixture.h"

#include "workspace/feature_detail_screen.h"
#include "widgets/unavailable_screen.h"
#include "workspace/feature_form_sheet.h"
#include "workspace/feature_registers.h"
#include "services/school_api_service.h"
#include "support/environment.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

using namespace qb;
using namespace qb::test;

// Drives the screen through the fixture f, which holds the backend, the session, the navigator and
// the open screen. A test sets the backend's answer, opens the workspace, clicks tiles or bar
// buttons and then compares both what is shown and how often the list was requested. The request
// count matters as much as the texts: paging and searching must work on loaded items, while
// reloads must ask exactly once.
class ModuleFeatureScreenTest : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;

    // Sets the answer for the list from now on. Tests call it again in mid-course to decide what
    // the next reload receives. A delay keeps the request open so that the state in between can be
    // observed.
    void serve(const std::vector<Json> &items, int delayMs = 0)
    {
        CannedReply reply = CannedReply::json(listReply(items));
        reply.delayMs = delayMs;
        f.backend->on("GET", QStringLiteral("/api/books"), reply);
    }
    // 25 books open on page 2 with book 25 selected.
    void openOnPageTwoWithSelection()
    {
        // The list shows ten tiles to a page, newest first, so row 0 is book 25 and row 10 is
        // "Load more". A failed check in here returns only from this helper, which is why its
        // callers ask currentTestFailed() before going on.
        serve(books(25));
        QVERIFY(f.openWorkspace(booksConfig()));
        QVERIFY(f.clickPart(10, TilePart::loadMore));
        QTRY_COMPARE(f.screen->page(), 2);
        QVERIFY(f.holdDown(0, [this] { return f.screen->selectMode(); }));
        QCOMPARE(f.screen->selectedIds(), QStringList{"25"});
    }
    QString labelText(const QString &name) const
    {
        auto *label = f.inScreen<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    QWidget *panel(const QString &name) const { return f.inScreen(name); }
    // Every text the screen shows in labels.
    QStringList shownTexts() const
    {
        QStringList texts;
        // The panels of other states may exist while hidden, so only visible labels count as
        // shown.
        for (QLabel *label : f.screen->findChildren<QLabel *>())
            if (label->isVisible())
                texts << label->text();
        return texts;
    }
    // Waits until a request sent now (after everything sent before) has been answered: replies
    // of the same delay sent earlier have been delivered by then.
    void barrier(int delayMs)
    {
        CannedReply reply = CannedReply::json(envelope(Json::array()));
        // The delay has to match that of the reply being waited out:
        // closedWhileLoadingTouchesNothing gives both 300 ms. With a shorter one this answer could
        // overtake the earlier reply and prove nothing.
        reply.delayMs = delayMs;
        f.backend->on("GET", QStringLiteral("/api/barrier"), reply);
        SchoolApiService api(RequestFunnel::makeClient());
        awaitTask(api.getFeatureList(f.accessToken(), QStringLiteral("/barrier")));
    }

private slots:
    // Admin is the starting role because it may add, delete and select in bulk. Tests of other
    // roles sign in again before they open the workspace.
    void init()
    {
        f.setUp();
        f.signIn("admin");
    }
    void cleanup() { f.tearDown(); }

    // ---- The gate pass's approval code ------------------------------------------------------

    // The backend here sends every pass with its code: the tile shows it to the parent who
    // asked for the pass (a parent of its student) and to nobody else.
    void gatepassCodeOnlyForTheRequestingParent_data()
    {
        QTest::addColumn<QByteArray>("role");
        // Kept as JSON source so that one column can hold both kinds of id: R"("s1")" parses to a
        // string, 12 to a number.
        QTest::addColumn<QByteArray>("studentId"); // JSON; empty: the pass names no student
        QTest::addColumn<QString>("code");
        QTest::newRow("admin, a reviewer") << QByteArray("admin") << QByteArray(R"("s1")") << "";
        QTest::newRow("receptionist, a reviewer") << QByteArray("receptionist") << QByteArray(R"("s1")") << "";
        QTest::newRow("teacher") << QByteArray("teacher") << QByteArray(R"("s1")") << "";
        QTest::newRow("librarian") << QByteArray("librarian") << QByteArray(R"("s1")") << "";
        QTest::newRow("security guard") << QByteArray("security_guard") << QByteArray(R"("s1")") << "";
        QTest::newRow("super admin, no student named") << QByteArray("super_admin") << QByteArray() << "";
        QTest::newRow("parent of the student") << QByteArray("parent") << QByteArray(R"("s2")") << "482913";
        QTest::newRow("parent, the id as a number") << QByteArray("parent") << QByteArray("12") << "";
        QTest::newRow("parent of another student") << QByteArray("parent") << QByteArray(R"("s9")") << "";
        // A pass that names no student cannot be tied to another family, so a parent sees its
        // code. The super admin row above has no student either and shows that the role is still
        // checked.
        QTest::newRow("parent, no student named") << QByteArray("parent") << QByteArray() << "482913";
    }
    void gatepassCodeOnlyForTheRequestingParent()
    {
        QFETCH(QByteArray, role);
        QFETCH(QByteArray, studentId);
        QFETCH(QString, code);
        // Replaces the admin session from init(). It has to happen before the workspace opens, as
        // the screen is then built for this role.
        f.signIn(role.constData());
        Json pass = Json{{"id", 41}, {"student_name", "Kabir"}, {"status", "pending"}, {"verification_code", "482913"}};
        // An empty column leaves the key out altogether, which is a different case from sending a
        // blank or null id.
        if (!studentId.isEmpty())
            pass["student_id"] = *parseJson(studentId);
        f.backend->on("GET", QStringLiteral("/api/gatepasses"), CannedReply::json(listReply({pass})));
        QVERIFY(f.openWorkspace(registers::gatepass()));
        QCOMPARE(f.screen->state(), ModuleFeatureScreen::State::content);
        // Checked first because the next line dereferences it.
        QVERIFY(f.tile(0).gatepass);
        QCOMPARE(f.tile(0).gatepass->approvalCode, code);
    }

    // ---- Panels ---------------------------------------------------------------------------

    void loadShowsProgressThenTiles()
    {
        serve(books(12), 300);
        // The second argument keeps openWorkspace from waiting for the load. Together with the 300
        // ms delay this leaves time to see the loading state before the tiles replace it.
        QVERIFY(f.openWorkspace(booksConfig(), false));
        QCOMPARE(f.screen->state(), ModuleFeatureScreen::State::loading);
        QVERIFY(panel(QStringLiteral("featureLoading"))->isVisible());
        QTRY_COMPARE(f.screen->state(), ModuleFeatureScreen::State::content);
        // Twelve books give ten tiles and a last row for the remaining 12 - 10 = 2. The order is
        // newest first.
        QCOMPARE(f.shownTitles(), (QStringList{"Book 12", "Book 11", "Book 10", "Book 9", "Book 8", "Book 7", "Book 6",
                                               "Book 5", "Book 4", "Book 3", "Load more (2)"}));
        const RecordedRequest *request = f.lastTo(QStringLiteral("/api/books"));
        QVERIFY(request);
        QCOMPARE(request->header("authorization"), "Bearer " + f.accessToken().toUtf8());
        QCOMPARE(labelText(QStringLiteral("appBarTitle")), QStringLiteral("Library Books"));
        // The count covers all matches and not just the ten on the page.
        QCOMPARE(labelText(QStringLiteral("featureFoundCount")), QStringLiteral("12 found"));
    }

    void failurePanelHidesTheError_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error with a message") << 500 << QByteArray(R"({"message":"Database exploded"})");
        // The HTTP status says success here, so the failure has to be recognised from the
        // envelope's success flag.
        QTest::newRow("refusal in the envelope") << 200 << QByteArray(R"({"success":false,"message":"Database exploded"})");
        QTest::newRow("not JSON") << 502 << QByteArray("<html>Database exploded</html>");
    }
    void failurePanelHidesTheError()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // All bodies are announced as JSON, even the HTML one, so in that row it is the parsing
        // that has to fail and not the content type.
        f.backend->on("GET", QStringLiteral("/api/books"), CannedReply::text(body, status, "application/json"));
        QVERIFY(f.openWorkspace(booksConfig()));
        QCOMPARE(f.screen->state(), ModuleFeatureScreen::State::failed);
        QWidget *failure = panel(QStringLiteral("featureFailure"));
        QVERIFY(failure->isVisible());
        QCOMPARE(failure->findChild<QLabel *>(QStringLiteral("serverStateTitle"))->text(), QStringLiteral("No data available"));
        QCOMPARE(failure->findChild<QLabel *>(QStringLiteral("serverStateMessage"))->text(),
                 QStringLiteral("Please try again after a moment."));
        // Searches the whole screen and not just the panel, as the message could also leak into a
        // bar or a hint. Each of the three bodies contains "exploded", so one word covers all
        // rows.
        for (const QString &text : shownTexts())
            QVERIFY2(!text.contains(QLatin1String("exploded")), qPrintable(text));
        QVERIFY(!f.inScreen(QStringLiteral("featureSearchRow"))->isVisible());

        // The good answer is set before the click, because the button sends its request at once.
        serve(books(3));
        click(failure->findChild<QPushButton *>(QStringLiteral("serverStateAction")));
        QTRY_COMPARE(f.screen->state(), ModuleFeatureScreen::State::content);
        // One failed load and one retry: the button asks exactly once.
        QCOMPARE(f.listRequests(), 2);
        QCOMPARE(f.shownTitles(), (QStringList{"Book 3", "Book 2", "Book 1"}));
    }

    void emptyPanel()
    {
        serve({});
        QVERIFY(f.openWorkspace(booksConfig()));
        // An empty answer is a state of its own, apart from a failure: it has its own panel and
        // wording, though both offer a button that loads again.
        QCOMPARE(f.screen->state(), ModuleFeatureScreen::State::empty);
        QWidget *empty = panel(QStringLiteral("featureEmpty"));
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->findChild<QLabel *>(QStringLiteral("serverStateTitle"))->text(), QStringLiteral("No library books yet"));
        QCOMPARE(empty->findChild<QLabel *>(QStringLiteral("serverStateMessage"))->text(),
                 QStringLiteral("Books added by the library appear here."));
        QVERIFY(!f.inScreen(QStringLiteral("featureSearchRow"))->isVisible());
        serve(books(1));
        click(empty->findChild<QPushButton *>(QStringLiteral("serverStateAction")));
        QTRY_COMPARE(f.shownTitles(), QStringList{"Book 1"});
        QCOMPARE(f.listRequests(), 2);
    }

    // Without a session the list is empty at once and nothing is asked of the backend.
    void noRequestWithoutToken()
    {
        for (const QString &key : {kUserKey, kAccessKey, kRefreshKey})
            f.secure->values.remove(key);
        f.auth = f.restored(); // nothing stored: signed out
        QVERIFY(!f.auth->accessToken());
        // Requests made while signing in would otherwise be mixed up with those the screen might
        // send.
        f.backend->clearRequests();
        // Books are available on purpose: if the screen asked in spite of the missing token, tiles
        // would appear and the state would not be empty.
        serve(books(3));
        QVERIFY(f.openWorkspace(booksConfig()));
        QCOMPARE(f.screen->state(), ModuleFeatureScreen::State::empty);
        QCOMPARE(f.listRequests(), 0);
        QVERIFY(!f.barButton(QStringLiteral("featureAdd"))->isVisible());
        QVERIFY(!f.barButton(QStringLiteral("featureSelectToggle"))->isVisible());
        // Refresh with no token still asks nothing.
        click(f.barButton(QStringLiteral("featureRefresh")));
        QCOMPARE(f.screen->state(), ModuleFeatureScreen::State::empty);
        // A wrongly sent request would reach the backend only a little later, so things have to
        // calm down before the count means anything.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.listRequests(), 0);
    }

    // ---- Paging, search -------------------------------------------------------------------

    void loadMoreAddsPagesWithoutAsking()
    {
        serve(books(25));
        QVERIFY(f.openWorkspace(booksConfig()));
        // Ten tiles and the "Load more" row make 11. The second page gives 20 + 1 = 21 rows, and
        // the third shows all 25 books without that row.
        QCOMPARE(f.rows(), 11);
        QCOMPARE(f.shownTitles().constLast(), QStringLiteral("Load more (15)"));
        QVERIFY(f.clickPart(10, TilePart::loadMore));
        QTRY_COMPARE(f.rows(), 21);
        QCOMPARE(f.shownTitles().constLast(), QStringLiteral("Load more (5)"));
        QVERIFY(f.clickPart(20, TilePart::loadMore));
        QTRY_COMPARE(f.rows(), 25);
        QCOMPARE(f.shownTitles().constLast(), QStringLiteral("Book 1"));
        QCOMPARE(f.screen->page(), 3);
        // The whole list came with the first answer, so turning pages must not send another
        // request.
        QCOMPARE(f.listRequests(), 1);
    }

    void searchResetsPagingAndSelection()
    {
        openOnPageTwoWithSelection();
        // A failed check inside the helper does not end this test, so it has to stop itself here;
        // the steps below rely on the page and selection the helper prepares.
        if (QTest::currentTestFailed())
            return;
        auto *search = f.inScreen<QLineEdit>(QStringLiteral("featureSearchField"));
        QCOMPARE(search->placeholderText(), QStringLiteral("Search books"));
        QVERIFY(!f.inScreen(QStringLiteral("featureSearchClear"))->isVisible());
        // The leading space and the capitals are deliberate: the query is trimmed and compared
        // without regard to case.
        typeInto(search, QStringLiteral(" BOOK 1"));
        QCOMPARE(f.screen->page(), 1);
        QVERIFY(!f.screen->selectMode());
        QVERIFY(f.screen->selectedIds().isEmpty());
        // Book 1 and Book 10 … 19: eleven matches, ten shown.
        QCOMPARE(labelText(QStringLiteral("featureFoundCount")), QStringLiteral("11 found"));
        QCOMPARE(f.shownTitles().constFirst(), QStringLiteral("Book 19"));
        QCOMPARE(f.shownTitles().constLast(), QStringLiteral("Load more (1)"));

        typeInto(search, QStringLiteral("atlas"));
        QCOMPARE(labelText(QStringLiteral("featureFoundCount")), QStringLiteral("0 found"));
        QCOMPARE(f.rows(), 0);
        // No match is not the same as no items. The screen stays in the content state and keeps
        // the search row, otherwise there would be no field left in which to change the query.
        QCOMPARE(f.screen->state(), ModuleFeatureScreen::State::content);
        QVERIFY(f.inScreen(QStringLiteral("featureSearchRow"))->isVisible());

        // Selecting, then clearing the field: back to everything, selection gone.
        click(f.inScreen(QStringLiteral("featureSearchClear")));
        QCOMPARE(search->text(), QString());
        QCOMPARE(labelText(QStringLiteral("featureFoundCount")), QStringLiteral("25 found"));
        // Selects again so that the next query has something to drop: the reset belongs to each
        // change of the search and not just to the first.
        QVERIFY(f.holdDown(0, [this] { return f.screen->selectMode(); }));
        typeInto(search, QStringLiteral("Book 2"));
        QVERIFY(!f.screen->selectMode());
        QVERIFY(f.screen->selectedIds().isEmpty());
        QCOMPARE(f.listRequests(), 1); // searching never asks the backend
    }

    // Search keys without the search row: no row, nothing filtered.
    void searchKeysWithoutSearchRow()
    {
        serve(books(3));
        FeatureScreenConfig config = booksConfig();
        // The config still has its search keys, so this shows that the row depends on the flag
        // alone.
        config.searchBar = false;
        QVERIFY(f.openWorkspace(config));
        QVERIFY(!f.inScreen(QStringLiteral("featureSearchRow"))->isVisible());
        QCOMPARE(f.rows(), 3);
    }

    // ---- Selection ------------------------------------------------------------------------

    void bulkSelection()
    {
        std::vector<Json> list = books(12);
        // An item without an id, with a date that sorts it to the top. It therefore sits in row 0
        // and moves book 12 to row 1, which the row numbers below rely on.
        list.push_back(bookItem(0, QStringLiteral("Loose sheet"), QStringLiteral("2026-01-01T00:00:00")));
        serve(list);
        QVERIFY(f.openWorkspace(booksConfig()));
        QCOMPARE(f.shownTitles().constFirst(), QStringLiteral("Loose sheet"));
        QToolButton *toggle = f.barButton(QStringLiteral("featureSelectToggle"));
        QVERIFY(toggle->isVisible());
        QCOMPARE(toggle->text(), QStringLiteral("Select"));
        QVERIFY(!f.inScreen(QStringLiteral("featureBulkBar"))->isVisible());

        // A long press on an item without an id does nothing.
        QVERIFY(!f.holdDown(0, [this] { return f.screen->selectMode(); }));

        // A long press selects; check boxes and taps add and take out.
        QVERIFY(f.holdDown(1, [this] { return f.screen->selectMode(); }));
        QCOMPARE(f.screen->selectedIds(), QStringList{"12"});
        QVERIFY(f.inScreen(QStringLiteral("featureBulkBar"))->isVisible());
        // The list holds 13 items, but only the 12 with an id can be selected, so the total leaves
        // the loose sheet out.
        QCOMPARE(labelText(QStringLiteral("featureBulkCount")), QStringLiteral("1 selected of 12"));
        QCOMPARE(toggle->text(), QStringLiteral("Cancel"));
        QVERIFY(f.tile(1).selectMode && f.tile(1).selected);
        QVERIFY(f.clickPart(2, TilePart::checkBox));
        // Ids are kept in the order in which they were picked, not in the order of the list.
        QTRY_COMPARE(f.screen->selectedIds(), (QStringList{"12", "11"}));
        QVERIFY(f.clickPart(3, TilePart::card));
        QTRY_COMPARE(f.screen->selectedIds(), (QStringList{"12", "11", "10"}));
        // In select mode a tap on a card toggles it instead of opening the detail page, so tapping
        // book 12 again takes it out and leaves the order of the others as it was.
        QVERIFY(f.clickPart(1, TilePart::card));
        QTRY_COMPARE(f.screen->selectedIds(), (QStringList{"11", "10"}));
        QCOMPARE(labelText(QStringLiteral("featureBulkCount")), QStringLiteral("2 selected of 12"));
        // The item without an id has a check box that cannot be ticked.
        QVERIFY(f.tile(0).selectMode && !f.tile(0).checkable());
        QVERIFY(f.clickPart(0, TilePart::checkBox));
        QCOMPARE(f.screen->selectedIds(), (QStringList{"11", "10"}));

        // "Select All" takes every match with an id, shown or not; "Clear" ends select mode.
        click(f.inScreen(QStringLiteral("featureSelectAll")));
        QCOMPARE(f.screen->selectedIds().size(), 12);
        // The first page shows the loose sheet and books 12 to 4, so books 3 to 1 are selected
        // without being on screen.
        QVERIFY(f.screen->selectedIds().contains(QStringLiteral("1"))); // on the second page
        QCOMPARE(labelText(QStringLiteral("featureBulkCount")), QStringLiteral("12 selected of 12"));
        click(f.inScreen(QStringLiteral("featureClearSelection")));
        QVERIFY(!f.screen->selectMode());
        QVERIFY(f.screen->selectedIds().isEmpty());
        QVERIFY(!f.inScreen(QStringLiteral("featureBulkBar"))->isVisible());
        QVERIFY(!f.tile(1).selectMode);

        // "Select" turns select mode on with nothing selected: "Delete" waits for a selection.
        click(toggle);
        // Select mode without a selection exists only when entered through this button. Taking out
        // the last item further down ends the mode instead.
        QVERIFY(f.screen->selectMode());
        QVERIFY(!f.inScreen<QPushButton>(QStringLiteral("featureBulkDelete"))->isEnabled());
        QVERIFY(f.clickPart(1, TilePart::checkBox));
        QTRY_VERIFY(f.inScreen<QPushButton>(QStringLiteral("featureBulkDelete"))->isEnabled());
        // Unticking the last one ends select mode.
        QVERIFY(f.clickPart(1, TilePart::checkBox));
        QTRY_VERIFY(!f.screen->selectMode());
        // Two clicks in a row go in and out again, so the button also ends a select mode in which
        // nothing was ever picked.
        click(toggle);
        click(toggle);
        QVERIFY(!f.screen->selectMode());
        QCOMPARE(toggle->text(), QStringLiteral("Select"));
    }

    // Who may delete but has no bulk selection: "Delete" in the menu, nothing else.
    void deleteWithoutBulkSelection()
    {
        serve(books(3));
        FeatureScreenConfig config = booksConfig();
        config.bulkSelect = false;
        QVERIFY(f.openWorkspace(config));
        QVERIFY(!f.barButton(QStringLiteral("featureSelectToggle"))->isVisible());
        QVERIFY(!f.holdDown(0, [this] { return f.screen->selectMode(); }));
        // A negative x from pointOf means that the tile does not have this part, so there is no
        // check box to click.
        QVERIFY(f.pointOf(0, TilePart::checkBox).x() < 0);
        QCOMPARE(f.openMenu(0), QStringList{"featureMenuDelete"});
        // openMenu leaves the menu open after reading its entries. It is closed here so that it
        // does not stay up during the teardown.
        QApplication::activePopupWidget()->close();
    }

    // A role that may not delete sees no selection at all, and no menu.
    void noSelectionWithoutDeleteRight()
    {
        // This role may add but not delete, which separates the two rights: "Add" stays visible
        // while the toggle, the long press, the menu and the check box are all gone.
        f.signIn("librarian");
        serve(books(3));
        QVERIFY(f.openWorkspace(booksConfig()));
        QVERIFY(!f.barButton(QStringLiteral("featureSelectToggle"))->isVisible());
        QVERIFY(f.barButton(QStringLiteral("featureAdd"))->isVisible());
        QVERIFY(!f.holdDown(0, [this] { return f.screen->selectMode(); }));
        QVERIFY(f.pointOf(0, TilePart::menu).x() < 0);
        QVERIFY(f.pointOf(0, TilePart::checkBox).x() < 0);
    }

    // ---- Lifecycle ------------------------------------------------------------------------

    void refreshKeepsSelection()
    {
        openOnPageTwoWithSelection();
        if (QTest::currentTestFailed())
            return;
        click(f.barButton(QStringLiteral("featureRefresh")));
        // The count is awaited before the state: right after the click the old content may still
        // be up, and a check of the state alone could pass before the reload has begun.
        QTRY_COMPARE(f.listRequests(), 2);
        QTRY_COMPARE(f.screen->state(), ModuleFeatureScreen::State::content);
        QCOMPARE(f.screen->page(), 1);
        // The Refresh button goes back to page one but keeps the selection, in contrast to F5 in
        // the next test.
        QVERIFY(f.screen->selectMode());
        QCOMPARE(f.screen->selectedIds(), QStringList{"25"});
        QCOMPARE(f.rows(), 11);
    }

    void f5EndsSelection()
    {
        openOnPageTwoWithSelection();
        if (QTest::currentTestFailed())
            return;
        serve(books(25), 300);
        // The state stays "content" during the whole reload and so cannot tell when it ends. The
        // signal can, and the spy has to be in place before the key is pressed.
        QSignalSpy finished(f.screen.data(), &ModuleFeatureScreen::loadFinished);
        QTest::keyClick(f.screen, Qt::Key_F5);
        // The selection goes at once; the tiles stay until the new items arrive.
        QVERIFY(!f.screen->selectMode());
        QVERIFY(!f.inScreen(QStringLiteral("featureBulkBar"))->isVisible());
        QCOMPARE(f.screen->state(), ModuleFeatureScreen::State::content);
        // Page two had 21 rows, so 11 rows before the answer arrives mean that the page is reset
        // together with the selection and not by the new items.
        QCOMPARE(f.rows(), 11);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(f.listRequests(), 2);
        QCOMPARE(f.screen->state(), ModuleFeatureScreen::State::content);
        QCOMPARE(f.screen->page(), 1);
        QVERIFY(!f.screen->selectMode());
        QVERIFY(f.screen->selectedIds().isEmpty());
    }

    void retryStartsFromPageOne()
    {
        openOnPageTwoWithSelection();
        if (QTest::currentTestFailed())
            return;
        // Makes the refresh fail after the page and the selection are set up, to see what of them
        // survives a failure followed by a retry.
        f.backend->on("GET", QStringLiteral("/api/books"), CannedReply::json(Json::object(), 500));
        click(f.barButton(QStringLiteral("featureRefresh")));
        QTRY_COMPARE(f.screen->state(), ModuleFeatureScreen::State::failed);
        serve(books(25));
        click(panel(QStringLiteral("featureFailure"))->findChild<QPushButton *>(QStringLiteral("serverStateAction")));
        QTRY_COMPARE(f.screen->state(), ModuleFeatureScreen::State::content);
        QCOMPARE(f.screen->page(), 1);
        // The selection outlives both the failed load and the retry, because book 25 is in the
        // list again.
        QCOMPARE(f.screen->selectedIds(), QStringList{"25"});
        // The opening load, the failed refresh and the retry make three.
        QCOMPARE(f.listRequests(), 3);
    }

    void extraActionReloads()
    {
        serve(books(25));
        FeatureScreenConfig config = booksConfig();
        // The config receives the bar and a reload callback and returns the widgets to place. The
        // lambda keeps a copy of the callback, since the click comes long after this function has
        // returned, and the button as context object ends the connection with the button.
        config.extraActions = [](QWidget *bar, std::function<void()> reload) {
            auto *button = new QToolButton(bar);
            button->setObjectName(QStringLiteral("booksExtra"));
            button->setText(QStringLiteral("Sync"));
            QObject::connect(button, &QToolButton::clicked, button, [reload] { reload(); });
            return QList<QWidget *>{button};
        };
        QVERIFY(f.openWorkspace(config));
        // In the bar: Refresh, the extra controls, Select, Add.
        QWidget *bar = f.inScreen(QStringLiteral("appBar"));
        QStringList order;
        // Compares the x positions, because the order of the children in the object tree says
        // nothing about their order on screen.
        for (const QString &name : QStringList{"featureRefresh", "booksExtra", "featureSelectToggle", "featureAdd"})
            order << QString::number(bar->findChild<QWidget *>(name)->x());
        QVERIFY(order.at(0).toInt() < order.at(1).toInt() && order.at(1).toInt() < order.at(2).toInt()
                && order.at(2).toInt() < order.at(3).toInt());

        // Starts from page two with a selection, so that the checks below can tell a reload that
        // returns to page one from one that did nothing.
        QVERIFY(f.clickPart(10, TilePart::loadMore));
        QVERIFY(f.holdDown(0, [this] { return f.screen->selectMode(); }));
        click(bar->findChild<QToolButton *>(QStringLiteral("booksExtra")));
        QTRY_COMPARE(f.listRequests(), 2);
        QTRY_COMPARE(f.screen->state(), ModuleFeatureScreen::State::content);
        QCOMPARE(f.screen->page(), 1);
        QCOMPARE(f.screen->selectedIds(), QStringList{"25"});
    }

    void newTokenReloads()
    {
        openOnPageTwoWithSelection();
        if (QTest::currentTestFailed())
            return;
        // Has to differ from the current token: the reload is triggered by the change, and the
        // header check below tells the two tokens apart.
        const QString fresh = f.token(QStringLiteral("fresh"));
        f.backend->on("POST", QStringLiteral("/api/auth/login"),
                      CannedReply::json(sessionReply(fresh, f.token(QStringLiteral("refresh-2"), 86400), backendUser("admin"))));
        awaitTask(f.auth->login(QStringLiteral("admin@vale.in"), QStringLiteral("pw")));
        QTRY_COMPARE(f.listRequests(), 2);
        // The reload must be sent with the new token and not with the one the screen was opened
        // with.
        QCOMPARE(f.lastTo(QStringLiteral("/api/books"))->header("authorization"), "Bearer " + fresh.toUtf8());
        QTRY_COMPARE(f.screen->state(), ModuleFeatureScreen::State::content);
        QCOMPARE(f.screen->page(), 1);
        QCOMPARE(f.screen->selectedIds(), QStringList{"25"});

        // Signing out (no token) changes nothing on the list and asks nothing.
        awaitTask(f.auth->logout());
        QCOMPARE(f.listRequests(), 2);
        QCOMPARE(f.screen->state(), ModuleFeatureScreen::State::content);
        // The tiles stay after signing out, but the right to add is gone, so the bar follows the
        // session even though the list does not.
        QVERIFY(!f.barButton(QStringLiteral("featureAdd"))->isVisible());
    }

    void reloadDropsVanishedSelection()
    {
        serve(books(5));
        QVERIFY(f.openWorkspace(booksConfig()));
        QVERIFY(f.holdDown(0, [this] { return f.screen->selectMode(); }));
        QVERIFY(f.clickPart(1, TilePart::checkBox));
        QTRY_COMPARE(f.screen->selectedIds(), (QStringList{"5", "4"}));
        // books() lists them in rising order, so the last element is book 5, the one shown first
        // and selected above.
        std::vector<Json> fewer = books(5);
        fewer.pop_back(); // book 5 is gone
        serve(fewer);
        click(f.barButton(QStringLiteral("featureRefresh")));
        QTRY_COMPARE(f.listRequests(), 2);
        // The selection is cut down to ids that are still in the new list: 5 goes, 4 stays, and
        // select mode goes on with what is left.
        QTRY_COMPARE(f.screen->selectedIds(), QStringList{"4"});
        QVERIFY(f.screen->selectMode());
        serve(books(3));
        click(f.barButton(QStringLiteral("featureRefresh")));
        QTRY_COMPARE(f.listRequests(), 3);
        // With books 1 to 3 only, the last selected id has vanished too. An emptied selection ends
        // select mode, just as unticking the last item does.
        QTRY_VERIFY(f.screen->selectedIds().isEmpty());
        QVERIFY(!f.screen->selectMode());
    }

    // A tap opens the item's detail page; "Add" leads to the form's page.
    void tapAndAddOpenTheirPages()
    {
        serve(books(2));
        QVERIFY(f.openWorkspace(booksConfig()));
        QVERIFY(f.clickPart(0, TilePart::card));
        QTRY_COMPARE(f.navigator->currentName(), QStringLiteral("featureDetail"));
        auto *detail = qobject_cast<FeatureDetailScreen *>(f.navigator->currentPage());
        QVERIFY(detail);
        QCOMPARE(detail->config().title, QStringLiteral("Library Books"));
        // Row 0 is the newest book, so the detail page has to receive book 2, the item that was
        // tapped.
        QCOMPARE(json::text(json::find(detail->item(), "title")), QStringLiteral("Book 2"));
        QVERIFY(f.navigator->pop());
        QTRY_COMPARE(f.navigator->currentName(), QStringLiteral("/workspace"));
        click(f.barButton(QStringLiteral("featureAdd")));
        QTRY_VERIFY(f.navigator->findChild<FeatureFormSheet *>(QStringLiteral("featureFormSheet")));
        auto *title = f.navigator->findChild<FeatureFormSheet *>()->findChild<ElidedLabel *>(QStringLiteral("featureFormTitle"));
        QCOMPARE(title->text(), QStringLiteral("Add Library Books"));
        // Opening the detail page, coming back and opening the form did not reload the list.
        QCOMPARE(f.listRequests(), 1);
    }

    // ---- Concurrency ----------------------------------------------------------------------

    void newerLoadWins()
    {
        // Numbers the requests so that the handler can give the first one a reply that is held
        // back. The order of the answers is then fixed by the test and does not depend on timing.
        int served = 0;
        f.backend->on("GET", QStringLiteral("/api/books"), [&served](const RecordedRequest &) {
            ++served;
            if (served == 1) {
                CannedReply late = CannedReply::json(listReply({bookItem(1, QStringLiteral("Old answer"), QStringLiteral("2025-01-01"))}));
                late.held = true;
                return late;
            }
            return CannedReply::json(listReply({bookItem(2, QStringLiteral("New answer"), QStringLiteral("2025-01-02"))}));
        });
        QVERIFY(f.openWorkspace(booksConfig(), false));
        // The spy needs an existing screen, so it is set up after opening, but well before the
        // held reply can be released.
        QSignalSpy stale(f.screen.data(), &ModuleFeatureScreen::staleLoadIgnored);
        // The first request has to have arrived before Refresh is clicked; otherwise the two could
        // not be told apart by the counter in the handler.
        QVERIFY(f.backend->waitForRequests(1));
        click(f.barButton(QStringLiteral("featureRefresh")));
        QTRY_COMPARE(f.shownTitles(), QStringList{"New answer"});
        // The first load's answer comes only now, after the newer one is shown.
        QCOMPARE(f.backend->releaseHeld(), 1);
        // The signal shows that the old answer did reach the screen and was dropped. Without this
        // wait the title check below could pass simply because the answer had not arrived yet.
        QTRY_COMPARE(stale.count(), 1);
        QCOMPARE(f.shownTitles(), QStringList{"New answer"});
        QCOMPARE(f.screen->state(), ModuleFeatureScreen::State::content);
    }

    void closedWhileLoadingTouchesNothing()
    {
        serve(books(3), 300);
        // The counter runs across tests, so only a change from this starting value says something
        // about this one.
        const int failures = detachedFailureCount();
        QVERIFY(f.openWorkspace(booksConfig(), false));
        // A copy of its own that turns null when the screen is destroyed, which is how the test
        // knows that the page is really gone before the answer comes.
        QPointer<ModuleFeatureScreen> page = f.screen;
        // The page is closed only once the request is under way, so that its answer is still on
        // the road when the screen disappears.
        QVERIFY(f.backend->waitForRequests(1));
        QVERIFY(f.navigator->pop());
        QTRY_VERIFY(page.isNull());
        // Waits as long as the list's own reply takes, so the books have been answered by now.
        // Checking earlier would pass without the late answer ever having come in.
        barrier(300);
        QVERIFY(!AppFeedback::currentToast());
        QCOMPARE(detachedFailureCount(), failures);
        QCOMPARE(f.navigator->currentName(), QStringLiteral("/home"));
    }
};

QB_TEST_MAIN(ModuleFeatureScreenTest)
#include "test_module_feature_screen.moc"
