#include "services/image_upload_compressor.h"

#include "core/private_temp.h"

#include <qcoro/qcorofuture.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QtConcurrent>

#include <chrono>

namespace qb {

bool ImageUploadCompressor::isImagePath(const QString &path)
{
    const QString lower = path.toLower();
    for (const char *suffix : {".jpg", ".jpeg", ".png", ".webp"}) {
        if (lower.endsWith(QLatin1String(suffix)))
            return true;
    }
    return false;
}

QString ImageUploadCompressor::targetPath(const QString &path)
{
    QString stem = QFileInfo(path).fileName();
    const qsizetype dot = stem.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        stem.truncate(dot);
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]+"));
    stem.replace(unsafe, QStringLiteral("_"));
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const QString name = stem + QStringLiteral("_compressed_") + QString::number(micros) + QStringLiteral(".jpg");
    const QString folder = privateTempFolder();
    if (folder.isEmpty())
        return {};
    return QDir::toNativeSeparators(QDir(folder).filePath(name));
}

QImage ImageUploadCompressor::resizeIfNeeded(const QImage &image)
{
    const int w = image.width();
    const int h = image.height();
    const int longer = h < w ? w : h;
    if (longer <= kMaxSide)
        return image;
    if (w < h)
        return image.scaled(qRound(double(w) * kMaxSide / h), kMaxSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.scaled(kMaxSide, qRound(double(h) * kMaxSide / w), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray ImageUploadCompressor::shrinkToJpeg(const QByteArray &bytes)
{
    QBuffer input;
    input.setData(bytes);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true); // upright by the orientation tag
    QImage image = reader.read();
    if (image.isNull())
        return {};
    image = resizeIfNeeded(image);
    if (image.hasAlphaChannel()) {
        // JPEG has no transparency: see-through parts become white, not black.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    QByteArray out;
    QBuffer output(&out);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(image))
        return {};
    return out;
}

QCoro::Task<QString> ImageUploadCompressor::compressForUpload(QString path)
{
    const QFileInfo info(path);
    if (!isImagePath(path) || path.contains(QLatin1String("_compressed_")) || !info.isFile()
        || info.size() <= kLargestUntouchedBytes)
        co_return path;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        co_return path;
    QByteArray bytes = file.readAll();
    file.close();
    const QString target = targetPath(path);
    if (target.isEmpty())
        co_return path;

    // Only the decode, resize and encode run on the worker. The future is a local of its
    // own: GCC 12 mishandles temporaries with captures inside a co_await expression.
    QFuture<QByteArray> work = QtConcurrent::run(&ImageUploadCompressor::shrinkToJpeg, std::move(bytes));
    QByteArray encoded;
    try {
        encoded = co_await work;
    } catch (...) {
        co_return path;
    }
    if (encoded.isEmpty())
        co_return path;

    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        co_return path;
    const bool written = out.write(encoded) == encoded.size() && out.flush();
    out.close();
    const qint64 copySize = QFileInfo(target).size();
    if (!written || copySize < 1 || copySize >= QFileInfo(path).size()) {
        // A copy that is not smaller is never used; do not leave it behind.
        QFile::remove(target);
        co_return path;
    }
    co_return target;
}

} // namespace qb
