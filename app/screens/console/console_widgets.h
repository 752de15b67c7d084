#pragma once
// The small pieces of the console's pages: the totals in a grid that turns to one column on
// narrow pages, the small coloured chips and badges, the icon-and-text rows of a request card
// and the section headings.

#include "core/app_theme.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;

namespace qb {

// Cards side by side, each as wide as its share of the width and height ÷ width of the given
// ratio: three columns 2.5 times as wide as high from 600 logical pixels on, below that one
// column of cards three times as wide as high; 16 apart either way.
class TotalsGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TotalsGrid(QWidget *parent = nullptr);

    void addCard(QWidget *card);
    int columns() const;
    const QList<QWidget *> &cards() const { return m_cards; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QList<QWidget *> m_cards;
};

// A small label on a rounded ground: text in color on a tint of it (or white on it, filled).
QLabel *makeChip(const QString &text, const PaletteColor &color, bool filled, QWidget *parent);

// A school logo's button: opens the file dialog for a logo; a picked file replaces the earlier
// choice in picked and names the button; cancelling keeps both.
QCoro::Task<> pickSchoolLogo(QPointer<QPushButton> button, std::shared_ptr<QString> picked);

// An icon and a bold title, both in color.
// The console's light grounds in dark mode (docs/decisions.md): the page stays light while its
// cards take the dark surface, and the school's detail sheet stays white.
// A palette colour that keeps its light value in both modes.
constexpr PaletteColor lightOf(const PaletteColor &color)
{
    return {color.light, color.light};
}
// Texts on a light page take the light theme's inks, texts inside its cards the dark theme's.
void keepPageInks(QWidget *page);
// root and everything in it in the light theme (palette and style sheet), whatever the mode.
void showInLightTheme(QWidget *root);

QWidget *makeSectionHeader(const QString &title, const QString &featherName, const PaletteColor &color, QWidget *parent);

// A small grey icon and the text on one line, cut with an ellipsis.
QWidget *makeInfoRow(const QString &featherName, const QString &text, QWidget *parent);

// A card of one total: the icon on a lightly tinted tile, the label, and the value in large
// bold digits. Named objectName; the value is "<objectName>Value".
QWidget *makeStatCard(const QString &objectName, const QString &label, qint64 value, char32_t icon,
                      const PaletteColor &color, QWidget *parent);

} // namespace qb
