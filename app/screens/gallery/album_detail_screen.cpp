/*
 * Shows an album's photos as a grid under an optional description banner, and a single photo on a
 * black page with zoom and download. The grid page loads its rows through a LoadingPage into a
 * list model that the delegate paints; clicks come back from the delegate as row numbers and are
 * turned into records before a task starts. Upload and delete end in a reload instead of editing
 * the model. Both also keep the cover in the album record up to date, which is shared with the
 * caller, so they write to it in place. Tasks that outlast a dialog or a request work on copies or
 * check that the page still exists.
 */
#include "screens/gallery/album_detail_screen.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/gallery/gallery_rules.h"
#include "screens/gallery/gallery_sheets.h"
#include "screens/gallery/gallery_views.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/list_top.h"
#include "widgets/loading_page.h"
#include "widgets/network_image.h"
#include "widgets/progress_ring.h"
#include "widgets/record_list_model.h"
#include "widgets/save_routine.h"
#include "widgets/top_bar.h"
#include "widgets/upload_file_preparer.h"
#include "widgets/upload_progress_dialog.h"
#include "widgets/card_shadow.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace qb {

namespace {

QWidget *centredRing()
{
    // The ring keeps its own size between two equal stretches, which hold it in the middle at any
    // page height.
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("albumLoading"));
    auto *layout = new QVBoxLayout(holder);
    layout->addStretch(1);
    layout->addWidget(new ProgressRing(36, 4), 0, Qt::AlignCenter);
    layout->addStretch(1);
    return holder;
}

QLabel *centredText(const QString &text, const QString &name)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setProperty("secondary", true);
    setTextStyle(label, Type::bodyMedium);
    return label;
}

} // namespace

// ==== AlbumDescriptionBanner ==================================================================

