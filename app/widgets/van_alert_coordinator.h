#pragma once
// The one place that shows van-arrival alerts a parent rejected. The home page's timer and the
// van screen both hand their alerts here, so one alert never pops up twice: it remembers the
// ids already shown and lets one alert dialog be open at a time.
//
// What shows an alert is the rejection dialog, which the home page and the van screen install
// (VanRejectionAlertDialog::install), or what a test sets. Without an opener nothing happens: no
// sound, no dialog, and the alert is not counted as shown, so it appears once an opener is set.

#include "core/json.h"
#include "services/school_api_service.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>

namespace qb {

class AuthProvider;

class VanAlertCoordinator : public QObject
{
    Q_OBJECT
public:
    static VanAlertCoordinator &instance();

    // True while an alert dialog opened here is open.
    bool isShowing() const { return m_showing; }
    bool wasShown(const QString &id) const { return m_shown.contains(id); }
    // A new home page shows again every alert the backend still reports.
    void forgetShown() { m_shown.clear(); }

    // The first alert, in list order, whose id is not empty and not yet shown.
    std::optional<Json> firstUnseen(const JsonList &alerts) const;

    // Opens alert unless another dialog is open or stillWanted() says no (both tested again
    // here, after the caller's waits); the alert sound plays only then. Returns when the
    // dialog has closed; false when nothing opened. A resend from the dialog makes the alert
    // unseen again, so a later check shows it if the backend still lists it.
    // auth gives the dialog its token; onResent runs after a successful resend.
    QCoro::Task<bool> present(Json alert, QPointer<AuthProvider> auth, std::function<bool()> stillWanted = {},
                              std::function<void()> onResent = {});

    // What shows one alert and returns once it has closed. After a successful resend it calls
    // onResent, which marks the alert unseen and then runs the presenter's own callback.
    using Opener = std::function<QCoro::Task<>(QPointer<AuthProvider> auth, Json alert, std::function<void()> onResent)>;
    void setOpener(Opener opener) { m_opener = std::move(opener); }
    bool hasOpener() const { return bool(m_opener); }
    // The alert was sent again: a later check shows it again if the backend still lists it.
    void resent(const QString &id) { m_shown.remove(id); }

    // An alert's id: its "confirmation_id" in text form, or "" without one.
    static QString alertId(const Json &alert);

    // Back to the first state (tests).
    void reset();

signals:
    void alertOpened(const QString &id);

private:
    VanAlertCoordinator();

    bool m_showing = false;
    QSet<QString> m_shown;
    Opener m_opener;
};

} // namespace qb
