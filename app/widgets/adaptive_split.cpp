/*
 * Shows two panes side by side in a wide window and stacked in a narrow one, moving the scrolling
 * along with them. Side by side, the main pane scrolls in its own inner area; stacked, that area
 * is fixed to the pane's full height and the outer area scrolls both. Resizing picks the
 * arrangement, and an event filter on the main pane keeps the fixed height up to date while
 * stacked.
 */
#include "widgets/adaptive_split.h"

#include <QBoxLayout>
#include <QEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace qb {

namespace {

QScrollArea *plainScroll(QWidget *parent, const QString &name)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    // The content takes the viewport's width, which is why the horizontal bar can stay off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

} // namespace

AdaptiveSplit::AdaptiveSplit(QWidget *main, QWidget *side, Look look, QWidget *parent)
    : QWidget(parent), m_look(look), m_main(main)
{
    setObjectName(QStringLiteral("adaptiveSplit"));
    m_outer = plainScroll(this, QStringLiteral("splitScroll"));
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("splitPage"));
    page->setAutoFillBackground(false);
    auto *centring = new QHBoxLayout(page);
    centring->setContentsMargins(m_look.margin, m_look.margin, m_look.margin, m_look.margin);
    m_column = new QWidget(page);
    m_column->setObjectName(QStringLiteral("splitColumn"));
    m_column->setMaximumWidth(m_look.maxWidth);
    centring->addWidget(m_column);
    m_box = new QBoxLayout(QBoxLayout::TopToBottom, m_column);
    m_box->setContentsMargins(0, 0, 0, 0);

    m_inner = plainScroll(m_column, QStringLiteral("splitMainScroll"));
    main->setAutoFillBackground(false);
    m_inner->setWidget(main);
    main->installEventFilter(this);

    m_sideHolder = new QWidget(m_column);
    m_sideHolder->setObjectName(QStringLiteral("splitSide"));
    auto *sideColumn = new QVBoxLayout(m_sideHolder);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->addWidget(side);
    // Takes up the spare height, so the side pane stays at the top.
    sideColumn->addStretch(1);

    m_box->addWidget(m_inner, m_look.mainShare);
    m_box->addWidget(m_sideHolder, m_look.sideShare);
    m_outer->setWidget(page);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_outer);
    // Starts stacked, so the panes are in a valid arrangement before the first resize event brings
    // a real width.
    arrange(false);
}

void AdaptiveSplit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width() >= m_look.breakpoint);
}

bool AdaptiveSplit::eventFilter(QObject *watched, QEvent *event)
{
    // Content changes arrive as layout requests and width changes as resizes; both can alter the
    // height needed. Side by side the height is free and must not be fixed again.
    if (watched == m_main && !m_sideBySide && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        fitMainHeight();
    return QWidget::eventFilter(watched, event);
}

void AdaptiveSplit::arrange(bool sideBySide)
{
    // Resize events come in numbers, and only crossing the breakpoint has work to do.
    if (m_arranged && sideBySide == m_sideBySide)
        return;
    const bool changed = m_arranged;
    m_arranged = true;
    m_sideBySide = sideBySide;
    if (sideBySide) {
        m_box->setDirection(QBoxLayout::LeftToRight);
        m_box->setSpacing(m_look.wideGap);
        m_box->setStretch(0, m_look.mainShare);
        m_box->setStretch(1, m_look.sideShare);
        m_outer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // With its bar off, an area scrolled down earlier would leave the user no bar to bring the
        // top back.
        m_outer->verticalScrollBar()->setValue(0);
        m_inner->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Undoes the fixed height of the stacked arrangement, so the pane can follow the window
        // again.
        m_inner->setMinimumHeight(0);
        m_inner->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        m_box->setDirection(QBoxLayout::TopToBottom);
        m_box->setSpacing(m_look.narrowGap);
        // Without stretch, heights follow the panes themselves instead of the width shares.
        m_box->setStretch(0, 0);
        m_box->setStretch(1, 0);
        m_inner->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_inner->verticalScrollBar()->setValue(0);
        m_outer->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        fitMainHeight();
    }
    // The first pass only sets things up and is not announced.
    if (changed)
        emit arrangementChanged(sideBySide);
}

void AdaptiveSplit::fitMainHeight()
{
    // In one column the long pane shows whole; the outer area does the scrolling.
    const int width = m_inner->viewport()->width() > 0 ? m_inner->viewport()->width() : m_main->width();
    const int height = m_main->hasHeightForWidth() ? m_main->heightForWidth(width) : m_main->sizeHint().height();
    const int wanted = std::max(height, m_main->minimumSizeHint().height());
    // Fixing the height resizes the main pane, which leads back here through the event filter; an
    // unchanged height ends that round. The minimum is compared too, because a height that matches
    // by chance is not yet fixed.
    if (m_inner->height() != wanted || m_inner->minimumHeight() != wanted)
        m_inner->setFixedHeight(wanted);
}

} // namespace qb
