// The book catalogue's spreadsheets: the import reader's rules (headers, the workspace keys
// filled from the column names, trimming, quoting across lines, the sheet it reads, rows without
// a book name), and the two workbooks it writes, entry by entry and byte by byte, read back by
// the same reader.

#include "core/work_progress.h"
#include "screens/library/book_catalog_sheets.h"
#include "services/spreadsheet/csv_writer.h"
#include "support/zip_entries.h"
#include "support/environment.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::books;

using Entries = QList<QPair<QString, QByteArray>>;

namespace {

// Start of each XML part that both workbooks write. The export's sheet carries on straight after
// it, while the sample's sheet has a line break there, so the break is added in that expectation
// and not here.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
// The SpreadsheetML namespace, shared by the input sheets built here and by the sheets expected
// from the writer.
const QByteArray kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// The text has to be valid JSON, because the result is dereferenced after the assertion. The
// callers pass literals from the test tables.
Json jsonOf(const QByteArray &text)
{
    auto value = parseJson(text);
    Q_ASSERT(value);
    return *value;
}

// Wraps bare row elements in the smallest worksheet the reader is given here. Its declaration has
// no standalone attribute, unlike the one the writer produces, so the reading tests do not depend
// on the writer's exact prefix.
QByteArray sheet(const QByteArray &rows)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + kMain + "\"><sheetData>" + rows
        + "</sheetData></worksheet>";
}

// The rows of the import as compact JSON texts.
QStringList rowsText(const std::vector<Json> &rows)
{
    // Comparing dumped text checks the order of the keys as well as their values: the expected
    // texts keep the columns in file order and are not sorted.
    QStringList texts;
    for (const Json &row : rows)
        texts << QString::fromStdString(dumpJson(row));
    return texts;
}

// Returns the full path, or an empty string when the file cannot be opened or is written short.
// Opening for writing truncates, so the rows of a table can reuse one file name. The file is
// closed on return, before the caller hands the path to the reader.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace

