// The timetable picture of 20 periods × 7 days (3822 × 998 pixels, 140 filled chips): painting
// and encoding it as JPEG, each part alone, and in turns with the floor: a plain QPainter
// drawing of this file (it calls no app code) that paints the same picture (the white card,
// the band in the school's colour, the letter tile, the school's name and the class, the
// heading row, the day rows with their chips, subjects and teachers cut to one line with "...",
// the one-pixel lines and the footer) and encodes it with QImageWriter at the same quality.
// The two pictures are compared pixel for pixel; the medians, their spread and the ratio are
// printed (bound 1.3). The goal for the real drawing is 150 ms. Run with QT_QPA_PLATFORM=offscreen.

#include "core/fonts.h"
#include "screens/timetable/timetable_picture.h"

#include "paired_rounds.h"
#include "picture_difference.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <cstdio>

using namespace qb;
using namespace qb::timetable;

namespace {

// These two counts size the input and the hand-drawn picture alike, while the 3822 × 998 expected
// in paintAndEncode is written out as numbers, so changing a count means changing that check too.
constexpr int kPeriods = 20;
constexpr int kDays = 7;
constexpr int kRounds = 15;
const QColor kSchoolColour = QColor::fromRgba(0xFF2563EB);
const QString kSchool = QStringLiteral("Greenfield Public School");
const QString kClass = QStringLiteral("Class 5 - A");

// Both sides take their words from these helpers, so a changed text changes in both pictures and
// the comparison stays fair. Indexes start at 0, labels at 1.
QString periodName(int i) { return QStringLiteral("Period %1").arg(i + 1); }
QString dayName(int j) { return QStringLiteral("Day %1").arg(j + 1); }
QString subjectOf(int i) { return QStringLiteral("Social Studies %1").arg(i); }
const QString kTimes = QStringLiteral("08:00-08:40");
const QString kTeacher = QStringLiteral("Rohit Kulkarni");

// ---- The floor: the picture painted by hand ----------------------------------------------------

// One line of text in Inter at pixels and weight, aligned within width from offset; a line
// longer than width is cut and ends in "...".
void drawTextLine(QPainter &p, const QString &text, QPointF offset, const QColor &color, int pixels, int weight,
                  qreal width, Qt::Alignment align = Qt::AlignHCenter, qreal lineHeight = 0)
{
    QFont font;
    font.setFamilies({QStringLiteral("Inter")});
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(font);
    QString line = text.trimmed();
    // elidedText ends a cut line in the single character U+2026, so the room it gets is corrected
    // by the difference between that and three dots. Were the dots 15 wide and the character 13, a
    // width of 154 would become 152: at most 139 of text, plus 15 of dots, fits 154 again.
    if (metrics.horizontalAdvance(line) > width) {
        QString cut = metrics.elidedText(line, Qt::ElideRight,
                                         width - metrics.horizontalAdvance(QStringLiteral("...")) + metrics.horizontalAdvance(QChar(0x2026)));
        // Drops the U+2026; trimming then removes a space left at the cut, so the dots follow the
        // last letter directly.
        cut.chop(1);
        line = cut.trimmed() + QStringLiteral("...");
    }
    const qreal spacing = lineHeight > 0 ? pixels * lineHeight : metrics.lineSpacing();
    qreal x = offset.x();
    if (align & Qt::AlignHCenter)
        x += (width - metrics.horizontalAdvance(line)) / 2;
    p.setFont(font);
    p.setPen(color);
    // drawText places the baseline, not the top, so the ascent is added to offset.y() after half
    // of the spare line height.
    p.drawText(QPointF(x, offset.y() + (spacing - metrics.height()) / 2 + metrics.ascent()), line);
}

QImage plainPicture()
{
    // A period column is 178 wide and the day column 150, so 20 periods give 3710, and with
    // margins of 56 on both sides 3822. The minimum of 1180 matters only for few periods: 5 give a
    // table of 1040, which is centred with x0 at 70.
    const int table = 178 * kPeriods + 150;
    const int width = std::max(table + 112, 1180), height = 86 * kDays + 396;
    const int x0 = (width - 112 - table) / 2 + 56, x1 = x0 + table, periodsLeft = x0 + 150;
    const auto columnLeft = [&](int i) { return periodsLeft + 178 * i; };
    const auto rowTop = [](int j) { return 332 + 86 * j; };
    const QColor white(Qt::white), ground = QColor::fromRgba(0xFFF8FAFC), dayCell = QColor::fromRgba(0xFFEEF2FF),
                 ink = QColor::fromRgba(0xFF1A1F36), muted = QColor::fromRgba(0xFF64748B), line = QColor::fromRgba(0xFFE2E8F0);

    QImage image(width, height, QImage::Format_RGB32);
    image.fill(ground);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);
    p.setBrush(white);
    p.drawRoundedRect(QRectF(QPointF(56, 52), QPointF(width - 56, height - 34)), 28, 28);
    // The band's lower 28 pixels, where its bottom corners curve, are cut away. What remains runs
    // from 52 to 220 with round corners at the top and a straight lower edge.
    QPainterPath band, below;
    band.addRoundedRect(QRectF(QPointF(56, 52), QPointF(width - 56, 248)), 28, 28);
    below.addRect(QRectF(QPointF(56, 220), QPointF(width - 56, 248)));
    p.fillPath(band.subtracted(below), kSchoolColour);
    p.setBrush(white);
    p.drawRoundedRect(QRectF(QPointF(90, 90), QPointF(182, 182)), 22, 22);
    drawTextLine(p, kSchool.left(1).toUpper(), QPointF(90, 108), kSchoolColour, 48, 900, 92);
    // The text starts at 206 and may run to width - 96, which keeps it 40 pixels inside the band's
    // right end.
    drawTextLine(p, kSchool, QPointF(206, 92), white, 38, 900, width - 302, Qt::AlignLeft, 1.1);
    drawTextLine(p, kClass, QPointF(206, 156), QColor::fromRgba(0xEFFFFFFF), 27, 800, width - 302, Qt::AlignLeft);

