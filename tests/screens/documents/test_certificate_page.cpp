// The certificate page: the designs' themes and decorations, the titles and fallback bodies,
// layout facts read from the placed items, pixel spot checks on pages painted at ratio 1,
// and (with QB_SCREENSHOT_DIR set) every design in both kinds of layout and both ratios, and
// the preview panel light and dark.
#include "core/fonts.h"
#include "screens/documents/certificate_marks.h"
#include "screens/documents/certificate_page.h"
#include "screens/documents/certificate_preview.h"
#include "support/environment.h"
#include "support/text_contrast.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace qb;
using namespace qb::documents;

namespace {

// The exact spelling matters: sampleModel() compares a kind with this string to decide whether to
// add a body and mark rows, and the tests compare with it again to tell result pages from display
// pages.
const QString kResult = QStringLiteral("Exam Result Certificate");
using Fields = QHash<QString, QString>;

// Gives one paragraph of word0 to word159, 1169 characters with the spaces. It has to be longer
// than the highest line limit in bodyCuts(), otherwise no text would be left over and the cut
// could not be seen.
QString longBody()
{
    QStringList words;
    for (int i = 0; i < 160; ++i)
        words << QStringLiteral("word%1").arg(i);
    return words.join(u' ');
}

// Draws the same pen stroke on each call, so pages that carry a signature can be compared between
// runs without an image file on disk.
QImage signatureImage()
{
    QImage image(240, 70, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the fill must come before the painter. It is
    // transparent so that only the stroke covers the page.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Three curves joined end to end: (10, 50) to (90, 30), to (160, 35), to (230, 25). The
    // control points stay inside 240 x 70 as well, so the round 4-pixel pen is not cut at the
    // image's edges.
    QPainterPath path(QPointF(10, 50));
    path.cubicTo(40, 5, 60, 65, 90, 30);
    path.cubicTo(110, 10, 130, 60, 160, 35);
    path.cubicTo(180, 20, 200, 55, 230, 25);
    p.setPen(QPen(QColor(0x1E, 0x3A, 0x8A), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    return image;
}

// The common model behind nearly all layout tests. A test takes it and then changes the one field
// it is about. The expected strings in footers(), studentGridFiller() and examStripValues() rest
// on the values here, so a change to a sample value has to be carried over to them.
CertificateModel sampleModel(const QString &design, const QString &kind, bool landscape)
{
    CertificateModel m;
    m.design = design;
    m.kind = kind;
    // The ratio is passed as text and is case-sensitive: previewPanel() shows that "landscape" in
    // lower case is taken as portrait.
    m.ratio = landscape ? QStringLiteral("Landscape") : QStringLiteral("Portrait");
    // A fixed date rather than today's, because footers() expects the text "05 Mar 2026".
    m.issuedOn = QDate(2026, 3, 5);
    m.schoolName = QStringLiteral("Greenfield Public Senior Secondary School");
    m.fields = {{"certificate_no", "CERT-20260305-0930"},
                {"student_name", "Aarav Sharma"},
                {"class", "Class 8 - A"},
                {"roll", "14"},
                {"father", "Rajesh Sharma"},
                {"mother", "Sunita Sharma"},
                {"dob", "12 Aug 2012"},
                {"session", "2025-26"},
                {"principal", "Dr. Meera Kapoor"},
                {"exam_name", "Final Examination"},
                {"class_rank", "3"},
                {"class_average", "71.5"},
                {"class_students", "38"},
                {"remarks", "A sincere and helpful student."}};
    // Only a result page gets its body from the sample. Its layout has no sentence to fall back
    // on, as resultBodyOnlyWhenFilled() shows, while a display page without a body builds one from
    // its kind and fields.
    if (kind == kResult) {
        m.fields.insert(QStringLiteral("body"),
                        QStringLiteral("This is to certify that Aarav Sharma, son/daughter of Rajesh Sharma, of class Class 8 - A "
                                       "appeared in Final Examination during the academic session 2025-26. The marks, grade, "
                                       "and result summary are recorded below as per school records."));
        m.markRows = {{"English", "100", "88"}, {"Mathematics", "100", "95"}, {"Science", "100", "91"},
                      {"Social Studies", "100", "84"}, {"Punjabi/Hindi", "100", "79"}};
        // Five subjects with a body, remarks and a signature run past a landscape page's
        // content area (the footer is cut); four without remarks fit every design.
        if (landscape) {
            // Leaves English, Mathematics, Science and Social Studies. A test that needs more rows
            // or the remarks on a landscape page has to put them back after this call, as
            // eightSubjectsKeepTheFooter() does.
            m.markRows.removeLast();
            m.fields.remove(QStringLiteral("remarks"));
        }
    }
    // Display kinds show the sentence of their kind (the body field left empty).
    m.signature = signatureImage();
    // The path starts from the environment variable QB_SOURCE_DIR. If the file can't be read,
    // QImage stays null without any error here, and the page is laid out with the logo placeholder
    // instead.
    QImage logo(QString::fromLocal8Bit(qgetenv("QB_SOURCE_DIR")) + QStringLiteral("/tools/sample_backend/data/files/schools/greenfield-logo.png"));
    m.logo = logo;
    return m;
}

// Compares red, green and blue one by one and leaves alpha out. A difference equal to the
// tolerance still passes. With the default 4, FFFDF8 and FDFAF3 count as different: red is off by
// 2 and green by 3, but blue by 5.
bool near(QRgb a, QRgb b, int tolerance = 4)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Cuts the fraction off instead of rounding, so 0.5 reads column 0 and 841.5 reads column 841, the
// last one of an 842-pixel page. The caller must keep the point inside the image.
QRgb pixel(const QImage &image, qreal x, qreal y)
{
    return image.pixel(int(x), int(y));
}

// One text of a painted page: the share of its inked pixels that stand out from the pixels
// behind them (the page painted without any text) by at least floor.
struct TextReading
{
    // The layout's name for the item, the same string that page.items() and page.texts() look up;
    // here it only serves the failure message.
    QString role;
    QString text;
    // Pixels that the letters cover almost fully; soft edge pixels are left out.
    int inked = 0;
    // The part of inked that reaches the contrast floor, so it can't be larger than inked.
    int readable = 0;
};

// Paints the page once without its texts, then each text alone on an image of the same size. The
// same x and y therefore name the same spot in both images, and each letter pixel can be held
// against what lies under it, be it fill, panel, gradient or ornament.
QList<TextReading> readTexts(const CertificatePage &page, qreal floor)
{
    // Image pixels per page unit. Each page rectangle below is multiplied by it before it is used
    // on an image; a box at x = 100 starts at pixel 150.
    constexpr qreal ratio = 1.5;
    // The layout handed in stays as it is; only the copy loses its texts. Shapes, images and
    // overlays remain, since they are what a text may stand on.
    CertificatePage ground = page;
    ground.content.removeIf([](const PlacedItem &item) { return item.kind == PlacedItem::Kind::text; });
    // Converted to plain ARGB32 so that pixel() gives the colour itself, not one already
    // multiplied by its alpha.
    const QImage behind = paintedImage(page.size, ratio, [&ground](QPainter &p) { paintCertificatePage(p, ground); })
                              .convertToFormat(QImage::Format_ARGB32);
    // Ink beyond the content area does not count. Each text is painted alone below, without the
    // rest of the page, so that limit has to be applied by hand.
    const QRect visible = QRectF(page.contentArea.topLeft() * ratio, page.contentArea.size() * ratio).toAlignedRect();
    QList<TextReading> readings;
    for (const PlacedItem &item : page.content) {
        // Blank texts are skipped, such as the empty label of the filler cell in the student grid;
        // they have no ink to measure.
        if (item.kind != PlacedItem::Kind::text || item.block.lines.join(QString()).trimmed().isEmpty())
            continue;
        PlacedItem alone = item;
        alone.shadow = QColor(); // the ink of the text itself
        // The alpha test below needs the item on an otherwise transparent image: there, alpha
        // tells how much of a pixel the letter covers. The render hints are set here because
        // paintPlacedItem() is called directly and not through paintCertificatePage().
        const QImage ink = paintedImage(page.size, ratio, [&alone](QPainter &p) {
                               p.setRenderHint(QPainter::Antialiasing);
                               p.setRenderHint(QPainter::TextAntialiasing);
                               paintPlacedItem(p, alone);
                           }).convertToFormat(QImage::Format_ARGB32);
        TextReading reading{item.role, item.block.lines.join(u' '), 0, 0};
        // The box grows by 4 pixels on each side because letters can reach a little past their
        // layout rectangle. The last intersection keeps pixel() within the image for texts near
        // the page's edge.
        const QRect box = QRectF(item.rect.topLeft() * ratio, item.rect.size() * ratio).toAlignedRect().adjusted(-4, -4, 4, 4)
                              .intersected(visible).intersected(ink.rect());
        // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=.
        // If the intersection is empty, the loops don't run at all.
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                // Below 200 of 255 a pixel is a smoothed edge that mixes letter and ground.
                // Counting those would make thin text look worse than it reads.
                if (qAlpha(ink.pixel(x, y)) < 200)
                    continue;
                ++reading.inked;
                // Takes the item's full style colour, not the painted pixel, so smoothing has no
                // effect on the ratio. The ground is read at each pixel, so a text that lies half
                // on a panel is judged separately on each half.
                if (qb::test::contrastRatio(item.style.color.rgb(), behind.pixel(x, y)) >= floor)
                    ++reading.readable;
            }
        }
        // A text with no strong ink inside the content area, for instance one pushed off the page,
        // gives no reading. The list can therefore be shorter than the number of texts, and a
        // missing entry is not reported here.
        if (reading.inked > 0)
            readings.append(reading);
    }
    return readings;
}

// Gives rows with marks that rise by 3: 60, 63, 66 and so on, so eight rows end at 81. Names
// repeat after ten rows, and the marks stay within the 100 maximum up to 14 rows, where the last
// is 60 + 13 x 3 = 99.
QList<MarkRow> subjects(int count)
{
    const char *names[] = {"English", "Mathematics", "Science", "Social Studies", "Hindi", "Computer Science", "Art", "Music",
                           "Physical Education", "Sanskrit"};
    QList<MarkRow> rows;
    for (int i = 0; i < count; ++i)
        rows.append({QString::fromLatin1(names[i % 10]), QStringLiteral("100"), QString::number(60 + i * 3)});
    return rows;
}

} // namespace

// Qt Test runs the private slots in order of declaration. A slot called x_data fills the table for
// x, which then runs once per row, and the types named in QFETCH must match those given to
// addColumn. Most tests lay out a sampleModel() and look items up by role; the rest call the
// design functions directly or read pixels from a painted page. No state is kept in the class, so
// each test can run alone.
class TestCertificatePage : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other slots, and if it fails none of them is run. Line breaks, row heights
    // and positions all depend on the font in use, so the facts checked below hold only with the
    // document fonts loaded.
    void initTestCase() { QVERIFY(loadDocumentFonts()); }

