#include "services/http_client.h"

#include "platform/lazy_module.h"

namespace qb {

LazyModule &networkModule()
{
    static LazyModule module(modules::network);
    return module;
}

HttpClient::~HttpClient()
{
    if (m_manager)
        m_manager->deleteLater();
}

QObject *HttpClient::manager()
{
    if (!m_made) {
        m_made = true;
        if (const auto make = networkModule().function<QObject *(bool)>("qb_network_make_client"))
            m_manager = make(m_redirects == Redirects::manual);
    }
    return m_manager.data();
}

} // namespace qb
