/*
 * Shows classes as one flat list of painted rows. setGroups() flattens each group into a header
 * followed by its rows, and the delegate reads those items back to measure and draw them. Heights
 * come from sizeHint() and drawing from paint(), so both must use the same title, width and
 * spacing. The selection is a list of section ids held by the model, not Qt's own selection, and
 * changing it repaints rows without rebuilding them.
 */
#include "screens/administration/admin_classes_list.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "widgets/list_rows.h"

#include <QPainter>
#include <QPainterPath>

namespace qb {

namespace {

// cardRect() takes half of this from the top and half from the bottom of a row, so two
// neighbouring cards end up 10 apart.
constexpr int kGap = 10;       // between cards
constexpr int kPadH = 16;
constexpr int kPadV = 14;
constexpr int kButton = 32;    // the menu, tick and delete buttons
constexpr int kPillGap = 8;
constexpr int kPillPadH = 10;
constexpr int kPillHeight = 24;
constexpr int kChipHeight = 26;
constexpr int kHeaderHeight = 44;
// This is the height of the whole row, gap included, so the card painted inside it is 70 high.
constexpr int kLevelHeight = 80;
constexpr int kChipIcon = 14;
constexpr int kPillIcon = 13;
constexpr int kInfoChipSlack = 64; // a chip is never wider than the list less this

struct Fonts
{
    QFont title = Type::rowTitle.font();
    QFont header = Type::bodyStrong.font();
    QFont count = Type::smallStrong.font();
    QFont pill = Type::badge.font();
    QFont chip = Type::footnote.font();
    QFont caption = Type::small.font();
};

// Built on the first call, not at program start, because fonts need the application object to
// exist. The set is then kept, so a later change to the Type fonts does not reach it.
const Fonts &fonts()
{
    static Fonts f;
    return f;
}

// The width left for a tile's title in a row of width rowWidth.
int titleWidth(int rowWidth)
{
    // Takes off both paddings, the button and 8 of space: a row 400 wide leaves 400 - 32 - 32 - 8
    // = 328 for the title.
    return rowWidth - 2 * kPadH - kButton - 8;
}

// One line when the title fits, else two (the second elided).
int titleLines(const QString &title, int rowWidth)
{
    const QFontMetrics m(fonts().title);
    return m.horizontalAdvance(title) <= titleWidth(rowWidth) ? 1 : 2;
}

// Adds up what paintTile() stacks vertically: the gap, both paddings, the title, 10, the pills, 8
// and the chips. That is 106 plus the title lines, so two lines of 20 give 146. A spacing changed
// here must change in paintTile() too, or the content no longer fits its card.
int tileHeight(int lines)
{
    const QFontMetrics title(fonts().title);
    return kGap + 2 * kPadV + lines * title.lineSpacing() + 10 + kPillHeight + 8 + kChipHeight;
}

QColor tint(const PaletteColor &colour, qreal opacity)
{
    return withOpacity(colour.pick(), opacity);
}

// A fully rounded pill of an icon and one line of text; returns its width.
int drawPill(QPainter *p, int x, int y, const QString &icon, const QString &text, const QColor &fg, const QColor &bg)
{
    const QFontMetrics m(fonts().pill);
    // The parts are padding, icon, 5 of space, text and padding, so a text 60 wide gives a pill of
    // 98. The caller adds the returned width to x to place the next pill.
    const int width = kPillPadH + kPillIcon + 5 + m.horizontalAdvance(text) + kPillPadH;
    const QRect pill(x, y, width, kPillHeight);
    p->setPen(Qt::NoPen);
    p->setBrush(bg);
    p->drawRoundedRect(pill, kPillHeight / 2.0, kPillHeight / 2.0);
    p->drawPixmap(x + kPillPadH, y + (kPillHeight - kPillIcon) / 2, icons::pixmapByName(icon, fg, kPillIcon));
    p->setFont(fonts().pill);
    p->setPen(fg);
    p->drawText(QRect(x + kPillPadH + kPillIcon + 5, y, m.horizontalAdvance(text) + 1, kPillHeight), Qt::AlignVCenter, text);
    return width;
}

// A grey rounded chip of an icon and one line of text, at most maxWidth wide; returns its width.
int drawInfoChip(QPainter *p, int x, int y, const QString &icon, const QString &text, int maxWidth)
{
    const QFontMetrics m(fonts().chip);
    const int fixed = 10 + kChipIcon + 6 + 10;
    // The text gets what is left after the fixed 40 for icon and padding: with maxWidth 200 it is
    // cut at 160. The max() keeps a very small maxWidth from giving a negative width, and the chip
    // is then still at least 40 wide.
    const QString shown = m.elidedText(text, Qt::ElideRight, std::max(0, maxWidth - fixed));
    const int width = fixed + m.horizontalAdvance(shown);
    const QRect chip(x, y, width, kChipHeight);
    p->setPen(Qt::NoPen);
    p->setBrush(Palette::fieldFill.pick());
    p->drawRoundedRect(chip, Corner::chip, Corner::chip);
    const QColor grey = Palette::secondaryText.pick();
    p->drawPixmap(x + 10, y + (kChipHeight - kChipIcon) / 2, icons::pixmapByName(icon, grey, kChipIcon));
    p->setFont(fonts().chip);
    p->setPen(Palette::primaryText.pick());
    p->drawText(QRect(x + 10 + kChipIcon + 6, y, m.horizontalAdvance(shown) + 1, kChipHeight), Qt::AlignVCenter, shown);
    return width;
}

// The half-pixel inset centres the 1-wide pen inside the outermost pixels, which keeps the border
// sharp and within the card's rectangle.
void drawCard(QPainter *p, const QRect &card, const QColor &ground, const QColor &border)
{
    p->setPen(QPen(border, 1));
    p->setBrush(ground);
    p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), Corner::card, Corner::card);
}

} // namespace

