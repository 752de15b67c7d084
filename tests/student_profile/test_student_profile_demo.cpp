// The student profile tried as a new user would, against the sample backend: the demo parent
// opens their child's profile from the dashboard's student card, reads the sections and
// downloads a document into the downloads folder. With QB_SCREENSHOTS set to a folder, the
// sheet of a student with full data and of one with nothing but a name are written there (in
// dark with QB_SCREENSHOTS_DARK set).
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "screens/home/dashboards.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "support/environment.h"
#include "student_profile/student_profile_documents.h"
#include "student_profile/student_profile_sections.h"
#include "student_profile/student_profile_sheet.h"
#include "services/api_config.h"
#include "support/sample_backend_client.h"
#include "widgets/attachment_actions.h"
#include "widgets/elided_label.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

// Scrolls the sheet until widget is in view, then clicks it as a user would.
inline void clickInSheet(QWidget *widget)
{
    // QVERIFY2 returns from this helper only; the calling test carries on, already marked as
    // failed.
    QVERIFY2(widget, "nothing to click");
    // Only the nearest enclosing scroll area is moved. A widget outside any scroll area is clicked
    // where it is.
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            scroll->ensureWidgetVisible(widget, 0, 40);
            break;
        }
    }
    // Lets pending layout and scroll events run first, so the click lands at the widget's new
    // position.
    QCoreApplication::processEvents();
    click(widget);
}

