#pragma once
// The allocations screen: who lives in which room. It is the "Students" tab of the hostel
// management screen and, for a parent, the whole of that screen.

#include <QWidget>

namespace qb {

class AuthProvider;

namespace hostel {

// The allocations screen under its own title bar; withBack gives that bar a back button (the
// parent's whole screen), without it the screen sits in the management screen's tabs.
QWidget *makeHostelAllocationsScreen(AuthProvider &auth, bool withBack, QWidget *parent = nullptr);

} // namespace hostel
} // namespace qb
