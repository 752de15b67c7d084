#pragma once
// The van list of the live transport screens (GET /admin/vans): one request serves a whole
// screen. Only the newest fetch's outcome is handed on; an older reply that lands after a newer
// fetch started is dropped, and nothing is handed on once the poller is gone.

#include "core/async.h"
#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace qb {

class AuthProvider;
class SchoolApiService;

class VanListPoller : public QObject
{
    Q_OBJECT
public:
    using Arrived = std::function<void(std::vector<Json> vans)>;
    using Failed = std::function<void()>;

    VanListPoller(AuthProvider &auth, Arrived arrived, Failed failed, QObject *parent = nullptr);
    ~VanListPoller() override;

    // Sends the request with the access token of this moment; false, and nothing is sent,
    // without one. A fetch in flight is superseded.
    bool fetch();
    // Whether the newest fetch is still waiting for its reply.
    bool isFetching() const { return m_fetching; }

signals:
    // The newest fetch ended (handed on or failed).
    void fetchEnded();

private:
    QCoro::Task<> run(quint64 generation, QString token);

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    Arrived m_arrived;
    Failed m_failed;
    Generation m_generation;
    bool m_fetching = false;
};

} // namespace qb
