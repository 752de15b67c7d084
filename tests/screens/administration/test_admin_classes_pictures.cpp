// The class management screens as they are drawn at 1280×720, light and dark: the classes
// screen with groups, level cards and the selection bar, the edit sheet, the "Add Class"
// dialog, the default-levels sheet and section management. A few pixels are checked (the
// selected tile's blue border, the page ground); with QB_SCREENSHOT_DIR set, each picture is
// also written there.
#include "screens/screen_fixture.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "screens/administration/admin_classes_list.h"
#include "screens/administration/admin_classes_screen.h"
#include "screens/administration/admin_sections_screen.h"
#include "screens/administration/class_form_sheets.h"
#include "support/pictures.h"
#include "support/environment.h"
#include "widgets/loading_page.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// The parse result is dereferenced without a check, so the text passed in has to be well-formed
// JSON.
Json parsed(const char *text)
{
    return *parseJson(std::string_view(text));
}

// The order matters: the edit sheet opens the row at index 3, which is id 101 here. The rows also
// differ on purpose: 21 has a capacity of 0, 102 has no teacher or room, and 103 has no capacity
// and a long section name.
const char *const kSections = R"J([
 {"id":11,"name":"1st","section":"A","class_level_id":1,"class_level_name":"1st","teacher_name":"Anjali Deshpande","student_count":28,"capacity":35,"room_no":"101"},
 {"id":12,"name":"1st","section":"B","class_level_id":1,"class_level_name":"1st","teacher_name":"Suresh Pillai","student_count":26,"capacity":35,"room_no":"102"},
 {"id":21,"name":"2nd","section":"Maple","class_level_id":2,"class_level_name":"2nd","teacher_name":"Neha Kapoor","student_count":31,"capacity":0,"room_no":"103"},
 {"id":101,"name":"10th","section":"A","class_level_id":10,"class_level_name":"10th","teacher_name":"Priya Verma","student_count":38,"capacity":40,"room_no":"204"},
 {"id":102,"name":"10th","section":"B","class_level_id":10,"class_level_name":"10th","student_count":0,"capacity":40},
 {"id":103,"name":"10th","section":"Orange House (Science stream, second shift)","class_level_id":10,"class_level_name":"10th","teacher_name":"Imran Sheikh","student_count":17}])J";
// Levels 3, 11 and 12 are named by none of the sections above.
const char *const kLevels = R"([{"id":1,"name":"1st"},{"id":2,"name":"2nd"},{"id":3,"name":"3rd"},{"id":10,"name":"10th"},{"id":11,"name":"11th"},{"id":12,"name":"12th"}])";
// The 11th has no section_count at all, while the 3rd and 12th have an explicit 0. The sections
// test ticks items by position, so reordering these changes what is ticked.
const char *const kLevelCounts = R"([{"id":1,"name":"1st","section_count":2},{"id":2,"name":"2nd","section_count":1},{"id":3,"name":"3rd","section_count":0},
 {"id":10,"name":"10th","section_count":3},{"id":11,"name":"11th"},{"id":12,"name":"12th","section_count":0}])";
// Lakshmi Rao and Deepak Chauhan are the two names that teach none of the sections above.
const char *const kTeachers = R"([{"id":404,"name":"Anjali Deshpande"},{"id":405,"name":"Suresh Pillai"},{"id":406,"name":"Neha Kapoor"},
 {"id":102,"name":"Priya Verma"},{"id":407,"name":"Imran Sheikh"},{"id":408,"name":"Lakshmi Rao"},{"id":409,"name":"Deepak Chauhan"}])";

} // namespace

// Each data row sets up its replies and signed-in user, opens one screen, waits until its page has
// loaded, brings it into the wanted state and then takes the picture. Replies and theme are set
// before the screen opens, because it loads and draws from them.
class TestAdminClassesPictures : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Held as a member so the theme provider outlives applyTheme() and stays until cleanup()
    // releases it.
    std::unique_ptr<ThemeProvider> theme;

    // Takes a point in widget coordinates, while the grabbed image is in device pixels. At a ratio
    // of 2, the point (2, 717) reads the pixel (4, 1434).
    static QColor at(const QImage &image, QPoint point) { return image.pixelColor(point * image.devicePixelRatio()); }

    void applyTheme(bool dark) { theme = applyTestTheme(dark); }

    // Grabs the whole navigator rather than the screen, so points given to at() must be in
    // navigator coordinates.
    QImage picture()
    {
        // Lets pending layout and update events run first, so the picture shows the state just
        // set.
        QCoreApplication::processEvents();
        const QImage image = f.navigator->grab().toImage();
        // The data tag is the file name, so tags must differ across both tests or one picture
        // overwrites another.
        savePicture(image, QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png"));
        return image;
    }

    // Crosses each view with light and dark, so five views make ten rows. The prefix "classes"
    // with the view "list" gives the tags "classes-list-light" and "classes-list-dark".
    static void rows(const char *prefix, const QStringList &views)
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("dark");
        for (const QString &view : views)
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2-%3").arg(QLatin1String(prefix), view, dark ? "dark" : "light"))) << view << dark;
    }

