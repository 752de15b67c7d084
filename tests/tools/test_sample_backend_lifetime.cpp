// A sample backend a test started ends with that test, however the test ends: this program runs
// itself as a child test that starts a backend and then aborts, crashes or is killed, and the
// backend must be gone after it. The control row starts the backend without the tie to its
// parent and sees it outlive the child, so "gone" is seen, not assumed.
#include "support/environment.h"
#include "support/sample_backend_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <signal.h>

using qb::test::SampleBackendProcess;

namespace {

const char kChildMode[] = "QB_BACKEND_LIFETIME_CHILD";

// Whether the process pid still runs: its /proc entry is there and it is no zombie waiting to be
// reaped (an orphan's reaper may be slow, or none).
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    return end >= 0 && end + 2 < text.size() && text.at(end + 2) != 'Z';
}

// The child's part: a backend, its process id on stdout, then the end the row asks for.
[[noreturn]] void runChild(const QByteArray &mode)
{
    SampleBackendProcess backend;
    QProcess plain;
    qint64 pid = 0;
    if (mode == "untied") {
        plain.start(qEnvironmentVariable("QB_SAMPLE_BACKEND"), {QStringLiteral("--port"), QStringLiteral("0")});
        if (plain.waitForStarted(30000))
            pid = plain.processId();
    } else {
        QString error;
        if (backend.start({}, &error))
            pid = backend.processId();
        else
            std::fprintf(stderr, "the backend did not start: %s\n", qPrintable(error));
    }
    std::printf("backend pid %lld\n", pid);
    std::fflush(stdout);
    if (mode == "abort")
        std::abort();
    if (mode == "crash")
        std::raise(SIGSEGV);
    // "killed" and "untied": the parent kills this program.
    for (;;)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

class SampleBackendLifetimeTest : public QObject
{
    Q_OBJECT

private slots:
    void aBackendEndsWithItsTest_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<bool>("outlives");
        QTest::newRow("the test aborts") << QByteArray("abort") << false;
        QTest::newRow("the test crashes") << QByteArray("crash") << false;
        QTest::newRow("the test is killed") << QByteArray("killed") << false;
        QTest::newRow("a backend not tied to its test") << QByteArray("untied") << true;
    }
    void aBackendEndsWithItsTest()
    {
        QFETCH(QByteArray, mode);
        QFETCH(bool, outlives);
        if (qEnvironmentVariableIsSet(kChildMode))
            runChild(qgetenv(kChildMode));
        QVERIFY2(!qEnvironmentVariable("QB_SAMPLE_BACKEND").isEmpty(), "QB_SAMPLE_BACKEND is not set");

        // The child's home, inside this program's own: removed here however the child ends.
        QTemporaryDir childHome(QDir(QDir::homePath()).filePath(QStringLiteral("child-home-XXXXXX")));
        QVERIFY2(childHome.isValid(), qPrintable(childHome.errorString()));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildMode), QString::fromLatin1(mode));
        env.insert(QStringLiteral("HOME"), childHome.path());
        env.insert(QString::fromLatin1(qb::test::kHomeGivenByParent), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        qb::test::endsWithThisProgram(child);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("aBackendEndsWithItsTest")});
        QVERIFY2(child.waitForStarted(30000), qPrintable(child.errorString()));

        QByteArray out;
        static const QRegularExpression said(QStringLiteral("backend pid (\\d+)"));
        QRegularExpressionMatch match;
        QTRY_VERIFY_WITH_TIMEOUT((out += child.readAllStandardOutput(), match = said.match(QString::fromUtf8(out))).hasMatch()
                                     || child.state() == QProcess::NotRunning,
                                 60000);
        QVERIFY2(match.hasMatch(), qPrintable(QString::fromUtf8(out + child.readAllStandardError())));
        const qint64 pid = match.captured(1).toLongLong();
        QVERIFY2(pid > 0, qPrintable(QString::fromUtf8(child.readAllStandardError())));
        // Whatever the outcome, no backend of this test is left behind.
        const auto endIt = qScopeGuard([pid] {
            if (running(pid))
                ::kill(pid_t(pid), SIGKILL);
        });

        if (mode == "killed" || mode == "untied")
            child.kill();
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        if (outlives) {
            // Seen running after its test is gone (and ended by the guard above).
            QVERIFY2(running(pid), "an untied backend ended with its test: the rows above prove nothing");
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!running(pid), 10000);
    }
};

QB_TEST_MAIN(SampleBackendLifetimeTest)
#include "test_sample_backend_lifetime.moc"
