// The principal's signature: the clean-up over small generated PNG and JPEG pictures (cropping
// to the ink plus 12 pixels, keying a dark opaque corner, keeping a white one, no ink, a JPEG
// byte for byte, bytes that are no image), and the copy kept in the preferences.
#include "platform/platform.h"
#include "screens/documents/certificate_signature.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/images.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

using namespace qb;
using namespace qb::documents;
using namespace qb::test;

namespace {

// A picture of size filled with ground, with a block of ink.
QImage picture(QSize size, QColor ground, QRect ink, QColor inkColor = Qt::black)
{
    // This format stores alpha unpremultiplied, so faint and fully transparent colours keep their
    // exact channels for the threshold rows.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(ground);
    // QRect's bottom() and right() are the last pixels inside, hence <=. For an empty rectangle
    // they lie before the top and left, so nothing is painted and the ground stays plain. The ink
    // replaces pixels; it is not blended over them.
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x)
            image.setPixelColor(x, y, inkColor);
    return image;
}

} // namespace

// Two separate parts are tested: the clean-up, which turns bytes into bytes with no stored state,
// and the saved copy, which lives under two preference keys. The fake platform is installed before
// each test, so a row like "nothing stored" does not see what an earlier row saved.
class TestCertificateSignature : public QObject
{
    Q_OBJECT

private slots:
    void init() { installFakePlatform(); }

    void cleanUp_data()
    {
        QTest::addColumn<QImage>("input");
        QTest::addColumn<QSize>("size");     // of the result
        QTest::addColumn<QPoint>("inkAt");   // where the ink's top-left pixel lands
        QTest::addColumn<QPoint>("clearAt"); // a pixel that must be transparent white (-1: none)
        QTest::addColumn<QPoint>("keptAt");  // a pixel that must keep its colour (-1: none)
        const QColor clear(0, 0, 0, 0);
        // Twelve pixels are added on both sides: 30 + 24 = 54 wide and 10 + 24 = 34 high, which
        // puts the ink at (12, 12).
        QTest::newRow("transparent ground: ink plus 12")
            << picture({200, 100}, clear, QRect(50, 40, 30, 10)) << QSize(54, 34) << QPoint(12, 12) << QPoint(0, 0)
            << QPoint(-1, -1);
        // The ink spans x 5 to 94 and y 50 to 57. The margin would reach -7 and 106 across, so the
        // full width of 100 is kept; downwards it runs from 38 to the last row, 59, which is 22
        // rows.
        QTest::newRow("clamped at the edges")
            << picture({100, 60}, clear, QRect(5, 50, 90, 8)) << QSize(100, 22) << QPoint(5, 12) << QPoint(0, 0)
            << QPoint(-1, -1);
        // A black corner (alpha 255, channels < 24) keys pixels within 18 of it with alpha >= 220;
        // a near-black pixel of alpha 200 stays, and so extends the ink box.
        QImage dark = picture({120, 80}, QColor(10, 10, 10), QRect(40, 30, 20, 10), Qt::white);
        // Alpha 200 is below 220, so this pixel survives and stretches the box to x 40 to 100, y
        // 30 to 70. With the margin that is x 28 to 112 and y 18 to 79 (clamped), so 85 x 62, and
        // the pixel lands at (72, 52).
        dark.setPixelColor(100, 70, QColor(20, 20, 20, 200));
        // 28 - 10 is exactly 18, the last distance that is still keyed. If it stayed, the box
        // would begin near the left edge and the expected size would be wrong.
        dark.setPixelColor(5, 5, QColor(28, 28, 28)); // within 18: keyed
        QTest::newRow("dark opaque corner keyed") << dark << QSize(85, 62) << QPoint(12, 12) << QPoint(0, 0) << QPoint(72, 52);
        QImage near = picture({60, 40}, QColor(10, 10, 10), QRect(20, 20, 5, 5), Qt::white);
        // As ink at the far left it pulls the box to x 0 to 24, y 20 to 39. The margin makes that
        // x 0 to 36 and y 8 to 39, so 37 x 32, and the pixel moves from (0, 39) to (0, 31).
        near.setPixelColor(0, 39, QColor(29, 10, 10)); // red 19 away: not keyed, ink
        QTest::newRow("19 away is ink") << near << QSize(37, 32) << QPoint(20, 12) << QPoint(36, 0)
                                        << QPoint(0, 31);
        // A white corner starts no keying, so the opaque ground itself counts as ink and the box
        // is the whole picture.
        QTest::newRow("white opaque corner keeps its size")
            << picture({80, 50}, Qt::white, QRect(30, 20, 10, 5)) << QSize(80, 50) << QPoint(30, 20) << QPoint(-1, -1)
            << QPoint(0, 0);
        // Keying needs a fully opaque corner. At alpha 240 the black ground stays, counts as ink
        // and leaves nothing to crop.
        QTest::newRow("a corner of alpha 240 is not keyed")
            << picture({40, 30}, QColor(0, 0, 0, 240), QRect(10, 10, 5, 5), Qt::white) << QSize(40, 30) << QPoint(10, 10)
            << QPoint(-1, -1) << QPoint(0, 0);
        // A ground of alpha 5 is too faint to be ink, so there is no box to crop to. The three
        // points are all -1, which leaves the size as the thing checked.
        QTest::newRow("no ink: uncropped")
            << picture({70, 30}, QColor(0, 0, 0, 5), QRect(0, 0, 0, 0), QColor(0, 0, 0, 8)) << QSize(70, 30) << QPoint(-1, -1)
            << QPoint(-1, -1) << QPoint(-1, -1);
    }
    void cleanUp()
    {
        QFETCH(QImage, input);
        QFETCH(QSize, size);
        QFETCH(QPoint, inkAt);
        QFETCH(QPoint, clearAt);
        QFETCH(QPoint, keptAt);
        // PNG keeps the alpha channel, which the clean-up depends on; see usedAsPicked() for
        // pictures that have none.
        const QByteArray png = encodedBytes(input, "PNG");
        const QByteArray out = prepareSignatureForCertificate(png);
        QVERIFY(out.startsWith("\x89PNG"));
        const QImage result = QImage::fromData(out).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(result.size(), size);
        // A negative x means that the row has no such point, and asking the image for a pixel
        // outside it would be an error.
        if (inkAt.x() >= 0)
            QVERIFY(qAlpha(result.pixel(inkAt)) > 8);
        // Transparent pixels must be white as well as clear. The input's clear ground is
        // transparent black, so the colour has to be rewritten even where the alpha was already 0.
        if (clearAt.x() >= 0)
            QCOMPARE(result.pixel(clearAt), qRgba(255, 255, 255, 0));
        // Keying would have set the alpha to 0, so a remaining alpha shows that the pixel was left
        // in.
        if (keptAt.x() >= 0)
            QVERIFY(qAlpha(result.pixel(keptAt)) > 0);
    }

