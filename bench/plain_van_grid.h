/*
 * Turns van records into cards ready to draw and paints the scrolled grid of them in a single
 * paint event. Data comes in through setVans, which leaves texts, flags and pin pictures in the
 * cards, so painting reads no JSON. Layout is worked out on demand from the window's size, the
 * number of cards and the scroll bar, in content coordinates whose zero lies just under the blue
 * bar. Painting shifts these by kBar minus the scroll position, and the bar goes on last to cover
 * what has scrolled beneath it.
 */
#pragma once
// The plain side of the live-fleet benchmarks, written with Qt alone (no app code): the whole
// window of the fleet's cards drawn by one widget with QPainter. It reads the same van records
// (nlohmann's JSON), keeps what each card shows, and paints the blue bar, the page, every card
// in view with its shadow, its map (tiles, the homes and the van), the map's controls, the
// speed tag of a van on a trip, the name chip and the full-screen button, and the scroll bar.

#include "plain_map.h"
#include "plain_records.h"

#include <nlohmann/json.hpp>

#include <QPaintEvent>
#include <QIcon>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QWidget>

#include <optional>
#include <vector>

namespace qb::bench::plain {

using Record = nlohmann::ordered_json;

class VanGridWindow : public QWidget
{
public:
    static constexpr int kBar = 56;
    static constexpr int kColumns = 3;
    static constexpr int kCardHeight = 255;
    static constexpr int kGap = 12;

