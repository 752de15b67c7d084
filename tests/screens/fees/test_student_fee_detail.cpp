// The office's page of one student's fees and its "Record Fee Payment" dialog against a
// loopback backend, driven as the office would: the header's totals and bar, the cards and
// their menu, a student row without an id, which items each way of opening the entry ticks,
// the selection overwriting what was typed, the mode chips, the exact body that goes out, the
// amount refusals, a failed and a successful recording, and a dialog that cannot be dismissed
// while it saves.
#include "screens/fees/student_fee_fixture.h"
#include "widgets/server_state.h"

#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// Tuition partly paid (backend's remaining 1000, the desk takes 2500), Transport unpaid,
// Books settled, Costume unpaid without a due date.
Json deskRecord()
{
    // The sums fit the desk's arithmetic: 4500 - 2000 = 2500 for Tuition, plus 1800 and 600, gives
    // total_due 4900, with Books adding nothing. Tuition's remaining_amount of 1000 disagrees with
    // that 2500, so a test that expects 2500 also proves that the backend's figure is not the one
    // used.
    return Json::parse(R"({"fee_items":[
        {"id":1,"label":"Tuition Fee","amount":4500,"paid_amount":2000,"remaining_amount":1000,"due_date":"2026-12-10"},
        {"id":2,"label":"Transport Fee","amount":1800,"paid_amount":0,"due_date":"2026-12-27"},
        {"id":3,"label":"Books","amount":400,"paid_amount":400,"paid":true},
        {"id":4,"label":"Annual Day Costume","amount":600}],
        "payments":[{"id":1,"amount":2000},{"id":2,"amount":400}],"payment_requests":[],"total_due":4900})");
}

// Joins each action's caption and its command data as "caption=data", so one list comparison
// checks the wording, the command behind it and the order of the entries.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << action->text() + QLatin1Char('=') + action->data().toString();
    return texts;
}

} // namespace

// Qt Test runs each private slot as a test and pairs a slot named x with x_data, once per row. The
// fixture is a member shared by these runs, so what a test leaves open or registered has to be
// torn down in cleanup().
class StudentFeeDetailTest : public QObject
{
    Q_OBJECT

    StudentFeeFixture f;

    // Counts the payment requests that reached the backend. Tests wait for it to become 1 before
    // they look at the body, and compare it with 0 or 1 to prove that nothing extra was sent.
    int posts() const { return f.requestsTo(QStringLiteral("/api/fees/payments")); }

    // Finds a row of the open entry by its itemId property rather than by position, and gives
    // nullptr when no row has that id. The entry must be open, since f.entry() is dereferenced
    // without a check.
    QPushButton *entryRow(qint64 id) const
    {
        for (QPushButton *row : f.entry()->findChildren<QPushButton *>(QStringLiteral("paymentItemRow")))
            if (row->property("itemId").toLongLong() == id)
                return row;
        return nullptr;
    }

    // Answers POST "/fees/payments" with reply, holding it until released when held is set.
    void onPayment(const Json &reply, int status = 201, bool held = false)
    {
        CannedReply canned = CannedReply::json(reply, status);
        canned.held = held;
        f.backend->on("POST", QStringLiteral("/api/fees/payments"), canned);
    }

private slots:
    // Ten minutes, so that a toast is still up when a slow run gets round to reading its text.
    void init() { AppFeedback::setToastDuration(600000); }
    // Qt Test calls this after a failed test too, so an early return from a QVERIFY does not leak
    // windows into the next row.
    void cleanup() { f.tearDownAll(); }

