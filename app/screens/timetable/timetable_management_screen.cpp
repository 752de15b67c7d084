#include "screens/timetable/timetable_management_screen.h"

#include "context/auth_provider.h"
#include "screens/timetable/class_timetable_grid_screen.h"
#include "screens/unavailable_screen.h"
#include "widgets/app_feedback.h"

#include <QVBoxLayout>

namespace qb {

TimetableManagementScreen::TimetableManagementScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth)
{
    setObjectName(QStringLiteral("timetableManagementScreen"));
    TimetableFileActions actions;
    actions.onImport = [this](std::function<void()> onFinished) { importTimetable(std::move(onFinished)); };
    actions.onExport = [this] { exportTimetable(); };
    actions.onShowImportInfo = [this] { showTimetableImportInfo(); };
    m_grid = new ClassTimetableGridScreen(auth, canManage(auth), std::move(actions), this);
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

void TimetableManagementScreen::importTimetable(std::function<void()> onFinished)
{
    Q_UNUSED(onFinished);
    AppFeedback::showMessage(UnavailableScreen::messageFor(QStringLiteral("Import timetable")));
}

void TimetableManagementScreen::exportTimetable()
{
    AppFeedback::showMessage(UnavailableScreen::messageFor(QStringLiteral("Export timetable")));
}

void TimetableManagementScreen::showTimetableImportInfo()
{
    AppFeedback::showMessage(UnavailableScreen::messageFor(QStringLiteral("Import info")));
}

} // namespace qb
