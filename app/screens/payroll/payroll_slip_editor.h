#pragma once
// The editor of one salary slip's inputs: the basic pay, the LWP days and the lists of
// allowances and deductions. It computes no pay: its owner sends what it holds and the backend
// works out gross and net pay. Its owners are a slip card of the batch view and the salary
// structure dialog, each saving in its own way.

#include "screens/payroll/payroll_rules.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <functional>

class QLineEdit;
class QVBoxLayout;

namespace qb {

class BusyButton;
class SaveRoutine;

class SlipEditor : public QWidget
{
    Q_OBJECT
public:
    // Saves what the editor holds; "Save Changes" ignores presses until it ends.
    using SaveHandler = std::function<QCoro::Task<>(payroll::SlipInputs)>;

    SlipEditor(const Json &slip, bool isLocked, SaveHandler onSave, QWidget *parent = nullptr);

    bool isLocked() const { return m_locked; }
    payroll::SlipInputs inputs() const;
    const Json &allowances() const { return m_allowances; }
    const Json &deductions() const { return m_deductions; }

    // "Add Entry" for the allowances (true) or the deductions.
    void addEntry(bool allowance);
    void save();

private:
    QCoro::Task<> runSave();
    void drawEntries();

    bool m_locked;
    SaveHandler m_onSave;
    Json m_allowances;
    Json m_deductions;
    QLineEdit *m_basic = nullptr;
    QLineEdit *m_lwp = nullptr;
    QVBoxLayout *m_allowanceRows = nullptr;
    QVBoxLayout *m_deductionRows = nullptr;
    BusyButton *m_save = nullptr;
    SaveRoutine *m_saving = nullptr;
};

} // namespace qb
