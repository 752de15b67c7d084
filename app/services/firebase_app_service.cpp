#include "services/firebase_app_service.h"

#include "core/app_log.h"
#include "core/async.h"
#include "platform/platform.h"

#include <QDebug>

namespace qb {

namespace {
bool g_initialized = false;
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
        qCDebug(qb::appLog).noquote() << "Firebase initialization skipped: Firebase is not available on this platform";
        co_return;
    }
    try {
        co_await platform::firebaseCore().initializeApp();
        g_initialized = true;
    } catch (...) {
        qCDebug(qb::appLog).noquote() << "Firebase initialization skipped: " + describeException(std::current_exception());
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
}

} // namespace qb
