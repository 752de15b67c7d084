/*
 * Shows parent-teacher meetings one day at a time and lets those with the right schedule, edit and
 * delete them. The LoadingPage runs load(), and the result is sorted into m_sessions and drawn by
 * rebuild(). rebuild() derives the banner, pager and cards from m_sessions, m_selectedDateIndex
 * and the signed-in user, so paging to another day or a change of account redraws without a
 * request. Saving and deleting go through reload() instead, which returns to the first date and
 * fetches the list again. The dialog and delete coroutines can outlast the screen, so they check a
 * guard after waiting before they touch its members.
 */
#include "screens/academics/ptm_screen.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/academics/day_pagers.h"
#include "screens/academics/homework_cards.h"
#include "screens/academics/ptm_rules.h"
#include "screens/academics/ptm_sheet.h"
#include "services/api_errors.h"
#include "widgets/app_feedback.h"
#include "widgets/save_routine.h"
#include "widgets/elided_label.h"
#include "widgets/list_top.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kMeetingIcon = 0xE927; // calendar

void toast(const QString &text, MessageKind kind)
{
    AppFeedback::showMessage(text, kind);
}

// The card ground: the theme's card colour inside its outline, rounded.
class CardGround : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The theme is read at each paint, so a repaint is enough to follow a theme change.
        const bool dark = ThemeProvider::isDark();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Palette::outline.pick(dark), 1));
        p.setBrush(Palette::card.pick(dark));
        // A one-pixel pen is centred on its path. The half-pixel inset puts the outline on whole
        // pixels inside the widget instead of having its outer half cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Corner::card, Corner::card);
    }
};

} // namespace

// ---- Card -------------------------------------------------------------------------------------

PtmSessionCard::PtmSessionCard(const Json &session, bool viewerIsTeacher, bool withActions, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("ptmSessionCard"));
    // Maximum keeps the card from growing taller than its content; spare height in the list goes
    // to the stretch that rebuild() adds after the last card.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    const bool dark = ThemeProvider::isDark();
    const QColor muted = Palette::secondaryText.pick(dark);
    const ptm::CardTexts texts = ptm::cardTexts(session, viewerIsTeacher);
    const ptm::StatusChip status = ptm::statusChip(session);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 8, 14);
    column->setSpacing(6);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *chip = new HomeworkPill(status.text, status.foreground, status.background, false, this);
    chip->setObjectName(QStringLiteral("ptmStatusChip"));
    top->addWidget(chip);
    top->addStretch(1);
    // The button exists only when the viewer may change this session, which is why applyColours()
    // tests m_actions before using it.
    if (withActions) {
        m_actions = new QToolButton(this);
        m_actions->setObjectName(QStringLiteral("ptmActionsButton"));
        m_actions->setToolTip(QStringLiteral("PTM actions"));
        m_actions->setAutoRaise(true);
        m_actions->setIconSize(QSize(18, 18));
        m_actions->setCursor(Qt::PointingHandCursor);
        // The card just reports the click. The screen opens the menu, because it holds the session
        // and the edit and delete routines.
        connect(m_actions, &QToolButton::clicked, this, &PtmSessionCard::actionsRequested);
        top->addWidget(m_actions);
    }
    column->addLayout(top);

    auto *title = new ElidedLabel(texts.title, this);
    title->setObjectName(QStringLiteral("ptmCardTitle"));
    title->setMaxLines(2);
    title->setFont(Type::titleMedium.font());
    title->setColor(Palette::primaryText.pick(dark));
    column->addWidget(title);
    // An empty subtitle gets no label at all, so the column leaves no gap for it; the notes below
    // follow the same rule.
    if (!texts.subtitle.isEmpty()) {
        auto *subtitle = new ElidedLabel(texts.subtitle, this);
        subtitle->setObjectName(QStringLiteral("ptmCardSubtitle"));
        subtitle->setMaxLines(2);
        subtitle->setFont(Type::smallMedium.font());
        subtitle->setColor(muted);
        column->addWidget(subtitle);
    }

    auto *whenRow = new QHBoxLayout;
    whenRow->setSpacing(6);
    // Left without a picture here; applyColours() draws the clock into it.
    m_when = new QLabel(this);
    m_when->setFixedSize(16, 16);
    whenRow->addWidget(m_when);
    auto *when = new ElidedLabel(texts.when, this);
    when->setObjectName(QStringLiteral("ptmCardWhen"));
    when->setMaxLines(1);
    when->setFont(Type::small.font());
    when->setColor(Palette::primaryText.pick(dark));
    whenRow->addWidget(when, 1);
    column->addLayout(whenRow);

    if (!texts.notes.isEmpty()) {
        auto *notes = new ElidedLabel(texts.notes, this);
        notes->setObjectName(QStringLiteral("ptmCardNotes"));
        notes->setMaxLines(6);
        notes->setFont(Type::small.font());
        notes->setColor(muted);
        column->addWidget(notes);
    }
    // Has to come after m_when and the optional actions button are created, since it draws their
    // icons.
    applyColours();
}

