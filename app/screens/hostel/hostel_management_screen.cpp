/*
 * Fills the page with one body widget that is thrown away and built anew when the signed-in user
 * turns into a parent or back. build() makes one of two shapes: the allocations screen alone, or a
 * bar, a tab strip and a stack of pages. The child pointers describe the current shape, and null
 * means that the part is not there. showTab() adds the second page to the stack on its first
 * visit, so m_students can be null in the tabbed shape too.
 */
#include "screens/hostel/hostel_management_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/hostel/hostel_allocations_screen.h"
#include "screens/hostel/hostel_rooms_screen.h"
#include "widgets/top_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kHouseIcon = 0xE980;  // home
constexpr char32_t kPeopleIcon = 0xEA03; // users

// No provider or no signed-in user counts as not a parent, so a signed-out session gets the tabbed
// shape.
bool isParent(const AuthProvider *auth)
{
    return auth && auth->user() && auth->user()->role == UserRole::parent;
}

} // namespace

HostelManagementScreen::HostelManagementScreen(AuthProvider &auth, QWidget *parent) : QWidget(parent), m_auth(&auth)
{
    setObjectName(QStringLiteral("hostelManagementScreen"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A change that leaves the parent status as it was keeps the body, and with it the chosen tab
    // and what its pages hold.
    connect(&auth, &AuthProvider::changed, this, [this] {
        if (m_builtForParent != isParent(m_auth))
            build();
    });
    build();
}

HostelManagementScreen::~HostelManagementScreen() = default;

void HostelManagementScreen::build()
{
    m_builtForParent = isParent(m_auth);
    // Takes the bar, tabs and pages with it as child widgets; the pointers to them are cleared
    // before anything can read them. In the parent's shape m_tabs stays null, which showsTabs()
    // relies on.
    delete m_body;
    m_bar = nullptr;
    m_tabs = nullptr;
    m_pages = nullptr;
    m_rooms = nullptr;
    m_students = nullptr;
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("hostelManagementBody"));
    layout()->addWidget(m_body);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (*m_builtForParent) {
        m_students = makeHostelAllocationsScreen(*m_auth, true, m_body);
        column->addWidget(m_students, 1);
        return;
    }

    m_bar = new TopBar(QStringLiteral("Hostel Management"), true, {}, m_body);
    popOnBack(m_bar, this);
    column->addWidget(m_bar);

    m_tabs = new QTabBar(m_body);
    m_tabs->setObjectName(QStringLiteral("hostelManagementTabs"));
    const QColor white = Palette::onFill.pick();
    m_tabs->addTab(icons::icon(kHouseIcon, white, 18), QStringLiteral("Rooms"));
    m_tabs->addTab(icons::icon(kPeopleIcon, white, 18), QStringLiteral("Students"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    auto *tabGround = new QFrame(m_body);
    tabGround->setObjectName(QStringLiteral("hostelManagementTabGround"));
    tabGround->setProperty("appBar", true);
    auto *tabRow = new QHBoxLayout(tabGround);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->addWidget(m_tabs);
    column->addWidget(tabGround);

    m_pages = new QStackedWidget(m_body);
    m_pages->setObjectName(QStringLiteral("hostelManagementPages"));
    m_rooms = new HostelRoomsScreen(*m_auth, m_pages);
    m_pages->addWidget(m_rooms);
    column->addWidget(m_pages, 1);
    // Connected last: QTabBar emits currentChanged when its first tab is added, and showTab()
    // needs m_pages and m_rooms to exist.
    connect(m_tabs, &QTabBar::currentChanged, this, &HostelManagementScreen::showTab);
}

void HostelManagementScreen::showTab(int index)
{
    if (index == 1 && !m_students) {
        m_students = makeHostelAllocationsScreen(*m_auth, false, m_pages);
        m_pages->addWidget(m_students);
    }
    // Each index other than 1 shows the rooms.
    m_pages->setCurrentWidget(index == 1 ? m_students : static_cast<QWidget *>(m_rooms));
}

} // namespace qb
