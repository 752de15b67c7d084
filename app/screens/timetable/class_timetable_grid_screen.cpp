#include "screens/timetable/class_timetable_grid_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/class_records.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "platform/platform.h"
#include "screens/timetable/timetable_grid.h"
#include "screens/timetable/timetable_parts.h"
#include "screens/timetable/timetable_rules.h"
#include "screens/unavailable_screen.h"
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
    AppFeedback::showMessage(failureMessage(failure), true);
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

// The grid's card at the table's natural size, as far as the area allows; the table scrolls
// inside it along a side that does not fit.
class GridHolder : public QWidget
{
public:
    GridHolder(QFrame *card, TimetableGridView *grid) : m_card(card), m_grid(grid) { card->setParent(this); }

    void place()
    {
        const QSize inner = m_grid->fittedSize((size() - QSize(2, 2)).expandedTo(QSize(0, 0)));
        m_card->setGeometry(0, 0, inner.width() + 2, inner.height() + 2);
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
    , m_api(std::make_shared<SchoolApiService>())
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
        auto *panel = new ServerState(QStringLiteral("Timetable unavailable"), QStringLiteral("Please try again after a moment."),
                                      kCalendarIcon, std::move(retry), QStringLiteral("Retry"));
        panel->setObjectName(QStringLiteral("timetableFailure"));
        return panel;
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
    connect(m_bar, &TopBar::backRequested, this, [] {
        if (Navigator *navigator = Navigator::instance())
            navigator->pop();
    });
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
    connect(columnTool, &QPushButton::clicked, this, [this] { notAvailable(QStringLiteral("Column")); });
    tools->addWidget(rowTool, 1);
    tools->addWidget(columnTool, 1);
    summaryColumn->addWidget(m_tools);
    body->addWidget(summary);

    m_gridArea = new QStackedWidget(content);
    m_gridArea->setObjectName(QStringLiteral("timetableGridArea"));
    m_noPeriods = new ServerState(QStringLiteral("No periods yet"),
                                  QStringLiteral("Tap the grid button to create periods from school start time, end time, and total periods."),
                                  kGridIcon, [this] {
                                      if (m_canManage)
                                          notAvailable(QStringLiteral("Setup periods"));
                                      else
                                          refresh();
                                  }, QStringLiteral("Retry"));
    m_noPeriods->setObjectName(QStringLiteral("timetableNoPeriods"));
    m_gridArea->addWidget(m_noPeriods);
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
    connect(m_grid, &TimetableGridView::periodClicked, this, [this](int) { notAvailable(QStringLiteral("Edit period")); });
    connect(m_grid, &TimetableGridView::cellClicked, this, [this](int, int) { notAvailable(QStringLiteral("Edit cell")); });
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

void ClassTimetableGridScreen::redraw()
{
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

void ClassTimetableGridScreen::notAvailable(const QString &feature)
{
    AppFeedback::showMessage(UnavailableScreen::messageFor(feature));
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
        item(QStringLiteral("setup"), QStringLiteral("grid"), QStringLiteral("Setup periods"),
             [this] { notAvailable(QStringLiteral("Setup periods")); });
        item(QStringLiteral("quick_rows"), QStringLiteral("list"), QStringLiteral("Quick rows"),
             [this] { notAvailable(QStringLiteral("Quick rows")); });
    }
    item(QStringLiteral("share"), QStringLiteral("share-2"), QStringLiteral("Share timetable JPG"), [this] {
        if (!m_sharingImage)
            notAvailable(QStringLiteral("Share timetable JPG"));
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
        AppFeedback::showMessage(QStringLiteral("Create timetable before saving"));
        return;
    }
    // Cells, rows and columns are saved as they are edited: this reloads and confirms.
    refresh();
    AppFeedback::showMessage(QStringLiteral("Timetable content saved"));
}

QCoro::Task<bool> ClassTimetableGridScreen::confirmTimetableDelete(const QString &message, const QString &title)
{
    co_return co_await Dialogs::confirm(title, message, QStringLiteral("Delete"), QStringLiteral("Cancel"), true);
}

QCoro::Task<> ClassTimetableGridScreen::selectClass()
{
    if (m_choosingClass)
        co_return;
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
        co_return;
    m_choosingClass = false;
    if (!chosen)
        co_return;
    const qint64 id = chosen->toLongLong();
    std::tie(m_customDays, m_hiddenDays) = readDayLists(id);
    m_selectedClassId = id;
    redraw();
}

QCoro::Task<> ClassTimetableGridScreen::addTimetableDay()
{
    if (!m_canManage || m_addingRow || m_rowSheet.isOpen())
        co_return;
    auto alive = guard(this);
    if (!m_selectedClassId) {
        m_addingRow = true;
        co_await selectClass();
        if (!alive)
            co_return;
        m_addingRow = false;
        if (!m_selectedClassId)
            co_return;
    }
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        co_return;
    auto *sheet = new AddRowSheet;
    auto *saving = new SaveRoutine(sheet);
    saving->lock({sheet->field});
    saving->setButton(sheet->button);
    ModalOptions modal;
    modal.objectName = QStringLiteral("addRowScrim");
    const ModalHandle handle = navigator->overlay()->openSheet(sheet, modal);
    m_rowSheet = handle;
    sheet->field->setFocus();

    const auto press = [self = QPointer<ClassTimetableGridScreen>(this), sheet, saving, handle] {
        if (!self)
            return;
        const QString name = sheet->field->text().trimmed();
        if (!self->m_selectedClassId || name.isEmpty() || saving->isRunning())
            return;
        if (timetable::containsDay(self->timetableDays(), name)) {
            AppFeedback::showMessage(QStringLiteral("This row already exists"));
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
