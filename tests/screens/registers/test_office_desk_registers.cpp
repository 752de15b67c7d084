// The complaint, courier, document and student-request registers on a fixed clock (17 Dec 2026,
// 10:00 in Asia/Kolkata): their cards and chips as tables, and each screen driven against a
// loopback backend (status menu, delivery, verification, the document views and their paths,
// and the add sheets' bodies).
#include "screens/registers/office_desk_registers.h"
#include "screens/registers/office_desk_rules.h"
#include "screens/registers/office_register_fixture.h"

#include "core/dialogs.h"
#include "widgets/loading_page.h"

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// The chips of a register that keep the record.
QStringList chipsKeeping(const OfficeRegister &r, const Json &record)
{
    // The passed words keep the order of r.chips, and the card tables compare them with an ordered
    // list. A chip that changes place in the register therefore fails those tables, just as a chip
    // with a changed rule does.
    QStringList passed;
    for (const OfficeChip &chip : r.chips) {
        // The filter is built from the chip's own word, so a chip counts as passed by the same
        // keep function that the screen's view relies on, not by a copy of the rule kept here.
        if (r.keep(record, filterFor(chip.word)))
            passed << chip.word;
    }
    return passed;
}

// The parse result is dereferenced unchecked, so the text has to be valid JSON. Raw string
// literals from the tables below are what it is given.
Json record(const QString &text)
{
    return *parseJson(text.toUtf8());
}

} // namespace

// The tests come in two kinds. The card tables build a register by value and call its card and
// keep functions directly, with no screen or request. The others set the backend's replies first
// and open the screen after that, because opening it already reads the list; they then act on the
// widgets and check the recorded requests. Waits come before checks wherever a reply is still on
// its way.
class OfficeDeskRegistersTest : public QObject
{
    Q_OBJECT

    OfficeRegisterFixture f;

private slots:
    // Qt Test runs init and cleanup around each test function and, for a function with a table,
    // around each of its rows, so no row inherits the fixture state of the row before it.
    void init() { f.setUp(); }
    void cleanup()
    {
        // The dialog state is reached through Dialogs and not through the fixture, so it is reset
        // here on its own, before the fixture is torn down.
        Dialogs::reset();
        f.tearDown();
    }

    // ---- complaints -----------------------------------------------------------------------------

    void complaintCard_data()
    {
        // The order of the columns has to match the order of the values streamed into each row,
        // and their types too, while QFETCH finds them by name. In "rows" the card's text rows are
        // joined with a bar; an empty part stands for a row without text, as in
        // "facility|Maintenance||Second floor", where the record has no created_at.
        QTest::addColumn<QString>("complaint");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("badgeColor");
        QTest::addColumn<QString>("priority");
        QTest::addColumn<QString>("priorityColor");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<bool>("menu");
        // A missing status reads "New" and counts as open, and a missing priority reads "Normal"
        // in green. The timestamp is cut to its date, so 2026-12-16T08:40:00 gives 2026-12-16.
        QTest::newRow("no status: New, open, with the menu")
            << R"({"id":1,"title":"Bus late","complainant_name":"Rajesh","created_at":"2026-12-16T08:40:00"})" << "New" << "#3b82f6"
            << "Normal" << "#10b981" << "2026-12-16" << QStringList{"open", "all"} << true;
        // The badge is made from the stored word, so In_Progress becomes "In progress", while the
        // menu entry for the same status is written "In Progress". The two texts are expected to
        // differ.
        QTest::newRow("In_Progress lower-cased: violet, menu label differs")
            << R"({"id":2,"subject":"Cooler","name":"7B","status":"In_Progress","priority":"medium","category":"facility","department":"Maintenance","notes":"Second floor"})"
            << "In progress" << "#7c3aed" << "Medium" << "#f59e0b" << "facility|Maintenance||Second floor" << QStringList{"open", "all"}
            << true;
        QTest::newRow("resolved: green, no menu")
            << R"({"id":3,"title":"Diary","status":"resolved","priority":"high","created_at":"2026-12-11"})" << "Resolved" << "#10b981"
            << "High" << "#ef4444" << "2026-12-11" << QStringList{"resolved", "all"} << false;
        // A closed complaint belongs to the "resolved" chip as well: that chip gathers both final
        // states, and "open" takes the rest.
        QTest::newRow("closed: grey, no menu")
            << R"({"id":4,"title":"Canteen","status":"closed","priority":"low"})" << "Closed" << "#64748b" << "Low" << "#10b981" << ""
            << QStringList{"resolved", "all"} << false;
        // For on_hold the underscore becomes a space and the first letter a capital. A word that
        // the register does not know is not final, so the complaint stays open and keeps its menu.
        // The row also shows that assigned_department wins over department when both are there.
        QTest::newRow("unknown word: capitalised in the new colours")
            << R"({"id":5,"title":"X","status":"on_hold","assigned_department":"Office","department":"ignored"})" << "On hold"
            << "#3b82f6" << "Normal" << "#10b981" << "Office|" << QStringList{"open", "all"} << true;
    }
    void complaintCard()
    {
        QFETCH(QString, complaint);
        QFETCH(QString, badge);
        QFETCH(QString, badgeColor);
        QFETCH(QString, priority);
        QFETCH(QString, priorityColor);
        QFETCH(QString, rows);
        QFETCH(QStringList, chips);
        QFETCH(bool, menu);
        const OfficeRegister r = complaintRegister();
        const Json c = record(complaint);
        const OfficeCard card = r.card(c, filterFor(QStringLiteral("all")), false);
        QCOMPARE(card.badge, badge);
        QCOMPARE(card.badgeColors.text.name(), badgeColor);
        // The tile takes the colour of the status and not that of the priority, so the same
        // expected value is checked twice.
        QCOMPARE(card.tileColors->text.name(), badgeColor);
        QCOMPARE(card.badge2, priority);
        QCOMPARE(card.badge2Colors.text.name(), priorityColor);
        // The alpha is a floating-point value, so it is rounded to a whole percentage before
        // comparing; the background has to be the badge colour at 10 percent opacity.
        QCOMPARE(qRound(card.badge2Colors.background.alphaF() * 100), 10);
        QCOMPARE(rowsOf(card), rows);
        QCOMPARE(chipsKeeping(r, c), chips);
        // An empty menuLabel is how a card says that it offers no status menu.
        QCOMPARE(!card.menuLabel.isEmpty(), menu);
        // The menu lists the same five entries in the same order whatever the present status is,
        // so one text serves for the rows that have a menu.
        if (menu)
            QCOMPARE(labelsOf(card.menu), QStringLiteral("New,Assigned,In Progress,Resolved,Closed"));
    }

