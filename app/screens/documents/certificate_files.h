#pragma once
// The certificate's files: their names (kind, student and stamp for the studio; the published
// title and stamp for a re-drawn certificate), the JPEG and PDF encodings of a painted page,
// and the writing into the application's downloads folder. The encoders are pure and run on
// a worker.

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <stdexcept>

namespace qb::documents {

// A failure of making a certificate file; what() is the text shown after the action's prefix.
class CertificateFileError : public std::runtime_error
{
public:
    explicit CertificateFileError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// The local moment as "yyyyMMdd_HHmmss".
QString certificateFileStamp(const QDateTime &moment);
// The shared file-name cleaning, "certificate" when it leaves nothing.
QString safeCertificateFileName(const QString &text);
// "<kind>_<student>_<stamp>.<extension>".
QString studioCertificateFileName(const QString &kind, const QString &studentName, const QString &extension,
                                  const QDateTime &moment);
// "<title>_<stamp>.<extension>": the title trimmed ("Certificate" when blank) with every run of
// characters other than A-Z, a-z, 0-9, "_" and "-" replaced by one "_".
QString redrawnCertificateFileName(const QString &title, const QString &extension, const QDateTime &moment);

// JPEG of the page; the transparent corners outside the rounded page become white.
QByteArray encodeCertificateJpeg(const QImage &page, int quality);
// One PDF page of pageSize points holding the page picture, lossless.
QByteArray encodeCertificatePdf(const QImage &page, const QSizeF &pageSize);

// Writes bytes under name into the downloads folder (replacing a file of that name) and gives
// the full path. Throws CertificateFileError with the reason when it cannot.
QString writeCertificateFile(const QString &name, const QByteArray &bytes);

} // namespace qb::documents
