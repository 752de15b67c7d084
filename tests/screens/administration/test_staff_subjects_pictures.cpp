// The staff account form (teacher and driver), the subject dialog, the subjects screen and its
// editor as they are drawn at 1280×720, light and dark. The page ground
// is checked; with QB_SCREENSHOT_DIR set, each picture is also written there.
#include "screens/screen_fixture.h"
#include "support/card_clicks.h"
#include "support/pictures.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "screens/administration/admin_users_screen.h"
#include "screens/administration/staff_form_sheet.h"
#include "screens/administration/subject_multi_select.h"
#include "screens/administration/subjects_screen.h"
#include "widgets/action_card_view.h"
#include "widgets/loading_page.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Opens five views, each in light and dark, over canned backend replies and grabs the window as a
// picture. The replies are registered before each row runs; the test then sets the theme, signs
// in, opens the page and walks to the wanted sheet or dialog. Only the plain subjects list has a
// pixel compared with the palette; the other views pass once their widgets have appeared and
// loaded. The fixed JSON texts are tied to the steps by position, so their order matters.
Json parsed(const char *text)
{
    // The result is dereferenced without a check, so this suits only fixed texts known to be valid
    // JSON.
    return *parseJson(std::string_view(text));
}

// The order counts: asDrawn() clicks card 0 for the teacher and card 1 for the driver. Both are in
// one reply, so both are listed although the page is opened for teachers.
const char *const kStaff = R"([
 {"id":102,"role":"teacher","name":"Priya Verma","email":"priya.verma@greenfield.example","phone":"9812345670","subject":"Mathematics, Science",
  "date_of_birth":"1988-06-15 00:00:00","gender":"female","qualification":"M.Sc, B.Ed","can_access_fees":"1","address":"14 Lake View Road, Pune"},
 {"id":601,"role":"driver","name":"Ramesh Yadav","phone":"9822001100","vehicle_number":"MH12 AB 1234","qualification":"10th pass"}])";

// Covers a teacher name that is filled, empty and absent, and one class with two sections (ids 5
// and 6).
const char *const kClasses = R"([
 {"id":1,"class_name":"Class 1","section":"A","teacher_name":""},
 {"id":2,"class_name":"Class 2","section":"B","teacher_name":"Priya Verma"},
 {"id":5,"class_name":"Class 5","section":"A","teacher_name":""},
 {"id":6,"class_name":"Class 5","section":"B","teacher_name":"Rohit Kulkarni"},
 {"id":7,"class_name":"Nursery","section":"A"}])";

// The first entry is the one opened in the editor; its class_ids 1 and 2 are Class 1 - A and Class
// 2 - B in kClasses. Others leave out the description, the code or the classes, so the list is
// also drawn with gaps.
const char *const kSubjects = R"([
 {"id":1,"name":"Mathematics","code":"MATH","class_name":"Class 1 - A, Class 2 - B","description":"Numbers, shapes and patterns.","class_ids":[1,2]},
 {"id":2,"name":"English","code":"ENG","class_name":"Class 1 - A","class_ids":[1]},
 {"id":3,"name":"Science","code":"SCI","class_name":"Class 5 - A, Class 5 - B","description":"Plants, animals and simple machines.","class_ids":[5,6]},
 {"id":4,"name":"Hindi","code":"","class_name":"Class 2 - B","class_ids":[2]},
 {"id":5,"name":"Computer Science","code":"CS","class_name":"","class_ids":[]},
 {"id":6,"name":"Social Studies","code":"SST","class_name":"Class 5 - A","class_ids":[5]}])";

} // namespace

class TestStaffSubjectsPictures : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    std::unique_ptr<ThemeProvider> theme;

    // Takes a point in window coordinates and scales it to image pixels: at a ratio of 2, (2, 717)
    // reads pixel (4, 1434).
    static QColor at(const QImage &image, QPoint point) { return image.pixelColor(point * image.devicePixelRatio()); }

    void applyTheme(bool dark) { theme = applyTestTheme(dark); }

    // The window, and the whole scrolling content of a sheet ("<tag>-whole").
    QImage picture(QScrollArea *sheetScroll = nullptr)
    {
        // Lets pending layout and paint events run before the window is grabbed.
        QCoreApplication::processEvents();
        const QImage image = f.navigator->grab().toImage();
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        savePicture(image, tag + QStringLiteral(".png"));
        // Grabs the widget inside the scroll area, not the visible part, so fields below the fold
        // are in the picture too. The variable is tested first to spare that grab when nothing
        // will be written.
        if (sheetScroll && qEnvironmentVariableIsSet("QB_SCREENSHOT_DIR"))
            savePicture(sheetScroll->widget()->grab().toImage(), tag + QStringLiteral("-whole.png"));
        return image;
    }

