#pragma once
// The book catalogue's spreadsheets: reading an import file (CSV or XLSX) into book rows for
// POST /books/import, and writing the two small workbooks the catalogue hands out (the export of
// the whole catalogue and the sample file). Pure functions, no widgets; the reading runs on a
// worker during an import.
//
// Both workbooks are minimal SpreadsheetML packages with five entries in a fixed order and
// inline strings only (no styles, no shared strings), written byte for byte as below so that
// what a school downloads is always the same file for the same books.

#include "core/json.h"
#include "services/spreadsheet/spreadsheet_reader.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace qb::books {

// The reader's rules for a book file: cells trimmed (CSV too), the first worksheet entry of the
// archive, the t elements of shared and inline strings, a cell's own v child, blank rows of a
// workbook dropped, and those of a CSV file after its first line.
spreadsheet::SheetReadOptions bookReadOptions();

// A header cell as a key: trimmed, lower-cased, every run of characters other than a-z and 0-9
// made one "_", and no "_" at either end ("Author-Name" gives "author_name").
QString bookImportHeader(const QString &cell);

// The import rows of a sheet's rows: the first row names the columns, each further row becomes a
// map of key to trimmed cell text (a later column of the same key wins), the workspace keys
// title, accession_no, author, category_id and unit_cost are filled from book_name, book_code,
// author_name, category and price unless the row has them itself (even empty; null when neither
// is there), and rows without a book name (title) are dropped. Fewer than two rows give none.
std::vector<Json> bookImportRows(const spreadsheet::SheetRows &rows);

// The same rows, taken one at a time as a reader hands them over.
class BookImportRows
{
public:
    void add(const spreadsheet::SheetRow &cells);
    std::vector<Json> take() { return std::move(m_books); }

private:
    bool m_header = false;
    std::vector<std::string> m_headers;
    std::vector<Json> m_books;
};

// The rows of a workbook's bytes and of a file (".xlsx" as a workbook, anything else as CSV),
// read by bookReadOptions(). Throw spreadsheet::SheetReadError, also when the rows do not fit
// in memory.
// The file's read follows progress when it is given (a cancel ends it with WorkCancelled).
spreadsheet::SheetRows bookXlsxRows(const QByteArray &bytes);
std::vector<Json> readBookImportRows(const QString &path, WorkProgress *progress = nullptr);

// The column names of the sample and the export.
QStringList bookSampleColumns();
QStringList bookExportColumns();
// The eight export values of a book (the first present key of each column; "" when none).
QStringList bookExportValues(const Json &book);

// A value's text for an XML text node: none gives ""; "&", "<", ">", the double quote and "'"
// become their entities ("&" first). Characters that XML 1.0 cannot carry (control characters
// other than tab, line feed and carriage return) are left out, so the workbook stays readable.
QString bookXmlText(const Json *value);
QString bookXmlText(const QString &text);

// The worksheet text of rows of inline strings: the XML declaration, then without a line break
// the worksheet with its sheetData; row i (from 0) is row i + 1 with cells A, B, ... (AA after Z).
QByteArray bookWorksheetXml(const QList<QStringList> &rows);

// The workbook of a worksheet text: "[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
// "xl/_rels/workbook.xml.rels" and "xl/worksheets/sheet1.xml", in that order. Throws
// spreadsheet::SheetWriteError when the archive cannot be written.
QByteArray bookWorkbook(const QByteArray &worksheet);

// The export workbook: the header row of bookExportColumns(), then one row per book.
// progress, when given, counts the books read, and once it is cancelled the work stops with
// WorkCancelled.
QByteArray bookExportXlsx(const std::vector<Json> &books, WorkProgress *progress = nullptr);
// The sample workbook: the six column names and one example book, its price a number cell.
QByteArray bookSampleXlsx();
// Its worksheet text.
QByteArray bookSampleWorksheetXml();

// "book_catalog_export_yyyyMMdd_HHmmss.xlsx" of a local time, and the sample's name.
QString bookExportFileName(const QDateTime &localTime);
inline constexpr char kBookSampleFileName[] = "book_catalog_sample.xlsx";

} // namespace qb::books
