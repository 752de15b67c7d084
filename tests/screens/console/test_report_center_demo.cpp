// The report centre tried as a new user would, against the sample backend: the demo admin
// prints the long class's attendance report (three pages) and the fee report of one class.
#include "screens/console/report_center_screen.h"
#include "screens/console/report_filter_dialog.h"
#include "screens/sample_session.h"
#include "support/environment.h"
#include "support/pdf_tools.h"

#include <QComboBox>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>

using namespace qb;
using namespace qb::test;

// One sample backend serves both cases, while init() signs the demo admin in and opens the report
// centre anew for each. A case chooses a class through openAndPick(), presses "Generate", waits
// for the fake printer to receive a document and reads that PDF back as text. The screen, requests
// and printing thus run together, and only the printer is watched.
class TestReportCenterDemo : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    // Holds the PDF while the text tools read it. The file name is reused, so a later write
    // replaces the earlier document; the folder goes with the test object.
    QTemporaryDir m_dir;
    ScreenFixture f;

    ModalHandle modal(const QString &name) const { return modalNamed(f.navigator, name); }
    template <typename T>
    T *inModal(const QString &modalName, const QString &child) const
    {
        // Looks the modal up anew on each call, so a dialog that has closed in the meantime gives
        // null and not a stale widget.
        const ModalHandle handle = modal(modalName);
        return handle.isValid() && handle.content() ? handle.content()->findChild<T *>(child) : nullptr;
    }

    // Opens the dialog of a card and picks the class labelled label in its picker.
    void openAndPick(const QString &card, const QString &dialog, const QString &label)
    {
        // Opens the card by keyboard: it takes the focus and then Return.
        f.find<ReportCard>(card)->setFocus();
        QTest::keyClick(f.find<ReportCard>(card), Qt::Key_Return);
        // The dialog appears only once the class list has arrived from the sample backend, hence
        // the longer wait.
        QTRY_VERIFY_WITH_TIMEOUT(modal(dialog).isValid(), 15000);
        inModal<QPushButton>(dialog, QStringLiteral("reportClassField"))->click();
        QTRY_VERIFY(modal(QStringLiteral("reportClassSheet")).isValid());
        auto *list = inModal<QListView>(QStringLiteral("reportClassSheet"), QStringLiteral("reportClassList"));
        QVERIFY(list);
        // The -1 asks for all exact matches, so the size check below also catches two classes with
        // the same label.
        const QModelIndexList found = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, label, -1, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        list->scrollTo(found.first());
        // visualRect() is in viewport coordinates and changes with scrolling. The click is sent
        // only when the whole row lies inside the viewport, or it could miss.
        QTRY_VERIFY(list->viewport()->rect().contains(list->visualRect(found.first())));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(found.first()).center());
        auto *content = qobject_cast<ReportFilterDialog *>(modal(dialog).content());
        QTRY_COMPARE(content->classFieldText(), label);
    }

    QString printed(int page = 0)
    {
        const QString path = m_dir.filePath(QStringLiteral("printed.pdf"));
        // Nothing printed and a file that cannot be written both give an empty text, which fails
        // the caller's contains() checks.
        if (f.fake.printer->documents.isEmpty() || !writeBytes(path, f.fake.printer->documents.last()))
            return {};
        return pdfText(path, page);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        // Started once for the whole run; QVERIFY2 puts the backend's own error into the failure
        // message.
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void init()
    {
        QVERIFY(signInToSample(f, m_sample, QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123")));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/reports"), [auth] { return new ReportCenterScreen(auth); }));
    }
    void cleanup()
    {
        f.tearDown();
        // The address override is static and would outlast the fixture, so it is cleared after the
        // screen is gone.
        ApiConfig::setOverride({}, {});
    }

    void longClassAttendance()
    {
        openAndPick(QStringLiteral("attendanceCard"), QStringLiteral("attendanceOptionsDialog"), QStringLiteral("Class 1 - A"));
        // A failed check inside openAndPick() returns only from that helper. Without this test the
        // case would go on with a dialog that may not exist.
        if (QTest::currentTestFailed())
            return;
        inModal<QPushButton>(QStringLiteral("attendanceOptionsDialog"), QStringLiteral("reportGenerate"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.fake.printer->documents.size(), 1, 20000);
        const QString path = m_dir.filePath(QStringLiteral("printed.pdf"));
        QVERIFY(writeBytes(path, f.fake.printer->documents.first()));
        QCOMPARE(pdfInfo(path).pages, 3);
        // PDF pages count from 1 here. The title and column headings must be repeated on each of
        // the three pages, not just on the first.
        for (int page = 1; page <= 3; ++page) {
            const QString text = pdfText(path, page);
            QVERIFY(text.contains(QStringLiteral("Attendance Report")));
            QVERIFY(text.contains(QStringLiteral("# Student Present Absent Late Attendance")));
            QVERIFY(text.contains(QStringLiteral("Page %1").arg(page)));
        }
        QVERIFY(pdfText(path, 1).contains(QStringLiteral("Class 1 - A | ")));
    }

    void feeReportOfOneClass()
    {
        openAndPick(QStringLiteral("feeCollectionCard"), QStringLiteral("reportFilterDialog"), QStringLiteral("Class 5 - A"));
        if (QTest::currentTestFailed())
            return;
        inModal<QPushButton>(QStringLiteral("reportFilterDialog"), QStringLiteral("reportGenerate"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.fake.printer->documents.size(), 1, 20000);
        const QString text = printed();
        QVERIFY2(text.contains(QStringLiteral("Fee Collection Report")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Class 5 - A | Full year (")));
        QVERIFY(text.contains(QStringLiteral("Rs ")));
        // Rows of other classes and without a class are left out: every row names Class 5 - A.
        const QStringList lines = text.split(QLatin1Char('\n'));
        int rows = 0;
        for (const QString &line : lines) {
            // Picks out the data rows by their amount. Lines starting with "Pending" can carry an
            // amount too but are no student's row, so they are passed over.
            if (line.contains(QStringLiteral(" Rs ")) && !line.startsWith(QStringLiteral("Pending"))) {
                ++rows;
                QVERIFY2(line.contains(QStringLiteral("Class 5 - A")), qPrintable(line));
            }
        }
        // Without at least one row the loop above would have checked nothing and still passed.
        QVERIFY(rows >= 1);
    }
};

QB_TEST_MAIN(TestReportCenterDemo)
#include "test_report_center_demo.moc"
