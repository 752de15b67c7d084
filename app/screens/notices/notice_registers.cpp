/*
 * Shows leave requests either as two staff tabs or as the single student register. The constructor
 * and each change of the AuthProvider call rebuild(), which derives the layout from the role and
 * replaces the page only if the layout differs. In the tabs layout showTab() replaces the
 * workspace on each change of tab, so m_workspace points at the current one while the old one
 * awaits deletion.
 */
#include "screens/notices/notice_registers.h"

#include "context/auth_provider.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "workspace/feature_registers.h"
#include "widgets/top_bar.h"

#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

// ---- Leave ------------------------------------------------------------------------------------

LeaveScreen::Layout LeaveScreen::layoutFor(std::optional<UserRole> role)
{
    if (role && (*role == UserRole::teacher || *role == UserRole::admin || *role == UserRole::receptionist))
        return Layout::tabs;
    return Layout::single;
}

LeaveScreen::LeaveScreen(AuthProvider &auth, QWidget *parent) : QWidget(parent), m_auth(&auth)
{
    setObjectName(QStringLiteral("leaveScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    connect(&auth, &AuthProvider::changed, this, &LeaveScreen::rebuild);
    rebuild();
}

void LeaveScreen::rebuild()
{
    std::optional<UserRole> role;
    if (m_auth && m_auth->user())
        role = m_auth->user()->role;
    const Layout wanted = layoutFor(role);
    // m_layout starts as single, so without m_built the first call for a student would look like
    // no change and build nothing. A switch from teacher to admin keeps the page, as both get
    // tabs.
    if (m_built && wanted == m_layout)
        return; // the workspaces follow the session themselves
    m_built = true;
    m_layout = wanted;
    if (m_content)
        m_content->deleteLater();
    // The old page lives on until the event loop deletes it, so the pointers into it are cleared
    // now; showTab() relies on a null m_workspace to know there is nothing to replace.
    m_content = nullptr;
    m_tabBar = nullptr;
    m_tabHost = nullptr;
    m_workspace = nullptr;

    m_content = new QWidget(this);
    m_content->setObjectName(m_layout == Layout::tabs ? QStringLiteral("leaveTabsPage") : QStringLiteral("leaveSinglePage"));
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    layout()->addWidget(m_content);

    if (m_layout == Layout::single) {
        m_workspace = new ModuleFeatureScreen(registers::studentLeave(false), *m_auth, m_content);
        column->addWidget(m_workspace, 1);
        return;
    }

    QFrame *bar = makeTopBar(m_content, QStringLiteral("Leave Requests"), true);
    auto *back = bar->findChild<QToolButton *>(QStringLiteral("backButton"));
    connect(back, &QToolButton::clicked, this, [this] {
        Navigator *navigator = Navigator::instance();
        QWidget *top = navigator ? navigator->currentPage() : nullptr;
        // Pops only if the current page is this screen or contains it, so a click cannot close
        // some other page.
        if (top && (top == this || top->isAncestorOf(this)))
            navigator->pop();
    });
    column->addWidget(bar);
    m_tabBar = new QTabBar(m_content);
    m_tabBar->setObjectName(QStringLiteral("leaveTabs"));
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    m_tabBar->setIconSize(QSize(18, 18));
    m_tabBar->addTab(icons::icon(registers::kStudentsTabIcon, Qt::white, 18), QStringLiteral("Student"));
    m_tabBar->addTab(icons::icon(registers::kTeacherLeaveIcon, Qt::white, 18), QStringLiteral("Teacher"));
    column->addWidget(m_tabBar);
    m_tabHost = new QWidget(m_content);
    m_tabHost->setObjectName(QStringLiteral("leaveTabBody"));
    auto *hostLayout = new QVBoxLayout(m_tabHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_tabHost, 1);
    // Connected after both tabs are added, because adding the first one already emits
    // currentChanged. The explicit call below then builds the first workspace once.
    connect(m_tabBar, &QTabBar::currentChanged, this, &LeaveScreen::showTab);
    showTab(0);
    // A child created under a visible parent starts hidden, so a page built while the screen is on
    // display is shown here.
    if (isVisible())
        m_content->show();
}

void LeaveScreen::showTab(int index)
{
    if (!m_tabHost)
        return;
    // Deleted later, not at once, so events still pending for the old workspace can finish.
    if (m_workspace)
        m_workspace->deleteLater();
    // Any index other than 1 falls to the student register, including the -1 a tab bar reports
    // when it has no current tab.
    FeatureScreenConfig config = index == 1 ? registers::teacherLeave() : registers::studentLeave(true);
    m_workspace = new ModuleFeatureScreen(std::move(config), *m_auth, m_tabHost);
    // The bar above the tabs already has the back button for the whole screen.
    m_workspace->setBackAllowed(false);
    m_tabHost->layout()->addWidget(m_workspace);
    if (m_tabHost->isVisible())
        m_workspace->show();
}

void LeaveScreen::showEvent(QShowEvent *event)
{
    if (m_content)
        m_content->show();
    QWidget::showEvent(event);
}

} // namespace qb
