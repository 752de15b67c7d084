/*
 * Shows each van of a fleet as a card with its own live map, in a scrolling grid that is refreshed
 * by a timer. The screen holds the van list: VanListPoller delivers a new one, present() chooses
 * spinner, grid or empty label, and the grid hands changed records to its cards. Cards exist only
 * near the visible part and are kept by van key rather than by position, so they survive a change
 * of order. Taps go the other way, from card to grid to screen, which opens the single van or its
 * details.
 */
#include "screens/transport/all_vans_live_screen.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/transport/live_van_chips.h"
#include "screens/transport/live_van_rules.h"
#include "screens/transport/single_van_live_screen.h"
#include "screens/transport/toggle_map.h"
#include "screens/transport/van_details_opener.h"
#include "screens/transport/van_list_poller.h"
#include "widgets/card_shadow.h"
#include "widgets/elided_label.h"
#include "widgets/progress_ring.h"
#include "widgets/tag_chip.h"
#include "widgets/tap_card.h"
#include "widgets/top_bar.h"

#include <QAbstractButton>
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

namespace qb {

namespace {

const QColor kBarBlue = Palette::brand.pick(false);
const QColor kLiveBorder = withOpacity(QColor::fromRgba(0xFF22C55E), 0.7);
const QColor kFullScreenBlue = Palette::brand.pick(false);
// The map lies this far inside the card, which leaves the 2 px border of a live van uncovered.
constexpr int kMapInset = 2;
// How far beyond the view cards are made, and from how far they are released, in views.
constexpr double kBuildReach = 1.0;
// Larger than the build reach, so a card at the limit is not made and deleted by turns while the
// user scrolls a little back and forth.
constexpr double kReleaseReach = 2.0;

// The card's measures, full and compact.
struct CardLook
{
    qreal corner;
    qreal mapCorner;
    int edge;      // chip and button from the edges
    int speedTop;
    qreal plateSize;
    qreal driverSize;
    int fullScreenIcon;
};
// The values are given by position, in the order of CardLook's fields, so a new field has to be
// added in the same place in both sets.
CardLook cardLook(bool compact)
{
    return compact ? CardLook{14, 12, 8, 7, 11.5, 9.5, 16} : CardLook{18, 16, 12, 10, 13, 11, 18};
}

// A white round button with one icon and a soft shadow.
class RoundIconButton : public QAbstractButton
{
public:
    RoundIconButton(QString icon, QColor color, int iconSize, QWidget *parent)
        : QAbstractButton(parent), m_icon(std::move(icon)), m_color(std::move(color)), m_iconSize(iconSize)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setIconSize(iconSize);
    }
    // Hides the base class's setIconSize(QSize), so a caller needs the RoundIconButton type. The
    // button is 8 px larger than the icon on each side: an icon of 18 gives a button of 34. The
    // shadow is made anew because it depends on the side; Qt deletes the effect it replaces.
    void setIconSize(int size)
    {
        m_iconSize = size;
        const int side = size + 16;
        setFixedSize(side, side);
        setGraphicsEffect(new CardShadowEffect(5, QPointF(0, 2), withOpacity(Palette::shadow.pick(), 0.2), side / 2, this));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The coloured ring is the sign of keyboard focus.
        painter.setPen(hasFocus() ? QPen(m_color, 1.5) : Qt::NoPen);
        painter.setBrush(isDown() ? QColor::fromRgba(0xFFE0ECFF) : QColor(Qt::white));
        // Inset by half of the 1.5 px focus pen, so the ring is not cut off at the widget's edge.
        painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
        const int at = (width() - m_iconSize) / 2;
        painter.drawPixmap(at, at, icons::pixmapByName(m_icon, m_color, m_iconSize));
    }

private:
    QString m_icon;
    QColor m_color;
    int m_iconSize;
};

// The grid's ground: the page colour and, under each card, its light shadow. The shadows are
// painted here because a card's own children (the map controls, the chip) carry shadows of
// their own, and Qt draws no effect inside another.
class GridGround : public QWidget
{
public:
    // Takes a function rather than a list, so each paint asks for the cards as they stand and no
    // second copy of their places has to be kept up to date.
    explicit GridGround(std::function<QList<std::pair<QRect, qreal>>()> cards) : m_cards(std::move(cards)) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), Palette::pageBackground.pick());
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor shadow = withOpacity(Palette::shadow.pick(), 0.08);
        // A card's box is widened by 12 px for the test because its shadow reaches beyond it;
        // otherwise repainting a strip beside a card would leave a gap in the shadow.
        for (const auto &[box, corner] : m_cards())
            if (box.adjusted(-12, -12, 12, 12).intersects(event->rect()))
                paintBoxShadow(painter, QRectF(box), corner, shadow, 8, QPointF(0, 2));
    }

