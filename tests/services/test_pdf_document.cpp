// The paged layout engine: a synthetic fee report of several pages written as PDF and read
// back with poppler, painted into images and onto the fake printer, and the flow rules on
// small pages.
#include "services/pdf/pdf_document.h"
#include "services/pdf/pdf_renderer.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/pdf_tools.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtConcurrent>

using namespace qb;

// QtTest columns hold their values in a QVariant, so the block types must be known to the
// meta-type system. The macro has to stand at global scope, with the names fully qualified.
Q_DECLARE_METATYPE(QList<qb::pdf::BlockPtr>)
Q_DECLARE_METATYPE(qb::pdf::BlockPtr)

namespace {

// continuedPagePixels() finds the band, the header row and the stripes by these colours alone.
// They must stay different from each other and from the other fills of the report.
const QColor kBand(0xE3, 0xF2, 0xFD);
const QColor kTableHead(0x15, 0x65, 0xC0);
const QColor kStripe(0xF1, 0xF4, 0xF8);
const QColor kGrid(0xB0, 0xBE, 0xC5);

// Regular black text unless told otherwise, so the tests name just what matters to them.
pdf::TextStyle style(qreal size, bool bold = false, const QColor &color = Qt::black)
{
    pdf::TextStyle s;
    s.size = size;
    s.bold = bold;
    s.color = color;
    return s;
}

QString receipt(int i)
{
    // Four digits with leading zeros, so 7 gives "R-0007". The pattern that reads the receipts
    // back expects exactly this form.
    return QStringLiteral("R-%1").arg(i, 4, 10, QLatin1Char('0'));
}

// A report as the finance screens write them: a header band and a page footer on every page,
// a paragraph, a long striped table whose header row repeats, and signatures at the foot.
pdf::Document feeReport(int rows)
{
    // Built with the default page setup, which the tests below expect to be upright A4 with a top
    // margin of 36 points.
    pdf::Document doc;
    // A callback and not a finished block, because the header is asked for page by page.
    doc.setHeader([](const pdf::PageInfo &) {
        pdf::BoxStyle band;
        band.fill = kBand;
        band.padding = QMarginsF(10, 8, 10, 8);
        // The expanded school name takes all the free width, which pushes the second text to the
        // right edge.
        return pdf::box(band, pdf::row({pdf::expanded(pdf::text(QStringLiteral("Greenfield Public School"), style(14, true))),
                                        pdf::text(QStringLiteral("Fee collections"), style(10))}));
    });
    doc.setFooter([](const pdf::PageInfo &info) {
        // The footer needs the total number of pages besides its own, so its text comes from the
        // PageInfo and cannot be fixed in advance.
        return pdf::text(QStringLiteral("Page %1 of %2").arg(info.number).arg(info.count), style(8), pdf::TextAlign::center);
    });
    doc.add(pdf::text(QStringLiteral("Collections by receipt"), style(16, true)));
    doc.add(pdf::gap(8));
    doc.add(pdf::text(QStringLiteral("Every receipt issued in the second term, in the order of issue. Amounts are in rupees and "
                                     "include the late fee where one was charged."),
                      style(10)));
    doc.add(pdf::gap(12));

    pdf::Table table;
    // The 70 and 80 points are taken off first, and the two middle columns share the rest two to
    // one.
    table.columns = {pdf::ColumnWidth::points(70), pdf::ColumnWidth::ratio(2), pdf::ColumnWidth::ratio(1),
                     pdf::ColumnWidth::points(80)};
    // This one row is what the layout repeats on each page the table continues on.
    table.headerRows = 1;
    table.style.border = kGrid;
    table.style.borderWidth = 0.5;
    table.style.headerFill = kTableHead;
    table.style.stripeFill = kStripe;
    table.style.cellPadding = QMarginsF(6, 5, 6, 5);
    const pdf::TextStyle head = style(9, true, Qt::white);
    // Read back from the PDF, these four captions form the line "Receipt Student Class Amount", by
    // which the test counts the header rows on a page.
    table.rows.append({pdf::text(QStringLiteral("Receipt"), head), pdf::text(QStringLiteral("Student"), head),
                       pdf::text(QStringLiteral("Class"), head), pdf::text(QStringLiteral("Amount"), head, pdf::TextAlign::right)});
    // Numbered from 1 without gaps, so the test can compare the receipts it reads with a plain
    // count.
    for (int i = 1; i <= rows; ++i) {
        table.rows.append({pdf::text(receipt(i), style(9)), pdf::text(QStringLiteral("Student %1").arg(i), style(9)),
                           pdf::text(QStringLiteral("Class 5 - A"), style(9)),
                           pdf::text(QStringLiteral("₹ 1,250.00"), style(9), pdf::TextAlign::right)});
    }
    doc.add(pdf::table(table));

    // The line to sign on is a filled box one point high, not a stroke.
    pdf::BoxStyle line;
    line.width = 120;
    line.height = 1;
    line.fill = Qt::black;
    // Captures the line style by reference, which holds because the lambda is used only inside
    // this function.
    auto signature = [&](const QString &caption) {
        return pdf::column({pdf::box(line), pdf::gap(4), pdf::text(caption, style(8))}, pdf::CrossAxis::center);
    };
    // What is added after this goes to the foot of the page the content ends on, which is why
    // "Accountant" is expected on the last page alone.
    doc.add(pdf::pushToFoot());
    doc.add(pdf::row({signature(QStringLiteral("Accountant")), signature(QStringLiteral("Principal"))}, pdf::MainAxis::spaceBetween));
    return doc;
}

// A block of a given height showing its label.
pdf::BlockPtr tall(const QString &label, qreal height)
{
    pdf::BoxStyle s;
    // The height is fixed whatever the text needs, so the page arithmetic in the tests does not
    // depend on font metrics.
    s.height = height;
    // Without padding the text starts at the top edge of the box. placement() relies on this when
    // it takes the top of the text for the top of the block.
    return pdf::box(s, pdf::text(label, style(8)));
}

// A page of 200 by 200 points with margins of 10: 180 points of body.
pdf::PageSetup smallPage()
{
    pdf::PageSetup setup;
    // ExactMatch keeps the 200 by 200 points from being replaced by a standard paper of similar
    // size. The body runs from 10 to 190, the two numbers behind most expected positions below.
    setup.size = QPageSize(QSizeF(200, 200), QPageSize::Point, QStringLiteral("test"), QPageSize::ExactMatch);
    setup.margins = QMarginsF(10, 10, 10, 10);
    return setup;
}

pdf::Pages layOut(const QList<pdf::BlockPtr> &blocks, const pdf::PageSetup &setup = smallPage())
{
    pdf::Document doc(setup);
    doc.add(blocks);
    return doc.layout();
}

// Finds the first drawn text equal to the whole string, so a paragraph broken into lines is not
// found by its full text. The pointer leads into the given pages and is valid only while they
// live; on a miss the result is null and pageIndex stays as it was.
const pdf::DrawOp *findText(const pdf::Pages &pages, const QString &text, int *pageIndex = nullptr)
{
    for (int p = 0; p < pages.count(); ++p) {
        for (const pdf::DrawOp &op : pages.pages.at(p).ops) {
            if (op.kind == pdf::DrawOp::Kind::glyphs && op.text == text) {
                if (pageIndex)
                    *pageIndex = p;
                return &op;
            }
        }
    }
    return nullptr;
}

// The rectangles keep the order in which they are drawn, and the geometry rows list theirs in that
// order.
QList<QRectF> rectsOf(const pdf::Fragment &f, pdf::DrawOp::Kind kind)
{
    QList<QRectF> out;
    for (const pdf::DrawOp &op : f.ops) {
        if (op.kind == kind)
            out << op.rect;
    }
    return out;
}

// Compares in order and allows a hundredth of a point, because shares and centring are computed in
// floating point.
bool sameRects(const QList<QRectF> &a, const QList<QRectF> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const QRectF &x = a.at(i);
        const QRectF &y = b.at(i);
        if (std::abs(x.left() - y.left()) > 0.01 || std::abs(x.top() - y.top()) > 0.01
            || std::abs(x.width() - y.width()) > 0.01 || std::abs(x.height() - y.height()) > 0.01)
            return false;
    }
    return true;
}

