#pragma once
// The "Payment History" tab of the parent's fee view: the student's payment requests and the
// school's payments merged into cards (payment_history_rules.h), each with its status, amount,
// reference (copied with one click), mode, note and rejection reason; "Share Receipt" writes a
// completed entry's receipt, "Pay Again" opens the pay-fee sheet after a rejection. With no
// history at all, the empty panel and, when something is due, the pay button.

#include "screens/fees/payment_history_rules.h"

#include <QScrollArea>

#include <functional>

class QFrame;

namespace qb {

class AuthProvider;

// One history card without its foot: the status with its amount, the title, the date, the
// reference box with its copy button and the mode, the note and the rejection reason. Each
// history adds its own buttons to the card's column (the card's QVBoxLayout).
QFrame *makeHistoryCard(const fees::HistoryEntry &entry, QWidget *parent);

struct PaymentHistoryInputs
{
    const AuthProvider *auth = nullptr;
    qb::JsonList payments;
    qb::JsonList paymentRequests;
    Json student;
    bool hasPaymentOptions = false;
    double due = 0;
    std::function<void()> reload;                // the empty panel's "Retry"
    std::function<void()> openPaySheet;          // "Pay Fee" and "Pay Again": all items, none preselected
    std::function<QWidget *()> makePayButton;    // the fee structure's pay button, for the empty panel
};

class PaymentHistoryView : public QScrollArea
{
    Q_OBJECT
public:
    explicit PaymentHistoryView(PaymentHistoryInputs inputs, QWidget *parent = nullptr);

private:
    QWidget *buildEmpty(QWidget *body);
    QWidget *buildCard(const fees::HistoryEntry &entry, QWidget *body);

    PaymentHistoryInputs m_inputs;
};

} // namespace qb
