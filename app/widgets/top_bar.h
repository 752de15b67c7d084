#pragma once
// The flat top bar of a page in the theme's top-bar colours: an optional back button
// (objectName "backButton"), the title (objectName "appBarTitle") and, at its end, buttons for
// page actions such as "Refresh". Pressing the back button emits backRequested(); the page
// decides what going back means.

#include <QColor>
#include <QFrame>
#include <QString>

class QAction;
class QHBoxLayout;
class QLabel;
class QToolButton;

namespace qb {

class TopBar : public QFrame
{
    Q_OBJECT
public:
    // White on color (the theme's seed when invalid), 56 high.
    TopBar(const QString &title, bool withBack, const QColor &color = {}, QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);
    // The ground of the bar; an invalid colour gives the theme's seed.
    void setColor(const QColor &color);
    QColor color() const { return m_color; }

    // The back button, or nullptr for a bar made without one.
    QToolButton *backButton() const { return m_back; }
    // Shows or hides the back button (a bar without one stays without).
    void setBackVisible(bool visible);
    bool isBackVisible() const;

    // A button at the end of the bar that triggers action, showing the Feather icon by name
    // and the action's text as its tooltip. It follows the action's enabled state. The button
    // is named after the action (its objectName followed by "Button").
    QToolButton *addAction(QAction *action, const QString &featherName);

signals:
    void backRequested();

private:
    void updateMargins();

    QHBoxLayout *m_row;
    QToolButton *m_back = nullptr;
    QLabel *m_title;
    QColor m_color;
};

// A top bar as a child of parent.
TopBar *makeTopBar(QWidget *parent, const QString &title, bool withBack, const QColor &color = {});

} // namespace qb
