#pragma once
// The accountant's overview: the day's, the month's and the total fee collection, pending and
// overdue fees, the month's expenses and the number of unmatched online payments (the metric
// grid), the quick actions into the accountant's tools, and the recent transactions as record
// cards. It is the accountant's "Home" tab and the page of "/accountant".
//
// Every value of the grid shows "..." while a load runs, also over the figures of the last
// reply; a failed load shows the error card with "Retry" in place of the grid, while the
// actions and the recent list (from the last good reply) stay. Only the newest load is shown.
// A tool opened from the grid is pushed directly, and the dashboard loads again when it is
// closed; "Collect Fee" and "Payroll" open "/fees" and "/payroll" by name, without a reload
// on return.

#include "core/async.h"
#include "core/json.h"
#include "screens/fees/accountant_rules.h"
#include "widgets/tap_card.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class QGridLayout;
class QLabel;
class QToolButton;

namespace qb {

class AuthProvider;
class ElidedLabel;
class RecordListModel;
class SchoolApiService;

class AccountRecordList;
class ErrorCard;

// A tile of the metric grid: its icon and its value in its colour over its label.
class AccountantMetricTile : public QFrame
{
    Q_OBJECT
public:
    explicit AccountantMetricTile(const accountant::Metric &metric, QWidget *parent = nullptr);
    const accountant::Metric &metric() const { return m_metric; }
    void setValue(const QString &value);
    QString value() const;

private:
    accountant::Metric m_metric;
    ElidedLabel *m_value;
};

// A tile of the action grid; a click (or Enter or Space) emits activated with its tool word.
class QuickActionTile : public TapCard
{
    Q_OBJECT
public:
    explicit QuickActionTile(const accountant::QuickAction &action, QWidget *parent = nullptr);
    const accountant::QuickAction &action() const { return m_action; }

signals:
    void toolActivated(const QString &tool);

protected:
    void changeEvent(QEvent *event) override;

private:
    void paintColours();

    accountant::QuickAction m_action;
    QLabel *m_chevron = nullptr;
};

class AccountantDashboardScreen : public QWidget
{
    Q_OBJECT
public:
    explicit AccountantDashboardScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~AccountantDashboardScreen() override;

    // Without the back button (the accountant's "Home" tab).
    void setBackVisible(bool visible);

    void load();
    // Opens a tool by its word: "fees" and "payroll" by route name, a tool kind as a tool
    // screen, after whose closing the dashboard loads again.
    QCoro::Task<> openTool(QString tool);

    const Json &reply() const { return m_reply; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> errorText() const { return m_error; }
    QList<AccountantMetricTile *> metricTiles() const { return m_metrics; }
    QList<QuickActionTile *> actionTiles() const { return m_actions; }
    AccountRecordList *recentList() const { return m_recent; }
    QAction *refreshAction() const { return m_refresh; }

signals:
    // The newest load ended (shown or failed).
    void loadFinished();
    // A load ended after a newer one had started, and was dropped.
    void staleLoadDropped();

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> run();
    void redraw();
    void paintColours();

    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    Generation m_generation;
    Json m_reply = Json::object();
    bool m_loading = true;
    std::optional<QString> m_error;

    QAction *m_refresh = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QWidget *m_grid = nullptr;
    ErrorCard *m_errorCard = nullptr;
    QList<AccountantMetricTile *> m_metrics;
    QList<QuickActionTile *> m_actions;
    QWidget *m_recentEmpty = nullptr;
    RecordListModel *m_recentModel = nullptr;
    AccountRecordList *m_recent = nullptr;
};

} // namespace qb
