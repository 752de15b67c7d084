// The sample backend's registers of leave requests, gate passes, circulars and feedback, driven
// over HTTP as the app does: who sees which records, items seeded in every state, reviews
// (with the gate-pass code), replies, deletions and the refusals of each.
#include "core/json.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

namespace {

// Sign-in data of one demo account. Both pointers refer to string literals, which live as long as
// the program, so copies need no care.
struct Demo
{
    const char *email;
    const char *password;
};

// The table is built on the first call and kept. A name that is not in it gives a Demo with two
// null pointers, so the names used in the tests must match these keys exactly.
Demo demo(const QString &who)
{
    static const QMap<QString, Demo> accounts = {
        {QStringLiteral("parent"), {"rajesh.sharma@greenfield.example", "Parent@123"}},
        {QStringLiteral("teacher"), {"priya.verma@greenfield.example", "Teacher@123"}},
        {QStringLiteral("admin"), {"admin@greenfield.example", "Admin@123"}},
        {QStringLiteral("receptionist"), {"reception@greenfield.example", "Reception@123"}},
        {QStringLiteral("office"), {"office@greenfield.example", "Office@123"}},
        {QStringLiteral("librarian"), {"library@greenfield.example", "Library@123"}},
        {QStringLiteral("other school admin"), {"admin@riverside.example", "Riverside@123"}},
    };
    return accounts.value(who);
}

// "id:status" of each row, in the order listed.
QStringList rowsOf(const BackendReply &reply, const char *key = "status")
{
    // Data that is not an array gives an empty list, the same as a register without rows. Callers
    // that expect no rows have to check the success of the reply first. A row without the key
    // still appears, as "4:" for example.
    QStringList rows;
    const Json data = reply.data();
    if (data.is_array())
        for (const Json &row : data)
            rows << json::text(json::find(row, "id")) + QLatin1Char(':') + json::text(json::find(row, key));
    return rows;
}

} // namespace

// Sends requests as a named demo account: as() gets the token from tokenOf(), which signs in on
// first use, and passes the call to the backend. Qt Test runs init() and cleanup() around each
// test and also around each data row, so every one begins with the seeded records and with no
// token. Changes within one test do add up, and several tests rely on that: a refused request must
// leave the record as it was for the accepted one that follows.
class SampleBackendWorkspaceTest : public QObject
{
    Q_OBJECT

    SampleBackendClient backend;
    // Tokens by account name, valid only for the backend that is running now.
    QMap<QString, QString> tokens;

    // Signs an account in once per backend and reuses the token after that. Whatever signIn
    // returns is kept, so a failed sign-in is not tried again before init() clears the map.
    QString tokenOf(const QString &who)
    {
        if (!tokens.contains(who)) {
            const Demo d = demo(who);
            tokens.insert(who, backend.signIn(QString::fromLatin1(d.email), QString::fromLatin1(d.password)));
        }
        return tokens.value(who);
    }
    // Calls with the token of the named account. The default body is a JSON null, used by the GET
    // and DELETE calls.
    BackendReply as(const QString &who, const QByteArray &method, const QString &path, const Json &body = nullptr)
    {
        return backend.call(method, path, body, tokenOf(who));
    }

private slots:
    // A fresh backend for every test, so reviews and deletions do not leak between them.
    void init()
    {
        // The old tokens came from the previous backend, so they must go before the new one is
        // asked for anything.
        tokens.clear();
        QString error;
        QVERIFY2(backend.start({}, &error), qPrintable(error));
    }
    // Qt Test calls this after a failed test too, so the next init() does not start while the
    // previous backend is still up.
    void cleanup() { backend.stop(); }

