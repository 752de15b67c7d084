/*
 * Marks destructive actions with a property when they are added and reads it back as each item is
 * drawn, to switch that item's text to the error colour.
 */
#include "widgets/action_menu.h"

#include "core/app_theme.h"
#include "core/icons.h"

#include <QStyleOptionMenuItem>

namespace qb {

namespace {

constexpr int kIconSize = 16;
constexpr char kDestructive[] = "destructive";

} // namespace

ActionMenu::ActionMenu(QWidget *parent) : QMenu(parent)
{
}

QAction *ActionMenu::addIconAction(const QString &iconName, const QString &text)
{
    // The colour is drawn into the pixmap here, so the icon keeps it when the theme changes later.
    return addAction(icons::pixmapByName(iconName, Palette::secondaryText.pick(), kIconSize), text);
}

QAction *ActionMenu::addDestructiveAction(const QString &iconName, const QString &text)
{
    QAction *action = addAction(icons::pixmapByName(iconName, Palette::error.pick(), kIconSize), text);
    action->setProperty(kDestructive, true);
    return action;
}

bool ActionMenu::isDestructive(const QAction *action)
{
    return action && action->property(kDestructive).toBool();
}

void ActionMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    // The base class fills in the option, palette included, so the colours must be set after it. A
    // disabled item keeps the base colours and still looks disabled.
    QMenu::initStyleOption(option, action);
    if (!isDestructive(action) || !action->isEnabled())
        return;
    const QColor error = Palette::error.pick();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        option->palette.setColor(role, error);
}

} // namespace qb
