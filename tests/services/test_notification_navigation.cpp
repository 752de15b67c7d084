// The route table: its 63 routes, every alias of the normalisation, the generator, the
// super-admin guard, notification taps and the notification kept until the session is usable.
#include "core/navigator.h"
#include "route_table.h"
#include "services/notification_navigation.h"
#include "widgets/unavailable_screen.h"
#include "support/environment.h"
#include "support/navigation.h"
#include "support/settle.h"

#include <QPointer>

using namespace qb;

namespace {

// Every alias word with its route, in the order they are checked.
const QList<std::pair<const char *, const char *>> kAliasTable = {
    {"study-materials", "/study-material"}, {"study-material", "/study-material"}, {"studymaterials", "/study-material"},
    {"studymaterial", "/study-material"}, {"study", "/study-material"}, {"notes", "/study-material"},
    {"syllabus", "/syllabus"}, {"syllabuses", "/syllabus"}, {"syllabi", "/syllabus"},
    {"date-sheets", "/date-sheets"}, {"date-sheet", "/date-sheets"}, {"datesheets", "/date-sheets"},
    {"datesheet", "/date-sheets"}, {"examschedule", "/date-sheets"}, {"exam-schedule", "/date-sheets"},
    {"resources", "/resources"}, {"resource", "/resources"}, {"links", "/resources"},
    {"circulars", "/circulars"}, {"circular", "/circulars"}, {"notices", "/circulars"}, {"notice", "/circulars"},
    {"announcements", "/announcements"}, {"announcement", "/announcements"}, {"news", "/announcements"},
    {"homework", "/homework"}, {"homeworks", "/homework"}, {"assignment", "/homework"}, {"assignments", "/homework"},
    {"results", "/results"}, {"result", "/results"}, {"exam-results", "/results"}, {"exam-result", "/results"},
    {"marks", "/results"},
    {"class-test-results", "/class-test-results"}, {"class-test-result", "/class-test-results"},
    {"class-tests", "/class-test-results"}, {"class-test", "/class-test-results"}, {"classtests", "/class-test-results"},
    {"classtest", "/class-test-results"}, {"test-results", "/class-test-results"},
    {"online-tests", "/online-tests"}, {"online-test", "/online-tests"}, {"tests", "/online-tests"},
    {"test", "/online-tests"}, {"quizzes", "/online-tests"}, {"quiz", "/online-tests"},
    {"gatepass", "/gatepass"}, {"gatepasses", "/gatepass"}, {"gate-pass", "/gatepass"}, {"gate-passes", "/gatepass"},
    {"feedback", "/feedback"}, {"feedbacks", "/feedback"}, {"complaints", "/feedback"}, {"complaint", "/feedback"},
    {"ptm", "/ptm"}, {"meetings", "/ptm"}, {"ptm-meetings", "/ptm"},
    {"fees", "/fees"}, {"fee", "/fees"}, {"fee-payment", "/fees"}, {"fee-payments", "/fees"},
    {"fee-management", "/fees"}, {"fee-request", "/fees"}, {"dues", "/fees"},
    {"attendance", "/attendance"}, {"student-attendance", "/attendance"}, {"studentattendance", "/attendance"},
    {"hostel-attendance", "/hostel-attendance"}, {"hostelattendance", "/hostel-attendance"},
    {"hostel", "/hostel"},
    {"van", "/van"}, {"bus", "/van"}, {"transport", "/van"}, {"tracking", "/van"}, {"van-tracking", "/van"},
    {"birthday-card", "/birthday-card"}, {"birthdaycard", "/birthday-card"}, {"birthday", "/birthday-card"},
    {"birthdays", "/birthday-card"},
    {"gallery", "/gallery"}, {"albums", "/gallery"}, {"album", "/gallery"}, {"events", "/gallery"},
    {"event", "/gallery"}, {"photos", "/gallery"},
    {"leave", "/leave"}, {"leaves", "/leave"}, {"leave-request", "/leave"}, {"leave-requests", "/leave"},
    {"books", "/books"}, {"book", "/books"}, {"library", "/books"}, {"my-library", "/books"},
    {"library-books", "/books"},
    {"subjects", "/subjects"}, {"subject", "/subjects"},
    {"timetable", "/timetable"}, {"time-table", "/timetable"}, {"schedules", "/timetable"}, {"schedule", "/timetable"},
    {"payroll", "/payroll"}, {"salary", "/payroll"},
    {"inventory", "/inventory"},
    {"alumni", "/alumni"},
    {"analytics", "/analytics"}, {"insights", "/analytics"},
    {"reports", "/reports"}, {"report", "/reports"}, {"report-center", "/reports"},
    {"certificates", "/certificates"}, {"certificate", "/certificates"},
    {"id-cards", "/id-cards"}, {"id-card", "/id-cards"}, {"idcard", "/id-cards"}, {"idcards", "/id-cards"},
    {"office-enquiries", "/office-enquiries"}, {"office-enquiry", "/office-enquiries"}, {"enquiries", "/office-enquiries"},
    {"enquiry", "/office-enquiries"},
    {"office-visitors", "/office-visitors"}, {"office-visitor", "/office-visitors"}, {"visitors", "/office-visitors"},
    {"visitor", "/office-visitors"},
    {"office-appointments", "/office-appointments"}, {"office-appointment", "/office-appointments"},
    {"appointments", "/office-appointments"}, {"appointment", "/office-appointments"},
    {"office-complaints", "/office-complaints"}, {"office-complaint", "/office-complaints"},
    {"office-couriers", "/office-couriers"}, {"office-courier", "/office-couriers"}, {"couriers", "/office-couriers"},
    {"courier", "/office-couriers"},
    {"office-student-requests", "/office-student-requests"}, {"office-student-request", "/office-student-requests"},
    {"office-documents", "/office-documents"}, {"office-document", "/office-documents"},
    {"documents", "/office-documents"}, {"document", "/office-documents"},
    {"accountant", "/accountant"}, {"expenses", "/accountant"}, {"refunds", "/accountant"},
    {"cash-closing", "/accountant"}, {"payment-matches", "/accountant"},
    {"admin-classes", "/admin-classes"}, {"classes", "/admin-classes"},
    {"admin-users", "/admin-users"}, {"users", "/admin-users"},
    {"admin-students", "/admin-students"}, {"students", "/admin-students"},
    {"profile", "/profile"}, {"my-profile", "/profile"},
};

// Gives the tests one string to compare, whichever kind of page a route opens: an
// UnavailableScreen answers with its feature, another widget with its object name, and a null page
// with an empty string.
QString featureOf(QWidget *page)
{
    // qobject_cast returns null for a null page too, so that case falls through to the check
    // below.
    if (auto *screen = qobject_cast<UnavailableScreen *>(page))
        return screen->feature();
    return page ? page->objectName() : QString();
}

} // namespace

