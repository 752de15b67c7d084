// The active half of AttachmentActions: downloads through the one download client, the
// saved-file popup, opening files, the image preview and the share-channel hand-offs.
#include "widgets/attachment_actions.h"

#include "core/app_log.h"
#include "widgets/shared_pictures.h"
#include "core/web_url.h"

#include "widgets/app_feedback.h"
#include "core/async.h"
#include "core/navigator.h"
#include "services/token_storage_service.h"
#include "platform/platform.h"
#include "services/ad_service.h"
#include "services/request_funnel.h"
#include "widgets/attachment_dialogs.h"
#include "widgets/network_image.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <functional>
#include <memory>

namespace qb {

namespace {

const QString kShareChannel = QStringLiteral("tavenmoor/share");

// What a fetch sends and how long it may take.
struct FetchRules
{
    bool credentials = true; // the client key (and a given token) to the backend's own origin
    int deadlineMs = 0;      // for the whole transfer, redirects included; 0: none
};

// GETs url through the funnel on the shared download client, following up to five redirects
// anywhere; with credentials, the client key always, and the bearer token when one is given,
// go only to the backend's own origin, and only until a hop has left it: a hop an outside
// server sends back to the backend goes bare (the funnel's rule). With a sink, the body of the final reply goes there as
// it arrives; without one, it is returned (up to the funnel's size limit). Throws
// AttachmentError when the transfer fails, ends with a status outside 200 to 299, or outlasts
// the deadline.
QCoro::Task<QByteArray> fetch(QUrl url, std::optional<QString> token, BodySink sink = {}, FetchRules rules = {})
{
    if (!isWebUrl(url))
        throw AttachmentError(QStringLiteral("Unsupported file address"));
    OutgoingRequest out;
    out.url = std::move(url);
    out.token = rules.credentials ? std::move(token) : std::nullopt;
    out.clientKey = rules.credentials;
    out.redirects = Redirects::hopByHop;
    out.sink = std::move(sink);
    if (rules.deadlineMs > 0) {
        out.deadline = Deadline::total;
        out.totalMs = rules.deadlineMs;
    }
    const RawReply reply = co_await RequestFunnel::send(RequestFunnel::sharedClient(), std::move(out));
    if (!reply.timeoutText.isEmpty())
        throw AttachmentError(QStringLiteral("The server did not answer in time"));
    if (reply.tooLarge)
        throw AttachmentError(QStringLiteral("The file is too large"));
    if (!reply.arrived() || reply.moved)
        throw AttachmentError(reply.errorText);
    if (!reply.isSuccess())
        throw AttachmentError(QStringLiteral("The server answered with status %1").arg(reply.status), reply.status);
    co_return reply.body;
}

// Fills the preview's picture from url (the client key only on the backend's origin, never
// the token).
QCoro::Task<> loadPreviewImage(QString url, QPointer<ZoomableImage> viewer)
{
    QByteArray bytes;
    try {
        if (AttachmentActions::isExistingLocalFile(url)) {
            QFile local(url);
            if (!local.open(QIODevice::ReadOnly))
                throw AttachmentError(local.errorString());
            bytes = local.readAll();
        } else {
            bytes = co_await fetch(QUrl(url), std::nullopt);
        }
    } catch (const AttachmentError &e) {
        qCDebug(qb::appLog).noquote() << "Image preview failed:" << e.text();
        bytes.clear();
    }
    if (!viewer)
        co_return;
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        viewer->setFailed();
    else
        viewer->setImage(image);
}

// The advertising hook before a file is reached; the ad service is switched off, so it
// answers at once.
QCoro::Task<> showRewardedAdBeforeFileAccess()
{
    co_await AdService::instance().waitForRewardedInterstitialAdAndShow();
}

} // namespace

QList<QPair<QByteArray, QByteArray>> AttachmentActions::credentialHeaders(const QUrl &url,
                                                                          const std::optional<QString> &token)
{
    return RequestFunnel::credentialHeaders(url, token);
}

QCoro::Task<QString> AttachmentActions::download(QString url, QString fileName)
{
    co_await showRewardedAdBeforeFileAccess();
    const QString resolved = resolveUrl(url);
    const QUrl address(resolved);
    if (!isWebUrl(address))
        throw AttachmentError(QStringLiteral("Unsupported file address"));
    const QString path = targetFile(resolved, fileName);
    const std::optional<QString> token = co_await TokenStorageService().readAccessToken();

    // Written beside the target and put in its place only when the whole file has arrived,
    // so a failed transfer leaves neither a partial file nor a damaged earlier copy.
    auto file = std::make_shared<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly))
        throw AttachmentError(QStringLiteral("Unable to write %1: %2").arg(QFileInfo(path).fileName(), file->errorString()));
    BodySink sink = [file](const QByteArray &chunk) { file->write(chunk); };
    co_await fetch(address, token, std::move(sink));
    if (!file->commit())
        throw AttachmentError(QStringLiteral("Unable to write %1: %2").arg(QFileInfo(path).fileName(), file->errorString()));
    co_return path;
}

QCoro::Task<std::optional<QImage>> AttachmentActions::fetchImage(QString reference, int deadlineMs)
{
    co_return co_await fetchPicture(std::move(reference), deadlineMs);
}

QCoro::Task<QByteArray> AttachmentActions::fetchPlain(QString url, int deadlineMs)
{
    FetchRules rules;
    rules.credentials = false;
    rules.deadlineMs = std::max(0, deadlineMs);
    co_return co_await fetch(QUrl(url), std::nullopt, {}, rules);
}

