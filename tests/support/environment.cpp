#include "support/environment.h"

#include "core/async.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace qb::test {

void prepareTestEnvironment()
{
    QStandardPaths::setTestModeEnabled(true);
    // Each test program has a per-user data folder of its own: CTest runs them side by side, and
    // one program's clean start must not remove another's files.
    QCoreApplication::setApplicationName(QCoreApplication::applicationName() + QLatin1Char('-')
                                         + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    // Each run starts from an empty per-user data folder.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    qputenv("TZ", qgetenv("TZ").isEmpty() ? QByteArray("Asia/Kolkata") : qgetenv("TZ"));
}

} // namespace qb::test
