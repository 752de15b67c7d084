#pragma once
// The per-user folder for temporary copies (compressed uploads and the like), readable
// only by the user (mode 0700), with native separators. It is never in the system's shared
// temporary folder, where another local account could create a folder of the same name first.

#include <QString>

namespace qb {

// Creates the folder when needed: inside the per-user cache folder, else inside the per-user
// runtime folder ($XDG_RUNTIME_DIR). Empty when neither can be used.
QString privateTempFolder();

} // namespace qb
