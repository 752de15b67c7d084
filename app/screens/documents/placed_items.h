#pragma once
// Documents drawn into images (certificates, ID cards) are laid out into placed items (shapes,
// text blocks with their boxes, images, logos, icons) in the document's own units, then painted
// from them. Tests read what was placed where by each item's role; the previews, the files and
// the re-drawings paint the same items. Groups and columns build a layout bottom-up.

#include "widgets/painted_text.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

namespace qb::documents {

struct PlacedItem
{
    enum class Kind { shape, text, image, logo, icon };
    Kind kind = Kind::shape;
    // What the item is, for tests and for reading a layout: "title", "body", "footer.left",
    // "marks.cell", "grid.value" ...
    QString role;
    QRectF rect;       // page units; a text's rect is its block's box
    qreal angle = 0;   // radians, clockwise, about the rect's centre

    // Shapes (and the logo's box): fill, optional linear gradient (top-left to bottom-right,
    // evenly spaced), an outline drawn inside the edge, a corner radius, or an ellipse.
    QColor fill;
    QPainterPath path; // when set: the shape's outline, relative to rect's top-left (per-corner radii)
    QList<QColor> gradient;
    QColor stroke;
    qreal strokeWidth = 0;
    qreal radius = 0;
    bool ellipse = false;

    // Text.
    TextBlock block;
    PaintedTextStyle style;
    TextAlign align = TextAlign::start;
    QColor shadow;     // painted first, offset by shadowOffset, when valid
    QPointF shadowOffset;
    qreal shadowBlur = 0;

    // Images, the logo (image or placeholder icon in iconColor at 46 %) and icons.
    QImage image;
    QString icon;      // Feather name
    QColor iconColor;
    bool filledIcon = false;
    qreal iconSize = 0;       // the logo's placeholder side; 0: 46 % of the box
    bool topAligned = false;  // the logo's image covers the box from its top centre
};

// A run of placed items with its own origin and size; groups are built bottom-up and placed
// into their parents.
struct ItemGroup
{
    QList<PlacedItem> items;
    qreal width = 0;
    qreal height = 0;

    void place(const ItemGroup &child, qreal x, qreal y);
    void add(PlacedItem item) { items.append(std::move(item)); }
};

// A column that stacks groups downwards within a width.
struct ItemColumn
{
    qreal width;
    ItemGroup g;
    qreal y = 0;

    explicit ItemColumn(qreal w) : width(w) { g.width = w; }
    void space(qreal h) { y += h; }
    void add(const ItemGroup &child, TextAlign align = TextAlign::start);
    ItemGroup done();
};

PaintedTextStyle textStyle(const QColor &color, qreal size, int weight = 400, qreal letterSpacing = 0,
                           qreal lineHeight = 0, bool italic = false);
PlacedItem textItem(const QString &role, const TextBlock &block, const PaintedTextStyle &s, TextAlign align);
// A text laid out to width, as a group of that width.
ItemGroup textGroup(const QString &role, const QString &content, const PaintedTextStyle &s, qreal width,
                    TextLimits limits = {1, true}, TextAlign align = TextAlign::start);
// A text as wide as it needs, up to maxWidth.
ItemGroup fittedTextGroup(const QString &role, const QString &content, const PaintedTextStyle &s, qreal maxWidth,
                          TextLimits limits = {1, true}, TextAlign align = TextAlign::start);
PlacedItem shapeItem(const QString &role, const QRectF &rect, const QColor &fill, qreal radius = 0);
PlacedItem outlinedItem(const QString &role, const QRectF &rect, const QColor &fill, const QColor &stroke, qreal width,
                        qreal radius);

// A Feather icon drawn into rect (filled: the outline filled too, a solid star).
PlacedItem iconItem(const QString &role, const QRectF &rect, const QString &featherName, const QColor &color,
                    bool filled = false);

// A school logo: the image covering a rounded box of side size filled with tile, or the open-book
// placeholder at 46 % in placeholder.
PlacedItem logoItem(const QImage &logo, qreal size, qreal radius, const QColor &tile, const QColor &placeholder);

// The items of a role, in painting order, and their texts (each block's lines joined by "\n").
QList<PlacedItem> itemsWithRole(const QList<PlacedItem> &items, const QString &role);
QStringList textsWithRole(const QList<PlacedItem> &items, const QString &role);

// An image of (size x ratio) pixels carrying that device pixel ratio, transparent, painted by
// paint in the document's units with antialiased shapes, text and images.
QImage paintedImage(const QSizeF &size, qreal ratio, const std::function<void(QPainter &)> &paint);

// Paints one item (the painter's render hints are the caller's).
void paintPlacedItem(QPainter &painter, const PlacedItem &item);

} // namespace qb::documents