    // The expected look of each design, written out by hand instead of being read from the code
    // under test. The values are streamed in column order and must have the exact column type,
    // hence 2.0 for a qreal and the u on the unsigned numbers.
    void themes_data()
    {
        QTest::addColumn<QString>("design");
        // themes() builds its own list in this same order. The two must change together, or right
        // colours would be compared with the wrong neighbours.
        QTest::addColumn<QList<quint32>>("colours"); // primary, accent, text, muted, panel, line
        QTest::addColumn<QList<quint32>>("fill");    // one colour, or the gradient's
        QTest::addColumn<qreal>("border");
        QTest::addColumn<quint32>("borderColour");
        QTest::addColumn<qreal>("radius");
        // In each row below this is 28 plus the border width: 2.0 gives 30.0, 2.4 gives 30.4, and
        // the designs without a border have 28.0. A new border width therefore needs a new inset
        // as well.
        QTest::addColumn<qreal>("inset");
        using L = QList<quint32>;
        QTest::newRow("Classic Gold") << "Classic Gold" << L{0xFF0B1F3A, 0xFFC9A04E, 0xFF222222, 0xFF7A7A7A, 0xFFFAF6EC, 0xFFE6DCC4}
                                      << L{0xFFFDFAF3} << 2.0 << 0xFFC9A04Eu << 6.0 << 30.0;
        QTest::newRow("Modern Minimal") << "Modern Minimal" << L{0xFF000000, 0xFF000000, 0xFF222222, 0xFF888888, 0xFFF4F4F4, 0xFFDDDDDD}
                                        << L{0xFFFFFFFF} << 1.5 << 0xFF000000u << 6.0 << 29.5;
        QTest::newRow("Academic Maroon") << "Academic Maroon" << L{0xFF7A1C1C, 0xFFD4AF37, 0xFF2A2A2A, 0xFF8A7860, 0xFFFBF3E4, 0xFFEADFC4}
                                         << L{0xFFFFFDF8} << 2.4 << 0xFF7A1C1Cu << 6.0 << 30.4;
        QTest::newRow("Corporate Blue") << "Corporate Blue" << L{0xFF0D3B66, 0xFF2874A6, 0xFF222222, 0xFF888888, 0xFFEEF4FA, 0xFFD8E6F2}
                                        << L{0xFFFFFFFF} << 1.6 << 0xFF2874A6u << 6.0 << 29.6;
        QTest::newRow("Traditional Indian") << "Traditional Indian" << L{0xFF7A1C1C, 0xFFC9A227, 0xFF3A2F1E, 0xFF9A7C4F, 0xFFFFF3D6, 0xFFEEDDB0}
                                            << L{0xFFFFF8EA} << 2.4 << 0xFFC9A227u << 6.0 << 30.4;
        QTest::newRow("Premium Emerald") << "Premium Emerald" << L{0xFFC9A227, 0xFFC9A227, 0xFFE4DED0, 0xFFCBB98A, 0xFF123A2E, 0xFF2A4C3F}
                                         << L{0xFF0E2D24, 0xFF123A2E} << 1.4 << 0xFFC9A227u << 6.0 << 29.4;
        // With a border of 0.0 the colour after it is only a filler that themes() does not
        // compare. It still has to be written as 0u, since a plain 0 would be an int in a quint32
        // column.
        QTest::newRow("Kids Colorful") << "Kids Colorful" << L{0xFFFF6B6B, 0xFF4ECDC4, 0xFF555555, 0xFF777777, 0xFFFFFDF5, 0xFFFF6B6B}
                                       << L{0xFFFFE29F, 0xFFFFA8A8, 0xFFA0E7E5} << 0.0 << 0u << 6.0 << 28.0;
        QTest::newRow("Corporate Blue Triangle") << "Corporate Blue Triangle" << L{0xFF0D3B66, 0xFF2874A6, 0xFF444444, 0xFF888888, 0xFFEEF4FA, 0xFFD8E6F2}
                                                 << L{0xFFFFFFFF} << 0.0 << 0u << 6.0 << 28.0;
        QTest::newRow("Sports Achievement") << "Sports Achievement" << L{0xFF1B7A3D, 0xFFD4AF37, 0xFF333333, 0xFF666666, 0xFFEEF7EE, 0xFF1B7A3D}
                                            << L{0xFFFFFFFF} << 4.0 << 0xFF1B7A3Du << 3.0 << 32.0;
        QTest::newRow("Elegant Award") << "Elegant Award" << L{0xFF2C241A, 0xFFB8A68B, 0xFF5A4F42, 0xFF8A7A66, 0xFFF5F0E8, 0xFFD4C9B8}
                                       << L{0xFFFEFCF8} << 2.0 << 0xFFD4C9B8u << 8.0 << 30.0;
        // Only the case differs from the real name, which pins down that ids are matched exactly
        // and that a miss falls back to a full theme and not to an empty one.
        QTest::newRow("unknown id is Classic Gold") << "classic gold" << L{0xFF0B1F3A, 0xFFC9A04E, 0xFF222222, 0xFF7A7A7A, 0xFFFAF6EC, 0xFFE6DCC4}
                                                    << L{0xFFFDFAF3} << 2.0 << 0xFFC9A04Eu << 6.0 << 30.0;
        QTest::newRow("empty id is Classic Gold") << "" << L{0xFF0B1F3A, 0xFFC9A04E, 0xFF222222, 0xFF7A7A7A, 0xFFFAF6EC, 0xFFE6DCC4}
                                                  << L{0xFFFDFAF3} << 2.0 << 0xFFC9A04Eu << 6.0 << 30.0;
    }
    void themes()
    {
        QFETCH(QString, design);
        QFETCH(QList<quint32>, colours);
        QFETCH(QList<quint32>, fill);
        QFETCH(qreal, border);
        QFETCH(quint32, borderColour);
        QFETCH(qreal, radius);
        QFETCH(qreal, inset);
        const CertificateTheme t = certificateTheme(design);
        // Collected into one list so that a single comparison covers the whole palette; a failure
        // names the first index that differs, counted in the column's order.
        const QList<quint32> got = {t.primary.rgba(), t.accent.rgba(), t.text.rgba(), t.muted.rgba(), t.panel.rgba(), t.line.rgba()};
        QCOMPARE(got, colours);
        const PageDecoration d = pageDecoration(design);
        QList<quint32> gotFill;
        // A design has either a flat fill or a gradient. With no gradient the list holds the one
        // fill colour; otherwise the fill is ignored and the stops are listed in order, three of
        // them for Kids Colorful.
        if (d.gradient.isEmpty())
            gotFill << d.fill.rgba();
        for (const QColor &c : d.gradient)
            gotFill << c.rgba();
        QCOMPARE(gotFill, fill);
        QCOMPARE(d.borderWidth, border);
        // Without a border the colour is never seen, so the test leaves it open.
        if (border > 0)
            QCOMPARE(d.borderColor.rgba(), borderColour);
        QCOMPARE(d.radius, radius);
        QCOMPARE(contentInset(design), inset);
    }

