/*
 * Draws the frame around the home screen's tabs: a coloured header, a sidebar and a bottom bar,
 * with painted buttons in place of styled ones. The user and the tab list are pushed in through
 * setUser() and setTabs(), which store colours and texts and schedule a repaint; the paint methods
 * then draw from that stored state. Clicks only go outward, as tabActivated() and
 * profileRequested(). A click on a tab does not move the highlight by itself, so the owner has to
 * answer with setSelected(). The sidebar and the bottom bar each keep an ArrowKeyGroup that moves
 * the keyboard focus among their buttons.
 */
#include "screens/home/home_chrome.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "widgets/elided_label.h"
#include "widgets/school_logo.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace qb {

namespace {

constexpr char32_t kUserIcon = 0xEA02;
constexpr char32_t kChevron = 0xE930;

// Replaces the colour's alpha rather than scaling it, on a 0 to 1 range. The colour is taken by
// value, so the caller's own stays as it was.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// The pen is 2 px wide and centred on the outline, so the outline is pulled in by 1 px to keep the
// whole ring inside area. The brush is cleared first, otherwise the ring would be filled over what
// is already drawn. Callers therefore draw it last.
void paintFocusRing(QPainter &painter, const QRectF &area, qreal radius)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Palette::brand.pick(), 2));
    painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), radius, radius);
}

// A style of the type scale at a fractional pixel size (9.5 for the narrow bottom bar).
QFont fontAt(qreal pixelSize, const TextStyle &style)
{
    // A QFont takes its pixel size as an integer, so the style is first built at the rounded size
    // and the exact size is then set in points, reckoned at 96 dpi. For 9.5 the style is built at
    // 10 and the font ends at 9.5 * 72 / 96 = 7.125 points.
    QFont font = style.atSize(int(std::lround(pixelSize))).font();
    font.setPointSizeF(pixelSize * 72.0 / 96.0);
    return font;
}

// A rounded panel in two colours of the caller's choice (the sidebar's school card).
class TintedCard : public QFrame
{
public:
    using QFrame::QFrame;
    void setColors(const QColor &fill, const QColor &border)
    {
        m_fill = fill;
        m_border = border;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(m_fill);
        painter.setPen(QPen(m_border, 1));
        // The half-pixel inset puts the 1 px border on pixel centres, so antialiasing does not
        // spread it over two pixels and the widget's edge does not cut it.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }

private:
    QColor m_fill;
    QColor m_border;
};

} // namespace

// ---- arrow keys --------------------------------------------------------------------------------

ArrowKeyGroup::ArrowKeyGroup(bool vertical, QObject *parent) : QObject(parent), m_vertical(vertical)
{
}

void ArrowKeyGroup::setItems(const QList<QAbstractButton *> &items)
{
    for (QAbstractButton *item : std::as_const(m_items))
        item->removeEventFilter(this);
    m_items = items;
    for (QAbstractButton *item : items)
        item->installEventFilter(this);
}

// Sees the key presses of the grouped buttons before they do. Returning true consumes the key, so
// the button gets no second chance to act on it; anything not handled here goes on to the button
// as usual.
bool ArrowKeyGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int index = int(m_items.indexOf(static_cast<QAbstractButton *>(watched)));
    // An object outside the group is ignored. Past this point count is at least 1, which the
    // modulo below depends on.
    if (index < 0 || m_items.isEmpty())
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    const int previous = m_vertical ? Qt::Key_Up : Qt::Key_Left;
    const int next = m_vertical ? Qt::Key_Down : Qt::Key_Right;
    const int count = int(m_items.size());
    // Stays -1 for a key the group does not use, such as Left in a vertical group.
    int target = -1;
    // Both directions wrap round. With three items, going back from index 0 gives (0 + 3 - 1) % 3
    // = 2, and going on from index 2 gives 3 % 3 = 0. Adding count before subtracting keeps the
    // left side from going negative, where % would give a negative result.
    if (key == previous)
        target = (index + count - 1) % count;
    else if (key == next)
        target = (index + 1) % count;
    else if (key == Qt::Key_Home)
        target = 0;
    else if (key == Qt::Key_End)
        target = count - 1;
    else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter goes through click(), so it emits the same clicked() signal as the mouse.
        m_items.at(index)->click();
        return true;
    }
    if (target < 0)
        return false;
    // Only the focus moves. The tab under it is not opened until the user presses it.
    m_items.at(target)->setFocus(Qt::TabFocusReason);
    return true;
}

