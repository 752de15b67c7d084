/*
 * Builds the summary card above the timetable area and turns clicks in the grid into signals that
 * carry periods and days instead of column and row numbers. The area is a stack of two pages: the
 * panel for a class without periods at index 0 and the grid's holder at index 1. present() is the
 * way in for data: it refreshes the figures, refills the model and picks the page. The model's
 * reset then makes the holder fit the card to the new table, as a resize of the holder also does.
 */
#include "screens/timetable/timetable_grid_panel.h"

#include "screens/timetable/timetable_board.h"
#include "screens/timetable/timetable_grid.h"
#include "screens/timetable/timetable_parts.h"
#include "screens/timetable/timetable_rules.h"
#include "widgets/server_state.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kGridIcon = 0xE979;

// The grid's card across the area, as high as the table as far as the area allows; the table
// scrolls inside it along a side that does not fit.
class GridHolder : public QWidget
{
public:
    // Takes over the card as its child. No layout manages it here, so the card's geometry comes
    // from place() alone.
    GridHolder(QFrame *card, TimetableGridView *grid) : m_card(card), m_grid(grid) { card->setParent(this); }

    // The card takes the whole width (the columns widen to fill it) and the table's height, as
    // far as the area allows.
    void place()
    {
        // The 2 is the card layout's margin of 1 on each side. A holder not yet given a size, say
        // 0 × 0, would give -2 × -2, which expandedTo() raises to 0 × 0.
        const QSize inner = m_grid->fittedSize((size() - QSize(2, 2)).expandedTo(QSize(0, 0)));
        // The margin is added back to the height. In a holder of 500 × 400 the table is offered
        // 498 × 398; if it takes a height of 250, the card becomes 500 × 252 and the area below it
        // stays free.
        m_card->setGeometry(0, 0, width(), inner.height() + 2);
    }

protected:
    // Covers changes of the area's size; changes of the table itself arrive through the modelReset
    // connection made in the panel's constructor.
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    QFrame *m_card;
    TimetableGridView *m_grid;
};

} // namespace

// Builds both pages once. The tools and the figures get their real state from the first present(),
// which has to run before the panel shows a class.
TimetableGridPanel::TimetableGridPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("timetableGridPanel"));
    auto *body = new QVBoxLayout(this);
    body->setContentsMargins(16, 14, 16, 16);
    body->setSpacing(14);

    auto *summary = new QFrame(this);
    summary->setObjectName(QStringLiteral("timetableSummary"));
    summary->setProperty("card", true);
    auto *summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(14, 14, 14, 14);
    summaryColumn->setSpacing(12);
    auto *classRow = new QHBoxLayout;
    classRow->setSpacing(10);
    m_classField = new TimetablePickerTile(QStringLiteral("timetableClassField"), QStringLiteral("Class"),
                                           QStringLiteral("layers"), summary);
    m_classField->setOnTap([this] { emit classFieldTapped(); });
    classRow->addWidget(m_classField, 1);
    m_periodsPill = new TimetableMetricPill(QStringLiteral("timetablePeriods"), QStringLiteral("clock"), QStringLiteral("Periods"), summary);
    m_filledPill = new TimetableMetricPill(QStringLiteral("timetableFilled"), QStringLiteral("check-circle"), QStringLiteral("Filled"), summary);
    classRow->addWidget(m_periodsPill);
    classRow->addWidget(m_filledPill);
    summaryColumn->addLayout(classRow);
    // The two tools share one widget so that present() can hide them together, along with the room
    // they take.
    m_tools = new QWidget(summary);
    auto *tools = new QHBoxLayout(m_tools);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(10);
    QPushButton *rowTool = makeTimetableToolButton(m_tools, QStringLiteral("timetableRowTool"), QStringLiteral("plus"), QStringLiteral("Row"));
    connect(rowTool, &QPushButton::clicked, this, &TimetableGridPanel::rowToolClicked);
    QPushButton *columnTool = makeTimetableToolButton(m_tools, QStringLiteral("timetableColumnTool"), QStringLiteral("columns"), QStringLiteral("Column"));
    connect(columnTool, &QPushButton::clicked, this, &TimetableGridPanel::columnToolClicked);
    tools->addWidget(rowTool, 1);
    tools->addWidget(columnTool, 1);
    summaryColumn->addWidget(m_tools);
    body->addWidget(summary);

    m_gridArea = new QStackedWidget(this);
    m_gridArea->setObjectName(QStringLiteral("timetableGridArea"));
    // Fills index 0 before the holder is added below as index 1. No panel exists yet, so this call
    // builds one even though the manager flag already equals false.
    showNoPeriodsPanel(false);
    // Created without a parent: GridHolder adopts the card, and the stack then adopts the holder.
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("timetableGridCard"));
    card->setProperty("card", true);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(1, 1, 1, 1);
    m_model = new TimetableGridModel(this);
    m_grid = new TimetableGridView(card);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setModel(m_model);
    cardLayout->addWidget(m_grid);
    auto *gridHolder = new GridHolder(card, m_grid);
    m_gridArea->addWidget(gridHolder);
    // New rows can change the table's height while the holder keeps its size, so no resize event
    // would come to fit the card again.
    connect(m_model, &QAbstractItemModel::modelReset, gridHolder, &GridHolder::place);
    connect(m_grid, &TimetableGridView::periodClicked, this, [this](int column) {
        // The column is checked against the periods the model holds now, and one outside them
        // emits nothing. The signal passes a reference into the model's list, so a directly
        // connected slot that calls present() must copy the period first if it needs it
        // afterwards.
        if (column >= 0 && size_t(column) < m_model->periods().size())
            emit periodClicked(m_model->periods()[size_t(column)]);
    });
    connect(m_grid, &TimetableGridView::cellClicked, this, [this](int row, int column) {
        if (row >= 0 && row < m_model->days().size() && column >= 0 && size_t(column) < m_model->periods().size())
            emit cellClicked(m_model->days().at(row), m_model->periods()[size_t(column)]);
    });
    connect(m_grid, &TimetableGridView::dayClicked, this, [this](int row) {
        if (row >= 0 && row < m_model->days().size())
            emit dayClicked(m_model->days().at(row));
    });
    body->addWidget(m_gridArea, 1);
}

