// The demo school agrees with itself, as a newcomer sees it screen by screen: the admin's
// dashboard counts the students that Student Management and the fee office list, a teacher's
// dashboard and lists hold the students, homework, results and meetings of her own classes, a
// parent's figures are those of the children's records, and every record names its student
// as the roster does.
#include "core/json.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"

#include <QDate>
#include <QSet>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

namespace {

qint64 idOf(const Json &row, const char *key)
{
    return json::wholeNumber(json::find(row, key)).value_or(0);
}

// The rows of a list reply: a plain list or a page object.
Json rowsOf(const BackendReply &reply)
{
    const Json data = reply.data();
    if (data.is_object() && json::find(data, "data"))
        return data["data"];
    return data.is_array() ? data : Json::array();
}

} // namespace

class TestSampleBackendDemoSchool : public QObject
{
    Q_OBJECT

    SampleBackendClient backend;
    QMap<QString, QString> tokens;
    QHash<qint64, Json> roster; // the admin's student list by id

    Json list(const QString &who, const QString &path)
    {
        const BackendReply reply = backend.call("GET", path, nullptr, tokens.value(who));
        if (!reply.succeeded())
            qWarning().noquote() << who << path << reply.status << reply.message();
        return rowsOf(reply);
    }

    Json stats(const QString &who, const QString &path) { return backend.call("GET", path, nullptr, tokens.value(who)).data(); }

    // The teacher's own classes, as her class chooser lists them.
    QSet<qint64> teacherClasses()
    {
        QSet<qint64> ids;
        for (const Json &row : list(QStringLiteral("teacher"), QStringLiteral("/meta/classes")))
            ids.insert(idOf(row, "id"));
        return ids;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(backend.start({}, &error), qPrintable(error));
        QString refused;
        QVERIFY2(backend.signInDemo({QStringLiteral("parent"), QStringLiteral("teacher"), QStringLiteral("admin"),
                                     QStringLiteral("receptionist")},
                                    tokens, &refused),
                 qPrintable(refused));
        for (const Json &row : list(QStringLiteral("admin"), QStringLiteral("/meta/students")))
            roster.insert(idOf(row, "id"), row);
        QVERIFY(!roster.isEmpty());
    }

    void adminDashboardCountsTheStudentList()
    {
        const Json figures = stats(QStringLiteral("admin"), QStringLiteral("/admin/dashboard-stats"));
        QCOMPARE(idOf(figures, "student_count"), qint64(roster.size()));
        QCOMPARE(idOf(figures, "class_count"), qint64(list(QStringLiteral("admin"), QStringLiteral("/admin/classes")).size()));
    }

    // The reception's count and the fee office's list are the same school as Student Management.
    void feeOfficeListsTheSameRoster()
    {
        const BackendReply fees = backend.call("GET", QStringLiteral("/fees/students"), nullptr, tokens.value(QStringLiteral("receptionist")));
        QVERIFY(fees.succeeded());
        QCOMPARE(idOf(fees.data(), "total"), qint64(roster.size()));
        for (const Json &row : rowsOf(fees)) {
            const qint64 id = idOf(row, "id");
            QVERIFY2(roster.contains(id), qPrintable(json::text(json::find(row, "name"))));
            QCOMPARE(json::text(json::find(row, "name")), json::text(json::find(roster.value(id), "name")));
        }
    }

    // Every class's student count is the number of students of the roster in it, and every
    // student but the new admission sits in a class of the school.
    void classesHoldTheirStudents()
    {
        QHash<qint64, int> seated;
        int withoutClass = 0;
        for (const Json &student : std::as_const(roster)) {
            if (idOf(student, "class_id") == 0)
                ++withoutClass;
            else
                seated[idOf(student, "class_id")] += 1;
        }
        QVERIFY(withoutClass <= 1);
        for (const Json &klass : list(QStringLiteral("admin"), QStringLiteral("/admin/classes"))) {
            const qint64 id = idOf(klass, "id");
            QCOMPARE(idOf(klass, "student_count"), qint64(seated.value(id)));
            QVERIFY2(seated.value(id) > 0, qPrintable(json::text(json::find(klass, "name"))));
            QVERIFY(idOf(klass, "capacity") >= seated.value(id));
        }
    }

