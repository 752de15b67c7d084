// The office's "Class Fees" against a loopback backend, driven as the office would: the role
// switch on "/fees", the server search (trimmed, reserved characters intact, the clear
// button), the class tiles in their order, choosing a class and "All Classes", a chosen class
// the search no longer finds, class ids filled in from "/admin/classes" or, when that fails,
// the rows grouped by their labels, an older reply that answers late, the failure and empty
// panels, and a student's detail page that reloads the view when it closes.
#include "screens/fees/fee_office_fixture.h"
#include "screens/fees/student_fee_detail.h"
#include "support/await.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// One reply for most tests. Asha and Kabir share class 2, so their tile sums to paid 3,500 and due
// 500. Meera has a label but no class_id, which makes the view ask for the class list. Rohan has
// no class at all and can only appear in a plain student list.
const char *const kRows = R"([
    {"id":11,"name":"Asha Verma","class_id":2,"class_name":"Class 2","section":"A","paid":2000,"due":500},
    {"id":12,"name":"Ravi Nair","class_id":10,"class_name":"Class 10","section":"A","paid":45000,"due":3500},
    {"id":13,"name":"Kabir Das","class_id":2,"class_name":"Class 2","section":"A","paid":1500},
    {"id":14,"name":"Meera Iyer","class_name":"LKG","section":"A","due":1200},
    {"id":15,"name":"Rohan New"}])";

// Wraps rows in the paged reply of "/fees/students", where the list sits at data.data. The total
// equals the number of rows, so the reply describes a single page.
Json page(const Json &rows)
{
    return Json{{"success", true}, {"data", Json{{"data", rows}, {"current_page", 1}, {"total", rows.size()}}}};
}

} // namespace

// All tests share the fixture f, but serve() sets it up and cleanup() tears it down for each one.
// A test therefore calls serve() first and may then replace single replies before it opens the
// view or triggers a load.
class OfficeFeeViewTest : public QObject
{
    Q_OBJECT

    FeeOfficeFixture f;

    // Answers "/fees/students" with rows (the same for every search) and "/admin/classes".
    void serve(const char *rows = kRows, const char *classes = R"([{"id":8,"name":"LKG","section":"A"}])")
    {
        // The set-up has to come first, since the replies below are registered on the fixture's
        // backend.
        f.setUp();
        f.backend->on("GET", QStringLiteral("/api/fees/students"), CannedReply::json(page(Json::parse(rows))));
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(Json{{"success", true}, {"data", Json::parse(classes)}}));
    }

    // Returns null when the screen does not open or the class fees do not appear, so
    // QVERIFY(openView()) stops a test before it uses a view that is not there.
    OfficeFeesView *openView(const char *role = "admin")
    {
        if (!f.openFees(role) || !f.classFeesShown())
            return nullptr;
        return f.view();
    }

    // Searches as a user does, by typing and pressing Enter, and does not wait for the reply.
    // Callers first wait for the request count to rise and then for classFeesShown(), so that they
    // do not check the content of the earlier load.
    void search(const QString &text)
    {
        typeInto(f.field(QStringLiteral("feeStudentSearch")), text);
        pressEnter(f.field(QStringLiteral("feeStudentSearch")));
    }

