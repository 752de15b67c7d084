#pragma once
// What the hostel workspace is made of, apart from its widgets: the eleven tools and which of
// them each role sees, the dashboard's figures and the width rules of its tiles and cards. The
// nine record registers behind the tools are the module workspace's
// (screens/hostel/hostel_registers.h).

#include "core/json.h"
#include "services/session_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qb::hostel {

// Icons of the workspace (code points of the icon table).
inline constexpr char32_t kHouseIcon = 0xE980;    // home
inline constexpr char32_t kTickedBoxIcon = 0xE92C; // check-square
inline constexpr char32_t kCalendarIcon = 0xE927;  // calendar
inline constexpr char32_t kExitIcon = 0xE991;      // log-out
inline constexpr char32_t kPeopleIcon = 0xEA03;    // users
inline constexpr char32_t kAlertIcon = 0xE902;     // alert-circle
inline constexpr char32_t kGearIcon = 0xE9CF;      // settings
inline constexpr char32_t kCupIcon = 0xE943;       // coffee
inline constexpr char32_t kSpeechIcon = 0xE999;    // message-circle
inline constexpr char32_t kClipboardIcon = 0xE938; // clipboard
inline constexpr char32_t kShieldIcon = 0xE9D3;    // shield
inline constexpr char32_t kPersonCrossIcon = 0xEA01; // user-x

// One tool of the workspace. The setup tool has no slug and opens the hostel set-up; the slug
// "attendance" opens the daily attendance; every other slug names a record register.
struct HostelTool
{
    QString title;
    QString subtitle;
    char32_t icon = 0;
    std::optional<QString> slug;
    bool opensSetup = false;
};

// The eleven tools in their order.
const QList<HostelTool> &allTools();
// The tools shown to a role, in order; no user (none) counts as a parent.
QList<HostelTool> toolsFor(std::optional<UserRole> role);

// The dashboard: a figure's text form, a missing one as "0".
QString figure(const Json &dashboard, std::string_view key);
// "Open Issues": open complaints plus open maintenance; a value that is not a number counts 0.
QString openIssues(const Json &dashboard);

struct Metric
{
    QString label;
    char32_t icon = 0;
    QString value;
};
// The six tiles in order: "Occupied", "Available Beds", "Pending Leaves", "Open Issues",
// "Gate Today", "Absent Today".
QList<Metric> metrics(const Json &dashboard);

// The width rules. listWidth is the list's width with the room of its scroll bar, shown or
// not, so the rules follow the window's size; available is the width the tiles or cards have to
// fill, inside the padding (less the scroll bar while it shows).
int outerPadding(int listWidth);
inline constexpr int kTileGap = 10; // between the figure tiles
inline constexpr int kCardGap = 12; // between the tool cards
// Tiles two to a row, filling it, below 600; 170 wide from 600.
bool compactTiles(int listWidth);
int tileWidth(int listWidth, int available);
// Cards three to a row from 900, two from 560, else one, filling the row.
int toolColumns(int listWidth);
int toolCardWidth(int listWidth, int available);

// The chips of the capability card of a role, with its heading and icon; none for a role
// without one.
struct Capability
{
    QString heading;
    char32_t icon = 0;
    QStringList chips;
};
std::optional<Capability> capabilityOf(std::optional<UserRole> role);

} // namespace qb::hostel
