#pragma once
// What the session holder's tests share: fakes of the platform with a secure store that can fail
// per key, the loopback backend with the session routes, tokens with a chosen expiry, and one
// event log that records, in order, each request the backend received and each start or stop
// of the unread-count poll.

#include "context/auth_provider.h"
#include "support/await.h"
#include "support/fake_platform.h"
#include "support/loopback_backend.h"

#include <QSet>
#include <QTest>

#include <memory>

namespace qb::test {

// A fake secure store whose reads, writes or deletes fail for chosen keys only.
class FlakySecureStore : public FakeSecureStore
{
public:
    QSet<QString> failingReads;
    QSet<QString> failingWrites;
    QSet<QString> failingDeletes;

    QCoro::Task<std::optional<QString>> read(const QString &key) override
    {
        if (failingReads.contains(key))
            throw PlatformError(QStringLiteral("secure-storage"), QStringLiteral("read failed"));
        co_return co_await FakeSecureStore::read(key);
    }
    QCoro::Task<> write(const QString &key, const QString &value) override
    {
        if (failingWrites.contains(key))
            throw PlatformError(QStringLiteral("secure-storage"), QStringLiteral("write failed"));
        co_await FakeSecureStore::write(key, value);
    }
    QCoro::Task<> remove(const QString &key) override
    {
        if (failingDeletes.contains(key))
            throw PlatformError(QStringLiteral("secure-storage"), QStringLiteral("delete failed"));
        co_await FakeSecureStore::remove(key);
    }
};

inline const QString kUserKey = QStringLiteral("school_app_user");
inline const QString kAccessKey = QStringLiteral("school_app_access_token");
inline const QString kRefreshKey = QStringLiteral("school_app_refresh_token");
inline const QString kBioKey = QStringLiteral("bio_auth_token");
inline const QString kDeviceKey = QStringLiteral("quillbury_app_lock_device_id");
inline const QString kDeviceId = QStringLiteral("device-123");
// The plain mark of whether a session is kept in the secure store.
inline const QString kSessionKeptKey = QStringLiteral("session_kept");

inline QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// An unsigned token whose middle part is the given claims.
inline QString jwtWith(const QByteArray &claims)
{
    return QString::fromLatin1(base64Url(R"({"alg":"HS256","typ":"JWT"})") + '.' + base64Url(claims) + ".c2ln");
}

inline QString jwtExpiringIn(qint64 seconds, const QByteArray &subject = "7")
{
    const qint64 exp = platform::clock().now().toSecsSinceEpoch() + seconds;
    return jwtWith(R"({"sub":")" + subject + R"(","exp":)" + QByteArray::number(exp) + "}");
}

inline Json jsonOf(const char *text)
{
    auto value = parseJson(std::string_view(text));
    Q_ASSERT(value);
    return *value;
}

// A backend user object: a parent with two linked students unless told otherwise.
inline Json backendUser(const char *role = "parent", bool mustChange = false)
{
    Json user = jsonOf(R"({"id":7,"name":"Meera","school_name":"Green Vale",)"
                       R"("students":[{"id":"s1","name":"Kabir"},{"id":"s2","name":"Ira"}]})");
    user["role"] = role;
    user["must_change_password"] = mustChange;
    return user;
}

inline Json envelope(const Json &data)
{
    Json body = Json::object();
    body["success"] = true;
    body["data"] = data;
    return body;
}

inline Json sessionReply(const QString &access, const std::optional<QString> &refresh, const Json &user)
{
    Json data = Json::object();
    data["access_token"] = ss(access);
    if (refresh)
        data["refresh_token"] = ss(*refresh);
    data["user"] = user;
    return envelope(data);
}

inline Json statusReply(bool configured, bool setupRequired, bool biometric = false)
{
    Json data = Json::object();
    data["configured"] = configured;
    data["setup_required"] = setupRequired;
    data["biometric_enabled"] = biometric;
    return envelope(data);
}

struct SessionFixture
{
    FakePlatform fake{};
    FlakySecureStore *secure = nullptr;
    std::unique_ptr<LoopbackBackend> backend;
    // "GET /api/profile", "poll start <token>", "poll stop", in the order they happened.
    QStringList events;
    // Readable names for tokens in the event log.
    QHash<QString, QString> tokenNames;

