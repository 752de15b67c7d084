// The timetable's file actions against a loopback backend, from the grid's menu as a manager
// uses them: importing CSV and XLSX sheets (the loads, then one post per row in file order),
// the failures of reading and posting, the export's file and popup, the import help and its
// sample file.
#include "core/async.h"
#include "core/dialogs.h"
#include "screens/screen_fixture.h"
#include "screens/timetable/class_timetable_grid_screen.h"
#include "screens/timetable/timetable_management_screen.h"
#include "services/spreadsheet/spreadsheet_reader.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/settle.h"
#include "timetable_menu.h"
#include "widgets/action_menu.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// The shape of a successful answer. The tests that need a refusal build their own object with
// success false and a message, because this helper can't express one.
Json envelopeOf(const Json &data)
{
    return Json{{"success", true}, {"data", data}};
}

// A sheet names a class as name and section joined by " - ". "class 5 - a" in kCsv has to resolve
// to id 5 whatever its letter case, and the help's sample needs Class 10 - A, id 10.
const Json kClasses = Json::array({Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}},
                                   Json{{"id", 10}, {"name", "Class 10"}, {"section", "A"}}});
// The posts expected below carry teacher_id 102 when a sheet names Priya Verma, even with other
// letter case and spaces around the name.
const Json kTeachers = Json::array({Json{{"id", 102}, {"name", "Priya Verma"}}, Json{{"id", 103}, {"name", "Rohit Kulkarni"}}});

// A file that can't be opened gives a marker instead of empty bytes, so a failed comparison tells
// a missing file from an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Wraps ready-made row markup in a worksheet. The elements carry the x: prefix, so rows must use
// it too, while the shared strings in workbook() use a default namespace. The reader therefore has
// to cope with both forms. Empty rows give a valid sheet without data.
QByteArray sheetXml(const QByteArray &rows)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>)"
        + rows + "</x:sheetData></x:worksheet>";
}

// A workbook of shared strings (one of them in two runs), inline strings, a cell without a
// reference and rows without a usable cell.
QByteArray workbook()
{
    // Cells refer to these strings by position from 0: 0 to 6 are the column titles, 7 is " Period
    // 9 " with spaces to be trimmed, and 8 is "Maths" split into two runs that have to be joined.
    // The titles are written as words, such as "Period Name", where the CSV fixtures have
    // period_name.
    const QByteArray shared =
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>Type</t></si><si><t>Period Name</t></si>)"
        R"(<si><t>Subject</t></si><si><t>Weekday</t></si><si><t>Class Name</t></si><si><t>Start Time</t></si>)"
        R"(<si><t>End Time</t></si><si><t> Period 9 </t></si><si><r><t>Mat</t></r><r><t>hs</t></r></si></sst>)";
    // Builds a cell that holds its text itself. Both arguments go into the markup unescaped, so
    // they must not contain XML special characters.
    const auto inl = [](const char *ref, const char *text) {
        return QByteArray(R"(<x:c r=")") + ref + R"(" t="inlineStr"><x:is><x:t>)" + text + "</x:t></x:is></x:c>";
    };
    QByteArray header = "<x:row r=\"1\">";
    // Cell A1 takes shared string 0, B1 takes 1, and so on to G1 with 6. That fixes the columns
    // the later rows rely on: C is the subject, D the weekday, E the class, F and G the times.
    for (int i = 0; i < 7; ++i)
        header += QByteArray("<x:c r=\"") + char('A' + i) + "1\" t=\"s\"><x:v>" + QByteArray::number(i) + "</x:v></x:c>";
    header += "</x:row>";
    // C2 to E2 are left out, so F2 is the fourth cell but the sixth column. The start time comes
    // out right only if cells are placed by their reference and not by counting.
    const QByteArray period = "<x:row r=\"2\">" + inl("A2", "period") + R"(<x:c r="B2" t="s"><x:v>7</x:v></x:c>)" + inl("F2", "9:00")
        + inl("G2", "9:40") + "</x:row>";
    // Neither row yields a value: one has no cells, the other only a cell without a reference. The
    // import is expected to report "skipped 0", so such rows must not count as skipped.
    const QByteArray empty = R"(<x:row r="3"/><x:row r="4"><x:c t="inlineStr"><x:is><x:t>junk</x:t></x:is></x:c></x:row>)";
    // The cell without a reference sits between B7 and C7 and must not push the subject out of
    // column C. The row has no times, so the entry has to take 9:00 to 9:40 from Period 9. The
    // jump from row 4 to row 7 must not matter either.
    const QByteArray entry = "<x:row r=\"7\">" + inl("A7", "entry") + R"(<x:c r="B7" t="s"><x:v>7</x:v></x:c>)"
        + R"(<x:c t="inlineStr"><x:is><x:t>ignored</x:t></x:is></x:c><x:c r="C7" t="s"><x:v>8</x:v></x:c>)" + inl("D7", "Monday")
        + inl("E7", "Class 5 - A") + "</x:row>";
    return spreadsheet::writeZip({{QStringLiteral("xl/sharedStrings.xml"), shared},
                                  {QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml(header + period + empty + entry)}});
}

