// The timetable's files tried as a new user would, against the sample backend: the demo admin
// exports the timetable and opens the file from the popup, downloads the sample from the import
// help and imports it, and sees the summary. With QB_SCREENSHOTS set the help dialog and the
// summary are written there (in dark with QB_SCREENSHOTS_DARK), at 1280×720.
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/dialogs.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "screens/timetable/class_timetable_grid_screen.h"
#include "screens/timetable/timetable_management_screen.h"
#include "services/api_config.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/sample_backend_client.h"
#include "widgets/action_menu.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Gives the message of the toast on show, or an empty string while there is no toast or it lacks
// that label, so QTRY_COMPARE can poll it before the toast has appeared.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

} // namespace

// The single test slot is one long session: each step needs the page loaded and the previous
// dialog dealt with. The backend and the temporary home live for the whole class, while cleanup()
// tears down the fixture after the slot, even a failed one.
class TimetableTransferDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    // Serves as HOME during the run, so what is saved below the home directory lands here and goes
    // when this object is destroyed.
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    ScreenFixture f;
    // Turns null by itself when the grid is deleted, which loaded() checks at each poll before
    // touching the page.
    QPointer<ClassTimetableGridScreen> screen;
    std::unique_ptr<ThemeProvider> theme;

    // Sets the flag and the application's palette and style sheet together. It runs before the
    // screen is opened, and shoot() later picks its file suffix by ThemeProvider::isDark().
    void applyTheme(bool dark)
    {
        theme = std::make_unique<ThemeProvider>(dark ? ThemeMode::dark : ThemeMode::light);
        ThemeProvider::setDarkFlag(dark);
        const AppThemeData data = dark ? AppTheme::buildDark(QColor::fromRgba(0xFF2563EB))
                                       : AppTheme::buildLight(QColor::fromRgba(0xFF2563EB));
        qApp->setPalette(data.toPalette());
        qApp->setStyleSheet(data.styleSheet());
    }

    // Does nothing unless QB_SCREENSHOTS names a directory, which is created when missing. The
    // name "import-help" in the dark theme gives timetable-import-help-dark.png.
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("QB_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        const QString suffix = ThemeProvider::isDark() ? QStringLiteral("-dark") : QStringLiteral("-light");
        // Lets pending layout and paint events run first, so the grab shows the dialog or toast
        // just brought up.
        QCoreApplication::processEvents();
        f.navigator->window()->grab().toImage().save(QDir(dir).filePath(QStringLiteral("timetable-%1%2.png").arg(name, suffix)));
    }

    // Opens the options menu and triggers the action with exactly this text. False means that no
    // menu became visible within qWaitFor's default time, or that it has no such item.
    bool choose(const QString &item)
    {
        click(f.find<QToolButton>(QStringLiteral("timetableMenuButton")));
        ActionMenu *menu = nullptr;
        const auto shownMenu = [&] {
            // Goes through all menus of this name, since the test opens the menu three times and a
            // hidden one from an earlier call must not be taken for the current one.
            for (ActionMenu *candidate : screen->findChildren<ActionMenu *>(QStringLiteral("timetableOptionsMenu"))) {
                if (candidate->isVisible())
                    menu = candidate;
            }
            return menu != nullptr;
        };
        if (!QTest::qWaitFor(shownMenu))
            return false;
        for (QAction *action : menu->actions()) {
            if (action->text() == item) {
                // Closed before the trigger, so the menu isn't still open over the dialog the
                // action may bring up.
                menu->close();
                action->trigger();
                return true;
            }
        }
        return false;
    }

    // Waits up to 15 seconds for the content state; a page that stops loading in another state
    // gives false as well.
    bool loaded()
    {
        return QTest::qWaitFor([this] { return screen && !screen->page()->isLoading()
                                               && screen->page()->state() == LoadingPage::State::content; }, 15000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        // HOME is replaced before the backend starts and before any screen asks for the downloads
        // directory.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        qputenv("HOME", m_oldHome);
        ApiConfig::setOverride({}, {});
    }
    void cleanup()
    {
        Dialogs::reset();
        f.tearDown();
        screen.clear();
    }

    void theAdminExportsAndImportsTheSample()
    {
        // Only the presence of the variable counts: QB_SCREENSHOTS_DARK=0 gives the dark theme
        // too.
        applyTheme(qEnvironmentVariableIsSet("QB_SCREENSHOTS_DARK"));
        QVERIFY(signInToSample(f, m_sample, QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"), SampleClock::fixed));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/timetable"), [auth] { return new TimetableManagementScreen(*auth); }));
        auto *page = qobject_cast<TimetableManagementScreen *>(f.navigator->currentPage());
        // A page of another type leaves this null, and the wait below then fails instead of
        // crashing.
        screen = page ? page->grid() : nullptr;
        QVERIFY(loaded());

        // The export holds the seeded timetable; the popup opens it.
        QVERIFY(choose(QStringLiteral("Export timetable")));
        QPushButton *open = nullptr;
        // The assignment inside the condition is repeated at each poll, so the button is looked up
        // again until the export has finished and shown it.
        QTRY_VERIFY((open = f.navigator->findChild<QPushButton *>(QStringLiteral("fileSavedOpen"))));
        click(open);
        // The fake opener records the path instead of starting an application, which lets the test
        // read the very file the popup would open.
        QTRY_COMPARE(f.fake.fileOpener->opened.size(), 1);
        const QString exported = f.fake.fileOpener->opened.first();
        QVERIFY(QFileInfo(exported).fileName().startsWith(QStringLiteral("timetable_export_")));
        QFile file(exported);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QVERIFY(lines.first().startsWith("type,period_name,sort_order,class_name"));
        // The header counts here, and so does the empty piece split() leaves after a final
        // newline.
        QVERIFY(lines.size() > 40);
        // Periods come ahead of entries, and data cells are quoted while the header's are not.
        QVERIFY(lines.at(1).startsWith("\"period\","));

        // The help, as it shows; "Download Sample" writes the sample.
        QVERIFY(choose(QStringLiteral("Import info")));
        QPushButton *download = nullptr;
        QTRY_VERIFY((download = f.navigator->findChild<QPushButton *>(QStringLiteral("dialogOk"))) && download->isVisible());
        QCOMPARE(download->text(), QStringLiteral("Download Sample"));
        QCOMPARE(f.navigator->findChild<QPushButton *>(QStringLiteral("dialogCancel"))->text(), QStringLiteral("Close"));
        shoot(QStringLiteral("import-help"));
        click(download);
        // Native separators, because the toast's text is compared with this path character by
        // character.
        const QString sample = QDir::toNativeSeparators(QDir(AttachmentActions::getAppDownloadsDirectory()).filePath(QStringLiteral("timetable_import_sample.csv")));
        QTRY_COMPARE(toastText(), QStringLiteral("Sample file saved: ") + sample);

        // The sample imports: its teacher is one of the school's; its class is none of them.
        Dialogs::preload(Dialogs::Answer::file(sample));
        QVERIFY(choose(QStringLiteral("Import timetable")));
        QTRY_COMPARE(toastText(), QStringLiteral("Imported 1 entries, 1 periods, skipped 0"));
        QVERIFY(loaded());
        shoot(QStringLiteral("import-summary"));
        // Reads the entries back from the backend with the admin's token, so the check doesn't
        // rest on what the grid displays.
        const BackendReply reply = m_sample.call("GET", QStringLiteral("/timetable/entries"), nullptr, f.auth->accessToken().value_or(QString()));
        QVERIFY(reply.succeeded());
        bool found = false;
        // The sample's entry row leaves its times empty, so 09:00 must have come from the period
        // it names.
        for (const Json &entry : reply.data()) {
            found = found || (json::text(json::find(entry, "class_name")) == QLatin1String("Class 10 - A")
                              && json::isNone(json::find(entry, "class_id"))
                              && json::text(json::find(entry, "teacher_name")) == QLatin1String("Priya Verma")
                              && json::text(json::find(entry, "start_time")) == QLatin1String("09:00"));
        }
        QVERIFY(found);
    }
};

QB_TEST_MAIN(TimetableTransferDemoTest)
#include "test_timetable_transfer_demo.moc"
