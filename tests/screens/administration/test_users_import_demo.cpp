// The spreadsheets tried as a new user would, against the sample backend: the administrator
// writes the staff example from "Info", imports it unchanged and finds the accounts under their
// chips; then exports the students, imports the file again and reads the summary.
#include "context/theme_provider.h"
#include "core/dialogs.h"
#include "screens/administration/admin_users_screen.h"
#include "screens/administration/users_import_dialogs.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "services/api_config.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"
#include "support/settle.h"
#include "support/sheet_head.h"
#include "widgets/attachment_actions.h"
#include "widgets/loading_page.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

// The sample backend is started once and serves all the tests, while the fixture with its session
// and navigator is torn down after each. The helpers drive the same buttons a user would press and
// report trouble through what they return, because the QtTest macros return without a value and
// cannot stand in a function that gives one.
class UsersImportDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    ScreenFixture f;
    QPointer<AdminUsersScreen> screen;

    // Signs in, opens the users screen for students or for teachers, and waits until rows are on
    // display. An empty list does not satisfy the wait, since the page must reach its content
    // state. Callers check the result before using "screen".
    bool openAs(bool studentMode)
    {
        if (!signInToSample(f, m_sample, "admin@greenfield.example", "Admin@123", SampleClock::fixed))
            return false;
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/admin-users"), [auth, studentMode] {
                return new AdminUsersScreen(*auth, studentMode ? QStringLiteral("student") : QStringLiteral("teacher"), studentMode);
            }))
            return false;
        screen = qobject_cast<AdminUsersScreen *>(f.navigator->currentPage());
        return screen && QTest::qWaitFor([this] { return screen->page()->state() == LoadingPage::State::content; }, 15000);
    }

    // Null while no modal of that name is open, which is what the waits below poll on.
    QWidget *modal(const QString &name) const { return modalNamed(f.navigator, name).content(); }

    // Covers just the rows on display, so finding a driver or an administrator first needs the
    // matching role chip.
    QStringList names() const
    {
        QStringList out;
        for (const Json &row : screen->shownRows())
            out << json::textOf(row, {"name"});
        return out;
    }

    // Imports path through the mapper as it comes and returns the finished dialog's summary.
    QString importUnchanged(const QString &path)
    {
        // The file answer has to be queued before the import button is pressed, because the press
        // is what asks for a file.
        Dialogs::preload(Dialogs::Answer::file(path));
        f.find<QPushButton>(QStringLiteral("adminUsersImport"))->click();
        // A step that does not come up returns its own short text in place of a summary. The
        // caller's comparison then fails showing the stage at which the import stopped.
        if (!QTest::qWaitFor([this] { return modal(QStringLiteral("columnMapperDialog")) != nullptr; }, 15000))
            return QStringLiteral("no mapper");
        modal(QStringLiteral("columnMapperDialog"))->findChild<QPushButton *>(QStringLiteral("columnMapperConfirm"))->click();
        if (!QTest::qWaitFor([this] { return modal(QStringLiteral("importProgressDialog")) != nullptr; }, 15000))
            return QStringLiteral("no progress dialog");
        auto *dialog = qobject_cast<ImportProgressDialog *>(modal(QStringLiteral("importProgressDialog")));
        dialog->findChild<QPushButton *>(QStringLiteral("importProgressStart"))->click();
        if (!QTest::qWaitFor([dialog] { return dialog->state() == ImportProgressDialog::State::finished; }, 30000))
            return QStringLiteral("not finished");
        // Both labels are read before "Done" is pressed, as the dialog and its labels may be gone
        // afterwards.
        const QString summary = dialog->findChild<QLabel *>(QStringLiteral("importProgressSummary"))->text();
        const QString failure = dialog->findChild<QLabel *>(QStringLiteral("importProgressFailure"))->text();
        dialog->findChild<QPushButton *>(QStringLiteral("importProgressDone"))->click();
        // A failure text takes precedence, so an import that broke off cannot pass for one with a
        // plain summary.
        return failure.isEmpty() ? summary : failure;
    }

    // Waits for the notice that a file was saved, closes it so that it does not cover the next
    // step, and returns the path of the newest CSV in the downloads folder. QDir::Time sorts the
    // latest first, so older files do no harm. Gives an empty text when the notice does not appear
    // or no file is there.
    QString savedFile()
    {
        if (!QTest::qWaitFor([this] { return modal(QStringLiteral("fileSavedContent")) != nullptr; }, 15000))
            return {};
        modalNamed(f.navigator, QStringLiteral("fileSavedContent")).close();
        const QDir folder(AttachmentActions::getAppDownloadsDirectory());
        const QStringList files = folder.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Time);
        return files.isEmpty() ? QString() : folder.filePath(files.first());
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        ApiConfig::setOverride({}, {});
    }
    void cleanup()
    {
        Dialogs::reset();
        f.tearDown();
    }

    // In a low window the help's text scrolls under its head, which stays where it is.
    void helpSheetKeepsItsHeadInALowWindow()
    {
        QVERIFY(openAs(true));
        // At a height of 340 the help text no longer fits, which is what gives the sheet something
        // to scroll.
        f.navigator->resize(1280, 340);
        screen->findChild<QAction *>(QStringLiteral("adminUsersInfo"))->trigger();
        QTRY_VERIFY(modal(QStringLiteral("managementInfoSheet")));
        QWidget *sheet = modal(QStringLiteral("managementInfoSheet"));
        QScrollArea *scroll = nullptr;
        // The pointer is assigned inside the condition so that each retry looks the scroll area up
        // again. A maximum above 0 means the text really overflows; without that the head would
        // stay put for no reason worth testing.
        QTRY_VERIFY((scroll = sheet->findChild<QScrollArea *>(QStringLiteral("sheetFitScroll"))) && scroll->isVisible()
                    && scroll->verticalScrollBar()->maximum() > 0);
        QVERIFY(test::drainEvents());
        const QString moved = test::headStaysWhileScrolling(
            scroll, {sheet->findChild<QWidget *>(QStringLiteral("managementInfoTitle")),
                     sheet->findChild<QWidget *>(QStringLiteral("managementInfoClose"))});
        QVERIFY2(moved.isEmpty(), qPrintable(moved));
    }

    void staffExampleImported()
    {
        QVERIFY(openAs(false));
        screen->findChild<QAction *>(QStringLiteral("adminUsersInfo"))->trigger();
        QTRY_VERIFY(modal(QStringLiteral("managementInfoSheet")));
        modal(QStringLiteral("managementInfoSheet"))->findChild<QPushButton *>(QStringLiteral("managementInfoDownload"))->click();
        const QString example = savedFile();
        // The helper returns whichever CSV is newest, so the name is checked to make sure it is
        // the example and not another file.
        QVERIFY(example.endsWith(QStringLiteral("staff_import_example.csv")));
        QCOMPARE(importUnchanged(example), QStringLiteral("Imported 11, skipped 0"));
        QTRY_VERIFY_WITH_TIMEOUT(names().contains(QStringLiteral("Asha Verma")), 15000);
        // The staff screen opened on teachers, so the imported driver, and then the administrator,
        // can be found only after switching the chip. The waits allow for the list loading again.
        f.find<QPushButton>(QStringLiteral("roleChip_driver"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(names().contains(QStringLiteral("Harjit Singh")), 15000);
        f.find<QPushButton>(QStringLiteral("roleChip_admin"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(names().contains(QStringLiteral("Admin User")), 15000);
        // The same file again: every phone is taken now, so every row is skipped.
        QCOMPARE(importUnchanged(example), QStringLiteral("Imported 0, skipped 11"));
    }

    void studentsExportedAndImportedAgain()
    {
        QVERIFY(openAs(true));
        // Taken before the import, as both the summary and the final length of the list are
        // measured against it.
        const qsizetype before = screen->shownRows().size();
        QVERIFY(before > 0);
        f.find<QPushButton>(QStringLiteral("adminUsersExport"))->click();
        const QString exported = savedFile();
        QVERIFY(QFileInfo(exported).fileName().startsWith(QStringLiteral("students_export_")));
        // Every row is either imported again or skipped: a student whose parent's phone already
        // has an account (the exported parent contact) is skipped with that reason.
        const QString summary = importUnchanged(exported);
        // The pattern is anchored at both ends, so a stage text such as "not finished" or a
        // failure message does not match and is printed by the check that follows.
        static const QRegularExpression counts(QStringLiteral("^Imported (\\d+), skipped (\\d+)$"));
        const QRegularExpressionMatch match = counts.match(summary);
        QVERIFY2(match.hasMatch(), qPrintable(summary));
        const int imported = match.captured(1).toInt();
        // Without this, an import that skipped all the rows would still satisfy the sum below.
        QVERIFY(imported > 0);
        // With 10 students at the start, 7 imported and 3 skipped would fit: 7 + 3 gives 10, and
        // the list must then grow to 17.
        QCOMPARE(imported + match.captured(2).toInt(), before);
        QTRY_COMPARE_WITH_TIMEOUT(screen->shownRows().size(), before + imported, 15000);
    }
};

QB_TEST_MAIN(UsersImportDemoTest)
#include "test_users_import_demo.moc"
