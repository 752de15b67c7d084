/*
 * Checks how the two alert sounds are played, against a fake platform that counts plays, stops and
 * beeps. The player keeps one busy flag for both sounds, and it outlives a test, so init() waits
 * for it to clear before it installs a new fake and deletes the copied sound files. Each test then
 * starts idle, with counters at zero and no copy on disk. The tests either await a sound to its
 * end or keep its task running while they ask for a second one, and read the result from the fake
 * and from the files.
 */
#include "services/alert_sound_player.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/settle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace qb;

namespace {

// Short times keep the tests quick. The quiet time is the longest because several checks read the
// flag after a sound has ended and must get there before it clears.
constexpr int kRestartMs = 40;
constexpr int kStopMs = 40;
constexpr int kQuietMs = 300;

// An asset that cannot be opened gives an empty array, so the size checks in assetsAreBundled()
// fail for it.
QByteArray asset(const QString &name)
{
    QFile f(QStringLiteral(":/assets/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hands on the player's own task. Any name other than "alert" means the notification sound, and
// fileOf() has to make the same choice for the expected paths to match.
QCoro::Task<> playByName(const QString &sound)
{
    return sound == QLatin1String("alert") ? AlertSoundPlayer::playAlertSound() : AlertSoundPlayer::playNotificationSound();
}

QString fileOf(const QString &sound)
{
    return AlertSoundPlayer::soundFilePath(sound == QLatin1String("alert") ? QStringLiteral("alert-sound.mp3")
                                                                          : QStringLiteral("notification-sound.mp3"));
}

} // namespace

class TestAlertSoundPlayer : public QObject
{
    Q_OBJECT

    test::FakePlatform m_fake{};

private slots:
    void initTestCase()
    {
        AlertSoundPlayer::setTiming({kRestartMs, kStopMs, kQuietMs});
    }

    void init()
    {
        // Let a flag left by the previous test clear first.
        QTRY_VERIFY_WITH_TIMEOUT(!AlertSoundPlayer::isPlaying(), 5000);
        // Replaced only after the wait above, so a sound left from the previous test cannot add to
        // the new counters.
        m_fake = test::installFakePlatform();
        QFile::remove(fileOf(QStringLiteral("alert")));
        QFile::remove(fileOf(QStringLiteral("notification")));
    }

    void assetsAreBundled()
    {
        QVERIFY(asset(QStringLiteral("alert-sound.mp3")).size() > 1000);
        QVERIFY(asset(QStringLiteral("notification-sound.mp3")).size() > 1000);
    }

    void playsStartsRestartsAndStops_data()
    {
        QTest::addColumn<QString>("sound");
        QTest::newRow("alert") << "alert";
        QTest::newRow("notification") << "notification";
    }
    void playsStartsRestartsAndStops()
    {
        QFETCH(QString, sound);
        test::awaitTask(playByName(sound));
        const QString file = fileOf(sound);
        // Played from the copy in the private temporary folder, twice from the beginning.
        QCOMPARE(m_fake.sound->played, (QStringList{file, file}));
        QCOMPARE(m_fake.sound->stops, 2);
        QCOMPARE(m_fake.sound->beeps, 0);
        QFile copy(file);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // The copy keeps the asset's file name, so that name leads back to the bundled bytes it
        // must equal.
        QCOMPARE(copy.readAll(), asset(QFileInfo(file).fileName()));
        // Looks at the folder that holds the copy: neither the group nor others may have read
        // permission on it.
        QCOMPARE(QFileInfo(QFileInfo(file).absolutePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        // Busy for the quiet time after the attempt, then free again.
        QVERIFY(AlertSoundPlayer::isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(!AlertSoundPlayer::isPlaying(), 3000);
    }

    // A second request while the first plays, within the quiet time after it, or after it.
    void oneFlagForBothSounds_data()
    {
        // "when" places the second request. A total of 2 plays means that it was dropped, 4 that
        // both sounds ran in full.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("when");
        QTest::addColumn<int>("plays"); // play() calls in all; each sound that plays makes two
        QTest::newRow("notification while an alert plays") << "alert" << "notification" << "playing" << 2;
        QTest::newRow("alert while a notification plays") << "notification" << "alert" << "playing" << 2;
        QTest::newRow("notification in the quiet time") << "alert" << "notification" << "quiet" << 2;
        QTest::newRow("same sound at the same moment") << "alert" << "alert" << "same moment" << 2;
        QTest::newRow("after the flag cleared") << "alert" << "notification" << "after" << 4;
    }
    void oneFlagForBothSounds()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, when);
        QFETCH(int, plays);
        // The task is kept and not awaited yet. The first play() has already been made when the
        // call returns, which the "playing" case relies on.
        auto running = playByName(first);
        if (when == QLatin1String("same moment")) {
            test::awaitTask(playByName(second));
        } else if (when == QLatin1String("playing")) {
            QVERIFY(m_fake.sound->played.size() == 1);
            test::awaitTask(playByName(second)); // dropped at once
            // Still 1 shows that the dropped request returned without waiting for the running
            // sound, whose restart would have made it 2.
            QCOMPARE(m_fake.sound->played.size(), 1);
        }
        // The quiet time begins when the attempt is over, so the first sound has to finish before
        // the "quiet" and "after" cases make their request.
        test::awaitTask(std::move(running));
        if (when == QLatin1String("quiet"))
            test::awaitTask(playByName(second));
        if (when == QLatin1String("after")) {
            QTRY_VERIFY_WITH_TIMEOUT(!AlertSoundPlayer::isPlaying(), 3000);
            test::awaitTask(playByName(second));
        }
        QCOMPARE(m_fake.sound->played.size(), plays);
        // The last file tells whose sound it was: the second one's when all 4 plays were made,
        // otherwise still the first's.
        QCOMPARE(m_fake.sound->played.constLast(), fileOf(plays == 4 ? second : first));
    }

    void systemSoundWhenNothingCanPlay()
    {
        m_fake.sound->canPlay = false;
        test::awaitTask(AlertSoundPlayer::playAlertSound());
        QCOMPARE(m_fake.sound->beeps, 1);
        QCOMPARE(m_fake.sound->played.size(), 1); // tried once, then the system sound
        QVERIFY(AlertSoundPlayer::isPlaying());
        // The flag holds for the quiet time after the attempt: a timer of half that time,
        // started now, still finds it set.
        bool heldMidway = false;
        QVERIFY(test::passTimersOf(kQuietMs / 2, [&heldMidway] { heldMidway = AlertSoundPlayer::isPlaying(); }));
        QVERIFY(heldMidway);
        QTRY_VERIFY_WITH_TIMEOUT(!AlertSoundPlayer::isPlaying(), 3000);
    }

    void emptyCopyIsReplacedAndAGoodOneReused()
    {
        const QString file = fileOf(QStringLiteral("notification"));
        {
            // The inner block closes the file before the player looks at it, leaving a copy that
            // exists with 0 bytes.
            QFile empty(file);
            QVERIFY(empty.open(QIODevice::WriteOnly));
        }
        test::awaitTask(AlertSoundPlayer::playNotificationSound());
        QCOMPARE(QFileInfo(file).size(), asset(QStringLiteral("notification-sound.mp3")).size());
        // Needed before the next request: while the flag is set it would be dropped, and the copy
        // would then stay unchanged for the wrong reason.
        QTRY_VERIFY_WITH_TIMEOUT(!AlertSoundPlayer::isPlaying(), 3000);

        // A non-empty copy is played as it is.
        {
            QFile own(file);
            QVERIFY(own.open(QIODevice::WriteOnly));
            // These 12 bytes differ from the real asset, so finding them again after playing
            // proves that the copy was not written anew.
            own.write("already here");
        }
        test::awaitTask(AlertSoundPlayer::playNotificationSound());
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("already here"));
    }
};

QB_TEST_MAIN(TestAlertSoundPlayer)
#include "test_alert_sound_player.moc"
