/*
 * Starts the sheet's open coroutine through launch and returns at once, without waiting for the
 * sheet to close.
 */
#include "screens/transport/van_details_opener.h"

#include "core/async.h"
#include "screens/transport/van_details_rules.h"
#include "screens/transport/van_details_sheet.h"

namespace qb::transport {

void openVanDetails(const Json &van)
{
    launch(VanDetailsSheet::open(van, vanDetailsFirstTab(van)), QStringLiteral("van details"));
}

} // namespace qb::transport
