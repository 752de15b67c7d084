// Small hostile files through the worker reads of the four imports that read sheets (users,
// results, books, timetable): each fails with its text or reads as stated, within a time limit
// and within a bound on the memory it may take.
//
// Each read runs in a child process of its own (fork), so that its peak memory is its own: the
// child reports how far its peak resident size (getrusage's ru_maxrss) rose during the read,
// and the test compares that with the rise of the same import reading a small valid file. The
// rise may exceed the baseline's by kAllowedGrowthMb at most. The reads near the cell budget
// take some 230 MB in the sanitizer build (ASan's red zones included; CTest keeps its
// quarantine of freed blocks small for this test, see tests/CMakeLists.txt), less without it.
// Every regression guarded here takes far more: without the column limit and the cell budget
// these files need 800 MB (2,000 rows reaching XFD) to many GB (a column of one million, 19 MB
// of line feeds or commas), and the child is killed once its resident size has risen by twice
// the bound, so a regression fails the test instead of exhausting the machine.
#include "support/environment.h"
#include "screens/academics/results_import_rules.h"
#include "screens/administration/users_import_flow.h"
#include "screens/library/book_catalog_sheets.h"
#include "screens/timetable/timetable_transfer_rules.h"
#include "services/spreadsheet/spreadsheet_reader.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <malloc.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qb;
using namespace qb::spreadsheet;

