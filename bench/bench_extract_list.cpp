// Decoding a large list reply and unwrapping its rows: a 10,000-row page of students as the
// backend sends it, read the way every list operation reads it.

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
        for (int i = 0; i < kRows; ++i) {
            Json row = Json::object();
            row["id"] = i + 1;
            row["name"] = "Student " + std::to_string(i + 1);
            row["class_name"] = "Grade " + std::to_string(i % 12 + 1);
            row["section"] = std::string(1, char('A' + i % 4));
            row["roll_no"] = std::to_string(i % 60 + 1);
            row["admission_number"] = "ADM" + std::to_string(100000 + i);
            row["date_of_birth"] = "2014-06-03";
            row["fee_due"] = 1250.5 + i % 7;
            row["is_hostel"] = i % 9 == 0;
            row["photo"] = nullptr;
            row["parent"] = Json::object({{"name", "Parent " + std::to_string(i)}, {"phone", "98450" + std::to_string(10000 + i)}});
            rows.push_back(std::move(row));
        }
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
