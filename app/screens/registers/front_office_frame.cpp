/*
 * Runs a front-office register screen whose title, chips, filters, cards and actions come from an
 * OfficeRegister description. Records arrive page by page into one shared list; filtering and
 * sorting yield row numbers into it, which the model turns into cards. The search text, the chip
 * word and the follow-up switch make up the filter, and changing one either filters the loaded
 * records again or starts a new load. Card actions run as coroutines keyed by record id and reload
 * the list on success. Coroutines and callbacks that can outlive the screen use copies or a
 * guarded pointer.
 */
#include "screens/registers/front_office_frame.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "platform/platform.h"
#include "services/list_pages.h"
#include "services/school_api_paths.h"
#include "services/school_api_service.h"
#include "widgets/card_list_view.h"
#include "widgets/chip_row.h"
#include "widgets/form_fields.h"
#include "widgets/list_top.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/save_routine.h"
#include "widgets/top_bar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <iterator>

namespace qb {

namespace {

// A card action's failure as the snack bar shows it: prefix, then the failure's text.
SaveRoutine::FailureText prefixedFailure(const QString &prefix)
{
    // The prefix is captured by value because the returned function outlives this call.
    return [prefix](std::exception_ptr error) { return prefix + describeException(error); };
}

constexpr char32_t kBellIcon = 0xE91F;
// The follow-up banner: amber ink and bell on a pale amber ground.
constexpr PaletteColor kFollowUpGround{0xFFFEF3C7, 0xFFFEF3C7};
constexpr PaletteColor kFollowUpInk{0xFF92400E, 0xFF92400E};

// Returned without a parent; the page or stack it is handed to takes it over. The equal stretches
// above and below keep the ring in the middle.
QWidget *centredSpinner(const QString &name)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(new ProgressRing(36, 4), 0, Qt::AlignCenter);
    layout->addStretch(1);
    return page;
}

// A missing provider and a missing token both come out as an empty string, which callers test
// before starting a request.
QString tokenOf(const AuthProvider *auth)
{
    return auth ? auth->accessToken().value_or(QString()) : QString();
}

// One matching search key is enough. Each key lists alternative field names, and the first that
// holds a value is the one compared; later names are not tried even if that value does not match.
// The needle is expected in lower case, as filterRegisterRows() passes it.
bool matchesSearch(const OfficeRegister &desc, const Json &record, const QString &needle)
{
    if (needle.isEmpty())
        return true;
    for (const OfficeSearchKey &key : desc.searchKeys) {
        QString value;
        for (const std::string &name : key.keys) {
            const Json *found = json::find(record, name);
            if (!json::isNone(found)) {
                value = json::text(found);
                break;
            }
        }
        if (key.caseSensitive ? value.contains(needle) : value.toLower().contains(needle))
            return true;
    }
    return false;
}

} // namespace

// Returns positions in loaded, not records, in display order. Records before from are skipped,
// which lets a later page be filtered by itself.
std::vector<int> filterRegisterRows(const OfficeRegister &desc, const JsonList &loaded, const OfficeFilter &filter,
                                    size_t from)
{
    // Pointers while filtering and sorting, rows at the end.
    const QString needle = filter.search.toLower();
    std::vector<const Json *> kept;
    // The min() keeps the unsigned subtraction from wrapping when from lies past the end: with 50
    // records and from at 60 it reserves 50 - 50 = 0.
    kept.reserve(loaded.size() - std::min(from, loaded.size()));
    for (size_t i = from; i < loaded.size(); ++i) {
        const Json &record = loaded[i];
        // The keep test is optional; without one the search alone decides.
        if (desc.keep && !desc.keep(record, filter))
            continue;
        if (!matchesSearch(desc, record, needle))
            continue;
        kept.push_back(&record);
    }
    // The sort may reorder or drop pointers but must not bring in others, since the loop below
    // turns each one into a position in loaded.
    if (desc.sort)
        desc.sort(kept, filter);
    std::vector<int> rows;
    rows.reserve(kept.size());
    // Subtracting the start of the array gives the position: the pointer to the third record
    // becomes 2.
    for (const Json *record : kept)
        rows.push_back(int(record - loaded.data()));
    return rows;
}

