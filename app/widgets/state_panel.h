#pragma once
// The column the state panels share (ServerState, EmptyState, the "not available" page): an
// icon shape, a centred title and message in the middle of the space, and, when an action is
// given, a filled brand-blue button. Object names are the prefix followed by "Icon", "Title",
// "Message" and "Action".

#include "core/app_theme.h"

#include <QMargins>
#include <QString>

#include <functional>

class QPushButton;
class QWidget;

namespace qb {

class IconTile;

struct StatePanelLayout
{
    QString prefix;         // "serverState"
    QMargins padding;
    int gap = 16;           // below the icon and above the button
    TextStyle title;
};

// Lays out panel; returns the button, or nullptr when there is no action.
QPushButton *layoutStatePanel(QWidget *panel, const StatePanelLayout &layout, IconTile *icon, const QString &title,
                              const QString &message, std::function<void()> onAction = {},
                              const QString &actionLabel = {});

} // namespace qb
