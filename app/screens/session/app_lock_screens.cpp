/*
 * Builds the pages that create an App PIN and unlock with it, and the dialog that resets it. Each
 * action takes the same path: a click or Return reaches a guard against a second run, the typed
 * text is checked locally, and a SaveRoutine then runs a coroutine that calls the AuthProvider.
 * Success on either page, or a true answer from the dialog, replaces the page stack with "/home".
 * The work can outlast the widget that started it, so QPointer copies or a guard are tested after
 * a wait before the session or the widget is touched.
 */
#include "screens/session/app_lock_screens.h"

#include "context/auth_provider.h"
#include "widgets/app_feedback.h"
#include "widgets/field_checks.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "services/biometric_service.h"
#include "widgets/form_fields.h"
#include "widgets/save_routine.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr int kCardWidth = 460;
// The icon's corner radius is derived from this edge: 72 / 2 = 36 pixels, which makes the square
// label a circle.
constexpr int kIconEdge = 72;
// The upper bound of 6 is also written out in the patterns and length test of the three validate
// functions and in their messages, so a change here has to be made there too. The lower bound of 4
// exists only in those checks.
constexpr int kPinLength = 6;

QLineEdit *pinField(QWidget *parent, QVBoxLayout *layout, const QString &objectName, const QString &label)
{
    QLineEdit *field = makeInputField(parent, objectName, label, QStringLiteral("lock"));
    field->setEchoMode(QLineEdit::Password);
    field->setMaxLength(kPinLength);
    // The hints only steer an on-screen keyboard; letters from a hardware keyboard still arrive,
    // so the text has to be validated all the same.
    field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    addLabelledField(layout, parent, label, field);
    return field;
}

// "/home" becomes the only page.
void openHomeAlone()
{
    // The predicate answers false for every entry, so no earlier page is kept and going back
    // cannot return to the PIN page. Without a navigator nothing happens. The push is launched
    // rather than awaited, so callers do not wait for it.
    if (Navigator *navigator = Navigator::instance())
        launch(navigator->pushAndRemoveUntil(QStringLiteral("/home"), [](const RouteEntry &) { return false; }),
               QStringLiteral("home after unlock"));
}

// How a failed session step reads: the session's refusal in its own words, anything else as
// fallback (by default, the failure's description).
SaveRoutine::FailureText authFailure(QString fallback = QString())
{
    // An exception_ptr can only be told apart by throwing it again, hence the rethrow inside the
    // try. With the fallback "Unable to unlock the app.", an AuthApiException shows its own
    // message and any other exception shows the fallback; with no fallback the latter shows what
    // describeException makes of it.
    return [fallback](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const AuthApiException &e) {
            return e.message();
        } catch (...) {
            return fallback.isEmpty() ? describeException(error) : fallback;
        }
    };
}

// The PIN set up, after the biometric check the user asked for; nothing more once wanted (the
// screen) is gone.
QCoro::Task<> setUpLock(QPointer<AuthProvider> auth, QPointer<const QObject> wanted, bool withBiometric, QString pin)
{
    // The biometric check comes before setupAppLock, so a cancelled check throws while nothing has
    // been set up yet. The exception is an AuthApiException so that authFailure shows this text
    // instead of the general fallback.
    if (withBiometric) {
        const bool verified = co_await BiometricService::authenticate(QStringLiteral("Confirm your identity to enable biometric unlock"));
        if (!verified)
            throw AuthApiException(QStringLiteral("Biometric verification was cancelled."));
    }
    // The user may have left the page, or the session holder may have been destroyed, while the
    // biometric prompt was open; in both cases no PIN is set up.
    if (!wanted || !auth)
        co_return;
    co_await auth->setupAppLock(withBiometric, pin);
}

