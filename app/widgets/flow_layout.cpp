/*
 * Lines items up in rows and wraps where the next one would pass the right edge. Measuring and
 * placing both run through arrange(), so heightForWidth() promises the same row breaks that
 * setGeometry() makes. A row is placed only when it is finished, as its height is not known
 * before. The layout owns its items until takeAt() hands them out.
 */
#include "widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace qb {

FlowLayout::FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), m_hSpace(horizontalSpacing), m_vSpace(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt() answers null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::setWidthRule(WidthRule rule)
{
    m_rule = std::move(rule);
    invalidate();
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

// The width is the margins alone, so that the layout can be narrowed and wraps; the height is that
// of the highest item, and the height of all rows comes from heightForWidth().
QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(QSize(0, item->minimumSize().height()));
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::widthOf(const QLayoutItem *item, int available) const
{
    const int wanted = m_rule ? m_rule(available) : item->sizeHint().width();
    return std::clamp(wanted, 0, std::max(0, available));
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const int available = area.width();
    struct Placed
    {
        QLayoutItem *item;
        int x;
        int width;
    };
    QList<Placed> row;
    int y = area.y();
    int rowHeight = 0;
    bool any = false;
    // Every widget of a finished row takes the row's height.
    const auto finishRow = [&] {
        if (apply)
            for (const Placed &p : std::as_const(row))
                p.item->setGeometry(QRect(p.x, y, p.width, rowHeight));
        row.clear();
    };
    int x = area.x();
    for (QLayoutItem *item : m_items) {
        // The item of a hidden widget is empty: it takes neither width nor spacing.
        if (item->isEmpty())
            continue;
        const int width = widthOf(item, available);
        // With 300 px, spacing 12 and items of 100, the third would start at 224 and end at 324,
        // so it wraps. The first item of a row never does, which keeps an empty row from arising.
        if (!row.isEmpty() && x + width > area.x() + available) {
            finishRow();
            x = area.x();
            y += rowHeight + m_vSpace;
            rowHeight = 0;
        }
        const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
        row.append({item, x, width});
        x += width + m_hSpace;
        rowHeight = std::max(rowHeight, height);
        any = true;
    }
    finishRow();
    // y already includes the top margin; without visible items just the margins remain.
    return any ? y + rowHeight - rect.y() + m.bottom() : m.top() + m.bottom();
}

} // namespace qb
