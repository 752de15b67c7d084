#include "core/overlay.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/sheet_fit.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace qb {

namespace {

constexpr int kDialogRadius = 16;
constexpr int kSheetRadius = 20;
constexpr int kDialogMaxWidth = 560;
constexpr int kDialogMinWidth = 280;
constexpr int kSheetMaxWidth = 640;
constexpr int kDialogInset = 24;    // least space between a dialog and the window's edges
constexpr int kSheetTopGap = 48;    // a sheet never covers the top of the window
constexpr int kFloatingSpacing = 8;
constexpr int kScrimAlpha = 138;     // black at 54 %
constexpr int kDarkScrimAlpha = 204; // the dark page is nearly black already: 80 % to be seen

// The scroll areas of a card that scroll its content up and down: visible, not inside another
// one of them, holding their content resizable. Their content grows them; their own size hint
// is capped (Qt's is at most 24 lines of text high), which would leave a long form in a box of
// half the window.
QList<QScrollArea *> contentScrolls(const QWidget *card)
{
    QList<QScrollArea *> found;
    for (QScrollArea *area : card->findChildren<QScrollArea *>()) {
        if (!area->widget() || !area->widgetResizable() || !area->isVisibleTo(card)
            || area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            continue;
        bool nested = false;
        for (const QWidget *w = area->parentWidget(); w && w != card; w = w->parentWidget()) {
            if (qobject_cast<const QScrollArea *>(w)) {
                nested = true;
                break;
            }
        }
        if (!nested)
            found.append(area);
    }
    return found;
}

// How much more than its own hint a widget grows when what it holds asks for grown pixels
// more: a height of its own takes it up. A minimum above the hint is room the growth fills first
// (a dialog made as tall as its form already), a maximum stops it (a dialog that sets its
// height, a list box of a fixed height: their content scrolls within them).
int growthPast(const QWidget *widget, int grown)
{
    const int natural = std::max(widget->sizeHint().height(), widget->minimumSizeHint().height());
    const int lowest = widget->minimumHeight();
    const int highest = std::max(lowest, widget->maximumHeight());
    const int laidOut = std::clamp(natural, lowest, highest);
    grown = std::max(0, grown - std::max(0, laidOut - natural));
    return std::min(grown, std::max(0, highest - laidOut));
}

// How much higher than the card counts it a scroll area is when it shows its whole content, laid
// out at width (the card's), after the heights of its own of the area and the widgets around it
// inside the card.
int scrollShortfall(const QScrollArea *area, const QWidget *card, int width)
{
    const QWidget *inner = area->widget();
    const int innerWidth = std::max(1, (area->width() > 0 ? std::min(area->width(), width) : width) - 2 * area->frameWidth());
    // As a layout would size it: its hint within its own minimum and maximum (a widget without a
    // layout has no hint, only the height it set).
    const int innerHint = inner->hasHeightForWidth() ? inner->heightForWidth(innerWidth) : inner->sizeHint().height();
    const int innerHeight = std::clamp(innerHint, inner->minimumHeight(), std::max(inner->minimumHeight(), inner->maximumHeight()));
    const int natural = std::max(area->sizeHint().height(), area->minimumSizeHint().height());
    int grown = std::max(0, innerHeight + 2 * area->frameWidth() - natural);
    for (const QWidget *w = area; w && w != card && grown > 0; w = w->parentWidget())
        grown = growthPast(w, grown);
    return grown;
}

// Height of a card laid out at width, within its minimum and the available height: as high as
// its content, scroll areas shown whole, up to the room there is (then they scroll).
int cardHeight(const QWidget *card, int width, int available)
{
    int height = card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
    for (const QScrollArea *area : contentScrolls(card))
        height += scrollShortfall(area, card, width);
    height = std::max(height, card->minimumSizeHint().height());
    return std::max(0, std::min(height, available));
}

bool isTabStop(const QWidget *widget, const QWidget *within)
{
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisibleTo(within);
}

// The card of a modal entry: the surface that holds the content. Marked dialog="true" or
// sheet="true" for the theme's style sheet, which paints it when one is in effect; without a
// style sheet it paints itself in the palette's background role (Base) with rounded corners.
// The children inherit the Base ground (a scroll area's content fills in the card's colour), so
// their texts draw in the Text role: a text colour of its own goes through setTextColor.
class ModalCard : public QFrame
{
public:
    ModalCard(QWidget *parent, bool sheet) : QFrame(parent), m_sheet(sheet)
    {
        setObjectName(sheet ? QStringLiteral("sheetCard") : QStringLiteral("dialogCard"));
        setProperty(sheet ? "sheet" : "dialog", true);
        setBackgroundRole(QPalette::Base);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (style()->inherits("QStyleSheetStyle")) {
            QFrame::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        if (m_sheet) {
            // Rounded top corners; the bottom corners fall outside the widget and stay square.
            path.addRoundedRect(QRectF(0, 0, width(), height() + kSheetRadius), kSheetRadius, kSheetRadius);
        } else {
            path.addRoundedRect(QRectF(rect()), kDialogRadius, kDialogRadius);
        }
        painter.fillPath(path, palette().brush(backgroundRole()));
    }

private:
    bool m_sheet;
};

// The grip above a resizable sheet's content: a short rounded bar, dragged up or down.
class SheetDragHandle : public QWidget
{
public:
    std::function<void(int dy)> dragged;
    std::function<void()> released;

    explicit SheetDragHandle(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("sheetDragHandle"));
        setFixedHeight(kHandleHeight);
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Mid));
        const QRectF bar((width() - kGripWidth) / 2.0, (height() - kGripHeight) / 2.0, kGripWidth, kGripHeight);
        painter.drawRoundedRect(bar, kGripHeight / 2.0, kGripHeight / 2.0);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_pressY = event->globalPosition().y();
        m_dragging = true;
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (m_dragging && dragged)
            dragged(int(std::lround(event->globalPosition().y() - m_pressY)));
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_dragging && event->button() == Qt::LeftButton) {
            m_dragging = false;
            if (dragged)
                dragged(int(std::lround(event->globalPosition().y() - m_pressY)));
            if (released)
                released();
        }
        event->accept();
    }

