/*
 * Shows the merged payment history as a scrolling column of cards, or an empty panel when there
 * are no entries. The constructor does all the building once: it derives the entries from the
 * inputs, adds the heading and asks for one card per entry. The shared function draws the status,
 * reference, note and reason, and the view then adds the button that fits the status. The entries
 * are gone when the constructor returns, so click handlers keep their own copies or go through the
 * stored inputs.
 */
#include "screens/fees/payment_history_view.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "screens/fees/fee_page_parts.h"
#include "screens/fees/fee_rules.h"
#include "screens/fees/finance_pdf.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/server_state.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kCardIcon = 0xE951;

// The colours of the three states, the same in light and dark.
constexpr PaletteColor kCompleted{0xFF059669, 0xFF059669};
constexpr PaletteColor kPending{0xFFD97706, 0xFFD97706};
constexpr PaletteColor kRejected{0xFFDC2626, 0xFFDC2626};

PaletteColor colourOf(fees::HistoryStatus status)
{
    switch (status) {
    case fees::HistoryStatus::completed:
        return kCompleted;
    case fees::HistoryStatus::rejected:
        return kRejected;
    case fees::HistoryStatus::pending:
        // Pending shares the return after the switch, which also gives every path a value.
        break;
    }
    return kPending;
}

QString iconOf(fees::HistoryStatus status)
{
    switch (status) {
    case fees::HistoryStatus::completed:
        return QStringLiteral("check-circle");
    case fees::HistoryStatus::rejected:
        return QStringLiteral("x-circle");
    case fees::HistoryStatus::pending:
        break;
    }
    return QStringLiteral("clock");
}

// A tinted box inside a card (the reference box, the reason box).
QFrame *makeBox(const QString &objectName, const QColor &fill, const QColor &border, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(objectName);
    // The selector names this one frame, so the fill and border do not spread to the labels
    // inside. The first arg call fills %1 to %3 together, which leaves %4 for the radius.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: %3; border-radius: %4px; }")
                           .arg(objectName, cssColor(fill), cssBorder(border))
                           .arg(Corner::field));
    return box;
}

} // namespace

PaymentHistoryView::PaymentHistoryView(PaymentHistoryInputs inputs, QWidget *parent)
    : QScrollArea(parent), m_inputs(std::move(inputs))
{
    // The column already belongs to a body widget; both ways out of this constructor must hand
    // that body to setWidget, or the scroll area stays blank.
    QVBoxLayout *column = startFeeList(this, QStringLiteral("paymentHistory"), 12);
    QWidget *body = column->parentWidget();

    // Reads m_inputs, not inputs, whose contents were moved away in the initializer list.
    const std::vector<fees::HistoryEntry> entries =
        fees::buildPaymentHistory(m_inputs.payments, m_inputs.paymentRequests, m_inputs.student);
    // Returns before the heading is built, so the empty tab has no "Pay Fee" button there;
    // buildEmpty offers its own.
    if (entries.empty()) {
        column->addWidget(buildEmpty(body), 1);
        setWidget(body);
        return;
    }

    auto *heading = new QHBoxLayout;
    heading->addWidget(feeText(QStringLiteral("Payment History"), Type::title, QStringLiteral("historyHeading"), body), 1);
    if (m_inputs.hasPaymentOptions) {
        const bool dark = ThemeProvider::isDark();
        auto *pay = new QPushButton(QStringLiteral("Pay Fee"), body);
        pay->setObjectName(QStringLiteral("historyPayFee"));
        pay->setIcon(icons::pixmapByName(QStringLiteral("credit-card"), Palette::onFill.pick(dark), 14));
        // The small button of the heading.
        pay->setStyleSheet(QStringLiteral("QPushButton#historyPayFee { %1 %2 }").arg(cssFont(Type::smallStrong), cssPadding(Inset::smallButton)));
        connect(pay, &QPushButton::clicked, this, [this] {
            // Calling an empty std::function throws, so a view given no callback leaves the click
            // without effect.
            if (m_inputs.openPaySheet)
                m_inputs.openPaySheet();
        });
        heading->addWidget(pay);
    }
    column->addLayout(heading);
    // Cards keep the order of the entries: requests first, then the payments without one.
    for (const fees::HistoryEntry &entry : entries)
        column->addWidget(buildCard(entry, body));
    // Takes up the spare height, so a short history stays at the top instead of spreading out.
    column->addStretch(1);
    setWidget(body);
}

