/*
 * Shows the hostel workspace: a header, six figures, a capability card for some roles and a card
 * for each tool, scrolling inside a loading page. The constructor builds the views, shows the
 * current role and then starts the dashboard load, whose result fills the header and the figures.
 * Role changes come separately from AuthProvider and rebuild only the capability and tool cards.
 * Tapping a tool card leads through openTool to a page pushed on the navigator. The padding, the
 * figure tiles and the tool cards share one measure, listWidth(), so they switch layout together
 * with the window.
 */
#include "screens/hostel/hostel_workspace_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/hostel/hostel_attendance_screen.h"
#include "screens/hostel/hostel_management_screen.h"
#include "widgets/unavailable_screen.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/cell_grid.h"
#include "widgets/chip_label.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"
#include "widgets/form_fields.h"
#include "widgets/text_label.h"
#include "widgets/icon_tile.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qb {

using namespace hostel;

namespace {

// A faint version of a colour for icon grounds, stronger in the dark theme (0.22) than in the
// light one (0.12). Both halves are computed, so the result holds for either theme.
PaletteColor tintOf(PaletteColor color)
{
    return PaletteColor{withOpacity(QColor::fromRgba(color.light), 0.12).rgba(),
                        withOpacity(QColor::fromRgba(color.dark), 0.22).rgba()};
}

} // namespace

// ---- the views ---------------------------------------------------------------------------------

HostelHeader::HostelHeader(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("hostelHeader"));
    const QColor white = Palette::onFill.pick();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 18, 20, 18);
    row->setSpacing(14);
    row->addWidget(new IconTile(kHouseIcon, 48, Corner::field, 24,
                                PaletteColor{withOpacity(white, 0.18).rgba(), withOpacity(white, 0.18).rgba()},
                                Palette::onFill, this),
                   0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = new ElidedLabel(QStringLiteral("Hostel Operations"), this);
    title->setObjectName(QStringLiteral("hostelHeaderTitle"));
    title->setFont(Type::titleLarge.font());
    title->setColor(white);
    texts->addWidget(title);
    m_line = new ElidedLabel(QString(), this);
    m_line->setObjectName(QStringLiteral("hostelHeaderLine"));
    m_line->setFont(Type::bodyMedium.font());
    m_line->setMaxLines(2);
    m_line->setColor(withOpacity(white, 0.9));
    texts->addWidget(m_line);
    row->addLayout(texts, 1);
    // An empty object yields "0 active allocations", so the line has its text before the first
    // load ends.
    setDashboard(Json::object());
}

void HostelHeader::setDashboard(const Json &dashboard)
{
    m_line->setText(figure(dashboard, "active_allocations") + QStringLiteral(" active allocations • role-based access enabled"));
}

QString HostelHeader::line() const
{
    return m_line->text();
}

// Paints only the rounded brand ground; the icon and labels are child widgets and draw themselves
// over it. The brand colour is picked at each paint, so a repaint after a theme change uses the
// new one.
void HostelHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::brand.pick());
    painter.drawRoundedRect(QRectF(rect()), Corner::panel, Corner::panel);
}

// The icon and label are fixed here; later loads change only the number, through setValue, so a
// tile is never rebuilt for a refresh.
HostelMetricTile::HostelMetricTile(const hostel::Metric &metric, QWidget *parent) : QFrame(parent), m_label(metric.label)
{
    setObjectName(QStringLiteral("metricTile"));
    setProperty("card", true);
    setAccessibleName(metric.label);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new IconTile(metric.icon, 30, Corner::chip, 16, tintOf(Palette::brand), Palette::brand, this), 0,
                   Qt::AlignVCenter);
    m_caption = new ElidedLabel(metric.label, this);
    m_caption->setObjectName(QStringLiteral("metricLabel"));
    // Heavy enough that the grey strokes reach their colour: 4.5:1 on the tile.
    m_caption->setFont(Type::caption.font());
    m_caption->setColor(Palette::secondaryText.pick());
    top->addWidget(m_caption, 1, Qt::AlignVCenter);
    column->addLayout(top);
    m_value = makeTextLabel(metric.value, QStringLiteral("metricValue"), Type::headline, this);
    column->addWidget(m_value);
}