    // Counts only. Where the shapes stand is checked in overlays(), and their colours, for
    // Corporate Blue, in corporateBlueBlocks().
    void overlays_data()
    {
        QTest::addColumn<QString>("design");
        QTest::addColumn<int>("count");
        QTest::newRow("Corporate Blue Triangle") << "Corporate Blue Triangle" << 2;
        QTest::newRow("Sports Achievement") << "Sports Achievement" << 2;
        QTest::newRow("Elegant Award: two frames, four corners, a seal") << "Elegant Award" << 7;
        QTest::newRow("Corporate Blue") << "Corporate Blue" << 2;
        QTest::newRow("Classic Gold") << "Classic Gold" << 0;
        QTest::newRow("Traditional Indian shows no bands") << "Traditional Indian" << 0;
        QTest::newRow("unknown id") << "Neon" << 0;
    }
    void overlays()
    {
        QFETCH(QString, design);
        QFETCH(int, count);
        // The same area on its side, so both directions change by the same amount, 782 - 535 =
        // 247. The portrait list is read with the landscape list's indexes, so a design must give
        // the same shapes in the same order for both sizes.
        const QList<PageOverlay> land = pageOverlays(design, QSizeF(782, 535));
        const QList<PageOverlay> port = pageOverlays(design, QSizeF(535, 782));
        QCOMPARE(land.size(), count);
        // Right or bottom anchored shapes move by the 247 units between the two page sizes.
        for (int i = 0; i < land.size(); ++i) {
            // From landscape to portrait the width shrinks and the height grows, so a shape held
            // to the right edge moves by -247 and one held to the bottom by +247. A shape held to
            // the left or top stays at 0. One centred on the page would move by half of that,
            // 123.5, and fail.
            const QPointF shift = port[i].rect.topLeft() - land[i].rect.topLeft();
            QVERIFY(shift.x() == 0 || shift.x() == -247);
            QVERIFY(shift.y() == 0 || shift.y() == 247);
        }
        // The loop above would also accept a shape that never moves. These checks name the ones
        // that must: the second triangle follows the right and bottom edges together.
        if (design == u"Corporate Blue Triangle")
            QCOMPARE(port[1].rect.topLeft() - land[1].rect.topLeft(), QPointF(-247, 247));
        if (design == u"Sports Achievement") {
            // The first shape follows the right edge only and the second the bottom edge only, so
            // the order in the list matters here.
            QCOMPARE(port[0].rect.topLeft() - land[0].rect.topLeft(), QPointF(-247, 0));
            QCOMPARE(port[1].rect.topLeft() - land[1].rect.topLeft(), QPointF(0, 247));
        }
    }

