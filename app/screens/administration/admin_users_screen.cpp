/*
 * Shows the accounts of one role, or the students, as searchable cards, and starts adding,
 * editing, deleting, importing and exporting them. A load runs from m_page through loadRows into
 * m_model; redraw() then asks m_index for the matching row numbers and hands them to m_shown, the
 * model the list displays. The selected role, the sort key and the search text are the shared
 * state: a new role loads again, while a new sort or search only redraws. Row numbers coming from
 * the list count shown rows and must go through m_shown->sourceRow() before they reach m_model.
 * The longer actions are coroutines that can outlast the screen, so they hold guarded pointers and
 * copies of what they need.
 */
#include "screens/administration/admin_users_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/worker.h"
#include "screens/administration/admin_summary.h"
#include "screens/administration/admin_users_rules.h"
#include "screens/administration/staff_form_sheet.h"
#include "screens/administration/student_form_sheet.h"
#include "student_profile/student_profile_sheet.h"
#include "screens/administration/users_export.h"
#include "screens/administration/users_import_flow.h"
#include "screens/administration/users_import_help.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/action_card_view.h"
#include "widgets/chosen_rows_model.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/chip_row.h"
#include "widgets/form_fields.h"
#include "widgets/list_top.h"
#include "widgets/loading_page.h"
#include "widgets/record_list_model.h"
#include "widgets/top_bar.h"
#include "widgets/save_routine.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace qb {

namespace {

constexpr int kChipMinWidth = 92;

// Roles other than driver and student share one colour, so a new role word needs no entry here.
QColor accentOf(const QString &role)
{
    if (role == QLatin1String("driver"))
        return Palette::warning.pick();
    if (role == QLatin1String("student"))
        return Palette::brand.pick();
    return Palette::success.pick();
}

// The pills of a row, each only when its value is not empty: the role (always), subject, class,
// father, mother, birth and vehicle, in that order.
QList<CardPill> badgesOf(const Json &row, const QString &roleText)
{
    const QColor blue = Palette::brand.pick();
    const QColor amber = Palette::warning.pick();
    const QColor green = Palette::success.pick();
    const QColor orange = Palette::accent.pick();
    QList<CardPill> badges{{roleText, blue}};
    const auto add = [&badges](const QString &text, const QColor &color) {
        if (!text.isEmpty())
            badges.push_back({text, color});
    };
    add(json::textOf(row, {"subject"}), amber);
    add(json::textOf(row, {"class_name"}), green);
    const QString father = json::textOf(row, {"father_name"});
    if (!father.isEmpty())
        badges.push_back({QStringLiteral("Father ") + father, blue});
    const QString mother = json::textOf(row, {"mother_name"});
    if (!mother.isEmpty())
        badges.push_back({QStringLiteral("Mother ") + mother, orange});
    const QString born = json::textOf(row, {"date_of_birth"});
    if (!born.isEmpty()) {
        const QString age = json::textOf(row, {"age"});
        // The age is added only when the row has one: "DOB 2012-05-01, 12 yrs", or just "DOB
        // 2012-05-01". An age without a birth date is not shown.
        badges.push_back({QStringLiteral("DOB ") + born + (age.isEmpty() ? QString() : QStringLiteral(", ") + age + QStringLiteral(" yrs")),
                          orange});
    }
    add(json::textOf(row, {"vehicle_number", "vehicle_no"}), blue);
    return badges;
}

// Lists longer than this have their order and search texts prepared on a worker.
constexpr size_t kIndexHereRows = 4096;

// The parameters are taken by value because the coroutine goes on after its caller has returned,
// and the screen's role or sort key may change while the request is under way.
QCoro::Task<AdminUsersScreen::Loaded> loadRows(std::shared_ptr<SchoolApiService> api, QString token, QString role,
                                               QString sortKey)
{
    // Without a token the load fails here, before any request is sent.
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    const bool students = role == QLatin1String("student");
    AdminUsersScreen::Loaded loaded;
    if (students)
        loaded.rows = co_await api->getAllTeacherStudents(token, true);
    else
        loaded.rows = co_await api->getAdminUsers(token, role);
    // A list of up to 4096 rows goes back without an index, and redraw() builds it on the spot;
    // from 4097 rows on the worker does it.
    if (loaded.rows.size() <= kIndexHereRows)
        co_return loaded;
    // The order and the texts searched of a long list are prepared beside its records, off the
    // window's thread; the screen makes them again only when the sort changed meanwhile.
    QCoro::Task<AdminUsersScreen::Loaded> indexing = runOnWorker([loaded = std::move(loaded), students, sortKey]() mutable {
        // The index is built from the very rows it travels with, so its row numbers fit them when
        // both reach the screen.
        loaded.index.emplace(loaded.rows, students, sortKey);
        // A captured object is not moved out by a plain return, so without std::move every record
        // would be copied. The lambda is mutable for the same reason.
        return std::move(loaded);
    });
    co_return co_await std::move(indexing);
}

} // namespace

