/*
 * Fills a searchable list of payment request cards and runs the approval or rejection of a
 * request. The status chips, the search field and the buttons of the failure and empty panels lead
 * to refresh(), which starts a load that reads the search text and the filter at that moment. A
 * press on a card arrives in clicked() as a row and a part, and the request's status decides what
 * it means. Reviews go through a row routine keyed by request id, which the card delegate shares.
 * The tab can vanish while a dialog or a request is awaited, so its members are used afterwards
 * only once a QPointer has been checked.
 */
#include "screens/fees/payment_requests_tab.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/navigator.h"
#include "screens/fees/finance_pdf.h"
#include "screens/fees/office_fee_parts.h"
#include "screens/fees/payment_request_rules.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/chip_row.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/record_list_model.h"
#include "widgets/save_routine.h"
#include "widgets/server_state.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kCardIcon = 0xE951;
// Both halves are equal, so the approve button has the same green whichever of them pick()
// selects.
constexpr PaletteColor kApproveColour{0xFF059669, 0xFF059669};

// The arguments are taken by value because the coroutine can outlive the caller's temporaries: the
// copies stay in its frame until the reply is in, and the shared pointer keeps the service alive
// with them.
QCoro::Task<JsonList> loadRequests(std::shared_ptr<SchoolApiService> api, QString token, QString search, QString status)
{
    // An absent token arrives here as an empty string. Throwing inside the coroutine makes the
    // refusal come out of the awaited task, so the page meets it in the same way as a failed
    // request.
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    co_return co_await api->getFeePaymentRequests(std::move(token), std::move(search), std::move(status));
}

// The question before an approval or a rejection, in a dialog of its own: the title, the
// text, for a rejection the reason field, and "Cancel" beside the coloured button that goes
// on. Answers the reason (empty for an approval) when the user goes on, none otherwise.
QCoro::Task<std::optional<QString>> askReview(QString objectName, QString title, QString text, QString okLabel, QColor okColour,
                                              std::optional<QString> reason)
{
    // Without an overlay there is nowhere to put the question. Answering none counts as a cancel,
    // so the caller sends nothing.
    Navigator *navigator = Navigator::instance();
    if (!navigator || !navigator->overlay())
        co_return std::nullopt;
    auto *dialog = new QWidget;
    dialog->setObjectName(objectName);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    auto *heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("reviewTitle"));
    heading->setWordWrap(true);
    setTextStyle(heading, Type::dialogTitle);
    column->addWidget(heading);
    auto *body = new QLabel(text, dialog);
    body->setObjectName(QStringLiteral("reviewText"));
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextStyle(body, Type::body);
    column->addWidget(body);
    QPlainTextEdit *field = nullptr;
    // The optional itself is the switch: when set, even to an empty text, it adds the field and
    // fills it in. Otherwise field stays null, which further down decides both the answer and the
    // first focus.
    if (reason) {
        auto *caption = new QLabel(QStringLiteral("Rejection Reason"), dialog);
        setTextStyle(caption, Type::caption);
        setStyleProperty(caption, "secondary", true);
        column->addWidget(caption);
        field = new QPlainTextEdit(*reason, dialog);
        field->setObjectName(QStringLiteral("rejectReason"));
        // Tab moves on to the buttons instead of being typed into the reason.
        field->setTabChangesFocus(true);
        setVisibleLines(field, 2);
        column->addWidget(field);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("reviewCancel"));
    setStyleProperty(cancel, "variant", QStringLiteral("text"));
    auto *ok = new QPushButton(okLabel, dialog);
    ok->setObjectName(QStringLiteral("reviewOk"));
    ok->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-color: %1; }")
                          .arg(cssColor(okColour), cssColor(Palette::onFill.pick())));
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    const ModalHandle handle = navigator->overlay()->openDialog(
        dialog, ModalOptions{.dismissible = true, .objectName = objectName + QStringLiteral("Scrim"), .maxWidth = 440});
    QObject::connect(cancel, &QPushButton::clicked, dialog, [handle] { handle.close(); });
    // Going on closes with a string, while Cancel closes without a value. That keeps a reason the
    // user has blanked apart from a cancelled question.
    QObject::connect(ok, &QPushButton::clicked, dialog,
                     [handle, field] { handle.close(field ? field->toPlainText() : QString(QStringLiteral(""))); });
    (field ? static_cast<QWidget *>(field) : ok)->setFocus();
    // From here on only the answer is used and none of the widgets, which is why the typed text
    // travels inside the result.
    const QVariant answer = co_await handle.result();
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toString();
}

} // namespace

