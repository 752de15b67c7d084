#pragma once
// The add and edit sheets of the teacher's students screen. Adding creates the student together
// with the parent's account and may carry a profile photo and one titled document; editing
// changes the student's fields, class, photo and the parent's contact, and may set a new password.
#include "core/json.h"
#include "core/overlay.h"
#include "screens/students/teacher_students_rules.h"

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace qb {

class FieldChecks;
class SaveRoutine;

class SchoolApiService;
class TeacherStudentsScreen;

class TeacherStudentSheet : public QWidget
{
    Q_OBJECT
public:
    enum class Classes { loading, failed, loaded };

    // row: the student an edit starts from; none for an add.
    TeacherStudentSheet(TeacherStudentsScreen *screen, std::shared_ptr<SchoolApiService> api, QString token,
                        std::optional<Json> row);
    ~TeacherStudentSheet() override;

    // Opens the sheet on the main navigator's overlay; completes when it has closed.
    static QCoro::Task<> open(TeacherStudentsScreen *screen, std::shared_ptr<SchoolApiService> api, QString token,
                              std::optional<Json> row);

    bool isEdit() const { return m_row.has_value(); }
    bool isSaving() const;
    Classes classesState() const { return m_classesState; }
    std::optional<qint64> selectedClassId() const { return m_classId; }
    ModalHandle handle() const { return m_handle; }
    // The request body the button would send now.
    Json body() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QCoro::Task<> loadClasses();
    void showClasses();
    QCoro::Task<> pickDateOfBirth();
    QCoro::Task<> pickPhoto();
    QCoro::Task<> pickDocument();
    QCoro::Task<> save();
    bool validate();
    void addChecks();
    teacher_students::StudentFields fields() const;
    void refreshButtons();

    QPointer<TeacherStudentsScreen> m_screen;
    std::shared_ptr<SchoolApiService> m_api;
    QString m_token;
    std::optional<Json> m_row;
    ModalHandle m_handle;

    Classes m_classesState = Classes::loading;
    std::vector<Json> m_classes;
    std::optional<qint64> m_classId;
    QString m_photoPath, m_photoName;
    QString m_documentPath;
    SaveRoutine *m_saving = nullptr;
    FieldChecks *m_checks = nullptr;
    bool m_picking = false;
    bool m_fillingClasses = false;

    QStackedWidget *m_classStack = nullptr;
    QComboBox *m_class = nullptr;
    QLabel *m_classError = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_photo = nullptr;
    QLineEdit *m_roll = nullptr;
    QLineEdit *m_admission = nullptr;
    QLineEdit *m_aadhaar = nullptr;
    QLineEdit *m_dateOfBirth = nullptr;
    QLineEdit *m_father = nullptr;
    QLineEdit *m_mother = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_documentTitle = nullptr;
    QPushButton *m_document = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace qb
