#pragma once
// An ID card laid out into placed items in card pixels and painted from them: the front (its
// frame, the background pattern clipped inside the border, the layout clipped to the inner
// area) and, when asked, the back side beside it. The designer's preview, every file and every
// re-render paint the same items. Nothing here fetches anything or touches a widget.

#include "screens/documents/id_card_model.h"
#include "screens/documents/placed_items.h"

#include <QImage>
#include <QList>
#include <QRectF>

class QPainter;

namespace qb::documents {

struct IdCardPicture
{
    QSizeF size;
    QRectF front;
    QRectF inner;                  // the front less 14 on every side
    QRectF back;                   // empty without the back side
    QList<PlacedItem> frame;       // the front's fill and border
    QList<PlacedItem> pattern;     // clipped inside the border
    QList<PlacedItem> content;     // the layout, clipped to the inner area
    QList<PlacedItem> backSide;

    QList<PlacedItem> items(const QString &role) const;
    QStringList texts(const QString &role) const;
};

IdCardPicture layoutIdCard(const IdCardModel &model);
void paintIdCard(QPainter &painter, const IdCardPicture &card);
// The card painted into an image of (element size x ratio) pixels carrying that pixel ratio.
QImage renderIdCard(const IdCardModel &model, qreal ratio);

} // namespace qb::documents
