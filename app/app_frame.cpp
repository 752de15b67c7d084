/*
 * Builds the running application around one main window. MyApp creates the shared objects in
 * dependency order, ties the unread-count poll to the session holder, installs the re-draws for ID
 * cards and certificates, and builds QuillbyApp last because that constructor reads the shared
 * objects. QuillbyApp fills the window with a navigator whose first page is the splash gate, then
 * works from signals: a change of theme, locale or session runs rebuild(), while requests to lock
 * or sign in rework the page stack. Teardown starts with the frame, then removes the re-draws,
 * then the shared objects go.
 */
#include "app_frame.h"

#include "context/auth_provider.h"
#include "context/locale_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "services/desktop_notification_service.h"
#include "core/fonts.h"
#include "core/first_frame.h"
#include "core/navigator.h"
#include "services/notification_navigation.h"
#include "services/remote_config_service.h"
#include "main.h"
#include "platform/app_lifecycle.h"
#include "services/ad_service.h"
#include "route_table.h"
#include "screens/documents/document_redraws.h"
#include "screens/documents/id_card_redraw.h"
#include "student_profile/student_profile_id_card.h"
#include "splash_gate.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMainWindow>
#include <QPropertyAnimation>

#include <algorithm>
#include <utility>

namespace qb {

namespace {

QPointer<MyApp> &instanceSlot()
{
    static QPointer<MyApp> app;
    return app;
}

const QString kGateRoute = QStringLiteral("/");

// The student profile draws published ID cards with the designer's re-draw; the school falls
// back to the signed-in user's.
class PublishedIdCardRenderer : public IdCardRenderer
{
public:
    explicit PublishedIdCardRenderer(AuthProvider *auth) : m_auth(auth) {}

    QCoro::Task<std::optional<QString>> renderPublishedIdCard(Json document, QString format) override
    {
        QCoro::Task<std::optional<QString>> drawing =
            documents::renderPublishedIdCard(std::move(document), std::move(format), documents::signedInSchool(m_auth));
        co_return co_await std::move(drawing);
    }

private:
    // The installed renderer is shared and may outlive the provider; the pointer then reads as
    // null instead of dangling.
    QPointer<AuthProvider> m_auth;
};

} // namespace

std::shared_ptr<IdCardRenderer> publishedIdCardRenderer(AuthProvider *auth)
{
    return std::make_shared<PublishedIdCardRenderer>(auth);
}

// ---- MyApp ----

MyApp::MyApp(QMainWindow *window, ThemeMode initialMode, QObject *parent) : QObject(parent)
{
    // Set first, so instance() already answers while the objects below are being built. The
    // accessors dereference plain pointers, so each is usable only after its own object has been
    // created here.
    instanceSlot() = this;
    m_lifecycle = new AppLifecycle(this);
    m_lifecycle->watch(window);
    m_locale = new LocaleProvider(this);
    m_remoteConfig = new RemoteConfigService({}, this);
    launch(m_remoteConfig->initialize(), QStringLiteral("remote configuration"));
    m_auth = new AuthProvider(m_lifecycle, this);
    // The unread-count poll behind desktop notifications, started and stopped by the session
    // holder (its restore runs on the next turn of the event loop, after this).
    m_notifications = new DesktopNotificationService(m_auth->api(), this);
    NotificationPoll poll;
    // Both callbacks hold the service through a QPointer: the session holder also stops the poll
    // from its destructor, which must not depend on which of the two is deleted first.
    poll.start = [service = QPointer<DesktopNotificationService>(m_notifications)](const QString &token) {
        if (service)
            launch(service->initialize(token), QStringLiteral("desktop notifications"));
    };
    poll.stop = [service = QPointer<DesktopNotificationService>(m_notifications)] {
        if (service)
            service->dispose();
    };
    m_auth->setNotificationPoll(std::move(poll));
    // Every poll sends the session's token of that moment.
    m_notifications->setTokenSource([auth = QPointer<AuthProvider>(m_auth)] {
        return auth && auth->accessToken() ? *auth->accessToken() : QString();
    });
    m_theme = new ThemeProvider(initialMode, this);
    IdCardRenderer::install(publishedIdCardRenderer(m_auth));
    installCertificateRedraw(certificateRedrawFor(m_auth));
    // Last, because the frame's constructor reads the theme, locale, session and remote
    // configuration objects and already runs a first rebuild().
    m_frame = new QuillbyApp(*this, window);
}

MyApp::~MyApp()
{
    // The pages go before the shared objects they read.
    delete m_frame;
    m_frame = nullptr;
    // Both re-draws were built around m_auth, which is deleted with the other children once this
    // body ends.
    IdCardRenderer::install(nullptr);
    installCertificateRedraw(nullptr);
}

MyApp *MyApp::instance()
{
    return instanceSlot().data();
}

// ---- QuillbyApp ----

QString QuillbyApp::titleFor(const AppUser *brandingUser)
{
    // Trimming serves the test only: a name of three spaces gives the product name, while a name
    // with spaces around it is returned unchanged.
    if (brandingUser && !brandingUser->schoolName.trimmed().isEmpty())
        return brandingUser->schoolName;
    return QString::fromLatin1(kProductName);
}

QColor QuillbyApp::seedFor(const AppUser *brandingUser)
{
    return QColor::fromRgba(brandingUser ? brandingUser->primaryColor : kDefaultSeed);
}

double QuillbyApp::clampTextScale(std::optional<double> platformScale)
{
    // For example 1.5 becomes 1.18, 0.5 becomes 0.9, and a missing scale becomes 1.0.
    return std::clamp(platformScale.value_or(1.0), 0.9, 1.18);
}

QList<QLocale> QuillbyApp::supportedLocales()
{
    // The first entry is also the fallback rebuild() uses for an unsupported locale, so moving
    // another to the front changes that default.
    return {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Hindi, QLocale::India),
            QLocale(QLocale::Punjabi, QLocale::India),        QLocale(QLocale::Bengali, QLocale::India),
            QLocale(QLocale::Marathi, QLocale::India),        QLocale(QLocale::Telugu, QLocale::India),
            QLocale(QLocale::Tamil, QLocale::India),          QLocale(QLocale::Urdu, QLocale::Pakistan)};
}

