// Writing a 50,000 x 10 sheet of students (every tenth row with quotes and a comma in a cell),
// each against its floor in the same run:
//   CSV (every cell quoted, as the export writes it): the app's line writer against a plain
//   reserved-buffer writer of the same bytes from the same cells (each cell's UTF-8, its quotes
//   doubled, appended to one reserved QByteArray); and, for reference, against a writer that
//   does less (the cells encoded to UTF-8 before the clock starts);
//   XLSX (inline strings): the app's workbook writer against libxlsxwriter in its
//   constant-memory mode writing the same cells into one worksheet, when libxlsxwriter is
//   installed (Debian libxlsxwriter-dev; the benchmark only).
// Both sides of each pair start from the same rows of QStrings and end with the file's bytes
// written once, to /dev/null for CSV and to a file in a temporary folder for XLSX.
//
//   bench_sheet_writes [--rounds N]        Run it on a Release build.

#include "paired_rounds.h"
#include "screens/library/book_catalog_sheets.h"
#include "services/spreadsheet/csv_writer.h"
#include "sheet_read_bench.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#ifdef QB_HAVE_XLSXWRITER
#include <xlsxwriter.h>

#include <dlfcn.h>
#endif

#include <cstdio>
#include <string>
#include <vector>

using namespace qb;

namespace {

const QList<QStringList> &sheetRows()
{
    static const QList<QStringList> rows = [] {
        QList<QStringList> out;
        out.reserve(bench::kWideRows + 1);
        out.push_back(bench::studentHeaders());
        for (int i = 0; i < bench::kWideRows; ++i) {
            QStringList cells = bench::studentCells(i);
            if (i % 10 == 0)
                cells[6] += QStringLiteral(" \"Jr\", Sr");
            out.push_back(cells);
        }
        return out;
    }();
    return rows;
}

FILE *devNull()
{
    static FILE *file = std::fopen("/dev/null", "wb");
    return file;
}

// As the staff and student export writes its file: the lines joined into one reserved QString,
// then its UTF-8.
QByteArray appCsv()
{
    const QList<QStringList> &rows = sheetRows();
    QString text;
    text.reserve(qsizetype(rows.size()) * 160);
    spreadsheet::appendCsvLine(text, rows.constFirst(), false);
    for (qsizetype r = 1; r < rows.size(); ++r)
        spreadsheet::appendCsvLine(text, rows.at(r), true);
    return text.toUtf8();
}

QByteArray floorCsv()
{
    const QList<QStringList> &rows = sheetRows();
    QByteArray bytes;
    bytes.reserve(qsizetype(rows.size()) * 160);
    bytes += rows.constFirst().join(QLatin1Char(',')).toUtf8();
    bytes += '\n';
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList &cells = rows.at(r);
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (c > 0)
                bytes += ',';
            bytes += '"';
            QByteArray cell = cells.at(c).toUtf8();
            if (cell.contains('"'))
                cell.replace("\"", "\"\"");
            bytes += cell;
            bytes += '"';
        }
        bytes += '\n';
    }
    return bytes;
}

// Less than the app's work, for reference: the cells' UTF-8 is made before the clock starts,
// then one reserved std::string is filled byte by byte.
std::string preEncodedCsv(const std::vector<std::vector<std::string>> &rows)
{
    std::string text;
    text.reserve(rows.size() * 160);
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::vector<std::string> &row = rows[r];
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                text += ',';
            if (r == 0) {
                text += row[c];
                continue;
            }
            text += '"';
            for (const char ch : row[c]) {
                if (ch == '"')
                    text += '"';
                text += ch;
            }
            text += '"';
        }
        text += '\n';
    }
    return text;
}

void writeOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), devNull());
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
}

#ifdef QB_HAVE_XLSXWRITER
// libxlsxwriter is opened with its own scope: it brings the system's minizip, whose functions
// have the names of the copy inside QuaZip, and linked into the program they would stand in for
// QuaZip's own.
struct Xlsxwriter
{
    decltype(&workbook_new_opt) newWorkbook = nullptr;
    decltype(&workbook_add_worksheet) addWorksheet = nullptr;
    decltype(&worksheet_write_string) writeString = nullptr;
    decltype(&workbook_close) close = nullptr;

