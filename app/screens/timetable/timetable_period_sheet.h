#pragma once
// The sheet of one period column: "Add Column" (name, start, end and the add button) or
// "Edit Period" (the same fields, "Delete" in red outline and "Save").

#include <QFrame>

class QLineEdit;
class QPushButton;

namespace qb {

class BusyButton;

class TimetablePeriodSheet : public QFrame
{
    Q_OBJECT
public:
    enum class Mode { add, edit };

    TimetablePeriodSheet(Mode mode, const QString &name, const QString &start, const QString &end, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *startField() const { return m_start; }
    QLineEdit *endField() const { return m_end; }
    BusyButton *saveButton() const { return m_save; }
    // The edit sheet's "Delete"; nullptr on the add sheet.
    QPushButton *deleteButton() const { return m_delete; }

private:
    Mode m_mode;
    QLineEdit *m_name;
    QLineEdit *m_start;
    QLineEdit *m_end;
    BusyButton *m_save;
    QPushButton *m_delete = nullptr;
};

} // namespace qb
