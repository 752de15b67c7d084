// The inventory, the alumni directory and the users list as they are drawn at 1280×720, light
// and dark: both inventory tabs, the asset sheet, the alumni list and its sheet, staff and
// student cards. A few pixels are checked (the condition badge's text colour, the page ground,
// a student's photo and class pill); with QB_SCREENSHOT_DIR set, each
// picture is also written there.
#include "screens/screen_fixture.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "screens/administration/alumni_screen.h"
#include "screens/administration/admin_users_screen.h"
#include "screens/administration/alumni_sheet.h"
#include "screens/administration/inventory_rules.h"
#include "screens/administration/inventory_screen.h"
#include "screens/administration/inventory_sheet.h"
#include "support/pictures.h"
#include "support/environment.h"
#include "widgets/action_card_view.h"
#include "widgets/loading_page.h"

#include <QBuffer>
#include <QDir>
#include <QTabBar>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Draws the administration screens in the fixture's navigator, fed with the canned JSON below, and
// compares single pixels of the grabbed image with theme colours. Before each data row, init sets
// up the fixture and the replies; the test then applies the theme, signs in an admin, opens the
// screen, waits for loading to end and only then takes the picture. The checks rely on the order
// of some records, so reordering a constant can break a test that doesn't name it. Pictures are
// named after the data row, so row tags have to stay distinct across the three tests.
const char *const kStaff = R"([
 {"id":1,"name":"Priya Verma","email":"priya.verma@greenfield.example","phone":"9876500001","subject":"Mathematics","class_name":"Class 8 - A"},
 {"id":2,"name":"Rohit Kulkarni","email":"rohit.k@greenfield.example","phone":"9876500002","subject":"Physics"},
 {"id":3,"name":"Sunita Iyer","email":"sunita.iyer@greenfield.example","date_of_birth":"1986-07-19","age":40},
 {"userId":77,"email":"unnamed.teacher@greenfield.example"}])";

// Only Meera has a photo, and its path must equal the one init serves. The others lack fields, and
// the last has an empty name, so cards with gaps are drawn too.
const char *const kStudents = R"([
 {"id":11,"name":"Meera Nair","class_name":"Class 5 - A","father_name":"Suresh Nair","mother_name":"Latha Nair","date_of_birth":"2015-04-02","age":11,"profile_photo_url":"/storage/students/meera.png","phone":"9811100011"},
 {"id":12,"name":"Arjun Menon","class_name":"Class 5 - A","father_name":"Vinod Menon","vehicle_no":"KA 01 7788"},
 {"id":13,"name":"Vivaan Mehta","class_name":"Nursery","mother_name":"Pooja Mehta"},
 {"id":14,"name":"","class_name":"Class 2 - B"}])";

// Makes the photo in memory, so no image file is needed. It is a single opaque colour, so scaling
// or cropping it to an avatar leaves the inner pixels unchanged. usersAsDrawn expects the same
// 0x8B, 0x1E, 0x3F; change both together.
QByteArray photoPng()
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(QColor(0x8B, 0x1E, 0x3F));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG is lossless, so the colour is read back exactly; a lossy format could shift it and fail
    // the pixel comparison.
    image.save(&buffer, "PNG");
    return bytes;
}

// Only for the constants of this test: the parse result is dereferenced without a check, so text
// must be valid JSON.
Json parsed(const char *text)
{
    return *parseJson(std::string_view(text));
}

