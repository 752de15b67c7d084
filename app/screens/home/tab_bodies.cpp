#include "screens/home/tab_bodies.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "screens/home/dashboard_actions.h"
#include "screens/home/dashboard_grids.h"
#include "screens/home/library_tools_tab.h"
#include "screens/home/more_tab.h"
#include "screens/home/notification_dots.h"
#include "screens/unavailable_screen.h"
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

// The feature name a placeholder shows for a screen of a later version.
QString featureOf(const TabBody &body)
{
    switch (body.screen) {
    case TabScreen::officeExecutiveDashboard: return QStringLiteral("Office Dashboard");
    case TabScreen::accountantDashboard: return QStringLiteral("Accounts Dashboard");
    case TabScreen::driverDashboard: return QStringLiteral("Driver Dashboard");
    case TabScreen::attendance: return QStringLiteral("Attendance");
    case TabScreen::homework: return QStringLiteral("Homework");
    case TabScreen::adminClasses: return QStringLiteral("Classes");
    case TabScreen::adminUsers: return body.studentMode ? QStringLiteral("Students") : QStringLiteral("Staff");
    case TabScreen::officeVisitors: return QStringLiteral("Visitors");
    case TabScreen::officeAppointments: return QStringLiteral("Appointments");
    case TabScreen::books: return QStringLiteral("Books");
    case TabScreen::resources: return QStringLiteral("Resources");
    case TabScreen::libraryDesk: return QStringLiteral("Library Desk");
    case TabScreen::announcements: return QStringLiteral("Announcements");
    case TabScreen::hostelWorkspace: return QStringLiteral("Hostel");
    case TabScreen::gatepass: return QStringLiteral("Gate Pass");
    case TabScreen::fees: return QStringLiteral("Fees");
    case TabScreen::accountantTool: return QStringLiteral("Finance Reports");
    case TabScreen::driverRoute: return QStringLiteral("Route");
    case TabScreen::driverStudents: return QStringLiteral("Students");
    default: break;
    }
    return body.name();
}

// The parent's module grid: always two columns, rows by width, tiles 10 apart.
class QuickAccessGrid : public QWidget
{
public:
    static constexpr int kGap = 10;

    QuickAccessGrid(const QList<DashboardAction> &modules, const DotScopeLink &link, QWidget *parent)
        : QWidget(parent), m_link(link)
    {
        setObjectName(QStringLiteral("quickAccessGrid"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        for (const DashboardAction &module : modules) {
            const QString route = module.route;
            auto *card = new ModuleCard(module.icon, module.label, std::max<qint64>(0, link.countFor(route)),
                                        module.background, module.foreground, [&link, route] { link.open(route); }, this);
            card->setProperty("route", route);
            card->setToolTip(module.label);
            card->setFocusPolicy(Qt::TabFocus);
            m_cards << card;
        }
    }

    // The badges follow the scope's counts; the tiles (and the keyboard focus) stay.
    void refreshCounts()
    {
        for (ModuleCard *card : std::as_const(m_cards))
            card->setBadgeCount(std::max<qint64>(0, m_link.countFor(card->property("route").toString())));
    }

    static int rowHeightFor(int width) { return width >= 620 ? 126 : width >= 360 ? 118 : 112; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return gridHeight(int(m_cards.size()), 2, rowHeightFor(width), kGap); }
    QSize sizeHint() const override { return {width() > 0 ? width() : 620, heightForWidth(width())}; }
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const QList<QRect> cells = gridCells(int(m_cards.size()), width(), 2, rowHeightFor(width()), kGap);
        for (int i = 0; i < m_cards.size(); ++i)
            m_cards[i]->setGeometry(cells.at(i));
        if (height() != heightForWidth(width()))
            updateGeometry();
    }

private:
    const DotScopeLink &m_link;
    QList<ModuleCard *> m_cards;
};

QFrame *noticeCard(QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("dashboardNotice"));
    card->setProperty("card", true);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(new IconTile(kClockIcon, 36, 10, 18, Palette::iconSquare, Palette::brand, card), 0, Qt::AlignVCenter);
    auto *text = new QLabel(UnavailableScreen::messageFor(QStringLiteral("The dashboard summary")), card);
    text->setObjectName(QStringLiteral("dashboardNoticeText"));
    text->setProperty("secondary", true);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return card;
}