    // drawTextLine leaves its text colour as the pen, so the pen is cleared again before a shape;
    // otherwise the shape would get an outline.
    p.setPen(Qt::NoPen);
    p.setBrush(kSchoolColour);
    p.drawRoundedRect(QRectF(QPointF(x0, 258), QPointF(x1, 332)), 14, 14);
    drawTextLine(p, QStringLiteral("Day"), QPointF(x0 + 12, 280), white, 23, 900, 126);
    for (int i = 0; i < kPeriods; ++i) {
        drawTextLine(p, periodName(i), QPointF(columnLeft(i) + 10, 272), white, 19, 900, 158);
        drawTextLine(p, kTimes, QPointF(columnLeft(i) + 10, 301), QColor::fromRgba(0xDFFFFFFF), 14, 700, 158);
    }
    // The alpha goes on a copy because the day column needs dayCell opaque. The chips let the
    // row's colour through, so they differ slightly between white and tinted rows.
    QColor chip = dayCell;
    chip.setAlphaF(0.58f);
    for (int j = 0; j < kDays; ++j) {
        const int y = rowTop(j);
        // A QRect made from two points includes both, hence the - 1 and + 85: the row is 86 high
        // and the next starts right below it.
        p.fillRect(QRect(QPoint(x0, y), QPoint(x1 - 1, y + 85)), j % 2 == 0 ? white : ground);
        p.fillRect(QRect(QPoint(x0, y), QPoint(periodsLeft - 1, y + 85)), dayCell);
        drawTextLine(p, dayName(j), QPointF(x0 + 12, y + 29), ink, 18, 900, 126);
        for (int i = 0; i < kPeriods; ++i) {
            const int x = columnLeft(i);
            p.setPen(Qt::NoPen);
            p.setBrush(chip);
            // The chip is inset by 8 at the sides and 9 above and below (178 - 16 = 162, 86 - 18 =
            // 68); its text is inset by 4 more, leaving 154.
            p.drawRoundedRect(QRectF(x + 8, y + 9, 162, 68), 10, 10);
            drawTextLine(p, subjectOf(i), QPointF(x + 12, y + 22), ink, 17, 900, 154);
            drawTextLine(p, kTeacher, QPointF(x + 12, y + 49), muted, 13, 700, 154);
        }
    }
    // Lines on whole coordinates would be smeared over two pixels by antialiasing. They come after
    // the row fills, which would otherwise cover them; pen width 0 means one pixel at any scale.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(line, 0));
    const int bottom = rowTop(kDays);
    p.drawLine(x0, 258, x0, bottom);
    // The loop includes kPeriods, so the last line closes the table at x1; the row lines below
    // likewise end at rowTop(7) = 934.
    for (int i = 0; i <= kPeriods; ++i)
        p.drawLine(columnLeft(i), 258, columnLeft(i), bottom);
    p.drawLine(x0, 258, x1, 258);
    for (int j = 0; j <= kDays; ++j)
        p.drawLine(x0, rowTop(j), x1, rowTop(j));
    p.setRenderHint(QPainter::Antialiasing);
    drawTextLine(p, QStringLiteral("Generated by Quillbury"), QPointF(56, height - 40), muted, 16, 700, width - 112);
    p.end();
    return image;
}

