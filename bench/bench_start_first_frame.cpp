// Process start to first frame: the Quillbury program against a bare Qt window of the same
// size, alternately in one run, with the ratio of their medians. Then the resident memory of
// each once it has sat idle (the program on its sign-in page).
//
//   bench_start_first_frame [--runs N] [--idle-seconds S] [--program PATH] [--bare PATH]
//
// Each program keeps one home folder of its own for the whole run, as a user's would (its caches
// fill on the first, uncounted start); nobody signs in, so no session is ever stored. Without a
// display the windows are drawn offscreen.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

QProcessEnvironment environmentIn(const QTemporaryDir &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) && !env.contains(QStringLiteral("DISPLAY"))
        && !env.contains(QStringLiteral("WAYLAND_DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    // A closed port on this machine: the sign-in page needs no backend.
    env.insert(QStringLiteral("QUILLBURY_API_BASE_URL"), QStringLiteral("http://127.0.0.1:9/api"));
    env.insert(QStringLiteral("QUILLBURY_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    return env;
}

struct Started
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    double firstFrameMs = -1; // -1: no first frame came
    double cpuMs = -1;        // processor time of all its threads until then
};

// The processor time used so far by all threads of process pid (Linux; -1 elsewhere). Less
// disturbed than the wall clock when other work shares the machine.
double cpuTimeMs(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    if (!tasks.exists())
        return -1;
    double total = 0;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toDouble() / 1e6;
    }
    return total;
}

// Starts program and waits for its "first frame" line.
Started start(const QString &program, const QTemporaryDir &home)
{
    Started s;
    s.process->setProcessEnvironment(environmentIn(home));
    s.process->setProcessChannelMode(QProcess::SeparateChannels);
    s.process->setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    s.process->start(program, {});
    QByteArray out;
    while (clock.elapsed() < 60000 && s.process->state() != QProcess::NotRunning) {
        if (s.process->waitForReadyRead(100))
            out += s.process->readAllStandardOutput();
        if (out.contains("first frame")) {
            s.firstFrameMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            s.cpuMs = cpuTimeMs(s.process->processId());
            break;
        }
    }
    return s;
}

void stop(Started &s)
{
    s.process->terminate();
    if (!s.process->waitForFinished(10000)) {
        s.process->kill();
        s.process->waitForFinished(10000);
    }
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Memory
{
    qint64 rssKb = -1;
    int sharedObjects = -1;
};

Memory memoryOf(qint64 pid)
{
    Memory m;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                m.rssKb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (maps.open(QIODevice::ReadOnly)) {
        QSet<QByteArray> objects;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const QByteArray path = line.mid(line.indexOf('/'));
            if (line.contains('/') && (path.endsWith(".so") || path.contains(".so.")))
                objects.insert(path);
        }
        m.sharedObjects = static_cast<int>(objects.size());
    }
    return m;
}

Memory idleMemory(const QString &program, const QTemporaryDir &home, int idleSeconds)
{
    Started s = start(program, home);
    if (s.firstFrameMs < 0) {
        stop(s);
        return {};
    }
    s.process->waitForFinished(idleSeconds * 1000); // sits idle; never finishes on its own
    const Memory m = memoryOf(s.process->processId());
    stop(s);
    return m;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString program = QStringLiteral(QB_PROGRAM_PATH);
    QString bare = QStringLiteral(QB_BARE_WINDOW_PATH);
    int runs = 15;
    int idleSeconds = 5;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--idle-seconds"))
            idleSeconds = std::max(0, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--program"))
            program = args[i + 1];
        else if (args[i] == QLatin1String("--bare"))
            bare = args[i + 1];
    }
    std::printf("program: %s\nbare window: %s\n", qPrintable(program), qPrintable(bare));

    const QTemporaryDir programHome, bareHome;
    const auto homeOf = [&](const QString &p) -> const QTemporaryDir & { return p == program ? programHome : bareHome; };

    // One start of each first, not counted: it fills the file cache and the program's caches.
    for (const QString &p : {program, bare}) {
        Started warm = start(p, homeOf(p));
        stop(warm);
        if (warm.firstFrameMs < 0) {
            std::fprintf(stderr, "%s showed no first frame\n", qPrintable(p));
            return 1;
        }
    }

    std::vector<double> programMs, bareMs, programCpuMs, bareCpuMs;
    for (int i = 0; i < runs; ++i) {
        // Alternately, so a busy moment of the machine falls on both.
        for (int which = 0; which < 2; ++which) {
            const bool programFirst = i % 2 == 0;
            const bool isProgram = (which == 0) == programFirst;
            Started s = start(isProgram ? program : bare, isProgram ? programHome : bareHome);
            stop(s);
            if (s.firstFrameMs >= 0)
                (isProgram ? programMs : bareMs).push_back(s.firstFrameMs);
            if (s.cpuMs >= 0)
                (isProgram ? programCpuMs : bareCpuMs).push_back(s.cpuMs);
        }
    }
    const double programMedian = median(programMs);
    const double bareMedian = median(bareMs);
    std::printf("start to first frame, median of %d: Quillbury %.1f ms, bare window %.1f ms\n", runs, programMedian,
                bareMedian);
    if (bareMedian > 0)
        std::printf("ratio Quillbury / bare window: %.2f (goal 1.3)\n", programMedian / bareMedian);
    const double programCpu = median(programCpuMs);
    const double bareCpu = median(bareCpuMs);
    if (bareCpu > 0)
        std::printf("processor time to first frame, median: Quillbury %.1f ms, bare window %.1f ms, ratio %.2f\n",
                    programCpu, bareCpu, programCpu / bareCpu);

    if (idleSeconds > 0) {
        const Memory programMemory = idleMemory(program, programHome, idleSeconds);
        const Memory bareMemory = idleMemory(bare, bareHome, idleSeconds);
        std::printf("resident memory after %d s idle: Quillbury %.1f MB (%d shared objects), bare window %.1f MB "
                    "(%d shared objects)\n",
                    idleSeconds, programMemory.rssKb / 1024.0, programMemory.sharedObjects, bareMemory.rssKb / 1024.0,
                    bareMemory.sharedObjects);
    }
    return 0;
}
