// My library driven as a user would, against the loopback backend: the cards of the loans
// (issued or returned, their detail lines), the search by title or code as typed (not trimmed,
// any case), the query kept across a refresh, the card shown when nothing matches, and the
// failure panel (a refusal, a missing token).
#include "screens/screen_fixture.h"

#include "screens/library/my_library_screen.h"
#include "widgets/loading_page.h"
#include "widgets/server_state.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// The handler and the request counters share this path, so a count of 0 means the screen did not
// ask, not that the path was misspelt.
const QString kLoans = QStringLiteral("/api/library/loans");

} // namespace

// Each test starts from the loans and status set in init(), adjusts them if it needs to, and then
// calls open(). The canned handler reads both members whenever a request arrives, so a change made
// after open() shows up at the next refresh or retry.
class MyLibraryScreenTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    Json m_loans;
    // Any value other than 200 turns the reply into a refusal carrying this status and the message
    // "Library closed".
    int m_status = 200;

    // Returns null when the route does not open or the page is still loading after 15 seconds, so
    // callers verify the pointer before using it. A load that ended in failure still returns the
    // screen.
    MyLibraryScreen *open(bool signedIn = true)
    {
        // The lambda captures this rather than copies of the values, which lets a test change the
        // reply without registering the handler again.
        f.backend->on("GET", kLoans, [this](const RecordedRequest &) {
            return m_status == 200 ? CannedReply::json(envelope(m_loans))
                                   : CannedReply::json(Json{{"success", false}, {"message", "Library closed"}}, m_status);
        });
        // The provider must exist before the route is opened, because the page builder passes it
        // to the screen by reference. Without signedIn there is no token to send.
        f.auth = signedIn ? f.signedIn(nullptr, false, backendUser("parent")) : f.restored();
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/my-library"), [auth] { return new MyLibraryScreen(*auth); }))
            return nullptr;
        auto *screen = qobject_cast<MyLibraryScreen *>(f.navigator->currentPage());
        if (!QTest::qWaitFor([screen] { return !screen->page()->isLoading(); }, 15000))
            return nullptr;
        return screen;
    }

    // Reads the display text of the rows left after the search, in list order, so one comparison
    // checks both the filter and the order.
    static QStringList titles(MyLibraryScreen *screen)
    {
        QStringList shown;
        for (int row = 0; row < screen->shown()->rowCount(); ++row)
            shown << screen->shown()->index(row).data().toString();
        return shown;
    }

