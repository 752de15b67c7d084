// The fast decode against nlohmann's parser: the same records for what both read, nlohmann's
// reading for what simdjson refuses, the nesting limit, and large bodies decoded off the UI
// thread.
#include "core/json.h"
#include "core/json_async.h"
#include "services/request_funnel.h"
#include "support/await.h"
#include "support/environment.h"

#include <QThread>
#include <QTimer>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

using namespace qb;

namespace {

// Kind, order, keys and values alike, down to the bits of each double.
bool sameTree(const Json &a, const Json &b)
{
    if (a.type() != b.type())
        return false;
    if (a.is_object()) {
        if (a.size() != b.size())
            return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
            if (i.key() != j.key() || !sameTree(*i, *j))
                return false;
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return false;
        for (std::size_t k = 0; k < a.size(); ++k) {
            if (!sameTree(a[k], b[k]))
                return false;
        }
        return true;
    }
    if (a.is_number_float()) {
        const double x = a.get<double>(), y = b.get<double>();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    return a == b;
}

// What the app read before: nlohmann's own parser.
std::optional<Json> nlohmannParse(const QByteArray &bytes)
{
    Json value = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

QByteArray arrays(int depth, const QByteArray &inner = {})
{
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

QByteArray objects(int depth, const QByteArray &inner = "1")
{
    QByteArray text;
    for (int i = 0; i < depth; ++i)
        text += R"({"a":)";
    return text + inner + QByteArray(depth, '}');
}

// A list reply the way a PHP backend writes it (escaped slashes and non-ASCII text, floats
// with and without a fraction, nulls, nested records), rows times over.
QByteArray realisticEnvelope(int rows)
{
    QByteArray body = R"({"success":true,"message":"Students fetched successfully","data":{"current_page":1,"data":[)";
    for (int i = 0; i < rows; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (i > 0)
            body += ',';
        body += R"({"id":)" + n + R"(,"uuid":"9b1f3c2e-)" + QByteArray::number(100000 + i)
            + R"(","admission_no":"ADM/2024/)" + n + R"(","name":"\u0905\u0928\u0928\u094d\u092f\u093e )" + n
            + R"(","class":{"id":)" + QByteArray::number(i % 12 + 1) + R"(,"name":"Class )" + QByteArray::number(i % 12 + 1)
            + R"(","section":")" + QByteArray(1, char('A' + i % 4)) + R"("},"roll_no":")" + QByteArray::number(i % 60 + 1)
            + R"(","fee_due":)" + (i % 3 == 0 ? QByteArray("1250.0") : i % 3 == 1 ? QByteArray("0") : QByteArray("999.75"))
            + R"(,"balance":-)" + QByteArray::number(i % 500) + R"(.5,"photo":)"
            + (i % 5 == 0 ? QByteArray("null") : R"("https:\/\/cdn.example.in\/students\/)" + n + R"(.jpg")")
            + R"(,"is_hostel":)" + (i % 9 == 0 ? "true" : "false") + R"(,"tags":["\u20b9 fee","\ud83c\udf89",""],)"
            + "\"remarks\":\"Line one\\nLine \\\"two\\\"\\t\\\\ end\",\"created_at\":\"2024-06-03T10:15:00.000000Z\"}";
    }
    body += R"(],"per_page":)" + QByteArray::number(rows)
        + R"(,"total":18446744073709551615,"last_page":1,"ratio":1.0e-3,"big":123456789012345678901234567890}})";
    return body;
}

// An array whose buffer ends where readable memory ends, an unreadable page right after it: its
// text lies at the end of the buffer, behind room left by trimming the array at its front
// (remove(0, n), which keeps the buffer and moves the text's start). So the array's capacity()
// is well past its size, yet a read of more than its terminating NUL past its end stops the
// test. The buffer is built by hand in mapped memory, where Qt's allocator would put it
// anywhere; it is never handed back to the allocator.
class GuardedBytes
{
public:
    GuardedBytes(const QByteArray &text, qsizetype front)
    {
        // The header, then capacity bytes and the NUL, ending at the unreadable page; the header
        // stays aligned.
        qsizetype capacity = front + text.size();
        while ((kHeader + capacity + 1) % qsizetype(alignof(QArrayData)) != 0)
            ++capacity;
        const qsizetype page = sysconf(_SC_PAGESIZE);
        const qsizetype readable = (kHeader + capacity + 1 + page - 1) / page * page;
        m_length = size_t(readable + page);
        void *mapped = mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return;
        m_map = static_cast<char *>(mapped);
        if (mprotect(m_map + readable, size_t(page), PROT_NONE) != 0)
            return;
        auto *header = reinterpret_cast<QTypedArrayData<char> *>(m_map + readable - (kHeader + capacity + 1));
        header->ref_.storeRelaxed(1);
        header->flags = {};
        header->alloc = capacity;
        char *data = reinterpret_cast<char *>(header) + kHeader;
        // Blanks before the text, and after it where the alignment added room.
        std::memset(data, ' ', size_t(capacity));
        std::memcpy(data + front, text.constData(), size_t(text.size()));
        data[capacity] = '\0';
        m_bytes = QByteArray(QByteArray::DataPointer(header, data, capacity));
        m_bytes.remove(0, front);
        m_bytes.truncate(text.size());
        m_end = data + capacity;
    }
    ~GuardedBytes()
    {
        if (!m_map)
            return;
        // One reference more, so that letting the array go never frees the mapped buffer.
        if (!m_bytes.isNull())
            m_bytes.data_ptr().d_ptr()->ref_.ref();
        m_bytes = QByteArray();
        munmap(m_map, m_length);
    }
    GuardedBytes(const GuardedBytes &) = delete;
    GuardedBytes &operator=(const GuardedBytes &) = delete;

    const QByteArray &bytes() const { return m_bytes; }
    // The text sits where it was written, trimmed in place, with room before it only.
    bool inPlace(qsizetype front) const
    {
        return m_end && m_bytes.constData() + m_bytes.size() + m_bytes.data_ptr().freeSpaceAtEnd() == m_end &&
               m_bytes.capacity() - m_bytes.size() >= front && m_bytes.data_ptr().freeSpaceAtEnd() < qsizetype(alignof(QArrayData));
    }

private:
    static constexpr qsizetype kHeader = qsizetype(sizeof(QArrayData));
    char *m_map = nullptr;
    size_t m_length = 0;
    const char *m_end = nullptr;
    mutable QByteArray m_bytes;
};

} // namespace

class JsonDecodeTest : public QObject
{
    Q_OBJECT
private slots:
    // Every difference between simdjson and nlohmann that a reply can meet. expected is the
    // dump of the record, or empty when the input is refused.
    void differences_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected");

