#pragma once
// The tags of the live van screens: the "● LIVE" / "IDLE" states, the amber speed, the fleet's
// status pill in the title bar and the "Logs" tag of the drop-progress panel.

#include "widgets/tag_chip.h"

namespace qb::transport {

// The speed of a van over its card's map (full or compact), or in the single van's title bar.
enum class SpeedChipPlace { card, compactCard, titleBar };
TagChipLook speedChipLook(SpeedChipPlace place);
// The small "● LIVE" tag in a card's name chip.
TagChipLook liveTagLook(bool compact);
// The single van's "● LIVE" (green on dark green) or "IDLE" (grey) beside its title.
TagChipLook vanStateLook(bool live);
// "OFFLINE" with a grey dot, or the live count with a green dot on dark green.
TagChipLook fleetPillLook(int liveVans);
// The blue "Logs" tag with its arrow.
TagChipLook logsTagLook();

} // namespace qb::transport
