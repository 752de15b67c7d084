#pragma once
// A small borderless button showing one Feather icon (18 px) with its tooltip: a card's edit or
// delete action.

#include <QColor>
#include <QString>

#include <functional>

class QToolButton;
class QWidget;

namespace qb {

// Named objectName, the icon drawn in colour; a click runs onClick when one is given.
QToolButton *makeIconButton(QWidget *parent, const QString &objectName, const QString &featherIcon, const QColor &colour,
                            const QString &tooltip, std::function<void()> onClick = {});

} // namespace qb