        QTest::newRow("whole number stays whole") << QByteArray(R"({"n":12})") << R"({"n":12})";
        QTest::newRow("12.0 stays a double") << QByteArray(R"({"n":12.0})") << R"({"n":12.0})";
        QTest::newRow("exponent is a double") << QByteArray("[1e2,1.5E-3,-2e+1]") << "[100.0,0.0015,-20.0]";
        QTest::newRow("negative whole") << QByteArray("[-12]") << "[-12]";
        QTest::newRow("minus zero, whole") << QByteArray(R"({"a":-0,"b":0})") << R"({"a":0,"b":0})";
        QTest::newRow("minus zero in text beside a zero") << QByteArray(R"({"room":"A-0","n":0})") << R"({"room":"A-0","n":0})";
        QTest::newRow("minus zero, double") << QByteArray("[-0.0]") << "[-0.0]";
        QTest::newRow("largest unsigned") << QByteArray("[18446744073709551615]") << "[18446744073709551615]";
        QTest::newRow("largest signed") << QByteArray("[9223372036854775807,9223372036854775808]")
                                        << "[9223372036854775807,9223372036854775808]";
        QTest::newRow("smallest signed") << QByteArray("[-9223372036854775808]") << "[-9223372036854775808]";
        QTest::newRow("past unsigned 64 bits") << QByteArray(R"({"id":18446744073709551616})") << R"({"id":1.8446744073709552e+19})";
        QTest::newRow("past signed 64 bits") << QByteArray("[-9223372036854775809]") << "[-9.223372036854776e+18]";
        QTest::newRow("thirty digits") << QByteArray("[123456789012345678901234567890]") << "[1.2345678901234568e+29]";
        QTest::newRow("double beyond range") << QByteArray("[1e400]") << "";
        QTest::newRow("double below range") << QByteArray("[1e-400]") << "[0.0]";

        QTest::newRow("key order kept") << QByteArray(R"({"z":1,"a":2,"m":3})") << R"({"z":1,"a":2,"m":3})";
        QTest::newRow("repeated key: last value, first place") << QByteArray(R"({"a":1,"b":2,"a":3})") << R"({"a":3,"b":2})";
        QTest::newRow("repeated key holding records") << QByteArray(R"({"a":{"x":1},"b":0,"a":[2],"a":{"y":null}})")
                                                      << R"({"a":{"y":null},"b":0})";
        QTest::newRow("look-alike keys, and a key repeated by an escape") << QByteArray(R"({"ab":1,"ba":2,"aab":3,"abb":4,"":5,"a\u0062":6})")
                                                         << R"({"ab":6,"ba":2,"aab":3,"abb":4,"":5})";