private:
    static constexpr int kHandleHeight = 22;
    static constexpr int kGripWidth = 40;
    static constexpr int kGripHeight = 5;
    qreal m_pressY = 0;
    bool m_dragging = false;
};

// The scroll area of makeFittingScroll.
class FittingScroll : public QScrollArea
{
public:
    QSize sizeHint() const override
    {
        const QSize inner = widget() ? widget()->sizeHint() : QSize();
        return {inner.width() + verticalScrollBar()->sizeHint().width(), inner.height()};
    }
    QSize minimumSizeHint() const override { return {0, 0}; }
    bool hasHeightForWidth() const override { return widget() != nullptr; }
    int heightForWidth(int width) const override
    {
        QWidget *inner = widget();
        if (!inner)
            return 0;
        return inner->hasHeightForWidth() ? inner->heightForWidth(width) : inner->sizeHint().height();
    }

protected:
    // When the content grows (messages under fields, rows loaded later), the sheet grows with it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

bool marked(QLayoutItem *item, const char *property)
{
    if (QWidget *w = item->widget())
        return w->property(property).toBool();
    if (QLayout *l = item->layout())
        return l->property(property).toBool();
    return false;
}

// True when the layout item holds widget (is it, or has it inside).
bool itemHolds(QLayoutItem *item, const QWidget *widget)
{
    if (QWidget *w = item->widget())
        return w == widget || w->isAncestorOf(widget);
    if (QLayout *l = item->layout()) {
        for (int i = 0; i < l->count(); ++i) {
            if (itemHolds(l->itemAt(i), widget))
                return true;
        }
    }
    return false;
}

bool itemHoldsPushButton(QLayoutItem *item)
{
    if (QWidget *w = item->widget())
        return qobject_cast<QPushButton *>(w) || !w->findChildren<QPushButton *>().isEmpty();
    if (QLayout *l = item->layout()) {
        for (int i = 0; i < l->count(); ++i) {
            if (itemHoldsPushButton(l->itemAt(i)))
                return true;
        }
    }
    return false;
}

bool holdsList(const QWidget *content)
{
    const QList<QAbstractItemView *> views = content->findChildren<QAbstractItemView *>();
    return std::any_of(views.cbegin(), views.cend(), [content](const QAbstractItemView *view) {
        return view->window() == content->window() && view->isVisibleTo(content);
    });
}

QBoxLayout *columnOf(QWidget *widget)
{
    auto *box = qobject_cast<QBoxLayout *>(widget ? widget->layout() : nullptr);
    return box && box->direction() == QBoxLayout::TopToBottom ? box : nullptr;
}

// Moves the items [from, to) of column into a fitting scroll area put in their place.
void scrollItems(QBoxLayout *column, int from, int to)
{
    QWidget *owner = column->parentWidget();
    auto *inner = new QWidget(owner);
    inner->setObjectName(QStringLiteral("sheetFitContent"));
    auto *moved = new QVBoxLayout(inner);
    moved->setContentsMargins(0, 0, 0, 0);
    moved->setSpacing(column->spacing());
    for (int k = from; k < to; ++k) {
        const int stretch = column->stretch(from);
        QLayoutItem *item = column->takeAt(from);
        if (QWidget *w = item->widget()) {
            moved->addWidget(w, stretch, item->alignment());
            delete item;
        } else if (QLayout *l = item->layout()) {
            moved->addLayout(l, stretch);
        } else {
            moved->addItem(item);
            moved->setStretch(moved->count() - 1, stretch);
        }
    }
    // Room to spare goes under the items, not between them.
    moved->addStretch();
    QScrollArea *scroll = makeFittingScroll(inner);
    scroll->setObjectName(QStringLiteral("sheetFitScroll"));
    // The keyboard goes to the fields, never to the area around them.
    scroll->setFocusPolicy(Qt::NoFocus);
    column->insertWidget(from, scroll, 1);
}

} // namespace

