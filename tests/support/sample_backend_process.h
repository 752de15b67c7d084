#pragma once
// The sample backend program (tools/sample_backend) run by a test on a free port of 127.0.0.1.

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace qb::test {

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
        m_process.start(qEnvironmentVariable("QB_SAMPLE_BACKEND"), QStringList{QStringLiteral("--port"), QStringLiteral("0")} + args);
        static const QRegularExpression ready(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+/api)"));
        QByteArray out;
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(100);
            out += m_process.readAllStandardOutput();
            const auto match = ready.match(QString::fromUtf8(out));
            if (match.hasMatch()) {
                m_base = match.captured(1);
                return true;
            }
        }
        if (error)
            *error = QString::fromUtf8(out + m_process.readAllStandardError());
        return false;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    QString base() const { return m_base; }

private:
    QProcess m_process;
    QString m_base;
};

} // namespace qb::test
