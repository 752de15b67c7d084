// The certificate studio's costs: one keystroke in "Student Name" with the result kind shown
// (the form's reaction, the page laid out again with its school name fitted, the preview
// painted) at 1280 x 720; the clean-up of a 2000 x 800 PNG signature; a studio JPG and PDF of a
// filled result certificate from the press to the written file; and one re-draw of a payload
// to PDF. The yardsticks are a bare widget's repaint, decoding and encoding the same PNG, and
// writing the same bytes to a file.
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
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace qb;
using namespace qb::documents;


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

    void bareWidgetRepaint()
    {
        QWidget bare;
        bare.resize(500, 360);
        bare.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bare));
        QBENCHMARK {
            bare.repaint();
        }
    }

    void keystrokeInStudentName()
    {
        QLineEdit *name = m_studio->findChild<QLineEdit *>(QStringLiteral("studentNameField"));
        name->setFocus();
        name->end(false);
        int i = 0;
        QBENCHMARK {
            QTest::keyClick(name, (i++ % 2) ? Qt::Key_Backspace : Qt::Key_A);
            m_studio->preview()->repaint();
        }
    }

    void pngRoundTrip()
    {
        const QByteArray png = test::signaturePng({2000, 800});
        QBENCHMARK {
            QByteArray out;
            QBuffer buffer(&out);
            buffer.open(QIODevice::WriteOnly);
            QImage::fromData(png).save(&buffer, "PNG");
        }
    }

    void signatureCleanUp()
    {
        const QByteArray png = test::signaturePng({2000, 800});
        QBENCHMARK {
            const QByteArray cleaned = prepareSignatureForCertificate(png);
            Q_UNUSED(cleaned);
        }
    }

    void studioJpg()
    {
        QBENCHMARK {
            const std::optional<QString> path = test::awaitTask(m_studio->generateJpg());
            QVERIFY(path);
        }
    }

    void studioPdf()
    {
        QBENCHMARK {
            const std::optional<QString> path = test::awaitTask(m_studio->generatePdf());
            QVERIFY(path);
        }
    }

    void redrawPdf()
    {
        const Json document{{"title", "Exam Result Certificate - Aarav Sharma"},
                            {"render_payload", m_studio->certificateRenderPayload()}};
        QBENCHMARK {
            const std::optional<QString> path = test::awaitTask(renderPublishedCertificate(document, QStringLiteral("pdf")));
            QVERIFY(path);
        }
    }
};

QB_TEST_MAIN(CertificateStudioBench)
#include "bench_certificate_studio.moc"
