/*
 * Builds the sheet once from a copy of the van record: a header, a bar of three tabs and a stack
 * of three scrolling pages. The rules functions supply texts and flags, and the build methods turn
 * them into widgets. Route maps in the logs are made late: building a card only reserves a place
 * and stores its map inputs in m_routePlaces, and makeVisibleRouteMaps fills the places that come
 * into view. That check runs when the sheet is shown, when the logs tab is chosen and when the
 * logs scroll. Tab numbers 0, 1 and 2 mean map, logs and students in the button group and the
 * stack alike.
 */
#include "screens/transport/van_details_sheet.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/font_scale.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "screens/transport/toggle_map.h"
#include "screens/transport/transport_markers.h"
#include "screens/transport/van_details_rules.h"
#include "services/map_tile_config.h"
#include "widgets/app_feedback.h"
#include "widgets/chip_label.h"
#include "widgets/form_fields.h"
#include "widgets/text_label.h"
#include "widgets/van_rejection_alert_dialog.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// In these pairs the first colour is for the light theme and the second for the dark one; pick
// chooses between them.
constexpr PaletteColor kGreen{0xFF10B981, 0xFF10B981};
constexpr PaletteColor kBlue{0xFF3B82F6, 0xFF60A5FA};
constexpr PaletteColor kPillBlue = Palette::brand;
constexpr PaletteColor kGrey{0xFF64748B, 0xFF94A3B8};
constexpr PaletteColor kAmber{0xFFF59E0B, 0xFFF59E0B};
constexpr PaletteColor kHouseAmber{0xFFFBBF24, 0xFFFBBF24};
constexpr PaletteColor kRouteAmber{0xFFD97706, 0xFFFBBF24};
constexpr PaletteColor kRed{0xFFEF4444, 0xFFF87171};
constexpr PaletteColor kRejectedGround{0xFFFEE2E2, 0xFF7F1D1D};
constexpr PaletteColor kSheet{0xFFFFFFFF, 0xFF1E2235};
constexpr int kMapHeight = 280;
// The reserved place has this height from the start, so putting a map into it later does not move
// the cards below or the scroll position.
constexpr int kRouteMapHeight = 180;

// The one record of the sheet opened last. It is returned by reference so that open can write it,
// and the QPointer becomes null by itself when the sheet is destroyed, so no one has to clear it.
QPointer<VanDetailsSheet> &openSheet()
{
    static QPointer<VanDetailsSheet> sheet;
    return sheet;
}

QLabel *iconLabel(const QString &name, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(icons::pixmapByName(name, color, size, parent ? parent->devicePixelRatioF() : 0));
    label->setFixedSize(size, size);
    return label;
}

// A coloured badge: the text on a light tint of the colour.
QWidget *badge(const QString &text, PaletteColor color, const QString &name, QWidget *parent)
{
    auto *chip = new ChipLabel(text, color, parent);
    chip->setObjectName(name);
    return chip;
}

// A rounded box with a border, painted (many of them stand in a van's logs).
class Box : public QFrame
{
public:
    // The width is the border's thickness in pixels and not the width of the box, which comes from
    // the layout.
    Box(const QColor &ground, const QColor &border, int width, QWidget *parent)
        : QFrame(parent), m_ground(ground), m_border(border), m_width(width)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_border, m_width));
        painter.setBrush(m_ground);
        // A pen is centred on its path, so half of the border would fall outside the widget and be
        // cut off. A width of 2 moves the path in by 1 on each side, and a width of 1 by 0.5,
        // which is why the division is by 2.0 and not 2.
        const qreal half = m_width / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 12, 12);
    }

private:
    QColor m_ground;
    QColor m_border;
    int m_width;
};

// The object name identifies the box among the sheet's widgets. The caller still has to add the
// frame to a layout; the parent only owns it.
QFrame *box(const QString &name, const QColor &ground, const QColor &border, QWidget *parent, int width = 1)
{
    auto *frame = new Box(ground, border, width, parent);
    frame->setObjectName(name);
    return frame;
}

