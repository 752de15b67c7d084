// Decoding a 10,000-record list envelope (about 5 MB) in one run, the cases interleaved round
// by round so a busy machine weighs on all of them alike: QJsonDocument, nlohmann's own ordered
// parser, the app's decode, the app's decode and unwrap as a list reply takes it (the records
// moved out of the envelope, and for comparison copied out of it), and the decode followed by
// reading the records. Before the rounds, the app's decode is compared with QJsonDocument's,
// value by value, and the records that differ are printed. Prints min/median/max of each and the ratios to QJsonDocument (below
// 1.0: faster than QJsonDocument). Times are the thread's CPU time (page faults included), so a
// wait for a core on a shared machine does not enter them.
// The allocator is set as the program sets it (core/allocator_tuning.h).
// Run in a Release build: bench/bench_decode_envelope [rounds]
#include "core/allocator_tuning.h"
#include "core/json.h"
#include "services/school_api_service.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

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

struct Record
{
    QString id, name, className, section, phone;
    double feeDue = 0;
    bool active = false;
};

void decodeIntoRecords(const QByteArray &body)
{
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

// Whether Qt's value holds what the app's decode holds: the same members (the app's in the
// order sent), elements, texts, numbers and flags.
bool sameValue(const QJsonValue &qt, const qb::Json &app)
{
    if (app.is_object()) {
        if (!qt.isObject() || qt.toObject().size() != qsizetype(app.size()))
            return false;
        const QJsonObject object = qt.toObject();
        for (const auto &[key, value] : app.items()) {
            if (!sameValue(object.value(QString::fromStdString(key)), value))
                return false;
        }
        return true;
    }
    if (app.is_array()) {
        if (!qt.isArray() || qt.toArray().size() != qsizetype(app.size()))
            return false;
        const QJsonArray array = qt.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (!sameValue(array.at(i), app[std::size_t(i)]))
                return false;
        }
        return true;
    }
    if (app.is_string())
        return qt.isString() && qt.toString().toStdString() == app.get<std::string>();
    if (app.is_boolean())
        return qt.isBool() && qt.toBool() == app.get<bool>();
    if (app.is_number())
        return qt.isDouble() && qt.toDouble() == app.get<double>();
    return app.is_null() && qt.isNull();
}

// The records of the envelope's data that the two decodes do not agree on.
int recordsDiffering(const QByteArray &body)
{
    const QJsonArray qt = QJsonDocument::fromJson(body).object().value(QStringLiteral("data")).toArray();
    const std::optional<qb::Json> app = qb::parseJson(body);
    const qb::Json *data = app ? qb::json::find(*app, "data") : nullptr;
    if (!data || !data->is_array() || qsizetype(data->size()) != qt.size())
        return kRows;
    int differing = 0;
    for (qsizetype i = 0; i < qt.size(); ++i)
        differing += !sameValue(qt.at(i), (*data)[std::size_t(i)]);
    return differing;
}

struct Case
{
    const char *name;
    std::function<void(const QByteArray &)> run;
    std::vector<double> ms;
};

// The CPU time of this thread, in milliseconds.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    // As the program does first thing.
    qb::tuneAllocator();
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const QByteArray &body = envelope();
    std::printf("envelope: %d records, %lld bytes, %d interleaved rounds\n", kRows, static_cast<long long>(body.size()), rounds);
    std::printf("records differing between the app's decode and QJsonDocument's: %d of %d\n", recordsDiffering(body), kRows);
    std::vector<Case> cases = {
        {"QJsonDocument parse",
         [](const QByteArray &b) {
             QJsonDocument document = QJsonDocument::fromJson(b);
             benchmark::DoNotOptimize(document);
         }, {}},
        {"nlohmann ordered parse",
         [](const QByteArray &b) {
             nlohmann::ordered_json value = nlohmann::ordered_json::parse(b.begin(), b.end(), nullptr, false);
             benchmark::DoNotOptimize(value);
         }, {}},
        {"app parse",
         [](const QByteArray &b) {
             std::optional<qb::Json> value = qb::parseJson(b);
             benchmark::DoNotOptimize(value);
         }, {}},
        {"app parse + unwrap (moved)",
         [](const QByteArray &b) {
             qb::JsonList rows = qb::SchoolApiService::extractList(std::move(*qb::parseJson(b)));
             benchmark::DoNotOptimize(rows.data());
         }, {}},
        {"app parse + unwrap (copied)",
         [](const QByteArray &b) {
             const std::optional<qb::Json> value = qb::parseJson(b);
             qb::JsonList rows = qb::SchoolApiService::extractList(*value);
             benchmark::DoNotOptimize(rows.data());
         }, {}},
        {"app parse + read records", &decodeIntoRecords, {}},
    };
    for (Case &c : cases)
        c.run(body); // warm up: first touches of the allocator and the caches
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
            Case &c = cases[(k + std::size_t(round)) % cases.size()]; // a different case leads each round
            const double start = threadMs();
            c.run(body);
            c.ms.push_back(threadMs() - start);
        }
    }
    const double qt = median(cases.front().ms);
    std::printf("\n%-30s %9s %9s %9s %8s\n", "case", "min ms", "median", "max ms", "/ Qt");
    for (const Case &c : cases) {
        const auto [lo, hi] = std::minmax_element(c.ms.begin(), c.ms.end());
        std::printf("%-30s %9.1f %9.1f %9.1f %8.2f\n", c.name, *lo, median(c.ms), *hi, median(c.ms) / qt);
    }
    std::printf("\ngoal: app parse + unwrap (moved) at or below 0.8 of QJsonDocument parse\n");
    return 0;
}