// Copies the records that pass, for callers that want the data and not the row numbers.
JsonList filterRegister(const OfficeRegister &desc, const JsonList &loaded, const OfficeFilter &filter)
{
    JsonList out;
    for (const int row : filterRegisterRows(desc, loaded, filter))
        out.push_back(loaded[size_t(row)]);
    return out;
}

// ---- the screen ---------------------------------------------------------------------------------

OfficeRegisterScreen::OfficeRegisterScreen(OfficeRegister description, AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_desc(std::move(description)), m_auth(&auth), m_api(auth.api()),
      m_word(m_desc.initialWord)
{
    setObjectName(m_desc.objectName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_bar = new TopBar(m_desc.title, true, {}, this);
    m_bar->setObjectName(QStringLiteral("registerTopBar"));
    popOnBack(m_bar, this);
    // Created here but put in the bar further down, after the refresh action, so that refresh
    // comes first.
    QAction *add = nullptr;
    if (m_desc.canAdd) {
        add = new QAction(QStringLiteral("Add"), this);
        add->setObjectName(QStringLiteral("add"));
        add->setToolTip(m_desc.addTooltip.isEmpty() ? m_desc.addButtonLabel : m_desc.addTooltip);
        connect(add, &QAction::triggered, this, &OfficeRegisterScreen::showAddSheet);
    }
    layout->addWidget(m_bar);

    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("filterStrip"));
    auto *stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(16, 12, 16, 4);
    stripLayout->setSpacing(8);

    // The banner exists just for registers that can count follow-ups. Such a description must
    // supply bannerText too, because refreshBanner() calls it without a test.
    if (m_desc.bannerCount) {
        m_banner = new QPushButton(strip);
        m_banner->setObjectName(QStringLiteral("followUpBanner"));
        m_banner->setCursor(Qt::PointingHandCursor);
        m_banner->setIcon(icons::icon(kBellIcon, office::followUpAmber(), 18));
        m_banner->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; "
                                               "text-align: left; %4 %5 }")
                                    .arg(cssColor(kFollowUpGround.pick()), cssColor(kFollowUpInk.pick()))
                                    .arg(Corner::button)
                                    .arg(cssFont(Type::bodyEmphasis), cssPadding(Inset::pill)));
        auto *bannerRow = new QHBoxLayout(m_banner);
        bannerRow->setContentsMargins(0, 0, 14, 0);
        bannerRow->addStretch(1);
        auto *arrow = new QLabel(m_banner);
        arrow->setObjectName(QStringLiteral("followUpBannerArrow"));
        arrow->setPixmap(icons::pixmapByName(QStringLiteral("chevron-right"), office::followUpAmber(), 18));
        // Lets a press on the arrow reach the banner button beneath it.
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        bannerRow->addWidget(arrow);
        m_banner->hide();
        connect(m_banner, &QPushButton::clicked, this, [this] {
            // The switch is set before chipChosen(), because that call filters or reloads, and the
            // filter reads the switch.
            m_followUpOnly = true;
            chipChosen(QStringLiteral("all"));
        });
        stripLayout->addWidget(m_banner);
    }

    if (!m_desc.searchHint.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        m_search = makeInputField(strip, QStringLiteral("searchField"), m_desc.searchHint, QStringLiteral("search"));
        // Typing filters the records already loaded and sends no request.
        connect(m_search, &QLineEdit::textChanged, this, &OfficeRegisterScreen::applyFilter);
        row->addWidget(m_search, 1);
        if (m_desc.bannerCount) {
            m_clearFollowUp = new QToolButton(strip);
            m_clearFollowUp->setObjectName(QStringLiteral("clearFollowUpButton"));
            m_clearFollowUp->setToolTip(QStringLiteral("Show every enquiry"));
            m_clearFollowUp->setIcon(QIcon(icons::pixmapByName(QStringLiteral("x"), Palette::secondaryText.pick(), 18)));
            setStyleProperty(m_clearFollowUp, "plain", true);
            m_clearFollowUp->hide();
            // Turns off the follow-up filter alone; the chip and the search text stay as they are.
            connect(m_clearFollowUp, &QToolButton::clicked, this, [this] {
                m_followUpOnly = false;
                applyFilter();
            });
            row->addWidget(m_clearFollowUp);
        }
        stripLayout->addLayout(row);
    }

    if (!m_desc.chips.isEmpty()) {
        auto *chipRow = new QWidget;
        chipRow->setObjectName(QStringLiteral("chipRow"));
        auto *chips = new QHBoxLayout(chipRow);
        chips->setContentsMargins(0, 0, 0, 0);
        chips->setSpacing(8);
        auto *group = new QButtonGroup(this);
        group->setExclusive(true);
        for (const OfficeChip &chip : std::as_const(m_desc.chips)) {
            auto *button = new QPushButton(chip.label, chipRow);
            button->setObjectName(QStringLiteral("chip_") + chip.word);
            button->setCheckable(true);
            button->setChecked(chip.word == m_word);
            button->setCursor(Qt::PointingHandCursor);
            setStyleProperty(button, "chip", true);
            button->setStyleSheet(QStringLiteral("QPushButton:checked { background: palette(highlight); "
                                                 "color: palette(highlighted-text); border-color: palette(highlight); }"));
            group->addButton(button);
            // A copy for the handler, which must not hold a reference to the loop's chip.
            const QString word = chip.word;
            connect(button, &QPushButton::clicked, this, [this, word] { chipChosen(word); });
            chips->addWidget(button);
            m_chips.append(button);
        }
        chips->addStretch(1);
        auto *scroll = new ChipRow(strip);
        scroll->setObjectName(QStringLiteral("chipScroll"));
        scroll->setRow(chipRow);
        scroll->viewport()->setAutoFillBackground(false);
        chipRow->setAutoFillBackground(false);
        stripLayout->addWidget(scroll);
    }
    layout->addWidget(strip);

    // The body.
    m_model = new OfficeCardModel(this);
    // The builder reads the filter and the dark flag at the moment a card is made, so cards made
    // after a change pick up the new values.
    m_model->setCards([this](const Json &record) { return m_desc.card(record, filter(), processDarkFlag()); });
    auto *list = new CardListView;
    m_list = list;
    m_list->setObjectName(QStringLiteral("registerList"));
    m_list->setModel(m_model);
    m_delegate = new OfficeCardDelegate(m_model, m_list);
    // The delegate needs the model and the view, and the list takes its row measures from the
    // delegate, so the three are set up in this order.
    m_list->setItemDelegate(m_delegate);
    list->setRowMeasures(m_delegate->measures());
    // A card's action: the card dimmed and deaf to a second press while it runs, failures in
    // the snack bar.
    m_acting = new RowRoutine(this);
    m_acting->showFailureIn(SaveRoutine::Failure::snackBar);
    m_acting->repaintOnChange(m_list);
    // The delegate and the actions share one RowRoutine: runStatus() and runCheckOut() mark a
    // record busy in it, and the delegate consults it when painting.
    m_delegate->setBusyRows(m_acting);
    m_list->setProperty("cards", true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSpacing(0);
    // Room under the last card for the add button.
    list->setViewportMargins(14, 4, 14, m_desc.canAdd ? 72 : 8);
    // Without tracking, the view would get mouse moves only while a button is held down.
    m_list->setMouseTracking(true);
    connect(m_delegate, &OfficeCardDelegate::buttonClicked, this, &OfficeRegisterScreen::runAction);
    connect(m_delegate, &OfficeCardDelegate::menuClicked, this, &OfficeRegisterScreen::openMenu);

    // Stands in the stack beside the list and is shown when the filter leaves no row. Its text is
    // set by applyFilter(), since it can depend on the filter.
    m_emptyPanel = new QWidget;
    m_emptyPanel->setObjectName(QStringLiteral("emptyPanel"));
    {
        auto *column = new QVBoxLayout(m_emptyPanel);
        column->addStretch(1);
        auto *tile = new QLabel;
        tile->setObjectName(QStringLiteral("emptyTile"));
        tile->setFixedSize(72, 72);
        tile->setAlignment(Qt::AlignCenter);
        if (!m_desc.emptyIcon.isEmpty())
            tile->setPixmap(icons::pixmapByName(m_desc.emptyIcon, Palette::brand.pick(), 32));
        tile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                                .arg(cssColor(withOpacity(Palette::brand.pick(), 0.1)))
                                .arg(Corner::panel));
        column->addWidget(tile, 0, Qt::AlignHCenter);
        column->addSpacing(14);
        m_emptyText = new QLabel;
        m_emptyText->setObjectName(QStringLiteral("emptyText"));
        m_emptyText->setAlignment(Qt::AlignCenter);
        m_emptyText->setStyleSheet(cssFont(Type::panelTitle) + QStringLiteral("color: %1;").arg(cssColor(Palette::secondaryText.pick())));
        column->addWidget(m_emptyText);
        column->addStretch(2);
    }
    m_body = new QStackedWidget;
    m_body->setObjectName(QStringLiteral("registerBody"));
    m_body->addWidget(m_list);
    m_body->addWidget(m_emptyPanel);

    m_page = new LoadingPage;
    m_page->setPlaceholder(centredSpinner(QStringLiteral("loadingSpinner")));
    m_page->setContent(m_body);
    // The list shows its first page at once and grows as the others come.
    m_page->setGrowingLoad<JsonList>(
        [this](std::function<bool(JsonList &)> part) { return fetchAll(tokenOf(m_auth), std::move(part)); },
        [this](JsonList &rows, bool first) {
            // The rows are moved into the screen's own list, so the page must not count on their
            // contents afterwards.
            takeRows(rows, first);
            return true;
        });
    // The banner stays hidden during a load, so it has to be worked out again when the page's
    // state changes and when the load ends, not just when rows arrive.
    connect(m_page, &LoadingPage::stateChanged, this, &OfficeRegisterScreen::refreshBanner);
    connect(m_page, &LoadingPage::loadFinished, this, &OfficeRegisterScreen::refreshBanner);
    m_bar->addAction(m_page->refreshAction(), QStringLiteral("refresh-cw"));
    if (add)
        m_bar->addAction(add, QStringLiteral("plus"));

    // The outer stack shows its first spinner until load() finds a token and switches to the page.
    // Nothing here switches it back.
    m_outer = new QStackedWidget(this);
    m_outer->setObjectName(QStringLiteral("registerOuter"));
    m_outer->addWidget(centredSpinner(QStringLiteral("firstSpinner")));
    m_outer->addWidget(m_page);
    layout->addWidget(m_outer, 1);

    // The button belongs to no layout, so it floats over the list; resizeEvent() gives it its
    // place.
    if (m_desc.canAdd) {
        m_fab = new QPushButton(m_desc.addButtonLabel, this);
        m_fab->setObjectName(QStringLiteral("addFab"));
        m_fab->setIcon(QIcon(icons::pixmapByName(m_desc.addButtonIcon, Palette::onFill.pick(), 18)));
        m_fab->setCursor(Qt::PointingHandCursor);
        m_fab->setStyleSheet(QStringLiteral("QPushButton { background: palette(highlight); color: palette(highlighted-text); "
                                            "border: none; border-radius: %1px; %2 %3 }")
                                 .arg(Corner::panel)
                                 .arg(cssFont(Type::buttonStrong), cssPadding(Inset::floatingButton)));
        m_fab->adjustSize();
        connect(m_fab, &QPushButton::clicked, this, &OfficeRegisterScreen::showAddSheet);
    }

    // Comes last because it uses the outer stack and the page built above. Without a token it does
    // nothing, and a later call to load() is needed to start.
    load();
}

