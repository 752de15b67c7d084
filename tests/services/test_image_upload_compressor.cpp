/*
 * Checks how pictures are shrunk before upload, by writing generated files to disk and handing
 * their paths to the compressor. A data row names the kind of content, its pixel size and an
 * optional padded byte size, and says whether a new file should come back. The test then reads the
 * returned path: either it is the original and no copy is left, or it is a smaller JPEG in the
 * private temp folder. That folder is emptied before every test and row, so leftovers can be
 * counted. The remaining tests cover a missing file, target names, folder permissions and the
 * choice of paths by extension.
 */
#include "services/image_upload_compressor.h"
#include "core/private_temp.h"
#include "support/await.h"
#include "support/environment.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace qb;

namespace {

// A picture of coloured blocks (blockSize 1 gives per-pixel noise, which JPEG cannot shrink).
QImage blocks(int w, int h, int blockSize, bool transparent = false)
{
    QImage image(w, h, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The fixed seed gives the same pixels on every run, so encoded sizes do not vary by chance
    // from run to run.
    QRandomGenerator random(42);
    // Rounds up so that a partial block at the right edge still has a colour: a width of 41 with
    // blocks of 5 needs 9 columns, since x = 40 reads row[8].
    const int columns = (w + blockSize - 1) / blockSize;
    std::vector<QRgb> row(columns);
    for (int y = 0; y < h; ++y) {
        // Colours are drawn only on the first line of a block row and reused for the lines below
        // it, which makes the blocks as tall as they are wide.
        if (y % blockSize == 0) {
            for (int c = 0; c < columns; ++c) {
                // Clear and opaque blocks alternate like a chessboard: column 1 of block row 0 is
                // clear, column 1 of block row 1 is opaque.
                const int alpha = transparent && ((c + y / blockSize) % 2) ? 0 : 255;
                row[c] = qRgba(random.bounded(256), random.bounded(256), random.bounded(256), alpha);
            }
        }
        // Both formats chosen above store 32 bits per pixel, so a line can be written as an array
        // of QRgb.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = row[x / blockSize];
    }
    return image;
}

enum class Content { jpeg, lowQualityNoiseJpeg, png, transparentPng, bmp, notAPicture };

// Writes the file and, when padTo > 0, pads it with zeros to exactly that many bytes.
void writeFile(const QString &path, Content content, QSize size, qint64 padTo)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    switch (content) {
    case Content::jpeg: blocks(size.width(), size.height(), 5).save(&buffer, "JPEG", 90); break;
    case Content::lowQualityNoiseJpeg: blocks(size.width(), size.height(), 1).save(&buffer, "JPEG", 3); break;
    case Content::png: blocks(size.width(), size.height(), 2).save(&buffer, "PNG"); break;
    case Content::transparentPng: blocks(size.width(), size.height(), 2, true).save(&buffer, "PNG"); break;
    case Content::bmp: blocks(size.width(), size.height(), 16).save(&buffer, "BMP"); break;
    case Content::notAPicture:
        bytes = QByteArray(40'000, 'x');
        break;
    }
    QVERIFY2(padTo == 0 || bytes.size() <= padTo, "the picture is larger than the size to pad to");
    // The zeros follow the JPEG's end marker, so they change the byte count while the picture
    // stays readable.
    if (padTo > 0)
        bytes.append(QByteArray(padTo - bytes.size(), '\0'));
    // The file is closed and flushed when this object goes out of scope, so the caller can read
    // its full size at once.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// The source folder lives as long as the test object, so rows share it; a row that reuses a name
// such as small.jpg overwrites the earlier file.
class ImageUploadCompressorTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Also gives 0 when the folder holds no files or has been removed.
    int copiesLeft() const
    {
        return QDir(privateTempFolder()).entryList(QDir::Files).size();
    }

private slots:
    void init()
    {
        QDir(privateTempFolder()).removeRecursively();
    }

    void compress_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("content");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qint64>("padTo");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QSize>("expectedSize");

        // The enum travels through the table as an int, which needs no metatype registration;
        // compress() casts it back.
        const auto c = [](Content v) { return int(v); };
        QTest::newRow("10,239 bytes left alone") << "small.jpg" << c(Content::jpeg) << QSize(40, 40) << qint64(10'239) << false << QSize();
        QTest::newRow("10,240 bytes re-encoded") << "small.jpg" << c(Content::jpeg) << QSize(40, 40) << qint64(10'240) << true << QSize(40, 40);
        // The longer side comes down to 1600: 1600 / 4000 = 0.4, and 3000 * 0.4 = 1200.
        QTest::newRow("4000x3000 landscape") << "trip.JPG" << c(Content::jpeg) << QSize(4000, 3000) << qint64(0) << true << QSize(1600, 1200);
        QTest::newRow("3000x4000 portrait") << "portrait.jpeg" << c(Content::jpeg) << QSize(3000, 4000) << qint64(0) << true << QSize(1200, 1600);
        QTest::newRow("1600x1600 keeps its size") << "square.png" << c(Content::png) << QSize(1600, 1600) << qint64(0) << true << QSize(1600, 1600);
        QTest::newRow("transparent PNG becomes JPEG") << "logo.png" << c(Content::transparentPng) << QSize(600, 400) << qint64(0) << true << QSize(600, 400);
        QTest::newRow("copy not smaller is not used") << "grainy.jpg" << c(Content::lowQualityNoiseJpeg) << QSize(700, 700) << qint64(0) << false << QSize();
        QTest::newRow("bmp passes unchanged") << "scan.bmp" << c(Content::bmp) << QSize(2000, 2000) << qint64(0) << false << QSize();
        // Pictures of this kind and size are otherwise replaced, so the marker in the name is what
        // keeps this one as it is.
        QTest::newRow("already compressed") << "photo_compressed_1700000000000000.jpg" << c(Content::jpeg) << QSize(3000, 2000) << qint64(0) << false << QSize();
        QTest::newRow("png that holds no picture") << "broken.png" << c(Content::notAPicture) << QSize() << qint64(0) << false << QSize();
    }
    void compress()
    {
        QFETCH(QString, name);
        QFETCH(int, content);
        QFETCH(QSize, size);
        QFETCH(qint64, padTo);
        QFETCH(bool, replaced);
        QFETCH(QSize, expectedSize);

        const QString path = dir.filePath(name);
        writeFile(path, Content(content), size, padTo);
        const qint64 originalSize = QFileInfo(path).size();
        // Keeps the rows meaningful: apart from the 10,239 byte row, a file must be above the size
        // limit, or it would come back unchanged for its size alone.
        QVERIFY(originalSize > ImageUploadCompressor::kLargestUntouchedBytes || padTo == 10'239);

        const QString result = test::awaitTask(ImageUploadCompressor::compressForUpload(path), 60'000);
        if (!replaced) {
            QCOMPARE(result, path);
            QCOMPARE(copiesLeft(), 0);
            return;
        }
        QVERIFY(result != path);
        QCOMPARE(QFileInfo(result).absolutePath(), QFileInfo(privateTempFolder()).absoluteFilePath());
        QVERIFY(QFileInfo(result).fileName().contains(QLatin1String("_compressed_")));
        QVERIFY(QFileInfo(result).size() < originalSize);
        QImageReader reader(result);
        // A PNG source must come out as JPEG too, so the format is checked through the reader and
        // not by the file name.
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), expectedSize);
        // An already compressed copy is never compressed again.
        QCOMPARE(test::awaitTask(ImageUploadCompressor::compressForUpload(result)), result);
    }

    void missingFileIsReturned()
    {
        const QString path = dir.filePath(QStringLiteral("gone.jpg"));
        QCOMPARE(test::awaitTask(ImageUploadCompressor::compressForUpload(path)), path);
    }

    void targetPathCleansTheStem()
    {
        const QString target = ImageUploadCompressor::targetPath(dir.filePath(QStringLiteral("Class photo (2024).final.PNG")));
        const QString name = QFileInfo(target).fileName();
        // The space, brackets and inner dot become underscores, with neighbours such as ")."
        // merged into one, and the old extension is dropped.
        QVERIFY2(name.startsWith(QLatin1String("Class_photo_2024_final_compressed_")), qPrintable(name));
        QVERIFY(name.endsWith(QLatin1String(".jpg")));
        QCOMPARE(QFileInfo(target).absolutePath(), QFileInfo(privateTempFolder()).absoluteFilePath());
        QCOMPARE(target, QDir::toNativeSeparators(target));
    }

    void privateFolderIsOwnerOnly()
    {
        // init() has just removed the folder, so this call has to create it again with the right
        // permissions.
        const QFileInfo info(privateTempFolder());
        QVERIFY(info.isDir());
        // The mask drops the owner's bits, so an empty result means that group and others have no
        // access.
        QCOMPARE(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                       | QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
    }

    void isImagePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("image");
        QTest::newRow("jpg") << "a.jpg" << true;
        QTest::newRow("JPEG upper") << "A.JPEG" << true;
        QTest::newRow("png") << "a.png" << true;
        QTest::newRow("webp") << "a.webp" << true;
        QTest::newRow("gif") << "a.gif" << false;
        QTest::newRow("tiff") << "a.tiff" << false;
        QTest::newRow("pdf") << "a.pdf" << false;
        // Only the last part of the path counts, and "readme" has no extension.
        QTest::newRow("jpg in folder name") << "photos.jpg/readme" << false;
    }
    void isImagePath()
    {
        QFETCH(QString, path);
        QFETCH(bool, image);
        QCOMPARE(ImageUploadCompressor::isImagePath(path), image);
    }
};

QB_TEST_MAIN(ImageUploadCompressorTest)
#include "test_image_upload_compressor.moc"
