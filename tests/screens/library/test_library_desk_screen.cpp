// The library desk driven as a user would, against the loopback backend: the fourteen requests
// of a load starting together, any one failure (a single staff role included) showing the
// failure panel, a missing token, the newest of two loads winning, the figures, the width steps
// of the cards and the rail, the loan search with its count and pages, "Return" (busy while it
// runs, its failures shown), the issue dialog (books that can be lent, the borrower switch, the
// students of a class, the due date and its picker, the body sent, a refusal, a time-out, a
// dialog closed before the answer) and the choice sheet.
#include "screens/screen_fixture.h"

#include "core/dialogs.h"
#include "screens/library/library_desk_screen.h"
#include "screens/library/library_desk_widgets.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "services/school_api_service.h"
#include "support/fake_platform.h"
#include "support/list_place.h"
#include "support/painted_box.h"
#include "support/settle.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/figure_card.h"
#include "widgets/loading_page.h"
#include "widgets/server_state.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Each path does double duty: serve() registers a handler under it, and a test puts the same
// string in m_fail or m_holdPath to refuse or hold that one request. The users path is the
// exception, since its nine requests are told apart by a "role:" key.
const QString kLoans = QStringLiteral("/api/library/loans");
const QString kBooks = QStringLiteral("/api/books");
const QString kClasses = QStringLiteral("/api/admin/classes");
const QString kReservations = QStringLiteral("/api/library/reservations");
const QString kDashboard = QStringLiteral("/api/library/dashboard");
const QString kUsers = QStringLiteral("/api/admin/users");
const QString kStudents = QStringLiteral("/api/meta/students");

// With the five paths above other than the users path, these nine roles make up the fourteen
// requests of a load. The order matters: the staff lists are joined in it, so the teacher comes
// before the security guard.
const QStringList kRoles = {"teacher", "receptionist", "office_executive", "librarian", "library_staff",
                            "hostel_warden", "accountant", "driver", "security_guard"};

// Gives an empty string both when no toast is up and when the toast has no message label, so
// comparing with an empty string also serves as the check that nothing was announced.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

// Makes just the body; the caller picks the HTTP status, 422 for the desk's requests and 500 for
// the students of a class.
Json refusal(const QString &message)
{
    return Json{{"success", false}, {"message", ss(message)}};
}

// Rows for the tests that need more loans than seed() gives. The status is 0 throughout, so the
// loans are open, and the fields follow from the id so that a search has a predictable count.
Json loansOf(int count)
{
    Json rows = Json::array();
    // Odd ids go to Aarav and even ids to Diya: of 25 rows, 13 are Aarav's. The code is padded to
    // three digits, so id 7 gets "C-007".
    for (int i = 1; i <= count; ++i)
        rows.push_back(Json{{"id", i},
                            {"book_title", ss(QStringLiteral("Book %1").arg(i))},
                            {"book_code", ss(QStringLiteral("C-%1").arg(i, 3, 10, QLatin1Char('0')))},
                            {"student_name", i % 2 ? "Aarav Sharma" : "Diya Patel"},
                            {"due_on", "2026-12-30"},
                            {"status", 0}});
    return rows;
}

} // namespace

