// The results screen's "Import" and "Guide" driven as staff would, against a loopback backend:
// each toast that stops the import before its sheet; one import at a time; the sheet's title
// from the file name; the live preview that follows the class and the default total, drops a
// slow build that an edit overtook and says why when the class's students cannot be read; 80
// tiles at most; the disabled button without matched rows; the exam and the class-test request
// bodies exactly as sent; the title message; a refused import and a sheet closed while its
// import runs. The guide's texts, its "Download" (twice) and "View File", and its example file
// imported through the sheet.
#include "core/dialogs.h"
#include "core/private_temp.h"
#include "screens/academics/results_import_guide.h"
#include "screens/academics/results_import_rules.h"
#include "screens/academics/results_import_sheet.h"
#include "screens/academics/results_screen.h"
#include "screens/academics/results_test_views.h"
#include "screens/academics/results_tiles.h"
#include "screens/screen_fixture.h"
#include "services/school_api_service.h"
#include "services/spreadsheet/spreadsheet_reader.h"
#include "widgets/attachment_actions.h"
#include "widgets/elided_label.h"
#include "widgets/form_builder.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// Kept in one place because tests replace this route's answer, count its requests and read the
// class_id of its last request.
const char *const kStudents = "/api/meta/students";

// A student record as the backend would send it. class_id is 5 and the class name "Class 5" for
// section B too, so a 6 found in a request body must come from the class chosen in the sheet and
// not from the student.
Json student(int id, const char *name, const char *roll, const char *section = "A")
{
    return Json{{"id", id}, {"name", name}, {"roll_no", roll}, {"class_name", "Class 5"}, {"section", section}, {"class_id", 5}};
}

// Class 5 - A, and Class 5 - B whose students are the same children (a class moved up).
Json classStudents(const QString &classId)
{
    // Only the class_id "6" gives section B; another id, or none, gives section A. The ids, names
    // and rolls are the same for both, so after a change of class the section is what tells one
    // list from the other.
    Json rows = Json::array();
    const char *section = classId == u"6" ? "B" : "A";
    rows.push_back(student(1001, "Aarav Sharma", "12", section));
    rows.push_back(student(1003, "Diya Patel", "3", section));
    rows.push_back(student(1009, "Anika Banerjee", "2", section));
    return rows;
}

// The third class has no id and so cannot be chosen: titleFromFileName expects two entries in the
// class field, not three.
Json classes()
{
    return Json::array({Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}}, Json{{"id", 6}, {"name", "Class 5"}, {"section", "B"}},
                        Json{{"name", "Without an id"}}});
}

// Writes the text inside the cell itself, so the workbook needs no shared strings. The text goes
// into the XML unescaped: pass none that contains an ampersand or an angle bracket.
QByteArray inlineCell(const char *ref, const QByteArray &text)
{
    return "<c r=\"" + QByteArray(ref) + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// A small workbook: Roll, Name, Math with two rows.
QByteArray workbookBytes()
{
    // The rows carry no r attribute, so their numbers must come from their position: Diya's row is
    // the third, and titleFromFileName expects "Row 3". Rolls and marks are plain number cells,
    // names are inline text.
    const QByteArray sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                             "<row>" + inlineCell("A1", "Roll") + inlineCell("B1", "Name") + inlineCell("C1", "Math") + "</row>"
                             "<row><c r=\"A2\"><v>12</v></c>" + inlineCell("B2", "Aarav Sharma") + "<c r=\"C2\"><v>85</v></c></row>"
                             "<row><c r=\"A3\"><v>3</v></c>" + inlineCell("B3", "Diya Patel") + "<c r=\"C3\"><v>64.5</v></c></row>"
                             "</sheetData></worksheet>";
    // The archive holds the sheet and nothing else, so the tests that use it also show that the
    // reader manages with that one part.
    return spreadsheet::writeZip({{QStringLiteral("xl/worksheets/sheet1.xml"), sheet}});
}

} // namespace

