#include "screens/timetable/class_timetable_grid_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/class_records.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "platform/platform.h"
#include "screens/timetable/timetable_generator_sheet.h"
#include "screens/timetable/timetable_grid.h"
#include "screens/timetable/timetable_parts.h"
#include "screens/timetable/timetable_period_sheet.h"
#include "screens/timetable/timetable_rules.h"
#include "services/api_errors.h"
#include "services/school_api_paths.h"
#include "services/school_api_service.h"
#include "widgets/action_menu.h"
#include "widgets/app_feedback.h"
#include "widgets/choice_sheet.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/save_routine.h"
#include "widgets/server_state.h"
#include "widgets/sheet_parts.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kCalendarIcon = 0xE927;
constexpr char32_t kGridIcon = 0xE979;

const QString kPeriodsPath = QStringLiteral("/timetable/periods");
const QString kEntriesPath = QStringLiteral("/timetable/entries");

// The text of a failure that is worth showing.
void showFailure(std::exception_ptr failure)
{
    AppFeedback::showMessage(failureMessage(failure), MessageKind::failure);
}

using DayLists = std::pair<QStringList, QStringList>; // custom, hidden

// The row tool's store: the class's lists read afresh, the day joining the custom days (unless
// one of them is that day) and leaving the hidden ones; custom stored first, then hidden.
QCoro::Task<> storeAddedDay(qint64 classId, QString day, std::shared_ptr<DayLists> out)
{
    Preferences &prefs = platform::preferences();
    QStringList custom = prefs.stringList(timetable::customDaysKey(classId)).value_or(QStringList{});
    const QStringList hidden =
        timetable::withoutDay(prefs.stringList(timetable::hiddenDaysKey(classId)).value_or(QStringList{}), day);
    if (!timetable::containsDay(custom, day))
        custom << day;
    prefs.setValue(timetable::customDaysKey(classId), custom);
    prefs.setValue(timetable::hiddenDaysKey(classId), hidden);
    *out = {custom, hidden};
    co_return;
}

// The grid's card across the area, as high as the table as far as the area allows; the table
// scrolls inside it along a side that does not fit.
class GridHolder : public QWidget
{
public:
    GridHolder(QFrame *card, TimetableGridView *grid) : m_card(card), m_grid(grid) { card->setParent(this); }

    // The card takes the whole width (the columns widen to fill it) and the table's height, as
    // far as the area allows.
    void place()
    {
        const QSize inner = m_grid->fittedSize((size() - QSize(2, 2)).expandedTo(QSize(0, 0)));
        m_card->setGeometry(0, 0, width(), inner.height() + 2);
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    QFrame *m_card;
    TimetableGridView *m_grid;
};

// The row tool's sheet: the grip, "Add Row", the day name field and the button.
class AddRowSheet : public QFrame
{
public:
    explicit AddRowSheet(QWidget *parent = nullptr) : QFrame(parent)
    {
        setObjectName(QStringLiteral("addRowSheet"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 10, 20, 20);
        column->setSpacing(14);
        addSheetHead(this, QStringLiteral("Add Row"), QStringLiteral("addRow"));
        field = makeInputField(this, QStringLiteral("addRowDayField"), QStringLiteral("Day Name"), QStringLiteral("calendar"));
        column->addWidget(field);
        button = new BusyButton(QStringLiteral("Add Row"), this);
        button->setObjectName(QStringLiteral("addRowButton"));
        button->setIcon(icons::pixmapByName(QStringLiteral("plus"), Palette::onFill.pick(), 18));
        button->setBusyLabel(QStringLiteral("Adding..."));
        column->addWidget(button);
        setFocusProxy(field);
    }

    QLineEdit *field;
    BusyButton *button;
};

} // namespace

struct ClassTimetableGridScreen::Loaded
{
    JsonList classes, periods, entries, subjects, teachers;
};

ClassTimetableGridScreen::ClassTimetableGridScreen(AuthProvider &auth, bool canManage, TimetableFileActions actions,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_auth(&auth)
    , m_api(auth.api())
    , m_canManage(canManage)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("classTimetableScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = new LoadingPage(this);
    layout->addWidget(m_page);

    // While a load runs the whole screen is the progress indicator, app bar included.
    auto *waiting = new QWidget;
    waiting->setObjectName(QStringLiteral("timetableLoading"));
    auto *waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addWidget(new ProgressRing(36, 4), 0, Qt::AlignCenter);
    m_page->setPlaceholder(waiting);
    m_page->setFailurePanel([](const QString &, std::function<void()> retry) -> QWidget * {
        // The panel fills the screen without its app bar, so it carries its own way back.
        auto *holder = new QWidget;
        holder->setObjectName(QStringLiteral("timetableFailureHolder"));
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 24);
        auto *panel = new ServerState(QStringLiteral("Timetable unavailable"), QStringLiteral("Please try again after a moment."),
                                      kCalendarIcon, std::move(retry), QStringLiteral("Retry"));
        panel->setObjectName(QStringLiteral("timetableFailure"));
        column->addWidget(panel, 1);
        auto *back = new QPushButton(QStringLiteral("Back"), holder);
        back->setObjectName(QStringLiteral("timetableFailureBack"));
        back->setProperty("variant", QStringLiteral("text"));
        QObject::connect(back, &QPushButton::clicked, holder, [] {
            if (Navigator *navigator = Navigator::instance())
                navigator->pop();
        });
        column->addWidget(back, 0, Qt::AlignHCenter);
        return holder;
    });
    // Refresh (button and F5) loads everything again with the whole screen waiting, as every
    // other reload of this screen does.
    m_page->refreshAction()->setShortcuts({});
    buildChrome();
    m_page->setLoad<Loaded>(
        [this] { return fetch(m_api, m_auth ? m_auth->accessToken().value_or(QString()) : QString(), m_canManage); },
        [this](Loaded &data) { return show(data); });
    m_page->load();
}

ClassTimetableGridScreen::~ClassTimetableGridScreen() = default;

void ClassTimetableGridScreen::buildChrome()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("timetableContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = makeTopBar(content, QStringLiteral("Class Timetable"), true);
    popOnBack(m_bar, this);
    m_refresh = new QAction(QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("refresh"));
    m_refresh->setShortcut(QKeySequence(Qt::Key_F5));
    m_refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_refresh);
    connect(m_refresh, &QAction::triggered, this, &ClassTimetableGridScreen::refresh);
    m_bar->addAction(m_refresh, QStringLiteral("refresh-cw"));
    m_save = new QAction(QStringLiteral("Save timetable"), this);
    m_save->setObjectName(QStringLiteral("saveTimetable"));
    connect(m_save, &QAction::triggered, this, &ClassTimetableGridScreen::saveTimetableContent);
    m_saveButton = m_bar->addAction(m_save, QStringLiteral("save"));
    auto *menu = new QAction(QStringLiteral("More timetable options"), this);
    menu->setObjectName(QStringLiteral("timetableMenu"));
    connect(menu, &QAction::triggered, this, &ClassTimetableGridScreen::openMenu);
    m_menuButton = m_bar->addAction(menu, QStringLiteral("more-vertical"));
    column->addWidget(m_bar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 14, 16, 16);
    body->setSpacing(14);

