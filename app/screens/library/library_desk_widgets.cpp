/*
 * Custom-painted widgets, list models and delegates for the library desk and its pickers. Loans
 * reach the list as index rows over a record list owned elsewhere; the delegate reads title,
 * subtitle, open and busy state through model roles, paints them, and turns a click on the painted
 * button into a row signal. The model and the delegate share the busy state, so a loan whose
 * return is running is drawn faded and refuses a second click. For a choice, a coroutine opens a
 * searchable sheet on the app overlay, waits until it closes and hands back the picked id or
 * nothing. Text filtering and record labels come from the library rules, so these classes hold
 * only layout and state.
 */
#include "screens/library/library_desk_widgets.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "widgets/card_list_view.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/list_rows.h"
#include "widgets/save_routine.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qb {

namespace {

// Green of a returned loan; the open loan's mark is the brand blue.
constexpr PaletteColor kReturned{0xFF10B981, 0xFF10B981};
constexpr int kRailWidth = 248;

// Leaves its own brush and pen on the painter, so callers set theirs again afterwards. The
// half-pixel inset puts the 1 px outline on pixel centres, which keeps straight edges sharp and
// the stroke inside the rect.
void drawCardGround(QPainter &painter, const QRectF &rect, int radius, const QColor &fill)
{
    painter.setBrush(fill);
    painter.setPen(QPen(Palette::outline.pick(), 1));
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// A trailing "clear" action on a field, shown while the field holds text.
QAction *addClearAction(QLineEdit *field, const QString &objectName)
{
    auto *clear = new QAction(QIcon(icons::pixmapByName(QStringLiteral("x"), Palette::secondaryText.pick(), 16)),
                              QStringLiteral("Clear"), field);
    clear->setObjectName(objectName);
    field->addAction(clear, QLineEdit::TrailingPosition);
    // Hidden once it is on the field, so the field's button follows it.
    clear->setVisible(!field->text().isEmpty());
    // Clearing goes through the field's textChanged, so the same step hides this action and reruns
    // whatever filters on the text.
    QObject::connect(clear, &QAction::triggered, field, [field] { field->clear(); });
    QObject::connect(field, &QLineEdit::textChanged, clear, [clear](const QString &text) { clear->setVisible(!text.isEmpty()); });
    return clear;
}

} // namespace

// ---- CardGrid ----------------------------------------------------------------------------------

CardGrid::CardGrid(std::function<int(int)> columns, int rowHeight, int gap, QWidget *parent)
    : CellGrid([columns = std::move(columns)](double width) { return std::max(1, columns(int(width))); },
               [rowHeight](double) { return rowHeight; }, gap, 600, parent)
{
}

// ---- LibraryActionCard -------------------------------------------------------------------------

LibraryActionCard::LibraryActionCard(const QString &title, const QString &description, const QString &featherIcon,
                                     QWidget *parent)
    : TapCard(parent), m_title(title), m_icon(featherIcon)
{
    setProperty("card", false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    // The accessible description is also the store for the visible text: paintEvent reads it back,
    // so changing it changes what the card shows.
    setAccessibleDescription(description);
    setToolTip(description);
}

// Places everything from the top left with a 14 px pad. The icon square covers x 14 to 51, so the
// text starts at 63; a card 260 px wide leaves 260 - 63 - 14 = 183 px for it.
void LibraryActionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawCardGround(painter, rect(), Corner::card, Palette::card.pick());
    const int pad = 14;
    const QRect square(pad, pad, 38, 38);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::iconSquare.pick());
    painter.drawRoundedRect(square, Corner::field, Corner::field);
    painter.drawPixmap(square.center().x() - 10, square.center().y() - 10,
                       icons::pixmapByName(m_icon, Palette::brand.pick(), 20, devicePixelRatioF()));
    const int left = square.right() + 12;
    // Kept at zero or more, so a card narrower than its icon and pads does not pass a negative
    // width to the eliding.
    const int textWidth = std::max(0, width() - left - pad);
    const QFont titleFont = Type::cardTitle.font();
    painter.setFont(titleFont);
    painter.setPen(Palette::primaryText.pick());
    const QFontMetrics titleMetrics(titleFont);
    painter.drawText(QRect(left, pad, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_title, Qt::ElideRight, textWidth));
    const QFont small = Type::small.font();
    painter.setFont(small);
    painter.setPen(Palette::secondaryText.pick());
    const QFontMetrics smallMetrics(small);
    int y = pad + titleMetrics.height() + 4;
    // At most two lines are drawn, whatever the length of the description, so the text block has a
    // bounded height.
    for (const QString &line : elidedLines(accessibleDescription(), small, textWidth, 2)) {
        painter.drawText(QRect(left, y, textWidth, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += smallMetrics.lineSpacing();
    }
    // Drawn last so that nothing covers it, without a brush so that it covers nothing. The 1 px
    // inset keeps the 2 px stroke within the widget.
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Palette::brand.pick(), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Corner::card, Corner::card);
    }
}

