// Which path of the JSON decode reads a text: the fast one (simdjson, in the app_json module) for
// what it reads exactly, nlohmann's parser for what it refuses. The decode's other tests compare
// records only, which both paths give alike, so they would pass with the fast path never taken;
// here the fast path is asked directly, and the decode's record is the one that path made.
#include "core/json.h"
#include "core/json_module.h"
#include "support/environment.h"

#include <QtTest>

#include <string_view>

using namespace qb;

Q_DECLARE_METATYPE(JsonFastRead)

class JsonFastPathTest : public QObject
{
    Q_OBJECT

private slots:
    void thePathThatReadsIt_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<JsonFastRead>("path");
        QTest::newRow("a reply's record: the fast path")
            << QByteArray(R"({"success":true,"data":[{"id":12,"fee":1250.0,"name":"Meera"}]})") << JsonFastRead::parsed;
        QTest::newRow("a number past 64 bits: nlohmann") << QByteArray(R"({"id":18446744073709551616})") << JsonFastRead::refused;
        QTest::newRow("minus zero: nlohmann") << QByteArray(R"({"a":-0})") << JsonFastRead::refused;
        QTest::newRow("nested past the limit: neither")
            << QByteArray(kMaxJsonDepth + 1, '[') + QByteArray(kMaxJsonDepth + 1, ']') << JsonFastRead::tooDeep;
    }
    void thePathThatReadsIt()
    {
        QFETCH(QByteArray, input);
        QFETCH(JsonFastRead, path);
        Json fast;
        const JsonFastRead read = readJsonFast(std::string_view(input.constData(), size_t(input.size())), false, fast);
        QCOMPARE(int(read), int(path));
        const std::optional<Json> decoded = parseJson(input);
        if (path == JsonFastRead::tooDeep) {
            QVERIFY(!decoded);
            return;
        }
        QVERIFY(decoded);
        if (path == JsonFastRead::parsed)
            QCOMPARE(dumpJson(*decoded), dumpJson(fast));
    }
};

QB_TEST_MAIN(JsonFastPathTest)
#include "test_json_fast_path.moc"