namespace {

// How much more a hostile read may raise the peak resident size than a small valid file does.
constexpr long kAllowedGrowthMb = 320;
// The same for a workbook whose text runs past the character budget: the budget's 128 MB of
// text and a few MB more, with room for the sanitizer's red zones and its quarantine.
constexpr long kTextGrowthMb = 300;
// The same for a workbook whose names are long or whose XML breaks late: the parser reads
// names as written and words its own failure, so such a read holds a tag and a chunk or two
// of the part, a few MB (expanded names took 1.3 GB, reading a broken part again 300 MB).
constexpr long kPartGrowthMb = 50;
// How far the resident size may stay above where it was once a read has ended, both measured
// once the allocator has given back the memory it keeps for later (residentHeldKb).
constexpr long kAllowedKeptMb = 50;
// A read still running after this long is taken as hung. It guards against a read that never
// ends, not a slow one: the sanitizer build on a loaded machine has taken over 120 s for a
// file of line feeds that a quiet machine reads in well under a minute. A workbook whose
// styles judged one long number format once for each style that names it took 531 s in a
// Release build.
constexpr int kReadSeconds = 420;

enum class Importer { users, results, books, timetable };

// What the worker read of an import gives: the rows it read ("3 rows"; the books import counts
// its book records, "2 books"), or the text of its failure.
QString readThrough(Importer importer, const QString &path)
{
    try {
        switch (importer) {
        case Importer::users:
            return QString::number(readSheetFile(path, usersImportReadOptions()).size()) + QStringLiteral(" rows");
        case Importer::results:
            return QString::number(results::readResultFile(path).size()) + QStringLiteral(" rows");
        case Importer::books:
            return QString::number(books::readBookImportRows(path).size()) + QStringLiteral(" books");
        case Importer::timetable:
            return QString::number(readSheetFile(path, timetable::importReadOptions()).size()) + QStringLiteral(" rows");
        }
    } catch (const SheetReadError &e) {
        return e.text();
    } catch (const std::exception &e) {
        return QStringLiteral("other failure: ") + QString::fromUtf8(e.what());
    }
    return {};
}

long residentKb(pid_t pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

#if defined(__SANITIZE_ADDRESS__)
#define QB_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QB_TEST_ASAN 1
#endif
#endif
#ifdef QB_TEST_ASAN
// The sanitizer's own call (its header is not installed with the compiler).
extern "C" void __sanitizer_purge_allocator();
#endif

// This process's resident size once its allocator has handed the free memory it keeps for later
// back to the system: the sanitizer's quarantine of freed blocks and its caches, glibc's free
// pages. Without that the size depends on when the allocator last gave pages back, a matter of
// time on the sanitizer's part, and swung by some MB on a loaded machine with nothing kept.
long residentHeldKb()
{
#ifdef QB_TEST_ASAN
    __sanitizer_purge_allocator();
#else
    malloc_trim(0);
#endif
    return residentKb(getpid());
}

struct Measured
{
    QString outcome;
    long growthKb = 0;
    long keptKb = 0;   // how far the resident size stayed above where it was once the read ended
    QString fault; // a crash, a time-out or a kill for memory
};

constexpr Importer kImporters[] = {Importer::users, Importer::results, Importer::books, Importer::timetable};
const QStringList kImporterNames{"users", "results", "books", "timetable"};

// One read in a child process: its pipe, what it has reported so far, and what went wrong.
struct Child
{
    pid_t pid = -1;
    int fd = -1;
    long startKb = 0;
    QByteArray report;
    bool done = false;
    Measured measured;
};

Child startRead(Importer importer, const QString &path)
{
    Child child;
    int fds[2];
    if (pipe(fds) != 0) {
        child.done = true;
        child.measured.fault = QStringLiteral("no pipe");
        return child;
    }
    child.pid = fork();
    if (child.pid == 0) {
        close(fds[0]);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const long residentBefore = residentHeldKb();
        const QString outcome = readThrough(importer, path);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const long kept = residentHeldKb() - residentBefore;
        const QByteArray report = QByteArray::number(qlonglong(after.ru_maxrss - before.ru_maxrss)) + ' ' + QByteArray::number(qlonglong(kept))
                                  + '\n' + outcome.toUtf8();
        qsizetype written = 0;
        while (written < report.size()) {
            const ssize_t n = write(fds[1], report.constData() + written, size_t(report.size() - written));
            if (n <= 0)
                break;
            written += n;
        }
        _exit(0);
    }
    close(fds[1]);
    child.fd = fds[0];
    if (child.pid < 0) {
        child.done = true;
        child.measured.fault = QStringLiteral("no child");
        return child;
    }
    child.startKb = residentKb(child.pid);
    return child;
}

// Runs the read of each import at once, each in a child process, and watches them: a child is
// killed past the time limit or when its resident size rises past twice the allowed growth.
QList<Measured> measureReads(const QString &path)
{
    QList<Child> children;
    for (const Importer importer : kImporters)
        children.push_back(startRead(importer, path));
    const QDeadlineTimer deadline{std::chrono::seconds(kReadSeconds)};
    const auto running = [&children] {
        return std::any_of(children.cbegin(), children.cend(), [](const Child &child) { return !child.done; });
    };
    while (running()) {
        QList<pollfd> fds;
        for (const Child &child : children)
            fds.push_back(pollfd{child.done ? -1 : child.fd, POLLIN, 0});
        poll(fds.data(), nfds_t(fds.size()), 20);
        for (qsizetype i = 0; i < children.size(); ++i) {
            Child &child = children[i];
            if (child.done)
                continue;
            if (fds.at(i).revents != 0) {
                char chunk[4096];
                const ssize_t n = read(child.fd, chunk, sizeof chunk);
                if (n > 0)
                    child.report.append(chunk, n);
                else
                    child.done = true; // the child has closed its end: it is done
            } else if (residentKb(child.pid) - child.startKb > 2 * kAllowedGrowthMb * 1024) {
                child.measured.fault = QStringLiteral("killed: more than %1 MB").arg(2 * kAllowedGrowthMb);
                child.done = true;
            } else if (deadline.hasExpired()) {
                child.measured.fault = QStringLiteral("killed: more than %1 s").arg(kReadSeconds);
                child.done = true;
            }
        }
    }
    QList<Measured> results;
    for (Child &child : children) {
        Measured &measured = child.measured;
        if (child.fd >= 0)
            close(child.fd);
        if (child.pid > 0) {
            if (!measured.fault.isEmpty())
                kill(child.pid, SIGKILL);
            int status = 0;
            waitpid(child.pid, &status, 0);
            if (measured.fault.isEmpty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
                measured.fault = WIFSIGNALED(status) ? QStringLiteral("crashed: signal %1").arg(WTERMSIG(status))
                                                     : QStringLiteral("failed");
        }
        const qsizetype lineEnd = child.report.indexOf('\n');
        if (measured.fault.isEmpty() && lineEnd < 0)
            measured.fault = QStringLiteral("no report");
        if (lineEnd >= 0) {
            const QList<QByteArray> figures = child.report.left(lineEnd).split(' ');
            measured.growthKb = figures.value(0).toLong();
            measured.keptKb = figures.value(1).toLong();
            measured.outcome = QString::fromUtf8(child.report.mid(lineEnd + 1));
        }
        results.push_back(measured);
    }
    return results;
}

const QByteArray kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

QByteArray sheetXml(const QByteArray &rows)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + kMain + "\"><sheetData>" + rows +
           "</sheetData></worksheet>";
}

QByteArray inlineCell(const QByteArray &reference, const QByteArray &text)
{
    return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// A header row the four imports accept, then rows of one cell at the given column letters.
QByteArray farCellRows(const QByteArray &letters, int rows)
{
    QByteArray xml = "<row r=\"1\">" + inlineCell("A1", "name") + inlineCell("B1", "book_name") + inlineCell("C1", "class") + "</row>";
    for (int r = 2; r <= rows + 1; ++r) {
        const QByteArray number = QByteArray::number(r);
        xml += "<row r=\"" + number + "\">" + inlineCell(letters + number, "x") + "</row>";
    }
    return sheetXml(xml);
}

QByteArray workbook(const QByteArray &sheet, const QByteArray &shared = {})
{
    QList<QPair<QString, QByteArray>> entries;
    if (!shared.isEmpty())
        entries.push_back({QStringLiteral("xl/sharedStrings.xml"), shared});
    entries.push_back({QStringLiteral("xl/worksheets/sheet1.xml"), sheet});
    return writeZip(entries);
}

// A header row the four imports accept, then cells A to CV of rows below it, as many as cells
// asks for, each referring to one shared string of `length` characters.
QByteArray sharedStringWorkbook(int length, int cells)
{
    QByteArray xml = "<row r=\"1\">" + inlineCell("A1", "name") + inlineCell("B1", "book_name") + inlineCell("C1", "class") + "</row>";
    constexpr int kPerRow = 100;
    QList<QByteArray> letters;
    for (int column = 0; column < kPerRow; ++column)
        letters.append(columnLetters(column).toLatin1());
    for (int row = 0; row * kPerRow < cells; ++row) {
        const QByteArray number = QByteArray::number(row + 2);
        xml += "<row r=\"" + number + "\">";
        for (int column = 0; column < kPerRow && row * kPerRow + column < cells; ++column)
            xml += "<c r=\"" + letters.at(column) + number + "\" t=\"s\"><v>0</v></c>";
        xml += "</row>";
    }
    return workbook(sheetXml(xml), "<sst xmlns=\"" + kMain + "\"><si><t>" + QByteArray(length, 'q') + "</t></si></sst>");
}

// A header row the four imports accept and a row below it, its last cell a number in style 1.
QByteArray styledSheet()
{
    return sheetXml("<row r=\"1\">" + inlineCell("A1", "name") + inlineCell("B1", "book_name") + inlineCell("C1", "class") +
                    "</row><row r=\"2\">" + inlineCell("A2", "Asha") + inlineCell("B2", "Atlas") + "<c r=\"C2\" s=\"1\"><v>5</v></c></row>");
}

QByteArray stylesXml(const QByteArray &inside)
{
    return "<styleSheet xmlns=\"" + kMain + "\">" + inside + "</styleSheet>";
}

// The styled sheet with the given styles, workbook and shared strings parts (none where empty).
QByteArray styledWorkbook(const QByteArray &styles, const QByteArray &book = {}, const QByteArray &shared = {})
{
    QList<QPair<QString, QByteArray>> entries;
    if (!book.isEmpty())
        entries.push_back({QStringLiteral("xl/workbook.xml"), book});
    if (!styles.isEmpty())
        entries.push_back({QStringLiteral("xl/styles.xml"), styles});
    if (!shared.isEmpty())
        entries.push_back({QStringLiteral("xl/sharedStrings.xml"), shared});
    entries.push_back({QStringLiteral("xl/worksheets/sheet1.xml"), styledSheet()});
    return writeZip(entries);
}

// 14 million elements, each inside the one before, never closed: 42 MB inflated from a few
// dozen KB.
QByteArray nested(const QByteArray &element)
{
    return QByteArray("<" + element + ">").repeated(14'000'000);
}

QString nestedTooDeep(const QString &part)
{
    return QStringLiteral("The workbook part %1 nests its elements more than 256 deep.").arg(part);
}

const char kTooLarge[] = "The sheet is too large to import.";

} // namespace

class HostileSheetsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    long m_baselineKb[4] = {0, 0, 0, 0};

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The baseline of each import: a small valid workbook.
        const QString path = write(QStringLiteral("valid.xlsx"),
                                   workbook(sheetXml("<row>" + inlineCell("A1", "name") + inlineCell("B1", "book_name") + inlineCell("C1", "class") +
                                                     "</row><row>" + inlineCell("A2", "Asha") + inlineCell("B2", "Atlas") + inlineCell("C2", "5") +
                                                     "</row>")));
        const QList<Measured> baselines = measureReads(path);
        for (const Importer importer : kImporters) {
            const Measured &baseline = baselines.at(int(importer));
            QVERIFY2(baseline.fault.isEmpty(), qPrintable(baseline.fault));
            QCOMPARE(baseline.outcome, importer == Importer::books ? QStringLiteral("1 books") : QStringLiteral("2 rows"));
            m_baselineKb[int(importer)] = baseline.growthKb;
        }
    }