// Builds the widgets from top to bottom, then starts the first load. Student mode forces the role
// "student" whatever initialRole says, and hides the role chips.
AdminUsersScreen::AdminUsersScreen(AuthProvider &auth, QString initialRole, bool studentMode, bool withBack,
                                   QWidget *parent)
    : QWidget(parent),
      m_auth(&auth),
      m_api(auth.api()),
      m_studentMode(studentMode),
      m_selectedRole(studentMode ? QStringLiteral("student") : initialRole),
      m_sortKey(QString::fromLatin1(kSortClassAsc))
{
    setObjectName(QStringLiteral("adminUsersScreen"));
    // Created before the list, whose paintBusyRows is handed this routine further down.
    m_deleting = new RowRoutine(this);
    const std::optional<AppUser> &user = auth.user();
    // With nobody signed in both values fall back, to no role and no hostel. The list is worked
    // out once, so it keeps the roles of the user present when the screen was built.
    m_roles = availableRoles(studentMode, user ? std::optional<UserRole>(user->role) : std::nullopt,
                             user && user->hostelEnabled);

    auto *bar = makeTopBar(this, studentMode ? QStringLiteral("Student Management") : QStringLiteral("Staff Management"),
                           withBack);
    TopBar *topBar = bar;
    popOnBack(topBar, this);
    auto *info = new QAction(QStringLiteral("Info"), this);
    info->setObjectName(QStringLiteral("adminUsersInfo"));
    connect(info, &QAction::triggered, this, [this] {
        launch(showManagementInfo(this, isStudentRows()), QStringLiteral("management help"));
    });
    topBar->addAction(info, QStringLiteral("info"));

    // Tool row.
    auto *tools = new QHBoxLayout;
    tools->setSpacing(8);
    // Each call appends its button to the tool row, so the order of the three calls below is the
    // order from left to right.
    const auto toolButton = [this, tools](const QString &text, const QString &name, const QString &icon) {
        auto *button = new QPushButton(icons::pixmapByName(icon, Palette::brand.pick(), 16), text, this);
        button->setObjectName(name);
        setStyleProperty(button, "variant", QStringLiteral("outlined"));
        tools->addWidget(button);
        return button;
    };
    auto *import = toolButton(QStringLiteral("Add with Excel"), QStringLiteral("adminUsersImport"), QStringLiteral("upload"));
    auto *exporter = toolButton(QStringLiteral("Export Excel"), QStringLiteral("adminUsersExport"), QStringLiteral("download"));
    auto *refresh = toolButton(QStringLiteral("Refresh"), QStringLiteral("adminUsersRefresh"), QStringLiteral("refresh-cw"));
    tools->addStretch(1);
    m_importButton = import;
    m_exportButton = exporter;
    // Import and export each have a routine of their own, tied to their own button.
    m_importing = new SaveRoutine(this);
    m_importing->setButton(import);
    m_exporting = new SaveRoutine(this);
    m_exporting->setButton(exporter);
    connect(import, &QPushButton::clicked, this, [this] { launch(runImport(), QStringLiteral("users import")); });
    connect(exporter, &QPushButton::clicked, this, [this] { launch(runExport(), QStringLiteral("users export")); });
    connect(refresh, &QPushButton::clicked, this, &AdminUsersScreen::reload);

    // Role chips (staff mode).
    auto *chipScroll = new ChipRow(this);
    chipScroll->setObjectName(QStringLiteral("adminUsersChips"));
    chipScroll->setMinimumChipWidth(kChipMinWidth);
    for (const QString &role : std::as_const(m_roles)) {
        auto *chip = new QPushButton(roleLabel(role));
        chip->setObjectName(QStringLiteral("roleChip_") + role);
        chip->setCheckable(true);
        // If initialRole is not among the offered roles, no chip starts out checked, though the
        // list still loads that role.
        chip->setChecked(role == m_selectedRole);
        setStyleProperty(chip, "chip", true);
        // Connected to clicked and not toggled: setChecked() in selectRole() emits toggled but not
        // clicked, so marking the chips cannot start another load.
        connect(chip, &QPushButton::clicked, this, [this, role] { selectRole(role); });
        chipScroll->addChip(chip);
        m_chips.insert(role, chip);
    }
    chipScroll->setVisible(!studentMode);

    // Search and sort.
    auto *searchRow = new QHBoxLayout;
    // The field writes into m_searchQuery itself and then calls redraw(), so typing filters the
    // loaded rows without a request.
    m_search = adminSearchField(this, QStringLiteral("adminUsersSearch"), QStringLiteral("Search by name or email..."), m_searchQuery,
                                [this] { redraw(); });
    searchRow->addWidget(m_search, 1);
    m_sortButton = new QToolButton(this);
    m_sortButton->setObjectName(QStringLiteral("adminUsersSortButton"));
    m_sortButton->setToolTip(QStringLiteral("Sort Students"));
    m_sortButton->setIcon(icons::pixmapByName(QStringLiteral("sliders"), Palette::brand.pick(), 20));
    m_sortButton->setIconSize(QSize(20, 20));
    m_sortButton->setVisible(isStudentRows());
    connect(m_sortButton, &QToolButton::clicked, this, &AdminUsersScreen::openSortMenu);
    searchRow->addWidget(m_sortButton);

    // The list area: the summary card, then the rows or the empty panel.
    m_summary = new AdminSummaryCard(QStringLiteral("users"), accentOf(m_selectedRole));
    m_model = new RecordListModel(this);
    m_shown = new ChosenRowsModel(this);
    m_shown->setSourceModel(m_model);
    // The role pill takes m_selectedRole when a card is built, not when the screen is, so the
    // cards follow the chip chosen later.
    m_list = new ActionCardView([this](const Json &row) {
        ActionCard card;
        card.title = json::textOf(row, {"name"}, QStringLiteral("User"));
        // The avatar letter is the first character of the title in upper case, or "?" when the
        // title is empty.
        card.avatarText = card.title.isEmpty() ? QStringLiteral("?") : card.title.left(1).toUpper();
        const QString photo = json::textOf(row, {"profile_photo_url"});
        if (!photo.isEmpty())
            card.avatarImage = QUrl(AttachmentActions::resolveUrl(photo));
        for (const QString &line : {json::textOf(row, {"email"}), json::textOf(row, {"phone"})}) {
            if (!line.isEmpty())
                card.lines << line;
        }
        card.pills = badgesOf(row, roleLabel(m_selectedRole));
        return card;
    });
    m_list->setObjectName(QStringLiteral("adminUsersList"));
    m_list->setModel(m_shown);
    // Busy rows are found by the key that confirmDelete() hands to m_deleting, so both sides must
    // go on using deleteKeyOf().
    m_list->paintBusyRows(m_deleting, [this](const Json &row) { return deleteKeyOf(row); });
    connect(m_list->cardDelegate(), &ActionCardDelegate::menuRequested, this, &AdminUsersScreen::showActions);
    connect(m_list->cardDelegate(), &ActionCardDelegate::cardClicked, this, &AdminUsersScreen::openRow);
    m_empty = new AdminEmptyState(QStringLiteral("inbox"));
    m_listOrEmpty = listOrEmptyStack(m_list, m_empty);
    m_page = adminListPage(this, QStringLiteral("adminUsersFailure"), {m_summary, m_listOrEmpty});
    // The first function reads token, role and sort key at the moment of each load, so reload()
    // and selectRole() need to pass nothing. The second receives the finished result and puts it
    // on the screen.
    m_page->setLoad<Loaded>(
        [this] {
            return loadRows(m_api, m_auth->accessToken().value_or(QString()), m_selectedRole, m_sortKey);
        },
        [this](Loaded &loaded) {
            m_model->setRecords(std::move(loaded.rows));
            // The index of the rows before is freed with them, off the window's thread.
            if (m_index)
                (void)QtConcurrent::run([old = std::make_shared<UserRowIndex>(std::move(*m_index))] { UserRowIndex freed = std::move(*old); });
            // This must happen before redraw(). An old index with the same sort key would pass the
            // test there and apply its row numbers to the new records. An empty loaded.index
            // clears m_index, which makes redraw() build a new one.
            m_index = std::move(loaded.index);
            redraw();
            return true;
        });

    m_addButton = new QPushButton(icons::pixmapByName(QStringLiteral("plus"), Palette::onFill.pick(), 18),
                                  QStringLiteral("Add ") + roleLabel(m_selectedRole), this);
    m_addButton->setObjectName(QStringLiteral("adminUsersAddButton"));
    connect(m_addButton, &QPushButton::clicked, this, &AdminUsersScreen::addAccount);

    auto *body = new QVBoxLayout;
    body->addLayout(tools);
    body->addWidget(chipScroll);
    body->addLayout(searchRow);
    body->addWidget(m_page, 1);
    placeAdminBody(this, bar, body, m_addButton);
    // Comes last because the result handler writes to the model, the summary and the empty panel,
    // which must exist by then.
    m_page->load();
}

