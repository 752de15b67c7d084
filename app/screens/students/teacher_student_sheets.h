#pragma once
// The student form as a teacher has it: the class chosen from the teacher's classes, loaded
// while the form is open; the Aadhaar number; the parent's account, its contact also in an edit
// (with a new password); and one document with its title typed in the form.
#include "core/json.h"
#include "widgets/student_form.h"

#include <qcoro/qcorotask.h>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QStackedWidget;

namespace qb {

class SchoolApiService;
class TeacherStudentsScreen;

// The class field of the teacher's form: a ring while the classes load, a failure or empty line,
// else the dropdown. A student's class that is not among the loaded ones stays chosen under its
// number.
class TeacherClassField : public StudentClassField
{
    Q_OBJECT
public:
    enum class Classes { loading, failed, loaded };

    TeacherClassField(std::shared_ptr<SchoolApiService> api, QString token, bool edit, std::optional<qint64> start,
                      QWidget *parent);

    Classes classesState() const { return m_state; }
    std::optional<qint64> classId() const override { return m_classId; }
    void addCheck(FieldChecks *checks) override;
    bool isReady() const override { return m_state != Classes::loading; }

private:
    QCoro::Task<> load();
    void show();

    std::shared_ptr<SchoolApiService> m_api;
    QString m_token;
    bool m_edit;
    Classes m_state = Classes::loading;
    std::vector<Json> m_classes;
    std::optional<qint64> m_classId;
    bool m_filling = false;
    QStackedWidget *m_stack = nullptr;
    QComboBox *m_class = nullptr;
};

// The arguments of the teacher's form, its classes loaded with token.
StudentFormRole teacherStudentFormRole(std::shared_ptr<SchoolApiService> api, QString token);

// Opens the form over screen; completes when the sheet has closed.
QCoro::Task<> openTeacherStudentForm(TeacherStudentsScreen *screen, std::shared_ptr<SchoolApiService> api, QString token,
                                     std::optional<Json> row);

} // namespace qb
