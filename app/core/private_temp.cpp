#include "core/private_temp.h"

#include "core/product.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace qb {

namespace {

// The folder at relativePath inside base, created with its parents and closed to everyone but
// the user; empty when base is unknown or the folder cannot be made.
QString ownFolder(const QString &base, const QString &relativePath)
{
    if (base.isEmpty())
        return {};
    const QString folder = QDir(base).filePath(relativePath);
    if (!QDir().mkpath(folder))
        return {};
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QDir::toNativeSeparators(folder);
}

} // namespace

QString privateTempFolder()
{
    QString folder = ownFolder(QStandardPaths::writableLocation(QStandardPaths::CacheLocation), QStringLiteral("tmp"));
    if (folder.isEmpty()) {
        // The runtime folder belongs to the user alone (Qt checks its owner and mode); it is
        // shared by the user's programs, so the copies get a folder named by the product.
        folder = ownFolder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                           QString::fromLatin1(kProductName) + QStringLiteral("/tmp"));
    }
    return folder;
}

} // namespace qb
