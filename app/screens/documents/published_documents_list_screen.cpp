/*
 * Shows the published documents of one kind as a walk from classes, through certificate types
 * where the settings ask for them, to single documents, and lets the user open, download, share or
 * edit one or pack a class into a ZIP. The loaded groups, the filters, the chosen group and the
 * chosen type are the whole state of the walk; methods that change a choice or a filter then call
 * rebuild(), which derives the visible view from them. Loading and packing run as free coroutines
 * on copied values, so they can go on after the screen is gone. The screen's own coroutines check
 * a guard after waiting, before they touch members again.
 */
#include "screens/documents/published_documents_list_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/file_write.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/time_limit.h"
#include "core/work_progress.h"
#include "core/worker.h"
#include "platform/platform.h"
#include "screens/documents/published_document_actions.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "services/spreadsheet/spreadsheet_reader.h"
#include "widgets/action_card_view.h"
#include "widgets/action_menu.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/flow_layout.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/record_list_model.h"
#include "widgets/record_list_view.h"
#include "widgets/save_routine.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"
#include "widgets/work_progress_panel.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QStyle>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

using namespace published;

namespace {

// Shared by the screens of this class, not kept per screen: a changed limit counts for the next
// load that starts.
int g_loadLimitMs = 12'000;
// The limit for fetching one stored file of a class ZIP, not for the archive as a whole.
int g_zipFileDeadlineMs = AttachmentActions::kDownloadDeadlineMs;

constexpr int kTileHeight = 96;
constexpr char32_t kErrorIcon = 0xE902;   // alert-circle
constexpr char32_t kCertificateIcon = 0xE967; // file-text

// Must stay equal to the defaults of PublishedFilters and to the word matchesDateFilter and
// filteredGroups compare with, or the first choice of each box would filter everything out.
const QString kAll = QStringLiteral("all");

// A class tile of the grid: the card of the kit, at the size the grid gives it.
class ClassTileDelegate : public RecordCardDelegate
{
public:
    using RecordCardDelegate::RecordCardDelegate;
    // Set by layoutGrid before it lays the items out again; the view is not told when it changes.
    QSize tile;

    // Gives the same size for each index, which setUniformItemSizes on the grid relies on.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return tile; }
};

// The class grid: a list view in icon mode whose margins the screen sets as the width changes.
class ClassGridView : public QListView
{
public:
    using QListView::QListView;
    using QListView::setViewportMargins;
    std::function<void()> resized;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The base class goes first, so the view has dealt with its new size before the callback
        // sets margins and cell size.
        QListView::resizeEvent(event);
        if (resized)
            resized();
    }
};

QLabel *centredText(const QString &text, const QString &name, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setProperty("secondary", true);
    return label;
}

QComboBox *filterBox(const QString &name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    // Leaves out focus by the mouse wheel, which a combo box takes by default, so scrolling over a
    // box does not move the focus there.
    box->setFocusPolicy(Qt::StrongFocus);
    box->setMinimumWidth(170);
    return box;
}

// Shows value in box when it is one of its choices.
void selectValue(QComboBox *box, const QString &value)
{
    // findData gives -1 for a value the box does not hold; row 0 is then chosen, the "All" entry
    // fillChoices puts first.
    const int index = box->findData(value);
    box->setCurrentIndex(std::max(0, index));
}

Json itemRecord(const PublishedDocumentItem &item, int index)
{
    return Json{{"index", index}, {"student_name", ss(item.studentName)}, {"title", ss(item.title)}};
}

} // namespace

int PublishedDocumentsListScreen::loadLimitMs() { return g_loadLimitMs; }
void PublishedDocumentsListScreen::setLoadLimitMs(int milliseconds) { g_loadLimitMs = milliseconds; }
int PublishedDocumentsListScreen::zipFileDeadlineMs() { return g_zipFileDeadlineMs; }
void PublishedDocumentsListScreen::setZipFileDeadlineMs(int milliseconds) { g_zipFileDeadlineMs = milliseconds; }

