// The school-name fitter with the pinned Inter faces: four versus five words, a five-word name
// that fits at its starting size, the balanced break, steps of 0.5, the floor at 3 and an
// unbounded width.
#include "core/fonts.h"
#include "screens/documents/school_name_fitter.h"
#include "support/environment.h"

#include <QFontInfo>

#include <cmath>
#include <limits>

using namespace qb;
using namespace qb::documents;

namespace {

// The default size of 15 is the starting size that fitting() compares against, so changing it here
// means changing the literal 15 there too.
SchoolNameRequest request(const QString &name, qreal size = 15)
{
    SchoolNameRequest r;
    r.name = name;
    r.style.color = Qt::black;
    r.style.size = size;
    r.style.weight = 900;
    return r;
}

} // namespace

// Qt Test runs the private slots in declaration order. A slot named like another plus _data fills
// the table whose rows that other slot runs through, one call per row.
class TestSchoolNameFitter : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other slots. The widths in the tables below hold only for these faces, so a
    // failure here stops the whole run instead of surfacing as odd sizes later.
    void initTestCase()
    {
        QVERIFY(loadDocumentFonts());
        PaintedTextStyle black;
        black.weight = 900;
        // QFontInfo reports the font really matched, where QFont would only repeat what was asked
        // for, so a substituted family or weight shows up here.
        const QFontInfo info(documentFont(black));
        QCOMPARE(info.family(), QStringLiteral("Inter"));
        QCOMPARE(info.weight(), 900);
    }

    void balancing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("balanced");
        QTest::newRow("six words") << "Green Valley Public Senior Secondary School" << 2
                                   << "Green Valley Public\nSenior Secondary School";
        QTest::newRow("four words stay") << "Green Valley Public School" << 2 << "Green Valley Public School";
        QTest::newRow("one line asked") << "Green Valley Public Senior Secondary School" << 1
                                        << "Green Valley Public Senior Secondary School";
        // Five words over two lines split 3 + 2: the earlier line takes the extra word, and
        // repeated blanks do not count as words.
        QTest::newRow("runs of blanks become one space") << "St.  Mary's   Convent High   School" << 2
                                                         << "St. Mary's Convent\nHigh School";
        // Eight words over three lines give 3 + 3 + 2, so two breaks.
        QTest::newRow("only lines - 1 breaks") << "A B C D E F G H" << 3 << "A B C\nD E F\nG H";
    }
    void balancing()
    {
        QFETCH(QString, name);
        QFETCH(int, lines);
        QFETCH(QString, balanced);
        QCOMPARE(balancedSchoolName(name, lines), balanced);
    }

    // maxLines is the limit chosen from the word count, not the number of lines shown: the 420 row
    // allows 2 yet stays on one. atStart says whether the size remains 15.
    void fitting_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<bool>("atStart");
        const QString five = QStringLiteral("Green Valley Public Senior Secondary School");
        QTest::newRow("four words never break") << "Riverside International Public School" << 160.0
                                                << "Riverside International Public School" << 1 << false;
        QTest::newRow("five words fitting at the start stay on one line") << five << 420.0 << five << 2 << true;
        // At 220 the break alone is enough, so the size stays at 15; at 140 the same broken text
        // must shrink as well.
        QTest::newRow("five words too wide are balanced")
            << five << 220.0 << "Green Valley Public\nSenior Secondary School" << 2 << true;
        QTest::newRow("balanced and then smaller")
            << five << 140.0 << "Green Valley Public\nSenior Secondary School" << 2 << false;
        QTest::newRow("short name at the start") << "Oakridge" << 420.0 << "Oakridge" << 1 << true;
    }
    void fitting()
    {
        QFETCH(QString, name);
        QFETCH(qreal, width);
        QFETCH(QString, shown);
        QFETCH(int, maxLines);
        QFETCH(bool, atStart);
        const SchoolNameFit fit = autoFitSchoolName(request(name), width);
        QCOMPARE(fit.text, shown);
        QCOMPARE(fit.maxLines, maxLines);
        QCOMPARE(fit.style.size == 15, atStart);
        // Steps of 0.5 from the start, the largest size that fits.
        QCOMPARE(std::fmod(15 - fit.style.size, 0.5), 0.0);
        QVERIFY(!fit.block.exceeded);
        QVERIFY(!fit.block.elided);
        QVERIFY(fit.block.naturalWidth <= width);
        // Proves the size is the largest that fits: the same text and line limit, one step up,
        // must overflow. For a result of 11.5 that means trying 12. A fit at the starting size has
        // no larger step to try.
        if (!atStart) {
            PaintedTextStyle larger = fit.style;
            larger.size += 0.5;
            const TextBlock above = layoutText(fit.text, larger, width, {maxLines, true});
            QVERIFY(above.exceeded || above.naturalWidth > width);
        }
    }

    // A width of 8 is too narrow even at size 3, so shrinking stops there, 24 steps below 15, and
    // the text is elided instead.
    void floorAtThree()
    {
        const SchoolNameFit fit = autoFitSchoolName(request(QStringLiteral("Oakridge Academy")), 8);
        QCOMPARE(fit.style.size, 3.0);
        QVERIFY(fit.block.elided);
    }

    void unboundedWidth_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("infinite") << std::numeric_limits<qreal>::infinity();
        // NaN compares false with every number, so a check such as width <= 0 alone would not
        // catch it.
        QTest::newRow("not a number") << std::numeric_limits<qreal>::quiet_NaN();
    }
    // Zero, infinite and NaN widths must all behave exactly like a width of 320.
    void unboundedWidth()
    {
        QFETCH(qreal, width);
        const SchoolNameFit fit = autoFitSchoolName(request(QStringLiteral("Riverside International Public School"), 30), width);
        QCOMPARE(fit.block.width, 320.0);
        const SchoolNameFit bounded = autoFitSchoolName(request(QStringLiteral("Riverside International Public School"), 30), 320);
        QCOMPARE(fit.style.size, bounded.style.size);
        // Starting at 30 forces shrinking within 320; without it, both sizes could match simply
        // because neither fit had to change.
        QVERIFY(fit.style.size < 30);
    }

    void uppercaseAndExceeding()
    {
        SchoolNameRequest r = request(QStringLiteral("oakridge academy"));
        r.uppercase = true;
        QCOMPARE(autoFitSchoolName(r, 400).text, QStringLiteral("OAKRIDGE ACADEMY"));
        PaintedTextStyle s = r.style;
        QVERIFY(schoolNameExceedsWidth(QStringLiteral("Oakridge Academy"), s, 40));
        QVERIFY(!schoolNameExceedsWidth(QStringLiteral("Oakridge Academy"), s, 400));
    }
};

QB_TEST_MAIN(TestSchoolNameFitter)
#include "test_school_name_fitter.moc"