    void listsByRole_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("path");
        // The field put after the id in each "id:value" string, so one test function can check
        // states, codes, names and replies.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("rows");
        // The order is part of the expectation: highest id first. The same list also proves that
        // no other pass is shown.
        const QStringList allPasses{"4:pending", "3:rejected", "2:approved", "1:pending"};
        QTest::newRow("receptionist: every gate pass") << "receptionist" << "/gatepasses" << "status" << allPasses;
        QTest::newRow("parent: their children's passes") << "parent" << "/gatepasses" << "status"
                                                         << QStringList{"2:approved", "1:pending"};
        // Set against the next row: the parent reads the codes of their two passes, while the
        // admin gets all four passes with the code left empty.
        QTest::newRow("parent sees their codes") << "parent" << "/gatepasses" << "verification_code"
                                                 << QStringList{"2:190374", "1:482913"};
        QTest::newRow("staff see no codes") << "admin" << "/gatepasses" << "verification_code"
                                            << QStringList{"4:", "3:", "2:", "1:"};
        QTest::newRow("passes carry the school's name") << "admin" << "/gatepasses" << "school_name"
                                                        << QStringList{"4:Greenfield Public School", "3:Greenfield Public School",
                                                                       "2:Greenfield Public School", "1:Greenfield Public School"};
        QTest::newRow("and its logo") << "parent" << "/gatepasses" << "school_logo_url"
                                      << QStringList{"2:/storage/schools/greenfield-logo.png", "1:/storage/schools/greenfield-logo.png"};
        QTest::newRow("teacher: every student leave") << "teacher" << "/leave-requests" << "status"
                                                      << QStringList{"4:pending", "3:rejected", "2:approved", "1:pending"};
        QTest::newRow("parent: their children's leave") << "parent" << "/leave-requests" << "status"
                                                        << QStringList{"2:approved", "1:pending"};
        // Leave 2 is missing here but present in the admin's list below, so the same path is
        // narrowed to the teacher's own requests.
        QTest::newRow("teacher: their own leave") << "teacher" << "/leave-requests/staff" << "status"
                                                  << QStringList{"3:rejected", "1:pending"};
        QTest::newRow("admin: every teacher's leave") << "admin" << "/leave-requests/staff" << "status"
                                                      << QStringList{"3:rejected", "2:approved", "1:pending"};
        // The values are empty because the test cuts the stamps off before comparing; whether one
        // is there is checked separately.
        QTest::newRow("circulars, published and not") << "librarian" << "/circulars" << "published_at"
                                                       << QStringList{"3:", "2:" , "1:"};
        QTest::newRow("admin: every message") << "admin" << "/feedback" << "admin_reply"
                                              << QStringList{"3:", "2:", "1:Thank you. The transport desk has changed the driver's schedule from Monday."};
        // Message 2 is left out because the teacher wrote it.
        QTest::newRow("parent: their own messages") << "parent" << "/feedback" << "subject"
                                                    << QStringList{"3:Canteen menu", "1:School bus timing"};
        // The call must succeed with an empty list, not be refused, so an admin of another school
        // learns nothing of these passes.
        QTest::newRow("another school sees none") << "other school admin" << "/gatepasses" << "status" << QStringList{};
    }
    void listsByRole()
    {
        QFETCH(QString, who);
        QFETCH(QString, path);
        QFETCH(QString, key);
        const BackendReply r = as(who, "GET", path);
        QVERIFY2(r.succeeded(), qPrintable(r.message()));
        // The list is not const because the circular rows are shortened below. The temporary byte
        // array lives until the end of this statement, so its pointer stays valid during the call.
        QStringList rows = rowsOf(r, key.toLatin1().constData());
        if (path == QLatin1String("/circulars")) // only whether a stamp is there
            for (QString &row : rows)
                row = row.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':');
        // Compares with the "rows" column of the current data row.
        QTEST(rows, "rows");
        // The rows were just compared in order, so index 2 is circular 1, the one that must have a
        // publishing stamp.
        if (path == QLatin1String("/circulars"))
            QCOMPARE(json::text(json::find(r.data()[2], "published_at")).isEmpty(), false);
    }

    // Goes through the review of one pending pass in order: wrong code, no code, right code, then
    // a second review. The two refusals come first because an approval would close the pass to
    // them.
    void gatepassApprovalNeedsTheParentsCode()
    {
        const BackendReply wrong = as("receptionist", "PUT", "/gatepasses/1",
                                      Json{{"status", "approved"}, {"review_note", "Approved from mobile app"},
                                           {"verification_code", "111111"}});
        QCOMPARE(wrong.status, 422);
        QCOMPARE(wrong.message(), QStringLiteral("Invalid gatepass code. Ask the parent for the six-digit code."));
        const BackendReply none = as("receptionist", "PUT", "/gatepasses/1", Json{{"status", "approved"}});
        QCOMPARE(none.status, 422);
        QCOMPARE(none.message(), QStringLiteral("The parent's gatepass code is required to approve."));
        // Pass 1 is the last row as the list runs from the highest id down. It must still be
        // pending, so a failed attempt does not use up the review.
        QCOMPARE(rowsOf(as("receptionist", "GET", "/gatepasses")).constLast(), QStringLiteral("1:pending"));

        const BackendReply right = as("receptionist", "PUT", "/gatepasses/1",
                                      Json{{"status", "approved"}, {"review_note", "Approved from mobile app"},
                                           {"verification_code", "482913"}});
        QVERIFY2(right.succeeded(), qPrintable(right.message()));
        QCOMPARE(right.text("status"), QStringLiteral("approved"));
        // The name is not in the request; it has to come from the account that is signed in.
        QCOMPARE(right.text("reviewer_name"), QStringLiteral("Kavita Joshi"));
        QCOMPARE(right.text("verification_code"), QString()); // not handed back to the desk
        // Reviewed once only.
        const BackendReply again = as("admin", "PUT", "/gatepasses/1", Json{{"status", "rejected"}});
        QCOMPARE(again.status, 422);
        QCOMPARE(again.message(), QStringLiteral("This gatepass has already been reviewed."));
        // The parent still sees the code of the approved pass.
        QCOMPARE(rowsOf(as("parent", "GET", "/gatepasses"), "verification_code").constLast(), QStringLiteral("1:482913"));
    }

    void reviews_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("path");
        // Kept as raw bytes because the last row sends text that is not JSON.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // The code guards approval only. The pass is pending, so the office can turn it down with
        // just a status.
        QTest::newRow("gate pass rejected without a code")
            << "office" << "/gatepasses/4" << QByteArray(R"({"status":"rejected","review_note":"Rejected from mobile app"})")
            << 200 << "Gatepass rejected";
        QTest::newRow("a teacher cannot review gate passes")
            << "teacher" << "/gatepasses/4" << QByteArray(R"({"status":"rejected"})") << 403 << "This action is unauthorized.";
        // Pass 1 is one the parent can see in their own list; seeing it does not give the right to
        // decide it.
        QTest::newRow("a parent cannot review") << "parent" << "/gatepasses/1" << QByteArray(R"({"status":"rejected"})")
                                                << 403 << "This action is unauthorized.";
        // The admin may review and pass 4 is pending, which leaves the status word as the only
        // thing wrong.
        QTest::newRow("no such status") << "admin" << "/gatepasses/4" << QByteArray(R"({"status":"maybe"})") << 422
                                        << "The status must be approved or rejected.";
        QTest::newRow("no such pass") << "admin" << "/gatepasses/99" << QByteArray(R"({"status":"rejected"})") << 404
                                      << "Gatepass not found.";
        QTest::newRow("teacher approves a student leave")
            << "teacher" << "/leave-requests/4" << QByteArray(R"({"status":"approved","review_note":"Approved from mobile app"})")
            << 200 << "Leave request approved";
        QTest::newRow("a parent cannot review leave") << "parent" << "/leave-requests/1"
                                                      << QByteArray(R"({"status":"approved"})") << 403
                                                      << "This action is unauthorized.";
        QTest::newRow("admin approves a teacher's leave")
            << "admin" << "/leave-requests/staff/1" << QByteArray(R"({"status":"approved"})") << 200 << "Leave request approved";
        // Request 1 is in this teacher's own list, and a teacher may review student leave, so this
        // row keeps the two kinds of leave apart.
        QTest::newRow("a teacher cannot review teachers' leave")
            << "teacher" << "/leave-requests/staff/1" << QByteArray(R"({"status":"approved"})") << 403
            << "This action is unauthorized.";
        // Request 2 is seeded as approved, so no earlier call is needed to reach this state.
        QTest::newRow("reviewed already") << "admin" << "/leave-requests/2" << QByteArray(R"({"status":"rejected"})")
                                          << 422 << "This leave request has already been reviewed.";
        // An empty message means that the text of the reply is not compared.
        QTest::newRow("not JSON") << "admin" << "/leave-requests/1" << QByteArray("{status") << 400 << "";
    }
    void reviews()
    {
        QFETCH(QString, who);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        // Uses send() and not as(), since as() takes a parsed Json and could not carry the
        // malformed body.
        const BackendReply r = backend.send("PUT", path, body, "application/json", tokenOf(who));
        QCOMPARE(r.status, status);
        // The success flag must agree with the status in both directions: true with 200 and not
        // true with the rest.
        QCOMPARE(json::isTrue(json::find(r.body, "success")), status == 200);
        if (!message.isEmpty())
            QCOMPARE(r.message(), message);
    }

    // Tries a blank reply and a reply from the wrong role before the valid one, all on the same
    // message.
    void feedbackReplies()
    {
        // Three spaces count as no reply, and the error has to name the field so that a form can
        // show it there.
        const BackendReply blank = as("admin", "PUT", "/feedback/2", Json{{"admin_reply", "   "}});
        QCOMPARE(blank.status, 422);
        QVERIFY(!blank.fieldError("admin_reply").isEmpty());
        // This teacher wrote message 2 and can read it, but may not answer it.
        QCOMPARE(as("teacher", "PUT", "/feedback/2", Json{{"admin_reply", "Noted"}}).status, 403);
        const BackendReply sent = as("receptionist", "PUT", "/feedback/2", Json{{"admin_reply", " We will keep it open. "}});
        QVERIFY2(sent.succeeded(), qPrintable(sent.message()));
        // The reply was sent with a space at each end and must come back without them.
        QCOMPARE(sent.text("admin_reply"), QStringLiteral("We will keep it open."));
        QVERIFY(!sent.text("replied_at").isEmpty());
        // The teacher who wrote it sees the reply.
        QCOMPARE(rowsOf(as("teacher", "GET", "/feedback"), "admin_reply"), QStringList{"2:We will keep it open."});
    }

    // The two refused deletions come first. If either removed the circular, the teacher's deletion
    // after them would find nothing.
    void circularDeletion()
    {
        QCOMPARE(as("office", "DELETE", "/circulars/2").status, 403);
        QCOMPARE(as("parent", "DELETE", "/circulars/2").status, 403);
        const BackendReply deleted = as("teacher", "DELETE", "/circulars/2");
        QVERIFY2(deleted.succeeded(), qPrintable(deleted.message()));
        QCOMPARE(deleted.message(), QStringLiteral("Circular deleted successfully"));
        // With "id" as the key each row reads "3:3", which is enough to show what is left. The
        // extra parentheses are needed because the macro would split its arguments at the comma
        // inside the braces.
        QCOMPARE(rowsOf(as("admin", "GET", "/circulars"), "id"), (QStringList{"3:3", "1:1"}));
        // A second deletion reports that the circular is gone; it does not quietly succeed.
        QCOMPARE(as("admin", "DELETE", "/circulars/2").status, 404);
    }

    // Who may add to each register, and what a new record starts as.
    void creating_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("check"); // key=value of the stored record
        // The body asks for "approved" but the record must start as pending, so a parent cannot
        // get past the desk by sending a status.
        QTest::newRow("parent's gate pass") << "parent" << "/gatepasses"
            << QByteArray(R"({"student_id":1001,"relation":"father","pickup_person":"Rajesh","reason":"Dentist","status":"approved"})")
            << 201 << "status=pending";
        // The parent's role is allowed here, so the refusal is 422 for the student and not 403 for
        // the caller.
        QTest::newRow("gate pass for another's child") << "parent" << "/gatepasses"
            << QByteArray(R"({"student_id":999,"pickup_person":"X","reason":"Y"})") << 422 << "";
        // The student is a valid one, which leaves the librarian's role as the reason for the 403.
        QTest::newRow("librarian's gate pass") << "librarian" << "/gatepasses"
            << QByteArray(R"({"student_id":1001,"pickup_person":"X","reason":"Y"})") << 403 << "";
        // The student id is sent as text while the gate pass row sends it as a number. The stored
        // value is compared as text, so either form fits the check.
        QTest::newRow("parent's student leave, id as text") << "parent" << "/leave-requests"
            << QByteArray(R"({"from_date":"2025-03-01","to_date":"2025-03-02","reason":"Fever","student_id":"1001","file_url":null,"file_urls":[]})")
            << 201 << "student_id=1001";
        // The body names no teacher; the stored name has to come from the account that is signed
        // in.
        QTest::newRow("teacher's own leave") << "teacher" << "/leave-requests/staff"
            << QByteArray(R"({"from_date":"2025-03-01","to_date":"2025-03-01","reason":"Wedding"})") << 201 << "teacher_name=Priya Verma";
        QTest::newRow("teacher leave by a parent") << "parent" << "/leave-requests/staff"
            << QByteArray(R"({"from_date":"2025-03-01","to_date":"2025-03-01","reason":"x"})") << 403 << "";
        // An empty description is accepted, while the next row shows that a title made of spaces
        // is not.
        QTest::newRow("office publishes a circular") << "office" << "/circulars"
            << QByteArray(R"({"title":"Holiday","description":"","file_url":null,"file_urls":[]})") << 201 << "title=Holiday";
        QTest::newRow("circular without title") << "teacher" << "/circulars" << QByteArray(R"({"title":"  "})") << 422 << "";
        QTest::newRow("parent's feedback") << "parent" << "/feedback"
            << QByteArray(R"({"subject":"Bus","message":"Late again"})") << 201 << "subject=Bus";
    }
    void creating()
    {
        QFETCH(QString, who);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, check);
        // The bodies are parsed before sending and the result is dereferenced directly, so each
        // one in the table has to be valid JSON.
        const BackendReply reply = as(who, "POST", path, *qb::parseJson(body));
        QCOMPARE(reply.status, status);
        // Splits at the first "=": for "status=pending" the key is "status" and the expected value
        // "pending". The second section runs to the end, so a value may itself contain the sign.
        if (!check.isEmpty())
            QCOMPARE(reply.text(check.section(QLatin1Char('=') , 0, 0).toUtf8().constData()), check.section(QLatin1Char('='), 1));
    }

    // A parent's new pass carries a code that only the parent sees, and that approves it.
    void newGatepassIsApprovedWithItsCode()
    {
        // The reply goes to the parent who made the pass, so it may carry the code that the staff
        // lists leave empty.
        const BackendReply made = as("parent", "POST", "/gatepasses",
                                     Json{{"student_id", 1001}, {"relation", "mother"}, {"pickup_person", "Sunita"}, {"reason", "Fever"}});
        QVERIFY2(made.succeeded(), qPrintable(made.message()));
        const QString id = made.text("id");
        const QString code = made.text("verification_code");
        QCOMPARE(code.size(), 6);
        // A refusal must leave the new pass pending, or the approval on the next line would be
        // turned down as a second review.
        QCOMPARE(as("receptionist", "PUT", "/gatepasses/" + id, Json{{"status", "approved"}, {"verification_code", "000000"}}).status, 422);
        const BackendReply approved = as("receptionist", "PUT", "/gatepasses/" + id, Json{{"status", "approved"}, {"verification_code", qb::ss(code)}});
        QVERIFY2(approved.succeeded(), qPrintable(approved.message()));
    }

    // Circulars are edited by the staff who publish them.
    void circularUpdate()
    {
        // The office may edit a circular although circularDeletion shows that it may not delete
        // one. Only the title is checked afterwards; the file fields are sent empty.
        const BackendReply edited = as("office", "PUT", "/circulars/1", Json{{"title", "Sports day moved"}, {"file_url", nullptr}, {"file_urls", Json::array()}});
        QVERIFY2(edited.succeeded(), qPrintable(edited.message()));
        QCOMPARE(edited.text("title"), QStringLiteral("Sports day moved"));
        QCOMPARE(as("parent", "PUT", "/circulars/1", Json{{"title", "x"}}).status, 403);
    }

    // Compares the full student list with the same list filtered by class, as a form with a class
    // choice would ask for it.
    void studentsForTheForm()
    {
        const BackendReply all = as("receptionist", "GET", "/meta/students");
        QVERIFY2(all.succeeded(), qPrintable(all.message()));
        // Makes sure there is a first row to take the class from.
        QVERIFY(all.data().size() > 1);
        // The class comes from a listed student and not from a fixed number, so the filtered list
        // must contain at least that student.
        const QString classId = qb::json::text(qb::json::find(all.data()[0], "class_id"));
        const BackendReply one = as("receptionist", "GET", "/meta/students?class_id=" + classId);
        QVERIFY(one.data().size() >= 1);
        // Checks each row, since a filter that was ignored would also return a list that is not
        // empty.
        for (const Json &row : one.data())
            QCOMPARE(qb::json::text(qb::json::find(row, "class_id")), classId);
        QCOMPARE(as("parent", "GET", "/meta/students").status, 403);
    }
};

QB_TEST_MAIN(SampleBackendWorkspaceTest)
#include "test_sample_backend_workspace.moc"
