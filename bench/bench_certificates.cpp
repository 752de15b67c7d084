// The certificate's costs, each measured on its own (medians and spread, no ratio): laying out
// and painting one page at ratio 3 for each design and kind (the school-name fitting
// included), the layout alone, and the studio preview laid out and repainted at 600 px wide
// after a keystroke. Unpaired: a floor would have to draw every design's decoration, header,
// student grid, marks table and footer with plain QPainter as the page does, and that floor is
// not written yet; filling a bare image of the page's size is no floor of it.

#include "measured_alone.h"

#include "core/fonts.h"
#include "screens/documents/certificate_page.h"
#include "screens/documents/certificate_preview.h"

#include <QApplication>
#include <QTest>

using namespace qb;
using namespace qb::documents;
using namespace qb::bench;

namespace {

constexpr int kRounds = 15;

CertificateModel model(const QString &design, const QString &kind)
{
    CertificateModel m;
    m.design = design;
    m.kind = kind;
    m.issuedOn = QDate(2026, 3, 5);
    m.schoolName = QStringLiteral("Greenfield Public Senior Secondary School");
    m.fields = {{"certificate_no", "CERT-20260305-0930"}, {"student_name", "Aarav Sharma"}, {"class", "Class 8 - A"},
                {"roll", "14"}, {"father", "Rajesh Sharma"}, {"mother", "Sunita Sharma"}, {"dob", "12 Aug 2012"},
                {"session", "2025-26"}, {"principal", "Dr. Meera Kapoor"}, {"class_average", "71.5"},
                {"remarks", "A sincere and helpful student."}};
    m.markRows = {{"English", "100", "88"}, {"Mathematics", "100", "95"}, {"Science", "100", "91"},
                  {"Social Studies", "100", "84"}};
    QImage signature(240, 70, QImage::Format_ARGB32_Premultiplied);
    signature.fill(QColor(30, 58, 138, 160));
    m.signature = signature;
    QImage logo(128, 128, QImage::Format_ARGB32_Premultiplied);
    logo.fill(QColor(46, 125, 50));
    m.logo = logo;
    return m;
}

} // namespace

class BenchCertificates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { loadDocumentFonts(); }

    void pageAtRatio3_data()
    {
        QTest::addColumn<QString>("design");
        QTest::addColumn<QString>("kind");
        for (const QString &design : certificateDesigns()) {
            QTest::addRow("%s display", qPrintable(design)) << design << QStringLiteral("Achievement Certificate");
            QTest::addRow("%s result", qPrintable(design)) << design << kResultKind;
        }
    }
    void pageAtRatio3()
    {
        QFETCH(QString, design);
        QFETCH(QString, kind);
        const CertificateModel m = model(design, kind);
        const QByteArray what = QStringLiteral("%1, %2: the page at ratio 3").arg(design, kind).toUtf8();
        measureAlone(what.constData(), kRounds, [&m] { renderCertificate(m, 3); });
    }

    void layoutOnly()
    {
        const CertificateModel m = model(QStringLiteral("Classic Gold"), kResultKind);
        measureAlone("Classic Gold, result: the layout alone", kRounds * 4, [&m] { layoutCertificatePage(m); });
    }

    // One keystroke in the studio: the model changes, the page is laid out and repainted.
    void previewKeystrokeAt600()
    {
        CertificatePreview preview;
        CertificateModel m = model(QStringLiteral("Elegant Award"), QStringLiteral("Achievement Certificate"));
        preview.setModel(m);
        preview.resize(600, preview.heightForWidth(600));
        QImage target(preview.size(), QImage::Format_ARGB32_Premultiplied);
        int i = 0;
        measureAlone("A keystroke in the studio: the preview laid out and repainted at 600 px", kRounds * 4, [&] {
            m.fields[QStringLiteral("student_name")] = QStringLiteral("Aarav Sharma %1").arg(++i % 10);
            preview.setModel(m);
            preview.render(&target);
        });
    }
};

QTEST_MAIN(BenchCertificates)
#include "bench_certificates.moc"
