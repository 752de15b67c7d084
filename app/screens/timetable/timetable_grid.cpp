/*
 * Shows the week as a table with days as rows and periods as columns. setGrid() matches the
 * entries to the cells once and stores their texts, so painting a cell just reads prepared strings
 * through the model's roles. The view spreads the columns over its width and passes the managing
 * state on to the delegate and both headers, which then draw their marks and react to the pointer.
 * Clicks leave as row and column numbers; nothing here edits an entry, and new contents arrive
 * through another setGrid().
 */
#include "screens/timetable/timetable_grid.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "screens/timetable/timetable_rules.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace qb {

namespace {

constexpr int kMarkSize = 12;

QString elided(const QFontMetrics &metrics, const QString &text, int width)
{
    // A narrow section can leave a negative width once margins and the mark are taken off; it is
    // treated as zero.
    return metrics.elidedText(text, Qt::ElideRight, std::max(0, width));
}

// The text of one line, and the three-dots mark after it when there is one.
void drawMarkedLine(QPainter *painter, const QRect &line, const QString &text, bool marked, const QColor &color,
                    Qt::Alignment alignment)
{
    const int markSpace = marked ? kMarkSize + 1 : 0;
    const QString shown = elided(painter->fontMetrics(), text, line.width() - markSpace);
    const int textWidth = painter->fontMetrics().horizontalAdvance(shown);
    int left = line.left();
    if (alignment & Qt::AlignHCenter)
        left = line.left() + (line.width() - textWidth - markSpace) / 2;
    painter->setPen(color);
    painter->drawText(QRect(left, line.top(), textWidth + 1, line.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    if (marked) {
        // The icon is requested at the device's pixel ratio, so it stays sharp on dense screens
        // and in a picture rendered at a higher scale.
        const QPixmap dots = icons::pixmapByName(QStringLiteral("more-vertical"), color, kMarkSize,
                                                 painter->device()->devicePixelRatioF());
        painter->drawPixmap(left + textWidth + 1, line.top() + (line.height() - kMarkSize) / 2, dots);
    }
}

} // namespace

// ---- TimetableGridModel ------------------------------------------------------------------------

TimetableGridModel::TimetableGridModel(QObject *parent) : QAbstractTableModel(parent) {}

void TimetableGridModel::setGrid(QStringList days, std::vector<Json> periods, const std::vector<Json> &entries,
                                 std::optional<qint64> classId)
{
    // Days, periods and cells change inside one reset. data() computes its position in m_cells
    // from the period count, so a view reading between these steps would hit the wrong cell or run
    // past the end.
    beginResetModel();
    m_days = std::move(days);
    m_periods = std::move(periods);
    // The index is local, and the cells below copy the texts they need, so the entries need not
    // outlive this call.
    const timetable::EntryIndex index(entries, classId);
    // Cells lie row after row: with 8 periods, row 2 and column 3 is slot 2 * 8 + 3 = 19.
    // Assigning blanks also drops what the former grid held.
    m_cells.assign(size_t(m_days.size()) * m_periods.size(), Cell{});
    if (!index.isEmpty()) {
        // Each column's times are read once, not once for every row.
        std::vector<std::pair<QString, QString>> times;
        times.reserve(m_periods.size());
        for (const Json &period : m_periods)
            times.emplace_back(timetable::timeKey(json::find(period, "start_time")),
                               timetable::timeKey(json::find(period, "end_time")));
        for (qsizetype row = 0; row < m_days.size(); ++row) {
            for (size_t column = 0; column < m_periods.size(); ++column) {
                // An entry belongs to a cell by day, start time and end time, not by the period's
                // name or position. Two columns with the same times therefore show the same entry,
                // and a cell without a match stays blank.
                if (const Json *entry = index.find(m_days.at(row), times[column].first, times[column].second)) {
                    Cell &cell = m_cells[size_t(row) * m_periods.size() + column];
                    // Trimmed so that a subject of spaces counts as empty when data() decides
                    // whether the cell is filled.
                    cell.subject = json::text(json::find(*entry, "subject")).trimmed();
                    cell.teacher = timetable::teacherNameOnly(json::find(*entry, "teacher_name"));
                }
            }
        }
    }
    endResetModel();
}

int TimetableGridModel::rowCount(const QModelIndex &parent) const
{
    // A table has no children: for a valid parent the answer is zero, as item models require.
    return parent.isValid() ? 0 : int(m_days.size());
}

int TimetableGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_periods.size());
}

