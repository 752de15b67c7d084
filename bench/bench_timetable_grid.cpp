// One rebuild of the class timetable grid: 20 periods × 8 days of one class, in a school of
// 5,000 entries and 60 classes. A rebuild works out the class's columns and rows and resets the
// grid model, whose cells come from an entry index built once; a table view is attached, as on
// screen. The baseline fills the same cells by scanning every entry for every cell. The goal is
// one frame (16 ms). Run with QT_QPA_PLATFORM=offscreen.

#include "screens/timetable/timetable_grid.h"
#include "screens/timetable/timetable_rules.h"

#include <QElapsedTimer>
#include <QTest>

using namespace qb;

class BenchTimetableGrid : public QObject
{
    Q_OBJECT

    static constexpr int kClasses = 60;
    static constexpr int kPeriods = 20;
    static constexpr int kEntries = 5'000;
    static constexpr qint64 kShown = 17;

    std::vector<Json> periods;
    std::vector<Json> entries;
    const QStringList custom{QStringLiteral("Activity Day"), QStringLiteral("Exam Day")};
    const QStringList hidden;

    static QString time(int minutes) { return timetable::minutesToTime(minutes); }

    void rebuild(TimetableGridModel &model) const
    {
        std::vector<Json> columns = timetable::visiblePeriods(periods, kShown);
        const QStringList days = timetable::timetableDays(custom, hidden, entries, kShown);
        model.setGrid(days, std::move(columns), entries, kShown);
    }

    // The same cells, each found by a scan of every entry.
    int scanned() const
    {
        const std::vector<Json> columns = timetable::visiblePeriods(periods, kShown);
        const QStringList days = timetable::timetableDays(custom, hidden, entries, kShown);
        int filled = 0;
        for (const QString &day : days) {
            for (const Json &period : columns)
                filled += timetable::entryFor(entries, kShown, day, period) != nullptr;
        }
        return filled;
    }

private slots:
    void initTestCase()
    {
        const QStringList days = timetable::standardDays() + custom;
        for (int c = 1; c <= kClasses; ++c) {
            for (int p = 0; p < kPeriods; ++p) {
                periods.push_back(Json{{"id", c * 100 + p}, {"name", "Period " + std::to_string(p + 1)},
                                       {"start_time", ss(time(480 + p * 30))}, {"end_time", ss(time(505 + p * 30))},
                                       {"sort_order", p + 1}, {"class_id", c}});
            }
        }
        timetable::sortPeriods(periods);
        // The shown class has every cell filled; the rest of the school shares the other entries.
        int id = 1;
        for (const QString &day : days) {
            for (int p = 0; p < kPeriods; ++p)
                entries.push_back(Json{{"id", id++}, {"class_id", kShown}, {"weekday", ss(day)},
                                       {"start_time", ss(time(480 + p * 30)) + ":00"}, {"end_time", ss(time(505 + p * 30))},
                                       {"subject", "Subject " + std::to_string(p)}, {"teacher_name", "Teacher - Subject"}});
        }
        while (int(entries.size()) < kEntries) {
            const int n = id++;
            entries.push_back(Json{{"id", n}, {"class_id", n % kClasses + 1 == kShown ? 1 : n % kClasses + 1},
                                   {"weekday", ss(days.at(n % days.size()))}, {"start_time", ss(time(480 + (n % kPeriods) * 30))},
                                   {"end_time", ss(time(505 + (n % kPeriods) * 30))}, {"subject", "Maths"}, {"teacher_name", "Priya"}});
        }
    }

    void rebuildWithView()
    {
        TimetableGridModel model;
        TimetableGridView view;
        view.setModel(&model);
        view.resize(1200, 640);
        QBENCHMARK {
            rebuild(model);
        }
        QCOMPARE(model.rowCount(), 8);
        QCOMPARE(model.columnCount(), kPeriods);
    }

    // The parts of a rebuild.
    void partColumns()
    {
        QBENCHMARK {
            QVERIFY(timetable::visiblePeriods(periods, kShown).size() == size_t(kPeriods));
        }
    }
    void partRows()
    {
        QBENCHMARK {
            QVERIFY(timetable::timetableDays(custom, hidden, entries, kShown).size() == 8);
        }
    }
    void partIndex()
    {
        QBENCHMARK {
            QVERIFY(!timetable::EntryIndex(entries, kShown).isEmpty());
        }
    }

    void baselineScanPerCell()
    {
        int filled = 0;
        QBENCHMARK {
            filled = scanned();
        }
        QCOMPARE(filled, 8 * kPeriods);
    }

    // Both side by side, as a ratio.
    void ratio()
    {
        TimetableGridModel model;
        constexpr int kRuns = 20;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kRuns; ++i)
            rebuild(model);
        const double indexed = double(timer.nsecsElapsed()) / kRuns / 1e6;
        timer.restart();
        int filled = 0;
        for (int i = 0; i < kRuns; ++i)
            filled += scanned();
        const double scan = double(timer.nsecsElapsed()) / kRuns / 1e6;
        qInfo("rebuild %.3f ms, scan per cell %.3f ms, ratio %.1f (goal: under 16 ms)", indexed, scan, scan / indexed);
        QVERIFY(filled > 0);
    }
};

QTEST_MAIN(BenchTimetableGrid)
#include "bench_timetable_grid.moc"