    auto *summary = new QFrame(content);
    summary->setObjectName(QStringLiteral("timetableSummary"));
    summary->setProperty("card", true);
    auto *summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(14, 14, 14, 14);
    summaryColumn->setSpacing(12);
    auto *classRow = new QHBoxLayout;
    classRow->setSpacing(10);
    m_classField = new TimetablePickerTile(QStringLiteral("timetableClassField"), QStringLiteral("Class"),
                                           QStringLiteral("layers"), summary);
    m_classField->setOnTap([this] { launch(selectClass(), QStringLiteral("timetable class choice")); });
    classRow->addWidget(m_classField, 1);
    m_periodsPill = new TimetableMetricPill(QStringLiteral("timetablePeriods"), QStringLiteral("clock"), QStringLiteral("Periods"), summary);
    m_filledPill = new TimetableMetricPill(QStringLiteral("timetableFilled"), QStringLiteral("check-circle"), QStringLiteral("Filled"), summary);
    classRow->addWidget(m_periodsPill);
    classRow->addWidget(m_filledPill);
    summaryColumn->addLayout(classRow);
    m_tools = new QWidget(summary);
    auto *tools = new QHBoxLayout(m_tools);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(10);
    QPushButton *rowTool = makeTimetableToolButton(m_tools, QStringLiteral("timetableRowTool"), QStringLiteral("plus"), QStringLiteral("Row"));
    connect(rowTool, &QPushButton::clicked, this, [this] { launch(addTimetableDay(), QStringLiteral("timetable row")); });
    QPushButton *columnTool = makeTimetableToolButton(m_tools, QStringLiteral("timetableColumnTool"), QStringLiteral("columns"), QStringLiteral("Column"));
    connect(columnTool, &QPushButton::clicked, this, [this] { launch(addPeriodColumn(), QStringLiteral("timetable column")); });
    tools->addWidget(rowTool, 1);
    tools->addWidget(columnTool, 1);
    summaryColumn->addWidget(m_tools);
    body->addWidget(summary);

    m_gridArea = new QStackedWidget(content);
    m_gridArea->setObjectName(QStringLiteral("timetableGridArea"));
    showNoPeriodsPanel();
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("timetableGridCard"));
    card->setProperty("card", true);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(1, 1, 1, 1);
    m_model = new TimetableGridModel(this);
    m_grid = new TimetableGridView(card);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setModel(m_model);
    cardLayout->addWidget(m_grid);
    auto *gridHolder = new GridHolder(card, m_grid);
    m_gridArea->addWidget(gridHolder);
    connect(m_model, &QAbstractItemModel::modelReset, gridHolder, &GridHolder::place);
    connect(m_grid, &TimetableGridView::periodClicked, this, [this](int column) {
        if (column >= 0 && size_t(column) < m_model->periods().size())
            editPeriod(m_model->periods()[size_t(column)]);
    });
    connect(m_grid, &TimetableGridView::cellClicked, this, [this](int row, int column) {
        if (row >= 0 && row < m_model->days().size() && column >= 0 && size_t(column) < m_model->periods().size())
            editCell(m_model->days().at(row), m_model->periods()[size_t(column)]);
    });
    connect(m_grid, &TimetableGridView::dayClicked, this, [this](int row) {
        if (row >= 0 && row < m_model->days().size())
            launch(deleteTimetableDay(m_model->days().at(row)), QStringLiteral("timetable row deletion"));
    });
    body->addWidget(m_gridArea, 1);
    column->addLayout(body, 1);
    m_page->setContent(content);
}