// ---- LibraryRailItem ---------------------------------------------------------------------------

LibraryRailItem::LibraryRailItem(const QString &title, const QString &subtitle, bool selected, QWidget *parent)
    : TapCard(parent), m_selected(selected)
{
    setProperty("card", false);
    setCursor(selected ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    // The style sheet below matches on this property, so it has to be set for the selected look to
    // apply.
    setProperty("selected", selected);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(2);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("railItemTitle"));
    setTextStyle(heading, Type::bodyStrong);
    auto *line = new QLabel(subtitle, this);
    line->setObjectName(QStringLiteral("railItemSubtitle"));
    line->setProperty("secondary", true);
    setTextStyle(line, Type::footnote);
    column->addWidget(heading);
    column->addWidget(line);
    if (selected) {
        setAutoFillBackground(false);
        // QLabel is a QFrame too; asking for the property in the selector keeps the fill and
        // rounding off the two labels, which only get the text colour.
        setStyleSheet(QStringLiteral("QFrame[selected=\"true\"] { background: %1; border-radius: %2px; }"
                                     "QFrame[selected=\"true\"] QLabel { color: %3; background: transparent; }")
                          .arg(cssColor(Palette::brand.pick()))
                          .arg(Corner::field)
                          .arg(cssColor(Palette::onFill.pick())));
    }
}

// ---- LibraryDeskShell --------------------------------------------------------------------------

LibraryDeskShell::LibraryDeskShell(QWidget *content, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("libraryDeskShell"));
    auto *rail = makeCard(this, QStringLiteral("libraryRail"), 0, 16);
    rail->setFixedWidth(kRailWidth);
    m_rail = rail;
    // Relies on makeCard laying the card out with a QVBoxLayout; for another kind of layout the
    // cast would give null.
    auto *column = qobject_cast<QVBoxLayout *>(rail->layout());
    column->setSpacing(6);
    auto *heading = new QLabel(QStringLiteral("Library"), rail);
    heading->setObjectName(QStringLiteral("libraryRailHeading"));
    setTextStyle(heading, Type::title);
    column->addWidget(heading);
    column->addSpacing(8);

    struct Entry
    {
        const char *name;
        const char *title;
        const char *subtitle;
        const char *route; // none: the desk itself
    };
    // The order here is the order on the rail. The entry without a route is drawn as selected and
    // gets no tap handler.
    static const Entry entries[] = {
        {"railDesk", "Library Desk", "Dashboard and issue desk", nullptr},
        {"railCatalog", "Book Catalog", "Books, ISBN and import", "/books"},
        {"railReservations", "Reservations", "Student and staff requests", "/library-overview"},
        {"railHome", "Home", "Back to dashboard", "/home"},
    };
    for (const Entry &entry : entries) {
        auto *item = new LibraryRailItem(QString::fromUtf8(entry.title), QString::fromUtf8(entry.subtitle),
                                         entry.route == nullptr, rail);
        item->setObjectName(QString::fromUtf8(entry.name));
        if (entry.route) {
            // Held by value in the handler, which runs long after this loop. The navigator is
            // looked up at the tap, and without one the tap does nothing.
            const QString route = QString::fromUtf8(entry.route);
            connect(item, &LibraryRailItem::activated, this, [route] {
                if (Navigator *nav = Navigator::instance())
                    launch(nav->push(route), QStringLiteral("library rail"));
            });
        }
        column->addWidget(item);
    }
    column->addStretch(1);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(rail);
    row->addWidget(content, 1);
    // Hidden explicitly, so showing the shell does not bring the rail up with it; resizeEvent
    // decides once the width is known.
    rail->setVisible(false);
}