AdminUsersScreen::~AdminUsersScreen() = default;

// Copies the shown records on the first call after a redraw and returns the same copy until the
// next one. redraw() drops that copy, so a caller must not hold on to the reference across it.
const std::vector<Json> &AdminUsersScreen::shownRows() const
{
    if (!m_shownRows) {
        std::vector<Json> rows;
        // m_shown gives the order on screen and m_model the record: if the rows kept are 5 and 2,
        // shown row 1 is record 2.
        for (int row = 0; row < m_shown->rowCount(); ++row)
            rows.push_back(m_model->record(m_shown->sourceRow(row)));
        m_shownRows = std::move(rows);
    }
    return *m_shownRows;
}

void AdminUsersScreen::reload()
{
    m_page->load();
}

// Takes the same path as a click on a chip, so the list is loaded again even when role is already
// the selected one.
void AdminUsersScreen::showSavedRole(const QString &role)
{
    selectRole(role);
}

void AdminUsersScreen::selectRole(const QString &role)
{
    // Set before load(), which reads the role from here.
    m_selectedRole = role;
    // Every chip is set again, the clicked one included: clicking a checked chip unchecks it, and
    // this turns it back on.
    for (auto it = m_chips.cbegin(); it != m_chips.cend(); ++it)
        it.value()->setChecked(it.key() == role);
    m_addButton->setText(QStringLiteral("Add ") + roleLabel(role));
    m_summary->setAccent(QStringLiteral("users"), accentOf(role));
    m_page->load();
}

