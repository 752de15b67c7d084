/*
 * Builds the frame that the staff and parent van views share and picks which of the two to open.
 * The constructor makes the title bar and the loading page; a derived view then adds its bar
 * actions and hands over its body. The small accessors read the signed-in user from the
 * AuthProvider on each call and keep no copy, so a view gets the current role, token and student.
 * Reloading is left to the loading page.
 */
#include "screens/transport/van_screen.h"
#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/navigator.h"
#include "screens/transport/parent_van_screen.h"
#include "screens/transport/staff_van_screen.h"
#include "services/school_api_service.h"
#include "widgets/loading_page.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kVanIcon = 0xE9F5;
const QColor kBarBlue = Palette::brand.pick(false);

} // namespace

VanScreen *VanScreen::create(AuthProvider &auth, QWidget *parent)
{
    const std::optional<AppUser> &user = auth.user();
    // With nobody signed in there is no role to test, and the parent view opens.
    if (user && isStaff(user->role))
        return new StaffVanScreen(auth, parent);
    return new ParentVanScreen(auth, parent);
}

bool VanScreen::isStaff(UserRole role)
{
    return role == UserRole::admin || role == UserRole::receptionist || role == UserRole::teacher || role == UserRole::officeExecutive;
}

QString VanScreen::titleFor(UserRole role)
{
    // Staff does not decide the title: admin and office executive pass isStaff() yet read "Van
    // Tracking" here.
    return role == UserRole::teacher || role == UserRole::receptionist ? QStringLiteral("Student Van Management") : QStringLiteral("Van Tracking");
}

VanScreen::VanScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api())
{
    setObjectName(QStringLiteral("vanScreen"));
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, Palette::pageBackground.pick());
    setPalette(ground);

    // role() already works at this point because the initializer list has set m_auth. Without a
    // user the title falls back to the parent's.
    m_bar = new TopBar(titleFor(role().value_or(UserRole::parent)), true, kBarBlue, this);
    popOnBack(m_bar, this);
    m_page = new LoadingPage(this);
    // Both arguments are ignored, so every failure shows the same text.
    m_page->setFailurePanel([](const QString &, std::function<void()>) {
        return new ServerState(QStringLiteral("No data available"), QStringLiteral("Please try again after a moment."), kVanIcon);
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    column->addWidget(m_page, 1);
}

void VanScreen::addRefreshAction()
{
    m_bar->addAction(m_page->refreshAction(), QStringLiteral("refresh-cw"));
}

void VanScreen::setBody(QWidget *content)
{
    m_page->setContent(content);
}

std::optional<UserRole> VanScreen::role() const
{
    const std::optional<AppUser> &user = m_auth->user();
    return user ? std::optional<UserRole>(user->role) : std::nullopt;
}

QString VanScreen::accessToken() const
{
    return m_auth->accessToken().value_or(QString());
}

QString VanScreen::activeStudentId() const
{
    const std::optional<AppUser> &user = m_auth->user();
    // An empty string stands for both no user and no active student; callers cannot tell the two
    // apart.
    const Student *student = user ? user->activeStudent() : nullptr;
    return student ? student->id : QString();
}

QString VanScreen::activeStudentName() const
{
    const std::optional<AppUser> &user = m_auth->user();
    const Student *student = user ? user->activeStudent() : nullptr;
    return student ? student->name : QString();
}

void VanScreen::reload()
{
    m_page->refresh();
}

} // namespace qb
