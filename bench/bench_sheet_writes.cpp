// Writing sheets, each against its floor in the same run.
//   The staff and student export, from the records as the backend sends them (JSON), at
//   50,000 and 1,000,000 students and 50,000 staff: the app's export (each cell read from its
//   record and written into the file, as the export's worker does it) against a plain
//   one-pass writer of the same bytes from the same records, written here apart from the app:
//   each cell found by its keys with nlohmann's find, the class joined with its section
//   unless it names it, the UTF-8 and quotes written straight into a 256 KB buffer that goes
//   to a QSaveFile whenever it fills. Besides the times it prints the cost of a row at each
//   size.
// Then sheets of students as rows of QStrings (10 columns; every tenth row with quotes and a
// comma in a cell, every seventh with a name in Devanagari):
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
// Both sides of each pair start from the same records or the same rows of QStrings and end with
// the file written to a temporary folder; the files are compared (the same bytes; a workbook's
// entries compared part by part, as their time stamps differ) before anything is timed.
//
//   bench_sheet_writes [--rounds N] [--export-only]        Run it on a Release build.

#include "core/work_progress.h"
#include "paired_rounds.h"
#include "screens/administration/users_export.h"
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

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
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

// The cost of a row, the app's and the floor's, from the medians of processor time of rounds
// more runs of each, in turns; added to appUs and floorUs.
void addRowCosts(int rounds, double rows, const std::function<void()> &app, const std::function<void()> &floor,
                 std::vector<double> &appUs, std::vector<double> &floorUs)
{
    std::vector<double> appCpu, floorCpu;
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const bool appSide = (round + side) % 2 == 0;
            const double start = bench::processorMs();
            (appSide ? app : floor)();
            (appSide ? appCpu : floorCpu).push_back(bench::processorMs() - start);
        }
    }
    appUs.push_back(bench::spreadOf(appCpu).median * 1000 / rows);
    floorUs.push_back(bench::spreadOf(floorCpu).median * 1000 / rows);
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
// The floors' file: a 256 KB buffer that goes to a QSaveFile whenever it fills.
class FloorFile
{
public:
    explicit FloorFile(const QString &path) : m_file(path), m_buffer(256 * 1024) { m_file.open(QIODevice::WriteOnly); }

    // Where the next bytes go, with room for at least bytes more; wrote(end) says where they end.
    char *room(size_t bytes)
    {
        if (m_used + bytes > m_buffer.size()) {
            flush();
            if (bytes > m_buffer.size())
                m_buffer.resize(bytes);
        }
        return m_buffer.data() + m_used;
    }
    void wrote(const char *end) { m_used = size_t(end - m_buffer.data()); }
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

class FloorCsv
{
public:
    explicit FloorCsv(const QString &path) : m_file(path) {}

