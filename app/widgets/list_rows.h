#pragma once
// The size a delegate gives a row that spans its one-column list.

#include <QSize>

namespace qb {

// A row as high as height and with no width of its own: the list view makes it exactly as wide
// as its viewport is when the row is painted and when it is clicked, so the hit areas a delegate
// works out from option.rect are the ones it painted. A delegate that answers option.rect's width
// instead hands the view the width of the layout pass that asked (a list laid out before its
// frame showed a side rail, say); the view keeps that width until it lays the list out again, and
// clicks land beside the buttons drawn.
constexpr QSize spanningRow(int height)
{
    return {0, height};
}

} // namespace qb