private:
    std::function<QList<std::pair<QRect, qreal>>()> m_cards;
};

// Counts as open when there is no navigator, so the refresh also runs for a screen shown without
// one.
bool isStillOpen(const QWidget *screen)
{
    Navigator *navigator = Navigator::instance();
    return !navigator || navigator->holds(screen);
}

} // namespace

// ---- the card ----

AllVansMapCard::AllVansMapCard(const Json &van, bool compact, QWidget *parent)
    : QWidget(parent), m_van(van), m_compact(compact), m_map(new ToggleMap(transport::allVansCardInputs(van, compact), this)),
      m_chip(new FloatingTapCard(10, 6, QPointF(0, 2), 0.18, this)), m_plate(new ElidedLabel), m_liveTag(new TagChip(QStringLiteral("● LIVE"), transport::liveTagLook(compact))),
      m_driver(new ElidedLabel), m_speed(new TagChip(QString(), transport::speedChipLook(compact ? transport::SpeedChipPlace::compactCard : transport::SpeedChipPlace::card), this)),
      m_fullScreen(new RoundIconButton(QStringLiteral("maximize"), kFullScreenBlue, cardLook(compact).fullScreenIcon, this))
{
    setObjectName(QStringLiteral("vanCard"));
    // Keeps the corners outside the rounded border unfilled, so the ground and its shadow show
    // through there.
    setAttribute(Qt::WA_TranslucentBackground);
    m_map->setCornerRadius(cardLook(compact).mapCorner);

    m_chip->setObjectName(QStringLiteral("vanNameChip"));
    m_plate->setObjectName(QStringLiteral("vanPlate"));
    m_plate->setMaxLines(1);
    m_liveTag->setObjectName(QStringLiteral("vanLiveTag"));
    m_driver->setObjectName(QStringLiteral("vanDriver"));
    m_driver->setMaxLines(1);
    // Margins and spacing between the lines are left to present(), since they differ between the
    // full and the compact card.
    auto *column = new QVBoxLayout(m_chip);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(6);
    top->addWidget(m_plate, 1);
    top->addWidget(m_liveTag, 0, Qt::AlignVCenter);
    column->addLayout(top);
    column->addWidget(m_driver);
    connect(m_chip, &TapCard::activated, this, &AllVansMapCard::openRequested);
    connect(m_chip, &TapCard::longPressed, this, &AllVansMapCard::detailsRequested);

    m_speed->setObjectName(QStringLiteral("vanSpeedChip"));
    m_fullScreen->setObjectName(QStringLiteral("vanFullScreenButton"));
    m_fullScreen->setToolTip(QStringLiteral("Full Screen"));
    m_fullScreen->setAccessibleName(QStringLiteral("Full Screen"));
    connect(m_fullScreen, &QAbstractButton::clicked, this, &AllVansMapCard::openRequested);
    present();
}

void AllVansMapCard::setVan(const Json &van, bool compact)
{
    // Must be read before m_compact is overwritten below.
    const bool lookChanged = compact != m_compact;
    m_van = van;
    m_compact = compact;
    if (lookChanged) {
        m_map->setCornerRadius(cardLook(compact).mapCorner);
        m_liveTag->setLook(transport::liveTagLook(compact));
        m_speed->setLook(transport::speedChipLook(compact ? transport::SpeedChipPlace::compactCard : transport::SpeedChipPlace::card));
        // The cast holds because the constructor makes m_fullScreen as a RoundIconButton.
        static_cast<RoundIconButton *>(m_fullScreen)->setIconSize(cardLook(compact).fullScreenIcon);
    }
    // The map takes the new record on every call, while present() may find that the chips need no
    // change.
    m_map->rebuild(transport::allVansCardInputs(van, compact));
    present();
}

