#pragma once
// The small views the hostel screens share: the hostel tile (a card of the kit's card
// delegate: an accent bar at the left edge, the icon on a tinted rounded square, the title on
// one line, the subtitle under it, a chevron or the trailing buttons at the right end), the red
// warning box and the bordered empty panel. Colours follow the theme at paint time.

#include "widgets/action_card_view.h"
#include "widgets/result_panel.h"

#include <QString>

namespace qb {

// A hostel tile with a chevron; the caller swaps the chevron for its own trailing buttons
// (ActionCard::actionIcon, ActionCard::inlineActions) where it has them.
ActionCard hostelTile(const QString &title, const QString &subtitle, const QString &featherIcon);

// A centred progress ring, the loading state of the hostel screens, named name.
QWidget *spinnerPage(const QString &name);
// A card list with the page's side padding around it.
QWidget *paddedList(QWidget *list);

// A red-bordered box on a pale red ground (dark red in the dark theme): a red warning
// triangle, the title in bold red and the message under it in red.
class HostelWarningBox : public ResultPanel
{
    Q_OBJECT
public:
    HostelWarningBox(const QString &title, const QString &message, QWidget *parent = nullptr);
};

// A bordered panel with the icon in the accent colour on a round badge, the title in bold and
// the message under it, centred.
class HostelEmptyPanel : public ResultPanel
{
    Q_OBJECT
public:
    HostelEmptyPanel(const QString &featherIcon, const QString &title, const QString &message,
                     QWidget *parent = nullptr);
};

} // namespace qb
