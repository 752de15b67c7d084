#pragma once
// The panel the result cards and tiles are built on (the results screens, the student
// profile's result and report cards): a rounded frame that paints its ground and border from
// the palette at paint time and keeps its texts in their palette colours across theme changes.

#include "core/app_theme.h"

#include <QFrame>

#include <optional>
#include <utility>
#include <vector>

namespace qb {

class ElidedLabel;

// A rounded panel that paints its ground and border from the palette at paint time and
// re-colours its texts when the theme changes.
class ResultPanel : public QFrame
{
    Q_OBJECT
public:
    explicit ResultPanel(QWidget *parent = nullptr);
    void setGround(PaletteColor ground) { m_ground = ground; update(); }
    void setBorder(std::optional<PaletteColor> border) { m_border = border; update(); }
    void setRadius(int radius) { m_radius = radius; update(); }
    // A text label in the given colour, kept in that colour across theme changes.
    ElidedLabel *addText(const QString &objectName, const QString &text, const TextStyle &style, PaletteColor colour,
                         int maxLines = 1);
    void tint(ElidedLabel *label, PaletteColor colour);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    virtual void applyColours();

private:
    PaletteColor m_ground = Palette::card;
    std::optional<PaletteColor> m_border = Palette::outline;
    int m_radius = Corner::card;
    std::vector<std::pair<ElidedLabel *, PaletteColor>> m_tinted;
};

} // namespace qb
