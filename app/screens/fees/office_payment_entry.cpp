/*
 * Builds the payment form once, then keeps it in step with two pieces of state, the ticked item
 * ids and the payment mode. A click on an item row or on the toggle changes m_selected, and
 * selectionChanged() derives the amount, the receipt title and the look of the rows from it; a
 * mode chip goes through setMode() to refreshMode(). Data runs one way: text typed into the fields
 * does not change the selection. record() reads the fields and both states at the press and hands
 * submit() a request that no longer reads the form.
 */
#include "screens/fees/office_payment_entry.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "platform/platform.h"
#include "screens/fees/fee_dialog_parts.h"
#include "screens/fees/fee_page_parts.h"
#include "screens/fees/student_fee_detail_rules.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/chip_row.h"
#include "widgets/field_checks.h"
#include "widgets/form_fields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr int kDialogWidth = 460;
constexpr int kItemListHeight = 160;

// Mouse presses pass through the label to the widget under it, so a click on the text of an item
// row still reaches the row's button.
QLabel *makeText(const QString &text, const TextStyle &style, const QString &objectName, QWidget *parent, bool secondary = false)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setFont(style.font());
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (secondary)
        setStyleProperty(label, "secondary", true);
    return label;
}

QString studentName(const Json &student)
{
    const QString name = json::text(json::find(student, "name"));
    return name.isEmpty() ? QStringLiteral("Student") : name;
}

} // namespace