void AllVansMapCard::present()
{
    const CardLook look = cardLook(m_compact);
    const bool live = transport::isVanLive(m_van);
    const QString plate = transport::vanPlate(m_van).toUpper();
    const QString driver = transport::vanCardFacts(m_van).driverLine;
    // A van that is not live gets no speed, even when its record still carries one, and so shows
    // no speed chip.
    const std::optional<QString> speed = live ? transport::vanSpeedText(m_van) : std::nullopt;
    // A refresh that moved the van alone leaves the chips as they are.
    if (m_presented && live == m_live && m_shownCompact == m_compact && plate == m_plate->text() && driver == m_driver->text()
        && speed == m_shownSpeed)
        return;
    // From here on the remembered values must match what is set on the widgets, since the next
    // call compares against them to decide whether it can return early.
    m_presented = true;
    m_live = live;
    m_shownCompact = m_compact;
    m_shownSpeed = speed;
    const QColor text = Palette::primaryText.pick();
    m_plate->setFont(pixelFont(look.plateSize, 900, 0.3));
    m_plate->setColor(text);
    m_plate->setText(plate);
    m_driver->setFont(pixelFont(look.driverSize, 600));
    m_driver->setColor(Palette::secondaryText.pick());
    m_driver->setText(driver);
    m_liveTag->setVisible(m_live);
    m_chip->layout()->setContentsMargins(m_compact ? 8 : 10, m_compact ? 4 : 6, m_compact ? 8 : 10, m_compact ? 5 : 7);
    m_chip->layout()->setSpacing(m_compact ? 1 : 2);
    m_speed->setVisible(speed.has_value());
    if (speed)
        m_speed->setText(*speed);
    m_chip->setAccessibleName(transport::vanPlate(m_van));
    // Has to follow the changes above: fonts, texts and margins alter the size hints, and the
    // placing asks whether the speed chip is visible.
    placeOverlays();
    update();
}

void AllVansMapCard::paintEvent(QPaintEvent *)
{
    const CardLook look = cardLook(m_compact);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal border = m_live ? 2 : 1;
    // A pen draws half its width on either side of the path, so box and corner shrink by half the
    // border. A full live card has a border of 2, an inset of 1 and a radius of 17, which puts its
    // outer edge at the 18 of the look.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setBrush(Palette::card.pick());
    painter.setPen(QPen(m_live ? kLiveBorder : Palette::outline.pick(), border));
    painter.drawRoundedRect(box, look.corner - border / 2, look.corner - border / 2);
}

void AllVansMapCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

// Places the children by hand, since they lie over the map. It runs on each resize and whenever
// present() changes the chips.
void AllVansMapCard::placeOverlays()
{
    const CardLook look = cardLook(m_compact);
    m_map->setGeometry(rect().adjusted(kMapInset, kMapInset, -kMapInset, -kMapInset));
    const QSize button = m_fullScreen->size();
    m_fullScreen->move(width() - look.edge - button.width(), height() - look.edge - button.height());
    // The map's credit stands above the full-screen button.
    m_map->view()->setAttributionInset(look.edge - kMapInset - 4, look.edge - kMapInset + button.height() + 2);
    // What is left for the name chip beside the button, with 8 px between them: a full card 360
    // wide leaves 360 - 24 - 34 - 8 = 294. It does not go below 0 on a very narrow card.
    const int room = std::max(0, width() - 2 * look.edge - button.width() - 8);
    const QSize hint = m_chip->sizeHint();
    const int chipWidth = std::min(hint.width(), room);
    // heightForWidth gives -1 when a widget's height does not depend on its width; the size hint's
    // height is used then.
    const int chipHeight = m_chip->heightForWidth(chipWidth) > 0 ? m_chip->heightForWidth(chipWidth) : hint.height();
    m_chip->setGeometry(look.edge, height() - look.edge - chipHeight, chipWidth, chipHeight);
    // isVisibleTo, not isVisible: the first placing happens in the constructor, before the card is
    // on screen, when isVisible would still be false.
    if (m_speed->isVisibleTo(this))
        m_speed->setGeometry(QRect(QPoint(look.edge, look.speedTop), m_speed->sizeHint()));
    // Keeps the overlays above the map; where they overlap each other, the one raised last lies on
    // top.
    m_chip->raise();
    m_speed->raise();
    m_fullScreen->raise();
}

// ---- the grid ----

