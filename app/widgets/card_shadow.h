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
#include <QImage>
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

// The same soft shadow painted on any painter (a QImage on a worker included): the shadow of
// a rounded box (a circle when the radius is half its side), blurred by blurRadius, moved by
// offset. The blurred pieces are kept in a cache that any thread may use.
void paintBoxShadow(QPainter &painter, const QRectF &box, qreal cornerRadius, const QColor &color, qreal blurRadius,
                    QPointF offset = {});
// The alpha of source blurred as a shadow in color, the image grown by shadowReach on every side.
QImage blurredShadow(const QImage &source, const QColor &color, qreal blurRadius);
// How far a shadow of blurRadius reaches beyond its outline.
int shadowReach(qreal blurRadius);

// Gives a card of a list of cards (rows a few pixels apart) the light shadow of a list row in
// place of a page card's deep one, which would fill the gaps between the rows with grey bands.
void setListCardShadow(QWidget *card, int cornerRadius);

} // namespace qb
