#include "core/app_style.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <vector>

namespace qb {

namespace {

// The least width of a drop-down, in average characters of its font (besides its arrow and
// padding): a form narrower than its longest choice squeezes the field down to it, and the
// closed text ends in "…".
constexpr int kLeastComboCharacters = 8;
constexpr int kComboChrome = 48;
// The open list's rows are at least this high (the theme's rule for a drop-down's items); Qt's
// own open list stops at ten of them.
constexpr int kLeastPopupRow = 32;
constexpr int kQtPopupRows = 10;
// A row of the open list pads its text by this much on either side (the theme's rule).
constexpr int kPopupRowPadding = 8;

// The widest choice of a drop-down, as its open list draws it: measured once for each change of
// its choices, so a list of thousands of choices is measured when they change, not every time it
// opens.
class WidestChoice : public QObject
{
public:
    explicit WidestChoice(QComboBox *box) : QObject(box), m_box(box) { setObjectName(QLatin1String(kName)); }

    static WidestChoice *of(QComboBox *box)
    {
        // Only this class makes children of that name.
        QObject *found = box->findChild<QObject *>(QLatin1String(kName), Qt::FindDirectChildrenOnly);
        return found ? static_cast<WidestChoice *>(found) : new WidestChoice(box);
    }

    int width()
    {
        QAbstractItemModel *model = m_box->model();
        if (model != m_model) {
            if (m_model)
                disconnect(m_model, nullptr, this, nullptr);
            m_model = model;
            m_width = -1;
            if (model) {
                const auto forget = [this] { m_width = -1; };
                connect(model, &QAbstractItemModel::rowsInserted, this, forget);
                connect(model, &QAbstractItemModel::rowsRemoved, this, forget);
                connect(model, &QAbstractItemModel::dataChanged, this, forget);
                connect(model, &QAbstractItemModel::modelReset, this, forget);
                connect(model, &QAbstractItemModel::layoutChanged, this, forget);
            }
        }
        const QFont font = m_box->view()->font();
        if (m_width >= 0 && font == m_font)
            return m_width;
        m_font = font;
        m_width = 0;
        if (!model)
            return m_width;
        const QFontMetrics metrics(font);
        const QModelIndex root = m_box->rootModelIndex();
        const int column = m_box->modelColumn();
        const int rows = model->rowCount(root);
        const int icon = m_box->iconSize().width() + 4;
        const auto measure = [&](int row) {
            const QModelIndex index = model->index(row, column, root);
            int w = metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
            if (!index.data(Qt::DecorationRole).isNull())
                w += icon;
            m_width = std::max(m_width, w);
        };
        if (rows <= kMeasuredChoices) {
            for (int row = 0; row < rows; ++row)
                measure(row);
            return m_width;
        }
        // A list of thousands (a big school's parents) is not shaped choice by choice: that
        // would freeze the window each time its choices change. Only its longest choices by
        // their count of characters are measured; the widest is among them for any text of one
        // script, and a choice a little wider than the list is still shown, ending in "…".
        std::vector<std::pair<qsizetype, int>> lengths;
        lengths.reserve(size_t(rows));
        for (int row = 0; row < rows; ++row)
            lengths.emplace_back(model->index(row, column, root).data(Qt::DisplayRole).toString().size(), row);
        const auto longest = lengths.begin() + kMeasuredChoices;
        std::nth_element(lengths.begin(), longest, lengths.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        for (auto it = lengths.begin(); it != longest; ++it)
            measure(it->second);
        return m_width;
    }

private:
    static constexpr char kName[] = "appStyleWidestChoice";
    // Up to this many choices, each one is measured.
    static constexpr int kMeasuredChoices = 256;
    QComboBox *m_box;
    QPointer<QAbstractItemModel> m_model;
    QFont m_font;
    int m_width = -1;
};

// As many rows of an open list as the tallest screen holds: Qt fits the list into the room
// there is below the field (or above it, when there is more there), so a list opens as long as
// the window lets it instead of stopping at Qt's ten rows.
int rowsTheScreenHolds()
{
    int tallest = 0;
    for (const QScreen *screen : QGuiApplication::screens())
        tallest = std::max(tallest, screen->availableGeometry().height());
    return std::max(kQtPopupRows, tallest / kLeastPopupRow);
}

// The open list of box, as Qt placed it (as wide as the field), widened to show each choice whole
// within the screen, its left edge moved left only as far as the screen's edge asks.
void widenOpenList(QComboBox *box, QWidget *container)
{
    QAbstractItemView *view = box->view();
    if (!view || box->count() == 0)
        return;
    // The list's frame, padding and margins around its rows, and the text's own margin in a row.
    const int viewport = view->viewport()->width();
    const int chrome = viewport > 0 && viewport <= container->width() ? container->width() - viewport : 0;
    const int textMargin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    int wanted = WidestChoice::of(box)->width() + 2 * (kPopupRowPadding + textMargin) + chrome;
    const int rowHeight = std::max(1, view->sizeHintForRow(0));
    const QScrollBar *bar = view->verticalScrollBar();
    if (!bar->isVisibleTo(container) && box->count() * rowHeight > view->viewport()->height())
        wanted += view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
    if (wanted <= container->width())
        return;
    QRect place = container->geometry();
    const QScreen *screen = box->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    place.setWidth(room.isValid() ? std::min(wanted, room.width()) : wanted);
    if (room.isValid()) {
        if (place.right() > room.right())
            place.moveRight(room.right());
        if (place.left() < room.left())
            place.moveLeft(room.left());
    }
    container->setGeometry(place);
}

class AppStyle : public QProxyStyle
{
public:
    AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) { setObjectName(QStringLiteral("appStyle")); }

