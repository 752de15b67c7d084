/*
 * Writes a one-page PDF by hand around a single picture. writeImagePagePdf checks its arguments,
 * splits the picture into colour and alpha samples, compresses them, works out the placement and
 * passes numbered objects to a PdfFile, which notes the byte offset of each. The numbers are
 * reserved before anything is written, because objects refer to others that come later in the
 * file. a4PagePoints stands apart and gives callers a page size to pass in.
 */
#include "services/pdf/pdf_image_page.h"

#include <QLocale>
#include <QPageSize>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qb::pdf {

namespace {

// The picture's samples, row by row without padding: RGB, and the alpha channel when some
// pixel is not opaque.
struct Samples
{
    QByteArray rgb;
    QByteArray alpha; // empty: opaque
};

// Expects Format_RGBA8888, four bytes a pixel with alpha last: the alpha of pixel 2 is byte 11 of
// its line.
bool hasTransparentPixel(const QImage &rgba)
{
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar *line = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x) {
            if (line[x * 4 + 3] != 0xFF)
                return true;
        }
    }
    return false;
}

Samples samplesOf(const QImage &picture)
{
    const int width = picture.width();
    const int height = picture.height();
    Samples out;
    if (picture.hasAlphaChannel()) {
        // This format is not premultiplied, so the colours stay at full strength and the soft mask
        // alone applies the transparency.
        const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
        if (hasTransparentPixel(rgba)) {
            // Widening before the multiplication keeps large pictures out of int overflow: 30000 ×
            // 30000 × 3 is 2.7 billion, past the int limit.
            out.rgb.resize(qsizetype(width) * height * 3);
            out.alpha.resize(qsizetype(width) * height);
            char *rgb = out.rgb.data();
            char *alpha = out.alpha.data();
            for (int y = 0; y < height; ++y) {
                const uchar *line = rgba.constScanLine(y);
                for (int x = 0; x < width; ++x) {
                    *rgb++ = char(line[x * 4]);
                    *rgb++ = char(line[x * 4 + 1]);
                    *rgb++ = char(line[x * 4 + 2]);
                    *alpha++ = char(line[x * 4 + 3]);
                }
            }
            return out;
        }
    }
    // Also reached when an alpha channel exists but is opaque throughout; out.alpha then stays
    // empty and no mask is written.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const qsizetype rowBytes = qsizetype(width) * 3;
    out.rgb.resize(rowBytes * height);
    // Copied line by line because QImage pads lines to four bytes: a width of 5 has 15 bytes of
    // samples in a 16-byte line.
    for (int y = 0; y < height; ++y)
        std::copy_n(reinterpret_cast<const char *>(rgb.constScanLine(y)), rowBytes, out.rgb.data() + rowBytes * y);
    return out;
}

// A zlib stream, as /FlateDecode reads it (qCompress puts the length in four bytes before it).
QByteArray deflate(const QByteArray &raw)
{
    QByteArray packed = qCompress(raw, 6);
    if (packed.size() < 4)
        throw PdfError(QStringLiteral("The picture could not be compressed"));
    return packed.mid(4);
}

// A text string of the document's information: UTF-16BE with its byte-order mark, in hex.
QByteArray pdfTextString(const QString &text)
{
    QByteArray hex("<FEFF");
    // Setting bit 16 forces five hex digits, and dropping the first leaves four with their zeros:
    // "A" is 0x41, then 10041, then 0041. Characters beyond 16 bits are already surrogate pairs in
    // the QString.
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode() | 0x10000, 16).mid(1).toUpper();
    hex += '>';
    return hex;
}

// The file as it is written: objects numbered from 1, then the cross-reference table.
class PdfFile
{
public:
    PdfFile() { m_bytes = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"; }

    // Reserves an object number for an object written later.
    int reserve()
    {
        // The -1 holds the place until write() fills it in, so a reserved number must be written
        // before finish().
        m_offsets.push_back(-1);
        return int(m_offsets.size());
    }

    void write(int number, const QByteArray &dictionary, const QByteArray *stream = nullptr)
    {
        // The offset is taken before the object's header is appended, since the table must point
        // at the number itself. The caller's dictionary must already carry the stream's /Length.
        m_offsets[size_t(number - 1)] = m_bytes.size();
        m_bytes += QByteArray::number(number) + " 0 obj\n" + dictionary;
        if (stream) {
            m_bytes += "\nstream\n";
            m_bytes += *stream;
            // The line break before endstream is not part of the data and is not counted in
            // /Length.
            m_bytes += "\nendstream";
        }
        m_bytes += "\nendobj\n";
    }

    QByteArray finish(int catalog, int info)
    {
        const qsizetype xref = m_bytes.size();
        // Entry 0 heads the list of free objects, so seven objects give a count of 8. An entry
        // must be exactly 20 bytes, which is why a space precedes the line break.
        m_bytes += "xref\n0 " + QByteArray::number(qsizetype(m_offsets.size()) + 1) + "\n0000000000 65535 f \n";
        for (const qsizetype offset : m_offsets)
            m_bytes += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        m_bytes += "trailer\n<< /Size " + QByteArray::number(qsizetype(m_offsets.size()) + 1) + " /Root "
                   + QByteArray::number(catalog) + " 0 R";
        if (info > 0)
            m_bytes += " /Info " + QByteArray::number(info) + " 0 R";
        m_bytes += " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        // Moves the buffer out, so the PdfFile is used up after this call.
        return std::move(m_bytes);
    }

private:
    QByteArray m_bytes;
    // Index i holds the offset of object i + 1.
    std::vector<qsizetype> m_offsets;
};

QByteArray ref(int number)
{
    return QByteArray::number(number) + " 0 R";
}

// length is the compressed size. A mask of 0 means none, as reserve() starts at 1.
QByteArray imageDictionary(int width, int height, const char *colorSpace, qsizetype length, int mask)
{
    QByteArray dictionary = "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(width) + " /Height "
                            + QByteArray::number(height) + " /ColorSpace " + colorSpace
                            + " /BitsPerComponent 8 /Filter /FlateDecode";
    if (mask > 0)
        dictionary += " /SMask " + ref(mask);
    dictionary += " /Length " + QByteArray::number(length) + " >>";
    return dictionary;
}

} // namespace