// The unlock by the biometric service's saved token.
QCoro::Task<> unlockByBiometrics(QPointer<AuthProvider> auth, QPointer<const QObject> wanted)
{
    // Verification comes first, and the saved token is read only after it has succeeded. Both
    // refusals are AuthApiExceptions, so their wording reaches the user through authFailure.
    const bool verified = co_await BiometricService::authenticate();
    if (!verified)
        throw AuthApiException(QStringLiteral("Biometric verification failed."));
    // A token that is absent and one that is empty are treated alike: neither is sent to the
    // session holder, and the message points to the PIN as the other way in.
    const std::optional<QString> token = co_await BiometricService::getSavedToken();
    if (!token || token->isEmpty())
        throw AuthApiException(QStringLiteral("Biometric session is missing. Use your App PIN."));
    // One test after both waits is enough, since nothing between them uses the page or the session
    // holder.
    if (!wanted || !auth)
        co_return;
    co_await auth->unlockAppWithBiometricToken(*token);
}

} // namespace

// ---- shell -------------------------------------------------------------------------------------

AppLockShell::AppLockShell(const QString &iconName, const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
{
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    const QColor brand = Palette::brand.pick();
    // Qt style sheets write the namespace separator as two dashes. The type selector also matches
    // classes derived from AppLockShell, so both pages get the colour, while the card and the
    // labels inside do not.
    setStyleSheet(QStringLiteral("qb--AppLockShell { background: %1; }").arg(cssColor(brand)));

    QFrame *card = makeCard(nullptr, QStringLiteral("appLockCard"), Corner::sheet, 32);
    // The cast is unchecked and relies on makeCard giving the card a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(card->layout());

    auto *icon = new QLabel(card);
    icon->setObjectName(QStringLiteral("appLockIcon"));
    icon->setFixedSize(kIconEdge, kIconEdge);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(icons::pixmapByName(iconName, brand, 34));
    // A circle of the brand colour at opacity 0.1.
    icon->setStyleSheet(QStringLiteral("QLabel#appLockIcon { background: %1; border-radius: %2px; }")
                            .arg(cssColor(withOpacity(brand, 0.1)))
                            .arg(kIconEdge / 2));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(18);

    auto *titleLabel = new QLabel(title, card);
    titleLabel->setObjectName(QStringLiteral("appLockTitle"));
    titleLabel->setAlignment(Qt::AlignHCenter);
    titleLabel->setWordWrap(true);
    setTextStyle(titleLabel, Type::headline);
    layout->addWidget(titleLabel);
    layout->addSpacing(8);

    auto *subtitleLabel = new QLabel(subtitle, card);
    subtitleLabel->setObjectName(QStringLiteral("appLockSubtitle"));
    subtitleLabel->setAlignment(Qt::AlignHCenter);
    subtitleLabel->setWordWrap(true);
    subtitleLabel->setProperty("secondary", true);
    subtitleLabel->setStyleSheet(cssFont(Type::body));
    layout->addWidget(subtitleLabel);
    layout->addSpacing(26);

    m_body = new QVBoxLayout;
    m_body->setSpacing(0);
    // Nesting m_body in the card's layout is what makes body()->parentWidget() return the card,
    // which the derived constructors use as the parent of their controls.
    layout->addLayout(m_body);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(makeCentredColumn(this, card, kCardWidth, 32));
}

// ---- setup -------------------------------------------------------------------------------------

AppLockSetupScreen::AppLockSetupScreen(AuthProvider &auth, QWidget *parent)
    : AppLockShell(QStringLiteral("shield"), QStringLiteral("Secure your app"),
                   QStringLiteral("Create a 4–6 digit App PIN before continuing."), parent)
    , m_auth(&auth)
{
    setObjectName(QStringLiteral("appLockSetupScreen"));
    QWidget *card = body()->parentWidget();
    m_pin = pinField(card, body(), QStringLiteral("createPinField"), QStringLiteral("Create App PIN"));
    body()->addSpacing(16);
    m_confirmation = pinField(card, body(), QStringLiteral("confirmPinField"), QStringLiteral("Confirm App PIN"));

    // Shown only where the device reports biometric support.
    m_biometricRow = new QWidget(card);
    m_biometricRow->setObjectName(QStringLiteral("biometricRow"));
    auto *row = new QHBoxLayout(m_biometricRow);
    // The gap of 18 pixels above the row is its own top margin rather than a spacing in body(), so
    // it disappears together with the hidden row.
    row->setContentsMargins(0, 18, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Enable Fingerprint / Face ID"), m_biometricRow);
    setTextStyle(title, Type::bodyEmphasis);
    auto *subtitle = new QLabel(QStringLiteral("Optional; your biometric data stays on the device."), m_biometricRow);
    subtitle->setProperty("secondary", true);
    subtitle->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    m_biometricSwitch = new QCheckBox(m_biometricRow);
    m_biometricSwitch->setObjectName(QStringLiteral("biometricSwitch"));
    m_biometricSwitch->setProperty("switch", true);
    // The check box has no text of its own, so a screen reader needs the title's text as its name.
    m_biometricSwitch->setAccessibleName(title->text());
    row->addWidget(m_biometricSwitch, 0, Qt::AlignVCenter);
    // An explicitly hidden child stays hidden when its page is shown, so the row does not appear
    // until checkBiometric calls setVisible.
    m_biometricRow->hide();
    body()->addWidget(m_biometricRow);

    m_error = new ErrorBox(card);
    body()->addSpacing(16);
    body()->addWidget(m_error);
    body()->addSpacing(20);

    m_save = new BusyButton(QStringLiteral("Save and Continue"), card);
    m_save->setObjectName(QStringLiteral("saveAndContinueButton"));
    body()->addWidget(m_save);

    // The chain is set pair by pair in visiting order, each call starting from the widget where
    // the one before ended.
    setTabOrder(m_pin, m_confirmation);
    setTabOrder(m_confirmation, m_biometricSwitch);
    setTabOrder(m_biometricSwitch, m_save);
    m_saving = new SaveRoutine(this);
    m_saving->lock(m_biometricSwitch);
    m_saving->setButton(m_save);
    m_saving->setErrorBox(m_error);
    m_saving->showFailureIn(SaveRoutine::Failure::footer);
    // The refusal thrown by setUpLock for a cancelled biometric check keeps its own words; this
    // fallback covers failures that are not an AuthApiException.
    m_saving->setFailureText(authFailure(QStringLiteral("Unable to set up App Lock.")));
    connect(m_save, &QPushButton::clicked, this, &AppLockSetupScreen::submit);
    connect(m_pin, &QLineEdit::returnPressed, this, &AppLockSetupScreen::submit);
    connect(m_confirmation, &QLineEdit::returnPressed, this, &AppLockSetupScreen::submit);
}

std::optional<QString> AppLockSetupScreen::validate(const QString &pin, const QString &confirmation)
{
    // The format is tested before the comparison, so two empty fields report the digits and not a
    // match. "123" with "123" fails on length, " 1234 " with "1234" passes because both are
    // trimmed, and "1234" with "1243" is reported as a mismatch.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4,6}$"));
    const QString trimmedPin = pin.trimmed();
    if (!digits.match(trimmedPin).hasMatch())
        return QStringLiteral("App PIN must contain 4 to 6 digits.");
    if (trimmedPin != confirmation.trimmed())
        return QStringLiteral("PIN and confirmation do not match.");
    return std::nullopt;
}

void AppLockSetupScreen::showEvent(QShowEvent *event)
{
    AppLockShell::showEvent(event);
    // Qt sends a show event each time the page is shown again, and the flag limits the device
    // query to the first one.
    if (m_checked)
        return;
    m_checked = true;
    launch(checkBiometric(), QStringLiteral("biometric check"));
}

QCoro::Task<> AppLockSetupScreen::checkBiometric()
{
    auto alive = guard(this);
    const bool supported = co_await BiometricService::isDeviceSupported();
    // The page may have been destroyed during the wait, so no member is touched before this test.
    // Until the answer arrives m_biometricAvailable stays false, and a save made in the meantime
    // goes ahead without biometrics.
    if (!alive)
        co_return;
    m_biometricAvailable = supported;
    m_biometricRow->setVisible(supported);
}

void AppLockSetupScreen::submit()
{
    // Return in either PIN field comes here as well as the button, so the running state is tested
    // here and not left to the button.
    if (m_saving->isRunning())
        return;
    launch(save(), QStringLiteral("App PIN setup"));
}

QCoro::Task<> AppLockSetupScreen::save()
{
    if (const auto problem = validate(m_pin->text(), m_confirmation->text())) {
        m_error->setText(problem);
        // The keyboard goes to the field at fault, so what is typed next lands in it: the PIN
        // when it fails on its own, else the confirmation that differs from it.
        const bool pinFails = validate(m_pin->text(), m_pin->text()).has_value();
        // Validating the PIN against itself rules out a mismatch, so only the format can fail.
        // "12" with "12" sends the focus to the PIN field, "1234" with "1243" to the confirmation.
        showRefusedField(pinFails ? m_pin : m_confirmation);
        co_return;
    }
    // The values are read once, before the routine starts, so edits made while it runs do not
    // change what is sent. The switch counts only when the device reported support. The PIN is
    // trimmed here as it was in validate, so the text sent is the text that was checked.
    const auto work = [auth = m_auth, wanted = QPointer<const QObject>(this),
                       withBiometric = m_biometricAvailable && m_biometricSwitch->isChecked(), pin = m_pin->text().trimmed()] {
        return setUpLock(auth, wanted, withBiometric, pin);
    };
    // Nothing after this wait uses a member of the page; openHomeAlone is a free function that
    // goes through the navigator.
    if (co_await m_saving->run(work))
        openHomeAlone();
}

// ---- lock --------------------------------------------------------------------------------------

AppLockScreen::AppLockScreen(AuthProvider &auth, QWidget *parent)
    : AppLockShell(QStringLiteral("lock"), QStringLiteral("App locked"),
                   QStringLiteral("Enter your App PIN or use biometric unlock to continue."), parent)
    , m_auth(&auth)
{
    setObjectName(QStringLiteral("appLockScreen"));
    QWidget *card = body()->parentWidget();
    m_pin = pinField(card, body(), QStringLiteral("pinField"), QStringLiteral("App PIN"));

    m_error = new ErrorBox(card);
    body()->addSpacing(16);
    body()->addWidget(m_error);
    body()->addSpacing(20);

    m_unlock = new BusyButton(QStringLiteral("Unlock App"), card);
    m_unlock->setObjectName(QStringLiteral("unlockButton"));
    body()->addWidget(m_unlock);

    m_biometric = new QPushButton(QStringLiteral("Unlock with Fingerprint / Face ID"), card);
    m_biometric->setObjectName(QStringLiteral("biometricUnlockButton"));
    m_biometric->setProperty("variant", QStringLiteral("outlined"));
    setButtonIcon(m_biometric, QStringLiteral("shield"), Palette::brand.pick());
    m_biometric->setFixedHeight(48);
    m_biometric->setCursor(Qt::PointingHandCursor);
    // The button stays hidden until checkBiometric has found that every condition for it holds.
    m_biometric->hide();
    body()->addSpacing(12);
    body()->addWidget(m_biometric);

    m_reset = new QPushButton(QStringLiteral("Forgot App PIN? Reset with account password"), card);
    m_reset->setObjectName(QStringLiteral("resetPinButton"));
    m_reset->setProperty("variant", QStringLiteral("text"));
    m_reset->setCursor(Qt::PointingHandCursor);
    body()->addSpacing(8);
    body()->addWidget(m_reset, 0, Qt::AlignHCenter);

    // The order follows the layout from top to bottom. The hidden biometric button can stay in the
    // chain, because Qt skips hidden widgets when Tab is pressed.
    setTabOrder(m_pin, m_unlock);
    setTabOrder(m_unlock, m_biometric);
    setTabOrder(m_biometric, m_reset);
    // One routine serves both ways of unlocking, so its isRunning is the single test that keeps a
    // PIN unlock and a biometric unlock from overlapping.
    m_unlocking = new SaveRoutine(this);
    m_unlocking->lock({m_biometric, m_reset});
    m_unlocking->setButton(m_unlock);
    m_unlocking->setErrorBox(m_error);
    m_unlocking->showFailureIn(SaveRoutine::Failure::footer);
    // A refused unlock gives the keyboard to the PIN field, where the user types it again.
    m_unlocking->setFieldAtFault([this](const QString &) { return m_pin; });
    connect(m_unlock, &QPushButton::clicked, this, &AppLockScreen::submitPin);
    connect(m_pin, &QLineEdit::returnPressed, this, &AppLockScreen::submitPin);
    connect(m_biometric, &QPushButton::clicked, this, [this] {
        if (!m_unlocking->isRunning())
            launch(unlockWithBiometric(), QStringLiteral("biometric unlock"));
    });
    // The reset dialog is not opened during an unlock, which might take the user to "/home"
    // beneath it.
    connect(m_reset, &QPushButton::clicked, this, [this] {
        if (!m_unlocking->isRunning())
            launch(resetPin(), QStringLiteral("App PIN reset"));
    });
}

std::optional<QString> AppLockScreen::validate(const QString &pin)
{
    // Only the trimmed length counts: "123" is refused here, while "12ab" has length 4 and is
    // passed on to be judged by the session.
    const qsizetype length = pin.trimmed().size();
    if (length < 4 || length > 6)
        return QStringLiteral("Enter your 4–6 digit App PIN.");
    return std::nullopt;
}

void AppLockScreen::showEvent(QShowEvent *event)
{
    AppLockShell::showEvent(event);
    if (!m_checked) {
        m_checked = true;
        launch(checkBiometric(), QStringLiteral("biometric check"));
    }
    // This is outside the first-time test, so the PIN field gets the keyboard on each show and not
    // just on the first.
    m_pin->setFocus();
}

QCoro::Task<> AppLockScreen::checkBiometric()
{
    auto alive = guard(this);
    const bool supported = co_await BiometricService::isDeviceSupported();
    const bool enabled = co_await BiometricService::isEnabled();
    // Both queries are static calls that need nothing from the page, so one test after the second
    // wait covers them. m_auth is tested too because the next line asks it for a setting.
    if (!alive || !m_auth)
        co_return;
    // Three conditions must hold together: the device supports biometrics, the service has them
    // enabled, and the session allows them for the App PIN. If one is false the button stays
    // hidden and no prompt is opened.
    m_biometricAvailable = supported && enabled && m_auth->appLockBiometricEnabled();
    m_biometric->setVisible(m_biometricAvailable);
    if (!m_biometricAvailable || m_autoPromptDone)
        co_return;
    // The automatic prompt runs at most once in this screen's life, after the next frame.
    m_autoPromptDone = true;
    // With this as the timer's context, Qt drops the call if the page is destroyed first. The
    // running state is tested when the timer fires, so a PIN submitted in the meantime takes
    // precedence over the prompt.
    QTimer::singleShot(0, this, [this] {
        if (!m_unlocking->isRunning())
            launch(unlockWithBiometric(), QStringLiteral("biometric unlock"));
    });
}

void AppLockScreen::submitPin()
{
    // Return in the PIN field gets here without passing through the button, so a second unlock has
    // to be stopped at this point.
    if (m_unlocking->isRunning())
        return;
    launch(unlockWithPin(), QStringLiteral("PIN unlock"));
}

QCoro::Task<> AppLockScreen::unlockWithPin()
{
    // A PIN of the wrong length ends here with a message and the focus on the field; the session
    // holder is not asked.
    if (const auto problem = validate(m_pin->text())) {
        m_error->setText(problem);
        showRefusedField(m_pin);
        co_return;
    }
    AuthProvider *auth = m_auth;
    if (!auth)
        co_return;
    // The fallback is set before each run because the biometric unlock sets its own on the same
    // routine; otherwise a failure could carry the text of the other method.
    m_unlocking->setFailureText(authFailure(QStringLiteral("Unable to unlock the app.")));
    const auto work = [auth, pin = m_pin->text().trimmed()] { return auth->unlockAppWithPin(pin); };
    if (co_await m_unlocking->run(work))
        openHomeAlone();
}

QCoro::Task<> AppLockScreen::unlockWithBiometric()
{
    // The click handler and the timer have tested this already, but the test has to precede
    // setFailureText here, so that a running PIN unlock keeps its own failure text.
    if (m_unlocking->isRunning())
        co_return;
    m_unlocking->setFailureText(authFailure(QStringLiteral("Unable to unlock with biometrics.")));
    // The lambda is not a coroutine itself: it passes copies of its captures to
    // unlockByBiometrics, which can then notice a page or session holder that has gone.
    const auto work = [auth = m_auth, wanted = QPointer<const QObject>(this)] { return unlockByBiometrics(auth, wanted); };
    if (co_await m_unlocking->run(work))
        openHomeAlone();
}

QCoro::Task<> AppLockScreen::resetPin()
{
    auto alive = guard(this);
    Navigator *navigator = Navigator::instance();
    AuthProvider *auth = m_auth;
    if (!navigator || !auth)
        co_return;
    ModalOptions options;
    options.objectName = QStringLiteral("resetPinDialog");
    options.maxWidth = 440;
    // The dialog works with the same session holder but has its own SaveRoutine, so m_unlocking is
    // not running while a PIN is being reset.
    const ModalHandle handle = navigator->overlay()->openDialog(new ResetPinDialog(*auth), options);
    const QVariant answer = co_await handle.result();
    // If this page has gone while the dialog was open, its result no longer decides where the user
    // goes.
    if (!alive)
        co_return;
    // Cancel closes with false, and a dialog that ends without a value gives an invalid QVariant,
    // which also reads as false; in both cases the user stays on the lock page.
    if (answer.toBool())
        openHomeAlone();
}

// ---- reset dialog ------------------------------------------------------------------------------

ResetPinDialog::ResetPinDialog(AuthProvider &auth, QWidget *parent) : QWidget(parent), m_auth(&auth)
{
    setObjectName(QStringLiteral("resetPinContent"));
    setMinimumWidth(420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 20);
    layout->setSpacing(0);

    addHeading(layout, this, QStringLiteral("Reset App PIN"),
               QStringLiteral("Reset requires your account password. OTP is not required."), Type::sheetTitle, 18)
        ->setObjectName(QStringLiteral("dialogTitle"));

    // Builds one labelled field with its message line, returning the field and handing the message
    // label back through the error pointer. The label's object name is derived from the field's:
    // "resetPasswordField" gets "resetPasswordFieldError".
    const auto addField = [this, layout](const QString &objectName, const QString &label, const QString &icon, bool pin,
                                         QLabel **error) {
        QLineEdit *field = makeInputField(this, objectName, label, icon);
        field->setEchoMode(QLineEdit::Password);
        // The digits hint is given to the PIN fields only, since an account password may hold any
        // character.
        if (pin) {
            field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData);
        } else {
            field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        }
        addLabelledField(layout, this, label, field);
        *error = makeFieldMessage(this, objectName + QStringLiteral("Error"));
        layout->addSpacing(4);
        layout->addWidget(*error);
        layout->addSpacing(10);
        return field;
    };
    m_password = addField(QStringLiteral("resetPasswordField"), QStringLiteral("Account password"), QStringLiteral("key"),
                          false, &m_passwordError);
    m_pin = addField(QStringLiteral("resetNewPinField"), QStringLiteral("New App PIN"), QStringLiteral("lock"), true, &m_pinError);
    m_pin->setMaxLength(kPinLength);
    m_confirmation = addField(QStringLiteral("resetConfirmPinField"), QStringLiteral("Confirm new PIN"), QStringLiteral("lock"),
                              true, &m_confirmationError);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("resetCancelButton"));
    m_cancel->setProperty("variant", QStringLiteral("text"));
    m_confirm = new BusyButton(QStringLiteral("Reset PIN"), this);
    m_confirm->setObjectName(QStringLiteral("resetConfirmButton"));
    m_confirm->setFixedHeight(44);
    m_confirm->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_confirm->setMinimumWidth(130);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    setTabOrder(m_password, m_pin);
    setTabOrder(m_pin, m_confirmation);
    // Tab goes from the last field to the confirm button before Cancel, although Cancel stands to
    // its left.
    setTabOrder(m_confirmation, m_confirm);
    setTabOrder(m_confirm, m_cancel);
    // The reset: Cancel and the dialog held while it runs, a failure in the snack bar.
    m_resetting = new SaveRoutine(this);
    m_resetting->lock(m_cancel);
    m_resetting->setButton(m_confirm);
    m_resetting->showFailureIn(SaveRoutine::Failure::snackBar);
    // Without a fallback, a failure that is not an AuthApiException is shown as describeException
    // words it.
    m_resetting->setFailureText(authFailure());
    // The false given here is the answer AppLockScreen::resetPin waits for. While a reset runs the
    // click is ignored, so the dialog cannot report a cancel for a PIN that may yet be changed.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_resetting->isRunning())
            Overlay::handleOf(this).close(false);
    });
    connect(m_confirm, &QPushButton::clicked, this, &ResetPinDialog::submit);
    for (QLineEdit *field : {m_password, m_pin, m_confirmation})
        connect(field, &QLineEdit::returnPressed, this, &ResetPinDialog::submit);
}

