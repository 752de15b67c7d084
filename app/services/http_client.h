#pragma once
// One owner's way to the network (the session, a service, an image or tile cache): Qt's HTTP
// client, made at its first request by the network module (services/network_module.cpp), which
// the app loads then. Until something is asked of the network, no network library is mapped:
// the sign-in page and the app lock start without them.

#include <QObject>
#include <QPointer>

namespace qb {

class HttpClient
{
public:
    // How a redirect is taken by a request that names no rule of its own.
    enum class Redirects
    {
        sameOrigin,
        manual,
    };

    explicit HttpClient(Redirects redirects = Redirects::sameOrigin) : m_redirects(redirects) {}
    // Deletes the client from the event loop, so the last owner may let go of it inside one of
    // its replies' signals; a client the application already deleted is left alone.
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // The QNetworkAccessManager, made at the first call and owned by the application too (a
    // client still held when the application ends goes with it). Null once the application has
    // deleted it, and when the network module is missing.
    QObject *manager();

private:
    Redirects m_redirects;
    QPointer<QObject> m_manager;
    bool m_made = false;
};

} // namespace qb
