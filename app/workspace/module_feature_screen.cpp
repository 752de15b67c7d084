/*
 * Shows one configurable list of school records with search, paging, bulk selection and item
 * actions; titles, paths and rights come from m_config. A load runs from LoadingPage through
 * fetchItems to applyLoaded, which fills m_models, and rebuildList then turns the matches into
 * tiles. Clicks come back through onPartClicked and onLongPressed, and changes to selection,
 * search or page end in rebuildList or a reload. The server actions are coroutines that take a
 * guard before they wait and follow a success with a reload, not an edit of the list in place.
 * Both bars must exist before the first load, as state changes update them.
 */
#include "workspace/module_feature_screen.h"

#include "workspace/feature_form_sheet.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "widgets/unavailable_screen.h"
#include "workspace/feature_detail_screen.h"
#include "workspace/feature_dialogs.h"
#include "workspace/feature_requests.h"
#include "workspace/feature_tile_view.h"
#include "widgets/action_menu.h"
#include "widgets/app_feedback.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/save_routine.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// The search row and the bulk bar line up with the tiles.
constexpr int kColumnMaxWidth = 920;

// inner, centred in a row and no wider than the tiles.
QWidget *centred(QWidget *inner, QWidget *parent)
{
    // The inner widget has the one non-zero stretch, so it takes the width until it reaches its
    // maximum, and the two side stretches share what is left. In a row 1200 wide the margins leave
    // 1168, inner gets 920 and about 124 stays on each side; in a row 600 wide it gets all 568.
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->addStretch(0);
    inner->setParent(row);
    inner->setMaximumWidth(kColumnMaxWidth);
    layout->addWidget(inner, 1);
    layout->addStretch(0);
    return row;
}

// An empty icon name leaves the button without a picture; the "Select" toggle uses this and sets a
// text instead.
QToolButton *barButton(const QString &objectName, const QString &tooltip, const QString &icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty()) {
        button->setIcon(icons::pixmapByName(icon, Qt::white, 22));
        button->setIconSize(QSize(22, 22));
    }
    return button;
}

// A task that is done at once with an empty list. fetchItems is a plain function, not a coroutine,
// so it needs a task to hand back even when it sends nothing.
QCoro::Task<JsonList> noItems()
{
    co_return JsonList{};
}

// The review of one item: an approval of a gate pass asks for its code first. True when sent,
// false when the code was not given.
QCoro::Task<bool> sendReview(std::shared_ptr<SchoolApiService> api, QString token, QString path, QString status, bool askCode)
{
    // Stays empty for a rejection and for records that need no code, and reviewBody is then given
    // no code.
    std::optional<QString> code;
    if (askCode) {
        code = co_await GatepassCodeDialog::ask();
        if (!code)
            co_return false;
    }
    // A failed request leaves here as an exception, so true is reached only after the update has
    // gone through.
    co_await api->updateFeatureItem(token, path, featureRequests::reviewBody(status, code));
    co_return true;
}

} // namespace

// The parameter config has been moved from once the initialisers have run, so the body must read
// m_config.
ModuleFeatureScreen::ModuleFeatureScreen(FeatureScreenConfig config, AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_auth(&auth), m_api(auth.api())
{
    setObjectName(m_config.objectName.isEmpty() ? QStringLiteral("moduleFeatureScreen") : m_config.objectName);
    setAutoFillBackground(true);
    // An item's review or deletion: the item is drawn busy while it runs, a failure as the toast.
    m_acting = new RowRoutine(this);
    m_acting->setFailureText(&describeException);
    // Each change of busy state redraws the tiles, as tileFor reads the flag from m_acting while
    // building them.
    connect(m_acting, &RowRoutine::busyChanged, this, &ModuleFeatureScreen::rebuildList);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildBar();
    column->addWidget(m_bar);

    m_body = new LoadingPage(this);
    m_body->setObjectName(QStringLiteral("featureBody"));
    auto *loading = new QWidget;
    loading->setObjectName(QStringLiteral("featureLoading"));
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ProgressRing(36, 4, {}, loading), 0, Qt::AlignCenter);
    m_body->setPlaceholder(loading);

    // Shared by the failure and the empty panel, so both buttons start the same full load.
    const auto retry = [this] { this->retry(); };
    // The failure panel keeps the failure's text to itself.
    const char32_t icon = m_config.icon;
    // The builder takes copies of the icon and the retry callback because it runs later, when a
    // load fails, long after the constructor's locals are gone.
    m_body->setFailurePanel([icon, retry](const QString &, std::function<void()>) -> QWidget * {
        auto *panel = new ServerState(QStringLiteral("No data available"), QStringLiteral("Please try again after a moment."),
                                      icon, retry);
        panel->setObjectName(QStringLiteral("featureFailure"));
        return panel;
    });
    // The title is put in lower case for the sentence: a title "Gate Passes" gives "No gate passes
    // yet".
    auto *empty = new ServerState(QStringLiteral("No %1 yet").arg(m_config.title.toLower()), m_config.emptyMessage,
                                  m_config.icon, retry);
    empty->setObjectName(QStringLiteral("featureEmpty"));
    m_body->setEmptyPanel(empty);
    m_body->setContent(buildContent());
    // The first callback starts the request, the second stores the result and returns whether
    // there is anything to show, which separates the content from the empty panel.
    m_body->setLoad<JsonList>([this] { return fetchItems(); }, [this](JsonList &items) { return applyLoaded(items); });
    column->addWidget(m_body, 1);

    // F5 is the loading page's refresh (the pull to refresh); the bar's "Refresh" is a reload.
    connect(m_body, &LoadingPage::refreshStarting, this, &ModuleFeatureScreen::onRefreshStarting);
    connect(m_body, &LoadingPage::stateChanged, this, &ModuleFeatureScreen::onPageState);
    connect(m_body, &LoadingPage::loadFinished, this, &ModuleFeatureScreen::loadFinished);
    connect(m_body, &LoadingPage::staleLoadDropped, this, &ModuleFeatureScreen::staleLoadIgnored);

    connect(&auth, &AuthProvider::changed, this, &ModuleFeatureScreen::onSessionChanged);
    // The role is recorded before the bar is filled, so that a later session change with the same
    // role does not build the bar again. The load comes last, when the widgets and connections it
    // reports to are in place.
    m_shownRole = role();
    rebuildBarActions();
    m_body->load();
}

