#pragma once
// Reading spreadsheets into rows of texts: CSV text (RFC 4180) and XLSX workbooks (a ZIP archive
// of SpreadsheetML parts). Every import of the app reads its files here; the points where
// importers differ are the fields of SheetReadOptions.
//
// A workbook's sheet is inflated and parsed a piece at a time, and each row is handed over as
// soon as it ends: a reader given a RowSink holds one row of cells, the shared strings (as one
// UTF-8 text) and a piece of the sheet, never the whole sheet.
//
// Files are refused above a size limit, archive entries above another, text that is not valid
// UTF-8 fails the read (Qt's decoder would quietly put U+FFFD in place of bad bytes), and an XML
// part with a document type declaration is refused, so no entity is ever resolved. What a small
// file may expand into is bounded too: no column lies past XFD, and a read holds at most a
// budget of cells and a budget of characters (a shared string counted for every cell that uses
// it, though its text is kept once), so no sheet can take the program's memory. Elements nest
// no deeper than kMaxSheetDepth, have at most kMaxSheetAttributes attributes, tags are at most
// kMaxSheetTagBytes long, the parser of a part holds at most kMaxSheetParserBytes (its names),
// and each number format is judged once, however many styles name it, so no small file can keep
// a read busy for long either. XML that is not well formed fails the read with the parser's
// own words and the line and column where it stopped.
//
// A caller that follows a read gives it a WorkProgress: the read counts what it has read
// against what it will read, and ends with WorkCancelled soon after the work is cancelled: the
// parser of a part looks at the cancel at each tag, text and comment it reads, so the work
// between two looks is bounded whatever the file.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <new>
#include <optional>
#include <stdexcept>

namespace qb {
class WorkProgress;
} // namespace qb