QString firstWord(const QString &text)
{
    const int space = text.indexOf(QLatin1Char(' '));
    return space < 0 ? text : text.left(space);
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

// ---- interim dashboards ------------------------------------------------------------------------

InterimDashboard::InterimDashboard(TabScreen screen, AuthProvider &auth, ThemeProvider &theme, QWidget *parent)
    : QWidget(parent), m_screen(screen), m_auth(&auth)
{
    setObjectName(QStringLiteral("interimDashboard"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("dashboardScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false); // the home page's background shows through
    page->addWidget(m_scroll);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("dashboardContent"));
    m_column = new QVBoxLayout(content);
    m_column->setSpacing(0);
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false);

    // The parent's module tiles take their counts from here; the action tiles follow the
    // counts themselves.
    m_link = new DotScopeLink(this, [this] {
        if (m_modules)
            static_cast<QuickAccessGrid *>(m_modules)->refreshCounts();
    });
    connect(&auth, &AuthProvider::changed, this, &InterimDashboard::scheduleRebuild);
    connect(&theme, &ThemeProvider::changed, this, &InterimDashboard::scheduleRebuild);
    rebuild();
}

QString InterimDashboard::toolsHeading() const
{
    switch (m_screen) {
    case TabScreen::parentDashboard: return QStringLiteral("Quick Access");
    case TabScreen::teacherDashboard: return QStringLiteral("Teaching Tools");
    case TabScreen::adminDashboard: return QStringLiteral("Manage");
    case TabScreen::receptionDashboard: return QStringLiteral("Front Desk Tools");
    default: break;
    }
    return {};
}

void InterimDashboard::scheduleRebuild()
{
    // Once for any number of changes in a row, on a later turn of the event loop (never while
    // the window that shows the page is being taken down).
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    QMetaObject::invokeMethod(this, &InterimDashboard::rebuild, Qt::QueuedConnection);
}

void InterimDashboard::rebuild()
{
    m_rebuildScheduled = false;
    QWidget *content = m_scroll->widget();
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_actions = nullptr;
    m_modules = nullptr;
    m_column->setContentsMargins(dashboardPadding(this));

    const AppUser *user = m_auth && m_auth->user() ? &*m_auth->user() : nullptr;
    QString title;
    QString subtitle;
    switch (m_screen) {
    case TabScreen::teacherDashboard:
        title = QStringLiteral("Good Morning, ") + firstWord(user ? user->name : QString());
        subtitle = QStringLiteral("Here's your workspace for today");
        break;
    case TabScreen::adminDashboard:
        title = QStringLiteral("Admin Panel");
        subtitle = user ? user->schoolName : QString();
        break;
    case TabScreen::receptionDashboard:
        title = QStringLiteral("Reception Desk");
        subtitle = (user ? user->schoolName : QString()) + QStringLiteral(" daily operations");
        break;
    default: break;
    }
    if (!title.isEmpty()) {
        auto *heading = new QLabel(title, content);
        heading->setObjectName(QStringLiteral("dashboardTitle"));
        setTextStyle(heading, Type::titleLarge);
        m_column->addWidget(heading);
        auto *line = new QLabel(subtitle, content);
        line->setObjectName(QStringLiteral("dashboardSubtitle"));
        line->setProperty("secondary", true);
        m_column->addWidget(line);
        m_column->addSpacing(16);
    }
    m_column->addWidget(noticeCard(content));
    m_column->addSpacing(20);

    auto *tools = new QLabel(toolsHeading(), content);
    tools->setObjectName(QStringLiteral("dashboardToolsHeading"));
    setTextStyle(tools, Type::titleMedium);
    m_column->addWidget(tools);
    m_column->addSpacing(12);

    if (m_screen == TabScreen::parentDashboard) {
        buildModules();
    } else {
        QList<DashboardAction> actions;
        if (m_screen == TabScreen::teacherDashboard)
            actions = teacherActions(user);
        else if (m_screen == TabScreen::adminDashboard)
            actions = adminActions(user);
        else
            actions = receptionActions();
        m_actions = new DashboardActionGrid(actions, content);
        m_column->addWidget(m_actions);
    }
    m_column->addStretch(1);
}

void InterimDashboard::buildModules()
{
    const AppUser *user = m_auth && m_auth->user() ? &*m_auth->user() : nullptr;
    m_modules = new QuickAccessGrid(parentQuickAccess(user), *m_link, m_scroll->widget());
    m_column->addWidget(m_modules);
}

void InterimDashboard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The margins follow the window's layout (desktop from 900 wide).
    const QMargins margins = dashboardPadding(this);
    if (m_column->contentsMargins() != margins)
        m_column->setContentsMargins(margins);
}

// ---- bodies ------------------------------------------------------------------------------------

QWidget *buildTabBody(const TabBody &body, AuthProvider &auth, ThemeProvider &theme)
{
    QWidget *widget = nullptr;
    switch (body.screen) {
    case TabScreen::parentDashboard:
    case TabScreen::teacherDashboard:
    case TabScreen::adminDashboard:
    case TabScreen::receptionDashboard:
        widget = new InterimDashboard(body.screen, auth, theme);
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