ModuleFeatureScreen::~ModuleFeatureScreen() = default;

// Forbidding "Back" hides the button at once; updateBackButton then also moves the title to its
// margin. Allowing it does not show the button by itself, as the navigator must have a page to go
// back to.
void ModuleFeatureScreen::setBackAllowed(bool allowed)
{
    m_backAllowed = allowed;
    if (!allowed)
        m_back->hide();
    updateBackButton();
}

// Empty when nobody is signed in. The rights checks are given this empty value as it is, so they
// must accept it.
std::optional<UserRole> ModuleFeatureScreen::role() const
{
    if (!m_auth || !m_auth->user())
        return std::nullopt;
    return m_auth->user()->role;
}

QString ModuleFeatureScreen::accessToken() const
{
    return m_auth ? m_auth->accessToken().value_or(QString()) : QString();
}

// True while the role may select in bulk and the search has at least one match. Select mode alone
// does not show the bulk bar: an empty search result hides it even with m_selectMode on.
bool ModuleFeatureScreen::bulkActive() const
{
    return featureRights::canBulkSelect(m_config, role()) && matchCount() > 0;
}

// Zero outside the content state, so items left in m_models from an earlier load cannot be reached
// through itemAt while a new load runs or has failed.
int ModuleFeatureScreen::shownCount() const
{
    return m_state == State::content ? m_models.shownCount() : 0;
}

// The pointer leads into m_models and holds only until the items are replaced, so a caller that
// waits or opens a menu must copy the item first, as openMenu does. The row of the "load more"
// tile equals shownCount and gives null.
const Json *ModuleFeatureScreen::itemAt(int row) const
{
    if (m_state != State::content || row < 0 || row >= shownCount())
        return nullptr;
    return &m_models.shownItem(row);
}

// ---- Loading ----------------------------------------------------------------------------------

void ModuleFeatureScreen::refresh()
{
    reload();
}

void ModuleFeatureScreen::pullToRefresh()
{
    m_body->refresh();
}

void ModuleFeatureScreen::retry()
{
    reload();
}

void ModuleFeatureScreen::reload()
{
    m_body->load();
}

// A refresh drops the selection before it loads. A reload keeps it, and rebuildList then removes
// the ids that the new list no longer has.
void ModuleFeatureScreen::onRefreshStarting()
{
    m_models.firstPage();
    m_selectMode = false;
    m_selected.clear();
    rebuildList();
}

QCoro::Task<JsonList> ModuleFeatureScreen::fetchItems()
{
    // Every load starts again from page 1.
    m_models.firstPage();
    // This part runs at the call itself, not when the returned task is awaited, so the page number
    // and m_loadedToken are already set while the request is under way.
    const QString token = accessToken();
    if (token.isEmpty())
        return noItems(); // signed out: an empty list at once, and no request
    // Remembered so that onSessionChanged can tell a new token from a change that leaves the token
    // as it was. A signed-out load returns above and leaves the old value.
    m_loadedToken = token;
    return m_api->getFeatureList(token, m_config.listPath);
}

bool ModuleFeatureScreen::applyLoaded(JsonList &items)
{
    m_models.setItems(std::move(items));
    const bool any = m_models.items()->rowCount() > 0;
    // The state must be set before rebuildList, which makes tiles only in the content state and
    // otherwise just updates the two bars.
    setState(any ? State::content : State::empty);
    rebuildList();
    return any;
}

