/*
 * Cuts a recorded body at its boundary into parts, each with its name, file name and content.
 * formOf() and filePartOf() both build on formParts(): one turns the whole form into a single line
 * to compare, the other picks out the first file.
 */
#pragma once
// Reads a recorded multipart/form-data request back for assertions.

#include "support/loopback_backend.h"

#include <QByteArrayList>

#include <utility>
#include <vector>

namespace qb::test {

struct FormPart
{
    QByteArray name;
    QByteArray fileName; // empty for a text field
    bool isFile = false;
    QByteArray content;
};

inline std::vector<FormPart> formParts(const RecordedRequest &request)
{
    std::vector<FormPart> parts;
    const QByteArray type = request.header("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return parts;
    // Takes all that follows "boundary=" (9 characters), so the boundary has to be the last
    // parameter; quotes around it are dropped.
    QByteArray boundary = "--" + type.mid(at + 9);
    boundary.replace('"', "");
    const QByteArray &body = request.body;
    qsizetype pos = body.indexOf(boundary);
    while (pos >= 0) {
        const qsizetype start = pos + boundary.size();
        if (body.mid(start, 2) == "--")
            break;
        // The line break before a boundary belongs to the boundary, not to the content. With
        // boundary --X and body "--X\r\nH\r\n\r\nv\r\n--X--", start is 3 and next is 11, so the
        // part is the 6 bytes from 5 and its content is "v". A part with no boundary after it is
        // left out.
        const qsizetype next = body.indexOf("\r\n" + boundary, start);
        if (next < 0)
            break;
        const QByteArray part = body.mid(start + 2, next - start - 2);
        const qsizetype split = part.indexOf("\r\n\r\n");
        const QByteArray headers = part.left(split);
        const auto param = [&headers](const QByteArray &key) -> QByteArray {
            // The leading "; " keeps a search for name from matching inside filename. It makes 4
            // extra characters with the equals sign and the quote.
            const qsizetype i = headers.indexOf("; " + key + "=\"");
            if (i < 0)
                return {};
            const qsizetype from = i + key.size() + 4;
            return headers.mid(from, headers.indexOf('"', from) - from);
        };
        FormPart p;
        p.name = param("name");
        p.isFile = headers.contains("; filename=\"");
        p.fileName = param("filename");
        p.content = part.mid(split + 4);
        parts.push_back(std::move(p));
        pos = next + 2;
    }
    return parts;
}

// The form as "field=value|field@filename", in order.
inline QByteArray formOf(const RecordedRequest &request)
{
    if (!request.header("content-type").startsWith("multipart/form-data"))
        return "<not multipart: " + request.header("content-type") + ">";
    QByteArrayList out;
    for (const FormPart &p : formParts(request))
        out << (p.isFile ? p.name + '@' + p.fileName : p.name + '=' + p.content);
    return out.join('|');
}

// The first file part's content and file name.
inline std::pair<QByteArray, QByteArray> filePartOf(const RecordedRequest &request)
{
    for (const FormPart &p : formParts(request)) {
        if (p.isFile)
            return {p.content, p.fileName};
    }
    return {};
}

} // namespace qb::test
