/*
 * Builds the contents of two dialogs and draws a picture that can be zoomed and dragged. The
 * saved-file popup only reports the user's choice, by closing its overlay entry with true or
 * false. The viewer starts in the loading state and leaves it through setImage() or setFailed().
 * Its picture position is never stored: it is worked out from the widget size, m_zoom and m_pan
 * whenever it is needed, so each change to the zoom, the pan or the size is followed by
 * clampPan(). The preview puts a header above that viewer and derives its preferred size from the
 * window.
 */
#include "widgets/attachment_dialogs.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "core/overlay.h"
#include "widgets/dialog_heading.h"
#include "widgets/double_click_guard.h"
#include "widgets/elided_label.h"
#include "widgets/sheet_parts.h"
#include "widgets/wheel_guard.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qb {

// ---- the saved-file popup ----

FileSavedPopup::FileSavedPopup(const QString &title, const QString &fileName, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fileSavedContent"));
    setMinimumWidth(340);
    const bool dark = ThemeProvider::isDark();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(0);

    addDialogHeading(layout, this, QStringLiteral("check-circle"), Palette::success.pick(), title, QStringLiteral("fileSavedMark"),
                     QStringLiteral("fileSavedTitle"));

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("fileSavedBox"));
    // The selector names this one frame because QLabel is itself a QFrame: a plain QFrame rule
    // would draw the border around the icon label inside as well.
    box->setStyleSheet(QStringLiteral("QFrame#fileSavedBox { border: 1px solid %1; border-radius: %2px; }")
                           .arg(cssColor(Palette::outline.pick(dark)))
                           .arg(Corner::button));
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(12, 10, 12, 10);
    boxLayout->setSpacing(10);
    auto *fileIcon = new QLabel(box);
    fileIcon->setPixmap(icons::pixmapByName(QStringLiteral("file-text"), Palette::brand.pick(dark), 20));
    boxLayout->addWidget(fileIcon, 0, Qt::AlignTop);
    auto *name = new ElidedLabel(fileName, box);
    name->setMaxLines(2);
    name->setProperty("breakAfter", QStringLiteral("_-.()"));
    name->setObjectName(QStringLiteral("fileSavedName"));
    name->setFont(Type::bodyMedium.font());
    // With an ignored width hint, a long file name is fitted into the popup instead of widening
    // it.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    boxLayout->addWidget(name, 1);
    layout->addWidget(box);
    layout->addSpacing(20);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *later = new QPushButton(QStringLiteral("Do it later"), this);
    later->setObjectName(QStringLiteral("fileSavedLater"));
    setStyleProperty(later, "variant", QStringLiteral("outlined"));
    auto *open = new QPushButton(QStringLiteral("Open"), this);
    open->setObjectName(QStringLiteral("fileSavedOpen"));
    const QColor success = Palette::success.pick();
    open->setIcon(icons::pixmapByName(QStringLiteral("external-link"), Palette::onFill.pick(), 16));
    // The three colours are filled in by one call, in the order background, hover background,
    // text. darker(112) divides the brightness by 1.12, so a value of 200 becomes about 179.
    open->setStyleSheet(QStringLiteral("QPushButton#fileSavedOpen { background: %1; color: %3; border: none; }"
                                       "QPushButton#fileSavedOpen:hover { background: %2; }")
                            .arg(cssColor(success), cssColor(success.darker(112)), cssColor(Palette::onFill.pick())));
    // Equal widths, side by side.
    buttons->addWidget(later, 1);
    buttons->addWidget(open, 1);
    layout->addLayout(buttons);
    // The overlay entry is looked up at the click, so the popup must be shown inside an Overlay by
    // then. Opening the file is left to whoever receives the result.
    connect(later, &QPushButton::clicked, this, [this] { Overlay::handleOf(this).close(false); });
    connect(open, &QPushButton::clicked, this, [this] { Overlay::handleOf(this).close(true); });
    // Focus given to the popup lands on the Open button.
    setFocusProxy(open);
}

// ---- the zoomable picture ----

ZoomableImage::ZoomableImage(QWidget *parent) : QWidget(parent), m_spinner(new QTimer(this))
{
    setObjectName(QStringLiteral("imagePreviewViewer"));
    // Tells Qt not to clear the background first. This relies on paintEvent() covering the whole
    // widget, which its black fill does in every state.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 120);
    zoomsWithWheel(this);
    takesDoubleClick(this); // a double click zooms
    m_spinner->setInterval(16);
    connect(m_spinner, &QTimer::timeout, this, [this] {
        // 6 degrees every 16 ms makes a full turn in 60 ticks, a little under a second.
        m_spinAngle = (m_spinAngle + 6) % 360;
        update();
    });
    m_spinner->start();
}

void ZoomableImage::setImage(const QImage &image)
{
    m_image = image;
    m_state = State::shown;
    // A new picture starts fitted and centred, whatever zoom and pan the previous one had.
    m_zoom = 1.0;
    m_pan = {};
    // Without this the timer would go on repainting a still picture every 16 ms.
    m_spinner->stop();
    setCursor(Qt::OpenHandCursor);
    update();
}

void ZoomableImage::setFailed()
{
    m_state = State::failed;
    m_spinner->stop();
    update();
}

// The largest centred rectangle with the picture's proportions that fits the widget; small
// pictures are enlarged too. A 1000 x 500 picture in a 400 x 400 widget gives 400 x 200 at (0,
// 100). Without a picture the rectangle is empty, which makes clampPan() reset the pan to zero.
QRectF ZoomableImage::fittedRect() const
{
    if (m_image.isNull())
        return {};
    QSizeF size = m_image.deviceIndependentSize();
    size.scale(QSizeF(width(), height()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), size);
}

