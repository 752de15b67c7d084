// Decoding a large list reply and unwrapping its rows: a 10,000-row page of students as the
// backend sends it, read the way every list operation reads it.
// Unpaired: a floor doing the same work (the same rows decoded and unwrapped with QJsonDocument,
// compared value by value; bench_decode_envelope measures the decode against it) is not written
// yet, so QtTest's time per run is printed alone, with no ratio.

#include "sample_students.h"
#include "services/school_api_service.h"

#include <QTest>

using namespace qb;

class BenchExtractList : public QObject
{
    Q_OBJECT

    QByteArray reply;
    static constexpr int kRows = 10'000;

private slots:
    void initTestCase()
    {
        Json rows = Json::array();
        for (Json &row : bench::sampleStudents(kRows))
            rows.push_back(std::move(row));
        Json page = Json::object();
        page["data"] = std::move(rows);
        page["current_page"] = 1;
        page["last_page"] = 1;
        page["total"] = kRows;
        Json body = Json::object();
        body["success"] = true;
        body["data"] = std::move(page);
        reply = dumpJsonBytes(body);
        qInfo("reply size: %lld bytes", static_cast<long long>(reply.size()));
    }

    // What a list operation does with a reply: decode, then take the rows out of the envelope.
    void decodeAndUnwrap()
    {
        QBENCHMARK {
            Json body = SchoolApiService::parseReply(200, "application/json", reply);
            const JsonList rows = SchoolApiService::extractList(std::move(body));
            QCOMPARE(int(rows.size()), kRows);
        }
    }

    // The same reply in a character set other than UTF-8 goes through a text conversion first.
    void decodeLatin1AndUnwrap()
    {
        QBENCHMARK {
            Json body = SchoolApiService::parseReply(200, "application/json; charset=ISO-8859-1", reply);
            const JsonList rows = SchoolApiService::extractList(std::move(body));
            QCOMPARE(int(rows.size()), kRows);
        }
    }

    // Unwrapping alone, when the decoded body is kept (rows are copied).
    void unwrapKeepingTheBody()
    {
        const Json body = SchoolApiService::parseReply(200, "application/json", reply);
        QBENCHMARK {
            const JsonList rows = SchoolApiService::extractList(body);
            QCOMPARE(int(rows.size()), kRows);
        }
    }
};

QTEST_MAIN(BenchExtractList)
#include "bench_extract_list.moc"
