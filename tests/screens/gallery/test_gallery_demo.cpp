// The gallery tried as a new user would, against the sample backend: the demo admin creates an
// album, uploads two photos (the first becomes the album's cover), views and downloads one and
// deletes the other; the demo parent browses without any manager controls. With
// QB_SCREENSHOT_DIR set it also saves pictures of the grid, an album with and one without a
// description, and the viewer, in light and dark.
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/dialogs.h"
#include "screens/gallery/album_detail_screen.h"
#include "screens/gallery/gallery_rules.h"
#include "screens/gallery/gallery_screen.h"
#include "screens/gallery/gallery_sheets.h"
#include "screens/gallery/gallery_views.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "services/api_config.h"
#include "support/sample_backend_client.h"
#include "support/settle.h"
#include "widgets/attachment_actions.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/network_image.h"
#include "widgets/record_list_model.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;

// Drives the gallery screens with mouse clicks and key presses against one sample backend, which
// is started once and shared by the test methods. A test signs in through openAs, which hands back
// the open gallery, and then reaches an album through openAlbum. Both return null when a step
// fails or takes too long, so their result has to be checked before it is used. Answers to dialogs
// are queued before the click that asks for them. The queued answers, the picture cache and the
// dark flag belong to the whole process, so cleanup resets them after each test or data row.
class GalleryDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    // HOME points here during the run, and the photos to upload are copied here. QTemporaryDir
    // deletes the folder and what is in it when this object is destroyed.
    QTemporaryDir m_home;
    // HOME as it was before the run, kept so that cleanupTestCase can put it back.
    QByteArray m_oldHome;
    ScreenFixture f;

    // Signs in, opens the gallery in a window of the given size and waits until its list is shown.
    // Returns null if the sign-in, the opening or the wait fails. The page belongs to the
    // navigator, so the pointer is good only until the fixture is torn down.
    GalleryScreen *openAs(const QString &email, const QString &password, QSize size = QSize(1280, 720))
    {
        // The provider is read from the fixture below only after this sign-in has succeeded.
        if (!signInToSample(f, m_sample, email, password, SampleClock::fixed))
            return nullptr;
        // A plain pointer for the page factory to capture; the fixture keeps the ownership.
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/gallery"), [auth] { return new GalleryScreen(*auth); }, size))
            return nullptr;
        auto *screen = qobject_cast<GalleryScreen *>(f.navigator->currentPage());
        // Waits for content and not merely for the end of loading: the tests read album rows
        // straight away, and an empty or failed list has none.
        if (!QTest::qWaitFor([screen] { return screen->page()->state() == LoadingPage::State::content; }, 15000))
            return nullptr;
        return screen;
    }

    // Finds an album by its exact name; with duplicate names the first row wins, and -1 means
    // there is none. A row number holds only until the list changes, so callers look the name up
    // again instead of keeping the number.
    int rowOf(GalleryScreen *screen, const QString &name) const
    {
        for (int row = 0; row < screen->albums()->rowCount(); ++row)
            if (gallery::albumName(*screen->albums()->album(row)) == name)
                return row;
        return -1;
    }

    // Opens an album by clicking its tile, as a user would. Unlike openAs it accepts whatever
    // state the page settles in, because a newly made album ends up empty and not with content.
    AlbumDetailScreen *openAlbum(GalleryScreen *screen, const QString &name)
    {
        const int row = rowOf(screen, name);
        if (row < 0)
            return nullptr;
        GalleryGridView *grid = screen->grid();
        // Tile rectangles are in viewport coordinates, so the click goes to the viewport. For a
        // manager some parts of a card edit or delete the album; this point, 30 pixels in from the
        // top left, opens it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->tileRect(row).topLeft() + QPoint(30, 30));
        if (!QTest::qWaitFor([this] { return qobject_cast<AlbumDetailScreen *>(f.navigator->currentPage()); }, 5000))
            return nullptr;
        auto *page = qobject_cast<AlbumDetailScreen *>(f.navigator->currentPage());
        if (!QTest::qWaitFor([page] { return !page->page()->isLoading(); }, 15000))
            return nullptr;
        return page;
    }

    // Gives the path of a fresh copy of one of the sample backend's own pictures, or an empty
    // string if copying fails. QB_SOURCE_DIR has to name the source tree, since the pictures are
    // read from there.
    QString copyOf(const QString &name)
    {
        const QString from = qEnvironmentVariable("QB_SOURCE_DIR") + QStringLiteral("/tools/sample_backend/data/files/gallery/") + name;
        const QString to = QDir(m_home.path()).filePath(name);
        // QFile::copy does not overwrite, so a copy left by an earlier call with the same name
        // would make it fail.
        QFile::remove(to);
        return QFile::copy(from, to) ? to : QString();
    }

    // Runs one upload from the button to the end of the progress dialog. A failing QTRY_VERIFY
    // leaves only this helper and not the test, so callers go on to check the number of photos
    // themselves.
    void upload(const QString &file, const QString &title)
    {
        // The answer has to be queued before the click, because the click is what asks for a file.
        Dialogs::preload(Dialogs::Answer::file(copyOf(file)));
        f.find<QToolButton>(QStringLiteral("uploadPhotoButton"))->click();
        QTRY_VERIFY(f.find<PhotoDetailsSheet>(QStringLiteral("photoDetailsSheet")));
        if (!title.isEmpty())
            QTest::keyClicks(f.field(QStringLiteral("photoTitleField")), title);
        f.find<QPushButton>(QStringLiteral("photoUploadButton"))->click();
        QTRY_VERIFY(!f.find<PhotoDetailsSheet>(QStringLiteral("photoDetailsSheet")));
        // The dialog going away ends the upload but says nothing about the grid, which is why
        // callers still wait for the new row count.
        QTRY_VERIFY_WITH_TIMEOUT(!f.find<QWidget>(QStringLiteral("uploadProgressDialog")), 30000);
    }