// There are 72 points to the inch, so at 144 dpi the point (36, 36) falls on pixel (72, 72).
// Rounding down picks the pixel that contains the point.
QPoint pixelAt(QPointF points, qreal dpi)
{
    return QPoint(qFloor(points.x() * dpi / 72), qFloor(points.y() * dpi / 72));
}

} // namespace

// The tests look at the engine from three sides: the drawing operations of a layout, the pixels of
// a rendered page, and the text and facts poppler reads from the written PDF.
class TestPdfDocument : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // When this fails QtTest skips the other tests, which would otherwise fail one after another
    // for want of a directory.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The written report reads back page by page: the page count, A4, the header, the footer
    // and the table's header row on every page, and every receipt exactly once, in order.
    void writtenReportReadsBack()
    {
        const pdf::Pages pages = feeReport(120).layout();
        // Three pages are the least that give a first, a middle and a last one. The checks in the
        // loop treat these differently.
        QVERIFY2(pages.count() >= 3, qPrintable(QString::number(pages.count())));
        const QString path = m_dir.filePath(QStringLiteral("report.pdf"));
        QVERIFY(test::writeBytes(path, pdf::writePdf(pages, QStringLiteral("Fee collections"))));

        // From here on the written file is checked and no longer the layout, so errors made while
        // writing show up too.
        const test::PdfFacts facts = test::pdfInfo(path);
        QCOMPARE(facts.pages, pages.count());
        QCOMPARE(facts.paperName, QStringLiteral("A4"));
        // The paper name does not tell upright from sideways, so the height is compared with the
        // width as well.
        QVERIFY(facts.pageSize.height() > facts.pageSize.width());
        QCOMPARE(facts.title, QStringLiteral("Fee collections"));

        static const QRegularExpression receiptPattern(QStringLiteral("R-(\\d{4})"));
        QList<int> receipts;
        // Pages are counted from 1 here, as in the printed footer, while the layout counts from 0.
        for (int page = 1; page <= pages.count(); ++page) {
            const QString text = test::pdfText(path, page);
            QVERIFY2(text.contains(QStringLiteral("Greenfield Public School")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages.count())), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("Receipt Student Class Amount")), qPrintable(text));
            // Once and not twice: a header row both repeated and left in the flow would pass the
            // check above.
            QCOMPARE(text.count(QStringLiteral("Receipt Student Class Amount")), 1);
            // The heading belongs to the flow and must not be repeated as the header is; the
            // signatures of the next line must stay off the earlier pages.
            QCOMPARE(text.contains(QStringLiteral("Collections by receipt")), page == 1);
            QCOMPARE(text.contains(QStringLiteral("Accountant")), page == pages.count());
            for (auto it = receiptPattern.globalMatch(text); it.hasNext();)
                receipts << it.next().captured(1).toInt();
        }
        QList<int> expected;
        for (int i = 1; i <= 120; ++i)
            expected << i;
        // A single comparison catches a row that was lost at a page break, drawn on both sides of
        // it, or put out of order.
        QCOMPARE(receipts, expected);
        // Looks at the text of the whole file. The rupee sign must be readable as a character and
        // not merely drawn.
        QVERIFY(test::pdfText(path).contains(QStringLiteral("₹ 1,250.00")));
    }

    // Pixels of a continued page: the header band on top, then straight away the table's
    // repeated header row in its own colour, then the rows, striped.
    void continuedPagePixels()
    {
        const pdf::Pages pages = feeReport(120).layout();
        // Twice 72 dpi, so one point is two pixels. This is the factor 2 in the size check, where
        // fractions are rounded up.
        const qreal dpi = 144;
        // Index 1 is the second page, the first one that continues the table.
        const QImage image = pdf::renderPage(pages, 1, dpi);
        QCOMPARE(image.size(), QSize(qCeil(pages.pointSize().width() * 2), qCeil(pages.pointSize().height() * 2)));

        QRectF band, head;
        QList<QRectF> stripes;
        // Takes the positions from the layout first, so the pixels can then be checked where the
        // shapes are meant to be.
        for (const pdf::DrawOp &op : pages.pages.at(1).ops) {
            if (op.kind != pdf::DrawOp::Kind::fill)
                continue;
            if (op.color == kBand)
                band = op.rect;
            else if (op.color == kTableHead)
                head = op.rect;
            else if (op.color == kStripe)
                stripes << op.rect;
        }
        // A colour that was not found leaves its rectangle empty. Stopping here also keeps first()
        // from being called on an empty list.
        QVERIFY(!band.isEmpty() && !head.isEmpty() && !stripes.isEmpty());
        // The header band starts right at the top margin.
        QCOMPARE(band.top(), 36.0);
        // The 8 points are the space between header and body. Anything more would mean that
        // something stands above the repeated row.
        QVERIFY2(std::abs(head.top() - (band.bottom() + 8)) < 0.01, "the repeated header row opens the body");
        QVERIFY(head.bottom() <= stripes.first().top() + 0.01);

        // The points lie a little inside the corner: far enough to miss the edge and the grid
        // line, but still within the padding, where no text is drawn. The two samples below follow
        // the same idea.
        QCOMPARE(image.pixelColor(pixelAt(band.topLeft() + QPointF(3, 3), dpi)), kBand);
        QCOMPARE(image.pixelColor(pixelAt(head.topLeft() + QPointF(3, 2), dpi)), kTableHead);
        QCOMPARE(image.pixelColor(pixelAt(stripes.first().topLeft() + QPointF(3, 2), dpi)), kStripe);
        // This point lies in the margin, so it shows that the paper itself is painted white.
        QCOMPARE(image.pixelColor(pixelAt(QPointF(10, 10), dpi)), QColor(Qt::white));
    }

    // Printing paints every page onto the printer, which starts on the document's paper.
    void printingPaintsEveryPage()
    {
        // The fake has to be in place before printPages() is called, so that the job reaches it
        // and not a real printer.
        test::FakePlatform fake = test::installFakePlatform();
        const pdf::Pages pages = feeReport(80).layout();
        QVERIFY(test::awaitTask(pdf::printPages(pages, QStringLiteral("Fee collections"))));
        // Comparing the whole list also shows that a document of several pages is sent as a single
        // job.
        QCOMPARE(fake.printer->jobs, QStringList{QStringLiteral("Fee collections")});
        QCOMPARE(fake.printer->layouts.first().pageSize().id(), QPageSize::A4);
        QCOMPARE(fake.printer->layouts.first().orientation(), QPageLayout::Portrait);

        const QString path = m_dir.filePath(QStringLiteral("printed.pdf"));
        // The fake printer keeps what was painted as PDF bytes, so the printout can be read back
        // like a written report.
        QVERIFY(test::writeBytes(path, fake.printer->documents.first()));
        QCOMPARE(test::pdfInfo(path).pages, pages.count());
        // arg() replaces both "%1" at once, so with 3 pages this looks for "Page 3 of 3" on the
        // last page.
        QVERIFY(test::pdfText(path, pages.count()).contains(QStringLiteral("Page %1 of %1").arg(pages.count())));
    }

    // Long documents are laid out and written on a worker thread, so the window keeps
    // answering; the result is the same as on the window's thread.
    void layoutAndWriteOnAWorker()
    {
        // The report is built, laid out and written inside the lambda, so no block is shared
        // between threads. result() waits for the worker to finish.
        const QByteArray bytes = QtConcurrent::run([] { return pdf::writePdf(feeReport(150).layout(), QStringLiteral("Worker")); }).result();
        const QString path = m_dir.filePath(QStringLiteral("worker.pdf"));
        QVERIFY(test::writeBytes(path, bytes));
        // The report is laid out again on this thread, and both must come to the same number of
        // pages.
        QCOMPARE(test::pdfInfo(path).pages, feeReport(150).layout().count());
        // The last receipt shows that the file is complete up to its final row.
        QVERIFY(test::pdfText(path).contains(QStringLiteral("R-0150")));
    }

    // Paper other than the document's gets the same page, scaled to fit and centred.
    void otherPaperGetsThePageScaled()
    {
        // 180 points fill the body of the small page exactly, so the layout has one page.
        const pdf::Pages pages = layOut({tall(QStringLiteral("A"), 180)});
        QByteArray bytes;
        {
            // The inner scope ends the writer and the buffer before the bytes are used below; a
            // PDF is complete only when its writer has finished.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter sheet(&buffer);
            // At 72 dpi one unit of the device is one point, which keeps the sizes easy to
            // compare.
            sheet.setResolution(72);
            // The sheet is as high as the page but twice as wide: the scale is the smaller of
            // 400/200 and 200/200, so 1, and 100 points stay free on either side.
            sheet.setPageLayout(QPageLayout(QPageSize(QSizeF(400, 200), QPageSize::Point, {}, QPageSize::ExactMatch),
                                            QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
            QVERIFY(pdf::paintPages(sheet, pages));
        }
        const QString path = m_dir.filePath(QStringLiteral("wide.pdf"));
        QVERIFY(test::writeBytes(path, bytes));
        QCOMPARE(test::pdfInfo(path).pages, 1);
        QVERIFY(test::pdfText(path).contains(QLatin1Char('A')));
    }

    // Where the flow breaks pages: the texts on each page.
    void pageFlow_data()
    {
        // Each row pairs the blocks with the texts expected on each page. With 180 points of body,
        // the heights are chosen to lie just at or just over that limit.
        QTest::addColumn<QList<pdf::BlockPtr>>("blocks");
        QTest::addColumn<QList<QStringList>>("pages");
        const auto A = QStringLiteral("A"), B = QStringLiteral("B");
        // 90 and 90 make exactly 180, so a page may be filled to the last point.
        QTest::newRow("blocks that fit share a page") << QList<pdf::BlockPtr>{tall(A, 90), tall(B, 90)}
                                                      << QList<QStringList>{{A, B}};
        // 120 and 61 make 181, one point too many, and the second block moves as a whole.
        QTest::newRow("a block that does not fit opens a page") << QList<pdf::BlockPtr>{tall(A, 120), tall(B, 61)}
                                                                << QList<QStringList>{{A}, {B}};
        QTest::newRow("page break") << QList<pdf::BlockPtr>{tall(A, 20), pdf::pageBreak(), tall(B, 20)}
                                    << QList<QStringList>{{A}, {B}};
        // A break counts only once something stands on the page. The first one here and the second
        // of the pair therefore do nothing.
        QTest::newRow("breaks on an empty page add no blank page")
            << QList<pdf::BlockPtr>{pdf::pageBreak(), tall(A, 20), pdf::pageBreak(), pdf::pageBreak(), tall(B, 20)}
            << QList<QStringList>{{A}, {B}};
        // The column is 200 high and would not fit on any page in one piece, so it has to open up
        // between A and B.
        QTest::newRow("a column breaks between its children")
            << QList<pdf::BlockPtr>{pdf::column({tall(A, 100), tall(B, 100)})} << QList<QStringList>{{A}, {B}};
        // Centring moves the children sideways and must not turn the column into a block that
        // stays whole.
        QTest::newRow("a centred column breaks between its children")
            << QList<pdf::BlockPtr>{pdf::column({tall(A, 100), tall(B, 100)}, pdf::CrossAxis::center)}
            << QList<QStringList>{{A}, {B}};
        // The row is as high as its tallest child, 100, and only 80 points are left. C would have
        // fitted but stays beside B.
        QTest::newRow("a row stays whole")
            << QList<pdf::BlockPtr>{tall(A, 100), pdf::row({tall(B, 100), tall(QStringLiteral("C"), 20)})}
            << QList<QStringList>{{A}, {B, QStringLiteral("C")}};
        // The single page has no texts, so later steps can count on a page being there.
        QTest::newRow("an empty document has one page") << QList<pdf::BlockPtr>{} << QList<QStringList>{{}};

        pdf::Table rows;
        rows.columns = {pdf::ColumnWidth::ratio(1)};
        rows.headerRows = 1;
        // Without padding a row is exactly 30 points high, and six rows make up a page.
        rows.style.cellPadding = {};
        rows.rows.append({tall(QStringLiteral("Head"), 30)});
        for (int i = 1; i <= 8; ++i)
            rows.rows.append({tall(QStringLiteral("r%1").arg(i), 30)});
        // The header takes one of the six places on each page: Head and r1 to r5 come first, then
        // Head again with r6 to r8.
        QTest::newRow("table rows break with the header repeated")
            << QList<pdf::BlockPtr>{pdf::table(rows)}
            << QList<QStringList>{{QStringLiteral("Head"), QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3"),
                                   QStringLiteral("r4"), QStringLiteral("r5")},
                                  {QStringLiteral("Head"), QStringLiteral("r6"), QStringLiteral("r7"), QStringLiteral("r8")}};

        pdf::Table short_ = rows;
        // Keeps the header and r1. The copy is changed, so the table used in the row above stays
        // as it is.
        short_.rows = short_.rows.mid(0, 2);
        // After A there are 50 points left. The header alone would fit with its 30, but header and
        // first row need 60, so both go to the next page.
        QTest::newRow("a header row never stays alone at the foot")
            << QList<pdf::BlockPtr>{tall(A, 130), pdf::table(short_)}
            << QList<QStringList>{{A}, {QStringLiteral("Head"), QStringLiteral("r1")}};

        pdf::Table bare = rows;
        bare.headerRows = 0;
        // Skips the header and takes r1 to r7, one row more than a page holds, so that the table
        // has to continue.
        bare.rows = bare.rows.mid(1, 7);
        // The second page holds r7 and nothing else; the first row of a table is not repeated
        // unless it is declared a header.
        QTest::newRow("a table without header rows repeats nothing")
            << QList<pdf::BlockPtr>{pdf::table(bare)}
            << QList<QStringList>{{QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3"), QStringLiteral("r4"),
                                   QStringLiteral("r5"), QStringLiteral("r6")},
                                  {QStringLiteral("r7")}};
    }
    void pageFlow()
    {
        QFETCH(QList<pdf::BlockPtr>, blocks);
        QFETCH(QList<QStringList>, pages);
        const pdf::Pages laid = layOut(blocks);
        QList<QStringList> got;
        // Goes by the pages that were laid out and not by those expected, so an extra page shows
        // up in the comparison.
        for (int i = 0; i < laid.count(); ++i)
            got << laid.texts(i);
        QCOMPARE(got, pages);
    }

    // Where blocks land: gaps, the foot of the page, the header and footer.
    void placement_data()
    {
        QTest::addColumn<QList<pdf::BlockPtr>>("blocks");
        QTest::addColumn<bool>("decorated"); // a 20-point header and footer with 5 points of spacing
        QTest::addColumn<int>("page");
        QTest::addColumn<qreal>("top");      // of the block labelled B
        const auto A = QStringLiteral("A"), B = QStringLiteral("B"), C = QStringLiteral("C");
        // Margin 10, A with 50 and the gap of 30 put B at 90.
        QTest::newRow("a gap inside a page") << QList<pdf::BlockPtr>{tall(A, 50), pdf::gap(30), tall(B, 20)} << false << 0 << 90.0;
        // A leaves 10 points, too few for the gap of 30. The gap is dropped rather than carried
        // over, and B starts at the margin of the next page.
        QTest::newRow("a gap never opens a page")
            << QList<pdf::BlockPtr>{tall(A, 170), pdf::gap(30), tall(B, 20)} << false << 1 << 10.0;
        // The body ends at 190, so a block 20 high starts at 170.
        QTest::newRow("pushed to the foot") << QList<pdf::BlockPtr>{tall(A, 50), pdf::pushToFoot(), tall(B, 20)} << false << 0
                                            << 170.0;
        // The group moves down as one piece: 20, 10 and 20 make 50, and 190 less 50 puts B at 140.
        QTest::newRow("a pushed group with a gap")
            << QList<pdf::BlockPtr>{tall(A, 20), pdf::pushToFoot(), tall(B, 20), pdf::gap(10), tall(C, 20)} << false << 0
            << 140.0;
        // Only 30 points are left for the 40 that B needs. On the next page it goes to the foot as
        // well, at 190 less 40, and not to the top.
        QTest::newRow("a pushed group that does not fit goes to the next foot")
            << QList<pdf::BlockPtr>{tall(A, 150), pdf::pushToFoot(), tall(B, 40)} << false << 1 << 150.0;
        // C comes after the break and does not count as part of the group, so B is placed as if it
        // were alone.
        QTest::newRow("a pushed group ends at a page break")
            << QList<pdf::BlockPtr>{tall(A, 20), pdf::pushToFoot(), tall(B, 20), pdf::pageBreak(), tall(C, 100)} << false << 0
            << 170.0;
        // Margin 10, header 20 and spacing 5 add up to 35.
        QTest::newRow("the body starts below the header") << QList<pdf::BlockPtr>{tall(B, 20)} << true << 0 << 35.0;
        // The footer starts at 170, the spacing takes 5 more, and the 20 points of B end at 165.
        QTest::newRow("the foot is above the footer") << QList<pdf::BlockPtr>{pdf::pushToFoot(), tall(B, 20)} << true << 0
                                                      << 145.0;
    }
    void placement()
    {
        QFETCH(QList<pdf::BlockPtr>, blocks);
        QFETCH(bool, decorated);
        QFETCH(int, page);
        QFETCH(qreal, top);
        pdf::PageSetup setup = smallPage();
        // The spacing is set in the undecorated rows too. Their expected values show that it takes
        // no room when there is no header or footer.
        setup.headerSpacing = 5;
        setup.footerSpacing = 5;
        pdf::Document doc(setup);
        if (decorated) {
            doc.setHeader([](const pdf::PageInfo &) { return tall(QStringLiteral("header"), 20); });
            doc.setFooter([](const pdf::PageInfo &) { return tall(QStringLiteral("footer"), 20); });
        }
        doc.add(blocks);
        const pdf::Pages laid = doc.layout();
        int found = -1;
        const pdf::DrawOp *op = findText(laid, QStringLiteral("B"), &found);
        // Stops before the pointer is used below if B was not drawn at all.
        QVERIFY(op);
        QCOMPARE(found, page);
        QCOMPARE(op->rect.top(), top);
        if (decorated) {
            // The header sits at the top margin, and the footer ends at the bottom one: 190 less
            // 20.
            QCOMPARE(findText(laid, QStringLiteral("header"))->rect.top(), 10.0);
            QCOMPARE(findText(laid, QStringLiteral("footer"))->rect.top(), 170.0);
        }
    }

    // A long paragraph breaks between its lines: every line once, in order, each page filled.
    void paragraphBreaksBetweenLines()
    {
        // The lines are ended by hand, so where they break does not depend on the width of the
        // font.
        QStringList lines;
        for (int i = 1; i <= 40; ++i)
            lines << QStringLiteral("Line %1").arg(i);
        const pdf::Pages laid = layOut({pdf::text(lines.join(QLatin1Char('\n')), style(10))});
        // With at least three pages, one of them starts and ends in the middle of the paragraph.
        QVERIFY(laid.count() >= 3);
        QStringList got;
        for (int p = 0; p < laid.count(); ++p) {
            got << laid.texts(p);
            // The last page is left out, because it may be partly empty.
            if (p + 1 < laid.count()) {
                const pdf::DrawOp &last = laid.pages.at(p).ops.last();
                QVERIFY(last.rect.bottom() <= 190.01);
                // All lines have the same style, so the height of the last one stands for the
                // next. If that also fitted above 190, the page was ended too early.
                QVERIFY2(last.rect.bottom() + last.rect.height() > 190, "the next line would have fitted");
            }
        }
        // Comparing the joined pages with the source shows that no line is lost or doubled at a
        // break.
        QCOMPARE(got, lines);
    }

    // Widths and places across rows, columns, boxes and tables.
    void geometry_data()
    {
        QTest::addColumn<pdf::BlockPtr>("block");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<QRectF>>("rects");
        // A box of fixed size whose fill makes its place visible as a rectangle.
        auto filled = [](qreal w, qreal h) {
            pdf::BoxStyle s;
            s.width = w;
            s.height = h;
            s.fill = Qt::gray;
            return pdf::box(s);
        };
        // The same without a width, so the box takes whatever width its parent gives it.
        auto stretch = [](qreal h) {
            pdf::BoxStyle s;
            s.height = h;
            s.fill = Qt::gray;
            return pdf::box(s);
        };
        // The kind is passed as an int, since a column of the enum type would need a registration
        // of its own.
        const int fill = int(pdf::DrawOp::Kind::fill);
        // Of the 700 points, 54, 14 and 80 are taken, which leaves 552 for the expanded child from
        // x = 68. The row is 54 high, so heights of 20 and 30 start at 17 and 12.
        QTest::newRow("row: fixed, gap, expanded, fixed, centred across")
            << pdf::row({filled(54, 54), pdf::gap(14), pdf::expanded(stretch(20)), filled(80, 30)}) << fill
            << QList<QRectF>{{0, 0, 54, 54}, {68, 17, 552, 20}, {620, 12, 80, 30}};
        // One part in four of 700 is 175, and the other three are 525.
        QTest::newRow("row: expanded children share by flex")
            << pdf::row({pdf::expanded(stretch(10), 1), pdf::expanded(stretch(10), 3)}) << fill
            << QList<QRectF>{{0, 0, 175, 10}, {175, 0, 525, 10}};
        // The 400 points left over make two gaps of 200, so the boxes start at 0, 300 and 600.
        // Aligned to the start, the lower ones stay at the top.
        QTest::newRow("row: space between, first left and last right")
            << pdf::row({filled(100, 10), filled(100, 20), filled(100, 10)}, pdf::MainAxis::spaceBetween, pdf::CrossAxis::start)
            << fill << QList<QRectF>{{0, 0, 100, 10}, {300, 0, 100, 20}, {600, 0, 100, 10}};
        // Half of the 600 free points lies to the left of the box.
        QTest::newRow("row: centred along") << pdf::row({filled(100, 10)}, pdf::MainAxis::center) << fill
                                            << QList<QRectF>{{300, 0, 100, 10}};
        // Each child is centred by its own width: (700 - 130) / 2 is 285 and (700 - 300) / 2 is
        // 200. The second starts below the line and the gap, at 6.
        QTest::newRow("column: centred children, gaps between")
            << pdf::column({filled(130, 1), pdf::gap(5), filled(300, 10)}, pdf::CrossAxis::center) << fill
            << QList<QRectF>{{285, 0, 130, 1}, {200, 6, 300, 10}};
        QTest::newRow("column: stretched children") << pdf::column({stretch(5), stretch(7)}) << fill
                                                    << QList<QRectF>{{0, 0, 700, 5}, {0, 5, 700, 7}};
        QTest::newRow("rule across the width") << pdf::rule(Qt::gray, 1) << fill << QList<QRectF>{{0, 0, 700, 1}};

        pdf::BoxStyle framed;
        framed.width = 100;
        framed.height = 50;
        framed.border = Qt::gray;
        framed.borderWidth = 2;
        framed.radius = 8;
        // A stroke is drawn half to each side of its path. Moving the path in by 1 keeps a border
        // of 2 within the 100 by 50 of the box.
        QTest::newRow("box: the border lies inside") << pdf::box(framed) << int(pdf::DrawOp::Kind::stroke)
                                                     << QList<QRectF>{{1, 1, 98, 48}};
        pdf::BoxStyle padded;
        padded.padding = QMarginsF(10, 7, 10, 7);
        padded.fill = Qt::yellow;
        // The box has no width of its own and takes all 700. Its height follows the child: 7, 20
        // and 7 make 34.
        QTest::newRow("box: padding around a child") << pdf::box(padded, filled(40, 20)) << fill
                                                     << QList<QRectF>{{0, 0, 700, 34}, {10, 7, 40, 20}};
        pdf::BoxStyle centred = framed;
        centred.align = Qt::AlignCenter;
        // Takes the border away again. There is no fill on the box either, so the child's is the
        // only rectangle, at (100 - 20) / 2 and (50 - 10) / 2.
        centred.border = QColor();
        QTest::newRow("box: a child centred in a fixed box") << pdf::box(centred, filled(20, 10)) << fill
                                                             << QList<QRectF>{{40, 20, 20, 10}};

        pdf::Table ratios;
        // The ratios add up to 7, so one share of 700 is 100 points and the columns come to 120,
        // 230, 120 and 230.
        ratios.columns = {pdf::ColumnWidth::ratio(1.2), pdf::ColumnWidth::ratio(2.3), pdf::ColumnWidth::ratio(1.2),
                          pdf::ColumnWidth::ratio(2.3)};
        ratios.style.border = Qt::gray;
        ratios.style.cellPadding = QMarginsF(8, 8, 8, 8);
        // The tallest cell sets the height for the row: 30 and twice 8 of padding make 46. The
        // null cell has no content but is still framed.
        ratios.rows = {{filled(10, 10), filled(10, 30), nullptr, filled(10, 10)}};
        QTest::newRow("table: column ratios, one height per row, a border on every cell")
            << pdf::table(ratios) << int(pdf::DrawOp::Kind::stroke)
            << QList<QRectF>{{0, 0, 120, 46}, {120, 0, 230, 46}, {350, 0, 120, 46}, {470, 0, 230, 46}};
        pdf::Table fixedAndShares;
        fixedAndShares.columns = {pdf::ColumnWidth::points(100), pdf::ColumnWidth::ratio(1), pdf::ColumnWidth::ratio(1)};
        fixedAndShares.style.border = Qt::gray;
        fixedAndShares.style.cellPadding = {};
        // The row has one cell for three columns. The places without a cell get their border all
        // the same, so the grid stays closed.
        fixedAndShares.rows = {{filled(10, 10)}};
        // 100 points go to the fixed column, and the remaining 600 are split into two equal
        // shares.
        QTest::newRow("table: fixed columns first, shares of the rest")
            << pdf::table(fixedAndShares) << int(pdf::DrawOp::Kind::stroke)
            << QList<QRectF>{{0, 0, 100, 10}, {100, 0, 300, 10}, {400, 0, 300, 10}};

        // Twice as wide as high: in a box of 54 by 54 it becomes 54 by 27, with (54 - 27) / 2 =
        // 13.5 left above it.
        QImage wide(200, 100, QImage::Format_ARGB32);
        wide.fill(Qt::red);
        QTest::newRow("image: scaled to fit and centred") << pdf::image(wide, 54, 54) << int(pdf::DrawOp::Kind::image)
                                                          << QList<QRectF>{{0, 13.5, 54, 27}};
        // A null image draws nothing and causes no failure, so a report can be made without a
        // logo.
        QTest::newRow("image: none leaves the box empty") << pdf::image(QImage(), 54, 54) << int(pdf::DrawOp::Kind::image)
                                                          << QList<QRectF>{};
    }
    void geometry()
    {
        QFETCH(pdf::BlockPtr, block);
        QFETCH(int, kind);
        QFETCH(QList<QRectF>, rects);
        // The block is laid out directly at 700 points, without a document, so page breaks and
        // margins play no part.
        const pdf::Fragment laid = block->layout(700);
        const QList<QRectF> got = rectsOf(laid, pdf::DrawOp::Kind(kind));
        // The rectangles that were found go into the message, since a plain true or false would
        // not say which one is off.
        QVERIFY2(sameRects(got, rects), qPrintable(QDebug::toString(got)));
    }

    // Letter spacing goes between characters, so spaced text stays centred; wrapped text
    // stays inside its width, spaced or not.
    void letterSpacing()
    {
        pdf::TextStyle plain = style(23, true);
        pdf::TextStyle spaced = plain;
        spaced.letterSpacing = 1.6;
        const QString word = QStringLiteral("GATEPASS");
        // The limit of 1000 is far wider than the word, so the width measured is that of a single
        // line.
        const qreal plainWidth = pdf::text(word, plain)->naturalWidth(1000);
        const qreal spacedWidth = pdf::text(word, spaced)->naturalWidth(1000);
        // Eight letters have seven gaps, so the difference must be 11.2 points. Spacing after the
        // last letter too would give 12.8.
        QVERIFY2(std::abs(spacedWidth - plainWidth - 7 * 1.6) < 0.02, qPrintable(QStringLiteral("%1 %2").arg(plainWidth).arg(spacedWidth)));

        const pdf::Fragment centred = pdf::text(word, spaced, pdf::TextAlign::center)->layout(400);
        QCOMPARE(centred.ops.size(), 1);
        // Half of the 400 points. Spacing counted after the last letter would shift the visible
        // word to the left.
        QVERIFY(std::abs(centred.ops.first().rect.center().x() - 200) < 0.02);
    }

    // The same sentence with and without spacing: the added space has to be counted when the line
    // breaks are chosen, or spaced lines run over the edge.
    void wrapping_data()
    {
        QTest::addColumn<qreal>("spacing");
        QTest::newRow("plain") << 0.0;
        QTest::newRow("letter-spaced") << 2.0;
    }
    void wrapping()
    {
        QFETCH(qreal, spacing);
        pdf::TextStyle s = style(10);
        s.letterSpacing = spacing;
        const QString sentence = QStringLiteral("This gatepass is valid only for the student and pickup person named above.");
        const pdf::Fragment laid = pdf::text(sentence, s)->layout(120);
        // Makes sure that the text does wrap; the checks below would prove little on one line.
        QVERIFY(laid.ops.size() > 2);
        QStringList words;
        for (const pdf::DrawOp &op : laid.ops) {
            // The slack of a hundredth of a point allows for rounding in the measured width.
            QVERIFY2(op.rect.width() <= 120.01, qPrintable(op.text));
            words << op.text;
        }
        // Joined with single blanks, the lines must give the sentence again. So they break between
        // words, lose none, and carry no blank at either end.
        QCOMPARE(words.join(QLatin1Char(' ')), sentence);
    }

    // Rupee and the Indian scripts are drawn from real glyphs (glyph 0 is the empty box), and
    // they leave ink on the page.
    void indianScriptsAreGlyphsNotBoxes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Devanagari") << QStringLiteral("अनन्या शर्मा");
        QTest::newRow("Bengali") << QStringLiteral("অনন্যা");
        QTest::newRow("Tamil") << QStringLiteral("தமிழ்");
        QTest::newRow("Telugu") << QStringLiteral("తెలుగు");
        QTest::newRow("Gujarati") << QStringLiteral("ગુજરાતી");
        QTest::newRow("Kannada") << QStringLiteral("ಕನ್ನಡ");
        QTest::newRow("Malayalam") << QStringLiteral("മലയാളം");
        QTest::newRow("rupee") << QStringLiteral("₹ 1,250.00");
    }
    void indianScriptsAreGlyphsNotBoxes()
    {
        QFETCH(QString, text);
        // Each sample has to fit on one line of the small page, because findText() looks for the
        // whole string in a single operation.
        const pdf::Pages laid = layOut({pdf::text(text, style(20))});
        const pdf::DrawOp *op = findText(laid, text);
        QVERIFY(op);
        int glyphs = 0;
        // A text can be split into several runs, for example when its characters come from
        // different fonts, so all runs are checked.
        for (const QGlyphRun &run : op->runs) {
            for (quint32 index : run.glyphIndexes()) {
                // The message names the font that lacked the character, which is the first thing
                // to know when this fails on another machine.
                QVERIFY2(index != 0, qPrintable(run.rawFont().familyName()));
                ++glyphs;
            }
        }
        // Without this, a text that produced no runs at all would pass the loop above.
        QVERIFY(glyphs > 0);

        const qreal dpi = 144;
        const QImage image = pdf::renderPage(laid, 0, dpi);
        // A QRect made from two corners includes both, so the loops below run up to and including
        // bottom() and right().
        const QRect area(pixelAt(op->rect.topLeft(), dpi), pixelAt(op->rect.bottomRight(), dpi));
        // Counts the pixels darker than middle grey. Glyph numbers show what was chosen for
        // drawing; the count shows that it arrived in the image.
        int ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
        // The limit is well above a few stray dark pixels and does not depend on the exact shape
        // of the font.
        QVERIFY2(ink > 50, qPrintable(QString::number(ink)));
    }
};

// As the test class is defined in this .cpp, the moc output is included below it.
QB_TEST_MAIN(TestPdfDocument)
#include "test_pdf_document.moc"