QRectF ZoomableImage::shownRect() const
{
    const QRectF fitted = fittedRect();
    const QSizeF size = fitted.size() * m_zoom;
    // Converting to QRectF first gives the exact middle: 200 for a width of 400, where the integer
    // QRect would give 199.
    const QPointF centre = QRectF(rect()).center() + m_pan;
    return QRectF(centre - QPointF(size.width() / 2.0, size.height() / 2.0), size);
}

void ZoomableImage::clampPan()
{
    // The picture never leaves a gap on a side it could cover.
    const QSizeF size = fittedRect().size() * m_zoom;
    // Half of what sticks out is the room to move each way. A picture 800 wide in a widget 400
    // wide may shift by 200 left or right; one narrower than the widget has no room and stays
    // centred.
    const double freeX = std::max(0.0, (size.width() - width()) / 2.0);
    const double freeY = std::max(0.0, (size.height() - height()) / 2.0);
    m_pan.setX(std::clamp(m_pan.x(), -freeX, freeX));
    m_pan.setY(std::clamp(m_pan.y(), -freeY, freeY));
}

void ZoomableImage::zoomBy(double factor, const QPointF &around)
{
    if (m_state != State::shown)
        return;
    const double zoom = std::clamp(m_zoom * factor, 1.0, kMaxZoom);
    // The ratio really applied after the limits, not the requested one: at zoom 3 a factor of 2
    // stops at 4, so 4/3 is applied. Using the raw factor would let the point under the cursor
    // drift.
    const double applied = zoom / m_zoom;
    // Keep the point under the cursor where it is.
    const QPointF centre = QRectF(rect()).center() + m_pan;
    // Example in one direction: centre 200, cursor 300, zoom 1 to 2. The pan changes by (200 -
    // 300) * 1 = -100, so the centre moves to 100, and the point once 100 to its right is now 200
    // to its right, still at 300. clampPan() may then shift it to avoid a gap.
    m_pan += (centre - around) * (applied - 1.0);
    m_zoom = zoom;
    clampPan();
    update();
}

void ZoomableImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (m_state) {
    case State::shown:
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(shownRect(), m_image);
        break;
    case State::loading: {
        const QRectF ring(width() / 2.0 - 16, height() / 2.0 - 16, 32, 32);
        QPen pen(Palette::onFill.pick(), 3);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // drawArc() counts in sixteenths of a degree, counter-clockwise when positive. The
        // negative start turns the three-quarter ring clockwise.
        painter.drawArc(ring, -m_spinAngle * 16, 270 * 16);
        break;
    }
    case State::failed: {
        const QPixmap mark = icons::pixmapByName(QStringLiteral("image"), Palette::onFill.pick(), 42);
        painter.setOpacity(0.7);
        const QSizeF size = mark.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), mark);
        break;
    }
    }
}

void ZoomableImage::wheelEvent(QWheelEvent *event)
{
    // One notch of a usual wheel is 120 units, so it zooms by 1.25 and two notches by 1.5625.
    // Finer devices give fractions of a step, and the power makes these add up to the same zoom.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        zoomBy(std::pow(1.25, steps), event->position());
    // Accepted even when nothing zooms, so the wheel does not go on to a parent widget.
    event->accept();
}

void ZoomableImage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_state == State::shown) {
        m_dragging = true;
        m_dragFrom = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
}

void ZoomableImage::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        m_pan += event->position() - m_dragFrom;
        // Moving the start point along makes each move a small difference added to the clamped
        // pan. Dragging past an edge therefore builds up no surplus, and turning back moves the
        // picture at once.
        m_dragFrom = event->position();
        clampPan();
        update();
    }
}

void ZoomableImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        setCursor(Qt::OpenHandCursor);
    }
}

void ZoomableImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Double-click zooms in to twice the size, and back out.
    if (m_zoom > 1.0)
        zoomBy(1.0 / m_zoom, event->position());
    else
        zoomBy(2.0, event->position());
}

void ZoomableImage::resizeEvent(QResizeEvent *)
{
    // The zoom is relative to the fitted size and can stay, but the room to pan changes with the
    // widget, so an old pan could leave a gap.
    clampPan();
}

// ---- the preview ----

ImagePreviewContent::ImagePreviewContent(const QString &title, QWidget *window, QWidget *parent)
    : QWidget(parent), m_window(window)
{
    setObjectName(QStringLiteral("imagePreviewContent"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    SheetHead head;
    head.heading = title.trimmed().isEmpty() ? QStringLiteral("Image") : title.trimmed();
    head.headingName = QStringLiteral("imagePreviewTitle");
    head.closeName = QStringLiteral("imagePreviewClose");
    head.style = &Type::titleMedium;
    head.elidedLines = 1;
    head.handleBar = false;
    head.margins = QMargins(16, 8, 8, 8);
    QToolButton *close = addSheetHead(layout, this, head).close;

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("imagePreviewDivider"));
    layout->addWidget(divider);

    m_viewer = new ZoomableImage(this);
    auto *area = new QVBoxLayout;
    area->setContentsMargins(12, 12, 12, 12);
    area->addWidget(m_viewer);
    // The stretch gives the picture all height left below the header and divider.
    layout->addLayout(area, 1);
    setFocusProxy(close);
}

QSize ImagePreviewContent::sizeHint() const
{
    if (!m_window)
        return {800, 600};
    constexpr int kMargin = 14;
    // A 1000 x 800 window gives 972 x 624. The lower bound of 0 keeps the width from going
    // negative in a window narrower than both margins.
    return {std::max(0, m_window->width() - 2 * kMargin), static_cast<int>(m_window->height() * 0.78)};
}

} // namespace qb