void fitSheetToWindow(QWidget *content)
{
    if (!content || !content->findChildren<QScrollArea *>().isEmpty())
        return;
    QWidget *actions = nullptr;
    if (content->property(kSheetActionsProperty).toBool())
        return;
    for (QWidget *w : content->findChildren<QWidget *>()) {
        if (w->property(kSheetActionsProperty).toBool() && w->isVisibleTo(content)) {
            actions = w;
            break;
        }
    }
    QWidget *level = content;
    for (int depth = 0; depth < 8; ++depth) {
        QBoxLayout *column = columnOf(level);
        if (!column)
            return;
        int head = 0;
        while (head < column->count() && marked(column->itemAt(head), kSheetHeadProperty))
            ++head;
        int end = column->count();
        for (int i = head; i < column->count(); ++i) {
            QLayoutItem *item = column->itemAt(i);
            if (marked(item, kSheetActionsProperty) || (actions && itemHolds(item, actions))) {
                end = i;
                break;
            }
        }
        if (!actions) {
            // No marked row: the last item that is no spacer, when it holds a push button.
            int last = column->count() - 1;
            while (last >= head && column->itemAt(last)->spacerItem())
                --last;
            // One widget that is the whole column (a frame around the sheet): look inside it.
            if (last == head && column->itemAt(head)->widget() && columnOf(column->itemAt(head)->widget())) {
                level = column->itemAt(head)->widget();
                continue;
            }
            // A column of buttons is a list of choices (a format picker), not a row of actions.
            const bool listOfButtons = last > head && itemHoldsPushButton(column->itemAt(last - 1));
            if (last >= head && itemHoldsPushButton(column->itemAt(last)) && !listOfButtons)
                end = last;
        } else if (end < column->count()) {
            // The action row sits deeper, inside a widget of this column (a form with its footer,
            // a frame around the whole sheet): the scroll goes into that widget.
            QLayoutItem *found = column->itemAt(end);
            QWidget *wrapper = found->widget();
            if (wrapper && wrapper != actions && !marked(found, kSheetActionsProperty)) {
                // A stack of pages (loading, empty, the rows): the page that holds the row.
                if (auto *pages = qobject_cast<QStackedLayout *>(wrapper->layout())) {
                    for (int i = 0; i < pages->count(); ++i) {
                        QWidget *page = pages->widget(i);
                        if (page && page->isAncestorOf(actions)) {
                            wrapper = page;
                            break;
                        }
                    }
                }
                if (columnOf(wrapper)) {
                    level = wrapper;
                    continue;
                }
            }
        }
        // No action row to keep and a list that takes the squeeze itself (a picker's rows): the
        // sheet stays as it is.
        if (!actions && end == column->count() && holdsList(content))
            return;
        if (end > head)
            scrollItems(column, head, end);
        return;
    }
}

