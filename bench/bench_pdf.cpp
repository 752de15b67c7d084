// Costs of the PDF layout engine: the gate pass as PDF bytes, and a long table report laid
// out and written (30 and 50 pages), each step alone and both together.
// Run with QT_QPA_PLATFORM=offscreen on a machine without a display.
// Unpaired: a floor doing the same work (the same pages written with QPdfWriter and QPainter,
// compared as pictures) is not written yet, so QtTest's time per run is printed alone, with no
// ratio.

#include "core/fonts.h"
#include "workspace/gatepass_pdf.h"
#include "services/pdf/pdf_document.h"
#include "services/pdf/pdf_renderer.h"

#include <QTest>

using namespace qb;

namespace {

pdf::TextStyle style(qreal size, bool bold = false, const QColor &color = Qt::black)
{
    pdf::TextStyle s;
    s.size = size;
    s.bold = bold;
    s.color = color;
    return s;
}

// A fee report: a header band and page footer on every page, a striped four-column table
// whose header row repeats.
pdf::Document tableReport(int rows)
{
    pdf::Document doc;
    doc.setHeader([](const pdf::PageInfo &) {
        pdf::BoxStyle band;
        band.fill = QColor(0xE3, 0xF2, 0xFD);
        band.padding = QMarginsF(10, 8, 10, 8);
        return pdf::box(band, pdf::row({pdf::expanded(pdf::text(QStringLiteral("Greenfield Public School"), style(14, true))),
                                        pdf::text(QStringLiteral("Fee collections"), style(10))}));
    });
    doc.setFooter([](const pdf::PageInfo &info) {
        return pdf::text(QStringLiteral("Page %1 of %2").arg(info.number).arg(info.count), style(8), pdf::TextAlign::center);
    });
    pdf::Table table;
    table.columns = {pdf::ColumnWidth::points(70), pdf::ColumnWidth::ratio(2), pdf::ColumnWidth::ratio(1),
                     pdf::ColumnWidth::points(80)};
    table.headerRows = 1;
    table.style.border = QColor(0xB0, 0xBE, 0xC5);
    table.style.borderWidth = 0.5;
    table.style.headerFill = QColor(0x15, 0x65, 0xC0);
    table.style.stripeFill = QColor(0xF1, 0xF4, 0xF8);
    table.style.cellPadding = QMarginsF(6, 5, 6, 5);
    const pdf::TextStyle head = style(9, true, Qt::white);
    table.rows.append({pdf::text(QStringLiteral("Receipt"), head), pdf::text(QStringLiteral("Student"), head),
                       pdf::text(QStringLiteral("Class"), head), pdf::text(QStringLiteral("Amount"), head, pdf::TextAlign::right)});
    for (int i = 1; i <= rows; ++i) {
        table.rows.append({pdf::text(QStringLiteral("R-%1").arg(i, 5, 10, QLatin1Char('0')), style(9)),
                           pdf::text(QStringLiteral("Student %1 Sharma").arg(i), style(9)),
                           pdf::text(QStringLiteral("Class %1 - A").arg(i % 12 + 1), style(9)),
                           pdf::text(QStringLiteral("₹ %1.00").arg(1000 + i % 700), style(9), pdf::TextAlign::right)});
    }
    doc.add(table.rows.isEmpty() ? pdf::gap(0) : pdf::table(table));
    return doc;
}

// The number of rows that fills exactly pages pages.
int rowsFor(int pages)
{
    int rows = pages * 33;
    for (int step = 0; step < 200; ++step) {
        const int count = tableReport(rows).layout().count();
        if (count == pages && tableReport(rows + 1).layout().count() == pages + 1)
            return rows;
        rows += count < pages ? 1 : (count > pages ? -1 : 1);
    }
    return rows;
}

Json gatepass()
{
    return Json{{"id", 17},
                {"school_name", "Greenfield Public School"},
                {"status", "approved"},
                {"created_at", "2025-03-05 10:20:00"},
                {"student_name", "अनन्या शर्मा"},
                {"class_name", "Class 5"},
                {"section", "A"},
                {"relation", "mother"},
                {"pickup_person", "Sunita Sharma"},
                {"pickup_person_phone", "9876543210"},
                {"reason", "Dentist appointment"},
                {"parent_name", "Rajesh Sharma"},
                {"head_teacher", "Priya Verma"},
                {"reviewer_name", "Meera Nair"}};
}

} // namespace

class PdfBench : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { loadAppFonts(); }

    void gatepassBytes()
    {
        const Json record = gatepass();
        QImage logo(240, 240, QImage::Format_ARGB32);
        logo.fill(QColor(0x15, 0x65, 0xC0));
        const QDateTime now = QDateTime::currentDateTime();
        QBENCHMARK {
            const QByteArray bytes = pdf::writePdf(GatepassPdf::pages(record, logo, now), QStringLiteral("Gatepass 17"));
            Q_UNUSED(bytes);
        }
    }

    void tableLayout_data() { pageCounts(); }
    void tableLayout()
    {
        QFETCH(int, rows);
        QBENCHMARK {
            const pdf::Pages pages = tableReport(rows).layout();
            Q_UNUSED(pages);
        }
    }

    void tableWrite_data() { pageCounts(); }
    void tableWrite()
    {
        QFETCH(int, rows);
        const pdf::Pages pages = tableReport(rows).layout();
        QBENCHMARK {
            const QByteArray bytes = pdf::writePdf(pages, QStringLiteral("Fee collections"));
            Q_UNUSED(bytes);
        }
    }

    void tableLayoutAndWrite_data() { pageCounts(); }
    void tableLayoutAndWrite()
    {
        QFETCH(int, rows);
        QBENCHMARK {
            const QByteArray bytes = pdf::writePdf(tableReport(rows).layout(), QStringLiteral("Fee collections"));
            Q_UNUSED(bytes);
        }
    }

private:
    void pageCounts()
    {
        QTest::addColumn<int>("rows");
        for (int pages : {30, 50}) {
            const int rows = rowsFor(pages);
            QTest::addRow("%d pages (%d rows)", pages, rows) << rows;
        }
    }
};

QTEST_MAIN(PdfBench)
#include "bench_pdf.moc"
