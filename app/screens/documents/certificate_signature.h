#pragma once
// The principal's signature: the clean-up that keys out a dark opaque background and crops the
// picture to its ink, and the copy kept in the plain preferences from one opening of the
// studio to the next. The clean-up walks every pixel, so callers run it on a worker.

#include <QByteArray>
#include <QString>

#include <optional>

namespace qb::documents {

inline const QString kSignatureBytesKey = QStringLiteral("certificate_principal_signature_bytes");
inline const QString kSignatureNameKey = QStringLiteral("certificate_principal_signature_name");

// The cleaned signature as PNG, or the bytes unchanged when they are no image or the image has
// no alpha channel (every JPEG). Thread-safe.
QByteArray prepareSignatureForCertificate(const QByteArray &bytes);

// Whether the bytes decode as an image (the format recognised from the data).
bool isReadableImage(const QByteArray &bytes);

struct SavedSignature
{
    QByteArray bytes; // as picked
    QString label;    // the picked file's name, or "Saved signature"
};

// The stored signature; none when nothing is stored, or the stored text is not Base64.
std::optional<SavedSignature> loadSavedSignature();
// Stores the picked bytes (Base64) and the file's name. Throws PlatformError when the store fails.
void storeSignature(const QByteArray &bytes, const QString &name);
// Removes both values. Throws PlatformError when the store fails.
void clearSavedSignature();

// Strict Base64 (RFC 4648 with padding): none for any other text.
std::optional<QByteArray> decodeBase64Strictly(const QString &text);

} // namespace qb::documents
