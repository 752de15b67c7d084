#pragma once
// The "Payment History" tab of the office's page of one student: the parents' payment requests
// and the school's payments merged into cards (payment_history_rules.h), the receipts made up
// for approved requests naming the page's student. A completed card ends in "Download Receipt"
// (writes the receipt into the downloads folder and announces it) and "Print / View" (writes it
// and opens it). With no history at all, the empty panel, whose button opens the payment entry.

#include "screens/fees/payment_history_rules.h"

#include <QScrollArea>

#include <functional>

namespace qb {

class AuthProvider;

struct StudentHistoryInputs
{
    const AuthProvider *auth = nullptr;
    qb::JsonList payments;
    qb::JsonList paymentRequests;
    Json student;                         // the page's student record
    std::function<void()> openPaymentEntry; // the empty panel's button
};

class StudentPaymentHistoryTab : public QScrollArea
{
    Q_OBJECT
public:
    explicit StudentPaymentHistoryTab(StudentHistoryInputs inputs, QWidget *parent = nullptr);

private:
    QWidget *buildFoot(const fees::HistoryEntry &entry, QWidget *card);

    StudentHistoryInputs m_inputs;
};

} // namespace qb
