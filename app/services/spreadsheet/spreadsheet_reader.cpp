#include "services/spreadsheet/spreadsheet_reader.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <map>

namespace qb::spreadsheet {

namespace {

QString megabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024)) + QStringLiteral(" MB");
}

// ---- Rows ------------------------------------------------------------------------------

// The rows of one read, within its cell budget. Rows whose cells are all empty share one list
// per width, so a file of empty lines costs a list entry per line, not a list per line.
class RowGatherer
{
public:
    explicit RowGatherer(qint64 maxCells) : m_left(maxCells) {}

    // Claims cells for a row before they are made; fails the read when the budget is spent.
    void claim(qint64 cells)
    {
        if (cells > m_left)
            throw sheetTooLarge();
        m_left -= cells;
    }
    // Gives back the cells of a row that is dropped.
    void release(qint64 cells) { m_left += cells; }

    // Takes the row, leaving it empty; a row that shares the list of an earlier one is only
    // cleared, keeping its storage for the next.
    void add(SheetRow &row)
    {
        if (std::all_of(row.cbegin(), row.cend(), [](const QString &cell) { return cell.isEmpty(); })) {
            if (m_empty.size() == row.size()) {
                m_rows.push_back(m_empty);
                row.clear();
                return;
            }
            m_empty = row;
        }
        m_rows.push_back(std::move(row));
        row = SheetRow();
    }

    SheetRows take() { return std::move(m_rows); }

private:
    SheetRows m_rows;
    SheetRow m_empty;
    qint64 m_left;
};

// ---- CSV -------------------------------------------------------------------------------

SheetRows parseCsvText(const QString &text, const SheetReadOptions &options)
{
    RowGatherer rows(options.maxCells);
    SheetRow row;
    QString cell;
    bool inQuotes = false;
    // Lines as a text editor counts them, from 1: the line of the character at i, and the line
    // where the open quoted field began.
    qsizetype line = 1;
    qsizetype quoteLine = 0;
    bool firstRow = true;
    const auto endCell = [&] {
        rows.claim(1);
        row.push_back(options.trimCsvCells ? trimBlank(cell) : cell);
        cell.clear();
    };
    const auto endRow = [&] {
        endCell();
        const bool keep = !options.dropBlankCsvRows || (firstRow && options.keepFirstCsvRow) ||
                          !std::all_of(row.cbegin(), row.cend(), [](const QString &c) { return trimBlank(c).isEmpty(); });
        firstRow = false;
        if (keep) {
            rows.add(row);
        } else {
            rows.release(row.size());
            row.clear(); // keeps its storage for the next row
        }
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() == 0)
            throw SheetReadError(QStringLiteral("The file holds a NUL character (line %1).").arg(line));
        if (c == u'\n' || (c == u'\r' && (i + 1 == n || text.at(i + 1) != u'\n')))
            ++line;
        if (inQuotes) {
            if (c == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    cell.append(u'"');
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                cell.append(c);
            }
            continue;
        }
        if (c == u'"') {
            inQuotes = true;
            quoteLine = line;
        } else if (c == u',') {
            endCell();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') {
                ++i;
                ++line;
            }
            endRow();
        } else {
            cell.append(c);
        }
    }
    // Without this the rest of the file would become one cell, and its rows would vanish.
    if (inQuotes)
        throw SheetReadError(QStringLiteral("The file ends inside a quoted field (line %1).").arg(quoteLine));
    // A line end at the very end adds no row; an unterminated last line is a row.
    if (!cell.isEmpty() || !row.isEmpty() || (n > 0 && text.at(n - 1) != u'\n' && text.at(n - 1) != u'\r'))
        endRow();
    return rows.take();
}

// ---- ZIP -------------------------------------------------------------------------------

class Archive
{
public:
    Archive(const QByteArray &bytes, const SheetReadOptions &options) : m_bytes(bytes), m_options(options)
    {
        m_buffer.setBuffer(&m_bytes);
        m_zip.setIoDevice(&m_buffer);
        if (!m_zip.open(QuaZip::mdUnzip))
            throw SheetReadError(QStringLiteral("The file is not a valid XLSX workbook (not a ZIP archive)."));
        m_names = m_zip.getFileNameList();
    }
    ~Archive() { m_zip.close(); }

    const QStringList &names() const { return m_names; }
    bool has(const QString &name) const { return m_names.contains(name); }

