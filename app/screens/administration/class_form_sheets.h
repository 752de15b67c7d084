#pragma once
// The input surfaces of the class management screen, each on its backend client and each
// reloading it after a success:
// - the edit sheet of one class section (class name, section, class teacher, room, capacity);
// - the "Add Class" dialog, which creates one class level (a class name without sections);
// - the default-levels sheet, which creates the levels of up to three school stages at once.
// While a request runs, its button is disabled and the surface cannot be dismissed; a failure
// shows its text as a toast and leaves the surface open with what was typed.

#include "core/json.h"
#include "core/overlay.h"
#include "screens/administration/admin_classes_rules.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QPointer>
#include <QSet>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace qb {

class FieldChecks;
class SaveRoutine;

class AdminClassesScreen;
class BusyButton;

class ClassEditSheet : public QFrame
{
    Q_OBJECT
public:
    ClassEditSheet(AdminClassesScreen *screen, const Json &row);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *sectionField() const { return m_section; }
    QComboBox *teacherField() const { return m_teacher; }
    QLineEdit *roomField() const { return m_room; }
    QLineEdit *capacityField() const { return m_capacity; }
    BusyButton *saveButton() const { return m_save; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> teacherChoice() const { return m_choice; }
    // The teachers "Class Teacher" offers now.
    QStringList offeredTeachers() const;

    // Loads the teachers and the sections in parallel.
    QCoro::Task<> loadTeachers();
    QCoro::Task<> save();

signals:
    void teachersLoaded();
    void saveFinished();

private:
    void showTeachers();
    void chooseTeacher(int index);

    QPointer<AdminClassesScreen> m_screen;
    classes::ClassFormValues m_values;
    std::optional<QString> m_choice;
    qb::JsonList m_teachers;
    QSet<QString> m_taken;
    std::optional<QString> m_loadFailure;
    bool m_loading = true;
    SaveRoutine *m_saving = nullptr;
    ModalHandle m_handle;
    friend ClassEditSheet *showClassDialog(AdminClassesScreen *screen, const Json &row);

    QToolButton *m_close = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_nameError = nullptr;
    FieldChecks *m_checks = nullptr;
    QLineEdit *m_section = nullptr;
    QProgressBar *m_teacherLoading = nullptr;
    QLabel *m_teacherNotice = nullptr;
    QWidget *m_teacherBox = nullptr;
    QComboBox *m_teacher = nullptr;
    QLabel *m_teacherError = nullptr;
    QLineEdit *m_room = nullptr;
    QLineEdit *m_capacity = nullptr;
    BusyButton *m_save = nullptr;
};

class AddClassLevelDialog : public QFrame
{
    Q_OBJECT
public:
    explicit AddClassLevelDialog(AdminClassesScreen *screen);

    QLineEdit *nameField() const { return m_name; }
    QPushButton *addButton() const { return m_add; }
    QCoro::Task<> add();

signals:
    void addFinished();

private:
    QPointer<AdminClassesScreen> m_screen;
    ModalHandle m_handle;
    friend AddClassLevelDialog *showClassLevelDialog(AdminClassesScreen *screen);
    QLineEdit *m_name = nullptr;
    QLabel *m_error = nullptr;
    FieldChecks *m_checks = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_add = nullptr;
    SaveRoutine *m_saving = nullptr;
};

class DefaultLevelsSheet : public QFrame
{
    Q_OBJECT
public:
    explicit DefaultLevelsSheet(AdminClassesScreen *screen);

    // The ticked group keys, in the order they were ticked.
    const QStringList &ticked() const { return m_ticked; }
    QCheckBox *groupBox(const QString &key) const;
    BusyButton *createButton() const { return m_create; }
    bool isBusy() const;
    QCoro::Task<> create();

signals:
    void createFinished();

private:
    QPointer<AdminClassesScreen> m_screen;
    ModalHandle m_handle;
    friend DefaultLevelsSheet *showDefaultClassesDialog(AdminClassesScreen *screen);
    QStringList m_ticked;
    SaveRoutine *m_saving = nullptr;
    QList<QCheckBox *> m_boxes;
    BusyButton *m_create = nullptr;
};

// Open the surfaces on the main navigator's overlay; none without an access token or a navigator.
ClassEditSheet *showClassDialog(AdminClassesScreen *screen, const Json &row);
AddClassLevelDialog *showClassLevelDialog(AdminClassesScreen *screen);
DefaultLevelsSheet *showDefaultClassesDialog(AdminClassesScreen *screen);

} // namespace qb