QVariant TimetableGridModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid indexes, those of another model and those out of range before m_cells is
    // accessed.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Cell &cell = m_cells[size_t(index.row()) * m_periods.size() + size_t(index.column())];
    // One of the two is enough: a teacher without a subject still makes a filled cell, shown as
    // "Period".
    const bool filled = !cell.subject.isEmpty() || !cell.teacher.isEmpty();
    switch (role) {
    case Qt::DisplayRole:
        if (!filled)
            return QString();
        return cell.subject.isEmpty() ? QStringLiteral("Period") : cell.subject;
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        if (!filled)
            return QString();
        // With no teacher the subject cannot be empty, since the cell is filled. Otherwise the
        // teacher follows a comma, as in "Maths, " and the name, or "Period, " and the name when
        // the subject is missing.
        return cell.teacher.isEmpty() ? cell.subject : (cell.subject.isEmpty() ? QStringLiteral("Period") : cell.subject)
                                                           + QStringLiteral(", ") + cell.teacher;
    case SubjectRole: return cell.subject;
    case TeacherRole: return cell.teacher;
    case FilledRole: return filled;
    default: return {};
    }
}

QVariant TimetableGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (section < 0 || section >= m_days.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return m_days.at(section);
        return {};
    }
    if (section < 0 || size_t(section) >= m_periods.size())
        return {};
    const Json &period = m_periods[size_t(section)];
    // Made with the same timeKey() that setGrid() matches on, so the heading shows the times by
    // which its column finds entries.
    const QString times = timetable::timeKey(json::find(period, "start_time")) + QLatin1Char('-')
                          + timetable::timeKey(json::find(period, "end_time"));
    switch (role) {
    case Qt::DisplayRole: {
        const Json *name = json::find(period, "name");
        return json::isNone(name) ? QStringLiteral("Period") : json::text(name);
    }
    // Asks itself for the display text, so the tooltip gets the same "Period" fallback for a
    // nameless period.
    case Qt::ToolTipRole: return headerData(section, orientation, Qt::DisplayRole).toString() + QLatin1Char(' ') + times;
    case TimesRole: return times;
    default: return {};
    }
}

// ---- TimetableHeaderView -----------------------------------------------------------------------

TimetableHeaderView::TimetableHeaderView(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent)
{
    // Sections cannot be dragged, because the view sets their sizes. Qt's own section clicks are
    // off too; the mouse handlers below do that work.
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
    // Hovering needs move events while no button is held.
    setMouseTracking(true);
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("timetablePeriodHeader")
                                                : QStringLiteral("timetableDayHeader"));
}

void TimetableHeaderView::setInteractive(bool interactive)
{
    // The hover is forgotten on each switch, so a section highlighted before does not stay
    // highlighted after it.
    m_interactive = interactive;
    setCursor(interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_hovered = -1;
    viewport()->update();
}

void TimetableHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!model())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool dark = ThemeProvider::isDark();
    const bool hovered = m_interactive && logicalIndex == m_hovered;
    if (orientation() == Qt::Horizontal) {
        QColor ground = Palette::brand.pick(dark);
        if (hovered)
            ground = ground.darker(115);
        painter->fillRect(rect, ground);
        const QColor ink = Palette::onFill.pick(dark);
        // Six pixels of margin all round; the period's name takes the upper half of what is left
        // and the times the lower half.
        const QRect inner = rect.adjusted(6, 6, -6, -6);
        painter->setFont(Type::smallBold.font());
        const QString name = model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
        drawMarkedLine(painter, QRect(inner.left(), inner.top(), inner.width(), inner.height() / 2), name, m_interactive,
                       ink, Qt::AlignHCenter);
        painter->setFont(Type::footnote.font());
        const QString times = model()->headerData(logicalIndex, Qt::Horizontal, TimetableGridModel::TimesRole).toString();
        // Small text on the brand blue: full white, which alone keeps 4.5:1.
        painter->setPen(ink);
        painter->drawText(QRect(inner.left(), inner.top() + inner.height() / 2, inner.width(), inner.height() / 2),
                          Qt::AlignHCenter | Qt::AlignVCenter, elided(painter->fontMetrics(), times, inner.width()));
        painter->setPen(QPen(withOpacity(ink, 0.35), 1));
        painter->drawLine(rect.topRight(), rect.bottomRight());
    } else {
        // The tint is translucent, so an opaque ground goes under it; otherwise repeated painting
        // would build up on earlier pixels.
        painter->fillRect(rect, Palette::card.pick(dark));
        QColor tint = withOpacity(Palette::brand.pick(dark), hovered ? 0.16 : 0.08);
        painter->fillRect(rect, tint);
        painter->setFont(Type::caption.font());
        const QString day = model()->headerData(logicalIndex, Qt::Vertical, Qt::DisplayRole).toString();
        drawMarkedLine(painter, rect.adjusted(6, 0, -2, 0), day, m_interactive, Palette::primaryText.pick(dark),
                       Qt::AlignLeft);
        painter->setPen(QPen(Palette::outline.pick(dark), 1));
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    }
    painter->restore();
}

void TimetableHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    // The index is -1 beyond the last section and whenever the header is not interactive.
    // Repainting happens just when the hovered section changes, not for every move.
    const int section = m_interactive ? logicalIndexAt(event->position().toPoint()) : -1;
    if (section != m_hovered) {
        m_hovered = section;
        viewport()->update();
    }
    QHeaderView::mouseMoveEvent(event);
}

void TimetableHeaderView::mousePressEvent(QMouseEvent *event)
{
    // Remembers where the press began for the release to compare. The base class is not called, so
    // its own press handling does not run.
    m_pressed = m_interactive && event->button() == Qt::LeftButton ? logicalIndexAt(event->position().toPoint()) : -1;
    event->accept();
}

void TimetableHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    const int section = logicalIndexAt(event->position().toPoint());
    // A click counts when press and release fall on the same section: pressing on 2 and releasing
    // on 3 does nothing. The check for zero or more is needed because both values are -1 when the
    // pointer is beyond the last section.
    if (m_interactive && event->button() == Qt::LeftButton && section >= 0 && section == m_pressed)
        emit headingClicked(section);
    m_pressed = -1;
    event->accept();
}

void TimetableHeaderView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click arrives as press, release, double click, release. m_pressed is left at -1
    // here, so the second release does not report the heading again.
    event->accept();
}

void TimetableHeaderView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    // Covers the stretch beyond the last section as well, which the loop does not paint.
    painter.fillRect(event->rect(), Palette::card.pick(ThemeProvider::isDark()));
    // Starts at the section under the near edge of the area to repaint and stops once a section
    // begins past its far edge. visualIndexAt() gives -1 where there is no section, and then the
    // loop does not run.
    for (int visual = visualIndexAt(orientation() == Qt::Horizontal ? event->rect().left() : event->rect().top());
         visual >= 0 && visual < count(); ++visual) {
        // The walk follows the order on screen, while positions, sizes and the model's headings
        // are asked for by logical index.
        const int logical = logicalIndex(visual);
        const int start = sectionViewportPosition(logical);
        const QRect section = orientation() == Qt::Horizontal ? QRect(start, 0, sectionSize(logical), viewport()->height())
                                                              : QRect(0, start, viewport()->width(), sectionSize(logical));
        if (orientation() == Qt::Horizontal ? section.left() > event->rect().right() : section.top() > event->rect().bottom())
            break;
        paintSection(&painter, section, logical);
    }
}

void TimetableHeaderView::leaveEvent(QEvent *event)
{
    // No move event comes once the pointer is outside, so the highlight has to be cleared here.
    m_hovered = -1;
    viewport()->update();
    QHeaderView::leaveEvent(event);
}

// ---- TimetableCellDelegate ---------------------------------------------------------------------

QSize TimetableCellDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {TimetableGridView::kPeriodColumnWidth, TimetableGridView::kDayRowHeight};
}

void TimetableCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view uses one painter for many cells; save and restore keep this cell's pens, brushes
    // and fonts from leaking into the next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool dark = ThemeProvider::isDark();
    const QRect r = option.rect;
    painter->fillRect(r, Palette::card.pick(dark));
    const bool hovered = m_managing && (option.state & QStyle::State_MouseOver);
    const QRect inner = r.adjusted(5, 5, -5, -5);
    // An empty cell offers a plus box while managing; otherwise it shows just the ground and the
    // lines.
    if (!index.data(TimetableGridModel::FilledRole).toBool()) {
        if (m_managing) {
            const QRect box(inner.center().x() - 14, inner.center().y() - 14, 28, 28);
            painter->setPen(QPen(hovered ? Palette::brand.pick(dark) : Palette::outline.pick(dark), 1));
            painter->setBrush(hovered ? withOpacity(Palette::brand.pick(dark), 0.08) : Qt::transparent);
            // Half a pixel inwards puts the one-pixel outline on pixel centres, so antialiasing
            // does not smear it over two.
            painter->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            const QPixmap plus = icons::pixmapByName(QStringLiteral("plus"), Palette::secondaryText.pick(dark), 16,
                                                     painter->device()->devicePixelRatioF());
            // The centre of a 28 pixel QRect is its left edge plus 13. Taking off 7 puts the 16
            // pixel icon at 6, which leaves 6 on either side.
            painter->drawPixmap(box.center().x() - 7, box.center().y() - 7, plus);
        }
    } else {
        QPainterPath card;
        card.addRoundedRect(QRectF(inner), 10, 10);
        painter->fillPath(card, withOpacity(Palette::iconSquare.pick(dark), 0.4));
        if (hovered) {
            painter->setPen(QPen(withOpacity(Palette::brand.pick(dark), 0.5), 1));
            painter->drawPath(card);
        }
        const QRect text = inner.adjusted(8, 6, -8, -6);
        const QString teacher = index.data(TimetableGridModel::TeacherRole).toString();
        painter->setFont(Type::smallBold.font());
        const QFontMetrics subjectMetrics = painter->fontMetrics();
        // The display text is used instead of SubjectRole, so a cell with just a teacher gets the
        // "Period" heading.
        const QString subject = index.data(Qt::DisplayRole).toString();
        painter->setPen(Palette::primaryText.pick(dark));
        const int subjectHeight = subjectMetrics.height();
        // Includes the 2 pixels between the lines and is zero without a teacher, so a lone subject
        // is centred by itself. With 60 pixels of room, a subject of 18 and a teacher part of 16,
        // the block starts at (60 - 18 - 16) / 2 = 13.
        const int teacherHeight = teacher.isEmpty() ? 0 : QFontMetrics(Type::footnote.font()).height() + 2;
        const int top = text.top() + (text.height() - subjectHeight - teacherHeight) / 2;
        painter->drawText(QRect(text.left(), top, text.width(), subjectHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          elided(subjectMetrics, subject, text.width()));
        if (!teacher.isEmpty()) {
            painter->setFont(Type::footnote.font());
            painter->setPen(Palette::secondaryText.pick(dark));
            painter->drawText(QRect(text.left(), top + subjectHeight + 2, text.width(), teacherHeight - 2),
                              Qt::AlignLeft | Qt::AlignVCenter, elided(painter->fontMetrics(), teacher, text.width()));
        }
    }
    // The view's own grid is switched off, so each cell draws its right and bottom line.
    painter->setPen(QPen(Palette::outline.pick(dark), 1));
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
}

// ---- TimetableGridView -------------------------------------------------------------------------

TimetableGridView::TimetableGridView(QWidget *parent)
    : QTableView(parent)
    , m_periods(new TimetableHeaderView(Qt::Horizontal, this))
    , m_days(new TimetableHeaderView(Qt::Vertical, this))
    , m_delegate(new TimetableCellDelegate(this))
{
    setObjectName(QStringLiteral("timetableGrid"));
    setHorizontalHeader(m_periods);
    setVerticalHeader(m_days);
    setItemDelegate(m_delegate);
    m_periods->setDefaultSectionSize(kPeriodColumnWidth);
    m_periods->setMinimumSectionSize(kPeriodColumnWidth);
    m_periods->setFixedHeight(kHeadingHeight);
    m_days->setDefaultSectionSize(kDayRowHeight);
    m_days->setMinimumSectionSize(kDayRowHeight);
    m_days->setFixedWidth(kDayColumnWidth);
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setWordWrap(false);
    // Scrolling by whole items would jump a full column or row at a time.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setCornerButtonEnabled(false);
    // The corner above the day names is the "Day" heading.
    if (auto *corner = findChild<QAbstractButton *>())
        corner->installEventFilter(this);
    // The headers emit these just while interactive, so they need no managing check here, unlike
    // the cell clicks below.
    connect(m_periods, &TimetableHeaderView::headingClicked, this, &TimetableGridView::periodClicked);
    connect(m_days, &TimetableHeaderView::headingClicked, this, &TimetableGridView::dayClicked);
    // QTableView emits clicked in either state, so the managing check has to stand here.
    connect(this, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (m_managing && index.isValid())
            emit cellClicked(index.row(), index.column());
    });
}

