/*
 * Runs the sheet in which a parent picks unpaid fee items or types an amount, pays by UPI, and
 * reports the transaction id to the school. The constructor builds the widgets; the press and edit
 * handlers then change a little shared state (selected ids, custom flag, option index, amount
 * text) and call refresh(), which redraws from it. The amount has no field of its own: the text
 * box holds it, and the UPI link, the button text and the request parse it from there.
 * submitRequest() checks the input and hands the call to the SaveRoutine, whose running signal
 * drives showBusy(). open() stores the modal handle after construction, so closing works only from
 * then on.
 */
#include "screens/fees/pay_fee_sheet.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/fees/fee_rules.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/chip_row.h"
#include "widgets/attachment_actions.h"
#include "widgets/field_checks.h"
#include "widgets/fitted_network_image.h"
#include "widgets/progress_ring.h"
#include "widgets/qr_code_widget.h"
#include "widgets/save_routine.h"
#include "widgets/sheet_parts.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// Rupees that each quick chip adds to the amount; the value also becomes part of the chip's object
// name.
constexpr int kQuickAdd[] = {500, 1000, 2000, 5000};
// Side of the QR picture in the payment card; the zoom dialog asks for 360 instead.
constexpr int kImageSide = 200;
constexpr int kCodeSide = 190;
// Upper limit for the item list. A shorter list takes only the height of its rows, a longer one
// scrolls inside this height.
constexpr int kItemListHeight = 180;
constexpr int kSubmitHeight = 52;

// The stored image of a school's QR code, scaled to fit its box.
FittedNetworkImage *makeQrImage(const QString &url, int side, QWidget *parent)
{
    // The card and the zoom dialog both use this object name, so a lookup by name has to start
    // from one of the two.
    auto *image = new FittedNetworkImage(url, side, parent);
    image->setObjectName(QStringLiteral("payFeeQrImage"));
    return image;
}

// A row of the unpaid items; a press toggles its item.
class FeeItemChoice : public QFrame
{
public:
    // The row knows nothing about fee items: the callback carries the item's id, and the selection
    // itself is kept by the sheet.
    FeeItemChoice(std::function<void()> toggle, QWidget *parent) : QFrame(parent), m_toggle(std::move(toggle)) {}

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The left button must be released inside the row, so dragging off before letting go
        // cancels the press. An empty callback is tolerated.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_toggle)
            m_toggle();
    }

private:
    std::function<void()> m_toggle;
};

// Word wrap is on for every label made here, so callers that need one unbroken line, such as the
// amounts, switch it off afterwards. The "secondary" property is set only on request.
QLabel *makeLabel(const QString &text, const TextStyle &style, const QString &objectName, QWidget *parent, bool secondary = false)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setFont(style.font());
    label->setWordWrap(true);
    if (secondary)
        setStyleProperty(label, "secondary", true);
    return label;
}

// The style rule names the box by its object name. QLabel derives from QFrame, so a bare "QFrame"
// rule would also draw the fill and border round each label inside the box.
QFrame *makeBox(const QString &objectName, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(objectName);
    const bool dark = ThemeProvider::isDark();
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: %3; border-radius: %4px; }")
                           .arg(objectName, cssColor(Palette::fieldFill.pick(dark)), cssBorder(Palette::outline.pick(dark)))
                           .arg(Corner::card));
    return box;
}

// The text of a failure as the sheet shows it: its own text with every "Exception: " removed.
QString failureText(std::exception_ptr error)
{
    // Rethrowing is how the concrete type is recovered from an exception_ptr, which must not be
    // null here. Every occurrence of the prefix is removed, so "Exception: Exception: No network"
    // is shown as "No network".
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const SchoolApiException &e) {
        // The API's own exception carries its message in a field; other types go through
        // describeException().
        text = e.message;
    } catch (...) {
        text = describeException(std::current_exception());
    }
    return text.remove(QStringLiteral("Exception: "));
}

} // namespace

