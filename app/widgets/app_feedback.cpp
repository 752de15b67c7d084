/*
 * Turns message requests into widgets on the main navigator's overlay: a coloured toast at the top
 * or a snack bar at the bottom. A request is reduced to plain text, then given a kind, and the
 * kind selects the colours and the sign. Two file-level pointers remember the toast and the bar
 * now showing, and a new one first takes away its predecessor. Close button, swipe, action button
 * and timer all end in dismissFrom(), which acts only if the widget is still the remembered one,
 * so late or repeated dismissals do nothing.
 */
#include "widgets/app_feedback.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "widgets/elided_label.h"
#include "widgets/card_shadow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// The overlay keeps this distance from the top; the toast's box adds 2 px at each side, so it
// stands 14 px from the window's left and right edges.
constexpr int kToastTopMargin = 12;
constexpr int kToastSideInset = 2;
// Empty strip below the toast's box, inside the toast widget, that gives the downward-shifted
// shadow room to be drawn.
constexpr int kToastShadowSpace = 12;
constexpr int kSwipeDistance = 24;

// Read when a toast is shown, so a change affects later toasts and not the timer of one already on
// screen.
int g_toastMs = AppFeedback::kToastMs;
// QPointer goes null by itself when the widget is destroyed, so neither pointer can dangle if the
// overlay deletes its widget first.
QPointer<QWidget> g_toast;
QPointer<QWidget> g_snackBar;

// The switch has no default, so compilers can warn when a new kind is not handled; failure leaves
// the switch and shares the final return, which also covers a value outside the enum.
PaletteColor groundOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::success:
        return Palette::toastSuccess;
    case MessageKind::refusal:
        return Palette::toastRefusal;
    case MessageKind::failure:
        break;
    }
    return Palette::toastFailure;
}

QString signOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::success:
        return QStringLiteral("check-circle");
    case MessageKind::refusal:
        return QStringLiteral("alert-triangle");
    case MessageKind::failure:
        break;
    }
    return QStringLiteral("alert-circle");
}

// The filled, rounded box of a toast.
class ToastBox : public QWidget
{
public:
    // Keeps the palette entry rather than a finished colour, so pick() is asked again at each
    // paint.
    ToastBox(PaletteColor fill, QWidget *parent) : QWidget(parent), m_fill(fill) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill.pick());
        painter.drawRoundedRect(QRectF(rect()), Corner::field, Corner::field);
    }

private:
    PaletteColor m_fill;
};

// The toast widget itself paints nothing: it is a margin around the ToastBox, which holds the
// icon, text and close button. It does not remove itself; it calls the function given by
// showMessage(), which goes through dismissFrom().
class FeedbackToast : public QWidget
{
public:
    FeedbackToast(const QString &message, MessageKind kind, std::function<void()> onDismiss)
        : m_onDismiss(std::move(onDismiss))
    {
        setObjectName(QStringLiteral("feedbackToast"));
        setProperty("kind", AppFeedback::kindName(kind));
        setProperty("isError", kind != MessageKind::success);
        setProperty("message", message);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(kToastSideInset, 0, kToastSideInset, kToastShadowSpace);
        m_box = new ToastBox(groundOf(kind), this);
        m_box->setObjectName(QStringLiteral("feedbackToastBox"));
        outer->addWidget(m_box);

        auto *row = new QHBoxLayout(m_box);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(0);
        auto *icon = new QLabel(m_box);
        icon->setObjectName(QStringLiteral("feedbackToastIcon"));
        icon->setPixmap(icons::pixmapByName(signOf(kind), Palette::onFill.pick(), 20));
        icon->setFixedSize(20, 20);
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addSpacing(10);

        auto *text = new ElidedLabel(message, m_box);
        text->setObjectName(QStringLiteral("feedbackToastMessage"));
        text->setMaxLines(4);
        text->setLineHeight(1.35);
        text->setColor(Palette::onFill.pick());
        text->setFont(Type::smallBold.font());
        // With the stretch of 1 below, the text takes all the width left between the icon and the
        // close button, whose sizes are fixed.
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        row->addWidget(text, 1, Qt::AlignTop);
        row->addSpacing(8);

        auto *close = new QToolButton(m_box);
        close->setObjectName(QStringLiteral("feedbackToastClose"));
        close->setToolTip(QStringLiteral("Close"));
        close->setIcon(icons::pixmapByName(QStringLiteral("x"), Palette::onFill.pick(), 18));
        close->setIconSize(QSize(18, 18));
        close->setAutoRaise(true);
        close->setCursor(Qt::PointingHandCursor);
        close->setProperty("plain", true);
        close->setFixedSize(18, 18);
        connect(close, &QToolButton::clicked, this, [this] { dismiss(); });
        row->addWidget(close, 0, Qt::AlignTop);

        m_box->setGraphicsEffect(
            new CardShadowEffect(18, QPointF(0, 4), withOpacity(Palette::shadow.pick(), 0.24), Corner::field, m_box));
    }

