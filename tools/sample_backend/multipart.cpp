/*
 * Cuts a complete multipart/form-data body held in memory into named parts, by searching for the
 * boundary taken from the Content-Type header. One header splitter serves both that request header
 * and each part's Content-Disposition. The reader walks from delimiter to delimiter, checks the
 * limits as it goes, and succeeds only at the closing delimiter. Malformed input and passed limits
 * come back as a status and message in the result, so callers must test ok() before they look up
 * parts.
 */
#include "multipart.h"

#include <QList>

namespace qb::sample {
namespace {

// Carries no parts, so a form refused at its fifth part hands back none of the four already read.
FormResult failure(int status, const QString &error)
{
    FormResult r;
    r.status = status;
    r.error = error;
    return r;
}

// Splits a header value such as 'form-data; name="a;b"; filename=x.png' into its first token
// and its parameters (names lower-cased, quoted values unquoted).
QList<QPair<QByteArray, QByteArray>> headerParameters(const QByteArray &value, QByteArray *first)
{
    QList<QPair<QByteArray, QByteArray>> params;
    QList<QByteArray> items;
    QByteArray current;
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // Inside quotes a backslash makes the next character plain text, so an escaped quote does
        // not end the value and the semicolon after it does not split it: "a\";b" yields a";b.
        // Outside quotes a backslash is an ordinary character.
        if (quoted && c == '\\' && i + 1 < value.size()) {
            current += value[++i];
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            items.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    items.append(current);
    *first = items.isEmpty() ? QByteArray() : items.takeFirst().trimmed().toLower();
    for (const QByteArray &item : items) {
        const qsizetype eq = item.indexOf('=');
        if (eq < 0)
            continue;
        QByteArray val = item.mid(eq + 1).trimmed();
        // The size check keeps a lone quote, which both starts and ends with one, from being cut
        // to a negative length.
        if (val.size() >= 2 && val.startsWith('"') && val.endsWith('"'))
            val = val.mid(1, val.size() - 2);
        params.append({item.left(eq).trimmed().toLower(), val});
    }
    return params;
}

// The first of several equal names wins. An absent parameter and an empty one both return "", and
// only present tells them apart. Names were lower-cased by headerParameters, so name must be lower
// case.
QByteArray parameter(const QList<QPair<QByteArray, QByteArray>> &params, const QByteArray &name, bool *present = nullptr)
{
    for (const auto &p : params) {
        if (p.first == name) {
            if (present)
                *present = true;
            return p.second;
        }
    }
    if (present)
        *present = false;
    return {};
}

} // namespace

// The pointer leads into parts, so it holds only while this result lives and its parts are not
// changed.
const FormPart *FormResult::find(const QByteArray &name) const
{
    for (const FormPart &p : parts)
        if (p.name == name)
            return &p;
    return nullptr;
}

bool isMultipartForm(const QByteArray &contentType)
{
    QByteArray type;
    headerParameters(contentType, &type);
    return type == "multipart/form-data";
}

FormResult readMultipartForm(const QByteArray &contentType, const QByteArray &body, const FormLimits &limits)
{
    QByteArray type;
    const auto typeParams = headerParameters(contentType, &type);
    if (type != "multipart/form-data")
        return failure(400, QStringLiteral("The request must be sent as multipart/form-data."));
    const QByteArray boundary = parameter(typeParams, "boundary");
    // An empty boundary would leave a bare "--" as the delimiter, which ordinary content can
    // contain.
    if (boundary.isEmpty() || boundary.size() > 70)
        return failure(400, QStringLiteral("The multipart boundary is missing or invalid."));

    const QByteArray delimiter = "--" + boundary;
    const QByteArray malformed = "The multipart body is malformed.";
    // The first delimiter starts the body or follows a line break (anything before it is preamble).
    qsizetype pos = 0;
    if (!body.startsWith(delimiter)) {
        pos = body.indexOf("\r\n" + delimiter);
        if (pos < 0)
            return failure(400, QString::fromLatin1(malformed));
        pos += 2;
    }

    FormResult result;
    // Each round starts with pos on the first dash of a delimiter. With boundary X and a field
    // holding "hi", the round skips the 3 bytes of "--X" and the line break, reads headers and
    // data, and leaves pos on the next "--X".
    while (true) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return result; // closing delimiter; an epilogue is ignored
        if (body.mid(pos, 2) != "\r\n")
            return failure(400, QString::fromLatin1(malformed));
        pos += 2;

        const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
        // The blank line directly after the delimiter must win over headerEnd, which could
        // otherwise match inside the data and take content for headers. Such a part has an empty
        // header block and is refused below for lacking a name.
        const qsizetype blankFirst = body.mid(pos, 2) == "\r\n" ? pos : -1; // a part without headers
        if (headerEnd < 0 && blankFirst < 0)
            return failure(400, QString::fromLatin1(malformed));
        const qsizetype headerStop = blankFirst >= 0 ? blankFirst : headerEnd;
        if (headerStop - pos > limits.maxHeaderBytes)
            return failure(413, QStringLiteral("A multipart header is too large."));
        const QByteArray headerBlock = body.mid(pos, headerStop - pos);
        const qsizetype dataStart = blankFirst >= 0 ? blankFirst + 2 : headerEnd + 4;

        // The line break before a delimiter belongs to the delimiter, not to the data. A match
        // right at dataStart therefore means an empty value, and data that ends in its own line
        // break keeps it.
        const qsizetype next = body.indexOf("\r\n" + delimiter, dataStart);
        if (next < 0)
            return failure(400, QString::fromLatin1(malformed));

        // Counts the parts already stored, so with the default of 32 the 33rd is the one refused.
        if (static_cast<int>(result.parts.size()) >= limits.maxParts)
            return failure(413, QStringLiteral("The form has too many parts."));

        FormPart part;
        bool haveDisposition = false;
        for (const QByteArray &line : headerBlock.split('\n')) {
            const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
            if (l.isEmpty())
                continue;
            const qsizetype colon = l.indexOf(':');
            if (colon <= 0)
                return failure(400, QString::fromLatin1(malformed));
            const QByteArray name = l.left(colon).trimmed().toLower();
            const QByteArray value = l.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                QByteArray disposition;
                const auto params = headerParameters(value, &disposition);
                if (disposition != "form-data")
                    return failure(400, QString::fromLatin1(malformed));
                part.name = parameter(params, "name");
                // Presence of the parameter decides, not its value: filename="" still makes the
                // part a file, held to maxFileBytes instead of maxFieldBytes.
                part.fileName = parameter(params, "filename", &part.isFile);
                haveDisposition = true;
            } else if (name == "content-type") {
                part.contentType = value.toLower();
            }
        }
        if (!haveDisposition || part.name.isEmpty())
            return failure(400, QStringLiteral("A multipart part has no field name."));

        part.data = body.mid(dataStart, next - dataStart);
        if (part.isFile && part.data.size() > limits.maxFileBytes)
            return failure(413, QStringLiteral("The file \"%1\" is too large.").arg(QString::fromUtf8(part.name)));
        if (!part.isFile && part.data.size() > limits.maxFieldBytes)
            return failure(413, QStringLiteral("The field \"%1\" is too large.").arg(QString::fromUtf8(part.name)));
        result.parts.push_back(std::move(part));
        // Skips only the line break, since the top of the loop steps over the delimiter itself.
        pos = next + 2;
    }
}

} // namespace qb::sample
