// The payroll screen's rules as tables: the status words, the client-side filter, the face of
// the dashboard, the slip and structure payloads with their refusals, "Add Entry", the new
// batch's payload and the wizard's selection, and the suggested name of a batch export.
#include "screens/payroll/payroll_rules.h"
#include "services/session_records.h"

#include <QtTest>

using namespace qb;
using namespace qb::payroll;

// Checks the payroll rules as plain functions, with no screen, backend or event loop involved.
// Most tests are tables: a _data slot lists inputs with the expected result and the slot of the
// same name runs once per row. Payload builders return either a body or a refusal text, and bodies
// are compared as dumped JSON, so key order and the difference between 1500 and 1500.0 both count.
// The three types declared here need a metatype because they are used as table columns.
Q_DECLARE_METATYPE(qb::Json)
Q_DECLARE_METATYPE(qb::payroll::DashboardFace)
Q_DECLARE_METATYPE(qb::UserRole)

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

} // namespace

// Qt Test pairs slots by name and calls X_data before X. QFETCH looks a column up by its name and
// type, so both must agree with the addColumn call, and each row must supply its values in column
// order.
class TestPayrollRules : public QObject
{
    Q_OBJECT

private slots:
    // Green, locked and pending are separate questions. Only "processed" locks a batch and takes
    // it out of the pending ones, while green also covers "paid".
    void statusWords_data()
    {
        QTest::addColumn<Json>("batch");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("green");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("pending");
        QTest::newRow("processed") << parse(R"({"status": "processed"})") << "processed" << true << true << false;
        // A paid batch is green yet still open for editing and still counted as pending.
        QTest::newRow("paid") << parse(R"({"status": "paid"})") << "paid" << true << false << true;
        QTest::newRow("unpaid") << parse(R"({"status": "unpaid"})") << "unpaid" << false << false << true;
        QTest::newRow("draft") << parse(R"({"status": "draft"})") << "draft" << false << false << true;
        // A missing status and a null one both read as "draft", so callers never see an empty
        // word.
        QTest::newRow("no status") << parse(R"({"id": 1})") << "draft" << false << false << true;
        QTest::newRow("null status") << parse(R"({"status": null})") << "draft" << false << false << true;
        // Unknown words pass through unchanged and are treated like a draft: not green, not
        // locked, pending.
        QTest::newRow("other word") << parse(R"({"status": "on_hold"})") << "on_hold" << false << false << true;
        // Words are compared exactly. A capital letter is enough to lose both the green colour and
        // the lock.
        QTest::newRow("case differs") << parse(R"({"status": "Processed"})") << "Processed" << false << false << true;
    }
    // The word derived from the batch is what the other three rules are given, as their input is a
    // status word and not the batch itself.
    void statusWords()
    {
        QFETCH(Json, batch);
        QFETCH(QString, word);
        QFETCH(bool, green);
        QFETCH(bool, locked);
        QFETCH(bool, pending);
        QCOMPARE(statusWord(batch), word);
        QCOMPARE(isGreenStatus(word), green);
        QCOMPARE(isLockedStatus(word), locked);
        QCOMPARE(isPendingStatus(word), pending);
        // A list of one batch makes the count 1 or 0, tying pendingCount() to isPendingStatus()
        // for every word in the table.
        QCOMPARE(pendingCount({batch}), pending ? 1 : 0);
    }

