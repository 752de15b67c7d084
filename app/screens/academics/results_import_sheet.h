#pragma once
// "Import" of the results screen: one spreadsheet of marks (CSV or XLSX) is read, matched row by
// row against the students of the chosen class in a live preview, and its matched rows are sent
// in one request, to the exam-results or the class-test-results import by the screen's mode.

#include "core/async.h"
#include "core/json.h"
#include "core/overlay.h"
#include "screens/academics/results_import_rules.h"

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace qb {

class FormBuilder;
class ResultsScreen;
class SaveRoutine;
class SchoolApiService;

// The sheet of one import, from the file read to the request sent.
class ResultImportSheet : public QWidget
{
    Q_OBJECT
public:
    struct Setup
    {
        ResultsScreenMode mode = ResultsScreenMode::exam;
        QString token;
        QString fileName;              // as picked, shown and made into the title
        results::ImportTable table;
        qb::JsonList classes;     // the class list, in the order received
        std::optional<qint64> classId; // the class the sheet opens with
    };

    ResultImportSheet(QPointer<ResultsScreen> screen, std::shared_ptr<SchoolApiService> api, Setup setup);
    ~ResultImportSheet() override;

    // Opens the sheet (between 48 % and 96 % of the window's height, opening at 88 %);
    // completes when it closes.
    static QCoro::Task<> open(QPointer<ResultsScreen> screen, std::shared_ptr<SchoolApiService> api, Setup setup);

    std::optional<qint64> classId() const { return m_classId; }
    bool isPreviewLoading() const { return m_loading; }
    bool isImporting() const;
    const qb::JsonList &previewRows() const { return m_rows; }
    results::PreviewCounts counts() const { return m_counts; }
    FormBuilder *form() const { return m_form; }

    // Empties the preview; the next turn of the event loop builds it again from the class and
    // the default total on screen.
    void resetPreview();

signals:
    // A preview build has ended: applied, or dropped because the class or the default total
    // changed while it ran (or the sheet closed).
    void previewSettled(bool applied);

private:
    void scheduleBuild();
    void startBuild();
    QCoro::Task<> buildPreview(quint64 generation, qint64 classId, double total, Json classRow);
    void showPreview();
    void updateControls();
    void requestImport();
    QCoro::Task<> runImport();

    QPointer<ResultsScreen> m_screen;
    std::shared_ptr<SchoolApiService> m_api;
    Setup m_setup;
    ModalHandle m_handle;

    std::optional<qint64> m_classId;
    bool m_requested = false;
    bool m_loading = true;
    SaveRoutine *m_importing = nullptr; // the import request; the sheet stays closable meanwhile
    bool m_buildQueued = false;
    Generation m_generation;
    qb::JsonList m_rows;
    results::PreviewCounts m_counts;

    FormBuilder *m_form = nullptr;
    QWidget *m_preview = nullptr;
    QVBoxLayout *m_previewLayout = nullptr;
    QProgressBar *m_progress = nullptr;
};

// The "Import" action: picks the file, reads it, loads the class list and opens the sheet; each
// step that cannot go on shows its toast and stops; completes when the sheet has closed.
// Nothing happens without a token.
QCoro::Task<> showImportCsvDialog(ResultsScreen *screen, std::shared_ptr<SchoolApiService> api, QString token);

} // namespace qb
