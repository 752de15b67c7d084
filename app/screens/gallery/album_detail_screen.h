#pragma once
// The page of one album: the description banner over a grid of the album's photos. Admins,
// receptionists and super admins upload photos (with an optional title each) and delete them.
// A photo opens GalleryImageDetail, the full-page viewer with zoom, pan and download.
//
// The page holds the very album record the gallery's card shows: the first photo uploaded into
// an album without a cover becomes its cover there as well.

#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QPushButton;

namespace qb {

class RowRoutine;
class SaveRoutine;


class AuthProvider;
class ElidedLabel;
class GalleryGridView;
class LoadingPage;
class PhotoTileDelegate;
class RecordListModel;
class SchoolApiService;
class TopBar;
class UploadFilePreparer;
class ZoomPictureView;

// The description card that lies over the top of the photo grid.
class AlbumDescriptionBanner : public QFrame
{
    Q_OBJECT
public:
    explicit AlbumDescriptionBanner(const QString &description, QWidget *parent = nullptr);
    ElidedLabel *label() const { return m_label; }

private:
    ElidedLabel *m_label;
};

class AlbumDetailScreen : public QWidget
{
    Q_OBJECT
public:
    AlbumDetailScreen(AuthProvider &auth, std::shared_ptr<Json> album, QWidget *parent = nullptr);
    ~AlbumDetailScreen() override;

    void reload();
    bool isManager() const;
    const std::shared_ptr<Json> &album() const { return m_album; }
    LoadingPage *page() const { return m_page; }
    GalleryGridView *grid() const { return m_grid; }
    RecordListModel *photos() const { return m_photos; }
    // The banner over the grid, or nullptr when the album has no description.
    AlbumDescriptionBanner *banner() const { return m_banner; }

    // Picks, describes and uploads one photo.
    QCoro::Task<> uploadImage();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<JsonList> load();
    // The pick, the details and the upload, in one run; true when the photo went up.
    QCoro::Task<bool> pickAndUpload(QString token);
    QCoro::Task<> deletePhoto(Json photo);
    QCoro::Task<> openPhoto(Json photo);
    void placeBanner();

    AuthProvider *m_auth;
    std::shared_ptr<Json> m_album;
    std::shared_ptr<SchoolApiService> m_api; // the session's
    std::unique_ptr<UploadFilePreparer> m_preparer;
    TopBar *m_bar = nullptr;
    QAction *m_upload = nullptr;
    LoadingPage *m_page = nullptr;
    QWidget *m_content = nullptr;
    GalleryGridView *m_grid = nullptr;
    RecordListModel *m_photos = nullptr;
    PhotoTileDelegate *m_delegate = nullptr;
    AlbumDescriptionBanner *m_banner = nullptr;
    SaveRoutine *m_uploading = nullptr;
    RowRoutine *m_deleting = nullptr; // the photos being deleted
};

// The full-page viewer of one photo on black: the heading (the photo's title, else the album's
// name, else "Gallery Image"), the picture fitted and zoomable, and "Download" in the bar and
// at the bottom. A download is saved under the heading's name, the URL's extension added.
class GalleryImageDetail : public QWidget
{
    Q_OBJECT
public:
    GalleryImageDetail(Json photo, QString albumName, QWidget *parent = nullptr);
    ~GalleryImageDetail() override;

    QString heading() const { return m_heading; }
    ZoomPictureView *view() const { return m_view; }

    // Saves the picture under the heading's name; a failure shows "Download failed: <error>".
    QCoro::Task<> download();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void startPicture();

    Json m_photo;
    QString m_heading;
    ZoomPictureView *m_view = nullptr;
    QPushButton *m_download = nullptr;
    SaveRoutine *m_downloading = nullptr;
};

} // namespace qb