PublishedDocumentsListScreen::PublishedDocumentsListScreen(AuthProvider &auth, PublishedListSettings settings, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_settings(std::move(settings)), m_api(auth.api())
{
    setObjectName(QStringLiteral("publishedDocumentsList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = makeTopBar(this, m_settings.title, true);
    popOnBack(m_bar, this);
    column->addWidget(m_bar);

    m_page = new LoadingPage(this);
    auto *waiting = new QWidget;
    waiting->setObjectName(QStringLiteral("publishedLoading"));
    auto *waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addWidget(new ProgressRing(36, 4), 0, Qt::AlignCenter);
    m_page->setPlaceholder(waiting);
    m_page->setEmptyPanel(centredText(m_settings.emptyText, QStringLiteral("publishedEmpty")));
    const QString failureTitle = QStringLiteral("Unable to load ") + m_settings.title.toLower();
    // Captures the title by value and nothing of the screen, so the page may call it whenever a
    // load fails.
    m_page->setFailurePanel([failureTitle](const QString &failure, std::function<void()> retry) -> QWidget * {
        auto *panel = new ServerState(failureTitle, failure, kErrorIcon, std::move(retry), QStringLiteral("Retry"));
        panel->setObjectName(QStringLiteral("publishedFailure"));
        return panel;
    });
    m_views = new QStackedWidget;
    m_views->setObjectName(QStringLiteral("publishedViews"));
    m_classesView = buildClassesView();
    m_typesView = buildTypesView();
    m_detailView = buildDetailView();
    m_views->addWidget(m_classesView);
    m_views->addWidget(m_typesView);
    m_views->addWidget(m_detailView);
    m_page->setContent(m_views);
    // Refresh resets what the page shows and chooses, then loads; Retry keeps the filters.
    connect(m_page, &LoadingPage::refreshStarting, this, [this] {
        // Runs on refreshStarting, which refresh() emits itself, so the choices are already
        // cleared when the new load begins.
        m_chosenGroup.reset();
        m_chosenType.reset();
        m_filters = PublishedFilters();
        rebuild();
    });
    // While a reload runs the progress indicator shows, as on the first load.
    disconnect(m_page->refreshAction(), &QAction::triggered, m_page, &LoadingPage::refresh);
    // The action is taken off the page's own refresh and led through this class's, which also
    // refuses while a ZIP is being packed.
    connect(m_page->refreshAction(), &QAction::triggered, this, &PublishedDocumentsListScreen::refresh);
    m_bar->addAction(m_page->refreshAction(), QStringLiteral("refresh-cw"));
    column->addWidget(m_page, 1);

    // The class ZIP: its button and Refresh off while it runs, a failure named as the toast.
    m_zipping = new SaveRoutine(this);
    m_zipping->setFailureText([](std::exception_ptr error) { return QStringLiteral("Unable to create ZIP: ") + describeException(error); });
    connect(m_zipping, &SaveRoutine::runningChanged, this, &PublishedDocumentsListScreen::showBusy);

    m_page->setLoad<std::vector<PublishedClassGroup>>([this] { return load(); },
                                                      [this](std::vector<PublishedClassGroup> &groups) { return show(groups); });
    // Comes last, because the result ends in show(), which needs the boxes, models and views built
    // above.
    m_page->load();
}

PublishedDocumentsListScreen::~PublishedDocumentsListScreen()
{
    // Packing does not depend on the screen and would otherwise run to its end. It notices the
    // cancel at its next check, so a file being fetched at that moment is still waited for.
    if (m_zipWork)
        m_zipWork->cancel();
}

QCoro::Task<QString> PublishedDocumentsListScreen::open(AuthProvider &auth, PublishedListSettings settings)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        co_return QString();
    auto *page = new PublishedDocumentsListScreen(auth, std::move(settings));
    // Waits until the page is left. The result is the student id when editItem closed the page; a
    // result without text comes back as an empty string.
    const QVariant result = co_await navigator->pushWidget(page, QStringLiteral("/published-documents"));
    co_return result.toString();
}

// ---- Loading ------------------------------------------------------------------------------------

namespace {

// The rows of keyword; the frame keeps the service alive while the request runs, also after the
// load's limit gave up waiting for it.
QCoro::Task<JsonList> rowsOf(std::shared_ptr<SchoolApiService> api, QString token, QString keyword)
{
    QCoro::Task<JsonList> asking = api->getPublishedDocuments(std::move(token), std::move(keyword));
    co_return co_await std::move(asking);
}

// Reads nothing of the screen, so it may outlive it.
QCoro::Task<std::vector<PublishedClassGroup>> loadGroups(std::shared_ptr<SchoolApiService> api, QString token, QString keyword,
                                                         QString fallbackTitle)
{
    // Thrown inside the coroutine, so it reaches whoever awaits the task, as a failed request
    // does, and not the code that called load().
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    QCoro::Task<JsonList> asking = withTimeLimit(rowsOf(std::move(api), std::move(token), std::move(keyword)), g_loadLimitMs,
                                                 QStringLiteral("The server did not answer in time"));
    const JsonList rows = co_await std::move(asking);
    co_return groupPublishedRows(rows, fallbackTitle);
}

} // namespace

QCoro::Task<std::vector<PublishedClassGroup>> PublishedDocumentsListScreen::load()
{
    // A missing provider and a missing token both become an empty text, which loadGroups turns
    // into its login message. This method is no coroutine itself: it copies what is needed out of
    // the members and hands it on, so the running load never reads the screen.
    const QString token = m_auth && m_auth->accessToken() ? m_auth->accessToken()->trimmed() : QString();
    return loadGroups(m_api, token, m_settings.keyword, m_settings.title);
}

bool PublishedDocumentsListScreen::show(std::vector<PublishedClassGroup> &groups)
{
    // The choices are filled before rebuild(), because rebuild() selects the current filters among
    // them. The result is false only when the load brought no groups at all; groups hidden by the
    // filters are answered by the "no match" text in rebuild().
    m_groups = std::move(groups);
    fillChoices();
    rebuild();
    return !m_groups.empty();
}

void PublishedDocumentsListScreen::refresh()
{
    // Ignored while an archive is being packed or a load is running, so neither has its data
    // replaced midway.
    if (isBusy() || m_page->isLoading())
        return;
    emit m_page->refreshStarting();
    m_page->load();
}

// ---- Views --------------------------------------------------------------------------------------

QWidget *PublishedDocumentsListScreen::buildClassesView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("publishedClasses"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);

    auto *bar = new QWidget(view);
    bar->setObjectName(QStringLiteral("publishedFilterBar"));
    auto *barColumn = new QVBoxLayout(bar);
    barColumn->setContentsMargins(14, 0, 14, 0);
    barColumn->setSpacing(8);
    m_search = new QLineEdit(bar);
    m_search->setObjectName(QStringLiteral("publishedSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search student, class or document"));
    m_search->setClearButtonEnabled(true);
    barColumn->addWidget(m_search);
    auto *boxes = new QWidget(bar);
    auto *flow = new FlowLayout(boxes, 10, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    const auto addBox = [boxes, flow](const QString &caption, QComboBox *box) {
        auto *cell = new QWidget(boxes);
        auto *cellColumn = new QVBoxLayout(cell);
        cellColumn->setContentsMargins(0, 0, 0, 0);
        cellColumn->setSpacing(2);
        auto *label = new QLabel(caption, cell);
        label->setProperty("caption", true);
        cellColumn->addWidget(label);
        cellColumn->addWidget(box);
        flow->addWidget(cell);
    };
    m_class = filterBox(QStringLiteral("publishedClassFilter"), boxes);
    m_year = filterBox(QStringLiteral("publishedYearFilter"), boxes);
    m_month = filterBox(QStringLiteral("publishedMonthFilter"), boxes);
    addBox(QStringLiteral("Class / section"), m_class);
    addBox(QStringLiteral("Year"), m_year);
    addBox(QStringLiteral("Month"), m_month);
    barColumn->addWidget(boxes);
    column->addWidget(bar);

    // Also fires when rebuild() sets the text. The filters then already hold that text, so
    // setFilters sees no difference and returns; that is why m_filling is not needed here.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        PublishedFilters next = m_filters;
        next.search = text;
        setFilters(next);
    });
    // One handler serves the three boxes; slot names the filter field that the box writes.
    const auto onBox = [this](QComboBox *box, QString PublishedFilters::*slot) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, slot] {
            // clear() and addItem() change the current index as well. Without this test, filling
            // the boxes would overwrite the user's filters.
            if (m_filling)
                return;
            PublishedFilters next = m_filters;
            next.*slot = box->currentData().toString();
            setFilters(next);
        });
    };
    onBox(m_class, &PublishedFilters::classLabel);
    onBox(m_year, &PublishedFilters::year);
    onBox(m_month, &PublishedFilters::month);

    m_classBody = new QStackedWidget(view);
    m_classModel = new RecordListModel(this);
    m_classModel->setCard({.title = RecordListModel::text("label"), .subtitle = RecordListModel::text("generated")});
    auto *grid = new ClassGridView(m_classBody);
    // layoutGrid works on m_classGrid, which the next line sets, before a resize event can be
    // delivered.
    grid->resized = [this] { layoutGrid(); };
    m_classGrid = grid;
    m_classGrid->setObjectName(QStringLiteral("publishedClassGrid"));
    m_classGrid->setProperty("cards", true);
    m_classGrid->setViewMode(QListView::IconMode);
    m_classGrid->setMovement(QListView::Static);
    m_classGrid->setResizeMode(QListView::Adjust);
    m_classGrid->setWrapping(true);
    m_classGrid->setUniformItemSizes(true);
    m_classGrid->setSelectionMode(QAbstractItemView::NoSelection);
    m_classGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_classGrid->setFrameShape(QFrame::NoFrame);
    m_classGrid->setMouseTracking(true);
    m_classGrid->setItemDelegate(new ClassTileDelegate(m_classGrid));
    m_classGrid->setModel(m_classModel);
    connect(m_classGrid, &QListView::clicked, this, [this](const QModelIndex &index) { chooseGroup(index.row()); });
    // activated serves the keyboard, but with some styles a click sends it too. A second call does
    // no harm to the choice: shownGroups() depends on the groups and filters alone, so the same
    // row gives the same group.
    connect(m_classGrid, &QListView::activated, this, [this](const QModelIndex &index) { chooseGroup(index.row()); });
    m_noMatch = centredText(m_settings.emptyText, QStringLiteral("publishedNoMatch"), m_classBody);
    m_classBody->addWidget(m_classGrid);
    m_classBody->addWidget(m_noMatch);
    column->addWidget(m_classBody, 1);
    return view;
}