private slots:
    // Runs before each data row. The class-levels reply is left to the tests, since they need
    // different ones.
    void init()
    {
        f.setUp();
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(envelope(parsed(kSections))));
        f.backend->on("GET", QStringLiteral("/api/admin/users"), CannedReply::json(envelope(parsed(kTeachers))));
    }
    void cleanup()
    {
        // The fixture goes first, so the theme provider is still there while it is taken down.
        f.tearDown();
        theme.reset();
        resetTestTheme();
    }

    // The last name has no branch of its own in the test: any view not matched there opens the
    // default-levels sheet.
    void classesAsDrawn_data() { rows("classes", {"list", "list-end", "edit-sheet", "add-class", "default-levels"}); }
    void classesAsDrawn()
    {
        QFETCH(QString, view);
        QFETCH(bool, dark);
        applyTheme(dark);
        f.backend->on("GET", QStringLiteral("/api/admin/class-levels"), CannedReply::json(envelope(parsed(kLevels))));
        // Must come before f.open(), because the function that builds the screen dereferences
        // f.auth.
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QPointer<AdminClassesScreen> screen;
        QVERIFY(f.open(QStringLiteral("/admin-classes"), [this, &screen] { return screen = new AdminClassesScreen(*f.auth); }, QSize(1280, 720)));
        // Until loading ends the picture would show the loading page, and rows()[3] below might
        // not exist yet.
        QTRY_VERIFY(!screen->page()->isLoading());
        ClassListModel *model = screen->list()->classModel();
        if (view == u"list-end") {
            // The last groups: a title of two lines, a tile without teacher or capacity.
            screen->list()->scrollToBottom();
        } else if (view == u"list") {
            // 12 to 1: the levels without a section come first, then the 10th with two ticked.
            screen->setSortAscending(false);
            // Section 102 stays unticked, so the 10th shows both tile states side by side.
            screen->toggleSectionSelection(QStringLiteral("101"));
            screen->toggleSectionSelection(QStringLiteral("103"));
        } else if (view == u"edit-sheet") {
            ClassEditSheet *sheet = showClassDialog(screen, screen->rows()[3]);
            QVERIFY(sheet);
            // The sheet has a loading state of its own, which must end before the picture is
            // taken.
            QTRY_VERIFY(!sheet->isLoading());
        } else if (view == u"add-class") {
            AddClassLevelDialog *dialog = showClassLevelDialog(screen);
            QVERIFY(dialog);
            // The field is only filled in and the dialog is never submitted, so no reply for a
            // save is needed.
            dialog->nameField()->setText(QStringLiteral("11th"));
        } else {
            DefaultLevelsSheet *sheet = showDefaultClassesDialog(screen);
            QVERIFY(sheet);
            sheet->groupBox(QStringLiteral("senior_secondary"))->setChecked(true);
        }
        const QImage image = picture();
        if (view == u"list") {
            // The selected tile has a blue border; the page ground shows at the window's foot.
            const int index = model->indexOfSection(QStringLiteral("101"));
            // visualRect() is in viewport coordinates, hence the mapping to the navigator below.
            // The middle of the card's top edge lies on the border and away from the corners.
            const QRect card = ClassListDelegate::cardRect(screen->list()->visualRect(model->index(index)));
            const QPoint edge = screen->list()->viewport()->mapTo(f.navigator, QPoint(card.center().x(), card.top()));
            QCOMPARE(at(image, edge).rgb(), Palette::brand.pick(dark).rgb());
            QCOMPARE(at(image, QPoint(2, f.navigator->height() - 3)).rgb(), Palette::pageBackground.pick(dark).rgb());
        }
    }

    void sectionsAsDrawn_data() { rows("sections", {"panel"}); }
    // Only the theme is fetched, since there is a single view.
    void sectionsAsDrawn()
    {
        QFETCH(bool, dark);
        applyTheme(dark);
        f.backend->on("GET", QStringLiteral("/api/admin/class-levels"), CannedReply::json(envelope(parsed(kLevelCounts))));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QPointer<SectionManagementScreen> screen;
        QVERIFY(f.open(QStringLiteral("/admin-sections"), [this, &screen] { return screen = new SectionManagementScreen(*f.auth); }, QSize(1280, 720)));
        QTRY_VERIFY(!screen->page()->isLoading());
        f.field(QStringLiteral("sectionNameField"))->setText(QStringLiteral("Maple"));
        // Items 2 and 4 are the 3rd, with a count of 0, and the 11th, with no count, as long as
        // the list keeps the order of the reply.
        screen->levelList()->item(2)->setCheckState(Qt::Checked);
        screen->levelList()->item(4)->setCheckState(Qt::Checked);
        const QImage image = picture();
        QCOMPARE(at(image, QPoint(2, f.navigator->height() - 3)).rgb(), Palette::pageBackground.pick(dark).rgb());
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file.
QB_TEST_MAIN(TestAdminClassesPictures)
#include "test_admin_classes_pictures.moc"
