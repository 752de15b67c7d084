#pragma once
// The transport screen on "/van". It comes in two views, picked by the signed-in user's role
// when the route opens: staff (admin, receptionist, teacher, office executive) get
// StaffVanScreen, the vans and the rejection alerts; every other role gets ParentVanScreen,
// the parent's live van view of the active student. Both stand in the frame below: the blue
// title bar named by role with its refresh button, the loading page with its "No data
// available" panel, and the page's ground.

#include "core/json.h"
#include "services/session_records.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace qb {

class AuthProvider;
class LoadingPage;
class SchoolApiService;
class TopBar;


class VanScreen : public QWidget
{
    Q_OBJECT
public:
    // The view of "/van" for the signed-in user's role.
    static VanScreen *create(AuthProvider &auth, QWidget *parent = nullptr);

    static bool isStaff(UserRole role);
    // "Student Van Management" for teachers and receptionists, else "Van Tracking".
    static QString titleFor(UserRole role);

    // The refresh button: a fresh load, the last result staying on screen meanwhile.
    void reload();

    LoadingPage *page() const { return m_page; }
    TopBar *topBar() const { return m_bar; }

signals:
    // A home marking, an arrival answer or a staff action (van sheet, delete, assignment, resend) ended.
    void actionEnded();

protected:
    // The frame, titled by the signed-in user's role; the view adds its title-bar actions
    // around addRefreshAction() and then gives its body with setBody().
    explicit VanScreen(AuthProvider &auth, QWidget *parent = nullptr);

    void addRefreshAction();
    void setBody(QWidget *content);

    std::optional<UserRole> role() const;
    QString accessToken() const;
    QString activeStudentId() const;
    QString activeStudentName() const;

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    TopBar *m_bar;
    LoadingPage *m_page;
};

} // namespace qb