// back and title are handed out through the references, so the caller names them after this
// returns. A zip button must already exist; null leaves it out.
QWidget *PublishedDocumentsListScreen::buildHeader(QToolButton *&back, QLabel *&title, QPushButton *zip)
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(8);
    back = new QToolButton(header);
    back->setProperty("plain", true);
    back->setIcon(QIcon(icons::pixmapByName(QStringLiteral("arrow-left"), Palette::primaryText.pick(), 20)));
    back->setIconSize(QSize(20, 20));
    connect(back, &QToolButton::clicked, this, &PublishedDocumentsListScreen::goBack);
    row->addWidget(back);
    title = new QLabel(header);
    title->setFont(Type::title.font());
    // The stretch gives the title the free width, which pushes the ZIP button to the right edge.
    row->addWidget(title, 1);
    if (zip)
        row->addWidget(zip);
    return header;
}

QWidget *PublishedDocumentsListScreen::buildTypesView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("publishedTypes"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget *header = buildHeader(m_typesBack, m_typesTitle, nullptr);
    m_typesBack->setObjectName(QStringLiteral("publishedTypesBack"));
    m_typesBack->setToolTip(QStringLiteral("Classes"));
    m_typesTitle->setObjectName(QStringLiteral("publishedTypesTitle"));
    column->addWidget(header);
    m_typeModel = new RecordListModel(this);
    m_typeModel->setCard({.title = RecordListModel::text("type"), .trailing = RecordListModel::text("count")});
    m_typeList = new RecordListView(view);
    m_typeList->setObjectName(QStringLiteral("publishedTypeList"));
    m_typeList->setModel(m_typeModel);
    const auto onType = [this](const QModelIndex &index) {
        // The type is read from the record of the row, because rebuild() sorts the types and a row
        // number says nothing about their order in typeCounts().
        chooseType(json::text(json::find(m_typeModel->record(index.row()), "type")));
    };
    connect(m_typeList, &QListView::clicked, this, onType);
    connect(m_typeList, &QListView::activated, this, onType);
    column->addWidget(m_typeList, 1);
    column->setContentsMargins(14, 0, 14, 0);
    return view;
}