    QByteArray read(const QString &name)
    {
        if (!m_zip.setCurrentFile(name, QuaZip::csSensitive))
            throw SheetReadError(QStringLiteral("The workbook has no part ") + name + QStringLiteral("."));
        QuaZipFileInfo64 info;
        if (m_zip.getCurrentFileInfo(&info) && qint64(info.uncompressedSize) > m_options.maxEntryBytes)
            throw tooLarge(name);
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly))
            throw SheetReadError(QStringLiteral("The workbook part ") + name + QStringLiteral(" cannot be read."));
        QByteArray out;
        char chunk[64 * 1024];
        for (;;) {
            const qint64 got = file.read(chunk, sizeof chunk);
            if (got < 0) {
                file.close();
                throw SheetReadError(QStringLiteral("The workbook part ") + name + QStringLiteral(" is damaged."));
            }
            if (got == 0)
                break;
            out.append(chunk, got);
            // The stored size can lie; what is inflated is what counts.
            if (out.size() > m_options.maxEntryBytes) {
                file.close();
                throw tooLarge(name);
            }
        }
        const bool damaged = file.getZipError() != 0;
        file.close();
        if (damaged || file.getZipError() != 0)
            throw SheetReadError(QStringLiteral("The workbook part ") + name + QStringLiteral(" is damaged."));
        return out;
    }

private:
    SheetReadError tooLarge(const QString &name) const
    {
        return SheetReadError(QStringLiteral("The workbook part ") + name + QStringLiteral(" is larger than ") +
                              megabytes(m_options.maxEntryBytes) + QStringLiteral("."));
    }

    QByteArray m_bytes;
    QBuffer m_buffer;
    QuaZip m_zip;
    QStringList m_names;
    const SheetReadOptions &m_options;
};

// ---- XML -------------------------------------------------------------------------------

// Fails the read unless bytes are strict UTF-8, without holding their text: the bytes are
// decoded a piece at a time into one buffer, each piece cut before a byte that starts a
// character (a valid sequence is never cut; a run of more continuation bytes than a sequence
// holds is invalid wherever it is cut).
void checkUtf8Strict(const QByteArray &bytes)
{
    constexpr qsizetype kPiece = 256 * 1024;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const qsizetype n = bytes.size();
    QList<QChar> buffer(decoder.requiredSpace(std::min(kPiece, n)));
    for (qsizetype start = 0; start < n;) {
        qsizetype end = std::min(start + kPiece, n);
        for (int back = 0; end < n && end > start + 1 && back < 4 && (uchar(bytes.at(end)) & 0xC0) == 0x80; ++back)
            --end;
        decoder.appendToBuffer(buffer.data(), QByteArrayView(bytes.constData() + start, end - start));
        if (decoder.hasError())
            throw SheetReadError(QStringLiteral("The file is not UTF-8 text."));
        start = end;
    }
}

// A reader over one part, matching elements by local name. A document type declaration is
// refused: nothing it declares is ever expanded or fetched.
class Xml
{
public:
    // The reader is given the part a piece at a time, as it asks for more, so that it never
    // holds the decoded text of a whole large part.
    Xml(const QByteArray &bytes, const QString &part) : m_part(part), m_bytes(bytes)
    {
        // Checked as strict UTF-8 first: the reader would put U+FFFD in place of bad bytes.
        checkUtf8Strict(bytes);
        feed();
    }

    QXmlStreamReader::TokenType next()
    {
        QXmlStreamReader::TokenType token = m_reader.readNext();
        while (token == QXmlStreamReader::Invalid && m_reader.error() == QXmlStreamReader::PrematureEndOfDocumentError &&
               m_fed < m_bytes.size()) {
            feed();
            token = m_reader.readNext();
        }
        if (token == QXmlStreamReader::DTD)
            throw SheetReadError(m_part + QStringLiteral(" holds a document type declaration, which is not read."));
        if (token == QXmlStreamReader::Invalid)
            throw SheetReadError(m_part + QStringLiteral(": ") + m_reader.errorString());
        return token;
    }
    bool atEnd() const { return m_reader.atEnd(); }
    QXmlStreamReader &reader() { return m_reader; }
    bool isStart(QStringView local) const
    {
        return m_reader.tokenType() == QXmlStreamReader::StartElement && m_reader.name() == local;
    }
    QString attribute(QStringView local) const { return attributeOf(m_reader.attributes(), local); }
    static QString attributeOf(const QXmlStreamAttributes &attributes, QStringView local)
    {
        for (const QXmlStreamAttribute &a : attributes) {
            if (a.name() == local)
                return a.value().toString();
        }
        return {};
    }

