// Ids put into request paths: each is exactly one segment, whatever it holds.
#include "services/school_api_paths.h"
#include "support/environment.h"

using namespace qb;

// Feeds ids through api::seg() from a data table and checks the escaped segment. A row with an
// empty expected segment takes the other branch of segment(), where seg() must throw a
// SchoolApiException whose message starts with "Invalid id".
class SchoolApiPathsTest : public QObject
{
    Q_OBJECT
private slots:
    void segment_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("segment"); // empty: refused
        QTest::newRow("number") << "7" << "7";
        // The slash becomes %2F and the question mark %3F, so neither can split the path or start
        // a query.
        QTest::newRow("slash, space and query") << "a/b 7?x" << "a%2Fb%207%3Fx";
        QTest::newRow("percent") << "50%" << "50%25";
        // Refusal covers exactly "." and "..", which URL resolution would collapse.
        QTest::newRow("three dots") << "..." << "...";
        QTest::newRow("dot inside") << "a..b" << "a..b";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("dot") << "." << "";
        QTest::newRow("dot dot") << ".." << "";
    }
    void segment()
    {
        QFETCH(QString, id);
        QFETCH(QString, segment);
        if (!segment.isEmpty()) {
            QCOMPARE(api::seg(id), segment);
            return;
        }
        try {
            const QString made = api::seg(id);
            QFAIL(qPrintable(QStringLiteral("gave \"%1\"").arg(made)));
        } catch (const SchoolApiException &e) {
            QVERIFY(e.message.startsWith(QStringLiteral("Invalid id")));
        }
    }
};

QB_TEST_MAIN(SchoolApiPathsTest)
#include "test_school_api_paths.moc"