void ModuleFeatureScreen::onPageState()
{
    // Content and empty are set as the items arrive; the page reports the waiting and failing.
    switch (m_body->state()) {
    case LoadingPage::State::idle:
    case LoadingPage::State::loading: setState(State::loading); break;
    case LoadingPage::State::failed: setState(State::failed); break;
    case LoadingPage::State::content:
    case LoadingPage::State::empty: break;
    }
}

void ModuleFeatureScreen::setState(State state)
{
    // Both bars depend on the state, so it should be changed through here and not by writing
    // m_state directly.
    m_state = state;
    updateBarActions();
    updateBulkBar();
}

void ModuleFeatureScreen::onSessionChanged()
{
    // The rights follow the user's role; the bar is built again when it changes.
    if (role() != m_shownRole) {
        m_shownRole = role();
        rebuildBarActions();
        if (m_state == State::content)
            rebuildList();
    }
    // Compares with the token of the last request: if the list was loaded with token "A", a change
    // signal that still carries "A" does nothing, while "B" loads again. An empty token, after
    // signing out, starts no load here.
    const QString token = accessToken();
    if (!token.isEmpty() && token != m_loadedToken.value_or(QString()))
        reload();
}

// ---- App bar ----------------------------------------------------------------------------------

void ModuleFeatureScreen::buildBar()
{
    m_bar = makeTopBar(this, m_config.title, true);
    // The cast is unchecked and relies on makeTopBar giving the bar a horizontal box layout. The
    // back button is found by its object name and used without a null check, so that name must
    // stay the same in both places.
    m_barRow = static_cast<QHBoxLayout *>(m_bar->layout());
    m_back = m_bar->findChild<QToolButton *>(QStringLiteral("backButton"));
    connect(m_back, &QToolButton::clicked, this, [this] {
        Navigator *navigator = Navigator::instance();
        // Pops only when the page on top is this screen or contains it; otherwise the click would
        // close some other page.
        QWidget *top = navigator ? navigator->currentPage() : nullptr;
        if (top && (top == this || top->isAncestorOf(this)))
            navigator->pop();
    });

    m_refresh = barButton(QStringLiteral("featureRefresh"), QStringLiteral("Refresh"), QStringLiteral("refresh-cw"), m_bar);
    connect(m_refresh, &QToolButton::clicked, this, &ModuleFeatureScreen::refresh);
    m_barRow->addWidget(m_refresh);

    m_selectToggle = barButton(QStringLiteral("featureSelectToggle"), QString(), QString(), m_bar);
    m_selectToggle->setText(QStringLiteral("Select"));
    m_selectToggle->setFont(TextStyle{14, 600, {}}.font());
    connect(m_selectToggle, &QToolButton::clicked, this, &ModuleFeatureScreen::toggleSelectMode);
    m_barRow->addWidget(m_selectToggle);

    m_add = barButton(QStringLiteral("featureAdd"), QStringLiteral("Add"), QStringLiteral("plus"), m_bar);
    connect(m_add, &QToolButton::clicked, this, [this] { openForm(nullptr); });
    m_barRow->addWidget(m_add);
}

void ModuleFeatureScreen::rebuildBarActions()
{
    // Controls of the previous role go first. They are held as QPointer because one may already
    // have been deleted elsewhere, and deleteLater lets a control finish handling its own click if
    // that led here.
    for (const QPointer<QWidget> &extra : std::as_const(m_extras)) {
        if (extra)
            extra->deleteLater();
    }
    m_extras.clear();
    if (m_config.extraActions) {
        // The controls keep the callback and may call it late, so it holds a QPointer and does
        // nothing once the screen is gone.
        QPointer<ModuleFeatureScreen> self(this);
        const QList<QWidget *> controls = m_config.extraActions(m_bar, [self] {
            if (self)
                self->reload();
        });
        // Extra controls go right after "Refresh" and keep their order: with "Refresh" at index 3,
        // two controls land at 4 and 5, and "Select" moves to 6. A null entry is skipped and takes
        // no place.
        int at = m_barRow->indexOf(m_refresh) + 1;
        for (QWidget *control : controls) {
            if (!control)
                continue;
            control->setParent(m_bar);
            m_barRow->insertWidget(at++, control);
            control->show();
            m_extras << control;
        }
    }
    updateBarActions();
}

// Hides what the role may not do and names the toggle after the current mode. It reads
// m_selectMode, so it must run after each change of the mode; rebuildList does that.
void ModuleFeatureScreen::updateBarActions()
{
    const std::optional<UserRole> r = role();
    m_selectToggle->setVisible(featureRights::canBulkSelect(m_config, r));
    m_selectToggle->setText(m_selectMode ? QStringLiteral("Cancel") : QStringLiteral("Select"));
    m_add->setVisible(featureRights::canCreate(m_config, r));
}

