// The album page's grid with 500 photos: the first paint of a window's worth of tiles, and
// scrolling through the whole album a screenful at a time. The pictures (the sample backend's
// JPEGs, 800×533) are served by a loopback server and held in the shared image cache before
// the runs, as after the first visit; every tile paints its picture scaled to cover it.
// Run offscreen in a Release build: QT_QPA_PLATFORM=offscreen bench/bench_gallery
// Unpaired: a floor doing the same work (the same album grid painted by hand with QPainter,
// compared pixel for pixel) is not written yet, so QtTest's time per run is printed alone, with no
// ratio.

#include "core/fonts.h"
#include "screens/gallery/gallery_rules.h"
#include "screens/gallery/gallery_views.h"
#include "support/loopback_backend.h"
#include "widgets/network_image.h"
#include "widgets/record_list_model.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>

using namespace qb;
using namespace qb::test;

class BenchGallery : public QObject
{
    Q_OBJECT

    LoopbackBackend m_server;
    JsonList m_photos;
    static constexpr int kPhotos = 500;
    static constexpr int kPictures = 20; // distinct pictures (what the shared cache holds at this size), each shown by 25 tiles

    GalleryGridView *makeGrid(RecordListModel *model)
    {
        auto *grid = new GalleryGridView([](int width) {
            return GridShape{.columns = gallery::photoColumns(width), .padding = gallery::kPhotoPadding,
                            .gap = gallery::kPhotoGap, .tileHeight = 0, .topPadding = gallery::kBannerTop};
        });
        grid->setItemDelegate(new PhotoTileDelegate(grid, true));
        grid->setModel(model);
        grid->resize(1280, 664);
        grid->show();
        return grid;
    }

private slots:
    void initTestCase()
    {
        loadAppFonts();
        // The source tree the benchmark was built from; QB_SOURCE_DIR names another one.
        const QString source = qEnvironmentVariable("QB_SOURCE_DIR");
        const QDir files(source.isEmpty() ? QStringLiteral(QB_GALLERY_PICTURES_DIR)
                                          : source + QStringLiteral("/tools/sample_backend/data/files/gallery"));
        QList<QByteArray> jpegs;
        for (const QString &name : files.entryList({QStringLiteral("*.jpg")})) {
            QFile f(files.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            jpegs << f.readAll();
        }
        QVERIFY(!jpegs.isEmpty());
        for (int i = 0; i < kPictures; ++i)
            m_server.on("GET", QStringLiteral("/p/%1.jpg").arg(i), CannedReply::text(jpegs[i % jpegs.size()], 200, "image/jpeg"));
        for (int i = 0; i < kPhotos; ++i) {
            const QString url = m_server.origin() + QStringLiteral("/p/%1.jpg").arg(i % kPictures);
            m_photos.push_back(Json{{"id", i + 1}, {"title", i % 3 ? "Photo " + std::to_string(i + 1) : ""}, {"image_url", url.toStdString()}});
        }
        auto &cache = NetworkImageCache::instance();
        for (int i = 0; i < kPictures; ++i)
            cache.load(QUrl(m_server.origin() + QStringLiteral("/p/%1.jpg").arg(i)));
        QVERIFY(QTest::qWaitFor([&] {
            for (int i = 0; i < kPictures; ++i)
                if (!cache.cached(QUrl(m_server.origin() + QStringLiteral("/p/%1.jpg").arg(i))))
                    return false;
            return true;
        }, 30000));
    }

    // From the records to the first frame of the window: model, layout and one paint.
    void firstPaint()
    {
        QBENCHMARK {
            RecordListModel model;
            model.setRecords(m_photos);
            GalleryGridView *grid = makeGrid(&model);
            const QPixmap frame = grid->grab();
            Q_UNUSED(frame);
            delete grid;
        }
    }

    // The whole album a screenful at a time: each step moves the scroll bar and paints.
    void scrollThrough()
    {
        RecordListModel model;
        model.setRecords(m_photos);
        GalleryGridView *grid = makeGrid(&model);
        grid->grab();
        QScrollBar *bar = grid->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QBENCHMARK {
            for (int y = 0; y <= bar->maximum(); y += grid->viewport()->height()) {
                bar->setValue(y);
                const QPixmap frame = grid->grab();
                Q_UNUSED(frame);
            }
        }
        delete grid;
    }
};

QTEST_MAIN(BenchGallery)
#include "bench_gallery.moc"
