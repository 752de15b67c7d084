/*
 * Shows the school's payment options as cards in a sheet, with a preview, a delete question and an
 * add or edit form opened over it. The sheet's LoadingPage fetches the list and hands it to
 * show(), which rebuilds the cards. A delete or save that succeeds ends in refresh(), which loads
 * the list again and tells the opener through its callback. The form keeps its values in an
 * OptionForm, and checkOptionSave passes or refuses them before a request is made. Deleting,
 * picking an image and saving are coroutines, so each checks that its widget still exists before
 * using it after a wait.
 */
#include "screens/fees/payment_options_sheet.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/fees/form_dialog_frame.h"
#include "screens/fees/pay_fee_rules.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/field_checks.h"
#include "widgets/fitted_network_image.h"
#include "widgets/form_fields.h"
#include "widgets/list_top.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/qr_code_widget.h"
#include "widgets/save_routine.h"
#include "widgets/sheet_parts.h"
#include "widgets/server_state.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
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

constexpr char32_t kCardIcon = 0xE951;
constexpr double kMostOfTheWindow = 0.85;
constexpr int kThumb = 56;
// kThumb less the layout's margin of 2 on each side: 56 - 4 = 52.
constexpr int kThumbImage = 52;
constexpr int kPreviewImage = 220;
constexpr int kPreviewCode = 200;
constexpr int kCurrentImage = 100;
// Used both as the form's size hint and as the overlay's maximum width, so the two agree.
constexpr int kFormWidth = 420;

// Both parameters are taken by value, so they live in the coroutine's frame and stay valid while
// the request is under way, whatever happens to the sheet.
QCoro::Task<std::vector<Json>> loadOptions(std::shared_ptr<SchoolApiService> api, QString token)
{
    // Thrown inside a coroutine, this reaches whoever awaits the task, just as an error of the
    // request itself would. No request is made without a token.
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    co_return co_await api->getFeePaymentOptions(std::move(token));
}

QLabel *makeLabel(const QString &text, const TextStyle &style, const QString &objectName, QWidget *parent, bool secondary = false)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    setTextStyle(label, style);
    label->setWordWrap(true);
    if (secondary)
        setStyleProperty(label, "secondary", true);
    return label;
}

QToolButton *iconButton(const QString &objectName, const QString &feather, const QColor &colour, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    // The colour is drawn into the pixmap, so the icon keeps it until a new pixmap is set.
    button->setIcon(icons::pixmapByName(feather, colour, 20));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    setStyleProperty(button, "plain", true);
    return button;
}

// The QR image of an option in a box of side, or the placeholder icon when it has none.
QWidget *qrImageOrPlaceholder(const Json &option, int side, const QString &objectName, QWidget *parent)
{
    const QString url = fees::optionQrImageUrl(option);
    if (url.isEmpty()) {
        auto *placeholder = new QLabel(parent);
        placeholder->setObjectName(objectName + QStringLiteral("Placeholder"));
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setFixedSize(side, side);
        // The icon takes half the box: 26 in the card's box of 52.
        placeholder->setPixmap(icons::pixmapByName(QStringLiteral("grid"), Palette::secondaryText.pick(), side / 2));
        return placeholder;
    }
    auto *image = new FittedNetworkImage(AttachmentActions::resolveUrl(url), side, parent);
    image->setObjectName(objectName);
    return image;
}

// A frame that runs an action on a click (the card's thumbnail).
class ClickFrame : public QFrame
{
public:
    ClickFrame(std::function<void()> action, QWidget *parent) : QFrame(parent), m_action(std::move(action))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the widget that got the press, even when the pointer has left
        // it. The position test lets a user cancel by dragging off the thumbnail, as on a push
        // button.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_action)
            m_action();
    }

private:
    std::function<void()> m_action;
};

} // namespace

// ---- The sheet ---------------------------------------------------------------------------------