// ---- ClassListModel ---------------------------------------------------------------------------

void ClassListModel::setGroups(const qb::JsonList &rows, const std::vector<classes::Group> &groups)
{
    // Views drop their indexes on a reset, so list indexes obtained before this call must not be
    // used after it. The row numbers in groups index into rows, so both must come from the same
    // list, as groupRows() produces them.
    beginResetModel();
    m_rows = rows;
    m_items.clear();
    for (const classes::Group &group : groups) {
        // The row of -1 marks a header as having no record; record() checks for it before it
        // indexes m_rows.
        m_items.push_back(Item{Kind::header, -1, group.key, group.sectionCount});
        for (int row : group.rows)
            m_items.push_back(Item{classes::isPlaceholder(m_rows[size_t(row)]) ? Kind::level : Kind::tile, row, {}, 0});
    }
    endResetModel();
}

// Replaces the whole selection and announces just SelectedRole, since a tile has the same height
// whether selected or not. An empty list is skipped because it has no first or last index to
// report.
void ClassListModel::setSelection(const QStringList &selected)
{
    m_selected = selected;
    if (!m_items.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
}

// A flat list has no children, so a valid parent gets 0, as Qt expects of list models.
int ClassListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

// Returns a reference, so a header needs an object that outlives the call, hence the static one. A
// reference into m_rows lasts until the next setGroups().
const Json &ClassListModel::record(int index) const
{
    static const Json none = Json::object();
    const Item &it = item(index);
    return it.row < 0 ? none : m_rows[size_t(it.row)];
}

QVariant ClassListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Item &it = item(index.row());
    switch (role) {
    case KindRole: return int(it.kind);
    // Headers and level cards answer with an empty id and are never selected, so code that reads
    // the roles needs no separate check of the kind.
    case SectionIdRole: return it.kind == Kind::tile ? classes::sectionId(record(index.row())) : QString();
    case SelectedRole: return it.kind == Kind::tile && isSelected(classes::sectionId(record(index.row())));
    case CountRole: return it.sections;
    // For a tile this must be the same title that paintTile() draws, because sizeHint() counts the
    // lines from this role.
    case Qt::DisplayRole:
        if (it.kind == Kind::header)
            return it.key;
        return it.kind == Kind::tile ? classes::tileTitle(record(index.row())) : classes::placeholderTitle(record(index.row()));
    default: return {};
    }
}