// The provider is kept as a plain pointer and not owned, so it must outlive the sheet. The inputs
// are moved into m_in, and the body must read m_in from then on, not the emptied parameter.
PayFeeBottomSheet::PayFeeBottomSheet(AuthProvider &auth, PayFeeInputs inputs, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_in(std::move(inputs))
{
    setObjectName(QStringLiteral("payFeeSheet"));
    const bool dark = ThemeProvider::isDark();
    // Worked out once. The rows, totals, Select All and automatic notes all use this list, so it
    // must be filled before the default selection is taken from it.
    m_unpaid = fees::unpaidFeeItems(m_in.feeItems);

    // Opening: the preselected ids, else every unpaid item; the amount follows.
    m_selected = !m_in.preselectedIds.isEmpty() ? m_in.preselectedIds : fees::feeItemIds(m_unpaid);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *handleBar = new QFrame(this);
    handleBar->setFixedSize(40, 4);
    // Half of the fixed height of 4 gives a radius of 2, which rounds the ends of the bar fully.
    handleBar->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(cssColor(Palette::outline.pick(dark))).arg(handleBar->height() / 2));
    outer->addSpacing(10);
    outer->addWidget(handleBar, 0, Qt::AlignHCenter);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("payFeeScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    m_body = new QWidget;
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(14);

    // Without options only the notice is built. refresh() is not called on this path, since it
    // writes to the choice buttons, the amount field and the submit button, which the other branch
    // creates.
    if (m_in.paymentOptions.empty()) {
        buildEmpty(column);
    } else {
        // Header: title, the student and the class label, the close icon, above the scrolling
        // body: it stays in view.
        auto *header = new QHBoxLayout;
        header->setContentsMargins(20, 8, 20, 6);
        auto *titles = new QVBoxLayout;
        titles->setSpacing(2);
        titles->addWidget(makeLabel(QStringLiteral("Pay School Fee"), Type::sheetTitle, QStringLiteral("payFeeTitle"), this));
        QString name = json::text(json::find(m_in.student, "name"));
        if (name.isEmpty())
            name = QStringLiteral("Student");
        const QString classLabel = fees::studentClassLabel(m_in.student);
        if (!classLabel.isEmpty())
            name += QStringLiteral(" • ") + classLabel;
        titles->addWidget(makeLabel(name, Type::small, QStringLiteral("payFeeStudent"), this, true));
        header->addLayout(titles, 1);
        // Created only with the header; the notice for missing options has a Close button of its
        // own in its body.
        m_close = makeSheetCloseButton(this, QStringLiteral("payFeeClose"));
        header->addWidget(m_close, 0, Qt::AlignTop);
        outer->addLayout(header);

        // With nothing unpaid there is no list: m_rows stays empty and refresh() skips the Select
        // All button.
        if (!m_unpaid.empty())
            buildItems(column);
        // A single option needs no choice. The chip list then stays empty and activeOption() still
        // returns that one option.
        if (m_in.paymentOptions.size() > 1)
            buildOptionChips(column);
        // These three parts must all exist before refresh() runs below, because it reads the
        // amount field and fills the card and the submit button.
        buildAmountBox(column);
        column->addWidget(buildPaymentCard());
        buildTransactionBox(column);

        m_submit = new QPushButton(m_body);
        m_submit->setObjectName(QStringLiteral("payFeeSubmit"));
        m_submit->setMinimumHeight(kSubmitHeight);
        m_submit->setFont(Type::buttonStrong.font());
        // The layout inside the button holds only the ring at the left edge; the stretch keeps it
        // there while the button draws its own text.
        auto *inside = new QHBoxLayout(m_submit);
        inside->setContentsMargins(16, 0, 16, 0);
        m_ring = new ProgressRing(18, 2.5, Palette::onFill.pick(dark), m_submit);
        m_ring->setObjectName(QStringLiteral("payFeeSubmitRing"));
        m_ring->hide();
        inside->addWidget(m_ring, 0, Qt::AlignLeft | Qt::AlignVCenter);
        inside->addStretch(1);
        // The busy test keeps a second press from starting another request; submitRequest()
        // repeats it for callers that do not come through this button.
        connect(m_submit, &QPushButton::clicked, this, [this] {
            if (!isBusy())
                launch(submitRequest(), QStringLiteral("fee payment request"));
        });
        column->addWidget(m_submit);

        // The amount that opens the sheet: the selected total, else the due, else 1000.
        const double total = selectedTotal();
        // A selected total of 1500.75 opens as "1501"; a total of 0 with 800 due opens as "800";
        // with neither it is "1000". setText() does not emit textEdited, so refresh() has to be
        // called by hand afterwards.
        m_amount->setText(fees::plainWholeAmount(total > 0 ? total : m_in.due > 0 ? m_in.due : 1000));
        refresh();
    }
    column->addStretch(1);
    scroll->setWidget(m_body);
    outer->addWidget(scroll, 1);

    // Created last because it is given pointers to the widgets built above.
    m_saving = new SaveRoutine(this);
    // These are the controls handed over for locking during a request. The item rows, Select All
    // and the paste button are not in the list; their handlers test isBusy() themselves.
    m_saving->lock({m_close, m_amount, m_transaction, m_notes});
    m_saving->setButton(m_submit);
    m_saving->setFailureText(failureText);
    // The signal brings the ring and the button text in step with the start and the end of the
    // request.
    connect(m_saving, &SaveRoutine::runningChanged, this, &PayFeeBottomSheet::showBusy);
}

PayFeeBottomSheet::~PayFeeBottomSheet() = default;

bool PayFeeBottomSheet::isBusy() const
{
    // The pointer is tested because refresh() asks this during construction, before the
    // SaveRoutine exists.
    return m_saving && m_saving->isRunning();
}

QSize PayFeeBottomSheet::sizeHint() const
{
    // The height comes from the body rather than from the scroll area, because QScrollArea limits
    // its own hint whatever it contains. A body of 600 asks for 620.
    return {QWidget::sizeHint().width(), 18 + m_body->sizeHint().height() + 2};
}

// The returned task finishes when the sheet is closed. The inputs are taken by value so that the
// coroutine owns them; auth is only a reference and must stay valid while the sheet is open.
QCoro::Task<> PayFeeBottomSheet::open(AuthProvider &auth, PayFeeInputs inputs)
{
    Navigator *nav = Navigator::instance();
    // With no navigator or overlay the task ends at once, and no sheet is created.
    if (!nav || !nav->overlay())
        co_return;
    auto *sheet = new PayFeeBottomSheet(auth, std::move(inputs));
    const ModalHandle handle = nav->overlay()->openSheet(
        sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("payFeeSheetScrim"), .maxWidth = 640});
    // The handle exists only once the sheet has been opened, so it cannot be a constructor
    // argument. The close buttons and submitRequest() depend on this assignment.
    sheet->m_handle = handle;
    co_await handle.result();
}

// ---- building -----------------------------------------------------------------------------------

