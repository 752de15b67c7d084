/*
 * Turns a file chosen by the user into a record ready for upload. The document, spreadsheet and
 * PDF-or-image picks run through pickMultipleCustom, which opens the dialog, cuts the list to the
 * limit and awaits the compressor for each file; pickImage makes the same trip from the picture
 * dialog. fromPath comes last, because name, extension and size must describe the file the
 * compressor left, while the shown name comes from the original pick.
 */
#include "widgets/upload_file_preparer.h"

#include "context/auth_provider.h"
#include "widgets/attachment_actions.h"
#include "core/dialogs.h"
#include "services/image_upload_compressor.h"

#include <QFileInfo>

#include <algorithm>

namespace qb {

PreparedUploadFile PreparedUploadFile::fromPath(const QString &path, const QString &pickerName)
{
    const QFileInfo info(path);
    QString raw = info.fileName();
    if (raw.isEmpty())
        raw = pickerName;
    const QString cleaned = AttachmentActions::cleanFileName(raw);
    PreparedUploadFile file;
    file.path = path;
    file.name = cleaned.isEmpty() ? raw : cleaned;
    // Only the last dot counts: report.tar.gz gives gz, and a name ending in a dot gives an empty
    // extension.
    const qsizetype dot = file.name.lastIndexOf(QLatin1Char('.'));
    file.extension = dot < 0 ? QString() : file.name.mid(dot + 1);
    file.sizeBytes = info.exists() ? info.size() : 0;
    // A blank pickerName, spaces included, falls back to name; otherwise it is kept untrimmed and
    // uncleaned.
    file.shownName = pickerName.trimmed().isEmpty() ? file.name : pickerName;
    return file;
}

QCoro::Task<QList<PreparedUploadFile>> UploadFilePreparer::pickMultiplePdfOrImage(int maxFiles)
{
    return pickMultipleCustom(kPdfOrImage, QStringLiteral("Select PDF or Images"), maxFiles);
}

QCoro::Task<std::optional<PreparedUploadFile>> UploadFilePreparer::pickDocument()
{
    return pickCustom(kDocument, QStringLiteral("Select Document"));
}

QCoro::Task<std::optional<PreparedUploadFile>> UploadFilePreparer::pickSpreadsheet()
{
    return pickCustom(kSpreadsheet, QStringLiteral("Select Excel or CSV Result File (.xlsx, .csv)"));
}

QCoro::Task<QList<PreparedUploadFile>> UploadFilePreparer::pickMultipleCustom(QStringList extensions,
                                                                              QString dialogTitle, int maxFiles)
{
    PickFilesOptions options;
    options.type = PickFileType::custom;
    options.dialogTitle = dialogTitle;
    options.allowedExtensions = extensions;
    // A limit of 1, as pickCustom passes, keeps the dialog to a single selection.
    options.allowMultiple = maxFiles > 1;
    const auto picked = co_await AuthProvider::pickFilesSafe(options);
    QList<PreparedUploadFile> files;
    if (!picked || picked->isEmpty())
        co_return files;
    // The dialog is not told the limit, so the surplus is dropped here: 7 picked with maxFiles 5
    // keeps the first 5. The max guards mid, which reads a length of -1 as everything to the end.
    const QList<PickedFile> kept = picked->mid(0, std::max(0, maxFiles));
    // One after another: only one picture is ever being shrunk.
    for (const PickedFile &file : kept) {
        const QString path = co_await ImageUploadCompressor::compressForUpload(file.path);
        files.append(PreparedUploadFile::fromPath(path, file.name));
    }
    co_return files;
}

QCoro::Task<std::optional<PreparedUploadFile>> UploadFilePreparer::pickCustom(QStringList extensions, QString dialogTitle)
{
    const QList<PreparedUploadFile> files = co_await pickMultipleCustom(extensions, dialogTitle, 1);
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.constFirst();
}

QCoro::Task<std::optional<PreparedUploadFile>> UploadFilePreparer::pickImage()
{
    // The image picker's own dialog, with its own title and picture types.
    const QString picked = co_await Dialogs::pickImage(QString());
    if (picked.isEmpty())
        co_return std::nullopt;
    const QString path = co_await ImageUploadCompressor::compressForUpload(picked);
    co_return PreparedUploadFile::fromPath(path, QFileInfo(picked).fileName());
}

} // namespace qb