// ---- round button ------------------------------------------------------------------------------

RoundIconButton::RoundIconButton(char32_t icon, int diameter, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_diameter(diameter)
{
    setFixedSize(diameter, diameter);
    // With TabFocus a mouse click does not take the focus, so the focus ring does not appear just
    // because the button was clicked.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void RoundIconButton::setColors(const QColor &background, const QColor &glyph)
{
    m_background = background;
    m_glyph = glyph;
    update();
}

void RoundIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? m_background.darker(108) : m_background);
    painter.drawEllipse(QRectF(rect()));
    // The glyph takes half the diameter and is centred with whole-number division: for a diameter
    // of 38 it is 19 px, placed at (38 - 19) / 2 = 9.
    const int size = m_diameter / 2;
    painter.drawPixmap((width() - size) / 2, (height() - size) / 2, icons::pixmap(m_icon, m_glyph, size));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Palette::brand.pick(), 2));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

// ---- header ------------------------------------------------------------------------------------

HomeHeader::HomeHeader(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("homeHeader"));
    m_row = new QHBoxLayout(this);
    m_row->setSpacing(14);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_school = new ElidedLabel(QString(), this);
    m_school->setObjectName(QStringLiteral("homeSchoolName"));
    m_school->setFont(Type::captionMedium.font());
    m_school->setColor(withAlpha(Qt::white, 0.7));
    names->addWidget(m_school);
    m_name = new ElidedLabel(QString(), this);
    m_name->setObjectName(QStringLiteral("homeUserName"));
    m_name->setFont(Type::headerName.font());
    m_name->setColor(Qt::white);
    names->addWidget(m_name);
    // The names column holds the only stretch in the row, so it takes the spare width and the
    // button stays at the right edge.
    m_row->addLayout(names, 1);
    m_profile = new RoundIconButton(kUserIcon, 38, this);
    m_profile->setObjectName(QStringLiteral("homeProfileButton"));
    m_profile->setToolTip(QStringLiteral("Profile"));
    m_profile->setAccessibleName(QStringLiteral("Profile"));
    connect(m_profile, &QAbstractButton::clicked, this, &HomeHeader::profileRequested);
    m_row->addWidget(m_profile, 0, Qt::AlignVCenter);
}

// Applies the user's colour, logo and texts, and the margins of the current layout. It can be
// called repeatedly, and has to be called again when the layout switches between wide and narrow,
// since the margins are set only here.
void HomeHeader::setUser(const AppUser &user, bool wide)
{
    m_color = QColor::fromRgba(user.primaryColor);
    // More room in the wide layout; a desktop window has no top inset of its own.
    if (wide)
        m_row->setContentsMargins(28, 20, 28, 20);
    else
        m_row->setContentsMargins(16, 14, 16, 14);
    // The card colour is read here and not while painting, so a change of it reaches the logo and
    // the profile button only with the next call.
    const QColor ground = Palette::card.pick();
    // The key joins everything variable that the logo is built from: its address, the ground
    // behind it and the school's colour. While it is unchanged the existing logo widget is kept,
    // so a repeated call with the same user does not build a new one.
    const QString key = user.schoolLogoUrl + QLatin1Char('|') + ground.name() + m_color.name();
    if (!m_logo || key != m_logoKey) {
        auto *logo = new SchoolLogo(user.schoolLogoUrl, 44, ground, m_color, 13, this);
        logo->setObjectName(QStringLiteral("homeSchoolLogo"));
        if (m_logo) {
            m_row->replaceWidget(m_logo, logo);
            delete m_logo;
        } else {
            // The first logo is inserted at index 0, ahead of the names and the button that the
            // constructor has already added.
            m_row->insertWidget(0, logo, 0, Qt::AlignVCenter);
        }
        m_logo = logo;
        m_logoKey = key;
    }
    m_school->setText(user.schoolName);
    m_name->setText(user.name);
    m_profile->setColors(ground, m_color);
    update();
}

