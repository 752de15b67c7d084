/*
 * Runs the class management screen: it loads sections and class levels into one row list, draws
 * that list grouped, filtered and ordered, and turns clicks and holds on it into sheets, menus,
 * ticks and deletes. The last loaded rows, the search text, the order and the ticked ids are the
 * shared state. A change of rows, search or order goes through redraw(), which regroups without a
 * request; a change of ticks alone goes through updateSelectionBar(). Deletes are coroutines that
 * may outlast the widget, so they check that it still exists after waiting and then reload the
 * list.
 */
#include "screens/administration/admin_classes_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/administration/admin_classes_list.h"
#include "screens/administration/admin_summary.h"
#include "screens/administration/admin_users_rules.h"
#include "screens/administration/class_detail_sheet.h"
#include "screens/administration/class_form_sheets.h"
#include "screens/administration/class_promotion_sheet.h"
#include "screens/administration/school_promotion_sheet.h"
#include "screens/administration/session_management_dialog.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/save_routine.h"
#include "widgets/progress_ring.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace qb {

namespace {

// How long, in milliseconds, the left button must stay down on a tile before it counts as a long
// press.
constexpr int kHoldMs = 500;

// The parameters are taken by value because the coroutine is suspended while the requests run;
// references to the caller's temporaries would dangle by then.
QCoro::Task<qb::JsonList> loadRows(std::shared_ptr<SchoolApiService> api, QString token, QString schoolId)
{
    // Thrown inside the coroutine, so it reaches whoever awaits the load just as a failed request
    // does, and neither request is sent.
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    // Both requests run at once; a failure of either fails the load.
    QCoro::Task<JsonList> sections = api->getAdminClasses(token, schoolId);
    QCoro::Task<JsonList> levels = api->getClassLevels(token);
    // When both requests fail, the error of the sections is the one that surfaces, because the
    // levels are awaited second.
    JsonList sectionRows = co_await std::move(sections);
    const JsonList levelRows = co_await std::move(levels);
    // With sections of levels 1, 1 and 3 and the levels 1, 2 and 3, the result is the three
    // sections followed by one placeholder for level 2.
    co_return classes::mergeRows(std::move(sectionRows), levelRows);
}

} // namespace

QString actionFailureText(std::exception_ptr error)
{
    return failureMessage(error);
}

