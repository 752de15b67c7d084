#pragma once
// The home page's background work while it is shown: the check for van arrivals a parent
// rejected (500 ms after the page is first shown, then every 5 seconds, and on every return
// to the foreground), the once-a-day birthday prompt and the quiet refresh of the user's
// profile (after the first frame and on every return to the foreground). Each task ends quietly
// on failure; none is awaited by its caller.
//
// The clock is a scheduler, so tests run the timers on a fake one.

#include "core/json.h"
#include "services/school_api_service.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace qb {

class AuthProvider;

class HomeTimerScheduler
{
public:
    virtual ~HomeTimerScheduler() = default;
    // Calls fn once, ms from now, while context lives.
    virtual void singleShot(int ms, QObject *context, std::function<void()> fn) = 0;
    // Calls fn every ms from now, while context lives.
    virtual void repeat(int ms, QObject *context, std::function<void()> fn) = 0;
};

class HomeTimers : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFirstVanCheckMs = 500;
    static constexpr int kVanCheckEveryMs = 5000;

    // page: the home page; the tasks stop once it is gone.
    HomeTimers(QWidget *page, AuthProvider &auth);

    // The page's first showing: starts the schedule (once).
    void start();
    // The application came back to the foreground.
    void resumed();

    QCoro::Task<> checkVanRejectionAlerts();
    QCoro::Task<> checkBirthdayCard();
    QCoro::Task<> refreshProfile();

    bool birthdayChecked() const { return m_birthdayChecked; }
    bool refreshingProfile() const { return m_refreshingProfile; }

    // The scheduler of the timers made from now on (tests); none restores Qt's timers.
    static void setSchedulerFactory(std::function<std::unique_ptr<HomeTimerScheduler>()> factory);

    static QString birthdayText(const Json &card);

signals:
    void birthdayPromptShown();
    // A check has ended, whatever its outcome (not when the page went away meanwhile).
    void vanCheckEnded();
    void birthdayCheckEnded();

private:
    QCoro::Task<> runVanCheck();
    QCoro::Task<> runBirthdayCheck();

    QWidget *m_page; // the parent: it outlives the timers
    QPointer<AuthProvider> m_auth;
    std::unique_ptr<HomeTimerScheduler> m_scheduler;
    std::shared_ptr<SchoolApiService> m_api; // the session's
    bool m_started = false;
    bool m_birthdayChecked = false;
    bool m_refreshingProfile = false;
};

} // namespace qb