void ModuleFeatureScreen::updateBackButton()
{
    // "Back" only while this workspace's page is on top and there is a page beneath it.
    Navigator *navigator = Navigator::instance();
    QWidget *top = navigator ? navigator->currentPage() : nullptr;
    const bool onTop = top && (top == this || top->isAncestorOf(this));
    const bool shown = m_backAllowed && onTop && navigator->canPop();
    m_back->setVisible(shown);
    // Without it the title keeps the bar's usual left margin.
    QMargins margins = m_barRow->contentsMargins();
    margins.setLeft(shown ? 8 : 20);
    m_barRow->setContentsMargins(margins);
}

void ModuleFeatureScreen::paintIcons()
{
    const QColor secondary = Palette::secondaryText.pick();
    m_searchIcon->setIcon(QIcon(icons::pixmapByName(QStringLiteral("search"), secondary, 18)));
    m_searchClear->setIcon(icons::pixmapByName(QStringLiteral("x"), secondary, 16));
}

void ModuleFeatureScreen::changeEvent(QEvent *event)
{
    // A change of theme repaints the icons drawn in the palette's colours.
    if (event->type() == QEvent::PaletteChange && m_searchIcon)
        paintIcons();
    QWidget::changeEvent(event);
}

void ModuleFeatureScreen::showEvent(QShowEvent *event)
{
    // Checked at each showing because the pages beneath this one can differ from the last time,
    // and with them whether "Back" has somewhere to go.
    updateBackButton();
    QWidget::showEvent(event);
}

// ---- Content ----------------------------------------------------------------------------------

QWidget *ModuleFeatureScreen::buildContent()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("featureContent"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);

    // Search row.
    auto *search = new QWidget;
    search->setObjectName(QStringLiteral("featureSearchRow"));
    auto *searchLayout = new QHBoxLayout(search);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->setSpacing(12);
    m_search = new QLineEdit(search);
    m_search->setObjectName(QStringLiteral("featureSearchField"));
    m_search->setPlaceholderText(m_config.searchHint);
    // Added without a picture; paintIcons fills it in below, once the clear button exists too, and
    // again after a change of theme.
    m_searchIcon = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_searchClear = new QToolButton(m_search);
    m_searchClear->setObjectName(QStringLiteral("featureSearchClear"));
    m_searchClear->setToolTip(QStringLiteral("Clear"));
    m_searchClear->setCursor(Qt::PointingHandCursor);
    m_searchClear->setAutoRaise(true);
    m_searchClear->hide();
    searchLayout->addWidget(m_search, 1);
    searchLayout->addWidget(m_searchClear);
    m_found = new QLabel(search);
    m_found->setObjectName(QStringLiteral("featureFoundCount"));
    m_found->setProperty("secondary", true);
    searchLayout->addWidget(m_found);
    connect(m_search, &QLineEdit::textChanged, this, &ModuleFeatureScreen::onSearchChanged);
    // Clearing the field emits textChanged, so it takes the same path through onSearchChanged as
    // typing does.
    connect(m_searchClear, &QToolButton::clicked, m_search, &QLineEdit::clear);
    paintIcons();
    // The wrapper row is kept, not the inner widget, so that hiding it also removes its margins
    // from the column.
    m_searchRow = centred(search, page);
    m_searchRow->setVisible(m_config.searchBar);
    column->addWidget(m_searchRow);

    // Bulk bar.
    m_bulkBar = new QFrame;
    m_bulkBar->setObjectName(QStringLiteral("featureBulkBar"));
    m_bulkBar->setProperty("card", true);
    auto *bulkLayout = new QHBoxLayout(m_bulkBar);
    bulkLayout->setContentsMargins(14, 8, 10, 8);
    bulkLayout->setSpacing(6);
    m_bulkCount = new QLabel(m_bulkBar);
    m_bulkCount->setObjectName(QStringLiteral("featureBulkCount"));
    m_bulkCount->setFont(TextStyle{14, 600, {}}.font());
    bulkLayout->addWidget(m_bulkCount, 1);
    m_selectAll = new QPushButton(QStringLiteral("Select All"), m_bulkBar);
    m_selectAll->setObjectName(QStringLiteral("featureSelectAll"));
    m_selectAll->setProperty("variant", QStringLiteral("text"));
    connect(m_selectAll, &QPushButton::clicked, this, &ModuleFeatureScreen::selectAll);
    bulkLayout->addWidget(m_selectAll);
    m_clear = new QPushButton(QStringLiteral("Clear"), m_bulkBar);
    m_clear->setObjectName(QStringLiteral("featureClearSelection"));
    m_clear->setProperty("variant", QStringLiteral("text"));
    connect(m_clear, &QPushButton::clicked, this, &ModuleFeatureScreen::clearSelection);
    bulkLayout->addWidget(m_clear);
    m_bulkDelete = new QPushButton(QStringLiteral("Delete"), m_bulkBar);
    m_bulkDelete->setObjectName(QStringLiteral("featureBulkDelete"));
    m_bulkDelete->setIcon(icons::pixmapByName(QStringLiteral("trash-2"), Qt::white, 16));
    // The values are matched by number, not by their order in the text: %1 is the error colour, %2
    // the outline colour of the disabled state and %3 the padding, which stands before %2 here.
    m_bulkDelete->setStyleSheet(QStringLiteral("QPushButton#featureBulkDelete { background: %1; %3 }"
                                               "QPushButton#featureBulkDelete:disabled { background: %2; }")
                                    .arg(cssColor(Palette::error.pick()), cssColor(Palette::outline.pick()), cssPadding(Inset::barButton)));
    for (QPushButton *b : {m_selectAll, m_clear, m_bulkDelete})
        b->setCursor(Qt::PointingHandCursor);
    connect(m_bulkDelete, &QPushButton::clicked, this, [this] { launch(deleteSelected(), QStringLiteral("bulk delete")); });
    // The deletion of the selection: its button off while it runs, a failure as the toast.
    m_bulkDeleting = new SaveRoutine(this);
    m_bulkDeleting->setFailureText(&describeException);
    connect(m_bulkDeleting, &SaveRoutine::runningChanged, this, &ModuleFeatureScreen::updateBulkBar);
    bulkLayout->addWidget(m_bulkDelete);
    // centred gives m_bulkBar this row as its parent; updateBulkBar shows and hides the row
    // through parentWidget, so the bar must not be moved into another parent.
    QWidget *bulkRow = centred(m_bulkBar, page);
    bulkRow->setObjectName(QStringLiteral("featureBulkRow"));
    column->addWidget(bulkRow);

    m_list = new FeatureTileView(page);
    connect(m_list, &FeatureTileView::partClicked, this, &ModuleFeatureScreen::onPartClicked);
    connect(m_list, &FeatureTileView::longPressed, this, &ModuleFeatureScreen::onLongPressed);
    column->addWidget(m_list, 1);
    return page;
}