    void teacherDashboardCountsHerClasses()
    {
        const QSet<qint64> own = teacherClasses();
        QVERIFY(!own.isEmpty());
        const Json students = list(QStringLiteral("teacher"), QStringLiteral("/meta/students"));
        for (const Json &row : students)
            QVERIFY2(own.contains(idOf(row, "class_id")), qPrintable(json::text(json::find(row, "name"))));
        const Json figures = stats(QStringLiteral("teacher"), QStringLiteral("/teacher/dashboard-stats"));
        QCOMPARE(idOf(figures, "class_count"), qint64(own.size()));
        QCOMPARE(idOf(figures, "student_count"), qint64(students.size()));
        // Each of her classes holds students.
        for (qint64 classId : own)
            QVERIFY(!list(QStringLiteral("teacher"), QStringLiteral("/meta/students?class_id=%1").arg(classId)).empty());

        const QString today = QDate::currentDate().toString(Qt::ISODate);
        qint64 dueToday = 0;
        for (const Json &row : list(QStringLiteral("teacher"), QStringLiteral("/homework")))
            dueToday += own.contains(idOf(row, "class_id")) && json::text(json::find(row, "due_date")).left(10) == today ? 1 : 0;
        QCOMPARE(idOf(figures, "homework_today_count"), dueToday);
    }

    // The homework, results and meetings a teacher works with are those of her classes, and a
    // meeting names a student.
    void teacherRecordsAreOfHerClasses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("ownerKey");
        QTest::newRow("her homework") << "/homework" << "teacher_id";
        QTest::newRow("exam results") << "/exam-results/teacher" << "";
        QTest::newRow("class test results") << "/class-test-results" << "";
        QTest::newRow("her meetings") << "/ptm" << "teacher_id";
    }
    void teacherRecordsAreOfHerClasses()
    {
        QFETCH(QString, path);
        QFETCH(QString, ownerKey);
        const QSet<qint64> own = teacherClasses();
        const qint64 me = idOf(backend.call("GET", QStringLiteral("/profile"), nullptr, tokens.value(QStringLiteral("teacher"))).data()["user"], "id");
        const Json rows = list(QStringLiteral("teacher"), path);
        QVERIFY(!rows.empty());
        for (const Json &row : rows) {
            if (!ownerKey.isEmpty() && idOf(row, ownerKey.toLatin1().constData()) != me)
                continue;
            if (json::flag(json::find(row, "all_classes")))
                continue;
            QVERIFY2(own.contains(idOf(row, "class_id")), qPrintable(json::text(json::find(row, "title")) + json::text(json::find(row, "subject"))));
            if (path == QLatin1String("/ptm"))
                QVERIFY(!json::text(json::find(row, "student")).trimmed().isEmpty());
        }
    }

    // Each homework a parent reads is of one of the children's classes, and the figures on the
    // parent's home are those of the children's fee items and homework.
    void parentSeesTheChildrensRecords()
    {
        const Json me = backend.call("GET", QStringLiteral("/profile"), nullptr, tokens.value(QStringLiteral("parent"))).data();
        const Json children = me["user"]["students"];
        QCOMPARE(children.size(), std::size_t(2));
        QSet<qint64> classes;
        for (const Json &child : children) {
            classes.insert(idOf(child, "class_id"));
            QVERIFY(roster.contains(idOf(child, "id")));
            QCOMPARE(idOf(roster.value(idOf(child, "id")), "class_id"), idOf(child, "class_id"));
        }
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QHash<qint64, int> upcoming;
        for (const Json &row : list(QStringLiteral("parent"), QStringLiteral("/homework"))) {
            QVERIFY2(classes.contains(idOf(row, "class_id")), qPrintable(json::text(json::find(row, "title"))));
            if (json::text(json::find(row, "due_date")).left(10) >= today)
                upcoming[idOf(row, "class_id")] += 1;
        }
        const Json figures = stats(QStringLiteral("parent"), QStringLiteral("/parent/dashboard-stats"));
        for (const Json &child : figures["children"]) {
            const qint64 id = idOf(child, "student_id");
            const qint64 classId = idOf(roster.value(id), "class_id");
            QCOMPARE(idOf(child, "homework_pending"), qint64(upcoming.value(classId)));
        }
    }

    // Records that name a student name the one of the roster with that id.
    void recordsNameTheRostersStudents_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("leave requests") << "/leave-requests";
        QTest::newRow("gate passes") << "/gatepasses";
        QTest::newRow("exam results") << "/exam-results/teacher";
        QTest::newRow("class test results") << "/class-test-results";
    }
    void recordsNameTheRostersStudents()
    {
        QFETCH(QString, path);
        const Json rows = list(QStringLiteral("admin"), path);
        QVERIFY(!rows.empty());
        for (const Json &row : rows) {
            const qint64 id = idOf(row, "student_id");
            QVERIFY2(roster.contains(id), qPrintable(QString::number(id)));
            const Json &student = roster.value(id);
            const QString name = json::textOf(row, {"student_name", "name"});
            if (!name.isEmpty())
                QCOMPARE(name, json::text(json::find(student, "name")));
            if (const qint64 classId = idOf(row, "class_id"))
                QCOMPARE(classId, idOf(student, "class_id"));
        }
    }
};

QB_TEST_MAIN(TestSampleBackendDemoSchool)
#include "test_sample_backend_demo_school.moc"
