#pragma once
// Exam results ("/results") and class-test results ("/class-test-results"). Staff (teacher,
// admin, receptionist, super admin) drill down from the classes that have results to one
// class's students and to one student's results by posted date; everyone else sees their
// child's results one posted date at a time, with a chooser for several records on a day.
// Refresh for all; Guide, Filter (by class) and Import for staff, who may also correct or
// delete a result from its card.

#include "core/json.h"
#include "screens/academics/results_records.h"
#include "services/school_api_service.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QScrollArea;
class QToolButton;

namespace qb {

class SaveRoutine;

class AuthProvider;
class LoadingPage;
class TopBar;

class ResultsScreen : public QWidget
{
    Q_OBJECT
public:
    ResultsScreen(AuthProvider &auth, ResultsScreenMode mode, QWidget *parent = nullptr);
    ~ResultsScreen() override;

    ResultsScreenMode mode() const { return m_mode; }
    bool isStaffView() const;

    // The state the views are drawn from.
    const results::DateSelection &dates() const { return m_dates; }
    std::optional<qint64> filterClassId() const { return m_filterClassId; }
    std::optional<qint64> selectedClassId() const { return m_selectedClassId; }
    std::optional<qint64> selectedStudentId() const { return m_selectedStudentId; }

    // A new load; keeps the date, the filter and the open class and student.
    void reload();
    // Back to today and the first record, then a new load in place of the pending one
    // (the class filter, a correction, a deletion, an import).
    void reloadFromToday();
    // Moves the shown date (both views' pagers).
    void shiftSelectedDate(int step);

    // "Filter": the class list, then a choice of class; completes when it is closed.
    QCoro::Task<> showClassFilterDialog();
    void openAttachment(const QString &url, const std::optional<QString> &fileName);
    void downloadAttachment(const QString &url, const std::optional<QString> &fileName);

    // A result card's "Edit" (exam results only): the marks entry for the record; completes
    // when it has closed.
    QCoro::Task<> showUploadResultsDialog(Json record);
    // A result card's "Delete": asks, then removes the record and starts again from today.
    QCoro::Task<> deleteResult(Json record);

private:
    QCoro::Task<JsonList> load();
    bool showRecords();
    void rebuild();
    void refreshBar();
    void authChanged();
    QWidget *buildDateView(const JsonList &records);
    QWidget *buildStaffResults(const JsonList &records);
    QWidget *buildClassStudentList(const results::RecordRefs &classRecords);
    QWidget *buildResultDetail(const results::RecordRefs &studentRecords, QWidget *breadcrumb);
    QCoro::Task<> runAttachment(QString url, std::optional<QString> fileName, bool download);
    // "Import": one at a time, from the file dialog until its sheet closes.
    QCoro::Task<> importResults();
    // "Showing all classes" or "Showing <class>": the class filter, under the staff view's heading.
    QWidget *filterLine(QWidget *parent) const;

    AuthProvider *m_auth;
    ResultsScreenMode m_mode;
    // Shared with the requests in flight, so a load outlives the screen soundly.
    std::shared_ptr<SchoolApiService> m_api;
    JsonList m_records;
    results::DateSelection m_dates;
    std::optional<qint64> m_filterClassId;
    QString m_filterClassLabel;
    std::optional<qint64> m_selectedClassId;
    std::optional<QString> m_selectedClassLabel;
    std::optional<qint64> m_selectedStudentId;
    std::optional<QString> m_selectedStudentName;
    QString m_lastToken;
    // One at a time each: a second press while one runs starts nothing.
    SaveRoutine *m_filtering = nullptr;   // the classes of the filter load
    SaveRoutine *m_editOpening = nullptr; // a correction loads its classes and asks
    SaveRoutine *m_importing = nullptr;   // an import: the file, its preview and its request
    SaveRoutine *m_deleting = nullptr; // one deletion at a time

    TopBar *m_bar = nullptr;
    QToolButton *m_guide = nullptr;
    QToolButton *m_filter = nullptr;
    QToolButton *m_import = nullptr;
    LoadingPage *m_page = nullptr;
    QScrollArea *m_scroll = nullptr;
};

} // namespace qb
