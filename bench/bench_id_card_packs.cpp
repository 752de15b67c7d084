// A class pack of 60 ID cards with their back sides, as "ZIP class" writes it: every card drawn
// at ratio 3 and encoded (JPEG at quality 95, or a one-page PDF), then archived. The designer
// runs this on a worker, so the window keeps repainting meanwhile.
// - The first JPG pack in a process, with its first-use costs (the fonts, the designs' grounds,
//   the kept texts, fits, shadows and pictures, the image writer's plugin, the archive writer):
//   each side runs in a fresh process of this benchmark, the two started in turns, and times its
//   own first pack from before it loads a font. The floor draws the same 60 cards by hand
//   (plain_id_card.h, no app code), flattens each on white, writes it with QImageWriter and
//   archives them with QuaZip. The processes' own start is not counted.
// - A later JPG pack in the same process, against the same floor.
// - A PDF pack, printed alone: no floor writes the same PDF pages yet.

#include "core/fonts.h"
#include "paired_rounds.h"
#include "plain_card_pack.h"
#include "sample_id_cards.h"
#include "screens/documents/id_card_page.h"
#include "screens/documents/id_card_redraw.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTest>

#include <quazip/quazip.h>

#include <cstdio>

using namespace qb;
using namespace qb::documents;

namespace {

constexpr int kCards = 60;
constexpr int kRounds = 7;
const char *const kSideVariable = "QB_FIRST_PACK_SIDE";

QByteArray appPack(const std::vector<IdCardPackEntry> &cards)
{
    return packIdCards(cards, QStringLiteral("jpg"), encodeIdCardFile);
}

QByteArray floorPack(const std::vector<bench::PlainStudent> &students)
{
    QList<QPair<QString, QByteArray>> entries;
    for (size_t i = 0; i < students.size(); ++i)
        entries.append({QStringLiteral("ID_Card_Student_%1.jpg").arg(i + 1), bench::plainJpeg(bench::plainIdCard(students[i]), 95)});
    return bench::plainZip(entries);
}

// One side's first pack in a fresh process: its wall and processor time as the child prints them.
// A process that gives none (its library being linked again beside it, say) is said and started
// again a little later.
bench::Timing firstPackIn(const QString &side)
{
    static const QRegularExpression line(QStringLiteral("first pack: ([0-9.]+) ms, processor time ([0-9.]+) ms"));
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (attempt > 0)
            QThread::sleep(3);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kSideVariable), side);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("firstPackOfThisProcess")});
        if (!child.waitForFinished(300000))
            child.kill();
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        const QRegularExpressionMatch found = line.match(output);
        if (found.hasMatch())
            return {found.captured(1).toDouble(), found.captured(2).toDouble()};
        std::printf("  the %s side's process gave no time (exit %d): %s %s\n", qPrintable(side), child.exitCode(),
                    qPrintable(output.right(400)), child.readAllStandardError().right(400).constData());
    }
    return {-1, -1};
}

} // namespace

class BenchIdCardPacks : public QObject
{
    Q_OBJECT

    std::vector<bench::PlainStudent> m_students;
    std::vector<IdCardPackEntry> m_cards;

    static bool isChild() { return qEnvironmentVariableIsSet(kSideVariable); }

private slots:
    void initTestCase()
    {
        if (isChild())
            return;
        loadDocumentFonts();
        m_students = bench::sampleStudents(kCards, bench::samplePhoto());
        m_cards = bench::classPackOf(m_students, QStringLiteral(".jpg"));
    }

    void firstPackInAProcess()
    {
        if (isChild())
            QSKIP("run by the parent");
        bench::compareTimed(
            "first 60-card JPG pack of a process (draw, encode, archive)", kRounds,
            [] { return firstPackIn(QStringLiteral("app")); },
            "(a fresh process: QPainter cards by hand, QImageWriter JPEG 95, QuaZip)", [] { return firstPackIn(QStringLiteral("floor")); },
            1.5, false);
    }

    // Run in a child process by firstPackInAProcess: the side's first pack, timed from before any
    // font is loaded.
    void firstPackOfThisProcess()
    {
        if (!isChild())
            QSKIP("run in a child process");
        const bool app = qgetenv(kSideVariable) == "app";
        const std::vector<bench::PlainStudent> students = bench::sampleStudents(kCards, bench::samplePhoto());
        const std::vector<IdCardPackEntry> cards = bench::classPackOf(students, QStringLiteral(".jpg"));
        QByteArray zip;
        const bench::Timing t = bench::timeOf([&] {
            if (app) {
                loadDocumentFonts();
                zip = appPack(cards);
            } else {
                zip = floorPack(students);
            }
        });
        QVERIFY(!zip.isEmpty());
        std::printf("first pack: %.1f ms, processor time %.1f ms\n", t.wallMs, t.cpuMs);
        std::fflush(stdout);
    }

    void laterJpgPack()
    {
        if (isChild())
            QSKIP("run by the parent");
        QByteArray zip, plain;
        bench::comparePaired(
            "a later 60-card JPG pack (draw, encode, archive)", kRounds, [&] { zip = appPack(m_cards); },
            "(QPainter cards by hand, QImageWriter JPEG 95, QuaZip)", [&] { plain = floorPack(m_students); }, 1.3);
        QVERIFY(!zip.isEmpty() && !plain.isEmpty());
        std::printf("  archives %.1f MB and %.1f MB\n", zip.size() / 1e6, plain.size() / 1e6);
        std::fflush(stdout);
    }

    void pdfPack()
    {
        if (isChild())
            QSKIP("run by the parent");
        QByteArray zip;
        QBENCHMARK_ONCE {
            zip = packIdCards(m_cards, QStringLiteral("pdf"), encodeIdCardFile);
        }
        QVERIFY(!zip.isEmpty());
        qInfo("pdf pack: %.1f MB", zip.size() / 1e6);
    }
};

QTEST_MAIN(BenchIdCardPacks)
#include "bench_id_card_packs.moc"