QByteArray pdfReal(double value)
{
    // PDF has no notation for infinity or NaN.
    if (!std::isfinite(value))
        return "0";
    if (value == 0)
        return "0"; // no "-0"
    return QString::number(value, 'f', QLocale::FloatingPointShortest).toLatin1();
}

QSizeF a4PagePoints(QPageLayout::Orientation orientation)
{
    // QPageSize gives whole points; the page is 21.0 × 29.7 cm at 72 / 2.54 points a centimetre.
    constexpr double pointsPerCentimetre = 72.0 / 2.54;
    const QSizeF millimetres = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    const QSizeF upright(millimetres.width() / 10 * pointsPerCentimetre, millimetres.height() / 10 * pointsPerCentimetre);
    return orientation == QPageLayout::Landscape ? upright.transposed() : upright;
}

QByteArray writeImagePagePdf(const QImage &picture, const QSizeF &pageSize, const QString &title)
{
    if (picture.isNull())
        throw PdfError(QStringLiteral("There is no picture to write"));
    // The negated comparisons also turn away NaN, for which every ordering test is false.
    if (!(pageSize.width() > 0) || !(pageSize.height() > 0) || !std::isfinite(pageSize.width())
        || !std::isfinite(pageSize.height()))
        throw PdfError(QStringLiteral("The page has no size"));

    const Samples samples = samplesOf(picture);
    const QByteArray rgb = deflate(samples.rgb);
    const QByteArray alpha = samples.alpha.isEmpty() ? QByteArray() : deflate(samples.alpha);

    const double pageWidth = pageSize.width();
    const double pageHeight = pageSize.height();
    // The larger ratio leaves no part of the page bare. A 1000 × 1000 picture on a 600 × 800 page
    // has ratios 0.6 and 0.8; at 0.8 it is drawn 800 × 800 and starts at x = -100, so 100 points
    // are cut off on either side.
    const double scale = std::max(pageWidth / picture.width(), pageHeight / picture.height());
    const double drawnWidth = picture.width() * scale;
    const double drawnHeight = picture.height() * scale;
    const QByteArray box = "0 0 " + pdfReal(pageWidth) + ' ' + pdfReal(pageHeight);
    // The clip to the page box comes first, then cm stretches the unit square, in which PDF draws
    // an image, to the drawn size and position. q and Q confine both to this picture.
    const QByteArray content = "q\n" + box + " re W n\n" + pdfReal(drawnWidth) + " 0 0 " + pdfReal(drawnHeight) + ' '
                               + pdfReal((pageWidth - drawnWidth) / 2) + ' ' + pdfReal((pageHeight - drawnHeight) / 2)
                               + " cm\n/Im0 Do\nQ\n";

    PdfFile file;
    const int catalog = file.reserve();
    const int pages = file.reserve();
    const int page = file.reserve();
    const int contents = file.reserve();
    const int image = file.reserve();
    // Reserved only when needed, so info is object 7 with a mask and 6 without; the table has no
    // gap either way.
    const int mask = alpha.isEmpty() ? 0 : file.reserve();
    const int info = file.reserve();

    file.write(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " >>");
    file.write(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    file.write(page, "<< /Type /Page /Parent " + ref(pages) + " /MediaBox [" + box + "] /Resources << /XObject << /Im0 "
                         + ref(image) + " >> >> /Contents " + ref(contents) + " >>");
    file.write(contents, "<< /Length " + QByteArray::number(content.size()) + " >>", &content);
    file.write(image, imageDictionary(picture.width(), picture.height(), "/DeviceRGB", rgb.size(), mask), &rgb);
    if (mask > 0)
        file.write(mask, imageDictionary(picture.width(), picture.height(), "/DeviceGray", alpha.size(), 0), &alpha);
    QByteArray information = "<< /Creator " + pdfTextString(QStringLiteral("Quillbury")) + " /Producer "
                             + pdfTextString(QStringLiteral("Quillbury"));
    if (!title.isEmpty())
        information += " /Title " + pdfTextString(title);
    information += " >>";
    file.write(info, information);
    return file.finish(catalog, info);
}

} // namespace qb::pdf
