#pragma once
// The flat top bar of a page in the theme's top-bar colours: an optional back button
// (objectName "backButton"), the title (objectName "appBarTitle") and, at its end, buttons for
// page actions such as "Refresh". Pressing the back button emits backRequested(); the page
// decides what going back means. A page may put a line under the title (objectName
// "appBarSubtitle"), small widgets right after the title (a status chip) and its own widgets
// among the end buttons.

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
    // A widget among the end buttons, after those added before it.
    void addWidget(QWidget *widget);
    // A widget right after the title text, on its line.
    void addTitleWidget(QWidget *widget);
    // The line under the title, in white at 70 %; an empty text hides it.
    void setSubtitle(const QString &text);
    QString subtitle() const;
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }

signals:
    void backRequested();

private:
    void updateMargins();

    QHBoxLayout *m_row;
    QHBoxLayout *m_titleRow;
    QToolButton *m_back = nullptr;
    QLabel *m_title;
    QLabel *m_subtitle;
    QColor m_color;
};

// A top bar as a child of parent.
TopBar *makeTopBar(QWidget *parent, const QString &title, bool withBack, const QColor &color = {});

// The bar's back pops page off the navigator while page is the one shown.
void popOnBack(TopBar *bar, QWidget *page);

} // namespace qb
