/*
 * Paints a rounded card with an icon at the left and stacks two child labels, the figure over its
 * caption, beside it. The labels stand in no QLayout: relayout() places them by hand, so whatever
 * can change their size or colour goes through it, be it a new value, a resize or a change of
 * palette or style. paintEvent() and relayout() work from the same padding and icon constants,
 * which keeps the text clear of the icon.
 */
#include "widgets/figure_card.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace qb {

namespace {

constexpr int kRadius = 14;
constexpr int kPadding = 11;
constexpr int kIcon = 20;

} // namespace

FigureCard::FigureCard(const QString &caption, char32_t icon, QWidget *parent) : QWidget(parent), m_icon(icon)
{
    setObjectName(QStringLiteral("figureCard"));
    m_value = new QLabel(this);
    m_value->setObjectName(QStringLiteral("summaryValue"));
    setTextStyle(m_value, Type::summaryFigure);
    m_label = new ElidedLabel(caption, this);
    m_label->setObjectName(QStringLiteral("summaryLabel"));
    m_label->setMaxLines(2);
    m_label->setFont(Type::tileCaption.font());
}

void FigureCard::setValue(const QString &value)
{
    m_value->setText(value);
    // Caption and figure are read out as one phrase, such as "Routes: 12".
    setAccessibleName(m_label->text() + QStringLiteral(": ") + value);
    relayout();
}

void FigureCard::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QString FigureCard::value() const
{
    return m_value->text();
}

QString FigureCard::caption() const
{
    return m_label->text();
}

void FigureCard::resizeEvent(QResizeEvent *)
{
    relayout();
}

void FigureCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        relayout();
}

void FigureCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Palette::card.pick());
    painter.setPen(QPen(Palette::outline.pick(), 1));
    // The half pixel inset puts the middle of the 1 px pen on a pixel's middle, so the outline
    // stays sharp and is not cut at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.drawPixmap(kPadding, (height() - kIcon) / 2, icons::pixmap(m_icon, m_color.isValid() ? m_color : Palette::brand.pick(), kIcon));
}

void FigureCard::relayout()
{
    m_label->setColor(Palette::secondaryText.pick());
    const int left = kPadding + kIcon + 10;
    // left is 11 + 20 + 10 = 41; a card 40 wide would give 40 - 41 - 11 = -12, held at 0.
    const int textWidth = std::max(0, width() - left - kPadding);
    const int valueHeight = m_value->sizeHint().height();
    const int labelHeight = m_label->heightForWidth(textWidth);
    // Centres both lines as one block; a card too low for them starts at 0, so the caption is cut,
    // not the figure.
    const int top = std::max(0, (height() - valueHeight - labelHeight) / 2);
    m_value->setGeometry(left, top, textWidth, valueHeight);
    m_label->setGeometry(left, top + valueHeight, textWidth, labelHeight);
}

} // namespace qb
