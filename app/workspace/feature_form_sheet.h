#pragma once
// The add and edit form of the module workspace: a bottom sheet built from the register's field
// list. open() loads the option lists its pickers need, one after another, then shows the sheet;
// the save checks the fields, uploads the picked attachments (one progress dialog per file),
// assembles the body (feature_form_rules.h) and sends it with POST to the create path or with
// PUT to the item's own path under the update path.
//
// The fields are drawn by the kit's FormBuilder from the form's state; a change that shows,
// hides or turns a field into another control (a target, a relation, a class, a student list
// arriving) draws them again from the state. Object names: the sheet "featureFormSheet", its
// heading "featureFormTitle", close "featureFormClose", the save button "featureFormSave", the
// saving bar "featureFormProgress", the fields by their keys as FormBuilder names them, the
// student spinner "featureStudentSpinner", "Add New Subject" "featureAddSubjectButton", the class
// targeting field "featureClassesField", the subject targeting field "featureSubjectsField", the
// attachment group "featureAttachments" with "featureAttachButton", rows
// "featureAttachmentRow" and their "featureAttachmentRemove".

#include "core/overlay.h"
#include "workspace/feature_config.h"
#include "workspace/feature_form_rules.h"
#include "widgets/upload_file_preparer.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qb {

class AuthProvider;
class FormBuilder;
class MultiSelectField;
class ModuleFeatureScreen;
class SaveRoutine;
class SchoolApiService;

class FeatureFormSheet : public QWidget
{
    Q_OBJECT
public:
    // Loads the option lists and opens the form over the workspace (none: add mode). Ends when the
    // sheet closes; shows nothing when the workspace is gone before the lists are loaded.
    static QCoro::Task<> open(ModuleFeatureScreen *screen, FeatureScreenConfig config, AuthProvider *auth,
                              std::optional<Json> item, std::shared_ptr<UploadFilePreparer> preparer);

    ~FeatureFormSheet() override;

    const featureForm::FeatureFormState &state() const { return m_state; }
    FormBuilder *form() const { return m_form; }
    bool isSaving() const;
    ModalHandle handle() const { return m_handle; }

signals:
    // The fields were drawn again (tests wait for it after a change).
    void rebuilt();
    // A student list answered for a class that is no longer the chosen one, and was dropped.
    void staleStudentsIgnored();

private:
    FeatureFormSheet(ModuleFeatureScreen *screen, FeatureScreenConfig config, QString token,
                     featureForm::FeatureFormState state, std::shared_ptr<SchoolApiService> api,
                     std::shared_ptr<UploadFilePreparer> preparer);

    static QCoro::Task<> loadOptions(QPointer<ModuleFeatureScreen> screen, const FeatureScreenConfig &config,
                                     const QString &token, const std::optional<AppUser> &user,
                                     featureForm::FeatureFormState &state, SchoolApiService &api);

    void rebuild();
    void scheduleRebuild();
    void syncTexts();
    void onValueChanged(const QString &key);
    const FeatureField *fieldOf(const QString &key) const;
    QWidget *attachmentGroup(const FeatureField &field);
    QWidget *classTargeting();
    QWidget *subjectTargeting(const FeatureField &field);
    void setAttachmentsText();
    void refreshTargeting();
    void showSaving(bool saving);

    QCoro::Task<> reloadStudents(qint64 classId);
    QCoro::Task<> loadStaff();
    QCoro::Task<> pickAttachments();
    QCoro::Task<std::optional<Json>> createSubject();
    QCoro::Task<> addSubjectFromField();
    QCoro::Task<> addSubjectFromPicker();
    QCoro::Task<std::optional<QString>> save();

    QPointer<ModuleFeatureScreen> m_screen;
    FeatureScreenConfig m_config;
    QString m_token;
    featureForm::FeatureFormState m_state;
    std::shared_ptr<SchoolApiService> m_api;
    std::shared_ptr<UploadFilePreparer> m_preparer;
    QList<PreparedUploadFile> m_picked;
    ModalHandle m_handle;
    SaveRoutine *m_saveRoutine = nullptr;
    bool m_rebuildQueued = false;
    quint64 m_studentRequest = 0;

    QToolButton *m_close = nullptr;
    QProgressBar *m_progress = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_formSlot = nullptr;
    FormBuilder *m_form = nullptr;
    QList<QPointer<QWidget>> m_ownControls; // disabled while saving
    QPointer<MultiSelectField> m_classesField;
    QPointer<MultiSelectField> m_subjectsField;
};

} // namespace qb
