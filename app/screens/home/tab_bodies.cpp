#include "screens/home/tab_bodies.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "screens/academics/attendance_screen.h"
#include "screens/academics/homework_screen.h"
#include "screens/administration/admin_classes_screen.h"
#include "screens/administration/admin_users_screen.h"
#include "screens/announcements/announcement_screen.h"
#include "screens/fees/accountant_dashboard_screen.h"
#include "screens/fees/accountant_tool_screen.h"
#include "screens/fees/fees_screen.h"
#include "screens/home/dashboard_actions.h"
#include "screens/home/dashboard_grids.h"
#include "screens/home/dashboards.h"
#include "screens/home/library_tools_tab.h"
#include "screens/library/books_screen.h"
#include "screens/library/library_desk_screen.h"
#include "screens/library/library_registers.h"
#include "screens/home/more_tab.h"
#include "screens/home/notification_dots.h"
#include "screens/hostel/hostel_workspace_screen.h"
#include "screens/hostel/hostel_registers.h"
#include "screens/registers/front_office_registers.h"
#include "screens/registers/office_executive_dashboard.h"
#include "widgets/unavailable_screen.h"
#include "screens/notices/notice_registers.h"
#include "widgets/form_fields.h"
#include "widgets/icon_tile.h"
#include "widgets/module_card.h"
#include "widgets/server_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kClockIcon = 0xE939;
constexpr char32_t kMapIcon = 0xE994;
constexpr char32_t kUsersIcon = 0xEA03;

// A screen shown in place as a tab's body offers no way back.
template <typename Screen>
QWidget *inPlace(Screen *screen)
{
    if constexpr (requires { screen->setBackAllowed(false); })
        screen->setBackAllowed(false);
    else
        screen->setBackVisible(false);
    return screen;
}

} // namespace

// ---- placeholder -------------------------------------------------------------------------------

TabPlaceholder::TabPlaceholder(const QString &feature, QWidget *parent) : QWidget(parent), m_feature(feature)
{
    setObjectName(QStringLiteral("tabPlaceholder"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *state = new ServerState(feature, UnavailableScreen::messageFor(feature), kClockIcon, {}, std::nullopt, this);
    state->setObjectName(QStringLiteral("tabPlaceholderPanel"));
    layout->addWidget(state);
}

// ---- bodies ------------------------------------------------------------------------------------

QWidget *buildTabBody(const TabBody &body, AuthProvider &auth, ThemeProvider &theme)
{
    QWidget *widget = nullptr;
    switch (body.screen) {
    case TabScreen::parentDashboard: widget = new ParentDashboard(auth, theme); break;
    case TabScreen::teacherDashboard: widget = new TeacherDashboard(auth, theme); break;
    case TabScreen::adminDashboard: widget = new AdminDashboard(auth, theme); break;
    case TabScreen::receptionDashboard: widget = new ReceptionDashboard(auth, theme); break;
    case TabScreen::driverDashboard: widget = new DriverDashboard(theme); break;
    case TabScreen::driverRoute:
        widget = new StaticUnavailableTab(QStringLiteral("Route"), QStringLiteral("Driver route data is not available yet."), kMapIcon);
        break;
    case TabScreen::driverStudents:
        widget = new StaticUnavailableTab(QStringLiteral("Students"),
                                          QStringLiteral("Assigned transport students will appear here after server integration."),
                                          kUsersIcon);
        break;
    case TabScreen::officeExecutiveDashboard: widget = new OfficeExecutiveDashboard(auth); break;
    case TabScreen::officeVisitors: widget = inPlace(new OfficeRegisterScreen(visitorRegister(), auth)); break;
    case TabScreen::officeAppointments: widget = inPlace(new OfficeRegisterScreen(appointmentRegister(), auth)); break;
    case TabScreen::attendance: widget = inPlace(new AttendanceScreen(auth)); break;
    case TabScreen::homework: widget = new HomeworkScreen(auth, HomeworkScreen::Placement::InPlace); break;
    case TabScreen::announcements: widget = inPlace(new AnnouncementsScreen(auth)); break;
    case TabScreen::gatepass: widget = inPlace(new ModuleFeatureScreen(registers::gatepass(), auth)); break;
    case TabScreen::adminClasses: widget = new AdminClassesScreen(auth, false); break;
    case TabScreen::books: widget = inPlace(new BooksScreen(auth)); break;
    case TabScreen::resources: widget = inPlace(new ModuleFeatureScreen(libraryRegisters::resources(), auth)); break;
    case TabScreen::libraryDesk: widget = inPlace(new LibraryDeskScreen(auth)); break;
    case TabScreen::accountantDashboard: widget = inPlace(new AccountantDashboardScreen(auth)); break;
    case TabScreen::accountantTool: widget = inPlace(new AccountantToolScreen(body.toolKind, auth)); break;
    case TabScreen::fees: widget = inPlace(new FeesScreen(auth)); break;
    case TabScreen::hostelWorkspace: widget = inPlace(new HostelWorkspaceScreen(auth, &hostelRegisters::toolPage)); break;
    case TabScreen::adminUsers:
        widget = new AdminUsersScreen(auth, body.initialRole, body.studentMode, false);
        break;
    case TabScreen::more:
        if (body.more == MorePage::librarian || body.more == MorePage::libraryStaff)
            widget = new LibraryToolsTab(body.more == MorePage::libraryStaff, auth, theme);
        else
            widget = new MoreTab(body.more, auth, theme);
        break;
    default:
        widget = new TabPlaceholder(body.name());
        break;
    }
    widget->setProperty("tabBody", body.name());
    return widget;
}

} // namespace qb
