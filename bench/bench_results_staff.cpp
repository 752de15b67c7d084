// Building the staff results view from 10,000 records: the class list (grouping by class and by
// student, the averages, the tiles) and one class level (its students, their averages, the
// average card), each laid out and painted; and the grouping rules alone.
// Run offscreen in a Release build: QT_QPA_PLATFORM=offscreen bench/bench_results_staff
// Unpaired: a floor doing the same work (the same class list and class level drawn with plain
// widgets, compared pixel for pixel; bench_results_grouping measures the grouping against a plain
// one) is not written yet, so QtTest's time per run is printed alone, with no ratio.

#include "context/session_fixture.h"
#include "sample_results.h"
#include "screens/academics/results_records.h"
#include "screens/academics/results_screen.h"
#include "screens/academics/results_tiles.h"
#include "support/environment.h"

#include <QTest>

using namespace qb;

namespace {

Json records()
{
    return bench::sampleResults();
}

} // namespace

class ResultsStaffBench : public QObject
{
    Q_OBJECT

    test::SessionFixture f;
    std::unique_ptr<AuthProvider> auth;
    JsonList list;

private slots:
    void initTestCase()
    {
        f.setUp();
        const Json rows = records();
        list.assign(rows.begin(), rows.end());
        f.backend->on("GET", QStringLiteral("/api/exam-results/teacher"), test::CannedReply::json(test::envelope(rows)));
        auth = f.signedIn(nullptr, false, test::backendUser("teacher"));
    }

    void groupingRules()
    {
        QBENCHMARK {
            const results::Groups classes = results::groupExamsByClass(list);
            double sum = 0;
            for (const auto &[id, classRecords] : classes)
                sum += results::averageScore(classRecords) + double(results::groupExamsByStudent(classRecords).size());
            Q_UNUSED(sum);
        }
    }

    // The class list, built again from all records (a step of 0 rebuilds the view) and painted.
    void classList()
    {
        ResultsScreen screen(*auth, ResultsScreenMode::exam);
        screen.resize(1280, 720);
        screen.show();
        QVERIFY(QTest::qWaitFor([&] { return !screen.findChildren<ClassResultTile *>().isEmpty(); }, 60000));
        QBENCHMARK {
            screen.shiftSelectedDate(0);
            const QPixmap frame = screen.grab();
            Q_UNUSED(frame);
        }
    }

    // One class level: its 50 students from the class's 250 records, among all 10,000.
    void classLevel()
    {
        ResultsScreen screen(*auth, ResultsScreenMode::exam);
        screen.resize(1280, 720);
        screen.show();
        QVERIFY(QTest::qWaitFor([&] { return !screen.findChildren<ClassResultTile *>().isEmpty(); }, 60000));
        QTest::mouseClick(screen.findChildren<ClassResultTile *>().constFirst(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(QTest::qWaitFor([&] { return !screen.findChildren<ClassAverageCard *>().isEmpty(); }, 10000));
        QBENCHMARK {
            screen.shiftSelectedDate(0);
            const QPixmap frame = screen.grab();
            Q_UNUSED(frame);
        }
    }
};

QB_TEST_MAIN(ResultsStaffBench)
#include "bench_results_staff.moc"
