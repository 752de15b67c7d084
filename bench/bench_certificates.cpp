// The certificate's costs: laying out and painting one page at ratio 3 for each design (the
// school-name fitting included), and repainting the studio's preview at 600 px wide, which
// happens on every keystroke. The yardstick is filling a bare image of the same size.

#include "core/fonts.h"
#include "screens/documents/certificate_page.h"
#include "screens/documents/certificate_preview.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

using namespace qb;
using namespace qb::documents;

namespace {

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

    void bareImageAtRatio3()
    {
        QBENCHMARK {
            QImage image(842 * 3, 595 * 3, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter p(&image);
            p.fillRect(QRectF(0, 0, 842 * 3, 595 * 3), QColor(0xFD, 0xFA, 0xF3));
        }
    }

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
        QBENCHMARK {
            const QImage image = renderCertificate(m, 3);
            Q_UNUSED(image);
        }
    }

    void layoutOnly()
    {
        const CertificateModel m = model(QStringLiteral("Classic Gold"), kResultKind);
        QBENCHMARK {
            const CertificatePage page = layoutCertificatePage(m);
            Q_UNUSED(page);
        }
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
        QBENCHMARK {
            m.fields[QStringLiteral("student_name")] = QStringLiteral("Aarav Sharma %1").arg(++i % 10);
            preview.setModel(m);
            preview.render(&target);
        }
    }
};

QTEST_MAIN(BenchCertificates)
#include "bench_certificates.moc"