QCoro::Task<QByteArray> AttachmentActions::fetchStored(QString url, int deadlineMs)
{
    const QUrl address(resolveUrl(url));
    if (!isWebUrl(address))
        throw AttachmentError(QStringLiteral("Unsupported file address"));
    const std::optional<QString> token = co_await TokenStorageService().readAccessToken();
    FetchRules rules;
    rules.deadlineMs = std::max(0, deadlineMs);
    co_return co_await fetch(address, token, {}, rules);
}

QCoro::Task<QString> AttachmentActions::downloadAndPrompt(QWidget *screen, QString url, QString fileName)
{
    auto shown = guard(screen);
    const QString path = co_await download(url, fileName);
    if (shown)
        co_await showFileSavedPopup(screen, path, fileName, QStringLiteral("File Downloaded"));
    co_return path;
}

QCoro::Task<QString> AttachmentActions::open(QString url, QString fileName)
{
    const QString path = co_await download(url, fileName);
    openDownloadedFile(path);
    co_return path;
}

void AttachmentActions::openDownloadedFile(const QString &path)
{
    FileOpener &opener = platform::fileOpener();
    // A downloaded program or launcher is never run: it is shown in its folder.
    const bool opened = platform::isLauncher(QFileInfo(path)) ? opener.showInFolder(path) : opener.open(path);
    if (!opened)
        throw AttachmentError(QStringLiteral("Exception: there are some errors when open ") + path);
}

QCoro::Task<> AttachmentActions::previewOrOpen(QWidget *screen, QString url, QString fileName)
{
    const QString resolved = resolveUrl(url);
    if (isImageAttachment(resolved, fileName)) {
        auto shown = guard(screen);
        co_await showRewardedAdBeforeFileAccess();
        if (shown)
            co_await showImagePreview(screen, resolved, fileName);
        co_return;
    }
    if (isExistingLocalFile(resolved)) {
        openDownloadedFile(resolved);
        co_return;
    }
    co_await open(url, fileName);
}

QCoro::Task<> AttachmentActions::showImagePreview(QWidget *screen, QString url, QString title)
{
    Q_UNUSED(screen); // the preview covers the whole window
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        co_return;
    auto *content = new ImagePreviewContent(title, navigator);
    ModalOptions options;
    options.objectName = QStringLiteral("imagePreview");
    options.maxWidth = QWIDGETSIZE_MAX;
    const ModalHandle handle = navigator->overlay()->openDialog(content, options);
    launch(loadPreviewImage(resolveUrl(url), QPointer<ZoomableImage>(content->viewer())), QStringLiteral("image preview"));
    co_await handle.result();
}

QCoro::Task<> AttachmentActions::showFileSavedPopup(QWidget *screen, QString path, QString fileName, QString title)
{
    auto shown = guard(screen);
    Navigator *navigator = Navigator::instance();
    // Nothing over another page for a screen that was closed while its file was being written.
    if (!navigator || !shown || !navigator->holds(screen))
        co_return;
    const QString name = fileName.trimmed().isEmpty() ? QFileInfo(path).fileName() : fileName.trimmed();
    ModalOptions options;
    options.objectName = QStringLiteral("fileSavedPopup");
    options.maxWidth = 400;
    const ModalHandle handle = navigator->overlay()->openDialog(new FileSavedPopup(title, name), options);
    const QVariant answer = co_await handle.result();
    if (!answer.toBool())
        co_return; // "Do it later" or a click outside
    try {
        openDownloadedFile(path);
    } catch (const AttachmentError &e) {
        if (shown)
            AppFeedback::showSnackBar(SnackBarRequest::plain(QStringLiteral("Unable to open file: ") + e.text(), MessageKind::failure));
    }
}

QCoro::Task<QString> AttachmentActions::shareDownloadedFile(QWidget *screen, QString url, QString fileName)
{
    // On the desktop, sharing a file means saving it and saying where it is.
    co_return co_await downloadAndPrompt(screen, url, fileName);
}

void AttachmentActions::shareLocalFile(QWidget *screen, const QString &path)
{
    if (guard(screen))
        openDownloadedFile(path);
}

QString AttachmentActions::saveImageBytesToGallery(const QByteArray &bytes, const QString &fileName)
{
    QString name = cleanFileName(fileName);
    if (name.isEmpty())
        name = QStringLiteral("image.png");
    const QString path = QDir::toNativeSeparators(QDir(getAppDownloadsDirectory()).filePath(name));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AttachmentError(QStringLiteral("Unable to write %1: %2").arg(name, file.errorString()));
    return path;
}

QCoro::Task<> AttachmentActions::callPhone(QString phone)
{
    const QString number = phone.trimmed();
    if (number.isEmpty())
        co_return;
    QVariantMap arguments;
    arguments.insert(QStringLiteral("phone"), number);
    try {
        co_await platform::channels().invoke(kShareChannel, QStringLiteral("callPhone"), arguments);
    } catch (...) {
        // No handler on this platform: nothing happens.
    }
}

QCoro::Task<> AttachmentActions::openWhatsApp()
{
    const QString number = supportContactNumber().trimmed();
    if (number.isEmpty())
        co_return;
    QVariantMap arguments;
    arguments.insert(QStringLiteral("phone"), number);
    arguments.insert(QStringLiteral("text"), kSupportMessage.trimmed());
    try {
        co_await platform::channels().invoke(kShareChannel, QStringLiteral("openWhatsApp"), arguments);
    } catch (...) {
        // No handler on this platform: nothing happens.
    }
}

QString AttachmentActions::supportContactNumber()
{
    const QString fromEnvironment = qEnvironmentVariable("QUILLBURY_SUPPORT_PHONE").trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QSettings settings(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                                 .filePath(QStringLiteral("settings.ini")),
                             QSettings::IniFormat);
    return settings.value(QStringLiteral("support/phone")).toString().trimmed();
}

} // namespace qb