void PayFeeBottomSheet::buildEmpty(QVBoxLayout *column)
{
    const bool dark = ThemeProvider::isDark();
    auto *icon = new QLabel(m_body);
    icon->setObjectName(QStringLiteral("payFeeNoOptionsIcon"));
    icon->setPixmap(icons::pixmapByName(QStringLiteral("alert-triangle"), Palette::warning.pick(dark), 48));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = makeLabel(QStringLiteral("No Payment Options Configured"), Type::sheetTitle, QStringLiteral("payFeeNoOptionsTitle"), m_body);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *text = makeLabel(QStringLiteral("The school administration has not configured any UPI IDs or QR codes yet. "
                                          "Please contact the school office to pay fees."),
                           Type::body, QStringLiteral("payFeeNoOptionsText"), m_body, true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto *close = new QPushButton(QStringLiteral("Close"), m_body);
    close->setObjectName(QStringLiteral("payFeeNoOptionsClose"));
    // The lambda reads m_handle at the moment of the press, which is why it can be connected
    // before open() has set the handle.
    connect(close, &QPushButton::clicked, this, [this] { m_handle.close(); });
    column->addWidget(close);
}

// Lays out one row per unpaid item. The check mark, the colours and the text of Select All are
// left for refresh(), so a row's look comes from the selection in one place.
void PayFeeBottomSheet::buildItems(QVBoxLayout *column)
{
    const bool dark = ThemeProvider::isDark();
    auto *line = new QHBoxLayout;
    line->addWidget(makeLabel(QStringLiteral("Select Fee Structure Items to Pay"), Type::cardTitle, QStringLiteral("payFeeItemsHeading"), m_body), 1);
    m_selectAll = new QPushButton(m_body);
    m_selectAll->setObjectName(QStringLiteral("payFeeSelectAll"));
    setStyleProperty(m_selectAll, "variant", QStringLiteral("text"));
    connect(m_selectAll, &QPushButton::clicked, this, [this] { toggleSelectAll(); });
    line->addWidget(m_selectAll);
    column->addLayout(line);

    auto *list = new QScrollArea(m_body);
    list->setObjectName(QStringLiteral("payFeeItems"));
    list->setWidgetResizable(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rows = new QWidget;
    auto *rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(6);
    for (const Json &item : m_unpaid) {
        // An item without a readable id is still listed, but pressing it does nothing, and it
        // carries an invalid property so that refresh() never draws it as selected.
        const auto id = fees::feeItemId(item);
        auto *row = new FeeItemChoice([this, id] { if (id) toggleFeeItem(*id); }, rows);
        row->setObjectName(QStringLiteral("payFeeItemRow"));
        // refresh() uses this property to match the row with the selected ids.
        row->setProperty("itemId", id ? QVariant(*id) : QVariant());
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(10, 8, 12, 8);
        auto *check = new QLabel(row);
        check->setObjectName(QStringLiteral("payFeeItemCheck"));
        check->setFixedSize(20, 20);
        h->addWidget(check);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QString label = json::text(json::find(item, "label"));
        if (label.isEmpty())
            label = QStringLiteral("Fee Item");
        auto *title = makeLabel(label, Type::bodyMedium, QStringLiteral("payFeeItemLabel"), row);
        texts->addWidget(title);
        const double amount = fees::money(item, "amount");
        const double paid = fees::money(item, "paid_amount");
        const double remaining = fees::feeItemRemaining(item);
        QString second;
        // An item with 400 of 1000 paid and something remaining names both figures, and its due
        // date is then left out. Otherwise the due date is shown if there is one, and if not the
        // second line is omitted.
        if (paid > 0 && remaining > 0)
            second = QStringLiteral("Remaining of ") + fees::feeCurrency(amount) + QStringLiteral(" (Paid: ") + fees::feeCurrency(paid) + QStringLiteral(")");
        else if (const QString due = json::text(json::find(item, "due_date")); !due.isEmpty())
            second = QStringLiteral("Due: ") + due;
        if (!second.isEmpty())
            texts->addWidget(makeLabel(second, Type::footnote, QStringLiteral("payFeeItemDetail"), row, true));
        h->addLayout(texts, 1);
        auto *figure = makeLabel(fees::feeCurrency(remaining), Type::bodyStrong, QStringLiteral("payFeeItemAmount"), row);
        // Long item names wrap, but the amount beside them must stay on one line.
        figure->setWordWrap(false);
        h->addWidget(figure);
        Q_UNUSED(dark);
        m_rows << row;
        rowColumn->addWidget(row);
    }
    rowColumn->addStretch(1);
    list->setWidget(rows);
    list->setMaximumHeight(kItemListHeight);
    // The rows must be filled in first, as their size hint is read here. Rows 150 high give a
    // minimum of 150; rows 400 high give 180, equal to the maximum, and the rest scrolls.
    list->setMinimumHeight(std::min(kItemListHeight, rows->sizeHint().height()));
    column->addWidget(list);
}

void PayFeeBottomSheet::buildOptionChips(QVBoxLayout *column)
{
    column->addWidget(makeLabel(QStringLiteral("Select Payment Option"), Type::cardTitle, QStringLiteral("payFeeOptionsHeading"), m_body));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (size_t i = 0; i < m_in.paymentOptions.size(); ++i) {
        // An untitled option is numbered from 1 for the reader, while its object name and the
        // index passed to chooseOption() count from 0: the first is "Option 1" but payFeeOption0.
        QString title = json::text(json::find(m_in.paymentOptions[i], "title"));
        if (title.isEmpty())
            title = QStringLiteral("Option ") + QString::number(i + 1);
        auto *chip = new QPushButton(title, m_body);
        chip->setObjectName(QStringLiteral("payFeeOption%1").arg(i));
        // A checkable button flips itself when pressed. chooseOption() then calls refresh(), which
        // sets every chip again, so pressing the current chip cannot leave it unchecked.
        chip->setCheckable(true);
        setStyleProperty(chip, "chip", true);
        const int index = static_cast<int>(i);
        connect(chip, &QPushButton::clicked, this, [this, index] { chooseOption(index); });
        m_optionChips << chip;
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
}

// Holds both ways to set the amount. refresh() decides which parts show: the count of selected
// items belongs to selection mode, the quick chips to custom mode.
void PayFeeBottomSheet::buildAmountBox(QVBoxLayout *column)
{
    QFrame *box = makeBox(QStringLiteral("payFeeAmountBox"), m_body);
    auto *inner = new QVBoxLayout(box);
    inner->setContentsMargins(14, 14, 14, 14);
    inner->setSpacing(8);
    auto *choices = new QHBoxLayout;
    m_selectionChoice = new QPushButton(box);
    m_selectionChoice->setObjectName(QStringLiteral("payFeeSelectionChoice"));
    m_customChoice = new QPushButton(QStringLiteral("Custom Amount"), box);
    m_customChoice->setObjectName(QStringLiteral("payFeeCustomChoice"));
    for (QPushButton *choice : {m_selectionChoice, m_customChoice}) {
        // As with the option chips, the press flips the button first and refresh() then sets both
        // from m_custom, so exactly one ends up checked.
        choice->setCheckable(true);
        choice->setMinimumHeight(40);
        choices->addWidget(choice, 1);
    }
    connect(m_selectionChoice, &QPushButton::clicked, this, [this] { chooseSelection(); });
    connect(m_customChoice, &QPushButton::clicked, this, [this] { chooseCustom(); });
    inner->addLayout(choices);

    m_amountLabel = makeLabel(QString(), Type::caption, QStringLiteral("payFeeAmountLabel"), box, true);
    inner->addWidget(m_amountLabel);
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(0);
    auto *prefix = makeLabel(QStringLiteral("Rs  "), Type::titleMedium, QStringLiteral("payFeeAmountPrefix"), box);
    prefix->setWordWrap(false);
    fieldRow->addWidget(prefix);
    m_amount = new QLineEdit(box);
    m_amount->setObjectName(QStringLiteral("payFeeAmountField"));
    m_amount->setFont(Type::titleMedium.font());
    // This is a hint for on-screen keyboards and does not stop other characters; parseFeeAmount()
    // decides what counts as an amount.
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited reports typing only, not setText(). Code that sets the amount must therefore call
    // refresh() itself, and doing so does not come back through this connection.
    connect(m_amount, &QLineEdit::textEdited, this, [this] { refresh(); });
    fieldRow->addWidget(m_amount, 1);
    inner->addLayout(fieldRow);
    m_selectedCount = makeLabel(QString(), Type::footnote, QStringLiteral("payFeeSelectedCount"), box, true);
    inner->addWidget(m_selectedCount);

    auto *quickScroll = new ChipRow(box);
    quickScroll->setObjectName(QStringLiteral("payFeeQuickAdd"));
    auto *quick = new QWidget;
    auto *quickRow = new QHBoxLayout(quick);
    quickRow->setContentsMargins(0, 0, 0, 0);
    quickRow->setSpacing(8);
    for (int value : kQuickAdd) {
        auto *chip = new QPushButton(QStringLiteral("+ Rs ") + QString::number(value), quick);
        chip->setObjectName(QStringLiteral("payFeeQuickAdd%1").arg(value));
        setStyleProperty(chip, "variant", QStringLiteral("outlined"));
        // The value is captured by copy, since the loop variable is gone by the time a chip is
        // pressed.
        connect(chip, &QPushButton::clicked, this, [this, value] { addToAmount(value); });
        quickRow->addWidget(chip);
    }
    quickRow->addStretch(1);
    quickScroll->setRow(quick);
    // The row sits on the amount box's ground.
    quickScroll->viewport()->setAutoFillBackground(false);
    quick->setAutoFillBackground(false);
    // The child selectors go down two levels and stop, so the chips inside the row are not matched
    // and keep their own look.
    quickScroll->setStyleSheet(QStringLiteral("QScrollArea#payFeeQuickAdd { background: transparent; } "
                                              "QScrollArea#payFeeQuickAdd > QWidget > QWidget { background: transparent; }"));
    m_quickAdd = quickScroll;
    inner->addWidget(quickScroll);
    column->addWidget(box);
}

// Creates only the frame and the title. The body below the title depends on the option, so
// refreshPaymentCard() builds it, first through the refresh() at the end of the constructor.
QWidget *PayFeeBottomSheet::buildPaymentCard()
{
    QFrame *card = makeBox(QStringLiteral("payFeeCard"), m_body);
    m_cardColumn = new QVBoxLayout(card);
    m_cardColumn->setContentsMargins(16, 16, 16, 16);
    m_cardColumn->setSpacing(10);
    m_cardTitle = makeLabel(QString(), Type::cardTitle, QStringLiteral("payFeeCardTitle"), card);
    m_cardTitle->setAlignment(Qt::AlignCenter);
    m_cardColumn->addWidget(m_cardTitle);
    return card;
}

// The second step of paying: the transaction id, which submitRequest() insists on, and a remark
// that may stay blank and is then replaced by automatic notes.
void PayFeeBottomSheet::buildTransactionBox(QVBoxLayout *column)
{
    const bool dark = ThemeProvider::isDark();
    QFrame *box = makeBox(QStringLiteral("payFeeTransactionBox"), m_body);
    auto *inner = new QVBoxLayout(box);
    inner->setContentsMargins(14, 14, 14, 14);
    inner->setSpacing(8);
    auto *heading = new QHBoxLayout;
    auto *badge = new QLabel(QStringLiteral("2"), box);
    badge->setObjectName(QStringLiteral("payFeeStepBadge"));
    badge->setFixedSize(26, 26);
    badge->setAlignment(Qt::AlignCenter);
    // The radius is half the fixed side, 26 / 2 = 13, which makes the badge a circle; the size
    // must be set before it is read here.
    badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px; %4")
                             .arg(cssColor(Palette::brand.pick(dark)), cssColor(Palette::onFill.pick(dark)))
                             .arg(badge->height() / 2)
                             .arg(cssFont(Type::badge)));
    heading->addWidget(badge);
    heading->addWidget(makeLabel(QStringLiteral("Enter Transaction ID (UTR)"), Type::cardTitle, QStringLiteral("payFeeUtrHeading"), box), 1);
    inner->addLayout(heading);
    inner->addWidget(makeLabel(QStringLiteral("After payment, copy the 12-digit UTR or Transaction ID from your UPI app and paste below:"),
                               Type::small, QStringLiteral("payFeeUtrText"), box, true));
    inner->addWidget(makeLabel(QStringLiteral("Transaction ID / UTR *"), Type::caption, QStringLiteral("payFeeUtrLabel"), box, true));
    auto *utrRow = new QHBoxLayout;
    m_transaction = new QLineEdit(box);
    m_transaction->setObjectName(QStringLiteral("payFeeUtrField"));
    m_transaction->setPlaceholderText(QStringLiteral("e.g. 423456789012 or UPI Ref ID"));
    utrRow->addWidget(m_transaction, 1);
    auto *paste = new QToolButton(box);
    paste->setObjectName(QStringLiteral("payFeePasteUtr"));
    paste->setToolTip(QStringLiteral("Paste from clipboard"));
    paste->setIcon(icons::pixmapByName(QStringLiteral("clipboard"), Palette::brand.pick(dark), 20));
    setStyleProperty(paste, "plain", true);
    connect(paste, &QToolButton::clicked, this, [this] { pasteTransactionId(); });
    utrRow->addWidget(paste);
    inner->addLayout(utrRow);
    inner->addWidget(makeLabel(QStringLiteral("Notes / Remarks (Optional)"), Type::caption, QStringLiteral("payFeeNotesLabel"), box, true));
    m_notes = new QLineEdit(box);
    m_notes->setObjectName(QStringLiteral("payFeeNotesField"));
    m_notes->setPlaceholderText(QStringLiteral("Optional remark (e.g. Paid by Father via PhonePe)"));
    inner->addWidget(m_notes);
    column->addWidget(box);
}

// ---- state --------------------------------------------------------------------------------------

double PayFeeBottomSheet::currentAmount() const
{
    // Text that is no amount, or a field not yet built, counts as 0, so the display code needs no
    // failure case. submitRequest() parses the text itself because it must refuse such input.
    const auto amount = fees::parseFeeAmount(m_amount ? m_amount->text() : QString());
    return amount ? amount->value : 0.0;
}

double PayFeeBottomSheet::selectedTotal() const
{
    return fees::selectedTotal(m_unpaid, m_selected);
}

Json PayFeeBottomSheet::activeOption() const
{
    // An empty object lets callers look up keys without a special case. The return also keeps
    // std::clamp below from getting an upper bound of -1, under its lower bound of 0.
    if (m_in.paymentOptions.empty())
        return Json::object();
    const int last = static_cast<int>(m_in.paymentOptions.size()) - 1;
    // With three options an index of 7 gives the last one and -1 the first.
    return m_in.paymentOptions[static_cast<size_t>(std::clamp(m_option, 0, last))];
}

QString PayFeeBottomSheet::upiUrl() const
{
    return fees::upiUrl(activeOption(), m_in.student, currentAmount());
}

void PayFeeBottomSheet::amountFollowsSelection()
{
    // In custom mode the typed amount stays when the selection changes. In selection mode clearing
    // the last item leaves a total of 0, without the fallbacks chooseSelection() has, and
    // submitRequest() refuses that amount.
    if (!m_custom)
        m_amount->setText(fees::plainWholeAmount(selectedTotal()));
}

void PayFeeBottomSheet::toggleFeeItem(qint64 id)
{
    // The rows are not locked by the SaveRoutine, so the selection is protected here while a
    // request is running.
    if (isBusy())
        return;
    // removeOne() returns false when the id was not selected, and only then is it added. New ids
    // go to the end, so the list follows the order of presses, not the order of the rows.
    if (!m_selected.removeOne(id))
        m_selected << id;
    amountFollowsSelection();
    refresh();
}

void PayFeeBottomSheet::toggleSelectAll()
{
    if (isBusy())
        return;
    // Only items with an id can be selected, so they are what counts as "all". With three ids and
    // two selected, a press selects all three; the next press clears them.
    const QList<qint64> all = fees::feeItemIds(m_unpaid);
    if (m_selected.size() == all.size())
        m_selected.clear();
    else
        m_selected = all;
    amountFollowsSelection();
    refresh();
}

void PayFeeBottomSheet::chooseSelection()
{
    m_custom = false;
    const double total = selectedTotal();
    // Returning to the selection discards the typed amount and applies the same order as on
    // opening: selected total, then due, then 1000.
    m_amount->setText(total > 0 ? fees::plainWholeAmount(total) : m_in.due > 0 ? fees::plainWholeAmount(m_in.due) : QStringLiteral("1000"));
    refresh();
}

void PayFeeBottomSheet::chooseCustom()
{
    // The text is left alone, so editing starts from the amount already shown; refresh() makes the
    // field writable.
    m_custom = true;
    refresh();
}

void PayFeeBottomSheet::chooseOption(int index)
{
    // Stored as given; activeOption() and the chip loop in refresh() each limit it to the existing
    // options.
    m_option = index;
    refresh();
}

void PayFeeBottomSheet::addToAmount(int value)
{
    // Adds to whatever the text holds now: "1500" plus 500 becomes "2000", and text that is no
    // amount counts as 0 and gives "500". The result is rounded, so 1500.75 plus 500 gives "2001".
    m_amount->setText(fees::plainWholeAmount(currentAmount() + value));
    refresh();
}

// Redraws everything that depends on the state and changes none of it. In particular it must not
// set the amount text, because it runs on every keystroke and setText() would move the cursor. It
// needs all the widgets of the normal layout to exist.
void PayFeeBottomSheet::refresh()
{
    const bool dark = ThemeProvider::isDark();
    const double amount = currentAmount();
    const double total = selectedTotal();

    if (m_selectAll) {
        const bool all = !m_unpaid.empty() && m_selected.size() == static_cast<qsizetype>(m_unpaid.size());
        m_selectAll->setText(all ? QStringLiteral("Deselect All") : QStringLiteral("Select All"));
    }
    for (QFrame *row : m_rows) {
        const QVariant id = row->property("itemId");
        // The validity test matters because an invalid QVariant converts to 0, which would
        // otherwise match a selected id of 0.
        const bool selected = id.isValid() && m_selected.contains(id.toLongLong());
        row->setProperty("selected", selected);
        row->setStyleSheet(QStringLiteral("QFrame#payFeeItemRow { background: %1; border: %2; border-radius: %3px; }")
                               .arg(cssColor(selected ? Palette::iconSquare.pick(dark) : Palette::card.pick(dark)),
                                    cssBorder(selected ? Palette::brand.pick(dark) : Palette::outline.pick(dark)))
                               .arg(Corner::field));
        // The row is stored as a plain frame, so its parts are found by the object names given in
        // buildItems(); renaming one there means changing it here too.
        if (auto *check = row->findChild<QLabel *>(QStringLiteral("payFeeItemCheck")))
            check->setPixmap(icons::pixmapByName(selected ? QStringLiteral("check-square") : QStringLiteral("square"),
                                                 selected ? Palette::brand.pick(dark) : Palette::secondaryText.pick(dark), 20));
        if (auto *label = row->findChild<QLabel *>(QStringLiteral("payFeeItemLabel")))
            label->setFont((selected ? Type::bodyStrong : Type::bodyMedium).font());
    }
    // Uses the same limit as activeOption(), so the checked chip is the option being paid. Without
    // chips the loop does not run, and the clamp with its bound of -1 is not reached.
    for (qsizetype i = 0; i < m_optionChips.size(); ++i)
        m_optionChips[i]->setChecked(i == std::clamp<qsizetype>(m_option, 0, m_optionChips.size() - 1));

    // The button names what it stands for: the total once ids are selected, the full due when none
    // are, and the bare words when nothing is due either.
    QString left = QStringLiteral("Selected Fees");
    if (!m_selected.isEmpty())
        left = QStringLiteral("Selected Fees (") + fees::feeCurrency(total) + QStringLiteral(")");
    else if (m_in.due > 0)
        left = QStringLiteral("Full Due (") + fees::feeCurrency(m_in.due) + QStringLiteral(")");
    m_selectionChoice->setText(left);
    m_selectionChoice->setChecked(!m_custom);
    m_customChoice->setChecked(m_custom);
    // Both looks are built once and swapped between the two buttons below, so the chosen one is
    // filled and the other outlined.
    const QString filled = QStringLiteral("background: %1; color: %2; border: none; border-radius: %3px; %4")
                               .arg(cssColor(Palette::brand.pick(dark)), cssColor(Palette::onFill.pick(dark)))
                               .arg(Corner::button)
                               .arg(cssFont(Type::bodyStrong));
    const QString plain = QStringLiteral("background: %1; color: %2; border: %3; border-radius: %4px; %5")
                              .arg(cssColor(Palette::card.pick(dark)), cssColor(Palette::primaryText.pick(dark)),
                                   cssBorder(Palette::outline.pick(dark)))
                              .arg(Corner::button)
                              .arg(cssFont(Type::bodyMedium));
    m_selectionChoice->setStyleSheet(m_custom ? plain : filled);
    m_customChoice->setStyleSheet(m_custom ? filled : plain);
    m_amountLabel->setText(m_custom ? QStringLiteral("Custom Payment Amount (INR)") : QStringLiteral("Selected Fee Amount (INR)"));
    // In selection mode the amount must come from the items, so typing is possible only in custom
    // mode.
    m_amount->setReadOnly(!m_custom);
    m_selectedCount->setVisible(!m_custom && !m_selected.isEmpty());
    m_selectedCount->setText(QString::number(m_selected.size()) + QStringLiteral(" fee structure item(s) selected"));
    m_quickAdd->setVisible(m_custom);

    refreshPaymentCard();
    // During a request the button reads "Submitting Request...", and a refresh must not overwrite
    // it. showBusy() calls refresh() at the end to bring the amount back.
    if (!isBusy())
        m_submit->setText(QStringLiteral("Submit Payment Request (") + fees::feeCurrency(amount) + QStringLiteral(")"));
}

// Shows the office's own QR picture if there is one, else a code generated from the UPI link, else
// a notice. The title follows the amount on every call, while the body is rebuilt only when
// needed.
void PayFeeBottomSheet::refreshPaymentCard()
{
    const bool dark = ThemeProvider::isDark();
    const Json option = activeOption();
    const QString image = json::text(json::find(option, "qr_image_url"));
    const QString link = upiUrl();
    const QString amountText = fees::feeCurrency(currentAmount());
    m_cardTitle->setText((image.isEmpty() ? QStringLiteral("Scan & Pay ") : QStringLiteral("Scan School QR to Pay ")) + amountText);

    // The QR picture and the UPI id change with the option; the generated code also follows the amount.
    const bool generated = image.isEmpty() && !link.isEmpty();
    // The body is kept while the option is the same and a generated code is still needed or still
    // not needed. Typing 600 over 500 thus only gives the existing code a new link, without
    // rebuilding the card or reloading a picture on each keystroke.
    if (m_cardOption == m_option && m_cardBody && (generated == (m_qr != nullptr))) {
        if (m_qr)
            m_qr->setData(link);
        return;
    }
    if (m_cardBody) {
        // Taken out of the layout at once so the new body does not share the space, and deleted
        // later by the event loop.
        m_cardColumn->removeWidget(m_cardBody);
        m_cardBody->deleteLater();
    }
    m_cardOption = m_option;
    // The old code widget goes away with the old body, so the pointer must be cleared here. It is
    // set again only if a code is generated, which the test above relies on.
    m_qr = nullptr;
    m_cardBody = new QWidget(m_cardTitle->parentWidget());
    auto *body = new QVBoxLayout(m_cardBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    if (!image.isEmpty()) {
        const QString url = AttachmentActions::resolveUrl(image);
        body->addWidget(makeQrImage(url, kImageSide, m_cardBody), 0, Qt::AlignHCenter);
        auto *zoom = new QPushButton(QStringLiteral("View / Zoom QR"), m_cardBody);
        zoom->setObjectName(QStringLiteral("payFeeZoomQr"));
        zoom->setIcon(icons::pixmapByName(QStringLiteral("zoom-in"), Palette::brand.pick(dark), 18));
        setStyleProperty(zoom, "variant", QStringLiteral("text"));
        QString title = json::text(json::find(option, "title"));
        if (title.isEmpty())
            title = QStringLiteral("School Fee Payment");
        // The address and title are copied into the lambda, so the dialog shows the picture this
        // body was built for.
        connect(zoom, &QPushButton::clicked, this, [this, url, title] { previewFullImage(url, title); });
        body->addWidget(zoom, 0, Qt::AlignHCenter);
    } else if (!link.isEmpty()) {
        m_qr = new QrCodeWidget(link, kCodeSide, m_cardBody);
        body->addSpacing(6);
        body->addWidget(m_qr, 0, Qt::AlignHCenter);
        body->addSpacing(6);
    } else {
        auto *none = makeLabel(QStringLiteral("No QR image or UPI ID found for this option."), Type::small, QStringLiteral("payFeeNoQr"),
                               m_cardBody, true);
        none->setAlignment(Qt::AlignCenter);
        body->addWidget(none);
    }
    // The id is offered for copying under a picture, a generated code or the notice alike,
    // whenever the option has one.
    const QString upiId = json::text(json::find(option, "upi_id"));
    if (!upiId.isEmpty()) {
        QFrame *idBox = makeBox(QStringLiteral("payFeeUpiBox"), m_cardBody);
        auto *row = new QHBoxLayout(idBox);
        row->setContentsMargins(12, 6, 6, 6);
        auto *id = makeLabel(upiId, Type::bodyStrong, QStringLiteral("payFeeUpiId"), idBox);
        id->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(id, 1);
        auto *copy = new QToolButton(idBox);
        copy->setObjectName(QStringLiteral("payFeeCopyUpi"));
        copy->setToolTip(QStringLiteral("Copy UPI ID"));
        copy->setIcon(icons::pixmapByName(QStringLiteral("copy"), Palette::brand.pick(dark), 18));
        setStyleProperty(copy, "plain", true);
        connect(copy, &QToolButton::clicked, this, [this] { copyUpiId(); });
        row->addWidget(copy);
        body->addWidget(idBox);
    }
    auto *apps = makeLabel(QStringLiteral("Pay using Google Pay, PhonePe, Paytm or any UPI App"), Type::footnote,
                           QStringLiteral("payFeeApps"), m_cardBody, true);
    apps->setAlignment(Qt::AlignCenter);
    body->addWidget(apps);
    m_cardColumn->addWidget(m_cardBody);
}

// ---- actions ------------------------------------------------------------------------------------

void PayFeeBottomSheet::copyUpiId()
{
    // Read from the active option at the time of the press, so the text copied belongs to the
    // option now chosen.
    const QString upiId = json::text(json::find(activeOption(), "upi_id"));
    QGuiApplication::clipboard()->setText(upiId);
    AppFeedback::showMessage(QStringLiteral("UPI ID copied to clipboard!"), MessageKind::success);
}

void PayFeeBottomSheet::pasteTransactionId()
{
    const QString text = QGuiApplication::clipboard()->text().trimmed();
    // A blank clipboard leaves the field as it is. The busy test is needed because setText() also
    // works on a field that is locked for the user.
    if (!text.isEmpty() && !isBusy())
        m_transaction->setText(text);
}

void PayFeeBottomSheet::previewFullImage(const QString &url, const QString &title)
{
    // As in open(), nothing is shown when there is no overlay to put the dialog on.
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay())
        return;
    auto *dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("payFeeQrPreview"));
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);
    column->addWidget(makeLabel(title, Type::dialogTitle, QStringLiteral("payFeeQrPreviewTitle"), dialog));
    auto *image = makeQrImage(url, 360, dialog);
    column->addWidget(image, 0, Qt::AlignHCenter);
    auto *close = new QPushButton(QStringLiteral("Close"), dialog);
    close->setObjectName(QStringLiteral("payFeeQrPreviewClose"));
    column->addWidget(close, 0, Qt::AlignRight);
    const ModalHandle handle = nav->overlay()->openDialog(dialog, ModalOptions{.objectName = QStringLiteral("payFeeQrPreviewScrim")});
    // The dialog is the context object, so the connection ends with it, and the lambda holds its
    // own copy of the handle. Closing the preview leaves m_handle, and so the sheet, alone.
    connect(close, &QPushButton::clicked, dialog, [handle] { handle.close(); });
}

