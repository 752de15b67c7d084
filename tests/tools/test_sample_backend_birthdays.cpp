// The sample backend's birthday card over HTTP: the demo parent's second child has a birthday
// today, the first none; a student id narrows the answer to that student.
#include "core/json.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"

#include <QUrl>

using qb::Json;
namespace json = qb::json;
using qb::test::SampleBackendClient;

// Asks one backend for the birthday card as the parent and as the teacher, with and without a
// student id. The children's ids are read from the parent's dashboard in initTestCase, so the rows
// need only name the first or second child. The order of that list matters: the second child is
// the one whose birthday is today.
class TestSampleBackendBirthdays : public QObject
{
    Q_OBJECT

    SampleBackendClient backend;
    QString parent;
    QString teacher;
    QStringList children; // the parent's children's ids, in order

    Json card(const QString &token, const QString &query)
    {
        const Json reply = backend.call("GET", QStringLiteral("/birthdays/today-card") + query, nullptr, token).body;
        const Json *data = json::find(reply, "data");
        // Null both when "data" is missing and when it is null. The value is copied out, as the
        // pointer leads into the local reply.
        return data ? *data : Json();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(backend.start({}, &error), qPrintable(error));
        parent = backend.signIn(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"));
        teacher = backend.signIn(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123"));
        QVERIFY(!parent.isEmpty() && !teacher.isEmpty());
        const Json stats = backend.call("GET", QStringLiteral("/parent/dashboard-stats"), nullptr, parent).data();
        for (const Json &child : stats.value("children", Json::array()))
            children << json::text(json::find(child, "student_id"));
        // todayCard takes the first two ids by position, so a shorter list has to stop the run
        // here.
        QVERIFY(children.size() >= 2);
    }

    void todayCard_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("query"); // "<first>" / "<second>" stand for the children's ids
        QTest::addColumn<bool>("hasCard");
        QTest::newRow("parent, no id: the birthday child") << "parent" << "" << true;
        QTest::newRow("parent, the birthday child's id") << "parent" << "?student_id=<second>" << true;
        QTest::newRow("parent, the other child") << "parent" << "?student_id=<first>" << false;
        // "%2F" is an escaped slash, so the id asked for is "99/1", which is neither child's.
        QTest::newRow("parent, an unknown id") << "parent" << "?student_id=99%2F1" << false;
        // An id left blank counts as none given, so the birthday child is found.
        QTest::newRow("parent, an empty id") << "parent" << "?student_id=" << true;
        QTest::newRow("teacher") << "teacher" << "" << false;
    }
    void todayCard()
    {
        QFETCH(QString, who);
        QFETCH(QString, query);
        QFETCH(bool, hasCard);
        // replace() and not arg(), which would take the "%2" in "99%2F1" for a place marker.
        query.replace(QStringLiteral("<first>"), children.at(0)).replace(QStringLiteral("<second>"), children.at(1));
        const Json data = card(who == u"parent" ? parent : teacher, query);
        QCOMPARE(data.is_object(), hasCard);
        // Without a card the data must be null; an empty list or a text would fail.
        QVERIFY(hasCard || data.is_null());
        if (!hasCard)
            return;
        QCOMPARE(json::text(json::find(data, "student_name")), QStringLiteral("Ananya Sharma"));
        QCOMPARE(json::text(json::find(data, "student_id")), children.at(1));
        for (const char *key : {"class_name", "age", "wish"})
            QVERIFY2(!json::isNone(json::find(data, key)), key);
        // roll_no only has to be there and may be null, unlike the three keys above, which need a
        // value.
        QVERIFY(json::find(data, "roll_no"));
        QVERIFY(!json::find(data, "message"));
    }
};

QB_TEST_MAIN(TestSampleBackendBirthdays)
#include "test_sample_backend_birthdays.moc"
