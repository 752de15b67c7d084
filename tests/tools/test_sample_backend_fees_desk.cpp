// The sample backend's fee desk over HTTP: a payment recorded at the desk settles the chosen
// items in their order (and a smaller one pays part of the first), fee dues are added, changed
// and deleted, the office's student list holds the school's real students, and every
// bad request or caller is refused with its failure. Each test starts a backend of its own.
#include "core/json.h"
#include "support/sample_backend_client.h"

#include <QDate>
#include <QRegularExpression>
#include <QtTest>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

namespace {

// Gives a copy of the item, or a null Json when the list has no such id. Null equals neither true,
// false nor a number, so a missing item fails the caller's comparison instead of passing unseen.
Json itemOf(const Json &reply, qint64 id)
{
    for (const Json &item : reply["fee_items"])
        if (json::wholeNumber(json::find(item, "id")) == id)
            return item;
    return Json();
}

// Builds a body the desk accepts for student 1001, so that a test can alter one field and know
// that a refusal comes from it. The ids are passed as Json to be sent as they are, an empty list
// included.
Json payment(const Json &ids, double amount)
{
    Json body = Json::object();
    body["student_id"] = 1001;
    body["title"] = "Fee Payment: Transport Fee, Annual Day Costume";
    body["amount"] = amount;
    body["payment_mode"] = "CASH";
    body["fee_item_ids"] = ids;
    // The date is in year-month-day form; paymentRefusals() shows that 10/01/2025 is turned down.
    body["paid_at"] = "2025-01-10";
    body["note"] = "Paid at the desk";
    return body;
}

} // namespace

// Each test talks to a freshly started backend, and this holds for each row of a data table too,
// because Qt Test calls init() and cleanup() around every row. Amounts can therefore be written as
// fixed numbers counted from the demo data, and no row depends on an earlier one. The usual path
// is to read the fees, send a change, then read the fees again.
class SampleBackendFeesDeskTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SampleBackendClient> m_backend;
    // Belongs to the current backend: init() signs in again and overwrites each entry, so a token
    // from the previous backend is not used.
    QHash<QString, QString> m_tokens;

    QString token(const QString &who) const { return m_tokens.value(who); }
    // Each call sends a new request, so a reply kept in a variable is a snapshot from before any
    // later change. It reads as the accountant, whichever role the test itself is trying out, and
    // so can show that a refused caller changed nothing.
    Json fees(qint64 student = 1001) const
    {
        return m_backend->call("GET", QStringLiteral("/fees/students/%1").arg(student), nullptr, token("accountant")).data();
    }

