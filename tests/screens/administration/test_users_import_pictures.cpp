// The import's dialogs and the help sheet as they are drawn at 1280×720, light and dark: the help
// sheet of both modes, the mapper on a twenty-column file, and the progress dialog ready,
// running, finished and failed. The finished bar is checked for its green; with
// QB_SCREENSHOT_DIR set, each picture is also written there.
#include "support/environment.h"
#include "screens/screen_fixture.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/dialogs.h"
#include "screens/administration/admin_users_screen.h"
#include "screens/administration/users_import_dialogs.h"
#include "widgets/loading_page.h"

#include <QAction>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Wraps a payload in the success and data pair that the canned replies below share; the refused
// import builds its own body instead.
Json envelopeOf(const Json &data)
{
    return Json{{"success", true}, {"data", data}};
}

} // namespace

// Runs the real users screen on a fixture backend and grabs the navigator at each stage. Each test
// goes through openAs, which sets the theme, prepares the fixture, registers the canned replies
// and waits for the screen's content; cleanup undoes the fixture and theme afterwards. The import
// test then walks one file through mapper and progress dialog, using a held reply to stop the
// import while it runs, and repeats the walk with a refusal.
class UsersImportPictures : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    std::unique_ptr<ThemeProvider> theme;
    // Lives as long as the test object, not one test, so the sheet written by twentyColumns stays
    // readable throughout an import.
    QTemporaryDir files;
    // The navigator shows this page and the fixture is torn down between tests; a QPointer turns
    // null when the page is deleted instead of dangling.
    QPointer<AdminUsersScreen> screen;

    // Sets the provider, the static dark flag, and the application's palette and style sheet. The
    // last two are not undone in cleanup, so each test has to apply its own theme before it builds
    // widgets.
    void applyTheme(bool dark)
    {
        theme = std::make_unique<ThemeProvider>(dark ? ThemeMode::dark : ThemeMode::light);
        ThemeProvider::setDarkFlag(dark);
        const AppThemeData data = dark ? AppTheme::buildDark(QColor::fromRgba(0xFF2563EB))
                                       : AppTheme::buildLight(QColor::fromRgba(0xFF2563EB));
        qApp->setPalette(data.toPalette());
        qApp->setStyleSheet(data.styleSheet());
    }

    // Lets pending events run first so that the grab shows the current state. The data tag becomes
    // part of the file name, for example mapper_dark.png, which keeps the light and dark runs from
    // overwriting each other. The image is returned whether or not it was written.
    QImage picture(const QString &name)
    {
        QCoreApplication::processEvents();
        const QImage image = f.navigator->grab().toImage();
        if (const QByteArray dir = qgetenv("QB_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(dir));
            image.save(QDir(QString::fromLocal8Bit(dir)).filePath(name + u'_' + QString::fromLatin1(QTest::currentDataTag()) +
                                                                   QStringLiteral(".png")));
        }
        return image;
    }

    // The replies are registered before the screen opens, so they are in place when it loads its
    // data. The result is false when the route does not open, the current page is of another type,
    // or the content state is not reached within ten seconds.
    bool openAs(bool studentMode, bool dark)
    {
        applyTheme(dark);
        f.setUp();
        f.backend->on("GET", QStringLiteral("/api/admin/users"), CannedReply::json(envelopeOf(Json::array(
            {Json{{"id", 1}, {"name", "Priya Verma"}, {"email", "priya.verma@greenfield.example"}, {"phone", "9876500001"},
                  {"subject", "Mathematics"}}}))));
        f.backend->on("GET", QStringLiteral("/api/meta/students"), CannedReply::json(envelopeOf(Json::array(
            {Json{{"id", 11}, {"name", "Meera Nair"}, {"class_name", "Class 5 - A"}}}))));
        f.backend->on("GET", QStringLiteral("/api/admin/classes"),
                      CannedReply::json(envelopeOf(Json::array({Json{{"id", 4}, {"name", "Class 10"}, {"section", "A"}}}))));
        f.backend->on("GET", QStringLiteral("/api/school/custom-fields"),
                      CannedReply::json(envelopeOf(Json::array({Json{{"field_key", "blood_group"}, {"label", "Blood Group"}}}))));
        // The fixture holds the provider, because the route's lambda captures a bare pointer to it
        // and the screen takes a reference.
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/admin-users"), [auth, studentMode] {
                return new AdminUsersScreen(*auth, studentMode ? QStringLiteral("student") : QStringLiteral("teacher"), studentMode);
            }))
            return false;
        screen = qobject_cast<AdminUsersScreen *>(f.navigator->currentPage());
        return screen && QTest::qWaitFor([this] { return screen->page()->state() == LoadingPage::State::content; }, 10000);
    }

    // Looks the dialog up afresh on each call and gives null when none is found, so the retrying
    // checks can wait for a dialog to appear or to go away.
    QWidget *modal(const QString &name) const { return modalNamed(f.navigator, name).content(); }

    // A twenty-column student sheet with three rows.
    QString twentyColumns()
    {
        QByteArray text = "Class Name,Student Name,Roll Number,Admission Number,Aadhaar Number,Name on ID,ID Status,PEN Number,"
                          "Social Category,Date of Birth,Father Name,Mother Name,Parent Name,Guardian Type,Mobile,Parent Email,"
                          "Password,Gender,Address,Cust-Blood Group\n";
        const char *const names[] = {"Aarav Sharma", "Diya Patel", "Kabir Singh"};
        // The index supplies the digits that differ: the second row has roll number 2, admission
        // number ADM-121, birth date 2015-04-11 and mobile 9876500001. No value holds a comma, so
        // nothing needs quoting.
        for (int i = 0; i < 3; ++i)
            text += "Class 10 - A," + QByteArray(names[i]) + "," + QByteArray::number(i + 1) +
                    ",ADM-12" + QByteArray::number(i) + ",12345678901" + QByteArray::number(i) + "," + QByteArray(names[i]) +
                    ",Verified,2015041012" + QByteArray::number(i) + ",General,2015-04-1" + QByteArray::number(i) +
                    ",Rajesh Kumar,Sunita Devi,Rajesh Kumar,father,987650000" + QByteArray::number(i) +
                    ",parent" + QByteArray::number(i) + "@example.com,Brimzol@84" + QByteArray::number(i) +
                    ",female,12 Mall Road Ludhiana,O+\n";
        const QString path = files.filePath(QStringLiteral("class_10_students.csv"));
        QFile file(path);
        // Opening for writing truncates, so the second import simply rewrites the same file. The
        // text is flushed when the local QFile is destroyed on return, before the caller hands the
        // path on.
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return path;
    }

