/*
 * Describes the tags as plain TagChipLook values, with no widget and no text of their own. Fields
 * a function leaves out keep the defaults of TagChipLook. A look is a snapshot of its arguments,
 * so a change of state needs a new call.
 */
#include "screens/transport/live_van_chips.h"

#include "core/app_theme.h"

namespace qb::transport {

namespace {
// The values read as alpha, red, green, blue; fromRgba keeps the alpha byte, which the QColor
// constructor for a QRgb ignores.
const QColor kAmber = QColor::fromRgba(0xFFFBBF24);
const QColor kDarkGreen = QColor::fromRgba(0xFF064E3B);
const QColor kMint = QColor::fromRgba(0xFF34D399);
// Picked once during static initialisation with a fixed argument, so it stays the same afterwards.
const QColor kBlue = Palette::brand.pick(false);
const QColor kNight = QColor::fromRgba(0xFF0F172A);
} // namespace

TagChipLook speedChipLook(SpeedChipPlace place)
{
    const bool compact = place == SpeedChipPlace::compactCard;
    const bool bar = place == SpeedChipPlace::titleBar;
    // Compact is tested first, then the title bar, and the full card is what remains: icon sizes
    // are 11, 13 and 12 in that order. Over a map the fill is 85% opaque, in the bar fully so.
    return {.fill = bar ? kNight : withOpacity(kNight, 0.85),
            .text = kAmber,
            .border = kAmber,
            .icon = QStringLiteral("activity"),
            .iconSize = compact ? 11 : bar ? 13 : 12,
            .textSize = compact ? 10.0 : bar ? 12.0 : 11.0,
            .padding = compact ? QMarginsF(6, 2, 7, 2) : bar ? QMarginsF(9, 4, 10, 4) : QMarginsF(8, 3, 9, 3)};
}

TagChipLook liveTagLook(bool compact)
{
    return {.fill = QColor::fromRgba(0xFFDCFCE7),
            .text = QColor::fromRgba(0xFF15803D),
            .textSize = compact ? 8.5 : 9.5,
            .weight = 900,
            .padding = compact ? QMarginsF(5, 1, 5, 1) : QMarginsF(6, 1.5, 6, 1.5)};
}

TagChipLook vanStateLook(bool live)
{
    // The idle fill is white at 18% opacity, so the tag takes its tone from what lies behind it.
    return {.fill = live ? kDarkGreen : withOpacity(Qt::white, 0.18),
            .text = live ? kMint : QColor::fromRgba(0xFFE2E8F0),
            .textSize = 10,
            .weight = 900,
            .letterSpacing = 0.4};
}

TagChipLook fleetPillLook(int liveVans)
{
    // Fill and dot switch on the same test, so one live van is enough to turn both green.
    return {.fill = liveVans > 0 ? kDarkGreen : withOpacity(Qt::white, 0.16),
            .text = Qt::white,
            .dot = liveVans > 0 ? kMint : QColor::fromRgba(0xFF94A3B8),
            .textSize = 11,
            .weight = 900,
            .letterSpacing = 0.4,
            .padding = QMarginsF(10, 5, 12, 5)};
}

TagChipLook logsTagLook()
{
    return {.fill = QColor::fromRgba(0xFFDBEAFE),
            .text = kBlue,
            .icon = QStringLiteral("arrow-up"),
            .padding = QMarginsF(10, 4, 9, 4),
            .iconAfterText = true};
}

} // namespace qb::transport