    // A batch is listed when the search text and the status filter both accept it. An empty search
    // accepts anything, and so does the filter "all".
    void clientFilter_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("listed");
        // The batch: {"document_no": "PAY-2025-03", "staff_name": "Amit Agarwal", "salary_month": "2025-03", "status": "paid"}.
        QTest::newRow("empty search, all") << "" << "all" << true;
        // Document number and staff name are searched without regard to case, and a part of the
        // text is enough.
        QTest::newRow("document in other case") << "pay-2025" << "all" << true;
        QTest::newRow("staff name in upper case") << "AMIT" << "all" << true;
        QTest::newRow("month as typed") << "2025-03" << "all" << true;
        QTest::newRow("no match") << "zzz" << "all" << false;
        QTest::newRow("status exactly") << "" << "paid" << true;
        QTest::newRow("other status") << "" << "unpaid" << false;
        // Unlike the search text, the status filter is compared exactly, so "PAID" does not find
        // "paid".
        QTest::newRow("status is not folded") << "" << "PAID" << false;
        // The name matches but the status is "paid", so the batch is left out: one match does not
        // make up for the other.
        QTest::newRow("search and status") << "amit" << "processed" << false;
    }
    void clientFilter()
    {
        QFETCH(QString, search);
        QFETCH(QString, filter);
        QFETCH(bool, listed);
        const Json batch = parse(R"({"document_no": "PAY-2025-03", "staff_name": "Amit Agarwal", "salary_month": "2025-03", "status": "paid"})");
        QCOMPARE(isListed(batch, search, filter), listed);
    }

    // Separates the month from the other searched fields by giving it letters. "MAR" finds
    // "Mar-2025" as a document number but not as a salary month.
    void monthIsMatchedAsTyped_data()
    {
        QTest::addColumn<Json>("batch");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("listed");
        // A month holding letters is only found in its own case; absent keys never match.
        QTest::newRow("month own case") << parse(R"({"salary_month": "Mar-2025"})") << "Mar" << true;
        QTest::newRow("month other case") << parse(R"({"salary_month": "Mar-2025"})") << "MAR" << false;
        QTest::newRow("document other case") << parse(R"({"document_no": "Mar-2025"})") << "MAR" << true;
        // The id is not among the searched fields, so "4" does not find batch 4.
        QTest::newRow("no keys") << parse(R"({"id": 4})") << "4" << false;
        // Shows the listed half of the rule: without a status the batch still appears under "all".
        // The other half is checked at the end of the test.
        QTest::newRow("status filter needs a status") << parse(R"({"id": 4})") << "" << true;
    }
    void monthIsMatchedAsTyped()
    {
        QFETCH(Json, batch);
        QFETCH(QString, search);
        QFETCH(bool, listed);
        QCOMPARE(isListed(batch, search, kAllStatuses), listed);
        // The filter looks at the stored status and not at statusWord(). A batch without one is
        // shown as "draft" but is not found by filtering for "draft". The check does not depend on
        // the row and is repeated with each.
        QVERIFY(!isListed(parse(R"({"id": 4})"), QString(), QStringLiteral("draft")));
    }

    // The rows fix which state wins when several apply. A failure to load structures beats
    // everything it is combined with here; loading, a failed list and the missing setup replace
    // the dashboard only when there is nothing better to show.
    void dashboardFace_data()
    {
        QTest::addColumn<bool>("structuresPending");
        QTest::addColumn<bool>("structuresFailed");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("hasError");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("structures");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<DashboardFace>("face");
        using F = DashboardFace;
        QTest::newRow("both pending") << true << false << true << false << 0 << 0 << 0 << "" << "all" << F::loading;
        // Batches that have arrived are shown at once, without waiting for the structures.
        QTest::newRow("structures pending, list loaded") << true << false << false << false << 3 << 3 << 0 << "" << "all" << F::dashboard;
        // With both requests failed, the structures' failure is the one reported.
        QTest::newRow("structures failed beats the list") << false << true << false << true << 0 << 0 << 0 << "" << "all" << F::structuresFailed;
        QTest::newRow("structures failed while loading") << false << true << true << false << 0 << 0 << 0 << "" << "all" << F::structuresFailed;
        QTest::newRow("load failed, nothing loaded") << false << false << false << true << 0 << 0 << 2 << "" << "all" << F::loadFailed;
        // A failed reload keeps the four batches already loaded on view; the error face appears
        // only when none are held.
        QTest::newRow("load failed, batches kept") << false << false << false << true << 4 << 4 << 2 << "" << "all" << F::dashboard;
        // The setup hint needs all of this together: no batch listed, no structure, an empty
        // search and the filter "all". The next three rows each break one condition and get the
        // dashboard.
        QTest::newRow("nothing set up") << false << false << false << false << 0 << 0 << 0 << "" << "all" << F::noSetup;
        QTest::newRow("no batch, structures exist") << false << false << false << false << 0 << 0 << 2 << "" << "all" << F::dashboard;
        QTest::newRow("no batch found by a search") << false << false << false << false << 0 << 0 << 0 << "x" << "all" << F::dashboard;
        QTest::newRow("no batch under a chip") << false << false << false << false << 0 << 0 << 0 << "" << "paid" << F::dashboard;
        // The hint goes by the listed count and not the loaded one: five batches are loaded, none
        // is listed, and the face is still noSetup.
        QTest::newRow("loaded but none listed") << false << false << false << false << 5 << 0 << 0 << "" << "all" << F::noSetup;
    }
    void dashboardFace()
    {
        QFETCH(bool, structuresPending);
        QFETCH(bool, structuresFailed);
        QFETCH(bool, loading);
        QFETCH(bool, hasError);
        QFETCH(int, loaded);
        QFETCH(int, listed);
        QFETCH(int, structures);
        QFETCH(QString, search);
        QFETCH(QString, filter);
        QFETCH(DashboardFace, face);
        const DashboardState state{.structuresPending = structuresPending,
                                   .structuresFailed = structuresFailed,
                                   .loading = loading,
                                   .hasError = hasError,
                                   .loadedCount = loaded,
                                   .listedCount = listed,
                                   .structureCount = structures,
                                   .search = search,
                                   .filter = filter};
        // The payroll:: prefix is required here and in the other tests named after their rule.
        // Inside the class the bare name finds the slot, which hides the function of the
        // namespace.
        QCOMPARE(payroll::dashboardFace(state), face);
    }

    // Each refused row has one bad field and one good one, so the refusal text shows which field
    // was at fault.
    void slipPayload_data()
    {
        QTest::addColumn<QString>("basic");
        QTest::addColumn<QString>("lwp");
        QTest::addColumn<QString>("body");    // the payload's JSON, or empty when refused
        QTest::addColumn<QString>("refusal");
        // The full texts are compared, so rewording a refusal in the rules means changing it here
        // as well.
        const QString pay = QStringLiteral("Basic pay must be a number of 0 or more");
        const QString days = QStringLiteral("LWP days must be a whole number of 0 or more");
        // Basic pay is sent as a real number even when typed without decimals, while LWP days stay
        // an integer: "25000" and "2" become 25000.0 and 2.
        QTest::newRow("integer basic becomes real")
            << "25000" << "2" << R"({"basic_pay":25000.0,"lwp_days":2,"allowances":[],"deductions":[]})" << "";
        // Blanks around either figure are dropped before it is read.
        QTest::newRow("decimals and blanks") << " 1234.5 " << " 0 " << R"({"basic_pay":1234.5,"lwp_days":0,"allowances":[],"deductions":[]})" << "";
        // Zero is the lowest value allowed for both fields, so the limit itself is accepted.
        QTest::newRow("zero basic") << "0" << "0" << R"({"basic_pay":0.0,"lwp_days":0,"allowances":[],"deductions":[]})" << "";
        QTest::newRow("letters refused") << "abc" << "0" << "" << pay;
        QTest::newRow("empty basic refused") << "" << "0" << "" << pay;
        QTest::newRow("negative basic refused") << "-1" << "0" << "" << pay;
        QTest::newRow("infinite basic refused") << "inf" << "0" << "" << pay;
        // Days are refused when they are not whole; 1.5 is neither rounded nor cut to 1.
        QTest::newRow("fractional days refused") << "100" << "1.5" << "" << days;
        QTest::newRow("negative days refused") << "100" << "-2" << "" << days;
        QTest::newRow("letters as days refused") << "100" << "two" << "" << days;
        QTest::newRow("empty days refused") << "100" << "" << "" << days;
    }
    void slipPayload()
    {
        QFETCH(QString, basic);
        QFETCH(QString, lwp);
        QFETCH(QString, body);
        QFETCH(QString, refusal);
        // The entry lists are left at their defaults, which is why each accepted body ends in two
        // empty arrays.
        const Payload result = payroll::slipPayload(SlipInputs{.basicPay = basic, .lwpDays = lwp});
        QCOMPARE(result.refusal, refusal);
        // Body and refusal exclude each other. An empty expected body stands for a refused row,
        // and then nothing may be sent.
        QCOMPARE(result.body.has_value(), !body.isEmpty());
        if (result.body)
            QCOMPARE(QString::fromStdString(result.body->dump()), body);
    }

    // Follows a slip from the backend's JSON into the editor's inputs and back out to the payload.
    void slipInputsKeepEntries()
    {
        // Missing figures start at "0"; entries keep keys the editor does not show.
        const SlipInputs empty = slipInputs(parse(R"({"id": 3})"));
        QCOMPARE(empty.basicPay, QStringLiteral("0"));
        QCOMPARE(empty.lwpDays, QStringLiteral("0"));
        // The entry's extra "code" key stands for data the editor has no field for; losing it
        // would erase it on the next save.
        const SlipInputs held = slipInputs(parse(R"({"basic_pay": 30000, "lwp_days": 1, "allowances": [{"name": "HRA", "amount": 6000, "code": "H1"}], "deductions": []})"));
        QCOMPARE(held.basicPay, QStringLiteral("30000"));
        const Payload sent = payroll::slipPayload(held);
        QVERIFY(sent.body);
        // Existing entries go back as they came. The amount stays the integer 6000, whereas basic
        // pay is turned into a real number.
        QCOMPARE(QString::fromStdString((*sent.body)["allowances"].dump()), QStringLiteral(R"([{"name":"HRA","amount":6000,"code":"H1"}])"));
    }

    // A salary structure is edited in the shape of a slip. structureSlip() renames basic_salary to
    // basic_pay and adds zero LWP days; structurePayload() turns the inputs back and takes the
    // staff id from the original structure, because the slip does not carry it.
    void structurePayload()
    {
        // The null deductions check that a missing list reaches the editor, and later the backend,
        // as an empty array.
        const Json structure = parse(R"({"staff_id": 102, "staff_name": "Priya", "basic_salary": 42000, "allowances": [{"name": "HRA", "amount": 8400}], "deductions": null})");
        const Json slip = structureSlip(structure);
        QCOMPARE(QString::fromStdString(slip.dump()),
                 QStringLiteral(R"({"basic_pay":42000,"lwp_days":0,"allowances":[{"name":"HRA","amount":8400}],"deductions":[]})"));
        SlipInputs inputs = slipInputs(slip);
        inputs.lwpDays = QStringLiteral("9.5"); // not sent, so not checked
        const Payload sent = payroll::structurePayload(structure, inputs);
        QVERIFY(sent.body);
        QCOMPARE(QString::fromStdString(sent.body->dump()),
                 QStringLiteral(R"({"staff_id":102,"basic_salary":42000.0,"allowances":[{"name":"HRA","amount":8400}],"deductions":[]})"));
        // Basic pay is still checked by the same rule as on a slip, with the same refusal text.
        inputs.basicPay = QStringLiteral("lots");
        QCOMPARE(payroll::structurePayload(structure, inputs).refusal, QStringLiteral("Basic pay must be a number of 0 or more"));
    }

    // An entry needs an amount that reads as a number; its name is not checked.
    void newEntry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("shown");
        // The amount becomes a real number, so it is shown as "Rs. 1500.0" although 1500 was
        // typed.
        QTest::newRow("whole amount is real") << "Bonus" << "1500" << R"({"name":"Bonus","amount":1500.0})" << "Rs. 1500.0";
        QTest::newRow("empty name kept") << "" << "12.5" << R"({"name":"","amount":12.5})" << "Rs. 12.5";
        // The whole text has to be a number: the leading 12 of "12a" is not taken on its own.
        QTest::newRow("letters refused") << "HRA" << "12a" << "" << "";
        QTest::newRow("empty amount refused") << "HRA" << "" << "" << "";
    }
    void newEntry()
    {
        QFETCH(QString, name);
        QFETCH(QString, amount);
        QFETCH(QString, body);
        QFETCH(QString, shown);
        const Payload entry = payroll::newEntry(name, amount);
        QCOMPARE(entry.body.has_value(), !body.isEmpty());
        if (entry.body) {
            QCOMPARE(QString::fromStdString(entry.body->dump()), body);
            // Formatting the amount from the finished body, and not from the typed text, checks
            // what the user will see once the entry is added.
            QCOMPARE(payroll::money(json::find(*entry.body, "amount")), shown);
        } else {
            // Letters and an empty amount share one refusal, so the table needs no column for it.
            QCOMPARE(entry.refusal, QStringLiteral("Amount must be a number"));
        }
    }

    // The month must be four digits, a dash and two digits from 01 to 12. The period runs from the
    // 1st to the 28th whatever the month's length, so the end date exists in every month.
    void batchPayload_data()
    {
        QTest::addColumn<QString>("month");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("body");
        // The ids arrive as text and leave as numbers in the order given, so "5", "2" becomes
        // [5,2] and is not sorted.
        QTest::newRow("march") << "2025-03" << QStringList{"5", "2"}
                               << R"({"salary_month":"2025-03","start_date":"2025-03-01","end_date":"2025-03-28","staff_ids":[5,2]})";
        QTest::newRow("february, 28th not the last day")
            << "2024-02" << QStringList{"7"} << R"({"salary_month":"2024-02","start_date":"2024-02-01","end_date":"2024-02-28","staff_ids":[7]})";
        // Choosing nobody is not refused here; the payload simply carries an empty list.
        QTest::newRow("december, nobody") << "2025-12" << QStringList{}
                                          << R"({"salary_month":"2025-12","start_date":"2025-12-01","end_date":"2025-12-28","staff_ids":[]})";
        QTest::newRow("month 13 refused") << "2025-13" << QStringList{"5"} << "";
        QTest::newRow("month 00 refused") << "2025-00" << QStringList{"5"} << "";
        QTest::newRow("one digit month refused") << "2025-3" << QStringList{"5"} << "";
        // Unlike the pay fields, the month is not trimmed, so a leading blank refuses it.
        QTest::newRow("blanks refused") << " 2025-03" << QStringList{"5"} << "";
        QTest::newRow("words refused") << "March" << QStringList{"5"} << "";
        // One unreadable id refuses the whole batch; sending only the readable 5 would silently
        // leave someone out.
        QTest::newRow("id not whole refused") << "2025-03" << QStringList{"5", "x7"} << "";
    }
    void batchPayload()
    {
        QFETCH(QString, month);
        QFETCH(QStringList, ids);
        QFETCH(QString, body);
        const Payload result = payroll::batchPayload(month, ids);
        QCOMPARE(result.body.has_value(), !body.isEmpty());
        if (result.body)
            QCOMPARE(QString::fromStdString(result.body->dump()), body);
        else
            QVERIFY(!result.refusal.isEmpty());
    }

    // The selection is an ordered list, and that order reaches the payload. toggled() returns a
    // new list: unticking removes the id, ticking removes it if present and appends it at the end.
    void wizardSelection()
    {
        // The last id is text and the others are numbers; both kinds must give the same plain id,
        // or ticking and sending would treat them differently.
        const std::vector<Json> structures{parse(R"({"staff_id": 11})"), parse(R"({"staff_id": 12})"), parse(R"({"staff_id": 13})"),
                                           parse(R"({"staff_id": "14"})")};
        const QStringList all = allStaffIds(structures);
        QCOMPARE(all, (QStringList{"11", "12", "13", "14"}));
        // Untick two, tick them again: they move to the end in the order ticked.
        QStringList selection = toggled(all, QStringLiteral("11"), false);
        // From 11, 12, 13, 14 the ids 11 and 13 are taken out, and the remaining two keep their
        // places.
        selection = toggled(selection, QStringLiteral("13"), false);
        QCOMPARE(selection, (QStringList{"12", "14"}));
        selection = toggled(selection, QStringLiteral("13"), true);
        selection = toggled(selection, QStringLiteral("11"), true);
        QCOMPARE(selection, (QStringList{"12", "14", "13", "11"}));
        // The ticking order survives the conversion to numbers, including 14, which was text in
        // its structure.
        QCOMPARE(QString::fromStdString((*payroll::batchPayload(QStringLiteral("2025-01"), selection).body)["staff_ids"].dump()),
                 QStringLiteral("[12,14,13,11]"));
        // Ticking an id already chosen does not repeat it; "Select All" is the list order again.
        QCOMPARE(toggled(selection, QStringLiteral("12"), true), (QStringList{"14", "13", "11", "12"}));
        // Earlier ticking leaves no trace in allStaffIds(), which works from the structures alone.
        QCOMPARE(allStaffIds(structures), all);
    }

    // An amount is shown as the backend wrote it, with no grouping, rounding or fixed number of
    // decimals.
    void money_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << Json(45000) << "Rs. 45000";
        // Integer and real are told apart: the same sum reads 45000 or 45000.0 depending on how it
        // was stored.
        QTest::newRow("real") << Json(45000.0) << "Rs. 45000.0";
        // Text is taken over as it stands, including its own comma, and is not parsed as a number.
        QTest::newRow("text") << Json("1,200.50") << "Rs. 1,200.50";
        QTest::newRow("many decimals") << Json(1234.5678) << "Rs. 1234.5678";
        // A JSON null counts as zero, so an empty amount still gives a readable figure.
        QTest::newRow("null") << Json(nullptr) << "Rs. 0";
    }
    void money()
    {
        QFETCH(Json, value);
        QFETCH(QString, text);
        // money() takes a pointer, which lets it be fed directly from json::find() as in the entry
        // test. Here the pointer is valid and it is the value behind it that may be null.
        QCOMPARE(payroll::money(&value), text);
    }

    // The document number becomes part of a file name, so characters that would split a path or
    // are not allowed in one are replaced or dropped.
    void exportName_data()
    {
        QTest::addColumn<Json>("batch");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << parse(R"({"document_no": "PAY-202503-4"})") << "payroll_batch_PAY-202503-4.csv";
        // The slash and the blank each turn into an underscore: PAY/2025 03 gives PAY_2025_03.
        QTest::newRow("slashes and blanks") << parse(R"({"document_no": "PAY/2025 03"})") << "payroll_batch_PAY_2025_03.csv";
        // Only the first slash becomes an underscore and the later ones are dropped, so
        // ../../etc/passwd ends as .._..etcpasswd. The dots stay, but without a separator the name
        // cannot lead to another directory.
        QTest::newRow("path escape") << parse(R"({"document_no": "../../etc/passwd"})") << "payroll_batch_.._..etcpasswd.csv"; // no separator left
        // When no character survives, the joining underscore goes as well and the plain name is
        // used, the same as for an absent number.
        QTest::newRow("nothing left") << parse(R"({"document_no": ":*?"})") << "payroll_batch.csv";
        QTest::newRow("absent") << parse(R"({"id": 4})") << "payroll_batch.csv";
    }
    void exportName()
    {
        QFETCH(Json, batch);
        QFETCH(QString, name);
        QCOMPARE(batchExportName(batch), name);
    }

    // Four roles manage payroll by themselves; for others the capability flag decides.
    void canManage_data()
    {
        QTest::addColumn<UserRole>("role");
        QTest::addColumn<bool>("capability");
        QTest::addColumn<bool>("manages");
        QTest::newRow("admin") << UserRole::admin << false << true;
        QTest::newRow("accountant") << UserRole::accountant << false << true;
        QTest::newRow("office executive") << UserRole::officeExecutive << false << true;
        QTest::newRow("super admin") << UserRole::superAdmin << false << true;
        QTest::newRow("receptionist") << UserRole::receptionist << false << false;
        // The flag alone is enough: the same receptionist who is refused in the row above may
        // manage payroll with it.
        QTest::newRow("receptionist with capability") << UserRole::receptionist << true << true;
        QTest::newRow("teacher") << UserRole::teacher << false << false;
    }
    void canManage()
    {
        QFETCH(UserRole, role);
        QFETCH(bool, capability);
        QFETCH(bool, manages);
        AppUser user;
        user.role = role;
        user.canAccessPayroll = capability;
        QCOMPARE(payroll::canManage(user), manages);
        // With no user at all the answer is no, so a screen can ask before anyone has signed in.
        // It does not depend on the row.
        QVERIFY(!payroll::canManage(std::nullopt));
    }
};

// The guiless main creates only a core application, which is enough for rules on text and JSON. A
// test here that needs widgets would have to switch to QTEST_MAIN.
QTEST_GUILESS_MAIN(TestPayrollRules)
#include "test_payroll_rules.moc"
