/*
 * Lays out, paints and hit-tests the album cards and photo tiles, and shows a single picture with
 * zoom and pan. The grid view turns its width into a tile size, and the delegates read that size
 * back both to paint and to match clicks, so cells need no child widgets. While painting, a
 * delegate asks TileImages for its picture; an unknown one starts loading, and the cache's signal
 * repaints the viewport so that the next paint finds the result. Clicks leave the delegates as
 * signals carrying a row. The picture view stores its zoom relative to the fitted size.
 */
#include "screens/gallery/gallery_views.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "screens/gallery/gallery_rules.h"
#include "widgets/attachment_actions.h"
#include "widgets/elided_label.h"
#include "widgets/network_image.h"
#include "widgets/progress_ring.h"
#include "widgets/record_list_model.h"
#include "widgets/save_routine.h"
#include "widgets/wheel_guard.h"

#include <QGestureEvent>
#include <QGraphicsPixmapItem>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <optional>

namespace qb {

namespace {

bool isWeb(const QUrl &url)
{
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https");
}

// The picture icon in the middle of box, crossed out for a picture that failed.
void paintPictureIcon(QPainter &p, const QRectF &box, const QColor &color, int size, bool broken)
{
    const QPixmap icon = icons::pixmapByName(QStringLiteral("image"), color, size);
    const QPointF c = box.center();
    p.drawPixmap(QPointF(c.x() - size / 2.0, c.y() - size / 2.0), icon);
    if (broken) {
        // The stroke reaches 0.56 of size to each side of the centre, slightly past the icon's own
        // half: for size 36 that is 20.16 against 18. The pen stays set on the painter, so a
        // caller restores the painter or sets its own pen before drawing more.
        p.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.x() - size * 0.56, c.y() - size * 0.56), QPointF(c.x() + size * 0.56, c.y() + size * 0.56));
    }
}

// image scaled to cover box, cropped evenly.
void drawCover(QPainter &p, const QRectF &box, const QImage &image)
{
    // A 400x200 image in a 100x100 box is scaled to 200x100 and hangs over by 50 at the left and
    // right. Nothing is clipped here, so the caller must set a clip first.
    const QSizeF scaled = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2, scaled.width(),
                       scaled.height()),
                image);
}

// What a delegate does with an event on a tile: a left click released on the tile gives where
// it was, in the view's coordinates; any other event is answered with handled (presses and
// double clicks are taken too, so the view does not select on them).
struct TileEvent
{
    std::optional<QPoint> click;
    // True by default, so a returned {} means the event was taken but was no click on the tile.
    bool handled = true;
};

TileEvent tileEvent(QEvent *event, const QRect &tile)
{
    // Events other than a press, double click or release, such as mouse moves, come back
    // unhandled. The cast below relies on this return, since only a release gets past it.
    if (event->type() != QEvent::MouseButtonRelease)
        return {std::nullopt, event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick};
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint at = mouse->position().toPoint();
    // A release with another button, or in the gap beside the tile, is swallowed without counting
    // as a click.
    if (mouse->button() != Qt::LeftButton || !tile.contains(at))
        return {};
    return {at};
}

// The name, description and count styles are used both by AlbumCardDelegate::textBlockHeight() to
// measure and by its paint() to draw, so a change here moves the cover's lower edge as well.
const TextStyle kNameStyle{14, 700, {}};
const TextStyle kDescriptionStyle{12, 400, {}};
const TextStyle kCountStyle{12, 600, {}};
const TextStyle kCaptionStyle{11, 700, {}};
constexpr int kTextPadding = 10;
constexpr int kButton = 30;

} // namespace

// ==== GalleryGridView =========================================================================

GalleryGridView::GalleryGridView(ShapeFor shapeFor, QWidget *parent) : QListView(parent), m_shapeFor(std::move(shapeFor))
{
    setViewMode(QListView::IconMode);
    // Icon mode on its own defaults to free movement, where cells can be dragged about; static
    // movement pins them to the grid.
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSpacing(0);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // Per-item scrolling would jump by a whole row of tiles at a time.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    // Gives the view a valid shape and tile size before its first resize. It calls the shape
    // function at once, so shapeFor must hold a callable when the view is constructed.
    relayout();
}