void HomeHeader::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), m_color);
}

// ---- sidebar -----------------------------------------------------------------------------------

SidebarEntry::SidebarEntry(const HomeTab &tab, QWidget *parent) : QAbstractButton(parent), m_icon(tab.icon)
{
    setText(tab.label);
    setToolTip(tab.label);
    setAccessibleName(tab.label);
    setFixedHeight(kHeight);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // Each step of the animation stores the bar's current height in m_bar and repaints;
    // paintEvent() reads only m_bar and knows nothing of the animation.
    m_barAnimation.setDuration(kBarMs);
    m_barAnimation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_barAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_bar = value.toReal();
        update();
    });
}

// Safe to repeat with the same state: the colour is always taken over, but the bar animation
// starts only when the selection really changes. The state is also given as the accessible
// description, since the highlight itself is only painted.
void SidebarEntry::setSelected(bool selected, const QColor &primary)
{
    m_primary = primary;
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    if (selected != m_selected) {
        m_selected = selected;
        // The animation is stopped before m_bar is set to 0 below, because a further step would
        // bring the bar back on an entry that is no longer selected. The bar thus grows in when
        // selected but vanishes at once when deselected.
        m_barAnimation.stop();
        if (selected) {
            m_barAnimation.setStartValue(m_bar);
            m_barAnimation.setEndValue(qreal(kBarHeight));
            m_barAnimation.start();
        } else {
            m_bar = 0;
        }
    }
    update();
}

void SidebarEntry::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarEntry::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SidebarEntry::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    constexpr qreal radius = 12;
    // Selection wins over hover: a selected entry looks the same with the pointer over it.
    if (m_selected) {
        painter.setBrush(withAlpha(m_primary, 0.12));
        painter.setPen(QPen(withAlpha(m_primary, 0.22), 1));
        painter.drawRoundedRect(area, radius, radius);
    } else if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Palette::secondaryText.pick(), 0.08));
        painter.drawRoundedRect(area, radius, radius);
    }
    if (m_bar > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_primary);
        // The bar is centred vertically, so it grows from the middle both ways. In a row 48 px
        // high with m_bar at 12 its top is at (48 - 12) / 2 = 18.
        painter.drawRoundedRect(QRectF(0, (height() - m_bar) / 2, 3, m_bar), 1.5, 1.5);
    }
    const QColor iconColor = m_selected ? m_primary : Palette::secondaryText.pick();
    const QColor textColor = m_selected ? m_primary : Palette::primaryText.pick();
    constexpr int iconSize = 20;
    painter.drawPixmap(16, (height() - iconSize) / 2, icons::pixmap(m_icon, iconColor, iconSize));
    const int textLeft = 16 + iconSize + 14;
    // A selected entry gives up 24 px more on the right, 16 for the chevron and 8 as a gap. In an
    // entry 240 px wide the text starts at 50 and ends at 200 when selected, or at 224 when not,
    // so a long label may be cut earlier once it is selected.
    const int textRight = m_selected ? width() - 16 - 16 - 8 : width() - 16;
    QFont font = (m_selected ? Type::bodyStrong : Type::bodyMedium).font();
    painter.setFont(font);
    painter.setPen(textColor);
    // The width is held at 0 or more, since an entry narrower than its icon and margins would
    // otherwise give a negative one.
    const QRect textRect(textLeft, 0, std::max(0, textRight - textLeft), height());
    // The text is cut with the metrics of the same font it is drawn in. The strong font of the
    // selected state can be wider, so the cut has to be worked out for each state.
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(text(), Qt::ElideRight, textRect.width()));
    if (m_selected)
        painter.drawPixmap(width() - 16 - 16, (height() - 16) / 2, icons::pixmap(kChevron, m_primary, 16));
    if (hasFocus())
        paintFocusRing(painter, area, radius);
}

SidebarProfileCard::SidebarProfileCard(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("sidebarProfileCard"));
    setToolTip(QStringLiteral("Profile"));
    setAccessibleName(QStringLiteral("Profile"));
    setFixedHeight(64);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void SidebarProfileCard::setUser(const QString &name, const QColor &primary)
{
    // The name is kept as the button's text for paintEvent() to draw. The accessible name stays
    // "Profile", as the constructor set it.
    setText(name);
    m_primary = primary;
    update();
}

void SidebarProfileCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Palette::outline.pick(), 1));
    painter.setBrush(isDown() ? Palette::fieldFill.pick() : Palette::card.pick());
    painter.drawRoundedRect(area, 14, 14);
    const QRectF square(12, (height() - 40) / 2.0, 40, 40);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(m_primary, 0.12));
    painter.drawRoundedRect(square, 11, 11);
    painter.drawPixmap(QPointF(square.left() + 10, square.top() + 10), icons::pixmap(kUserIcon, m_primary, 20));
    const int textLeft = 12 + 40 + 12;
    // What is left after the icon square and its margins (64 px) and the chevron with its gap and
    // margin (36 px): a card 220 px wide leaves 120 px for the name.
    const int textWidth = std::max(0, width() - textLeft - 12 - 16 - 8);
    const QFont nameFont = Type::bodyStrong.font();
    const QFont captionFont = Type::captionMedium.font();
    const int nameHeight = QFontMetrics(nameFont).height();
    const int captionHeight = QFontMetrics(captionFont).height();
    // The name and the caption are centred as one block. With line heights of 20 and 16 in the 64
    // px card, the block starts at (64 - 20 - 16) / 2 = 14.
    const int top = (height() - nameHeight - captionHeight) / 2;
    painter.setFont(nameFont);
    painter.setPen(Palette::primaryText.pick());
    painter.drawText(QRect(textLeft, top, textWidth, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(nameFont).elidedText(text(), Qt::ElideRight, textWidth));
    painter.setFont(captionFont);
    painter.setPen(Palette::secondaryText.pick());
    painter.drawText(QRect(textLeft, top + nameHeight, textWidth, captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Profile"));
    painter.drawPixmap(width() - 12 - 16, (height() - 16) / 2, icons::pixmap(kChevron, Palette::secondaryText.pick(), 16));
    if (hasFocus())
        paintFocusRing(painter, area, 14);
}

HomeSidebar::HomeSidebar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("homeSidebar"));
    setFixedWidth(kWidth);
    m_column = new QVBoxLayout(this);
    // The right margin is 1 px larger than the left because paintEvent() draws the dividing line
    // in the last pixel column, which leaves 16 px clear on both sides.
    m_column->setContentsMargins(16, 20, 17, 16);
    m_column->setSpacing(0);

    auto *card = new TintedCard(this);
    m_schoolCard = card;
    m_schoolCard->setObjectName(QStringLiteral("sidebarSchoolCard"));
    auto *cardRow = new QHBoxLayout(m_schoolCard);
    cardRow->setContentsMargins(12, 12, 12, 12);
    cardRow->setSpacing(12);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_school = new ElidedLabel(QString(), m_schoolCard);
    m_school->setObjectName(QStringLiteral("sidebarSchoolName"));
    m_school->setMaxLines(2);
    m_school->setFont(Type::schoolName.font());
    names->addWidget(m_school);
    m_caption = new ElidedLabel(QString(), m_schoolCard);
    m_caption->setObjectName(QStringLiteral("sidebarRoleCaption"));
    m_caption->setFont(Type::captionMedium.font());
    names->addWidget(m_caption);
    cardRow->addLayout(names, 1);
    m_column->addWidget(m_schoolCard);
    m_column->addSpacing(22);

    auto *navigation = new QLabel(QStringLiteral("Navigation"), this);
    navigation->setObjectName(QStringLiteral("sidebarNavigationCaption"));
    navigation->setProperty("secondary", true);
    navigation->setFont(Type::overline.font());
    m_column->addWidget(navigation);
    m_column->addSpacing(10);

    // The entries get a layout of their own, so setUser() can replace them without disturbing the
    // caption above or the stretch and the profile card below.
    m_entryColumn = new QVBoxLayout;
    m_entryColumn->setSpacing(6);
    m_column->addLayout(m_entryColumn);
    // Takes up the spare height and so holds the profile card at the bottom however few entries
    // there are.
    m_column->addStretch(1);

    m_profile = new SidebarProfileCard(this);
    connect(m_profile, &QAbstractButton::clicked, this, &HomeSidebar::profileRequested);
    m_column->addWidget(m_profile);

    m_keys = new ArrowKeyGroup(true, this);
}