// Builds the widgets first and loads last. The selection bar's update touches the list model, the
// ring and the delete routine, and a finished load also touches the summary and the stack, so
// these must exist before either runs.
AdminClassesScreen::AdminClassesScreen(AuthProvider &auth, bool withBack, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api())
{
    setObjectName(QStringLiteral("adminClassesScreen"));
    TopBar *bar = makeTopBar(this, QStringLiteral("Class Management"), withBack);
    popOnBack(bar, this);
    auto *more = new QAction(QStringLiteral("More"), this);
    more->setObjectName(QStringLiteral("adminClassesMenu"));
    connect(more, &QAction::triggered, this, &AdminClassesScreen::openMenu);
    m_menuButton = bar->addAction(more, QStringLiteral("more-vertical"));
    m_menuButton->setObjectName(QStringLiteral("adminClassesMenuButton"));

    // The tool row: the search and the order.
    auto *tools = new QHBoxLayout;
    tools->setSpacing(8);
    // Typing filters the rows already loaded: redraw() reads m_searchQuery and sends no request.
    m_search = adminSearchField(this, QStringLiteral("adminClassesSearch"), QStringLiteral("Search class or section"), m_searchQuery,
                                [this] { redraw(); });
    tools->addWidget(m_search, 1);
    m_sortButton = new QToolButton(this);
    m_sortButton->setObjectName(QStringLiteral("adminClassesSortButton"));
    m_sortButton->setToolTip(QStringLiteral("Sort classes"));
    m_sortButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_sortButton->setIcon(icons::pixmapByName(QStringLiteral("bar-chart-2"), Palette::brand.pick(), 18));
    // The same wording as setSortAscending() gives for the ascending order; that method is not
    // called at start, so keep the two texts in step.
    m_sortButton->setText(QStringLiteral("Sort 1-12"));
    m_sortButton->setCursor(Qt::PointingHandCursor);
    connect(m_sortButton, &QToolButton::clicked, this, &AdminClassesScreen::openSortMenu);
    m_sortButton->setFixedHeight(m_search->sizeHint().height());
    tools->addWidget(m_sortButton);

    m_summary = new AdminSummaryCard(QStringLiteral("layers"), Palette::brand.pick());

    // The selection bar.
    m_selectionBar = new QFrame(this);
    m_selectionBar->setObjectName(QStringLiteral("adminClassesSelectionBar"));
    m_selectionBar->setAttribute(Qt::WA_StyledBackground);
    auto *selectionRow = new QHBoxLayout(m_selectionBar);
    selectionRow->setContentsMargins(14, 6, 8, 6);
    m_selectionCount = new QLabel(m_selectionBar);
    m_selectionCount->setObjectName(QStringLiteral("adminClassesSelectionCount"));
    setTextStyle(m_selectionCount, Type::bodyStrong);
    selectionRow->addWidget(m_selectionCount, 1);
    m_selectAll = new QPushButton(m_selectionBar);
    m_selectAll->setObjectName(QStringLiteral("adminClassesSelectAll"));
    m_selectAll->setFlat(true);
    m_selectAll->setCursor(Qt::PointingHandCursor);
    setStyleProperty(m_selectAll, "variant", QStringLiteral("text"));
    connect(m_selectAll, &QPushButton::clicked, this, &AdminClassesScreen::selectAllOrClear);
    selectionRow->addWidget(m_selectAll);
    m_deleteSelected = new QToolButton(m_selectionBar);
    m_deleteSelected->setObjectName(QStringLiteral("adminClassesDeleteSelected"));
    m_deleteSelected->setToolTip(QStringLiteral("Delete selected"));
    m_deleteSelected->setAutoRaise(true);
    m_deleteSelected->setCursor(Qt::PointingHandCursor);
    m_deleteSelected->setIcon(icons::pixmapByName(QStringLiteral("trash-2"), Palette::error.pick(), 20));
    m_deleteSelected->setIconSize(QSize(20, 20));
    m_deleteSelected->setFixedSize(36, 36);
    m_deleteRing = new ProgressRing(18, 2.5, Palette::error.pick(), m_deleteSelected);
    m_deleteRing->setObjectName(QStringLiteral("adminClassesDeleteSpinner"));
    // Centres the 18 pixel ring in the 36 pixel button: (36 - 18) / 2 = 9 from the left and the
    // top.
    m_deleteRing->move(9, 9);
    m_deleteRing->hide();
    connect(m_deleteSelected, &QToolButton::clicked, this, [this] {
        launch(deleteSelectedSections(), QStringLiteral("delete selected sections"));
    });
    // The delete of the ticked sections: one at a time, its button off with the ring in place
    // of the icon while it runs, a failure told in the error toast.
    m_deleteRoutine = new SaveRoutine(this);
    m_deleteRoutine->setButton(m_deleteSelected);
    // Both the start and the end of a delete arrive here, which is how the icon and the ring
    // change places.
    connect(m_deleteRoutine, &SaveRoutine::runningChanged, this, &AdminClassesScreen::updateSelectionBar);
    selectionRow->addWidget(m_deleteSelected);
    // The selector names the frame, so the tint and the rounded corners do not spread to the label
    // and buttons inside it. It must match the object name set above.
    m_selectionBar->setStyleSheet(QStringLiteral("QFrame#adminClassesSelectionBar { background: %1; border-radius: %2px; }")
                                      .arg(cssColor(withOpacity(Palette::brand.pick(), 0.10)))
                                      .arg(Corner::field));
    m_selectionBar->hide();

    // The list, or the empty panel.
    m_list = new ClassListView;
    // An item view receives its mouse and tooltip events on the viewport, not on the view itself,
    // so the filter has to sit there.
    m_list->viewport()->installEventFilter(this);
    m_empty = new AdminEmptyState(QStringLiteral("layers"));
    m_empty->setTexts(QStringLiteral("No classes found"), QStringLiteral("Add a class, then create its section in Section Management."));
    // redraw() relies on this order of pages: 0 is the list, 1 the empty panel.
    m_listOrEmpty = listOrEmptyStack(m_list, m_empty);

    auto *toolRow = new QWidget;
    toolRow->setLayout(tools);
    // As the top layout of a widget it would otherwise take the style's default margins and stand
    // inset.
    tools->setContentsMargins(0, 0, 0, 0);
    m_page = adminListPage(this, QStringLiteral("adminClassesFailure"), {toolRow, m_summary, m_selectionBar, m_listOrEmpty});
    m_page->setLoad<qb::JsonList>(
        [this] {
            // Read at each load, so a refresh uses the user of that moment. Without a user the
            // school id is empty and the requests still go out; a missing token is what stops
            // them.
            const std::optional<AppUser> &user = m_auth->user();
            return loadRows(m_api, token(), user ? user->schoolId : QString());
        },
        [this](qb::JsonList &rows) {
            // Must come before the selection is pruned, which compares it with the new rows: with
            // 4 and 7 ticked and 7 alone still loaded, 7 stays ticked.
            m_rows = std::move(rows);
            // Ticked sections that are gone leave the selection, so they are neither counted nor
            // sent again.
            m_selected = classes::keepLoaded(m_selected, m_rows);
            redraw();
            return true;
        });
    addAction(m_page->refreshAction());

    m_addClass = new QPushButton(icons::pixmapByName(QStringLiteral("plus"), Palette::onFill.pick(), 18),
                                 QStringLiteral("Add Class"), this);
    m_addClass->setObjectName(QStringLiteral("adminClassesAddClass"));
    m_addClass->setCursor(Qt::PointingHandCursor);
    connect(m_addClass, &QPushButton::clicked, this, [this] { showClassLevelDialog(this); });

    m_holdTimer = new QTimer(this);
    m_holdTimer->setObjectName(QStringLiteral("adminClassesHoldTimer"));
    // One press gives at most one long press, however long the button stays down.
    m_holdTimer->setSingleShot(true);
    m_holdTimer->setInterval(kHoldMs);
    connect(m_holdTimer, &QTimer::timeout, this, &AdminClassesScreen::holdFired);

    auto *body = new QVBoxLayout;
    body->addWidget(m_page, 1);
    placeAdminBody(this, bar, body, m_addClass);
    // Sets the bar's first texts before any rows have arrived; with no visible sections the button
    // reads "Select All".
    updateSelectionBar();
    m_page->load();
}