    // Reads to the end of the current element, gathering its text: all text nodes (CDATA
    // excluded) or the text of every t element (CDATA included).
    QString elementText(SheetReadOptions::TextOf mode)
    {
        QString all;
        QString ofT;
        int depth = 1;
        int tDepth = 0;
        while (depth > 0) {
            const auto token = next();
            if (token == QXmlStreamReader::StartElement) {
                ++depth;
                if (m_reader.name() == u"t")
                    ++tDepth;
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
                if (depth > 0 && m_reader.name() == u"t" && tDepth > 0)
                    --tDepth;
            } else if (token == QXmlStreamReader::Characters) {
                if (!m_reader.isCDATA())
                    all += m_reader.text();
                if (tDepth > 0)
                    ofT += m_reader.text();
            } else if (token == QXmlStreamReader::EndDocument) {
                break;
            }
        }
        return mode == SheetReadOptions::TextOf::allText ? all : ofT;
    }

private:
    void feed()
    {
        constexpr qsizetype kPiece = 1024 * 1024;
        const qsizetype size = std::min(kPiece, m_bytes.size() - m_fed);
        m_reader.addData(m_bytes.mid(m_fed, size));
        m_fed += size;
    }

    QString m_part;
    QByteArray m_bytes;
    qsizetype m_fed = 0;
    QXmlStreamReader m_reader;
};

QStringList readSharedStrings(const QByteArray &bytes, const SheetReadOptions &options)
{
    QStringList strings;
    Xml xml(bytes, QStringLiteral("xl/sharedStrings.xml"));
    while (!xml.atEnd()) {
        if (xml.next() == QXmlStreamReader::StartElement && xml.isStart(u"si")) {
            // A list of empty strings costs as much as empty cells: they share one budget.
            if (strings.size() >= options.maxCells)
                throw sheetTooLarge();
            strings.push_back(xml.elementText(options.sharedStringText));
        }
    }
    return strings;
}

// Whether a number format code shows a date: after quoted text, escaped characters and
// bracketed parts ([Red], [$-409]) are removed, it still has a day or a year.
bool isDateFormatCode(const QString &code)
{
    QString plain;
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            quoted = c != u'"';
        } else if (bracket) {
            bracket = c != u']';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'[') {
            bracket = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else {
            plain.append(c.toLower());
        }
    }
    return plain.contains(u'd') || plain.contains(u'y');
}