private slots:
    // The long duration keeps a toast from expiring during a test. Otherwise
    // failingClassListIsIgnored could find no toast merely because one had already gone.
    void init() { AppFeedback::setToastDuration(600000); }
    // Qt Test calls this after each test and each data row, also after a failed check has left the
    // test early.
    void cleanup() { f.tearDown(); }

    // Walks one running screen through admin, parent and receptionist. The request counts show
    // that each switch loads once and that the second office view does not reuse the rows of the
    // first.
    void roleSwitchOnFees()
    {
        serve();
        f.backend->on("GET", QStringLiteral("/api/fees"), CannedReply::json(Json{{"success", true}, {"data", Json::object()}}));
        FeesScreen *screen = f.openFees("admin");
        QVERIFY(screen);
        QTRY_VERIFY(f.view() && f.view()->isVisible());
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/students")), 1);
        // A QPointer, because the switch of role may delete the view; the pointer then reads as
        // null instead of dangling.
        QPointer<OfficeFeesView> first = f.view();

        // The same session signs in again as a parent: the parent's fee view.
        Json parent = backendUser("parent");
        // The parent gets id 8 and the receptionist id 9, so each refreshed profile is a different
        // user and not just another role.
        parent["id"] = 8;
        f.onProfile(parent);
        awaitTask(f.auth->refreshProfile());
        QTRY_VERIFY(screen->page() && screen->page()->isVisible());
        // The parent view may ask for the student's own fees or for the general path. The sum
        // accepts either one but requires exactly one request in all.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/students/s1")) + f.requestsTo(QStringLiteral("/api/fees")), 1);
        // Whether the office view is deleted or only hidden is left open; it just must not be
        // visible to a parent.
        QVERIFY(!f.view() || !f.view()->isVisible());

        // Then as a receptionist: an office view of their own, loaded afresh.
        Json receptionist = backendUser("receptionist");
        receptionist["id"] = 9;
        f.onProfile(receptionist);
        awaitTask(f.auth->refreshProfile());
        QTRY_VERIFY(f.view() && f.view()->isVisible());
        QVERIFY(f.view() != first.data());
        // One load for the admin and one for the receptionist. A request by the parent to the
        // office's student list would make this 3.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/students")), 2);
    }

    void tilesInTheirOrder()
    {
        serve();
        QVERIFY(openView());
        // "Class 10" before "Class 2" (character codes); the row without a class is in no tile;
        // the LKG row got class id 8 from the class list.
        QCOMPARE(cardTexts(f.classList()), (QStringList{"Class 10 - A | 1 students - Paid Rs 45,000 - Due Rs 3,500",
                                                        "Class 2 - A | 2 students - Paid Rs 3,500 - Due Rs 500",
                                                        "LKG - A | 1 students - Paid Rs 0 - Due Rs 1,200"}));
        // "LKG - A" sorts last, so back() is the group whose only row came without a class_id. The
        // 8 can come only from the class list, and it is the number given there, not text.
        QCOMPARE(f.view()->groups().back().group["class_id"], Json(8));
        QCOMPARE(f.requestsTo(QStringLiteral("/api/admin/classes")), 1);
        const ActionCard card = f.classList()->cardDelegate()->cardAt(f.classList()->model()->index(0, 0));
        QCOMPARE(card.actionTip, QStringLiteral("Event Fee Management"));
        // With no class chosen there is nothing to go back from, so both the button and the header
        // stay hidden.
        QVERIFY(!f.find<QWidget>(QStringLiteral("feeAllClasses"))->isVisible());
        QVERIFY(!f.find<QWidget>(QStringLiteral("feeSelectedClassHeader"))->isVisible());
    }

    // The class list is fetched only to fill in missing ids. Here the only row has "3", so the
    // request would be wasted and must not be made.
    void classIdsNeedNoClassListWhenEveryRowHasOne()
    {
        serve(R"([{"id":1,"name":"A","class_id":"3","class_name":"UKG"}])");
        QVERIFY(openView());
        QCOMPARE(f.requestsTo(QStringLiteral("/api/admin/classes")), 0);
        QCOMPARE(cardTexts(f.classList()), QStringList{"UKG | 1 students - Paid Rs 0 - Due Rs 0"});
    }

    void failingClassListIsIgnored()
    {
        serve();
        // Replaces the reply set by serve() before the view opens, so the very first load meets
        // the failure.
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(Json{{"message", "Server Error"}}, 500));
        QVERIFY(openView());
        QCOMPARE(f.view()->page()->state(), LoadingPage::State::content);
        // Meera's row keeps its place although no id could be filled in: it is grouped by "LKG -
        // A", so there are still three tiles.
        QCOMPARE(cardTexts(f.classList()).size(), 3);
        // The LKG group is keyed by its label and has no class id.
        QVERIFY(f.view()->groups().back().group["class_id"].is_null());
        // The user is not told of the failure, since the view remains usable without the class
        // list.
        QVERIFY(!AppFeedback::currentToast());
    }

    void searchGoesToTheServer_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");     // decoded; empty: no search key
        QTest::addColumn<QByteArray>("raw");   // as it went over the wire
        QTest::newRow("trimmed") << "  Asha  " << "Asha" << QByteArray("search=Asha");
        // Each reserved character has to be percent-encoded: a bare & would start a new parameter,
        // a bare # would end the query, and a bare + can be read as a space. The spaces inside
        // become %20; the outer ones are trimmed before encoding.
        QTest::newRow("reserved characters stay") << " A&B=C+D #5/?%  " << "A&B=C+D #5/?%" << QByteArray("search=A%26B%3DC%2BD%20%235%2F%3F%25");
        // The text is encoded as UTF-8, three bytes for each of these letters, so the first one
        // becomes %E0%A4%86.
        QTest::newRow("Devanagari") << "आरव" << "आरव" << QByteArray("search=%E0%A4%86%E0%A4%B0%E0%A4%B5");
        // A search of blanks trims to nothing. The reload still happens, but the whole key is left
        // out instead of being sent as an empty "search=".
        QTest::newRow("blanks send no search") << "   " << "" << QByteArray("");
    }
    void searchGoesToTheServer()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(QByteArray, raw);
        serve();
        QVERIFY(openView());
        search(typed);
        // The first request came from opening the view, the second from the search.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/students")), 2);
        const RecordedRequest *r = f.lastTo(QStringLiteral("/api/fees/students"));
        QCOMPARE(r->query.hasQueryItem(QStringLiteral("search")), !sent.isEmpty());
        QCOMPARE(r->query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded), sent);
        // The decoded value alone would not show how the characters travelled, so the query is
        // compared as sent too. It also shows that no other parameter is added.
        QCOMPARE(r->rawQuery, raw);
        QVERIFY(f.classFeesShown());
        QCOMPARE(f.field(QStringLiteral("feeStudentSearch"))->text(), typed); // the field keeps what was typed
    }

    void clearButtonEmptiesAndReloads()
    {
        serve();
        QVERIFY(openView());
        search(QStringLiteral("Asha"));
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/students")), 2);
        QVERIFY(f.classFeesShown());
        auto *clear = f.find<QWidget>(QStringLiteral("feeStudentSearchClear"));
        click(clear);
        // Clearing reloads by itself, without Enter. The count goes from 2 to 3, and the new
        // request carries no search key.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/students")), 3);
        QVERIFY(f.field(QStringLiteral("feeStudentSearch"))->text().isEmpty());
        QVERIFY(!f.lastTo(QStringLiteral("/api/fees/students"))->query.hasQueryItem(QStringLiteral("search")));
    }

    // Choosing a class and going back each load the rows again, so the count climbs by one at each
    // step: 1 on opening, 2 on choosing, 3 on refresh and 4 on "All Classes".
    void chooseAClassThenAllClasses()
    {
        serve();
        QVERIFY(openView());
        clickCard(f.classList(), 1); // Class 2 - A
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/students")), 2);
        QVERIFY(f.classFeesShown());
        QCOMPARE(f.view()->selectedClass().value_or(QString()), QStringLiteral("Class 2 - A"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("feeSelectedClassLabel"))->text(), QStringLiteral("Class 2 - A"));
        QVERIFY(f.find<QWidget>(QStringLiteral("feeSelectedClassHeader"))->isVisible());
        QVERIFY(!f.classList()->isVisible());
        // The backend sends the same five rows as before, so the view itself narrows them to the
        // two students of the chosen class.
        QCOMPARE(cardTexts(f.studentList()), (QStringList{"Asha Verma | Class 2 - A - Paid Rs 2,000 - Due Rs 500",
                                                          "Kabir Das | Class 2 - A - Paid Rs 1,500 - Due Rs 0"}));
        // The choice survives a refresh.
        f.view()->refresh();
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/students")), 3);
        QVERIFY(f.classFeesShown());
        QCOMPARE(f.view()->selectedClass().value_or(QString()), QStringLiteral("Class 2 - A"));

        click(f.find<QPushButton>(QStringLiteral("feeAllClasses")));
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/students")), 4);
        QVERIFY(f.classFeesShown());
        QVERIFY(!f.view()->selectedClass());
        QVERIFY(f.classList()->isVisible());
        QVERIFY(!f.find<QWidget>(QStringLiteral("feeAllClasses"))->isVisible());
    }

    void chosenClassTheSearchNoLongerFinds()
    {
        serve();
        QVERIFY(openView());
        clickCard(f.classList(), 0); // Class 10 - A
        // The click takes effect through the event loop, so the test waits for the choice before
        // it waits for the content.
        QVERIFY(QTest::qWaitFor([this] { return f.view()->selectedClass().has_value(); }, 5000));
        QVERIFY(f.classFeesShown());
        // The next search finds only students of other classes, and one without a class.
        f.backend->on("GET", QStringLiteral("/api/fees/students"),
                      CannedReply::json(page(Json::parse(R"([{"id":11,"name":"Asha Verma","class_id":2,"class_name":"Class 2","section":"A"},
                                                              {"id":15,"name":"Rohan New"}])"))));
        search(QStringLiteral("a"));
        // Opening, choosing the class and this search make three.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/students")), 3);
        QVERIFY(f.classFeesShown());
        // "Class 10 - A" is no longer among the groups, so the header has nothing to describe. The
        // list then shows every row found, including Rohan, who has no class, instead of staying
        // empty.
        QVERIFY(!f.find<QWidget>(QStringLiteral("feeSelectedClassHeader"))->isVisible());
        QCOMPARE(cardTexts(f.studentList()), (QStringList{"Asha Verma | Class 2 - A - Paid Rs 0 - Due Rs 0",
                                                          "Rohan New | Paid Rs 0 - Due Rs 0"}));
        // The button stays although the header is gone; without it the user would have no way back
        // to the tiles from here.
        QVERIFY(f.find<QWidget>(QStringLiteral("feeAllClasses"))->isVisible());
    }

    void noRowsShowNoStudentsFound_data()
    {
        QTest::addColumn<bool>("classChosen");
        QTest::newRow("all classes") << false;
        QTest::newRow("a class chosen") << true;
    }
    void noRowsShowNoStudentsFound()
    {
        QFETCH(bool, classChosen);
        serve();
        QVERIFY(openView());
        f.backend->on("GET", QStringLiteral("/api/fees/students"), CannedReply::json(page(Json::array())));
        // Both ways cause a second load, which now finds nothing. They differ only in whether a
        // class is chosen when the empty reply arrives.
        if (classChosen)
            clickCard(f.classList(), 0);
        else
            search(QStringLiteral("nobody"));
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/students")), 2);
        QVERIFY(f.classFeesShown());
        auto *panel = f.find<QWidget>(QStringLiteral("feeNoStudents"));
        QVERIFY(panel->isVisible());
        QVERIFY(panel->findChild<QLabel *>());
        // The search card has to stay beside the empty panel, so that the user can change the text
        // that found nothing.
        QVERIFY(f.find<QWidget>(QStringLiteral("feeSearchCard"))->isVisible());
        QVERIFY(!f.classList()->isVisible() && !f.studentList()->isVisible());
        // The button depends on the choice of a class and not on the rows, so it is there in one
        // case and hidden in the other.
        QCOMPARE(f.find<QWidget>(QStringLiteral("feeAllClasses"))->isVisible(), classChosen);
    }

    void failedLoadShowsThePanelAndRetries()
    {
        serve();
        f.backend->on("GET", QStringLiteral("/api/fees/students"), CannedReply::json(Json{{"message", "Unable to load students"}}, 500));
        QVERIFY(f.openFees());
        // classFeesShown() holds for a failed load as well, so it only says that the load has
        // settled. The state is checked separately.
        QVERIFY(f.classFeesShown());
        QCOMPARE(f.view()->page()->state(), LoadingPage::State::failed);
        QWidget *panel = f.find<QWidget>(QStringLiteral("classFeesFailure"));
        QVERIFY(panel && panel->isVisible());
        QStringList texts;
        for (QLabel *label : panel->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("No data available")));
        QVERIFY(texts.contains(QStringLiteral("Please try again after a moment.")));
        // The panel shows its own general wording; the message from the server's reply must not
        // reach the user.
        QVERIFY(!texts.contains(QStringLiteral("Unable to load students")));
        f.backend->on("GET", QStringLiteral("/api/fees/students"), CannedReply::json(page(Json::parse(kRows))));
        // The retry runs the same load again, now against a good reply, and brings the page from
        // failed back to content.
        click(panel->findChild<QPushButton *>());
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/students")), 2);
        QVERIFY(f.classFeesShown());
        QCOMPARE(f.view()->page()->state(), LoadingPage::State::content);
    }

    // A search answered late is never shown over the newer one.
    void olderReplyIsDropped()
    {
        serve();
        QVERIFY(openView());
        // The count is shared through a pointer, so it stays one count even if the handler is
        // copied. It starts after the view has opened, which makes the search for "old" call 1.
        auto calls = std::make_shared<int>(0);
        f.backend->on("GET", QStringLiteral("/api/fees/students"), [calls](const RecordedRequest &r) {
            const bool first = ++*calls == 1;
            // The reply carries the search text back as the student's name, so the rows show which
            // request they answer.
            CannedReply reply = CannedReply::json(page(Json::array(
                {Json{{"id", 1}, {"name", r.query.queryItemValue(QStringLiteral("search")).toStdString()}, {"class_id", 1}, {"class_name", "X"}}})));
            // Only the reply to "old" is held back; "new" is answered at once and overtakes it.
            reply.held = first;
            return reply;
        });
        search(QStringLiteral("old"));
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/students")), 2);
        search(QStringLiteral("new"));
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/students")), 3);
        QVERIFY(f.classFeesShown());
        QCOMPARE(f.view()->rows().front()["name"], Json("new"));
        // The spy starts only now, with the new rows already shown, so it counts nothing but the
        // reply released next.
        QSignalSpy dropped(f.view()->page(), &LoadingPage::staleLoadDropped);
        QCOMPARE(f.backend->releaseHeld(), 1);
        // Waiting for the drop proves that the late reply really arrived. Without it, the last
        // check could pass before the old rows had a chance to replace the new ones.
        QTRY_COMPARE(dropped.count(), 1);
        QCOMPARE(f.view()->rows().front()["name"], Json("new"));
    }

    void studentOpensTheDetailAndReloadsWhenItCloses()
    {
        serve();
        QVERIFY(openView());
        clickCard(f.classList(), 1);
        QVERIFY(QTest::qWaitFor([this] { return f.view()->selectedClass().has_value(); }, 5000));
        QVERIFY(f.classFeesShown());
        // Opening and choosing have already loaded rows, so the test remembers the count and later
        // expects exactly one more.
        const int loads = f.requestsTo(QStringLiteral("/api/fees/students"));
        clickCard(f.studentList(), 0);
        // The cast gives null as long as another kind of page is on top, so this waits for the
        // detail page itself.
        QTRY_VERIFY(qobject_cast<AdminStudentFeeDetail *>(f.navigator->currentPage()));
        QCOMPARE(f.pages().size(), 2);
        // The spy has to exist before the pop, or the signal could be missed.
        QSignalSpy closed(f.view(), &OfficeFeesView::studentPageClosed);
        QVERIFY(f.navigator->pop());
        QTRY_COMPARE(closed.count(), 1);
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/students")), loads + 1);
        QVERIFY(f.classFeesShown());
        // The reload keeps the chosen class, so the office returns to the list it came from and
        // not to the tiles.
        QCOMPARE(f.view()->selectedClass().value_or(QString()), QStringLiteral("Class 2 - A"));
    }

    void eventFeeOpensFromTheTileAndTheHeader()
    {
        serve();
        QVERIFY(openView());
        // Uses the action on the card, not the card itself, which would choose the class and load
        // again.
        clickCardAction(f.classList(), 1);
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("eventFeeDialog")).isValid());
        QCOMPARE(f.find<QLabel>(QStringLiteral("eventFeeTitle"))->text(), QStringLiteral("Event Fee - Class 2 - A"));
        QCOMPARE(f.requestsTo(QStringLiteral("/api/fees/students")), 1); // the tile's icon does not choose the class
        modalNamed(f.navigator, QStringLiteral("eventFeeDialog")).close();
        // The first dialog must be gone before the second is opened. Otherwise the later wait for
        // a dialog of the same name could be met by the old one.
        QTRY_VERIFY(!modalNamed(f.navigator, QStringLiteral("eventFeeDialog")).isValid());

        clickCard(f.classList(), 2);
        QVERIFY(QTest::qWaitFor([this] { return f.view()->selectedClass().has_value(); }, 5000));
        QVERIFY(f.classFeesShown());
        click(f.find<QPushButton>(QStringLiteral("feeSelectedClassEventFee")));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("eventFeeDialog")).isValid());
        // The title names the newly chosen class, which shows that the header's button passes on
        // the current choice and not the group of the earlier dialog.
        QCOMPARE(f.find<QLabel>(QStringLiteral("eventFeeTitle"))->text(), QStringLiteral("Event Fee - LKG - A"));
    }

    // The refresh is clicked while the payment requests are the open tab. Even so, only the class
    // fees load again, from 1 to 2, and the payment requests stay at their single load.
    void refreshReloadsOnlyTheClassFees()
    {
        serve();
        f.backend->on("GET", QStringLiteral("/api/fees/payment-requests"), CannedReply::json(Json{{"success", true}, {"data", Json::array()}}));
        QVERIFY(openView());
        f.view()->selectTab(OfficeFeesView::Tab::payRequests);
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/payment-requests")), 1);
        click(f.find<QWidget>(QStringLiteral("refreshButton")));
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/students")), 2);
        QCOMPARE(f.requestsTo(QStringLiteral("/api/fees/payment-requests")), 1);
    }
};

// These tests show widgets and click them, so they need the full application object and not the
// guiless main of the rules test.
QTEST_MAIN(OfficeFeeViewTest)
#include "test_office_fee_view.moc"
