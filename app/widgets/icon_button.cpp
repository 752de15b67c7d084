/*
 * Builds an auto-raised tool button that belongs to its parent, with the icon drawn once, in the
 * colour given at the call.
 */
#include "widgets/icon_button.h"

#include "core/icons.h"

#include <QToolButton>

namespace qb {

QToolButton *makeIconButton(QWidget *parent, const QString &objectName, const QString &featherIcon, const QColor &colour,
                            const QString &tooltip, std::function<void()> onClick)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(QIcon(icons::pixmapByName(featherIcon, colour, 18)));
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    // An empty function is not connected, since calling one would throw std::bad_function_call.
    if (onClick)
        QObject::connect(button, &QToolButton::clicked, button, std::move(onClick));
    return button;
}

} // namespace qb
