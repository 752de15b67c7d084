#pragma once
// The page of a feature that this version does not have yet: the feature's name in the top
// bar and a panel saying it is not available in this version. Every route whose screen is not
// built yet opens it, so the route table is complete and each screen replaces its line there
// when it lands.

#include <QString>
#include <QWidget>

namespace qb {

class TopBar;

class UnavailableScreen : public QWidget
{
    Q_OBJECT
public:
    explicit UnavailableScreen(const QString &feature, QWidget *parent = nullptr);
    // With a way on: a button named actionLabel that opens route (home offers the profile, so a
    // signed-in user can still reach the settings and sign out).
    UnavailableScreen(const QString &feature, const QString &actionLabel, const QString &route, QWidget *parent = nullptr);

    QString feature() const { return m_feature; }
    // "<feature> is not available in this version of Quillbury."
    static QString messageFor(const QString &feature);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_feature;
    TopBar *m_bar;
};

} // namespace qb
