// Building the staff results view from 10,000 records: the class list (grouping by class and by
// student, the averages, the tiles) and one class level (its students, their averages, the
// average card), each laid out and painted; and the grouping rules alone.
// Run offscreen in a Release build: QT_QPA_PLATFORM=offscreen bench/bench_results_staff

#include "context/session_fixture.h"
#include "screens/academics/results_records.h"
#include "screens/academics/results_screen.h"
#include "screens/academics/results_tiles.h"
#include "support/environment.h"

#include <QTest>

using namespace qb;

namespace {

constexpr int kRecords = 10'000;
constexpr int kClasses = 40;
constexpr int kStudentsPerClass = 50;

Json records()
{
    Json rows = Json::array();
    const QDate start = QDate::currentDate().addDays(-60);
    const char *subjects[] = {"English", "Mathematics", "Science", "Hindi", "Social Studies"};
    for (int i = 0; i < kRecords; ++i) {
        const int classIndex = i % kClasses;
        const int student = (i / kClasses) % kStudentsPerClass;
        Json results = Json::array();
        for (int s = 0; s < 5; ++s)
            results.push_back(Json{{"subject", subjects[s]}, {"marks", (i * 7 + s * 13) % 51}, {"total_marks", 50}});
        rows.push_back(Json{{"id", i + 1},
                            {"title", "Unit Test " + std::to_string(i % 6 + 1)},
                            {"class_id", classIndex + 1},
                            {"class_name", "Class " + std::to_string(classIndex / 4 + 1) + " - " + std::string(1, char('A' + classIndex % 4))},
                            {"student_id", 10'000 + classIndex * kStudentsPerClass + student},
                            {"student_name", "Student " + std::to_string(classIndex * kStudentsPerClass + student)},
                            {"published_at", ss(start.addDays(i % 60).toString(Qt::ISODate)) + "T10:00:00"},
                            {"results", results}});
    }
    return rows;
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
