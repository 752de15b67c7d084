#pragma once
// A round button that floats over the bottom right corner of the widget it is made for (the
// add button of a list), staying there as that widget is resized: a Feather icon, white on the
// brand colour, with a tooltip.

#include <QToolButton>

namespace qb {

class FloatingButton : public QToolButton
{
    Q_OBJECT
public:
    FloatingButton(const QString &featherIcon, const QString &toolTip, QWidget *over);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QString m_icon;
};

} // namespace qb
