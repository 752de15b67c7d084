#pragma once
// A small card of one figure: a Feather icon at the left, the number over its caption (up to
// two lines). The library's summaries show their counts in these.

#include <QColor>
#include <QWidget>

class QLabel;

namespace qb {

class ElidedLabel;

class FigureCard : public QWidget
{
    Q_OBJECT
public:
    // Named "figureCard"; the number is "summaryValue", the caption "summaryLabel".
    FigureCard(const QString &caption, char32_t icon, QWidget *parent = nullptr);

    void setValue(const QString &value);
    // The icon's colour (the brand colour when invalid).
    void setColor(const QColor &color);
    QString value() const;
    QString caption() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void relayout();

    char32_t m_icon;
    QColor m_color;
    QLabel *m_value;
    ElidedLabel *m_label;
};

} // namespace qb
