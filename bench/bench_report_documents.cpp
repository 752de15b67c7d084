// Costs of the report centre's longest document, each measured on its own (medians and
// spread, no ratio): the attendance report of a 2,000-student class built from the reply and
// laid out into pages, written as PDF bytes, and both together. Unpaired: a floor would lay out
// and paint the same pages with plain QPdfWriter and QPainter (the brand band, the metric boxes,
// the table with its header row on every page, the footers) and that floor is not written yet;
// the layout engine's own plain table is the app's code, no floor.
// Run with QT_QPA_PLATFORM=offscreen on a Release build.

#include "measured_alone.h"

#include "core/fonts.h"
#include "screens/console/report_documents.h"
#include "services/pdf/pdf_document.h"
#include "services/pdf/pdf_renderer.h"

#include <QTest>

using namespace qb;
using namespace qb::bench;

namespace {

constexpr int kStudents = 2000;
constexpr int kRounds = 9;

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

    void attendanceBuildAndLayout()
    {
        measureAlone("2,000 students' attendance built and laid out", kRounds,
                     [this] { ReportDocuments::attendance(m_brand, m_reply, m_today); });
    }

    void attendanceWrite()
    {
        const pdf::Pages pages = ReportDocuments::attendance(m_brand, m_reply, m_today);
        measureAlone("Its pages written as PDF bytes", kRounds, [&pages] { pdf::writePdf(pages, QStringLiteral("Document")); });
    }

    void attendanceWhole()
    {
        measureAlone("Built, laid out and written", kRounds, [this] {
            pdf::writePdf(ReportDocuments::attendance(m_brand, m_reply, m_today), QStringLiteral("Document"));
        });
    }
};

QTEST_MAIN(ReportDocumentsBench)
#include "bench_report_documents.moc"
