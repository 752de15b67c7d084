#pragma once
// A real HTTP server on 127.0.0.1 (random port) for backend-facing tests. It answers from a
// table of routes, can delay or never answer, and records every request exactly as it
// arrived: method, path, query, headers and body.

#include "core/json.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHttpServerResponder>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;

namespace qb::test {

struct RecordedRequest
{
    QByteArray method;      // "GET", "POST", ...
    QString path;           // decoded path, e.g. "/api/students/7"
    QByteArray rawPath;     // path as sent, percent-encoding kept
    QByteArray rawQuery;    // query as sent, without "?"
    QUrlQuery query;
    QMap<QByteArray, QByteArray> headers; // lower-cased names
    QByteArray body;
    quint16 peerPort = 0;   // the client's port of the connection that carried it

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    Json json() const;      // the body as JSON (null when it is not JSON)
};

struct CannedReply
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;        // answer after this many milliseconds
    bool never = false;     // keep the connection open and never answer
    bool held = false;      // answer only when the test calls releaseHeld()
    bool dropLine = false;  // take the request whole, then close the connection without answering

    static CannedReply json(const Json &value, int status = 200);
    static CannedReply text(const QByteArray &body, int status = 200, const QByteArray &type = "text/html");
    static CannedReply empty(int status);
};

class LoopbackBackend : public QAbstractHttpServer
{
    Q_OBJECT
public:
    using Handler = std::function<CannedReply(const RecordedRequest &)>;

    LoopbackBackend();
    ~LoopbackBackend() override;

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    QString origin() const;
    // origin() + "/api"
    QString apiBase() const;

    // Routes match on method ("" for any) and the exact decoded path. Later routes win.
    void on(const QByteArray &method, const QString &path, CannedReply reply);
    void on(const QByteArray &method, const QString &path, Handler handler);
    // Answer for any request no route matches (default: 404 with an empty JSON object).
    void otherwise(Handler handler);
    void clearRoutes();

    const std::vector<RecordedRequest> &requests() const { return m_requests; }
    const RecordedRequest &last() const { return m_requests.back(); }
    int count() const { return static_cast<int>(m_requests.size()); }
    // The connections the requests so far arrived on (each has a client port of its own).
    int connectionCount() const;
    void clearRequests() { m_requests.clear(); }
    // Waits (processing events) until at least n requests have arrived; false on time-out.
    [[nodiscard]] bool waitForRequests(int n, int timeoutMs = 5000);
    // For tests that show a request was NOT sent: drains the events posted so far (the work an
    // action queued runs up to its request), then sends two requests of its own to this server,
    // the second after the first is answered, and waits for the answers. A request the code
    // under test had sent by then has arrived first; these two are not recorded. False on
    // time-out.
    [[nodiscard]] bool settle(int timeoutMs = 5000);

    // Answers every request held so far (CannedReply::held) with its reply; how many.
    int releaseHeld();

    // Points ApiConfig at this server with the given client key.
    void useAsApi(const QString &clientKey = QStringLiteral("test-client-key-0123456789abcd"));

signals:
    void requestArrived(int index);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route
    {
        QByteArray method;
        QString path;
        Handler handler;
    };
    void respond(QHttpServerResponder &responder, const CannedReply &reply);

    quint16 m_port = 0;
    std::vector<Route> m_routes;
    Handler m_otherwise;
    std::vector<RecordedRequest> m_requests;
    std::vector<std::unique_ptr<QHttpServerResponder>> m_held;
    struct Waiting
    {
        std::unique_ptr<QHttpServerResponder> responder;
        QPointer<QTcpSocket> client;
        CannedReply reply;
    };
    std::vector<Waiting> m_waiting;
    std::unique_ptr<QNetworkAccessManager> m_settleClient;
};

} // namespace qb::test