// The base takes inputs.target before inputs is moved into m_in, since a base is initialized
// before the members. The constructor's body must read m_in, not inputs.
OfficePaymentEntry::OfficePaymentEntry(PaymentEntryInputs inputs, QWidget *parent)
    : FeeDialog(inputs.target, parent), m_in(std::move(inputs)), m_mode(QStringLiteral("CASH"))
{
    setObjectName(QStringLiteral("paymentEntry"));
    m_payable = fees::payableItems(m_in.feeItems);
    // A preselected id is ticked alone; otherwise each payable item that has an id is, with
    // repeated ids taken once.
    m_selected = m_in.preselected ? QList<qint64>{*m_in.preselected} : fees::feeItemIds(m_payable);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(14);
    addDialogTitle(outer, this, QStringLiteral("Record Fee Payment"), studentName(m_in.student), QStringLiteral("paymentEntry"));

    // Only body scrolls. The title and the action buttons go into outer beside the scroll area, so
    // they stay in view when the window is low.
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("paymentEntryBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    buildModes(column, body);
    // Without payable items m_toggleAll stays null, which refreshRows() tests, and m_rows stays
    // empty. record() does not ask for a selection, so a typed amount can still be sent, with no
    // item ids.
    if (!m_payable.empty())
        buildItems(column, body);

    auto *amountRow = new QHBoxLayout;
    amountRow->setSpacing(12);
    m_amount = makeDialogField(body, QStringLiteral("paymentAmountField"));
    // A hint for on-screen keyboards, not a check: record() parses the text before anything is
    // sent.
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // "Rs " stands before the typed amount, inside the field.
    auto *prefix = new QLabel(QStringLiteral("Rs "), m_amount);
    prefix->setObjectName(QStringLiteral("paymentAmountPrefix"));
    prefix->setFont(Type::bodyStrong.font());
    setStyleProperty(prefix, "secondary", true);
    prefix->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *inside = new QHBoxLayout(m_amount);
    inside->setContentsMargins(12, 0, 0, 0);
    inside->addWidget(prefix, 0, Qt::AlignVCenter);
    inside->addStretch(1);
    // The layout lies over the line edit and does not move its text, so this margin makes room for
    // the prefix; without it typed digits would run under "Rs ".
    m_amount->setTextMargins(prefix->sizeHint().width(), 0, 0, 0);
    amountRow->addLayout(captioned(body, QStringLiteral("Amount (Rs)"), m_amount), 1);
    m_title = makeDialogField(body, QStringLiteral("paymentTitleField"));
    amountRow->addLayout(captioned(body, QStringLiteral("Receipt Title"), m_title), 1);
    column->addLayout(amountRow);

    m_reference = makeDialogField(body, QStringLiteral("paymentReferenceField"));
    auto *referenceColumn = captioned(body, QString(), m_reference);
    // The caption depends on the mode, so it is created empty and looked up here for refreshMode()
    // to fill. The name must stay the field's name plus "Caption", or the lookup gives null and
    // the caption stays blank.
    m_referenceCaption = body->findChild<QLabel *>(QStringLiteral("paymentReferenceFieldCaption"));
    column->addLayout(referenceColumn);

    auto *dateRow = new QHBoxLayout;
    dateRow->setSpacing(12);
    // The date is taken after the change to local time: 20:00 UTC on 31 March is already 1 April
    // in India.
    QPushButton *paidOn =
        makeDateRow(platform::clock().now().toLocalTime().date(), QStringLiteral("paymentDateRow"), QStringLiteral("Payment date"), body);
    dateRow->addLayout(captioned(body, QStringLiteral("Payment Date"), paidOn), 1);
    m_remarks = makeDialogField(body, QStringLiteral("paymentRemarksField"));
    dateRow->addLayout(captioned(body, QStringLiteral("Remarks / Note"), m_remarks), 1);
    column->addLayout(dateRow);
    column->addStretch(1);

    auto *scroll = makeInnerScroll(QStringLiteral("paymentEntryScroll"), body, this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll, 1);

    addActions(outer, QStringLiteral("paymentCancel"), QStringLiteral("paymentRecord"), QStringLiteral("Record Payment"),
               QStringLiteral("Recording..."), kFeeGreen.pick(ThemeProvider::isDark()), [this] { return record(); });

    // The amount and the title that the selection proposes.
    selectionChanged();
    // Marks the chip of the initial mode and fills the reference caption, as setMode() has not run
    // yet. This call and selectionChanged() write to the fields without a null test, so both must
    // come after the fields are created.
    refreshMode();

    // sizeHint() uses both pointers without a test, so it must not be called before they are set.
    m_scroll = scroll;
    m_body = body;
}

QSize OfficePaymentEntry::sizeHint() const
{
    // Replaces the scroll area's own hint with the full height of its content. With a layout hint
    // of 420, a scroll hint of 190 and a body of 500 the result is 420 - 190 + 500 = 730.
    const int height = layout()->sizeHint().height() - m_scroll->sizeHint().height() + m_body->sizeHint().height();
    return {kDialogWidth, height};
}

OfficePaymentEntry *OfficePaymentEntry::open(PaymentEntryInputs inputs)
{
    auto *entry = new OfficePaymentEntry(std::move(inputs));
    return entry->openOnOverlay(QStringLiteral("paymentEntryScrim"), kDialogWidth) ? entry : nullptr;
}

void OfficePaymentEntry::buildModes(QVBoxLayout *column, QWidget *body)
{
    column->addWidget(makeText(QStringLiteral("Payment Mode"), Type::caption, QStringLiteral("paymentModeCaption"), body, true));
    auto *chips = new QWidget;
    auto *row = new QHBoxLayout(chips);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const fees::PaymentMode &mode : fees::paymentModes()) {
        auto *chip = new QPushButton(mode.label, chips);
        chip->setObjectName(QStringLiteral("paymentMode") + mode.value);
        chip->setProperty("mode", mode.value);
        // A click flips the chip's own check mark first; refreshMode() then sets every chip from
        // m_mode. So exactly the current one stays checked, even when it is clicked again.
        chip->setCheckable(true);
        setStyleProperty(chip, "chip", true);
        const QString value = mode.value;
        connect(chip, &QPushButton::clicked, this, [this, value] { setMode(value); });
        m_modeChips << chip;
        row->addWidget(chip);
    }
    row->addStretch(1);
    auto *scroll = new ChipRow(body);
    scroll->setObjectName(QStringLiteral("paymentModes"));
    scroll->setRow(chips);
    column->addWidget(scroll);
}

