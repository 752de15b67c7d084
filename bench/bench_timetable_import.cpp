// The timetable import without its posts: reading a 5,000-row XLSX workbook (shared strings, as
// office programs write them) with the import's options, then matching every row against 60
// classes and 200 teachers and building its body. The goal is read and match together well
// under 400 ms. Run in a Release build: bench/bench_timetable_import
// Unpaired: a floor doing the same work (the same rows read with QuaZip and QXmlStreamReader and
// matched by a plain loop, compared row by row) is not written yet, so Google Benchmark's time per
// run is printed alone, with no ratio.

#include "screens/timetable/timetable_transfer_rules.h"
#include "services/spreadsheet/spreadsheet_reader.h"
#include "shared_string_workbook.h"

#include <benchmark/benchmark.h>

using namespace qb;
using namespace qb::spreadsheet;

namespace {

constexpr int kRows = 5'000;
constexpr int kClassCount = 60;
constexpr int kTeacherCount = 200;

QStringList rowCells(int i)
{
    static const char *const days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    if (i % 50 == 0) // a period row now and then
        return {"period", QStringLiteral("Period %1").arg(i / 50), QString::number(i / 50), "", "Maths", "", "", "", "08:00", "08:40", ""};
    return {"entry",
            QStringLiteral("Period %1").arg(i % 8),
            "",
            QStringLiteral("Class %1 - %2").arg(i % 15 + 1).arg(QChar(u'A' + i % 4)),
            QStringLiteral("Subject %1").arg(i % 12),
            QStringLiteral("teacher %1").arg(i % (kTeacherCount + 20)), // some match nobody
            QString::number(100 + i % 30),
            QString::fromLatin1(days[i % 6]),
            QStringLiteral("%1:00").arg(8 + i % 8),
            QStringLiteral("%1:40").arg(8 + i % 8),
            QStringLiteral("note %1").arg(i)};
}

const QByteArray &xlsxBytes()
{
    static const QByteArray bytes = bench::sharedStringWorkbook(timetable::transferColumns(), kRows, rowCells);
    return bytes;
}

std::vector<Json> classes()
{
    std::vector<Json> out;
    for (int i = 0; i < kClassCount; ++i)
        out.push_back(Json{{"id", i + 1}, {"name", ss(QStringLiteral("Class %1").arg(i / 4 + 1))}, {"section", ss(QString(QChar(u'A' + i % 4)))}});
    return out;
}

std::vector<Json> teachers()
{
    std::vector<Json> out;
    for (int i = 0; i < kTeacherCount; ++i)
        out.push_back(Json{{"id", 1000 + i}, {"name", ss(QStringLiteral("Teacher %1").arg(i))}});
    return out;
}

void readXlsx5000(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(readXlsx(xlsxBytes(), timetable::importReadOptions()));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(readXlsx5000)->Unit(benchmark::kMillisecond);

void match5000(benchmark::State &state)
{
    const SheetRows rows = readXlsx(xlsxBytes(), timetable::importReadOptions());
    const std::vector<Json> classList = classes();
    const std::vector<Json> teacherList = teachers();
    for (auto _ : state)
        benchmark::DoNotOptimize(timetable::planImport(rows, classList, teacherList, {}));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(match5000)->Unit(benchmark::kMillisecond);

void readAndMatch5000(benchmark::State &state)
{
    const std::vector<Json> classList = classes();
    const std::vector<Json> teacherList = teachers();
    for (auto _ : state) {
        const SheetRows rows = readXlsx(xlsxBytes(), timetable::importReadOptions());
        benchmark::DoNotOptimize(timetable::planImport(rows, classList, teacherList, {}));
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(readAndMatch5000)->Unit(benchmark::kMillisecond);

} // namespace
