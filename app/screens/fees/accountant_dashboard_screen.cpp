/*
 * Builds the accountant's dashboard page: metric tiles, quick action tiles and a list of recent
 * transactions, all filled from one service reply. The constructor creates the widgets once; after
 * that load() starts run(), which fetches the reply and stores it with the loading and error
 * state, and redraw() copies that state into the widgets. Loads may overlap, so each takes a
 * generation number and only the newest may change the state. Tapping an action tile goes through
 * openTool(), which pushes a route or a tool screen and, after a tool screen, loads the dashboard
 * again.
 */
#include "screens/fees/accountant_dashboard_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/fees/accountant_cards.h"
#include "screens/fees/accountant_tool_screen.h"
#include "screens/fees/finance_pdf.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/icon_tile.h"
#include "widgets/record_list_model.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

using namespace accountant;

namespace {

constexpr int kGridGap = 12;
constexpr int kMaxWidth = 1120;

// Puts the same colour in both entries, so an icon drawn with it looks the same whichever entry
// the palette picks.
PaletteColor fixed(const QColor &color)
{
    return PaletteColor{color.rgba(), color.rgba()};
}

// The tile background behind an icon: the icon's own colour at 12% opacity in the first entry and
// 22% in the second.
PaletteColor tintOf(const QColor &color)
{
    return PaletteColor{withOpacity(color, 0.12).rgba(), withOpacity(color, 0.22).rgba()};
}

QLabel *sectionHeading(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    setTextStyle(label, Type::title);
    return label;
}

// Equal stretch on both columns shares the spare width evenly between them. The layout is
// installed on host, which owns it; callers fill it by index, row i / 2 and column i % 2.
QGridLayout *twoColumns(QWidget *host)
{
    auto *grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kGridGap);
    grid->setVerticalSpacing(kGridGap);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return grid;
}

} // namespace

// ---- the tiles ---------------------------------------------------------------------------------

