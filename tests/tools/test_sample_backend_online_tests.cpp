// The sample backend's online tests over HTTP: the seeded days and the attempted test, the
// answer key kept from a taker until they have submitted, creating a test, scoring a submission
// with its wrong answers, the results for managers, and refusals.
#include "core/json.h"
#include "support/sample_backend_client.h"

#include <QtTest>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

namespace {

const Json *byTitle(const Json &rows, const char *title)
{
    for (const Json &row : rows)
        if (json::text(json::find(row, "title")) == QLatin1String(title))
            return &row;
    return nullptr;
}

} // namespace

class SampleBackendOnlineTestsTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_backend;
    QString m_teacher, m_parent, m_admin;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        m_teacher = m_backend.signIn(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123"));
        m_parent = m_backend.signIn(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"));
        m_admin = m_backend.signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"));
        QVERIFY(!m_teacher.isEmpty() && !m_parent.isEmpty() && !m_admin.isEmpty());
    }

    void seededListCarriesNoQuestions()
    {
        const BackendReply teacher = m_backend.call("GET", QStringLiteral("/online-tests"), nullptr, m_teacher);
        QVERIFY(teacher.succeeded());
        QVERIFY(teacher.data().size() >= 5);
        QSet<QString> days;
        for (const Json &row : teacher.data()) {
            QVERIFY(!json::find(row, "questions"));
            days.insert(json::text(json::find(row, "created_at")).left(10));
        }
        QVERIFY(days.size() >= 3);

        const BackendReply parent = m_backend.call("GET", QStringLiteral("/online-tests"), nullptr, m_parent);
        QVERIFY(parent.succeeded());
        const Json rows = parent.data();
        const Json *fractions = byTitle(rows, "Fractions Practice");
        QVERIFY(fractions);
        QVERIFY(json::isTrue(json::find(*fractions, "attempted")));
        QCOMPARE(json::text(json::find(*fractions, "score")), QStringLiteral("2"));
        const Json *plants = byTitle(rows, "Plants Around Us");
        QVERIFY(plants);
        QCOMPARE(*json::find(*plants, "attempted"), Json(false));
        QVERIFY(!byTitle(rows, "Spelling Check")); // a class of no child of theirs
    }

    // The key: shown to managers, kept from a taker until they have attempted the test.
    void answerKeyOnlyAfterAttempting()
    {
        const auto keyed = [](const BackendReply &r) {
            int n = 0;
            const Json data = r.data();
            for (const Json &q : *json::find(data, "questions"))
                n += json::find(q, "correct_option") != nullptr;
            return n;
        };
        const BackendReply notYet = m_backend.call("GET", QStringLiteral("/online-tests/2"), nullptr, m_parent);
        QVERIFY(notYet.succeeded());
        QCOMPARE(keyed(notYet), 0);
        QVERIFY(!json::find(notYet.data(), "attempt"));
        const BackendReply done = m_backend.call("GET", QStringLiteral("/online-tests/1"), nullptr, m_parent);
        QCOMPARE(keyed(done), 3);
        QCOMPARE(json::text(json::find(*json::find(done.data(), "attempt"), "score")), QStringLiteral("2"));
        QCOMPARE(json::text(json::find((*json::find(done.data(), "questions"))[1], "selected_option")), QStringLiteral("D"));
        const BackendReply manager = m_backend.call("GET", QStringLiteral("/online-tests/2"), nullptr, m_teacher);
        QCOMPARE(keyed(manager), 2);
        QCOMPARE(m_backend.call("GET", QStringLiteral("/online-tests/5"), nullptr, m_parent).status, 404);
    }

    void createSubmitAndResults()
    {
        const Json body = *qb::parseJson(QByteArray(R"({"all_classes":false,"class_ids":[5],"class_names":"Class 5 - A","class_id":5,)"
                                                    R"("title":" Colours ","description":"","duration_minutes":10,"questions":[)"
                                                    R"({"question":"Sky?","option_a":"Blue","option_b":"Green","option_c":"","option_d":"","correct_option":"A"},)"
                                                    R"({"question":"Grass?","option_a":"Red","option_b":"Green","option_c":"","option_d":"","correct_option":"b"},)"
                                                    R"({"question":"Snow?","option_a":"White","option_b":"Black","option_c":"","option_d":"","correct_option":"A"}]})"));
        const BackendReply created = m_backend.call("POST", QStringLiteral("/online-tests"), body, m_teacher);
        QCOMPARE(created.status, 201);
        const QString id = created.text("id");
        QCOMPARE(created.text("title"), QStringLiteral("Colours"));

        // A parent cannot create, a teacher cannot submit.
        QCOMPARE(m_backend.call("POST", QStringLiteral("/online-tests"), body, m_parent).status, 403);
        QCOMPARE(m_backend.call("POST", QStringLiteral("/online-tests/") + id + QStringLiteral("/submit"),
                                Json{{"answers", Json::array()}}, m_teacher).status, 403);

        const Json answers = Json::array({Json{{"question_id", 1}, {"selected_option", "A"}}, Json{{"question_id", 2}, {"selected_option", "A"}},
                                          Json{{"question_id", 3}, {"selected_option", nullptr}}});
        const BackendReply stranger = m_backend.call("POST", QStringLiteral("/online-tests/") + id + QStringLiteral("/submit"),
                                                     Json{{"student_id", "1009"}, {"answers", answers}}, m_parent);
        QCOMPARE(stranger.status, 422);
        const BackendReply submitted = m_backend.call("POST", QStringLiteral("/online-tests/") + id + QStringLiteral("/submit"),
                                                      Json{{"student_id", "1001"}, {"answers", answers}}, m_parent);
        QVERIFY2(submitted.succeeded(), qPrintable(submitted.message()));
        QCOMPARE(submitted.text("score"), QStringLiteral("1"));
        QCOMPARE(submitted.text("total_questions"), QStringLiteral("3"));
        QCOMPARE(submitted.text("percentage"), QStringLiteral("33.33"));
        const Json wrong = *json::find(submitted.data(), "wrong_answers");
        QCOMPARE(wrong.size(), size_t(2));
        QCOMPARE(json::text(json::find(wrong[0], "selected_answer")), QStringLiteral("Red"));
        QCOMPARE(json::text(json::find(wrong[0], "correct_answer")), QStringLiteral("Green"));
        QVERIFY(json::isNone(json::find(wrong[1], "selected_option")));
        QCOMPARE(m_backend.call("POST", QStringLiteral("/online-tests/") + id + QStringLiteral("/submit"),
                                Json{{"student_id", "1001"}, {"answers", answers}}, m_parent).status, 422);

        const BackendReply results = m_backend.call("GET", QStringLiteral("/online-tests/") + id + QStringLiteral("/results"), nullptr, m_admin);
        QVERIFY(results.succeeded());
        QCOMPARE(results.data().size(), size_t(1));
        QCOMPARE(json::text(json::find(results.data()[0], "student_name")), QStringLiteral("Aarav Sharma"));
        QCOMPARE(m_backend.call("GET", QStringLiteral("/online-tests/") + id + QStringLiteral("/results"), nullptr, m_parent).status, 403);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("field");
        QTest::newRow("no target") << QByteArray(R"({"title":"T","duration_minutes":10,"questions":[{"question":"Q","option_a":"a","option_b":"b","correct_option":"A"}]})") << "class_ids";
        QTest::newRow("no questions") << QByteArray(R"({"title":"T","all_classes":true,"duration_minutes":10,"questions":[]})") << "questions";
        QTest::newRow("no title") << QByteArray(R"({"title":" ","all_classes":true,"duration_minutes":10,"questions":[{"question":"Q","option_a":"a","option_b":"b","correct_option":"A"}]})") << "title";
        QTest::newRow("a bad correct option") << QByteArray(R"({"title":"T","all_classes":true,"duration_minutes":10,"questions":[{"question":"Q","option_a":"a","option_b":"b","correct_option":"E"}]})") << "questions.0.correct_option";
    }
    void refusals()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, field);
        const BackendReply r = m_backend.call("POST", QStringLiteral("/online-tests"), *qb::parseJson(body), m_teacher);
        QCOMPARE(r.status, 422);
        QVERIFY2(!r.fieldError(field.toStdString()).isEmpty(), qPrintable(qb::qs(qb::dumpJson(r.body))));
    }
};

QTEST_MAIN(SampleBackendOnlineTestsTest)
#include "test_sample_backend_online_tests.moc"
