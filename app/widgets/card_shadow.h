#pragma once
// A soft shadow under a rounded card, for widgets that are drawn as rounded rectangles.
//
// Qt's drop-shadow effect renders the widget into a pixmap and blurs it on every paint, so a
// card with one costs a blur each time anything inside it repaints (a caret blinking in a field
// of the sign-in card, a badge count changing on a dashboard tile). This effect draws the
// shadow of the card's rounded outline from a small nine-piece picture, blurred once per look
// and kept, then draws the widget straight onto the page.

#include <QColor>
#include <QGraphicsEffect>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace qb {

class CardShadowEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    // blurRadius and offset as for a drop shadow; cornerRadius: the card's own corner radius.
    CardShadowEffect(qreal blurRadius, QPointF offset, QColor color, int cornerRadius, QObject *parent = nullptr);

    QRectF boundingRectFor(const QRectF &rect) const override;

    qreal blurRadius() const { return m_blur; }
    QPointF offset() const { return m_offset; }
    QColor color() const { return m_color; }

protected:
    void draw(QPainter *painter) override;

private:
    qreal m_blur;
    QPointF m_offset;
    QColor m_color;
    int m_corner;
};

// Paints the soft shadow of a rounded rectangle (a circle when cornerRadius is half its side)
// with painter, as CardShadowEffect draws it under a card: for painted items (map markers).
void paintSoftShadow(QPainter &painter, const QRectF &rect, qreal cornerRadius, qreal blurRadius, QPointF offset, const QColor &color);

// Gives a card of a list of cards (rows a few pixels apart) the light shadow of a list row in
// place of a page card's deep one, which would fill the gaps between the rows with grey bands.
void setListCardShadow(QWidget *card, int cornerRadius);

} // namespace qb
