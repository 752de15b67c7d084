/*
 * Shows one of two views in a stacked layout, chosen by the signed-in role, and runs the fee
 * view's cycle of loading, drawing and paying. redraw picks the view and builds it on first need.
 * For the fee view the LoadingPage is given load and show; show stores the reply in m_view and
 * builds the header, the fee list and the history from it. Their pay buttons end in
 * openPaymentOptions, and a submitted payment selects the history tab and reloads. The content is
 * rebuilt for a new reply, while m_tab carries the chosen tab across.
 */
#include "screens/fees/fees_screen.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "screens/fees/fee_rules.h"
#include "screens/fees/fee_page_parts.h"
#include "screens/fees/office_fee_view.h"
#include "screens/fees/pay_fee_sheet.h"
#include "screens/fees/payment_history_view.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"
#include "widgets/server_state.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kCardIcon = 0xE951;

// Without a user the answer is false, so a signed-out session falls to the fee view, not the
// office one.
bool isOfficeRole(const AuthProvider &auth)
{
    if (!auth.user())
        return false;
    const UserRole role = auth.user()->role;
    return role == UserRole::admin || role == UserRole::receptionist || role == UserRole::accountant;
}


// A fee item row; a press opens the sheet for it when it can be paid.
class FeeItemRow : public QFrame
{
public:
    // An empty function makes the row inert: no hand cursor and no reaction to a press.
    FeeItemRow(std::function<void()> open, QWidget *parent) : QFrame(parent), m_open(std::move(open))
    {
        setObjectName(QStringLiteral("feeItemRow"));
        if (m_open)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must fall inside the row, so a press can be called off by dragging away
        // before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
            m_open();
    }

private:
    std::function<void()> m_open;
};

} // namespace

FeesScreen::FeesScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api())
{
    setObjectName(QStringLiteral("feesScreen"));
    setAutoFillBackground(true);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    connect(m_auth, &AuthProvider::changed, this, [this] { redraw(); });
    // The signal covers later changes of the session; the first view needs this direct call.
    redraw();
}

FeesScreen::~FeesScreen() = default;

void FeesScreen::setBackVisible(bool visible)
{
    if (m_backVisible == visible)
        return;
    m_backVisible = visible;
    // The office view takes the back flag in its constructor, so it is dropped here and redraw
    // below builds another with the new value.
    if (m_office) {
        m_stack->removeWidget(m_office);
        m_office->deleteLater();
        m_office = nullptr;
    }
    // A page still loading needs no reload, since buildHeader reads m_backVisible when the reply
    // is shown.
    if (m_page && m_page->state() == LoadingPage::State::content)
        reload(); // the header is rebuilt with the next reply
    redraw();
}

void FeesScreen::redraw()
{
    if (isOfficeRole(*m_auth)) {
        // A different office user gets a view of their own.
        const QString who = m_auth->user()->id + QLatin1Char('/') + QString::number(static_cast<int>(m_auth->user()->role));
        // The key joins user and role, so the same user with a new role also gets a new view: id
        // "17" with role value 2 gives "17/2".
        if (m_office && m_officeUser != who) {
            m_stack->removeWidget(m_office);
            // deleteLater waits for the event loop, so code of the old view that may still be on
            // the call stack can finish first.
            m_office->deleteLater();
            m_office = nullptr;
        }
        if (!m_office) {
            m_office = new OfficeFeesView(*m_auth, m_api, m_backVisible, this);
            m_officeUser = who;
            m_stack->addWidget(m_office);
        }
        m_stack->setCurrentWidget(m_office);
        return;
    }
    // Building the page starts its first load, so it waits until a session without an office role
    // needs it.
    if (!m_page)
        buildParentView();
    m_stack->setCurrentWidget(m_page);
}

OfficeFeesView *FeesScreen::officeView() const
{
    return qobject_cast<OfficeFeesView *>(m_office);
}

