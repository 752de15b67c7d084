/*
 * Drives the attachment downloads, popups, previews and hand-offs against a loopback HTTP server
 * and fake platform services, then checks the files written, the requests received and the widgets
 * shown. A fresh backend, set of fakes and navigator are built before each data row and taken down
 * after it, so a test registers just the replies it needs. The calls return tasks: where a popup
 * has to be clicked, the test keeps the task, works the widgets and awaits the task last. The
 * temporary home outlives the rows, so its download folder is emptied before each one.
 */
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "core/navigator.h"
#include "services/api_config.h"
#include "support/temporary_home.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/images.h"
#include "support/fake_platform.h"
#include "support/loopback_backend.h"
#include "support/navigation.h"
#include "widgets/attachment_dialogs.h"
#include "widgets/elided_label.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace qb;

namespace {

// The backend is set up with this key, and the header checks compare what arrives on the wire with
// it.
const QString kKey = QStringLiteral("test-client-key-0123456789abcd");


} // namespace

class TestAttachmentActions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // The value of HOME from before the tests, put back once they are done.
    QByteArray m_oldHome;
    // Tests write here to set up a case, such as a stored token or a failing opener, and read back
    // what the platform was asked to do.
    test::FakePlatform m_fake{};
    // Held by pointer so that each row gets a new server with no replies or recorded requests from
    // the row before.
    std::unique_ptr<test::LoopbackBackend> m_backend;
    // The navigator is created without a parent and destroyed in cleanup; the QPointer turns null
    // by itself when that happens.
    QPointer<Navigator> m_nav;

    // Where the code under test is expected to save. It follows from HOME pointing at m_home, so
    // it holds only after initTestCase has run.
    QString downloads() const { return QDir(m_home.path()).filePath(QStringLiteral("Downloads/Quillbury")); }

    // Searches the navigator of the current row. While no such popup is open the handle is not
    // valid, so a test can poll this until one appears.
    ModalHandle modal(const QString &contentName) const { return test::modalNamed(m_nav, contentName); }
    static QString toastText()
    {
        // With no toast on screen the result is an empty string, which lets a row expect "no
        // toast" by comparing with "".
        QWidget *toast = AppFeedback::currentToast();
        auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
        return message ? message->text() : QString();
    }

