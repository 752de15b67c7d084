#pragma once
// The super admin's console: every school of the platform with its totals (Schools tab) and
// the schools' registration requests (Requests tab, with the number still waiting in a red
// pill). From here the super admin adds a school, enables or disables one, approves or
// rejects a request, reloads everything (the top bar's refresh button and F5) and signs out.
// All requests go through the console's own client (services/super_admin_api.h). Every action
// button is disabled while its request runs.

#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace qb {


class AuthProvider;
class LoadingPage;
class SaveRoutine;
class SuperAdminApi;

class TotalsGrid;

class SuperAdminScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SuperAdminScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~SuperAdminScreen() override;

    QTabBar *tabs() const { return m_tabs; }
    LoadingPage *schoolsPage() const { return m_schoolsPage; }
    LoadingPage *requestsPage() const { return m_requestsPage; }
    const JsonList &schools() const { return m_schools; }
    const JsonList &requests() const { return m_requests; }
    TotalsGrid *totals() const { return m_totals; }
    // The refresh action of the top bar ("refresh", F5): reloads both tabs.
    QAction *refreshAction() const { return m_refresh; }

    // Reloads both tabs, keeping what is shown until the replies arrive.
    void reload();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildSchoolsContent();
    QWidget *buildRequestsContent();
    void showSchools();
    // Reloads the schools after one was added; the list comes back showing its top.
    void reloadSchoolsAfterAdd();
    void showRequests();
    void updateBadge();
    QWidget *schoolCard(const Json &school, int index);
    QWidget *requestCard(const Json &request, bool withActions, int index);

    QCoro::Task<> toggleSchoolDisabled(Json school, QPointer<SaveRoutine> routine);
    QCoro::Task<> approveRequest(Json request, QPointer<SaveRoutine> routine);
    QCoro::Task<> rejectRequest(Json request, QPointer<SaveRoutine> routine);
    QCoro::Task<> showAddSchoolModal();
    void showSchoolDetails(const Json &school);
    void signOut();

    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SuperAdminApi> m_api;
    QTabBar *m_tabs;
    QLabel *m_badge;
    QStackedWidget *m_stack;
    LoadingPage *m_schoolsPage;
    LoadingPage *m_requestsPage;
    QAction *m_refresh;
    QLabel *m_welcome = nullptr;
    TotalsGrid *m_totals = nullptr;
    QVBoxLayout *m_schoolList = nullptr;
    QScrollArea *m_schoolsScroll = nullptr;
    QVBoxLayout *m_requestList = nullptr;
    JsonList m_schools;
    JsonList m_requests;
    bool m_adding = false;
};

} // namespace qb