QWidget *PaymentHistoryView::buildEmpty(QWidget *body)
{
    auto *holder = new QWidget(body);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    auto *panel = new ServerState(QStringLiteral("No payment history yet"),
                                  QStringLiteral("Your submitted payment requests and official receipts will appear here."), kCardIcon,
                                  [this] {
                                      if (m_inputs.reload)
                                          m_inputs.reload();
                                  },
                                  std::nullopt, holder);
    panel->setObjectName(QStringLiteral("historyEmpty"));
    column->addWidget(panel, 1);
    // All three are needed: a way to pay, an amount above 0 and a function that makes the button.
    // With a due of 0 the panel stands alone. The layout gives the new button to holder, which
    // then owns it.
    if (m_inputs.hasPaymentOptions && m_inputs.due > 0 && m_inputs.makePayButton)
        column->addWidget(m_inputs.makePayButton());
    return holder;
}

// Works without a view, so another history can use it. Parts without text are left out rather than
// shown empty. Callers append their buttons to the card's layout, so it has to remain a
// QVBoxLayout.
QFrame *makeHistoryCard(const fees::HistoryEntry &entry, QWidget *parent)
{
    const bool dark = ThemeProvider::isDark();
    const QColor tone = colourOf(entry.status).pick(dark);
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("historyCard"));
    // Stored as the enum's position: completed is 0, pending 1 and rejected 2. Reordering
    // HistoryStatus changes these numbers.
    card->setProperty("status", static_cast<int>(entry.status));
    card->setStyleSheet(QStringLiteral("QFrame#historyCard { background: %1; border: %2; border-radius: %3px; }")
                            .arg(cssColor(Palette::card.pick(dark)), cssBorder(Palette::outline.pick(dark)))
                            .arg(Corner::card));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    auto *icon = new QLabel(card);
    icon->setObjectName(QStringLiteral("historyStatusIcon"));
    // Keeps the icon's name readable on the label, since a pixmap does not carry it.
    icon->setProperty("icon", iconOf(entry.status));
    icon->setPixmap(icons::pixmapByName(iconOf(entry.status), tone, 16));
    top->addWidget(icon);
    top->addWidget(feeText(fees::historyStatusLabel(entry.status), Type::chip, QStringLiteral("historyStatus"), card, tone), 1);
    top->addWidget(feeText(fees::feeCurrency(entry.amount), Type::rowTitle, QStringLiteral("historyAmount"), card, tone));
    column->addLayout(top);

    // For a request without a payment the title can be the parent's whole note, so its length has
    // no fixed limit.
    auto *title = new ElidedLabel(entry.title, card);
    title->setObjectName(QStringLiteral("historyTitle"));
    title->setFont(Type::bodyStrong.font());
    column->addWidget(title);
    if (!entry.date.isEmpty()) {
        auto *date = feeText(entry.date, Type::footnote, QStringLiteral("historyDate"), card);
        setStyleProperty(date, "secondary", true);
        column->addWidget(date);
    }

    const QString reference = entry.cardReference();
    // The mode normally has a fallback text, so the box usually appears even without a reference;
    // it is dropped when the stored mode is an empty string and there is no reference either.
    if (!reference.isEmpty() || !entry.paymentMode.isEmpty()) {
        auto *box = makeBox(QStringLiteral("historyReferenceBox"), Palette::fieldFill.pick(dark), Palette::outline.pick(dark), card);
        auto *lines = new QVBoxLayout(box);
        lines->setContentsMargins(10, 8, 10, 8);
        lines->setSpacing(4);
        if (!reference.isEmpty()) {
            auto *row = new QHBoxLayout;
            // A completed entry may show the school's own reference, hence the wider caption; the
            // others show what the request supplied.
            const QString caption = entry.status == fees::HistoryStatus::completed ? QStringLiteral("Ref / UTR: ")
                                                                                   : QStringLiteral("UTR / Txn ID: ");
            auto *text = feeText(caption + reference, Type::smallMedium, QStringLiteral("historyReference"), box);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            text->setWordWrap(true);
            row->addWidget(text, 1);
            auto *copy = new QToolButton(box);
            copy->setObjectName(QStringLiteral("historyCopy"));
            copy->setToolTip(QStringLiteral("Copy"));
            copy->setIcon(icons::pixmapByName(QStringLiteral("copy"), Palette::secondaryText.pick(dark), 16));
            setStyleProperty(copy, "plain", true);
            copy->setCursor(Qt::PointingHandCursor);
            // The reference is captured by value because this function's locals are gone by the
            // time of a click. Only the bare reference is copied, without its caption. With the
            // button as context, the connection ends when the button is destroyed.
            QObject::connect(copy, &QToolButton::clicked, copy, [reference] {
                QGuiApplication::clipboard()->setText(reference);
                AppFeedback::showSnackBar(SnackBarRequest::plain(QStringLiteral("Copied to clipboard!"), MessageKind::success));
            });
            row->addWidget(copy, 0, Qt::AlignTop);
            lines->addLayout(row);
        }
        if (!entry.paymentMode.isEmpty()) {
            auto *mode = feeText(QStringLiteral("Mode: ") + entry.paymentMode, Type::footnote, QStringLiteral("historyMode"), box);
            setStyleProperty(mode, "secondary", true);
            lines->addWidget(mode);
        }
        column->addWidget(box);
    }

    if (entry.showsNote()) {
        auto *note = feeText(QStringLiteral("Note: ") + entry.notes, Type::small, QStringLiteral("historyNote"), card);
        note->setWordWrap(true);
        setStyleProperty(note, "secondary", true);
        column->addWidget(note);
    }
    // The reason is read from every request, so the status is checked too; a reason left on an
    // approved or pending request stays hidden.
    if (entry.status == fees::HistoryStatus::rejected && !entry.rejectionReason.isEmpty()) {
        const QColor red = kRejected.pick(dark);
        // One red serves all: a tenth of its strength for the fill, three tenths for the border
        // and full strength for the text.
        auto *box = makeBox(QStringLiteral("historyReasonBox"), withOpacity(red, 0.1), withOpacity(red, 0.3), card);
        auto *lines = new QVBoxLayout(box);
        lines->setContentsMargins(10, 8, 10, 8);
        auto *reason = feeText(QStringLiteral("Reason: ") + entry.rejectionReason, Type::smallMedium, QStringLiteral("historyReason"), box,
                                kRejected.pick(dark));
        reason->setWordWrap(true);
        lines->addWidget(reason);
        column->addWidget(box);
    }

    return card;
}

