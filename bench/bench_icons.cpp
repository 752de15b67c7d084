// Cost of drawing a Feather icon: the first time (SVG parse and render) and from the cache.
// Unpaired: a floor doing the same work (the same icons rendered by QSvgRenderer from the same
// files, compared pixel for pixel) is not written yet, so QtTest's time per run is printed alone,
// with no ratio.

#include "core/icons.h"

#include <QPixmapCache>
#include <QTest>

class IconsBench : public QObject
{
    Q_OBJECT
private slots:
    void firstDraw()
    {
        const auto codePoints = qb::icons::knownCodePoints();
        int i = 0;
        QBENCHMARK {
            QPixmapCache::clear();
            qb::icons::pixmap(codePoints.at(i++ % codePoints.size()), QColor(0x25, 0x63, 0xEB), 24, 2.0);
        }
    }

    void cachedDraw()
    {
        qb::icons::pixmap(0xE927, QColor(0x25, 0x63, 0xEB), 24, 2.0);
        QBENCHMARK {
            qb::icons::pixmap(0xE927, QColor(0x25, 0x63, 0xEB), 24, 2.0);
        }
    }

    void dashboardOfTiles()
    {
        // A dashboard draws a few dozen icons, each in its tile's accent colour.
        const auto codePoints = qb::icons::knownCodePoints();
        QBENCHMARK {
            QPixmapCache::clear();
            for (char32_t cp : codePoints)
                qb::icons::icon(cp, QColor(0xF9, 0x73, 0x16), 22);
        }
    }
};

QTEST_MAIN(IconsBench)
#include "bench_icons.moc"