// Brings the list, the card and the empty panel in line with the loaded rows, the sort key and the
// search text. It sends no request, so it can run on each keystroke.
void AdminUsersScreen::redraw()
{
    // The index is built again only when there is none or when it was made for another kind of row
    // or another sort. If the user picks "name_desc" while a load with "class_asc" is running, the
    // index that arrives no longer fits and is replaced here.
    if (!m_index || m_index->studentRows() != isStudentRows() || m_index->sortKey() != m_sortKey)
        m_index.emplace(m_model->records(), isStudentRows(), m_sortKey);
    const std::vector<int> kept = m_index->visible(m_searchQuery);
    // The rows shown are rows of the loaded list: a keystroke copies no record.
    m_shownRows.reset();
    m_shown->setRows(kept);
    const QString label = roleLabel(m_selectedRole);
    const QString lower = label.toLower();
    // The number on the card counts the rows that match the search, not those loaded: with 40
    // loaded and 3 matching it shows 3.
    m_summary->setTexts(label, QString::number(kept.size()),
                        QStringLiteral("Add and manage ") + lower + QStringLiteral(" accounts from here."));
    m_empty->setTexts(QStringLiteral("No ") + lower + QStringLiteral(" accounts"),
                      QStringLiteral("Tap the add button to create a new ") + lower + QStringLiteral(" account."));
    m_listOrEmpty->setCurrentIndex(kept.empty() ? 1 : 0);
}

