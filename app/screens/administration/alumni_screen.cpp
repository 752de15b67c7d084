/*
 * Shows the alumni directory and keeps it in step with the backend. The search field, the year
 * chips, the reload action and the refresh key lead to reload(), which starts load(); it asks for
 * the alumni and the years together and puts both on screen only if no newer load has begun. The
 * chosen year and the search text are members that load() copies at its start. Adding and editing
 * go through AlumnusSheet, which calls reload() after a save, while a removal runs under the row
 * routine that also marks busy cards.
 */
#include "screens/administration/alumni_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/settle.h"
#include "core/dialogs.h"
#include "core/navigator.h"
#include "screens/administration/alumni_rules.h"
#include "screens/administration/alumni_sheet.h"
#include "screens/administration/record_changes.h"
#include "services/school_api_service.h"
#include "widgets/chip_row.h"
#include "widgets/action_card_view.h"
#include "widgets/app_feedback.h"
#include "widgets/clear_layout.h"
#include "widgets/empty_state.h"
#include "widgets/form_fields.h"
#include "widgets/record_list_model.h"
#include "widgets/refresh_key.h"
#include "widgets/save_routine.h"
#include "widgets/shimmer_loading.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kPeopleIcon = 0xEA03;

} // namespace

AlumniScreen::AlumniScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api())
{
    setObjectName(QStringLiteral("alumniScreen"));
    // Made before the list, which is handed this routine to paint its busy rows.
    m_deleting = new RowRoutine(this);
    // No alumni are loaded yet, so the bar starts with a count of 0 and gets its real one from
    // showAlumni().
    m_bar = new TopBar(title(), true, {}, this);
    m_bar->setObjectName(QStringLiteral("alumniTopBar"));
    popOnBack(m_bar, this);
    auto *reloadAction = new QAction(QStringLiteral("Reload"), this);
    reloadAction->setObjectName(QStringLiteral("alumniReload"));
    connect(reloadAction, &QAction::triggered, this, &AlumniScreen::reload);
    m_bar->addAction(reloadAction, QStringLiteral("refresh-cw"));
    auto *add = new QAction(QStringLiteral("Add Alumnus"), this);
    add->setObjectName(QStringLiteral("alumniAdd"));
    connect(add, &QAction::triggered, this, [this] { openAlumniForm(); });
    m_bar->addAction(add, QStringLiteral("user-plus"));

    auto *filters = new QWidget(this);
    auto *filterColumn = new QVBoxLayout(filters);
    filterColumn->setContentsMargins(16, 14, 16, 4);
    filterColumn->setSpacing(10);
    m_searchField = makeInputField(filters, QStringLiteral("alumniSearchField"), QStringLiteral("Search alumni..."),
                                   QStringLiteral("search"));
    // Each change of the text starts a load of its own without waiting for the previous one; the
    // generation check in load() drops the replies that were overtaken.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_search = text;
        reload();
    });
    filterColumn->addWidget(m_searchField);
    auto *chipScroll = new ChipRow(filters);
    chipScroll->setObjectName(QStringLiteral("alumniYearScroll"));
    m_chipRow = new QWidget;
    m_chipRow->setObjectName(QStringLiteral("alumniYearChips"));
    m_chipLayout = new QHBoxLayout(m_chipRow);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    m_chipLayout->setSpacing(8);
    chipScroll->setRow(m_chipRow);
    filterColumn->addWidget(chipScroll);
    // The years are still unknown here, so this first call makes only the "All Years" chip.
    showYears();

    m_records = new RecordListModel(this);
    m_list = new ActionCardView([](const Json &alumnus) {
        return ActionCard{.avatarText = alumni::avatarLetter(alumnus),
                          .title = alumni::name(alumnus),
                          .titleBadge = alumni::yearBadge(alumnus).value_or(QString()),
                          .lines = alumni::cardLines(alumnus)};
    });
    m_list->setObjectName(QStringLiteral("alumniList"));
    m_list->setModel(m_records);
    // The text made here has to equal the id that removeAlumnus() gives the same routine, or the
    // card being removed would not be recognised as busy.
    m_list->paintBusyRows(m_deleting, [](const Json &alumnus) { return json::text(json::find(alumnus, "id")); });
    connect(m_list->cardDelegate(), &ActionCardDelegate::menuRequested, this, &AlumniScreen::openMenu);
    auto *listHolder = new QWidget;
    auto *listColumn = new QVBoxLayout(listHolder);
    listColumn->setContentsMargins(16, 0, 16, 0);
    listColumn->addWidget(m_list);
    auto *empty = new EmptyState(kPeopleIcon, QStringLiteral("No Alumni Records"),
                                 QStringLiteral("Start building your alumni directory by adding graduated students"),
                                 QStringLiteral("Add Alumnus"), [this] { openAlumniForm(); });
    empty->setObjectName(QStringLiteral("alumniEmpty"));
    auto *placeholder = new ShimmerList(4);
    placeholder->setObjectName(QStringLiteral("alumniLoading"));
    m_body = new QStackedWidget(this);
    // setLoading() picks these pages by number: 0 the placeholder, 1 the list, 2 the empty state.
    // Adding them in another order would show the wrong page.
    m_body->addWidget(placeholder);
    m_body->addWidget(listHolder);
    m_body->addWidget(empty);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(filters);
    layout->addWidget(m_body, 1);

    addRefreshKey(this, [this] { reload(); });

    // Comes last because load() switches pages in m_body before its first wait, so the widgets
    // must already exist.
    reload();
}

