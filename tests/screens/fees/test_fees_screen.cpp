// The parent's fee view and the pay-fee sheet against a loopback backend, driven as a parent
// would: the summary header, the fee rows, the two no-option toasts, opening the sheet from
// each place with its selection and amount, custom amounts, the submission's checks and exact
// request, its failure and success, a superseded load and a second press of the submit button.
#include "screens/fees/fees_screen.h"
#include "screens/fees/pay_fee_sheet.h"
#include "screens/screen_fixture.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"
#include "widgets/qr_code_widget.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// Checks the parent's fee screen by what it shows and by the requests it sends. A test passes a
// fee reply to open, which serves it from the loopback backend, signs in a parent and waits for
// the page; openSheetBy then presses a button or a fee row to bring up the pay sheet. Widgets are
// found by object name, and the backend's record of requests tells what was submitted. A test that
// expects no submission lets the backend settle before counting, and one that expects success
// registers the POST route before pressing submit.
Json parentWith(const char *studentId)
{
    Json user = backendUser("parent");
    // The id goes in as JSON text, which lets a test pass one that is not a number, such as "s1".
    user["students"] = Json::array({Json{{"id", studentId}, {"name", "Aarav"}}});
    return user;
}

// Tuition unpaid (1500), Transport partly paid (800 of 1000 left), Books paid, a refund item
// with a negative amount.
Json familyReply(const Json &options)
{
    // The unpaid parts add up to the total due: 1500 for Tuition and 800 for Transport make 2300.
    // Many expected amounts below rest on these figures, so they have to change together.
    Json reply = Json::parse(R"({"student":{"id":1001,"name":"Aarav Sharma","class_name":"Class 5","section":"A"},
        "fee_items":[{"id":1,"label":"Tuition Fee","amount":1500,"paid_amount":0,"due_date":"2026-12-20"},
                     {"id":2,"label":"Transport","amount":1000,"paid_amount":200,"remaining_amount":800},
                     {"id":3,"label":"Books","amount":400,"paid_amount":400,"paid":true},
                     {"id":4,"label":"Refund","amount":-200}],
        "payments":[{"amount":200},{"amount":400}],"payment_requests":[],"total_due":2300})");
    reply["payment_options"] = options;
    return reply;
}

// A single option with a UPI id, no picture and no is_active key. It counts as switched on, and
// the sheet draws a code for it.
Json upiOption()
{
    return Json::parse(R"([{"id":1,"title":"Greenfield School","upi_id":"greenfield.fees@okaxis"}])");
}

// Gives an empty text when no toast is up, so comparing with QString() checks that nothing was
// said.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

// Also false when there is no toast, so a test for a non-error checks the toast's text as well.
bool toastIsError()
{
    QWidget *toast = AppFeedback::currentToast();
    return toast && toast->property("isError").toBool();
}