// Opens the menu of one row. popup() returns at once, so the actions run later and carry their own
// copy of the record.
void AdminUsersScreen::showActions(int row, const QPoint &globalPos)
{
    // Copied and not referenced, because a reload or a new search while the menu is open can put
    // another record in this place.
    const Json record = m_model->record(m_shown->sourceRow(row));
    QMenu *menu = rowActionsMenu(this, QStringLiteral("userActionsMenu"), QStringLiteral("User actions"));
    addRowAction(menu, QStringLiteral("edit-2"), Palette::brand.pick(), QStringLiteral("Edit"), QStringLiteral("userActionEdit"),
                 [this, record] { editRow(record); })
        ->setData(QStringLiteral("edit"));
    addRowAction(menu, QStringLiteral("trash-2"), Palette::error.pick(), QStringLiteral("Delete"), QStringLiteral("userActionDelete"),
                 [this, record] { launch(confirmDelete(record), QStringLiteral("delete account")); })
        ->setData(QStringLiteral("delete"));
    menu->popup(globalPos);
}

void AdminUsersScreen::openSortMenu()
{
    static const std::pair<const char *, const char *> kKeys[] = {
        {kSortClassAsc, "Class (1 to 12)"},
        {kSortClassDesc, "Class (12 to 1)"},
        {kSortNameAsc, "Name (A to Z)"},
        {kSortNameDesc, "Name (Z to A)"},
    };
    QList<OrderChoice> choices;
    for (const auto &[key, text] : kKeys) {
        // The key serves twice: as the value that setSortKey() receives and, after "sort_", as the
        // action's object name, such as "sort_class_asc".
        const QString value = QString::fromLatin1(key);
        choices.append({QString::fromLatin1(text), QStringLiteral("sort_") + value, value});
    }
    popupOrderMenu(m_sortButton, QStringLiteral("adminUsersSortMenu"), choices, m_sortKey,
                   [this](const QString &value) { setSortKey(value); });
}

// Changing the key is enough for a new order: redraw() sees that the index was made for another
// key and sorts the loaded rows again.
void AdminUsersScreen::setSortKey(const QString &key)
{
    m_sortKey = key;
    redraw();
}

QCoro::Task<> AdminUsersScreen::runImport()
{
    QPointer<AdminUsersScreen> self(this);
    // Called once rows were added: the new rows stand at the list's top, which the list shows
    // when it comes back.
    std::function<void()> reloadList = [self] {
        if (!self)
            return;
        // Asked for before reload(), because it concerns the next reload of the list.
        showTopAtNextReload(self->list());
        self->reload();
    };
    // Token and row kind are fixed when the import starts, so choosing another role meanwhile does
    // not change what is imported.
    const auto work = [screen = QPointer<QWidget>(this), api = m_api, token = m_auth->accessToken().value_or(QString()),
                       students = isStudentRows(), reloadList] {
        return importWithExcel(screen, api, token, students, reloadList);
    };
    co_await m_importing->run(work);
}

QCoro::Task<> AdminUsersScreen::runExport()
{
    // The export is given the token and the row kind alone; neither the search text, the sort key
    // nor the chosen role is passed on.
    const auto work = [screen = QPointer<QWidget>(this), api = m_api, token = m_auth->accessToken().value_or(QString()),
                       students = isStudentRows()] { return exportCurrentData(screen, api, token, students); };
    co_await m_exporting->run(work);
}