// A linear search that returns the first matching tile. A section filtered out of the groups has
// no item here, so it gives -1 even if its row is in m_rows.
int ClassListModel::indexOfSection(const QString &sectionId) const
{
    for (int i = 0; i < rowCount(); ++i) {
        if (m_items[size_t(i)].kind == Kind::tile && classes::sectionId(record(i)) == sectionId)
            return i;
    }
    return -1;
}

// Looks at level cards alone: a level that already has sections is shown through its tiles and
// gives -1 here.
int ClassListModel::indexOfLevel(const QString &levelId) const
{
    for (int i = 0; i < rowCount(); ++i) {
        if (m_items[size_t(i)].kind == Kind::level && json::text(json::find(record(i), "class_level_id")) == levelId)
            return i;
    }
    return -1;
}

// ---- ClassListDelegate ------------------------------------------------------------------------

QRect ClassListDelegate::cardRect(const QRect &row)
{
    return row.adjusted(0, kGap / 2, 0, -kGap / 2);
}

// For a row 400 wide the button spans 357 to 388, while the title ends at 343. It sits 6 further
// right and 4 higher than the padding would put it, which leaves the icon's margin outside the
// text block.
QRect ClassListDelegate::menuRect(const QRect &row)
{
    const QRect card = cardRect(row);
    return {card.right() - kPadH + 6 - kButton, card.top() + kPadV - 4, kButton, kButton};
}

// Counted from the right: padding, 24 for the arrow, 8 of space, then the button. In a row 400
// wide it spans 319 to 350 and the arrow starts at 363.
QRect ClassListDelegate::deleteRect(const QRect &row)
{
    const QRect card = cardRect(row);
    return {card.right() - kPadH - 24 - 8 - kButton, card.center().y() - kButton / 2, kButton, kButton};
}

// Header and level rows have fixed heights; a tile's height depends on whether its title fits the
// width.
QSize ClassListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto kind = ClassListModel::Kind(index.data(ClassListModel::KindRole).toInt());
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // The viewport's width is what a row will really get when painted, so the line count here
    // agrees with the one in paintTile(). The option's rectangle is the fallback when there is no
    // view.
    const int width = view ? view->viewport()->width() : option.rect.width();
    const int height = kind == ClassListModel::Kind::header ? kHeaderHeight
                     : kind == ClassListModel::Kind::level  ? kLevelHeight
                                                            : tileHeight(titleLines(index.data(Qt::DisplayRole).toString(), width));
    return spanningRow(height);
}

void ClassListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The painting needs the model's items and records, not just its roles. With another model in
    // between, such as a proxy, the cast fails and nothing is drawn.
    auto *model = qobject_cast<const ClassListModel *>(index.model());
    if (!model)
        return;
    // The row painters change pen, brush and font freely; save() and restore() keep that from
    // leaking into the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const ClassListModel::Item &item = model->item(index.row());
    switch (item.kind) {
    case ClassListModel::Kind::header: paintHeader(painter, option.rect, item); break;
    case ClassListModel::Kind::tile:
        paintTile(painter, option.rect, model->record(index.row()), index.data(ClassListModel::SelectedRole).toBool());
        break;
    case ClassListModel::Kind::level: paintLevel(painter, option.rect, model->record(index.row())); break;
    }
    painter->restore();
}

