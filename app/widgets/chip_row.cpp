#include "widgets/chip_row.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qb {

QPushButton *makeChoiceChip(const QString &label, const QString &name, bool checked, QWidget *parent)
{
    auto *chip = new QPushButton(label, parent);
    chip->setObjectName(name);
    chip->setProperty("chip", true);
    chip->setCheckable(true);
    chip->setChecked(checked);
    chip->setCursor(Qt::PointingHandCursor);
    return chip;
}

namespace {
constexpr int kSpacing = 8;
// Pixels the row moves for one notch of the wheel.
constexpr int kPixelsPerNotch = 60;
// Room between the chips and the scroll bar under them.
constexpr int kBarGap = 2;
} // namespace

ChipRow::ChipRow(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("chipRow"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(kPixelsPerNotch / 3);

    auto *row = new QWidget;
    m_layout = new QHBoxLayout(row);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(kSpacing);
    m_layout->addStretch(1);
    setRow(row);
}

void ChipRow::setRow(QWidget *row)
{
    if (!row)
        return;
    if (QWidget *old = widget(); old && old != row)
        old->removeEventFilter(this);
    if (row->layout() != m_layout)
        m_layout = nullptr;
    // A row that may not shrink below its natural width: the scroll area then lays it out at
    // least that wide and scrolls, instead of squeezing every chip to its minimum.
    QSizePolicy policy = row->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Minimum);
    policy.setVerticalPolicy(QSizePolicy::Fixed);
    row->setSizePolicy(policy);
    row->setAutoFillBackground(false);
    setWidget(row);
    row->installEventFilter(this);
    if (m_minimumChipWidth > 0) {
        for (QWidget *chip : chips())
            adopt(chip);
    }
    fitHeight();
}

void ChipRow::addChip(QWidget *chip)
{
    if (!chip)
        return;
    if (!m_layout) {
        // A handed-over row: the chip goes at the end of its layout.
        if (auto *box = qobject_cast<QBoxLayout *>(row()->layout()))
            box->addWidget(chip);
    } else {
        m_layout->insertWidget(m_layout->count() - 1, chip);
    }
    adopt(chip);
    fitHeight();
}

void ChipRow::adopt(QWidget *chip)
{
    if (m_minimumChipWidth > 0 && chip->minimumWidth() < m_minimumChipWidth)
        chip->setMinimumWidth(m_minimumChipWidth);
}

void ChipRow::clearChips()
{
    for (QWidget *chip : chips()) {
        chip->hide();
        chip->deleteLater();
        if (row()->layout())
            row()->layout()->removeWidget(chip);
    }
    horizontalScrollBar()->setValue(0);
    fitHeight();
}

QList<QWidget *> ChipRow::chips() const
{
    QList<QWidget *> found;
    QLayout *layout = row() ? row()->layout() : nullptr;
    for (int i = 0; layout && i < layout->count(); ++i) {
        if (QWidget *w = layout->itemAt(i)->widget())
            found << w;
    }
    return found;
}

void ChipRow::setSpacing(int spacing)
{
    if (QLayout *layout = row() ? row()->layout() : nullptr)
        layout->setSpacing(spacing);
    fitHeight();
}

void ChipRow::setMinimumChipWidth(int width)
{
    m_minimumChipWidth = width;
    for (QWidget *chip : chips())
        adopt(chip);
    fitHeight();
}

void ChipRow::showChip(QWidget *chip)
{
    if (chip && row() && row()->isAncestorOf(chip))
        ensureWidgetVisible(chip, 0, 0);
}

bool ChipRow::needsBar() const
{
    const QWidget *content = widget();
    return content && content->sizeHint().width() > width();
}

QSize ChipRow::sizeHint() const
{
    const QWidget *content = widget();
    const QSize natural = content ? content->sizeHint() : QSize(0, 0);
    int height = natural.height();
    if (needsBar())
        height += kBarGap + horizontalScrollBar()->sizeHint().height();
    return {natural.width(), height};
}

QSize ChipRow::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void ChipRow::fitHeight()
{
    // The row decides its bar itself, at once: the scroll area's own "as needed" shows or hides
    // it an event later, so a row that was too narrow and now fits (a wider window) kept a bar
    // over the bottom of its chips, and one that no longer fits had no room for it.
    setHorizontalScrollBarPolicy(needsBar() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int height = sizeHint().height();
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
    updateGeometry();
}

void ChipRow::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    fitHeight();
}

bool ChipRow::eventFilter(QObject *watched, QEvent *event)
{
    // The chips changed (added, removed, relabelled): the row's height follows.
    if (watched == widget() && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
        fitHeight();
    return QScrollArea::eventFilter(watched, event);
}

void ChipRow::wheelEvent(QWheelEvent *event)
{
    QScrollBar *bar = horizontalScrollBar();
    // Up and away from the user moves the row back towards its start, as a page moves up.
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    int move = 0;
    if (!pixels.isNull())
        move = -(std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y());
    else
        move = -int(std::lround((std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y()) / 120.0 * kPixelsPerNotch));
    const int target = std::clamp(bar->value() + move, bar->minimum(), bar->maximum());
    if (move == 0 || target == bar->value()) {
        // At its end (or nothing to scroll): the page under the row takes the wheel.
        event->ignore();
        return;
    }
    bar->setValue(target);
    event->accept();
}

} // namespace qb