// NotificationNavigation is used through static calls, so its state outlives a single test. That
// is why init() and cleanup() both reset it, and why tests that need a session or a navigator set
// up their own.
class NotificationNavigationTest : public QObject
{
    Q_OBJECT
private:
    // Stays null in tests that call only the static functions, such as the normalisation ones, and
    // cleanup() then passes that null on. As a QPointer it also turns null by itself once the
    // navigator is deleted.
    QPointer<Navigator> m_navigator;
    // The session that the installed view reports. A test changes it in place and then calls
    // sessionChanged(), since a plain assignment tells nobody.
    SessionView m_session;

    // The navigator as the frame sets it up, showing "/home".
    void showMainNavigator()
    {
        // A failed QVERIFY in this helper returns from the helper alone. Callers therefore check
        // currentTestFailed() straight after the call and stop, or they would go on with a
        // navigator that was not shown.
        m_navigator = new Navigator;
        m_navigator->setRoutes(AppRoutes::table());
        // With this redirect the navigator records the normalised name of what it opens: a push of
        // "HOMEWORK" is listed as "/homework". Tests that compare currentName() after a loose word
        // depend on it.
        m_navigator->setRouteRedirect(&NotificationNavigation::routeNameFor);
        QVERIFY(test::showNavigator(m_navigator, QStringLiteral("/home")));
    }