void ClassListDelegate::paintHeader(QPainter *p, const QRect &row, const ClassListModel::Item &item) const
{
    const int iconSize = 18;
    // The larger top inset puts the header nearer to the cards below it than to the group above. A
    // header row of 44 leaves an area 30 high.
    const QRect area = row.adjusted(4, 10, -4, -4);
    p->drawPixmap(area.left(), area.center().y() - iconSize / 2, icons::pixmapByName(QStringLiteral("layers"), Palette::brand.pick(), iconSize));
    const QString count = QString::number(item.sections) + QStringLiteral(" section(s)");
    const QFontMetrics countM(fonts().count);
    const int countWidth = countM.horizontalAdvance(count);
    p->setFont(fonts().count);
    p->setPen(Palette::secondaryText.pick());
    p->drawText(QRect(area.right() - countWidth, area.top(), countWidth + 1, area.height()), Qt::AlignVCenter | Qt::AlignRight, count);
    // The count is measured first because the key takes the remaining width: the icon, the count
    // and 8 of space on each side of the key are taken off. A long key is therefore elided before
    // it reaches the count.
    const QRect key(area.left() + iconSize + 8, area.top(), area.width() - iconSize - 16 - countWidth, area.height());
    p->setFont(fonts().header);
    p->setPen(Palette::primaryText.pick());
    p->drawText(key, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(fonts().header).elidedText(item.key, Qt::ElideRight, key.width()));
}

void ClassListDelegate::paintTile(QPainter *p, const QRect &row, const Json &record, bool selected) const
{
    const QRect card = cardRect(row);
    const QColor blue = Palette::brand.pick();
    if (selected) {
        // An opaque card goes down first, since the tint is translucent and would otherwise mix
        // with whatever lies behind the row.
        drawCard(p, card, Palette::card.pick(), blue);
        drawCard(p, card, tint(Palette::brand, 0.10), blue);
    } else {
        drawCard(p, card, Palette::card.pick(), Palette::outline.pick());
    }
    const QRect inner = card.adjusted(kPadH, kPadV, -kPadH, -kPadV);

    // The title, two lines at most, beside the menu button or the tick.
    const QFontMetrics titleM(fonts().title);
    const QString title = classes::tileTitle(record);
    const int width = titleWidth(row.width());
    const int lines = titleLines(title, row.width());
    const QRect titleRect(inner.left(), inner.top(), width, lines * titleM.lineSpacing());
    p->setFont(fonts().title);
    p->setPen(Palette::primaryText.pick());
    if (lines == 1) {
        p->drawText(titleRect, Qt::AlignLeft | Qt::AlignTop, title);
    } else {
        // The first line breaks after the last word that fits; the second ends in an ellipsis.
        qsizetype cut = title.size();
        // Shortens the title one character at a time until the part before cut fits the width.
        while (cut > 0 && titleM.horizontalAdvance(title.left(cut)) > width)
            --cut;
        // The search starts at cut itself, so a space directly after the fitting text counts as a
        // break. If 12 characters of "Grade Ten Science" fit, the last space is at 9, split is 10,
        // and the lines are "Grade Ten" and "Science". Without a usable space the word is cut,
        // after at least one character so that the first line is not empty.
        const qsizetype space = title.lastIndexOf(QLatin1Char(' '), cut);
        const qsizetype split = space > 0 ? space + 1 : std::max<qsizetype>(cut, 1);
        p->drawText(QRect(titleRect.left(), titleRect.top(), width, titleM.lineSpacing()), Qt::AlignLeft | Qt::AlignTop,
                    title.left(split).trimmed());
        p->drawText(QRect(titleRect.left(), titleRect.top() + titleM.lineSpacing(), width, titleM.lineSpacing()),
                    Qt::AlignLeft | Qt::AlignTop, titleM.elidedText(title.mid(split), Qt::ElideRight, width));
    }

    const QRect button = menuRect(row);
    if (selected)
        p->drawPixmap(button.center().x() - 11, button.center().y() - 11, icons::pixmapByName(QStringLiteral("check-circle"), blue, 22));
    else
        p->drawPixmap(button.center().x() - 10, button.center().y() - 10,
                      icons::pixmapByName(QStringLiteral("more-vertical"), Palette::secondaryText.pick(), 20));

    // The pills.
    int y = titleRect.bottom() + 1 + 10;
    int x = inner.left();
    x += drawPill(p, x, y, QStringLiteral("users"), QString::number(classes::studentCount(record)) + QStringLiteral(" students"),
                  blue, tint(Palette::brand, 0.12))
       + kPillGap;
    const qint64 capacity = classes::capacity(record);
    // firstInt() gives 0 for a missing or unreadable capacity, so such a class shows no capacity
    // pill.
    if (capacity > 0) {
        const QColor green = Palette::success.pick();
        drawPill(p, x, y, QStringLiteral("box"), QStringLiteral("Capacity ") + QString::number(capacity), green,
                 tint(Palette::success, 0.12));
    }

    // The chips of the teacher and the room.
    y += kPillHeight + 8;
    const int maxChip = std::max(80, row.width() - kInfoChipSlack);
    x = inner.left();
    // Lets the teacher take a little over half the width. In a row 400 wide the inner width is
    // 368, so the limit is 184 + 60 = 244, below the general limit of 336.
    const int teacherMax = std::min(maxChip, std::max(80, inner.width() / 2 + 60));
    x += drawInfoChip(p, x, y, QStringLiteral("user"), classes::teacherText(record), teacherMax) + kPillGap;
    // The room gets what the teacher's chip left over. After a teacher chip of 244, x is 268 and
    // 384 - 268 = 116 remains.
    drawInfoChip(p, x, y, QStringLiteral("home"), classes::roomText(record), std::min(maxChip, inner.right() + 1 - x));
}

