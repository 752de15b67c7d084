#pragma once
// The app's two short sounds: the alert sound (a van arrival rejected by a parent) and the
// notification sound (new unread items). A sound starts, restarts from the beginning after
// 1.6 seconds and stops 2.5 seconds later, played in-process; when it cannot be played the
// system's alert sound stands in. One busy flag, shared by both sounds, drops every request
// made while a sound plays and for 4 seconds after it.

#include <qcoro/qcorotask.h>

#include <QString>

namespace qb {

class AlertSoundPlayer
{
public:
    AlertSoundPlayer() = delete;

    // Never fail; complete when the play attempt has ended (the busy flag clears later).
    static QCoro::Task<> playAlertSound();
    static QCoro::Task<> playNotificationSound();

    // The busy flag.
    static bool isPlaying();

    // The pattern's timing; tests shorten it.
    struct Timing
    {
        int restartAfterMs = 1600; // the sound restarts from the beginning
        int stopAfterMs = 2500;    // after the restart, the sound is cut off
        int quietMs = 4000;        // after the attempt, the flag stays set this long
    };
    static Timing timing();
    static void setTiming(const Timing &value);

    // Where the sound file of an asset is kept: the private temporary folder and fileName.
    // Empty when that folder cannot be made.
    static QString soundFilePath(const QString &fileName);

private:
    static QCoro::Task<> play(QString assetPath, QString fileName);
    // The sound file, written from the asset when it is missing or empty. Throws when it
    // cannot be had.
    static QString ensureSoundFile(const QString &assetPath, const QString &fileName);
    static QCoro::Task<> playAssetAudio(QString assetPath, QString fileName);
};

} // namespace qb