private slots:
    void init() { Dialogs::reset(); }
    // Runs after each data row, also after a failed one. The fixture goes before the theme
    // provider, so the widgets are taken down while the provider still exists.
    void cleanup()
    {
        Dialogs::reset();
        f.tearDown();
        theme.reset();
        ThemeProvider::setDarkFlag(false);
    }

    // The tags name both mode and theme because they end up in the picture's file name.
    void helpSheet_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("studentMode");
        QTest::newRow("student_light") << false << true;
        QTest::newRow("student_dark") << true << true;
        QTest::newRow("staff_light") << false << false;
        QTest::newRow("staff_dark") << true << false;
    }
    void helpSheet()
    {
        QFETCH(bool, dark);
        QFETCH(bool, studentMode);
        QVERIFY(openAs(studentMode, dark));
        screen->findChild<QAction *>(QStringLiteral("adminUsersInfo"))->trigger();
        // Waits for the sheet to exist first; the visibility check on the next line dereferences
        // the result and would crash on null.
        QTRY_VERIFY(modal(QStringLiteral("managementInfoSheet")));
        QTRY_VERIFY(modal(QStringLiteral("managementInfoSheet"))->isVisible());
        const QImage image = picture(QStringLiteral("help_sheet"));
        QVERIFY(!image.isNull());
    }

    void mapperAndProgress_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void mapperAndProgress()
    {
        QFETCH(bool, dark);
        QVERIFY(openAs(true, dark));
        // Counts the import requests that reached the backend, which lets the test wait for the
        // request itself rather than for a fixed time.
        int answered = 0;
        f.backend->on("POST", QStringLiteral("/api/admin/students/import"), [&answered](const RecordedRequest &) {
            CannedReply reply = CannedReply::json(envelopeOf(
                Json{{"imported", 2}, {"skipped", 1}, {"errors", Json::array({"Row 3: the phone 9876500002 is already taken."})}}));
            // The post-increment holds the first reply alone: that request sees 0 and is held, and
            // a later one would see 1 and be answered at once.
            reply.held = answered++ == 0;
            return reply;
        });
        // The file answer has to be queued before the click, since the click is what asks for a
        // file.
        Dialogs::preload(Dialogs::Answer::file(twentyColumns()));
        f.find<QPushButton>(QStringLiteral("adminUsersImport"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(modal(QStringLiteral("columnMapperDialog")), 10000);
        auto *mapper = qobject_cast<ColumnMapperDialog *>(modal(QStringLiteral("columnMapperDialog")));
        // All twenty columns need a selector, including any that would have to be scrolled into
        // view.
        for (int column = 0; column < 20; ++column)
            QVERIFY(mapper->selectorOf(column));
        picture(QStringLiteral("mapper"));
        mapper->findChild<QPushButton *>(QStringLiteral("columnMapperConfirm"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(modal(QStringLiteral("importProgressDialog")), 10000);
        auto *dialog = qobject_cast<ImportProgressDialog *>(modal(QStringLiteral("importProgressDialog")));
        picture(QStringLiteral("progress_ready"));
        dialog->findChild<QPushButton *>(QStringLiteral("importProgressStart"))->click();
        // Once the request is counted its reply is still held, so the dialog cannot have finished
        // and the running state can be compared without retrying.
        QTRY_COMPARE_WITH_TIMEOUT(answered, 1, 10000);
        QCOMPARE(dialog->state(), ImportProgressDialog::State::running);
        picture(QStringLiteral("progress_running"));
        f.backend->releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->state(), ImportProgressDialog::State::finished, 10000);
        const QImage finished = picture(QStringLiteral("progress_finished"));
        auto *bar = dialog->findChild<QProgressBar *>(QStringLiteral("importProgressBar"));
        // The bar's centre is translated into the navigator's coordinates because the picture was
        // grabbed from the navigator.
        const QPoint middle = bar->mapTo(f.navigator, bar->rect().center());
        // Pixels are addressed in device units, so at a ratio of 2 the point 640,300 is read at
        // 1280,600. Comparing rgb() leaves alpha out of the match.
        QCOMPARE(finished.pixelColor(middle * finished.devicePixelRatio()).rgb(), Palette::success.pick(dark).rgb());
        dialog->findChild<QPushButton *>(QStringLiteral("importProgressDone"))->click();
        QTRY_VERIFY(!modal(QStringLiteral("importProgressDialog")));
        // The button has to be enabled again before the second import below can click it.
        QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("adminUsersImport"))->isEnabled());

        // The same file refused by the backend.
        f.backend->on("POST", QStringLiteral("/api/admin/students/import"),
                      CannedReply::json(Json{{"success", false}, {"message", "The class Class 10 - A has no free seats."}}, 422));
        Dialogs::preload(Dialogs::Answer::file(twentyColumns()));
        f.find<QPushButton>(QStringLiteral("adminUsersImport"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(modal(QStringLiteral("columnMapperDialog")), 10000);
        modal(QStringLiteral("columnMapperDialog"))->findChild<QPushButton *>(QStringLiteral("columnMapperConfirm"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(modal(QStringLiteral("importProgressDialog")), 10000);
        // The first dialog has been closed, so the pointer must be taken again from the newly
        // opened one.
        dialog = qobject_cast<ImportProgressDialog *>(modal(QStringLiteral("importProgressDialog")));
        dialog->findChild<QPushButton *>(QStringLiteral("importProgressStart"))->click();
        // Finished means that the import has ended, not that it succeeded: a refusal with status
        // 422 reaches the same state.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->state(), ImportProgressDialog::State::finished, 10000);
        picture(QStringLiteral("progress_failed"));
    }
};

QB_TEST_MAIN(UsersImportPictures)
#include "test_users_import_pictures.moc"
