#pragma once
// What the import benchmarks share for reading workbooks: the 50,000 x 10 sheet of students
// (every cell a shared string, as office programs write them), workbooks of any rows, the floor
// reader ours is measured against, and the peak memory of a read.

#include "paired_rounds.h"
#include "services/spreadsheet/spreadsheet_reader.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

namespace qb::bench {

inline constexpr int kWideRows = 50'000;

inline const QStringList &studentHeaders()
{
    static const QStringList headers = {"Class Name",    "Student Name", "Roll Number", "Admission Number", "Aadhaar Number",
                                        "Date of Birth", "Father Name",  "Mother Name", "Mobile",           "Parent Email"};
    return headers;
}

inline QStringList studentCells(int i)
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

// A workbook of the header row and rows cells(0) ... cells(rows - 1): the header's cells and
// the data cells of the columns shared(column) picks are shared strings, the others number
// cells.
inline QByteArray workbookOf(const QStringList &headers, int rows, const std::function<QStringList(int)> &cells,
                             const std::function<bool(int column)> &shared)
{
    QByteArray strings;
    QByteArray sheet;
    int count = 0;
    const auto addRow = [&](int r, const QStringList &row, bool header) {
        sheet += "<row r=\"" + QByteArray::number(r) + "\">";
        for (int c = 0; c < row.size(); ++c) {
            const QByteArray ref = spreadsheet::columnLetters(c).toLatin1() + QByteArray::number(r);
            if (header || shared(c)) {
                strings += "<si><t>" + row.at(c).toHtmlEscaped().toUtf8() + "</t></si>";
                sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(count++) + "</v></c>";
            } else {
                sheet += "<c r=\"" + ref + "\"><v>" + row.at(c).toUtf8() + "</v></c>";
            }
        }
        sheet += "</row>";
    };
    addRow(1, headers, true);
    for (int i = 0; i < rows; ++i)
        addRow(i + 2, cells(i), false);
    const QByteArray ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    return spreadsheet::writeZip(
        {{"xl/workbook.xml", "<workbook xmlns=\"" + ns + "\"/>"},
         {"xl/sharedStrings.xml", "<sst xmlns=\"" + ns + "\">" + strings + "</sst>"},
         {"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + ns + "\"><sheetData>" + sheet + "</sheetData></worksheet>"}});
}

// The 50,000 x 10 workbook of students, all shared strings.
inline const QByteArray &wideWorkbook()
{
    static const QByteArray bytes = workbookOf(studentHeaders(), kWideRows, studentCells, [](int) { return true; });
    return bytes;
}

// The column of a cell reference ("C12" is 2), from its letters; none without letters.
inline std::optional<int> floorColumn(QStringView reference)
{
    int column = 0;
    qsizetype letters = 0;
    for (; letters < reference.size() && reference[letters].isLetter(); ++letters)
        column = column * 26 + (reference[letters].toUpper().unicode() - u'A' + 1);
    if (letters == 0)
        return std::nullopt;
    return column - 1;
}

// The floor a workbook reader is measured against, some 60 lines of QuaZip and QXmlStreamReader:
// the shared strings and the sheet inflated whole, the strings read into a list, each row a
// list of its cells (by reference, gaps empty) handed to onRow. No limits, checks or options.
template <typename OnRow>
void floorReadXlsx(const QByteArray &bytes, OnRow &&onRow)
{
    QByteArray archive = bytes;
    QBuffer buffer(&archive);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        return;
    const auto part = [&zip](const QString &name) {
        QByteArray out;
        if (zip.setCurrentFile(name)) {
            QuaZipFile file(&zip);
            if (file.open(QIODevice::ReadOnly))
                out = file.readAll();
        }
        return out;
    };
    QStringList shared;
    {
        QXmlStreamReader xml(part(QStringLiteral("xl/sharedStrings.xml")));
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
                shared.push_back(xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed());
        }
    }
    QXmlStreamReader xml(part(QStringLiteral("xl/worksheets/sheet1.xml")));
    QStringList row;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && xml.name() == u"c") {
            const QXmlStreamAttributes attributes = xml.attributes();
            const std::optional<int> column = floorColumn(attributes.value(QStringLiteral("r")));
            const bool isShared = attributes.value(QStringLiteral("t")) == u"s";
            QString value = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            if (isShared) {
                const int index = value.toInt();
                value = index >= 0 && index < shared.size() ? shared.at(index) : QString();
            }
            if (!column)
                continue;
            if (*column >= row.size())
                row.resize(*column + 1);
            row[*column] = std::move(value);
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"row") {
            onRow(row);
            row.clear();
        }
    }
}