// Adds the foot to the shared card: a completed entry gets "Share Receipt", a rejected one "Pay
// Again" if the school has payment options, and a pending one no button.
QWidget *PaymentHistoryView::buildCard(const fees::HistoryEntry &entry, QWidget *body)
{
    const bool dark = ThemeProvider::isDark();
    QFrame *card = makeHistoryCard(entry, body);
    // Relies on makeHistoryCard using a QVBoxLayout; with another layout the cast gives null and
    // the addWidget calls below would fail.
    auto *column = qobject_cast<QVBoxLayout *>(card->layout());
    if (entry.status == fees::HistoryStatus::completed) {
        auto *share = new QPushButton(QStringLiteral("Share Receipt"), card);
        share->setObjectName(QStringLiteral("historyShareReceipt"));
        share->setIcon(icons::pixmapByName(QStringLiteral("share-2"), Palette::onFill.pick(dark), 16));
        // Copied because entry lives in the constructor's local list, while the click comes later.
        // It is either the recorded payment or the receipt made up from the request.
        const Json receipt = entry.receipt;
        connect(share, &QPushButton::clicked, this, [this, receipt] {
            launch(FinancePdf::shareRecord(this, m_inputs.auth, receipt), QStringLiteral("fee receipt"));
        });
        column->addWidget(share);
    } else if (entry.status == fees::HistoryStatus::rejected && m_inputs.hasPaymentOptions) {
        auto *again = new QPushButton(QStringLiteral("Pay Again"), card);
        again->setObjectName(QStringLiteral("historyPayAgain"));
        again->setProperty("variant", QStringLiteral("outlined"));
        again->setIcon(icons::pixmapByName(QStringLiteral("refresh-cw"), Palette::brand.pick(dark), 16));
        connect(again, &QPushButton::clicked, this, [this] {
            // Opens the same sheet as "Pay Fee"; nothing of the rejected request is passed on.
            if (m_inputs.openPaySheet)
                m_inputs.openPaySheet();
        });
        column->addWidget(again);
    }
    return card;
}

} // namespace qb
