/*
 * Builds a two-tab screen over data held in memory and keeps it in step with the backend. load()
 * fetches the summary, categories and assets as one set, stores them in members, then showAssets()
 * and showCategories() redraw the widgets from those members. Searching and filtering only redraw;
 * they send no request. Adding, renaming, deleting and importing run as coroutines that are
 * launched from clicks. Such a coroutine may still be waiting when the screen is destroyed, so the
 * ones that use the screen after a wait hold a guard and test it first.
 */
#include "screens/administration/inventory_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/settle.h"
#include "platform/platform.h"
#include "screens/administration/inventory_rules.h"
#include "screens/administration/inventory_sheet.h"
#include "screens/administration/record_changes.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/chip_row.h"
#include "widgets/action_card_view.h"
#include "widgets/app_feedback.h"
#include "widgets/card_shadow.h"
#include "widgets/clear_layout.h"
#include "widgets/attachment_actions.h"
#include "widgets/empty_state.h"
#include "widgets/form_fields.h"
#include "widgets/icon_button.h"
#include "widgets/record_list_model.h"
#include "widgets/refresh_key.h"
#include "widgets/save_routine.h"
#include "widgets/shimmer_loading.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kBoxIcon = 0xE987; // the empty list's icon

// The text a toast shows for a failure: the backend's message, or the failure's own text
// ("Exception: Export failed: 404" for a refused export).
QString failureText(std::exception_ptr error)
{
    // An exception_ptr cannot be inspected directly, so it is rethrown here and sorted by type in
    // the handlers. The pointer must not be null: rethrowing a null one is undefined behaviour.
    try {
        std::rethrow_exception(error);
    } catch (const ApiExportError &e) {
        return QStringLiteral("Exception: ") + e.text();
    } catch (const AttachmentError &e) {
        return e.text();
    } catch (...) {
        return failureMessage(error);
    }
}

// Builds the question of a confirmation: the verb Delete and a category named Lab give Delete
// "Lab"? with the name in quotes.
QString quoted(const QString &verb, const Json &record)
{
    return verb + QStringLiteral(" \"") + inventory::categoryName(record) + QStringLiteral("\"?");
}

// One summary chip: an icon, the value in bold and the label under it.
QFrame *summaryChip(QWidget *parent, const QString &name, const QString &icon, const QString &label, QLabel *&value)
{
    auto *chip = makeCard(parent, name, Corner::field, 12);
    // The cast result is used unchecked, so this relies on makeCard giving the card a QVBoxLayout.
    auto *column = qobject_cast<QVBoxLayout *>(chip->layout());
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(2);
    auto *glyph = new QLabel(chip);
    glyph->setPixmap(icons::pixmapByName(icon, Palette::brand.pick(), 20));
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    // The label is handed back through the reference so that showAssets() can set the figure
    // later. The chip owns it, and the caller must not delete it.
    value = new QLabel(QStringLiteral("0"), chip);
    value->setObjectName(name + QStringLiteral("Value"));
    setTextStyle(value, Type::summaryFigure);
    value->setAlignment(Qt::AlignCenter);
    column->addWidget(value);
    auto *caption = new QLabel(label, chip);
    caption->setProperty("secondary", true);
    setTextStyle(caption, Type::captionMedium);
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption);
    return chip;
}

} // namespace

