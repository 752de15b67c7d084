/*
 * Shows one student's fees as a summary band above two tabs, the fee items and the payment
 * history. Each reply goes through show(), which reads it into m_view and builds the whole content
 * again, so cards are not updated in place. The buttons and the item menu open dialogs for
 * payments and dues, and these get a target whose callback reloads the page. A deletion asks
 * first, calls the server and then reloads by itself. The student given at construction and the
 * selected tab outlast each rebuild. Actions that talk to the server take the token afresh and
 * stop when there is none.
 */
#include "screens/fees/student_fee_detail.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "platform/platform.h"
#include "screens/fees/fee_due_dialog.h"
#include "screens/fees/fee_rules.h"
#include "screens/fees/fee_page_parts.h"
#include "screens/fees/office_payment_entry.h"
#include "screens/fees/student_fee_detail_rules.h"
#include "screens/fees/student_payment_history_tab.h"
#include "services/api_errors.h"
#include "services/school_api_paths.h"
#include "services/school_api_service.h"
#include "widgets/action_menu.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/icon_tile.h"
#include "widgets/loading_page.h"
#include "widgets/save_routine.h"
#include "widgets/server_state.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kCardIcon = 0xE951;

// How a card shows an item's status: the pill's word, the tile's icon and the card's border
// (none for a settled item), in the item's status colours.
struct StatusLook
{
    QString word;
    QString featherIcon;
    std::optional<PaletteColor> border;
    FeeStatusColours colours;
};

// Unpaid leaves the switch for the return at the end, which also catches a value outside the enum,
// so an unknown status shows as due and not as settled. Leaving out a default lets the compiler
// warn when a new status is not handled.
StatusLook lookOf(fees::FeeStatus status)
{
    const FeeStatusColours colours = feeStatusColours(status);
    switch (status) {
    case fees::FeeStatus::paid:
        return {QStringLiteral("COMPLETED"), QStringLiteral("check-circle"), std::nullopt, colours};
    case fees::FeeStatus::partlyPaid:
        return {QStringLiteral("PARTIAL"), QStringLiteral("clock"), PaletteColor{0xFFFDBA74, 0xFFFDBA74}, colours};
    case fees::FeeStatus::unpaid:
        break;
    }
    return {QStringLiteral("DUE"), QStringLiteral("alert-circle"), PaletteColor{0xFFFED7AA, 0xFFFED7AA}, colours};
}

constexpr PaletteColor kDueFigure{0xFFFCD34D, 0xFFFCD34D};

// A text button on the blue band.
QPushButton *bandButton(const QString &text, const QString &featherIcon, const QString &objectName, QWidget *parent)
{
    // One colour gives the label, the icon and, at 15 per cent opacity, the hover fill, so the
    // three stay matched in either theme.
    const QColor onBand = Palette::onFill.pick(ThemeProvider::isDark());
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setIcon(icons::pixmapByName(featherIcon, onBand, 16));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none; %2 %3 } "
                                         "QPushButton:hover { background: %4; }")
                              .arg(cssColor(onBand), cssFont(Type::buttonStrong), cssPadding(Inset::bandButton),
                                   cssColor(withOpacity(onBand, 0.15))));
    return button;
}

} // namespace