AdminClassesScreen::~AdminClassesScreen() = default;

// Asks the provider again at each call, so a token renewed while the screen is open is picked up.
// Empty means there is none, and the load and the deletes here then send no request.
QString AdminClassesScreen::token() const
{
    return m_auth->accessToken().value_or(QString());
}

// Takes the same path as the first load, so ticks of sections that are gone are dropped and the
// list is redrawn when the rows arrive.
void AdminClassesScreen::reload()
{
    m_page->load();
}

// Serves both as the guard against starting a second bulk delete and as the switch between icon
// and ring.
bool AdminClassesScreen::isDeletingSelection() const
{
    return m_deleteRoutine && m_deleteRoutine->isRunning();
}

// Reorders the loaded rows without a request. The flag is set before redraw(), which reads it.
void AdminClassesScreen::setSortAscending(bool ascending)
{
    m_lowLevelsFirst = ascending;
    m_sortButton->setText(ascending ? QStringLiteral("Sort 1-12") : QStringLiteral("Sort 12-1"));
    redraw();
}

// Rebuilds the groups from the rows, the search text and the order, then brings the model, the
// summary, the stack and the selection bar in line. Call it after changing any of those three.
void AdminClassesScreen::redraw()
{
    const std::vector<classes::Group> groups = classes::groupRows(m_rows, m_searchQuery, m_lowLevelsFirst);
    // Counts the visible groups, not the sections: three sections of one level and a placeholder
    // of another give 2, and a search lowers the number to the groups that match.
    m_summary->setTexts(QStringLiteral("Classes"), QString::number(groups.size()),
                        QStringLiteral("Classes appear here after their first section is added."));
    m_list->classModel()->setGroups(m_rows, groups);
    m_list->classModel()->setSelection(m_selected);
    // A search without a match shows the empty panel too, not just a school without classes.
    m_listOrEmpty->setCurrentIndex(groups.empty() ? 1 : 0);
    updateSelectionBar();
}