// One modal entry: the dimmed scrim over the whole host, with the card on it.
class ModalEntry : public QWidget
{
    Q_OBJECT
public:
    ModalEntry(Overlay *overlay, std::shared_ptr<ModalHandle::State> state, QWidget *content,
               const ModalOptions &options, bool sheet)
        : QWidget(overlay->host()), m_overlay(overlay), m_state(std::move(state)), m_content(content),
          m_sheet(sheet), m_maxWidth(options.maxWidth > 0 ? options.maxWidth : (sheet ? kSheetMaxWidth : kDialogMaxWidth))
    {
        setObjectName(options.objectName.isEmpty() ? QStringLiteral("modalScrim") : options.objectName);
        setProperty("scrim", true);
        m_card = new ModalCard(this, sheet);
        auto *layout = new QVBoxLayout(m_card);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        if (sheet && options.heights.isSet()) {
            m_heights = options.heights;
            m_fraction = std::clamp(m_heights.opening, m_heights.lowest, m_heights.highest);
            m_wanted = m_fraction;
            auto *handle = new SheetDragHandle(m_card);
            handle->dragged = [this](int dy) { dragBy(dy); };
            handle->released = [this] { dragEnded(); };
            layout->addWidget(handle);
        }
        layout->addWidget(content);
    }

    // 0 without a height range.
    double heightFraction() const { return m_heights.isSet() ? m_fraction : 0; }

    ~ModalEntry() override
    {
        // Closed with its host (or deleted by someone else): whoever awaits it gets no result.
        m_state->result->complete(QVariant());
        if (m_overlay)
            m_overlay->forget(this);
    }

    ModalHandle handle() const { return ModalHandle(m_state); }
    QWidget *content() const { return m_content; }
    QWidget *card() const { return m_card; }
    Overlay *overlay() const { return m_overlay; }
    QPointer<QWidget> previousFocus;

    // The widget that takes the keyboard focus in this entry.
    QWidget *focusTarget() const
    {
        if (!m_content)
            return m_card;
        if (QWidget *current = m_content->focusWidget(); current && isTabStop(current, m_card))
            return current;
        if (m_content->focusProxy() || (m_content->focusPolicy() & Qt::TabFocus))
            return m_content;
        for (QWidget *w = m_content->nextInFocusChain(); w && m_content->isAncestorOf(w); w = w->nextInFocusChain()) {
            if (isTabStop(w, m_card))
                return w;
        }
        // A content locked as a whole (a save in flight) takes no focus: the entry keeps it, so
        // Esc still reaches the entry.
        if (!m_content->isEnabled())
            return const_cast<ModalEntry *>(this);
        return m_content;
    }

    // Where a focus that went nowhere comes back to (its field was disabled by a save's lock, or
    // cleared): the content's own focus child while it can take the keyboard, else its first
    // field, else the entry itself, where Esc still reaches the entry. Never a button: a key
    // typed at once (a Space) must not press one, least of all the sheet's close button.
    QWidget *lostFocusTarget() const
    {
        if (!m_content)
            return m_card;
        const auto isField = [this](QWidget *w) { return isTabStop(w, m_card) && !qobject_cast<QAbstractButton *>(w); };
        if (QWidget *current = m_content->focusWidget(); current && isField(current))
            return current;
        for (QWidget *w = m_content->nextInFocusChain(); w && m_content->isAncestorOf(w); w = w->nextInFocusChain()) {
            if (isField(w))
                return w;
        }
        return const_cast<ModalEntry *>(this);
    }