void PtmSessionCard::applyColours()
{
    const bool dark = ThemeProvider::isDark();
    // A pixmap has its colour painted in, so the icons must be made anew for each theme.
    m_when->setPixmap(icons::pixmapByName(QStringLiteral("clock"), Palette::brand.pick(dark), 16));
    if (m_actions)
        m_actions->setIcon(QIcon(icons::pixmapByName(QStringLiteral("more-vertical"), Palette::secondaryText.pick(dark), 18)));
}

void PtmSessionCard::paintEvent(QPaintEvent *)
{
    const bool dark = ThemeProvider::isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::outline.pick(dark), 1));
    p.setBrush(Palette::card.pick(dark));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Corner::card, Corner::card);
}

void PtmSessionCard::changeEvent(QEvent *event)
{
    // Redraws the icons when the palette changes, then passes the event on so that QFrame still
    // does its own handling.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    QFrame::changeEvent(event);
}

// ---- Screen -----------------------------------------------------------------------------------

PtmScreen::PtmScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent)
    , m_auth(&auth)
    , m_api(auth.api())
{
    setObjectName(QStringLiteral("ptmScreen"));
    // Deletions run through this object by session id; see confirmDelete().
    m_deleting = new RowRoutine(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new TopBar(QStringLiteral("Parent-Teacher Meeting"), true, {}, this);
    popOnBack(bar, this);
    layout->addWidget(bar);

    m_page = new LoadingPage(this);
    m_page->setObjectName(QStringLiteral("ptmStack"));
    // While the first load runs: a ring in the middle.
    auto *waiting = new QWidget;
    auto *waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addWidget(new ProgressRing(36, 4, {}, waiting), 0, Qt::AlignCenter);
    waiting->setObjectName(QStringLiteral("ptmLoading"));
    m_page->setPlaceholder(waiting);
    // A failed load shows why only in general words; its retry starts again from the first date.
    m_page->setFailurePanel([this](const QString &, std::function<void()> retry) -> QWidget * {
        auto *failed = new ServerState(QStringLiteral("No data available"), QStringLiteral("Please try again after a moment."),
                                       kMeetingIcon, [this, retry] {
                                           // The index goes back before the retry starts, because
                                           // rebuild() uses whatever index it finds once the
                                           // sessions arrive.
                                           m_selectedDateIndex = 0;
                                           retry();
                                       });
        failed->setObjectName(QStringLiteral("ptmFailed"));
        return failed;
    });
    auto *empty = new ServerState(QStringLiteral("No PTM sessions yet"),
                                  QStringLiteral("PTM meetings will appear here after they are scheduled."), kMeetingIcon,
                                  [this] { reload(); });
    empty->setObjectName(QStringLiteral("ptmEmpty"));
    m_page->setEmptyPanel(empty);
    // The first function fetches, the second takes the result and tells the page whether there is
    // anything to show. Sorting at this one point keeps m_sessions in date order, which the banner
    // and the date keys in rebuild() depend on.
    m_page->setLoad<JsonList>([this] { return load(); }, [this](JsonList &sessions) {
        m_sessions = ptm::sortedSessions(sessions);
        return showSessions();
    });
    // Refresh (the bar's button and F5) returns to the first date, as every reload does.
    connect(m_page, &LoadingPage::refreshStarting, this, [this] { m_selectedDateIndex = 0; });
    bar->addAction(m_page->refreshAction(), QStringLiteral("refresh-cw"));
    m_add = new QAction(QStringLiteral("Schedule PTM"), this);
    m_add->setObjectName(QStringLiteral("ptmAdd"));
    // Called without a session, the dialog schedules a new meeting; the card menu passes one to
    // edit it.
    connect(m_add, &QAction::triggered, this, [this] { launch(showCreateDialog(), QStringLiteral("schedule PTM")); });
    // The button is kept so that refreshBar() can show or hide it by role.
    m_addButton = bar->addAction(m_add, QStringLiteral("plus"));

    // Content: the banner, the date pager, the day's cards.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("ptmContent"));
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);

    m_banner = new CardGround(m_content);
    m_banner->setObjectName(QStringLiteral("ptmBanner"));
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(16, 12, 16, 12);
    bannerRow->setSpacing(12);
    auto *bannerIcon = new QLabel(m_banner);
    // rebuild() looks this label up by its object name to give it an icon, so the two names must
    // stay the same.
    bannerIcon->setObjectName(QStringLiteral("ptmBannerIcon"));
    bannerIcon->setFixedSize(40, 40);
    bannerIcon->setAlignment(Qt::AlignCenter);
    bannerRow->addWidget(bannerIcon);
    auto *bannerTexts = new QVBoxLayout;
    bannerTexts->setSpacing(2);
    m_bannerTitle = new QLabel(m_banner);
    m_bannerTitle->setObjectName(QStringLiteral("ptmBannerTitle"));
    m_bannerTitle->setFont(Type::titleMedium.font());
    m_bannerLine = new QLabel(m_banner);
    m_bannerLine->setObjectName(QStringLiteral("ptmBannerLine"));
    m_bannerLine->setFont(Type::small.font());
    // A palette role instead of a fixed colour lets the line follow a palette change without
    // further code.
    m_bannerLine->setForegroundRole(QPalette::PlaceholderText);
    bannerTexts->addWidget(m_bannerTitle);
    bannerTexts->addWidget(m_bannerLine);
    bannerRow->addLayout(bannerTexts, 1);
    // Gives the banner its side margins by itself, since the column has none and the pager and the
    // scroll area span the full width.
    auto *bannerHolder = new QHBoxLayout;
    bannerHolder->setContentsMargins(16, 0, 16, 0);
    bannerHolder->addWidget(m_banner);
    column->addLayout(bannerHolder);

    m_pager = new PtmDatePager(m_content);
    m_pager->setObjectName(QStringLiteral("ptmPager"));
    column->addWidget(m_pager);

    m_dayList = new QScrollArea(m_content);
    m_dayList->setObjectName(QStringLiteral("ptmDayList"));
    m_dayList->setFrameShape(QFrame::NoFrame);
    // Makes the card list take the viewport's width, so the cards stretch and their texts shorten
    // with the window.
    m_dayList->setWidgetResizable(true);
    column->addWidget(m_dayList, 1);

    m_page->setContent(m_content);
    layout->addWidget(m_page, 1);

    connect(m_auth, &AuthProvider::changed, this, &PtmScreen::refreshBar);
    // Sets the Add button for the current user at once; the connection above covers later changes
    // only.
    refreshBar();
    // Comes last because a finished load calls rebuild(), which uses the banner, the pager and the
    // day list built above.
    m_page->load();
}