// The panel of a class without periods says what the user can do: a manager sets the periods
// up from it; everyone else can only look again.
void TimetableGridPanel::showNoPeriodsPanel(bool manage)
{
    // present() calls this every time; the panel is rebuilt only when the kind of user changes,
    // since its text, button and action are fixed when it is created.
    if (m_noPeriods && m_noPeriodsForManager == manage)
        return;
    // Must be read before the delete, because the stack moves on to another page by itself when
    // its current one goes away.
    const bool wasShown = m_noPeriods && m_gridArea->currentWidget() == m_noPeriods;
    // Destroying the panel also takes it out of the stack, which leaves the holder at index 0
    // until the new panel is inserted. On the first call the pointer is null and the delete does
    // nothing.
    delete m_noPeriods;
    m_noPeriodsForManager = manage;
    if (manage) {
        m_noPeriods = new ServerState(QStringLiteral("No periods yet"),
                                      QStringLiteral("Set up periods from the school's start time, end time and number of periods."),
                                      kGridIcon, [this] { emit setupRequested(); }, QStringLiteral("Setup periods"));
    } else {
        m_noPeriods = new ServerState(QStringLiteral("No periods yet"),
                                      QStringLiteral("This class's timetable has not been set up yet. Please check again later."),
                                      kGridIcon, [this] { emit refreshRequested(); }, QStringLiteral("Refresh"));
    }
    m_noPeriods->setObjectName(QStringLiteral("timetableNoPeriods"));
    // Inserting at 0 pushes the holder back to 1, the order present() relies on. The stack becomes
    // the panel's owner.
    m_gridArea->insertWidget(0, m_noPeriods);
    if (wasShown)
        m_gridArea->setCurrentIndex(0);
}

// Shows the board from scratch each time; nothing is carried over from the board shown before
// except an empty panel that still suits the user.
void TimetableGridPanel::present(const TimetableBoard &board, bool manage)
{
    showNoPeriodsPanel(manage);
    m_tools->setVisible(manage);
    m_classField->setValue(board.classLabel());
    // A list of its own, which setGrid() takes over below. The count and the empty test must
    // therefore come before that move.
    std::vector<Json> columns = board.shownPeriods();
    m_periodsPill->setValue(QString::number(columns.size()));
    // Counted from the board's entries, not from the model, so it does not matter that the model
    // is refilled later.
    m_filledPill->setValue(QString::number(timetable::filledCount(board.entries, board.selectedClassId)));
    const bool empty = columns.empty();
    m_grid->setManaging(manage);
    m_model->setGrid(board.days(), std::move(columns), board.entries, board.selectedClassId);
    // The page is chosen last, once the model is filled: without periods index 0, otherwise the
    // grid at index 1.
    m_gridArea->setCurrentIndex(empty ? 0 : 1);
}

} // namespace qb
