#include "screens/home/home_screen.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/navigator.h"
#include "screens/home/home_chrome.h"
#include "screens/home/home_timers.h"
#include "platform/app_lifecycle.h"
#include "screens/home/tab_bodies.h"
#include "services/ad_service.h"
#include "services/notification_navigation.h"
#include "widgets/progress_ring.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace qb {

namespace {

// The content area: the tab body, centred and at most maxWidth wide.
class CentredBox : public QWidget
{
public:
    explicit CentredBox(QWidget *parent) : QWidget(parent) {}

    void setChild(QWidget *child) { m_child = child; }
    void setMaxWidth(int maxWidth)
    {
        m_maxWidth = maxWidth;
        place();
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    void place()
    {
        if (!m_child)
            return;
        const int w = m_maxWidth > 0 ? std::min(width(), m_maxWidth) : width();
        m_child->setGeometry((width() - w) / 2, 0, w, height());
    }

    QWidget *m_child = nullptr;
    int m_maxWidth = 0;
};

// A mark request whose result and failure nobody waits for.
QCoro::Task<> ignoreOutcome(QCoro::Task<> request)
{
    try {
        co_await std::move(request);
    } catch (...) {
    }
}

} // namespace

HomeScreen::HomeScreen(AuthProvider &auth, ThemeProvider &theme, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_theme(&theme), m_api(auth.api())
{
    setObjectName(QStringLiteral("homeScreen"));
    m_scope = new NotificationDotScope([this](QString route) { return openModuleRoute(std::move(route)); }, this);
    m_timers = new HomeTimers(this, auth);

    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);

    m_shell = new QWidget(this);
    m_shell->setObjectName(QStringLiteral("homeShell"));
    auto *row = new QHBoxLayout(m_shell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new HomeSidebar(m_shell);
    row->addWidget(m_sidebar);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new HomeHeader(m_shell);
    column->addWidget(m_header);
    auto *content = new CentredBox(m_shell);
    m_content = content;
    m_content->setObjectName(QStringLiteral("homeContent"));
    m_bodyHost = new QWidget(m_content);
    m_bodyHost->setObjectName(QStringLiteral("homeBody"));
    auto *bodyLayout = new QVBoxLayout(m_bodyHost);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    content->setChild(m_bodyHost);
    m_scope->attachTo(m_bodyHost);
    column->addWidget(m_content, 1);
    m_banner = new AdMobBanner(m_shell);
    column->addWidget(m_banner);
    m_bottomBar = new HomeBottomBar(m_shell);
    column->addWidget(m_bottomBar);
    row->addLayout(column, 1);
    m_pages->addWidget(m_shell);

    m_waiting = new QWidget(this);
    m_waiting->setObjectName(QStringLiteral("homeWaiting"));
    auto *waiting = new QVBoxLayout(m_waiting);
    waiting->addWidget(new ProgressRing(36, 4, {}, m_waiting), 0, Qt::AlignCenter);
    m_pages->addWidget(m_waiting);

    connect(m_sidebar, &HomeSidebar::tabActivated, this, &HomeScreen::selectTab);
    connect(m_bottomBar, &HomeBottomBar::tabActivated, this, &HomeScreen::selectTab);
    connect(m_sidebar, &HomeSidebar::profileRequested, this, &HomeScreen::openProfile);
    connect(m_header, &HomeHeader::profileRequested, this, &HomeScreen::openProfile);
    // Drawn again when what it shows changed (a profile refresh that brings the same user
    // leaves the page, and the widgets the user is working with, alone).
    const auto changed = [this] {
        if (!m_auth || m_auth->user() != m_drawnUser || ThemeProvider::isDark() != m_drawnDark)
            scheduleRebuild();
    };
    connect(&auth, &AuthProvider::changed, this, changed);
    connect(&theme, &ThemeProvider::changed, this, changed);

    m_desktop = isDesktopLayout(windowWidth());
    rebuild();
}

HomeScreen::~HomeScreen() = default;

void HomeScreen::setLifecycle(AppLifecycle *lifecycle)
{
    if (!lifecycle)
        return;
    connect(lifecycle, &AppLifecycle::stateChanged, this, [this](AppLifecycle::State state) {
        if (state == AppLifecycle::State::resumed)
            m_timers->resumed();
    });
}

int HomeScreen::windowWidth() const
{
    return window() ? window()->width() : width();
}

void HomeScreen::scheduleRebuild()
{
    // Once for any number of changes in a row, on a later turn of the event loop (never while
    // the window is being taken down).
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    QMetaObject::invokeMethod(this, &HomeScreen::rebuild, Qt::QueuedConnection);
}

void HomeScreen::rebuild()
{
    m_rebuildScheduled = false;
    const bool hasUser = m_auth && m_auth->user();
    m_drawnUser = m_auth ? m_auth->user() : std::nullopt;
    m_drawnDark = ThemeProvider::isDark();
    if (!hasUser) {
        m_pages->setCurrentWidget(m_waiting);
        leaveForSignIn();
        return;
    }
    const AppUser &user = *m_auth->user();
    m_tabs = tabsFor(user.role);
    m_selected = std::clamp(m_selected, 0, int(m_tabs.size()) - 1);
    m_header->setUser(user, m_desktop);
    m_sidebar->setUser(user, m_tabs, m_selected);
    m_bottomBar->setTabs(m_tabs, m_selected);
    applyLayout();
    m_pages->setCurrentWidget(m_shell);
    showBody();
    update();
}

void HomeScreen::applyLayout()
{
    m_sidebar->setVisible(m_desktop);
    m_banner->setVisible(!m_desktop);
    m_bottomBar->setVisible(!m_desktop);
    static_cast<CentredBox *>(m_content)->setMaxWidth(m_desktop ? kContentMaxWidth : 0);
}

void HomeScreen::selectTab(int index)
{
    if (m_tabs.isEmpty() || index < 0 || index >= m_tabs.size())
        return;
    m_selected = index;
    m_sidebar->setSelected(index);
    m_bottomBar->setSelected(index);
    showBody();
}

void HomeScreen::showBody()
{
    if (m_tabs.isEmpty() || !m_auth || !m_theme)
        return;
    const TabBody wanted = m_tabs.at(m_selected).body;
    // Two tabs that show the same screen with the same arguments share it, state and all.
    if (m_body && m_bodyDescription == wanted)
        return;
    QWidget *old = m_body;
    m_body = buildTabBody(wanted, *m_auth, *m_theme);
    m_bodyDescription = wanted;
    m_body->setParent(m_bodyHost);
    m_bodyHost->layout()->addWidget(m_body);
    if (old) {
        m_bodyHost->layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_body->show();
    emit bodyChanged();
}

void HomeScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const bool desktop = isDesktopLayout(windowWidth());
    if (desktop != m_desktop) {
        m_desktop = desktop;
        rebuild();
    }
    if (m_firstShown)
        return;
    m_firstShown = true;
    m_timers->start();
    // After the first frame.
    QTimer::singleShot(0, this, [this] {
        launch(loadUnreadCounts(), QStringLiteral("unread counts"));
        NotificationNavigation::consumePendingNotification();
    });
}

void HomeScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool desktop = isDesktopLayout(windowWidth());
    if (desktop != m_desktop) {
        // The selected tab stays; it moves between the sidebar and the bottom bar.
        m_desktop = desktop;
        rebuild();
    }
}

void HomeScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Palette::pageBackground.pick());
}

