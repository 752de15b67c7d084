/*
 * Runs the event loop until queued events, a timer interval or network replies have passed,
 * returning false when the time limit comes first.
 */
#include "support/settle.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>

namespace qb::test {

bool drainEvents(int rounds, int timeoutMs)
{
    // What handlers post during one round is delivered by the next, so chained queued calls need
    // several rounds.
    for (int round = 0; round < rounds; ++round) {
        bool reached = false;
        // A queued call is delivered after every event posted before it.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
        if (!QTest::qWaitFor([&reached] { return reached; }, timeoutMs))
            return false;
    }
    return true;
}

bool passTimersOf(int intervalMs, const std::function<void()> &atThatMoment, int slackMs)
{
    // Coarse Qt timers may fire 5% late, hence the margin: 2000 waits 2101 ms.
    const int wait = intervalMs >= 2000 ? intervalMs + intervalMs / 20 + 1 : intervalMs;
    bool fired = false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        fired = true;
        if (atThatMoment)
            atThatMoment();
    });
    timer.start(wait);
    return QTest::qWaitFor([&fired] { return fired; }, wait + slackMs);
}

bool repliesHandled(int timeoutMs)
{
    // A finished reply counts until deleted; only those in the application's object tree are seen.
    const bool quiet = QTest::qWaitFor(
        [] { return QCoreApplication::instance()->findChildren<QNetworkReply *>().isEmpty(); }, timeoutMs);
    return quiet && drainEvents();
}

} // namespace qb::test
