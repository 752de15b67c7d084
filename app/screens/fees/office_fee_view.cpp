/*
 * Shows the office's fees in two tabs: class groups with their students, and payment requests. On
 * the first tab, load fetches the student rows, show groups them, and redrawClassFees picks
 * between the class list, one class's students and the empty panel. The chosen class is held only
 * as a label in m_selected, so it outlasts reloads that replace the groups. Searching, choosing a
 * class and returning from a student page or dialog all go through refresh, which asks the server
 * again instead of patching the rows in place.
 */
#include "screens/fees/office_fee_view.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/fees/class_event_fee_dialog.h"
#include "screens/fees/office_fee_parts.h"
#include "screens/fees/payment_options_sheet.h"
#include "screens/fees/payment_requests_tab.h"
#include "screens/fees/student_fee_detail.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/action_card_view.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/record_list_model.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kCardIcon = 0xE951;
constexpr char32_t kUsersIcon = 0xEA02;

// The student rows of a search, with the class ids filled in from the class list when some
// row came without one; a class list that cannot be loaded leaves the rows as they came.
QCoro::Task<JsonList> loadStudentRows(std::shared_ptr<SchoolApiService> api, QString token, QString search)
{
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    // The search text is given away here, but the token is only lent, since the class list request
    // below needs it again.
    JsonList rows = co_await api->getFeeStudents(token, std::move(search));
    if (fees::everyRowHasClassId(rows))
        co_return rows;
    std::optional<JsonList> classes;
    // The class list only improves the grouping, so any failure in it is swallowed here instead of
    // failing the whole load. An error from the student request above is not caught and does fail
    // it.
    try {
        classes = co_await api->getAdminClasses(token);
    } catch (...) {
        classes.reset(); // grouped by their labels instead
    }
    if (!classes)
        co_return rows;
    co_return fees::fillClassIds(std::move(rows), *classes);
}

ActionCard classCard(const Json &group)
{
    ActionCard card;
    card.avatarIcon = QStringLiteral("users");
    card.title = fees::classTileTitle(group);
    // The model holds only the group map, not the totals of ClassGroup, so they are added up again
    // from the students whenever a card is made.
    card.lines = {fees::classTileLine(fees::groupTotals(group))};
    card.actionIcon = QStringLiteral("calendar");
    card.actionTip = QStringLiteral("Event Fee Management");
    card.chevron = true;
    return card;
}

ActionCard studentCard(const Json &row)
{
    ActionCard card;
    card.avatarText = fees::studentAvatarLetter(row);
    card.title = fees::studentTileTitle(row);
    card.lines = {fees::studentTileLine(row)};
    card.chevron = true;
    return card;
}

} // namespace

