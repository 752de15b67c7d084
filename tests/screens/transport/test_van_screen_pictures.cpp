// The van screen as it is drawn at 1280×720, light and dark: the parent's view with the van,
// the home and the arrival question on loopback tiles, the no-van state, and the staff frame.
// A few pixels are checked (the title bar's blue, the page ground); with QB_SCREENSHOT_DIR
// set, each picture is also written there.
#include "core/app_theme.h"
#include "screens/screen_fixture.h"
#include "screens/transport/van_test_support.h"

#include "screens/transport/van_screen.h"
#include "services/map_tile_config.h"
#include "support/environment.h"
#include "support/map_tiles.h"
#include "support/images.h"
#include "support/pictures.h"
#include "widgets/loading_page.h"
#include "widgets/map_tile_cache.h"
#include "widgets/van_alert_coordinator.h"


using namespace qb;
using namespace qb::test;

namespace {

const char *const kLiveWithVan = R"({"van":{"plate_number":"PB 65 AX 1024","driver_name":"Gurpreet Singh",
  "home_latitude":30.7352,"home_longitude":76.7812},"location":{"latitude":30.7338,"longitude":76.7787},
  "arrival_confirmation":{"id":7101,"status":"pending"}})";

} // namespace

class TestVanScreenPictures : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    std::unique_ptr<ThemeProvider> theme;

    QImage picture() { return grabVanPicture(f, QStringLiteral("van_")); }

private slots:
    void init()
    {
        setUpVanTest(f, false);
        serveGroundTiles(f);
    }
    void cleanup()
    {
        tearDownVanTest(f);
        theme.reset();
        resetTestTheme();
    }

    void asDrawn_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("dark");
        for (const char *view : {"parent", "no-van", "staff"})
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(QLatin1String(view), dark ? "dark" : "light")))
                    << QString::fromLatin1(view) << dark;
    }
    void asDrawn()
    {
        QFETCH(QString, view);
        QFETCH(bool, dark);
        theme = applyTestTheme(dark);
        const Json live = view == QLatin1String("parent") ? *parseJson(std::string_view(kLiveWithVan)) : Json{{"van", Json()}};
        f.backend->on("GET", QStringLiteral("/api/van/live/s1"), CannedReply::json(envelope(live)));
        f.auth = f.signedIn(nullptr, false, backendUser(view == QLatin1String("staff") ? "admin" : "parent"));
        QVERIFY(f.open(QStringLiteral("/van"), [this] { return VanScreen::create(*f.auth); }));
        auto *screen = qobject_cast<VanScreen *>(f.navigator->currentPage());
        QVERIFY(screen);
        QTRY_VERIFY(!screen->page()->isLoading());
        const QImage image = picture();
        QCOMPARE(image.pixel(640, 20), Palette::brand.light); // the title bar
        QCOMPARE(image.pixel(4, 700), Palette::pageBackground.pick(dark).rgba());
    }
};

QB_TEST_MAIN(TestVanScreenPictures)
#include "test_van_screen_pictures.moc"
