#include "services/multipart_form.h"

#include "platform/lazy_module.h"
#include "services/http_client.h"

#include <QFile>

namespace qb {

QHttpMultiPart *buildForm(const std::vector<std::pair<QString, QString>> &fields, const QString *fileField,
                          const QString *filePath)
{
    // Built by the network module, which sends it.
    using Build = QHttpMultiPart *(const std::vector<std::pair<QString, QString>> &, const QString *, const QString *);
    static Build *const build = networkModule().function<Build>("qb_network_build_form");
    return build ? build(fields, fileField, filePath) : nullptr;
}

RemoveWhenDone::~RemoveWhenDone()
{
    if (!path.isEmpty())
        QFile::remove(path);
}

} // namespace qb
