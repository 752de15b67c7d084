/*
 * Shows homework one due day at a time, with edit and delete for a teacher and a read-only view
 * for others. fetch() gets the list with the current token, LoadingPage hands it to showItems(),
 * which narrows m_loaded to m_items by the active student's class, and rebuild() draws chips,
 * pager and cards from m_items, m_filter and m_selectedDate. Paging and chip presses stop at
 * rebuild() and send nothing, while a save, a delete or a new token goes back through reload().
 * The constructor has to build the content widgets before its closing reload(), since the load's
 * callbacks write into them.
 */
#include "screens/academics/homework_screen.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/day_text.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/academics/day_pagers.h"
#include "screens/academics/homework_cards.h"
#include "screens/academics/homework_detail_screen.h"
#include "screens/academics/homework_rules.h"
#include "screens/academics/homework_sheet.h"
#include "services/api_errors.h"
#include "widgets/chip_row.h"
#include "widgets/app_feedback.h"
#include "widgets/save_routine.h"
#include "widgets/list_top.h"
#include "widgets/loading_page.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kHomeworkIcon = 0xE922; // book-open

// A missing token becomes an empty string, so fetch(), deleteHomework() and the sheet can all use
// isEmpty() as their test for being signed out.
QString currentToken(const AuthProvider &auth)
{
    return auth.accessToken().value_or(QString());
}

// Swaps one message page of the stack for a fresh one and returns the new page for the caller to
// keep as the next call's old. removeWidget() takes a page out of the stack but does not delete
// it, so without deleteLater() one hidden page would pile up per rebuild.
QWidget *replacePage(QStackedWidget *stack, QWidget *old, QWidget *page)
{
    if (old) {
        stack->removeWidget(old);
        old->deleteLater();
    }
    stack->addWidget(page);
    return page;
}

} // namespace

