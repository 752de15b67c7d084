// The sample backend's office fees over HTTP: the school's students with their figures and the
// server search, rows of the youngest classes without a class id, the class event due, the
// review of payment requests (an approval records a payment and lowers the student's due, as
// the parent's fee reply then shows), and the payment options with multipart forms, _method
// and the UPI-or-image rule; who may do which.
#include "core/json.h"
#include "support/images.h"
#include "support/sample_backend_client.h"

#include <QDate>
#include <QtTest>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::FormField;
using qb::test::SampleBackendClient;

namespace {

// Scans the array in order and returns a pointer into it, or null when no row has the id. The
// array has to outlive the pointer, which is why callers keep a reply in a named variable before
// they look a row up.
const Json *rowWithId(const Json &rows, qint64 id)
{
    for (const Json &row : rows)
        if (json::wholeNumber(json::find(row, "id")) == id)
            return &row;
    return nullptr;
}

// Gives -1 when the reply has no numeric total_due, so a missing figure shows up in a comparison.
// After an approval of 600, two replies without the figure would compare -1 with -601 and fail.
double dueOf(const Json &feeReply)
{
    return json::number(json::find(feeReply, "total_due")).value_or(-1);
}

} // namespace

// One backend, started in initTestCase, serves the whole run, and its records keep the changes
// made by earlier tests. QtTest runs the slots in the order they are declared, so a moved test may
// meet other data: request 4 has to be read as pending before the approval test uses it up.
class SampleBackendFeesOfficeTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_backend;
    // Maps the role words used in the test tables to the tokens of the signed-in accounts. It is
    // filled once in initTestCase.
    QHash<QString, QString> m_tokens;

    // Reads with value(), which works on a const object and adds no entry. A word that was not
    // signed in gives an empty token, so a misspelt role in a table shows up as an unexpected
    // status.
    QString token(const QString &who) const { return m_tokens.value(who); }

    // Fetches the list as the receptionist and takes the rows out of the page object. The query is
    // appended as it stands, so it must bring its own question mark and be percent-encoded
    // already. Without a query the reply holds the whole school.
    Json students(const QString &query = {})
    {
        const BackendReply r = m_backend.call("GET", QStringLiteral("/fees/students") + query, nullptr, token("receptionist"));
        return r.data()["data"];
    }

