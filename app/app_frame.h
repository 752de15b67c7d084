#pragma once
// The root of the running application. MyApp owns the four shared objects every screen reads
// (created in this order: LocaleProvider, RemoteConfigService, AuthProvider, ThemeProvider)
// and the frame QuillbyApp, which fills the main window: its title, the light or dark theme
// seeded by the school's colour, the main navigator with the route table, the locale and the
// text scale, with the splash gate as the first page.

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/navigator.h"

#include <memory>
#include "splash_gate.h"

#include <QColor>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>

#include <optional>

class QMainWindow;

namespace qb {

class AppLifecycle;
class AuthProvider;
class DesktopNotificationService;
class LocaleProvider;
class QuillbyApp;
class RemoteConfigService;
struct AppUser;

class IdCardRenderer;

// How the student profile draws a published ID card in the running app: the designer's re-draw,
// the school falling back to the signed-in user's. MyApp installs it at start.
std::shared_ptr<IdCardRenderer> publishedIdCardRenderer(AuthProvider *auth);

class MyApp : public QObject
{
    Q_OBJECT
public:
    // Builds the shared objects and the frame in window.
    MyApp(QMainWindow *window, ThemeMode initialMode, QObject *parent = nullptr);
    ~MyApp() override;

    // The running application (nullptr before it is built and once it is gone).
    static MyApp *instance();

    LocaleProvider &locale() const { return *m_locale; }
    RemoteConfigService &remoteConfig() const { return *m_remoteConfig; }
    AuthProvider &auth() const { return *m_auth; }
    DesktopNotificationService &notifications() const { return *m_notifications; }
    ThemeProvider &theme() const { return *m_theme; }
    QuillbyApp &frame() const { return *m_frame; }
    AppLifecycle *lifecycle() const { return m_lifecycle; }

private:
    AppLifecycle *m_lifecycle;
    LocaleProvider *m_locale;
    RemoteConfigService *m_remoteConfig;
    AuthProvider *m_auth;
    DesktopNotificationService *m_notifications;
    ThemeProvider *m_theme;
    QuillbyApp *m_frame;
};

class QuillbyApp : public QObject
{
    Q_OBJECT
public:
    static constexpr QRgb kDefaultSeed = Palette::brand.light;
    // How long a change of theme fades over.
    static constexpr int kThemeFadeMs = 200;

    QuillbyApp(MyApp &app, QMainWindow *window);
    ~QuillbyApp() override;

    Navigator *navigator() const { return m_navigator; }
    SplashGate *gate() const { return m_gate; }
    double textScale() const { return m_textScale; }

    // The window title for the branding user (the signed-in user, none otherwise): the
    // school's name unless it is blank, else the product name.
    static QString titleFor(const AppUser *brandingUser);
    static QColor seedFor(const AppUser *brandingUser);
    // The platform's text scale limited to 0.9 … 1.18; without one, 1.0.
    static double clampTextScale(std::optional<double> platformScale);
    // The locales the application supports, in order.
    static QList<QLocale> supportedLocales();

private:
    // Brings title, theme and locale in line with the shared objects.
    void rebuild();
    void applyTheme(bool dark, const QColor &seed);
    void openSignIn();
    void openLock();

    MyApp &m_app;
    QPointer<QMainWindow> m_window;
    QPointer<Navigator> m_navigator;
    QPointer<SplashGate> m_gate;
    double m_textScale = 1.0;
    std::optional<std::pair<bool, QRgb>> m_appliedTheme;
    // Until the first frame is out the theme sets the palettes only.
    bool m_styleSheetWaits = false;
};

} // namespace qb