// The lines end in a mix of CRLF and LF. The entry for Monday has no times and takes those of P1;
// the one for Tuesday has no subject and is skipped. With the tail of the broken note that makes
// two skipped rows, so the blank line and the line of bare commas are not counted.
const QByteArray kCsv = "type,period_name,class_name,subject,teacher_name,weekday,start_time,end_time,notes\n"
                        "period,P1,,,,,8:0,8:40,\r\n"
                        "entry,P1,class 5 - a,Maths, priya verma ,Monday,,,\"Bring \"\"ruler\"\", pencil\nand book\"\n"
                        "\n"
                        ",,,,,,,,\n"
                        "entry,P1,Class 5 - A,,,Tuesday,,,\n";

} // namespace

// Drives the real screen and judges it from outside: by the requests the backend recorded, the
// toast, the popup and the files on disk. Each test calls open() first. A dialog's answer has to
// be preloaded before the menu item that asks for it is chosen, and m_mark has to be set before
// the action whose requests are checked.
class TimetableTransferTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Holds the sheets to import, apart from the downloads folder, which cleanup() deletes after
    // each test.
    QTemporaryDir m_files;
    // Becomes null by itself when the grid is destroyed, which is how a test can wait for a left
    // screen to be gone.
    QPointer<ClassTimetableGridScreen> screen;

    static QString downloads() { return AttachmentActions::getAppDownloadsDirectory(); }

    // Returns an empty path if the file can't be opened or is written short. The file is closed,
    // and so flushed, by the time the caller has the path. Reusing a name replaces the earlier
    // content.
    QString fixture(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return {};
        return path;
    }

    // Sets up the backend, signs in as an admin and opens the timetable with the given periods and
    // entries. False means the page did not open, is not the expected screen, or did not show its
    // content within 10 seconds. A test may replace a canned reply afterwards by calling on()
    // again for the same method and path.
    bool open(const Json &periods = Json::array(), const Json &entries = Json::array())
    {
        f.setUp();
        // The replies are registered before the page is opened, because opening it already loads
        // from the backend.
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(envelopeOf(kClasses)));
        f.backend->on("GET", QStringLiteral("/api/timetable/periods"), CannedReply::json(envelopeOf(periods)));
        f.backend->on("GET", QStringLiteral("/api/timetable/entries"), CannedReply::json(envelopeOf(entries)));
        f.backend->on("GET", QStringLiteral("/api/subjects"), CannedReply::json(envelopeOf(Json::array())));
        f.backend->on("GET", QStringLiteral("/api/admin/users"), CannedReply::json(envelopeOf(kTeachers)));
        f.backend->on("POST", QStringLiteral("/api/timetable/periods"), CannedReply::json(envelopeOf(Json{{"id", 90}}), 201));
        f.backend->on("POST", QStringLiteral("/api/timetable/entries"), CannedReply::json(envelopeOf(Json{{"id", 91}}), 201));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        // The factory captures this plain pointer, so f.auth has to keep the provider alive for as
        // long as the page uses it.
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/timetable"), [auth] { return new TimetableManagementScreen(*auth); }))
            return false;
        auto *page = qobject_cast<TimetableManagementScreen *>(f.navigator->currentPage());
        screen = page ? page->grid() : nullptr;
        // Waiting for the content state puts the opening loads before any mark a test takes, so
        // they are not mistaken for requests of the action under test.
        return screen && QTest::qWaitFor([this] { return screen->page()->state() == LoadingPage::State::content; }, 10000);
    }

    bool choose(const QString &item) { return chooseTimetableMenuItem(screen, item); }

    // Imports path through the menu; the requests sent from then on.
    bool importFile(const QString &path)
    {
        // Marked before the menu is touched, so that the import's first load already counts.
        m_mark = qsizetype(f.backend->requests().size());
        // The answer must be waiting when the menu item opens the file dialog.
        Dialogs::preload(Dialogs::Answer::file(path));
        return choose(QStringLiteral("Import timetable"));
    }
    // The requests recorded after the mark, in the order they came. The list is copied once so
    // that both iterators belong to the same vector. The clamp turns a mark beyond the end into an
    // empty result instead of an invalid iterator.
    std::vector<RecordedRequest> sinceMark() const
    {
        const std::vector<RecordedRequest> all = f.backend->requests();
        return {all.begin() + std::min<qsizetype>(m_mark, qsizetype(all.size())), all.end()};
    }
    // One "METHOD path" string per request. The query is left out, so a test that cares about it
    // has to look at sinceMark().
    QStringList sentSinceMark() const
    {
        QStringList out;
        for (const RecordedRequest &r : sinceMark())
            out << QString::fromLatin1(r.method) + u' ' + r.path;
        return out;
    }
    // Each body is parsed and dumped again, so expected texts are compared with that dump and not
    // with the raw bytes sent. The order of the posts is kept.
    QList<QByteArray> postedBodies() const
    {
        QList<QByteArray> out;
        for (const RecordedRequest &r : sinceMark()) {
            if (r.method == "POST")
                out << dumpJsonBytes(r.json());
        }
        return out;
    }
    // How many requests had been recorded when the action under test began. It is not reset
    // between tests: importFile() sets it, and a test that reads the requests of another action
    // must set it itself.
    qsizetype m_mark = 0;

    // Waits for the popup to appear, dismisses it, and waits until it is gone, so the next menu
    // action starts from the bare screen.
    void closeSavedPopup()
    {
        QTRY_VERIFY(f.navigator->findChild<QPushButton *>(QStringLiteral("fileSavedLater")));
        click(f.navigator->findChild<QPushButton *>(QStringLiteral("fileSavedLater")));
        QTRY_VERIFY(!f.navigator->findChild<QWidget *>(QStringLiteral("fileSavedPopup")));
    }

