// The homework detail page against a loopback backend, as a parent meets it: a URL repeated in
// the value (or only once made absolute) shown once, the picture of an image and the
// placeholder of one that fails, and the toasts of a failed "Open" and "Download".
#include "screens/academics/homework_detail_screen.h"
#include "widgets/attachment_preview.h"
#include "core/async.h"
#include "services/api_config.h"
#include "support/fake_platform.h"
#include "support/images.h"
#include "support/loopback_backend.h"
#include "support/navigation.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using qb::Json;

namespace {

// Serves canned replies from a local server and watches what the detail page makes of them. For
// each test row init() installs a fresh fake platform, backend and navigator, and cleanup() takes
// the navigator and backend down again. The homework travels to the page as a route argument:
// open() dumps the JSON to text and the /detail route parses it back. The page then fetches its
// pictures and files from the backend, and the tests poll until the outcome shows.
const QString kKey = QStringLiteral("test-client-key-0123456789abcd");

// Gives an empty string while there is no toast or no message label, so it can be polled before
// the toast appears.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

} // namespace

class HomeworkDetailScreenTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QByteArray m_oldHome;
    test::FakePlatform m_fake{};
    std::unique_ptr<test::LoopbackBackend> m_backend;
    // A QPointer turns null when the navigator is deleted, so no dangling pointer is left between
    // tests.
    QPointer<Navigator> m_nav;

    // Pushes the homework and waits until the detail page is on top. Returns null if it does not
    // get there, so callers check the result first.
    HomeworkDetailScreen *open(const Json &homework)
    {
        launch(m_nav->push(QStringLiteral("/detail"), QVariant::fromValue(QString::fromStdString(homework.dump()))));
        HomeworkDetailScreen *page = nullptr;
        // On failure QTRY_VERIFY executes a plain return, which would not compile in a function
        // that returns a pointer. The void lambda takes that return, and page then stays null.
        [&] { QTRY_VERIFY((page = qobject_cast<HomeworkDetailScreen *>(m_nav->currentPage()))); }();
        return page;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }
    void cleanupTestCase()
    {
        qputenv("HOME", m_oldHome);
        ApiConfig::setOverride({}, {});
    }
    void init()
    {
        // The platform and the backend are in place before the navigator, because pages use them
        // as soon as they open.
        m_fake = test::installFakePlatform();
        m_backend = std::make_unique<test::LoopbackBackend>();
        m_backend->useAsApi(kKey);
        m_backend->on("GET", QStringLiteral("/storage/homework/sheet.png"),
                      test::CannedReply{200, test::pngBytes(QSize(40, 30), Qt::blue), "image/png"});
        // Both addresses answer 404 with an empty body: one drives the picture placeholder, the
        // other the failed open and download.
        m_backend->on("GET", QStringLiteral("/storage/homework/broken.png"), test::CannedReply::empty(404));
        m_backend->on("GET", QStringLiteral("/storage/homework/notes.pdf"), test::CannedReply::empty(404));
        m_nav = new Navigator;
        m_nav->addRoute(QStringLiteral("/home"), [](const RouteSettings &) { return new QWidget; });
        // The builder parses the same JSON text that open() dumped, so the argument has to be
        // valid JSON.
        m_nav->addRoute(QStringLiteral("/detail"), [](const RouteSettings &s) {
            return new HomeworkDetailScreen(Json::parse(s.arguments.toString().toStdString()));
        });
        QVERIFY(test::showNavigator(m_nav, QStringLiteral("/home"), QSize(900, 800)));
    }
    void cleanup()
    {
        // Taken down in reverse order of setup: the page goes first, so it cannot send requests to
        // a server that is already gone.
        test::destroyNavigator(m_nav);
        m_backend.reset();
    }

    void repeatedUrlShownOnceWithPictureAndPlaceholder()
    {
        const QString origin = m_backend->origin();
        Json homework = {{"title", "Fractions"}, {"subject", "Mathematics"}, {"class_name", "Class 5 - A"},
                         {"due_date", "2026-12-05T10:00:00Z"}, {"teacher", "Priya Verma"}, {"description", "Do it."}};
        // The same sheet as a storage path and as an absolute address, a broken picture, a PDF.
        homework["file_url"] = Json::array({"/storage/homework/sheet.png", ss(origin) + "/storage/homework/sheet.png",
                                            "/storage/homework/broken.png", "/storage/homework/notes.pdf"})
                                   .dump();
        HomeworkDetailScreen *page = open(homework);
        QVERIFY(page);
        // Four entries become three. The storage path resolves against the backend's origin to the
        // very address of the second entry, so those two merge.
        QCOMPARE(page->attachmentUrls().size(), 3);
        const auto images = page->findChildren<AttachmentPreview *>();
        // The sheet and the broken picture get a preview; the PDF does not.
        QCOMPARE(images.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(images[0]->hasImage(), 10000);
        // The height depends on the outcome, 200 for a loaded picture and 100 for the placeholder,
        // so each is read after its own wait.
        QCOMPARE(images[0]->height(), 200);
        QTRY_VERIFY_WITH_TIMEOUT(images[1]->hasFailed(), 10000);
        QCOMPARE(images[1]->height(), 100);
        // Each kept attachment has its own Open button, even the picture that failed to load.
        QCOMPARE(page->findChildren<QPushButton *>(QStringLiteral("homeworkOpenButton")).size(), 3);

        auto *title = page->findChild<ElidedLabel *>(QStringLiteral("homeworkDetailTitle"));
        QCOMPARE(title->text(), QStringLiteral("Fractions"));
    }

    void failedOpenAndDownloadToast_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("prefix");
        // Both rows use the same missing PDF; they differ in the button clicked and in the prefix
        // expected.
        QTest::newRow("open") << "homeworkOpenButton" << "Unable to open: ";
        QTest::newRow("download") << "homeworkDownloadButton" << "Download failed: ";
    }
    void failedOpenAndDownloadToast()
    {
        QFETCH(QString, button);
        QFETCH(QString, prefix);
        // Here file_url is a single plain path, not a list written as text; the page accepts both
        // forms.
        const Json homework = {{"title", "Notes"}, {"file_url", "/storage/homework/notes.pdf"}};
        HomeworkDetailScreen *page = open(homework);
        QVERIFY(page);
        auto *b = page->findChild<QPushButton *>(button);
        QVERIFY(b);
        b->click();
        QTRY_VERIFY_WITH_TIMEOUT(toastText().startsWith(prefix), 15000);
        // The bare prefix would already satisfy the check above. This one asks for some reason
        // after it, without fixing its wording.
        QVERIFY(toastText().size() > prefix.size());
    }
};

QTEST_MAIN(HomeworkDetailScreenTest)
#include "test_homework_detail_screen.moc"