// Works from the outside in: the shape for the width, then the margins, the cell, the tile and
// finally the grid size. The tile size is stored before the list lays out again, because the
// delegates read it when they paint.
void GalleryGridView::relayout()
{
    // Setting the margins below resizes the viewport, which comes back here through
    // viewportEvent(). Without the flag that would recurse.
    if (m_laying)
        return;
    m_laying = true;
    // The shape is chosen from the outer width of the view, not of the viewport, so a scroll bar
    // coming or going can't change the number of columns.
    m_current = m_shapeFor(width());
    const int top = m_current.topPadding >= 0 ? m_current.topPadding : m_current.padding;
    // Every cell carries its gap at its right and bottom, so the last column ends at the padding.
    const int trailing = std::max(0, m_current.padding - m_current.gap);
    // With padding 16 and gap 12 the trailing margin is 4, which together with the last column's
    // own gap of 12 makes 16 again.
    setViewportMargins(m_current.padding, top, trailing, trailing);
    const int columns = std::max(1, m_current.columns);
    // The width the list lays its cells out in: the viewport less room for the scroll bar,
    // whether or not it shows, and one pixel (a cell must end before the right edge).
    const int bar = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? 0 : verticalScrollBar()->sizeHint().width();
    const int usable = maximumViewportSize().width() - bar - 1;
    // For example, a width of 400 with margins 16 and 4 and a 14 pixel bar leaves 400 - 20 - 14 -
    // 1 = 365 usable. Two columns get 182 each, and a gap of 12 makes the tile 170 wide. The pixel
    // lost in the division stays at the right.
    const int cell = std::max(1, usable / columns);
    const int tileWidth = std::max(1, cell - m_current.gap);
    const int tileHeight = m_current.tileHeight > 0 ? m_current.tileHeight : tileWidth;
    m_tile = QSize(tileWidth, tileHeight);
    const QSize grid(tileWidth + m_current.gap, tileHeight + m_current.gap);
    // A new grid size schedules a layout by itself. When the size is unchanged the layout is still
    // requested, as the margins may have moved.
    if (gridSize() != grid)
        setGridSize(grid);
    else
        scheduleDelayedItemsLayout();
    m_laying = false;
}

QRect GalleryGridView::tileRect(int row) const
{
    if (!model())
        return {};
    // Only the corner of the cell is used: the cell includes the gap at its right and bottom, and
    // the tile doesn't.
    const QRect cell = visualRect(model()->index(row, 0));
    return QRect(cell.topLeft(), m_tile);
}

void GalleryGridView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    relayout();
}

bool GalleryGridView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        // The list handles the new size first, so relayout() measures the viewport as it is now.
        const bool handled = QListView::viewportEvent(event);
        relayout(); // a scroll bar came or went
        return handled;
    }
    return QListView::viewportEvent(event);
}

// ==== AlbumListModel ==========================================================================

AlbumListModel::AlbumListModel(QObject *parent) : QAbstractListModel(parent) {}

// Replaces the whole list in a model reset, so indexes and rows held from before are no longer
// valid. The pointers must not be null, because data() dereferences them unchecked.
void AlbumListModel::setAlbums(std::vector<Album> albums)
{
    beginResetModel();
    m_albums = std::move(albums);
    endResetModel();
}

AlbumListModel::Album AlbumListModel::album(int row) const
{
    // A row out of range gives a null pointer, which paint() takes as nothing to draw.
    return row >= 0 && row < int(m_albums.size()) ? m_albums[size_t(row)] : nullptr;
}

int AlbumListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is an album, and albums have no children; a flat list must answer 0 there.
    return parent.isValid() ? 0 : int(m_albums.size());
}

QVariant AlbumListModel::data(const QModelIndex &index, int role) const
{
    // Refuses invalid indexes, rows past the end and indexes of another model, so the lookup below
    // stays inside the vector.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Json &album = *m_albums[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return gallery::albumTitle(album);
    case Qt::ToolTipRole:
        return gallery::albumDescription(album);
    default:
        return {};
    }
}

// ==== TileImages ==============================================================================

TileImages::TileImages(QAbstractItemView *view) : QObject(view), m_view(view)
{
    // The cache is shared and its signals name only a url, not a row, so each one repaints the
    // whole viewport. Passing this as the context ends the connections when the object is
    // destroyed.
    auto &cache = NetworkImageCache::instance();
    connect(&cache, &NetworkImageCache::loaded, this, [this](const QUrl &url) {
        m_failed.remove(url);
        m_view->viewport()->update();
    });
    connect(&cache, &NetworkImageCache::failed, this, [this](const QUrl &url) {
        // The repaint that follows finds the url in the set, so state() answers failed and doesn't
        // start the load again.
        m_failed.insert(url);
        m_view->viewport()->update();
    });
}

