#pragma once
// The class timetable as a picture to share: the school's header (logo, name, class), the grid's
// period headings and day rows with a chip for every filled cell, painted at scale 1 and encoded
// as JPEG. The picture's content is read from the grid on the UI thread; painting and encoding
// need no widget, so they run on a worker.

#include "services/session_records.h"

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

class QAbstractItemModel;
class QPainter;

namespace qb::timetable {

// How long the logo may take before the picture is drawn with the letter tile instead.
inline constexpr int kPictureLogoDeadlineMs = 15000;
inline constexpr int kPictureJpegQuality = 94;

// A picture that could not be drawn, encoded, written or handed over.
class PictureError : public std::runtime_error
{
public:
    explicit PictureError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// The picture's geometry for periods columns and days rows, in pixels: its size, the table's
// left and right edges and where the first period column starts.
struct PictureGeometry
{
    int width = 0;
    int height = 0;
    int tableLeft = 0;
    int tableRight = 0;
    int periodLeft = 0;
};
PictureGeometry pictureGeometry(int periods, int days);
// The top of day row j.
inline int pictureRowTop(int row) { return 332 + 86 * row; }
// The left edge of period column i.
inline int pictureColumnLeft(const PictureGeometry &g, int column) { return g.periodLeft + 178 * column; }

// The part of a file name made of text: runs of anything but A-Z, a-z, 0-9, "_" and "-" become
// one "_", one leading and one trailing "_" go; "class" when nothing is left.
QString safeFileName(const QString &text);
// folder + "/timetable_" + safeFileName(classLabel) + "_" + nowMs + ".jpg".
QString pictureFilePath(const QString &folder, const QString &classLabel, qint64 nowMs);

struct PictureCell
{
    QString subject; // trimmed; empty without an entry
    QString teacher; // the name alone
};

struct PictureColumn
{
    QString name;  // "Period" when the period has none
    QString times; // "08:00-08:40"; a missing time gives an empty side
};

// What the picture shows.
struct PictureContent
{
    QString schoolName; // "School" when blank or without a user
    QString classLabel;
    QColor color;       // the school's colour
    bool dark = false;  // the day column, chips, lines and texts take the dark colours
    std::optional<QImage> logo;
    std::vector<PictureColumn> columns;
    QStringList days;
    std::vector<std::vector<PictureCell>> cells; // [day][column]
};

// The content of the grid as it shows: its period headings and day rows (the model's roles),
// the user's school name and colour and the theme's dark flag. No logo yet.
PictureContent pictureContent(const QAbstractItemModel &grid, const QString &classLabel, const AppUser *user, bool dark);

struct PictureTextStyle
{
    QColor color;
    int pixelSize = 16;
    int weight = 700;
    qreal lineHeight = 0; // multiple of the size; 0: the typeface's own line spacing
};

// The lines text takes at width in style; the last allowed one ends in "..." when maxLines
// (0: no limit) cuts the text.
QStringList pictureTextLines(const QString &text, const PictureTextStyle &style, qreal width, int maxLines = 0);
// Paints text laid out to width, each line aligned within it, with the top-left corner at
// offset; returns the height painted.
qreal paintPictureText(QPainter &painter, const QString &text, const QPointF &offset, const PictureTextStyle &style,
                       qreal width, int maxLines = 0, Qt::Alignment align = Qt::AlignLeft);
// The whole image scaled to cover rect (the larger of the two scales), centred on it and
// clipped to rect rounded by radius 17.
void drawPictureCover(QPainter &painter, const QImage &image, const QRectF &rect);

// Paints the picture at its geometry's size, device pixel ratio 1; throws
// PictureError("Unable to render timetable") when no image can be made.
QImage paintTimetablePicture(const PictureContent &content);
// JPEG bytes at kPictureJpegQuality; throws PictureError("Unable to encode timetable").
QByteArray encodeTimetablePicture(const QImage &picture);

// The school's logo (the user's logo URL), none when it cannot be had within deadlineMs.
QCoro::Task<std::optional<QImage>> loadTimetableLogo(QString url, int deadlineMs);

// Loads the logo, paints and encodes on a worker, writes the JPEG into the private temporary
// folder and invokes "shareImage" on "tavenmoor/share" with the file's path and
// "<class label> timetable". Returns the path; throws on any failure (the file stays written
// when the channel fails).
QCoro::Task<QString> shareTimetablePicture(PictureContent content, QString logoUrl, int logoDeadlineMs);

} // namespace qb::timetable
