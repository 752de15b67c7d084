/*
 * Shows the albums as a grid of cards and carries out what a card asks for: open, edit or delete.
 * A load fetches the album rows, fills in blank covers and hands shared records to the model.
 * Those same records go on to the album sheet and the album page, so a change written into one of
 * them is seen by the grid without a fetch. A successful delete starts a new load.
 */
#include "screens/gallery/gallery_screen.h"

#include "context/auth_provider.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/navigator.h"
#include "screens/gallery/album_detail_screen.h"
#include "screens/gallery/gallery_rules.h"
#include "screens/gallery/gallery_sheets.h"
#include "screens/gallery/gallery_views.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/save_routine.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kImageIcon = 0xE981;

// The equal stretches above and below keep the ring in the vertical middle.
QWidget *centredRing()
{
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("galleryLoading"));
    auto *layout = new QVBoxLayout(holder);
    layout->addStretch(1);
    layout->addWidget(new ProgressRing(36, 4), 0, Qt::AlignCenter);
    layout->addStretch(1);
    return holder;
}

// Passed to the grid view as a function, since the shape depends on the width: 350 gives 2 columns
// of height 238, 400 gives 2 of height 266, and 600 gives 3 of height 266.
GridShape albumGrid(int width)
{
    return GridShape{.columns = gallery::albumColumns(width),
                    .padding = gallery::kAlbumPadding,
                    .gap = gallery::kAlbumGap,
                    .tileHeight = gallery::albumCardHeight(width)};
}

} // namespace

