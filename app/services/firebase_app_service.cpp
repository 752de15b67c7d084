#include "services/firebase_app_service.h"

#include "core/app_log.h"
#include "core/async.h"
#include "platform/platform.h"

#include <QDebug>

namespace qb {

namespace {
bool g_initialized = false;
// The reason of the last skip logged: every start of the app tries more than once (the app's
// entry, then Remote Config), and the debug log says a skip once, again only for another reason.
QString g_loggedSkip;

void logSkip(const QString &why)
{
    if (why == g_loggedSkip)
        return;
    g_loggedSkip = why;
    qCDebug(qb::appLog).noquote() << "Firebase initialization skipped: " + why;
}
} // namespace

bool FirebaseAppService::isInitialized()
{
    return g_initialized;
}

QCoro::Task<> FirebaseAppService::initialize()
{
    if (g_initialized)
        co_return;
    if (!platform::firebaseCore().present()) {
        logSkip(QStringLiteral("Firebase is not available on this platform"));
        co_return;
    }
    try {
        co_await platform::firebaseCore().initializeApp();
        g_initialized = true;
    } catch (...) {
        logSkip(describeException(std::current_exception()));
    }
}

QCoro::Task<> firebaseMessagingBackgroundHandler(QVariantMap message)
{
    Q_UNUSED(message);
    co_await FirebaseAppService::initialize();
}

void FirebaseAppService::reset()
{
    g_initialized = false;
    g_loggedSkip.clear();
}

} // namespace qb
