/*
 * Builds the content of each analytics tab from its reply and manages when that happens.
 * AnalyticsTabView::start hands a load to the LoadingPage; the reply is stored and marked stale,
 * then built at once if the tab is visible, or on its next showing. Building goes through
 * buildTabContent, which picks one function per tab, and these stack cards, charts and rows into a
 * Column. Figures and labels are read through the analytics helpers, so a missing number shows as
 * zero, while a section whose list is missing or empty is left out.
 */
#include "screens/console/analytics_tabs.h"

#include "core/app_theme.h"
#include "core/number_text.h"
#include "screens/console/analytics_chart_plans.h"
#include "screens/console/analytics_format.h"
#include "screens/console/analytics_views.h"
#include "screens/console/console_widgets.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/server_state.h"
#include "widgets/shimmer_loading.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace qb {

namespace {

constexpr char32_t kBarChartIcon = 0xE91A;
constexpr char32_t kDollarIcon = 0xE957;
constexpr char32_t kTickCircleIcon = 0xE92B;
constexpr char32_t kAwardIcon = 0xE919;
constexpr char32_t kPeopleIcon = 0xEA03;
constexpr char32_t kBriefcaseIcon = 0xE926;
constexpr char32_t kCreditCardIcon = 0xE951;
constexpr char32_t kWarningIcon = 0xE904;
constexpr char32_t kPersonIcon = 0xEA02;

// Caps the class-wise fee rows, the defaulters and the top students; the other lists show every
// row.
constexpr int kListLimit = 10;
constexpr int kGridMaxColumn = 260;
constexpr int kGridSpacing = 12;

// tabInfo indexes this table with the key's integer value, so the rows must stay in the enum's
// order. The third column forms object names such as "feesTab" and "feesContent", and the last is
// the number of cards the loading placeholder gets.
const TabInfo kTabs[] = {
    {TabKey::overview, "Overview", "overview", "Could not load overview", kBarChartIcon, 4},
    {TabKey::fees, "Fees", "fees", "Could not load fee analytics", kDollarIcon, 4},
    {TabKey::attendance, "Attendance", "attendance", "Could not load attendance", kTickCircleIcon, 4},
    {TabKey::payroll, "Payroll", "payroll", "Could not load payroll data", kDollarIcon, 3},
    {TabKey::academic, "Academic", "academic", "Could not load academic data", kAwardIcon, 3},
};

QColor rgb(QRgb value)
{
    return QColor::fromRgba(value);
}

// A value shown as sent: its text form, "0" when there is none.
QString asSent(const Json &reply, std::string_view key)
{
    const Json *value = json::find(reply, key);
    return json::isNone(value) ? QStringLiteral("0") : json::text(value);
}

// Cuts the fraction off instead of rounding, so 92.9 gives "92". The fixed form avoids an exponent
// for large values and a conversion to an integer type.
QString whole(double value)
{
    return QString::number(std::trunc(value), 'f', 0);
}

// The column of a tab: sections with their titles, rows of cards and the spaces between them.
class Column
{
public:
    explicit Column(QWidget *page) : m_page(page), m_layout(new QVBoxLayout(page))
    {
        m_layout->setContentsMargins(16, 16, 16, 16);
        // With no spacing of its own the layout leaves every vertical gap to space(), so a caller
        // must ask for each one.
        m_layout->setSpacing(0);
    }

