// The rules of the results import on tiny fixtures: CSV text and XLSX packages of a few hundred
// bytes built here, read with the import's reading rules (quotes, line ends, blank rows,
// trimming, the byte-order mark, strict UTF-8, cell references, shared and inline strings, the
// worksheet entry, the limits); header normalisation, the two layouts and the subject columns;
// match keys and decimal numbers; matching rows to students (roll number, exact and loose name,
// keys several students share); the order of the statuses; the rows sent and the two request
// bodies; the title, the default total and the guide's example file.
#include "screens/academics/results_import_rules.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::results;
using spreadsheet::SheetReadError;
using spreadsheet::SheetRows;

using Entries = QList<QPair<QString, QByteArray>>;
// Makes the list of archive entries known to the meta-type system, so it can be a column of the
// test tables.
Q_DECLARE_METATYPE(Entries)

namespace {

const QByteArray kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Inserts the rows as they are, without escaping or checking. The failure tests depend on this to
// pass broken XML through.
QByteArray sheetXml(const QByteArray &rows)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + kMain + "\"><sheetData>" + rows +
           "</sheetData></worksheet>";
}

QByteArray sharedXml(const QByteArray &items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"" + kMain + "\">" + items + "</sst>";
}

// Neither the reference nor the text is checked, so callers can pass lower-case references, blanks
// or bytes that are not UTF-8.
QByteArray inlineCell(const char *ref, const QByteArray &text)
{
    return "<c r=\"" + QByteArray(ref) + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// Builds the smallest package the reader accepts. The shared strings part is left out when no
// items are given, which is a case of its own: text cells then have nothing to point into.
Entries workbook(const QByteArray &rows, const QByteArray &shared = {})
{
    Entries entries{{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                    {QStringLiteral("xl/workbook.xml"), "<workbook/>"},
                    {QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml(rows)}};
    if (!shared.isEmpty())
        entries.append({QStringLiteral("xl/sharedStrings.xml"), shared});
    return entries;
}

// Reads with the import's own options, so the tests below cover the rules the import applies and
// not the reader's defaults.
SheetRows readCsvText(const QByteArray &bytes)
{
    return spreadsheet::readCsv(bytes, importReadOptions());
}

// Packs the entries in the given order and reads them back. The order matters, because the first
// worksheet entry in the archive is the one that is read.
SheetRows readWorkbook(const Entries &entries)
{
    return spreadsheet::readXlsx(spreadsheet::writeZip(entries), importReadOptions());
}

// A class of students: {id, name, roll_no}, with the class's name and section.
JsonList students(std::initializer_list<std::tuple<int, const char *, const char *>> rows)
{
    JsonList out;
    for (const auto &[id, name, roll] : rows)
        out.push_back(Json{{"id", id}, {"name", name}, {"roll_no", roll}, {"class_name", "Class 5"}, {"section", "A"}});
    return out;
}

// Gives the class name and section for preview rows that match no student.
const Json kClassRow = Json{{"id", 5}, {"name", "Class 5"}, {"class_name", "Class 5"}, {"section", "A"}};

// Each preview row as "row|student id or -|subject|marks/total|message".
QStringList previewLines(const QByteArray &csv, const JsonList &classStudents, double defaultTotal)
{
    // Runs the same chain as an import: bytes to cells, cells to a table with its header, and the
    // table with the class's students to preview rows. Row numbers count the header as 1, so the
    // first data row is 2.
    const JsonList rows = buildPreviewRows(importTable(readCsvText(csv)), classStudents, defaultTotal, kClassRow);
    QStringList out;
    for (const Json &row : rows) {
        const Json *id = json::find(row, "student_id");
        // Keeps a missing number apart from zero: an empty mark prints as null, and a mark of 0
        // prints as 0.
        const auto number = [&row](const char *key) {
            const auto n = json::number(json::find(row, key));
            return n ? QString::number(*n) : QStringLiteral("null");
        };
        out << QStringLiteral("%1|%2|%3|%4/%5|%6")
                   .arg(json::text(json::find(row, "row_number")), json::isNone(id) ? QStringLiteral("-") : json::text(id),
                        json::text(json::find(row, "subject")), number("marks"), number("total_marks"),
                        json::text(json::find(row, "message")));
    }
    return out;
}

} // namespace

// Mostly table-driven: each function ending in _data fills the rows, and the slot of the same name
// runs once for each of them. The tests build their input in memory or in a temporary folder and
// need neither window nor backend.
class ResultsImportRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // ---- Reading ----------------------------------------------------------------------------

    void csvCells_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<SheetRows>("rows");
        QTest::newRow("quoted comma") << QByteArray("a,\"b,c\",d") << SheetRows{{"a", "b,c", "d"}};
        QTest::newRow("doubled quote") << QByteArray("\"say \"\"hi\"\"\",x") << SheetRows{{"say \"hi\"", "x"}};
        // The line end inside the quotes belongs to the cell, so three lines of text make two
        // rows.
        QTest::newRow("quoted line end") << QByteArray("\"one\ntwo\",x\nnext,y") << SheetRows{{"one\ntwo", "x"}, {"next", "y"}};
        // The quotes switch quoting on and off anywhere in a cell and are dropped: ab, then the
        // quoted c,d, then e join to abc,de.
        QTest::newRow("quote in mid-cell opens quotes") << QByteArray("ab\"c,d\"e,f") << SheetRows{{"abc,de", "f"}};
        QTest::newRow("CR LF") << QByteArray("a,b\r\nc,d\r\n") << SheetRows{{"a", "b"}, {"c", "d"}};
        QTest::newRow("LF") << QByteArray("a,b\nc,d\n") << SheetRows{{"a", "b"}, {"c", "d"}};
        QTest::newRow("CR") << QByteArray("a,b\rc,d\r") << SheetRows{{"a", "b"}, {"c", "d"}};
        // A row is dropped when every cell is empty after trimming, whether the line is empty,
        // holds blanks, holds only commas, or contains an empty quoted cell.
        QTest::newRow("blank and comma-only lines") << QByteArray("a\n\n   \n,,,\n , \"\" ,\nb") << SheetRows{{"a"}, {"b"}};
        QTest::newRow("final line end adds no row") << QByteArray("a\n") << SheetRows{{"a"}};
        QTest::newRow("cells trimmed, quoted or not") << QByteArray("  x ,\"  y \"") << SheetRows{{"x", "y"}};
        // Trimming covers Unicode spaces as well: the bytes here are a no-break space before x and
        // an em space before y.
        QTest::newRow("no-break space and tab trimmed") << QByteArray("\xC2\xA0x\t,\xE2\x80\x83y") << SheetRows{{"x", "y"}};
        QTest::newRow("byte-order mark leaves no trace") << QByteArray("\xEF\xBB\xBFRoll,Name\n1,A") << SheetRows{{"Roll", "Name"}, {"1", "A"}};
        // The mark is removed at the edge of any cell, not just at the start of the file.
        QTest::newRow("byte-order mark at a cell's edge") << QByteArray("x,\xEF\xBB\xBFy") << SheetRows{{"x", "y"}};
        QTest::newRow("empty cells keep their places") << QByteArray("a,,c") << SheetRows{{"a", "", "c"}};
        // The separator is not guessed. Semicolons and tabs stay in the cell, so a file separated
        // by them reads as a single column.
        QTest::newRow("only the comma separates") << QByteArray("a;b\tc") << SheetRows{{"a;b\tc"}};
    }
    void csvCells()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(SheetRows, rows);
        QCOMPARE(readCsvText(bytes), rows);
    }

    void csvMustBeUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("reads");
        // In UTF-8 the byte E9 has to be followed by continuation bytes. A comma follows here, so
        // the file is refused instead of being read with a damaged name.
        QTest::newRow("legacy code page") << QByteArray("Name\nJos\xE9,5") << false;
        // The explicit length keeps the two zero bytes, at which a plain C string would end.
        QTest::newRow("old-style workbook") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10) << false;
        QTest::newRow("plain ASCII") << QByteArray("Name\nJose,5") << true;
        QTest::newRow("UTF-8") << QByteArray("Name\nJos\xC3\xA9,5") << true;
    }
    void csvMustBeUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, reads);
        bool failed = false;
        // Caught by hand instead of with the exception macro, because the same code serves rows
        // that must fail and rows that must read.
        try {
            readCsvText(bytes);
        } catch (const SheetReadError &) {
            failed = true;
        }
        QCOMPARE(failed, !reads);
    }

    void xlsxCells_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<SheetRows>("rows");
        // Index 0 has blanks around its text, and index 1 is split into two formatted runs, as
        // happens when part of a cell is styled.
        const QByteArray twoStrings = sharedXml("<si><t> Roll </t></si><si><r><t>Na</t></r><r><t>me</t></r></si>");
        // Cells are placed by their reference, so the missing B1 becomes an empty cell and c stays
        // in the third column.
        QTest::newRow("gap between cells") << workbook("<row>" + inlineCell("A1", "a") + inlineCell("C1", "c") + "</row>")
                                           << SheetRows{{"a", "", "c"}};
        // Only the letters of the reference are used. C2 stands in the first row element and is
        // still read as part of the first row.
        QTest::newRow("first filled cell in C") << workbook("<row>" + inlineCell("C2", "c") + "</row>") << SheetRows{{"", "", "c"}};
        QTest::newRow("lower-case reference") << workbook("<row>" + inlineCell("c5", "x") + "</row>") << SheetRows{{"", "", "x"}};
        // A cell without a reference is left out and not placed after its neighbour. Column A
        // stays empty because B1 fixes its own place.
        QTest::newRow("cell without r skipped")
            << workbook("<row><c t=\"inlineStr\"><is><t>lost</t></is></c>" + inlineCell("B1", "b") + "</row>") << SheetRows{{"", "b"}};
        // The first row is left with no cells at all and is then dropped like any blank row.
        QTest::newRow("row of cells without r skipped")
            << workbook("<row><c><v>1</v></c></row><row>" + inlineCell("A2", "kept") + "</row>") << SheetRows{{"kept"}};
        // The index itself may have blanks around it: " 1 " still finds the second string.
        QTest::newRow("shared strings trimmed, runs joined")
            << workbook("<row><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v> 1 </v></c></row>", twoStrings)
            << SheetRows{{"Roll", "Name"}};
        // Two strings exist, so only 0 and 1 are valid. For any other index the stored text
        // becomes the cell's value and the file still reads.
        QTest::newRow("shared-string index out of range")
            << workbook("<row><c r=\"A1\" t=\"s\"><v>2</v></c><c r=\"B1\" t=\"s\"><v>-1</v></c><c r=\"C1\" t=\"s\"><v>x</v></c></row>",
                        twoStrings)
            << SheetRows{{"2", "-1", "x"}};
        QTest::newRow("split inline runs") << workbook("<row><c r=\"A1\" t=\"inlineStr\"><is><r><t>Eng</t></r><r><t>lish</t></r></is></c></row>")
                                           << SheetRows{{"English"}};
        QTest::newRow("no shared strings part") << workbook("<row><c r=\"A1\" t=\"s\"><v>0</v></c></row>") << SheetRows{{"0"}};
        // Values are taken as stored, without applying the cell's style or type: a date stays its
        // serial number, true is 1, a formula gives its saved result, and an error keeps its text.
        QTest::newRow("numbers, dates and booleans as stored")
            << workbook("<row><c r=\"A1\"><v>84.8</v></c><c r=\"B1\" s=\"1\"><v>45722</v></c><c r=\"C1\" t=\"b\"><v>1</v></c>"
                        "<c r=\"D1\"><f>SUM(A1:C1)</f><v>85</v></c><c r=\"E1\" t=\"e\"><v>#DIV/0!</v></c></row>")
            << SheetRows{{"84.8", "45722", "1", "85", "#DIV/0!"}};
        // The v inside another element is ignored, but the cell still takes its place as an empty
        // one.
        QTest::newRow("only a direct v child counts")
            << workbook("<row><c r=\"A1\"><x><v>9</v></x></c>" + inlineCell("B1", "b") + "</row>") << SheetRows{{"", "b"}};
        // The r attribute of a row is not used for placing. Row 2 holds only blanks and is
        // dropped, rows 3 to 8 do not exist, and so 9 follows 1 directly.
        QTest::newRow("blank rows dropped, rows follow the document")
            << workbook("<row r=\"1\">" + inlineCell("A1", "a") + "</row><row r=\"2\">" + inlineCell("A2", "  ") +
                        "</row><row r=\"9\">" + inlineCell("A9", "b") + "</row>")
            << SheetRows{{"a"}, {"b"}};
        QTest::newRow("a later cell of the same column wins")
            << workbook("<row>" + inlineCell("A1", "first") + inlineCell("A1", "second") + "</row>") << SheetRows{{"second"}};
        // Elements are recognised with a namespace prefix too. The CDATA section, the named
        // reference and the numeric one (67 is C) join into one text.
        QTest::newRow("prefixes, CDATA and references")
            << Entries{{QStringLiteral("xl/worksheets/sheet1.xml"),
                        "<x:worksheet xmlns:x=\"" + kMain + "\"><x:sheetData><x:row><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>"
                        "<![CDATA[a<b]]> &amp; &#67;</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>"}}
            << SheetRows{{"a<b & C"}};
        // The position in the archive decides, not the number in the name, so sheet2 is read here.
        QTest::newRow("second sheet stored first")
            << Entries{{QStringLiteral("xl/worksheets/sheet2.xml"), sheetXml("<row>" + inlineCell("A1", "second") + "</row>")},
                       {QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml("<row>" + inlineCell("A1", "first") + "</row>")}}
            << SheetRows{{"second"}};
        // A package without a worksheet reads as no rows and raises no error, unlike a file that
        // is no package at all.
        QTest::newRow("no worksheet") << Entries{{QStringLiteral("xl/workbook.xml"), "<workbook/>"}} << SheetRows{};
        QTest::newRow("entry names match exactly")
            << Entries{{QStringLiteral("XL/worksheets/sheet1.xml"), sheetXml("<row>" + inlineCell("A1", "upper") + "</row>")}}
            << SheetRows{};
    }
    void xlsxCells()
    {
        QFETCH(Entries, entries);
        QFETCH(SheetRows, rows);
        QCOMPARE(readWorkbook(entries), rows);
    }

    void xlsxFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The text would read well as CSV, but the workbook reader does not fall back to it.
        QTest::newRow("not a ZIP archive") << QByteArray("Roll,Name\n1,A\n");
        // The c element is never closed.
        QTest::newRow("malformed worksheet") << spreadsheet::writeZip(workbook("<row><c r=\"A1\"><v>1</v></row>"));
        // The shared strings are parsed whether or not a cell refers to them, so damage there
        // fails the whole file.
        QTest::newRow("malformed shared strings, even unused")
            << spreadsheet::writeZip(workbook("<row>" + inlineCell("A1", "a") + "</row>", "<sst><si><t>x</si></sst>"));
        // The part declares UTF-8, but the name ends in a single byte of an older encoding.
        QTest::newRow("worksheet not UTF-8")
            << spreadsheet::writeZip(workbook("<row>" + inlineCell("A1", "Jos\xE9") + "</row>"));
        // The entity is declared properly and the XML is well formed, yet a document type
        // declaration makes the reader refuse the part.
        QTest::newRow("document type declaration")
            << spreadsheet::writeZip({{QStringLiteral("xl/worksheets/sheet1.xml"),
                                       "<!DOCTYPE w [<!ENTITY e \"boom\">]><worksheet xmlns=\"" + kMain +
                                           "\"><sheetData><row><c r=\"A1\" t=\"inlineStr\"><is><t>&e;</t></is></c></row></sheetData></worksheet>"}});
    }
    void xlsxFailures()
    {
        QFETCH(QByteArray, bytes);
        // Only SheetReadError counts. Any other exception fails the test, since callers catch just
        // this type.
        QVERIFY_THROWS_EXCEPTION(SheetReadError, spreadsheet::readXlsx(bytes, importReadOptions()));
    }

    void limits()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A file over 20 MiB is refused before it is parsed.
        const QString big = dir.filePath(QStringLiteral("big.csv"));
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray line = "1,Aarav Sharma,85\n";
        const qint64 limit = 20LL * 1024 * 1024;
        QByteArray text;
        // The loop below stops at the first length over the limit, so the text ends at most one
        // line beyond it and the reserved space is enough.
        text.reserve(limit + line.size());
        text += "Roll,Name,Math\n";
        while (text.size() <= limit)
            text += line;
        file.write(text);
        file.close();
        QVERIFY_THROWS_EXCEPTION(SheetReadError, readResultFile(big));
        // The same file cut short reads.
        QVERIFY(file.resize(4096));
        // The 4096 bytes hold the 15-byte header and 226 full lines of 18 bytes, plus a partial
        // one. That this reads shows the size caused the refusal above, not the content.
        QVERIFY(readResultFile(big).size() > 100);

        // A workbook part that inflates past 100 MiB is refused, however small the file.
        const QByteArray padding(100 * 1024 * 1024 + 1, ' ');
        // The padding is blanks after the row, which XML allows there. The worksheet is therefore
        // well formed, and only its unpacked size can be the reason for the refusal.
        const QByteArray bomb = spreadsheet::writeZip(workbook("<row>" + inlineCell("A1", "a") + "</row>" + padding));
        // The packed file has to stay under the 20 MiB limit for files, otherwise the check below
        // would pass because of the wrong limit.
        QVERIFY(bomb.size() < limit);
        const QString bombPath = dir.filePath(QStringLiteral("bomb.xlsx"));
        QFile out(bombPath);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bomb);
        out.close();
        QVERIFY_THROWS_EXCEPTION(SheetReadError, readResultFile(bombPath));
    }

    // The ending of the name chooses the reader, and the content is not examined to correct that
    // choice.
    void readerByExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("reads");
        QTest::newRow("xlsx as a workbook") << "marks.xlsx" << true;
        QTest::newRow("XLSX in capitals") << "marks.XLSX" << true;
        QTest::newRow("csv text") << "marks.csv" << true;
        // A name ending in xls is read as text, so it works only when the file really holds text.
        QTest::newRow("xls holding text") << "marks.xls" << true;
        QTest::newRow("a workbook named csv is no text") << "workbook.csv" << false;
    }
    void readerByExtension()
    {
        QFETCH(QString, name);
        QFETCH(bool, reads);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Decides what is written, apart from how it will be read: workbook.csv gets workbook
        // bytes under a text name, and marks.xls gets plain text.
        if (name.endsWith(QLatin1String("xlsx"), Qt::CaseInsensitive) || name.startsWith(QLatin1String("workbook")))
            file.write(spreadsheet::writeZip(workbook("<row>" + inlineCell("A1", "Roll") + "</row><row><c r=\"A2\"><v>7</v></c></row>")));
        else
            file.write("Roll\n7\n");
        file.close();
        bool failed = false;
        SheetRows rows;
        try {
            rows = readResultFile(path);
        } catch (const SheetReadError &) {
            failed = true;
        }
        QCOMPARE(failed, !reads);
        // Both formats have to give the same rows, and the workbook's number cell reads as the
        // text 7. The extra parentheses keep the commas of the braces from splitting the macro's
        // arguments.
        if (reads)
            QCOMPARE(rows, (SheetRows{{"Roll"}, {"7"}}));
    }

    // ---- Headers, layout and keys -------------------------------------------------------------

    void normalizeHeader_data()
    {
        // Headers are lowered, runs of other characters become one underscore, and underscores at
        // the ends are dropped. Known spellings are then mapped to one key, so "Max. Marks" and
        // "Maximum" both give total_marks.
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("key");
        QTest::newRow("Roll Number") << "Roll Number" << "roll_no";
        QTest::newRow("Roll") << "Roll" << "roll_no";
        QTest::newRow("ROLL_NUM") << "ROLL_NUM" << "roll_no";
        QTest::newRow("Student Name") << "Student Name" << "student_name";
        QTest::newRow("Full-Name") << "Full-Name" << "student_name";
        QTest::newRow("Name with a byte-order mark") << QString(QChar(0xFEFF)) + "Name" << "student_name";
        QTest::newRow("Standard") << "Standard" << "class_name";
        QTest::newRow("Sec") << "Sec" << "section";
        QTest::newRow("Sub") << "Sub" << "subject";
        QTest::newRow("Marks Obtained") << "  Marks Obtained " << "marks";
        QTest::newRow("Obtained") << "Obtained" << "marks";
        QTest::newRow("Max. Marks") << "Max. Marks" << "total_marks";
        QTest::newRow("Total") << "Total" << "total_marks";
        QTest::newRow("Maximum") << "Maximum" << "total_marks";
        QTest::newRow("Grade") << "GRADE" << "grade";
        QTest::newRow("S.No") << "S.No" << "s_no";
        // A header that is no known spelling keeps its cleaned form, which is how subject names
        // pass through.
        QTest::newRow("Social Science") << "Social Science" << "social_science";
        QTest::newRow("Percentage") << "Percentage (%)" << "percentage";
        // Nothing is left of such a header, so it counts as blank and cannot become a subject.
        QTest::newRow("percent sign alone") << "%" << "";
        // Letters outside a-z are dropped, so a header written only in another script would leave
        // an empty key.
        QTest::newRow("letters outside a-z") << "Hindi (हिंदी)" << "hindi";
    }
    void normalizeHeader()
    {
        QFETCH(QString, header);
        QFETCH(QString, key);
        QCOMPARE(results::normalizeHeader(header), key);
    }

    void layout_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<bool>("longLayout");
        QTest::addColumn<QStringList>("subjects"); // "index:name"
        // The index counts the file's columns from 0. Roll number and name take 0 and 1, and
        // Total, Percentage and Grade are reserved although two of them hold numbers.
        QTest::newRow("wide, reserved headers never subjects")
            << QByteArray("Roll Number,Student Name,English,Math,Total,Percentage,Grade\n1,A,85,92,177,88.5,A") << false
            << QStringList{"2:English", "3:Math"};
        // The long layout, with one subject per row, needs both a subject and a marks header.
        QTest::newRow("long") << QByteArray("Roll,Name,Subject,Marks Obtained,Max Marks\n1,A,Math,85,100") << true << QStringList{};
        // The Subject column holds the number 5 here and is still no subject, because its header
        // is reserved in the wide layout too.
        QTest::newRow("subject without marks is wide, subject no column")
            << QByteArray("Roll,Name,Subject,English\n1,A,5,80") << false << QStringList{"3:English"};
        // Only known headers are reserved, so any other column with numbers counts as a subject,
        // even a rank.
        QTest::newRow("numeric Rank and No. are subjects")
            << QByteArray("Roll,Name,Rank,No.,Math\n1,A,3,7,90") << false << QStringList{"2:Rank", "3:No.", "4:Math"};
        // Art holds an empty cell, a 7 and a word, and the single number is enough. Remarks holds
        // none and is left out.
        QTest::newRow("a column without numbers is none, one number is enough")
            << QByteArray("Roll,Name,Remarks,Art\n1,A,good,\n2,B,fine,7\n3,C,ok,absent") << false << QStringList{"3:Art"};
        // The first three columns hold numbers and are still left out: two are serial numbers and
        // the third has no header.
        QTest::newRow("serial numbers and blank headers are none")
            << QByteArray("S.No,Sr No,,Roll,Name,Social Science\n1,1,9,1,A,70") << false << QStringList{"5:Social Science"};
        // The 99 stands in a fourth column for which the header row has no name.
        QTest::newRow("cells past the header are none") << QByteArray("Roll,Name,Math\n1,A,80,99") << false << QStringList{"2:Math"};
    }
    void layout()
    {
        QFETCH(QByteArray, csv);
        QFETCH(bool, longLayout);
        QFETCH(QStringList, subjects);
        const ImportTable table = importTable(readCsvText(csv));
        QCOMPARE(isLongLayout(table.normalized), longLayout);
        // Subject columns have a meaning only in the wide layout. In the long one the subject is
        // read from each row.
        if (longLayout)
            return;
        QStringList found;
        for (const SubjectColumn &c : subjectColumns(table.normalized, table.raw, table.dataRows))
            found << QString::number(c.index) + u':' + c.name;
        QCOMPARE(found, subjects);
    }

    void matchKeyAndNumbers()
    {
        QCOMPARE(matchKey(QStringLiteral("  12A ")), matchKey(QStringLiteral("12a")));
        QCOMPARE(matchKey(QStringLiteral("Aarav \t  Sharma")), QStringLiteral("aarav sharma"));
        // Keys are compared as text, so leading zeros count and roll number 07 does not find the
        // student with roll 7.
        QVERIFY(matchKey(QStringLiteral("07")) != matchKey(QStringLiteral("7")));
        // A backend may send roll numbers as JSON numbers. They give the same key as the text in a
        // file, so both forms match.
        const Json seven = 7;
        QCOMPARE(matchKey(&seven), QStringLiteral("7"));
        // The cast selects the overload for JSON values. A missing value gives an empty key.
        QCOMPARE(matchKey(static_cast<const Json *>(nullptr)), QString());
    }

    void decimalNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("value");
        QTest::newRow("whole") << "85" << true << 85.0;
        QTest::newRow("fraction") << "84.8" << true << 84.8;
        QTest::newRow("leading point") << ".5" << true << 0.5;
        QTest::newRow("trailing point") << "5." << true << 5.0;
        QTest::newRow("signs") << "-5" << true << -5.0;
        QTest::newRow("plus") << "+3" << true << 3.0;
        QTest::newRow("exponent") << "1e2" << true << 100.0;
        QTest::newRow("surrounding blanks") << " 7 " << true << 7.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("word") << "absent" << false << 0.0;
        QTest::newRow("NaN") << "NaN" << false << 0.0;
        QTest::newRow("Infinity") << "Infinity" << false << 0.0;
        // Too large for a double. The result is no number, rather than infinity, which would pass
        // as a mark above every total.
        QTest::newRow("overflow") << "1e999" << false << 0.0;
        // The comma is not read as a decimal point, whatever the system's locale is.
        QTest::newRow("decimal comma") << "1,5" << false << 0.0;
        QTest::newRow("hexadecimal") << "0x10" << false << 0.0;
        QTest::newRow("point alone") << "." << false << 0.0;
    }
    void decimalNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(double, value);
        const std::optional<double> n = results::decimalNumber(text);
        // The value column is a mere filler for rows that are no number, so the value is compared
        // only when there is one.
        QCOMPARE(n.has_value(), isNumber);
        if (isNumber)
            QCOMPARE(*n, value);
    }

    // ---- Matching and the preview -------------------------------------------------------------

    void preview_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<double>("defaultTotal");
        QTest::addColumn<QStringList>("lines");
        // The class: Aarav Sharma (id 1, roll 7), Diya Patel (2, 12A), Kabir Singh Rathore (3, 15).
        QTest::newRow("roll numbers: 07 is not 7, case and blanks do not count")
            << QByteArray("Roll,Name,Math\n07,,80\n 12a ,,70") << 100.0
            << QStringList{"2|-|Math|80/100|Student not matched", "3|2|Math|70/100|Ready"};
        // Roll 99 belongs to nobody, so the search goes on to the name, compared without regard to
        // case and repeated blanks.
        QTest::newRow("unknown roll, exact name")
            << QByteArray("Roll,Name,Math\n99,  diya   PATEL ,70") << 100.0 << QStringList{"2|2|Math|70/100|Ready"};
        // The roll number points to student 1 and the name to student 2. The name is not consulted
        // once the roll number has matched.
        QTest::newRow("roll wins over the name") << QByteArray("Roll,Name,Math\n7,Diya Patel,70") << 100.0
                                                 << QStringList{"2|1|Math|70/100|Ready"};
        // The loose match works in both directions: the file's name may be part of the student's,
        // or the student's name part of the file's.
        QTest::newRow("loose match both ways")
            << QByteArray("Roll,Name,Math\n,Kabir Singh,60\n,Master Aarav Sharma Jr,50") << 100.0
            << QStringList{"2|3|Math|60/100|Ready", "3|1|Math|50/100|Ready"};
        // The letter a occurs in all three names. Several candidates count as none, so marks never
        // go to a guessed student.
        QTest::newRow("loose match of several students matches nobody")
            << QByteArray("Roll,Name,Math\n,a,60") << 100.0 << QStringList{"2|-|Math|60/100|Student not matched"};
        // Each pupil gives one row per subject column, empty cells included. A missing mark spoils
        // only its own row, and the pupil's other subjects stay ready.
        QTest::newRow("wide: an empty subject cell, the others ready")
            << QByteArray("Roll,Name,English,Math\n7,,85,\n12A,,,90") << 100.0
            << QStringList{"2|1|English|85/100|Ready", "2|1|Math|null/100|Marks invalid", "3|2|English|null/100|Marks invalid",
                           "3|2|Math|90/100|Ready"};
        // A total has to be above 0. Otherwise even a mark that reads well is invalid.
        QTest::newRow("default total 0") << QByteArray("Roll,Math\n7,5") << 0.0 << QStringList{"2|1|Math|5/0|Marks invalid"};
        QTest::newRow("negative default total") << QByteArray("Roll,Math\n7,5") << -10.0 << QStringList{"2|1|Math|5/-10|Marks invalid"};
        // Both bounds are included: 100 of 100 and 0 of 100 are ready, while 120 and -5 are not.
        QTest::newRow("marks below 0 or above the total")
            << QByteArray("Roll,Subject,Marks,Total\n7,Math,120,100\n7,Art,-5,100\n7,PT,100,100\n7,EVS,0,100") << 100.0
            << QStringList{"2|1|Math|120/100|Marks invalid", "3|1|Art|-5/100|Marks invalid", "4|1|PT|100/100|Ready",
                           "5|1|EVS|0/100|Ready"};
        // The default total applies to the wide layout only. Without its own total column a long
        // row has none, even though 100 is passed in.
        QTest::newRow("long layout without a total column")
            << QByteArray("Roll,Subject,Marks\n7,Math,80") << 100.0 << QStringList{"2|1|Math|80/null|Marks invalid"};
        // A row shows just the first problem found: student, then subject, then marks. Row 2 has
        // all three and reports the student; row 3 matches and reports the subject.
        QTest::newRow("status order: the student first")
            << QByteArray("Roll,Subject,Marks,Total\n99,,abc,100\n7,,abc,100") << 100.0
            << QStringList{"2|-||null/100|Student not matched", "3|1||null/100|Subject missing"};
        // Without subject columns each data row still gives one preview row with an empty subject,
        // so the user sees why nothing can be imported.
        QTest::newRow("wide file without subject columns")
            << QByteArray("Roll,Name,Remarks\n7,,good\n99,,fine") << 100.0
            << QStringList{"2|1||null/100|Subject missing", "3|-||null/100|Student not matched"};
        // The line with only a comma is dropped while reading and is not counted. Roll 7 stands on
        // the file's third line and still gets row number 2.
        QTest::newRow("blank data rows are no rows") << QByteArray("Roll,Math\n,\n7,50") << 100.0 << QStringList{"2|1|Math|50/100|Ready"};
    }
    void preview()
    {
        QFETCH(QByteArray, csv);
        QFETCH(double, defaultTotal);
        QFETCH(QStringList, lines);
        const JsonList cls = students({{1, "Aarav Sharma", "7"}, {2, "Diya Patel", "12A"}, {3, "Kabir Singh Rathore", "15"}});
        QCOMPARE(previewLines(csv, cls, defaultTotal), lines);
    }

    // A roll number or name held by more than one student identifies nobody. The class here has
    // roll 4 twice and the name Riya Sen twice.
    void sharedKeysMatchNobody_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("message");
        // Two students hold roll 4, two are named Riya Sen; one student has no name.
        QTest::newRow("shared roll number") << QByteArray("Roll,Name,Math\n4,,80") << kStudentNotMatched;
        // A shared roll number ends the search, so the name is not tried although only one student
        // is called Tara Bose. An unknown roll number, in contrast, does fall back to the name.
        QTest::newRow("shared roll number, even with a unique name") << QByteArray("Roll,Name,Math\n4,Tara Bose,80") << kStudentNotMatched;
        QTest::newRow("shared name") << QByteArray("Roll,Name,Math\n,riya sen,80") << kStudentNotMatched;
        // Roll 9 belongs to one student only, which settles the match before the shared name
        // matters.
        QTest::newRow("a unique roll of a shared name") << QByteArray("Roll,Name,Math\n9,Riya Sen,80") << kReady;
        // An empty name must not match the student whose name is empty too, nor count as part of
        // every name.
        QTest::newRow("a student without a name is not found by name") << QByteArray("Roll,Name,Math\n,,80") << kStudentNotMatched;
    }
    void sharedKeysMatchNobody()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, message);
        const JsonList cls = students({{1, "Riya Sen", "4"}, {2, "Tara Bose", "4"}, {3, "Riya Sen", "9"}, {4, "", "11"}});
        const JsonList rows = buildPreviewRows(importTable(readCsvText(csv)), cls, 100, kClassRow);
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(json::text(json::find(rows[0], "message")), message);
        // The matched flag and the Ready message always go together. A row that finds its student
        // but has an invalid mark is not matched either.
        QCOMPARE(json::isTrue(json::find(rows[0], "matched")), message == kReady);
    }

    void looseMatch()
    {
        const JsonList cls = students({{1, "Aarav Sharma", "1"}, {2, "", "2"}, {3, "Aarav Sharma Kumar", "3"}, {4, "Diya", "4"}});
        QCOMPARE(findLooseNameMatch(cls, QString()), nullptr);
        // The result points into the list that was passed in, so addresses are compared, and the
        // list has to outlive the pointer.
        QCOMPARE(findLooseNameMatch(cls, QStringLiteral("diya patel")), &cls[3]);
        QCOMPARE(findLooseNameMatch(cls, QStringLiteral("aarav sharma")), nullptr); // two qualify
        // Part of a single name, so the third student is found even though "aarav sharma" fits
        // two.
        QCOMPARE(findLooseNameMatch(cls, QStringLiteral("kumar")), &cls[2]);
        QCOMPARE(findLooseNameMatch(cls, QStringLiteral("meera")), nullptr);
    }

    void previewRowShape()
    {
        // The id is a string and the roll number a number, the opposite of the other fixtures, to
        // show what happens to each type.
        JsonList cls{Json{{"id", "1001"}, {"name", "Aarav Sharma"}, {"roll_no", 12}, {"class_name", "Class 5"}, {"section", "A"}}};
        // The first row names Class 9 and section C, although the student belongs to Class 5 - A.
        const QByteArray csv = "Roll,Name,Class,Section,English\n12,aarav,Class 9,C,85\n40,Nobody,,,70";
        const JsonList rows = buildPreviewRows(importTable(readCsvText(csv)), cls, 100, kClassRow);
        QCOMPARE(rows.size(), std::size_t(2));
        // Compared as a whole text, so names, order and types of the fields all count. For a
        // matched row the student's data replaces the file's: the full name, Class 5 and A. The id
        // keeps its type, and the roll number becomes text.
        QCOMPARE(qs(dumpJson(rows[0])),
                 QStringLiteral(R"({"row_number":2,"matched":true,"student_id":"1001","student_name":"Aarav Sharma","class_name":"Class 5",)"
                                R"("section":"A","roll_no":"12","subject":"English","marks":85.0,"total_marks":100.0,"grade":"","message":"Ready"})"));
        // No student: the file's name and roll, the class row's class and section.
        QCOMPARE(qs(dumpJson(rows[1])),
                 QStringLiteral(R"({"row_number":3,"matched":false,"student_id":null,"student_name":"Nobody","class_name":"Class 5",)"
                                R"("section":"A","roll_no":"40","subject":"English","marks":70.0,"total_marks":100.0,"grade":"",)"
                                R"("message":"Student not matched"})"));
    }

    void groupPreviewRows_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("sent"); // "student|subject|marks"
        QTest::addColumn<int>("matched");
        // Subjects are compared without case and outer blanks, so the second row repeats the first
        // and its 90 is not sent. The count of matched rows still is 3, because each row on its
        // own is ready.
        QTest::newRow("Math and math of one student: the first stays")
            << QByteArray("Roll,Subject,Marks,Total\n7,Math,80,100\n7, math ,90,100\n12A,Math,70,100") << QStringList{"1|Math|80", "2|Math|70"}
            << 3;
        QTest::newRow("unmatched and invalid rows are not sent")
            << QByteArray("Roll,Subject,Marks,Total\n99,Math,80,100\n7,Math,,100\n7,Art,60,100") << QStringList{"1|Art|60"} << 1;
        // The rows follow the file, and within a row the columns. The class list has roll 7 first,
        // but that order is not used.
        QTest::newRow("wide rows in column order") << QByteArray("Roll,Math,English\n12A,70,75\n7,80,85")
                                                   << QStringList{"2|Math|70", "2|English|75", "1|Math|80", "1|English|85"} << 4;
    }
    void groupPreviewRows()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, sent);
        QFETCH(int, matched);
        const JsonList cls = students({{1, "Aarav Sharma", "7"}, {2, "Diya Patel", "12A"}});
        const JsonList preview = buildPreviewRows(importTable(readCsvText(csv)), cls, 100, kClassRow);
        QCOMPARE(previewCounts(preview).matched, matched);
        // Every preview row is either matched or up for review, so the two counts add up to all
        // rows.
        QCOMPARE(previewCounts(preview).review, previewCounts(preview).rows - matched);
        QStringList out;
        for (const Json &row : results::groupPreviewRows(preview)) {
            // Only the fields the import needs are sent: student, subject, marks, total and grade.
            // Row number, message and the other display fields stay behind.
            QCOMPARE(row.size(), std::size_t(5));
            // The mark can be read without a check, because only ready rows get this far and those
            // have a number.
            out << json::text(json::find(row, "student_id")) + u'|' + json::text(json::find(row, "subject")) + u'|' +
                       QString::number(*json::number(json::find(row, "marks")));
        }
        QCOMPARE(out, sent);
    }

    // ---- The import ---------------------------------------------------------------------------

    void bodies()
    {
        // One id is a number and the other a string. Both have to reach the request unchanged.
        JsonList rows{Json{{"student_id", 1001}, {"subject", "Math"}, {"marks", 85.0}, {"total_marks", 100.0}, {"grade", ""}},
                      Json{{"student_id", "1003"}, {"subject", "Science"}, {"marks", 72.5}, {"total_marks", 100.0}, {"grade", "B+"}}};
        const QDate day(2025, 3, 5);
        // Title and term lose their outer blanks, and the date is written as year, month, day with
        // leading zeros.
        QCOMPARE(qs(dumpJson(examImportBody(QStringLiteral("  Mid Term "), QStringLiteral(" Term 1 "), day, rows))),
                 QStringLiteral(R"({"title":"Mid Term","term":"Term 1","published_at":"2025-03-05","rows":[)"
                                R"({"student_id":1001,"subject":"Math","marks":85.0,"total_marks":100.0,"grade":""},)"
                                R"({"student_id":"1003","subject":"Science","marks":72.5,"total_marks":100.0,"grade":"B+"}]})"));
        // The class test uses other field names, test_date, marks_obtained and max_marks, has no
        // term, and repeats the class id in every row.
        QCOMPARE(qs(dumpJson(classTestImportBody(QStringLiteral("Weekly Test"), day, 5, rows))),
                 QStringLiteral(R"({"title":"Weekly Test","test_date":"2025-03-05","rows":[)"
                                R"({"student_id":1001,"class_id":5,"subject":"Math","marks_obtained":85.0,"max_marks":100.0,"grade":""},)"
                                R"({"student_id":"1003","class_id":5,"subject":"Science","marks_obtained":72.5,"max_marks":100.0,"grade":"B+"}]})"));
    }

    void importTitle_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("title");
        QTest::newRow("XLSX in capitals") << "Term1_Marks.XLSX" << "Term1_Marks";
        QTest::newRow("csv") << "Unit Test 2.csv" << "Unit Test 2";
        // The ending xls is kept in the title, although such files can be imported.
        QTest::newRow("xls stays") << "marks.xls" << "marks.xls";
        // One ending is removed, not every one.
        QTest::newRow("only the final ending") << "a.csv.csv" << "a.csv";
        QTest::newRow("no ending") << "marks" << "marks";
    }
    void importTitle()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, title);
        QCOMPARE(results::importTitle(fileName), title);
    }

    void defaultTotalAndTexts()
    {
        QCOMPARE(defaultTotalOf(QStringLiteral("50")), 50.0);
        QCOMPARE(defaultTotalOf(QStringLiteral(" 75.5 ")), 75.5);
        // A typed 0 is a number and stays, so the preview then shows the marks as invalid. Only an
        // empty or unreadable entry falls back to 100.
        QCOMPARE(defaultTotalOf(QStringLiteral("0")), 0.0);
        QCOMPARE(defaultTotalOf(QString()), 100.0);
        QCOMPARE(defaultTotalOf(QStringLiteral("-")), 100.0);
        QCOMPARE(importedText(ResultsScreenMode::exam, 12), QStringLiteral("Imported 12 result rows"));
        QCOMPARE(importedText(ResultsScreenMode::classTest, 1), QStringLiteral("Imported 1 class test result rows"));
        const JsonList classes{Json{{"name", "No id"}}, Json{{"id", 6}, {"name", "Class 5"}, {"section", "B"}}};
        // The class already chosen is kept, even though it is not the first in the list.
        QCOMPARE(startingClassId(std::optional<qint64>(6), classes), std::optional<qint64>(6));
        QCOMPARE(startingClassId(std::nullopt, classes), std::nullopt); // the first row has no id
        QCOMPARE(classRowFor(classes, 6), &classes[1]);
        // An unknown id gives the first class, not null. The result points into the list.
        QCOMPARE(classRowFor(classes, 99), &classes[0]);
    }

    // ---- The guide's example --------------------------------------------------------------------

    void exampleFile()
    {
        const QByteArray bytes = exampleCsvText().toUtf8();
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!bytes.endsWith('\n'));
        // Two line ends make three lines, because the last line has none.
        QCOMPARE(bytes.count('\n'), 2);
        QVERIFY(bytes.startsWith("Roll Number,Student Name,English,Math,Science,Social Science,Punjabi,Total,Percentage,Grade\n1,"));
        // The figures agree with each other: 85 + 92 + 78 + 81 + 88 = 424, and 424 / 5 = 84.8.
        // Anyone changing a mark has to change both.
        QVERIFY(bytes.contains(",85,92,78,81,88,424,84.8,A\n2,"));
        // Here 74 + 89 + 68 + 76 + 91 = 398, and 398 / 5 = 79.6.
        QVERIFY(bytes.endsWith(",74,89,68,76,91,398,79.6,B+"));
        QCOMPARE(exampleFileName(), QStringLiteral("exam_result_import_example.csv"));

        // Imported against a class that holds both students: five ready rows per line.
        const SheetRows cells = readCsvText(bytes);
        // The names are taken from the example itself, so the test does not repeat them and keeps
        // working when they change.
        const JsonList cls = students({{1, qPrintable(cells[1][1]), "1"}, {2, qPrintable(cells[2][1]), "2"}});
        const ImportTable table = importTable(cells);
        // Ten columns less roll number, name, Total, Percentage and Grade leave five subjects.
        QCOMPARE(subjectColumns(table.normalized, table.raw, table.dataRows).size(), std::size_t(5));
        const JsonList preview = buildPreviewRows(table, cls, 100, kClassRow);
        QCOMPARE(preview.size(), std::size_t(10));
        for (const Json &row : preview)
            QCOMPARE(json::text(json::find(row, "message")), kReady);
        // Rows 0 to 4 belong to the first pupil in column order, so index 4 is the last of the
        // five subjects.
        QCOMPARE(json::text(json::find(preview[4], "subject")), QStringLiteral("Punjabi"));
        // No subject occurs twice for a pupil, so grouping removes nothing and all ten rows are
        // sent.
        QCOMPARE(results::groupPreviewRows(preview).size(), std::size_t(10));
    }
};

QTEST_MAIN(ResultsImportRulesTest)
#include "test_results_import_rules.moc"