// Puts together all that a tile draws and allows. The rights are worked out here for each item,
// and the click handlers read them from the tile, so a change of role needs a rebuilt list before
// it takes effect.
FeatureTile ModuleFeatureScreen::tileFor(const Json &item, bool bulk) const
{
    const std::optional<UserRole> r = role();
    FeatureTile tile;
    const bool feedback = featureSwitch::feedback(m_config);
    tile.kind = feedback ? FeatureTile::Kind::feedback : FeatureTile::Kind::item;
    tile.id = featureItemId(item);
    tile.icon = m_config.icon;
    tile.title = m_config.titleOf ? m_config.titleOf(item) : QString();
    tile.subtitle = m_config.subtitleOf ? m_config.subtitleOf(item) : QString();
    tile.status = featureStatusText(m_config, item);
    // The summary is told whether this user may see the approval code of this item, so that
    // decision is made before the data reaches the view.
    if (!feedback && featureSwitch::gatepass(m_config))
        tile.gatepass = GatepassSummary::of(item, featureRights::seesApprovalCode(m_auth ? m_auth->user() : std::nullopt, item));
    if (feedback)
        tile.reply = json::textOf(item, {"admin_reply"}).trimmed();
    tile.mayReview = featureRights::mayReviewItem(m_config, r, item);
    tile.mayEdit = featureRights::mayEditItem(m_config, r, item);
    tile.mayReply = featureRights::mayReplyItem(m_config, r, item);
    tile.mayDelete = featureRights::mayDeleteItem(m_config, r, item);
    tile.selectMode = !feedback && m_selectMode && bulk;
    // An item without an id cannot be told apart from others like it, so it is never drawn as
    // selected.
    tile.selected = !tile.id.isEmpty() && m_selected.contains(tile.id);
    tile.busy = m_acting->isBusy(tile.id);
    return tile;
}

void ModuleFeatureScreen::rebuildList()
{
    if (m_state != State::content) {
        updateBarActions();
        updateBulkBar();
        return;
    }
    // The search text has to be set first, since the matches, the pruned selection and bulkActive
    // all depend on it. With the search bar switched off the text is empty.
    m_models.setSearchText(m_config.searchBar ? m_search->text() : QString());
    const QStringList ids = m_models.matchIds();
    const QSet<QString> selectable(ids.begin(), ids.end());
    // Drops selected ids that are no longer among the matches. If 4, 7 and 9 are selected and a
    // reload brings a list without 7, then 4 and 9 stay. Select mode ends here only when pruning
    // empties the selection, so a mode just switched on with nothing selected lasts.
    const QStringList kept = featureList::prunedSelection(m_selected, selectable);
    if (kept.size() != m_selected.size()) {
        m_selected = kept;
        if (m_selected.isEmpty())
            m_selectMode = false;
    }
    const bool bulk = bulkActive();
    const int shown = shownCount();
    QList<FeatureTile> tiles;
    tiles.reserve(shown + 1);
    for (int i = 0; i < shown; ++i)
        tiles << tileFor(m_models.shownItem(i), bulk);
    // The extra tile comes after the items, so tile rows and item rows agree: with 20 items shown
    // they are rows 0 to 19 and "load more" is row 20.
    if (const int remaining = m_models.remaining(); remaining > 0) {
        FeatureTile more;
        more.kind = FeatureTile::Kind::loadMore;
        more.remaining = remaining;
        tiles << more;
    }
    m_list->tileModel()->setTiles(std::move(tiles));
    m_found->setText(QStringLiteral("%1 found").arg(matchCount()));
    m_searchClear->setVisible(!m_search->text().isEmpty());
    updateBulkBar();
    updateBarActions();
}

