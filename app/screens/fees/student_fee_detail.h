#pragma once
// The office's page of one student's fees, pushed by the office fee view with the student's row
// as the backend sent it. It loads the student's fee record and shows the blue header with the
// totals ("Due" adds a fee due, "Payment" records a payment at the desk), then two tabs: the fee
// items as cards with their status ("Pay" and a menu to record a payment for the item, edit or
// delete it) and the payment history with its receipts. Every change that succeeds reloads the
// page; the tab in view stays. A student row without a whole-number id loads nothing and shows
// the failure panel.

#include "core/json.h"
#include "screens/fees/pay_fee_rules.h"

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>

namespace qb {

class AuthProvider;
class LoadingPage;
class RowRoutine;
class SchoolApiService;
struct FeeDialogTarget;

class AdminStudentFeeDetail : public QWidget
{
    Q_OBJECT
public:
    enum class Tab { feeStructure = 0, paymentHistory = 1 };

    AdminStudentFeeDetail(AuthProvider &auth, Json student, QWidget *parent = nullptr);
    ~AdminStudentFeeDetail() override;

    LoadingPage *page() const { return m_page; }
    Tab currentTab() const { return m_tab; }
    const Json &student() const { return m_student; }
    // The record as last loaded.
    const fees::FeeView &record() const { return m_view; }

    // Loads the record again; the whole page shows the progress indicator meanwhile.
    void reload();

    // The page's actions: a payment at the desk (with one item ticked, or every payable one),
    // a new due, and the edit and the delete of one due.
    void addPayment(std::optional<qint64> preselectedFeeItemId = std::nullopt);
    void addFeeDue();
    void editFeeItem(const Json &item);
    void deleteFeeItem(const Json &item);

private:
    QCoro::Task<Json> load();
    bool show(Json &reply);
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildFeeStructure();
    QWidget *buildCard(const Json &item, QWidget *parent);
    void openItemMenu(const Json &item, QWidget *anchor);
    QCoro::Task<> confirmDelete(Json item);
    QString token() const;
    FeeDialogTarget dialogTarget(const QString &access);

    AuthProvider *m_auth;
    Json m_student;
    std::shared_ptr<SchoolApiService> m_api;
    LoadingPage *m_page = nullptr;
    QWidget *m_holder = nullptr;
    QWidget *m_content = nullptr;
    fees::FeeView m_view;
    Tab m_tab = Tab::feeStructure;
    RowRoutine *m_deleting = nullptr; // the fee items being deleted
};

} // namespace qb
