/*
 * Plays a bundled sound through the platform's sound output, one request at a time. Both public
 * entries go through play(), which holds the busy flag around playAssetAudio(); that in turn gets
 * a real file from ensureSoundFile() and runs the start, restart and stop pattern. Errors are
 * logged and end here, so a caller can await a sound without handling failures.
 */
#include "services/alert_sound_player.h"

#include "core/app_log.h"
#include "core/async.h"
#include "core/private_temp.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include <stdexcept>

namespace qb {

namespace {

// Shared by both sounds. Set in play() and cleared by its timer, so it outlasts the task that set
// it.
bool g_playing = false;
AlertSoundPlayer::Timing g_timing;

} // namespace

bool AlertSoundPlayer::isPlaying()
{
    return g_playing;
}

AlertSoundPlayer::Timing AlertSoundPlayer::timing()
{
    return g_timing;
}

void AlertSoundPlayer::setTiming(const Timing &value)
{
    g_timing = value;
}

QCoro::Task<> AlertSoundPlayer::playAlertSound()
{
    return play(QStringLiteral(":/assets/alert-sound.mp3"), QStringLiteral("alert-sound.mp3"));
}

QCoro::Task<> AlertSoundPlayer::playNotificationSound()
{
    return play(QStringLiteral(":/assets/notification-sound.mp3"), QStringLiteral("notification-sound.mp3"));
}

QCoro::Task<> AlertSoundPlayer::play(QString assetPath, QString fileName)
{
    // Tested and set before the first wait: of two requests at the same moment only the
    // first plays, whichever sound it asks for.
    if (g_playing)
        co_return;
    g_playing = true;
    try {
        co_await playAssetAudio(assetPath, fileName);
    } catch (...) {
        qCDebug(qb::appLog).noquote() << "Alert sound failed:" << describeException(std::current_exception());
    }
    // Runs after success and failure alike, otherwise one failed sound would silence all later
    // ones. With the default timing a full play keeps the flag for 1600 + 2500 + 4000 = 8100 ms,
    // and one that ends in the beep for about 4000 ms.
    QTimer::singleShot(g_timing.quietMs, QCoreApplication::instance(), [] { g_playing = false; });
}

QString AlertSoundPlayer::soundFilePath(const QString &fileName)
{
    const QString folder = privateTempFolder();
    if (folder.isEmpty())
        return {};
    return QDir::toNativeSeparators(QDir(folder).filePath(fileName));
}

QString AlertSoundPlayer::ensureSoundFile(const QString &assetPath, const QString &fileName)
{
    const QString path = soundFilePath(fileName);
    if (path.isEmpty())
        throw std::runtime_error("no private temporary folder");
    // A non-empty file from an earlier play is reused without comparing its content with the
    // asset.
    const QFileInfo existing(path);
    if (existing.isFile() && existing.size() > 0)
        return path;

    QFile asset(assetPath);
    if (!asset.open(QIODevice::ReadOnly))
        throw std::runtime_error("the sound asset is missing: " + assetPath.toStdString());
    const QByteArray bytes = asset.readAll();
    // QSaveFile puts the file in place on commit, so an interrupted write cannot leave a partial
    // file that the size test above would accept next time.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw std::runtime_error("the sound file cannot be written: " + out.errorString().toStdString());
    return path;
}

QCoro::Task<> AlertSoundPlayer::playAssetAudio(QString assetPath, QString fileName)
{
    QString path;
    try {
        path = ensureSoundFile(assetPath, fileName);
    } catch (...) {
        qCDebug(qb::appLog).noquote() << "Alert sound unavailable:" << describeException(std::current_exception());
    }
    // The output is looked up again after every wait: it is a process-wide facility that
    // can be replaced meanwhile.
    if (path.isEmpty() || !platform::soundOutput().play(path)) {
        platform::soundOutput().beep();
        co_return;
    }
    // Copied so that setTiming() during the first wait cannot change the second one.
    const Timing t = g_timing;
    co_await sleepFor(t.restartAfterMs);
    platform::soundOutput().stop();
    if (platform::soundOutput().play(path))
        co_await sleepFor(t.stopAfterMs);
    platform::soundOutput().stop();
}

} // namespace qb
