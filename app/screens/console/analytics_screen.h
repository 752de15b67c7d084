#pragma once
// The school's figures in tabs: overview, fees, attendance, payroll and academic results for
// the roles that run the school (admin, super admin, accountant, office executive), only
// attendance and academic results for everybody else. Opening the screen, "Refresh", F5 and a
// failure panel's "Retry" load every visible tab's reply together; each tab shows the reply of
// the newest load only.

#include <QList>
#include <QWidget>

#include <memory>

class QAction;
class QStackedWidget;
class QTabBar;

namespace qb {

class AuthProvider;
class SchoolApiService;
class TopBar;

class AnalyticsTabView;
enum class TabKey;

class AnalyticsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit AnalyticsScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~AnalyticsScreen() override;

    // Whether the signed-in role sees all five tabs; decided once when the screen opens.
    bool showsAllTabs() const { return m_showAllTabs; }
    // Starts a new load of every visible tab; without an access token it does nothing.
    void loadAll();

    QTabBar *tabs() const { return m_tabs; }
    // The visible tabs, in tab order.
    const QList<AnalyticsTabView *> &tabViews() const { return m_views; }
    // The tab of that key, or nullptr when the role does not see it.
    AnalyticsTabView *tabView(TabKey key) const;
    QAction *refreshAction() const { return m_refresh; }
    std::shared_ptr<SchoolApiService> api() const { return m_api; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    bool m_showAllTabs = false;
    TopBar *m_bar = nullptr;
    QAction *m_refresh = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    QList<AnalyticsTabView *> m_views;
};

// The role rule: true for admin, super admin, accountant and office executive.
bool analyticsShowsAllTabs(const AuthProvider &auth);

} // namespace qb
