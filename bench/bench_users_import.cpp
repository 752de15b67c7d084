// The staff and student import over a 5,000-row sheet: reading it as CSV and as an XLSX
// workbook (shared strings, as office programs write them), then the automatic mapping, the
// rows to send and the class matching against 60 classes. Beside them, writing a 50,000 x 10
// sheet as CSV (every cell quoted, as the export does): our writer, the way it joined cells
// before (a temporary per field), and the floor of one reserved std::string and one fwrite.
// Run in a Release build: bench/bench_users_import

#include "screens/administration/class_matching.h"
#include "screens/administration/users_import_rules.h"
#include "services/spreadsheet/csv_writer.h"
#include "services/spreadsheet/spreadsheet_reader.h"
#include "shared_string_workbook.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <cstdio>
#include <string>

using namespace qb;
using namespace qb::spreadsheet;

namespace {

constexpr int kRows = 5'000;
constexpr int kWriteRows = 50'000;

const QStringList kHeaders = {"Class Name",    "Student Name", "Roll Number", "Admission Number", "Aadhaar Number",
                              "Date of Birth", "Father Name",  "Mother Name", "Mobile",           "Parent Email"};

QStringList rowCells(int i)
{
    static const char *const classes[] = {"Class 10 - A", "10th B", "X-C", "UKG", "Nursery Rose", "Class 1", "5th A", "Grade 7"};
    return {QString::fromLatin1(classes[i % 8]),
            QStringLiteral("Student %1").arg(i),
            QString::number(i % 60 + 1),
            QStringLiteral("ADM-%1").arg(i),
            QStringLiteral("1234%1").arg(10000000 + i),
            QStringLiteral("2015-04-10"),
            QStringLiteral("Father %1").arg(i),
            QStringLiteral("Mother %1").arg(i),
            QString::number(9000000000LL + i),
            QStringLiteral("parent%1@example.com").arg(i)};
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
    static const QByteArray bytes = bench::sharedStringWorkbook(kHeaders, kRows, rowCells);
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

const std::vector<QStringList> &writeRows()
{
    static const std::vector<QStringList> rows = [] {
        std::vector<QStringList> out;
        out.reserve(kWriteRows);
        for (int i = 0; i < kWriteRows; ++i) {
            QStringList cells = rowCells(i);
            if (i % 10 == 0)
                cells[6] += QStringLiteral(" \"Jr\", Sr");
            out.push_back(cells);
        }
        return out;
    }();
    return rows;
}

// The file the writes go to: nothing is kept, so the disk does not enter the figures.
FILE *sink()
{
    static FILE *file = std::fopen("/dev/null", "wb");
    return file;
}

void writeCsv50000(benchmark::State &state)
{
    const auto &rows = writeRows();
    for (auto _ : state) {
        QString text;
        text.reserve(qsizetype(kWriteRows) * 160);
        appendCsvLine(text, kHeaders, false);
        for (const QStringList &cells : rows)
            appendCsvLine(text, cells, true);
        const QByteArray bytes = text.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), sink());
    }
    state.SetItemsProcessed(state.iterations() * kWriteRows);
}
BENCHMARK(writeCsv50000)->Unit(benchmark::kMillisecond);

// How the writer joined a line before: a copy, a replace and two concatenations per field.
void writeCsvTemporaries50000(benchmark::State &state)
{
    const auto quotedCopy = [](const QString &cell) {
        QString out = cell;
        out.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + out + QLatin1Char('"');
    };
    const auto &rows = writeRows();
    for (auto _ : state) {
        QString text = kHeaders.join(u',') + u'\n';
        for (const QStringList &cells : rows) {
            QString line;
            for (qsizetype i = 0; i < cells.size(); ++i) {
                if (i > 0)
                    line += QLatin1Char(',');
                line += quotedCopy(cells.at(i));
            }
            text += line + QLatin1Char('\n');
        }
        const QByteArray bytes = text.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), sink());
    }
    state.SetItemsProcessed(state.iterations() * kWriteRows);
}
BENCHMARK(writeCsvTemporaries50000)->Unit(benchmark::kMillisecond);

// The floor: the cells already UTF-8, one reserved std::string, one fwrite.
void writeCsvFloor50000(benchmark::State &state)
{
    std::vector<std::vector<std::string>> rows;
    for (const QStringList &cells : writeRows()) {
        std::vector<std::string> row;
        for (const QString &cell : cells)
            row.push_back(cell.toStdString());
        rows.push_back(std::move(row));
    }
    for (auto _ : state) {
        std::string text;
        text.reserve(size_t(kWriteRows) * 160);
        text += ss(kHeaders.join(u',')) + '\n';
        for (const auto &row : rows) {
            for (size_t i = 0; i < row.size(); ++i) {
                if (i > 0)
                    text += ',';
                text += '"';
                for (const char c : row[i]) {
                    if (c == '"')
                        text += '"';
                    text += c;
                }
                text += '"';
            }
            text += '\n';
        }
        std::fwrite(text.data(), 1, text.size(), sink());
    }
    state.SetItemsProcessed(state.iterations() * kWriteRows);
}
BENCHMARK(writeCsvFloor50000)->Unit(benchmark::kMillisecond);

} // namespace
