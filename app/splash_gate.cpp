/*
 * Shows the application's first page and swaps it as the session moves on. Session changes, remote
 * config changes and the two timers all end in scheduleEvaluation(), which queues a single
 * evaluate(). That reads the session, lets decideSplashScreen() pick a screen from it and the
 * one-way flags, and replaces the view only when the screen differs. The minimum time counts from
 * the first show, the brand time from the first choice of the school splash.
 */
#include "splash_gate.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "route_table.h"
#include "services/notification_navigation.h"
#include "services/remote_config_service.h"
#include "main.h"
#include "services/ad_service.h"
#include "widgets/app_logo_tile.h"
#include "widgets/elided_label.h"
#include "widgets/progress_ring.h"
#include "widgets/school_logo.h"

#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace qb {

namespace {

// Shared by all gates and read when a timer starts, so setDelays() has no effect on a timer that
// is already running.
int g_minimumMs = SplashGate::kMinimumMs;
int g_brandMs = SplashGate::kBrandMs;

constexpr int kImageSize = 100;
constexpr int kNameWidth = 420;

// The common splash layout: an image, the name in white and a white progress ring, centred
// on a full background of one colour.
class SplashView : public QWidget
{
public:
    SplashView(const QColor &background, QWidget *image, const QString &name) : m_background(background)
    {
        // An opaque ground covers the whole view: nothing under it is painted first.
        setAttribute(Qt::WA_OpaquePaintEvent, background.alpha() == 255);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(24, 24, 24, 24);
        outer->setSpacing(0);
        // This stretch and its equal at the end share the spare height, which keeps the column
        // centred vertically.
        outer->addStretch(1);
        image->setParent(this);
        outer->addWidget(image, 0, Qt::AlignHCenter);
        outer->addSpacing(24);
        auto *label = new ElidedLabel(name, this);
        label->setObjectName(QStringLiteral("splashName"));
        label->setMaxLines(2);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setColor(Palette::onFill.pick());
        label->setFont(Type::brandTitle.font());
        label->setMaximumWidth(kNameWidth);
        outer->addWidget(label, 0, Qt::AlignHCenter);
        outer->addSpacing(28);
        auto *ring = new ProgressRing(36, 4, Palette::onFill.pick(), this);
        outer->addWidget(ring, 0, Qt::AlignHCenter);
        outer->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_background); }

private:
    QColor m_background;
};

} // namespace

// The order of the checks sets the timing. A user ready 300 ms after the first show is branded, so
// the school splash appears at once and ends near 1200 ms (300 + 900) without waiting for the
// minimum. A session found signed out at 300 ms keeps the product splash until the minimum has
// passed. As brandDone stays true, a later sign-in on the same gate goes straight to its screen.
SplashScreen decideSplashScreen(const SplashInputs &inputs, const SplashFlags &flags)
{
    const bool restoring = inputs.state == SessionState::restoring;
    if (inputs.branded && !restoring && !flags.brandDone)
        return SplashScreen::schoolSplash;
    if (restoring || (!flags.minimumTimeElapsed && !inputs.branded))
        return SplashScreen::productSplash;
    switch (inputs.state) {
    case SessionState::signedOut: return SplashScreen::login;
    case SessionState::mustChangePassword: return SplashScreen::changePassword;
    case SessionState::needsAppPin: return SplashScreen::appLockSetup;
    case SessionState::locked: return SplashScreen::appLock;
    case SessionState::ready: return inputs.superAdmin ? SplashScreen::superAdmin : SplashScreen::home;
    case SessionState::restoring: break;
    }
    return SplashScreen::productSplash;
}

QString routeOfSplashScreen(SplashScreen screen)
{
    switch (screen) {
    case SplashScreen::login: return QStringLiteral("/login");
    case SplashScreen::changePassword: return QStringLiteral("/change-password");
    case SplashScreen::appLockSetup: return QStringLiteral("/app-lock-setup");
    case SplashScreen::appLock: return QStringLiteral("/app-lock");
    case SplashScreen::superAdmin: return QStringLiteral("/super-admin");
    case SplashScreen::home: return QStringLiteral("/home");
    case SplashScreen::productSplash:
    case SplashScreen::schoolSplash: break;
    }
    return QStringLiteral("");
}

void SplashGate::setDelays(int minimumMs, int brandMs)
{
    g_minimumMs = minimumMs > 0 ? minimumMs : kMinimumMs;
    g_brandMs = brandMs > 0 ? brandMs : kBrandMs;
}

SplashInputs SplashGate::inputsOf(const AuthProvider &auth)
{
    SplashInputs inputs;
    inputs.state = auth.state();
    inputs.branded = auth.isAuthenticated();
    // A session without a user counts as not super admin.
    inputs.superAdmin = auth.user() && auth.user()->role == UserRole::superAdmin;
    return inputs;
}

