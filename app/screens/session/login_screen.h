#pragma once
// The sign-in page: the e-mail address or mobile number and the password that the school
// gave. The session holder signs in (and tells phone numbers from e-mail addresses); this page
// only shows the outcome and hands over to the one place the session calls for: the forced
// password change, the App PIN setup, the lock, or home. It also leads to the school
// registration request.
//
// A sign-in that completes while the user is on another page (the school registration, opened
// while the sign-in was slow) takes nobody anywhere: the session is kept, and the destination
// opens when the user comes back to this page.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLineEdit;
class QPushButton;

namespace qb {

class AuthProvider;
class BusyButton;
class ErrorBox;
class SaveRoutine;
class SecretToggle;

class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoginScreen(AuthProvider &auth, QWidget *parent = nullptr);

    // Where a session goes next, by its state: the password change while the user must change
    // it, the PIN setup, the lock, else home (for every role).
    static QString destinationFor(const AuthProvider &auth);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The sign-in action of the button (and of Enter in either field).
    QCoro::Task<> login();
    void submit();
    // Whether this page is the one the user sees: the top page, or shown in place by it.
    bool isOnTop() const;
    // The session's destination becomes the only page, so nothing stays beneath it.
    void openDestination();

    QPointer<AuthProvider> m_auth;
    QLineEdit *m_identifier;
    QLineEdit *m_password;
    SecretToggle *m_passwordToggle;
    ErrorBox *m_error;
    BusyButton *m_signIn;
    QPushButton *m_addSchool;
    SaveRoutine *m_signingIn;
    // A sign-in completed while the user was on another page: the destination opens once this
    // page is shown again.
    bool m_signedInElsewhere = false;
};

} // namespace qb