// Called from paint, so it answers at once and never waits for the network. An empty reference is
// none, one that doesn't resolve to a web address is failed, and image is written only when the
// answer is loaded.
TileImages::State TileImages::state(const QString &reference, QImage *image)
{
    if (reference.trimmed().isEmpty())
        return State::none;
    const QUrl url(AttachmentActions::resolveUrl(reference));
    if (!isWeb(url))
        return State::failed;
    auto &cache = NetworkImageCache::instance();
    // The cache is asked before the failures, so a picture that has arrived since is shown even if
    // its url once failed.
    if (auto cached = cache.cached(url)) {
        if (image)
            *image = *cached;
        return State::loaded;
    }
    if (m_failed.contains(url))
        return State::failed;
    cache.load(url);
    return State::loading;
}

// ==== AlbumCardDelegate =======================================================================

AlbumCardDelegate::AlbumCardDelegate(GalleryGridView *view, bool manager)
    : QStyledItemDelegate(view), m_view(view), m_images(new TileImages(view)), m_manager(manager)
{
}

// Must add up the same steps that paint() takes downwards. Without a description that is 10 + name
// + 4 + count + 10, so 24 plus two font heights; a two-line description adds 2 and two line
// spacings. If the two drift apart, the count text no longer ends at the padding.
int AlbumCardDelegate::textBlockHeight(const QRect &tile, const Json &album)
{
    const QFontMetrics name(kNameStyle.font());
    const QFontMetrics small(kDescriptionStyle.font());
    const QFontMetrics count(kCountStyle.font());
    int height = kTextPadding + name.height() + 4 + count.height() + kTextPadding;
    const QString description = gallery::albumDescription(album);
    if (!description.isEmpty()) {
        // The room is kept for non-managers too, so a card's text wraps the same and its cover is
        // equally high for everyone.
        const int width = tile.width() - 2 * kTextPadding - 2 * kButton; // room kept for the buttons
        const int lines = int(elidedLines(description, kDescriptionStyle.font(), std::max(1, width), 3).size());
        height += 2 + lines * small.lineSpacing();
    }
    return height;
}

QRect AlbumCardDelegate::coverRect(const QRect &tile, const Json &album)
{
    // The text block gets its height first and the cover takes what is left, down to nothing on a
    // very low tile.
    return QRect(tile.left(), tile.top(), tile.width(), std::max(0, tile.height() - textBlockHeight(tile, album)));
}

// Keeps a guarded pointer without taking ownership: it turns null if rows is destroyed first, and
// paint() then dims nothing. No repaint is requested here.
void AlbumCardDelegate::setBusyRows(const RowRoutine *rows)
{
    m_busy = rows;
}

QRect AlbumCardDelegate::deleteRect(const QRect &tile)
{
    // For a 200x240 tile at the origin, right() is 199 and bottom() is 239, so the button starts
    // at 163, 197.
    const int y = tile.bottom() - kTextPadding - kButton - 2;
    return QRect(tile.right() - 6 - kButton, y, kButton, kButton);
}

QRect AlbumCardDelegate::editRect(const QRect &tile)
{
    // Exactly one button width to the left, so the two areas touch without overlapping and no
    // click can match both.
    return deleteRect(tile).translated(-kButton, 0);
}

QSize AlbumCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The full cell with its gap, as the view lays out by grid size; painting then keeps to the
    // smaller tile.
    return m_view->gridSize();
}

void AlbumCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const AlbumListModel *>(index.model());
    const auto album = model ? model->album(index.row()) : nullptr;
    if (!album)
        return;
    const bool dark = ThemeProvider::isDark();
    const QRect tile(option.rect.topLeft(), m_view->tileSize());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Busy state is looked up by record id rather than row, so the dimming stays with its album
    // when rows shift. The opacity is set before the inner save and so holds for the whole card.
    if (m_busy && m_busy->isBusy(json::idText(*album)))
        painter->setOpacity(RowRoutine::kBusyOpacity);

    QPainterPath shape;
    shape.addRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), Corner::card, Corner::card);
    painter->fillPath(shape, Palette::card.pick(dark));
    // This inner save confines the clip to the cover. The outline is drawn after its restore;
    // under the clip, the outer half of the line would be cut away.
    painter->save();
    painter->setClipPath(shape);
    const QRect cover = coverRect(tile, *album);
    const QString coverUrl = gallery::coverImage(*album);
    QImage image;
    const TileImages::State state = m_images->state(coverUrl, &image);
    painter->fillRect(cover, Palette::iconSquare.pick(dark));
    // Intersecting with the rounded shape keeps the card's top corners round while cutting off
    // what drawCover() paints past the cover.
    painter->setClipRect(cover, Qt::IntersectClip);
    // A loading cover shows just the fill. Both none and failed get the icon, and only failed has
    // it crossed out.
    if (state == TileImages::State::loaded)
        drawCover(*painter, cover, image);
    else if (state != TileImages::State::loading)
        paintPictureIcon(*painter, cover, Palette::secondaryText.pick(dark), 36, state == TileImages::State::failed);
    painter->restore();
    painter->setPen(QPen(Palette::outline.pick(dark), 1));
    painter->drawPath(shape);

    // The texts under the cover, leaving room for the buttons at the right.
    const int right = tile.right() - kTextPadding - (m_manager ? 2 * kButton : 0);
    int y = cover.bottom() + 1 + kTextPadding;
    const int x = tile.left() + kTextPadding;
    const int width = std::max(1, right - x);
    painter->setPen(Palette::primaryText.pick(dark));
    painter->setFont(kNameStyle.font());
    const QFontMetrics nameMetrics(painter->font());
    painter->drawText(QRect(x, y, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(gallery::albumTitle(*album), Qt::ElideRight, width));
    y += nameMetrics.height();
    const QString description = gallery::albumDescription(*album);
    painter->setPen(Palette::secondaryText.pick(dark));
    if (!description.isEmpty()) {
        y += 2;
        painter->setFont(kDescriptionStyle.font());
        const QFontMetrics m(painter->font());
        // The same width and line limit as in textBlockHeight(), so the number of lines drawn
        // equals the number measured.
        const int textWidth = tile.width() - 2 * kTextPadding - 2 * kButton;
        for (const QString &line : elidedLines(description, painter->font(), std::max(1, textWidth), 3)) {
            painter->drawText(QRect(x, y, width, m.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += m.lineSpacing();
        }
    }
    y += 4;
    painter->setFont(kCountStyle.font());
    painter->setPen(Palette::brand.pick(dark));
    const QFontMetrics countMetrics(painter->font());
    painter->drawText(QRect(x, y, width, countMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      countMetrics.elidedText(gallery::photosText(*album), Qt::ElideRight, width));

    if (m_manager) {
        const QRect edit = editRect(tile);
        const QRect remove = deleteRect(tile);
        painter->drawPixmap(edit.center() - QPoint(9, 9), icons::pixmapByName(QStringLiteral("edit-2"), Palette::brand.pick(dark), 18));
        painter->drawPixmap(remove.center() - QPoint(9, 9), icons::pixmapByName(QStringLiteral("trash-2"), Palette::error.pick(dark), 18));
    }
    painter->restore();
}

bool AlbumCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    const QRect tile(option.rect.topLeft(), m_view->tileSize());
    const TileEvent seen = tileEvent(event, tile);
    if (!seen.click)
        return seen.handled;
    const QPoint at = *seen.click;
    const int row = index.row();
    // The buttons lie inside the tile, so they are tested before falling back to opening the
    // album. For non-managers they aren't painted, and a click there opens the album.
    if (m_manager && editRect(tile).contains(at))
        emit editRequested(row);
    else if (m_manager && deleteRect(tile).contains(at))
        emit deleteRequested(row);
    else
        emit opened(row);
    return true;
}

// ==== PhotoTileDelegate =======================================================================

PhotoTileDelegate::PhotoTileDelegate(GalleryGridView *view, bool manager)
    : QStyledItemDelegate(view), m_view(view), m_images(new TileImages(view)), m_manager(manager)
{
}

void PhotoTileDelegate::setBusyRows(const RowRoutine *rows)
{
    m_busy = rows;
}

QRect PhotoTileDelegate::deleteRect(const QRect &tile)
{
    constexpr int size = 26;
    // right() is the last pixel inside the tile, hence the + 1. In a 100 wide tile the button
    // covers 70 to 95, leaving 4 pixels free.
    return QRect(tile.right() - 4 - size + 1, tile.top() + 4, size, size);
}

QSize PhotoTileDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return m_view->gridSize();
}

void PhotoTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Json &photo = RecordListModel::recordAt(index);
    const bool dark = ThemeProvider::isDark();
    const QRect tile(option.rect.topLeft(), m_view->tileSize());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_busy && m_busy->isBusy(json::idText(photo)))
        painter->setOpacity(RowRoutine::kBusyOpacity);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(tile), 8, 8);
    painter->fillPath(shape, Palette::fieldFill.pick(dark));
    // The clip stays in force until the final restore, so the picture and the caption strip both
    // follow the rounded corners.
    painter->setClipPath(shape);
    QImage image;
    const TileImages::State state = m_images->state(gallery::photoUrl(photo), &image);
    // A photo without any address gets the crossed-out icon too, where an album without a cover
    // gets the plain one.
    if (state == TileImages::State::loaded)
        drawCover(*painter, tile, image);
    else if (state != TileImages::State::loading)
        paintPictureIcon(*painter, tile, Palette::secondaryText.pick(dark), 28, true);

    const QString caption = gallery::photoCaption(photo);
    if (!caption.isEmpty()) {
        painter->setFont(kCaptionStyle.font());
        const QFontMetrics m(painter->font());
        // The strip is the text height plus 8 and ends on the tile's last row: with a text height
        // of 14 in a 100 high tile it covers 78 to 99.
        const QRect strip(tile.left(), tile.bottom() - m.height() - 8 + 1, tile.width(), m.height() + 8);
        painter->fillRect(strip, QColor(0, 0, 0, int(255 * 0.56)));
        painter->setPen(Qt::white);
        const QRect text = strip.adjusted(8, 0, -8, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, m.elidedText(caption, Qt::ElideRight, text.width()));
    }
    if (m_manager) {
        const QRect button = deleteRect(tile);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, int(255 * 0.5)));
        painter->drawEllipse(button);
        painter->drawPixmap(button.center() - QPoint(7, 7), icons::pixmapByName(QStringLiteral("x"), Qt::white, 15));
    }
    painter->restore();
}