    // The status menu is offered while the status is not final; a complaint resolved from the
    // "Open" view leaves it after the reload and shows no control under "Resolved".
    void resolveComplaint()
    {
        const QString list = QStringLiteral("/api/office/complaints");
        // This flag is the backend's state: the PUT handler sets it and the GET handler reads it,
        // so the list read after the change differs from the first one. Both handlers hold it by
        // reference, which is valid as long as this function runs.
        bool resolved = false;
        f.backend->on("GET", list, [&resolved](const RecordedRequest &) {
            return CannedReply::json(listOf(Json::array({Json{{"id", 7}, {"title", "Bus late"}, {"status", resolved ? "resolved" : "assigned"}},
                                                         Json{{"id", 8}, {"title", "Closed one"}, {"status", "Closed"}}})));
        });
        // The handler is bound to the path of complaint 7, so a PUT that carried another id would
        // not flip the flag and the checks after the reload would fail.
        f.backend->on("PUT", list + QStringLiteral("/7"), [&resolved](const RecordedRequest &) {
            resolved = true;
            return CannedReply::json(Json{{"success", true}});
        });
        auto *screen = f.openRegister(QStringLiteral("/office-complaints"), &complaintRegister);
        QVERIFY(screen);
        // The screen opens on the "Open" view. Complaint 8 is left out of it although its status
        // is written "Closed", which shows that the final states are recognised in any letter
        // case.
        QCOMPARE(f.titles(screen), QStringList{QStringLiteral("Bus late")});
        QMenu *menu = f.openStatusMenu(screen, 0);
        QVERIFY(menu);
        QStringList labels;
        for (QAction *a : menu->actions())
            labels << a->text();
        QCOMPARE(labels, (QStringList{"New", "Assigned", "In Progress", "Resolved", "Closed"}));
        // The entry is looked up by its object name, which is "status_" and the stored word, so
        // the test does not depend on the visible label.
        menu->findChild<QAction *>(QStringLiteral("status_resolved"))->trigger();
        // The request leaves after the trigger returns, so its arrival is awaited first; the next
        // line dereferences the recorded request.
        QTRY_VERIFY(f.lastRequest("PUT", list + QStringLiteral("/7")));
        // The comparison takes the whole body, so a further field sent along with the status would
        // fail it.
        QCOMPARE(f.lastRequest("PUT", list + QStringLiteral("/7"))->json(), (Json{{"status", "resolved"}}));
        // One read came from opening the screen and the second is the reload after the change. The
        // count is awaited before isLoading, because isLoading is still false until the reload has
        // begun and would pass too early.
        QTRY_COMPARE(f.requestsTo(list), 2);
        QTRY_VERIFY(!screen->isLoading());
        // Complaint 7 is now resolved and complaint 8 is closed, so nothing is left for the open
        // view and its empty text appears.
        QVERIFY(f.titles(screen).isEmpty());
        QCOMPARE(f.find<QLabel>(QStringLiteral("emptyText"))->text(), QStringLiteral("No complaints found"));
        // The titles are compared right after the click, with no wait: the complaint chips filter
        // the list that is already loaded and need no new request.
        click(f.find<QPushButton>(QStringLiteral("chip_resolved")));
        QCOMPARE(f.titles(screen), (QStringList{"Bus late", "Closed one"}));
        // A null point means that the card has no such control to press. Both cards are checked,
        // one resolved and one closed, since both states are final.
        QVERIFY(screen->actionPoint(0, -1).isNull());
        QVERIFY(screen->actionPoint(1, -1).isNull());
    }

    // ---- couriers -------------------------------------------------------------------------------

