/*
 * Hosts the class timetable grid as its whole content and supplies what the grid leaves to its
 * owner: the import, export and import help actions, and whether the user may manage. The actions
 * go in as callbacks when the grid is built, and each starts its task through launch(). The
 * permission is worked out again each time the auth provider reports a change.
 */
#include "screens/timetable/timetable_management_screen.h"

#include "context/auth_provider.h"
#include "screens/timetable/class_timetable_grid_screen.h"
#include "core/async.h"
#include "screens/timetable/timetable_transfer.h"
#include "services/school_api_service.h"

#include <QVBoxLayout>

namespace qb {

TimetableManagementScreen::TimetableManagementScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api())
{
    setObjectName(QStringLiteral("timetableManagementScreen"));
    TimetableFileActions actions;
    // The callbacks hold this screen's pointer; the grid that receives them is its child.
    actions.onImport = [this](std::function<void()> onFinished) { importTimetable(std::move(onFinished)); };
    actions.onExport = [this] { exportTimetable(); };
    actions.onShowImportInfo = [this] { showTimetableImportInfo(); };
    m_grid = new ClassTimetableGridScreen(auth, canManage(auth), std::move(actions), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    // A change of the signed-in user's role changes what the grid offers, without a reload.
    connect(&auth, &AuthProvider::changed, this, [this] {
        // The provider reports other changes here too, so the role is simply read again. After a
        // sign-out there is no user and the grid is told false.
        if (m_auth)
            m_grid->setCanManage(canManage(*m_auth));
    });
}

// The user is tested first because the role is read through it. A role not listed falls to the
// default, so a newly added one cannot manage until it is named here.
bool TimetableManagementScreen::canManage(const AuthProvider &auth)
{
    if (!auth.user())
        return false;
    switch (auth.user()->role) {
    case UserRole::admin:
    case UserRole::receptionist:
    case UserRole::officeExecutive: return true;
    default: return false;
    }
}

// Read anew for each import or export, so a token replaced in the meantime is picked up. It is
// empty when the provider is gone or holds no token.
QString TimetableManagementScreen::token() const
{
    return m_auth ? m_auth->accessToken().value_or(QString()) : QString();
}

// onFinished is handed on to the import task; this screen does not call it itself.
void TimetableManagementScreen::importTimetable(std::function<void()> onFinished)
{
    launch(timetable::importTimetable(this, m_api, token(), std::move(onFinished)), QStringLiteral("timetable import"));
}

void TimetableManagementScreen::exportTimetable()
{
    launch(timetable::exportTimetable(this, m_api, token()), QStringLiteral("timetable export"));
}

void TimetableManagementScreen::showTimetableImportInfo()
{
    launch(timetable::showTimetableImportInfo(this), QStringLiteral("timetable import help"));
}

} // namespace qb