void ModuleFeatureScreen::updateBulkBar()
{
    const bool show = m_state == State::content && m_selectMode && bulkActive();
    m_bulkBar->parentWidget()->setVisible(show);
    if (!show)
        return;
    // Counts all matches and not just the tiles on screen, in line with selectAll, which also
    // takes matches that are not shown yet.
    const int total = int(m_models.matchIds().size());
    m_bulkCount->setText(QStringLiteral("%1 selected of %2").arg(m_selected.size()).arg(total));
    m_bulkDelete->setEnabled(!m_selected.isEmpty() && !(m_bulkDeleting && m_bulkDeleting->isRunning()));
}

// ---- Tile actions -----------------------------------------------------------------------------

void ModuleFeatureScreen::onPartClicked(int row, TilePart part)
{
    // The row comes from the view and is checked against the tile model, not against shownCount,
    // because the "load more" tile is a valid target as well.
    if (row < 0 || row >= m_list->tileModel()->rowCount())
        return;
    const FeatureTile &tile = m_list->tileModel()->tileAt(row);
    switch (part) {
    case TilePart::loadMore: loadMore(); return;
    case TilePart::checkBox:
        if (tile.checkable())
            setChecked(tile.id, !tile.selected);
        return;
    case TilePart::menu: openMenu(row); return;
    case TilePart::approve:
    case TilePart::reject:
        // The busy check keeps a second click from starting another review of the same item. The
        // coroutine takes the id by value, which matters because the change of busy state rebuilds
        // the tiles.
        if (!tile.busy && tile.mayReview)
            launch(review(tile.id, part == TilePart::approve ? QStringLiteral("approved") : QStringLiteral("rejected")),
                   QStringLiteral("review"));
        return;
    case TilePart::card: tap(row); return;
    case TilePart::none: return;
    }
}

void ModuleFeatureScreen::onLongPressed(int row)
{
    if (row < 0 || row >= m_list->tileModel()->rowCount())
        return;
    const FeatureTile &tile = m_list->tileModel()->tileAt(row);
    // A long press starts a selection just on a normal item with an id, and just where bulk
    // selection is possible; feedback and "load more" tiles ignore it.
    if (tile.kind != FeatureTile::Kind::item || tile.id.isEmpty() || !bulkActive())
        return;
    m_selectMode = true;
    if (!m_selected.contains(tile.id))
        m_selected << tile.id;
    rebuildList();
}

void ModuleFeatureScreen::tap(int row)
{
    const FeatureTile &tile = m_list->tileModel()->tileAt(row);
    // In select mode a tap toggles the item instead of opening it, and taking away the last one
    // ends the mode, so the next tap opens the detail page again.
    if (m_selectMode && bulkActive() && !tile.id.isEmpty()) {
        if (m_selected.contains(tile.id)) {
            m_selected.removeAll(tile.id);
            if (m_selected.isEmpty())
                m_selectMode = false;
        } else {
            m_selected << tile.id;
        }
        rebuildList();
        return;
    }
    if (const Json *item = itemAt(row))
        openDetail(*item);
}

void ModuleFeatureScreen::setChecked(const QString &id, bool checked)
{
    // The id may refer into the tile that was clicked, and rebuildList replaces the tiles, so that
    // call has to stay after the last use of id.
    if (id.isEmpty())
        return;
    if (checked) {
        if (!m_selected.contains(id))
            m_selected << id;
        m_selectMode = true;
    } else {
        m_selected.removeAll(id);
        if (m_selected.isEmpty())
            m_selectMode = false;
    }
    rebuildList();
}

void ModuleFeatureScreen::loadMore()
{
    m_models.loadMore();
    rebuildList();
}

void ModuleFeatureScreen::toggleSelectMode()
{
    // Leaving the mode forgets the selection; entering it starts with whatever m_selected holds.
    m_selectMode = !m_selectMode;
    if (!m_selectMode)
        m_selected.clear();
    rebuildList();
}

void ModuleFeatureScreen::selectAll()
{
    // Takes the ids of all matches, including those behind "load more", so a deletion that follows
    // can cover records not yet on screen.
    m_selected = m_models.matchIds();
    rebuildList();
}

