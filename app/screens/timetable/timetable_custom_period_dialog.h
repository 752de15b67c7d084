#pragma once
// "Add Custom Period": a dialog on the overlay that names an activity for a cell (a lunch break,
// an assembly) from a wrap of quick presets or typed freely.

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QStringList>

#include <optional>

class QLineEdit;
class QPushButton;

namespace qb {

class TimetableCustomPeriodDialog : public QFrame
{
public:
    explicit TimetableCustomPeriodDialog(QWidget *parent = nullptr);

    // The presets, in the order the chips show them.
    static const QStringList &presets();

    QLineEdit *field() const { return m_field; }
    // The preset's chip (index into presets()).
    QPushButton *chip(int index) const { return m_chips.value(index); }
    QPushButton *applyButton() const { return m_apply; }

private:
    // The chip equal to the trimmed field shows selected.
    void markChip();

    QLineEdit *m_field = nullptr;
    QList<QPushButton *> m_chips;
    QPushButton *m_apply = nullptr;
};

// Opens the dialog (scrim "customPeriodDialog") and waits: the trimmed name, or none when it was
// cancelled or dismissed. "Apply Period" does nothing while the field is blank.
QCoro::Task<std::optional<QString>> askCustomPeriod();

} // namespace qb