private slots:
    void init()
    {
        f.setUp();
        m_status = 200;
        // The statuses are deliberately mixed: a number, a number in a string and a word. Loan 3
        // has a book_id but no book_code, and loan 4 has two spaces in its title and no return
        // date.
        m_loans = Json::parse(R"([
            {"id": 1, "book_title": "The Jungle Book", "book_code": "LIB-0001", "issued_by_name": "Meena Iyer", "status": 0, "due_on": "2026-12-24"},
            {"id": 2, "book_title": "Wings of Fire", "book_code": "LIB-0002", "status": "2", "returned_on": "2026-12-10"},
            {"id": 3, "book_title": "Matilda", "book_id": 12, "status": "issued"},
            {"id": 4, "book_title": "Malgudi  Days", "status": 1}])");
    }
    void cleanup() { f.tearDown(); }

    void cardsOfTheLoans()
    {
        MyLibraryScreen *screen = open();
        QVERIFY(screen);
        QCOMPARE(f.requestsTo(kLoans), 1);
        // No user or student id is sent: the backend decides whose loans these are.
        QVERIFY(f.lastTo(kLoans)->rawQuery.isEmpty());
        QCOMPARE(titles(screen), (QStringList{"The Jungle Book", "Wings of Fire", "Matilda", "Malgudi  Days"}));
        const QModelIndex first = screen->shown()->index(0);
        QVERIFY(first.data(MyLibraryLoanModel::IssuedRole).toBool());
        QCOMPARE(first.data(MyLibraryLoanModel::DetailsRole).toStringList(),
                 (QStringList{"Book code: LIB-0001", "Issued by: Meena Iyer", "Return date: 2026-12-24"}));
        // Loan 3 exercises the fallbacks: book_id 12 stands in for the code, "Librarian" for the
        // issuer and "-" for the date, while the word "issued" counts the same as status 0.
        const QModelIndex third = screen->shown()->index(2);
        QVERIFY(third.data(MyLibraryLoanModel::IssuedRole).toBool());
        QCOMPARE(third.data(MyLibraryLoanModel::DetailsRole).toStringList(),
                 (QStringList{"Book code: 12", "Issued by: Librarian", "Return date: -"}));
        // Status 1 is a returned loan, so its last line is labelled "Returned on" instead of
        // "Return date".
        const QModelIndex last = screen->shown()->index(3);
        QVERIFY(!last.data(MyLibraryLoanModel::IssuedRole).toBool());
        QCOMPARE(last.data(MyLibraryLoanModel::DetailsRole).toStringList().last(), QStringLiteral("Returned on: -"));
        QVERIFY(screen->list()->isVisible());
        QVERIFY(!screen->emptyCard()->isVisible());
    }

    void searchAsTyped_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("upper case") << "JUNGLE" << QStringList{"The Jungle Book"};
        // The digits 12 also occur in the dates of loans 1 and 2, yet only Matilda is expected, so
        // dates are not searched.
        QTest::newRow("book id as code") << "12" << QStringList{"Matilda"};
        QTest::newRow("code") << "lib-000" << QStringList{"The Jungle Book", "Wings of Fire"};
        QTest::newRow("leading space") << " book" << QStringList{"The Jungle Book"};
        QTest::newRow("inner double space") << "malgudi  days" << QStringList{"Malgudi  Days"};
        // The title ends right after "Matilda", so the typed space prevents a match; a trimmed
        // query would have found loan 3.
        QTest::newRow("trailing space") << "matilda " << QStringList{};
    }
    void searchAsTyped()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        MyLibraryScreen *screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->searchField()->placeholderText(), QStringLiteral("Search books..."));
        typeInto(screen->searchField(), query);
        QCOMPARE(screen->query(), query);
        QCOMPARE(titles(screen), shown);
        // The card and the list swap places: exactly one of them is visible for each query.
        QCOMPARE(screen->emptyCard()->isVisible(), shown.isEmpty());
        QCOMPARE(screen->list()->isVisible(), !shown.isEmpty());
        if (shown.isEmpty())
            QCOMPARE(f.find<QLabel>(QStringLiteral("myLibraryEmptyText"))->text(), QStringLiteral("No matching library books."));
    }

    void theQueryOutlivesARefresh()
    {
        MyLibraryScreen *screen = open();
        QVERIFY(screen);
        typeInto(screen->searchField(), QStringLiteral("wings"));
        // The new title also contains "wings", so seeing it proves both that fresh loans arrived
        // and that the filter was applied to them.
        m_loans.push_back(Json{{"id", 5}, {"book_title", "Wings of Fire, part two"}, {"status", 0}});
        click(f.find<QWidget>(QStringLiteral("myLibraryRefreshButton")));
        // The request count is awaited before the state, since the page may still show the content
        // of the first load and would pass the state check too early.
        QTRY_COMPARE(f.requestsTo(kLoans), 2);
        QTRY_COMPARE_WITH_TIMEOUT(screen->page()->state(), LoadingPage::State::content, 15000);
        QCOMPARE(screen->searchField()->text(), QStringLiteral("wings"));
        QCOMPARE(titles(screen), (QStringList{"Wings of Fire", "Wings of Fire, part two"}));
        // F5 runs the same refresh.
        QTest::keyClick(screen->searchField(), Qt::Key_F5);
        QTRY_COMPARE(f.requestsTo(kLoans), 3);
        QTRY_COMPARE_WITH_TIMEOUT(screen->page()->state(), LoadingPage::State::content, 15000);
        QCOMPARE(screen->searchField()->text(), QStringLiteral("wings"));
    }

    void noLoansAtAll()
    {
        // An empty array is a successful answer, so the page reaches content with the empty card
        // and not the failure panel.
        m_loans = Json::array();
        MyLibraryScreen *screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->page()->state(), LoadingPage::State::content);
        QVERIFY(screen->emptyCard()->isVisible());
        QVERIFY(screen->searchField()->isVisible());
    }

    void failures_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << true << "Library closed";
        QTest::newRow("no token") << false << "Please login again";
    }
    void failures()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, text);
        // Only the signed-in row meets this status; without a token no request is made, as the
        // count at the end checks.
        m_status = 403;
        MyLibraryScreen *screen = open(signedIn);
        QVERIFY(screen);
        QCOMPARE(screen->page()->state(), LoadingPage::State::failed);
        auto *panel = f.find<ServerState>(QStringLiteral("myLibraryFailure"));
        QVERIFY(panel && panel->isVisible());
        // The heading and the reason sit in separate labels, so all label texts are collected and
        // printed together if one is absent.
        QStringList texts;
        for (QLabel *label : panel->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(QStringLiteral("Unable to load my library")), qPrintable(texts.join('|')));
        QVERIFY2(texts.contains(text), qPrintable(texts.join('|')));
        QCOMPARE(f.requestsTo(kLoans), signedIn ? 1 : 0);
        // Retrying is checked only with a session: the panel's button sends a new request, which
        // now gets all 4 loans.
        if (signedIn) {
            m_status = 200;
            click(panel->actionButton());
            QTRY_COMPARE_WITH_TIMEOUT(screen->page()->state(), LoadingPage::State::content, 15000);
            QCOMPARE(titles(screen).size(), 4);
        }
    }
};

QTEST_MAIN(MyLibraryScreenTest)
#include "test_my_library_screen.moc"
