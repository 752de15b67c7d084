#pragma once
// The painted parts of the gallery: the grid view both pages use (a QListView in icon mode
// whose cells follow the width), the album list model over shared album records, the album
// card and photo tile delegates, and the zoomable picture view of the image viewer.

#include "core/json.h"

#include <QAbstractListModel>
#include <QGraphicsView>
#include <QListView>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QGraphicsPixmapItem;

namespace qb {

class RowRoutine;

// The shape of a grid at an available width.
struct GridShape
{
    int columns = 1;
    int padding = 0;    // around the grid
    int gap = 0;        // between cells
    int tileHeight = 0; // 0: square tiles
    int topPadding = -1; // -1: padding
};

// A wrapping grid of painted cells: the columns and the tile size are recomputed from the
// view's width whenever it changes. Cells keep gap pixels apart and padding from the edges.
class GalleryGridView : public QListView
{
    Q_OBJECT
public:
    using ShapeFor = std::function<GridShape(int width)>;
    explicit GalleryGridView(ShapeFor shapeFor, QWidget *parent = nullptr);

    // Recomputes the grid (after a change of what its shape function answers, such as the banner).
    void relayout();
    GridShape shape() const { return m_current; }
    // The size of one tile (without the gap).
    QSize tileSize() const { return m_tile; }
    // The rectangle of a tile of the row, in viewport coordinates.
    QRect tileRect(int row) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    ShapeFor m_shapeFor;
    GridShape m_current;
    QSize m_tile;
    bool m_laying = false;
};

// The album records of the last load. Each record is shared with the album page opened from
// it, so a cover that page sets shows on the card the next time the grid is drawn.
class AlbumListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using Album = std::shared_ptr<Json>;
    explicit AlbumListModel(QObject *parent = nullptr);

    void setAlbums(std::vector<Album> albums);
    const std::vector<Album> &albums() const { return m_albums; }
    Album album(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::vector<Album> m_albums;
};

// Follows the shared image cache for the delegates: asks for a picture once, remembers the
// pictures that failed (so a failed one is not fetched on every paint) and repaints the view
// when one arrives.
class TileImages : public QObject
{
    Q_OBJECT
public:
    enum class State { none, loading, loaded, failed };
    explicit TileImages(QAbstractItemView *view);

    // The state of url, starting its load when needed; image is set when loaded.
    State state(const QString &url, QImage *image = nullptr);
    // Forgets the failures (a reload tries them again).
    void reset() { m_failed.clear(); }

private:
    QAbstractItemView *m_view;
    QSet<QUrl> m_failed;
};

// One album card: the cover (or a picture icon), the name, up to three lines of description,
// "<n> photos", and for managers an edit and a delete button at the right of the text.
class AlbumCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    AlbumCardDelegate(GalleryGridView *view, bool manager);
    void setManager(bool manager) { m_manager = manager; }
    // The albums being deleted: their cards are dimmed.
    void setBusyRows(const RowRoutine *rows);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Parts of a card whose tile is tile.
    static QRect coverRect(const QRect &tile, const Json &album);
    static QRect editRect(const QRect &tile);
    static QRect deleteRect(const QRect &tile);
    // Height of the text block under the cover at the tile's width.
    static int textBlockHeight(const QRect &tile, const Json &album);

signals:
    void opened(int row);
    void editRequested(int row);
    void deleteRequested(int row);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    GalleryGridView *m_view;
    TileImages *m_images;
    bool m_manager;
    QPointer<const RowRoutine> m_busy;
};

// One photo tile: the picture covering a square with rounded corners (a broken-picture icon
// when it cannot be loaded), the caption strip along the bottom when the photo has a title,
// and for managers a round delete button in the top right corner.
class PhotoTileDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    PhotoTileDelegate(GalleryGridView *view, bool manager);
    void setManager(bool manager) { m_manager = manager; }
    // The photos being deleted: their tiles are dimmed.
    void setBusyRows(const RowRoutine *rows);
    TileImages *images() const { return m_images; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static QRect deleteRect(const QRect &tile);

signals:
    void opened(int row);
    void deleteRequested(int row);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    GalleryGridView *m_view;
    TileImages *m_images;
    bool m_manager;
    QPointer<const RowRoutine> m_busy;
};

// The viewer's picture: fitted inside the view, zoomed with the wheel or a pinch (1 to 4 times
// the fitted size, around the pointer), panned by dragging. A spinner stands in while it
// loads and a white broken-picture icon when it fails.
class ZoomPictureView : public QGraphicsView
{
    Q_OBJECT
public:
    enum class State { loading, shown, failed };
    static constexpr double kMaxZoom = 4.0;

    explicit ZoomPictureView(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    void setFailed();
    State state() const { return m_state; }
    // 1 when fitted.
    double zoom() const { return m_zoom; }
    void zoomBy(double factor, const QPointF &viewportPoint);
    // The scene point at the centre of the viewport.
    QPointF centre() const;

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    void fit();

    QGraphicsPixmapItem *m_item = nullptr;
    State m_state = State::loading;
    double m_zoom = 1.0;
};

} // namespace qb