void FeesScreen::buildParentView()
{
    const FeeLoadingPage parts = makeFeeLoadingPage(QStringLiteral("fees"), this);
    m_page = parts.page;
    m_holder = parts.holder;
    // Both functions are set before the first load() starts. As load runs per request, it reads
    // the token and the student of that moment.
    m_page->setLoad<Json>([this] { return load(); }, [this](Json &reply) { return show(reply); });
    m_stack->addWidget(m_page);
    m_page->load();
}

void FeesScreen::reload()
{
    if (m_page)
        m_page->load();
}

QCoro::Task<Json> FeesScreen::load()
{
    const QString token = m_auth->accessToken().value_or(QString());
    std::optional<qint64> studentId;
    if (m_auth->user()) {
        if (const Student *student = m_auth->user()->activeStudent()) {
            // The id is text: " 42 " is trimmed and read as 42, while "A7" fails to parse and
            // leaves studentId without a value, as does a user with no active student.
            bool ok = false;
            const qint64 id = student->id.trimmed().toLongLong(&ok);
            if (ok)
                studentId = id;
        }
    }
    return fetchFeeRecord(m_api, token, studentId, false);
}

bool FeesScreen::show(Json &reply)
{
    // A reply that is not an object is read as an empty one. m_view has to be set before the
    // builders below, which read it.
    m_view = fees::FeeView::read(reply.is_object() ? reply : Json::object());
    QVBoxLayout *column = renewFeeContent(m_holder, m_content);
    column->addWidget(buildHeader());

    QWidget *structure = buildFeeStructure();
    // The callback records the tab in use, so the next rebuild opens on it.
    addFeeTabs(column, m_content, structure, buildHistory(), static_cast<int>(m_tab), [this](int index) { m_tab = static_cast<Tab>(index); });
    return true;
}

QWidget *FeesScreen::buildHeader()
{
    const bool dark = ThemeProvider::isDark();
    auto *title = FeeSummaryHeader::bandText(QStringLiteral("Fee Details"), Type::title, QStringLiteral("feeTitle"), m_content);
    auto *band = new FeeSummaryHeader(m_view, title, m_backVisible, QColor(), m_content);
    auto *pay = new QPushButton(QStringLiteral("Pay Fee"), band);
    pay->setObjectName(QStringLiteral("feePayFee"));
    pay->setIcon(icons::pixmapByName(QStringLiteral("credit-card"), Palette::brand.pick(dark), 16));
    // arg fills the lowest numbers left: the two colours take %1 and %2, the radius %3, then font
    // and padding %4 and %5, so the order of the calls must match the text.
    pay->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; %4 %5 }")
                           .arg(cssColor(Palette::onFill.pick(dark)), cssColor(Palette::brand.pick(dark)))
                           .arg(Corner::button)
                           .arg(cssFont(Type::buttonStrong), cssPadding(Inset::pill)));
    // The handler reads m_view at the click. It passes no fee items, unlike the button of
    // buildPayButton.
    connect(pay, &QPushButton::clicked, this, [this] { openPaymentOptions(m_view.student, m_view.paymentOptions, m_view.due); });
    band->addAction(pay);
    return band;
}

// Returns a button without a parent; the layout it is added to adopts it. A widget can sit in one
// place at a time, so the fee list and the history get a button each from separate calls.
QWidget *FeesScreen::buildPayButton()
{
    const bool dark = ThemeProvider::isDark();
    auto *button = new QPushButton(m_view.due > 0 ? QStringLiteral("Pay ") + fees::feeCurrency(m_view.due) + QStringLiteral(" Now")
                                                  : QStringLiteral("View Payment Options"));
    button->setObjectName(QStringLiteral("feePayButton"));
    button->setMinimumHeight(50);
    button->setIcon(icons::pixmapByName(QStringLiteral("credit-card"), Palette::onFill.pick(dark), 18));
    connect(button, &QPushButton::clicked, this, [this] {
        // This check comes first to give its own wording; openPaymentOptions has the same check
        // with another message.
        if (m_view.paymentOptions.empty()) {
            AppFeedback::showSnackBar(SnackBarRequest::plain(QStringLiteral("School payment option is not added yet."), MessageKind::refusal));
            return;
        }
        openPaymentOptions(m_view.student, m_view.paymentOptions, m_view.due, m_view.feeItems);
    });
    return button;
}

