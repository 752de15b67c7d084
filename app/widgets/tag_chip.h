#pragma once
// A small painted tag: an optional dot or icon before a short one-line text, on a filled
// rounded ground with an optional border. Status pills and tags over maps and in top bars
// ("● LIVE", "OFFLINE", a speed) are these; the look is the caller's.

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QString>
#include <QWidget>

namespace qb {

// The application font at a size in logical pixels (fractions allowed), a weight and an
// absolute letter spacing.
QFont pixelFont(qreal size, int weight, qreal letterSpacing = 0);

struct TagChipLook
{
    QColor fill;
    QColor text;
    QColor border;             // none when invalid
    qreal borderWidth = 1;
    QColor dot;                // a dot before the text when valid
    QString icon;              // a Feather icon before the text (after the dot) when not empty
    QColor iconColor;          // the text colour when invalid
    int iconSize = 12;
    qreal textSize = 11;       // pixels, fractions allowed
    int weight = 800;
    qreal letterSpacing = 0;
    QMarginsF padding{8, 3, 8, 3};
    qreal radius = -1;         // round ends when negative
    bool iconAfterText = false;
};

class TagChip : public QWidget
{
    Q_OBJECT
public:
    TagChip(const QString &text, const TagChipLook &look, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    const TagChipLook &look() const { return m_look; }
    void setLook(const TagChipLook &look);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    TagChipLook m_look;
};

} // namespace qb