// A student that is not a JSON object is replaced by an empty one, so later lookups find no field
// and use their fallbacks; the band then shows "Student" as the name. Only a pointer to auth is
// kept, so it must outlive the page.
AdminStudentFeeDetail::AdminStudentFeeDetail(AuthProvider &auth, Json student, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_student(student.is_object() ? std::move(student) : Json::object()),
      m_api(auth.api())
{
    setObjectName(QStringLiteral("studentFeeDetail"));
    m_deleting = new RowRoutine(this);
    // Set once for all deletions, so confirmDelete() passes no failure text of its own.
    m_deleting->setFailureText([](std::exception_ptr error) { return QStringLiteral("Unable to delete fee: ") + describeException(error); });
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    const FeeLoadingPage parts = makeFeeLoadingPage(QStringLiteral("studentFee"), this);
    m_page = parts.page;
    m_holder = parts.holder;
    m_page->setLoad<Json>([this] { return load(); }, [this](Json &reply) { return show(reply); });
    layout->addWidget(m_page);
    // Starts only now because the load and its reply use the page, the holder and both callbacks
    // set above.
    m_page->load();
}

AdminStudentFeeDetail::~AdminStudentFeeDetail() = default;

// An absent token becomes an empty string, so callers have a single case to test. Each action asks
// again instead of keeping a copy, and so picks up a renewed token.
QString AdminStudentFeeDetail::token() const
{
    return m_auth->accessToken().value_or(QString());
}

void AdminStudentFeeDetail::reload()
{
    m_page->load();
}

QCoro::Task<Json> AdminStudentFeeDetail::load()
{
    // The id is optional and is passed on as it is. Unlike addFeeDue(), this method does not turn
    // away a student without one.
    return fetchFeeRecord(m_api, token(), fees::studentIdOf(m_student), true);
}

// Always returns true, because even a reply without fee items has a band and a history to show.
// The message for a missing fee list is drawn inside the fee tab instead.
bool AdminStudentFeeDetail::show(Json &reply)
{
    // Has to come first, since the band, the cards and the history inputs below all read m_view. A
    // reply that is not an object is read as an empty one.
    m_view = fees::FeeView::read(reply.is_object() ? reply : Json::object());
    // Must run before anything is built, because m_content is the parent for the new band and
    // tabs. Widgets of an earlier build must not be used after this point.
    QVBoxLayout *column = renewFeeContent(m_holder, m_content);
    column->addWidget(buildHeader(m_content));

    QWidget *structure = buildFeeStructure();
    StudentHistoryInputs history;
    history.auth = m_auth;
    history.payments = m_view.payments;
    history.paymentRequests = m_view.paymentRequests;
    history.student = m_student;
    history.openPaymentEntry = [this] { addPayment(); };
    // The tab is remembered in m_tab whenever it changes and passed back in here, so a reload
    // opens the tab the user was on. The casts in both directions need the values of Tab to match
    // the order of the tabs.
    addFeeTabs(column, m_content, structure, new StudentPaymentHistoryTab(std::move(history)), static_cast<int>(m_tab),
               [this](int index) { m_tab = static_cast<Tab>(index); });
    return true;
}

QWidget *AdminStudentFeeDetail::buildHeader(QWidget *parent)
{
    const bool dark = ThemeProvider::isDark();
    auto *title = new ElidedLabel(json::textOf(m_student, {"name"}, QStringLiteral("Student")));
    title->setObjectName(QStringLiteral("feeStudentName"));
    title->setMaxLines(1);
    title->setFont(Type::title.font());
    title->setColor(Palette::onFill.pick(dark));
    auto *band = new FeeSummaryHeader(m_view, title, true, kDueFigure.pick(dark), parent);
    QPushButton *due = bandButton(QStringLiteral("Due"), QStringLiteral("plus-circle"), QStringLiteral("feeAddDue"), band);
    connect(due, &QPushButton::clicked, this, [this] { addFeeDue(); });
    band->addAction(due);
    QPushButton *payment = bandButton(QStringLiteral("Payment"), QStringLiteral("credit-card"), QStringLiteral("feeRecordPayment"), band);
    // The lambda drops the bool that clicked carries. Connected directly, it would turn into a fee
    // item id for addPayment().
    connect(payment, &QPushButton::clicked, this, [this] { addPayment(); });
    band->addAction(payment);
    return band;
}

QWidget *AdminStudentFeeDetail::buildFeeStructure()
{
    auto *scroll = new QScrollArea;
    QVBoxLayout *column = startFeeList(scroll, QStringLiteral("feeStructure"), 10);
    // The list helper returns only the column, so the body that the cards need as their parent is
    // taken from the layout.
    QWidget *body = column->parentWidget();

    if (m_view.feeItems.empty()) {
        auto *empty = new ServerState(QStringLiteral("No fee items"), QStringLiteral("Add fee dues for this student from the button below."),
                                      kCardIcon, [this] { addFeeDue(); }, std::nullopt, body);
        empty->setObjectName(QStringLiteral("feeNoItems"));
        column->addWidget(empty, 1);
        // This branch returns early, so it has to put the body into the scroll area itself.
        scroll->setWidget(body);
        return scroll;
    }
    for (const Json &item : m_view.feeItems)
        column->addWidget(buildCard(item, body));
    // Depends on the outstanding total and not on the number of cards. A student who owes nothing
    // gets the cards without this button, and the one in the band still adds a due.
    if (m_view.due > 0) {
        auto *another = new QPushButton(QStringLiteral("Add Another Due"), body);
        another->setObjectName(QStringLiteral("feeAddAnotherDue"));
        setStyleProperty(another, "variant", QStringLiteral("outlined"));
        another->setIcon(icons::pixmapByName(QStringLiteral("plus"), Palette::brand.pick(ThemeProvider::isDark()), 16));
        connect(another, &QPushButton::clicked, this, [this] { addFeeDue(); });
        column->addSpacing(4);
        column->addWidget(another);
    }
    // Takes up the spare height, so that a few cards stay together at the top instead of spreading
    // out.
    column->addStretch(1);
    scroll->setWidget(body);
    return scroll;
}

QWidget *AdminStudentFeeDetail::buildCard(const Json &item, QWidget *parent)
{
    const bool dark = ThemeProvider::isDark();
    // Worked out once for the whole card: it picks the colours and the pill, the form of the
    // detail line and whether there is a Pay button.
    const fees::FeeStatus status = fees::feeItemStatus(item);
    const StatusLook look = lookOf(status);
    const bool settled = status == fees::FeeStatus::paid;

    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("feeItemCard"));
    card->setProperty("status", look.word);
    // An invalid QVariant leaves a dynamic property unset, so a card whose item has no id carries
    // no itemId at all, and not a misleading 0.
    card->setProperty("itemId", fees::feeItemId(item) ? QVariant(*fees::feeItemId(item)) : QVariant());
    // A settled item has no border colour and borrows the card's own. The border is still drawn
    // but blends in.
    const QColor border = look.border ? look.border->pick(dark) : Palette::card.pick(dark);
    // The selector names this one object. A plain QFrame rule would also put the border round the
    // labels inside, because QLabel is a QFrame.
    card->setStyleSheet(QStringLiteral("QFrame#feeItemCard { background: %1; border: %2; border-radius: %3px; }")
                            .arg(cssColor(Palette::card.pick(dark)), cssBorder(border))
                            .arg(Corner::card));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 8, 12);
    row->setSpacing(12);
    auto *tile = new IconTile(look.featherIcon, 40, Corner::field, 20, look.colours.tint, look.colours.text, card);
    tile->setObjectName(QStringLiteral("feeItemIcon"));
    row->addWidget(tile, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    auto *label = new ElidedLabel(json::textOf(item, {"label"}, QStringLiteral("Fee Item")), card);
    label->setObjectName(QStringLiteral("feeItemLabel"));
    label->setMaxLines(1);
    label->setFont(Type::rowTitle.font());
    first->addWidget(label);
    auto *pill = new QLabel(look.word, card);
    pill->setObjectName(QStringLiteral("feeItemPill"));
    // Each arg call fills the lowest numbers still open: the first takes %1 and %2, the next %3,
    // the last %4 and %5. The calls must therefore stay in the order of the placeholders.
    pill->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px; %4 %5")
                            .arg(cssColor(look.colours.tint.pick(dark)), cssColor(look.colours.badgeText.pick(dark)))
                            .arg(Corner::chip)
                            .arg(cssFont(Type::badgeSmall), cssPadding(Inset::tag)));
    first->addWidget(pill, 0, Qt::AlignVCenter);
    first->addStretch(1);
    texts->addLayout(first);

    QString second;
    // "Due" has two meanings here. A partly paid item shows the amount still owed after it, while
    // a paid or unpaid one shows its due date, or N/A when the record has none.
    if (status == fees::FeeStatus::partlyPaid) {
        second = QStringLiteral("Paid ") + fees::feeCurrency(fees::money(item, "paid_amount")) + QStringLiteral(" of ")
                 + fees::feeCurrency(fees::money(item, "amount")) + QStringLiteral(" \u2022 Due ")
                 + fees::feeCurrency(fees::partialOutstanding(item));
    } else {
        second = QStringLiteral("Due ") + json::textOf(item, {"due_date"}, QStringLiteral("N/A"));
    }
    auto *detail = new QLabel(second, card);
    detail->setObjectName(QStringLiteral("feeItemDetail"));
    detail->setFont((status == fees::FeeStatus::partlyPaid ? Type::smallMedium : Type::small).font());
    if (status == fees::FeeStatus::partlyPaid)
        detail->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(look.colours.text.pick(dark))));
    else
        setStyleProperty(detail, "secondary", true);
    texts->addWidget(detail);
    row->addLayout(texts, 1);

    // Stays optional on purpose: without an id, Pay still opens the payment dialog, only with no
    // item chosen beforehand.
    const auto id = fees::feeItemId(item);
    if (!settled) {
        auto *pay = new QPushButton(QStringLiteral("Pay"), card);
        pay->setObjectName(QStringLiteral("feeItemPay"));
        pay->setCursor(Qt::PointingHandCursor);
        setStyleProperty(pay, "variant", QStringLiteral("text"));
        pay->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(cssColor(kFeeGreen.pick(dark))));
        connect(pay, &QPushButton::clicked, this, [this, id] { addPayment(id); });
        row->addWidget(pay, 0, Qt::AlignVCenter);
    }
    auto *menu = new QToolButton(card);
    menu->setObjectName(QStringLiteral("feeItemMenu"));
    menu->setToolTip(QStringLiteral("Fee actions"));
    menu->setIcon(icons::pixmapByName(QStringLiteral("more-vertical"), Palette::secondaryText.pick(dark), 20));
    menu->setCursor(Qt::PointingHandCursor);
    setStyleProperty(menu, "plain", true);
    // The slot runs long after this call, when a reload may already have replaced m_view, so it
    // keeps a record of its own. The menu button can be captured as a plain pointer because it is
    // the one sending the signal.
    const Json record = item;
    connect(menu, &QToolButton::clicked, this, [this, record, menu] { openItemMenu(record, menu); });
    row->addWidget(menu, 0, Qt::AlignVCenter);
    return card;
}