    // Without a call to this the test runs with no session view at all, which is a case of its own
    // in the super-admin test.
    void useSession(SessionState state, bool superAdmin = false)
    {
        m_session = SessionView{state, superAdmin};
        // The lambda reads m_session when it is called, not when it is installed, so later changes
        // to the field are seen without setting the view again.
        NotificationNavigation::setSessionView([this] { return m_session; });
    }

private slots:
    // QtTest runs this before each test function and again before each data row, so rows cannot
    // pass a kept notification on to one another.
    void init()
    {
        // The reset comes before the page builder is set, so that the builder given here is the
        // one in force during the test.
        NotificationNavigation::reset();
        // onGenerateRoute() has no pages of its own; this connects it to the same page table the
        // navigator uses, with the arguments handed through.
        NotificationNavigation::setPageBuilder(
            [](const RouteSettings &route) { return AppRoutes::buildPage(route.name, route.arguments); });
    }

    void cleanup()
    {
        // The navigator goes before the state is reset. QtTest also calls cleanup() after a failed
        // test, when the navigator may not have been created.
        test::destroyNavigator(m_navigator);
        NotificationNavigation::reset();
    }

    void theTableHoldsSixtyThreeRoutesInOrder()
    {
        const QStringList names = NotificationNavigation::routeNames();
        // Count and order are both fixed here: the first, the fifth and the last name are checked
        // as well as the size. Adding or moving a route means changing these values.
        QCOMPARE(names.size(), 63);
        QCOMPARE(names.first(), QStringLiteral("/login"));
        QCOMPARE(names.at(4), QStringLiteral("/home"));
        QCOMPARE(names.last(), QStringLiteral("/reports"));
        // The list of names and the table given to the navigator must have the same length, or a
        // name could exist without a page behind it.
        QCOMPARE(AppRoutes::table().size(), 63);
        for (const QString &name : names) {
            // Nothing is shown, so the page has no parent and the unique_ptr deletes it at the end
            // of each pass.
            std::unique_ptr<QWidget> page(AppRoutes::buildPage(name));
            QVERIFY2(page, qPrintable(name));
        }
        // buildPage() does not fall back to "/home" for an unknown name. That fallback belongs to
        // the normalisation, which has to run first.
        QVERIFY(!AppRoutes::buildPage(QStringLiteral("/nowhere")));
        // The session pages need the running application; without one they say so.
        std::unique_ptr<QWidget> signIn(AppRoutes::buildPage(QStringLiteral("/login")));
        QCOMPARE(featureOf(signIn.get()), QStringLiteral("Sign In"));
        std::unique_ptr<QWidget> registration(AppRoutes::buildPage(QStringLiteral("/register-school")));
        QCOMPARE(featureOf(registration.get()), QStringLiteral("Add Your School"));
    }

