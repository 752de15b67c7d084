/*
 * Shows a rejected van arrival in a dialog and lets the user ask the parent again. The readings at
 * the top turn the alert's JSON into display text and a resend state, with default words for some
 * absent fields; the constructor lays them out once. The coordinator calls show, once install has
 * registered it, and waits there until the dialog closes. A click on the resend button runs
 * resend, which sends the request through SaveRoutine and, on success, closes the dialog and calls
 * onResent so the alert can appear again.
 */
#include "widgets/van_rejection_alert_dialog.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/chip_label.h"
#include "widgets/form_fields.h"
#include "widgets/save_routine.h"
#include "widgets/sheet_parts.h"
#include "widgets/text_label.h"
#include "widgets/van_alert_coordinator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr PaletteColor kAlertRed{0xFFDC2626, 0xFFF87171};
constexpr PaletteColor kAlertGrey{0xFF64748B, 0xFF94A3B8};
constexpr PaletteColor kRowPink{0xFFFFF1F2, 0xFF3B2530};
constexpr PaletteColor kTilePink{0xFFFEE2E2, 0xFF4C1D1D};

// The text of key, or fallback when it is absent or null.
QString valueOr(const Json &alert, std::string_view key, const QString &fallback = {})
{
    const Json *value = json::find(alert, key);
    return json::isNone(value) ? fallback : json::text(value);
}

} // namespace

// ==== readings ==============================================================================

QString VanResendState::chipText() const
{
    return QStringLiteral("Attempt %1/%2").arg(count).arg(kVanResendLimit);
}

// The suffix lands inside the brackets after the number: 2 remaining with " left" ends in "(2
// left)".
QString VanResendState::buttonText(const QString &suffix) const
{
    return allowed ? QStringLiteral("Resend Request to Parent (%1%2)").arg(remaining).arg(suffix)
                   : QStringLiteral("Max Resend Limit (3/3) Reached");
}

// Reads the resend allowance from an alert whose counters may be missing, null or not numeric.
// None of these is an error: an unreadable count becomes 0 and an unreadable remainder is worked
// out from the count.
VanResendState vanResendState(const Json &alert)
{
    VanResendState state;
    bool ok = false;
    const int count = valueOr(alert, "resend_count", QStringLiteral("0")).trimmed().toInt(&ok);
    state.count = ok ? count : 0;
    const Json *remaining = json::find(alert, "remaining_resends");
    const int given = json::isNone(remaining) ? 0 : json::text(remaining).trimmed().toInt(&ok);
    // A readable remaining_resends wins as it stands; else the limit less the count is used. With
    // a limit of 3, count 1 leaves 2, and count 5 gives -2, clamped to 0. When the field is
    // present, ok holds the result of its own parse, not that of resend_count.
    state.remaining = !json::isNone(remaining) && ok ? given : std::clamp(kVanResendLimit - state.count, 0, kVanResendLimit);
    // At least one resend must remain, and then either can_resend or a count below the limit is
    // enough. A remainder of 0 blocks the resend even when can_resend is true.
    state.allowed = state.remaining >= 1 && (json::isTrue(json::find(alert, "can_resend")) || state.count < kVanResendLimit);
    return state;
}

