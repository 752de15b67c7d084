#pragma once
// Requests with limits of their own, through the request funnel (request_funnel.h): a smaller
// cap on the reply's body, and a way for the sender to call the request off. The network
// images and the map tiles are sent so: an image or a tile is never 64 MB, and a tile no map
// shows any longer frees its connection at once.

#include "services/http_client.h"
#include "services/request_funnel.h"

#include <functional>
#include <memory>

namespace qb {

// Lets the sender of a request call it off: cancel() aborts the exchange, which then ends as
// cancelled (status 0, "The request was cancelled").
class RequestCancel
{
public:
    void cancel()
    {
        m_cancelled = true;
        if (m_abort)
            m_abort();
    }
    bool cancelled() const { return m_cancelled; }
    // The funnel: how the exchange under way is aborted (empty between exchanges).
    void setAbort(std::function<void()> abort) { m_abort = std::move(abort); }

private:
    bool m_cancelled = false;
    std::function<void()> m_abort;
};

struct ReplyLimits
{
    // A body larger than this (when above 0 and below RequestFunnel::kMaxReplyBytes) is
    // dropped unread, and the reply is tooLarge.
    qint64 maxBytes = 0;
    // When set, the sender may call the request off.
    std::shared_ptr<RequestCancel> cancel;
};

// RequestFunnel::send with the limits: the same address, credential, deadline and redirect rules.
QCoro::Task<RawReply> sendWithin(std::shared_ptr<HttpClient> client, OutgoingRequest request, ReplyLimits limits);

} // namespace qb