// Qt Test calls the private slots in turn; a slot ending in _data fills a table, and the slot of
// the same name then runs once for each row of it. The temporary directory is the one thing the
// tests share, and it is removed with the object.
class BookCatalogSheetsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Runs ahead of the other slots. If it fails, Qt Test skips the rest, so no test tries to
    // write into a directory that was not created.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // ---- Reading --------------------------------------------------------------------------

    void headers_data()
    {
        // The raw header cell goes in, the normalised key comes out: lower case, each run of
        // characters other than a-z and 0-9 turned into one underscore, and none left at either
        // end.
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("key");
        QTest::newRow("words") << "Book Name" << "book_name";
        QTest::newRow("hyphen") << "Author-Name" << "author_name";
        QTest::newRow("blanks and capitals") << "  BOOK   CODE  " << "book_code";
        // The blank and the bracket form one run and give one underscore; the full stop and
        // closing bracket form another at the end, which is dropped: "price_rs".
        QTest::newRow("runs of other characters") << "Price (Rs.)" << "price_rs";
        QTest::newRow("underscores at the ends") << "__isbn__" << "isbn";
        QTest::newRow("digits stay") << "Shelf 2B" << "shelf_2b";
        QTest::newRow("byte-order mark") << QString(QChar(0xFEFF)) + QStringLiteral("book_name") << "book_name";
        // The accented letter is replaced like punctuation and not folded to a plain "e", hence
        // "cat_gorie".
        QTest::newRow("letters beyond a-z") << QString::fromUtf8("Cat\xC3\xA9gorie") << "cat_gorie";
        // An empty key is a valid result, not an error; the CSV table below shows such a column
        // kept under the key "".
        QTest::newRow("nothing left") << " - " << "";
    }
    void headers()
    {
        // QTEST compares the result with the named column of the current table row, here the
        // expected key.
        QFETCH(QString, cell);
        QTEST(bookImportHeader(cell), "key");
    }

    // Each expected row lists the file's own columns first, then those of title, accession_no,
    // author, category_id and unit_cost that the file did not have. These are filled from
    // book_name, book_code, author_name, category and price, and are null where that source is
    // absent too.
    void csvImport_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("headers normalised, workspace keys filled")
            << QByteArray("Book Name,Book Code,Author-Name\nAlgebra,B-1,R. Rao\n")
            << QStringList{R"({"book_name":"Algebra","book_code":"B-1","author_name":"R. Rao","title":"Algebra","accession_no":"B-1","author":"R. Rao","category_id":null,"unit_cost":null})"};
        // A title column that exists is never overwritten from book_name. The first row has an
        // empty title, so it is dropped although its book_name is "Algebra"; the second keeps
        // "Geometry" beside "Shapes". The author cell is likewise kept as an empty string, not
        // null.
        QTest::newRow("the row's own title wins, even empty, so the row is dropped")
            << QByteArray("title,book_name,author\n,Algebra,R. Rao\nGeometry,Shapes,\n")
            << QStringList{R"({"title":"Geometry","book_name":"Shapes","author":"","accession_no":null,"category_id":null,"unit_cost":null})"};
        // Blanks before the opening quote do not stop the cell from being read as quoted, and the
        // doubled quote inside becomes one. The price stays a text, "450", in both price and
        // unit_cost.
        QTest::newRow("cells trimmed, doubled quote read")
            << QByteArray("book_name , price\n  \"Size 5\"\"\"  ,  450 \n")
            << QStringList{"{\"book_name\":\"Size 5\\\"\",\"price\":\"450\",\"title\":\"Size 5\\\"\",\"accession_no\":null,\"author\":null,\"category_id\":null,\"unit_cost\":\"450\"}"};
        // The CR LF inside the quotes belongs to the cell and is kept as it is; the same pair
        // outside quotes ends the row. Splitting the file into lines first would break the Atlas
        // row in two.
        QTest::newRow("a quoted description spans lines: one book")
            << QByteArray("book_name,description\r\nAtlas,\"Maps of India\r\nand the world\"\r\nGlobe,Small\r\n")
            << QStringList{"{\"book_name\":\"Atlas\",\"description\":\"Maps of India\\r\\nand the world\",\"title\":\"Atlas\",\"accession_no\":null,\"author\":null,\"category_id\":null,\"unit_cost\":null}",
                           R"({"book_name":"Globe","description":"Small","title":"Globe","accession_no":null,"author":null,"category_id":null,"unit_cost":null})"};
        // A cell of blanks counts as no name. The Matilda row ends after its first cell, so
        // book_code and isbn get no key at all, while accession_no is still added as null.
        QTest::newRow("rows without a book name dropped, short rows read")
            << QByteArray("book_name,book_code,isbn\n,B-1,978\n   ,B-2\nMatilda\n\n")
            << QStringList{R"({"book_name":"Matilda","title":"Matilda","accession_no":null,"author":null,"category_id":null,"unit_cost":null})"};
        // Both headers normalise to book_name, so "Second" replaces "First", and the title is then
        // filled from the surviving value.
        QTest::newRow("a later column of the same key wins")
            << QByteArray("Book Name,book_name,Price\nFirst,Second,10\n")
            << QStringList{R"({"book_name":"Second","price":"10","title":"Second","accession_no":null,"author":null,"category_id":null,"unit_cost":"10"})"};
        // Cell "b" sits under the empty header and is kept with the key "", while "d" is the
        // fourth cell under three headers and has no key to go to.
        QTest::newRow("cells beyond the headers left out, an empty header kept")
            << QByteArray("book_name,,x\nA,b,c,d\n")
            << QStringList{R"({"book_name":"A","":"b","x":"c","title":"A","accession_no":null,"author":null,"category_id":null,"unit_cost":null})"};
        // The literal is split after the byte-order mark because the "b" of book_name is a
        // hexadecimal digit and would otherwise be taken into the last escape.
        QTest::newRow("byte-order mark and CR line ends")
            << QByteArray("\xEF\xBB\xBF" "book_name\rWings of Fire\r")
            << QStringList{R"({"book_name":"Wings of Fire","title":"Wings of Fire","accession_no":null,"author":null,"category_id":null,"unit_cost":null})"};
        QTest::newRow("only a header row") << QByteArray("book_name,book_code\n") << QStringList{};
        // No bytes at all means no rows, not a read error.
        QTest::newRow("empty file") << QByteArray() << QStringList{};
    }
    void csvImport()
    {
        QFETCH(QByteArray, csv);
        // Each table row rewrites the same books.csv. The check on the path keeps a failed write
        // from being mistaken for a fault of the reader.
        const QString path = writeFile(m_dir, QStringLiteral("books.csv"), csv);
        QVERIFY(!path.isEmpty());
        QTEST(rowsText(readBookImportRows(path)), "rows");
    }

    // The entries go into the archive in the order listed. The result is the plain table of cells,
    // before headers are turned into keys, so the first row here is ordinary data.
    void xlsxRows_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<qb::spreadsheet::SheetRows>("rows");
        // Three shared strings, numbered from 0, which a cell of type "s" picks by the number in
        // its v element. Number 1 joins its two runs and the phonetic text into "Wings of FireX";
        // number 2 holds a bare ampersand, which CDATA allows.
        const QByteArray shared =
            "<sst xmlns=\"" + kMain + "\"><si><t>book_name</t></si><si><r><t>Wings </t></r><r><t>of Fire</t></r>"
            "<rPh><t>X</t></rPh></si><si><t><![CDATA[Kipling & Co]]></t></si></sst>";
        QTest::newRow("shared strings: every t element, phonetic runs and CDATA too")
            << Entries{{"xl/sharedStrings.xml", shared},
                       {"xl/worksheets/sheet1.xml",
                        sheet(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row><row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2" t="s"><v>2</v></c></row>)")}}
            << qb::spreadsheet::SheetRows{{"book_name"}, {"Wings of FireX", "Kipling & Co"}};
        // sheet2.xml is put ahead of sheet1.xml, so choosing by name or number would give "first"
        // and fail.
        QTest::newRow("the first worksheet entry in archive order")
            << Entries{{"xl/worksheets/sheet2.xml", sheet(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>second</t></is></c></row>)")},
                       {"xl/worksheets/sheet1.xml", sheet(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>first</t></is></c></row>)")}}
            << qb::spreadsheet::SheetRows{{"second"}};
        // Trimming comes after the runs are joined: " Mal" and "gudi " give "Malgudi". The second
        // row holds blanks and an empty v, so it disappears. The third has a cell in column C
        // alone, and its reference puts two empty cells before "450".
        QTest::newRow("inline runs joined and trimmed; blank rows dropped")
            << Entries{{"xl/worksheets/sheet1.xml",
                        sheet(R"(<row r="1"><c r="a1" t="inlineStr"><is><r><t> Mal</t></r><r><t>gudi </t></r></is></c></row>)"
                              R"(<row r="2"><c r="A2" t="inlineStr"><is><t>  </t></is></c><c r="C2"><v></v></c></row>)"
                              R"(<row r="3"><c r="C3"><v>450</v></c></row>)")}}
            << qb::spreadsheet::SheetRows{{"Malgudi"}, {"", "", "450"}};
        // The v inside x is not a direct child of the cell, so A1 reads as empty. It still holds
        // its place, which keeps "7" in the second column.
        QTest::newRow("only a v among the cell's own children")
            << Entries{{"xl/worksheets/sheet1.xml", sheet(R"(<row r="1"><c r="A1"><x><v>9</v></x></c><c r="B1"><v>7</v></c></row>)")}}
            << qb::spreadsheet::SheetRows{{"", "7"}};
        // An archive without a worksheet gives an empty table and does not throw.
        QTest::newRow("no worksheet") << Entries{{"xl/workbook.xml", "<workbook/>"}} << qb::spreadsheet::SheetRows{};
    }
    void xlsxRows()
    {
        QFETCH(Entries, entries);
        QTEST(bookXlsxRows(qb::spreadsheet::writeZip(entries)), "rows");
    }

    // A file that cannot be read fails with the reader's text (which the import shows after
    // "Unable to import file: ").
    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // The bytes would be good CSV; the .xlsx name is what sends them to the workbook reader,
        // whose error is expected.
        QTest::newRow("not a workbook") << "books.xlsx" << QByteArray("book_name\nA\n")
                                        << "The file is not a valid XLSX workbook (not a ZIP archive).";
        // A lone 0xE9 followed by a line break is not a valid UTF-8 sequence, so the file is
        // refused as a whole and no rows are returned.
        QTest::newRow("not UTF-8") << "books.csv" << QByteArray("book_name\nCaf\xE9\n") << "The file is not UTF-8 text.";
    }
    void unreadableFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = writeFile(m_dir, name, bytes);
        // QFAIL right after the call makes a successful read a failure; without it the test would
        // pass when nothing is thrown. The catch names the reader's own error type, so another
        // exception is not accepted in its place.
        try {
            readBookImportRows(path);
            QFAIL("the file was read");
        } catch (const qb::spreadsheet::SheetReadError &e) {
            QTEST(e.text(), "error");
        }
    }

    // ---- The sample workbook --------------------------------------------------------------

    void sampleWorkbook()
    {
        const QByteArray zip = bookSampleXlsx();
        const Entries entries = qb::test::zipEntriesOf(zip);
        QStringList names;
        for (const auto &e : entries)
            names << e.first;
        // Names and their order are checked first. A mismatch ends the test here, so the lookups
        // by position below stay in range.
        QCOMPARE(names, (QStringList{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                     "xl/worksheets/sheet1.xml"}));
        // The price 450 is a number cell with a bare v, while the other cells, the ISBN included,
        // are inline strings. The line breaks around the rows are part of the expected bytes.
        QCOMPARE(entries.at(4).second,
                 kDeclaration + "\n<worksheet xmlns=\"" + kMain + "\"><sheetData>\n"
                     R"(<row r="1"><c r="A1" t="inlineStr"><is><t>book_name</t></is></c><c r="B1" t="inlineStr"><is><t>book_code</t></is></c>)"
                     R"(<c r="C1" t="inlineStr"><is><t>isbn</t></is></c><c r="D1" t="inlineStr"><is><t>author_name</t></is></c>)"
                     R"(<c r="E1" t="inlineStr"><is><t>category</t></is></c><c r="F1" t="inlineStr"><is><t>price</t></is></c></row>)"
                     "\n"
                     R"(<row r="2"><c r="A2" t="inlineStr"><is><t>Mathematics 1</t></is></c><c r="B2" t="inlineStr"><is><t>BOOK-001</t></is></c>)"
                     R"(<c r="C2" t="inlineStr"><is><t>978000000001</t></is></c><c r="D2" t="inlineStr"><is><t>Example Author</t></is></c>)"
                     R"(<c r="E2" t="inlineStr"><is><t>Mathematics</t></is></c><c r="F2"><v>450</v></c></row>)"
                     "\n</sheetData></worksheet>");
        // Its first four entries are the export's.
        const Entries exported = qb::test::zipEntriesOf(bookExportXlsx({}));
        // Each pair holds name and content, so the two workbooks may differ in the sheet alone. An
        // empty catalogue is enough for the comparison, as the sheet at position 4 is left out of
        // it.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(entries.at(i), exported.at(i));
    }

    // The sample imported unchanged: one row with both sets of keys.
    void sampleImportedUnchanged()
    {
        // Ties the writer to the reader: the number cell for the price comes back as the text
        // "450", and the category's name is used for category_id.
        const QString path = writeFile(m_dir, QStringLiteral("book_catalog_sample.xlsx"), bookSampleXlsx());
        QCOMPARE(rowsText(readBookImportRows(path)),
                 QStringList{R"({"book_name":"Mathematics 1","book_code":"BOOK-001","isbn":"978000000001","author_name":"Example Author","category":"Mathematics","price":"450","title":"Mathematics 1","accession_no":"BOOK-001","author":"Example Author","category_id":"Mathematics","unit_cost":"450"})"});
    }

    // ---- The export workbook --------------------------------------------------------------

    // The export counts its books as it reads them, up to the whole catalogue, and gives the
    // same workbook as without a count; cancelled, it stops with nothing made.
    void exportProgress_data()
    {
        QTest::addColumn<int>("books");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("no books") << 0 << false;
        QTest::newRow("more books than a step of the count") << 2'500 << false;
        QTest::newRow("cancelled") << 2'500 << true;
    }
    void exportProgress()
    {
        QFETCH(int, books);
        QFETCH(bool, cancelled);
        std::vector<Json> catalogue;
        // Title and accession number are enough for a book here; the export writes blanks for the
        // values that are missing.
        for (int i = 0; i < books; ++i)
            catalogue.push_back(Json{{"title", "Book " + std::to_string(i)}, {"accession_no", "LIB-" + std::to_string(i)}});
        WorkProgress progress;
        // The cancel is set before the export starts, so the exception must come from the export
        // noticing it. The return skips the checks on the count, which apply to a finished export.
        if (cancelled) {
            progress.cancel();
            QVERIFY_THROWS_EXCEPTION(WorkCancelled, bookExportXlsx(catalogue, &progress));
            return;
        }
        const QByteArray counted = bookExportXlsx(catalogue, &progress);
        QCOMPARE(progress.total(), books);
        QCOMPARE(progress.done(), books);
        // Comparing the unpacked entries covers the names, order and contents of the parts, and
        // leaves the ZIP container's own header fields out.
        QCOMPARE(qb::test::zipEntriesOf(counted), qb::test::zipEntriesOf(bookExportXlsx(catalogue)));
    }

    void exportWorkbook()
    {
        // The first book offers rival keys: LIB-0002 from accession_no must win over "OLD", and
        // Biography over category_id "3". The second relies on the fallbacks book_code,
        // author_name and price, takes category_id "Reference" before category "Ref", and has a
        // null and a missing copy count.
        const std::vector<Json> books = {
            jsonOf(R"({"id":4,"title":"Wings of Fire","accession_no":"LIB-0002","book_code":"OLD","isbn":"9788173711466","author":"A. P. J. Abdul Kalam","category_name":"Biography","category_id":"3","unit_cost":399,"total_copies":4,"available_copies":3})"),
            jsonOf(R"({"title":"Atlas","book_code":"LIB-0009","author_name":"OUP","category_id":"Reference","category":"Ref","price":"650.0","total_copies":null})"),
        };
        const QByteArray zip = bookExportXlsx(books);
        const Entries entries = qb::test::zipEntriesOf(zip);
        // Guards the lookups by position that follow.
        QCOMPARE(entries.size(), 5);
        QCOMPARE(entries.at(0), (QPair<QString, QByteArray>(
                                    "[Content_Types].xml",
                                    kDeclaration
                                        + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                          R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                                          R"(<Default Extension="xml" ContentType="application/xml"/>)"
                                          R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
                                          R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
                                          R"(</Types>)")));
        QCOMPARE(entries.at(1), (QPair<QString, QByteArray>(
                                    "_rels/.rels",
                                    kDeclaration
                                        + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                          R"(</Relationships>)")));
        QCOMPARE(entries.at(2), (QPair<QString, QByteArray>(
                                    "xl/workbook.xml",
                                    kDeclaration
                                        + "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                          R"(<sheets><sheet name="Books" sheetId="1" r:id="rId1"/></sheets></workbook>)")));
        QCOMPARE(entries.at(3), (QPair<QString, QByteArray>(
                                    "xl/_rels/workbook.xml.rels",
                                    kDeclaration
                                        + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                                          R"(</Relationships>)")));
        QCOMPARE(entries.at(4).first, QStringLiteral("xl/worksheets/sheet1.xml"));
        const QByteArray header =
            R"(<row r="1"><c r="A1" t="inlineStr"><is><t>book_name</t></is></c><c r="B1" t="inlineStr"><is><t>book_code</t></is></c>)"
            R"(<c r="C1" t="inlineStr"><is><t>isbn</t></is></c><c r="D1" t="inlineStr"><is><t>author_name</t></is></c>)"
            R"(<c r="E1" t="inlineStr"><is><t>category</t></is></c><c r="F1" t="inlineStr"><is><t>price</t></is></c>)"
            R"(<c r="G1" t="inlineStr"><is><t>total_copies</t></is></c><c r="H1" t="inlineStr"><is><t>available_copies</t></is></c></row>)";
        // The export writes numbers as inline strings too, so 399 has no bare v as the sample's
        // price does. The book's id is not among the columns.
        const QByteArray first =
            R"(<row r="2"><c r="A2" t="inlineStr"><is><t>Wings of Fire</t></is></c><c r="B2" t="inlineStr"><is><t>LIB-0002</t></is></c>)"
            R"(<c r="C2" t="inlineStr"><is><t>9788173711466</t></is></c><c r="D2" t="inlineStr"><is><t>A. P. J. Abdul Kalam</t></is></c>)"
            R"(<c r="E2" t="inlineStr"><is><t>Biography</t></is></c><c r="F2" t="inlineStr"><is><t>399</t></is></c>)"
            R"(<c r="G2" t="inlineStr"><is><t>4</t></is></c><c r="H2" t="inlineStr"><is><t>3</t></is></c></row>)";
        // A missing ISBN, a null total_copies and an absent available_copies all become cells with
        // an empty t element. None is left out, so each row has all eight columns. The price text
        // "650.0" is passed through without being reformatted.
        const QByteArray second =
            R"(<row r="3"><c r="A3" t="inlineStr"><is><t>Atlas</t></is></c><c r="B3" t="inlineStr"><is><t>LIB-0009</t></is></c>)"
            R"(<c r="C3" t="inlineStr"><is><t></t></is></c><c r="D3" t="inlineStr"><is><t>OUP</t></is></c>)"
            R"(<c r="E3" t="inlineStr"><is><t>Reference</t></is></c><c r="F3" t="inlineStr"><is><t>650.0</t></is></c>)"
            R"(<c r="G3" t="inlineStr"><is><t></t></is></c><c r="H3" t="inlineStr"><is><t></t></is></c></row>)";
        QCOMPARE(entries.at(4).second, kDeclaration + "<worksheet xmlns=\"" + kMain + "\"><sheetData>" + header + first
                                           + second + "</sheetData></worksheet>");
    }

    // Twenty-eight cells numbered from 1 put "26" in column Z, "27" in AA and "28" in AB. The last
    // expected piece includes the end of the row, which also shows that nothing follows AB.
    void columnLettersPastZ()
    {
        QStringList cells;
        for (int i = 0; i < 28; ++i)
            cells << QString::number(i + 1);
        const QByteArray xml = bookWorksheetXml({cells});
        for (const char *cell : {R"(<c r="A1" t="inlineStr"><is><t>1</t></is></c>)", R"(<c r="Z1" t="inlineStr"><is><t>26</t></is></c>)",
                                 R"(<c r="AA1" t="inlineStr"><is><t>27</t></is></c>)", R"(<c r="AB1" t="inlineStr"><is><t>28</t></is></c></row>)"})
            QVERIFY2(xml.contains(cell), cell);
        // Column numbers count from 0. One letter covers 26 columns and two letters 26 * 26 = 676,
        // together 702, so 701 is the last pair, ZZ, and 702 the first triple, AAA.
        QCOMPARE(qb::spreadsheet::columnLetters(701), QStringLiteral("ZZ"));
        QCOMPARE(qb::spreadsheet::columnLetters(702), QStringLiteral("AAA"));
    }

    // The values are JSON source, so escapes written with a double backslash are decoded by the
    // JSON parser and reach the function as real characters.
    void xmlText_data()
    {
        QTest::addColumn<QByteArray>("value"); // JSON; "none" for no value
        QTest::addColumn<QString>("text");
        QTest::newRow("no value") << QByteArray("none") << "";
        QTest::newRow("null") << QByteArray("null") << "";
        QTest::newRow("the five escapes") << QByteArray("\"O'Neil & Sons <\\\"Ltd\\\">\"")
                                          << "O&apos;Neil &amp; Sons &lt;&quot;Ltd&quot;&gt;";
        // The input is taken as plain text, not as markup. Escaping its ampersand again lets a
        // reader get back exactly "&amp;" instead of "&".
        QTest::newRow("an entity is escaped again") << QByteArray(R"("&amp;")") << "&amp;amp;";
        // The decimal of a whole number is kept, so 12.0 does not shrink to 12.
        QTest::newRow("number") << QByteArray("12.0") << "12.0";
        QTest::newRow("flag") << QByteArray("true") << "true";
        QTest::newRow("line breaks and tabs stay") << QByteArray("\"a\\tb\\nc\\r\"") << "a\tb\nc\r";
        // XML 1.0 forbids these characters even in escaped form, so leaving them in would make the
        // sheet unreadable. Tab, line feed and carriage return, in the row above, are the ones
        // below U+0020 that it permits.
        QTest::newRow("control characters left out") << QByteArray("\"A\\u0001B\\u000bC\\u001f\"") << "ABC";
        // The emoji arrives as a surrogate pair, two UTF-16 units for one character. A filter that
        // judged each unit alone could drop it, so the pair has to come out as the one four-byte
        // UTF-8 character.
        QTest::newRow("other scripts and emoji stay") << QByteArray("\"\\u092a\\u0941\\u0938\\u094d\\u0924\\u0915 \\ud83d\\udcda \\u20b9\"")
                                                      << QString::fromUtf8("\xE0\xA4\xAA\xE0\xA5\x81\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA4\x95 \xF0\x9F\x93\x9A \xE2\x82\xB9");
    }
    void xmlText()
    {
        QFETCH(QByteArray, value);
        // "none" is not JSON and would fail in jsonOf, so it is caught first and stands for a null
        // pointer, which must give an empty text.
        if (value == "none") {
            QTEST(bookXmlText(static_cast<const Json *>(nullptr)), "text");
            return;
        }
        const Json parsed = jsonOf(value);
        QTEST(bookXmlText(&parsed), "text");
    }

    // An exported catalogue read back by the book reader gives the same rows.
    void exportReadBack()
    {
        std::vector<Json> books;
        for (int i = 1; i <= 40; ++i) {
            Json book = Json::object();
            // The title carries characters that need escaping, so the round trip fails if the
            // writer's escapes and the reader's decoding do not match.
            book["title"] = ss(QStringLiteral("Book %1 <%2> & 'friends'").arg(i).arg(i % 7));
            book["accession_no"] = ss(QStringLiteral("LIB-%1").arg(i, 4, 10, QLatin1Char('0')));
            book["isbn"] = ss(QStringLiteral("97800000%1").arg(i, 4, 10, QLatin1Char('0')));
            // Multiples of three get a null author, the others one with a character outside
            // Latin-1, so both an empty cell and multi-byte text go through the file.
            book["author"] = i % 3 ? Json(ss(QString::fromUtf8("R. K. Narayan \xE2\x82\xB9"))) : Json();
            book["category_id"] = "Fiction";
            book["unit_cost"] = 100 + i;
            // The counts include 0, which is a value and not a blank. available_copies is 0 or 1,
            // so the last cell of each row is filled.
            book["total_copies"] = i % 4;
            book["available_copies"] = i % 2;
            books.push_back(book);
        }
        const QString path = writeFile(m_dir, QStringLiteral("export.xlsx"), bookExportXlsx(books));
        const qb::spreadsheet::SheetRows rows = qb::spreadsheet::readSheetFile(path, bookReadOptions());
        // One row more than there are books, for the header; book i is therefore found at row i +
        // 1 below.
        QCOMPARE(rows.size(), qsizetype(books.size()) + 1);
        QCOMPARE(rows.first(), bookExportColumns());
        for (size_t i = 0; i < books.size(); ++i)
            QCOMPARE(rows.at(qsizetype(i) + 1), bookExportValues(books.at(i)));
        // And imported again it names the same books under the workspace keys.
        const std::vector<Json> imported = readBookImportRows(path);
        QCOMPARE(imported.size(), books.size());
        // Index 6 is the book made with i = 7: 7 % 7 gives the 0 in the title, and 100 + 7 the
        // cost of 107, written under price and read back as unit_cost.
        QCOMPARE(json::text(json::find(imported.at(6), "title")), QStringLiteral("Book 7 <0> & 'friends'"));
        QCOMPARE(json::text(json::find(imported.at(6), "unit_cost")), QStringLiteral("107"));
        // Index 2 is book 3, whose author was null; after the trip through an empty cell it still
        // reads as an empty text.
        QCOMPARE(json::text(json::find(imported.at(2), "author")), QString());
    }

    // Each key has its own letter or number, so the result shows which one was taken. The order is
    // that of the export's columns: title, code, ISBN, author, category, price, total copies,
    // available copies.
    void exportValues_data()
    {
        QTest::addColumn<QByteArray>("book");
        QTest::addColumn<QStringList>("values");
        // The preferred keys are accession_no before book_code, author before author_name,
        // category_name before category_id and category, and unit_cost before price.
        QTest::newRow("the first keys") << QByteArray(R"({"title":"T","accession_no":"A","book_code":"B","isbn":"I","author":"W","author_name":"X","category_name":"C","category_id":"D","category":"E","unit_cost":1,"price":2,"total_copies":3,"available_copies":4})")
                                        << QStringList{"T", "A", "I", "W", "C", "1", "3", "4"};
        QTest::newRow("the later keys") << QByteArray(R"({"book_code":"B","author_name":"X","category_id":"D","category":"E","price":2.5})")
                                        << QStringList{"", "B", "", "X", "D", "2.5", "", ""};
        // A key that is present but null counts as missing, so the search goes on: the code comes
        // from book_code, and the category from the last choice, "E".
        QTest::newRow("null falls through") << QByteArray(R"({"accession_no":null,"book_code":"B","category_name":null,"category":"E"})")
                                            << QStringList{"", "B", "", "", "E", "", "", ""};
        QTest::newRow("nothing") << QByteArray("{}") << QStringList{"", "", "", "", "", "", "", ""};
    }
    void exportValues()
    {
        QFETCH(QByteArray, book);
        QTEST(bookExportValues(jsonOf(book)), "values");
    }

    void fileNames()
    {
        // Hour, minute, second and day all have single digits here, so a part written without its
        // leading zero would change the name.
        QCOMPARE(bookExportFileName(QDateTime(QDate(2026, 12, 5), QTime(9, 7, 3))),
                 QStringLiteral("book_catalog_export_20261205_090703.xlsx"));
        QCOMPARE(QString::fromLatin1(kBookSampleFileName), QStringLiteral("book_catalog_sample.xlsx"));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included here, after the full
// declaration, for its slots to be known to Qt.
QB_TEST_MAIN(BookCatalogSheetsTest)
#include "test_book_catalog_sheets.moc"
