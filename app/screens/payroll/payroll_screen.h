#pragma once
// Payroll: the dashboard of batches (stat cards, the paged list searched by the backend and
// filtered again here, the status chips) and the view of one opened batch with its slips.
// Batches are created by the wizard, salaries kept in the salary setup, and a batch is
// processed, imported into and exported from its view; the structures are imported and
// exported from the dashboard and the salary setup.
//
// PayrollManagementScreen is the route's page; it shows nothing but PayrollManagementScreenV2.

#include "core/async.h"
#include "core/json.h"
#include "core/overlay.h"
#include "screens/payroll/payroll_rules.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace qb {

class AuthProvider;
class BusyButton;
class FigureCard;
class PayrollBatchList;
class PayrollBatchView;
class ProgressRing;
class RecordListModel;
class RowRoutine;
class SaveRoutine;
class SchoolApiService;
class TopBar;

// The text of a failure as the payroll screen shows it.
QString payrollFailureText(std::exception_ptr error);

class PayrollManagementScreenV2 : public QWidget
{
    Q_OBJECT
public:

    explicit PayrollManagementScreenV2(AuthProvider &auth, QWidget *parent = nullptr);
    ~PayrollManagementScreenV2() override;

    // The structures, the opened batch (when one is open) and page 1 of the batches, afresh.
    void refresh();
    // Page 1 replaces the loaded batches, a later page is appended to them.
    void loadBatches(int page);
    // The next page, unless one is on its way or the last page is loaded.
    void loadMore();
    void setSearchText(const QString &text);
    void setFilter(const QString &word);

    // The batch view of the batch with this id, loaded afresh.
    void openBatch(const QString &id);
    // The batch view of a batch already at hand (the wizard's reply), without a request.
    void showBatch(const QString &id, Json batch);
    // A new request for the opened batch only.
    void reloadBatch();
    void closeBatch();

    // The wizard, after the structures have been asked for afresh.
    void showCreateWizard();
    void showStaffSalarySetup();

    // The operations behind the buttons; a press while the same operation runs is ignored.
    QCoro::Task<> saveSlip(QString batchId, QString slipId, payroll::SlipInputs inputs);
    QCoro::Task<> processBatch();
    QCoro::Task<> importBatch();
    QCoro::Task<> exportBatch();
    // From the salary setup, setup is its dialog (closed before the refresh on success).
    QCoro::Task<> importStructures(ModalHandle setup = {});
    QCoro::Task<> exportStructures(ModalHandle setup = {});

    bool canManage() const;
    QString token() const;
    std::shared_ptr<SchoolApiService> api() const { return m_api; }

    const JsonList &batches() const { return m_batches; }
    JsonList listedBatches() const;
    const JsonList &structures() const { return m_structures; }
    int currentPage() const { return m_page; }
    int lastPage() const { return m_lastPage; }
    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const { return m_loadingMore; }
    bool structuresPending() const { return m_structuresPending; }
    QString searchText() const { return m_search; }
    QString filter() const { return m_filter; }
    std::optional<QString> openedBatchId() const { return m_openedId; }
    bool batchPending() const { return m_batchPending; }
    const Json &openedBatch() const { return m_batch; }
    payroll::DashboardFace face() const;
    bool isBusy(const QString &operation) const;

signals:
    // The screen has been redrawn from its state.
    void redrawn();

private:
    // Runs a file action unless it runs already: file picks the file and sends it. What came
    // of it shows as a snack bar only while shown() holds; a success first runs done.
    QCoro::Task<> fileAction(QString operation, std::function<QCoro::Task<bool>()> file, std::function<bool()> shown,
                             std::function<void()> done, QString successText);
    QCoro::Task<> fetchStructures(quint64 generation);
    QCoro::Task<> fetchBatches(int page, quint64 generation);
    QCoro::Task<> fetchBatch(QString id, quint64 generation);
    QCoro::Task<> openWizard();
    void redraw();
    void drawDashboard();
    void setFace(QWidget *panel);
    QWidget *buildDashboard();

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;

    // The structures request.
    Generation m_structuresGeneration;
    bool m_structuresPending = false;
    std::optional<QString> m_structuresError;
    JsonList m_structures;

    // The pages of batches.
    Generation m_listGeneration;
    JsonList m_batches;
    int m_page = 1;
    int m_lastPage = 1;
    bool m_loadingMore = false;
    bool m_loading = true;
    std::optional<QString> m_error;
    QString m_search;
    QString m_filter = payroll::kAllStatuses;

    // The opened batch.
    std::optional<QString> m_openedId;
    Generation m_batchGeneration;
    bool m_batchPending = false;
    std::optional<QString> m_batchError;
    Json m_batch = Json::object();

    SaveRoutine *m_processing = nullptr; // "Process & Lock"
    RowRoutine *m_fileActions = nullptr; // the imports and exports, by operation

    TopBar *m_bar = nullptr;
    QAction *m_newPayroll = nullptr;
    QStackedWidget *m_faces = nullptr;
    QWidget *m_panel = nullptr;           // the placeholder or a full-page panel
    QWidget *m_dashboard = nullptr;
    QList<QWidget *> m_managerButtons;
    BusyButton *m_exportStructures = nullptr;
    BusyButton *m_importStructures = nullptr;
    FigureCard *m_totalCard = nullptr;
    FigureCard *m_structuresCard = nullptr;
    FigureCard *m_pendingCard = nullptr;
    QLineEdit *m_searchField = nullptr;
    QList<QPushButton *> m_chips;
    QLabel *m_recent = nullptr;
    QStackedWidget *m_listStack = nullptr; // shimmer, empty panel, rows
    QWidget *m_emptyBox = nullptr;
    PayrollBatchList *m_rows = nullptr;
    QPushButton *m_loadMore = nullptr;
    ProgressRing *m_moreRing = nullptr;
    PayrollBatchView *m_batchView = nullptr;
};

class PayrollManagementScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PayrollManagementScreen(AuthProvider &auth, QWidget *parent = nullptr);
    PayrollManagementScreenV2 *screen() const { return m_screen; }

private:
    PayrollManagementScreenV2 *m_screen;
};

} // namespace qb