    void layoutCard()
    {
        followScrolledContent();
        const int hostWidth = width();
        const int hostHeight = height();
        if (m_sheet && m_heights.isSet()) {
            const int w = std::min(hostWidth, m_maxWidth);
            const int h = std::clamp(int(std::lround(m_fraction * hostHeight)), 0, hostHeight);
            m_card->setGeometry((hostWidth - w) / 2, hostHeight - h, w, h);
        } else if (m_sheet) {
            const int w = std::min(hostWidth, m_maxWidth);
            const int h = cardHeight(m_card, w, hostHeight - kSheetTopGap);
            m_card->setGeometry((hostWidth - w) / 2, hostHeight - h, w, h);
        } else {
            const int available = std::max(0, hostWidth - 2 * kDialogInset);
            const int widest = std::min(m_maxWidth, available);
            const int w = std::clamp(m_card->sizeHint().width(), std::min(kDialogMinWidth, widest), widest);
            const int h = cardHeight(m_card, w, hostHeight - 2 * kDialogInset);
            m_card->setGeometry((hostWidth - w) / 2, (hostHeight - h) / 2, w, h);
        }
    }

    // Nothing square covers the sheet's rounded top corners: a vertical scroll bar that reaches
    // up into the top-right corner starts its groove below it (sheetCorner="true", a rule of the
    // theme), and a scroll area's content that reaches the top shows the card's own ground
    // instead of filling its square (QScrollArea turns filling on). Checked once the card's
    // children have their places.
    void keepTheCornersRound()
    {
        if (!m_sheet || m_cornerCheckPending)
            return;
        m_cornerCheckPending = true;
        QTimer::singleShot(0, this, [this] {
            m_cornerCheckPending = false;
            for (QScrollBar *bar : m_card->findChildren<QScrollBar *>()) {
                if (bar->orientation() != Qt::Vertical)
                    continue;
                const QPoint topRight = bar->mapTo(m_card, bar->rect().topRight());
                const bool inCorner = topRight.y() < kSheetRadius && topRight.x() >= m_card->width() - kSheetRadius;
                if (bar->property("sheetCorner").toBool() != inCorner)
                    setStyleProperty(bar, "sheetCorner", inCorner);
            }
            for (QScrollArea *area : m_card->findChildren<QScrollArea *>()) {
                if (area->widget() && area->mapTo(m_card, QPoint(0, 0)).y() < kSheetRadius)
                    area->widget()->setAutoFillBackground(false);
            }
        });
    }

    // A drag of the handle by dy pixels (down is positive) from where the press began.
    void dragBy(int dy)
    {
        const int hostHeight = std::max(1, height());
        if (!m_dragStart)
            m_dragStart = m_fraction;
        m_wanted = *m_dragStart - double(dy) / hostHeight;
        m_fraction = std::clamp(m_wanted, m_heights.lowest, m_heights.highest);
        layoutCard();
    }

    void dragEnded()
    {
        m_dragStart.reset();
        if (m_wanted < m_heights.lowest / 2)
            dismiss();
    }

    void dismiss()
    {
        if (m_state->dismissible)
            closeWith(QVariant());
    }

    // A click beside the card: easily made by mistake, so a sheet holding typed text asks first.
    void dismissByClickOutside()
    {
        if (!m_state->dismissible || m_askingToDiscard)
            return;
        if (!m_sheet || !sheetHoldsTypedText(m_content)) {
            dismiss();
            return;
        }
        launch(askToDiscard(this), QStringLiteral("discard question"));
    }

    void closeWith(const QVariant &result)
    {
        if (m_overlay)
            m_overlay->finishEntry(this, result);
        else {
            m_state->result->complete(result);
            hide();
            deleteLater();
        }
    }

