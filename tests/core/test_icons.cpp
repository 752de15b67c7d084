/*
 * Checks the table that maps icon code points to Feather names and the drawing of those icons as
 * pixmaps, QIcons and recoloured SVG text. Drawing is judged by pixels: paintedIn compares the
 * colour of well covered pixels and maxAlpha finds the strongest opacity. One test scans the
 * program's own sources for code points and needs QB_SOURCE_DIR to name the source tree; it fails,
 * rather than skips, when that is unset.
 */
#include "core/icons.h"
#include "support/environment.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

using namespace qb;

namespace {

// Whether every clearly visible pixel of the image has the colour, and there is at least one.
bool paintedIn(const QPixmap &pixmap, const QColor &color)
{
    // ARGB32 holds colour channels that are not multiplied by alpha. In a premultiplied image a
    // half transparent edge pixel would read about half the red, green and blue of the icon's
    // colour and fail the comparison.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Faint edge pixels lose colour precision: at alpha 10 one premultiplied step is about
            // 25 levels, at alpha 160 under 2, which fits the tolerance of 3. A colour whose own
            // alpha is below 160 therefore cannot be checked with this function.
            if (qAlpha(p) < 160)
                continue;
            if (std::abs(qRed(p) - color.red()) > 3 || std::abs(qGreen(p) - color.green()) > 3 ||
                std::abs(qBlue(p) - color.blue()) > 3)
                return false;
            ++painted;
        }
    }
    // A blank pixmap has no wrong pixel, so it must be refused by the count.
    return painted > 0;
}

// Where a stroke covers a pixel fully, its alpha is that of the colour drawn, so the maximum
// recovers the colour's alpha despite softened edges. A fully transparent image gives 0.
int maxAlpha(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int result = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            result = std::max(result, qAlpha(image.pixel(x, y)));
    return result;
}

} // namespace

class IconsTest : public QObject
{
    Q_OBJECT
private slots:
    void everyCodePointIsBundledAndPainted_data()
    {
        QTest::addColumn<uint>("codePoint");
        const auto all = icons::knownCodePoints();
        // A lower bound, so adding icons needs no change here, while a table that lost entries
        // fails.
        QVERIFY(all.size() >= 34);
        for (char32_t cp : all)
            QTest::newRow(qPrintable(QStringLiteral("U+%1").arg(uint(cp), 4, 16).toUpper())) << uint(cp);
    }
    void everyCodePointIsBundledAndPainted()
    {
        QFETCH(uint, codePoint);
        const QString name = icons::featherName(codePoint);
        // featherName answers "circle" for unknown code points, so getting a name does not prove
        // that the code point is in the table.
        QVERIFY(icons::isKnown(codePoint));
        QVERIFY2(QFile::exists(QStringLiteral(":/feather/%1.svg").arg(name)), qPrintable(name));
        const QColor color(0x25, 0x63, 0xEB);
        const QPixmap pm = icons::pixmap(codePoint, color, 24, 1.0);
        QCOMPARE(pm.size(), QSize(24, 24));
        QVERIFY(paintedIn(pm, color));
    }

