// The detail page tried as a new user would, against the sample backend: the demo admin opens
// the approved gate pass, downloads its PDF, opens it from the popup and prints it; the demo
// parent opens the attachment of a circular.

#include "support/workspace_fixture.h"

#include "screens/sample_session.h"
#include "workspace/feature_detail_screen.h"
#include "workspace/feature_registers.h"
#include "services/api_config.h"
#include "support/environment.h"
#include "support/home_sandbox.h"
#include "support/pdf_tools.h"
#include "support/sample_backend_client.h"

#include <QDir>
#include <QLabel>

using namespace qb;
using namespace qb::test;

// Both tests take the same path: sign in to the sample backend, open a register through the
// fixture, then reach the detail page with openItem. The sample backend and the sandboxed home
// last for the whole run, while the fixture is torn down after each test, so neither test may
// count on pages or popups left by the other.
class TestFeatureDetailDemo : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    std::unique_ptr<HomeSandbox> m_home;
    WorkspaceFixture f;

    bool signInAs(const QString &email, const QString &password) { return signInToSample(f, m_sample, email, password, SampleClock::fixed); }

    // Taps the tile of the item with that id and waits for its detail page.
    FeatureDetailScreen *openItem(const QString &id)
    {
        // The screen may not exist yet and its rows arrive later, so the condition is asked again
        // and again; a negative row means the id is not listed so far.
        if (!QTest::qWaitFor([&] { return f.screen && f.rowOfId(id) >= 0; }, 15000))
            return nullptr;
        if (!f.clickPart(f.rowOfId(id), TilePart::card))
            return nullptr;
        if (!QTest::qWaitFor([&] { return f.navigator->currentName() == QLatin1String("featureDetail"); }, 10000))
            return nullptr;
        // A page of another type gives null here, just like a timeout or a failed click above, so
        // callers check the pointer before using it.
        return qobject_cast<FeatureDetailScreen *>(f.navigator->currentPage());
    }

    ModalHandle modal(const QString &name) const { return test::modalNamed(f.navigator, name); }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<HomeSandbox>();
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        ApiConfig::setOverride({}, {});
        m_home.reset();
    }
    // Qt Test calls this after a failed test too, so a QVERIFY that returns early still leaves a
    // clean fixture for the next one.
    void cleanup() { f.tearDown(); }

    void adminDownloadsOpensAndPrintsAnApprovedPass()
    {
        QVERIFY(signInAs(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123")));
        QVERIFY(f.openWorkspace(registers::gatepass()));
        FeatureDetailScreen *page = openItem(QStringLiteral("2"));
        QVERIFY(page);
        QCOMPARE(page->findChild<ElidedLabel *>(QStringLiteral("featureDetailTitle"))->text(),
                 registers::gatepass().titleOf(page->item()));

        click(page->findChild<QPushButton *>(QStringLiteral("gatepassDownloadButton")));
        QTRY_VERIFY_WITH_TIMEOUT(modal(QStringLiteral("fileSavedContent")).isValid(), 30000);
        QWidget *popup = modal(QStringLiteral("fileSavedContent")).content();
        QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("fileSavedTitle"))->text(), QStringLiteral("Gatepass Downloaded"));
        // The file name carries the id of the opened item: pass 2 is saved as gatepass_2.pdf, and
        // the print job further down has the same name without the extension.
        const QString path = QDir(m_home->home()).filePath(QStringLiteral("Downloads/Quillbury/gatepass_2.pdf"));
        QVERIFY(QFile::exists(path));
        QCOMPARE(pdfInfo(path).pages, 1);
        const QString text = pdfText(path);
        for (const QString &expected : {QStringLiteral("Greenfield Public School"), QStringLiteral("Ananya Sharma"),
                                        QStringLiteral("Class 2 - B"), QStringLiteral("Father"), QStringLiteral("Kavita Joshi")})
            QVERIFY2(text.contains(expected), qPrintable(expected));
        // A drawn picture adds no words to the extracted text, so LOGO would turn up here only if
        // it were written as text.
        QVERIFY2(!text.contains(QStringLiteral("LOGO")), "the school's logo is drawn");

        click(popup->findChild<QPushButton *>(QStringLiteral("fileSavedOpen")));
        // The whole list is compared, so a second opening or another path fails as well.
        QTRY_COMPARE(f.fake.fileOpener->opened, QStringList{QDir::toNativeSeparators(path)});

        click(page->findChild<QPushButton *>(QStringLiteral("gatepassPrintButton")));
        QTRY_COMPARE_WITH_TIMEOUT(f.fake.printer->jobs, QStringList{QStringLiteral("gatepass_2")}, 30000);
        // The layout is read only after the wait for the job, because first() must not be called
        // on an empty list.
        QCOMPARE(f.fake.printer->layouts.first().pageSize().id(), QPageSize::A4);
        QCOMPARE(f.fake.printer->layouts.first().orientation(), QPageLayout::Landscape);
    }

    void parentOpensACircularsAttachment()
    {
        QVERIFY(signInAs(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123")));
        QVERIFY(f.openWorkspace(registers::circulars()));
        FeatureDetailScreen *page = openItem(QStringLiteral("1"));
        QVERIFY(page);
        QCOMPARE(page->attachments().size(), 1);
        auto *preview = page->findChild<AttachmentPreview *>();
        QVERIFY(preview);
        // The picture is fetched after the page appears, hence the wait before the attachment is
        // opened.
        QTRY_VERIFY_WITH_TIMEOUT(preview->hasImage(), 15000);
        click(page->findChild<QPushButton *>(QStringLiteral("featureAttachmentOpen")));
        QTRY_VERIFY_WITH_TIMEOUT(modal(QStringLiteral("imagePreviewContent")).isValid(), 15000);
        // The gate pass buttons must not appear on the detail page of another register.
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("gatepassDocumentActions")));
    }
};

QB_TEST_MAIN(TestFeatureDetailDemo)
#include "test_feature_detail_demo.moc"