// Brings the whole sidebar in line with the user, the tabs and the selection. m_primary is set
// first because the card, the logo, the profile card and, through setSelected(), the entries all
// take their colour from it.
void HomeSidebar::setUser(const AppUser &user, const QList<HomeTab> &tabs, int selected)
{
    m_primary = QColor::fromRgba(user.primaryColor);
    // The cast holds because the constructor makes m_schoolCard a TintedCard; giving the field
    // another kind of frame would break it.
    static_cast<TintedCard *>(m_schoolCard)->setColors(withAlpha(m_primary, 0.07), withAlpha(m_primary, 0.12));
    const QColor ground = Palette::card.pick();
    // As in the header, the logo is built anew only if its address, the ground or the school's
    // colour has changed.
    const QString key = user.schoolLogoUrl + QLatin1Char('|') + ground.name() + m_primary.name();
    if (!m_logo || key != m_logoKey) {
        auto *logo = new SchoolLogo(user.schoolLogoUrl, 42, ground, m_primary, 11, m_schoolCard);
        logo->setObjectName(QStringLiteral("sidebarSchoolLogo"));
        auto *row = static_cast<QHBoxLayout *>(m_schoolCard->layout());
        if (m_logo) {
            row->replaceWidget(m_logo, logo);
            delete m_logo;
        } else {
            row->insertWidget(0, logo, 0, Qt::AlignVCenter);
        }
        m_logo = logo;
        m_logoKey = key;
    }
    m_school->setText(user.schoolName);
    m_school->setColor(Palette::primaryText.pick());
    m_caption->setText(roleCaption(user.role));
    m_caption->setColor(Palette::secondaryText.pick());
    m_profile->setUser(user.name, m_primary);

    // Tabs count as the same when their number, order, labels and icons match. The entries are
    // then kept, and with them the keyboard focus and a bar animation that is still running.
    bool sameTabs = tabs.size() == m_tabs.size();
    for (int i = 0; sameTabs && i < tabs.size(); ++i)
        sameTabs = tabs[i].label == m_tabs[i].label && tabs[i].icon == m_tabs[i].icon;
    if (!sameTabs) {
        qDeleteAll(m_entries);
        m_entries.clear();
        m_tabs = tabs;
        QList<QAbstractButton *> buttons;
        for (int i = 0; i < tabs.size(); ++i) {
            auto *entry = new SidebarEntry(tabs[i], this);
            entry->setObjectName(QStringLiteral("sidebarTab%1").arg(i));
            // The index is captured by value when the entry is made. It stays right because a
            // change in the tabs replaces the whole set of entries, never a single one.
            connect(entry, &QAbstractButton::clicked, this, [this, i] { emit tabActivated(i); });
            m_entryColumn->addWidget(entry);
            m_entries << entry;
            buttons << entry;
        }
        m_keys->setItems(buttons);
    }
    // Runs even if the entries were kept, so that a changed selection or school colour reaches
    // them; new entries get their first colour here as well.
    setSelected(selected);
    update();
}

// Visits each entry, so the earlier selection is cleared in the same pass. An index that matches
// no entry, such as -1, leaves none selected.
void HomeSidebar::setSelected(int index)
{
    for (int i = 0; i < m_entries.size(); ++i)
        m_entries[i]->setSelected(i == index, m_primary);
}

QString HomeSidebar::roleCaptionText() const
{
    return m_caption->text();
}

// The line on the right is drawn after the fill, which covers the full width and would otherwise
// hide it.
void HomeSidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::card.pick());
    painter.fillRect(QRect(width() - 1, 0, 1, height()), Palette::outline.pick());
}

// ---- bottom bar --------------------------------------------------------------------------------