    // Every code point of the icon font's block written in the program's sources (a constant
    // such as 0xE9C8 handed to an icon, tile or panel) has its glyph in the table, so none is
    // drawn as the fallback circle.
    void everyCodePointInTheSourcesIsInTheTable()
    {
        const QString root = qEnvironmentVariable("QB_SOURCE_DIR");
        QVERIFY2(!root.isEmpty(), "QB_SOURCE_DIR names the source tree");
        // Matches hex literals from 0xE900 to 0xEAFF with exactly four digits; the word boundaries
        // keep out parts of longer constants such as 0xE9C801. The raw text is searched, so a
        // literal inside a comment counts too.
        static const QRegularExpression literal(QStringLiteral("\\b0[xX]([Ee][9Aa][0-9A-Fa-f]{2})\\b"));
        QMap<uint, QStringList> used; // code point -> files that write it
        for (const QString &folder : {QStringLiteral("app"), QStringLiteral("windows_host")}) {
            QDirIterator it(root + QLatin1Char('/') + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
                const QString text = QString::fromUtf8(file.readAll());
                for (const QRegularExpressionMatch &m : literal.globalMatch(text)) {
                    // The first sight of a code point creates its empty list. The capture leaves
                    // out the 0x, so "E9C8" is parsed in base 16 to 59848.
                    QStringList &files = used[m.captured(1).toUInt(nullptr, 16)];
                    // Drops the root and its slash, leaving a path relative to the source tree for
                    // the failure message.
                    const QString name = file.fileName().mid(root.size() + 1);
                    if (!files.contains(name))
                        files << name;
                }
            }
        }
        // The scan reads the real tree: the calendar is drawn in many places.
        QVERIFY2(used.contains(0xE927), qPrintable(root));
        // Gathered in full before failing, so one run reports all the unknown code points, in
        // ascending order because QMap sorts its keys.
        QStringList unknown;
        for (auto it = used.cbegin(); it != used.cend(); ++it) {
            // Upper-casing comes before the file list is filled in, so the hex digits become
            // capitals while the paths keep their case.
            if (!icons::isKnown(it.key()))
                unknown << QStringLiteral("U+%1 (%2)").arg(it.key(), 4, 16).toUpper().arg(it.value().join(QStringLiteral(", ")));
        }
        QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("not in the icon table: ") + unknown.join(QStringLiteral("; "))));
    }

    void namedGlyphs_data()
    {
        QTest::addColumn<uint>("codePoint");
        QTest::addColumn<QString>("name");
        QTest::newRow("calendar") << 0xE927u << "calendar";
        QTest::newRow("book-open") << 0xE922u << "book-open";
        QTest::newRow("book") << 0xE923u << "book";
        QTest::newRow("bell") << 0xE91Fu << "bell";
        QTest::newRow("credit-card") << 0xE951u << "credit-card";
        QTest::newRow("user") << 0xEA02u << "user";
        QTest::newRow("chevron-right") << 0xE930u << "chevron-right";
        QTest::newRow("home tab") << 0xE980u << "home";
        QTest::newRow("failure panels") << 0xE9C8u << "server";
        // A code point outside the table still gets a drawable name, so callers need not handle an
        // empty one.
        QTest::newRow("unknown gives the fallback") << 0xE000u << "circle";
    }
    void namedGlyphs()
    {
        QFETCH(uint, codePoint);
        QFETCH(QString, name);
        QCOMPARE(icons::featherName(codePoint), name);
    }

    void colourSizeAndRatio_data()
    {
        QTest::addColumn<uint>("codePoint");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("white on dark, 22 px") << 0xE927u << QColor(Qt::white) << 22 << 1.0;
        QTest::newRow("accent, 36 px at 2x") << 0xEA02u << QColor(0xF9, 0x73, 0x16) << 36 << 2.0;
        // The fallback icon must follow the requested colour, size and ratio like a known one.
        QTest::newRow("unknown code point") << 0xF000u << QColor(0xEF, 0x44, 0x44) << 18 << 1.5;
    }
    void colourSizeAndRatio()
    {
        QFETCH(uint, codePoint);
        QFETCH(QColor, color);
        QFETCH(int, size);
        QFETCH(qreal, ratio);
        const QPixmap pm = icons::pixmap(codePoint, color, size, ratio);
        QCOMPARE(pm.devicePixelRatio(), ratio);
        // The pixmap is measured in device pixels: 36 at ratio 2.0 gives 72 and 18 at 1.5 gives
        // 27. Dividing by the ratio must lead back to the requested size.
        QCOMPARE(pm.width(), qRound(size * ratio));
        QCOMPARE(pm.deviceIndependentSize(), QSizeF(size, size));
        QVERIFY(paintedIn(pm, color));
        // Another colour of the same icon is drawn anew, not taken from the cache.
        QVERIFY(paintedIn(icons::pixmap(codePoint, Qt::black, size, ratio), Qt::black));
    }

    void translucentColourKeepsItsAlpha()
    {
        QColor half(0x25, 0x63, 0xEB);
        half.setAlpha(128);
        const QPixmap pm = icons::pixmap(0xE930, half, 24, 1.0);
        // paintedIn would skip pixels of alpha 128 and report nothing painted, so the peak alpha
        // is compared instead, with 2 levels left for rounding.
        QVERIFY(std::abs(maxAlpha(pm) - 128) <= 2);
    }

    void iconRendersAtRequestedSize()
    {
        const QIcon icon = icons::icon(0xE91F, QColor(0x1A, 0x1F, 0x36), 22);
        QVERIFY(!icon.isNull());
        // The ratio is passed explicitly so that the screen's scale factor cannot change the
        // expected 22 by 22 pixels.
        const QPixmap pm = icon.pixmap(QSize(22, 22), 1.0);
        QCOMPARE(pm.size(), QSize(22, 22));
        QVERIFY(paintedIn(pm, QColor(0x1A, 0x1F, 0x36)));
    }

    void coloredSvgOfMissingIconIsEmpty()
    {
        // Unlike the code point lookup, a name without an SVG gets no fallback: the result is
        // empty.
        QVERIFY(icons::coloredSvg(QStringLiteral("no-such-icon"), Qt::red).isEmpty());
        const QByteArray svg = icons::coloredSvg(QStringLiteral("check"), QColor(0x12, 0x34, 0x56));
        QVERIFY(svg.contains("#123456"));
        // Feather files draw with currentColor, so a leftover would mean that part of the icon
        // escaped the recolouring.
        QVERIFY(!svg.contains("currentColor"));
    }
};

QB_TEST_MAIN(IconsTest)
#include "test_icons.moc"
