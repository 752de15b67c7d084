/*
 * Picks page margins by comparing the window's width with one breakpoint.
 */
#include "widgets/dashboard_layout.h"

#include <QWidget>

namespace qb {

namespace {
constexpr int kDesktopWidth = 900;
} // namespace

QMargins dashboardPadding(int windowWidth)
{
    if (windowWidth >= kDesktopWidth)
        return {28, 24, 28, 32};
    return {16, 14, 16, 24};
}

QMargins dashboardPadding(const QWidget *widget)
{
    const QWidget *window = widget ? widget->window() : nullptr;
    // Without a widget the width counts as 0, giving the narrow margins.
    return dashboardPadding(window ? window->width() : 0);
}

} // namespace qb
