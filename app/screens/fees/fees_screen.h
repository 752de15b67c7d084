#pragma once
// The fee screen of the route "/fees". Admin, receptionist and accountant get the office fee
// view in its place (OfficeFeesView; a change to another office user builds it afresh); every
// other signed-in role gets the fee view of the selected student: the summary header, the
// "Fee Structure" tab with the fee items and the "Payment History" tab, and from there the
// pay-fee sheet. The role is read again whenever the session changes.

#include "core/json.h"
#include "screens/fees/pay_fee_rules.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QWidget>

#include <memory>

class QStackedLayout;
class QVBoxLayout;

namespace qb {

class AuthProvider;
class LoadingPage;
class OfficeFeesView;
class SchoolApiService;

class FeesScreen : public QWidget
{
    Q_OBJECT
public:
    enum class Tab { feeStructure = 0, paymentHistory = 1 };

    explicit FeesScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~FeesScreen() override;

    // Without a back button (the accountant's home tab).
    void setBackVisible(bool visible);

    // The fee view's page (nullptr while the office view shows).
    LoadingPage *page() const { return m_page; }
    // The office fee view (nullptr for the other roles).
    OfficeFeesView *officeView() const;
    Tab currentTab() const { return m_tab; }
    const fees::FeeView &view() const { return m_view; }

    // Loads the fee reply again; the whole view shows the progress indicator meanwhile.
    void reload();

    // Opens the pay-fee sheet, or says that no payment option exists.
    void openPaymentOptions(const Json &student, const qb::JsonList &paymentOptions, double due,
                            const qb::JsonList &feeItems = {}, const QList<qint64> &initialSelectedIds = {});

private:
    void redraw();
    void buildParentView();
    QCoro::Task<Json> load();
    bool show(Json &reply);
    QWidget *buildHeader();
    QWidget *buildFeeStructure();
    QWidget *buildHistory();
    QWidget *buildPayButton();
    void selectTab(Tab tab);

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_office = nullptr;
    QString m_officeUser; // whom the office view was built for
    LoadingPage *m_page = nullptr;
    QWidget *m_holder = nullptr;
    QWidget *m_content = nullptr;
    fees::FeeView m_view;
    Tab m_tab = Tab::feeStructure;
    bool m_backVisible = true;
};

} // namespace qb