private slots:
    // Runs once before the first test. HOME is replaced before any screen is opened, so nothing
    // the screens do sees the real one.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        qputenv("HOME", m_oldHome);
        ApiConfig::setOverride({}, {});
    }
    // The pages go first, so that none is alive while the dialog answers and pictures are cleared.
    // The screenshots test has already torn the fixture down after its last size, so tearDown may
    // be called twice in a row.
    void cleanup()
    {
        f.tearDown();
        Dialogs::reset();
        NetworkImageCache::instance().clear();
        ThemeProvider::setDarkFlag(false);
    }

    // One long test, because each step works on what the step before left behind: the new album,
    // its cover, then its two photos.
    void adminCreatesUploadsViewsDownloadsDeletes()
    {
        GalleryScreen *screen = openAs(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"));
        QVERIFY(screen);
        // The seeded album without a cover shows its first photo.
        const int science = rowOf(screen, QStringLiteral("Science Fair"));
        QVERIFY(science >= 0);
        QVERIFY(gallery::coverImage(*screen->albums()->album(science)).endsWith(QStringLiteral("science-molecule.jpg")));

        // A new album.
        f.find<QToolButton>(QStringLiteral("addAlbumButton"))->click();
        AlbumSheet *sheet = nullptr;
        // The macro evaluates the assignment again on each try, so sheet is set once the check
        // passes. The doubled parentheses mark the assignment as intended.
        QTRY_VERIFY((sheet = f.find<AlbumSheet>(QStringLiteral("albumSheet"))));
        QTest::keyClicks(sheet->titleField(), QStringLiteral("Class Picnic"));
        QTest::keyClicks(sheet->descriptionField(), QStringLiteral("A day by the river with classes 3 and 4."));
        sheet->saveButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!f.find<AlbumSheet>(QStringLiteral("albumSheet")), 15000);
        // The sheet closes before the reloaded list is certain to be there, so the new row and the
        // content state are waited for separately.
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(screen, QStringLiteral("Class Picnic")) >= 0, 15000);
        QTRY_COMPARE(screen->page()->state(), LoadingPage::State::content);
        // Kept through both uploads: the album page changes this same record, so the later checks
        // read the cover through it without asking the grid again.
        const auto picnic = screen->albums()->album(rowOf(screen, QStringLiteral("Class Picnic")));
        QVERIFY(gallery::coverImage(*picnic).isEmpty());

        // Two photos: the first becomes the cover.
        AlbumDetailScreen *page = openAlbum(screen, QStringLiteral("Class Picnic"));
        QVERIFY(page);
        QCOMPARE(page->page()->state(), LoadingPage::State::empty);
        upload(QStringLiteral("nature-lake.jpg"), QStringLiteral("Boats on the lake"));
        QTRY_COMPARE_WITH_TIMEOUT(page->photos()->rowCount(), 1, 15000);
        // Only the folder is checked, since the backend chooses the stored file's name. The whole
        // text is kept to show that the second upload leaves it alone.
        const QString cover = gallery::coverImage(*picnic);
        QVERIFY(cover.startsWith(QStringLiteral("/storage/uploads/gallery/")));
        upload(QStringLiteral("nature-forest-path.jpg"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(page->photos()->rowCount(), 2, 15000);
        QCOMPARE(gallery::coverImage(*picnic), cover);

        // View the first and download it under its title.
        const int boats = gallery::photoCaption(page->photos()->record(0)) == u"Boats on the lake" ? 0 : 1;
        QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, page->grid()->tileRect(boats).center());
        GalleryImageDetail *viewer = nullptr;
        QTRY_VERIFY((viewer = qobject_cast<GalleryImageDetail *>(f.navigator->currentPage())));
        QCOMPARE(viewer->heading(), QStringLiteral("Boats on the lake"));
        QTRY_COMPARE_WITH_TIMEOUT(viewer->view()->state(), ZoomPictureView::State::shown, 15000);
        f.find<QPushButton>(QStringLiteral("galleryDownloadButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QWidget>(QStringLiteral("fileSavedLater")), 15000);
        // The file takes its name from the heading, with underscores for spaces, and its ending
        // from the picture's URL: "Boats on the lake" and a .jpg give Boats_on_the_lake.jpg.
        const QString saved = QDir(AttachmentActions::getAppDownloadsDirectory()).filePath(QStringLiteral("Boats_on_the_lake.jpg"));
        QVERIFY2(QFile::exists(saved), qPrintable(saved));
        // An empty file would pass the check above too.
        QVERIFY(QFileInfo(saved).size() > 0);
        f.find<QPushButton>(QStringLiteral("fileSavedLater"))->click();
        QTRY_VERIFY(!f.find<QWidget>(QStringLiteral("fileSavedLater")));
        f.navigator->pop();
        QTRY_COMPARE(f.navigator->currentPage(), page);

        // Delete the other one.
        Dialogs::preload(Dialogs::Answer::yes());
        // The order of the photos is not assumed. With two rows the other one is 1 - boats: if the
        // lake photo is row 1, row 0 is deleted.
        const QRect other = page->grid()->tileRect(1 - boats);
        QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, PhotoTileDelegate::deleteRect(other).center());
        QTRY_COMPARE_WITH_TIMEOUT(page->photos()->rowCount(), 1, 15000);
        QCOMPARE(gallery::photoCaption(page->photos()->record(0)), QStringLiteral("Boats on the lake"));

        // Back on the grid the card shows the new cover without a reload.
        f.navigator->pop();
        QTRY_COMPARE(f.navigator->currentPage(), screen);
        QCOMPARE(gallery::coverImage(*screen->albums()->album(rowOf(screen, QStringLiteral("Class Picnic")))), cover);
    }

    // The manager buttons are expected to be missing altogether, not just hidden or disabled, so
    // find has to return null for them.
    void parentBrowsesWithoutManagerControls()
    {
        GalleryScreen *screen = openAs(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"));
        QVERIFY(screen);
        QVERIFY(!screen->isManager());
        QVERIFY(!f.find<QToolButton>(QStringLiteral("addAlbumButton")));
        AlbumDetailScreen *page = openAlbum(screen, QStringLiteral("Annual Day 2026"));
        QVERIFY(page);
        QVERIFY(!f.find<QToolButton>(QStringLiteral("uploadPhotoButton")));
        QVERIFY(page->banner());
        QTRY_VERIFY(page->photos()->rowCount() >= 2);
        // The corner of a tile opens the viewer; nothing asks to delete.
        QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, PhotoTileDelegate::deleteRect(page->grid()->tileRect(0)).center());
        GalleryImageDetail *viewer = nullptr;
        QTRY_VERIFY((viewer = qobject_cast<GalleryImageDetail *>(f.navigator->currentPage())));
        QVERIFY(Dialogs::asked().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(viewer->view()->state(), ZoomPictureView::State::shown, 15000);
    }

    // The two themes are separate rows so that cleanup runs between them, and the dark run starts
    // without the light run's cached pictures.
    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // The folder has to exist already: grab().save() does not create it, and its false result
    // fails the test.
    void screenshots()
    {
        QFETCH(bool, dark);
        const QString out = qEnvironmentVariable("QB_SCREENSHOT_DIR");
        if (out.isEmpty())
            QSKIP("QB_SCREENSHOT_DIR is not set");
        // Set before the screens are built, so that they are created under the right theme.
        ThemeProvider::setDarkFlag(dark);
        // The application's theme, as the frame applies it.
        const AppThemeData theme = dark ? AppTheme::buildDark(QColor::fromRgba(0xFF2563EB))
                                        : AppTheme::buildLight(QColor::fromRgba(0xFF2563EB));
        // The palette and style sheet belong to the application and outlive the screens, so the
        // old palette is kept and put back at the end.
        const QPalette palette = qApp->palette();
        qApp->setPalette(theme.toPalette());
        qApp->setStyleSheet(theme.styleSheet());
        const QString tag = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // One size falls on each side of the 600 pixel breakpoint, giving three album columns and
        // two. Each size signs in afresh, since the fixture is torn down at the end of the loop.
        for (const QSize size : {QSize(1280, 720), QSize(420, 820)}) {
            GalleryScreen *screen = openAs(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"), size);
            QVERIFY(screen);
            // For example light_1280x720, which makes the first picture
            // gallery_light_1280x720.png.
            const QString at = QStringLiteral("%1_%2x%3").arg(tag).arg(size.width()).arg(size.height());
            // Pictures arrive through the shared cache; the grid repaints as each one does.
            QTRY_VERIFY_WITH_TIMEOUT(!NetworkImageCache::instance().isLoading(QUrl(AttachmentActions::resolveUrl(
                                         gallery::coverImage(*screen->albums()->album(0))))), 15000);
            QTRY_VERIFY_WITH_TIMEOUT(NetworkImageCache::instance().isIdle(), 15000);
            QVERIFY(test::drainEvents()); // screenshots only: the remaining covers are in and drawn
            QVERIFY(f.navigator->window()->grab().save(out + QStringLiteral("/gallery_%1.png").arg(at)));
            // The sheet's file name holds only the theme, so a second size would overwrite the
            // first picture.
            if (size.width() == 1280) {
                screen->createAlbum(screen->albums()->album(0));
                QTRY_VERIFY(f.find<AlbumSheet>(QStringLiteral("albumSheet")));
                QVERIFY(test::drainEvents());
                QVERIFY(f.navigator->window()->grab().save(out + QStringLiteral("/album_sheet_%1.png").arg(tag)));
                // An open sheet would cover the album page and take the clicks meant for the grid.
                for (const ModalHandle &h : f.navigator->overlay()->modals())
                    h.close();
            }
            for (const QString &name : {QStringLiteral("Annual Day 2026"), QStringLiteral("Nature Walk")}) {
                AlbumDetailScreen *page = openAlbum(screen, name);
                QVERIFY(page);
                QTRY_VERIFY_WITH_TIMEOUT(NetworkImageCache::instance().isIdle(), 15000);
                QVERIFY(test::drainEvents()); // screenshots only: the pictures are in and drawn
                // Named after what the page shows and not after the album: a page with a banner is
                // saved as, say, album_described_dark_420x820.png.
                QVERIFY(f.navigator->window()->grab().save(
                    out + QStringLiteral("/album_%1_%2.png").arg(page->banner() ? "described" : "plain", at)));
                if (!page->banner() && size.width() == 1280) {
                    QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, page->grid()->tileRect(1).center());
                    GalleryImageDetail *viewer = nullptr;
                    QTRY_VERIFY((viewer = qobject_cast<GalleryImageDetail *>(f.navigator->currentPage())));
                    QTRY_COMPARE_WITH_TIMEOUT(viewer->view()->state(), ZoomPictureView::State::shown, 15000);
                    QVERIFY(f.navigator->window()->grab().save(out + QStringLiteral("/viewer_%1.png").arg(tag)));
                    // Zooms to twice the size around a point right of and below the middle, so the
                    // saved picture is off centre.
                    viewer->view()->zoomBy(2.0, viewer->view()->viewport()->rect().center() + QPoint(120, 40));
                    QVERIFY(f.navigator->window()->grab().save(out + QStringLiteral("/viewer_zoomed_%1.png").arg(tag)));
                    f.navigator->pop();
                }
                f.navigator->pop();
                QTRY_COMPARE(f.navigator->currentPage(), screen);
            }
            f.tearDown();
        }
        qApp->setStyleSheet(QString());
        qApp->setPalette(palette);
    }
};

QTEST_MAIN(GalleryDemoTest)
#include "test_gallery_demo.moc"
