/*
 * Turns a book file's rows into JSON records for import, and writes the export and sample
 * workbooks as hand-built SpreadsheetML. On the way in, the spreadsheet reader hands rows to
 * BookImportRows, which takes the first as the header and makes a record of each later row that
 * has a title. On the way out, texts pass through RowWriter into one worksheet buffer, and
 * bookWorkbook zips that with four small fixed parts. The column lists, the export values and the
 * sample's cells are matched by position only, so they have to change together.
 */
#include "screens/library/book_catalog_sheets.h"

#include "core/work_progress.h"
#include "services/spreadsheet/csv_writer.h"

#include <QPair>
#include <QStringEncoder>

#include <algorithm>
#include <cstdio>

namespace qb::books {

namespace {

const QByteArray kDeclaration = QByteArrayLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
const QByteArray kMainNamespace = QByteArrayLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QByteArray kRelationshipsNamespace = QByteArrayLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
// Used in two ways: as the namespace of the r prefix in the workbook part, and as the stem of the
// relationship types, which append "/officeDocument" or "/worksheet" to it.
const QByteArray kOfficeRelationships =
    QByteArrayLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// The workspace key and the column name that fills it when a row has no value of its own.
struct FilledKey
{
    const char *key;
    const char *column;
};
// No column name here is itself a filled key, so the entries can be applied in any order without
// one feeding another.
constexpr FilledKey kFilledKeys[] = {
    {"title", "book_name"}, {"accession_no", "book_code"}, {"author", "author_name"},
    {"category_id", "category"}, {"unit_cost", "price"},
};

// Whether c (a code point) may stand in an XML 1.0 document.
bool xmlChar(char32_t c)
{
    // bookXmlText passes single UTF-16 units, so the last range is not reached from there;
    // characters above U+FFFF come as surrogate pairs, which it copies before asking.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Whether text can go into a worksheet as it is: nothing to escape, no character XML refuses and
// no lone surrogate. Most cells are; the rest take bookXmlText.
bool plainXmlText(QStringView text)
{
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char16_t c = text[i].unicode();
        // The range that covers most text comes first, so an ordinary character costs two
        // comparisons and the check for the five escaped characters.
        if (c >= 0x20 && c < 0xD800) {
            if (c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'')
                return false;
            continue;
        }
        if (c == 0x9 || c == 0xA || c == 0xD || (c >= 0xE000 && c <= 0xFFFD))
            continue;
        // A proper pair encodes U+10000 to U+10FFFF, which XML allows in full, so both units are
        // skipped without decoding them.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        // What reaches this point is a control character, a lone surrogate, U+FFFE or U+FFFF;
        // bookXmlText leaves these out.
        return false;
    }
    return true;
}

// Appends the rows' worksheet cells to xml, encoding each text to UTF-8 straight into it: one
// buffer for the whole sheet, no text of a cell copied on the way.
class RowWriter
{
public:
    // Only a reference is kept, so the buffer has to outlive the writer.
    explicit RowWriter(QByteArray &xml) : m_xml(xml) {}

    void add(int number, const QStringList &cells)
    {
        // Column letters are worked out once and kept for later rows; the list grows only when a
        // row is wider than those before it. With three names cached, a row of five cells adds
        // those of columns 3 and 4, D and E.
        while (m_columns.size() < cells.size())
            m_columns.push_back(spreadsheet::columnLetters(int(m_columns.size())).toLatin1());
        // Sixteen bytes hold the longest int with its sign and the closing zero. The row view
        // below points into this array, so it is good for this call only.
        char digits[16];
        const int length = std::snprintf(digits, sizeof digits, "%d", number);
        const QByteArrayView row(digits, length);
        append("<row r=\"");
        append(row);
        append("\">");
        for (qsizetype column = 0; column < cells.size(); ++column) {
            append("<c r=\"");
            append(m_columns.at(column));
            append(row);
            append("\" t=\"inlineStr\"><is><t>");
            const QString &text = cells.at(column);
            if (plainXmlText(text))
                appendUtf8(text);
            else
                appendUtf8(bookXmlText(text));
            append("</t></is></c>");
        }
        append("</row>");
    }

private:
    void append(QByteArrayView bytes) { m_xml.append(bytes); }
    void appendUtf8(QStringView text)
    {
        // The encoder needs its room up front: the buffer is stretched by the most bytes the text
        // could take, then cut back to where the encoder stopped. Without the cut, stray bytes
        // would follow each text.
        const qsizetype start = m_xml.size();
        const qsizetype room = m_utf8.requiredSpace(text.size());
        // Growth at least doubles the capacity, so a long sheet is not copied again for each cell.
        // At a capacity of 1000 bytes with 1010 needed, 2000 are reserved.
        if (m_xml.capacity() < start + room)
            m_xml.reserve(std::max(start + room, 2 * m_xml.capacity()));
        m_xml.resize(start + room);
        m_xml.truncate(m_utf8.appendToBuffer(m_xml.data() + start, text) - m_xml.constData());
    }

