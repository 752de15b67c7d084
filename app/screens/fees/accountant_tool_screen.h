#pragma once
// One screen for the accountant's five tools, chosen by its kind: "expenses", "refunds",
// "cash-closings" and "payment-matches" list the school's records of that kind, each card with
// its status tag, its status menu (until the record reaches a final code) and its two document
// buttons; "reports" shows the three totals of the account report as cards. The top bar holds
// "Download PDF" (the records on screen as one report), "Refresh" (and F5) and "More options"
// ("Print / Open PDF", and "Add record" for the four record kinds, which also have the "Add"
// button at the foot). A tap on an expense opens its detail dialog.
//
// The body is the spinner while a load runs, the error card with "Retry" after a failed load
// (the records of the last good load stay, so "Download PDF" still writes them), the empty text,
// or the cards. Only the newest load is applied. A status change sends {"status": code} and
// loads again; its failure shows as an error toast.

#include "core/json.h"
#include "screens/fees/accountant_rules.h"

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QWidget>

#include <memory>

class QAction;
class QPushButton;

namespace qb {

class AuthProvider;
class LoadingPage;
class RecordListModel;
class RowRoutine;
class SchoolApiService;
class TopBar;

class AccountRecordList;

class AccountantToolScreen : public QWidget
{
    Q_OBJECT
public:
    AccountantToolScreen(const QString &kind, AuthProvider &auth, QWidget *parent = nullptr);
    ~AccountantToolScreen() override;

    const accountant::ToolKind &kind() const { return m_kind; }
    // Without a back button (the accountant's "Reports" tab).
    void setBackVisible(bool visible);

    // The screen's operations.
    void load();
    void showAdd();
    QCoro::Task<> updateStatus(Json record, QString code);
    void saveReport(bool openAfterSave);
    void saveRecord(const Json &record, bool openAfterSave);

    // What a test or a caller reads.
    LoadingPage *page() const { return m_page; }
    const qb::JsonList &records() const;
    AccountRecordList *list() const { return m_list; }
    TopBar *topBar() const { return m_bar; }
    QAction *downloadAction() const { return m_download; }
    QAction *moreAction() const { return m_more; }
    QPushButton *addButton() const { return m_fab; }

signals:
    // A status change ended: true when the backend took it.
    void statusChangeFinished(bool ok);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<qb::JsonList> fetch();
    bool show(qb::JsonList &records);
    void showMoreOptions();
    void openStatusMenu(int row, QPoint at);
    void placeAddButton();

    accountant::ToolKind m_kind;
    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    TopBar *m_bar = nullptr;
    QAction *m_download = nullptr;
    QAction *m_more = nullptr;
    LoadingPage *m_page = nullptr;
    RecordListModel *m_model = nullptr;
    AccountRecordList *m_list = nullptr;
    QPushButton *m_fab = nullptr;
    RowRoutine *m_updating = nullptr; // the records whose status change is on its way
};

} // namespace qb
