/*
 * Fetches the van list on request and hands its object entries to one callback, or reports a
 * failure through another. fetch() takes a new generation number and starts run(), which waits for
 * the reply and goes on only while the poller exists and that number is still current.
 */
#include "screens/transport/van_list_poller.h"

#include "context/auth_provider.h"
#include "services/school_api_service.h"

namespace qb {

VanListPoller::VanListPoller(AuthProvider &auth, Arrived arrived, Failed failed, QObject *parent)
    : QObject(parent), m_auth(&auth), m_api(auth.api()), m_arrived(std::move(arrived)),
      m_failed(std::move(failed))
{
}

VanListPoller::~VanListPoller() = default;

bool VanListPoller::fetch()
{
    const QString token = m_auth->accessToken().value_or(QString());
    if (token.isEmpty())
        return false;
    m_fetching = true;
    launch(run(m_generation.next(), token), QStringLiteral("van list"));
    return true;
}

QCoro::Task<> VanListPoller::run(quint64 generation, QString token)
{
    auto self = guard(this);
    // This copy keeps the service alive across the wait, even if the poller and its m_api go
    // first.
    const std::shared_ptr<SchoolApiService> api = m_api;
    std::optional<std::vector<Json>> list;
    try {
        list = co_await api->getFeatureList(token, QStringLiteral("/admin/vans"));
    } catch (...) {
        // Silent: what is shown stays, and the next tick tries again.
    }
    if (!self || !m_generation.isCurrent(generation))
        co_return;
    m_fetching = false;
    if (list) {
        std::vector<Json> vans;
        for (Json &entry : *list)
            if (entry.is_object())
                vans.push_back(std::move(entry));
        m_arrived(std::move(vans));
    } else {
        m_failed();
    }
    // A callback may have deleted the poller, so it is checked again before the signal.
    if (self)
        emit fetchEnded();
}

} // namespace qb