    void hostileFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // What each import's read gives, users / results / books / timetable.
        QTest::addColumn<QStringList>("outcomes");
        const QStringList tooLarge{kTooLarge, kTooLarge, kTooLarge, kTooLarge};
        const auto same = [](const QString &text) { return QStringList{text, text, text, text}; };

        // 2,000 rows each reaching the last column: 32 million cells, some 800 MB of them.
        QTest::newRow("far columns x many rows") << "far.xlsx" << workbook(farCellRows("XFD", 2000)) << tooLarge;
        // The 539-byte workbook of a column one million wide, which once needed 48 GB.
        QTest::newRow("column past XFD") << "million.xlsx" << workbook(farCellRows("BDWGN", 2000))
                                         << same("The sheet has a cell past column XFD (BDWGN2).");
        // 19 MB of line feeds: 19 million rows for the users and timetable imports; the results
        // and books imports drop blank lines (books keeps its first line, the header).
        QTest::newRow("CSV of line feeds") << "feeds.csv" << QByteArray(19 * 1024 * 1024, '\n')
                                           << QStringList{kTooLarge, "0 rows", "0 books", kTooLarge};
        QTest::newRow("CSV of commas") << "commas.csv" << QByteArray(19 * 1024 * 1024, ',') << tooLarge;
        // The timetable ends a quoted field with its line.
        const QString unclosed = QStringLiteral("The file ends inside a quoted field (line 2).");
        QTest::newRow("unclosed quote") << "quote.csv" << QByteArray("name,book_name,class\nAsha,\"Atlas,5\nRavi,Maps,6\n")
                                        << QStringList{unclosed, unclosed, unclosed, "3 rows"};
        QTest::newRow("NULs") << "nul.csv" << QByteArray("name,book_name,class\nAsha,At\0las,5\n", 35)
                              << same("The file holds a NUL character (line 2).");
        // A sheet that inflates to 101 MB of blanks from some 100 KB.
        QTest::newRow("zip bomb") << "bomb.xlsx" << workbook(sheetXml(QByteArray(101 * 1024 * 1024, ' ')))
                                  << same("The workbook part xl/worksheets/sheet1.xml is larger than 100 MB.");
        QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
        for (int i = 1; i <= 9; ++i)
            laughs += "<!ENTITY lol" + QByteArray::number(i) + " \"" + QByteArray("&lol" + QByteArray(i > 1 ? QByteArray::number(i - 1) : "") + ";").repeated(10) + "\">";
        laughs += "]><worksheet xmlns=\"" + kMain + "\"><sheetData><row><c r=\"A1\" t=\"inlineStr\"><is><t>&lol9;</t></is></c></row></sheetData></worksheet>";
        QTest::newRow("document type declaration") << "laughs.xlsx" << workbook(laughs)
                                                   << same("xl/worksheets/sheet1.xml holds a document type declaration, which is not read.");
        // An index past the shared strings reads as the index itself, a book titled "99".
        QTest::newRow("shared-string index out of range")
            << "index.xlsx"
            << workbook(sheetXml("<row><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c></row>"
                                 "<row><c r=\"A2\" t=\"s\"><v>99</v></c><c r=\"B2\" t=\"s\"><v>99</v></c><c r=\"C2\" t=\"s\"><v>-1</v></c></row>"),
                        "<sst xmlns=\"" + kMain + "\"><si><t>name</t></si><si><t>book_name</t></si><si><t>class</t></si></sst>")
            << QStringList{"2 rows", "2 rows", "1 books", "2 rows"};
        // Twelve million empty shared strings, 60 MB inflated from some 60 KB.
        QTest::newRow("empty shared strings")
            << "strings.xlsx"
            << workbook(sheetXml("<row><c r=\"A1\" t=\"s\"><v>0</v></c></row>"),
                        "<sst xmlns=\"" + kMain + "\">" + QByteArray("<si/>").repeated(12'000'000) + "</sst>")
            << tooLarge;
        // One shared string of 20,000 characters used by many cells: some 100 KB of workbook
        // that expands to 16 thousand million characters when each cell holds its own copy.
        QTest::newRow("long shared string x 800,000 cells") << "shared800k.xlsx" << sharedStringWorkbook(20'000, 800'000) << tooLarge;
        QTest::newRow("long shared string x 20,000 cells") << "shared20k.xlsx" << sharedStringWorkbook(20'000, 20'000) << tooLarge;
        QTest::newRow("long shared string x 5,000 cells") << "shared5k.xlsx" << sharedStringWorkbook(20'000, 5'000) << tooLarge;
        // 20 million characters: within the budget, and kept once.
        QTest::newRow("long shared string x 1,000 cells") << "shared1k.xlsx" << sharedStringWorkbook(20'000, 1'000)
                                                          << QStringList{"11 rows", "11 rows", "10 books", "11 rows"};