    QByteArray &m_xml;
    // Stateless, so nothing is carried over from one cell's text into the next.
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    QList<QByteArray> m_columns;
};

QByteArray rowXml(int number, const QStringList &cells)
{
    QByteArray xml;
    RowWriter(xml).add(number, cells);
    return xml;
}

// Leaves worksheet and sheetData open; worksheetClosing() has to follow the last row.
QByteArray worksheetOpening()
{
    return QByteArrayLiteral("<worksheet xmlns=\"") + kMainNamespace + QByteArrayLiteral("\"><sheetData>");
}

QByteArray worksheetClosing()
{
    return QByteArrayLiteral("</sheetData></worksheet>");
}

} // namespace

spreadsheet::SheetReadOptions bookReadOptions()
{
    spreadsheet::SheetReadOptions options;
    options.sheet = spreadsheet::SheetReadOptions::SheetEntry::firstSheetEntry;
    options.sharedStringText = spreadsheet::SheetReadOptions::TextOf::tElements;
    options.inlineText = spreadsheet::SheetReadOptions::TextOf::tElements;
    options.valueDirectChildOnly = true;
    options.trimCsvCells = true;
    // Blank lines give no book; the first line is the header, blank or not.
    options.dropBlankCsvRows = true;
    options.keepFirstCsvRow = true;
    options.dropBlankXlsxRows = true;
    return options;
}

QString bookImportHeader(const QString &cell)
{
    return spreadsheet::headerKey(cell);
}

// The order of calls matters, because the first row fed in becomes the header. With the headers
// "Book Name" and "Price", a row "Algebra", "450" gives book_name and title "Algebra", price and
// unit_cost "450", and null for accession_no, author and category_id.
void BookImportRows::add(const spreadsheet::SheetRow &cells)
{
    // A flag of its own, not a test for empty m_headers: a first row without cells still counts as
    // the header, and the next row stays a book.
    if (!m_header) {
        m_header = true;
        m_headers.reserve(size_t(cells.size()));
        for (const QString &cell : cells)
            m_headers.push_back(ss(bookImportHeader(cell)));
        return;
    }
    Json book = Json::object();
    // Cells beyond the last header have no key and are left out. A row shorter than the header
    // leaves its missing keys absent, not empty, so the fill below can still supply them.
    const qsizetype columns = std::min<qsizetype>(qsizetype(m_headers.size()), cells.size());
    for (qsizetype c = 0; c < columns; ++c)
        book[m_headers.at(size_t(c))] = ss(spreadsheet::trimBlank(cells.at(c)));
    for (const FilledKey &filled : kFilledKeys) {
        if (book.contains(filled.key))
            continue; // the row's own value wins, even an empty one
        const auto column = book.find(filled.column);
        Json value = column != book.end() ? *column : Json(); // copied before the map grows
        book[filled.key] = std::move(value);
    }
    // Checked after the fill, so a book_name alone is enough. A row whose own title cell is empty
    // is dropped even when its book_name has text, since the empty value was kept.
    if (spreadsheet::trimBlank(json::text(json::find(book, "title"))).isEmpty())
        return;
    m_books.push_back(std::move(book));
}

std::vector<Json> bookImportRows(const spreadsheet::SheetRows &rows)
{
    BookImportRows books;
    for (const spreadsheet::SheetRow &row : rows)
        books.add(row);
    return books.take();
}

spreadsheet::SheetRows bookXlsxRows(const QByteArray &bytes)
{
    return spreadsheet::readXlsx(bytes, bookReadOptions());
}

std::vector<Json> readBookImportRows(const QString &path, WorkProgress *progress)
{
    // Each row becomes its record as it is read, on the same worker, so the records too may
    // run out of memory.
    spreadsheet::SheetReadOptions options = bookReadOptions();
    options.progress = progress;
    return spreadsheet::withinMemory([&] {
        BookImportRows books;
        // The rows are not gathered first: each is converted in the callback, so the sheet's text
        // and its records are not both held in full.
        spreadsheet::readSheetFile(path, options, [&books](spreadsheet::SheetRow &row) { books.add(row); });
        return books.take();
    });
}

QStringList bookSampleColumns()
{
    return {QStringLiteral("book_name"), QStringLiteral("book_code"), QStringLiteral("isbn"),
            QStringLiteral("author_name"), QStringLiteral("category"), QStringLiteral("price")};
}

QStringList bookExportColumns()
{
    // The sample's columns come first, so a column added there also moves the export's and needs a
    // value at the same place in bookExportValues().
    return bookSampleColumns() + QStringList{QStringLiteral("total_copies"), QStringLiteral("available_copies")};
}

// The values stand in the order of bookExportColumns(). Where a column has several keys, the
// workspace key or readable name is asked before the import file's name.
QStringList bookExportValues(const Json &book)
{
    return {json::textOf(book, {"title"}),
            json::textOf(book, {"accession_no", "book_code"}),
            json::textOf(book, {"isbn"}),
            json::textOf(book, {"author", "author_name"}),
            json::textOf(book, {"category_name", "category_id", "category"}),
            json::textOf(book, {"unit_cost", "price"}),
            json::textOf(book, {"total_copies"}),
            json::textOf(book, {"available_copies"})};
}

QString bookXmlText(const Json *value)
{
    return json::isNone(value) ? QString() : bookXmlText(json::text(value));
}

// One pass over the source, so the ampersand that an entity brings in is not escaped a second
// time. The reserved size is only a start, since entities lengthen the text.
QString bookXmlText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
            continue;
        }
        // Pairs were taken above, so a surrogate seen here stands alone and could not be encoded
        // as UTF-8.
        if (c.isSurrogate() || !xmlChar(c.unicode()))
            continue;
        switch (c.unicode()) {
        case u'&': out.append(QLatin1String("&amp;")); break;
        case u'<': out.append(QLatin1String("&lt;")); break;
        case u'>': out.append(QLatin1String("&gt;")); break;
        case u'"': out.append(QLatin1String("&quot;")); break;
        case u'\'': out.append(QLatin1String("&apos;")); break;
        default: out.append(c); break;
        }
    }
    return out;
}

