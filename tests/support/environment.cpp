#include "support/environment.h"

#include "core/async.h"

#include <QDir>

namespace qb::test {

void prepareTestEnvironment()
{
    QStandardPaths::setTestModeEnabled(true);
    // Each run starts from an empty per-user data folder.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    qputenv("TZ", qgetenv("TZ").isEmpty() ? QByteArray("Asia/Kolkata") : qgetenv("TZ"));
}

} // namespace qb::test
