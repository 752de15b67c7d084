#pragma once
// The "Pay Requests" tab of the office fee view: the parents' payment requests, found on the
// server by a status chip (All, Pending, Approved, Rejected) and a search text, one card each.
// A pending request is approved ("Approve & Deduct": the backend records the payment and
// lowers the student's due, the fee view reloads its totals) or rejected with a reason; an
// approved one gives its fee receipt as a PDF. The search card and the chips stay usable when
// the list fails to load. While a request's approval or rejection runs, its buttons ignore
// presses.

#include "core/json.h"
#include "screens/fees/payment_request_card.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QListView;
class QPushButton;

namespace qb {

class AuthProvider;
class LoadingPage;
class RecordListModel;
class RowRoutine;
class SchoolApiService;

class PaymentRequestsTab : public QWidget
{
    Q_OBJECT
public:
    // onChanged runs after every approval (the fee view reloads).
    PaymentRequestsTab(AuthProvider &auth, std::shared_ptr<SchoolApiService> api, std::function<void()> onChanged,
                       QWidget *parent = nullptr);
    ~PaymentRequestsTab() override;

    LoadingPage *page() const { return m_page; }
    QString filter() const { return m_filter; }
    QListView *list() const { return m_list; }
    RecordListModel *requests() const { return m_model; }
    // Where a part of a row's card is, in the list's viewport.
    QRect partRect(int row, RequestCardDelegate::Part part) const;
    RequestCardLayout cardAt(int row) const;

    void refresh();
    void setFilter(const QString &word);
    QCoro::Task<> approve(Json request);
    QCoro::Task<> reject(Json request);
    void copyUtr(const Json &request);
    void saveReceipt(const Json &request, bool openAfterSave);

signals:
    // An approval or a rejection ended (refused, cancelled, failed or done).
    void reviewFinished();

private:
    void clicked(int row, RequestCardDelegate::Part part);
    QCoro::Task<> review(Json request, bool approving);
    // Asks, then sends; true when sent, false when the question was cancelled.
    QCoro::Task<bool> askAndReview(Json request, bool approving, QString token);

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    std::function<void()> m_onChanged;
    QString m_filter = QStringLiteral("all");
    RowRoutine *m_reviewing = nullptr; // the requests whose review runs

    QLineEdit *m_search = nullptr;
    QList<QPushButton *> m_chips;
    LoadingPage *m_page = nullptr;
    RecordListModel *m_model = nullptr;
    QListView *m_list = nullptr;
    RequestCardDelegate *m_delegate = nullptr;
};

} // namespace qb
