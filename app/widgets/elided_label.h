#pragma once
// Text wrapped at word boundaries onto at most maxLines lines, the last one cut with an
// ellipsis when the text does not fit. QLabel cannot cut a wrapped text; toasts, tiles and
// splashes need it.

#include <QColor>
#include <QStringList>
#include <QWidget>

namespace qb {

// text in font wrapped at word boundaries onto at most maxLines lines of width, the last one cut
// with an ellipsis when the rest does not fit. Painted lists use it to lay out their rows.
QStringList elidedLines(const QString &text, const QFont &font, int width, int maxLines);

class ElidedLabel : public QWidget
{
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setMaxLines(int lines);
    int maxLines() const { return m_maxLines; }
    // Line height as a multiple of the font's pixel size (0: the font's own line spacing).
    void setLineHeight(qreal factor);
    void setAlignment(Qt::Alignment alignment);
    // The text colour; invalid means the palette's WindowText.
    void setColor(const QColor &color);

    // The lines shown at width (the last one ends in "…" when the text was cut).
    QStringList linesAt(int width) const;
    QStringList visibleLines() const { return linesAt(width()); }
    bool isElidedAt(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int lineSpacing() const;
    void forgetLines();

    QString m_text;
    int m_maxLines = 1;
    qreal m_lineHeight = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
    QColor m_color;
    // The lines at the width last laid out (-1: none).
    mutable int m_linesWidth = -1;
    mutable QStringList m_lines;
};

} // namespace qb
