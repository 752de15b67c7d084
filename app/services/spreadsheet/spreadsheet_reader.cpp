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

// ---- CSV -------------------------------------------------------------------------------

SheetRows parseCsvText(const QString &text, bool trimCells, bool dropBlankRows)
{
    SheetRows rows;
    SheetRow row;
    QString cell;
    bool inQuotes = false;
    const auto endCell = [&] {
        row.push_back(trimCells ? trimBlank(cell) : cell);
        cell.clear();
    };
    const auto endRow = [&] {
        endCell();
        const bool blank =
            dropBlankRows && std::all_of(row.cbegin(), row.cend(), [](const QString &c) { return trimBlank(c).isEmpty(); });
        if (!blank)
            rows.push_back(row);
        row.clear();
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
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
        } else if (c == u',') {
            endCell();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            endRow();
        } else {
            cell.append(c);
        }
    }
    // A line end at the very end adds no row; an unterminated last line is a row.
    if (!cell.isEmpty() || !row.isEmpty() || inQuotes || (n > 0 && text.at(n - 1) != u'\n' && text.at(n - 1) != u'\r'))
        endRow();
    return rows;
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

// A reader over one part, matching elements by local name. A document type declaration is
// refused: nothing it declares is ever expanded or fetched.
class Xml
{
public:
    Xml(const QByteArray &bytes, const QString &part) : m_part(part)
    {
        // Checked as strict UTF-8 first; the reader then decodes the same bytes itself.
        decodeUtf8Strict(bytes);
        m_reader.addData(bytes);
    }

    QXmlStreamReader::TokenType next()
    {
        const QXmlStreamReader::TokenType token = m_reader.readNext();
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
    QString m_part;
    QXmlStreamReader m_reader;
};

QStringList readSharedStrings(const QByteArray &bytes, const SheetReadOptions &options)
{
    QStringList strings;
    Xml xml(bytes, QStringLiteral("xl/sharedStrings.xml"));
    while (!xml.atEnd()) {
        if (xml.next() == QXmlStreamReader::StartElement && xml.isStart(u"si"))
            strings.push_back(xml.elementText(options.sharedStringText));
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
    SheetRows rows;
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
                    const std::optional<int> column = columnIndex(Xml::attributeOf(attributes, u"r"));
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
        SheetRow row(cells.rbegin()->first + 1);
        for (auto &[column, value] : cells)
            row[column] = value;
        rows.push_back(std::move(row));
    }
    return rows;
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
    return parseCsvText(decodeUtf8Strict(bytes), options.trimCsvCells, options.dropBlankCsvRows);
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

SheetRows readSheetFile(const QString &path, const SheetReadOptions &options)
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
        if (index > 1'000'000)
            return std::nullopt; // far past any sheet's last column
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