// Tests the shell's own width and not the content's, which shrinks and grows as the rail comes and
// goes and would feed back into the decision.
void LibraryDeskShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_rail->setVisible(library::showsRail(width()));
}

// ---- LibraryLoanSearchBar ----------------------------------------------------------------------

LibraryLoanSearchBar::LibraryLoanSearchBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("libraryLoanSearchBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_field = makeInputField(this, QStringLiteral("loanSearchField"),
                             QStringLiteral("Search by book, code, student, staff or date"), QStringLiteral("search"));
    addClearAction(m_field, QStringLiteral("loanSearchClear"));
    row->addWidget(m_field, 1);
    m_found = new QLabel(this);
    m_found->setObjectName(QStringLiteral("loanFoundCount"));
    m_found->setProperty("secondary", true);
    setTextStyle(m_found, Type::smallStrong);
    row->addWidget(m_found);
    // Passes on typing and the clear action alike; the bar does no filtering and waits for the
    // owner to report the count through setFound.
    connect(m_field, &QLineEdit::textChanged, this, &LibraryLoanSearchBar::textChanged);
}

void LibraryLoanSearchBar::setFound(int count)
{
    m_found->setText(QString::number(count) + QStringLiteral(" found"));
}

QString LibraryLoanSearchBar::foundText() const
{
    return m_found->text();
}

// ---- the loan list ---------------------------------------------------------------------------------

LibraryLoanModel::LibraryLoanModel(QObject *parent) : QAbstractListModel(parent) {}

// Keeps a pointer to the loans, not a copy. The list must outlive its use here, and after its
// content changes setRows has to be called again, or the indexes may point at other loans. Rows
// are positions in that list in display order: rows {4, 0} show loan 4 first, then loan 0.
void LibraryLoanModel::setRows(const qb::JsonList *loans, std::vector<int> rows)
{
    beginResetModel();
    m_loans = loans;
    m_rows = std::move(rows);
    endResetModel();
}

// Maps a view row to its record: with rows {4, 0}, row 1 gives loan 0. The reference points into
// the caller's list and is good only as long as that list is unchanged. The entries of the row
// list themselves are not range-checked.
const Json &LibraryLoanModel::loan(int row) const
{
    // Static, so the reference returned for a row out of range, or before setRows, stays valid
    // after the call.
    static const Json none;
    if (!m_loans || row < 0 || row >= int(m_rows.size()))
        return none;
    return (*m_loans)[size_t(m_rows[size_t(row)])];
}

// Needs a non-null routine that lives as long as the model reads it. Each call adds a connection
// and removes none, so it is meant to be called once.
void LibraryLoanModel::setBusyRows(const RowRoutine *rows)
{
    m_busy = rows;
    connect(rows, &RowRoutine::busyChanged, this, [this] {
        // An empty list has no last index to report. Otherwise the whole range is announced, for
        // the busy role alone, instead of working out which loan changed.
        if (!m_rows.empty())
            emit dataChanged(index(0), index(rowCount() - 1), {BusyRole});
    });
}

int LibraryLoanModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

// Builds the texts from the record on each request and stores none, so a row shows what the record
// holds at that moment.
QVariant LibraryLoanModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Json &record = loan(index.row());
    switch (role) {
    case Qt::DisplayRole: return library::loanTitle(record);
    case SubtitleRole: return library::loanSubtitle(record);
    case OpenRole: return library::isOpenLoan(record);
    // The key is the text of the record's "id"; whoever marks a loan busy must use the same text,
    // or the button stays active. Without a routine no row is busy.
    case BusyRole: return m_busy && m_busy->isBusy(json::text(json::find(record, "id")));
    case Qt::AccessibleTextRole:
        return library::loanTitle(record) + QStringLiteral(", ") + library::loanSubtitle(record);
    default: return {};
    }
}