bool isBuiltInDateFormat(int id)
{
    // The built-in formats that show a day: 14 to 17 and 22, and the East Asian date
    // formats 27 to 36 and 50 to 58.
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// The style indexes (cellXfs order) whose number format is a date.
QSet<int> readDateStyles(const QByteArray &bytes)
{
    QHash<int, QString> custom;
    QList<int> cellFormats;
    Xml xml(bytes, QStringLiteral("xl/styles.xml"));
    bool inCellXfs = false;
    int depthInXfs = 0;
    while (!xml.atEnd()) {
        const auto token = xml.next();
        if (token == QXmlStreamReader::StartElement) {
            if (inCellXfs)
                ++depthInXfs;
            if (xml.isStart(u"numFmt")) {
                bool ok = false;
                const int id = xml.attribute(u"numFmtId").toInt(&ok);
                if (ok)
                    custom.insert(id, xml.attribute(u"formatCode"));
            } else if (xml.isStart(u"cellXfs")) {
                inCellXfs = true;
                depthInXfs = 0;
            } else if (inCellXfs && depthInXfs == 1 && xml.isStart(u"xf")) {
                bool ok = false;
                const int id = xml.attribute(u"numFmtId").toInt(&ok);
                cellFormats.push_back(ok ? id : 0);
            }
        } else if (token == QXmlStreamReader::EndElement && inCellXfs) {
            if (depthInXfs == 0)
                inCellXfs = false;
            else
                --depthInXfs;
        }
    }
    QSet<int> dates;
    for (int i = 0; i < cellFormats.size(); ++i) {
        const int id = cellFormats.at(i);
        const bool date = custom.contains(id) ? isDateFormatCode(custom.value(id)) : isBuiltInDateFormat(id);
        if (date)
            dates.insert(i);
    }
    return dates;
}

bool readDate1904(const QByteArray &bytes)
{
    Xml xml(bytes, QStringLiteral("xl/workbook.xml"));
    while (!xml.atEnd()) {
        if (xml.next() == QXmlStreamReader::StartElement && xml.isStart(u"workbookPr")) {
            const QString value = xml.attribute(u"date1904").trimmed().toLower();
            return value == u"1" || value == u"true";
        }
    }
    return false;
}

struct SheetContext
{
    QStringList shared;
    QSet<int> dateStyles;
    bool date1904 = false;
};

QString cellValue(Xml &xml, const QXmlStreamAttributes &attributes, const SheetContext &context,
                  const SheetReadOptions &options)
{
    const QString type = Xml::attributeOf(attributes, u"t");
    const QString style = Xml::attributeOf(attributes, u"s");
    QString value;
    bool haveValue = false;
    QString all;
    QString ofT;
    int depth = 1;
    int tDepth = 0;
    int vDepth = 0;
    while (depth > 0) {
        const auto token = xml.next();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringView name = xml.reader().name();
            if (name == u"t")
                ++tDepth;
            if (name == u"v" && !haveValue && vDepth == 0 && (!options.valueDirectChildOnly || depth == 2))
                vDepth = depth;
        } else if (token == QXmlStreamReader::EndElement) {
            if (vDepth == depth) {
                vDepth = 0;
                haveValue = true;
            }
            if (xml.reader().name() == u"t" && tDepth > 0)
                --tDepth;
            --depth;
        } else if (token == QXmlStreamReader::Characters) {
            const QStringView text = xml.reader().text();
            if (!xml.reader().isCDATA())
                all += text;
            if (tDepth > 0)
                ofT += text;
            if (vDepth > 0)
                value += text;
        } else if (token == QXmlStreamReader::EndDocument) {
            break;
        }
    }
    if (type == u"s") {
        bool ok = false;
        const int index = value.trimmed().toInt(&ok);
        if (ok && index >= 0 && index < context.shared.size())
            return trimBlank(context.shared.at(index));
    } else if (type == u"inlineStr") {
        value = options.inlineText == SheetReadOptions::TextOf::allText ? all : ofT;
    } else if (options.datesAsIso && (type.isEmpty() || type == u"n") && !style.isEmpty()) {
        bool ok = false;
        const int styleIndex = style.toInt(&ok);
        if (ok && context.dateStyles.contains(styleIndex)) {
            bool isNumber = false;
            const double serial = value.trimmed().toDouble(&isNumber);
            const QDate day = isNumber ? serialDay(serial, context.date1904) : QDate();
            if (day.isValid())
                return day.toString(QStringLiteral("yyyy-MM-dd"));
        }
    }
    return trimBlank(value);
}

SheetRows readSheet(const QByteArray &bytes, const QString &part, const SheetContext &context,
                    const SheetReadOptions &options)
{
    // The shared strings have taken their part of the budget.
    RowGatherer rows(options.maxCells - context.shared.size());
    Xml xml(bytes, part);
    while (!xml.atEnd()) {
        if (xml.next() != QXmlStreamReader::StartElement || !xml.isStart(u"row"))
            continue;
        std::map<int, QString> cells;
        int depth = 1;
        while (depth > 0) {
            const auto token = xml.next();
            if (token == QXmlStreamReader::StartElement) {
                if (depth == 1 && xml.isStart(u"c")) {
                    const QXmlStreamAttributes attributes = xml.reader().attributes();
                    const QString reference = Xml::attributeOf(attributes, u"r");
                    const std::optional<int> column = columnIndex(reference);
                    if (column && *column >= kMaxSheetColumns)
                        throw SheetReadError(QStringLiteral("The sheet has a cell past column XFD (") +
                                             reference.left(16) + QStringLiteral(")."));
                    // The cell's value is read (and its element consumed) in any case.
                    QString value = cellValue(xml, attributes, context, options);
                    if (column)
                        cells[*column] = std::move(value);
                } else {
                    ++depth;
                }
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
            } else if (token == QXmlStreamReader::EndDocument) {
                break;
            }
        }
        if (cells.empty())
            continue;
        if (options.dropBlankXlsxRows &&
            std::all_of(cells.begin(), cells.end(), [](const auto &cell) { return trimBlank(cell.second).isEmpty(); }))
            continue;
        const int width = cells.rbegin()->first + 1;
        rows.claim(width);
        SheetRow row(width);
        for (auto &[column, value] : cells)
            row[column] = std::move(value);
        rows.add(row);
    }
    return rows.take();
}

} // namespace

