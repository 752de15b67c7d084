#pragma once
// The front page of the hostel module ("/hostel", and the hostel tabs of the warden, the mess
// manager and the hostel staff): the figures of the hostel dashboard, what the mess manager's or
// the hostel staff's role covers, and one card per tool that the signed-in role may use.
//
// The dashboard loads once when the screen is made and again only on Refresh (button, F5) or
// "Retry"; a refresh shows the progress ring in place of the page until it answers. A failed
// load shows its panel without the failure's own text. A change of session re-reads the role:
// the tool cards and the capability card follow it, the figures stay. A tool card pushes the
// tool's page (a record register's through the RegisterPage it was given); coming back leaves
// the page as it was.

#include "core/json.h"
#include "screens/hostel/hostel_workspace_rules.h"
#include "widgets/tap_card.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace qb {

class AuthProvider;
class ElidedLabel;
class FlowLayout;
class LoadingPage;
class SchoolApiService;
class TopBar;

// The blue panel at the top: "Hostel Operations" and the active allocations.
class HostelHeader : public QWidget
{
    Q_OBJECT
public:
    explicit HostelHeader(QWidget *parent = nullptr);
    void setDashboard(const Json &dashboard);
    QString line() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ElidedLabel *m_line;
};

// One figure tile: icon, label on one line, the value in large bold text.
class HostelMetricTile : public QFrame
{
    Q_OBJECT
public:
    explicit HostelMetricTile(const hostel::Metric &metric, QWidget *parent = nullptr);
    void setValue(const QString &value);
    QString label() const { return m_label; }
    QString value() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    QString m_label;
    ElidedLabel *m_caption;
    QLabel *m_value;
};

// The six tiles, flowing in rows 10 apart.
class MetricGrid : public QWidget
{
    Q_OBJECT
public:
    // widthRule gives a tile's width for the room the grid has.
    explicit MetricGrid(std::function<int(int)> widthRule, QWidget *parent = nullptr);
    void setDashboard(const Json &dashboard);
    const QList<HostelMetricTile *> &tiles() const { return m_tiles; }

private:
    QList<HostelMetricTile *> m_tiles;
};

// What the mess manager's or the hostel staff's role covers; hidden for every other role.
class RoleCapabilityCard : public QFrame
{
    Q_OBJECT
public:
    explicit RoleCapabilityCard(QWidget *parent = nullptr);
    void setRole(std::optional<UserRole> role);
    QString heading() const;
    QStringList chips() const;

private:
    QWidget *m_body = nullptr;
};

// A tappable card of one tool: its icon in a tinted square, title, subtitle on up to two lines
// and a chevron. A click, Enter or Space runs onTap.
class ToolCard : public TapCard
{
    Q_OBJECT
public:
    ToolCard(const hostel::HostelTool &tool, std::function<void()> onTap, QWidget *parent = nullptr);
    const hostel::HostelTool &tool() const { return m_tool; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void paintColours();

    hostel::HostelTool m_tool;
    QLabel *m_chevron;
};

class HostelWorkspaceScreen : public QWidget
{
    Q_OBJECT
public:
    // The page of a record register's slug (nullptr for none); the builder of the screen hands
    // it the module workspace's registers.
    using RegisterPage = std::function<QWidget *(const QString &slug, AuthProvider &auth)>;

    HostelWorkspaceScreen(AuthProvider &auth, RegisterPage registers, QWidget *parent = nullptr);
    ~HostelWorkspaceScreen() override;

    // Without the back button (a home tab's body).
    void setBackVisible(bool visible);

    // Loads the dashboard again, showing the progress ring until it answers.
    void refresh();
    // Opens a tool's page over this screen.
    void openTool(const hostel::HostelTool &tool);

    LoadingPage *page() const { return m_page; }
    TopBar *topBar() const { return m_bar; }
    QAction *refreshAction() const { return m_refresh; }
    const Json &dashboard() const { return m_dashboard; }
    QScrollArea *list() const { return m_scroll; }
    MetricGrid *metricGrid() const { return m_metrics; }
    RoleCapabilityCard *capabilityCard() const { return m_capability; }
    const QList<ToolCard *> &toolCards() const { return m_cards; }

signals:
    // The newest dashboard load ended (shown or failed).
    void loadFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::optional<UserRole> role() const;
    void showRole();
    // The list's width with its scroll bar's room, shown or not (the width rules read it).
    int listWidth() const;
    void applyWidth();

    QPointer<AuthProvider> m_auth;
    RegisterPage m_registers;
    std::shared_ptr<SchoolApiService> m_api;
    Json m_dashboard = Json::object();
    std::optional<UserRole> m_shownRole;
    bool m_roleShown = false;

    TopBar *m_bar = nullptr;
    QAction *m_refresh = nullptr;
    LoadingPage *m_page = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_column = nullptr;
    HostelHeader *m_header = nullptr;
    MetricGrid *m_metrics = nullptr;
    RoleCapabilityCard *m_capability = nullptr;
    QWidget *m_toolArea = nullptr;
    FlowLayout *m_toolFlow = nullptr;
    QList<ToolCard *> m_cards;
};

} // namespace qb
