#include "services/http_client.h"

#include "services/network_module.h"

namespace qb {

HttpClient::~HttpClient()
{
    if (m_manager)
        m_manager->deleteLater();
}

QObject *HttpClient::manager()
{
    if (!m_made) {
        m_made = true;
        if (const auto make = moduleFunction<qb_network_make_client>())
            m_manager = make(m_redirects == Redirects::manual);
    }
    return m_manager.data();
}

} // namespace qb
