/*
 * Builds the small views shared by the hostel screens. spinnerPage and paddedList wrap content in
 * a fresh holder widget, hostelTile only fills in a card record for a card view to draw, and the
 * two panels lay out an icon and two texts on top of ResultPanel. No state is kept between calls,
 * and a panel's texts are given once, at construction.
 */
#include "screens/hostel/hostel_views.h"

#include "core/app_theme.h"
#include "widgets/elided_label.h"
#include "widgets/icon_tile.h"
#include "widgets/progress_ring.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qb {

namespace {

// Each pair holds the light theme's colour first and the dark theme's second, as opaque ARGB. The
// ground goes from pale to deep red while the text goes the other way, so the two must be changed
// together.
constexpr PaletteColor kWarningGround{0xFFFEE2E2, 0xFF7F1D1D};
constexpr PaletteColor kWarningText{0xFFDC2626, 0xFFFECACA};

// Built from both stored accent values and not from the current theme's one, so the pair holds for
// either theme.
PaletteColor accentTint()
{
    return PaletteColor{withOpacity(QColor::fromRgba(Palette::accent.light), 0.14).rgba(),
                        withOpacity(QColor::fromRgba(Palette::accent.dark), 0.24).rgba()};
}

} // namespace

// The page is created without a parent, so the caller has to place it somewhere that takes
// ownership.
QWidget *spinnerPage(const QString &name)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    auto *column = new QVBoxLayout(page);
    column->addWidget(new ProgressRing(40, 4, {}, page), 0, Qt::AlignCenter);
    return page;
}

QWidget *paddedList(QWidget *list)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(16, 6, 16, 0);
    // Adding the list makes the holder its parent, so the list is deleted along with the holder.
    column->addWidget(list);
    return holder;
}

ActionCard hostelTile(const QString &title, const QString &subtitle, const QString &featherIcon)
{
    ActionCard card;
    card.title = title;
    card.lines = {subtitle};
    card.avatarIcon = featherIcon;
    card.avatarColor = Palette::accent.pick();
    card.squareAvatar = true;
    card.accentBar = true;
    card.chevron = true;
    return card;
}

HostelWarningBox::HostelWarningBox(const QString &title, const QString &message, QWidget *parent) : ResultPanel(parent)
{
    setObjectName(QStringLiteral("hostelWarningBox"));
    setGround(kWarningGround);
    setBorder(Palette::error);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    // The zero ground is fully transparent, so the triangle stands directly on the box's own
    // ground.
    row->addWidget(new IconTile(QStringLiteral("alert-triangle"), 24, 0, 22, PaletteColor{0, 0}, Palette::error, this), 0,
                   Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(addText(QStringLiteral("hostelWarningTitle"), title, Type::bodyStrong, kWarningText, 2));
    texts->addWidget(addText(QStringLiteral("hostelWarningMessage"), message, Type::small, kWarningText, 4));
    row->addLayout(texts, 1);
}

HostelEmptyPanel::HostelEmptyPanel(const QString &featherIcon, const QString &title, const QString &message,
                                   QWidget *parent)
    : ResultPanel(parent)
{
    setObjectName(QStringLiteral("hostelEmptyPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 22, 20, 22);
    column->setSpacing(8);
    column->addWidget(new IconTile(featherIcon, 52, -1, 26, accentTint(), Palette::accent, this), 0, Qt::AlignHCenter);
    column->addSpacing(4);
    ElidedLabel *heading = addText(QStringLiteral("hostelEmptyTitle"), title, Type::bodyStrong, Palette::primaryText, 2);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    ElidedLabel *line = addText(QStringLiteral("hostelEmptyMessage"), message, Type::small, Palette::secondaryText, 3);
    line->setAlignment(Qt::AlignHCenter);
    column->addWidget(line);
}

} // namespace qb
