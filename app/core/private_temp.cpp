#include "core/private_temp.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace qb {

QString privateTempFolder()
{
    // Inside the per-user cache folder rather than the shared system temporary folder, so
    // no other account can read the copies or plant a folder of that name first.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        return {};
    const QString folder = QDir(base).filePath(QStringLiteral("tmp"));
    if (!QDir().mkpath(folder))
        return {};
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QDir::toNativeSeparators(folder);
}

} // namespace qb