    // One row per alias, named after the word, so that a failure names the alias that broke.
    void everyAliasNormalises_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("route");
        for (const auto &[word, route] : kAliasTable)
            QTest::newRow(word) << QString::fromLatin1(word) << QString::fromLatin1(route);
    }

    // Checks each alias twice: as written in the table, and in a distorted form that must lead to
    // the same route.
    void everyAliasNormalises()
    {
        QFETCH(QString, word);
        QFETCH(QString, route);
        QCOMPARE(NotificationNavigation::normalizeRoute(word), route);
        // In any letter case, with underscores and leading slashes.
        QString loose = word.toUpper();
        // "exam-schedule" becomes "EXAM_SCHEDULE" here and goes in as "  //EXAM_SCHEDULE ", which
        // must still give "/date-sheets". A word without a hyphen varies only in case, slashes and
        // blanks.
        loose.replace(QLatin1Char('-'), QLatin1Char('_'));
        QCOMPARE(NotificationNavigation::normalizeRoute(QStringLiteral("  //") + loose + QStringLiteral(" ")), route);
    }

    // The rows above come from the table itself, so a deleted alias would simply not be tested.
    // The fixed count makes such a loss fail; change it together with the table.
    void aliasTableIsComplete() { QCOMPARE(kAliasTable.size(), 153); }

    // The cases fall into groups: input with nothing in it, loose spelling, aliases that might be
    // expected elsewhere, words found in the route table, and input that matches nothing.
    void normaliseEdgeCases_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("route");
        // A null string and an empty one are separate rows because a QString tells them apart.
        // Both lead to "/home".
        QTest::newRow("none") << QString() << "/home";
        QTest::newRow("empty") << "" << "/home";
        QTest::newRow("blanks") << "   " << "/home";
        // The leading slashes are stripped before the check for an empty word, so "///" ends up
        // like the empty input.
        QTest::newRow("three slashes") << "///" << "/home";
        QTest::newRow("Gate_Pass in blanks") << "  Gate_Pass  " << "/gatepass";
        QTest::newRow("/HOMEWORK") << "/HOMEWORK" << "/homework";
        QTest::newRow("//quiz") << "//quiz" << "/online-tests";
        QTest::newRow("library is books") << "library" << "/books";
        QTest::newRow("insights is analytics") << "insights" << "/analytics";
        QTest::newRow("complaints is feedback") << "complaints" << "/feedback";
        // "accountant-reports" is no alias, so it reaches its own route. It must not be taken for
        // "accountant" just because it starts with that word.
        QTest::newRow("accountant tool route") << "accountant-reports" << "/accountant-reports";
        QTest::newRow("accountant tool word") << "expenses" << "/accountant";
        // "home" and the next three words are not in the alias table either. They resolve because
        // a slash in front of them gives the name of a route.
        QTest::newRow("home by table") << "home" << "/home";
        QTest::newRow("login by table") << "login" << "/login";
        // The normalisation does not look at the session. The guard is applied later, which is why
        // the generator test below expects "/home" for the same word.
        QTest::newRow("super-admin by table") << "super-admin" << "/super-admin";
        QTest::newRow("library-overview by table") << "library-overview" << "/library-overview";
        // A slash inside the word is kept, so routes of two parts can be reached.
        QTest::newRow("inner slash") << "debug/remote-config" << "/debug/remote-config";
        // Slashes are stripped at the front but not at the end. "debug/" therefore matches neither
        // an alias nor a route and falls back.
        QTest::newRow("trailing slash stays") << "debug/" << "/home";
        QTest::newRow("unknown word") << "cafeteria" << "/home";
        // Here "fees" alone would match, but the slash left at the end makes it an unknown word.
        QTest::newRow("trailing slash on alias") << "fees/" << "/home";
    }

    void normaliseEdgeCases()
    {
        QFETCH(QString, value);
        QFETCH(QString, route);
        QCOMPARE(NotificationNavigation::normalizeRoute(value), route);
    }

    // The expected route and the expected page are separate columns, so a route recorded correctly
    // but built as the wrong page still fails.
    void generatorOpensTheNormalisedRoute_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("feature");
        QTest::newRow("capitals") << "HOMEWORK" << "/homework" << "Homework";
        QTest::newRow("alias") << "quiz" << "/online-tests" << "Online Tests";
        QTest::newRow("underscore route word") << "class_test_results" << "/class-test-results" << "Class Test Results";
        QTest::newRow("unknown") << "cafeteria" << "/home" << "Home";
        // No session view is set in this test, so the guard refuses the console and the generator
        // gives "/home" in its place.
        QTest::newRow("guarded") << "SUPER-ADMIN" << "/home" << "Home";
    }

    void generatorOpensTheNormalisedRoute()
    {
        QFETCH(QString, name);
        QFETCH(QString, route);
        QFETCH(QString, feature);
        // The arguments stand for what a caller passes along. They must come out unchanged even
        // where the name is rewritten or sent to "/home".
        const QVariant arguments = QVariantMap{{QStringLiteral("student_id"), 7}};
        const auto generated = NotificationNavigation::onGenerateRoute(RouteSettings{name, arguments});
        QVERIFY(generated);
        QCOMPARE(generated->settings.name, route);
        QCOMPARE(generated->settings.arguments, arguments);
        // build() hands over a new page without a parent, so the test takes ownership of it.
        std::unique_ptr<QWidget> page(generated->build());
        QCOMPARE(featureOf(page.get()), feature);
    }

    // A null name gives no route here, while normalizeRoute() turns the same input into "/home".
    // The two must not be merged.
    void generatorYieldsNothingWithoutAName()
    {
        QVERIFY(!NotificationNavigation::onGenerateRoute(RouteSettings{QString(), {}}));
    }

    void navigatorRecordsTheRouteItOpened()
    {
        showMainNavigator();
        if (QTest::currentTestFailed())
            return;
        // The push goes through the redirect, so both the recorded name and the page must belong
        // to "/homework".
        m_navigator->push(QStringLiteral("HOMEWORK"));
        QCOMPARE(m_navigator->currentName(), QStringLiteral("/homework"));
        QCOMPARE(featureOf(m_navigator->currentPage()), QStringLiteral("Homework"));
        // An unknown word is not refused: a further "/home" is pushed on top of the homework page.
        m_navigator->push(QStringLiteral("no-such-screen"));
        QCOMPARE(m_navigator->currentName(), QStringLiteral("/home"));
        m_navigator->push(QStringLiteral("/admin-students"));
        QCOMPARE(featureOf(m_navigator->currentPage()), QStringLiteral("Students"));
    }

    // Two sessions are refused for different reasons: one is missing altogether, the other is
    // usable but lacks the super-admin flag.
    void superAdminConsoleOnlyForSuperAdmins_data()
    {
        QTest::addColumn<int>("session"); // 0 none, 1 teacher, 2 super admin
        QTest::addColumn<QString>("expected");
        QTest::newRow("no session") << 0 << "/home";
        QTest::newRow("teacher") << 1 << "/home";
        QTest::newRow("super admin") << 2 << "/super-admin";
    }

    void superAdminConsoleOnlyForSuperAdmins()
    {
        QFETCH(int, session);
        QFETCH(QString, expected);
        // Row 0 leaves the view unset, as init() left it. Rows 1 and 2 are both ready, so the flag
        // is what separates them.
        if (session > 0)
            useSession(SessionState::ready, session == 2);
        showMainNavigator();
        if (QTest::currentTestFailed())
            return;
        // By name, by a loose word and by notification.
        m_navigator->push(QStringLiteral("/super-admin"));
        QCOMPARE(m_navigator->currentName(), expected);
        m_navigator->push(QStringLiteral("Super_Admin"));
        QCOMPARE(m_navigator->currentName(), expected);
        // With "/fees" on top, the final comparison cannot be met by the page the earlier push had
        // opened.
        m_navigator->push(QStringLiteral("/fees"));
        NotificationNavigation::handleTap({{QStringLiteral("screen"), QStringLiteral("super-admin")}});
        // The tap opens its page later, so the test waits for the depth: the first "/home", the
        // two pushes above, "/fees" and the page of the tap make 5.
        QTRY_COMPARE(m_navigator->depth(), 5);
        QCOMPARE(m_navigator->currentName(), expected);
    }

    // Covers which key of the data names the route, when a JSON payload takes the place of the
    // outer map, and what counts as no route.
    void tapOpensTheRouteItAsksFor_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("route");
        QTest::newRow("route key") << QVariantMap{{"route", "fees"}} << "/fees";
        // "type" is looked at before "target", so the circular wins over the fees although both
        // are valid.
        QTest::newRow("keys in order") << QVariantMap{{"target", "fees"}, {"type", "Circular"}} << "/circulars";
        // A payload that is a JSON object replaces the outer map completely: "tests" leads to
        // "/online-tests" and the outer "fees" is not considered.
        QTest::newRow("payload replaces the map")
            << QVariantMap{{"payload", R"({"module":"tests"})"}, {"route", "fees"}} << "/online-tests";
        // The replacement holds even when the object names no route. The outer "fees" is not used
        // as a second try.
        QTest::newRow("payload without a route") << QVariantMap{{"payload", R"({"title":"x"})"}, {"route", "fees"}}
                                                 << "/home";
        // A payload that cannot be parsed leaves the outer map in force, and so does valid JSON
        // that is not an object, as the next row shows.
        QTest::newRow("payload not JSON") << QVariantMap{{"payload", "circular!"}, {"type", "circular"}} << "/circulars";
        QTest::newRow("payload a JSON list") << QVariantMap{{"payload", R"(["fees"])"}, {"type", "gallery"}}
                                             << "/gallery";
        QTest::newRow("blank payload") << QVariantMap{{"payload", "  "}, {"module", "homework"}} << "/homework";
        // A key that is present with an empty text counts as the answer and leads to "/home". A
        // null value, in the next row, is passed over and the search goes on to "module".
        QTest::newRow("empty route ends the search") << QVariantMap{{"route", ""}, {"module", "homework"}} << "/home";
        QTest::newRow("null route is skipped")
            << QVariantMap{{"route", QVariant::fromValue(nullptr)}, {"module", "homework"}} << "/homework";
        // A value that is not text must not break the lookup. 42 names no route, so the tap still
        // opens "/home".
        QTest::newRow("number") << QVariantMap{{"route", 42}} << "/home";
        QTest::newRow("no route at all") << QVariantMap{{"title", "Fees due"}} << "/home";
        QTest::newRow("action word") << QVariantMap{{"action", "leave_requests"}} << "/leave";
    }

    void tapOpensTheRouteItAsksFor()
    {
        QFETCH(QVariantMap, data);
        QFETCH(QString, route);
        showMainNavigator();
        if (QTest::currentTestFailed())
            return;
        NotificationNavigation::handleTap(data);
        QCOMPARE(m_navigator->depth(), 1); // never at once
        // Waiting for the depth and not for the name matters in the rows that expect "/home": that
        // name is already on top before the tap has done anything.
        QTRY_COMPARE(m_navigator->depth(), 2);
        QCOMPARE(m_navigator->currentName(), route);
    }

    void tapArgumentsAreTheDecodedMap()
    {
        showMainNavigator();
        if (QTest::currentTestFailed())
            return;
        // Filled by the builder below, which is the one place where the arguments of an opened
        // page can be seen.
        QVariant seen;
        // Puts a builder of the test's own in place of the table's page for this route. The widget
        // it returns goes to the navigator.
        m_navigator->addRoute(QStringLiteral("/birthday-card"), [&seen](const RouteSettings &settings) {
            seen = settings.arguments;
            return new QWidget;
        });
        // "student_id" exists only inside the JSON text, so finding it in the arguments shows that
        // the decoded map was passed on and not the outer one.
        NotificationNavigation::handleTap(
            {{QStringLiteral("payload"), QStringLiteral(R"({"type":"birthday","student_id":"s-9"})")}});
        QTRY_COMPARE(m_navigator->currentName(), QStringLiteral("/birthday-card"));
        QCOMPARE(seen.toMap().value(QStringLiteral("student_id")).toString(), QStringLiteral("s-9"));
    }

    void tapBeforeTheNavigatorIsKeptAndOpenedOnce()
    {
        // No navigator exists yet, so the tap has nowhere to open and must be kept.
        NotificationNavigation::handleTap({{QStringLiteral("module"), QStringLiteral("fees")}});
        QTRY_VERIFY(NotificationNavigation::pendingNotification().has_value());
        showMainNavigator();
        if (QTest::currentTestFailed())
            return;
        // Taking the notification out happens at once, as the next line checks, while the page
        // opens later from the event loop.
        NotificationNavigation::consumePendingNotification();
        QVERIFY(!NotificationNavigation::pendingNotification());
        QTRY_COMPARE(m_navigator->currentName(), QStringLiteral("/fees"));
        NotificationNavigation::consumePendingNotification();
        // The second call must open nothing, and that can only be seen after waiting events have
        // run. Depth 2 is "/home" and a single "/fees".
        QVERIFY(test::drainEvents());
        QCOMPARE(m_navigator->depth(), 2);
    }

    void aLaterTapReplacesTheKeptOne()
    {
        // Both taps arrive before a navigator exists. There is room for one kept notification, and
        // the newer one takes it.
        NotificationNavigation::handleTap({{QStringLiteral("module"), QStringLiteral("fees")}});
        NotificationNavigation::handleTap({{QStringLiteral("module"), QStringLiteral("gallery")}});
        // Until something is kept, value_or() supplies an empty map, so the comparison fails and
        // is tried again instead of reading an empty optional.
        QTRY_COMPARE(NotificationNavigation::pendingNotification().value_or(QVariantMap()).value("module").toString(),
                     QStringLiteral("gallery"));
    }

    void tapWhileLockedIsHeldUntilTheSessionIsUsable()
    {
        // The session is locked before the navigator appears, so the tap cannot slip through in
        // between.
        useSession(SessionState::locked);
        showMainNavigator();
        if (QTest::currentTestFailed())
            return;
        m_navigator->push(QStringLiteral("/app-lock"));
        NotificationNavigation::handleTap({{QStringLiteral("route"), QStringLiteral("homework")}});
        QTRY_VERIFY(NotificationNavigation::pendingNotification().has_value());
        // The tap has been handled by now, since it is pending, and it must have left the lock
        // screen in front.
        QCOMPARE(m_navigator->currentName(), QStringLiteral("/app-lock"));

        // Unlocked, but the lock screen is still in front: still held.
        m_session.state = SessionState::ready;
        // A usable session alone is not enough. The route in front is checked too, or the page
        // would open on top of the lock screen.
        NotificationNavigation::sessionChanged();
        // Lets a wrongly scheduled push run before the test claims that nothing has opened.
        QVERIFY(test::drainEvents());
        QCOMPARE(m_navigator->currentName(), QStringLiteral("/app-lock"));
        QVERIFY(NotificationNavigation::pendingNotification().has_value());

        // The lock screen makes "/home" the only page: now it opens.
        m_navigator->pushAndRemoveUntil(QStringLiteral("/home"), [](const RouteEntry &) { return false; });
        // The notification is looked at again when sessionChanged() is called, so the call is
        // repeated after the lock screen has gone.
        NotificationNavigation::sessionChanged();
        QTRY_COMPARE(m_navigator->currentName(), QStringLiteral("/homework"));
        // The full list also shows that the lock screen is no longer underneath, where going back
        // would reach it.
        QCOMPARE(m_navigator->names(), (QStringList{"/home", "/homework"}));
        QVERIFY(!NotificationNavigation::pendingNotification());
    }

    // The column "shown" is what the page says it is showing in its own place; an empty text means
    // that it shows no route yet.
    void heldWhileASplashOrSessionScreenIsShownInPlace_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("opens");
        QTest::newRow("splash") << "" << false;
        QTest::newRow("sign-in") << "/login" << false;
        QTest::newRow("password change") << "/change-password" << false;
        QTest::newRow("PIN setup") << "/app-lock-setup" << false;
        QTest::newRow("home") << "/home" << true;
    }

    void heldWhileASplashOrSessionScreenIsShownInPlace()
    {
        QFETCH(QString, shown);
        QFETCH(bool, opens);
        // The session is ready in each row, so the result depends on the shown page alone.
        useSession(SessionState::ready);
        m_navigator = new Navigator;
        m_navigator->setRoutes(AppRoutes::table());
        QVERIFY(test::showNavigator(m_navigator));
        auto *gate = new QWidget;
        // The page is pushed as "/" in all rows, so its name says nothing. This property is what
        // canOpenNotification() has to read.
        gate->setProperty(NotificationNavigation::kShownRouteProperty, shown);
        m_navigator->pushWidget(gate, QStringLiteral("/"));
        QCOMPARE(NotificationNavigation::canOpenNotification(), opens);
    }

    // "Signed out" and "ready" both leave nothing kept, for opposite reasons: the first drops the
    // notification, the second opens it.
    void holdsFollowTheSessionState_data()
    {
        // The state travels as an int, which QtTest can store without a registered type, and is
        // cast back in the test.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("kept"); // the held notification survives a session change
        QTest::newRow("signed out") << int(SessionState::signedOut) << false << false;
        QTest::newRow("restoring") << int(SessionState::restoring) << false << true;
        QTest::newRow("password change") << int(SessionState::mustChangePassword) << false << true;
        QTest::newRow("PIN setup") << int(SessionState::needsAppPin) << false << true;
        QTest::newRow("locked") << int(SessionState::locked) << false << true;
        QTest::newRow("ready") << int(SessionState::ready) << true << false;
    }

    void holdsFollowTheSessionState()
    {
        QFETCH(int, state);
        QFETCH(bool, opens);
        QFETCH(bool, kept);
        // Starts locked in each row so that the tap is sure to be kept. The state under test is
        // set only afterwards.
        useSession(SessionState::locked);
        showMainNavigator();
        if (QTest::currentTestFailed())
            return;
        NotificationNavigation::handleTap({{QStringLiteral("route"), QStringLiteral("fees")}});
        QTRY_VERIFY(NotificationNavigation::pendingNotification().has_value());
        m_session.state = SessionState(state);
        // Asked before sessionChanged(), because that call may already use up the notification.
        QCOMPARE(NotificationNavigation::canOpenNotification(), opens);
        NotificationNavigation::sessionChanged();
        // No waiting here: whether the notification is kept or given up must be settled when
        // sessionChanged() returns.
        QCOMPARE(NotificationNavigation::pendingNotification().has_value(), kept);
        if (opens)
            QTRY_COMPARE(m_navigator->currentName(), QStringLiteral("/fees"));
    }

    void signingOutDropsTheKeptNotification()
    {
        // The locked session is just the way to get a notification kept; the test is about what
        // signing out does to it.
        useSession(SessionState::locked);
        showMainNavigator();
        if (QTest::currentTestFailed())
            return;
        NotificationNavigation::handleTap({{QStringLiteral("route"), QStringLiteral("fees")}});
        QTRY_VERIFY(NotificationNavigation::pendingNotification().has_value());
        m_session = SessionView{SessionState::signedOut, false};
        // A notification meant for one user must not open after another has signed in, so the
        // change to signed out drops it at once.
        NotificationNavigation::sessionChanged();
        QVERIFY(!NotificationNavigation::pendingNotification());
        // While the stored session is still being restored, nothing is dropped.
        m_session = SessionView{SessionState::restoring, false};
        // Restoring is not treated as signed out, because the stored session may still become
        // usable. This tap has to survive the change.
        NotificationNavigation::handleTap({{QStringLiteral("route"), QStringLiteral("fees")}});
        QTRY_VERIFY(NotificationNavigation::pendingNotification().has_value());
        NotificationNavigation::sessionChanged();
        QVERIFY(NotificationNavigation::pendingNotification().has_value());
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included after it,
// below this line.
QB_TEST_MAIN(NotificationNavigationTest)
#include "test_notification_navigation.moc"