VanCardGrid::VanCardGrid(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("vanGrid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content is sized by relayout(), not stretched to the view by the scroll area.
    setWidgetResizable(false);
    auto *content = new GridGround([this] {
        QList<std::pair<QRect, qreal>> boxes;
        for (const AllVansMapCard *card : std::as_const(m_cards))
            boxes.append({card->geometry(), cardLook(card->isCompact()).corner});
        return boxes;
    });
    content->setObjectName(QStringLiteral("vanGridContent"));
    // Tells Qt not to clear the content before painting. This relies on GridGround filling the
    // whole exposed area first; without that fill old pixels would remain.
    content->setAttribute(Qt::WA_OpaquePaintEvent);
    setWidget(content);
    // The viewport shows wherever the content is shorter than the view, so it gets the page colour
    // too.
    QPalette ground = viewport()->palette();
    ground.setColor(QPalette::Base, Palette::pageBackground.pick());
    ground.setColor(QPalette::Window, Palette::pageBackground.pick());
    viewport()->setPalette(ground);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(40);
}

transport::VanGridLayout VanCardGrid::gridLayout() const
{
    // The columns follow the width the body has, so a scroll bar never changes them.
    return transport::vanGridLayout(width());
}

QString VanCardGrid::keyAt(int index) const
{
    // An index out of range gives an empty text, which is no card's key, so cardAt returns nullptr
    // for it.
    return m_keys.value(index);
}

void VanCardGrid::setVans(const std::vector<Json> &vans)
{
    QStringList keys;
    keys.reserve(qsizetype(vans.size()));
    QSet<QString> seen;
    for (int i = 0; i < int(vans.size()); ++i) {
        const QString id = transport::vanId(vans[size_t(i)]);
        // A van is known by its id, or by its place when it has none or the id was seen before:
        // the ids "4", "4" and "" give "id:4", "#1" and "#2". The prefixes keep an id from being
        // taken for a place.
        QString key = id.isEmpty() ? QStringLiteral("#%1").arg(i) : QStringLiteral("id:") + id;
        if (seen.contains(key))
            key = QStringLiteral("#%1").arg(i);
        seen.insert(key);
        keys.append(key);
    }
    const bool compact = gridLayout().compact;
    if (keys == m_keys) {
        // The same vans in the same places (every refresh tick while the fleet stays): only
        // the cards whose record changed take it; the grid keeps its layout.
        for (int i = 0; i < int(vans.size()); ++i) {
            if (vans[size_t(i)] == m_vans[size_t(i)])
                continue;
            // Stored even when no card exists for the van, so a card made later while scrolling
            // starts with the newest record. Equal keys mean equal lengths, so the index fits both
            // lists.
            m_vans[size_t(i)] = vans[size_t(i)];
            if (AllVansMapCard *card = m_cards.value(m_keys.at(i)))
                card->setVan(m_vans[size_t(i)], compact);
        }
        return;
    }
    m_vans = vans;
    m_keys = std::move(keys);
    // Cards of vans that are gone are released; the rest take their new records in place.
    const QSet<QString> kept(m_keys.cbegin(), m_keys.cend());
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (!kept.contains(it.key())) {
            // Deleting the card also takes it out of the content widget; erase then gives the next
            // position, so the loop must not step on in this branch.
            delete it.value();
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = 0; i < int(m_vans.size()); ++i)
        if (AllVansMapCard *card = m_cards.value(m_keys.at(i)); card && (card->van() != m_vans[size_t(i)] || card->isCompact() != compact))
            card->setVan(m_vans[size_t(i)], compact);
    // Order or number may have changed, so the content is sized again, the remaining cards move to
    // their new places and missing ones near the view are made.
    relayout();
}

AllVansMapCard *VanCardGrid::cardAt(int index) const
{
    return m_cards.value(keyAt(index));
}

QRect VanCardGrid::cardRect(int index) const
{
    const transport::VanGridLayout grid = gridLayout();
    const int available = viewport()->width();
    // The row's width shared out whole: the last card ends one gap from the right edge.
    const int cards = std::max(grid.columns, available - grid.gap * (grid.columns + 1));
    const int row = index / grid.columns;
    const int column = index % grid.columns;
    // Both edges come from the same rounded division, so leftover pixels are spread without gaps.
    // With 3 columns, a gap of 16 and a view of 1001, 937 px are shared as 312, 312 and 313, and
    // the last card ends at 985, 16 from the edge.
    const int left = column * cards / grid.columns;
    const int right = (column + 1) * cards / grid.columns;
    return {grid.gap + column * grid.gap + left, grid.gap + row * (grid.cardHeight + grid.gap), right - left, grid.cardHeight};
}

void VanCardGrid::relayout()
{
    const transport::VanGridLayout grid = gridLayout();
    // Rounded up, so a last row that is not full still counts: 7 vans in 3 columns make (7 + 2) /
    // 3 = 3 rows.
    const int rows = (int(m_vans.size()) + grid.columns - 1) / grid.columns;
    widget()->resize(viewport()->width(), grid.gap + rows * (grid.cardHeight + grid.gap));
    updateCards();
    // The shadows belong to the ground, not to the cards, so it is painted again once the cards
    // have their new places.
    widget()->update();
}

// Makes, moves and releases cards for the present scroll position. It needs m_keys and m_vans in
// step, and the content already sized.
void VanCardGrid::updateCards()
{
    const transport::VanGridLayout grid = gridLayout();
    const int top = verticalScrollBar()->value();
    // At least 1, so the reaches stay above zero while the view has no height yet.
    const int view = std::max(1, viewport()->height());
    const int buildFrom = top - int(view * kBuildReach);
    const int buildTo = top + view + int(view * kBuildReach);
    const int keepFrom = top - int(view * kReleaseReach);
    const int keepTo = top + view + int(view * kReleaseReach);
    for (int i = 0; i < int(m_vans.size()); ++i) {
        const QRect at = cardRect(i);
        const QString key = m_keys.at(i);
        AllVansMapCard *card = m_cards.value(key);
        // With a view of 800 scrolled to 2000, cards are made from 1200 to 3600 and kept from 400
        // to 4400. Between those ranges an existing card stays, but no new one is made.
        const bool near = at.bottom() >= buildFrom && at.top() <= buildTo;
        const bool kept = at.bottom() >= keepFrom && at.top() <= keepTo;
        if (!card && near) {
            card = new AllVansMapCard(m_vans[size_t(i)], grid.compact, widget());
            // Asks the card for its van at the time of the tap, so the record sent on is the
            // latest one set. The connection ends with the card that sends the signal.
            connect(card, &AllVansMapCard::openRequested, this, [this, card] { emit openRequested(card->van()); });
            connect(card, &AllVansMapCard::detailsRequested, this, [this, card] { emit detailsRequested(card->van()); });
            m_cards.insert(key, card);
            // Qt does not show a child by itself when it is added to a parent that is already
            // visible.
            card->show();
        } else if (card && !kept) {
            // Frees the card's map as well. The record stays in m_vans, so the card can be made
            // again when it comes back into reach.
            delete card;
            m_cards.remove(key);
            continue;
        }
        if (card) {
            // A resize can switch between full and compact without a new list arriving, so cards
            // that already exist take the new look here.
            if (card->isCompact() != grid.compact)
                card->setVan(m_vans[size_t(i)], grid.compact);
            card->setGeometry(at);
        }
    }
}

void VanCardGrid::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

void VanCardGrid::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    // Scrolling changes no card's place in the content, so only the set of cards is checked and
    // the layout is left alone.
    updateCards();
}

