#pragma once
// An icon centred on a filled rounded square or circle (the tinted squares of panels and
// tiles). The colours are light/dark pairs, picked by the dark flag each time it paints.

#include "core/app_theme.h"

#include <QWidget>

namespace qb {

class IconTile : public QWidget
{
    Q_OBJECT
public:
    // radius < 0 paints a circle. The icon is a Feather code point, or a Feather name.
    IconTile(char32_t codePoint, int edge, int radius, int iconSize, PaletteColor background,
             PaletteColor foreground, QWidget *parent = nullptr);
    IconTile(const QString &featherName, int edge, int radius, int iconSize, PaletteColor background,
             PaletteColor foreground, QWidget *parent = nullptr);

    void setColors(PaletteColor background, PaletteColor foreground);
    void setGeometryFor(int edge, int radius, int iconSize);
    int edge() const { return m_edge; }
    int iconSize() const { return m_iconSize; }
    QColor backgroundColor() const { return m_background.pick(); }
    QColor iconColor() const { return m_foreground.pick(); }
    char32_t codePoint() const { return m_codePoint; }
    QString featherName() const;

    QSize sizeHint() const override { return {m_edge, m_edge}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char32_t m_codePoint = 0;
    QString m_name;
    int m_edge;
    int m_radius;
    int m_iconSize;
    PaletteColor m_background;
    PaletteColor m_foreground;
};

} // namespace qb