    void line(const QStringList &cells, bool quoted)
    {
        size_t most = size_t(cells.size()) + 1;
        for (const QString &cell : cells)
            most += 3 * size_t(cell.size()) + 2;
        char *to = m_file.room(most);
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
        m_file.wrote(to);
    }
    void commit() { m_file.commit(); }

private:
    FloorFile m_file;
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

// ---- The export from records ------------------------------------------------------------

// Students as the backend sends them, with more keys than the export takes: now and then a key
// in camel case, a number, quotes and a comma, a name in Devanagari, a class that already names
// its section; each with its parent's map.
std::vector<Json> exportStudents(int count)
{
    static const char *const first[] = {"Aarav", "Meera", "Kabir", "Asha", "Zoya", "Rohan", "Diya", "Vivaan", "Ishita", "Arjun"};
    static const char *const last[] = {"Sharma", "Verma", "Rao", "Khan", "Patel", "Nair", "Singh", "Gupta", "Iyer", "Das"};
    std::vector<Json> rows;
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const std::string surname = last[(i / 10) % 10];
        const std::string level = std::to_string(i % 12 + 1);
        const std::string section(1, char('A' + i % 4));
        Json row = Json::object();
        row["id"] = i + 1;
        row["name"] = std::string(first[i % 10]) + " " + surname + " " + std::to_string(i) + (i % 10 == 0 ? " \"Jr\", Sr" : "");
        row["class_id"] = i % 48 + 1;
        row["class_name"] = i % 9 == 0 ? "Class " + level + " - " + section : "Class " + level;
        row["section"] = section;
        row[i % 5 == 0 ? "rollNo" : "roll_no"] = i % 60 + 1;
        row["admission_number"] = "ADM" + std::to_string(100000 + i);
        row["aadhaar_number"] = std::to_string(400000000000LL + i);
        row["date_of_birth"] = "2012-06-03";
        row["gender"] = i % 2 ? "female" : "male";
        row["father_name"] = "Ravi " + surname;
        row["mother_name"] = i % 7 == 0 ? "सीता देवी " + std::to_string(i) : "Meera " + surname;
        row["profile_photo_url"] = nullptr;
        row["parent"] = Json{{"id", 500000 + i},
                             {"name", "Ravi " + surname},
                             {"phone", "98765" + std::to_string(10000 + i % 90000)},
                             {"email", "parent" + std::to_string(i) + "@example.com"}};
        rows.push_back(std::move(row));
    }
    return rows;
}

// Staff of every role: a teacher's subject and class, a driver's vehicle under its short key,
// the fee flag, a phone now and then a number.
std::vector<Json> exportStaff(int count)
{
    static const char *const roles[] = {"teacher", "receptionist", "office_executive", "librarian", "hostel_warden",
                                        "security_guard", "accountant", "driver", "admin"};
    std::vector<Json> rows;
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const std::string role = roles[i % 9];
        Json row = Json::object();
        row["id"] = i + 1;
        row["role"] = role;
        row["name"] = "Staff " + std::to_string(i) + (i % 10 == 0 ? " \"Jr\", Sr" : "");
        row["email"] = "staff" + std::to_string(i) + "@example.com";
        if (i % 4 == 0)
            row["phone"] = 9876500000LL + i;
        else
            row["phone"] = std::to_string(9876500000LL + i);
        if (role == "teacher") {
            row["subject"] = i % 7 == 0 ? "गणित" : "Mathematics";
            row["class_name"] = "Class " + std::to_string(i % 12 + 1);
            row["section"] = std::string(1, char('A' + i % 4));
            row["can_access_fees"] = i % 2 == 0;
        }
        if (role == "driver")
            row["vehicle_no"] = "DL-" + std::to_string(1000 + i % 9000);
        row["dateOfBirth"] = "1985-01-15";
        rows.push_back(std::move(row));
    }
    return rows;
}

// The floor: a plain one-pass writer of the export from the records.
class FloorExport
{
public:
    FloorExport(const QString &path, bool studentMode) : m_file(path)
    {
        const char *const students[] = {"name",          "class_name",  "section",     "roll_no",      "admission_number", "aadhaar_number",
                                        "date_of_birth", "father_name", "mother_name", "parent_phone", "parent_email"};
        const char *const staff[] = {"role", "name", "email", "phone", "subject", "date_of_birth", "class_name", "vehicle_number",
                                     "can_access_fees"};
        for (const char *name : studentMode ? std::vector<const char *>(std::begin(students), std::end(students))
                                            : std::vector<const char *>(std::begin(staff), std::end(staff))) {
            Column column;
            const std::string key = name;
            column.kind = key == "class_name" ? Kind::className : key == "parent_phone" ? Kind::parentPhone
                                                              : key == "parent_email" ? Kind::parentEmail : Kind::plain;
            if (key == "vehicle_number") {
                column.keys = {"vehicle_number", "vehicle_no"};
            } else {
                // The key, and its camel-case form when it differs.
                std::string camel;
                for (size_t i = 0; i < key.size(); ++i) {
                    if (key[i] == '_' && i + 1 < key.size() && key[i + 1] >= 'a' && key[i + 1] <= 'z')
                        camel += char(key[++i] - 'a' + 'A');
                    else
                        camel += key[i];
                }
                column.keys = {key};
                if (camel != key)
                    column.keys.push_back(camel);
            }
            m_columns.push_back(std::move(column));
            m_header.push_back(key);
        }
    }