QCoro::Task<> PaymentOptionsSheet::open(AuthProvider &auth, std::shared_ptr<SchoolApiService> api, QWidget *owner,
                                        std::function<void()> onChanged)
{
    Navigator *navigator = Navigator::instance();
    // Without an overlay there is nowhere to show the sheet, so the task ends quietly before
    // anything is created.
    if (!navigator || !navigator->overlay())
        co_return;
    auto *sheet = new PaymentOptionsSheet(auth, std::move(api), owner, std::move(onChanged));
    const ModalHandle handle = navigator->overlay()->openSheet(
        sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("paymentOptionsScrim"), .maxWidth = 640});
    // The handle exists only once the overlay has taken the sheet, so it cannot be set in the
    // constructor.
    sheet->m_handle = handle;
    // The task lasts as long as the sheet is open. The sheet is not touched after this point, as
    // it may already be gone.
    co_await handle.result();
}

PaymentOptionsSheet::PaymentOptionsSheet(AuthProvider &auth, std::shared_ptr<SchoolApiService> api, QWidget *owner,
                                         std::function<void()> onChanged)
    : m_auth(&auth), m_api(std::move(api)), m_owner(owner), m_onChanged(std::move(onChanged))
{
    // The sheet keeps the address of auth and reads a token from it at each load, save or delete,
    // so auth has to outlive the sheet.
    setObjectName(QStringLiteral("paymentOptionsSheet"));
    // Tracks deletes by option id, so one option can be busy while the others still accept a
    // delete.
    m_deleting = new RowRoutine(this);
    m_deleting->setFailureText([](std::exception_ptr error) { return QStringLiteral("Failed to delete: ") + describeException(error); });
    // Read once: the colours picked here stay as they were when the sheet was built, while
    // buildCard() reads the theme again for every new card.
    const bool dark = ThemeProvider::isDark();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 20);
    column->setSpacing(14);

    // The header.
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *icon = new QLabel(this);
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(icons::pixmapByName(QStringLiteral("credit-card"), Palette::brand.pick(dark), 22));
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(cssColor(Palette::iconSquare.pick(dark))).arg(Corner::field));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(makeLabel(QStringLiteral("School Payment Options"), Type::sheetTitle, QStringLiteral("paymentOptionsTitle"), this));
    titles->addWidget(makeLabel(QStringLiteral("Manage UPI IDs and QR codes for fee payments"), Type::small,
                                QStringLiteral("paymentOptionsSubtitle"), this, true));
    header->addLayout(titles, 1);
    QToolButton *close = makeSheetCloseButton(this, QStringLiteral("paymentOptionsClose"));
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    // The body: progress, failure, the empty panel or the cards.
    m_page = new LoadingPage(this);
    m_page->setObjectName(QStringLiteral("paymentOptionsPage"));
    auto *spinner = new QWidget;
    auto *centre = new QVBoxLayout(spinner);
    centre->addStretch(1);
    centre->addWidget(new ProgressRing(32, 4, QColor(), spinner), 0, Qt::AlignHCenter);
    centre->addStretch(1);
    spinner->setMinimumHeight(160);
    m_page->setPlaceholder(spinner);
    // The error text and the retry function passed in are left unused. The panel shows fixed
    // wording, and its retry goes through refresh(), so it also runs the opener's callback.
    m_page->setFailurePanel([this](const QString &, std::function<void()>) -> QWidget * {
        auto *panel = new ServerState(QStringLiteral("Unable to load payment options"), QStringLiteral("Please try again."), kCardIcon,
                                      [this] { refresh(); });
        panel->setObjectName(QStringLiteral("paymentOptionsFailure"));
        return panel;
    });
    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("paymentOptionsEmpty"));
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(10);
    auto *emptyIcon = new QLabel(empty);
    emptyIcon->setPixmap(icons::pixmapByName(QStringLiteral("credit-card"), Palette::secondaryText.pick(dark), 44));
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(emptyIcon);
    auto *emptyTitle = makeLabel(QStringLiteral("No Payment Options Added"), Type::panelTitle, QStringLiteral("paymentOptionsEmptyTitle"), empty);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyTitle);
    auto *emptyText = makeLabel(QStringLiteral("Add your school UPI ID or QR code image so students and parents can pay fees online."),
                                Type::small, QStringLiteral("paymentOptionsEmptyText"), empty, true);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyText);
    auto *emptyAdd = new QPushButton(QStringLiteral("Add Payment Option"), empty);
    emptyAdd->setObjectName(QStringLiteral("paymentOptionsEmptyAdd"));
    setButtonIcon(emptyAdd, QStringLiteral("plus"), Palette::onFill.pick(dark), 16);
    connect(emptyAdd, &QPushButton::clicked, this, [this] { launch(addOrEditOption(), QStringLiteral("add payment option")); });
    emptyColumn->addWidget(emptyAdd, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_page->setEmptyPanel(empty);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("paymentOptionsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("paymentOptionsList"));
    m_cards = new QVBoxLayout(m_list);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(10);
    // This stretch stays the last item of the layout. It pushes the cards to the top, and show()
    // relies on it when it clears and refills the list.
    m_cards->addStretch(1);
    scroll->setWidget(m_list);
    // QScrollArea::setWidget turns on the widget's background fill, so both calls must come after
    // it; otherwise the list would paint its own ground over the sheet's.
    scroll->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_page->setContent(scroll);
    // The token is read when a load runs, not when the sheet is built, so a later refresh uses the
    // one then in force. The second function fills the cards, and its result tells the page
    // whether there is anything to show.
    m_page->setLoad<std::vector<Json>>([this] { return loadOptions(m_api, m_auth->accessToken().value_or(QString())); },
                                       [this](std::vector<Json> &options) { return show(options); });
    column->addWidget(m_page, 1);
    // sizeHint() depends on the page's state, and the parent layout asks for a new hint only after
    // updateGeometry().
    connect(m_page, &LoadingPage::stateChanged, this, [this] { updateGeometry(); }); // the sheet grows with its cards

    // The footer.
    auto *add = new QPushButton(QStringLiteral("Add New Payment Option"), this);
    add->setObjectName(QStringLiteral("paymentOptionsAdd"));
    add->setMinimumHeight(46);
    setButtonIcon(add, QStringLiteral("plus"), Palette::onFill.pick(dark), 18);
    connect(add, &QPushButton::clicked, this, [this] { launch(addOrEditOption(), QStringLiteral("add payment option")); });
    column->addWidget(add);
    // The first load comes last, when the panels, the load functions and the stateChanged
    // connection are all in place. It calls load() and not refresh(), so opening the sheet does
    // not report a change to the opener.
    m_page->load();
}

PaymentOptionsSheet::~PaymentOptionsSheet() = default;

QSize PaymentOptionsSheet::sizeHint() const
{
    // As tall as the cards need (the header, the footer and room for a panel at least), up to
    // most of the window.
    constexpr int kFrame = 190;
    constexpr int kLeast = 420;
    // Stands as the upper limit only when there is no navigator to ask for its height.
    int most = 720;
    if (Navigator *navigator = Navigator::instance())
        most = int(navigator->height() * kMostOfTheWindow);
    // The list's own height counts only while cards are shown; 190 is added for what surrounds it.
    // Progress, failure and the empty panel ask for 420.
    const int wanted = m_page->state() == LoadingPage::State::content ? kFrame + m_list->sizeHint().height() : kLeast;
    // The upper limit is applied last and so wins over the least height. With a navigator 1000
    // high the limit is 850: a list of 500 gives 190 + 500 = 690, and one of 900 is cut to 850 and
    // scrolls. At a height of 400 the limit is 340, below the usual least of 420.
    return {QWidget::sizeHint().width(), std::min(most, std::max(kLeast, wanted))};
}

QList<QWidget *> PaymentOptionsSheet::cards() const
{
    // Looks at direct children of the list only. A card dropped by show() remains a child until
    // its deferred deletion has run, so it can still turn up here until then.
    return m_list->findChildren<QWidget *>(QStringLiteral("optionCard"), Qt::FindDirectChildrenOnly);
}

// Starts the reload and runs the opener's callback straight away, without waiting for the page's
// loadFinished. The callback belongs to the owner, so it is skipped when m_owner is null.
void PaymentOptionsSheet::refresh()
{
    m_page->load();
    if (m_owner && m_onChanged)
        m_onChanged();
}

// Replaces all cards with those of a fresh load and returns false for an empty list. The JSON is
// moved out of the page's vector, so the caller must not read that again.
bool PaymentOptionsSheet::show(std::vector<Json> &options)
{
    m_options = std::move(options);
    // Stops at one item, the trailing stretch, which has to survive each reload.
    while (m_cards->count() > 1) {
        QLayoutItem *item = m_cards->takeAt(0);
        // takeAt() hands over only the layout item; the card is still a child of the list and must
        // be deleted separately. deleteLater() waits for the event loop, so a card is not
        // destroyed while it is handling one of its own events.
        if (QWidget *card = item->widget())
            card->deleteLater();
        delete item;
    }
    int at = 0;
    // Inserting by position keeps the server's order and the stretch at the end: three options
    // take places 0, 1 and 2, and the stretch moves to 3.
    for (const Json &option : m_options)
        m_cards->insertWidget(at++, buildCard(option, m_list));
    return !m_options.empty();
}

// Builds one card from scratch. Its handlers capture the option by value, so they do not depend on
// m_options, which the next load replaces.
QWidget *PaymentOptionsSheet::buildCard(const Json &option, QWidget *parent)
{
    const bool dark = ThemeProvider::isDark();
    const bool active = fees::isOptionActive(option);
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("optionCard"));
    card->setProperty("optionId", json::text(json::find(option, "id")));
    card->setProperty("active", active);
    // The "#optionCard" selector keeps the border on the card itself. A bare rule would also apply
    // to the labels and frames inside it.
    card->setStyleSheet(QStringLiteral("QFrame#optionCard { background: %1; border: %2; border-radius: %3px; }")
                            .arg(cssColor(Palette::card.pick(dark)),
                                 cssBorder(active ? Palette::outline.pick(dark) : Palette::secondaryText.pick(dark)))
                            .arg(Corner::card));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    // A click on the thumbnail does the same as the Preview button below.
    auto *thumb = new ClickFrame([this, option] { previewQr(option); }, card);
    thumb->setObjectName(QStringLiteral("optionThumb"));
    thumb->setFixedSize(kThumb, kThumb);
    thumb->setStyleSheet(QStringLiteral("QFrame#optionThumb { background: %1; border-radius: %2px; }")
                             .arg(cssColor(Palette::fieldFill.pick(dark)))
                             .arg(Corner::chip));
    auto *thumbLayout = new QVBoxLayout(thumb);
    thumbLayout->setContentsMargins(2, 2, 2, 2);
    thumbLayout->addWidget(qrImageOrPlaceholder(option, kThumbImage, QStringLiteral("optionThumbImage"), thumb), 0, Qt::AlignCenter);
    row->addWidget(thumb, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(makeLabel(fees::optionCardTitle(option), Type::bodyStrong, QStringLiteral("optionTitle"), card), 1);
    if (!active) {
        auto *tag = new QLabel(QStringLiteral("INACTIVE"), card);
        tag->setObjectName(QStringLiteral("optionInactive"));
        tag->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px; %4 %5")
                               .arg(cssColor(Palette::errorGround.pick(dark)), cssColor(Palette::error.pick(dark)))
                               .arg(Corner::chip)
                               .arg(cssFont(Type::badgeSmall), cssPadding(Inset::tag)));
        titleRow->addWidget(tag, 0, Qt::AlignTop);
    }
    texts->addLayout(titleRow);
    const QString upi = fees::optionUpiId(option);
    // An option with only a QR image has no UPI id, and its card leaves this line out.
    if (!upi.isEmpty())
        texts->addWidget(makeLabel(QStringLiteral("UPI: ") + upi, Type::small, QStringLiteral("optionUpi"), card, true));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    auto *preview = new QPushButton(QStringLiteral("Preview"), card);
    preview->setObjectName(QStringLiteral("optionPreview"));
    setStyleProperty(preview, "variant", QStringLiteral("text"));
    setButtonIcon(preview, QStringLiteral("eye"), Palette::brand.pick(dark), 16);
    connect(preview, &QPushButton::clicked, this, [this, option] { previewQr(option); });
    buttons->addWidget(preview);
    buttons->addStretch(1);
    QToolButton *edit = iconButton(QStringLiteral("optionEdit"), QStringLiteral("edit-2"), Palette::brand.pick(dark),
                                   QStringLiteral("Edit Option"), card);
    // Passing the option is what makes this an edit; the two add buttons call the same coroutine
    // without one.
    connect(edit, &QToolButton::clicked, this, [this, option] { launch(addOrEditOption(option), QStringLiteral("edit payment option")); });
    buttons->addWidget(edit);
    QToolButton *remove = iconButton(QStringLiteral("optionDelete"), QStringLiteral("trash-2"), Palette::error.pick(dark),
                                     QStringLiteral("Delete Option"), card);
    connect(remove, &QToolButton::clicked, this, [this, option] { launch(deleteOption(option), QStringLiteral("delete payment option")); });
    buttons->addWidget(remove);
    texts->addLayout(buttons);
    row->addLayout(texts, 1);
    return card;
}