        // A 10.9 KB workbook whose styles name one 400,000-character number format 200,000
        // times: the users and books imports judge which styles are dates, and once judged the
        // format again for each style that named it, which kept a read busy for 531 s.
        QTest::newRow("one long number format x 200,000 styles")
            << "formats.xlsx"
            << styledWorkbook(stylesXml("<numFmts><numFmt numFmtId=\"164\" formatCode=\"" + QByteArray(400'000, '#') +
                                        "\"/></numFmts><cellXfs>" + QByteArray("<xf numFmtId=\"164\"/>").repeated(200'000) + "</cellXfs>"))
            << QStringList{"2 rows", "2 rows", "1 books", "2 rows"};
        // Elements nested 14 million deep, which once took 2.4 GB of the XML readers' element
        // stacks: in a cell, in the shared strings, in the styles and in the workbook part (read
        // for its date system where a style is a date), each read by the imports that read it.
        const QByteArray header = "<row r=\"1\">" + inlineCell("A1", "name") + inlineCell("B1", "book_name") + inlineCell("C1", "class") + "</row>";
        QTest::newRow("nested elements in a cell")
            << "nestedcell.xlsx"
            << workbook(sheetXml(header + "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is>" + nested("r") + "</is></c></row>"))
            << same(nestedTooDeep(QStringLiteral("xl/worksheets/sheet1.xml")));
        QTest::newRow("nested elements in the shared strings")
            << "nestedshared.xlsx" << styledWorkbook({}, {}, "<sst xmlns=\"" + kMain + "\"><si>" + nested("r") + "</si></sst>")
            << same(nestedTooDeep(QStringLiteral("xl/sharedStrings.xml")));
        const QString stylesDeep = nestedTooDeep(QStringLiteral("xl/styles.xml"));
        QTest::newRow("nested elements in the styles")
            << "nestedstyles.xlsx" << styledWorkbook(stylesXml(nested("a")))
            << QStringList{stylesDeep, "2 rows", stylesDeep, "2 rows"};
        const QString workbookDeep = nestedTooDeep(QStringLiteral("xl/workbook.xml"));
        QTest::newRow("nested elements in the workbook part")
            << "nestedbook.xlsx"
            << styledWorkbook(stylesXml("<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>"),
                              "<workbook xmlns=\"" + kMain + "\">" + nested("a") + "</workbook>")
            << QStringList{workbookDeep, "2 rows", workbookDeep, "2 rows"};
        // A 224 KB workbook whose styles have one element of 100,000 attributes, which Qt's
        // reader once took 23 s to check for repeats.
        const QByteArray attributes = [] {
            QByteArray text;
            for (int i = 0; i < 100'000; ++i)
                text += " a" + QByteArray::number(i) + "=\"\"";
            return text;
        }();
        const QString crowded = QStringLiteral("The workbook part xl/styles.xml has an element of more than 1024 attributes.");
        QTest::newRow("an element of 100,000 attributes in the styles")
            << "attributes.xlsx" << styledWorkbook(stylesXml("<cellXfs><xf" + attributes + "/></cellXfs>"))
            << QStringList{crowded, "2 rows", crowded, "2 rows"};
        // Comments of 99 MB, some 100 KB of workbook each: expat read the sheet's again from
        // its start for each piece it was given (minutes), Qt's reader took the styles' in
        // 575 MB.
        const QByteArray comment = "<!--" + QByteArray(99 * 1024 * 1024, 'c') + "-->";
        QTest::newRow("a 99 MB comment in the sheet")
            << "comment.xlsx" << workbook(sheetXml(comment + header))
            << same(QStringLiteral("The workbook part xl/worksheets/sheet1.xml holds a tag longer than 1 MB."));
        const QString longTag = QStringLiteral("The workbook part xl/styles.xml holds a tag longer than 1 MB.");
        QTest::newRow("a 99 MB comment in the styles")
            << "stylescomment.xlsx" << styledWorkbook(stylesXml(comment)) << QStringList{longTag, "2 rows", longTag, "2 rows"};
    }
    void hostileFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, outcomes);
        verifyReads(name, bytes, outcomes, kAllowedGrowthMb);
    }

    // Names cost their own length once, however long the namespace they are in, and a part
    // whose XML breaks late is refused with the words of the parse that met the fault, not read
    // again to find them: each workbook is read or refused within a few MB.
    void longNamesAndLateFaults_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("outcomes");
        const auto same = [](const QString &text) { return QStringList{text, text, text, text}; };
        const QByteArray header = "<row r=\"1\">" + inlineCell("A1", "name") + inlineCell("B1", "book_name") + inlineCell("C1", "class") + "</row>";
        const QByteArray asha = "<row r=\"2\">" + inlineCell("A2", "Asha") + inlineCell("B2", "Atlas") + inlineCell("C2", "5") + "</row>";
        const QByteArray longNamespace(900'000, 'n');
        // Some 95 KB: 24 million elements in the namespace, each of which once cost a scan of
        // the whole of it (708 s).
        QTest::newRow("a 900,000-character namespace on 24 million elements")
            << "elements.xlsx"
            << workbook(sheetXml(header + asha + "<x xmlns=\"" + longNamespace + "\">" + QByteArray("<k/>").repeated(24'000'000) + "</x>"))
            << QStringList{"2 rows", "2 rows", "1 books", "2 rows"};
        // A few KB: cells of 1,000 attributes in the namespace, each cell once 900 MB of names.
        QByteArray attributes;
        for (int i = 0; i < 1000; ++i)
            attributes += " p:a" + QByteArray::number(i) + "=\"\"";
        QByteArray crowdedRows;
        for (const QByteArray &row : {QByteArray("2"), QByteArray("3"), QByteArray("4")}) {
            crowdedRows += "<row r=\"" + row + "\">";
            for (const auto &[column, value] : {std::pair{QByteArray("A"), QByteArray("Asha")}, std::pair{QByteArray("B"), QByteArray("Atlas")},
                                                 std::pair{QByteArray("C"), QByteArray("5")}})
                crowdedRows += "<c r=\"" + column + row + "\" t=\"inlineStr\"" + attributes + "><is><t>" + value + "</t></is></c>";
            crowdedRows += "</row>";
        }
        QTest::newRow("a 900,000-character namespace on 1,000 attributes a cell")
            << "attributes.xlsx"
            << workbook(sheetXml(header + "<rows xmlns:p=\"" + longNamespace + "\">" + crowdedRows + "</rows>"))
            << QStringList{"4 rows", "4 rows", "3 books", "4 rows"};
        // Faults after much that was read: the message names where the parser stopped, the
        // name of the end tag (counted from 1).
        const auto mismatched = [](const QByteArray &xml) {
            return QStringLiteral("xl/worksheets/sheet1.xml: Mismatched tag (line 1, column %1).").arg(xml.lastIndexOf("</row>") + 3);
        };
        const QByteArray elements = sheetXml(header + QByteArray("<k/>").repeated(20'000'000) + "</row>");
        QTest::newRow("20 million empty elements, then a mismatched tag")
            << "mismatched.xlsx" << workbook(elements) << same(mismatched(elements));
        const QByteArray text = sheetXml(header + QByteArray(95 * 1024 * 1024, 't') + "</row>");
        QTest::newRow("95 MB of text outside the cells, then a mismatched tag")
            << "text.xlsx" << workbook(text) << same(mismatched(text));
    }
    void longNamesAndLateFaults()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, outcomes);
        verifyReads(name, bytes, outcomes, kPartGrowthMb);
    }

