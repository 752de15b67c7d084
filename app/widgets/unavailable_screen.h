#pragma once
// The page of a feature that this version does not have yet: the feature's name in the top
// bar and a panel saying it is not available in this version. Every route whose screen is not
// built yet opens it, so the route table is complete and each screen replaces its line there
// when it lands.

#include <QPointer>
#include <QString>
#include <QWidget>

class QPushButton;

namespace qb {

class AuthProvider;
class TopBar;

class UnavailableScreen : public QWidget
{
    Q_OBJECT
public:
    explicit UnavailableScreen(const QString &feature, QWidget *parent = nullptr);
    // With a way on: a button named actionLabel that opens route (home offers the profile, so a
    // signed-in user can still reach the settings and sign out).
    UnavailableScreen(const QString &feature, const QString &actionLabel, const QString &route, QWidget *parent = nullptr);
    // With the session: "Sign out" whenever the page is the only one on the stack, so a
    // signed-in user whose first page it is (the super admin after a restart) is never stuck.
    UnavailableScreen(const QString &feature, AuthProvider *auth, QWidget *parent = nullptr);

    QString feature() const { return m_feature; }
    // "<feature> is not available in this version of Quillbury."
    static QString messageFor(const QString &feature);

protected:
    void showEvent(QShowEvent *event) override;

private:
    UnavailableScreen(const QString &feature, const QString &actionLabel, const QString &route, AuthProvider *auth,
                      QWidget *parent);

    QString m_feature;
    TopBar *m_bar;
    QPointer<AuthProvider> m_auth;
    QPushButton *m_signOut = nullptr;
};

} // namespace qb