// Called when the SaveRoutine starts and stops. On stopping, refresh() restores the button text
// only if isBusy() is already false by then, so the running state must change before the signal is
// sent.
void PayFeeBottomSheet::showBusy(bool busy)
{
    setStyleProperty(m_submit, "busy", busy);
    m_ring->setVisible(busy);
    if (busy)
        m_submit->setText(QStringLiteral("Submitting Request..."));
    else
        refresh();
}

// Checks the session and student, the amount and the transaction id in that order, and stops at
// the first that fails with a message; the last two also mark their field. Nothing is sent until
// all three have passed.
QCoro::Task<> PayFeeBottomSheet::submitRequest()
{
    if (isBusy())
        co_return;
    const auto showRefusal = [](const QString &text) { AppFeedback::showMessage(text, MessageKind::refusal); };

    // 1. the student and the session.
    std::optional<qint64> studentId = json::wholeNumber(json::find(m_in.student, "id"));
    // When the fee reply has no student id, the account's active student is used. That id is text,
    // and ok separates a real number from text that would convert to 0.
    if (!studentId && m_auth->user()) {
        if (const Student *active = m_auth->user()->activeStudent()) {
            bool ok = false;
            const qint64 id = active->id.trimmed().toLongLong(&ok);
            if (ok)
                studentId = id;
        }
    }
    // A missing token becomes an empty one, so the test below covers both cases.
    const QString token = m_auth->accessToken().value_or(QString());
    if (token.isEmpty() || !studentId) {
        showRefusal(QStringLiteral("Please login or select student to proceed."));
        co_return;
    }
    // 2. an amount.
    const auto parsed = fees::parseFeeAmount(m_amount->text());
    if (!parsed || parsed->value <= 0) {
        showRefusal(QStringLiteral("Please select at least one fee structure item or enter an amount."));
        showRefusedField(m_amount);
        co_return;
    }
    // 3. the transaction id.
    const QString transaction = m_transaction->text().trimmed();
    // Blanks alone count as no id; beyond that the text is passed on without a check of its length
    // or form.
    if (transaction.isEmpty()) {
        showRefusal(QStringLiteral("Please enter the Transaction ID / UTR number from your UPI app."));
        showRefusedField(m_transaction);
        co_return;
    }
    QString notes = m_notes->text().trimmed();
    // The notes and the ids below come from the selection in custom mode too, so a typed amount
    // still goes out with the items that are ticked.
    if (notes.isEmpty())
        notes = fees::automaticNotes(m_unpaid, m_selected);

    // The values for the call are gathered in locals and captured by copy. The request then does
    // not depend on later changes to the sheet, and the shared pointer keeps the service alive
    // until the work is done.
    const std::shared_ptr<SchoolApiService> api = m_in.api;
    const Json amount = parsed->toJson();
    const QList<qint64> ids = m_selected;
    const qint64 student = *studentId;
    const auto work = [api, token, amount, ids, notes, student, transaction] {
        return api->submitFeePaymentRequest(token, amount, ids, notes, student, transaction);
    };
    // On failure this method ends without closing the sheet or clearing a field, so the parent can
    // press submit again with the same entries.
    if (!co_await m_saving->run(work))
        co_return;
    // If the sheet is no longer open after the wait, neither the callback nor the success message
    // follows.
    if (!m_handle.isOpen())
        co_return;
    // The callback and the message are copied out before the sheet closes, so the lines after
    // close() use only locals and no member of the sheet.
    const std::function<void()> submitted = m_in.onSubmitted;
    const QString message = QStringLiteral("Fee payment request of ") + fees::feeCurrency(parsed->value)
                            + QStringLiteral(" submitted! Admin will verify and deduct from fee structure.");
    m_handle.close();
    // The callback is optional. It runs after the sheet has closed and before the message appears.
    if (submitted)
        submitted();
    AppFeedback::showMessage(message, MessageKind::success);
}

} // namespace qb
