// The dashboards' shared pieces: the width-to-columns rule, the action grid and its tiles, the
// statistics grid and its cards, the page margins, the descriptions and the number reading.
#include "screens/home/dashboard_grids.h"

#include "support/environment.h"
#include "core/app_theme.h"
#include "widgets/elided_label.h"
#include "widgets/icon_tile.h"

#include <QTest>

using namespace qb;

namespace {

// Labels count up from "Tool 0", so tiles differ only by label; a count of 0 gives an empty list.
QList<DashboardAction> actions(int count)
{
    QList<DashboardAction> list;
    for (int i = 0; i < count; ++i)
        list << DashboardAction{QStringLiteral("Tool %1").arg(i), 0xE927, Qt::blue, Qt::white, QStringLiteral("/fees")};
    return list;
}

// The value of each record is its own index as text, so with the counts used here it is one digit
// and needs no shrinking.
QList<StatRecord> stats(int count)
{
    QList<StatRecord> list;
    for (int i = 0; i < count; ++i)
        list << StatRecord{QStringLiteral("Figure %1").arg(i), QString::number(i), 0xEA03, Qt::blue, Qt::white};
    return list;
}

} // namespace

// Qt Test runs each slot once per row of the slot named the same with _data added, and a slot
// without one runs once.
class DashboardGridsTest : public QObject
{
    Q_OBJECT

private slots:
    // Rows sit on both sides of each limit (1024, 768 and 540), so a limit that moves by one pixel
    // fails here. The row height changes only with the last step: 112 for two columns or more, 86
    // for a single one. Widths are written as 1280.0 because Qt Test checks each value's type
    // against its column, and a plain 1280 would be an int.
    void actionGridBreakpoints_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rowHeight");
        QTest::newRow("1280") << 1280.0 << 4 << 112;
        QTest::newRow("1024") << 1024.0 << 4 << 112;
        QTest::newRow("1023") << 1023.0 << 3 << 112;
        QTest::newRow("768") << 768.0 << 3 << 112;
        QTest::newRow("767") << 767.0 << 2 << 112;
        QTest::newRow("540") << 540.0 << 2 << 112;
        QTest::newRow("539") << 539.0 << 1 << 86;
        QTest::newRow("0") << 0.0 << 1 << 86;
    }
    void actionGridBreakpoints()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(int, rowHeight);
        QCOMPARE(DashboardActionGrid::columnsFor(width), columns);
        QCOMPARE(DashboardActionGrid::rowHeightFor(width), rowHeight);
    }

    // The 719.5 row shows that the width is compared unrounded: rounded up to 720 it would get
    // four columns instead of three. Even at 200 this grid keeps two columns, unlike the action
    // grid.
    void statsGridBreakpoints_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rowHeight");
        QTest::newRow("720") << 720.0 << 4 << 120;
        QTest::newRow("719.5") << 719.5 << 3 << 120;
        QTest::newRow("520") << 520.0 << 3 << 120;
        QTest::newRow("519") << 519.0 << 2 << 124;
        QTest::newRow("200") << 200.0 << 2 << 124;
    }
    void statsGridBreakpoints()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(int, rowHeight);
        QCOMPARE(StatsGrid::columnsFor(width), columns);
        QCOMPARE(StatsGrid::rowHeightFor(width), rowHeight);
    }

    // With no limits listed, the fallback (2) is returned whatever the width. A width of 600
    // passes both 100 and 500, so the entry listed first decides; callers that want the widest
    // match must list the limits from wide to narrow. 99.9 reaches neither limit and gets the
    // fallback 1.
    void responsiveColumnsTakesTheFirstMatch()
    {
        QCOMPARE(responsiveColumns({}, 2, 5000), 2);
        QCOMPARE(responsiveColumns({{100, 5}, {500, 9}}, 1, 600), 5); // list order, not the widest
        QCOMPARE(responsiveColumns({{500, 9}, {100, 5}}, 1, 99.9), 1);
    }

    // The grid as laid out: tiles row by row, 10 apart, the grid as high as its rows.
    void actionGridLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rowHeight");
        QTest::newRow("540: two columns") << 540 << 2 << 112;
        QTest::newRow("539: one column") << 539 << 1 << 86;
        QTest::newRow("1024: four columns") << 1024 << 4 << 112;
    }
    void actionGridLayout()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, rowHeight);
        DashboardActionGrid grid(actions(5));
        // Division rounded up: five tiles in two columns give (5 + 1) / 2 = 3 rows, so the height
        // is 3 * 112 + 2 * 10 = 356. One column gives 5 * 86 + 4 * 10 = 470.
        const int rows = (5 + columns - 1) / columns;
        QCOMPARE(grid.heightForWidth(width), rows * rowHeight + (rows - 1) * 10);
        // The grid is a window of its own here, so nothing else sets its height; it gets exactly
        // the height it asks for, and the rows are neither stretched nor squeezed. Positions are
        // read only once the window is exposed, when the layout has been applied.
        grid.resize(width, grid.heightForWidth(width));
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QList<DashboardActionCard *> cards = grid.cards();
        QCOMPARE(cards.size(), 5);
        QCOMPARE(cards.at(0)->height(), rowHeight);
        QCOMPARE(cards.at(0)->geometry().left(), 0);
        if (columns > 1) {
            QCOMPARE(cards.at(1)->geometry().top(), 0);
            // QRect::right() is the last pixel inside the tile (left + width - 1), so 1 is added
            // to reach its edge before the gap of 10.
            QCOMPARE(cards.at(1)->geometry().left(), cards.at(0)->geometry().right() + 1 + 10);
        } else {
            QCOMPARE(cards.at(1)->geometry().top(), rowHeight + 10);
            QCOMPARE(cards.at(1)->width(), width);
        }
        // The tile at index columns is the first of the second row: 2, 1 or 4 for the widths
        // above. The modulo keeps the index within the five tiles if a row with five columns is
        // added, where tile 0 at top 0 would be checked instead.
        QCOMPARE(cards.at(columns % 5)->geometry().top(), columns < 5 ? rowHeight + 10 : 0);
    }

    void aTileIsCompactBelow170()
    {
        // 170 itself is still a full tile; the limit is exclusive and takes fractions.
        QVERIFY(!DashboardActionCard::isCompactWidth(170));
        QVERIFY(DashboardActionCard::isCompactWidth(169.9));
        DashboardActionCard card(actions(1).first());
        card.resize(170, 112);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QVERIFY(!card.isCompact());
        QCOMPARE(card.descriptionMaxLines(), 4);
        // The card is already visible when it shrinks, so the check polls until the compact state
        // has followed the resize. The description limit and the icon size are read only after
        // that.
        card.resize(169, 112);
        QTRY_VERIFY(card.isCompact());
        QCOMPARE(card.descriptionMaxLines(), 2);
        QVERIFY(card.iconSquare()->width() < 46);
    }

    void descriptions_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("description");
        QTest::newRow("Announcements") << "Announcements" << "Share important school updates.";
        QTest::newRow("Fee Overview") << "Fee Overview" << "Track fees and payments.";
        QTest::newRow("DateSheet") << "DateSheet" << "Manage examination schedules.";
        QTest::newRow("Student Insights") << "Student Insights" << "View student learning insights.";
        // Labels are looked up by exact text. One that is not in the table, or differs only in
        // capitals, gets the general sentence rather than an empty text.
        QTest::newRow("not in the table") << "Section Management" << "Open this school tool.";
        QTest::newRow("exact case") << "gallery" << "Open this school tool.";
    }
    void descriptions()
    {
        QFETCH(QString, label);
        QFETCH(QString, description);
        QCOMPARE(dashboardToolDescription(label), description);
        // The tile must show what the lookup returns, so both are held to the same expected text.
        DashboardActionCard card(DashboardAction{label, 0xE927, Qt::blue, Qt::white, QStringLiteral("/fees")});
        QCOMPARE(card.description(), description);
    }

    void statsGridLayout()
    {
        // No cards must mean no height. The rows-and-gaps sum used for a filled grid would give
        // -10 for zero rows, so the empty grid needs its own case.
        StatsGrid empty;
        QCOMPARE(empty.heightForWidth(800), 0);
        StatsGrid grid(stats(4));
        QCOMPARE(grid.heightForWidth(720), 120);
        // Width 519 gives two columns, so four cards fill two rows: 2 * 124 + 10 = 258. At 720 all
        // four fit in one row and no gap is added.
        QCOMPARE(grid.heightForWidth(519), 2 * 124 + 10);
        grid.resize(519, grid.heightForWidth(519));
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.cards().at(2)->geometry().top(), 124 + 10);
        QCOMPARE(grid.cards().at(1)->geometry().left(), grid.cards().at(0)->geometry().right() + 1 + 10);
    }

    // A long value stays on one line and is drawn smaller; a short one keeps 18.
    void aLongValueShrinksToFit()
    {
        StatCard shortValue(StatRecord{QStringLiteral("Students"), QStringLiteral("42"), 0xEA03, Qt::blue, Qt::white});
        shortValue.resize(120, 120);
        shortValue.show();
        QCOMPARE(shortValue.valuePixelSize(), 18);
        StatCard longValue(StatRecord{QStringLiteral("Students"), QStringLiteral("1234567890"), 0xEA03, Qt::blue, Qt::white});
        longValue.resize(80, 120);
        longValue.show();
        QVERIFY(QTest::qWaitForWindowExposed(&longValue));
        QVERIFY(longValue.valuePixelSize() < 18);
        // The font is rebuilt from the size the card chose, at weight 800, so the measured width
        // is that of the drawn digits. They must fit in 80 - 16 = 64 pixels.
        QFont font = TextStyle{longValue.valuePixelSize(), 800, {}}.font();
        QVERIFY(QFontMetrics(font).horizontalAdvance(QStringLiteral("1234567890")) <= 80 - 16);
        // The label: at most 96 wide, two lines.
        StatCard label(StatRecord{QStringLiteral("A label long enough to need more than two lines of text"), QStringLiteral("1"),
                                  0xEA03, Qt::blue, Qt::white});
        // The card is far wider than 96, so the bound checked below comes from the label's own
        // limit and not from a lack of room.
        label.resize(200, 120);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QVERIFY(label.labelText()->width() <= 96);
        QCOMPARE(label.labelText()->maxLines(), 2);
    }

    // Values are raw JSON, so "3.5" within quotes is a text and 42 without them a number. Numeric
    // texts are read after trimming blanks; words, null and booleans give 0, and true is not read
    // as 1.
    void numValue_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<double>("number");
        QTest::newRow("42") << QByteArray("42") << 42.0;
        QTest::newRow("text 3.5") << QByteArray(R"("3.5")") << 3.5;
        QTest::newRow("text 7 with blanks") << QByteArray(R"(" 7 ")") << 7.0;
        QTest::newRow("empty text") << QByteArray(R"("")") << 0.0;
        QTest::newRow("null") << QByteArray("null") << 0.0;
        QTest::newRow("a word") << QByteArray(R"("lots")") << 0.0;
        QTest::newRow("true") << QByteArray("true") << 0.0;
        QTest::newRow("false") << QByteArray("false") << 0.0;
    }
    void numValue()
    {
        QFETCH(QByteArray, value);
        QFETCH(double, number);
        // The result is dereferenced at once, so each row must hold valid JSON.
        const Json parsed = *parseJson(value);
        // The qb:: prefix is needed because this slot has the same name and would hide the
        // function under test. A null pointer reads as 0, just as a JSON null does.
        QCOMPARE(qb::numValue(&parsed), number);
        QCOMPARE(qb::numValue(nullptr), 0.0);
    }

    // QMargins takes left, top, right, bottom: from 900 on, the sides get 28, the top 24 and the
    // bottom 32.
    void dashboardPadding_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QMargins>("margins");
        QTest::newRow("900: desktop") << 900 << QMargins(28, 24, 28, 32);
        QTest::newRow("899") << 899 << QMargins(16, 14, 16, 24);
    }
    void dashboardPadding()
    {
        QFETCH(int, width);
        QFETCH(QMargins, margins);
        QCOMPARE(qb::dashboardPadding(width), margins);
    }
};

QB_TEST_MAIN(DashboardGridsTest)
#include "test_dashboard_grids.moc"