QCoro::Task<ClassTimetableGridScreen::Loaded> ClassTimetableGridScreen::fetch(std::shared_ptr<SchoolApiService> api,
                                                                             QString token, bool manager)
{
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    // The three lists are asked for together; the load waits for all of them.
    auto classes = api->getContentClasses(token);
    auto periods = api->getFeatureList(token, kPeriodsPath);
    auto entries = api->getFeatureList(token, kEntriesPath);
    Loaded data;
    std::exception_ptr failure;
    const auto take = [&failure](std::exception_ptr error) {
        if (!failure)
            failure = error;
    };
    try { data.classes = co_await std::move(classes); } catch (...) { take(std::current_exception()); }
    try { data.periods = co_await std::move(periods); } catch (...) { take(std::current_exception()); }
    try { data.entries = co_await std::move(entries); } catch (...) { take(std::current_exception()); }
    if (failure)
        std::rethrow_exception(failure);
    timetable::sortPeriods(data.periods);
    if (manager) {
        // The cell editor's lists; without them the grid still shows.
        auto subjects = api->getSubjects(token);
        auto teachers = api->getAdminUsers(token, QStringLiteral("teacher"));
        bool ok = true;
        try { data.subjects = co_await std::move(subjects); } catch (...) { ok = false; }
        try { data.teachers = co_await std::move(teachers); } catch (...) { ok = false; }
        if (!ok) {
            data.subjects.clear();
            data.teachers.clear();
        }
    }
    co_return data;
}

bool ClassTimetableGridScreen::show(Loaded &data)
{
    m_classes = std::move(data.classes);
    m_periods = std::move(data.periods);
    m_entries = std::move(data.entries);
    m_subjects = std::move(data.subjects);
    m_teachers = std::move(data.teachers);
    if (!m_selectedClassId) {
        const AppUser *user = m_auth && m_auth->user() ? &*m_auth->user() : nullptr;
        m_selectedClassId = timetable::initialClassId(m_classes, m_periods, m_entries, user);
    }
    std::tie(m_customDays, m_hiddenDays) = readDayLists(m_selectedClassId);
    redraw();
    return true;
}

std::pair<QStringList, QStringList> ClassTimetableGridScreen::readDayLists(std::optional<qint64> classId)
{
    if (!classId)
        return {};
    try {
        Preferences &prefs = platform::preferences();
        QStringList custom = prefs.stringList(timetable::customDaysKey(*classId)).value_or(QStringList{});
        QStringList hidden = prefs.stringList(timetable::hiddenDaysKey(*classId)).value_or(QStringList{});
        return {std::move(custom), std::move(hidden)};
    } catch (...) {
        showFailure(std::current_exception());
        return {};
    }
}

QStringList ClassTimetableGridScreen::timetableDays() const
{
    return timetable::timetableDays(m_customDays, m_hiddenDays, m_entries, m_selectedClassId);
}

// The panel of a class without periods says what the user can do: a manager sets the periods
// up from it; everyone else can only look again.
void ClassTimetableGridScreen::showNoPeriodsPanel()
{
    if (m_noPeriods && m_noPeriodsForManager == m_canManage)
        return;
    const bool wasShown = m_noPeriods && m_gridArea->currentWidget() == m_noPeriods;
    delete m_noPeriods;
    m_noPeriodsForManager = m_canManage;
    if (m_canManage) {
        m_noPeriods = new ServerState(QStringLiteral("No periods yet"),
                                      QStringLiteral("Set up periods from the school's start time, end time and number of periods."),
                                      kGridIcon, [this] { setupPeriods(); }, QStringLiteral("Setup periods"));
    } else {
        m_noPeriods = new ServerState(QStringLiteral("No periods yet"),
                                      QStringLiteral("This class's timetable has not been set up yet. Please check again later."),
                                      kGridIcon, [this] { refresh(); }, QStringLiteral("Refresh"));
    }
    m_noPeriods->setObjectName(QStringLiteral("timetableNoPeriods"));
    m_gridArea->insertWidget(0, m_noPeriods);
    if (wasShown)
        m_gridArea->setCurrentIndex(0);
}

void ClassTimetableGridScreen::redraw()
{
    showNoPeriodsPanel();
    m_saveButton->setVisible(m_canManage);
    m_tools->setVisible(m_canManage);
    m_classField->setValue(timetable::classLabelById(m_classes, m_selectedClassId));
    std::vector<Json> columns = timetable::visiblePeriods(m_periods, m_selectedClassId);
    m_periodsPill->setValue(QString::number(columns.size()));
    m_filledPill->setValue(QString::number(timetable::filledCount(m_entries, m_selectedClassId)));
    const bool empty = columns.empty();
    m_grid->setManaging(m_canManage);
    m_model->setGrid(timetableDays(), std::move(columns), m_entries, m_selectedClassId);
    m_gridArea->setCurrentIndex(empty ? 0 : 1);
}