// Brings the tiles' ticks and the bar in line with m_selected and the delete routine, without
// regrouping the rows. Code that changes m_selected has to call this, or redraw(), afterwards.
void AdminClassesScreen::updateSelectionBar()
{
    m_list->classModel()->setSelection(m_selected);
    m_selectionBar->setVisible(!m_selected.isEmpty());
    // The whole selection counts, including ticked sections the search currently hides, since the
    // bulk delete sends those as well.
    m_selectionCount->setText(QString::number(m_selected.size()) + QStringLiteral(" section(s) selected"));
    // Judged by the visible sections alone: with A and B ticked and a search that shows just A,
    // the button reads "Clear All".
    const bool all = classes::allVisibleSelected(classes::visibleSectionIds(m_rows, m_searchQuery), m_selected);
    m_selectAll->setText(all ? QStringLiteral("Clear All") : QStringLiteral("Select All"));
    const bool deleting = isDeletingSelection();
    m_deleteRing->setVisible(deleting);
    // The ring is a child of the button and sits where the icon is drawn, so the icon is emptied
    // while it shows.
    m_deleteSelected->setIcon(deleting ? QIcon() : QIcon(icons::pixmapByName(QStringLiteral("trash-2"), Palette::error.pick(), 20)));
}

// Uses the same test as the button's label, so a click does what the label says. Ticks hidden by
// the search are left alone: with A and B ticked and A visible, clearing leaves B.
void AdminClassesScreen::selectAllOrClear()
{
    const QStringList visible = classes::visibleSectionIds(m_rows, m_searchQuery);
    if (classes::allVisibleSelected(visible, m_selected))
        classes::clearVisible(m_selected, visible);
    else
        classes::selectAll(m_selected, visible);
    updateSelectionBar();
}

// Removing the last tick empties the selection, which hides the bar and makes taps open the
// details again.
void AdminClassesScreen::toggleSectionSelection(const QString &id)
{
    classes::toggle(m_selected, id);
    updateSelectionBar();
}

// A tap has two meanings: with nothing ticked it opens the details, and once a selection exists it
// toggles the row. A row without an id cannot be ticked, so it opens the details in both cases.
void AdminClassesScreen::tapRow(const Json &row)
{
    const QString id = classes::sectionId(row);
    if (m_selected.isEmpty() || id.isEmpty())
        launch(showClassDetailSheet(QPointer<AdminClassesScreen>(this), row), QStringLiteral("class detail"));
    else
        toggleSectionSelection(id);
}

// Starts or changes a selection, whatever is ticked already. Both the hold timer and a click with
// Ctrl end here; a row without an id is ignored.
void AdminClassesScreen::longPressRow(const Json &row)
{
    const QString id = classes::sectionId(row);
    if (!id.isEmpty())
        toggleSectionSelection(id);
}

