// The gallery driven as a user would, against the loopback backend: covers filled from the
// first photo, no token, the album sheet (trimmed bodies, blank titles, limits, the busy
// button, failures), delete after confirming, a parent's view, the grid at its breakpoints,
// uploads through "Photo Details" and the progress dialog, photo delete, and the viewer's
// zoom, pan and download.
#include "screens/screen_fixture.h"

#include "context/theme_provider.h"
#include "core/dialogs.h"
#include "screens/gallery/album_detail_screen.h"
#include "screens/gallery/gallery_rules.h"
#include "screens/gallery/gallery_screen.h"
#include "screens/gallery/gallery_sheets.h"
#include "screens/gallery/gallery_views.h"
#include "support/environment.h"
#include "support/images.h"
#include "support/list_place.h"
#include "support/settle.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/network_image.h"
#include "widgets/record_list_model.h"
#include "widgets/server_state.h"

#include <QBuffer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWheelEvent>

using namespace qb;
using namespace qb::test;

namespace {

// Runs the gallery in a real window against a loopback backend and checks both what is shown and
// which requests went out. A test fills the member data with albums and photos, opens the gallery
// through openGallery, then clicks tiles and buttons and waits for the effect. The backend's
// handlers read that data when a request arrives, so changing it before an action decides what the
// next reload brings. The number of requests to a path tells whether a reload took place. Covers
// live in album records shared by the grid and the album page, which is how a change on one shows
// on the other.
const QString kAlbums = QStringLiteral("/api/gallery/categories");
const QString kPhotos = QStringLiteral("/api/gallery");
const QString kUpload = QStringLiteral("/api/gallery/upload");

// Gives an empty text when no toast is up. That lets QTRY_COMPARE poll it until a toast appears,
// and lets isEmpty stand for "no message was shown".
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

// Builds an album row as the backend would send it. An empty cover goes out as an empty string,
// not as null or a missing key.
Json album(int id, const QString &name, const QString &description, const QString &cover, int count)
{
    return Json{{"id", id}, {"name", ss(name)}, {"description", ss(description)}, {"cover_image", ss(cover)}, {"items_count", count}};
}

} // namespace

// QtTest runs all the tests on one object, so members keep their values from one test to the next
// unless init resets them. The folder for uploads is the one thing not emptied; a picture written
// again under the same name replaces the old one.
class TestGalleryScreen : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Holds the pictures offered for upload, and is deleted together with the test object.
    QTemporaryDir m_dir;
    // What the album list replies with. It has to be an array even when there are no albums,
    // because tests append to it and it is sent as it stands.
    Json m_albums;
    // Keyed by text, since the id is looked up just as it appears in the request's category_id.
    std::map<QString, Json> m_photos;      // album id → photo rows
    QSet<QString> m_failingPhotos;         // album ids whose photo list fails

    // A full URL on the fixture's backend, so it can be called only between setUp and tearDown.
    QString picture(const QString &name) const { return f.backend->origin() + QStringLiteral("/storage/g/") + name; }

    // Registers the replies that the tests have in common. A later registration for the same
    // method and path takes the place of an earlier one; the failure tests use this to switch
    // between a broken and a working reply.
    void serve()
    {
        f.backend->on("GET", kAlbums, [this](const RecordedRequest &) { return CannedReply::json(envelope(m_albums)); });
        f.backend->on("GET", kPhotos, [this](const RecordedRequest &r) {
            const QString id = r.query.queryItemValue(QStringLiteral("category_id"));
            // Tested before the rows are looked up, so an album can have photos and still fail to
            // list them.
            if (m_failingPhotos.contains(id))
                return CannedReply::json(Json{{"success", false}, {"message", "Server error"}}, 500);
            auto it = m_photos.find(id);
            // An album without an entry gets a successful empty list, not an error, so tests need
            // to fill m_photos only where photos matter.
            return CannedReply::json(envelope(it == m_photos.end() ? Json::array() : it->second));
        });
        // The four names share one small green picture. A test that uses another name or other
        // contents registers it itself.
        for (const char *name : {"a.png", "b.png", "c.png", "new.png"})
            f.backend->on("GET", QStringLiteral("/storage/g/") + QLatin1String(name),
                          CannedReply::text(pngBytes(QSize(60, 40), Qt::darkGreen), 200, "image/png"));
    }

    // Signs in with a role as the backend spells it, installs the replies and opens the gallery.
    // The replies have to be in place before opening, because the screen starts to load at once;
    // for the same reason tests set their data before calling this.
    GalleryScreen *openGallery(const char *role, QSize size = QSize(1280, 720))
    {
        f.auth = f.signedIn(nullptr, false, backendUser(role));
        serve();
        if (!f.open(QStringLiteral("/gallery"), [this] { return new GalleryScreen(*f.auth); }, size))
            return nullptr;
        auto *screen = qobject_cast<GalleryScreen *>(f.navigator->currentPage());
        // Any settled state will do, because tests of empty galleries come through here as well.
        // Tests that need content check for it afterwards.
        if (!QTest::qWaitFor([screen] { return !screen->page()->isLoading(); }, 10000))
            return nullptr;
        return screen;
    }

    // Null while another page, such as an album, is on top.
    GalleryScreen *gallery() const { return qobject_cast<GalleryScreen *>(f.navigator->currentPage()); }

    // A click on a point of a tile of the album grid (relative to the tile's top left).
    void clickAlbum(int row, QPoint at)
    {
        GalleryGridView *grid = gallery()->grid();
        const QRect tile = grid->tileRect(row);
        // Without a valid tile there is no sensible point to click. This leaves only the helper,
        // so the test itself then fails on whatever it waits for next.
        QVERIFY(tile.isValid());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, tile.topLeft() + at);
    }
    // The edit and delete buttons are areas inside a painted tile and not widgets, so they cannot
    // be found by name. The delegate tells where they are, and the click goes to that point of the
    // viewport.
    void clickAlbumPart(int row, bool edit)
    {
        GalleryGridView *grid = gallery()->grid();
        const QRect tile = grid->tileRect(row);
        const QRect part = edit ? AlbumCardDelegate::editRect(tile) : AlbumCardDelegate::deleteRect(tile);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, part.center());
    }

    // Looked up afresh on each call, so a closed sheet gives null instead of a stale pointer.
    AlbumSheet *sheet() const { return f.find<AlbumSheet>(QStringLiteral("albumSheet")); }

    // Returns the latest request with this method and path, or null. The method matters because
    // the list and the creation of an album share one path. The result points into the backend's
    // own record of requests, so use it at once and copy what is needed later.
    const RecordedRequest *lastWith(const QByteArray &method, const QString &path) const
    {
        const RecordedRequest *found = nullptr;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.method == method && r.path == path)
                found = &r;
        return found;
    }

    // Writes a small PNG for an upload and returns its path, or an empty string if the file cannot
    // be opened. The file is closed when the function returns, before anyone reads it.
    QString writePicture(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(pngBytes(QSize(48, 32), Qt::blue));
        return path;
    }

    // Opens an album from the grid and waits for its photo list to settle, whether with content,
    // empty or failed. Null means that the page did not come up or kept loading.
    AlbumDetailScreen *openAlbumRow(int row)
    {
        clickAlbum(row, QPoint(20, 20));
        if (!QTest::qWaitFor([this] { return qobject_cast<AlbumDetailScreen *>(f.navigator->currentPage()); }, 5000))
            return nullptr;
        auto *page = qobject_cast<AlbumDetailScreen *>(f.navigator->currentPage());
        if (!QTest::qWaitFor([page] { return !page->page()->isLoading(); }, 10000))
            return nullptr;
        return page;
    }

