#pragma once
// The frames of the home screen around the tab body: the header band in the school's colour,
// the sidebar of the wide layout and the bottom bar of the narrow one. Both tab strips are
// reachable by Tab, move between their entries with the arrow keys (Home and End jump to the
// ends) and select with Enter or Space; each entry has its label as tooltip.

#include "screens/home/home_tabs.h"
#include "services/session_records.h"

#include <QAbstractButton>
#include <QFrame>
#include <QList>
#include <QVariantAnimation>

class QVBoxLayout;
class QHBoxLayout;

namespace qb {

class ElidedLabel;
class SchoolLogo;

// Moves the keyboard focus between the entries of one strip with the arrow keys.
class ArrowKeyGroup : public QObject
{
    Q_OBJECT
public:
    // vertical: Up and Down move (else Left and Right).
    ArrowKeyGroup(bool vertical, QObject *parent);
    void setItems(const QList<QAbstractButton *> &items);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_vertical;
    QList<QAbstractButton *> m_items;
};

// A round button with a glyph (the header's profile button).
class RoundIconButton : public QAbstractButton
{
    Q_OBJECT
public:
    RoundIconButton(char32_t icon, int diameter, QWidget *parent = nullptr);
    void setColors(const QColor &background, const QColor &glyph);
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char32_t m_icon;
    int m_diameter;
    QColor m_background;
    QColor m_glyph;
};

class HomeHeader : public QFrame
{
    Q_OBJECT
public:
    explicit HomeHeader(QWidget *parent = nullptr);

    // Draws the header for user in the wide or the narrow layout.
    void setUser(const AppUser &user, bool wide);
    QColor color() const { return m_color; }
    RoundIconButton *profileButton() const { return m_profile; }

signals:
    void profileRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row;
    SchoolLogo *m_logo = nullptr;
    QString m_logoKey;
    ElidedLabel *m_school;
    ElidedLabel *m_name;
    RoundIconButton *m_profile;
    QColor m_color;
};

// One destination of the sidebar: 50 high, tinted with the school's colour when selected,
// with an accent bar at its left edge that grows to 24 over 180 ms.
class SidebarEntry : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kHeight = 50;
    static constexpr int kBarHeight = 24;
    static constexpr int kBarMs = 180;

    SidebarEntry(const HomeTab &tab, QWidget *parent = nullptr);

    void setSelected(bool selected, const QColor &primary);
    bool isSelected() const { return m_selected; }
    char32_t icon() const { return m_icon; }
    qreal barHeight() const { return m_bar; }
    QSize sizeHint() const override { return {232, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    char32_t m_icon;
    bool m_selected = false;
    bool m_hovered = false;
    QColor m_primary;
    qreal m_bar = 0;
    QVariantAnimation m_barAnimation;
};

// The profile card at the bottom of the sidebar.
class SidebarProfileCard : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SidebarProfileCard(QWidget *parent = nullptr);
    void setUser(const QString &name, const QColor &primary);
    QSize sizeHint() const override { return {232, 64}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_primary;
};

class HomeSidebar : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kWidth = 264;

    explicit HomeSidebar(QWidget *parent = nullptr);

    void setUser(const AppUser &user, const QList<HomeTab> &tabs, int selected);
    void setSelected(int index);
    QList<SidebarEntry *> entries() const { return m_entries; }
    SidebarProfileCard *profileCard() const { return m_profile; }
    QString roleCaptionText() const;

signals:
    void tabActivated(int index);
    void profileRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
    QFrame *m_schoolCard;
    SchoolLogo *m_logo = nullptr;
    QString m_logoKey;
    ElidedLabel *m_school;
    ElidedLabel *m_caption;
    QVBoxLayout *m_entryColumn;
    QList<SidebarEntry *> m_entries;
    QList<HomeTab> m_tabs;
    SidebarProfileCard *m_profile;
    ArrowKeyGroup *m_keys;
    QColor m_primary;
};

// One destination of the bottom bar: the icon over the label; the brand colour when selected.
class BottomBarItem : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kNarrowBelow = 78;

    BottomBarItem(const HomeTab &tab, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    char32_t icon() const { return m_icon; }
    // The colour the item is drawn in now.
    QColor drawColor() const;
    // 22 and 10 from 78 wide, 20 and 9.5 below.
    static int iconSizeFor(int width);
    static qreal labelSizeFor(int width);
    QSize sizeHint() const override { return {90, 58}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char32_t m_icon;
    bool m_selected = false;
};

class HomeBottomBar : public QFrame
{
    Q_OBJECT
public:
    explicit HomeBottomBar(QWidget *parent = nullptr);

    void setTabs(const QList<HomeTab> &tabs, int selected);
    void setSelected(int index);
    QList<BottomBarItem *> items() const { return m_items; }

signals:
    void tabActivated(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row;
    QList<BottomBarItem *> m_items;
    QList<HomeTab> m_tabs;
    ArrowKeyGroup *m_keys;
};

} // namespace qb