    static const Xlsxwriter &get()
    {
        static const Xlsxwriter x = [] {
            Xlsxwriter f;
            void *library = dlopen("libxlsxwriter.so.4", RTLD_NOW | RTLD_LOCAL);
            if (!library)
                return f;
            f.newWorkbook = reinterpret_cast<decltype(&workbook_new_opt)>(dlsym(library, "workbook_new_opt"));
            f.addWorksheet = reinterpret_cast<decltype(&workbook_add_worksheet)>(dlsym(library, "workbook_add_worksheet"));
            f.writeString = reinterpret_cast<decltype(&worksheet_write_string)>(dlsym(library, "worksheet_write_string"));
            f.close = reinterpret_cast<decltype(&workbook_close)>(dlsym(library, "workbook_close"));
            return f;
        }();
        return x;
    }
    bool loaded() const { return newWorkbook && addWorksheet && writeString && close; }
};

void libxlsxwriterSheet(const QString &path, const QString &tmp)
{
    const Xlsxwriter &x = Xlsxwriter::get();
    const QByteArray file = path.toLocal8Bit();
    const QByteArray tmpdir = tmp.toLocal8Bit();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char *>(tmpdir.constData());
    lxw_workbook *workbook = x.newWorkbook(file.constData(), &options);
    lxw_worksheet *sheet = x.addWorksheet(workbook, "Books");
    const QList<QStringList> &rows = sheetRows();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList &cells = rows.at(r);
        for (qsizetype c = 0; c < cells.size(); ++c)
            x.writeString(sheet, lxw_row_t(r), lxw_col_t(c), cells.at(c).toUtf8().constData(), nullptr);
    }
    if (x.close(workbook) != LXW_NO_ERROR)
        std::fprintf(stderr, "libxlsxwriter could not write %s\n", file.constData());
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int rounds = 9;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
    }
    sheetRows();

    if (appCsv() != floorCsv()) {
        std::fprintf(stderr, "the CSV writers disagree\n");
        return 1;
    }
    std::printf("CSV bytes: %lld\n", static_cast<long long>(appCsv().size()));
    bench::comparePaired(
        "CSV write, 50,000 x 10, every cell quoted", rounds, [] { writeOut(appCsv()); },
        "(reserved QByteArray of each cell's toUtf8, quotes doubled)", [] { writeOut(floorCsv()); }, 1.2);
    std::vector<std::vector<std::string>> encoded;
    for (const QStringList &cells : sheetRows()) {
        std::vector<std::string> row;
        for (const QString &cell : cells)
            row.push_back(cell.toStdString());
        encoded.push_back(std::move(row));
    }
    if (preEncodedCsv(encoded) != appCsv().toStdString()) {
        std::fprintf(stderr, "the pre-encoded CSV writer disagrees\n");
        return 1;
    }
    bench::comparePaired(
        "CSV write, the same, against cells already in UTF-8", rounds, [] { writeOut(appCsv()); },
        "(std::string filled byte by byte from cells encoded beforehand)",
        [&] {
            const std::string text = preEncodedCsv(encoded);
            std::fwrite(text.data(), 1, text.size(), devNull());
        },
        0);

    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.xlsx"));
    const auto appXlsx = [&] { writeFile(ours, books::bookWorkbook(books::bookWorksheetXml(sheetRows()))); };
#ifdef QB_HAVE_XLSXWRITER
    const QString theirs = dir.filePath(QStringLiteral("libxlsxwriter.xlsx"));
    const auto floorXlsx = [&] { libxlsxwriterSheet(theirs, dir.path()); };
    if (!Xlsxwriter::get().loaded()) {
        std::fprintf(stderr, "libxlsxwriter.so.4 could not be opened\n");
        return 1;
    }
    appXlsx();
    floorXlsx();
    std::printf("XLSX bytes: ours %lld, libxlsxwriter %lld\n", static_cast<long long>(QFile(ours).size()),
                static_cast<long long>(QFile(theirs).size()));
    bench::comparePaired("XLSX write, 50,000 x 10, inline strings", rounds, appXlsx,
                         "(libxlsxwriter, constant-memory mode)", floorXlsx, 1.0);
#else
    QElapsedTimer clock;
    clock.start();
    appXlsx();
    std::printf("XLSX write: libxlsxwriter is not installed (Debian libxlsxwriter-dev), so there is no floor;\n"
                "  ours alone: %.1f ms\n", double(clock.nsecsElapsed()) / 1e6);
#endif
    return 0;
}
