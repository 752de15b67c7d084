/*
 * Names, encodes and writes certificate files. A caller makes a name, encodes the painted page to
 * JPEG or PDF bytes and hands both to the writer, which returns the path; failures found here are
 * thrown as CertificateFileError. No state is kept between calls but one constant pattern.
 */
#include "screens/documents/certificate_files.h"

#include "core/file_write.h"
#include "services/pdf/pdf_image_page.h"
#include "widgets/attachment_actions.h"
#include "widgets/shared_pictures.h"

#include <QDir>
#include <QPainter>
#include <QRegularExpression>

namespace qb::documents {

QString certificateFileStamp(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QString safeCertificateFileName(const QString &text)
{
    const QString cleaned = AttachmentActions::cleanFileName(text);
    return cleaned.isEmpty() ? QStringLiteral("certificate") : cleaned;
}

QString studioCertificateFileName(const QString &kind, const QString &studentName, const QString &extension,
                                  const QDateTime &moment)
{
    return safeCertificateFileName(kind) + u'_' + safeCertificateFileName(studentName) + u'_' +
           certificateFileStamp(moment) + u'.' + extension;
}

QString redrawnCertificateFileName(const QString &title, const QString &extension, const QDateTime &moment)
{
    // Built on the first call and reused. The plus takes a whole run at once, so "A & B" becomes
    // "A_B".
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]+"));
    QString part = title.trimmed();
    if (part.isEmpty())
        part = QStringLiteral("Certificate");
    part.replace(unsafe, QStringLiteral("_"));
    return part + u'_' + certificateFileStamp(moment) + u'.' + extension;
}

QByteArray encodeCertificateJpeg(const QImage &page, int quality)
{
    if (page.isNull())
        throw CertificateFileError(QStringLiteral("Exception: Could not encode certificate image"));
    QImage flat(page.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The inner block ends the painter before flat is encoded.
        QPainter painter(&flat);
        QImage plain = page;
        // With a pixel ratio of 3 drawImage would shrink the page to a third; at 1 each pixel
        // lands on one pixel of flat.
        plain.setDevicePixelRatio(1);
        painter.drawImage(0, 0, plain);
    }
    QByteArray bytes = encodedImage(flat, "jpeg", quality);
    if (bytes.isEmpty())
        throw CertificateFileError(QStringLiteral("Exception: Could not encode certificate image"));
    return bytes;
}

QByteArray encodeCertificatePdf(const QImage &page, const QSizeF &pageSize)
{
    QImage plain = page;
    plain.setDevicePixelRatio(1);
    return pdf::writeImagePagePdf(plain, pageSize);
}

QString writeCertificateFile(const QString &name, const QByteArray &bytes)
{
    const QString folder = AttachmentActions::getAppDownloadsDirectory();
    if (folder.isEmpty() || !QDir(folder).exists())
        throw CertificateFileError(QStringLiteral("The downloads folder cannot be created"));
    const QString path = QDir(folder).filePath(name);
    // The returned text is the reason for a failure; no value means the file was written.
    if (const std::optional<QString> failure = writeWholeFile(path, bytes))
        throw CertificateFileError(*failure);
    return QDir::toNativeSeparators(path);
}

} // namespace qb::documents
