// Desktop notifications through the freedesktop notification service, and in-process sound.
#include "platform/platform.h"

#include <qcoro/qcorodbuspendingreply.h>

#include <QApplication>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusPendingReply>
#include <QHash>
#include <QMediaPlayer>
#include <QUrl>

namespace qb::real {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kOpenAction = QStringLiteral("default");

class DbusNotifier final : public DesktopNotifier
{
public:
    DbusNotifier()
    {
        QDBusConnection::sessionBus().connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                                              SLOT(onActionInvoked(uint, QString)));
        QDBusConnection::sessionBus().connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                                              SLOT(onClosed(uint, uint)));
    }

    QCoro::Task<bool> initialise(const QString &appName) override
    {
        m_appName = appName;
        co_return QDBusConnection::sessionBus().isConnected();
    }

    QCoro::Task<bool> show(const QString &title, const QString &body, const QString &payload) override
    {
        QDBusInterface iface(kService, kPath, kInterface, QDBusConnection::sessionBus());
        if (!iface.isValid())
            co_return false;
        QVariantMap hints;
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
        QDBusPendingReply<uint> reply = iface.asyncCall(QStringLiteral("Notify"), m_appName, 0u, QString(), title, body,
                                                        QStringList{kOpenAction, QStringLiteral("Open")}, hints, -1);
        co_await reply;
        if (reply.isError())
            co_return false;
        m_payloads.insert(reply.value(), payload);
        co_return true;
    }

private:
    Q_OBJECT
private slots:
    void onActionInvoked(uint id, const QString &action)
    {
        if (!m_payloads.contains(id))
            return; // not one of ours
        const QString payload = m_payloads.take(id);
        if (action == kOpenAction)
            emit clicked(payload);
    }
    void onClosed(uint id, uint) { m_payloads.remove(id); }

private:
    QString m_appName;
    QHash<uint, QString> m_payloads;
};

class MediaSound final : public SoundOutput
{
public:
    bool play(const QString &filePath) override
    {
        if (!m_player) {
            m_player = new QMediaPlayer(qApp);
            m_output = new QAudioOutput(m_player);
            m_player->setAudioOutput(m_output);
        }
        if (m_output->device().isNull())
            return false;
        m_player->stop();
        m_player->setSource(QUrl::fromLocalFile(filePath));
        m_player->setPosition(0);
        m_player->play();
        return m_player->error() == QMediaPlayer::NoError;
    }

    void stop() override
    {
        if (m_player)
            m_player->stop();
    }

    void beep() override { QApplication::beep(); }

private:
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
};

} // namespace

std::unique_ptr<DesktopNotifier> makeDesktopNotifier() { return std::make_unique<DbusNotifier>(); }
std::unique_ptr<SoundOutput> makeSoundOutput() { return std::make_unique<MediaSound>(); }

} // namespace qb::real

#include "real_notify_sound.moc"