private slots:
    // Runs before every test and every data row. The fixture comes first, since the backend that
    // picture and serve need belongs to it.
    void init()
    {
        f.setUp();
        ThemeProvider::setDarkFlag(false);
        Dialogs::reset();
        // Pictures kept from an earlier row would be shown without being requested.
        NetworkImageCache::instance().clear();
        m_photos.clear();
        m_failingPhotos.clear();
        // An array and not a default Json, which would be null and be sent as null for a gallery
        // without albums.
        m_albums = Json::array();
    }
    // Also runs after a test that stopped half way, so an answer it left queued is not given to
    // the next test's question.
    void cleanup()
    {
        f.tearDown();
        Dialogs::reset();
        NetworkImageCache::instance().clear();
    }

    // ---- Covers ---------------------------------------------------------------------------

    void coverFromFirstPhoto_data()
    {
        QTest::addColumn<QString>("cover");       // the album's cover_image as sent
        QTest::addColumn<QStringList>("photos");  // image_url of the album's photos
        QTest::addColumn<bool>("fetchFails");
        QTest::addColumn<bool>("fetched");        // whether the photos are asked for
        QTest::addColumn<QString>("expected");    // the cover afterwards ("" none; "first": the first photo)
        QTest::newRow("blank cover, photos") << "" << QStringList{"a.png", "b.png"} << false << true << "first";
        // Blanks are sent as they are, to show that the screen itself treats them as no cover.
        QTest::newRow("blanks count as blank") << "   " << QStringList{"a.png"} << false << true << "first";
        QTest::newRow("cover kept") << "c.png" << QStringList{"a.png"} << false << false << "c.png";
        QTest::newRow("photo fetch fails") << "" << QStringList{"a.png"} << true << true << "";
        QTest::newRow("no photos") << "" << QStringList{} << false << true << "";
        // Only the first photo is considered: it has no picture, so the album stays without a
        // cover although the second photo has one.
        QTest::newRow("first photo without a picture") << "" << QStringList{"  ", "b.png"} << false << true << "";
    }
    // The first album always has a cover and serves as the control; the second one carries the
    // case of the row. That way each row also shows that an album with a cover is left alone.
    void coverFromFirstPhoto()
    {
        QFETCH(QString, cover);
        QFETCH(QStringList, photos);
        QFETCH(bool, fetchFails);
        QFETCH(bool, fetched);
        QFETCH(QString, expected);
        // A blank cover goes out unchanged, while a name such as c.png becomes a full URL on the
        // backend.
        const QString sentCover = cover.trimmed().isEmpty() ? cover : picture(cover);
        m_albums = Json::array({album(1, "Annual Day", "", "", 0), album(2, "Science Fair", "Models", sentCover, 2)});
        m_albums[0]["cover_image"] = ss(picture(QStringLiteral("c.png")));
        Json rows = Json::array();
        int id = 10;
        for (const QString &p : photos)
            rows.push_back(Json{{"id", id++}, {"image_url", ss(p.trimmed().isEmpty() ? p : picture(p))}});
        m_photos["2"] = rows;
        if (fetchFails)
            m_failingPhotos.insert(QStringLiteral("2"));
        GalleryScreen *screen = openGallery("admin");
        QVERIFY(screen);
        QCOMPARE(screen->page()->state(), LoadingPage::State::content);
        QCOMPARE(screen->albums()->rowCount(), 2);
        // Only the album without a cover asks for its photos, with its id.
        int asked = 0;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.path == kPhotos) {
                ++asked;
                // A request for the control album's photos would fail here, even if the total came
                // out right.
                QCOMPARE(r.query.queryItemValue(QStringLiteral("category_id")), QStringLiteral("2"));
            }
        // Counted without waiting, because filling the covers is part of the load that openGallery
        // has already waited for.
        QCOMPARE(asked, fetched ? 1 : 0);
        // "first" turns into the URL of the row's first picture, so for a.png and b.png the
        // expected cover is the one of a.png.
        const QString want = expected == u"first" ? picture(photos.first()) : (expected.isEmpty() ? QString() : picture(expected));
        QCOMPARE(gallery::coverImage(*screen->albums()->album(1)), want);
        QCOMPARE(gallery::coverImage(*screen->albums()->album(0)), picture(QStringLiteral("c.png")));
    }

    // The provider here holds no session. The usual replies are installed all the same, so a
    // request would be answered and counted; the zero counts below therefore show that none was
    // made.
    void noTokenFailsWithoutRequests()
    {
        f.auth = f.restored();
        serve();
        QVERIFY(f.open(QStringLiteral("/gallery"), [this] { return new GalleryScreen(*f.auth); }));
        auto *failed = f.find<QWidget>(QStringLiteral("galleryFailed"));
        QTRY_VERIFY(failed = f.find<QWidget>(QStringLiteral("galleryFailed")));
        QTRY_VERIFY(failed->isVisible());
        QStringList texts;
        for (QLabel *l : failed->findChildren<QLabel *>())
            texts << l->text();
        QVERIFY(texts.contains(QStringLiteral("No data available")));
        QVERIFY(texts.contains(QStringLiteral("Please try again after a moment.")));
        // The reason is not told to the user; the page shows the same general texts as after
        // another failure.
        QVERIFY(!texts.contains(QStringLiteral("Please login")));
        QCOMPARE(f.requestsTo(kAlbums), 0);
        QCOMPARE(f.requestsTo(kPhotos), 0);
        // No album sheet either.
        qobject_cast<GalleryScreen *>(f.navigator->currentPage())->createAlbum();
        QVERIFY(!sheet());
    }

    // The failing reply is registered directly and serve only afterwards, so the first load meets
    // an error and the retry meets the working list.
    void failedListAndRetry()
    {
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        f.backend->on("GET", kAlbums, CannedReply::json(Json{{"success", false}, {"message", "Down"}}, 500));
        QVERIFY(f.open(QStringLiteral("/gallery"), [this] { return new GalleryScreen(*f.auth); }));
        // find can still return null while the page is loading; the && then skips the visibility
        // check until the next try.
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("galleryFailed")) && f.find<QWidget>(QStringLiteral("galleryFailed"))->isVisible());
        m_albums = Json::array({album(1, "Annual Day", "", "", 0)});
        serve();
        click(f.find<ServerState>(QStringLiteral("galleryFailed"))->actionButton());
        QTRY_COMPARE(gallery()->page()->state(), LoadingPage::State::content);
        // One failed load and one retry make two. F5 adds the third below, without the page having
        // failed first.
        QCOMPARE(f.requestsTo(kAlbums), 2);
        // F5 runs the same load.
        QTest::keyClick(gallery(), Qt::Key_F5);
        QTRY_COMPARE(f.requestsTo(kAlbums), 3);
    }

    // The roles are spelled as the backend sends them, such as super_admin. The three manager
    // roles are invited to create an album, and the others are told that nothing has been shared
    // yet.
    void emptyTexts_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("addButton");
        QTest::newRow("admin") << "admin" << "Create your first album to start uploading photos." << true;
        QTest::newRow("receptionist") << "receptionist" << "Create your first album to start uploading photos." << true;
        QTest::newRow("super admin") << "super_admin" << "Create your first album to start uploading photos." << true;
        QTest::newRow("teacher") << "teacher" << "No photos have been shared yet." << false;
        QTest::newRow("parent") << "parent" << "No photos have been shared yet." << false;
    }
    void emptyTexts()
    {
        QFETCH(QString, role);
        QFETCH(QString, message);
        QFETCH(bool, addButton);
        // The bytes made by toLatin1 live until the end of this statement, which is long enough
        // because openGallery finishes its work with the role before returning.
        GalleryScreen *screen = openGallery(role.toLatin1().constData());
        QVERIFY(screen);
        QCOMPARE(screen->page()->state(), LoadingPage::State::empty);
        QStringList texts;
        // Collects the texts of all labels in the page, so the check does not depend on how they
        // are nested or ordered.
        for (QLabel *l : f.find<QWidget>(QStringLiteral("galleryEmpty"))->findChildren<QLabel *>())
            texts << l->text();
        QVERIFY(texts.contains(QStringLiteral("No Albums")));
        QVERIFY2(texts.contains(message), qPrintable(texts.join(u'|')));
        auto *add = f.find<QToolButton>(QStringLiteral("addAlbumButton"));
        // A missing button and a hidden one both count as no button.
        QCOMPARE(add != nullptr && add->isVisible(), addButton);
        QVERIFY(f.find<QToolButton>(QStringLiteral("refreshButton"))->isVisible());
    }

    // ---- Grid geometry --------------------------------------------------------------------

    void gridAtBreakpoints_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("height");
        QTest::newRow("359") << 359 << 2 << 238;
        QTest::newRow("360") << 360 << 2 << 266;
        QTest::newRow("599") << 599 << 2 << 266;
        QTest::newRow("600") << 600 << 3 << 266;
    }
    // Measures the laid-out grid, whereas the table of rules only checks the numbers. Both have to
    // change together when a breakpoint moves.
    void gridAtBreakpoints()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, height);
        // Four albums are the fewest that start a second row at three columns, and the checks
        // below need a tile in that row.
        for (int i = 1; i <= 4; ++i)
            m_albums.push_back(album(i, QStringLiteral("Album %1").arg(i), "", picture(QStringLiteral("a.png")), i));
        GalleryScreen *screen = openGallery("parent", QSize(width, 720));
        QVERIFY(screen);
        GalleryGridView *grid = screen->grid();
        // The grid takes the whole width of the window and keeps its padding inside, so the
        // breakpoints apply to the window's width. Waiting here lets the layout finish before
        // tiles are measured.
        QTRY_COMPARE(grid->width(), width);
        QCOMPARE(grid->shape().columns, columns);
        QCOMPARE(grid->tileSize().height(), height);
        // The cards of the first row share a top; the next row starts one card and a gap lower.
        const QRect first = grid->tileRect(0);
        // Tiles are measured inside the viewport, which lies within the padding, so the first one
        // is at 0,0. Seen from the grid the same corner is one padding in on both sides, as the
        // last check shows.
        QCOMPARE(first.topLeft(), QPoint(0, 0));
        QCOMPARE(grid->tileRect(columns - 1).top(), first.top());
        // The first tile of the second row has the index of the column count: tile 2 with two
        // columns, tile 3 with three.
        QCOMPARE(grid->tileRect(columns).top(), first.top() + height + gallery::kAlbumGap);
        QCOMPARE(grid->tileRect(1).left(), first.left() + first.width() + gallery::kAlbumGap);
        // 16 around the grid: the last column ends within a column count of pixels of the edge.
        const QRect last = grid->tileRect(columns - 1);
        const int right = grid->viewport()->mapTo(grid, last.topRight()).x();
        // Sharing the width in whole pixels can leave up to columns - 1 unused, and a scroll bar
        // may take its own width. At 600 with three columns the edge has to be at most 584 and
        // above 581 less the scroll bar's width.
        QVERIFY2(right <= width - gallery::kAlbumPadding && right > width - gallery::kAlbumPadding - columns - grid->verticalScrollBar()->width(),
                 qPrintable(QString::number(right)));
        QCOMPARE(grid->viewport()->mapTo(grid, first.topLeft()), QPoint(gallery::kAlbumPadding, gallery::kAlbumPadding));
    }

    // ---- The album sheet ------------------------------------------------------------------

    void albumSheetSendsTrimmedBodies_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("button");
        QTest::newRow("create") << false << "POST" << kAlbums << "Create Album" << "Create Album";
        QTest::newRow("edit") << true << "PUT" << kAlbums + QStringLiteral("/2") << "Edit Album" << "Save Album";
    }
    // Creating and editing use the same sheet, so one test covers both; the row decides the
    // method, the path and the words on it.
    void albumSheetSendsTrimmedBodies()
    {
        QFETCH(bool, editing);
        QFETCH(QString, method);
        QFETCH(QString, path);
        m_albums = Json::array({album(1, "Annual Day", "", picture("a.png"), 3), album(2, "Science Fair", "  Models \n", picture("b.png"), 2)});
        GalleryScreen *screen = openGallery("admin");
        QVERIFY(screen);
        // The reply holds little more than an id. The grid does not need more, because it loads
        // the list again after a save.
        f.backend->on(method.toLatin1(), path, CannedReply::json(envelope(Json{{"id", 2}})));
        // Row 1 is the album with id 2, which is why the expected path of the edit ends in /2.
        if (editing)
            clickAlbumPart(1, true);
        else
            click(f.find<QToolButton>(QStringLiteral("addAlbumButton")));
        QTRY_VERIFY(sheet());
        QTEST(f.find<QLabel>(QStringLiteral("albumSheetHeading"))->text(), "heading");
        QTEST(sheet()->saveButton()->text(), "button");
        // Editing starts from the name as sent and the trimmed description.
        QCOMPARE(sheet()->titleField()->text(), editing ? QStringLiteral("Science Fair") : QString());
        // The description arrived as "  Models \n"; the sheet shows it without the blanks and the
        // line break.
        QCOMPARE(sheet()->descriptionField()->toPlainText(), editing ? QStringLiteral("Models") : QString());
        typeInto(sheet()->titleField(), QStringLiteral("  Inter-house Science Fair  "));
        // Typing replaces selected text. Without the selection, editing would add to "Models"
        // instead of replacing it.
        sheet()->descriptionField()->selectAll();
        QTest::keyClicks(sheet()->descriptionField(), QStringLiteral("  Classes 6 to 8  "));
        click(sheet()->saveButton());
        QTRY_VERIFY(lastWith(method.toLatin1(), path));
        // Comparing the whole body also fails if the sheet sends a field more than these two, not
        // only if a value is wrong.
        QCOMPARE(qs(lastWith(method.toLatin1(), path)->json().dump()),
                 qs(Json{{"name", "Inter-house Science Fair"}, {"description", "Classes 6 to 8"}}.dump()));
        // Success closes the sheet and reloads the grid, without a message.
        QTRY_VERIFY(!sheet());
        // Editing makes two: the first load and the reload, since the PUT has a path of its own.
        // Creating makes three, with the POST in between.
        QTRY_COMPARE(f.requestsTo(kAlbums), editing ? 2 : 3); // a POST goes to the list's path
        QVERIFY(toastText().isEmpty());
    }

    // Scrolled down a grid, the user adds to it (an album to the gallery, a photo to an album):
    // the grid comes back from its top, where the new tile stands.
    void theGridShowsItsTopAfterAnAdd_data()
    {
        QTest::addColumn<bool>("photo"); // false: an album
        QTest::newRow("album") << false;
        QTest::newRow("photo") << true;
    }
    // One test serves both grids. They differ in how a tile is added but share the last checks:
    // one tile more, and the first tile in view at the top.
    void theGridShowsItsTopAfterAnAdd()
    {
        QFETCH(bool, photo);
        m_albums = Json::array();
        // Forty tiles are enough to scroll: in three columns they make 14 rows of cards 266 high,
        // far more than the 720 of the window. The photo case needs just one album to open.
        for (int i = 1; i <= (photo ? 1 : 40); ++i)
            m_albums.push_back(album(i, QStringLiteral("Album %1").arg(i), QString(), picture(QStringLiteral("a.png")), 1));
        m_photos["1"] = Json::array();
        for (int i = 1; i <= 40; ++i)
            m_photos["1"].push_back(Json{{"id", i}, {"title", "Photo " + std::to_string(i)}, {"image_url", ss(picture("a.png"))}});
        GalleryScreen *screen = openGallery("admin");
        QVERIFY(screen);
        AlbumDetailScreen *page = photo ? openAlbumRow(0) : nullptr;
        QVERIFY(!photo || page);
        GalleryGridView *grid = photo ? page->grid() : screen->grid();
        // The test means something only if the grid has really left its top, so a failed scroll
        // ends it and says why.
        const ListPlace scrolled = scrollDown(grid);
        QVERIFY2(scrolled, qPrintable(scrolled.failure));
        if (photo) {
            // The new photo enters the data before the reply is sent, so the reload that follows
            // the upload finds it. It goes to the front, as the newest one.
            f.backend->on("POST", kUpload, [this](const RecordedRequest &) {
                const Json made{{"id", 99}, {"title", "Prize giving"}, {"image_url", ss(picture("a.png"))}};
                m_photos["1"].insert(m_photos["1"].begin(), made);
                return CannedReply::json(envelope(made), 201);
            });
            Dialogs::preload(Dialogs::Answer::file(writePicture(QStringLiteral("prize.png"))));
            click(f.find<QToolButton>(QStringLiteral("uploadPhotoButton")));
            QTRY_VERIFY(f.find<PhotoDetailsSheet>(QStringLiteral("photoDetailsSheet")));
            typeInto(f.field(QStringLiteral("photoTitleField")), QStringLiteral("Prize giving"));
            click(f.find<QPushButton>(QStringLiteral("photoUploadButton")));
        } else {
            f.backend->on("POST", kAlbums, [this](const RecordedRequest &) {
                m_albums.insert(m_albums.begin(), album(99, QStringLiteral("Sports Day"), QString(), picture(QStringLiteral("a.png")), 0));
                return CannedReply::json(envelope(Json{{"id", 99}}));
            });
            click(f.find<QToolButton>(QStringLiteral("addAlbumButton")));
            QTRY_VERIFY(sheet());
            typeInto(sheet()->titleField(), QStringLiteral("Sports Day"));
            click(sheet()->saveButton());
            QTRY_VERIFY(!sheet());
            // The first load, the POST and the reload, which share one path.
            QTRY_COMPARE(f.requestsTo(kAlbums), 3);
        }
        // The forty tiles from before and the new one. The wait also covers the upload, whose end
        // is not waited for separately.
        QTRY_COMPARE(grid->model()->rowCount(), 41);
        // Scrolling and layout may follow the change of the model in later events, so these are
        // handled before the position is read.
        QVERIFY(drainEvents());
        // Gives an empty text when the tile is at the top and otherwise says what is wrong, which
        // becomes the failure message.
        const QString top = notAtTop(grid, grid->viewport(), grid->tileRect(0));
        QVERIFY2(top.isEmpty(), qPrintable(top));
    }

    // A title of blanks counts as no title, and a filled description does not make up for it. The
    // sheet stays open and ready for another try.
    void blankTitleSendsNothing()
    {
        m_albums = Json::array({album(1, "Annual Day", "", picture("a.png"), 3)});
        QVERIFY(openGallery("receptionist"));
        click(f.find<QToolButton>(QStringLiteral("addAlbumButton")));
        QTRY_VERIFY(sheet());
        typeInto(sheet()->titleField(), QStringLiteral("    "));
        QTest::keyClicks(sheet()->descriptionField(), QStringLiteral("Only a description"));
        // The album's cover picture may still be on its way; nothing goes to the albums.
        const int before = f.requestsTo(kAlbums);
        click(sheet()->saveButton());
        // Gives a request sent by mistake the time to arrive. Without this the unchanged count
        // below would prove nothing.
        QVERIFY(f.backend->settle());
        QVERIFY(sheet());
        QVERIFY(!sheet()->isSaving());
        QCOMPARE(f.requestsTo(kAlbums), before);
    }

    // The limits are reached by typing real keys, so the test covers what the field does with each
    // key and not just a maximum set on it.
    void typingStopsAtTheLimits_data()
    {
        QTest::addColumn<bool>("description");
        QTest::addColumn<int>("limit");
        QTest::newRow("title") << false << 200;
        QTest::newRow("description") << true << 500;
    }
    void typingStopsAtTheLimits()
    {
        QFETCH(bool, description);
        QFETCH(int, limit);
        m_albums = Json::array({album(1, "Annual Day", "", picture("a.png"), 3)});
        QVERIFY(openGallery("admin"));
        click(f.find<QToolButton>(QStringLiteral("addAlbumButton")));
        QTRY_VERIFY(sheet());
        // Six letters follow limit - 2 times the letter a, so the text is four too long. With 200
        // the field keeps 198 a's and "bc" and drops "defg", which shows that later keys are
        // ignored and do not replace earlier ones.
        const QString typed = QString(limit - 2, u'a') + QStringLiteral("bcdefg");
        if (description) {
            sheet()->descriptionField()->setFocus();
            QTest::keyClicks(sheet()->descriptionField(), typed);
            QCOMPARE(sheet()->descriptionField()->toPlainText(), typed.left(limit));
            QCOMPARE(f.find<QLabel>(QStringLiteral("albumDescriptionCounter"))->text(), QStringLiteral("500/500"));
        } else {
            sheet()->titleField()->setFocus();
            QTest::keyClicks(sheet()->titleField(), typed);
            QCOMPARE(sheet()->titleField()->text(), typed.left(limit));
            QCOMPARE(f.find<QLabel>(QStringLiteral("albumTitleCounter"))->text(), QStringLiteral("200/200"));
        }
    }

    // The button is disabled and shows its ring while the request runs: a second press sends
    // nothing and the sheet cannot be dismissed.
    void saveInFlightLocksTheSheet()
    {
        m_albums = Json::array({album(1, "Annual Day", "", picture("a.png"), 3)});
        QVERIFY(openGallery("admin"));
        CannedReply held = CannedReply::json(envelope(Json{{"id", 5}}), 201);
        // The backend records the request but holds back its answer until releaseHeld, so the busy
        // state lasts for as long as the checks need.
        held.held = true;
        f.backend->on("POST", kAlbums, held);
        click(f.find<QToolButton>(QStringLiteral("addAlbumButton")));
        QTRY_VERIFY(sheet());
        typeInto(sheet()->titleField(), QStringLiteral("Sports Week"));
        click(sheet()->saveButton());
        // The request has reached the backend and cannot finish yet, so the sheet is sure to be
        // busy from here on.
        QTRY_VERIFY(lastWith("POST", kAlbums));
        QVERIFY(sheet()->isSaving());
        QVERIFY(sheet()->saveButton()->isBusy());
        QVERIFY(!sheet()->saveButton()->isEnabled());
        // click() does nothing on a disabled button, so this second press must not reach the
        // backend.
        sheet()->saveButton()->click();
        QTest::keyClick(sheet()->titleField(), Qt::Key_Escape);
        QVERIFY(sheet());
        int posts = 0;
        // Only the POSTs are counted, because loading the list uses the same path. Each comparison
        // adds 0 or 1.
        for (const RecordedRequest &r : f.backend->requests())
            posts += r.method == "POST" && r.path == kAlbums;
        QCOMPARE(posts, 1);
        f.backend->releaseHeld();
        QTRY_VERIFY(!sheet());
        QTRY_COMPARE(f.requestsTo(kAlbums), 3); // two loads and the one POST
    }

    // A message from the backend is shown as it came. Without one, creating and editing have
    // different texts of their own, so each needs its row.
    void failedSaveShowsToastAndKeepsSheet_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("toast");
        QTest::newRow("create refused") << false << 422 << QByteArray(R"({"success":false,"message":"The name has already been taken."})")
                                        << "The name has already been taken.";
        QTest::newRow("create, no message") << false << 500 << QByteArray(R"({"success":false})") << "Unable to save data";
        QTest::newRow("edit, no message") << true << 500 << QByteArray(R"({})") << "Unable to update category";
    }
    void failedSaveShowsToastAndKeepsSheet()
    {
        QFETCH(bool, editing);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, toast);
        m_albums = Json::array({album(1, "Annual Day", "Evening", picture("a.png"), 3)});
        QVERIFY(openGallery("admin"));
        f.backend->on(editing ? "PUT" : "POST", editing ? kAlbums + QStringLiteral("/1") : kAlbums,
                      CannedReply::text(reply, status, "application/json"));
        if (editing)
            clickAlbumPart(0, true);
        else
            click(f.find<QToolButton>(QStringLiteral("addAlbumButton")));
        QTRY_VERIFY(sheet());
        typeInto(sheet()->titleField(), QStringLiteral("Annual Day 2026"));
        click(sheet()->saveButton());
        QTRY_COMPARE(toastText(), toast);
        QVERIFY(sheet());
        // The button has to come back and the typed title has to stay, so that the user can try
        // again without starting over.
        QTRY_VERIFY(sheet()->saveButton()->isEnabled());
        QCOMPARE(sheet()->titleField()->text(), QStringLiteral("Annual Day 2026"));
        // Editing leaves just the first load, because the PUT goes to another path. Creating
        // counts that load and the refused POST.
        QCOMPARE(f.requestsTo(kAlbums), editing ? 1 : 2); // no reload
    }

    // ---- Delete ---------------------------------------------------------------------------

    void deleteAfterConfirmation()
    {
        m_albums = Json::array({album(1, "Annual Day", "", picture("a.png"), 3), album(2, "Science Fair", "", picture("b.png"), 1)});
        QVERIFY(openGallery("super_admin"));
        const QString path = kAlbums + QStringLiteral("/2");
        f.backend->on("DELETE", path, CannedReply::json(envelope(nullptr)));
        Dialogs::preload(Dialogs::Answer::no());
        clickAlbumPart(1, false);
        // The queued answer is used up, so the question was asked and answered with no. Only then
        // does the missing DELETE mean anything.
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        QCOMPARE(Dialogs::asked().last().title, QStringLiteral("Delete Album?"));
        QCOMPARE(Dialogs::asked().last().text, QStringLiteral("All photos in this album will also be deleted."));
        QVERIFY(!lastWith("DELETE", path));
        Dialogs::preload(Dialogs::Answer::yes());
        clickAlbumPart(1, false);
        QTRY_VERIFY(lastWith("DELETE", path));
        // The data still holds both albums, so the reload is recognised by its request and not by
        // a card going away.
        QTRY_COMPARE(f.requestsTo(kAlbums), 2); // reloaded
        QVERIFY(toastText().isEmpty());
    }

    // The refusal carries no message, so the screen's own text is shown. The count of one
    // afterwards shows that a failed delete does not load the list again.
    void failedDeleteShowsToast()
    {
        m_albums = Json::array({album(1, "Annual Day", "", picture("a.png"), 3)});
        QVERIFY(openGallery("admin"));
        f.backend->on("DELETE", kAlbums + QStringLiteral("/1"), CannedReply::json(Json::object(), 500));
        Dialogs::preload(Dialogs::Answer::yes());
        clickAlbumPart(0, false);
        QTRY_COMPARE(toastText(), QStringLiteral("Unable to delete category"));
        QCOMPARE(f.requestsTo(kAlbums), 1);
    }

    // A parent sees the cards without buttons: where a manager's edit button is, the card opens.
    void parentBrowsesWithoutManagerControls()
    {
        m_albums = Json::array({album(1, "Annual Day", "Evening", picture("a.png"), 3)});
        m_photos["1"] = Json::array({Json{{"id", 5}, {"title", "Choir"}, {"image_url", ss(picture("a.png"))}}});
        QVERIFY(openGallery("parent"));
        QVERIFY(!f.find<QToolButton>(QStringLiteral("addAlbumButton")));
        // Clicks the very point where a manager would find the edit button. For a parent it is an
        // ordinary part of the card.
        clickAlbumPart(0, true);
        QTRY_VERIFY(qobject_cast<AlbumDetailScreen *>(f.navigator->currentPage()));
        QVERIFY(!sheet());
        auto *page = qobject_cast<AlbumDetailScreen *>(f.navigator->currentPage());
        QVERIFY(!page->isManager());
        QVERIFY(!f.find<QToolButton>(QStringLiteral("uploadPhotoButton")));
        QTRY_COMPARE(page->photos()->rowCount(), 1);
        // The corner of the tile opens the viewer rather than deleting.
        const QRect tile = page->grid()->tileRect(0);
        QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, PhotoTileDelegate::deleteRect(tile).center());
        QTRY_VERIFY(qobject_cast<GalleryImageDetail *>(f.navigator->currentPage()));
        QVERIFY(Dialogs::asked().isEmpty());
    }

    // ---- The album page -------------------------------------------------------------------

    void albumPageLayout_data()
    {
        // The widths lie on both sides of the breakpoints at 480 and 700. A description made of
        // blanks counts as none, so that page starts at 8 just like the one with an empty text.
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("top");
        QTest::newRow("banner, 479") << "Models made by classes 6 to 8." << 479 << 3 << 116;
        QTest::newRow("banner, 480") << "Models" << 480 << 4 << 116;
        QTest::newRow("no banner, 700") << "   " << 700 << 5 << 8;
        QTest::newRow("no banner, 699") << "" << 699 << 4 << 8;
    }
    // Checks where the tiles begin with a banner and without one. The banner is laid over the
    // space above the tiles, so the grid has to leave room for it.
    void albumPageLayout()
    {
        QFETCH(QString, description);
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, top);
        m_albums = Json::array({album(1, "Science Fair", description, "", 6)});
        Json rows = Json::array();
        // Every other photo has no title, so that titled and untitled tiles share the grid and
        // have to follow the same geometry.
        for (int i = 0; i < 6; ++i)
            rows.push_back(Json{{"id", 10 + i}, {"title", i % 2 ? "" : "Model"}, {"image_url", ss(picture("a.png"))}});
        m_photos["1"] = rows;
        QVERIFY(openGallery("admin", QSize(width, 720)));
        AlbumDetailScreen *page = openAlbumRow(0);
        QVERIFY(page);
        QCOMPARE(f.find<QLabel>(QStringLiteral("appBarTitle"))->text(), QStringLiteral("Science Fair"));
        GalleryGridView *grid = page->grid();
        QTRY_COMPARE(grid->shape().columns, columns);
        QCOMPARE(grid->viewport()->mapTo(grid, grid->tileRect(0).topLeft()), QPoint(8, top));
        QCOMPARE(grid->tileSize().width(), grid->tileSize().height());
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1. A tile 110
        // wide that starts at 0 has its right at 109; the next one starts at 118, and 118 - 109 -
        // 1 is the gap of 8.
        QCOMPARE(grid->tileRect(1).left() - grid->tileRect(0).right() - 1, gallery::kPhotoGap);
        // A top of 116 occurs just in the rows with a banner, so it also tells whether one is
        // expected.
        QCOMPARE(page->banner() != nullptr, top == 116);
        if (page->banner()) {
            QVERIFY(page->banner()->isVisible());
            QCOMPARE(page->banner()->geometry().topLeft(), QPoint(8, 8));
            // The banner has to end before the first row of tiles, which begins at 116.
            QVERIFY(page->banner()->geometry().bottom() < 116);
            QCOMPARE(page->banner()->label()->text(), description.trimmed());
        }
    }

    // Takes one album without photos and one whose list fails. Both are opened from the same
    // gallery, so the way back between them is checked as well.
    void albumPageStates()
    {
        m_albums = Json::array({album(1, "Sports Week", "Heats and finals", "", 0), album(2, "Nature Walk", "", "", 0)});
        // This already affects the gallery, which asks for the album's photos to find a cover.
        // That failure must leave the card usable, or the album could not be opened below.
        m_failingPhotos.insert(QStringLiteral("2"));
        QVERIFY(openGallery("admin"));
        // Without photos: the banner above "No photos in this album".
        AlbumDetailScreen *page = openAlbumRow(0);
        QVERIFY(page);
        QCOMPARE(page->page()->state(), LoadingPage::State::empty);
        auto *empty = f.find<QWidget>(QStringLiteral("albumEmpty"));
        QVERIFY(empty->isVisible());
        // The grid is not shown in this state, so the empty page has a banner of its own.
        QVERIFY(empty->findChild<AlbumDescriptionBanner *>());
        QCOMPARE(f.find<QLabel>(QStringLiteral("albumEmptyText"))->text(), QStringLiteral("No photos in this album"));
        f.navigator->pop();
        QTRY_VERIFY(qobject_cast<GalleryScreen *>(f.navigator->currentPage()));
        QCOMPARE(f.requestsTo(kAlbums), 1); // returning does not reload
        // A failed load: only "No data available", no button.
        page = openAlbumRow(1);
        QVERIFY(page);
        QCOMPARE(page->page()->state(), LoadingPage::State::failed);
        auto *failed = f.find<QLabel>(QStringLiteral("albumFailed"));
        QVERIFY(failed && failed->isVisible());
        QCOMPARE(failed->text(), QStringLiteral("No data available"));
        // Looks through everything beside the label, so a retry button added next to it would be
        // noticed.
        QVERIFY(failed->parentWidget()->findChildren<QPushButton *>().isEmpty());
    }

    // ---- Upload ---------------------------------------------------------------------------

    void closingPhotoDetailsUploadsNothing()
    {
        // The album starts without photos or a cover, so its page opens empty and the upload
        // button is the way to add the first photo.
        m_albums = Json::array({album(1, "Annual Day", "", "", 0)});
        QVERIFY(openGallery("admin"));
        AlbumDetailScreen *page = openAlbumRow(0);
        QVERIFY(page);
        Dialogs::preload(Dialogs::Answer::file(writePicture(QStringLiteral("stage.png"))));
        click(f.find<QToolButton>(QStringLiteral("uploadPhotoButton")));
        QTRY_VERIFY(f.find<PhotoDetailsSheet>(QStringLiteral("photoDetailsSheet")));
        QCOMPARE(f.find<QLabel>(QStringLiteral("photoDetailsHeading"))->text(), QStringLiteral("Photo Details"));
        typeInto(f.field(QStringLiteral("photoTitleField")), QStringLiteral("Choir"));
        // Closes the sheet with a file picked and a title typed, the point where an upload would
        // have all it needs.
        click(f.find<QToolButton>(QStringLiteral("photoDetailsClose")));
        QTRY_VERIFY(!f.find<PhotoDetailsSheet>(QStringLiteral("photoDetailsSheet")));
        // Waits for traffic to end, so that an upload started by mistake would be counted.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(kUpload), 0);
        QVERIFY(!f.find<QWidget>(QStringLiteral("uploadProgressDialog")));
        // A cancelled pick asks nothing further; the next upload can start.
        Dialogs::preload(Dialogs::Answer::cancel());
        click(f.find<QToolButton>(QStringLiteral("uploadPhotoButton")));
        // The second question was really asked, so closing the sheet earlier did not leave the
        // page believing that an upload was still running.
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        QVERIFY(!f.find<PhotoDetailsSheet>(QStringLiteral("photoDetailsSheet")));
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(kUpload), 0);
    }

    // The first photo of an album without a cover becomes its cover on the grid; an album with a
    // cover keeps it. The title goes out as typed and trimmed, an empty one as an empty field.
    void uploadSetsCoverOnce_data()
    {
        QTest::addColumn<QString>("cover");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::newRow("no cover, titled") << "" << "  Prize giving " << "Prize giving";
        QTest::newRow("no cover, empty title") << "" << "" << "";
        QTest::newRow("cover kept") << "c.png" << "Lanterns" << "Lanterns";
    }
    // Follows a cover from the upload's reply to the album's record and on to the card in the
    // grid. The backend holds its answer back, so the progress dialog can be examined in the
    // meantime.
    void uploadSetsCoverOnce()
    {
        QFETCH(QString, cover);
        QFETCH(QString, typed);
        QFETCH(QString, title);
        m_albums = Json::array({album(7, "Annual Day", "Evening", cover.isEmpty() ? QString() : picture(cover), 0)});
        GalleryScreen *screen = openGallery("admin");
        QVERIFY(screen);
        // Taken from the grid before the album is opened. Comparing it with the page's album shows
        // that both hold one record and not two equal copies, which is what carries the new cover
        // back to the card.
        const auto shared = screen->albums()->album(0);
        AlbumDetailScreen *page = openAlbumRow(0);
        QVERIFY(page);
        QCOMPARE(page->album(), shared); // the very record of the card
        // The number differs by row: an album without a cover has already had its photos asked for
        // once by the gallery. The reload is therefore counted from here and not from zero.
        const int loads = f.requestsTo(kPhotos);

        // The photo is not added to the data, so the reload still returns an empty list. The new
        // cover can come only from the image_url in this reply.
        CannedReply created = CannedReply::json(envelope(Json{{"id", 40}, {"image_url", ss(picture("new.png"))}}), 201);
        created.held = true;
        f.backend->on("POST", kUpload, created);
        Dialogs::preload(Dialogs::Answer::file(writePicture(QStringLiteral("prize.png"))));
        click(f.find<QToolButton>(QStringLiteral("uploadPhotoButton")));
        QTRY_VERIFY(f.find<PhotoDetailsSheet>(QStringLiteral("photoDetailsSheet")));
        if (!typed.isEmpty())
            typeInto(f.field(QStringLiteral("photoTitleField")), typed);
        click(f.find<QPushButton>(QStringLiteral("photoUploadButton")));
        QTRY_VERIFY(lastWith("POST", kUpload));
        // The progress dialog is up while the photo goes out.
        QVERIFY(f.find<QWidget>(QStringLiteral("uploadProgressDialog")));
        bool titled = false;
        for (QLabel *l : f.navigator->findChildren<QLabel *>())
            titled = titled || l->text() == QLatin1String("Uploading Photo");
        QVERIFY(titled);
        // A copy of the body, which stays good while more requests are recorded.
        const QByteArray form = lastWith("POST", kUpload)->body;
        // In a multipart form a blank line separates a field's header from its value, and a line
        // break ends the value. Looking for both around the 7 means that 70 would not match.
        QVERIFY(form.contains("name=\"category_id\"\r\n\r\n7\r\n"));
        // With an empty title this looks for a field with nothing between the blank line and the
        // closing line break, so a form that leaves the field out fails.
        QVERIFY2(form.contains("name=\"title\"\r\n\r\n" + title.toUtf8() + "\r\n"), form.left(400).constData());
        QVERIFY(form.contains("name=\"image\"; filename=\"prize.png\""));
        QVERIFY(form.indexOf("name=\"category_id\"") < form.indexOf("name=\"title\""));
        f.backend->releaseHeld();
        QTRY_VERIFY(!f.find<QWidget>(QStringLiteral("uploadProgressDialog")));
        QTRY_COMPARE(f.requestsTo(kPhotos), loads + 1); // reloaded
        QVERIFY(toastText().isEmpty());
        // An album that had a cover keeps its own, although the reply names another picture.
        const QString expected = cover.isEmpty() ? picture(QStringLiteral("new.png")) : picture(cover);
        QCOMPARE(gallery::coverImage(*page->album()), expected);
        // Back on the grid, without a reload, the card holds the cover.
        f.navigator->pop();
        QTRY_VERIFY(qobject_cast<GalleryScreen *>(f.navigator->currentPage()));
        QCOMPARE(gallery::coverImage(*screen->albums()->album(0)), expected);
        // Still just the first load, so the card got its cover through the shared record.
        QCOMPARE(f.requestsTo(kAlbums), 1);
    }

    // The second row has status 200 but success false. It has to count as a failure, so the status
    // alone does not decide.
    void failedUploadShowsToast_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("toast");
        QTest::newRow("refused with message") << 422 << QByteArray(R"({"success":false,"message":"The image must be a picture."})")
                                              << "The image must be a picture.";
        QTest::newRow("refused without message") << 200 << QByteArray(R"({"success":false})") << "Upload failed";
    }
    void failedUploadShowsToast()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, toast);
        m_albums = Json::array({album(1, "Annual Day", "", "", 0)});
        QVERIFY(openGallery("admin"));
        AlbumDetailScreen *page = openAlbumRow(0);
        QVERIFY(page);
        f.backend->on("POST", kUpload, CannedReply::text(reply, status, "application/json"));
        const int loads = f.requestsTo(kPhotos);
        Dialogs::preload(Dialogs::Answer::file(writePicture(QStringLiteral("stage.png"))));
        click(f.find<QToolButton>(QStringLiteral("uploadPhotoButton")));
        QTRY_VERIFY(f.find<PhotoDetailsSheet>(QStringLiteral("photoDetailsSheet")));
        click(f.find<QPushButton>(QStringLiteral("photoUploadButton")));
        QTRY_COMPARE(toastText(), toast);
        QTRY_VERIFY(!f.find<QWidget>(QStringLiteral("uploadProgressDialog")));
        // A reload might start after the toast, so traffic has to end before the requests are
        // counted.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(kPhotos), loads);
        // A refused upload must leave the shared record alone, or the card would show a photo that
        // does not exist.
        QVERIFY(gallery::coverImage(*page->album()).isEmpty());
    }

    // Tries the same photo three times: the user says no, the backend refuses, and then it works.
    // The first two must leave both tiles in place, because the third looks for the photo in the
    // same row.
    void deletePhotoAfterConfirmation()
    {
        m_albums = Json::array({album(1, "Annual Day", "", "", 2)});
        m_photos["1"] = Json::array({Json{{"id", 5}, {"title", "Choir"}, {"image_url", ss(picture("a.png"))}},
                                     Json{{"id", 6}, {"image_url", ss(picture("b.png"))}}});
        QVERIFY(openGallery("admin"));
        AlbumDetailScreen *page = openAlbumRow(0);
        QVERIFY(page);
        QCOMPARE(page->photos()->rowCount(), 2);
        const int loads = f.requestsTo(kPhotos);
        // Registered before the user's no, so even a DELETE sent by mistake would get an answer
        // and be recorded.
        f.backend->on("DELETE", QStringLiteral("/api/gallery/6"), CannedReply::json(Json::object(), 500));
        // Asks for the tile's rectangle on each call, because the layout may have changed since
        // the last one.
        const auto deleteTile = [page](int row) {
            const QRect tile = page->grid()->tileRect(row);
            QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, PhotoTileDelegate::deleteRect(tile).center());
        };
        Dialogs::preload(Dialogs::Answer::no());
        deleteTile(1);
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        QCOMPARE(Dialogs::asked().last().title, QStringLiteral("Delete Photo?"));
        QVERIFY(!lastWith("DELETE", QStringLiteral("/api/gallery/6")));
        Dialogs::preload(Dialogs::Answer::yes());
        deleteTile(1);
        QTRY_COMPARE(toastText(), QStringLiteral("Unable to delete gallery item"));
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(kPhotos), loads);
        f.backend->on("DELETE", QStringLiteral("/api/gallery/6"), CannedReply::json(envelope(nullptr)));
        // Has to happen before the next click. The page reloads its list after a successful
        // delete, and with the old data the photo would come straight back.
        m_photos["1"].erase(1);
        Dialogs::preload(Dialogs::Answer::yes());
        deleteTile(1);
        QTRY_COMPARE(f.requestsTo(kPhotos), loads + 1);
        QTRY_COMPARE(page->photos()->rowCount(), 1);
    }

    // A deleted photo that was its album's cover does not stay on the gallery's card: the next
    // photo becomes the cover, or none is left; deleting another photo keeps the cover.
    void deletedCoverPhotoLeavesTheCard_data()
    {
        QTest::addColumn<QStringList>("pictures"); // the album's photos, in order
        QTest::addColumn<int>("deleted");          // the row deleted
        QTest::addColumn<QString>("cover");        // the card's cover afterwards ("" none)
        QTest::newRow("cover deleted, another left") << QStringList{"a.png", "b.png"} << 0 << "b.png";
        QTest::newRow("the only photo deleted") << QStringList{"a.png"} << 0 << "";
        QTest::newRow("another photo deleted") << QStringList{"a.png", "b.png"} << 1 << "a.png";
    }
    // The cover was never sent by the backend but filled in from the first photo, so the card has
    // to be brought up to date on this side when that photo goes.
    void deletedCoverPhotoLeavesTheCard()
    {
        QFETCH(QStringList, pictures);
        QFETCH(int, deleted);
        QFETCH(QString, cover);
        // No cover sent: the gallery shows the first photo as the album's cover.
        m_albums = Json::array({album(1, "Sports Week", "", "", int(pictures.size()))});
        Json photos = Json::array();
        // The ids follow the rows, so deleting row 1 is expected to go to /api/gallery/11.
        for (int i = 0; i < pictures.size(); ++i)
            photos.push_back(Json{{"id", 10 + i}, {"image_url", ss(picture(pictures[i]))}});
        m_photos["1"] = photos;
        GalleryScreen *screen = openGallery("admin");
        QVERIFY(screen);
        // Makes sure that the first photo is the cover to begin with; otherwise an empty cover at
        // the end could simply mean that it was never filled.
        QTRY_COMPARE(gallery::coverImage(*screen->albums()->album(0)), picture(pictures[0]));
        AlbumDetailScreen *page = openAlbumRow(0);
        QVERIFY(page);
        QTRY_COMPARE(page->photos()->rowCount(), int(pictures.size()));
        const QString path = QStringLiteral("/api/gallery/%1").arg(10 + deleted);
        f.backend->on("DELETE", path, CannedReply::json(envelope(nullptr)));
        // Taken out before the click, so that the reload after the delete finds the remaining
        // photos and the next cover can be chosen from them.
        m_photos["1"].erase(deleted);
        Dialogs::preload(Dialogs::Answer::yes());
        const QRect tile = page->grid()->tileRect(deleted);
        QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, PhotoTileDelegate::deleteRect(tile).center());
        QTRY_VERIFY(lastWith("DELETE", path));
        QTRY_COMPARE(page->photos()->rowCount(), int(pictures.size()) - 1);
        f.navigator->pop();
        QTRY_VERIFY(qobject_cast<GalleryScreen *>(f.navigator->currentPage()));
        // With a.png and b.png, deleting row 0 leaves b.png on the card, and deleting row 1 leaves
        // a.png.
        QCOMPARE(gallery::coverImage(*screen->albums()->album(0)), cover.isEmpty() ? QString() : picture(cover));
    }

    // Delete pressed again while a DELETE runs neither asks again nor sends a second request:
    // the tile is drawn faded until the reply; then the photo or album is gone, or, refused, is
    // drawn as before with the failure's toast.
    void deleteOnce_data()
    {
        QTest::addColumn<bool>("album"); // an album on the gallery's grid, else a photo in it
        QTest::addColumn<int>("status");
        QTest::newRow("photo deleted") << false << 200;
        QTest::newRow("photo refused") << false << 500;
        QTest::newRow("album deleted") << true << 200;
        QTest::newRow("album refused") << true << 500;
    }
    // The fetched flag named album hides the helper function of that name inside this method, so
    // the helper is called as ::album.
    void deleteOnce()
    {
        QFETCH(bool, album);
        QFETCH(int, status);
        // No pictures: the tiles keep one look while the test reads them.
        m_albums = Json::array({::album(1, "Annual Day", "", "", 2), ::album(2, "Science Fair", "", "", 0)});
        // The second photo, with id 6, is the one deleted. Without an image_url nothing arrives
        // later to change how a tile looks.
        m_photos["1"] = Json::array({Json{{"id", 5}, {"title", "Choir"}}, Json{{"id", 6}}});
        QVERIFY(openGallery("admin"));
        GalleryGridView *grid = gallery()->grid();
        RecordListModel *photos = nullptr;
        if (!album) {
            AlbumDetailScreen *page = openAlbumRow(0);
            QVERIFY(page);
            grid = page->grid();
            photos = page->photos();
        }
        const QString path = album ? kAlbums + QStringLiteral("/2") : QStringLiteral("/api/gallery/6");
        CannedReply reply = status == 200 ? CannedReply::json(envelope(nullptr)) : CannedReply::json(Json::object(), status);
        // Keeps the DELETE running, so the second press falls within it.
        reply.held = true;
        f.backend->on("DELETE", path, reply);
        // Done in the refused rows as well. No reload should follow a refusal, and if one did, the
        // second tile would be gone and the last picture would not match.
        if (album)
            m_albums.erase(1);
        else
            m_photos["1"].erase(1);
        const QRect tile = grid->tileRect(1);
        const QPoint button = album ? AlbumCardDelegate::deleteRect(tile).center() : PhotoTileDelegate::deleteRect(tile).center();
        // Draws just this tile into an image. The rectangle is copied once, which works because
        // the tiles stay where they are until the reply.
        const auto painted = [grid, tile] { return grid->viewport()->grab(tile).toImage(); };
        const QImage idle = painted();
        // Loads made so far, by the gallery for covers as well as by the page, so the reload later
        // shows as exactly one more.
        const int loads = f.requestsTo(album ? kAlbums : kPhotos);

        Dialogs::preload(Dialogs::Answer::yes());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, button);
        QTRY_VERIFY(lastWith("DELETE", path));
        QTRY_VERIFY(painted() != idle); // faded while it runs
        const int asked = Dialogs::asked().size();
        // A second question would take this answer and lower the number still waiting, so the 1
        // below shows that it was not asked.
        Dialogs::preload(Dialogs::Answer::yes());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, button);
        QVERIFY(f.backend->settle());
        QCOMPARE(Dialogs::asked().size(), asked);
        QCOMPARE(Dialogs::pendingAnswers(), 1);
        QCOMPARE(f.requestsTo(path), 1);

        // The result is the number of answers let go, so 1 also confirms that a single request was
        // waiting.
        QCOMPARE(f.backend->releaseHeld(), 1);
        if (status == 200) {
            QTRY_COMPARE(f.requestsTo(album ? kAlbums : kPhotos), loads + 1);
            QTRY_COMPARE(album ? gallery()->albums()->rowCount() : photos->rowCount(), 1);
        } else {
            QTRY_COMPARE(toastText(), album ? QStringLiteral("Unable to delete category") : QStringLiteral("Unable to delete gallery item"));
            // The tile has to match the picture taken before the first click pixel by pixel, so no
            // trace of the fading may remain.
            QTRY_COMPARE(painted(), idle);
        }
        QCOMPARE(f.requestsTo(path), 1);
    }

    // Upload pressed again while a photo is picked, described or going up starts nothing more.
    void uploadOnce()
    {
        m_albums = Json::array({album(1, "Annual Day", "", "", 0)});
        QVERIFY(openGallery("admin"));
        QVERIFY(openAlbumRow(0));
        CannedReply created = CannedReply::json(envelope(Json{{"id", 40}, {"image_url", ss(picture("new.png"))}}), 201);
        created.held = true;
        f.backend->on("POST", kUpload, created);
        // The same button is pressed at three stages, so it is looked up once while the page stays
        // open.
        auto *upload = f.find<QToolButton>(QStringLiteral("uploadPhotoButton"));
        Dialogs::preload(Dialogs::Answer::file(writePicture(QStringLiteral("stage.png"))));
        click(upload);
        QTRY_VERIFY(f.find<PhotoDetailsSheet>(QStringLiteral("photoDetailsSheet")));
        // Queued so that a second pick would succeed if it were started. That it is still waiting
        // at the end is the proof.
        Dialogs::preload(Dialogs::Answer::file(writePicture(QStringLiteral("other.png"))));
        click(upload);
        click(f.find<QPushButton>(QStringLiteral("photoUploadButton")));
        QTRY_VERIFY(lastWith("POST", kUpload));
        // The sheet has closed by now and the reply is held back, so this press falls into the
        // upload itself.
        click(upload);
        QVERIFY(f.backend->settle());
        QCOMPARE(Dialogs::pendingAnswers(), 1); // the second file was never asked for
        // Counts the sheets themselves: the first has closed, and none of the extra presses has
        // opened another.
        QCOMPARE(f.navigator->findChildren<PhotoDetailsSheet *>().size(), 0);
        f.backend->releaseHeld();
        QTRY_VERIFY(!f.find<QWidget>(QStringLiteral("uploadProgressDialog")));
        // One request after the answer as well, so the ignored presses were not saved up and
        // carried out later.
        QCOMPARE(f.requestsTo(kUpload), 1);
    }

    // ---- The viewer -----------------------------------------------------------------------

    void viewerZoomsPansAndDownloads()
    {
        m_albums = Json::array({album(1, "Annual Day", "", "", 1)});
        // The URL has no host, so the viewer has to resolve it against the backend, and the title
        // is blank, so the heading has to come from the album.
        m_photos["1"] = Json::array({Json{{"id", 5}, {"title", "  "}, {"image_url", "/storage/g/stage.png"}}});
        // Twice as wide as high and larger than the usual test picture, so fitting it has to
        // respect its shape, and a drag has room once it is zoomed in.
        QImage wide(400, 200, QImage::Format_RGB32);
        wide.fill(Qt::darkCyan);
        QByteArray png;
        // The buffer writes into png, whose bytes are both what the backend sends and what the
        // saved file is compared with.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        wide.save(&buffer, "PNG");
        QVERIFY(openGallery("admin"));
        f.backend->on("GET", QStringLiteral("/storage/g/stage.png"), CannedReply::text(png, 200, "image/png"));
        AlbumDetailScreen *page = openAlbumRow(0);
        QVERIFY(page);
        QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, page->grid()->tileRect(0).center());
        QTRY_VERIFY(qobject_cast<GalleryImageDetail *>(f.navigator->currentPage()));
        auto *viewer = qobject_cast<GalleryImageDetail *>(f.navigator->currentPage());
        // A blank title: the album's name heads the page.
        QCOMPARE(viewer->heading(), QStringLiteral("Annual Day"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("appBarTitle"))->text(), QStringLiteral("Annual Day"));
        ZoomPictureView *view = viewer->view();
        QTRY_COMPARE(view->state(), ZoomPictureView::State::shown);
        QCOMPARE(view->zoom(), 1.0);
        // Fitted: the whole picture is inside the view.
        const QRect shown = view->mapFromScene(view->sceneRect()).boundingRect();
        // The rectangle is widened by a pixel on each side, because mapping from the scene rounds
        // to whole pixels.
        QVERIFY(view->viewport()->rect().adjusted(-1, -1, 1, 1).contains(shown));

        // The wheel zooms in around the pointer, up to four times.
        const QPointF at = view->viewport()->rect().center();
        // Sends the event straight to the viewport. One notch of an ordinary wheel is 120, so 480
        // amounts to four notches at once, and a negative delta zooms out.
        auto wheel = [&](int delta) {
            QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &event);
        };
        wheel(480);
        QVERIFY(view->zoom() > 1.5);
        // Far more than is needed to reach the limit, so the exact comparison shows that the zoom
        // stops there and does not overshoot.
        for (int i = 0; i < 10; ++i)
            wheel(480);
        QCOMPARE(view->zoom(), ZoomPictureView::kMaxZoom);
        // A drag pans the picture.
        const QPointF before = view->centre();
        const QPoint from = view->viewport()->rect().center();
        // The drag goes in two moves, so the picture has to follow the whole way and not only the
        // last step.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view->viewport(), from + QPoint(60, 40));
        QTest::mouseMove(view->viewport(), from + QPoint(120, 80));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, from + QPoint(120, 80));
        // The scene point that was in the middle followed the pointer.
        const QPoint moved = view->mapFromScene(before) - from;
        // The old middle has to appear 120 to the right and 80 lower, just as far as the pointer
        // went. Three pixels either way allow for rounding at this zoom.
        QVERIFY2(std::abs(moved.x() - 120) <= 3 && std::abs(moved.y() - 80) <= 3,
                 qPrintable(QStringLiteral("%1,%2").arg(moved.x()).arg(moved.y())));
        // Zooming out stops at the fitted size.
        for (int i = 0; i < 12; ++i)
            wheel(-480);
        // Exactly 1.0 after more steps out than in, so the zoom is held at the fitted size and not
        // merely near it.
        QCOMPARE(view->zoom(), 1.0);

        // Download: saved under the heading's name with the URL's extension, then offered.
        const QString target = AttachmentActions::targetFile(f.backend->origin() + QStringLiteral("/storage/g/stage.png"),
                                                             QStringLiteral("Annual Day"));
        // Left over from an earlier run, the file would make the checks below pass without a
        // download.
        QFile::remove(target);
        QVERIFY(target.endsWith(QStringLiteral("Annual_Day.png")));
        click(f.find<QPushButton>(QStringLiteral("galleryDownloadButton")));
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("fileSavedLater")));
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The same bytes as sent, so the picture is stored as it came and not encoded anew.
        QCOMPARE(saved.readAll(), png);
        click(f.find<QPushButton>(QStringLiteral("fileSavedLater")));
        QTRY_VERIFY(!f.find<QWidget>(QStringLiteral("fileSavedLater")));
        // Removed again so that the check after the failed download does not find this copy.
        QFile::remove(target);

        // A failed download says so; the bar's button runs the same download.
        f.backend->on("GET", QStringLiteral("/storage/g/stage.png"), CannedReply::empty(404));
        click(f.find<QToolButton>(QStringLiteral("downloadImageButton")));
        // Only the start is compared, since the rest depends on the error.
        QTRY_VERIFY(toastText().startsWith(QStringLiteral("Download failed: ")));
        QVERIFY(!QFile::exists(target));
    }

    // Opens the viewer directly with a photo record and no album name. It needs neither the
    // gallery nor an album page, so the usual replies are not installed.
    void viewerShowsBrokenPicture()
    {
        f.auth = f.signedIn(nullptr, false, backendUser("parent"));
        f.backend->on("GET", QStringLiteral("/storage/g/missing.png"), CannedReply::empty(404));
        QVERIFY(f.open(QStringLiteral("/gallery/image"), [] {
            return new GalleryImageDetail(Json{{"title", "Choir"}, {"image_url", "/storage/g/missing.png"}}, QString());
        }));
        auto *viewer = qobject_cast<GalleryImageDetail *>(f.navigator->currentPage());
        QVERIFY(viewer);
        QCOMPARE(viewer->heading(), QStringLiteral("Choir"));
        QTRY_COMPARE(viewer->view()->state(), ZoomPictureView::State::failed);
        // Nothing to zoom.
        viewer->view()->zoomBy(2.0, QPointF(10, 10));
        // A picture that could not be loaded leaves the zoom at its starting value, so a request
        // to double it has no effect.
        QCOMPARE(viewer->view()->zoom(), 1.0);
    }
};

QB_TEST_MAIN(TestGalleryScreen)
#include "test_gallery_screen.moc"