void AdminStudentFeeDetail::openItemMenu(const Json &item, QWidget *anchor)
{
    const bool dark = ThemeProvider::isDark();
    // The menu belongs to the page and not to the card it opens from, so its life is not tied to a
    // card that a reload replaces.
    auto *menu = new ActionMenu(this);
    menu->setObjectName(QStringLiteral("feeActionsMenu"));
    // Each press makes a new menu. Without this flag the closed ones would pile up as children of
    // the page.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A settled item can still be renamed or deleted, but no further payment is offered for it.
    if (!fees::isFeeItemPaid(item)) {
        QAction *pay = menu->addAction(icons::pixmapByName(QStringLiteral("credit-card"), kFeeGreen.pick(dark), 16),
                                       QStringLiteral("Record payment for this fee"));
        pay->setObjectName(QStringLiteral("feeActionPay"));
        pay->setData(QStringLiteral("pay"));
        const auto id = fees::feeItemId(item);
        connect(pay, &QAction::triggered, this, [this, id] { addPayment(id); });
    }
    QAction *edit = menu->addAction(icons::pixmapByName(QStringLiteral("edit-2"), Palette::brand.pick(dark), 16), QStringLiteral("Edit name / amount"));
    edit->setObjectName(QStringLiteral("feeActionEdit"));
    edit->setData(QStringLiteral("edit"));
    connect(edit, &QAction::triggered, this, [this, item] { editFeeItem(item); });
    QAction *remove = menu->addDestructiveAction(QStringLiteral("trash-2"), QStringLiteral("Delete fee"));
    remove->setObjectName(QStringLiteral("feeActionDelete"));
    remove->setData(QStringLiteral("delete"));
    connect(remove, &QAction::triggered, this, [this, item] { deleteFeeItem(item); });
    // popup() returns at once, so the slots above run after this method has ended and hold copies
    // of the item or its id. The menu opens at the button's lower left corner: for a button 32
    // high, that is the point (0, 32) mapped to the screen.
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

// ---- actions ------------------------------------------------------------------------------------

FeeDialogTarget AdminStudentFeeDetail::dialogTarget(const QString &access)
{
    // The dialog may finish after the page has been destroyed. The weak pointer turns the callback
    // into a no-op then, where a captured this would dangle.
    QPointer<AdminStudentFeeDetail> self(this);
    return FeeDialogTarget{m_api, access, this, [self] {
                               if (self)
                                   self->reload();
                           }};
}

// With no item given, the dialog opens without a preselection, as it does from the band and the
// history tab. It is offered the items of the last load, and a reload through the target brings
// newer ones.
void AdminStudentFeeDetail::addPayment(std::optional<qint64> preselectedFeeItemId)
{
    const QString access = token();
    if (access.isEmpty())
        return;
    PaymentEntryInputs inputs;
    inputs.target = dialogTarget(access);
    inputs.student = m_student;
    inputs.feeItems = m_view.feeItems;
    inputs.preselected = preselectedFeeItemId;
    OfficePaymentEntry::open(std::move(inputs));
}

void AdminStudentFeeDetail::addFeeDue()
{
    // A missing id is reported to the user, while a missing token ends the action silently. The id
    // is tested first, so the message appears in either case.
    const std::optional<qint64> studentId = fees::studentIdOf(m_student);
    if (!studentId) {
        AppFeedback::showMessage(QStringLiteral("Student id missing. Please refresh and try again."), MessageKind::refusal);
        return;
    }
    const QString access = token();
    if (access.isEmpty())
        return;
    FeeDueInputs inputs;
    inputs.target = dialogTarget(access);
    // A new due sets the student's id and leaves the item's id unset; editFeeItem() does the
    // reverse with the same inputs.
    inputs.studentId = studentId;
    inputs.name = QStringLiteral("Monthly Fee");
    inputs.dueDate = fees::proposedDueDate(platform::clock().now());
    FeeDueDialog::open(std::move(inputs));
}

void AdminStudentFeeDetail::editFeeItem(const Json &item)
{
    // Without an id there is no item to name to the server, so the dialog is not opened at all.
    const std::optional<qint64> id = fees::feeItemId(item);
    const QString access = token();
    if (!id || access.isEmpty())
        return;
    FeeDueInputs inputs;
    inputs.target = dialogTarget(access);
    inputs.itemId = id;
    inputs.eventFee = json::text(json::find(item, "fee_type")) == QLatin1String("event");
    inputs.name = json::textOf(item, {"label"}, QStringLiteral("Fee"));
    // Taken as the record's plain text and not through feeCurrency(), because it is the starting
    // value of an edit and not a figure for display.
    inputs.amountText = json::text(json::find(item, "amount"));
    // Converted to local time before the date is taken, since the two can differ by a day: at
    // 00:30 in a zone five and a half hours ahead, the UTC date is still yesterday's.
    inputs.dueDate = fees::dueDateOf(item, platform::clock().now().toLocalTime().date());
    FeeDueDialog::open(std::move(inputs));
}

void AdminStudentFeeDetail::deleteFeeItem(const Json &item)
{
    // The coroutine gets its own copy of the item, because the menu action that holds this one can
    // be gone before the question is answered.
    launch(confirmDelete(item), QStringLiteral("delete fee item"));
}

QCoro::Task<> AdminStudentFeeDetail::confirmDelete(Json item)
{
    const std::optional<qint64> id = fees::feeItemId(item);
    const QString access = token();
    // The busy test stops a second question about an item whose deletion is still being asked or
    // sent. Other items are not held up, as the routine goes by id.
    if (!id || access.isEmpty() || m_deleting->isBusy(*id))
        co_return;
    auto alive = guard(this);
    const Confirmation question{.title = QStringLiteral("Delete fee item?"), .text = fees::deleteQuestion(item), .destructive = true};
    // Captures no this: the service, the token and the path are copied, so a deletion under way
    // does not depend on the page. The inner function is the actual request and is handed over to
    // be run once the user has confirmed.
    const auto work = [api = m_api, access, path = QStringLiteral("/fees/items/") + qb::api::seg(*id), question] {
        return confirmThen(question, [api, access, path] { return api->deleteFeatureItem(access, path); });
    };
    const std::optional<bool> deleted = co_await m_deleting->runFor(*id, work);
    // The page is tested first, as it may have closed during the wait. A declined question and a
    // failed request both end here without a reload, so the list stays as it was.
    if (!alive || !deleted || !*deleted)
        co_return;
    // The card is not removed by hand. The fresh reply rebuilds the list together with the totals
    // in the band, which the deletion can change as well.
    reload();
    AppFeedback::showMessage(QStringLiteral("Fee item deleted"), MessageKind::success);
}

} // namespace qb
