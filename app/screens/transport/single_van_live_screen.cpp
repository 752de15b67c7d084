/*
 * Shows one van over the whole window: a title bar with its state, speed and call button, a map,
 * and a floating panel with the drop progress. The constructor builds the widgets once, and
 * present() then writes the record in m_van into them. The timer calls tick(), which has the
 * poller fetch the van list; the poller's callback swaps m_van for the record with the same id and
 * calls present() again. Buttons and panel taps read m_van when they fire, so they act on the
 * newest record.
 */
#include "screens/transport/single_van_live_screen.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/transport/live_van_chips.h"
#include "screens/transport/live_van_rules.h"
#include "screens/transport/toggle_map.h"
#include "screens/transport/van_details_rules.h"
#include "screens/transport/van_details_opener.h"
#include "screens/transport/van_list_poller.h"
#include "widgets/attachment_actions.h"
#include "widgets/fill_bar.h"
#include "widgets/tag_chip.h"
#include "widgets/tap_card.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

const QColor kBarBlue = Palette::brand.pick(false);
const QColor kGreen = QColor::fromRgba(0xFF10B981);
// The pale blue tile behind the bus.
constexpr PaletteColor kBusTile{0xFFDBEAFE, 0xFFDBEAFE};
constexpr int kPanelMargin = 16;
constexpr int kPanelCorner = 16;
constexpr int kBarHeight = 6;

// The bus in its pale blue tile.
QLabel *busTile()
{
    auto *tile = new QLabel;
    tile->setObjectName(QStringLiteral("dropPanelIcon"));
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(icons::pixmapByName(QStringLiteral("truck"), kBarBlue, 20));
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(cssColor(kBusTile.pick())).arg(Corner::field));
    return tile;
}

} // namespace

