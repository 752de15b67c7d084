#pragma once
// The HTTP side of the sample backend: reads each request, hands it to SampleApi and writes the
// JSON reply. Listens on 127.0.0.1 only.

#include "api.h"

#include <QAbstractHttpServer>

namespace qb::sample {

class SampleServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    explicit SampleServer(SampleApi &api);

    // Listens on 127.0.0.1:port (0 picks a free port); the port taken, or 0 on failure.
    quint16 start(quint16 port);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    SampleApi &m_api;
};

} // namespace qb::sample
