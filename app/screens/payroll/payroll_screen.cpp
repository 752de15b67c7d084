#include "screens/payroll/payroll_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/payroll/payroll_batch_view.h"
#include "screens/payroll/payroll_structures.h"
#include "screens/payroll/payroll_wizard.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/empty_state.h"
#include "widgets/figure_card.h"
#include "widgets/form_fields.h"
#include "widgets/progress_ring.h"
#include "widgets/save_routine.h"
#include "widgets/server_state.h"
#include "widgets/shimmer_loading.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace qb {

namespace {

constexpr char32_t kWalletIcon = 0xE951;  // credit-card
constexpr char32_t kAlertIcon = 0xE91F;   // the failure panels
constexpr char32_t kUsersIcon = 0xEA02;   // user
constexpr char32_t kClockIcon = 0xE927;   // calendar

const QString kProcess = QStringLiteral("processBatch");
const QString kImportBatch = QStringLiteral("importBatch");
const QString kExportBatch = QStringLiteral("exportBatch");
const QString kImportStructures = QStringLiteral("importStructures");
const QString kExportStructures = QStringLiteral("exportStructures");

QList<FileFilter> csvOnly()
{
    return {FileFilter{QStringLiteral("CSV"), {QStringLiteral("csv")}}};
}

PickFilesOptions importOptions(const QString &title)
{
    PickFilesOptions options;
    options.type = PickFileType::custom;
    options.dialogTitle = title;
    options.allowedExtensions = {QStringLiteral("csv"), QStringLiteral("xlsx"), QStringLiteral("xls")};
    return options;
}

void snack(const QString &text, MessageKind kind)
{
    FloatingSnackBar::show(SnackBarRequest::plain(text, kind));
}

} // namespace

// The text of a failure: the backend's message, or the failure's own text form ("Exception: "
// in front of a refused export).
QString payrollFailureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SchoolApiException &e) {
        return e.message;
    } catch (const ApiExportError &e) {
        return QStringLiteral("Exception: ") + e.text();
    } catch (const ApiFailure &e) {
        return e.text();
    } catch (...) {
        return describeException(error);
    }
}

PayrollManagementScreen::PayrollManagementScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_screen(new PayrollManagementScreenV2(auth, this))
{
    setObjectName(QStringLiteral("payrollManagementScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_screen);
}

PayrollManagementScreenV2::PayrollManagementScreenV2(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api())
{
    setObjectName(QStringLiteral("payrollScreen"));
    // The operations' buttons are drawn anew from isBusy(): the screen redraws as one begins or ends.
    m_processing = new SaveRoutine(this);
    m_processing->setFailureText(payrollFailureText);
    connect(m_processing, &SaveRoutine::runningChanged, this, &PayrollManagementScreenV2::redraw);
    m_fileActions = new RowRoutine(this);
    m_fileActions->showFailureIn(SaveRoutine::Failure::snackBar);
    m_fileActions->setFailureText([](std::exception_ptr error) { return QStringLiteral("Error: ") + payrollFailureText(error); });
    connect(m_fileActions, &RowRoutine::busyChanged, this, &PayrollManagementScreenV2::redraw);
    m_bar = new TopBar(QStringLiteral("Payroll Management"), true, {}, this);
    popOnBack(m_bar, this);
    auto *refreshAction = new QAction(QStringLiteral("Refresh"), this);
    refreshAction->setObjectName(QStringLiteral("payrollRefresh"));
    refreshAction->setToolTip(QStringLiteral("Refresh"));
    connect(refreshAction, &QAction::triggered, this, &PayrollManagementScreenV2::refresh);
    m_bar->addAction(refreshAction, QStringLiteral("refresh-cw"));
    if (canManage()) {
        m_newPayroll = new QAction(QStringLiteral("New Payroll"), this);
        m_newPayroll->setObjectName(QStringLiteral("payrollNew"));
        m_newPayroll->setToolTip(QStringLiteral("New Payroll"));
        connect(m_newPayroll, &QAction::triggered, this, &PayrollManagementScreenV2::showCreateWizard);
        m_bar->addAction(m_newPayroll, QStringLiteral("plus"));
    }

    m_faces = new QStackedWidget(this);
    m_faces->setObjectName(QStringLiteral("payrollFaces"));
    m_panel = new QWidget;
    new QVBoxLayout(m_panel);
    m_panel->layout()->setContentsMargins(0, 0, 0, 0);
    m_faces->addWidget(m_panel);
    m_dashboard = buildDashboard();
    m_faces->addWidget(m_dashboard);
    m_batchView = new PayrollBatchView(this);
    m_faces->addWidget(m_batchView);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_faces, 1);

    auto *f5 = new QAction(this);
    f5->setShortcut(QKeySequence(Qt::Key_F5));
    f5->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QAction::triggered, this, &PayrollManagementScreenV2::refresh);
    addAction(f5);

    refresh();
}