void ClassTimetableGridScreen::setCanManage(bool canManage)
{
    if (canManage == m_canManage)
        return;
    m_canManage = canManage;
    redraw();
}

void ClassTimetableGridScreen::refresh()
{
    if (m_page->isLoading())
        return;
    m_page->load();
}

void ClassTimetableGridScreen::openMenu()
{
    auto *menu = new ActionMenu(this);
    menu->setObjectName(QStringLiteral("timetableOptionsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto item = [&](const QString &value, const QString &icon, const QString &text, std::function<void()> run) {
        QAction *action = menu->addIconAction(icon, text);
        action->setObjectName(QStringLiteral("timetableMenu_") + value);
        action->setData(value);
        connect(action, &QAction::triggered, this, std::move(run));
    };
    if (m_canManage) {
        item(QStringLiteral("setup"), QStringLiteral("grid"), QStringLiteral("Setup periods"), [this] { setupPeriods(); });
        item(QStringLiteral("quick_rows"), QStringLiteral("list"), QStringLiteral("Quick rows"),
             [this] { launch(openQuickRowsEditor(), QStringLiteral("quick rows")); });
    }
    item(QStringLiteral("share"), QStringLiteral("share-2"), QStringLiteral("Share timetable JPG"), [this] {
        if (!m_sharingImage)
            launch(shareTimetableImage(), QStringLiteral("timetable picture"));
    });
    if (m_canManage) {
        item(QStringLiteral("import"), QStringLiteral("upload"), QStringLiteral("Import timetable"), [this] {
            if (m_actions.onImport)
                m_actions.onImport([self = QPointer<ClassTimetableGridScreen>(this)] {
                    if (self)
                        self->refresh();
                });
        });
        item(QStringLiteral("export"), QStringLiteral("download"), QStringLiteral("Export timetable"), [this] {
            if (m_actions.onExport)
                m_actions.onExport();
        });
        item(QStringLiteral("info"), QStringLiteral("info"), QStringLiteral("Import info"), [this] {
            if (m_actions.onShowImportInfo)
                m_actions.onShowImportInfo();
        });
    }
    menu->popup(m_menuButton->mapToGlobal(QPoint(m_menuButton->width() - menu->sizeHint().width(), m_menuButton->height())));
}

void ClassTimetableGridScreen::saveTimetableContent()
{
    if (!m_canManage)
        return;
    if (!m_selectedClassId || timetable::visiblePeriods(m_periods, m_selectedClassId).empty()) {
        AppFeedback::showMessage(QStringLiteral("Create timetable before saving"), MessageKind::refusal);
        return;
    }
    // Cells, rows and columns are saved as they are edited: this reloads and confirms.
    refresh();
    AppFeedback::showMessage(QStringLiteral("Timetable content saved"), MessageKind::success);
}

QCoro::Task<bool> ClassTimetableGridScreen::confirmTimetableDelete(const QString &message, const QString &title)
{
    co_return co_await Dialogs::confirm(title, message, QStringLiteral("Delete"), QStringLiteral("Cancel"), true);
}

QCoro::Task<bool> ClassTimetableGridScreen::selectClass()
{
    if (m_choosingClass)
        co_return false;
    auto alive = guard(this);
    m_choosingClass = true;
    std::vector<ChoiceOption> options;
    for (const Json &row : m_classes) {
        if (const auto id = classRecord::id(row))
            options.push_back({QVariant::fromValue(*id), classRecord::label(row)});
    }
    ChoiceSheetSetup setup;
    setup.searchHint = QStringLiteral("Select Class");
    setup.namePrefix = QStringLiteral("timetableClass");
    const QVariant current = m_selectedClassId ? QVariant::fromValue(*m_selectedClassId) : QVariant();
    const std::optional<QVariant> chosen = co_await pickChoice(std::move(options), current, std::move(setup));
    if (!alive)
        co_return false;
    m_choosingClass = false;
    if (!chosen)
        co_return false;
    const qint64 id = chosen->toLongLong();
    std::tie(m_customDays, m_hiddenDays) = readDayLists(id);
    m_selectedClassId = id;
    redraw();
    co_return true;
}

QCoro::Task<Navigator *> ClassTimetableGridScreen::toolReady(ModalHandle open)
{
    if (!m_canManage || open.isOpen())
        co_return nullptr;
    if (!m_selectedClassId) {
        if (m_choosingForTool)
            co_return nullptr;
        auto alive = guard(this);
        m_choosingForTool = true;
        co_await selectClass();
        if (!alive)
            co_return nullptr;
        m_choosingForTool = false;
        if (!m_selectedClassId)
            co_return nullptr;
    }
    co_return Navigator::instance();
}

ModalHandle ClassTimetableGridScreen::openToolSheet(Navigator *navigator, QWidget *sheet, const QString &scrimName, QWidget *focus)
{
    ModalOptions modal;
    modal.objectName = scrimName;
    const ModalHandle handle = navigator->overlay()->openSheet(sheet, modal);
    focus->setFocus();
    return handle;
}

QCoro::Task<> ClassTimetableGridScreen::addTimetableDay()
{
    auto alive = guard(this);
    Navigator *navigator = co_await toolReady(m_rowSheet);
    if (!alive || !navigator)
        co_return;
    auto *sheet = new AddRowSheet;
    auto *saving = new SaveRoutine(sheet);
    saving->lock({sheet->field});
    saving->setButton(sheet->button);
    m_rowSheet = openToolSheet(navigator, sheet, QStringLiteral("addRowScrim"), sheet->field);
    const ModalHandle handle = m_rowSheet;

    const auto press = [self = QPointer<ClassTimetableGridScreen>(this), sheet, saving, handle] {
        if (!self)
            return;
        const QString name = sheet->field->text().trimmed();
        if (!self->m_selectedClassId || name.isEmpty() || saving->isRunning())
            return;
        if (timetable::containsDay(self->timetableDays(), name)) {
            AppFeedback::showMessage(QStringLiteral("This row already exists"), MessageKind::refusal);
            return;
        }
        const qint64 classId = *self->m_selectedClassId;
        launch([](QPointer<ClassTimetableGridScreen> screen, SaveRoutine *routine, ModalHandle sheetHandle, qint64 id,
                  QString day) -> QCoro::Task<> {
            auto lists = std::make_shared<DayLists>();
            const auto work = [id, day, lists] { return storeAddedDay(id, day, lists); };
            QPointer<SaveRoutine> routineAlive(routine);
            const bool stored = co_await routine->run(work);
            if (!stored || !screen || !routineAlive || !sheetHandle.isOpen())
                co_return;
            if (screen->m_selectedClassId == id) {
                std::tie(screen->m_customDays, screen->m_hiddenDays) = *lists;
                screen->redraw();
            }
            sheetHandle.close();
        }(self, saving, handle, classId, name),
               QStringLiteral("add timetable row"));
    };
    connect(sheet->button, &QPushButton::clicked, sheet, press);
    connect(sheet->field, &QLineEdit::returnPressed, sheet, press);
}

QCoro::Task<> ClassTimetableGridScreen::deleteTimetableDay(QString day)
{
    if (!m_canManage || !m_selectedClassId || m_deletingRow)
        co_return;
    auto alive = guard(this);
    m_deletingRow = true;
    const QString message = QStringLiteral("Delete ") + day
                            + QStringLiteral(" row and remove all timetable entries saved under this day?");
    const bool confirmed = co_await confirmTimetableDelete(message, QStringLiteral("Delete Row"));
    if (!alive)
        co_return;
    m_deletingRow = false;
    const QString token = m_auth ? m_auth->accessToken().value_or(QString()) : QString();
    if (!confirmed || token.isEmpty() || !m_selectedClassId)
        co_return;
    const qint64 classId = *m_selectedClassId;
    QStringList ids;
    for (const Json &entry : m_entries) {
        if (json::nullableInt(json::find(entry, "class_id")) == classId && json::text(json::find(entry, "weekday")) == day) {
            const QString id = json::text(json::find(entry, "id"));
            if (!id.isEmpty())
                ids << id;
        }
    }
    m_deletingRow = true;
    std::shared_ptr<SchoolApiService> service = m_api;
    try {
        // One at a time, in list order; a failure ends the deletion there.
        for (const QString &id : ids)
            co_await service->deleteFeatureItem(token, kEntriesPath + QLatin1Char('/') + api::seg(id));
    } catch (...) {
        if (alive) {
            m_deletingRow = false;
            showFailure(std::current_exception());
        }
        co_return;
    }
    if (!alive)
        co_return;
    m_deletingRow = false;
    QStringList custom, hidden;
    try {
        Preferences &prefs = platform::preferences();
        custom = timetable::withoutDay(prefs.stringList(timetable::customDaysKey(classId)).value_or(QStringList{}), day);
        hidden = prefs.stringList(timetable::hiddenDaysKey(classId)).value_or(QStringList{});
        if (timetable::isStandardDay(day) && !timetable::containsDay(hidden, day))
            hidden << day;
        prefs.setValue(timetable::customDaysKey(classId), custom);
        prefs.setValue(timetable::hiddenDaysKey(classId), hidden);
    } catch (...) {
        showFailure(std::current_exception());
        co_return;
    }
    if (m_selectedClassId == classId) {
        m_customDays = custom;
        m_hiddenDays = hidden;
    }
    std::erase_if(m_entries, [&](const Json &entry) {
        return json::nullableInt(json::find(entry, "class_id")) == classId && json::text(json::find(entry, "weekday")) == day;
    });
    redraw();
    refresh();
}

} // namespace qb

