/*
 * Opens a dialog without blocking the event loop and lets a coroutine await its result code.
 */
#include "platform/dialog_wait.h"

#include <qcoro/qcorosignal.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace qb::real {

QWidget *dialogParent()
{
    return QApplication::activeWindow();
}

QCoro::Task<int> finished(QDialog *opened)
{
    QPointer<QDialog> dialog = opened;
    dialog->open();
    const std::optional<int> result = co_await qCoro(dialog.data(), &QDialog::finished);
    // A dialog that is gone by now counts as rejected.
    co_return dialog && result ? *result : int(QDialog::Rejected);
}

} // namespace qb::real