void HostelMetricTile::setValue(const QString &value)
{
    m_value->setText(value);
}

QString HostelMetricTile::value() const
{
    return m_value->text();
}

// The caption was given a colour already picked for one theme, so it has to be picked again when
// the palette changes, or the label would keep the old theme's grey.
void HostelMetricTile::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        m_caption->setColor(Palette::secondaryText.pick());
}

// Creates the tiles once from the metrics of an empty dashboard, which supplies the labels and
// icons with "0" values ("0/0" for the beds). The width rule is handed to the flow layout, so the
// grid itself knows nothing of the window.
MetricGrid::MetricGrid(std::function<int(int)> widthRule, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("metricGrid"));
    auto *flow = new FlowLayout(this, kTileGap, kTileGap);
    flow->setWidthRule(std::move(widthRule));
    for (const hostel::Metric &metric : metrics(Json::object())) {
        auto *tile = new HostelMetricTile(metric, this);
        flow->addWidget(tile);
        m_tiles << tile;
    }
}

// Matches values to tiles by position, not by label. This works because metrics() returns the same
// six entries in the same order whatever the dashboard holds; the second bound only guards the
// index.
void MetricGrid::setDashboard(const Json &dashboard)
{
    const QList<hostel::Metric> all = metrics(dashboard);
    for (int i = 0; i < all.size() && i < m_tiles.size(); ++i)
        m_tiles.at(i)->setValue(all.at(i).value);
}

RoleCapabilityCard::RoleCapabilityCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("roleCapabilityCard"));
    setProperty("card", true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 16);
    // Stays hidden until setRole finds a capability for the role.
    hide();
}

// Replaces the whole body and not its single labels, since the heading, icon and number of chips
// all differ by role. The card's own layout and margins stay, and a role without a capability
// leaves the card empty and hidden.
void RoleCapabilityCard::setRole(std::optional<UserRole> role)
{
    // Deleting the body also takes it out of the layout and destroys its labels and chips. The
    // pointer is cleared at once because the early return below leaves no new body, and heading()
    // and chips() test it.
    delete m_body;
    m_body = nullptr;
    const std::optional<hostel::Capability> capability = capabilityOf(role);
    setVisible(capability.has_value());
    if (!capability)
        return;
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new IconTile(capability->icon, 36, Corner::field, 18, tintOf(Palette::brand), Palette::brand, m_body),
                    0, Qt::AlignVCenter);
    head->addWidget(makeTextLabel(capability->heading, QStringLiteral("capabilityHeading"), Type::cardTitle, m_body), 1);
    head->addWidget(makeTextLabel(QStringLiteral("Assigned tools"), QStringLiteral("capabilityTag"), Type::captionMedium, m_body, true));
    column->addLayout(head);
    auto *chips = new QWidget(m_body);
    chips->setObjectName(QStringLiteral("capabilityChips"));
    auto *flow = new FlowLayout(chips, 8, 8);
    for (const QString &text : capability->chips)
        flow->addWidget(new ChipLabel(text, Palette::brand, chips));
    column->addWidget(chips);
    layout()->addWidget(m_body);
}

QString RoleCapabilityCard::heading() const
{
    // Looks the label up by the object name given in setRole, so the two names must stay the same.
    // Without a body the heading is an empty string.
    auto *label = m_body ? m_body->findChild<QLabel *>(QStringLiteral("capabilityHeading")) : nullptr;
    return label ? label->text() : QString();
}

QStringList RoleCapabilityCard::chips() const
{
    QStringList texts;
    if (m_body)
        for (const ChipLabel *chip : m_body->findChildren<ChipLabel *>())
            texts << chip->text();
    return texts;
}

