#pragma once
// The shareable picture of one notice: a 1080 x 1350 poster (school header, title, text,
// picture, date) painted off-screen at exactly that pixel size, written as PNG into the
// private temporary folder and handed to the platform's share channel. The geometry is kept
// in plain functions so it can be checked without painting.

#include "core/json.h"
#include "services/session_records.h"
#include "widgets/painted_text.h"

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

class QPainter;

namespace qb::announcements {

inline constexpr int kPosterWidth = 1080;
inline constexpr int kPosterHeight = 1350;

// A poster that could not be built or handed over.
class PosterError : public std::runtime_error
{
public:
    explicit PosterError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// The image placed inside box at its own aspect ratio (contain), centred on the short side.
QRectF fittedImageRect(const QSizeF &image, const QRectF &box);
// The part of the image that covers rect at rect's aspect ratio (cover), centred.
QRectF coverSourceRect(const QSizeF &image, const QRectF &rect);

void drawImageCover(QPainter &painter, const QImage &image, const QRectF &rect);
void drawImageContain(QPainter &painter, const QImage &image, const QRectF &rect);

struct PosterTextStyle
{
    QColor color;
    int pixelSize = 16;
    int weight = 400;          // 500, 700, 900
    qreal lineHeight = 0;      // multiple of the size; 0: the font's own line spacing
};

// The poster's texts go through the kit's document text routine (widgets/painted_text.h).
using qb::TextBlock;
TextBlock layoutText(const QString &text, const PosterTextStyle &style, qreal width,
                     std::optional<int> maxLines = std::nullopt);
// Paints the text with its top-left corner at offset and returns its height.
qreal paintText(QPainter &painter, const QString &text, const QPointF &offset, const PosterTextStyle &style,
                qreal width, std::optional<int> maxLines = std::nullopt, Qt::Alignment align = Qt::AlignLeft);

// What the poster shows.
struct PosterContent
{
    QString schoolName;
    QColor primary;
    QString title;
    QString body;
    QString footer;
    std::optional<QImage> logo;
    std::optional<QImage> image;
};

// The texts of a record and the signed-in user (none: no user).
PosterContent posterContent(const Json &record, const AppUser *user);
// The letter drawn when there is no logo: the first character of the trimmed name in upper
// case, "S" when the name is blank.
QString logoLetter(const QString &schoolName);
// Where the image box begins for a body that ends at bodyBottom.
QRectF imageBox(qreal bodyBottom);

// Paints the poster at 1080 x 1350 pixels (device pixel ratio 1). The theme plays no part.
QImage paintPoster(const PosterContent &content);
// PNG bytes; throws PosterError("Could not create image") when encoding fails.
QByteArray encodePoster(const QImage &poster);

// Loads the logo and the record's image (each with the backend client's deadline), paints and
// encodes the poster.
QCoro::Task<QByteArray> buildAnnouncementImage(Json record, std::optional<AppUser> user);

// The poster's file: folder + "/announcement_" + cleaned id (epoch milliseconds when the
// record has no id or nothing usable is left of it) + ".png".
QString posterFilePath(const QString &folder, const Json &record, qint64 nowMs);
// Writes bytes to path, replacing an older file only once the new one is complete.
void writePoster(const QString &path, const QByteArray &bytes);

// Builds the poster, writes it into the private temporary folder and invokes "shareImage" on
// "tavenmoor/share". Returns the file's path; throws on any failure (the file may already be
// written when the channel fails).
QCoro::Task<QString> shareAnnouncement(Json record, std::optional<AppUser> user);

} // namespace qb::announcements