// Opens the preview and returns at once. Nothing in the dialog refers back to the sheet, so it
// works on its own copies of the option's texts.
void PaymentOptionsSheet::previewQr(const Json &option)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !navigator->overlay())
        return;
    const bool dark = ThemeProvider::isDark();
    // Created only after the overlay check, so no widget without a parent is left behind on an
    // early return.
    auto *dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("optionPreviewDialog"));
    // Gives 220 + 100 = 320, which stays under the overlay's maximum of 360 set below.
    dialog->setMinimumWidth(kPreviewImage + 100);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);
    auto *title = makeLabel(fees::optionPreviewTitle(option), Type::dialogTitle, QStringLiteral("optionPreviewTitle"), dialog);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    const QString upi = fees::optionUpiId(option);
    // A stored image comes first, then a code drawn from the UPI link, then a line of text. The
    // link is empty for a missing or ill-formed id, so such an option ends at the text.
    if (!fees::optionQrImageUrl(option).isEmpty()) {
        column->addWidget(qrImageOrPlaceholder(option, kPreviewImage, QStringLiteral("optionPreviewImage"), dialog), 0, Qt::AlignHCenter);
    } else if (const QString link = fees::optionPreviewLink(option); !link.isEmpty()) {
        auto *code = new QrCodeWidget(link, kPreviewCode, dialog);
        code->setObjectName(QStringLiteral("optionPreviewCode"));
        column->addWidget(code, 0, Qt::AlignHCenter);
    } else {
        auto *none = makeLabel(QStringLiteral("No QR Code available"), Type::body, QStringLiteral("optionPreviewNone"), dialog, true);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
    }
    // Independent of the choice above: an ill-formed id gets no code but can still be read and
    // copied here.
    if (!upi.isEmpty()) {
        auto *copyRow = new QFrame(dialog);
        copyRow->setObjectName(QStringLiteral("optionPreviewUpi"));
        copyRow->setStyleSheet(QStringLiteral("QFrame#optionPreviewUpi { background: %1; border-radius: %2px; }")
                                   .arg(cssColor(Palette::fieldFill.pick(dark)))
                                   .arg(Corner::field));
        auto *line = new QHBoxLayout(copyRow);
        line->setContentsMargins(12, 6, 6, 6);
        line->addWidget(makeLabel(upi, Type::bodyStrong, QStringLiteral("optionPreviewUpiText"), copyRow), 1);
        QToolButton *copy = iconButton(QStringLiteral("optionPreviewCopy"), QStringLiteral("copy"), Palette::brand.pick(dark),
                                       QStringLiteral("Copy UPI ID"), copyRow);
        // The row is the context object, so the connection ends with it, and the lambda holds its
        // own copy of the id.
        connect(copy, &QToolButton::clicked, copyRow, [upi] {
            QGuiApplication::clipboard()->setText(upi);
            AppFeedback::showMessage(QStringLiteral("UPI ID copied!"), MessageKind::success);
        });
        line->addWidget(copy);
        column->addWidget(copyRow);
    }
    auto *close = new QPushButton(QStringLiteral("Close Preview"), dialog);
    close->setObjectName(QStringLiteral("optionPreviewClose"));
    column->addWidget(close);
    const ModalHandle handle =
        navigator->overlay()->openDialog(dialog, ModalOptions{.objectName = QStringLiteral("optionPreviewScrim"), .maxWidth = 360});
    // Connected after opening because the handle comes from openDialog(); the lambda keeps a copy
    // of it.
    connect(close, &QPushButton::clicked, dialog, [handle] { handle.close(); });
}

