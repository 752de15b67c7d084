#include "screens/timetable/timetable_management_screen.h"

#include "context/auth_provider.h"
#include "screens/timetable/class_timetable_grid_screen.h"

#include <QVBoxLayout>

namespace qb {

TimetableManagementScreen::TimetableManagementScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth)
{
    setObjectName(QStringLiteral("timetableManagementScreen"));
    m_grid = new ClassTimetableGridScreen(auth, canManage(auth), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    // A change of the signed-in user's role changes what the grid offers, without a reload.
    connect(&auth, &AuthProvider::changed, this, [this] {
        if (m_auth)
            m_grid->setCanManage(canManage(*m_auth));
    });
}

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

} // namespace qb