    void courierCard_data()
    {
        // "direction" is the second badge, which also gives the tile its colour, and "deliver"
        // says whether the card carries the delivery button. The rows are joined with bars as in
        // the complaint table.
        QTest::addColumn<QString>("courier");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("statusColor");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("directionColor");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<bool>("deliver");
        // The badge and the chips follow different rules. With neither direction nor type the
        // badge falls back to "Incoming", but the "incoming" chip does not keep the record, so it
        // is found under "all" alone.
        QTest::newRow("neither direction nor type: Incoming badge, only under All")
            << R"({"id":1,"company":"BlueDart","tracking_number":"BD1","sender":"CBSE","recipient":"Principal","created_at":"2026-12-17T09:15:00"})"
            << "Pending" << "#f59e0b" << "Incoming" << "#3b82f6" << "From: CBSE → To: Principal|2026-12-17" << QStringList{"all"} << true;
        // This record uses the second set of keys: courier_company, tracking, from and to. The
        // type stands in for the missing direction, and its capital letter does not keep it out of
        // the "outgoing" chip. The bar at the end is the empty date row.
        QTest::newRow("type Outgoing compared lower-cased")
            << R"({"id":2,"courier_company":"India Post","tracking":"EM1","from":"School","to":"Parent","type":"Outgoing","status":"Pending","received_by":"Desk"})"
            << "Pending" << "#f59e0b" << "Outgoing" << "#ea580c" << "From: School → To: Parent|Received by: Desk|"
            << QStringList{"all", "outgoing"} << true;
        // A missing sender or recipient reads "-", so the line keeps its shape. The date comes
        // from received_at here, and its time with milliseconds is cut off.
        QTest::newRow("delivered, received_at when created_at is missing")
            << R"({"id":3,"company":"DTDC","direction":"incoming","status":"delivered","received_at":"2025-01-31T09:15:00.000"})"
            << "Delivered" << "#10b981" << "Incoming" << "#3b82f6" << "From: - → To: -|2025-01-31" << QStringList{"all", "incoming"} << false;
        // Unlike a complaint's badge, the courier's keeps the underscores and raises the first
        // letter alone. A status other than pending gets the green colour and no button, and a
        // direction other than incoming gets the orange one, though the "outgoing" chip does not
        // keep it.
        QTest::newRow("another status: green, no button; another direction: orange")
            << R"({"id":4,"company":"X","direction":"return_to_sender","status":"lost_in_transit"})" << "Lost_in_transit" << "#10b981"
            << "Return_to_sender" << "#ea580c" << "From: - → To: -|" << QStringList{"all"} << false;
    }
    void courierCard()
    {
        QFETCH(QString, courier);
        QFETCH(QString, status);
        QFETCH(QString, statusColor);
        QFETCH(QString, direction);
        QFETCH(QString, directionColor);
        QFETCH(QString, rows);
        QFETCH(QStringList, chips);
        QFETCH(bool, deliver);
        const OfficeRegister r = courierRegister();
        const Json c = record(courier);
        const OfficeCard card = r.card(c, filterFor(QStringLiteral("all")), false);
        QCOMPARE(card.badge, status);
        QCOMPARE(card.badgeColors.text.name(), statusColor);
        QCOMPARE(card.badge2, direction);
        QCOMPARE(card.badge2Colors.text.name(), directionColor);
        // The tile follows the direction here, not the status as on a complaint card.
        QCOMPARE(card.tileColors->text.name(), directionColor);
        QVERIFY(card.monoSubtitle);
        QCOMPARE(rowsOf(card), rows);
        QCOMPARE(chipsKeeping(r, c), chips);
        // An empty text means that the card has no buttons at all, not merely that the delivery
        // button is absent.
        QCOMPARE(labelsOf(card.buttons), deliver ? QStringLiteral("Mark Delivered") : QString());
    }

    // "Mark Delivered" sends the status with the local time of the tap and reloads; a refusal
    // reads "Failed: " and the text.
    void markDelivered_data()
    {
        // The column holds the HTTP status with which the PUT is answered; the body and the checks
        // at the end of the test are chosen by it.
        QTest::addColumn<int>("status");
        QTest::newRow("delivered") << 200;
        QTest::newRow("refused") << 422;
    }
    void markDelivered()
    {
        QFETCH(int, status);
        const QString list = QStringLiteral("/api/office/couriers");
        // This reply is fixed, so the courier still reads "pending" after a successful change. The
        // test therefore counts the reads of the list instead of looking at the card.
        f.backend->on("GET", list, CannedReply::json(listOf(Json::array({Json{{"id", 3}, {"company", "DTDC"}, {"status", "pending"}}}))));
        f.backend->on("PUT", list + QStringLiteral("/3"),
                      CannedReply::json(status == 200 ? Json{{"success", true}} : failure("Courier already delivered"), status));
        auto *screen = f.openRegister(QStringLiteral("/office-couriers"), &courierRegister);
        QVERIFY(screen);
        // The spy has to exist before the click, or a signal sent early would be missed and the
        // wait below would run into its timeout.
        QSignalSpy finished(screen, &OfficeRegisterScreen::actionFinished);
        // The first number is the row in the list and the second the action on its card, here the
        // first button.
        f.clickAction(screen, 0, 0);
        QTRY_COMPARE(finished.size(), 1);
        // The dumped text is compared, which fixes the order of the fields as well as their
        // values. The time is the fixture's 10:00 in local time, written with milliseconds and
        // without a zone.
        QCOMPARE(QString::fromStdString(dumpJson(f.lastRequest("PUT", list + QStringLiteral("/3"))->json())),
                 QStringLiteral(R"({"status":"delivered","delivered_at":"2026-12-17T10:00:00.000"})"));
        if (status == 200) {
            QTRY_COMPARE(f.requestsTo(list), 2);
        } else {
            // The server's message follows the prefix unchanged, so the user reads the reason for
            // the refusal.
            QTRY_COMPARE(snackBarText(), QStringLiteral("Failed: Courier already delivered"));
            // The one read is the one from opening the screen: after a refusal nothing has changed
            // on the server, and the list is not read again.
            QCOMPARE(f.requestsTo(list), 1);
        }
    }