// The test object plays the server. The m_ fields hold what the backend would say, and the
// handlers set up by serve() read them when a request arrives, so a test changes a field and then
// acts on the screen. What a request gets, held or not, is fixed on its arrival: changing a field
// later does not touch an answer already waiting. A test therefore waits until a request has been
// recorded before it alters the fields for the next one. Qt Test runs the functions on one object,
// which is why init() seeds the fields anew.
class LibraryDeskScreenTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // The data sent inside the envelope by the handler of the matching path. It is read at each
    // request, so a new value shows from the next load on.
    Json m_loans;
    Json m_books;
    Json m_classes;
    Json m_reservations;
    Json m_dashboard;
    QMap<QString, Json> m_staff;      // role -> rows
    QMap<QString, Json> m_students;   // class id -> rows
    QString m_fail;                   // a path, or "role:<role>", answered with a refusal
    // Holds whatever answer() builds, refusals included. The students' requests do not pass
    // through answer() and have their own switch, m_holdStudents.
    bool m_hold = false;
    QString m_holdPath;               // answers of this path only are held
    bool m_holdStudents = false;

    // Builds the reply for one request of the desk's load. The key is what m_fail and m_holdPath
    // are compared with: the path itself, or "role:" and the role for a users request.
    CannedReply answer(const QString &key, const Json &data) const
    {
        // The refusal carries the key in its text, so a test can tell from the failure panel which
        // request's message reached the user.
        CannedReply reply = key == m_fail ? CannedReply::json(refusal(QStringLiteral("Refused: ") + key), 422)
                                          : CannedReply::json(envelope(data));
        // Decided now, as the request arrives. Clearing the flags afterwards does not free this
        // reply; it waits for releaseHeld().
        reply.held = m_hold || key == m_holdPath;
        return reply;
    }

    // Has to run before the screen opens, because opening starts the load. The handlers capture
    // this and look the fields up on each call, so no test has to register them again after
    // changing data. They cover GET requests alone; a test that needs a certain answer to a POST
    // or PUT adds its own handler.
    void serve()
    {
        f.backend->on("GET", kLoans, [this](const RecordedRequest &) { return answer(kLoans, m_loans); });
        f.backend->on("GET", kBooks, [this](const RecordedRequest &) { return answer(kBooks, m_books); });
        f.backend->on("GET", kClasses, [this](const RecordedRequest &) { return answer(kClasses, m_classes); });
        f.backend->on("GET", kReservations, [this](const RecordedRequest &) { return answer(kReservations, m_reservations); });
        f.backend->on("GET", kDashboard, [this](const RecordedRequest &) { return answer(kDashboard, m_dashboard); });
        // The nine staff requests share a path and differ in the role query item, so that item
        // picks the rows and makes the key. A role without an entry in m_staff gets an empty list,
        // not an error.
        f.backend->on("GET", kUsers, [this](const RecordedRequest &r) {
            const QString role = r.query.queryItemValue(QStringLiteral("role"));
            return answer(QStringLiteral("role:") + role, m_staff.value(role, Json::array()));
        });
        f.backend->on("GET", kStudents, [this](const RecordedRequest &r) {
            const QString classId = r.query.queryItemValue(QStringLiteral("class_id"));
            // Here m_fail is compared with a class id, a third kind of value beside the path and
            // the role key. Setting it to "5" refuses the students of class 5 and leaves the
            // desk's own load alone.
            CannedReply reply = classId == m_fail ? CannedReply::json(refusal(QStringLiteral("Students unavailable")), 500)
                                                  : CannedReply::json(envelope(m_students.value(classId, Json::array())));
            reply.held = m_holdStudents;
            return reply;
        });
    }

    // The default data mixes in the awkward forms a field can take: numbers as strings, nulls,
    // absent fields and words. Several tests count on the exact rows and their order, so a change
    // here moves their expected texts and row numbers.
    void seed()
    {
        // Rows 0 and 1 are the open loans, one with the number 0 and one with the string "0".
        // Status 1, null and an absent status must not count as open, which
        // returnOnlyForOpenLoans() checks by row number.
        m_loans = Json::parse(R"([
            {"id": 5, "book_title": "The Jungle Book", "book_code": "LIB-0001", "student_name": "Aarav Sharma", "due_on": "2026-12-24", "status": 0},
            {"id": 6, "book_title": "Wings of Fire", "book_code": "LIB-0002", "staff_name": "Priya Verma", "due_on": "2026-12-28", "status": "0"},
            {"id": 7, "book_title": "Malgudi Days", "student_name": "Diya Patel", "due_on": "2026-12-01", "status": 1},
            {"id": 8, "book_title": "Matilda", "student_name": "Kabir Singh", "status": null},
            {"id": 9, "book_title": "Panchatantra Tales", "staff_name": "Mahesh Patil"}])");
        // Two of the five can be lent: 2 copies, and "3" given as a string. The copies "0", an
        // absent count and the word "many" keep a book out of the issue dialog.
        m_books = Json::parse(R"([
            {"id": 1, "title": "The Jungle Book", "available_copies": 2},
            {"id": 2, "title": "Wings of Fire", "available_copies": "3"},
            {"id": 3, "title": "Matilda", "available_copies": "0"},
            {"id": 4, "title": "Atlas"},
            {"id": 5, "title": "Primer", "available_copies": "many"}])");
        m_classes = Json::parse(R"([{"id": 5, "name": "Class 5", "section": "A"}, {"id": 2, "name": "Class 2", "section": "B"}])");
        m_reservations = Json::parse(R"([{"student_id": 1002}, {"staff_id": 409}, {"student_id": 1011}])");
        m_dashboard = Json::parse(R"({"titles": 12})");
        // Two roles out of nine have staff, the first and the last in kRoles, so the joined list
        // has two rows and its order can be checked.
        m_staff.clear();
        m_staff[QStringLiteral("teacher")] = Json::parse(R"([{"id": 102, "name": "Priya Verma", "role": "teacher"}])");
        m_staff[QStringLiteral("security_guard")] = Json::parse(R"([{"id": 502, "name": "Mahesh Patil", "role": "security_guard"}])");
        m_students.clear();
        m_students[QStringLiteral("5")] = Json::parse(R"([{"id": 1003, "name": "Diya Patel", "class_name": "Class 5"},
                                                          {"id": 1005, "name": "Meera Nair", "class_name": "Class 5"}])");
        // Class 2 is known but empty, which lets a test tell an empty class from one whose request
        // failed.
        m_students[QStringLiteral("2")] = Json::array();
        // The switches are put back as well as the data; a value left by one test or data row
        // would otherwise refuse or hold requests in the next.
        m_fail.clear();
        m_hold = false;
        m_holdPath.clear();
        m_holdStudents = false;
    }

    // Null while the current page is something else, such as the home page before a push has
    // landed. The helpers that use it without a check need the desk to be open.
    LibraryDeskScreen *screen() const { return qobject_cast<LibraryDeskScreen *>(f.navigator->currentPage()); }

    // Returns null when the page does not open or is still loading after 15 seconds, so callers
    // check the result first. A load that fails also ends the wait, and the desk is then returned
    // showing its failure. A test that holds the answers passes false for waitForLoad, or the wait
    // would run its full time for nothing.
    LibraryDeskScreen *open(bool signedIn = true, bool waitForLoad = true)
    {
        serve();
        f.auth = signedIn ? f.signedIn(nullptr, false, backendUser("librarian")) : f.restored();
        // The page factory gets a plain pointer; f.auth keeps the object, so it must stay set
        // while the screen is in use.
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/library"), [auth] { return new LibraryDeskScreen(*auth); }))
            return nullptr;
        LibraryDeskScreen *desk = screen();
        if (waitForLoad && !QTest::qWaitFor([desk] { return !desk->page()->isLoading(); }, 15000))
            return nullptr;
        return desk;
    }

    // Counts by path and not by method. The students' requests, the classes' fallback path and the
    // path of a return are outside the list, so for a plain load the total is 5 + 9 = 14.
    int deskRequests() const
    {
        int n = 0;
        for (const RecordedRequest &r : f.backend->requests())
            n += QStringList{kLoans, kBooks, kClasses, kReservations, kDashboard, kUsers}.contains(r.path);
        return n;
    }

    // The path must match in full: a PUT to "/api/library/loans/5/return" does not add to the
    // count for the loans path.
    int count(const QByteArray &method, const QString &path) const
    {
        int n = 0;
        for (const RecordedRequest &r : f.backend->requests())
            n += r.method == method && r.path == path;
        return n;
    }

    // Null until a loan has been posted, so callers wait for the count to reach one before they
    // follow the pointer. The loop runs on to the end, which makes the last match win.
    const RecordedRequest *lastPost() const
    {
        const RecordedRequest *found = nullptr;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.method == "POST" && r.path == kLoans)
                found = &r;
        return found;
    }

    // Reads the display text of the rows the model holds now. With paging that is the part loaded
    // so far, not the number of matches, which the search bar's found text gives.
    QStringList shownTitles() const
    {
        QStringList titles;
        for (int row = 0; row < screen()->loans()->rowCount(); ++row)
            titles << screen()->loans()->index(row).data().toString();
        return titles;
    }

    // The "Return" button of a row as painted: the brand-coloured fill of the row's band of the
    // list's grab (empty for a row that shows none).
    static QRect paintedReturn(LibraryLoanView *list, int row)
    {
        // The search area takes its height from the row and its width from the viewport, so the
        // button of a neighbouring row is not picked up. A busy row's faded button does not match
        // the brand colour either, so an empty result also means the row cannot be pressed now.
        const QRect band = list->visualRect(list->model()->index(row, 0));
        return paintedBox(list->viewport(), QRect(0, band.top(), list->viewport()->width(), band.height()),
                          Palette::brand.pick(), 40);
    }

    // Clicks a row where its "Return" is painted; on a row without one, where the buttons of
    // the other rows are painted.
    void clickReturn(int row)
    {
        LibraryLoanView *list = screen()->loanList();
        QRect button = paintedReturn(list, row);
        if (button.isEmpty()) {
            // Stops at the first row that does paint a button and borrows its place and size. The
            // buttons stand in one column, so the borrowed left edge is where this row's button
            // would be.
            for (int other = 0; other < list->model()->rowCount() && button.isEmpty(); ++other)
                button = paintedReturn(list, other);
            // A failing check here leaves this helper but not the test that called it; the test is
            // still marked as failed.
            QVERIFY2(!button.isEmpty(), "no Return painted in any row");
            // Centres the borrowed box on the target row: with the row's middle at y = 100 and a
            // button 30 high, the top goes to 85. The click then lands in the right row, at the
            // place a button would take.
            button.moveTop(list->visualRect(list->model()->index(row, 0)).center().y() - button.height() / 2);
        }
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
    }

    // Goes through the desk's own tool card, as a user would. Null when the dialog did not open or
    // has another type, so callers verify the result before using it.
    LibraryIssueDialog *openDialog()
    {
        click(f.find<QWidget>(QStringLiteral("toolIssue")));
        ModalHandle handle = modalNamed(f.navigator, QStringLiteral("libraryIssueDialog"));
        return handle.isValid() ? qobject_cast<LibraryIssueDialog *>(handle.content()) : nullptr;
    }

    LibrarySelectField *field(const char *name) const { return f.find<LibrarySelectField>(QString::fromUtf8(name)); }

    // Looked up afresh on each call, null when no sheet is open. Tests wait on it both ways: until
    // it appears after a click, and until it is gone after a choice.
    LibraryChoiceSheet *sheet() const
    {
        ModalHandle handle = modalNamed(f.navigator, QStringLiteral("libraryChoiceSheet"));
        return handle.isValid() ? qobject_cast<LibraryChoiceSheet *>(handle.content()) : nullptr;
    }

    // Opens a field's choice sheet, searches it and clicks the one row left.
    void pick(const char *fieldName, const QString &search)
    {
        click(field(fieldName));
        LibraryChoiceSheet *choices = nullptr;
        // The assignment inside the check is meant: the macro evaluates it again on each try, so
        // the pointer is set as soon as the sheet exists.
        QTRY_VERIFY(choices = sheet());
        typeInto(choices->searchField(), search);
        // The click below goes to row 0, so the search has to leave exactly one row. A search text
        // that matches two would stop here and not pick the wrong entry without a word.
        QCOMPARE(choices->shownLabels().size(), 1);
        QListView *list = choices->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        // Waits for the sheet to go, so that the next pick cannot find this one still open. The
        // field's text may change a moment later, which is why callers wait for that as well.
        QTRY_VERIFY(!sheet());
    }

