// Costs of the report centre's longest document: the attendance report of a 2,000-student class
// (118 pages) built from the reply, laid out into pages and written as PDF, against plain Qt
// writing the same report: QTextLayout breaking every text on a 1200 dpi device, a QPainter on
// a QPdfWriter painting the brand band with the logo, the metric boxes, the section title, the
// table with its header row on every page it continues on, and the footers, page by page; no
// app code. Rounds alternate which side runs first. Before the clock both documents are drawn
// by pdftoppm and compared, page for page. The app's layout and its writing alone are measured
// on their own too.
// Run with QT_QPA_PLATFORM=offscreen on a Release build.

#include "paired_rounds.h"
#include "picture_difference.h"
#include "measured_alone.h"

#include "core/fonts.h"
#include "screens/console/report_documents.h"
#include "services/pdf/pdf_document.h"
#include "services/pdf/pdf_renderer.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

#include <array>
#include <cstdio>

using namespace qb;
using namespace qb::bench;

namespace {

// Enough rows to carry the table over many pages, so the cost per row outweighs the one-off cost
// of the band and the metric boxes.
constexpr int kStudents = 2000;
constexpr int kRounds = 9;

Json attendanceReply()
{
    Json students = Json::array();
    // Counting from 1 gives the first student 19 present, 1 absent, 1 late and 86.0 percent. The
    // remainders vary the figures from row to row yet give the same reply on each run, so both
    // sides write the same numbers.
    for (int i = 1; i <= kStudents; ++i)
        students.push_back(Json{{"name", ss(QStringLiteral("Student %1 Sharma").arg(i))},
                                {"present_count", 18 + i % 5},
                                {"absent_count", i % 3},
                                {"late_count", i % 2},
                                {"percentage", 85.5 + (i % 10) / 2.0}});
    return Json{{"class_name", "Class 5 - A"}, {"month", "March 2025"}, {"students", std::move(students)}};
}

PdfBrand brand()
{
    QImage logo(240, 240, QImage::Format_ARGB32);
    // The fill is needed: a new QImage holds uninitialised pixels, and the logo would differ from
    // run to run.
    logo.fill(QColor(0x15, 0x65, 0xC0));
    return PdfBrand{QStringLiteral("Greenfield Public School"), QColor::fromRgba(0xFF2563EB), logo};
}


// ---- The floor: the same report with QPdfWriter and QPainter ------------------------------------

using Record = nlohmann::ordered_json;

// 1200 / 72 is about 16.67, so a 9 point font is 150 dots high. Layout results are divided by this
// to get points, and drawing multiplies by it again.
constexpr qreal kUnits = 1200.0 / 72; // device dots a point

// Stands in for the PDF page when text is measured: one pixel is enough, as only its resolution is
// read. It is built on the first call and shared by later ones.
const QImage &measuringDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        // QImage keeps dots per metre: 1200 / 0.0254 rounds to 47244, which Qt turns back into
        // 1200 dpi. It must stay equal to the writer's resolution and to kUnits, or lines would
        // break at other widths than they are painted.
        image.setDotsPerMeterX(qRound(1200 / 0.0254));
        image.setDotsPerMeterY(qRound(1200 / 0.0254));
        return image;
    }();
    return device;
}

QFont plainFont(qreal points, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("Noto Sans")});
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    // Without hinting, glyph widths scale evenly with the size, so a width measured here also
    // holds at another resolution.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// One line as it will be painted. Only sizes are kept, no position: drawPlainText stacks the lines
// by their heights.
struct PlainLine
{
    QString text;
    qreal width = 0, height = 0, ascent = 0; // points
};

// A text measured once and drawn as often as needed: the band's texts and the table's header are
// laid out once and painted on page after page.
struct PlainText
{
    QFont font;
    QColor colour;
    std::vector<PlainLine> lines;
    qreal height = 0, widest = 0;
};

