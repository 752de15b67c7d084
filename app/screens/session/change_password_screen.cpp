#include "screens/session/change_password_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/navigator.h"
#include "screens/session/login_screen.h"
#include "widgets/field_checks.h"
#include "widgets/form_fields.h"
#include "widgets/save_routine.h"
#include "widgets/top_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr int kColumnWidth = 480;

} // namespace

ChangePasswordScreen::ChangePasswordScreen(AuthProvider &auth, QWidget *parent) : QWidget(parent), m_auth(&auth)
{
    setObjectName(QStringLiteral("changePasswordScreen"));
    setAutoFillBackground(true);

    const QColor primary = QColor::fromRgba(auth.user() ? auth.user()->primaryColor : AppUser::kDefaultPrimaryColor);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    // No back arrow: the only way on is a successful change.
    page->addWidget(new TopBar(QStringLiteral("Change Password"), false, primary, this));

    QFrame *card = makeCard(nullptr, QStringLiteral("changePasswordCard"), 20, 28);
    auto *form = static_cast<QVBoxLayout *>(card->layout());

    addHeading(form, card, QStringLiteral("Set a new password"),
               QStringLiteral("Your temporary password must be changed before using the app."), Type::titleLarge, 22)
        ->setObjectName(QStringLiteral("changePasswordHeading"));

    m_password = makeInputField(card, QStringLiteral("newPasswordField"), QStringLiteral("New password"), QStringLiteral("lock"));
    m_passwordToggle = new SecretToggle(m_password);
    addLabelledField(form, card, QStringLiteral("New password"), m_password);
    form->addSpacing(16);

    m_confirmation = makeInputField(card, QStringLiteral("confirmPasswordField"), QStringLiteral("Confirm new password"),
                                    QStringLiteral("lock"));
    m_confirmationToggle = new SecretToggle(m_confirmation);
    addLabelledField(form, card, QStringLiteral("Confirm new password"), m_confirmation);

    // One flag for both fields: either eye shows or masks both.
    connect(m_passwordToggle, &SecretToggle::pressed, this, [this] { setShown(!m_passwordToggle->isShown()); });
    connect(m_confirmationToggle, &SecretToggle::pressed, this, [this] { setShown(!m_passwordToggle->isShown()); });

    // The error is a bold red line above the button.
    m_footer = new FormFooter(QStringLiteral("Save Password"), FormFooter::ErrorStyle::line, 18, card);
    m_save = m_footer->button();
    // The change: the button's ring while it runs, the failure under the fields. The session
    // holder's text first; a refusal it did not record (no session) shows its own.
    m_saving = new SaveRoutine(this);
    m_saving->setFooter(m_footer);
    m_saving->showFailureIn(SaveRoutine::Failure::footer);
    m_saving->setFailureText([this](std::exception_ptr error) {
        if (m_auth && m_auth->errorMessage() && !m_auth->errorMessage()->isEmpty())
            return *m_auth->errorMessage();
        try {
            std::rethrow_exception(error);
        } catch (const AuthApiException &e) {
            return e.message();
        } catch (...) {
            return QStringLiteral("Unable to change password.");
        }
    });
    m_save->setObjectName(QStringLiteral("savePasswordButton"));
    m_save->setColor(primary);
    form->addSpacing(14);
    form->addWidget(m_footer);

    page->addWidget(makeCentredColumn(this, card, kColumnWidth, 32), 1);

    setTabOrder(m_password, m_confirmation);
    setTabOrder(m_confirmation, m_save);
    connect(m_save, &QPushButton::clicked, this, &ChangePasswordScreen::submit);
    // Only the button submits: Enter in a field does not.
}

std::optional<QString> ChangePasswordScreen::validate(const QString &newPassword, const QString &confirmation)
{
    const QString password = newPassword.trimmed();
    const QString confirm = confirmation.trimmed();
    if (password.isEmpty() || confirm.isEmpty())
        return QStringLiteral("Please fill all password fields.");
    if (password.size() < 8)
        return QStringLiteral("New password must be at least 8 characters.");
    if (password != confirm)
        return QStringLiteral("New password and confirmation do not match.");
    return std::nullopt;
}

QString ChangePasswordScreen::stillRequiredText()
{
    return QStringLiteral("Your password was changed, but your school still asks for a new one. Please choose another password.");
}

void ChangePasswordScreen::setError(const std::optional<QString> &text)
{
    m_footer->setError(text);
}

void ChangePasswordScreen::setShown(bool shown)
{
    m_passwordToggle->setShown(shown);
    m_confirmationToggle->setShown(shown);
}

void ChangePasswordScreen::submit()
{
    if (m_saving->isRunning())
        return;
    launch(save(), QStringLiteral("password change"));
}

QCoro::Task<> ChangePasswordScreen::save()
{
    AuthProvider *auth = m_auth;
    if (!auth)
        co_return;
    setError(std::nullopt);
    if (const auto problem = validate(m_password->text(), m_confirmation->text())) {
        setError(problem);
        // The keyboard goes to the field at fault: the new password when it fails on its own
        // (empty or too short), else the confirmation (empty or not the same).
        const bool passwordFails = validate(m_password->text(), m_password->text()).has_value();
        showRefusedField(passwordFails ? m_password : m_confirmation);
        co_return;
    }
    const auto work = [auth, password = m_password->text().trimmed()] { return auth->changePassword(password); };
    if (!co_await m_saving->run(work) || !m_auth)
        co_return;
    // The same order as at start: a password that must still change keeps this page.
    const QString next = LoginScreen::destinationFor(*m_auth);
    if (next == QLatin1String("/change-password")) {
        setError(stillRequiredText());
    } else if (Navigator *navigator = Navigator::instance()) {
        launch(navigator->pushAndRemoveUntil(next, [](const RouteEntry &) { return false; }),
               QStringLiteral("password change destination"));
    }
}

} // namespace qb
