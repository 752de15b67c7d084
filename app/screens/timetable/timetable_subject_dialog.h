#pragma once
// "Add New Subject": the subject's name, posted while the dialog stays open. A refusal shows in
// the dialog under the field, which keeps what was typed; the dialog closes with the record the
// backend returned.

#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QFrame>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qb {

class BusyButton;
class SaveRoutine;
class SchoolApiService;

class TimetableSubjectDialog : public QFrame
{
    Q_OBJECT
public:
    TimetableSubjectDialog(std::shared_ptr<SchoolApiService> api, QString token, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QLabel *errorLine() const { return m_error; }
    BusyButton *addButton() const { return m_add; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QCoro::Task<> add();

    std::shared_ptr<SchoolApiService> m_api;
    QString m_token;
    QLineEdit *m_field = nullptr;
    QLabel *m_error = nullptr;
    BusyButton *m_add = nullptr;
    QPushButton *m_cancel = nullptr;
    SaveRoutine *m_saving = nullptr;
};

// Opens the dialog on the main navigator; the created subject, or none when it was closed
// without one.
QCoro::Task<std::optional<Json>> askNewSubject(std::shared_ptr<SchoolApiService> api, QString token);

} // namespace qb
