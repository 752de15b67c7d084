// The library tools page: the summary read from the dashboard and reservation lists, its three
// states (loading, loaded, unavailable with Retry), and the options of either mode.
#include "screens/home/home_fixture.h"

#include "screens/home/library_tools_tab.h"
#include "screens/home/more_tab.h"
#include "support/environment.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace qb;
using namespace qb::test;

// The figures are tested twice: summaryInt() and summarize() directly on parsed JSON, without a
// page, and then the page itself against canned replies. The page loads as soon as it opens, so a
// test sets both replies before it calls openTools().
class LibraryToolsTabTest : public QObject
{
    Q_OBJECT

    HomeFixture f;

    // Sets the reply for the next dashboard loads and replaces an earlier one. With a status other
    // than 200 the data is ignored and an error message is sent in its place.
    void onDashboard(const Json &data, int status = 200)
    {
        f.backend->on("GET", QStringLiteral("/api/library/dashboard"),
                      CannedReply::json(status == 200 ? envelope(data) : Json{{"message", "Library offline"}}, status));
    }
    // Works like onDashboard() for the reservation list. Having the two apart lets a test fail one
    // request while the other succeeds.
    void onReservations(const Json &rows, int status = 200)
    {
        f.backend->on("GET", QStringLiteral("/api/library/reservations"),
                      CannedReply::json(status == 200 ? envelope(rows) : Json{{"message", "Library offline"}}, status));
    }

    // Opens the page in either mode with the matching role, or with no session when signedIn is
    // false. The fixture owns the auth and theme objects because the page is given references to
    // them. The result is null when the page does not open.
    LibraryToolsTab *openTools(bool staffMode, bool signedIn = true)
    {
        f.auth = signedIn ? f.signedIn(nullptr, false, roleUser(staffMode ? "library_staff" : "librarian")) : f.restored();
        f.theme = std::make_unique<ThemeProvider>(ThemeMode::light);
        if (!f.open(QStringLiteral("/tools"),
                    [this, staffMode] { return new LibraryToolsTab(staffMode, *f.auth, *f.theme); }))
            return nullptr;
        return qobject_cast<LibraryToolsTab *>(f.navigator->currentPage());
    }

    // "Label=value" of each summary card, in order.
    static QStringList cards(LibraryToolsTab *tab)
    {
        // Reads the accessible names, which hold label and figure in one text such as "Total
        // books: 250", so the tests cover what a screen reader gets as well.
        QStringList shown;
        for (QWidget *card : tab->findChildren<QWidget *>(QStringLiteral("librarySummaryCard")))
            shown << card->accessibleName();
        return shown;
    }

private slots:
    // Each test gets a fresh fixture, since the tests compare exact request counts.
    void init() { f.setUpHome(); }
    void cleanup() { f.tearDownHome(); }

