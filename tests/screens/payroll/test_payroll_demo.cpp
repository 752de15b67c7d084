// Payroll tried as a new user would, against the sample backend: the demo accountant sets up
// a salary, generates a draft for this month, exports it, edits the file, imports it back and
// processes the batch; the demo receptionist sees the same batches read-only.
#include "core/dialogs.h"
#include "screens/payroll/payroll_batch_view.h"
#include "screens/payroll/payroll_screen.h"
#include "screens/payroll/payroll_slip_editor.h"
#include "screens/payroll/payroll_structures.h"
#include "screens/payroll/payroll_wizard.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "services/api_config.h"
#include "support/navigation.h"
#include "support/sample_backend_client.h"
#include "widgets/figure_card.h"

#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;

// Drives the payroll screen end to end against one sample backend that is started once and shared
// by both tests. openAs() signs a user in, opens the payroll route and hands back the inner screen
// once its batches and structures have settled; each test then works through widgets found by
// object name. The backend answers asynchronously, so a step that depends on a reply is polled
// before the next one starts. The fixture and the dialogs are put back after each test, while
// changes made in the backend stay. The steps of the accountant's test build on one another and
// cannot be reordered.
class PayrollDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    // Holds both the temporary HOME and the exported CSV, and is removed with its contents when
    // the test object is destroyed.
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    ScreenFixture f;

    // Returns null on any failure instead of checking with QVERIFY, because that macro leaves the
    // function with a bare return and so does not compile in one that returns a pointer. Callers
    // verify the result before using it. The screen belongs to the page, so the pointer must not
    // be kept beyond the test.
    PayrollManagementScreenV2 *openAs(const char *email, const char *password)
    {
        if (!signInToSample(f, m_sample, email, password, SampleClock::fixed))
            return nullptr;
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/payroll"), [auth] { return new PayrollManagementScreen(*auth); }))
            return nullptr;
        auto *page = qobject_cast<PayrollManagementScreen *>(f.navigator->currentPage());
        PayrollManagementScreenV2 *screen = page->screen();
        // Batches and structures load independently, so both flags have to clear; the figures
        // checked right after would otherwise be read half loaded.
        if (!QTest::qWaitFor([screen] { return !screen->isLoading() && !screen->structuresPending(); }, 15000))
            return nullptr;
        return screen;
    }

