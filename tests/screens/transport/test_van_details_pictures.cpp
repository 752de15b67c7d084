// The van details sheet and the staff's "Track Student Van" sheet as drawn on loopback tiles,
// light and dark: each tab of a live van and of an idle van with trip logs, and the student
// sheet. With QB_SCREENSHOT_DIR set, each picture is also written there.
#include "screens/screen_fixture.h"
#include "screens/transport/van_test_support.h"

#include "screens/transport/student_van_sheet.h"
#include "screens/transport/van_details_rules.h"
#include "screens/transport/van_details_sheet.h"
#include "screens/transport/van_management_view.h"
#include "screens/transport/staff_van_screen.h"
#include "services/alert_sound_player.h"
#include "services/map_tile_config.h"
#include "support/environment.h"
#include "support/images.h"
#include "support/pictures.h"
#include "widgets/loading_page.h"
#include "widgets/map_tile_cache.h"
#include "widgets/van_alert_coordinator.h"

#include <QFile>
#include <QPushButton>

using namespace qb;
using namespace qb::test;
using namespace qb::transport;

namespace {

// The sample backend's own vans: the live demo van and an idle one with two days of logs.
Json sampleVan(int index)
{
    // QB_SOURCE_DIR wins when it is set; otherwise the path starts one level above the test's
    // compiled-in source directory.
    QFile file(qEnvironmentVariable("QB_SOURCE_DIR", QStringLiteral(QT_TESTCASE_SOURCEDIR "/..")) + QStringLiteral("/tools/sample_backend/data/vans.json"));
    // A file that can't be opened gives an empty object, which asDrawn catches with its check on
    // van.empty() before any sheet is opened.
    if (!file.open(QIODevice::ReadOnly))
        return Json::object();
    Json vans = *parseJson(file.readAll());
    Json van = vans.at(size_t(index));
    // The seed's dates stay as written; the pictures need no current day.
    if (index == 0) {
        // The flag must be the boolean true for the van to count as live; the location gives the
        // map a position and a speed to show.
        van["is_trip_active"] = true;
        van["location"] = Json{{"latitude", 30.7407}, {"longitude", 76.7736}, {"speed", 24.5}};
    }
    return van;
}

} // namespace

// Each row signs in as an admin, opens the van screen, raises one sheet over it and grabs the
// result. The only check on the picture itself is that it isn't null, so a change in looks doesn't
// fail the test.
class TestVanDetailsPictures : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Held as a member because the theme must outlast asDrawn; cleanup lets go of it after
    // tearDownVanTest.
    std::unique_ptr<ThemeProvider> theme;

    QImage picture() { return grabVanPicture(f, QStringLiteral("van_details_")); }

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
        // Seven views in two tones make 14 rows, named like "live-map-dark". asDrawn picks the van
        // and the tab from the view's first and last word, so a new view must keep that pattern.
        for (const char *view : {"live-map", "live-logs", "live-students", "idle-map", "idle-logs", "idle-students", "student-sheet"})
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(QLatin1String(view), dark ? "dark" : "light"))) << QString::fromLatin1(view) << dark;
    }
    void asDrawn()
    {
        QFETCH(QString, view);
        QFETCH(bool, dark);
        // Applied before the screen is opened, so its widgets are built under the theme being
        // pictured.
        theme = applyTestTheme(dark);
        f.backend->on("GET", QStringLiteral("/api/meta/classes"), CannedReply::json(envelope(Json::array({Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}}}))));
        f.backend->on("GET", QStringLiteral("/api/meta/students"),
                      CannedReply::json(envelope(Json::array({Json{{"id", 1001}, {"name", "Aarav Sharma"}, {"class_name", "Class 5"}, {"section", "A"}},
                                                              Json{{"id", 1006}, {"name", "Ishaan Gupta"}, {"class_name", "Class 5"}, {"section", "A"}}}))));
        // The id in this path is that of the first student listed above, so the reply fits that
        // student.
        f.backend->on("GET", QStringLiteral("/api/van/live/1001"),
                      CannedReply::json(envelope(Json{{"van", Json{{"plate_number", "PB 65 AX 1024"}, {"driver_name", "Gurpreet Singh"},
                                                                    {"home_latitude", 30.7458}, {"home_longitude", 76.7724}}},
                                                      {"location", Json{{"latitude", 30.7431}, {"longitude", 76.7696}}},
                                                      {"student", Json{{"name", "Aarav Sharma"}}}, {"arrival_status", "approved"}})));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(f.open(QStringLiteral("/van"), [this] { return VanScreen::create(*f.auth); }));
        auto *screen = qobject_cast<StaffVanScreen *>(f.navigator->currentPage());
        QVERIFY(screen);
        // Sheets are raised only once the screen has finished loading, so the picture doesn't
        // catch the loading state behind them.
        QTRY_VERIFY(!screen->page()->isLoading());
        if (view == QLatin1String("student-sheet")) {
            screen->manageView()->trackStudentButton()->click();
            QTRY_VERIFY(StudentVanSheet::current());
        } else {
            const Json van = sampleVan(view.startsWith(QLatin1String("live")) ? 0 : 1);
            QVERIFY(!van.empty());
            // Tab 0 is the map and 1 the logs; any other ending falls through to 2, the students.
            const int tab = view.endsWith(QLatin1String("map")) ? 0 : view.endsWith(QLatin1String("logs")) ? 1 : 2;
            launch(VanDetailsSheet::open(van, tab));
            QTRY_VERIFY(VanDetailsSheet::current());
            // Route maps may come after the sheet itself, so the logs tab is pictured only when at
            // least one exists.
            if (tab == 1)
                QTRY_VERIFY(!VanDetailsSheet::current()->routeMaps().isEmpty());
        }
        const QImage image = picture();
        QVERIFY(!image.isNull());
    }
};

QB_TEST_MAIN(TestVanDetailsPictures)
#include "test_van_details_pictures.moc"