// Only a pointer to auth is kept, so the provider has to outlive the tab, whereas the service is
// shared. The refresh callbacks handed out while building rely on m_page, and the load relies on
// m_search and m_model, so the first load has to wait until all of them exist.
PaymentRequestsTab::PaymentRequestsTab(AuthProvider &auth, std::shared_ptr<SchoolApiService> api, std::function<void()> onChanged,
                                       QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(std::move(api)), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("paymentRequestsTab"));
    // The search card: the field and the chips.
    const OfficeSearchColumn parts = makeOfficeSearchColumn(this, QStringLiteral("requestSearchCard"), QStringLiteral("requestSearch"),
                                                            QStringLiteral("Search student, roll no, UTR number"), [this] { refresh(); });
    QWidget *inner = parts.inner;
    QVBoxLayout *column = parts.column;
    QFrame *searchCard = parts.card;
    QVBoxLayout *cardColumn = parts.cardColumn;
    m_search = parts.field;
    auto *chips = new QWidget;
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    for (const fees::RequestFilter &filter : fees::requestFilters()) {
        auto *chip = new QPushButton(filter.label, chips);
        chip->setObjectName(QStringLiteral("requestFilter_") + filter.word);
        // A click toggles a checkable button by itself. setFilter() then sets the state of every
        // chip anew, so pressing the chosen chip again does not leave it unchecked.
        chip->setCheckable(true);
        // setFilter() compares this property with the chosen word to find the chip to check.
        chip->setProperty("word", filter.word);
        setStyleProperty(chip, "chip", true);
        // The chosen chip is filled with the brand colour, its label white.
        chip->setStyleSheet(QStringLiteral("QPushButton:checked { background: %1; color: %2; border-color: %1; }")
                                .arg(cssColor(Palette::brand.pick()), cssColor(Palette::onFill.pick())));
        connect(chip, &QPushButton::clicked, this, [this, word = filter.word] { setFilter(word); });
        chipRow->addWidget(chip);
        m_chips << chip;
    }
    chipRow->addStretch(1);
    auto *chipScroll = new ChipRow(searchCard);
    chipScroll->setObjectName(QStringLiteral("requestFilters"));
    chipScroll->setRow(chips);
    cardColumn->addWidget(chipScroll);
    column->addWidget(searchCard);

    // The list below it.
    m_page = new LoadingPage(inner);
    m_page->setObjectName(QStringLiteral("requestsPage"));
    auto *spinner = new QWidget;
    spinner->setObjectName(QStringLiteral("requestsLoading"));
    auto *centre = new QVBoxLayout(spinner);
    centre->addStretch(1);
    centre->addWidget(new ProgressRing(32, 4, QColor(), spinner), 0, Qt::AlignHCenter);
    centre->addStretch(1);
    m_page->setPlaceholder(spinner);
    // The error text and the offered retry function are both ignored: each failure shows the same
    // words, and the panel's button goes through refresh() like the other triggers.
    m_page->setFailurePanel([this](const QString &, std::function<void()>) -> QWidget * {
        auto *panel = new ServerState(QStringLiteral("No payment requests found"), QStringLiteral("Please try again after a moment."),
                                      kCardIcon, [this] { refresh(); });
        panel->setObjectName(QStringLiteral("requestsFailure"));
        return panel;
    });
    auto *empty = new ServerState(QStringLiteral("No payment requests"),
                                  QStringLiteral("When students/parents submit UPI payment requests, they will appear here."), kCardIcon,
                                  [this] { refresh(); });
    empty->setObjectName(QStringLiteral("requestsEmpty"));
    m_page->setEmptyPanel(empty);

    m_model = new RecordListModel(this);
    // Thousands of requests (a big school's month) lay out in batches, the first cards at once.
    auto *cards = new CardListView;
    m_list = cards;
    m_list->setObjectName(QStringLiteral("requestList"));
    m_list->setProperty("cards", true);
    m_delegate = new RequestCardDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    cards->setRowMeasures(m_delegate->measures());
    m_list->setModel(m_model);
    // One routine serves both sides: review() marks a request's id as busy, the delegate looks it
    // up for the buttons, and the list repaints when the set of busy rows changes.
    m_reviewing = new RowRoutine(this);
    m_reviewing->repaintOnChange(m_list);
    m_delegate->setBusyRows(m_reviewing);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    connect(m_delegate, &RequestCardDelegate::partClicked, this, &PaymentRequestsTab::clicked);
    m_page->setContent(m_list);
    // The first function runs at every load, so a renewed token, an edited search text or another
    // chip counts without rewiring. The second tells the page whether there is anything to list.
    m_page->setLoad<JsonList>(
        [this] {
            return loadRequests(m_api, m_auth->accessToken().value_or(QString()), m_search->text(), fees::requestStatusQuery(m_filter));
        },
        [this](JsonList &rows) {
            // The rows are moved away here, so the count has to be asked of the model and not of
            // the list that came in.
            m_model->setRecords(std::move(rows));
            return m_model->rowCount() > 0;
        });
    column->addWidget(m_page, 1);
    // Comes last because it starts the first load. It also checks the chip that belongs to the
    // default filter.
    setFilter(m_filter);
}