    QWidget *page() const { return m_page; }
    void add(QWidget *widget) { m_layout->addWidget(widget); }
    void space(int height) { m_layout->addSpacing(height); }
    void title(const QString &text)
    {
        add(makeSectionTitle(text, m_page));
        space(8);
    }
    // Cards side by side, each an equal share of the width, 10 apart.
    void row(std::initializer_list<QWidget *> cards)
    {
        auto *line = new QHBoxLayout;
        line->setSpacing(10);
        for (QWidget *card : cards)
            line->addWidget(card, 1);
        // The cards have no parent until this call: adding the row to the page's layout makes them
        // children of the page, which then owns them.
        m_layout->addLayout(line);
    }
    // To be called once, after the last section: the stretch takes up the spare height and keeps
    // the content at the top of a tall window.
    void finish() { m_layout->addStretch(1); }

private:
    QWidget *m_page;
    QVBoxLayout *m_layout;
};

// The overview's statistic cards: columns at most 260 wide, each card 1.5 times as wide as high.
class StatGrid : public QWidget
{
public:
    explicit StatGrid(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("statGrid"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The height follows from the width, so the surrounding layout has to ask heightForWidth
        // rather than rely on a fixed hint.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Takes ownership of the card but does not place it; resizeEvent does that. Add the cards
    // before the grid is laid out, as overview does.
    void addCard(QWidget *card)
    {
        card->setParent(this);
        m_cards << card;
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const Geometry g = geometryFor(width);
        // Division rounded up: 4 cards in 3 columns give (4 + 3 - 1) / 3 = 2 rows. At a width of
        // 600 each card is 128 high, so the grid needs 2 * 128 + 12 = 268.
        const auto rows = (m_cards.size() + g.columns - 1) / g.columns;
        return int(rows * g.height + std::max<qsizetype>(0, rows - 1) * kGridSpacing);
    }
    // The hint is for a width of 1040, which gives four columns and so a single row for the four
    // overview cards.
    QSize sizeHint() const override { return {4 * kGridMaxColumn, heightForWidth(4 * kGridMaxColumn)}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const Geometry g = geometryFor(width());
        for (qsizetype i = 0; i < m_cards.size(); ++i) {
            const auto column = i % g.columns;
            const auto line = i / g.columns;
            // Each position is computed from the index and cut to whole pixels only here, so the
            // lost fractions do not add up along a row.
            m_cards[i]->setGeometry(int(column * (g.width + kGridSpacing)), int(line * (g.height + kGridSpacing)),
                                    int(g.width), int(g.height));
        }
    }

private:
    struct Geometry
    {
        qsizetype columns;
        double width;
        double height;
    };
    // Both heightForWidth and resizeEvent use this, so the height asked for always matches the
    // cards as placed.
    static Geometry geometryFor(int width)
    {
        // A width of 600 gives 600 / 272 = 2.2, rounded up to 3 columns, with cells of (600 - 24)
        // / 3 = 192 and a height of 128. The lower bound of 1 keeps a width of 0 from leading to a
        // division by zero.
        const auto columns = std::max<qsizetype>(1, qsizetype(std::ceil(double(width) / (kGridMaxColumn + kGridSpacing))));
        const double cell = (width - double(columns - 1) * kGridSpacing) / double(columns);
        return {columns, cell, cell / 1.5};
    }

    QList<QWidget *> m_cards;
};

// The two counts are shown as the reply sends them, while money and the rate pass through toNum
// and so read as zero when missing. The first four cards share the grid; payroll expense and
// pending fees each take the full width below it.
void overview(Column &c, const Json &reply)
{
    auto *grid = new StatGrid(c.page());
    grid->addCard(new AnalyticsStatCard(kPeopleIcon, QStringLiteral("Students"), asSent(reply, "total_students"), rgb(0xFF6366F1)));
    grid->addCard(new AnalyticsStatCard(kBriefcaseIcon, QStringLiteral("Teachers"), asSent(reply, "total_teachers"), rgb(0xFF22C55E)));
    grid->addCard(new AnalyticsStatCard(kDollarIcon, QStringLiteral("Fee Collected"),
                               analytics::formatCurrency(json::find(reply, "fee_collected")), rgb(0xFF3B82F6)));
    grid->addCard(new AnalyticsStatCard(kTickCircleIcon, QStringLiteral("Attendance"), percentOneDecimal(analytics::toNum(reply, "attendance_rate")),
                               rgb(0xFF14B8A6)));
    c.add(grid);
    c.space(16);
    c.add(new AnalyticsStatCard(kCreditCardIcon, QStringLiteral("Payroll Expense (this month)"),
                       analytics::formatCurrency(json::find(reply, "payroll_expense")), rgb(0xFF8B5CF6)));
    c.space(16);
    c.add(new AnalyticsStatCard(kWarningIcon, QStringLiteral("Pending Fees"), analytics::formatCurrency(json::find(reply, "fee_pending")),
                       rgb(analytics::kRed)));
}

// One label per row, in row order and without skipping any, so that a label's index matches the
// figure that figures() reads from the same rows.
QStringList cutLabels(const qb::JsonList &rows, std::string_view key, int maxChars)
{
    QStringList labels;
    for (const Json &row : rows)
        labels << analytics::cutLabel(json::text(json::find(row, key)), maxChars);
    return labels;
}

// A row without a usable number still adds a 0; leaving it out would shift the later values away
// from their labels.
std::vector<double> figures(const qb::JsonList &rows, std::string_view key)
{
    std::vector<double> values;
    for (const Json &row : rows)
        values.push_back(analytics::toNum(row, key));
    return values;
}

// Draws the donut and its legend from an object that maps a mode's name to its amount. The caller
// makes sure that it is a non-empty object. One pass fills both, so the order and the colours of
// the slices and the legend agree.
QWidget *paymentModes(const Json &modes)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("paymentModes"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    std::vector<analytics::PieEntry> entries;
    auto *legend = new QVBoxLayout;
    legend->setSpacing(0);
    legend->addStretch(1);
    qsizetype index = 0;
    // The index only counts members to choose a colour; from the ninth mode on the palette starts
    // again.
    for (auto it = modes.begin(); it != modes.end(); ++it, ++index) {
        const QString name = qs(it.key());
        const double amount = analytics::toNum(&it.value());
        const QColor color = analytics::paletteColor(index);
        entries.push_back({name, amount, color});
        legend->addWidget(new LegendEntry(color, name + QStringLiteral(": ") + analytics::formatCurrency(amount), LegendEntry::kPie),
                          0, Qt::AlignLeft);
    }
    // Together with the stretch added before the loop this centres the legend vertically beside
    // the donut.
    legend->addStretch(1);
    QWidget *donut = analytics::donutChart(entries);
    donut->setObjectName(QStringLiteral("paymentModeChart"));
    line->addWidget(donut, 1);
    // Adding the legend's layout to the row's layout also gives the legend entries their parent;
    // until then they have none.
    line->addLayout(legend);
    return row;
}

// Shared by the defaulters and the top students: the title is the row's name or the given
// fallback, the line below it the class name, or empty without one.
PersonRow *personRow(PersonRow::Avatar avatar, const Json &row, const QString &fallbackTitle, const QString &trailing,
                     const QColor &trailingColor, int trailingSize)
{
    return new PersonRow(std::move(avatar), json::textOf(row, {"name"}, fallbackTitle), json::textOf(row, {"class_name"}, QString()),
                         trailing, trailingColor, trailingSize);
}

// The three cards always appear, with "₹0" for a missing amount. Each section below them depends
// on its own part of the reply, so one absent list does not affect the others.
void fees(Column &c, const Json &reply)
{
    c.row({new MiniCard(QStringLiteral("This Month"), analytics::formatCurrency(json::find(reply, "collected_this_month")), rgb(analytics::kGreen)),
           new MiniCard(QStringLiteral("Pending"), analytics::formatCurrency(json::find(reply, "total_pending")), rgb(analytics::kAmber)),
           new MiniCard(QStringLiteral("Overdue"), analytics::formatCurrency(json::find(reply, "total_overdue")), rgb(analytics::kRed))});
    c.space(20);

    // Entries that are not objects are dropped here, once, so values, colours and labels below all
    // have the length of this list.
    const qb::JsonList trend = analytics::toListMap(json::find(reply, "monthly_trend"));
    if (!trend.empty()) {
        c.title(QStringLiteral("Monthly Collection Trend"));
        analytics::BarChartPlan plan;
        plan.values = figures(trend, "total");
        plan.colors.assign(trend.size(), rgb(0xFF3B82F6));
        // A fifth of headroom above the tallest bar: a largest total of 50,000 gives a top of
        // 60,000.
        plan.top = 1.2 * analytics::maxOfKey(trend);
        plan.rodWidth = 16;
        plan.labels = cutLabels(trend, "month", 3);
        plan.labelSize = 10;
        // The axis gets the short form and the tip the full one: 150,000 reads "₹1.5L" on the axis
        // and "₹1,50,000" in the tip.
        plan.valueText = [](double v) { return analytics::shortCurrency(v); };
        plan.tipText = [](double v) { return analytics::formatCurrency(v); };
        QWidget *chart = analytics::barChart(plan);
        chart->setObjectName(QStringLiteral("feeTrendChart"));
        c.add(new ChartCard(220, chart));
        c.space(20);
    }

    const Json *modes = json::find(reply, "payment_modes");
    // The payment modes come as an object, not as a list, so toListMap does not fit; anything but
    // a non-empty object leaves the section out.
    if (modes && modes->is_object() && !modes->empty()) {
        c.title(QStringLiteral("Payment Mode Distribution"));
        c.add(new ChartCard(200, paymentModes(*modes)));
        c.space(20);
    }

    const qb::JsonList classes = analytics::toListMap(json::find(reply, "class_wise"));
    if (!classes.empty()) {
        c.title(QStringLiteral("Class-wise Collection"));
        // Taken over all classes, not just the ten shown, so the rows are scaled against the
        // school's largest total even when that class is further down the list.
        const double max = analytics::maxOfKey(classes);
        for (std::size_t i = 0; i < classes.size() && i < kListLimit; ++i)
            c.add(new ProgressRow(json::textOf(classes[i], {"class_name"}, QStringLiteral("Unknown")), analytics::toNum(classes[i], "total"),
                                  max, rgb(analytics::kGreen)));
        c.space(20);
    }

    const qb::JsonList defaulters = analytics::toListMap(json::find(reply, "defaulters"));
    if (!defaulters.empty()) {
        c.title(QStringLiteral("Top Fee Defaulters"));
        // The rows keep the order of the reply; nothing is sorted here, so the first ten entries
        // are the ones shown.
        for (std::size_t i = 0; i < defaulters.size() && i < kListLimit; ++i) {
            // This avatar carries an icon and an empty text; the ranked students below do the
            // reverse, with 0 for the icon and a number as text.
            const PersonRow::Avatar avatar{withOpacity(rgb(analytics::kRed), 0.15), rgb(analytics::kRed), kPersonIcon, {}};
            c.add(personRow(avatar, defaulters[i], QStringLiteral("Student"),
                            analytics::formatCurrency(json::find(defaulters[i], "due")), rgb(analytics::kRed), 13));
            c.space(8);
        }
    }
}

QWidget *todayPanel(double total, double present, double absent, double late)
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("todayPanel"));
    auto *line = new QHBoxLayout(panel);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    // Without a total the rate is 0, which avoids a division by zero. With 350 present of 400 it
    // is 87.5: the gauge gets the fraction 0.875 and the text shows the percentage. Late pupils
    // are not added to the present ones here.
    const double rate = total > 0 ? present / total * 100 : 0;
    line->addWidget(new RingGauge(rate / 100, percentOneDecimal(rate), rgb(analytics::kGreen)), 0, Qt::AlignVCenter);
    line->addSpacing(16);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addStretch(1);
    auto *totalLabel = new QLabel(QStringLiteral("Total: ") + whole(total));
    totalLabel->setObjectName(QStringLiteral("todayTotal"));
    setTextStyle(totalLabel, TextStyle{14, 600});
    column->addWidget(totalLabel);
    column->addSpacing(8);
    column->addWidget(new LegendEntry(rgb(analytics::kGreen), QStringLiteral("Present: ") + whole(present), LegendEntry::kDot));
    column->addWidget(new LegendEntry(rgb(analytics::kRed), QStringLiteral("Absent: ") + whole(absent), LegendEntry::kDot));
    column->addWidget(new LegendEntry(rgb(analytics::kAmber), QStringLiteral("Late: ") + whole(late), LegendEntry::kDot));
    column->addStretch(1);
    // This gives the labels and legend entries of the column their parent, the panel, as well as
    // the width left beside the gauge.
    line->addLayout(column, 1);
    return panel;
}

void attendance(Column &c, const Json &reply)
{
    const Json *found = json::find(reply, "today");
    // A missing "today", or one that is not an object, becomes an empty object: all four numbers
    // are then 0 and the day's cards and gauge still appear.
    const Json today = found && found->is_object() ? *found : Json::object();
    const double total = analytics::toNum(today, "total");
    const double present = analytics::toNum(today, "present");
    const double absent = analytics::toNum(today, "absent");
    const double late = analytics::toNum(today, "late");

    c.title(QStringLiteral("Today's Attendance"));
    c.row({new MiniCard(QStringLiteral("Present"), whole(present), rgb(analytics::kGreen)),
           new MiniCard(QStringLiteral("Absent"), whole(absent), rgb(analytics::kRed)),
           new MiniCard(QStringLiteral("Late"), whole(late), rgb(analytics::kAmber))});
    c.space(12);
    c.add(new ChartCard(180, todayPanel(total, present, absent, late)));
    c.space(20);

    const qb::JsonList trend = analytics::toListMap(json::find(reply, "monthly_trend"));
    if (!trend.empty()) {
        c.title(QStringLiteral("Monthly Attendance Trend"));
        analytics::LineChartPlan plan;
        plan.values = figures(trend, "percentage");
        plan.color = rgb(analytics::kGreen);
        plan.fillOpacity = 0.15;
        // Percentages get a fixed scale from 0 to 100, so the height of the line can be compared
        // between schools and months. The payroll chart leaves these fields at their defaults,
        // since money has no natural upper end.
        plan.fixedRange = true;
        plan.low = 0;
        plan.high = 100;
        plan.labels = cutLabels(trend, "month", 3);
        plan.valueText = [](double v) { return whole(v) + QLatin1Char('%'); };
        plan.valueWidth = 35;
        plan.tipText = [](double v) { return percentOneDecimal(v); };
        // Found through the namespace of its argument's type, qb::analytics, although the call
        // does not name it.
        QWidget *chart = lineChart(plan);
        chart->setObjectName(QStringLiteral("attendanceTrendChart"));
        c.add(new ChartCard(220, chart));
        c.space(20);
    }

    const qb::JsonList classes = analytics::toListMap(json::find(reply, "class_wise"));
    if (!classes.empty()) {
        c.title(QStringLiteral("Class-wise Attendance"));
        // Every class is listed here, without the limit of ten used for fees. The bar is measured
        // against 100, not against the best class, so a row's length is its attendance.
        for (const Json &row : classes) {
            const double percentage = analytics::toNum(row, "percentage");
            c.add(new ProgressRow(json::textOf(row, {"class_name"}, QStringLiteral("Unknown")), percentage, 100,
                                  analytics::attendanceColor(percentage), QStringLiteral("%")));
        }
    }
}

// Amounts in the first row of cards, batch counts in the second. The counts go through asSent, so
// they appear in the form the reply gives them, or "0" when there is none.
void payroll(Column &c, const Json &reply)
{
    c.row({new MiniCard(QStringLiteral("This Month"), analytics::formatCurrency(json::find(reply, "this_month")), rgb(0xFF6366F1)),
           new MiniCard(QStringLiteral("Last Month"), analytics::formatCurrency(json::find(reply, "last_month")), rgb(0xFF8B5CF6))});
    c.space(10);
    c.row({new MiniCard(QStringLiteral("Processed"), asSent(reply, "processed_batches"), rgb(analytics::kGreen)),
           new MiniCard(QStringLiteral("Pending"), asSent(reply, "pending_batches"), rgb(analytics::kAmber))});
    c.space(20);

    const qb::JsonList trend = analytics::toListMap(json::find(reply, "monthly_trend"));
    if (!trend.empty()) {
        c.title(QStringLiteral("Monthly Payroll Trend"));
        analytics::LineChartPlan plan;
        plan.values = figures(trend, "total");
        plan.color = rgb(0xFF6366F1);
        plan.fillOpacity = 0.12;
        plan.labels = cutLabels(trend, "month", 3);
        plan.valueText = [](double v) { return analytics::shortCurrency(v); };
        plan.tipText = [](double v) { return analytics::formatCurrency(v); };
        QWidget *chart = analytics::lineChart(plan);
        chart->setObjectName(QStringLiteral("payrollTrendChart"));
        c.add(new ChartCard(220, chart));
        c.space(20);
    }

    const qb::JsonList roles = analytics::toListMap(json::find(reply, "role_wise"));
    if (!roles.empty()) {
        c.title(QStringLiteral("Role-wise Salary Distribution"));
        const double max = analytics::maxOfKey(roles);
        // Every role is shown, and the row's position chooses its colour, so the ninth role
        // repeats the first one's. The largest total sets the scale for all the rows.
        for (std::size_t i = 0; i < roles.size(); ++i)
            c.add(new ProgressRow(analytics::formatRole(json::text(json::find(roles[i], "role"))), analytics::toNum(roles[i], "total"), max,
                                  analytics::paletteColor(qsizetype(i))));
    }
}

// The pass and fail rates are read separately from the reply; neither is worked out from the
// other, so they need not add up to 100.
void academic(Column &c, const Json &reply)
{
    c.row({new MiniCard(QStringLiteral("Pass Rate"), percentOneDecimal(analytics::toNum(reply, "pass_rate")), rgb(analytics::kGreen)),
           new MiniCard(QStringLiteral("Fail Rate"), percentOneDecimal(analytics::toNum(reply, "fail_rate")), rgb(analytics::kRed))});
    c.space(20);

    const qb::JsonList classes = analytics::toListMap(json::find(reply, "class_averages"));
    if (!classes.empty()) {
        c.title(QStringLiteral("Class-wise Average Scores"));
        analytics::BarChartPlan plan;
        plan.values = figures(classes, "average");
        // Each bar is coloured by its own score, 85 green, 60 amber and 45 red, so the colours
        // must be added in the order of the values.
        for (double average : plan.values)
            plan.colors.push_back(analytics::scoreColor(average));
        // Scores are measured against 100 with no headroom, unlike the fee chart, whose top
        // follows from its data.
        plan.top = 100;
        plan.rodWidth = 18;
        plan.labels = cutLabels(classes, "class_name", 6);
        plan.labelSize = 9;
        plan.valueText = [](double v) { return whole(v); };
        plan.valueWidth = 30;
        plan.tipText = [](double v) { return fixedDecimals(v, 1); };
        QWidget *chart = analytics::barChart(plan);
        chart->setObjectName(QStringLiteral("classAverageChart"));
        c.add(new ChartCard(220, chart));
        c.space(20);
    }

    const qb::JsonList subjects = analytics::toListMap(json::find(reply, "subject_performance"));
    if (!subjects.empty()) {
        c.title(QStringLiteral("Subject-wise Performance"));
        for (const Json &row : subjects) {
            // Read once and used for both the bar and its colour, so the two cannot disagree.
            const double average = analytics::toNum(row, "average");
            c.add(new ProgressRow(json::textOf(row, {"subject"}, QStringLiteral("Subject")), average, 100, analytics::scoreColor(average),
                                  QStringLiteral("%")));
        }
        c.space(20);
    }

    const qb::JsonList students = analytics::toListMap(json::find(reply, "top_students"));
    if (!students.empty()) {
        c.title(QStringLiteral("Top Performing Students"));
        for (std::size_t i = 0; i < students.size() && i < kListLimit; ++i) {
            // The first three entries get the amber badge. The rank is the position in the reply
            // plus one, so the list is expected to arrive with the best student first.
            const bool podium = i < 3;
            // Below the podium a muted grey badge; on the dark card it takes the dark theme's
            // field ground and secondary text, so it reads there as it does on the light card.
            constexpr PaletteColor rankGround{0xFFF5F5F5, Palette::fieldFill.dark};
            constexpr PaletteColor rankInk{0xFF9E9E9E, Palette::secondaryText.dark};
            const PersonRow::Avatar avatar{podium ? withOpacity(rgb(analytics::kAmber), 0.2) : rankGround.pick(),
                                           podium ? rgb(analytics::kAmber) : rankInk.pick(), 0, QString::number(i + 1)};
            c.add(personRow(avatar, students[i], QStringLiteral("Student"), percentOneDecimal(analytics::toNum(students[i], "score")),
                            rgb(analytics::kGreen), 15));
            c.space(8);
        }
    }
}

} // namespace