namespace detail {

inline qint64 statusKilobytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace detail

// How far the resident set grows above what it held before while read() runs: read() runs once
// in a forked child, whose peak (VmHWM) is reset first. What the benchmark built before (the
// workbook's bytes) is not counted. -1 when the peak cannot be reset.
template <typename Read>
qint64 peakGrowthBytes(Read &&read)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        malloc_trim(0);
        qint64 growth = -1;
        if (FILE *clear = std::fopen("/proc/self/clear_refs", "w")) {
            const bool reset = std::fputs("5", clear) >= 0;
            if (std::fclose(clear) == 0 && reset) {
                const qint64 before = detail::statusKilobytes("VmRSS:");
                read();
                growth = (detail::statusKilobytes("VmHWM:") - before) * 1024;
            }
        }
        const ssize_t written = write(fds[1], &growth, sizeof growth);
        _exit(written == sizeof growth ? 0 : 1);
    }
    close(fds[1]);
    qint64 growth = -1;
    if (child < 0 || ::read(fds[0], &growth, sizeof growth) != sizeof growth)
        growth = -1;
    close(fds[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return growth;
}

inline void reportPeak(benchmark::State &state, qint64 growth, qint64 cells)
{
    state.counters["peak_bytes_per_cell"] = growth < 0 ? -1.0 : double(growth) / double(cells);
}

// Our reader and the floor over a workbook, as benchmarks: the rows handed to a sink that
// counts them (an importer taking each row), ours gathered into rows as the imports' screens
// keep them, and the floor. Each reports its peak growth per cell.
inline void readWorkbookStreamed(benchmark::State &state, const QByteArray &workbook,
                                 const spreadsheet::SheetReadOptions &options, qint64 cells)
{
    qint64 seen = 0;
    const auto read = [&] {
        spreadsheet::readXlsx(workbook, options, [&seen](spreadsheet::SheetRow &row) { seen += row.size(); });
    };
    reportPeak(state, peakGrowthBytes(read), cells);
    for (auto _ : state)
        read();
    benchmark::DoNotOptimize(seen);
    state.SetItemsProcessed(state.iterations() * cells);
}

inline void readWorkbookGathered(benchmark::State &state, const QByteArray &workbook,
                                 const spreadsheet::SheetReadOptions &options, qint64 cells)
{
    const auto read = [&] { benchmark::DoNotOptimize(spreadsheet::readXlsx(workbook, options)); };
    reportPeak(state, peakGrowthBytes(read), cells);
    for (auto _ : state)
        read();
    state.SetItemsProcessed(state.iterations() * cells);
}

// The floor's peak, then our streamed read and the floor in turns (a different one first each
// round), after the rows of the two are compared; run once (Iterations(1)).
inline void readWorkbookFloor(benchmark::State &state, const QByteArray &workbook,
                              const spreadsheet::SheetReadOptions &options, qint64 cells)
{
    qint64 seen = 0;
    const auto read = [&] { floorReadXlsx(workbook, [&seen](const QStringList &row) { seen += row.size(); }); };
    const auto ours = [&] {
        spreadsheet::readXlsx(workbook, options, [&seen](spreadsheet::SheetRow &row) { seen += row.size(); });
    };
    reportPeak(state, peakGrowthBytes(read), cells);
    QList<QStringList> floorRows;
    floorReadXlsx(workbook, [&floorRows](const QStringList &row) { floorRows.push_back(row); });
    const spreadsheet::SheetRows ourRows = spreadsheet::readXlsx(workbook, options);
    qsizetype differing = std::abs(floorRows.size() - ourRows.size());
    for (qsizetype r = 0; r < std::min(floorRows.size(), ourRows.size()); ++r)
        differing += floorRows.at(r) != ourRows.at(r);
    std::printf("rows differing between ours and the floor reader: %lld of %lld\n", static_cast<long long>(differing),
                static_cast<long long>(floorRows.size()));
    for (auto _ : state)
        comparePaired("50,000 x 10 workbook read, rows handed on as read", 9, ours,
                      "(QuaZip and QXmlStreamReader, the rows handed on)", read, 1.0);
    benchmark::DoNotOptimize(seen);
    state.counters["rows_differing"] = double(differing);
}

} // namespace qb::bench
