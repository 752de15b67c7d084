// The secure store on this platform: the Secret Service, from the app_keychain module
// (keychain_module.cpp), loaded at the store's first use. Without the module every call fails,
// and nothing is stored anywhere else.
#include "platform/keychain_module.h"
#include "platform/platform.h"

#include <memory>

namespace qb::real {
namespace {

class LazySecureStore final : public SecureStore
{
public:
    explicit LazySecureStore(QString service) : m_service(std::move(service)) {}

    QCoro::Task<std::optional<QString>> read(const QString &key) override { co_return co_await store().read(key); }
    QCoro::Task<> write(const QString &key, const QString &value) override { co_await store().write(key, value); }
    QCoro::Task<> remove(const QString &key) override { co_await store().remove(key); }

private:
    SecureStore &store()
    {
        if (!m_tried) {
            m_tried = true;
            if (const auto make = moduleFunction<qb_keychain_make_store>())
                m_store.reset(make(m_service));
        }
        if (!m_store)
            throw PlatformError(QStringLiteral("secure-storage"), QStringLiteral("The secure store module is missing"));
        return *m_store;
    }

    QString m_service;
    std::unique_ptr<SecureStore> m_store;
    bool m_tried = false;
};

} // namespace

std::unique_ptr<SecureStore> makeSecureStore(const QString &service)
{
    return std::make_unique<LazySecureStore>(service);
}

} // namespace qb::real
