/*
 * Shows one kind of accountant record as a list of cards and runs the work started from them. Each
 * load runs fetch(), whose result goes to show(); that fills the shared model and reports whether
 * there is anything to list. Cards and menus speak in row numbers, and the row is turned into its
 * record through the model when the signal arrives. PDF, add and status work run as tasks of their
 * own. A finished add or status change comes back through load(), so rows are not patched by hand.
 */
#include "screens/fees/accountant_tool_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/fees/accountant_add_sheet.h"
#include "screens/fees/accountant_cards.h"
#include "screens/fees/finance_pdf.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/list_top.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/record_list_model.h"
#include "widgets/save_routine.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

using namespace accountant;

namespace {

// Pixels between the "Add" button and the right and bottom edges. The list's bottom room counts it
// twice: a button 40 high gives 40 + 2 * 20 - 8 = 72.
constexpr int kFabMargin = 20;

// A widget centred in a page of its own.
QWidget *centred(QWidget *inner)
{
    // The equal stretches above and below do the vertical centring. The page is returned without a
    // parent, so the caller has to hand it to an owner.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(inner, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

} // namespace

// The order of the steps matters: the model exists before the list that reads it, the list before
// the content that goes into m_page, and load() runs last because it needs the page and its load
// functions.
AccountantToolScreen::AccountantToolScreen(const QString &kind, AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_kind(toolKind(kind)), m_auth(&auth), m_api(auth.api())
{
    setObjectName(QStringLiteral("accountantToolScreen"));
    setProperty("toolKind", kind);
    // Status changes are tracked by record id, so one record can be busy while another is still
    // free to change.
    m_updating = new RowRoutine(this);
    m_updating->setFailureText(&describeException);

    m_bar = new TopBar(m_kind.title, true, {}, this);
    m_bar->setObjectName(QStringLiteral("accountantToolBar"));
    popOnBack(m_bar, this);

    m_download = new QAction(QStringLiteral("Download PDF"), this);
    m_download->setObjectName(QStringLiteral("downloadPdf"));
    // Nothing to write yet; show() enables it once the model has rows.
    m_download->setEnabled(false);
    connect(m_download, &QAction::triggered, this, [this] { saveReport(false); });
    m_bar->addAction(m_download, QStringLiteral("download"));

    m_more = new QAction(QStringLiteral("More options"), this);
    m_more->setObjectName(QStringLiteral("moreOptions"));
    connect(m_more, &QAction::triggered, this, &AccountantToolScreen::showMoreOptions);

    // The body: the spinner, the error card, the empty text or the cards.
    m_model = new RecordListModel(this);
    m_list = new AccountRecordList(m_kind, m_model);
    connect(m_list->card(), &AccountRecordCard::pdfRequested, this,
            [this](int row, bool openAfterSave) { saveRecord(m_model->record(row), openAfterSave); });
    connect(m_list->card(), &AccountRecordCard::statusMenuRequested, this, &AccountantToolScreen::openStatusMenu);
    connect(m_list->card(), &AccountRecordCard::detailRequested, this,
            [this](int row) { ExpenseDetailDialog::open(m_model->record(row), m_auth); });
    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(16, 8, 16, 0);
    contentColumn->addWidget(m_list);

    auto *empty = new QLabel(m_kind.emptyText());
    empty->setObjectName(QStringLiteral("emptyText"));
    empty->setProperty("secondary", true);
    empty->setFont(Type::bodyMedium.font());
    auto *spinner = new ProgressRing(36, 4);
    spinner->setObjectName(QStringLiteral("toolSpinner"));

    m_page = new LoadingPage(this);
    m_page->setPlaceholder(centred(spinner));
    m_page->setContent(content);
    m_page->setEmptyPanel(centred(empty));
    m_page->setFailurePanel([](const QString &failure, std::function<void()> retry) -> QWidget * {
        auto *panel = new QWidget;
        auto *column = new QVBoxLayout(panel);
        column->setContentsMargins(16, 16, 16, 16);
        column->addWidget(new ErrorCard(failure, std::move(retry)));
        column->addStretch(1);
        return panel;
    });
    // The bool from show() picks between the cards and the empty text. An exception out of fetch()
    // leads to the failure panel instead, and show() does not run.
    m_page->setLoad<JsonList>([this] { return fetch(); }, [this](JsonList &records) { return show(records); });
    // Refresh (the button and F5) loads as the first load does, with the spinner; it is
    // disabled while a load runs, so holding F5 sends one request.
    disconnect(m_page->refreshAction(), &QAction::triggered, m_page, &LoadingPage::refresh);
    // The page's own connection is removed first, as otherwise one trigger would start both
    // refresh() and load().
    connect(m_page->refreshAction(), &QAction::triggered, m_page, &LoadingPage::load);
    m_bar->addAction(m_page->refreshAction(), QStringLiteral("refresh-cw"));
    m_bar->addAction(m_more, QStringLiteral("more-vertical"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_page, 1);

    if (m_kind.canAdd) {
        // The button is a child of the screen but not part of its layout, so it floats over the
        // list. placeAddButton() has to position it whenever the size changes. For kinds without
        // adding, m_fab stays null.
        m_fab = new QPushButton(QStringLiteral("Add"), this);
        m_fab->setObjectName(QStringLiteral("addFab"));
        m_fab->setCursor(Qt::PointingHandCursor);
        m_fab->setIcon(QIcon(icons::pixmapByName(QStringLiteral("plus"), Palette::onFill.pick(), 18)));
        m_fab->setStyleSheet(QStringLiteral("QPushButton { background: palette(highlight); color: palette(highlighted-text); "
                                            "border: none; border-radius: %1px; %2 %3 }")
                                 .arg(Corner::panel)
                                 .arg(cssFont(Type::buttonStrong), cssPadding(Inset::floatingButton)));
        m_fab->adjustSize();
        connect(m_fab, &QPushButton::clicked, this, &AccountantToolScreen::showAdd);
        // The last card stays clear of the button.
        m_list->setBottomRoom(m_fab->sizeHint().height() + 2 * kFabMargin - 8);
    }

    load();
}

AccountantToolScreen::~AccountantToolScreen() = default;

void AccountantToolScreen::setBackVisible(bool visible)
{
    m_bar->setBackVisible(visible);
}

// A reference into the model, whose content the next successful load replaces. Copy it to keep the
// records longer.
const JsonList &AccountantToolScreen::records() const
{
    return m_model->records();
}

void AccountantToolScreen::load()
{
    m_page->load();
}

QCoro::Task<JsonList> AccountantToolScreen::fetch()
{
    // The token is read anew for each load, so "Retry" after a new login uses the new one. A
    // missing token and an empty one are treated alike.
    const QString token = m_auth->accessToken().value_or(QString());
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    // The coroutine holds its own share of the service, which keeps it alive across the wait even
    // if the screen is destroyed meanwhile.
    std::shared_ptr<SchoolApiService> api = m_api;
    // Reports arrive as one JSON value rather than a list. reportRecords() turns it into records,
    // so the same model and cards can show it.
    if (m_kind.kind == QLatin1String("reports")) {
        const Json reports = co_await api->getAccountantReports(token);
        co_return reportRecords(reports);
    }
    co_return co_await api->getAccountantRecords(token, m_kind.kind);
}

bool AccountantToolScreen::show(JsonList &records)
{
    // The list is moved into the model, so from here on the row count must come from the model and
    // not from records.
    m_model->setRecords(std::move(records));
    m_download->setEnabled(m_model->rowCount() > 0);
    return m_model->rowCount() > 0;
}

void AccountantToolScreen::showMoreOptions()
{
    // A new menu is built each time and deletes itself on closing. popup() returns at once, so the
    // actions run later through their connections.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("moreOptionsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *print = menu->addAction(QIcon(icons::pixmapByName(QStringLiteral("printer"), Palette::primaryText.pick(), 16)),
                                     QStringLiteral("Print / Open PDF"));
    print->setObjectName(QStringLiteral("printPdf"));
    connect(print, &QAction::triggered, this, [this] { saveReport(true); });
    if (m_kind.canAdd) {
        QAction *add = menu->addAction(QIcon(icons::pixmapByName(QStringLiteral("plus"), Palette::primaryText.pick(), 16)),
                                       QStringLiteral("Add record"));
        add->setObjectName(QStringLiteral("addRecord"));
        connect(add, &QAction::triggered, this, &AccountantToolScreen::showAdd);
    }
    // Fallback position: under the bar, 8 pixels from the right edge. When the bar's button is
    // found, the menu's right edge lines up with it instead: a button 40 wide and a menu 180 wide
    // give x = 40 - 180 = -140 in the button's coordinates.
    QPoint at = mapToGlobal(QPoint(width() - menu->sizeHint().width() - 8, m_bar->height()));
    if (auto *button = m_bar->findChild<QToolButton *>(QStringLiteral("moreOptionsButton")))
        at = button->mapToGlobal(QPoint(button->width() - menu->sizeHint().width(), button->height()));
    menu->popup(at);
}

void AccountantToolScreen::showAdd()
{
    // The button and menu entry exist only for kinds that can add, but this method is public, so
    // it checks for itself.
    if (!m_kind.canAdd)
        return;
    // The sheet can outlast the screen. The callback therefore holds a QPointer, which turns null
    // when the screen is deleted.
    QPointer<AccountantToolScreen> self(this);
    AccountantAddSheet::open(m_kind.kind, *m_auth, [self] {
        if (!self)
            return;
        // The new record stands at the list's top: the list shows it when it comes back.
        showTopAtNextReload(self->m_list);
        self->load();
    });
}

void AccountantToolScreen::openStatusMenu(int row, QPoint at)
{
    // The record is copied now because the menu stays open while the program runs on. A load in
    // that time could put another record in the same row.
    const Json record = m_model->record(row);
    if (!m_list->card()->hasStatusMenu(record))
        return;
    QPointer<AccountantToolScreen> self(this);
    popupStatusMenu(this, m_kind, at, [self, record](const QString &code) {
        if (self)
            launch(self->updateStatus(record, code), QStringLiteral("accountant status change"));
    });
}

// Both parameters are taken by value: the coroutine outlives the menu callback that starts it, and
// references could dangle after the first wait.
QCoro::Task<> AccountantToolScreen::updateStatus(Json record, QString code)
{
    auto self = guard(this);
    const QString token = m_auth->accessToken().value_or(QString());
    const std::optional<QString> id = recordId(record);
    // Ends quietly, without statusChangeFinished, when there is no token, no id, or a change for
    // this id is still running. A second pick on the same card thus sends no second request.
    if (token.isEmpty() || !id || m_updating->isBusy(*id))
        co_return;
    Json body = Json::object();
    body["status"] = ss(code);
    // The request captures copies and not the screen, so it can finish after the screen has gone.
    const auto work = [api = m_api, token, id = *id, kind = m_kind.kind, body] {
        return api->updateAccountantRecord(token, id, kind, body);
    };
    const bool changed = co_await m_updating->run(*id, work);
    if (!self)
        co_return;
    // Only an accepted change reloads. The signal below goes out once the load has been started,
    // not when its records have arrived.
    if (changed)
        load();
    emit statusChangeFinished(changed);
}

void AccountantToolScreen::saveReport(bool openAfterSave)
{
    // An empty list stops only the plain download. With openAfterSave set the report is still
    // made, even with no records.
    if (!openAfterSave && m_model->rowCount() == 0)
        return;
    launch(FinancePdf::saveReport(this, m_auth, openAfterSave, m_model->records(), m_kind.title), QStringLiteral("accountant report"));
}

void AccountantToolScreen::saveRecord(const Json &record, bool openAfterSave)
{
    launch(FinancePdf::saveRecord(this, m_auth, record, m_kind.recordPdfTitle, openAfterSave), QStringLiteral("accountant record"));
}

void AccountantToolScreen::placeAddButton()
{
    // Kinds without adding have no button to place.
    if (!m_fab)
        return;
    m_fab->adjustSize();
    // On a screen of 400 by 600 a button of 90 by 40 lands at x = 400 - 90 - 20 = 290 and y = 600
    // - 40 - 20 = 540. raise() then keeps it above the page, which is its sibling.
    m_fab->move(width() - m_fab->width() - kFabMargin, height() - m_fab->height() - kFabMargin);
    m_fab->raise();
}

void AccountantToolScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAddButton();
}

void AccountantToolScreen::changeEvent(QEvent *event)
{
    // The event can arrive while the constructor is still running, which is why m_list is tested
    // before use. The viewport is updated because that is where a scrolling view paints its rows.
    QWidget::changeEvent(event);
    // A theme switch: the cards are painted again in the new colours.
    if (event->type() == QEvent::PaletteChange && m_list)
        m_list->viewport()->update();
}

} // namespace qb
