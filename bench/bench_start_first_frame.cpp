// Process start to first frame: the Quillbury program against its yardstick, in turn in one run:
// a plain Qt window of the same size showing the program's first frame, its splash (logo tile,
// name and turning ring on the brand ground; bare_window.cpp). The two first frames are drawn
// into pictures once and compared, pixel for pixel. Prints the medians, their spread and the
// ratios, of the wall time and of the processor time (bound 1.1 each): the median of the rounds'
// ratios, each round starting both one after the other, and the ratio of the two medians. The
// first is the one bounded: this machine's speed changes in steps that last many starts, and a
// median of each side can then fall on either side of a step. Then the resident memory
// of each once it has sat idle (bound 1.25): both show their sign-in page by then, which follows
// the splash after 1.2 s, and the two pictures of that page, taken 2.5 s after the first frame,
// are compared too; with the shared objects each has loaded.
//
//   bench_start_first_frame [--runs N] [--idle-seconds S] [--memory-runs M] [--program PATH] [--bare PATH]
//
// Each program keeps one home folder of its own for the whole run, as a user's would (its caches
// fill on the first, uncounted start); nobody signs in, so no session is ever stored. Run it on
// a session bus, as a desktop has (tests/run_with_dbus.sh makes one): without one, every window
// that asks for the bus (Qt's accessibility bridge, the secure store) launches a bus of its own
// and waits for it. Without a display the windows are drawn offscreen.

#include "picture_difference.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The sign-in page is drawn this long after the first frame: the splash gives way to it after
// 1.2 s.
constexpr int kSignInPictureMs = 2500;

// The picture of the sign-in page that goes with a first frame's picture.
QString signInPicture(const QString &firstFramePicture)
{
    QString path = firstFramePicture;
    return path.replace(QStringLiteral(".png"), QStringLiteral("-sign-in.png"));
}

QProcessEnvironment environmentIn(const QTemporaryDir &home, const QString &picture = {})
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
    if (!picture.isEmpty()) {
        env.insert(QStringLiteral("QUILLBURY_FIRST_FRAME_PICTURE"), picture);
        env.insert(QStringLiteral("QUILLBURY_LATER_PICTURE"), signInPicture(picture));
        env.insert(QStringLiteral("QUILLBURY_LATER_PICTURE_MS"), QString::number(kSignInPictureMs));
    }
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

