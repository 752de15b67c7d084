/*
 * Builds the small outlined pieces of the timetable's summary card. The tile and the pill lay out
 * child labels and paint their own ground and border underneath through one shared helper,
 * differing in radius and, for the tile, in a brand coloured border while it can be used and has
 * the focus or the pointer. The tile's tap action decides its cursor, focus and highlight
 * together, so it is changed through setOnTap() alone.
 */
#include "screens/timetable/timetable_parts.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qb {

namespace {

// The icon is drawn once in the colour passed in, whereas paintOutline() asks the palette again at
// every paint.
QLabel *iconLabel(QWidget *parent, const QString &featherIcon, const QColor &color, int size)
{
    auto *icon = new QLabel(parent);
    icon->setPixmap(icons::pixmapByName(featherIcon, color, size));
    icon->setFixedSize(size, size);
    return icon;
}

// A pen 1 wide is centred on its path, so the rectangle is drawn in by half a pixel to keep the
// line whole and inside the widget: for a tile of 240 × 52 the path runs from 0.5 to 239.5 across
// and from 0.5 to 51.5 down.
void paintOutline(QWidget *widget, const QColor &border, int radius)
{
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border, 1));
    p.setBrush(Palette::card.pick());
    p.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace

// ---- TimetablePickerTile -----------------------------------------------------------------------

TimetablePickerTile::TimetablePickerTile(const QString &objectName, const QString &label, const QString &featherIcon,
                                         QWidget *parent)
    : TapCard(parent)
{
    setObjectName(objectName);
    // The tile paints its own ground and outline in paintEvent(), so it is not marked as a card.
    setProperty("card", false);
    unsetCursor(); // a tile without an action is no button
    // Connected once; the action is looked up at the moment of the tap, so setOnTap() can replace
    // or clear it without connecting again.
    connect(this, &TapCard::activated, this, [this] {
        if (m_onTap)
            m_onTap();
    });
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    row->addWidget(iconLabel(this, featherIcon, Palette::secondaryText.pick(), 18));
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *caption = new QLabel(label, this);
    caption->setObjectName(objectName + QStringLiteral("Caption"));
    caption->setProperty("secondary", true);
    setTextStyle(caption, Type::footnote);
    column->addWidget(caption);
    m_value = new ElidedLabel(QString(), this);
    m_value->setObjectName(objectName + QStringLiteral("Text"));
    m_value->setFont(Type::bodyStrong.font());
    column->addWidget(m_value);
    row->addLayout(column, 1);
    row->addWidget(iconLabel(this, QStringLiteral("search"), Palette::secondaryText.pick(), 18));
}

// The full text is kept apart from the label, which may cut it, and the tooltip lets the user read
// all of a long value.
void TimetablePickerTile::setValue(const QString &value)
{
    m_valueText = value;
    m_value->setText(value);
    setToolTip(value);
}

// An empty function makes the tile passive: arrow cursor, no place in the tab order and no
// highlight. The repaint is needed because the border depends on whether an action is set.
void TimetablePickerTile::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_onTap ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

// Fixed, so a long class name does not ask for more room; the row's stretch widens the tile
// instead.
QSize TimetablePickerTile::sizeHint() const
{
    return {240, 52};
}

// The pointer is tracked even without an action. paintEvent() does the check, so a tile given an
// action while the pointer is over it lights up at once.
void TimetablePickerTile::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    TapCard::enterEvent(event);
}

void TimetablePickerTile::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    TapCard::leaveEvent(event);
}

// Replaces the base class's painting entirely. Focus lights the border as hovering does, which
// shows keyboard users where they are.
void TimetablePickerTile::paintEvent(QPaintEvent *)
{
    const bool lit = m_onTap && (hasFocus() || m_hovered);
    paintOutline(this, lit ? Palette::brand.pick() : Palette::outline.pick(), 8);
}

// ---- TimetableMetricPill -----------------------------------------------------------------------

TimetableMetricPill::TimetableMetricPill(const QString &objectName, const QString &featherIcon, const QString &label,
                                         QWidget *parent)
    : QFrame(parent)
{
    setObjectName(objectName);
    setMinimumWidth(72);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 12, 6);
    row->setSpacing(8);
    row->addWidget(iconLabel(this, featherIcon, Palette::brand.pick(), 18));
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    // Shows 0 until the first setValue().
    m_value = new QLabel(QStringLiteral("0"), this);
    m_value->setObjectName(objectName + QStringLiteral("Value"));
    setTextStyle(m_value, Type::bodyStrong);
    column->addWidget(m_value);
    // The caption in the text colour: the secondary grey of these small letters falls just
    // below 4.5:1 on the card.
    auto *caption = new QLabel(label, this);
    caption->setObjectName(objectName + QStringLiteral("Caption"));
    setTextStyle(caption, Type::footnote);
    column->addWidget(caption);
    row->addLayout(column);
}

void TimetableMetricPill::setValue(const QString &value)
{
    m_value->setText(value);
}

// The label is the only place the value is held, so this returns exactly what is shown.
QString TimetableMetricPill::value() const
{
    return m_value->text();
}

// Draws only the box; the icon and the two labels are child widgets and paint themselves on top of
// it.
void TimetableMetricPill::paintEvent(QPaintEvent *)
{
    paintOutline(this, Palette::outline.pick(), 12);
}

// The parent owns the button. Nothing is connected to it here, so the caller connects clicked()
// itself.
QPushButton *makeTimetableToolButton(QWidget *parent, const QString &objectName, const QString &featherIcon,
                                     const QString &label)
{
    auto *button = new QPushButton(icons::pixmapByName(featherIcon, Palette::brand.pick(), 18), label, parent);
    button->setObjectName(objectName);
    setStyleProperty(button, "variant", QStringLiteral("outlined"));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(40);
    return button;
}

} // namespace qb
