#include "server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTextStream>

namespace qb::sample {
namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    default: return "OTHER";
    }
}

} // namespace

SampleServer::SampleServer(SampleApi &api)
    : m_api(api)
{
}

quint16 SampleServer::start(quint16 port)
{
    return listen(QHostAddress::LocalHost, port);
}

bool SampleServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    ApiRequest in;
    in.method = methodName(request.method());
    const QUrl url = request.url();
    in.path = url.path(QUrl::FullyDecoded);
    in.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    for (const auto &h : request.headers())
        in.headers.insert(h.first.toLower(), h.second);
    in.body = request.body();

    const ApiReply reply = m_api.handle(in);
    const QByteArray body = reply.isRaw() ? reply.raw : dumpJsonBytes(reply.body);

    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    responder.writeHeader("Content-Type", reply.isRaw() ? reply.contentType : QByteArray("application/json; charset=utf-8"));
    responder.writeHeader("Cache-Control", "no-store");
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeBody(body);

    // One line per request; never a body, a query or a header (they may hold secrets).
    QTextStream(stdout) << in.method << ' ' << url.path(QUrl::FullyEncoded) << ' ' << reply.status << Qt::endl;
    return true;
}

void SampleServer::missingHandler(const QHttpServerRequest &, QTcpSocket *)
{
    // handleRequest answers every request.
}

} // namespace qb::sample
