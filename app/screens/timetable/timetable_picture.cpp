/*
 * Turns a timetable grid into a shareable JPEG by way of a plain value. pictureContent copies
 * headings, days and cells out of the model, so the painting step needs neither model nor widget.
 * shareTimetablePicture then adds the logo, paints, encodes and writes inside one worker job, and
 * hands the finished file to the platform. The fixed pixel numbers belong together:
 * pictureGeometry, pictureRowTop, pictureColumnLeft and the painting code all assume a 150 pixel
 * day column, 178 pixel periods and 86 pixel rows starting at 332. Failures met here travel as
 * PictureError.
 */
#include "screens/timetable/timetable_picture.h"

#include "core/app_theme.h"
#include "core/file_write.h"
#include "core/private_temp.h"
#include "core/worker.h"
#include "platform/platform.h"
#include "screens/timetable/timetable_grid.h"
#include "widgets/cover_image.h"
#include "widgets/shared_pictures.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>

namespace qb::timetable {

namespace {

// Measured and appended from this one constant, so the room reserved for the dots matches what is
// drawn.
const QString kEllipsis = QStringLiteral("...");

// Used for both measuring and painting; a font that differed between the two would break lines at
// the wrong widths. The size is in pixels, not points, so the picture does not change with the
// screen's resolution.
QFont pictureFont(const PictureTextStyle &style)
{
    QFont font;
    font.setFamilies({QStringLiteral("Inter")});
    font.setPixelSize(style.pixelSize);
    font.setWeight(static_cast<QFont::Weight>(style.weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The colours of the parts that follow the theme.
struct Shades
{
    QColor dayCell;
    QColor dayText;
    QColor muted;
    QColor line;
};

// The values are read as AARRGGBB, so the leading FF is needed for an opaque colour. The page, the
// card and the row stripes are painted from fixed light colours and do not come from here.
Shades shadesFor(bool dark)
{
    if (dark)
        return {QColor::fromRgba(0xFF2D3748), QColor::fromRgba(0xFFE8EDF5), QColor::fromRgba(0xFF94A3B8),
                QColor::fromRgba(0xFF2D3748)};
    return {QColor::fromRgba(0xFFEEF2FF), QColor::fromRgba(0xFF1A1F36), QColor::fromRgba(0xFF64748B),
            QColor::fromRgba(0xFFE2E8F0)};
}

QString logoLetterOf(const QString &schoolName)
{
    const QString trimmed = schoolName.trimmed();
    // A first character outside the basic plane takes two UTF-16 units, and taking only one would
    // leave half a character to draw. An empty name gives an empty letter.
    const int n = !trimmed.isEmpty() && trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(n).toUpper();
}

} // namespace

// Three periods make a table of 178 * 3 + 150 = 684; the width stays at the minimum 1180 and the
// table is centred from 248 to 932, with periods starting at 398. Six periods make 1218, so the
// picture grows to 1330 and the table starts at 56. The height adds 332 pixels above the rows and
// 64 below them: six days give 912.
PictureGeometry pictureGeometry(int periods, int days)
{
    PictureGeometry g;
    const int table = 178 * periods + 150;
    g.width = std::max(table + 112, 1180);
    g.height = 86 * days + 396;
    g.tableLeft = (g.width - 112 - table) / 2 + 56;
    g.tableRight = g.tableLeft + table;
    g.periodLeft = g.tableLeft + 150;
    return g;
}

QString safeFileName(const QString &text)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]+"));
    static const QRegularExpression underscores(QStringLiteral("_+"));
    QString name = text.trimmed();
    name.replace(unsafe, QStringLiteral("_"));
    // Replacing can put a new underscore beside one already in the text: "A_ B" becomes "A__B" and
    // then "A_B". Collapsing first also means that removing a single underscore at each end is
    // enough.
    name.replace(underscores, QStringLiteral("_"));
    if (name.startsWith(u'_'))
        name.remove(0, 1);
    if (name.endsWith(u'_'))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("class") : name;
}

QString pictureFilePath(const QString &folder, const QString &classLabel, qint64 nowMs)
{
    // The label is cleaned before it is inserted, so it cannot contain a "%" that the second arg
    // would take for a placeholder. The time keeps later shares of the same class from reusing the
    // name.
    return QDir(folder).filePath(QStringLiteral("timetable_%1_%2.jpg").arg(safeFileName(classLabel)).arg(nowMs));
}

PictureContent pictureContent(const QAbstractItemModel &grid, const QString &classLabel, const AppUser *user, bool dark)
{
    PictureContent c;
    c.schoolName = user ? user->schoolName.trimmed() : QString();
    // Covers both a missing user and a name made of blanks.
    if (c.schoolName.isEmpty())
        c.schoolName = QStringLiteral("School");
    c.classLabel = classLabel;
    c.color = QColor::fromRgba(user ? user->primaryColor : Palette::brand.light);
    c.dark = dark;
    for (int i = 0; i < grid.columnCount(); ++i)
        c.columns.push_back({grid.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(),
                             grid.headerData(i, Qt::Horizontal, TimetableGridModel::TimesRole).toString()});
    // A day's name and its row of cells are added in the same pass, and each row gets one cell per
    // column. The painter indexes cells by day and column without checking, so this shape must
    // hold.
    for (int j = 0; j < grid.rowCount(); ++j) {
        c.days << grid.headerData(j, Qt::Vertical, Qt::DisplayRole).toString();
        std::vector<PictureCell> row;
        for (int i = 0; i < grid.columnCount(); ++i) {
            const QModelIndex cell = grid.index(j, i);
            row.push_back({cell.data(TimetableGridModel::SubjectRole).toString(),
                           cell.data(TimetableGridModel::TeacherRole).toString()});
        }
        c.cells.push_back(std::move(row));
    }
    return c;
}

QStringList pictureTextLines(const QString &text, const PictureTextStyle &style, qreal width, int maxLines)
{
    const QFont font = pictureFont(style);
    QString source = text;
    // QTextLayout breaks at the line separator, not at a newline. One character replaces one, so
    // the positions reported by the layout still fit source.
    source.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(source, font);
    QTextOption option;
    // Prefers breaks between words but splits a word that is wider than the line on its own.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text the line takes, so it must be set before textLength is
        // read or the next line is created.
        line.setLineWidth(width);
        // With maxLines 1 this already holds for the first line; with 0 it never does. The rest is
        // joined with spaces, so "a\nb" in one line becomes "a b".
        if (maxLines > 0 && lines.size() == maxLines - 1) {
            // The last allowed line takes the rest, cut before "..." when it is longer.
            const QString rest = source.mid(line.textStart()).replace(QChar::LineSeparator, u' ').trimmed();
            const QFontMetricsF metrics(font);
            if (metrics.horizontalAdvance(rest) <= width) {
                lines << rest;
            } else {
                // elidedText ends in the one-character ellipsis; leave room for three dots.
                const qreal room = width - metrics.horizontalAdvance(kEllipsis) + metrics.horizontalAdvance(QChar(0x2026));
                QString cut = metrics.elidedText(rest, Qt::ElideRight, room);
                // Removes the single ellipsis character; the three dots then go directly after the
                // last visible letter because the cut text is trimmed first.
                cut.chop(1);
                lines << cut.trimmed() + kEllipsis;
            }
            break;
        }
        lines << source.mid(line.textStart(), line.textLength()).replace(QChar::LineSeparator, u' ').trimmed();
    }
    layout.endLayout();
    return lines;
}

qreal paintPictureText(QPainter &painter, const QString &text, const QPointF &offset, const PictureTextStyle &style,
                       qreal width, int maxLines, Qt::Alignment align)
{
    const QStringList lines = pictureTextLines(text, style, width, maxLines);
    const QFont font = pictureFont(style);
    const QFontMetricsF metrics(font);
    // With a size of 38 and a factor of 1.1, lines are 41.8 pixels apart.
    const qreal spacing = style.lineHeight > 0 ? style.pixelSize * style.lineHeight : metrics.lineSpacing();
    // Splits the difference between line spacing and glyph height above and below the text; it is
    // negative when the spacing is tighter than the font.
    const qreal lead = (spacing - metrics.height()) / 2;
    // The font and pen set here are undone at the end, so callers keep their own pen, such as the
    // NoPen used for filled shapes.
    painter.save();
    painter.setFont(font);
    painter.setPen(style.color);
    for (int i = 0; i < lines.size(); ++i) {
        const qreal free = width - metrics.horizontalAdvance(lines[i]);
        qreal x = offset.x();
        if (align & Qt::AlignHCenter)
            x += free / 2;
        else if (align & Qt::AlignRight)
            x += free;
        // drawText takes the baseline, so the ascent is added to turn a top edge into one.
        painter.drawText(QPointF(x, offset.y() + i * spacing + lead + metrics.ascent()), lines[i]);
    }
    painter.restore();
    return lines.size() * spacing;
}

void drawPictureCover(QPainter &painter, const QImage &image, const QRectF &rect)
{
    painter.save();
    paintRoundedCover(painter, rect, 17, Qt::transparent, image);
    painter.restore();
}

QImage paintTimetablePicture(const PictureContent &content)
{
    const int periods = int(content.columns.size());
    const int days = int(content.days.size());
    const PictureGeometry g = pictureGeometry(periods, days);
    QImage image(g.width, g.height, QImage::Format_RGB32);
    // QImage gives a null image for a size it cannot allocate, and a painter cannot be opened on
    // that.
    if (image.isNull())
        throw PictureError(QStringLiteral("Unable to render timetable"));
    image.setDevicePixelRatio(1);
    const Shades shade = shadesFor(content.dark);
    const QColor white(Qt::white);
    // A new QImage has uninitialised pixels, so the whole area is filled before anything is drawn.
    image.fill(QColor::fromRgba(0xFFF8FAFC));

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);