QByteArray bookWorksheetXml(const QList<QStringList> &rows)
{
    QByteArray xml = kDeclaration + worksheetOpening();
    // About 40 bytes of markup a cell besides its text.
    qsizetype room = xml.size() + 64;
    // An estimate that takes the first cell's length for each cell of the row: eight cells led by
    // "book_name" count as 16 + 320 + 72 = 408. A low guess costs only a later growth of the
    // buffer.
    for (const QStringList &cells : rows)
        room += 16 + cells.size() * 40 + (cells.isEmpty() ? 0 : cells.constFirst().size() * cells.size());
    xml.reserve(room);
    RowWriter writer(xml);
    for (int i = 0; i < rows.size(); ++i)
        writer.add(i + 1, rows.at(i));
    xml += worksheetClosing();
    return xml;
}

// The parts refer to each other by name: the content types and relationship targets have to match
// the entry names passed to writeZip, and the sheet's r:id has to match the Id in the workbook's
// relationships. A mismatch leaves a package whose sheet cannot be found.
QByteArray bookWorkbook(const QByteArray &worksheet)
{
    const QByteArray contentTypes =
        kDeclaration
        + QByteArrayLiteral("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                            "<Override PartName=\"/xl/workbook.xml\" "
                            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                            "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
                            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                            "</Types>");
    const QByteArray packageRelationships =
        kDeclaration + QByteArrayLiteral("<Relationships xmlns=\"") + kRelationshipsNamespace
        + QByteArrayLiteral("\"><Relationship Id=\"rId1\" Type=\"") + kOfficeRelationships
        + QByteArrayLiteral("/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    const QByteArray workbook = kDeclaration + QByteArrayLiteral("<workbook xmlns=\"") + kMainNamespace
        + QByteArrayLiteral("\" xmlns:r=\"") + kOfficeRelationships
        + QByteArrayLiteral("\"><sheets><sheet name=\"Books\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    // This target is relative to the xl folder that holds the workbook, hence no "xl/" in front,
    // unlike the package's own relationship above.
    const QByteArray workbookRelationships =
        kDeclaration + QByteArrayLiteral("<Relationships xmlns=\"") + kRelationshipsNamespace
        + QByteArrayLiteral("\"><Relationship Id=\"rId1\" Type=\"") + kOfficeRelationships
        + QByteArrayLiteral("/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    const QByteArray zip = spreadsheet::writeZip({
        {QStringLiteral("[Content_Types].xml"), contentTypes},
        {QStringLiteral("_rels/.rels"), packageRelationships},
        {QStringLiteral("xl/workbook.xml"), workbook},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRelationships},
        {QStringLiteral("xl/worksheets/sheet1.xml"), worksheet},
    });
    if (zip.isEmpty())
        throw spreadsheet::SheetWriteError(QStringLiteral("The workbook could not be written."));
    return zip;
}

