// Decoding a 10,000-record list envelope (about 4 MB) into records.
#include "core/json.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

QByteArray makeEnvelope(int rows)
{
    qb::Json data = qb::Json::array();
    for (int i = 0; i < rows; ++i) {
        data.push_back({{"id", i},
                        {"uuid", "5f0c7a2e-" + std::to_string(100000 + i)},
                        {"name", "Student number " + std::to_string(i)},
                        {"class_name", "Class " + std::to_string(i % 12 + 1)},
                        {"section", std::string(1, char('A' + i % 4))},
                        {"roll_no", std::to_string(i % 60 + 1)},
                        {"father_name", "Rajesh Kumar Sharma"},
                        {"mother_name", "Sunita Devi Sharma"},
                        {"phone", "98765" + std::to_string(10000 + i % 89999)},
                        {"email", "student" + std::to_string(i) + "@greenfield.example"},
                        {"address", "House " + std::to_string(i) + ", Sector 14, Gurugram, Haryana 122001, India"},
                        {"date_of_birth", "2012-04-17"},
                        {"fee_due", 1250.0 + i},
                        {"transport", {{"van", "HR26 AB " + std::to_string(1000 + i % 9000)}, {"stop", "Main gate"}}},
                        {"active", true},
                        {"remarks", "Consistent performer; participates in inter-school debate and science fair events."}});
    }
    const qb::Json envelope = {{"success", true}, {"message", "OK"}, {"data", data}};
    return qb::dumpJsonBytes(envelope);
}

struct Record
{
    QString id, name, className, section, phone;
    double feeDue = 0;
    bool active = false;
};

void BM_DecodeEnvelopeIntoRecords(benchmark::State &state)
{
    const QByteArray body = makeEnvelope(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto parsed = qb::parseJson(body);
        std::vector<Record> records;
        const qb::Json *data = qb::json::find(*parsed, "data");
        records.reserve(data->size());
        for (const auto &row : *data) {
            Record r;
            r.id = qb::json::textOf(row, {"id", "uuid"});
            r.name = qb::json::textOf(row, {"name"});
            r.className = qb::json::textOf(row, {"class_name"});
            r.section = qb::json::textOf(row, {"section"});
            r.phone = qb::json::textOf(row, {"phone"});
            r.feeDue = qb::json::number(qb::json::find(row, "fee_due")).value_or(0);
            r.active = qb::json::flag(qb::json::find(row, "active"));
            records.push_back(std::move(r));
        }
        benchmark::DoNotOptimize(records.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * body.size());
    state.counters["bytes"] = static_cast<double>(body.size());
}

} // namespace

BENCHMARK(BM_DecodeEnvelopeIntoRecords)->Arg(10000)->Unit(benchmark::kMillisecond);
