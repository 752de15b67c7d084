#pragma once
// A van arrival that a parent rejected, as staff see it: the dialog that pops up on its own
// (the home page's alert check and the van screen open it through the van-alert coordinator)
// and the readings the van screen's alert cards share with it: the resend state, the lines of
// text, the resend request and the call buttons.
//
//     co_await VanRejectionAlertDialog::show(&auth, alert, [] { /* reload */ });

#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace qb {

class SaveRoutine;

class AuthProvider;
class BusyButton;
class SchoolApiService;

inline constexpr int kVanResendLimit = 3;

// What the alert allows, derived from its counters; never counted on the client.
struct VanResendState
{
    int count = 0;     // resend_count, 0 when it does not read as a whole number
    int remaining = 0; // remaining_resends, else 3 minus the count held to 0..3
    bool allowed = false; // remaining >= 1 and (can_resend is JSON true or count < 3)

    // "Attempt <count>/3"
    QString chipText() const;
    // The resend button's label; suffix " left" (dialog) or " remaining" (card).
    QString buttonText(const QString &suffix) const;
};
VanResendState vanResendState(const Json &alert);

// The alert's values with their stand-ins for what is missing.
namespace vanAlert {
QString id(const Json &alert);
QString respondedAt(const Json &alert);
// Name, " (class)", "  •  Roll: roll".
QString studentLine(const Json &alert);
// Name, "  •  phone".
QString parentLine(const Json &alert);
QString parentPhone(const Json &alert);
QString driverName(const Json &alert);
QString driverPhone(const Json &alert);
// "Plate: <van> (route)" and "Driver: <name> (phone)" on two lines.
QString vanDriverLines(const Json &alert);
// "Van: <van> (route)  •  Driver: <name>"
QString vanLine(const Json &alert);
QString note(const Json &alert);
} // namespace vanAlert

// The resend request: the reply's message, or fallback when it has none. A failure (the
// backend's refusal, a time-out, the network) throws, for the save routine to show.
QCoro::Task<QString> resendVanArrival(std::shared_ptr<SchoolApiService> api, QString token, QString confirmationId,
                                      QString fallback);

// A round phone button that hands phone to the platform's call channel; named objectName.
QToolButton *makeCallButton(QWidget *parent, const QString &phone, const QString &tooltip, const QString &objectName,
                            const QColor &color);

class VanRejectionAlertDialog : public QFrame
{
    Q_OBJECT
public:
    // Opens the dialog for alert over the current screen and returns once it has closed (by
    // "Dismiss Alert", a click beside it, Esc or a successful resend). onResent runs after a
    // successful resend, the dialog already closed.
    static QCoro::Task<> show(QPointer<AuthProvider> auth, Json alert, std::function<void()> onResent);
    // Makes this dialog what the van-alert coordinator opens, unless something else is set.
    static void install();

    VanRejectionAlertDialog(QPointer<AuthProvider> auth, Json alert, std::function<void()> onResent,
                            QWidget *parent = nullptr);

    const Json &alert() const { return m_alert; }
    BusyButton *resendButton() const { return m_resend; }
    bool isResending() const;

signals:
    void resendEnded();

private:
    QCoro::Task<> resend();
    void showResendState();
    // One info row: icon, small label, value, and a call button when phone is not blank.
    void addInfoRow(const QString &icon, const QString &label, const QString &value, const QString &phone,
                    const QString &name, bool italic = false);

    QPointer<AuthProvider> m_auth;
    Json m_alert;
    std::function<void()> m_onResent;
    std::shared_ptr<SchoolApiService> m_api;
    VanResendState m_state;
    BusyButton *m_resend = nullptr;
    // The alert stays dismissible while its resend runs: closing it drops only the outcome.
    SaveRoutine *m_resending = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

} // namespace qb
