#pragma once
// The school's photo gallery: the albums as a grid of cards (cover, name, description, photo
// count). Admins, receptionists and super admins create, edit and delete albums in the album
// sheet; a card opens the album's page (album_detail_screen.h) with the very album record the
// card shows.

#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QAction;

namespace qb {

class AlbumCardDelegate;
class AlbumListModel;
class AuthProvider;
class GalleryGridView;
class LoadingPage;
class RowRoutine;
class SchoolApiService;
class TopBar;

class GalleryScreen : public QWidget
{
    Q_OBJECT
public:
    explicit GalleryScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~GalleryScreen() override;

    // The album records of the last load with their covers filled in: when an album's
    // cover is blank, the first photo's image_url (if any) becomes it. A missing token fails
    // with "Please login" and sends nothing; a failed photo fetch leaves that album as it was.
    // The service is held for the whole load, which may outlive the screen.
    static QCoro::Task<std::vector<std::shared_ptr<Json>>> loadAlbums(std::shared_ptr<SchoolApiService> api, QString token);

    // A new load (Refresh, F5, Retry, after a save or delete).
    void reload();
    // The album sheet: with a record it edits that album, without one it creates an album.
    void createAlbum(std::shared_ptr<Json> album = nullptr);

    bool isManager() const;
    LoadingPage *page() const { return m_page; }
    GalleryGridView *grid() const { return m_grid; }
    AlbumListModel *albums() const { return m_albums; }

private:
    QCoro::Task<> deleteAlbum(std::shared_ptr<Json> album);
    QCoro::Task<> openAlbum(std::shared_ptr<Json> album);

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    TopBar *m_bar = nullptr;
    QAction *m_add = nullptr;
    LoadingPage *m_page = nullptr;
    GalleryGridView *m_grid = nullptr;
    AlbumListModel *m_albums = nullptr;
    AlbumCardDelegate *m_delegate = nullptr;
    RowRoutine *m_deleting = nullptr; // the albums being deleted

    friend class AlbumSheet;
};

} // namespace qb