// The one place for the button's position, used by both paint and editorEvent, so the clickable
// area is the painted one. In a row from x 0 and 400 px wide the card's right edge is 399 and the
// button starts at 399 - 14 - 92 = 293.
QRect LibraryLoanDelegate::returnRect(const QRect &row)
{
    const QRect card = row.adjusted(0, 4, 0, -4);
    return QRect(card.right() - 14 - 92, card.center().y() - 17, 92, 34);
}

// The same height for each row, which the view's uniform item sizes and its own sizeHint both
// depend on.
QSize LibraryLoanDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return spanningRow(kRowHeight);
}

void LibraryLoanDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view uses this painter for other rows as well, so font, pen, brush and render hint are
    // put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The same 4 px trim as in returnRect; the two must change together or the button leaves the
    // card's centre. It also leaves an 8 px gap between neighbouring cards.
    const QRect card = option.rect.adjusted(0, 4, 0, -4);
    drawCardGround(*painter, card, Corner::field, Palette::card.pick());
    const bool open = index.data(LibraryLoanModel::OpenRole).toBool();
    const QColor mark = open ? Palette::brand.pick() : kReturned.pick();

    const QRect circle(card.left() + 14, card.center().y() - 20, 40, 40);
    painter->setPen(Qt::NoPen);
    painter->setBrush(withOpacity(mark, 0.14));
    painter->drawEllipse(circle);
    painter->drawPixmap(circle.center().x() - 10, circle.center().y() - 10,
                        icons::pixmapByName(open ? QStringLiteral("book-open") : QStringLiteral("check-circle"), mark, 20,
                                            painter->device()->devicePixelRatioF()));

    const QRect button = returnRect(option.rect);
    const int left = circle.right() + 14;
    // The button's space is kept for returned loans too, since their "Returned" label is drawn in
    // the same rect, so the text of both kinds ends at the same place.
    const int textRight = button.left() - 12;
    const int textWidth = std::max(0, textRight - left);
    const QFont titleFont = Type::rowTitle.font();
    const QFont subFont = Type::small.font();
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subMetrics(subFont);
    // Centres title, 2 px gap and subtitle as one block: with heights of 20 and 16 px it starts
    // (20 + 2 + 16) / 2 = 19 px above the card's centre.
    const int top = card.center().y() - (titleMetrics.height() + 2 + subMetrics.height()) / 2;
    painter->setFont(titleFont);
    painter->setPen(Palette::primaryText.pick());
    painter->drawText(QRect(left, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(index.data().toString(), Qt::ElideRight, textWidth));
    painter->setFont(subFont);
    painter->setPen(Palette::secondaryText.pick());
    painter->drawText(QRect(left, top + titleMetrics.height() + 2, textWidth, subMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      subMetrics.elidedText(index.data(LibraryLoanModel::SubtitleRole).toString(), Qt::ElideRight, textWidth));

    if (open) {
        // Busy only fades the button here; editorEvent is what refuses the click.
        const bool busy = index.data(LibraryLoanModel::BusyRole).toBool();
        painter->setPen(Qt::NoPen);
        painter->setBrush(busy ? withOpacity(Palette::brand.pick(), RowRoutine::kBusyOpacity) : Palette::brand.pick());
        painter->drawRoundedRect(button, Corner::button, Corner::button);
        painter->setFont(Type::buttonStrong.font());
        painter->setPen(Palette::onFill.pick());
        painter->drawText(button, Qt::AlignCenter, QStringLiteral("Return"));
    } else {
        painter->setFont(Type::smallStrong.font());
        painter->setPen(kReturned.pick());
        painter->drawText(button, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Returned"));
    }
    painter->restore();
}

// The button is paint and no widget, so clicks are tested by hand: a left release inside
// returnRect, on a loan that is open and not already being returned. The signal carries the row,
// which is only meaningful until the next setRows, so the receiver should read the loan from the
// model at once. Other events go on to the base class.
bool LibraryLoanDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && returnRect(option.rect).contains(mouse->position().toPoint())
            && index.data(LibraryLoanModel::OpenRole).toBool() && !index.data(LibraryLoanModel::BusyRole).toBool()) {
            emit returnClicked(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

LibraryLoanView::LibraryLoanView(QWidget *parent) : QListView(parent)
{
    setObjectName(QStringLiteral("libraryLoanList"));
    m_delegate = new LibraryLoanDelegate(this);
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list does not scroll: fitRows makes it as tall as all its rows, and the page around it
    // does the scrolling.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// To be called after the model's rows change, since nothing here listens for that; until then the
// old height would cut rows off or leave a gap.
void LibraryLoanView::fitRows()
{
    setFixedHeight(sizeHint().height());
    updateGeometry();
}

// Height is rows times the fixed row height, and zero without a model or rows. The 400 is only a
// preferred width.
QSize LibraryLoanView::sizeHint() const
{
    const int rows = model() ? model()->rowCount() : 0;
    return {400, rows * LibraryLoanDelegate::kRowHeight};
}

// ---- LibrarySelectField ------------------------------------------------------------------------

namespace {
constexpr int kCaptionHeight = 20;
constexpr int kBoxHeight = 50;
} // namespace

LibrarySelectField::LibrarySelectField(const QString &caption, const QString &featherIcon, QWidget *parent)
    : TapCard(parent), m_caption(caption), m_icon(featherIcon)
{
    setProperty("card", false);
    connect(this, &TapCard::activated, this, &LibrarySelectField::clicked);
    // Caption, gap and box add up to 20 + 4 + 50 = 74 px; paintEvent uses the same numbers to
    // place the box.
    setFixedHeight(kCaptionHeight + 4 + kBoxHeight);
    setMinimumWidth(200);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(caption);
}

// The text is painted by hand, so it needs the explicit update; the accessible description carries
// it to screen readers.
void LibrarySelectField::setText(const QString &text)
{
    m_text = text;
    setAccessibleDescription(text);
    update();
}

QString LibrarySelectField::text() const
{
    return m_text;
}

// Only the cursor is handled here, as the colours for a disabled field are chosen in paintEvent on
// each repaint.
void LibrarySelectField::changeEvent(QEvent *event)
{
    TapCard::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Paints caption, box, icons and text in one widget, so the whole field is a single tap and focus
// target.
void LibrarySelectField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont captionFont = Type::caption.font();
    painter.setFont(captionFont);
    painter.setPen(Palette::secondaryText.pick());
    painter.drawText(QRect(2, 0, width() - 4, kCaptionHeight), Qt::AlignLeft | Qt::AlignVCenter, m_caption);

    const QRect box(0, kCaptionHeight + 4, width(), kBoxHeight);
    const bool enabled = isEnabled();
    painter.setBrush(enabled ? Palette::card.pick() : Palette::fieldFill.pick());
    painter.setPen(QPen(hasFocus() && enabled ? Palette::brand.pick() : Palette::outline.pick(), hasFocus() ? 2 : 1));
    painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), Corner::field, Corner::field);
    const QColor ink = enabled ? Palette::primaryText.pick() : Palette::secondaryText.pick();
    const QColor iconInk = enabled ? Palette::brand.pick() : Palette::secondaryText.pick();
    const qreal ratio = devicePixelRatioF();
    painter.drawPixmap(box.left() + 14, box.center().y() - 9, icons::pixmapByName(m_icon, iconInk, 18, ratio));
    painter.drawPixmap(box.right() - 14 - 18, box.center().y() - 9,
                       icons::pixmapByName(QStringLiteral("chevron-right"), Palette::secondaryText.pick(), 18, ratio));
    const QFont font = Type::bodyMedium.font();
    painter.setFont(font);
    painter.setPen(ink);
    // Each side keeps 44 px: 14 of pad, 18 of icon and 12 of gap. At the minimum width of 200 px
    // the text gets 200 - 88 = 112 px and is elided beyond that.
    const QRect textBox(box.left() + 44, box.top(), std::max(0, box.width() - 44 - 44), box.height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(m_text, Qt::ElideRight, textBox.width()));
}

// ---- the choice sheet -------------------------------------------------------------------------

class ChoiceModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces all rows under a model reset, so indexes the view held from the previous filter are
    // dropped.
    void setRows(std::vector<std::pair<qint64, QString>> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    // The checked access throws for a row out of range; choose tests the range before it calls
    // this.
    qint64 idAt(int row) const { return m_rows.at(size_t(row)).first; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_rows[size_t(index.row())].second;
        return {};
    }

private:
    // Id and label travel together, so a tapped row gives the right record even when two labels
    // read the same.
    std::vector<std::pair<qint64, QString>> m_rows;
};

namespace {

// A row of the sheet: the label on up to two lines, a thin divider under it.
class ChoiceDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Used by sizeHint and paint alike; the measured height fits the painted text only while both
    // use the same pad.
    static constexpr int kPad = 12;

    // The heights measured, each at the width it was measured at.
    RowMeasures *measures() { return &m_heights; }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The viewport's width, as the row is painted (option.rect is the width of the rows
        // laid out so far when the view asks for a row's rectangle).
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        const int width = view ? view->viewport()->width() : option.rect.width();
        return spanningRow(m_heights.at(index, width, [&] {
            const QFont font = Type::bodyMedium.font();
            const int lines = int(elidedLines(index.data().toString(), font, std::max(1, width - 2 * kPad), 2).size());
            // An empty label still takes one line. With a line spacing of 20 px, one line gives 20
            // + 24 = 44 px and two give 64.
            return std::max(1, lines) * QFontMetrics(font).lineSpacing() + 2 * kPad;
        }));
    }

    // Splits the label with the same font, pad and two-line limit as sizeHint; a difference would
    // make the text overrun the row or leave it too tall.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(option.rect, Palette::fieldFill.pick());
        const QFont font = Type::bodyMedium.font();
        painter->setFont(font);
        painter->setPen(Palette::primaryText.pick());
        const QFontMetrics metrics(font);
        int y = option.rect.top() + kPad;
        const int width = option.rect.width() - 2 * kPad;
        for (const QString &line : elidedLines(index.data().toString(), font, std::max(1, width), 2)) {
            painter->drawText(QRect(option.rect.left() + kPad, y, width, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += metrics.lineSpacing();
        }
        painter->setPen(QPen(Palette::outline.pick(), 1));
        // Drawn on the row's own last pixel line, inside the bottom pad, so the divider adds no
        // height.
        painter->drawLine(option.rect.left() + kPad, option.rect.bottom(), option.rect.right() - kPad, option.rect.bottom());
        painter->restore();
    }

private:
    // Mutable because sizeHint is const and still has to store the heights it measures.
    mutable RowShapes<int> m_heights{false};
};

} // namespace

LibraryChoiceSheet::LibraryChoiceSheet(qb::JsonList records, library::LabelFn label, const QString &title,
                                       QWidget *parent)
    : QWidget(parent), m_records(std::move(records)), m_label(std::move(label))
{
    setObjectName(QStringLiteral("libraryChoiceSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 10, 20, 16);
    column->setSpacing(12);
    auto *handle = new QFrame(this);
    handle->setObjectName(QStringLiteral("sheetHandle"));
    handle->setFixedSize(44, 5);
    // Read after setFixedSize, so the height is already 5 and the whole-number half gives a radius
    // of 2 px.
    handle->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(cssColor(Palette::outline.pick())).arg(handle->height() / 2));
    column->addWidget(handle, 0, Qt::AlignHCenter);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("choiceSheetTitle"));
    setTextStyle(heading, Type::sheetTitle);
    column->addWidget(heading);
    m_search = makeInputField(this, QStringLiteral("choiceSearchField"), QStringLiteral("Search ") + title,
                              QStringLiteral("search"), true);
    addClearAction(m_search, QStringLiteral("choiceSearchClear"));
    column->addWidget(m_search);

    m_model = new ChoiceModel(this);
    // Thousands of students or books: a list of rows measured once, laid out in batches.
    auto *list = new CardListView(this);
    m_list = list;
    m_list->setObjectName(QStringLiteral("choiceList"));
    auto *delegate = new ChoiceDelegate(m_list);
    // Hands the view the cache that the delegate's sizeHint fills, so the two share one set of
    // heights.
    list->setRowMeasures(delegate->measures());
    m_list->setModel(m_model);
    m_list->setItemDelegate(delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { choose(index.row()); });
    column->addWidget(m_list, 1);
    m_none = new QLabel(QStringLiteral("No matching options"), this);
    m_none->setObjectName(QStringLiteral("choiceNone"));
    m_none->setProperty("secondary", true);
    m_none->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setTextStyle(m_none, Type::bodyMedium);
    // List and label have the same stretch, and filter shows just one of them, so the visible one
    // takes all the room under the search.
    column->addWidget(m_none, 1);

    connect(m_search, &QLineEdit::textChanged, this, &LibraryChoiceSheet::filter);
    // Has to come after the search field, model, list and label exist, as filter uses all four.
    // This first run fills the sheet from the still empty search text.
    filter();
}

// Rebuilds the rows from all records on each change of the text, so deleting characters brings
// earlier matches back.
void LibraryChoiceSheet::filter()
{
    std::vector<std::pair<qint64, QString>> rows;
    // The matches are positions in the records. The id is taken without a test, so matchingChoices
    // must give only records that have one.
    for (const int i : library::matchingChoices(m_records, m_label, m_search->text()))
        rows.emplace_back(*library::recordId(m_records[size_t(i)]), m_label(m_records[size_t(i)]));
    // Read before the move, after which the content of the vector can no longer be relied on.
    const bool none = rows.empty();
    m_model->setRows(std::move(rows));
    m_list->setVisible(!none);
    m_none->setVisible(none);
}

QStringList LibraryChoiceSheet::shownLabels() const
{
    QStringList labels;
    for (int row = 0; row < m_model->rowCount(); ++row)
        labels << m_model->index(row).data().toString();
    return labels;
}

// Only announces the id and leaves the sheet open; closing it is up to the listener, here
// pickLibraryItem.
void LibraryChoiceSheet::choose(int row)
{
    if (row >= 0 && row < m_model->rowCount())
        emit chosen(m_model->idAt(row));
}

// Gives the picked id, or nothing when there is no overlay or the sheet closes without a choice.
// Records, label and title come by value because they are moved into the sheet, and the raw widget
// pointer is used only before the wait, during which that widget could go away.
QCoro::Task<std::optional<qint64>> pickLibraryItem(QWidget *from, qb::JsonList records, library::LabelFn label,
                                                   QString title)
{
    Navigator *nav = Navigator::instance();
    Overlay *overlay = nav ? nav->overlay() : nullptr;
    if (!overlay)
        co_return std::nullopt;
    auto *sheet = new LibraryChoiceSheet(std::move(records), std::move(label), title);
    const QWidget *host = overlay->host() ? overlay->host() : from;
    // The sheet takes 72 percent of the host's height, cut to whole pixels: 801 px give 576. With
    // neither an overlay host nor a calling widget, 600 px is assumed.
    sheet->setFixedHeight(int((host ? host->height() : 600) * 0.72));
    ModalOptions options;
    options.objectName = QStringLiteral("libraryChoiceScrim");
    const ModalHandle handle = overlay->openSheet(sheet, options);
    // Closing with the id makes it the result awaited below. The sheet is the context object, so
    // the connection ends with it.
    QObject::connect(sheet, &LibraryChoiceSheet::chosen, sheet, [handle](qint64 id) { handle.close(id); });
    sheet->searchField()->setFocus();
    const QVariant result = co_await handle.result();
    // Validity, not the number, separates a dismissed sheet from a choice, so an id of 0 would
    // still count as picked.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toLongLong();
}

} // namespace qb
