/*
 * Turns a picture reference into a decoded image, encodes images to bytes and hands a written file
 * to the share channel. Fetching goes through webPictureUrl first, so a reference that is not a
 * web address ends there without a request.
 */
#include "widgets/shared_pictures.h"

#include "platform/platform.h"
#include "widgets/attachment_actions.h"

#include <QBuffer>
#include <QImageWriter>
#include <QUrl>

namespace qb {

QString webPictureUrl(const QString &reference)
{
    const QString trimmed = reference.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QString resolved = AttachmentActions::resolveUrl(trimmed);
    const QUrl url(resolved, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    return resolved;
}

// The reference is taken by value, as the coroutine still needs it after the caller's own string
// may be gone.
QCoro::Task<std::optional<QImage>> fetchPicture(QString reference, int deadlineMs)
{
    const QString url = webPictureUrl(reference);
    if (url.isEmpty())
        co_return std::nullopt;
    try {
        const QByteArray bytes = co_await AttachmentActions::fetchPlain(url, deadlineMs);
        QImage image;
        if (!image.loadFromData(bytes) || image.isNull())
            co_return std::nullopt;
        co_return image;
    } catch (...) {
        // Whatever the fetch throws becomes the same empty answer as a body that is no picture.
        co_return std::nullopt;
    }
}

QByteArray encodedImage(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    if (image.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    // A write that fails midway can leave bytes behind; clearing them makes an empty result mean
    // failure.
    if (!writer.write(image))
        bytes.clear();
    return bytes;
}

QCoro::Task<> shareImageFile(QString path, QString caption)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("path"), path);
    arguments.insert(QStringLiteral("text"), caption);
    const QString channel = QStringLiteral("tavenmoor/share");
    const QString method = QStringLiteral("shareImage");
    co_await platform::channels().invoke(channel, method, arguments);
}

} // namespace qb