PtmScreen::~PtmScreen() = default;

QString PtmScreen::token() const
{
    // An empty text stands for "not signed in"; the callers test for it before they send anything.
    return m_auth->accessToken().value_or(QString());
}

void PtmScreen::refreshBar()
{
    const auto &user = m_auth->user();
    // With no user signed in the button is hidden too.
    m_addButton->setVisible(user && ptm::isManager(user->role));
    // The role decides the cards' titles and actions.
    if (m_page->state() == LoadingPage::State::content)
        rebuild();
}

void PtmScreen::reload()
{
    // Must precede the load: rebuild() keeps a valid index as it is, so the old day's position
    // would otherwise carry over to the new list.
    m_selectedDateIndex = 0;
    m_page->load();
}

QCoro::Task<JsonList> PtmScreen::load()
{
    const QString access = token();
    // Thrown inside the coroutine, this reaches whoever awaits it, so being signed out is reported
    // the same way as a failed request.
    if (access.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    // The local copy shares ownership of the service, so it lives until the request ends even if
    // the screen is destroyed meanwhile.
    const std::shared_ptr<SchoolApiService> api = m_api;
    co_return co_await api->getPtmSessions(access);
}

QCoro::Task<JsonList> PtmScreen::loadClassesForPtm()
{
    // Follows the same steps as load(), but its exceptions end in showCreateDialog(), which shows
    // them as a message and leaves the list alone.
    const QString access = token();
    if (access.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    const std::shared_ptr<SchoolApiService> api = m_api;
    co_return co_await api->getClasses(access);
}

bool PtmScreen::showSessions()
{
    // Returning false reports an empty list to the page, and the content is then not rebuilt.
    if (m_sessions.empty())
        return false;
    rebuild();
    return true;
}

void PtmScreen::selectDate(int index)
{
    // Takes the index unchecked, as rebuild() brings it into range; the day is drawn from the
    // sessions already held.
    m_selectedDateIndex = index;
    rebuild();
}

void PtmScreen::rebuild()
{
    const bool dark = ThemeProvider::isDark();
    const auto &user = m_auth->user();
    // Without a user the role falls back to parent, which canChange() refuses, so no card gets an
    // actions button.
    const UserRole role = user ? user->role : UserRole::parent;
    const QString userId = user ? user->id : QString();

    m_keys = ptm::uniqueDateKeys(m_sessions);
    const int count = int(m_keys.size());
    // Keeps the index within the dates there are: 4 with three dates becomes 2. Zero dates are
    // handled apart, because std::clamp needs an upper bound that is not below the lower one.
    const int k = count == 0 ? 0 : std::clamp(m_selectedDateIndex, 0, count - 1);
    m_selectedDateIndex = k;

    const ptm::Banner banner = ptm::banner(m_sessions, QDate::currentDate());
    m_bannerTitle->setText(banner.title);
    m_bannerLine->setText(banner.line);
    if (auto *icon = m_banner->findChild<QLabel *>(QStringLiteral("ptmBannerIcon"))) {
        // The icon and its square are drawn here and not in the constructor, so each rebuild picks
        // them up in the current theme.
        icon->setPixmap(icons::pixmapByName(QStringLiteral("calendar"), Palette::brand.pick(dark), 22));
        icon->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                                .arg(cssColor(Palette::iconSquare.pick(dark)))
                                .arg(Corner::field));
    }

    // Sessions without any date have no day to page to: they are listed together, without the
    // pager.
    const std::vector<Json> day = count == 0 ? m_sessions : ptm::sessionsOn(m_sessions, m_keys.at(k));
    m_pager->setVisible(count > 0);
    if (count > 0) {
        // An empty action marks an end of the range. With three dates and k = 0 there is no
        // previous step and the next one selects 1; at k = 2 it is the other way round. Each
        // action holds its own copy of k, fixed until the next rebuild sets new ones.
        m_pager->set(ptm::friendlyDate(m_keys.at(k)), ptm::countText(int(day.size())), k, count,
                     k >= 1 ? DatePager::Action([this, k] { selectDate(k - 1); }) : DatePager::Action(),
                     k < count - 1 ? DatePager::Action([this, k] { selectDate(k + 1); }) : DatePager::Action());
    }

    // The cards are built into a fresh widget and swapped in at the end; each card is a child of
    // that widget and goes away with it.
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("ptmCards"));
    auto *cards = new QVBoxLayout(list);
    cards->setContentsMargins(16, 0, 16, 16);
    cards->setSpacing(12);
    const bool viewerIsTeacher = role == UserRole::teacher;
    for (const Json &session : day) {
        auto *card = new PtmSessionCard(session, viewerIsTeacher, ptm::canChange(role, userId, session), list);
        // A QPointer turns null when the button is destroyed, and is null from the start on a card
        // without one; openActions() accepts both.
        QPointer<QWidget> anchor = card->actionsButton();
        // The session is captured by copy, so the handler does not depend on m_sessions, which the
        // next load replaces.
        connect(card, &PtmSessionCard::actionsRequested, this, [this, session, anchor] { openActions(session, anchor); });
        cards->addWidget(card);
    }
    cards->addStretch(1);
    // setWidget() deletes the previous widget at once. Taking it out first and using deleteLater()
    // keeps the old cards alive until the current event is done, in case the rebuild was started
    // from one of them.
    if (QWidget *old = m_dayList->takeWidget())
        old->deleteLater();
    m_dayList->setWidget(list);
}