// ---- the screen ----

AllVansLiveTrackingScreen::AllVansLiveTrackingScreen(AuthProvider &auth, std::vector<Json> vans, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_vans(std::move(vans))
{
    setObjectName(QStringLiteral("allVansLiveScreen"));
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, Palette::pageBackground.pick());
    setPalette(ground);

    m_bar = new TopBar(QStringLiteral("Live Fleet Tracking (All Vans)"), true, kBarBlue, this);
    m_bar->titleLabel()->setStyleSheet(cssFont(Type::mapTitle));
    popOnBack(m_bar, this);
    m_pill = new TagChip(QString(), transport::fleetPillLook(0));
    m_pill->setObjectName(QStringLiteral("fleetStatusPill"));
    m_bar->addWidget(m_pill);
    auto *refreshAction = new QAction(QStringLiteral("Refresh All Vans"), this);
    refreshAction->setObjectName(QStringLiteral("refreshAllVans"));
    refreshAction->setShortcut(QKeySequence::Refresh);
    // The refresh key works only while the focus is in this screen or one of its children, so it
    // does not act for another screen.
    refreshAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(refreshAction);
    connect(refreshAction, &QAction::triggered, this, &AllVansLiveTrackingScreen::refresh);
    m_bar->addAction(refreshAction, QStringLiteral("refresh-cw"));

    m_body = new QStackedWidget;
    m_spinner = new QWidget;
    m_spinner->setObjectName(QStringLiteral("allVansSpinner"));
    auto *spinnerColumn = new QVBoxLayout(m_spinner);
    spinnerColumn->addWidget(new ProgressRing(36, 4, kBarBlue), 0, Qt::AlignCenter);
    m_grid = new VanCardGrid;
    m_empty = new QLabel(QStringLiteral("No vans configured yet"));
    m_empty->setObjectName(QStringLiteral("noVansLabel"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(cssFont(Type::titleMedium) + QStringLiteral("color: %1;").arg(cssColor(Palette::primaryText.pick())));
    m_body->addWidget(m_spinner);
    m_body->addWidget(m_grid);
    m_body->addWidget(m_empty);
    connect(m_grid, &VanCardGrid::openRequested, this, &AllVansLiveTrackingScreen::openVan);
    connect(m_grid, &VanCardGrid::detailsRequested, this, [this](const Json &van) { transport::openVanDetails(van); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    column->addWidget(m_body, 1);

    // Made after the widgets, since its callbacks call present(), which uses them. The screen is
    // its parent, so it is deleted along with the screen.
    m_poller = new VanListPoller(
        auth,
        [this](std::vector<Json> list) {
            m_vans = std::move(list);
            m_loading = false;
            present();
        },
        [this] {
            // Ends the loading state without touching the list, and only when the fetch had asked
            // for the indicator.
            if (m_indicatorAsked && m_loading) {
                m_loading = false;
                present();
            }
        },
        this);

    present();
    // The vans given show at once; the first fetch replaces them.
    fetch(m_vans.empty());
    m_timer.setInterval(kRefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &AllVansLiveTrackingScreen::tick);
    m_timer.start();
}

AllVansLiveTrackingScreen::~AllVansLiveTrackingScreen()
{
    m_timer.stop();
}

void AllVansLiveTrackingScreen::refresh()
{
    fetch(true);
}

void AllVansLiveTrackingScreen::tick()
{
    // Once the navigator no longer holds the screen the timer stops for good; it is started only
    // in the constructor.
    if (!isStillOpen(this)) {
        m_timer.stop();
        return;
    }
    // A tick during a running fetch is dropped, not queued; the next tick tries again.
    if (m_poller->isFetching())
        return;
    fetch(false);
}

void AllVansLiveTrackingScreen::fetch(bool withIndicator)
{
    // Returns before m_indicatorAsked is touched when no fetch was started, so a fetch already
    // running keeps the choice it was started with.
    if (!m_poller->fetch())
        return;
    m_indicatorAsked = withIndicator;
    if (withIndicator && !m_loading) {
        m_loading = true;
        present();
    }
}

void AllVansLiveTrackingScreen::present()
{
    const int live = transport::liveVanCount(m_vans);
    m_bar->setSubtitle(transport::fleetSubtitle(m_vans));
    m_pill->setLook(transport::fleetPillLook(live));
    m_pill->setText(transport::fleetPillText(live));
    // The spinner is shown only while there is nothing else to show: a refresh over vans already
    // listed leaves the grid in view.
    if (m_loading && m_vans.empty()) {
        m_body->setCurrentWidget(m_spinner);
    } else if (!m_vans.empty()) {
        m_body->setCurrentWidget(m_grid);
    } else {
        m_body->setCurrentWidget(m_empty);
    }
    // Also given the list when another page is shown, so an empty list releases the cards of the
    // vans shown before.
    m_grid->setVans(m_vans);
}

void AllVansLiveTrackingScreen::openVan(const Json &van)
{
    // Without a navigator the tap does nothing. The pushed page's task is launched, not awaited,
    // so this handler returns at once.
    if (Navigator *navigator = Navigator::instance())
        launch(navigator->pushWidget(new SingleVanLiveFullScreen(*m_auth, van)), QStringLiteral("single van"));
}

} // namespace qb
