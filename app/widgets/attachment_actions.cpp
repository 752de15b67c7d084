// The active half of AttachmentActions: downloads through the one download client, the
// saved-file popup, opening files, the image preview and the share-channel hand-offs.
#include "widgets/attachment_actions.h"
#include "core/web_url.h"

#include "widgets/app_feedback.h"
#include "core/async.h"
#include "core/navigator.h"
#include "services/token_storage_service.h"
#include "platform/platform.h"
#include "services/ad_service.h"
#include "services/api_config.h"
#include "widgets/attachment_dialogs.h"
#include "widgets/network_image.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <functional>
#include <memory>

namespace qb {

namespace {

const QString kShareChannel = QStringLiteral("tavenmoor/share");
constexpr int kMaxRedirects = 5;

// The one HTTP client of every download, created on first use and kept until the end.
QNetworkAccessManager *downloadClient()
{
    static QPointer<QNetworkAccessManager> client;
    if (!client) {
        client = new QNetworkAccessManager(QCoreApplication::instance());
        // Redirects are followed by hand, so credentials never travel to another origin.
        client->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return client;
}

int statusOf(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

struct LaterDeleter
{
    void operator()(QNetworkReply *reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, LaterDeleter>;

// What a fetch sends and how long it may take.
struct FetchRules
{
    bool credentials = true; // the client key (and a given token) to the backend's own origin
    int deadlineMs = 0;      // for the whole transfer, redirects included; 0: none
};

// GETs url on the download client, following up to five redirects. With credentials, the
// client key always, and the bearer token when one is given, go only to the backend's own
// origin. onBody gets the body of the final reply as it arrives. Throws AttachmentError when
// the transfer fails, ends with a status outside 200 to 299, or outlasts the deadline.
QCoro::Task<> fetch(QUrl url, std::optional<QString> token, std::function<void(const QByteArray &)> onBody,
                    FetchRules rules = {})
{
    auto body = std::make_shared<std::function<void(const QByteArray &)>>(std::move(onBody));
    const QDeadlineTimer deadline = rules.deadlineMs > 0 ? QDeadlineTimer(rules.deadlineMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    for (int hop = 0;; ++hop) {
        if (!isWebUrl(url))
            throw AttachmentError(QStringLiteral("Unsupported file address"));
        if (deadline.hasExpired())
            throw AttachmentError(QStringLiteral("The server did not answer in time"));
        QNetworkRequest request(url);
        if (rules.credentials) {
            for (const auto &[name, value] : AttachmentActions::credentialHeaders(url, token))
                request.setRawHeader(name, value);
        }
        ReplyPtr reply(downloadClient()->get(request));
        QNetworkReply *raw = reply.get();
        auto broken = std::make_shared<QString>(); // set when the deadline aborted the reply
        if (!deadline.isForever()) {
            auto *timer = new QTimer(raw);
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, raw, [raw, broken] {
                *broken = QStringLiteral("The server did not answer in time");
                raw->abort();
            });
            timer->start(std::max<qint64>(0, deadline.remainingTime()));
        }
        QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, body, broken] {
            const int status = statusOf(raw);
            if (status >= 200 && status <= 299 && *body && broken->isEmpty())
                (*body)(raw->readAll());
        });
        const bool finished = co_await replyFinished(raw);
        if (!finished) {
            (void)reply.release(); // gone with its client
            throw AttachmentError(QStringLiteral("The download was interrupted"));
        }
        if (!broken->isEmpty())
            throw AttachmentError(*broken);
        const int status = statusOf(raw);
        if (status >= 300 && status <= 399 && hop < kMaxRedirects) {
            const QUrl target = raw->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            if (target.isValid()) {
                url = url.resolved(target);
                continue;
            }
        }
        if (status == 0 || raw->error() != QNetworkReply::NoError) {
            if (status != 0 && (status < 200 || status > 299))
                throw AttachmentError(QStringLiteral("The server answered with status %1").arg(status));
            throw AttachmentError(raw->errorString());
        }
        if (status < 200 || status > 299)
            throw AttachmentError(QStringLiteral("The server answered with status %1").arg(status));
        if (*body)
            (*body)(raw->readAll());
        co_return;
    }
}

// Fills the preview's picture from url (the client key only on the backend's origin, never
// the token).
QCoro::Task<> loadPreviewImage(QString url, QPointer<ZoomableImage> viewer)
{
    auto bytes = std::make_shared<QByteArray>();
    try {
        std::function<void(const QByteArray &)> sink = [bytes](const QByteArray &chunk) { bytes->append(chunk); };
        co_await fetch(QUrl(url), std::nullopt, std::move(sink));
    } catch (const AttachmentError &e) {
        qDebug().noquote() << "Image preview failed:" << e.text();
        bytes->clear();
    }
    if (!viewer)
        co_return;
    const QImage image = QImage::fromData(*bytes);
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
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!ApiConfig::isSameOrigin(url))
        return headers;
    const QString key = ApiConfig::clientKey();
    if (!key.isEmpty())
        headers.append({QByteArrayLiteral("X-Quillby-Client-Key"), key.toUtf8()});
    if (token && !token->isEmpty())
        headers.append({QByteArrayLiteral("Authorization"), "Bearer " + token->toUtf8()});
    return headers;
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
    std::function<void(const QByteArray &)> sink = [file](const QByteArray &chunk) { file->write(chunk); };
    co_await fetch(address, token, std::move(sink));
    if (!file->commit())
        throw AttachmentError(QStringLiteral("Unable to write %1: %2").arg(QFileInfo(path).fileName(), file->errorString()));
    co_return path;
}

QCoro::Task<QByteArray> AttachmentActions::fetchPlain(QString url, int deadlineMs)
{
    auto bytes = std::make_shared<QByteArray>();
    std::function<void(const QByteArray &)> sink = [bytes](const QByteArray &chunk) { bytes->append(chunk); };
    FetchRules rules;
    rules.credentials = false;
    rules.deadlineMs = std::max(0, deadlineMs);
    QCoro::Task<> fetching = fetch(QUrl(url), std::nullopt, std::move(sink), rules);
    co_await std::move(fetching);
    co_return *bytes;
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
    if (!navigator)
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
            AppFeedback::showSnackBar(SnackBarRequest::plain(QStringLiteral("Unable to open file: ") + e.text()));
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