// Drives the results screen through its own buttons and reads back what the sheet shows and what
// the backend received. A test calls openAs first, since that sets up the fixture, then replaces
// the canned answers it wants different, and only then picks a file. The helpers look the sheet up
// anew at each call, so they follow it as it opens and closes.
class ResultsImportSheetTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // One folder for the whole run, not one per test. Tests that write the same name, such as
    // marks.csv, replace the earlier file, because writeFile opens with WriteOnly and so
    // truncates.
    QTemporaryDir m_files;
    // Counts the requests answered by the handler that openAs installs. A test that puts its own
    // answer on the students route no longer moves this number.
    int m_studentCalls = 0;
    // Read when a students request arrives, not when the handler is installed, so a test can set
    // it after openAs. init() clears it for the next test.
    bool m_holdFirstStudents = false;

    // Prepares a fresh backend, signs in with the role and opens the screen for the mode. The
    // answers are installed before the route opens, because the screen loads its result list on
    // opening. Returns null when the route does not open or shows some other page, so callers
    // check the result before going on.
    ResultsScreen *openAs(const char *role, ResultsScreenMode mode = ResultsScreenMode::exam)
    {
        f.setUp();
        m_studentCalls = 0;
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(envelope(classes())));
        f.backend->on("GET", QStringLiteral("/api/exam-results/teacher"), CannedReply::json(envelope(Json::array())));
        f.backend->on("GET", QStringLiteral("/api/class-test-results"), CannedReply::json(envelope(Json::array())));
        // Answers by the class_id in the request, so one handler serves both classes and the
        // preview shows whose students were asked for.
        f.backend->on("GET", QString::fromLatin1(kStudents), [this](const RecordedRequest &r) {
            ++m_studentCalls;
            // The counter has already gone up, so 1 means the first request since openAs. The held
            // answer is an empty list on purpose: if that late build were shown after all, its
            // rows would match nobody and the pills would give it away.
            if (m_holdFirstStudents && m_studentCalls == 1) {
                CannedReply held = CannedReply::json(envelope(Json::array()));
                held.held = true;
                return held;
            }
            return CannedReply::json(envelope(classStudents(r.query.queryItemValue(QStringLiteral("class_id")))));
        });
        // The data of the answer is empty, so the row count in the "Imported 4 result rows" toast
        // cannot have come from the backend.
        for (const char *path : {"/api/exam-results/import", "/api/class-test-results/import"})
            f.backend->on("POST", QString::fromLatin1(path),
                          CannedReply::json(Json{{"success", true}, {"message", "Imported"}, {"data", Json::object()}}));
        // The fixture keeps the provider, and the page factory below captures only a plain pointer
        // to it. f.auth must therefore stay in place for as long as the screen lives.
        f.auth = f.signedIn(nullptr, false, backendUser(role));
        AuthProvider *auth = f.auth.get();
        const QString route = mode == ResultsScreenMode::exam ? QStringLiteral("/results") : QStringLiteral("/class-test-results");
        if (!f.open(route, [auth, mode] { return new ResultsScreen(*auth, mode); }))
            return nullptr;
        return qobject_cast<ResultsScreen *>(f.navigator->currentPage());
    }

    // Returns an empty path when the file cannot be opened for writing. The QFile closes as it
    // goes out of scope, so the bytes are on disk before the path is handed to the import.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(bytes);
        return path;
    }

    QToolButton *barButton(const char *name) const { return f.find<QToolButton>(QString::fromLatin1(name)); }

    // Picks the file through the "Import" action.
    void startImport(const QString &path)
    {
        // The answer has to be waiting before the click, as the click is what asks for a file.
        Dialogs::preload(Dialogs::Answer::file(path));
        click(barButton("importButton"));
    }

    // Finds the sheet among the navigator's modals at each call and gives null when there is none,
    // which is how the tests see that it never opened or has closed. Don't keep the pointer across
    // a close.
    ResultImportSheet *sheet() const
    {
        const ModalHandle handle = modalNamed(f.navigator, QStringLiteral("resultImportSheet"));
        return handle.isValid() ? qobject_cast<ResultImportSheet *>(handle.content()) : nullptr;
    }
    // Opens the sheet on a file and waits for its first preview.
    ResultImportSheet *openSheet(const QString &name, const QByteArray &bytes)
    {
        startImport(writeFile(name, bytes));
        // The null check comes first, since the sheet appears only after the file has been read
        // and the classes have arrived. Null after 20 seconds means that the sheet did not open or
        // that its preview never settled. Tests that hold back the students must call startImport
        // instead.
        if (!QTest::qWaitFor([this] { return sheet() && !sheet()->isPreviewLoading(); }, 20000))
            return nullptr;
        return sheet();
    }

    // Gives null both when no sheet is open and when the sheet has no child of that name and type.
    // The default type is enough for checks such as isEnabled().
    template <typename T = QWidget>
    T *inSheet(const QString &name) const
    {
        return sheet() ? sheet()->findChild<T *>(name) : nullptr;
    }
    // Tests index this list by preview row, so it relies on the tiles being children of the sheet
    // in row order.
    QList<ImportPreviewTile *> tiles() const { return sheet() ? sheet()->findChildren<ImportPreviewTile *>() : QList<ImportPreviewTile *>{}; }
    // The cast is unchecked: it holds as long as the footer's button is a BusyButton. Null without
    // a sheet, so callers make sure that one is open.
    BusyButton *importButton() const { return sheet() ? static_cast<BusyButton *>(sheet()->form()->footer()->button()) : nullptr; }

    // Joins each pill's value and label, so one comparison such as "2 Rows", "2 Matched", "0
    // Review" checks numbers, wording and order together. The list is empty without a sheet.
    QStringList pills() const
    {
        QStringList out;
        if (sheet())
            for (ImportStatPill *pill : sheet()->findChildren<ImportStatPill *>())
                out << pill->value() + u' ' + pill->label();
        return out;
    }

