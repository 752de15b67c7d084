#pragma once
// A thin rounded bar filled from the left to a fraction in one colour over a track: the score
// of a report tile, the drop progress of a van.

#include <QColor>
#include <QWidget>

namespace qb {

class FillBar : public QWidget
{
    Q_OBJECT
public:
    FillBar(double fraction, QColor color, QColor track, int height, QWidget *parent = nullptr);

    // Held to 0 … 1.
    void setFraction(double fraction);
    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction = 0;
    QColor m_color;
    QColor m_track;
};

} // namespace qb
