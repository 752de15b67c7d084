#pragma once
// A round button that floats over the bottom right corner of the widget it is made for (the
// add button of a list), staying there as that widget is resized: a Feather icon, white on the
// brand colour, with a tooltip.
//
// Given the list it floats over (keepClearOf), the button keeps room under the list's last row:
// scrolled to its end, the list stops above the button, so nothing of the last card (its
// actions) lies under it. The room goes while the button is hidden.

#include <QPointer>
#include <QToolButton>

namespace qb {

class CardListView;

class FloatingButton : public QToolButton
{
    Q_OBJECT
public:
    FloatingButton(const QString &featherIcon, const QString &toolTip, QWidget *over);

    // The list under the button, inside the widget it floats over.
    void keepClearOf(CardListView *list);
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    void keepRoom();

    QString m_icon;
    QPointer<CardListView> m_list;
    int m_room = 0; // the room it keeps under the list now
};

} // namespace qb
