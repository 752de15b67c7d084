#pragma once
// "Create Payroll Batch": the salary month and the staff who have a salary structure; "Generate
// Draft" sends the new batch (no pay figure) and opens it from the reply.

#include "core/json.h"
#include "core/overlay.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <vector>

class QCheckBox;
class QLineEdit;
class QVBoxLayout;

namespace qb {

class BusyButton;
class PayrollManagementScreenV2;
class SaveRoutine;

class PayrollWizard : public QWidget
{
    Q_OBJECT
public:
    static QPointer<PayrollWizard> open(PayrollManagementScreenV2 *screen, std::vector<Json> structures);

    QString salaryMonth() const { return m_month; }
    QStringList selection() const { return m_selection; }
    ModalHandle handle() const { return m_handle; }

private:
    PayrollWizard(PayrollManagementScreenV2 *screen, std::vector<Json> structures);
    void showSelection();
    QCoro::Task<> generate();

    QPointer<PayrollManagementScreenV2> m_screen;
    std::vector<Json> m_structures;
    QString m_month;
    QStringList m_selection;
    QList<QCheckBox *> m_boxes;
    QLineEdit *m_monthField = nullptr;
    BusyButton *m_generate = nullptr;
    SaveRoutine *m_sending = nullptr;
    ModalHandle m_handle;
};

} // namespace qb
