#include "services/multipart_form.h"

#include "services/api_errors.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QMimeDatabase>

#include <memory>

namespace qb {

namespace {

QByteArray quotedFileName(const QString &name)
{
    QByteArray bytes = name.toUtf8();
    bytes.replace('"', "%22").replace('\\', "%5C").replace('\r', "%0D").replace('\n', "%0A");
    return bytes;
}

} // namespace

QHttpMultiPart *buildForm(const std::vector<std::pair<QString, QString>> &fields, const QString *fileField,
                          const QString *filePath)
{
    auto form = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : fields) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + quotedFileName(name) + "\"");
        part.setBody(value.toUtf8());
        form->append(part);
    }
    if (fileField && filePath) {
        auto file = std::make_unique<QFile>(*filePath);
        if (!file->open(QIODevice::ReadOnly))
            throw ApiFileError(QStringLiteral("Cannot read %1: %2").arg(QFileInfo(*filePath).fileName(), file->errorString()));
        const QString fileName = QFileInfo(*filePath).fileName();
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + quotedFileName(*fileField)
                                                    + "\"; filename=\"" + quotedFileName(fileName) + "\"");
        part.setRawHeader("Content-Type",
                          QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name().toUtf8());
        part.setBodyDevice(file.get());
        file->setParent(form.get());
        file.release();
        form->append(part);
    }
    return form.release();
}

RemoveWhenDone::~RemoveWhenDone()
{
    if (!path.isEmpty())
        QFile::remove(path);
}

} // namespace qb