OfficeRegisterScreen::~OfficeRegisterScreen() = default;

// Setting the same builder again makes the model produce its cards anew. The model is tested
// because a palette event can arrive before the constructor has made it.
void OfficeRegisterScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A theme switch: the cards are painted again in the new colours.
    if (event->type() == QEvent::PaletteChange && m_model)
        m_model->setCards([this](const Json &record) { return m_desc.card(record, filter(), processDarkFlag()); });
}

// Keeps the add button 20 pixels from the right and bottom edges. In a 400 by 700 screen a button
// of 120 by 44 goes to x = 400 - 120 - 20 = 260 and y = 700 - 44 - 20 = 636. Raising it keeps it
// above the list.
void OfficeRegisterScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_fab)
        return;
    m_fab->adjustSize();
    m_fab->move(width() - m_fab->width() - 20, height() - m_fab->height() - 20);
    m_fab->raise();
}

// A snapshot of the present choices. The day is read from the clock at each call, so a screen left
// open past midnight filters by the new day the next time it is asked.
OfficeFilter OfficeRegisterScreen::filter() const
{
    OfficeFilter f;
    f.word = m_word;
    f.search = m_search ? m_search->text() : QString();
    f.day = office::dayKey(platform::clock().now());
    f.followUpOnly = m_followUpOnly;
    return f;
}

