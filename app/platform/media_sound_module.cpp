// The app_media_sound module: in-process sound through Qt Multimedia, loaded by the app at the
// first sound (see real_notify_sound.cpp), so the media stack is not mapped at start.
#include "platform/media_sound_module.h"

#include "platform/platform.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace {

// Qt Multimedia's own words when no sound server answers ("PulseAudioService:
// pa_context_connect() failed"), which it prints at its first look for a device: held back while
// that look runs, and said once in the app's words instead.
QtMessageHandler g_previousHandler = nullptr;
bool g_serverSilent = false;

void holdBackSoundServerMessages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.startsWith(QLatin1String("PulseAudioService:"))) {
        g_serverSilent = true;
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// Whether the system has a sound output; the first look says once when sounds are off because
// no sound server answered.
bool hasAudioOutput()
{
    static bool looked = false;
    if (looked)
        return !QMediaDevices::defaultAudioOutput().isNull();
    looked = true;
    g_previousHandler = qInstallMessageHandler(holdBackSoundServerMessages);
    const bool found = !QMediaDevices::defaultAudioOutput().isNull();
    qInstallMessageHandler(g_previousHandler);
    if (!found && g_serverSilent)
        qWarning("Sounds are off: no sound server answered, so alerts sound the system beep instead.");
    return found;
}

class MediaSound final : public qb::SoundOutput
{
public:
    bool play(const QString &filePath) override
    {
        if (!hasAudioOutput())
            return false;
        if (!m_player) {
            m_player = new QMediaPlayer(qApp);
            m_output = new QAudioOutput(m_player);
            m_output->setVolume(1.0f);
            m_player->setAudioOutput(m_output);
            // A file that turns out not to play (no decoder, a damaged file) is announced with
            // the system sound instead, once for each attempt.
            QObject::connect(m_player, &QMediaPlayer::errorOccurred, m_player, [this] {
                if (!m_failed) {
                    m_failed = true;
                    QApplication::beep();
                }
            });
        }
        const QUrl source = QUrl::fromLocalFile(filePath);
        if (m_player->source() != source) {
            m_failed = false;
            m_player->setSource(source);
        }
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
    bool m_failed = false;
};

} // namespace

QB_MODULE_FUNCTION qb::SoundOutput *qb_make_media_sound()
{
    return new MediaSound;
}
