// quillbury-sample-backend: a small sample school backend for trying and testing the app.
// It listens on 127.0.0.1 only, keeps its data in memory (seeded from the JSON files of the
// data folder) and prints "... listening on http://127.0.0.1:<port>/api" once it is ready.

#include "api.h"
#include "clock.h"
#include "credentials.h"
#include "server.h"
#include "store.h"
#include "tokens.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <optional>

namespace {

using namespace qb::sample;

// Prefers the folder fixed at build time and falls back to "data" beside the executable when that
// folder does not exist. applicationDirPath() needs the QCoreApplication, so this may be called
// only after main() has created it.
QString defaultDataDir()
{
    const QString built = QStringLiteral(QB_SAMPLE_DATA_DIR);
    if (QFileInfo(built).isDir())
        return built;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
}

// The token-signing secret kept in path, made (random, readable by this user only) when the
// file does not exist yet, so that sessions outlive a restart of the backend.
std::optional<QByteArray> secretFromFile(const QString &path, QString *error)
{
    QFile existing(path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("%1: cannot be read (%2)").arg(path, existing.errorString());
            return std::nullopt;
        }
        // trimmed() drops the newline written below. fromHex() skips characters that are not
        // hexadecimal, so damaged content shows up as too few bytes; 32 bytes take 64 digits.
        const QByteArray secret = QByteArray::fromHex(existing.readAll().trimmed());
        // A short secret is an error and the file stays as it is. Making a new one here would
        // silently end the sessions signed with the old one.
        if (secret.size() < 32) {
            *error = QStringLiteral("%1: must hold at least 32 bytes in hexadecimal").arg(path);
            return std::nullopt;
        }
        return secret;
    }
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("%1: cannot create the folder").arg(dir);
        return std::nullopt;
    }
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray secret = secureRandomBytes(32);
    // QSaveFile writes to a temporary file and renames it on commit(), so a failed write leaves no
    // half-written secret at path. The permissions are narrowed before the secret is written, so
    // it is not readable by others in between.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
        || file.write(secret.toHex() + '\n') < 0 || !file.commit()) {
        *error = QStringLiteral("%1: cannot be written (%2)").arg(path, file.errorString());
        return std::nullopt;
    }
    return secret;
}

// Exit code 2 stands for a wrong command line; main() returns 1 when start-up itself fails.
int usageError(const QString &message)
{
    QTextStream(stderr) << "quillbury-sample-backend: " << message << Qt::endl;
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillbury-sample-backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A sample school backend for trying and testing Quillbury. Listens on 127.0.0.1 only."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port on 127.0.0.1 (0 picks a free one). Default 8787."), QStringLiteral("N"), QStringLiteral("8787"));
    const QCommandLineOption dataOption(QStringLiteral("data"),
        QStringLiteral("Folder of the seed files. Default: the repository's tools/sample_backend/data."),
        QStringLiteral("DIR"), defaultDataDir());
    // The environment variable is only the option's default, so a key given on the command line
    // wins over it.
    const QCommandLineOption keyOption(QStringLiteral("client-key"),
        QStringLiteral("Client key every request must send in X-Quillby-Client-Key. Default: $QUILLBURY_CLIENT_KEY; "
                       "none required when empty."),
        QStringLiteral("KEY"), qEnvironmentVariable("QUILLBURY_CLIENT_KEY"));
    const QCommandLineOption ttlOption(QStringLiteral("token-ttl"),
        QStringLiteral("Lifetime of access tokens in seconds. Default 120."), QStringLiteral("SECONDS"), QStringLiteral("120"));
    const QCommandLineOption secretOption(QStringLiteral("secret-file"),
        QStringLiteral("File holding the token-signing secret, made when missing, so sessions outlive a restart. "
                       "Default: a new random secret for each run."),
        QStringLiteral("FILE"));
    const QCommandLineOption clockOption(QStringLiteral("clock-control"),
        QStringLiteral("Answer GET and POST /api/sample/clock, which read, set and advance the backend's clock, so "
                       "tests of time rules need not wait."));
    const QCommandLineOption nowOption(QStringLiteral("now"),
        QStringLiteral("Start with the clock standing still at this local date and time (yyyy-MM-ddTHH:mm:ss); "
                       "seed dates are counted from it."),
        QStringLiteral("DATETIME"));
    parser.addOptions({portOption, dataOption, keyOption, ttlOption, secretOption, clockOption, nowOption});
    // parse(), unlike process(), neither exits nor handles --help itself. That lets errors go
    // through usageError() with exit code 2, and is why help is tested by hand next.
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().constFirst()));

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    // The upper bound makes the cast to quint16 further down lossless; without it 70000 would wrap
    // to 4464. Zero is allowed and leaves the choice of port to the system.
    if (!ok || port > 65535)
        return usageError(QStringLiteral("--port must be a number from 0 to 65535"));
    // The same ok flag is overwritten by each conversion, so it has to be tested before the next
    // one.
    const qint64 ttl = parser.value(ttlOption).toLongLong(&ok);
    if (!ok || ttl < 1 || ttl > 7 * 24 * 3600)
        return usageError(QStringLiteral("--token-ttl must be a number of seconds from 1 to 604800"));

    // Has to come before the store is loaded, because seed dates are counted from the clock. Set
    // afterwards, the data would be dated from the real time.
    if (parser.isSet(nowOption)) {
        const QDateTime at = QDateTime::fromString(parser.value(nowOption), Qt::ISODate);
        if (!at.isValid())
            return usageError(QStringLiteral("--now must be a date and time such as 2025-03-14T09:30:00"));
        Clock::set(at);
    }

    QString error;
    DemoStore store;
    if (!store.load(parser.value(dataOption), &error)) {
        QTextStream(stderr) << "quillbury-sample-backend: " << error << Qt::endl;
        return 1;
    }

    // Without --secret-file this value stays, so tokens signed in one run do not verify in the
    // next.
    QByteArray secret = secureRandomBytes(32);
    if (parser.isSet(secretOption)) {
        // A secret file that cannot be used stops the start. Going on with the random secret would
        // hide the problem until the next restart ended the sessions.
        const auto fromFile = secretFromFile(parser.value(secretOption), &error);
        if (!fromFile) {
            QTextStream(stderr) << "quillbury-sample-backend: " << error << Qt::endl;
            return 1;
        }
        secret = *fromFile;
    }

    ApiOptions options;
    options.clientKey = parser.value(keyOption);
    options.accessTtl = ttl;
    options.clockControl = parser.isSet(clockOption);
    // The store must be loaded by now. store, api and server are each built from the one before
    // and, as locals, are destroyed in reverse, so keep this order of declaration.
    SampleApi api(store, TokenSigner(secret), options);
    if (!api.loadModules(parser.value(dataOption), &error)) {
        QTextStream(stderr) << "quillbury-sample-backend: " << error << Qt::endl;
        return 1;
    }
    SampleServer server(api);
    // start() gives the port really in use, which differs from the requested one for --port 0; a
    // result of 0 is treated as failure.
    const quint16 bound = server.start(static_cast<quint16>(port));
    if (bound == 0) {
        QTextStream(stderr) << "quillbury-sample-backend: cannot listen on 127.0.0.1:" << port << Qt::endl;
        return 1;
    }
    // Printed only once the port is bound, and with the bound port, so a script that used --port 0
    // can read the address from it. Qt::endl flushes, so the line also arrives at once through a
    // pipe.
    QTextStream(stdout) << "Quillbury sample backend listening on http://127.0.0.1:" << bound << "/api" << Qt::endl;
    return app.exec();
}