    // The content of a scroll area in the card grows or shrinks (rows loaded after the sheet
    // opened, messages under fields): the card follows it.
    void followScrolledContent()
    {
        for (QScrollArea *area : contentScrolls(m_card)) {
            if (!m_watchedScrolls.contains(area->widget())) {
                m_watchedScrolls.append(area->widget());
                area->widget()->installEventFilter(this);
            }
        }
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest) {
            followScrolledContent();
            layoutCard();
            keepTheCornersRound();
        }
        return QWidget::event(event);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest && m_watchedScrolls.contains(qobject_cast<QWidget *>(watched)))
            QTimer::singleShot(0, this, [this] { layoutCard(); });
        return QWidget::eventFilter(watched, event);
    }

    void resizeEvent(QResizeEvent *) override
    {
        layoutCard();
        keepTheCornersRound();
    }

    void paintEvent(QPaintEvent *) override
    {
        QColor scrim = palette().color(QPalette::Shadow);
        scrim.setAlpha(processDarkFlag() ? kDarkScrimAlpha : kScrimAlpha);
        QPainter(this).fillRect(rect(), scrim);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // The scrim takes every click, so nothing beneath it reacts.
        event->accept();
        const bool outside = !m_card->geometry().contains(event->position().toPoint());
        if (event->button() == Qt::BackButton)
            dismiss();
        else if (event->button() == Qt::LeftButton && outside)
            dismissByClickOutside();
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
            // Taken even when not dismissible: it must not reach the page beneath.
            event->accept();
            dismiss();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    static QCoro::Task<> askToDiscard(QPointer<ModalEntry> entry)
    {
        entry->m_askingToDiscard = true;
        const bool discard = co_await Dialogs::confirm(QStringLiteral("Discard changes?"),
                                                       QStringLiteral("What you typed in this form will be lost."),
                                                       QStringLiteral("Discard"), QStringLiteral("Keep Editing"), true);
        if (!entry)
            co_return;
        entry->m_askingToDiscard = false;
        if (discard)
            entry->dismiss();
    }

    QPointer<Overlay> m_overlay;
    std::shared_ptr<ModalHandle::State> m_state;
    QPointer<QWidget> m_content;
    ModalCard *m_card = nullptr;
    QList<QPointer<QWidget>> m_watchedScrolls;
    bool m_sheet;
    int m_maxWidth;
    SheetHeights m_heights;
    double m_fraction = 0;
    double m_wanted = 0;
    std::optional<double> m_dragStart;
    bool m_cornerCheckPending = false;
    bool m_askingToDiscard = false;
};

bool sheetHoldsTypedText(const QWidget *content)
{
    if (!content)
        return false;
    const auto counts = [content](const QWidget *field) {
        return !field->property(kSearchFieldProperty).toBool() && field->isVisibleTo(content);
    };
    for (const QLineEdit *line : content->findChildren<QLineEdit *>()) {
        // A number or date box keeps its own text; what it holds is a value, not typed text.
        const bool inBox = qobject_cast<const QAbstractSpinBox *>(line->parentWidget()) != nullptr;
        if (!inBox && !line->isReadOnly() && line->isModified() && !line->text().trimmed().isEmpty() && counts(line))
            return true;
    }
    const auto typedInto = [&counts](const auto *edit) {
        return !edit->isReadOnly() && edit->document()->isModified() && !edit->toPlainText().trimmed().isEmpty() && counts(edit);
    };
    const QList<QTextEdit *> rich = content->findChildren<QTextEdit *>();
    const QList<QPlainTextEdit *> plain = content->findChildren<QPlainTextEdit *>();
    return std::any_of(rich.cbegin(), rich.cend(), typedInto) || std::any_of(plain.cbegin(), plain.cend(), typedInto);
}

// ---- ModalHandle ----

bool ModalHandle::isOpen() const
{
    return m_state && !m_state->result->isDone();
}

QCoro::Task<QVariant> ModalHandle::result() const
{
    if (m_state)
        return PendingResult::wait(m_state->result);
    auto nothing = std::make_shared<PendingResult>();
    nothing->complete(QVariant());
    return PendingResult::wait(nothing);
}

bool ModalHandle::close(const QVariant &result) const
{
    if (!isOpen())
        return false;
    if (ModalEntry *entry = m_state->entry.data()) {
        entry->closeWith(result);
    } else {
        m_state->result->complete(result);
    }
    return true;
}

void ModalHandle::setDismissible(bool dismissible) const
{
    if (m_state)
        m_state->dismissible = dismissible;
}

bool ModalHandle::isDismissible() const
{
    return m_state && m_state->dismissible;
}

double ModalHandle::heightFraction() const
{
    if (!isOpen() || !m_state->entry)
        return 0;
    return m_state->entry->heightFraction();
}

QWidget *ModalHandle::content() const
{
    if (!isOpen() || !m_state->entry)
        return nullptr;
    return m_state->entry->content();
}

// ---- Overlay ----

Overlay::Overlay(QWidget *host) : QObject(nullptr), m_host(host)
{
    Q_ASSERT(host);
    host->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { keepFocusInside(now); });
}

