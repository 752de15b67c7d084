#pragma once
// The class timetable grid: a model of day rows × period columns, its painted headings (the
// period headings above, the day names at the start of each row) and cells, and the table view
// with the grid's fixed geometry that scrolls both ways inside its card.
//
// A rebuild resets the model. The cells take their texts from an entry index built once per
// rebuild, so a school's whole entry list is read once, not once per cell.

#include "core/json.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>

#include <optional>
#include <vector>

namespace qb {

class TimetableGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        SubjectRole = Qt::UserRole + 1, // the cell's subject text, trimmed ("" without an entry)
        TeacherRole,                    // the teacher's name without what follows " - "
        TimesRole,                      // headings: "08:00-08:40"
        FilledRole,                     // the cell shows a subject or a teacher
    };

    explicit TimetableGridModel(QObject *parent = nullptr);

    // Replaces the grid: the rows, the columns (periods in column order) and the cells from
    // the class's entries (the first entry of a cell wins).
    void setGrid(QStringList days, std::vector<Json> periods, const std::vector<Json> &entries,
                 std::optional<qint64> classId);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const QStringList &days() const { return m_days; }
    const std::vector<Json> &periods() const { return m_periods; }

private:
    struct Cell
    {
        QString subject;
        QString teacher;
    };
    QStringList m_days;
    std::vector<Json> m_periods;
    std::vector<Cell> m_cells; // row-major
};

// The headings: period headings on the brand colour (name, then times), day names on a light
// tint. Interactive headings carry a three-dots mark and highlight under the pointer; inert
// ones ignore clicks.
class TimetableHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit TimetableHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);
    void setInteractive(bool interactive);
    bool isInteractive() const { return m_interactive; }

signals:
    // A click on an interactive heading.
    void headingClicked(int section);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // Only the sections, on the card's ground (no empty header area of the style's).
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_interactive = false;
    int m_hovered = -1;
    int m_pressed = -1;
};

// A cell: a rounded tinted card with the subject (or "Period" for a teacher alone) and the
// teacher under it; an empty cell shows a small plus box for managers and nothing otherwise.
class TimetableCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setManaging(bool managing) { m_managing = managing; }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    bool m_managing = false;
};

class TimetableGridView : public QTableView
{
    Q_OBJECT
public:
    static constexpr int kDayColumnWidth = 92;
    static constexpr int kPeriodColumnWidth = 112;
    static constexpr int kHeadingHeight = 52;
    static constexpr int kDayRowHeight = 66;

    explicit TimetableGridView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    // Managers: headings, day cells and cells react to clicks.
    void setManaging(bool managing);
    bool isManaging() const { return m_managing; }
    TimetableHeaderView *periodHeader() const { return m_periods; }
    TimetableHeaderView *dayHeader() const { return m_days; }

    // The whole table with every period column at its least width; the card gives it less and
    // it scrolls, or more and the columns widen.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }
    // The size the table takes within available: its natural size, with a scroll bar added
    // only along a side that needs one, never more than available.
    QSize fittedSize(QSize available) const;

signals:
    void periodClicked(int column);
    void dayClicked(int row);
    void cellClicked(int row, int column);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The period columns share the width the table is given: 112 each at least; wider when
    // they all fit, so the table fills its card.
    void updateGeometries() override;

private:
    void spreadColumns();

    TimetableHeaderView *m_periods;
    TimetableHeaderView *m_days;
    TimetableCellDelegate *m_delegate;
    bool m_managing = false;
};

} // namespace qb
