#include "widgets/image_decoding.h"

#include <qcoro/qcorofuture.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <new>

namespace qb {

namespace {

// Two decodes at a time: the window stays responsive and at most two pictures are held at
// their decoding size at once.
constexpr int kDecodeThreads = 2;

QThreadPool *decodePool()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(kDecodeThreads);
    }
    return pool;
}

} // namespace

QSize statedImageSize(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return QImageReader(&buffer).size();
}

DecodedImage decodeImage(const QByteArray &bytes, QSize bound, QImage::Format format)
{
    DecodedImage decoded;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return decoded;
    QImageReader reader(&buffer);
    decoded.sourceSize = reader.size();
    const QSize source = decoded.sourceSize;
    // Qt scales a 1-bit picture smoothly into black and white dots whatever its two colours, so
    // such a picture is read at its own size and fitted once it holds 32-bit colours.
    const bool twoColour = reader.imageFormat() == QImage::Format_Mono || reader.imageFormat() == QImage::Format_MonoLSB;
    if (!twoColour && bound.isValid() && source.isValid() && (source.width() > bound.width() || source.height() > bound.height()))
        reader.setScaledSize(source.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image;
    if (!reader.read(&image))
        return decoded;
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
        // Picking pixels keeps the two colours; it brings a huge picture down to twice the
        // bound before it takes 32 bits a pixel.
        if (bound.isValid() && (image.width() > 2 * bound.width() || image.height() > 2 * bound.height()))
            image = image.scaled(2 * bound.width(), 2 * bound.height(), Qt::KeepAspectRatio, Qt::FastTransformation);
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
    // A reader that cannot fit while it reads gives the picture at its own size.
    if (bound.isValid() && (image.width() > bound.width() || image.height() > bound.height()))
        image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (format != QImage::Format_Invalid && image.format() != format)
        image.convertTo(format);
    if (!decoded.sourceSize.isValid())
        decoded.sourceSize = image.size();
    decoded.image = std::move(image);
    return decoded;
}

QCoro::Task<DecodedImage> decodeImageOffThread(QByteArray bytes, QSize bound, QImage::Format format)
{
    auto result = std::make_shared<DecodedImage>();
    // A named future: GCC 12 destroys a lambda made inside a co_await expression twice.
    const QFuture<void> done = QtConcurrent::run(decodePool(), [result, bytes = std::move(bytes), bound, format] {
        try {
            *result = decodeImage(bytes, bound, format);
        } catch (const std::bad_alloc &) {
            // No room for the picture: it failed, like bytes that are no picture.
        }
    });
    co_await done;
    co_return std::move(*result);
}

} // namespace qb
