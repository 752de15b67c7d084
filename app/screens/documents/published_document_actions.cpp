#include "screens/documents/published_document_actions.h"

#include "core/async.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"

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
            co_await AttachmentActions::previewOrOpen(shown.get(), action.url, action.fileName);
            co_return;
        }
        const std::optional<QString> path = co_await drawn(action, shown);
        if (path && shown)
            AttachmentActions::openDownloadedFile(*path);
    };
    co_await reported(screen, QStringLiteral("Unable to open: "), step);
}

QCoro::Task<> downloadPublishedDocument(QWidget *screen, DocumentAction action, QString savedTitle)
{
    auto step = [action, savedTitle](Guard<QWidget> &shown) -> QCoro::Task<> {
        if (!action.url.isEmpty()) {
            co_await AttachmentActions::downloadAndPrompt(shown.get(), action.url, action.fileName);
            co_return;
        }
        const std::optional<QString> path = co_await drawn(action, shown);
        if (path && shown)
            co_await AttachmentActions::showFileSavedPopup(shown.get(), *path, action.fileName, savedTitle);
    };
    co_await reported(screen, QStringLiteral("Download failed: "), step);
}

QCoro::Task<> sharePublishedDocument(QWidget *screen, DocumentAction action, bool savedPopup)
{
    auto step = [action, savedPopup](Guard<QWidget> &shown) -> QCoro::Task<> {
        if (!action.url.isEmpty()) {
            co_await AttachmentActions::shareDownloadedFile(shown.get(), action.url, action.fileName);
            co_return;
        }
        const std::optional<QString> path = co_await drawn(action, shown);
        if (!path || !shown)
            co_return;
        if (savedPopup)
            co_await AttachmentActions::showFileSavedPopup(shown.get(), *path, action.fileName);
        else
            AttachmentActions::shareLocalFile(shown.get(), *path);
    };
    co_await reported(screen, QStringLiteral("Share failed: "), step);
}

} // namespace qb