private slots:
    void init()
    {
        f.setUp();
        f.backend->on("GET", QStringLiteral("/api/admin/users"), CannedReply::json(envelope(parsed(kStaff))));
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(envelope(parsed(kClasses))));
        f.backend->on("GET", QStringLiteral("/api/subjects"), CannedReply::json(envelope(parsed(kSubjects))));
    }
    // The screens are torn down first, while the theme they were drawn with still exists; only
    // then is the theme released and reset.
    void cleanup()
    {
        f.tearDown();
        theme.reset();
        resetTestTheme();
    }

    // Five views in two themes make ten rows. A tag such as "subjects-list-dark" is also the
    // picture's file name, so tags must stay unique.
    void asDrawn_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("dark");
        for (const char *view : {"staff-form-teacher", "staff-form-driver", "subject-dialog", "subjects-list", "subject-editor"}) {
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(QLatin1String(view), dark ? "dark" : "light")))
                    << QString::fromLatin1(view) << dark;
        }
    }

    void asDrawn()
    {
        QFETCH(QString, view);
        QFETCH(bool, dark);
        // Set before any screen is built, so that the widgets are created under the theme of this
        // row.
        applyTheme(dark);
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        AuthProvider *auth = f.auth.get();
        // "subject-dialog" does not match here; that dialog is reached through the staff form
        // further down.
        if (view.startsWith(QLatin1String("subject-editor")) || view == u"subjects-list") {
            QPointer<SubjectsScreen> screen;
            // The factory keeps the page it makes in the QPointer, which gives a typed pointer
            // without a cast and turns null if the page is destroyed.
            QVERIFY(f.open(QStringLiteral("/subjects"), [auth, &screen] { return screen = new SubjectsScreen(*auth); }));
            QTRY_COMPARE(screen->page()->state(), LoadingPage::State::content);
            QTRY_VERIFY(screen->classesLoaded());
            if (view == u"subjects-list") {
                const QImage image = picture();
                // Samples near the bottom left corner, 2 pixels in and 3 up from the height, where
                // the bare page background should show.
                QCOMPARE(at(image, QPoint(2, f.navigator->height() - 3)).rgb(), Palette::pageBackground.pick(dark).rgb());
                return;
            }
            screen->openEditor(parsed(kSubjects)[0]);
            QTRY_VERIFY(f.find<QWidget>(QStringLiteral("subjectEditorSheet")));
            picture(f.find<QWidget>(QStringLiteral("subjectEditorSheet"))->findChild<QScrollArea *>());
            return;
        }
        QPointer<AdminUsersScreen> screen;
        QVERIFY(f.open(QStringLiteral("/admin-users"), [auth, &screen] {
            return screen = new AdminUsersScreen(*auth, QStringLiteral("teacher"), false);
        }));
        QTRY_COMPARE(screen->page()->state(), LoadingPage::State::content);
        ActionCardView *list = screen->list();
        // Only the driver view takes the second card. The subject dialog shares row 0 with the
        // teacher form, so it opens for a teacher who already has Mathematics and Science.
        const int row = view == u"staff-form-driver" ? 1 : 0;
        QVERIFY(clickOnCard(list, row));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction *edit = menu->findChild<QAction *>(QStringLiteral("userActionEdit"));
        menu->close();
        edit->trigger();
        QTRY_VERIFY(f.find<StaffFormSheet>(QStringLiteral("staffFormSheet")));
        auto *form = f.find<StaffFormSheet>(QStringLiteral("staffFormSheet"));
        // Drawn only after the classes have arrived, so the picture does not catch the form half
        // loaded.
        QTRY_VERIFY(form->classesLoaded());
        if (view == u"subject-dialog") {
            form->findChild<QPushButton *>(QStringLiteral("staffSelectSubjectsButton"))->click();
            QTRY_VERIFY(f.find<SubjectMultiSelectContent>(QStringLiteral("subjectMultiSelect")));
            // Without a scroll area only the window itself is saved, so this view has no "-whole"
            // picture.
            picture();
            return;
        }
        picture(form->findChild<QScrollArea *>(QStringLiteral("staffFormScroll")));
    }
};

QTEST_MAIN(TestStaffSubjectsPictures)
#include "test_staff_subjects_pictures.moc"
