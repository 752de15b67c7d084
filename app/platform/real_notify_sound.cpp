// Desktop notifications through the freedesktop notification service, and in-process sound
// (played by the app_media_sound module, loaded at the first sound).
#include "platform/media_sound_module.h"
#include "platform/platform.h"

#include <qcoro/qcorodbuspendingreply.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDebug>
#include <QHash>
#include <QList>
#include <QPointer>

namespace qb::real {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The action a click on the notification itself invokes; servers show it as no button.
const QString kClickAction = QStringLiteral("default");
// Notifications the server never reports closed are forgotten beyond this many.
constexpr int kRememberedNotifications = 64;

QDBusMessage notificationsCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

class DbusNotifier final : public DesktopNotifier
{
    Q_OBJECT
public:
    DbusNotifier()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(onActionInvoked(uint, QString)));
        bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
    }

    // Asks the server for its capabilities: true when a notification server answers.
    QCoro::Task<bool> initialise(const QString &appName) override
    {
        m_appName = appName;
        QPointer<DbusNotifier> self(this);
        QDBusPendingReply<QStringList> pending =
            QDBusConnection::sessionBus().asyncCall(notificationsCall(QStringLiteral("GetCapabilities")));
        const QDBusPendingReply<QStringList> reply = co_await pending;
        if (!self)
            co_return false;
        co_return !reply.isError();
    }

    // Title, body, not silent (no "suppress-sound" hint), and the click action. True when the
    // server took the notification.
    QCoro::Task<bool> show(const QString &title, const QString &body, const QString &payload) override
    {
        QDBusMessage call = notificationsCall(QStringLiteral("Notify"));
        QVariantMap hints;
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
        const QStringList actions{kClickAction, QStringLiteral("Open")};
        call << (m_appName.isEmpty() ? QStringLiteral("Quillbury") : m_appName) << 0u << QString() << title << body
             << actions << hints << -1;
        QPointer<DbusNotifier> self(this);
        QDBusPendingReply<uint> pending = QDBusConnection::sessionBus().asyncCall(call);
        const QDBusPendingReply<uint> reply = co_await pending;
        if (!self || reply.isError())
            co_return false;
        remember(reply.value(), payload);
        co_return true;
    }

private slots:
    void onActionInvoked(uint id, const QString &action)
    {
        const auto it = m_payloads.constFind(id);
        if (it == m_payloads.constEnd())
            return; // not one of ours
        const QString payload = *it;
        if (action == kClickAction)
            emit clicked(payload);
    }

    void onClosed(uint id, uint reason)
    {
        Q_UNUSED(reason);
        m_payloads.remove(id);
        m_order.removeOne(id);
    }

private:
    void remember(uint id, const QString &payload)
    {
        m_payloads.insert(id, payload);
        m_order.removeOne(id);
        m_order.append(id);
        while (m_order.size() > kRememberedNotifications)
            m_payloads.remove(m_order.takeFirst());
    }

    QString m_appName;
    QHash<uint, QString> m_payloads;
    QList<uint> m_order;
};

// Sound through Qt Multimedia. The media stack maps some twenty libraries (the sound server's
// client, decoders) that no first screen needs, so it lives in a module of its own
// (app_media_sound, beside the app library), loaded at the first sound. Without the module
// every sound is the system beep.
class LazyMediaSound final : public SoundOutput
{
public:
    bool play(const QString &filePath) override
    {
        SoundOutput *media = load();
        return media && media->play(filePath);
    }

    void stop() override
    {
        if (m_media)
            m_media->stop();
    }

    void beep() override { QApplication::beep(); }

private:
    SoundOutput *load()
    {
        if (m_tried)
            return m_media.get();
        m_tried = true;
        if (const auto make = moduleFunction<qb_make_media_sound>())
            m_media.reset(make());
        return m_media.get();
    }

    std::unique_ptr<SoundOutput> m_media;
    bool m_tried = false;
};

} // namespace

std::unique_ptr<DesktopNotifier> makeDesktopNotifier() { return std::make_unique<DbusNotifier>(); }
std::unique_ptr<SoundOutput> makeSoundOutput() { return std::make_unique<LazyMediaSound>(); }

} // namespace qb::real

#include "real_notify_sound.moc"