AlbumDescriptionBanner::AlbumDescriptionBanner(const QString &description, QWidget *parent) : QFrame(parent)
{
    // The style rule below selects by this name, so that it does not reach child widgets; change
    // both together.
    setObjectName(QStringLiteral("albumDescriptionBanner"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QFrame#albumDescriptionBanner { background: %1; border-radius: %2px; }")
                      .arg(cssColor(Palette::card.pick()))
                      .arg(Corner::field));
    setGraphicsEffect(new CardShadowEffect(12, QPointF(0, 2), withOpacity(Palette::shadow.pick(), 0.10), Corner::field, this));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    m_label = new ElidedLabel(description, this);
    m_label->setObjectName(QStringLiteral("albumDescriptionText"));
    m_label->setMaxLines(4);
    m_label->setLineHeight(1.35);
    m_label->setFont(TextStyle{12, 600, {}}.font());
    m_label->setColor(Palette::primaryText.pick());
    layout->addWidget(m_label);
}

// ==== AlbumDetailScreen =======================================================================

AlbumDetailScreen::AlbumDetailScreen(AuthProvider &auth, std::shared_ptr<Json> album, QWidget *parent)
    : QWidget(parent)
    , m_auth(&auth)
    , m_album(album ? std::move(album) : std::make_shared<Json>(Json::object()))
    , m_api(auth.api())
    , m_preparer(std::make_unique<UploadFilePreparer>())
{
    // The album record is never null from here on: a missing one was replaced by an empty object,
    // so the methods can dereference it without a test.
    setObjectName(QStringLiteral("albumDetailScreen"));
    m_bar = new TopBar(gallery::albumPageTitle(*m_album), true, {}, this);
    popOnBack(m_bar, this);

    const QString description = gallery::albumDescription(*m_album);
    // This one flag decides the grid's top padding, the overlaid banner and the banner of the
    // empty page, which therefore agree. The description is read once; a later change to the
    // record does not show here.
    const bool withBanner = !description.isEmpty();

    m_photos = new RecordListModel(this);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("albumContent"));
    // The shape is worked out from the width given. With a banner, the larger top padding keeps
    // the first row of photos clear of it, since the banner lies over the grid and takes no space
    // in a layout.
    m_grid = new GalleryGridView(
        [withBanner](int width) {
            return GridShape{.columns = gallery::photoColumns(width),
                            .padding = gallery::kPhotoPadding,
                            .gap = gallery::kPhotoGap,
                            .tileHeight = 0,
                            .topPadding = withBanner ? gallery::kBannerTop : gallery::kPhotoPadding};
        },
        m_content);
    m_grid->setObjectName(QStringLiteral("photoGrid"));
    m_delegate = new PhotoTileDelegate(m_grid, isManager());
    m_grid->setItemDelegate(m_delegate);
    m_grid->setModel(m_photos);
    m_deleting = new RowRoutine(this);
    m_deleting->repaintOnChange(m_grid);
    m_delegate->setBusyRows(m_deleting);
    m_uploading = new SaveRoutine(this);
    // The row is tested against the model before use. The task takes its record by value, so a
    // reload that replaces the rows does not change the photo it works on.
    connect(m_delegate, &PhotoTileDelegate::opened, this, [this](int row) {
        if (row >= 0 && row < m_photos->rowCount())
            launch(openPhoto(m_photos->record(row)), QStringLiteral("gallery photo"));
    });
    connect(m_delegate, &PhotoTileDelegate::deleteRequested, this, [this](int row) {
        if (row >= 0 && row < m_photos->rowCount())
            launch(deletePhoto(m_photos->record(row)), QStringLiteral("gallery photo delete"));
    });
    // It has no layout to place it; placeBanner sets its geometry and skips it when the album has
    // no description.
    if (withBanner)
        m_banner = new AlbumDescriptionBanner(description, m_content);

    // The page when the album has no photos: the banner above the centred text.
    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("albumEmpty"));
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(8, 8, 8, 8);
    // A second banner is needed because a widget has one parent, and the first belongs to the
    // content that holds the grid.
    if (withBanner)
        emptyColumn->addWidget(new AlbumDescriptionBanner(description, empty));
    emptyColumn->addWidget(centredText(QStringLiteral("No photos in this album"), QStringLiteral("albumEmptyText")), 1);

    m_page = new LoadingPage(this);
    m_page->setPlaceholder(centredRing());
    m_page->setContent(m_content);
    m_page->setEmptyPanel(empty);
    // The message and the retry function are both ignored; trying again is left to the refresh
    // action in the bar.
    m_page->setFailurePanel([](const QString &, std::function<void()>) -> QWidget * {
        return centredText(QStringLiteral("No data available"), QStringLiteral("albumFailed"));
    });
    m_page->setLoad<JsonList>([this] { return load(); },
                              [this](JsonList &rows) {
                                  // The images of the previous rows are dropped before the new
                                  // rows arrive. The returned value tells the page whether there
                                  // is something to show: with no rows the empty panel takes over.
                                  m_delegate->images()->reset();
                                  m_photos->setRecords(std::move(rows));
                                  return m_photos->rowCount() > 0;
                              });

    if (isManager()) {
        m_upload = new QAction(QStringLiteral("Upload Photo"), this);
        m_upload->setObjectName(QStringLiteral("uploadPhoto"));
        connect(m_upload, &QAction::triggered, this, [this] { launch(uploadImage(), QStringLiteral("gallery upload")); });
        m_bar->addAction(m_upload, QStringLiteral("upload"));
    }
    m_bar->addAction(m_page->refreshAction(), QStringLiteral("refresh-cw"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_page, 1);
    // The content can change size at another moment than this page does, so its resize events are
    // watched as well; without this the grid could keep an old geometry.
    m_content->installEventFilter(this);
    // Loading comes last, once the content, the panels and the load function are in place.
    m_page->load();
}

AlbumDetailScreen::~AlbumDetailScreen() = default;

bool AlbumDetailScreen::isManager() const
{
    return gallery::isManager(m_auth->user());
}

void AlbumDetailScreen::reload()
{
    m_page->load();
}

QCoro::Task<JsonList> AlbumDetailScreen::load()
{
    const QString token = m_auth->accessToken().value_or(QString());
    // This throws instead of returning no rows, because an empty list would be shown as an album
    // without photos.
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login"));
    const QString id = json::idText(*m_album);
    co_return co_await m_api->getGalleryItems(token, id);
}

void AlbumDetailScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBanner();
}

bool AlbumDetailScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::Resize)
        placeBanner();
    // The event is passed on, so the content still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void AlbumDetailScreen::placeBanner()
{
    // The grid fills the content; the banner lies over its top, 8 from the edges.
    const QSize area = m_content->size();
    m_grid->setGeometry(QRect(QPoint(0, 0), area));
    if (m_banner) {
        // Eight pixels are left on each side: a content 400 wide gives a banner 384 wide. The
        // lower bound keeps the width positive before the content has a real size.
        const int width = std::max(1, area.width() - 16);
        // The text wraps, so its height depends on the width just worked out; the plain size hint
        // serves only when the layout does not support that.
        const int height = m_banner->layout()->hasHeightForWidth() ? m_banner->layout()->totalHeightForWidth(width)
                                                                    : m_banner->sizeHint().height();
        // The banner starts at 8 and is at most kBannerTop - 12 high, so it ends at least 4 above
        // the first row of photos, however long the description is.
        m_banner->setGeometry(8, 8, width, std::min(height, gallery::kBannerTop - 12));
        m_banner->raise();
    }
}

