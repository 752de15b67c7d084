// Reading CSV text and XLSX workbooks into rows: RFC 4180 quoting and line ends, strict UTF-8,
// the workbook's cell references, shared and inline strings, date styles in both date systems,
// the files that must fail (not UTF-8, not a workbook, too large, a document type, parts that
// would be costly to read), and a read followed and cancelled by its caller.
#include "support/environment.h"
#include "support/temporary_home.h"
#include "services/spreadsheet/csv_writer.h"
#include "services/spreadsheet/spreadsheet_reader.h"
#include "core/work_progress.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace qb::spreadsheet;

using Entries = QList<QPair<QString, QByteArray>>;
using NumberedRows = QList<QPair<qint64, QStringList>>;

namespace {

const QByteArray kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

QByteArray sheetXml(const QByteArray &rows)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + kMain + "\"><sheetData>" + rows +
           "</sheetData></worksheet>";
}

QByteArray sharedXml(const QByteArray &items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"" + kMain + "\">" + items + "</sst>";
}

QByteArray stylesXml(const QByteArray &numFmts, const QByteArray &xfs)
{
    return "<styleSheet xmlns=\"" + kMain + "\"><numFmts>" + numFmts + "</numFmts><cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs>" +
           xfs + "</cellXfs></styleSheet>";
}

// Elements named name, each inside the one before, depth of them around text.
QByteArray nestedAround(const QByteArray &name, int depth, const QByteArray &text = {})
{
    return QByteArray("<" + name + ">").repeated(depth) + text + QByteArray("</" + name + ">").repeated(depth);
}

QByteArray tenStrings()
{
    QByteArray items;
    for (int i = 0; i < 10; ++i)
        items += "<si><t> s" + QByteArray::number(i) + " </t></si>";
    return sharedXml(items);
}

} // namespace


class SpreadsheetReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void csvRows_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("trim");
        QTest::addColumn<SheetRows>("rows");
        QTest::newRow("quoted comma and empty field") << QByteArray("a,\"b,c\",,d") << false << SheetRows{{"a", "b,c", "", "d"}};
        QTest::newRow("trailing comma") << QByteArray("x,") << false << SheetRows{{"x", ""}};
        QTest::newRow("empty line is one empty cell") << QByteArray("a\n\nb\n") << false << SheetRows{{"a"}, {""}, {"b"}};
        QTest::newRow("doubled quote is one quote") << QByteArray("\"say \"\"hi\"\"\",x") << false
                                                    << SheetRows{{"say \"hi\"", "x"}};
        QTest::newRow("quoted cell spans lines") << QByteArray("\"line one\nline two\",x\r\nnext,y\r\n") << false
                                                 << SheetRows{{"line one\nline two", "x"}, {"next", "y"}};
        QTest::newRow("LF") << QByteArray("a,b\nc,d\n") << false << SheetRows{{"a", "b"}, {"c", "d"}};
        QTest::newRow("CRLF") << QByteArray("a,b\r\nc,d\r\n") << false << SheetRows{{"a", "b"}, {"c", "d"}};
        QTest::newRow("lone CR") << QByteArray("a,b\rc,d\r") << false << SheetRows{{"a", "b"}, {"c", "d"}};
        QTest::newRow("no final line end") << QByteArray("a\nb") << false << SheetRows{{"a"}, {"b"}};
        QTest::newRow("empty file") << QByteArray() << false << SheetRows{};
        QTest::newRow("quoted empty cell at the end") << QByteArray("a,\"\"") << false << SheetRows{{"a", ""}};
        QTest::newRow("cells are kept as they are") << QByteArray(" a , b ") << false << SheetRows{{" a ", " b "}};
        QTest::newRow("cells trimmed on request") << QByteArray(" a , \"5\"\"\" ") << true << SheetRows{{"a", "5\""}};
        QTest::newRow("byte-order mark dropped") << QByteArray("\xEF\xBB\xBFname,class\n") << false
                                                 << SheetRows{{"name", "class"}};
        QTest::newRow("UTF-8 text") << QByteArray("Jos\xC3\xA9,\xE2\x82\xB9") << false
                                    << SheetRows{{QString::fromUtf8("Jos\xC3\xA9"), QString::fromUtf8("\xE2\x82\xB9")}};
    }
    void csvRows()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, trim);
        QFETCH(SheetRows, rows);
        SheetReadOptions options;
        options.trimCsvCells = trim;
        QCOMPARE(readCsv(bytes, options), rows);
    }

    // The reader whose quoted fields end with their line (the timetable import's): a quote left
    // open runs to the end of its line, and the next line is a row of its own.
    void csvQuotesEndingAtTheLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<SheetRows>("rows");
        QTest::newRow("open quote, LF") << QByteArray("a,\"b, c\nd,e\n") << SheetRows{{"a", "b, c"}, {"d", "e"}};
        QTest::newRow("open quote, CRLF") << QByteArray("a,\"b\r\nc\r\n") << SheetRows{{"a", "b"}, {"c"}};
        QTest::newRow("open quote, lone CR") << QByteArray("a,\"b\rc\r") << SheetRows{{"a", "b"}, {"c"}};
        QTest::newRow("open quote at the end of the file") << QByteArray("x\na,\"b") << SheetRows{{"x"}, {"a", "b"}};
        QTest::newRow("closed quotes as before") << QByteArray("\"say \"\"hi\"\"\",\"p, q\"\n") << SheetRows{{"say \"hi\"", "p, q"}};
        QTest::newRow("a quote inside a field") << QByteArray("ab\"c,d\"e,f\n") << SheetRows{{"abc,de", "f"}};
    }
    void csvQuotesEndingAtTheLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(SheetRows, rows);
        SheetReadOptions options;
        options.csvQuotesEndAtLineEnd = true;
        QCOMPARE(readCsv(bytes, options), rows);
    }

    // What the export writes reads back unchanged, quotes, commas and line breaks included.
    void writtenCsvReadsBack()
    {
        const SheetRows rows{{"name", "note"}, {"O'Neil \"Jr\"", "a, b\nc"}, {"", "x"}};
        QString text = csvLine(rows.at(0), false);
        for (qsizetype i = 1; i < rows.size(); ++i)
            text += csvLine(rows.at(i), true);
        QCOMPARE(readCsv(text.toUtf8()), rows);
    }

    // The exact text a written line holds, quoted and plain.
    void writtenCsvLine_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<QString>("line");
        QTest::newRow("no cells") << QStringList{} << true << QStringLiteral("\n");
        QTest::newRow("one empty cell") << QStringList{""} << true << QStringLiteral("\"\"\n");
        QTest::newRow("plain cells") << QStringList{"a", "b"} << true << QStringLiteral("\"a\",\"b\"\n");
        QTest::newRow("lone quote") << QStringList{"\""} << true << QStringLiteral("\"\"\"\"\n");
        QTest::newRow("quotes at both ends") << QStringList{"\"x\""} << true << QStringLiteral("\"\"\"x\"\"\"\n");
        QTest::newRow("quotes side by side") << QStringList{"a\"\"b"} << true << QStringLiteral("\"a\"\"\"\"b\"\n");
        QTest::newRow("comma, line break, CR") << QStringList{"a,b", "c\nd", "e\rf"} << true
                                                << QStringLiteral("\"a,b\",\"c\nd\",\"e\rf\"\n");
        QTest::newRow("non-Latin text") << QStringList{QString::fromUtf8("\xE2\x82\xB9 \"5\"")} << true
                                        << QString::fromUtf8("\"\xE2\x82\xB9 \"\"5\"\"\"\n");
        QTest::newRow("plain line left as it is") << QStringList{"name", "a\"b", ""} << false << QStringLiteral("name,a\"b,\n");
        QTest::newRow("emoji beside quotes") << QStringList{QString::fromUtf8("\"\xF0\x9F\x98\x80\""), QString::fromUtf8("\xE0\xA4\x85")} << true
                                             << QString::fromUtf8("\"\"\"\xF0\x9F\x98\x80\"\"\",\"\xE0\xA4\x85\"\n");
        QTest::newRow("plain non-Latin cells") << QStringList{QString::fromUtf8("\xE2\x82\xB9"), QString::fromUtf8("\xE0\xA4\x85\"")} << false
                                               << QString::fromUtf8("\xE2\x82\xB9,\xE0\xA4\x85\"\n");
        const QString highAlone = QString(QChar(0xD83D)) + u'x';
        const QString lowAlone = QString(QChar(0xDE00));
        QTest::newRow("lone surrogates") << QStringList{highAlone, lowAlone} << true
                                         << u'"' + highAlone + QStringLiteral("\",\"") + lowAlone + QStringLiteral("\"\n");
        // Longer than the file writer's buffer: the line is written whole all the same.
        const QString longCell = QString::fromUtf8("\xE0\xA4\x85\"").repeated(150'000);
        QTest::newRow("cell longer than the file writer's buffer")
            << QStringList{"a", longCell} << true << QStringLiteral("\"a\",\"") + QString(longCell).replace(u'"', QStringLiteral("\"\"")) + QStringLiteral("\"\n");
    }
    void writtenCsvLine()
    {
        QFETCH(QStringList, cells);
        QFETCH(bool, quoted);
        QFETCH(QString, line);
        QCOMPARE(csvLine(cells, quoted), line);
        QString appended = QStringLiteral("head\n");
        appendCsvLine(appended, cells, quoted);
        QCOMPARE(appended, QStringLiteral("head\n") + line);
        // The file writer writes the same line as UTF-8, after what came before it.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("line.csv"));
        CsvFileWriter file(path);
        file.writeLine({"head"}, false);
        file.writeLine(cells, quoted);
        file.commit();
        QCOMPARE(qb::test::fileBytes(path), QByteArray("head\n") + line.toUtf8());
    }

    // A line of UTF-8 cells (a record's own strings) holds the bytes of the same cells read by
    // QString::fromUtf8 and written as QStrings, whatever the bytes are.
    void writtenUtf8Line_data()
    {
        QTest::addColumn<QByteArrayList>("cells");
        QTest::addColumn<bool>("quoted");
        QTest::newRow("plain and quotes") << QByteArrayList{"a", "", "\"x\", y", "a\"\"b"} << true;
        QTest::newRow("plain line") << QByteArrayList{"name", "a\"b", ""} << false;
        QTest::newRow("two, three and four bytes") << QByteArrayList{"\xC3\xA9", "\xE0\xA4\x85\"\xE2\x82\xB9", "\xF0\x9F\x98\x80\""} << true;
        QTest::newRow("last code points of each length") << QByteArrayList{"\xDF\xBF", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF"} << true;
        QTest::newRow("byte-order mark first, dropped") << QByteArrayList{"\xEF\xBB\xBF" "Bom \"q\"", "\xEF\xBB\xBF"} << true;
        QTest::newRow("two byte-order marks first") << QByteArrayList{"\xEF\xBB\xBF\xEF\xBB\xBF" "x"} << true;
        QTest::newRow("byte-order mark inside, kept") << QByteArrayList{"a\xEF\xBB\xBF" "b"} << true;
        QTest::newRow("lone continuation byte") << QByteArrayList{"a\x80\"b"} << true;
        QTest::newRow("cut-off sequences") << QByteArrayList{"\xC3", "x\xE2\x82", "\xF0\x9F\x98"} << true;
        QTest::newRow("overlong forms") << QByteArrayList{"\xC0\xAF", "\xE0\x80\xAF", "\xF0\x80\x80\xAF"} << true;
        QTest::newRow("encoded surrogate") << QByteArrayList{"\xED\xA0\x80", "\xED\x9F\xBF"} << true;
        QTest::newRow("past U+10FFFF") << QByteArrayList{"\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF"} << false;
        QTest::newRow("NUL inside") << QByteArrayList{QByteArray("a\0b", 3)} << true;
        // Every byte a broken one, three bytes each once read, in a line longer than the buffer.
        QTest::newRow("broken bytes longer than the buffer") << QByteArrayList{"a", QByteArray(200'000, '\xFF')} << true;
        QTest::newRow("valid cell longer than the buffer") << QByteArrayList{QByteArray("\xE0\xA4\x85\"").repeated(150'000)} << true;
    }
    void writtenUtf8Line()
    {
        QFETCH(QByteArrayList, cells);
        QFETCH(bool, quoted);
        QStringList texts;
        std::vector<std::string_view> views;
        for (const QByteArray &cell : cells) {
            texts.push_back(QString::fromUtf8(cell));
            views.emplace_back(cell.constData(), size_t(cell.size()));
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("line.csv"));
        CsvFileWriter file(path);
        file.writeLine({"head"}, false);
        file.writeLine(std::span<const std::string_view>(views), quoted);
        file.writeLine({"tail"}, false);
        file.commit();
        QCOMPARE(qb::test::fileBytes(path), QByteArray("head\n") + csvLine(texts, quoted).toUtf8() + QByteArray("tail\n"));
    }

    // A file of many lines is written in pieces, with the bytes of its whole text, and reads
    // back as its rows; an older file of the name stays whole until the new one is complete.
    void csvFileWriter()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("export.csv"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old\n") == 4);
        old.close();
        SheetRows rows{{"name", "note"}};
        QString text = csvLine(rows.constFirst(), false);
        for (int i = 0; i < 20'000; ++i) {
            rows.push_back({QStringLiteral("Student %1").arg(i), i % 3 ? QString::fromUtf8("\xE0\xA4\x85 \"%1\", b\nc").arg(i) : QString()});
            text += csvLine(rows.constLast(), true);
        }
        {
            CsvFileWriter file(path);
            file.writeLine(rows.constFirst(), false);
            for (qsizetype i = 1; i < rows.size(); ++i)
                file.writeLine(rows.at(i), true);
            QCOMPARE(qb::test::fileBytes(path), QByteArray("old\n")); // not committed: the old file stays
            // Destroyed before its commit: nothing of it is left.
        }
        QCOMPARE(qb::test::fileBytes(path), QByteArray("old\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"export.csv"});
        CsvFileWriter file(path);
        file.writeLine(rows.constFirst(), false);
        for (qsizetype i = 1; i < rows.size(); ++i)
            file.writeLine(rows.at(i), true);
        file.commit();
        const QByteArray written = qb::test::fileBytes(path);
        QVERIFY(written.size() > 2 * 256 * 1024); // the writer's buffer went to the file more than once
        QCOMPARE(written, text.toUtf8());
        QCOMPARE(readCsv(written), rows);
        QVERIFY_THROWS_EXCEPTION(SheetWriteError, CsvFileWriter(dir.filePath(QStringLiteral("no/such/folder/x.csv"))));
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("latin-1 csv") << "people.csv" << QByteArray("name,city\nJos\xE9,Pune\n") << "The file is not UTF-8 text.";
        QTest::newRow("binary xls") << "old.xls" << QByteArray::fromHex("D0CF11E0A1B11AE1000000000000000000000000000000003E000300FEFF0900")
                                    << "The file is not UTF-8 text.";
        QTest::newRow("xlsx that is no archive") << "book.xlsx" << QByteArray("name,class\n")
                                                 << "The file is not a valid XLSX workbook (not a ZIP archive).";
        QTest::newRow("csv over the limit") << "big.csv" << QByteArray(2048, 'a') << "The file is larger than 0 MB.";
    }
    void refusedFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        SheetReadOptions options;
        if (name.startsWith(u"big"))
            options.maxFileBytes = 1024;
        try {
            readSheetFile(path, options);
            QFAIL("the read should fail");
        } catch (const SheetReadError &e) {
            QCOMPARE(e.text(), error);
        }
    }

    // A quoted field left open and a NUL character fail the read with the line to look at.
    void refusedCsv_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("quote open at the end") << QByteArray("name,class\nAsha,\"5\nRavi,6\n")
                                               << "The file ends inside a quoted field (line 2).";
        QTest::newRow("quote opened after CRLF and lone CR lines") << QByteArray("a\r\nb\rc\n\"d")
                                                                   << "The file ends inside a quoted field (line 4).";
        QTest::newRow("quote opened mid-cell") << QByteArray("a,b\"c") << "The file ends inside a quoted field (line 1).";
        QTest::newRow("lines inside a closed field count") << QByteArray("\"x\n\ny\",z\n\"") << "The file ends inside a quoted field (line 4).";
        QTest::newRow("NUL in a cell") << QByteArray("a,b\nc,d\0e\n", 10) << "The file holds a NUL character (line 2).";
        QTest::newRow("NUL inside quotes") << QByteArray("\"a\n\0\"", 5) << "The file holds a NUL character (line 2).";
    }
    void refusedCsv()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        try {
            readCsv(bytes);
            QFAIL("the read should fail");
        } catch (const SheetReadError &e) {
            QCOMPARE(e.text(), error);
        }
    }

    // Blank rows dropped while reading, by the rules of the importers that drop them anyway.
    void blankCsvRows_data()
    {
        QTest::addColumn<bool>("keepFirst");
        QTest::addColumn<SheetRows>("rows");
        QTest::newRow("all blank rows dropped") << false << SheetRows{{"h"}, {"x", "y"}};
        QTest::newRow("a blank first line kept") << true << SheetRows{{"", ""}, {"h"}, {"x", "y"}};
    }
    void blankCsvRows()
    {
        QFETCH(bool, keepFirst);
        QFETCH(SheetRows, rows);
        SheetReadOptions options;
        options.trimCsvCells = true;
        options.dropBlankCsvRows = true;
        options.keepFirstCsvRow = keepFirst;
        QCOMPARE(readCsv(" , \nh\n\n,,\nx,y\n\n", options), rows);
    }

    // The cell budget: the sum over the kept rows of their lengths, a workbook's row being as
    // long as its right-most cell; rows dropped while reading do not count.
    void cellBudget_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("xlsx");
        QTest::addColumn<bool>("dropBlank");
        QTest::addColumn<bool>("fits");
        QTest::newRow("csv at the budget") << QByteArray("a,b,c\nd,e,f\n") << false << false << true;
        QTest::newRow("csv one cell past") << QByteArray("a,b,c\nd,e,f,g\n") << false << false << false;
        QTest::newRow("csv of commas") << QByteArray(7, ',') << false << false << false;
        QTest::newRow("csv of line feeds") << QByteArray(7, '\n') << false << false << false;
        QTest::newRow("csv of line feeds, blank rows dropped") << QByteArray(4000, '\n') << false << true << true;
        QTest::newRow("xlsx at the budget") << sheetXml("<row><c r=\"F1\"><v>1</v></c></row>") << true << false << true;
        QTest::newRow("xlsx far column") << sheetXml("<row><c r=\"G1\"><v>1</v></c></row>") << true << false << false;
        QTest::newRow("xlsx rows add up") << sheetXml("<row><c r=\"C1\"><v>1</v></c></row><row><c r=\"D2\"><v>1</v></c></row>")
                                          << true << false << false;
        QTest::newRow("xlsx blank rows dropped")
            << sheetXml(QByteArray("<row><c r=\"F1\"><v> </v></c></row>").repeated(50) + "<row><c r=\"F1\"><v>x</v></c></row>")
            << true << true << true;
    }
    void cellBudget()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, xlsx);
        QFETCH(bool, dropBlank);
        QFETCH(bool, fits);
        SheetReadOptions options;
        options.maxCells = 6;
        options.dropBlankCsvRows = dropBlank;
        options.dropBlankXlsxRows = dropBlank;
        try {
            if (xlsx)
                readXlsx(writeZip({{"xl/worksheets/sheet1.xml", bytes}}), options);
            else
                readCsv(bytes, options);
            QVERIFY2(fits, "the read should fail");
        } catch (const SheetReadError &e) {
            QVERIFY2(!fits, qPrintable(e.text()));
            QCOMPARE(e.text(), QStringLiteral("The sheet is too large to import."));
        }
    }

    // Shared strings take one cell of the budget each: ten strings and one cell need eleven.
    void sharedStringsShareTheBudget_data()
    {
        QTest::addColumn<int>("maxCells");
        QTest::addColumn<bool>("fits");
        QTest::newRow("too few for the strings") << 9 << false;
        QTest::newRow("none left for the cell") << 10 << false;
        QTest::newRow("enough") << 11 << true;
    }
    void sharedStringsShareTheBudget()
    {
        QFETCH(int, maxCells);
        QFETCH(bool, fits);
        SheetReadOptions options;
        options.maxCells = maxCells;
        const Entries entries{{"xl/sharedStrings.xml", tenStrings()},
                              {"xl/worksheets/sheet1.xml", sheetXml("<row><c r=\"A1\" t=\"s\"><v>0</v></c></row>")}};
        if (fits)
            QCOMPARE(readXlsx(writeZip(entries), options), SheetRows{{"s0"}});
        else
            QVERIFY_THROWS_EXCEPTION(SheetReadError, readXlsx(writeZip(entries), options));
    }

    // XFD is the last column; one past it fails the read, however far the reference goes.
    void columnsPastXfd_data()
    {
        QTest::addColumn<QByteArray>("reference");
        QTest::addColumn<QString>("error");
        QTest::newRow("XFD") << QByteArray("XFD1") << QString();
        QTest::newRow("XFE") << QByteArray("XFE1") << "The sheet has a cell past column XFD (XFE1).";
        QTest::newRow("column one million") << QByteArray("BDWGN7") << "The sheet has a cell past column XFD (BDWGN7).";
        QTest::newRow("long reference cut") << QByteArray(40, 'Z') + "1" << "The sheet has a cell past column XFD (ZZZZZZZZZZZZZZZZ).";
    }
    void columnsPastXfd()
    {
        QFETCH(QByteArray, reference);
        QFETCH(QString, error);
        const Entries entries{{"xl/worksheets/sheet1.xml", sheetXml("<row><c r=\"" + reference + "\"><v>x</v></c></row>")}};
        try {
            const SheetRows rows = readXlsx(writeZip(entries));
            QVERIFY2(error.isEmpty(), "the read should fail");
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().size(), kMaxSheetColumns);
            QCOMPARE(rows.first().last(), QStringLiteral("x"));
        } catch (const SheetReadError &e) {
            QCOMPARE(e.text(), error);
        }
    }

    // A part is read a piece of 1 MB at a time: a text and a character across the cut read whole.
    void largePartReadInPieces_data()
    {
        QTest::addColumn<int>("padding");
        for (int padding = 0; padding < 3; ++padding)
            QTest::addRow("padding %d", padding) << padding;
    }
    void largePartReadInPieces()
    {
        QFETCH(int, padding);
        const QString text = QString(padding, u'x') + QString(400'000, QChar(0x20AC)); // 1.2 MB of the euro sign
        const Entries entries{{"xl/worksheets/sheet1.xml",
                               sheetXml("<row><c r=\"A1\" t=\"inlineStr\"><is><t>" + text.toUtf8() + "</t></is></c><c r=\"B1\"><v>2</v></c></row>")}};
        QCOMPARE(readXlsx(writeZip(entries)), (SheetRows{{text, "2"}}));
    }

    // An allocation failure inside a read, however deep, fails it as a sheet too large.
    void allocationFailureIsTooLarge()
    {
        try {
            withinMemory([]() -> SheetRows { throw std::bad_alloc(); });
            QFAIL("the read should fail");
        } catch (const SheetReadError &e) {
            QCOMPARE(e.text(), QStringLiteral("The sheet is too large to import."));
        }
    }

    void missingFileFails()
    {
        QVERIFY_THROWS_EXCEPTION(SheetReadError, readSheetFile(QStringLiteral("/nonexistent/folder/x.csv")));
    }

    void xlsxRows_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<bool>("bookRules");
        QTest::addColumn<SheetRows>("rows");
        QTest::newRow("column letters and gaps")
            << Entries{{"xl/worksheets/sheet1.xml",
                        sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"C1\"><v>3</v></c></row>"
                                 "<row r=\"2\"><c r=\"AA2\"><v>z</v></c></row>")}}
            << false << SheetRows{{"a", "", "3"}, {QStringList(26, QString()) << "z"}};
        QTest::newRow("repeated cell: the later wins")
            << Entries{{"xl/worksheets/sheet1.xml", sheetXml("<row><c r=\"B1\"><v>1</v></c><c r=\"b1\"><v>2</v></c></row>")}}
            << false << SheetRows{{"", "2"}};
        QTest::newRow("cell without reference skipped, number kept as stored")
            << Entries{{"xl/worksheets/sheet1.xml", sheetXml("<row><c><v>9</v></c><c r=\"A1\"><v>4.5E-2</v></c></row>")}}
            << false << SheetRows{{"4.5E-2"}};
        QTest::newRow("shared strings in and out of range")
            << Entries{{"xl/sharedStrings.xml", tenStrings()},
                       {"xl/worksheets/sheet1.xml",
                        sheetXml("<row><c r=\"A1\" t=\"s\"><v>3</v></c><c r=\"B1\" t=\"s\"><v>99</v></c></row>")}}
            << false << SheetRows{{"s3", "99"}};
        QTest::newRow("shared string with runs and phonetic text")
            << Entries{{"xl/sharedStrings.xml", sharedXml("<si><r><t>Ka</t></r><r><t>vya</t></r><rPh><t>K</t></rPh></si>")},
                       {"xl/worksheets/sheet1.xml", sheetXml("<row><c r=\"A1\" t=\"s\"><v>0</v></c></row>")}}
            << false << SheetRows{{"KavyaK"}};
        QTest::newRow("inline runs joined")
            << Entries{{"xl/worksheets/sheet1.xml",
                        sheetXml("<row><c r=\"A1\" t=\"inlineStr\"><is><r><t>Hel</t></r><r><t>lo</t></r></is></c></row>")}}
            << false << SheetRows{{"Hello"}};
        QTest::newRow("prefixed names")
            << Entries{{"xl/worksheets/sheet1.xml",
                        "<x:worksheet xmlns:x=\"" + kMain + "\"><x:sheetData><x:row><x:c r=\"B3\"><x:v>5</x:v></x:c></x:row>"
                        "</x:sheetData></x:worksheet>"}}
            << false << SheetRows{{"", "5"}};
        // xmlns:r and xmlns:t declare prefixes: they are not the cell's reference and type.
        QTest::newRow("namespace declarations are no attributes")
            << Entries{{"xl/worksheets/sheet1.xml",
                        sheetXml("<row><c xmlns:r=\"urn:r\" xmlns:t=\"urn:t\" r=\"C1\" t=\"inlineStr\"><is><t>c</t></is></c></row>")}}
            << false << SheetRows{{"", "", "c"}};
        // A part is read as the UTF-8 it was checked to be, whatever its declaration names.
        QTest::newRow("declared Latin-1, read as UTF-8")
            << Entries{{"xl/worksheets/sheet1.xml",
                        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><worksheet><sheetData><row><c r=\"A1\" t=\"inlineStr\"><is><t>Jos\xC3\xA9</t></is></c></row></sheetData></worksheet>"}}
            << false << SheetRows{{QStringLiteral("Jos\u00E9")}};
        QTest::newRow("row without cells skipped, blank row kept")
            << Entries{{"xl/worksheets/sheet1.xml",
                        sheetXml("<row r=\"1\"/><row r=\"2\"><c r=\"A2\"><v> </v></c></row><row r=\"3\"><c r=\"A3\"><v>x</v></c></row>")}}
            << false << SheetRows{{""}, {"x"}};
        QTest::newRow("blank row dropped by the book rules")
            << Entries{{"xl/worksheets/sheet1.xml",
                        sheetXml("<row r=\"2\"><c r=\"A2\"><v> </v></c></row><row r=\"3\"><c r=\"A3\"><v>x</v></c></row>")}}
            << true << SheetRows{{"x"}};
        QTest::newRow("no sheet1.xml: no rows")
            << Entries{{"xl/worksheets/sheet2.xml", sheetXml("<row><c r=\"A1\"><v>1</v></c></row>")}} << false << SheetRows{};
        QTest::newRow("first sheet entry by the book rules")
            << Entries{{"xl/worksheets/sheet2.xml", sheetXml("<row><c r=\"A1\"><v>1</v></c></row>")}} << true << SheetRows{{"1"}};
        QTest::newRow("value of a nested v only for the users' rules")
            << Entries{{"xl/worksheets/sheet1.xml", sheetXml("<row><c r=\"A1\"><x><v>7</v></x></c></row>")}} << false
            << SheetRows{{"7"}};
        QTest::newRow("nested v ignored by the book rules")
            << Entries{{"xl/worksheets/sheet1.xml", sheetXml("<row><c r=\"A1\"><x><v>7</v></x></c></row>")}} << true
            << SheetRows{};
    }
    void xlsxRows()
    {
        QFETCH(Entries, entries);
        QFETCH(bool, bookRules);
        QFETCH(SheetRows, rows);
        SheetReadOptions options;
        if (bookRules) {
            options.sheet = SheetReadOptions::SheetEntry::firstSheetEntry;
            options.sharedStringText = SheetReadOptions::TextOf::tElements;
            options.inlineText = SheetReadOptions::TextOf::tElements;
            options.valueDirectChildOnly = true;
            options.dropBlankXlsxRows = true;
        }
        QCOMPARE(readXlsx(writeZip(entries), options), rows);
    }

    // Rows are read at their numbers: a workbook's rows and cells where their r attributes put
    // them (a row without one follows the row before, a cell without one is not read), the rows a
    // sheet leaves out never handed over, the cells it leaves out empty; a CSV row at its record's number, blank rows
    // that are dropped counted all the same. Numbers a sheet cannot have fail the read.
    void rowNumbers_data()
    {
        QTest::addColumn<QByteArray>("file"); // the rows of a workbook's sheet, or CSV text
        QTest::addColumn<bool>("csv");
        QTest::addColumn<NumberedRows>("rows");
        QTest::addColumn<QString>("failure");
        const auto c = [](const QByteArray &reference, const QByteArray &value) {
            return (reference.isEmpty() ? QByteArray("<c>") : "<c r=\"" + reference + "\">") + "<v>" + value + "</v></c>";
        };
        const auto row = [](const QByteArray &number, const QByteArray &cells) {
            return (number.isEmpty() ? QByteArray("<row>") : "<row r=\"" + number + "\">") + cells + "</row>";
        };
        QTest::newRow("gap between rows") << row("1", c("A1", "a")) + row("5", c("A5", "b")) << false
                                          << NumberedRows{{1, {"a"}}, {5, {"b"}}} << QString();
        QTest::newRow("last row right after the first") << row("1", c("A1", "a")) + row("1048576", c("B1048576", "z")) << false
                                                        << NumberedRows{{1, {"a"}}, {1048576, {"", "z"}}} << QString();
        QTest::newRow("cell references skip columns") << row("5", c("C5", "c") + c("E5", "e")) << false
                                                      << NumberedRows{{5, {"", "", "c", "", "e"}}} << QString();
        QTest::newRow("cells out of order") << row("2", c("C2", "c") + c("A2", "a")) << false
                                            << NumberedRows{{2, {"a", "", "c"}}} << QString();
        QTest::newRow("row without r follows the row before") << row("3", c("A3", "a")) + row("", c("A4", "b")) << false
                                                              << NumberedRows{{3, {"a"}}, {4, {"b"}}} << QString();
        QTest::newRow("first row without r is row 1") << row("", c("A1", "a")) << false << NumberedRows{{1, {"a"}}} << QString();
        QTest::newRow("cell without r is not read") << row("1", c("", "a") + c("B1", "b")) << false
                                                    << NumberedRows{{1, {"", "b"}}} << QString();
        QTest::newRow("row without cells is a gap") << row("1", c("A1", "a")) + "<row r=\"2\"/>" + row("", c("A3", "b")) << false
                                                    << NumberedRows{{1, {"a"}}, {3, {"b"}}} << QString();
        QTest::newRow("rows out of order") << row("5", c("A5", "a")) + row("3", c("A3", "b")) << false << NumberedRows{}
                                           << "The sheet has row 3 after row 5.";
        QTest::newRow("the same row twice") << row("2", c("A2", "a")) + row("2", c("B2", "b")) << false << NumberedRows{}
                                            << "The sheet has two rows numbered 2.";
        QTest::newRow("row past the last") << row("1048577", c("A1048577", "a")) << false << NumberedRows{}
                                           << "The sheet has a row numbered \"1048577\"; rows are numbered 1 to 1048576.";
        QTest::newRow("row 0") << row("0", c("A1", "a")) << false << NumberedRows{}
                               << "The sheet has a row numbered \"0\"; rows are numbered 1 to 1048576.";
        QTest::newRow("row number that is no number") << row("x1", c("A1", "a")) << false << NumberedRows{}
                                                      << "The sheet has a row numbered \"x1\"; rows are numbered 1 to 1048576.";
        QTest::newRow("row without r after the last") << row("1048576", c("A1048576", "a")) + row("", c("A1", "b")) << false
                                                      << NumberedRows{} << "The sheet has a row past row 1048576.";
        QTest::newRow("CSV records, a dropped blank line counted") << QByteArray("a\n\nb\n") << true
                                                                   << NumberedRows{{1, {"a"}}, {3, {"b"}}} << QString();
        QTest::newRow("CSV record over two lines is one row") << QByteArray("\"x\ny\",1\nz\n") << true
                                                              << NumberedRows{{1, {"x\ny", "1"}}, {2, {"z"}}} << QString();
    }
    void rowNumbers()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, csv);
        QFETCH(NumberedRows, rows);
        QFETCH(QString, failure);
        SheetReadOptions options;
        options.dropBlankCsvRows = true;
        const QByteArray bytes = csv ? file : writeZip({{"xl/worksheets/sheet1.xml", sheetXml(file)}});
        const QString name = csv ? QStringLiteral("rows.csv") : QStringLiteral("rows.xlsx");
        QTemporaryDir dir;
        QFile out(dir.filePath(name));
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        out.close();
        NumberedRows read;
        QString failed;
        try {
            readSheetFile(out.fileName(), options, [&read](SheetRow &row, qint64 number) { read.push_back({number, row}); });
        } catch (const SheetReadError &e) {
            failed = e.text();
        }
        QCOMPARE(failed, failure);
        // The rows gathered are the rows handed over, with the same numbers: a gap costs nothing.
        if (failure.isEmpty()) {
            QCOMPARE(read, rows);
            SheetRows cells;
            QList<qint64> numbers;
            for (const auto &[number, row] : rows) {
                cells.push_back(row);
                numbers.push_back(number);
            }
            QList<qint64> gatheredNumbers;
            QCOMPARE(readSheetFile(out.fileName(), options, gatheredNumbers), cells);
            QCOMPARE(gatheredNumbers, numbers);
            QCOMPARE(readSheetFile(out.fileName(), options), cells);
        }
    }

    // A streamed read hands over, one at a time, the rows a gathered read returns, whether the
    // sink takes them or keeps a copy; what the sink throws ends the read.
    void streamedRows()
    {
        const QByteArray workbook = writeZip(
            {{"xl/worksheets/sheet1.xml",
              sheetXml("<row><c r=\"A1\"><v>a</v></c><c r=\"C1\"><v>c</v></c></row><row r=\"2\"/>"
                       "<row><c r=\"B3\"><v>b</v></c></row><row><c r=\"A4\"><v>d</v></c></row>")}});
        const SheetRows rows{{"a", "", "c"}, {"", "b"}, {"d"}};
        QCOMPARE(readXlsx(workbook), rows);
        SheetRows copied;
        readXlsx(workbook, {}, [&copied](SheetRow &row) { copied.push_back(row); });
        QCOMPARE(copied, rows);
        struct Enough
        {
        };
        int seen = 0;
        try {
            readXlsx(workbook, {}, [&seen](SheetRow &) {
                if (++seen == 2)
                    throw Enough{};
            });
            QFAIL("the sink's failure should end the read");
        } catch (const Enough &) {
        }
        QCOMPARE(seen, 2);
    }

    void dateCells_data()
    {
        QTest::addColumn<QByteArray>("workbook");
        QTest::addColumn<QByteArray>("cells");
        QTest::addColumn<QStringList>("values");
        const QByteArray plain = "<workbook xmlns=\"" + kMain + "\"/>";
        const QByteArray in1904 = "<workbook xmlns=\"" + kMain + "\"><workbookPr date1904=\"1\"/></workbook>";
        QTest::newRow("built-in date format")
            << plain << QByteArray("<c r=\"A1\" s=\"1\"><v>45000</v></c>") << QStringList{"2023-03-15"};
        QTest::newRow("custom date format, time of day dropped")
            << plain << QByteArray("<c r=\"A1\" s=\"2\"><v>41640.75</v></c>") << QStringList{"2014-01-01"};
        QTest::newRow("around the 29 February 1900 that never was")
            << plain << QByteArray("<c r=\"A1\" s=\"1\"><v>59</v></c><c r=\"B1\" s=\"1\"><v>60</v></c><c r=\"C1\" s=\"1\"><v>61</v></c>")
            << QStringList{"1900-02-28", "60", "1900-03-01"};
        QTest::newRow("1904 system")
            << in1904 << QByteArray("<c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>43538</v></c>")
            << QStringList{"1904-01-01", "2023-03-15"};
        QTest::newRow("number and time formats keep their stored form")
            << plain << QByteArray("<c r=\"A1\" s=\"0\"><v>45000</v></c><c r=\"B1\" s=\"3\"><v>0.5</v></c><c r=\"C1\" s=\"4\"><v>12</v></c>")
            << QStringList{"45000", "0.5", "12"};
        QTest::newRow("text cell with a date style stays text")
            << plain << QByteArray("<c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>2015-04-10</t></is></c>") << QStringList{"2015-04-10"};
    }
    void dateCells()
    {
        QFETCH(QByteArray, workbook);
        QFETCH(QByteArray, cells);
        QFETCH(QStringList, values);
        // Styles: 0 general, 1 built-in date, 2 custom "dd/mm/yyyy", 3 time, 4 custom with a
        // quoted "d" that is no date.
        const QByteArray styles = stylesXml(
            "<numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/><numFmt numFmtId=\"165\" formatCode=\"0&quot; days&quot;\"/>",
            "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"20\"/><xf numFmtId=\"165\"/>");
        const Entries entries{{"xl/workbook.xml", workbook}, {"xl/styles.xml", styles},
                              {"xl/worksheets/sheet1.xml", sheetXml("<row>" + cells + "</row>")}};
        QCOMPARE(readXlsx(writeZip(entries)), SheetRows{values});
    }

    void refusedWorkbooks_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QString>("error");
        QTest::newRow("document type declaration")
            << Entries{{"xl/worksheets/sheet1.xml",
                        "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                        "<worksheet><sheetData><row><c r=\"A1\"><v>&x;</v></c></row></sheetData></worksheet>"}}
            << "xl/worksheets/sheet1.xml holds a document type declaration, which is not read.";
        // Broken XML is worded by the parser that met it, with the line and column to look at
        // (of the end tag's name).
        QTest::newRow("malformed XML")
            << Entries{{"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row></sheetData>"}}
            << "xl/worksheets/sheet1.xml: Mismatched tag (line 1, column 30).";
        QTest::newRow("malformed shared strings")
            << Entries{{"xl/sharedStrings.xml", "<sst><si>\n<t>a</si></sst>"},
                       {"xl/worksheets/sheet1.xml", sheetXml("<row><c r=\"A1\"><v>1</v></c></row>")}}
            << "xl/sharedStrings.xml: Mismatched tag (line 2, column 7).";
        QTest::newRow("part that ends inside an element")
            << Entries{{"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>"}}
            << "xl/worksheets/sheet1.xml: No element found (line 1, column 28).";
        // NUL is no XML character, inside a tag too.
        QTest::newRow("NUL inside a tag")
            << Entries{{"xl/sharedStrings.xml", sharedXml(QByteArray("<si><t>a</t></si><si><t x\0\0=\"1\">b</t></si>", 42))},
                       {"xl/worksheets/sheet1.xml", sheetXml("<row><c r=\"A1\" t=\"s\"><v>1</v></c></row>")}}
            << "xl/sharedStrings.xml: ";
        // A part is judged whole before what it holds: its bytes fail the read even after a cell
        // that would, and after the XML breaks.
        QTest::newRow("bytes that are not UTF-8 after a cell past XFD")
            << Entries{{"xl/worksheets/sheet1.xml",
                        sheetXml("<row><c r=\"XFE1\"><v>1</v></c></row>" + QByteArray(200'000, ' ') + "<row><c r=\"A2\"><v>\xE9</v></c></row>")}}
            << "The file is not UTF-8 text.";
        QTest::newRow("bytes that are not UTF-8 after broken XML")
            << Entries{{"xl/worksheets/sheet1.xml", "<worksheet><sheetData></row>" + QByteArray(200'000, ' ') + "\xE9"}}
            << "The file is not UTF-8 text.";
        QTest::newRow("part that is not UTF-8")
            << Entries{{"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row><c r=\"A1\"><v>\xE9</v></c></row></sheetData></worksheet>"}}
            << "The file is not UTF-8 text.";
        QTest::newRow("entry over the limit")
            << Entries{{"xl/worksheets/sheet1.xml", sheetXml(QByteArray(300 * 1024, ' '))}}
            << "The workbook part xl/worksheets/sheet1.xml is larger than 0 MB.";
    }
    void refusedWorkbooks()
    {
        QFETCH(Entries, entries);
        QFETCH(QString, error);
        SheetReadOptions options;
        options.maxEntryBytes = 2048 + 256 * 1024;
        try {
            readXlsx(writeZip(entries), options);
            QFAIL("the read should fail");
        } catch (const SheetReadError &e) {
            QVERIFY2(e.text().startsWith(error), qPrintable(e.text()));
        }
    }

    // What would make a small part costly to read is refused in every part the reader reads
    // (the sheet and the shared strings, read as they are inflated, the styles and the workbook
    // part): elements nested deeper than 256, an element of more than 1024 attributes, a tag
    // over 1 MB, names that would hold the parser's memory past 32 MB. A long text is no tag:
    // it is read, and so is a long namespace, which costs its own length once. A part whose
    // XML is broken is worded by the parser, at the attribute that breaks it.
    void costlyParts_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QString>("outcome"); // the first cell read, or the failure
        // worksheet, sheetData, row, c and is, then the rest around the text.
        const auto deepCell = [](int depth) {
            return sheetXml("<row><c r=\"A1\" t=\"inlineStr\"><is>" + nestedAround("r", depth - 5, "x") + "</is></c></row>");
        };
        const auto attributes = [](int count) {
            QByteArray text;
            for (int i = 0; i < count; ++i)
                text += " a" + QByteArray::number(i) + "=\"\"";
            return text;
        };
        const auto crowdedCell = [&](int count, const QByteArray &more = {}) {
            return sheetXml("<row><c r=\"A1\" t=\"inlineStr\"" + attributes(count - 2) + more + "><is><t>x</t></is></c></row>");
        };
        const QByteArray sheet = sheetXml("<row><c r=\"A1\" s=\"1\"><v>45000</v></c></row>");
        const QString deep = QStringLiteral("The workbook part %1 nests its elements more than 256 deep.");
        QTest::newRow("cell text 256 deep") << Entries{{"xl/worksheets/sheet1.xml", deepCell(256)}} << "x";
        QTest::newRow("cell text 257 deep") << Entries{{"xl/worksheets/sheet1.xml", deepCell(257)}}
                                            << deep.arg("xl/worksheets/sheet1.xml");
        QTest::newRow("shared string 257 deep")
            << Entries{{"xl/sharedStrings.xml", sharedXml("<si>" + nestedAround("r", 255) + "</si>")}, {"xl/worksheets/sheet1.xml", sheet}}
            << deep.arg("xl/sharedStrings.xml");
        const QByteArray dateStyle = "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>";
        QTest::newRow("styles 256 deep")
            << Entries{{"xl/styles.xml", "<styleSheet xmlns=\"" + kMain + "\">" + dateStyle + nestedAround("a", 255) + "</styleSheet>"},
                       {"xl/worksheets/sheet1.xml", sheet}}
            << "2023-03-15";
        QTest::newRow("styles 257 deep")
            << Entries{{"xl/styles.xml", "<styleSheet xmlns=\"" + kMain + "\">" + dateStyle + nestedAround("a", 256) + "</styleSheet>"},
                       {"xl/worksheets/sheet1.xml", sheet}}
            << deep.arg("xl/styles.xml");
        QTest::newRow("workbook part 257 deep")
            << Entries{{"xl/workbook.xml", "<workbook xmlns=\"" + kMain + "\">" + nestedAround("a", 256) + "</workbook>"},
                       {"xl/styles.xml", "<styleSheet xmlns=\"" + kMain + "\">" + dateStyle + "</styleSheet>"},
                       {"xl/worksheets/sheet1.xml", sheet}}
            << deep.arg("xl/workbook.xml");
        QTest::newRow("1024 attributes") << Entries{{"xl/worksheets/sheet1.xml", crowdedCell(1024)}} << "x";
        QTest::newRow("1025 attributes") << Entries{{"xl/worksheets/sheet1.xml", crowdedCell(1025)}}
                                         << "The workbook part xl/worksheets/sheet1.xml has an element of more than 1024 attributes.";
        QTest::newRow("styles of 1025 attributes")
            << Entries{{"xl/styles.xml", "<styleSheet xmlns=\"" + kMain + "\"><cellXfs><xf" + attributes(1025) + "/></cellXfs></styleSheet>"},
                       {"xl/worksheets/sheet1.xml", sheet}}
            << "The workbook part xl/styles.xml has an element of more than 1024 attributes.";
        QTest::newRow("tag over 1 MB")
            << Entries{{"xl/worksheets/sheet1.xml", sheetXml("<row><c r=\"A1\" x=\"" + QByteArray(1100 * 1024, 'x') + "\"><v>1</v></c></row>")}}
            << "The workbook part xl/worksheets/sheet1.xml holds a tag longer than 1 MB.";
        QTest::newRow("comment over 1 MB in the shared strings")
            << Entries{{"xl/sharedStrings.xml", sharedXml("<!--" + QByteArray(1100 * 1024, 'c') + "--><si><t>a</t></si>")},
                       {"xl/worksheets/sheet1.xml", sheet}}
            << "The workbook part xl/sharedStrings.xml holds a tag longer than 1 MB.";
        QTest::newRow("text of 3 MB") << Entries{{"xl/worksheets/sheet1.xml", sheetXml("<row><c r=\"A1\"><v>" + QByteArray(3 << 20, 'x') + "</v></c></row>")}}
                                      << QString(3 << 20, u'x');
        QTest::newRow("CDATA of 3 MB")
            << Entries{{"xl/worksheets/sheet1.xml",
                        sheetXml("<row><c r=\"A1\" t=\"str\"><v><![CDATA[" + QByteArray(3 << 20, 'x') + "]]></v></c></row>")}}
            << QString(3 << 20, u'x');
        // The column (from 1) of the last attribute of that name, the one repeated.
        const auto duplicate = [](const QByteArray &xml, const QByteArray &attribute) {
            return QStringLiteral("xl/worksheets/sheet1.xml: Duplicate attribute (line 1, column %1).").arg(xml.lastIndexOf(" " + attribute + "=") + 2);
        };
        const QByteArray repeated = sheetXml("<row><c r=\"A1\" r=\"B1\"><v>1</v></c></row>");
        QTest::newRow("repeated attribute") << Entries{{"xl/worksheets/sheet1.xml", repeated}} << duplicate(repeated, "r");
        const QByteArray repeatedOf1000 = crowdedCell(1000, " a0=\"\"");
        QTest::newRow("repeated attribute of an element of 1000")
            << Entries{{"xl/worksheets/sheet1.xml", repeatedOf1000}} << duplicate(repeatedOf1000, "a0");

        // Names are read as written: a prefix stands for its namespace however long that is,
        // and the element and attribute names after it are what is read. A namespace
        // declaration is no attribute of the element (xmlns:t is not the cell's type).
        const QByteArray longNamespace(900'000, 'n');
        QTest::newRow("prefixed names in a namespace of 900,000 characters")
            << Entries{{"xl/worksheets/sheet1.xml",
                        "<x:worksheet xmlns:x=\"" + longNamespace + "\"><x:sheetData><x:row><x:c x:r=\"A1\" xmlns:t=\"" + kMain +
                            "\" x:t=\"inlineStr\"><x:is><x:t>prefixed</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>"}}
            << "prefixed";
        QTest::newRow("a default namespace of 900,000 characters")
            << Entries{{"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + longNamespace +
                                                        "\"><sheetData><row><c r=\"A1\"><v>7</v></c></row></sheetData></worksheet>"}}
            << "7";
        QTest::newRow("a prefix no namespace is declared for")
            << Entries{{"xl/worksheets/sheet1.xml", sheetXml("<row><c r=\"A1\" q:s=\"1\"><q:v>8</q:v></c></row>")}} << "8";
        // Expat keeps every name a part uses until the part ends, and the name of each open
        // element: a million different names, or long names nested deep, are refused at the
        // parser's memory limit rather than held.
        const QString names = QStringLiteral("The workbook part %1 holds names that take more than 32 MB.");
        QByteArray manyNames;
        for (int i = 0; i < 1'000'000; ++i)
            manyNames += "<n" + QByteArray::number(i) + "/>";
        QTest::newRow("a million different element names")
            << Entries{{"xl/worksheets/sheet1.xml", sheetXml("<row><c r=\"A1\"><v>1</v></c></row>" + manyNames)}}
            << names.arg("xl/worksheets/sheet1.xml");
        QByteArray manyAttributeNames;
        for (int i = 0; i < 1'000'000; ++i)
            manyAttributeNames += "<a n" + QByteArray::number(i) + "=\"\"/>";
        QTest::newRow("a million different attribute names in the styles")
            << Entries{{"xl/styles.xml", "<styleSheet xmlns=\"" + kMain + "\">" + manyAttributeNames + "</styleSheet>"},
                       {"xl/worksheets/sheet1.xml", sheet}}
            << names.arg("xl/styles.xml");
        const QByteArray longName = "p:" + QByteArray(900'000, 'e');
        QTest::newRow("long names nested deep in the shared strings")
            << Entries{{"xl/sharedStrings.xml", sharedXml("<si>" + QByteArray("<" + longName + ">").repeated(50))},
                       {"xl/worksheets/sheet1.xml", sheet}}
            << names.arg("xl/sharedStrings.xml");
        QTest::newRow("a long name in each of many elements")
            << Entries{{"xl/worksheets/sheet1.xml",
                        sheetXml("<row><c r=\"A1\"><v>9</v></c></row>" + QByteArray("<" + longName + "/>").repeated(20))}}
            << "9";
    }
    void costlyParts()
    {
        QFETCH(Entries, entries);
        QFETCH(QString, outcome);
        QString got;
        try {
            const SheetRows rows = readXlsx(writeZip(entries));
            got = rows.isEmpty() || rows.first().isEmpty() ? QStringLiteral("no cell") : rows.first().first();
        } catch (const SheetReadError &e) {
            got = e.text();
        }
        QVERIFY2(got == outcome, qPrintable(got.left(200)));
    }

    // A read given a cancelled WorkProgress ends with WorkCancelled: before it starts, and soon
    // after its caller cancelled it while it read: a CSV text within 64 Ki characters, a workbook at
    // the next tag its parser reads, handing over no row after that.
    void cancelledReads_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("cancelAtRow"); // 0: cancelled before the read
        QByteArray csv;
        QByteArray rows;
        for (int r = 1; r <= 20'000; ++r) {
            csv += "Student " + QByteArray::number(r) + ",Class 10 - A\n";
            rows += "<row><c r=\"A" + QByteArray::number(r) + "\" t=\"inlineStr\"><is><t>Student " + QByteArray::number(r) + "</t></is></c></row>";
        }
        const QByteArray workbook = writeZip({{"xl/sharedStrings.xml", tenStrings()}, {"xl/worksheets/sheet1.xml", sheetXml(rows)}});
        QTest::newRow("CSV, before the read") << "rows.csv" << csv << 0;
        QTest::newRow("CSV, at its first row") << "rows.csv" << csv << 1;
        QTest::newRow("workbook, before the read") << "rows.xlsx" << workbook << 0;
        QTest::newRow("workbook, at its first row") << "rows.xlsx" << workbook << 1;
    }
    void cancelledReads()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, cancelAtRow);
        QTemporaryDir dir;
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        qb::WorkProgress progress;
        if (cancelAtRow == 0)
            progress.cancel();
        SheetReadOptions options;
        options.progress = &progress;
        int seen = 0;
        QVERIFY_THROWS_EXCEPTION(qb::WorkCancelled, readSheetFile(file.fileName(), options, [&](SheetRow &) {
            if (++seen == cancelAtRow)
                progress.cancel();
        }));
        // At most the rows of the piece being read when the cancel came; none for a workbook.
        QVERIFY2(seen < 20'000 / 2, qPrintable(QString::number(seen)));
        if (cancelAtRow == 0 || name.endsWith(u".xlsx"))
            QCOMPARE(seen, cancelAtRow);
    }

    // A read cancelled by its caller (on another thread, as the import's dialog does) while its
    // parser is deep in a costly part ends soon after, whatever the part holds: the parser
    // looks at the cancel at every tag and run of text, not only between the 64 KB chunks of
    // the part, one of which could once hold minutes of work.
    void cancelInsideCostlyParts_data()
    {
        QTest::addColumn<QByteArray>("rows"); // after a first row, in a sheet of 90 MB or so
        const QByteArray longNamespace(900'000, 'n');
        QByteArray attributes;
        for (int i = 0; i < 1000; ++i)
            attributes += " p:a" + QByteArray::number(i) + "=\"\"";
        const QByteArray crowdedRow = "<row><c r=\"A1\"" + attributes + "><v>1</v></c></row>";
        QTest::newRow("cells of 1,000 attributes in a 900,000-character namespace")
            << "<rows xmlns:p=\"" + longNamespace + "\">" + crowdedRow.repeated(90 * 1024 * 1024 / crowdedRow.size()) + "</rows>";
        QTest::newRow("22 million empty elements in a 900,000-character namespace")
            << "<rows xmlns=\"" + longNamespace + "\">" + QByteArray("<k/>").repeated(22'000'000) + "</rows>";
        QTest::newRow("90 MB of text between the rows") << QByteArray(90 * 1024 * 1024, 't');
    }
    void cancelInsideCostlyParts()
    {
        QFETCH(QByteArray, rows);
        const QByteArray bytes = writeZip({{"xl/worksheets/sheet1.xml", sheetXml("<row><c r=\"A1\"><v>first</v></c></row>" + rows)}});
        rows.clear();
        qb::WorkProgress progress;
        SheetReadOptions options;
        options.progress = &progress;
        std::atomic<int> seen{0};
        std::atomic<bool> ended{false};
        QString outcome;
        std::unique_ptr<QThread> reader(QThread::create([&] {
            try {
                readXlsx(bytes, options, [&](SheetRow &) { ++seen; });
                outcome = QStringLiteral("read whole");
            } catch (const qb::WorkCancelled &) {
                outcome = QStringLiteral("cancelled");
            } catch (const std::exception &e) {
                outcome = QString::fromUtf8(e.what());
            }
            ended = true;
        }));
        const auto stop = qScopeGuard([&] {
            progress.cancel();
            // A reader that does not stop at its cancel is the fault this test is for; the
            // thread cannot be left running under the objects it reads.
            if (!reader->wait(QDeadlineTimer(120'000)))
                qFatal("the reader did not stop within 120 s of its cancel");
        });
        reader->start();
        // Well into the part (a MB of it read), then cancelled.
        QTRY_VERIFY_WITH_TIMEOUT(progress.done() >= 1024 || ended, 120'000);
        QVERIFY2(!ended, qPrintable(QStringLiteral("the read ended before the cancel: ") + outcome));
        progress.cancel();
        const int seenAtCancel = seen;
        QTRY_VERIFY_WITH_TIMEOUT(ended, 120'000);
        QCOMPARE(outcome, QStringLiteral("cancelled"));
        // No row read past the cancel but the one that may have been handed over as it came.
        QVERIFY2(seen <= seenAtCancel + 1, qPrintable(QStringLiteral("%1 rows, %2 at the cancel").arg(seen.load()).arg(seenAtCancel)));
        QVERIFY(progress.done() < progress.total());
    }

    // A read followed by its caller counts up to what it said it would read.
    void progressFollowsTheRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QByteArray csv;
        QByteArray rows;
        for (int r = 1; r <= 5'000; ++r) {
            csv += "Student " + QByteArray::number(r) + ",Class 10 - A\n";
            rows += "<row><c r=\"A" + QByteArray::number(r) + "\" s=\"1\"><v>" + QByteArray::number(40000 + r) + "</v></c></row>";
        }
        QTest::newRow("CSV") << "rows.csv" << csv;
        QTest::newRow("workbook with styles and shared strings")
            << "rows.xlsx"
            << writeZip({{"xl/sharedStrings.xml", tenStrings()},
                         {"xl/styles.xml", stylesXml({}, "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>")},
                         {"xl/workbook.xml", "<workbook xmlns=\"" + kMain + "\"/>"},
                         {"xl/worksheets/sheet1.xml", sheetXml(rows)}});
    }
    void progressFollowsTheRead()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        qb::WorkProgress progress;
        SheetReadOptions options;
        options.progress = &progress;
        int doneAtFirstRow = -1;
        readSheetFile(file.fileName(), options, [&](SheetRow &) {
            if (doneAtFirstRow < 0)
                doneAtFirstRow = progress.done();
        });
        QVERIFY(progress.total() > 100);
        // Counted by the kilobyte as the read goes, up to its total.
        QVERIFY2(progress.done() > doneAtFirstRow && progress.total() - progress.done() <= 1,
                 qPrintable(QStringLiteral("%1, then %2 of %3").arg(doneAtFirstRow).arg(progress.done()).arg(progress.total())));
    }

    void columnIndex_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<int>("index");
        QTest::newRow("A1") << "A1" << 0;
        QTest::newRow("B7") << "B7" << 1;
        QTest::newRow("Z9") << "Z9" << 25;
        QTest::newRow("AA12") << "AA12" << 26;
        QTest::newRow("AZ1") << "AZ1" << 51;
        QTest::newRow("BA1") << "BA1" << 52;
        QTest::newRow("lower case") << "ab3" << 27;
        QTest::newRow("XFD") << "XFD1" << kMaxSheetColumns - 1;
        QTest::newRow("past XFD") << "XFE1" << kMaxSheetColumns;
        QTest::newRow("far past XFD") << "ZZZZZZZZZZZZZZZZZZZZ1" << kMaxSheetColumns;
        QTest::newRow("no letters") << "12" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void columnIndex()
    {
        QFETCH(QString, reference);
        QFETCH(int, index);
        QCOMPARE(qb::spreadsheet::columnIndex(reference).value_or(-1), index);
        if (index >= 0 && index < kMaxSheetColumns)
            QCOMPARE(qb::spreadsheet::columnIndex(columnLetters(index) + u'1').value_or(-1), index);
    }
};

QB_TEST_MAIN(SpreadsheetReaderTest)
#include "test_spreadsheet_reader.moc"
