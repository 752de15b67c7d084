// The kit's document text routine with the pinned Inter faces: every weight and italic
// resolves to its own face, letter spacing adds its absolute width, fractional sizes scale
// linearly, the line limit cuts with or without "...", and justified lines reach both edges.
#include "core/fonts.h"
#include "support/environment.h"
#include "widgets/painted_text.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>

using namespace qb;
// Declaring TextAlign as a meta type lets alignment_data use it as a column type and lets
// alignment read it back through QFETCH.
Q_DECLARE_METATYPE(qb::TextAlign)

namespace {

// Sets only colour, size and weight. Italic, letter spacing and line height stay at the defaults
// of PaintedTextStyle, so a test changes just the field it is about.
PaintedTextStyle plain(qreal size = 10, int weight = 400)
{
    PaintedTextStyle s;
    s.color = Qt::black;
    s.size = size;
    s.weight = weight;
    return s;
}

// Distinct words joined by single spaces: words(3) is "lorem0 lorem1 lorem2", and 0 gives an empty
// string. The spaces are what gives the layout places to break.
QString words(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QStringLiteral("lorem%1").arg(i);
    return list.join(u' ');
}

// The leftmost and rightmost columns holding ink in the rows [top, bottom).
std::pair<int, int> inkColumns(const QImage &image, int top, int bottom)
{
    // The start values lie outside the image on opposite sides, so the first inked pixel replaces
    // both. Rows without ink return {width, -1}, which reads as reaching neither edge.
    int left = image.width(), right = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Only alpha counts here, so the image must start out transparent. The threshold of 60
            // out of 255 leaves out the faint pixels of antialiased edges.
            if (qAlpha(image.pixel(x, y)) > 60) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

} // namespace

// Measuring, laying out and painting are checked in turn on the same style type. The painting test
// hands the block from layoutText on to paintTextBlock and then looks for ink in the image.
class TestPaintedText : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test skips the test functions when initTestCase fails, so no width is ever measured with
    // a substitute font.
    void initTestCase() { QVERIFY(loadDocumentFonts()); }

    void faces_data()
    {
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("italic");
        // Nine weights, each upright and italic, make 18 rows.
        for (int w = 100; w <= 900; w += 100) {
            QTest::addRow("%d", w) << w << false;
            QTest::addRow("%d italic", w) << w << true;
        }
    }
    void faces()
    {
        QFETCH(int, weight);
        QFETCH(bool, italic);
        PaintedTextStyle s = plain(12, weight);
        s.italic = italic;
        // QFontInfo describes the font that was really matched, while QFont would only repeat the
        // request. A missing face replaced by its nearest neighbour therefore shows up here.
        const QFontInfo info(documentFont(s));
        QCOMPARE(info.family(), QStringLiteral("Inter"));
        QCOMPARE(info.weight(), weight);
        QCOMPARE(info.italic(), italic);
        QCOMPARE(documentFaceFile(weight, italic).isEmpty(), false);
    }

    void measuring()
    {
        const QString text = QStringLiteral("CERTIFICATE");
        PaintedTextStyle spaced = plain(20, 900);
        spaced.letterSpacing = 6;
        // The spacing counts once per letter, the last one included: 11 letters at 6 add 66,
        // whatever the font size.
        QVERIFY(qAbs(textWidth(text, spaced) - textWidth(text, plain(20, 900)) - 6 * text.size()) < 0.05);
        // Fractional sizes lay out in proportion.
        QVERIFY(qAbs(textWidth(text, plain(8.6)) * 10 / 8.6 - textWidth(text, plain(10))) < 0.05);
    }

    void limits_data()
    {
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<bool>("ellipsis");
        // A 0 in this column means that no line is cut off; limits then compares with
        // block.sourceLines instead of a fixed number.
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("elided");
        QTest::addColumn<bool>("exceeded");
        QTest::newRow("cut with an ellipsis") << 3 << true << 3 << true << true;
        QTest::newRow("cut without one") << 3 << false << 3 << false << true;
        QTest::newRow("unlimited") << 0 << true << 0 << false << false;
        QTest::newRow("room to spare") << 99 << false << 0 << false << false;
    }
    void limits()
    {
        QFETCH(int, maxLines);
        QFETCH(bool, ellipsis);
        QFETCH(int, lines);
        QFETCH(bool, elided);
        QFETCH(bool, exceeded);
        PaintedTextStyle s = plain(13);
        s.lineHeight = 1.55;
        const TextBlock block = layoutText(words(80), s, 300, {maxLines, ellipsis});
        QCOMPARE(block.lines.size(), lines ? lines : block.sourceLines);
        QCOMPARE(block.elided, elided);
        QCOMPARE(block.exceeded, exceeded);
        QCOMPARE(block.lines.last().endsWith(QLatin1String("...")), elided);
        // The height is the line count times size times line height: 20.15 a line here, so 60.45
        // for three lines. A cut block takes no room for the lines it dropped.
        QVERIFY(qAbs(block.height - block.lines.size() * 13 * 1.55) < 1e-9);
        for (qreal w : block.lineWidths)
            QVERIFY(w <= 300 + 0.01);
    }

    void alignment_data()
    {
        QTest::addColumn<TextAlign>("align");
        QTest::addColumn<bool>("reachesLeft");
        QTest::addColumn<bool>("reachesRight");
        QTest::newRow("start") << TextAlign::start << true << false;
        QTest::newRow("end") << TextAlign::end << false << true;
        QTest::newRow("justify") << TextAlign::justify << true << true;
    }
    void alignment()
    {
        QFETCH(TextAlign, align);
        QFETCH(bool, reachesLeft);
        QFETCH(bool, reachesRight);
        // A first line well short of the width: only justification stretches it to both edges.
        const QString text = QStringLiteral("aaaa bbbbbbbbbbbbbbbbbbbbbbbb cc dd ee ff gg hh");
        const PaintedTextStyle s = plain(20);
        const TextBlock block = layoutText(text, s, 400, {2, false});
        QVERIFY(block.lines.size() == 2);
        // The block is 400 wide and is painted at x 20, which leaves 20 pixels free on each side.
        // Ink that ran past an edge would still land inside the image.
        QImage image(440, 120, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and inkColumns would take leftovers for ink.
        image.fill(Qt::transparent);
        QPainter p(&image);
        paintTextBlock(p, block, s, QPointF(20, 10), align);
        p.end();
        // The block starts at y 10, so one line spacing from there covers the first line alone and
        // the second cannot affect the columns.
        const auto [left, right] = inkColumns(image, 10, 10 + int(block.lineSpacing));
        // The edges lie at x 20 and 420. The slack of 4 pixels on the left and 6 on the right
        // allows for the blank space glyphs carry at their sides.
        QCOMPARE(left <= 24, reachesLeft);
        QCOMPARE(right >= 414, reachesRight);
    }
};

QB_TEST_MAIN(TestPaintedText)
#include "test_painted_text.moc"
