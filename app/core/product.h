#pragma once
// The product's own name: the window title without a school, the splash and the sign-in page.

namespace qb {

inline constexpr const char *kProductName = "Quillbury";

} // namespace qb