    void setUp()
    {
        fake = installFakePlatform();
        auto store = std::make_unique<FlakySecureStore>();
        secure = store.get();
        fake.secureStore = store.get();
        platform::registerSecureStorage(std::move(store));
        secure->values.insert(kDeviceKey, kDeviceId);
        backend = std::make_unique<LoopbackBackend>();
        backend->useAsApi();
        events.clear();
        tokenNames.clear();
        QObject::connect(backend.get(), &LoopbackBackend::requestArrived, backend.get(), [this](int index) {
            const RecordedRequest &r = backend->requests().at(size_t(index));
            events << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
        });
    }

    QString name(const QString &token) const { return tokenNames.value(token, token); }
    QString tokenNamed(const QString &label) const { return tokenNames.key(label); }

    QString token(const QString &label, qint64 expiresIn = 3600)
    {
        const QString t = jwtExpiringIn(expiresIn, label.toUtf8());
        tokenNames.insert(t, label);
        return t;
    }

    // A session as an earlier sign-in leaves it: in the secure store, and marked as kept.
    void storeSession(const Json &user, const std::optional<QString> &access, const std::optional<QString> &refresh)
    {
        fake.preferences->values.insert(kSessionKeptKey, true);
        secure->values.insert(kUserKey, QString::fromStdString(dumpJson(AppUser::fromApi(user).toJson())));
        if (access)
            secure->values.insert(kAccessKey, *access);
        if (refresh)
            secure->values.insert(kRefreshKey, *refresh);
    }

    void onProfile(const Json &user, int status = 200)
    {
        Json data = Json::object();
        data["user"] = user;
        backend->on("GET", QStringLiteral("/api/profile"), CannedReply::json(status == 200 ? envelope(data) : user, status));
    }
    void onStatus(bool configured, bool setupRequired, bool biometric = false)
    {
        backend->on("GET", QStringLiteral("/api/auth/app-lock/status"),
                    CannedReply::json(statusReply(configured, setupRequired, biometric)));
    }
    void onStatusFailure() { backend->on("GET", QStringLiteral("/api/auth/app-lock/status"), CannedReply::json(Json::object(), 500)); }
    void onRefresh(const QString &access, const std::optional<QString> &refresh, const Json &user)
    {
        backend->on("POST", QStringLiteral("/api/auth/refresh"), CannedReply::json(sessionReply(access, refresh, user)));
    }
    void onRefreshFailure(int status)
    {
        backend->on("POST", QStringLiteral("/api/auth/refresh"),
                    status >= 500 ? CannedReply::text("<html>Bad gateway</html>", status)
                                  : CannedReply::json(jsonOf(R"({"message":"Invalid refresh token"})"), status));
    }

    NotificationPoll recordingPoll()
    {
        return NotificationPoll{[this](const QString &access) { events << QStringLiteral("poll start ") + name(access); },
                                [this] { events << QStringLiteral("poll stop"); }};
    }

    // A session holder whose restore has finished.
    std::unique_ptr<AuthProvider> restored(AppLifecycle *lifecycle = nullptr)
    {
        auto auth = std::make_unique<AuthProvider>(lifecycle);
        auth->setNotificationPoll(recordingPoll());
        if (!QTest::qWaitFor([&] { return !auth->isLoading(); }, 10000))
            qFatal("the session restore did not finish");
        return auth;
    }

    // Sets up a signed-in, unlocked session (open status, profile route in place).
    std::unique_ptr<AuthProvider> signedIn(AppLifecycle *lifecycle = nullptr, bool pinConfigured = false,
                                           const Json &user = backendUser())
    {
        storeSession(user, token(QStringLiteral("access")), token(QStringLiteral("refresh"), 86400));
        onStatus(pinConfigured, false);
        onProfile(user);
        auto auth = restored(lifecycle);
        backend->clearRequests();
        events.clear();
        return auth;
    }
};

// The text of a failed task, "ok" when it succeeded.
template <typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
        return QStringLiteral("ok");
    } catch (const AuthApiException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
}

} // namespace qb::test
