/*
 * Builds the panel that stands in for a screen's content by passing a fixed layout and a new icon
 * tile to layoutStatePanel, and offers it ready-made for lists that did not load.
 */
#include "widgets/server_state.h"

#include "widgets/icon_tile.h"
#include "widgets/state_panel.h"

namespace qb {

ServerState::ServerState(const QString &title, const QString &message, char32_t icon, std::function<void()> onAction,
                         std::optional<QString> actionLabel, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("serverState"));
    const StatePanelLayout layout{QStringLiteral("serverState"), QMargins(24, 24, 24, 24), 16, Type::title};
    m_button = layoutStatePanel(this, layout, new IconTile(icon, 64, 20, 28, Palette::iconSquare, Palette::brand), title,
                                message, std::move(onAction), actionLabel.value_or(QStringLiteral("Retry")));
}

std::function<QWidget *(const QString &, std::function<void()>)> noDataPanel(const QString &name, char32_t icon)
{
    // The name and icon are copied into the closure, so it can be called long after noDataPanel
    // has returned. The failure text it is given is not shown.
    return [name, icon](const QString &, std::function<void()> retry) -> QWidget * {
        auto *panel = new ServerState(QStringLiteral("No data available"), QStringLiteral("Please try again after a moment."), icon,
                                      std::move(retry));
        // Renames the panel alone; its children keep the "serverState" prefix.
        panel->setObjectName(name);
        return panel;
    };
}

} // namespace qb