SplashGate::SplashGate(AuthProvider *auth, RemoteConfigService *remoteConfig, QWidget *parent)
    : QWidget(parent), m_auth(auth)
{
    setObjectName(QStringLiteral("splashGate"));
    setAutoFillBackground(true);
    m_layout = new QStackedLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    if (auth)
        connect(auth, &AuthProvider::changed, this, &SplashGate::scheduleEvaluation);
    // The decision uses no remote config value, so this only asks again; the view stays unless the
    // screen has changed.
    if (remoteConfig)
        connect(remoteConfig, &RemoteConfigService::changed, this, &SplashGate::scheduleEvaluation);
    // Called directly, not queued, so that the gate already has a view when the constructor
    // returns.
    evaluate();
}

void SplashGate::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown many times; only the first show starts the minimum time.
    if (m_shown)
        return;
    m_shown = true;
    QTimer::singleShot(g_minimumMs, this, [this] {
        m_flags.minimumTimeElapsed = true;
        scheduleEvaluation();
    });
}

void SplashGate::scheduleEvaluation()
{
    if (m_evaluationScheduled)
        return;
    // Set until evaluate() starts, so three notifications in one turn of the event loop still
    // queue one call.
    m_evaluationScheduled = true;
    QMetaObject::invokeMethod(this, &SplashGate::evaluate, Qt::QueuedConnection);
}

void SplashGate::evaluate()
{
    // Cleared first, so a change reported while the new view is being built queues another
    // evaluation instead of being lost.
    m_evaluationScheduled = false;
    // With no session holder the default inputs say restoring and not branded, which gives the
    // product splash.
    const SplashInputs inputs = m_auth ? inputsOf(*m_auth) : SplashInputs{};
    const SplashScreen next = decideSplashScreen(inputs, m_flags);
    // brandStarted keeps repeated evaluations during the school splash from starting a second
    // timer.
    if (next == SplashScreen::schoolSplash && !m_flags.brandStarted) {
        m_flags.brandStarted = true;
        QTimer::singleShot(g_brandMs, this, [this] {
            m_flags.brandDone = true;
            scheduleEvaluation();
        });
    }
    // Asked for once per gate, and only for the home screen; the view change below doesn't wait
    // for it.
    if (next == SplashScreen::home && !m_flags.adRequested) {
        m_flags.adRequested = true;
        launch(AdService::instance().waitForAppOpenAdAndShow(), QStringLiteral("app-open ad"));
    }
    // m_screen starts as productSplash, so the test of m_view is what lets the first evaluation
    // build a view at all.
    if (m_view && next == m_screen)
        return;
    m_screen = next;
    QWidget *previous = m_view;
    m_view = buildView(next);
    m_layout->addWidget(m_view);
    m_layout->setCurrentWidget(m_view);
    // The new view is already current here. Removing the old one from the layout leaves it a child
    // of the gate, so it is hidden at once and deleted later, when control is back in the event
    // loop.
    if (previous) {
        m_layout->removeWidget(previous);
        previous->hide();
        previous->deleteLater();
    }
    // Set before the signal, so a receiver of screenChanged already reads the new route.
    setProperty(NotificationNavigation::kShownRouteProperty, routeOfSplashScreen(next));
    emit screenChanged(next);
}

QWidget *SplashGate::buildView(SplashScreen screen)
{
    const QString product = QString::fromLatin1(kProductName);
    QWidget *view = nullptr;
    switch (screen) {
    case SplashScreen::productSplash:
        view = new SplashView(Palette::brand.pick(), new AppLogoTile(kImageSize, 22), product);
        view->setObjectName(QStringLiteral("productSplash"));
        break;
    case SplashScreen::schoolSplash: {
        // The school splash is chosen only for a branded session, so m_auth is set here; the code
        // also needs that session to have a user.
        const AppUser &user = *m_auth->user();
        const QColor primary = QColor::fromRgba(user.primaryColor);
        auto *logo = new SchoolLogo(user.schoolLogoUrl, kImageSize, Palette::onFill.pick(), primary, 22);
        const QString name = user.schoolName.trimmed().isEmpty() ? product : user.schoolName;
        view = new SplashView(primary, logo, name);
        view->setObjectName(QStringLiteral("schoolSplash"));
        break;
    }
    default:
        view = AppRoutes::buildPage(routeOfSplashScreen(screen));
        break;
    }
    // evaluate() needs a widget to put in the stack, so a page that was not built becomes an empty
    // one.
    if (!view)
        view = new QWidget;
    view->setParent(this);
    return view;
}

} // namespace qb