QString trimBlank(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString headerKey(const QString &cell)
{
    const QString lower = trimBlank(cell).toLower();
    QString key;
    key.reserve(lower.size());
    bool inRun = false;
    for (const QChar c : lower) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            key.append(c);
            inRun = false;
        } else if (!inRun) {
            key.append(u'_');
            inRun = true;
        }
    }
    // Runs are single, so at most one "_" stands at either end.
    if (key.startsWith(u'_'))
        key.remove(0, 1);
    if (key.endsWith(u'_'))
        key.chop(1);
    return key;
}

QString decodeUtf8Strict(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw SheetReadError(QStringLiteral("The file is not UTF-8 text."));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

SheetRows readCsv(const QByteArray &bytes, const SheetReadOptions &options)
{
    if (bytes.size() > options.maxFileBytes)
        throw SheetReadError(QStringLiteral("The file is larger than ") + megabytes(options.maxFileBytes) + QStringLiteral("."));
    return parseCsvText(decodeUtf8Strict(bytes), options);
}

SheetRows readXlsx(const QByteArray &bytes, const SheetReadOptions &options)
{
    if (bytes.size() > options.maxFileBytes)
        throw SheetReadError(QStringLiteral("The file is larger than ") + megabytes(options.maxFileBytes) + QStringLiteral("."));
    Archive archive(bytes, options);
    const QString sheet1 = QStringLiteral("xl/worksheets/sheet1.xml");
    QString sheetName = sheet1;
    if (options.sheet == SheetReadOptions::SheetEntry::firstSheetEntry) {
        for (const QString &name : archive.names()) {
            if (name.startsWith(QLatin1String("xl/worksheets/sheet"))) {
                sheetName = name;
                break;
            }
        }
    }
    if (!archive.has(sheetName))
        return {};
    SheetContext context;
    if (archive.has(QStringLiteral("xl/sharedStrings.xml")))
        context.shared = readSharedStrings(archive.read(QStringLiteral("xl/sharedStrings.xml")), options);
    if (options.datesAsIso) {
        if (archive.has(QStringLiteral("xl/styles.xml")))
            context.dateStyles = readDateStyles(archive.read(QStringLiteral("xl/styles.xml")));
        if (!context.dateStyles.isEmpty() && archive.has(QStringLiteral("xl/workbook.xml")))
            context.date1904 = readDate1904(archive.read(QStringLiteral("xl/workbook.xml")));
    }
    return readSheet(archive.read(sheetName), sheetName, context, options);
}

SheetReadError sheetTooLarge()
{
    return SheetReadError(QStringLiteral("The sheet is too large to import."));
}

namespace {

SheetRows readFile(const QString &path, const SheetReadOptions &options)
{
    QFile file(path);
    const QFileInfo info(path);
    if (info.exists() && info.size() > options.maxFileBytes)
        throw SheetReadError(QStringLiteral("The file is larger than ") + megabytes(options.maxFileBytes) + QStringLiteral("."));
    if (!file.open(QIODevice::ReadOnly))
        throw SheetReadError(file.errorString());
    const QByteArray bytes = file.read(options.maxFileBytes + 1);
    if (path.toLower().endsWith(QLatin1String(".xlsx")))
        return readXlsx(bytes, options);
    return readCsv(bytes, options);
}

} // namespace

SheetRows readSheetFile(const QString &path, const SheetReadOptions &options)
{
    return withinMemory([&] { return readFile(path, options); });
}

std::optional<int> columnIndex(QStringView reference)
{
    qint64 index = 0;
    qsizetype letters = 0;
    for (const QChar c : reference) {
        const QChar upper = c.toUpper();
        if (upper < u'A' || upper > u'Z')
            break;
        index = index * 26 + (upper.unicode() - u'A' + 1);
        ++letters;
        if (index > kMaxSheetColumns)
            return kMaxSheetColumns;
    }
    if (letters == 0)
        return std::nullopt;
    return int(index - 1);
}

QString columnLetters(int index)
{
    QString letters;
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

QDate serialDay(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465) // 9999-12-31
        return {};
    const qint64 day = qint64(std::floor(serial));
    if (date1904)
        return QDate(1904, 1, 1).addDays(day);
    if (day < 1 || day == 60)
        return {};
    // Day 60 is the 29 February 1900 that never was: later days are one less.
    return QDate(1899, 12, 31).addDays(day < 60 ? day : day - 1);
}

QByteArray writeZip(const QList<QPair<QString, QByteArray>> &entries)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    for (const auto &[name, data] : entries) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
            return {};
        file.write(data);
        file.close();
    }
    zip.close();
    return bytes;
}

} // namespace qb::spreadsheet
