// The class timetable screen against a loopback backend, driven as its users would: the three
// lists asked for together, the subjects and teachers for managers only, the failure panel and
// Retry, what a view-only user and a manager are offered, the grid and its width, the class
// picker, "Save timetable", F5 and the quick rows.
#include "support/settle.h"
#include "timetable_screen_support.h"

using namespace qb;
using namespace qb::test;
using namespace qb::test::timetableScreen;

// Each test builds a backend, a session and a screen through the harness member f, acts on the
// real widgets, then compares what the screen shows with what the backend recorded. The order is
// f.setUp(), routes(), replacement replies through f.backend->on(), f.auth, then openScreen(),
// because opening the screen already sends the first requests. Tests that need no special reply
// call openAs(role) instead. Answers arrive through the event loop, so results are polled with the
// QTRY macros, and a check that something did not happen comes after a wait or a drain. Request
// counts are mostly compared with a count taken just before the action.
class TimetableScreenTest : public QObject, protected TimetableScreenHarness
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each data row, so no dialog state
    // passes from one row to the next.
    void init() { Dialogs::reset(); }
    // Runs even when a QVERIFY has returned early from the test, which is why no test tears down
    // the fixture itself.
    void cleanup() { f.tearDown(); }

    // Every list's reply is held back, so all three requests can only arrive if none of them waits
    // for another's answer. Asked one after the other, the count would stop at 1 and the poll
    // would time out.
    void theThreeListsAreAskedForTogether()
    {
        f.setUp();
        routes();
        for (const char *path : {"/api/admin/classes", "/api/timetable/periods", "/api/timetable/entries"}) {
            // The body is chosen by the end of the path: "/api/timetable/periods" fails the
            // "classes" test, passes the "periods" test and gets periods(). A path matching
            // neither falls through to entries(), so a fourth path added to the loop would get
            // entries too.
            CannedReply held = CannedReply::json(envelopeOf(QString::fromLatin1(path).endsWith(QLatin1String("classes")) ? classes()
                                                            : QString::fromLatin1(path).endsWith(QLatin1String("periods")) ? periods()
                                                                                                                              : entries()));
            held.held = true;
            f.backend->on("GET", QString::fromLatin1(path), held);
        }
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        // With false, openScreen() comes back while the page is still loading. Waiting for the
        // load here would never end, as the replies are held until further down.
        QVERIFY(openScreen(false));
        QTRY_COMPARE(requestsFor("GET", QStringLiteral("/api/admin/classes")) + requestsFor("GET", QStringLiteral("/api/timetable/periods"))
                         + requestsFor("GET", QStringLiteral("/api/timetable/entries")),
                     3);
        // Nothing has answered yet; the subjects and teachers come after the three lists.
        QCOMPARE(requestsFor("GET", QStringLiteral("/api/subjects")), 0);
        QVERIFY(screen->page()->isLoading());
        // The release sits inside the polled condition, so each poll lets go whatever is held at
        // that moment and only then looks at the loading state. The comparison with 0 is there to
        // make the call part of the expression; the order around && matters.
        QTRY_VERIFY(f.backend->releaseHeld() >= 0 && !screen->page()->isLoading());
        QTRY_COMPARE(requestsFor("GET", QStringLiteral("/api/subjects")), 1);
        const RecordedRequest *teachers = f.lastTo(QStringLiteral("/api/admin/users"));
        QVERIFY(teachers);
        // Teachers have no endpoint of their own here: they are the users list narrowed by the
        // role in the query.
        QCOMPARE(teachers->query.queryItemValue(QStringLiteral("role")), QStringLiteral("teacher"));
    }

    // One expected count serves both endpoints: an admin row expects 1 request for subjects and 1
    // for users, a teacher row 0 and 0. Zero means the request is not sent at all, which differs
    // from sending it and being refused.
    void subjectsAndTeachersAreForManagersOnly_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("asked");
        QTest::newRow("admin") << "admin" << 1;
        QTest::newRow("receptionist") << "receptionist" << 1;
        QTest::newRow("office executive") << "office_executive" << 1;
        QTest::newRow("teacher") << "teacher" << 0;
        QTest::newRow("parent") << "parent" << 0;
    }
    void subjectsAndTeachersAreForManagersOnly()
    {
        QFETCH(QString, role);
        QFETCH(int, asked);
        // The byte array made by toLatin1() lives until the end of this full expression, so the
        // pointer stays valid during openAs(). Keeping constData() in a variable for a later call
        // would leave it dangling.
        QVERIFY(openAs(role.toLatin1().constData()));
        QCOMPARE(requestsFor("GET", QStringLiteral("/api/subjects")), asked);
        QCOMPARE(requestsFor("GET", QStringLiteral("/api/admin/users")), asked);
    }

    // The two extra lists serve editing, so their failure must not bring up the failure panel.
    // Both answer 500 while the three main lists succeed.
    void theGridShowsWhenSubjectsAndTeachersFail()
    {
        f.setUp();
        routes();
        // Registered after routes() so that it replaces the default reply, and before the screen
        // opens so that the first request already meets it.
        f.backend->on("GET", QStringLiteral("/api/subjects"), CannedReply::json(Json{{"message", "no"}}, 500));
        f.backend->on("GET", QStringLiteral("/api/admin/users"), CannedReply::json(Json{{"message", "no"}}, 500));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(openScreen());
        QVERIFY(grid()->isVisible());
        // The columns come from the periods, two in the default data, so they are complete without
        // any subject or teacher.
        QCOMPARE(screen->gridModel()->columnCount(), 2);
    }

    void aFailedListShowsTheFailurePanel()
    {
        f.setUp();
        // The 500 goes to the periods list: further down, replacing that one reply is enough for
        // Retry to succeed. One failed list out of three is therefore enough to fail the whole
        // page.
        routes(500);
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(openScreen(false));
        QTRY_COMPARE(screen->page()->state(), LoadingPage::State::failed);
        auto *panel = f.find<ServerState>(QStringLiteral("timetableFailure"));
        QVERIFY(panel && panel->isVisible());
        QVERIFY(!f.find<QWidget>(QStringLiteral("appBarTitle"))->isVisible());
        // The panel's title and message sit in child labels, so all label texts are gathered and
        // searched, whatever their order or number.
        QStringList texts;
        for (QLabel *label : panel->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("Timetable unavailable")));
        QVERIFY(texts.contains(QStringLiteral("Please try again after a moment.")));
        // Retry loads again, and this time the lists come.
        f.backend->on("GET", QStringLiteral("/api/timetable/periods"), CannedReply::json(envelopeOf(periods())));
        // Taken after the failed load, so that load's own request is already counted. With one
        // request so far, before is 1 and Retry must bring the total to exactly 2; a double load
        // would not pass unnoticed as a success.
        const int before = requestsFor("GET", QStringLiteral("/api/timetable/periods"));
        QCOMPARE(panel->actionButton()->text(), QStringLiteral("Retry"));
        QVERIFY(f.find<QPushButton>(QStringLiteral("timetableFailureBack"))->isVisible());
        click(panel->actionButton());
        QTRY_COMPARE(requestsFor("GET", QStringLiteral("/api/timetable/periods")), before + 1);
        QVERIFY(loaded());
    }

    // The failure fills the screen without its app bar; its own Back leaves the screen.
    void theFailurePanelHasAWayBack()
    {
        // Back needs a page underneath to return to, so this test does not use openScreen(). It
        // opens a plain widget at /more and pushes the timetable on top of it.
        f.setUp();
        routes(500);
        f.auth = f.signedIn(nullptr, false, backendUser("teacher"));
        // The route's factory runs later, when the route is pushed, and captures this plain
        // pointer. f.auth keeps the ownership and has to outlive the screen, which holds on to the
        // provider by reference.
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/more"), [] { return new QWidget; }));
        f.navigator->addRoute(QStringLiteral("/timetable"), [auth](const RouteSettings &) { return new TimetableManagementScreen(*auth); });
        // Kept to compare by address at the end: Back must return to this very page, not to a
        // newly built one.
        QWidget *first = f.navigator->currentPage();
        // The push is handed to launch() so the test can go on while the pushed page is still
        // open.
        launch(f.navigator->push(QStringLiteral("/timetable")));
        QPushButton *back = nullptr;
        // The lookup and the visibility check are polled together. The button may not exist yet,
        // and then && stops before the null pointer is used; it may also exist before the failure
        // is shown.
        QTRY_VERIFY((back = f.find<QPushButton>(QStringLiteral("timetableFailureBack"))) && back->isVisible());
        click(back);
        QTRY_COMPARE(f.navigator->currentPage(), first);
    }

    void noTokenShowsTheFailurePanel()
    {
        // The routes would all answer normally, so the failure can only come from the missing
        // session. The zero request count confirms that the screen gave up before asking the
        // backend for the periods.
        f.setUp();
        routes();
        f.auth = f.restored(); // nobody signed in
        QVERIFY(openScreen(false));
        QTRY_COMPARE(screen->page()->state(), LoadingPage::State::failed);
        QVERIFY(f.find<ServerState>(QStringLiteral("timetableFailure"))->isVisible());
        QCOMPARE(requestsFor("GET", QStringLiteral("/api/timetable/periods")), 0);
        QVERIFY(!screen->canManage());
    }

    void viewOnlyUsers_data()
    {
        QTest::addColumn<QString>("role");
        QTest::newRow("teacher") << "teacher";
        QTest::newRow("parent") << "parent";
    }
    // A view-only user gets the same screen with the editing parts hidden or inert. The save
    // button and the row tool must still be found before their visibility is read, so they are
    // built for every role and hidden, not left out.
    void viewOnlyUsers()
    {
        QFETCH(QString, role);
        QVERIFY(openAs(role.toLatin1().constData()));
        QVERIFY(!screen->canManage());
        QVERIFY(f.find<QToolButton>(QStringLiteral("refreshButton"))->isVisible());
        QVERIFY(!f.find<QToolButton>(QStringLiteral("saveTimetableButton"))->isVisible());
        QVERIFY(!f.find<QPushButton>(QStringLiteral("timetableRowTool"))->isVisible());
        // The whole list is compared, so an editing action that slipped into this menu would fail
        // the test even with the share entry still in place.
        QCOMPARE(menuItems(), QStringList{QStringLiteral("Share timetable JPG")});
        // Headings and day cells are inert: no toast, no dialog.
        QVERIFY(!grid()->periodHeader()->isInteractive());
        clickHeading(grid()->periodHeader(), 0);
        clickHeading(grid()->dayHeader(), 0);
        // visualRect() gives viewport coordinates, so the click goes to the viewport and not to
        // the view itself. Row 0, column 0 is the first day's first period.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(screen->gridModel()->index(0, 0)).center());
        // Pending events run first. Without this the two checks below could pass simply because a
        // toast or dialog had not yet had its turn to appear.
        QVERIFY(test::drainEvents());
        QVERIFY(toastText().isEmpty());
        QVERIFY(!f.navigator->overlay()->hasModal());
        // The class field still opens the picker.
        click(f.find<QWidget>(QStringLiteral("timetableClassField")));
        QTRY_VERIFY(f.find<ChoiceSheet>(QStringLiteral("timetableClassSheet")));
        f.navigator->overlay()->modals().constLast().close();
        QTRY_VERIFY(!f.navigator->overlay()->hasModal());
    }

    void managers_data()
    {
        QTest::addColumn<QString>("role");
        QTest::newRow("admin") << "admin";
        QTest::newRow("receptionist") << "receptionist";
        QTest::newRow("office executive") << "office_executive";
    }
    // The counterpart of viewOnlyUsers(): the same controls, headings and cells are tried, and
    // here each must be offered and must respond.
    void managers()
    {
        QFETCH(QString, role);
        QVERIFY(openAs(role.toLatin1().constData()));
        QVERIFY(screen->canManage());
        QVERIFY(f.find<QToolButton>(QStringLiteral("saveTimetableButton"))->isVisible());
        QVERIFY(f.find<QPushButton>(QStringLiteral("timetableRowTool"))->isVisible());
        QVERIFY(f.find<QPushButton>(QStringLiteral("timetableColumnTool"))->isVisible());
        QCOMPARE(menuItems(), (QStringList{"Setup periods", "Quick rows", "Share timetable JPG", "Import timetable", "Export timetable",
                                           "Import info"}));
        QVERIFY(grid()->periodHeader()->isInteractive());
        // A heading opens its column's sheet, a cell its editor.
        clickHeading(grid()->periodHeader(), 0);
        QTRY_VERIFY(periodSheet());
        // An existing column's heading opens the sheet for editing that period, so the mode is
        // checked as well as the sheet's presence.
        QCOMPARE(periodSheet()->mode(), TimetablePeriodSheet::Mode::edit);
        f.navigator->overlay()->modals().constLast().close();
        // The sheet must be gone before the next click, since an open modal would stand between
        // the mouse and the grid.
        QTRY_VERIFY(!periodSheet());
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(screen->gridModel()->index(0, 0)).center());
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("cellSheet")));
    }

    // The grid's card reaches the right edge of its area at every window width: a few periods
    // widen to fill it; many keep their least width and scroll sideways, the last column
    // reachable.
    void theGridTakesItsWidth_data()
    {
        QTest::addColumn<int>("periodCount");
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("8 periods, 1280") << 8 << 1280 << false;
        QTest::newRow("8 periods, 1920") << 8 << 1920 << false;
        QTest::newRow("2 periods, 800") << 2 << 800 << false;
        QTest::newRow("14 periods, 1280") << 14 << 1280 << true;
    }
    void theGridTakesItsWidth()
    {
        QFETCH(int, periodCount);
        QFETCH(int, windowWidth);
        QFETCH(bool, scrolls);
        f.setUp();
        routes();
        Json many = Json::array();
        // Each period lasts 40 minutes and begins where the previous one ends, counted in minutes
        // from midnight. For i = 0 that is 480 to 520, or 08:00 to 08:40; for i = 13 it is 1000 to
        // 1040, or 16:40 to 17:20. The class_id is 5 because that class is selected on opening;
        // periods of another class would give its grid no columns.
        for (int i = 0; i < periodCount; ++i)
            many.push_back(Json{{"id", 100 + i}, {"name", ss(QStringLiteral("Period %1").arg(i + 1))},
                                {"start_time", ss(timetable::minutesToTime(480 + 40 * i))},
                                {"end_time", ss(timetable::minutesToTime(520 + 40 * i))}, {"sort_order", i + 1}, {"class_id", 5}});
        f.backend->on("GET", QStringLiteral("/api/timetable/periods"), CannedReply::json(envelopeOf(many)));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(openScreen());
        // The window is resized after the grid is on screen, so the grid has to follow a change of
        // width and not just its first layout. The new layout arrives later, hence the polling
        // below.
        f.navigator->window()->resize(windowWidth, 720);
        QWidget *area = f.find<QWidget>(QStringLiteral("timetableGridArea"));
        QWidget *card = f.find<QWidget>(QStringLiteral("timetableGridCard"));
        TimetableGridView *table = grid();
        // The card's right edge is the point (width, 0) in its own coordinates. Mapped into the
        // area it must equal the area's width, which leaves no gap on the right and no overhang,
        // whatever the card's left position.
        QTRY_COMPARE(card->mapTo(area, QPoint(card->width(), 0)).x(), area->width());
        QTRY_COMPARE(table->horizontalScrollBar()->isVisible(), scrolls);
        // The least width holds in both cases: stretching may only add to it, and crowding must
        // lead to scrolling instead of narrower columns.
        for (int column = 0; column < periodCount; ++column)
            QVERIFY(table->columnWidth(column) >= TimetableGridView::kPeriodColumnWidth);
        if (!scrolls) {
            // The last column ends where the visible table ends.
            const int last = table->columnViewportPosition(periodCount - 1) + table->columnWidth(periodCount - 1);
            // One pixel of difference is allowed because columns have whole-pixel widths, so a
            // shared-out width need not add up exactly.
            QVERIFY2(std::abs(last - table->viewport()->width()) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(last).arg(table->viewport()->width())));
        } else {
            // columnViewportPosition() moves with the scroll offset. At the far right, a last
            // column ending within the viewport shows that scrolling can reach it completely.
            table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
            const int last = table->columnViewportPosition(periodCount - 1) + table->columnWidth(periodCount - 1);
            QVERIFY(last <= table->viewport()->width());
        }
    }

    void theGridOfTheFirstClass()
    {
        QVERIFY(openAs("admin"));
        // With nothing to prefer another class, the first in the list is chosen. An empty
        // selection reads as 0, which is no class id in this data, so it fails the comparison
        // instead of passing by chance.
        QCOMPARE(screen->selectedClassId().value_or(0), 5);
        QCOMPARE(f.find<TimetablePickerTile>(QStringLiteral("timetableClassField"))->value(), QStringLiteral("Class 5 - A"));
        QCOMPARE(f.find<TimetableMetricPill>(QStringLiteral("timetablePeriods"))->value(), QStringLiteral("2"));
        QCOMPARE(f.find<TimetableMetricPill>(QStringLiteral("timetableFilled"))->value(), QStringLiteral("4"));
        TimetableGridModel *model = screen->gridModel();
        // Checks the model's structure against Qt's rules and reports a breach as a failure of
        // this test. It stays attached until the function ends, so it also watches the reads
        // below.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Period 1"));
        QCOMPARE(model->headerData(0, Qt::Horizontal, TimetableGridModel::TimesRole).toString(), QStringLiteral("08:00-08:40"));
        // Rows are days and columns are periods: (0, 0) is the first day's first period, and (5,
        // 1) further down is the sixth day's second.
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Maths"));
        QCOMPARE(model->index(0, 0).data(TimetableGridModel::TeacherRole).toString(), QStringLiteral("Priya Verma"));
        QCOMPARE(model->index(5, 1).data().toString(), QStringLiteral("Art"));
        // The geometry: the columns widen to fill the card (see theGridTakesItsWidth).
        QVERIFY(grid()->columnWidth(0) >= TimetableGridView::kPeriodColumnWidth);
        QCOMPARE(grid()->rowHeight(0), TimetableGridView::kDayRowHeight);
        QCOMPARE(grid()->periodHeader()->height(), TimetableGridView::kHeadingHeight);
        QCOMPARE(grid()->dayHeader()->width(), TimetableGridView::kDayColumnWidth);
    }

    // Switching class works on the lists already loaded, so the total request count must not move,
    // whichever endpoint is meant.
    void choosingAClassSendsNothing()
    {
        QVERIFY(openAs("admin"));
        const int before = f.backend->count();
        // Stored after the screen has opened, under the key of class 7. The shorter day list at
        // the end therefore shows that a class's hidden days are read when it is chosen, not once
        // at the start.
        f.fake.preferences->values.insert(QStringLiteral("timetable_hidden_days_7"), QStringList{"Saturday"});
        click(f.find<QWidget>(QStringLiteral("timetableClassField")));
        ChoiceSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = f.find<ChoiceSheet>(QStringLiteral("timetableClassSheet"))));
        QCOMPARE(sheet->model()->index(0, 0).data(ChoiceListModel::CurrentRole).toBool(), true);
        typeInto(sheet->searchField(), QStringLiteral("nur"));
        // sheet->model() holds every class, while the list's own model holds those that match the
        // search. Row 0 clicked below is thus the single match, Nursery with id 7, and not the
        // first class.
        QCOMPARE(sheet->list()->model()->rowCount(), 1);
        QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {}, sheet->list()->visualRect(sheet->list()->model()->index(0, 0)).center());
        QTRY_COMPARE(screen->selectedClassId().value_or(0), 7);
        // Lets any request already on its way arrive first; otherwise an equal count would prove
        // nothing.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.backend->count(), before);
        // Nursery has no periods: the empty state, and its own day lists.
        QVERIFY(f.find<ServerState>(QStringLiteral("timetableNoPeriods"))->isVisible());
        // Six days less the hidden Saturday leaves 5.
        QCOMPARE(screen->timetableDays().size(), 5);
    }

    void emptyStateRetry_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("reloads");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("admin opens the period set-up")
            << "admin" << false << "Setup periods" << "Set up periods from the school's start time, end time and number of periods.";
        QTest::newRow("teacher reloads")
            << "teacher" << true << "Refresh" << "This class's timetable has not been set up yet. Please check again later.";
    }
    // The empty state has one button with two meanings: a manager can create the periods, so it
    // opens the set-up, while a view-only user can only ask again. The label and the message have
    // to match the action.
    void emptyStateRetry()
    {
        QFETCH(QString, role);
        QFETCH(bool, reloads);
        QFETCH(QString, button);
        QFETCH(QString, message);
        f.setUp();
        routes();
        // An empty array in a good reply is a successful load, so this leads to the empty state
        // and not to the failure panel.
        f.backend->on("GET", QStringLiteral("/api/timetable/periods"), CannedReply::json(envelopeOf(Json::array())));
        f.backend->on("GET", QStringLiteral("/api/timetable/entries"), CannedReply::json(envelopeOf(Json::array())));
        f.auth = f.signedIn(nullptr, false, backendUser(role.toLatin1().constData()));
        QVERIFY(openScreen());
        auto *empty = f.find<ServerState>(QStringLiteral("timetableNoPeriods"));
        QVERIFY(empty->isVisible());
        // The button says what it does, and the message names nothing the role lacks.
        QCOMPARE(empty->actionButton()->text(), button);
        QStringList texts;
        for (QLabel *label : empty->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(message), qPrintable(texts.join(u'|')));
        const int before = requestsFor("GET", QStringLiteral("/api/timetable/periods"));
        click(empty->actionButton());
        // The reload branch expects exactly one more request. The other branch first waits for the
        // generator sheet and then checks that the count has not moved, so opening the set-up does
        // not reload as well.
        if (reloads) {
            QTRY_COMPARE(requestsFor("GET", QStringLiteral("/api/timetable/periods")), before + 1);
        } else {
            QTRY_VERIFY(f.find<TimetableGeneratorSheet>(QStringLiteral("generatorSheet")));
            QCOMPARE(requestsFor("GET", QStringLiteral("/api/timetable/periods")), before);
        }
    }

    // A save shows its toast and then fetches the entries again. The second half switches to a
    // class without periods, where the same button must refuse and send nothing.
    void saveTimetable()
    {
        QVERIFY(openAs("admin"));
        const int before = requestsFor("GET", QStringLiteral("/api/timetable/entries"));
        click(f.find<QToolButton>(QStringLiteral("saveTimetableButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("Timetable content saved"));
        QTRY_COMPARE(requestsFor("GET", QStringLiteral("/api/timetable/entries")), before + 1);
        // The reload started by the save has to finish before the class changes, or its request
        // and result would mix with the second half.
        QVERIFY(loaded());

        // Without columns there is nothing to save.
        f.fake.preferences->values.clear();
        click(f.find<QWidget>(QStringLiteral("timetableClassField")));
        ChoiceSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = f.find<ChoiceSheet>(QStringLiteral("timetableClassSheet"))));
        // The list is not filtered here, so Nursery is at row 2, unlike the row 0 it takes after a
        // search.
        QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {}, sheet->list()->visualRect(sheet->list()->model()->index(2, 0)).center());
        QTRY_COMPARE(screen->selectedClassId().value_or(0), 7);
        // Counted again because the save above added a request; the refusal is measured from here.
        const int after = requestsFor("GET", QStringLiteral("/api/timetable/entries"));
        click(f.find<QToolButton>(QStringLiteral("saveTimetableButton")));
        // The earlier toast may still be showing, so the text is polled until it changes.
        QTRY_COMPARE(toastText(), QStringLiteral("Create timetable before saving"));
        QCOMPARE(toastKind(), QStringLiteral("refusal"));
        QCOMPARE(requestsFor("GET", QStringLiteral("/api/timetable/entries")), after);
    }

    void f5Refreshes()
    {
        QVERIFY(openAs("teacher"));
        const int before = requestsFor("GET", QStringLiteral("/api/timetable/entries"));
        // The key press is sent to the screen itself, which gets the focus first so that F5
        // reaches it and not a child widget.
        screen->setFocus();
        QTest::keyClick(screen, Qt::Key_F5);
        QTRY_COMPARE(requestsFor("GET", QStringLiteral("/api/timetable/entries")), before + 1);
        QVERIFY(loaded());
        QCOMPARE(screen->selectedClassId().value_or(0), 5);
    }

    // The child's class name and section together pick the class: "Class 5" with "B" gives id 6.
    // Matching the name alone would stop at section A, id 5, which is also what the other roles
    // start with.
    void aParentOfClass5B()
    {
        f.setUp();
        routes();
        Json user = backendUser("parent");
        user["students"] = Json::array({Json{{"id", "s1"}, {"name", "Ira"}, {"class_name", "Class 5"}, {"section", "B"}}});
        f.auth = f.signedIn(nullptr, false, user);
        QVERIFY(openScreen());
        QCOMPARE(screen->selectedClassId().value_or(0), 6);
    }

    void quickRowsWithoutAClass()
    {
        f.setUp();
        routes();
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(envelopeOf(Json::array())));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(openScreen(false));
        // The wait is only for loading to end, since without classes there is no selection or grid
        // to wait for.
        QVERIFY(QTest::qWaitFor([this] { return !screen->page()->isLoading(); }));
        QVERIFY(!screen->selectedClassId());
        // What "Quick rows" runs (the menu is not offered without classes).
        launch(screen->openQuickRowsEditor());
        QTRY_VERIFY(f.find<ChoiceSheet>(QStringLiteral("timetableClassSheet")));
        // Closing the picker without a choice must end the whole action. Events are drained
        // afterwards so that the waiting editor can resume; only then does the absence of both
        // sheets mean anything.
        f.navigator->overlay()->modals().constLast().close();
        QTRY_VERIFY(!f.navigator->overlay()->hasModal());
        QVERIFY(test::drainEvents());
        QVERIFY(!quickRowsSheet());
        QVERIFY(!f.find<TimetableGeneratorSheet>(QStringLiteral("generatorSheet")));
    }

    // A day that is known and visible is kept; anything else falls back to the class's first
    // visible day. "Friday" is a real day but hidden for class 5 in this test, so it ends at
    // Monday just like the unknown "Holiday".
    void quickRows_data()
    {
        QTest::addColumn<QString>("initialDay");
        QTest::addColumn<QString>("shown");
        QTest::newRow("first day") << "" << "Monday";
        QTest::newRow("a day of the class") << "Saturday" << "Saturday";
        QTest::newRow("an unknown day") << "Holiday" << "Monday";
        QTest::newRow("a hidden day") << "Friday" << "Monday";
    }
    void quickRows()
    {
        QFETCH(QString, initialDay);
        QFETCH(QString, shown);
        f.setUp();
        routes();
        f.fake.preferences->values.insert(QStringLiteral("timetable_hidden_days_5"), QStringList{"Friday"});
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(openScreen());
        // The menu entry passes no day, so it covers the empty case. The other rows call the
        // editor directly, as the menu has no way to hand over a day.
        if (initialDay.isEmpty())
            triggerMenu(QStringLiteral("quick_rows"));
        else
            QMetaObject::invokeMethod(screen, [this, initialDay] { launch(screen->openQuickRowsEditor(initialDay)); });
        TimetableQuickRowsSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = quickRowsSheet()));
        QCOMPARE(sheet->dayField()->value(), shown);
        QCOMPARE(sheet->classField()->value(), QStringLiteral("Class 5 - A"));
        // One row for each period of the class, filled or not.
        QCOMPARE(sheet->rows().size(), 2);
    }

    void quickRowsAfterAnEdit()
    {
        QVERIFY(openAs("admin"));
        // The reply carries just an id and a subject, so the test does not depend on the backend
        // sending back the weekday or the times.
        f.backend->on("POST", QStringLiteral("/api/timetable/entries"),
                      CannedReply::json(envelopeOf(Json{{"id", 80}, {"subject", "Lunch Break"}}), 201));
        triggerMenu(QStringLiteral("quick_rows"));
        TimetableQuickRowsSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = quickRowsSheet()));
        // Monday: Period 1 holds Maths (filled), Period 2 is empty.
        QCOMPARE(sheet->rows().at(0)->button()->toolTip(), QStringLiteral("Edit"));
        QCOMPARE(sheet->rows().at(1)->button()->toolTip(), QStringLiteral("Add"));
        QVERIFY(!sheet->rows().at(1)->isFilled());
        // Switch to Wednesday and fill its second period.
        click(sheet->dayField());
        QTRY_VERIFY(f.find<ChoiceSheet>(QStringLiteral("quickRowsDaySheet")));
        // The days are listed from Monday at row 0, so row 2 is Wednesday.
        pickRow(f.find<ChoiceSheet>(QStringLiteral("quickRowsDaySheet")), 2);
        QTRY_COMPARE(sheet->dayField()->value(), QStringLiteral("Wednesday"));
        click(sheet->rows().at(1)->button());
        QTRY_VERIFY(cellSheet());
        click(f.find<QPushButton>(QStringLiteral("cellAddPeriodButton")));
        TimetableCustomPeriodDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = f.find<TimetableCustomPeriodDialog>(QStringLiteral("customPeriodContent"))));
        // The first chip supplies the subject "Lunch Break", which the cell sheet must show before
        // saving; saving earlier would send the cell without it.
        click(dialog->chip(0));
        click(dialog->applyButton());
        QTRY_COMPARE(f.find<TimetablePickerTile>(QStringLiteral("cellSubjectField"))->value(), QStringLiteral("Lunch Break"));
        click(f.find<QPushButton>(QStringLiteral("cellSaveButton")));
        QTRY_VERIFY(!cellSheet());
        // The sheet is looked up again at each poll, because the pointer from before the edit may
        // not be the sheet now on screen. The size is tested before at(1), which must not be
        // called on a shorter list.
        QTRY_VERIFY((sheet = quickRowsSheet()) && sheet->rows().size() == 2 && sheet->rows().at(1)->isFilled());
        // After the edit the user is back on the day being filled, not on the first day.
        QCOMPARE(sheet->dayField()->value(), QStringLiteral("Wednesday"));
        QCOMPARE(sheet->rows().at(1)->subjectText(), QStringLiteral("Lunch Break"));
        QCOMPARE(sheet->rows().at(1)->button()->toolTip(), QStringLiteral("Edit"));
        // The weekday written is the one chosen in the quick rows sheet, not the Monday it opened
        // with.
        QCOMPARE(lastWrite()["weekday"], Json("Wednesday"));
    }

    // A class without periods has no rows to show, so choosing it inside the quick rows sheet
    // replaces that sheet with the period set-up. The choice also becomes the screen's selected
    // class.
    void quickRowsOfAClassWithoutPeriods()
    {
        QVERIFY(openAs("admin"));
        triggerMenu(QStringLiteral("quick_rows"));
        TimetableQuickRowsSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = quickRowsSheet()));
        click(sheet->classField());
        QTRY_VERIFY(f.find<ChoiceSheet>(QStringLiteral("timetableClassSheet")));
        pickRow(f.find<ChoiceSheet>(QStringLiteral("timetableClassSheet")), 2); // Nursery
        QTRY_VERIFY(f.find<TimetableGeneratorSheet>(QStringLiteral("generatorSheet")));
        QTRY_VERIFY(!quickRowsSheet());
        QCOMPARE(screen->selectedClassId().value_or(0), 7);
    }

    void aQuickRowWithOnlyATeacher()
    {
        f.setUp();
        routes();
        // The entry has no subject and no period id. Its times, 08:40 to 09:20, place it in the
        // second period, so it appears at row 1 of Monday, the day shown on opening.
        f.backend->on("GET", QStringLiteral("/api/timetable/entries"),
                      CannedReply::json(envelopeOf(Json::array({Json{{"id", 21}, {"class_id", 5}, {"weekday", "Monday"}, {"start_time", "08:40"},
                                                                     {"end_time", "09:20"}, {"teacher_name", "Asha Rao - Hindi"}}}))));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(openScreen());
        triggerMenu(QStringLiteral("quick_rows"));
        TimetableQuickRowsSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = quickRowsSheet()));
        TimetableQuickRow *row = sheet->rows().at(1);
        // A teacher alone makes the row count as filled. The missing subject is shown as "-", and
        // the teacher text is cut before its " - Hindi" part.
        QVERIFY(row->isFilled());
        QCOMPARE(row->findChild<ElidedLabel *>(QStringLiteral("quickRowSubject"))->text(), QStringLiteral("-"));
        QCOMPARE(row->findChild<ElidedLabel *>(QStringLiteral("quickRowTeacher"))->text(), QStringLiteral("Asha Rao"));
        QCOMPARE(row->findChild<ElidedLabel *>(QStringLiteral("quickRowPeriod"))->text(), QStringLiteral("Period 2"));
    }
};

// Provides the program's entry point for this class. The moc file is included after it because a
// Q_OBJECT class declared in a .cpp needs its meta-object code in the same source.
QB_TEST_MAIN(TimetableScreenTest)
#include "test_timetable_screen.moc"
