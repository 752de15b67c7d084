#include "core/json.h"
#include "support/environment.h"

using namespace qb;

class JsonTest : public QObject
{
    Q_OBJECT
private slots:
    void roundTripKeepsOrderAndNumberForm_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("key order") << R"({"z":1,"a":2,"m":{"y":true,"b":null}})";
        QTest::newRow("12 vs 12.0") << R"({"whole":12,"real":12.0,"half":12.5})";
        QTest::newRow("list of records") << R"([{"id":"7","amount":1500.0},{"id":8,"amount":0}])";
        QTest::newRow("unicode") << R"({"name":"अनन्या","fee":"₹ 1,200","emoji":"🎉"})";
        QTest::newRow("negative and big") << R"({"n":-3,"big":9007199254740993})";
    }
    void roundTripKeepsOrderAndNumberForm()
    {
        QFETCH(QString, input);
        const auto parsed = parseJson(input.toUtf8());
        QVERIFY(parsed.has_value());
        QCOMPARE(QString::fromStdString(dumpJson(*parsed)), input);
    }

    void notJson()
    {
        QVERIFY(!parseJson(QByteArray("<html>Server Error</html>")).has_value());
        QVERIFY(!parseJson(QByteArray("")).has_value());
    }

    void textForm_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << "12" << "12";
        QTest::newRow("real keeps .0") << "12.0" << "12.0";
        QTest::newRow("true") << "true" << "true";
        QTest::newRow("false") << "false" << "false";
        QTest::newRow("null") << "null" << "";
        QTest::newRow("text") << R"("  hi ")" << "  hi ";
        QTest::newRow("list") << "[1,2]" << "[1,2]";
    }
    void textForm()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const Json v = *parseJson(value.toUtf8());
        QCOMPARE(json::text(v), expected);
    }

    void wholeNumber_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("int") << "12" << true << qint64(12);
        QTest::newRow("text int") << R"(" 12 ")" << true << qint64(12);
        QTest::newRow("text fraction") << R"("12.5")" << false << qint64(0);
        QTest::newRow("real 12.0 reads by text form") << "12.0" << false << qint64(0);
        QTest::newRow("null") << "null" << false << qint64(0);
        QTest::newRow("word") << R"("twelve")" << false << qint64(0);
        QTest::newRow("negative") << "-4" << true << qint64(-4);
    }
    void wholeNumber()
    {
        QFETCH(QString, value);
        QFETCH(bool, present);
        QFETCH(qint64, expected);
        const Json v = *parseJson(value.toUtf8());
        const auto n = json::wholeNumber(&v);
        QCOMPARE(n.has_value(), present);
        if (present)
            QCOMPARE(*n, expected);
    }

    void flag_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("2") << "2" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("0.0") << "0.0" << false;
        QTest::newRow(" YES ") << R"(" YES ")" << true;
        QTest::newRow("no") << R"("no")" << false;
        QTest::newRow("1 text") << R"("1")" << true;
        QTest::newRow("null") << "null" << false;
        QTest::newRow("object") << "{}" << false;
    }
    void flag()
    {
        QFETCH(QString, value);
        QFETCH(bool, expected);
        const Json v = *parseJson(value.toUtf8());
        QCOMPARE(json::flag(&v), expected);
    }

    void firstOfSkipsNullButTakesEmptyText()
    {
        const Json o = *parseJson(QByteArray(R"({"a":null,"b":"","c":"x"})"));
        QCOMPARE(json::textOf(o, {"a", "b", "c"}, QStringLiteral("fallback")), QString());
        QCOMPARE(json::textOf(o, {"a", "missing"}, QStringLiteral("fallback")), QStringLiteral("fallback"));
        const Json notObject = Json::array();
        QVERIFY(json::firstOf(notObject, {"a"}) == nullptr);
    }
};

QB_TEST_MAIN(JsonTest)
#include "test_json.moc"
