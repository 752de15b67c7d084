#pragma once
// The parent's own position, reported to the backend while the parent's van view is open: the
// current position once reports start, then every move the position stream reports and, every
// 35 seconds, the last position (or a freshly asked one). Successful reports are at least 20
// seconds apart; a report that is too early, or one asked while another is being sent, is not
// sent. Without the permission nothing is set up, and a tick sends nothing.

#include "widgets/tile_map_view.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace qb {

class SaveRoutine;
class SchoolApiService;

// Whether positions may be read, with the three refusals of the platform's location service;
// each refusal is toasted when showMessage is set and shown is still there.
QCoro::Task<bool> ensureLocationPermission(bool showMessage, QPointer<const QObject> shown);

class ParentPositionReporter : public QObject
{
    Q_OBJECT
public:
    // activeStudent: the student the signed-in parent has chosen now; reports for another
    // student stop at their next step.
    ParentPositionReporter(std::shared_ptr<SchoolApiService> api, std::function<QString()> activeStudent, QObject *parent = nullptr);
    ~ParentPositionReporter() override;

    static constexpr int kReportEveryMs = 35000;
    // Successful reports are at least this far apart.
    static constexpr qint64 kReportGapMs = 20000;

    // Starts the reports for token and student, unless they run (or are being set up) for
    // exactly those already.
    void start(const QString &token, const QString &studentId);
    // Ends them: no subscription, no timer, nothing remembered.
    void stop();
    // What the 35-second timer does.
    void tick();

    const QTimer &timer() const { return m_timer; }
    // Whether the position stream is subscribed.
    bool isFollowingPosition() const { return bool(m_subscription); }

signals:
    // A report was sent (successfully or not) or found not due.
    void reportEnded();

private:
    QCoro::Task<> setUp(quint64 run);
    QCoro::Task<> reportOnTick(quint64 run);
    QCoro::Task<> send(GeoPoint position);

    std::shared_ptr<SchoolApiService> m_api;
    std::function<QString()> m_activeStudent;
    QString m_token;
    QString m_student;
    quint64 m_run = 0;
    bool m_starting = false;
    SaveRoutine *m_sending = nullptr; // the report in flight
    bool m_active = false;
    std::optional<qint64> m_lastReportAt;
    std::optional<GeoPoint> m_lastPosition;
    QMetaObject::Connection m_subscription;
    QTimer m_timer;
};

} // namespace qb