PayrollManagementScreenV2::~PayrollManagementScreenV2() = default;

bool PayrollManagementScreenV2::canManage() const
{
    return payroll::canManage(m_auth->user());
}

QString PayrollManagementScreenV2::token() const
{
    return m_auth->accessToken().value_or(QString());
}

QWidget *PayrollManagementScreenV2::buildDashboard()
{
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("payrollDashboard"));
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto *scroll = makeCentredColumn(nullptr, inner, 1100, 20, Qt::AlignTop);
    scroll->setObjectName(QStringLiteral("payrollDashboardScroll"));

    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("Dashboard"), inner);
    title->setObjectName(QStringLiteral("dashboardHeading"));
    setTextStyle(title, Type::headline);
    heading->addWidget(title);
    heading->addStretch(1);
    if (canManage()) {
        auto outlined = [this, inner, heading](const QString &label, const QString &name, const QString &icon) {
            auto *b = new QPushButton(label, inner);
            b->setObjectName(name);
            setStyleProperty(b, "variant", QStringLiteral("outlined"));
            setButtonIcon(b, icon, Palette::brand.pick());
            b->setCursor(Qt::PointingHandCursor);
            b->setFixedHeight(44);
            heading->addWidget(b);
            m_managerButtons << b;
            return b;
        };
        connect(outlined(QStringLiteral("Salary Setup"), QStringLiteral("salarySetupButton"), QStringLiteral("settings")),
                &QPushButton::clicked, this, &PayrollManagementScreenV2::showStaffSalarySetup);
        auto busy = [this, inner, heading](const QString &label, const QString &name, const QString &icon) {
            auto *b = new BusyButton(label, inner);
            b->setObjectName(name);
            b->setMinimumWidth(b->fontMetrics().horizontalAdvance(label) + 56);
            b->setFixedHeight(44);
            setButtonIcon(b, icon, Palette::onFill.pick());
            heading->addWidget(b);
            m_managerButtons << b;
            return b;
        };
        m_exportStructures = busy(QStringLiteral("Export"), QStringLiteral("exportStructuresButton"), QStringLiteral("download"));
        connect(m_exportStructures, &QPushButton::clicked, this,
                [this] { launch(exportStructures(), QStringLiteral("structures export")); });
        m_importStructures = busy(QStringLiteral("Import"), QStringLiteral("importStructuresButton"), QStringLiteral("upload"));
        connect(m_importStructures, &QPushButton::clicked, this,
                [this] { launch(importStructures(), QStringLiteral("structures import")); });
        auto *create = new QPushButton(QStringLiteral("New Payroll"), inner);
        create->setObjectName(QStringLiteral("newPayrollButton"));
        setButtonIcon(create, QStringLiteral("plus"), Palette::onFill.pick());
        create->setCursor(Qt::PointingHandCursor);
        create->setFixedHeight(44);
        connect(create, &QPushButton::clicked, this, &PayrollManagementScreenV2::showCreateWizard);
        heading->addWidget(create);
        m_managerButtons << create;
    }
    column->addLayout(heading);

    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    m_totalCard = new FigureCard(QStringLiteral("Total Batches"), kWalletIcon, inner);
    m_totalCard->setObjectName(QStringLiteral("totalBatchesCard"));
    m_structuresCard = new FigureCard(QStringLiteral("Staff with Structures"), kUsersIcon, inner);
    m_structuresCard->setObjectName(QStringLiteral("structuresCard"));
    m_pendingCard = new FigureCard(QStringLiteral("Pending Approvals"), kClockIcon, inner);
    m_pendingCard->setObjectName(QStringLiteral("pendingCard"));
    m_pendingCard->setColor(Palette::accent.pick());
    for (FigureCard *card : {m_totalCard, m_structuresCard, m_pendingCard}) {
        card->setFixedHeight(82);
        cards->addWidget(card, 1);
    }
    column->addLayout(cards);

    m_searchField = makeInputField(inner, QStringLiteral("payrollSearchField"), QStringLiteral("Search Payroll (Doc No / Month)"),
                                   QStringLiteral("search"));
    connect(m_searchField, &QLineEdit::textChanged, this, &PayrollManagementScreenV2::setSearchText);
    column->addWidget(m_searchField);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const QString &word : payroll::filterWords()) {
        auto *chip = new QPushButton(word.toUpper(), inner);
        chip->setObjectName(QStringLiteral("statusChip_") + word);
        chip->setProperty("chip", true);
        chip->setCheckable(true);
        chip->setChecked(word == m_filter);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, word] { setFilter(word); });
        chips->addWidget(chip);
        m_chips << chip;
    }
    chips->addStretch(1);
    column->addLayout(chips);

    m_recent = new QLabel(inner);
    m_recent->setObjectName(QStringLiteral("recentHeading"));
    setTextStyle(m_recent, Type::title);
    column->addWidget(m_recent);

    m_listStack = new QStackedWidget(inner);
    m_listStack->setObjectName(QStringLiteral("batchListStack"));
    auto *shimmer = new ShimmerList(4);
    shimmer->setObjectName(QStringLiteral("batchListLoading"));
    m_listStack->addWidget(shimmer);
    m_emptyBox = new QWidget;
    new QVBoxLayout(m_emptyBox);
    m_emptyBox->layout()->setContentsMargins(0, 0, 0, 0);
    m_listStack->addWidget(m_emptyBox);
    auto *card = makeCard(inner, QStringLiteral("batchListCard"), Corner::card, 4);
    m_rows = new PayrollBatchList(card);
    card->layout()->addWidget(m_rows);
    connect(m_rows, &PayrollBatchList::batchChosen, this,
            [this](const Json &batch) { openBatch(json::text(json::find(batch, "id"))); });
    m_listStack->addWidget(card);
    column->addWidget(m_listStack);

    m_loadMore = new QPushButton(QStringLiteral("Load More"), inner);
    m_loadMore->setObjectName(QStringLiteral("loadMoreButton"));
    setStyleProperty(m_loadMore, "variant", QStringLiteral("outlined"));
    m_loadMore->setCursor(Qt::PointingHandCursor);
    connect(m_loadMore, &QPushButton::clicked, this, &PayrollManagementScreenV2::loadMore);
    column->addWidget(m_loadMore, 0, Qt::AlignHCenter);
    m_moreRing = new ProgressRing(28, 3, {}, inner);
    m_moreRing->setObjectName(QStringLiteral("loadMoreProgress"));
    column->addWidget(m_moreRing, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return scroll;
}

