// The results import tried as a new user would, against the sample backend: the demo teacher
// downloads the example from the guide, fills in marks for Class 5 - A in a spreadsheet
// program (a workbook written here the way office programs write them: shared strings, styles,
// two sheets), imports it and finds the marks under the class and the student.
#include "core/dialogs.h"
#include "screens/academics/day_pagers.h"
#include "screens/academics/results_import_rules.h"
#include "screens/academics/results_import_sheet.h"
#include "screens/academics/results_screen.h"
#include "screens/academics/results_test_views.h"
#include "screens/academics/results_tiles.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "services/api_config.h"
#include "services/spreadsheet/spreadsheet_reader.h"
#include "support/sample_backend_client.h"
#include "widgets/attachment_actions.h"
#include "widgets/form_builder.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// A workbook as a spreadsheet program saves one: texts in the shared strings, numbers as number
// cells with a style, a second (empty) sheet, the relationships and content types.
QByteArray officeWorkbook(const QList<QStringList> &rows)
{
    const QByteArray ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QByteArray shared;
    // Counts the entries written to the shared strings and is also the index of the next one. Each
    // text cell adds its own entry, repeated texts included, so an entry's position and the index
    // its cell stores stay equal.
    int strings = 0;
    QByteArray sheet;
    for (int r = 0; r < rows.size(); ++r) {
        sheet += "<row r=\"" + QByteArray::number(r + 1) + "\" spans=\"1:" + QByteArray::number(rows[r].size()) + "\">";
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString &cell = rows[r][c];
            // The column index c counts from 0 while sheet rows count from 1, so r = 1 and c = 2
            // give the reference C2.
            const QByteArray ref = spreadsheet::columnLetters(c).toLatin1() + QByteArray::number(r + 1);
            bool number = false;
            cell.toDouble(&number);
            // Row 0 is the header and stays text whatever it holds. Below it, roll numbers and
            // marks that parse as numbers become number cells. An empty cell does not parse, so it
            // is written as an empty shared string.
            if (number && r > 0) {
                sheet += "<c r=\"" + ref + "\" s=\"1\"><v>" + cell.toUtf8() + "</v></c>";
            } else {
                // The text has to be escaped, since a name holding & or < would otherwise break
                // the XML of the part.
                shared += "<si><t xml:space=\"preserve\">" + cell.toHtmlEscaped().toUtf8() + "</t></si>";
                // The cell stores the index of the entry appended just above. The post-increment
                // must stay paired with that append, or every later cell points at the wrong text.
                sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(strings++) + "</v></c>";
            }
        }
        sheet += "</row>";
    }
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    // Sheet1 is stored before the empty sheet2 on purpose: the import reads the worksheet that
    // comes first in the archive, so swapping the two entries would leave it with no rows.
    return spreadsheet::writeZip({
        {"[Content_Types].xml",
         head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
        {"_rels/.rels", head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                               "<Relationship Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", head + "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel + "\"><sheets>"
                                   "<sheet name=\"Marks\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Notes\" sheetId=\"2\" r:id=\"rId2\"/>"
                                   "</sheets></workbook>"},
        {"xl/styles.xml", head + "<styleSheet xmlns=\"" + ns + "\"><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"2\"/></cellXfs></styleSheet>"},
        {"xl/sharedStrings.xml", head + "<sst xmlns=\"" + ns + "\" count=\"" + QByteArray::number(strings) + "\">" + shared + "</sst>"},
        {"xl/worksheets/sheet1.xml", head + "<worksheet xmlns=\"" + ns + "\"><dimension ref=\"A1\"/><sheetData>" + sheet +
                                         "</sheetData></worksheet>"},
        {"xl/worksheets/sheet2.xml", head + "<worksheet xmlns=\"" + ns + "\"><sheetData/></worksheet>"},
    });
}

} // namespace

