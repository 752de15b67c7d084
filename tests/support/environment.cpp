#include "support/environment.h"

#include "core/async.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace qb::test {

void prepareTestEnvironment()
{
    // A home of the program's own: the downloads folder and every other place under the home
    // are then never shared with the programs that CTest runs beside this one (one program
    // clearing its downloads folder would otherwise remove another's file mid-write). It is made
    // afresh for each run, also outside CTest; programs that start from QTEST_MAIN keep the
    // home CTest gives them (tests/CMakeLists.txt). A program that dies before its end never
    // removes its own, so a child test program keeps the home its parent made for it and removes.
    if (!qEnvironmentVariableIsSet(kHomeGivenByParent)) {
        static QTemporaryDir home(QDir(QDir::tempPath()).filePath(QStringLiteral("quillbury-test-home-XXXXXX")));
        if (home.isValid()) {
            qputenv("HOME", QFile::encodeName(home.path()));
            // The runtime folder too (the sockets D-Bus and PulseAudio leave there), private as
            // the rules want it: nothing of the run stays in the caller's.
            const QString runtime = QDir(home.path()).filePath(QStringLiteral("runtime"));
            if (QDir().mkdir(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
                qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        }
    }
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
