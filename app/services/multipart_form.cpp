/*
 * Assembles a form body as an ordered list of pieces, each either bytes or an open file, so the
 * file's content is not loaded into memory here. Text gathers in one buffer, which becomes a piece
 * where the file begins and again at the end with the closing delimiter. The content type and the
 * delimiters share one boundary, drawn anew for each form.
 */
#include "services/multipart_form.h"

#include "services/api_errors.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>

namespace qb {

namespace {

// A name inside a quoted header parameter: the quote, the backslash and line breaks are
// percent-encoded, so no name can end the parameter or the header.
QByteArray quotedName(const QString &name)
{
    QByteArray bytes = name.toUtf8();
    bytes.replace('"', "%22").replace('\\', "%5C").replace('\r', "%0D").replace('\n', "%0A");
    return bytes;
}

QByteArray newBoundary()
{
    // 24 bytes are filled as six 32-bit numbers and give 32 Base64 characters, with no padding to
    // drop.
    QByteArray random(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    return "boundary_.oOo._" + random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

std::shared_ptr<FormBody> buildForm(const std::vector<std::pair<QString, QString>> &fields, const QString *fileField,
                                    const QString *filePath)
{
    auto form = std::make_shared<FormBody>();
    const QByteArray boundary = newBoundary();
    form->contentType = "multipart/form-data; boundary=\"" + boundary + '"';
    QByteArray text;
    const auto startPart = [&text, &boundary] {
        // The line break before a delimiter belongs to the delimiter, not to the value it follows;
        // the first one has nothing before it.
        text += (text.isEmpty() ? "--" : "\r\n--") + boundary + "\r\n";
    };
    for (const auto &[name, value] : fields) {
        startPart();
        text += "Content-Disposition: form-data; name=\"" + quotedName(name) + "\"\r\n\r\n" + value.toUtf8();
    }
    if (fileField && filePath) {
        auto file = std::make_shared<QFile>(*filePath);
        const QString fileName = QFileInfo(*filePath).fileName();
        if (!file->open(QIODevice::ReadOnly))
            throw ApiFileError(QStringLiteral("Cannot read %1: %2").arg(fileName, file->errorString()));
        startPart();
        text += "Content-Disposition: form-data; name=\"" + quotedName(*fileField) + "\"; filename=\"" + quotedName(fileName)
            + "\"\r\nContent-Type: " + QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name().toUtf8()
            + "\r\n\r\n";
        form->pieces.push_back({std::exchange(text, QByteArray()), nullptr, 0});
        // Read before the pointer is moved: braces evaluate left to right, so file->size() inside
        // them would meet a null pointer.
        const qint64 size = file->size();
        form->pieces.push_back({QByteArray(), std::move(file), size});
        text = "\r\n--" + boundary + "--\r\n";
    } else {
        // Without fields the body is the closing delimiter alone.
        text += (text.isEmpty() ? "--" : "\r\n--") + boundary + "--\r\n";
    }
    form->pieces.push_back({std::move(text), nullptr, 0});
    return form;
}

RemoveWhenDone::~RemoveWhenDone()
{
    if (!path.isEmpty())
        QFile::remove(path);
}

} // namespace qb
