#pragma once
// The sample backend program (tools/sample_backend) run by a test on a free port of 127.0.0.1.

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace qb::test {

// A program started by process ends with the test program that started it, however that ends
// (a crash, an abort, a kill): the kernel kills it when its parent is gone. Without this a test
// that crashes leaves its sample backend running, holding its port and its files.
inline void endsWithThisProgram(QProcess &process)
{
#ifdef Q_OS_LINUX
    const pid_t parent = getpid();
    // Runs in the child between fork and exec.
    process.setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent ended before the line above took hold.
        if (getppid() != parent)
            _exit(1);
    });
#else
    Q_UNUSED(process);
#endif
}

// One running sample backend program.
class SampleBackendProcess
{
public:
    ~SampleBackendProcess() { stop(); }

    // Starts the program on a free port with args; false (and the reason) when it did not come up.
    bool start(const QStringList &args = {}, QString *error = nullptr)
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QUILLBURY_CLIENT_KEY"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        endsWithThisProgram(m_process);
        m_process.start(qEnvironmentVariable("QB_SAMPLE_BACKEND"), QStringList{QStringLiteral("--port"), QStringLiteral("0")} + args);
        static const QRegularExpression ready(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+/api)"));
        QByteArray out;
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
            if (m_process.waitForReadyRead(100))
                out += m_process.readAllStandardOutput();
            const auto match = ready.match(QString::fromUtf8(out));
            if (match.hasMatch()) {
                m_base = match.captured(1);
                return true;
            }
        }
        out += m_process.readAllStandardOutput();
        if (error)
            *error = QString::fromUtf8(out + m_process.readAllStandardError());
        return false;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (m_process.waitForFinished(10000))
            return;
        m_process.kill();
        if (!m_process.waitForFinished(5000))
            qWarning("The sample backend (pid %lld) did not end after it was killed", qint64(m_process.processId()));
    }

    // The backend's process id (0 when it is not running).
    qint64 processId() const { return m_process.processId(); }

    QString base() const { return m_base; }

private:
    QProcess m_process;
    QString m_base;
};

} // namespace qb::test
