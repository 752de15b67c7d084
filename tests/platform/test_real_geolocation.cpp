// The real position facility of this platform (Qt Positioning), fed by an NMEA receiver replayed
// from a file, the way the program is tried without a location service: the installed nmea
// plugin reads the sentences at their own pace, and the facility must answer the current
// position, count the service as on, and stream only moves of 10 metres or more.
#include "platform/platform.h"
#include "support/await.h"
#include "support/environment.h"

#include <QGeoCoordinate>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include <memory>

using namespace qb;

namespace {

const QGeoCoordinate kStart(30.7359, 76.7751);

// One $GPRMC sentence for a fix at at, with its checksum.
QByteArray rmcSentence(const QTime &at, const QGeoCoordinate &where)
{
    const auto degreesMinutes = [](double value, int degreeDigits) {
        const double magnitude = std::abs(value);
        const int degrees = int(magnitude);
        const double minutes = (magnitude - degrees) * 60;
        return QStringLiteral("%1%2").arg(degrees, degreeDigits, 10, QLatin1Char('0')).arg(minutes, 8, 'f', 5, QLatin1Char('0'));
    };
    const QString body = QStringLiteral("GPRMC,%1,A,%2,%3,%4,%5,12.5,0.0,191226,,,A")
                             .arg(at.toString(QStringLiteral("HHmmss.zzz")).left(9), degreesMinutes(where.latitude(), 2),
                                  where.latitude() < 0 ? QStringLiteral("S") : QStringLiteral("N"),
                                  degreesMinutes(where.longitude(), 3), where.longitude() < 0 ? QStringLiteral("W") : QStringLiteral("E"));
    quint8 sum = 0;
    for (const char c : body.toLatin1())
        sum ^= quint8(c);
    return "$" + body.toLatin1() + "*" + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + "\r\n";
}

// A receiver's file: one fix every 150 ms, each the given distance north of the start.
QString writeFeed(const QTemporaryDir &dir, const QList<double> &metresNorth)
{
    const QString path = dir.filePath(QStringLiteral("feed.nmea"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QTime at(8, 0);
    for (const double metres : metresNorth) {
        file.write(rmcSentence(at, kStart.atDistanceAndAzimuth(metres, 0)));
        at = at.addMSecs(150);
    }
    return path;
}

double metresNorthOf(const GeoPosition &p) { return kStart.distanceTo(QGeoCoordinate(p.latitude, p.longitude)); }

} // namespace

class RealGeolocationTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Qt Positioning offers no plugin marked untestable (the system's, the nmea one) to a
        // program it knows to be a test; this one means to drive exactly those.
        qunsetenv("QT_QTESTLIB_RUNNING");
    }

    void cleanup() { qunsetenv("QUILLBURY_LOCATION_NMEA_FILE"); }

    void currentPositionIsTheReceiversFix()
    {
        QTemporaryDir dir;
        qputenv("QUILLBURY_LOCATION_NMEA_FILE", QFile::encodeName(writeFeed(dir, {0, 40, 80})));
        const std::unique_ptr<Geolocation> geolocation = real::makeGeolocation();

        QVERIFY(test::awaitTask(geolocation->isServiceEnabled()));
        QCOMPARE(test::awaitTask(geolocation->checkPermission()), LocationPermission::whileInUse);
        QCOMPARE(test::awaitTask(geolocation->requestPermission()), LocationPermission::whileInUse);
        const GeoPosition position = test::awaitTask(geolocation->currentPosition());
        QVERIFY2(metresNorthOf(position) < 1, qPrintable(QString::number(metresNorthOf(position))));
        QVERIFY(position.timestamp.isValid());
    }

    void streamReportsMovesOfTenMetres_data()
    {
        QTest::addColumn<QList<double>>("feed");
        QTest::addColumn<QList<double>>("reported");
        // Each feed ends with a far fix, so its arrival says the whole feed was read.
        QTest::newRow("every move of 10 m or more") << QList<double>{0, 12, 24, 500} << QList<double>{0, 12, 24, 500};
        QTest::newRow("small moves are dropped") << QList<double>{0, 4, 9, 30, 500} << QList<double>{0, 30, 500};
        QTest::newRow("measured from the last reported fix") << QList<double>{0, 6, 12, 18, 500} << QList<double>{0, 12, 500};
        QTest::newRow("standing still") << QList<double>{0, 0, 0, 500} << QList<double>{0, 500};
    }
    void streamReportsMovesOfTenMetres()
    {
        QFETCH(QList<double>, feed);
        QFETCH(QList<double>, reported);
        QTemporaryDir dir;
        qputenv("QUILLBURY_LOCATION_NMEA_FILE", QFile::encodeName(writeFeed(dir, feed)));
        const std::unique_ptr<Geolocation> geolocation = real::makeGeolocation();
        QSignalSpy updates(geolocation.get(), &Geolocation::positionUpdated);

        geolocation->startUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(!updates.isEmpty() && metresNorthOf(updates.last().at(0).value<GeoPosition>()) > 400, 10000);
        geolocation->stopUpdates();

        QList<double> got;
        for (const QList<QVariant> &update : std::as_const(updates))
            got << std::round(metresNorthOf(update.at(0).value<GeoPosition>()));
        QCOMPARE(got, reported);
    }

    void noSourceWithoutAFeedCountsAsServiceOff()
    {
        // A feed file that cannot be read gives no source: the service counts as off and no
        // position can be had.
        qputenv("QUILLBURY_LOCATION_NMEA_FILE", "/nonexistent/feed.nmea");
        const std::unique_ptr<Geolocation> geolocation = real::makeGeolocation();
        QVERIFY(!test::awaitTask(geolocation->isServiceEnabled()));
        QVERIFY_THROWS_EXCEPTION(PlatformError, test::awaitTask(geolocation->currentPosition()));
    }
};

QB_TEST_MAIN(RealGeolocationTest)
#include "test_real_geolocation.moc"
