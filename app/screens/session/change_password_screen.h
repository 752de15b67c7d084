#pragma once
// The forced password change: a signed-in user whose temporary password must be replaced sets
// a new one before using the application. There is no way back and no way to skip; a
// successful change opens the next screen the session calls for, with nothing beneath it.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace qb {

class AuthProvider;
class BusyButton;
class FormFooter;
class SaveRoutine;
class SecretToggle;

class ChangePasswordScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ChangePasswordScreen(AuthProvider &auth, QWidget *parent = nullptr);

    // The first failing check of the two texts as typed (each is trimmed first), or none.
    static std::optional<QString> validate(const QString &newPassword, const QString &confirmation);

    // Shown when the backend accepted the new password but still asks for another one.
    static QString stillRequiredText();

private:
    void submit();
    QCoro::Task<> save();
    void setError(const std::optional<QString> &text);
    void setShown(bool shown);

    QPointer<AuthProvider> m_auth;
    QLineEdit *m_password;
    QLineEdit *m_confirmation;
    SecretToggle *m_passwordToggle;
    SecretToggle *m_confirmationToggle;
    FormFooter *m_footer;
    BusyButton *m_save;
    SaveRoutine *m_saving;
};

} // namespace qb