private slots:
    // Preloaded answers and the list of dialogs asked are shared beyond one test. An answer left
    // over from an earlier test would be taken by the next file pick.
    void init()
    {
        Dialogs::reset();
        m_holdFirstStudents = false;
    }
    // QtTest runs this after a failed test too, so a check that returns early still leaves no
    // dialog answers and no running fixture behind.
    void cleanup()
    {
        Dialogs::reset();
        f.tearDown();
    }

    // ---- Before the sheet ---------------------------------------------------------------------

    void stoppingToasts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("classesStatus"); // 0: the classes as usual; else both class lists answer this
        QTest::addColumn<QString>("toast");
        // Readable content for the rows that must fail for another reason: under "marks.pdf" or
        // "marks" it is the name alone that stops the import.
        const QByteArray fine = "Roll,Name,Math\n12,Aarav Sharma,85\n";
        QTest::newRow("a PDF") << "marks.pdf" << fine << 0 << "Please upload an Excel (.xlsx) or CSV file.";
        QTest::newRow("no extension") << "marks" << fine << 0 << "Please upload an Excel (.xlsx) or CSV file.";
        // The length is given because the bytes contain zeros, where a plain C string would end.
        // The toast is the reader's and not the one about file types, so the .xls name itself is
        // let through; titleFromFileName opens a sheet from CSV text under that same name.
        QTest::newRow("old-style workbook") << "marks.xls" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00\x00\x3E\x00", 12) << 0
                                            << "Unable to read result file";
        // CSV text under an .xlsx name is not read as CSV: the name asks for a workbook and the
        // content is none.
        QTest::newRow("not a workbook") << "marks.xlsx" << fine << 0 << "Unable to read result file";
        // A lone E9 byte followed by a comma is not valid UTF-8. The file is refused as a whole,
        // where a guess at its encoding could import a garbled name.
        QTest::newRow("legacy code page") << "marks.csv" << QByteArray("Roll,Name,Math\n12,Jos\xE9,85\n") << 0 << "Unable to read result file";
        // Neither the blank line nor the line of empty cells counts as a row, so the header stands
        // alone.
        QTest::newRow("only a header") << "marks.csv" << QByteArray("Roll,Name,Math\n\n,,\n") << 0 << "File must include header and rows";
        // With 500 the backend's own message is what reaches the toast; with 200 the request
        // succeeds but the list is empty, and the sheet would have no class to offer.
        QTest::newRow("class list refused") << "marks.csv" << fine << 500 << "Classes are resting";
        QTest::newRow("no classes") << "marks.csv" << fine << 200 << "No class found for result import";
    }
    void stoppingToasts()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, classesStatus);
        QFETCH(QString, toast);
        QVERIFY(openAs("teacher"));
        // This comes after openAs, which installs the usual class list, and before the file is
        // picked. Both class routes get the same answer, so the outcome does not depend on which
        // of them is asked.
        if (classesStatus == 500) {
            const Json refused{{"success", false}, {"message", "Classes are resting"}};
            f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(refused, 500));
            f.backend->on("GET", QStringLiteral("/api/meta/classes"), CannedReply::json(refused, 500));
        } else if (classesStatus == 200) {
            f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(envelope(Json::array())));
            f.backend->on("GET", QStringLiteral("/api/meta/classes"), CannedReply::json(envelope(Json::array())));
        }
        startImport(writeFile(name, bytes));
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), toast, 20000);
        QVERIFY(!sheet());
        // No toast in this table may come after the students were asked for: that request belongs
        // to the sheet's preview, and no sheet opened.
        QCOMPARE(f.requestsTo(QString::fromLatin1(kStudents)), 0);
        if (classesStatus == 0)
            QCOMPARE(f.requestsTo(QStringLiteral("/api/admin/classes")), 0); // stopped before the class list
    }

    void cancelledPickStopsSilently()
    {
        QVERIFY(openAs("teacher"));
        Dialogs::preload(Dialogs::Answer::cancel());
        click(barButton("importButton"));
        // The cancelled answer has been taken, so the click did reach the file dialog. Without
        // this the checks below would also pass for a button that does nothing.
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        QVERIFY(!sheet());
        // A count of zero means something only once the backend has settled; before that a request
        // could still be on its way.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(QStringLiteral("/api/admin/classes")), 0);
        QCOMPARE(toastText(), QString());
    }

    // One import at a time: while its sheet is open, "Import" picks no second file; once it
    // has closed, it does again.
    void oneImportAtATime()
    {
        QVERIFY(openAs("teacher"));
        QVERIFY(openSheet(QStringLiteral("marks.csv"), "Roll,Name,Math\n12,Aarav Sharma,85\n"));
        // A second dialog would show in two ways: one more entry in the list of dialogs asked, and
        // the preloaded answer gone. Both are checked, and the untouched answer is used again
        // further down.
        const qsizetype asked = Dialogs::asked().size();
        Dialogs::preload(Dialogs::Answer::file(writeFile(QStringLiteral("more.csv"), "Roll,Name,Math\n3,Diya Patel,70\n")));
        click(barButton("importButton"));
        QCOMPARE(Dialogs::asked().size(), asked);
        QCOMPARE(Dialogs::pendingAnswers(), 1);

        modalNamed(f.navigator, QStringLiteral("resultImportSheet")).close();
        QTRY_VERIFY(!sheet());
        // The sheet can be gone a moment before the screen accepts a new import, so each poll
        // clicks again while the answer is still waiting. Once the answer is taken the clicks
        // stop, so no further dialog opens without an answer.
        QTRY_VERIFY_WITH_TIMEOUT([this] {
            if (Dialogs::pendingAnswers() > 0)
                click(barButton("importButton"));
            return Dialogs::pendingAnswers() == 0;
        }(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(sheet() && !sheet()->isPreviewLoading(), 20000);
        // The name shows that this is the second file and not the first sheet found again.
        QCOMPARE(inSheet<ElidedLabel>(QStringLiteral("resultImportFileName"))->text(), QStringLiteral("more.csv"));
    }

    // ---- The sheet ----------------------------------------------------------------------------

    // A preview row is named by the row's number in the file: a workbook's rows as its sheet
    // numbers them (row 7 after a gap is row 7), a CSV file's blank lines counted.
    void rowsNamedByTheirNumbers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("firstLines");
        // The rows carry their own numbers here, 1, 2 and 7. Counting them by position would call
        // Diya's row 3.
        const QByteArray sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                                 "<row r=\"1\">" + inlineCell("A1", "Roll") + inlineCell("B1", "Name") + inlineCell("C1", "Math") + "</row>"
                                 "<row r=\"2\"><c r=\"A2\"><v>12</v></c>" + inlineCell("B2", "Aarav Sharma") + "<c r=\"C2\"><v>85</v></c></row>"
                                 "<row r=\"7\"><c r=\"A7\"><v>3</v></c>" + inlineCell("B7", "Diya Patel") + "<c r=\"C7\"><v>64.5</v></c></row>"
                                 "</sheetData></worksheet>";
        QTest::newRow("workbook with a gap") << "gap.xlsx" << spreadsheet::writeZip({{QStringLiteral("xl/worksheets/sheet1.xml"), sheet}})
                                             << QStringList{"Row 2 - Aarav Sharma", "Row 7 - Diya Patel"};
        QTest::newRow("CSV with a blank line") << "blank.csv" << QByteArray("Roll,Name,Math\n12,Aarav Sharma,85\n\n3,Diya,64.5\n")
                                               << QStringList{"Row 2 - Aarav Sharma", "Row 4 - Diya Patel"};
    }
    void rowsNamedByTheirNumbers()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, firstLines);
        QVERIFY(openAs("teacher"));
        QVERIFY(openSheet(name, bytes));
        QStringList shown;
        for (const auto *tile : tiles())
            shown << tile->firstLine();
        QCOMPARE(shown, firstLines);
    }

    void titleFromFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("workbook");
        QTest::addColumn<QString>("title");
        // The extension is removed whatever its case, while the rest of the name keeps its
        // underscore and capitals. The next row shows that ".xls" is not among the extensions
        // removed.
        QTest::newRow("XLSX removed") << "Term1_Marks.XLSX" << true << "Term1_Marks";
        QTest::newRow("xls kept") << "marks.xls" << false << "marks.xls";
        QTest::newRow("csv removed, blanks kept") << "Unit Test 2.csv" << false << "Unit Test 2";
    }
    void titleFromFileName()
    {
        QFETCH(QString, name);
        QFETCH(bool, workbook);
        QFETCH(QString, title);
        QVERIFY(openAs("teacher"));
        // Both contents hold the same two pupils with the same marks, so one set of expectations
        // serves all the names. The .xls row gets CSV text.
        ResultImportSheet *s = openSheet(name, workbook ? workbookBytes() : QByteArray("Roll,Name,Math\n12,Aarav Sharma,85\n3,Diya,64.5\n"));
        QVERIFY(s);
        QCOMPARE(inSheet<QLabel>(QStringLiteral("resultImportTitle"))->text(), QStringLiteral("Import Excel/CSV Results"));
        QCOMPARE(inSheet<ElidedLabel>(QStringLiteral("resultImportFileName"))->text(), name);
        QCOMPARE(inSheet<QLineEdit>(QStringLiteral("titleField"))->text(), title);
        QCOMPARE(inSheet<QLineEdit>(QStringLiteral("termField"))->text(), QString());
        QCOMPARE(inSheet<QLineEdit>(QStringLiteral("defaultTotalField"))->text(), QStringLiteral("100"));
        QCOMPARE(inSheet<QLineEdit>(QStringLiteral("resultDateField"))->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        // The classes with an id, the first one chosen; its students asked for once.
        auto *classField = inSheet<QComboBox>(QStringLiteral("classIdField"));
        // Two of the three classes answered by the backend: the one without an id is left out.
        QCOMPARE(classField->count(), 2);
        QCOMPARE(classField->currentText(), QStringLiteral("Class 5 - A"));
        QCOMPARE(s->classId(), std::optional<qint64>(5));
        QCOMPARE(f.lastTo(QString::fromLatin1(kStudents))->query.queryItemValue(QStringLiteral("class_id")), QStringLiteral("5"));
        // A preview row is one student in one subject, not one line of the file. Two lines with
        // one subject column give 2.
        QCOMPARE(pills(), (QStringList{"2 Rows", "2 Matched", "0 Review"}));
        QCOMPARE(tiles().size(), 2);
        QCOMPARE(tiles().at(1)->firstLine(), QStringLiteral("Row 3 - Diya Patel"));
        QCOMPARE(tiles().at(1)->secondLine(), QStringLiteral("Class 5 - Sec A - Roll 3"));
        // The file gives no total, so the 100 comes from the default total field. Marks and total
        // are both shown with one decimal.
        QCOMPARE(tiles().at(1)->thirdLine(), QStringLiteral("Math: 64.5/100.0"));
        QCOMPARE(importButton()->text(), QStringLiteral("Import Matched Rows"));
        QVERIFY(importButton()->isEnabled());
        // The share of the height is compared with a tolerance: 0.87 passes, 0.91 does not.
        QVERIFY(std::abs(modalNamed(f.navigator, QStringLiteral("resultImportSheet")).heightFraction() - 0.88) < 0.02);
    }

    // The class's students refused: the failure's text, and a preview with nothing to send.
    void refusedStudentsAreShown()
    {
        QVERIFY(openAs("teacher"));
        // Replaces the handler from openAs. It has to happen before the file is picked, because
        // the sheet asks for the students as soon as it builds its first preview.
        f.backend->on("GET", QString::fromLatin1(kStudents),
                      CannedReply::json(Json{{"success", false}, {"message", "Students are being moved"}}, 500));
        QVERIFY(openSheet(QStringLiteral("marks.csv"), "Roll,Name,Math\n12,Aarav Sharma,85\n"));
        QTRY_COMPARE(toastText(), QStringLiteral("Students are being moved"));
        // The file's row is not listed as unmatched: without the students there is no preview at
        // all, so Rows is 0 and not 1 with 1 in Review.
        QCOMPARE(pills(), (QStringList{"0 Rows", "0 Matched", "0 Review"}));
        QVERIFY(tiles().isEmpty());
        QCOMPARE(importButton()->text(), QStringLiteral("No Matched Rows"));
        QVERIFY(!importButton()->isEnabled());
    }

    // Two builds overlap here: the first waits for held students while an edit of the total starts
    // another. The newer one must be shown when it is ready, and the older one must change nothing
    // when it ends at last.
    void previewFollowsTheTotalAndDropsALateBuild()
    {
        QVERIFY(openAs("admin"));
        m_holdFirstStudents = true; // the first build's students come late (and would match nobody)
        // Two lines with two subjects make four rows, in the order Aarav Math, Aarav English, Diya
        // Math, Diya English. The names are empty, so only the roll can match. Diya's English cell
        // is empty, which makes the fourth row the one for review: 3 Matched, 1 Review.
        startImport(writeFile(QStringLiteral("marks.csv"), "Roll,Name,Math,English\n12,,45,40\n3,,30,\n"));
        // openSheet would wait here for a preview that cannot settle while its students are held,
        // so only the sheet itself is awaited.
        QTRY_VERIFY_WITH_TIMEOUT(sheet(), 20000);
        // Attached while the first build is still held, so that the end of every build is counted,
        // the dropped ones included.
        QSignalSpy settled(sheet(), &ResultImportSheet::previewSettled);
        // The first request must have reached the backend before the edit. Otherwise the held
        // answer could go to the build that the edit starts.
        QTRY_COMPARE_WITH_TIMEOUT(m_studentCalls, 1, 20000);
        QVERIFY(sheet()->isPreviewLoading());
        QVERIFY(inSheet(QStringLiteral("resultImportPreviewLoading")));
        QVERIFY(!importButton()->isEnabled());

        typeInto(inSheet<QLineEdit>(QStringLiteral("defaultTotalField")), QStringLiteral("50"));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet()->isPreviewLoading(), 20000);
        QCOMPARE(pills(), (QStringList{"4 Rows", "3 Matched", "1 Review"}));
        QCOMPARE(tiles().at(0)->thirdLine(), QStringLiteral("Math: 45.0/50.0"));
        QCOMPARE(tiles().at(3)->message(), QStringLiteral("Marks invalid"));

        // The first build ends now, after the edit: its rows (no student matched) are dropped.
        const qsizetype before = settled.count();
        QCOMPARE(f.backend->releaseHeld(), 1);
        // Typing can start more than one build, so the number expected is not written down: each
        // build asks for the students once and settles once, and the two counts meet when none is
        // left running.
        QTRY_COMPARE_WITH_TIMEOUT(settled.count(), m_studentCalls, 20000);
        QVERIFY(settled.count() > before);
        // The signal's first argument tells whether the build was taken over into the preview. For
        // those that end after the newer one it must be false.
        for (qsizetype i = before; i < settled.count(); ++i)
            QCOMPARE(settled.at(i).at(0).toBool(), false);
        QCOMPARE(pills(), (QStringList{"4 Rows", "3 Matched", "1 Review"}));
        // The rows kept for sending are checked as well as the tiles. A late build that left the
        // display alone but replaced the data would be caught here.
        QCOMPARE(*json::number(json::find(sheet()->previewRows().front(), "total_marks")), 50.0);

        // A cleared field builds with 100.
        typeInto(inSheet<QLineEdit>(QStringLiteral("defaultTotalField")), QString());
        // Waiting for tiles as well keeps the next line from indexing an empty list.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet()->isPreviewLoading() && !tiles().isEmpty(), 20000);
        QCOMPARE(tiles().at(0)->thirdLine(), QStringLiteral("Math: 45.0/100.0"));
    }

    void manyRowsShowEightyTiles()
    {
        QVERIFY(openAs("teacher"));
        QByteArray text = "Roll,Name,Math\n";
        // The rolls run from 100 to 194 and the names are "Pupil 0" to "Pupil 94". None of these
        // is in the class list, so all 95 rows go to review although their marks are valid.
        for (int i = 0; i < 95; ++i)
            text += QByteArray::number(100 + i) + ",Pupil " + QByteArray::number(i) + "," + QByteArray::number(i % 100) + "\n";
        QVERIFY(openSheet(QStringLiteral("big.csv"), text));
        QCOMPARE(pills(), (QStringList{"95 Rows", "0 Matched", "95 Review"}));
        QCOMPARE(tiles().size(), 80);
        QCOMPARE(tiles().last()->firstLine(), QStringLiteral("Row 81 - Pupil 79"));
        QCOMPARE(inSheet<QLabel>(QStringLiteral("resultImportHiddenRows"))->text(), QStringLiteral("15 more rows hidden"));
        // Nothing matched: nothing to send.
        QCOMPARE(importButton()->text(), QStringLiteral("No Matched Rows"));
        QVERIFY(!importButton()->isEnabled());
        // The press goes to the disabled button, and then the request count is read once the
        // backend has settled.
        QTest::mouseClick(importButton(), Qt::LeftButton);
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(QStringLiteral("/api/exam-results/import")), 0);
    }

    void examImportSendsTheMatchedRows()
    {
        ResultsScreen *screen = openAs("teacher");
        QVERIFY(screen);
        // The first load is awaited, so that a count of 2 at the end can only mean a reload after
        // the import.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/exam-results/teacher")), 1);
        // Without this step the last check would pass even if the import left the date alone.
        screen->shiftSelectedDate(-1); // the import returns the screen to today
        // Math and math of one student: the second is not sent, and not counted.
        ResultImportSheet *s = openSheet(QStringLiteral("unit_test.csv"),
                                         "Roll Number,Student Name,Math,English,math\n12,Aarav Sharma,85,90,80\n3,,70,72.5,71\n99,Nobody,50,50,50\n");
        QVERIFY(s);
        QCOMPARE(pills(), (QStringList{"9 Rows", "6 Matched", "3 Review"}));
        // The blanks around the term and the title must be gone in the request body below.
        typeInto(inSheet<QLineEdit>(QStringLiteral("termField")), QStringLiteral(" Term 1 "));
        typeInto(inSheet<QLineEdit>(QStringLiteral("titleField")), QStringLiteral("Unit Test 2 "));
        QTRY_VERIFY(importButton()->isEnabled());
        click(importButton());
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(QStringLiteral("/api/exam-results/import")), 1, 20000);
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // Compared as text and not as parsed JSON, so the order of the keys and the form of the
        // numbers count too: 85.0, not 85. A row without a grade sends an empty string, not null.
        QCOMPARE(QString::fromUtf8(f.lastTo(QStringLiteral("/api/exam-results/import"))->body),
                 QStringLiteral(R"({"title":"Unit Test 2","term":"Term 1","published_at":"%1","rows":[)"
                                R"({"student_id":1001,"subject":"Math","marks":85.0,"total_marks":100.0,"grade":""},)"
                                R"({"student_id":1001,"subject":"English","marks":90.0,"total_marks":100.0,"grade":""},)"
                                R"({"student_id":1003,"subject":"Math","marks":70.0,"total_marks":100.0,"grade":""},)"
                                R"({"student_id":1003,"subject":"English","marks":72.5,"total_marks":100.0,"grade":""}]})")
                     .arg(today));
        QTRY_VERIFY(!sheet());
        QCOMPARE(toastText(), QStringLiteral("Imported 4 result rows"));
        // The second request is the reload that follows a successful import.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/exam-results/teacher")), 2);
        QCOMPARE(screen->dates().selectedDate, QDate::currentDate());
    }

    void classTestImportOfAnotherClass()
    {
        ResultsScreen *screen = openAs("receptionist", ResultsScreenMode::classTest);
        QVERIFY(screen);
        ResultImportSheet *s = openSheet(QStringLiteral("weekly.xlsx"), workbookBytes());
        QVERIFY(s);
        QCOMPARE(inSheet<QLabel>(QStringLiteral("resultImportTitle"))->text(), QStringLiteral("Import Class Test Results"));
        typeInto(inSheet<QLineEdit>(QStringLiteral("termField")), QStringLiteral("Term 1")); // shown, never sent here
        // Another class: its students are asked for and the preview is built again.
        auto *classField = inSheet<QComboBox>(QStringLiteral("classIdField"));
        // Index 1 is the class with id 6. The change alone has to start a new build; nothing else
        // is pressed.
        classField->setCurrentIndex(1);
        // Both conditions are needed: right after the change the old preview may still be in
        // place, and the class id alone does not say that the new students have arrived.
        QTRY_VERIFY_WITH_TIMEOUT(!s->isPreviewLoading() && s->classId() == 6, 20000);
        QCOMPARE(f.lastTo(QString::fromLatin1(kStudents))->query.queryItemValue(QStringLiteral("class_id")), QStringLiteral("6"));
        QCOMPARE(tiles().at(0)->secondLine(), QStringLiteral("Class 5 - Sec B - Roll 12"));
        click(importButton());
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(QStringLiteral("/api/class-test-results/import")), 1, 20000);
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // The class test body uses names of its own: test_date, marks_obtained and max_marks, with
        // a class_id in each row. The term typed above is absent. The class_id is 6 although the
        // student records say 5, so it is taken from the chosen class.
        QCOMPARE(QString::fromUtf8(f.lastTo(QStringLiteral("/api/class-test-results/import"))->body),
                 QStringLiteral(R"({"title":"weekly","test_date":"%1","rows":[)"
                                R"({"student_id":1001,"class_id":6,"subject":"Math","marks_obtained":85.0,"max_marks":100.0,"grade":""},)"
                                R"({"student_id":1003,"class_id":6,"subject":"Math","marks_obtained":64.5,"max_marks":100.0,"grade":""}]})")
                     .arg(today));
        QTRY_VERIFY(!sheet());
        QCOMPARE(toastText(), QStringLiteral("Imported 2 class test result rows"));
    }

    void titleIsRequired()
    {
        QVERIFY(openAs("teacher"));
        // There is no name column: the roll alone matches, so the import button is ready and only
        // the title can stop the import.
        QVERIFY(openSheet(QStringLiteral("marks.csv"), "Roll,Math\n12,85\n"));
        // Three blanks count as no title, since the title is trimmed before it is checked.
        typeInto(inSheet<QLineEdit>(QStringLiteral("titleField")), QStringLiteral("   "));
        click(importButton());
        QTRY_COMPARE(toastText(), QStringLiteral("Exam Results title is required"));
        QVERIFY(sheet());
        // The check comes before the import starts, so the sheet stays open, ready for a title to
        // be typed.
        QVERIFY(!sheet()->isImporting());
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(QStringLiteral("/api/exam-results/import")), 0);
    }

    void refusedImportLeavesTheSheet()
    {
        QVERIFY(openAs("teacher"));
        CannedReply refused = CannedReply::json(Json{{"success", false}, {"message", "Marks for Class 5 are locked"}}, 422);
        // Holding the refusal keeps the import running for as long as the checks below need.
        // Without it the answer could arrive before they look.
        refused.held = true;
        f.backend->on("POST", QStringLiteral("/api/exam-results/import"), refused);
        ResultImportSheet *s = openSheet(QStringLiteral("marks.csv"), "Roll,Math\n12,85\n3,70\n");
        QVERIFY(s);
        // A copy, to be compared with the rows after the refusal.
        const JsonList before = s->previewRows();
        click(importButton());
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(QStringLiteral("/api/exam-results/import")), 1, 20000);
        // While it runs: the bar, no second press, class and date fixed, the texts still editable.
        QVERIFY(s->isImporting());
        QVERIFY(inSheet<QProgressBar>(QStringLiteral("resultImportProgress"))->isVisible());
        QVERIFY(!importButton()->isEnabled());
        QVERIFY(!inSheet(QStringLiteral("classIdField"))->isEnabled());
        QVERIFY(!inSheet(QStringLiteral("resultDateField"))->isEnabled());
        QVERIFY(inSheet(QStringLiteral("titleField"))->isEnabled());
        // Submits through the form and so goes round the disabled button. The sheet itself must
        // refuse a second import while one runs.
        s->form()->submit();
        QCOMPARE(f.requestsTo(QStringLiteral("/api/exam-results/import")), 1);

        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("Marks for Class 5 are locked"), 20000);
        QTRY_VERIFY(!s->isImporting());
        // The same sheet as before, not a new one opened in its place: nothing typed is lost, and
        // the import can be tried again.
        QCOMPARE(sheet(), s);
        QCOMPARE(s->previewRows(), before);
        QVERIFY(importButton()->isEnabled());
        QVERIFY(inSheet(QStringLiteral("classIdField"))->isEnabled());
        QVERIFY(!inSheet<QProgressBar>(QStringLiteral("resultImportProgress"))->isVisible());
    }

    void importTimeOutIsShown()
    {
        QVERIFY(openAs("teacher"));
        QVERIFY(openSheet(QStringLiteral("marks.csv"), "Roll,Math\n12,85\n"));
        // This answer never comes, so nothing but the client's own time limit can end the import.
        CannedReply silent;
        silent.never = true;
        f.backend->on("POST", QStringLiteral("/api/exam-results/import"), silent);
        // The limits are static and shared by all requests. They are shortened only after the
        // sheet has opened, so the requests for classes and students still had the usual time.
        const SchoolApiService::Timeouts usual = SchoolApiService::timeouts();
        SchoolApiService::Timeouts shortened = usual;
        shortened.requestMs = 300;
        SchoolApiService::setTimeouts(shortened);
        click(importButton());
        // No failure is silent: the time-out's own text, and the sheet as it was.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet()->isImporting(), 20000);
        // Put back before the remaining checks, so that a failure in one of them cannot leave the
        // 300 ms to later tests.
        SchoolApiService::setTimeouts(usual);
        QVERIFY(!toastText().isEmpty());
        QVERIFY(!toastText().startsWith(QLatin1String("Imported")));
        QVERIFY(sheet());
        QVERIFY(importButton()->isEnabled());
    }

    void sheetClosedDuringImportShowsNothing()
    {
        QVERIFY(openAs("teacher"));
        // Counted before anything else, so that the total at the end can be split into this load
        // and the refresh.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/exam-results/teacher")), 1);
        CannedReply slow = CannedReply::json(Json{{"success", true}, {"message", "Imported"}});
        // The answer is a success and is held until the sheet is gone. A refusal would not show
        // whether a late success still brings a toast or a reload.
        slow.held = true;
        f.backend->on("POST", QStringLiteral("/api/exam-results/import"), slow);
        QVERIFY(openSheet(QStringLiteral("marks.csv"), "Roll,Math\n12,85\n"));
        click(importButton());
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(QStringLiteral("/api/exam-results/import")), 1, 20000);
        // Closed beside the sheet while the request runs.
        QWidget *scrim = f.navigator->findChild<QWidget *>(QStringLiteral("resultImportScrim"));
        QVERIFY(scrim);
        // A point in the corner of the scrim, away from the sheet, so that the click lands beside
        // it.
        QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(4, 4));
        QTRY_VERIFY(!sheet());
        QCOMPARE(f.backend->releaseHeld(), 1);
        // A refresh afterwards: its answer comes after the import's, which reloaded nothing.
        auto *page = f.find<LoadingPage>(QStringLiteral("resultsPage"));
        // Nothing visible marks the end of the import once its sheet is closed, so the refresh
        // serves as the marker. The expected 2 is the first load plus this refresh; a reload by
        // the import would make it 3.
        QSignalSpy finished(page, &LoadingPage::loadFinished);
        click(barButton("refreshButton"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(f.requestsTo(QStringLiteral("/api/exam-results/teacher")), 2);
        QVERIFY(!toastText().startsWith(QLatin1String("Imported")));
    }

    // ---- The guide ----------------------------------------------------------------------------

    void guideTexts_data()
    {
        // The mode travels as an int, which a QtTest column takes without the enum being
        // registered as a metatype. The test turns it back into the enum.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("title");
        QTest::newRow("exam") << int(ResultsScreenMode::exam) << "Exam Result Import Guide";
        QTest::newRow("class test") << int(ResultsScreenMode::classTest) << "Class Test Result Import Guide";
    }
    void guideTexts()
    {
        QFETCH(int, mode);
        QFETCH(QString, title);
        QVERIFY(openAs("teacher", ResultsScreenMode(mode)));
        click(barButton("guideButton"));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("resultGuideSheet")).isValid());
        QWidget *guide = modalNamed(f.navigator, QStringLiteral("resultGuideSheet")).content();
        QCOMPARE(guide->findChild<QLabel *>(QStringLiteral("resultGuideTitle"))->text(), title);
        const QList<GuideSection *> sections = guide->findChildren<GuideSection *>();
        QCOMPARE(sections.size(), 2);
        QCOMPARE(sections[0]->heading(), QStringLiteral("Best file format"));
        QCOMPARE(sections[0]->lines(),
                 (QStringList{"Use one row per student.", "Keep Roll Number and Student Name columns first.",
                              "Add each subject as a separate column: English, Math, Science, Punjabi.",
                              "Total, Percentage, and Grade columns are optional. The app calculates totals from subject marks."}));
        QCOMPARE(sections[1]->heading(), QStringLiteral("Import steps"));
        QCOMPARE(sections[1]->lines(),
                 (QStringList{"Tap Import Excel/CSV.", "Select the class before importing.", "Set Default Total Marks, usually 100.",
                              "Check the preview. Only matched rows will be imported.",
                              "Roll Number is the primary match. Student name is fallback."}));
        auto *example = guide->findChild<QLabel *>(QStringLiteral("resultGuideExampleText"));
        QCOMPARE(example->text(), results::exampleCsvText());
        // The example can be marked with the mouse, so a user can copy it from the guide without
        // downloading the file.
        QVERIFY(example->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(guide->findChild<QPushButton *>(QStringLiteral("resultGuideViewFile"))->text(), QStringLiteral("View File"));
        QCOMPARE(guide->findChild<QPushButton *>(QStringLiteral("resultGuideDownload"))->text(), QStringLiteral("Download"));
        QVERIFY(std::abs(modalNamed(f.navigator, QStringLiteral("resultGuideSheet")).heightFraction() - 0.82) < 0.02);
    }

    void guideDownloadTwice()
    {
        QVERIFY(openAs("teacher"));
        click(barButton("guideButton"));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("resultGuideSheet")).isValid());
        // The path is worked out once, because both rounds must write to this same name and not to
        // a second, numbered copy.
        const QString path = QDir(AttachmentActions::getAppDownloadsDirectory()).filePath(QStringLiteral("exam_result_import_example.csv"));
        for (int round = 0; round < 2; ++round) {
            click(f.find<QPushButton>(QStringLiteral("resultGuideDownload")));
            QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("fileSavedContent")).isValid());
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), results::exampleCsvText().toUtf8());
            file.close();
            // Closes the message without opening the file, which is why the opener's list must
            // still be empty at the end.
            click(modalNamed(f.navigator, QStringLiteral("fileSavedContent")).content()->findChild<QPushButton *>(QStringLiteral("fileSavedLater")));
            QTRY_VERIFY(!modalNamed(f.navigator, QStringLiteral("fileSavedContent")).isValid());
            // The guide stays; the next download writes the file anew.
            QVERIFY(modalNamed(f.navigator, QStringLiteral("resultGuideSheet")).isValid());
            // Spoils the saved file between the rounds. If the second download kept the existing
            // file, its comparison would find "changed by hand". The QFile closes at the end of
            // the round, so the text is written before the next download.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("changed by hand");
        }
        QVERIFY(f.fake.fileOpener->opened.isEmpty());
    }

    void guideViewFile_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("opens");
        QTest::newRow("exam") << int(ResultsScreenMode::exam) << true;
        // The class test guide uses the exam file's name too; the test expects that one name in
        // both modes.
        QTest::newRow("class test, same file") << int(ResultsScreenMode::classTest) << true;
        QTest::newRow("no application") << int(ResultsScreenMode::exam) << false;
    }
    void guideViewFile()
    {
        QFETCH(int, mode);
        QFETCH(bool, opens);
        QVERIFY(openAs("teacher", ResultsScreenMode(mode)));
        // Decides whether the fake opener reports success. It notes the path either way, so the
        // file can be checked in the failing case as well.
        f.fake.fileOpener->result = opens;
        click(barButton("guideButton"));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("resultGuideSheet")).isValid());
        click(f.find<QPushButton>(QStringLiteral("resultGuideViewFile")));
        QTRY_COMPARE(f.fake.fileOpener->opened.size(), 1);
        const QString path = f.fake.fileOpener->opened.first();
        // In the private per-user folder (wherever the home lies, under the shared temporary
        // folder too), which no one else may read.
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("exam_result_import_example.csv"));
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(privateTempFolder()).absoluteFilePath());
        // Every group and other bit together, so the folder may grant rights to its owner alone:
        // 0700 passes, 0750 does not.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFileInfo(QFileInfo(path).absolutePath()).permissions() & others, QFileDevice::Permissions());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), results::exampleCsvText().toUtf8());
        // A successful opening stays silent. The failure is checked by its beginning only, as the
        // rest of the text may vary, and it is awaited because it can appear after the opener was
        // called.
        if (opens)
            QCOMPARE(toastText(), QString());
        else
            QTRY_VERIFY(toastText().startsWith(QLatin1String("Unable to open example file: ")));
        QVERIFY(modalNamed(f.navigator, QStringLiteral("resultGuideSheet")).isValid());
    }

    void exampleImportsAsFiveReadyRowsPerLine()
    {
        QVERIFY(openAs("teacher"));
        // The pupils' names are read from the example itself, row 1 and row 2 below the header,
        // second column. The class list thus follows the example if its names change.
        const spreadsheet::SheetRows cells = spreadsheet::readCsv(results::exampleCsvText().toUtf8());
        f.backend->on("GET", QString::fromLatin1(kStudents),
                      CannedReply::json(envelope(Json::array({student(1, qPrintable(cells[1][1]), "1"), student(2, qPrintable(cells[2][1]), "2")}))));
        QVERIFY(openSheet(results::exampleFileName(), results::exampleCsvText().toUtf8()));
        // Two pupils with five subjects each make 10 rows.
        QCOMPARE(pills(), (QStringList{"10 Rows", "10 Matched", "0 Review"}));
        QStringList subjects;
        for (ImportPreviewTile *tile : tiles()) {
            QCOMPARE(tile->message(), QStringLiteral("Ready"));
            subjects << tile->thirdLine();
        }
        // The first five tiles belong to the first pupil and follow the order of the file's
        // subject columns.
        QCOMPARE(subjects.mid(0, 5), (QStringList{"English: 85.0/100.0", "Math: 92.0/100.0", "Science: 78.0/100.0",
                                                  "Social Science: 81.0/100.0", "Punjabi: 88.0/100.0"}));
        QCOMPARE(inSheet<QLineEdit>(QStringLiteral("titleField"))->text(), QStringLiteral("exam_result_import_example"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(ResultsImportSheetTest)
#include "test_results_import_sheet.moc"