    const QRectF card(QPointF(56, 52), QPointF(g.width - 56, g.height - 34));
    p.setBrush(white);
    p.drawRoundedRect(card, 28, 28);

    // The band: the card's rounded top corners, square at the bottom.
    QPainterPath band;
    // The rounded shape runs 28 pixels past the band's end at 220, as far as its corner radius.
    // Subtracting that strip removes the lower rounding and leaves a straight edge.
    band.addRoundedRect(QRectF(QPointF(56, 52), QPointF(g.width - 56, 220 + 28)), 28, 28);
    QPainterPath below;
    below.addRect(QRectF(QPointF(56, 220), QPointF(g.width - 56, 220 + 28)));
    p.fillPath(band.subtracted(below), content.color);

    p.setBrush(white);
    p.drawRoundedRect(QRectF(QPointF(90, 90), QPointF(182, 182)), 22, 22);
    // An absent logo and a null image both lead to the letter. The logo sits 8 pixels inside the
    // 92 pixel white tile.
    if (content.logo && !content.logo->isNull())
        drawPictureCover(p, *content.logo, QRectF(QPointF(98, 98), QPointF(174, 174)));
    else
        paintPictureText(p, logoLetterOf(content.schoolName), QPointF(90, 108), {content.color, 48, 900}, 92, 0,
                         Qt::AlignHCenter);

