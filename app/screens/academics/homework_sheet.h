#pragma once
// The sheet in which a teacher posts a new homework or edits one: class, subjects (with an
// inline "Add New Subject"), title, instructions, due date and up to five attachments, each
// uploaded behind its progress dialog before the homework itself is sent.

#include "core/json.h"
#include "core/overlay.h"
#include "screens/academics/homework_rules.h"
#include "widgets/upload_file_preparer.h"

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace qb {

class AuthProvider;
class FieldChecks;
class SaveRoutine;
class HomeworkMultiSelectDropdownField;
class HomeworkScreen;
class SchoolApiService;

class HomeworkSheet : public QWidget
{
    Q_OBJECT
public:
    HomeworkSheet(HomeworkScreen *screen, std::shared_ptr<SchoolApiService> api, QString token, std::optional<Json> homework);
    ~HomeworkSheet() override;

    // Opens the sheet on the main navigator's overlay; completes when it has closed.
    static QCoro::Task<> open(HomeworkScreen *screen, std::shared_ptr<SchoolApiService> api, QString token,
                              std::optional<Json> homework);

    bool isSaving() const;
    ModalHandle handle() const { return m_handle; }
    // The state the request is built from (tests read it).
    const QList<qint64> &chosenSubjectIds() const { return m_chosen; }
    bool allSubjects() const { return m_all; }
    std::optional<qint64> classId() const { return m_classId; }
    QDate dueDate() const { return m_due; }
    int subjectCount() const { return int(m_subjects.size()); }
    int attachmentCount() const { return int(m_keptUrls.size() + m_newFiles.size()); }

private:
    QCoro::Task<> loadClasses();
    QCoro::Task<> loadSubjects(qint64 classId);
    QCoro::Task<> createSubject();
    QCoro::Task<> pickFiles();
    QCoro::Task<> pickDueDate();
    QCoro::Task<> submit();
    void classChosen(int index);
    void setAll(bool on);
    void toggleSubject(qint64 id);
    void refreshSubjects();
    void refreshClasses();
    void refreshAttachments();
    void refreshSaving();

    QPointer<HomeworkScreen> m_screen;
    // The session's service, held here: requests in flight stay sound when the screen goes first.
    std::shared_ptr<SchoolApiService> m_service;
    SchoolApiService &m_api;
    QString m_token;
    std::optional<Json> m_homework;
    UploadFilePreparer m_preparer;
    ModalHandle m_handle;

    std::vector<Json> m_classes;
    bool m_classesLoading = true;
    std::optional<qint64> m_classId;
    std::vector<Json> m_subjects;
    bool m_subjectsLoading = false;
    quint64 m_subjectRequest = 0;
    bool m_all = false;
    QList<qint64> m_chosen;
    QString m_subjectText;
    QDate m_due;
    QStringList m_keptUrls;
    QList<PreparedUploadFile> m_newFiles;
    SaveRoutine *m_saveRoutine = nullptr;
    FieldChecks *m_checks = nullptr;

    QProgressBar *m_classProgress = nullptr;
    QComboBox *m_class = nullptr;
    QLabel *m_classError = nullptr;
    HomeworkMultiSelectDropdownField *m_subjectField = nullptr;
    QLineEdit *m_title = nullptr;
    QLabel *m_titleError = nullptr;
    QPlainTextEdit *m_instructions = nullptr;
    QLabel *m_instructionsError = nullptr;
    QPushButton *m_dueButton = nullptr;
    QPushButton *m_attachButton = nullptr;
    QWidget *m_attachmentRows = nullptr;
    QVBoxLayout *m_attachmentLayout = nullptr;
    QPushButton *m_save = nullptr;
    QAbstractButton *m_close = nullptr;
};

} // namespace qb