    // Text is held to the character budget as it is read, not once a row ends: a workbook that
    // packs a cell's text (inline, a value, or a shared string used twice) far past the budget
    // is refused before the program holds much more than the budget. The first is a 202 KB
    // workbook that once took the program from 168 MB to 930 MB before it was refused.
    void textPastTheBudget_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        constexpr int k99Mb = 99 * 1024 * 1024;
        const QByteArray header = "<row r=\"1\">" + inlineCell("A1", "name") + inlineCell("B1", "book_name") + inlineCell("C1", "class") + "</row>";
        const QByteArray shared99 = "<sst xmlns=\"" + kMain + "\"><si><t>" + QByteArray(k99Mb, 'q') + "</t></si></sst>";
        const QByteArray twice = "<c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>0</v></c>";
        QTest::newRow("99 MB shared string used twice, 99 MB inline cell")
            << "both.xlsx" << workbook(sheetXml(header + "<row r=\"2\">" + twice + inlineCell("C2", QByteArray(k99Mb, 'i')) + "</row>"), shared99);
        QTest::newRow("99 MB inline cell") << "inline.xlsx" << workbook(sheetXml(header + "<row r=\"2\">" + inlineCell("C2", QByteArray(k99Mb, 'i')) + "</row>"));
        QTest::newRow("99 MB value") << "value.xlsx"
                                     << workbook(sheetXml(header + "<row r=\"2\"><c r=\"C2\" t=\"str\"><v>" + QByteArray(k99Mb, '7') + "</v></c></row>"));
        // 40 Mi characters fit the budget once, not twice: refused at the second cell.
        QTest::newRow("40 MB shared string used twice")
            << "shared40.xlsx"
            << workbook(sheetXml(header + "<row r=\"2\">" + twice + "</row>"),
                        "<sst xmlns=\"" + kMain + "\"><si><t>" + QByteArray(40 * 1024 * 1024, 'q') + "</t></si></sst>");
    }
    void textPastTheBudget()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        verifyReads(name, bytes, {kTooLarge, kTooLarge, kTooLarge, kTooLarge}, kTextGrowthMb);
    }