    // ---- documents ------------------------------------------------------------------------------

    void documentCard_data()
    {
        // "third" holds the card's row texts, here the class and the admission number in one line.
        // "verified" is the expected verdict on the record, not the value of its field of that
        // name.
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("third");
        // Either sign is enough: the status word, in any letter case, makes the document verified
        // although the boolean says false.
        QTest::newRow("verified false, status Verified: verified")
            << R"({"id":1,"student_name":"Aarav","document_type":"TC","verified":false,"status":"Verified","class_name":"8-A","admission_number":"1042"})"
            << true << "Aarav" << "TC" << "8-A · #1042";
        // The flag has to be a JSON boolean, so the number 1 leaves the document unverified. The
        // admission number may be a JSON number, and without a class the line starts at "#", with
        // no separator before it.
        QTest::newRow("the number 1 does not count")
            << R"({"id":2,"name":"Diya","type":"Aadhaar","verified":1,"status":"pending","admission_number":1107})" << false << "Diya"
            << "Aadhaar" << "#1107";
        // The missing name and type fall back to "Student" and "Document". With a class but no
        // admission number the line ends after the class, without a dangling separator.
        QTest::newRow("the text true does not count") << R"({"id":3,"verified":"true","class":"6-B"})" << false << "Student" << "Document"
                                                     << "6-B";
        QTest::newRow("boolean true") << R"({"id":4,"student_name":"Zoya","verified":true})" << true << "Zoya" << "Document" << "";
    }
    void documentCard()
    {
        QFETCH(QString, document);
        QFETCH(bool, verified);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, third);
        const OfficeRegister r = documentRegister();
        const Json d = record(document);
        const OfficeCard card = r.card(d, filterFor(QStringLiteral("all")), false);
        QCOMPARE(card.title, title);
        QCOMPARE(card.subtitle, subtitle);
        QCOMPARE(rowsOf(card), third);
        // Document cards have no badge; their state shows in the tile's colour and in the corner.
        QCOMPARE(card.badge, QString());
        QCOMPARE(card.tileColors->text.name(), verified ? QStringLiteral("#10b981") : QStringLiteral("#f59e0b"));
        // The corner holds one of two things: an icon once the document is verified, or the button
        // to verify it until then. The two checks together rule out both and neither.
        QCOMPARE(card.cornerIcon.isEmpty(), !verified);
        QCOMPARE(card.cornerButton.has_value(), !verified);
        // The "verified" chip judges the record itself. The other two keep whatever they are
        // given, even a verified document under "missing", because that view is decided by the
        // path it is loaded from and not by a filter on the record.
        QCOMPARE(r.keep(d, filterFor(QStringLiteral("verified"))), verified);
        QVERIFY(r.keep(d, filterFor(QStringLiteral("all"))));
        QVERIFY(r.keep(d, filterFor(QStringLiteral("missing"))));
    }

    // "Verify" sends the status with the JSON boolean and reloads the current view.
    void verifyDocument()
    {
        const QString missing = QStringLiteral("/api/office/documents/missing");
        // The screen opens on the missing view, so this is the path it reads. The second record
        // has no id on purpose, for the press that must send nothing.
        f.backend->on("GET", missing,
                      CannedReply::json(listOf(Json::array({Json{{"id", 12}, {"student_name", "Diya"}, {"document_type", "TC"}},
                                                            Json{{"student_name", "No id"}, {"document_type", "Photo"}}}))));
        f.backend->on("PUT", QStringLiteral("/api/office/documents/12"), CannedReply::json(Json{{"success", true}}));
        auto *screen = f.openRegister(QStringLiteral("/office-documents"), &documentRegister);
        QVERIFY(screen);
        // The document register has no add sheet, so there is no button to open one.
        QVERIFY(!f.find<QWidget>(QStringLiteral("addFab")));
        // Without an id the button sends nothing.
        f.clickAction(screen, 1, OfficeCardDelegate::cornerButton);
        // The row without an id was pressed first. By the time this second press has been sent and
        // the list reloaded, a request from the first would have been recorded too and would show
        // in the count below.
        f.clickAction(screen, 0, OfficeCardDelegate::cornerButton);
        QTRY_VERIFY(f.lastRequest("PUT", QStringLiteral("/api/office/documents/12")));
        QCOMPARE(QString::fromStdString(dumpJson(f.lastRequest("PUT", QStringLiteral("/api/office/documents/12"))->json())),
                 QStringLiteral(R"({"status":"verified","verified":true})"));
        // The reload goes to the path of the view on screen, which is still "missing".
        QTRY_COMPARE(f.requestsTo(missing), 2);
        int puts = 0;
        // The PUT requests are counted whatever their path, since one sent without an id would go
        // to a path other than the one checked above. A match adds 1, as true converts to 1.
        for (const RecordedRequest &r : f.backend->requests())
            puts += r.method == "PUT";
        QCOMPARE(puts, 1);
    }

    // Each chip loads its own path; the search text stays applied to the new list; an empty
    // view reads its own text.
    void documentViews()
    {
        const QString missing = QStringLiteral("/api/office/documents/missing");
        const QString all = QStringLiteral("/api/office/documents");
        // The missing list is empty from the start, so the view's own empty text can be seen
        // before any chip is pressed.
        f.backend->on("GET", missing, CannedReply::json(listOf(Json::array())));
        // Aarav is verified by the boolean, Kabir by the status word and Diya not at all, so the
        // "verified" and "all" views differ by exactly one name.
        f.backend->on("GET", all,
                      CannedReply::json(listOf(Json::array({Json{{"id", 1}, {"student_name", "Aarav"}, {"document_type", "TC"}, {"verified", true}},
                                                            Json{{"id", 2}, {"student_name", "Diya"}, {"document_type", "Aadhaar"}},
                                                            Json{{"id", 3}, {"student_name", "Kabir"}, {"document_type", "Aadhaar"}, {"status", "verified"}}}))));
        auto *screen = f.openRegister(QStringLiteral("/office-documents"), &documentRegister);
        QVERIFY(screen);
        QCOMPARE(f.backend->last().path, missing);
        QCOMPARE(f.find<QLabel>(QStringLiteral("emptyText"))->text(), QStringLiteral("No missing documents — great!"));
        click(f.find<QPushButton>(QStringLiteral("chip_verified")));
        // The missing list's path begins with this one, yet the read made on opening is not
        // counted here: requestsTo separates the two.
        QTRY_COMPARE(f.requestsTo(all), 1);
        QTRY_VERIFY(!screen->isLoading());
        // The verified view reads the full list and filters it on the screen, which leaves out
        // Diya.
        QCOMPARE(f.titles(screen), (QStringList{"Aarav", "Kabir"}));
        typeInto(f.field(QStringLiteral("searchField")), QStringLiteral("aadhaar"));
        // The search looks at the document type too, and ignores the letter case. It works within
        // the chip's view, so Diya's Aadhaar entry stays hidden while "verified" is chosen.
        QCOMPARE(f.titles(screen), QStringList{QStringLiteral("Kabir")});
        click(f.find<QPushButton>(QStringLiteral("chip_all")));
        QTRY_COMPARE(f.requestsTo(all), 2); // fetched again, not widened
        QTRY_VERIFY(!screen->isLoading());
        // The search text is still "aadhaar". If the chip had cleared it, Aarav with his TC would
        // be listed as well.
        QCOMPARE(f.titles(screen), (QStringList{"Diya", "Kabir"}));
        typeInto(f.field(QStringLiteral("searchField")), QStringLiteral("nothing"));
        // The empty text belongs to the view and not to the search: the same words typed under
        // "missing" give that view's text further down.
        QCOMPARE(f.find<QLabel>(QStringLiteral("emptyText"))->text(), QStringLiteral("No documents found"));
        click(f.find<QPushButton>(QStringLiteral("chip_missing")));
        // The second read shows that going back to a view loads it afresh instead of reusing the
        // reply from when the screen opened.
        QTRY_COMPARE(f.requestsTo(missing), 2);
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(f.field(QStringLiteral("searchField"))->text(), QStringLiteral("nothing"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("emptyText"))->text(), QStringLiteral("No missing documents — great!"));
    }

    // A chip's load supersedes the one before it: a slow "missing" reply that arrives after the
    // "All Docs" one never fills the "All Docs" view.
    void slowMissingReplyIsDropped()
    {
        const QString missing = QStringLiteral("/api/office/documents/missing");
        const QString all = QStringLiteral("/api/office/documents");
        // The counter lets one handler give two behaviours: the opening read is answered, and the
        // reload stays unanswered until the test releases it.
        int missingCalls = 0;
        f.backend->on("GET", missing, [&missingCalls](const RecordedRequest &) {
            CannedReply reply = CannedReply::json(listOf(Json::array({Json{{"id", 9}, {"student_name", "From missing"}}})));
            // The counter is raised before the comparison, so the first call gives 1 > 1, which is
            // false, and the second 2 > 1, which is true.
            reply.held = ++missingCalls > 1; // the first answers at once, the reload is held
            return reply;
        });
        f.backend->on("GET", all, CannedReply::json(listOf(Json::array({Json{{"id", 1}, {"student_name", "From all"}}}))));
        auto *screen = f.openRegister(QStringLiteral("/office-documents"), &documentRegister);
        QVERIFY(screen);
        QCOMPARE(f.titles(screen), QStringList{QStringLiteral("From missing")});
        screen->load(); // "Retry" or Refresh: the missing list again, held at the server
        // The reload has to reach the server before the chip is pressed. Otherwise it would not be
        // certain that an older request is held when the newer one is answered.
        QTRY_COMPARE(f.requestsTo(missing), 2);
        click(f.find<QPushButton>(QStringLiteral("chip_all")));
        QTRY_COMPARE(f.requestsTo(all), 1);
        // The page stops loading although the older reply is still outstanding: the loading state
        // follows the newest load.
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(f.titles(screen), QStringList{QStringLiteral("From all")});
        // The signal for a dropped load comes from the LoadingPage inside the screen, not from the
        // screen itself, so that child is looked up first.
        auto *page = screen->findChild<LoadingPage *>();
        QVERIFY(page);
        QSignalSpy dropped(page, &LoadingPage::staleLoadDropped);
        // The returned count of 1 proves that the old reply was still waiting up to this point.
        QCOMPARE(f.backend->releaseHeld(), 1);
        // Waiting for the drop makes the next check mean something. Without it the titles could be
        // compared before the late reply had come in, and would match whether or not the page
        // discards it.
        QTRY_COMPARE(dropped.size(), 1);
        QCOMPARE(f.titles(screen), QStringList{QStringLiteral("From all")});
        // The chip's word is checked beside the titles, so that neither the list nor the choice
        // falls back to the view of the late reply.
        QCOMPARE(screen->filterWord(), QStringLiteral("all"));
    }

    // ---- student requests -----------------------------------------------------------------------

    void requestCard_data()
    {
        // "type" is the card's subtitle and "color" is expected twice, on the badge and on the
        // tile. "menu" says whether the status may still be changed.
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<bool>("menu");
        // As with couriers, the badge has a fallback that the chips do not share: it reads
        // "Pending" without a status, but the "pending" chip does not keep the record. The status
        // can still be changed.
        QTest::newRow("no type, no status: General, Pending badge, only under All")
            << R"({"id":1,"student_name":"Aarav"})" << "General" << "help-circle" << "Pending" << "#f59e0b" << "" << QStringList{"all"}
            << true;
        // In the type the first letter of each word is raised, so id_card reads "Id Card". The
        // rows come in a fixed order: class, admission number, date of the request, description.
        QTest::newRow("id_card")
            << R"({"id":2,"name":"Kabir","type":"id_card","status":"Processing","class":"10-A","admission_number":"1011","created_at":"2026-12-15T10:10:00","description":"Lost"})"
            << "Id Card" << "credit-card" << "Processing" << "#7c3aed" << "Class: 10-A|Adm No: 1011|Requested: 2026-12-15|Lost"
            << QStringList{"processing", "all"} << true;
        // Here request_type stands in for the missing type. The short word goes through the same
        // rule as the longer ones, which gives "Tc" and not "TC".
        QTest::newRow("tc") << R"({"id":3,"student_name":"Diya","request_type":"tc","status":"approved","created_at":"2026-12-16"})" << "Tc"
                            << "log-out" << "Approved" << "#3b82f6" << "Requested: 2026-12-16" << QStringList{"approved", "all"} << true;
        // Rejected is final, so there is no menu. The status has no chip of its own either, and
        // the request is found under "all" alone.
        QTest::newRow("rejected: red, no chip but All, no menu")
            << R"({"id":4,"student_name":"Zoya","type":"character_certificate","status":"rejected"})" << "Character Certificate" << "award"
            << "Rejected" << "#ef4444" << "" << QStringList{"all"} << false;
        // With no description the notes fill the last row.
        QTest::newRow("completed: no menu") << R"({"id":5,"type":"name_correction","status":"completed","notes":"Surname"})"
                                            << "Name Correction" << "edit-3" << "Completed" << "#10b981" << "Surname"
                                            << QStringList{"completed", "all"} << false;
        QTest::newRow("section change") << R"({"id":6,"type":"section_change","status":"pending"})" << "Section Change" << "users"
                                        << "Pending" << "#f59e0b" << "" << QStringList{"pending", "all"} << true;
        // The two texts follow different rules: in the type each word gets its capital, "Document
        // Request", but in the status the first one alone, "On hold". An unknown status is not
        // final, so the menu stays.
        QTest::newRow("unknown status: grey, menu") << R"({"id":7,"type":"document_request","status":"on_hold"})" << "Document Request"
                                                    << "file-text" << "On hold" << "#64748b" << "" << QStringList{"all"} << true;
    }
    void requestCard()
    {
        QFETCH(QString, request);
        QFETCH(QString, type);
        QFETCH(QString, icon);
        QFETCH(QString, badge);
        QFETCH(QString, color);
        QFETCH(QString, rows);
        QFETCH(QStringList, chips);
        QFETCH(bool, menu);
        const OfficeRegister r = studentRequestRegister();
        const Json q = record(request);
        const OfficeCard card = r.card(q, filterFor(QStringLiteral("all")), false);
        QCOMPARE(card.subtitle, type);
        QCOMPARE(card.icon, icon);
        QCOMPARE(card.badge, badge);
        QCOMPARE(card.badgeColors.text.name(), color);
        QCOMPARE(card.tileColors->text.name(), color);
        QCOMPARE(rowsOf(card), rows);
        QCOMPARE(chipsKeeping(r, q), chips);
        QCOMPARE(!card.menuLabel.isEmpty(), menu);
        // "Rejected" is offered as a target in the menu although no chip shows the requests that
        // have it.
        if (menu)
            QCOMPARE(labelsOf(card.menu), QStringLiteral("Pending,Processing,Approved,Completed,Rejected"));
    }

    // The search matches the stored type word, not a label; no chip for "rejected".
    void requestSearchAndChips()
    {
        // The two records differ in name and status but share the type, so the search cannot tell
        // them apart and the chip alone decides which are listed.
        f.backend->on("GET", QStringLiteral("/api/office/student-requests"),
                      CannedReply::json(listOf(Json::array({Json{{"id", 1}, {"student_name", "Diya"}, {"type", "tc"}, {"status", "pending"}},
                                                            Json{{"id", 2}, {"student_name", "Zoya"}, {"type", "tc"}, {"status", "rejected"}}}))));
        auto *screen = f.openRegister(QStringLiteral("/office-student-requests"), &studentRequestRegister);
        QVERIFY(screen);
        QVERIFY(!f.find<QPushButton>(QStringLiteral("chip_rejected")));
        // The screen opens on the "Pending" view, which leaves out Zoya's rejected request.
        QCOMPARE(f.titles(screen), QStringList{QStringLiteral("Diya")});
        typeInto(f.field(QStringLiteral("searchField")), QStringLiteral("transfer"));
        QVERIFY(f.titles(screen).isEmpty());
        // The typed text replaces "transfer" and does not follow it, since the joined text would
        // match nothing. The capitals match the stored "tc", so letter case does not count.
        typeInto(f.field(QStringLiteral("searchField")), QStringLiteral("TC"));
        QCOMPARE(f.titles(screen), QStringList{QStringLiteral("Diya")});
        click(f.find<QPushButton>(QStringLiteral("chip_all")));
        // The search is still applied, and Zoya appears because of the chip alone. No wait is
        // needed, as the request chips filter the loaded list.
        QCOMPARE(f.titles(screen), (QStringList{"Diya", "Zoya"}));
    }

    // A request moved to "processing" leaves the "Pending" view after the reload and is listed
    // under "Processing".
    void requestToProcessing()
    {
        const QString list = QStringLiteral("/api/office/student-requests");
        // The backend keeps one request whose status is this text. The GET handler reads it at the
        // moment of each call, so a reload sees what the PUT has stored.
        QString status = QStringLiteral("pending");
        f.backend->on("GET", list, [&status](const RecordedRequest &) {
            return CannedReply::json(listOf(Json::array({Json{{"id", 4}, {"student_name", "Aarav"}, {"type", "tc"}, {"status", ss(status)}}})));
        });
        f.backend->on("PUT", list + QStringLiteral("/4"), [&status](const RecordedRequest &r) {
            // The word is taken from the body that was sent, not set by the test. A wrong word in
            // the body would therefore also leave the "Processing" view empty at the end.
            status = json::text(json::find(r.json(), "status"));
            return CannedReply::json(Json{{"success", true}});
        });
        auto *screen = f.openRegister(QStringLiteral("/office-student-requests"), &studentRequestRegister);
        QVERIFY(screen);
        QCOMPARE(f.titles(screen), QStringList{QStringLiteral("Aarav")});
        QMenu *menu = f.openStatusMenu(screen, 0);
        QVERIFY(menu);
        menu->findChild<QAction *>(QStringLiteral("status_processing"))->trigger();
        // The first read came from opening the screen; the second begins after the PUT has been
        // answered, so the body can be read below without another wait.
        QTRY_COMPARE(f.requestsTo(list), 2);
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(f.lastRequest("PUT", list + QStringLiteral("/4"))->json(), (Json{{"status", "processing"}}));
        QVERIFY(f.titles(screen).isEmpty());
        QCOMPARE(f.find<QLabel>(QStringLiteral("emptyText"))->text(), QStringLiteral("No requests found"));
        click(f.find<QPushButton>(QStringLiteral("chip_processing")));
        // The request is found under the new chip without a further read, in the list that the
        // reload brought.
        QCOMPARE(f.titles(screen), QStringList{QStringLiteral("Aarav")});
    }

    // ---- the add sheets -------------------------------------------------------------------------

    // What each sheet sends, in its order: the texts trimmed (empty ones as empty text), the
    // choices and the fixed values. "click:" presses a control of the sheet.
    void addSheetBody_data()
    {
        // The steps run in the order given: "name=text" types into the field of that object name,
        // and "click:name" presses a button. "body" is the exact JSON text, the order of its
        // fields included.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("body");
        // The outer spaces of the title go, but the one inside "98 765" stays. The name and the
        // notes are not typed and are sent as empty texts. Nothing is chosen in this row, so
        // category and priority go out with their preset values.
        QTest::newRow("complaint") << "/office-complaints" << "New Complaint"
                                   << QStringList{"titleField= Bus late ", "mobileField=98 765"}
                                   << R"({"title":"Bus late","complainant_name":"","mobile":"98 765","notes":"","category":"academic","priority":"normal","status":"new"})";
        // The direction is pressed before any text is typed, and the texts entered afterwards are
        // sent with it. received_at carries the time on the fixture's clock for an outgoing parcel
        // too.
        QTest::newRow("courier, outgoing") << "/office-couriers" << "Add Courier / Parcel"
                                           << QStringList{"click:directionToggles_outgoing", "companyField=India Post ", "recipientField=DEO"}
                                           << R"({"company":"India Post","tracking_number":"","sender":"","recipient":"DEO","received_by":"","direction":"outgoing","status":"pending","received_at":"2026-12-17T10:00:00.000"})";
        QTest::newRow("courier, incoming by default") << "/office-couriers" << "Add Courier / Parcel"
                                                      << QStringList{"companyField=DTDC", "recipientField=Library", "receivedByField= Desk"}
                                                      << R"({"company":"DTDC","tracking_number":"","sender":"","recipient":"Library","received_by":"Desk","direction":"incoming","status":"pending","received_at":"2026-12-17T10:00:00.000"})";
        // No type is chosen, so the request goes out with the preset bonafide_certificate.
        QTest::newRow("student request") << "/office-student-requests" << "New Student Request"
                                         << QStringList{"studentNameField=Aarav Sharma", "admissionNumberField= 1042 "}
                                         << R"({"student_name":"Aarav Sharma","admission_number":"1042","type":"bonafide_certificate","notes":"","status":"pending"})";
    }
    void addSheetBody()
    {
        QFETCH(QString, route);
        QFETCH(QString, title);
        QFETCH(QStringList, steps);
        QFETCH(QString, body);
        // The backend path follows from the route: "/office-complaints" without its first 8
        // characters, "/office-", leaves "complaints" and gives "/api/office/complaints".
        const QString path = QStringLiteral("/api/office/") + route.mid(QStringLiteral("/office-").size());
        f.backend->on("GET", path, CannedReply::json(listOf(Json::array())));
        // The POST is refused on purpose. The sent body is recorded all the same, and the refusal
        // lets the end of the test check that the sheet stays open with the reason shown.
        f.backend->on("POST", path, CannedReply::json(failure("Refused for the test"), 422));
        // The fixture holds the provider while the screens take it by reference, so it is stored
        // in f before the page is built and outlives the factory below.
        f.auth = f.signedIn(nullptr, false, backendUser("office_executive"));
        AuthProvider *auth = f.auth.get();
        // The factory chooses the register by the route, and any other route gets the student
        // requests. A new table row for a different register needs a branch of its own here.
        QVERIFY(f.open(route, [auth, route]() -> QWidget * {
            if (route == QLatin1String("/office-complaints"))
                return new OfficeRegisterScreen(complaintRegister(), *auth);
            if (route == QLatin1String("/office-couriers"))
                return new OfficeRegisterScreen(courierRegister(), *auth);
            return new OfficeRegisterScreen(studentRequestRegister(), *auth);
        }));
        auto *screen = qobject_cast<OfficeRegisterScreen *>(f.navigator->currentPage());
        QTRY_VERIFY(!screen->isLoading());
        // An empty form sends nothing: the required fields fail.
        f.find<QPushButton>(QStringLiteral("addFab"))->click();
        QVERIFY(modalNamed(f.navigator, QStringLiteral("registerSheet")).isValid());
        QCOMPARE(f.find<QLabel>(QStringLiteral("sheetTitle"))->text(), title);
        click(f.find<QPushButton>(QStringLiteral("submitButton")));
        QVERIFY(!f.lastRequest("POST", path));
        for (const QString &step : steps) {
            if (step.startsWith(QLatin1String("click:"))) {
                // The first 6 characters are the "click:" prefix; the rest is the object name of
                // the button.
                click(f.find<QPushButton>(step.mid(6)));
                continue;
            }
            // The split is at the first equals sign, so the text itself may contain more of them.
            // "titleField= Bus late " gives the field titleField and a text with both its spaces,
            // which is what the trimming is tested with.
            const qsizetype eq = step.indexOf(QLatin1Char('='));
            typeInto(f.field(step.left(eq)), step.mid(eq + 1));
        }
        click(f.find<QPushButton>(QStringLiteral("submitButton")));
        QTRY_VERIFY(f.lastRequest("POST", path));
        // The body is read from the recorded request, so it is what actually went over the wire
        // and not what the sheet holds.
        QCOMPARE(QString::fromStdString(dumpJson(f.lastRequest("POST", path)->json())), body);
        QTRY_COMPARE(snackBarText(), QStringLiteral("Failed: Refused for the test"));
        // A refusal leaves the sheet open, so the user can correct the entries and send them
        // again.
        QVERIFY(modalNamed(f.navigator, QStringLiteral("registerSheet")).isOpen());
    }
};

// The macro supplies main with a QApplication, which the widgets need. The moc output is included
// after it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(OfficeDeskRegistersTest)
#include "test_office_desk_registers.moc"