        QTest::newRow("512 arrays") << arrays(512, "1") << QString::fromLatin1(arrays(512, "1"));
        QTest::newRow("513 arrays") << arrays(513, "1") << "";
        QTest::newRow("512 empty arrays") << arrays(512) << QString::fromLatin1(arrays(512));
        QTest::newRow("513 empty arrays") << arrays(513) << "";
        QTest::newRow("512 objects") << objects(512) << QString::fromLatin1(objects(512));
        QTest::newRow("513 objects") << objects(513) << "";
        QTest::newRow("512 deep, read by nlohmann") << arrays(512, "18446744073709551616")
                                                    << QString::fromLatin1(arrays(512, "1.8446744073709552e+19"));
        QTest::newRow("513 deep, read by nlohmann") << arrays(513, "18446744073709551616") << "";
        QTest::newRow("60,000 deep") << objects(30000, arrays(30000)) << "";

        QTest::newRow("invalid UTF-8") << QByteArray("[\"\xff\"]") << "";
        QTest::newRow("UTF-8 surrogate") << QByteArray("[\"\xed\xa0\x80\"]") << "";
        QTest::newRow("overlong UTF-8") << QByteArray("[\"\xc0\xaf\"]") << "";
        QTest::newRow("lone surrogate escape") << QByteArray(R"(["\ud800"])") << "";
        QTest::newRow("surrogate pair escape") << QByteArray(R"(["\ud83c\udf89"])") << QString::fromUtf8("[\"🎉\"]");
        QTest::newRow("escaped NUL") << QByteArray(R"(["a\u0000b"])") << R"(["a\u0000b"])";
        QTest::newRow("raw tab in text") << QByteArray("[\"a\tb\"]") << "";