    // Every widget that draws a plain line of text through its style comes here: the closed
    // drop-down (whatever the style sheet's padding leaves it), buttons, check boxes, labels.
    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                      const QString &text, QPalette::ColorRole textRole) const override
    {
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, fittedItemText(painter->fontMetrics(), rect, flags, text),
                                  textRole);
    }

    // A drop-down's open list holds rows of one line, one height: told so, the list lays out the
    // rows on screen when it opens instead of measuring each of its thousands of choices (a big
    // school's parent accounts) every time.
    void polish(QWidget *widget) override
    {
        QProxyStyle::polish(widget);
        if (auto *box = qobject_cast<QComboBox *>(widget))
            if (auto *list = qobject_cast<QListView *>(box->view()))
                list->setUniformItemSizes(true);
        if (auto *box = qobject_cast<QComboBox *>(widget))
            fitDropDown(box);
    }
    using QProxyStyle::polish;

    // The open list of a drop-down shows each of its choices whole.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *container = static_cast<QWidget *>(watched);
            if (auto *box = qobject_cast<QComboBox *>(container->parentWidget()); box && box->view()
                && box->view()->parentWidget() == container)
                widenOpenList(box, container);
        }
        return QProxyStyle::eventFilter(watched, event);
    }

    // A row of a list ends a text that does not fit in "…" too: a drop-down's open list, which Qt
    // cuts in the middle, included.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override
    {
        if (element == CE_ItemViewItem) {
            if (const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option);
                item && item->textElideMode != Qt::ElideRight && item->textElideMode != Qt::ElideNone) {
                QStyleOptionViewItem atTheEnd(*item);
                atTheEnd.textElideMode = Qt::ElideRight;
                QProxyStyle::drawControl(element, &atTheEnd, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    // A drop-down asks for the width of its longest choice, and, left to Qt, will not be laid out
    // narrower: one long choice pushes a whole form past the edge of its sheet. Its least width
    // is a few characters instead (unless its screen set a width of its own; a drop-down of short
    // choices keeps its own), so it takes the width its form gives it; its open list holds as
    // many rows as there is room for, each choice whole.
    void fitDropDown(QComboBox *box)
    {
        if (box->minimumWidth() == 0) {
            const QFontMetrics metrics(box->font());
            const int own = std::max(WidestChoice::of(box)->width(), metrics.horizontalAdvance(box->placeholderText()));
            box->setMinimumWidth(std::min(metrics.averageCharWidth() * kLeastComboCharacters, own) + kComboChrome);
        }
        if (box->maxVisibleItems() == kQtPopupRows)
            box->setMaxVisibleItems(rowsTheScreenHolds());
        if (QWidget *container = box->view() ? box->view()->parentWidget() : nullptr)
            container->installEventFilter(this);
    }
};

QPointer<QStyle> installed;

// The open list of every drop-down lays its rows out as rows of one height from the first moment
// it has a style: a list of thousands of choices (a big school's parents) would otherwise measure
// each of them as soon as its form is placed somewhere (a style change reaches the list when the
// form is put into a sheet, before the drop-down itself is polished), shaping every name. Watched
// on the application, so it holds for every drop-down, whoever made it and whenever; the events
// looked at (a style change, a polish) are rare, and the test is a type check.
class UniformDropDownRows : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::Polish) {
            if (auto *list = qobject_cast<QListView *>(watched); list && !list->uniformItemSizes()) {
                // The drop-down's own popup holds its list (Qt's container class; asking the
                // drop-down for its view here would make a container while the first is being made).
                QWidget *container = list->parentWidget();
                if (container && container->inherits("QComboBoxPrivateContainer")
                    && qobject_cast<QComboBox *>(container->parentWidget()))
                    list->setUniformItemSizes(true);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QString fittedItemText(const QFontMetrics &metrics, const QRect &rect, int flags, const QString &text)
{
    // Wrapped and multi-line texts are laid out in their room by their widget.
    if (text.isEmpty() || rect.width() <= 0 || (flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere))
        || text.contains(QLatin1Char('\n')) || text.contains(QChar::LineSeparator))
        return text;
    const int mnemonic = flags & Qt::TextShowMnemonic;
    if (metrics.size(mnemonic, text).width() <= rect.width())
        return text;
    return metrics.elidedText(text, Qt::ElideRight, rect.width(), mnemonic);
}

void installAppStyle()
{
    // Once for the application, before any drop-down has a style.
    static QPointer<UniformDropDownRows> rows;
    if (!rows && qApp) {
        rows = new UniformDropDownRows;
        rows->setParent(qApp);
        qApp->installEventFilter(rows);
    }
    if (installed && QApplication::style() == installed)
        return;
    auto *style = new AppStyle;
    QApplication::setStyle(style);
    installed = style;
}

} // namespace qb