namespace vanAlert {

// Uses the coordinator's own reading, so the id sent with a resend is the one its shown set holds.
QString id(const Json &alert)
{
    return VanAlertCoordinator::alertId(alert);
}

QString respondedAt(const Json &alert)
{
    return valueOr(alert, "responded_at");
}

// Class and roll are added only when not empty: no name, class 5A and roll 12 give "Student (5A)
// •  Roll: 12".
QString studentLine(const Json &alert)
{
    QString line = valueOr(alert, "student_name", QStringLiteral("Student"));
    const QString className = valueOr(alert, "class_name");
    const QString roll = valueOr(alert, "student_roll");
    if (!className.isEmpty())
        line += QStringLiteral(" (") + className + QLatin1Char(')');
    if (!roll.isEmpty())
        line += QStringLiteral("  •  Roll: ") + roll;
    return line;
}

QString parentPhone(const Json &alert)
{
    return valueOr(alert, "parent_phone");
}

QString parentLine(const Json &alert)
{
    const QString phone = parentPhone(alert);
    return valueOr(alert, "parent_name", QStringLiteral("Parent")) + (phone.isEmpty() ? QString() : QStringLiteral("  •  ") + phone);
}

QString driverName(const Json &alert)
{
    return valueOr(alert, "driver_name", QStringLiteral("Driver"));
}

QString driverPhone(const Json &alert)
{
    return valueOr(alert, "driver_phone");
}

namespace {
// Shared by vanDriverLines and vanLine, so both name the van alike: without a number but with
// route North it gives "Van (North)".
QString plateAndRoute(const Json &alert)
{
    const QString route = valueOr(alert, "route_name");
    return valueOr(alert, "van_number", QStringLiteral("Van")) + (route.isEmpty() ? QString() : QStringLiteral(" (") + route + QLatin1Char(')'));
}
} // namespace

QString vanDriverLines(const Json &alert)
{
    const QString phone = driverPhone(alert);
    return QStringLiteral("Plate: ") + plateAndRoute(alert) + QStringLiteral("\nDriver: ") + driverName(alert)
           + (phone.isEmpty() ? QString() : QStringLiteral(" (") + phone + QLatin1Char(')'));
}

QString vanLine(const Json &alert)
{
    return QStringLiteral("Van: ") + plateAndRoute(alert) + QStringLiteral("  •  Driver: ") + driverName(alert);
}

QString note(const Json &alert)
{
    return valueOr(alert, "response_note");
}

} // namespace vanAlert

// Nothing is caught here, so a failed request throws to whoever awaits this. The parameters are
// values because the coroutine may outlive its caller's copies; the shared api pointer keeps the
// service alive during the wait.
QCoro::Task<QString> resendVanArrival(std::shared_ptr<SchoolApiService> api, QString token, QString confirmationId,
                                      QString fallback)
{
    const Json reply = co_await api->resendArrivalRequest(token, Json(ss(confirmationId)));
    const Json *message = json::find(reply, "message");
    const QString text = json::isNone(message) ? QString() : json::text(message);
    co_return text.isEmpty() ? fallback : text;
}

QToolButton *makeCallButton(QWidget *parent, const QString &phone, const QString &tooltip, const QString &objectName,
                            const QColor &color)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setIcon(QIcon(icons::pixmapByName(QStringLiteral("phone"), color, 18)));
    button->setIconSize(QSize(18, 18));
    button->setFixedSize(34, 34);
    // The number is captured by value because the caller's string may be gone by the time of a
    // click; launch starts the call without the handler waiting for it.
    QObject::connect(button, &QToolButton::clicked, button, [phone] { launch(AttachmentActions::callPhone(phone), QStringLiteral("call")); });
    return button;
}

// ==== the dialog ============================================================================

void VanRejectionAlertDialog::install()
{
    VanAlertCoordinator &coordinator = VanAlertCoordinator::instance();
    // The first opener stays, so repeated calls change nothing and one set by a test is not
    // replaced.
    if (!coordinator.hasOpener())
        coordinator.setOpener(&VanRejectionAlertDialog::show);
}

QCoro::Task<> VanRejectionAlertDialog::show(QPointer<AuthProvider> auth, Json alert, std::function<void()> onResent)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !navigator->overlay())
        co_return;
    auto *dialog = new VanRejectionAlertDialog(std::move(auth), std::move(alert), std::move(onResent));
    const ModalHandle handle = navigator->overlay()->openDialog(
        dialog, ModalOptions{.dismissible = true, .objectName = QStringLiteral("vanAlertScrim"), .maxWidth = 480});
    // The coordinator counts an alert as showing until this returns, so returning before the
    // dialog has closed would let a second one open over it.
    co_await handle.result();
}

