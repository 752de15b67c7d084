// Writes an image's pixels as they are drawn (32-bit premultiplied ARGB, rows top to bottom),
// after a header of "QBPX" and the width and height as 32-bit little-endian numbers:
//   quillbury-image-pixels <image> <output>
// The splash reads its logo so before the first frame, with no image decoder to load.

#include <QFile>
#include <QImage>
#include <QtEndian>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: quillbury-image-pixels <image> <output>\n", stderr);
        return 2;
    }
    const QImage image = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        std::fprintf(stderr, "quillbury-image-pixels: cannot read %s\n", argv[1]);
        return 1;
    }
    QByteArray bytes("QBPX");
    char number[4];
    qToLittleEndian<quint32>(quint32(image.width()), number);
    bytes.append(number, 4);
    qToLittleEndian<quint32>(quint32(image.height()), number);
    bytes.append(number, 4);
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(image.constScanLine(y)), image.width() * 4);
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "quillbury-image-pixels: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
