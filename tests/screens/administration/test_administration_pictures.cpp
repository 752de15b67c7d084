// The inventory and the alumni directory as they are drawn at 1280×720, light and dark: both
// inventory tabs, the asset sheet, the alumni list and its sheet. A few pixels are checked
// (the condition badge's text colour, the page ground); with QB_SCREENSHOT_DIR set, each
// picture is also written there.
#include "screens/screen_fixture.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "screens/administration/alumni_screen.h"
#include "screens/administration/alumni_sheet.h"
#include "screens/administration/inventory_rules.h"
#include "screens/administration/inventory_screen.h"
#include "screens/administration/inventory_sheet.h"
#include "support/environment.h"
#include "widgets/action_card_view.h"

#include <QDir>
#include <QTabBar>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

Json parsed(const char *text)
{
    return *parseJson(std::string_view(text));
}

const char *const kAssets = R"([
 {"id":1,"name":"Desktop computer","asset_code":"CL-PC-01","quantity":24,"unit_cost":38500,"condition":"good","location":"Computer Lab, Floor 2","category_id":1},
 {"id":2,"name":"Laser printer","asset_code":"OF-PR-02","quantity":2,"unit_cost":14999.5,"condition":"fair","location":"Front Office","category_id":1},
 {"id":4,"name":"Staff room chair","asset_code":"FN-CH-04","quantity":30,"unit_cost":1450,"condition":"poor","location":"Staff Room","category_id":2},
 {"id":6,"name":"Bunsen burner","asset_code":"LB-BB-03","quantity":20,"unit_cost":650,"condition":"damaged","location":"Chemistry Lab","category_id":3},
 {"id":7,"name":"Football","quantity":15,"unit_cost":899,"condition":"under repair","location":"Sports Room","category_id":4},
 {"id":10,"name":"Fire extinguisher","asset_code":"SF-FE-12","quantity":18,"unit_cost":2100,"location":"Every floor, by the stairs"}])";

const char *const kCategories = R"([{"id":1,"name":"Computers"},{"id":2,"name":"Furniture"},{"id":3,"name":"Lab Equipment"},
 {"id":4,"name":"Sports"},{"id":5,"name":"Audio & Projection"}])";

const char *const kAlumni = R"([
 {"id":8,"name":"Kabir Rao","graduation_year":2024,"last_class":"12-C","city":"Hyderabad","phone":"9849033221"},
 {"id":7,"name":"Sana Sheikh","graduation_year":2023,"last_class":"12-A","current_occupation":"Design student, NID","city":"Ahmedabad"},
 {"id":5,"name":"Meera Nair","graduation_year":2021,"last_class":"12-A","current_occupation":"Chartered accountancy articleship","city":"Kochi","phone":"9847066554"},
 {"id":1,"name":"Ananya Iyer","graduation_year":2019,"last_class":"12-A","current_occupation":"Software engineer","city":"Bengaluru","phone":"9845012345"},
 {"id":9,"name":""}])";

const char *const kYears = R"([{"graduation_year":2024,"count":1},{"graduation_year":2023,"count":1},
 {"graduation_year":2021,"count":2},{"graduation_year":2019,"count":42}])";

} // namespace

class TestAdministrationPictures : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    std::unique_ptr<ThemeProvider> theme;

    static QColor at(const QImage &image, QPoint point) { return image.pixelColor(point * image.devicePixelRatio()); }

    void applyTheme(bool dark)
    {
        theme = std::make_unique<ThemeProvider>(dark ? ThemeMode::dark : ThemeMode::light);
        ThemeProvider::setDarkFlag(dark);
        const AppThemeData data = dark ? AppTheme::buildDark(QColor::fromRgba(0xFF2563EB))
                                       : AppTheme::buildLight(QColor::fromRgba(0xFF2563EB));
        qApp->setPalette(data.toPalette());
        qApp->setStyleSheet(data.styleSheet());
    }

    QImage picture()
    {
        QCoreApplication::processEvents();
        const QImage image = f.navigator->grab().toImage();
        if (const QByteArray dir = qgetenv("QB_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(dir));
            image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png")));
        }
        return image;
    }

private slots:
    void init()
    {
        f.setUp();
        f.backend->on("GET", QStringLiteral("/api/inventory/summary"),
                      CannedReply::json(envelope(parsed(R"({"total_assets":10,"total_value":2437810.5,"pending_maintenance":2})"))));
        f.backend->on("GET", QStringLiteral("/api/inventory/categories"), CannedReply::json(envelope(parsed(kCategories))));
        f.backend->on("GET", QStringLiteral("/api/inventory/assets"), CannedReply::json(envelope(Json{{"data", parsed(kAssets)}})));
        f.backend->on("GET", QStringLiteral("/api/alumni"), CannedReply::json(envelope(parsed(kAlumni))));
        f.backend->on("GET", QStringLiteral("/api/alumni/years"), CannedReply::json(envelope(parsed(kYears))));
    }
    void cleanup()
    {
        f.tearDown();
        theme.reset();
        ThemeProvider::setDarkFlag(false);
        qApp->setStyleSheet(QString());
        qApp->setPalette(QPalette());
    }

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
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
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
            for (int x = row.center().x(); x < list->menuButtonRect(0).left() && !found; ++x)
                for (int y = row.top(); y < row.top() + 40 && !found; ++y)
                    found = at(image, list->viewport()->mapTo(f.navigator, QPoint(x, y))).rgb() == green.rgb();
            QVERIFY(found);
        }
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
            const Json alumnus = parsed(kAlumni)[2];
            screen->openAlumniForm(&alumnus);
            QTRY_VERIFY(f.find<AlumnusSheet>(QStringLiteral("alumnusSheet")));
        }
        const QImage image = picture();
        if (view == u"alumni-list")
            QCOMPARE(at(image, QPoint(2, f.navigator->height() - 3)).rgb(), Palette::pageBackground.pick(dark).rgb());
    }
};

QB_TEST_MAIN(TestAdministrationPictures)
#include "test_administration_pictures.moc"