void HomeScreen::openProfile()
{
    if (Navigator *navigator = Navigator::instance())
        launch(navigator->push(QStringLiteral("/profile")), QStringLiteral("open /profile"));
}

void HomeScreen::leaveForSignIn()
{
    if (m_leaving)
        return;
    m_leaving = true;
    // After the frame: a home page that is itself the top page makes way for the sign-in. A
    // home shown inside another page (the splash gate) leaves that to its host.
    QTimer::singleShot(0, this, [this] {
        m_leaving = false;
        if (m_auth && m_auth->user())
            return;
        Navigator *navigator = Navigator::instance();
        if (navigator && navigator->currentPage() == this)
            launch(navigator->replace(QStringLiteral("/login")), QStringLiteral("sign-in"));
    });
}

void HomeScreen::installCounts(UnreadCounts counts)
{
    m_scope->setCounts(std::move(counts));
}

QCoro::Task<> HomeScreen::loadUnreadCounts()
{
    auto alive = guard(this);
    const std::optional<QString> token = m_auth ? m_auth->accessToken() : std::nullopt;
    if (!token || token->isEmpty())
        co_return;
    try {
        Json counts = co_await m_api->getUnreadNotificationSummary(*token);
        if (!alive)
            co_return;
        installCounts(std::make_shared<const Json>(std::move(counts)));
    } catch (...) {
        // Background work: the counts stay as they were.
    }
}

QCoro::Task<> HomeScreen::openModuleRoute(QString route)
{
    auto alive = guard(this);
    const QString module = moduleForRoute(route);
    if (!module.isEmpty() && countInMap(unreadCounts(), route) > 0) {
        // The badge goes at once; the backend is told without waiting for it.
        Json cleared = *unreadCounts();
        cleared[ss(module)] = 0;
        installCounts(std::make_shared<const Json>(std::move(cleared)));
        const std::optional<QString> token = m_auth ? m_auth->accessToken() : std::nullopt;
        if (token && !token->isEmpty())
            launch(ignoreOutcome(m_api->markNotificationViewed(*token, module)), QStringLiteral("mark viewed"));
    }
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        co_return;
    try {
        co_await navigator->push(route);
    } catch (const NavigationError &) {
        // Nothing builds the route: nothing opened.
    }
    if (!alive)
        co_return;
    co_await loadUnreadCounts();
}

} // namespace qb