// The text broken into lines of at most width points.
PlainText plainText(const QString &text, const QFont &font, const QColor &colour, qreal width)
{
    PlainText t{font, colour, {}, 0, 0};
    QTextLayout layout(text, font, &measuringDevice());
    QTextOption option;
    option.setUseDesignMetrics(true);
    // Breaks between words where it can, and inside a word only when the word alone is wider than
    // the line, so nothing runs out of a narrow cell.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(std::max<qreal>(0, width) * kUnits + 0.01);
    layout.endLayout();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // The space at which a line was broken belongs to that line's range, so it is trimmed off
        // before drawing.
        t.lines.push_back({text.mid(line.textStart(), line.textLength()).trimmed(), line.naturalTextWidth() / kUnits,
                           line.height() / kUnits, line.ascent() / kUnits});
        t.height += t.lines.back().height;
        t.widest = std::max(t.widest, t.lines.back().width);
    }
    return t;
}

// The lines from top-left, each centred in width when width is given.
void drawPlainText(QPainter &p, const PlainText &t, QPointF at, qreal centreIn = -1)
{
    p.save();
    // Undoes the painter's scale to points. The font's point size is already resolved at 1200 dpi,
    // so under that scale the text would come out about 16.67 times too large. Positions are
    // multiplied by kUnits below to make up for it.
    p.scale(1 / kUnits, 1 / kUnits);
    p.setFont(t.font);
    p.setPen(t.colour);
    qreal y = at.y();
    for (const PlainLine &line : t.lines) {
        const qreal x = at.x() + (centreIn >= 0 ? (centreIn - line.width) / 2 : 0);
        // drawText takes the baseline, not the top of the line, hence the ascent.
        p.drawText(QPointF(x * kUnits, (y + line.ascent) * kUnits), line.text);
        y += line.height;
    }
    p.restore();
}

// Fills r, then strokes the border if its colour is valid; the default colour is not, so such
// calls only fill. The painter's pen and brush are left changed, so a caller that draws shapes
// afterwards sets its own.
void plainBox(QPainter &p, const QRectF &r, qreal radius, const QColor &fill, const QColor &border = {}, qreal width = 0)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    if (radius > 0)
        p.drawRoundedRect(r, radius, radius);
    else
        p.drawRect(r);
    if (border.isValid()) {
        QPen pen(border, width);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A stroke is centred on its path, so the path moves in by half the pen to keep the border
        // within r. For a width of 1 and a radius of 7 it moves in 0.5 and turns with a radius of
        // 6.5.
        const qreal half = width / 2;
        const QRectF inside = r.adjusted(half, half, -half, -half);
        if (radius > half)
            p.drawRoundedRect(inside, radius - half, radius - half);
        else
            p.drawRect(inside);
    }
}

// A missing or null value reads as 0. Strings come without their JSON quotes, while numbers keep
// their JSON form, so 86.0 stays "86.0".
QString cellOf(const Record &row, const char *key)
{
    const auto found = row.find(key);
    if (found == row.end() || found->is_null())
        return QStringLiteral("0");
    return QString::fromStdString(found->is_string() ? found->get<std::string>() : found->dump());
}