QWidget *PublishedDocumentsListScreen::buildDetailView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("publishedDetail"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Made before buildHeader, which puts it in its row and gives it a parent there.
    m_zip = new QPushButton(QIcon(icons::pixmapByName(QStringLiteral("archive"), Palette::onFill.pick(), 18)),
                            QStringLiteral("Download ZIP"));
    m_zip->setObjectName(QStringLiteral("publishedDownloadZip"));
    connect(m_zip, &QPushButton::clicked, this, [this] { launch(downloadClassZip(), QStringLiteral("class ZIP")); });
    QWidget *header = buildHeader(m_detailBack, m_detailTitle, m_zip);
    m_detailBack->setObjectName(QStringLiteral("publishedDetailBack"));
    m_detailTitle->setObjectName(QStringLiteral("publishedDetailTitle"));
    column->addWidget(header);
    m_zipProgress = new WorkProgressPanel(QStringLiteral("publishedZipProgress"), QStringLiteral("Packing"), view);
    m_zipProgress->setContentsMargins(18, 0, 18, 0);
    column->addWidget(m_zipProgress);
    // Copied for the card lambda, so drawing a card does not reach back into the screen.
    const bool certificates = m_settings.groupByType;
    m_detailModel = new RecordListModel(this);
    m_detailList = new ActionCardView([certificates](const Json &record) {
        ActionCard card;
        card.avatarIcon = certificates ? QStringLiteral("award") : QStringLiteral("credit-card");
        card.title = json::text(json::find(record, "student_name"));
        card.lines = {json::text(json::find(record, "title"))};
        return card;
    }, view);
    m_detailList->setObjectName(QStringLiteral("publishedDetailList"));
    m_detailList->setModel(m_detailModel);
    connect(m_detailList->cardDelegate(), &ActionCardDelegate::menuRequested, this, &PublishedDocumentsListScreen::showItemMenu);
    connect(m_detailList->cardDelegate(), &ActionCardDelegate::cardClicked, this, [this](int row) {
        // Row numbers match positions in detailItems(), since rebuild() fills the model from it in
        // order. The range is still checked, as the row comes from the view. openItem takes its
        // item by value, so the coroutine keeps a copy after this local list is gone.
        const std::vector<PublishedDocumentItem> items = detailItems();
        if (row >= 0 && row < int(items.size()))
            launch(openItem(items[std::size_t(row)]), QStringLiteral("open document"));
    });
    column->addWidget(m_detailList, 1);
    column->setContentsMargins(14, 0, 14, 0);
    return view;
}

