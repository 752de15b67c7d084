/*
 * Paints a rounded frame and keeps a list of its labels with their palette colours. A label holds
 * the colour already picked for it, so a palette or style change walks the list and picks again.
 * The frame picks its own colours at each paint and needs only a repaint.
 */
#include "widgets/result_panel.h"

#include "widgets/elided_label.h"

#include <QEvent>
#include <QPainter>

namespace qb {

ResultPanel::ResultPanel(QWidget *parent)
    : QFrame(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

ElidedLabel *ResultPanel::addText(const QString &objectName, const QString &text, const TextStyle &style, PaletteColor colour,
                                  int maxLines)
{
    auto *label = new ElidedLabel(text, this);
    label->setObjectName(objectName);
    label->setFont(style.font());
    label->setMaxLines(maxLines);
    tint(label, colour);
    return label;
}

void ResultPanel::tint(ElidedLabel *label, PaletteColor colour)
{
    // A label already listed has its entry replaced, not doubled, so the next theme change brings
    // back the newest colour.
    for (auto &entry : m_tinted) {
        if (entry.first == label) {
            entry.second = colour;
            label->setColor(colour.pick());
            return;
        }
    }
    m_tinted.emplace_back(label, colour);
    label->setColor(colour.pick());
}

void ResultPanel::applyColours()
{
    for (const auto &[label, colour] : m_tinted)
        label->setColor(colour.pick());
    update();
}

void ResultPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyColours();
    QFrame::changeEvent(event);
}

void ResultPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(m_ground.pick());
    if (m_border)
        p.setPen(QPen(m_border->pick(), 1));
    else
        p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

} // namespace qb
