/*
 * Turns an announcement record and the signed-in user into a PNG and hands it to the share
 * function. shareAnnouncement drives the path: buildAnnouncementImage reads the texts into a
 * PosterContent, fetches the logo and the picture, and has the poster painted and encoded; the
 * bytes are then written to a file whose path goes to the share call. Painting uses fixed pixel
 * coordinates, except that the heights of title and body decide where the body and the image box
 * begin. A poster is painted even without a logo or picture, while a failure to encode, find a
 * folder or write throws PosterError.
 */
#include "screens/announcements/announcement_poster.h"

#include "core/private_temp.h"
#include "core/product.h"
#include "platform/platform.h"
#include "screens/announcements/announcement_rules.h"
#include "services/school_api_service.h"
#include "widgets/attachment_actions.h"
#include "widgets/shared_pictures.h"

#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

#include <algorithm>

namespace qb::announcements {

namespace {

const QColor kTitleColor = QColor::fromRgba(0xFF1A1F36);
const QColor kTextColor = QColor::fromRgba(0xFF64748B);
// The new path is intersected with the clip already set, so callers wrap this in save and restore;
// otherwise all later drawing would stay cut to the same shape.
void clipRounded(QPainter &painter, const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.setClipPath(path, Qt::IntersectClip);
}

} // namespace

QRectF fittedImageRect(const QSizeF &image, const QRectF &box)
{
    // An empty side would lead to a division by zero below, so the box comes back unchanged.
    if (image.width() <= 0 || image.height() <= 0 || box.width() <= 0 || box.height() <= 0)
        return box;
    const qreal a = image.width() / image.height();
    const qreal b = box.width() / box.height();
    // The image is relatively wider than the box, so the width is filled: 1600 x 800 in a box of
    // 856 x 600 gives a height of 428, moved down by 86.
    if (a >= b) {
        const qreal h = box.width() / a;
        return QRectF(box.left(), box.top() + (box.height() - h) / 2, box.width(), h);
    }
    // Otherwise the height is filled: 600 x 1200 in 800 x 800 gives a width of 400, moved right by
    // 200.
    const qreal w = a * box.height();
    return QRectF(box.left() + (box.width() - w) / 2, box.top(), w, box.height());
}

QRectF coverSourceRect(const QSizeF &image, const QRectF &rect)
{
    if (image.width() <= 0 || image.height() <= 0 || rect.width() <= 0 || rect.height() <= 0)
        return QRectF(QPointF(0, 0), image);
    const qreal r = rect.width() / rect.height();
    const qreal a = image.width() / image.height();
    // Too wide: the sides are cut. For a square target, a 200 x 100 image gives the middle 100 x
    // 100, starting at x = 50.
    if (a > r) {
        const qreal w = r * image.height();
        return QRectF((image.width() - w) / 2, 0, w, image.height());
    }
    // Too tall, or the same ratio: top and bottom lose equal parts, which are zero when the ratios
    // match.
    const qreal h = image.width() / r;
    return QRectF(0, (image.height() - h) / 2, image.width(), h);
}

void drawImageCover(QPainter &painter, const QImage &image, const QRectF &rect)
{
    painter.save();
    clipRounded(painter, rect, 22);
    painter.drawImage(rect, image, coverSourceRect(image.size(), rect));
    painter.restore();
}

// The whole image is stretched onto rect, so rect must already have the image's aspect ratio;
// paintPoster gets it from fittedImageRect.
void drawImageContain(QPainter &painter, const QImage &image, const QRectF &rect)
{
    painter.save();
    clipRounded(painter, rect, 28);
    painter.drawImage(rect, image, QRectF(image.rect()));
    painter.restore();
}

namespace {
PaintedTextStyle kitStyle(const PosterTextStyle &style)
{
    PaintedTextStyle kit;
    kit.color = style.color;
    kit.size = style.pixelSize;
    kit.weight = style.weight;
    kit.lineHeight = style.lineHeight;
    return kit;
}
TextLimits limitsOf(std::optional<int> maxLines)
{
    // No limit is passed on as 0, so a given limit is raised to at least 1 and cannot be mistaken
    // for it.
    return {maxLines ? std::max(*maxLines, 1) : 0, true};
}
} // namespace

TextBlock layoutText(const QString &text, const PosterTextStyle &style, qreal width, std::optional<int> maxLines)
{
    return qb::layoutText(text, kitStyle(style), width, limitsOf(maxLines));
}

qreal paintText(QPainter &painter, const QString &text, const QPointF &offset, const PosterTextStyle &style,
                qreal width, std::optional<int> maxLines, Qt::Alignment align)
{
    // Horizontal centring wins over right alignment when both flags are set; without either the
    // text starts at offset.
    TextAlign kitAlign = TextAlign::start;
    if (align & Qt::AlignHCenter)
        kitAlign = TextAlign::center;
    else if (align & Qt::AlignRight)
        kitAlign = TextAlign::end;
    return qb::paintText(painter, text, offset, kitStyle(style), width, limitsOf(maxLines), kitAlign);
}

QString logoLetter(const QString &schoolName)
{
    const QString trimmed = schoolName.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("S");
    // One user-perceived character: keep a surrogate pair whole.
    const int n = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(n).toUpper();
}

PosterContent posterContent(const Json &record, const AppUser *user)
{
    PosterContent c;
    c.schoolName = user ? user->schoolName : QString::fromLatin1(kProductName);
    c.primary = QColor::fromRgba(user ? user->primaryColor : AppUser::kDefaultPrimaryColor);
    c.title = json::text(json::find(record, "title"));
    if (c.title.isEmpty())
        c.title = QStringLiteral("Announcement");
    c.body = json::text(json::find(record, "body"));
    // The footer shows the stored date text as it is, unparsed, taking the next source as long as
    // the text is empty.
    c.footer = json::text(json::find(record, "published_at"));
    if (c.footer.isEmpty())
        c.footer = json::text(json::find(record, "created_at"));
    if (c.footer.isEmpty())
        c.footer = QStringLiteral("School Announcement");
    return c;
}

QRectF imageBox(qreal bodyBottom)
{
    // The bottom edge is fixed, so a longer body shrinks the box: a body ending at 700 leaves 400
    // pixels, one ending at 1100 leaves none, and beyond that the height is negative.
    const qreal top = bodyBottom + 44;
    return QRectF(QPointF(112, top), QPointF(968, 1144));
}

QImage paintPoster(const PosterContent &content)
{
    QImage image(kPosterWidth, kPosterHeight, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    // A new QImage has undefined pixels, so it is cleared before anything is blended onto it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient background(0, 0, kPosterWidth, kPosterHeight);
    background.setColorAt(0, QColor::fromRgba(0xFFF8FAFC));
    background.setColorAt(1, QColor::fromRgba(0xFFEFF6FF));
    p.fillRect(QRectF(0, 0, kPosterWidth, kPosterHeight), background);

    const QRectF card(QPointF(56, 56), QPointF(1024, 1294));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(card, 40, 40);

    // Header band: the card's rounded top corners, square at the bottom.
    p.save();
    clipRounded(p, card, 40);
    p.fillRect(QRectF(QPointF(56, 56), QPointF(1024, 286)), content.primary);
    p.restore();

    const QRectF tile(QPointF(104, 96), QPointF(222, 214));
    p.setBrush(Qt::white);
    p.drawRoundedRect(tile, 28, 28);

    if (content.logo && !content.logo->isNull()) {
        // The inset of 12 on each side leaves a 94 x 94 square inside the 118 pixel tile.
        drawImageCover(p, *content.logo, tile.adjusted(12, 12, -12, -12));
    } else {
        // The text width equals the tile's width, so centring the letter in it centres it in the
        // tile.
        paintText(p, logoLetter(content.schoolName), QPointF(104, 118), {content.primary, 58, 900}, 118, 1,
                  Qt::AlignHCenter);
    }

    QColor sub(Qt::white);
    sub.setAlpha(0xDF);
    // Starting at 248, a width of 720 ends at 968, the same right edge as the title and body
    // below.
    paintText(p, content.schoolName, QPointF(248, 104), {Qt::white, 42, 900}, 720, 2);
    paintText(p, QStringLiteral("Notice Board"), QPointF(248, 172), {sub, 28, 700}, 720);

    const bool hasImage = content.image && !content.image->isNull();
    // The painted height places what follows: a title 100 pixels high puts the body at 350 + 100 +
    // 30 = 480.
    const qreal h1 = paintText(p, content.title, QPointF(112, 350), {kTitleColor, 52, 900, 1.12}, 856, 3);
    const qreal bodyTop = 350 + h1 + 30;
    // With a picture the body gets fewer lines, which leaves height for the image box above the
    // fixed footer.
    const qreal h2 = paintText(p, content.body, QPointF(112, bodyTop), {kTextColor, 34, 500, 1.35}, 856,
                               hasImage ? 5 : 9);
    if (hasImage) {
        const QRectF box = imageBox(bodyTop + h2);
        // A body that leaves no room gives a box without positive height, and the picture is then
        // left out.
        if (box.height() > 0)
            drawImageContain(p, *content.image, fittedImageRect(content.image->size(), box));
    }
    paintText(p, content.footer, QPointF(112, 1200), {kTextColor, 25, 700}, 856, 1, Qt::AlignHCenter);
    // Painting ends before the image is returned, so the painter no longer holds it.
    p.end();
    return image;
}

QByteArray encodePoster(const QImage &poster)
{
    QByteArray bytes = encodedImage(poster, "PNG");
    if (bytes.isEmpty())
        throw PosterError(QStringLiteral("Could not create image"));
    return bytes;
}

// The record and user are taken by value because the coroutine still needs them after its first
// suspension, when the caller's own may be gone.
QCoro::Task<QByteArray> buildAnnouncementImage(Json record, std::optional<AppUser> user)
{
    const int deadline = SchoolApiService::timeouts().requestMs;
    PosterContent content = posterContent(record, user ? &*user : nullptr);
    const QString logoUrl = user ? user->schoolLogoUrl : QString();
    const QString imageUrl = json::text(json::find(record, "image_url"));
    // The two fetches run one after the other, each with the full deadline, so together they can
    // take twice as long.
    content.logo = co_await fetchPicture(logoUrl, deadline);
    content.image = co_await fetchPicture(imageUrl, deadline);
    co_return encodePoster(paintPoster(content));
}

QString posterFilePath(const QString &folder, const Json &record, qint64 nowMs)
{
    QString part;
    if (!json::isNone(json::find(record, "id")))
        part = AttachmentActions::cleanFileName(json::idText(record));
    // The time stands in for an unusable id, as in announcement_1700000000000.png. A usable id
    // gives the same name on each share, so a repeated share replaces the earlier file.
    if (part.isEmpty() || part == u"." || part == u"..")
        part = QString::number(nowMs);
    return QDir(folder).filePath(QStringLiteral("announcement_%1.png").arg(part));
}

void writePoster(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place on commit. An incomplete write
    // skips the commit, so an existing file at path stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw PosterError(QStringLiteral("Could not write %1").arg(path));
}

QCoro::Task<QString> shareAnnouncement(Json record, std::optional<AppUser> user)
{
    const QByteArray bytes = co_await buildAnnouncementImage(record, user);
    const QString folder = privateTempFolder();
    if (folder.isEmpty())
        throw PosterError(QStringLiteral("No temporary folder"));
    const QString path = QDir::toNativeSeparators(
        posterFilePath(folder, record, platform::clock().now().toMSecsSinceEpoch()));
    // The file must be complete before the share call, which gets only its path.
    writePoster(path, bytes);
    QString caption = json::text(json::find(record, "title"));
    if (caption.isEmpty())
        caption = QStringLiteral("Announcement");
    co_await shareImageFile(path, caption);
    co_return path;
}

} // namespace qb::announcements
