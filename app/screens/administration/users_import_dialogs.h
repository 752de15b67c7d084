#pragma once
// The two dialogs of the staff and student import: "Smart Excel Mapper", where each column of
// the sheet is matched to a field, and the progress dialog that sends the rows in batches.

#include "core/json.h"
#include "core/overlay.h"
#include "screens/administration/users_import_rules.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace qb {

class ElidedLabel;
class SchoolApiService;

class ColumnMapperDialog : public QWidget
{
    Q_OBJECT
public:
    ColumnMapperDialog(const ImportSheet &sheet, QList<ImportTarget> targets, QHash<QString, QString> mapping,
                       QWidget *parent = nullptr);

    QHash<QString, QString> mapping() const { return m_mapping; }
    // The drop-down of the column at index (nullptr for a column without a header).
    QComboBox *selectorOf(int column) const { return m_selectors.value(column); }
    void setHandle(const ModalHandle &handle) { m_handle = handle; }

private:
    void choose(const QString &header, const QString &key);

    QList<ImportTarget> m_targets;
    QHash<QString, QString> m_mapping;
    QHash<int, QComboBox *> m_selectors;
    ModalHandle m_handle;
};

// Shows the mapper; the mapping of every header, or none when cancelled.
QCoro::Task<std::optional<QHash<QString, QString>>> showColumnMappingDialog(ImportSheet sheet, QList<ImportTarget> targets,
                                                                          QHash<QString, QString> mapping);

// What an import has done so far; kept when a batch fails.
struct ImportRun
{
    ImportTotals totals;
    int processed = 0;
    int batchesDone = 0;
};

// Sends rows in batches of kImportBatchSize, one request at a time, with a yield to the event
// loop after each; progress gets the rows processed so far (0 first). Throws the failure of a
// batch; run then holds the batches before it.
QCoro::Task<> runImportBatches(std::shared_ptr<SchoolApiService> api, QString token, bool studentRows,
                               std::vector<Json> rows, std::shared_ptr<ImportRun> run,
                               std::function<void(int)> progress);

class ImportProgressDialog : public QWidget
{
    Q_OBJECT
public:
    enum class State { ready, running, finished };

    // reload runs after an import in which at least one batch went through.
    ImportProgressDialog(QString fileName, std::vector<Json> rows, std::shared_ptr<SchoolApiService> api, QString token,
                         bool studentRows, std::function<void()> reload, QWidget *parent = nullptr);

    State state() const { return m_state; }
    const ImportRun &run() const { return *m_run; }
    QString message() const { return m_message; }
    void setHandle(const ModalHandle &handle) { m_handle = handle; }

signals:
    void stateChanged();

private:
    QCoro::Task<> start();
    void refresh();

    QString m_fileName;
    std::vector<Json> m_rows;
    std::shared_ptr<SchoolApiService> m_api;
    QString m_token;
    bool m_studentRows;
    std::function<void()> m_reload;
    std::shared_ptr<ImportRun> m_run = std::make_shared<ImportRun>();
    State m_state = State::ready;
    QString m_message;
    ModalHandle m_handle;

    QLabel *m_title = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_progress = nullptr;
    QLabel *m_summary = nullptr;
    ElidedLabel *m_firstError = nullptr;
    QLabel *m_failure = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_done = nullptr;
};

// Opens the progress dialog and completes when it is closed.
QCoro::Task<> showImportProgressDialog(QString fileName, std::vector<Json> rows, std::shared_ptr<SchoolApiService> api,
                                       QString token, bool studentRows, std::function<void()> reload);

} // namespace qb