HomeworkScreen::HomeworkScreen(AuthProvider &auth, Placement placement, QWidget *parent)
    : QWidget(parent)
    , m_auth(&auth)
    , m_api(auth.api())
    , m_placement(placement)
    , m_selectedDate(QDate::currentDate())
{
    setObjectName(QStringLiteral("homeworkScreen"));
    m_deleting = new RowRoutine(this);
    m_deleting->setFailureText([](std::exception_ptr error) { return failureMessage(error, QStringLiteral("Unable to delete homework: ")); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Bar: title, the active student's name in the read-only view, Refresh, and "Add" for teachers.
    QFrame *bar = makeTopBar(this, QStringLiteral("Homework"), placement == Placement::Pushed);
    if (auto *back = bar->findChild<QAbstractButton *>(QStringLiteral("backButton")))
        connect(back, &QAbstractButton::clicked, this, [this] {
            // Pops only while this screen is the top page; a late or repeated press could
            // otherwise close a different page.
            if (Navigator *nav = Navigator::instance(); nav && nav->currentPage() == this)
                nav->pop();
        });
    if (auto *barRow = qobject_cast<QHBoxLayout *>(bar->layout())) {
        // The read-only view names the active student on a second, smaller line under the title.
        if (auto *title = bar->findChild<QLabel *>(QStringLiteral("appBarTitle"))) {
            // The title's position is read before it leaves the row, so the two-line column takes
            // the same place between the back button and the actions.
            const int at = barRow->indexOf(title);
            auto *titles = new QVBoxLayout;
            titles->setSpacing(0);
            titles->setContentsMargins(0, 0, 0, 0);
            titles->setAlignment(Qt::AlignVCenter);
            barRow->removeWidget(title);
            titles->addWidget(title);
            m_subtitle = new QLabel(bar);
            m_subtitle->setObjectName(QStringLiteral("homeworkSubtitle"));
            m_subtitle->setFont(Type::fieldMessage.font());
            // The subtitle copies both the title's colour role and its palette, because a role
            // gives the same colour only when it is looked up in the same palette.
            m_subtitle->setForegroundRole(title->foregroundRole());
            m_subtitle->setPalette(title->palette());
            titles->addWidget(m_subtitle);
            barRow->insertLayout(at, titles, 1);
        }
        auto *refresh = new QPushButton(QIcon(icons::pixmapByName(QStringLiteral("refresh-cw"), Palette::onFill.pick(), 18)), {}, bar);
        refresh->setObjectName(QStringLiteral("homeworkRefreshButton"));
        refresh->setToolTip(QStringLiteral("Refresh (F5)"));
        refresh->setFlat(true);
        // m_page is still null at this point; the lambda reads the member when the button is
        // pressed, by which time the page exists.
        connect(refresh, &QPushButton::clicked, this, [this] { m_page->refresh(); });
        barRow->addWidget(refresh);
        m_addButton = new QPushButton(QIcon(icons::pixmapByName(QStringLiteral("plus"), Palette::onFill.pick(), 18)),
                                      QStringLiteral("Add"), bar);
        m_addButton->setObjectName(QStringLiteral("homeworkAddButton"));
        m_addButton->setFlat(true);
        connect(m_addButton, &QPushButton::clicked, this, [this] { launch(showAddDialog(), QStringLiteral("homework sheet")); });
        barRow->addWidget(m_addButton);
    }
    layout->addWidget(bar);

    // The load: the placeholder, the content, "No homework yet" or the failure panel with Retry;
    // Refresh (the bar's button and F5) keeps the content on screen meanwhile.
    m_page = new LoadingPage(this);
    m_page->setObjectName(QStringLiteral("homeworkStack"));
    m_page->setFailurePanel(noDataPanel(QStringLiteral("homeworkFailed"), kHomeworkIcon));
    // The list moves into m_loaded whole and is narrowed afterwards. The result of showItems()
    // tells the page whether to show the content or the empty panel.
    m_page->setLoad<JsonList>([this] { return fetch(); }, [this](JsonList &items) {
        m_loaded = std::move(items);
        return showItems();
    });

    // Content: chips (read-only view), the day pager, then the day's cards or a panel.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("homeworkContent"));
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(10);
    auto *chipScroll = new ChipRow(m_content);
    chipScroll->setObjectName(QStringLiteral("homeworkChipScroll"));
    m_chipRow = new QWidget;
    m_chipRow->setObjectName(QStringLiteral("homeworkChips"));
    m_chipLayout = new QHBoxLayout(m_chipRow);
    m_chipLayout->setContentsMargins(0, 0, 0, 4);
    m_chipLayout->setSpacing(8);
    chipScroll->setRow(m_chipRow);
    column->addWidget(chipScroll);
    m_pager = new OnlineDatePager(m_content);
    m_pager->setObjectName(QStringLiteral("homeworkPager"));
    column->addWidget(m_pager);
    m_dayStack = new QStackedWidget(m_content);
    m_dayStack->setObjectName(QStringLiteral("homeworkDayStack"));
    m_dayScroll = new QScrollArea(m_dayStack);
    m_dayScroll->setObjectName(QStringLiteral("homeworkDayList"));
    m_dayScroll->setFrameShape(QFrame::NoFrame);
    m_dayScroll->setWidgetResizable(true);
    m_dayStack->addWidget(m_dayScroll);
    column->addWidget(m_dayStack, 1);
    m_page->setContent(m_content);
    layout->addWidget(m_page, 1);

    // Covers sign-in, a token change and a switch of the active student alike; authChanged() works
    // out which of them needs a new request.
    connect(m_auth, &AuthProvider::changed, this, &HomeworkScreen::authChanged);
    refreshBar();
    // Comes last: the load ends in showItems() and rebuild(), which use the pager, the chip layout
    // and the day stack without null checks.
    reload();
}

HomeworkScreen::~HomeworkScreen() = default;

// With no user signed in this is false, so the screen falls back to the read-only view. It is
// asked anew on each use and not stored, so a changed role takes effect at the next redraw.
bool HomeworkScreen::isTeacherView() const
{
    const auto &user = m_auth->user();
    return user && user->role == UserRole::teacher;
}

void HomeworkScreen::refreshBar()
{
    const bool teacher = isTeacherView();
    if (m_addButton)
        m_addButton->setVisible(teacher);
    if (m_subtitle) {
        // A teacher, or a user without an active student, gives null here, which empties the
        // subtitle and hides it so that the title stands alone.
        const Student *student = !teacher && m_auth->user() ? m_auth->user()->activeStudent() : nullptr;
        m_subtitle->setText(student ? student->name : QString());
        m_subtitle->setVisible(!teacher && !m_subtitle->text().isEmpty());
    }
}

void HomeworkScreen::authChanged()
{
    refreshBar();
    // m_lastToken is the token of the latest request. A different, non-empty token starts a new
    // load; with the same token the loaded list is only filtered again, which is enough when a
    // parent switches to another child. Nothing is redrawn while the first load is running or
    // after a failure, as there is no list to show.
    const QString token = currentToken(*m_auth);
    if (!token.isEmpty() && token != m_lastToken)
        reload();
    else if (m_page->state() == LoadingPage::State::content || m_page->state() == LoadingPage::State::empty)
        showItems(); // the role decides the view
}

void HomeworkScreen::reload()
{
    m_page->load();
}

QCoro::Task<JsonList> HomeworkScreen::fetch()
{
    const QString token = currentToken(*m_auth);
    if (token.isEmpty())
        co_return JsonList{}; // nothing to ask without a token
    // Noted before the wait, so a change signal that arrives with the same token while the request
    // runs does not start a second load.
    m_lastToken = token;
    co_return co_await m_api->getHomework(token);
}

bool HomeworkScreen::showItems()
{
    // A parent reads the homework of all the children's classes; the list shows the active
    // child's, whose name the bar carries.
    const Student *student = !isTeacherView() && m_auth->user() ? m_auth->user()->activeStudent() : nullptr;
    // m_loaded stays complete, so another child's list can be made from it without a request. A
    // teacher, or a user without an active student, passes an empty class id.
    m_items = homework::ofClass(m_loaded, student ? student->classId : QString());
    if (m_items.empty()) {
        auto *empty = new ServerState(QStringLiteral("No homework yet"),
                                      isTeacherView() ? QStringLiteral("Create homework from this screen.")
                                                      : QStringLiteral("Homework will appear here when it is assigned."),
                                      kHomeworkIcon, [this] { reload(); });
        empty->setObjectName(QStringLiteral("homeworkEmpty"));
        m_page->setEmptyPanel(empty);
        return false;
    }
    rebuild();
    return true;
}

void HomeworkScreen::shiftSelectedDate(int days)
{
    // addDays() carries over month and year ends: one day back from the first of March gives the
    // last day of February. The filter is left as it is.
    m_selectedDate = m_selectedDate.addDays(days);
    rebuild();
}

// Called by the sheet after it has closed. The jump to the list's top is set up before reload(),
// so that it waits for the end of this very load; an edit leaves it out.
void HomeworkScreen::savedFromSheet(bool edited)
{
    m_selectedDate = QDate::currentDate();
    // A new homework stands at the list's top: the list shows it when it comes back.
    if (!edited)
        showTopAtNextReload(m_page, &LoadingPage::loadFinished, m_dayScroll);
    reload();
}

void HomeworkScreen::rebuildChips()
{
    // Empties the row before refilling it. This can run inside the click of one of these chips, so
    // the buttons are destroyed later by the event loop and not under their own signal; hiding
    // them first keeps old and new chips from showing together meanwhile.
    while (QLayoutItem *item = m_chipLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const QString &chip : homework::subjectChips(m_items)) {
        auto *button = new QPushButton(chip, m_chipRow);
        button->setObjectName(QStringLiteral("homeworkChip_") + chip);
        button->setCheckable(true);
        button->setChecked(chip == m_filter);
        button->setCursor(Qt::PointingHandCursor);
        setStyleProperty(button, "chip", true);
        // The chosen chip stands out in the theme's highlight (the school's colour, white text).
        button->setStyleSheet(QStringLiteral("QPushButton:checked { background: palette(highlight); "
                                             "color: palette(highlighted-text); border-color: palette(highlight); }"));
        connect(button, &QPushButton::clicked, this, [this, chip] {
            // A new subject starts again from today, since the day last viewed may hold nothing
            // for it. rebuild() then makes new chips, and the check mark follows m_filter.
            m_filter = chip;
            m_selectedDate = QDate::currentDate();
            rebuild();
        });
        m_chipLayout->addWidget(button);
    }
    m_chipLayout->addStretch(1);
}

void HomeworkScreen::rebuild()
{
    // shiftSelectedDate() is public and can be called before a load has brought anything, so the
    // guard is needed here and not just in showItems().
    if (m_items.empty())
        return; // the empty panel shows
    const bool teacher = isTeacherView();
    // Hides the widget two levels above the row, so the whole strip gives up its space in the
    // teacher's view. This relies on how ChipRow nests the row it is given; a change there must be
    // matched here.
    m_chipRow->parentWidget()->parentWidget()->setVisible(!teacher);
    if (!teacher)
        rebuildChips();

    // m_filter is left out for a teacher, who has no chips to change it with; a choice left over
    // from a read-only session would otherwise hide homework with no way to bring it back.
    const auto kept = homework::sortedByDueDate(teacher ? m_items : homework::filterBySubject(m_items, m_filter));
    const QString key = isoDayText(m_selectedDate);
    const auto day = homework::itemsOnDay(kept, key);
    m_pager->set(homework::friendlyDate(key), homework::countText(int(day.size())), [this] { shiftSelectedDate(-1); },
                 [this] { shiftSelectedDate(1); });
    // With nothing left after the subject filter no day could show a card, so the arrows go as
    // well.
    m_pager->setVisible(!kept.empty());

    if (kept.empty()) {
        auto *none = new ServerState(QStringLiteral("No homework yet"), QStringLiteral("Homework will appear here when it is assigned."),
                                     kHomeworkIcon);
        none->setObjectName(QStringLiteral("homeworkNoneForFilter"));
        m_noneAtAll = replacePage(m_dayStack, m_noneAtAll, none);
        m_dayStack->setCurrentWidget(m_noneAtAll);
        return;
    }
    // Homework exists, but none is due on this day. With items due Monday and Wednesday and
    // Tuesday selected, kept has two entries and day has none: this panel shows and the pager
    // stays, so the user can move on.
    if (day.empty()) {
        auto *dayEmpty = new ServerState(QStringLiteral("No homework for ") + homework::friendlyDate(key),
                                         QStringLiteral("Use the date arrows to check another date."), kHomeworkIcon);
        dayEmpty->setObjectName(QStringLiteral("homeworkDayEmpty"));
        m_dayEmpty = replacePage(m_dayStack, m_dayEmpty, dayEmpty);
        m_dayStack->setCurrentWidget(m_dayEmpty);
        return;
    }

    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("homeworkCards"));
    auto *cards = new QVBoxLayout(list);
    cards->setContentsMargins(0, 0, 0, 16);
    cards->setSpacing(12);
    for (const Json &item : day) {
        if (teacher) {
            // The callbacks hold their own copy of item, because the cards live on after the local
            // day list is gone and m_items may be replaced by a reload while they are on screen.
            auto *card = new TeacherHomeworkCard(
                item, [this, item] { openHomework(item); },
                [this, item] { launch(showAddDialog(item), QStringLiteral("homework sheet")); }, {}, list);
            // One delete per press: the card's button is off while its delete runs.
            QAbstractButton *button = card->deleteButton();
            const QString id = json::text(json::find(item, "id"));
            // A rebuild during a running delete makes a new button that missed the busy signal, so
            // its first state is asked for directly.
            button->setEnabled(!m_deleting->isBusy(id));
            // The signal serves all rows, hence the comparison of ids. With the button as context
            // object the connection ends with the card, so the captured pointer is not used after
            // a rebuild.
            connect(m_deleting, &RowRoutine::busyChanged, button, [button, id](const QString &changed, bool busy) {
                if (changed == id)
                    button->setEnabled(!busy);
            });
            connect(button, &QAbstractButton::clicked, this, [this, item] { launch(deleteHomework(item), QStringLiteral("delete homework")); });
            cards->addWidget(card);
        } else {
            cards->addWidget(new HomeworkCard(item, [this, item] { openHomework(item); }, list));
        }
    }
    cards->addStretch(1);
    // setWidget() would delete the previous list at once. Taking it out first and deleting it
    // later keeps a card alive while one of its own handlers may still be running.
    if (QWidget *old = m_dayScroll->takeWidget())
        old->deleteLater();
    m_dayScroll->setWidget(list);
    m_dayStack->setCurrentWidget(m_dayScroll);
}

QCoro::Task<> HomeworkScreen::showAddDialog(std::optional<Json> homework)
{
    // One sheet at a time: a second press while a sheet is open does nothing.
    if (m_sheetOpen)
        co_return;
    // The screen may be destroyed while the sheet is open, so the flag is reset only if it still
    // exists. open() also returns when there is no navigator to show the sheet, and the flag is
    // cleared in that case too.
    QPointer<HomeworkScreen> self(this);
    m_sheetOpen = true;
    co_await HomeworkSheet::open(this, m_api, currentToken(*m_auth), std::move(homework));
    if (self)
        m_sheetOpen = false;
}

void HomeworkScreen::openHomework(const Json &homework)
{
    if (Navigator *nav = Navigator::instance())
        launch(nav->pushWidget(new HomeworkDetailScreen(homework), QStringLiteral("/homework/detail")),
               QStringLiteral("homework detail"));
}

QCoro::Task<> HomeworkScreen::deleteHomework(Json homework)
{
    // The token and id are read before the wait. A record without an id cannot be named to the
    // backend, so nothing is sent for it.
    const QString token = currentToken(*m_auth);
    const QString id = json::text(json::find(homework, "id"));
    if (token.isEmpty() || id.isEmpty())
        co_return;
    // The work holds the service by shared pointer and its own copies of token and id, so the
    // request does not lean on the screen's members while it runs.
    const auto work = [api = m_api, token, id] { return api->deleteHomework(token, id); };
    // On a false result the selected day and the list stay as they were and no success message
    // appears.
    if (!co_await m_deleting->run(id, work))
        co_return;
    m_selectedDate = QDate::currentDate();
    reload();
    AppFeedback::showSnackBar(SnackBarRequest::plain(QStringLiteral("Homework deleted"), MessageKind::success));
}

} // namespace qb