void AdminUsersScreen::openRow(int row)
{
    // Staff cards do nothing on a tap; a student's opens the profile with the row's map.
    if (!isStudentRows())
        return;
    launch(StudentProfileSheet::open(*m_auth, m_model->record(m_shown->sourceRow(row))), QStringLiteral("student profile"));
}

// Passing the row opens the form on that account, where addAccount() passes std::nullopt for a new
// one. The staff form also gets the offered roles and the selected one.
void AdminUsersScreen::editRow(const Json &row)
{
    if (isStudentRows())
        launch(openSchoolStudentForm(this, m_auth, m_api, row), QStringLiteral("student form"));
    else
        launch(StaffFormSheet::open(this, m_auth, m_api, row, m_roles, m_selectedRole), QStringLiteral("staff form"));
}

void AdminUsersScreen::addAccount()
{
    if (isStudentRows())
        launch(openSchoolStudentForm(this, m_auth, m_api, std::nullopt), QStringLiteral("student form"));
    else
        launch(StaffFormSheet::open(this, m_auth, m_api, std::nullopt, m_roles, m_selectedRole), QStringLiteral("staff form"));
}

// A student row is identified by `id` alone, while a staff row may carry its id under any of three
// names, tried in this order.
QString AdminUsersScreen::deleteIdOf(const Json &row) const
{
    return isStudentRows() ? json::text(json::find(row, "id")) : json::textOf(row, {"id", "user_id", "userId"});
}

// The prefix keeps the two kinds apart when their ids are equal: student 7 is "s:7" and staff
// account 7 is "u:7".
QString AdminUsersScreen::deleteKeyOf(const Json &row) const
{
    return (isStudentRows() ? QStringLiteral("s:") : QStringLiteral("u:")) + deleteIdOf(row);
}

// Asks first, deletes through m_deleting under the row's key, then reloads and reports. Row kind,
// id and token are read before the first co_await, so switching roles while the question is open
// cannot send the delete to the other kind of account.
QCoro::Task<> AdminUsersScreen::confirmDelete(Json row)
{
    const bool student = isStudentRows();
    const QString id = deleteIdOf(row);
    if (id.isEmpty())
        co_return;
    const QString name = json::textOf(row, {"name"}, student ? QStringLiteral("Student") : QStringLiteral("User"));
    const QString token = m_auth->accessToken().value_or(QString());
    if (token.isEmpty())
        co_return;
    const QString key = deleteKeyOf(row);
    // A second delete of the same row ends here while the first is still running; other rows have
    // other keys and are not held up.
    if (m_deleting->isBusy(key))
        co_return;
    // Taken before the wait, as the screen may be destroyed during it. After the co_await no
    // member may be touched until alive has been tested.
    auto alive = guard(this);
    const Confirmation question{.title = student ? QStringLiteral("Delete Student") : QStringLiteral("Delete User"),
                                .text = QStringLiteral("Delete ") + name + QStringLiteral("? This action cannot be undone."),
                                .destructive = true};
    const auto work = [api = m_api, token, id, student, question] {
        // The request is made inside the inner function, so nothing is sent until confirmThen
        // calls it.
        return confirmThen(question, [api, token, id, student] {
            return student ? api->deleteAdminStudent(token, id) : api->deleteAdminUser(token, id);
        });
    };
    const std::optional<bool> deleted = co_await m_deleting->runFor(key, work);
    if (!alive)
        co_return;
    // Both an empty result and false skip the reload and the message; only a true result counts as
    // deleted.
    if (deleted && *deleted) {
        reload();
        AppFeedback::showMessage(student ? QStringLiteral("Student deleted successfully") : QStringLiteral("User deleted successfully"),
                                 MessageKind::success);
    }
    // Emitted whether or not the account was deleted, but not after the early returns above, so a
    // listener cannot count on one signal per call.
    emit deleteFinished();
}

} // namespace qb