PaymentRequestsTab::~PaymentRequestsTab() = default;

void PaymentRequestsTab::refresh()
{
    m_page->load();
}

void PaymentRequestsTab::setFilter(const QString &word)
{
    // The constructor passes m_filter itself as the word. Assigning it to itself changes nothing,
    // so the comparison below still sees the right text.
    m_filter = word;
    for (QPushButton *chip : std::as_const(m_chips))
        chip->setChecked(chip->property("word").toString() == word);
    refresh(); // also for the chip already chosen
}

// Works the layout out afresh from the record and the current viewport width. Unlike partRect() it
// does not check the row, so the caller must pass one that exists.
RequestCardLayout PaymentRequestsTab::cardAt(int row) const
{
    return RequestCardLayout::of(m_model->record(row), m_list->viewport()->width());
}

// The card's layout is relative to its own corner and is then shifted to the row's place. A copy
// area at (10, 40) in a row that starts at (0, 300) comes out at (10, 340). A row out of range
// gives an empty rectangle.
QRect PaymentRequestsTab::partRect(int row, RequestCardDelegate::Part part) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    const QRect visual = m_list->visualRect(m_model->index(row, 0));
    const RequestCardLayout l = RequestCardLayout::of(m_model->record(row), visual.width());
    const QRect local = part == RequestCardDelegate::Part::copy          ? l.copy
                        : part == RequestCardDelegate::Part::firstButton ? l.firstButton
                                                                         : l.secondButton;
    // A part that this card lacks has an empty rectangle. Shifting it would give it a position, so
    // a default one is returned instead.
    return local.isEmpty() ? QRect() : local.translated(visual.topLeft());
}

// The two buttons change their meaning with the status. While a request can be reviewed, the first
// rejects and the second approves; once it has a receipt, the first saves it and the second saves
// and opens it. In any other status they do nothing.
void PaymentRequestsTab::clicked(int row, RequestCardDelegate::Part part)
{
    const Json request = m_model->record(row);
    const fees::RequestStatus status = fees::requestStatus(request);
    switch (part) {
    case RequestCardDelegate::Part::copy:
        copyUtr(request);
        return;
    case RequestCardDelegate::Part::firstButton:
        if (fees::requestCanBeReviewed(status))
            launch(reject(request), QStringLiteral("reject payment request"));
        else if (fees::requestHasReceipt(status))
            saveReceipt(request, false);
        return;
    case RequestCardDelegate::Part::secondButton:
        if (fees::requestCanBeReviewed(status))
            launch(approve(request), QStringLiteral("approve payment request"));
        else if (fees::requestHasReceipt(status))
            saveReceipt(request, true);
        return;
    }
}

void PaymentRequestsTab::copyUtr(const Json &request)
{
    // What the user sees as the UTR is the request's transaction_id field.
    QGuiApplication::clipboard()->setText(json::text(json::find(request, "transaction_id")));
    AppFeedback::showMessage(QStringLiteral("UTR copied!"), MessageKind::success);
}