private slots:
    void initTestCase() { QVERIFY(m_files.isValid()); }
    // Dialog answers and the record of questions are shared by the whole program. Tests wait for
    // asked() to be non-empty, so a question left from an earlier test would end that wait too
    // soon.
    void init() { Dialogs::reset(); }
    // Runs after each test and each data row, also after a failure. The screen goes before the
    // folder is deleted, and later tests rely on finding no exported files there.
    void cleanup()
    {
        f.tearDown();
        QDir(downloads()).removeRecursively();
    }

    void aCsvFileIsPostedRowByRow()
    {
        QVERIFY(open());
        QVERIFY(importFile(fixture(QStringLiteral("week.csv"), kCsv)));
        // The quoted note ends with its line: the line after it is a row of its own, skipped.
        QTRY_COMPARE(toastText(), QStringLiteral("Imported 1 entries, 1 periods, skipped 2"));
        const QList<Dialogs::Asked> asked = Dialogs::asked();
        QCOMPARE(asked.last().title, QStringLiteral("Import Timetable (Excel/CSV)"));
        // The four loads in order, then the rows in file order, then the grid's reload.
        QTRY_COMPARE(sentSinceMark().mid(0, 6),
                     (QStringList{"GET /api/admin/classes", "GET /api/admin/users", "GET /api/timetable/periods",
                                  "GET /api/timetable/entries", "POST /api/timetable/periods", "POST /api/timetable/entries"}));
        // The paths compared above carry no query, so the restriction to teachers is checked
        // separately on the second request.
        QCOMPARE(sinceMark().at(1).query.queryItemValue(QStringLiteral("role")), QStringLiteral("teacher"));
        // The reload's exact sequence is left open; it only has to ask for the periods again after
        // the six requests above.
        QTRY_VERIFY(sentSinceMark().mid(6).contains(QStringLiteral("GET /api/timetable/periods")));
        // Columns the sheet lacks, such as room_number, are sent as empty strings. The time 8:0
        // becomes 08:00. The class keeps the sheet's spelling beside its id, while the teacher
        // takes the spelling of the loaded list. Doubled quotes in the note become single ones,
        // and the text after its line break is lost.
        QCOMPARE(postedBodies(),
                 (QList<QByteArray>{
                     R"({"name":"P1","start_time":"08:00","end_time":"08:40","sort_order":"","subject":"","teacher_name":"","room_number":""})",
                     R"({"class_id":5,"class_name":"class 5 - a","subject":"Maths","subject_id":"","teacher_id":102,)"
                     R"("teacher_name":"Priya Verma","room_number":"","weekday":"Monday","start_time":"08:00","end_time":"08:40",)"
                     "\"notes\":\"Bring \\\"ruler\\\", pencil\"}"}));
    }

    // The upper-case extension must select the workbook reader as well. Without a teacher column,
    // teacher_id is sent as an empty string and not left out.
    void anXlsxWorkbookIsRead()
    {
        QVERIFY(open());
        QVERIFY(importFile(fixture(QStringLiteral("week.XLSX"), workbook())));
        QTRY_COMPARE(toastText(), QStringLiteral("Imported 1 entries, 1 periods, skipped 0"));
        QCOMPARE(postedBodies(),
                 (QList<QByteArray>{
                     R"({"name":"Period 9","start_time":"09:00","end_time":"09:40","sort_order":"","subject":"","teacher_name":"","room_number":""})",
                     R"({"class_id":5,"class_name":"Class 5 - A","subject":"Maths","subject_id":"","teacher_id":"",)"
                     R"("teacher_name":"","room_number":"","weekday":"Monday","start_time":"09:00","end_time":"09:40","notes":""})"}));
    }

    void failuresOfReading_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // Only the beginning is compared, because the reason that follows the prefix comes from
        // the reader.
        QTest::addColumn<QString>("toast"); // its start
        QTest::newRow("a header only") << "head.csv" << QByteArray("type,period_name\n") << "Excel file has no data rows.";
        QTest::newRow("an empty workbook") << "head.xlsx"
                                           << spreadsheet::writeZip({{QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml("")}})
                                           << "Excel file has no data rows.";
        // The length is passed explicitly because the data contains a zero byte, at which a plain
        // C string would end.
        QTest::newRow("an xls file") << "old.xls" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00\xFF\xFE", 11)
                                     << "Timetable import failed: ";
        QTest::newRow("a damaged xlsx") << "bad.xlsx" << QByteArray("PK\x03\x04 not really") << "Timetable import failed: ";
    }
    void failuresOfReading()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, toast);
        QVERIFY(open());
        QVERIFY(importFile(fixture(name, bytes)));
        QTRY_VERIFY(toastText().startsWith(toast));
        // A file that can't be used is turned down before the four loads, so not even a GET may be
        // recorded.
        QCOMPARE(sentSinceMark(), QStringList());
    }

    void aFailedPostStopsTheImport()
    {
        QVERIFY(open());
        // Replaces the reply set by open(). Periods are still accepted, so the first row succeeds
        // and the second is refused.
        f.backend->on("POST", QStringLiteral("/api/timetable/entries"),
                      CannedReply::json(Json{{"success", false}, {"message", "The class is locked."}}, 422));
        QVERIFY(importFile(fixture(QStringLiteral("week.csv"), kCsv + "period,P2,,,,,9:00,9:40,\n")));
        // A refusal by the backend is shown in its own words, without the "Timetable import
        // failed: " prefix that reading errors get.
        QTRY_COMPARE(toastText(), QStringLiteral("The class is locked."));
        // Gives a request sent too late the chance to arrive before the list is compared.
        QVERIFY(f.backend->settle());
        // The period before the failed row stays; the period after it is never sent; no reload.
        QCOMPARE(sentSinceMark(), (QStringList{"GET /api/admin/classes", "GET /api/admin/users", "GET /api/timetable/periods",
                                               "GET /api/timetable/entries", "POST /api/timetable/periods", "POST /api/timetable/entries"}));
    }

    void aCancelledDialogSendsNothing()
    {
        QVERIFY(open());
        // importFile() would preload a file as the answer, so this test takes its mark and chooses
        // the item itself.
        m_mark = qsizetype(f.backend->requests().size());
        Dialogs::preload(Dialogs::Answer::cancel());
        QVERIFY(choose(QStringLiteral("Import timetable")));
        // First make sure the dialog was really asked; otherwise the silence checked below would
        // prove nothing.
        QTRY_VERIFY(!Dialogs::asked().isEmpty());
        QVERIFY(f.backend->settle());
        QCOMPARE(sentSinceMark(), QStringList());
        QVERIFY(toastText().isEmpty());
    }

    void theExportWritesTheWholeTimetable()
    {
        // The teacher's name carries a subject, "Priya Verma - Maths", and the export has to write
        // only "Priya Verma". The period's class_id has no counterpart in its row, whose
        // class_name stays empty.
        const Json periods = Json::array({Json{{"id", 1}, {"name", "Period 1"}, {"sort_order", 1}, {"start_time", "08:00"}, {"end_time", "08:40"},
                                               {"class_id", 5}, {"teacher_name", "Priya Verma - Maths"}}});
        // The null room has to become an empty field, and the note has a comma, quotes and a line
        // break, each of which needs quoting in CSV.
        const Json entries = Json::array({Json{{"id", 3}, {"class_id", 5}, {"class_name", "Class 5 - A"}, {"weekday", "Monday"},
                                               {"start_time", "08:00"}, {"end_time", "08:40"}, {"subject", "Maths"},
                                               {"teacher_name", "Priya Verma - Maths"}, {"room_number", nullptr}, {"notes", "a, \"b\"\nc"}}});
        QVERIFY(open(periods, entries));
        // Both lists are asked for before either answers.
        for (const char *path : {"/api/timetable/periods", "/api/timetable/entries"}) {
            // While these replies are held, the second request can be seen only if the export
            // doesn't wait for the first answer.
            CannedReply held = CannedReply::json(envelopeOf(QByteArray(path).endsWith("periods") ? periods : entries));
            held.held = true;
            f.backend->on("GET", QString::fromLatin1(path), held);
        }
        // The file name contains the clock's milliseconds, so a fixed time makes it predictable:
        // timetable_export_1766138400123.csv.
        f.fake.clock->current = QDateTime::fromMSecsSinceEpoch(1766138400123, Qt::UTC);
        m_mark = qsizetype(f.backend->requests().size());
        QVERIFY(choose(QStringLiteral("Export timetable")));
        QTRY_COMPARE(sentSinceMark(), (QStringList{"GET /api/timetable/periods", "GET /api/timetable/entries"}));
        // Each retry of the macro releases whatever is held by then. The comparison with 0 only
        // lets the call stand inside the condition; the wait ends when the popup's title is there.
        QTRY_VERIFY(f.backend->releaseHeld() >= 0 && f.navigator->findChild<QLabel *>(QStringLiteral("fileSavedTitle")));
        QCOMPARE(f.navigator->findChild<QLabel *>(QStringLiteral("fileSavedTitle"))->text(), QStringLiteral("File Saved Successfully"));
        const QString path = QDir::toNativeSeparators(QDir(downloads()).filePath(QStringLiteral("timetable_export_1766138400123.csv")));
        QCOMPARE(f.navigator->findChild<ElidedLabel *>(QStringLiteral("fileSavedName"))->text(), QFileInfo(path).fileName());
        // The header is written bare, while the fields of the data rows are quoted even when
        // empty, with inner quotes doubled. The line break in the note is written as it is.
        QCOMPARE(fileBytes(path),
                 QByteArray("type,period_name,sort_order,class_name,subject,teacher_name,room_number,weekday,start_time,end_time,notes\n"
                            "\"period\",\"Period 1\",\"1\",\"\",\"\",\"Priya Verma\",\"\",\"\",\"08:00\",\"08:40\",\"\"\n"
                            "\"entry\",\"\",\"\",\"Class 5 - A\",\"Maths\",\"Priya Verma\",\"\",\"Monday\",\"08:00\",\"08:40\",\"a, \"\"b\"\"\nc\"\n"));
        closeSavedPopup();
        // The import loads the same two lists, so the held replies have to be replaced by
        // immediate ones.
        f.backend->on("GET", QStringLiteral("/api/timetable/periods"), CannedReply::json(envelopeOf(periods)));
        f.backend->on("GET", QStringLiteral("/api/timetable/entries"), CannedReply::json(envelopeOf(entries)));

        // Imported back, the export posts nothing: its period and its entry are there already.
        // The note's line break splits the entry's row; the rest of the note is a row skipped.
        QVERIFY(importFile(path));
        QTRY_COMPARE(toastText(), QStringLiteral("Imported 0 entries, 0 periods, skipped 1, 2 already present"));
        QCOMPARE(postedBodies(), QList<QByteArray>());
    }

    // A screen left while its export's lists come writes nothing and shows nothing once they
    // are in.
    void exportOfALeftScreenWritesNothing()
    {
        QVERIFY(open());
        for (const char *path : {"/api/timetable/periods", "/api/timetable/entries"}) {
            CannedReply held = CannedReply::json(envelopeOf(Json::array()));
            held.held = true;
            f.backend->on("GET", QString::fromLatin1(path), held);
        }
        m_mark = qsizetype(f.backend->requests().size());
        QVERIFY(choose(QStringLiteral("Export timetable")));
        QTRY_COMPARE(sentSinceMark(), (QStringList{"GET /api/timetable/periods", "GET /api/timetable/entries"}));
        // Leaving happens while both answers are still held, so the export is caught in the middle
        // of its work.
        launch(f.navigator->replace(QStringLiteral("/home")), QStringLiteral("leave the screen"));
        // Only once the grid is destroyed do the answers arrive without a screen to receive them.
        QTRY_VERIFY(!screen);
        // Exactly two must have been waiting, which shows that neither list was answered before
        // the screen was left.
        QCOMPARE(f.backend->releaseHeld(), 2);
        // The answers and the events they cause have to be worked off first, or the checks for no
        // file, no popup and no toast could pass too early.
        QVERIFY(f.backend->settle());
        QVERIFY(test::drainEvents());
        QCOMPARE(QDir(downloads()).entryList({QStringLiteral("timetable_export_*")}, QDir::Files), QStringList());
        QVERIFY(!f.navigator->findChild<QLabel *>(QStringLiteral("fileSavedTitle")));
        QVERIFY(toastText().isEmpty());
    }

    // A quote left open runs to the end of its line, and the file's other rows import: the
    // rest of that line is one field.
    void aStrayQuote_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("notes"); // of the entries posted
        const QByteArray head = "type,period_name,class_name,subject,weekday,start_time,end_time,notes\n";
        // The comma after "ruler" belongs to the note, because the open quote covers it. The next
        // row starts afresh, and its properly closed "ok" is read as usual.
        QTest::newRow("in the last field")
            << head + "entry,,Class 5 - A,Maths,Monday,8:00,8:40,\"Bring ruler, pencil\nentry,,Class 5 - A,Art,Tuesday,8:00,8:40,\"ok\"\n"
            << "Imported 2 entries, 0 periods, skipped 0" << QStringList{"Bring ruler, pencil", "ok"};
        // The subject swallows "Maths,Monday,8:00,8:40,", which leaves the row without weekday and
        // times, so it is skipped. The second row is posted with an empty note.
        QTest::newRow("in the middle of a row, CRLF")
            << head + "entry,,Class 5 - A,\"Maths,Monday,8:00,8:40,\r\nentry,,Class 5 - A,Art,Tuesday,8:00,8:40,\r\n"
            << "Imported 1 entries, 0 periods, skipped 1" << QStringList{""};
        // Here the end of the file closes the field, and the row must still be delivered with the
        // note "open".
        QTest::newRow("on the last line, without a line end")
            << head + "entry,,Class 5 - A,Art,Tuesday,8:00,8:40,fine\nentry,,Class 5 - A,Maths,Monday,8:00,8:40,\"open"
            << "Imported 2 entries, 0 periods, skipped 0" << QStringList{"fine", "open"};
    }
    void aStrayQuote()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, summary);
        QFETCH(QStringList, notes);
        QVERIFY(open());
        QVERIFY(importFile(fixture(QStringLiteral("stray.csv"), csv)));
        QTRY_COMPARE(toastText(), summary);
        QStringList posted;
        // These files hold no period rows, so each POST is an entry and the notes come in file
        // order.
        for (const RecordedRequest &r : sinceMark()) {
            if (r.method == "POST")
                posted << json::text(json::find(r.json(), "notes"));
        }
        QCOMPARE(posted, notes);
    }

    void aFailedListWritesNoFile()
    {
        QVERIFY(open());
        // Only the entries fail and the periods still answer, so one failed list has to be enough
        // to stop the export before it writes.
        f.backend->on("GET", QStringLiteral("/api/timetable/entries"),
                      CannedReply::json(Json{{"success", false}, {"message", "Entries are unavailable."}}, 503));
        QVERIFY(choose(QStringLiteral("Export timetable")));
        QTRY_COMPARE(toastText(), QStringLiteral("Timetable export failed: Entries are unavailable."));
        QVERIFY(QDir(downloads()).entryList(QDir::Files).isEmpty());
    }

    void theSampleFromTheHelp()
    {
        QVERIFY(open());
        const QString path = QDir::toNativeSeparators(QDir(downloads()).filePath(QStringLiteral("timetable_import_sample.csv")));
        QVERIFY(QDir().mkpath(downloads()));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an earlier sample, much longer than the new one would be ...............................");
        }
        // Yes in the help dialog means that the sample is to be saved.
        Dialogs::preload(Dialogs::Answer::yes());
        QVERIFY(choose(QStringLiteral("Import info")));
        QTRY_COMPARE(toastText(), QStringLiteral("Sample file saved: ") + path);
        const Dialogs::Asked help = Dialogs::asked().last();
        QCOMPARE(help.title, QStringLiteral("Timetable Import"));
        QVERIFY(help.text.startsWith(QStringLiteral("Use CSV/XLSX columns: type, period_name, sort_order,")));
        // Unlike the export, the sample is written without quotes and without a line end after its
        // last row.
        QCOMPARE(fileBytes(path),
                 QByteArray("type,period_name,sort_order,class_name,subject,teacher_name,room_number,weekday,start_time,end_time,notes\n"
                            "period,Period 1,1,,Mathematics,Priya Verma,101,,09:00,09:40,\n"
                            "entry,Period 1,,Class 10 - A,Mathematics,Priya Verma,101,Monday,,,"));

        // The sample imports as one period and one entry of Class 10 - A, its times the period's.
        QVERIFY(importFile(path));
        QTRY_COMPARE(toastText(), QStringLiteral("Imported 1 entries, 1 periods, skipped 0"));
        // The entry is the second post, after its period. Its empty times are filled from Period
        // 1, 09:00 to 09:40, and its class resolves to id 10. value() gives empty bytes if the
        // post is missing, so the comparison fails without an out-of-range access.
        QCOMPARE(postedBodies().value(1),
                 QByteArray(R"({"class_id":10,"class_name":"Class 10 - A","subject":"Mathematics","subject_id":"","teacher_id":102,)"
                            R"("teacher_name":"Priya Verma","room_number":"101","weekday":"Monday","start_time":"09:00",)"
                            R"("end_time":"09:40","notes":""})"));
    }

    void helpClosedWritesNothing_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::newRow("closed") << false;
        QTest::newRow("the folder refuses the file") << true;
    }
    void helpClosedWritesNothing()
    {
        QFETCH(bool, blocked);
        QVERIFY(open());
        // A folder with the sample's name makes opening the file for writing fail, whatever rights
        // the user running the tests has.
        const QString path = QDir(downloads()).filePath(QStringLiteral("timetable_import_sample.csv"));
        if (blocked)
            QVERIFY(QDir().mkpath(path)); // a folder where the file would go
        Dialogs::preload(blocked ? Dialogs::Answer::yes() : Dialogs::Answer::no());
        QVERIFY(choose(QStringLiteral("Import info")));
        QTRY_VERIFY(!Dialogs::asked().isEmpty());
        if (blocked) {
            // Saving the sample reports its failure with the same prefix as the export.
            QTRY_VERIFY(toastText().startsWith(QStringLiteral("Timetable export failed: ")));
            QVERIFY(QFileInfo(path).isDir());
        } else {
            // There is no visible result to wait for when the help is declined, so pending events
            // are run before checking that nothing happened.
            QVERIFY(test::drainEvents());
            QVERIFY(toastText().isEmpty());
            QVERIFY(!QFileInfo::exists(path));
        }
    }
};

QB_TEST_MAIN(TimetableTransferTest)
#include "test_timetable_transfer.moc"