// Asks, deletes and reloads. The option is taken by value because the card it came from may be
// replaced while this waits. deleteFinished is emitted on each way out except when the sheet
// itself has gone.
QCoro::Task<> PaymentOptionsSheet::deleteOption(Json option)
{
    const QString token = m_auth->accessToken().value_or(QString());
    const std::optional<qint64> id = fees::optionId(option);
    // A second press on the same option does nothing while its delete is under way. A missing
    // token or an id that is not a whole number also ends here, before any question is asked.
    if (token.isEmpty() || !id || m_deleting->isBusy(*id)) {
        emit deleteFinished();
        co_return;
    }
    // The sheet can be closed while the question or the request is open, so it is watched from
    // before the wait.
    QPointer<PaymentOptionsSheet> self(this);
    const Confirmation question{.title = QStringLiteral("Delete Payment Option?"),
                                .text = fees::optionDeleteQuestion(option),
                                .destructive = true};
    // The question is part of the work given to runFor(), not a step before it. Both lambdas copy
    // what they need and leave out the sheet, so the request can finish without it.
    const auto work = [api = m_api, token, id = *id, question] {
        return confirmThen(question, [api, token, id] { return api->deleteFeePaymentOption(token, id); });
    };
    const std::optional<bool> deleted = co_await m_deleting->runFor(*id, work);
    // Must come before any member or signal is used, since those belong to the sheet.
    if (!self)
        co_return;
    // An empty result and a false one are treated alike: no success message and no reload.
    if (deleted && *deleted) {
        AppFeedback::showMessage(QStringLiteral("Payment option deleted successfully."), MessageKind::success);
        refresh();
    }
    emit deleteFinished();
}