QScrollArea *tabScroll(QWidget *content, const QString &name)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, so with the horizontal bar off the labels
    // wrap and the page grows only downwards.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // setWidget switches the content's background filling on, so it has to be switched off after
    // that call and not before. With both fills off, the sheet's own background shows through the
    // page.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// The list must not be empty, because the centre is its first point and constFirst has no answer
// for an empty list. Both places that lead here test the points first.
ToggleMapInputs routeMapInputs(const QList<GeoPoint> &points)
{
    ToggleMapInputs inputs;
    inputs.center = points.constFirst();
    inputs.zoom = 13;
    inputs.recenterZoom = 15.5;
    inputs.userAgentAppId = MapTileConfig::appId();
    const transport::RouteLayers layers = transport::routeLayers(points);
    inputs.markers = layers.markers;
    inputs.polylines = layers.polylines;
    return inputs;
}

} // namespace

// The record is moved into m_van before the body runs, and the build methods read it from there.
// The van argument is empty of its contents afterwards, so nothing below may use it.
VanDetailsSheet::VanDetailsSheet(Json van, int initialTab, QWidget *parent) : QFrame(parent), m_van(std::move(van))
{
    setObjectName(QStringLiteral("vanDetailsSheet"));
    setAttribute(Qt::WA_StyledBackground);
    // The object name in the selector keeps the background and the rounded corners off the child
    // frames. The second value fills both corner rules, as arg replaces each occurrence of the
    // same number.
    setStyleSheet(QStringLiteral("QFrame#vanDetailsSheet { background: %1; border-top-left-radius: %2px; border-top-right-radius: %2px; }")
                      .arg(cssColor(kSheet.pick(ThemeProvider::isDark())))
                      .arg(Corner::floatingSheet));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(10);
    column->addWidget(buildHeader());

    // The tab bar: three pills, the chosen one filled blue.
    const QStringList labels = transport::vanDetailsTabLabels(m_van);
    const QStringList tabIcons{QStringLiteral("map"), QStringLiteral("clock"), QStringLiteral("users")};
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("detailsTabBar"));
    // The arg calls fill the lowest numbers still open, so their order matters: the first call
    // fills %1 to %4, the next two fill the radii %5 and %6, and the last fills %7 and %8. A new
    // placeholder has to keep this order.
    bar->setStyleSheet(QStringLiteral("QFrame#detailsTabBar { background: %1; border-radius: %5px; }"
                                      "QPushButton { border: none; border-radius: %6px; %7 background: transparent; color: %2; %3 }"
                                      "QPushButton:checked { background: %4; color: %8; }")
                           .arg(cssColor(Palette::fieldFill.pick()), cssColor(Palette::secondaryText.pick()), cssFont(Type::chip),
                                cssColor(kPillBlue.pick(false)))
                           .arg(Corner::card)
                           .arg(Corner::segment)
                           .arg(cssPadding(Inset::segment), cssColor(Palette::onFill.pick())));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 4, 4, 4);
    barRow->setSpacing(4);
    // A button group is exclusive by default, so checking one tab unchecks the others. The ids
    // given below are the page indexes.
    m_tabs = new QButtonGroup(this);
    for (int tab = 0; tab < 3; ++tab) {
        auto *button = new QPushButton(labels.at(tab), bar);
        button->setObjectName(QStringLiteral("detailsTab%1").arg(tab));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setIcon(QIcon(icons::pixmapByName(tabIcons.at(tab), Palette::secondaryText.pick(), 16)));
        m_tabs->addButton(button, tab);
        barRow->addWidget(button, 1);
    }
    auto *barHolder = new QHBoxLayout;
    barHolder->setContentsMargins(16, 0, 16, 0);
    barHolder->addWidget(bar);
    column->addLayout(barHolder);

    // The pages go in by tab number, because setCurrentTab passes the same number to the stack and
    // to the button group. Changing the order here means changing the labels, the icons and the
    // fixed 1 used for the logs as well.
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(tabScroll(buildMapTab(), QStringLiteral("detailsMapPage")));
    m_pages->addWidget(tabScroll(buildLogsTab(), QStringLiteral("detailsLogsPage")));
    m_pages->addWidget(tabScroll(buildStudentsTab(), QStringLiteral("detailsStudentsPage")));
    column->addWidget(m_pages, 1);
    // idClicked comes from clicks only. The setChecked call within setCurrentTab does not raise
    // it, so the two do not call each other in a loop.
    connect(m_tabs, &QButtonGroup::idClicked, this, &VanDetailsSheet::setCurrentTab);
    // tabPage looks the page up in the stack, so this connection can only be made after the pages
    // were added.
    connect(tabPage(1)->verticalScrollBar(), &QScrollBar::valueChanged, this, &VanDetailsSheet::makeVisibleRouteMaps);
    // Comes last because it uses both the stack and the buttons. The clamp turns any number into a
    // real tab: 7 becomes 2 and -1 becomes 0.
    setCurrentTab(std::clamp(initialTab, 0, 2));
}