void ClassListDelegate::paintLevel(QPainter *p, const QRect &row, const Json &record) const
{
    const QRect card = cardRect(row);
    drawCard(p, card, Palette::card.pick(), Palette::outline.pick());
    const QRect remove = deleteRect(row);
    const QRect inner = card.adjusted(kPadH, 0, -kPadH, 0);
    // The text stops 8 before the delete button: in a row 400 wide that is 319 - 8 - 16 = 295.
    const int textWidth = remove.left() - 8 - inner.left();
    const QFontMetrics titleM(fonts().title);
    const QFontMetrics captionM(fonts().caption);
    // Centres title and caption as one block, with 2 of space between them.
    const int top = card.center().y() - (titleM.height() + 2 + captionM.height()) / 2;
    p->setFont(fonts().title);
    p->setPen(Palette::primaryText.pick());
    p->drawText(QRect(inner.left(), top, textWidth, titleM.height()), Qt::AlignLeft | Qt::AlignVCenter,
                titleM.elidedText(classes::placeholderTitle(record), Qt::ElideRight, textWidth));
    p->setFont(fonts().caption);
    p->setPen(Palette::secondaryText.pick());
    p->drawText(QRect(inner.left(), top + titleM.height() + 2, textWidth, captionM.height()), Qt::AlignLeft | Qt::AlignVCenter,
                captionM.elidedText(QStringLiteral("Class added — tap to add a section"), Qt::ElideRight, textWidth));
    p->setPen(Qt::NoPen);
    p->setBrush(tint(Palette::error, 0.10));
    p->drawRoundedRect(remove, Corner::button, Corner::button);
    p->drawPixmap(remove.center().x() - 9, remove.center().y() - 9, icons::pixmapByName(QStringLiteral("trash-2"), Palette::error.pick(), 18));
    p->drawPixmap(inner.right() - 20, card.center().y() - 10,
                  icons::pixmapByName(QStringLiteral("chevron-right"), Palette::secondaryText.pick(), 20));
}

// ---- ClassListView ----------------------------------------------------------------------------

ClassListView::ClassListView(QWidget *parent) : QListView(parent)
{
    setObjectName(QStringLiteral("adminClassesList"));
    setProperty("cards", true);
    // Qt views do not take ownership of their model or delegate, so both are made children of the
    // view and are deleted with it.
    setModel(new ClassListModel(this));
    setItemDelegate(new ClassListDelegate(this));
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt's selection is off because selected tiles are tracked by section id in the model, and
    // those ids survive a reset of the rows.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    // Lets the view receive mouse moves while no button is pressed.
    setMouseTracking(true);
    // Lays the rows out again on a resize, which matters because a new width can turn a one-line
    // title into two lines.
    setResizeMode(QListView::Adjust);
}

// The cast is unchecked and relies on the model set in the constructor; giving this view a model
// of another type would break it.
ClassListModel *ClassListView::classModel() const
{
    return static_cast<ClassListModel *>(model());
}

} // namespace qb
