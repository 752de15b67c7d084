#pragma once
// The first page of the application: a splash while the stored session is restored, then the
// screen the session calls for. It follows the session for as long as it is on the page stack
// (signing out turns it into the sign-in screen, an unlock into the user's screen).
//
// The product splash stays at least 1200 ms unless a signed-in user is ready sooner; a ready
// user first sees the school's own splash for 900 ms. Then the screen of the session's state:
// the sign-in when signed out, the forced password change, the App PIN setup, the lock, and
// for a ready session the super admin's console or else the home screen.

#include "services/session_state.h"

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace qb {

class AuthProvider;
class RemoteConfigService;

enum class SplashScreen { productSplash, schoolSplash, login, changePassword, appLockSetup, appLock, superAdmin, home };

// What the gate reads of the session holder.
struct SplashInputs
{
    SessionState state = SessionState::restoring;
    bool branded = false;    // the branding user: signed in with no PIN setup and no lock pending
    bool superAdmin = false; // the user's role is superAdmin
};

// The gate's flags; each only ever goes from false to true.
struct SplashFlags
{
    bool minimumTimeElapsed = false;
    bool brandStarted = false;
    bool brandDone = false;
    bool adRequested = false;
};

// The screen the gate shows for a session and its flags.
SplashScreen decideSplashScreen(const SplashInputs &inputs, const SplashFlags &flags);
// The route of a screen the gate shows in place; empty for the two splashes.
QString routeOfSplashScreen(SplashScreen screen);

class SplashGate : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinimumMs = 1200;
    static constexpr int kBrandMs = 900;

    SplashGate(AuthProvider *auth, RemoteConfigService *remoteConfig, QWidget *parent = nullptr);

    static SplashInputs inputsOf(const AuthProvider &auth);

    SplashScreen screen() const { return m_screen; }
    const SplashFlags &flags() const { return m_flags; }
    // The splash or the screen shown now.
    QWidget *currentView() const { return m_view; }

    // Shorter timers for tests (0 or less restores the standard ones).
    static void setDelays(int minimumMs, int brandMs);

signals:
    void screenChanged(qb::SplashScreen screen);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Evaluates on the next turn of the event loop (several notifications, one evaluation),
    // so the view never changes inside a notification, nor while the window is going away.
    void scheduleEvaluation();
    void evaluate();
    QWidget *buildView(SplashScreen screen);

    QPointer<AuthProvider> m_auth;
    SplashFlags m_flags;
    SplashScreen m_screen = SplashScreen::productSplash;
    QStackedLayout *m_layout;
    QPointer<QWidget> m_view;
    bool m_shown = false;
    bool m_evaluationScheduled = false;
};

} // namespace qb