// Null when no sheet was opened yet or when the one opened last has been destroyed, so a caller
// must test it before use.
QPointer<VanDetailsSheet> VanDetailsSheet::current()
{
    return openSheet();
}

// The record is taken by value and moved into the sheet, so the sheet goes on showing what it was
// given, whatever the caller does with its own record. The task ends when the overlay delivers the
// sheet's result.
QCoro::Task<> VanDetailsSheet::open(Json van, int initialTab)
{
    Navigator *navigator = Navigator::instance();
    // Tested before the sheet is created, so leaving here does not strand a widget without an
    // owner.
    if (!navigator || !navigator->overlay())
        co_return;
    auto *sheet = new VanDetailsSheet(std::move(van), initialTab);
    // Recorded before the overlay gets the sheet, so current() already finds it while it is being
    // shown.
    openSheet() = sheet;
    ModalOptions options;
    options.objectName = QStringLiteral("vanDetailsScrim");
    options.maxWidth = 900;
    options.heights = SheetHeights{kHeightFraction, 0.5, kHeightFraction};
    const ModalHandle handle = navigator->overlay()->openSheet(sheet, options);
    co_await handle.result();
}

QWidget *VanDetailsSheet::buildHeader()
{
    const bool dark = ThemeProvider::isDark();
    const transport::VanDetailsHeader header = transport::vanDetailsHeader(m_van);
    auto *head = new QWidget(this);
    auto *column = new QVBoxLayout(head);
    column->setContentsMargins(16, 6, 16, 0);
    column->setSpacing(10);
    // The grab bar is the overlay's drag handle above the header.

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    // The same live flag picks the tile's colour and the chip's text and colour, so the two agree:
    // green with LIVE, or blue with a grey IDLE.
    const QColor tileColor = header.live ? kGreen.pick(dark) : kBlue.pick(dark);
    auto *tile = new QLabel(head);
    tile->setObjectName(QStringLiteral("detailsStatusTile"));
    tile->setFixedSize(48, 48);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(icons::pixmapByName(QStringLiteral("truck"), Qt::white, 24, devicePixelRatioF()));
    tile->setStyleSheet(QStringLiteral("QLabel#detailsStatusTile { background: %1; border-radius: %2px; }").arg(cssColor(tileColor)).arg(Corner::card));
    row->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    QLabel *title = makeTextLabel(header.title, QStringLiteral("detailsTitle"), Type::cardTitle.atSize(17), head);
    // The label's font is copied, changed and set back, which keeps the size and family chosen by
    // the text style and changes the weight alone.
    QFont heavy = title->font();
    heavy.setWeight(QFont::Black);
    title->setFont(heavy);
    titleRow->addWidget(title);
    titleRow->addWidget(badge(header.live ? QStringLiteral("● LIVE") : QStringLiteral("IDLE"), header.live ? kGreen : kGrey,
                              QStringLiteral("detailsStateChip"), head));
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    texts->addWidget(makeTextLabel(header.driverLine, QStringLiteral("detailsDriverLine"), Type::footnote, head, true));
    row->addLayout(texts, 1);
    // The phone number arrives trimmed, so one made of blanks leaves the button out just like a
    // missing one.
    if (!header.driverPhone.isEmpty()) {
        QToolButton *call = makeCallButton(head, header.driverPhone, QStringLiteral("Call Driver"), QStringLiteral("detailsCallDriver"), Qt::white);
        call->setAutoRaise(false);
        call->setFixedSize(40, 40);
        // The radius is half of the height, 20 for the fixed 40, which makes the button round. The
        // height is read after setFixedSize, so that call has to stay above.
        call->setStyleSheet(QStringLiteral("QToolButton#detailsCallDriver { background: %1; border: none; border-radius: %2px; }")
                                .arg(cssColor(kPillBlue.pick(false)))
                                .arg(call->height() / 2));
        row->addWidget(call);
    }
    column->addLayout(row);
    return head;
}

