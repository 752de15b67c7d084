// The sample backend's timetable entries over HTTP: a teacher teaches one class at a time, so an
// entry giving a teacher a second class at the same weekday and start time is refused with a
// message naming that class; and the seeded week holds no such clash.
#include "core/json.h"
#include "support/sample_backend_client.h"

#include <QSet>
#include <QtTest>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

class SampleBackendTimetableTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_backend;
    QString m_admin;

    static Json entry(qint64 classId, const char *className, const char *day, const char *start, qint64 teacher)
    {
        return Json{{"class_id", classId},     {"class_name", className}, {"subject_id", nullptr}, {"subject", "Library"},
                    {"teacher_id", teacher},   {"teacher_name", ""},      {"weekday", day},        {"start_time", start},
                    {"end_time", "08:45"}};
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        m_admin = m_backend.signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"));
        QVERIFY(!m_admin.isEmpty());
    }

    void theSeededWeekHasNoClash()
    {
        const BackendReply r = m_backend.call("GET", QStringLiteral("/timetable/entries"), nullptr, m_admin);
        QVERIFY(r.succeeded());
        QVERIFY2(r.data().is_array(), r.data().dump().c_str());
        QHash<QString, qint64> classAt;
        for (const Json &row : r.data()) {
            const auto teacher = json::wholeNumber(json::find(row, "teacher_id"));
            if (!teacher)
                continue;
            const QString key = QStringLiteral("%1|%2|%3").arg(*teacher).arg(json::text(json::find(row, "weekday")).toLower(),
                                                                             json::text(json::find(row, "start_time")).left(5));
            const qint64 classId = json::wholeNumber(json::find(row, "class_id")).value_or(0);
            QVERIFY2(!classAt.contains(key) || classAt.value(key) == classId, qPrintable(key));
            classAt.insert(key, classId);
        }
        // A week with nothing in it has no clash either: the seeded one holds the entries with
        // teachers that the tests below count on, Priya Verma's Monday 08:00 in Class 5 - A among them.
        QVERIFY2(!classAt.isEmpty(), "the seeded week holds no entry with a teacher");
        QCOMPARE(classAt.value(QStringLiteral("102|monday|08:00")), qint64(5));
    }

    // Priya Verma (102) teaches Class 5 - A on Monday at 08:00.
    void aTeachersSecondClass_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("start");
        QTest::addColumn<qint64>("teacher");
        QTest::addColumn<QString>("refusal"); // "" when accepted
        const QString clash = QStringLiteral("This teacher already has Class 5 - A on Monday at 08:00.");
        QTest::newRow("same day and start") << "Monday" << "08:00" << qint64(102) << clash;
        QTest::newRow("a start with seconds") << "Monday" << "08:00:00" << qint64(102) << clash;
        QTest::newRow("the day in another case") << "monday" << "08:00" << qint64(102)
                                                 << QStringLiteral("This teacher already has Class 5 - A on monday at 08:00.");
        QTest::newRow("another teacher") << "Monday" << "08:00" << qint64(109) << "";
        QTest::newRow("another start") << "Monday" << "08:45" << qint64(102) << "";
        QTest::newRow("another day") << "Saturday" << "08:00" << qint64(102) << "";
    }
    void aTeachersSecondClass()
    {
        QFETCH(QString, day);
        QFETCH(QString, start);
        QFETCH(qint64, teacher);
        QFETCH(QString, refusal);
        const BackendReply r = m_backend.call(
            "POST", QStringLiteral("/timetable/entries"),
            entry(6, "Class 5 - B", day.toUtf8().constData(), start.toUtf8().constData(), teacher), m_admin);
        if (refusal.isEmpty()) {
            QVERIFY2(r.succeeded(), qPrintable(r.message()));
            QVERIFY(m_backend.call("DELETE", QStringLiteral("/timetable/entries/") + r.text("id"), nullptr, m_admin).succeeded());
        } else {
            QCOMPARE(r.status, 422);
            QCOMPARE(r.message(), refusal);
            QCOMPARE(r.fieldError("teacher_id"), refusal);
        }
    }

    // An entry may be saved again with its own teacher, and within its own class.
    void anEntryDoesNotClashWithItself()
    {
        const BackendReply list = m_backend.call("GET", QStringLiteral("/timetable/entries"), nullptr, m_admin);
        QString id;
        for (const Json &row : list.data()) {
            if (json::wholeNumber(json::find(row, "class_id")) == 5 && json::text(json::find(row, "weekday")) == QLatin1String("Monday")
                && json::text(json::find(row, "start_time")) == QLatin1String("08:00"))
                id = json::text(json::find(row, "id"));
        }
        QVERIFY(!id.isEmpty());
        const BackendReply r = m_backend.call("PUT", QStringLiteral("/timetable/entries/") + id,
                                              entry(5, "Class 5 - A", "Monday", "08:00", 102), m_admin);
        QVERIFY2(r.succeeded(), qPrintable(r.message()));
    }
};

QTEST_MAIN(SampleBackendTimetableTest)
#include "test_sample_backend_timetable.moc"