// The attendance report of reply as PDF bytes, laid out and painted by hand.
QByteArray plainAttendancePdf(const Record &reply, const QString &school, const QColor &brand, const QImage &logo)
{
    const QColor grid(0xE0, 0xE0, 0xE0), grey(0x61, 0x61, 0x61);
    const QSizeF page = QPageSize(QPageSize::A4).size(QPageSize::Point);
    // On A4, 595 points wide, this leaves 531 for the content.
    const qreal left = 32, top = 28, width = page.width() - 2 * left;

    // The students' rows, and the sums the metric boxes show.
    std::vector<std::array<QString, 6>> rows;
    qint64 present = 0, absent = 0, late = 0;
    for (const Record &s : reply["students"]) {
        present += s.value("present_count", 0);
        absent += s.value("absent_count", 0);
        late += s.value("late_count", 0);
        // The size is read before the row is added, so numbering starts at 1.
        rows.push_back({QString::number(rows.size() + 1), QString::fromStdString(s.value("name", std::string("N/A"))),
                        cellOf(s, "present_count"), cellOf(s, "absent_count"), cellOf(s, "late_count"),
                        cellOf(s, "percentage") + u'%'});
    }
    const qint64 total = present + absent + late;
    // For the sample reply this is 40000 of 43001, shown as 93.0%. With no counts at all a dash
    // avoids dividing by zero.
    const QString figure = total ? QString::number(double(present) / double(total) * 100.0, 'f', 1) + u'%' : QStringLiteral("-");

    // The band at the top of every page: the logo in its white circle, the school, the title and
    // the class and month, the date at the right.
    const qreal bandInner = width - 32;
    // The date is measured first because the column of school, title and subtitle gets the width
    // it leaves. The 60 is the 48 wide circle and a gap of 12.
    const PlainText date = plainText(QStringLiteral("05/03/2025"), plainFont(8), Qt::white, bandInner - 60);
    const qreal dateWidth = std::min(bandInner - 60, date.widest + 0.01);
    const qreal columnWidth = bandInner - 60 - dateWidth;
    const PlainText schoolName = plainText(school, plainFont(15, true), Qt::white, columnWidth);
    const PlainText title = plainText(QStringLiteral("Attendance Report"), plainFont(20, true), Qt::white, columnWidth);
    const PlainText subtitle = plainText(QString::fromStdString(reply.value("class_name", std::string("Class"))) + QStringLiteral(" | ")
                                             + QString::fromStdString(reply.value("month", std::string())),
                                         plainFont(9), Qt::white, columnWidth);
    const qreal columnHeight = schoolName.height + 5 + title.height + 3 + subtitle.height;
    // The row is as tall as its tallest part, and never lower than the circle; the 32 added below
    // is 16 of padding above and below it.
    const qreal bandRow = std::max({48.0, columnHeight, date.height});
    const qreal bandHeight = bandRow + 32;

    const QFont footerFont = plainFont(8);
    const QColor footerColour(0x75, 0x75, 0x75);
    const PlainText generated = plainText(QStringLiteral("Generated by Quillbury"), footerFont, footerColour, width);
    // A rule of 1, a gap of 8, then the text, which is why the footer's texts are drawn 9 below
    // footerTop.
    const qreal footerHeight = 1 + 8 + generated.height;
    const qreal bodyTop = top + bandHeight + 18;
    // What is left between band and footer, with gaps of 18 and 14. Below, y counts from bodyTop,
    // so it is compared with this height and not with the page's.
    const qreal bodyHeight = page.height() - 2 * top - (bandHeight + 18) - (footerHeight + 14);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Set before the painter starts, as the scale to points below relies on it.
    writer.setResolution(1200);
    writer.setTitle(QStringLiteral("Document"));
    writer.setCreator(QStringLiteral("Quillbury"));
    // No margins here: left and top are added by hand, so the painter's origin has to be the
    // corner of the paper.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    QPainter p(&writer);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(kUnits, kUnits);

    int pageNumber = 0;
    // Paints the band and footer of a fresh page. The y inside is its own; the caller sets the
    // table's y back to 0 when a page is turned.
    const auto startPage = [&] {
        // The writer already has its first page once the painter begins, so a new one is asked for
        // only from the second on.
        if (pageNumber++ > 0)
            writer.newPage();
        p.save();
        p.translate(left, top);
        plainBox(p, QRectF(0, 0, width, bandHeight), 10, brand);
        p.translate(16, 16);
        plainBox(p, QRectF(0, (bandRow - 48) / 2, 48, 48), 24, Qt::white);
        p.drawImage(QRectF(4, (bandRow - 48) / 2 + 4, 40, 40), logo);
        qreal y = (bandRow - columnHeight) / 2;
        drawPlainText(p, schoolName, QPointF(60, y));
        drawPlainText(p, title, QPointF(60, y += schoolName.height + 5));
        drawPlainText(p, subtitle, QPointF(60, y += title.height + 3));
        drawPlainText(p, date, QPointF(60 + columnWidth, (bandRow - date.height) / 2));
        p.restore();
        const qreal footerTop = page.height() - top - footerHeight;
        plainBox(p, QRectF(left, footerTop, width, 1), 0, grid);
        drawPlainText(p, generated, QPointF(left, footerTop + 9));
        // Laid out anew for each page since the number changes, then set against the right margin
        // by its measured width.
        const PlainText number = plainText(QStringLiteral("Page ") + QString::number(pageNumber), footerFont, footerColour, width);
        drawPlainText(p, number, QPointF(left + width - std::min(width, number.widest + 0.01), footerTop + 9));
    };
    startPage();
    qreal y = 0;

    // The four metric boxes side by side, 8 apart.
    const std::pair<QString, QString> metrics[] = {{QStringLiteral("Present"), QString::number(present)},
                                                    {QStringLiteral("Absent"), QString::number(absent)},
                                                    {QStringLiteral("Late"), QString::number(late)},
                                                    {QStringLiteral("Attendance"), figure}};
    qreal metricsHeight = 0;
    for (int i = 0; i < 4; ++i) {
        // Each box has a quarter of the width, 132.75, and the first three give up 8 of it as the
        // gap: 124.75 each, while the last reaches the right margin.
        const qreal boxWidth = width / 4 - (i < 3 ? 8 : 0);
        const PlainText value = plainText(metrics[i].second, plainFont(13, true), QColor(0x0D, 0x47, 0xA1), boxWidth - 20);
        const PlainText label = plainText(metrics[i].first, plainFont(8), grey, boxWidth - 20);
        const qreal boxHeight = value.height + 3 + label.height + 20;
        metricsHeight = std::max(metricsHeight, boxHeight);
        const QPointF at(left + i * width / 4, bodyTop);
        plainBox(p, QRectF(at, QSizeF(boxWidth, boxHeight)), 7, QColor(0xE3, 0xF2, 0xFD), QColor(0xBB, 0xDE, 0xFB), 1);
        drawPlainText(p, value, at + QPointF(10, 10));
        drawPlainText(p, label, at + QPointF(10, 10 + value.height + 3));
    }
    y += metricsHeight + 22;
    const PlainText section = plainText(QStringLiteral("Student attendance"), plainFont(13, true), Qt::black, width);
    drawPlainText(p, section, QPointF(left, bodyTop + y));
    y += section.height + 8;

    // The table: six equal columns, cells padded by 7, hair lines on every cell's edges; its
    // header row in the brand colour on every page it continues on.
    const qreal cell = width / 6;
    // Draws one row at y and moves y past it. The fill comes first so the texts stay visible, and
    // the pen is set after it because plainBox leaves none.
    const auto drawRow = [&](const std::array<PlainText, 6> &texts, qreal height, bool head) {
        const qreal rowTop = bodyTop + y;
        if (head)
            plainBox(p, QRectF(left, rowTop, width, height), 0, brand);
        for (int c = 0; c < 6; ++c)
            drawPlainText(p, texts[c], QPointF(left + c * cell + 7, rowTop + 7), head ? cell - 14 : -1);
        QPen pen(grid, 0.5);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        for (int c = 0; c < 6; ++c)
            p.drawRect(QRectF(left + c * cell, rowTop, cell, height));
        y += height;
    };
    // The tallest cell decides, plus 7 of padding above and below. The texts must have been laid
    // out at cell - 14 for this to match what is drawn.
    const auto rowHeight = [](const std::array<PlainText, 6> &texts) {
        qreal h = 0;
        for (const PlainText &t : texts)
            h = std::max(h, t.height);
        return h + 14;
    };
    std::array<PlainText, 6> head;
    const char *const titles[] = {"#", "Student", "Present", "Absent", "Late", "Attendance"};
    for (int c = 0; c < 6; ++c)
        head[c] = plainText(QString::fromLatin1(titles[c]), plainFont(10, true), Qt::white, cell - 14);
    const qreal headHeight = rowHeight(head);
    const QFont body = plainFont(9);
    std::array<PlainText, 6> texts;
    bool first = true;
    for (const auto &cells : rows) {
        for (int c = 0; c < 6; ++c)
            texts[c] = plainText(cells[c], body, Qt::black, cell - 14);
        const qreal height = rowHeight(texts);
        // Decided before anything of the row is drawn, so a row is never split. The first row also
        // counts the header, which therefore never stands alone at the foot of a page. With no
        // students the loop does not run and no header is drawn.
        if (y + height + (first ? headHeight : 0) > bodyHeight + 0.01) {
            startPage();
            y = 0;
            drawRow(head, headHeight, true);
        } else if (first) {
            drawRow(head, headHeight, true);
        }
        first = false;
        drawRow(texts, height, false);
    }
    // Ending the painter completes the PDF in bytes; it has to happen before they are returned.
    p.end();
    return bytes;
}