    void write(const std::vector<Json> &rows)
    {
        char *to = m_file.room(1024);
        for (size_t c = 0; c < m_header.size(); ++c) {
            if (c > 0)
                *to++ = ',';
            for (const char ch : m_header[c])
                *to++ = ch;
        }
        *to++ = '\n';
        m_file.wrote(to);
        std::string joined;
        for (const Json &row : rows) {
            const auto parent = row.find("parent");
            const bool parentMap = parent != row.end() && parent->is_object();
            for (size_t c = 0; c < m_columns.size(); ++c) {
                const Column &column = m_columns[c];
                std::string_view text;
                if ((column.kind == Kind::parentPhone || column.kind == Kind::parentEmail) && parentMap) {
                    text = textOf(valueOf(*parent, column.kind == Kind::parentPhone ? m_phoneKey : m_emailKey));
                } else if (column.kind == Kind::className) {
                    text = classText(row, joined);
                } else {
                    text = textOf(valueOf(row, column.keys));
                }
                char *cell = m_file.room(2 * text.size() + 3);
                if (c > 0)
                    *cell++ = ',';
                *cell++ = '"';
                for (const char ch : text) {
                    if (ch == '"')
                        *cell++ = '"';
                    *cell++ = ch;
                }
                *cell++ = '"';
                m_file.wrote(cell);
            }
            char *end = m_file.room(1);
            *end++ = '\n';
            m_file.wrote(end);
        }
        m_file.commit();
    }

private:
    enum class Kind { plain, parentPhone, parentEmail, className };
    struct Column
    {
        Kind kind = Kind::plain;
        std::vector<std::string> keys;
    };

    static const Json *valueOf(const Json &object, const std::vector<std::string> &keys)
    {
        for (const std::string &key : keys) {
            const auto found = object.find(key);
            if (found != object.end() && !found->is_null())
                return &*found;
        }
        return nullptr;
    }

    std::string_view textOf(const Json *value)
    {
        if (!value)
            return {};
        if (value->is_string())
            return value->get_ref<const std::string &>();
        if (value->is_boolean())
            return value->get<bool>() ? "true" : "false";
        if (value->is_number_integer()) {
            const auto end = value->is_number_unsigned() ? std::to_chars(m_number, m_number + sizeof m_number, value->get<std::uint64_t>())
                                                         : std::to_chars(m_number, m_number + sizeof m_number, value->get<std::int64_t>());
            return std::string_view(m_number, size_t(end.ptr - m_number));
        }
        m_dumped = value->dump();
        return m_dumped;
    }

    static std::string_view trimmed(std::string_view text)
    {
        while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r')))
            text.remove_suffix(1);
        return text;
    }

    // The words of text: its runs of letters and digits, lower-cased as they are compared.
    static int words(std::string_view text, std::string_view *out, int most)
    {
        int n = 0;
        size_t i = 0;
        const auto word = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
        while (i < text.size() && n < most) {
            while (i < text.size() && !word(text[i]))
                ++i;
            const size_t start = i;
            while (i < text.size() && word(text[i]))
                ++i;
            if (i > start)
                out[n++] = text.substr(start, i - start);
        }
        return n;
    }

