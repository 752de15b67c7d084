// The certificate studio's costs: the clean-up of a 2000 x 800 PNG signature against plain Qt
// doing the same clean-up (decoding, clearing the background, cropping to the strokes with a
// margin, PNG again; the bytes of both compared), in turns. The rest is measured on its own
// (medians and spread, no ratio): a keystroke in "Student Name" with the result kind shown (the
// form's reaction, the page laid out again with its school name fitted, the preview painted) at
// 1280 x 720, a studio JPG and PDF of a filled result certificate from the press to the written
// file, and one re-draw of a payload to PDF. These have no floor yet: it would draw the studio's
// page with plain QPainter as the certificate page does, and that floor is not written. The
// studio signs a user in with the tests' fakes and loopback backend, so this benchmark is built
// with the tests.
#include "measured_alone.h"
#include "paired_rounds.h"

#include "context/session_fixture.h"
#include "context/theme_provider.h"
#include "screens/documents/certificate_generator_screen.h"
#include "screens/documents/certificate_mark_rows.h"
#include "screens/documents/certificate_preview.h"
#include "screens/documents/certificate_redraw.h"
#include "screens/documents/certificate_signature.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/temporary_home.h"
#include "support/images.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

using namespace qb;
using namespace qb::documents;
using namespace qb::bench;

namespace {

constexpr int kRounds = 9;

// The signature cleaned as a plain-Qt program would: a signature with transparency keeps its
// strokes, loses a near-black ground keyed from its top-left corner (and fully clear pixels
// become clear white), and is cropped to what is left with 12 pixels around it.
QByteArray plainCleanSignature(const QByteArray &png)
{
    QImage image = QImage::fromData(png);
    if (image.isNull() || !image.hasAlphaChannel())
        return png;
    image.convertTo(QImage::Format_ARGB32);
    const QRgb corner = image.pixel(0, 0);
    const bool keyed = qAlpha(corner) > 240 && qRed(corner) < 24 && qGreen(corner) < 24 && qBlue(corner) < 24;
    const auto close = [](int a, int b) { return std::abs(a - b) <= 18; };
    QRect strokes;
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            if (qAlpha(c) == 0
                || (keyed && qAlpha(c) >= 220 && close(qRed(c), qRed(corner)) && close(qGreen(c), qGreen(corner))
                    && close(qBlue(c), qBlue(corner)))) {
                line[x] = qRgba(255, 255, 255, 0);
            } else if (qAlpha(c) > 8) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first >= 0)
            strokes |= QRect(first, y, last - first + 1, 1);
    }
    if (!strokes.isEmpty())
        image = image.copy(strokes.adjusted(-12, -12, 12, 12).intersected(image.rect()));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? out : png;
}

} // namespace



class CertificateStudioBench : public QObject
{
    Q_OBJECT

    test::SessionFixture f;
    std::unique_ptr<test::TemporaryHome> m_home;
    std::unique_ptr<AuthProvider> m_auth;
    std::unique_ptr<CertificateGeneratorScreen> m_studio;

    void fill()
    {
        auto *type = m_studio->findChild<QComboBox *>(QStringLiteral("typeField"));
        type->setCurrentIndex(type->findText(QStringLiteral("Exam Result Certificate")));
        const QStringList marks{"88", "94", "79", "85", "91"};
        for (int i = 0; i < marks.size(); ++i)
            m_studio->markRows()->editors().at(i)->obtainedField()->setText(marks.at(i));
        for (const auto &[name, text] : {std::pair{"studentNameField", "Aarav Sharma"}, std::pair{"classField", "Class 8 - A"},
                                         std::pair{"fatherField", "Rajesh Sharma"}, std::pair{"classAverageField", "71.5"}})
            m_studio->findChild<QLineEdit *>(QString::fromLatin1(name))->setText(QString::fromLatin1(text));
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<test::TemporaryHome>();
        f.setUp();
        Json user = test::backendUser("teacher");
        user["school_name"] = "Greenfield Public Senior Secondary School";
        m_auth = f.signedIn(nullptr, false, user);
        m_studio = std::make_unique<CertificateGeneratorScreen>(*m_auth);
        m_studio->resize(1280, 720);
        m_studio->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_studio.get()));
        QVERIFY(QTest::qWaitFor([this] { return !m_studio->isLoadingStudents(); }, 10000));
        fill();
    }
    void cleanupTestCase()
    {
        m_studio.reset();
        m_auth.reset();
    }

    void keystrokeInStudentName()
    {
        QLineEdit *name = m_studio->findChild<QLineEdit *>(QStringLiteral("studentNameField"));
        name->setFocus();
        name->end(false);
        int i = 0;
        measureAlone("A keystroke in Student Name, the preview repainted", kRounds * 4, [&] {
            QTest::keyClick(name, (i++ % 2) ? Qt::Key_Backspace : Qt::Key_A);
            m_studio->preview()->repaint();
        });
    }

    void signatureCleanUp()
    {
        const QByteArray png = test::signaturePng({2000, 800});
        std::printf("The cleaned signature, app against plain Qt: PNG bytes %s\n",
                    prepareSignatureForCertificate(png) == plainCleanSignature(png) ? "the same" : "DIFFERENT");
        comparePaired("A 2000 x 800 signature cleaned", kRounds, [&png] { prepareSignatureForCertificate(png); },
                      "QImage decoding, keying, cropping and PNG", [&png] { plainCleanSignature(png); }, 1.1);
    }

    void studioJpg()
    {
        measureAlone("The studio's JPG, press to file", kRounds, [this] { QVERIFY(test::awaitTask(m_studio->generateJpg())); });
    }

    void studioPdf()
    {
        measureAlone("The studio's PDF, press to file", kRounds, [this] { QVERIFY(test::awaitTask(m_studio->generatePdf())); });
    }

    void redrawPdf()
    {
        const Json document{{"title", "Exam Result Certificate - Aarav Sharma"},
                            {"render_payload", m_studio->certificateRenderPayload()}};
        measureAlone("A published payload drawn again in PDF", kRounds,
                     [&document] { QVERIFY(test::awaitTask(renderPublishedCertificate(document, QStringLiteral("pdf")))); });
    }
};

QB_TEST_MAIN(CertificateStudioBench)
#include "bench_certificate_studio.moc"
