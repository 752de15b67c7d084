/*
 * Decides whether a rejected van arrival may pop up, so that an alert is not repeated and one
 * dialog is open at a time. Callers can take a candidate from firstUnseen and pass it to present,
 * which tests it again, marks it shown and waits on the installed opener. A resend removes the
 * mark.
 */
#include "widgets/van_alert_coordinator.h"

#include "core/async.h"
#include "services/alert_sound_player.h"

namespace qb {

VanAlertCoordinator::VanAlertCoordinator() = default;

VanAlertCoordinator &VanAlertCoordinator::instance()
{
    // Created on first use and never deleted, so it is still there while other objects are torn
    // down at exit.
    static VanAlertCoordinator *coordinator = new VanAlertCoordinator;
    return *coordinator;
}

QString VanAlertCoordinator::alertId(const Json &alert)
{
    const Json *id = json::find(alert, "confirmation_id");
    return json::isNone(id) ? QString() : json::text(id);
}

std::optional<Json> VanAlertCoordinator::firstUnseen(const JsonList &alerts) const
{
    for (const Json &alert : alerts) {
        const QString id = alertId(alert);
        if (!id.isEmpty() && !m_shown.contains(id))
            return alert;
    }
    return std::nullopt;
}

QCoro::Task<bool> VanAlertCoordinator::present(Json alert, QPointer<AuthProvider> auth, std::function<bool()> stillWanted,
                                               std::function<void()> onResent)
{
    const QString id = alertId(alert);
    // The re-check comes first: a check that lost the race to another dialog neither rings nor
    // opens anything.
    if (id.isEmpty() || m_showing || m_shown.contains(id) || (stillWanted && !stillWanted()) || !m_opener)
        co_return false;
    // Both marks are set before the wait below, so a second call made while the dialog is open is
    // turned away.
    m_showing = true;
    m_shown.insert(id);
    launch(AlertSoundPlayer::playAlertSound(), QStringLiteral("van alert sound"));
    emit alertOpened(id);
    try {
        auto resentThen = [this, id, onResent = std::move(onResent)] {
            resent(id);
            if (onResent)
                onResent();
        };
        co_await m_opener(std::move(auth), std::move(alert), std::move(resentThen));
    } catch (...) {
        // A failed dialog ends the check quietly.
    }
    // Reached after a failed dialog too; otherwise one failure would block later alerts.
    m_showing = false;
    co_return true;
}

void VanAlertCoordinator::reset()
{
    m_showing = false;
    m_shown.clear();
    m_opener = {};
}

} // namespace qb