namespace qb::spreadsheet {

// A read that failed: the file system, the size limits, the text decoding, the ZIP archive or
// the XML. text() reads well after a caller's prefix ("Import failed: ...").
class SheetReadError : public std::runtime_error
{
public:
    explicit SheetReadError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

using SheetRow = QStringList;
using SheetRows = QList<SheetRow>;

// Takes each row of a read as it is read, in order: its cells from column A to its right-most
// cell, the cells a sheet leaves out empty. The sink may move the row away; whatever it leaves
// is cleared for the next row. What it throws ends the read.
using RowSink = std::function<void(SheetRow &row)>;
// The same, with the row's number in its file, from 1: a workbook's row is numbered as its
// sheet numbers it (the rows it leaves out hold no cells and are not handed over, so a row
// numbered 1048576 after row 1 costs nothing), a CSV row is its record's number in the file.
// Rows dropped by the options are counted all the same.
using NumberedRowSink = std::function<void(SheetRow &row, qint64 number)>;

// The last column a sheet may use, XFD, as in spreadsheet programs; a cell past it fails the read.
inline constexpr int kMaxSheetColumns = 16384;
// The last row a sheet may number, as in spreadsheet programs; a row past it fails the read, and
// so does a row numbered at or before the row above it.
inline constexpr qint64 kMaxSheetRows = 1'048'576;
// The cells one read may hold: the sum over its rows of each row's length (its right-most
// column), rows that are dropped while reading not counted. Some 120 MB of empty cells; far
// more than any school's sheet (5,000 books of 8 columns are 40,000 cells).
inline constexpr qint64 kMaxSheetCells = 5'000'000;
// The characters the cells of one workbook's sheet may hold, summed over its cells: a text
// shared by many cells counts once for each. 64 Mi characters are 128 MB of text, as much as
// an import may build its records from; a school's sheet holds a few million at most. The
// budget is checked as a cell's text is read (its blanks counted until it ends), and a shared
// string longer than the whole budget is not kept at all (a cell that uses it fails the read),
// so a refused workbook never holds much more text than the budget.
inline constexpr qint64 kMaxSheetCharacters = 64LL * 1024 * 1024;

// How deep the elements of a workbook's part may nest (a sheet's cell text lies seven deep); a
// part that nests deeper fails the read. Each element open around the one being read holds
// memory in the XML readers: unbounded, a part of nested elements inflated from a few KB
// would take gigabytes.
inline constexpr int kMaxSheetDepth = 256;
// The attributes one element may have (a cell has at most six); an element of more fails the
// read. Each costs the XML readers time: one of Qt's checks takes the square of their count.
inline constexpr int kMaxSheetAttributes = 1024;
// How long one tag (or comment, or processing instruction) of a part may be; a longer one fails
// the read. Expat reads a tag it has not finished again from its start for every piece added
// to it, so a tag of many megabytes would keep a read busy for minutes. Text is not held to
// it: it is handed over as it comes.
inline constexpr qint64 kMaxSheetTagBytes = 1024 * 1024;
// The memory the XML parser of one part may hold; a part that needs more fails the read. Names
// are read as written, with no namespace processing, so the cost of a name is its own length,
// however long the namespace its prefix stands for. What the parser holds beyond a tag in hand
// is names: each element and attribute name the part uses, kept until the part ends, and the
// name of each element that is open. A sheet needs some hundred KB, a tag at the limit above
// (of as many attributes as fit in it, which expat holds before they are counted) some 10 MB;
// millions of different names, or long names nested deep, would take gigabytes.
inline constexpr qint64 kMaxSheetParserBytes = 32LL * 1024 * 1024;

// The failure of a read past the cell budget, or of one that ran out of memory.
SheetReadError sheetTooLarge();

// Runs read() (the read of a sheet and what an importer builds from its rows, on a worker) and
// gives its result; an allocation failure inside it becomes sheetTooLarge(), so a sheet that
// does not fit in memory fails its import instead of ending the program.
template <typename Read>
auto withinMemory(Read &&read) -> decltype(read())
{
    try {
        return read();
    } catch (const std::bad_alloc &) {
        throw sheetTooLarge();
    }
}

struct SheetReadOptions
{
    enum class SheetEntry {
        // Exactly "xl/worksheets/sheet1.xml"; a workbook without it has no rows.
        sheet1Only,
        // The first archive entry, in archive order, whose name starts with
        // "xl/worksheets/sheet"; "xl/worksheets/sheet1.xml" when there is none.
        firstSheetEntry,
    };
    enum class TextOf {
        // Every text node below the element, joined.
        allText,
        // The text of every element named t below the element, joined.
        tElements,
    };

    qint64 maxFileBytes = 20LL * 1024 * 1024;
    // Largest uncompressed archive entry that is read.
    qint64 maxEntryBytes = 100LL * 1024 * 1024;
    SheetEntry sheet = SheetEntry::sheet1Only;
    TextOf sharedStringText = TextOf::allText;
    TextOf inlineText = TextOf::allText;
    // A cell's value is the first v element among its direct children only (else at any depth).
    bool valueDirectChildOnly = false;
    // CSV cells are trimmed (else kept as they are).
    bool trimCsvCells = false;
    // CSV rows whose cells are all blank after trimming are dropped (else they count): blank
    // lines and lines of commas only.
    bool dropBlankCsvRows = false;
    // With dropBlankCsvRows, a blank first line is kept all the same (for an importer whose
    // header is the first line, whatever it holds).
    bool keepFirstCsvRow = false;
    // CSV quoted fields end with their line: a line break inside quotes ends the field and the
    // row, so a quote left open runs to the end of its line (else quoted fields may span lines,
    // and a file that ends inside one fails the read).
    bool csvQuotesEndAtLineEnd = false;
    // XLSX rows whose cells are all blank after trimming are dropped (else they count).
    bool dropBlankXlsxRows = false;
    // Number cells whose style is a date format read as yyyy-MM-dd (else their stored form).
    bool datesAsIso = true;
    // The cell budget of the read (kMaxSheetCells); a workbook's shared strings count against
    // it too, one cell each.
    qint64 maxCells = kMaxSheetCells;
    // The character budget of a workbook's sheet (kMaxSheetCharacters).
    qint64 maxCharacters = kMaxSheetCharacters;
    // The progress of the read, when its caller follows it (else none): its total is what the
    // read will take in its own units (the kilobytes of a workbook's parts, the thousands of
    // characters of a CSV text) and it advances as they are read. Once the work is cancelled
    // the read ends with WorkCancelled: a workbook's at the next tag or text its parser reads,
    // a CSV text's within its next 64 Ki characters.
    WorkProgress *progress = nullptr;

