#pragma once
// Empties a layout that a screen rebuilds: every widget leaves the tree at once and is deleted
// later (it may be the button whose click is being handled); inner layouts are emptied too.

class QLayout;

namespace qb {

void clearLayout(QLayout *layout);

} // namespace qb