// Keeps its own copy of the tool and reports taps through onTap; what a tap opens is decided by
// the caller.
ToolCard::ToolCard(const hostel::HostelTool &tool, std::function<void()> onTap, QWidget *parent)
    : TapCard(parent), m_tool(tool)
{
    // The one tool without a slug is named "toolCard_setup"; the others take their slug, as in
    // "toolCard_visitors".
    setObjectName(QStringLiteral("toolCard_") + tool.slug.value_or(QStringLiteral("setup")));
    setAccessibleName(tool.title);
    // An empty function is not connected, because calling one would throw std::bad_function_call.
    if (onTap)
        connect(this, &TapCard::activated, this, std::move(onTap));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    row->addWidget(new IconTile(tool.icon, 44, Corner::field, 22, tintOf(Palette::brand), Palette::brand, this), 0,
                   Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = new ElidedLabel(tool.title, this);
    title->setObjectName(QStringLiteral("toolTitle"));
    title->setFont(Type::bodyStrong.font());
    texts->addWidget(title);
    auto *subtitle = new ElidedLabel(tool.subtitle, this);
    subtitle->setObjectName(QStringLiteral("toolSubtitle"));
    subtitle->setFont(Type::small.font());
    subtitle->setMaxLines(2);
    texts->addWidget(subtitle);
    // Takes up spare height, so the title and subtitle stay at the top of a card taller than its
    // text.
    texts->addStretch(1);
    row->addLayout(texts, 1);
    m_chevron = new QLabel(this);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    // Comes last because it needs the chevron label and finds the subtitle among the children.
    paintColours();
}

// Sets the colours that do not follow the theme by themselves: the chevron is a pixmap with its
// colour drawn in, and the subtitle holds a picked colour. Runs at construction and again at each
// palette change.
void ToolCard::paintColours()
{
    m_chevron->setPixmap(icons::pixmap(0xE930, Palette::secondaryText.pick(), 18));
    if (auto *subtitle = findChild<ElidedLabel *>(QStringLiteral("toolSubtitle")))
        subtitle->setColor(Palette::secondaryText.pick());
}

void ToolCard::changeEvent(QEvent *event)
{
    TapCard::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintColours();
}

// ---- the screen --------------------------------------------------------------------------------

HostelWorkspaceScreen::HostelWorkspaceScreen(AuthProvider &auth, RegisterPage registers, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_registers(std::move(registers)), m_api(auth.api())
{
    setObjectName(QStringLiteral("hostelWorkspaceScreen"));
    m_bar = new TopBar(QStringLiteral("Hostel Workspace"), true, {}, this);
    popOnBack(m_bar, this);
    m_refresh = new QAction(QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("hostelRefresh"));
    m_refresh->setShortcut(QKeySequence(Qt::Key_F5));
    m_refresh->setShortcutContext(Qt::WindowShortcut); // while the screen is shown
    connect(m_refresh, &QAction::triggered, this, &HostelWorkspaceScreen::refresh);
    // A shortcut works only once its action belongs to a widget; adding it to the screen ties F5
    // to the screen and not just to the bar.
    addAction(m_refresh);
    m_bar->addAction(m_refresh, QStringLiteral("refresh-cw"));

    // The list.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("hostelWorkspaceContent"));
    m_column = new QVBoxLayout(content);
    m_column->setSpacing(16);
    m_header = new HostelHeader(content);
    m_column->addWidget(m_header);
    // The rule calls listWidth(), which reads m_scroll, and that is assigned further down: nothing
    // may lay out the tiles before then. The same holds for the tool cards' rule.
    m_metrics = new MetricGrid([this](int available) { return tileWidth(listWidth(), available); }, content);
    m_column->addWidget(m_metrics);
    m_capability = new RoleCapabilityCard(content);
    m_column->addWidget(m_capability);
    auto *heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(makeTextLabel(QStringLiteral("Workspace tools"), QStringLiteral("toolsHeading"), Type::title, content));
    // On the page's own ground the secondary grey falls below 4.5:1: the line takes the text colour.
    heading->addWidget(makeTextLabel(QStringLiteral("Select a tool to manage its hostel records."), QStringLiteral("toolsLine"),
                                 Type::small, content, false));
    m_column->addLayout(heading);
    m_toolArea = new QWidget(content);
    m_toolArea->setObjectName(QStringLiteral("toolCards"));
    m_toolFlow = new FlowLayout(m_toolArea, kCardGap, kCardGap);
    m_toolFlow->setWidthRule([this](int available) { return toolCardWidth(listWidth(), available); });
    m_column->addWidget(m_toolArea);
    m_column->addStretch(1);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("hostelWorkspaceList"));
    // The content takes the viewport's width, and with no horizontal bar anything wider would be
    // cut off. The width rules therefore have to fit their rows into the space available.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(content);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), which turns the content's background filling on. With both
    // fills off, the page's own ground shows through.
    content->setAutoFillBackground(false);
    // Qt calls the filter installed last first, so the screen sees a viewport resize ahead of the
    // scroll area's own handling.
    m_scroll->viewport()->installEventFilter(this);

    // The page: the progress ring while the dashboard loads, its failure panel, the list.
    m_page = new LoadingPage(this);
    // Two active actions on the same key in one window make it ambiguous, and Qt then triggers
    // neither.
    m_page->refreshAction()->setShortcut(QKeySequence()); // F5 is the screen's own Refresh
    auto *spinner = new QWidget;
    spinner->setObjectName(QStringLiteral("hostelWorkspaceLoading"));
    auto *spin = new QVBoxLayout(spinner);
    spin->addWidget(new ProgressRing(40, 4, {}, spinner), 0, Qt::AlignCenter);
    m_page->setPlaceholder(spinner);
    // The error text passed in is ignored: every failure, a missing login included, shows the same
    // message with a retry.
    m_page->setFailurePanel([](const QString &, std::function<void()> retry) -> QWidget * {
        auto *panel = new ServerState(QStringLiteral("Unable to load hostel workspace"),
                                      QStringLiteral("Please check your connection and try again."), kHouseIcon,
                                      std::move(retry));
        panel->setObjectName(QStringLiteral("hostelWorkspaceFailure"));
        return panel;
    });
    m_page->setContent(m_scroll);
    // The first function fetches the dashboard and the second shows it. They capture the screen
    // itself, and the page that holds them is its child.
    m_page->setLoad<Json>(
        [this]() -> QCoro::Task<Json> {
            const QString token = m_auth ? m_auth->accessToken().value_or(QString()) : QString();
            // Without a token no request is sent. This is an ordinary function that hands on the
            // service's task, so the exception is thrown at the call itself and not from the task.
            if (token.isEmpty())
                throw SchoolApiException(QStringLiteral("Please login again"));
            return m_api->getFeatureDetail(token, QStringLiteral("/hostel/dashboard"));
        },
        [this](Json &dashboard) {
            // An answer that is not a JSON object is replaced by an empty one, so its figures read
            // as 0. The result may have been moved from here on, which is why the views are filled
            // from m_dashboard.
            m_dashboard = dashboard.is_object() ? std::move(dashboard) : Json::object();
            m_header->setDashboard(m_dashboard);
            m_metrics->setDashboard(m_dashboard);
            return true;
        });
    connect(m_page, &LoadingPage::loadFinished, this, &HostelWorkspaceScreen::loadFinished);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_page, 1);

    connect(&auth, &AuthProvider::changed, this, &HostelWorkspaceScreen::showRole);
    // The signal reports only later changes, so the current role is shown by hand. The load starts
    // last, when its functions, the views they fill and the loadFinished connection are all in
    // place.
    showRole();
    applyWidth();
    m_page->load();
}

