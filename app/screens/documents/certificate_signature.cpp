/*
 * Cleans a signature picture and keeps the picked one between sessions. The clean-up makes the
 * background transparent while it measures the box around the ink, crops to that box and encodes
 * the result as PNG, giving back the input bytes whenever a step fails. The other half writes the
 * picked bytes as Base64 text in the preferences and reads them back through the strict decoder.
 */
#include "screens/documents/certificate_signature.h"

#include "platform/platform.h"
#include "widgets/shared_pictures.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace qb::documents {

namespace {

constexpr int kMargin = 12;

bool near(int a, int b)
{
    return std::abs(a - b) <= 18;
}

} // namespace

bool isReadableImage(const QByteArray &bytes)
{
    return !bytes.isEmpty() && !QImage::fromData(bytes).isNull();
}

QByteArray prepareSignatureForCertificate(const QByteArray &bytes)
{
    const QImage decoded = QImage::fromData(bytes);
    if (decoded.isNull() || !decoded.hasAlphaChannel())
        return bytes;
    // Straight (not premultiplied) 8-bit channels, compared as stored.
    QImage image = decoded.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return bytes;
    const int width = image.width();
    const int height = image.height();
    const QRgb corner = image.pixel(0, 0);
    // Keying needs a nearly opaque, nearly black top-left pixel: alpha 241 or more and each
    // channel 23 or less. Without it only fully transparent pixels count as background.
    const bool keyed = qAlpha(corner) > 240 && qRed(corner) < 24 && qGreen(corner) < 24 && qBlue(corner) < 24;
    const QRgb cleared = qRgba(255, 255, 255, 0);

    // The box starts inside out, so a picture without ink leaves right at -1 and skips the crop
    // below.
    int left = width;
    int top = height;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            // With a corner of (10, 10, 10), a pixel of (28, 28, 28) is cleared and one of (29,
            // 29, 29) stays as ink. Dark pixels with alpha below 220 also stay.
            const bool background = alpha == 0 || (keyed && alpha >= 220 && near(qRed(pixel), qRed(corner)) &&
                                                    near(qGreen(pixel), qGreen(corner)) && near(qBlue(pixel), qBlue(corner)));
            if (background) {
                // Alphas 1 to 8 match neither branch: such faint pixels keep their value but do
                // not widen the box.
                line[x] = cleared;
            } else if (alpha > 8) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right >= left && bottom >= top) {
        // Both ends are inclusive, hence the + 1 below. In a picture 200 wide, ink from 50 to 120
        // gives x0 = 38, x1 = 132 and a width of 95.
        const int x0 = std::max(0, left - kMargin);
        const int y0 = std::max(0, top - kMargin);
        const int x1 = std::min(width - 1, right + kMargin);
        const int y1 = std::min(height - 1, bottom + kMargin);
        image = image.copy(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    }
    const QByteArray png = encodedImage(image, "PNG");
    return png.isEmpty() ? bytes : png;
}

std::optional<QByteArray> decodeBase64Strictly(const QString &text)
{
    const QByteArray latin = text.toLatin1();
    // Characters outside Latin-1 do not survive toLatin1(), so the round trip exposes them.
    if (QString::fromLatin1(latin) != text)
        return std::nullopt;
    QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

std::optional<SavedSignature> loadSavedSignature()
{
    try {
        const std::optional<QString> stored = platform::preferences().string(kSignatureBytesKey);
        if (!stored || stored->isEmpty())
            return std::nullopt;
        std::optional<QByteArray> bytes = decodeBase64Strictly(*stored);
        if (!bytes || bytes->isEmpty())
            return std::nullopt;
        // A missing name does not lose the signature; only the bytes decide whether there is one.
        const std::optional<QString> name = platform::preferences().string(kSignatureNameKey);
        return SavedSignature{std::move(*bytes), name && !name->isEmpty() ? *name : QStringLiteral("Saved signature")};
    } catch (const PlatformError &) {
        return std::nullopt;
    }
}

void storeSignature(const QByteArray &bytes, const QString &name)
{
    platform::preferences().setValue(kSignatureBytesKey, QString::fromLatin1(bytes.toBase64()));
    platform::preferences().setValue(kSignatureNameKey, name);
}

void clearSavedSignature()
{
    platform::preferences().remove(kSignatureBytesKey);
    platform::preferences().remove(kSignatureNameKey);
}

} // namespace qb::documents