    // Each row pairs a raw record with the header it must produce. In the "bar" column a negative
    // value means that no progress bar may exist, which is different from 0.0, an existing but
    // empty bar.
    void header_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<double>("bar");
        QTest::addColumn<QString>("barColour");
        QTest::addColumn<bool>("noItemsPanel");
        QTest::addColumn<bool>("anotherDue");
        // Without items the total is what was paid plus what is due: 100 + 50 = 150, and 100 / 150
        // rounds to 67%. The button for another due stays away although 50 is due, because there
        // are no items.
        QTest::newRow("payments but no items") << R"({"payments":[{"amount":100}],"total_due":50})" << "Rs 100" << "Rs 50"
                                               << "Paid Rs 100 of Rs 150" << "67% Paid" << 100.0 / 150.0 << "#fffcd34d" << true << false;
        // A total of 0 leaves nothing to divide by, so there is no bar, and the percentage reads
        // "0%" without the word "Paid".
        QTest::newRow("nothing at all") << R"({})" << "Rs 0" << "Rs 0" << "Paid Rs 0 of Rs 0" << "0%" << -1.0 << "" << true << false;
        // With items the total is the sum of their amounts, 1000 here, not paid plus due. 1200 /
        // 1000 would be 1.2, so the bar and the percentage stop at 1.0 and 100%, while the line
        // still shows the real 1,200.
        QTest::newRow("payments above the total") << R"({"fee_items":[{"id":1,"amount":1000,"paid":true}],"payments":[{"amount":1200}],"total_due":0})"
                                                  << "Rs 1,200" << "Rs 0" << "Paid Rs 1,200 of Rs 1,000" << "100% Paid" << 1.0 << "#ff34d399"
                                                  << false << false;
        // The bar's colour follows the due amount, not the fraction: total_due is 0, so it has the
        // settled colour even though the bar is empty and the item is unpaid.
        QTest::newRow("nothing due although an item is unpaid") << R"({"fee_items":[{"id":1,"amount":500}],"total_due":0})" << "Rs 0"
                                                                << "Rs 0" << "Paid Rs 0 of Rs 500" << "0% Paid" << 0.0 << "#ff34d399" << false
                                                                << false;
        // The text among the payments is passed over, leaving 125 / 500 = 0.25. This is the one
        // row with both items and something due, so it is the one that expects the button for
        // another due.
        QTest::newRow("something due") << R"({"fee_items":[{"id":1,"amount":500}],"payments":["skipped",{"amount":125}],"total_due":375})"
                                       << "Rs 125" << "Rs 375" << "Paid Rs 125 of Rs 500" << "25% Paid" << 0.25 << "#fffcd34d" << false << true;
    }
    void header()
    {
        QFETCH(QString, record);
        QFETCH(QString, paid);
        QFETCH(QString, due);
        QFETCH(QString, line);
        QFETCH(QString, percent);
        QFETCH(double, bar);
        QFETCH(QString, barColour);
        QFETCH(bool, noItemsPanel);
        QFETCH(bool, anotherDue);
        AdminStudentFeeDetail *page = f.openPage(Json::parse(record.toStdString()));
        QVERIFY(page);
        QCOMPARE(page->page()->state(), LoadingPage::State::content);
        QCOMPARE(page->findChild<ElidedLabel *>(QStringLiteral("feeStudentName"))->text(), QStringLiteral("Aarav Sharma"));
        QCOMPARE(labelOf(page, "feeTotalPaid"), paid);
        QCOMPARE(labelOf(page, "feeDueAmount"), due);
        // The due figure keeps this colour in each row, also where it reads "Rs 0"; it is the bar
        // that changes colour.
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("feeDueAmount"))->styleSheet().contains(QStringLiteral("#fcd34d")));
        QCOMPARE(labelOf(page, "feePaidLine"), line);
        QCOMPARE(labelOf(page, "feePercent"), percent);
        QWidget *progress = page->findChild<QWidget *>(QStringLiteral("feeProgress"));
        if (bar < 0) {
            QVERIFY(!progress);
        } else {
            QVERIFY(progress);
            // QCOMPARE compares doubles with a tolerance, so a quotient such as 100.0 / 150.0 need
            // not match to the last bit.
            QCOMPARE(progress->property("fraction").toDouble(), bar);
            QCOMPARE(progress->property("color").toString(), barColour);
        }
        // Comparing presence with the expected flag checks both directions: the panel must be
        // there when wanted and absent when not.
        QCOMPARE(page->findChild<QWidget *>(QStringLiteral("feeNoItems")) != nullptr, noItemsPanel);
        QCOMPARE(page->findChild<QWidget *>(QStringLiteral("feeAddAnotherDue")) != nullptr, anotherDue);
        auto *tabs = page->findChild<QTabBar *>(QStringLiteral("feeTabs"));
        QCOMPARE(tabs->tabText(0), QStringLiteral("Fee Structure"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Payment History"));
        QCOMPARE(tabs->currentIndex(), 0);
    }

    void cards()
    {
        // Seven entries, of which the number 7 and the text are not objects. They must be skipped
        // without losing the items after them, which is why five cards are expected and ids 4 and
        // 5 are checked too.
        Json record = Json::parse(R"({"total_due":550,"fee_items":[
            {"id":1,"label":"Marked paid","amount":500,"paid":true,"due_date":"2026-04-01"},
            {"id":2,"label":"Nothing charged","amount":0},
            {"id":3,"label":"Paid ahead","amount":0,"paid_amount":50},
            7, "a text",
            {"id":4,"amount":500,"paid_amount":200,"remaining_amount":100},
            {"id":5,"label":"Due later","amount":250,"due_date":"2026-12-31"}]})");
        AdminStudentFeeDetail *page = f.openPage(record);
        QVERIFY(page);
        QCOMPARE(page->findChildren<QWidget *>(QStringLiteral("feeItemCard")).size(), 5);
        struct Expect
        {
            qint64 id;
            QString label, pill, detail;
            bool pay;
        };
        // The paid flag gives COMPLETED and takes "Pay" away; otherwise a paid_amount above 0
        // gives PARTIAL, and the rest are DUE. Item 4 shows 500 - 200 = 300 rather than its
        // remaining_amount of 100, and its missing label becomes "Fee Item". Item 3 would come to
        // 0 - 50, and shows Rs 0 instead of a negative due. Item 2 charges nothing but is not
        // marked paid, so it can still be paid.
        const QList<Expect> expected = {
            {1, "Marked paid", "COMPLETED", "Due 2026-04-01", false},
            {2, "Nothing charged", "DUE", "Due N/A", true},
            {3, "Paid ahead", "PARTIAL", QString::fromUtf8("Paid Rs 50 of Rs 0 \u2022 Due Rs 0"), true},
            {4, "Fee Item", "PARTIAL", QString::fromUtf8("Paid Rs 200 of Rs 500 \u2022 Due Rs 300"), true},
            {5, "Due later", "DUE", "Due 2026-12-31", true},
        };
        for (const Expect &e : expected) {
            QWidget *card = f.card(e.id);
            QVERIFY2(card, qPrintable(e.label));
            QCOMPARE(card->findChild<ElidedLabel *>(QStringLiteral("feeItemLabel"))->text(), e.label);
            QCOMPARE(labelOf(card, "feeItemPill"), e.pill);
            QCOMPARE(labelOf(card, "feeItemDetail"), e.detail);
            QCOMPARE(card->findChild<QPushButton *>(QStringLiteral("feeItemPay")) != nullptr, e.pay);
            QCOMPARE(card->findChild<QToolButton *>(QStringLiteral("feeItemMenu"))->toolTip(), QStringLiteral("Fee actions"));
        }

        QMenu *menu = f.openMenuOf(1);
        QVERIFY(menu);
        // A settled item offers no payment entry in its menu, just as its card has no "Pay"
        // button.
        QCOMPARE(menuTexts(menu), (QStringList{"Edit name / amount=edit", "Delete fee=delete"}));
        menu->close();
        // A closed menu may be destroyed a little later by the event loop. Waiting until it has
        // left the page makes sure that the menu checked next is a new one.
        QTRY_VERIFY(!f.page->findChild<QMenu *>(QStringLiteral("feeActionsMenu")));
        menu = f.openMenuOf(2);
        QVERIFY(menu);
        QCOMPARE(menuTexts(menu), (QStringList{"Record payment for this fee=pay", "Edit name / amount=edit", "Delete fee=delete"}));
        menu->close();
    }

    // A row without a whole-number id sends nothing (it must not load the signed-in user's own
    // fees under this student's name) and shows the failure panel.
    void studentWithoutAnId_data()
    {
        QTest::addColumn<QString>("student");
        QTest::newRow("no id") << R"({"name":"Aarav Sharma"})";
        QTest::newRow("a null id") << R"({"id":null,"name":"Aarav Sharma"})";
        QTest::newRow("a text that is no number") << R"({"id":"abc","name":"Aarav Sharma"})";
        // Cut to a whole number, 1001.5 would become 1001 and load that student's fees, so a
        // fraction has to be refused rather than rounded.
        QTest::newRow("a fraction") << R"({"id":1001.5,"name":"Aarav Sharma"})";
    }
    void studentWithoutAnId()
    {
        QFETCH(QString, student);
        AdminStudentFeeDetail *page = f.openPage(deskRecord(), Json::parse(student.toStdString()));
        QVERIFY(page);
        QCOMPARE(page->page()->state(), LoadingPage::State::failed);
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("studentFeeFailure")));
        // The whole "/api/fees" prefix is checked, not just the student's own path, so that a
        // request to any other fees route fails the test as well.
        for (const RecordedRequest &r : f.backend->requests())
            QVERIFY2(!r.path.startsWith(QStringLiteral("/api/fees")), qPrintable(r.path));
    }

    void idAsTextLoadsThatStudent()
    {
        // The same id as text is accepted when it is a whole number, unlike "abc" above, and it
        // still leads to exactly one load.
        AdminStudentFeeDetail *page = f.openPage(deskRecord(), studentRow(Json("1001")));
        QVERIFY(page);
        QCOMPARE(page->page()->state(), LoadingPage::State::content);
        QCOMPARE(f.loads(), 1);
    }

    void failedLoadShowsThePanelAndRetries()
    {
        AdminStudentFeeDetail *page = f.openPage(deskRecord());
        QVERIFY(page);
        // The page has loaded once by now. Replacing the answer for the same path makes the reload
        // fail, so the failure panel has to take the place of content already shown.
        f.backend->on("GET", QStringLiteral("/api/fees/students/1001"),
                      CannedReply::json(Json{{"success", false}, {"message", "Server is busy"}}, 500));
        page->reload();
        QTRY_COMPARE_WITH_TIMEOUT(page->page()->state(), LoadingPage::State::failed, 20000);
        auto *panel = page->findChild<ServerState *>(QStringLiteral("studentFeeFailure"));
        QVERIFY(panel);
        // Called on the spot, the lambda collects the text of each label in the panel, so the
        // checks below do not depend on which label carries which sentence.
        const auto texts = [panel] {
            QStringList all;
            for (QLabel *l : panel->findChildren<QLabel *>())
                all << l->text();
            return all;
        }();
        QVERIFY(texts.contains(QStringLiteral("No data available")));
        QVERIFY(texts.contains(QStringLiteral("Please try again after a moment.")));
        // The server's own message must not reach the panel, which keeps to its general wording. A
        // failed recording is different: its toast does quote the server.
        QVERIFY(!texts.join(' ').contains(QStringLiteral("Server is busy")));
        f.backend->on("GET", QStringLiteral("/api/fees/students/1001"), CannedReply::json(Json{{"success", true}, {"data", deskRecord()}}));
        click(panel->actionButton());
        QTRY_COMPARE_WITH_TIMEOUT(page->page()->state(), LoadingPage::State::content, 20000);
    }

    // "Pay" on a card ticks only that item; the header's "Payment" ticks every payable item.
    void openingPreselects_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QList<qint64>>("selected");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("toggle");
        // 4500 - 2000 = 2500 is filled in, not the remaining 1000 the backend states. One of three
        // payable items is ticked, so the toggle still offers "Select All".
        QTest::newRow("a card's Pay") << "pay1" << QList<qint64>{1} << "2500" << "Fee Payment: Tuition Fee" << "Select All";
        QTest::newRow("a card's menu") << "menu2" << QList<qint64>{2} << "1800" << "Fee Payment: Transport Fee" << "Select All";
        // 2500 + 1800 + 600 = 4900. Three items are ticked, but the title names just the first two
        // labels, so Annual Day Costume is left out of it. Books is settled and is not among the
        // ticked ids.
        QTest::newRow("the header's Payment") << "header" << QList<qint64>{1, 2, 4} << "4900" << "Fee Payment: Tuition Fee, Transport Fee"
                                              << "Deselect All";
    }
    void openingPreselects()
    {
        QFETCH(QString, opener);
        QFETCH(QList<qint64>, selected);
        QFETCH(QString, amount);
        QFETCH(QString, title);
        QFETCH(QString, toggle);
        AdminStudentFeeDetail *page = f.openPage(deskRecord());
        QVERIFY(page);
        if (opener == QLatin1String("header")) {
            QVERIFY(f.openEntryBy(page->findChild<QPushButton *>(QStringLiteral("feeRecordPayment"))));
        } else if (opener == QLatin1String("pay1")) {
            QVERIFY(f.openEntryBy(f.card(1)->findChild<QPushButton *>(QStringLiteral("feeItemPay"))));
        } else {
            QMenu *menu = f.openMenuOf(2);
            QVERIFY(menu);
            // Triggering the action directly bypasses the fixture's openEntryBy, so this branch
            // has to wait for the entry itself.
            menu->findChild<QAction *>(QStringLiteral("feeActionPay"))->trigger();
            QTRY_VERIFY(f.entry());
        }
        OfficePaymentEntry *e = f.entry();
        QCOMPARE(e->selectedIds(), selected);
        QCOMPARE(e->payableItems().size(), size_t(3));
        QCOMPARE(f.inEntry<QLineEdit>("paymentAmountField")->text(), amount);
        QCOMPARE(f.inEntry<QLineEdit>("paymentTitleField")->text(), title);
        QCOMPARE(f.inEntry<QPushButton>("paymentToggleAll")->text(), toggle);
        QCOMPARE(labelOf(e, "paymentEntryTitle"), QStringLiteral("Record Fee Payment"));
        QCOMPARE(labelOf(e, "paymentEntrySubtitle"), QStringLiteral("Aarav Sharma"));
        QCOMPARE(f.entry()->findChildren<QPushButton *>(QStringLiteral("paymentItemRow")).size(), 3);
        QCOMPARE(labelOf(entryRow(1), "paymentItemDetail"), QStringLiteral("Paid Rs 2,000 of Rs 4,500"));
        QCOMPARE(labelOf(entryRow(1), "paymentItemAmount"), QStringLiteral("Rs 2,500"));
        QCOMPARE(labelOf(entryRow(2), "paymentItemDetail"), QStringLiteral("Due: 2026-12-27"));
        // Costume has neither a part payment nor a due date, the two things the detail line is
        // built from, so it has none.
        QCOMPARE(labelOf(entryRow(4), "paymentItemDetail"), QStringLiteral("<none>"));
        // The expected day is written out, so the date the entry starts with must not follow the
        // clock of the machine running the test.
        QCOMPARE(f.inEntry<QPushButton>("paymentDateRow")->text(), QStringLiteral("2026-12-17"));
    }

    void noPayableItems()
    {
        // The header's button still opens the entry when nothing is payable. The list's heading
        // and toggle are left out, and the amount is blank rather than "0", so the office has to
        // type one.
        AdminStudentFeeDetail *page = f.openPage(Json::parse(R"({"fee_items":[{"id":3,"label":"Books","amount":400,"paid":true}],"total_due":0})"));
        QVERIFY(page);
        QVERIFY(f.openEntryBy(page->findChild<QPushButton *>(QStringLiteral("feeRecordPayment"))));
        QVERIFY(!f.inEntry<QWidget>("paymentItemsHeading"));
        QVERIFY(!f.inEntry<QWidget>("paymentToggleAll"));
        QCOMPARE(f.inEntry<QLineEdit>("paymentAmountField")->text(), QString());
        QCOMPARE(f.inEntry<QLineEdit>("paymentTitleField")->text(), QStringLiteral("Fee Payment"));
    }

    // A change of the selection overwrites what was typed into the amount and the title.
    void selectionOverwritesTheTypedAmountAndTitle()
    {
        AdminStudentFeeDetail *page = f.openPage(deskRecord());
        QVERIFY(page);
        QVERIFY(f.openEntryBy(f.card(2)->findChild<QPushButton *>(QStringLiteral("feeItemPay"))));
        typeInto(f.inEntry<QLineEdit>("paymentAmountField"), QStringLiteral("999"));
        typeInto(f.inEntry<QLineEdit>("paymentTitleField"), QStringLiteral("Typed title"));
        typeInto(f.inEntry<QLineEdit>("paymentReferenceField"), QStringLiteral("REC-7"));
        // Adding item 4 to item 2 recomputes the amount as 1800 + 600 = 2400 and replaces both the
        // typed 999 and the typed title. The reference does not depend on the selection and must
        // survive.
        click(entryRow(4));
        QCOMPARE(f.entry()->selectedIds(), (QList<qint64>{2, 4}));
        QCOMPARE(f.inEntry<QLineEdit>("paymentAmountField")->text(), QStringLiteral("2400"));
        QCOMPARE(f.inEntry<QLineEdit>("paymentTitleField")->text(), QStringLiteral("Fee Payment: Transport Fee, Annual Day Costume"));
        QCOMPARE(f.inEntry<QLineEdit>("paymentReferenceField")->text(), QStringLiteral("REC-7"));
        QCOMPARE(entryRow(4)->property("selected").toBool(), true);

        // Two of the three payable items are ticked, so the toggle completes the selection first;
        // only with all three ticked does it turn into "Deselect All".
        click(f.inEntry<QPushButton>("paymentToggleAll")); // Select All
        QCOMPARE(f.entry()->selectedIds(), (QList<qint64>{1, 2, 4}));
        QCOMPARE(f.inEntry<QPushButton>("paymentToggleAll")->text(), QStringLiteral("Deselect All"));
        typeInto(f.inEntry<QLineEdit>("paymentAmountField"), QStringLiteral("10"));
        click(f.inEntry<QPushButton>("paymentToggleAll")); // Deselect All
        QVERIFY(f.entry()->selectedIds().isEmpty());
        // Clearing the selection empties the amount too: the typed 10 does not stay, and no 0 is
        // put in its place.
        QCOMPARE(f.inEntry<QLineEdit>("paymentAmountField")->text(), QString());
        QCOMPARE(f.inEntry<QLineEdit>("paymentTitleField")->text(), QStringLiteral("Fee Payment"));

        // A mode or a date leaves the typed amount alone.
        typeInto(f.inEntry<QLineEdit>("paymentAmountField"), QStringLiteral("750"));
        click(f.inEntry<QPushButton>("paymentModeUPI"));
        QCOMPARE(f.inEntry<QLineEdit>("paymentAmountField")->text(), QStringLiteral("750"));
    }

    void modeChips_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("hint");
        QTest::newRow("cash") << "CASH" << "Receipt / Ref No (Optional)" << "e.g. REC-1002";
        QTest::newRow("upi") << "UPI" << "UPI Ref / UTR Number" << "e.g. 123456789012";
        QTest::newRow("bank") << "BANK" << "Cheque / Transaction Ref" << "e.g. CHQ-990123 / NEFT Ref";
        QTest::newRow("card") << "CARD" << "Receipt / Ref No (Optional)" << "e.g. REC-1002";
    }
    void modeChips()
    {
        QFETCH(QString, chip);
        QFETCH(QString, label);
        QFETCH(QString, hint);
        AdminStudentFeeDetail *page = f.openPage(deskRecord());
        QVERIFY(page);
        onPayment(Json{{"success", true}, {"data", Json{{"id", 9}}}});
        QVERIFY(f.openEntryBy(f.card(2)->findChild<QPushButton *>(QStringLiteral("feeItemPay"))));
        QCOMPARE(f.entry()->mode(), QStringLiteral("CASH"));
        QStringList chips;
        // The chips are told apart by the prefix of their object name, whose ending is the code
        // that is sent. Their captions differ from it, as "Bank / Cheque" does from BANK.
        for (QPushButton *c : f.entry()->findChildren<QPushButton *>())
            if (c->objectName().startsWith(QStringLiteral("paymentMode")))
                chips << c->text();
        QCOMPARE(chips, (QStringList{"Cash", "UPI Online", "Bank / Cheque", "Card / POS"}));
        auto *button = f.inEntry<QPushButton>(QStringLiteral("paymentMode") + chip);
        click(button);
        // In the "cash" row this chip is already the chosen one, so clicking it again must not
        // switch it off.
        QVERIFY(button->isChecked());
        QCOMPARE(labelOf(f.entry(), "paymentReferenceFieldCaption"), label);
        QCOMPARE(f.inEntry<QLineEdit>("paymentReferenceField")->placeholderText(), hint);
        // Nothing needs typing first: opening from the card of item 2 has filled in 1800, a valid
        // amount.
        click(f.inEntry<QPushButton>("paymentRecord"));
        QTRY_COMPARE_WITH_TIMEOUT(posts(), 1, 20000);
        QCOMPARE(json::text(json::find(f.lastTo(QStringLiteral("/api/fees/payments"))->json(), "payment_mode")), chip);
    }

    // The body as it goes out: keys in order, empty ones left out, the student's id as the
    // record holds it, the date from the calendar.
    void exactBody_data()
    {
        QTest::addColumn<QString>("studentId");
        QTest::addColumn<bool>("deselect");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("remarks");
        QTest::addColumn<QString>("body");
        // studentId holds JSON text, so 1001 here is a number and "1001" with its quotes in the
        // next row is a string; each must go out in its own type. The amount column is empty
        // because this row types none: 2400 comes from the selection, 1800 + 600. The spaces
        // around the reference and the remark are trimmed.
        QTest::newRow("two items, everything filled, the id a number")
            << "1001" << false << "" << " UTR-412398 " << " paid at the window "
            << R"({"student_id":1001,"title":"Fee Payment: Transport Fee, Annual Day Costume","amount":2400,"payment_mode":"UPI","reference_no":"UTR-412398","fee_item_ids":[2,4],"paid_at":"2026-12-05","note":"paid at the window"})";
        // The two spaces trim to nothing, so reference_no is left out, as are note and the empty
        // fee_item_ids. The typed 1500.50 goes out as a number, hence 1500.5.
        QTest::newRow("nothing ticked, the id a text, a decimal amount")
            << R"("1001")" << true << "1500.50" << "  " << ""
            << R"({"student_id":"1001","title":"Fee Payment","amount":1500.5,"payment_mode":"UPI","paid_at":"2026-12-05"})";
    }
    void exactBody()
    {
        QFETCH(QString, studentId);
        QFETCH(bool, deselect);
        QFETCH(QString, amount);
        QFETCH(QString, reference);
        QFETCH(QString, remarks);
        QFETCH(QString, body);
        AdminStudentFeeDetail *page = f.openPage(deskRecord(), studentRow(Json::parse(studentId.toStdString())));
        QVERIFY(page);
        onPayment(Json{{"success", true}, {"data", Json{{"id", 9}}}});
        QVERIFY(f.openEntryBy(f.card(2)->findChild<QPushButton *>(QStringLiteral("feeItemPay"))));
        click(entryRow(4));
        if (deselect) {
            // Items 2 and 4 are ticked, so it takes two clicks to clear the list: the first adds
            // item 1, the second unticks the lot.
            click(f.inEntry<QPushButton>("paymentToggleAll")); // Select All
            click(f.inEntry<QPushButton>("paymentToggleAll")); // Deselect All
            // The amount is typed after the clearing, because a change of the selection would
            // overwrite it.
            typeInto(f.inEntry<QLineEdit>("paymentAmountField"), amount);
        }
        click(f.inEntry<QPushButton>("paymentModeUPI"));
        typeInto(f.inEntry<QLineEdit>("paymentReferenceField"), reference);
        typeInto(f.inEntry<QLineEdit>("paymentRemarksField"), remarks);
        // The answer is queued before the click, since the click is what asks for the date.
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("2026-12-05")));
        click(f.inEntry<QPushButton>("paymentDateRow"));
        QTRY_COMPARE(f.inEntry<QPushButton>("paymentDateRow")->text(), QStringLiteral("2026-12-05"));
        QCOMPARE(Dialogs::asked().last().question, Dialogs::Question::pickDate);
        click(f.inEntry<QPushButton>("paymentRecord"));
        QTRY_COMPARE_WITH_TIMEOUT(posts(), 1, 20000);
        const RecordedRequest *sent = f.lastTo(QStringLiteral("/api/fees/payments"));
        QCOMPARE(sent->method, QByteArray("POST"));
        // The raw text is compared rather than parsed values, so the order of the keys and the
        // exact form of the numbers count.
        QCOMPARE(QString::fromUtf8(sent->body), body);
    }

    void amountRefusals_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-5";
        QTest::newRow("letters") << "abc";
        // The page itself prints amounts with a comma, as in "Rs 1,200", but the field does not
        // take that form back.
        QTest::newRow("grouped") << "1,500";
        QTest::newRow("money text") << "Rs 1500";
        QTest::newRow("empty") << "";
    }
    void amountRefusals()
    {
        QFETCH(QString, amount);
        AdminStudentFeeDetail *page = f.openPage(deskRecord());
        QVERIFY(page);
        // A successful answer is ready, so a refused amount that was sent after all would close
        // the entry and be counted, instead of failing for some other reason.
        onPayment(Json{{"success", true}, {"data", Json::object()}});
        QVERIFY(f.openEntryBy(page->findChild<QPushButton *>(QStringLiteral("feeRecordPayment"))));
        // The header's button has already filled in 4900, so the typed text has to replace it; for
        // the "empty" row the field ends up blank.
        typeInto(f.inEntry<QLineEdit>("paymentAmountField"), amount);
        click(f.inEntry<QPushButton>("paymentRecord"));
        QTRY_COMPARE(toastText(), QStringLiteral("Enter a valid payment amount"));
        QVERIFY(toastIsError());
        QVERIFY(f.entry());
        QVERIFY(!f.entry()->isSaving());
        // Lets the backend come to rest first, so that the count of 0 does not just mean that a
        // request had not arrived yet.
        QVERIFY(f.backend->settle());
        QCOMPARE(posts(), 0);
    }

    // While the payment is under way the dialog stays (Esc and a click outside do nothing,
    // Cancel, the date and "Record Payment" are disabled); a failure keeps everything typed.
    void failureKeepsTheDialog()
    {
        AdminStudentFeeDetail *page = f.openPage(deskRecord());
        QVERIFY(page);
        onPayment(Json{{"success", false}, {"message", "The amount must be greater than 0."}}, 422, true);
        QVERIFY(f.openEntryBy(f.card(2)->findChild<QPushButton *>(QStringLiteral("feeItemPay"))));
        typeInto(f.inEntry<QLineEdit>("paymentReferenceField"), QStringLiteral("REC-55"));
        auto *record = f.inEntry<QPushButton>("paymentRecord");
        click(record);
        // The request is counted on arrival, while its reply is still held. This opens the window
        // in which the saving state below can be checked.
        QTRY_COMPARE_WITH_TIMEOUT(posts(), 1, 20000);
        QVERIFY(f.entry()->isSaving());
        QVERIFY(!record->isEnabled());
        QVERIFY(!f.inEntry<QPushButton>("paymentCancel")->isEnabled());
        QVERIFY(!f.inEntry<QPushButton>("paymentDateRow")->isEnabled());
        QVERIFY(f.inEntry<QWidget>("dialogActionRing")->isVisible());
        QCOMPARE(record->text(), QStringLiteral("Recording..."));
        QVERIFY(!f.entry()->handle().isDismissible());
        QTest::keyClick(f.inEntry<QLineEdit>("paymentReferenceField"), Qt::Key_Escape);
        QVERIFY(f.entry());
        // click() on a disabled QPushButton does nothing, so this asks for a second recording
        // without the mouse. The count of 1 near the end shows that none was sent.
        QMetaObject::invokeMethod(record, "click");
        // The return value is the number of replies let go; 1 also confirms that a single request
        // was waiting.
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("Unable to record payment: The amount must be greater than 0."), 20000);
        QVERIFY(toastIsError());
        QVERIFY(f.entry());
        QVERIFY(!f.entry()->isSaving());
        QVERIFY(record->isEnabled());
        QVERIFY(f.entry()->handle().isDismissible());
        QCOMPARE(f.inEntry<QLineEdit>("paymentReferenceField")->text(), QStringLiteral("REC-55"));
        QCOMPARE(posts(), 1);
        // Still the one load from opening the page: a failed recording changes nothing on the
        // backend, so no reload follows.
        QCOMPARE(f.loads(), 1);
    }

    // Success closes the entry, reloads the page on the tab it showed and says so.
    void successClosesReloadsAndSaysSo()
    {
        AdminStudentFeeDetail *page = f.openPage(Json::parse(R"({"fee_items":[{"id":2,"label":"Transport Fee","amount":1800}],"total_due":1800})"));
        QVERIFY(page);
        onPayment(Json{{"success", true}, {"message", "Payment recorded successfully"}, {"data", Json{{"id", 9}}}});
        // There are no payments yet, so the history tab shows its empty panel, whose button is
        // another way to open the entry.
        f.showTab(1);
        QCOMPARE(page->currentTab(), AdminStudentFeeDetail::Tab::paymentHistory);
        auto *empty = page->findChild<ServerState *>(QStringLiteral("studentHistoryEmpty"));
        QVERIFY(empty);
        QVERIFY(f.openEntryBy(empty->actionButton()));
        QCOMPARE(f.entry()->selectedIds(), QList<qint64>{2});
        // The paid record has to be in place before the recording, because the reload that follows
        // success fetches it. With the first record the due amount would stay at 1800.
        f.answer(Json::parse(R"({"fee_items":[{"id":2,"label":"Transport Fee","amount":1800,"paid_amount":1800,"paid":true}],
            "payments":[{"id":9,"title":"Fee Payment: Transport Fee","amount":1800,"payment_mode":"CASH"}],"total_due":0})"));
        // The handle is kept in a copy because f.entry() no longer leads to the dialog once it has
        // closed.
        const ModalHandle handle = f.entry()->handle();
        click(f.inEntry<QPushButton>("paymentRecord"));
        QTRY_VERIFY_WITH_TIMEOUT(!handle.isOpen(), 20000);
        // The toast has its own wording, with an exclamation mark, and does not repeat the message
        // from the server.
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("Payment recorded successfully!"), 20000);
        QVERIFY(!toastIsError());
        // The second load is awaited before the state, since the page is in the content state
        // before the reload starts and that check alone could pass too early.
        QTRY_COMPARE_WITH_TIMEOUT(f.loads(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(page->page()->state(), LoadingPage::State::content, 20000);
        QTRY_COMPARE(labelOf(page, "feeDueAmount"), QStringLiteral("Rs 0"));
        QCOMPARE(page->currentTab(), AdminStudentFeeDetail::Tab::paymentHistory);
        QCOMPARE(page->findChild<QTabBar *>(QStringLiteral("feeTabs"))->currentIndex(), 1);
        QCOMPARE(page->findChildren<QWidget *>(QStringLiteral("historyCard")).size(), 1);
    }

    // The page closed while the payment was under way: the payment is made, the entry it left
    // behind closes, and neither a reload nor a toast follows.
    void pageClosedWhileRecording()
    {
        AdminStudentFeeDetail *page = f.openPage(deskRecord());
        QVERIFY(page);
        onPayment(Json{{"success", true}, {"data", Json{{"id", 9}}}}, 201, true);
        QVERIFY(f.openEntryBy(f.card(2)->findChild<QPushButton *>(QStringLiteral("feeItemPay"))));
        const ModalHandle handle = f.entry()->handle();
        click(f.inEntry<QPushButton>("paymentRecord"));
        QTRY_COMPARE_WITH_TIMEOUT(posts(), 1, 20000);
        f.navigator->pop();
        // The reply is released only after the page is gone, so it arrives with no page left to
        // handle it.
        QTRY_VERIFY(!f.page);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!handle.isOpen(), 20000);
        // The entry's closing has been awaited above, so the reply was already handled when the
        // absence of a toast and of a second load is checked.
        QCOMPARE(toastText(), QString());
        QCOMPARE(f.loads(), 1);
    }
};

// Provides main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(StudentFeeDetailTest)
#include "test_student_fee_detail.moc"
