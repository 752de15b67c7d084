/*
 * Builds and paints the statistic cards and action tiles of the dashboards, and sets how many
 * columns and how tall a row their grids use at each width. A grid turns its list of records into
 * one child widget per record and hands them to its CellGrid base, together with its width rules.
 * Each card does its measuring in relayout(), which runs at construction and after a resize, while
 * paintEvent() draws the surface around the child widgets. The first layout needs the child
 * widgets, so the constructors run it last. A tile also lays itself out again when its unread
 * count is refreshed or the theme changes.
 */
#include "screens/home/dashboard_grids.h"

#include "core/app_theme.h"
#include "screens/home/notification_dots.h"
#include "widgets/elided_label.h"
#include "widgets/icon_tile.h"

#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qb {

namespace {

// Black at alpha 14 of 255, about 5 %, so the shadow is barely visible.
QColor faintShadow()
{
    return QColor(0, 0, 0, 14);
}

// A card surface with a faint shadow under it.
void paintCard(QPainter &painter, const QRect &area, int radius, bool withBorder)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the one pixel outline on whole pixels, and the extra 2 at the
    // bottom leave room for the shadow. In an area 112 high the card spans 0.5 to 109.5 and its
    // shadow 2.5 to 111.5, so neither is clipped.
    const QRectF card = QRectF(area).adjusted(0.5, 0.5, -0.5, -2.5);
    painter.setPen(Qt::NoPen);
    // The shadow goes first: the card then covers all but the strip that sticks out below it.
    painter.setBrush(faintShadow());
    painter.drawRoundedRect(card.translated(0, 2), radius, radius);
    painter.setBrush(Palette::card.pick());
    painter.setPen(withBorder ? QPen(Palette::outline.pick(), 1) : Qt::NoPen);
    painter.drawRoundedRect(card, radius, radius);
}

// Draws the keyboard focus outline over a card painted by paintCard() in the same area. It relies
// on the antialiasing that paintCard() switched on for this painter.
void paintFocusRing(QPainter &painter, const QRect &area, int radius)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Palette::brand.pick(), 2));
    // A 2 pixel pen centred 1 pixel inside the area fills the outermost 2 pixels. The bottom inset
    // of 3 keeps the ring on the card and off its shadow, and the radius shrinks by 1 along with
    // the inset.
    painter.drawRoundedRect(QRectF(area).adjusted(1, 1, -1, -3), radius - 1, radius - 1);
}

} // namespace

// ---- shared rules ------------------------------------------------------------------------------

int responsiveColumns(const QList<ColumnBreakpoint> &breakpoints, int fallback, double width)
{
    // The first match wins, so the order matters: at width 800 a list that began with {520, 3}
    // would give 3 and never reach {720, 4}.
    for (const ColumnBreakpoint &breakpoint : breakpoints) {
        if (breakpoint.minWidth <= width)
            return breakpoint.columns;
    }
    return fallback;
}

double numValue(const Json *value)
{
    if (value && value->is_number())
        return value->get<double>();
    // Booleans stop here and count as 0, so true does not reach the text parsing below.
    if (value && value->is_boolean())
        return 0;
    bool ok = false;
    const double parsed = json::text(value).trimmed().toDouble(&ok);
    return ok && std::isfinite(parsed) ? parsed : 0;
}

