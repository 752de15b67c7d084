/*
 * Builds the panel once in its constructor through layoutStatePanel, then gives the button, if one
 * came back, an icon chosen from its label.
 */
#include "widgets/empty_state.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "widgets/icon_tile.h"
#include "widgets/state_panel.h"

#include <QPushButton>

namespace qb {

namespace {
// The brand colour at opacity 0.1 over the page.
constexpr QRgb tenthOf(QRgb color)
{
    // Keeps red, green and blue and replaces the alpha with 0x1A, 26 of 255 or about 0.1:
    // 0xFF102030 becomes 0x1A102030.
    return (color & 0x00FFFFFFu) | (0x1Au << 24);
}
constexpr PaletteColor kTint{tenthOf(Palette::brand.light), tenthOf(Palette::brand.dark)};
} // namespace

QString EmptyState::actionIconFor(const QString &actionLabel)
{
    // A plain substring test: "Address book" also gives plus, while "add" gives refresh-cw.
    return actionLabel.contains(QLatin1String("Add"), Qt::CaseSensitive) ? QStringLiteral("plus")
                                                                          : QStringLiteral("refresh-cw");
}

EmptyState::EmptyState(char32_t icon, const QString &title, const QString &message, const QString &actionLabel,
                       std::function<void()> onAction, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("emptyState"));
    const StatePanelLayout layout{QStringLiteral("emptyState"), QMargins(32, 24, 32, 24), 20, Type::panelTitle};
    m_button = layoutStatePanel(this, layout, new IconTile(icon, 80, -1, 36, kTint, Palette::brand), title, message,
                                std::move(onAction), actionLabel);
    if (m_button) {
        // The icon set below holds only pixels, so the property is what still tells its name.
        m_button->setProperty("actionIcon", actionIconFor(actionLabel));
        m_button->setIcon(icons::pixmapByName(actionIconFor(actionLabel), Palette::onFill.pick(), 16));
        m_button->setIconSize(QSize(16, 16));
    }
}

} // namespace qb
