#include "screens/hostel/hostel_allocations_screen.h"

#include "screens/unavailable_screen.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QVBoxLayout>

namespace qb::hostel {

namespace {
constexpr char32_t kClockIcon = 0xE939;
const QString kTitle = QStringLiteral("Hostel Allocations");
} // namespace

// Not in this version yet: the not-available page in the screen's place.
QWidget *makeHostelAllocationsScreen(AuthProvider &, bool withBack, QWidget *parent)
{
    if (withBack) {
        auto *page = new UnavailableScreen(kTitle, parent);
        page->setObjectName(QStringLiteral("hostelAllocationsScreen"));
        return page;
    }
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("hostelAllocationsScreen"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new TopBar(kTitle, false, {}, page));
    column->addWidget(new ServerState(kTitle, UnavailableScreen::messageFor(kTitle), kClockIcon, {}, std::nullopt, page), 1);
    return page;
}

} // namespace qb::hostel