QuillbyApp::QuillbyApp(MyApp &app, QMainWindow *window) : QObject(&app), m_app(app), m_window(window)
{
    QApplication::setStyle(QStringLiteral("Fusion"));
    if (waitingForFirstFrame()) {
        // No rule of the style sheet reaches the splash, which paints itself: parsing the sheet,
        // the longest part of a theme to apply, waits for the splash's first frame.
        m_styleSheetWaits = true;
        afterFirstFrame(this, [this] {
            m_styleSheetWaits = false;
            // Emptying m_appliedTheme makes applyTheme() see no theme in force: the equal pair is
            // not skipped, the sheet now gets applied, and no fade starts. The flag has to be
            // cleared before, or only the palettes would be set again.
            if (const auto applied = std::exchange(m_appliedTheme, std::nullopt))
                applyTheme(applied->first, QColor::fromRgba(applied->second));
        });
    }
    loadAppFonts();
    // This platform reports no text scale of its own.
    m_textScale = clampTextScale(std::nullopt);

    // Created without a parent: setCentralWidget() below hands it to the window. A QPointer tracks
    // it, since either the window or this frame's destructor may delete it.
    auto *navigator = new Navigator;
    m_navigator = navigator;
    Navigator::setInstance(navigator);
    navigator->setRoutes(AppRoutes::table());
    NotificationNavigation::setPageBuilder(
        [](const RouteSettings &route) { return AppRoutes::buildPage(route.name, route.arguments); });
    navigator->setRouteRedirect(&NotificationNavigation::routeNameFor);
    navigator->setUnknownRouteFactory(
        [](const RouteSettings &) { return AppRoutes::buildPage(QStringLiteral("/home")); });
    window->setCentralWidget(navigator);

    AuthProvider *auth = &app.auth();
    NotificationNavigation::setSessionView([guard = QPointer<AuthProvider>(auth)] {
        SessionView view;
        if (!guard)
            return view;
        view.state = guard->state();
        view.superAdmin = guard->user() && guard->user()->role == UserRole::superAdmin;
        return view;
    });

    m_gate = new SplashGate(auth, &app.remoteConfig());
    navigator->pushWidget(m_gate, kGateRoute);

    connect(&app.theme(), &ThemeProvider::changed, this, &QuillbyApp::rebuild);
    connect(&app.locale(), &LocaleProvider::changed, this, &QuillbyApp::rebuild);
    // Qt calls slots in the order they were connected, so title and theme are up to date before
    // the navigation is told of the session change.
    connect(auth, &AuthProvider::changed, this, &QuillbyApp::rebuild);
    connect(auth, &AuthProvider::changed, this, [] { NotificationNavigation::sessionChanged(); });
    // Both open on the next turn of the event loop: never inside the session holder's own
    // step, nor while the window is going away.
    connect(auth, &AuthProvider::lockRequested, this, &QuillbyApp::openLock, Qt::QueuedConnection);
    connect(auth, &AuthProvider::signInRequired, this, &QuillbyApp::openSignIn, Qt::QueuedConnection);
    connect(navigator, &Navigator::currentChanged, this, [] { NotificationNavigation::sessionChanged(); });
    connect(m_gate, &SplashGate::screenChanged, this, [] { NotificationNavigation::sessionChanged(); });
    rebuild();
}

