/*
 * Shows vans as a grid of cards and turns a click on part of a card into a request signal. The
 * model holds the records and reports just the rows that differ, the view works out the columns,
 * the cells and its own full height, and the delegate paints a card inside its cell. Footer and
 * call button are painted from the same partRect that the mouse handlers test through partAt, so a
 * part moved there moves for both. Manage mode lives in the delegate but changes the row height
 * too, so it has to be switched through the view, which then lays out again.
 */
#include "screens/transport/van_grid.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "screens/transport/van_records.h"
#include "widgets/cell_grid.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace qb {

namespace {

// Each card gives up this much on all four sides, so two neighbours together leave the gap. It is
// an integer half: an odd gap would lose a pixel.
constexpr int kHalfGap = transport::kVanGridGap / 2;
constexpr int kFooterHeight = 44;
constexpr int kPad = 14;
constexpr int kCallSize = 34;
// Each colour comes as a pair, one of which pick takes by the dark flag. The live green is the
// same in both themes.
constexpr PaletteColor kLiveGreen{0xFF10B981, 0xFF10B981};
constexpr PaletteColor kIdleBlue{0xFF3B82F6, 0xFF60A5FA};
constexpr PaletteColor kIdleGrey{0xFF64748B, 0xFF94A3B8};
constexpr PaletteColor kDeleteRed{0xFFEF4444, 0xFFF87171};

// Alpha runs from 0 to 255, so the 36 used behind the truck icon gives about 14 % of the colour
// over the card.
QColor tint(const QColor &color, int alpha)
{
    QColor c = color;
    c.setAlpha(alpha);
    return c;
}

} // namespace

// ==== model =================================================================================

VanListModel::VanListModel(QObject *parent) : QAbstractListModel(parent) {}

// Turns the old list into the new one by position, without a model reset, so the view keeps its
// state and an equal list emits nothing. Surplus rows go first, then the common rows are compared,
// then new rows are appended. From A B C D to A X C, row 3 is removed and row 1 reported as
// changed. A van taken out of the middle therefore shows up as changes to the rows after it plus a
// removal at the end.
void VanListModel::setVans(std::vector<Json> vans)
{
    const int before = int(m_vans.size());
    const int after = int(vans.size());
    const int common = std::min(before, after);
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        m_vans.resize(size_t(after));
        endRemoveRows();
    }
    int firstChanged = -1;
    int lastChanged = -1;
    for (int row = 0; row < common; ++row) {
        // Compared by value, before the move below empties the incoming record.
        if (m_vans[size_t(row)] == vans[size_t(row)])
            continue;
        m_vans[size_t(row)] = std::move(vans[size_t(row)]);
        if (firstChanged < 0)
            firstChanged = row;
        lastChanged = row;
    }
    // One signal spans the first to the last difference; unchanged rows in between are repainted
    // as well, which does no harm.
    if (firstChanged >= 0)
        emit dataChanged(index(firstChanged), index(lastChanged));
    if (after > before) {
        // The rows are announced before the vector grows, as Qt's model contract demands; views
        // read the new count once endInsertRows has run.
        beginInsertRows({}, before, after - 1);
        for (int row = before; row < after; ++row)
            m_vans.push_back(std::move(vans[size_t(row)]));
        endInsertRows();
    }
}

// A row out of range gives a shared empty record, so callers need no check of their own. The
// reference points into the model's vector and must not be kept across setVans.
const Json &VanListModel::van(int row) const
{
    static const Json none;
    return row >= 0 && row < int(m_vans.size()) ? m_vans[size_t(row)] : none;
}

int VanListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_vans.size());
}

QVariant VanListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_vans.size()))
        return {};
    // The cards are painted from the record itself; the title is given here for what asks the
    // model for text, such as accessibility tools.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return transport::vanCardFacts(m_vans[size_t(index.row())]).title;
    return {};
}

// ==== delegate ==============================================================================

VanCardDelegate::VanCardDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QRect VanCardDelegate::cardRect(const QRect &cell)
{
    return cell.adjusted(kHalfGap, kHalfGap, -kHalfGap, -kHalfGap);
}

