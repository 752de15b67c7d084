// Writing sheets of students (10 columns; every tenth row with quotes and a comma in a cell,
// every seventh with a name in Devanagari), each against its floor in the same run:
//   CSV (the header's cells plain, every other row's cells quoted, as the export writes them),
//   at 10,000, 50,000, 100,000 and 1,000,000 rows: the app's file writer against a plain
//   one-pass writer of the same bytes (each cell's UTF-8 and quoting written straight into a 256 KB buffer that goes to
//   a QSaveFile whenever it fills). Besides the times it prints the cost of a row at each size
//   and how far the resident memory rises while a file is written (a forked child's peak),
//   against the file's size.
//   XLSX (inline strings), at 50,000 rows: the app's workbook writer against a plain writer of
//   the same parts (the worksheet's XML made in one QByteArray with the same escapes, zipped by
//   QuaZip with the same entry settings), and, for reference only, libxlsxwriter in its
//   constant-memory mode writing the same cells (its own parts, so other bytes), when it is
//   installed (Debian libxlsxwriter-dev; the benchmark only).
// Both sides of each pair start from the same rows of QStrings and end with the file written
// to a temporary folder; the files are compared (the same bytes; a workbook's entries compared
// part by part, as their time stamps differ) before anything is timed.
//
//   bench_sheet_writes [--rounds N]        Run it on a Release build.

#include "paired_rounds.h"
#include "screens/library/book_catalog_sheets.h"
#include "services/spreadsheet/csv_writer.h"
#include "sheet_read_bench.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#ifdef QB_HAVE_XLSXWRITER
#include <xlsxwriter.h>

#include <dlfcn.h>
#endif

#include <cstdio>
#include <string>
#include <vector>

using namespace qb;

