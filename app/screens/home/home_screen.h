#pragma once
// The signed-in user's home: a header with the school and the user, four tabs chosen by the
// user's role, and the screen of the selected tab. From 900 wide the tabs sit in a sidebar at
// the left; below, in a bottom bar under the advertising banner. The tab body sits in the
// unread-dot scope: tiles inside it show their module's unread count, and opening a module
// through them clears its badge, tells the backend it was viewed and reloads the counts on
// return. The counts load when the page is first shown; they are not polled.
//
// The page follows the session holder and the theme. Without a signed-in user it shows only a
// progress indicator and, when it is the top page, replaces itself by the sign-in.

#include "core/async.h"
#include "screens/home/home_tabs.h"
#include "screens/home/notification_dots.h"
#include "services/school_api_service.h"
#include "services/session_records.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <optional>

class QStackedLayout;

namespace qb {

class AdMobBanner;
class AppLifecycle;
class HomeTimers;
class AuthProvider;
class HomeBottomBar;
class HomeHeader;
class HomeSidebar;
class ProgressRing;
class ThemeProvider;

class HomeScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDesktopMinWidth = 900;
    static constexpr int kContentMaxWidth = 1180;

    HomeScreen(AuthProvider &auth, ThemeProvider &theme, QWidget *parent = nullptr);
    ~HomeScreen() override;

    // The wide layout: a window at least 900 wide.
    static bool isDesktopLayout(int windowWidth) { return windowWidth >= kDesktopMinWidth; }
    bool isDesktop() const { return m_desktop; }

    const QList<HomeTab> &tabs() const { return m_tabs; }
    int selectedIndex() const { return m_selected; }
    // Selects a tab (0 to 3) and shows its screen.
    void selectTab(int index);
    // The screen of the selected tab (nullptr while no user is signed in).
    QWidget *body() const { return m_body; }
    std::optional<TabBody> bodyDescription() const { return m_bodyDescription; }

    NotificationDotScope *dotScope() const { return m_scope; }
    const UnreadCounts &unreadCounts() const { return m_scope->counts(); }

    // Loads the unread counts; a failure keeps the counts as they were.
    QCoro::Task<> loadUnreadCounts();
    // Opens route for a tile: clears and marks its module when it has unread items, pushes the
    // route, and reloads the counts once the opened screen is closed.
    QCoro::Task<> openModuleRoute(QString route);

    // The background timers (van alerts, birthday prompt, profile refresh).
    HomeTimers *timers() const { return m_timers; }
    // Returns to the foreground run the timers' resume work.
    void setLifecycle(AppLifecycle *lifecycle);

    HomeHeader *header() const { return m_header; }
    HomeSidebar *sidebar() const { return m_sidebar; }
    HomeBottomBar *bottomBar() const { return m_bottomBar; }
    QWidget *contentArea() const { return m_content; }

signals:
    void bodyChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void applyLayout();
    void showBody();
    void openProfile();
    void leaveForSignIn();
    void installCounts(UnreadCounts counts);
    int windowWidth() const;

    QPointer<AuthProvider> m_auth;
    QPointer<ThemeProvider> m_theme;
    std::shared_ptr<SchoolApiService> m_api; // the session's
    NotificationDotScope *m_scope;
    HomeTimers *m_timers;

    QStackedLayout *m_pages;
    QWidget *m_shell;
    QWidget *m_waiting;
    HomeSidebar *m_sidebar;
    HomeHeader *m_header;
    QWidget *m_content;
    QWidget *m_bodyHost;
    AdMobBanner *m_banner;
    HomeBottomBar *m_bottomBar;

    QList<HomeTab> m_tabs;
    int m_selected = 0;
    bool m_desktop = true;
    QWidget *m_body = nullptr;
    std::optional<TabBody> m_bodyDescription;
    bool m_firstShown = false;
    bool m_leaving = false;
    bool m_rebuildScheduled = false;
    std::optional<AppUser> m_drawnUser;
    bool m_drawnDark = false;
};

} // namespace qb