void OfficePaymentEntry::buildItems(QVBoxLayout *column, QWidget *body)
{
    auto *heading = new QHBoxLayout;
    heading->addWidget(makeText(QStringLiteral("Select Fee Items"), Type::cardTitle, QStringLiteral("paymentItemsHeading"), body), 1);
    m_toggleAll = new QPushButton(body);
    m_toggleAll->setObjectName(QStringLiteral("paymentToggleAll"));
    setStyleProperty(m_toggleAll, "variant", QStringLiteral("text"));
    connect(m_toggleAll, &QPushButton::clicked, this, [this] { toggleAll(); });
    heading->addWidget(m_toggleAll);
    column->addLayout(heading);

    auto *rows = new QWidget;
    auto *list = new QVBoxLayout(rows);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(6);
    for (const Json &item : m_payable) {
        // An item without a whole-number id is still listed, but cannot be ticked: its property
        // holds an invalid QVariant, its cursor stays an arrow and its click does nothing.
        const auto id = fees::feeItemId(item);
        auto *row = new QPushButton(rows);
        row->setObjectName(QStringLiteral("paymentItemRow"));
        row->setProperty("itemId", id ? QVariant(*id) : QVariant());
        row->setCursor(id ? Qt::PointingHandCursor : Qt::ArrowCursor);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(10, 8, 12, 8);
        h->setSpacing(10);
        auto *check = new QLabel(row);
        check->setObjectName(QStringLiteral("paymentItemCheck"));
        check->setFixedSize(20, 20);
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(check);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        const QString label = json::textOf(item, {"label"}, QStringLiteral("Fee Item"));
        texts->addWidget(makeText(label, Type::bodyMedium, QStringLiteral("paymentItemLabel"), row));
        const double amount = fees::money(item, "amount");
        const double paid = fees::money(item, "paid_amount");
        const double remaining = fees::deskItemRemaining(item);
        // With 500 of 2000 paid and 1500 remaining, the second line tells the 500 and the 2000
        // while the figure at the right shows the 1500. Such a row does not show its due date; an
        // item with nothing paid does, if it has one.
        const bool partly = paid > 0 && remaining > 0;
        QString second;
        if (partly)
            second = QStringLiteral("Paid ") + fees::feeCurrency(paid) + QStringLiteral(" of ") + fees::feeCurrency(amount);
        else if (const Json *due = json::find(item, "due_date"); !json::isNone(due))
            second = QStringLiteral("Due: ") + json::text(due);
        if (!second.isEmpty()) {
            QLabel *detail = makeText(second, Type::footnote, QStringLiteral("paymentItemDetail"), row, !partly);
            if (partly)
                detail->setStyleSheet(
                    QStringLiteral("color: %1;").arg(cssColor(feeStatusColours(fees::FeeStatus::partlyPaid).text.pick(ThemeProvider::isDark()))));
            texts->addWidget(detail);
        }
        h->addLayout(texts, 1);
        QLabel *figure = makeText(fees::feeCurrency(remaining), Type::bodyStrong, QStringLiteral("paymentItemAmount"), row);
        // Kept on the label so that refreshRows() can give the figure its part-paid colour back
        // when the row is unticked.
        figure->setProperty("partly", partly);
        h->addWidget(figure);
        // A push button's size hint comes from its own text and icon and ignores a layout inside
        // it. Without this minimum the row would be too low for its labels, so it is set after
        // they have all been added.
        row->setMinimumHeight(h->sizeHint().height());
        connect(row, &QPushButton::clicked, this, [this, id] {
            if (id)
                toggleFeeItem(*id);
        });
        m_rows << row;
        list->addWidget(row);
    }
    list->addStretch(1);
    auto *scroll = makeInnerScroll(QStringLiteral("paymentItems"), rows, body);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list is as high as its rows up to the limit. Three rows of 44 with gaps of 6 need 144
    // and fit; four need 194, so the list stays at 160 and scrolls.
    scroll->setFixedHeight(std::min(kItemListHeight, rows->sizeHint().height()));
    column->addWidget(scroll);
}

// ---- state --------------------------------------------------------------------------------------

void OfficePaymentEntry::toggleFeeItem(qint64 id)
{
    // removeOne() tells whether the id was there; only an absent id is appended, so an id is never
    // held twice. A newly ticked id goes to the end, whatever its place in the list.
    if (!m_selected.removeOne(id))
        m_selected << id;
    selectionChanged();
}

void OfficePaymentEntry::toggleAll()
{
    // Compares counts, not ids. With three payable items, three ticked ids are cleared, while one
    // or two ticked ids become all three. refreshRows() words the button by the same test, so the
    // two must change together.
    const bool all = !m_payable.empty() && m_selected.size() == static_cast<qsizetype>(m_payable.size());
    m_selected = all ? QList<qint64>{} : fees::feeItemIds(m_payable);
    selectionChanged();
}

// Each change of m_selected must end here, or the amount, the title and the rows would show the
// former selection.
void OfficePaymentEntry::selectionChanged()
{
    // A change of the selection proposes the amount and the title afresh, over anything typed.
    m_amount->setText(fees::paymentAmountText(fees::paymentTotal(m_payable, m_selected)));
    m_title->setText(fees::paymentTitle(m_payable, m_selected));
    m_title->setCursorPosition(0); // a long title shows its beginning
    refreshRows();
}

