// The bundled sounds decode with the media stack the app plays them with (the project's
// install step brings the MP3 decoder).
#include "services/alert_sound_player.h"
#include "support/environment.h"

#include <QAudioDecoder>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

class TestSoundAssets : public QObject
{
    Q_OBJECT

private slots:
    void decodes_data()
    {
        QTest::addColumn<QString>("asset");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        // Each fits inside the 1.6-second restart of the play pattern.
        QTest::newRow("alert") << "alert-sound.mp3" << 1000 << 1600;
        QTest::newRow("notification") << "notification-sound.mp3" << 500 << 1600;
    }
    void decodes()
    {
        QFETCH(QString, asset);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        QTemporaryDir dir;
        const QString path = dir.filePath(asset);
        QVERIFY(QFile::copy(QStringLiteral(":/assets/") + asset, path));

        // Decoded to the end by the same media stack that plays it.
        QAudioDecoder decoder;
        qint64 decodedUs = 0;
        bool finished = false;
        connect(&decoder, &QAudioDecoder::bufferReady, this, [&] { decodedUs += decoder.read().duration(); });
        connect(&decoder, &QAudioDecoder::finished, this, [&] { finished = true; });
        decoder.setSource(QUrl::fromLocalFile(path));
        decoder.start();
        QTRY_VERIFY_WITH_TIMEOUT(finished || decoder.error() != QAudioDecoder::NoError, 10000);
        QVERIFY2(decoder.error() == QAudioDecoder::NoError, qPrintable(decoder.errorString()));
        const qint64 ms = decodedUs / 1000;
        QVERIFY2(ms >= minMs && ms <= maxMs, qPrintable(QString::number(ms)));
    }
};

QB_TEST_MAIN(TestSoundAssets)
#include "test_sound_assets.moc"