QWidget *VanDetailsSheet::buildMapTab()
{
    const bool dark = ThemeProvider::isDark();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);
    const transport::VanDetailsMap shown = transport::vanDetailsMap(m_van);
    ToggleMapInputs inputs;
    inputs.center = shown.center;
    inputs.zoom = 14;
    inputs.userAgentAppId = MapTileConfig::appId();
    inputs.markers = shown.markers;
    m_map = new ToggleMap(inputs, content);
    m_map->setObjectName(QStringLiteral("detailsMap"));
    m_map->setCornerRadius(16);
    m_map->setFixedHeight(kMapHeight);
    column->addWidget(m_map);

    // The entries are filtered in the same way as for the tab label, so "2 / 3" here goes with
    // "Students (3)" there.
    const transport::DropProgress progress = transport::dropProgress(transport::mapEntries(json::find(m_van, "students")));
    QFrame *panel = box(QStringLiteral("dropProgressPanel"), Palette::card.pick(dark), Palette::outline.pick(dark), content);
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(14, 12, 14, 12);
    panelColumn->setSpacing(8);
    auto *line = new QHBoxLayout;
    line->setSpacing(10);
    // A finished van changes the icon and also its object name, so code that finds the label by
    // name can tell the two states apart.
    QLabel *icon = iconLabel(progress.complete ? QStringLiteral("check-circle") : QStringLiteral("list"), kGreen.pick(dark), 22, panel);
    icon->setObjectName(progress.complete ? QStringLiteral("dropProgressDone") : QStringLiteral("dropProgressList"));
    line->addWidget(icon);
    line->addWidget(makeWrappedLabel(progress.text(), QStringLiteral("dropProgressText"), Type::smallBold, panel), 1);
    // The speed is an optional: without one in the record there is no chip, rather than an empty
    // one.
    if (shown.speed)
        line->addWidget(badge(*shown.speed, kAmber, QStringLiteral("speedChip"), panel));
    panelColumn->addLayout(line);
    auto *bar = new QProgressBar(panel);
    bar->setObjectName(QStringLiteral("dropProgressBar"));
    // The bar counts in thousandths because its values are whole numbers. Two of three students
    // give 0.666… times 1000, cut to 666; all dropped gives exactly 1000, and no students gives 0.
    bar->setRange(0, 1000);
    bar->setValue(int(progress.fraction() * 1000));
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: %3px; } QProgressBar::chunk { background: %2; border-radius: %3px; }")
                           .arg(cssColor(Palette::outline.pick(dark)), cssColor(kGreen.pick(dark)))
                           .arg(bar->height() / 2));
    panelColumn->addWidget(bar);
    column->addWidget(panel);
    // The stretch takes the spare height, so the map and the panel stay at the top of a tall page.
    column->addStretch(1);
    return content;
}

// Makes an empty box of fixed height and remembers it with the inputs of its map; the map itself
// is made by makeVisibleRouteMaps. The points must not be empty. The box has no parent yet, so the
// caller has to add it to a layout.
QWidget *VanDetailsSheet::routeMapPlace(const QList<GeoPoint> &points)
{
    auto *place = new QWidget;
    place->setObjectName(QStringLiteral("routeMapPlace"));
    place->setFixedHeight(kRouteMapHeight);
    auto *layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    m_routePlaces.push_back({place, routeMapInputs(points)});
    return place;
}