// Opens the form empty or filled from an option, and lasts until it is closed. The result is not
// read here, because the form itself refreshes the sheet after a save.
QCoro::Task<> PaymentOptionsSheet::addOrEditOption(std::optional<Json> existing)
{
    if (m_auth->accessToken().value_or(QString()).isEmpty())
        co_return;
    Navigator *navigator = Navigator::instance();
    if (!navigator || !navigator->overlay())
        co_return;
    fees::OptionForm form = existing ? fees::OptionForm::edit(*existing) : fees::OptionForm::add();
    auto *dialog = new PaymentOptionForm(*m_auth, m_api, this, std::move(form));
    const ModalHandle handle = navigator->overlay()->openDialog(
        dialog, ModalOptions{.dismissible = true, .objectName = QStringLiteral("optionFormScrim"), .maxWidth = kFormWidth});
    // The form's Cancel button and its save close the dialog through this handle, so it is set
    // before the user can act.
    dialog->m_handle = handle;
    // Focus is given only once the dialog is inside the overlay's window.
    dialog->m_title->setFocus();
    co_await handle.result();
}

// ---- The form ----------------------------------------------------------------------------------

PaymentOptionForm::PaymentOptionForm(AuthProvider &auth, std::shared_ptr<SchoolApiService> api, PaymentOptionsSheet *sheet,
                                     fees::OptionForm form)
    : m_auth(&auth), m_api(std::move(api)), m_sheet(sheet), m_form(std::move(form))
{
    setObjectName(QStringLiteral("optionForm"));
    const bool dark = ThemeProvider::isDark();
    const FormDialogFrame frame = FormDialogFrame::build(
        this, m_form.editing ? QStringLiteral("Edit Payment Option") : QStringLiteral("Add Payment Option"), QStringLiteral("optionForm"),
        m_form.editing ? QStringLiteral("Update") : QStringLiteral("Save"), QStringLiteral("optionFormSave"), 120);
    QWidget *body = frame.body;
    QVBoxLayout *column = frame.column;
    m_title = new QLineEdit(m_form.title, body);
    m_title->setObjectName(QStringLiteral("optionTitleField"));
    m_title->setPlaceholderText(QStringLiteral("e.g. School Fee Bank Account / UPI"));
    // textEdited fires for the user's typing and not for setText(), so filling a field from code
    // does not pass through here. save() reads both fields again for that reason.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString &text) { m_form.title = text; });
    addLabelledField(column, body, QStringLiteral("Title *"), m_title);
    column->addSpacing(6);
    m_upi = new QLineEdit(m_form.upiId, body);
    m_upi->setObjectName(QStringLiteral("optionUpiField"));
    m_upi->setPlaceholderText(QStringLiteral("e.g. schoolname@okaxis or 9876543210@ybl"));
    connect(m_upi, &QLineEdit::textEdited, this, [this](const QString &text) { m_form.upiId = text; });
    addLabelledField(column, body, QStringLiteral("UPI ID (Optional)"), m_upi);
    column->addSpacing(6);

    // This block is made even without a stored image, so that showForm() has a widget to hide;
    // only the picture inside depends on the URL.
    m_current = new QWidget(body);
    m_current->setObjectName(QStringLiteral("optionCurrentQr"));
    auto *currentColumn = new QVBoxLayout(m_current);
    currentColumn->setContentsMargins(0, 0, 0, 0);
    currentColumn->setSpacing(6);
    currentColumn->addWidget(makeLabel(QStringLiteral("Current QR Code:"), Type::caption, QStringLiteral("optionCurrentQrCaption"), m_current, true));
    if (!m_form.currentQrUrl.isEmpty()) {
        auto *image = new FittedNetworkImage(AttachmentActions::resolveUrl(m_form.currentQrUrl), kCurrentImage, m_current);
        image->setObjectName(QStringLiteral("optionCurrentQrImage"));
        currentColumn->addWidget(image, 0, Qt::AlignLeft);
    }
    column->addWidget(m_current);

    m_image = new QPushButton(body);
    m_image->setObjectName(QStringLiteral("optionImageButton"));
    setStyleProperty(m_image, "variant", QStringLiteral("outlined"));
    setButtonIcon(m_image, QStringLiteral("upload"), Palette::brand.pick(dark), 16);
    // A new pick is refused during a save, as the request already carries the file chosen before.
    connect(m_image, &QPushButton::clicked, this, [this] {
        if (!isSaving())
            launch(pickImage(), QStringLiteral("payment option image"));
    });
    column->addWidget(m_image);

    // The switch exists for an edit only: the create call in save() takes no active value.
    if (m_form.editing) {
        column->addSpacing(6);
        m_active = new QCheckBox(QStringLiteral("Active for Students"), body);
        m_active->setObjectName(QStringLiteral("optionActive"));
        m_active->setProperty("switch", true);
        m_active->setChecked(m_form.active);
        connect(m_active, &QCheckBox::toggled, this, [this](bool on) { m_form.active = on; });
        column->addWidget(m_active, 0, Qt::AlignLeft);
        column->addWidget(makeLabel(QStringLiteral("Allow students to pay with this option"), Type::footnote,
                                    QStringLiteral("optionActiveLine"), body, true));
    }
    frame.fitBody(440);
    m_cancel = frame.cancel;
    // The dialog stays open while a save is running, so that its outcome can be shown in it.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!isSaving())
            m_handle.close();
    });
    m_save = frame.save;
    connect(m_save, &QPushButton::clicked, this, [this] { launch(save(), QStringLiteral("save payment option")); });
    m_saving = new SaveRoutine(this);
    m_saving->lock({m_cancel, m_image, m_title, m_upi, m_active});
    m_saving->setButton(m_save);
    m_saving->setFailureText([](std::exception_ptr error) { return QStringLiteral("Failed: ") + describeException(error); });
    // Needs m_current and m_image, so it runs after both have been built.
    showForm();
}

