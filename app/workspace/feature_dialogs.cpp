/*
 * Builds two overlay dialogs, one that returns a code to an awaiting caller and one that asks its
 * owner to send a reply. The code dialog is opened by a coroutine that hands it to the navigator's
 * overlay and waits on the modal handle; its buttons close that handle with or without a value,
 * which ends the wait. The reply dialog sends nothing itself: it emits the text and then follows
 * the running state of its save routine, which decides whether it may be sent again or cancelled
 * and how the Send button looks.
 */
#include "workspace/feature_dialogs.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/navigator.h"
#include "workspace/feature_requests.h"
#include "widgets/progress_ring.h"
#include "widgets/save_routine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qb {

namespace {

QLabel *dialogTitle(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    title->setObjectName(objectName);
    title->setWordWrap(true);
    title->setFont(TextStyle{18, 700, {}}.font());
    return title;
}

QLabel *caption(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setProperty("secondary", true);
    label->setWordWrap(true);
    return label;
}

QPushButton *button(const QString &label, const QString &objectName, bool filled, QWidget *parent)
{
    auto *b = new QPushButton(label, parent);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    if (!filled)
        b->setProperty("variant", QStringLiteral("text"));
    return b;
}

} // namespace

// ---- Gate-pass code ---------------------------------------------------------------------------

GatepassCodeDialog::GatepassCodeDialog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("gatepassCodeDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);
    column->addWidget(dialogTitle(QStringLiteral("Verify Gatepass Code"), QStringLiteral("gatepassCodeTitle"), this));

    column->addWidget(caption(QStringLiteral("Parent gatepass code"), QStringLiteral("gatepassCodeLabel"), this));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("gatepassCodeField"));
    // Applies to pasted text as well as typed text, so the counter below never passes 6/6.
    m_field->setMaxLength(kCodeLength);
    // Only a hint for on-screen keyboards; letters from a hardware keyboard still reach the field.
    m_field->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(m_field);
    auto *under = new QHBoxLayout;
    under->addWidget(caption(QStringLiteral("Ask the parent for the six-digit code."), QStringLiteral("gatepassCodeHelper"), this), 1);
    m_counter = caption(QStringLiteral("0/%1").arg(kCodeLength), QStringLiteral("gatepassCodeCounter"), this);
    under->addWidget(m_counter, 0, Qt::AlignRight | Qt::AlignTop);
    column->addLayout(under);
    // Counts the raw text, spaces included, so "12 " shows as 3/6.
    connect(m_field, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kCodeLength)); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *cancel = button(QStringLiteral("Cancel"), QStringLiteral("gatepassCodeCancel"), false, this);
    connect(cancel, &QPushButton::clicked, this, [this] { Overlay::handleOf(this).close(); });
    buttons->addWidget(cancel);
    // The doubled ampersand shows as one; a single one would be taken as a shortcut marker.
    QPushButton *verify = button(QStringLiteral("Verify && Approve"), QStringLiteral("gatepassCodeVerify"), true, this);
    connect(verify, &QPushButton::clicked, this, &GatepassCodeDialog::verify);
    buttons->addWidget(verify);
    column->addLayout(buttons);
}

// A code that is not accepted leaves the dialog open with its text unchanged, so the user can
// correct it.
void GatepassCodeDialog::verify()
{
    const std::optional<QString> code = featureRequests::acceptedGatepassCode(m_field->text());
    if (code)
        Overlay::handleOf(this).close(*code);
}

QCoro::Task<std::optional<QString>> GatepassCodeDialog::ask()
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        co_return std::nullopt;
    auto *dialog = new GatepassCodeDialog;
    ModalOptions options;
    options.objectName = QStringLiteral("gatepassCodeScrim");
    options.maxWidth = 420;
    const ModalHandle handle = navigator->overlay()->openDialog(dialog, options);
    // Focused at once, so the code can be typed straight away.
    QTimer::singleShot(0, dialog->field(), [field = QPointer<QLineEdit>(dialog->field())] {
        // The zero timer fires from the event loop, after the coroutine has suspended; the guarded
        // pointer is null if the field has been destroyed by then.
        if (field)
            field->setFocus();
    });
    // Cancel closes without a value, which arrives here as an invalid variant; verify() closes
    // with a string. Only this result is used after the wait, not the dialog pointer.
    const QVariant result = co_await handle.result();
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toString();
}

