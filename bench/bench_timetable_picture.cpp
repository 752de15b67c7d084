// The timetable picture of 20 periods × 7 days (3822 × 998 pixels, 140 filled chips): painting
// and encoding it as JPEG, each part alone, and beside it a plain sketch of the same drawing
// (the chips and their texts drawn with QPainter::drawText, no layout) as a yardstick. The goal
// for the real drawing is 150 ms. Run with QT_QPA_PLATFORM=offscreen.

#include "core/fonts.h"
#include "screens/timetable/timetable_picture.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QTest>

using namespace qb;
using namespace qb::timetable;

class BenchTimetablePicture : public QObject
{
    Q_OBJECT

    static constexpr int kPeriods = 20;
    static constexpr int kDays = 7;
    PictureContent content;

    QByteArray sketch() const
    {
        const PictureGeometry g = pictureGeometry(kPeriods, kDays);
        QImage image(g.width, g.height, QImage::Format_RGB32);
        image.fill(QColor::fromRgba(0xFFF8FAFC));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(17);
        font.setWeight(QFont::Black);
        p.setFont(font);
        for (int j = 0; j < kDays; ++j)
            for (int i = 0; i < kPeriods; ++i) {
                const QRectF chip(pictureColumnLeft(g, i) + 8, pictureRowTop(j) + 9, 162, 68);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor::fromRgba(0x94EEF2FF));
                p.drawRoundedRect(chip, 10, 10);
                p.setPen(Qt::black);
                p.drawText(chip.adjusted(4, 4, -4, -34), Qt::AlignCenter, content.cells[size_t(j)][size_t(i)].subject);
                p.drawText(chip.adjusted(4, 34, -4, -4), Qt::AlignCenter, content.cells[size_t(j)][size_t(i)].teacher);
            }
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpg");
        writer.setQuality(kPictureJpegQuality);
        writer.write(image);
        return bytes;
    }

private slots:
    void initTestCase()
    {
        loadAppFonts();
        content.schoolName = QStringLiteral("Greenfield Public School");
        content.classLabel = QStringLiteral("Class 5 - A");
        content.color = QColor::fromRgba(0xFF2563EB);
        for (int i = 0; i < kPeriods; ++i)
            content.columns.push_back({QStringLiteral("Period %1").arg(i + 1), QStringLiteral("08:00-08:40")});
        for (int j = 0; j < kDays; ++j) {
            content.days << QStringLiteral("Day %1").arg(j + 1);
            std::vector<PictureCell> row;
            for (int i = 0; i < kPeriods; ++i)
                row.push_back({QStringLiteral("Social Studies %1").arg(i), QStringLiteral("Rohit Kulkarni")});
            content.cells.push_back(std::move(row));
        }
    }

    void paintAndEncode()
    {
        QByteArray bytes;
        QBENCHMARK {
            bytes = encodeTimetablePicture(paintTimetablePicture(content));
        }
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
        const QImage picture = paintTimetablePicture(content);
        QBENCHMARK {
            QVERIFY(!encodeTimetablePicture(picture).isEmpty());
        }
    }
    void baselineSketch()
    {
        QBENCHMARK {
            QVERIFY(!sketch().isEmpty());
        }
    }
};

QTEST_MAIN(BenchTimetablePicture)
#include "bench_timetable_picture.moc"
