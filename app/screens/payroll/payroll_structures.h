#pragma once
// "Setup Staff Salaries": every staff member's salary structure with its "Edit Structure"
// dialog, and the export and import of the structures as a file.

#include "core/json.h"
#include "core/overlay.h"
#include "screens/payroll/payroll_rules.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <vector>

namespace qb {

class BusyButton;
class PayrollManagementScreenV2;

class SalarySetupDialog : public QWidget
{
    Q_OBJECT
public:
    static QPointer<SalarySetupDialog> open(PayrollManagementScreenV2 *screen, const std::vector<Json> &structures);
    ModalHandle handle() const { return m_handle; }

private:
    SalarySetupDialog(PayrollManagementScreenV2 *screen, const std::vector<Json> &structures);
    void showBusy();

    QPointer<PayrollManagementScreenV2> m_screen;
    BusyButton *m_export = nullptr;
    BusyButton *m_import = nullptr;
    ModalHandle m_handle;
};

// "Edit Salary Structure: <name>": an unlocked slip editor over the structure; its "Save
// Changes" saves the structure and closes this dialog and the salary setup beneath it.
class StructureDialog : public QWidget
{
    Q_OBJECT
public:
    static QPointer<StructureDialog> open(PayrollManagementScreenV2 *screen, Json structure, ModalHandle setup);
    ModalHandle handle() const { return m_handle; }

private:
    StructureDialog(PayrollManagementScreenV2 *screen, Json structure, ModalHandle setup);
    static QCoro::Task<> save(QPointer<PayrollManagementScreenV2> screen, Json structure, ModalHandle own, ModalHandle setup,
                              payroll::SlipInputs inputs);

    ModalHandle m_handle;
};

} // namespace qb
