/*
 * Builds the visual pieces of the console's pages: the grid of totals, chips, headings, icon rows
 * and stat cards, plus two helpers that hold light inks in dark mode. The grid takes its column
 * count, its height and the position of its cards from the same calculation, so the height it
 * reports to a layout matches where the cards land. The make functions resolve their colours once,
 * while building, so a piece has to be made again to follow a change of mode. The logo picker is a
 * coroutine that writes its result into a string shared with the caller.
 */
#include "screens/console/console_widgets.h"

#include "context/auth_provider.h"
#include "core/icons.h"
#include "screens/console/console_rules.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/icon_tile.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>
#include <QResizeEvent>

#include <cmath>

namespace qb {

namespace {

constexpr int kGap = 16;

struct Cell
{
    int columns;
    int width;
    int height;
};

// Width 1000 gives three columns of (1000 - 32) / 3 = 322 and a height of 322 / 2.5, rounded to
// 129. Width 500 gives one column, 500 wide and 167 high.
Cell cellFor(int width)
{
    const int columns = console::totalsColumns(width);
    // The division cuts, so up to two pixels stay free at the right: 3 * 322 + 32 = 998 of 1000. A
    // negative width becomes an empty cell.
    const int cellWidth = std::max(0, (width - kGap * (columns - 1)) / columns);
    const double ratio = columns == 1 ? 3.0 : 2.5;
    return {columns, cellWidth, int(std::lround(cellWidth / ratio))};
}

} // namespace

TotalsGrid::TotalsGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("consoleTotals"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The grid becomes the card's parent. Since setParent hides a widget, the card appears only
// through the show() in place(). m_cards holds plain pointers, so a card must not be deleted while
// the grid is in use.
void TotalsGrid::addCard(QWidget *card)
{
    card->setParent(this);
    m_cards.append(card);
    place();
    updateGeometry();
}

int TotalsGrid::columns() const
{
    return cellFor(width()).columns;
}

int TotalsGrid::heightForWidth(int width) const
{
    const Cell cell = cellFor(width);
    // Rounds up: four cards in three columns make (4 + 2) / 3 = 2 rows. Without cards there are 0
    // rows, and the max below keeps the gap from turning negative.
    const int rows = (int(m_cards.size()) + cell.columns - 1) / cell.columns;
    return rows * cell.height + std::max(0, rows - 1) * kGap;
}

QSize TotalsGrid::sizeHint() const
{
    return {600, heightForWidth(600)};
}

// The height depends on the width alone, so a change of height asks for no new layout. Otherwise
// the grid's own height adjustment would trigger another request.
void TotalsGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
    if (event->size().width() != event->oldSize().width())
        updateGeometry();
}

void TotalsGrid::place()
{
    const Cell cell = cellFor(width());
    for (int i = 0; i < m_cards.size(); ++i) {
        const int row = i / cell.columns;
        const int column = i % cell.columns;
        m_cards[i]->setGeometry(column * (cell.width + kGap), row * (cell.height + kGap), cell.width, cell.height);
        m_cards[i]->show();
    }
    // Keeps a layout from squeezing the rows: four cards at width 1000 need 2 * 129 + 16 = 274.
    setMinimumHeight(heightForWidth(width()));
}

QLabel *makeChip(const QString &text, const PaletteColor &color, bool filled, QWidget *parent)
{
    auto *chip = new QLabel(text, parent);
    setTextStyle(chip, Type::chip);
    const QColor tone = color.pick();
    // The two-string arg fills %1 and %2 in one step, so the later calls fill %3 and %4.
    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; %4 }")
                            .arg(cssColor(filled ? tone : withOpacity(tone, 0.14)),
                                 cssColor(filled ? Palette::onFill.pick() : tone))
                            .arg(Corner::chip)
                            .arg(cssPadding(filled ? QMargins(2, 6, 2, 6) : Inset::chip)));
    // Fixed both ways, so the chip keeps to the size of its text instead of stretching with its
    // row.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

// Does nothing in light mode. In dark mode it replaces the page's own style sheet. A secondary
// label inside a card matches all four rules; the last is the most specific and wins, which gives
// it the dark theme's ink.
void keepPageInks(QWidget *page)
{
    if (!page || !processDarkFlag())
        return;
    page->setStyleSheet(QStringLiteral("QLabel { color: %1; } QLabel[secondary=\"true\"] { color: %2; }"
                                       " QFrame[card=\"true\"] QLabel { color: %3; }"
                                       " QFrame[card=\"true\"] QLabel[secondary=\"true\"] { color: %4; }")
                            .arg(cssColor(Palette::primaryText.pick(false)), cssColor(Palette::secondaryText.pick(false)),
                                 cssColor(Palette::primaryText.pick(true)), cssColor(Palette::secondaryText.pick(true))));
}