QWidget *VanDetailsSheet::copyButton(const QString &link, QWidget *parent)
{
    auto *button = new QPushButton(QStringLiteral("Copy Route Link to Share / Open Map"), parent);
    button->setObjectName(QStringLiteral("copyRouteLink"));
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setCursor(Qt::PointingHandCursor);
    setButtonIcon(button, QStringLiteral("copy"), Palette::brand.pick(), 14);
    button->setFont(scaledFont(button->font(), 11.5 / 14));
    // The link is captured by value because the card facts it comes from are local to buildLogsTab
    // and are gone by the time of a click.
    connect(button, &QPushButton::clicked, this, [this, link] { copyRouteLink(link); });
    return button;
}

// With trip logs the page holds one card for each trip, in the record's order. Without them it
// holds the last route, if there is one, followed by a notice. While it runs it also fills
// m_routePlaces with the routes that have points.
QWidget *VanDetailsSheet::buildLogsTab()
{
    const bool dark = ThemeProvider::isDark();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(16);
    const std::vector<Json> trips = transport::mapEntries(json::find(m_van, "trip_logs"));
    if (trips.empty()) {
        const transport::LastRoute last = transport::lastRoute(m_van);
        // A link alone is enough to show the card, so the points and the link are each tested
        // again below. The test of the points also keeps an empty list away from routeMapInputs.
        if (last.shown()) {
            QFrame *card = box(QStringLiteral("lastRouteCard"), Palette::card.pick(dark), Palette::outline.pick(dark), content);
            auto *cardColumn = new QVBoxLayout(card);
            cardColumn->setContentsMargins(14, 12, 14, 12);
            cardColumn->setSpacing(8);
            auto *titleRow = new QHBoxLayout;
            titleRow->addWidget(iconLabel(QStringLiteral("navigation"), Palette::brand.pick(dark), 16, card));
            titleRow->addWidget(makeWrappedLabel(last.title, QStringLiteral("lastRouteTitle"), Type::smallBold, card, Palette::brand.pick(dark)), 1);
            cardColumn->addLayout(titleRow);
            if (!last.points.isEmpty())
                cardColumn->addWidget(routeMapPlace(last.points));
            if (!last.link.isEmpty())
                cardColumn->addWidget(copyButton(last.link, card));
            column->addWidget(card);
        }
        auto *notice = new QWidget(content);
        notice->setObjectName(QStringLiteral("noTripLogs"));
        auto *noticeColumn = new QVBoxLayout(notice);
        noticeColumn->setSpacing(8);
        auto *round = new QLabel(notice);
        round->setObjectName(QStringLiteral("noTripLogsIcon"));
        round->setFixedSize(72, 72);
        round->setAlignment(Qt::AlignCenter);
        round->setPixmap(icons::pixmapByName(QStringLiteral("clock"), Palette::brand.pick(dark), 36, devicePixelRatioF()));
        // Half of the fixed 72 is 36, which turns the square label into a circle behind the clock.
        round->setStyleSheet(QStringLiteral("QLabel#noTripLogsIcon { background: %1; border-radius: %2px; }")
                                 .arg(cssColor(Palette::iconSquare.pick(dark)))
                                 .arg(round->height() / 2));
        noticeColumn->addWidget(round, 0, Qt::AlignHCenter);
        QLabel *title = makeTextLabel(QStringLiteral("No Detailed Trip Logs Yet"), QStringLiteral("noTripLogsTitle"), Type::cardTitle.atSize(16), notice);
        title->setAlignment(Qt::AlignCenter);
        noticeColumn->addWidget(title);
        QLabel *text = makeWrappedLabel(QStringLiteral("Trip start times, completed route polylines, and student drop times will appear here when trips are completed."),
                                        QStringLiteral("noTripLogsText"), Type::footnote, notice, Palette::secondaryText.pick(dark));
        text->setAlignment(Qt::AlignCenter);
        noticeColumn->addWidget(text);
        column->addWidget(notice);
        // The notice is the end of this variant: the page is closed with a stretch and returned
        // before the loop over the trips.
        column->addStretch(1);
        return content;
    }
    for (const Json &trip : trips) {
        const transport::TripCard facts = transport::tripCard(trip);
        // A live trip stands out by a green border two pixels wide instead of the outline colour
        // at one pixel.
        QFrame *card = box(QStringLiteral("tripCard"), Palette::card.pick(dark), facts.live ? kGreen.pick(dark) : Palette::outline.pick(dark), content,
                           facts.live ? 2 : 1);
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(14, 12, 14, 14);
        cardColumn->setSpacing(10);
        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(iconLabel(facts.live ? QStringLiteral("play") : QStringLiteral("calendar"), facts.live ? kGreen.pick(dark) : kBlue.pick(dark), 18, card));
        head->addWidget(makeTextLabel(facts.title, QStringLiteral("tripTitle"), Type::smallBold, card), 1);
        head->addWidget(badge(facts.badge, facts.live ? kGreen : kGrey, QStringLiteral("tripBadge"), card));
        cardColumn->addLayout(head);

        auto *times = new QHBoxLayout;
        times->setSpacing(10);
        // Builds one of the two time boxes and adds it to the row with an equal share of the
        // width. It captures by reference the card, the row and the theme flag of this pass of the
        // loop, so it must be called within the pass and not kept. The name also yields the names
        // of its labels, such as "tripStartedValue".
        const auto timeBox = [&](const QString &caption, const QString &icon, const QColor &color, const QString &value, const QString &name) {
            QFrame *frame = box(name, Palette::fieldFill.pick(dark), Palette::outline.pick(dark), card);
            auto *boxColumn = new QVBoxLayout(frame);
            boxColumn->setContentsMargins(10, 8, 10, 8);
            boxColumn->setSpacing(4);
            auto *captionRow = new QHBoxLayout;
            captionRow->setSpacing(6);
            captionRow->addWidget(iconLabel(icon, color, 14, frame));
            captionRow->addWidget(makeTextLabel(caption, name + QStringLiteral("Caption"), Type::overline, frame, true), 1);
            boxColumn->addLayout(captionRow);
            QLabel *shown = makeTextLabel(value, name + QStringLiteral("Value"), Type::smallBold, frame);
            QFont font = shown->font();
            font.setWeight(QFont::Black);
            shown->setFont(font);
            boxColumn->addWidget(shown);
            times->addWidget(frame, 1);
        };
        timeBox(QStringLiteral("TRIP STARTED"), QStringLiteral("circle"), kGreen.pick(dark), facts.started, QStringLiteral("tripStarted"));
        timeBox(QStringLiteral("TRIP ENDED / OFF"), QStringLiteral("stop-circle"), kRed.pick(dark), facts.ended, QStringLiteral("tripEnded"));
        cardColumn->addLayout(times);

        if (facts.showsRoute) {
            cardColumn->addWidget(makeWrappedLabel(facts.routeLine, QStringLiteral("tripRouteLine"), Type::smallBold, card, Palette::brand.pick(dark)));
            // showsRoute is also true for a trip with only a link, so the points need a test of
            // their own before a place is reserved.
            if (!facts.route.isEmpty())
                cardColumn->addWidget(routeMapPlace(facts.route));
            if (!facts.routeLink.isEmpty())
                cardColumn->addWidget(copyButton(facts.routeLink, card));
        }
        cardColumn->addSpacing(4);
        cardColumn->addWidget(makeWrappedLabel(QStringLiteral("Student Drop Times:"), QStringLiteral("tripDropsHeading"), Type::smallBold, card,
                                               Palette::brand.pick(dark)));
        if (facts.drops.empty()) {
            // The ground and the border have the same colour, so the box appears as a plain filled
            // area without an outline.
            QFrame *none = box(QStringLiteral("noDrops"), Palette::fieldFill.pick(dark), Palette::fieldFill.pick(dark), card);
            auto *noneRow = new QVBoxLayout(none);
            noneRow->setContentsMargins(12, 10, 12, 10);
            noneRow->addWidget(makeWrappedLabel(QStringLiteral("No individual student drop records for this trip."), QStringLiteral("noDropsText"),
                                                Type::footnote, none, Palette::secondaryText.pick(dark)));
            cardColumn->addWidget(none);
        }
        // The drops keep the order of the record. A rejected one changes its icon, ground, border,
        // badge colour and object name together, all from the same flag.
        for (const Json &drop : facts.drops) {
            const transport::DropRow row = transport::dropRow(drop);
            QFrame *frame = box(row.rejected ? QStringLiteral("dropRowRejected") : QStringLiteral("dropRow"),
                                row.rejected ? kRejectedGround.pick(dark) : Palette::card.pick(dark),
                                row.rejected ? kRed.pick(dark) : Palette::outline.pick(dark), card);
            auto *line = new QHBoxLayout(frame);
            line->setContentsMargins(10, 8, 10, 8);
            line->setSpacing(10);
            line->addWidget(iconLabel(row.rejected ? QStringLiteral("alert-triangle") : QStringLiteral("check-circle"),
                                      row.rejected ? kRed.pick(dark) : kGreen.pick(dark), 18, frame));
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(makeTextLabel(row.name, QStringLiteral("dropName"), Type::smallBold, frame));
            // The class and note lines are added only when they have text, so a row without them
            // stays lower instead of keeping blank lines.
            if (!row.classLine.isEmpty())
                texts->addWidget(makeTextLabel(row.classLine, QStringLiteral("dropClass"), Type::badge.atSize(11), frame, true));
            if (!row.note.isEmpty())
                texts->addWidget(makeWrappedLabel(row.note, QStringLiteral("dropNote"), Type::badge.atSize(11), frame, kRed.pick(dark)));
            line->addLayout(texts, 1);
            line->addWidget(badge(row.badge, row.rejected ? kRed : kGreen, QStringLiteral("dropBadge"), frame));
            cardColumn->addWidget(frame);
        }
        column->addWidget(card);
    }
    column->addStretch(1);
    return content;
}

