// The sample backend's results module over HTTP: exam results for staff and for a parent's
// children, class-test rows in the backend's own shape, the class filter, the seeded result
// files, and refusals.
#include "core/json.h"
#include "support/sample_backend_client.h"

#include <QDate>
#include <QSet>
#include <QtTest>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

// Starts one sample backend, signs in three accounts once and reads exam and class-test results
// with their tokens. The tests here only read, so they can share the backend in whatever order
// they run, as long as initTestCase has filled the tokens first. lists and refusals are
// data-driven: each row names an account by a word, which the test turns into a token. The
// expected class and student ids come from the backend's seeded data, so a change of the seed has
// to be matched here.
class SampleBackendResultsTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_backend;
    QString m_teacher, m_parent, m_accountant;

    // Gathers the distinct whole numbers found under key. A row without such a number is skipped
    // and duplicates collapse, so rows for students 1001, 1001 and 1002 give {1001, 1002}.
    static QSet<qint64> ids(const Json &rows, const char *key)
    {
        QSet<qint64> out;
        for (const Json &row : rows)
            if (const auto id = json::wholeNumber(json::find(row, key)))
                out.insert(*id);
        return out;
    }

private slots:
    void initTestCase()
    {
        QString error;
        // A failed check returns from initTestCase, and Qt Test then runs none of the tests, so
        // they need not check the tokens again.
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        m_teacher = m_backend.signIn(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123"));
        m_parent = m_backend.signIn(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"));
        m_accountant = m_backend.signIn(QStringLiteral("accounts@greenfield.example"), QStringLiteral("Accounts@123"));
        QVERIFY(!m_teacher.isEmpty() && !m_parent.isEmpty() && !m_accountant.isEmpty());
    }

    void lists_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("dateKey");
        QTest::addColumn<QList<qint64>>("classes");  // the classes the answer covers
        QTest::addColumn<QList<qint64>>("students"); // when not empty: exactly these students
        // The teacher reads her own classes' results (Class 5 - A); Class 2 - B is Rohit Kulkarni's.
        QTest::newRow("teacher, exams") << "teacher" << "/exam-results/teacher" << "published_at" << QList<qint64>{5} << QList<qint64>{};
        QTest::newRow("teacher, exams of one class") << "teacher" << "/exam-results/teacher?class_id=5" << "published_at" << QList<qint64>{5}
                                                     << QList<qint64>{};
        // The parent has two children, 1001 in class 5 and 1002 in class 2. The filtered rows
        // below must narrow the answer to one child.
        QTest::newRow("parent, exams") << "parent" << "/exam-results/parent" << "published_at" << QList<qint64>{2, 5}
                                       << QList<qint64>{1001, 1002};
        QTest::newRow("parent, exams of one class") << "parent" << "/exam-results/parent?class_id=5" << "published_at" << QList<qint64>{5}
                                                    << QList<qint64>{1001};
        QTest::newRow("teacher, class tests") << "teacher" << "/class-test-results" << "test_date" << QList<qint64>{5} << QList<qint64>{};
        QTest::newRow("parent, class tests") << "parent" << "/class-test-results?class_id=2" << "test_date" << QList<qint64>{2}
                                             << QList<qint64>{1002};
    }
    void lists()
    {
        QFETCH(QString, who);
        QFETCH(QString, path);
        QFETCH(QString, dateKey);
        QFETCH(QList<qint64>, classes);
        QFETCH(QList<qint64>, students);
        // A word other than "teacher" takes the parent's token, so a row for a third account would
        // need its own case here.
        const BackendReply r = m_backend.call("GET", path, nullptr, who == QLatin1String("teacher") ? m_teacher : m_parent);
        QVERIFY2(r.succeeded(), qPrintable(r.message()));
        const Json rows = r.data();
        // Two rows are the least that give the order check below a pair to compare.
        QVERIFY(rows.is_array() && rows.size() >= 2);
        // Equal sets prove both directions: no row of another class slips in, and each expected
        // class has at least one row.
        QCOMPARE(ids(rows, "class_id"), QSet<qint64>(classes.begin(), classes.end()));
        if (!students.isEmpty())
            QCOMPARE(ids(rows, "student_id"), QSet<qint64>(students.begin(), students.end()));
        // Newest first, dated relative to today, several posted dates.
        QSet<QString> days;
        QString previous;
        for (const Json &row : rows) {
            const QString when = json::text(json::find(row, qb::ss(dateKey)));
            QVERIFY2(QDate::fromString(when.left(10), Qt::ISODate).isValid(), qPrintable(when));
            // The values are compared as text, which follows time because the ISO form puts the
            // year first. Equal neighbours pass, since several results may share a moment.
            QVERIFY(previous.isEmpty() || previous >= when);
            previous = when;
            days.insert(when.left(10));
        }
        QVERIFY(days.size() >= 2);
    }

    void classTestRowsComeInTheBackendsShape()
    {
        const BackendReply r = m_backend.call("GET", QStringLiteral("/class-test-results"), nullptr, m_teacher);
        QVERIFY(r.succeeded());
        int byName = 0, byStudentName = 0, classNames = 0;
        for (const Json &row : r.data()) {
            QVERIFY(json::find(row, "marks_obtained") && json::find(row, "max_marks") && json::find(row, "test_date"));
            // These three keys are counted over the whole list instead of demanded of each row,
            // because the shape varies from row to row. One row with each key is enough.
            byName += json::find(row, "name") != nullptr;
            byStudentName += json::find(row, "student_name") != nullptr;
            classNames += json::find(row, "class_names") != nullptr;
        }
        QVERIFY(byName > 0 && byStudentName > 0 && classNames > 0);
    }

    void theDemoChildHasAResultFileAndTwoRecordsOnADay()
    {
        const BackendReply r = m_backend.call("GET", QStringLiteral("/exam-results/parent"), nullptr, m_parent);
        QVERIFY(r.succeeded());
        QMap<QString, int> perDay;
        int files = 0;
        for (const Json &row : r.data()) {
            // wholeNumber gives an optional, so a row without a readable id compares unequal and
            // is skipped, like the rows of the other child.
            if (json::wholeNumber(json::find(row, "student_id")) != 1001)
                continue;
            // The first ten characters are the date, so two records at different hours of one day
            // count as 2 under the same key.
            perDay[json::text(json::find(row, "published_at")).left(10)]++;
            const QString url = json::text(json::find(row, "file_url"));
            if (url.isEmpty())
                continue;
            ++files;
            const BackendReply file = m_backend.fetch(url);
            // The leading bytes are checked as well as the status, so a reply of 200 with some
            // other content fails.
            QVERIFY2(file.status == 200 && file.bytes.startsWith("%PDF"), qPrintable(url));
        }
        QVERIFY(files >= 1);
        // A QMap iterator yields the value, so the lambda receives each day's count and not its
        // date.
        QVERIFY(std::any_of(perDay.begin(), perDay.end(), [](int n) { return n >= 2; }));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("parent on the staff list") << "parent" << "/exam-results/teacher" << 403;
        QTest::newRow("class id not a number") << "teacher" << "/exam-results/teacher?class_id=five" << 422;
        // 5.0 equals 5 as a number, yet it is refused: the filter has to be written as a plain
        // whole number.
        QTest::newRow("class id 5.0") << "teacher" << "/class-test-results?class_id=5.0" << 422;
        QTest::newRow("no token") << "" << "/class-test-results" << 401;
    }
    void refusals()
    {
        QFETCH(QString, who);
        QFETCH(QString, path);
        QFETCH(int, status);
        // A word that is neither account gives an empty token, which is how the "no token" row
        // asks without signing in.
        const QString token = who == QLatin1String("teacher") ? m_teacher : who == QLatin1String("parent") ? m_parent : QString();
        const BackendReply r = m_backend.call("GET", path, nullptr, token);
        QCOMPARE(r.status, status);
        QVERIFY(!r.succeeded());
    }

    // The accountant may ask, but has no children and no classes to show: the answer is a success
    // with an empty list, not a 403.
    void anAccountWithoutChildrenSeesNone()
    {
        for (const QString &path : {QStringLiteral("/exam-results/parent"), QStringLiteral("/class-test-results")}) {
            const BackendReply r = m_backend.call("GET", path, nullptr, m_accountant);
            QVERIFY(r.succeeded());
            QCOMPARE(r.data().size(), std::size_t(0));
        }
    }
};

QTEST_GUILESS_MAIN(SampleBackendResultsTest)
#include "test_sample_backend_results.moc"
