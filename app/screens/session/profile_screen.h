#pragma once
// Who is signed in and for which school, and the three personal settings of the application:
// dark mode, biometric login on this device, and signing out. Everything shown comes from the
// session holder's current user; the page follows the session holder and the theme.

#include "services/session_records.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qb {

class AuthProvider;
class LoadingPage;
class SaveRoutine;
class ThemeProvider;
class TopBar;

// The biometric login card: hidden while it checks the device and when biometrics are not
// supported; otherwise a switch for this device's biometric unlock.
class BiometricToggle : public QFrame
{
    Q_OBJECT
public:
    explicit BiometricToggle(AuthProvider &auth, QWidget *parent = nullptr);

    bool isChecking() const { return m_checking; }
    bool isSupported() const { return m_supported; }
    bool isEnabledOnDevice() const { return m_enabled; }
    // Draws the card again in the colours of the theme in force.
    void refresh();

private:
    QCoro::Task<> check();
    QCoro::Task<> change(bool on);

    QPointer<AuthProvider> m_auth;
    QLabel *m_icon;
    QLabel *m_subtitle;
    QCheckBox *m_switch;
    bool m_supported = false;
    bool m_enabled = false;
    bool m_checking = true;
    bool m_started = false;
    SaveRoutine *m_changing = nullptr; // the switch is off while the device's store changes
};

class ProfileScreen : public QWidget
{
    Q_OBJECT
public:
    ProfileScreen(AuthProvider &auth, ThemeProvider &theme, QWidget *parent = nullptr);

    // "Parent", "OfficeExecutive", ...: the role's name with its first letter in upper case.
    static QString roleLabel(UserRole role);
    // The active student's class and section ("5 - Section A"); empty when neither is set.
    static QString classText(const Student &student);

    // One row of the details card: its label and value.
    struct Detail
    {
        QString icon;
        QString label;
        QString value;
    };
    static QList<Detail> detailsOf(const AppUser &user);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild(const std::optional<AppUser> &user);
    void logout();

    QPointer<AuthProvider> m_auth;
    QPointer<ThemeProvider> m_theme;
    TopBar *m_bar = nullptr;
    LoadingPage *m_page = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_details = nullptr;
    QLabel *m_darkIcon = nullptr;
    QCheckBox *m_darkSwitch = nullptr;
    BiometricToggle *m_biometric = nullptr;
    QPushButton *m_logout = nullptr;
};

} // namespace qb
