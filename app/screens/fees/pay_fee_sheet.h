#pragma once
// The sheet in which a parent pays school fees by UPI and reports the payment: the unpaid fee
// items to pay (or a typed amount), the school's payment options, the school's QR image or a
// QR code of the UPI link, and the transaction id (UTR) of the payment, sent as a payment
// request that the office verifies.

#include "core/json.h"
#include "core/overlay.h"
#include "screens/fees/pay_fee_rules.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qb {

class SaveRoutine;

class AuthProvider;
class ProgressRing;
class QrCodeWidget;
class SchoolApiService;

struct PayFeeInputs
{
    std::shared_ptr<SchoolApiService> api;
    Json student;
    qb::JsonList feeItems;          // empty when opened from the summary's "Pay Fee"
    QList<qint64> preselectedIds;     // none: every unpaid item
    qb::JsonList paymentOptions;
    double due = 0;
    std::function<void()> onSubmitted; // after a request was accepted
};

class PayFeeBottomSheet : public QWidget
{
    Q_OBJECT
public:
    PayFeeBottomSheet(AuthProvider &auth, PayFeeInputs inputs, QWidget *parent = nullptr);
    ~PayFeeBottomSheet() override;

    // Opens the sheet on the main navigator's overlay; completes when it has closed.
    static QCoro::Task<> open(AuthProvider &auth, PayFeeInputs inputs);

    ModalHandle handle() const { return m_handle; }

    // What the sheet derives now.
    const qb::JsonList &unpaidItems() const { return m_unpaid; }
    QList<qint64> selectedIds() const { return m_selected; }
    bool isCustomAmount() const { return m_custom; }
    double currentAmount() const;
    double selectedTotal() const;
    Json activeOption() const;
    QString upiUrl() const;
    bool isBusy() const;

    void toggleFeeItem(qint64 id);
    void toggleSelectAll();

    QSize sizeHint() const override;

private:
    void buildItems(QVBoxLayout *column);
    void buildOptionChips(QVBoxLayout *column);
    void buildAmountBox(QVBoxLayout *column);
    QWidget *buildPaymentCard();
    void buildTransactionBox(QVBoxLayout *column);
    void buildEmpty(QVBoxLayout *column);
    void chooseSelection();
    void chooseCustom();
    void chooseOption(int index);
    void addToAmount(int value);
    void amountFollowsSelection();
    void refresh();
    void refreshPaymentCard();
    void copyUpiId();
    void pasteTransactionId();
    void previewFullImage(const QString &url, const QString &title);
    void showBusy(bool busy);
    QCoro::Task<> submitRequest();

    AuthProvider *m_auth;
    PayFeeInputs m_in;
    qb::JsonList m_unpaid;
    QList<qint64> m_selected;
    bool m_custom = false;
    int m_option = 0;
    SaveRoutine *m_saving = nullptr;
    ModalHandle m_handle;

    QWidget *m_header = nullptr;
    QWidget *m_body = nullptr;
    QToolButton *m_close = nullptr;
    QPushButton *m_selectAll = nullptr;
    QList<QFrame *> m_rows;
    QList<QPushButton *> m_optionChips;
    QPushButton *m_selectionChoice = nullptr;
    QPushButton *m_customChoice = nullptr;
    QLabel *m_amountLabel = nullptr;
    QLineEdit *m_amount = nullptr;
    QLabel *m_selectedCount = nullptr;
    QWidget *m_quickAdd = nullptr;
    QVBoxLayout *m_cardColumn = nullptr;
    QLabel *m_cardTitle = nullptr;
    QWidget *m_cardBody = nullptr;
    QrCodeWidget *m_qr = nullptr;
    int m_cardOption = -1;
    QLineEdit *m_transaction = nullptr;
    QLineEdit *m_notes = nullptr;
    QPushButton *m_submit = nullptr;
    ProgressRing *m_ring = nullptr;
};

} // namespace qb