// m_api and m_state are worked out from the members m_auth and m_alert, since the parameters have
// been moved from; those two must therefore stay declared ahead of them. The resend state is read
// once, so the chip and button text keep the count the alert arrived with.
VanRejectionAlertDialog::VanRejectionAlertDialog(QPointer<AuthProvider> auth, Json alert, std::function<void()> onResent, QWidget *parent)
    : QFrame(parent), m_auth(std::move(auth)), m_alert(std::move(alert)), m_onResent(std::move(onResent)),
      m_api(m_auth ? m_auth->api() : nullptr), m_state(vanResendState(m_alert))
{
    setObjectName(QStringLiteral("vanRejectionAlertDialog"));
    const bool dark = ThemeProvider::isDark();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(22, 20, 22, 16);
    column->setSpacing(12);

    // Header: the warning tile, the title and when, the attempt chip.
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *tile = new QLabel(content);
    tile->setObjectName(QStringLiteral("vanAlertTile"));
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(icons::pixmapByName(QStringLiteral("alert-triangle"), kAlertRed.pick(dark), 24, devicePixelRatioF()));
    tile->setStyleSheet(QStringLiteral("QLabel#vanAlertTile { background: %1; border-radius: 12px; }").arg(cssColor(kTilePink.pick(dark))));
    head->addWidget(tile, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel *title = makeWrappedLabel(QStringLiteral("Van Arrival Rejected!"), QStringLiteral("vanAlertTitle"), Type::title, content, kAlertRed.pick(dark));
    titles->addWidget(title);
    if (const QString at = vanAlert::respondedAt(m_alert); !at.isEmpty())
        titles->addWidget(makeWrappedLabel(QStringLiteral("Rejected at ") + at, QStringLiteral("vanAlertWhen"), Type::footnote, content,
                                   Palette::secondaryText.pick(dark)));
    head->addLayout(titles, 1);
    auto *chip = new ChipLabel(m_state.chipText(), m_state.allowed ? kAlertRed : kAlertGrey, content);
    chip->setObjectName(QStringLiteral("vanAlertChip"));
    head->addWidget(chip, 0, Qt::AlignTop);
    column->addLayout(head);

    auto *divider = new QFrame(content);
    divider->setObjectName(QStringLiteral("vanAlertDivider"));
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(Palette::outline.pick(dark))));
    column->addWidget(divider);

    // Has to be set before the first addInfoRow call, which appends to it.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    column->addLayout(m_rows);
    addInfoRow(QStringLiteral("user"), QStringLiteral("Student"), vanAlert::studentLine(m_alert), {}, QStringLiteral("vanAlertStudent"));
    addInfoRow(QStringLiteral("users"), QStringLiteral("Parent"), vanAlert::parentLine(m_alert), vanAlert::parentPhone(m_alert),
               QStringLiteral("vanAlertParent"));
    addInfoRow(QStringLiteral("truck"), QStringLiteral("Van / Driver"), vanAlert::vanDriverLines(m_alert), vanAlert::driverPhone(m_alert),
               QStringLiteral("vanAlertVan"));
    if (const QString note = vanAlert::note(m_alert); !note.isEmpty())
        addInfoRow(QStringLiteral("message-square"), QStringLiteral("Parent Note"), note, {}, QStringLiteral("vanAlertNote"), true);

    m_resend = new BusyButton(m_state.buttonText(QStringLiteral(" left")), content);
    m_resend->setObjectName(QStringLiteral("vanAlertResend"));
    m_resend->setBusyLabel(QStringLiteral("Resending Request..."));
    connect(m_resend, &QPushButton::clicked, this, [this] { launch(resend(), QStringLiteral("van arrival resend")); });
    m_resending = new SaveRoutine(this);
    m_resending->setButton(m_resend);
    m_resending->leaveDismissible();
    // Applies the enabled state again when the routine reports a change, so that the button does
    // not come back on for an alert at its limit.
    connect(m_resending, &SaveRoutine::runningChanged, this, &VanRejectionAlertDialog::showResendState);
    column->addSpacing(4);
    column->addWidget(m_resend);

    auto *dismiss = new QPushButton(QStringLiteral("Dismiss Alert"), content);
    dismiss->setObjectName(QStringLiteral("vanAlertDismiss"));
    dismiss->setProperty("variant", QStringLiteral("text"));
    dismiss->setCursor(Qt::PointingHandCursor);
    // The handle is looked up at the click: while the constructor runs, show has not yet put the
    // dialog in the overlay.
    connect(dismiss, &QPushButton::clicked, this, [this] { Overlay::handleOf(this).close(); });
    column->addWidget(dismiss);

    QScrollArea *scroll = makeSheetScroll(content);
    outer->addWidget(scroll);
    // As wide as the dialog may be (480), narrower only in a narrow window.
    setMinimumWidth(440);
    showResendState();
}

