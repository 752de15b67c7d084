// Which path of the JSON decode reads a text: the fast one (simdjson, in the app_json module) for
// what it reads exactly, nlohmann's parser for what it refuses. The decode's other tests compare
// records only, which both paths give alike, so they would pass with the fast path never taken;
// here the fast path is asked directly, the decode's record is the one that path made, and a
// reply decoded as every client decodes it reaches nlohmann's parser only when the fast path
// refuses it: a decode that never took the fast path fails here.
#include "core/json.h"
#include "core/json_module.h"
#include "services/request_funnel.h"
#include "support/await.h"
#include "support/environment.h"

#include <QtTest>

#include <string_view>

using namespace qb;

Q_DECLARE_METATYPE(JsonFastRead)

namespace {

// How a reply's body reaches the decode.
enum class Reading { asAClient, asAClientAwaited, asAView };

// A reply of many students, past the size a client decodes on the calling thread.
QByteArray manyStudents(int count)
{
    QByteArray body = R"({"success":true,"data":[)";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            body += ',';
        body += QByteArrayLiteral(R"({"id":)") + QByteArray::number(i + 1)
                + R"(,"name":"Student )" + QByteArray::number(i)
                + R"(","fee":1250.0,"roll":"R-)" + QByteArray::number(i)
                + R"(","custom_attributes":{"house":"Blue","bus":true}})";
    }
    return body + "]}";
}

} // namespace

Q_DECLARE_METATYPE(Reading)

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

    void aReplyReachesNlohmannOnlyWhenRefused_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Reading>("reading");
        QTest::addColumn<int>("exactReads");
        const QByteArray json = "application/json";
        const QByteArray record = R"({"success":true,"data":[{"id":12,"fee":1250.0,"name":"Meera"}]})";
        QTest::newRow("a reply's record") << json << record << Reading::asAClient << 0;
        QTest::newRow("a reply's record, awaited") << json << record << Reading::asAClientAwaited << 0;
        QTest::newRow("thousands of students, decoded on a worker")
            << json << manyStudents(3000) << Reading::asAClientAwaited << 0;
        QTest::newRow("a reply with a byte-order mark") << json << QByteArray("\xEF\xBB\xBF" + record) << Reading::asAClient << 0;
        QTest::newRow("a reply in UTF-16")
            << QByteArray("application/json; charset=utf-16le")
            << QByteArray(reinterpret_cast<const char *>(QString::fromUtf8(record).utf16()), record.size() * 2)
            << Reading::asAClient << 0;
        QTest::newRow("a text as a view") << json << record << Reading::asAView << 0;
        QTest::newRow("a number past 64 bits") << json << QByteArray(R"({"id":18446744073709551616})") << Reading::asAClient << 1;
        QTest::newRow("minus zero, awaited") << json << QByteArray(R"({"a":-0})") << Reading::asAClientAwaited << 1;
    }
    void aReplyReachesNlohmannOnlyWhenRefused()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(Reading, reading);
        QFETCH(int, exactReads);
        const JsonReads before = jsonReads();
        std::optional<Json> decoded;
        switch (reading) {
        case Reading::asAClient:
            decoded = RequestFunnel::decodeBody(contentType, body);
            break;
        case Reading::asAClientAwaited:
            decoded = test::awaitTask(RequestFunnel::decodeBodyAsync(contentType, body));
            break;
        case Reading::asAView:
            decoded = parseJson(std::string_view(body.constData(), size_t(body.size())));
            break;
        }
        QVERIFY(decoded);
        QVERIFY(decoded->is_object());
        const JsonReads after = jsonReads();
        QCOMPARE(after.exact - before.exact, std::uint64_t(exactReads));
        QCOMPARE(after.fast - before.fast, std::uint64_t(1 - exactReads));
    }
};

QB_TEST_MAIN(JsonFastPathTest)
#include "test_json_fast_path.moc"