    // The options of imports that read stored values only: the first worksheet, the texts of
    // t elements, a cell's own v element, no date formats, trimmed CSV cells and no blank XLSX
    // rows (blank CSV lines stay rows).
    static SheetReadOptions storedValues()
    {
        SheetReadOptions options;
        options.sheet = SheetEntry::firstSheetEntry;
        options.sharedStringText = TextOf::tElements;
        options.inlineText = TextOf::tElements;
        options.valueDirectChildOnly = true;
        options.trimCsvCells = true;
        options.dropBlankXlsxRows = true;
        options.datesAsIso = false;
        return options;
    }
};

// Reads the file at path: a name ending in ".xlsx" (any case) as a workbook, anything else as
// CSV text. A CSV text fails when it ends inside a quoted field (unless quotes end at the line's
// end) or holds a NUL character, naming the line. An allocation failure fails the read as sheetTooLarge().
SheetRows readSheetFile(const QString &path, const SheetReadOptions &options = {});
// The same, with each row's number (as NumberedRowSink numbers them) in numbers.
SheetRows readSheetFile(const QString &path, const SheetReadOptions &options, QList<qint64> &numbers);
SheetRows readCsv(const QByteArray &bytes, const SheetReadOptions &options = {});
SheetRows readXlsx(const QByteArray &bytes, const SheetReadOptions &options = {});
// The same reads, handing the rows to sink as they are read instead of gathering them: the
// same rows, limits and failures (a failure may come after some rows were handed over).
void readSheetFile(const QString &path, const SheetReadOptions &options, const RowSink &sink);
void readCsv(const QByteArray &bytes, const SheetReadOptions &options, const RowSink &sink);
void readXlsx(const QByteArray &bytes, const SheetReadOptions &options, const RowSink &sink);
void readSheetFile(const QString &path, const SheetReadOptions &options, const NumberedRowSink &sink);
void readCsv(const QByteArray &bytes, const SheetReadOptions &options, const NumberedRowSink &sink);
void readXlsx(const QByteArray &bytes, const SheetReadOptions &options, const NumberedRowSink &sink);

// The text without white space (the Unicode white space characters) and byte-order marks at
// either end, as the readers trim cells.
QString trimBlank(const QString &text);

// A header cell as a column key: trimmed, lower-cased, every run of characters other than a-z
// and 0-9 made one "_", and no "_" at either end ("Author-Name" gives "author_name").
QString headerKey(const QString &cell);

// Strict UTF-8: a leading byte-order mark is dropped, any malformed sequence fails the read.
QString decodeUtf8Strict(const QByteArray &bytes);

// The column index (from 0) of a cell reference such as "B7" or "aa12": its leading letters,
// read in base 26 with A = 1 … Z = 26, minus 1. None when it has no leading letter; any column
// past XFD gives kMaxSheetColumns.
std::optional<int> columnIndex(QStringView reference);
// The letters of a column index (0 gives "A", 26 gives "AA").
QString columnLetters(int index);

// The day of a serial day number: the 1900 system counts 1 as 1900-01-01 and keeps the
// nonexistent 29 February 1900 as day 60; the 1904 system counts 0 as 1904-01-01. The time of
// day (the fraction) is dropped. Invalid for day 60 of 1900, and before the first day.
QDate serialDay(double serial, bool date1904);

// An archive of the given entries, in order (tests and writers of workbooks).
QByteArray writeZip(const QList<QPair<QString, QByteArray>> &entries);

} // namespace qb::spreadsheet
