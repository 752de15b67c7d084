#pragma once
// The entry points of the app_network module (network_module.cpp), declared once for the module
// and for its callers (http_client.cpp, request_funnel.cpp): see platform/lazy_module.h.

#include "platform/lazy_module.h"
#include "services/request_limits.h"

#include <qcoro/qcorotask.h>

#include <memory>

class QObject;

// Qt's HTTP client, keeping no cookies, owned by the application (a client still held when the
// application ends goes with it); redirects manual, or followed within their origin.
QB_MODULE_FUNCTION QObject *qb_network_make_client(bool manualRedirects);
QB_MODULE_ENTRY(qb::modules::network, qb_network_make_client);

// The exchange of one request on client's Qt client (request_funnel.h tells its rules).
QB_MODULE_FUNCTION QCoro::Task<qb::RawReply> qb_network_send(std::shared_ptr<qb::HttpClient> client,
                                                            qb::OutgoingRequest request, qb::ReplyLimits limits);
QB_MODULE_ENTRY(qb::modules::network, qb_network_send);