QWidget *VanDetailsSheet::buildStudentsTab()
{
    const bool dark = ThemeProvider::isDark();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(8);
    const std::vector<Json> students = transport::mapEntries(json::find(m_van, "students"));
    if (students.empty()) {
        QLabel *none = makeTextLabel(QStringLiteral("No students assigned to this van"), QStringLiteral("noStudents"), Type::body, content, true);
        none->setAlignment(Qt::AlignCenter);
        // One stretch above and one below the label hold it in the middle of the page.
        column->addStretch(1);
        column->addWidget(none);
        column->addStretch(1);
        return content;
    }
    for (const Json &student : students) {
        const transport::StudentRow row = transport::studentRow(student);
        QColor ground = row.dropped ? QColor::fromRgba(dark ? 0xFF064E3B : 0xFFD1FAE5) : Palette::card.pick(dark);
        // Only the green ground is made translucent, at about a third of full strength, so the
        // sheet shows through it. The ordinary card colour stays as it is.
        if (row.dropped)
            ground.setAlphaF(0.35);
        QFrame *frame = box(row.dropped ? QStringLiteral("studentRowDropped") : QStringLiteral("studentRow"), ground,
                            row.dropped ? kGreen.pick(dark) : Palette::outline.pick(dark), content);
        auto *line = new QHBoxLayout(frame);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(12);
        const QString icon = row.icon == transport::StudentRow::Icon::dropped ? QStringLiteral("check-circle")
                             : row.icon == transport::StudentRow::Icon::home  ? QStringLiteral("home")
                                                                   : QStringLiteral("user");
        // These conditions follow the same order as the ones for the icon's name; a new kind of
        // icon needs a case in both, or it takes the grey of the person.
        const QColor color = row.icon == transport::StudentRow::Icon::dropped ? kGreen.pick(dark)
                             : row.icon == transport::StudentRow::Icon::home  ? kHouseAmber.pick(dark)
                                                                   : kGrey.pick(dark);
        QLabel *glyph = iconLabel(icon, color, 22, frame);
        // The icon's name becomes part of the object name, as in "studentIcon_home", so the choice
        // can be read from the widget.
        glyph->setObjectName(QStringLiteral("studentIcon_") + icon);
        line->addWidget(glyph);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(makeTextLabel(row.name, QStringLiteral("studentName"), Type::bodyStrong, frame));
        texts->addWidget(makeTextLabel(row.line, QStringLiteral("studentLine"), Type::footnote, frame, true));
        line->addLayout(texts, 1);
        line->addWidget(badge(row.badge, row.dropped ? kGreen : kRouteAmber, QStringLiteral("studentBadge"), frame));
        column->addWidget(frame);
    }
    column->addStretch(1);
    return content;
}