// The footer takes the lowest 44 pixels of the card and the card part is what remains above it.
// QRect's right and bottom are the last pixel inside, hence the + 1 terms. With manage on and a
// footer from x 0 to 299, assign covers 0 to 203, edit 204 to 251 and remove 252 to 299. With
// manage off, assign has the whole footer, and edit and remove are empty rectangles that contain
// no point.
QRect VanCardDelegate::partRect(Part part, const QRect &cell, bool manage)
{
    const QRect card = cardRect(cell);
    const QRect footer(card.left(), card.bottom() - kFooterHeight + 1, card.width(), kFooterHeight);
    const int iconCell = 48;
    switch (part) {
    case Part::none:
        return {};
    case Part::card:
        return QRect(card.topLeft(), QPoint(card.right(), footer.top() - 1));
    case Part::call:
        return QRect(card.right() - kPad - kCallSize + 1, card.top() + kPad, kCallSize, kCallSize);
    case Part::assign:
        return manage ? QRect(footer.left(), footer.top(), footer.width() - 2 * iconCell, footer.height()) : footer;
    case Part::edit:
        return manage ? QRect(footer.right() - 2 * iconCell + 1, footer.top(), iconCell, footer.height()) : QRect();
    case Part::remove:
        return manage ? QRect(footer.right() - iconCell + 1, footer.top(), iconCell, footer.height()) : QRect();
    }
    return {};
}

VanCardDelegate::Part VanCardDelegate::partAt(const QPoint &pos, const QRect &cell, const Json &van, bool manage)
{
    // The call button lies inside the card part, so it must be tested first or the card would take
    // its clicks. Without a phone number no button is drawn and the spot opens the card.
    if (!transport::vanCardFacts(van).driverPhone.isEmpty() && partRect(Part::call, cell, manage).contains(pos))
        return Part::call;
    for (Part part : {Part::card, Part::assign, Part::edit, Part::remove})
        if (partRect(part, cell, manage).contains(pos))
            return part;
    return Part::none;
}

QSize VanCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The cell is taller than its card by a whole gap, half above and half below, to match
    // cardRect and the view's rowHeight.
    return QSize(option.rect.width(), transport::vanCardHeight(m_manage) + transport::kVanGridGap);
}

void VanCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The record is read straight from the model, not through data(), so a view with another
    // model, a proxy included, gets no cards painted.
    const auto *model = qobject_cast<const VanListModel *>(index.model());
    if (!model)
        return;
    const transport::VanCardFacts facts = transport::vanCardFacts(model->van(index.row()));
    const bool dark = ThemeProvider::isDark();
    const bool hovered = option.state & QStyle::State_MouseOver;
    const QRect cell = option.rect;
    const QRect card = cardRect(cell);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The card, its border green and wider for a live van.
    const QColor accent = facts.live ? kLiveGreen.pick(dark) : kIdleBlue.pick(dark);
    painter->setBrush(Palette::card.pick(dark));
    const qreal border = facts.live ? 1.5 : 1.0;
    painter->setPen(QPen(facts.live ? kLiveGreen.pick(dark) : (hovered ? Palette::brand.pick(dark) : Palette::outline.pick(dark)), border));
    // A pen is centred on its path, so the frame moves in by half the border: 0.75 for a live
    // van's 1.5. The outer edge then stays within the card.
    const QRectF frame = QRectF(card).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter->drawRoundedRect(frame, Corner::card, Corner::card);

    // The icon tile, the title and the state badge.
    const QRect tile(card.left() + kPad, card.top() + kPad, 40, 40);
    painter->setPen(Qt::NoPen);
    painter->setBrush(tint(accent, 36));
    painter->drawRoundedRect(tile, Corner::field, Corner::field);
    icons::paintIcon(*painter, QStringLiteral("truck"), accent, QRectF(tile).adjusted(9, 9, -9, -9));

    const int textLeft = tile.right() + 12;
    // The title stops 6 pixels short of the call button when there is one. With a card from x 0 to
    // 299 the button starts at 252 and the text ends at 245.
    const int textRight = card.right() - kPad - (facts.driverPhone.isEmpty() ? 0 : kCallSize + 6);
    const QFont titleFont = Type::cardTitle.font(option.font);
    painter->setFont(titleFont);
    painter->setPen(Palette::primaryText.pick(dark));
    const QFontMetrics titleMetrics(titleFont);
    painter->drawText(QRect(textLeft, tile.top(), textRight - textLeft, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(facts.title, Qt::ElideRight, textRight - textLeft));

    const QFont chipFont = Type::badge.font(option.font);
    const QFontMetrics chipMetrics(chipFont);
    const QString state = facts.state();
    // The badge is as wide as its text plus 7 pixels on either side; a corner radius of half its
    // height makes the ends round.
    const QRect chip(textLeft, tile.top() + titleMetrics.height() + 3, chipMetrics.horizontalAdvance(state) + 14, chipMetrics.height() + 4);
    const QColor stateColor = facts.live ? kLiveGreen.pick(dark) : kIdleGrey.pick(dark);
    painter->setPen(Qt::NoPen);
    painter->setBrush(tint(stateColor, 40));
    painter->drawRoundedRect(chip, chip.height() / 2.0, chip.height() / 2.0);
    painter->setFont(chipFont);
    painter->setPen(stateColor);
    painter->drawText(chip, Qt::AlignCenter, state);

    // The call button.
    if (!facts.driverPhone.isEmpty()) {
        const QRect call = partRect(Part::call, cell, m_manage);
        painter->setPen(Qt::NoPen);
        painter->setBrush(tint(Palette::brand.pick(dark), 30));
        painter->drawEllipse(call);
        icons::paintIcon(*painter, QStringLiteral("phone"), Palette::brand.pick(dark), QRectF(call).adjusted(9, 9, -9, -9));
    }

    // The driver and route lines.
    const QFont lineFont = Type::small.font(option.font);
    const QFontMetrics lineMetrics(lineFont);
    const int linesLeft = card.left() + kPad;
    const int linesWidth = card.width() - 2 * kPad;
    int y = tile.bottom() + 12;
    painter->setFont(lineFont);
    painter->setPen(Palette::primaryText.pick(dark));
    painter->drawText(QRect(linesLeft, y, linesWidth, lineMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      lineMetrics.elidedText(facts.driverLine, Qt::ElideRight, linesWidth));
    y += lineMetrics.height() + 2;
    if (!facts.route.isEmpty()) {
        const QFont routeFont = Type::footnote.font(option.font);
        const QFontMetrics routeMetrics(routeFont);
        painter->setFont(routeFont);
        painter->setPen(Palette::secondaryText.pick(dark));
        painter->drawText(QRect(linesLeft, y, linesWidth, routeMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          routeMetrics.elidedText(facts.route, Qt::ElideRight, linesWidth));
    }

    // The bottom line of the upper part: the count and the link.
    const QRect upper = partRect(Part::card, cell, m_manage);
    const QFont countFont = Type::smallStrong.font(option.font);
    const QFontMetrics countMetrics(countFont);
    // Measured up from the bottom of the upper part, not down from the route line, so the count
    // stays in place when a van has no route.
    const QRect bottomLine(linesLeft, upper.bottom() - 10 - countMetrics.height(), linesWidth, countMetrics.height());
    painter->setFont(countFont);
    painter->setPen(Palette::secondaryText.pick(dark));
    painter->drawText(bottomLine, Qt::AlignLeft | Qt::AlignVCenter, facts.students);
    painter->setPen(accent);
    painter->drawText(bottomLine, Qt::AlignRight | Qt::AlignVCenter, facts.link());

    // The footer: a divider above it, "Assign", and the managers' edit and delete.
    painter->setPen(QPen(Palette::outline.pick(dark), 1));
    // The half pixel puts the one pixel line on the centre of a pixel row; on a whole coordinate
    // antialiasing would smear it over two rows.
    painter->drawLine(QPointF(card.left() + 1, upper.bottom() + 0.5), QPointF(card.right() - 1, upper.bottom() + 0.5));
    const QRect assign = partRect(Part::assign, cell, m_manage);
    const QFont footFont = Type::smallStrong.font(option.font);
    const QFontMetrics footMetrics(footFont);
    const QString assignText = QStringLiteral("Assign");
    const int assignWidth = 16 + 6 + footMetrics.horizontalAdvance(assignText);
    // Icon, space and text are centred as one group. A text 44 wide makes 66 in all, so the icon
    // starts 33 left of the centre and the text 22 after the icon.
    const int assignLeft = assign.center().x() - assignWidth / 2;
    icons::paintIcon(*painter, QStringLiteral("user-plus"), Palette::brand.pick(dark),
                     QRectF(assignLeft, assign.center().y() - 8, 16, 16));
    painter->setFont(footFont);
    painter->setPen(Palette::brand.pick(dark));
    painter->drawText(QRect(assignLeft + 22, assign.top(), assignWidth, assign.height()), Qt::AlignLeft | Qt::AlignVCenter, assignText);
    if (m_manage) {
        const QRect edit = partRect(Part::edit, cell, m_manage);
        const QRect remove = partRect(Part::remove, cell, m_manage);
        painter->setPen(QPen(Palette::outline.pick(dark), 1));
        painter->drawLine(QPointF(edit.left() + 0.5, edit.top() + 10), QPointF(edit.left() + 0.5, edit.bottom() - 10));
        painter->drawLine(QPointF(remove.left() + 0.5, remove.top() + 10), QPointF(remove.left() + 0.5, remove.bottom() - 10));
        icons::paintIcon(*painter, QStringLiteral("edit-2"), Palette::secondaryText.pick(dark),
                         QRectF(edit.center().x() - 8, edit.center().y() - 8, 16, 16));
        icons::paintIcon(*painter, QStringLiteral("trash-2"), kDeleteRed.pick(dark),
                         QRectF(remove.center().x() - 8, remove.center().y() - 8, 16, 16));
    }
    painter->restore();
}

// ==== view ==================================================================================

VanGridView::VanGridView(QWidget *parent) : QListView(parent), m_delegate(new VanCardDelegate(this))
{
    setObjectName(QStringLiteral("vanGrid"));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // relayout makes the view as high as all its rows, so it has nothing to scroll itself; that is
    // left to the page around it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, move events come only while a button is held, and the pointer shape would
    // not follow the parts.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView#vanGrid { background: transparent; }"));
    setItemDelegate(m_delegate);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VanGridView::setVanModel(VanListModel *model)
{
    m_vans = model;
    setModel(model);
    connect(model, &QAbstractItemModel::rowsInserted, this, &VanGridView::relayout);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &VanGridView::relayout);
    // Changed records alter neither the count nor the cell size, so a repaint is enough; inserted
    // and removed rows can change the height and need relayout.
    connect(model, &QAbstractItemModel::dataChanged, viewport(), [this] { viewport()->update(); });
    relayout();
}

void VanGridView::setManage(bool manage)
{
    if (m_delegate->manage() == manage)
        return;
    m_delegate->setManage(manage);
    // The row height has changed though the width has not. No real width equals -1, so relayout is
    // made to set the grid size again.
    m_laidWidth = -1;
    relayout();
}

int VanGridView::rowHeight() const
{
    return transport::vanCardHeight(m_delegate->manage()) + transport::kVanGridGap;
}

// Fits columns, height and cell size to the present width, row count and manage mode, so it must
// run after a change to any of them.
void VanGridView::relayout()
{
    const int width = viewport()->width();
    // The cards stand half a gap in from the grid's edges: their row is the width the view has.
    // The columns read it with the page's scroll bar's room, so the bar never changes them.
    m_columns = transport::vanGridColumns(width + scrollBarRoom(this) - transport::kVanGridGap);
    // Rounds up so that a part filled last row counts: 7 vans in 3 columns give (7 + 2) / 3 = 3
    // rows. Without a model the view has no height.
    const int rows = m_vans ? (m_vans->rowCount() + m_columns - 1) / m_columns : 0;
    setFixedHeight(rows * rowHeight());
    if (width != m_laidWidth) {
        m_laidWidth = width;
        // The list view wraps a row once a cell would end past its last pixel column, so its
        // cells are a little narrower than a share; the cells drawn (visualRect) share the row
        // out whole, the last one ending at the right edge.
        setGridSize(QSize(std::max(1, (width - 1) / m_columns), rowHeight()));
    }
    doItemsLayout();
}

QRect VanGridView::cellRect(int row) const
{
    return m_vans ? visualRect(m_vans->index(row)) : QRect();
}

// Replaces the list view's own cell geometry. Both edges are computed from the full width, so the
// rounding is spread and no pixel is lost: 1000 pixels in 3 columns give edges at 0, 333, 666 and
// 1000, the last cell being one wider. The scroll offsets turn the result into viewport
// coordinates.
QRect VanGridView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || !m_vans || index.row() >= m_vans->rowCount())
        return {};
    const int width = viewport()->width();
    const int column = index.row() % m_columns;
    const int row = index.row() / m_columns;
    const int left = column * width / m_columns;
    const int right = (column + 1) * width / m_columns;
    return QRect(left, row * rowHeight(), right - left, rowHeight()).translated(-horizontalOffset(), -verticalOffset());
}

