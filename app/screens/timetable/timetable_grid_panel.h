#pragma once
// The body of the class timetable: the summary card (the class field, the "Periods" and
// "Filled" figures and, for managers, the Row and Column tools) above the grid of day rows and
// period columns, or the panel of a class without periods. The panel shows the board it is
// given and asks its screen to act.

#include "core/json.h"

#include <QWidget>

class QStackedWidget;

namespace qb {

class ServerState;
class TimetableGridModel;
class TimetableGridView;
class TimetableMetricPill;
class TimetablePickerTile;
struct TimetableBoard;

class TimetableGridPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TimetableGridPanel(QWidget *parent = nullptr);

    // Shows board; manage: the tools, the set-up offer of the empty panel, and headings and
    // cells that react to a click.
    void present(const TimetableBoard &board, bool manage);

    TimetableGridModel *model() const { return m_model; }
    TimetableGridView *grid() const { return m_grid; }

signals:
    void classFieldTapped();
    void rowToolClicked();
    void columnToolClicked();
    // A click on a period's heading, a cell or a day's heading of the grid shown.
    void periodClicked(const Json &period);
    void cellClicked(const QString &day, const Json &period);
    void dayClicked(const QString &day);
    // The empty panel's button: "Setup periods" for managers, "Refresh" for everyone else.
    void setupRequested();
    void refreshRequested();

private:
    void showNoPeriodsPanel(bool manage);

    TimetablePickerTile *m_classField;
    TimetableMetricPill *m_periodsPill;
    TimetableMetricPill *m_filledPill;
    QWidget *m_tools;
    QStackedWidget *m_gridArea;
    ServerState *m_noPeriods = nullptr;
    bool m_noPeriodsForManager = false;
    TimetableGridView *m_grid;
    TimetableGridModel *m_model;
};

} // namespace qb
