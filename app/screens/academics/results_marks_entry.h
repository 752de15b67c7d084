#pragma once
// The sheet in which staff correct one posted exam result: its class, title, subject, publish
// date and result file. A newly chosen file is uploaded first, behind its progress dialog;
// then the whole record goes to the result's update path, and the results screen starts again
// from today.

#include "core/json.h"
#include "core/overlay.h"
#include "screens/academics/results_marks_rules.h"
#include "widgets/upload_file_preparer.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace qb {

class FormBuilder;
class ResultsScreen;
class SchoolApiService;

class ResultMarksEntry : public QWidget
{
    Q_OBJECT
public:
    ResultMarksEntry(ResultsScreen *screen, std::shared_ptr<SchoolApiService> api, QString token, Json record,
                     qb::JsonList classRows, qb::JsonList subjectRows, results::MarksEntryStart start);
    ~ResultMarksEntry() override;

    // Loads the classes and the record's class's subjects, then opens the sheet on the main
    // navigator's overlay; completes when the sheet has closed or the opening stopped (no
    // token, a failed or empty class list, the screen gone).
    static QCoro::Task<> open(ResultsScreen *screen, std::shared_ptr<SchoolApiService> api, QString token, Json record);

    FormBuilder *form() const { return m_form; }
    ModalHandle handle() const { return m_handle; }
    // The state the request is built from (tests read it).
    std::optional<qint64> classId() const;
    std::optional<qint64> subjectId() const;
    bool subjectsLoading() const { return m_subjectsLoading; }
    bool subjectTyped() const;
    const std::optional<PreparedUploadFile> &newFile() const { return m_newFile; }
    QPushButton *fileButton() const { return m_fileButton; }
    QString fileHint() const;
    // Tall enough for the whole form; the overlay caps it to the window.
    QSize sizeHint() const override;

private:
    QCoro::Task<> loadSubjects(qint64 classId);
    QCoro::Task<> pickFile();
    QCoro::Task<std::optional<QString>> save();
    void classChosen();
    void subjectChosen();
    void showSubjects();
    void refreshFile();

    QPointer<ResultsScreen> m_screen;
    std::shared_ptr<SchoolApiService> m_api;
    QString m_token;
    Json m_record;
    qb::JsonList m_classes;
    qb::JsonList m_subjects;
    results::MarksEntryStart m_start;
    UploadFilePreparer m_preparer;
    ModalHandle m_handle;
    std::optional<PreparedUploadFile> m_newFile;
    bool m_subjectsLoading = false;
    quint64 m_subjectRequest = 0;
    bool m_applying = false; // the entry itself is setting a field
    bool m_picking = false;

    FormBuilder *m_form = nullptr;
    QWidget *m_subjectsSpinner = nullptr;
    QPushButton *m_fileButton = nullptr;
    QLabel *m_fileHint = nullptr;
    QToolButton *m_close = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_body = nullptr;
};

} // namespace qb
