/*
 * Launches the page change and the logout without waiting for either; with no navigator, only the
 * page change is skipped.
 */
#include "context/sign_out.h"

#include "context/auth_provider.h"
#include "core/async.h"
#include "core/navigator.h"

namespace qb {

void signOut(AuthProvider &auth)
{
    if (Navigator *navigator = Navigator::instance())
        launch(navigator->pushAndRemoveUntil(QStringLiteral("/login"), [](const RouteEntry &) { return false; }),
               QStringLiteral("sign-out"));
    launch(auth.logout(), QStringLiteral("sign-out"));
}

} // namespace qb