// The stack is the one source for the chosen tab; the checked button only follows it through
// setCurrentTab.
int VanDetailsSheet::currentTab() const
{
    return m_pages->currentIndex();
}

// Used by clicks and by code alike, and brings the page, the checked button and the icons into
// step. The tab is expected to be 0 to 2; the constructor clamps its own value first.
void VanDetailsSheet::setCurrentTab(int tab)
{
    m_pages->setCurrentIndex(tab);
    if (QAbstractButton *button = m_tabs->button(tab))
        button->setChecked(true);
    // The icons are finished pixmaps, so the style sheet's checked colour does not reach them. All
    // three are drawn again: white for the chosen tab and the secondary text colour for the
    // others.
    for (int other = 0; other < 3; ++other)
        m_tabs->button(other)->setIcon(QIcon(icons::pixmapByName(QStringList{QStringLiteral("map"), QStringLiteral("clock"), QStringLiteral("users")}.at(other),
                                                                other == tab ? QColor(Qt::white) : Palette::secondaryText.pick(), 16)));
    // The check waits for the next turn of the event loop, so that the logs page just brought
    // forward can be laid out before positions are measured. Since the timer is tied to the sheet,
    // it does nothing once the sheet is destroyed.
    if (tab == 1)
        QTimer::singleShot(0, this, &VanDetailsSheet::makeVisibleRouteMaps);
}

