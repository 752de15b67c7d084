// Marking the home on a desktop that tries location with a replayed NMEA log: the parent's van
// screen runs on the real position facility, the log plays to its end while the screen is
// open, the receiver then stays silent, and "Detect & Save Current Location" still saves the
// log's last fix as the home at once. A log without a single fix gives the failure toast, and
// gives it without the long wait.
#include "screens/screen_fixture.h"

#include "platform/platform.h"
#include "screens/transport/parent_van_screen.h"
#include "services/map_tile_config.h"
#include "support/environment.h"
#include "support/settle.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"
#include "widgets/van_alert_coordinator.h"

#include <QGeoCoordinate>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTime>

#include <cmath>

using namespace qb;
using namespace qb::test;

namespace {

const QString kLive = QStringLiteral("/api/van/live/s1");
const QString kSaveLocation = QStringLiteral("/api/parent/location/save");
const QGeoCoordinate kStart(30.7359, 76.7751);

// One $GPRMC sentence; valid is the receiver's A (a fix) or V (no fix).
QByteArray rmcSentence(const QTime &at, const QGeoCoordinate &where, bool valid = true)
{
    const auto degreesMinutes = [](double value, int degreeDigits) {
        const double magnitude = std::abs(value);
        const int degrees = int(magnitude);
        const double minutes = (magnitude - degrees) * 60;
        return QStringLiteral("%1%2").arg(degrees, degreeDigits, 10, QLatin1Char('0')).arg(minutes, 8, 'f', 5, QLatin1Char('0'));
    };
    const QString body = QStringLiteral("GPRMC,%1,%2,%3,N,%4,E,12.5,0.0,191226,,,A")
                             .arg(at.toString(QStringLiteral("HHmmss.zzz")).left(9), valid ? QStringLiteral("A") : QStringLiteral("V"),
                                  degreesMinutes(where.latitude(), 2), degreesMinutes(where.longitude(), 3));
    quint8 sum = 0;
    for (const char c : body.toLatin1())
        sum ^= quint8(c);
    return "$" + body.toLatin1() + "*" + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + "\r\n";
}

// A short drive north, one sentence every 150 ms.
QString writeLog(const QTemporaryDir &dir, const QList<double> &metresNorth, bool valid)
{
    const QString path = dir.filePath(QStringLiteral("drive.nmea"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QTime at(8, 0);
    for (const double metres : metresNorth) {
        file.write(rmcSentence(at, kStart.atDistanceAndAzimuth(metres, 0), valid));
        at = at.addMSecs(150);
    }
    return path;
}

QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

} // namespace

class TestHomeFromReplay : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    QTemporaryDir m_dir;

    const RecordedRequest *homeSave() const
    {
        const RecordedRequest *found = nullptr;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.path == kSaveLocation && r.json().value("label", std::string()) == "Home")
                found = &r;
        return found;
    }

    // "/van" for a parent, on the real position facility fed by the log.
    ParentVanScreen *openOnLog(const QString &log)
    {
        qputenv("QUILLBURY_LOCATION_NMEA_FILE", QFile::encodeName(log));
        platform::registerGeolocation(real::makeGeolocation());
        f.auth = f.signedIn(nullptr, false, backendUser("parent"));
        if (!f.open(QStringLiteral("/van"), [this] { return VanScreen::create(*f.auth); }, QSize(1280, 720)))
            return nullptr;
        auto *screen = qobject_cast<ParentVanScreen *>(f.navigator->currentPage());
        if (!screen || !QTest::qWaitFor([screen] { return !screen->page()->isLoading(); }, 10000))
            return nullptr;
        return screen;
    }

private slots:
    void initTestCase()
    {
        // Qt Positioning offers its nmea plugin to no program it knows to be a test; this one
        // means to drive exactly that plugin.
        qunsetenv("QT_QTESTLIB_RUNNING");
    }

    void init()
    {
        f.setUp();
        VanAlertCoordinator::instance().reset();
        MapTileConfig::setOverride(QStringLiteral("file:///nowhere/"), QStringLiteral("file:///nowhere/"));
        f.backend->on("GET", kLive, CannedReply::json(envelope(Json{{"van", Json{{"plate_number", "PB 65"}}}})));
        f.backend->on("POST", kSaveLocation, CannedReply::json(envelope(Json::object())));
    }
    void cleanup()
    {
        f.tearDown();
        qunsetenv("QUILLBURY_LOCATION_NMEA_FILE");
        VanAlertCoordinator::instance().reset();
        MapTileConfig::setOverride({}, {});
    }

    void aFinishedReplayStillMarksTheHomeAtOnce()
    {
        const QList<double> drive{0, 40, 80, 120, 600};
        ParentVanScreen *screen = openOnLog(writeLog(m_dir, drive, true));
        QVERIFY(screen);
        // The open screen reports positions, so the log plays; its last fix is 600 m north.
        QSignalSpy fixes(&platform::geolocation(), &Geolocation::positionUpdated);
        const auto metresNorth = [](const GeoPosition &p) { return kStart.distanceTo(QGeoCoordinate(p.latitude, p.longitude)); };
        QTRY_VERIFY_WITH_TIMEOUT(!fixes.isEmpty() && metresNorth(fixes.last().at(0).value<GeoPosition>()) > 590, 10000);
        // Past the end: the receiver says nothing more, not even once the log's next sentence
        // (150 ms on) would have come.
        const qsizetype fixesSoFar = fixes.size();
        QVERIFY(passTimersOf(2 * 150));
        QCOMPARE(fixes.size(), fixesSoFar);

        QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("homeButton")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(homeSave(), 1000);
        const Json body = homeSave()->json();
        const QGeoCoordinate last = kStart.atDistanceAndAzimuth(600, 0);
        QVERIFY2(std::abs(body["latitude"].get<double>() - last.latitude()) < 1e-6, body.dump().c_str());
        QVERIFY2(std::abs(body["longitude"].get<double>() - last.longitude()) < 1e-6, body.dump().c_str());
        QTRY_COMPARE(toastText(), QStringLiteral("Home location saved"));
    }

    void aLogWithoutAFixFailsWithoutTheLongWait()
    {
        ParentVanScreen *screen = openOnLog(writeLog(m_dir, {0, 40, 80}, false));
        QVERIFY(screen);
        QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("homeButton")), Qt::LeftButton);
        // The first fix is given a few seconds, not a quarter of a minute.
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("Location detect failed: The current position is not available"), 8000);
        QVERIFY(!homeSave());
        QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("homeButton"))->isEnabled());
    }
};

QB_TEST_MAIN(TestHomeFromReplay)
#include "test_home_from_replay.moc"