// A screen whose first load has not started counts as loading, so it is not mistaken for an empty
// register.
bool OfficeRegisterScreen::isLoading() const
{
    return !m_started || m_page->isLoading();
}

// Empty unless the page's last state is a failure.
QString OfficeRegisterScreen::errorText() const
{
    return m_page->state() == LoadingPage::State::failed ? m_page->failureText() : QString();
}

void OfficeRegisterScreen::setBackVisible(bool visible)
{
    m_bar->setBackVisible(visible);
}

void OfficeRegisterScreen::load()
{
    if (tokenOf(m_auth).isEmpty())
        return; // nothing changes; before the first load the spinner stays
    // From here on isLoading() takes its answer from the page, which is also brought to the front
    // in place of the first spinner.
    m_started = true;
    m_outer->setCurrentWidget(m_page);
    m_page->load();
}

// The token and the callback are taken by value, so they live in the coroutine and not in the
// caller.
QCoro::Task<> OfficeRegisterScreen::fetchAll(QString token, std::function<bool(JsonList &)> part)
{
    // Only locals after the first wait: the screen may be gone when a page arrives (part, the
    // page's, then answers false). The path is chosen now, as the load starts: a later chip does
    // not change this load's.
    std::shared_ptr<SchoolApiService> api = m_api;
    QString path = currentListPath();
    co_await readListPages(std::move(api), std::move(token), std::move(path), std::move(part));
}

