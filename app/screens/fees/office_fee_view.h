#pragma once
// The fee screen as admin, receptionist and accountant see it: "Fee Management" with the tabs
// "Class Fees" and "Pay Requests", and in its bar "Payment Options" and "Refresh".
//
// "Class Fees" lists the students that have fee records, found on the server by the search
// text and grouped into class tiles (count, paid and due totals) in the order of their labels;
// a tile shows the students of its class, "All Classes" goes back. A student opens the
// student's fee detail, and the tab loads again when that page closes. The class tile's icon
// and the selected class's "Event Fee" open the class event fee. Rows that came without a
// class id get it from the school's class list, matched by label.

#include "core/json.h"
#include "screens/fees/office_fee_rules.h"
#include "screens/fees/payment_requests_tab.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace qb {

class ActionCardView;
class AuthProvider;
class LoadingPage;
class RecordListModel;
class SchoolApiService;
class TopBar;

class OfficeFeesView : public QWidget
{
    Q_OBJECT
public:
    enum class Tab { classFees = 0, payRequests = 1 };

    // withBack: the bar has a back button (not on the accountant's home tab).
    OfficeFeesView(AuthProvider &auth, std::shared_ptr<SchoolApiService> api, bool withBack, QWidget *parent = nullptr);
    ~OfficeFeesView() override;

    // Loads the student rows again (the tab shows its progress indicator meanwhile).
    void refresh();

    LoadingPage *page() const { return m_page; }
    Tab currentTab() const { return m_tab; }
    void selectTab(Tab tab);
    // The class whose students show, none for the class tiles.
    std::optional<QString> selectedClass() const { return m_selected; }
    const JsonList &rows() const { return m_rows; }
    const std::vector<fees::ClassGroup> &groups() const { return m_groups; }
    // The "Pay Requests" tab while it is shown.
    PaymentRequestsTab *paymentRequests() const { return m_requests; }

    void chooseClass(const QString &label);
    void showAllClasses();
    void openStudent(const Json &row);
    void addClassEventFee(const Json &group);
    void openPaymentOptionsManager();

signals:
    // A student's fee detail page was closed (the tab loads again).
    void studentPageClosed();

private:
    QWidget *buildClassFees();
    QCoro::Task<qb::JsonList> load();
    bool show(JsonList &rows);
    void redrawClassFees();
    QCoro::Task<> pushStudent(Json row);

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    Tab m_tab = Tab::classFees;
    std::optional<QString> m_selected;
    JsonList m_rows;
    std::vector<fees::ClassGroup> m_groups;
    Json m_headerGroup;

    TopBar *m_bar = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    LoadingPage *m_page = nullptr;
    QWidget *m_requestsHolder = nullptr;
    QPointer<PaymentRequestsTab> m_requests;
    QLineEdit *m_search = nullptr;
    QPushButton *m_allClasses = nullptr;
    QWidget *m_header = nullptr;
    QLabel *m_headerLabel = nullptr;
    QWidget *m_noStudents = nullptr;
    RecordListModel *m_classModel = nullptr;
    RecordListModel *m_studentModel = nullptr;
    ActionCardView *m_classList = nullptr;
    ActionCardView *m_studentList = nullptr;
};

} // namespace qb
