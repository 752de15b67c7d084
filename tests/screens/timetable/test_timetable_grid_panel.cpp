// The class timetable's grid panel on its own, given a board as its screen gives it: what a
// click on a cell, a day's heading or a period's heading names (the day and the period the
// user sees there, a custom row and a hidden day included), that a viewer's clicks name
// nothing, the summary figures, and the empty panel's offer, which follows the manager flag
// while it is shown.
#include "screens/screen_fixture.h"
#include "screens/timetable/timetable_board.h"
#include "screens/timetable/timetable_grid.h"
#include "screens/timetable/timetable_grid_panel.h"
#include "screens/timetable/timetable_parts.h"
#include "screens/timetable/timetable_rules.h"
#include "support/environment.h"
#include "widgets/server_state.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

Json period(int id, const char *name, const char *start, const char *end, int order, int classId)
{
    return Json{{"id", id}, {"name", name}, {"start_time", start}, {"end_time", end}, {"sort_order", order}, {"class_id", classId}};
}

// Class 5 with two periods and an entry on Monday; class 6 has one period. The periods are in
// period order, as the screen keeps them.
TimetableBoard board()
{
    TimetableBoard b;
    b.classes = {Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}}, Json{{"id", 6}, {"name", "Class 6"}}};
    b.periods = {period(2, "Period 2", "08:40", "09:20", 2, 5), period(1, "Period 1", "08:00", "08:40", 1, 5),
                 period(3, "First", "09:00", "09:45", 1, 6)};
    timetable::sortPeriods(b.periods);
    b.entries = {Json{{"id", 11}, {"class_id", 5}, {"weekday", "Monday"}, {"start_time", "08:00"}, {"end_time", "08:40"}, {"subject", "Maths"}}};
    b.selectedClassId = 5;
    return b;
}

void clickHeading(TimetableHeaderView *header, int section)
{
    const int at = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
    const QPoint point = header->orientation() == Qt::Horizontal ? QPoint(at, header->height() / 2) : QPoint(header->width() / 2, at);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, point);
}

QString nameOf(const Json &record)
{
    return QString::fromStdString(record.value("name", std::string()));
}

// What the panel's clicks named: "day / period" per cell, the day per day heading, the
// period's name per period heading.
struct Clicks
{
    explicit Clicks(TimetableGridPanel *panel)
    {
        QObject::connect(panel, &TimetableGridPanel::cellClicked, panel,
                         [this](const QString &day, const Json &p) { cells << day + QStringLiteral(" / ") + nameOf(p); });
        QObject::connect(panel, &TimetableGridPanel::dayClicked, panel, [this](const QString &day) { days << day; });
        QObject::connect(panel, &TimetableGridPanel::periodClicked, panel, [this](const Json &p) { periods << nameOf(p); });
    }
    QStringList cells, days, periods;
};

} // namespace

class TimetableGridPanelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TimetableGridPanel> panel;

    TimetableGridPanel *shown(const TimetableBoard &b, bool manage)
    {
        panel = std::make_unique<TimetableGridPanel>();
        panel->resize(1100, 700);
        panel->present(b, manage);
        panel->show();
        return QTest::qWaitForWindowExposed(panel.get()) ? panel.get() : nullptr;
    }

    QPoint cellCentre(int row, int column) const
    {
        return panel->grid()->visualRect(panel->model()->index(row, column)).center();
    }