QuillbyApp::~QuillbyApp()
{
    NotificationNavigation::setSessionView(nullptr);
    // Null if the window has already deleted its central widget, which makes this a no-op.
    delete m_navigator.data();
}

void QuillbyApp::rebuild()
{
    const AuthProvider &auth = m_app.auth();
    // isAuthenticated() is false while the app is locked or still needs a PIN, so the window then
    // carries the product name and the default colour, not the school's.
    const AppUser *branding = auth.isAuthenticated() && auth.user() ? &*auth.user() : nullptr;
    if (m_window) {
        const QString title = titleFor(branding);
        if (m_window->windowTitle() != title)
            m_window->setWindowTitle(title);
    }
    AdService::instance().configure();
    applyTheme(ThemeProvider::isDark(), seedFor(branding));

    QLocale locale = m_app.locale().locale().toQLocale();
    if (!isSupportedLocale(locale))
        locale = supportedLocales().constFirst();
    if (QLocale() != locale)
        QLocale::setDefault(locale);
    if (m_window && m_window->locale() != locale)
        m_window->setLocale(locale);
}

void QuillbyApp::applyTheme(bool dark, const QColor &seed)
{
    const std::pair<bool, QRgb> wanted{dark, seed.rgba()};
    // A session signal that changes neither value ends here, without applying the style again or
    // starting a fade.
    if (m_appliedTheme == wanted)
        return;
    const bool fade = m_appliedTheme.has_value() && m_window && m_window->isVisible();
    m_appliedTheme = wanted;

    QLabel *snapshot = nullptr;
    if (fade) {
        // The old look fades out over the new one.
        snapshot = new QLabel(m_window);
        snapshot->setObjectName(QStringLiteral("themeFade"));
        // Grabbed before the new theme is applied below; later the picture would already show the
        // new look.
        snapshot->setPixmap(m_window->grab());
        snapshot->setGeometry(m_window->rect());
    }
    const AppThemeData theme = dark ? AppTheme::buildDark(seed) : AppTheme::buildLight(seed);
    if (m_styleSheetWaits)
        applyApplicationPalettes(theme);
    else
        applyApplicationTheme(theme);
    if (!snapshot)
        return;
    snapshot->show();
    snapshot->raise();
    auto *opacity = new QGraphicsOpacityEffect(snapshot);
    snapshot->setGraphicsEffect(opacity);
    // Effect and animation are children of the snapshot, so deleting it at the end frees all
    // three.
    auto *animation = new QPropertyAnimation(opacity, "opacity", snapshot);
    animation->setDuration(kThemeFadeMs);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    connect(animation, &QPropertyAnimation::finished, snapshot, &QObject::deleteLater);
    animation->start();
}

void QuillbyApp::openSignIn()
{
    // The slot is queued, so the navigator may have been deleted since the signal was emitted.
    Navigator *navigator = m_navigator;
    if (!navigator)
        return;
    // While the gate is the first page it shows the sign-in itself.
    if (m_gate && navigator->names().value(0) == kGateRoute) {
        navigator->popUntil([](const RouteEntry &entry) { return entry.isFirst(); });
        return;
    }
    // The predicate keeps no page, so /login becomes the only one and there is nothing to go back
    // to. This is also the way taken after openLock() has removed the gate.
    launch(navigator->pushAndRemoveUntil(QStringLiteral("/login"), [](const RouteEntry &) { return false; }),
           QStringLiteral("sign-in"));
}

void QuillbyApp::openLock()
{
    Navigator *navigator = m_navigator;
    // A repeated request leaves a lock page already on show as it is.
    if (!navigator || navigator->currentName() == QLatin1String("/app-lock"))
        return;
    launch(navigator->pushAndRemoveUntil(QStringLiteral("/app-lock"), [](const RouteEntry &) { return false; }),
           QStringLiteral("app lock"));
}

} // namespace qb