QString dashboardToolDescription(const QString &label)
{
    // Built once, on the first call. The visible label is itself the key and must match exactly,
    // letter case included: an action whose label is reworded gets the general sentence until its
    // key here is changed too.
    static const QHash<QString, QString> table = {
        {QStringLiteral("Announcements"), QStringLiteral("Share important school updates.")},
        {QStringLiteral("Feedback"), QStringLiteral("Read and reply to feedback.")},
        {QStringLiteral("Subjects"), QStringLiteral("Manage subjects for classes.")},
        {QStringLiteral("Book List"), QStringLiteral("View prescribed books.")},
        {QStringLiteral("Mark Attendance"), QStringLiteral("Mark attendance for your class.")},
        {QStringLiteral("Attendance"), QStringLiteral("Review and manage daily attendance.")},
        {QStringLiteral("Add Homework"), QStringLiteral("Assign work to your students.")},
        {QStringLiteral("Homework"), QStringLiteral("Create and review class homework.")},
        {QStringLiteral("Exam Results"), QStringLiteral("Create and publish exam results.")},
        {QStringLiteral("Certificates"), QStringLiteral("Create student certificates.")},
        {QStringLiteral("ID Cards"), QStringLiteral("Generate school ID cards.")},
        {QStringLiteral("Fee Management"), QStringLiteral("Track fees and payments.")},
        {QStringLiteral("Fee Overview"), QStringLiteral("Track fees and payments.")},
        {QStringLiteral("Study Material"), QStringLiteral("Share learning material.")},
        {QStringLiteral("Syllabus"), QStringLiteral("Plan and share the syllabus.")},
        {QStringLiteral("DateSheet"), QStringLiteral("Manage examination schedules.")},
        {QStringLiteral("Class Test Results"), QStringLiteral("Record class-test marks.")},
        {QStringLiteral("Leave Requests"), QStringLiteral("Apply for or review leave.")},
        {QStringLiteral("PTM Sessions"), QStringLiteral("Plan parent-teacher meetings.")},
        {QStringLiteral("Circulars"), QStringLiteral("Publish official circulars.")},
        {QStringLiteral("Gallery"), QStringLiteral("Share school photos and albums.")},
        {QStringLiteral("Online Tests"), QStringLiteral("Create and review online tests.")},
        {QStringLiteral("Resources"), QStringLiteral("Share useful links and files.")},
        {QStringLiteral("Staff Management"), QStringLiteral("Create staff accounts and assign tools.")},
        {QStringLiteral("Class Management"), QStringLiteral("Add class levels and their sections.")},
        {QStringLiteral("Student Management"), QStringLiteral("Add and manage student records.")},
        {QStringLiteral("Van Management"), QStringLiteral("Manage school transport and vans.")},
        {QStringLiteral("Timetable"), QStringLiteral("Set class periods and teacher schedules.")},
        {QStringLiteral("Hostel"), QStringLiteral("Manage hostel rooms and allocations.")},
        {QStringLiteral("Payroll"), QStringLiteral("Manage staff salaries and payroll.")},
        {QStringLiteral("Gatepass"), QStringLiteral("Manage student gatepass requests.")},
        {QStringLiteral("Student Insights"), QStringLiteral("View student learning insights.")},
    };
    return table.value(label, QStringLiteral("Open this school tool."));
}

// ---- statistics --------------------------------------------------------------------------------

namespace {
// Pixel measures of a stat card, which relayout() stacks as icon, gap of 6, value, gap of 2 and
// label.
constexpr int kStatRadius = 14;
constexpr int kStatSide = 8;
constexpr int kStatTopBottom = 10;
constexpr int kStatIconBox = 34;
constexpr int kStatIconRadius = 10;
constexpr int kStatIconSize = 17;
constexpr int kStatLabelWidth = 96;
} // namespace

StatCard::StatCard(const StatRecord &stat, QWidget *parent) : QWidget(parent), m_stat(stat)
{
    setObjectName(QStringLiteral("statCard"));
    // The value is painted and not held by a child widget, so the accessible name has to carry it
    // along with the label.
    setAccessibleName(stat.label + QStringLiteral(": ") + stat.value);
    // Both entries of each colour pair are the same, so the icon keeps the record's colours in
    // either theme.
    m_icon = new IconTile(stat.icon, kStatIconBox, kStatIconRadius, kStatIconSize,
                          PaletteColor{stat.tint.rgba(), stat.tint.rgba()},
                          PaletteColor{stat.accent.rgba(), stat.accent.rgba()}, this);
    m_icon->setObjectName(QStringLiteral("statIcon"));
    m_label = new ElidedLabel(stat.label, this);
    m_label->setObjectName(QStringLiteral("statLabel"));
    m_label->setMaxLines(2);
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    relayout();
}

