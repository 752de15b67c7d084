#pragma once
// "Add New Subject": one field, "Subject Name", posted to the backend while the dialog stays
// open, on the save routine. A blank name sends nothing; while the request runs the field and
// Cancel are locked, Add shows its ring and the dialog cannot be dismissed; a failure keeps the
// dialog open with what was typed and shows its text (the backend's message, else "Failed: "
// and the failure's own text) as the toast or under the field, as the caller chooses, with the
// keyboard back in the field. The dialog closes with the created record (the reply's "data"
// object, else the whole reply).
//
// Names: the dialog "addSubjectDialog" (its scrim "addSubjectScrim"), the heading
// "addSubjectTitle", the field "addSubjectName", the line under it "addSubjectError", the
// buttons "addSubjectCancel" and "addSubjectAdd".

#include "core/json.h"
#include "widgets/save_routine.h"

#include <qcoro/qcorotask.h>

#include <QFrame>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qb {

class BusyButton;
class SchoolApiService;

struct NewSubjectRequest
{
    // Sent as "class_id" when set: the subject belongs to that class.
    std::optional<qint64> classId;
    // Where a failure shows: the toast, or the line under the field (Failure::footer).
    SaveRoutine::Failure failure = SaveRoutine::Failure::toast;
};

class NewSubjectDialog : public QFrame
{
    Q_OBJECT
public:
    NewSubjectDialog(std::shared_ptr<SchoolApiService> api, QString token, NewSubjectRequest request, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QLabel *errorLine() const { return m_error; }
    BusyButton *addButton() const { return m_add; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The body of the request for a name: {"name"} and, for a class, {"class_id"}.
    static Json requestBody(const QString &name, std::optional<qint64> classId);
    // The created record in a reply: its "data" object, else the reply itself.
    static Json createdRecord(const Json &reply);

private:
    QCoro::Task<> add();

    std::shared_ptr<SchoolApiService> m_api;
    QString m_token;
    std::optional<qint64> m_classId;
    QLineEdit *m_field = nullptr;
    QLabel *m_error = nullptr;
    BusyButton *m_add = nullptr;
    QPushButton *m_cancel = nullptr;
    SaveRoutine *m_saving = nullptr;
};

// Opens the dialog on the main navigator, the field focused; the created subject, or none when
// it was closed without one (or there is no token).
QCoro::Task<std::optional<Json>> askNewSubject(std::shared_ptr<SchoolApiService> api, QString token,
                                               NewSubjectRequest request = {});

} // namespace qb