    // As wide as the overlay allows.
    QSize sizeHint() const override { return {100000, QWidget::sizeHint().height()}; }

    // Shared by the close button and the swipe. It takes the toast off the overlay, so callers do
    // nothing with the toast afterwards.
    void dismiss()
    {
        if (m_onDismiss)
            m_onDismiss();
    }

protected:
    // Swiping the toast upward dismisses it.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        // Global coordinates are needed because the toast moves under the pointer while dragged;
        // local ones would shift with it and make the distance wrong.
        m_pressY = event->globalPosition().y();
        m_restY = y();
        m_dragging = true;
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_dragging)
            return QWidget::mouseMoveEvent(event);
        const int dy = int(event->globalPosition().y() - m_pressY);
        // Follows the pointer upward only. With a rest position of 12, a pointer 10 px up puts the
        // toast at 2, while one 30 px down leaves it at 12.
        move(x(), m_restY + std::min(0, dy));
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!m_dragging)
            return QWidget::mouseReleaseEvent(event);
        m_dragging = false;
        const int dy = int(event->globalPosition().y() - m_pressY);
        event->accept();
        // Up is negative: a release at -24 dismisses, one at -23 puts the toast back where it
        // rested. The drag flag is reset and the event accepted before this, as dismiss() must
        // come last.
        if (dy <= -kSwipeDistance)
            dismiss();
        else
            move(x(), m_restY);
    }

private:
    std::function<void()> m_onDismiss;
    QWidget *m_box;
    qreal m_pressY = 0;
    int m_restY = 0;
    bool m_dragging = false;
};

// Takes widget off the overlay when it is still the one slot holds: a toast or bar replaced
// by a newer one is gone already, and the newer one stays. widget is a copy: it may be slot.
void dismissFrom(QPointer<QWidget> &slot, QPointer<QWidget> widget)
{
    // The null test is separate because an empty slot and a destroyed widget would compare equal
    // and lead to a call on a null pointer.
    if (!widget || slot != widget)
        return;
    // Cleared before the removal, so a dismissal triggered during it returns early and
    // currentToast() or current() no longer reports the widget.
    slot = nullptr;
    if (Navigator *navigator = Navigator::instance(); navigator && navigator->overlay())
        navigator->overlay()->removeOverlayWidget(widget);
    else
        widget->deleteLater();
}

void dismissToast(const QPointer<QWidget> &toast)
{
    dismissFrom(g_toast, toast);
}

void dismissSnackBar(const QPointer<QWidget> &bar)
{
    dismissFrom(g_snackBar, bar);
}