AccountantMetricTile::AccountantMetricTile(const accountant::Metric &metric, QWidget *parent) : QFrame(parent), m_metric(metric)
{
    setObjectName(QStringLiteral("metric_") + qs(metric.key));
    setProperty("card", true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    row->addWidget(new IconTile(metric.icon, 42, Corner::field, 20, tintOf(metric.color), fixed(metric.color), this), 0,
                   Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The dots only stand in until the first setValue(), which the dashboard's redraw() calls for
    // every tile.
    m_value = new ElidedLabel(QStringLiteral("..."), this);
    m_value->setObjectName(QStringLiteral("metricValue"));
    m_value->setFont(Type::headline.font());
    m_value->setColor(metric.color);
    texts->addWidget(m_value);
    auto *label = new QLabel(metric.label, this);
    label->setObjectName(QStringLiteral("metricLabel"));
    label->setProperty("secondary", true);
    setTextStyle(label, Type::captionMedium);
    texts->addWidget(label);
    row->addLayout(texts, 1);
}

void AccountantMetricTile::setValue(const QString &value)
{
    m_value->setText(value);
}

QString AccountantMetricTile::value() const
{
    return m_value->text();
}

QuickActionTile::QuickActionTile(const accountant::QuickAction &action, QWidget *parent) : TapCard(parent), m_action(action)
{
    setObjectName(QStringLiteral("action_") + action.tool);
    setAccessibleName(action.title);
    // The tile knows nothing of navigation: it only reports its tool's id, and the dashboard
    // decides how to open it.
    connect(this, &TapCard::activated, this, [this] { emit toolActivated(m_action.tool); });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new IconTile(action.icon, 40, Corner::field, 20, tintOf(action.color), fixed(action.color), this), 0,
                   Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new ElidedLabel(action.title, this);
    title->setObjectName(QStringLiteral("actionTitle"));
    title->setFont(Type::bodyStrong.font());
    texts->addWidget(title);
    auto *subtitle = new QLabel(action.subtitle, this);
    subtitle->setObjectName(QStringLiteral("actionSubtitle"));
    subtitle->setProperty("secondary", true);
    setTextStyle(subtitle, Type::captionMedium);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    // Left without a picture here; paintColours() at the end of the constructor supplies it, and
    // does so again on each palette change.
    m_chevron = new QLabel(this);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    paintColours();
}

// The colour is baked into the pixmap, so a palette change cannot reach it by itself and the
// pixmap has to be made anew.
void QuickActionTile::paintColours()
{
    m_chevron->setPixmap(icons::pixmapByName(QStringLiteral("chevron-right"), Palette::secondaryText.pick(), 18));
}

void QuickActionTile::changeEvent(QEvent *event)
{
    TapCard::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintColours();
}

// ---- the dashboard -----------------------------------------------------------------------------

AccountantDashboardScreen::AccountantDashboardScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api())
{
    setObjectName(QStringLiteral("accountantDashboardScreen"));

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("accountantDashboardContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // The heading with its Refresh button.
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    m_back = new QToolButton(content);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setToolTip(QStringLiteral("Back"));
    m_back->setProperty("plain", true);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setIconSize(QSize(22, 22));
    // Pops only while this screen is the navigator's current page, so a click that arrives when
    // another page is on top does not close that page instead.
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::instance(); nav && nav->currentPage() == this)
            nav->pop();
    });
    head->addWidget(m_back);
    auto *title = new QLabel(QStringLiteral("Accounts Dashboard"), content);
    title->setObjectName(QStringLiteral("dashboardTitle"));
    setTextStyle(title, Type::headline);
    head->addWidget(title, 1);
    m_refresh = new QAction(QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("refresh"));
    m_refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // F5 works only while the focus is in this screen or one of its children, so other pages can
    // use the same key. The shortcut takes effect through addAction() below, which ties the action
    // to this widget.
    m_refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_refresh, &QAction::triggered, this, &AccountantDashboardScreen::load);
    addAction(m_refresh);
    auto *refresh = m_refreshButton = new QToolButton(content);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setProperty("plain", true);
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setIconSize(QSize(20, 20));
    // The button triggers the action instead of calling load(), so a click and F5 take the same
    // path.
    connect(refresh, &QToolButton::clicked, m_refresh, &QAction::trigger);
    head->addWidget(refresh);
    column->addLayout(head);

    // The metric grid, or the error card in its place.
    m_grid = new QWidget(content);
    m_grid->setObjectName(QStringLiteral("metricGrid"));
    QGridLayout *metrics = twoColumns(m_grid);
    const QList<accountant::Metric> all = dashboardMetrics();
    for (int i = 0; i < all.size(); ++i) {
        auto *tile = new AccountantMetricTile(all.at(i), m_grid);
        // Fills the grid row by row: tile 0 goes to row 0, column 0, tile 1 to row 0, column 1,
        // and tile 2 to row 1, column 0.
        metrics->addWidget(tile, i / 2, i % 2);
        m_metrics << tile;
    }
    column->addWidget(m_grid);
    // Created without a message and hidden; redraw() gives it the text when it shows it in place
    // of the metric grid.
    m_errorCard = new ErrorCard(QString(), [this] { load(); }, content);
    m_errorCard->hide();
    column->addWidget(m_errorCard);

    // The quick actions.
    column->addSpacing(6);
    column->addWidget(sectionHeading(QStringLiteral("Quick Actions"), QStringLiteral("quickActionsHeading"), content));
    auto *actions = new QWidget(content);
    actions->setObjectName(QStringLiteral("actionGrid"));
    QGridLayout *actionGrid = twoColumns(actions);
    const QList<accountant::QuickAction> tools = quickActions();
    for (int i = 0; i < tools.size(); ++i) {
        auto *tile = new QuickActionTile(tools.at(i), actions);
        connect(tile, &QuickActionTile::toolActivated, this,
                [this](const QString &tool) { launch(openTool(tool), QStringLiteral("accountant tool")); });
        actionGrid->addWidget(tile, i / 2, i % 2);
        m_actions << tile;
    }
    column->addWidget(actions);

    // The recent transactions.
    column->addSpacing(6);
    column->addWidget(sectionHeading(QStringLiteral("Recent Transactions"), QStringLiteral("recentHeading"), content));
    QFrame *empty = makeCard(content, QStringLiteral("recentEmpty"), Corner::card, 18);
    auto *emptyText = new QLabel(QStringLiteral("No transactions yet"), empty);
    emptyText->setObjectName(QStringLiteral("recentEmptyText"));
    emptyText->setProperty("secondary", true);
    emptyText->setAlignment(Qt::AlignCenter);
    empty->layout()->addWidget(emptyText);
    m_recentEmpty = empty;
    column->addWidget(empty);
    m_recentModel = new RecordListModel(this);
    m_recent = new AccountRecordList(toolKind(QStringLiteral("transactions")), m_recentModel, content);
    m_recent->setObjectName(QStringLiteral("recentList"));
    m_recent->card()->setStatusActions(false);
    // The list grows to the height of its rows, so the page's own scroll area does the scrolling
    // and there is no second scroll bar inside it.
    m_recent->setFitToContents(true);
    // The signal carries only a row number, which is looked up in the model at the moment of the
    // click. The document's title comes from the list's own tool kind.
    connect(m_recent->card(), &AccountRecordCard::pdfRequested, this, [this](int row, bool openAfterSave) {
        launch(FinancePdf::saveRecord(this, m_auth, m_recentModel->record(row), m_recent->card()->kind().recordPdfTitle, openAfterSave),
               QStringLiteral("fee receipt"));
    });
    column->addWidget(m_recent);
    column->addStretch(1);

    QScrollArea *scroll = makeCentredColumn(this, content, kMaxWidth, 24, Qt::AlignTop);
    scroll->setObjectName(QStringLiteral("dashboardScroll"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // These come last because paintColours() and redraw() use widgets created throughout the
    // constructor.
    paintColours();
    redraw();
    load();
}

void AccountantDashboardScreen::paintColours()
{
    m_back->setIcon(icons::pixmapByName(QStringLiteral("arrow-left"), Palette::primaryText.pick(), 22));
    m_refreshButton->setIcon(icons::pixmapByName(QStringLiteral("refresh-cw"), Palette::brand.pick(), 20));
}

AccountantDashboardScreen::~AccountantDashboardScreen() = default;

void AccountantDashboardScreen::setBackVisible(bool visible)
{
    m_back->setVisible(visible);
}

void AccountantDashboardScreen::load()
{
    launch(run(), QStringLiteral("accountant dashboard"));
}

// One load from start to finish. State is set to loading and drawn before the request; after it,
// the result is kept in locals until the screen is known to exist and this load is known to be the
// newest.
QCoro::Task<> AccountantDashboardScreen::run()
{
    auto self = guard(this);
    // Example: load 1 is waiting when F5 starts load 2. When reply 1 arrives its number is no
    // longer current, so it is dropped with staleLoadDropped, and m_loading stays true until load
    // 2 ends.
    const quint64 generation = m_generation.next();
    const QString token = m_auth ? m_auth->accessToken().value_or(QString()) : QString();
    m_loading = true;
    m_error.reset();
    redraw();
    // A local share of the service keeps it alive through the await even if the screen, and m_api
    // with it, is destroyed meanwhile.
    std::shared_ptr<SchoolApiService> api = m_api;
    std::optional<Json> reply;
    std::optional<QString> failure;
    try {
        // Thrown inside the try so that a missing login ends in the error card like a failed
        // request, without any request being sent.
        if (token.isEmpty())
            throw SchoolApiException(QStringLiteral("Please login again"));
        reply = co_await api->getAccountantDashboard(token);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    // Must come before any member is touched, m_generation included, since the screen may have
    // been deleted during the await.
    if (!self)
        co_return;
    if (!m_generation.isCurrent(generation)) {
        emit staleLoadDropped();
        co_return;
    }
    m_loading = false;
    // A failed load leaves the previous reply in place, so transactions already listed stay
    // visible under the error card.
    if (reply)
        m_reply = std::move(*reply);
    // Assigned on success too, when failure is empty and so keeps the error cleared.
    m_error = failure;
    redraw();
    emit loadFinished();
}

// Derives everything visible from m_reply, m_loading and m_error, so it can be called after any
// change to them. The metric grid and the error card exclude each other, as do the recent list and
// its empty notice.
void AccountantDashboardScreen::redraw()
{
    for (AccountantMetricTile *tile : std::as_const(m_metrics))
        tile->setValue(metricValue(tile->metric(), m_reply, m_loading));
    m_grid->setVisible(!m_error);
    m_errorCard->setVisible(m_error.has_value());
    if (m_error)
        m_errorCard->setMessage(*m_error);
    // The records must be set before the row count is read, as the count decides between the list
    // and the notice.
    m_recentModel->setRecords(recentTransactions(m_reply));
    const bool none = m_recentModel->rowCount() == 0;
    m_recentEmpty->setVisible(none);
    m_recent->setVisible(!none);
}

// Takes the tool's id by value because the coroutine may outlive the signal argument it was
// started with. Does nothing without a navigator or an auth provider.
QCoro::Task<> AccountantDashboardScreen::openTool(QString tool)
{
    auto self = guard(this);
    Navigator *navigator = Navigator::instance();
    if (!navigator || !m_auth)
        co_return;
    // Tools with a route of their own are pushed by that route, and the dashboard is not reloaded
    // afterwards.
    if (const std::optional<QString> route = routeOfTool(tool)) {
        QCoro::Task<QVariant> opened = navigator->push(*route);
        co_await std::move(opened);
        co_return;
    }
    auto *screen = new AccountantToolScreen(tool, *m_auth);
    QCoro::Task<QVariant> opened = navigator->pushWidget(screen, toolRoute(tool));
    co_await std::move(opened);
    // Reloads after the tool screen's push has completed, so changes made there show up in the
    // figures; skipped if the dashboard was destroyed in the meantime.
    if (self)
        load();
}

void AccountantDashboardScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // m_recent is created after both buttons that paintColours() uses, so testing it also covers a
    // palette change that arrives while the constructor is still running. The cards are painted by
    // a delegate, not by widgets, hence the explicit viewport update.
    if (event->type() == QEvent::PaletteChange && m_recent) {
        paintColours();
        m_recent->viewport()->update();
    }
}

} // namespace qb