private:
    // Writes the file, reads it through the four imports, each in a child of its own, and
    // checks what each gave and how far its memory rose over the baseline.
    void verifyReads(const QString &name, QByteArray &bytes, const QStringList &outcomes, long allowedMb)
    {
        const QString path = write(name, bytes);
        QVERIFY(!path.isEmpty());
        bytes.clear();
        const QList<Measured> reads = measureReads(path);
        for (const Importer importer : kImporters) {
            const Measured &measured = reads.at(int(importer));
            const QString label = kImporterNames.at(int(importer));
            QVERIFY2(measured.fault.isEmpty(), qPrintable(label + QStringLiteral(": ") + measured.fault));
            QCOMPARE(measured.outcome, outcomes.at(int(importer)));
            const long growthMb = (measured.growthKb - m_baselineKb[int(importer)]) / 1024;
            qInfo().noquote() << label << "peak rose" << measured.growthKb / 1024 << "MB, baseline"
                              << m_baselineKb[int(importer)] / 1024 << "MB";
            QVERIFY2(growthMb <= allowedMb,
                     qPrintable(label + QStringLiteral(": %1 MB over the baseline, %2 MB allowed").arg(growthMb).arg(allowedMb)));
            // Whatever the read gave, refused or read, its memory is given back when it ends.
            qInfo().noquote() << label << "kept" << measured.keptKb / 1024 << "MB after the read";
            QVERIFY2(measured.keptKb <= kAllowedKeptMb * 1024,
                     qPrintable(label + QStringLiteral(": %1 MB kept after the read, %2 MB allowed").arg(measured.keptKb / 1024).arg(kAllowedKeptMb)));
        }
    }
};

QB_TEST_MAIN(HostileSheetsTest)
#include "test_hostile_sheets.moc"
