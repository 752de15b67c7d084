/*
 * Shows a student's birthday card on a page that loads it, paints it into a widget, and turns the
 * same content into a PNG to save or share. The constructor starts the load; a card that arrives
 * as an object goes to showCard, which builds the page around a BirthdayCardView and starts the
 * logo fetch. Download and share both run through saveCard and captureCard, which read the content
 * back from the view, so a view must exist first. The screen can be closed while a coroutine
 * waits, so those that go on to use it hold a QPointer and test it afterwards.
 */
#include "screens/documents/birthday_card_screen.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "platform/platform.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/card_shadow.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/top_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace qb {

namespace {

// Both platform calls, sharing and the tune, go over this channel and are told apart by their
// method name.
const QString kChannel = QStringLiteral("tavenmoor/share");
const QString kTune = QStringLiteral("assets/corvelk-happy-birthday-254480.mp3");
const QColor kShadow(0, 0, 0, 36); // black at 14 %
constexpr QRgb kWarmGround = 0xFFFFFBEB; // the page's ground in light mode
constexpr qreal kShadowBlur = 24;
// Moves the shadow down, so that it shows in the strip heightFor adds below the card.
constexpr qreal kShadowDrop = 12;

// Icon, title and message in a centred column (the failure and "No birthday today").
QWidget *stateMessage(const QString &icon, const QString &title, const QString &message)
{
    // The colours are written into the labels' styles here, so a panel keeps the mode it was built
    // in.
    const bool dark = ThemeProvider::isDark();
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("birthdayStateMessage"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(0);
    // This stretch and the one at the end share the spare height, which holds the group in the
    // vertical middle.
    column->addStretch(1);
    auto *glyph = new QLabel(panel);
    glyph->setPixmap(icons::pixmapByName(icon, Palette::brand.pick(false), 42));
    glyph->setAlignment(Qt::AlignCenter);
    column->addWidget(glyph);
    column->addSpacing(14);
    auto *heading = new QLabel(title, panel);
    heading->setObjectName(QStringLiteral("birthdayStateTitle"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    heading->setStyleSheet(QStringLiteral("%1 color: %2;").arg(cssFont(Type::titleHeavy), cssColor(Palette::primaryText.pick(dark))));
    column->addWidget(heading);
    column->addSpacing(8);
    auto *text = new QLabel(message, panel);
    text->setObjectName(QStringLiteral("birthdayStateText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(Palette::secondaryText.pick(dark))));
    column->addWidget(text);
    column->addStretch(1);
    return panel;
}

// The alignment keeps the ring at its own size in the middle; without it the layout would give it
// the whole cell.
QWidget *centredRing()
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->addWidget(new ProgressRing(36, 4), 0, Qt::AlignCenter);
    return holder;
}

// A failure's toast.
void toast(const QString &text)
{
    AppFeedback::showMessage(text, MessageKind::failure);
}

} // namespace

// ==== The card's widget =======================================================================

BirthdayCardView::BirthdayCardView(documents::BirthdayCardContent content, QWidget *parent)
    : QWidget(parent), m_content(std::move(content))
{
    setObjectName(QStringLiteral("birthdayCardView"));
    // The height follows the width (a narrow window makes the card narrower and taller); it is
    // set on every resize rather than asked of the scroll area's layouts.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // A first height for the full 360 units, so the layout has a size to work with before the
    // first resize event corrects it for the real width.
    setFixedHeight(heightFor(int(documents::kBirthdayCardWidth)));
}

// Changes the content that painting and captures both read. A repaint is enough to show it,
// because paintEvent lays the card out afresh.
void BirthdayCardView::setLogo(const QImage &logo)
{
    m_content.logo = logo;
    update();
}

qreal BirthdayCardView::cardWidth() const
{
    // A widget 500 wide gives 360, one 300 wide gives 300. The explicit qreal is needed because
    // width() is an int and std::min wants one type.
    return std::min<qreal>(documents::kBirthdayCardWidth, width());
}

// Lays the card out just to measure it and rounds up, so that no fraction is cut off: a layout
// 540.2 high gives ceil(556.2) = 557.
int BirthdayCardView::heightFor(int width) const
{
    const documents::ItemGroup layout = layoutBirthdayCard(m_content, std::min<qreal>(documents::kBirthdayCardWidth, width));
    return int(std::ceil(layout.height + 16));
}

QSize BirthdayCardView::sizeHint() const
{
    return {int(documents::kBirthdayCardWidth), heightFor(int(documents::kBirthdayCardWidth))};
}

void BirthdayCardView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int wanted = heightFor(width());
    // setFixedHeight brings another resize event; that one finds the same width and so the same
    // height, and the comparison ends the chain.
    if (wanted != height())
        setFixedHeight(wanted);
}

void BirthdayCardView::paintEvent(QPaintEvent *)
{
    const documents::ItemGroup layout = cardLayout();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Centres the card: a widget 500 wide with a card of 360 gives an offset of 70, and a card as
    // wide as the widget gives 0.
    painter.translate((width() - layout.width) / 2, 0);
    // Painted before the card, which then covers the shadow's middle.
    paintBoxShadow(painter, QRectF(0, 0, layout.width, layout.height), 24, kShadow, kShadowBlur, QPointF(0, kShadowDrop));
    documents::paintBirthdayCard(painter, layout);
}

// ==== The screen ==============================================================================

BirthdayCardScreen::BirthdayCardScreen(AuthProvider &auth, std::optional<Json> card, const QVariant &arguments,
                                       QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api()), m_given(std::move(card)),
      m_renderer([](const documents::BirthdayCardContent &content, qreal ratio, qreal width) {
          return documents::renderBirthdayCard(content, ratio, width);
      })
{
    setObjectName(QStringLiteral("birthdayCardScreen"));
    // With a given card the arguments do not matter, because loadCard returns before it uses the
    // id.
    if (!m_given)
        m_studentId = studentIdFrom(arguments);
    // The warm ground in light mode; in dark mode the theme's page (the state messages' light
    // titles need a dark ground).
    setAttribute(Qt::WA_StyledBackground);
    const QColor ground = ThemeProvider::isDark() ? Palette::pageBackground.pick() : QColor::fromRgba(kWarmGround);
    // The rule names this object, so the ground does not spread to the child widgets; it must
    // match the object name set above.
    setStyleSheet(QStringLiteral("#birthdayCardScreen { background: %1; }").arg(cssColor(ground)));

    auto *bar = new TopBar(QStringLiteral("Birthday Card"), true, {}, this);
    popOnBack(bar, this);
    m_page = new LoadingPage(this);
    m_page->setObjectName(QStringLiteral("birthdayCardPage"));
    m_page->setPlaceholder(centredRing());
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("birthdayCardContent"));
    // Left empty here; showCard reaches this layout through content() and fills it.
    new QVBoxLayout(content);
    content->layout()->setContentsMargins(0, 0, 0, 0);
    m_page->setContent(content);
    m_page->setEmptyPanel(stateMessage(QStringLiteral("gift"), QStringLiteral("No birthday today"),
                                       QStringLiteral("Birthday cards will appear here on the student birthday.")));
    // No retry: a failed load stays until the screen is opened again.
    m_page->setFailurePanel([](const QString &failure, std::function<void()>) -> QWidget * {
        return stateMessage(QStringLiteral("alert-circle"), QStringLiteral("Unable to load birthday card"), failure);
    });
    // The template argument names the type that passes from loadCard to showCard, whose false
    // answer stands for a day without a card.
    m_page->setLoad<std::optional<Json>>([this] { return loadCard(m_studentId); },
                                         [this](std::optional<Json> &card) { return showCard(card); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(m_page, 1);
    // Comes last, once the panels, callbacks and layout are in place, because a given card makes
    // loadCard finish without any wait.
    m_page->load();
}

BirthdayCardScreen::~BirthdayCardScreen() = default;

QString BirthdayCardScreen::studentIdFrom(const QVariant &arguments)
{
    if (arguments.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariant id = arguments.toMap().value(QStringLiteral("student_id"));
    // A missing key yields an invalid variant and so an empty id; a number becomes text, 42 giving
    // "42".
    return id.isValid() && !id.isNull() ? id.toString() : QString();
}

// The id is taken by value, so the coroutine owns it for as long as it waits.
QCoro::Task<std::optional<Json>> BirthdayCardScreen::loadCard(QString studentId)
{
    if (m_given)
        co_return m_given;
    const std::optional<QString> token = m_auth->accessToken();
    // Without a token no request is made, and the exception ends the load as a failure.
    if (!token || token->isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    // This copy of the shared pointer keeps the service alive until the reply, even when the
    // screen is gone by then.
    auto api = m_api;
    co_return co_await api->getTodayBirthdayCard(*token, studentId);
}

bool BirthdayCardScreen::showCard(std::optional<Json> &card)
{
    // JSON that is no object, such as null or an array, counts as no card too.
    if (!card || !card->is_object())
        return false;
    QLayout *layout = m_page->content()->layout();
    // takeAt hands over the item but leaves its widget, so both are deleted. Emptying the layout
    // first lets a repeated call replace the page instead of adding a second card below it.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout->addWidget(cardPage(*card));
    // Must follow cardPage, which sets m_view: fetchLogo returns at once when there is no view.
    // The card shows its placeholder meanwhile.
    launch(fetchLogo(), QStringLiteral("birthday card logo"));
    return true;
}

QWidget *BirthdayCardScreen::cardPage(const Json &card)
{
    const std::optional<AppUser> &user = m_auth->user();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("birthdayCardScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A narrow window makes the card narrower, so there is nothing to scroll sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("birthdayCardBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    auto *holder = new QHBoxLayout;
    // The theme is read into the content here, so the card stays in the mode it was built in.
    m_view = new BirthdayCardView(
        documents::birthdayCardContent(card, user ? &*user : nullptr, ThemeProvider::isDark()), body);
    holder->addWidget(m_view);
    column->addLayout(holder);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *download = new QPushButton(QStringLiteral("Download"), body);
    download->setObjectName(QStringLiteral("birthdayDownload"));
    download->setMinimumWidth(0);
    download->setProperty("variant", QStringLiteral("outlined"));
    download->setIcon(icons::pixmapByName(QStringLiteral("download"), Palette::brand.pick(), 18));
    auto *shareButton = new QPushButton(QStringLiteral("Share"), body);
    shareButton->setObjectName(QStringLiteral("birthdayShare"));
    shareButton->setIcon(icons::pixmapByName(QStringLiteral("share-2"), Palette::onFill.pick(), 18));
    buttons->addWidget(download, 1);
    buttons->addWidget(shareButton, 1);
    column->addLayout(buttons);
    column->addStretch(1);
    scroll->setWidget(body);
    // setWidget turns the body's filling on; the screen's warm ground shows around the card.
    body->setAutoFillBackground(false);
    // The lambdas hold their own copy of the card, since the reference does not outlive the call.
    // The local button hides the method of the same name, hence "this->download".
    connect(download, &QPushButton::clicked, this, [this, card] { launch(this->download(card), QStringLiteral("birthday card download")); });
    connect(shareButton, &QPushButton::clicked, this, [this, card] { launch(share(card), QStringLiteral("birthday card share")); });
    return scroll;
}

QCoro::Task<> BirthdayCardScreen::fetchLogo()
{
    QPointer<BirthdayCardScreen> alive(this);
    // m_logo gets its value at the end of a fetch, so a call made while another fetch is running
    // starts its own.
    if (m_logo || !m_view)
        co_return;
    const QString url = m_view->content().logoUrl;
    std::optional<QImage> logo = co_await AttachmentActions::fetchImage(url, SchoolApiService::timeouts().requestMs);
    if (!alive)
        co_return;
    // A failure is stored as a null image, so m_logo has a value afterwards and later captures do
    // not wait for the logo again.
    m_logo = logo.value_or(QImage());
    if (m_view)
        m_view->setLogo(*m_logo);
}

// Renders the view's content rather than grabbing the widget, so the scroll position and the
// screen's pixel ratio have no part in the picture.
QCoro::Task<QByteArray> BirthdayCardScreen::captureCard()
{
    QPointer<BirthdayCardScreen> alive(this);
    if (!m_view)
        throw documents::BirthdayCardError(QStringLiteral("Birthday card is not ready yet"));
    // The logo is in the picture when it can be had within the deadline.
    if (!m_logo)
        co_await fetchLogo();
    // Tested again after the wait, with alive first, because m_view is itself a member of the
    // screen.
    if (!alive || !m_view)
        throw documents::BirthdayCardError(QStringLiteral("Birthday card is not ready yet"));
    const documents::BirthdayCardContent content = m_view->content();
    // Uses the width on screen so that the text breaks as it does there: 360 units at ratio 3 give
    // 1080 pixels, 300 give 900. A view with no width yet falls back to 360.
    co_return documents::encodeBirthdayCard(
        m_renderer(content, documents::kBirthdayCardRatio, m_view->cardWidth() > 0 ? m_view->cardWidth() : documents::kBirthdayCardWidth));
}

QCoro::Task<QString> BirthdayCardScreen::saveCard(Json card)
{
    const QByteArray bytes = co_await captureCard();
    // Nothing of the screen is used after the wait, so no test for it is needed here.
    co_return AttachmentActions::saveImageBytesToGallery(bytes, documents::birthdayCardFileName(card));
}

QCoro::Task<> BirthdayCardScreen::download(Json card)
{
    QPointer<BirthdayCardScreen> alive(this);
    try {
        const QString path = co_await saveCard(card);
        if (!alive)
            co_return;
        // Sent before the popup is awaited, so listeners need not wait for the popup's task.
        emit actionEnded();
        co_await AttachmentActions::showFileSavedPopup(this, path, documents::birthdayCardFileName(card),
                                                       QStringLiteral("Birthday Card Saved"));
    } catch (...) {
        if (alive) {
            toast(QStringLiteral("Unable to save card: ") + describeException(std::current_exception()));
            emit actionEnded();
        }
    }
}

QCoro::Task<> BirthdayCardScreen::share(Json card)
{
    QPointer<BirthdayCardScreen> alive(this);
    try {
        // The platform is given a path, not bytes, so sharing first writes the same file that a
        // download does.
        const QString path = co_await saveCard(card);
        QVariantMap arguments;
        arguments.insert(QStringLiteral("path"), path);
        arguments.insert(QStringLiteral("text"), documents::birthdayShareText(card));
        const QString method = QStringLiteral("shareImage");
        co_await platform::channels().invoke(kChannel, method, arguments);
        if (alive)
            emit actionEnded();
    } catch (...) {
        if (alive) {
            // One prefix serves each failure in this block, a capture or save as well as the
            // platform call; the described exception tells them apart.
            toast(QStringLiteral("Sharing is available on Android: ") + describeException(std::current_exception()));
            emit actionEnded();
        }
    }
}

// Uses no member of the screen, so it may run on after the screen has closed.
QCoro::Task<> BirthdayCardScreen::playBirthdayAudio()
{
    try {
        QVariantMap arguments;
        arguments.insert(QStringLiteral("asset"), kTune);
        const QString method = QStringLiteral("playAssetAudio");
        co_await platform::channels().invoke(kChannel, method, arguments);
    } catch (...) {
        // No tune on a platform without a handler.
    }
}

void BirthdayCardScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it comes back into view; the flag keeps the tune to the
    // first.
    if (m_tunePlayed)
        return;
    // Set before the timer is queued, so a second show event cannot queue another. The timer has
    // this screen as its context and is dropped with it.
    m_tunePlayed = true;
    // After the first frame has been drawn.
    QTimer::singleShot(0, this, [this] { launch(playBirthdayAudio(), QStringLiteral("birthday tune")); });
}

} // namespace qb