Overlay::~Overlay()
{
    // The entries go with the host; whoever awaits one gets no result.
    for (const auto &entry : std::as_const(m_modals)) {
        if (entry)
            entry->handle().m_state->result->complete(QVariant());
    }
}

void Overlay::showOverlayWidget(QWidget *widget, Qt::Alignment alignment, int margin)
{
    if (!widget || !m_host)
        return;
    m_floating.removeIf([widget](const Floating &f) { return f.widget == widget; });
    widget->setParent(m_host);
    m_floating.append(Floating{widget, alignment, margin});
    connect(widget, &QObject::destroyed, this, [this] {
        QMetaObject::invokeMethod(this, &Overlay::layoutFloating, Qt::QueuedConnection);
    });
    layoutFloating();
    widget->show();
    widget->raise();
}

void Overlay::removeOverlayWidget(QWidget *widget)
{
    for (qsizetype i = 0; i < m_floating.size(); ++i) {
        if (m_floating[i].widget == widget) {
            m_floating.removeAt(i);
            widget->hide();
            widget->deleteLater();
            layoutFloating();
            return;
        }
    }
}

QList<QWidget *> Overlay::overlayWidgets() const
{
    QList<QWidget *> widgets;
    for (const auto &f : m_floating) {
        if (f.widget)
            widgets.append(f.widget);
    }
    return widgets;
}

QScrollArea *makeFittingScroll(QWidget *content)
{
    auto *scroll = new FittingScroll;
    scroll->setObjectName(QStringLiteral("sheetScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

ModalHandle Overlay::openDialog(QWidget *content, const ModalOptions &options)
{
    return open(content, options, false);
}

ModalHandle Overlay::openSheet(QWidget *content, const ModalOptions &options)
{
    return open(content, options, true);
}

ModalHandle Overlay::open(QWidget *content, const ModalOptions &options, bool sheet)
{
    Q_ASSERT(content && m_host);
    if (sheet)
        fitSheetToWindow(content);
    auto state = std::make_shared<ModalHandle::State>();
    state->dismissible = options.dismissible;
    auto *entry = new ModalEntry(this, state, content, options, sheet);
    state->entry = entry;
    entry->previousFocus = QApplication::focusWidget();
    if (!entry->previousFocus || !m_host->isAncestorOf(entry->previousFocus))
        entry->previousFocus = m_host->focusWidget();
    m_modals.append(entry);
    entry->setGeometry(m_host->rect());
    entry->show();
    entry->layoutCard();
    raiseLayers();
    // A sheet opens with the keyboard where its content put it, else in its first field, never
    // on its close button, where a Space typed at once would close it; a dialog on its first
    // tab stop (a question's answer).
    QWidget *target = entry->focusTarget();
    if (sheet && qobject_cast<QAbstractButton *>(target) && target != content->focusWidget()) {
        if (QWidget *field = entry->lostFocusTarget(); field != entry)
            target = field;
    }
    target->setFocus(Qt::PopupFocusReason);
    emit modalsChanged();
    return ModalHandle(state);
}

bool Overlay::close(const ModalHandle &handle, const QVariant &result)
{
    if (!handle.isOpen() || !handle.m_state->entry || handle.m_state->entry->overlay() != this)
        return false;
    return handle.close(result);
}

void Overlay::finishEntry(ModalEntry *entry, const QVariant &result)
{
    const bool wasTop = !m_modals.isEmpty() && m_modals.constLast() == entry;
    m_modals.removeIf([entry](const QPointer<ModalEntry> &e) { return e.isNull() || e == entry; });
    entry->handle().m_state->result->complete(result);
    const QPointer<QWidget> previous = entry->previousFocus;
    const bool hadFocus = entry->isAncestorOf(QApplication::focusWidget()) || entry->isAncestorOf(entry->focusWidget());
    entry->hide();
    entry->deleteLater();
    if (wasTop || hadFocus) {
        if (!m_modals.isEmpty())
            m_modals.constLast()->focusTarget()->setFocus(Qt::PopupFocusReason);
        else if (previous && previous->isVisible())
            previous->setFocus(Qt::PopupFocusReason);
        else if (m_host)
            m_host->setFocus(Qt::PopupFocusReason);
    }
    emit modalsChanged();
}

void Overlay::forget(ModalEntry *entry)
{
    const auto removed = m_modals.removeIf([entry](const QPointer<ModalEntry> &e) { return e.isNull() || e == entry; });
    if (removed > 0)
        emit modalsChanged();
}

QList<ModalHandle> Overlay::modals() const
{
    QList<ModalHandle> handles;
    for (const auto &entry : m_modals) {
        if (entry)
            handles.append(entry->handle());
    }
    return handles;
}

ModalHandle Overlay::handleOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const auto *entry = qobject_cast<const ModalEntry *>(w))
            return entry->handle();
    }
    return {};
}

