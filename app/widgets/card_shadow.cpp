#include "widgets/card_shadow.h"

#include "core/app_theme.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qb {

namespace {

// Three box blurs of radius r come close to a Gaussian and reach 3r out.
int boxRadiusOf(qreal blur)
{
    return std::max(1, int(std::lround(blur / 3.0)));
}

// One pass of a box blur over a row or a column of alpha values.
void boxBlur(std::vector<int> &line, int r)
{
    const int n = int(line.size());
    std::vector<int> sums(size_t(n) + 1, 0);
    for (int i = 0; i < n; ++i)
        sums[size_t(i) + 1] = sums[size_t(i)] + line[size_t(i)];
    const int width = 2 * r + 1;
    for (int i = 0; i < n; ++i) {
        const int from = std::max(0, i - r);
        const int to = std::min(n, i + r + 1);
        line[size_t(i)] = (sums[size_t(to)] - sums[size_t(from)] + width / 2) / width;
    }
}

// The shadow of a rounded square with the given corner, blurred, in colour: a picture of
// 2k + 1 pixels a side, k = 2 margin + corner, whose middle row and column stretch. The middle
// lies margin + corner inside the square's edge, where the blur no longer reaches the outline.
QPixmap ninePiece(int corner, qreal blur, const QColor &color)
{
    const QString key = QStringLiteral("%1/%2/%3").arg(corner).arg(blur).arg(color.rgba());
    static QCache<QString, QPixmap> cache(64);
    if (const QPixmap *kept = cache.object(key))
        return *kept;

    const int r = boxRadiusOf(blur);
    const int margin = 3 * r;
    const int side = 2 * (2 * margin + corner) + 1;
    QImage mask(side, side, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 255));
        painter.drawRoundedRect(QRectF(margin, margin, side - 2 * margin, side - 2 * margin), corner, corner);
    }
    std::vector<int> alpha(size_t(side) * size_t(side));
    for (int y = 0; y < side; ++y) {
        const uchar *row = mask.constScanLine(y);
        for (int x = 0; x < side; ++x)
            alpha[size_t(y) * size_t(side) + size_t(x)] = row[x];
    }
    std::vector<int> line(size_t(side), 0);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < side; ++y) {
            std::copy_n(alpha.begin() + y * side, side, line.begin());
            boxBlur(line, r);
            std::copy_n(line.begin(), side, alpha.begin() + y * side);
        }
        for (int x = 0; x < side; ++x) {
            for (int y = 0; y < side; ++y)
                line[size_t(y)] = alpha[size_t(y) * size_t(side) + size_t(x)];
            boxBlur(line, r);
            for (int y = 0; y < side; ++y)
                alpha[size_t(y) * size_t(side) + size_t(x)] = line[size_t(y)];
        }
    }
    QImage shadow(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        auto *row = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const int a = color.alpha() * alpha[size_t(y) * size_t(side) + size_t(x)] / 255;
            row[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), a));
        }
    }
    auto *pixmap = new QPixmap(QPixmap::fromImage(shadow));
    const QPixmap result = *pixmap;
    cache.insert(key, pixmap);
    return result;
}

// The nine pieces spread over outer (the shadow's whole reach); the middle only when filled.
void drawNinePiece(QPainter &painter, const QRectF &outer, int corner, qreal blur, const QColor &color, int margin, bool filled)
{
    const int k = 2 * margin + corner; // a corner piece's side
    const QPixmap piece = ninePiece(corner, blur, color);
    // A low card (a list row) leaves less than two corner pieces of height: they are
    // squeezed into it, so the shadow still fades out on every side.
    const qreal kx = std::min<qreal>(k, outer.width() / 2);
    const qreal ky = std::min<qreal>(k, outer.height() / 2);
    const qreal xs[4] = {outer.left(), outer.left() + kx, outer.right() - kx, outer.right()};
    const qreal ys[4] = {outer.top(), outer.top() + ky, outer.bottom() - ky, outer.bottom()};
    const int sx[4] = {0, k, k + 1, 2 * k + 1};
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF target(QPointF(xs[column], ys[row]), QPointF(xs[column + 1], ys[row + 1]));
            // The middle lies under the card itself.
            if ((row == 1 && column == 1 && !filled) || target.width() <= 0 || target.height() <= 0)
                continue;
            painter.drawPixmap(target, piece, QRectF(QPointF(sx[column], sx[row]), QPointF(sx[column + 1], sx[row + 1])));
        }
    }
    painter.restore();
}

} // namespace

void paintSoftShadow(QPainter &painter, const QRectF &rect, qreal cornerRadius, qreal blurRadius, QPointF offset, const QColor &color)
{
    if (color.alpha() == 0 || rect.isEmpty())
        return;
    const int margin = 3 * boxRadiusOf(blurRadius);
    const QRectF outer = rect.translated(offset).adjusted(-margin, -margin, margin, margin);
    const int corner = std::clamp(int(std::lround(cornerRadius)), 0, std::max(0, int(std::min(outer.width(), outer.height()) / 2) - 2 * margin));
    drawNinePiece(painter, outer, corner, blurRadius, color, margin, true);
}

void setListCardShadow(QWidget *card, int cornerRadius)
{
    card->setGraphicsEffect(new CardShadowEffect(8, QPointF(0, 2), withOpacity(Palette::shadow.pick(), 0.06), cornerRadius, card));
}

CardShadowEffect::CardShadowEffect(qreal blurRadius, QPointF offset, QColor color, int cornerRadius, QObject *parent)
    : QGraphicsEffect(parent), m_blur(blurRadius), m_offset(offset), m_color(color), m_corner(std::max(0, cornerRadius))
{
}

QRectF CardShadowEffect::boundingRectFor(const QRectF &rect) const
{
    const int margin = 3 * boxRadiusOf(m_blur);
    return rect.united(rect.translated(m_offset).adjusted(-margin, -margin, margin, margin));
}

void CardShadowEffect::draw(QPainter *painter)
{
    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    const int margin = 3 * boxRadiusOf(m_blur);
    QRectF outer = source.translated(m_offset).adjusted(-margin, -margin, margin, margin);
    // The widget the card sits in clips whatever runs past its edges, and a shadow cut there
    // ends in a hard grey bar. Where it leaves less room than the shadow's reach, the shadow
    // fades out within that room instead.
    if (const auto *card = qobject_cast<const QWidget *>(parent()); card && card->graphicsEffect() == this && card->parentWidget())
        outer = outer.intersected(QRectF(card->parentWidget()->rect()).translated(-QPointF(card->pos())));
    // The corner pieces reach margin + corner into the card: keep them apart on a small card.
    const int corner = std::clamp(m_corner, 0, std::max(0, int(std::min(outer.width(), outer.height()) / 2) - 2 * margin));
    if (m_color.alpha() > 0 && !source.isEmpty() && !outer.isEmpty())
        drawNinePiece(*painter, outer, corner, m_blur, m_color, margin, false);
    drawSource(painter);
}

} // namespace qb
