#pragma once
// The five tabs of the analytics screen and the frame they share. Each tab shows one reply of
// the backend: "No data" before its first load, the loading placeholder while a load runs, the
// tab's failure panel with "Retry" when it fails, else the reply's cards, charts and rows in a
// scrolling column. A tab builds its content (charts included) only when it is shown, and
// builds it again from each newer reply.

#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace qb {

class LoadingPage;

enum class TabKey { overview, fees, attendance, payroll, academic };

struct TabInfo
{
    TabKey key;
    const char *title;         // the tab's label
    const char *name;          // its object name's stem ("fees": "feesTab")
    const char *failureTitle;  // the failure panel's title
    char32_t icon;             // the failure panel's icon
    int placeholderCards;      // cards of the loading placeholder
};

const TabInfo &tabInfo(TabKey key);

// The content of a tab for a reply (an object; anything else shows as an empty reply).
QWidget *buildTabContent(TabKey key, const Json &reply);

class AnalyticsTabView : public QWidget
{
    Q_OBJECT
public:
    using Load = std::function<QCoro::Task<Json>()>;

    // onRetry runs when the failure panel's "Retry" is pressed.
    AnalyticsTabView(TabKey key, std::function<void()> onRetry, QWidget *parent = nullptr);

    TabKey key() const { return m_key; }
    // Starts a new load; only the newest load's reply is shown.
    void start(Load load);
    // Whether a load has started since the tab was made.
    bool hasLoad() const { return m_hasLoad; }

    LoadingPage *page() const { return m_page; }
    QLabel *noDataLabel() const { return m_noData; }
    // The content built from the newest reply, or nullptr while none is built.
    QWidget *content() const { return m_content; }
    // The reply shown (or to be shown once the tab is first shown).
    const Json &reply() const { return m_reply; }

signals:
    // The content was built from a reply.
    void contentBuilt();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();

    TabKey m_key;
    std::function<void()> m_onRetry;
    QStackedWidget *m_stack;
    QLabel *m_noData;
    LoadingPage *m_page;
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
    Json m_reply = Json::object();
    bool m_hasLoad = false;
    bool m_stale = false; // a reply arrived while the tab was hidden
};

} // namespace qb
