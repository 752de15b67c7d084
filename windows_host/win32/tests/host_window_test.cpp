// The main window's creation rectangle, on a table of DPIs and on wine's real display.
#include "host_window.h"

#include "test_window.h"

#include <gtest/gtest.h>

#include <ostream>

using qb::win32::HostCreationRect;
using qb::win32::LogicalPoint;
using qb::win32::LogicalSize;
using qb::win32::PhysicalRect;
using qb::win32::ScaleCreationRect;

namespace qb::win32 {
// It sits in the namespace of PhysicalRect, not in the anonymous one below, because GoogleTest
// looks the printer up by the argument's namespace. Failed comparisons then show the coordinates.
void PrintTo(const PhysicalRect &rect, std::ostream *out)
{
    *out << "(" << rect.x << ", " << rect.y << ") " << rect.width << " x " << rect.height;
}
} // namespace qb::win32

namespace {

// Logical units, which equal physical pixels at 96 DPI; the expected rectangles below are these
// values times dpi / 96.
constexpr LogicalPoint kOrigin{10, 10};
constexpr LogicalSize kSize{1280, 720};

struct RectCase
{
    const char *name;
    UINT dpi;
    LogicalPoint origin;
    PhysicalRect rect;
};

void PrintTo(const RectCase &row, std::ostream *out)
{
    *out << row.name;
}

class CreationRectTest : public ::testing::TestWithParam<RectCase>
{
};

TEST_P(CreationRectTest, ScalesByTheDpiAndTruncates)
{
    // At 120 DPI the factor is 1.25: 1280 x 720 becomes 1600 x 900, while the origin's 10 gives
    // 12.5, which makes the rounding rule visible.
    EXPECT_EQ(ScaleCreationRect(GetParam().origin, kSize, GetParam().dpi), GetParam().rect);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CreationRectTest,
    ::testing::Values(RectCase{"dpi_96", 96, kOrigin, {10, 10, 1280, 720}},
                      // 12.5 is truncated to 12.
                      RectCase{"dpi_120", 120, kOrigin, {12, 12, 1600, 900}},
                      RectCase{"dpi_144", 144, kOrigin, {15, 15, 1920, 1080}},
                      // Toward zero, not down: -12.5 becomes -12.
                      RectCase{"dpi_120_left_of_the_primary_monitor", 120, {-10, -10}, {-12, -12, 1600, 900}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HostCreationRect, WinesDisplayIsTheNinetySixDpiRow)
{
    // Checked first because the rectangle in the next line holds just for a 96 DPI monitor; on
    // another display this line tells why the other fails.
    EXPECT_EQ(qb::win32::MonitorDpiNearest(POINT{kOrigin.x, kOrigin.y}), 96u);
    EXPECT_EQ(HostCreationRect(kOrigin, kSize), (PhysicalRect{10, 10, 1280, 720}));
}

TEST(HostCreationRect, PlacesAHiddenWindowThere)
{
    const qb::win32::testing::TestWindow window;
    ASSERT_NE(window.handle(), nullptr);

    // The window was created at a default position and 320 x 240, so the rectangle read back below
    // can't match unless this call moved and resized it.
    ASSERT_TRUE(qb::win32::PlaceHostWindow(window.handle(), kOrigin, kSize));

    RECT rect{};
    ASSERT_TRUE(GetWindowRect(window.handle(), &rect));
    // GetWindowRect reports edges, so width and height are differences: right 1290 minus left 10
    // is 1280.
    EXPECT_EQ((PhysicalRect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top}),
              (PhysicalRect{10, 10, 1280, 720}));
    // Placing the window must not show it as a side effect.
    EXPECT_FALSE(IsWindowVisible(window.handle()));
}

TEST(WindowIcon, ProgramWithoutTheIconGroupLeavesTheWindowAsItIs)
{
    // This test program carries no icon resource; the probe program, which does, shows the
    // icon being applied.
    const qb::win32::testing::TestWindow window;
    EXPECT_FALSE(qb::win32::ApplyWindowIcon(window.handle()));
    // WM_GETICON answers 0 when no icon was set, so this confirms that the failed call left
    // nothing behind.
    EXPECT_EQ(SendMessageW(window.handle(), WM_GETICON, ICON_BIG, 0), 0);
}

} // namespace