// auth is kept as a plain pointer and has to outlive the view; the service is shared. The class
// page is built before its refresh action goes into the bar, and loading starts last because load
// reads the search field.
OfficeFeesView::OfficeFeesView(AuthProvider &auth, std::shared_ptr<SchoolApiService> api, bool withBack, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(std::move(api))
{
    setObjectName(QStringLiteral("officeFeesView"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new TopBar(QStringLiteral("Fee Management"), withBack, {}, this);
    popOnBack(m_bar, this);
    auto *options = new QAction(QStringLiteral("Payment Options"), this);
    options->setObjectName(QStringLiteral("paymentOptions"));
    connect(options, &QAction::triggered, this, [this] { openPaymentOptionsManager(); });
    m_bar->addAction(options, QStringLiteral("credit-card"));
    column->addWidget(m_bar);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("feeOfficeTabs"));
    m_tabs->addTab(QStringLiteral("Class Fees"));
    m_tabs->addTab(QStringLiteral("Pay Requests"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    column->addWidget(m_tabs);

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildClassFees());
    m_requestsHolder = new QWidget(m_pages);
    m_requestsHolder->setObjectName(QStringLiteral("payRequestsHolder"));
    auto *holderLayout = new QVBoxLayout(m_requestsHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(m_requestsHolder);
    column->addWidget(m_pages, 1);
    m_bar->addAction(m_page->refreshAction(), QStringLiteral("refresh-cw"));

    // Connected only now because adding the first tab already changes the current index, and
    // selectTab needs the pages to exist.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { selectTab(static_cast<Tab>(index)); });
    m_page->load();
}

OfficeFeesView::~OfficeFeesView() = default;

// Builds the page once with its parts in place and hides those that depend on the data; later
// loads only switch their visibility and refill the two models.
QWidget *OfficeFeesView::buildClassFees()
{
    const bool dark = ThemeProvider::isDark();
    m_page = new LoadingPage(this);
    m_page->setObjectName(QStringLiteral("classFeesPage"));
    auto *spinner = new QWidget;
    spinner->setObjectName(QStringLiteral("classFeesLoading"));
    auto *centre = new QVBoxLayout(spinner);
    centre->addStretch(1);
    centre->addWidget(new ProgressRing(36, 4, QColor(), spinner), 0, Qt::AlignHCenter);
    centre->addStretch(1);
    m_page->setPlaceholder(spinner);
    // Both arguments are ignored: the panel shows a fixed text instead of the error's message, and
    // its button goes through refresh like the other reloads.
    m_page->setFailurePanel([this](const QString &, std::function<void()>) -> QWidget * {
        auto *panel = new ServerState(QStringLiteral("No data available"), QStringLiteral("Please try again after a moment."), kCardIcon,
                                      [this] { refresh(); });
        panel->setObjectName(QStringLiteral("classFeesFailure"));
        return panel;
    });

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("classFeesContent"));
    // The search card: the field, its clear button and "All Classes".
    const OfficeSearchColumn parts = makeOfficeSearchColumn(content, QStringLiteral("feeSearchCard"), QStringLiteral("feeStudentSearch"),
                                                            QStringLiteral("Search student, roll no, admission no"), [this] { refresh(); });
    QWidget *inner = parts.inner;
    QVBoxLayout *column = parts.column;
    QFrame *searchCard = parts.card;
    QVBoxLayout *cardColumn = parts.cardColumn;
    m_search = parts.field;
    m_allClasses = new QPushButton(QStringLiteral("All Classes"), searchCard);
    m_allClasses->setObjectName(QStringLiteral("feeAllClasses"));
    setButtonIcon(m_allClasses, QStringLiteral("grid"), Palette::brand.pick(dark), 16);
    setStyleProperty(m_allClasses, "variant", QStringLiteral("outlined"));
    // Shown by redrawClassFees only while a class is chosen, as the way back to the class list.
    m_allClasses->hide();
    connect(m_allClasses, &QPushButton::clicked, this, [this] { showAllClasses(); });
    cardColumn->addWidget(m_allClasses, 0, Qt::AlignLeft);
    column->addWidget(searchCard);

    // The selected class's header.
    m_header = makeCard(inner, QStringLiteral("feeSelectedClassHeader"), Corner::card, 14);
    m_header->setGraphicsEffect(nullptr);
    auto *headerRow = new QHBoxLayout;
    headerRow->setSpacing(12);
    qobject_cast<QVBoxLayout *>(m_header->layout())->addLayout(headerRow);
    auto *headerIcon = new QLabel(m_header);
    headerIcon->setPixmap(icons::pixmapByName(QStringLiteral("users"), Palette::brand.pick(dark), 26));
    headerRow->addWidget(headerIcon);
    m_headerLabel = new QLabel(m_header);
    m_headerLabel->setObjectName(QStringLiteral("feeSelectedClassLabel"));
    setTextStyle(m_headerLabel, Type::title);
    headerRow->addWidget(m_headerLabel, 1);
    auto *eventFee = new QPushButton(QStringLiteral("Event Fee"), m_header);
    eventFee->setObjectName(QStringLiteral("feeSelectedClassEventFee"));
    setButtonIcon(eventFee, QStringLiteral("calendar"), Palette::onFill.pick(dark), 16);
    // The member is read at the moment of the click, so this one button serves whichever class
    // redrawClassFees last put into the header.
    connect(eventFee, &QPushButton::clicked, this, [this] { addClassEventFee(m_headerGroup); });
    headerRow->addWidget(eventFee);
    m_header->hide();
    column->addWidget(m_header);

    m_noStudents = new ServerState(QStringLiteral("No students found"), QStringLiteral("Change the search or class filter to manage fees."),
                                   kUsersIcon, [this] { refresh(); }, std::nullopt, inner);
    m_noStudents->setObjectName(QStringLiteral("feeNoStudents"));
    m_noStudents->hide();
    // This panel and the two lists below have the same stretch. redrawClassFees shows one of the
    // three at a time, and that one fills the space under the card.
    column->addWidget(m_noStudents, 1);

    m_classModel = new RecordListModel(this);
    m_classList = new ActionCardView(&classCard, inner);
    m_classList->setObjectName(QStringLiteral("feeClassList"));
    m_classList->setModel(m_classModel);
    m_classList->setUniformItemSizes(true); // one line each: thousands of rows lay out at once
    // The clicked row number is turned into the group's label at once, because row numbers may
    // mean another class after the reload that follows.
    connect(m_classList->cardDelegate(), &ActionCardDelegate::cardClicked, this,
            [this](int row) { chooseClass(json::text(json::find(m_classModel->record(row), "class_label"))); });
    connect(m_classList->cardDelegate(), &ActionCardDelegate::actionRequested, this,
            [this](int row) { addClassEventFee(m_classModel->record(row)); });
    column->addWidget(m_classList, 1);

    m_studentModel = new RecordListModel(this);
    m_studentList = new ActionCardView(&studentCard, inner);
    m_studentList->setObjectName(QStringLiteral("feeStudentList"));
    m_studentList->setModel(m_studentModel);
    // Holds here too, since studentCard gives a single line of text.
    m_studentList->setUniformItemSizes(true);
    m_studentList->hide();
    connect(m_studentList->cardDelegate(), &ActionCardDelegate::cardClicked, this,
            [this](int row) { openStudent(m_studentModel->record(row)); });
    column->addWidget(m_studentList, 1);

    m_page->setContent(content);
    // Ties the page to its data: load supplies the rows and show receives them once they have
    // arrived.
    m_page->setLoad<JsonList>([this] { return load(); }, [this](JsonList &rows) { return show(rows); });
    return m_page;
}

QCoro::Task<JsonList> OfficeFeesView::load()
{
    // A missing token becomes the empty text, which loadStudentRows answers with "Please login
    // again". The field is read on every load, so a refresh also applies text that was typed
    // without pressing Enter.
    return loadStudentRows(m_api, m_auth->accessToken().value_or(QString()), m_search->text());
}

bool OfficeFeesView::show(JsonList &rows)
{
    m_rows = std::move(rows);
    // Grouping reads m_rows because rows has just been moved from. The groups hold copies of the
    // rows, so m_rows stays whole for the case where the chosen class is not found.
    m_groups = fees::groupByClass(m_rows);
    redrawClassFees();
    return true; // the search card stays, with "No students found" under it
}

// Shows one of four states: no rows, all classes, the chosen class under its header, or all found
// students when that class is not among the groups. The model that is not on show is cleared, so a
// hidden list keeps no outdated cards.
void OfficeFeesView::redrawClassFees()
{
    // Set before the early return, so the way back to all classes stays even when the search finds
    // nobody.
    m_allClasses->setVisible(m_selected.has_value());
    if (m_rows.empty()) {
        m_noStudents->show();
        m_header->hide();
        m_classList->hide();
        m_studentList->hide();
        m_classModel->clear();
        m_studentModel->clear();
        return;
    }
    m_noStudents->hide();
    if (!m_selected) {
        JsonList groups;
        groups.reserve(m_groups.size());
        for (const fees::ClassGroup &group : m_groups)
            groups.push_back(group.group);
        m_classModel->setRecords(std::move(groups));
        m_studentModel->clear();
        m_header->hide();
        m_studentList->hide();
        m_classList->show();
        return;
    }
    m_classModel->clear();
    m_classList->hide();
    // The pointer leads into m_groups and holds only until the next load replaces them, which is
    // why the group is copied into m_headerGroup.
    const fees::ClassGroup *group = fees::groupLabelled(m_groups, *m_selected);
    if (group) {
        m_headerGroup = group->group;
        m_headerLabel->setText(fees::classTileTitle(group->group));
        m_header->show();
        // groupByClass gives each group this list, so the key is present in the constant map read
        // here.
        const Json &students = group->group["students"];
        m_studentModel->setRecords(JsonList(students.begin(), students.end()));
    } else {
        // The search no longer finds that class: everyone it found.
        m_headerGroup = Json();
        m_header->hide();
        // m_selected is left as it is, so a later search that finds the class again brings its
        // header back.
        m_studentModel->setRecords(m_rows);
    }
    m_studentList->show();
}

// Keeps the chosen class and the search text; only the rows are fetched again.
void OfficeFeesView::refresh()
{
    m_page->load();
}

// Handles clicks on the tab bar as well as calls from code. A call for another tab first moves the
// bar, whose signal calls this method a second time; only that second call does the switching.
void OfficeFeesView::selectTab(Tab tab)
{
    if (m_tabs->currentIndex() != static_cast<int>(tab)) {
        m_tabs->setCurrentIndex(static_cast<int>(tab)); // comes back here through currentChanged
        return;
    }
    // Without this check, choosing the tab already shown would throw away the requests and build
    // them again.
    if (m_tab == tab && m_pages->currentIndex() == static_cast<int>(tab))
        return;
    m_tab = tab;
    // The requests open afresh each time their tab is chosen.
    if (m_requests) {
        m_requestsHolder->layout()->removeWidget(m_requests);
        // The widget is deleted later by the event loop, not during this call, while the pointer
        // is cleared at once so that it is not used again.
        m_requests->deleteLater();
        m_requests = nullptr;
    }
    if (tab == Tab::payRequests) {
        QPointer<OfficeFeesView> self(this);
        // The callback is held by the tab and may run at a later time, so it checks that this view
        // still exists before refreshing it.
        m_requests = new PaymentRequestsTab(*m_auth, m_api, [self] {
            if (self)
                self->refresh();
        }, m_requestsHolder);
        m_requestsHolder->layout()->addWidget(m_requests);
    }
    // The tab's number doubles as the page index, so the pages must be added in the same order as
    // the tabs.
    m_pages->setCurrentIndex(static_cast<int>(tab));
}

void OfficeFeesView::chooseClass(const QString &label)
{
    // The choice is stored before the reload, and the class appears once show redraws. If the load
    // fails, the choice remains for the next attempt.
    m_selected = label;
    refresh();
}

// Drops only the class; a search text still in the field goes on limiting the rows.
void OfficeFeesView::showAllClasses()
{
    m_selected.reset();
    refresh();
}

void OfficeFeesView::openStudent(const Json &row)
{
    launch(pushStudent(row), QStringLiteral("student fee detail"));
}

// Takes the row by value, since the caller's reference need not last while the coroutine waits.
QCoro::Task<> OfficeFeesView::pushStudent(Json row)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        co_return;
    QPointer<OfficeFeesView> self(this);
    co_await navigator->pushWidget(new AdminStudentFeeDetail(*m_auth, std::move(row)), QStringLiteral("/fees/student"));
    // The view may have been destroyed during the wait, so no member is touched until this check
    // has passed.
    if (!self)
        co_return;
    emit studentPageClosed();
    // Payments may have changed on the student's page, so the totals are fetched again even if
    // nothing was altered there.
    refresh();
}

// Serves both the calendar action on a class card and the header's button, which pass the same
// kind of group map. The list behind the dialog is reloaded only when the dialog calls back.
void OfficeFeesView::addClassEventFee(const Json &group)
{
    QPointer<OfficeFeesView> self(this);
    launch(ClassEventFeeDialog::open(*m_auth, m_api, group, this,
                                     [self] {
                                         if (self)
                                             self->refresh();
                                     }),
           QStringLiteral("class event fee"));
}

void OfficeFeesView::openPaymentOptionsManager()
{
    // The sheet gets a guarded pointer, so a callback that comes after the view is gone does
    // nothing.
    QPointer<OfficeFeesView> self(this);
    launch(PaymentOptionsSheet::open(*m_auth, m_api, this,
                                     [self] {
                                         if (self)
                                             self->refresh();
                                     }),
           QStringLiteral("payment options"));
}

} // namespace qb
