#pragma once
// Shrinks large pictures before upload: a JPEG, PNG or WebP file over
// 10 KB is decoded on a worker thread, turned upright, scaled so its longer side is at most
// 1600 pixels, and written as a JPEG (quality 82) into the private temporary folder. The
// copy is used only when it is smaller than the original.

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QString>

namespace qb {

class ImageUploadCompressor
{
public:
    ImageUploadCompressor() = delete;

    static constexpr qint64 kLargestUntouchedBytes = 10'239;
    static constexpr int kMaxSide = 1600;
    static constexpr int kJpegQuality = 82;

    // The path to upload: a smaller JPEG copy for a large picture, else path itself.
    // Never fails.
    static QCoro::Task<QString> compressForUpload(QString path);

    // Whether the lower-cased path ends with .jpg, .jpeg, .png or .webp.
    static bool isImagePath(const QString &path);

    // Where the copy of path goes: the private temporary folder, the file's stem with every
    // run of characters other than ASCII letters, digits, "_" and "-" turned into one "_",
    // then "_compressed_", the time in microseconds since the epoch and ".jpg". Empty when
    // the temporary folder cannot be made.
    static QString targetPath(const QString &path);

    // The picture with its longer side at most kMaxSide pixels (aspect ratio kept).
    static QImage resizeIfNeeded(const QImage &image);

    // Decode (by content, upright), shrink and encode as JPEG; empty when it does not decode.
    static QByteArray shrinkToJpeg(const QByteArray &bytes);
};

} // namespace qb