namespace qb {

namespace {

// The reply's keys laid over the record sent.
Json overlaid(Json record, const Json &reply)
{
    if (reply.is_object()) {
        for (auto it = reply.begin(); it != reply.end(); ++it)
            record[it.key()] = it.value();
    }
    return record;
}

QString idText(const Json &record)
{
    return json::text(json::find(record, "id"));
}

// Creates or updates a period; the reply's record goes to out.
QCoro::Task<> sendPeriod(std::shared_ptr<SchoolApiService> api, QString token, QString path, Json body, bool creating,
                         std::shared_ptr<Json> out)
{
    if (creating)
        *out = co_await api->createFeatureItem(token, path, body);
    else
        *out = co_await api->updateFeatureItem(token, path, body);
}

} // namespace

QCoro::Task<> ClassTimetableGridScreen::addPeriodColumn()
{
    auto alive = guard(this);
    Navigator *navigator = co_await toolReady(m_periodSheet);
    if (!alive || !navigator)
        co_return;
    const timetable::ColumnProposal proposal = timetable::proposeColumn(timetable::visiblePeriods(m_periods, m_selectedClassId));
    auto *sheet = new TimetablePeriodSheet(TimetablePeriodSheet::Mode::add, proposal.name, proposal.start, proposal.end);
    sheet->setProperty("sortOrder", proposal.sortOrder);
    auto *saving = new SaveRoutine(sheet);
    saving->lock({sheet->nameField(), sheet->startField(), sheet->endField()});
    saving->setButton(sheet->saveButton());
    m_periodSheet = openToolSheet(navigator, sheet, QStringLiteral("periodScrim"), sheet->nameField());
    const ModalHandle handle = m_periodSheet;
    connect(sheet->saveButton(), &QPushButton::clicked, sheet,
            [self = QPointer<ClassTimetableGridScreen>(this), sheet, saving, handle] {
                if (self)
                    self->savePeriod(sheet, saving, handle, std::nullopt);
            });
}

void ClassTimetableGridScreen::editPeriod(Json period)
{
    Navigator *navigator = Navigator::instance();
    if (!m_canManage || !navigator || m_periodSheet.isOpen())
        return;
    const Json *name = json::find(period, "name");
    auto *sheet = new TimetablePeriodSheet(TimetablePeriodSheet::Mode::edit, json::isNone(name) ? QString() : json::text(name),
                                           timetable::timeKey(json::find(period, "start_time")),
                                           timetable::timeKey(json::find(period, "end_time")));
    auto *saving = new SaveRoutine(sheet);
    saving->lock({sheet->nameField(), sheet->startField(), sheet->endField(), sheet->deleteButton()});
    saving->setButton(sheet->saveButton());
    m_periodSheet = openToolSheet(navigator, sheet, QStringLiteral("periodScrim"), sheet->nameField());
    const ModalHandle handle = m_periodSheet;
    const QPointer<ClassTimetableGridScreen> self(this);
    connect(sheet->saveButton(), &QPushButton::clicked, sheet, [self, sheet, saving, handle, period] {
        if (self)
            self->savePeriod(sheet, saving, handle, period);
    });
    connect(sheet->deleteButton(), &QPushButton::clicked, sheet, [self, handle, period] {
        if (self)
            launch(self->deletePeriodColumn(handle, period), QStringLiteral("timetable column deletion"));
    });
}

void ClassTimetableGridScreen::savePeriod(TimetablePeriodSheet *sheet, SaveRoutine *saving, ModalHandle handle,
                                          std::optional<Json> period)
{
    const QString token = m_auth ? m_auth->accessToken().value_or(QString()) : QString();
    const QString name = sheet->nameField()->text().trimmed();
    if (saving->isRunning() || token.isEmpty() || name.isEmpty())
        return;
    Json body;
    QString path = kPeriodsPath;
    if (!period) {
        if (!m_selectedClassId)
            return;
        const Json *klass = nullptr;
        for (const Json &row : m_classes) {
            if (classRecord::id(row) == m_selectedClassId) {
                klass = &row;
                break;
            }
        }
        if (!klass)
            return;
        const auto times = timetable::validTimes(sheet->startField()->text().trimmed(), sheet->endField()->text().trimmed());
        if (!times) {
            AppFeedback::showMessage(QStringLiteral("Enter valid start/end time"), MessageKind::refusal);
            return;
        }
        body = Json::object();
        body["name"] = ss(name);
        body["start_time"] = ss(timetable::minutesToTime(times->first));
        body["end_time"] = ss(timetable::minutesToTime(times->second));
        body["sort_order"] = sheet->property("sortOrder").toInt();
        body["class_id"] = *m_selectedClassId;
        body["class_name"] = ss(classRecord::label(*klass));
    } else {
        const QString id = idText(*period);
        if (id.isEmpty())
            return;
        // The edit checks its times as the Column tool does, so a column stays reachable.
        const auto times = timetable::validTimes(sheet->startField()->text().trimmed(), sheet->endField()->text().trimmed());
        if (!times) {
            AppFeedback::showMessage(QStringLiteral("Enter valid start/end time"), MessageKind::refusal);
            return;
        }
        body = *period;
        body["name"] = ss(name);
        body["start_time"] = ss(timetable::minutesToTime(times->first));
        body["end_time"] = ss(timetable::minutesToTime(times->second));
        path = kPeriodsPath + QLatin1Char('/') + api::seg(id);
    }
    launch([](QPointer<ClassTimetableGridScreen> screen, std::shared_ptr<SchoolApiService> api, SaveRoutine *routine,
              ModalHandle sheetHandle, QString token, QString path, Json body, bool creating) -> QCoro::Task<> {
        auto reply = std::make_shared<Json>();
        const auto work = [api, token, path, body, creating, reply] { return sendPeriod(api, token, path, body, creating, reply); };
        QPointer<SaveRoutine> routineAlive(routine);
        const bool saved = co_await routine->run(work);
        // A sheet closed meanwhile leaves the lists alone and starts no reload.
        if (!saved || !screen || !routineAlive || !sheetHandle.isOpen())
            co_return;
        if (creating) {
            screen->m_periods.push_back(overlaid(body, *reply));
        } else {
            const QString id = idText(body);
            for (Json &stored : screen->m_periods) {
                if (idText(stored) == id) {
                    Json updated = overlaid(stored, *reply);
                    for (const char *key : {"name", "start_time", "end_time"})
                        updated[key] = body[key];
                    stored = std::move(updated);
                }
            }
        }
        timetable::sortPeriods(screen->m_periods);
        screen->redraw();
        sheetHandle.close();
        screen->refresh();
    }(QPointer<ClassTimetableGridScreen>(this), m_api, saving, handle, token, path, std::move(body), !period),
           QStringLiteral("save timetable column"));
}

QCoro::Task<> ClassTimetableGridScreen::deletePeriodColumn(ModalHandle sheet, Json period)
{
    if (!m_canManage || !m_selectedClassId || m_deletingColumn)
        co_return;
    auto alive = guard(this);
    m_deletingColumn = true;
    const Json *name = json::find(period, "name");
    const QString label = json::isNone(name) ? QStringLiteral("this period") : json::text(name);
    const QString message = QStringLiteral("Delete ") + label + QStringLiteral(" column and remove entries saved under this period?");
    const bool confirmed = co_await confirmTimetableDelete(message, QStringLiteral("Delete Column"));
    if (!alive)
        co_return;
    m_deletingColumn = false;
    const QString token = m_auth ? m_auth->accessToken().value_or(QString()) : QString();
    const QString id = idText(period);
    if (!confirmed || token.isEmpty() || !m_selectedClassId || id.isEmpty())
        co_return;
    const qint64 classId = *m_selectedClassId;
    const QString start = timetable::timeKey(json::find(period, "start_time"));
    const QString end = timetable::timeKey(json::find(period, "end_time"));
    const auto atTheseTimes = [&](const Json &entry) {
        return json::nullableInt(json::find(entry, "class_id")) == classId && timetable::timeKey(json::find(entry, "start_time")) == start
               && timetable::timeKey(json::find(entry, "end_time")) == end;
    };
    QStringList entryIds;
    for (const Json &entry : m_entries) {
        if (atTheseTimes(entry) && !idText(entry).isEmpty())
            entryIds << idText(entry);
    }
    m_deletingColumn = true;
    std::shared_ptr<SchoolApiService> service = m_api;
    try {
        // The column's entries on every day, one at a time, then the column itself.
        for (const QString &entryId : entryIds)
            co_await service->deleteFeatureItem(token, kEntriesPath + QLatin1Char('/') + api::seg(entryId));
        co_await service->deleteFeatureItem(token, kPeriodsPath + QLatin1Char('/') + api::seg(id));
    } catch (...) {
        if (alive) {
            m_deletingColumn = false;
            showFailure(std::current_exception());
        }
        co_return;
    }
    if (!alive)
        co_return;
    m_deletingColumn = false;
    if (!sheet.isOpen())
        co_return;
    sheet.close();
    std::erase_if(m_periods, [&](const Json &p) { return idText(p) == id; });
    std::erase_if(m_entries, atTheseTimes);
    redraw();
    refresh();
}

} // namespace qb

