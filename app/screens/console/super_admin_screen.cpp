/*
 * Builds the super admin's console: two tabs over a stack, one listing the schools with their
 * totals, the other the registration requests. Each page fetches its own list, moves it into a
 * member and rebuilds its cards from it, so what is on screen mirrors the last load. A button on a
 * card starts a coroutine that may ask a question, sends one request through the shared api
 * object, and on success reloads the affected page instead of editing the card. Since reloads
 * replace cards and the screen can close meanwhile, the coroutines recheck guarded pointers after
 * waiting.
 */
#include "screens/console/super_admin_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "screens/console/console_rules.h"
#include "screens/console/console_widgets.h"
#include "screens/console/school_detail_sheet.h"
#include "services/super_admin_api.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/icon_tile.h"
#include "widgets/list_top.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/save_routine.h"
#include "widgets/school_logo.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// Private-use code points, drawn through icons::icon or handed to the tiles and stat cards; the
// other icons here are looked up by name.
constexpr char32_t kHomeIcon = 0xE980;
constexpr char32_t kInboxIcon = 0xE95B;
constexpr char32_t kInfoIcon = 0xE983;
constexpr char32_t kUsersIcon = 0xEA03;
constexpr char32_t kUserIcon = 0xEA02;
// The widest a page's column gets. In a viewport 1400 wide the column stops at 1100 and the layout
// centres it, leaving 150 on each side.
constexpr int kColumnWidth = 1100;
constexpr PaletteColor kStudentsColour{0xFF16A34A, 0xFF16A34A};

// A button in one colour: outlined (text and border in it) or filled (white on it).
void paintButton(QPushButton *button, const PaletteColor &color, bool filled, const QString &featherName)
{
    // The colour is resolved once and written into the style sheet as text, so the button keeps it
    // until it is painted again. In both templates %1 occurs twice and the one tone fills both
    // places.
    const QColor tone = color.pick();
    if (filled)
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-color: %1; }")
                                  .arg(cssColor(tone), cssColor(Palette::onFill.pick())));
    else
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border-color: %1; }").arg(cssColor(tone)));
    if (!filled)
        setStyleProperty(button, "variant", QStringLiteral("outlined"));
    setButtonIcon(button, featherName, filled ? Palette::onFill.pick() : tone);
    button->setCursor(Qt::PointingHandCursor);
}

// Wraps a column in a holder with margins and puts that into a scroll area parented to the page.
// The column may arrive without a parent: adding it to the holder's layout gives it one, and
// setWidget hands the holder to the scroll area, so the whole chain is deleted with the page.
QScrollArea *scrollingColumn(QWidget *page, QWidget *column)
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(16, 16, 16, 24);
    column->setMaximumWidth(kColumnWidth);
    row->addWidget(column, 1);
    auto *scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the holder follow the viewport's width. With the horizontal bar switched off, text
    // wider than the window could not be reached, which is why the long labels on these pages
    // wrap.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(holder);
    // Has to come after setWidget, because QScrollArea turns autoFillBackground on for the widget
    // it is given.
    holder->setAutoFillBackground(false); // the page paints its own ground
    return scroll;
}

QWidget *spinnerPage(const QString &objectName)
{
    auto *spinner = new QWidget;
    spinner->setObjectName(objectName);
    auto *centre = new QVBoxLayout(spinner);
    centre->addStretch(1);
    centre->addWidget(new ProgressRing(36, 4, QColor(), spinner), 0, Qt::AlignHCenter);
    centre->addStretch(1);
    return spinner;
}

// The record's id as it stands (null when missing).
Json idOf(const Json &record)
{
    const Json *id = json::find(record, "id");
    return id ? *id : Json();
}

// Empties a list before it is filled again. Widgets go through deleteLater, so a card is not
// destroyed while one of its own handlers is still on the stack. Only direct items are handled:
// the widgets of a nested layout would stay behind, so the lists cleared here hold just widgets,
// spacings and stretches.
void clearLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        // A layout item does not own its widget, and takeAt passes the item to the caller, so it
        // is deleted separately; spacings and stretches have no widget and end here.
        delete item;
    }
}

QLabel *textLabel(const QString &text, const TextStyle &style, QWidget *parent, const QString &objectName = {})
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    setTextStyle(label, style);
    return label;
}

// A routine that locks the buttons of one card while its request runs; failures show as toasts.
SaveRoutine *routineFor(QWidget *card, std::initializer_list<QWidget *> buttons)
{
    // The routine is a child of the card and dies with it when the list is rebuilt. Callers
    // therefore keep it in a QPointer and test it before use.
    auto *routine = new SaveRoutine(card);
    routine->lock(buttons);
    return routine;
}