QCoro::Task<> AlbumDetailScreen::uploadImage()
{
    const QString token = m_auth->accessToken().value_or(QString());
    if (token.isEmpty())
        co_return;
    // One run from the pick to the reply: a second Upload meanwhile does nothing.
    const auto work = [this, token] { return pickAndUpload(token); };
    const std::optional<bool> uploaded = co_await m_uploading->runFor(work);
    // An empty result and a false one, such as a cancelled pick, both leave the page as it is.
    if (uploaded && *uploaded) {
        // The new photo stands at the grid's top: the grid shows it when it comes back.
        showTopAtNextReload(m_grid);
        reload();
    }
}

QCoro::Task<bool> AlbumDetailScreen::pickAndUpload(QString token)
{
    // The page can be closed while the picker or the sheet is open, so the guard is tested after
    // each wait and before the next use of a member.
    auto self = guard(this);
    const auto picked = co_await m_preparer->pickImage();
    if (!self || !picked)
        co_return false;
    const std::optional<QString> title = co_await PhotoDetailsSheet::ask();
    // No title means the sheet was dismissed, which cancels the upload; nothing has been sent yet.
    if (!self || !title)
        co_return false;
    const auto progress = UploadProgressDialog::show(this, picked->shownName, QStringLiteral("Uploading Photo"));
    // Held here: the record (shared with the gallery's card) outlives this page if need be.
    const std::shared_ptr<Json> album = m_album;
    // Held for the same reason as the album. From the upload on, only locals are used, so the rest
    // can finish without the page.
    const std::shared_ptr<SchoolApiService> api = m_api;
    try {
        // Named first: a temporary in a co_await's arguments is destroyed twice by this compiler.
        UploadProgress onProgress = progress->callback();
        const QString id = json::idText(*album);
        const QString path = picked->path;
        const Json created = co_await api->uploadGalleryItem(token, id, path, onProgress, title);
        const QString url = gallery::photoUrl(created).trimmed();
        // The album record is shared with the gallery's card: a first photo becomes its cover.
        if (gallery::coverImage(*album).isEmpty() && !url.isEmpty())
            (*album)["cover_image"] = ss(url);
    } catch (...) {
        // The progress dialog is closed on failure too, and the error then goes on to the caller.
        progress->close();
        throw;
    }
    progress->close();
    co_return true;
}

QCoro::Task<> AlbumDetailScreen::deletePhoto(Json photo)
{
    const QString token = m_auth->accessToken().value_or(QString());
    const QString id = json::idText(photo);
    if (token.isEmpty())
        co_return;
    // The request captures its own copies of the service, token and id, so it does not depend on
    // the page. It is handed to confirmThen as a function, to run after the question.
    const auto work = [api = m_api, token, id] {
        return confirmThen(Confirmation{.title = QStringLiteral("Delete Photo?")},
                           [api, token, id] { return api->deleteGalleryItem(token, id); });
    };
    // Keyed by the photo's id, the same routine that the delegate uses to tell which rows are
    // busy.
    const std::optional<bool> deleted = co_await m_deleting->runFor(id, work);
    if (!deleted || !*deleted)
        co_return;
    // The album record is shared with the gallery's card: a deleted photo does not stay its
    // cover; the next photo shown here takes its place, or none when it was the last.
    const QString url = gallery::photoUrl(photo).trimmed();
    if (!url.isEmpty() && gallery::coverImage(*m_album) == url) {
        QString next;
        // The model still holds the deleted photo, hence the test on its id. With rows A, B and C
        // and the cover A deleted, B becomes the cover, or C when B has no address. If no other
        // photo has one, the cover becomes an empty text.
        for (int row = 0; row < m_photos->rowCount() && next.isEmpty(); ++row) {
            const Json other = m_photos->record(row);
            if (json::idText(other) != id)
                next = gallery::photoUrl(other).trimmed();
        }
        (*m_album)["cover_image"] = ss(next);
    }
    // This has to follow the search for a new cover, which reads the rows as they were before the
    // deletion.
    reload();
}

QCoro::Task<> AlbumDetailScreen::openPhoto(Json photo)
{
    Navigator *nav = Navigator::instance();
    if (!nav)
        co_return;
    // The viewer gets its own photo record and the album's name, not the shared album, so nothing
    // it does changes the cover.
    co_await nav->pushWidget(new GalleryImageDetail(std::move(photo), gallery::albumName(*m_album)),
                             QStringLiteral("/gallery/image"));
}