QByteArray bookExportXlsx(const std::vector<Json> &books, WorkProgress *progress)
{
    // Books read between two looks at the progress.
    constexpr size_t kProgressStep = 1024;
    QList<QStringList> rows;
    rows.reserve(qsizetype(books.size()) + 1);
    rows << bookExportColumns();
    if (progress)
        progress->setTotal(int(books.size()));
    size_t counted = 0;
    for (size_t i = 0; i < books.size(); ++i) {
        // advance() takes a difference, so counted remembers what was already reported. With 2500
        // books the steps are 0, 1024 and 1024, and the last call after the loop adds 452.
        if (progress && i % kProgressStep == 0) {
            progress->throwIfCancelled();
            progress->advance(int(i - counted));
            counted = i;
        }
        rows << bookExportValues(books[i]);
    }
    if (progress)
        progress->throwIfCancelled();
    // Building the workbook does not look at the progress, so a cancel during it takes effect only
    // at the check that follows. The last books are reported after that, which keeps the count
    // short of its total until the workbook exists.
    QByteArray workbook = bookWorkbook(bookWorksheetXml(rows));
    if (progress) {
        progress->throwIfCancelled();
        progress->advance(int(books.size() - counted));
    }
    return workbook;
}

QByteArray bookSampleWorksheetXml()
{
    QByteArray xml = kDeclaration + '\n' + worksheetOpening() + '\n';
    xml += rowXml(1, bookSampleColumns()) + '\n';
    // Five text cells fill A to E, and the price goes in as F2 just before the row's end tag.
    // sizeof counts the literal's closing zero, hence the minus 1. A new column ahead of the price
    // would have to move that cell reference too.
    QByteArray example = rowXml(2, {QStringLiteral("Mathematics 1"), QStringLiteral("BOOK-001"),
                                    QStringLiteral("978000000001"), QStringLiteral("Example Author"),
                                    QStringLiteral("Mathematics")});
    // The price is a number cell.
    example.insert(example.size() - int(sizeof("</row>") - 1), QByteArrayLiteral("<c r=\"F2\"><v>450</v></c>"));
    xml += example + '\n';
    xml += worksheetClosing();
    return xml;
}

QByteArray bookSampleXlsx()
{
    return bookWorkbook(bookSampleWorksheetXml());
}

// Fixed-width parts from year to second make the names sort by time; two exports within one second
// get the same name.
QString bookExportFileName(const QDateTime &localTime)
{
    return QStringLiteral("book_catalog_export_") + localTime.toString(QStringLiteral("yyyyMMdd_HHmmss"))
        + QStringLiteral(".xlsx");
}

} // namespace qb::books
