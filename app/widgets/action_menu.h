#pragma once
// The popup menu of the kit: a menu whose destructive actions ("Delete") draw their icon and
// text in the error colour, selected or not. A style sheet cannot colour one item of a menu, so
// the menu gives those items a palette of their own as it draws them.

#include <QMenu>

class QStyleOptionMenuItem;

namespace qb {

class ActionMenu : public QMenu
{
    Q_OBJECT
public:
    explicit ActionMenu(QWidget *parent = nullptr);

    // Adds an action with a Feather icon in the secondary text colour.
    QAction *addIconAction(const QString &iconName, const QString &text);
    // Adds an action whose icon and text take the error colour.
    QAction *addDestructiveAction(const QString &iconName, const QString &text);

    static bool isDestructive(const QAction *action);

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
};

} // namespace qb