ResetPinDialog::Problems ResetPinDialog::validate(const QString &password, const QString &pin, const QString &confirmation)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4,6}$"));
    // All three checks run independently, so several messages can appear at once. An empty
    // password with "12" and "12" gives the password and PIN messages but none for the
    // confirmation, as the two PINs agree. Nothing is trimmed, unlike on the setup page: " 1234"
    // fails on its space.
    Problems problems;
    if (password.isEmpty())
        problems.password = QStringLiteral("Enter account password");
    if (!digits.match(pin).hasMatch())
        problems.pin = QStringLiteral("Enter 4–6 digits");
    if (confirmation != pin)
        problems.confirmation = QStringLiteral("PINs do not match");
    return problems;
}

bool ResetPinDialog::checkFields()
{
    // The checks are registered on the first call and reused afterwards, so repeated attempts do
    // not add them again.
    if (!m_checks) {
        // The lambda reads the fields each time it is called, so a later run judges the current
        // text. Each check validates all three fields and takes out its own message, which keeps
        // the rules in validate alone.
        const auto problems = [this] { return validate(m_password->text(), m_pin->text(), m_confirmation->text()); };
        m_checks = new FieldChecks(this);
        m_checks->add(m_password, m_passwordError, [problems] { return problems().password; });
        m_checks->add(m_pin, m_pinError, [problems] { return problems().pin; });
        m_checks->add(m_confirmation, m_confirmationError, [problems] { return problems().confirmation; });
    }
    return m_checks->run();
}

void ResetPinDialog::submit()
{
    // Return in any of the three fields leads here too, so a second reset is turned away while the
    // first runs.
    if (m_resetting->isRunning())
        return;
    launch(reset(), QStringLiteral("App PIN reset"));
}

QCoro::Task<> ResetPinDialog::reset()
{
    // A failed check ends the reset before the session holder is called, and the dialog stays open
    // for correction.
    if (!checkFields())
        co_return;
    AuthProvider *auth = m_auth;
    if (!auth)
        co_return;
    // Both exactly as typed.
    const auto work = [auth, password = m_password->text(), pin = m_pin->text()] { return auth->resetAppPin(password, pin); };
    // Closing with true resumes AppLockScreen::resetPin, which then opens "/home"; after a failure
    // the dialog stays open with what was typed.
    if (co_await m_resetting->run(work))
        Overlay::handleOf(this).close(true);
}

} // namespace qb