namespace {

constexpr int kSizes[] = {10'000, 50'000, 100'000, 1'000'000};

// The header row, then rows of students: as many as the largest size.
const QList<QStringList> &sheetRows()
{
    static const QList<QStringList> rows = [] {
        QList<QStringList> out;
        out.reserve(1'000'000 + 1);
        out.push_back(bench::studentHeaders());
        for (int i = 0; i < 1'000'000; ++i) {
            QStringList cells = bench::studentCells(i);
            if (i % 10 == 0)
                cells[6] += QStringLiteral(" \"Jr\", Sr");
            if (i % 7 == 0)
                cells[7] = QStringLiteral("सीता देवी %1").arg(i);
            out.push_back(cells);
        }
        return out;
    }();
    return rows;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ---- CSV -------------------------------------------------------------------------------

// As the staff and student export writes its file.
void appCsv(const QString &path, int rows)
{
    const QList<QStringList> &all = sheetRows();
    spreadsheet::CsvFileWriter file(path);
    file.writeLine(all.constFirst(), false);
    for (int r = 1; r <= rows; ++r)
        file.writeLine(all.at(r), true);
    file.commit();
}

// The floor: one pass over the cells, each one's UTF-8 written straight into a buffer with its
// quotes, the buffer written to a QSaveFile whenever it fills.
class FloorCsv
{
public:
    explicit FloorCsv(const QString &path) : m_file(path), m_buffer(256 * 1024) { m_file.open(QIODevice::WriteOnly); }

    void line(const QStringList &cells, bool quoted)
    {
        size_t most = size_t(cells.size()) + 1;
        for (const QString &cell : cells)
            most += 3 * size_t(cell.size()) + 2;
        if (m_used + most > m_buffer.size()) {
            flush();
            if (most > m_buffer.size())
                m_buffer.resize(most);
        }
        char *to = m_buffer.data() + m_used;
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (c > 0)
                *to++ = ',';
            if (quoted)
                *to++ = '"';
            const QString &cell = cells.at(c);
            const char16_t *p = QStringView(cell).utf16();
            const char16_t *const end = p + cell.size();
            for (; p < end; ++p) {
                const char32_t u = *p;
                if (u < 0x80) {
                    if (quoted && u == '"')
                        *to++ = '"';
                    *to++ = char(u);
                } else if (u < 0x800) {
                    *to++ = char(0xC0 | (u >> 6));
                    *to++ = char(0x80 | (u & 0x3F));
                } else if (u >= 0xD800 && u < 0xDC00 && p + 1 < end && p[1] >= 0xDC00 && p[1] < 0xE000) {
                    const char32_t code = 0x10000 + ((u - 0xD800) << 10) + (p[1] - 0xDC00);
                    ++p;
                    *to++ = char(0xF0 | (code >> 18));
                    *to++ = char(0x80 | ((code >> 12) & 0x3F));
                    *to++ = char(0x80 | ((code >> 6) & 0x3F));
                    *to++ = char(0x80 | (code & 0x3F));
                } else {
                    *to++ = char(0xE0 | (u >> 12));
                    *to++ = char(0x80 | ((u >> 6) & 0x3F));
                    *to++ = char(0x80 | (u & 0x3F));
                }
            }
            if (quoted)
                *to++ = '"';
        }
        *to++ = '\n';
        m_used = size_t(to - m_buffer.data());
    }
    void commit()
    {
        flush();
        if (!m_file.commit())
            std::fprintf(stderr, "the floor could not write %s\n", qPrintable(m_file.fileName()));
    }

private:
    void flush()
    {
        m_file.write(m_buffer.data(), qint64(m_used));
        m_used = 0;
    }

    QSaveFile m_file;
    std::vector<char> m_buffer;
    size_t m_used = 0;
};

void floorCsv(const QString &path, int rows)
{
    const QList<QStringList> &all = sheetRows();
    FloorCsv file(path);
    file.line(all.constFirst(), false);
    for (int r = 1; r <= rows; ++r)
        file.line(all.at(r), true);
    file.commit();
}

// ---- XLSX ------------------------------------------------------------------------------

const QByteArray kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// The floor's worksheet: rows and inline-string cells written into one QByteArray, the five
// characters XML escapes escaped and the rest encoded to UTF-8 straight into it (the students'
// cells hold no character XML refuses).
QByteArray floorWorksheet(const QList<QStringList> &rows)
{
    QByteArray xml = kDeclaration + "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    xml.reserve(qsizetype(rows.size()) * 800);
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QList<QByteArray> letters;
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &cells = rows.at(r);
        while (letters.size() < cells.size())
            letters.push_back(QByteArray(1, char('A' + letters.size())));
        const QByteArray number = QByteArray::number(r + 1);
        xml += "<row r=\"" + number + "\">";
        for (qsizetype c = 0; c < cells.size(); ++c) {
            xml += "<c r=\"" + letters.at(c) + number + "\" t=\"inlineStr\"><is><t>";
            const QString &text = cells.at(c);
            const qsizetype start = xml.size();
            xml.resize(start + 6 * text.size()); // the most it can take: &quot; for every character
            char *to = xml.data() + start;
            const char16_t *p = QStringView(text).utf16();
            const char16_t *const end = p + text.size();
            while (p < end) {
                const char16_t ch = *p;
                if (ch >= 0x80) {
                    const char16_t *const run = p;
                    while (p < end && *p >= 0x80)
                        ++p;
                    to = utf8.appendToBuffer(to, QStringView(run, p - run));
                    continue;
                }
                const char *escape = ch == u'&' ? "&amp;" : ch == u'<' ? "&lt;" : ch == u'>' ? "&gt;" : ch == u'"' ? "&quot;"
                                                          : ch == u'\'' ? "&apos;" : nullptr;
                if (escape) {
                    while (*escape)
                        *to++ = *escape++;
                } else {
                    *to++ = char(ch);
                }
                ++p;
            }
            xml.truncate(to - xml.constData());
            xml += "</t></is></c>";
        }
        xml += "</row>";
    }
    xml += "</sheetData></worksheet>";
    return xml;
}

// The floor's workbook: the worksheet and the four parts a workbook needs, zipped by QuaZip into
// the file, each entry an ordinary 0644 file of the time of writing.
void floorXlsx(const QString &path, const QList<QStringList> &rows)
{
    const QByteArray relationships = "http://schemas.openxmlformats.org/package/2006/relationships";
    const QByteArray office = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QList<QPair<QString, QByteArray>> parts = {
        {"[Content_Types].xml",
         kDeclaration + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                        "<Override PartName=\"/xl/workbook.xml\" "
                        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                        "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
                        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                        "</Types>"},
        {"_rels/.rels", kDeclaration + "<Relationships xmlns=\"" + relationships + "\"><Relationship Id=\"rId1\" Type=\"" +
                            office + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", kDeclaration + "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" +
                                office + "\"><sheets><sheet name=\"Books\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", kDeclaration + "<Relationships xmlns=\"" + relationships + "\"><Relationship Id=\"rId1\" Type=\"" +
                                           office + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", floorWorksheet(rows)},
    };
    QSaveFile file(path);
    QuaZip zip(&file);
    zip.setOsCode(3);
    zip.setUtf8Enabled(true);
    if (!file.open(QIODevice::WriteOnly) || !zip.open(QuaZip::mdCreate)) {
        std::fprintf(stderr, "the floor could not write %s\n", qPrintable(path));
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto &[name, data] : parts) {
        QuaZipNewInfo info(name);
        info.dateTime = now;
        info.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser |
                            QFileDevice::ReadGroup | QFileDevice::ReadOther);
        QuaZipFile entry(&zip);
        if (entry.open(QIODevice::WriteOnly, info)) {
            entry.write(data);
            entry.close();
        }
    }
    zip.close();
    file.commit();
}

// A workbook's entries in archive order: their names, bytes, and permissions.
QList<QPair<QString, QByteArray>> entriesOf(const QString &path)
{
    QList<QPair<QString, QByteArray>> entries;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return entries;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        zip.getCurrentFileInfo(&info);
        QuaZipFile entry(&zip);
        entry.open(QIODevice::ReadOnly);
        entries.push_back({info.name + QStringLiteral(" %1").arg(int(info.getPermissions()), 0, 8), entry.readAll()});
    }
    return entries;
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

void libxlsxwriterSheet(const QString &path, const QString &tmp, const QList<QStringList> &rows)
{
    const Xlsxwriter &x = Xlsxwriter::get();
    const QByteArray file = path.toLocal8Bit();
    const QByteArray tmpdir = tmp.toLocal8Bit();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char *>(tmpdir.constData());
    lxw_workbook *workbook = x.newWorkbook(file.constData(), &options);
    lxw_worksheet *sheet = x.addWorksheet(workbook, "Books");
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
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours"));
    const QString floor = dir.filePath(QStringLiteral("floor"));

    // The cost of a row at each size, the app's and the floor's, from the medians of processor time.
    std::vector<double> appRowUs, floorRowUs;
    for (const int rows : kSizes) {
        appCsv(ours, rows);
        floorCsv(floor, rows);
        const QByteArray written = fileBytes(ours);
        if (written.isEmpty() || written != fileBytes(floor)) {
            std::fprintf(stderr, "the CSV writers disagree at %d rows\n", rows);
            return 1;
        }
        const double fileMb = double(written.size()) / (1024 * 1024);
        std::printf("CSV, %d rows: %lld bytes, the same from both writers\n", rows, static_cast<long long>(written.size()));
        const QByteArray what = QByteArray("CSV write, ") + QByteArray::number(rows) + " x 10, the cells of every row but the header quoted";
        // Small files take a few milliseconds: more rounds keep their medians steady.
        const int sizeRounds = rows < 100'000 ? 3 * rounds : rounds;
        bench::comparePaired(
            what.constData(), sizeRounds, [&] { appCsv(ours, rows); },
            "(one pass: each cell's UTF-8 and quotes into a 256 KB buffer, written to a QSaveFile as it fills)",
            [&] { floorCsv(floor, rows); }, 1.1);
        // The per-row cost from a few more runs of each, in turns.
        std::vector<double> appCpu, floorCpu;
        for (int round = 0; round < sizeRounds; ++round) {
            for (int side = 0; side < 2; ++side) {
                const bool appSide = (round + side) % 2 == 0;
                const double start = bench::processorMs();
                if (appSide)
                    appCsv(ours, rows);
                else
                    floorCsv(floor, rows);
                (appSide ? appCpu : floorCpu).push_back(bench::processorMs() - start);
            }
        }
        appRowUs.push_back(bench::spreadOf(appCpu).median * 1000 / rows);
        floorRowUs.push_back(bench::spreadOf(floorCpu).median * 1000 / rows);
        const qint64 appPeak = bench::peakGrowthBytes([&] { appCsv(ours, rows); });
        const qint64 floorPeak = bench::peakGrowthBytes([&] { floorCsv(floor, rows); });
        std::printf("  a row: app %.3f us, floor %.3f us (median processor time)\n"
                    "  memory while writing: app +%.1f MB, floor +%.1f MB, for a file of %.1f MB: %.2f x the file (bound 1.5)\n",
                    appRowUs.back(), floorRowUs.back(), double(appPeak) / (1024 * 1024), double(floorPeak) / (1024 * 1024), fileMb,
                    double(appPeak) / (1024 * 1024) / fileMb);
        std::fflush(stdout);
    }
    std::printf("CSV cost of a row at 1,000,000 rows against 10,000: app %.2f x, floor %.2f x (bound 1.3)\n",
                appRowUs.back() / appRowUs.front(), floorRowUs.back() / floorRowUs.front());

    constexpr int kXlsxRows = 50'000;
    const QList<QStringList> xlsxRows = sheetRows().mid(0, kXlsxRows + 1);
    const QString oursXlsx = dir.filePath(QStringLiteral("ours.xlsx"));
    const QString floorXlsxPath = dir.filePath(QStringLiteral("floor.xlsx"));
    const auto appXlsx = [&] {
        spreadsheet::saveFileAtomically(oursXlsx, books::bookWorkbook(books::bookWorksheetXml(xlsxRows)));
    };
    const auto floorXlsxWrite = [&] { floorXlsx(floorXlsxPath, xlsxRows); };
    appXlsx();
    floorXlsxWrite();
    if (entriesOf(oursXlsx).isEmpty() || entriesOf(oursXlsx) != entriesOf(floorXlsxPath)) {
        std::fprintf(stderr, "the XLSX writers disagree\n");
        return 1;
    }
    std::printf("XLSX, %d rows: ours %lld bytes, floor %lld bytes; every part the same\n", kXlsxRows,
                static_cast<long long>(QFile(oursXlsx).size()), static_cast<long long>(QFile(floorXlsxPath).size()));
    bench::comparePaired("XLSX write, 50,000 x 10, inline strings", rounds, appXlsx,
                         "(the same parts: the worksheet's XML in one QByteArray, zipped by QuaZip into a QSaveFile)",
                         floorXlsxWrite, 1.0);
#ifdef QB_HAVE_XLSXWRITER
    if (Xlsxwriter::get().loaded()) {
        const QString theirs = dir.filePath(QStringLiteral("libxlsxwriter.xlsx"));
        std::vector<double> ms;
        for (int round = 0; round < rounds; ++round) {
            const double start = bench::processorMs();
            libxlsxwriterSheet(theirs, dir.path(), xlsxRows);
            ms.push_back(bench::processorMs() - start);
        }
        std::printf("  for reference, libxlsxwriter in constant-memory mode (its own parts, %lld bytes): processor time %.1f ms "
                    "median of %d\n",
                    static_cast<long long>(QFile(theirs).size()), bench::spreadOf(ms).median, rounds);
    }
#endif
    return 0;
}
