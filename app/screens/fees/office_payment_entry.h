#pragma once
// "Record Fee Payment": the dialog in which the office records a payment it received for one
// student (cash, UPI, bank transfer or cheque, card) against the fee items it settles. The
// unsettled items are offered with their remaining amounts; ticking them proposes the amount
// and the receipt title. The payment goes to POST "/fees/payments"; on success the dialog
// closes, the page reloads and a toast confirms it. While it saves, the dialog cannot be
// dismissed and "Record Payment" ignores presses.

#include "screens/fees/fee_dialog_parts.h"
#include "screens/fees/pay_fee_rules.h"

#include <QList>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qb {

struct PaymentEntryInputs
{
    FeeDialogTarget target;             // its token read when the entry opens
    Json student;                       // the page's student record
    JsonList feeItems;            // every item of the record, in order
    std::optional<qint64> preselected;  // only this item ticked; none: every payable item
};

class OfficePaymentEntry : public FeeDialog
{
    Q_OBJECT
public:
    explicit OfficePaymentEntry(PaymentEntryInputs inputs, QWidget *parent = nullptr);

    // Opens the entry on the main navigator's overlay; nullptr when there is none.
    static OfficePaymentEntry *open(PaymentEntryInputs inputs);

    const JsonList &payableItems() const { return m_payable; }
    QList<qint64> selectedIds() const { return m_selected; }
    QString mode() const { return m_mode; }

    void toggleFeeItem(qint64 id);
    void toggleAll();
    void setMode(const QString &mode);

    // As tall as the whole form (the dialog scrolls only when the window is lower), whatever
    // the width: the overlay then sizes the dialog by sizeHint().
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

private:
    void buildModes(QVBoxLayout *column, QWidget *body);
    void buildItems(QVBoxLayout *column, QWidget *body);
    void selectionChanged();
    void refreshRows();
    void refreshMode();
    QCoro::Task<> record();

    PaymentEntryInputs m_in;
    JsonList m_payable;
    QList<qint64> m_selected;
    QString m_mode;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QList<QPushButton *> m_modeChips;
    QPushButton *m_toggleAll = nullptr;
    QList<QPushButton *> m_rows;
    QLineEdit *m_amount = nullptr;
    QLineEdit *m_title = nullptr;
    QLabel *m_referenceCaption = nullptr;
    QLineEdit *m_reference = nullptr;
    QLineEdit *m_remarks = nullptr;
};

} // namespace qb