// Handles the mouse for the painted list. A left press remembers its row and may start the hold
// timer; the release acts on that row unless the hold already did. Returning true keeps the event
// from the view, so its own click and selection handling does not run as well.
bool AdminClassesScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Other buttons leave the switch and go on to the base class, so the view handles them as
        // usual.
        if (mouse->button() != Qt::LeftButton)
            break;
        // Outside the items the index is invalid and its row is -1, which stands for "no row
        // pressed" in the release and in holdFired().
        m_pressedIndex = m_list->indexAt(mouse->position().toPoint()).row();
        m_holdDone = false;
        // The row is checked first because item() needs a real one. Just tiles can be held; a
        // press with Ctrl is left to the release, which toggles the tile.
        if (m_pressedIndex >= 0 && m_list->classModel()->item(m_pressedIndex).kind == ClassListModel::Kind::tile
            && !(mouse->modifiers() & Qt::ControlModifier))
            m_holdTimer->start();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        // A release before the interval ends makes this a click, so the long press must not fire
        // any more.
        m_holdTimer->stop();
        const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
        // Kept for the comparison below while the member is reset, so that a further release
        // without a new press matches no row.
        const int pressed = m_pressedIndex;
        m_pressedIndex = -1;
        // After a hold the tile is already ticked, and going on would reach tapRow() and untick it
        // again. Pressing row 3 and releasing over row 4 does nothing either.
        if (m_holdDone || !index.isValid() || index.row() != pressed)
            return true;
        ClassListModel *model = m_list->classModel();
        // A copy, so that what is passed on does not depend on the model if the list is reloaded
        // meanwhile.
        const Json row = model->record(index.row());
        const QRect rect = m_list->visualRect(index);
        const QPoint at = mouse->position().toPoint();
        switch (model->item(index.row()).kind) {
        case ClassListModel::Kind::tile:
            // The order decides: Ctrl toggles the tile even over its menu button, and the button
            // counts on unticked tiles alone. On a ticked tile that area behaves like the rest and
            // goes to tapRow().
            if (mouse->modifiers() & Qt::ControlModifier)
                longPressRow(row);
            else if (!model->isSelected(classes::sectionId(row)) && ClassListDelegate::menuRect(rect).contains(at))
                openTileMenu(row, m_list->viewport()->mapToGlobal(ClassListDelegate::menuRect(rect).bottomLeft()));
            else
                tapRow(row);
            break;
        case ClassListModel::Kind::level:
            if (ClassListDelegate::deleteRect(rect).contains(at))
                launch(confirmDeleteClassLevel(row), QStringLiteral("delete class level"));
            else
                openSections();
            break;
        case ClassListModel::Kind::header: break;
        }
        return true;
    }
    // Qt sends press, release, double click, release. Swallowing the third leaves no pressed row,
    // so the last release is ignored and a double click acts once.
    case QEvent::MouseButtonDblClick: return true;
    case QEvent::ToolTip: {
        // The painted buttons' tooltips.
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = m_list->indexAt(help->pos());
        QString tip;
        if (index.isValid()) {
            const QRect rect = m_list->visualRect(index);
            const ClassListModel::Item &item = m_list->classModel()->item(index.row());
            // The same conditions as in the release, so a tip appears just where a click would use
            // the button. Change both together.
            if (item.kind == ClassListModel::Kind::tile && ClassListDelegate::menuRect(rect).contains(help->pos())
                && !index.data(ClassListModel::SelectedRole).toBool())
                tip = QStringLiteral("Class actions");
            else if (item.kind == ClassListModel::Kind::level && ClassListDelegate::deleteRect(rect).contains(help->pos()))
                tip = QStringLiteral("Delete class");
        }
        // Hides a tip still showing from a button the pointer has since left.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, m_list->viewport());
        return true;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// Runs when the left button has been down on a tile for the whole interval. The row is checked
// against the present count because a load may have shortened the list during the hold.
void AdminClassesScreen::holdFired()
{
    if (m_pressedIndex < 0 || m_pressedIndex >= m_list->classModel()->rowCount())
        return;
    // Tells the coming release that this press is used up.
    m_holdDone = true;
    longPressRow(m_list->classModel()->record(m_pressedIndex));
}

void AdminClassesScreen::openMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("adminClassesOverflow"));
    // A new menu is built at each opening, so the old one must go when it closes instead of piling
    // up under the screen.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [this, menu](const QString &text, const QString &name, std::function<void()> run) {
        QAction *action = menu->addAction(text);
        action->setObjectName(name);
        // The screen is the context of the connection, so the action cannot run once the screen is
        // destroyed.
        connect(action, &QAction::triggered, this, std::move(run));
    };
    add(QStringLiteral("Sessions"), QStringLiteral("classesMenuSessions"),
        [this] { launch(showSessionActivationDialog(*m_auth), QStringLiteral("academic sessions")); });
    add(QStringLiteral("Promotion"), QStringLiteral("classesMenuPromotion"),
        [this] { launch(showPromotionDialog(QPointer<AdminClassesScreen>(this)), QStringLiteral("promotion")); });
    add(QStringLiteral("Default Levels (1st-12th)"), QStringLiteral("classesMenuDefaults"),
        [this] { showDefaultClassesDialog(this); });
    add(QStringLiteral("Refresh"), QStringLiteral("classesMenuRefresh"), [this] { reload(); });
    // popup() returns at once, which is why the menu lives on the heap. It opens at the button's
    // lower left corner.
    menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
}

