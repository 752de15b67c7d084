#pragma once
// Multipart bodies of the backend clients: text fields in order, then at most one file part,
// and the removal of a temporary upload copy once its request has ended.

#include <QString>

#include <utility>
#include <vector>

class QHttpMultiPart;

namespace qb {

// The multipart body: text fields in order, then the file part named fileField with the file
// at filePath (under its own file name), when both are given. Throws ApiFileError when the
// file cannot be read. The caller owns the result (the request funnel takes it over); null when
// the network module is missing (a request then ends without a reply all the same).
QHttpMultiPart *buildForm(const std::vector<std::pair<QString, QString>> &fields, const QString *fileField,
                          const QString *filePath);

// Removes a temporary copy when the request that used it ends.
struct RemoveWhenDone
{
    QString path;
    ~RemoveWhenDone();
};

} // namespace qb
