// The staff and student import over a 5,000-row sheet: reading it as CSV and as an XLSX
// workbook (shared strings, as office programs write them), then the automatic mapping, the
// rows to send and the class matching against 60 classes. The 50,000 x 10 workbook read by ours
// (streamed and gathered) and by the floor reader, with each one's peak memory a cell. Writing
// such a sheet is measured by bench_sheet_writes.
// Run in a Release build: bench/bench_users_import

#include "screens/administration/class_matching.h"
#include "screens/administration/users_import_rules.h"
#include "services/spreadsheet/csv_writer.h"
#include "services/spreadsheet/spreadsheet_reader.h"
#include "sheet_read_bench.h"

#include <benchmark/benchmark.h>

#include <QStringList>


using namespace qb;
using namespace qb::spreadsheet;

namespace {

constexpr int kRows = 5'000;

const QStringList &kHeaders = bench::studentHeaders();

QStringList rowCells(int i)
{
    return bench::studentCells(i);
}

const QByteArray &csvBytes()
{
    static const QByteArray bytes = [] {
        QString text = QStringLiteral("Class Name,Student Name,Roll Number,Admission Number,Aadhaar Number,Date of Birth,"
                                      "Father Name,Mother Name,Mobile,Parent Email\n");
        for (int i = 0; i < kRows; ++i)
            text += u'"' + rowCells(i).join(QStringLiteral("\",\"")) + QStringLiteral("\"\r\n");
        return text.toUtf8();
    }();
    return bytes;
}

const QByteArray &xlsxBytes()
{
    static const QByteArray bytes = bench::workbookOf(kHeaders, kRows, rowCells, [](int) { return true; });
    return bytes;
}

std::vector<Json> sixtyClasses()
{
    std::vector<Json> classes;
    const QStringList levels = {"Nursery", "LKG", "UKG", "Class 1", "Class 2", "Class 3", "Class 4", "Class 5", "Class 6",
                                "Class 7", "Class 8", "Class 9", "Class 10", "Class 11", "Class 12"};
    qint64 id = 1;
    for (const QString &level : levels) {
        for (const char *section : {"A", "B", "C", "D"})
            classes.push_back(Json{{"id", id++}, {"name", ss(level)}, {"section", section}});
    }
    return classes;
}

void readCsv5000(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(readCsv(csvBytes()));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(readCsv5000)->Unit(benchmark::kMillisecond);

void readXlsx5000(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(readXlsx(xlsxBytes()));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(readXlsx5000)->Unit(benchmark::kMillisecond);

// The 50,000 x 10 workbook: our reader handing its rows to the importer as they are read, ours
// gathering them, and the floor, side by side.
constexpr qint64 kWideCells = qint64(bench::kWideRows + 1) * 10;

void readXlsx50000Streamed(benchmark::State &state)
{
    bench::readWorkbookStreamed(state, bench::wideWorkbook(), SheetReadOptions{}, kWideCells);
}
BENCHMARK(readXlsx50000Streamed)->Unit(benchmark::kMillisecond);

void readXlsx50000Gathered(benchmark::State &state)
{
    bench::readWorkbookGathered(state, bench::wideWorkbook(), SheetReadOptions{}, kWideCells);
}
BENCHMARK(readXlsx50000Gathered)->Unit(benchmark::kMillisecond);

void readXlsx50000Floor(benchmark::State &state)
{
    bench::readWorkbookFloor(state, bench::wideWorkbook(), SheetReadOptions{}, kWideCells);
}
BENCHMARK(readXlsx50000Floor)->Unit(benchmark::kMillisecond)->Iterations(1);

void mapAndMatch5000(benchmark::State &state)
{
    const SheetRows rows = readCsv(csvBytes());
    const std::vector<Json> classes = sixtyClasses();
    for (auto _ : state) {
        const ImportSheet sheet = findImportSheet(rows);
        const QList<ImportTarget> targets = importTargets(true, {}, sheet.headers);
        const std::vector<Json> payload = importPayloadRows(sheet, automaticMapping(sheet.headers, targets));
        benchmark::DoNotOptimize(normalizeImportPayload(payload, classes));
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(mapAndMatch5000)->Unit(benchmark::kMillisecond);

} // namespace