// There is no range check: the key must be one of the enumerators that have a row in kTabs.
const TabInfo &tabInfo(TabKey key)
{
    return kTabs[int(key)];
}

// Returns a page without a parent, which the caller must take over; build() gives it to the scroll
// area.
QWidget *buildTabContent(TabKey key, const Json &reply)
{
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(tabInfo(key).name) + QStringLiteral("Content"));
    Column column(page);
    // A reply that is not an object is replaced by an empty one, so the tab functions can look up
    // keys without checking. The reference keeps the temporary chosen here alive until the
    // function returns.
    const Json &data = reply.is_object() ? reply : Json::object();
    switch (key) {
    case TabKey::overview: overview(column, data); break;
    case TabKey::fees: fees(column, data); break;
    case TabKey::attendance: attendance(column, data); break;
    case TabKey::payroll: payroll(column, data); break;
    case TabKey::academic: academic(column, data); break;
    }
    column.finish();
    return page;
}

// ---- AnalyticsTabView ---------------------------------------------------------------------

AnalyticsTabView::AnalyticsTabView(TabKey key, std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent), m_key(key), m_onRetry(std::move(onRetry)), m_stack(new QStackedWidget(this)),
      m_noData(new QLabel(QStringLiteral("No data"))), m_page(new LoadingPage), m_scroll(new QScrollArea)
{
    // The stack gets the "No data" label first, which makes it the current page until start()
    // switches to the loading page. The loading page in turn holds the placeholder, the failure
    // panel and the scroll area with the built content.
    const TabInfo &info = tabInfo(key);
    setObjectName(QString::fromLatin1(info.name) + QStringLiteral("Tab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    m_noData->setObjectName(QStringLiteral("noData"));
    m_noData->setAlignment(Qt::AlignCenter);
    // The ground behind this label stays light in dark mode, so the ink is picked with a fixed
    // argument and does not follow the theme.
    setTextColor(m_noData, Palette::primaryText.pick(false));
    m_stack->addWidget(m_noData);
    m_stack->addWidget(m_page);

    // The screen's Refresh and F5 reload every tab; the page's own shortcut would clash with it.
    m_page->refreshAction()->setShortcut(QKeySequence());
    auto *placeholder = new ShimmerList(info.placeholderCards);
    placeholder->setObjectName(QStringLiteral("analyticsLoading"));
    m_page->setPlaceholder(placeholder);
    // The unnamed second parameter, a callback from the page, is ignored on purpose: Retry runs
    // m_onRetry, which the screen binds to loadAll, so all visible tabs reload and not just this
    // one.
    m_page->setFailurePanel([this, title = QString::fromUtf8(info.failureTitle), icon = info.icon](
                                const QString &failure, std::function<void()>) -> QWidget * {
        auto *panel = new ServerState(title, failure, icon, m_onRetry);
        keepPageInks(panel); // on the page's light ground in both modes
        return panel;
    });
    m_scroll->setObjectName(QStringLiteral("analyticsScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the viewport, which the height-for-width grid and the
    // equal card shares rely on; with it, no horizontal scroll bar is needed.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_page->setContent(m_scroll);
}

// Makes this load the tab's current one and runs it. The load has to be set on the page before
// load() is called, since that call is what starts it.
void AnalyticsTabView::start(Load load)
{
    m_hasLoad = true;
    m_stack->setCurrentWidget(m_page);
    m_page->setLoad<Json>(std::move(load), [this](Json &reply) {
        // The reply is moved into m_reply because a hidden tab builds from it later, after this
        // handler has returned.
        m_reply = reply.is_object() ? std::move(reply) : Json::object();
        m_stale = true;
        // A hidden tab only keeps the reply and the stale mark. Several loads in that time cost a
        // single build, from the newest stored reply, when the tab is next shown.
        if (isVisible())
            build();
        return true;
    });
    m_page->load();
}

void AnalyticsTabView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Showing the tab again without a new reply keeps the widgets already built, and with them the
    // scroll position.
    if (m_stale)
        build();
}

void AnalyticsTabView::build()
{
    // Cleared before the work starts, so a show event during the build does not start a second
    // one.
    m_stale = false;
    // The new page replaces the old pointer before the scroll area deletes the old page, so
    // m_content is not left pointing at a deleted widget. The background setting must follow
    // setWidget, which turns automatic filling on.
    m_content = buildTabContent(m_key, m_reply);
    // The scroll area deletes the content it held.
    m_scroll->setWidget(m_content);
    // The page's ground shows through the column (the scroll area would fill it).
    m_content->setAutoFillBackground(false);
    // Sent last, so that a receiver finds the new content already in the scroll area.
    emit contentBuilt();
}

} // namespace qb
