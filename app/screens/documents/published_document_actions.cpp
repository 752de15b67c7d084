#include "screens/documents/published_document_actions.h"

#include "core/async.h"
#include "platform/platform.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace qb {

namespace {

// The drawn file of an action without a stored file; none (after the not-available text, when
// there is one) when nothing is drawn.
QCoro::Task<std::optional<QString>> drawn(const DocumentAction &action, const Guard<QWidget> &shown)
{
    std::optional<QString> path;
    if (action.renderer)
        path = co_await action.renderer(action.document, action.format);
    if (!path && shown && !action.notAvailableText.isEmpty())
        AppFeedback::showMessage(action.notAvailableText, MessageKind::refusal);
    co_return path;
}

// Opens a saved file with its application; when that fails the user learns where the file
// is and why it did not open. Returns whether it opened.
bool openSaved(const QString &path, const Guard<QWidget> &shown)
{
    try {
        AttachmentActions::openDownloadedFile(path);
        return true;
    } catch (const AttachmentError &) {
        if (shown)
            AppFeedback::showMessage(openFailureText(path), MessageKind::failure);
        return false;
    }
}

// Downloads the stored file of an action; the popup then names the file written and its folder.
QCoro::Task<> downloadStored(const DocumentAction &action, const Guard<QWidget> &shown)
{
    const QString path = co_await AttachmentActions::download(action.url, action.fileName);
    if (shown)
        co_await AttachmentActions::showFileSavedPopup(shown.get(), path, savedFileLine(path), QStringLiteral("File Downloaded"));
}

// Runs step; a failure shows prefix and its text while the screen is shown.
template <typename Step>
QCoro::Task<> reported(QWidget *screen, QString prefix, const Step &step)
{
    auto shown = guard(screen);
    try {
        co_await step(shown);
    } catch (...) {
        if (shown)
            AppFeedback::showMessage(prefix + describeException(std::current_exception()), MessageKind::failure);
    }
}

} // namespace

QString shownLocation(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString home = QDir::cleanPath(QDir::homePath());
    if (!home.isEmpty() && home != QLatin1String("/") && absolute.startsWith(home + QLatin1Char('/')))
        return QDir::toNativeSeparators(absolute.mid(home.size() + 1));
    return QDir::toNativeSeparators(absolute);
}

QString savedFileLine(const QString &path)
{
    const QFileInfo info(path);
    return QStringLiteral("%1 in %2").arg(info.fileName(), shownLocation(info.absolutePath()));
}

QString openFailureText(const QString &path)
{
    const QFileInfo info(path);
    const QString where = QStringLiteral("Saved to ") + shownLocation(path);
    if (platform::isLauncher(info))
        return where + QStringLiteral(" but its folder could not be shown");
    const QString suffix = info.suffix().toLower();
    if (suffix.isEmpty())
        return where + QStringLiteral(" but no program opens this file");
    return where + QStringLiteral(" but no program opens .%1 files").arg(suffix);
}

QCoro::Task<QString> askDocumentFormat(QString title, std::vector<FormatRow> rows, QString namePrefix)
{
    FormatSheetSetup setup;
    setup.title = std::move(title);
    setup.rows = std::move(rows);
    setup.namePrefix = std::move(namePrefix);
    QCoro::Task<std::optional<QString>> picking = pickFormat(std::move(setup));
    const std::optional<QString> chosen = co_await std::move(picking);
    co_return chosen.value_or(QString());
}

QCoro::Task<> openPublishedDocument(QWidget *screen, DocumentAction action)
{
    auto step = [action](Guard<QWidget> &shown) -> QCoro::Task<> {
        if (!action.url.isEmpty()) {
            const QString resolved = AttachmentActions::resolveUrl(action.url);
            // A picture is previewed in the window; anything else is saved, then opened.
            if (AttachmentActions::isImageAttachment(resolved, action.fileName)) {
                co_await AttachmentActions::previewOrOpen(shown.get(), action.url, action.fileName);
                co_return;
            }
            // (No co_await inside a conditional expression: GCC 12 miscompiles it.)
            QString path = resolved;
            if (!AttachmentActions::isExistingLocalFile(resolved)) {
                QCoro::Task<QString> saving = AttachmentActions::download(action.url, action.fileName);
                path = co_await std::move(saving);
            }
            if (shown)
                openSaved(path, shown);
            co_return;
        }
        const std::optional<QString> path = co_await drawn(action, shown);
        if (path && shown)
            openSaved(*path, shown);
    };
    co_await reported(screen, QStringLiteral("Unable to open: "), step);
}

QCoro::Task<> downloadPublishedDocument(QWidget *screen, DocumentAction action, QString savedTitle)
{
    auto step = [action, savedTitle](Guard<QWidget> &shown) -> QCoro::Task<> {
        if (!action.url.isEmpty()) {
            co_await downloadStored(action, shown);
            co_return;
        }
        const std::optional<QString> path = co_await drawn(action, shown);
        if (path && shown)
            co_await AttachmentActions::showFileSavedPopup(shown.get(), *path, savedFileLine(*path), savedTitle);
    };
    co_await reported(screen, QStringLiteral("Download failed: "), step);
}

QCoro::Task<> sharePublishedDocument(QWidget *screen, DocumentAction action, bool savedPopup)
{
    auto step = [action, savedPopup](Guard<QWidget> &shown) -> QCoro::Task<> {
        if (!action.url.isEmpty()) {
            // Sharing on the desktop: the file is saved and the popup says where.
            co_await downloadStored(action, shown);
            co_return;
        }
        const std::optional<QString> path = co_await drawn(action, shown);
        if (!path || !shown)
            co_return;
        if (savedPopup)
            co_await AttachmentActions::showFileSavedPopup(shown.get(), *path, savedFileLine(*path));
        else
            openSaved(*path, shown);
    };
    co_await reported(screen, QStringLiteral("Share failed: "), step);
}

} // namespace qb