AlumniScreen::~AlumniScreen() = default;

QString AlumniScreen::token() const
{
    return m_auth->accessToken().value_or(QString());
}

QString AlumniScreen::title() const
{
    return alumni::title(qsizetype(m_alumni.size()));
}

void AlumniScreen::reload()
{
    launch(load(), QStringLiteral("alumni load"));
}

// Ending the loading state reads m_alumni to choose between the list and the empty page, so a new
// result must be stored before setLoading(false).
void AlumniScreen::setLoading(bool loading)
{
    m_loading = loading;
    if (loading)
        m_body->setCurrentIndex(0);
    else
        m_body->setCurrentIndex(m_alumni.empty() ? 2 : 1);
}

QCoro::Task<> AlumniScreen::load()
{
    auto self = guard(this);
    // Makes this load the newest; a load still waiting finds its own number out of date when it
    // resumes.
    const quint64 generation = m_generation.next();
    setLoading(true);
    // The token, service, search text and year are copied before the first wait, so both requests
    // keep the values of this moment even if the user types on.
    const QString key = token();
    std::shared_ptr<SchoolApiService> api = m_api;
    // Both requests start together; each is awaited to its end.
    const QString search = m_search;
    const std::optional<QString> year = m_year;
    auto alumniTask = api->getAlumni(key, search, year);
    auto yearsTask = api->getAlumniYears(key);
    // Shared by both waits: a failure of either request ends up here, and the years are still
    // awaited when the alumni request has failed.
    std::exception_ptr failure;
    JsonList alumni = co_await settle(std::move(alumniTask), failure);
    JsonList years = co_await settle(std::move(yearsTask), failure);
    // The screen is tested first because the generation is its member. An overtaken load leaves
    // without a signal and without touching the page, which belongs to the newer load.
    if (!self || !m_generation.isCurrent(generation))
        co_return;
    if (failure) {
        // The previous alumni and years stay in place, so a failed reload returns to the old list,
        // or to the empty page if there was none.
        setLoading(false);
        AppFeedback::showMessage(failureMessage(failure), MessageKind::failure);
    } else {
        m_alumni = std::move(alumni);
        m_years = std::move(years);
        showAlumni();
        showYears();
        setLoading(false);
    }
    emit loadFinished();
}

void AlumniScreen::chooseYear(std::optional<QString> year)
{
    // The chips are rebuilt at once, so the new choice is marked before the reply arrives.
    m_year = std::move(year);
    showYears();
    reload();
}

void AlumniScreen::showAlumni()
{
    m_records->setRecords(m_alumni);
    m_bar->setTitle(title());
}

void AlumniScreen::showYears()
{
    clearLayout(m_chipLayout);
    auto addChip = [this](const QString &label, const QString &name, bool selected, std::optional<QString> year) {
        QPushButton *chip = makeChoiceChip(label, name, selected, m_chipRow);
        // A tap on the selected chip keeps it selected (and reloads, as every tap does).
        connect(chip, &QPushButton::clicked, this, [this, year] { chooseYear(year); });
        m_chipLayout->addWidget(chip);
        // A widget made under a parent that is already visible stays hidden until it is shown,
        // which is the case for chips rebuilt after a load.
        chip->show();
    };
    addChip(QStringLiteral("All Years"), QStringLiteral("alumniYearAll"), !m_year.has_value(), std::nullopt);
    for (const Json &entry : m_years) {
        const QString year = alumni::entryYear(entry);
        // With no year chosen the comparison is false for each entry, which leaves "All Years" as
        // the selected chip.
        addChip(alumni::yearChipLabel(entry), QStringLiteral("alumniYear_") + year, m_year == year, year);
    }
    m_chipLayout->addStretch(1);
}

void AlumniScreen::openAlumniForm(const Json *alumnus)
{
    AlumnusSheet::open(this, alumnus ? std::optional<Json>(*alumnus) : std::nullopt);
}

void AlumniScreen::openMenu(int row, QPoint at)
{
    if (row < 0 || row >= m_records->rowCount())
        return;
    // The record is copied instead of keeping its row number, since a reload while the menu is
    // open can put another alumnus in that row.
    const Json alumnus = m_records->record(row);
    popupEditDeleteMenu(this, QStringLiteral("alumnusMenu"), at, [this, alumnus] { openAlumniForm(&alumnus); },
                        [this, alumnus] { launch(removeAlumnus(alumnus), QStringLiteral("alumnus removal")); });
}

QCoro::Task<> AlumniScreen::removeAlumnus(Json alumnus)
{
    const Confirmation question{.title = QStringLiteral("Remove from Alumni"),
                                .text = QStringLiteral("Remove \"") + alumni::name(alumnus) + QStringLiteral("\" from alumni?"),
                                .yes = QStringLiteral("Remove"),
                                .destructive = true};
    const QString id = json::text(json::find(alumnus, "id"));
    // The request owns copies of the service, token and id, so it does not reach back into the
    // screen when it runs.
    const auto request = [api = m_api, access = token(), id] { return api->deleteAlumni(access, id); };
    QCoro::Task<> change = reloadAfterDelete(this, m_deleting, id, question, request);
    co_await std::move(change);
}

} // namespace qb