    // Some kinds keep their own name as the title and others are turned round to "Certificate of
    // ...". Anything not matched exactly, even by case, gets the bare word "Certificate".
    void titles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("achievement") << "Achievement Certificate" << "Certificate of Achievement";
        QTest::newRow("character") << "Character Certificate" << "Character Certificate";
        QTest::newRow("fee clearance") << "Fee Clearance Certificate" << "Fee Clearance Certificate";
        QTest::newRow("transfer") << "Transfer Certificate" << "Transfer Certificate";
        QTest::newRow("bonafide") << "Bonafide Certificate" << "Certificate of Bonafide";
        QTest::newRow("unknown kind") << "Sports Certificate" << "Certificate";
        QTest::newRow("case matters") << "bonafide certificate" << "Certificate";
    }
    void titles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QCOMPARE(displayCertificateTitle(kind), title);
    }

    // On a result page the title depends on the design, not on the kind. Designs without a title
    // of their own, and unknown ids, share "Certificate of Result".
    void resultTitles_data()
    {
        QTest::addColumn<QString>("design");
        QTest::addColumn<QString>("title");
        QTest::newRow("Modern Minimal") << "Modern Minimal" << "Result Certificate";
        QTest::newRow("Academic Maroon") << "Academic Maroon" << "Certificate of Excellence";
        QTest::newRow("Traditional Indian") << "Traditional Indian" << "Certificate of Merit";
        QTest::newRow("Kids Colorful") << "Kids Colorful" << "Super Star Result";
        QTest::newRow("Corporate Blue Triangle") << "Corporate Blue Triangle" << "Result Certificate";
        QTest::newRow("Sports Achievement") << "Sports Achievement" << "Sports Result";
        QTest::newRow("Classic Gold") << "Classic Gold" << "Certificate of Result";
        QTest::newRow("Corporate Blue") << "Corporate Blue" << "Certificate of Result";
        QTest::newRow("Premium Emerald") << "Premium Emerald" << "Certificate of Result";
        QTest::newRow("Elegant Award") << "Elegant Award" << "Certificate of Result";
        QTest::newRow("unknown") << "Neon" << "Certificate of Result";
    }
    void resultTitles()
    {
        QFETCH(QString, design);
        QFETCH(QString, title);
        QCOMPARE(resultCertificateTitle(design), title);
    }

    // The rows pin down how a sentence closes up around missing fields. An empty field takes its
    // whole phrase with it: without a father there is no "son/daughter of", without a session no
    // "during academic session". A missing name alone is replaced, by "the student". Commas and
    // spaces must come out right in each mix.
    void bodies_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QString>("body");
        using F = Fields;
        const F filled{{"student_name", "Aarav"}, {"father", "Rajesh"}, {"class", "7"}, {"session", "2026-27"}};
        QTest::newRow("character, no name or father")
            << "Character Certificate" << F{{"class", "7"}, {"session", "2026-27"}}
            << "This is to certify that the student of class 7 has maintained good conduct, discipline, and character as "
               "per school records during academic session 2026-27.";
        QTest::newRow("transfer, nothing filled")
            << "Transfer Certificate" << F{}
            << "This is to certify that the student was enrolled. This certificate is issued on request for school "
               "transfer purposes.";
        QTest::newRow("achievement, filled")
            << "Achievement Certificate" << filled
            << "This certificate is proudly awarded to Aarav, son/daughter of Rajesh, of class 7 for outstanding "
               "achievement, sincere participation, and dedication during academic session 2026-27.";
        QTest::newRow("fee clearance, filled")
            << "Fee Clearance Certificate" << filled
            << "This is to certify that Aarav, son/daughter of Rajesh, of class 7 has cleared the applicable school dues as "
               "per records during academic session 2026-27.";
        QTest::newRow("transfer, filled")
            << "Transfer Certificate" << filled
            << "This is to certify that Aarav, son/daughter of Rajesh, was enrolled of class 7 during academic session "
               "2026-27. This certificate is issued on request for school transfer purposes.";
        QTest::newRow("bonafide, nothing filled")
            << "Bonafide Certificate" << F{}
            << "This is to certify that the student is a bonafide student of this school. This certificate is issued on "
               "request for official use.";
        // Two rules in one row: an unknown kind gets the bonafide sentence, and the spaces around
        // the name are trimmed before it goes in.
        QTest::newRow("unknown kind takes the last sentence")
            << "Other" << F{{"student_name", " Aarav "}}
            << "This is to certify that Aarav is a bonafide student of this school. This certificate is issued on request "
               "for official use.";
        QTest::newRow("a body field wins, trimmed") << "Transfer Certificate" << F{{"body", "  Issued. "}} << "Issued.";
    }
    void bodies()
    {
        QFETCH(QString, kind);
        QFETCH(Fields, fields);
        QFETCH(QString, body);
        // Only kind and fields are set, so the sentence can't depend on the design, the ratio or
        // the date.
        CertificateModel m;
        m.kind = kind;
        m.fields = fields;
        QCOMPARE(displayCertificateBody(m), body);
    }

    // The limit depends on kind and ratio: 4 lines for display landscape, 7 for display portrait,
    // 3 and 5 for results. The portrait rows use other designs than Classic Gold, which shows that
    // those limits are not tied to that one design.
    void bodyCuts_data()
    {
        QTest::addColumn<QString>("design");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("lines");
        QTest::newRow("classic landscape: 4") << "Classic Gold" << "Bonafide Certificate" << true << 4;
        QTest::newRow("classic portrait: 7") << "Academic Maroon" << "Character Certificate" << false << 7;
        QTest::newRow("result landscape: 3") << "Classic Gold" << kResult << true << 3;
        QTest::newRow("result portrait: 5") << "Kids Colorful" << kResult << false << 5;
    }
    void bodyCuts()
    {
        QFETCH(QString, design);
        QFETCH(QString, kind);
        QFETCH(bool, landscape);
        QFETCH(int, lines);
        CertificateModel m = sampleModel(design, kind, landscape);
        // Overwrites the sample's body on a result page and adds the field on a display page,
        // where it takes the place of the built sentence.
        m.fields[QStringLiteral("body")] = longBody();
        const CertificatePage page = layoutCertificatePage(m);
        const QList<PlacedItem> body = page.items(QStringLiteral("body"));
        QCOMPARE(body.size(), 1);
        QCOMPARE(body.first().block.lines.size(), lines);
        // Together these say how the cut is made: the block knows that text was left over, but the
        // last line simply ends, with no dots to mark it.
        QVERIFY(body.first().block.exceeded);
        QVERIFY(!body.first().block.elided);
        QVERIFY(!body.first().block.lines.last().endsWith(QLatin1String("...")));
    }

    void resultBodyOnlyWhenFilled()
    {
        CertificateModel m = sampleModel(QStringLiteral("Classic Gold"), kResult, true);
        // Spaces alone count as empty. No item is placed at all, so later parts of the page are
        // not pushed down by an empty box.
        m.fields[QStringLiteral("body")] = QStringLiteral("   ");
        m.fields[QStringLiteral("remarks")] = QString();
        const CertificatePage page = layoutCertificatePage(m);
        QVERIFY(page.items(QStringLiteral("body")).isEmpty());
        QVERIFY(page.items(QStringLiteral("remarks")).isEmpty());
    }

    void marksTableAndTotals()
    {
        CertificateModel m = sampleModel(QStringLiteral("Modern Minimal"), kResult, true);
        // Each row is a special case: a plain one, one with a blank subject, one with an infinite
        // mark and one whose maximum is not a number. The blank subject is left out of the table,
        // so three rows are shown.
        m.markRows = {{"English", "100", "90"}, {"  ", "50", "50"}, {"Science", "100", "Infinity"},
                      {"Art", "abc", "12"}};
        const CertificatePage page = layoutCertificatePage(m);
        QCOMPARE(page.texts(QStringLiteral("marks.subject")), (QStringList{"English", "Science", "Art"}));
        QCOMPARE(page.texts(QStringLiteral("marks.header")),
                 (QStringList{"Subject", "Max", "Obtained", "Percent", "Grade"}));
        // Max, Obtained, Percent, Grade of each shown row; the infinite mark shows "-".
        QCOMPARE(page.texts(QStringLiteral("marks.cell")),
                 (QStringList{"100", "90", "90.0%", "A+", "100", "-", "100.0%", "A+", "0", "12", "0.0%", "F"}));
        const QStringList summary = page.texts(QStringLiteral("summary.value"));
        QCOMPARE(summary.size(), 4);
        // The blank subject's 50 of 50 is counted.
        QVERIFY(summary.first().contains(QLatin1String("/ 250.0")));
        // The last value belongs to the last label below, PERCENTILE. It is a dash here although
        // the sample gives a class average of 71.5.
        QCOMPARE(page.texts(QStringLiteral("strip.value")).last(), QStringLiteral("-"));
        QCOMPARE(page.texts(QStringLiteral("strip.label")),
                 (QStringList{"SESSION", "EXAM", "CLASS RANK", "CLASS AVG.", "PERCENTILE"}));
    }

    void examStripValues_data()
    {
        QTest::addColumn<QString>("average");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("percentile");
        // The student's 60 of 100 is exactly the class average, so the percentile is the middle
        // one, 50th. With no average there is nothing to compare with, and both values become
        // dashes.
        QTest::newRow("60") << "60" << "60%" << "50th";
        QTest::newRow("blank") << "" << "-" << "-";
    }
    void examStripValues()
    {
        QFETCH(QString, average);
        QFETCH(QString, shown);
        QFETCH(QString, percentile);
        CertificateModel m = sampleModel(QStringLiteral("Classic Gold"), kResult, true);
        m.fields[QStringLiteral("class_average")] = average;
        // One subject makes the student's percentage easy to see, 60 of 100, and lets the average
        // in the table be set equal to it.
        m.markRows = {{"English", "100", "60"}};
        const QStringList values = layoutCertificatePage(m).texts(QStringLiteral("strip.value"));
        // Drops session, exam and class rank, the first three values of the strip, and leaves the
        // average and the percentile.
        QCOMPARE(values.mid(3), (QStringList{shown, percentile}));
    }

    // A missing field keeps its cell and shows a dash, so the cells after it do not move up. The
    // five fields are filled up to six with a cell that has an empty label and a dash.
    void studentGridFiller()
    {
        CertificateModel m = sampleModel(QStringLiteral("Classic Gold"), QStringLiteral("Bonafide Certificate"), true);
        m.fields.remove(QStringLiteral("dob"));
        const CertificatePage page = layoutCertificatePage(m);
        QCOMPARE(page.texts(QStringLiteral("grid.label")),
                 (QStringList{"CLASS", "ROLL NO.", "DATE OF BIRTH", "FATHER'S NAME", "MOTHER'S NAME", ""}));
        QCOMPARE(page.texts(QStringLiteral("grid.value")),
                 (QStringList{"Class 8 - A", "14", "-", "Rajesh Sharma", "Sunita Sharma", "-"}));
    }

    void footers_data()
    {
        QTest::addColumn<QString>("design");
        QTest::addColumn<QString>("kind");
        // One entry per placed text, not per page: the triangle design places number and date as
        // two items, the others as one joined text. A result page names the school where the
        // others give the certificate number.
        QTest::addColumn<QStringList>("left");
        QTest::newRow("classic") << "Classic Gold" << "Bonafide Certificate"
                                 << QStringList{"Certificate No: CERT-20260305-0930 | 05 Mar 2026"};
        QTest::newRow("Corporate Blue Triangle: two lines")
            << "Corporate Blue Triangle" << "Bonafide Certificate"
            << QStringList{"Certificate No: CERT-20260305-0930", "Date: 05 Mar 2026"};
        QTest::newRow("Elegant Award") << "Elegant Award" << "Achievement Certificate"
                                       << QStringList{"CERT-20260305-0930 | 05 Mar 2026"};
        QTest::newRow("result") << "Sports Achievement" << kResult
                                << QStringList{"Greenfield Public Senior Secondary School | 05 Mar 2026"};
    }
    void footers()
    {
        QFETCH(QString, design);
        QFETCH(QString, kind);
        QFETCH(QStringList, left);
        const CertificatePage page = layoutCertificatePage(sampleModel(design, kind, true));
        QCOMPARE(page.texts(QStringLiteral("footer.left")), left);
        QCOMPARE(page.items(QStringLiteral("signature")).size(), 1);
        // The footer stands at the bottom of the content area.
        const QRectF label = page.items(QStringLiteral("footer.title")).first().rect;
        // For Kids Colorful the sum is zero only when the label ends 34 units above the bottom of
        // the content area; for the other designs it must end at the bottom itself, within 0.01
        // for rounding.
        QVERIFY(qAbs(label.bottom() - page.contentArea.bottom() + (design == u"Kids Colorful" ? 34 : 0)) < 0.01);
    }

    // With neither image nor name the footer keeps its shape: the rule stays as a place to sign,
    // and the name falls back to the word "Principal", which then stands there twice, once as name
    // and once as title.
    void footerWithoutSignature()
    {
        CertificateModel m = sampleModel(QStringLiteral("Classic Gold"), QStringLiteral("Bonafide Certificate"), true);
        m.signature = QImage();
        m.fields.remove(QStringLiteral("principal"));
        const CertificatePage page = layoutCertificatePage(m);
        QVERIFY(page.items(QStringLiteral("signature")).isEmpty());
        QCOMPARE(page.items(QStringLiteral("footer.rule")).size(), 1);
        QCOMPARE(page.texts(QStringLiteral("footer.principal")), QStringList{"Principal"});
        QCOMPARE(page.texts(QStringLiteral("footer.title")), QStringList{"Principal"});
    }

    // Pins down what gives way when the rows can't fit: the footer keeps its place after the table
    // and slides past the content area, instead of being drawn over the last rows.
    void tooManyRowsCutTheFooter()
    {
        CertificateModel m = sampleModel(QStringLiteral("Classic Gold"), kResult, true);
        // Added to the four rows of the landscape sample, which makes 24.
        for (int i = 0; i < 20; ++i)
            m.markRows.append({QStringLiteral("Subject %1").arg(i), QStringLiteral("100"), QStringLiteral("70")});
        const CertificatePage page = layoutCertificatePage(m);
        const QRectF table = page.items(QStringLiteral("marks.subject")).last().rect;
        const QRectF rule = page.items(QStringLiteral("footer.rule")).first().rect;
        QVERIFY(rule.top() > page.contentArea.bottom());
        QVERIFY(rule.top() > table.bottom());
        // The few rows fit and the footer sits at the bottom.
        const CertificatePage fits = layoutCertificatePage(sampleModel(QStringLiteral("Classic Gold"), kResult, true));
        QVERIFY(fits.items(QStringLiteral("footer.title")).first().rect.bottom() <= fits.contentArea.bottom() + 0.01);
    }

    void colourExceptions()
    {
        const CertificatePage emerald = layoutCertificatePage(
            sampleModel(QStringLiteral("Premium Emerald"), QStringLiteral("Bonafide Certificate"), true));
        // The Premium Emerald title does not use the theme's primary C9A227 but a lighter tone of
        // its own; the student's name keeps the primary colour.
        QCOMPARE(emerald.items(QStringLiteral("title")).first().style.color.rgba(), 0xFFF2EAD6u);
        QCOMPARE(emerald.items(QStringLiteral("name")).first().style.color.rgba(), 0xFFC9A227u);
        const CertificatePage blue = layoutCertificatePage(
            sampleModel(QStringLiteral("Corporate Blue"), QStringLiteral("Bonafide Certificate"), true));
        // Corporate Blue: the logo on the navy block keeps its white ring; the name and its line
        // stand beyond the block on the white page, in the theme's navy and grey.
        QCOMPARE(blue.items(QStringLiteral("school")).first().style.color.rgba(), 0xFF0D3B66u);
        QCOMPARE(blue.items(QStringLiteral("header.official")).first().style.color.rgba(), 0xFF888888u);
        QCOMPARE(blue.items(QStringLiteral("logo")).first().stroke.rgba(), 0xFFFFFFFFu);
        // 152 is the width of the navy block in the corner. Starting at or past it keeps the navy
        // school name off a ground of the same colour.
        QVERIFY(blue.items(QStringLiteral("school")).first().rect.left() >= blue.contentArea.left() + 152);
    }

    // Pixels of pages painted at ratio 1.
    void borderAndFill_data()
    {
        QTest::addColumn<QString>("design");
        QTest::addColumn<quint32>("border");
        QTest::addColumn<quint32>("fill");
        QTest::newRow("Classic Gold") << "Classic Gold" << 0xFFC9A04Eu << 0xFFFDFAF3u;
        QTest::newRow("Sports Achievement") << "Sports Achievement" << 0xFF1B7A3Du << 0xFFFFFFFFu;
        QTest::newRow("Academic Maroon") << "Academic Maroon" << 0xFF7A1C1Cu << 0xFFFFFDF8u;
    }
    void borderAndFill()
    {
        QFETCH(QString, design);
        QFETCH(quint32, border);
        QFETCH(quint32, fill);
        // At ratio 1 one page unit is one pixel, so positions from the layout can be used directly
        // as image coordinates.
        const QImage image = renderCertificate(sampleModel(design, QStringLiteral("Bonafide Certificate"), true), 1);
        QCOMPARE(image.size(), QSize(842, 595));
        // The first and the last column, which shows that the border runs along the page's very
        // edge on both sides.
        QVERIFY(near(pixel(image, 0.5, 300), border));
        QVERIFY(near(pixel(image, 841.5, 300), border));
        // Column 8 lies past the widest border tested, 4, and well before the content area, which
        // starts at 30 or more. Only the page's fill can be there; the next point does the same
        // for the top margin.
        QVERIFY(near(pixel(image, 8, 300), fill));
        QVERIFY(near(pixel(image, 421, 12), fill));
    }

    void corporateBlueBlocks_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::newRow("landscape") << true;
        QTest::newRow("portrait") << false;
    }
    void corporateBlueBlocks()
    {
        QFETCH(bool, landscape);
        const QImage image = renderCertificate(sampleModel(QStringLiteral("Corporate Blue"), QStringLiteral("Bonafide Certificate"), landscape), 1);
        // The design's content inset, 28 plus its border of 1.6, as given in themes_data(). The
        // points below are measured from it, so it must follow any change of the border width.
        const qreal in = 29.6;
        // 152 x 44 in the top-left corner of the content area, cut there; the page margin stays white.
        QVERIFY(near(pixel(image, in + 150, in + 1), 0xFF0D3B66));
        QVERIFY(near(pixel(image, in + 153, in + 1), 0xFFFFFFFF));
        QVERIFY(near(pixel(image, in - 2, in + 10), 0xFFFFFFFF));
        // 122 x 24 at the bottom-right corner; it follows the page's right and bottom edges.
        const qreal right = image.width() - in;
        const qreal bottom = image.height() - in;
        QVERIFY(near(pixel(image, right - 2, bottom - 22), 0xFF2874A6));
        QVERIFY(near(pixel(image, right - 121, bottom - 2), 0xFF2874A6));
        QVERIFY(near(pixel(image, right - 124, bottom - 2), 0xFFFFFFFF));
        QVERIFY(near(pixel(image, right + 1, bottom - 2), 0xFFFFFFFF));
    }

    void emeraldGradientAndTitle()
    {
        const CertificateModel m = sampleModel(QStringLiteral("Premium Emerald"), QStringLiteral("Bonafide Certificate"), true);
        const QImage image = renderCertificate(m, 1);
        // Close to two opposite corners, where the gradient has hardly left its first and last
        // colour, yet far enough in to miss the border of 1.4.
        QVERIFY(near(pixel(image, 4, 4), 0xFF0E2D24, 3));
        QVERIFY(near(pixel(image, 837, 590), 0xFF123A2E, 3));
        QVERIFY(!near(pixel(image, 4, 4), pixel(image, 837, 590), 2));
        // The layout is worked out again from the same model to learn where the title stands; at
        // ratio 1 its rectangle fits the painted image as it is.
        const QRectF title = layoutCertificatePage(m).items(QStringLiteral("title")).first().rect;
        bool found = false;
        for (int y = int(title.top()); y < title.bottom() && !found; ++y) {
            // One pixel of the right colour is enough. Letter edges are blended with the dark
            // ground, so only the inside of a stroke shows the pure colour, and where that falls
            // depends on the letter shapes.
            for (int x = int(title.left()); x < title.right() && !found; ++x)
                found = near(image.pixel(x, y), 0xFFF2EAD6, 2);
        }
        QVERIFY(found);
    }

    void kidsPanel()
    {
        const QImage image = renderCertificate(sampleModel(QStringLiteral("Kids Colorful"), QStringLiteral("Achievement Certificate"), true), 1);
        // Page gradient in the margin, the panel's accent border, then its fill.
        QVERIFY(near(pixel(image, 2, 2), 0xFFFFE29F, 6));
        // The panel starts at the content inset, 28 for this design, which has no page border. 3
        // units in is still the panel's accent border and 12 units in is past it. Row 297 is about
        // half the page's height, away from the corners.
        QVERIFY(near(pixel(image, 28 + 3, 297), 0xFF4ECDC4));
        QVERIFY(near(pixel(image, 28 + 12, 297), 0xFFFFFDF5));
    }

    void logoBoxFollowsDarkMode_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<quint32>("colour");
        QTest::newRow("light") << false << 0xFFFFFFFFu;
        QTest::newRow("dark") << true << 0xFF1E2235u;
    }
    void logoBoxFollowsDarkMode()
    {
        QFETCH(bool, dark);
        QFETCH(quint32, colour);
        CertificateModel m = sampleModel(QStringLiteral("Classic Gold"), QStringLiteral("Bonafide Certificate"), true);
        m.logo = QImage(); // the placeholder shows the box around it
        m.dark = dark;
        const QImage image = renderCertificate(m, 1);
        const QRectF logo = layoutCertificatePage(m).items(QStringLiteral("logo")).first().rect;
        // A fifth of the way in from the left, at mid height: inside the box, but it must also
        // miss the placeholder drawn in it, or the colour read would not be the box's.
        QVERIFY(near(pixel(image, logo.left() + logo.width() * 0.2, logo.center().y()), colour));
        // The page itself does not change with the mode.
        QVERIFY(near(pixel(image, 8, 300), 0xFFFDFAF3));
    }

    // The panel's shape comes from the ratio text: 99 / 70 is about 1.414. The page's own 842 /
    // 595 is about 1.415, so the panel and the page inside it have close but not equal shapes.
    void previewPanel_data()
    {
        QTest::addColumn<QString>("ratio");
        QTest::addColumn<qreal>("aspect");
        QTest::newRow("landscape") << "Landscape" << 99.0 / 70.0;
        QTest::newRow("portrait") << "Portrait" << 70.0 / 99.0;
        QTest::newRow("anything else is portrait") << "landscape" << 70.0 / 99.0;
    }
    void previewPanel()
    {
        QFETCH(QString, ratio);
        QFETCH(qreal, aspect);
        CertificatePreview preview;
        CertificateModel m = sampleModel(QStringLiteral("Classic Gold"), QStringLiteral("Bonafide Certificate"), true);
        m.ratio = ratio;
        // The model must be set before heightForWidth() is asked, since the height follows the
        // model's ratio. For a width of 600, landscape gives 424 and portrait 849.
        preview.setModel(m);
        QCOMPARE(CertificatePreview::aspectRatio(ratio), aspect);
        preview.resize(600, preview.heightForWidth(600));
        QCOMPARE(preview.height(), qRound(600 / aspect));
        const QRectF page = preview.pageRect();
        QVERIFY(qAbs(page.width() / page.height() - m.pageSize().width() / m.pageSize().height()) < 1e-9);
        QVERIFY(page.left() >= 20 - 1e-9 && page.top() >= 20 - 1e-9);
        // At least one direction must touch the 20-pixel margin, otherwise the page would be
        // smaller than it could be. In landscape 560 x 384 is left inside; a page 384 high is
        // about 543 wide, so there the top margin is the one reached.
        QVERIFY(qAbs(page.left() - 20) < 1e-6 || qAbs(page.top() - 20) < 1e-6);
    }

    // Every design, display and result, landscape and portrait: each text reads on the pixels
    // behind it (almost all of its ink at a contrast of at least 1.8 : 1, the least for the
    // designs' pale display colours), and no ornament (a star, the seal) covers the signature,
    // the rule or the principal's name.
    void textsReadAndOrnamentsKeepClear_data()
    {
        QTest::addColumn<QString>("design");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("landscape");
        // Runs over certificateDesigns() and not over a written list, so a design added later gets
        // its four rows here without a change to this test.
        for (const QString &design : certificateDesigns())
            for (const QString &kind : {QStringLiteral("Achievement Certificate"), kResult})
                for (const bool landscape : {true, false})
                    QTest::addRow("%s, %s, %s", qPrintable(design), kind == kResult ? "result" : "display",
                                  landscape ? "landscape" : "portrait")
                        << design << kind << landscape;
    }
    void textsReadAndOrnamentsKeepClear()
    {
        QFETCH(QString, design);
        QFETCH(QString, kind);
        QFETCH(bool, landscape);
        const CertificatePage page = layoutCertificatePage(sampleModel(design, kind, landscape));
        for (const TextReading &r : readTexts(page, 1.8)) {
            // One tenth of the ink may miss the floor, which allows for a letter that brushes a
            // line or the edge of a block. Of 200 inked pixels, 180 must read.
            QVERIFY2(r.readable >= r.inked * 0.9,
                     qPrintable(QStringLiteral("%1 \"%2\": %3 of %4 pixels read").arg(r.role, r.text).arg(r.readable).arg(r.inked)));
        }
        // A design without these roles adds nothing to the list, and the overlap check then passes
        // with no work. Full rectangles are compared, not the painted shapes, so this is stricter
        // than what the eye would see.
        QList<QRectF> ornaments;
        for (const QString &role : {QStringLiteral("star"), QStringLiteral("overlay.seal"), QStringLiteral("trophy")})
            for (const PlacedItem &item : page.items(role))
                ornaments.append(item.rect);
        for (const QString &role : {QStringLiteral("signature"), QStringLiteral("footer.rule"), QStringLiteral("footer.principal"),
                                    QStringLiteral("footer.title")}) {
            // The signature and the rule are not texts, so readTexts() does not cover them; this
            // comparison is what guards them. Rectangles that only share an edge do not count as
            // overlapping.
            for (const PlacedItem &item : page.items(role))
                for (const QRectF &ornament : std::as_const(ornaments))
                    QVERIFY2(!ornament.intersects(item.rect), qPrintable(role));
        }
    }

    // A result page with eight subjects keeps its footer on the page in every design: the rows
    // grow lower, every subject is still there, and the footer's texts are painted inside.
    void eightSubjectsKeepTheFooter_data()
    {
        QTest::addColumn<QString>("design");
        QTest::addColumn<bool>("landscape");
        for (const QString &design : certificateDesigns())
            for (const bool landscape : {true, false})
                QTest::addRow("%s, %s", qPrintable(design), landscape ? "landscape" : "portrait") << design << landscape;
    }
    void eightSubjectsKeepTheFooter()
    {
        QFETCH(QString, design);
        QFETCH(bool, landscape);
        CertificateModel m = sampleModel(design, kResult, landscape);
        m.markRows = subjects(8);
        // Put back because sampleModel() takes the remarks out of a landscape result. The page
        // then carries body, eight rows, remarks and signature together, the tightest case this
        // test is about.
        m.fields.insert(QStringLiteral("remarks"), QStringLiteral("A sincere and helpful student."));
        const CertificatePage page = layoutCertificatePage(m);
        QCOMPARE(page.items(QStringLiteral("marks.subject")).size(), 8);
        const QRectF lastRow = page.items(QStringLiteral("marks.subject")).last().rect;
        const QRectF rule = page.items(QStringLiteral("footer.rule")).first().rect;
        // Rows that grow lower must still end above the footer; without this check a footer at the
        // right height could lie across the last subject.
        QVERIFY(rule.top() > lastRow.bottom());
        QVERIFY(page.items(QStringLiteral("footer.title")).first().rect.bottom() <= page.contentArea.bottom() + 0.01);
        // Painted: the principal's title line has ink inside the page.
        const QImage image = renderCertificate(m, 1);
        const QRectF title = page.items(QStringLiteral("footer.title")).first().rect;
        // One pixel in from the corner of the label's box is taken as the ground, so no colour has
        // to be listed per design. Ink is then a pixel that differs by more than 40 in at least
        // one channel, well beyond a gradient's drift across such a small box.
        const QRgb ground = image.pixel(int(title.left()) + 1, int(title.top()) + 1);
        bool inked = false;
        for (int y = int(title.top()); y < int(title.bottom()) && !inked; ++y)
            for (int x = int(title.left()); x < int(title.right()) && !inked; ++x)
                inked = !near(image.pixel(x, y), ground, 40);
        QVERIFY(inked);
    }

    // A portrait page is seen whole in a 720-pixel window: the preview takes no more height
    // than the window leaves below its top, and the page's bottom margin is painted inside.
    void portraitPreviewFitsTheWindow()
    {
        QWidget window;
        window.resize(1280, 720);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 80, 0, 0); // a title bar's height above it
        // No delete is needed: addWidget() makes the window, which owns the layout, the parent of
        // the preview.
        auto *preview = new CertificatePreview;
        column->addWidget(preview);
        // Takes up the height the preview does not want, so that the layout does not stretch the
        // preview to fill the window.
        column->addStretch(1);
        preview->setModel(sampleModel(QStringLiteral("Classic Gold"), QStringLiteral("Bonafide Certificate"), false));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Polled instead of checked once, because the height may settle only after the window is
        // shown and its layout events have run. 720 - 80 leaves 640 pixels for the preview.
        QTRY_VERIFY(preview->height() <= 720 - 80);
        // pageRect() is in the preview's own coordinates; shifting it by the preview's place in
        // the window makes it comparable with the window's edges and with the grabbed image.
        const QRectF page = preview->pageRect().translated(preview->mapTo(&window, QPoint()));
        QVERIFY(page.top() >= 80 && page.bottom() <= 720);
        const QImage shot = window.grab().toImage();
        // On a high-density screen the grabbed image has more pixels than the window has units, so
        // each position is multiplied by this ratio before a pixel is read.
        const qreal r = shot.devicePixelRatio();
        // 6 units above the page's lower edge is past the thin border and still in the bottom
        // margin, so Classic Gold's fill shows there only if the page really reaches that far down
        // inside the window.
        QVERIFY(near(shot.pixel(int(page.center().x() * r), int((page.bottom() - 6) * r)), 0xFFFDFAF3, 6));
    }

    void screenshots()
    {
        const QString out = qEnvironmentVariable("QB_SCREENSHOT_DIR");
        // Without the variable the test counts as skipped, not failed, and writes nothing.
        if (out.isEmpty())
            QSKIP("QB_SCREENSHOT_DIR is not set");
        const QStringList kinds = certificateKinds();
        int i = 0;
        for (const QString &design : certificateDesigns()) {
            // A display kind in turn, and the result kind.
            const QString display = kinds[(i++ % 5) < 3 ? i % 3 : 4 + i % 2];
            for (const QString &kind : {display, kResult}) {
                for (bool landscape : {true, false}) {
                    const QImage image = renderCertificate(sampleModel(design, kind, landscape), 1.5);
                    // Gives names such as certificate_classic-gold_result_landscape.png. The
                    // display kind is not part of the name, which stays unique because each design
                    // is painted with only one of them.
                    const QString name = QStringLiteral("certificate_%1_%2_%3.png")
                                             .arg(QString(design).replace(u' ', u'-').toLower(),
                                                  kind == kResult ? QStringLiteral("result") : QStringLiteral("display"),
                                                  landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
                    // save() does not create folders, so the one named in the variable must exist
                    // already or the test fails here.
                    QVERIFY(image.save(QDir(out).filePath(name)));
                }
            }
        }
        // Only the preview is saved in both modes, since the page itself looks the same in each,
        // apart from the box around the logo.
        for (bool dark : {false, true}) {
            CertificatePreview preview;
            CertificateModel m = sampleModel(QStringLiteral("Premium Emerald"), QStringLiteral("Achievement Certificate"), true);
            m.dark = dark;
            preview.setModel(m);
            preview.resize(600, preview.heightForWidth(600));
            QVERIFY(preview.grab().save(QDir(out).filePath(dark ? QStringLiteral("preview_dark.png") : QStringLiteral("preview_light.png"))));
        }
    }
};

// The class is declared in a .cpp file, so the output of Qt's moc has to be included below it;
// without that the slots could not be found and the program would not link.
QB_TEST_MAIN(TestCertificatePage)
#include "test_certificate_page.moc"
