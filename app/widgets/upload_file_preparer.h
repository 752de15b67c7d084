#pragma once
// Picking files to attach to backend records. Every pick passes through the image compressor
// (large pictures are shrunk, everything else is left as it is) and comes back as a
// PreparedUploadFile.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qb {

struct PreparedUploadFile
{
    QString path;       // the file to send: the compressed copy of a shrunk picture, else the pick
    QString name;       // the file name of path, cleaned (as it stands when cleaning leaves nothing)
    QString shownName;  // the name of the file the user picked: what screens show of the pick (a
                        // shrunk picture's copy has a name of the app's own); name when none
    QString extension;  // what follows the last "." of name, without the dot; "" when none
    qint64 sizeBytes = 0; // size of path when the record was made; 0 when it does not exist

    // The record of path; pickerName, the name of the file the user picked, stands in when path
    // has no file name, and is the name shown.
    static PreparedUploadFile fromPath(const QString &path, const QString &pickerName);
};

class UploadFilePreparer
{
public:
    static inline const QStringList kPdfOrImage{QStringLiteral("pdf"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                                QStringLiteral("png"), QStringLiteral("webp")};
    static inline const QStringList kDocument{QStringLiteral("pdf"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                              QStringLiteral("png"),  QStringLiteral("webp"), QStringLiteral("doc"),
                                              QStringLiteral("docx"), QStringLiteral("xls"),  QStringLiteral("xlsx"),
                                              QStringLiteral("csv")};
    static inline const QStringList kSpreadsheet{QStringLiteral("xlsx"), QStringLiteral("xls"), QStringLiteral("csv")};

    // Up to maxFiles PDFs or pictures, in the order the dialog gives them; empty when cancelled.
    QCoro::Task<QList<PreparedUploadFile>> pickMultiplePdfOrImage(int maxFiles);
    // One file each; none when cancelled.
    QCoro::Task<std::optional<PreparedUploadFile>> pickDocument();
    QCoro::Task<std::optional<PreparedUploadFile>> pickSpreadsheet();
    // One picture from the image picker (not held off the app lock); none when cancelled.
    QCoro::Task<std::optional<PreparedUploadFile>> pickImage();

private:
    QCoro::Task<QList<PreparedUploadFile>> pickMultipleCustom(QStringList extensions, QString dialogTitle, int maxFiles);
    QCoro::Task<std::optional<PreparedUploadFile>> pickCustom(QStringList extensions, QString dialogTitle);
};

} // namespace qb