    // These pictures have the black opaque corner that would be keyed if there were an alpha
    // channel, so unchanged bytes prove that they were passed by.
    void usedAsPicked_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a JPEG (no alpha)") << encodedBytes(picture({60, 40}, Qt::black, QRect(10, 10, 5, 5), Qt::white), "JPEG");
        // RGB32 has no alpha, so the PNG is written without that channel, although the file type
        // is one that could carry it.
        QTest::newRow("a PNG without alpha")
            << encodedBytes(picture({60, 40}, Qt::black, QRect(10, 10, 5, 5), Qt::white).convertToFormat(QImage::Format_RGB32), "PNG");
        QTest::newRow("not an image") << QByteArray("%PDF-1.4 not a picture");
        QTest::newRow("nothing") << QByteArray();
    }
    void usedAsPicked()
    {
        QFETCH(QByteArray, bytes);
        // Bytes are compared, not pixels, so even a harmless re-encoding fails.
        QCOMPARE(prepareSignatureForCertificate(bytes), bytes);
    }

    void readable()
    {
        QVERIFY(isReadableImage(encodedBytes(picture({4, 4}, Qt::red, QRect()), "PNG")));
        // The bytes begin like a GIF, so a check of the signature alone would accept them; the
        // data has to decode.
        QVERIFY(!isReadableImage(QByteArray("GIF89a but not really")));
        QVERIFY(!isReadableImage({}));
    }

    // An invalid QVariant means that the key is not written at all. The rows that load share one
    // stored text because preferences() compares the result with one fixed value.
    void preferences_data()
    {
        QTest::addColumn<QVariant>("bytes"); // stored text (invalid: missing)
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("label");
        QTest::newRow("both") << QVariant(QStringLiteral("aGVsbG8=")) << QVariant(QStringLiteral("sign.png")) << true
                              << "sign.png";
        // The name is optional: without it the bytes still load, under a general label.
        QTest::newRow("name missing") << QVariant(QStringLiteral("aGVsbG8=")) << QVariant() << true << "Saved signature";
        // A name without bytes is not a saved signature.
        QTest::newRow("nothing stored") << QVariant() << QVariant(QStringLiteral("sign.png")) << false << "";
        QTest::newRow("empty text") << QVariant(QString()) << QVariant() << false << "";
        // Qt's default Base64 decoding skips illegal characters, so refusing this text takes a
        // strict decode.
        QTest::newRow("not Base64") << QVariant(QStringLiteral("@@not base64@@")) << QVariant() << false << "";
    }
    void preferences()
    {
        QFETCH(QVariant, bytes);
        QFETCH(QVariant, name);
        QFETCH(bool, loaded);
        QFETCH(QString, label);
        if (bytes.isValid())
            platform::preferences().setValue(kSignatureBytesKey, bytes);
        if (name.isValid())
            platform::preferences().setValue(kSignatureNameKey, name);
        const std::optional<SavedSignature> saved = loadSavedSignature();
        QCOMPARE(saved.has_value(), loaded);
        // Loading has no side effect on failure: a text that cannot be used is refused but not
        // deleted.
        if (!loaded) {
            // The stored values stay as they were.
            QCOMPARE(platform::preferences().value(kSignatureBytesKey).has_value(), bytes.isValid());
            return;
        }
        QCOMPARE(saved->bytes, QByteArray("hello"));
        QCOMPARE(saved->label, label);
    }

    void storeAndClear()
    {
        const QByteArray bytes = encodedBytes(picture({8, 8}, Qt::blue, QRect()), "PNG");
        storeSignature(bytes, QStringLiteral("principal.png"));
        // Checks the stored form itself, so that a change made to both storing and loading cannot
        // pass unnoticed and orphan signatures already saved.
        QCOMPARE(platform::preferences().string(kSignatureBytesKey), std::optional<QString>(QString::fromLatin1(bytes.toBase64())));
        const std::optional<SavedSignature> saved = loadSavedSignature();
        QVERIFY(saved);
        QCOMPARE(saved->bytes, bytes);
        QCOMPARE(saved->label, QStringLiteral("principal.png"));
        // Both keys have to go. A name left behind would not load by itself, but would label a
        // later signature stored without one.
        clearSavedSignature();
        QVERIFY(!platform::preferences().value(kSignatureBytesKey));
        QVERIFY(!platform::preferences().value(kSignatureNameKey));
        QVERIFY(!loadSavedSignature());
    }
};

QB_TEST_MAIN(TestCertificateSignature)
#include "test_certificate_signature.moc"
