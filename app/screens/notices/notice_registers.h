#pragma once
// The four registers of the notices area, each nothing but a configuration of the module
// workspace: leave requests (students' and teachers'), gate passes, circulars and feedback. The
// last three are ModuleFeatureScreens of their configurations (workspace/feature_registers.h);
// the leave requests have a screen of their own, the tabs of staff and the single register.

#include "workspace/feature_registers.h"
#include "workspace/module_feature_screen.h"

#include <QPointer>
#include <QWidget>

class QStackedLayout;
class QTabBar;

namespace qb {

class AuthProvider;

// Teacher, admin and receptionist get "Leave Requests" with the tabs "Student" and "Teacher";
// everyone else (and no user) the student leave register alone. The layout follows the
// signed-in user. A tab's workspace is built when the tab is first shown, and built afresh
// (so loaded again) whenever it is shown again.
class LeaveScreen : public QWidget
{
    Q_OBJECT
public:
    enum class Layout { tabs, single };

    explicit LeaveScreen(AuthProvider &auth, QWidget *parent = nullptr);

    // The layout a role gets.
    static Layout layoutFor(std::optional<UserRole> role);

    Layout layoutKind() const { return m_layout; }
    // The tab bar of the tabs layout (nullptr in the single layout).
    QTabBar *tabBar() const { return m_tabBar; }
    // The workspace on screen: the selected tab's, or the single one.
    ModuleFeatureScreen *workspace() const { return m_workspace; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void showTab(int index);

    QPointer<AuthProvider> m_auth;
    Layout m_layout = Layout::single;
    bool m_built = false;
    QWidget *m_content = nullptr;
    QTabBar *m_tabBar = nullptr;
    QWidget *m_tabHost = nullptr;
    QPointer<ModuleFeatureScreen> m_workspace;
};

} // namespace qb