// The bar's look comes from the tooltip colours of the palette, not from the kind; the kind only
// adds a tinted sign in front of the text, and a success gets none.
class SnackBarFrame : public QFrame
{
public:
    explicit SnackBarFrame(const SnackBarRequest &request, const QString &text)
    {
        setObjectName(QStringLiteral("floatingSnackBar"));
        const MessageKind kind = AppFeedback::kindOf(request, text);
        setProperty("kind", AppFeedback::kindName(kind));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 8, 14);
        row->setSpacing(8);
        if (kind != MessageKind::success) {
            auto *sign = new QLabel(this);
            sign->setObjectName(QStringLiteral("floatingSnackBarSign"));
            const PaletteColor tint = kind == MessageKind::refusal ? Palette::warning : Palette::error;
            sign->setPixmap(icons::pixmapByName(signOf(kind), tint.pick(), 18));
            sign->setFixedSize(18, 18);
            row->addWidget(sign, 0, Qt::AlignVCenter);
        }
        auto *label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("floatingSnackBarText"));
        label->setWordWrap(true);
        label->setFont(Type::smallMedium.font());
        label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                                 .arg(cssColor(palette().color(QPalette::ToolTipText))));
        row->addWidget(label, 1);
        // A button needs both a callback and a label; with only one of them the bar shows text
        // alone.
        if (request.onAction && !request.actionLabel.isEmpty()) {
            auto *action = new QPushButton(request.actionLabel, this);
            action->setObjectName(QStringLiteral("floatingSnackBarAction"));
            action->setCursor(Qt::PointingHandCursor);
            action->setProperty("variant", QStringLiteral("text"));
            action->setStyleSheet(QStringLiteral("QPushButton { color: %1; %2 }")
                                      .arg(cssColor(Palette::snackAction.pick()), cssFont(Type::bodyStrong)));
            connect(action, &QPushButton::clicked, this, [this, onAction = request.onAction] {
                // The action may itself show another bar or destroy this one, so the pointer is
                // taken beforehand. If the bar is gone or replaced by then, dismissSnackBar() does
                // nothing and the newer bar stays.
                const QPointer<QWidget> self(this);
                onAction();
                dismissSnackBar(self);
            });
            row->addWidget(action, 0, Qt::AlignVCenter);
        }
    }

    QSize sizeHint() const override { return {640, QFrame::sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Must stay paired with the label's ToolTipText colour, or the text may lose its contrast
        // with the ground.
        painter.setBrush(palette().color(QPalette::ToolTipBase));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

} // namespace

// Depth first, a span's own text before its children, with no separator added: "Hi " with a child
// "Ann" that has a child "!" gives "Hi Ann!".
QString TextSpan::toPlainText() const
{
    QString plain = text;
    for (const TextSpan &child : children)
        plain += child.toPlainText();
    return plain;
}

SnackBarRequest SnackBarRequest::plain(const QString &text)
{
    SnackBarRequest request;
    request.text = text;
    return request;
}

SnackBarRequest SnackBarRequest::plain(const QString &text, MessageKind kind)
{
    SnackBarRequest request = plain(text);
    request.kind = kind;
    return request;
}

// Leaves the kind unset, so the words of the flattened text decide the style unless the caller
// sets a kind on the result.
SnackBarRequest SnackBarRequest::rich(const TextSpan &span)
{
    SnackBarRequest request;
    request.richText = span;
    return request;
}

void AppFeedbackMessenger::showSnackBar(const SnackBarRequest &request) const
{
    AppFeedback::showSnackBar(request);
}

// Created on first use and kept until the program ends, so callers may hold the reference; the
// messenger has no state and only forwards.
const AppFeedbackMessenger &AppFeedback::messenger()
{
    static const AppFeedbackMessenger instance;
    return instance;
}

// Matches parts of words too, so "No errors found" counts as an error; a request with its own kind
// never reaches this test.
bool AppFeedback::looksLikeError(const QString &text)
{
    const QString lower = text.toLower();
    for (const char *word : {"error", "failed", "unable", "denied", "required", "invalid"}) {
        if (lower.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

// Plain text wins whenever it is set, even if empty: a request with "" and rich text yields "",
// and then nothing is shown.
std::optional<QString> AppFeedback::snackBarText(const SnackBarRequest &request)
{
    if (request.text)
        return request.text;
    if (request.richText)
        return request.richText->toPlainText();
    return std::nullopt;
}

// The word test can answer only failure or success, never refusal: "Title is required" without a
// kind shows as a failure, and a refusal has to be stated by the caller.
MessageKind AppFeedback::kindOf(const SnackBarRequest &request, const QString &text)
{
    if (request.kind)
        return *request.kind;
    return looksLikeError(text) ? MessageKind::failure : MessageKind::success;
}

QString AppFeedback::kindName(MessageKind kind)
{
    switch (kind) {
    case MessageKind::success:
        return QStringLiteral("success");
    case MessageKind::refusal:
        return QStringLiteral("refusal");
    case MessageKind::failure:
        break;
    }
    return QStringLiteral("failure");
}

// Blank text is not filtered here; that check is in showSnackBar(), so a direct call with an empty
// message still shows a toast.
void AppFeedback::showMessage(const QString &message, MessageKind kind)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !navigator->overlay())
        return;
    Overlay *overlay = navigator->overlay();
    if (g_toast) {
        QWidget *previous = g_toast;
        g_toast = nullptr;
        overlay->removeOverlayWidget(previous);
    }
    // The dismiss callback has to be passed to the constructor before the toast's address is
    // known, so it shares a holder that is filled right after. The holder contains a QPointer and
    // therefore does not keep the toast alive.
    auto toastRef = std::make_shared<QPointer<QWidget>>();
    auto *toast = new FeedbackToast(message, kind, [toastRef] { dismissToast(*toastRef); });
    *toastRef = toast;
    g_toast = toast;
    overlay->showOverlayWidget(toast, Qt::AlignTop | Qt::AlignHCenter, kToastTopMargin);
    // The toast is the timer's context object, so the timer is dropped if the toast is destroyed.
    // If a replaced toast still exists when its timer fires, dismissFrom() sees another one in the
    // slot and leaves that alone.
    QTimer::singleShot(g_toastMs, toast, [toastRef] { dismissToast(*toastRef); });
}

void AppFeedback::showSnackBar(const SnackBarRequest &request)
{
    const auto text = snackBarText(request);
    // Trimming serves only this test; the text is shown with its spaces.
    if (!text || text->trimmed().isEmpty())
        return;
    showMessage(*text, kindOf(request, *text));
}

QWidget *AppFeedback::currentToast()
{
    return g_toast.data();
}

void AppFeedback::setToastDuration(int milliseconds)
{
    g_toastMs = milliseconds;
}

int AppFeedback::toastDuration()
{
    return g_toastMs;
}

QWidget *FloatingSnackBar::show(const SnackBarRequest &request)
{
    Navigator *navigator = Navigator::instance();
    const auto text = AppFeedback::snackBarText(request);
    // Checked before the old bar is dismissed, so a request that cannot be shown leaves the
    // current bar in place.
    if (!navigator || !navigator->overlay() || !text || text->trimmed().isEmpty())
        return nullptr;
    Overlay *overlay = navigator->overlay();
    dismissSnackBar(g_snackBar);
    auto *bar = new SnackBarFrame(request, *text);
    g_snackBar = bar;
    overlay->showOverlayWidget(bar, Qt::AlignBottom | Qt::AlignHCenter, 16);
    const QPointer<QWidget> ref(bar);
    // A negative duration becomes 0, and 0 means dismissal as soon as the event loop runs, not a
    // bar that stays. A caller that keeps the returned pointer beyond this time should hold it in
    // a QPointer.
    QTimer::singleShot(std::max(0, request.durationMs), bar, [ref] { dismissSnackBar(ref); });
    return bar;
}

QWidget *FloatingSnackBar::current()
{
    return g_snackBar.data();
}

} // namespace qb