// ---- Loading -------------------------------------------------------------------------------------

void PayrollManagementScreenV2::refresh()
{
    launch(fetchStructures(m_structuresGeneration.next()), QStringLiteral("payroll structures"));
    if (m_openedId)
        launch(fetchBatch(*m_openedId, m_batchGeneration.next()), QStringLiteral("payroll batch"));
    redraw();
    loadBatches(1);
}

QCoro::Task<> PayrollManagementScreenV2::fetchStructures(quint64 generation)
{
    auto self = guard(this);
    m_structuresPending = true;
    m_structuresError.reset();
    std::shared_ptr<SchoolApiService> api = m_api;
    const QString key = token();
    JsonList rows;
    std::optional<QString> failure;
    try {
        rows = co_await api->getPayrollStructures(key);
    } catch (...) {
        failure = payrollFailureText(std::current_exception());
    }
    if (!self || !m_structuresGeneration.isCurrent(generation))
        co_return;
    m_structuresPending = false;
    if (failure)
        m_structuresError = failure;
    else
        m_structures = std::move(rows);
    redraw();
}

void PayrollManagementScreenV2::loadBatches(int page)
{
    // A new first page supersedes every earlier load, a further page still on its way included.
    const quint64 generation = page == 1 ? m_listGeneration.next() : m_listGeneration.current();
    if (page == 1) {
        m_loading = true;
        m_loadingMore = false;
        m_error.reset();
    } else {
        m_loadingMore = true;
    }
    redraw();
    launch(fetchBatches(page, generation), QStringLiteral("payroll batches"));
}

