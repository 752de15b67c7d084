#pragma once
// The school's subject list: class chips narrow it to one class section, teachers and
// administrators add, edit and delete subjects and assign them to class sections in an editor
// sheet. Everyone else reads the list.
#include "core/json.h"
#include "core/overlay.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qb {

class FieldChecks;
class RowRoutine;
class SaveRoutine;

class AuthProvider;
class LoadingPage;
class SchoolApiService;

class SubjectsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SubjectsScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~SubjectsScreen() override;

    // The class id of a class row: `id`, else `class_id`, as a whole number.
    static std::optional<qint64> classIdOf(const Json &row);
    // "Class 5 - A"; the name alone, "Section A", or "Class" when the row names neither.
    static QString classLabelOf(const Json &row);
    // The class ids an editor starts with: the row's `class_ids`, then (edit) its `class_id`, or
    // (add) the class the list is narrowed to; each once, in that order.
    static QList<qint64> startingClassIds(const std::optional<Json> &row, std::optional<qint64> narrowedTo);

    bool canEdit() const { return m_canEdit; }
    bool classesLoaded() const { return m_classesLoaded; }
    std::optional<qint64> selectedClassId() const { return m_selectedClassId; }
    const std::vector<Json> &classes() const { return m_classes; }
    const std::vector<Json> &subjects() const { return m_subjects; }
    LoadingPage *page() const { return m_page; }
    // The scroll area of the subject cards.
    QScrollArea *list() const { return m_list; }

    void reload();
    void selectClass(qint64 id);
    // Opens the editor sheet for a new subject (no row) or for row.
    void openEditor(std::optional<Json> row);
    // Asks, deletes and reloads.
    QCoro::Task<> confirmDelete(Json row);

private:
    QCoro::Task<> loadClasses();
    void showChips();
    void showSubjects();
    QString token() const;

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    bool m_canEdit = false;
    std::vector<Json> m_classes;
    bool m_classesLoaded = false;
    std::optional<qint64> m_selectedClassId;
    std::vector<Json> m_subjects;
    RowRoutine *m_deleting = nullptr; // the subjects being deleted

    LoadingPage *m_page = nullptr;
    QScrollArea *m_list = nullptr;
    QScrollArea *m_chipScroll = nullptr;
    QHBoxLayout *m_chips = nullptr;
    QWidget *m_cards = nullptr;
    QVBoxLayout *m_cardsLayout = nullptr;
};

// The add and edit sheet of one subject.
class SubjectEditorSheet : public QWidget
{
    Q_OBJECT
public:
    SubjectEditorSheet(SubjectsScreen *screen, std::shared_ptr<SchoolApiService> api, QString token, std::optional<Json> row,
                       std::vector<Json> classes, QList<qint64> selected);

    bool isEdit() const { return m_row.has_value(); }
    bool isSaving() const;
    QList<qint64> selectedIds() const { return m_selected; }
    void setHandle(ModalHandle handle) { m_handle = std::move(handle); }
    ModalHandle handle() const { return m_handle; }
    // The request body the save button would send now.
    Json body() const;

private:
    void rebuildList();
    void refreshCount();
    QCoro::Task<> save();

    QPointer<SubjectsScreen> m_screen;
    std::shared_ptr<SchoolApiService> m_api;
    QString m_token;
    std::optional<Json> m_row;
    std::vector<Json> m_classes;
    QList<qint64> m_selected;
    QString m_search;
    SaveRoutine *m_saving = nullptr;
    FieldChecks *m_checks = nullptr;
    ModalHandle m_handle;

    QProgressBar *m_progress = nullptr;
    QLabel *m_count = nullptr;
    QLineEdit *m_searchField = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_clear = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_nameError = nullptr;
    QLineEdit *m_code = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace qb