// ---- Reply ------------------------------------------------------------------------------------

ReplyDialog::ReplyDialog(const QString &initialText, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("replyDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);
    column->addWidget(dialogTitle(QStringLiteral("Reply to Feedback"), QStringLiteral("replyTitle"), this));
    column->addWidget(caption(QStringLiteral("Reply"), QStringLiteral("replyLabel"), this));
    m_field = new QPlainTextEdit(initialText, this);
    m_field->setObjectName(QStringLiteral("replyField"));
    const int lineHeight = m_field->fontMetrics().lineSpacing();
    // Four text lines, the document margin above and below, and 8 extra pixels: with a line
    // spacing of 16 and a margin of 4 that is 64 + 8 + 8 = 80.
    m_field->setFixedHeight(lineHeight * 4 + 2 * int(m_field->document()->documentMargin()) + 8);
    // Tab moves on to the buttons instead of typing a tab character into the reply.
    m_field->setTabChangesFocus(true);
    column->addWidget(m_field);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = button(QStringLiteral("Cancel"), QStringLiteral("replyCancel"), false, this);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!isSending())
            Overlay::handleOf(this).close();
    });
    buttons->addWidget(m_cancel);
    m_send = button(QStringLiteral("Send"), QStringLiteral("replySend"), true, this);
    m_send->setProperty("busy", true); // keeps the filled colour while disabled for the request
    // The ring and label lie inside the button, over the place of its own text, so showSending()
    // has to blank that text while they are visible.
    auto *inside = new QHBoxLayout(m_send);
    inside->setContentsMargins(12, 0, 12, 0);
    inside->setSpacing(8);
    m_ring = new ProgressRing(16, 2, Qt::white, m_send);
    m_ring->setObjectName(QStringLiteral("replySendingRing"));
    auto *sendingLabel = new QLabel(QStringLiteral("Sending..."), m_send);
    sendingLabel->setObjectName(QStringLiteral("replySendingLabel"));
    setTextColor(sendingLabel, Palette::onFill.pick());
    inside->addStretch(1);
    inside->addWidget(m_ring);
    inside->addWidget(sendingLabel);
    inside->addStretch(1);
    m_ring->hide();
    sendingLabel->hide();
    connect(m_send, &QPushButton::clicked, this, [this] {
        // Blankness is judged on the trimmed text, but the text is emitted as typed, with its
        // outer spaces.
        if (isSending() || m_field->toPlainText().trimmed().isEmpty())
            return;
        emit sendRequested(m_field->toPlainText());
    });
    buttons->addWidget(m_send);
    column->addLayout(buttons);

    // Created after the field and buttons because it is given their pointers. isSending() reads
    // this member, so it must not be called before this point.
    m_sending = new SaveRoutine(this);
    m_sending->lock({m_field, m_cancel});
    m_sending->setButton(m_send);
    m_sending->setFailureText(&describeException);
    connect(m_sending, &SaveRoutine::runningChanged, this, &ReplyDialog::showSending);
}

bool ReplyDialog::isSending() const
{
    return m_sending->isRunning();
}

QString ReplyDialog::text() const
{
    return m_field->toPlainText();
}

void ReplyDialog::showSending(bool sending)
{
    if (sending) {
        // Measured before the text is cleared, since the hint follows the button's text and leaves
        // out the ring and label inside it; the 90 pixels make room for those. The hint ignores
        // the minimum width, so a second attempt does not widen the button further.
        m_send->setMinimumWidth(m_send->sizeHint().width() + 90);
        m_send->setText(QString());
    } else {
        m_send->setText(QStringLiteral("Send"));
    }
    m_ring->setVisible(sending);
    // Found by object name, so the name given in the constructor and this one must stay the same.
    if (auto *label = m_send->findChild<QLabel *>(QStringLiteral("replySendingLabel")))
        label->setVisible(sending);
}

} // namespace qb
