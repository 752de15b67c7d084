// Costs of the report centre's longest document: the attendance report of a 2,000-student class
// built from the reply and laid out into pages, written as PDF bytes, and both together. The
// baseline in the same run is the layout engine's plain long table of the same row count
// (no metrics, no band), laid out and written.
// Run with QT_QPA_PLATFORM=offscreen on a Release build.

#include "core/fonts.h"
#include "screens/console/report_documents.h"
#include "services/pdf/pdf_document.h"
#include "services/pdf/pdf_renderer.h"

#include <QTest>

using namespace qb;

namespace {

constexpr int kStudents = 2000;

Json attendanceReply()
{
    Json students = Json::array();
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
    logo.fill(QColor(0x15, 0x65, 0xC0));
    return PdfBrand{QStringLiteral("Greenfield Public School"), QColor::fromRgba(0xFF2563EB), logo};
}

// The baseline: the same rows as a bare six-column table with a repeated header row.
pdf::Pages plainTable(const Json &reply)
{
    pdf::Document document;
    pdf::Table grid;
    for (int c = 0; c < 6; ++c)
        grid.columns.append(pdf::ColumnWidth::ratio(1));
    grid.headerRows = 1;
    grid.style.border = QColor(0xE0, 0xE0, 0xE0);
    grid.style.borderWidth = 0.5;
    grid.style.cellPadding = QMarginsF(7, 7, 7, 7);
    QList<pdf::BlockPtr> head;
    for (const char *title : {"#", "Student", "Present", "Absent", "Late", "Attendance"})
        head.append(pdf::text(QString::fromLatin1(title)));
    grid.rows.append(head);
    int i = 0;
    for (const Json &row : reply["students"]) {
        grid.rows.append({pdf::text(QString::number(++i)), pdf::text(json::text(json::find(row, "name"))),
                          pdf::text(json::text(json::find(row, "present_count"))), pdf::text(json::text(json::find(row, "absent_count"))),
                          pdf::text(json::text(json::find(row, "late_count"))), pdf::text(json::text(json::find(row, "percentage")) + QLatin1Char('%'))});
    }
    document.add(pdf::table(std::move(grid)));
    return document.layout();
}

} // namespace

class ReportDocumentsBench : public QObject
{
    Q_OBJECT

    Json m_reply = attendanceReply();
    PdfBrand m_brand = brand();
    QDate m_today = QDate(2025, 3, 5);

private slots:
    void initTestCase()
    {
        loadAppFonts();
        const pdf::Pages pages = ReportDocuments::attendance(m_brand, m_reply, m_today);
        qInfo("%d students: %d pages", kStudents, pages.count());
    }

    void baselineTableLayoutAndWrite()
    {
        QBENCHMARK {
            const QByteArray bytes = pdf::writePdf(plainTable(m_reply), QStringLiteral("Table"));
            Q_UNUSED(bytes);
        }
    }

    void attendanceBuildAndLayout()
    {
        QBENCHMARK {
            const pdf::Pages pages = ReportDocuments::attendance(m_brand, m_reply, m_today);
            Q_UNUSED(pages);
        }
    }

    void attendanceWrite()
    {
        const pdf::Pages pages = ReportDocuments::attendance(m_brand, m_reply, m_today);
        QBENCHMARK {
            const QByteArray bytes = pdf::writePdf(pages, QStringLiteral("Document"));
            Q_UNUSED(bytes);
        }
    }

    void attendanceWhole()
    {
        QBENCHMARK {
            const QByteArray bytes = pdf::writePdf(ReportDocuments::attendance(m_brand, m_reply, m_today), QStringLiteral("Document"));
            Q_UNUSED(bytes);
        }
    }
};

QTEST_MAIN(ReportDocumentsBench)
#include "bench_report_documents.moc"