    // Text starting at 206 with this width ends 40 pixels before the card's right edge.
    paintPictureText(p, content.schoolName, QPointF(206, 92), {white, 38, 900, 1.1}, g.width - 302, 2);
    paintPictureText(p, content.classLabel, QPointF(206, 156), {QColor::fromRgba(0xEFFFFFFF), 27, 800},
                     g.width - 302, 1);

    const int x0 = g.tableLeft;
    const int x1 = g.tableRight;
    p.setPen(Qt::NoPen);
    p.setBrush(content.color);
    p.drawRoundedRect(QRectF(QPointF(x0, 258), QPointF(x1, 332)), 14, 14);
    paintPictureText(p, QStringLiteral("Day"), QPointF(x0 + 12, 280), {white, 23, 900}, 126, 0, Qt::AlignHCenter);
    for (int i = 0; i < periods; ++i) {
        // An inset of 10 on both sides of a 178 pixel column leaves the 158 used as text width.
        const int x = pictureColumnLeft(g, i) + 10;
        paintPictureText(p, content.columns[size_t(i)].name, QPointF(x, 272), {white, 19, 900}, 158, 1,
                         Qt::AlignHCenter);
        paintPictureText(p, content.columns[size_t(i)].times, QPointF(x, 301), {QColor::fromRgba(0xDFFFFFFF), 14, 700},
                         158, 1, Qt::AlignHCenter);
    }