void PublishedDocumentsListScreen::showItemMenu(int row, QPoint at)
{
    const std::vector<PublishedDocumentItem> items = detailItems();
    if (row < 0 || row >= int(items.size()))
        return;
    // A copy, so the menu acts on the document it was opened for even if the list behind it is
    // rebuilt meanwhile.
    const PublishedDocumentItem item = items[std::size_t(row)];
    auto *menu = new ActionMenu(this);
    menu->setObjectName(QStringLiteral("publishedItemMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The actions get the screen and the item as arguments and capture nothing. With the screen as
    // the context of the connection, an entry can no longer fire once the screen is destroyed.
    const auto add = [this, menu, item](const QString &icon, const QString &text, const QString &name, auto action) {
        QAction *entry = menu->addIconAction(icon, text);
        entry->setObjectName(name);
        connect(entry, &QAction::triggered, this, [this, item, action] { action(this, item); });
    };
    add(QStringLiteral("external-link"), QStringLiteral("Open"), QStringLiteral("publishedOpen"),
        [](PublishedDocumentsListScreen *s, const PublishedDocumentItem &i) { launch(s->openItem(i), QStringLiteral("open document")); });
    add(QStringLiteral("download"), QStringLiteral("Download"), QStringLiteral("publishedDownload"),
        [](PublishedDocumentsListScreen *s, const PublishedDocumentItem &i) { launch(s->downloadItem(i), QStringLiteral("download document")); });
    add(QStringLiteral("share-2"), QStringLiteral("Share"), QStringLiteral("publishedShare"),
        [](PublishedDocumentsListScreen *s, const PublishedDocumentItem &i) { launch(s->shareItem(i), QStringLiteral("share document")); });
    if (m_settings.showEdit)
        add(QStringLiteral("edit-2"), QStringLiteral("Edit"), QStringLiteral("publishedEdit"),
            [](PublishedDocumentsListScreen *s, const PublishedDocumentItem &i) { s->editItem(i); });
    menu->popup(at);
}

// ---- State --------------------------------------------------------------------------------------

std::vector<PublishedClassGroup> PublishedDocumentsListScreen::shownGroups() const
{
    // Worked out afresh on each call. The tiles are built from the same result, so a tile's row is
    // a valid index here as long as groups and filters stand unchanged.
    return filteredGroups(m_groups, m_filters);
}

std::vector<PublishedDocumentItem> PublishedDocumentsListScreen::detailItems() const
{
    // Cards, menus, clicks and the ZIP take their items from here, so they agree on order and
    // content. With groupByType and no type chosen the list is empty.
    if (!m_chosenGroup)
        return {};
    if (!m_settings.groupByType)
        return m_chosenGroup->items;
    std::vector<PublishedDocumentItem> items;
    for (const PublishedDocumentItem &item : m_chosenGroup->items)
        if (m_chosenType && item.certificateType() == *m_chosenType)
            items.push_back(item);
    return items;
}

void PublishedDocumentsListScreen::setFilters(const PublishedFilters &filters)
{
    // Stops the circle in which rebuild() writes the search text, the field reports a change and
    // the change would ask for another rebuild.
    if (filters == m_filters)
        return;
    m_filters = filters;
    rebuild();
}

void PublishedDocumentsListScreen::chooseGroup(int shownIndex)
{
    const std::vector<PublishedClassGroup> shown = shownGroups();
    if (shownIndex < 0 || shownIndex >= int(shown.size()))
        return;
    // This is a copy of the filtered group, so the views below it, and the ZIP, hold only the
    // items that passed the filters when the class was chosen.
    m_chosenGroup = shown[std::size_t(shownIndex)];
    m_chosenType.reset();
    rebuild();
}

void PublishedDocumentsListScreen::chooseType(const QString &type)
{
    // A type means something only inside a chosen class of a list that groups by type.
    if (!m_chosenGroup || !m_settings.groupByType)
        return;
    m_chosenType = type;
    rebuild();
}

void PublishedDocumentsListScreen::goBack()
{
    // Goes one step up: from the documents to the types if a type is chosen, otherwise to the
    // classes. Lists that do not group by type have just that one step.
    if (m_settings.groupByType && m_chosenType)
        m_chosenType.reset();
    else
        m_chosenGroup.reset();
    rebuild();
}

void PublishedDocumentsListScreen::fillChoices()
{
    // Held until the boxes are full. They are then left on their first entries, and the rebuild()
    // that follows in show() brings the filters back.
    m_filling = true;
    m_class->clear();
    m_class->addItem(QStringLiteral("All classes"), kAll);
    for (const PublishedClassGroup &group : m_groups)
        m_class->addItem(group.label, group.label);
    // The years come from the loaded groups, not the filtered ones, so choosing a year does not
    // remove the others from the box.
    m_year->clear();
    m_year->addItem(QStringLiteral("All years"), kAll);
    for (const QString &year : documentYears(m_groups))
        m_year->addItem(year, year);
    m_month->clear();
    m_month->addItem(QStringLiteral("All months"), kAll);
    // The month names are English whatever the system's language, like the other texts here. The
    // data are "1" to "12", the form matchesDateFilter compares.
    const QLocale english(QLocale::English);
    for (int month = 1; month <= 12; ++month)
        m_month->addItem(english.standaloneMonthName(month, QLocale::LongFormat), QString::number(month));
    m_filling = false;
}

void PublishedDocumentsListScreen::rebuild()
{
    m_filling = true;
    // Set only when it differs: setText moves the cursor to the end, which would disturb someone
    // typing in the middle of the text.
    if (m_search->text() != m_filters.search)
        m_search->setText(m_filters.search);
    selectValue(m_class, m_filters.classLabel);
    selectValue(m_year, m_filters.year);
    selectValue(m_month, m_filters.month);
    m_filling = false;

    if (!m_chosenGroup) {
        const std::vector<PublishedClassGroup> shown = shownGroups();
        JsonList tiles;
        // The number on a tile counts items, that is one student's document of one title; several
        // copies of it count once.
        for (const PublishedClassGroup &group : shown)
            tiles.push_back(Json{{"label", ss(group.label)}, {"generated", ss(QString::number(group.items.size()) + QStringLiteral(" generated"))}});
        m_classModel->setRecords(std::move(tiles));
        // Reached with groups loaded but none passing the filters. The filter bar stays in place
        // above the message, so the filters can be changed back.
        m_classBody->setCurrentWidget(shown.empty() ? static_cast<QWidget *>(m_noMatch) : m_classGrid);
        m_views->setCurrentWidget(m_classesView);
        layoutGrid();
    } else if (m_settings.groupByType && !m_chosenType) {
        m_typesTitle->setText(m_chosenGroup->label);
        QList<QPair<QString, int>> counts = m_chosenGroup->typeCounts();
        // typeCounts() gives first-seen order; the view lists the types by character code, as the
        // classes are.
        std::stable_sort(counts.begin(), counts.end(), [](const auto &a, const auto &b) {
            return QStringView(a.first).compare(QStringView(b.first), Qt::CaseSensitive) < 0;
        });
        JsonList rows;
        for (const auto &[type, count] : std::as_const(counts))
            rows.push_back(Json{{"type", ss(type)}, {"count", ss(QString::number(count) + QStringLiteral(" certificates"))}});
        m_typeModel->setRecords(std::move(rows));
        m_views->setCurrentWidget(m_typesView);
    } else {
        m_detailBack->setToolTip(m_settings.groupByType ? QStringLiteral("Types") : QStringLiteral("Classes"));
        // Reading the type is valid here, because the branch before took the case of groupByType
        // without a chosen type.
        m_detailTitle->setText(m_settings.groupByType ? *m_chosenType : m_chosenGroup->label);
        JsonList rows;
        int index = 0;
        for (const PublishedDocumentItem &item : detailItems())
            rows.push_back(itemRecord(item, index++));
        m_detailModel->setRecords(std::move(rows));
        // The view may be opened again while an archive is still being packed, so the button's
        // state is set here as well as in showBusy.
        m_zip->setEnabled(!isBusy());
        m_views->setCurrentWidget(m_detailView);
    }
    emit viewChanged();
}

void PublishedDocumentsListScreen::layoutGrid()
{
    auto *delegate = static_cast<ClassTileDelegate *>(m_classGrid->itemDelegate());
    // Measured on the view and not on its viewport: the margins set below change the viewport's
    // width, and measuring that would feed the result back into the calculation.
    const int width = m_classGrid->width();
    const int columns = classGridColumns(width);
    // The limit of 700 and the values 18 and 12 are those classGridColumns counts with; a change
    // there has to be made here too.
    const int margin = width >= 700 ? 18 : 14;
    const int gap = width >= 700 ? 12 : 10;
    // A wrapping list view keeps room for its vertical scroll bar whether or not it shows.
    const int scrollBar = m_classGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_classGrid->verticalScrollBar());
    // Each cell of the grid holds a tile and half a gap on either side; the view's margins take
    // the other half of the outer gaps, so the tiles stand margin from the edges.
    const int inner = std::max(columns, width - 2 * margin - scrollBar);
    // The view wraps a row once its cells reach the viewport's last pixel: keep two pixels spare.
    const int cell = std::max(1, (inner + gap - 2) / columns);
    // With a width of 1000 and a scroll bar of 16 there are 4 columns: inner is 1000 - 36 - 16 =
    // 948, a cell is (948 + 12 - 2) / 4 = 239 and a tile 227 wide. The lower bounds of 1 keep the
    // sizes positive in a very narrow window.
    delegate->tile = QSize(std::max(1, cell - gap), kTileHeight);
    // For that width the side margins are 18 - 6 = 12, and the half gap inside the first cell
    // makes up the 18.
    static_cast<ClassGridView *>(m_classGrid)->setViewportMargins(margin - gap / 2, gap / 2, margin - gap / 2, 0);
    m_classGrid->setGridSize(QSize(cell, kTileHeight + gap));
    // Asked for explicitly, because the new tile size sits in the delegate, where the view does
    // not see it change.
    m_classGrid->doItemsLayout();
}

void PublishedDocumentsListScreen::showBusy(bool busy)
{
    m_zip->setEnabled(!busy);
    // The end of packing must not switch Refresh on while the page is still loading.
    m_page->refreshAction()->setEnabled(!busy && !m_page->isLoading());
    emit busyChanged(busy);
}

bool PublishedDocumentsListScreen::isBusy() const
{
    // m_zipping is made late in the constructor, so a call before that counts as not busy.
    return m_zipping && m_zipping->isRunning();
}

// ---- Actions ------------------------------------------------------------------------------------

QCoro::Task<> PublishedDocumentsListScreen::openItem(PublishedDocumentItem item)
{
    // Refers into item, which is a by-value parameter and so lives in the coroutine's frame; the
    // action then takes its own copy of the record.
    const Json &document = item.primary();
    DocumentAction action{document, documentUrl(document), documentFileName(document, item),
                          item.pdf() ? QStringLiteral("pdf") : QStringLiteral("jpg"), m_settings.renderDocument, {}};
    co_await openPublishedDocument(this, std::move(action));
}

QCoro::Task<> PublishedDocumentsListScreen::downloadItem(PublishedDocumentItem item)
{
    // The user may leave the screen while the sheet is open. The guard must be tested before
    // m_settings is read below; item is the coroutine's own and stays valid.
    auto shown = guard(this);
    QCoro::Task<QString> asking = askDocumentFormat(QString(), {FormatRow::pdf({}, item.pdf()), FormatRow::jpg({}, item.image())},
                                                    QStringLiteral("documentFormat"));
    const QString chosen = co_await std::move(asking);
    if (!shown)
        co_return;
    // A dismissed sheet asks for nothing.
    if (chosen.isEmpty())
        co_return;
    // Takes the first copy of the chosen kind, which is the newest. A rendered document counts as
    // both kinds, so either choice can lead to the same record.
    const Json *document = chosen == QLatin1String("jpg") ? item.image() : item.pdf();
    if (!document)
        co_return;
    // The chosen format goes in twice: as the ending of a name made from the title and as the
    // format for a drawing. A stored file name keeps its own ending.
    DocumentAction action{*document, documentUrl(*document), documentFileName(*document, item, chosen), chosen,
                          m_settings.renderDocument, {}};
    co_await downloadPublishedDocument(this, std::move(action), QStringLiteral("Document Saved"));
}

QCoro::Task<> PublishedDocumentsListScreen::shareItem(PublishedDocumentItem item)
{
    // primary() prefers a PDF-like copy, so testing pdf() here gives the format of the very
    // document that is shared.
    const Json &document = item.primary();
    const QString format = item.pdf() ? QStringLiteral("pdf") : QStringLiteral("jpg");
    DocumentAction action{document, documentUrl(document), documentFileName(document, item, format), format,
                          m_settings.renderDocument, {}};
    co_await sharePublishedDocument(this, std::move(action), true);
}

void PublishedDocumentsListScreen::editItem(const PublishedDocumentItem &item)
{
    // The id goes out in two ways: as a signal to listeners and, through pop, as the result open()
    // returns. The page is popped only when this screen is the current one, so a page lying on top
    // of it is not closed by mistake.
    emit editRequested(item.studentId);
    if (Navigator *navigator = Navigator::instance(); navigator && navigator->currentPage() == this)
        navigator->pop(item.studentId);
}

namespace {

// A class's archive as written: where, and how many of the documents went in; none when it was
// cancelled (by the user, or by the screen closing).
struct PackedZip
{
    QString path;
    QString fileName;
    // May be smaller than the number of items, since documents without a usable file are left out.
    int packed = 0;
};

// Fetches or draws each document of items in format and writes them as one ZIP in the
// downloads folder, counting each on progress; a failure throws its text. Reads nothing of the
// screen, so it may outlive it.
QCoro::Task<std::optional<PackedZip>> packClassZip(std::vector<PublishedDocumentItem> items, QString format, DocumentRenderer renderer,
                                                   QString typePart, QString classPart, std::shared_ptr<WorkProgress> progress)
{
    // Wraps the whole run, so a cancel noticed at any check ends as an empty result, while other
    // errors pass on to the caller as failures.
    try {
        QList<QPair<QString, QByteArray>> entries;
        QStringList taken;
        for (const PublishedDocumentItem &item : items) {
            progress->throwIfCancelled();
            // Runs at the end of each round, also when it is left by continue or an exception, so
            // skipped documents count as done and the progress can reach its total.
            const auto counted = qScopeGuard([&progress] { progress->advance(); });
            const Json *document = format == QLatin1String("pdf") ? item.pdf() : item.image();
            if (!document)
                continue;
            QByteArray bytes;
            const QString url = documentUrl(*document);
            if (!url.isEmpty()) {
                try {
                    bytes = co_await AttachmentActions::fetchStored(url, g_zipFileDeadlineMs);
                } catch (const AttachmentError &e) {
                    // An error with status 0 ends the whole archive. One with another status, such
                    // as 404, costs only this document, and the shortfall shows in the packed
                    // count.
                    if (e.status() == 0)
                        throw;
                    continue; // answered, but not with the file
                }
            } else {
                // A document with neither a stored file nor a renderer to draw it is left out, as
                // is one the renderer gives no path for. A drawn file that cannot be read,
                // however, ends the run.
                if (!renderer)
                    continue;
                const std::optional<QString> path = co_await renderer(*document, format);
                if (!path)
                    continue;
                QFile file(*path);
                if (!file.open(QIODevice::ReadOnly))
                    throw AttachmentError(QStringLiteral("Unable to read %1: %2").arg(QFileInfo(*path).fileName(), file.errorString()));
                bytes = file.readAll();
            }
            // Checked again because the wait for the file may have been long and the user may have
            // cancelled during it.
            progress->throwIfCancelled();
            // Cleaning can leave nothing of a name, so there are three stages: the document's file
            // name, the student's name with the format, and at last "document" with the format.
            QString name = AttachmentActions::cleanFileName(documentFileName(*document, item, format));
            if (name.isEmpty())
                name = AttachmentActions::cleanFileName(item.studentName + QLatin1Char('.') + format);
            if (name.isEmpty())
                name = QStringLiteral("document.") + format;
            // Names made from a title are alike for each student of the class, so a second
            // "card.pdf" becomes "card_2.pdf". This has to follow the cleaning, which can make two
            // different names equal.
            name = uniqueEntryName(name, taken);
            taken.append(name);
            entries.append({name, std::move(bytes)});
        }
        // Stands before the empty test, so a cancelled run is not reported as a class without
        // files.
        progress->throwIfCancelled();
        if (entries.isEmpty())
            throw AttachmentError(QStringLiteral("Exception: No %1 files found for this class").arg(format.toUpper()));
        // Captures the entries by value, so the worker shares no variable with this coroutine.
        // QByteArray shares its data until written to, so the file contents are not duplicated.
        auto pack = [entries] { return spreadsheet::writeZip(entries); };
        QCoro::Task<QByteArray> packing = runOnWorker(pack);
        const QByteArray archive = co_await std::move(packing);
        if (archive.isEmpty())
            throw AttachmentError(QStringLiteral("Exception: Could not create ZIP"));
        // The last point at which a cancel counts; from here on the archive is written.
        progress->throwIfCancelled();
        const QString stamp = platform::clock().now().toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
        // Gives a name such as "certificate_Class_5_-_B_pdf_20240305_100000.zip". The first two
        // parts come through namePart, so they cannot bring a path separator into the file name.
        const QString fileName = typePart + QLatin1Char('_') + classPart + QLatin1Char('_') + format + QLatin1Char('_') + stamp
                                 + QStringLiteral(".zip");
        const QString path = QDir(AttachmentActions::getAppDownloadsDirectory()).filePath(fileName);
        if (const std::optional<QString> problem = writeWholeFile(path, archive))
            throw AttachmentError(*problem);
        co_return PackedZip{path, fileName, int(entries.size())};
    } catch (const WorkCancelled &) {
        co_return std::nullopt;
    }
}

} // namespace

QCoro::Task<> PublishedDocumentsListScreen::downloadClassZip()
{
    if (isBusy() || !m_chosenGroup)
        co_return;
    // Two waits follow, for the sheet and for the packing, and the guard is tested after each
    // before a member is used.
    auto shown = guard(this);
    FormatRow pdfZip = FormatRow::pdf();
    pdfZip.label = QStringLiteral("PDF files ZIP");
    FormatRow jpgZip = FormatRow::jpg();
    jpgZip.label = QStringLiteral("JPG files ZIP");
    QCoro::Task<QString> asking = askDocumentFormat(QString(), {pdfZip, jpgZip}, QStringLiteral("zipFormat"));
    const QString format = co_await std::move(asking);
    // isBusy() is asked a second time because another archive may have been started while the
    // sheet was open. The guard comes first, since isBusy() reads a member.
    if (!shown || format.isEmpty() || isBusy())
        co_return;
    const std::vector<PublishedDocumentItem> items = detailItems();
    const int total = int(items.size());
    // Each document counted as it is fetched or drawn; Cancel stops before the archive is written.
    auto progress = std::make_shared<WorkProgress>(total);
    // Kept so that the destructor can cancel the work; the coroutine and the progress panel share
    // the same object.
    m_zipWork = progress;
    m_zipProgress->follow(progress);
    // Everything is captured by value and the name parts are worked out now, so neither the
    // packing nor its file name depends on what the user chooses afterwards. Lists without types
    // use the keyword as the first part of the name.
    const auto work = [items, format, renderer = m_settings.renderDocument, progress,
                       typePart = namePart(m_settings.groupByType && m_chosenType ? *m_chosenType : m_settings.keyword),
                       classPart = namePart(m_chosenGroup->label)] {
        return packClassZip(items, format, renderer, typePart, classPart, progress);
    };
    // Two layers: no outer value means the packing failed and the routine has shown why; an outer
    // value without an inner one means it was cancelled.
    const std::optional<std::optional<PackedZip>> ran = co_await m_zipping->runFor(work);
    if (!shown)
        co_return;
    // Cleared only if it is still this run's progress, so the handle of another run would not be
    // lost.
    if (m_zipWork == progress)
        m_zipWork.reset();
    m_zipProgress->finish();
    if (!ran)
        co_return; // failed, and said so
    if (!*ran) {
        AppFeedback::showMessage(QStringLiteral("The ZIP was cancelled; no file was written"), MessageKind::refusal);
        co_return;
    }
    const PackedZip &zip = **ran;
    // total counts the items of the view, including those with no copy in the chosen format. If 28
    // of 30 were packed, this says so, and the popup for the saved file follows all the same.
    if (zip.packed < total)
        AppFeedback::showMessage(QStringLiteral("%1 of %2 documents were packed").arg(zip.packed).arg(total), MessageKind::failure);
    co_await AttachmentActions::showFileSavedPopup(this, QDir::toNativeSeparators(zip.path), zip.fileName,
                                                   QStringLiteral("Class ZIP Downloaded"));
}

} // namespace qb