// Places the icon and label, and leaves the value's font size and rectangle in m_valueSize and
// m_valueRect for paintEvent(). Everything is worked out again from the full sizes, so text that
// shrank on a small card grows back on a larger one.
void StatCard::relayout()
{
    const int inner = std::max(0, width() - 2 * kStatSide);

    // The value stays on one line: a value wider than the card is drawn smaller.
    QFont valueFont = Type::statValue.font();
    // Measured at the full size first, because the shrink factor below is the ratio of the inner
    // width to this width. With 84 available and a value 120 wide, 18 * 84 / 120 = 12.6, which is
    // floored to 12; the size stops at 6.
    const qreal valueWidth = QFontMetricsF(valueFont).horizontalAdvance(m_stat.value);
    m_valueSize = Type::statValue.pixelSize;
    if (valueWidth > inner && valueWidth > 0)
        m_valueSize = std::max(6, int(std::floor(Type::statValue.pixelSize * inner / valueWidth)));
    valueFont.setPixelSize(m_valueSize);
    // Taken after the shrink, so a smaller value leaves more height to the label.
    const int valueHeight = int(std::ceil(QFontMetricsF(valueFont).height()));

    // The label: at most 96 wide and two lines; smaller as a whole when the card is too low.
    const int labelWidth = std::min(inner, kStatLabelWidth);
    // The part of the stack that does not give way. With a value 22 high it is 34 + 6 + 22 + 2 =
    // 64, which leaves the label 120 - 20 - 64 = 36 on a card 120 high.
    const int fixedHeight = kStatIconBox + 6 + valueHeight + 2;
    const int room = std::max(0, height() - 2 * kStatTopBottom - fixedHeight);
    QFont labelFont = Type::tileCaption.font();
    m_label->setFont(labelFont);
    // heightForWidth() depends on the font the label holds, so each smaller size must be set
    // before it is measured again. The loop ends at 6 pixels even if the label is still too tall.
    while (labelFont.pixelSize() > 6 && m_label->heightForWidth(labelWidth) > room) {
        labelFont.setPixelSize(labelFont.pixelSize() - 1);
        m_label->setFont(labelFont);
    }
    m_label->setColor(Palette::secondaryText.pick());
    // At the smallest font the label may still want more than the room left, so its height is cut
    // to that room.
    const int labelHeight = std::min(room, m_label->heightForWidth(labelWidth));

    const int content = fixedHeight + labelHeight;
    // Centres the stack, but not above the top padding: content of 94 on a card 120 high starts at
    // 13, while content of 110 starts at 10 and not at 5.
    int top = std::max(kStatTopBottom, (height() - content) / 2);
    m_icon->move((width() - kStatIconBox) / 2, top);
    top += kStatIconBox + 6;
    m_valueRect = QRect(kStatSide, top, inner, valueHeight);
    top += valueHeight + 2;
    m_label->setGeometry((width() - labelWidth) / 2, top, labelWidth, labelHeight);
}

void StatCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void StatCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCard(painter, rect(), kStatRadius, false);
    QFont valueFont = Type::statValue.font();
    // Must be the size relayout() measured with, or the text would not fit m_valueRect.
    valueFont.setPixelSize(m_valueSize);
    painter.setFont(valueFont);
    painter.setPen(m_stat.accent);
    painter.drawText(m_valueRect, Qt::AlignCenter | Qt::TextSingleLine, m_stat.value);
}

// The base receives the same column, row height and gap rules that heightFor() uses, so a change
// to them reaches both.
StatsGrid::StatsGrid(const QList<StatRecord> &stats, QWidget *parent) : CellGrid(&columnsFor, &rowHeightFor, kGap, 720, parent)
{
    setObjectName(QStringLiteral("statsGrid"));
    setStats(stats);
}

// Creates a new card for each record, in list order, even when only one value has changed; a
// StatCard has no way to take a new record.
void StatsGrid::setStats(const QList<StatRecord> &stats)
{
    QList<QWidget *> cards;
    for (const StatRecord &stat : stats)
        cards << new StatCard(stat, this);
    setCards(cards);
}