HostelWorkspaceScreen::~HostelWorkspaceScreen() = default;

void HostelWorkspaceScreen::setBackVisible(bool visible)
{
    m_bar->setBackVisible(visible);
}

void HostelWorkspaceScreen::refresh()
{
    m_page->load();
}

// Gives no role when nobody is logged in; toolsFor and capabilityOf each decide what that means.
std::optional<UserRole> HostelWorkspaceScreen::role() const
{
    std::optional<AppUser> user = m_auth ? m_auth->user() : std::nullopt;
    return user ? std::optional<UserRole>(user->role) : std::nullopt;
}

// Brings the capability card and the tool cards in line with the user's role. AuthProvider may
// signal changes that leave the role as it was, and those return early, so the cards are not
// rebuilt for nothing.
void HostelWorkspaceScreen::showRole()
{
    const std::optional<UserRole> current = role();
    // An empty m_shownRole can mean "no user shown" or "nothing shown yet". m_roleShown tells them
    // apart, so the first call builds the cards even without a user.
    if (m_roleShown && current == m_shownRole)
        return;
    m_roleShown = true;
    m_shownRole = current;
    m_capability->setRole(current);
    // The old cards go before the new ones are added, and the list is cleared so that it holds no
    // deleted pointers.
    qDeleteAll(m_cards);
    m_cards.clear();
    for (const hostel::HostelTool &tool : toolsFor(current)) {
        // The tool is captured by copy because the list from toolsFor lives only as long as this
        // loop, while the card can be tapped long after.
        auto *card = new ToolCard(tool, [this, tool] { openTool(tool); }, m_toolArea);
        m_toolFlow->addWidget(card);
        m_cards << card;
    }
}

