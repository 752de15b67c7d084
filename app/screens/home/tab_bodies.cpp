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
#include "screens/registers/front_office_registers.h"
#include "screens/registers/office_executive_dashboard.h"
#include "screens/unavailable_screen.h"
#include "screens/workspace/register_screens.h"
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

// The feature name a placeholder shows for a screen of a later version.
QString featureOf(const TabBody &body)
{
    switch (body.screen) {
    case TabScreen::officeExecutiveDashboard: return QStringLiteral("Office Dashboard");
    case TabScreen::accountantDashboard: return QStringLiteral("Accounts Dashboard");
    case TabScreen::adminClasses: return QStringLiteral("Classes");
    case TabScreen::adminUsers: return body.studentMode ? QStringLiteral("Students") : QStringLiteral("Staff");
    case TabScreen::officeVisitors: return QStringLiteral("Visitors");
    case TabScreen::officeAppointments: return QStringLiteral("Appointments");
    case TabScreen::books: return QStringLiteral("Books");
    case TabScreen::resources: return QStringLiteral("Resources");
    case TabScreen::libraryDesk: return QStringLiteral("Library Desk");
    case TabScreen::hostelWorkspace: return QStringLiteral("Hostel");
    case TabScreen::fees: return QStringLiteral("Fees");
    case TabScreen::accountantTool: return QStringLiteral("Finance Reports");
    default: break;
    }
    return body.name();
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
    case TabScreen::officeVisitors: {
        auto *screen = new OfficeVisitorsScreen(auth);
        screen->setBackVisible(false);
        widget = screen;
        break;
    }
    case TabScreen::officeAppointments: {
        auto *screen = new OfficeAppointmentsScreen(auth);
        screen->setBackVisible(false);
        widget = screen;
        break;
    }
    case TabScreen::attendance: {
        auto *screen = new AttendanceScreen(auth);
        screen->setBackVisible(false);
        widget = screen;
        break;
    }
    case TabScreen::homework: widget = new HomeworkScreen(auth, HomeworkScreen::Placement::InPlace); break;
    case TabScreen::announcements: {
        auto *screen = new AnnouncementsScreen(auth);
        screen->setBackVisible(false);
        widget = screen;
        break;
    }
    case TabScreen::gatepass: {
        auto *screen = new GatepassScreen(auth);
        screen->setBackAllowed(false);
        widget = screen;
        break;
    }
    case TabScreen::adminClasses: widget = new AdminClassesScreen(auth, false); break;
    case TabScreen::books: {
        auto *books = new BooksScreen(auth);
        books->setBackAllowed(false);
        widget = books;
        break;
    }
    case TabScreen::resources: {
        auto *resources = new ResourcesScreen(auth);
        resources->setBackAllowed(false);
        widget = resources;
        break;
    }
    case TabScreen::libraryDesk: {
        auto *desk = new LibraryDeskScreen(auth);
        desk->setBackVisible(false);
        widget = desk;
        break;
    }
    case TabScreen::accountantDashboard: {
        auto *screen = new AccountantDashboardScreen(auth);
        screen->setBackVisible(false);
        widget = screen;
        break;
    }
    case TabScreen::accountantTool: {
        auto *screen = new AccountantToolScreen(body.toolKind, auth);
        screen->setBackVisible(false);
        widget = screen;
        break;
    }
    case TabScreen::fees: {
        auto *screen = new FeesScreen(auth);
        screen->setBackVisible(false);
        widget = screen;
        break;
    }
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
        widget = new TabPlaceholder(featureOf(body));
        break;
    }
    widget->setProperty("tabBody", body.name());
    return widget;
}

} // namespace qb
