#pragma once
// Files the backend stores (attachments, photos, logos, certificates, documents): making a
// stored reference absolute, naming and recognising files, the per-user downloads folder
// (attachment_urls.cpp), and downloading, opening and handing files over
// (attachment_actions.cpp). Everything is static; the only state is the one download client.

#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <stdexcept>

class QWidget;

namespace qb {

// A download, a file write or an open that did not succeed. text() reads well after a
// caller's own prefix ("Download failed: ...").
class AttachmentError : public std::runtime_error
{
public:
    explicit AttachmentError(const QString &text, int status = 0) : std::runtime_error(text.toStdString()), m_status(status) {}
    QString text() const { return QString::fromUtf8(what()); }
    // The HTTP status of a transfer that ended with one outside 200 to 299; 0 for any other failure.
    int status() const { return m_status; }

private:
    int m_status = 0;
};

class AttachmentActions
{
public:
    AttachmentActions() = delete;

    // ---- References and names ---------------------------------------------------------

    // The absolute URL of a stored reference: a reference on a loopback host is moved onto
    // the backend's own origin, a site-relative or storage path is put under the file origin
    // (the base URL without its final "/api"); anything else comes back trimmed.
    // A path of an existing file on this computer comes back unchanged.
    static QString resolveUrl(const QString &url);
    // Whether reference is the absolute path of an existing file on this computer.
    static bool isExistingLocalFile(const QString &reference);

    // The folder every file saved for the user goes into: the platform's Downloads folder
    // (else Documents) followed by "Quillbury", else the private per-user temporary folder
    // (privateTempFolder) followed by "Quillbury"; created when missing. Native separators. Throws AttachmentError when no
    // such folder can be made.
    static QString getAppDownloadsDirectory();

    // A name that is safe as a file name: forbidden characters, blanks and anything but ASCII
    // letters, digits, ".", "_" and "-" become single "_"; the extension is lower-cased and
    // kept to ASCII letters and digits. The stem is cut so that the whole name, extension
    // kept, stays under 120 characters; a name Windows reserves for a device ("CON", "nul.txt",
    // "COM1") gets "_" after it ("CON_", "nul_.txt"). Empty ("none") when nothing usable is
    // left, which includes a name made only of dots.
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

    // ---- Transfers, dialogs and hand-offs -----------------------------------------------
    // screen is the calling screen: a step that needs it shown is skipped once it is gone.
    // Failures are AttachmentError.

    // Downloads the stored file into the downloads folder (replacing a file of that name only
    // once the whole file has arrived) and returns its path. The client key and the access
    // token go only to the backend's own origin, and to no hop after one that left it; only
    // http and https are fetched.
    static QCoro::Task<QString> download(QString url, QString fileName = {});
    // A plain GET of an absolute url with the download client (only http and https, redirects
    // followed by hand), without the client key or a token, as the shared image cache fetches
    // pictures. Returns the body. Throws AttachmentError when the transfer fails, ends with a
    // status outside 200 to 299, or has not ended after deadlineMs milliseconds (0: no deadline).
    static QCoro::Task<QByteArray> fetchPlain(QString url, int deadlineMs);
    // A GET of a stored file with download()'s credential rule (the client key, and the access
    // token when one is stored, only to the backend's own origin; only http and https; redirects
    // followed by hand), returning the body instead of writing a file. The reference is resolved
    // first (resolveUrl). Throws AttachmentError like fetchPlain, also after deadlineMs
    // milliseconds (0: no deadline).
    static QCoro::Task<QByteArray> fetchStored(QString url, int deadlineMs = kDownloadDeadlineMs);
    // The deadline of a whole download.
    static constexpr int kDownloadDeadlineMs = 30000;
    // fetchPicture (widgets/shared_pictures.h): a picture fetched without credentials and
    // decoded; none when it cannot be had. Never throws.
    static QCoro::Task<std::optional<QImage>> fetchImage(QString reference, int deadlineMs);
    // download(), then the saved-file popup titled "File Downloaded" while the screen is shown.
    static QCoro::Task<QString> downloadAndPrompt(QWidget *screen, QString url, QString fileName = {});
    // download(), then openDownloadedFile().
    static QCoro::Task<QString> open(QString url, QString fileName = {});
    // Opens a local file with its application; executables and launchers are shown in their
    // folder instead. Throws AttachmentError ("Exception: ..." as callers show it) when that fails.
    static void openDownloadedFile(const QString &path);
    // A picture is previewed without downloading; anything else is downloaded and opened. A
    // file on this computer is previewed or opened where it is.
    static QCoro::Task<> previewOrOpen(QWidget *screen, QString url, QString fileName = {});
    // The full-window preview of a picture; completes when it is closed.
    static QCoro::Task<> showImagePreview(QWidget *screen, QString url, QString title = {});
    // Reports a saved file and offers to open it ("Do it later" / "Open"); nothing opens for a
    // screen whose page has been closed. An opening failure is shown as a toast while the
    // screen is shown; never fails.
    static QCoro::Task<> showFileSavedPopup(QWidget *screen, QString path, QString fileName = {},
                                            QString title = QStringLiteral("File Saved Successfully"));
    // Sharing on this platform: the file is saved and reported as by downloadAndPrompt.
    static QCoro::Task<QString> shareDownloadedFile(QWidget *screen, QString url, QString fileName = {});
    // Sharing a local file: it is opened with its application while the screen is shown.
    static void shareLocalFile(QWidget *screen, const QString &path);
    // Writes a picture into the downloads folder (the gallery here) and returns its path.
    static QString saveImageBytesToGallery(const QByteArray &bytes, const QString &fileName = {});
    // Hand-offs to the platform's share channel; they never fail and report nothing.
    static QCoro::Task<> callPhone(QString phone);
    static QCoro::Task<> openWhatsApp();

    // The school-registration support line in international form (digits only): the setting
    // QUILLBURY_SUPPORT_PHONE, else [support] phone= in settings.ini of the per-user data
    // folder; blank when neither is set.
    static QString supportContactNumber();

    // The credential headers of a request for url: "X-Quillby-Client-Key" and, with a
    // non-empty token, "Authorization: Bearer <token>", only when url has exactly the
    // backend's scheme, host and port; none for any other address.
    static QList<QPair<QByteArray, QByteArray>> credentialHeaders(const QUrl &url, const std::optional<QString> &token);
    static inline const QString kSupportMessage = QStringLiteral(
        "Hello, I have submitted a school registration request on Quillbury. Please approve my request and assist.");
};

} // namespace qb