QWidget *FeesScreen::buildFeeStructure()
{
    const bool dark = ThemeProvider::isDark();
    auto *scroll = new QScrollArea;
    QVBoxLayout *column = startFeeList(scroll, QStringLiteral("feeStructure"), 10);
    // startFeeList returns the layout; the widget it is installed on is the list's body, which
    // goes into the scroll area at the end, once its layout is filled.
    QWidget *body = column->parentWidget();

    if (m_view.feeItems.empty()) {
        auto *empty = new ServerState(QStringLiteral("No fee items yet"),
                                      QStringLiteral("Fee structure will appear here once it is created for the linked student."), kCardIcon,
                                      [this] { reload(); }, std::nullopt, body);
        empty->setObjectName(QStringLiteral("feeNoItems"));
        column->addWidget(empty, 1);
        column->addWidget(buildPayButton());
        scroll->setWidget(body);
        return scroll;
    }

    const bool anyUnpaid = std::any_of(m_view.feeItems.begin(), m_view.feeItems.end(), [](const Json &item) { return !fees::isFeeItemPaid(item); });
    if (anyUnpaid) {
        auto *hint = feeText(QStringLiteral("Tap any unpaid fee item to pay specifically for it, or use \"Pay Fee\" below."), Type::small,
                              QStringLiteral("feeHint"), body);
        hint->setWordWrap(true);
        hint->setStyleSheet(QStringLiteral("QLabel#feeHint { background: %1; color: %2; border-radius: %3px; %4 }")
                                .arg(cssColor(Palette::iconSquare.pick(dark)), cssColor(Palette::brand.pick(dark)))
                                .arg(Corner::field)
                                .arg(cssPadding(Inset::note)));
        column->addWidget(hint);
    }

    for (const Json &item : m_view.feeItems) {
        const fees::FeeStatus status = fees::feeItemStatus(item);
        const auto id = fees::feeItemId(item);
        std::function<void()> open;
        // A row opens the sheet when the item is not fully paid and has an id to preselect. The id
        // is copied into the handler, which outlives this pass of the loop.
        if (status != fees::FeeStatus::paid && id) {
            const qint64 itemId = *id;
            open = [this, itemId] { openPaymentOptions(m_view.student, m_view.paymentOptions, m_view.due, m_view.feeItems, {itemId}); };
        }
        auto *row = new FeeItemRow(std::move(open), body);
        row->setProperty("status", static_cast<int>(status));
        row->setStyleSheet(QStringLiteral("QFrame#feeItemRow { background: %1; border: %2; border-radius: %3px; }")
                               .arg(cssColor(Palette::card.pick(dark)), cssBorder(Palette::outline.pick(dark)))
                               .arg(Corner::card));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(14, 12, 14, 12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        QString labelText = json::text(json::find(item, "label"));
        if (labelText.isEmpty())
            labelText = QStringLiteral("Fee Item");
        auto *label = new ElidedLabel(labelText, row);
        label->setObjectName(QStringLiteral("feeItemLabel"));
        label->setFont(Type::rowTitle.font());
        texts->addWidget(label);
        const double amount = fees::money(item, "amount");
        QString second;
        // A partly paid item shows its progress, so a paid_amount of 200 and an amount of 500 read
        // as 200 of 500 in currency form. Other items show the due date, or N/A without one.
        if (status == fees::FeeStatus::partlyPaid) {
            second = QStringLiteral("Paid: ") + fees::feeCurrency(fees::money(item, "paid_amount")) + QStringLiteral(" of ") + fees::feeCurrency(amount);
        } else {
            const QString due = json::text(json::find(item, "due_date"));
            second = QStringLiteral("Due ") + (due.isEmpty() ? QStringLiteral("N/A") : due);
        }
        auto *detail = feeText(second, Type::footnote, QStringLiteral("feeItemDetail"), row);
        setStyleProperty(detail, "secondary", true);
        texts->addWidget(detail);
        h->addLayout(texts, 1);

        const FeeStatusColours colours = feeStatusColours(status);
        auto *right = new QVBoxLayout;
        right->setSpacing(4);
        // A paid item shows its full amount, the others what is still to be paid.
        const double shown = status == fees::FeeStatus::paid ? amount : fees::feeItemRemaining(item);
        auto *figure = feeText(fees::feeCurrency(shown), Type::bodyStrong, QStringLiteral("feeItemAmount"), row, colours.text.pick(dark));
        figure->setAlignment(Qt::AlignRight);
        right->addWidget(figure);
        const QString badgeWord = status == fees::FeeStatus::paid ? QStringLiteral("COMPLETED")
                                  : status == fees::FeeStatus::partlyPaid ? QStringLiteral("PAY REMAINING")
                                                                          : QStringLiteral("PAY NOW");
        auto *badge = new QLabel(badgeWord, row);
        badge->setObjectName(QStringLiteral("feeItemBadge"));
        badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px; %4 %5")
                                 .arg(cssColor(colours.tint.pick(dark)), cssColor(colours.badgeText.pick(dark)))
                                 .arg(Corner::chip)
                                 .arg(cssFont(Type::badgeSmall), cssPadding(Inset::tag)));
        right->addWidget(badge, 0, Qt::AlignRight);
        h->addLayout(right);
        column->addWidget(row);
    }
    column->addSpacing(6);
    column->addWidget(buildPayButton());
    column->addStretch(1);
    scroll->setWidget(body);
    return scroll;
}