        QTest::newRow("empty body") << QByteArray("") << "";
        QTest::newRow("blank body") << QByteArray(" \r\n\t") << "";
        QTest::newRow("BOM") << QByteArray("\xEF\xBB\xBF{\"a\":1}") << R"({"a":1})";
        QTest::newRow("BOM, then blanks") << QByteArray("\xEF\xBB\xBF \n[1]") << "[1]";
        QTest::newRow("BOM alone") << QByteArray("\xEF\xBB\xBF") << "";
        QTest::newRow("BOM after a blank") << QByteArray(" \xEF\xBB\xBF[1]") << "";
        QTest::newRow("two BOMs") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[1]") << "";
        QTest::newRow("BOM, read by nlohmann") << QByteArray("\xEF\xBB\xBF[18446744073709551616]") << "[1.8446744073709552e+19]";
        QTest::newRow("text after the value") << QByteArray(R"({"a":1} x)") << "";
        QTest::newRow("two values") << QByteArray("[1] [2]") << "";
        QTest::newRow("trailing comma") << QByteArray("[1,]") << "";
        QTest::newRow("form feed is not a blank") << QByteArray("\f[1]") << "";
        QTest::newRow("bare value") << QByteArray(" true ") << "true";
    }
    void differences()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        const std::optional<Json> decoded = parseJson(input);
        if (expected.isEmpty()) {
            QVERIFY2(!decoded, decoded ? dumpJson(*decoded).substr(0, 200).c_str() : "");
            return;
        }
        QVERIFY(decoded);
        QCOMPARE(QString::fromStdString(dumpJson(*decoded)), expected);
        // Within the nesting limit, the record is the one nlohmann's parser gives.
        const std::optional<Json> before = nlohmannParse(input);
        QVERIFY(before);
        QVERIFY(sameTree(*decoded, *before));
    }

    // A body trimmed at its front has room before its text, none after it: the fast path reads
    // it within its own bytes, whatever it ends with, short or long.
    void bodyTrimmedAtItsFrontIsReadWithinItsBytes_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("record ending in a text") << QByteArray(R"({"name":"Ananya Rao","class":"10 - A"})");
        QTest::newRow("list of numbers") << QByteArray("[1,2.5,-3,1e3]");
        QTest::newRow("bare text") << QByteArray(R"("Ananya")");
        QTest::newRow("bare number") << QByteArray("12.75");
        QTest::newRow("literals") << QByteArray("[true,false,null]");
        QTest::newRow("over 64 KB") << realisticEnvelope(400);
    }
    void bodyTrimmedAtItsFrontIsReadWithinItsBytes()
    {
        QFETCH(QByteArray, input);
        constexpr qsizetype kFront = 4096;
        const GuardedBytes guarded(input, kFront);
        QVERIFY(guarded.inPlace(kFront));
        QCOMPARE(guarded.bytes(), input);
        const std::optional<Json> decoded = parseJson(guarded.bytes());
        const std::optional<Json> before = nlohmannParse(input);
        QVERIFY(decoded && before);
        QVERIFY(sameTree(*decoded, *before));
    }

    // Kinds of numbers as nlohmann keeps them: unsigned without a minus sign, signed with one.
    void numberKinds_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("kind");
        QTest::newRow("12") << QByteArray("12") << int(Json::value_t::number_unsigned);
        QTest::newRow("0") << QByteArray("0") << int(Json::value_t::number_unsigned);
        QTest::newRow("-0") << QByteArray("-0") << int(Json::value_t::number_integer);
        QTest::newRow("-12") << QByteArray("-12") << int(Json::value_t::number_integer);
        QTest::newRow("12.0") << QByteArray("12.0") << int(Json::value_t::number_float);
        QTest::newRow("2^64") << QByteArray("18446744073709551616") << int(Json::value_t::number_float);
    }
    void numberKinds()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, kind);
        const auto decoded = parseJson(QByteArray("[" + input + "]"));
        QVERIFY(decoded);
        QCOMPARE(int(decoded->at(0).type()), kind);
    }

    // A realistic reply reads and writes back byte for byte as it did with nlohmann, small
    // and large (a large body takes another parser).
    void envelopeDumpsAsBefore_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("small") << 3;
        QTest::newRow("over 64 KB") << 400;
    }
    void envelopeDumpsAsBefore()
    {
        QFETCH(int, rows);
        const QByteArray body = realisticEnvelope(rows);
        QCOMPARE(body.size() > kInlineDecodeBytes, rows > 3);
        const std::optional<Json> decoded = parseJson(body);
        const std::optional<Json> before = nlohmannParse(body);
        QVERIFY(decoded && before);
        QVERIFY(sameTree(*decoded, *before));
        QCOMPARE(dumpJsonBytes(*decoded), dumpJsonBytes(*before));
        // The string form reads the same.
        const std::string text = body.toStdString();
        QVERIFY(sameTree(*parseJson(std::string_view(text)), *before));
    }

    // The awaited decode gives parseJson's answer, small or large.
    void asyncDecodeAgrees_data()
    {
        QTest::addColumn<QByteArray>("input");
        const QByteArray large = realisticEnvelope(400);
        QTest::newRow("small") << QByteArray(R"({"a":[1,2.0]})");
        QTest::newRow("small, not JSON") << QByteArray("<html></html>");
        QTest::newRow("large") << large;
        QTest::newRow("large, cut short") << large.left(large.size() - 1);
        QTest::newRow("large, too deep") << objects(40000, arrays(40000));
        QTest::newRow("large, read by nlohmann") << QByteArray("[" + QByteArray(80 * 1024, ' ') + "18446744073709551616]");
    }
    void asyncDecodeAgrees()
    {
        QFETCH(QByteArray, input);
        const std::optional<Json> expected = parseJson(input);
        const std::optional<Json> decoded = test::awaitTask(parseJsonAsync(input), 60000);
        QCOMPARE(decoded.has_value(), expected.has_value());
        if (expected)
            QVERIFY(sameTree(*decoded, *expected));
    }

    // While a multi-megabyte reply decodes, a timer on the UI thread keeps firing, and the
    // decode comes back on the UI thread: the plain decode, and a reply body read the way every
    // client reads one (by its content type's character set).
    void largeDecodeKeepsTheUiThreadServing_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("plain decode") << QByteArray();
        QTest::newRow("reply body, JSON") << QByteArray("application/json");
        QTest::newRow("reply body, JSON in Latin-1") << QByteArray("application/json; charset=iso-8859-1");
        QTest::newRow("reply body, text") << QByteArray("text/plain");
    }
    void largeDecodeKeepsTheUiThreadServing()
    {
        QFETCH(QByteArray, contentType);
        const QByteArray body = realisticEnvelope(12000);
        QVERIFY(body.size() > 4 * 1024 * 1024);

        int ticks = 0;
        QTimer timer;
        timer.setInterval(0);
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start();

        bool done = false;
        int ticksWhenDone = -1;
        QThread *resumedOn = nullptr;
        std::optional<Json> decoded;
        auto task = contentType.isEmpty() ? parseJsonAsync(body) : RequestFunnel::decodeBodyAsync(contentType, body);
        // Started, not finished: the decode went to a worker.
        QVERIFY(!task.isReady());
        auto waiting = task.then([&](std::optional<Json> value) {
            decoded = std::move(value);
            ticksWhenDone = ticks;
            resumedOn = QThread::currentThread();
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 120000);
        QVERIFY2(ticksWhenDone > 0, "the UI thread served no timer while the reply decoded");
        QCOMPARE(resumedOn, QThread::currentThread());
        QVERIFY(decoded);
        QCOMPARE(decoded->at("data").at("data").size(), std::size_t(12000));
    }
};

QB_TEST_MAIN(JsonDecodeTest)
#include "test_json_decode.moc"