// The pages a PDF holds: its page objects.
int pageCount(const QByteArray &pdf)
{
    int count = 0;
    // The text searched for is 11 bytes long and also begins "/Type /Pages", the page tree's node.
    // The byte after it tells them apart: two pages under one node count as 2.
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        count += pdf.mid(at + 11, 1) != "s";
    return count;
}

// Pages of a PDF drawn by pdftoppm at 100 dpi; empty when it is not installed.
QList<QImage> pagesOf(const QByteArray &pdf, const QList<int> &numbers)
{
    QList<QImage> pictures;
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("document.pdf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return pictures;
    // Closed so that all bytes are on disk before the tool opens the file.
    file.close();
    for (int number : numbers) {
        QProcess tool;
        // With -singlefile the picture is named page.png whatever the page, so each run overwrites
        // the last and the picture is loaded before the next starts.
        tool.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-f"), QString::number(number),
                                                 QStringLiteral("-l"), QString::number(number), QStringLiteral("-png"),
                                                 QStringLiteral("-singlefile"), file.fileName(), dir.filePath(QStringLiteral("page"))});
        // One failed page drops the pictures gathered so far, so the result holds either every
        // page asked for or none.
        if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
            return {};
        pictures.append(QImage(dir.filePath(QStringLiteral("page.png"))));
    }
    return pictures;
}

} // namespace

