// A PDF page holding one picture, read back with poppler: the page box as written, the one
// lossless picture (and its soft mask), no text, and the picture covering the page, centred.
#include "services/pdf/pdf_image_page.h"
#include "support/environment.h"
#include "support/pdf_tools.h"

#include <QPainter>
#include <QTemporaryDir>

using namespace qb;

namespace {

// Three upright bands, red | green | blue, each a third of the width.
QImage bands(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, width / 3, height), Qt::red);
    painter.fillRect(QRect(width / 3, 0, width - 2 * (width / 3), height), Qt::green);
    painter.fillRect(QRect(width - width / 3, 0, width / 3, height), Qt::blue);
    return image;
}

bool near(QRgb pixel, const QColor &expected)
{
    return qAbs(qRed(pixel) - expected.red()) < 16 && qAbs(qGreen(pixel) - expected.green()) < 16
           && qAbs(qBlue(pixel) - expected.blue()) < 16;
}

} // namespace

class TestPdfImagePage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString written(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        if (!test::writeBytes(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // The page as poppler draws it, one pixel per point.
    QImage rendered(const QString &path)
    {
        const QString stem = path + QStringLiteral("-page");
        test::runPdfTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                                                      QStringLiteral("-singlefile"), path, stem});
        return QImage(stem + QStringLiteral(".png"));
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void pageBoxAndPictureReadBack_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<QStringList>("kinds");

        const QStringList opaque{QStringLiteral("image")};
        const QStringList masked{QStringLiteral("image"), QStringLiteral("smask")};
        QTest::newRow("A4 landscape") << pdf::a4PagePoints(QPageLayout::Landscape)
                                      << QStringLiteral("0 0 841.8897637795275 595.275590551181") << QSize(2526, 1785)
                                      << false << opaque;
        QTest::newRow("A4 portrait") << pdf::a4PagePoints(QPageLayout::Portrait)
                                     << QStringLiteral("0 0 595.275590551181 841.8897637795275") << QSize(1785, 2526)
                                     << false << opaque;
        QTest::newRow("card, transparent corners") << QSizeF(242.65, 153) << QStringLiteral("0 0 242.65 153")
                                                   << QSize(485, 306) << true << masked;
        // An alpha channel whose pixels are all opaque needs no mask.
        QTest::newRow("alpha channel, all opaque") << QSizeF(842, 595) << QStringLiteral("0 0 842 595") << QSize(421, 298)
                                                   << false << opaque;
    }
    void pageBoxAndPictureReadBack()
    {
        QFETCH(QSizeF, page);
        QFETCH(QString, box);
        QFETCH(QSize, pixels);
        QFETCH(bool, transparent);
        QFETCH(QStringList, kinds);

        QImage picture = bands(pixels.width(), pixels.height(), QImage::Format_ARGB32_Premultiplied);
        if (transparent) {
            QPainter painter(&picture);
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            painter.fillRect(QRect(0, 0, 20, 20), Qt::transparent);
        }
        const QByteArray bytes = pdf::writeImagePagePdf(picture, page, QStringLiteral("Certificate – Asha"));
        QCOMPARE(test::pdfMediaBoxes(bytes), QStringList{box});
        const QString path = written(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".pdf"), bytes);

        const test::PdfFacts facts = test::pdfInfo(path);
        QCOMPARE(facts.pages, 1);
        QCOMPARE(facts.title, QStringLiteral("Certificate – Asha"));
        const QList<test::PdfImage> images = test::pdfImages(path);
        QCOMPARE(images.size(), kinds.size());
        for (int i = 0; i < images.size(); ++i) {
            QCOMPARE(images.at(i).type, kinds.at(i));
            QCOMPARE(QSize(images.at(i).width, images.at(i).height), pixels);
            QCOMPARE(images.at(i).encoding, QStringLiteral("image")); // Flate: lossless
            QCOMPARE(images.at(i).bitsPerComponent, 8);
        }
        QCOMPARE(images.first().color, QStringLiteral("rgb"));
        QVERIFY(test::pdfText(path).trimmed().isEmpty());
    }

    // A picture of another shape than the page covers it: scaled by the larger ratio, centred,
    // the overflow cut off on both sides alike.
    void pictureCoversThePageCentred_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QList<QPoint>>("greenAt");
        QTest::addColumn<QList<QPoint>>("redAt");

        // Three times as wide as the square page: only the green middle third shows.
        QTest::newRow("wide picture, square page")
            << QSize(300, 100) << QSizeF(200, 200) << QList<QPoint>{{2, 2}, {197, 2}, {100, 100}, {2, 197}, {197, 197}}
            << QList<QPoint>{};
        // Same shape, smaller: scaled up, all three bands show.
        QTest::newRow("small picture, same shape")
            << QSize(60, 20) << QSizeF(300, 100) << QList<QPoint>{{150, 50}} << QList<QPoint>{{10, 50}};
        // Taller than the page: scaled to the width, the bands keep their places.
        QTest::newRow("tall picture") << QSize(90, 300) << QSizeF(300, 100) << QList<QPoint>{{150, 2}, {150, 97}}
                                      << QList<QPoint>{{50, 50}};
    }
    void pictureCoversThePageCentred()
    {
        QFETCH(QSize, pixels);
        QFETCH(QSizeF, page);
        QFETCH(QList<QPoint>, greenAt);
        QFETCH(QList<QPoint>, redAt);

        const QString path = written(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".pdf"),
                                     pdf::writeImagePagePdf(bands(pixels.width(), pixels.height()), page));
        const QImage shown = rendered(path);
        QCOMPARE(shown.size(), page.toSize());
        for (const QPoint &at : greenAt)
            QVERIFY2(near(shown.pixel(at), Qt::green), qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
        for (const QPoint &at : redAt)
            QVERIFY2(near(shown.pixel(at), Qt::red), qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
    }

    // Transparent pixels stay transparent: poppler shows the paper through them.
    void softMaskShowsThePaper()
    {
        QImage picture(100, 100, QImage::Format_ARGB32);
        picture.fill(QColor(0, 0, 255));
        QPainter painter(&picture);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(0, 0, 50, 100), Qt::transparent);
        painter.end();
        const QImage shown = rendered(written(QStringLiteral("mask.pdf"), pdf::writeImagePagePdf(picture, QSizeF(100, 100))));
        QVERIFY(near(shown.pixel(20, 50), Qt::white));
        QVERIFY(near(shown.pixel(80, 50), Qt::blue));
    }

    void refusals_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QSizeF>("page");
        QTest::newRow("null picture") << QImage() << QSizeF(100, 100);
        QTest::newRow("page without width") << bands(30, 30) << QSizeF(0, 100);
        QTest::newRow("negative page") << bands(30, 30) << QSizeF(100, -5);
        QTest::newRow("page of NaN") << bands(30, 30) << QSizeF(qQNaN(), 100);
    }
    void refusals()
    {
        QFETCH(QImage, picture);
        QFETCH(QSizeF, page);
        QVERIFY_THROWS_EXCEPTION(pdf::PdfError, pdf::writeImagePagePdf(picture, page));
    }

    void reals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("A4 height") << 29.7 * (72.0 / 2.54) << QByteArray("841.8897637795275");
        QTest::newRow("A4 width") << 21.0 * (72.0 / 2.54) << QByteArray("595.275590551181");
        QTest::newRow("whole") << 12.0 << QByteArray("12");
        QTest::newRow("negative zero") << -0.0 << QByteArray("0");
        QTest::newRow("negative") << -21.5 << QByteArray("-21.5");
        QTest::newRow("tiny, no exponent") << 1e-7 << QByteArray("0.0000001");
        QTest::newRow("infinite") << qInf() << QByteArray("0");
    }
    void reals()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, text);
        QCOMPARE(pdf::pdfReal(value), text);
    }
};

QB_TEST_MAIN(TestPdfImagePage)
#include "test_pdf_image_page.moc"
