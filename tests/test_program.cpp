// Runs the built program and checks its window and exit codes.
#include "support/environment.h"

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
};

QB_TEST_MAIN(ProgramTest)
#include "test_program.moc"