// The first record has to stay in "good" condition for the badge check, and index 4, the football,
// is the one opened in the form. The football has no asset_code and the extinguisher no condition,
// so cards without them are drawn as well.
const char *const kAssets = R"([
 {"id":1,"name":"Desktop computer","asset_code":"CL-PC-01","quantity":24,"unit_cost":38500,"condition":"good","location":"Computer Lab, Floor 2","category_id":1},
 {"id":2,"name":"Laser printer","asset_code":"OF-PR-02","quantity":2,"unit_cost":14999.5,"condition":"fair","location":"Front Office","category_id":1},
 {"id":4,"name":"Staff room chair","asset_code":"FN-CH-04","quantity":30,"unit_cost":1450,"condition":"poor","location":"Staff Room","category_id":2},
 {"id":6,"name":"Bunsen burner","asset_code":"LB-BB-03","quantity":20,"unit_cost":650,"condition":"damaged","location":"Chemistry Lab","category_id":3},
 {"id":7,"name":"Football","quantity":15,"unit_cost":899,"condition":"under repair","location":"Sports Room","category_id":4},
 {"id":10,"name":"Fire extinguisher","asset_code":"SF-FE-12","quantity":18,"unit_cost":2100,"location":"Every floor, by the stairs"}])";

// Ids 1 to 4 are used by the assets above; 5 belongs to none of them, so one category is drawn
// without assets.
const char *const kCategories = R"([{"id":1,"name":"Computers"},{"id":2,"name":"Furniture"},{"id":3,"name":"Lab Equipment"},
 {"id":4,"name":"Sports"},{"id":5,"name":"Audio & Projection"}])";

// Index 2, Meera Nair, is opened in the form picture. The last record has an empty name and no
// year.
const char *const kAlumni = R"([
 {"id":8,"name":"Kabir Rao","graduation_year":2024,"last_class":"12-C","city":"Hyderabad","phone":"9849033221"},
 {"id":7,"name":"Sana Sheikh","graduation_year":2023,"last_class":"12-A","current_occupation":"Design student, NID","city":"Ahmedabad"},
 {"id":5,"name":"Meera Nair","graduation_year":2021,"last_class":"12-A","current_occupation":"Chartered accountancy articleship","city":"Kochi","phone":"9847066554"},
 {"id":1,"name":"Ananya Iyer","graduation_year":2019,"last_class":"12-A","current_occupation":"Software engineer","city":"Bengaluru","phone":"9845012345"},
 {"id":9,"name":""}])";

// The counts are not derived from kAlumni: 2019 says 42 while the list holds one such person.
const char *const kYears = R"([{"graduation_year":2024,"count":1},{"graduation_year":2023,"count":1},
 {"graduation_year":2021,"count":2},{"graduation_year":2019,"count":42}])";

} // namespace