// "Create": the dialog stays, locked, while the school is created; it closes on success.
QCoro::Task<> createSchool(std::shared_ptr<SuperAdminApi> api, QPointer<SaveRoutine> routine, QString name, QString logoPath,
                           ModalHandle handle, std::function<bool()> reloadSchools)
{
    // The request's data is captured by value, and the parameters are values too: the coroutine
    // outlives the click handler that started it.
    const auto send = [api, name, logoPath] { return api->createSchool(name, logoPath); };
    if (!routine)
        co_return;
    // False leaves the dialog open with the name as typed, so the user can try again.
    const bool done = co_await routine->run(send);
    if (!done)
        co_return;
    // Closing also ends the wait at the foot of showAddSchoolModal, which then allows another
    // dialog. The routine is not touched after this point, as it belongs to the dialog.
    handle.close();
    if (!reloadSchools())
        co_return;
    AppFeedback::showSnackBar(SnackBarRequest::plain(QStringLiteral("School created successfully"), MessageKind::success));
}

} // namespace

// Order matters in here: the stack exists before the page contents, which use it as parent, and
// each page gets its content before its first load, since the load handlers write into the lists
// and labels made there.
SuperAdminScreen::SuperAdminScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth),
      m_api(std::make_shared<SuperAdminApi>([session = QPointer<AuthProvider>(&auth)]() -> std::optional<QString> {
          // The token is read when the api calls back, not when the screen is built, so a later
          // token is picked up. Once the AuthProvider is gone the callback yields no token instead
          // of reading a dead object.
          return session ? session->accessToken() : std::nullopt;
      }, auth.networkClient()))
{
    setObjectName(QStringLiteral("superAdminScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TopBar *bar = makeTopBar(this, QStringLiteral("Super Admin Panel"), false);
    m_refresh = new QAction(QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("refresh"));
    m_refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // The key works wherever the focus is in the window; the action also has to be added to the
    // screen itself for that.
    m_refresh->setShortcutContext(Qt::WindowShortcut);
    addAction(m_refresh);
    connect(m_refresh, &QAction::triggered, this, &SuperAdminScreen::reload);
    bar->addAction(m_refresh, QStringLiteral("refresh-cw"));
    auto *signOutAction = new QAction(QStringLiteral("Sign out"), this);
    signOutAction->setObjectName(QStringLiteral("signOut"));
    connect(signOutAction, &QAction::triggered, this, &SuperAdminScreen::signOut);
    QToolButton *signOutButton = bar->addAction(signOutAction, QStringLiteral("log-out"));
    // Dark mode: the bars take the cards' dark navy surface; the page stays light (paintEvent).
    if (processDarkFlag())
        bar->setColor(Palette::card.pick(true));
    // Comes after addAction, which was given the same icon by name, so that this version in the
    // error colour is the one left on the button.
    signOutButton->setIcon(QIcon(icons::pixmapByName(QStringLiteral("log-out"), Palette::error.pick(), 22)));
    layout->addWidget(bar);

    // The tab bar, the pending badge after "Requests".
    auto *tabRow = new QFrame(this);
    // The dark-mode style sheet below selects the row by this name, which keeps the background off
    // other frames.
    tabRow->setObjectName(QStringLiteral("consoleTabRow"));
    tabRow->setProperty("appBar", true);
    if (processDarkFlag())
        tabRow->setStyleSheet(QStringLiteral("QFrame#consoleTabRow { background: %1; }").arg(cssColor(Palette::card.pick(true))));
    auto *tabLayout = new QHBoxLayout(tabRow);
    tabLayout->setContentsMargins(4, 0, 4, 0);
    m_tabs = new QTabBar(tabRow);
    m_tabs->setObjectName(QStringLiteral("consoleTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setIconSize(QSize(16, 16));
    // The order of the tabs has to match the order in which the pages enter the stack, because the
    // tab index is passed on as the page index: 0 is Schools, 1 is Requests. The badge is tied to
    // index 1 as well.
    m_tabs->addTab(icons::icon(kHomeIcon, Palette::onFill.pick(), 16), QStringLiteral("Schools"));
    m_tabs->addTab(icons::icon(kInboxIcon, Palette::onFill.pick(), 16), QStringLiteral("Requests"));
    m_badge = makeChip(QString(), Palette::error, true, m_tabs);
    m_badge->setObjectName(QStringLiteral("pendingBadge"));
    m_tabs->setTabButton(1, QTabBar::RightSide, m_badge);
    // Hidden only after setTabButton, which shows the widget it is given. It stays hidden until
    // updateBadge finds a pending request.
    m_badge->hide();
    tabLayout->addWidget(m_tabs);
    tabLayout->addStretch(1);
    layout->addWidget(tabRow);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("consolePages"));
    keepPageInks(m_stack);
    layout->addWidget(m_stack, 1);

    // Schools.
    m_schoolsPage = new LoadingPage(m_stack);
    m_schoolsPage->setObjectName(QStringLiteral("schoolsPage"));
    // Takes the shortcut off the page's own refresh action, since the screen's F5 already reloads
    // both pages. When two enabled actions in one window share a key, Qt treats it as ambiguous
    // and triggers neither.
    m_schoolsPage->refreshAction()->setShortcut(QKeySequence());
    m_schoolsPage->setPlaceholder(spinnerPage(QStringLiteral("schoolsLoading")));
    m_schoolsPage->setContent(buildSchoolsContent());
    // The fetch captures only the api, held by shared_ptr, and does not need the screen; the
    // second callable takes over the result and draws it.
    m_schoolsPage->setLoad<JsonList>([api = m_api] { return api->dashboard(); },
                                     [this](JsonList &schools) {
                                         m_schools = std::move(schools);
                                         showSchools();
                                         // True even for an empty list: showSchools draws its own
                                         // card for that case, and the totals and the Add School
                                         // button have to stay in view.
                                         return true;
                                     });
    m_stack->addWidget(m_schoolsPage);

    // Requests.
    m_requestsPage = new LoadingPage(m_stack);
    m_requestsPage->setObjectName(QStringLiteral("requestsPage"));
    m_requestsPage->refreshAction()->setShortcut(QKeySequence());
    m_requestsPage->setPlaceholder(spinnerPage(QStringLiteral("requestsLoading")));
    m_requestsPage->setContent(buildRequestsContent());
    auto *empty = new ServerState(QStringLiteral("No school registration requests yet."), QString(), kInboxIcon);
    empty->setObjectName(QStringLiteral("requestsEmpty"));
    m_requestsPage->setEmptyPanel(empty);
    m_requestsPage->setLoad<JsonList>([api = m_api] { return api->schoolRequests(); },
                                      [this](JsonList &requests) {
                                          m_requests = std::move(requests);
                                          // Runs for an empty list too, so old cards go and the
                                          // badge drops to zero before the false below reports
                                          // that there is nothing to list.
                                          showRequests();
                                          return !m_requests.empty();
                                      });
    m_stack->addWidget(m_requestsPage);

    // Connected after both sides are filled. The tab bar and the stack each start at index 0, so
    // they agree before the first signal.
    connect(m_tabs, &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
    m_schoolsPage->load();
    // Loaded at once, not when its tab is first opened, because the badge on the tab needs the
    // count.
    m_requestsPage->load();
}

SuperAdminScreen::~SuperAdminScreen() = default;

void SuperAdminScreen::paintEvent(QPaintEvent *)
{
    // The page keeps its light ground in both modes.
    QPainter painter(this);
    painter.fillRect(rect(), Palette::pageBackground.pick(false));
}

// Reloads both pages whichever tab is in front, so the badge and the totals are renewed together.
void SuperAdminScreen::reload()
{
    m_schoolsPage->refresh();
    m_requestsPage->refresh();
}

// Lays out the fixed parts of the Schools page and leaves the totals grid and the card list empty;
// showSchools fills them after each load. The name in the greeting is read once, here.
QWidget *SuperAdminScreen::buildSchoolsContent()
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("schoolsColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The conditional yields a temporary optional, because one branch is nullopt; binding it to a
    // const reference keeps it alive to the end of the function.
    const std::optional<AppUser> &user = m_auth ? m_auth->user() : std::nullopt;
    m_welcome = textLabel(QStringLiteral("Welcome, ") + (user ? user->name : QStringLiteral("Super Admin")), Type::headline,
                          column, QStringLiteral("consoleWelcome"));
    layout->addWidget(m_welcome);
    layout->addSpacing(4);
    QLabel *lead = textLabel(QStringLiteral("Manage all schools and their administrators from here."), Type::lead, column,
                             QStringLiteral("consoleLead"));
    lead->setWordWrap(true);
    setStyleProperty(lead, "secondary", true);
    layout->addWidget(lead);
    layout->addSpacing(20);

    // Has to be a direct item of the column's layout: showSchools reaches both the column and this
    // layout through the grid's parent when it swaps the grid.
    m_totals = new TotalsGrid(column);
    layout->addWidget(m_totals);
    layout->addSpacing(24);

    auto *heading = new QHBoxLayout;
    heading->addWidget(textLabel(QStringLiteral("Managed Schools"), Type::title, column, QStringLiteral("managedSchoolsTitle")), 1);
    auto *add = new QPushButton(QStringLiteral("Add School"), column);
    add->setObjectName(QStringLiteral("addSchoolButton"));
    setButtonIcon(add, QStringLiteral("plus"), Palette::onFill.pick());
    add->setCursor(Qt::PointingHandCursor);
    connect(add, &QPushButton::clicked, this, [this] { launch(showAddSchoolModal(), QStringLiteral("add school")); });
    heading->addWidget(add);
    layout->addLayout(heading);
    layout->addSpacing(12);

    // A layout of its own inside the column, so that clearing the cards leaves the heading above
    // and the stretch below in place.
    m_schoolList = new QVBoxLayout;
    m_schoolList->setSpacing(12);
    layout->addLayout(m_schoolList);
    layout->addStretch(1);
    m_schoolsScroll = scrollingColumn(m_stack, column);
    return m_schoolsScroll;
}

void SuperAdminScreen::reloadSchoolsAfterAdd()
{
    // The new school stands at the list's top: the list shows it when it comes back.
    showTopAtNextReload(m_schoolsPage, &LoadingPage::loadFinished, m_schoolsScroll, [this]() -> QWidget * {
        QLayoutItem *first = m_schoolList->itemAt(0);
        return first ? first->widget() : nullptr;
    });
    m_schoolsPage->refresh();
}

QWidget *SuperAdminScreen::buildRequestsContent()
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("requestsColumn"));
    // Here the list is the column's own layout, so showRequests can get the cards' parent from it
    // with parentWidget.
    m_requestList = new QVBoxLayout(column);
    m_requestList->setContentsMargins(0, 0, 0, 0);
    m_requestList->setSpacing(12);
    return scrollingColumn(m_stack, column);
}

// Redraws the Schools page from m_schools. Totals and cards come from the same list, so they agree
// with each other after each load.
void SuperAdminScreen::showSchools()
{
    for (QWidget *card : m_totals->cards())
        card->deleteLater();
    // The grid keeps its list; a new grid takes the fresh cards.
    auto *grid = new TotalsGrid(m_totals->parentWidget());
    // The new grid takes the old one's slot, between the lead text and the heading. m_totals is
    // moved on to it before the stat cards are made, because they take it as their parent.
    qobject_cast<QVBoxLayout *>(m_totals->parentWidget()->layout())->replaceWidget(m_totals, grid);
    m_totals->deleteLater();
    m_totals = grid;
    const console::Totals totals = console::totalsOf(m_schools);
    m_totals->addCard(makeStatCard(QStringLiteral("totalSchools"), QStringLiteral("Total Schools"), totals.schools,
                                            kHomeIcon, Palette::brand, m_totals));
    m_totals->addCard(makeStatCard(QStringLiteral("totalAdmins"), QStringLiteral("Total Admins"), totals.admins,
                                            kUsersIcon, Palette::accent, m_totals));
    m_totals->addCard(makeStatCard(QStringLiteral("totalStudents"), QStringLiteral("Total Students"), totals.students,
                                            kUserIcon, kStudentsColour, m_totals));

    clearLayout(m_schoolList);
    QWidget *parent = m_totals->parentWidget();
    // With no schools the three totals still show above, and this single card stands in for the
    // list.
    if (m_schools.empty()) {
        QFrame *card = makeCard(parent, QStringLiteral("noSchoolsCard"), Corner::card, 20);
        card->setGraphicsEffect(nullptr);
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        qobject_cast<QVBoxLayout *>(card->layout())->addLayout(row);
        row->addWidget(new IconTile(kInfoIcon, 36, Corner::field, 20, Palette::iconSquare, Palette::brand, card));
        QLabel *text = textLabel(QStringLiteral("No schools found. Create one to get started."), Type::body, card,
                                 QStringLiteral("noSchoolsText"));
        text->setWordWrap(true);
        row->addWidget(text, 1);
        m_schoolList->addWidget(card);
        return;
    }
    for (size_t i = 0; i < m_schools.size(); ++i)
        m_schoolList->addWidget(schoolCard(m_schools[i], int(i)));
}

// Builds one school's card. Whether the school is disabled decides the border, the badge and the
// look and wording of the toggle, all from the record as last loaded; a change shows only once a
// reload builds a new card.
QWidget *SuperAdminScreen::schoolCard(const Json &school, int index)
{
    const bool disabled = console::isSchoolDisabled(school);
    QWidget *parent = m_totals->parentWidget();
    // The index keeps names distinct within one build, as the style sheet below selects the card
    // by name. QLabel is itself a QFrame, so a rule for plain QFrame would put the border around
    // the texts as well.
    const QString name = QStringLiteral("schoolCard%1").arg(index);
    QFrame *card = makeCard(parent, name, Corner::card, 16);
    // A null effect removes and deletes any graphics effect already set on the card.
    card->setGraphicsEffect(nullptr);
    const QColor border = disabled ? withOpacity(Palette::error.pick(), 0.45) : Palette::outline.pick();
    card->setStyleSheet(QStringLiteral("QFrame#%1 { border: %2; }").arg(name, cssBorder(border)));
    auto *column = qobject_cast<QVBoxLayout *>(card->layout());
    column->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    column->addLayout(top);
    const Json *logo = json::find(school, "logo_url");
    // A school without a logo address gives the tile an empty string; the home icon is passed
    // along with it.
    auto *tile = new SchoolLogo(json::isNone(logo) ? QString() : json::text(logo), 46, Palette::iconSquare.pick(),
                                Palette::brand.pick(), Corner::field, card, SchoolLogo::kHomeIcon);
    top->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *title = new ElidedLabel(console::schoolName(school), card);
    title->setObjectName(QStringLiteral("schoolName"));
    title->setMaxLines(2);
    setTextStyle(title, Type::rowTitle);
    // No stretch on the name and one at the row's end, so the badge follows the name directly
    // instead of moving to the far edge.
    titleRow->addWidget(title, 0);
    if (disabled) {
        QLabel *badge = makeChip(QStringLiteral("DISABLED"), Palette::error, true, card);
        badge->setObjectName(QStringLiteral("disabledBadge"));
        titleRow->addWidget(badge, 0, Qt::AlignVCenter);
    }
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    QLabel *counts = textLabel(console::schoolCounts(school), Type::small, card, QStringLiteral("schoolCounts"));
    counts->setWordWrap(true);
    setStyleProperty(counts, "secondary", true);
    texts->addWidget(counts);
    top->addLayout(texts, 1);
    auto *details = new QPushButton(QStringLiteral("Details"), card);
    details->setObjectName(QStringLiteral("schoolDetails"));
    setStyleProperty(details, "variant", QStringLiteral("text"));
    details->setLayoutDirection(Qt::RightToLeft); // the chevron after the word
    setButtonIcon(details, QStringLiteral("chevron-right"), Palette::brand.pick());
    details->setCursor(Qt::PointingHandCursor);
    // The record is copied into the handler. The parameter refers to an element of m_schools, and
    // the next load replaces that list.
    connect(details, &QPushButton::clicked, this, [this, school] { showSchoolDetails(school); });
    top->addWidget(details, 0, Qt::AlignTop);

    auto *toggle = new QPushButton(disabled ? QStringLiteral("Enable School") : QStringLiteral("Disable School"), card);
    toggle->setObjectName(QStringLiteral("schoolToggle"));
    paintButton(toggle, disabled ? Palette::success : Palette::error, false,
                disabled ? QStringLiteral("toggle-left") : QStringLiteral("toggle-right"));
    column->addWidget(toggle);
    SaveRoutine *routine = routineFor(card, {toggle});
    // The routine can vanish with its card, hence the QPointer. The running check stops a second
    // request for the same card while one is under way.
    connect(toggle, &QPushButton::clicked, this, [this, school, routine = QPointer<SaveRoutine>(routine)] {
        if (routine && !routine->isRunning())
            launch(toggleSchoolDisabled(school, routine), QStringLiteral("enable or disable a school"));
    });
    return card;
}

// Splits the requests into pending and decided and lists the pending ones first, each group under
// its own header. A group without entries gets no header.
void SuperAdminScreen::showRequests()
{
    clearLayout(m_requestList);
    updateBadge();
    QWidget *parent = m_requestList->parentWidget();
    JsonList pending;
    JsonList decided;
    // Each group keeps the order of the loaded list. With A decided, then B and C pending, pending
    // is B, C and decided is A.
    for (const Json &request : m_requests)
        (console::isPending(request) ? pending : decided).push_back(request);
    // Counts on through both groups so that no two cards share an object name: in the example B is
    // requestCard0, C requestCard1 and A requestCard2.
    int index = 0;
    if (!pending.empty()) {
        m_requestList->addWidget(makeSectionHeader(QStringLiteral("Pending Review"), QStringLiteral("clock"),
                                                            Palette::warning, parent));
        for (const Json &request : pending)
            m_requestList->addWidget(requestCard(request, true, index++));
        m_requestList->addSpacing(24);
    }
    if (!decided.empty()) {
        m_requestList->addWidget(makeSectionHeader(QStringLiteral("Previous Requests"), QStringLiteral("archive"),
                                                            lightOf(Palette::secondaryText), parent));
        for (const Json &request : decided)
            m_requestList->addWidget(requestCard(request, false, index++));
    }
    // Added on each rebuild, because clearLayout takes the stretch out along with the cards;
    // without it a short list would spread over the height of the page.
    m_requestList->addStretch(1);
}

// Builds one request's card. withActions is true for pending requests and adds the two buttons; a
// decided request gets the same card without them.
QWidget *SuperAdminScreen::requestCard(const Json &request, bool withActions, int index)
{
    QWidget *parent = m_requestList->parentWidget();
    QFrame *card = makeCard(parent, QStringLiteral("requestCard%1").arg(index), Corner::card, 16);
    card->setGraphicsEffect(nullptr);
    card->setProperty("pending", withActions);
    auto *column = qobject_cast<QVBoxLayout *>(card->layout());
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    column->addLayout(top);
    top->addWidget(new IconTile(kHomeIcon, 42, Corner::field, 22, Palette::iconSquare, Palette::brand, card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const Json *schoolName = json::find(request, "school_name");
    QLabel *title = textLabel(json::isNone(schoolName) ? QStringLiteral("Unnamed School") : json::text(schoolName),
                              Type::rowTitle, card, QStringLiteral("requestSchool"));
    title->setWordWrap(true);
    texts->addWidget(title);
    const QString city = json::text(json::find(request, "city"));
    // The city line is left out when there is no city, while the name, mail and phone rows below
    // appear in any case, with their text coming from infoText.
    if (!city.isEmpty()) {
        QLabel *cityLabel = textLabel(city, Type::small, card, QStringLiteral("requestCity"));
        setStyleProperty(cityLabel, "secondary", true);
        texts->addWidget(cityLabel);
    }
    top->addLayout(texts, 1);
    const console::StatusLabel status = console::statusLabel(request);
    QLabel *chip = makeChip(status.text, status.color, false, card);
    chip->setObjectName(QStringLiteral("requestStatus"));
    top->addWidget(chip, 0, Qt::AlignTop);

    auto *divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    column->addWidget(makeInfoRow(QStringLiteral("user"), console::infoText(json::find(request, "admin_name")), card));
    column->addWidget(makeInfoRow(QStringLiteral("mail"), console::infoText(json::find(request, "email")), card));
    column->addWidget(makeInfoRow(QStringLiteral("phone"), console::infoText(json::find(request, "phone")), card));
    const Json *submitted = json::find(request, "submitted_at");
    if (!json::isNone(submitted))
        column->addWidget(makeInfoRow(QStringLiteral("clock"), json::text(submitted), card));

    if (withActions) {
        auto *actions = new QHBoxLayout;
        actions->setSpacing(12);
        auto *reject = new QPushButton(QStringLiteral("Reject"), card);
        reject->setObjectName(QStringLiteral("rejectRequest"));
        paintButton(reject, Palette::error, false, QStringLiteral("x-circle"));
        auto *approve = new QPushButton(QStringLiteral("Approve"), card);
        approve->setObjectName(QStringLiteral("approveRequest"));
        paintButton(approve, Palette::success, true, QStringLiteral("check-circle"));
        actions->addWidget(reject, 1);
        actions->addWidget(approve, 1);
        column->addSpacing(4);
        column->addLayout(actions);
        // One routine locks both buttons, so a request cannot be rejected while its approval is
        // running, or the other way round.
        SaveRoutine *routine = routineFor(card, {reject, approve});
        const QPointer<SaveRoutine> held(routine);
        connect(approve, &QPushButton::clicked, this, [this, request, held] {
            if (held && !held->isRunning())
                launch(approveRequest(request, held), QStringLiteral("approve a school request"));
        });
        connect(reject, &QPushButton::clicked, this, [this, request, held] {
            if (held && !held->isRunning())
                launch(rejectRequest(request, held), QStringLiteral("reject a school request"));
        });
    }
    return card;
}

// Follows each load of the requests. The order is fixed: the text sets the size, the size has to
// be known before the tab makes room, and visibility comes last because setTabButton changes it by
// itself.
void SuperAdminScreen::updateBadge()
{
    const int pending = console::pendingCount(m_requests);
    m_badge->setText(QString::number(pending));
    m_badge->adjustSize();
    m_tabs->setTabButton(1, QTabBar::RightSide, m_badge); // the tab makes room for the new size
    m_badge->setVisible(pending > 0);
}

// Asks first, then sends the opposite of the school's present state. The record and the pointer
// are taken by value, as the click handler's copies may be gone once the coroutine resumes. The
// caller has checked the routine, so it may be used up to the first wait without another test.
QCoro::Task<> SuperAdminScreen::toggleSchoolDisabled(Json school, QPointer<SaveRoutine> routine)
{
    const bool disabled = console::isSchoolDisabled(school);
    const console::Question question = console::toggleQuestion(school);
    auto alive = guard(this);
    // The routine holds the button while the question is open as well, so a second click asks nothing.
    routine->setLocked(true);
    const bool yes = co_await Dialogs::confirm(question.title, question.text, question.okLabel, QStringLiteral("Cancel"), !disabled);
    // While the question was open the screen may have closed, or a reload may have replaced the
    // card and its routine. In both cases nothing is sent, and the locked button is gone too.
    if (!alive || !routine)
        co_return;
    // Released on both answers: after Cancel the button has to work again, and after a yes the
    // routine locks it anew for the length of the request.
    routine->setLocked(false);
    if (!yes)
        co_return;
    // The new state is the reverse of the loaded one: a disabled school gives enable = true and
    // the message "School enabled successfully", an active one gives false and "disabled".
    const bool enable = disabled;
    const Json id = idOf(school);
    const auto send = [api = m_api, id, enable] { return api->setSchoolEnabled(id, enable); };
    const bool done = co_await routine->run(send);
    if (!alive || !done)
        co_return;
    AppFeedback::showSnackBar(SnackBarRequest::plain(QStringLiteral("School ")
                                                     + (enable ? QStringLiteral("enabled") : QStringLiteral("disabled"))
                                                     + QStringLiteral(" successfully"), MessageKind::success));
    // Redraws the card with its new border, badge and button; until then it still shows the old
    // state.
    m_schoolsPage->refresh();
}

// Sends the approval without a question. Success touches both pages: the request is no longer
// pending, which changes the badge, and a school has been created, so the Schools page reloads and
// returns to its top, even behind the other tab.
QCoro::Task<> SuperAdminScreen::approveRequest(Json request, QPointer<SaveRoutine> routine)
{
    auto alive = guard(this);
    const Json id = idOf(request);
    const auto send = [api = m_api, id] { return api->approveRequest(id); };
    const bool done = co_await routine->run(send);
    if (!alive || !done)
        co_return;
    AppFeedback::showSnackBar(SnackBarRequest::plain(QStringLiteral("School approved and created"), MessageKind::success));
    m_requestsPage->refresh();
    reloadSchoolsAfterAdd();
}

QCoro::Task<> SuperAdminScreen::rejectRequest(Json request, QPointer<SaveRoutine> routine)
{
    auto alive = guard(this);
    const console::Question question = console::rejectQuestion(request);
    // Held while the dialog is open, so neither Reject nor Approve on this card can be pressed
    // until it is answered.
    routine->setLocked(true);
    const std::optional<QString> reason =
        co_await Dialogs::textInput(question.title, question.text, QString(), question.okLabel, QStringLiteral("Cancel"),
                                    TextInputLook{QStringLiteral("Reason (optional)"), 2, true});
    if (!alive || !routine)
        co_return;
    routine->setLocked(false);
    // No value means the dialog was cancelled. An empty string is a value, so confirming without a
    // reason still rejects the request.
    if (!reason)
        co_return;
    const Json id = idOf(request);
    const auto send = [api = m_api, id, text = *reason] { return api->rejectRequest(id, text); };
    const bool done = co_await routine->run(send);
    if (!alive || !done)
        co_return;
    AppFeedback::showSnackBar(SnackBarRequest::plain(QStringLiteral("Request rejected"), MessageKind::success));
    m_requestsPage->refresh();
}

// Builds the dialog, wires it and then waits until it closes, which is how m_adding stays true for
// exactly as long as the dialog is up. The dialog lives on the navigator's overlay, not in this
// screen, so its handlers must not rely on the screen being there.
QCoro::Task<> SuperAdminScreen::showAddSchoolModal()
{
    Navigator *navigator = Navigator::instance();
    if (m_adding || !navigator || !navigator->overlay())
        co_return;
    // Set only after the checks above: an early return past this line would leave the flag on and
    // block the button for good.
    m_adding = true;
    auto alive = guard(this);

    auto *dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("addSchoolDialog"));
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);
    column->addWidget(textLabel(QStringLiteral("Add New School"), Type::dialogTitle, dialog, QStringLiteral("addSchoolTitle")));
    auto *name = new QLineEdit(dialog);
    name->setObjectName(QStringLiteral("addSchoolName"));
    name->setPlaceholderText(QStringLiteral("School Name"));
    column->addWidget(name);
    auto *logo = new QPushButton(QStringLiteral("Choose school logo"), dialog);
    logo->setObjectName(QStringLiteral("addSchoolLogo"));
    setStyleProperty(logo, "variant", QStringLiteral("outlined"));
    setButtonIcon(logo, QStringLiteral("image"), Palette::brand.pick());
    column->addWidget(logo);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("addSchoolCancel"));
    setStyleProperty(cancel, "variant", QStringLiteral("text"));
    auto *create = new BusyButton(QStringLiteral("Create"), dialog);
    create->setObjectName(QStringLiteral("addSchoolCreate"));
    create->setFixedSize(120, 40);
    // An empty field emits no textChanged at the start, so the button has to begin disabled.
    create->setEnabled(false);
    buttons->addWidget(cancel);
    buttons->addWidget(create);
    column->addLayout(buttons);

    const ModalHandle handle = navigator->overlay()->openDialog(
        dialog, ModalOptions{.dismissible = true, .objectName = QStringLiteral("addSchoolScrim"), .maxWidth = 440});
    // Made after the dialog is opened, because it needs the modal's handle.
    auto *routine = new SaveRoutine(dialog);
    routine->lock({name, logo, cancel});
    routine->setButton(create);
    routine->setModal(handle);
    // Shared by the logo picker, which fills it in, and by Create, which reads it. The shared_ptr
    // keeps the string alive for a pick that finishes after the dialog has closed.
    auto picked = std::make_shared<QString>();

    // "Create" goes ahead only with a name that is not blank.
    connect(name, &QLineEdit::textChanged, create, [create, routine](const QString &text) {
        if (!routine->isRunning())
            create->setEnabled(!text.trimmed().isEmpty());
    });
    // Works out the state again when a run ends: a name of two spaces keeps the button off, " Oak
    // " turns it on.
    connect(routine, &SaveRoutine::runningChanged, create, [create, name](bool running) {
        if (!running)
            create->setEnabled(!name->text().trimmed().isEmpty());
    });
    connect(cancel, &QPushButton::clicked, dialog, [handle] { handle.close(); });
    connect(logo, &QPushButton::clicked, dialog,
            [logo, picked] { launch(pickSchoolLogo(logo, picked), QStringLiteral("pick a school logo")); });
    // Name and logo path are copied at the click, so a later change cannot alter the request under
    // way. The path is empty when no logo was picked. The screen is held weakly, since the dialog
    // can outlast it.
    connect(create, &QPushButton::clicked, dialog, [api = m_api, name, routine, picked, handle, screen = QPointer<SuperAdminScreen>(this)] {
        const QString trimmed = name->text().trimmed();
        if (trimmed.isEmpty() || routine->isRunning())
            return;
        // False when the screen is gone: nothing to reload, nothing to say.
        const auto reloadSchools = [screen] {
            if (screen)
                screen->reloadSchoolsAfterAdd();
            return !screen.isNull();
        };
        launch(createSchool(api, routine, trimmed, *picked, handle, reloadSchools), QStringLiteral("create a school"));
    });
    name->setFocus();
    // Resumes when the dialog closes, be it by Cancel, by dismissal or after a successful
    // creation, so the flag is cleared in one place.
    co_await handle.result();
    if (alive)
        m_adding = false;
}

// Hands the sheet a callback that reloads the schools after a change. It holds the page weakly, as
// the sheet may still be open when the page is gone, and it does not ask for the jump to the top
// that follows a new school.
void SuperAdminScreen::showSchoolDetails(const Json &school)
{
    SchoolDetailSheet::open(m_api, school, [page = QPointer<LoadingPage>(m_schoolsPage)] {
        if (page)
            page->refresh();
    });
}

void SuperAdminScreen::signOut()
{
    // Copied first because removing the routes may destroy this screen, after which m_auth could
    // not be read.
    AuthProvider *auth = m_auth;
    if (Navigator *navigator = Navigator::instance())
        launch(navigator->pushAndRemoveUntil(QStringLiteral("/login"), [](const RouteEntry &) { return false; }),
               QStringLiteral("sign-out"));
    if (auth)
        launch(auth->logout(), QStringLiteral("sign-out"));
}

} // namespace qb