QCoro::Task<> PayrollManagementScreenV2::fetchBatches(int page, quint64 generation)
{
    auto self = guard(this);
    std::shared_ptr<SchoolApiService> api = m_api;
    const QString key = token();
    const QString search = m_search;
    const QString status = m_filter;
    Json reply;
    std::optional<QString> failure;
    try {
        reply = co_await api->getPayrollBatchesPaginated(key, page, search, status);
    } catch (...) {
        failure = payrollFailureText(std::current_exception());
    }
    if (!self || !m_listGeneration.isCurrent(generation))
        co_return;
    if (page > 1 && !m_loadingMore)
        co_return; // dropped by a newer first page
    m_loading = false;
    m_loadingMore = false;
    if (failure) {
        m_error = failure;
    } else {
        JsonList rows;
        if (const Json *data = json::find(reply, "data"); data && data->is_array()) {
            for (const Json &row : *data)
                rows.push_back(row);
        }
        if (page == 1)
            m_batches = std::move(rows);
        else
            m_batches.insert(m_batches.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        m_page = page;
        const Json *meta = json::find(reply, "meta");
        const std::optional<qint64> last = meta ? json::wholeNumber(json::find(*meta, "last_page")) : std::nullopt;
        m_lastPage = last ? static_cast<int>(*last) : 1;
    }
    redraw();
}

void PayrollManagementScreenV2::loadMore()
{
    if (m_loadingMore || m_page >= m_lastPage)
        return;
    loadBatches(m_page + 1);
}

void PayrollManagementScreenV2::setSearchText(const QString &text)
{
    m_search = text;
    if (m_searchField->text() != text)
        m_searchField->setText(text);
    loadBatches(1);
}

void PayrollManagementScreenV2::setFilter(const QString &word)
{
    m_filter = word;
    for (QPushButton *chip : std::as_const(m_chips))
        chip->setChecked(chip->objectName() == QStringLiteral("statusChip_") + word);
    loadBatches(1);
}

JsonList PayrollManagementScreenV2::listedBatches() const
{
    return payroll::listedBatches(m_batches, m_search, m_filter);
}

// ---- The opened batch ------------------------------------------------------------------------

void PayrollManagementScreenV2::openBatch(const QString &id)
{
    m_openedId = id;
    m_batch = Json::object();
    launch(fetchBatch(id, m_batchGeneration.next()), QStringLiteral("payroll batch"));
    redraw();
}

void PayrollManagementScreenV2::showBatch(const QString &id, Json batch)
{
    m_batchGeneration.invalidate();
    m_openedId = id;
    m_batchPending = false;
    m_batchError.reset();
    m_batch = std::move(batch);
    m_batchView->rebuild(false, std::nullopt, m_batch);
    redraw();
}

void PayrollManagementScreenV2::reloadBatch()
{
    if (!m_openedId)
        return;
    launch(fetchBatch(*m_openedId, m_batchGeneration.next()), QStringLiteral("payroll batch"));
    redraw();
}

void PayrollManagementScreenV2::closeBatch()
{
    m_batchGeneration.invalidate();
    m_openedId.reset();
    m_batchPending = false;
    redraw();
}

QCoro::Task<> PayrollManagementScreenV2::fetchBatch(QString id, quint64 generation)
{
    auto self = guard(this);
    m_batchPending = true;
    m_batchError.reset();
    m_batchView->rebuild(true, std::nullopt, m_batch);
    std::shared_ptr<SchoolApiService> api = m_api;
    const QString key = token();
    Json batch;
    std::optional<QString> failure;
    try {
        batch = co_await api->getPayrollBatch(key, id);
    } catch (...) {
        failure = payrollFailureText(std::current_exception());
    }
    if (!self || !m_batchGeneration.isCurrent(generation))
        co_return;
    m_batchPending = false;
    m_batchError = failure;
    if (!failure)
        m_batch = batch.is_object() ? std::move(batch) : Json::object();
    m_batchView->rebuild(false, m_batchError, m_batch);
    redraw();
}

// ---- Drawing -----------------------------------------------------------------------------------

payroll::DashboardFace PayrollManagementScreenV2::face() const
{
    payroll::DashboardState state;
    state.structuresPending = m_structuresPending;
    state.structuresFailed = m_structuresError.has_value();
    state.loading = m_loading;
    state.hasError = m_error.has_value();
    state.loadedCount = static_cast<int>(m_batches.size());
    state.listedCount = static_cast<int>(listedBatches().size());
    state.structureCount = static_cast<int>(m_structures.size());
    state.search = m_search;
    state.filter = m_filter;
    return payroll::dashboardFace(state);
}

void PayrollManagementScreenV2::setFace(QWidget *panel)
{
    QLayout *layout = m_panel->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    layout->addWidget(panel);
    panel->show();
    m_faces->setCurrentWidget(m_panel);
}

void PayrollManagementScreenV2::redraw()
{
    if (m_openedId) {
        m_faces->setCurrentWidget(m_batchView);
        m_batchView->showBusy();
        emit redrawn();
        return;
    }
    using payroll::DashboardFace;
    const DashboardFace shown = face();
    const QString current = m_panel->layout()->count() > 0 && m_panel->layout()->itemAt(0)->widget()
                                ? m_panel->layout()->itemAt(0)->widget()->objectName()
                                : QString();
    switch (shown) {
    case DashboardFace::loading:
        if (current != QLatin1String("payrollLoading") || m_faces->currentWidget() != m_panel) {
            auto *shimmer = new ShimmerList(4);
            shimmer->setObjectName(QStringLiteral("payrollLoading"));
            setFace(shimmer);
        }
        break;
    case DashboardFace::structuresFailed: {
        auto *panel = new ServerState(QStringLiteral("Error loading structures"), *m_structuresError, kAlertIcon,
                                      [this] { refresh(); });
        panel->setObjectName(QStringLiteral("structuresFailure"));
        setFace(panel);
        break;
    }
    case DashboardFace::loadFailed: {
        auto *panel = new ServerState(QStringLiteral("Error loading payrolls"), m_error.value_or(QString()), kAlertIcon,
                                      [this] { refresh(); });
        panel->setObjectName(QStringLiteral("payrollsFailure"));
        setFace(panel);
        break;
    }
    case DashboardFace::noSetup: {
        std::function<void()> create;
        if (canManage())
            create = [this] { showCreateWizard(); };
        auto *panel = new ServerState(QStringLiteral("No Payroll Setup"), QStringLiteral("Get started by creating your first payroll batch."),
                                      kWalletIcon, create, QStringLiteral("Create Payroll"));
        panel->setObjectName(QStringLiteral("noPayrollSetup"));
        setFace(panel);
        break;
    }
    case DashboardFace::dashboard:
        drawDashboard();
        m_faces->setCurrentWidget(m_dashboard);
        break;
    }
    emit redrawn();
}

void PayrollManagementScreenV2::drawDashboard()
{
    const JsonList listed = listedBatches();
    m_totalCard->setValue(QString::number(m_batches.size()));
    m_structuresCard->setValue(QString::number(m_structures.size()));
    m_pendingCard->setValue(QString::number(payroll::pendingCount(m_batches)));
    m_recent->setText(QStringLiteral("Recent Payrolls - Showing %1 of %2 payrolls").arg(listed.size()).arg(m_batches.size()));
    if (m_loading) {
        m_listStack->setCurrentIndex(0);
    } else if (listed.empty()) {
        QLayout *layout = m_emptyBox->layout();
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        std::function<void()> create;
        QString label;
        if (canManage()) {
            create = [this] { showCreateWizard(); };
            label = QStringLiteral("Create Batch");
        }
        auto *empty = new EmptyState(kWalletIcon, QStringLiteral("No Payroll Batches"),
                                     QStringLiteral("Create your first payroll batch to get started"), label, create);
        empty->setObjectName(QStringLiteral("noPayrollBatches"));
        layout->addWidget(empty);
        empty->show();
        m_listStack->setCurrentIndex(1);
    } else {
        m_rows->setBatches(listed);
        m_listStack->setCurrentIndex(2);
    }
    m_listStack->setFixedHeight(m_listStack->currentWidget()->sizeHint().height());
    const bool more = m_page < m_lastPage && !m_loading;
    m_loadMore->setVisible(more && !m_loadingMore);
    m_moreRing->setVisible(more && m_loadingMore);
    if (m_exportStructures)
        m_exportStructures->setBusy(isBusy(kExportStructures));
    if (m_importStructures)
        m_importStructures->setBusy(isBusy(kImportStructures));
}

// ---- Dialogs -----------------------------------------------------------------------------------

void PayrollManagementScreenV2::showCreateWizard()
{
    if (!canManage())
        return;
    launch(openWizard(), QStringLiteral("payroll wizard"));
}

QCoro::Task<> PayrollManagementScreenV2::openWizard()
{
    auto self = guard(this);
    std::shared_ptr<SchoolApiService> api = m_api;
    const QString key = token();
    JsonList rows;
    try {
        rows = co_await api->getPayrollStructures(key);
    } catch (...) {
        if (self)
            AppFeedback::showMessage(QStringLiteral("Error: ") + payrollFailureText(std::current_exception()), MessageKind::failure);
        co_return;
    }
    if (!self)
        co_return;
    PayrollWizard::open(this, std::move(rows));
}

void PayrollManagementScreenV2::showStaffSalarySetup()
{
    if (!canManage())
        return;
    SalarySetupDialog::open(this, m_structures);
}

// ---- Operations --------------------------------------------------------------------------------

bool PayrollManagementScreenV2::isBusy(const QString &operation) const
{
    return operation == kProcess ? m_processing->isRunning() : m_fileActions->isBusy(operation);
}

QCoro::Task<> PayrollManagementScreenV2::saveSlip(QString batchId, QString slipId, payroll::SlipInputs inputs)
{
    auto self = guard(this);
    const payroll::Payload payload = payroll::slipPayload(inputs);
    // A refusal or a failure is told here and still ends the editor's save as failed, so its
    // routine gives the keyboard back to the field the user was in.
    if (!payload.body) {
        AppFeedback::showMessage(payload.refusal, MessageKind::refusal);
        throw std::invalid_argument(payload.refusal.toStdString());
    }
    std::shared_ptr<SchoolApiService> api = m_api;
    const QString key = token();
    try {
        co_await api->updatePayrollSlip(key, batchId, *payload.body, slipId);
    } catch (...) {
        if (self)
            AppFeedback::showMessage(QStringLiteral("Failed: ") + payrollFailureText(std::current_exception()), MessageKind::failure);
        throw;
    }
    if (!self)
        co_return;
    AppFeedback::showMessage(QStringLiteral("Slip updated successfully"), MessageKind::success);
    refresh();
}

QCoro::Task<> PayrollManagementScreenV2::processBatch()
{
    if (!m_openedId)
        co_return;
    const auto work = [api = m_api, key = token(), id = json::text(json::find(m_batch, "id"))] {
        return api->processPayrollBatch(key, id);
    };
    if (!co_await m_processing->run(work))
        co_return;
    AppFeedback::showMessage(QStringLiteral("Payroll locked and processed!"), MessageKind::success);
    refresh();
}

// ---- File actions ------------------------------------------------------------------------------

namespace {

// The file step of each action: true once the user chose a file and it went, false when they
// cancelled the picker; a failure throws.
QCoro::Task<bool> importBatchFile(std::shared_ptr<SchoolApiService> api, QString key, Json batch)
{
    const std::optional<qint64> id = json::wholeNumber(json::find(batch, "id"));
    const auto picked = co_await AuthProvider::pickFilesSafe(importOptions(QStringLiteral("Import Batch (CSV/Excel)")));
    if (!picked || picked->isEmpty())
        co_return false;
    if (!id)
        throw SchoolApiException(QStringLiteral("Invalid batch id: ") + json::text(json::find(batch, "id")));
    const QString path = picked->first().path;
    co_await api->importPayrollBatch(key, *id, path);
    co_return true;
}

QCoro::Task<bool> exportBatchFile(std::shared_ptr<SchoolApiService> api, QString key, Json batch)
{
    const std::optional<qint64> id = json::wholeNumber(json::find(batch, "id"));
    const QString suggested = payroll::batchExportName(batch);
    const QList<FileFilter> filters = csvOnly();
    const QString path = co_await Dialogs::saveFile(QStringLiteral("Export Batch"), suggested, filters);
    if (path.isEmpty())
        co_return false;
    if (!id)
        throw SchoolApiException(QStringLiteral("Invalid batch id: ") + json::text(json::find(batch, "id")));
    co_await api->exportPayrollBatch(key, *id, path);
    co_return true;
}

QCoro::Task<bool> importStructuresFile(std::shared_ptr<SchoolApiService> api, QString key)
{
    const auto picked = co_await AuthProvider::pickFilesSafe(importOptions(QStringLiteral("Import Salary Structures (CSV/Excel)")));
    if (!picked || picked->isEmpty())
        co_return false;
    const QString path = picked->first().path;
    co_await api->importPayrollStructures(key, path);
    co_return true;
}

QCoro::Task<bool> exportStructuresFile(std::shared_ptr<SchoolApiService> api, QString key)
{
    const QList<FileFilter> filters = csvOnly();
    const QString path =
        co_await Dialogs::saveFile(QStringLiteral("Export Salary Structures"), QStringLiteral("salary_structures.csv"), filters);
    if (path.isEmpty())
        co_return false;
    co_await api->exportPayrollStructures(key, path);
    co_return true;
}

// The file step, its failure kept back once the part that started it is no longer shown (or the
// screen is gone): that failure is dropped, as a success would be.
QCoro::Task<bool> shownFailure(QPointer<QObject> alive, QCoro::Task<bool> file, std::function<bool()> shown)
{
    std::exception_ptr failure;
    try {
        co_return co_await std::move(file);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || !shown())
        co_return false;
    std::rethrow_exception(failure);
}

} // namespace

QCoro::Task<> PayrollManagementScreenV2::fileAction(QString operation, std::function<QCoro::Task<bool>()> file,
                                                    std::function<bool()> shown, std::function<void()> done,
                                                    QString successText)
{
    auto self = guard(this);
    const auto work = [alive = QPointer<QObject>(this), file, shown] { return shownFailure(alive, file(), shown); };
    const std::optional<bool> chosen = co_await m_fileActions->runFor(operation, work);
    // Cancelled in the picker, failed (shown), already running, or no longer shown.
    if (!self || !chosen || !*chosen || !shown())
        co_return;
    if (done)
        done();
    snack(successText, MessageKind::success);
}

QCoro::Task<> PayrollManagementScreenV2::importBatch()
{
    if (!m_openedId)
        co_return;
    // Shown only while the batch that started it is still open.
    const QString opened = *m_openedId;
    const std::function<bool()> shown = [this, opened] { return m_openedId == opened; };
    const std::function<void()> done = [this] { reloadBatch(); };
    const auto file = [api = m_api, key = token(), batch = m_batch] { return importBatchFile(api, key, batch); };
    QCoro::Task<> action = fileAction(kImportBatch, file, shown, done, QStringLiteral("Imported successfully"));
    co_await std::move(action);
}

QCoro::Task<> PayrollManagementScreenV2::exportBatch()
{
    if (!m_openedId)
        co_return;
    const QString opened = *m_openedId;
    const std::function<bool()> shown = [this, opened] { return m_openedId == opened; };
    const auto file = [api = m_api, key = token(), batch = m_batch] { return exportBatchFile(api, key, batch); };
    QCoro::Task<> action = fileAction(kExportBatch, file, shown, {}, QStringLiteral("Exported successfully"));
    co_await std::move(action);
}

QCoro::Task<> PayrollManagementScreenV2::importStructures(ModalHandle setup)
{
    // Shown only while the part that started it is still shown.
    const bool fromSetup = setup.isValid();
    const std::function<bool()> shown = [this, setup, fromSetup] { return fromSetup ? setup.isOpen() : !m_openedId.has_value(); };
    const std::function<void()> done = [this, setup, fromSetup] {
        if (fromSetup)
            setup.close();
        refresh();
    };
    const auto file = [api = m_api, key = token()] { return importStructuresFile(api, key); };
    QCoro::Task<> action = fileAction(kImportStructures, file, shown, done, QStringLiteral("Imported successfully"));
    co_await std::move(action);
}

QCoro::Task<> PayrollManagementScreenV2::exportStructures(ModalHandle setup)
{
    const bool fromSetup = setup.isValid();
    const std::function<bool()> shown = [this, setup, fromSetup] { return fromSetup ? setup.isOpen() : !m_openedId.has_value(); };
    const auto file = [api = m_api, key = token()] { return exportStructuresFile(api, key); };
    QCoro::Task<> action = fileAction(kExportStructures, file, shown, {}, QStringLiteral("Exported successfully"));
    co_await std::move(action);
}

} // namespace qb