// The value strings serve just to link an entry to its order: the current one is passed along, and
// the chosen one is compared with "ascending" to give the flag.
void AdminClassesScreen::openSortMenu()
{
    const QString ascending = QStringLiteral("ascending");
    popupOrderMenu(m_sortButton, QStringLiteral("adminClassesSortMenu"),
                   {{QStringLiteral("1 to 12"), QStringLiteral("sortAscending"), ascending},
                    {QStringLiteral("12 to 1"), QStringLiteral("sortDescending"), QStringLiteral("descending")}},
                   m_lowLevelsFirst ? ascending : QStringLiteral("descending"),
                   [this, ascending](const QString &value) { setSortAscending(value == ascending); });
}

// The actions capture the row by value, because the menu stays open after this call has returned
// and a reference to the row would dangle.
void AdminClassesScreen::openTileMenu(const Json &row, const QPoint &globalPos)
{
    QMenu *menu = rowActionsMenu(this, QStringLiteral("classActionsMenu"), QStringLiteral("Class actions"));
    addRowAction(menu, QStringLiteral("edit-2"), Palette::brand.pick(), QStringLiteral("Edit"), QStringLiteral("classActionEdit"),
                 [this, row] { showClassDialog(this, row); });
    addRowAction(menu, QStringLiteral("trending-up"), Palette::success.pick(), QStringLiteral("Promote"), QStringLiteral("classActionPromote"),
                 [this, row] { launch(showClassPromoteDialog(QPointer<AdminClassesScreen>(this), row), QStringLiteral("class promotion")); });
    addRowAction(menu, QStringLiteral("trash-2"), Palette::error.pick(), QStringLiteral("Delete"), QStringLiteral("classActionDelete"),
                 [this, row] { launch(confirmDeleteClass(row), QStringLiteral("delete class")); });
    menu->popup(globalPos);
}

// Without a navigator the click has no effect.
void AdminClassesScreen::openSections()
{
    // The list is not reloaded on return.
    if (Navigator *navigator = Navigator::instance())
        launch(navigator->push(QStringLiteral("/admin-sections")), QStringLiteral("section management"));
}

// Asks, sends the ticked ids in one request and reloads on success. actionFinished() is emitted
// whether the delete is cancelled, fails or succeeds, but not when the start condition turns the
// call away or the screen is gone after a wait.
QCoro::Task<> AdminClassesScreen::deleteSelectedSections()
{
    if (isDeletingSelection() || m_selected.isEmpty())
        co_return;
    // Tested after each wait before a member is touched, since the screen can be closed meanwhile.
    // The service is held by its own shared pointer, so the request does not depend on the screen.
    auto alive = guard(this);
    std::shared_ptr<SchoolApiService> api = m_api;
    const QString question = QStringLiteral("Delete ") + QString::number(m_selected.size())
                           + QStringLiteral(" selected section(s)? Students in these sections will be unassigned, but no "
                                            "student record will be deleted.");
    const bool confirmed = co_await Dialogs::confirm(QStringLiteral("Delete selected sections"), question, QStringLiteral("Delete"),
                                                     QStringLiteral("Cancel"), true);
    if (!alive)
        co_return;
    const QString accessToken = token();
    // Ids that are not whole numbers drop out and repeats count once: 12, x7 and 12 give just 12.
    // The list can therefore be empty although something is ticked, and then nothing is sent.
    const QList<qint64> ids = classes::bulkDeleteIds(m_selected);
    if (!confirmed || accessToken.isEmpty() || ids.isEmpty()) {
        emit actionFinished();
        co_return;
    }
    // A second confirmation while the first delete runs sends nothing (the routine refuses it).
    const auto work = [api, accessToken, ids] { return api->deleteAdminClasses(accessToken, ids); };
    const std::optional<int> deleted = co_await m_deleteRoutine->runFor(work);
    if (!alive)
        co_return;
    // No value means the delete failed or was refused; the ticks then stay, so the user can try
    // again.
    if (deleted) {
        // Cleared before the reload, so the bar disappears at once and not when the new rows
        // arrive. The toast gives the number the service returned, not the number of ids sent.
        m_selected.clear();
        updateSelectionBar();
        reload();
        AppFeedback::showMessage(QString::number(*deleted) + QStringLiteral(" section(s) deleted"), MessageKind::success);
    }
    emit actionFinished();
}