// Receives each page of a load. The first one starts a new list and filters it in full; later ones
// are appended and the shown rows extended, so the user's place in the list is not disturbed.
void OfficeRegisterScreen::takeRows(JsonList &rows, bool first)
{
    if (first || !m_growing) {
        // A new list is made and the old one is not cleared, since the model may still be showing
        // the old one. m_loaded and m_growing then share the new list, so records appended through
        // one are seen through the other.
        m_growing = std::make_shared<JsonList>(std::move(rows));
        m_loaded = m_growing;
        applyFilter();
        return;
    }
    // A later page: the rows the model shows stay where they are (their cards and measures kept)
    // and the page's kept rows come after them, unless the register's order puts them among them.
    const size_t from = m_growing->size();
    // Growing the list can move its records in memory, so pointers to them would go stale. The row
    // numbers held by the model stay right because records are added at the end.
    m_growing->reserve(from + rows.size());
    std::move(rows.begin(), rows.end(), std::back_inserter(*m_growing));
    const OfficeFilter f = filter();
    // A sorted register is filtered again as a whole, since new records may belong between old
    // ones. If rows 0, 2 were shown, a result of 0, 2, 5 extends them, while 5, 0, 2 does not and
    // the model is given all its rows afresh.
    if (m_desc.sort) {
        std::vector<int> kept = filterRegisterRows(m_desc, *m_loaded, f);
        if (!m_model->growRows(kept))
            m_model->setRows(m_loaded, std::move(kept));
    } else {
        // Without a sort, the new records alone are tested. With 50 loaded and 50 arriving, from
        // is 50 and positions 50 to 99 are checked. The result begins with the rows already shown,
        // so it is a plain extension.
        std::vector<int> kept = m_model->rows();
        const std::vector<int> added = filterRegisterRows(m_desc, *m_loaded, f, from);
        kept.insert(kept.end(), added.begin(), added.end());
        m_model->growRows(kept);
    }
    // If earlier pages had no match the empty panel is showing; the first match in a later page
    // brings the list back.
    if (m_model->rowCount() > 0)
        m_body->setCurrentWidget(m_list);
    refreshBanner();
    emit filtered();
}

