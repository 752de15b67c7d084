#include "screens/transport/van_details_opener.h"

#include "core/async.h"
#include "core/navigator.h"
#include "screens/transport/live_van_rules.h"
#include "screens/unavailable_screen.h"

namespace qb::transport {

void openVanDetails(QWidget *from, const Json &van)
{
    Q_UNUSED(from);
    [[maybe_unused]] const int initialTab = detailsInitialTab(van);
    if (Navigator *navigator = Navigator::instance())
        launch(navigator->pushWidget(new UnavailableScreen(QStringLiteral("Van Details"))), QStringLiteral("van details"));
}

} // namespace qb::transport