// At width 600 the 720 step fails and the 520 step holds, giving 3 columns.
int StatsGrid::columnsFor(double width)
{
    return responsiveColumns({{720, 4}, {520, 3}}, 2, width);
}

int StatsGrid::rowHeightFor(double width)
{
    return width >= 520 ? 120 : 124;
}

// Works without a grid instance, from a count and a width alone. Five stats at width 600 take 3
// columns and therefore two rows of 120.
int StatsGrid::heightFor(int count, double width)
{
    return gridHeight(count, columnsFor(width), rowHeightFor(width), kGap);
}

// ---- action tiles ------------------------------------------------------------------------------

namespace {

// Sizes of a tile in pixels. tileMetrics() fills them by position, so a change to the field order
// must be repeated in both of its lists.
struct TileMetrics
{
    int padding;
    int iconBox;
    int iconRadius;
    int iconSize;
    int gap;
    int labelSize;
    int descriptionSize;
    int descriptionLines;
};

// The text begins at padding + icon box + gap: 10 + 38 + 9 = 57 on a compact tile and 14 + 46 + 12
// = 72 on a regular one.
TileMetrics tileMetrics(bool compact)
{
    if (compact)
        return {10, 38, 11, 18, 9, 12, 10, 2};
    return {14, 46, 13, 22, 12, 14, 11, 4};
}

// Shared by the card and its focus ring, whose corners have to follow each other.
constexpr int kTileRadius = 14;

} // namespace

DashboardActionCard::DashboardActionCard(const DashboardAction &action, QWidget *parent)
    : TapCard(parent), m_action(action)
{
    setObjectName(QStringLiteral("dashboardActionCard"));
    setProperty("card", false);
    // m_link does not exist yet at this point; the lambda reads it through this when the tile is
    // activated, by which time the constructor has set it.
    connect(this, &TapCard::activated, this, [this] { m_link->open(m_action.route); });
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(action.label);
    setToolTip(action.label);

    // The two pairs hold the same colours in opposite order, so the square and the glyph trade
    // colours between the light and dark themes.
    const PaletteColor square{action.background.rgba(), action.foreground.rgba()};
    const PaletteColor glyph{action.foreground.rgba(), action.background.rgba()};
    // These are the regular tile's sizes; relayout() replaces them with the ones that suit the
    // current width.
    m_icon = new IconTile(action.icon, 46, 13, 22, square, glyph, this);
    m_icon->setObjectName(QStringLiteral("actionIcon"));
    m_label = new ElidedLabel(action.label, this);
    m_label->setObjectName(QStringLiteral("actionLabel"));
    m_description = new ElidedLabel(dashboardToolDescription(action.label), this);
    m_description->setObjectName(QStringLiteral("actionDescription"));
    m_description->setLineHeight(1.25);
    m_dot = new NotificationDot(0, this);
    // The callback brings later count changes to the tile. The link has to exist before
    // refreshDot() is called, since badgeCount() asks it for the count.
    m_link = new DotScopeLink(this, [this] { refreshDot(); });
    // Sets the first count and, through relayout(), gives the children their first fonts, colours
    // and positions.
    refreshDot();
}

QString DashboardActionCard::description() const
{
    return m_description->text();
}

// The limit the last relayout() settled on, which can be below the tile's 4 or 2 when its height
// is short.
int DashboardActionCard::descriptionMaxLines() const
{
    return m_description->maxLines();
}

qint64 DashboardActionCard::badgeCount() const
{
    return m_link->countFor(m_action.route);
}

// The layout follows the count because the dot is placed by its own width.
void DashboardActionCard::refreshDot()
{
    m_dot->setCount(badgeCount());
    relayout();
}

