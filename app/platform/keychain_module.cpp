// The secure store on this platform, in a module of its own that the app loads at its first
// use (real_keychain.cpp): the Secret Service through QtKeychain. The insecure fallback is
// never used, so a failure means the value is stored nowhere. QtKeychain brings libsecret and
// GLib's object and I/O libraries, which the first frame does not need.
#include "platform/keychain_module.h"

#include "platform/platform.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <memory>

namespace qb::real {
namespace {

// The job is deleted only after the coroutine has read its result. An auto-deleting job can be
// destroyed before the queued "finished" reaches the awaiting coroutine (whoever flushes
// deferred deletes first wins), which leaves the coroutine waiting for ever.
struct LaterDelete
{
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};
template <typename J>
using JobPtr = std::unique_ptr<J, LaterDelete>;

class KeychainStore final : public SecureStore
{
public:
    explicit KeychainStore(QString service) : m_service(std::move(service)) {}

    QCoro::Task<std::optional<QString>> read(const QString &key) override
    {
        JobPtr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(m_service));
        prepare(job.get(), key);
        job->start();
        co_await qCoro(job.get(), &QKeychain::Job::finished);
        if (job->error() == QKeychain::EntryNotFound)
            co_return std::nullopt;
        if (job->error() != QKeychain::NoError)
            throw PlatformError(QStringLiteral("secure-storage"), job->errorString());
        co_return job->textData();
    }

    QCoro::Task<> write(const QString &key, const QString &value) override
    {
        JobPtr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(m_service));
        prepare(job.get(), key);
        job->setTextData(value);
        job->start();
        co_await qCoro(job.get(), &QKeychain::Job::finished);
        if (job->error() != QKeychain::NoError)
            throw PlatformError(QStringLiteral("secure-storage"), job->errorString());
    }

    QCoro::Task<> remove(const QString &key) override
    {
        JobPtr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(m_service));
        prepare(job.get(), key);
        job->start();
        co_await qCoro(job.get(), &QKeychain::Job::finished);
        if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
            throw PlatformError(QStringLiteral("secure-storage"), job->errorString());
    }

private:
    static void prepare(QKeychain::Job *job, const QString &key)
    {
        job->setAutoDelete(false);
        job->setInsecureFallback(false);
        job->setKey(key);
    }

    QString m_service;
};

} // namespace

} // namespace qb::real

qb::SecureStore *qb_keychain_make_store(const QString &service)
{
    return new qb::real::KeychainStore(service);
}