// Both tests share one sample backend, started once in initTestCase(). Each signs in and opens its
// own page, and ends with finish() so that the next one starts from a closed screen.
class StudentProfileDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    ScreenFixture f;
    // ParentDashboard takes the theme by reference, so this object has to outlive the page.
    std::unique_ptr<ThemeProvider> m_theme;

    bool signIn(const QString &email, const QString &password) { return signInToSample(f, m_sample, email, password, SampleClock::fixed); }

    // Returns null when the sign-in or the opening fails, or when the current page is of another
    // type, so callers must check the result.
    ParentDashboard *openDashboard()
    {
        if (!signIn(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123")))
            return nullptr;
        m_theme = std::make_unique<ThemeProvider>(ThemeProvider::isDark() ? ThemeMode::dark : ThemeMode::light);
        // The factory captures these pointers by value, so it does not depend on this function's
        // locals; the objects themselves belong to the fixture and to m_theme.
        AuthProvider *auth = f.auth.get();
        ThemeProvider *theme = m_theme.get();
        if (!f.open(QStringLiteral("/home"), [auth, theme] { return new ParentDashboard(*auth, *theme); }))
            return nullptr;
        return qobject_cast<ParentDashboard *>(f.navigator->currentPage());
    }

    // Looks the sheet up afresh on each call and may give null while it is not open, which is why
    // the waits test it before asking for its state.
    StudentProfileSheet *sheet() const
    {
        return qobject_cast<StudentProfileSheet *>(modalNamed(f.navigator, QStringLiteral("studentProfileSheet")).content());
    }

    // Writes the whole window as a PNG with the theme in its name: "profile_full" becomes
    // "profile_full_light.png" or "profile_full_dark.png". The folder is created when it does not
    // exist.
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("QB_SCREENSHOTS");
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        const QString suffix = ThemeProvider::isDark() ? QStringLiteral("_dark") : QStringLiteral("_light");
        f.navigator->window()->grab().save(QDir(dir).filePath(name + suffix + QStringLiteral(".png")));
    }

    // The order matters: the screen is taken down first, because its page may still refer to the
    // theme.
    void finish()
    {
        f.tearDown();
        m_theme.reset();
    }

private slots:
    void initTestCase()
    {
        QString error;
        // When this fails, Qt Test runs none of the test functions, and the backend's own error
        // text is what gets reported.
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void cleanupTestCase() { ApiConfig::setOverride({}, {}); }

    void parentOpensTheProfileAndDownloadsADocument()
    {
        ParentDashboard *dashboard = openDashboard();
        QVERIFY(dashboard);
        auto *card = dashboard->findChild<QWidget *>(QStringLiteral("activeStudentCard"));
        // The card is looked up once, before the wait, so it must exist as soon as the page is
        // open; only its becoming visible may take time.
        QTRY_VERIFY(card && card->isVisible());
        clickInSheet(card);
        QTRY_VERIFY_WITH_TIMEOUT(sheet() && sheet()->state() == StudentProfileSheet::State::loaded, 15000);
        StudentProfileSheet *profile = sheet();
        const QString name = profile->findChild<Header *>()->name();
        // "Student" is the fallback for a record without a name, so it is ruled out to prove that
        // the child's real name arrived.
        QVERIFY(!name.isEmpty() && name != QLatin1String("Student"));

        // Picks a tile that is a PDF and has an address, so there is a stored file to fetch. With
        // several matches the last one is used.
        DocumentTile *report = nullptr;
        for (auto *tile : profile->findChildren<DocumentTile *>())
            if (tile->facts().pdf && !tile->facts().address.isEmpty())
                report = tile;
        QVERIFY2(report, "no stored PDF on the child's profile");
        const QString fileName = report->facts().fileName;
        clickInSheet(report->findChild<QToolButton *>(QStringLiteral("documentDownload")));
        QTRY_VERIFY_WITH_TIMEOUT(modalNamed(f.navigator, QStringLiteral("fileSavedContent")).isValid(), 15000);
        QWidget *popup = modalNamed(f.navigator, QStringLiteral("fileSavedContent")).content();
        QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("fileSavedTitle"))->text(), QStringLiteral("File Downloaded"));
        click(popup->findChild<QPushButton *>(QStringLiteral("fileSavedLater")));
        // The file on disk must carry the name the tile worked out, which was copied before the
        // download began.
        const QFileInfo saved(QDir(AttachmentActions::getAppDownloadsDirectory()).filePath(fileName));
        QTRY_VERIFY(saved.exists());
        QVERIFY(saved.size() > 0);
        finish();
    }

    void screenshots()
    {
        // Skipping here also means shoot() can count on the variable naming a folder.
        if (qEnvironmentVariableIsEmpty("QB_SCREENSHOTS"))
            QSKIP("QB_SCREENSHOTS is not set");
        const bool dark = qEnvironmentVariableIsSet("QB_SCREENSHOTS_DARK");
        // Set before anything is opened, because shoot() takes the file name suffix from this
        // flag.
        ThemeProvider::setDarkFlag(dark);
        const AppThemeData theme = dark ? AppTheme::buildDark(Palette::brand.pick(false)) : AppTheme::buildLight(Palette::brand.pick(false));
        qApp->setPalette(theme.toPalette());
        qApp->setStyleSheet(theme.styleSheet());

        QVERIFY(signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123")));
        // A bare widget is enough as the page, since the sheet is opened directly and not through
        // a dashboard.
        QVERIFY(f.open(QStringLiteral("/home"), [] { return new QWidget; }));
        launch(StudentProfileSheet::open(*f.auth, Json{{"id", 1001}, {"name", "Aarav Sharma"}}), QStringLiteral("sheet"));
        QTRY_VERIFY_WITH_TIMEOUT(sheet() && sheet()->state() == StudentProfileSheet::State::loaded, 15000);
        shoot(QStringLiteral("profile_full"));
        auto *scroll = sheet()->findChild<QScrollArea *>(QStringLiteral("profileScroll"));
        scroll->ensureWidgetVisible(sheet()->findChild<QWidget *>(QStringLiteral("attendanceSection")), 0, 0);
        shoot(QStringLiteral("profile_full_middle"));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        shoot(QStringLiteral("profile_full_end"));
        // Closed before the next one opens. sheet() searches by name, so a sheet still open could
        // satisfy the next wait with its old state.
        modalNamed(f.navigator, QStringLiteral("studentProfileSheet")).close();

        // A student the backend does not know: the header of the given map over the failure panel.
        launch(StudentProfileSheet::open(*f.auth, Json{{"id", 999999}, {"name", "Navya Pillai"}}), QStringLiteral("sheet"));
        // Waits for the failed state; waiting for loaded would run into the timeout for this id.
        QTRY_VERIFY_WITH_TIMEOUT(sheet() && sheet()->state() == StudentProfileSheet::State::failed, 15000);
        shoot(QStringLiteral("profile_unavailable"));
        modalNamed(f.navigator, QStringLiteral("studentProfileSheet")).close();

        // A student with a name and a class but no documents, marks or reports.
        launch(StudentProfileSheet::open(*f.auth, Json{{"id", 1019}, {"name", "Navya Pillai"}}), QStringLiteral("sheet"));
        QTRY_VERIFY_WITH_TIMEOUT(sheet() && sheet()->state() == StudentProfileSheet::State::loaded, 15000);
        shoot(QStringLiteral("profile_name_only"));
        modalNamed(f.navigator, QStringLiteral("studentProfileSheet")).close();
        finish();

        // The flag and the style sheet belong to the whole application and would otherwise outlast
        // this test.
        ThemeProvider::setDarkFlag(false);
        qApp->setStyleSheet(QString());
    }
};

QB_TEST_MAIN(StudentProfileDemoTest)
#include "test_student_profile_demo.moc"
