#pragma once
// A small reader of multipart/form-data bodies (RFC 7578) with limits on the number and size
// of parts. Text fields and files are told apart by the filename parameter.

#include <QByteArray>
#include <QString>

#include <vector>

namespace qb::sample {

struct FormPart
{
    QByteArray name;
    QByteArray fileName;    // the filename parameter, when the part is a file
    bool isFile = false;
    QByteArray contentType; // the part's Content-Type, "" when none
    QByteArray data;
};

struct FormLimits
{
    int maxParts = 32;
    qsizetype maxHeaderBytes = 8 * 1024;      // one part's header block
    qsizetype maxFieldBytes = 64 * 1024;      // one text field
    qsizetype maxFileBytes = 12 * 1024 * 1024; // one file
};

struct FormResult
{
    std::vector<FormPart> parts;
    int status = 0;   // 0 when read; 400 for a malformed body; 413 when a limit was passed
    QString error;    // what was wrong, for the reply's message

    bool ok() const { return status == 0; }
    // The first part of that name, or nullptr.
    const FormPart *find(const QByteArray &name) const;
};

// Whether contentType names multipart/form-data.
bool isMultipartForm(const QByteArray &contentType);

FormResult readMultipartForm(const QByteArray &contentType, const QByteArray &body, const FormLimits &limits = {});

} // namespace qb::sample
