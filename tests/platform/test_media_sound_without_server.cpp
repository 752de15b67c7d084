// The sound module on a machine where no sound server answers: a sound does not play (the
// caller beeps instead), the terminal shows the app's one line saying why, once, and not Qt
// Multimedia's own "PulseAudioService: pa_context_connect() failed".
#include "platform/media_sound_module.h"
#include "platform/platform.h"
#include "support/environment.h"

#include <QtTest>

#include <memory>

using namespace qb;

class MediaSoundWithoutServerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A server address where none listens, set before Qt Multimedia first looks for one.
        qputenv("PULSE_SERVER", "unix:/nonexistent/quillbury-test-pulse");
    }

    void soundsAreOffSaidOnceInTheAppsWords()
    {
        const auto make = moduleFunction<qb_make_media_sound>();
        QVERIFY(make);
        const std::unique_ptr<SoundOutput> sound(make());
        QVERIFY(sound);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^PulseAudioService")));
        QTest::ignoreMessage(QtWarningMsg, "Sounds are off: no sound server answered, so alerts sound the system beep instead.");
        QVERIFY(!sound->play(QStringLiteral("van_alert.wav")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^Sounds are off")));
        QVERIFY(!sound->play(QStringLiteral("van_alert.wav")));
    }
};

QB_TEST_MAIN(MediaSoundWithoutServerTest)
#include "test_media_sound_without_server.moc"