namespace qb {

namespace {

// The generator's requests, one after another: the class's stored period of each sort order
// updated in place (the first of a sort order), a new one created otherwise, then the stored
// periods beyond the count deleted; then the class's hidden days cleared. The stored records
// go to out, in period order.
QCoro::Task<> generatePeriods(std::shared_ptr<SchoolApiService> api, QString token, qint64 classId, QString classLabel,
                              std::vector<std::pair<int, int>> spans, QStringList names, std::vector<Json> stored,
                              std::shared_ptr<std::vector<Json>> out)
{
    for (size_t i = 0; i < spans.size(); ++i) {
        const qint64 order = qint64(i) + 1;
        const QString name = i < size_t(names.size()) && !names.at(qsizetype(i)).isEmpty()
                                 ? names.at(qsizetype(i))
                                 : QStringLiteral("Period ") + QString::number(order);
        Json body = Json::object();
        body["name"] = ss(name);
        body["start_time"] = ss(timetable::minutesToTime(spans[i].first));
        body["end_time"] = ss(timetable::minutesToTime(spans[i].second));
        body["sort_order"] = order;
        body["class_id"] = classId;
        body["class_name"] = ss(classLabel);
        const auto existing = std::find_if(stored.begin(), stored.end(),
                                           [order](const Json &p) { return timetable::sortOrderOf(p) == order; });
        if (existing != stored.end()) {
            const Json sent = overlaid(*existing, body);
            const Json reply = co_await api->updateFeatureItem(token, kPeriodsPath + QLatin1Char('/') + api::seg(idText(*existing)), sent);
            out->push_back(overlaid(sent, reply));
        } else {
            const Json reply = co_await api->createFeatureItem(token, kPeriodsPath, body);
            out->push_back(overlaid(body, reply));
        }
    }
    for (const Json &period : stored) {
        const QString id = idText(period);
        if (timetable::sortOrderOf(period) > qint64(spans.size()) && !id.isEmpty())
            co_await api->deleteFeatureItem(token, kPeriodsPath + QLatin1Char('/') + api::seg(id));
    }
    // Every day hidden for the class shows again.
    platform::preferences().setValue(timetable::hiddenDaysKey(classId), QStringList{});
}

} // namespace

void ClassTimetableGridScreen::setupPeriods()
{
    Navigator *navigator = Navigator::instance();
    if (!m_canManage || !navigator || m_generatorSheet.isOpen())
        return;
    auto *sheet = new TimetableGeneratorSheet;
    auto chosen = std::make_shared<std::optional<qint64>>(m_selectedClassId);
    sheet->classField()->setValue(timetable::classLabelById(m_classes, *chosen));
    auto *saving = new SaveRoutine(sheet);
    saving->lockChildrenOf(sheet);
    saving->setButton(sheet->createButton());
    m_generatorSheet = openToolSheet(navigator, sheet, QStringLiteral("generatorScrim"), sheet->startField());
    const ModalHandle handle = m_generatorSheet;
    const QPointer<ClassTimetableGridScreen> self(this);
    sheet->classField()->setOnTap([self, sheet, chosen, saving] {
        if (!self || saving->isRunning())
            return;
        std::vector<ChoiceOption> options;
        for (const Json &row : self->m_classes) {
            if (const auto id = classRecord::id(row))
                options.push_back({QVariant::fromValue(*id), classRecord::label(row)});
        }
        ChoiceSheetSetup setup;
        setup.searchHint = QStringLiteral("Select Class");
        setup.namePrefix = QStringLiteral("generatorClass");
        const QVariant current = *chosen ? QVariant::fromValue(**chosen) : QVariant();
        launch([](QPointer<ClassTimetableGridScreen> screen, QPointer<TimetableGeneratorSheet> sheetAlive,
                  std::shared_ptr<std::optional<qint64>> choice, std::vector<ChoiceOption> offered, QVariant marked,
                  ChoiceSheetSetup how) -> QCoro::Task<> {
            const std::optional<QVariant> picked = co_await pickChoice(std::move(offered), std::move(marked), std::move(how));
            if (!picked || !screen || !sheetAlive)
                co_return;
            *choice = picked->toLongLong();
            sheetAlive->classField()->setValue(timetable::classLabelById(screen->m_classes, *choice));
        }(self, sheet, chosen, std::move(options), current, std::move(setup)),
               QStringLiteral("generator class"));
    });
    connect(sheet->createButton(), &QPushButton::clicked, sheet, [self, sheet, saving, handle, chosen] {
        if (self)
            self->createPeriodTable(sheet, saving, handle, chosen);
    });
}

void ClassTimetableGridScreen::createPeriodTable(TimetableGeneratorSheet *sheet, SaveRoutine *saving, ModalHandle handle,
                                                 std::shared_ptr<std::optional<qint64>> chosen)
{
    if (saving->isRunning())
        return;
    const QString start = sheet->startField()->text();
    const QString end = sheet->endField()->text();
    if (const auto problem = timetable::createTableProblem(chosen->has_value(), start, end, sheet->totalField()->text())) {
        AppFeedback::showMessage(*problem, MessageKind::refusal);
        return;
    }
    // Without a token nothing is sent and nothing of the screen changes.
    const QString token = m_auth ? m_auth->accessToken().value_or(QString()) : QString();
    if (token.isEmpty())
        return;
    const qint64 classId = **chosen;
    const auto times = timetable::validTimes(start, end);
    const int count = sheet->totalField()->text().trimmed().toInt();
    std::vector<Json> stored;
    for (const Json &period : m_periods) {
        if (json::nullableInt(json::find(period, "class_id")) == classId)
            stored.push_back(period);
    }
    launch([](QPointer<ClassTimetableGridScreen> screen, std::shared_ptr<SchoolApiService> api, SaveRoutine *routine,
              ModalHandle sheetHandle, QString token, qint64 id, QString label, std::vector<std::pair<int, int>> spans,
              QStringList names, std::vector<Json> classPeriods) -> QCoro::Task<> {
        auto made = std::make_shared<std::vector<Json>>();
        const auto work = [api, token, id, label, spans, names, classPeriods, made] {
            return generatePeriods(api, token, id, label, spans, names, classPeriods, made);
        };
        QPointer<SaveRoutine> routineAlive(routine);
        const bool saved = co_await routine->run(work);
        if (!saved || !screen || !routineAlive || !sheetHandle.isOpen())
            co_return;
        // The grid switches to the generated class, its hidden days cleared.
        std::vector<Json> periods;
        for (const Json &period : screen->m_periods) {
            if (json::nullableInt(json::find(period, "class_id")) != id)
                periods.push_back(period);
        }
        for (const Json &period : *made)
            periods.push_back(period);
        timetable::sortPeriods(periods);
        screen->m_periods = std::move(periods);
        if (screen->m_selectedClassId != id)
            screen->m_customDays = screen->readDayLists(id).first;
        screen->m_selectedClassId = id;
        screen->m_hiddenDays.clear();
        screen->redraw();
        sheetHandle.close();
        screen->refresh();
    }(QPointer<ClassTimetableGridScreen>(this), m_api, saving, handle, token, classId,
           timetable::classLabelById(m_classes, classId), timetable::periodSlots(times->first, times->second, count),
           sheet->names(), std::move(stored)),
           QStringLiteral("create period table"));
}

} // namespace qb