    QColor chip = shade.dayCell;
    // Translucent, so the row's stripe shows through the chip.
    chip.setAlphaF(0.58f);
    for (int j = 0; j < days; ++j) {
        const int y = pictureRowTop(j);
        // A QRect built from two points includes both corners, hence the minus one and y + 85 for
        // a height of 86. The day cell is then painted over the stripe's left end.
        p.fillRect(QRect(QPoint(x0, y), QPoint(x1 - 1, y + 85)), j % 2 == 0 ? white : QColor::fromRgba(0xFFF8FAFC));
        p.fillRect(QRect(QPoint(x0, y), QPoint(g.periodLeft - 1, y + 85)), shade.dayCell);
        paintPictureText(p, content.days[j], QPointF(x0 + 12, y + 29), {shade.dayText, 18, 900}, 126, 1,
                         Qt::AlignHCenter);
        for (int i = 0; i < periods; ++i) {
            const PictureCell &cell = content.cells[size_t(j)][size_t(i)];
            const int x = pictureColumnLeft(g, i);
            // Either text is enough for a chip; a teacher without a subject gets the chip with a
            // muted "-" above the name.
            if (!cell.subject.isEmpty() || !cell.teacher.isEmpty()) {
                p.setPen(Qt::NoPen);
                p.setBrush(chip);
                p.drawRoundedRect(QRectF(x + 8, y + 9, 162, 68), 10, 10);
            }
            const bool hasSubject = !cell.subject.isEmpty();
            paintPictureText(p, hasSubject ? cell.subject : QStringLiteral("-"), QPointF(x + 12, y + 22),
                             {hasSubject ? shade.dayText : shade.muted, 17, 900}, 154, 1, Qt::AlignHCenter);
            if (!cell.teacher.isEmpty())
                paintPictureText(p, cell.teacher, QPointF(x + 12, y + 49), {shade.muted, 13, 700}, 154, 1,
                                 Qt::AlignHCenter);
        }
    }

    // Lines one device pixel wide, on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    // Width 0 makes a cosmetic pen. The lines come after all fills, which would otherwise cover
    // them.
    p.setPen(QPen(shade.line, 0));
    const int bottom = pictureRowTop(days);
    p.drawLine(x0, 258, x0, bottom);
    // One line more than there are periods: the last falls on tableRight.
    for (int i = 0; i <= periods; ++i)
        p.drawLine(pictureColumnLeft(g, i), 258, pictureColumnLeft(g, i), bottom);
    p.drawLine(x0, 258, x1, 258);
    for (int j = 0; j <= days; ++j)
        p.drawLine(x0, pictureRowTop(j), x1, pictureRowTop(j));
    p.setRenderHint(QPainter::Antialiasing);

    paintPictureText(p, QStringLiteral("Generated by Quillbury"), QPointF(56, g.height - 40), {shade.muted, 16, 700},
                     g.width - 112, 1, Qt::AlignHCenter);
    // Ends painting before the image is returned, so no painter is still active on it.
    p.end();
    return image;
}

QByteArray encodeTimetablePicture(const QImage &picture)
{
    QByteArray bytes = encodedImage(picture, "jpg", kPictureJpegQuality);
    if (bytes.isEmpty())
        throw PictureError(QStringLiteral("Unable to encode timetable"));
    return bytes;
}

QCoro::Task<std::optional<QImage>> loadTimetableLogo(QString url, int deadlineMs)
{
    // The url is a by-value parameter and so lives in the coroutine's frame while the fetch is
    // suspended.
    co_return co_await fetchPicture(url, deadlineMs);
}

QCoro::Task<QString> shareTimetablePicture(PictureContent content, QString logoUrl, int logoDeadlineMs)
{
    // Awaited before content is moved into the job below. A missing logo is no error; the picture
    // falls back to the letter.
    content.logo = co_await loadTimetableLogo(logoUrl, logoDeadlineMs);
    const QString folder = privateTempFolder();
    if (folder.isEmpty())
        throw PictureError(QStringLiteral("No temporary folder"));
    const QString path = QDir::toNativeSeparators(
        pictureFilePath(folder, content.classLabel, platform::clock().now().toMSecsSinceEpoch()));
    // Built while content still holds its label, since the next statement moves it away.
    const QString caption = content.classLabel + QStringLiteral(" timetable");
    // The job owns its copies of content and path, so it does not depend on this coroutine's
    // variables while it runs.
    auto work = [content = std::move(content), path] {
        const QByteArray bytes = encodeTimetablePicture(paintTimetablePicture(content));
        if (const std::optional<QString> failure = writeWholeFile(path, bytes))
            throw PictureError(*failure);
    };
    QCoro::Task<> writing = runOnWorker(std::move(work));
    // Sharing must wait until the whole file is written.
    co_await std::move(writing);
    co_await shareImageFile(path, caption);
    co_return path;
}

} // namespace qb::timetable
