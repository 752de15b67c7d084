#pragma once
// The sheet in which a teacher or an admin creates an online test or edits one: the target
// classes, title, description, duration and the multiple-choice questions, sent whole in one
// request. "Add" opens it empty; a tile's edit button opens it filled from the stored test.

#include "core/json.h"
#include "core/overlay.h"
#include "screens/academics/online_test_rules.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qb {

class OnlineClassTargetField;
class OnlineTestsWorkspace;
class SaveRoutine;
class SchoolApiService;

class OnlineTestEditor : public QWidget
{
    Q_OBJECT
public:
    OnlineTestEditor(OnlineTestsWorkspace *workspace, QString token, std::shared_ptr<SchoolApiService> api,
                     std::optional<Json> existing, onlineTests::EditorState state);
    ~OnlineTestEditor() override;

    // Loads the school's classes, then opens the sheet on the main overlay (not when the
    // workspace went meanwhile); completes when the sheet has closed.
    static QCoro::Task<> open(OnlineTestsWorkspace *workspace, QString token, std::shared_ptr<SchoolApiService> api,
                              std::optional<Json> existing, std::vector<Json> existingQuestions);

    bool isEditing() const { return m_existing.has_value(); }
    bool isSaving() const;
    const onlineTests::EditorState &state() const { return m_state; }
    ModalHandle handle() const { return m_handle; }
    // The body a save would send now.
    Json body() const;

private:
    QCoro::Task<> save();
    // The request of a save: an update of the test at path, or (without one) a new test.
    static QCoro::Task<> send(std::shared_ptr<SchoolApiService> api, QString token, std::optional<QString> path, Json request);
    void setAll(bool on);
    void toggleClass(qint64 id);
    void refreshClasses();
    void refreshSaving();
    void addQuestionEditor(int index);

    QPointer<OnlineTestsWorkspace> m_workspace;
    QString m_token;
    std::shared_ptr<SchoolApiService> m_api;
    std::optional<Json> m_existing;
    onlineTests::EditorState m_state;
    SaveRoutine *m_saving = nullptr;
    ModalHandle m_handle;

    OnlineClassTargetField *m_classes = nullptr;
    QLineEdit *m_title = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QLineEdit *m_duration = nullptr;
    QVBoxLayout *m_questions = nullptr;
    QPushButton *m_addQuestion = nullptr;
    QPushButton *m_save = nullptr;
    QToolButton *m_close = nullptr;
};

} // namespace qb