SingleVanLiveFullScreen::SingleVanLiveFullScreen(AuthProvider &auth, Json van, QWidget *parent)
    : QWidget(parent), m_van(std::move(van))
{
    setObjectName(QStringLiteral("singleVanLiveScreen"));
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, Palette::pageBackground.pick());
    setPalette(ground);
    // The id is read once and stays the key for later replies. When it is empty, tick() fetches
    // nothing and the screen keeps the record it was opened with.
    m_id = transport::vanId(m_van);

    m_bar = new TopBar(QString(), true, kBarBlue, this);
    m_bar->titleLabel()->setStyleSheet(cssFont(Type::mapTitleSmall));
    m_bar->backButton()->setToolTip(QStringLiteral("Back to All Vans"));
    popOnBack(m_bar, this);
    // Both chips start without text; present() gives them their real values before the constructor
    // returns.
    m_state = new TagChip(QString(), transport::vanStateLook(false));
    m_state->setObjectName(QStringLiteral("vanStateChip"));
    m_bar->addTitleWidget(m_state);
    m_speed = new TagChip(QString(), transport::speedChipLook(transport::SpeedChipPlace::titleBar));
    m_speed->setObjectName(QStringLiteral("vanSpeedChip"));
    m_bar->addWidget(m_speed);
    m_call = new QAction(QStringLiteral("Call Driver"), this);
    m_call->setObjectName(QStringLiteral("callDriver"));
    // The number is looked up at the press, not when the action is made, so a phone changed by a
    // refresh is the one that is called.
    connect(m_call, &QAction::triggered, this, [this] {
        launch(AttachmentActions::callPhone(transport::vanCardFacts(m_van).driverPhone), QStringLiteral("call driver"));
    });
    m_callButton = m_bar->addAction(m_call, QStringLiteral("phone"));
    m_details = new QAction(QStringLiteral("Details & Logs"), this);
    m_details->setObjectName(QStringLiteral("vanDetails"));
    connect(m_details, &QAction::triggered, this, [this] { transport::openVanDetails(m_van); });
    m_bar->addAction(m_details, QStringLiteral("info"));

    // The map and the panel overlap, so they are children of m_body without a layout, and
    // placePanel() sets their geometry.
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("singleVanBody"));
    m_map = new ToggleMap(transport::singleVanInputs(m_van), m_body);
    m_panel = new FloatingTapCard(kPanelCorner, 14, QPointF(0, 4), 0.16, m_body);
    m_panel->setObjectName(QStringLiteral("dropPanel"));
    auto *row = new QHBoxLayout(m_panel);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(busTile());
    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    m_progressText = new QLabel;
    m_progressText->setObjectName(QStringLiteral("dropProgressText"));
    m_progressText->setFont(pixelFont(13, 800));
    m_progressText->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(Palette::primaryText.pick())));
    m_progressBar = new FillBar(0, kGreen, Palette::outline.pick(), kBarHeight);
    m_progressBar->setObjectName(QStringLiteral("dropProgressBar"));
    texts->addWidget(m_progressText);
    texts->addWidget(m_progressBar);
    row->addLayout(texts, 1);
    auto *logs = new TagChip(QStringLiteral("Logs"), transport::logsTagLook());
    logs->setObjectName(QStringLiteral("dropPanelLogs"));
    row->addWidget(logs, 0, Qt::AlignVCenter);
    connect(m_panel, &TapCard::activated, this, [this] { transport::openVanDetails(m_van); });
    connect(m_panel, &TapCard::longPressed, this, [this] { transport::openVanDetails(m_van); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    column->addWidget(m_body, 1);
    // The column layout sizes m_body later than this constructor runs. The filter catches that
    // resize and each later one, so the map and panel follow.
    m_body->installEventFilter(this);

    m_poller = new VanListPoller(
        auth,
        [this](std::vector<Json> list) {
            // The first record with the same id, as text; none leaves the van as it was.
            for (Json &record : list) {
                if (transport::vanId(record) == m_id) {
                    // The record is moved out of the list, so the loop must end here; going on
                    // would read a list with an emptied entry.
                    m_van = std::move(record);
                    present();
                    return;
                }
            }
        },
        [] {}, this);

    // Shows the van that was passed in without waiting for the network; the first fetch comes with
    // the first tick, 5000 ms later.
    present();
    m_timer.setInterval(kRefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &SingleVanLiveFullScreen::tick);
    m_timer.start();
}

SingleVanLiveFullScreen::~SingleVanLiveFullScreen()
{
    m_timer.stop();
}

void SingleVanLiveFullScreen::tick()
{
    // Once the navigator has let go of the screen the timer stops for good, as nothing here starts
    // it again. Without a navigator the check is skipped and the ticks go on.
    if (Navigator *navigator = Navigator::instance(); navigator && !navigator->holds(this)) {
        m_timer.stop();
        return;
    }
    // A tick during a fetch is dropped, not queued. With a fetch begun at 5 s that takes 7 s, the
    // tick at 10 s does nothing and the next fetch begins at 15 s.
    if (m_id.isEmpty() || m_poller->isFetching())
        return;
    m_poller->fetch();
}

void SingleVanLiveFullScreen::present()
{
    const bool live = transport::isVanLive(m_van);
    m_bar->setTitle(transport::vanPlate(m_van).toUpper());
    m_state->setLook(transport::vanStateLook(live));
    m_state->setText(live ? QStringLiteral("● LIVE") : QStringLiteral("IDLE"));
    const transport::VanCardFacts facts = transport::vanCardFacts(m_van);
    // The dot belongs to the route, so a van without a route ends its subtitle at the driver line.
    m_bar->setSubtitle(facts.driverLine + (facts.route.isEmpty() ? QString() : QStringLiteral(" • ") + facts.route));
    const std::optional<QString> speed = transport::vanSpeedText(m_van);
    // Without a speed the chip is hidden and keeps its former text, which is replaced before it is
    // seen again.
    m_speed->setVisible(speed.has_value());
    if (speed)
        m_speed->setText(*speed);
    m_callButton->setVisible(!facts.driverPhone.isEmpty());
    m_map->rebuild(transport::singleVanInputs(m_van));
    const transport::DropProgress progress = transport::dropProgress(transport::mapEntries(json::find(m_van, "students")));
    m_progressText->setText(QStringLiteral("Drop Progress: %1 / %2 Students").arg(progress.dropped).arg(progress.total));
    m_progressBar->setFraction(progress.fraction());
    // Comes last because the new texts can change the panel's size hint, from which its height is
    // taken.
    placePanel();
}

bool SingleVanLiveFullScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: the base class result is returned, so m_body still handles its
    // own resize.
    if (watched == m_body && event->type() == QEvent::Resize)
        placePanel();
    return QWidget::eventFilter(watched, event);
}

void SingleVanLiveFullScreen::placePanel()
{
    m_map->setGeometry(m_body->rect());
    // The margin is taken off both sides: a body 400 wide gives a panel of 368. A body narrower
    // than 32 gives 0 instead of a negative width.
    const int width = std::max(0, m_body->width() - 2 * kPanelMargin);
    const int height = m_panel->sizeHint().height();
    // The panel is anchored to the bottom edge: with a body 600 high and a hint of 64, its top is
    // at 600 - 16 - 64 = 520.
    m_panel->setGeometry(kPanelMargin, m_body->height() - kPanelMargin - height, width, height);
    m_panel->raise();
}

} // namespace qb
