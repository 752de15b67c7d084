/*
 * Builds the analytics page and starts its loads. The role decides once, in the constructor, which
 * tab views exist; each view is added to the tab bar, the page stack and m_views in the same step,
 * so one index means the same tab in all three. loadAll pairs each view with its service call and
 * hands it over as a closure; the view then runs it and shows the reply. Refresh, F5 and a view's
 * retry all lead back to loadAll.
 */
#include "screens/console/analytics_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/navigator.h"
#include "screens/console/analytics_tabs.h"
#include "services/school_api_service.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QPainter>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace qb {


namespace {

constexpr QRgb kPageGround = 0xFFF8FAFC;

// The tab bar's own look: bold labels of 13, white, the unselected ones at 70 %, a white
// indicator 3 thick, 12 around each label.
QString tabBarStyle()
{
    // The colours are picked at the time of the call. All eight values go into one arg() call,
    // which fills the places in a single pass, so a "%" inside a value is not taken for a place.
    const QString white = cssColor(Palette::onFill.pick());
    return QStringLiteral("QTabBar#analyticsTabs { background: %1; }"
                          "QTabBar#analyticsTabs::tab { %2 color: %3; border-bottom: %5; %6 %7 }"
                          "QTabBar#analyticsTabs::tab:selected { color: %4; border-bottom: %8; }"
                          "QTabBar#analyticsTabs::tab:hover:!selected { color: %4; }")
        .arg(cssColor(Palette::brand.pick()), cssFont(Type::smallBold), cssColor(withOpacity(Palette::onFill.pick(), 0.7)), white,
             cssBorder(Qt::transparent, Stroke::tabMark), cssPadding(Inset::underlinedTab), cssMargin(Inset::underlinedTabGap),
             cssBorder(Palette::onFill.pick(), Stroke::tabMark));
}

// Returns a pointer to a member function. The five operations share one signature, a token in and
// a JSON task out, which lets loadAll treat the tabs alike.
QCoro::Task<Json> (SchoolApiService::*operationOf(TabKey key))(QString)
{
    switch (key) {
    case TabKey::overview: return &SchoolApiService::getAnalyticsOverview;
    case TabKey::fees: return &SchoolApiService::getFeeAnalytics;
    case TabKey::attendance: return &SchoolApiService::getAttendanceAnalytics;
    case TabKey::payroll: return &SchoolApiService::getPayrollAnalytics;
    case TabKey::academic: return &SchoolApiService::getAcademicAnalytics;
    }
    // Reached only by a value outside the five enumerators. The switch has no default, so a
    // compiler can warn when a new key lacks its case.
    return &SchoolApiService::getAttendanceAnalytics;
}

} // namespace

bool analyticsShowsAllTabs(const AuthProvider &auth)
{
    // With nobody signed in there is no role to read, and the screen falls back to the two common
    // tabs.
    if (!auth.user())
        return false;
    switch (auth.user()->role) {
    case UserRole::admin:
    case UserRole::superAdmin:
    case UserRole::accountant:
    case UserRole::officeExecutive:
        return true;
    default:
        return false;
    }
}

AnalyticsScreen::AnalyticsScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api()), m_showAllTabs(analyticsShowsAllTabs(auth))
{
    setObjectName(QStringLiteral("analyticsScreen"));
    m_bar = new TopBar(QStringLiteral("Analytics & Reports"), true, Palette::brand.pick(), this);
    popOnBack(m_bar, this);
    m_refresh = new QAction(QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("analyticsRefresh"));
    m_refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // The shortcut works only while the focus is in this screen or a child of it, and only because
    // addAction below attaches the action to the screen.
    m_refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_refresh->setToolTip(QStringLiteral("Refresh (F5)"));
    addAction(m_refresh);
    connect(m_refresh, &QAction::triggered, this, &AnalyticsScreen::loadAll);
    m_bar->addAction(m_refresh, QStringLiteral("refresh-cw"));

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("analyticsTabs"));
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setElideMode(Qt::ElideNone);
    m_tabs->setStyleSheet(tabBarStyle());
    m_pages = new QStackedWidget(this);

    const QList<TabKey> keys = m_showAllTabs
                                   ? QList<TabKey>{TabKey::overview, TabKey::fees, TabKey::attendance, TabKey::payroll, TabKey::academic}
                                   : QList<TabKey>{TabKey::attendance, TabKey::academic};
    for (TabKey key : keys) {
        // Created without a parent; the stack takes ownership in addWidget, and m_views only
        // refers to the view.
        auto *view = new AnalyticsTabView(key, [this] { loadAll(); });
        m_tabs->addTab(QString::fromLatin1(tabInfo(key).title));
        m_pages->addWidget(view);
        m_views << view;
    }
    // Connected after the loop: by then the tab bar and the stack both stand at index 0, so they
    // start in step.
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);

    auto *tabGround = new QFrame(this);
    tabGround->setObjectName(QStringLiteral("analyticsTabGround"));
    tabGround->setProperty("appBar", true);
    auto *tabRow = new QHBoxLayout(tabGround);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->addWidget(m_tabs);
    tabRow->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(tabGround);
    layout->addWidget(m_pages, 1);

    // Comes last because it walks m_views, which must be filled by then.
    loadAll();
}

AnalyticsScreen::~AnalyticsScreen() = default;

AnalyticsTabView *AnalyticsScreen::tabView(TabKey key) const
{
    for (AnalyticsTabView *view : m_views) {
        if (view->key() == key)
            return view;
    }
    return nullptr;
}

void AnalyticsScreen::loadAll()
{
    // Read anew for each load, so a retry uses the token held at that moment.
    const std::optional<QString> &token = m_auth->accessToken();
    if (!token)
        return;
    // Every request starts here, before any reply can arrive; each tab keeps only its newest.
    for (AnalyticsTabView *view : m_views) {
        const auto operation = operationOf(view->key());
        // The closure owns a copy of the token and a share of the service, so neither depends on
        // this function's locals or on the screen while a request runs.
        view->start([api = m_api, operation, token = *token]() { return ((*api).*operation)(token); });
    }
}

void AnalyticsScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The page keeps its light ground in dark mode; the cards on it take the dark surface.
    painter.fillRect(rect(), QColor::fromRgba(kPageGround));
}

} // namespace qb