private slots:
    // HOME is switched before the sample client starts, so whatever is started or opened from here
    // on sees the temporary directory and not the user's own.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        qputenv("HOME", m_oldHome);
        ApiConfig::setOverride({}, {});
    }
    // Qt Test calls this after each test function, also when a check stopped it midway, so the
    // next test does not inherit an open screen or the dialog state of the last one.
    void cleanup()
    {
        f.tearDown();
        Dialogs::reset();
    }

    void accountantRunsThisMonthsPayroll()
    {
        PayrollManagementScreenV2 *screen = openAs("accounts@greenfield.example", "Accounts@123");
        QVERIFY(screen);
        QVERIFY(screen->canManage());
        QCOMPARE(f.find<FigureCard>(QStringLiteral("totalBatchesCard"))->value(), QStringLiteral("10"));
        QVERIFY(screen->lastPage() >= 3);

        // Salary setup: raise Priya Verma's basic salary.
        click(f.find<QPushButton>(QStringLiteral("salarySetupButton")));
        SalarySetupDialog *setup = nullptr;
        // The assignment sits inside the polled condition: the lookup is repeated until the dialog
        // exists, and the pointer found last is kept for the lines below.
        QTRY_VERIFY((setup = f.find<SalarySetupDialog>(QStringLiteral("salarySetupDialog"))));
        // value(0) gives a null pointer for an empty list where indexing would be out of range.
        // The first button has to belong to the first structure, because the result is read from
        // structures().front() below.
        click(setup->findChildren<QPushButton *>(QStringLiteral("editStructureButton")).value(0));
        StructureDialog *structure = nullptr;
        QTRY_VERIFY((structure = f.find<StructureDialog>(QStringLiteral("structureDialog"))));
        typeInto(structure->findChild<QLineEdit *>(QStringLiteral("basicPayField")), QStringLiteral("44000"));
        click(structure->findChild<QPushButton *>(QStringLiteral("saveSlipButton")));
        QTRY_VERIFY(!f.find<SalarySetupDialog>(QStringLiteral("salarySetupDialog")));
        // Saving is followed by a reload; reading structures() before it ends could still show the
        // old salary.
        QTRY_VERIFY(!screen->structuresPending() && !screen->isLoading());
        // The typed 44000 comes back as 44000.0 because the basic salary is sent as a real number.
        QCOMPARE(json::text(screen->structures().front()["basic_salary"]), QStringLiteral("44000.0"));

        // A draft for this month for everyone with a structure.
        click(f.find<QPushButton>(QStringLiteral("newPayrollButton")));
        PayrollWizard *wizard = nullptr;
        QTRY_VERIFY((wizard = f.find<PayrollWizard>(QStringLiteral("payrollWizard"))));
        const QString month = wizard->salaryMonth();
        QCOMPARE(month, QDate::currentDate().toString(QStringLiteral("yyyy-MM")));
        click(f.find<QPushButton>(QStringLiteral("generateDraftButton")));
        QTRY_VERIFY(f.find<QLabel>(QStringLiteral("batchTitle")));
        QCOMPARE(f.find<QLabel>(QStringLiteral("batchTitle"))->text(), QStringLiteral("Payroll: ") + month);
        QCOMPARE(f.find<QLabel>(QStringLiteral("slipStaffName"))->text(), QStringLiteral("Priya Verma"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("slipGross"))->text(), QStringLiteral("Gross: Rs. 54000")); // 44000 + HRA 8400 + travel 1600

        // Export, edit the first slip's LWP days in the file, import it back.
        const QString file = m_home.filePath(QStringLiteral("this month.csv"));
        // The answer has to be queued before the click, since the export asks for its target file
        // as soon as the button is handled.
        Dialogs::preload(Dialogs::Answer::file(file));
        click(f.find<QPushButton>(QStringLiteral("exportBatchButton")));
        // The message marks the end of the export, so the file is opened only after it has
        // appeared.
        QTRY_COMPARE(snackBarText(), QStringLiteral("Exported successfully"));
        QFile exported(file);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        // Empty parts are skipped so that a final line break does not add a blank row. The rows
        // are later joined without one, so the import also has to accept a last row that is not
        // terminated.
        QStringList lines = QString::fromUtf8(exported.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        exported.close();
        QVERIFY(lines.size() > 1);
        // Row 0 is the header, row 1 the first slip. A plain split is enough only while no cell of
        // this row holds a quoted comma.
        QStringList cells = lines[1].split(u',');
        // Confirms the row and the column layout before cell 4 is overwritten; a shifted column
        // would otherwise change some other figure.
        QCOMPARE(cells[2], QStringLiteral("Priya Verma"));
        cells[4] = QStringLiteral("3"); // three days of leave without pay
        lines[1] = cells.join(u',');
        QVERIFY(exported.open(QIODevice::WriteOnly | QIODevice::Truncate));
        exported.write(lines.join(QStringLiteral("\r\n")).toUtf8());
        exported.close();
        // The import asks for a file of its own, so the same path is queued a second time.
        Dialogs::preload(Dialogs::Answer::file(file));
        click(f.find<QPushButton>(QStringLiteral("importBatchButton")));
        QTRY_COMPARE(snackBarText(), QStringLiteral("Imported successfully"));
        // 44000 − 44000 × 3 / 30 + 10000 = 49600.
        QTRY_VERIFY(f.find<QLabel>(QStringLiteral("slipGross")) && f.find<QLabel>(QStringLiteral("slipGross"))->text() == u"Gross: Rs. 49600");

        // Process & Lock.
        click(f.find<QPushButton>(QStringLiteral("processBatchButton")));
        // The badge is looked up and checked for null on every poll, because the view may be
        // rebuilt when the new status arrives.
        QTRY_VERIFY(f.find<PayrollStatusBadge>(QStringLiteral("statusBadge")) &&
                    f.find<PayrollStatusBadge>(QStringLiteral("statusBadge"))->word() == u"processed");
        QTRY_VERIFY(!f.find<QPushButton>(QStringLiteral("processBatchButton")));
        QVERIFY(f.find<SlipEditor>(QStringLiteral("slipEditor"))->isLocked());
    }

    // This role may list and open batches but gets no button to create or export one. The batch is
    // opened by its id through the screen, and its slips load asynchronously, hence the wait for
    // the editor before its lock is read.
    void receptionistSeesPayrollReadOnly()
    {
        PayrollManagementScreenV2 *screen = openAs("reception@greenfield.example", "Reception@123");
        QVERIFY(screen);
        QVERIFY(!screen->canManage());
        QVERIFY(!f.find<QPushButton>(QStringLiteral("newPayrollButton")));
        QVERIFY(!screen->batches().empty());
        screen->openBatch(json::text(screen->batches().front()["id"]));
        QTRY_VERIFY(f.find<SlipEditor>(QStringLiteral("slipEditor")));
        QVERIFY(f.find<SlipEditor>(QStringLiteral("slipEditor"))->isLocked());
        QVERIFY(!f.find<QPushButton>(QStringLiteral("exportBatchButton")));
    }
};

// Supplies a main() with a full widget application. The .moc include below is needed because a
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(PayrollDemoTest)
#include "test_payroll_demo.moc"
