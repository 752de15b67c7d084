#pragma once
// Waiting for a dialog of the platform layer (file dialogs, the print dialog).

#include <qcoro/qcorotask.h>

class QDialog;
class QWidget;

namespace qb::real {

// The window a dialog opens over: the active one.
QWidget *dialogParent();

// Opens dialog and gives its result once it has finished. The dialog outlives the wait: the
// caller reads what was chosen and then deletes it. A dialog that deleted itself on closing
// would take the queued resumption of its awaiter with it, and the caller would never continue.
QCoro::Task<int> finished(QDialog *opened);

} // namespace qb::real