void TimetableGridView::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    if (model) {
        // sizeHint() counts the model's rows and columns, so after a reset or layout change the
        // surrounding layout has to ask for it again.
        connect(model, &QAbstractItemModel::modelReset, this, &QWidget::updateGeometry);
        connect(model, &QAbstractItemModel::layoutChanged, this, &QWidget::updateGeometry);
    }
    updateGeometry();
}

void TimetableGridView::setManaging(bool managing)
{
    // The state is kept in several places that must agree: this flag lets cell clicks through, the
    // delegate's brings the plus boxes and hover, and the headers' brings their marks and clicks.
    m_managing = managing;
    m_delegate->setManaging(managing);
    m_periods->setInteractive(managing);
    m_days->setInteractive(managing);
    viewport()->setCursor(managing ? Qt::PointingHandCursor : Qt::ArrowCursor);
    viewport()->update();
}

QSize TimetableGridView::sizeHint() const
{
    // The natural size has each column at its minimum width and no scroll bars; fittedSize() adds
    // the bars.
    const int rows = model() ? model()->rowCount() : 0;
    const int columns = model() ? model()->columnCount() : 0;
    const int frame = 2 * frameWidth();
    return {kDayColumnWidth + columns * kPeriodColumnWidth + frame, kHeadingHeight + rows * kDayRowHeight + frame};
}

void TimetableGridView::updateGeometries()
{
    // The columns are spread first, so the base class works out the scroll ranges from their new
    // widths.
    spreadColumns();
    QTableView::updateGeometries();
}

void TimetableGridView::spreadColumns()
{
    const int columns = model() ? model()->columnCount() : 0;
    // Also keeps the division by the column count below from dividing by zero.
    if (columns <= 0)
        return;
    // The width beside the day column, less the vertical scroll bar when the rows need one.
    int room = width() - 2 * frameWidth() - kDayColumnWidth;
    if (model()->rowCount() * kDayRowHeight + kHeadingHeight + 2 * frameWidth() > height())
        room -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Division drops the remainder, and the last column takes it up: room of 1000 over six
    // columns, with a minimum below 166, gives five of 166 and a last one of 170. When the room is
    // too small, all columns get the minimum and the table scrolls sideways.
    const int each = std::max(kPeriodColumnWidth, room / columns);
    const int last = std::max(kPeriodColumnWidth, room - each * (columns - 1));
    for (int column = 0; column < columns; ++column) {
        const int wanted = column == columns - 1 ? last : each;
        if (m_periods->sectionSize(column) != wanted)
            m_periods->resizeSection(column, wanted);
    }
}

QSize TimetableGridView::fittedSize(QSize available) const
{
    const QSize natural = sizeHint();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    bool across = natural.width() > available.width();
    bool down = natural.height() > available.height();
    // One bar can call for the other: a vertical bar takes width, which may make the columns too
    // wide, and a horizontal one takes height. One check each way is enough, because a bar added
    // here means the other is already present.
    if (down && !across)
        across = natural.width() + bar > available.width();
    if (across && !down)
        down = natural.height() + bar > available.height();
    // A bar's thickness is added so that it does not cover cells. For a natural size of 800 by
    // 400, a bar of 14 and 900 by 390 available, just the vertical bar is needed and the result is
    // 814 by 390.
    return {std::min(available.width(), natural.width() + (down ? bar : 0)),
            std::min(available.height(), natural.height() + (across ? bar : 0))};
}

bool TimetableGridView::eventFilter(QObject *watched, QEvent *event)
{
    // The corner button has no text of its own to set, so its paint event is taken over; other
    // events go on to the base class.
    if (event->type() == QEvent::Paint && qobject_cast<QAbstractButton *>(watched)) {
        auto *corner = static_cast<QWidget *>(watched);
        QPainter painter(corner);
        const bool dark = ThemeProvider::isDark();
        painter.fillRect(corner->rect(), Palette::brand.pick(dark));
        painter.setFont(Type::smallBold.font());
        painter.setPen(Palette::onFill.pick(dark));
        painter.drawText(corner->rect().adjusted(6, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Day"));
        painter.setPen(QPen(withOpacity(Palette::onFill.pick(dark), 0.35), 1));
        painter.drawLine(corner->rect().topRight(), corner->rect().bottomRight());
        // Returning true ends the event here; otherwise the button would paint itself over the
        // heading.
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

} // namespace qb