bool Overlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::KeyPress && !m_modals.isEmpty() && m_modals.constLast()) {
        // Esc from a floating widget (a toast) or from the host itself belongs to the entry in
        // front, never to the page beneath.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Back) {
            m_modals.constLast()->dismiss();
            return true;
        }
    }
    if (watched == m_host) {
        if (event->type() == QEvent::Resize) {
            for (const auto &entry : std::as_const(m_modals)) {
                if (entry)
                    entry->setGeometry(m_host->rect());
            }
            layoutFloating();
        } else if (event->type() == QEvent::LayoutRequest) {
            layoutFloating();
        }
    }
    return QObject::eventFilter(watched, event);
}

void Overlay::layoutFloating()
{
    m_floating.removeIf([](const Floating &f) { return f.widget.isNull(); });
    if (!m_host)
        return;
    const QRect area = m_host->rect();
    QHash<int, int> used; // distance already taken from the edge, per alignment
    for (const auto &f : std::as_const(m_floating)) {
        QWidget *w = f.widget;
        const QSize hint = w->sizeHint().expandedTo(w->minimumSizeHint());
        const int width = std::max(0, std::min(hint.width(), area.width() - 2 * f.margin));
        const int height = w->hasHeightForWidth() ? w->heightForWidth(width) : hint.height();
        int x = (area.width() - width) / 2;
        if (f.alignment & Qt::AlignLeft)
            x = f.margin;
        else if (f.alignment & Qt::AlignRight)
            x = area.width() - width - f.margin;
        int &offset = used[int(f.alignment)];
        int y = (area.height() - height) / 2;
        if (f.alignment & Qt::AlignTop)
            y = f.margin + offset;
        else if (f.alignment & Qt::AlignBottom)
            y = area.height() - height - f.margin - offset;
        offset += height + kFloatingSpacing;
        w->setGeometry(x, y, width, height);
    }
}

void Overlay::raiseLayers()
{
    // Pages, then modal entries (newest in front), then floating widgets.
    for (const auto &entry : std::as_const(m_modals)) {
        if (entry)
            entry->raise();
    }
    for (const auto &f : std::as_const(m_floating)) {
        if (f.widget)
            f.widget->raise();
    }
}

void Overlay::keepFocusInside(QWidget *now)
{
    // While a modal entry is open, the keyboard stays in the entry in front (or on a floating
    // widget): Tab must not wander into the page beneath.
    if (!now) {
        // The focus went nowhere: its widget was disabled (a save locks its form) or cleared.
        // Nothing would take Esc then, so the entry in front takes the focus back once the
        // change is over.
        QMetaObject::invokeMethod(this, &Overlay::takeLostFocus, Qt::QueuedConnection);
        return;
    }
    if (!m_host || m_modals.isEmpty() || !m_host->isAncestorOf(now))
        return;
    ModalEntry *top = m_modals.constLast();
    if (!top || top->isAncestorOf(now))
        return;
    for (const auto &f : std::as_const(m_floating)) {
        if (f.widget && (f.widget == now || f.widget->isAncestorOf(now)))
            return;
    }
    top->focusTarget()->setFocus(Qt::TabFocusReason);
}

void Overlay::takeLostFocus()
{
    if (!m_host || m_modals.isEmpty() || QApplication::focusWidget() || QApplication::activeWindow() != m_host->window())
        return;
    if (ModalEntry *top = m_modals.constLast())
        top->lostFocusTarget()->setFocus(Qt::OtherFocusReason);
}

} // namespace qb

#include "overlay.moc"