// ==== GalleryImageDetail ======================================================================

GalleryImageDetail::GalleryImageDetail(Json photo, QString albumName, QWidget *parent)
    : QWidget(parent), m_photo(std::move(photo)), m_heading(gallery::viewerHeading(m_photo, albumName))
{
    // The heading was made from the m_photo member, as the parameter had already been moved from;
    // m_photo must therefore stay declared before m_heading.
    setObjectName(QStringLiteral("galleryImageDetail"));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    auto *bar = new TopBar(m_heading, true, Qt::black, this);
    popOnBack(bar, this);
    auto *downloadAction = new QAction(QStringLiteral("Download"), this);
    downloadAction->setObjectName(QStringLiteral("downloadImage"));
    connect(downloadAction, &QAction::triggered, this, [this] { launch(download(), QStringLiteral("gallery download")); });
    bar->addAction(downloadAction, QStringLiteral("download"));

    m_view = new ZoomPictureView(this);
    m_download = new QPushButton(QStringLiteral("Download"), this);
    m_download->setObjectName(QStringLiteral("galleryDownloadButton"));
    m_download->setMinimumHeight(48);
    setButtonIcon(m_download, QStringLiteral("download"), Palette::onFill.pick(), 18);
    // The bar's action and this button start the same task; download() itself keeps them from
    // running it twice at once.
    connect(m_download, &QPushButton::clicked, this, [this] { launch(download(), QStringLiteral("gallery download")); });
    m_downloading = new SaveRoutine(this);
    m_downloading->setButton(m_download);
    m_downloading->setFailureText([](std::exception_ptr error) {
        try {
            // Rethrowing is how the stored exception's type is found out: an AttachmentError
            // supplies its own text, and anything else is described in general terms.
            std::rethrow_exception(error);
        } catch (const AttachmentError &e) {
            return QStringLiteral("Download failed: ") + e.text();
        } catch (...) {
            return QStringLiteral("Download failed: ") + describeException(error);
        }
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_view, 1);
    auto *bottom = new QVBoxLayout;
    bottom->setContentsMargins(16, 12, 16, 16);
    bottom->addWidget(m_download);
    layout->addLayout(bottom);
    // This comes after the view is created, because a cached picture or an unusable address is
    // shown at once.
    startPicture();
}

GalleryImageDetail::~GalleryImageDetail() = default;

void GalleryImageDetail::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The bottom area takes at most 34 % of the page's height.
    m_download->setMaximumHeight(std::max(1, int(height() * 0.34) - 28));
}

void GalleryImageDetail::startPicture()
{
    const QUrl url(AttachmentActions::resolveUrl(gallery::photoUrl(m_photo)));
    auto &cache = NetworkImageCache::instance();
    // A cached picture needs neither the signals nor a request, so this test comes first.
    if (const auto image = cache.cached(url)) {
        m_view->setImage(*image);
        return;
    }
    // Only web addresses are requested; an empty or other address shows the failed state directly
    // instead of loading without end.
    if (!url.isValid() || !(url.scheme() == u"http" || url.scheme() == u"https")) {
        m_view->setFailed();
        return;
    }
    // The cache is shared, so its signals also report other pictures; the address picks out this
    // one, and the state test ignores a report once the view has settled. Both connections are
    // made before load(), so that a signal sent during that call is not missed.
    connect(&cache, &NetworkImageCache::loaded, this, [this, url](const QUrl &done) {
        if (done != url || m_view->state() != ZoomPictureView::State::loading)
            return;
        // A finished load may still leave nothing in the cache, in which case the view shows the
        // failure.
        if (const auto image = NetworkImageCache::instance().cached(url))
            m_view->setImage(*image);
        else
            m_view->setFailed();
    });
    connect(&cache, &NetworkImageCache::failed, this, [this, url](const QUrl &done) {
        if (done == url && m_view->state() == ZoomPictureView::State::loading)
            m_view->setFailed();
    });
    cache.load(url);
}

QCoro::Task<> GalleryImageDetail::download()
{
    if (m_downloading->isRunning())
        co_return;
    // The page is passed as a QPointer, which becomes null if it is closed during the download;
    // the address and the name are copies for the same reason.
    const auto work = [shown = QPointer<QWidget>(this), url = gallery::photoUrl(m_photo), name = m_heading] {
        return AttachmentActions::downloadAndPrompt(shown, url, name);
    };
    co_await m_downloading->run(work);
}

} // namespace qb