    void summaryInt_data()
    {
        // The values are raw JSON text, so that 250 and 250.0 reach the parser as written and
        // become an integer and a floating-point number.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("number");
        QTest::newRow("text 250") << QByteArray(R"("250")") << qint64(250);
        QTest::newRow("number 250") << QByteArray("250") << qint64(250);
        // Only whole numbers count, as a number or as text. A value with a fraction part gives 0
        // even when the fraction is zero; it is not rounded or cut to 250.
        QTest::newRow("number 250.0") << QByteArray("250.0") << qint64(0);
        QTest::newRow("text 250.5") << QByteArray(R"("250.5")") << qint64(0);
        QTest::newRow("a word") << QByteArray(R"("many")") << qint64(0);
        QTest::newRow("null") << QByteArray("null") << qint64(0);
        QTest::newRow("negative text") << QByteArray(R"("-3")") << qint64(-3);
    }
    void summaryInt()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, number);
        const Json parsed = *parseJson(value);
        QCOMPARE(LibraryToolsTab::summaryInt(&parsed), number);
        QCOMPARE(LibraryToolsTab::summaryInt(nullptr), qint64(0)); // a missing key
    }

    void summaryOfTheReplies_data()
    {
        QTest::addColumn<QByteArray>("dashboard");
        QTest::addColumn<QByteArray>("reservations");
        QTest::addColumn<QList<qint64>>("summary");
        // Student ids 4 and 5 give 2, and staff ids "9" and 2 give 2. The third row has both ids
        // and counts on both sides, the cancelled one counts too, and null or missing ids count on
        // neither.
        QTest::newRow("ids present or not, status ignored")
            << QByteArray(R"({"titles":"250","issued":12})")
            << QByteArray(R"([{"student_id":4,"status":"cancelled"},{"staff_id":"9"},{"student_id":5,"staff_id":2},)"
                          R"({"student_id":null,"staff_id":null},{"book_id":7}])")
            << QList<qint64>{250, 12, 2, 2};
        // A missing "issued" key gives 0 and does not spoil the other figures.
        QTest::newRow("empty reservations") << QByteArray(R"({"titles":3})") << QByteArray("[]") << QList<qint64>{3, 0, 0, 0};
        // A dashboard of the wrong shape gives 0 for both book figures, while the reservations are
        // still counted.
        QTest::newRow("a dashboard that is no map") << QByteArray(R"([1,2])") << QByteArray(R"([{"staff_id":1}])")
                                                    << QList<qint64>{0, 0, 0, 1};
    }
    void summaryOfTheReplies()
    {
        QFETCH(QByteArray, dashboard);
        QFETCH(QByteArray, reservations);
        QFETCH(QList<qint64>, summary);
        const Json list = *parseJson(reservations);
        // summarize() takes the rows as a list and not as one JSON array, so the elements are
        // copied over first.
        const JsonList rows(list.begin(), list.end());
        const LibraryHomeSummary s = LibraryToolsTab::summarize(*parseJson(dashboard), rows);
        QCOMPARE((QList<qint64>{s.totalBooks, s.issuedBooks, s.studentReservations, s.staffReservations}), summary);
    }

    void loadsBothListsAndShowsTheFourFigures()
    {
        // One figure is sent as text and the other as a number, and both must show as plain
        // numbers on the cards.
        onDashboard(Json{{"titles", "250"}, {"issued", 12}});
        onReservations(Json::array({Json{{"student_id", 1}}, Json{{"student_id", 2}}, Json{{"staff_id", 3}}}));
        LibraryToolsTab *tab = openTools(false);
        QVERIFY(tab);
        QTRY_COMPARE(tab->summaryState(), LibraryToolsTab::SummaryState::loaded);
        QCOMPARE(f.requestsTo(QStringLiteral("/api/library/dashboard")), 1);
        QCOMPARE(f.requestsTo(QStringLiteral("/api/library/reservations")), 1);
        QCOMPARE(cards(tab), (QStringList{"Total books: 250", "Issued books: 12", "Student reservations: 2",
                                          "Staff reservations: 1"}));
        QVERIFY(tab->findChild<QWidget *>(QStringLiteral("librarySummaryLoaded"))->isVisible());
        QCOMPARE(tab->findChild<QLabel *>(QStringLiteral("librarySummaryHeading"))->text(), QStringLiteral("Library Dashboard"));
        // The summary sits above the page's title.
        QWidget *summary = tab->findChild<QWidget *>(QStringLiteral("librarySummary"));
        // geometry() is relative to the parent widget, so this comparison has a meaning only while
        // both widgets share a parent.
        QVERIFY(summary->geometry().bottom() < tab->findChild<QLabel *>(QStringLiteral("moreTitle"))->geometry().top());

        // Refresh loads again.
        onDashboard(Json{{"titles", 251}, {"issued", 13}});
        // The new dashboard reply is set before the click, so the change from 250 to 251 can only
        // come from a second load.
        QTest::mouseClick(tab->findChild<QToolButton *>(QStringLiteral("librarySummaryRefresh")), Qt::LeftButton);
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/library/dashboard")), 2);
        QTRY_COMPARE(cards(tab).value(0), QStringLiteral("Total books: 251"));
    }

    void withoutATokenTheBlockIsUnavailableAtOnce()
    {
        LibraryToolsTab *tab = openTools(false, false);
        QVERIFY(tab);
        QTRY_COMPARE(tab->summaryState(), LibraryToolsTab::SummaryState::failed);
        QVERIFY(tab->findChild<QWidget *>(QStringLiteral("librarySummaryFailed"))->isVisible());
        QCOMPARE(tab->findChild<QLabel *>(QStringLiteral("librarySummaryMessage"))->text(),
                 QStringLiteral("Library summary unavailable right now."));
        // No request at all was sent: the page fails by itself when there is no token and does not
        // wait for the server to refuse.
        QCOMPARE(f.backend->count(), 0);
    }

    void aFailedReservationListMakesTheWholeBlockUnavailable()
    {
        onDashboard(Json{{"titles", 250}});
        onReservations(Json::object(), 500);
        LibraryToolsTab *tab = openTools(true);
        QVERIFY(tab);
        QTRY_COMPARE(tab->summaryState(), LibraryToolsTab::SummaryState::failed);
        QCOMPARE(f.requestsTo(QStringLiteral("/api/library/dashboard")), 1);
        // The dashboard reply was good, yet its figures are not kept, so the page cannot show half
        // a summary.
        QVERIFY(!tab->summary());
        // Retry: the progress indicator until the new load ends.
        onReservations(Json::array());
        onDashboard(Json{{"titles", 250}}, 200);
        auto *retry = tab->findChild<QPushButton *>(QStringLiteral("librarySummaryRetry"));
        QSignalSpy states(tab, &LibraryToolsTab::summaryStateChanged);
        QTest::mouseClick(retry, Qt::LeftButton);
        // Compared without waiting, because the state has to change within the click itself. After
        // a turn of the event loop the load might already have ended.
        QCOMPARE(tab->summaryState(), LibraryToolsTab::SummaryState::loading);
        QVERIFY(tab->findChild<QWidget *>(QStringLiteral("librarySummaryLoading"))->isVisible());
        QTRY_COMPARE(tab->summaryState(), LibraryToolsTab::SummaryState::loaded);
        QCOMPARE(cards(tab).value(0), QStringLiteral("Total books: 250"));
    }

    void optionsOfEitherMode_data()
    {
        // The modes differ in title, first option and number of options, so a wrongly chosen list
        // shows up in at least one column.
        QTest::addColumn<bool>("staffMode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("count");
        QTest::newRow("librarian: Profile first") << false << "Library Tools" << "Profile" << 9;
        QTest::newRow("library staff: no Profile") << true << "Library Staff Tools" << "Library Desk" << 4;
    }
    void optionsOfEitherMode()
    {
        QFETCH(bool, staffMode);
        QFETCH(QString, title);
        QFETCH(QString, first);
        QFETCH(int, count);
        LibraryToolsTab *tab = openTools(staffMode);
        QVERIFY(tab);
        QCOMPARE(tab->scaffold()->title(), title);
        // The cast matches the type of the count column, as QCOMPARE expects the same type on both
        // sides.
        QCOMPARE(int(tab->scaffold()->options().size()), count);
        QCOMPARE(tab->scaffold()->options().first().label, first);
        // The object name depends on the mode too, so code that looks the page up by name must use
        // the right one of the two.
        QCOMPARE(tab->objectName(), staffMode ? QStringLiteral("LibraryStaffMoreTab") : QStringLiteral("LibrarianMoreTab"));
    }
};

QB_TEST_MAIN(LibraryToolsTabTest)
#include "test_library_tools_tab.moc"
