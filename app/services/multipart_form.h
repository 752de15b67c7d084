#pragma once
// Multipart bodies of the backend clients: text fields in order, then at most one file part,
// and the removal of a temporary upload copy once its request has ended.

#include "services/request_funnel.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace qb {

// The multipart body: text fields in order, then the file part named fileField with the file
// at filePath (under its own file name), when both are given. The file is opened here and read
// while the request is sent. Throws ApiFileError when the file cannot be read.
std::shared_ptr<FormBody> buildForm(const std::vector<std::pair<QString, QString>> &fields, const QString *fileField,
                                    const QString *filePath);

// Removes a temporary copy when the request that used it ends.
struct RemoveWhenDone
{
    QString path;
    ~RemoveWhenDone();
};

} // namespace qb
