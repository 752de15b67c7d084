#include "widgets/card_shadow.h"

#include "core/app_theme.h"

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QPainter>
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

// Three box blurs, rows then columns, over an alpha field of width x height.
void blurField(std::vector<int> &alpha, int width, int height, int r)
{
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<int> row(static_cast<size_t>(width), 0);
        for (int y = 0; y < height; ++y) {
            std::copy_n(alpha.begin() + y * width, width, row.begin());
            boxBlur(row, r);
            std::copy_n(row.begin(), width, alpha.begin() + y * width);
        }
        std::vector<int> column(static_cast<size_t>(height), 0);
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y)
                column[size_t(y)] = alpha[size_t(y) * size_t(width) + size_t(x)];
            boxBlur(column, r);
            for (int y = 0; y < height; ++y)
                alpha[size_t(y) * size_t(width) + size_t(x)] = column[size_t(y)];
        }
    }
}

// The blurred alpha of mask (grown by margin on every side) as an image in colour.
QImage shadowOf(const QImage &mask, int margin, int r, const QColor &color)
{
    const int width = mask.width() + 2 * margin;
    const int height = mask.height() + 2 * margin;
    std::vector<int> alpha(size_t(width) * size_t(height), 0);
    const QImage source = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < mask.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < mask.width(); ++x)
            alpha[size_t(y + margin) * size_t(width) + size_t(x + margin)] = qAlpha(row[x]);
    }
    blurField(alpha, width, height, r);
    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = color.alpha() * alpha[size_t(y) * size_t(width) + size_t(x)] / 255;
            row[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), a));
        }
    }
    return shadow;
}

// The shadow of a rounded square with the given corner, blurred, in colour: a picture of
// 2k + 1 pixels a side, k = 2 margin + corner, whose middle row and column stretch. The middle
// lies margin + corner inside the square's edge, where the blur no longer reaches the outline.
// Images, not pixmaps, and a locked cache: documents paint shadows on workers too.
QImage ninePiece(int corner, qreal blur, const QColor &color)
{
    const QString key = QStringLiteral("%1/%2/%3").arg(corner).arg(blur).arg(color.rgba());
    static QMutex mutex;
    static QCache<QString, QImage> cache(64);
    {
        const QMutexLocker lock(&mutex);
        if (const QImage *kept = cache.object(key))
            return *kept;
    }
    const int r = boxRadiusOf(blur);
    const int margin = 3 * r;
    const int inner = 2 * (margin + corner) + 1;
    QImage mask(inner, inner, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 255));
        painter.drawRoundedRect(QRectF(0, 0, inner, inner), corner, corner);
    }
    const QImage result = shadowOf(mask, margin, r, color);
    const QMutexLocker lock(&mutex);
    cache.insert(key, new QImage(result));
    return result;
}

// Draws the nine pieces of a shadow whose blurred outline fills outer.
void drawNinePiece(QPainter &painter, const QRectF &outer, int cornerRadius, qreal blur, const QColor &color)
{
    const int margin = 3 * boxRadiusOf(blur);
    // The corner pieces reach margin + corner into the card: keep them apart on a small card.
    const int corner = std::clamp(cornerRadius, 0, std::max(0, int(std::min(outer.width(), outer.height()) / 2) - 2 * margin));
    const int k = 2 * margin + corner; // a corner piece's side
    if (color.alpha() == 0 || outer.isEmpty())
        return;
    const QImage piece = ninePiece(corner, blur, color);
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
            if ((row == 1 && column == 1) || target.width() <= 0 || target.height() <= 0)
                continue;
            painter.drawImage(target, piece, QRectF(QPointF(sx[column], sx[row]), QPointF(sx[column + 1], sx[row + 1])));
        }
    }
    painter.restore();
}

} // namespace

void paintBoxShadow(QPainter &painter, const QRectF &box, qreal cornerRadius, const QColor &color, qreal blurRadius,
                    QPointF offset)
{
    const int margin = 3 * boxRadiusOf(blurRadius);
    drawNinePiece(painter, box.translated(offset).adjusted(-margin, -margin, margin, margin), int(std::lround(cornerRadius)),
                  blurRadius, color);
}

QImage blurredShadow(const QImage &source, const QColor &color, qreal blurRadius)
{
    const int r = boxRadiusOf(blurRadius);
    return shadowOf(source, 3 * r, r, color);
}

int shadowReach(qreal blurRadius)
{
    return 3 * boxRadiusOf(blurRadius);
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
    if (!source.isEmpty())
        drawNinePiece(*painter, outer, m_corner, m_blur, m_color);
    drawSource(painter);
}

} // namespace qb