QByteArray plainJpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    // Keep this equal to the quality named in the label passed to comparePaired.
    writer.setQuality(94);
    writer.write(image);
    return bytes;
}

} // namespace

// Qt Test runs initTestCase first and cleanupTestCase last, so content is filled once and then
// only read. The paired comparison sits in the cleanup because a function with QBENCHMARK may be
// run several times, and this one must run once.
class BenchTimetablePicture : public QObject
{
    Q_OBJECT

    PictureContent content;

private slots:
    void initTestCase()
    {
        loadAppFonts();
        content.schoolName = kSchool;
        content.classLabel = kClass;
        content.color = kSchoolColour;
        for (int i = 0; i < kPeriods; ++i)
            content.columns.push_back({periodName(i), kTimes});
        // Each day gets one row of kPeriods cells, in the order of the days and columns. Subjects
        // depend on the period alone, as in plainPicture.
        for (int j = 0; j < kDays; ++j) {
            content.days << dayName(j);
            std::vector<PictureCell> row;
            for (int i = 0; i < kPeriods; ++i)
                row.push_back({subjectOf(i), kTeacher});
            content.cells.push_back(std::move(row));
        }
    }

    void paintAndEncode()
    {
        QByteArray bytes;
        QBENCHMARK {
            bytes = encodeTimetablePicture(paintTimetablePicture(content));
        }
        // Decoding the last JPEG happens outside the timed block and shows that a real picture of
        // the full size came out.
        QCOMPARE(QImage::fromData(bytes, "JPG").size(), QSize(3822, 998));
    }
    void partPaint()
    {
        QBENCHMARK {
            QVERIFY(!paintTimetablePicture(content).isNull());
        }
    }
    void partEncode()
    {
        // Painted once before the timing, so that only the encoding is measured.
        const QImage picture = paintTimetablePicture(content);
        QBENCHMARK {
            QVERIFY(!encodeTimetablePicture(picture).isEmpty());
        }
    }

    void cleanupTestCase()
    {
        // These pictures are made apart from the timed rounds. Their differences are printed and
        // do not fail the run.
        const QImage mine = paintTimetablePicture(content), theirs = plainPicture();
        const QByteArray mineJpeg = encodeTimetablePicture(mine), theirsJpeg = plainJpeg(theirs);
        std::printf("pictures of the app and of the plain drawing: %s; JPEG of %lld and %lld bytes, %s\n",
                    qPrintable(bench::pictureDifference(mine, theirs)), qlonglong(mineJpeg.size()), qlonglong(theirsJpeg.size()),
                    mineJpeg == theirsJpeg ? "the same bytes" : "not the same bytes");
        bench::comparePaired(
            "timetable picture of 20 periods × 7 days, painted and encoded", kRounds,
            [this] { encodeTimetablePicture(paintTimetablePicture(content)); },
            "(plain QPainter drawing of the same picture, QImageWriter JPEG at quality 94)",
            [] { plainJpeg(plainPicture()); }, 1.3);
        std::fflush(stdout);
    }
};

QTEST_MAIN(BenchTimetablePicture)
#include "bench_timetable_picture.moc"