void PaymentRequestsTab::saveReceipt(const Json &request, bool openAfterSave)
{
    launch(FinancePdf::saveRecord(this, m_auth, fees::requestReceipt(request), QStringLiteral("Fee Receipt"), openAfterSave),
           QStringLiteral("fee receipt"));
}

// Not a coroutine itself: it hands on the task of review(), which owns the request it is given, so
// the caller's JSON need not live until the review ends.
QCoro::Task<> PaymentRequestsTab::approve(Json request)
{
    return review(std::move(request), true);
}

QCoro::Task<> PaymentRequestsTab::reject(Json request)
{
    return review(std::move(request), false);
}

// Asks, then sends the approval or the rejection. The request's buttons ignore presses from
// the question to the reply; a failure leaves the list as it was.
QCoro::Task<> PaymentRequestsTab::review(Json request, bool approving)
{
    // Read once, before the question, so that the dialog is not opened without a token and the
    // later request uses this same one.
    const QString token = m_auth->accessToken().value_or(QString());
    const std::optional<qint64> id = fees::requestId(request);
    // The order matters, since *id may be read only after the test for a missing id. A second
    // review of a busy request ends here while the first goes on. The signal is sent on this path
    // too, but it carries no id.
    if (token.isEmpty() || !id || m_reviewing->isBusy(*id)) {
        emit reviewFinished();
        co_return;
    }
    QPointer<PaymentRequestsTab> self(this);
    const auto failureText = [approving](std::exception_ptr error) {
        return (approving ? QStringLiteral("Failed to approve: ") : QStringLiteral("Failed to reject: ")) + describeException(error);
    };
    // The lambda only starts askAndReview(), which takes its own copies of the request and the
    // token, so its task does not refer back to these captures.
    const auto work = [this, request, approving, token] { return askAndReview(request, approving, token); };
    // The request counts as busy for the whole of the work, the open question included. The result
    // is true after the server call, false after a cancel and none after a failure.
    const std::optional<bool> sent = co_await m_reviewing->runFor(*id, work, failureText);
    // Once the tab is gone there is no object left to emit from, so reviewFinished is not sent in
    // this case.
    if (!self)
        co_return;
    if (!sent || !*sent) {
        // cancelled (nothing was sent), or failed (the routine showed why)
    } else if (approving) {
        AppFeedback::showMessage(fees::approvalToast(request), MessageKind::success);
        // The callback may be empty, and calling an empty std::function would throw.
        if (m_onChanged)
            m_onChanged(); // the fee view reloads its totals
        refresh();
    } else {
        AppFeedback::showMessage(QStringLiteral("Payment request rejected."), MessageKind::success);
        refresh(); // the fee view is not reloaded
    }
    emit reviewFinished();
}

// Errors from the two service calls are not caught here. They leave through the task and reach the
// routine in review(), which words them with failureText.
QCoro::Task<bool> PaymentRequestsTab::askAndReview(Json request, bool approving, QString token)
{
    QPointer<PaymentRequestsTab> self(this);
    std::optional<QString> answer;
    if (approving)
        answer = co_await askReview(QStringLiteral("approveRequestDialog"), QStringLiteral("Approve Fee Payment?"),
                                    fees::approvalQuestion(request), QStringLiteral("Approve Payment"), kApproveColour.pick(), std::nullopt);
    else
        answer = co_await askReview(QStringLiteral("rejectRequestDialog"), QStringLiteral("Reject Payment Request"),
                                    QStringLiteral("Student: ") + fees::requestStudentName(request), QStringLiteral("Reject Request"),
                                    Palette::error.pick(), fees::defaultRejectionReason());
    // The tab must be checked before m_api is read below, because the question may have stayed
    // open for any length of time.
    if (!self || !answer)
        co_return false;
    // The local pointer keeps the service alive until the reply, even if the tab is destroyed
    // meanwhile. No member is touched after the call.
    const std::shared_ptr<SchoolApiService> api = m_api;
    // Read without a test because review() has already turned away a request that has no id.
    const qint64 requestId = *fees::requestId(request);
    const QString reason = *answer; // a blank reason is left out
    if (approving)
        co_await api->approveFeePaymentRequest(token, requestId);
    else
        co_await api->rejectFeePaymentRequest(token, reason, requestId);
    co_return true;
}

} // namespace qb
