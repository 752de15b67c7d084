// An export and an import through the platform's real file dialogs, against the sample
// backend: the demo accountant exports the salary structures to a file named in the save
// dialog, raises a basic salary in it, and imports it back through the open dialog. Every
// other screen test answers the dialogs through preloads; this one shows that the real
// dialogs come back to the screen that asked.
#include "platform/platform.h"
#include "screens/payroll/payroll_screen.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "services/api_config.h"
#include "support/dialog_driver.h"
#include "support/environment.h"
#include "support/navigation.h"
#include "support/sample_backend_client.h"
#include "support/wait_for.h"
#include "widgets/form_fields.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;

class FileDialogsEndToEndTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    QTemporaryDir m_home;
    QTemporaryDir m_files;
    QByteArray m_oldHome;
    ScreenFixture f;

    // The payroll screen of the demo accountant, with the platform's real file dialogs and its
    // salary structures loaded: opened by the first slot that asks, so each slot also runs alone.
    PayrollManagementScreenV2 *payroll()
    {
        if (auto *page = f.navigator ? qobject_cast<PayrollManagementScreen *>(f.navigator->currentPage()) : nullptr)
            return page->screen();
        if (!signInToSample(f, m_sample, QStringLiteral("accounts@greenfield.example"), QStringLiteral("Accounts@123"),
                            SampleClock::fixed))
            return nullptr;
        platform::registerFileSelection(real::makeFileDialogs());
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/payroll"), [auth] { return new PayrollManagementScreen(*auth); }))
            return nullptr;
        auto *page = qobject_cast<PayrollManagementScreen *>(f.navigator->currentPage());
        PayrollManagementScreenV2 *screen = page ? page->screen() : nullptr;
        if (!waitOrFail([screen] { return screen && !screen->isLoading() && !screen->structuresPending(); },
                        "the payroll screen with its salary structures", 15000))
            return nullptr;
        return screen;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid() && m_files.isValid());
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        f.tearDown();
        qputenv("HOME", m_oldHome);
        ApiConfig::setOverride({}, {});
    }

    void salaryStructuresGoOutAndComeBackThroughTheDialogs()
    {
        PayrollManagementScreenV2 *screen = payroll();
        QVERIFY(screen);
        QVERIFY(!screen->structures().empty());
        const Json first = screen->structures().front();
        const QString staffId = json::text(json::find(first, "staff_id"));

        // Export: the save dialog, a typed name, Save.
        auto *exportButton = f.find<BusyButton>(QStringLiteral("exportStructuresButton"));
        click(exportButton);
        chooseInFileDialog(m_files.path(), QStringLiteral("structures.csv"), QDialogButtonBox::Save);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(snackBarText(), QStringLiteral("Exported successfully"), 15000);
        QTRY_VERIFY(exportButton->isEnabled());

        // The file holds the structures; the first staff member's basic salary is raised.
        const QString path = QDir(m_files.path()).filePath(QStringLiteral("structures.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
        file.close();
        QCOMPARE(lines.value(0), QStringLiteral("staff_id,staff_name,role,basic_salary,allowances,deductions,net_salary"));
        int row = -1;
        for (int i = 1; i < lines.size(); ++i) {
            if (lines[i].startsWith(staffId + u','))
                row = i;
        }
        QVERIFY(row > 0);
        QStringList cells = lines[row].split(u',');
        cells[3] = QStringLiteral("51234");
        lines[row] = cells.join(u',');
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join(QStringLiteral("\r\n")).toUtf8());
        file.close();

        // Import: the open dialog, the same file, Open.
        auto *importButton = f.find<BusyButton>(QStringLiteral("importStructuresButton"));
        click(importButton);
        chooseInFileDialog(m_files.path(), QStringLiteral("structures.csv"), QDialogButtonBox::Open);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(snackBarText(), QStringLiteral("Imported successfully"), 15000);
        QTRY_VERIFY(importButton->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!screen->structuresPending() && !screen->isLoading(), 15000);
        bool raised = false;
        for (const Json &structure : screen->structures())
            raised = raised || (json::text(json::find(structure, "staff_id")) == staffId
                                && json::text(json::find(structure, "basic_salary")).startsWith(QStringLiteral("51234")));
        QVERIFY(raised);
    }

    // A cancelled import sends nothing and leaves the button ready for the next try.
    void aCancelledImportLeavesTheButtonReady()
    {
        QVERIFY(payroll());
        auto *importButton = f.find<BusyButton>(QStringLiteral("importStructuresButton"));
        click(importButton);
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = facedDialog<QFileDialog>()), 10000);
        QVERIFY(importButton->isBusy());
        finishDialog(dialog, false, QDialogButtonBox::Open);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(!importButton->isBusy());
        QVERIFY(importButton->isEnabled());
        QVERIFY(!facedDialog<QFileDialog>());
    }
};

QB_TEST_MAIN(FileDialogsEndToEndTest)
#include "test_file_dialogs_end_to_end.moc"
