#pragma once
// The larger empty-list panel: an icon on a tinted circle, a title, a message and, when an
// action is given, a button whose icon is a plus sign when its label says "Add" and a
// refresh arrow otherwise.

#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

namespace qb {

class EmptyState : public QWidget
{
    Q_OBJECT
public:
    EmptyState(char32_t icon, const QString &title, const QString &message, const QString &actionLabel = {},
               std::function<void()> onAction = {}, QWidget *parent = nullptr);

    // The button, or nullptr when no action was given.
    QPushButton *actionButton() const { return m_button; }
    // The Feather icon of the button for a label: "plus" when it contains "Add" (letter case
    // counts), else "refresh-cw".
    static QString actionIconFor(const QString &actionLabel);

private:
    QPushButton *m_button = nullptr;
};

} // namespace qb