class ReportDocumentsBench : public QObject
{
    Q_OBJECT

    Json m_reply = attendanceReply();
    PdfBrand m_brand = brand();
    // The same day as the date written out in plainAttendancePdf; change both together, or the
    // bands differ.
    QDate m_today = QDate(2025, 3, 5);

private slots:
    // Qt Test runs this before the other slots, so the fonts are loaded before either side
    // measures text.
    void initTestCase()
    {
        loadAppFonts();
        const pdf::Pages pages = ReportDocuments::attendance(m_brand, m_reply, m_today);
        qInfo("%d students: %d pages", kStudents, pages.count());
    }

    void againstPlainQt()
    {
        const pdf::Pages pages = ReportDocuments::attendance(m_brand, m_reply, m_today);
        const QByteArray app = pdf::writePdf(pages, QStringLiteral("Document"));
        const QByteArray plain = plainAttendancePdf(m_reply, m_brand.schoolName, m_brand.primaryColor, *m_brand.logo);
        // The first page has the metric boxes, the second only the continued table, and the last
        // is where a drift in row heights would show.
        const QList<int> numbers{1, 2, int(pages.count())};
        const QList<QImage> ours = pagesOf(app, numbers), theirs = pagesOf(plain, numbers);
        std::printf("Pages: app %d, plain Qt %d\n", pageCount(app), pageCount(plain));
        // Stops at the shorter list, so without pdftoppm no page is compared and the timing still
        // runs.
        for (int i = 0; i < ours.size() && i < theirs.size(); ++i)
            std::printf("Page %d at 100 dpi, app against plain Qt: %s\n", numbers[i], qPrintable(pictureDifference(ours[i], theirs[i])));
        std::fflush(stdout);
        // Both sides start from the reply and end with PDF bytes, so building, layout and writing
        // count on each; the fonts and the reply are ready beforehand.
        comparePaired("2,000 students' attendance report: built, laid out and written", kRounds,
                      [this] { pdf::writePdf(ReportDocuments::attendance(m_brand, m_reply, m_today), QStringLiteral("Document")); },
                      "QTextLayout, QPainter and QPdfWriter writing the same pages",
                      [this] { plainAttendancePdf(m_reply, m_brand.schoolName, m_brand.primaryColor, *m_brand.logo); }, 1.3);
    }

    void attendanceBuildAndLayout()
    {
        measureAlone("2,000 students' attendance built and laid out", kRounds,
                     [this] { ReportDocuments::attendance(m_brand, m_reply, m_today); });
    }

    void attendanceWrite()
    {
        // Built outside the measured call, so only the writing is timed.
        const pdf::Pages pages = ReportDocuments::attendance(m_brand, m_reply, m_today);
        measureAlone("Its pages written as PDF bytes", kRounds, [&pages] { pdf::writePdf(pages, QStringLiteral("Document")); });
    }

};

QTEST_MAIN(ReportDocumentsBench)
#include "bench_report_documents.moc"