// The user's role is read while the page is built and settles three things: the flag given to the
// card delegate, the wording of the empty panel, and whether "Create Album" exists at all, so
// m_add stays null for other users. isManager() reads m_auth, which the initialiser list has set
// by then.
GalleryScreen::GalleryScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api())
{
    setObjectName(QStringLiteral("galleryScreen"));
    m_bar = new TopBar(QStringLiteral("Gallery"), true, {}, this);
    popOnBack(m_bar, this);

    m_albums = new AlbumListModel(this);
    m_grid = new GalleryGridView(&albumGrid);
    m_grid->setObjectName(QStringLiteral("albumGrid"));
    m_delegate = new AlbumCardDelegate(m_grid, isManager());
    m_grid->setItemDelegate(m_delegate);
    m_grid->setModel(m_albums);
    // One routine serves both sides of a delete: deleteAlbum runs its work through it, and the
    // delegate asks it which rows are busy. A change there repaints the grid.
    m_deleting = new RowRoutine(this);
    m_deleting->repaintOnChange(m_grid);
    m_delegate->setBusyRows(m_deleting);
    // Each handler turns the row into its shared record at once. What follows then holds the album
    // itself, not a row number that a reload could give to another album; a row without a record
    // is ignored.
    connect(m_delegate, &AlbumCardDelegate::opened, this, [this](int row) {
        if (auto album = m_albums->album(row))
            launch(openAlbum(album), QStringLiteral("gallery album"));
    });
    connect(m_delegate, &AlbumCardDelegate::editRequested, this, [this](int row) {
        if (auto album = m_albums->album(row))
            createAlbum(album);
    });
    connect(m_delegate, &AlbumCardDelegate::deleteRequested, this, [this](int row) {
        if (auto album = m_albums->album(row))
            launch(deleteAlbum(album), QStringLiteral("gallery album delete"));
    });

    m_page = new LoadingPage(this);
    m_page->setPlaceholder(centredRing());
    m_page->setContent(m_grid);
    auto *empty = new ServerState(QStringLiteral("No Albums"),
                                  isManager() ? QStringLiteral("Create your first album to start uploading photos.")
                                              : QStringLiteral("No photos have been shared yet."),
                                  kImageIcon, [this] { reload(); });
    empty->setObjectName(QStringLiteral("galleryEmpty"));
    m_page->setEmptyPanel(empty);
    m_page->setFailurePanel(noDataPanel(QStringLiteral("galleryFailed"), kImageIcon));
    // The first callback starts the fetch with the token of that moment, so a later reload uses
    // the current one. The second moves the records into the model and reports whether there are
    // any.
    m_page->setLoad<std::vector<std::shared_ptr<Json>>>(
        [this] { return loadAlbums(m_api, m_auth->accessToken().value_or(QString())); },
        [this](std::vector<std::shared_ptr<Json>> &albums) {
            m_albums->setAlbums(std::move(albums));
            return m_albums->rowCount() > 0;
        });

    if (isManager()) {
        m_add = new QAction(QStringLiteral("Create Album"), this);
        m_add->setObjectName(QStringLiteral("addAlbum"));
        connect(m_add, &QAction::triggered, this, [this] { createAlbum(); });
        m_bar->addAction(m_add, QStringLiteral("folder-plus"));
    }
    m_bar->addAction(m_page->refreshAction(), QStringLiteral("refresh-cw"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_page, 1);
    // The first load comes last, when the panels, the loader and the layout are in place.
    m_page->load();
}

GalleryScreen::~GalleryScreen() = default;

bool GalleryScreen::isManager() const
{
    return gallery::isManager(m_auth->user());
}

void GalleryScreen::reload()
{
    m_page->load();
}

// Works in two passes: the first copies each row into a shared record and starts a photo fetch
// where the cover is blank, the second awaits those fetches and writes the covers. The records are
// returned only after the last fetch has ended, so the grid gets them with their covers settled.
QCoro::Task<std::vector<std::shared_ptr<Json>>> GalleryScreen::loadAlbums(std::shared_ptr<SchoolApiService> api, QString token)
{
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login"));
    const JsonList rows = co_await api->getGalleryCategories(token);
    std::vector<std::shared_ptr<Json>> albums;
    albums.reserve(rows.size());
    // The photo fetches for blank covers all start before the first is awaited.
    std::vector<std::pair<size_t, QCoro::Task<JsonList>>> fetches;
    // Each fetch is stored with the index of its album because not every album has one: if only
    // the first and third covers are blank, the pairs carry 0 and 2. An album without an id is
    // left out, as its photos cannot be asked for.
    for (const Json &row : rows) {
        albums.push_back(std::make_shared<Json>(row));
        const QString id = json::idText(row);
        if (gallery::coverImage(row).isEmpty() && !id.isEmpty())
            fetches.emplace_back(albums.size() - 1, api->getGalleryItems(token, id));
    }
    // The fetches are already under way, so awaiting them in turn takes about as long as the
    // slowest, not the sum of them all. The try stands inside the loop so that one failure does
    // not end the wait for the others.
    for (auto &[index, fetch] : fetches) {
        try {
            const JsonList photos = co_await std::move(fetch);
            if (photos.empty())
                continue;
            // Only the first photo is considered; if its location is blank, the cover stays blank
            // even when later photos have one.
            const QString first = gallery::photoUrl(photos.front()).trimmed();
            if (!first.isEmpty())
                (*albums[index])["cover_image"] = ss(first);
        } catch (...) {
            // The album keeps its blank cover.
        }
    }
    co_return albums;
}

// Without a token no sheet opens. The sheet keeps the token it is given here and uses it for its
// request.
void GalleryScreen::createAlbum(std::shared_ptr<Json> album)
{
    const QString token = m_auth->accessToken().value_or(QString());
    if (token.isEmpty())
        return;
    AlbumSheet::open(this, std::move(album), token);
}

QCoro::Task<> GalleryScreen::deleteAlbum(std::shared_ptr<Json> album)
{
    const QString token = m_auth->accessToken().value_or(QString());
    const QString id = json::idText(*album);
    if (token.isEmpty())
        co_return;
    // The confirmation is part of the work, so the question is asked within the routine's run for
    // this album's id. The lambda holds copies of the service, token and id and does not refer to
    // the screen.
    const auto work = [api = m_api, token, id] {
        return confirmThen(Confirmation{.title = QStringLiteral("Delete Album?"),
                                        .text = QStringLiteral("All photos in this album will also be deleted.")},
                           [api, token, id] { return api->deleteGalleryCategory(token, id); });
    };
    // An empty result and false both leave the grid as it is; only true reloads it.
    const std::optional<bool> deleted = co_await m_deleting->runFor(id, work);
    if (deleted && *deleted)
        reload();
}

QCoro::Task<> GalleryScreen::openAlbum(std::shared_ptr<Json> album)
{
    Navigator *nav = Navigator::instance();
    if (!nav)
        co_return;
    // Taken before the wait, because the screen may be destroyed while the album page is open; the
    // grid is touched afterwards only if the guard still holds.
    auto self = guard(this);
    co_await nav->pushWidget(new AlbumDetailScreen(*m_auth, std::move(album)), QStringLiteral("/gallery/album"));
    // Back on the grid: no reload, but a cover set on the album page shows now.
    if (self)
        m_grid->viewport()->update();
}

} // namespace qb