QWidget *FeesScreen::buildHistory()
{
    PaymentHistoryInputs inputs;
    inputs.auth = m_auth;
    inputs.payments = m_view.payments;
    inputs.paymentRequests = m_view.paymentRequests;
    inputs.student = m_view.student;
    inputs.hasPaymentOptions = !m_view.paymentOptions.empty();
    inputs.due = m_view.due;
    // These functions call back into this screen, so the history view reloads and pays by the same
    // path as the fee list.
    inputs.reload = [this] { reload(); };
    inputs.openPaySheet = [this] { openPaymentOptions(m_view.student, m_view.paymentOptions, m_view.due, m_view.feeItems); };
    inputs.makePayButton = [this] { return buildPayButton(); };
    return new PaymentHistoryView(std::move(inputs));
}

void FeesScreen::selectTab(Tab tab)
{
    // Just stores the tab; the change is seen when the next show() builds the tabs. That is why a
    // submitted payment calls this before reload().
    m_tab = tab;
}

void FeesScreen::openPaymentOptions(const Json &student, const JsonList &paymentOptions, double due,
                                    const JsonList &feeItems, const QList<qint64> &initialSelectedIds)
{
    if (paymentOptions.empty()) {
        AppFeedback::showSnackBar(SnackBarRequest::plain(QStringLiteral("School payment option / UPI is not configured yet."), MessageKind::refusal));
        return;
    }
    PayFeeInputs inputs;
    inputs.api = m_api;
    inputs.student = student;
    inputs.feeItems = feeItems;
    inputs.preselectedIds = initialSelectedIds;
    inputs.paymentOptions = paymentOptions;
    inputs.due = due;
    // The sheet may outlast this screen. QPointer turns null when the screen is destroyed, and the
    // callback then does nothing.
    QPointer<FeesScreen> self(this);
    inputs.onSubmitted = [self] {
        if (!self)
            return;
        self->selectTab(Tab::paymentHistory);
        self->reload();
    };
    launch(PayFeeBottomSheet::open(*m_auth, std::move(inputs)), QStringLiteral("pay-fee sheet"));
}

} // namespace qb
