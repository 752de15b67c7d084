#pragma once
// A small chip: a short text in a colour on a light tint of it, with round ends. Lists of what a
// role covers and similar labels show these; painted lists draw their own.

#include "core/app_theme.h"

#include <QWidget>

namespace qb {

class ChipLabel : public QWidget
{
    Q_OBJECT
public:
    // The chip's colour (the brand colour unless told otherwise).
    explicit ChipLabel(const QString &text, PaletteColor color = Palette::brand, QWidget *parent = nullptr);

    QString text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    PaletteColor m_color;
};

} // namespace qb
