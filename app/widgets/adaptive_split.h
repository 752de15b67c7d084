#pragma once
// A page of two panes: a long one (a form) and a side one (its preview). From a breakpoint
// width they stand side by side in given shares, the long pane scrolling on its own (its
// scrollbar always shown) so the side pane stays in view; below it they stand one above the
// other in a single scrolling column. The content is at most a given width, centred, with a
// margin. One widget tree is re-laid, never rebuilt, so typed text and focus survive a resize.

#include <QWidget>

class QBoxLayout;
class QScrollArea;

namespace qb {

class AdaptiveSplit : public QWidget
{
    Q_OBJECT
public:
    struct Look
    {
        int breakpoint = 900;      // side by side from this width of the page
        int mainShare = 7;
        int sideShare = 5;
        int wideGap = 20;
        int narrowGap = 16;
        int maxWidth = 1440;
        int margin = 16;
    };

    AdaptiveSplit(QWidget *main, QWidget *side, Look look, QWidget *parent = nullptr);

    bool isSideBySide() const { return m_sideBySide; }
    // The scroll area of the single column (narrow) and the long pane's own (wide).
    QScrollArea *outerScroll() const { return m_outer; }
    QScrollArea *mainScroll() const { return m_inner; }

signals:
    void arrangementChanged(bool sideBySide);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void arrange(bool sideBySide);
    void fitMainHeight();

    Look m_look;
    QWidget *m_main;
    QWidget *m_sideHolder;
    QScrollArea *m_outer;
    QScrollArea *m_inner;
    QWidget *m_column;
    QBoxLayout *m_box;
    bool m_sideBySide = false;
    bool m_arranged = false;
};

} // namespace qb