// The filter is set in the initialiser list because buildAssetsTab() compares each chip's word
// with it to decide which chip starts out checked.
InventoryScreen::InventoryScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api()), m_filter(inventory::kAllConditions)
{
    setObjectName(QStringLiteral("inventoryScreen"));
    // This has to exist before buildAssetsTab() runs, which passes it to the list to paint the
    // rows being deleted.
    m_deleting = new RowRoutine(this);
    m_deleting->setFailureText(failureText);
    m_bar = new TopBar(QStringLiteral("Inventory & Assets"), true, {}, this);
    popOnBack(m_bar, this);
    m_reload = new QAction(QStringLiteral("Reload"), this);
    m_reload->setObjectName(QStringLiteral("inventoryReload"));
    connect(m_reload, &QAction::triggered, this, &InventoryScreen::reload);
    m_bar->addAction(m_reload, QStringLiteral("refresh-cw"));
    m_add = new QAction(QStringLiteral("Add Asset"), this);
    m_add->setObjectName(QStringLiteral("inventoryAdd"));
    connect(m_add, &QAction::triggered, this, [this] { openAssetForm(); });
    m_bar->addAction(m_add, QStringLiteral("plus"));

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("inventoryTabs"));
    m_tabs->addTab(QStringLiteral("Assets"));
    m_tabs->addTab(QStringLiteral("Categories"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);

    // Page order must match tab order, since the tab's index is passed straight on as the page
    // index: 0 is Assets, 1 is Categories. The stack has no parent yet; m_body adopts it below.
    m_pages = new QStackedWidget;
    m_pages->addWidget(buildAssetsTab());
    m_pages->addWidget(buildCategoriesTab());
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);

    // setLoading() picks pages by number, so the placeholder must be added first (index 0) and the
    // tabs second (index 1).
    m_body = new QStackedWidget(this);
    auto *placeholder = new ShimmerList(4);
    placeholder->setObjectName(QStringLiteral("inventoryLoading"));
    m_body->addWidget(placeholder);
    m_body->addWidget(m_pages);

    auto *tabGround = new QFrame(this);
    tabGround->setObjectName(QStringLiteral("inventoryTabGround"));
    tabGround->setProperty("appBar", true);
    auto *tabRow = new QHBoxLayout(tabGround);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->addWidget(m_tabs);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(tabGround);
    layout->addWidget(m_body, 1);

    addRefreshKey(this, [this] { reload(); });

    // Both redraws run once on the empty members, which puts the widgets in a defined state before
    // any data arrives. The load comes last because it switches pages in m_body and later writes
    // to widgets that must already be built.
    showAssets();
    showCategories();
    reload();
}

InventoryScreen::~InventoryScreen() = default;

// Reads the token from the provider at each call instead of keeping a copy, so a request uses the
// one in force when it is prepared. Without a token the result is an empty string.
QString InventoryScreen::token() const
{
    return m_auth->accessToken().value_or(QString());
}

// Creates the figures, search field, condition chips and list, and stores the pointers that
// showAssets() and setFilter() need. The returned widget has no parent; the page stack takes
// ownership of it.
QWidget *InventoryScreen::buildAssetsTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("assetsTab"));
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(16, 14, 16, 0);
    column->setSpacing(12);

    auto *figures = new QHBoxLayout;
    figures->setSpacing(10);
    figures->addWidget(summaryChip(tab, QStringLiteral("totalAssetsChip"), QStringLiteral("package"),
                                   QStringLiteral("Total Assets"), m_totalAssets));
    figures->addWidget(summaryChip(tab, QStringLiteral("totalValueChip"), QStringLiteral("credit-card"),
                                   QStringLiteral("Total Value"), m_totalValue));
    figures->addWidget(summaryChip(tab, QStringLiteral("maintenanceChip"), QStringLiteral("tool"),
                                   QStringLiteral("Maintenance"), m_maintenance));
    column->addLayout(figures);

    m_searchField = makeInputField(tab, QStringLiteral("assetSearchField"), QStringLiteral("Search assets..."),
                                   QStringLiteral("search"));
    // Each change of the text filters the assets already in memory again, so typing causes no
    // network traffic.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_search = text;
        showAssets();
    });
    column->addWidget(m_searchField);

    auto *chipScroll = new ChipRow(tab);
    chipScroll->setObjectName(QStringLiteral("conditionChipScroll"));
    auto *chipRow = new QWidget;
    auto *chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    // The word for all conditions goes first, so its chip leads the row and the individual
    // conditions follow.
    QStringList words{inventory::kAllConditions};
    words << inventory::conditionWords();
    for (const QString &word : words) {
        // The condition word is part of the object name, and setFilter() finds the chip to check
        // by that name. Changing the prefix here means changing it there too.
        QPushButton *chip =
            makeChoiceChip(inventory::conditionChipLabel(word), QStringLiteral("conditionChip_") + word, word == m_filter, chipRow);
        connect(chip, &QPushButton::clicked, this, [this, word] { setFilter(word); });
        chips->addWidget(chip);
        m_chips << chip;
    }
    chips->addStretch(1);
    chipScroll->setRow(chipRow);
    column->addWidget(chipScroll);

    m_shown = new RecordListModel(this);
    // Turns one asset record into what its card shows. One colour, picked from the condition and
    // the dark flag, serves both the avatar and the badge so that they agree.
    m_list = new ActionCardView([](const Json &asset) {
        const QColor colour = inventory::conditionColor(inventory::condition(asset), processDarkFlag());
        return ActionCard{.avatarIcon = QStringLiteral("box"),
                          .avatarColor = colour,
                          .title = json::text(json::find(asset, "name")),
                          .lines = inventory::cardLines(asset),
                          .badge = inventory::conditionBadge(asset),
                          .badgeColor = colour};
    });
    m_list->setObjectName(QStringLiteral("assetList"));
    m_list->setModel(m_shown);
    // This key must be built exactly as in deleteAsset(). An asset with id 7 is "asset 7" in both
    // places; if they differed, the row would not be painted busy during its delete.
    m_list->paintBusyRows(m_deleting, [](const Json &asset) { return QStringLiteral("asset ") + json::idText(asset); });
    connect(m_list->cardDelegate(), &ActionCardDelegate::menuRequested, this, &InventoryScreen::openAssetMenu);
    auto *empty = new EmptyState(kBoxIcon, QStringLiteral("No Assets Found"),
                                 QStringLiteral("Add your school's assets like computers, furniture, and equipment"),
                                 QStringLiteral("Add First Asset"), [this] { openAssetForm(); });
    empty->setObjectName(QStringLiteral("assetsEmpty"));
    // showAssets() selects by index: 0 is the list, 1 is the empty state.
    m_assetStack = new QStackedWidget(tab);
    m_assetStack->addWidget(m_list);
    m_assetStack->addWidget(empty);
    column->addWidget(m_assetStack, 1);
    return tab;
}

