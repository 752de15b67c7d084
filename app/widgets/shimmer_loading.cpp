/*
 * Draws grey placeholder shapes and moves a bright band across them while they are on screen.
 * ShimmerLoading puts a ShimmerEffect on its child and, from show to hide, runs an animation that
 * writes the band's position into the effect and asks for a repaint. ShimmerCard builds its bars
 * first, passes them to ShimmerLoading as the child, and then follows its window's width.
 * ShimmerList stacks such cards, each with an animation of its own.
 */
#include "widgets/shimmer_loading.h"

#include "core/app_theme.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qb {

namespace {

// The card the placeholder bars sit on: card surface, 1 px border, 14 px corners.
class PlaceholderCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::placeholder.pick(), 1));
        painter.setBrush(Palette::card.pick());
        // The half pixel inset centres the 1 px border on whole pixels: in a card 100 wide the
        // line runs at 0.5 and 99.5, filling the first and last pixel columns instead of blurring
        // over two.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Corner::card, Corner::card);
    }
};
} // namespace

// Paints the source, then the band over its painted pixels only (source-atop).
class ShimmerEffect : public QGraphicsEffect
{
public:
    using QGraphicsEffect::QGraphicsEffect;
    // At -2 the gradient reaches from -3 to -1, so its far end just touches the child's left edge
    // and the bright middle is still outside.
    qreal position = -2;

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
        // With nothing to paint there is no image to lay the band over.
        if (source.isNull())
            return;
        QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter band(&image);
            band.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            // In the image's own logical pixels: it is exactly the child's painted area.
            const qreal width = image.width() / image.devicePixelRatio();
            const qreal middle = image.height() / image.devicePixelRatio() / 2;
            // Maps -1 to the left edge, 0 to the middle and 1 to the right edge. For a width of
            // 200 and position 0 the gradient runs from x = 0 to 200 with its brightest point at
            // 100; at position 2 it runs from 200 to 400.
            const auto toX = [width](qreal alignment) { return (alignment + 1) / 2 * width; };
            QLinearGradient gradient(QPointF(toX(position - 1), middle), QPointF(toX(position + 1), middle));
            gradient.setColorAt(0, Palette::placeholderBand.pick(false));
            gradient.setColorAt(0.5, Palette::onFill.pick(false));
            gradient.setColorAt(1, Palette::placeholderBand.pick(false));
            // Pixels beyond either end of the gradient take the end colour, so the whole child is
            // tinted at every position and not just the part under the band.
            gradient.setSpread(QGradient::PadSpread);
            band.fillRect(image.rect(), gradient);
        }
        painter->save();
        // The offset is in device coordinates, as the pixmap was asked for in them; with the
        // painter's transform left on, the image would be moved a second time.
        painter->setWorldTransform(QTransform());
        painter->drawImage(offset, image);
        painter->restore();
    }
};

ShimmerLoading::ShimmerLoading(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    setObjectName(QStringLiteral("shimmerLoading"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
        m_effect = new ShimmerEffect(child);
        // The child takes ownership of the effect, which is therefore not deleted here.
        child->setGraphicsEffect(m_effect);
    }
}

ShimmerLoading::~ShimmerLoading() = default;

qreal ShimmerLoading::bandPosition() const
{
    return m_effect ? m_effect->position : -2;
}

void ShimmerLoading::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A second show event without a hide between finds the animation running and leaves it alone.
    if (m_animation || !m_effect)
        return;
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(-2.0);
    m_animation->setEndValue(2.0);
    m_animation->setEasingCurve(QEasingCurve::InOutSine);
    m_animation->setDuration(kCycleMs);
    // -1 repeats without end, until hideEvent deletes the animation.
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (!m_effect)
            return;
        m_effect->position = value.toReal();
        m_effect->update();
    });
    m_animation->start();
}

void ShimmerLoading::hideEvent(QHideEvent *event)
{
    // Off screen: the animation is stopped and released.
    delete m_animation;
    // isAnimating() and the next showEvent both go by this pointer, so it must be null once the
    // animation is deleted.
    m_animation = nullptr;
    QWidget::hideEvent(event);
}

ShimmerBox::ShimmerBox(int width, int height, int radius, QWidget *parent)
    : QWidget(parent), m_width(width), m_height(height), m_radius(radius)
{
    setObjectName(QStringLiteral("shimmerBox"));
    // Zero counts as a fixed width: ShimmerCard makes its two shorter bars 0 wide and sizes them
    // when it is shown.
    if (width >= 0)
        setFixedSize(width, height);
    else {
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

QSize ShimmerBox::sizeHint() const
{
    return {m_width >= 0 ? m_width : 0, m_height};
}

void ShimmerBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(path, Palette::placeholder.pick(false));
}

namespace {
// Hands the two bars that depend on the window back through medium and shortBar, as the card
// itself is all that is returned.
QWidget *placeholderCard(QWidget **medium, QWidget **shortBar)
{
    auto *card = new PlaceholderCard;
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    row->addWidget(new ShimmerBox(48, 48, 12), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(new ShimmerBox(-1, 14, 8));
    column->addSpacing(8);
    *medium = new ShimmerBox(0, 12, 8);
    column->addWidget(*medium, 0, Qt::AlignLeft);
    column->addSpacing(6);
    *shortBar = new ShimmerBox(0, 11, 8);
    column->addWidget(*shortBar, 0, Qt::AlignLeft);
    row->addLayout(column, 1);
    return card;
}
} // namespace

// The base is constructed before the members, so the two pointers are written before their turn to
// be initialised. They must stay without a default initialiser in the class, which would overwrite
// them.
ShimmerCard::ShimmerCard(QWidget *parent) : ShimmerLoading(placeholderCard(&m_medium, &m_short), parent)
{
    setObjectName(QStringLiteral("shimmerCard"));
    // The space below the card.
    layout()->setContentsMargins(0, 0, 0, 12);
}

void ShimmerCard::showEvent(QShowEvent *event)
{
    // A card can be shown in another window than before; the filter then moves along, so that one
    // window's resizes are followed at a time.
    if (window() != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window();
        m_window->installEventFilter(this);
    }
    fitToWindow();
    ShimmerLoading::showEvent(event);
}

bool ShimmerCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        fitToWindow();
    return ShimmerLoading::eventFilter(watched, event);
}

void ShimmerCard::fitToWindow()
{
    const int windowWidth = window()->width();
    // Whole-number arithmetic rounds down: a window 390 wide gives bars of 156 and 97.
    m_medium->setFixedWidth(windowWidth * 40 / 100);
    m_short->setFixedWidth(windowWidth * 25 / 100);
}

ShimmerList::ShimmerList(int itemCount, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("shimmerList"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    for (int i = 0; i < itemCount; ++i)
        layout->addWidget(new ShimmerCard(this));
    // The stretch takes the spare height, keeping the cards together at the top.
    layout->addStretch(1);
}

} // namespace qb