// Appends one pink row to m_rows. The object name is also the stem for the row's parts, so
// vanAlertParent gives vanAlertParentLabel, vanAlertParentValue and vanAlertParentCall; it goes
// into the style rule as well and must be a valid id there. A phone that is empty or only spaces
// leaves the call button out.
void VanRejectionAlertDialog::addInfoRow(const QString &icon, const QString &label, const QString &value, const QString &phone,
                                         const QString &name, bool italic)
{
    const bool dark = ThemeProvider::isDark();
    auto *box = new QFrame;
    box->setObjectName(name);
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; }").arg(name, cssColor(kRowPink.pick(dark))));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(10);
    auto *glyph = new QLabel(box);
    glyph->setPixmap(icons::pixmapByName(icon, kAlertRed.pick(dark), 18, devicePixelRatioF()));
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeWrappedLabel(label, name + QStringLiteral("Label"), Type::footnote, box, Palette::secondaryText.pick(dark)));
    QLabel *shown = makeWrappedLabel(value, name + QStringLiteral("Value"), Type::bodyEmphasis, box);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (italic) {
        QFont font = shown->font();
        font.setItalic(true);
        shown->setFont(font);
    }
    texts->addWidget(shown);
    row->addLayout(texts, 1);
    if (!phone.trimmed().isEmpty())
        row->addWidget(makeCallButton(box, phone, QStringLiteral("Call ") + label, name + QStringLiteral("Call"), kAlertRed.pick(dark)),
                       0, Qt::AlignVCenter);
    m_rows->addWidget(box);
}

// Runs at the end of the constructor and again on runningChanged. Both colours use pick(false), so
// the button gets the same colour in either theme.
void VanRejectionAlertDialog::showResendState()
{
    m_resend->setColor(m_state.allowed ? kAlertRed.pick(false) : kAlertGrey.pick(false));
    m_resend->setEnabled(m_state.allowed && !isResending());
}

bool VanRejectionAlertDialog::isResending() const
{
    return m_resending && m_resending->isRunning();
}

QCoro::Task<> VanRejectionAlertDialog::resend()
{
    // The token is read at the click rather than when the dialog was built, so a renewed one is
    // picked up.
    const QString token = m_auth ? m_auth->accessToken().value_or(QString()) : QString();
    const QString id = vanAlert::id(m_alert);
    if (token.isEmpty() || id.isEmpty() || !m_state.allowed)
        co_return;
    auto self = guard(this);
    // Captures copies and not this, because the dialog may be closed and destroyed while the
    // request is still running.
    const auto work = [api = m_api, token, id] {
        return resendVanArrival(api, token, id, QStringLiteral("Arrival request resent to parent."));
    };
    const std::optional<QString> sent = co_await m_resending->runFor(work);
    // Closed meanwhile: nothing to say and nobody to call back.
    const ModalHandle handle = self ? Overlay::handleOf(this) : ModalHandle();
    // An empty handle stands for a destroyed dialog, whose members must not be touched; this check
    // ends the coroutine before a line below does so.
    if (!handle.isOpen())
        co_return;
    if (sent)
        AppFeedback::showMessage(*sent, MessageKind::success);
    // Sent after success and failure alike. A failed run stops below with the dialog still open,
    // so the user can try again.
    emit resendEnded();
    if (!sent)
        co_return;
    // Copied to a local because closing may destroy the dialog and m_onResent with it, while this
    // coroutine still has to call it.
    const std::function<void()> onResent = m_onResent;
    handle.close();
    if (onResent)
        onResent();
}

} // namespace qb
