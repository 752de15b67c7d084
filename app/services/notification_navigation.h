#pragma once
// The names of the 63 named routes, the route generator for names outside them, the
// normalisation of loose words ("Gate_Pass", "/HOMEWORK", "quiz") into route names, and the
// handling of a notification's data map. The screens behind the names are the application's
// route table (route_table.h), which this layer does not know.
//
// The main navigator (Navigator::instance(), the "global navigator key") is given that table,
// and routeNameFor as its redirect, so every push, by exact name or by alias, opens the page
// of a table route and records it under that name.
//
// Two rules guard the table:
// - "/super-admin" opens only for a signed-in super admin; anyone else gets "/home".
// - A notification never opens a screen over the sign-in, a forced password change, the App
//   PIN setup or the lock: while the session is not usable it is kept as the pending
//   notification and opened once it is; signing out drops it.

#include "core/navigator.h"
#include "services/session_state.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace qb {

// What the route table needs to know of the session.
struct SessionView
{
    SessionState state = SessionState::signedOut;
    bool superAdmin = false; // the user's role is superAdmin
};

// A page route of the generator: the name it opens under, the arguments as they were asked
// for, and the builder of its page.
struct PageRoute
{
    RouteSettings settings;
    RouteFactory builder;

    QWidget *build() const { return builder(settings); }
};

class NotificationNavigation
{
public:
    // The routes of the table, in table order.
    static const QStringList &routeNames();
    // Who builds the page of a table route (the application's route table, AppRoutes). The
    // generated routes build through it; without one they build nothing.
    static void setPageBuilder(std::function<QWidget *(const RouteSettings &)> builder);

    // A key of the table for any text, "/home" when nothing matches. A null text is none.
    static QString normalizeRoute(const QString &value);
    // For a name outside the table: the normalised route with the requested arguments; none
    // for a null name.
    static std::optional<PageRoute> onGenerateRoute(const RouteSettings &settings);
    // The navigator's redirect: a table name as it is (a null name stays null), any other
    // name normalised; "/super-admin" becomes "/home" for anyone but a super admin.
    static QString routeNameFor(const QString &name);

    // Opens the route a notification's data map asks for, after the current turn of the event
    // loop. Without a navigator, or while the session is not usable, the map is kept as the
    // pending notification instead (replacing one kept before).
    static void handleTap(const QVariantMap &data);
    // A JSON object text as a map; none for anything else.
    static std::optional<QVariantMap> decodePayload(const QString &text);
    // The route value of a notification map: the first present key of route, screen, path,
    // module, type, category, action, target, as text.
    static QString routeValueOf(const QVariantMap &data);
    // Runs handleTap once on the kept map, if there is one.
    static void consumePendingNotification();
    static std::optional<QVariantMap> pendingNotification();

    // The session the guards read. Without one, every session counts as usable and no one as
    // a super admin.
    static void setSessionView(std::function<SessionView()> view);
    // Whether a notification may open now: a navigator exists, the session is usable and the
    // screen in front is no sign-in, password, PIN or lock screen (nor a splash).
    static bool canOpenNotification();
    // To be called when the session or the screen in front changed: drops the kept
    // notification when the user is signed out, opens it when it may open now.
    static void sessionChanged();

    // The routes of the screens that hold notifications back.
    static const QStringList &sessionRoutes();
    // A page that shows another route's screen in place (the splash gate) names it in this
    // dynamic property; an empty name means a splash.
    static constexpr const char *kShownRouteProperty = "shownRoute";

    // Forgets the kept notification and the session view (tests).
    static void reset();
};

} // namespace qb