bool PaymentOptionForm::isSaving() const
{
    // The buttons are connected before m_saving is created, so the null test makes this answer
    // false until then.
    return m_saving && m_saving->isRunning();
}

QSize PaymentOptionForm::sizeHint() const
{
    // The width is fixed, so a long title or file name does not widen the dialog; only the height
    // follows the contents.
    return {kFormWidth, QWidget::sizeHint().height()};
}

// Brings the current image and the button's text in line with m_form. Call it after each change to
// the chosen file: a pick hides the stored image and puts the file's name on the button.
void PaymentOptionForm::showForm()
{
    m_current->setVisible(m_form.showsCurrentImage());
    m_image->setText(m_form.imageButtonText());
}

QCoro::Task<> PaymentOptionForm::pickImage()
{
    QPointer<PaymentOptionForm> self(this);
    PickFilesOptions options;
    options.type = PickFileType::custom;
    options.dialogTitle = QStringLiteral("Choose QR Code Image");
    options.allowedExtensions = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")};
    const std::optional<QList<PickedFile>> picked = co_await AuthProvider::pickFilesSafe(options);
    // The order matters: isSaving() reads a member, so the form's existence is tested first. A
    // cancelled dialog or a file without a path leaves an earlier choice as it was.
    if (!self || isSaving() || !picked || picked->isEmpty() || picked->first().path.isEmpty())
        co_return;
    m_form.filePath = picked->first().path;
    // Falls back to the last part of the path when the picker gives no name: "/home/office/qr.png"
    // becomes "qr.png".
    m_form.fileName = picked->first().name.isEmpty() ? QFileInfo(m_form.filePath).fileName() : picked->first().name;
    showForm();
}