private slots:
    void initTestCase()
    {
        // A home of our own, so nothing is written into the user's real Downloads folder.
        QVERIFY(m_home.isValid());
        // Has to be read before the next line overwrites it, or cleanupTestCase would restore the
        // temporary path.
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        // QStandardPaths looks for user-dirs.dirs in the XDG config folder before falling back to
        // the one under HOME. Left set, it could name a Downloads folder outside the temporary
        // home.
        qunsetenv("XDG_CONFIG_HOME");
    }
    void cleanupTestCase()
    {
        qputenv("HOME", m_oldHome);
        ApiConfig::setOverride({}, {});
    }

    void init()
    {
        // The fakes and the backend come before the navigator, so both are in place when the first
        // page is built.
        m_fake = test::installFakePlatform();
        m_backend = std::make_unique<test::LoopbackBackend>();
        // From here on a path such as storage/a.pdf resolves to this server's origin, and requests
        // to it are expected to carry kKey.
        m_backend->useAsApi(kKey);
        m_nav = new Navigator;
        m_nav->addRoute(QStringLiteral("/home"), [](const RouteSettings &) { return new QLabel(QStringLiteral("home")); });
        // A second screen, needed by the test that leaves a page while its download is still
        // running.
        m_nav->addRoute(QStringLiteral("/homework"), [](const RouteSettings &) { return new QLabel(QStringLiteral("homework")); });
        QVERIFY(test::showNavigator(m_nav, QStringLiteral("/home"), QSize(900, 700)));
        // Several tests count the files in this folder or compare its whole listing, so a file
        // left by an earlier row would make them fail.
        QDir(downloads()).removeRecursively();
    }
    void cleanup()
    {
        // The pages go first, while the backend they may still be asking is alive.
        test::destroyNavigator(m_nav);
        m_backend.reset();
    }

    // An origin is scheme, host and port together. The rows without headers change the host, the
    // port or the scheme and expect that one difference to be enough to hold back both
    // credentials.
    void credentialHeaders_data()
    {
        QTest::addColumn<QString>("url"); // "{api}" is the backend's origin
        QTest::addColumn<QString>("token");
        QTest::addColumn<QStringList>("headers");
        const QString bearer = QStringLiteral("Authorization: Bearer tok");
        const QString key = QStringLiteral("X-Quillby-Client-Key: ") + kKey;
        // The lists are compared in order, so the client key must come before the bearer token.
        QTest::newRow("backend origin with a token") << "{api}/storage/a.pdf" << "tok" << QStringList{key, bearer};
        QTest::newRow("backend origin without a token") << "{api}/storage/a.pdf" << "" << QStringList{key};
        QTest::newRow("another host") << "https://cdn.example.org/a.pdf" << "tok" << QStringList{};
        QTest::newRow("same host, another port") << "http://127.0.0.1:1/a.pdf" << "tok" << QStringList{};
        // {https} becomes the backend's own host and port with another scheme, so nothing but the
        // scheme differs.
        QTest::newRow("same host, another scheme") << "{https}/a.pdf" << "tok" << QStringList{};
    }
    void credentialHeaders()
    {
        QFETCH(QString, url);
        QFETCH(QString, token);
        QFETCH(QStringList, headers);
        // Qt Test calls the data function before init, when there is no backend and no port yet.
        // The rows therefore carry placeholders that are filled in here.
        url.replace(QStringLiteral("{api}"), m_backend->origin());
        url.replace(QStringLiteral("{https}"), QStringLiteral("https://127.0.0.1:%1").arg(m_backend->port()));
        QStringList got;
        // An empty token column means no token at all, passed as nullopt and not as an empty
        // string.
        const auto list = AttachmentActions::credentialHeaders(QUrl(url), token.isEmpty() ? std::nullopt : std::optional(token));
        for (const auto &[name, value] : list)
            got << QString::fromUtf8(name + ": " + value);
        QCOMPARE(got, headers);
    }

    // A download from the backend's origin carries the client key and, with a stored token,
    // the bearer token; a file the backend sends on to another origin is fetched bare, and so is
    // every hop after that one, even one the other origin sends back to the backend.
    void downloadHeadersOnTheWire_data()
    {
        QTest::addColumn<QString>("storedToken");
        QTest::addColumn<QString>("route"); // "backend", "elsewhere", "out and back"
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("token stored") << "access-1" << "backend" << QByteArray("%PDF-1.4 body");
        QTest::newRow("no token stored") << "" << "backend" << QByteArray("%PDF-1.4 body");
        QTest::newRow("sent on to another origin") << "access-1" << "elsewhere" << QByteArray("%PDF-elsewhere");
        QTest::newRow("sent out and back to the backend") << "access-1" << "out and back" << QByteArray("%PDF-back");
        QTest::newRow("out and back, no token stored") << "" << "out and back" << QByteArray("%PDF-back");
    }
    // The route decides two replies: whether the backend serves the receipt or redirects it, and
    // whether the second server serves it or redirects back. For "out and back" the hops are
    // backend, elsewhere, backend.
    void downloadHeadersOnTheWire()
    {
        QFETCH(QString, storedToken);
        QFETCH(QString, route);
        QFETCH(QByteArray, content);
        if (!storedToken.isEmpty())
            m_fake.secureStore->values.insert(QStringLiteral("school_app_access_token"), storedToken);
        // Builds a 302 with an empty body, so the content saved in the end can only come from the
        // last hop.
        const auto movedTo = [](const QString &url) {
            test::CannedReply moved = test::CannedReply::empty(302);
            moved.headers.append({"Location", url.toUtf8()});
            return moved;
        };
        // A second server on the same machine. Two listeners cannot share a port, so its origin
        // differs from the backend's by the port.
        test::LoopbackBackend elsewhere;
        if (route == QLatin1String("out and back"))
            elsewhere.on("GET", QStringLiteral("/bucket/receipt.PDF"), movedTo(m_backend->origin() + QStringLiteral("/storage/back.PDF")));
        else
            elsewhere.on("GET", QStringLiteral("/bucket/receipt.PDF"), test::CannedReply::text("%PDF-elsewhere", 200, "application/pdf"));
        // Registered for all routes; the request counts below show that it is fetched only when
        // the route leads back.
        m_backend->on("GET", QStringLiteral("/storage/back.PDF"), test::CannedReply::text("%PDF-back", 200, "application/pdf"));
        if (route == QLatin1String("backend"))
            m_backend->on("GET", QStringLiteral("/storage/fees/receipt.PDF"), test::CannedReply::text("%PDF-1.4 body", 200, "application/pdf"));
        else
            m_backend->on("GET", QStringLiteral("/storage/fees/receipt.PDF"), movedTo(elsewhere.origin() + QStringLiteral("/bucket/receipt.PDF")));

        // "Fees" has no extension, so it takes the one of the requested address in lower case:
        // receipt.PDF gives Fees.pdf, also when a redirect ends at another path.
        const QString path = test::awaitTask(AttachmentActions::download(QStringLiteral("storage/fees/receipt.PDF"), QStringLiteral("Fees")));
        QCOMPARE(path, QDir::toNativeSeparators(QDir(downloads()).filePath(QStringLiteral("Fees.pdf"))));
        QCOMPARE(test::fileBytes(path), content);

        const bool back = route == QLatin1String("out and back");
        // On the way out and back the backend is asked twice, for receipt.PDF and then for
        // back.PDF. On the other routes it is asked once.
        QCOMPARE(m_backend->count(), back ? 2 : 1);
        const test::RecordedRequest &first = m_backend->requests().front();
        QCOMPARE(first.path, QStringLiteral("/storage/fees/receipt.PDF"));
        QCOMPARE(first.header("x-quillby-client-key"), kKey.toUtf8());
        QCOMPARE(first.header("authorization"), storedToken.isEmpty() ? QByteArray() : QByteArray("Bearer ") + storedToken.toUtf8());
        QCOMPARE(elsewhere.count(), route == QLatin1String("backend") ? 0 : 1);
        // Every hop after the one that left the backend goes without credentials.
        std::vector<test::RecordedRequest> bare(elsewhere.requests());
        // The return hop reaches the backend's own origin, where a fresh request would carry
        // credentials, so it joins the hops that must have none. The list then holds two hops,
        // against one for "elsewhere" and none for "backend".
        if (back) {
            QCOMPARE(m_backend->last().path, QStringLiteral("/storage/back.PDF"));
            bare.push_back(m_backend->last());
        }
        for (const test::RecordedRequest &hop : bare) {
            // Checks that the header is absent; comparing its value with an empty one would also
            // accept a header sent without a value.
            QVERIFY2(!hop.headers.contains("x-quillby-client-key"), qPrintable(hop.path));
            QVERIFY2(!hop.headers.contains("authorization"), qPrintable(hop.path));
        }
    }

    // The download client keeps no cookies: what one download's reply sets (in one user's
    // session) never goes out with the next.
    void downloadsCarryNoCookies()
    {
        m_backend->on("GET", QStringLiteral("/storage/a.pdf"), [](const test::RecordedRequest &) {
            test::CannedReply reply = test::CannedReply::text("%PDF-a", 200, "application/pdf");
            // Path=/ makes the cookie apply to /storage/b.pdf as well, so a client that kept
            // cookies would send it with the second download.
            reply.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("laravel_session=user-one; Path=/; HttpOnly")));
            return reply;
        });
        m_backend->on("GET", QStringLiteral("/storage/b.pdf"), test::CannedReply::text("%PDF-b", 200, "application/pdf"));
        // Awaited before the next download starts, so the cookie has arrived by the time the
        // second request is made.
        test::awaitTask(AttachmentActions::download(QStringLiteral("storage/a.pdf")));
        test::awaitTask(AttachmentActions::download(QStringLiteral("storage/b.pdf")));
        QCOMPARE(m_backend->count(), 2);
        QVERIFY2(!m_backend->last().headers.contains("cookie"), m_backend->last().header("cookie").constData());
    }

    // The request counter picks the reply: the first two downloads get "version 1" and "version
    // 2", the third a 404.
    void downloadReplacesAndAFailureKeepsTheGoodCopy()
    {
        // The handler holds a reference to this local and the backend lives until cleanup, so each
        // request must be finished before the test returns.
        int served = 0;
        m_backend->on("GET", QStringLiteral("/storage/notes.pdf"), [&served](const test::RecordedRequest &) {
            ++served;
            if (served == 3)
                return test::CannedReply::json(Json{{"message", "gone"}}, 404);
            return test::CannedReply::text("version " + QByteArray::number(served), 200, "application/pdf");
        });
        const QString url = m_backend->origin() + QStringLiteral("/storage/notes.pdf");
        const QString first = test::awaitTask(AttachmentActions::download(url));
        const QString second = test::awaitTask(AttachmentActions::download(url));
        // The same path again: the second download replaces the file and does not pick a numbered
        // name beside it.
        QCOMPARE(second, first);
        QCOMPARE(test::fileBytes(first), QByteArray("version 2"));
        // The listing has to match exactly, which also rules out a partial file left next to the
        // finished one.
        QCOMPARE(QDir(downloads()).entryList(QDir::Files), QStringList{QStringLiteral("notes.pdf")});

        try {
            test::awaitTask(AttachmentActions::download(url));
            QFAIL("a 404 must fail");
        } catch (const AttachmentError &e) {
            QCOMPARE(e.text(), QStringLiteral("The server answered with status 404"));
        }
        // The body of the 404 must not reach the saved file; the copy from the second download is
        // still whole.
        QCOMPARE(test::fileBytes(first), QByteArray("version 2"));
        QCOMPARE(QDir(downloads()).entryList(QDir::Files), QStringList{QStringLiteral("notes.pdf")});
    }

    // An empty text means that the wording is not fixed, only that there is one: a refused
    // connection is reported in words that may differ between systems.
    void downloadFailures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("text");
        QTest::newRow("file address") << "file:///etc/passwd" << "Unsupported file address";
        QTest::newRow("data address") << "data:text/plain,hello" << "Unsupported file address";
        QTest::newRow("nobody listening") << "http://127.0.0.1:1/a.pdf" << "";
    }
    void downloadFailures()
    {
        QFETCH(QString, url);
        QFETCH(QString, text);
        // The loopback address on an unused port would be moved onto the backend: point the
        // backend there instead, so the connection is refused.
        if (text.isEmpty())
            ApiConfig::setOverride(QStringLiteral("http://127.0.0.1:1/api"), kKey);
        try {
            // The name is given so that the check at the end knows where a leftover file would be.
            test::awaitTask(AttachmentActions::download(url, QStringLiteral("x.pdf")));
            QFAIL("the download must fail");
        } catch (const AttachmentError &e) {
            if (!text.isEmpty())
                QCOMPARE(e.text(), text);
            else
                QVERIFY(!e.text().isEmpty());
        }
        QVERIFY(!QFile::exists(QDir(downloads()).filePath(QStringLiteral("x.pdf"))));
    }

    // The popup shows the name as the caller wrote it, "Term Report", while the file on disk gets
    // the cleaned name with the address's extension, Term_Report.pdf.
    void downloadAndPromptNamesTheFileAsGiven()
    {
        m_backend->on("GET", QStringLiteral("/storage/report.pdf"), test::CannedReply::text("%PDF", 200, "application/pdf"));
        QWidget *screen = m_nav->currentPage();
        auto task = AttachmentActions::downloadAndPrompt(screen, QStringLiteral("/storage/report.pdf"), QStringLiteral("Term Report"));
        // The popup follows the download, which needs the event loop to run, so it is polled for.
        QTRY_VERIFY(modal(QStringLiteral("fileSavedContent")).isValid());
        QWidget *popup = modal(QStringLiteral("fileSavedContent")).content();
        QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("fileSavedTitle"))->text(), QStringLiteral("File Downloaded"));
        QCOMPARE(popup->findChild<ElidedLabel *>(QStringLiteral("fileSavedName"))->text(), QStringLiteral("Term Report"));
        // The "later" button ends the task without opening the file; the path is returned all the
        // same.
        QTest::mouseClick(popup->findChild<QPushButton *>(QStringLiteral("fileSavedLater")), Qt::LeftButton);
        const QString path = test::awaitTask(std::move(task));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("Term_Report.pdf"));
        QVERIFY(m_fake.fileOpener->opened.isEmpty());
    }

    void popupOpenAndItsFailure_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("toast");
        QTest::newRow("opened") << true << "";
        // {path} stands for the saved file's path, which is known only once the test has saved it.
        QTest::newRow("no application") << false << "Unable to open file: Exception: there are some errors when open {path}";
    }
    void popupOpenAndItsFailure()
    {
        QFETCH(bool, opens);
        QFETCH(QString, toast);
        // What the fake opener answers. False plays a system that has no application for the file.
        m_fake.fileOpener->result = opens;
        const QString path = AttachmentActions::saveImageBytesToGallery(test::pngBytes(QSize(40, 30), Qt::red), QStringLiteral("card.png"));
        auto task = AttachmentActions::showFileSavedPopup(m_nav->currentPage(), path);
        // No events are processed between the call and this lookup, so the popup has to be up by
        // the time showFileSavedPopup returns.
        const ModalHandle popup = modal(QStringLiteral("fileSavedContent"));
        QVERIFY(popup.isValid());
        QCOMPARE(popup.content()->findChild<QLabel *>(QStringLiteral("fileSavedTitle"))->text(), QStringLiteral("File Saved Successfully"));
        QCOMPARE(popup.content()->findChild<ElidedLabel *>(QStringLiteral("fileSavedName"))->text(), QStringLiteral("card.png"));
        QTest::mouseClick(popup.content()->findChild<QPushButton *>(QStringLiteral("fileSavedOpen")), Qt::LeftButton);
        test::awaitTask(std::move(task));
        QVERIFY(!popup.isOpen());
        QCOMPARE(m_fake.fileOpener->opened, QStringList{path});
        // When the file opens, the expected text is empty: success shows no toast.
        QCOMPARE(toastText(), toast.replace(QStringLiteral("{path}"), path));
    }

    void clickOutsideThePopupDoesNothingMore()
    {
        // A blank display name counts as none, so the popup falls back to the file name in the
        // path, x.pdf. The file itself need not exist, as it is never opened.
        auto task = AttachmentActions::showFileSavedPopup(m_nav->currentPage(), QStringLiteral("/tmp/x.pdf"), QStringLiteral("  "));
        const ModalHandle popup = modal(QStringLiteral("fileSavedContent"));
        QCOMPARE(popup.content()->findChild<ElidedLabel *>(QStringLiteral("fileSavedName"))->text(), QStringLiteral("x.pdf"));
        // A point in the corner of the popup's full area, away from its content, where a click
        // dismisses it.
        QTest::mouseClick(m_nav->findChild<QWidget *>(QStringLiteral("fileSavedPopup")), Qt::LeftButton, {}, QPoint(3, 3));
        test::awaitTask(std::move(task));
        QVERIFY(m_fake.fileOpener->opened.isEmpty());
    }

    void closedScreenGetsNoPopupButTheFile()
    {
        test::CannedReply slow = test::CannedReply::text("%PDF", 200, "application/pdf");
        // Keeps the reply back long enough for the page to be closed while the download is still
        // under way.
        slow.delayMs = 200;
        m_backend->on("GET", QStringLiteral("/storage/slow.pdf"), slow);
        m_nav->push(QStringLiteral("/homework"));
        auto task = AttachmentActions::downloadAndPrompt(m_nav->currentPage(), QStringLiteral("/storage/slow.pdf"));
        m_nav->pop();
        // A page released with deleteLater is destroyed only when its deferred delete is
        // delivered. Sending it now makes sure that the page is gone before the reply arrives.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QString path = test::awaitTask(std::move(task));
        QVERIFY(QFile::exists(path));
        QVERIFY(m_nav->overlay()->modals().isEmpty());
    }

    // A picture extension in either the address, without its query, or the given name leads to the
    // preview. Otherwise the file is downloaded and opened.
    void previewOrOpen_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("previewed");
        QTest::newRow("png with a query") << "/storage/photo.png?x=1" << "" << true;
        QTest::newRow("pdf address, picture name") << "/storage/scan.pdf" << "Scan.JPG" << true;
        QTest::newRow("pdf") << "/storage/scan.pdf" << "Scan.pdf" << false;
    }
    void previewOrOpen()
    {
        QFETCH(QString, url);
        QFETCH(QString, fileName);
        QFETCH(bool, previewed);
        // A token has to be stored for the later check to mean something; without one its absence
        // from the request would prove nothing.
        m_fake.secureStore->values.insert(QStringLiteral("school_app_access_token"), QStringLiteral("tok"));
        m_backend->on("GET", QStringLiteral("/storage/photo.png"), test::CannedReply::text(test::pngBytes(QSize(40, 30), Qt::red), 200, "image/png"));
        // Picture bytes under a PDF address and type: the row that names it Scan.JPG can show a
        // picture only if the content is decoded whatever the server calls it.
        m_backend->on("GET", QStringLiteral("/storage/scan.pdf"), test::CannedReply::text(test::pngBytes(QSize(40, 30), Qt::red), 200, "application/pdf"));
        auto task = AttachmentActions::previewOrOpen(m_nav->currentPage(), url, fileName);
        if (previewed) {
            const ModalHandle preview = modal(QStringLiteral("imagePreviewContent"));
            QVERIFY(preview.isValid());
            auto *viewer = preview.content()->findChild<ZoomableImage *>();
            // The preview opens at once but its picture comes over HTTP, so the state is polled.
            QTRY_COMPARE(viewer->state(), ZoomableImage::State::shown);
            QCOMPARE(viewer->image().size(), QSize(40, 30));
            // The picture is fetched with the client key but never the access token.
            QCOMPARE(m_backend->last().header("x-quillby-client-key"), kKey.toUtf8());
            QVERIFY(!m_backend->last().headers.contains("authorization"));
            QTest::mouseClick(preview.content()->findChild<QToolButton *>(QStringLiteral("imagePreviewClose")), Qt::LeftButton);
        }
        test::awaitTask(std::move(task));
        // A preview leaves nothing on disk and opens no application; the other way leaves one file
        // and makes one call to the opener.
        QCOMPARE(QDir(downloads()).entryList(QDir::Files).size(), previewed ? 0 : 1);
        QCOMPARE(m_fake.fileOpener->opened.size(), previewed ? 0 : 1);
    }

    void previewTitleAndFailure_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::newRow("blank") << "   " << "Image";
        QTest::newRow("empty") << "" << "Image";
        QTest::newRow("trimmed") << "  Sports Day " << "Sports Day";
    }
    void previewTitleAndFailure()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        // Status 200 and an image type, so the failure can come only from decoding the body.
        m_backend->on("GET", QStringLiteral("/storage/broken.png"), test::CannedReply::text("not a picture", 200, "image/png"));
        auto task = AttachmentActions::showImagePreview(m_nav->currentPage(), QStringLiteral("/storage/broken.png"), title);
        const ModalHandle preview = modal(QStringLiteral("imagePreviewContent"));
        QCOMPARE(preview.content()->findChild<ElidedLabel *>(QStringLiteral("imagePreviewTitle"))->text(), shown);
        QCOMPARE(preview.content()->findChild<QToolButton *>(QStringLiteral("imagePreviewClose"))->toolTip(), QStringLiteral("Close"));
        auto *viewer = preview.content()->findChild<ZoomableImage *>();
        // Read before the event loop has had a chance to run, so the reply cannot have been
        // handled yet.
        QCOMPARE(viewer->state(), ZoomableImage::State::loading);
        QTRY_COMPARE(viewer->state(), ZoomableImage::State::failed);
        preview.close();
        test::awaitTask(std::move(task));
    }

    void zoomStaysWithinFourTimes()
    {
        ZoomableImage viewer;
        viewer.resize(400, 300);
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::blue);
        viewer.setImage(image);
        // Ten times is more than the viewer allows, so the zoom stops at kMaxZoom.
        viewer.zoomBy(10, QPointF(200, 150));
        QCOMPARE(viewer.zoom(), ZoomableImage::kMaxZoom);
        // Even from ten times, a factor of 0.01 would give 0.1, so the result has to be held at
        // 1.0, the lower limit.
        viewer.zoomBy(0.01, QPointF(200, 150));
        QCOMPARE(viewer.zoom(), 1.0);
    }

    void openingALauncherShowsItsFolder()
    {
        // The .sh extension is what matters: such a file is shown in its folder and never handed
        // to the opener, which could run it.
        const QString script = AttachmentActions::saveImageBytesToGallery("#!/bin/sh\n", QStringLiteral("setup.sh"));
        AttachmentActions::openDownloadedFile(script);
        QCOMPARE(m_fake.fileOpener->shownInFolder, QStringList{script});
        QVERIFY(m_fake.fileOpener->opened.isEmpty());
    }

    // In the first row ": " is one run of unusable characters and becomes one underscore, and .PNG
    // is put in lower case. An empty name and ".." leave nothing to use, so image.png takes their
    // place.
    void saveImageBytes_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("saved");
        QTest::newRow("cleaned") << "Card: Grade 5.PNG" << "Card_Grade_5.png";
        QTest::newRow("none") << "" << "image.png";
        QTest::newRow("dots only") << ".." << "image.png";
    }
    void saveImageBytes()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, saved);
        // These bytes are no picture; they are written as given, without being decoded.
        const QString path = AttachmentActions::saveImageBytesToGallery("png bytes", fileName);
        QCOMPARE(path, QDir::toNativeSeparators(QDir(downloads()).filePath(saved)));
        QCOMPARE(test::fileBytes(path), QByteArray("png bytes"));
    }

    // A row without calls expects that the platform is not asked at all: a blank number and an
    // unset support line both end before the channel.
    void handOffs_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QVariantMap>("sent");
        QTest::newRow("blank number") << "callPhone" << "   " << QStringList{} << QVariantMap{};
        QTest::newRow("number trimmed") << "callPhone" << " +91 98765 43210 " << QStringList{"tavenmoor/share/callPhone"}
                                        << QVariantMap{{"phone", "+91 98765 43210"}};
        QTest::newRow("chat without a support line") << "openWhatsApp" << "" << QStringList{} << QVariantMap{};
        QTest::newRow("chat") << "openWhatsApp" << " 919876543210 " << QStringList{"tavenmoor/share/openWhatsApp"}
                              << QVariantMap{{"phone", "919876543210"}, {"text", AttachmentActions::kSupportMessage}};
    }
    void handOffs()
    {
        QFETCH(QString, call);
        QFETCH(QString, argument);
        QFETCH(QStringList, calls);
        QFETCH(QVariantMap, sent);
        if (call == QLatin1String("callPhone")) {
            test::awaitTask(AttachmentActions::callPhone(argument));
        } else {
            // openWhatsApp takes no number; it reads this variable, so it has to be set before the
            // call and removed afterwards to keep it from later rows.
            qputenv("QUILLBURY_SUPPORT_PHONE", argument.toUtf8());
            test::awaitTask(AttachmentActions::openWhatsApp()); // the channel's failure is swallowed
            qunsetenv("QUILLBURY_SUPPORT_PHONE");
        }
        QCOMPARE(m_fake.channels->calls, calls);
        // With no calls recorded, value(0) yields an empty map, which matches the rows that expect
        // nothing to be sent.
        QCOMPARE(m_fake.channels->arguments.value(0), sent);
    }
};

QB_TEST_MAIN(TestAttachmentActions)
#include "test_attachment_actions.moc"