QAbstractButton *VanDetailsSheet::tabButton(int tab) const
{
    return m_tabs->button(tab);
}

QScrollArea *VanDetailsSheet::tabPage(int tab) const
{
    // An index without a page gives null, as the stack returns null for it and the cast passes
    // that on.
    return qobject_cast<QScrollArea *>(m_pages->widget(tab));
}

// Lists only the maps already made, in the order of the cards, so it can be shorter than the
// number of routes and grows as the user scrolls.
QList<ToggleMap *> VanDetailsSheet::routeMaps() const
{
    QList<ToggleMap *> maps;
    for (const RoutePlace &route : m_routePlaces)
        if (auto *map = route.place->findChild<ToggleMap *>())
            maps << map;
    return maps;
}

void VanDetailsSheet::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // The constructor chose its tab before the sheet was on screen, so the check is asked for
    // again here, after the show has been handled.
    QTimer::singleShot(0, this, &VanDetailsSheet::makeVisibleRouteMaps);
}

// May run as often as wanted: it leaves at once unless the logs are in front, and it passes over
// places that have their map. Maps are only added here and are not taken away when they scroll out
// of view.
void VanDetailsSheet::makeVisibleRouteMaps()
{
    QScrollArea *logs = tabPage(1);
    if (!logs || m_pages->currentIndex() != 1)
        return;
    const QRect seen = logs->viewport()->rect();
    for (const RoutePlace &route : m_routePlaces) {
        QWidget *place = route.place;
        // The map among the place's children is itself the mark that the place is filled, so no
        // separate flag has to be kept in step.
        if (place->findChild<ToggleMap *>())
            continue;
        // The place is measured in the viewport's coordinates, which already include the
        // scrolling. In a viewport 600 high, a place at 650 with its height of 180 lies below the
        // edge and is skipped; after scrolling by 100 it starts at 550 and gets its map.
        const QRect at(place->mapTo(logs->viewport(), QPoint(0, 0)), place->size());
        if (!at.intersects(seen))
            continue;
        auto *map = new ToggleMap(route.inputs, place);
        map->setObjectName(QStringLiteral("tripRouteMap"));
        map->setCornerRadius(12);
        place->layout()->addWidget(map);
        // A child created under a parent that is already visible starts hidden, so it is shown
        // explicitly.
        map->show();
    }
}

void VanDetailsSheet::copyRouteLink(const QString &link)
{
    // Trimmed again so the method holds for any text it is given. A blank link ends here, which
    // leaves the clipboard as it was and shows no message.
    const QString text = link.trimmed();
    if (text.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(text);
    AppFeedback::showSnackBar(SnackBarRequest::plain(QStringLiteral("Route link copied to clipboard"), MessageKind::success));
}

} // namespace qb