void showInLightTheme(QWidget *root)
{
    if (!root || !processDarkFlag())
        return;
    const AppThemeData light = AppTheme::buildLight(QApplication::palette().color(QPalette::Highlight));
    // The style sheet first: applying it polishes the widgets again, which would undo a palette
    // set before it.
    // Labels made later (rows of a reply) take the light ink from a rule, not from a palette.
    // The theme's text colours follow the mode; the light inks are named here.
    root->setStyleSheet(light.styleSheet()
                        + QStringLiteral("\nQLabel { color: %1; }\nQLabel[secondary=\"true\"], QLabel[caption=\"true\"] { color: %2; }")
                              .arg(cssColor(Palette::primaryText.pick(false)), cssColor(Palette::secondaryText.pick(false))));
    const QPalette palette = light.toPalette();
    root->setPalette(palette);
    // Reaches the descendants that exist now, so call this after the content is built.
    for (QWidget *child : root->findChildren<QWidget *>())
        child->setPalette(palette);
}

QWidget *makeSectionHeader(const QString &title, const QString &featherName, const PaletteColor &color, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *icon = new QLabel(row);
    icon->setPixmap(icons::pixmapByName(featherName, color.pick(), 20));
    auto *label = new QLabel(title, row);
    label->setObjectName(QStringLiteral("sectionTitle"));
    setTextStyle(label, Type::cardTitle);
    setTextColor(label, color.pick());
    layout->addWidget(icon);
    layout->addWidget(label);
    layout->addStretch(1);
    return row;
}

QWidget *makeInfoRow(const QString &featherName, const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *icon = new QLabel(row);
    icon->setPixmap(icons::pixmapByName(featherName, Palette::secondaryText.pick(), 16));
    auto *label = new ElidedLabel(text, row);
    label->setObjectName(QStringLiteral("infoText"));
    setTextStyle(label, Type::small);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    layout->addWidget(label, 1);
    return row;
}

QWidget *makeStatCard(const QString &objectName, const QString &label, qint64 value, char32_t icon,
                      const PaletteColor &color, QWidget *parent)
{
    QFrame *card = makeCard(parent, objectName, Corner::card, 16);
    // Removes any graphics effect set by makeCard, leaving the card flat.
    card->setGraphicsEffect(nullptr);
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    // Relies on makeCard giving the card a QVBoxLayout.
    qobject_cast<QVBoxLayout *>(card->layout())->addLayout(row);
    const QColor tone = color.pick();
    // Both entries start from the tone of the current mode; only the opacity differs, 0.12 for
    // light and 0.2 for dark.
    const PaletteColor tint{withOpacity(tone, 0.12).rgba(), withOpacity(tone, 0.2).rgba()};
    row->addWidget(new IconTile(icon, 44, Corner::field, 24, tint, color, card), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch(1);
    auto *caption = new QLabel(label, card);
    caption->setObjectName(objectName + QStringLiteral("Label"));
    setTextStyle(caption, Type::captionMedium);
    setStyleProperty(caption, "secondary", true);
    texts->addWidget(caption);
    auto *number = new QLabel(QString::number(value), card);
    number->setObjectName(objectName + QStringLiteral("Value"));
    setTextStyle(number, Type::headline);
    texts->addWidget(number);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    return card;
}

// The parameters are held by value because the coroutine outlives the call: the button may be
// destroyed while the dialog is open, and the shared string stays alive until the choice is
// written.
QCoro::Task<> pickSchoolLogo(QPointer<QPushButton> button, std::shared_ptr<QString> picked)
{
    PickFilesOptions options;
    options.dialogTitle = QStringLiteral("Select School Logo (JPG/PNG)");
    options.allowedExtensions = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")};
    const std::optional<QList<PickedFile>> files = co_await AuthProvider::pickFilesSafe(options);
    // The button is tested after the wait. On a cancelled dialog, an empty list or a file without
    // a path, both the earlier choice and the button's text stay.
    if (!button || !files || files->isEmpty() || files->first().path.isEmpty())
        co_return;
    *picked = files->first().path;
    // Falls back to the last part of the path when the picker reports no name.
    button->setText(files->first().name.isEmpty() ? QFileInfo(*picked).fileName() : files->first().name);
}

} // namespace qb