QString labelText(QWidget *root, const QString &name)
{
    auto *label = root ? root->findChild<QLabel *>(name) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

// The tests share the fixture but not its contents: open sets it up and cleanup takes it down, so
// replies and request counts start afresh for each data row.
class FeesScreenTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Shared with the route handlers, which read it when a request comes in; a reload gets
    // whatever it holds at that time.
    std::shared_ptr<Json> m_reply;

    // Returns null when the page is not a FeesScreen or has no content after 10 seconds. It reads
    // page() without a null check, so it is for users with the parent's view and not for office
    // roles.
    FeesScreen *open(const Json &reply, const Json &user = parentWith("1001"))
    {
        f.setUp();
        m_reply = std::make_shared<Json>(reply);
        auto current = m_reply;
        // The handler holds its own shared pointer to the reply, so the data lives as long as the
        // route does.
        const auto answer = [current](const RecordedRequest &) { return CannedReply::json(Json{{"success", true}, {"data", *current}}); };
        // The path asked for depends on the user's student: 1001 and 42 have their own, and an id
        // that is not a whole number leads to the plain one. The same answer is given on all
        // three.
        f.backend->on("GET", QStringLiteral("/api/fees"), answer);
        f.backend->on("GET", QStringLiteral("/api/fees/students/1001"), answer);
        f.backend->on("GET", QStringLiteral("/api/fees/students/42"), answer);
        f.auth = f.signedIn(nullptr, false, user);
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/fees"), [auth] { return new FeesScreen(*auth); }, QSize(900, 900)))
            return nullptr;
        auto *screen = qobject_cast<FeesScreen *>(f.navigator->currentPage());
        if (!screen || !QTest::qWaitFor([screen] { return screen->page()->state() == LoadingPage::State::content; }, 10000))
            return nullptr;
        return screen;
    }

    // Looks inside the fee structure only and gives an empty list when it is absent. The order is
    // that of the reply, paid and negative items included.
    QList<QWidget *> feeRows() const
    {
        auto *structure = f.find<QWidget>(QStringLiteral("feeStructure"));
        return structure ? structure->findChildren<QWidget *>(QStringLiteral("feeItemRow")) : QList<QWidget *>{};
    }

    // Null when no pay sheet is open, which is also how a test checks that none was opened.
    PayFeeBottomSheet *sheet() const
    {
        return qobject_cast<PayFeeBottomSheet *>(modalNamed(f.navigator, QStringLiteral("payFeeSheet")).content());
    }

    PayFeeBottomSheet *openSheetBy(QWidget *opener)
    {
        click(opener);
        if (!QTest::qWaitFor([this] { return sheet() != nullptr; }, 10000))
            return nullptr;
        return sheet();
    }

    // Matched by item id and not by position, because the sheet leaves out paid and negative items
    // and so its rows do not line up with feeRows.
    QWidget *sheetRow(PayFeeBottomSheet *s, qint64 id) const
    {
        for (QWidget *row : s->findChildren<QWidget *>(QStringLiteral("payFeeItemRow")))
            if (row->property("itemId").toLongLong() == id)
                return row;
        return nullptr;
    }

    // Finds hidden widgets as well, so a null result means that the part was not built; whether it
    // can be seen is checked separately with isVisible.
    template <typename T = QWidget>
    T *in(PayFeeBottomSheet *s, const QString &name) const
    {
        return s ? s->findChild<T *>(name) : nullptr;
    }

    // Counts the submissions that reached the backend.
    int posts() const { return f.requestsTo(QStringLiteral("/api/fees/payment-requests")); }

private slots:
    // Ten minutes in milliseconds, so a toast is still up when the test gets round to reading it.
    void init() { AppFeedback::setToastDuration(600000); }
    void cleanup() { f.tearDown(); }

    // The expected bar is a fraction from 0 to 1, and a negative one means that no bar is shown.
    void header_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<double>("bar");
        QTest::addColumn<QString>("barColour");
        QTest::addColumn<QString>("payButton");
        // Without items the total is what was paid plus what is due: 100 + 50 = 150. The bar is at
        // 100/150, and 66.7 percent is shown as 67%.
        QTest::newRow("no items") << R"({"payments":[{"amount":100}],"total_due":50})" << "Rs 100" << "Rs 50" << "Paid Rs 100 of Rs 150"
                                  << "67% Paid" << 100.0 / 150.0 << "#fffcd34d" << "Pay Rs 50 Now";
        // The items set the total at 1,000 although 1,200 was paid. The amounts stay as they are,
        // but the percentage stops at 100 and the bar at 1.0. With nothing due, the button offers
        // the options instead of a payment.
        QTest::newRow("payments above the total") << R"({"fee_items":[{"id":1,"amount":1000,"paid":true}],"payments":[{"amount":1200}],"total_due":0})"
                                                  << "Rs 1,200" << "Rs 0" << "Paid Rs 1,200 of Rs 1,000" << "100% Paid" << 1.0 << "#ff34d399"
                                                  << "View Payment Options";
        // A total of 0 gives no share to work out, so the line reads a bare "0%" and the bar is
        // left out.
        QTest::newRow("everything 0") << R"({"total_due":0})" << "Rs 0" << "Rs 0" << "Paid Rs 0 of Rs 0" << "0%" << -1.0 << "" << "View Payment Options";
    }
    void header()
    {
        QFETCH(QString, reply);
        QFETCH(QString, paid);
        QFETCH(QString, due);
        QFETCH(QString, line);
        QFETCH(QString, percent);
        QFETCH(double, bar);
        QFETCH(QString, barColour);
        QFETCH(QString, payButton);
        FeesScreen *screen = open(Json::parse(reply.toStdString()));
        QVERIFY(screen);
        QCOMPARE(labelText(screen, "feeTitle"), QStringLiteral("Fee Details"));
        QCOMPARE(labelText(screen, "feeTotalPaid"), paid);
        QCOMPARE(labelText(screen, "feeDueAmount"), due);
        QCOMPARE(labelText(screen, "feePaidLine"), line);
        QCOMPARE(labelText(screen, "feePercent"), percent);
        QWidget *progress = f.find<QWidget>(QStringLiteral("feeProgress"));
        if (bar < 0) {
            QVERIFY(!progress);
        } else {
            QVERIFY(progress);
            // QCOMPARE allows for rounding in doubles, so 100.0 / 150.0 need not match to the last
            // bit.
            QCOMPARE(progress->property("fraction").toDouble(), bar);
            QCOMPARE(progress->property("color").toString(), barColour);
        }
        QCOMPARE(f.find<QPushButton>(QStringLiteral("feePayButton"))->text(), payButton);
        // Worked out from the reply itself: the notice about no items is expected just where the
        // reply has no fee_items key.
        const bool noItems = !Json::parse(reply.toStdString()).contains("fee_items");
        QCOMPARE(f.find<QWidget>(QStringLiteral("feeNoItems")) != nullptr, noItems);
        auto *tabs = f.find<QTabBar>(QStringLiteral("feeTabs"));
        QCOMPARE(tabs->tabText(0), QStringLiteral("Fee Structure"));
        QCOMPARE(tabs->currentIndex(), 0);
    }

    // One item per case. The paid flag wins over a paid amount of 0. Part paid shows what is left,
    // 500 - 200 = 300. A remaining amount of 0 without a payment or the flag still shows the full
    // 500 as payable. An item without an id is listed like the others but cannot be opened.
    void feeRowsShowTheirStatus()
    {
        Json reply = Json::parse(R"({"student":{"id":1001},"total_due":900,"fee_items":[
            {"id":1,"label":"Marked paid","amount":500,"paid_amount":0,"paid":true,"due_date":"2026-04-01"},
            {"id":2,"label":"Part paid","amount":500,"paid_amount":200},
            {"id":3,"label":"Remaining zero","amount":500,"paid_amount":0,"remaining_amount":0},
            {"id":4,"label":"Nothing due","amount":0},
            {"label":"No id","amount":300}]})");
        QVERIFY(open(reply));
        QVERIFY(f.find<QWidget>(QStringLiteral("feeHint")));
        const QList<QWidget *> rows = feeRows();
        QCOMPARE(rows.size(), 5);
        // The three lists run parallel to the items in the reply, one entry per row.
        const QStringList amounts{"Rs 500", "Rs 300", "Rs 500", "Rs 0", "Rs 300"};
        const QStringList badges{"COMPLETED", "PAY REMAINING", "PAY NOW", "PAY NOW", "PAY NOW"};
        const QStringList details{"Due 2026-04-01", "Paid: Rs 200 of Rs 500", "Due N/A", "Due N/A", "Due N/A"};
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(labelText(rows[i], "feeItemAmount"), amounts[i]);
            QCOMPARE(labelText(rows[i], "feeItemBadge"), badges[i]);
            QCOMPARE(labelText(rows[i], "feeItemDetail"), details[i]);
        }
        // Neither the paid row nor the row without an id opens anything (there are no options
        // either: nothing would even say so).
        click(rows[0]);
        click(rows[4]);
        // Gives a late reaction to the two clicks time to show before the check that no toast came
        // up.
        QVERIFY(f.backend->settle());
        QCOMPARE(toastText(), QString());
    }

    // The two buttons word the same lack of options differently, and an option with is_active
    // false counts as none.
    void noOptionToasts_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("toast");
        QTest::newRow("summary's Pay Fee") << "feePayFee" << "[]" << "School payment option / UPI is not configured yet.";
        QTest::newRow("the tab's pay button") << "feePayButton" << "[]" << "School payment option is not added yet.";
        QTest::newRow("only switched-off options") << "feePayButton" << R"([{"title":"Old","upi_id":"old@upi","is_active":false}])"
                                                   << "School payment option is not added yet.";
    }
    void noOptionToasts()
    {
        QFETCH(QString, button);
        QFETCH(QString, options);
        QFETCH(QString, toast);
        QVERIFY(open(familyReply(Json::parse(options.toStdString()))));
        click(f.find<QWidget>(button));
        QTRY_COMPARE(toastText(), toast);
        QVERIFY(!sheet());
    }

    // The three office roles get the office view and load the list of students; a teacher gets the
    // same view as a parent.
    void officeRolesGetTheOfficeView_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("office");
        QTest::newRow("admin") << "admin" << true;
        QTest::newRow("receptionist") << "receptionist" << true;
        QTest::newRow("accountant") << "accountant" << true;
        QTest::newRow("a teacher gets a fee view") << "teacher" << false;
    }
    void officeRolesGetTheOfficeView()
    {
        QFETCH(QString, role);
        QFETCH(bool, office);
        // Set up by hand because open waits on page(), which is null in the office view.
        f.setUp();
        // An empty data object is a valid reply, and the teacher's view then shows zeros
        // throughout.
        f.backend->on("GET", QStringLiteral("/api/fees"), CannedReply::json(Json{{"success", true}, {"data", Json::object()}}));
        f.auth = f.signedIn(nullptr, false, backendUser(role.toUtf8().constData()));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/fees"), [auth] { return new FeesScreen(*auth); }));
        auto *screen = qobject_cast<FeesScreen *>(f.navigator->currentPage());
        QVERIFY(screen);
        if (office) {
            auto *page = f.find<QWidget>(QStringLiteral("officeFeesView"));
            QVERIFY(page && page->isVisible());
            QVERIFY(!screen->page());
            // The count goes by exact path: the office's call to /api/fees/students is not counted
            // under /api/fees, which stays at 0.
            QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/students")), 1);
            QCOMPARE(f.requestsTo(QStringLiteral("/api/fees")), 0);
        } else {
            QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees")), 1);
            QTRY_COMPARE(screen->page()->state(), LoadingPage::State::content);
            QCOMPARE(labelText(screen, "feePaidLine"), QStringLiteral("Paid Rs 0 of Rs 0"));
        }
    }

    // "s1" cannot stand in the student path, so the load falls back to /api/fees. The 1001 in the
    // reply does not lead to a second request.
    void studentIdThatIsNotWholeLoadsWithoutStudent()
    {
        QVERIFY(open(familyReply(upiOption()), parentWith("s1")));
        QCOMPARE(f.requestsTo(QStringLiteral("/api/fees")), 1);
        QCOMPARE(f.requestsTo(QStringLiteral("/api/fees/students/1001")), 0);
    }

    // Where the sheet is opened from decides what it starts with. An empty count means the line is
    // hidden, and an empty selectAll means it is not checked.
    void opening_data()
    {
        QTest::addColumn<QString>("opener"); // "summary", "tab" or "row:<index>"
        QTest::addColumn<double>("due");
        QTest::addColumn<bool>("itemList");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("leftChoice");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("selectAll");
        QTest::addColumn<QString>("submit");
        // From the summary the sheet has no item list and starts with the whole due.
        QTest::newRow("summary, due 2500") << "summary" << 2500.0 << false << "2500" << "Full Due (Rs 2,500)" << "" << ""
                                           << "Submit Payment Request (Rs 2,500)";
        // With nothing due the sheet starts at 1000, and the left choice has no amount to name.
        QTest::newRow("summary, nothing due") << "summary" << 0.0 << false << "1000" << "Selected Fees" << "" << ""
                                              << "Submit Payment Request (Rs 1,000)";
        // Row 1 is Transport, of which 800 of 1000 is left. One of two payable items is ticked, so
        // the button still says Select All.
        QTest::newRow("one item tapped") << "row:1" << 2300.0 << true << "800" << "Selected Fees (Rs 800)" << "1 fee structure item(s) selected"
                                         << "Select All" << "Submit Payment Request (Rs 800)";
        // The tab's button ticks both unpaid items, 1500 + 800 = 2300, so the button turns to
        // Deselect All.
        QTest::newRow("tab's pay button") << "tab" << 2300.0 << true << "2300" << "Selected Fees (Rs 2,300)" << "2 fee structure item(s) selected"
                                          << "Deselect All" << "Submit Payment Request (Rs 2,300)";
    }
    void opening()
    {
        QFETCH(QString, opener);
        QFETCH(double, due);
        QFETCH(bool, itemList);
        QFETCH(QString, amount);
        QFETCH(QString, leftChoice);
        QFETCH(QString, count);
        QFETCH(QString, selectAll);
        QFETCH(QString, submit);
        Json reply = familyReply(upiOption());
        // Replaces the 2300 of familyReply, so the due can differ from the sum of the unpaid
        // items.
        reply["total_due"] = due;
        QVERIFY(open(reply));
        // mid(4) cuts off "row:", so "row:1" gives index 1, the second fee row.
        QWidget *button = opener == "summary" ? f.find<QWidget>(QStringLiteral("feePayFee"))
                          : opener == "tab"   ? f.find<QWidget>(QStringLiteral("feePayButton"))
                                              : feeRows().value(opener.mid(4).toInt());
        PayFeeBottomSheet *s = openSheetBy(button);
        QVERIFY(s);
        QCOMPARE(labelText(s, "payFeeStudent"), QStringLiteral("Aarav Sharma • Class 5 - A"));
        QCOMPARE(in(s, "payFeeItems") != nullptr, itemList);
        // Tuition and Transport remain; Books is left out as it is paid.
        if (itemList) // the negative item is never offered
            QCOMPARE(s->findChildren<QWidget *>(QStringLiteral("payFeeItemRow")).size(), 2);
        QCOMPARE(in<QLineEdit>(s, "payFeeAmountField")->text(), amount);
        // The amount follows the selection and cannot be typed over until the custom choice is
        // pressed.
        QVERIFY(in<QLineEdit>(s, "payFeeAmountField")->isReadOnly());
        QCOMPARE(in<QPushButton>(s, "payFeeSelectionChoice")->text(), leftChoice);
        auto *countLine = in<QLabel>(s, "payFeeSelectedCount");
        QCOMPARE(countLine->isVisible() ? countLine->text() : QString(), count);
        if (!selectAll.isEmpty())
            QCOMPARE(in<QPushButton>(s, "payFeeSelectAll")->text(), selectAll);
        QCOMPARE(in<QPushButton>(s, "payFeeSubmit")->text(), submit);
    }

    // Starts with Transport alone ticked. Unticking it leaves an amount of 0, and the left choice
    // changes from the selection to the full due.
    void untickingTheOnlyItemThenTheLeftChoice()
    {
        QVERIFY(open(familyReply(upiOption())));
        PayFeeBottomSheet *s = openSheetBy(feeRows().value(1));
        QVERIFY(s);
        click(sheetRow(s, 2));
        QCOMPARE(in<QLineEdit>(s, "payFeeAmountField")->text(), QStringLiteral("0"));
        QCOMPARE(in<QPushButton>(s, "payFeeSelectionChoice")->text(), QStringLiteral("Full Due (Rs 2,300)"));
        // With a transaction id filled in, the refusal below can come only from the missing
        // amount.
        typeInto(in<QLineEdit>(s, "payFeeUtrField"), QStringLiteral("423456789012"));
        click(in(s, "payFeeSubmit"));
        QTRY_COMPARE(toastText(), QStringLiteral("Please select at least one fee structure item or enter an amount."));
        QVERIFY(toastIsError());
        // Pressing the left choice with nothing ticked takes the full due of 2,300.
        click(in(s, "payFeeSelectionChoice"));
        QCOMPARE(in<QLineEdit>(s, "payFeeAmountField")->text(), QStringLiteral("2300"));
        // Select All takes every unpaid item; a second press clears them.
        click(in(s, "payFeeSelectAll"));
        // The items give the same 2300 as the due, so the ids are compared too; the amount alone
        // would not show that the selection had changed.
        QCOMPARE(s->selectedIds(), (QList<qint64>{1, 2}));
        QCOMPARE(in<QLineEdit>(s, "payFeeAmountField")->text(), QStringLiteral("2300"));
        click(in(s, "payFeeSelectAll"));
        QVERIFY(s->selectedIds().isEmpty());
        // Waits for traffic to end, so that a submission sent by mistake would be counted.
        QVERIFY(f.backend->settle());
        QCOMPARE(posts(), 0);
    }

    // A chip of 0 means that no chip is pressed. "am" is the piece expected in the UPI link, and
    // an empty "sent" ends the test before submitting.
    void customAmount_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("chip");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("am");
        QTest::addColumn<QString>("sent");
        // 1500 typed plus the 500 chip gives 2000. The link has it with two decimals, the request
        // as a whole number.
        QTest::newRow("a chip adds to the typed amount") << "1500" << 500 << "2000" << "Rs 2,000" << "&am=2000.00&" << "2000";
        // The comma is accepted and stays in the field. Labels round 1500.75 to Rs 1,501, while
        // the link and the request keep the exact value.
        QTest::newRow("grouped decimal text") << "1,500.75" << 0 << "1,500.75" << "Rs 1,501" << "&am=1500.75&" << "1500.75";
        // An empty field counts as 0, and the link then leaves the amount out.
        QTest::newRow("emptied") << "" << 0 << "" << "Rs 0" << "" << "";
    }
    void customAmount()
    {
        QFETCH(QString, typed);
        QFETCH(int, chip);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        QFETCH(QString, am);
        QFETCH(QString, sent);
        QVERIFY(open(familyReply(upiOption())));
        PayFeeBottomSheet *s = openSheetBy(f.find<QWidget>(QStringLiteral("feePayButton")));
        QVERIFY(s);
        // The quick-add chips are built with the sheet but hidden until the custom choice is
        // pressed.
        QVERIFY(!in(s, "payFeeQuickAdd")->isVisible());
        click(in(s, "payFeeCustomChoice"));
        QCOMPARE(labelText(s, "payFeeAmountLabel"), QStringLiteral("Custom Payment Amount (INR)"));
        QVERIFY(in(s, "payFeeQuickAdd")->isVisible());
        QCOMPARE(in<QLineEdit>(s, "payFeeAmountField")->text(), QStringLiteral("2300")); // unchanged by the choice
        typeInto(in<QLineEdit>(s, "payFeeAmountField"), typed);
        // The chip's amount is part of its name, so 500 looks for payFeeQuickAdd500.
        if (chip)
            click(in(s, QStringLiteral("payFeeQuickAdd%1").arg(chip)));
        QCOMPARE(in<QLineEdit>(s, "payFeeAmountField")->text(), field);
        QCOMPARE(labelText(s, "payFeeCardTitle"), QStringLiteral("Scan & Pay ") + shown);
        QCOMPARE(in<QPushButton>(s, "payFeeSubmit")->text(), QStringLiteral("Submit Payment Request (%1)").arg(shown));
        auto *code = in<QrCodeWidget>(s, "qrCode");
        QVERIFY(code);
        // The code holds exactly the link from upiUrl, so the checks on the link below hold for
        // the code as well.
        QCOMPARE(code->data(), s->upiUrl());
        if (am.isEmpty())
            QVERIFY(!s->upiUrl().contains(QStringLiteral("&am=")));
        else
            QVERIFY2(s->upiUrl().contains(am), qPrintable(s->upiUrl()));
        if (sent.isEmpty())
            return;
        f.backend->on("POST", QStringLiteral("/api/fees/payment-requests"), CannedReply::json(Json{{"success", true}, {"data", Json::object()}}, 201));
        typeInto(in<QLineEdit>(s, "payFeeUtrField"), QStringLiteral("423456789012"));
        click(in(s, "payFeeSubmit"));
        QTRY_COMPARE(posts(), 1);
        // Compares the number as JSON text, so 2000.0 in place of 2000 would fail.
        QCOMPARE(QString::fromStdString(f.lastTo(QStringLiteral("/api/fees/payment-requests"))->json()["amount"].dump()), sent);
    }

    // The checks run in order: the student and the session, the amount, the transaction id.
    void submissionChecks_data()
    {
        QTest::addColumn<QString>("studentId");   // the user's selected student
        QTest::addColumn<bool>("studentInReply"); // the reply's student carries id 1001
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("utr");
        QTest::addColumn<QString>("toast");
        // The amount and the transaction id are missing here too, yet the toast is about the
        // student, which shows that this check comes first. The next row does the same for the
        // amount against the transaction id.
        QTest::newRow("no student id at all") << "s1" << false << "" << "" << "Please login or select student to proceed.";
        QTest::newRow("no amount, no UTR") << "1001" << true << "" << "" << "Please select at least one fee structure item or enter an amount.";
        QTest::newRow("UTR of blanks") << "1001" << true << "500" << "   " << "Please enter the Transaction ID / UTR number from your UPI app.";
        // The transaction id is filled in, so it is the amount that is refused: a value below 0 is
        // treated like no amount.
        QTest::newRow("negative amount is refused") << "1001" << true << "-500" << "423456789012"
                                                    << "Please select at least one fee structure item or enter an amount.";
    }
    void submissionChecks()
    {
        QFETCH(QString, studentId);
        QFETCH(bool, studentInReply);
        QFETCH(QString, amount);
        QFETCH(QString, utr);
        QFETCH(QString, toast);
        // The reply's student id and the user's selected student can each identify the student, so
        // the first data row has to take away both.
        Json reply = familyReply(upiOption());
        if (!studentInReply)
            reply["student"] = Json{{"name", "Aarav"}};
        QVERIFY(open(reply, parentWith(studentId.toUtf8().constData())));
        PayFeeBottomSheet *s = openSheetBy(f.find<QWidget>(QStringLiteral("feePayFee")));
        QVERIFY(s);
        // Without the custom choice the amount field is read-only and the typed value would not
        // count.
        click(in(s, "payFeeCustomChoice"));
        typeInto(in<QLineEdit>(s, "payFeeAmountField"), amount);
        typeInto(in<QLineEdit>(s, "payFeeUtrField"), utr);
        click(in(s, "payFeeSubmit"));
        QTRY_COMPARE(toastText(), toast);
        QVERIFY(toastIsError());
        // A refused submission leaves the sheet open for correction, and nothing is posted.
        QVERIFY(s->handle().isOpen());
        QVERIFY(f.backend->settle());
        QCOMPARE(posts(), 0);
    }

    // The bodies are compared byte for byte, so key order, the lack of spaces and numbers written
    // without decimals all count.
    void requestBody_data()
    {
        QTest::addColumn<QString>("replyStudentId");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("body");
        // Empty notes are filled from the ticked items with what is left to pay, hence Rs 800 for
        // Transport and not its full 1,000. The x in the raw string's delimiter is needed because
        // the text itself contains a bracket followed by a quote, which would end a plain one.
        QTest::newRow("automatic notes, trimmed UTR")
            << "1001" << ""
            << R"x({"student_id":1001,"amount":2300,"transaction_id":"423456789012","payment_mode":"UPI","fee_item_ids":[1,2],"notes":"For: Tuition Fee (Rs 1,500), Transport (Rs 800)"})x";
        QTest::newRow("typed notes as typed, trimmed")
            << "1001" << "  Paid by Father via PhonePe "
            << R"x({"student_id":1001,"amount":2300,"transaction_id":"423456789012","payment_mode":"UPI","fee_item_ids":[1,2],"notes":"Paid by Father via PhonePe"})x";
        // The id column is parsed as JSON, so the inner quotes make it a text. As that is no whole
        // number, the selected student 42 is sent.
        QTest::newRow("reply's student id not whole: the selected student")
            << "\"abc\"" << "x"
            << R"x({"student_id":42,"amount":2300,"transaction_id":"423456789012","payment_mode":"UPI","fee_item_ids":[1,2],"notes":"x"})x";
    }
    void requestBody()
    {
        QFETCH(QString, replyStudentId);
        QFETCH(QString, notes);
        QFETCH(QString, body);
        Json reply = familyReply(upiOption());
        reply["student"]["id"] = Json::parse(replyStudentId.toStdString());
        // The selected student is 42 while most replies name 1001, so the body shows that the
        // reply's id is preferred when it is usable.
        QVERIFY(open(reply, parentWith("42")));
        f.backend->on("POST", QStringLiteral("/api/fees/payment-requests"), CannedReply::json(Json{{"success", true}, {"data", Json::object()}}, 201));
        PayFeeBottomSheet *s = openSheetBy(f.find<QWidget>(QStringLiteral("feePayButton")));
        QVERIFY(s);
        // The blanks around the id must be gone from the body.
        typeInto(in<QLineEdit>(s, "payFeeUtrField"), QStringLiteral("  423456789012  "));
        typeInto(in<QLineEdit>(s, "payFeeNotesField"), notes);
        click(in(s, "payFeeSubmit"));
        QTRY_COMPARE(posts(), 1);
        QCOMPARE(f.lastTo(QStringLiteral("/api/fees/payment-requests"))->body, body.toUtf8());
    }

    // A refusal from the server must cost the parent nothing: the sheet stays open with the ids,
    // notes and selection intact, and the button can be pressed again. Both "Exception: " prefixes
    // are cut from the message before it is shown.
    void failureKeepsTheSheetAndEntries()
    {
        QVERIFY(open(familyReply(upiOption())));
        f.backend->on("POST", QStringLiteral("/api/fees/payment-requests"),
                      CannedReply::json(Json{{"success", false}, {"message", "Exception: Exception: This UTR was already used"}}, 422));
        PayFeeBottomSheet *s = openSheetBy(feeRows().value(0));
        QVERIFY(s);
        typeInto(in<QLineEdit>(s, "payFeeUtrField"), QStringLiteral("423456789012"));
        typeInto(in<QLineEdit>(s, "payFeeNotesField"), QStringLiteral("From the bank app"));
        click(in(s, "payFeeSubmit"));
        QTRY_COMPARE(toastText(), QStringLiteral("This UTR was already used"));
        QVERIFY(toastIsError());
        QVERIFY(s->handle().isOpen());
        // The button may come back slightly after the toast, so this is polled before its text is
        // compared.
        QTRY_VERIFY(in<QPushButton>(s, "payFeeSubmit")->isEnabled());
        QCOMPARE(in<QPushButton>(s, "payFeeSubmit")->text(), QStringLiteral("Submit Payment Request (Rs 1,500)"));
        QCOMPARE(in<QLineEdit>(s, "payFeeUtrField")->text(), QStringLiteral("423456789012"));
        QCOMPARE(in<QLineEdit>(s, "payFeeNotesField")->text(), QStringLiteral("From the bank app"));
        QCOMPARE(s->selectedIds(), QList<qint64>{1});
    }

    // After a success the sheet closes, the fees are loaded exactly once more and the history tab
    // comes up.
    void successClosesReloadsAndShowsHistory()
    {
        FeesScreen *screen = open(familyReply(upiOption()));
        QVERIFY(screen);
        f.backend->on("POST", QStringLiteral("/api/fees/payment-requests"), CannedReply::json(Json{{"success", true}, {"data", Json::object()}}, 201));
        PayFeeBottomSheet *s = openSheetBy(feeRows().value(0));
        QVERIFY(s);
        // Copied because closing destroys the sheet; s must not be used after the submission
        // succeeds.
        const ModalHandle handle = s->handle();
        // Counted before submitting, so that the first load is not taken for the reload.
        const int loads = f.requestsTo(QStringLiteral("/api/fees/students/1001"));
        typeInto(in<QLineEdit>(s, "payFeeUtrField"), QStringLiteral("423456789012"));
        click(in(s, "payFeeSubmit"));
        QTRY_VERIFY(!handle.isOpen());
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/students/1001")), loads + 1);
        QCOMPARE(toastText(), QStringLiteral("Fee payment request of Rs 1,500 submitted! Admin will verify and deduct from fee structure."));
        // toastIsError is also false without a toast, so this means something only together with
        // the text check above.
        QVERIFY(!toastIsError());
        QTRY_COMPARE(screen->page()->state(), LoadingPage::State::content);
        QCOMPARE(screen->currentTab(), FeesScreen::Tab::paymentHistory);
        QCOMPARE(f.find<QTabBar>(QStringLiteral("feeTabs"))->currentIndex(), 1);
        QVERIFY(f.find<QWidget>(QStringLiteral("paymentHistory"))->isVisible());
    }

    // Two reloads overlap and the first is answered last. The late reply must be dropped and not
    // overwrite the newer figures.
    void aSupersededLoadIsNeverShown()
    {
        FeesScreen *screen = open(familyReply(upiOption()));
        QVERIFY(screen);
        // Shared by the handler and the test, so the test can wait until the second request has
        // been answered.
        auto count = std::make_shared<int>(0);
        Json older = familyReply(upiOption());
        older["student"]["name"] = "Older";
        older["total_due"] = 111;
        Json newer = familyReply(upiOption());
        newer["total_due"] = 222;
        f.backend->on("GET", QStringLiteral("/api/fees/students/1001"), [count, older, newer](const RecordedRequest &) {
            // The first request gets the older data and the second the newer. The count is raised
            // here, so the next line sees the new value and holds back the first reply alone.
            CannedReply reply = CannedReply::json(Json{{"success", true}, {"data", ++*count == 1 ? older : newer}});
            reply.held = *count == 1;
            return reply;
        });
        screen->reload();
        QVERIFY(f.backend->waitForRequests(1));
        screen->reload();
        QTRY_COMPARE(*count, 2);
        QTRY_COMPARE(labelText(screen, "feeDueAmount"), QStringLiteral("Rs 222"));
        // Exactly one reply was held back, the older one.
        QCOMPARE(f.backend->releaseHeld(), 1);
        // Waiting for this signal shows that the late reply did arrive and was discarded; without
        // it the last comparison could pass just by running too early.
        QSignalSpy dropped(screen->page(), &LoadingPage::staleLoadDropped);
        QTRY_COMPARE(dropped.count(), 1);
        QCOMPARE(labelText(screen, "feeDueAmount"), QStringLiteral("Rs 222"));
    }

    void submitIgnoresASecondPress()
    {
        QVERIFY(open(familyReply(upiOption())));
        // Holding the reply keeps the submission under way while the test presses the button
        // again.
        CannedReply held = CannedReply::json(Json{{"success", true}, {"data", Json::object()}}, 201);
        held.held = true;
        f.backend->on("POST", QStringLiteral("/api/fees/payment-requests"), held);
        PayFeeBottomSheet *s = openSheetBy(feeRows().value(0));
        QVERIFY(s);
        typeInto(in<QLineEdit>(s, "payFeeUtrField"), QStringLiteral("423456789012"));
        auto *submit = in<QPushButton>(s, "payFeeSubmit");
        click(submit);
        QTRY_COMPARE(posts(), 1);
        QCOMPARE(submit->text(), QStringLiteral("Submitting Request..."));
        QVERIFY(!submit->isEnabled());
        // The sheet cannot be dismissed while its request is running.
        QVERIFY(!s->handle().isDismissible());
        submit->click(); // a disabled button ignores it; the guard would too
        // Emits clicked directly, which passes by the disabled state and reaches the handler's own
        // check for a running submission.
        QMetaObject::invokeMethod(submit, "clicked", Qt::DirectConnection, Q_ARG(bool, false));
        QVERIFY(f.backend->settle());
        QCOMPARE(posts(), 1);
        // QPointer turns null when the sheet is destroyed, so the test can wait for that without
        // touching freed memory.
        QPointer<PayFeeBottomSheet> alive(s);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY(!alive);
        QCOMPARE(posts(), 1);
    }

    // Copying puts the bare UPI id on the clipboard. Pasting trims blanks and line ends, and a
    // clipboard of blanks leaves the transaction id already entered as it was.
    void copyAndPaste()
    {
        QVERIFY(open(familyReply(upiOption())));
        PayFeeBottomSheet *s = openSheetBy(f.find<QWidget>(QStringLiteral("feePayButton")));
        QVERIFY(s);
        QCOMPARE(labelText(s, "payFeeUpiId"), QStringLiteral("greenfield.fees@okaxis"));
        click(in(s, "payFeeCopyUpi"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("greenfield.fees@okaxis"));
        QTRY_COMPARE(toastText(), QStringLiteral("UPI ID copied to clipboard!"));
        auto *utr = in<QLineEdit>(s, "payFeeUtrField");
        QGuiApplication::clipboard()->setText(QStringLiteral("  423456789012 \n"));
        click(in(s, "payFeePasteUtr"));
        QCOMPARE(utr->text(), QStringLiteral("423456789012"));
        QGuiApplication::clipboard()->setText(QStringLiteral("   "));
        click(in(s, "payFeePasteUtr"));
        QCOMPARE(utr->text(), QStringLiteral("423456789012"));
    }

    // Each option leads to one of three displays: its picture, a code made from the UPI id, or a
    // notice that there is neither.
    void paymentCardByOption_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("shows"); // "image", "code" or "none"
        QTest::addColumn<bool>("upiBox");
        QTest::newRow("QR image wins over the UPI id") << R"({"title":"Bank QR","upi_id":"a@upi","qr_image_url":"/storage/fees/qr.png"})" << "image" << true;
        QTest::newRow("UPI id only") << R"({"upi_id":"a@upi"})" << "code" << true;
        QTest::newRow("neither") << R"({"title":"Counter"})" << "none" << false;
        // In a link the & would start a further parameter and so add an amount of its own, which
        // is why no code is made. The box with the UPI id is still shown.
        QTest::newRow("malformed UPI id") << R"({"upi_id":"a@upi&am=1"})" << "none" << true;
    }
    void paymentCardByOption()
    {
        QFETCH(QString, option);
        QFETCH(QString, shows);
        QFETCH(bool, upiBox);
        QVERIFY(open(familyReply(Json::array({Json::parse(option.toStdString())}))));
        // A small black PNG made in memory; its content does not matter as long as it can be
        // decoded.
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Qt::black);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        // Registered before the sheet opens, since the sheet then asks for the picture.
        f.backend->on("GET", QStringLiteral("/storage/fees/qr.png"), CannedReply::text(png, 200, "image/png"));
        PayFeeBottomSheet *s = openSheetBy(f.find<QWidget>(QStringLiteral("feePayButton")));
        QVERIFY(s);
        // These three checks together make sure that exactly one of the displays is built.
        QCOMPARE(in(s, "payFeeQrImage") != nullptr, shows == "image");
        QCOMPARE(in(s, "qrCode") != nullptr, shows == "code");
        QCOMPARE(in(s, "payFeeNoQr") != nullptr, shows == "none");
        QCOMPARE(in(s, "payFeeUpiBox") != nullptr, upiBox);
        if (shows == "none")
            QCOMPARE(labelText(s, "payFeeNoQr"), QStringLiteral("No QR image or UPI ID found for this option."));
        if (shows != "image") {
            QVERIFY(labelText(s, "payFeeCardTitle").startsWith(QStringLiteral("Scan & Pay ")));
            return;
        }
        QCOMPARE(labelText(s, "payFeeCardTitle"), QStringLiteral("Scan School QR to Pay Rs 2,300"));
        QWidget *image = in(s, "payFeeQrImage");
        // The option holds a path without a host, which is resolved against the backend's origin.
        QCOMPARE(image->property("url").toString(), f.backend->origin() + QStringLiteral("/storage/fees/qr.png"));
        QTRY_VERIFY(image->property("loaded").toBool());
        // The enlarged picture is a second modal above the sheet. Closing it must leave the sheet
        // open, as the last check confirms.
        click(in(s, "payFeeZoomQr"));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("payFeeQrPreview")).isValid());
        QWidget *preview = modalNamed(f.navigator, QStringLiteral("payFeeQrPreview")).content();
        QCOMPARE(labelText(preview, "payFeeQrPreviewTitle"), QStringLiteral("Bank QR"));
        click(preview->findChild<QWidget *>(QStringLiteral("payFeeQrPreviewClose")));
        QTRY_VERIFY(!modalNamed(f.navigator, QStringLiteral("payFeeQrPreview")).isValid());
        QVERIFY(s->handle().isOpen());
    }

    // Chips are made for the options that are switched on and numbered without a gap: "Bank QR" is
    // fourth in the reply but has chip number 2. An option without a title is labelled by its
    // place, "Option 2".
    void optionChips()
    {
        QVERIFY(open(familyReply(Json::parse(R"([{"title":"School UPI","upi_id":"a@upi"},{"upi_id":"b@upi"},
            {"title":"Switched off","upi_id":"x@upi","is_active":false},{"title":"Bank QR","qr_image_url":"/storage/fees/qr.png"}])"))));
        PayFeeBottomSheet *s = openSheetBy(f.find<QWidget>(QStringLiteral("feePayButton")));
        QVERIFY(s);
        QStringList labels;
        // Stops at the first number without a chip, so a gap in the numbering would cut the list
        // short and fail the comparison.
        for (int i = 0; auto *chip = in<QPushButton>(s, QStringLiteral("payFeeOption%1").arg(i)); ++i)
            labels << chip->text();
        QCOMPARE(labels, (QStringList{"School UPI", "Option 2", "Bank QR"}));
        const QString amount = in<QLineEdit>(s, "payFeeAmountField")->text();
        click(in(s, "payFeeOption1"));
        // Without a title the payee name falls back to "School Fee", with its space encoded as
        // %20.
        QVERIFY(s->upiUrl().startsWith(QStringLiteral("upi://pay?pa=b@upi&pn=School%20Fee&")));
        // Changing the option leaves the amount alone, and the two checks after it show that the
        // chips exclude each other.
        QCOMPARE(in<QLineEdit>(s, "payFeeAmountField")->text(), amount);
        QVERIFY(in<QPushButton>(s, "payFeeOption1")->isChecked());
        QVERIFY(!in<QPushButton>(s, "payFeeOption0")->isChecked());
    }
};

// Supplies main with an application object. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(FeesScreenTest)
#include "test_fees_screen.moc"