void OfficePaymentEntry::refreshRows()
{
    const bool dark = ThemeProvider::isDark();
    if (m_toggleAll) {
        const bool all = !m_payable.empty() && m_selected.size() == static_cast<qsizetype>(m_payable.size());
        m_toggleAll->setText(all ? QStringLiteral("Deselect All") : QStringLiteral("Select All"));
    }
    for (QPushButton *row : m_rows) {
        const QVariant id = row->property("itemId");
        const bool selected = id.isValid() && m_selected.contains(id.toLongLong());
        row->setProperty("selected", selected);
        // The selector names the row, so the border and background do not spread to the labels
        // inside it. Each arg() call fills the lowest markers left, so the calls must keep the
        // order %1 to %5.
        row->setStyleSheet(QStringLiteral("QPushButton#paymentItemRow { background: %1; border: %2; border-radius: %3px; %4 }"
                                          "QPushButton#paymentItemRow:hover { border-color: %5; }")
                               .arg(cssColor(selected ? Palette::iconSquare.pick(dark) : Palette::card.pick(dark)),
                                    cssBorder(selected ? Palette::brand.pick(dark) : Palette::outline.pick(dark)))
                               .arg(Corner::field)
                               .arg(cssPadding(QMargins()), cssColor(Palette::brand.pick(dark))));
        if (auto *check = row->findChild<QLabel *>(QStringLiteral("paymentItemCheck")))
            check->setPixmap(icons::pixmapByName(selected ? QStringLiteral("check-square") : QStringLiteral("square"),
                                                 selected ? Palette::brand.pick(dark) : Palette::secondaryText.pick(dark), 20));
        if (auto *label = row->findChild<QLabel *>(QStringLiteral("paymentItemLabel"))) {
            label->setFont((selected ? Type::bodyStrong : Type::bodyMedium).font());
            label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(Palette::primaryText.pick(dark))));
        }
        if (auto *figure = row->findChild<QLabel *>(QStringLiteral("paymentItemAmount"))) {
            // Being ticked wins over being partly paid: a ticked row has the brand colour, and
            // only an unticked one shows the part-paid tone.
            const QColor tone = selected                             ? Palette::brand.pick(dark)
                                : figure->property("partly").toBool() ? feeStatusColours(fees::FeeStatus::partlyPaid).text.pick(dark)
                                                                      : Palette::primaryText.pick(dark);
            figure->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(tone)));
        }
    }
}

// The mode should be a value from fees::paymentModes(): with another one no chip is checked, yet
// record() would send it.
void OfficePaymentEntry::setMode(const QString &mode)
{
    m_mode = mode;
    refreshMode();
}

void OfficePaymentEntry::refreshMode()
{
    const bool dark = ThemeProvider::isDark();
    const QColor brand = Palette::brand.pick(dark);
    for (QPushButton *chip : m_modeChips) {
        const bool current = chip->property("mode").toString() == m_mode;
        chip->setChecked(current);
        chip->setStyleSheet(current ? QStringLiteral("QPushButton { border-color: %1; color: %1; }").arg(cssColor(brand)) : QString());
    }
    if (m_referenceCaption)
        m_referenceCaption->setText(fees::referenceLabel(m_mode));
    m_reference->setPlaceholderText(fees::referenceHint(m_mode));
}

// ---- actions ------------------------------------------------------------------------------------

QCoro::Task<> OfficePaymentEntry::record()
{
    const auto amount = fees::parsePaymentAmount(m_amount->text());
    // Text that gives no amount, zero and negative amounts all stop here, before a payment is
    // built; the field is marked and the form stays as it was.
    if (!amount || amount->value <= 0) {
        AppFeedback::showMessage(QStringLiteral("Enter a valid payment amount"), MessageKind::refusal);
        showRefusedField(m_amount);
        co_return;
    }
    // The body is the one of this press, whatever changes while it is sent.
    fees::DeskPayment payment;
    // A student record without an id gives a null id in the payment.
    payment.studentId = m_in.student.is_object() && m_in.student.contains("id") ? m_in.student["id"] : Json();
    payment.title = m_title->text();
    payment.amount = *amount;
    payment.mode = m_mode;
    payment.reference = m_reference->text();
    payment.feeItemIds = m_selected;
    payment.paidAt = date();
    payment.note = m_remarks->text();
    const Json body = payment.body();
    // The request captures these copies and not the dialog. The shared pointer keeps the service
    // alive for as long as the request holds it.
    const std::shared_ptr<SchoolApiService> service = target().api;
    const QString token = target().token;
    // Named, not temporaries of the co_await: the compiler must not destroy them twice.
    std::function<QCoro::Task<Json>()> request = [service, token, body] {
        return service->createFeatureItem(token, QStringLiteral("/fees/payments"), body);
    };
    QString failurePrefix = QStringLiteral("Unable to record payment: ");
    QString success = QStringLiteral("Payment recorded successfully!");
    co_await submit(std::move(request), std::move(failurePrefix), std::move(success));
}

} // namespace qb