private slots:
    void init()
    {
        f.setUp();
        seed();
    }
    void cleanup()
    {
        // The dialogs' state and the service's time-outs are static and outlive the screen. Qt
        // Test calls cleanup() after a failed test too, so the short time-out of one test cannot
        // spoil those that follow.
        Dialogs::reset();
        SchoolApiService::setTimeouts({});
        f.tearDown();
    }

    // With every answer held, requests sent one after another would stop at the first, and the
    // count could not reach six. Reaching it shows that they do not wait for each other.
    void loadStartsEveryRequestTogether()
    {
        m_hold = true;
        LibraryDeskScreen *desk = open(true, false);
        QVERIFY(desk);
        // Nothing is answered, yet the requests arrive side by side: as many as the HTTP client's
        // connections to one host carry (six per client), the rest queued behind them.
        QTRY_VERIFY_WITH_TIMEOUT(deskRequests() >= 6, 15000);
        QVERIFY(desk->page()->isLoading());
        QVERIFY(f.find<QWidget>(QStringLiteral("libraryDeskLoading"))->isVisible());
        // Answering what arrived lets the rest through; the desk waits for all fourteen.
        while (deskRequests() < 14) {
            // The count is taken before the release, so the wait below ends when something new has
            // come in. With m_hold still set the newcomers are held in turn; the count might go 6,
            // 12, 14, but the loop takes steps of other sizes too.
            const int arrived = deskRequests();
            QVERIFY(desk->page()->isLoading());
            f.backend->releaseHeld();
            QTRY_VERIFY_WITH_TIMEOUT(deskRequests() > arrived, 15000);
        }
        // The fourteenth request has arrived, yet the last answers are still held, so the page
        // must not have ended its load.
        QVERIFY(desk->page()->isLoading());
        QStringList roles;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.path == kUsers)
                roles << r.query.queryItemValue(QStringLiteral("role"));
        // The size is checked before the sets are compared, because a set would hide a role asked
        // for twice: ten requests with "teacher" repeated still make a set of nine.
        QCOMPARE(roles.size(), 9);
        QCOMPARE(QSet<QString>(roles.begin(), roles.end()), QSet<QString>(kRoles.begin(), kRoles.end()));
        for (const QString &path : {kLoans, kBooks, kClasses, kReservations, kDashboard})
            QCOMPARE(count("GET", path), 1);

        // The flag is cleared first, so a request that comes in after the release is answered at
        // once and not held for good.
        m_hold = false;
        f.backend->releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(desk->page()->state(), LoadingPage::State::content, 15000);
        // Staff joined in role order; the figures from the dashboard and the counts.
        QCOMPARE(desk->data().staff.size(), size_t(2));
        // The teacher's list is answered first in role order and the guard's last; the seven empty
        // lists between them add no rows.
        QCOMPARE(json::text(json::find(desk->data().staff[0], "name")), QStringLiteral("Priya Verma"));
        QStringList values;
        for (FigureCard *card : desk->figureCards())
            values << card->value();
        // The 12 is the title count sent by the dashboard; the other three values are worked out
        // from the seeded rows.
        QCOMPARE(values, (QStringList{"12", "2", "2", "1"}));
        QCOMPARE(deskRequests(), 14);
    }

    // Four paths and nine roles make thirteen rows. The classes path is left out because its
    // refusal alone does not fail the load: there is a second source for it, tested below.
    void anyFailureShowsTheFailurePanel_data()
    {
        QTest::addColumn<QString>("failing");
        for (const QString &path : {kLoans, kBooks, kReservations, kDashboard})
            QTest::newRow(qPrintable(path)) << path;
        for (const QString &role : kRoles)
            QTest::newRow(qPrintable(QStringLiteral("role ") + role)) << QStringLiteral("role:") + role;
    }
    void anyFailureShowsTheFailurePanel()
    {
        QFETCH(QString, failing);
        // Set before open(), since the load starts there and a handler looks at m_fail when its
        // request arrives.
        m_fail = failing;
        LibraryDeskScreen *desk = open();
        QVERIFY(desk);
        QCOMPARE(desk->page()->state(), LoadingPage::State::failed);
        auto *panel = f.find<ServerState>(QStringLiteral("libraryDeskFailure"));
        QVERIFY(panel && panel->isVisible());
        QStringList texts;
        for (QLabel *label : panel->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(QStringLiteral("Unable to load library desk")), qPrintable(texts.join('|')));
        QVERIFY2(texts.contains(QStringLiteral("Refused: ") + failing), qPrintable(texts.join('|')));
        QCOMPARE(panel->actionButton()->text(), QStringLiteral("Retry"));

        // Clearing the field is enough for Retry to succeed, as the handlers read it again for the
        // new requests.
        m_fail.clear();
        click(panel->actionButton());
        QTRY_COMPARE_WITH_TIMEOUT(desk->page()->state(), LoadingPage::State::content, 15000);
    }

    void classesFailingBothWaysFailTheLoad()
    {
        // The classes fall back to the teacher's classes; only when both fail does the load fail.
        m_fail = kClasses;
        LibraryDeskScreen *desk = open();
        QVERIFY(desk);
        QCOMPARE(desk->page()->state(), LoadingPage::State::failed);
        // The refusal of the first path must lead to one try of the second. serve() sets up no
        // answer for that second path, so the try brings no classes and the load fails.
        QCOMPARE(count("GET", QStringLiteral("/api/meta/classes")), 1);
    }

    // A session without a token ends the load before anything is sent: the failure text comes from
    // the client, and the request count stays at zero.
    void withoutATokenPleaseLoginAgain()
    {
        LibraryDeskScreen *desk = open(false);
        QVERIFY(desk);
        QCOMPARE(desk->page()->state(), LoadingPage::State::failed);
        QCOMPARE(desk->page()->failureText(), QStringLiteral("Please login again"));
        QCOMPARE(deskRequests(), 0);
    }

    void aSecondRefreshShowsOnlyTheNewestLoad()
    {
        LibraryDeskScreen *desk = open();
        QVERIFY(desk);
        // The first refresh's loans are held; a second refresh overtakes it.
        m_holdPath = kLoans;
        QTest::keyClick(desk, Qt::Key_F5);
        // The held request has to be on record before m_holdPath is cleared. Holding is decided on
        // arrival, so clearing it earlier would let this answer through and there would be no late
        // load to drop.
        QTRY_COMPARE(count("GET", kLoans), 2);
        m_holdPath.clear();
        // The held reply was already built from the five seeded loans, so this change reaches the
        // newer load alone. That makes the two loads easy to tell apart.
        m_loans = loansOf(3);
        desk->refresh();
        QTRY_COMPARE_WITH_TIMEOUT(desk->page()->state(), LoadingPage::State::content, 15000);
        QTRY_COMPARE(shownTitles(), (QStringList{"Book 1", "Book 2", "Book 3"}));
        QCOMPARE(count("GET", kLoans), 3);
        // The first refresh answers last, with the old loans: it is dropped.
        QSignalSpy dropped(desk->page(), &LoadingPage::staleLoadDropped);
        f.backend->releaseHeld();
        // Without this wait the checks below could run before the late answer got to the page, and
        // would pass whatever the page did with it.
        QTRY_COMPARE_WITH_TIMEOUT(dropped.count(), 1, 15000);
        QCOMPARE(shownTitles(), (QStringList{"Book 1", "Book 2", "Book 3"}));
        QCOMPARE(desk->searchBar()->foundText(), QStringLiteral("3 found"));
    }

    // Each breakpoint is tried on both sides, at the first width that gets the wider layout and
    // one pixel below: 1100 and 1099, 620 and 619, 860 and 859.
    void widthSteps_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns"); // for the rail: 1 shown, 0 hidden
        QTest::newRow("figures 1100") << "figures" << 1100 << 4;
        QTest::newRow("figures 1099") << "figures" << 1099 << 2;
        QTest::newRow("figures 620") << "figures" << 620 << 2;
        QTest::newRow("figures 619") << "figures" << 619 << 1;
        QTest::newRow("tools 860") << "tools" << 860 << 4;
        QTest::newRow("tools 859") << "tools" << 859 << 2;
        QTest::newRow("rail 1100") << "rail" << 1100 << 1;
        QTest::newRow("rail 1099") << "rail" << 1099 << 0;
    }
    void widthSteps()
    {
        QFETCH(QString, part);
        QFETCH(int, width);
        QFETCH(int, columns);
        LibraryDeskScreen *desk = open();
        QVERIFY(desk);
        // The rail follows the width of the shell, so the whole window is resized and the layout
        // waited for. The grids are resized directly below.
        if (part == u"rail") {
            f.navigator->resize(width, 720);
            QTRY_COMPARE(desk->shell()->width(), width);
            QTRY_COMPARE(desk->shell()->rail()->isVisible(), columns == 1);
            return;
        }
        CardGrid *grid = part == u"figures" ? desk->figureGrid() : desk->toolGrid();
        // The breakpoints read the page's width, the scroll bar's room included.
        const int gridWidth = width - scrollBarRoom(grid);
        // The height is the one the grid asks for at this width. If the scroll bar takes 12
        // pixels, the 1100 row makes the grid 1088 wide and still expects four columns.
        grid->resize(gridWidth, grid->heightForWidth(gridWidth));
        QCOMPARE(grid->columnsNow(), columns);
        // The cards stand in that many columns: the first row's cards share one top.
        int firstRow = 0;
        // Counts the cards whose top is at 0. With four cards in two columns two of them qualify,
        // so this checks the real placing and not just the number the grid reports.
        for (QWidget *card : grid->cards())
            firstRow += card->y() == 0;
        QCOMPARE(firstRow, columns);
    }

    // Pages hold ten loans, so 25 loans show as 10, 20 and 25 rows, with 15, 5 and none left.
    void searchAndPages()
    {
        m_loans = loansOf(25);
        LibraryDeskScreen *desk = open();
        QVERIFY(desk);
        QPushButton *more = desk->loadMoreButton();
        QCOMPARE(shownTitles().size(), 10);
        QCOMPARE(desk->searchBar()->foundText(), QStringLiteral("25 found"));
        QVERIFY(more->isVisible());
        QCOMPARE(more->text(), QStringLiteral("Load 10 more (15 left)"));
        click(more);
        QCOMPARE(shownTitles().size(), 20);
        // The first number is the page size and stays 10 even when fewer remain; the number in
        // brackets tells what is left.
        QCOMPARE(more->text(), QStringLiteral("Load 10 more (5 left)"));
        click(more);
        QCOMPARE(shownTitles().size(), 25);
        QVERIFY(!more->isVisible());

        // Typing goes back to the first page; the count is of matches, not of rows shown.
        typeInto(desk->searchBar()->field(), QStringLiteral("  AARAV "));
        // Spaces around the text and the case of its letters do not matter. The 13 matches are the
        // odd ids from 1 to 25.
        QCOMPARE(desk->searchBar()->foundText(), QStringLiteral("13 found"));
        QCOMPARE(shownTitles().size(), 10);
        // The list had grown to its third page before the typing. Had that depth been kept, all 13
        // matches would show at once and the button would have nothing left to load.
        QCOMPARE(desk->pageCount(), 1);
        QCOMPARE(more->text(), QStringLiteral("Load 10 more (3 left)"));
        click(more);
        QCOMPARE(shownTitles().size(), 13);

        // The clear button empties the field and goes back to the first page.
        auto *clear = desk->searchBar()->field()->findChild<QAction *>(QStringLiteral("loanSearchClear"));
        // The action belongs to the line edit and is visible while there is text in it; after it
        // is triggered the field is empty and it hides again.
        QVERIFY(clear && clear->isVisible());
        clear->trigger();
        QCOMPARE(desk->searchBar()->field()->text(), QString());
        QVERIFY(!clear->isVisible());
        QCOMPARE(desk->pageCount(), 1);
        QCOMPARE(shownTitles().size(), 10);
        QCOMPARE(desk->searchBar()->foundText(), QStringLiteral("25 found"));

        typeInto(desk->searchBar()->field(), QStringLiteral("c-007"));
        // The loan with id 7 is found by its book code "C-007", though the list's title text does
        // not contain it.
        QCOMPARE(shownTitles(), QStringList{"Book 7"});
        QVERIFY(!desk->noMatchLabel()->isVisible());
        typeInto(desk->searchBar()->field(), QStringLiteral("nobody"));
        QCOMPARE(desk->searchBar()->foundText(), QStringLiteral("0 found"));
        QVERIFY(desk->noMatchLabel()->isVisible());
        QCOMPARE(desk->noMatchLabel()->text(), QStringLiteral("No matching issued books."));
        QVERIFY(!desk->loanList()->isVisible());
        QVERIFY(!more->isVisible());
    }

    // As the librarian meets it: the desk pushed from home onto the window's navigator, its rail
    // showing beside the list from the first open; Return is clicked where it is painted.
    void returnOnTheFirstOpenFromHome()
    {
        // The steps of open() are done by hand here, because the desk has to be pushed on top of a
        // home page and not be the first page of the navigator.
        serve();
        f.auth = f.signedIn(nullptr, false, backendUser("librarian"));
        AuthProvider *auth = f.auth.get();
        f.navigator = new Navigator;
        f.navigator->addRoute(QStringLiteral("/home"), [](const RouteSettings &) { return standIn(QStringLiteral("/home")); });
        f.navigator->addRoute(QStringLiteral("/library"), [auth](const RouteSettings &) { return new LibraryDeskScreen(*auth); });
        QVERIFY(showNavigator(f.navigator, QStringLiteral("/home"), QSize(1280, 720)));
        launch(f.navigator->push(QStringLiteral("/library")), QStringLiteral("desk"));
        LibraryDeskScreen *desk = nullptr;
        // While home is the current page screen() gives null, and the && then keeps page() from
        // being called on it.
        QTRY_VERIFY((desk = screen()) && !desk->page()->isLoading());
        LibraryLoanView *list = desk->loanList();
        // The window is 1280 wide, above the 1100 from which the rail shows, so the list shares
        // the width with it. The button must be found and pressed in that narrower list.
        QTRY_VERIFY(list->isVisible() && f.find<QWidget>(QStringLiteral("libraryRail"))->isVisible());
        const QRect button = paintedReturn(list, 0);
        QVERIFY(!button.isEmpty());
        QVERIFY2(list->viewport()->rect().contains(button), "Return is painted outside the list");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
        // Row 0 is the seeded loan with id 5, so the path shows that the click reached the right
        // row.
        QTRY_COMPARE(count("PUT", QStringLiteral("/api/library/loans/5/return")), 1);
    }

    void returnOnlyForOpenLoans()
    {
        LibraryDeskScreen *desk = open();
        QVERIFY(desk);
        // Rows: status 0, "0", 1, null, absent; only the first two are open.
        for (int row : {2, 3, 4})
            clickReturn(row);
        // The open loan is clicked last so that there is a request to wait for; a request wrongly
        // set off by the three clicks before would have started ahead of it.
        clickReturn(1);
        QTRY_COMPARE(count("PUT", QStringLiteral("/api/library/loans/6/return")), 1);
        QCOMPARE(f.backend->requests().back().path, QStringLiteral("/api/library/loans/6/return"));
        for (const char *id : {"7", "8", "9"})
            QCOMPARE(count("PUT", QStringLiteral("/api/library/loans/%1/return").arg(QLatin1String(id))), 0);
    }

    void returnIsBusyThenRefreshes()
    {
        LibraryDeskScreen *desk = open();
        QVERIFY(desk);
        const QString path = QStringLiteral("/api/library/loans/5/return");
        // Held so that the row stays busy for as long as the test looks at it.
        CannedReply held = CannedReply::json(Json{{"success", true}, {"message", "Returned"}});
        held.held = true;
        f.backend->on("PUT", path, held);
        clickReturn(0);
        QTRY_COMPARE(count("PUT", path), 1);
        QCOMPARE(f.lastTo(path)->json(), Json::object());
        // Busy: the row's Return is painted faded, and a second press sends nothing; another loan can still be returned.
        QTRY_VERIFY(paintedReturn(desk->loanList(), 0).isEmpty());
        // Row 0 paints no full-coloured button now, so clickReturn() borrows the box of row 1 and
        // presses at the same place in row 0.
        clickReturn(0);
        // The counts are taken before the release, because a successful return starts the reload.
        const int loadsBefore = count("GET", kLoans);
        const int usersBefore = count("GET", kUsers);
        const int classesBefore = count("GET", kClasses);
        f.backend->releaseHeld();
        QTRY_COMPARE(toastText(), QStringLiteral("Book returned successfully"));
        QTRY_COMPARE(count("GET", kLoans), loadsBefore + 1);
        // Checked after the reload has begun: one PUT in all shows that the second press sent
        // nothing, even with a delay.
        QCOMPARE(count("PUT", path), 1);
        QTRY_VERIFY(!paintedReturn(desk->loanList(), 0).isEmpty()); // the row is idle again
        // A return changes no class and no staff member: the reload asks for neither, and the
        // issue dialog still offers the staff.
        QTRY_VERIFY(!desk->page()->isLoading());
        // The counts below are of requests that must not come, so they are read once the load has
        // ended and the backend has settled; read earlier, they would pass too easily.
        QVERIFY(f.backend->settle());
        QCOMPARE(count("GET", kUsers), usersBefore);
        QCOMPARE(count("GET", kClasses), classesBefore);
        QVERIFY(!desk->data().staff.empty());
    }

    // Two kinds of failure: a refusal whose JSON carries a message for the user, and a gateway's
    // HTML page with no such message, for which a general text is shown.
    void returnFailureShowsItsText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << 422 << QByteArray(R"({"success":false,"message":"This book has already been returned."})")
                                 << QByteArray("application/json") << "This book has already been returned.";
        QTest::newRow("not json") << 502 << QByteArray("<html>Bad gateway</html>") << QByteArray("text/html")
                                  << "Unable to complete the request. Please try again.";
    }
    void returnFailureShowsItsText()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(QString, text);
        LibraryDeskScreen *desk = open();
        QVERIFY(desk);
        // Added after the load, and for one PUT path alone, so the desk has loaded normally before
        // the return fails.
        f.backend->on("PUT", QStringLiteral("/api/library/loans/5/return"), CannedReply::text(body, status, type));
        QSignalSpy finished(desk, &LibraryDeskScreen::returnFinished);
        const int loadsBefore = count("GET", kLoans);
        clickReturn(0);
        // The signal marks the end of the attempt, with false for a failure. Waiting for it means
        // the checks below do not run while the request is still on its way.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY2(toastText().contains(text), qPrintable(toastText()));
        // A failed return changes nothing on the server, so the list is not loaded again and the
        // five rows stay.
        QCOMPARE(count("GET", kLoans), loadsBefore);
        QTRY_VERIFY(!paintedReturn(desk->loanList(), 0).isEmpty()); // the row is idle again
        QCOMPARE(shownTitles().size(), 5);
    }

    // A count of "0" and an absent count both leave nothing to offer. The dialog still opens, but
    // its book field is disabled, a click on it opens no sheet, and the submit button cannot be
    // used.
    void noBooksToLend()
    {
        m_books = Json::parse(R"([{"id": 3, "title": "Matilda", "available_copies": "0"}, {"id": 4, "title": "Atlas"}])");
        QVERIFY(open());
        LibraryIssueDialog *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(field("issueBookField")->text(), QStringLiteral("No available books"));
        QVERIFY(!field("issueBookField")->isEnabled());
        click(field("issueBookField"));
        QVERIFY(!sheet());
        QVERIFY(!f.find<QPushButton>(QStringLiteral("issueSubmit"))->isEnabled());
    }

    // Walks the whole path through the fields and sheets. The submit button stays disabled until a
    // book and a student have been chosen; the due date has a value from the start.
    void issueToAStudent()
    {
        LibraryDeskScreen *desk = open();
        QVERIFY(desk);
        LibraryIssueDialog *dialog = openDialog();
        QVERIFY(dialog);
        auto *submit = f.find<QPushButton>(QStringLiteral("issueSubmit"));
        QCOMPARE(field("issueBookField")->text(), QStringLiteral("Select a book"));
        QCOMPARE(field("issueClassField")->text(), QStringLiteral("Select a class"));
        QCOMPARE(field("issueStudentField")->text(), QStringLiteral("Select a class first"));
        QVERIFY(!field("issueStudentField")->isEnabled());
        QVERIFY(!submit->isEnabled());

        // Only books with copies are offered.
        click(field("issueBookField"));
        QTRY_VERIFY(sheet());
        QCOMPARE(sheet()->shownLabels(), (QStringList{"The Jungle Book (2 available)", "Wings of Fire (3 available)"}));
        // This takes a row of the sheet, counted from 0, so 1 is "Wings of Fire", whose id is 2.
        // The dialog's own chooseBook() takes an id instead.
        sheet()->choose(1);
        QTRY_VERIFY(!sheet());
        QTRY_COMPARE(field("issueBookField")->text(), QStringLiteral("Wings of Fire (3 available)"));

        pick("issueClassField", QStringLiteral("class 5"));
        QTRY_COMPARE(field("issueStudentField")->text(), QStringLiteral("Select a student"));
        // Choosing the class sends the request for its students, with the id of the row picked and
        // not its position.
        QCOMPARE(f.lastTo(kStudents)->query.queryItemValue(QStringLiteral("class_id")), QStringLiteral("5"));
        pick("issueStudentField", QStringLiteral("meera"));
        // The label joins the name with the class name, so both can be searched.
        QTRY_COMPARE(field("issueStudentField")->text(), QStringLiteral("Meera Nair Class 5"));
        QVERIFY(submit->isEnabled());

        // The due date: 14 days from now; the picker offers today to a year from now.
        auto *due = f.find<QPushButton>(QStringLiteral("dueDateRow"));
        // Counted from 17 December 2026, the earliest day the calendar offers: 17 + 14 = 31.
        QVERIFY(due->text().endsWith(QStringLiteral("31 Dec 2026")));
        click(due);
        QCalendarWidget *calendar = nullptr;
        QTRY_VERIFY(calendar = f.navigator->findChild<QCalendarWidget *>(QStringLiteral("dialogCalendar")));
        QCOMPARE(calendar->minimumDate(), QDate(2026, 12, 17));
        QCOMPARE(calendar->maximumDate(), QDate(2027, 12, 17));
        QCOMPARE(calendar->selectedDate(), QDate(2026, 12, 31));
        // A day in the next year shows that the picked date, and not the default, reaches both the
        // row's text and the body sent.
        calendar->setSelectedDate(QDate(2027, 1, 5));
        click(f.navigator->findChild<QPushButton *>(QStringLiteral("dialogOk")));
        QTRY_VERIFY(due->text().endsWith(QStringLiteral("05 Jan 2027")));

        const int loadsBefore = count("GET", kLoans);
        // Handlers are kept by method as well as path, so this one leaves the GET of the loans in
        // place for the reload after the issue.
        f.backend->on("POST", kLoans, CannedReply::json(Json{{"success", true}, {"data", {{"id", 40}}}}, 201));
        click(submit);
        QTRY_COMPARE(count("POST", kLoans), 1);
        // Compared byte for byte: the ids go as numbers, the date as year-month-day, and there is
        // no staff_id beside the student_id.
        QCOMPARE(lastPost()->body, QByteArray(R"({"book_id":2,"student_id":1005,"due_on":"2027-01-05"})"));
        QTRY_VERIFY(!modalNamed(f.navigator, QStringLiteral("libraryIssueDialog")).isValid());
        QTRY_COMPARE(toastText(), QStringLiteral("Book issued successfully"));
        QTRY_COMPARE(count("GET", kLoans), loadsBefore + 1);
    }

    // Scrolled down the desk to its last loans, the librarian issues a book: the desk comes back
    // with the top of its recent activity in view, where the new loan stands.
    void theLoansShowTheirTopAfterAnIssue()
    {
        // Ten loans fill one page of the list and make the desk long enough to scroll.
        m_loans = loansOf(10);
        // The new loan goes to the front of m_loans, so the reload that follows the issue gets it
        // as the first row. The handler survives open(), because serve() registers GET handlers
        // alone.
        f.backend->on("POST", kLoans, [this](const RecordedRequest &) {
            m_loans.insert(m_loans.begin(), Json{{"id", 99}, {"book_title", "Wings of Fire"}, {"student_name", "Meera Nair"},
                                                 {"due_on", "2026-12-31"}, {"status", 0}});
            return CannedReply::json(Json{{"success", true}, {"data", {{"id", 99}}}}, 201);
        });
        LibraryDeskScreen *desk = open();
        QVERIFY(desk);
        auto *page = f.find<QScrollArea>(QStringLiteral("libraryDeskScroll"));
        QVERIFY(page);
        const ListPlace scrolled = scrollTowardsEnd(page, 40);
        QVERIFY2(scrolled, qPrintable(scrolled.failure));
        LibraryLoanView *list = desk->loanList();
        // Makes sure the scrolling did put part of the list out of view; otherwise the check at
        // the end would hold without the desk having moved back.
        QVERIFY(!rowNotInView(list).isEmpty());
        LibraryIssueDialog *dialog = openDialog();
        QVERIFY(dialog);
        click(field("issueBookField"));
        QTRY_VERIFY(sheet());
        sheet()->choose(1);
        QTRY_VERIFY(!sheet());
        pick("issueClassField", QStringLiteral("class 5"));
        // The sheet closes before the students have been fetched, and the student field cannot be
        // opened until they are there.
        QTRY_COMPARE(field("issueStudentField")->text(), QStringLiteral("Select a student"));
        pick("issueStudentField", QStringLiteral("meera"));
        QTRY_COMPARE(field("issueStudentField")->text(), QStringLiteral("Meera Nair Class 5"));
        auto *submit = f.find<QPushButton>(QStringLiteral("issueSubmit"));
        QVERIFY(submit->isEnabled());
        click(submit);
        QTRY_COMPARE(count("POST", kLoans), 1);
        QTRY_VERIFY(!modalNamed(f.navigator, QStringLiteral("libraryIssueDialog")).isValid());
        // The reloaded list is recognised by its first title, since the old one began with "Book
        // 1".
        QTRY_VERIFY(!shownTitles().isEmpty() && shownTitles().first() == QStringLiteral("Wings of Fire"));
        // Lets the events still queued run first, so that the place of the list is judged after
        // the desk has finished laying out and scrolling.
        QVERIFY(test::drainEvents());
        const QString hidden = rowNotInView(list);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
    }

    void issueToStaffAfterSwitching()
    {
        QVERIFY(open());
        LibraryIssueDialog *dialog = openDialog();
        QVERIFY(dialog);
        // By id, so this is "The Jungle Book", matching the book_id 1 in the body at the end.
        dialog->chooseBook(1);
        pick("issueClassField", QStringLiteral("class 5"));
        // A student can be chosen once the list is in; the count of two is that of class 5 in the
        // seeded data.
        QTRY_COMPARE(dialog->students().size(), size_t(2));
        dialog->chooseStudent(1003);
        QVERIFY(f.find<QPushButton>(QStringLiteral("issueSubmit"))->isEnabled());

        // To staff and back: the class and its students stay; the student must be picked again.
        click(f.find<QPushButton>(QStringLiteral("borrowerStaff")));
        QVERIFY(field("issueStaffField")->isVisible());
        QVERIFY(!field("issueClassField")->isVisible());
        QCOMPARE(field("issueStaffField")->text(), QStringLiteral("Select staff"));
        // The book is still chosen, but no staff member is, so switching must take the submit
        // button away again.
        QVERIFY(!f.find<QPushButton>(QStringLiteral("issueSubmit"))->isEnabled());
        click(f.find<QPushButton>(QStringLiteral("borrowerStudent")));
        QCOMPARE(dialog->classId(), std::optional<qint64>(5));
        QCOMPARE(dialog->students().size(), size_t(2));
        QCOMPARE(dialog->studentId(), std::nullopt);
        QCOMPARE(field("issueClassField")->text(), QStringLiteral("Class 5 A"));
        QCOMPARE(field("issueStudentField")->text(), QStringLiteral("Select a student"));
        // Going to staff and back shows the students already fetched and does not ask for them
        // again.
        QCOMPARE(count("GET", kStudents), 1);

        click(f.find<QPushButton>(QStringLiteral("borrowerStaff")));
        // Matches the role in the label and not the name, which has no "guard" in it.
        pick("issueStaffField", QStringLiteral("guard"));
        QTRY_COMPARE(field("issueStaffField")->text(), QStringLiteral("Mahesh Patil security_guard"));
        f.backend->on("POST", kLoans, CannedReply::json(Json{{"success", true}, {"data", {{"id", 41}}}}, 201));
        click(f.find<QPushButton>(QStringLiteral("issueSubmit")));
        QTRY_COMPARE(count("POST", kLoans), 1);
        // The class picked earlier leaves no trace: the body names the staff member alone, with
        // the default due date.
        QCOMPARE(lastPost()->body, QByteArray(R"({"book_id":1,"staff_id":502,"due_on":"2026-12-31"})"));
    }

    void studentPlaceholdersInTurn()
    {
        QVERIFY(open());
        LibraryIssueDialog *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(field("issueStudentField")->text(), QStringLiteral("Select a class first"));
        // Set after the desk has loaded; it holds the students' answers alone.
        m_holdStudents = true;
        dialog->chooseClass(2);
        QCOMPARE(field("issueStudentField")->text(), QStringLiteral("Loading students..."));
        QVERIFY(!field("issueStudentField")->isEnabled());
        // The first request must be on record before the second class is chosen, so that two
        // answers are waiting and one of them is out of date.
        QTRY_COMPARE(count("GET", kStudents), 1);
        // A second class chosen before the first answers: only its own answer counts.
        dialog->chooseClass(5);
        QTRY_COMPARE(count("GET", kStudents), 2);
        QSignalSpy settled(dialog, &LibraryIssueDialog::studentsSettled);
        f.backend->releaseHeld();
        // Both answers are released, yet the signal comes once: the one for class 2 no longer fits
        // the chosen class and does not settle the field.
        QTRY_COMPARE(settled.count(), 1);
        QCOMPARE(dialog->classId(), std::optional<qint64>(5));
        QCOMPARE(field("issueStudentField")->text(), QStringLiteral("Select a student"));
        QVERIFY(field("issueStudentField")->isEnabled());
        m_holdStudents = false;
        // The same class as at the start, this time answered at once. Its list is empty, so the
        // field stays disabled with a text of its own.
        dialog->chooseClass(2);
        QTRY_COMPARE(settled.count(), 2);
        QCOMPARE(field("issueStudentField")->text(), QStringLiteral("No students in this class"));
        QVERIFY(!field("issueStudentField")->isEnabled());
    }

    void aFailedStudentsRequestSaysSo()
    {
        QVERIFY(open());
        LibraryIssueDialog *dialog = openDialog();
        QVERIFY(dialog);
        // The id of class 5, which the students' handler turns into a refusal with status 500.
        m_fail = QStringLiteral("5");
        QSignalSpy settled(dialog, &LibraryIssueDialog::studentsSettled);
        dialog->chooseClass(5);
        QTRY_COMPARE(settled.count(), 1);
        // The placeholder is the same as for an empty class, so the toast is what tells the user
        // that the request failed.
        QCOMPARE(field("issueStudentField")->text(), QStringLiteral("No students in this class"));
        QCOMPARE(toastText(), QStringLiteral("Students unavailable"));
        QVERIFY(modalNamed(f.navigator, QStringLiteral("libraryIssueDialog")).isValid());
    }

    // The time-out row has an empty text because the test then asks just for some message, not for
    // a certain wording.
    void issueFailureKeepsTheDialog_data()
    {
        QTest::addColumn<bool>("timeOut");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << false << "No copy of this book is available.";
        QTest::newRow("time-out") << true << "";
    }
    void issueFailureKeepsTheDialog()
    {
        QFETCH(bool, timeOut);
        QFETCH(QString, text);
        QVERIFY(open());
        LibraryIssueDialog *dialog = openDialog();
        QVERIFY(dialog);
        dialog->chooseBook(2);
        dialog->setBorrowerKind(library::BorrowerKind::staff);
        dialog->chooseStaff(102);
        if (timeOut) {
            // Shortened after the desk has loaded, so that the load itself is not cut off after
            // 300 ms. cleanup() puts the defaults back.
            SchoolApiService::setTimeouts({.requestMs = 300});
            CannedReply never = CannedReply::json(Json::object());
            // No reply comes at all, so the client's own time-out is what ends the request.
            never.never = true;
            f.backend->on("POST", kLoans, never);
        } else {
            f.backend->on("POST", kLoans, CannedReply::json(refusal(text), 422));
        }
        QSignalSpy settled(dialog, &LibraryIssueDialog::submitSettled);
        const int loadsBefore = count("GET", kLoans);
        click(f.find<QPushButton>(QStringLiteral("issueSubmit")));
        QTRY_COMPARE_WITH_TIMEOUT(settled.count(), 1, 15000);
        QVERIFY(!toastText().isEmpty());
        if (!text.isEmpty())
            QCOMPARE(toastText(), text);
        // The dialog stays with every choice; nothing reloaded.
        QVERIFY(modalNamed(f.navigator, QStringLiteral("libraryIssueDialog")).isValid());
        // Submitting must have ended, or the dialog would keep its button disabled and the
        // librarian could not try again.
        QVERIFY(!dialog->isSubmitting());
        QCOMPARE(dialog->staffId(), std::optional<qint64>(102));
        QCOMPARE(field("issueBookField")->text(), QStringLiteral("Wings of Fire (3 available)"));
        QVERIFY(f.find<QPushButton>(QStringLiteral("issueSubmit"))->isEnabled());
        QCOMPARE(count("GET", kLoans), loadsBefore);
    }

    void aDialogClosedBeforeTheAnswer()
    {
        QVERIFY(open());
        LibraryIssueDialog *dialog = openDialog();
        QVERIFY(dialog);
        dialog->chooseBook(1);
        dialog->setBorrowerKind(library::BorrowerKind::staff);
        dialog->chooseStaff(502);
        CannedReply held = CannedReply::json(Json{{"success", true}, {"data", {{"id", 42}}}}, 201);
        // Keeps the issue under way, so the dialog can be looked at while it submits and then
        // closed before the answer.
        held.held = true;
        f.backend->on("POST", kLoans, held);
        auto *submit = f.find<QPushButton>(QStringLiteral("issueSubmit"));
        click(submit);
        QTRY_COMPARE(count("POST", kLoans), 1);
        QCOMPARE(submit->text(), QStringLiteral("Issuing..."));
        QVERIFY(!f.find<QPushButton>(QStringLiteral("issueCancel"))->isEnabled());
        // While it submits, Esc does not dismiss it.
        ModalHandle handle = modalNamed(f.navigator, QStringLiteral("libraryIssueDialog"));
        QVERIFY(!handle.isDismissible());
        // The key goes to the navigator while the dialog is marked as not dismissible, so it must
        // have no effect.
        QTest::keyClick(f.navigator, Qt::Key_Escape);
        QVERIFY(handle.isOpen());

        // Closing from code works even while Esc is refused, and stands for the dialog going away
        // in some other way.
        handle.close();
        const int loadsBefore = count("GET", kLoans);
        f.backend->releaseHeld();
        // A barrier: a refresh asked for now answers after anything the issue would have done.
        screen()->refresh();
        // The one load more is that of the refresh above; an answer that comes after the dialog
        // has gone must not start one of its own.
        QTRY_COMPARE(count("GET", kLoans), loadsBefore + 1);
        QTRY_VERIFY(!screen()->page()->isLoading());
        // A successful issue would show a toast, but here nobody is left to tell, so there must be
        // none.
        QCOMPARE(toastText(), QString());
    }

    // Calls the sheet directly with rows of its own, without the issue dialog, and reads back what
    // the call returns.
    void choiceSheet()
    {
        QVERIFY(open());
        auto *from = screen();
        qb::JsonList rows;
        // Of the five rows three can be offered: the ids 1, "3" and 4. The word "two" is no number
        // and one row has no id, so there would be nothing to return for them.
        for (const Json &row : Json::parse(R"([{"id": 1, "title": "The Jungle Book"}, {"id": "two", "title": "Ghost"},
                                               {"id": "3", "title": "Jungle Tales"}, {"title": "No id"}, {"id": 4, "title": "Matilda"}])"))
            rows.push_back(row);
        const library::LabelFn label = [](const Json &r) { return json::text(json::find(r, "title")); };
        // Two layers for two questions: the outer value is set once the sheet has closed, and the
        // inner one is empty when nothing was chosen.
        std::optional<std::optional<qint64>> result;
        // The lambda captures nothing and takes its data as parameters, because a coroutine keeps
        // copies of its parameters across a suspension but not the captures of its lambda. The
        // result goes out through a pointer, so the variable must outlive the run; the test waits
        // for the result before it ends.
        auto run = [](QWidget *w, qb::JsonList records, library::LabelFn fn,
                      std::optional<std::optional<qint64>> *out) -> QCoro::Task<> {
            *out = co_await pickLibraryItem(w, std::move(records), std::move(fn), QStringLiteral("Available Book"));
        };
        launch(run(from, rows, label, &result));
        LibraryChoiceSheet *choices = nullptr;
        QTRY_VERIFY(choices = sheet());
        QCOMPARE(f.find<QLabel>(QStringLiteral("choiceSheetTitle"))->text(), QStringLiteral("Available Book"));
        QCOMPARE(choices->searchField()->placeholderText(), QStringLiteral("Search Available Book"));
        QTRY_VERIFY(choices->searchField()->hasFocus());
        QCOMPARE(choices->shownLabels(), (QStringList{"The Jungle Book", "Jungle Tales", "Matilda"}));
        typeInto(choices->searchField(), QStringLiteral(" JUNGLE "));
        QCOMPARE(choices->shownLabels(), (QStringList{"The Jungle Book", "Jungle Tales"}));
        // The row titled "Ghost" was left out when the sheet was built, so even its exact title
        // finds nothing.
        typeInto(choices->searchField(), QStringLiteral("ghost"));
        QVERIFY(choices->shownLabels().isEmpty());
        QVERIFY(f.find<QLabel>(QStringLiteral("choiceNone"))->isVisible());
        QCOMPARE(f.find<QLabel>(QStringLiteral("choiceNone"))->text(), QStringLiteral("No matching options"));
        auto *clear = choices->searchField()->findChild<QAction *>(QStringLiteral("choiceSearchClear"));
        QVERIFY(clear && clear->isVisible());
        clear->trigger();
        QCOMPARE(choices->shownLabels().size(), 3);
        typeInto(choices->searchField(), QStringLiteral("tales"));
        QListView *list = choices->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QTRY_VERIFY(result.has_value());
        // The id was sent as the string "3" and comes back as the number 3.
        QCOMPARE(*result, std::optional<qint64>(3));

        // Dismissed: nothing chosen.
        result.reset();
        launch(run(from, rows, label, &result));
        QTRY_VERIFY(sheet());
        // Esc is sent to the search field, where the focus is, and must still close the sheet.
        QTest::keyClick(sheet()->searchField(), Qt::Key_Escape);
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, std::nullopt);
    }
};

// Makes the application object and runs the private slots in turn. The class is declared in a
// source file with Q_OBJECT, so the moc output has to be included below it for the test to link.
QTEST_MAIN(LibraryDeskScreenTest)
#include "test_library_desk_screen.moc"
