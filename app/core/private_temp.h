#pragma once
// The per-user folder for temporary copies (compressed uploads and the like), readable
// only by the user (mode 0700), with native separators.

#include <QString>

namespace qb {

// Creates the folder when needed; empty when it cannot be created.
QString privateTempFolder();

} // namespace qb