// Some chips may have a list path of their own. An empty answer falls back to the register's
// general path.
QString OfficeRegisterScreen::currentListPath() const
{
    if (m_desc.listPath) {
        const QString chosen = m_desc.listPath(m_word);
        if (!chosen.isEmpty())
            return chosen;
    }
    return m_desc.path;
}

// Works out the shown rows from all the records loaded so far and resets the model. It also brings
// the empty text, the chips and the banner into line with the filter, so whoever changes the
// filter need only call this.
void OfficeRegisterScreen::applyFilter()
{
    const OfficeFilter f = filter();
    std::vector<int> kept = filterRegisterRows(m_desc, *m_loaded, f);
    // Noted before the rows are moved into the model, after which the vector can no longer be
    // asked.
    const bool empty = kept.empty();
    m_model->setRows(m_loaded, std::move(kept));
    if (m_emptyText && m_desc.emptyText)
        m_emptyText->setText(m_desc.emptyText(f));
    m_body->setCurrentWidget(empty ? m_emptyPanel : static_cast<QWidget *>(m_list));
    // The word can change without a press on its chip, as the banner does when it selects "all",
    // so the marks are set from m_word.
    for (QPushButton *chip : std::as_const(m_chips))
        chip->setChecked(chip->objectName() == QStringLiteral("chip_") + m_word);
    refreshBanner();
    emit filtered();
}

// Depending on the description, a chip either asks the backend for another list or filters what is
// loaded.
void OfficeRegisterScreen::chipChosen(const QString &word)
{
    m_word = word;
    if (m_desc.chipsReload) {
        // Marked at once, because applyFilter() will not run until the first page of the new load
        // arrives.
        for (QPushButton *chip : std::as_const(m_chips))
            chip->setChecked(chip->objectName() == QStringLiteral("chip_") + m_word);
        load(); // the newest load supersedes one still running for another chip
        return;
    }
    applyFilter();
}

// Counts over all loaded records and not the filtered ones, so the number does not change with the
// search or the chip.
void OfficeRegisterScreen::refreshBanner()
{
    if (m_clearFollowUp)
        m_clearFollowUp->setVisible(m_followUpOnly);
    if (!m_banner)
        return;
    const int count = m_desc.bannerCount(*m_loaded, office::dayKey(platform::clock().now()));
    // Held back during a load, when the count covers just the pages that have come. The text is
    // left alone at zero, since the banner is hidden then.
    m_banner->setVisible(count > 0 && !isLoading());
    if (count > 0)
        m_banner->setText(m_desc.bannerText(count));
}

// Maps a press on a card to its action. The corner button leads to a status change; buttons from
// the card's list lead to a check-out or a status change, depending on their kind.
void OfficeRegisterScreen::runAction(int row, int button)
{
    const OfficeCard &card = m_model->card(row);
    if (button == OfficeCardDelegate::cornerButton && card.cornerButton) {
        // The action is copied, so it does not depend on the card that the model holds.
        const OfficeAction corner = *card.cornerButton;
        updateStatus(m_model->record(row), corner.word);
        return;
    }
    // A number outside the card's list, negative ones included, is ignored.
    if (button < 0 || button >= card.buttons.size())
        return;
    const OfficeAction action = card.buttons.at(button);
    const Json record = m_model->record(row);
    if (action.kind == OfficeActionKind::checkOut)
        checkOut(record);
    else
        updateStatus(record, action.word);
}

void OfficeRegisterScreen::openMenu(int row, QPoint globalPos)
{
    const OfficeCard &card = m_model->card(row);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("statusMenu"));
    // popup() returns while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The record is copied when the menu opens. A reload may finish while it is open, and the row
    // number could then mean another record.
    const Json record = m_model->record(row);
    for (const OfficeAction &action : card.menu) {
        QAction *item = menu->addAction(action.label);
        item->setObjectName(QStringLiteral("status_") + action.word);
        const QString word = action.word;
        connect(item, &QAction::triggered, this, [this, record, word] { updateStatus(record, word); });
    }
    menu->popup(globalPos);
}

