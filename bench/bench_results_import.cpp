// The results import over a 5,000-row marks sheet of five subjects: reading it as CSV and as an
// XLSX workbook (names as shared strings, marks as number cells, as office programs write them),
// then building its preview against a class of 60 students, matched by roll number, and once
// more with names only, where every row falls back to the name (half of them loosely). The
// 50,000 x 10 workbook read by ours (streamed and gathered) and by the floor reader.
// Run in a Release build: bench/bench_results_import

#include "screens/academics/results_import_rules.h"
#include "services/spreadsheet/spreadsheet_reader.h"
#include "sheet_read_bench.h"

#include <benchmark/benchmark.h>

#include <QStringList>

using namespace qb;
using namespace qb::results;
using namespace qb::spreadsheet;

namespace {

constexpr int kRows = 5'000;
constexpr int kStudents = 60;

const QStringList kHeaders = {"Roll Number", "Student Name", "English", "Math", "Science", "Social Science", "Punjabi", "Total"};

QString studentName(int i)
{
    static const char *const first[] = {"Aarav", "Diya", "Kabir", "Anika", "Ishaan", "Meera", "Reyansh", "Saanvi", "Vihaan", "Myra"};
    static const char *const last[] = {"Sharma", "Patel", "Singh", "Banerjee", "Gupta", "Nair"};
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(first[i % 10]), QLatin1String(last[(i / 10) % 6])).arg(i);
}

QStringList rowCells(int i, bool withRoll)
{
    const int student = i % kStudents;
    QStringList cells{withRoll ? QString::number(student + 1) : QString(),
                      // Every other row leaves out the first name, so it matches loosely.
                      i % 2 ? studentName(student) : studentName(student).section(u' ', 1, 2)};
    int total = 0;
    for (int s = 0; s < 5; ++s) {
        const int marks = (i * 7 + s * 13) % 101;
        total += marks;
        cells << QString::number(marks);
    }
    cells << QString::number(total);
    return cells;
}

QByteArray csvOf(bool withRoll)
{
    QString text = kHeaders.join(u',') + u'\n';
    for (int i = 0; i < kRows; ++i)
        text += rowCells(i, withRoll).join(u',') + QStringLiteral("\r\n");
    return text.toUtf8();
}

const QByteArray &csvBytes()
{
    static const QByteArray bytes = csvOf(true);
    return bytes;
}

const QByteArray &csvNamesOnly()
{
    static const QByteArray bytes = csvOf(false);
    return bytes;
}

const QByteArray &xlsxBytes()
{
    static const QByteArray bytes =
        bench::workbookOf(kHeaders, kRows, [](int i) { return rowCells(i, true); }, [](int column) { return column == 1; });
    return bytes;
}

const JsonList &classStudents()
{
    static const JsonList students = [] {
        JsonList out;
        for (int i = 0; i < kStudents; ++i)
            out.push_back(Json{{"id", 1000 + i}, {"name", ss(studentName(i))}, {"roll_no", ss(QString::number(i + 1))},
                               {"class_name", "Class 5"}, {"section", "A"}});
        return out;
    }();
    return students;
}

const Json kClassRow{{"id", 5}, {"name", "Class 5"}, {"section", "A"}};

void readCsv5000(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(readCsv(csvBytes(), importReadOptions()));
}
BENCHMARK(readCsv5000)->Unit(benchmark::kMillisecond);

void readXlsx5000(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(readXlsx(xlsxBytes(), importReadOptions()));
}
BENCHMARK(readXlsx5000)->Unit(benchmark::kMillisecond);

// The 50,000 x 10 workbook of the users' benchmark under the results' rules: ours streamed and
// gathered, and the floor, side by side.
constexpr qint64 kWideCells = qint64(bench::kWideRows + 1) * 10;

void readXlsx50000Streamed(benchmark::State &state)
{
    bench::readWorkbookStreamed(state, bench::wideWorkbook(), importReadOptions(), kWideCells);
}
BENCHMARK(readXlsx50000Streamed)->Unit(benchmark::kMillisecond);

void readXlsx50000Gathered(benchmark::State &state)
{
    bench::readWorkbookGathered(state, bench::wideWorkbook(), importReadOptions(), kWideCells);
}
BENCHMARK(readXlsx50000Gathered)->Unit(benchmark::kMillisecond);

void readXlsx50000Floor(benchmark::State &state)
{
    bench::readWorkbookFloor(state, bench::wideWorkbook(), importReadOptions(), kWideCells);
}
BENCHMARK(readXlsx50000Floor)->Unit(benchmark::kMillisecond)->Iterations(1);

void previewOf(benchmark::State &state, const SheetRows &cells)
{
    std::size_t rows = 0;
    for (auto _ : state) {
        const JsonList preview = buildPreviewRows(importTable(cells), classStudents(), 100, kClassRow);
        rows = preview.size();
        benchmark::DoNotOptimize(groupPreviewRows(preview));
    }
    state.counters["preview_rows"] = double(rows);
}

void previewCsv5000(benchmark::State &state)
{
    previewOf(state, readCsv(csvBytes(), importReadOptions()));
}
BENCHMARK(previewCsv5000)->Unit(benchmark::kMillisecond);

void previewXlsx5000(benchmark::State &state)
{
    previewOf(state, readXlsx(xlsxBytes(), importReadOptions()));
}
BENCHMARK(previewXlsx5000)->Unit(benchmark::kMillisecond);

void previewByNames5000(benchmark::State &state)
{
    previewOf(state, readCsv(csvNamesOnly(), importReadOptions()));
}
BENCHMARK(previewByNames5000)->Unit(benchmark::kMillisecond);

// The whole of what the sheet does with a file: read, then preview.
void readAndPreviewXlsx5000(benchmark::State &state)
{
    for (auto _ : state) {
        const SheetRows cells = readXlsx(xlsxBytes(), importReadOptions());
        benchmark::DoNotOptimize(buildPreviewRows(importTable(cells), classStudents(), 100, kClassRow));
    }
}
BENCHMARK(readAndPreviewXlsx5000)->Unit(benchmark::kMillisecond);

} // namespace