void ModuleFeatureScreen::clearSelection()
{
    m_selected.clear();
    m_selectMode = false;
    rebuildList();
}

void ModuleFeatureScreen::onSearchChanged()
{
    // A new search starts from the first page with nothing selected, so a bulk deletion cannot
    // include items chosen under the previous search.
    m_models.firstPage();
    m_selectMode = false;
    m_selected.clear();
    rebuildList();
}

void ModuleFeatureScreen::openMenu(int row)
{
    const Json *found = itemAt(row);
    if (!found)
        return;
    // Copied because the menu stays open after this method returns, and a reload in the meantime
    // would replace the items. The actions capture copies of the item or its id for the same
    // reason.
    const Json item = *found;
    const FeatureTile &tile = m_list->tileModel()->tileAt(row);
    auto *menu = new ActionMenu(this);
    menu->setObjectName(QStringLiteral("featureActionsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (tile.mayEdit) {
        QAction *edit = menu->addIconAction(QStringLiteral("edit-2"), QStringLiteral("Edit"));
        edit->setObjectName(QStringLiteral("featureMenuEdit"));
        edit->setData(QStringLiteral("edit"));
        connect(edit, &QAction::triggered, this, [this, item] { openForm(&item); });
    }
    if (tile.mayReply) {
        QAction *reply = menu->addIconAction(QStringLiteral("corner-up-left"), QStringLiteral("Reply"));
        reply->setObjectName(QStringLiteral("featureMenuReply"));
        reply->setData(QStringLiteral("reply"));
        connect(reply, &QAction::triggered, this, [this, item] { openReply(item); });
    }
    if (tile.mayDelete) {
        QAction *remove = menu->addDestructiveAction(QStringLiteral("trash-2"), QStringLiteral("Delete"));
        remove->setObjectName(QStringLiteral("featureMenuDelete"));
        remove->setData(QStringLiteral("delete"));
        const QString id = tile.id;
        connect(remove, &QAction::triggered, this, [this, id] { launch(deleteItem(id), QStringLiteral("delete")); });
    }
    // The menu opens under the tile's menu button. The rectangle is in viewport coordinates and
    // must be mapped to the screen; if the part has no rectangle, the viewport's top left corner
    // is used.
    const QRect anchor = m_list->partRect(row, TilePart::menu);
    menu->popup(m_list->viewport()->mapToGlobal(anchor.isNull() ? QPoint() : anchor.bottomLeft()));
}

void ModuleFeatureScreen::openForm(const Json *item)
{
    // One form at a time: a second "Add" while the option lists load opens nothing more.
    if (m_formOpening)
        return;
    m_formOpening = true;
    // The lambda captures nothing and takes all it needs as parameters. A coroutine keeps its
    // parameters alive while it is suspended, but captures would vanish with the temporary lambda.
    // The screen is a QPointer, as it may close while the form is open.
    launch([](QPointer<ModuleFeatureScreen> screen, FeatureScreenConfig config, QPointer<AuthProvider> auth,
              std::optional<Json> item, std::shared_ptr<UploadFilePreparer> preparer) -> QCoro::Task<> {
        co_await FeatureFormSheet::open(screen, std::move(config), auth, std::move(item), std::move(preparer));
        if (screen)
            screen->m_formOpening = false;
    }(this, m_config, m_auth, item ? std::optional<Json>(*item) : std::nullopt, m_filePreparer),
           QStringLiteral("open form"));
}

void ModuleFeatureScreen::openDetail(const Json &item)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !m_auth)
        return;
    launch(navigator->pushWidget(new FeatureDetailScreen(m_config, item, *m_auth), QStringLiteral("featureDetail")),
           QStringLiteral("open detail"));
}

// ---- Item actions -----------------------------------------------------------------------------

void ModuleFeatureScreen::showMessage(const QString &text, MessageKind kind)
{
    AppFeedback::showMessage(text, kind);
}

// Sends an approval or rejection, with the item marked busy in m_acting meanwhile. An empty token,
// a missing path or id, or an item already busy ends it without a message.
QCoro::Task<> ModuleFeatureScreen::review(QString id, QString status)
{
    const QString token = accessToken();
    if (token.isEmpty() || !m_config.reviewPath || id.isEmpty() || m_acting->isBusy(id))
        co_return;
    auto alive = guard(this);
    const bool askCode = featureSwitch::gatepass(m_config) && status == QLatin1String("approved");
    // The work owns copies of all it uses and does not touch the screen, so the request can go on
    // after the screen is closed.
    const auto work = [api = m_api, token, path = featureRequests::itemPath(*m_config.reviewPath, id), status, askCode] {
        return sendReview(api, token, path, status, askCode);
    };
    const std::optional<bool> sent = co_await m_acting->runFor(id, work);
    // The guard is tested before any member is used. A result of false means the code was not
    // given, so there is nothing to reload or announce.
    if (!alive || !sent || !*sent)
        co_return;
    // The reviewed item leaves the selection, and the mode ends with the last one, so a later bulk
    // deletion does not include it by surprise.
    m_selected.removeAll(id);
    if (m_selected.isEmpty())
        m_selectMode = false;
    reload();
    showMessage(featureRequests::reviewMessage(status), MessageKind::success);
}

