// The app_location module: positions through Qt Positioning, loaded by the app at the first
// question about the position (see real_desktop.cpp), so Qt Positioning is not mapped at start.
#include "platform/location_module.h"

#include "platform/platform.h"

#include <qcoro/qcorotimer.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

using namespace qb;

// Positions from Qt Positioning: the system's location service (GeoClue2), or, when the setting
// names one, an NMEA file replayed as if a receiver sent it (QUILLBURY_LOCATION_NMEA_FILE, else
// nmea_file= under [location] in settings.ini), for trying the app without a location service.
// The service counts as off without a source or after a ClosedError; an AccessError means the
// permission is denied. The position stream reports moves of 10 metres or more.
class QtGeolocation final : public Geolocation
{
public:
    static constexpr double kStreamFilterMetres = 10;
    static constexpr qint64 kFreshSeconds = 30;
    // How long a newer fix is awaited when an older one is known, and the first fix when none is.
    static constexpr int kNewerFixWaitMs = 400;
    static constexpr int kFirstFixWaitMs = 5000;

    QCoro::Task<bool> isServiceEnabled() override { co_return source() != nullptr && m_error != QGeoPositionInfoSource::ClosedError; }
    QCoro::Task<LocationPermission> checkPermission() override
    {
        if (!source())
            co_return LocationPermission::denied;
        co_return m_error == QGeoPositionInfoSource::AccessError ? LocationPermission::denied : LocationPermission::whileInUse;
    }
    // A desktop asks nobody: the answer is what the service says now.
    QCoro::Task<LocationPermission> requestPermission() override { co_return co_await checkPermission(); }

    // The newest fix there is. A fix younger than 30 s answers at once; otherwise the source is
    // asked for one, and when nothing newer comes soon (a replay that has ended, a receiver that
    // fell silent) its last fix is the position, however old. Only a source that never had a fix
    // fails, once its first answer is overdue.
    QCoro::Task<GeoPosition> currentPosition() override
    {
        if (!source())
            throw PlatformError(QStringLiteral("location"), QStringLiteral("Location services are not available"));
        QPointer<QGeoPositionInfoSource> watched = m_source;
        const QGeoPositionInfo known = watched->lastKnownPosition();
        if (known.isValid() && known.timestamp().isValid() && known.timestamp().secsTo(QDateTime::currentDateTime()) < kFreshSeconds)
            co_return toPosition(known);
        // Either a position, an error or the deadline ends the wait. Both signals are watched
        // before the request: a replayed feed answers it at once, from inside requestUpdate.
        QGeoPositionInfo info;
        bool failed = false;
        auto c1 = connect(watched, &QGeoPositionInfoSource::positionUpdated, this, [&](const QGeoPositionInfo &i) { info = i; });
        auto c2 = connect(watched, &QGeoPositionInfoSource::errorOccurred, this, [&](QGeoPositionInfoSource::Error) { failed = true; });
        const int waitMs = known.isValid() ? kNewerFixWaitMs : kFirstFixWaitMs;
        watched->requestUpdate(waitMs);
        QElapsedTimer waited;
        waited.start();
        while (!info.isValid() && !failed && watched && waited.elapsed() < waitMs) {
            QTimer pause;
            pause.setSingleShot(true);
            pause.start(50);
            co_await pause;
        }
        disconnect(c1);
        disconnect(c2);
        if (info.isValid())
            co_return toPosition(info);
        const QGeoPositionInfo last = watched ? watched->lastKnownPosition() : QGeoPositionInfo();
        if (last.isValid())
            co_return toPosition(last);
        throw PlatformError(QStringLiteral("location"), QStringLiteral("The current position is not available"));
    }

    void startUpdates() override
    {
        m_streaming = true;
        m_lastStreamed = {};
        if (source())
            m_source->startUpdates();
    }
    void stopUpdates() override
    {
        m_streaming = false;
        // Nothing to stop before the first use.
        if (m_source)
            m_source->stopUpdates();
    }

private:
    static QString nmeaReplayFile()
    {
        const QString fromEnvironment = qEnvironmentVariable("QUILLBURY_LOCATION_NMEA_FILE").trimmed();
        if (!fromEnvironment.isEmpty())
            return fromEnvironment;
        const QSettings settings(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("settings.ini")),
                                 QSettings::IniFormat);
        return settings.value(QStringLiteral("location/nmea_file")).toString().trimmed();
    }

    // The position source, created on first use: creating it loads the positioning plugins and
    // connects to the location service, which no first screen needs.
    QGeoPositionInfoSource *source()
    {
        if (!m_sourceTried) {
            m_sourceTried = true;
            const QString replay = nmeaReplayFile();
            if (!replay.isEmpty()) {
                const QVariantMap parameters{{QStringLiteral("nmea.source"), QUrl::fromLocalFile(replay).toString()}};
                m_source = QGeoPositionInfoSource::createSource(QStringLiteral("nmea"), parameters, this);
            } else {
                m_source = QGeoPositionInfoSource::createDefaultSource(this);
            }
            if (m_source) {
                m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
                connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) { m_error = error; });
                connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo &info) { streamed(info); });
            }
        }
        return m_source;
    }

    void streamed(const QGeoPositionInfo &info)
    {
        if (!m_streaming || !info.isValid())
            return;
        m_error = QGeoPositionInfoSource::NoError;
        if (m_lastStreamed.isValid() && m_lastStreamed.distanceTo(info.coordinate()) < kStreamFilterMetres)
            return;
        m_lastStreamed = info.coordinate();
        emit positionUpdated(toPosition(info));
    }

    static GeoPosition toPosition(const QGeoPositionInfo &info)
    {
        GeoPosition p;
        p.latitude = info.coordinate().latitude();
        p.longitude = info.coordinate().longitude();
        p.accuracy = info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)
            ? info.attribute(QGeoPositionInfo::HorizontalAccuracy) : 0.0;
        p.timestamp = info.timestamp();
        return p;
    }

    QGeoPositionInfoSource *m_source = nullptr;
    bool m_sourceTried = false;
    bool m_streaming = false;
    QGeoCoordinate m_lastStreamed;
    QGeoPositionInfoSource::Error m_error = QGeoPositionInfoSource::NoError;
};

} // namespace

QB_MODULE_FUNCTION qb::Geolocation *qb_make_geolocation()
{
    return new QtGeolocation;
}
