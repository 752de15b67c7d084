// The QR element: a painted code reads back (with zbar) as exactly its text, fills the square
// inside the 10-unit margin with modules that are not snapped to whole pixels, and a text too
// long for the largest version gives the grey "could not be generated" box.
#include "widgets/qr_code_widget.h"

#include <zbar.h>

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace qb;
using namespace zbar;

namespace {

// Every QR code zbar finds in the picture, as raw bytes.
QList<QByteArray> decode(const QImage &picture)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    pixels.reserve(grey.width() * grey.height());
    for (int y = 0; y < grey.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(grey.constScanLine(y)), grey.width());

    zbar_image_scanner_t *scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    zbar_image_t *image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(grey.width()), static_cast<unsigned>(grey.height()));
    zbar_image_set_data(image, pixels.constData(), static_cast<unsigned long>(pixels.size()), nullptr);
    QList<QByteArray> found;
    if (zbar_scan_image(scanner, image) > 0) {
        for (const zbar_symbol_t *symbol = zbar_image_first_symbol(image); symbol; symbol = zbar_symbol_next(symbol))
            found << QByteArray(zbar_symbol_get_data(symbol), static_cast<qsizetype>(zbar_symbol_get_data_length(symbol)));
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return found;
}

// The widget as it shows, on a white page with room around it.
QImage paint(QrCodeWidget &widget)
{
    const int pad = 20;
    QImage page(widget.size() + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawPixmap(pad, pad, widget.grab());
    painter.end();
    return page;
}

bool darkAt(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

} // namespace

class QrCodeWidgetTest : public QObject
{
    Q_OBJECT

private slots:
    void decodesToItsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("side");
        const QString link = QStringLiteral("upi://pay?pa=greenfield.fees@okaxis&pn=Greenfield%20Public%20School&am=4500.00&cu=INR"
                                            "&tn=Fee%20-%20Aarav%20Sharma");
        QTest::newRow("a UPI link at 190") << link << 190;
        QTest::newRow("one character") << QStringLiteral("A") << 190;
        QTest::newRow("text outside ASCII, as UTF-8 bytes") << QStringLiteral("शुल्क ₹ Zoë") << 190;
        QTest::newRow("a long text on a larger card") << QStringLiteral("x").repeated(300) << 400;
    }
    void decodesToItsText()
    {
        QFETCH(QString, text);
        QFETCH(int, side);
        QrCodeWidget widget(text, side);
        QVERIFY(widget.isEncoded());
        QCOMPARE(widget.size(), QSize(side, side));
        const QList<QByteArray> found = decode(paint(widget));
        QCOMPARE(found, QList<QByteArray>{text.toUtf8()});
    }

    // The smallest version that holds the bytes at level M: 14 bytes fit version 1, 15 do not.
    void smallestVersion_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("version");
        QTest::newRow("version 1 full") << 14 << 1;
        QTest::newRow("one byte more") << 15 << 2;
        QTest::newRow("version 40 full") << 2331 << 40;
    }
    void smallestVersion()
    {
        QFETCH(int, bytes);
        QFETCH(int, version);
        const auto code = QrPainter::encode(QStringLiteral("a").repeated(bytes));
        QVERIFY(code.has_value());
        QCOMPARE(code->version(), version);
        QCOMPARE(code->modules(), 17 + 4 * version);
    }

    // The code fills 170 of 190 from the margin on, each module 170 / n across: the top-left
    // finder's top row is 7 modules long and the top-right finder ends at the far margin.
    void fillsTheSquareInsideTheMargin()
    {
        QrCodeWidget widget(QStringLiteral("https://example.test/pay"), 190); // version 2: 25 modules of 6.8
        QCOMPARE(widget.code()->modules(), 25);
        const QImage picture = widget.grab().toImage();
        const int y = 10 + 3; // inside the finders' top row
        QVERIFY(!darkAt(picture, 9, y));
        QVERIFY(darkAt(picture, 10, y));
        int run = 0;
        while (darkAt(picture, 10 + run, y))
            ++run;
        QVERIFY2(run == 47 || run == 48, qPrintable(QString::number(run))); // 7 × 6.8 = 47.6, neither 42 nor 49
        QVERIFY(darkAt(picture, 179, y));
        QVERIFY(!darkAt(picture, 180, y));
        QVERIFY(darkAt(picture, y, 179));
        QVERIFY(!darkAt(picture, y, 180));
    }

    void tooLongGivesTheGreyBox()
    {
        QrCodeWidget widget(QStringLiteral("a").repeated(2332), 190);
        QVERIFY(!widget.isEncoded());
        QCOMPARE(QrCodeWidget::failureText(), QStringLiteral("QR Code could not be generated"));
        const QImage picture = widget.grab().toImage();
        const QColor corner = picture.pixelColor(3, 3);
        QVERIFY2(corner.lightness() > 200 && corner.lightness() < 250, qPrintable(corner.name())); // light grey, not white
        QVERIFY(decode(paint(widget)).isEmpty());
        // A text that fits again draws a code.
        widget.setData(QStringLiteral("fits"));
        QVERIFY(widget.isEncoded());
        QCOMPARE(decode(paint(widget)), QList<QByteArray>{"fits"});
    }
};

QTEST_MAIN(QrCodeWidgetTest)
#include "test_qr_code_widget.moc"
