#pragma once
// The screens shown in place as the home tabs' content. Each body carries its TabBody name in
// the dynamic property "tabBody".
//
// The screens of the later features (attendance, homework, classes, staff, the library desk,
// hostel and fee screens, the dashboards' figures) are not in this version: their tabs show
// TabPlaceholder, the shared "not available" panel, and the dashboards of the parent, the
// teacher, the admin and the reception show their action tiles (with unread dots) under it.
// When a screen lands, its case in buildTabBody builds it instead.

#include "screens/home/home_tabs.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace qb {

class AuthProvider;
class DashboardActionGrid;
class DotScopeLink;
class ThemeProvider;

QWidget *buildTabBody(const TabBody &body, AuthProvider &auth, ThemeProvider &theme);

// The panel of a tab whose screen is not in this version: the feature's name and
// "<feature> is not available in this version of Quillbury.".
class TabPlaceholder : public QWidget
{
    Q_OBJECT
public:
    explicit TabPlaceholder(const QString &feature, QWidget *parent = nullptr);

    QString feature() const { return m_feature; }

private:
    QString m_feature;
};

// A dashboard of this version: its summary is not available yet, its action tiles are.
class InterimDashboard : public QWidget
{
    Q_OBJECT
public:
    InterimDashboard(TabScreen screen, AuthProvider &auth, ThemeProvider &theme, QWidget *parent = nullptr);

    TabScreen screen() const { return m_screen; }
    // The heading above the tiles ("Quick Access", "Teaching Tools", "Manage", "Front Desk Tools").
    QString toolsHeading() const;
    // The teacher's, admin's and reception's tiles (nullptr for the parent's module grid).
    DashboardActionGrid *actionGrid() const { return m_actions; }
    // The parent's module grid (nullptr for the others).
    QWidget *moduleGrid() const { return m_modules; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void buildModules();

    TabScreen m_screen;
    QPointer<AuthProvider> m_auth;
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    DashboardActionGrid *m_actions = nullptr;
    QWidget *m_modules = nullptr;
    DotScopeLink *m_link;
    bool m_rebuildScheduled = false;
};

} // namespace qb
