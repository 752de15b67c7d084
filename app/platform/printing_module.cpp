// The app_printing module: printing through Qt Print Support and the system's print dialog,
// loaded by the app at the first print (see real_desktop.cpp), so Qt Print Support is not mapped
// at start.
#include "platform/printing_module.h"

#include "platform/dialog_wait.h"
#include "platform/platform.h"

#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>

namespace {

using namespace qb;
using namespace qb::real;

class QtPrinter final : public Printer
{
public:
    QCoro::Task<bool> print(const QString &jobName, const QPageLayout &layout,
                            std::function<bool(QPagedPaintDevice &)> paint) override
    {
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setDocName(jobName);
        // The documents carry their own margins.
        printer->setFullPage(true);
        printer->setPageLayout(layout);
        QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), dialogParent());
        // The dialog refers to the printer until it is gone.
        QObject::connect(dialog.data(), &QObject::destroyed, [printer] {});
        const auto release = qScopeGuard([dialog] { if (dialog) dialog->deleteLater(); });
        const int result = co_await finished(dialog.data());
        if (!dialog || result != QDialog::Accepted)
            co_return false;
        co_return paint(*printer);
    }
};

} // namespace

QB_MODULE_FUNCTION qb::Printer *qb_make_printer()
{
    return new QtPrinter;
}
