// Decoding a 10,000-record list envelope (about 5 MB), in one run: with QJsonDocument, with
// nlohmann's own ordered parser, with the app's decode, and the app's decode followed by
// reading the records. Prints the median of each and the ratio of the app's decode to
// QJsonDocument (below 1.0: faster than QJsonDocument).
#include "core/json.h"

#include <benchmark/benchmark.h>

#include <QJsonDocument>
#include <QString>

#include <cstdio>
#include <map>

namespace {

constexpr int kRows = 10'000;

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

const QByteArray &envelope()
{
    static const QByteArray body = makeEnvelope(kRows);
    return body;
}

void setBytes(benchmark::State &state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * envelope().size());
    state.counters["bytes"] = static_cast<double>(envelope().size());
}

void BM_Decode_QJsonDocument(benchmark::State &state)
{
    const QByteArray &body = envelope();
    for (auto _ : state) {
        QJsonDocument document = QJsonDocument::fromJson(body);
        benchmark::DoNotOptimize(document);
    }
    setBytes(state);
}

void BM_Decode_NlohmannOrdered(benchmark::State &state)
{
    const QByteArray &body = envelope();
    for (auto _ : state) {
        nlohmann::ordered_json value = nlohmann::ordered_json::parse(body.begin(), body.end(), nullptr, false);
        benchmark::DoNotOptimize(value);
    }
    setBytes(state);
}

void BM_Decode_Project(benchmark::State &state)
{
    const QByteArray &body = envelope();
    for (auto _ : state) {
        std::optional<qb::Json> value = qb::parseJson(body);
        benchmark::DoNotOptimize(value);
    }
    setBytes(state);
}

struct Record
{
    QString id, name, className, section, phone;
    double feeDue = 0;
    bool active = false;
};

void BM_DecodeEnvelopeIntoRecords(benchmark::State &state)
{
    const QByteArray &body = envelope();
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
    setBytes(state);
}

constexpr int kRepetitions = 10;

BENCHMARK(BM_Decode_QJsonDocument)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_Decode_NlohmannOrdered)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_Decode_Project)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_DecodeEnvelopeIntoRecords)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// Prints as usual and keeps each benchmark's median time for the summary.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> medians; // in the benchmarks' unit (ms)
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("envelope: %d records, %lld bytes\n", kRows, static_cast<long long>(envelope().size()));
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto median = [&](const char *name) {
        const auto it = reporter.medians.find(name);
        return it == reporter.medians.end() ? 0.0 : it->second;
    };
    const double qt = median("BM_Decode_QJsonDocument");
    const double nlohmann = median("BM_Decode_NlohmannOrdered");
    const double project = median("BM_Decode_Project");
    std::printf("\nmedian decode: QJsonDocument %.1f ms, nlohmann::ordered_json::parse %.1f ms, project %.1f ms\n", qt,
                nlohmann, project);
    if (qt > 0 && project > 0)
        std::printf("ratio project / QJsonDocument: %.2f (goal below 1.0)\n", project / qt);
    if (nlohmann > 0 && project > 0)
        std::printf("ratio project / nlohmann: %.2f\n", project / nlohmann);
    return 0;
}