// Works back from a point to a van using the same columns and row height as visualRect. At x 500
// of 1000 with 3 columns the column is 1; at y 450 with rows 200 high the row is 2, which gives
// van 2 * 3 + 1 = 7.
QModelIndex VanGridView::indexAt(const QPoint &point) const
{
    const int width = viewport()->width();
    const QPoint at = point + QPoint(horizontalOffset(), verticalOffset());
    // Negative positions are turned away here because integer division rounds towards zero and
    // would place them in the first column or row. A zero width would be a division by zero below.
    if (!m_vans || width <= 0 || at.x() < 0 || at.y() < 0 || at.x() >= width)
        return {};
    const int column = std::min(m_columns - 1, at.x() * m_columns / width);
    const int row = at.y() / rowHeight() * m_columns + column;
    // Past the last van, as in the empty places of a part filled row, there is no index.
    return row < m_vans->rowCount() ? m_vans->index(row) : QModelIndex();
}

QSize VanGridView::sizeHint() const
{
    return QSize(QListView::sizeHint().width(), height());
}

void VanGridView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Rows wrap by width alone, so a change of height, such as relayout itself makes through
    // setFixedHeight, needs no new layout.
    if (viewport()->width() != m_laidWidth)
        relayout();
}

void VanGridView::activatePart(int row, VanCardDelegate::Part part)
{
    if (!m_vans || row < 0 || row >= m_vans->rowCount())
        return;
    // A copy, since a slot may give the model new vans while the signal is still being handled,
    // which would change the record behind a reference.
    const Json van = m_vans->van(row);
    switch (part) {
    case VanCardDelegate::Part::none:
        break;
    case VanCardDelegate::Part::card:
        emit openRequested(van);
        break;
    case VanCardDelegate::Part::call:
        emit callRequested(transport::vanCardFacts(van).driverPhone);
        break;
    case VanCardDelegate::Part::assign:
        emit assignRequested(van);
        break;
    case VanCardDelegate::Part::edit:
        // Checked again here although partAt never yields this part with manage off, so that a
        // caller naming the part directly cannot request an edit either.
        if (m_delegate->manage())
            emit editRequested(van);
        break;
    case VanCardDelegate::Part::remove:
        if (m_delegate->manage())
            emit deleteRequested(van);
        break;
    }
}

void VanGridView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // Only the left button acts. A release in the gap between cards still has a valid index, but
    // partAt answers none and nothing is emitted.
    if (event->button() == Qt::LeftButton && index.isValid() && m_vans)
        activatePart(index.row(), VanCardDelegate::partAt(pos, visualRect(index), m_vans->van(index.row()), m_delegate->manage()));
    QListView::mouseReleaseEvent(event);
}

void VanGridView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // The hand appears exactly where partAt finds a part, by the same test a release uses; over
    // the gaps the arrow returns.
    const bool pointing = index.isValid() && m_vans
        && VanCardDelegate::partAt(pos, visualRect(index), m_vans->van(index.row()), m_delegate->manage()) != VanCardDelegate::Part::none;
    viewport()->setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QListView::mouseMoveEvent(event);
}

} // namespace qb