void ModuleFeatureScreen::openReply(Json item)
{
    const QString id = featureItemId(item);
    Navigator *navigator = Navigator::instance();
    if (accessToken().isEmpty() || !m_config.replyPath || id.isEmpty() || !navigator)
        return;
    // The dialog opens with the reply already stored on the item, so an existing answer can be
    // edited.
    auto *dialog = new ReplyDialog(json::textOf(item, {"admin_reply"}));
    ModalOptions options;
    options.objectName = QStringLiteral("replyScrim");
    options.maxWidth = 520;
    navigator->overlay()->openDialog(dialog, options);
    QPointer<ReplyDialog> watched(dialog);
    connect(dialog, &ReplyDialog::sendRequested, this, [this, id, watched](const QString &text) {
        launch(sendReply(id, text, watched), QStringLiteral("reply"));
    });
}

QCoro::Task<> ModuleFeatureScreen::sendReply(QString id, QString text, QPointer<ReplyDialog> dialog)
{
    const QString token = accessToken();
    // A reply of spaces alone is not sent, and a dialog that is already sending is left alone, so
    // a double click gives one request.
    if (text.trimmed().isEmpty() || token.isEmpty() || !m_config.replyPath || !dialog || dialog->isSending())
        co_return;
    auto alive = guard(this);
    const auto work = [api = m_api, token, path = featureRequests::itemPath(*m_config.replyPath, id), body = featureRequests::replyBody(text)] {
        return api->updateFeatureItem(token, path, body);
    };
    // A failure keeps the dialog and its text, so the user can send again.
    if (!co_await dialog->sending()->run(work))
        co_return;
    // Closed before the guard is tested, because the dialog lives in the navigator's overlay and
    // has to go away even when this screen no longer exists.
    Overlay::handleOf(dialog).close();
    if (!alive)
        co_return;
    reload();
    showMessage(QStringLiteral("Reply sent"), MessageKind::success);
}

QCoro::Task<> ModuleFeatureScreen::deleteItem(QString id)
{
    const QString token = accessToken();
    if (token.isEmpty() || !m_config.deletePath || id.isEmpty() || m_acting->isBusy(id))
        co_return;
    auto alive = guard(this);
    const auto work = [api = m_api, token, path = featureRequests::itemPath(*m_config.deletePath, id)] {
        return api->deleteFeatureItem(token, path);
    };
    // The wait stands first in the condition, so alive is read after the request has ended and not
    // before it.
    if (!co_await m_acting->run(id, work) || !alive)
        co_return;
    reload();
    showMessage(m_config.title + QStringLiteral(" deleted"), MessageKind::success);
}

namespace {

// Deletes each of ids in turn, stopping at the first failure; a closed workspace (wanted gone)
// sends no more deletions.
QCoro::Task<> deleteEach(std::shared_ptr<SchoolApiService> api, QString token, QString deletePath, QStringList ids,
                         QPointer<const QObject> wanted)
{
    for (const QString &id : ids) {
        // Tested before each request: if the screen closes while the first of three deletions is
        // running, that one finishes and the other two are not sent.
        if (!wanted)
            co_return;
        co_await api->deleteFeatureItem(token, featureRequests::itemPath(deletePath, id));
    }
}

} // namespace

QCoro::Task<> ModuleFeatureScreen::deleteSelected()
{
    const QString token = accessToken();
    if (m_selected.isEmpty() || token.isEmpty() || !m_config.deletePath || m_bulkDeleting->isRunning())
        co_return;
    // The ids are fixed before the question is asked, so the number in the dialog, the records
    // deleted and the number in the final message agree even if the selection changes meanwhile.
    const QStringList ids = m_selected;
    auto alive = guard(this);
    const bool confirmed = co_await Dialogs::confirm(featureRequests::bulkDeleteTitle(int(ids.size()), m_config.title),
                                                     QStringLiteral("Selected records will be removed permanently."),
                                                     QStringLiteral("Delete"), QStringLiteral("Cancel"));
    if (!alive || !confirmed)
        co_return;
    const auto work = [api = m_api, token, deletePath = *m_config.deletePath, ids, wanted = QPointer<const QObject>(this)] {
        return deleteEach(api, token, deletePath, ids, wanted);
    };
    if (!co_await m_bulkDeleting->run(work))
        co_return;
    // The selection is cleared after a full success and before the reload, so the new list starts
    // without select mode. A failed deletion returns above and leaves the selection as it was.
    m_selectMode = false;
    m_selected.clear();
    reload();
    showMessage(QStringLiteral("%1 records deleted").arg(ids.size()), MessageKind::success);
}

} // namespace qb