bool PhotoTileDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    const QRect tile(option.rect.topLeft(), m_view->tileSize());
    const TileEvent seen = tileEvent(event, tile);
    if (!seen.click)
        return seen.handled;
    const QPoint at = *seen.click;
    // Tested first because the button lies on top of the picture, which otherwise opens the photo
    // wherever it is clicked.
    if (m_manager && deleteRect(tile).contains(at))
        emit deleteRequested(index.row());
    else
        emit opened(index.row());
    return true;
}

// ==== ZoomPictureView =========================================================================

ZoomPictureView::ZoomPictureView(QWidget *parent) : QGraphicsView(parent)
{
    setObjectName(QStringLiteral("galleryImageView"));
    setScene(new QGraphicsScene(this));
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(Qt::black);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragMode(QGraphicsView::ScrollHandDrag);
    // zoomBy() does its own anchoring through the scroll bars, and an anchor applied by the view
    // would shift the picture a second time.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setAlignment(Qt::AlignCenter);
    setRenderHint(QPainter::SmoothPixmapTransform);
    zoomsWithWheel(this);
    // Gestures are grabbed on the viewport, so they arrive in viewportEvent() and not in event().
    viewport()->grabGesture(Qt::PinchGesture);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    // The viewport owns the ring, and the other methods find it there by type instead of through a
    // member.
    auto *ring = new ProgressRing(36, 3.5, Qt::white, viewport());
    ring->setObjectName(QStringLiteral("galleryImageLoading"));
}

void ZoomPictureView::setImage(const QImage &image)
{
    if (image.isNull()) {
        setFailed();
        return;
    }
    // Clearing deletes the previous picture item, so m_item dangles until the next line replaces
    // it.
    scene()->clear();
    m_item = scene()->addPixmap(QPixmap::fromImage(image));
    m_item->setTransformationMode(Qt::SmoothTransformation);
    // Limits panning to the picture; a scene left to itself only grows its rectangle and would
    // keep the size of a larger earlier picture.
    scene()->setSceneRect(m_item->boundingRect());
    m_state = State::shown;
    if (auto *ring = viewport()->findChild<ProgressRing *>())
        ring->hide();
    // Reset before fit(), which otherwise would keep the old zoom and centre.
    m_zoom = 1.0;
    fit();
}

void ZoomPictureView::setFailed()
{
    m_state = State::failed;
    if (auto *ring = viewport()->findChild<ProgressRing *>())
        ring->hide();
    viewport()->update();
}

