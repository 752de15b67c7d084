// The staff view's 5-second reload with 100 vans and 10 alerts: the new lists go into the shown
// view (the grid's model updated in place, one van's count changed, the alert cards kept) and
// the window's worth of the page is painted again.
// Unpaired: an honest floor would draw this whole page (the van cells with their facts and
// chips, the alert cards with their buttons) in plain Qt and compare the pictures; that drawing
// is not written yet, and the view built afresh is the app's own code, no floor.
// Run offscreen in a Release build: QT_QPA_PLATFORM=offscreen bench/bench_van_management

#include "measured_alone.h"
#include "core/fonts.h"
#include "screens/transport/van_management_view.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>

#include <memory>
#include <utility>

using namespace qb;

namespace {

std::vector<Json> vans(int changed)
{
    std::vector<Json> list;
    for (int i = 0; i < 100; ++i)
        list.push_back(Json{{"id", i + 1},
                            {"plate_number", "PB 10 AB " + std::to_string(1000 + i)},
                            {"driver_name", "Driver " + std::to_string(i)},
                            {"driver_phone", "98140" + std::to_string(10000 + i)},
                            {"route_name", "Route " + std::to_string(i % 7)},
                            {"student_count", i == 0 ? changed : i % 30},
                            {"is_trip_active", i % 3 == 0}});
    return list;
}

std::vector<Json> alerts()
{
    std::vector<Json> list;
    for (int i = 0; i < 10; ++i)
        list.push_back(Json{{"confirmation_id", 7000 + i}, {"student_name", "Student " + std::to_string(i)}, {"class_name", "Class 5 - A"},
                            {"parent_name", "Parent"}, {"parent_phone", "9876543210"}, {"van_number", "PB 10 AB 1000"},
                            {"responded_at", "2026-12-19 08:10"}, {"resend_count", i % 4}});
    return list;
}

QScrollArea *page(VanManagementView *view)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(view);
    scroll->resize(1280, 664);
    scroll->show();
    return scroll;
}

} // namespace

class BenchVanManagement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { loadAppFonts(); }

    void reloadInPlace()
    {
        auto *view = new VanManagementView;
        std::unique_ptr<QScrollArea> scroll(page(view));
        view->present(vans(0), alerts(), true);
        QCoreApplication::processEvents();
        int count = 0;
        const auto reload = [&] {
            view->present(vans(++count), alerts(), true);
            scroll->viewport()->repaint();
        };
        // QBENCHMARK runs the function more than once; the figures are printed on the first run.
        static bool summarised = false;
        if (!std::exchange(summarised, true))
            bench::measureAlone("reload of 100 vans and 10 alerts, in place, painted", 40, reload);
        QBENCHMARK {
            reload();
        }
    }
};

QTEST_MAIN(BenchVanManagement)
#include "bench_van_management.moc"