private slots:
    // QtTest calls this before the other slots and skips them if it fails, so the tests can rely
    // on a running backend and four tokens.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        // The pairs are nested: first the role word the tests use, then the login with its
        // password.
        const QList<std::pair<QString, std::pair<QString, QString>>> accounts = {
            {"parent", {"rajesh.sharma@greenfield.example", "Parent@123"}},
            {"teacher", {"priya.verma@greenfield.example", "Teacher@123"}},
            {"receptionist", {"reception@greenfield.example", "Reception@123"}},
            {"accountant", {"accounts@greenfield.example", "Accounts@123"}},
        };
        for (const auto &[who, login] : accounts) {
            m_tokens[who] = m_backend.signIn(login.first, login.second);
            // Checked inside the loop so that a failed sign-in is reported with its role word.
            QVERIFY2(!m_tokens[who].isEmpty(), qPrintable(who));
        }
    }

    // Checks the office list against itself, against the fee reply the parent gets for one child,
    // and against the spread of classes expected in the sample data.
    void theSchoolsStudentsWithTheirFigures()
    {
        const BackendReply r = m_backend.call("GET", QStringLiteral("/fees/students"), nullptr, token("accountant"));
        QVERIFY(r.succeeded());
        const Json rows = r.data()["data"];
        // With no page asked for, the total and the number of rows must agree: the reply is the
        // full list and not a first page.
        QCOMPARE(r.data()["total"], Json(486));
        QCOMPARE(rows.size(), std::size_t(486));
        // The demo child's figures are those of its fee reply.
        const Json *aarav = rowWithId(rows, 1001);
        QVERIFY(aarav);
        QCOMPARE((*aarav)["class_id"], Json(5));
        const Json reply = m_backend.call("GET", QStringLiteral("/fees/students/1001"), nullptr, token("parent")).data();
        // The two figures come from different routes and different roles, so this fails if the
        // list and the fee reply work out the due differently.
        QCOMPARE((*aarav)["due"].get<double>(), dueOf(reply));
        // The fee reply's payments are added up here, because the list's paid figure has to equal
        // the sum of the single payments.
        double paid = 0;
        for (const Json &payment : reply["payments"])
            paid += payment["amount"].get<double>();
        QCOMPARE((*aarav)["paid"].get<double>(), paid);
        // The youngest classes come without a class id; one new admission has no class.
        int withoutId = 0, withoutClass = 0;
        // A label joins class and section. The one student without a class adds a label too, one
        // that starts with the dash, so ten labels mean at least nine real class sections.
        QSet<QString> labels;
        // A row counts as lacking the id only if it still has a class name. The student with no
        // class at all therefore goes into the second counter and not into both.
        for (const Json &row : rows) {
            if (json::isNone(json::find(row, "class_id")) && !json::text(json::find(row, "class_name")).isEmpty())
                ++withoutId;
            if (json::text(json::find(row, "class_name")).isEmpty())
                ++withoutClass;
            labels.insert(json::text(json::find(row, "class_name")) + QLatin1Char('-') + json::text(json::find(row, "section")));
        }
        QVERIFY(withoutId > 50);
        QCOMPARE(withoutClass, 1);
        QVERIFY(labels.size() >= 10);
    }

    // The queries are written percent-encoded, as they go over the wire: %20 is a blank, and %2F
    // keeps the slash of an admission number inside the search value.
    void searchByNameRollOrAdmissionNumber_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<qint64>("found");
        QTest::newRow("a name, any case") << "?search=AARAV%20sharma" << qint64(1001);
        QTest::newRow("an admission number with a slash") << "?search=GPS%2F2022%2F0302" << qint64(1002);
        // One blank on either side of the name has to be ignored by the server, while the blank
        // between the two words still counts.
        QTest::newRow("blanks around it") << "?search=%20%20Navya%20Pillai%20" << qint64(1019);
    }
    void searchByNameRollOrAdmissionNumber()
    {
        QFETCH(QString, query);
        QFETCH(qint64, found);
        const Json rows = students(query);
        QVERIFY(rowWithId(rows, found));
        // The unfiltered list of 486 would contain the wanted id as well, so the small size is
        // what proves that the search narrowed the rows.
        QVERIFY(rows.size() < 10);
    }

    // Asking for a page switches the reply from the full list to ten rows. The total still counts
    // the whole school, not the rows of the page.
    void pagesOfTen()
    {
        const BackendReply r = m_backend.call("GET", QStringLiteral("/fees/students?page=2"), nullptr, token("accountant"));
        QVERIFY(r.succeeded());
        QCOMPARE(r.data()["data"].size(), std::size_t(10));
        QCOMPARE(r.data()["current_page"], Json(2));
        QCOMPARE(r.data()["total"], Json(486));
    }

    // The rows fall into three groups: 403 for a role without the right, 404 for an unknown
    // record, 422 for a request in the wrong state. Since all are refused, the table leaves the
    // sample records unchanged.
    void whoMayDoWhat_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("no student list for a parent") << "parent" << QByteArray("GET") << "/fees/students" << 403;
        QTest::newRow("no student list for a teacher") << "teacher" << QByteArray("GET") << "/fees/students" << 403;
        QTest::newRow("no request review for a teacher") << "teacher" << QByteArray("GET") << "/fees/payment-requests" << 403;
        QTest::newRow("no approval by a parent") << "parent" << QByteArray("POST") << "/fees/payment-requests/5/approve" << 403;
        QTest::newRow("no event due by a teacher") << "teacher" << QByteArray("POST") << "/fees/classes/5/event-due" << 403;
        QTest::newRow("no options for a parent here") << "parent" << QByteArray("POST") << "/fees/payment-options" << 403;
        QTest::newRow("an unknown request") << "receptionist" << QByteArray("POST") << "/fees/payment-requests/999/approve" << 404;
        // An id that is not a number is answered like an unknown one, with 404 and not with a
        // validation error.
        QTest::newRow("a request id that is no number") << "receptionist" << QByteArray("POST") << "/fees/payment-requests/abc/reject" << 404;
        QTest::newRow("an unknown class") << "accountant" << QByteArray("POST") << "/fees/classes/99/event-due" << 404;
        // Request 1 is already approved in the sample data; no test here approves it first.
        QTest::newRow("an approved request again") << "receptionist" << QByteArray("POST") << "/fees/payment-requests/1/approve" << 422;
    }
    void whoMayDoWhat()
    {
        QFETCH(QString, who);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        // The same empty object goes with each row, GET included. That is enough because no row is
        // meant to get as far as using a body.
        const BackendReply r = m_backend.call(method, path, Json::object(), token(who));
        QCOMPARE(r.status, status);
        // Looks for the key first, since reading an absent key from a const object with the
        // subscript is undefined. A reply without it compares null with false and fails as a
        // normal mismatch.
        QCOMPARE(json::find(r.body, "success") ? r.body["success"] : Json(), Json(false));
    }

    // Here the data is the array of rows itself, unlike the students' list, which wraps its rows
    // in a page object. The order is checked on the first and last row, comparing their stamps as
    // text.
    void requestsWithTheStudentAndTheParent()
    {
        const BackendReply r = m_backend.call("GET", QStringLiteral("/fees/payment-requests?status=pending"), nullptr, token("accountant"));
        QVERIFY(r.succeeded());
        const Json rows = r.data();
        QVERIFY(rows.size() >= 5);
        for (const Json &row : rows)
            QCOMPARE(row["status"], Json("pending"));
        // Request 4 belongs to the demo child and must still be pending here; the approval test
        // that follows changes it.
        const Json *demo = rowWithId(rows, 4);
        QVERIFY(demo);
        QCOMPARE((*demo)["student_name"], Json("Aarav Sharma"));
        QCOMPARE((*demo)["class_name"], Json("Class 5"));
        QCOMPARE((*demo)["roll_no"], Json("12"));
        QCOMPARE((*demo)["submitted_by"], Json("Rajesh Sharma"));
        // Newest first.
        QVERIFY(json::text(json::find(rows.front(), "created_at")) >= json::text(json::find(rows.back(), "created_at")));
        // This search names no status and its single match is a rejected request, so a search
        // alone is not limited to the pending ones.
        const Json found = m_backend.call("GET", QStringLiteral("/fees/payment-requests?search=412398765433"), nullptr, token("accountant")).data();
        QCOMPARE(found.size(), std::size_t(1));
        QCOMPARE(found[0]["status"], Json("rejected"));
    }

    // An approval records the payment and lowers the due the parent sees.
    void approvalRecordsAPaymentAndLowersTheDue()
    {
        // Has to be read before the approval, because the later checks compare the due and the
        // number of payments with this reply.
        const Json before = m_backend.call("GET", QStringLiteral("/fees/students/1001"), nullptr, token("parent")).data();
        const BackendReply r = m_backend.call("POST", QStringLiteral("/fees/payment-requests/4/approve"), Json::object(), token("receptionist"));
        QVERIFY2(r.succeeded(), qPrintable(r.message()));
        QCOMPARE(r.text("status"), QStringLiteral("approved"));
        // The request body is empty, so the approver's name can come only from the account behind
        // the token.
        QCOMPARE(r.text("approved_by_name"), QStringLiteral("Kavita Joshi"));
        const Json after = m_backend.call("GET", QStringLiteral("/fees/students/1001"), nullptr, token("parent")).data();
        QCOMPARE(dueOf(after), dueOf(before) - 600);
        QCOMPARE(after["payments"].size(), before["payments"].size() + 1);
        // The new payment is expected at the end of the list, so the last entry is compared with
        // the request's amount, title and reference.
        const Json payment = after["payments"].back();
        QCOMPARE(payment["amount"], Json(600));
        QCOMPARE(payment["title"], Json("Annual Day Costume"));
        // The approval's reply names the payment it made; the same id must turn up in the parent's
        // list.
        QCOMPARE(payment["id"], r.data()["payment_id"]);
        QCOMPARE(payment["reference_no"], Json("UPI-512300998877"));
        // Points into the reply held in "after". The loop has to go by reference, as a copy of the
        // item would be gone once the loop ends.
        const Json *costume = nullptr;
        for (const Json &item : after["fee_items"])
            if (item["label"] == Json("Annual Day Costume"))
                costume = &item;
        QVERIFY(costume);
        QCOMPARE((*costume)["paid"], Json(true));
        const Json *request = rowWithId(after["payment_requests"], 4);
        QCOMPARE((*request)["status"], Json("approved"));
        // And the office's list shows the lower due too.
        const Json listed = students();
        QCOMPARE((*rowWithId(listed, 1001))["due"].get<double>(), dueOf(after));
    }

    // Each row uses a different pending request, because a rejection is final and the same id
    // could not be rejected in both.
    void rejectionWithAndWithoutAReason_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("body");
        QTest::addColumn<Json>("reason");
        QTest::newRow("a reason, trimmed") << qint64(6) << R"({"reason":"  UTR not found "})" << Json("UTR not found");
        QTest::newRow("no reason") << qint64(9) << "{}" << Json();
    }
    void rejectionWithAndWithoutAReason()
    {
        QFETCH(qint64, id);
        QFETCH(QString, body);
        QFETCH(Json, reason);
        const BackendReply r = m_backend.call("POST", QStringLiteral("/fees/payment-requests/%1/reject").arg(id),
                                              Json::parse(body.toStdString()), token("accountant"));
        QVERIFY2(r.succeeded(), qPrintable(r.message()));
        QCOMPARE(r.data()["status"], Json("rejected"));
        // The default makes a missing key equal to a null one, so the row without a reason passes
        // in either form.
        QCOMPARE(r.data().value("rejection_reason", Json()), reason);
        // A rejected request can no longer be approved; the attempt is answered with 422.
        QCOMPARE(m_backend.call("POST", QStringLiteral("/fees/payment-requests/%1/approve").arg(id), Json::object(), token("accountant")).status, 422);
    }

    void classEventDue()
    {
        // LKG - A (class 8): one student carries the class id, the others only the label.
        Json ids = Json::array();
        // Collects the first three pupils of the class by its label, since the class id would miss
        // those who carry none. The name is read with a default because a student may have no
        // class.
        for (const Json &row : students())
            if (row.value("class_name", Json()) == Json("LKG") && ids.size() < 3)
                ids.push_back(row["id"]);
        QCOMPARE(ids.size(), std::size_t(3));
        QCOMPARE(ids[0], Json(1017));
        // Not const, because the same body is sent twice and then once more with other students.
        Json body = Json{{"event_name", "Picnic"}, {"amount", 350}, {"due_date", "2031-05-06"}, {"student_ids", ids}};
        BackendReply r = m_backend.call("POST", QStringLiteral("/fees/classes/8/event-due"), body, token("accountant"));
        QVERIFY2(r.succeeded(), qPrintable(r.message()));
        QCOMPARE(r.data()["created_count"], Json(3));
        QCOMPARE(r.message(), QStringLiteral("Event fee applied to 3 students"));
        const Json listed = students();
        const Json *row = rowWithId(listed, ids[1].get<qint64>());
        // The lower bound allows for what the student owed before the event was added.
        QVERIFY((*row)["due"].get<double>() >= 350);
        // The same event again creates nothing new.
        r = m_backend.call("POST", QStringLiteral("/fees/classes/8/event-due"), body, token("accountant"));
        QCOMPARE(r.data()["created_count"], Json(0));
        // A student of another class is refused.
        body["student_ids"] = Json::array({1001});
        r = m_backend.call("POST", QStringLiteral("/fees/classes/8/event-due"), body, token("accountant"));
        QCOMPARE(r.status, 422);
        QCOMPARE(r.message(), QStringLiteral("The selected students must belong to LKG - A."));
    }

    // Each body breaks a single field and keeps the others good, and the expected field name tells
    // which rule must have refused it. The student belongs to class 5, the class in the path, so
    // membership is not what fails.
    void eventDueRefusals_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("field");
        QTest::newRow("no name") << R"({"event_name":" ","amount":100,"student_ids":[1001]})" << "event_name";
        QTest::newRow("amount 0") << R"({"event_name":"Trip","amount":0,"student_ids":[1001]})" << "amount";
        // The amount has to be a JSON number; text that looks like one is not converted.
        QTest::newRow("amount as text") << R"({"event_name":"Trip","amount":"100","student_ids":[1001]})" << "amount";
        QTest::newRow("no students") << R"({"event_name":"Trip","amount":100,"student_ids":[]})" << "student_ids";
        QTest::newRow("ids as text") << R"({"event_name":"Trip","amount":100,"student_ids":["1001"]})" << "student_ids";
        // The date has the right form, but February has no 30th day, so the form alone is not
        // enough.
        QTest::newRow("a date that is none") << R"({"event_name":"Trip","amount":100,"due_date":"2031-02-30","student_ids":[1001]})" << "due_date";
    }
    void eventDueRefusals()
    {
        QFETCH(QString, body);
        QFETCH(QString, field);
        // The bodies are kept as JSON text and parsed here, which lets the table hold wrong types
        // such as a quoted amount or quoted ids.
        const BackendReply r = m_backend.call("POST", QStringLiteral("/fees/classes/5/event-due"), Json::parse(body.toStdString()), token("accountant"));
        QCOMPARE(r.status, 422);
        QVERIFY2(!r.fieldError(field.toStdString()).isEmpty(), qPrintable(r.message()));
    }

    // Follows one option from creation through update and listing to deletion, which also leaves
    // the list of options as it was found.
    void paymentOptionsWithForms()
    {
        // Kept in a variable because the uploaded file is fetched later and compared with these
        // bytes.
        const QByteArray png = qb::test::pngBytes(QSize(32, 32), Qt::black);
        // Create with an image, no UPI id.
        BackendReply r = m_backend.sendForm(QStringLiteral("/fees/payment-options"),
                                            {{"title", "  Counter QR "}, {"qr_image", png, "counter.png"}}, token("accountant"));
        QCOMPARE(r.status, 201);
        QCOMPARE(r.text("title"), QStringLiteral("Counter QR"));
        // The form sent no active flag, so a new option starts switched on.
        QCOMPARE(r.data()["is_active"], Json(true));
        const QString url = r.text("qr_image_url");
        // Only the two ends of the address are checked: the upload folder and the sent file name.
        // What the server puts between them is left open.
        QVERIFY2(url.startsWith(QLatin1String("/storage/uploads/")) && url.endsWith(QLatin1String("counter.png")), qPrintable(url));
        QCOMPARE(m_backend.fetch(url).bytes, png);
        const qint64 id = r.data()["id"].get<qint64>();
        // Update through POST with _method, switched off and the UPI id emptied (the image stays).
        r = m_backend.sendForm(QStringLiteral("/fees/payment-options/%1").arg(id),
                               {{"_method", "PUT"}, {"title", "Counter QR"}, {"upi_id", ""}, {"is_active", "0"}}, token("accountant"));
        QVERIFY2(r.succeeded(), qPrintable(r.message()));
        QCOMPARE(r.data()["is_active"], Json(false));
        // No image was sent with the update, and the unchanged address shows that the stored one
        // was kept.
        QCOMPARE(r.text("qr_image_url"), url);
        // The parent's fee reply lists it, switched off.
        const Json options = m_backend.call("GET", QStringLiteral("/fees"), nullptr, token("parent")).data()["payment_options"];
        const Json *listed = rowWithId(options, id);
        QVERIFY(listed);
        QCOMPARE((*listed)["is_active"], Json(false));
        // The list is in the order the options were made; delete removes one.
        const Json all = m_backend.call("GET", QStringLiteral("/fees/payment-options"), nullptr, token("accountant")).data();
        // The option was made last in this test, so it must close the list.
        QCOMPARE(all.back()["id"], Json(id));
        QVERIFY(m_backend.call("DELETE", QStringLiteral("/fees/payment-options/%1").arg(id), nullptr, token("accountant")).succeeded());
        QCOMPARE(m_backend.call("GET", QStringLiteral("/fees/payment-options/%1").arg(id), nullptr, token("accountant")).status, 404);
    }

    // A missing UPI id and image are reported under upi_id, although either of them would have
    // satisfied the rule.
    void paymentOptionRefusals_data()
    {
        QTest::addColumn<QList<QByteArray>>("fields"); // name=value
        QTest::addColumn<QString>("field");
        QTest::newRow("neither UPI id nor image") << QList<QByteArray>{"title=Nothing"} << "upi_id";
        QTest::newRow("a UPI id that is not well formed") << QList<QByteArray>{"title=Bad", "upi_id=pay me@bank"} << "upi_id";
        // The image must arrive as a file part; a plain text field with a path in it is refused.
        QTest::newRow("a qr_image that is text") << QList<QByteArray>{"title=Bad", "qr_image=/etc/passwd"} << "qr_image";
        QTest::newRow("an active flag that is no flag") << QList<QByteArray>{"title=X", "upi_id=x@upi", "is_active=maybe"} << "is_active";
    }
    void paymentOptionRefusals()
    {
        QFETCH(QList<QByteArray>, fields);
        QFETCH(QString, field);
        QList<FormField> form;
        for (const QByteArray &f : fields) {
            // Splits at the first equals sign, so a later one would stay in the value. For
            // "title=Bad" the position is 5, which gives "title" and "Bad".
            const qsizetype at = f.indexOf('=');
            form.append(FormField{f.left(at), f.mid(at + 1)});
        }
        const BackendReply r = m_backend.sendForm(QStringLiteral("/fees/payment-options"), form, token("accountant"));
        QCOMPARE(r.status, 422);
        QVERIFY2(!r.fieldError(field.toStdString()).isEmpty(), qPrintable(r.message()));
    }
};

// Runs the tests with a core application, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(SampleBackendFeesOfficeTest)
#include "test_sample_backend_fees_office.moc"
