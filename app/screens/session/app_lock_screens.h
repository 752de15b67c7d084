#pragma once
// The App PIN screens: creating the 4–6 digit PIN that the backend keeps for this
// installation (optionally with biometric unlock), and unlocking the application with it, with
// biometric verification where allowed, or setting a new PIN with the account password.
//
// Both screens leave the work to the session holder and the biometric service; success always
// makes "/home" the only page. The screens count no attempts: the backend decides what a wrong
// PIN costs, and its text is shown as it comes.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qb {

class AuthProvider;
class BusyButton;
class ErrorBox;
class FieldChecks;
class SaveRoutine;

// The frame both screens are drawn in: the brand-blue page with one centred card holding a
// large icon, the title, the subtitle and the screen's controls (added to body()).
class AppLockShell : public QWidget
{
    Q_OBJECT
public:
    AppLockShell(const QString &iconName, const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    QVBoxLayout *body() const { return m_body; }

private:
    QVBoxLayout *m_body;
};

class AppLockSetupScreen : public AppLockShell
{
    Q_OBJECT
public:
    explicit AppLockSetupScreen(AuthProvider &auth, QWidget *parent = nullptr);

    // The first failing check of the PIN and its confirmation (each trimmed first), or none.
    static std::optional<QString> validate(const QString &pin, const QString &confirmation);

    bool biometricAvailable() const { return m_biometricAvailable; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> checkBiometric();
    void submit();
    QCoro::Task<> save();

    QPointer<AuthProvider> m_auth;
    QLineEdit *m_pin;
    QLineEdit *m_confirmation;
    QWidget *m_biometricRow;
    QCheckBox *m_biometricSwitch;
    ErrorBox *m_error;
    BusyButton *m_save;
    SaveRoutine *m_saving;
    bool m_biometricAvailable = false;
    bool m_checked = false;
};

class AppLockScreen : public AppLockShell
{
    Q_OBJECT
public:
    explicit AppLockScreen(AuthProvider &auth, QWidget *parent = nullptr);

    // The lock screen tests the length only; the backend judges the rest.
    static std::optional<QString> validate(const QString &pin);

    bool biometricAvailable() const { return m_biometricAvailable; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> checkBiometric();
    void submitPin();
    QCoro::Task<> unlockWithPin();
    QCoro::Task<> unlockWithBiometric();
    QCoro::Task<> resetPin();

    QPointer<AuthProvider> m_auth;
    QLineEdit *m_pin;
    ErrorBox *m_error;
    BusyButton *m_unlock;
    QPushButton *m_biometric;
    QPushButton *m_reset;
    SaveRoutine *m_unlocking; // by PIN or by biometrics, one at a time
    bool m_biometricAvailable = false;
    bool m_autoPromptDone = false;
    bool m_checked = false;
};

// The content of the "Reset App PIN" dialog. "Reset PIN" checks the three fields and, when
// they pass, asks the session holder to reset the PIN; the dialog closes with true on success
// and stays open (with a snack bar) on failure. It cannot be dismissed while the reset runs.
class ResetPinDialog : public QWidget
{
    Q_OBJECT
public:
    explicit ResetPinDialog(AuthProvider &auth, QWidget *parent = nullptr);

    // The messages of the three checks: account password, new PIN, confirmation (empty when
    // the field passes).
    struct Problems
    {
        QString password, pin, confirmation;
        bool any() const { return !password.isEmpty() || !pin.isEmpty() || !confirmation.isEmpty(); }
    };
    static Problems validate(const QString &password, const QString &pin, const QString &confirmation);

private:
    void submit();
    QCoro::Task<> reset();
    // The checks of the three fields, run on a reset; false when one fails.
    bool checkFields();

    QPointer<AuthProvider> m_auth;
    QLineEdit *m_password;
    QLineEdit *m_pin;
    QLineEdit *m_confirmation;
    QLabel *m_passwordError;
    QLabel *m_pinError;
    QLabel *m_confirmationError;
    FieldChecks *m_checks = nullptr;
    QPushButton *m_cancel;
    BusyButton *m_confirm;
    SaveRoutine *m_resetting;
};

} // namespace qb