// Chooses the page for a tapped tool and pushes it under a route name. It does nothing without a
// navigator or a login provider, and nothing either when no page comes out of the choice.
void HostelWorkspaceScreen::openTool(const hostel::HostelTool &tool)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !m_auth)
        return;
    QWidget *page = nullptr;
    QString name;
    // The order matters: attendance has a slug too, so it must be tested before the general
    // branch, which would ask the register factory for it. "visitors" reaches that branch and
    // opens as "/hostel/visitors".
    if (tool.opensSetup) {
        page = new HostelManagementScreen(*m_auth);
        name = QStringLiteral("/hostel/setup");
    } else if (tool.slug == QLatin1String("attendance")) {
        page = new HostelAttendanceScreen(*m_auth);
        name = QStringLiteral("/hostel-attendance");
    } else if (tool.slug && m_registers) {
        // The factory may return null for a slug; the check below then pushes nothing.
        page = m_registers(*tool.slug, *m_auth);
        name = QStringLiteral("/hostel/") + *tool.slug;
    }
    if (page)
        launch(navigator->pushWidget(page, name), QStringLiteral("hostel tool"));
}

// Adds the scroll bar's room back to the viewport's width. Measured without it, a bar appearing
// near 900 could drop the cards from three columns to two, change the content's height and so
// affect the bar again.
int HostelWorkspaceScreen::listWidth() const
{
    return m_scroll->viewport()->width() + scrollBarRoom(m_scroll->viewport());
}

// Sets the same padding on all four sides of the list, 24 from a width of 900 and 16 below it. It
// needs both m_scroll and m_column, so it can run only once the constructor has made them.
void HostelWorkspaceScreen::applyWidth()
{
    const int padding = outerPadding(listWidth());
    m_column->setContentsMargins(padding, padding, padding, padding);
}

bool HostelWorkspaceScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The padding follows the list's width before the list lays its rows out again.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        applyWidth();
    // The resize is only observed, never consumed: returning true would keep it from the scroll
    // area, and the content would not be resized.
    return QWidget::eventFilter(watched, event);
}

} // namespace qb