// One long walk through the real screens against a running sample backend. The backend and the
// temporary home are set up once for the whole class, while the fixture with its window is torn
// down after each test function.
class ResultsImportDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    // HOME points here while the tests run, so what is written under the home directory, and the
    // workbook saved by the test, disappear with this object.
    QTemporaryDir m_home;
    // The value HOME had before the run, put back in cleanupTestCase.
    QByteArray m_oldHome;
    ScreenFixture f;

    // Signs in first and then opens the results page in exam mode. It returns null when the
    // sign-in fails, when the page does not open, or when the current page is of another type, so
    // the caller has to check the result.
    ResultsScreen *openAsTeacher()
    {
        if (!signInToSample(f, m_sample, "priya.verma@greenfield.example", "Teacher@123", SampleClock::fixed))
            return nullptr;
        // The page factory captures a plain pointer. The fixture keeps ownership, and the provider
        // has to outlive the screen, which holds a reference to it.
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/results"), [auth] { return new ResultsScreen(*auth, ResultsScreenMode::exam); }))
            return nullptr;
        return qobject_cast<ResultsScreen *>(f.navigator->currentPage());
    }

    // Declared after f because it is initialised from it, and members are constructed in the order
    // of their declaration.
    ResultsView results{f};

    // Looks the modal up afresh on each call and gives null when it is not open. The test relies
    // on both: it polls sheet() until the import sheet appears, and later polls !sheet() until it
    // has closed. A stored pointer would dangle after the close.
    ResultImportSheet *sheet() const
    {
        const ModalHandle handle = modalNamed(f.navigator, QStringLiteral("resultImportSheet"));
        return handle.isValid() ? qobject_cast<ResultImportSheet *>(handle.content()) : nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        // HOME is replaced before the sample backend starts and before any screen opens, so
        // nothing has picked up the real home directory by then.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        qputenv("HOME", m_oldHome);
        ApiConfig::setOverride({}, {});
    }
    // Qt Test runs this after every test function, also after one that a failed check left early,
    // so neither dialog state nor an open window carries over.
    void cleanup()
    {
        Dialogs::reset();
        f.tearDown();
    }

    // The whole path of a new user: guide, example download, filled workbook, import, and the
    // result under class and pupil. The steps depend on each other, so the first failed check ends
    // the test.
    void teacherImportsTheClassMarks()
    {
        ResultsScreen *screen = openAsTeacher();
        QVERIFY(screen);
        // The class tiles come from the backend, so this waits up to 20 seconds instead of the
        // default five.
        QTRY_VERIFY_WITH_TIMEOUT(results.tile(QStringLiteral("Class 5 - A")), 20000);

        // The guide's example, downloaded.
        QTest::mouseClick(f.find<QToolButton>(QStringLiteral("guideButton")), Qt::LeftButton);
        // The button exists only once the guide has opened. Clicking without this wait would hand
        // a null widget to mouseClick.
        QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("resultGuideDownload")));
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("resultGuideDownload")), Qt::LeftButton);
        // This prompt follows the download, so the file is opened below without a further wait.
        QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("fileSavedLater")));
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("fileSavedLater")), Qt::LeftButton);
        const QString example = QDir(AttachmentActions::getAppDownloadsDirectory()).filePath(results::exampleFileName());
        QFile file(example);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const spreadsheet::SheetRows exampleRows = spreadsheet::readCsv(file.readAll());
        // The header and the two example pupils.
        QCOMPARE(exampleRows.size(), 3);
        // The guide is closed before the import starts, because the import button is on the page
        // behind it.
        modalNamed(f.navigator, QStringLiteral("resultGuideSheet")).close();

        // In the spreadsheet program: the example's columns, one row per pupil of Class 5 - A.
        const BackendReply pupils = m_sample.call("GET", QStringLiteral("/meta/students?class_id=5"), nullptr,
                                                  f.auth->accessToken().value_or(QString()));
        QVERIFY(pupils.succeeded());
        // Only the header is taken from the example. Its two pupils are left out, as the rows
        // below come from the backend's own list for the class.
        QList<QStringList> rows{exampleRows.first()};
        int n = 0;
        for (const Json &pupil : pupils.data()) {
            QStringList cells{json::text(json::find(pupil, "roll_no")), json::text(json::find(pupil, "name"))};
            int total = 0;
            for (int s = 0; s < 5; ++s) {
                // Spreads the marks over 60 to 99, so none exceeds a total of 100 and every row
                // can be ready. For n = 1 and s = 2 this is 60 + (7 + 10) % 40 = 77; for n = 5 and
                // s = 1 the remainder is 0 and the mark is 60.
                const int marks = 60 + (n * 7 + s * 5) % 40;
                total += marks;
                cells << QString::number(marks);
            }
            // Fills the columns Total, Percentage and Grade, the last one empty. The first pupil
            // has 60, 65, 70, 75 and 80, so a total of 350 and a percentage of 70.
            cells << QString::number(total) << QString::number(total / 5.0) << QString();
            rows << cells;
            ++n;
        }
        // Guards the comparisons with n * 5 below, which would prove nothing for an empty class.
        QVERIFY(n >= 5);
        // The file name matters: the import sheet proposes it, without its ending, as the title
        // checked further down.
        const QString saved = m_home.filePath(QStringLiteral("Class 5 Unit Test 3.xlsx"));
        QFile out(saved);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(officeWorkbook(rows));
        // Closing flushes the workbook to disk before the import opens it by path.
        out.close();

        // The import: the file, then the class, then the preview.
        Dialogs::preload(Dialogs::Answer::file(saved));
        QTest::mouseClick(f.find<QToolButton>(QStringLiteral("importButton")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(sheet(), 20000);
        auto *classField = sheet()->findChild<QComboBox *>(QStringLiteral("classIdField"));
        // findText gives -1 when the class is not offered, which the next line catches before the
        // index is set.
        const int classFive = classField->findText(QStringLiteral("Class 5 - A"));
        QVERIFY(classFive >= 0);
        classField->setCurrentIndex(classFive);
        // Both conditions are needed. The class changes first and its pupils load afterwards, so
        // counts read too early could belong to no class or to another one.
        QTRY_VERIFY_WITH_TIMEOUT(sheet()->classId() == 5 && !sheet()->isPreviewLoading(), 20000);
        // The wide layout gives one preview row per pupil and subject, so 5 pupils make 25. Total
        // and Percentage hold numbers too, but they are reserved headers and add no rows.
        QCOMPARE(sheet()->counts().rows, n * 5);
        QCOMPARE(sheet()->counts().matched, n * 5);
        QCOMPARE(sheet()->findChild<QLineEdit *>(QStringLiteral("titleField"))->text(), QStringLiteral("Class 5 Unit Test 3"));
        // The proposed title is replaced, and the result card is later looked up by exactly this
        // new text.
        typeInto(sheet()->findChild<QLineEdit *>(QStringLiteral("titleField")), QStringLiteral("Unit Test 3"));
        typeInto(sheet()->findChild<QLineEdit *>(QStringLiteral("termField")), QStringLiteral("Term 2"));
        BusyButton *import = sheet()->form()->footer()->button();
        QCOMPARE(import->text(), QStringLiteral("Import Matched Rows"));
        // The spy is connected before the click, so a reload that finishes quickly is still
        // counted.
        QSignalSpy reloaded(f.find<LoadingPage>(QStringLiteral("resultsPage")), &LoadingPage::loadFinished);
        QTest::mouseClick(import, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet(), 20000);
        QCOMPARE(toastText(), QStringLiteral("Imported %1 result rows").arg(n * 5));
        // The screen loads again, from today.
        QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 1, 20000);
        QCOMPARE(screen->dates().selectedDate, QDate::currentDate());

        // The class, one of its pupils, and today's result with the five subjects.
        QTRY_VERIFY_WITH_TIMEOUT(results.tile(QStringLiteral("Class 5 - A")), 20000);
        // The tile is looked up again, as the reload may have replaced the earlier widget. The
        // click lands 10 pixels in from its top left corner instead of at the centre.
        QTest::mouseClick(results.tile(QStringLiteral("Class 5 - A")), Qt::LeftButton, {}, QPoint(10, 10));
        const QString first = json::text(json::find(pupils.data()[0], "name"));
        QTRY_VERIFY(results.tile(first));
        QTest::mouseClick(results.tile(first), Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_VERIFY(!results.shown<ExamResultSummaryCard>().isEmpty());
        ExamResultSummaryCard *card = nullptr;
        // The sample data may hold other results for this pupil, so the imported one is picked by
        // its title.
        for (ExamResultSummaryCard *c : results.shown<ExamResultSummaryCard>())
            if (c->title() == u"Unit Test 3")
                card = c;
        QVERIFY(card);
        // Five lines show that Total, Percentage and Grade were not stored as subjects.
        QCOMPARE(card->subjectLines().size(), 5);
        QVERIFY(card->subjectLines().first().startsWith(QLatin1String("English|")));
        // The maximum is the default total of 100. The file's Total column, 350 for this pupil, is
        // the sum of the marks and is not taken as the maximum.
        QVERIFY(card->subjectLines().first().endsWith(QLatin1String("/100")));
    }
};

// Supplies main() with a QApplication. The moc include after it is required because a class with
// Q_OBJECT is defined in this source file.
QTEST_MAIN(ResultsImportDemoTest)
#include "test_results_import_demo.moc"