// Gives the centre of a card's button in the coordinates of the list's viewport, using the
// delegate's own layout. The corner is tested first; other negative numbers mean the menu. An
// invalid row or a missing button gives a null point.
QPoint OfficeRegisterScreen::actionPoint(int row, int button) const
{
    const QModelIndex index = m_model->index(row);
    if (!index.isValid())
        return {};
    const OfficeCardDelegate::Layout l = m_delegate->layout(m_model->card(row), m_list->visualRect(index));
    if (button == OfficeCardDelegate::cornerButton)
        return l.corner.isValid() && m_model->card(row).cornerButton ? l.corner.center() : QPoint();
    if (button < 0)
        return l.menu.isValid() ? l.menu.center() : QPoint();
    return button < l.buttons.size() ? l.buttons.at(button).center() : QPoint();
}

// Without a token or a record id there is nothing to address, so the press is dropped silently.
void OfficeRegisterScreen::updateStatus(const Json &record, const QString &word)
{
    if (tokenOf(m_auth).isEmpty())
        return;
    if (office::read(record, {"id"}).isEmpty())
        return;
    launch(runStatus(record, word), QStringLiteral("register status"));
}

// The record and the word are taken by value because the coroutine outlives the call that launched
// it. The guarded pointer tells after the wait whether the screen still exists.
QCoro::Task<> OfficeRegisterScreen::runStatus(Json record, QString word)
{
    QPointer<OfficeRegisterScreen> self(this);
    const QString id = office::read(record, {"id"});
    // One action at a time for each record: a second one on the same id is dropped, while other
    // records can still be changed.
    if (m_acting->isBusy(id))
        co_return;
    // Built from the register's general path, not from the list path that the current chip may
    // have chosen.
    const QString path = m_desc.path + QLatin1Char('/') + api::seg(id);
    Json body = Json::object();
    // A register may shape its own body, for instance from the current time, which is passed to
    // it. Otherwise the body holds the word under "status".
    if (m_desc.statusBody) {
        body = m_desc.statusBody(word, platform::clock().now());
    } else {
        body["status"] = ss(word);
    }
    // Holds copies of the service, the token, the path and the body, so the request does not reach
    // into the screen.
    const auto work = [api = m_api, token = tokenOf(m_auth), path, body] { return api->updateFeatureItem(token, path, body); };
    const bool ok = co_await m_acting->run(id, work, prefixedFailure(QStringLiteral("Failed: ")));
    if (!self)
        co_return;
    // Success reloads the list, so the card shows what the backend now holds. The signal is sent
    // after failures too.
    if (ok)
        load();
    emit actionFinished(ok);
}

// Applies the same two conditions as updateStatus() before launching the request.
void OfficeRegisterScreen::checkOut(const Json &record)
{
    if (tokenOf(m_auth).isEmpty())
        return;
    if (office::read(record, {"id"}).isEmpty())
        return;
    launch(runCheckOut(record), QStringLiteral("visitor check-out"));
}

// Follows the steps of runStatus() but calls the visitor check-out of the service. Both use
// m_acting with the record's id, so a check-out and a status change cannot run together on one
// record.
QCoro::Task<> OfficeRegisterScreen::runCheckOut(Json record)
{
    QPointer<OfficeRegisterScreen> self(this);
    const QString id = office::read(record, {"id"});
    if (m_acting->isBusy(id))
        co_return;
    const auto work = [api = m_api, token = tokenOf(m_auth), id] { return api->checkoutVisitor(token, id); };
    const bool ok = co_await m_acting->run(id, work, prefixedFailure(QStringLiteral("Check-out failed: ")));
    if (!self)
        co_return;
    if (ok)
        load();
    emit actionFinished(ok);
}

void OfficeRegisterScreen::showAddSheet()
{
    Navigator *nav = Navigator::instance();
    if (!nav || !m_auth || !m_desc.canAdd)
        return;
    // The sheet's callback may run after the screen has been destroyed, so it holds a guarded
    // pointer and tests it first.
    QPointer<OfficeRegisterScreen> self(this);
    auto *sheet = new OfficeAddSheet(m_desc, *m_auth, [self] {
        if (!self)
            return;
        // The new record stands at the list's top: the list shows it when it comes back.
        showTopAtNextReload(self->m_list);
        self->load();
    });
    nav->overlay()->openSheet(sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("registerSheetScrim")});
}
} // namespace qb
