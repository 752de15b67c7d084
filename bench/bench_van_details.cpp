// Opening the van details sheet of a van with 20 trips of 200-point routes, on the logs tab, to
// its first painted frame: the sheet is built, laid out at 85 % of a 1280×720 window and painted
// once; route maps are made only for the trips in view.
// Unpaired: an honest floor would draw the same sheet (the head, the tabs, the trip cards with
// their route maps and drops) in plain Qt and compare the pictures; that drawing is not written
// yet, and a van without trips is the app's own sheet doing less, no floor.
// Run offscreen in a Release build: QT_QPA_PLATFORM=offscreen bench/bench_van_details

#include "measured_alone.h"
#include "core/fonts.h"
#include "screens/transport/van_details_sheet.h"
#include "services/map_tile_config.h"

#include <QApplication>
#include <QTest>

#include <utility>

using namespace qb;

namespace {

Json van(int trips, int points)
{
    Json list = Json::array();
    for (int t = 0; t < trips; ++t) {
        Json route = Json::array();
        for (int p = 0; p < points; ++p)
            route.push_back(Json{{"lat", 30.73 + p * 0.0001}, {"lng", 76.77 + p * 0.00012}});
        Json drops = Json::array();
        for (int d = 0; d < 4; ++d)
            drops.push_back(Json{{"student_name", "Student " + std::to_string(d)}, {"class_name", "Class 5"}, {"drop_time", "07:3" + std::to_string(d)}});
        list.push_back(Json{{"id", t + 1}, {"date_label", "Trip " + std::to_string(t + 1)}, {"started_time", "07:05"}, {"ended_time", "07:58"},
                            {"route_coordinates", route}, {"route_map_url", "https://maps.example/r/" + std::to_string(t)}, {"drops", drops}});
    }
    return Json{{"id", 1}, {"plate_number", "PB 65 AX 1024"}, {"driver_name", "Gurpreet"}, {"trip_logs", list}};
}

void openAndPaint(const Json &record)
{
    VanDetailsSheet sheet(record, 1);
    sheet.resize(1280, int(720 * VanDetailsSheet::kHeightFraction));
    sheet.show();
    sheet.repaint();
    QCoreApplication::processEvents(); // the maps of the trips in view
    sheet.repaint();
}

} // namespace

class BenchVanDetails : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        loadAppFonts();
        MapTileConfig::setOverride(QStringLiteral("file:///nowhere/"), QStringLiteral("file:///nowhere/"));
    }

    void twentyTripsOf200Points()
    {
        const Json record = van(20, 200);
        // QBENCHMARK runs the function more than once; the figures are printed on the first run.
        static bool summarised = false;
        if (!std::exchange(summarised, true))
            bench::measureAlone("details sheet of a van with 20 trips of 200 points, opened and painted", 20,
                                 [&record] { openAndPaint(record); });
        QBENCHMARK {
            openAndPaint(record);
        }
    }
};

QTEST_MAIN(BenchVanDetails)
#include "bench_van_details.moc"