// Lays out the category cards above a row of add, import and export buttons, all inside one scroll
// area. The cards themselves are made later by showCategories().
QWidget *InventoryScreen::buildCategoriesTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("categoriesTab"));
    auto *outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(tab);
    scroll->setObjectName(QStringLiteral("categoryScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(10);
    // The cards get a layout of their own, nested in the page's column, so showCategories() can
    // clear it without removing the buttons below.
    m_categoryColumn = new QVBoxLayout;
    m_categoryColumn->setSpacing(8);
    column->addLayout(m_categoryColumn);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto *add = new QPushButton(QStringLiteral("Add Category"), inner);
    add->setObjectName(QStringLiteral("addCategoryButton"));
    add->setProperty("variant", QStringLiteral("outlined"));
    add->setCursor(Qt::PointingHandCursor);
    setButtonIcon(add, QStringLiteral("plus"), Palette::brand.pick());
    connect(add, &QPushButton::clicked, this, [this] { launch(addCategory(), QStringLiteral("category add")); });
    actions->addWidget(add, 1);
    // Shared by the import and export buttons, which differ only in name, tooltip and icon.
    auto iconButton = [inner](const QString &name, const QString &tip, const QString &icon) {
        auto *button = new QToolButton(inner);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setCursor(Qt::PointingHandCursor);
        button->setIcon(icons::pixmapByName(icon, Palette::brand.pick(), 20));
        button->setIconSize(QSize(20, 20));
        button->setMinimumSize(44, 44);
        return button;
    };
    auto *import = iconButton(QStringLiteral("importCategoriesButton"), QStringLiteral("Import Categories (CSV)"),
                              QStringLiteral("upload"));
    connect(import, &QToolButton::clicked, this, [this] { launch(importCategories(), QStringLiteral("category import")); });
    actions->addWidget(import);
    auto *exportButton = iconButton(QStringLiteral("exportCategoriesButton"), QStringLiteral("Export Categories (CSV)"),
                                    QStringLiteral("download"));
    connect(exportButton, &QToolButton::clicked, this, [this] { launch(exportCategories(), QStringLiteral("category export")); });
    actions->addWidget(exportButton);
    column->addLayout(actions);
    column->addStretch(1);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    return tab;
}

// Starts a load and returns without waiting for its result; loadFinished() tells when the data has
// been applied or the load has failed.
void InventoryScreen::reload()
{
    launch(load(), QStringLiteral("inventory load"));
}

void InventoryScreen::setLoading(bool loading)
{
    m_loading = loading;
    m_body->setCurrentIndex(loading ? 0 : 1);
}

// Applies all three answers or none: if one request fails, the members keep the data of the last
// good load. Loads may overlap, for example when Reload is pressed twice, and then only the newest
// one may change the screen.
QCoro::Task<> InventoryScreen::load()
{
    auto self = guard(this);
    // Marks this load as the newest. If load 1 is still waiting when load 2 starts, load 1 is no
    // longer current and its answers are dropped, even if they arrive last.
    const quint64 generation = m_generation.next();
    setLoading(true);
    const QString key = token();
    // A local share of the service keeps it alive through the waits below, even if the screen and
    // its m_api are gone by then.
    std::shared_ptr<SchoolApiService> api = m_api;
    // The three requests start together; each is awaited to its end.
    auto summaryTask = api->getInventorySummary(key);
    auto categoriesTask = api->getAssetCategories(key);
    auto assetsTask = api->getAssets(key);
    // One variable collects the failure of all three requests, so a single test after the last
    // wait decides whether the set is complete.
    std::exception_ptr failure;
    Json summary = co_await settle(std::move(summaryTask), failure);
    JsonList categories = co_await settle(std::move(categoriesTask), failure);
    JsonList assets = co_await settle(std::move(assetsTask), failure);
    // Members may be touched only after this test, since the screen can be destroyed during any of
    // the three waits.
    if (!self)
        co_return;
    const bool current = m_generation.isCurrent(generation);
    // A superseded load still reports its failure, but leaves the placeholder up because the newer
    // load is responsible for taking it down.
    if (failure) {
        if (current)
            setLoading(false);
        AppFeedback::showMessage(failureText(failure), MessageKind::failure);
    } else if (current) {
        // An answer that is not a JSON object is replaced by an empty one, so m_summary is an
        // object whatever the backend sends.
        m_summary = summary.is_object() ? std::move(summary) : Json::object();
        m_categories = std::move(categories);
        m_assets = std::move(assets);
        // The widgets are redrawn from the new members before the placeholder is taken away, so
        // the old rows do not appear in between.
        showAssets();
        showCategories();
        setLoading(false);
    }
    // A superseded load stays silent here; the newest one emits the signal for both success and
    // failure.
    if (current)
        emit loadFinished();
}

// Sets the state of all chips rather than just the clicked one, so the chip chosen before is
// released and exactly the one named after the word is checked.
void InventoryScreen::setFilter(const QString &word)
{
    m_filter = word;
    for (QPushButton *chip : std::as_const(m_chips))
        chip->setChecked(chip->objectName() == QStringLiteral("conditionChip_") + word);
    showAssets();
}

// Redraws the figures and the list from the members. m_assets stays complete; the search and the
// filter only decide which records go into m_shown, so clearing them brings the rest back without
// a request.
void InventoryScreen::showAssets()
{
    m_totalAssets->setText(inventory::summaryFigure(m_summary, "total_assets"));
    m_totalValue->setText(inventory::totalValueText(m_summary));
    m_maintenance->setText(inventory::summaryFigure(m_summary, "pending_maintenance"));
    m_shown->setRecords(inventory::shownAssets(m_assets, m_search, m_filter));
    // The row count is taken after filtering, so a search without a match shows the empty state as
    // well.
    m_assetStack->setCurrentIndex(m_shown->rowCount() > 0 ? 0 : 1);
}

// Throws away the old cards and builds one for each category, so nothing may keep a pointer to a
// card across a reload.
void InventoryScreen::showCategories()
{
    clearLayout(m_categoryColumn);
    // The layout is nested, and parentWidget() gives the widget that the outer layout is installed
    // on. The new cards must be children of that widget.
    QWidget *parent = m_categoryColumn->parentWidget();
    int row = 0;
    for (const Json &category : m_categories) {
        auto *card = makeCard(parent, QStringLiteral("categoryCard_%1").arg(row), Corner::field, 12);
        setListCardShadow(card, Corner::field);
        auto *line = new QHBoxLayout;
        qobject_cast<QVBoxLayout *>(card->layout())->addLayout(line);
        card->layout()->setContentsMargins(14, 8, 8, 8);
        line->setSpacing(10);
        auto *glyph = new QLabel(card);
        glyph->setPixmap(icons::pixmapByName(QStringLiteral("folder"), Palette::brand.pick(), 20));
        line->addWidget(glyph);
        auto *name = new QLabel(inventory::categoryName(category), card);
        name->setObjectName(QStringLiteral("categoryName"));
        setTextStyle(name, Type::bodyEmphasis);
        line->addWidget(name, 1);
        auto *edit = makeIconButton(card, QStringLiteral("editCategoryButton"), QStringLiteral("edit-2"), Palette::secondaryText.pick(),
                                    QStringLiteral("Edit"));
        edit->setProperty("plain", true);
        // The handler holds its own copy of the record, so it does not depend on m_categories,
        // which the next load replaces.
        connect(edit, &QToolButton::clicked, this,
                [this, category] { launch(renameCategory(category), QStringLiteral("category rename")); });
        line->addWidget(edit);
        auto *remove = makeIconButton(card, QStringLiteral("deleteCategoryButton"), QStringLiteral("trash-2"), Palette::error.pick(),
                                      QStringLiteral("Delete"));
        remove->setProperty("plain", true);
        connect(remove, &QToolButton::clicked, this,
                [this, category] { launch(deleteCategory(category), QStringLiteral("category delete")); });
        line->addWidget(remove);
        m_categoryColumn->addWidget(card);
        // A child created under a parent that is already visible starts out hidden, and later
        // reloads run while the tab is on screen.
        card->show();
        ++row;
    }
}

// A null pointer means a new asset. The record is copied into the sheet's optional, so the pointer
// has to be valid only during this call.
void InventoryScreen::openAssetForm(const Json *asset)
{
    AssetSheet::open(this, asset ? std::optional<Json>(*asset) : std::nullopt);
}

void InventoryScreen::openAssetMenu(int row, QPoint at)
{
    // The row comes from the view and is checked against the model before a record is read from
    // it.
    if (row < 0 || row >= m_shown->rowCount())
        return;
    // A copy is taken because the menu's handlers run later, when a reload may have given the row
    // number to another asset.
    const Json asset = m_shown->record(row);
    popupEditDeleteMenu(this, QStringLiteral("assetMenu"), at, [this, asset] { openAssetForm(&asset); },
                        [this, asset] { launch(deleteAsset(asset), QStringLiteral("asset delete")); });
}

// The record is taken by value because the coroutine goes on after its caller has returned; a
// reference could dangle by then.
QCoro::Task<> InventoryScreen::deleteAsset(Json asset)
{
    const Confirmation question{.title = QStringLiteral("Delete Asset"),
                                .text = QStringLiteral("Delete \"") + json::text(json::find(asset, "name")) + QStringLiteral("\"?"),
                                .destructive = true};
    const QString id = json::idText(asset);
    // This is a callable and not a started request, so nothing is sent by building it. It holds
    // the service, token and id by value and does not refer to the screen.
    const auto request = [api = m_api, access = token(), id] { return api->deleteAsset(access, id); };
    // The "asset " prefix keeps the key apart from categories, which share m_deleting: asset 7 and
    // category 7 may be deleted independently.
    QCoro::Task<> change = reloadAfterDelete(this, m_deleting, QStringLiteral("asset ") + id, question, request);
    co_await std::move(change);
}

QCoro::Task<> InventoryScreen::addCategory()
{
    auto self = guard(this);
    const std::optional<QString> name = co_await Dialogs::textInput(QStringLiteral("Add Category"), QStringLiteral("Category Name"),
                                                                    QString(), QStringLiteral("Add"), QStringLiteral("Cancel"));
    // The guard is tested first, as the screen may have gone while the dialog was open. A missing
    // name or one of nothing but spaces ends the action without a request.
    if (!self || !name || name->trimmed().isEmpty())
        co_return;
    const QString text = *name;
    QCoro::Task<> change = reloadAfter(this, m_api, m_api->createAssetCategory(token(), text), &failureText);
    co_await std::move(change);
}

// Offers the current name for editing and sends the new one under the same id. The record is a
// copy, so the id stays right even if a reload happens while the dialog is open.
QCoro::Task<> InventoryScreen::renameCategory(Json category)
{
    auto self = guard(this);
    const std::optional<QString> name =
        co_await Dialogs::textInput(QStringLiteral("Edit Category"), QStringLiteral("Category Name"),
                                    inventory::categoryName(category), QStringLiteral("Save"), QStringLiteral("Cancel"));
    if (!self || !name || name->trimmed().isEmpty())
        co_return;
    const QString id = json::idText(category);
    // Outer spaces are removed, so "  Lab " is sent as "Lab".
    const QString text = name->trimmed();
    QCoro::Task<> change = reloadAfter(this, m_api, m_api->updateAssetCategory(token(), id, text), &failureText);
    co_await std::move(change);
}

// Works as deleteAsset() does and shares its RowRoutine, with "category " in front of the id as
// the key.
QCoro::Task<> InventoryScreen::deleteCategory(Json category)
{
    const Confirmation question{.title = QStringLiteral("Delete Category"),
                                .text = quoted(QStringLiteral("Delete"), category),
                                .destructive = true};
    const QString id = json::idText(category);
    const auto request = [api = m_api, access = token(), id] { return api->deleteAssetCategory(access, id); };
    QCoro::Task<> change = reloadAfterDelete(this, m_deleting, QStringLiteral("category ") + id, question, request);
    co_await std::move(change);
}

// Sends one chosen file to the backend and then reloads, because the file's contents are not read
// here and the new categories are known only from the backend's answer.
QCoro::Task<> InventoryScreen::importCategories()
{
    auto self = guard(this);
    const QList<FileFilter> filters{
        FileFilter{QStringLiteral("Categories"), {QStringLiteral("csv"), QStringLiteral("xlsx"), QStringLiteral("xls"), QStringLiteral("txt")}}};
    const QStringList files = co_await Dialogs::openFiles(QStringLiteral("Import Categories (CSV/Excel)"), filters, false);
    if (!self || files.isEmpty())
        co_return;
    // The placeholder covers the tabs from the upload until the reload that follows it has
    // finished.
    setLoading(true);
    std::shared_ptr<SchoolApiService> api = m_api;
    try {
        const QString key = token();
        const QString file = files.first();
        co_await api->importAssetCategories(key, file);
    } catch (...) {
        // No reload follows a failed import, so the placeholder must be removed here or it would
        // stay up. If the screen is gone, the failure is dropped silently.
        if (self) {
            setLoading(false);
            AppFeedback::showMessage(failureText(std::current_exception()), MessageKind::failure);
        }
        co_return;
    }
    if (!self)
        co_return;
    // The loading state is left on deliberately: reload() sets it again at once, and load() ends
    // it, so the old categories do not flash up between the two.
    AppFeedback::showMessage(QStringLiteral("Categories imported successfully"), MessageKind::success);
    reload();
}

// Has the service export the categories to a path in the downloads folder and then shows the
// saved-file popup. It changes no inventory data, so it neither reloads nor shows the placeholder.
QCoro::Task<> InventoryScreen::exportCategories()
{
    auto self = guard(this);
    std::shared_ptr<SchoolApiService> api = m_api;
    // Declared outside the try block because the popup needs the path after the export has
    // succeeded.
    QString path;
    try {
        // The clock's milliseconds go into the name, for example
        // inventory_categories_1700000000000.csv, so exports made at different moments do not
        // share a file name.
        const QString name = QStringLiteral("inventory_categories_%1.csv").arg(platform::clock().now().toMSecsSinceEpoch());
        path = QDir(AttachmentActions::getAppDownloadsDirectory()).filePath(name);
        const QString key = token();
        co_await api->exportAssetCategories(key, path);
    } catch (...) {
        if (self)
            AppFeedback::showMessage(failureText(std::current_exception()), MessageKind::failure);
        co_return;
    }
    if (self)
        co_await AttachmentActions::showFileSavedPopup(this, path);
}

} // namespace qb