// The row is taken by value because the coroutine is suspended while the question is open. A
// missing id or token ends it before anything is asked.
QCoro::Task<> AdminClassesScreen::confirmDeleteClass(Json row)
{
    const QString id = json::textOf(row, {"id", "class_id", "classId"});
    const QString accessToken = token();
    if (id.isEmpty() || accessToken.isEmpty()) {
        emit actionFinished();
        co_return;
    }
    auto alive = guard(this);
    std::shared_ptr<SchoolApiService> api = m_api;
    const QString question = QStringLiteral("Delete ") + classes::classDisplayName(row)
                           + QStringLiteral("? Students linked to this class will be unassigned.");
    const bool confirmed =
        co_await Dialogs::confirm(QStringLiteral("Delete Class"), question, QStringLiteral("Delete"), QStringLiteral("Cancel"), true);
    if (!alive)
        co_return;
    if (!confirmed) {
        emit actionFinished();
        co_return;
    }
    // The request is created here, after the confirmation. Nothing follows this wait, so the
    // screen needs no further check.
    co_await finishDelete(api->deleteAdminClass(accessToken, id), QStringLiteral("Class deleted successfully"));
}

// For placeholder rows: the id comes from class_level_id, because such a row has no section to
// delete.
QCoro::Task<> AdminClassesScreen::confirmDeleteClassLevel(Json row)
{
    const QString levelId = trimText(json::text(json::find(row, "class_level_id")));
    if (levelId.isEmpty()) {
        emit actionFinished();
        co_return;
    }
    // Used in both the question and the success text: a level named 7 gives "Delete 7?" and then
    // "7 deleted". A row without a name still reads as a sentence.
    QString name = trimText(json::textOf(row, {"class_level_name", "name"}));
    if (name.isEmpty())
        name = QStringLiteral("this class");
    auto alive = guard(this);
    std::shared_ptr<SchoolApiService> api = m_api;
    const QString question = QStringLiteral("Delete ") + name + QStringLiteral("? It has no sections, students, or academic records yet.");
    const bool confirmed =
        co_await Dialogs::confirm(QStringLiteral("Delete class"), question, QStringLiteral("Delete"), QStringLiteral("Cancel"), true);
    if (!alive)
        co_return;
    // Read after the question, which may have stood open for a while, so the request carries the
    // token of this moment.
    const QString accessToken = token();
    if (!confirmed || accessToken.isEmpty()) {
        emit actionFinished();
        co_return;
    }
    co_await finishDelete(api->deleteClassLevel(accessToken, levelId), name + QStringLiteral(" deleted"));
}

// The common end of the two single deletes: it waits for the request it is given, with the success
// text and a reload to run. The screen is held by a guarded pointer, because it may be closed
// while the request is under way.
QCoro::Task<> AdminClassesScreen::finishDelete(QCoro::Task<> request, QString done)
{
    QPointer<AdminClassesScreen> self(this);
    const std::function<void()> reloadList = [self] {
        if (self)
            self->reload();
    };
    const bool shown = co_await finishAdminDelete(self.data(), std::move(request), done, reloadList);
    // Both are needed: the result of the shared routine, and a fresh look at the pointer after the
    // wait.
    if (shown && self)
        emit self->actionFinished();
}

} // namespace qb
