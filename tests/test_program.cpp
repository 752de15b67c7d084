// Runs the built program and checks its window and exit codes.
#include "support/environment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

class ProgramTest : public QObject
{
    Q_OBJECT
private:
    static QString program() { return qEnvironmentVariable("QB_PROGRAM"); }

    static QProcessEnvironment environment(const QTemporaryDir &home)
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QUILLBURY_API_BASE_URL"), QStringLiteral("http://127.0.0.1:9/api"));
        // A plain start, as a user's terminal has it: no logging rules of the test run.
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        return env;
    }

private slots:
    void opensWindowAndExitsZeroOnClose()
    {
        QVERIFY2(!program().isEmpty(), "QB_PROGRAM is not set");
        QTemporaryDir home;
        QProcess p;
        p.setProcessEnvironment(environment(home));
        auto env = p.processEnvironment();
        env.insert(QStringLiteral("QUILLBURY_SELFTEST"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(program(), {QStringLiteral("a"), QStringLiteral("b")});
        QVERIFY(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(out.contains(QStringLiteral("window \"Quillbury\" 1280x720 at 10,10 visible")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("arguments: a|b")), qPrintable(out));
        // The program's icon, rendered from the logo: the same seven images as on Windows.
        QVERIFY2(out.contains(QStringLiteral("icon sizes: 16x16 24x24 32x32 48x48 64x64 128x128 256x256\n")),
                 qPrintable(out));
        // Every module loads into the program with all it calls there: the program holds the
        // app's code itself, and a symbol it fails to export would fail the module at its first use.
        QVERIFY2(out.contains(QStringLiteral("modules: app_media_sound ok, app_printing ok, app_location ok, app_qr ok, "
                                             "app_zip ok, app_charts ok, app_network ok, app_keychain ok, app_svg ok, app_json ok\n")),
                 qPrintable(out));
    }

    void exitsOneWhenTheAppCannotStart()
    {
        QTemporaryDir home;
        QProcess p;
        auto env = environment(home);
        env.insert(QStringLiteral("QUILLBURY_API_BASE_URL"), QStringLiteral("file:///etc/api"));
        p.setProcessEnvironment(env);
        p.start(program(), {});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("not an http or https URL")));
    }
    // The line scripts/quillbury prints once the window is open comes from the program's own
    // first-frame report, read by the same filter the script runs it through.
    void theRunScriptSaysTheWindowIsOpen()
    {
        QTemporaryDir home;
        QProcess app;
        QProcess announce;
        auto env = environment(home);
        env.insert(QStringLiteral("QUILLBURY_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        app.setProcessEnvironment(env);
        app.setStandardOutputProcess(&announce);
        announce.start(qEnvironmentVariable("QB_SOURCE_DIR") + QStringLiteral("/scripts/announce_open"),
                       {QStringLiteral("Quillbury is open.")});
        app.start(program(), {});
        QVERIFY(app.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += announce.readAllStandardOutput()).contains("Quillbury is open.\n"), 60000);
        QVERIFY2(!said.contains("first frame"), said.constData());
        app.terminate();
        QVERIFY(app.waitForFinished(30000));
        QVERIFY(announce.waitForFinished(30000));
    }

    // A plain start to the first frame and a close print nothing a user cannot act on: no
    // debug line and no warning on either stream.
    void aPlainStartIsQuiet()
    {
        QTemporaryDir home;
        QProcess p;
        auto env = environment(home);
        env.insert(QStringLiteral("QUILLBURY_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        env.insert(QStringLiteral("QUILLBURY_SELFTEST"), QStringLiteral("1"));
        // A desktop session has its runtime folder (Qt warns without one).
        const QString runtime = home.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        p.setProcessEnvironment(env);
        p.start(program(), {});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QStringList errors = QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The offscreen platform of the tests says this of every window with a size range; a
        // desktop's platform takes the hints.
        errors.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
        QVERIFY2(out.startsWith(QStringLiteral("first frame cpu-ms ")), qPrintable(out));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const bool report = line.startsWith(QStringLiteral("first frame")) || line.startsWith(QStringLiteral("window "))
                                || line.startsWith(QStringLiteral("arguments:")) || line.startsWith(QStringLiteral("icon sizes:"))
                                || line.startsWith(QStringLiteral("modules:"));
            QVERIFY2(report, qPrintable(line));
        }
    }
};

QB_TEST_MAIN(ProgramTest)
#include "test_program.moc"