// Chooses the metrics from the current width, sets the fonts, then measures and places the
// children. The fonts must come before the heights, as heightForWidth() answers for the font in
// force.
void DashboardActionCard::relayout()
{
    const TileMetrics m = tileMetrics(isCompact());
    m_icon->setGeometryFor(m.iconBox, m.iconRadius, m.iconSize);
    m_label->setFont(Type::tileTitle.atSize(m.labelSize).font());
    m_label->setColor(Palette::primaryText.pick());
    m_description->setFont(Type::captionMedium.atSize(m.descriptionSize).font());
    m_description->setColor(Palette::secondaryText.pick());

    const int textLeft = m.padding + m.iconBox + m.gap;
    const int textWidth = std::max(0, width() - textLeft - m.padding);
    const int labelHeight = m_label->heightForWidth(textWidth);
    // At most four lines (two on a compact tile), and no more than the tile has room for.
    const int room = std::max(0, height() - 2 * m.padding - labelHeight - 3);
    // Starts from the full line limit each time, so lines dropped on a low tile return on a taller
    // one. On a regular tile 86 high with a label of 18, the room is 86 - 28 - 18 - 3 = 37; if a
    // line takes 16, a long text goes from 4 lines to 2. One line stays even when it does not fit.
    int lines = m.descriptionLines;
    m_description->setMaxLines(lines);
    while (lines > 1 && m_description->heightForWidth(textWidth) > room)
        m_description->setMaxLines(--lines);
    const int descriptionHeight = m_description->heightForWidth(textWidth);

    const int textHeight = labelHeight + 3 + descriptionHeight;
    // Label and description are centred as one block, so a short description does not leave the
    // text hanging at the top.
    const int textTop = (height() - textHeight) / 2;
    m_label->setGeometry(textLeft, textTop, textWidth, labelHeight);
    m_description->setGeometry(textLeft, textTop + labelHeight + 3, textWidth, descriptionHeight);

    const QRect square((m.padding), (height() - m.iconBox) / 2, m.iconBox, m.iconBox);
    m_icon->move(square.topLeft());
    // QRect::right() is the last pixel inside, hence the + 1 to reach the edge. With the regular
    // square the edge is at 60, and a dot 10 wide goes to x = 60 + 5 - 10 = 55, overhanging by 5
    // on the right as it does at the top.
    m_dot->move(square.right() + 1 + kDotOverhang - m_dot->width(), square.top() - kDotOverhang);
    // The dot overlaps the icon, a sibling widget, and has to stay in front of it.
    m_dot->raise();
}

void DashboardActionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCard(painter, rect(), kTileRadius, true);
    if (hasFocus())
        paintFocusRing(painter, rect(), kTileRadius);
}

// A new width can carry the tile across the compact limit, so fonts and icon size are chosen again
// as well as positions.
void DashboardActionCard::resizeEvent(QResizeEvent *event)
{
    TapCard::resizeEvent(event);
    relayout();
}

void DashboardActionCard::changeEvent(QEvent *event)
{
    TapCard::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        relayout(); // the text colours follow the theme in force
}

DashboardActionGrid::DashboardActionGrid(const QList<DashboardAction> &actions, QWidget *parent)
    : CellGrid(&columnsFor, &rowHeightFor, kGap, 768, parent)
{
    setObjectName(QStringLiteral("dashboardActionGrid"));
    setActions(actions);
}

// Creates a new tile for each action, in list order; each one makes its own link for the unread
// count of its route.
void DashboardActionGrid::setActions(const QList<DashboardAction> &actions)
{
    QList<QWidget *> cards;
    for (const DashboardAction &action : actions)
        cards << new DashboardActionCard(action, this);
    setCards(cards);
}

// At width 800 the 1024 step fails and the 768 step holds, giving 3 columns.
int DashboardActionGrid::columnsFor(double width)
{
    return responsiveColumns({{1024, 4}, {768, 3}, {540, 2}}, 1, width);
}

// The lower row goes with the single column below 540, where a tile has the whole width for its
// text and needs fewer lines.
int DashboardActionGrid::rowHeightFor(double width)
{
    return width >= 540 ? 112 : 86;
}

// For 23 actions at width 1100 there are 4 columns and so 6 rows of 112, with gaps of 10 between
// them.
int DashboardActionGrid::heightFor(int count, double width)
{
    return gridHeight(count, columnsFor(width), rowHeightFor(width), kGap);
}

} // namespace qb