class TestAdministrationPictures : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    std::unique_ptr<ThemeProvider> theme;

    // Takes a point in the navigator's logical coordinates. A grab counts device pixels, so the
    // point is scaled first: at a ratio of 2, (10, 20) reads pixel (20, 40).
    static QColor at(const QImage &image, QPoint point) { return image.pixelColor(point * image.devicePixelRatio()); }

    void applyTheme(bool dark) { theme = applyTestTheme(dark); }

    QImage picture()
    {
        // Runs the events already queued, so that pending layout and repaint work is done before
        // the grab.
        QCoreApplication::processEvents();
        const QImage image = f.navigator->grab().toImage();
        // The tag becomes the file name, such as inventory-assets-dark.png. A test without data
        // rows has no tag and would save to plain ".png".
        savePicture(image, QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png"));
        return image;
    }

private slots:
    // Qt Test calls this before every data row, so no row sees replies changed by another. setUp
    // comes first because the backend is used right after it.
    void init()
    {
        f.setUp();
        f.backend->on("GET", QStringLiteral("/api/inventory/summary"),
                      CannedReply::json(envelope(parsed(R"({"total_assets":10,"total_value":2437810.5,"pending_maintenance":2})"))));
        f.backend->on("GET", QStringLiteral("/api/inventory/categories"), CannedReply::json(envelope(parsed(kCategories))));
        // The records sit one level deeper here, under an inner "data" object; the other lists are
        // the enveloped payload itself.
        f.backend->on("GET", QStringLiteral("/api/inventory/assets"), CannedReply::json(envelope(Json{{"data", parsed(kAssets)}})));
        f.backend->on("GET", QStringLiteral("/api/alumni"), CannedReply::json(envelope(parsed(kAlumni))));
        f.backend->on("GET", QStringLiteral("/api/alumni/years"), CannedReply::json(envelope(parsed(kYears))));
        f.backend->on("GET", QStringLiteral("/api/admin/users"), CannedReply::json(envelope(parsed(kStaff))));
        f.backend->on("GET", QStringLiteral("/api/meta/students"), CannedReply::json(envelope(parsed(kStudents))));
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(envelope(Json::array())));
        f.backend->on("GET", QStringLiteral("/storage/students/meera.png"), CannedReply::text(photoPng(), 200, "image/png"));
    }
    // Runs after a failed row too. The fixture is torn down while the theme provider still exists;
    // keep this order.
    void cleanup()
    {
        f.tearDown();
        theme.reset();
        resetTestTheme();
    }

    // Three views in two themes make six rows; the tag, for example inventory-assets-light, is
    // also the picture's name.
    void inventoryAsDrawn_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("dark");
        for (const char *view : {"inventory-assets", "inventory-categories", "inventory-asset-form"}) {
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(QLatin1String(view), dark ? "dark" : "light")))
                    << QString::fromLatin1(view) << dark;
        }
    }
    void inventoryAsDrawn()
    {
        QFETCH(QString, view);
        QFETCH(bool, dark);
        applyTheme(dark);
        // Must be set before the screen opens, because the factory below dereferences it.
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        // A QPointer turns null if the screen is deleted, so the test never keeps a dangling
        // address.
        QPointer<InventoryScreen> screen;
        QVERIFY(f.open(QStringLiteral("/inventory"), [this, &screen] { return screen = new InventoryScreen(*f.auth); }));
        QTRY_VERIFY(!screen->isLoading());
        if (view == u"inventory-categories")
            screen->tabs()->setCurrentIndex(1);
        if (view == u"inventory-asset-form") {
            const Json asset = parsed(kAssets)[4];
            screen->openAssetForm(&asset);
            QTRY_VERIFY(f.find<AssetSheet>(QStringLiteral("assetSheet")));
        }
        const QImage image = picture();
        if (view == u"inventory-assets") {
            // The first card's badge writes GOOD in the condition's green.
            ActionCardView *list = screen->assetList();
            const QRect row = list->visualRect(list->model()->index(0, 0));
            bool found = false;
            const QColor green = inventory::conditionColor(QStringLiteral("good"), dark);
            // Glyph edges are antialiased, so no fixed point is sure to have the pure colour. The
            // strip from the row's middle to the menu button, 40 pixels high, is searched until
            // one pixel matches. Points are in the list viewport's coordinates and are mapped to
            // the navigator, which is what was grabbed.
            for (int x = row.center().x(); x < list->menuButtonRect(0).left() && !found; ++x)
                for (int y = row.top(); y < row.top() + 40 && !found; ++y)
                    found = at(image, list->viewport()->mapTo(f.navigator, QPoint(x, y))).rgb() == green.rgb();
            QVERIFY(found);
        }
        // Reads a spot near the bottom left corner, (2, 717) at a height of 720, where only the
        // page ground is expected. The form picture is left out because its sheet is open over the
        // page.
        if (view != u"inventory-asset-form")
            QCOMPARE(at(image, QPoint(2, f.navigator->height() - 3)).rgb(), Palette::pageBackground.pick(dark).rgb());
    }

    void alumniAsDrawn_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("dark");
        for (const char *view : {"alumni-list", "alumni-form"}) {
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(QLatin1String(view), dark ? "dark" : "light")))
                    << QString::fromLatin1(view) << dark;
        }
    }
    void alumniAsDrawn()
    {
        QFETCH(QString, view);
        QFETCH(bool, dark);
        applyTheme(dark);
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QPointer<AlumniScreen> screen;
        QVERIFY(f.open(QStringLiteral("/alumni"), [this, &screen] { return screen = new AlumniScreen(*f.auth); }));
        QTRY_VERIFY(!screen->isLoading());
        if (view == u"alumni-form") {
            // Meera Nair, who has a year, class, occupation, city and phone, so those fields are
            // drawn filled.
            const Json alumnus = parsed(kAlumni)[2];
            screen->openAlumniForm(&alumnus);
            QTRY_VERIFY(f.find<AlumnusSheet>(QStringLiteral("alumnusSheet")));
        }
        const QImage image = picture();
        if (view == u"alumni-list")
            QCOMPARE(at(image, QPoint(2, f.navigator->height() - 3)).rgb(), Palette::pageBackground.pick(dark).rgb());
    }

    void usersAsDrawn_data()
    {
        QTest::addColumn<bool>("students");
        QTest::addColumn<bool>("dark");
        for (bool students : {false, true}) {
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("users-%1-%2").arg(students ? "students" : "staff", dark ? "dark" : "light")))
                    << students << dark;
        }
    }
    void usersAsDrawn()
    {
        QFETCH(bool, students);
        QFETCH(bool, dark);
        applyTheme(dark);
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QPointer<AdminUsersScreen> screen;
        AuthProvider *auth = f.auth.get();
        // The route, the role and the last argument all follow from the same flag and have to
        // change together.
        QVERIFY(f.open(students ? QStringLiteral("/admin-students") : QStringLiteral("/admin-users"), [auth, students, &screen] {
            return screen = new AdminUsersScreen(*auth, students ? QStringLiteral("student") : QStringLiteral("teacher"), students);
        }));
        // The rectangles below need rows in the model, so the content state is awaited first.
        QTRY_COMPARE(screen->page()->state(), LoadingPage::State::content);
        ActionCardView *list = screen->list();
        const QRect first = ActionCardDelegate::cardRect(list->visualRect(list->model()->index(0, 0)));
        if (students) {
            // Meera's photo fills her avatar once it has loaded.
            int meera = 0;
            // Looks Meera up by title instead of assuming her row. The row bound is tested first,
            // so cardAt isn't asked for a row past the end.
            while (meera < list->model()->rowCount()
                   && list->cardDelegate()->cardAt(list->model()->index(meera, 0)).title != u"Meera Nair")
                ++meera;
            const QRect card = ActionCardDelegate::cardRect(list->visualRect(list->model()->index(meera, 0)));
            // A point 36 to the right and 22 below the card's corner, inside the avatar; it
            // follows the card's layout and must move with it.
            const QPoint avatar = list->viewport()->mapTo(f.navigator, card.topLeft() + QPoint(14 + 22, 14 + 8));
            // Grabs again on each try, since the photo arrives after the list; an image taken once
            // would never change.
            QTRY_COMPARE(at(f.navigator->grab().toImage(), avatar).rgb(), QColor(0x8B, 0x1E, 0x3F).rgb());
        }
        // Taken after the wait above, so the saved student picture includes the photo.
        const QImage image = picture();
        // The class pill writes its text in green (first student; the first teacher's is after the subject).
        bool found = false;
        const QColor green = Palette::success.pick(dark);
        // The same search as for the inventory badge, over the first card from its left edge to
        // the menu button.
        for (int x = first.left(); x < list->menuButtonRect(0).left() && !found; ++x)
            for (int y = first.top(); y < first.bottom() && !found; ++y)
                found = at(image, list->viewport()->mapTo(f.navigator, QPoint(x, y))).rgb() == green.rgb();
        QVERIFY(found);
        QCOMPARE(at(image, QPoint(2, f.navigator->height() - 3)).rgb(), Palette::pageBackground.pick(dark).rgb());
    }
};

QB_TEST_MAIN(TestAdministrationPictures)
#include "test_administration_pictures.moc"