    static bool sameWord(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if ((a[i] | 0x20) != (b[i] | 0x20))
                return false;
        }
        return true;
    }

    // The class, joined with " - " and the section unless the class names it as whole words.
    std::string_view classText(const Json &row, std::string &joined)
    {
        const Json *value = valueOf(row, m_classKeys);
        const std::string_view name = trimmed(textOf(value));
        if (name.empty())
            return textOf(value);
        m_class.assign(name);
        const std::string_view className = m_class;
        const std::string_view section = trimmed(textOf(valueOf(row, m_sectionKey)));
        if (section.empty())
            return className;
        std::string_view have[16], wanted[16];
        const int haveCount = words(className, have, 16);
        const int wantedCount = words(section, wanted, 16);
        for (int start = 0; start + wantedCount <= haveCount; ++start) {
            int i = 0;
            while (i < wantedCount && sameWord(have[start + i], wanted[i]))
                ++i;
            if (i == wantedCount)
                return className;
        }
        joined.assign(className).append(" - ").append(section);
        return joined;
    }

    FloorFile m_file;
    std::vector<Column> m_columns;
    std::vector<std::string> m_header;
    const std::vector<std::string> m_classKeys{"class_name", "className"};
    const std::vector<std::string> m_sectionKey{"section"};
    const std::vector<std::string> m_phoneKey{"phone"};
    const std::vector<std::string> m_emailKey{"email"};
    char m_number[24];
    std::string m_dumped;
    std::string m_class;
};

// Times the export of rows against the floor, after comparing their files; false when they differ.
bool compareExport(const char *who, bool studentMode, const std::vector<Json> &rows, const QString &ours, const QString &floor,
                   int rounds, std::vector<double> &appRowUs, std::vector<double> &floorRowUs)
{
    const auto app = [&] {
        WorkProgress progress;
        writeExportFile(ours, studentMode, rows, &progress);
    };
    const auto plain = [&] { FloorExport(floor, studentMode).write(rows); };
    app();
    plain();
    const QByteArray written = fileBytes(ours);
    if (written.isEmpty() || written != fileBytes(floor)) {
        std::fprintf(stderr, "the %s exports disagree at %zu rows\n", who, rows.size());
        return false;
    }
    std::printf("%s export, %zu rows: %lld bytes, the same from both writers\n", who, rows.size(), static_cast<long long>(written.size()));
    const QByteArray what = QByteArray(who) + " export from the records, " + QByteArray::number(qlonglong(rows.size())) + " rows";
    bench::comparePaired(
        what.constData(), rounds, app,
        "(one pass from the same records: each cell found by its keys, its UTF-8 and quotes into a 256 KB buffer, "
        "written to a QSaveFile as it fills)",
        plain, 1.2);
    addRowCosts(rounds, double(rows.size()), app, plain, appRowUs, floorRowUs);
    std::printf("  a row: app %.3f us, floor %.3f us (median processor time)\n", appRowUs.back(), floorRowUs.back());
    std::fflush(stdout);
    return true;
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
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours"));
    const QString floor = dir.filePath(QStringLiteral("floor"));

    // The export from records first, each size's records made and freed in turn.
    {
        std::vector<double> appRowUs, floorRowUs;
        for (const int count : {50'000, 1'000'000}) {
            const std::vector<Json> students = exportStudents(count);
            if (!compareExport("Student", true, students, ours, floor, count < 100'000 ? 3 * rounds : rounds, appRowUs, floorRowUs))
                return 1;
        }
        std::printf("Export cost of a row at 1,000,000 students against 50,000: app %.2f x, floor %.2f x\n",
                    appRowUs.back() / appRowUs.front(), floorRowUs.back() / floorRowUs.front());
        std::vector<double> staffAppUs, staffFloorUs;
        if (!compareExport("Staff", false, exportStaff(50'000), ours, floor, 3 * rounds, staffAppUs, staffFloorUs))
            return 1;
    }
    if (args.contains(QLatin1String("--export-only")))
        return 0;

    sheetRows();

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
        addRowCosts(sizeRounds, rows, [&] { appCsv(ours, rows); }, [&] { floorCsv(floor, rows); }, appRowUs, floorRowUs);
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