// Sets the scale to the fitted one times the zoom. A 2000x1000 picture in an 800x600 viewport fits
// at min(0.4, 0.6) = 0.4, and at zoom 2 is drawn at 0.8. The transform is replaced, not
// multiplied, so repeated calls don't add up.
void ZoomPictureView::fit()
{
    if (!m_item)
        return;
    const QSizeF picture = m_item->boundingRect().size();
    const QSize area = viewport()->size();
    if (picture.isEmpty() || area.isEmpty())
        return;
    const double base = std::min(area.width() / picture.width(), area.height() / picture.height());
    // Read before the transform changes, since the same viewport point maps to another scene point
    // afterwards.
    const QPointF keep = centre();
    setTransform(QTransform::fromScale(base * m_zoom, base * m_zoom));
    centerOn(m_zoom > 1.0 ? keep : m_item->boundingRect().center());
}

QPointF ZoomPictureView::centre() const
{
    return mapToScene(viewport()->rect().center());
}

void ZoomPictureView::zoomBy(double factor, const QPointF &viewportPoint)
{
    // Written as a negation so that NaN is refused along with zero and negative factors.
    if (!m_item || !(factor > 0))
        return;
    // The view is scaled by the step actually allowed: at zoom 3 a factor of 2 is cut to zoom 4, a
    // step of 4/3. At either limit the step is 1 and nothing moves.
    const double next = std::clamp(m_zoom * factor, 1.0, kMaxZoom);
    const double step = next / m_zoom;
    if (std::abs(step - 1.0) < 1e-9)
        return;
    const QPointF anchor = mapToScene(viewportPoint.toPoint());
    scale(step, step);
    m_zoom = next;
    // Keep the point under the pointer where it was.
    const QPointF moved = mapFromScene(anchor) - viewportPoint;
    // If the anchor went from x 100 to 150, the bar moves on by 50 and brings it back. The bars
    // are hidden but still hold the view's position, and their range stops the picture at its
    // edges.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(std::lround(moved.x())));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + int(std::lround(moved.y())));
    // Back at the fitted size the picture is centred again, whatever point it was zoomed out
    // around.
    if (m_zoom <= 1.0)
        fit();
}

void ZoomPictureView::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    // A purely sideways scroll is ignored, so that a parent widget may use it.
    if (delta == 0) {
        event->ignore();
        return;
    }
    // An exponential makes equal turns up and down cancel out. The usual wheel step of 120 gives a
    // factor of about 1.2, and -120 about 0.84.
    zoomBy(std::pow(1.0015, delta), event->position());
    event->accept();
}

void ZoomPictureView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    if (auto *ring = viewport()->findChild<ProgressRing *>())
        ring->move(viewport()->width() / 2 - ring->width() / 2, viewport()->height() / 2 - ring->height() / 2);
    fit();
}

bool ZoomPictureView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture value is a change, not a factor: 0.1 means 1.1 times as large. A value
            // of -1 or less gives a factor that zoomBy() refuses.
            zoomBy(1.0 + gesture->value(), viewport()->mapFromGlobal(gesture->globalPosition()));
            return true;
        }
    }
    return QGraphicsView::event(event);
}

bool ZoomPictureView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Gesture) {
        auto *gestures = static_cast<QGestureEvent *>(event);
        if (auto *pinch = static_cast<QPinchGesture *>(gestures->gesture(Qt::PinchGesture))) {
            // zoomBy() multiplies onto the current zoom, so it takes the factor since the last
            // update and not the total of the whole pinch.
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)
                zoomBy(pinch->scaleFactor(), viewport()->mapFromGlobal(pinch->centerPoint().toPoint()));
            gestures->accept(pinch);
            return true;
        }
    }
    // Touchpad gestures reach the viewport first and are passed on to event(), so they are handled
    // in one place.
    if (event->type() == QEvent::NativeGesture)
        return this->event(event);
    return QGraphicsView::viewportEvent(event);
}

void ZoomPictureView::drawForeground(QPainter *painter, const QRectF &)
{
    if (m_state != State::failed)
        return;
    painter->save();
    // The painter arrives in scene coordinates; without the reset the icon would be scaled and
    // moved with the picture instead of sitting in the middle of the viewport.
    painter->resetTransform();
    painter->setRenderHint(QPainter::Antialiasing);
    paintPictureIcon(*painter, QRectF(viewport()->rect()), Qt::white, 56, true);
    painter->restore();
}

} // namespace qb