private slots:
    // When a check fails here, Qt Test does not run the test function that was to follow.
    void init()
    {
        // The client is made anew and not restarted, so payments and dues of the previous test are
        // gone.
        m_backend = std::make_unique<SampleBackendClient>();
        QString error;
        QVERIFY2(m_backend->start({}, &error), qPrintable(error));
        const QList<std::pair<QString, std::pair<QString, QString>>> accounts = {
            {"parent", {"rajesh.sharma@greenfield.example", "Parent@123"}},
            {"teacher", {"priya.verma@greenfield.example", "Teacher@123"}},
            {"accountant", {"accounts@greenfield.example", "Accounts@123"}},
        };
        for (const auto &[who, login] : accounts) {
            m_tokens[who] = m_backend->signIn(login.first, login.second);
            QVERIFY2(!m_tokens[who].isEmpty(), qPrintable(who));
        }
    }
    // Runs after a failed test as well, so its backend does not live on into the next one.
    void cleanup() { m_backend.reset(); }

    void aPaymentSettlesTheChosenItems()
    {
        // Taken before the payment, since the check further down is on the difference and not on a
        // fixed total.
        const double dueBefore = fees()["total_due"].get<double>();
        // 2400 is just what the two items owe, 1800 for item 3 and 600 for item 4, so both must
        // end up settled with nothing left over.
        const BackendReply r = m_backend->call("POST", QStringLiteral("/fees/payments"), payment(Json::array({3, 4}), 2400), token("accountant"));
        QCOMPARE(r.status, 201);
        // The receipt number must be the prefix and exactly four digits; the anchors rule out
        // anything before or after. The digits themselves are left open.
        QVERIFY2(QRegularExpression(QStringLiteral("^GPS-RC-\\d{4}$")).match(r.text("receipt_no")).hasMatch(), qPrintable(r.text("receipt_no")));
        // The cash payment was sent without a reference_no, and the receipt number then takes its
        // place.
        QCOMPARE(r.text("reference_no"), r.text("receipt_no"));
        QCOMPARE(r.text("student_name"), QStringLiteral("Aarav Sharma"));
        QCOMPARE(r.text("admission_number"), QStringLiteral("GPS/2019/0101")); // the school register's number
        QCOMPARE(r.text("payment_mode"), QStringLiteral("CASH"));
        QCOMPARE(r.text("note"), QStringLiteral("Paid at the desk"));

        // Fetched again because the reply to the payment holds the receipt and not the items.
        const Json reply = fees();
        QCOMPARE(itemOf(reply, 3)["paid"], Json(true));
        QCOMPARE(itemOf(reply, 3)["paid_amount"], Json(1800));
        QCOMPARE(itemOf(reply, 4)["paid"], Json(true));
        QCOMPARE(reply["total_due"].get<double>(), dueBefore - 2400);
        // The new payment is expected at the end of the list.
        QCOMPARE(json::text(json::find(reply["payments"].back(), "title")), QStringLiteral("Fee Payment: Transport Fee, Annual Day Costume"));
        // The parent sees the same.
        const Json parent = m_backend->call("GET", QStringLiteral("/fees/students/1001"), nullptr, token("parent")).data();
        // The fees are read under the parent's token too, so a payment that showed up just in the
        // office's view would fail.
        QCOMPARE(itemOf(parent, 3)["paid"], Json(true));
        QCOMPARE(parent["payments"].size(), reply["payments"].size());
    }

    // Every student of the office's roster can pay at the desk, not only those of the class
    // lists: the one the roster lists after the class lists' students pays for an item of theirs.
    void aStudentOfTheRosterPays()
    {
        // %2F is the slash of the admission number GPS/2025/0486, encoded for use in a query.
        const BackendReply roster = m_backend->call("GET", QStringLiteral("/fees/students?search=GPS%2F2025%2F0486"), nullptr, token("accountant"));
        QCOMPARE(roster.data()["total"], Json(1));
        // The id is taken from the search result, as the admission number is what this test knows.
        // A missing id becomes 0.
        const qint64 id = json::wholeNumber(json::find(roster.data()["data"][0], "id")).value_or(0);
        const Json before = fees(id);
        // Stays null until the first item that is not fully paid is found; is_null() then keeps
        // later ones from replacing it.
        Json item;
        for (const Json &row : before["fee_items"])
            if (item.is_null() && row["paid"] == Json(false))
                item = row;
        // On failure the whole reply is printed, to show which items the student did have.
        QVERIFY2(!item.is_null(), before.dump().c_str());
        Json body = payment(Json::array({item["id"]}), 500);
        // payment() fills in student 1001, so the id has to be replaced, or the item would belong
        // to another student and be refused.
        body["student_id"] = id;
        const BackendReply r = m_backend->call("POST", QStringLiteral("/fees/payments"), body, token("accountant"));
        QCOMPARE(r.status, 201);
        QCOMPARE(r.text("student_name"), QStringLiteral("Rohan Verma"));
        // The total falls by the full 500 only if the chosen item owes at least that much, because
        // money beyond what an item owes is not booked on it.
        QCOMPARE(fees(id)["total_due"].get<double>(), before["total_due"].get<double>() - 500);
        // Dues can be added for this student as well, here without a due_date, which may be left
        // out.
        const BackendReply due = m_backend->call("POST", QStringLiteral("/fees/items"),
                                                 Json{{"student_id", id}, {"label", "Admission Kit"}, {"amount", 1200}}, token("accountant"));
        QCOMPARE(due.status, 201);
    }

    // The amount is spent in the order of the ids, each item taking what it still owes.
    void aSmallerPaymentPaysInOrder_data()
    {
        QTest::addColumn<QString>("ids");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("after"); // id:paid_amount:paid, ...
        // Item 2 starts with 2000 paid, so 1000 more makes 3000. That does not settle it, and
        // nothing is left for item 3.
        QTest::newRow("part of the first") << "[2,3]" << 1000.0 << "2:3000:false,3:0:false";
        // The ids are turned round: item 3 takes its 1800 first, and the remaining 500 brings item
        // 2 from 2000 to 2500.
        QTest::newRow("the first, then part of the second") << "[3,2]" << 2300.0 << "3:1800:true,2:2500:false";
        // Item 4 owes 600, so its paid amount stops there although 1000 was handed over. The
        // payment is still accepted.
        QTest::newRow("more than owed") << "[4]" << 1000.0 << "4:600:true";
        // Item 1 is already settled at 4500 and is skipped over, which leaves the whole 600 for
        // item 4.
        QTest::newRow("a settled item takes nothing") << "[1,4]" << 600.0 << "1:4500:true,4:600:true";
        // A payment for no item is recorded too, but it is not spread over open items: 2 and 3
        // keep their starting values.
        QTest::newRow("no items") << "[]" << 500.0 << "2:2000:false,3:0:false";
    }
    void aSmallerPaymentPaysInOrder()
    {
        QFETCH(QString, ids);
        QFETCH(double, amount);
        QFETCH(QString, after);
        const BackendReply r =
            m_backend->call("POST", QStringLiteral("/fees/payments"), payment(Json::parse(ids.toStdString()), amount), token("accountant"));
        QCOMPARE(r.status, 201);
        const Json reply = fees();
        // One expectation such as "3:1800:true" splits into id, paid amount and paid flag.
        for (const QString &expected : after.split(',')) {
            const QStringList parts = expected.split(':');
            const Json item = itemOf(reply, parts[0].toLongLong());
            // Compared as text, so the form of the number counts: 2000 plus the 1000.0 sent must
            // read 3000, not 3000.0.
            QCOMPARE(json::text(json::find(item, "paid_amount")), parts[1]);
            QCOMPARE(json::text(json::find(item, "paid")), parts[2]);
        }
    }

    void paymentRefusals_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("change"); // key=JSON value, or key= to remove it
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("field");
        // The first two rows leave the body valid, so the caller's role is the sole reason for the
        // 403. With no field named, the error's field is not checked.
        QTest::newRow("a parent") << "parent" << "" << 403 << "";
        QTest::newRow("a teacher") << "teacher" << "" << 403 << "";
        QTest::newRow("an amount of 0") << "accountant" << "amount=0" << 422 << "amount";
        // The quotes belong to the JSON value, so the amount arrives as a string and is not read
        // as a number.
        QTest::newRow("an amount as text") << "accountant" << R"(amount="1500")" << 422 << "amount";
        QTest::newRow("another mode") << "accountant" << R"(payment_mode="CHEQUE")" << 422 << "payment_mode";
        // A student unknown in the body is a field error with 422, unlike an unknown id in a path,
        // which gives 404.
        QTest::newRow("an unknown student") << "accountant" << "student_id=9999" << 422 << "student_id";
        QTest::newRow("no student") << "accountant" << "student_id=" << 422 << "student_id";
        // Item 3 is the student's own and 6 is not. One wrong id refuses the whole payment, and
        // the last check shows that item 3 was not settled on the way.
        QTest::newRow("another student's item") << "accountant" << "fee_item_ids=[3,6]" << 422 << "fee_item_ids";
        QTest::newRow("ids that are no list") << "accountant" << "fee_item_ids=3" << 422 << "fee_item_ids";
        QTest::newRow("a date in another form") << "accountant" << R"(paid_at="10/01/2025")" << 422 << "paid_at";
        QTest::newRow("no date") << "accountant" << "paid_at=" << 422 << "paid_at";
        QTest::newRow("no title") << "accountant" << "title=" << 422 << "title";
    }
    void paymentRefusals()
    {
        QFETCH(QString, who);
        QFETCH(QString, change);
        QFETCH(int, status);
        QFETCH(QString, field);
        // Unchanged, this body would settle item 3 in full, so a payment let through by mistake
        // would show in the final check.
        Json body = payment(Json::array({3}), 1800);
        if (!change.isEmpty()) {
            // The key is what stands before the first "=", the value all that follows it:
            // "amount=0" gives amount and 0, while "title=" gives an empty value and removes the
            // title.
            const QString key = change.section('=', 0, 0);
            const QString value = change.section('=', 1);
            if (value.isEmpty())
                body.erase(key.toStdString());
            else
                body[key.toStdString()] = Json::parse(value.toStdString());
        }
        const BackendReply r = m_backend->call("POST", QStringLiteral("/fees/payments"), body, token(who));
        QCOMPARE(r.status, status);
        QCOMPARE(r.body["success"], Json(false));
        // The error has to be filed under the field that was altered, so a refusal for some other
        // reason does not pass.
        if (!field.isEmpty())
            QVERIFY2(!r.fieldError(field.toStdString()).isEmpty(), qPrintable(QString::fromStdString(r.body.dump())));
        // A refusal must leave no trace: the item is still open afterwards.
        QCOMPARE(itemOf(fees(), 3)["paid"], Json(false));
    }

    // Follows one due of student 1003 through its life, each step building on the one before.
    // Totals are measured against the starting total, so the student's other items do not matter.
    void duesAreAddedChangedAndDeleted()
    {
        const Json before = fees(1003);
        const size_t itemsBefore = before["fee_items"].size();
        const double dueBefore = before["total_due"].get<double>();
        QCOMPARE(json::text(json::find(before["student"], "name")), QStringLiteral("Diya Patel"));
        const BackendReply added = m_backend->call(
            "POST", QStringLiteral("/fees/items"), Json{{"student_id", 1003}, {"label", "Monthly Fee"}, {"amount", 900}, {"due_date", "2025-02-09"}},
            token("accountant"));
        QCOMPARE(added.status, 201);
        // The id comes from the reply and serves all later steps. A reply without one gives 0,
        // which the next check catches.
        const qint64 id = json::wholeNumber(json::find(added.data(), "id")).value_or(0);
        QVERIFY(id > 0);
        Json reply = fees(1003);
        QCOMPARE(reply["fee_items"].size(), itemsBefore + 1);
        // A new due is owed in full from the start, so the total grows by its whole 900.
        QCOMPARE(reply["total_due"].get<double>(), dueBefore + 900.0);
        QCOMPARE(itemOf(reply, id)["paid"], Json(false));

        const QString path = QStringLiteral("/fees/items/%1").arg(id);
        const BackendReply changed =
            m_backend->call("PUT", path, Json{{"label", "Monthly Fee (Feb)"}, {"amount", 950.0}, {"due_date", "2025-02-15"}}, token("accountant"));
        QCOMPARE(changed.status, 200);
        reply = fees(1003);
        QCOMPARE(json::text(json::find(itemOf(reply, id), "label")), QStringLiteral("Monthly Fee (Feb)"));
        // The amount was sent as 950.0 and reads back with its decimal; compared as text, "950"
        // would fail.
        QCOMPARE(json::text(json::find(itemOf(reply, id), "amount")), QStringLiteral("950.0"));
        QCOMPARE(json::text(json::find(itemOf(reply, id), "due_date")), QStringLiteral("2025-02-15"));

        // Paid in full, then charged more: no longer settled.
        QCOMPARE(m_backend->call("POST", QStringLiteral("/fees/payments"),
                                 Json{{"student_id", 1003}, {"title", "Fee Payment"}, {"amount", 950}, {"payment_mode", "UPI"},
                                      {"reference_no", "UTR-1"}, {"fee_item_ids", Json::array({id})}, {"paid_at", "2025-01-10"}},
                                 token("accountant"))
                     .status,
                 201);
        // The payment of 950 equals the changed amount, not the first 900, so the item is settled
        // by what it costs now.
        QCOMPARE(itemOf(fees(1003), id)["paid"], Json(true));
        // Sends the amount alone, which shows that a change may leave out the label and the date.
        QCOMPARE(m_backend->call("PUT", path, Json{{"amount", 1200}}, token("accountant")).status, 200);
        QCOMPARE(itemOf(fees(1003), id)["paid"], Json(false));
        // The 950 already paid stays on the item, so of the new 1200 there are 250 left to pay.
        QCOMPARE(fees(1003)["total_due"].get<double>(), dueBefore + 250.0);

        QCOMPARE(m_backend->call("DELETE", path, nullptr, token("accountant")).status, 200);
        QCOMPARE(fees(1003)["fee_items"].size(), itemsBefore);
        // Deleting the same due again finds nothing. This tells a real deletion from one that
        // answers 200 whatever the id.
        QCOMPARE(m_backend->call("DELETE", path, nullptr, token("accountant")).status, 404);
    }

    void dueRefusals_data()
    {
        QTest::addColumn<QString>("who");
        // The cells are wrapped in QByteArray because Qt Test streams a plain literal as a
        // QString, which would not match this column's type.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("field");
        QTest::newRow("a parent adds") << "parent" << QByteArray("POST") << "/fees/items"
                                       << R"({"student_id":1001,"label":"X","amount":5})" << 403 << "";
        QTest::newRow("a negative amount") << "accountant" << QByteArray("POST") << "/fees/items"
                                           << R"({"student_id":1001,"label":"X","amount":-5})" << 422 << "amount";
        // A label of two spaces counts as none.
        QTest::newRow("no label") << "accountant" << QByteArray("POST") << "/fees/items" << R"({"student_id":1001,"label":"  ","amount":5})"
                                  << 422 << "label";
        // The date has the right form but names a day that February lacks, so the calendar is
        // checked as well as the pattern.
        QTest::newRow("a date that is none") << "accountant" << QByteArray("POST") << "/fees/items"
                                             << R"({"student_id":1001,"label":"X","amount":5,"due_date":"2025-02-30"})" << 422 << "due_date";
        QTest::newRow("an unknown student") << "accountant" << QByteArray("POST") << "/fees/items"
                                            << R"({"student_id":4242,"label":"X","amount":5})" << 422 << "student_id";
        // The unknown id is in the path here, hence 404 and no field; the unknown student of the
        // row above is in the body and gives 422.
        QTest::newRow("an unknown item") << "accountant" << QByteArray("PUT") << "/fees/items/999999" << R"({"label":"X"})" << 404 << "";
        QTest::newRow("an id that is no id") << "accountant" << QByteArray("DELETE") << "/fees/items/abc" << "" << 404 << "";
        QTest::newRow("a teacher deletes") << "teacher" << QByteArray("DELETE") << "/fees/items/3" << "" << 403 << "";
        // The rule that an amount must be above 0 holds for changes as well as for new dues.
        QTest::newRow("an amount of 0 in a change") << "accountant" << QByteArray("PUT") << "/fees/items/3" << R"({"amount":0})" << 422
                                                    << "amount";
    }
    void dueRefusals()
    {
        QFETCH(QString, who);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(int, status);
        QFETCH(QString, field);
        // An empty body column becomes a null Json, as for the DELETE rows, because an empty
        // string cannot be parsed.
        const BackendReply r = m_backend->call(method, path, body.isEmpty() ? Json() : Json::parse(body.toStdString()), token(who));
        QCOMPARE(r.status, status);
        QCOMPARE(r.body["success"], Json(false));
        if (!field.isEmpty())
            QVERIFY2(!r.fieldError(field.toStdString()).isEmpty(), qPrintable(QString::fromStdString(r.body.dump())));
        // Item 3 is the target of the teacher's deletion and of the change to 0. Its 1800 shows
        // that it is still there and unaltered; a deleted item would give null.
        QCOMPARE(itemOf(fees(), 3)["amount"], Json(1800));
    }

    void theStudentListHoldsTheSchoolsStudents()
    {
        const BackendReply all = m_backend->call("GET", QStringLiteral("/fees/students"), nullptr, token("accountant"));
        QVERIFY(all.succeeded());
        // The total counts the whole roster, while the rows themselves are in the reply's "data".
        QCOMPARE(all.data()["total"], Json(486));

        const BackendReply found = m_backend->call("GET", QStringLiteral("/fees/students?search=GPS%2F2019%2F0101"), nullptr, token("accountant"));
        QCOMPARE(found.data()["total"], Json(1));
        const Json first = found.data()["data"][0];
        QCOMPARE(first["id"], Json(1001));
        QCOMPARE(json::text(json::find(first, "class_name")), QStringLiteral("Class 5"));
        QCOMPARE(json::text(json::find(first, "section")), QStringLiteral("A"));
        // Exact sums can be expected because nothing has been paid or added on this fresh backend.
        QCOMPARE(first["paid"].get<double>(), 6800.0);
        QCOMPARE(first["due"].get<double>(), 4900.0);

        // Any letter case finds the real student among the school's namesakes.
        const BackendReply named = m_backend->call("GET", QStringLiteral("/fees/students?search=aarav"), nullptr, token("accountant"));
        const Json rows = named.data()["data"];
        bool listed = false;
        // Other students may match the same name, so the whole result is searched for id 1001 and
        // its position does not matter.
        for (const Json &row : rows)
            listed = listed || row["id"] == Json(1001);
        QVERIFY(listed);
    }
};

QTEST_MAIN(SampleBackendFeesDeskTest)
#include "test_sample_backend_fees_desk.moc"
