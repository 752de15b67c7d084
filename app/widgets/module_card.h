#pragma once
// The square module tile of the quick-access grid: an icon square with an unread-count badge
// and a title of up to two lines, laid out more compactly on narrow tiles. A click (or Enter
// or Space) anywhere on it runs onTap.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace qb {

class ElidedLabel;
class IconTile;

class ModuleCard : public QWidget
{
    Q_OBJECT
public:
    // The layout settings for the width the tile is given.
    struct Metrics
    {
        bool narrow = false;     // below 118 px
        bool veryNarrow = false; // below 104 px (also narrow)
        int horizontalPadding = 8;
        int verticalPadding = 10;
        int iconBox = 40;
        int iconSize = 20;
        int gap = 10; // between the icon square and the title
        int titleSize = 11;
        int titleWidth = 0; // the widest title line
    };
    static Metrics metricsFor(int width);
    // The badge's text: the count up to 99, "99+" from 100, empty (no badge) for 0 or less.
    static QString badgeText(qint64 count);

    ModuleCard(char32_t icon, const QString &title, qint64 badgeCount, const QColor &backgroundColor,
               const QColor &foregroundColor, std::function<void()> onTap, QWidget *parent = nullptr);

    Metrics metrics() const { return metricsFor(width()); }
    // Shows count on the badge (none for 0 or less).
    void setBadgeCount(qint64 count);
    IconTile *iconSquare() const { return m_square; }
    // nullptr when the count shows no badge.
    QLabel *badge() const { return m_badge; }
    ElidedLabel *titleLabel() const { return m_title; }

    QSize sizeHint() const override { return {120, 120}; }
    QSize minimumSizeHint() const override { return {80, 80}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void relayout();

    IconTile *m_square;
    QLabel *m_badge = nullptr;
    ElidedLabel *m_title;
    std::function<void()> m_onTap;
};

} // namespace qb
