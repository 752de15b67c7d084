/*
 * Paints the display lists of laid-out pages into a PDF, onto a paged device or into an image.
 * paintPage replays one page in points; writePdf, paintPages and renderPage each scale a painter
 * from points to their own units and then call it. printPages wraps paintPages in a callback for
 * the platform's printer.
 */
#include "services/pdf/pdf_renderer.h"

#include "platform/platform.h"

#include <QBuffer>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace qb::pdf {

namespace {
constexpr int kWriterResolution = 1200;
} // namespace

void paintPage(QPainter &painter, const Page &page)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // List order is paint order, so later operations cover earlier ones. Pen and brush carry over
    // from one operation to the next, so the shape cases set both.
    for (const DrawOp &op : page.ops) {
        switch (op.kind) {
        case DrawOp::Kind::fill:
            painter.setPen(Qt::NoPen);
            painter.setBrush(op.color);
            if (op.radius > 0)
                painter.drawRoundedRect(op.rect, op.radius, op.radius);
            else
                painter.drawRect(op.rect);
            break;
        case DrawOp::Kind::stroke: {
            QPen pen(op.color, op.width);
            // Keeps the rectangle's corners square; Qt's default join bevels them.
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            if (op.radius > 0)
                painter.drawRoundedRect(op.rect, op.radius, op.radius);
            else
                painter.drawRect(op.rect);
            break;
        }
        case DrawOp::Kind::line:
            // A flat cap ends the line at its end points, where Qt's default square cap would add
            // half the pen width.
            painter.setPen(QPen(op.color, op.width, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(op.from, op.to);
            break;
        case DrawOp::Kind::glyphs:
            painter.save();
            painter.setPen(op.color);
            // The move comes before the scaling because the corner is in points, while the glyph
            // runs are in text units.
            painter.translate(op.rect.topLeft());
            painter.scale(1 / kTextUnitsPerPoint, 1 / kTextUnitsPerPoint);
            for (const QGlyphRun &run : op.runs)
                painter.drawGlyphRun(QPointF(0, 0), run);
            painter.restore();
            break;
        case DrawOp::Kind::image:
            painter.drawImage(op.rect, op.picture);
            break;
        }
    }
    painter.restore();
}

QByteArray writePdf(const Pages &pages, const QString &title)
{
    QByteArray bytes;
    {
        // The inner scope closes the painter, writer and buffer before bytes is returned.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(kWriterResolution);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Quillbury"));
        writer.setPageLayout(pages.setup.pageLayout());
        QPainter painter;
        if (!painter.begin(&writer))
            throw PdfError(QStringLiteral("The PDF writer could not start"));
        const qreal scale = kWriterResolution / 72.0;
        for (int i = 0; i < pages.count(); ++i) {
            // begin() has already opened the first page.
            if (i > 0)
                writer.newPage();
            painter.save();
            painter.scale(scale, scale);
            paintPage(painter, pages.pages.at(i));
            painter.restore();
        }
        if (!painter.end())
            throw PdfError(QStringLiteral("The PDF writer could not finish"));
    }
    return bytes;
}

bool paintPages(QPagedPaintDevice &device, const Pages &pages)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const QSizeF page = pages.pointSize();
    // The device's origin is the corner of its printable area.
    const QSizeF area = device.pageLayout().paintRect(QPageLayout::Point).size();
    // The smaller ratio makes the whole page fit, and it may also enlarge. A 595 × 842 page on a
    // 560 × 800 area gives 0.941 and 0.950; 0.941 is used, leaving about 3.8 points above and
    // below.
    qreal fit = std::min(area.width() / page.width(), area.height() / page.height());
    // Tiny rounding differences between paper sizes should not rescale the page.
    if (std::abs(fit - 1) < 1e-3)
        fit = 1;
    const QPointF offset((area.width() - page.width() * fit) / 2, (area.height() - page.height() * fit) / 2);
    for (int i = 0; i < pages.count(); ++i) {
        // A failed page change also gives false, after earlier sheets may have been painted.
        if (i > 0 && !device.newPage())
            return false;
        painter.save();
        painter.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
        // The offset is in points of the device's area, so it must be applied before fit.
        painter.translate(offset);
        painter.scale(fit, fit);
        paintPage(painter, pages.pages.at(i));
        painter.restore();
    }
    return painter.end();
}

QImage renderPage(const Pages &pages, int index, qreal dpi)
{
    const QSizeF page = pages.pointSize();
    const qreal scale = dpi / 72.0;
    // Rounded up so that a fractional edge is not cut off: 595.28 points at 96 dpi is 793.7, hence
    // 794 pixels.
    QImage image(QSize(qCeil(page.width() * scale), qCeil(page.height() * scale)), QImage::Format_ARGB32_Premultiplied);
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // A new QImage has undefined contents; an index out of range returns this blank page.
    image.fill(Qt::white);
    if (index < 0 || index >= pages.count())
        return image;
    QPainter painter(&image);
    painter.scale(scale, scale);
    paintPage(painter, pages.pages.at(index));
    painter.end();
    return image;
}

QCoro::Task<bool> printPages(Pages pages, QString jobName)
{
    const QPageLayout layout = pages.setup.pageLayout();
    // The closure holds its own copy of the pages, so it does not depend on this coroutine's
    // frame.
    std::function<bool(QPagedPaintDevice &)> paint = [pages](QPagedPaintDevice &device) { return paintPages(device, pages); };
    // Started outside the co_await: GCC 12 destroys some temporaries of a co_await
    // expression (closures among them) twice.
    QCoro::Task<bool> printing = platform::printer().print(jobName, layout, std::move(paint));
    co_return co_await std::move(printing);
}

} // namespace qb::pdf
