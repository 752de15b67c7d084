#pragma once
// What the role dashboards of the home screen share: the page margins, the shared
// width-to-columns rule, the grid of headline figures (StatsGrid of StatCards) and the grid of
// action tiles (DashboardActionGrid of DashboardActionCards) through which a dashboard opens its
// features by route name, each tile with the unread dot of its route.
//
// Both grids never scroll by themselves: they take the height their rows need (height for
// width) and scroll with the dashboard page.

#include "widgets/tap_card.h"
#include "core/json.h"
#include "widgets/cell_grid.h"
#include "widgets/dashboard_layout.h"

#include <QColor>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QWidget>

namespace qb {

class DotScopeLink;
class ElidedLabel;
class IconTile;
class NotificationDot;

// ---- shared rules ------------------------------------------------------------------------------

struct ColumnBreakpoint
{
    double minWidth;
    int columns;
};

// The columns of the first breakpoint (in list order) whose minimum width is at most width;
// fallback when none is. Callers list the widest breakpoint first.
int responsiveColumns(const QList<ColumnBreakpoint> &breakpoints, int fallback, double width);

// A loosely typed backend value as a number: numbers as they are, anything else by its text
// form read as a decimal number (blanks around it allowed); 0 when it does not read.
double numValue(const Json *value);

// The one-line description of an action tile's label; "Open this school tool." for a label
// outside the table.
QString dashboardToolDescription(const QString &label);

// ---- statistics --------------------------------------------------------------------------------

struct StatRecord
{
    QString label;
    QString value; // formatted for display
    char32_t icon = 0;
    QColor accent;
    QColor tint; // behind the icon
};

class StatCard : public QWidget
{
    Q_OBJECT
public:
    explicit StatCard(const StatRecord &stat, QWidget *parent = nullptr);

    const StatRecord &stat() const { return m_stat; }
    // The pixel size the value is drawn at (18, smaller when it would not fit the width).
    int valuePixelSize() const { return m_valueSize; }
    ElidedLabel *labelText() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    StatRecord m_stat;
    IconTile *m_icon;
    ElidedLabel *m_label;
    int m_valueSize = 18;
    QRect m_valueRect;
};

class StatsGrid : public CellGrid
{
    Q_OBJECT
public:
    static constexpr int kGap = 10;

    explicit StatsGrid(const QList<StatRecord> &stats = {}, QWidget *parent = nullptr);

    void setStats(const QList<StatRecord> &stats);
    QList<StatCard *> cards() const { return cardsAs<StatCard>(); }

    // 4 columns from 720, 3 from 520, else 2.
    static int columnsFor(double width);
    // 120 from 520, else 124.
    static int rowHeightFor(double width);
    // The height all rows need at that width (0 for no stats).
    static int heightFor(int count, double width);
};

// ---- action tiles ------------------------------------------------------------------------------

struct DashboardAction
{
    QString label;
    char32_t icon = 0;
    QColor foreground; // accent: the icon in the light theme
    QColor background; // soft: the icon square in the light theme (the two swap in the dark one)
    QString route;
};

class DashboardActionCard : public TapCard
{
    Q_OBJECT
public:
    static constexpr int kCompactBelow = 170;
    static constexpr int kDotOverhang = 5;

    explicit DashboardActionCard(const DashboardAction &action, QWidget *parent = nullptr);

    const DashboardAction &action() const { return m_action; }
    static bool isCompactWidth(double width) { return width < kCompactBelow; }
    bool isCompact() const { return isCompactWidth(width()); }
    QString description() const;
    int descriptionMaxLines() const;
    // The unread count of the tile's route in the scope above it (0 without one).
    qint64 badgeCount() const;
    NotificationDot *dot() const { return m_dot; }
    IconTile *iconSquare() const { return m_icon; }

    QSize sizeHint() const override { return {240, 112}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void relayout();
    void refreshDot();

    DashboardAction m_action;
    IconTile *m_icon;
    ElidedLabel *m_label;
    ElidedLabel *m_description;
    NotificationDot *m_dot;
    DotScopeLink *m_link;
};

class DashboardActionGrid : public CellGrid
{
    Q_OBJECT
public:
    static constexpr int kGap = 10;

    explicit DashboardActionGrid(const QList<DashboardAction> &actions = {}, QWidget *parent = nullptr);

    void setActions(const QList<DashboardAction> &actions);
    QList<DashboardActionCard *> cards() const { return cardsAs<DashboardActionCard>(); }

    // 4 columns from 1024, 3 from 768, 2 from 540, else 1.
    static int columnsFor(double width);
    // 112 from 540, else 86.
    static int rowHeightFor(double width);
    static int heightFor(int count, double width);
};

} // namespace qb