// Starts program (with its arguments) and waits for its "first frame" line (and, with a picture
// file named, for the line saying the sign-in page was drawn after the first frame).
Started start(const QString &program, const QTemporaryDir &home, const QStringList &arguments = {}, const QString &picture = {})
{
    Started s;
    s.process->setProcessEnvironment(environmentIn(home, picture));
    s.process->setProcessChannelMode(QProcess::SeparateChannels);
    s.process->setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    s.process->start(program, arguments);
    QByteArray out;
    while (clock.elapsed() < 60000 && s.process->state() != QProcess::NotRunning) {
        if (s.process->waitForReadyRead(100))
            out += s.process->readAllStandardOutput();
        if (out.contains("first frame") && out.endsWith('\n') && (picture.isEmpty() || out.contains("later picture"))) {
            s.firstFrameMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            // The window's own count at its first frame, when it gives one: what it starts
            // after that frame is not in it.
            bool given = false;
            const QByteArray line = out.mid(out.indexOf("first frame")).split('\n').value(0);
            const double reported = line.mid(line.indexOf("cpu-ms") + 6).trimmed().toDouble(&given);
            s.cpuMs = given && line.contains("cpu-ms") ? reported : cpuTimeMs(s.process->processId());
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
        if (!s.process->waitForFinished(10000))
            std::fprintf(stderr, "a started program (pid %lld) did not end when killed\n", qint64(s.process->processId()));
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

Memory idleMemory(const QString &program, const QTemporaryDir &home, int idleSeconds, const QStringList &arguments = {})
{
    Started s = start(program, home, arguments);
    if (s.firstFrameMs < 0) {
        stop(s);
        return {};
    }
    // It sits idle, and never finishes on its own: one that ended meanwhile has no memory to read.
    if (s.process->waitForFinished(idleSeconds * 1000)) {
        std::fprintf(stderr, "%s ended while it sat idle\n", qPrintable(program));
        return {};
    }
    const Memory m = memoryOf(s.process->processId());
    stop(s);
    return m;
}

// Both first frames drawn into pictures and compared (a small tolerance for antialiasing and the
// ring a few milliseconds further on its turn), and both sign-in pages after them.
void compareFirstFrames(const QString &program, const QTemporaryDir &programHome, const QString &bare, const QTemporaryDir &bareHome)
{
    const QString programPicture = programHome.filePath(QStringLiteral("first-frame.png"));
    const QString barePicture = bareHome.filePath(QStringLiteral("first-frame.png"));
    Started a = start(program, programHome, {}, programPicture);
    stop(a);
    Started b = start(bare, bareHome, {}, barePicture);
    stop(b);
    std::printf("first frames compared: %s\n",
                qPrintable(qb::bench::pictureDifference(QImage(programPicture), QImage(barePicture))));
    std::printf("sign-in pages compared: %s\n",
                qPrintable(qb::bench::pictureDifference(QImage(signInPicture(programPicture)), QImage(signInPicture(barePicture)))));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString program = QStringLiteral(QB_PROGRAM_PATH);
    QString bare = QStringLiteral(QB_BARE_WINDOW_PATH);
    int runs = 15;
    int idleSeconds = 5;
    int memoryRuns = 3;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--memory-runs"))
            memoryRuns = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--idle-seconds"))
            idleSeconds = std::max(0, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--program"))
            program = args[i + 1];
        else if (args[i] == QLatin1String("--bare"))
            bare = args[i + 1];
    }
    std::printf("program: %s\nbare window: %s\n", qPrintable(program), qPrintable(bare));

    // The two in one run: each with a home of its own, started in turn.
    struct Contender
    {
        const char *name;
        QString path;
        QStringList arguments;
        QTemporaryDir home;
        std::vector<double> ms, cpuMs;
        Memory memory;
    };
    Contender contenders[] = {{"Quillbury", program, {}, {}, {}, {}, {}},
                              {"bare window showing the splash", bare, {}, {}, {}, {}, {}}};
    constexpr int kContenders = 2;

    // One start of each first, not counted: it fills the file cache, and it sits idle as long as
    // the memory run so that the program's caches and stored state are those of a user's first
    // start.
    for (Contender &c : contenders) {
        Started warm = start(c.path, c.home, c.arguments);
        const bool endedWhileIdle = warm.process->waitForFinished(idleSeconds * 1000);
        stop(warm);
        if (endedWhileIdle) {
            std::fprintf(stderr, "%s ended while it sat idle\n", c.name);
            return 1;
        }
        if (warm.firstFrameMs < 0) {
            std::fprintf(stderr, "%s showed no first frame\n", c.name);
            return 1;
        }
    }
    compareFirstFrames(program, contenders[0].home, bare, contenders[1].home);

    // Each round's ratio of the program to the yardstick, both clocks.
    std::vector<double> roundRatios[kContenders], roundCpuRatios[kContenders];
    for (int i = 0; i < runs; ++i) {
        // In turn, a different one first each round, so a busy moment of the machine falls on all.
        double roundMs[kContenders] = {}, roundCpuMs[kContenders] = {};
        for (int k = 0; k < kContenders; ++k) {
            const int index = (k + i) % kContenders;
            Contender &c = contenders[index];
            Started s = start(c.path, c.home, c.arguments);
            stop(s);
            if (s.firstFrameMs >= 0)
                c.ms.push_back(s.firstFrameMs);
            if (s.cpuMs >= 0)
                c.cpuMs.push_back(s.cpuMs);
            roundMs[index] = s.firstFrameMs;
            roundCpuMs[index] = s.cpuMs;
        }
        for (int k = 1; k < kContenders; ++k) {
            if (roundMs[0] > 0 && roundMs[k] > 0)
                roundRatios[k].push_back(roundMs[0] / roundMs[k]);
            if (roundCpuMs[0] > 0 && roundCpuMs[k] > 0)
                roundCpuRatios[k].push_back(roundCpuMs[0] / roundCpuMs[k]);
        }
    }
    std::printf("start to first frame, median of %d (lowest-highest):\n", runs);
    for (const Contender &c : contenders) {
        const auto [low, high] = std::minmax_element(c.ms.begin(), c.ms.end());
        std::printf("  %-34s %7.1f ms  (%.1f-%.1f; processor time %.1f ms)\n", c.name, median(c.ms),
                    c.ms.empty() ? 0.0 : *low, c.ms.empty() ? 0.0 : *high, median(c.cpuMs));
    }
    const double programMedian = median(contenders[0].ms);
    for (int k = 1; k < kContenders; ++k) {
        const double yardstick = median(contenders[k].ms);
        const double cpu = median(contenders[k].cpuMs);
        if (yardstick > 0 && cpu > 0)
            std::printf("ratio Quillbury / %s, median of the %zu rounds' ratios: %.2f (processor time %.2f) (bound 1.1 on each);"
                        " ratio of the medians: %.2f (processor time %.2f)\n",
                        contenders[k].name, roundRatios[k].size(), median(roundRatios[k]), median(roundCpuRatios[k]),
                        programMedian / yardstick, median(contenders[0].cpuMs) / cpu);
    }

    if (idleSeconds > 0) {
        // In turn again, a few times: each its median, lowest and highest.
        std::vector<double> rss[kContenders];
        for (int i = 0; i < memoryRuns; ++i) {
            for (int k = 0; k < kContenders; ++k) {
                Contender &c = contenders[(k + i) % kContenders];
                c.memory = idleMemory(c.path, c.home, idleSeconds, c.arguments);
                if (c.memory.rssKb > 0)
                    rss[(k + i) % kContenders].push_back(c.memory.rssKb / 1024.0);
            }
        }
        std::printf("resident memory after %d s idle, median of %d (lowest-highest):\n", idleSeconds, memoryRuns);
        for (int k = 0; k < kContenders; ++k) {
            const auto [low, high] = std::minmax_element(rss[k].begin(), rss[k].end());
            std::printf("  %-34s %7.1f MB  (%.1f-%.1f; %d shared objects)\n", contenders[k].name, median(rss[k]),
                        rss[k].empty() ? 0.0 : *low, rss[k].empty() ? 0.0 : *high, contenders[k].memory.sharedObjects);
        }
        for (int k = 1; k < kContenders; ++k) {
            if (median(rss[k]) > 0)
                std::printf("ratio Quillbury / %s: %.2f (bound 1.25)\n", contenders[k].name, median(rss[0]) / median(rss[k]));
        }
    }
    return 0;
}
