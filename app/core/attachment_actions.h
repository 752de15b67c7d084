#pragma once
// Files the backend stores (attachments, photos, logos, certificates, documents): making a
// stored reference absolute, naming and recognising files, the per-user downloads folder
// (attachment_urls.cpp), and downloading, opening and handing files over
// (attachment_actions.cpp). Everything is static; the only state is the one download client.

#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

class QWidget;

namespace qb {

// A download, a file write or an open that did not succeed. text() reads well after a
// caller's own prefix ("Download failed: ...").
class AttachmentError : public std::runtime_error
{
public:
    explicit AttachmentError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

class AttachmentActions
{
public:
    AttachmentActions() = delete;

    // ---- References and names ---------------------------------------------------------

    // The absolute URL of a stored reference: a reference on a loopback host is moved onto
    // the backend's own origin, a site-relative or storage path is put under the file origin
    // (the base URL without its final "/api"); anything else comes back trimmed.
    static QString resolveUrl(const QString &url);

    // The folder every file saved for the user goes into: the platform's Downloads folder
    // (else Documents) followed by "Quillbury", else the temporary folder followed by
    // "Quillbury"; created when missing. Native separators. Throws AttachmentError when no
    // such folder can be made.
    static QString getAppDownloadsDirectory();

    // A name that is safe as a file name: forbidden characters, blanks and anything but ASCII
    // letters, digits, ".", "_" and "-" become single "_"; the extension is lower-cased and
    // kept to ASCII letters and digits. Empty ("none") when nothing usable is left, which
    // includes a name made only of dots.
    static QString cleanFileName(const QString &name);

    // Whether the reference (before any "?") ends in .png, .jpg, .jpeg or .webp.
    static bool looksLikeImage(const QString &url);
    // looksLikeImage of the URL, or of the trimmed file name when one is given.
    static bool isImageAttachment(const QString &url, const QString &fileName = {});

    // The URLs of an attachment field: a list, a text holding a JSON array, a comma-separated
    // text or one URL. Blank entries are dropped; nullptr gives none.
    static QStringList extractUrls(const Json *value);
    static QStringList extractUrls(const Json &value) { return extractUrls(&value); }

    // A readable name for row index (from 0) of count attachments: the stored file name
    // without upload time stamps and compression marks, else the title (or "Attachment")
    // with " (File N)" when there are several, always with an extension.
    static QString displayFileName(const QString &url, const QString &title, int index, int count);

    // Naming rules of downloads (used by download(); public so they can be checked alone).
    // The cleaned last non-empty path segment of url (still percent-encoded), else "attachment".
    static QString fileNameFromUrl(const QString &url);
    // The text from the last "." on; "" when there is none, or it is the first or last character.
    static QString extension(const QString &name);
    // The cleaned fileName (else the URL's name), given the URL's extension when it has none.
    static QString downloadFileName(const QString &url, const QString &fileName = {});
    // That name inside getAppDownloadsDirectory(). Throws like getAppDownloadsDirectory().
    static QString targetFile(const QString &url, const QString &fileName = {});
};

} // namespace qb