// Checks the form, sends the create or update, then closes the dialog and refreshes the sheet. A
// refusal or a failed request leaves the form open with its values.
QCoro::Task<> PaymentOptionForm::save()
{
    // Guards against a second click, which would otherwise send the same option twice.
    if (isSaving())
        co_return;
    m_form.title = m_title->text();
    m_form.upiId = m_upi->text();
    const fees::OptionSaveCheck check = fees::checkOptionSave(m_form);
    if (!check.save) {
        AppFeedback::showMessage(check.refusal, MessageKind::refusal);
        // A missing or ill-formed UPI ID names its field; an option gone from the list names none.
        if (check.refusal.contains(QLatin1String("UPI ID")))
            showRefusedField(m_upi);
        // Sent for a refusal too, so a listener hears about each attempt that gets as far as the
        // checks while the form stays open.
        emit saveFinished();
        co_return;
    }
    const fees::OptionSave save = *check.save;
    auto alive = guard(this);
    // The sheet, handle and service are copied into locals because the form may be destroyed
    // during the request, and its members with it.
    QPointer<PaymentOptionsSheet> sheet = m_sheet;
    const ModalHandle handle = m_handle;
    const std::shared_ptr<SchoolApiService> api = m_api;
    const QString token = m_auth->accessToken().value_or(QString());
    const auto work = [api, token, save] {
        // The argument lists differ: the update starts with the active flag and the id, neither of
        // which the create has. Title and UPI id come from the trimmed copy, not from the fields.
        return save.update ? api->updateFeePaymentOption(token, save.active, save.id, save.filePath, save.title, save.upiId)
                           : api->createFeePaymentOption(token, save.filePath, save.title, save.upiId);
    };
    const bool saved = co_await m_saving->run(work);
    // Covers a form that was destroyed and one that was closed but still exists.
    if (!alive || !handle.isOpen())
        co_return;
    emit saveFinished();
    if (!saved)
        co_return;
    // From here on only locals are used, since closing may take the form away.
    handle.close(true);
    if (!sheet)
        co_return;
    // A new option: the sheet's list shows its top when it comes back.
    if (!save.update)
        showTopAtNextReload(sheet->page(), &LoadingPage::loadFinished, qobject_cast<QAbstractScrollArea *>(sheet->page()->content()));
    // Comes after showTopAtNextReload(), which has to be listening for loadFinished before the
    // reload starts.
    sheet->refresh();
    AppFeedback::showMessage(save.update ? QStringLiteral("Payment option updated!") : QStringLiteral("Payment option added!"), MessageKind::success);
}

} // namespace qb