private slots:
    void cleanup() { panel.reset(); }

    void aClickNamesWhatItShows_data()
    {
        QTest::addColumn<QStringList>("custom");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("periodName");
        QTest::newRow("the first cell") << QStringList{} << QStringList{} << 0 << 0 << "Monday" << "Period 1";
        QTest::newRow("a later column") << QStringList{} << QStringList{} << 2 << 1 << "Wednesday" << "Period 2";
        QTest::newRow("past a hidden day") << QStringList{} << QStringList{"Monday"} << 0 << 1 << "Tuesday" << "Period 2";
        QTest::newRow("a custom row") << QStringList{"Sunday Club"} << QStringList{} << 6 << 0 << "Sunday Club" << "Period 1";
    }
    void aClickNamesWhatItShows()
    {
        QFETCH(QStringList, custom);
        QFETCH(QStringList, hidden);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, day);
        QFETCH(QString, periodName);
        TimetableBoard b = board();
        b.customDays = custom;
        b.hiddenDays = hidden;
        QVERIFY(shown(b, true));
        Clicks seen(panel.get());
        panel->grid()->scrollTo(panel->model()->index(row, column));
        QTest::mouseClick(panel->grid()->viewport(), Qt::LeftButton, {}, cellCentre(row, column));
        QTRY_COMPARE(seen.cells, QStringList{day + QStringLiteral(" / ") + periodName});
        clickHeading(panel->grid()->dayHeader(), row);
        QTRY_COMPARE(seen.days, QStringList{day});
        clickHeading(panel->grid()->periodHeader(), column);
        QTRY_COMPARE(seen.periods, QStringList{periodName});
    }

    void aViewersClicksNameNothing()
    {
        QVERIFY(shown(board(), false));
        Clicks seen(panel.get());
        QTest::mouseClick(panel->grid()->viewport(), Qt::LeftButton, {}, cellCentre(0, 0));
        clickHeading(panel->grid()->dayHeader(), 0);
        clickHeading(panel->grid()->periodHeader(), 0);
        // The test's clicks are delivered at once, so every signal they could cause has come.
        QCOMPARE(seen.cells + seen.days + seen.periods, QStringList{});
        QVERIFY(!panel->findChild<QWidget *>(QStringLiteral("timetableRowTool"))->isVisible());
    }

    void theSummary()
    {
        QVERIFY(shown(board(), true));
        QCOMPARE(panel->findChild<TimetablePickerTile *>(QStringLiteral("timetableClassField"))->value(), QStringLiteral("Class 5 - A"));
        QCOMPARE(panel->findChild<TimetableMetricPill *>(QStringLiteral("timetablePeriods"))->value(), QStringLiteral("2"));
        QCOMPARE(panel->findChild<TimetableMetricPill *>(QStringLiteral("timetableFilled"))->value(), QStringLiteral("1"));
        QSignalSpy rows(panel.get(), &TimetableGridPanel::rowToolClicked);
        QSignalSpy columns(panel.get(), &TimetableGridPanel::columnToolClicked);
        QSignalSpy classes(panel.get(), &TimetableGridPanel::classFieldTapped);
        click(panel->findChild<QWidget *>(QStringLiteral("timetableRowTool")));
        click(panel->findChild<QWidget *>(QStringLiteral("timetableColumnTool")));
        click(panel->findChild<QWidget *>(QStringLiteral("timetableClassField")));
        QCOMPARE(rows.count(), 1);
        QCOMPARE(columns.count(), 1);
        QCOMPARE(classes.count(), 1);
    }

    // A role change while the empty panel shows replaces its offer in place.
    void theEmptyPanelFollowsTheManagerFlag()
    {
        TimetableBoard b = board();
        b.selectedClassId = 7;
        QVERIFY(shown(b, false));
        auto *empty = panel->findChild<ServerState *>(QStringLiteral("timetableNoPeriods"));
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(empty->actionButton()->text(), QStringLiteral("Refresh"));
        QSignalSpy refresh(panel.get(), &TimetableGridPanel::refreshRequested);
        QSignalSpy setup(panel.get(), &TimetableGridPanel::setupRequested);
        click(empty->actionButton());
        QCOMPARE(refresh.count(), 1);

        panel->present(b, true);
        empty = panel->findChild<ServerState *>(QStringLiteral("timetableNoPeriods"));
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(empty->actionButton()->text(), QStringLiteral("Setup periods"));
        click(empty->actionButton());
        QCOMPARE(setup.count(), 1);
        QCOMPARE(refresh.count(), 1);
    }
};

QB_TEST_MAIN(TimetableGridPanelTest)
#include "test_timetable_grid_panel.moc"
