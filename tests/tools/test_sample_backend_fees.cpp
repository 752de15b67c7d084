// The sample backend's parent fees over HTTP: the demo parent's child has paid, partly paid and
// unpaid items, payments, earlier requests and payment options (one with a UPI id, one with a
// QR image that the backend serves); who sees which student's fees; payment requests and their
// refusals.
#include "core/json.h"
#include "screens/fees/payment_history_rules.h"
#include "support/sample_backend_client.h"

#include <QImage>
#include <QtTest>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

// Drives one backend through its HTTP routes, signed in as three roles. That backend and the
// tokens are shared by all tests here, and what a test posts stays for the ones after it. Qt Test
// runs the slots in their declared order, so the tests that read the demo child's fees and history
// stand before paymentRequests(), which adds requests to the same child.
class SampleBackendFeesTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_backend;
    // Filled once in initTestCase(), keyed by the role names that the data tables use in their
    // "who" column.
    QHash<QString, QString> m_tokens;

    // A role that never signed in gives an empty string here, because value() does not insert a
    // missing key as [] would.
    QString token(const QString &who) const { return m_tokens.value(who); }

private slots:
    // A failed check here makes Qt Test skip the test functions, so they can count on a running
    // backend and a token for each role.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        const QList<std::pair<QString, std::pair<QString, QString>>> accounts = {
            {"parent", {"rajesh.sharma@greenfield.example", "Parent@123"}},
            {"teacher", {"priya.verma@greenfield.example", "Teacher@123"}},
            {"accountant", {"accounts@greenfield.example", "Accounts@123"}},
        };
        for (const auto &[who, login] : accounts) {
            // An empty token stands for a refused sign-in, which is why the next check looks at
            // the string and names the role.
            m_tokens[who] = m_backend.signIn(login.first, login.second);
            QVERIFY2(!m_tokens[who].isEmpty(), qPrintable(who));
        }
    }

    void demoChildHasEveryKindOfItem()
    {
        const BackendReply r = m_backend.call("GET", QStringLiteral("/fees/students/1001"), nullptr, token("parent"));
        QVERIFY(r.succeeded());
        const Json reply = r.data();
        QCOMPARE(json::text(json::find(reply["student"], "name")), QStringLiteral("Aarav Sharma"));
        int paid = 0, partly = 0, unpaid = 0;
        double left = 0;
        for (const Json &item : reply["fee_items"]) {
            const double amount = item["amount"].get<double>(), part = item["paid_amount"].get<double>();
            // Items are sorted into three groups: the paid flag decides first, then whether
            // anything was paid. The comma joins two steps of the else branch, so what is still
            // owed is added up for partly paid and unpaid items but not for paid ones.
            if (item["paid"].get<bool>())
                ++paid;
            else
                (part > 0 ? partly : unpaid) += 1, left += amount - part;
        }
        QVERIFY(paid > 0 && partly > 0 && unpaid > 0);
        // The backend's total has to be the sum of what is left, not of full amounts: an item of
        // 1800 with 500 paid would add 1300. QCOMPARE allows doubles a tiny rounding difference.
        QCOMPARE(reply["total_due"].get<double>(), left);
        QVERIFY(!reply["payments"].empty());
        QVERIFY(!reply["payment_requests"].empty());

        // The UPI id and the QR image may come from different options, so each is remembered on
        // its own across the loop.
        bool withUpi = false;
        QString image;
        for (const Json &option : reply["payment_options"]) {
            // An option without is_active counts as active; an explicit false takes it out, so a
            // switched-off option cannot satisfy the checks below.
            if (json::find(option, "is_active") && option["is_active"] == false)
                continue;
            withUpi = withUpi || !json::text(json::find(option, "upi_id")).isEmpty();
            if (const QString url = json::text(json::find(option, "qr_image_url")); !url.isEmpty())
                image = url;
        }
        QVERIFY(withUpi);
        QVERIFY(!image.isEmpty());
        // Status 200 alone would also pass for a file that is no picture, so the bytes are decoded
        // as well: fromData() gives a null image when they cannot be read.
        const BackendReply file = m_backend.fetch(image);
        QCOMPARE(file.status, 200);
        QVERIFY(!QImage::fromData(file.bytes).isNull());
    }

    // The demo child's history holds an approved request matched by payment id, one matched by
    // UTR, a pending and a rejected one, and a payment made at the office; the school's logo is
    // stored as a relative URL that the file route serves.
    void demoChildHasAHistoryOfEveryKind()
    {
        const BackendReply r = m_backend.call("GET", QStringLiteral("/fees/students/1001"), nullptr, token("parent"));
        QVERIFY(r.succeeded());
        const Json reply = r.data();
        // Copied into lists because both the matching loop below and buildPaymentHistory() work on
        // them.
        qb::JsonList payments(reply["payments"].begin(), reply["payments"].end());
        qb::JsonList requests(reply["payment_requests"].begin(), reply["payment_requests"].end());
        bool byId = false, byUtr = false;
        for (const Json &request : requests) {
            // Pending and rejected requests are passed over, as the two kinds of match are looked
            // for among approved ones.
            if (json::text(json::find(request, "status")) != QLatin1String("approved"))
                continue;
            const QString utr = json::text(json::find(request, "transaction_id"));
            for (const Json &payment : payments) {
                // The payment id comes first. The UTR is compared only when the request has no
                // payment_id, so one request cannot count for both kinds. contains() lets the
                // payment's reference hold more text around the UTR.
                if (json::find(request, "payment_id") && request["payment_id"] == payment["id"])
                    byId = true;
                else if (!json::find(request, "payment_id") && json::text(json::find(payment, "reference_no")).contains(utr))
                    byUtr = true;
            }
        }
        QVERIFY(byId);
        QVERIFY(byUtr);
        QStringList statuses;
        // The lists go through the application's own history rules, so this checks that the demo
        // data and those rules fit together.
        for (const qb::fees::HistoryEntry &entry : qb::fees::buildPaymentHistory(payments, requests, reply["student"]))
            statuses << qb::fees::historyStatusLabel(entry.status);
        // Comparing whole lists checks the number and order of entries too. One more request for
        // this child, such as paymentRequests() sends, would add to the history and break it.
        QCOMPARE(statuses, (QStringList{"COMPLETED / APPROVED", "REJECTED", "COMPLETED / APPROVED", "PENDING VERIFICATION",
                                        "COMPLETED / APPROVED"}));

        // Signs in once more with a plain call because signIn() hands back just the token, while
        // the logo's URL is in the user object of the login reply.
        const BackendReply login = m_backend.call("POST", QStringLiteral("/auth/login"),
                                                  Json{{"email", "rajesh.sharma@greenfield.example"}, {"password", "Parent@123"}});
        const QString logo = json::text(json::find(login.data()["user"], "school_logo_url"));
        // The leading slash shows that the stored URL names no host; it is passed to fetch()
        // unchanged.
        QVERIFY2(logo.startsWith(QLatin1Char('/')), qPrintable(logo));
        const BackendReply file = m_backend.fetch(logo);
        QCOMPARE(file.status, 200);
        QVERIFY(!QImage::fromData(file.bytes).isNull());
    }

    void whoSeesWhichFees_data()
    {
        // An empty "student" means that the name is not checked, which suits refusals and replies
        // where the status is the point of the row.
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("student");
        QTest::newRow("parent without a student: the first child") << "parent" << "/fees" << 200 << "Aarav Sharma";
        QTest::newRow("parent's second child") << "parent" << "/fees/students/1002" << 200 << "Ananya Sharma";
        // A parent gets the same 404 for a student of another family as for the malformed id in
        // the next row, whereas a role that may not use the route gets 403.
        QTest::newRow("another family's student") << "parent" << "/fees/students/1003" << 404 << "";
        QTest::newRow("not an id") << "parent" << "/fees/students/abc" << 404 << "";
        QTest::newRow("the office asks for a student") << "accountant" << "/fees/students/1001" << 200 << "";
        QTest::newRow("a teacher may not") << "teacher" << "/fees/students/1001" << 403 << "";
        // The same teacher is refused with 403 when naming a student, but the route without a
        // student answers 200.
        QTest::newRow("no student for a teacher") << "teacher" << "/fees" << 200 << "";
        // "/fees/students" must reach the list and not be read as a student's fees with the id
        // left out.
        QTest::newRow("the student list beside a student's fees") << "accountant" << "/fees/students" << 200 << "";
        QTest::newRow("no student list for a parent") << "parent" << "/fees/students" << 403 << "";
    }
    void whoSeesWhichFees()
    {
        QFETCH(QString, who);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, student);
        const BackendReply r = m_backend.call("GET", path, nullptr, token(who));
        QCOMPARE(r.status, status);
        // A name is given just in rows that expect 200, so the student is not looked for in a
        // refusal.
        if (!student.isEmpty())
            QCOMPARE(json::text(json::find(r.data()["student"], "name")), student);
    }

    // The rows are steps of one story on the shared backend: the second is refused because the
    // first stored its UTR. Running the second row alone or moving it up would change its result.
    void paymentRequests_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // The literal needs the x delimiter because the notes end in a bracket followed by a
        // quote, which would close a plain R"( string early. The spaces around the UTR are there
        // to be trimmed.
        QTest::newRow("accepted") << "parent"
                                  << R"x({"student_id":1001,"amount":1800,"transaction_id":" 523456789012 ","payment_mode":"UPI","fee_item_ids":[3],"notes":"For: Transport Fee (Rs 1,800)"})x"
                                  << 201 << "Payment request submitted successfully";
        // The amount differs from the first request and the UTR comes without spaces, so the
        // refusal rests on the trimmed UTR alone.
        QTest::newRow("the same UTR again") << "parent" << R"({"student_id":1001,"amount":100,"transaction_id":"523456789012","payment_mode":"UPI"})"
                                            << 422 << "This transaction ID has already been submitted.";
        // A new UTR, ending in 13, keeps this row clear of the duplicate check; it also shows that
        // fee_item_ids may be left out.
        QTest::newRow("decimal amount, no items") << "parent" << R"({"student_id":1002,"amount":450.5,"transaction_id":"523456789013","payment_mode":"UPI"})"
                                                  << 201 << "Payment request submitted successfully";
        // Two spaces are nothing once trimmed, so this counts as a missing UTR. The empty last
        // column leaves the message unchecked.
        QTest::newRow("no UTR") << "parent" << R"({"student_id":1001,"amount":100,"transaction_id":"  ","payment_mode":"UPI"})" << 422 << "";
        // This and the following rows each use a UTR of their own, so a duplicate cannot be the
        // cause of their refusal.
        QTest::newRow("amount 0") << "parent" << R"({"student_id":1001,"amount":0,"transaction_id":"1","payment_mode":"UPI"})" << 422
                                  << "The amount must be greater than 0.";
        // The text "100" is not converted to a number; it gets the same message as an amount of 0.
        QTest::newRow("amount as text") << "parent" << R"({"student_id":1001,"amount":"100","transaction_id":"2","payment_mode":"UPI"})" << 422
                                        << "The amount must be greater than 0.";
        QTest::newRow("another family's student") << "parent" << R"({"student_id":1003,"amount":100,"transaction_id":"3","payment_mode":"UPI"})"
                                                  << 404 << "Student not found.";
        QTest::newRow("not a parent") << "accountant" << R"({"student_id":1001,"amount":100,"transaction_id":"4","payment_mode":"UPI"})" << 403
                                      << "Only parents submit payment requests.";
    }
    void paymentRequests()
    {
        QFETCH(QString, who);
        QFETCH(QString, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        const BackendReply r = m_backend.call("POST", QStringLiteral("/fees/payment-requests"), Json::parse(body.toStdString()), token(who));
        QCOMPARE(r.status, status);
        if (!message.isEmpty())
            QCOMPARE(r.message(), message);
        // Refused rows end here, since their reply holds no request to look at.
        if (status == 201) {
            QCOMPARE(r.text("status"), QStringLiteral("pending"));
            const Json sent = Json::parse(body.toStdString());
            // The expected value is the sent UTR after trimming: " 523456789012 " must come back
            // as "523456789012".
            QCOMPARE(r.text("transaction_id"), json::text(json::find(sent, "transaction_id")).trimmed());
            // The request is listed with the student's fees.
            const QString student = QString::number(Json::parse(body.toStdString())["student_id"].get<qint64>());
            // Read back through the fees route, to show that the request was stored and not merely
            // echoed in the reply. back() relies on new requests being put at the end of the list.
            const Json requests = m_backend.call("GET", QStringLiteral("/fees/students/") + student, nullptr, token(who)).data()["payment_requests"];
            QCOMPARE(json::text(json::find(requests.back(), "status")), QStringLiteral("pending"));
        }
    }
};

// No GUI application is needed: QImage decodes pictures without one, so the test also runs where
// there is no display.
QTEST_GUILESS_MAIN(SampleBackendFeesTest)
#include "test_sample_backend_fees.moc"
