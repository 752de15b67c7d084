// The sample backend's parent-teacher meetings over HTTP: the seeded past and coming meetings
// of two teachers (some under "meeting_date" and "meeting_time" only), what each role sees,
// scheduling for a class and for all classes, an update keeping its class, who may change and
// delete a meeting, and refusals.
#include "core/json.h"
#include "support/sample_backend_client.h"

#include <QDate>
#include <QSet>
#include <QtTest>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

namespace {

// A missing or non-numeric id becomes 0, which matches no seeded meeting, as those are numbered
// from 1.
qint64 idOf(const Json &row)
{
    return json::wholeNumber(json::find(row, "id")).value_or(0);
}

// A set makes the comparisons independent of the order in which the backend lists the meetings.
QSet<qint64> idsOf(const Json &rows)
{
    QSet<qint64> ids;
    for (const Json &row : rows)
        ids.insert(idOf(row));
    return ids;
}

} // namespace

// The tests share one backend and rely on its seeded meetings having the ids 1 to 6. Tests that
// schedule a meeting delete it again, and the refusals aimed at seeded meetings are expected to
// leave them in place. A test that fails halfway can still leave its meeting behind, so
// comparisons of the list have to allow for higher ids.
class SampleBackendPtmTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_backend;
    // Filled once in initTestCase and keyed by the role words that the data tables use in their
    // "who" column.
    QHash<QString, QString> m_tokens;

    // value() gives an empty token for an unknown role and adds nothing to the hash, so a misspelt
    // "who" is sent as a request without a sign-in.
    QString token(const QString &who) const { return m_tokens.value(who); }

    // classChoice is the part that differs, either a "class_id" or "all_classes"; it is copied and
    // the other fields are added. The mode is left blank on purpose, so that the scheduling test
    // can see the backend fill it in.
    Json meeting(const Json &classChoice, const char *subject = "Unit test review") const
    {
        Json body = classChoice;
        body["subject"] = subject;
        // Counted from today, so the meeting lies ahead on whatever day the tests run.
        body["meeting_date"] = qb::ss(QDate::currentDate().addDays(2).toString(Qt::ISODate));
        body["meeting_time"] = "10:00 AM";
        body["mode"] = "";
        body["notes"] = "Bring the diary.";
        return body;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        const QList<std::pair<QString, std::pair<QString, QString>>> accounts = {
            {"teacher", {"priya.verma@greenfield.example", "Teacher@123"}},
            {"parent", {"rajesh.sharma@greenfield.example", "Parent@123"}},
            {"admin", {"admin@greenfield.example", "Admin@123"}},
            {"receptionist", {"reception@greenfield.example", "Reception@123"}},
            {"accountant", {"accounts@greenfield.example", "Accounts@123"}},
        };
        for (const auto &[who, login] : accounts) {
            m_tokens[who] = m_backend.signIn(login.first, login.second);
            // Checked for each account, so that the failure names the role that could not sign in.
            QVERIFY2(!m_tokens[who].isEmpty(), qPrintable(who));
        }
    }

    void seededMeetingsArePastAndComing()
    {
        const BackendReply r = m_backend.call("GET", QStringLiteral("/ptm"), nullptr, token("admin"));
        QVERIFY(r.succeeded());
        const QDate today = QDate::currentDate();
        int past = 0, coming = 0, meetingKeysOnly = 0;
        QSet<qint64> teachers;
        for (const Json &row : r.data()) {
            // Prefers "date" and falls back to "meeting_date", as some seeded rows have only the
            // latter.
            const Json *date = json::firstOf(row, {"date", "meeting_date"});
            QVERIFY(date);
            // Only the day part is parsed: a value such as "2030-01-02T10:00" would be cut to
            // "2030-01-02".
            const QDate day = QDate::fromString(json::text(date).left(10), Qt::ISODate);
            QVERIFY(day.isValid());
            // The comparison adds 1 or 0. A meeting held today counts as coming, so each row lands
            // in exactly one of the two counts.
            past += day < today;
            coming += day >= today;
            meetingKeysOnly += !json::find(row, "date") && json::find(row, "meeting_time");
            teachers.insert(json::wholeNumber(json::find(row, "teacher_id")).value_or(0));
        }
        QVERIFY(past >= 1 && coming >= 2);
        QVERIFY(meetingKeysOnly >= 1);
        // An exact match, unlike the minimum counts above. A row without a teacher id would put 0
        // in the set and fail here.
        QCOMPARE(teachers, (QSet<qint64>{102, 109}));
    }

    // Who sees what: a parent their children's classes and all-class meetings, naming the
    // child; the teacher their own and their classes'; the other roles everything.
    void visibleByRole_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QList<qint64>>("seen");
        // Meeting 4 is the one hidden from the parent, while the teacher's row below lacks 2 and
        // 5. The refusals test builds on those two gaps.
        QTest::newRow("parent") << "parent" << QList<qint64>{1, 2, 3, 5, 6};
        QTest::newRow("teacher") << "teacher" << QList<qint64>{1, 3, 4, 6};
        QTest::newRow("admin") << "admin" << QList<qint64>{1, 2, 3, 4, 5, 6};
        QTest::newRow("accountant") << "accountant" << QList<qint64>{1, 2, 3, 4, 5, 6};
    }
    void visibleByRole()
    {
        QFETCH(QString, who);
        QFETCH(QList<qint64>, seen);
        const BackendReply r = m_backend.call("GET", QStringLiteral("/ptm"), nullptr, token(who));
        QVERIFY(r.succeeded());
        QSet<qint64> expected(seen.begin(), seen.end());
        // Meetings added by other test functions are left out of the comparison.
        QSet<qint64> got = idsOf(r.data());
        // erase() returns the iterator after the removed entry, so the loop steps forward itself
        // only when it keeps one. With ids 3, 6 and 7, only 7 is dropped, being above the last
        // seeded id.
        for (auto it = got.begin(); it != got.end();)
            it = *it > 6 ? got.erase(it) : std::next(it);
        QCOMPARE(got, expected);
        // Only the parent's rows are checked for the child's name. The set comparison above has
        // already made sure that meetings 3 and 6 are present, so the two conditions below cannot
        // pass by never being met.
        if (who == QLatin1String("parent")) {
            for (const Json &row : r.data()) {
                const QString student = json::text(json::find(row, "student"));
                if (idOf(row) == 3)
                    QCOMPARE(student, QStringLiteral("Aarav Sharma"));
                // Meeting 6 concerns both children, so their names come in one text, joined with a
                // comma.
                if (idOf(row) == 6)
                    QCOMPARE(student, QStringLiteral("Aarav Sharma, Ananya Sharma"));
            }
        }
    }

    void teacherSchedulesEditsAndDeletes()
    {
        // For one of their classes: the class's name and section, the teacher, "scheduled",
        // and "In-Person" for a blank mode.
        BackendReply created = m_backend.call("POST", QStringLiteral("/ptm"), meeting(Json{{"class_id", "6"}}), token("teacher"));
        QCOMPARE(created.status, 201);
        QCOMPARE(created.text("class_name"), QStringLiteral("Class 5"));
        QCOMPARE(created.text("section"), QStringLiteral("B"));
        // The body names no teacher; the backend takes the id from the signed-in account. 102 is
        // also one of the two teachers in the seed.
        QCOMPARE(created.text("teacher_id"), QStringLiteral("102"));
        QCOMPARE(created.text("status"), QStringLiteral("scheduled"));
        QCOMPARE(created.text("mode"), QStringLiteral("In-Person"));
        // Kept as text for building paths, and converted to a number where it is looked up in a
        // set of ids.
        const QString id = created.text("id");

        // An update keeps the class, whatever is sent.
        Json change = meeting(Json{{"class_id", "5"}}, "Moved subject");
        change["meeting_time"] = "02:00 PM";
        const BackendReply updated = m_backend.call("PUT", QStringLiteral("/ptm/") + id, change, token("teacher"));
        QVERIFY2(updated.succeeded(), qPrintable(updated.message()));
        // Class 5 was sent, yet 6 stays. The subject and time below do change, which shows that
        // the update was carried out and only its class was ignored.
        QCOMPARE(updated.text("class_id"), QStringLiteral("6"));
        QCOMPARE(updated.text("subject"), QStringLiteral("Moved subject"));
        QCOMPARE(updated.text("meeting_time"), QStringLiteral("02:00 PM"));

        // The parent of a child in Class 5 - A does not see a Class 5 - B meeting.
        QVERIFY(!idsOf(m_backend.call("GET", QStringLiteral("/ptm"), nullptr, token("parent")).data()).contains(id.toLongLong()));

        const BackendReply removed = m_backend.call("DELETE", QStringLiteral("/ptm/") + id, nullptr, token("teacher"));
        QVERIFY(removed.succeeded());
        // Looked up as the admin, who sees every meeting; in a narrower role's list a missing id
        // could also mean that it is merely hidden.
        QVERIFY(!idsOf(m_backend.call("GET", QStringLiteral("/ptm"), nullptr, token("admin")).data()).contains(id.toLongLong()));
    }

    void allClassesReachEveryParent()
    {
        // "all_classes" takes the place of a class id. The receptionist schedules here, which
        // shows that this role may do so as well.
        const BackendReply created = m_backend.call("POST", QStringLiteral("/ptm"), meeting(Json{{"all_classes", true}}), token("receptionist"));
        QCOMPARE(created.status, 201);
        QCOMPARE(created.text("class_name"), QStringLiteral("All Classes"));
        QVERIFY(idsOf(m_backend.call("GET", QStringLiteral("/ptm"), nullptr, token("parent")).data()).contains(created.text("id").toLongLong()));
        // The admin deletes a meeting that someone else scheduled, which also brings the list back
        // to what it was.
        QVERIFY(m_backend.call("DELETE", QStringLiteral("/ptm/") + created.text("id"), nullptr, token("admin")).succeeded());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // The field that must carry an error of its own; empty where the refusal concerns the role
        // or the meeting and not the body.
        QTest::addColumn<QString>("field");
        // A complete body, so the rows that use it are refused for who is asking or for which
        // meeting is named, not for its content.
        const QByteArray ok = R"({"class_id":"5","subject":"S","meeting_date":"2030-01-02","meeting_time":"10:00 AM"})";
        QTest::newRow("parent schedules") << "parent" << QByteArray("POST") << "/ptm" << ok << 403 << "";
        QTest::newRow("accountant deletes") << "accountant" << QByteArray("DELETE") << "/ptm/1" << QByteArray() << 403 << "";
        QTest::newRow("teacher for another's class")
            << "teacher" << QByteArray("POST") << "/ptm"
            << QByteArray(R"({"class_id":"2","subject":"S","meeting_date":"2030-01-02","meeting_time":"10:00 AM"})") << 403 << "";
        // Neither 5 nor, in the next row, 2 is in this teacher's list, but the answers differ: an
        // update says 404, as if the meeting did not exist, while a deletion says 403.
        QTest::newRow("teacher edits a meeting not theirs to see") << "teacher" << QByteArray("PUT") << "/ptm/5" << ok << 404 << "";
        QTest::newRow("teacher deletes another's meeting") << "teacher" << QByteArray("DELETE") << "/ptm/2" << QByteArray() << 403 << "";
        // The subject is two spaces, so blank text has to count as missing.
        QTest::newRow("no subject")
            << "admin" << QByteArray("POST") << "/ptm"
            << QByteArray(R"({"class_id":"5","subject":"  ","meeting_date":"2030-01-02","meeting_time":"10:00 AM"})") << 422 << "subject";
        // "all_classes" makes a class id unnecessary, which leaves the absent time as the only
        // gap.
        QTest::newRow("no time")
            << "admin" << QByteArray("POST") << "/ptm"
            << QByteArray(R"({"all_classes":true,"subject":"S","meeting_date":"2030-01-02"})") << 422 << "meeting_time";
        // The date is written day first, whereas the accepted form is ISO, year first.
        QTest::newRow("not a date")
            << "admin" << QByteArray("POST") << "/ptm"
            << QByteArray(R"({"all_classes":true,"subject":"S","meeting_date":"02/01/2030","meeting_time":"9"})") << 422 << "meeting_date";
        // Neither "class_id" nor "all_classes" is given, and the error is reported under
        // "class_id".
        QTest::newRow("no class")
            << "admin" << QByteArray("POST") << "/ptm"
            << QByteArray(R"({"subject":"S","meeting_date":"2030-01-02","meeting_time":"9"})") << 422 << "class_id";
        QTest::newRow("unknown class")
            << "admin" << QByteArray("POST") << "/ptm"
            << QByteArray(R"({"class_id":"999","subject":"S","meeting_date":"2030-01-02","meeting_time":"9"})") << 422 << "class_id";
        QTest::newRow("missing meeting") << "admin" << QByteArray("DELETE") << "/ptm/999" << QByteArray() << 404 << "";
        // An id that is not a number is answered like a meeting that does not exist, with 404 and
        // not 422.
        QTest::newRow("bad id") << "admin" << QByteArray("DELETE") << "/ptm/abc" << QByteArray() << 404 << "";
    }
    void refusals()
    {
        QFETCH(QString, who);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, field);
        // Uses send() rather than call(), so that the JSON text of the table goes out as written
        // and a deletion can go without a body.
        const BackendReply r = m_backend.send(method, path, body.isEmpty() ? QByteArray() : body, "application/json", token(who));
        QCOMPARE(r.status, status);
        // Holds for every row: a refusal must give the user some text, not just a status.
        QVERIFY(!r.message().isEmpty());
        // On failure the whole reply is printed, which shows the field under which the error was
        // actually reported.
        if (!field.isEmpty())
            QVERIFY2(!r.fieldError(qb::ss(field)).isEmpty(), qPrintable(qb::qs(r.body.dump())));
    }
};

// Creates a GUI-capable application when the test is linked with Qt's GUI or widgets module, and
// otherwise a plain QCoreApplication.
QTEST_MAIN(SampleBackendPtmTest)
#include "test_sample_backend_ptm.moc"
