// The book catalogue's workbooks over 5,000 books: writing the export workbook, reading it back
// into rows with the book reader, and the whole import of that file (read, then the import rows
// with their workspace keys).
// Run in a Release build: bench/bench_book_catalog
// Unpaired: a floor doing the same work (the same workbook bytes written, and the same rows read
// back, with QuaZip and Qt's XML classes) is not written yet, so Google Benchmark's time per run
// is printed alone, with no ratio.

#include "screens/library/book_catalog_sheets.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

using namespace qb;
using namespace qb::books;

namespace {

constexpr int kBooks = 5'000;

const std::vector<Json> &catalogue()
{
    static const std::vector<Json> books = [] {
        static const char *const categories[] = {"Fiction", "Biography", "Science", "Reference", "Folk Tales", "Mathematics"};
        std::vector<Json> list;
        list.reserve(kBooks);
        for (int i = 0; i < kBooks; ++i) {
            Json book = Json::object();
            book["id"] = i + 1;
            book["title"] = ss(QStringLiteral("Book %1: Stories & Tales of the \"Old\" Town").arg(i + 1));
            book["accession_no"] = ss(QStringLiteral("LIB-%1").arg(i + 1, 5, 10, QLatin1Char('0')));
            book["isbn"] = ss(QStringLiteral("978%1").arg(8100000000LL + i));
            book["author"] = ss(QStringLiteral("Author %1").arg(i % 400));
            book["category_name"] = categories[i % 6];
            book["unit_cost"] = 150 + i % 500;
            book["total_copies"] = 1 + i % 5;
            book["available_copies"] = i % 3;
            list.push_back(std::move(book));
        }
        return list;
    }();
    return books;
}

void writeExport5000(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bookExportXlsx(catalogue()));
    state.SetItemsProcessed(state.iterations() * kBooks);
}
BENCHMARK(writeExport5000)->Unit(benchmark::kMillisecond);

void readExportBack5000(benchmark::State &state)
{
    const QByteArray workbook = bookExportXlsx(catalogue());
    for (auto _ : state)
        benchmark::DoNotOptimize(bookXlsxRows(workbook));
    state.SetItemsProcessed(state.iterations() * kBooks);
}
BENCHMARK(readExportBack5000)->Unit(benchmark::kMillisecond);

void importExportFile5000(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book_catalog_export.xlsx"));
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(bookExportXlsx(catalogue())) < 0) {
        state.SkipWithError("the workbook could not be written");
        return;
    }
    file.close();
    for (auto _ : state)
        benchmark::DoNotOptimize(readBookImportRows(path));
    state.SetItemsProcessed(state.iterations() * kBooks);
}
BENCHMARK(importExportFile5000)->Unit(benchmark::kMillisecond);

} // namespace