void PtmScreen::openActions(const Json &session, QWidget *anchor)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ptmActionsMenu"));
    // popup() below returns while the menu is still open, so the menu must outlive this function
    // and delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QColor iconColor = Palette::secondaryText.pick();
    QAction *edit = menu->addAction(icons::pixmapByName(QStringLiteral("edit-2"), iconColor, 16), QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("ptmMenuEdit"));
    edit->setData(QStringLiteral("edit"));
    // Holds its own copy of the session, since the list may be rebuilt and the card deleted while
    // the menu is open.
    connect(edit, &QAction::triggered, this, [this, session] { launch(showCreateDialog(session), QStringLiteral("edit PTM")); });
    QAction *remove = menu->addAction(icons::pixmapByName(QStringLiteral("trash-2"), Palette::error.pick(), 16), QStringLiteral("Delete"));
    remove->setObjectName(QStringLiteral("ptmMenuDelete"));
    remove->setData(QStringLiteral("delete"));
    connect(remove, &QAction::triggered, this, [this, session] { launch(confirmDelete(session), QStringLiteral("delete PTM")); });
    // Lines up the menu's right edge with the button's, just below it: a button 30 wide and a menu
    // 120 wide give an offset of -90 from the button's left. With no button the menu opens at the
    // mouse pointer.
    const QPoint at = anchor ? anchor->mapToGlobal(QPoint(anchor->width() - menu->sizeHint().width(), anchor->height()))
                             : QCursor::pos();
    menu->popup(at);
}