BottomBarItem::BottomBarItem(const HomeTab &tab, QWidget *parent) : QAbstractButton(parent), m_icon(tab.icon)
{
    setText(tab.label);
    setToolTip(tab.label);
    setAccessibleName(tab.label);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // The label's width is left out of the layout's reckoning, so with equal stretch the items
    // share the bar evenly however long their labels are.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void BottomBarItem::setSelected(bool selected)
{
    m_selected = selected;
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    update();
}

QColor BottomBarItem::drawColor() const
{
    // The selected item keeps the product's blue whatever the school's colour.
    return m_selected ? Palette::brand.pick() : Palette::secondaryText.pick();
}

// Depends on the item's own width, not the window's, so the same window can give smaller icons
// when there are more tabs. A width of exactly kNarrowBelow still gets the larger size.
int BottomBarItem::iconSizeFor(int width)
{
    return width < kNarrowBelow ? 20 : 22;
}

qreal BottomBarItem::labelSizeFor(int width)
{
    return width < kNarrowBelow ? 9.5 : 10;
}

void BottomBarItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = drawColor();
    const int iconSize = iconSizeFor(width());
    QFont font = fontAt(labelSizeFor(width()), m_selected ? Type::bodyStrong : Type::bodyMedium);
    // One line: shrunk to fit, then cut with an ellipsis.
    const int room = std::max(0, width() - 8);
    qreal size = labelSizeFor(width());
    // Shrinks in half-pixel steps until the label fits or the size reaches 7. From 9.5 it may try
    // 9, 8.5, 8, 7.5 and 7; a label still too wide at 7 is cut when drawn. An empty label fits at
    // once.
    while (size > 7 && QFontMetricsF(font).horizontalAdvance(text()) > room) {
        size -= 0.5;
        font = fontAt(size, m_selected ? Type::bodyStrong : Type::bodyMedium);
    }
    const QFontMetrics metrics(font);
    const int textHeight = metrics.height();
    // Icon, a 4 px gap and label are centred as one block. In an item 51 px high with a 22 px icon
    // and a 14 px line, the icon starts at (51 - 22 - 4 - 14) / 2 = 5 and the label at 5 + 22 + 4
    // = 31.
    const int top = (height() - iconSize - 4 - textHeight) / 2;
    painter.drawPixmap((width() - iconSize) / 2, top, icons::pixmap(m_icon, color, iconSize));
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRect(4, top + iconSize + 4, room, textHeight), Qt::AlignHCenter | Qt::AlignTop,
                     metrics.elidedText(text(), Qt::ElideRight, room));
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), 10);
}

HomeBottomBar::HomeBottomBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("homeBottomBar"));
    m_row = new QHBoxLayout(this);
    // The extra pixel at the top makes room for the line paintEvent() draws there. In the 64 px
    // bar this leaves the items 51 px of height.
    m_row->setContentsMargins(8, 7, 8, 6);
    m_row->setSpacing(0);
    setFixedHeight(64);
    m_keys = new ArrowKeyGroup(false, this);
}

// Follows the sidebar's rule: items are replaced only if the number, order, labels or icons of the
// tabs differ, and the selection is applied either way. No school colour is passed on, since the
// items pick their own.
void HomeBottomBar::setTabs(const QList<HomeTab> &tabs, int selected)
{
    bool sameTabs = tabs.size() == m_tabs.size();
    for (int i = 0; sameTabs && i < tabs.size(); ++i)
        sameTabs = tabs[i].label == m_tabs[i].label && tabs[i].icon == m_tabs[i].icon;
    if (!sameTabs) {
        qDeleteAll(m_items);
        m_items.clear();
        m_tabs = tabs;
        QList<QAbstractButton *> buttons;
        for (int i = 0; i < tabs.size(); ++i) {
            auto *item = new BottomBarItem(tabs[i], this);
            item->setObjectName(QStringLiteral("bottomTab%1").arg(i));
            connect(item, &QAbstractButton::clicked, this, [this, i] { emit tabActivated(i); });
            // The stretch of 1 on each item gives equal shares: five tabs in a bar 376 px wide
            // divide 360 px into 72 px each.
            m_row->addWidget(item, 1);
            m_items << item;
            buttons << item;
        }
        m_keys->setItems(buttons);
    }
    setSelected(selected);
    update();
}

void HomeBottomBar::setSelected(int index)
{
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setSelected(i == index);
}

void HomeBottomBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::card.pick());
    painter.fillRect(QRect(0, 0, width(), 1), Palette::outline.pick());
}

} // namespace qb
