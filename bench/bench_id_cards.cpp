// One ID card with its back side at ratio 3, as a class pack draws it once per student, design by
// design. A portrait card is drawn against the same card drawn by hand with QPainter
// (plain_id_card.h, no app code) in turns, after the two pictures are compared pixel for pixel.
// A landscape card is printed alone: the hand-drawn cards are portrait ones only.

#include "core/fonts.h"
#include "paired_rounds.h"
#include "picture_difference.h"
#include "sample_id_cards.h"
#include "screens/documents/id_card_page.h"
#include "screens/documents/id_card_redraw.h"

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <vector>

using namespace qb;
using namespace qb::documents;

namespace {

constexpr int kRounds = 21;

// The design's student, the same for both sides.
bench::PlainStudent studentOf(const QString &design)
{
    bench::PlainStudent s = bench::sampleStudents(1, bench::samplePhoto()).front();
    s.design = design;
    s.name = QStringLiteral("Aarav Sharma");
    return s;
}

} // namespace

class BenchIdCards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { loadDocumentFonts(); }

    void design_data()
    {
        QTest::addColumn<QString>("design");
        for (const QString &design : idCardDesigns())
            QTest::newRow(qPrintable(design)) << design;
    }

    void design()
    {
        QFETCH(QString, design);
        const bench::PlainStudent student = studentOf(design);
        const IdCardModel portrait = bench::cardModel(student, 1);
        std::printf("%s portrait, both sides: %s\n", qPrintable(design),
                    qPrintable(bench::pictureDifference(renderIdCard(portrait, kIdCardFileRatio), bench::plainIdCard(student))));
        bench::comparePaired(
            qPrintable(design + QStringLiteral(" portrait card with its back side")), kRounds,
            [&portrait] { renderIdCard(portrait, kIdCardFileRatio); }, "(QPainter drawing the card by hand)",
            [&student] { bench::plainIdCard(student); }, 1.3);
        IdCardModel landscape = portrait;
        landscape.portrait = false;
        renderIdCard(landscape, kIdCardFileRatio);
        std::vector<double> ms;
        for (int round = 0; round < kRounds; ++round)
            ms.push_back(bench::timeOf([&landscape] { renderIdCard(landscape, kIdCardFileRatio); }).wallMs);
        const bench::Spread s = bench::spreadOf(ms);
        std::printf("%s landscape card with its back side, alone: median of %d %.2f ms (%.2f-%.2f)\n", qPrintable(design),
                    kRounds, s.median, s.low, s.high);
        std::fflush(stdout);
    }
};

QTEST_MAIN(BenchIdCards)
#include "bench_id_cards.moc"