QCoro::Task<> PtmScreen::showCreateDialog(std::optional<Json> session)
{
    // The flag covers both the loading of the classes and the time the sheet is open, so a second
    // click in either phase does nothing.
    if (m_sheetOpening || token().isEmpty())
        co_return;
    // Taken before the first wait, while the screen surely exists; after each wait it tells
    // whether it still does.
    auto alive = guard(this);
    m_sheetOpening = true;
    // Stays without a value when the request fails, which keeps a failure apart from a successful
    // but empty answer.
    std::optional<JsonList> classes;
    try {
        classes = co_await loadClassesForPtm();
    } catch (const SchoolApiException &e) {
        if (alive)
            toast(e.message, MessageKind::failure);
    }
    // The screen may have gone during the request, so this check comes before any member is
    // touched.
    if (!alive)
        co_return;
    if (!classes) {
        // Every early exit from here on has to clear the flag, or neither Add nor Edit would open
        // a sheet again.
        m_sheetOpening = false;
        co_return;
    }
    if (classes->empty()) {
        m_sheetOpening = false;
        toast(QStringLiteral("No classes available for PTM"), MessageKind::refusal);
        co_return;
    }
    // One sheet at a time: "Add" does nothing more until this one has closed.
    const std::shared_ptr<SchoolApiService> api = m_api;
    // The token is read again, as it may have changed while the classes were loading. The classes
    // and the session are moved into the sheet and must not be used after this line.
    co_await PtmSheet::open(this, api, token(), std::move(*classes), std::move(session));
    if (alive)
        m_sheetOpening = false;
}

void PtmScreen::savedFromSheet(bool edited)
{
    // A new meeting stands at the list's top: the list shows it when it comes back.
    if (!edited)
        showTopAtNextReload(m_page, &LoadingPage::loadFinished, m_dayList);
    // Comes after the request to show the top, so that the request is already in place when this
    // load finishes.
    reload();
    toast(edited ? QStringLiteral("PTM updated") : QStringLiteral("PTM scheduled"), MessageKind::success);
}

QCoro::Task<> PtmScreen::confirmDelete(Json session)
{
    const QString access = token();
    const QString id = json::text(json::find(session, "id"));
    // A session without an id cannot be named in a delete request, so nothing is asked or sent.
    if (access.isEmpty() || id.isEmpty())
        co_return;
    auto alive = guard(this);
    const Confirmation question{.title = QStringLiteral("Delete PTM"), .text = QStringLiteral("Delete this PTM session?"), .destructive = true};
    // Captures everything by value, the service included, so the work does not rely on the screen
    // or on this function's locals. The request sits in the inner function and is not made before
    // confirmThen calls it.
    const auto work = [api = m_api, access, id, question] {
        return confirmThen(question, [api, access, id] { return api->deletePtmSession(access, id); });
    };
    // The id is the key under which the deletion runs, so rows are told apart by session and not
    // by their place in the list.
    const std::optional<bool> deleted = co_await m_deleting->runFor(id, work);
    // The list is reloaded on a true result alone; no result and false both leave the screen,
    // including the chosen date, as it was.
    if (!alive || !deleted || !*deleted)
        co_return;
    reload();
    toast(QStringLiteral("PTM deleted"), MessageKind::success);
}

} // namespace qb