    explicit VanGridWindow(const Tiles &tiles) : m_tiles(tiles), m_scroll(new QScrollBar(Qt::Vertical, this))
    {
        // Qt no longer clears the background, so paintEvent must cover every pixel itself: the
        // page fill takes all below kBar and paintBar fills the strip above.
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_scroll->setSingleStep(40);
        // The empty qOverload picks the update() without arguments, so the new scroll value is
        // dropped here and read back in paintEvent.
        connect(m_scroll, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    }

    // A new list: the cards whose record changed read it again.
    void setVans(const std::vector<Record> &vans)
    {
        // Both vectors are resized together because index i means the same van in each; a shorter
        // list drops the tail, a longer one adds null records and unread cards.
        m_records.resize(vans.size());
        m_cards.resize(vans.size());
        for (size_t i = 0; i < vans.size(); ++i) {
            // A card is kept only if its record is equal and it was read before, which spares
            // making its marker pictures again. The comparison is by position, so a van that moves
            // in the list is read anew.
            if (m_records[i] == vans[i] && m_cards[i].read)
                continue;
            m_records[i] = vans[i];
            m_cards[i] = cardOf(vans[i]);
        }
        // Counted afresh over all cards, since kept cards count too and removed ones must not.
        m_live = 0;
        for (const Card &card : m_cards)
            m_live += card.live;
        // The number of rows may have changed, and with it the scroll range and the width left for
        // the cards.
        placeScrollBar();
    }

protected:
    void resizeEvent(QResizeEvent *) override { placeScrollBar(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Serves only to pick the cards in view; the fill below spans the full width, so the strip
        // of a hidden scroll bar is painted too.
        const QRect page(0, kBar, width() - m_scroll->width(), height() - kBar);
        painter.fillRect(QRect(0, kBar, width(), height() - kBar), QColor(0xF0F4FF));
        painter.setRenderHint(QPainter::Antialiasing);
        const int top = m_scroll->value();
        std::vector<int> shown;
        for (int i = 0; i < int(m_cards.size()); ++i) {
            const QRect box = cardRect(i).translated(0, kBar - top);
            // The margin of 12 pixels keeps a card in the list when it has just left the page but
            // its shadow may still reach into it.
            if (box.adjusted(-12, -12, 12, 12).intersects(page))
                shown.push_back(i);
        }
        // The shadows first: a card's shadow falls on the page, never on its neighbour.
        for (const int i : shown)
            softShadow(painter, QRectF(cardRect(i).translated(0, kBar - top)), 18, QColor(0, 0, 0, 20), 8, QPointF(0, 2));
        for (const int i : shown)
            paintCard(painter, cardRect(i).translated(0, kBar - top), m_cards[size_t(i)]);
        // Last, over the shadows of the cards scrolled under it.
        paintBar(painter);
    }

private:
    // What one card shows, worked out once per change of its record. The defaults stand for a card
    // not yet read.
    struct Card
    {
        bool read = false;
        QString plate, driver;
        bool live = false;
        // Set only for a van on a trip whose location has a speed that is not null; paintCard
        // draws the tag only then.
        std::optional<QString> speed;
        double latitude = 0, longitude = 0;
        QList<Pin> pins;
    };

    // Builds a card from its record, with fallbacks for blank texts and absent keys. The fallback
    // of value() covers an absent key only, so a key that is present must hold the expected type.
    static Card cardOf(const Record &van)
    {
        Card card;
        card.read = true;
        const QString plate = plainText(van, "plate_number").trimmed();
        card.plate = plate.isEmpty() ? QStringLiteral("School Van") : plate;
        const QString driver = plainText(van, "driver_name").trimmed();
        card.driver = QStringLiteral("Driver: ") + (driver.isEmpty() ? QStringLiteral("Driver") : driver);
        card.live = van.value("is_trip_active", false);
        const Record location = van.value("location", Record::object());
        // contains comes first because operator[] on a constant JSON object requires the key to
        // exist.
        if (card.live && location.contains("speed") && !location["speed"].is_null())
            card.speed = plainText(location, "speed") + QStringLiteral(" km/h");
        // One pin per student's home. A dropped student changes both the marker and its label,
        // such as "Asha (Dropped)", and a blank name becomes "Student".
        for (const Record &student : van.value("students", Record::array())) {
            const QString name = plainText(student, "name").trimmed();
            const bool dropped = student.value("is_dropped", false);
            card.pins.append({student.value("home_latitude", 0.0), student.value("home_longitude", 0.0),
                              flatMarkerPicture(cardHomeMarker(dropped), (name.isEmpty() ? QStringLiteral("Student") : name)
                                                                             + (dropped ? QStringLiteral(" (Dropped)") : QString()))});
        }
        card.latitude = location.value("latitude", 0.0);
        card.longitude = location.value("longitude", 0.0);
        // The van's pin goes after the homes and is made before the plate is upper-cased, so the
        // map's label keeps the record's spelling while the name chip shows capitals.
        card.pins.append({card.latitude, card.longitude, flatMarkerPicture(cardVanMarker(), card.plate)});
        card.plate = card.plate.toUpper();
        return card;
    }

    int contentHeight() const
    {
        // Rounds up to whole rows: 7 vans give (7 + 2) / 3 = 3 rows and a height of 12 + 3 * 267 =
        // 813; no vans give 0 rows and just the gap of 12.
        const int rows = (int(m_cards.size()) + kColumns - 1) / kColumns;
        return kGap + rows * (kCardHeight + kGap);
    }

    // Fits the scroll bar to the window and the content; run after either changes. With 7 vans in
    // a window 600 high the view is 544, so the range ends at 813 - 544 = 269. setRange also pulls
    // a value beyond the new end back into range.
    void placeScrollBar()
    {
        const int view = height() - kBar;
        const int bar = m_scroll->sizeHint().width();
        m_scroll->setGeometry(width() - bar, kBar, bar, view);
        m_scroll->setRange(0, std::max(0, contentHeight() - view));
        m_scroll->setPageStep(view);
        m_scroll->setVisible(contentHeight() > view);
    }

    // The card of index in the page's content: the row's width shared out in whole pixels.
    QRect cardRect(int index) const
    {
        // isVisibleTo asks whether the bar would show once the window does, so the layout is right
        // even before the window is shown.
        const int available = width() - (m_scroll->isVisibleTo(this) ? m_scroll->width() : 0);
        // The width left after the gaps, at least one pixel per column however narrow the window.
        const int cards = std::max(kColumns, available - kGap * (kColumns + 1));
        const int column = index % kColumns;
        // Both edges come from the same division, so neighbours meet without losing the remainder:
        // 952 pixels split at 0, 317, 634 and 952, giving widths of 317, 317 and 318.
        const int left = column * cards / kColumns;
        const int right = (column + 1) * cards / kColumns;
        return {kGap + column * kGap + left, kGap + (index / kColumns) * (kCardHeight + kGap), right - left, kCardHeight};
    }

    // The bar: the back button, the title over the count of vans and live trips, the pill of
    // live vans and the refresh button, as the default style draws tool buttons.
    void paintBar(QPainter &painter) const
    {
        painter.fillRect(0, 0, width(), kBar, QColor(0x2563EB));
        QStyleOptionToolButton button;
        button.initFrom(this);
        // Replaces the state initFrom took from the window, so its focus or hover does not change
        // how the buttons look.
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        button.subControls = QStyle::SC_ToolButton;
        button.toolButtonStyle = Qt::ToolButtonIconOnly;
        button.iconSize = QSize(22, 22);
        // The style decides the buttons' outer size around the icon, and the title and the pill
        // are placed from it.
        const QSize side = style()->sizeFromContents(QStyle::CT_ToolButton, &button, QSize(22, 22), this);
        const int buttonTop = (kBar - side.height()) / 2;
        const int refreshLeft = width() - 16 - side.width();
        for (const auto &[left, icon] : {std::pair{8, QStringLiteral("arrow-left")}, std::pair{refreshLeft, QStringLiteral("refresh-cw")}}) {
            button.rect = QRect(QPoint(left, buttonTop), side);
            button.icon = QIcon(featherIcon(icon, Qt::white, 22));
            style()->drawComplexControl(QStyle::CC_ToolButton, &button, &painter, this);
        }
        const QFont title = fontOf(17, 900), subtitle = fontOf(12, 400);
        const int titleHeight = QFontMetrics(title).height(), subtitleHeight = QFontMetrics(subtitle).height();
        const int textLeft = 8 + side.width() + 4;
        const int textTop = (kBar - titleHeight - subtitleHeight) / 2 + 1; // where the bar's labels place their text
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(title);
        painter.drawText(QRect(textLeft, textTop, 600, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Live Fleet Tracking (All Vans)"));
        QColor faint = Qt::white;
        faint.setAlphaF(0.7);
        painter.setPen(faint);
        painter.setFont(subtitle);
        painter.drawText(QRect(textLeft, textTop + titleHeight, 600, subtitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("%1 Vans Total • %2 Live Trips").arg(m_cards.size()).arg(m_live));
        // The pill: a dot and the count on dark green (or grey, OFFLINE, with none live).
        const QFont pill = fontOf(11, 900, 0.4);
        const QFontMetricsF pillMetrics(pill);
        const QString text = m_live ? QStringLiteral("%1 LIVE").arg(m_live) : QStringLiteral("OFFLINE");
        // The width is the left padding 10, the dot 6, the space 4, the text and the right padding
        // 12; the height adds 5 above and below. Rounding up keeps the text from being cut.
        const QSizeF pillSize(std::ceil(10 + 12 + 6 + 4 + pillMetrics.horizontalAdvance(text)), std::ceil(pillMetrics.height() + 10));
        const QRectF pillBox(QPointF(refreshLeft - 4 - pillSize.width(), int(kBar - pillSize.height()) / 2), pillSize);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor ground = m_live ? QColor(0x064E3B) : QColor(255, 255, 255, 41);
        painter.setBrush(ground);
        painter.drawRoundedRect(pillBox, pillBox.height() / 2, pillBox.height() / 2);
        const QRectF inner = pillBox.adjusted(10, 5, -12, -5);
        painter.setBrush(m_live ? QColor(0x34D399) : QColor(0x94A3B8));
        painter.drawEllipse(QRectF(inner.left(), inner.center().y() - 3, 6, 6));
        painter.setPen(Qt::white);
        painter.setFont(pill);
        // Skips the dot's 6 pixels and the 4 after it.
        painter.drawText(inner.adjusted(10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }

    void paintCard(QPainter &painter, const QRect &at, const Card &card) const
    {
        // A live van gets a thicker, green border. The outline is inset by half its width because
        // a pen draws centred on its path; the smaller radius keeps the outer corner at 18.
        const qreal border = card.live ? 2 : 1;
        QColor green(0x22C55E);
        green.setAlphaF(0.7);
        painter.setPen(QPen(card.live ? green : QColor(0xE2E8F0), border));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(at).adjusted(border / 2, border / 2, -border / 2, -border / 2), 18 - border / 2, 18 - border / 2);
        const QRect map = at.adjusted(2, 2, -2, -2);
        // The map covers most of the white card, so the controls, speed tag, name chip and button
        // must be painted after it.
        paintMap(painter, map, card.latitude, card.longitude, 14, 16, m_tiles, {}, card.pins, QPoint(6, 46));
        paintMapControls(painter, map);
        if (card.speed)
            paintSpeed(painter, at.topLeft() + QPoint(12, 10), *card.speed);
        paintNameChip(painter, at, card);
        // The full-screen button.
        const QRectF button(at.right() + 1 - 12 - 34, at.bottom() + 1 - 12 - 34, 34, 34);
        softShadow(painter, button, 17, QColor(0, 0, 0, 51), 5, QPointF(0, 2));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(button.adjusted(0.75, 0.75, -0.75, -0.75));
        painter.drawPixmap(button.topLeft() + QPointF(8, 8), featherIcon(QStringLiteral("maximize"), QColor(0x2563EB), 18));
    }

    static void paintSpeed(QPainter &painter, QPoint at, const QString &text)
    {
        const QFont font = fontOf(11, 800);
        const QFontMetricsF metrics(font);
        // 33 is the sum of the fixed parts: 8 before the icon, 12 for it, 4 after it and 9 behind
        // the text. The text below therefore starts at 24 and is 33 narrower than the box; the
        // height never falls below the icon's 12 plus 6.
        const QRectF box(at, QSizeF(std::ceil(8 + 9 + 12 + 4 + metrics.horizontalAdvance(text)), std::ceil(std::max<qreal>(metrics.height(), 12) + 6)));
        QColor night(0x0F172A);
        night.setAlphaF(0.85);
        painter.setPen(QPen(QColor(0xFBBF24), 1));
        painter.setBrush(night);
        const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
        painter.drawPixmap(QPointF(box.left() + 8, box.center().y() - 6), featherIcon(QStringLiteral("activity"), QColor(0xFBBF24), 12));
        painter.setFont(font);
        painter.setPen(QColor(0xFBBF24));
        painter.drawText(QRectF(box.left() + 24, box.top() + 3, box.width() - 33, box.height() - 6), Qt::AlignVCenter | Qt::AlignLeft, text);
    }

    // Here card is the card's rectangle and van holds its texts. The chip is measured first, then
    // placed from the card's bottom left corner, so taller fonts make it grow upwards.
    static void paintNameChip(QPainter &painter, const QRect &card, const Card &van)
    {
        const QFont plateFont = fontOf(13, 900, 0.3);
        const QFont driverFont = fontOf(11, 600);
        const QFont tagFont = fontOf(9.5, 900);
        const QFontMetricsF plate(plateFont), driver(driverFont), tag(tagFont);
        const QString live = QStringLiteral("● LIVE");
        const int tagWidth = int(std::ceil(12 + tag.horizontalAdvance(live)));
        const int tagHeight = int(std::ceil(tag.height() + 3));
        const int plateWidth = int(QFontMetrics(plateFont).horizontalAdvance(van.plate)) + 2;
        const int plateLine = int(std::ceil(plate.lineSpacing()));
        const int driverLine = int(std::ceil(driver.lineSpacing()));
        const int driverWidth = QFontMetrics(driverFont).horizontalAdvance(van.driver) + 2;
        const int topRow = van.live ? std::max(plateLine, tagHeight) : plateLine;
        // 10 of padding on each side of the wider line. With a plate of 90, a tag of 50 and a
        // driver of 120, a live van needs 20 + 146 = 166, another 20 + 120 = 140.
        const int width = 20 + std::max(van.live ? plateWidth + 6 + tagWidth : plateWidth, driverWidth);
        const int height = 6 + topRow + 2 + driverLine + 7;
        const QRectF chip(card.left() + 12, card.bottom() + 1 - 12 - height, width, height);
        softShadow(painter, chip, 10, QColor(0, 0, 0, 46), 6, QPointF(0, 2));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(chip.adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
        const int left = int(chip.left()) + 10;
        const int top = int(chip.top()) + 6;
        painter.setFont(plateFont);
        painter.setPen(QColor(0x1A1F36));
        painter.drawText(QRect(left, top + (topRow - plateLine) / 2, plateWidth, plateLine), Qt::AlignLeft | Qt::AlignVCenter, van.plate);
        if (van.live) {
            // The tag sits at the right end of the content, not right behind the plate: a driver
            // line of 180 puts it at 180 - 50 = 130 from the left, beyond the plate's 90.
            const QRectF box(left + width - 20 - tagWidth, top + (topRow - tagHeight) / 2, tagWidth, tagHeight);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xDCFCE7));
            painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
            painter.setFont(tagFont);
            painter.setPen(QColor(0x15803D));
            painter.drawText(box.adjusted(6, 1.5, -6, -1.5), Qt::AlignVCenter | Qt::AlignLeft, live);
        }
        painter.setFont(driverFont);
        painter.setPen(QColor(0x64748B));
        painter.drawText(QRect(left, top + topRow + 2, driverWidth, driverLine), Qt::AlignLeft | Qt::AlignVCenter, van.driver);
    }

    // Held by reference: the tiles must outlive this widget.
    const Tiles &m_tiles;
    QScrollBar *m_scroll;
    // The records as last read, kept to tell which cards setVans must read again.
    std::vector<Record> m_records;
    std::vector<Card> m_cards;
    int m_live = 0;
};

} // namespace qb::bench::plain
