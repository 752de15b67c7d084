#include "screens/home/notice_carousel.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "screens/home/dashboard_values.h"
#include "widgets/cover_image.h"
#include "widgets/network_image.h"
#include "widgets/progress_ring.h"
#include "widgets/form_fields.h"
#include "widgets/school_logo.h"
#include "widgets/sheet_parts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr quint32 kWelcomeBlue = Palette::brand.light;
constexpr quint32 kDotGrey = 0xFFCBD5E1;
constexpr int kDotsGap = 8;
constexpr int kDotHeight = 6;
constexpr int kDragThreshold = 40;
// The notice-board sheet opens at 60 % of the window's height and is dragged between 40 and 92 %.
constexpr SheetHeights kNoticeSheetHeights{0.6, 0.4, 0.92};

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

// ---- the cards ---------------------------------------------------------------------------------

// The pages and their dots, painted: the page shown fills the strip, the dots sit under it.
class NoticeCards : public QWidget
{
public:
    NoticeCards(NoticeCarousel *owner) : QWidget(owner), m_owner(owner)
    {
        setObjectName(QStringLiteral("noticeCards"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(NoticeCarousel::kStripHeight + kDotsGap + kDotHeight);
        m_dots = new QVariantAnimation(this);
        m_dots->setDuration(200);
        m_dots->setStartValue(0.0);
        m_dots->setEndValue(1.0);
        connect(m_dots, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        connect(&NetworkImageCache::instance(), &NetworkImageCache::loaded, this, qOverload<>(&QWidget::update));
    }

    void setNotices(const JsonList &notices)
    {
        m_pictures.clear();
        for (const Json &notice : notices) {
            const QString url = noticeImageUrl(notice);
            m_pictures << url;
            if (!url.isEmpty())
                NetworkImageCache::instance().load(QUrl(url));
        }
        m_page = 0;
        m_previous = 0;
        update();
    }

    int page() const { return m_page; }
    void setPage(int page)
    {
        page = std::clamp(page, 0, std::max(0, int(m_pictures.size()) - 1));
        if (page == m_page)
            return;
        m_previous = m_page;
        m_page = page;
        m_dots->stop();
        m_dots->start();
        update();
        emit m_owner->currentPageChanged(page);
    }

    // The card of the page shown and the dot of page i.
    QRect cardRect() const { return QRect(2, 0, width() - 4, NoticeCarousel::kStripHeight); }
    QRectF dotRect(int i) const
    {
        const qreal t = m_dots->state() == QAbstractAnimation::Running ? m_dots->currentValue().toReal() : 1.0;
        const auto widthOf = [&](int index) {
            const qreal now = index == m_page ? 18 : 6;
            const qreal before = index == m_previous ? 18 : 6;
            return before + (now - before) * t;
        };
        qreal total = 0;
        for (int k = 0; k < m_pictures.size(); ++k)
            total += widthOf(k) + (k ? 4 : 0);
        qreal x = (width() - total) / 2;
        for (int k = 0; k < i; ++k)
            x += widthOf(k) + 4;
        return QRectF(x, NoticeCarousel::kStripHeight + kDotsGap, widthOf(i), kDotHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_pictures.isEmpty())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Json &notice = m_owner->notices().at(size_t(m_page));
        const QRectF card = cardRect();
        const QString url = m_pictures.value(m_page);
        const std::optional<QImage> picture = url.isEmpty() ? std::nullopt : NetworkImageCache::instance().cached(QUrl(url));
        painter.save();
        paintRoundedCover(painter, card, Corner::panel, noticePageColor(m_page), picture.value_or(QImage()));
        QLinearGradient shade(card.topLeft(), card.bottomLeft());
        shade.setColorAt(0, withAlpha(Qt::black, 0.12));
        shade.setColorAt(1, withAlpha(Qt::black, 0.68));
        painter.fillRect(card, shade);

        // Title, message and the "Tap to view" pill at the bottom left.
        const QRectF text = card.adjusted(16, 0, -16, -14);
        const QFont pillFont = Type::caption.font();
        const int pillHeight = QFontMetrics(pillFont).height() + 6;
        const QFont titleFont = Type::cardTitle.font();
        const QFont messageFont = Type::small.font();
        const QFontMetrics titleMetrics(titleFont), messageMetrics(messageFont);
        qreal y = text.bottom() - pillHeight;
        const QString pill = QStringLiteral("Tap to view");
        const QRectF pillBox(text.left(), y, QFontMetrics(pillFont).horizontalAdvance(pill) + 20, pillHeight);
        painter.setPen(QPen(withAlpha(Qt::white, 0.85), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(pillBox, pillHeight / 2.0, pillHeight / 2.0);
        painter.setFont(pillFont);
        painter.setPen(Qt::white);
        painter.drawText(pillBox, Qt::AlignCenter, pill);
        y -= 8 + messageMetrics.height();
        painter.setFont(messageFont);
        painter.setPen(withAlpha(Qt::white, 0.86));
        painter.drawText(QRectF(text.left(), y, text.width(), messageMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         messageMetrics.elidedText(noticeMessage(notice).simplified(), Qt::ElideRight, int(text.width())));
        y -= 2 + titleMetrics.height();
        painter.setFont(titleFont);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(text.left(), y, text.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         titleMetrics.elidedText(noticeTitle(notice), Qt::ElideRight, int(text.width())));
        painter.restore();
        if (hasFocus()) {
            painter.setPen(QPen(Palette::brand.pick(), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(card.adjusted(1, 1, -1, -1), Corner::panel, Corner::panel);
        }

        painter.setPen(Qt::NoPen);
        for (int i = 0; i < m_pictures.size(); ++i) {
            painter.setBrush(QColor::fromRgba(i == m_page ? kWelcomeBlue : kDotGrey));
            painter.drawRoundedRect(dotRect(i), kDotHeight / 2.0, kDotHeight / 2.0);
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressX = event->position().x();
        m_pressed = event->button() == Qt::LeftButton && cardRect().contains(event->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!m_pressed)
            return;
        m_pressed = false;
        const qreal dx = event->position().x() - m_pressX;
        if (dx <= -kDragThreshold)
            setPage(m_page + 1);
        else if (dx >= kDragThreshold)
            setPage(m_page - 1);
        else if (cardRect().contains(event->position().toPoint()))
            m_owner->openNotice(m_page);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Left: setPage(m_page - 1); return;
        case Qt::Key_Right: setPage(m_page + 1); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: m_owner->openNotice(m_page); return;
        default: QWidget::keyPressEvent(event);
        }
    }

private:
    NoticeCarousel *m_owner;
    QStringList m_pictures;
    int m_page = 0;
    int m_previous = 0;
    QVariantAnimation *m_dots;
    qreal m_pressX = 0;
    bool m_pressed = false;
};

// ---- the carousel ------------------------------------------------------------------------------

NoticeCarousel::NoticeCarousel(AuthProvider &auth, QWidget *parent) : QWidget(parent), m_auth(&auth), m_api(auth.api())
{
    setObjectName(QStringLiteral("noticeCarousel"));
    m_states = new QStackedLayout(this);
    m_states->setContentsMargins(0, 0, 0, 0);

    m_spinner = new QWidget(this);
    m_spinner->setObjectName(QStringLiteral("noticeCarouselLoading"));
    m_spinner->setFixedHeight(kStripHeight);
    auto *spin = new QVBoxLayout(m_spinner);
    spin->addWidget(new ProgressRing(32, 3, {}, m_spinner), 0, Qt::AlignCenter);
    m_states->addWidget(m_spinner);

    m_welcome = new QLabel(QStringLiteral("Welcome to Quillbury!"), this);
    m_welcome->setObjectName(QStringLiteral("noticeWelcome"));
    m_welcome->setFixedHeight(kStripHeight);
    static_cast<QLabel *>(m_welcome)->setAlignment(Qt::AlignCenter);
    m_welcome->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; %4 }")
                                 .arg(cssColor(QColor::fromRgba(kWelcomeBlue)), cssColor(Palette::onFill.pick()))
                                 .arg(Corner::panel)
                                 .arg(cssFont(Type::title)));
    m_states->addWidget(m_welcome);

    m_cards = new NoticeCards(this);
    m_states->addWidget(m_cards);
    m_states->setCurrentWidget(m_spinner);
    launch(load(), QStringLiteral("notice carousel"));
}

int NoticeCarousel::currentPage() const
{
    return m_cards->page();
}

void NoticeCarousel::setCurrentPage(int page)
{
    m_cards->setPage(page);
}

QCoro::Task<> NoticeCarousel::load()
{
    auto alive = guard(this);
    const std::optional<QString> token = m_auth ? m_auth->accessToken() : std::nullopt;
    if (!token || token->isEmpty())
        co_return; // stays loading
    JsonList notices;
    try {
        notices = co_await m_api->getAnnouncements(*token);
    } catch (...) {
        notices.clear();
    }
    if (!alive)
        co_return;
    if (notices.size() > size_t(kCarouselMaxNotices))
        notices.resize(size_t(kCarouselMaxNotices));
    m_notices = std::move(notices);
    m_loading = false;
    showState();
    emit loadFinished();
}

void NoticeCarousel::showState()
{
    if (m_loading) {
        m_states->setCurrentWidget(m_spinner);
    } else if (m_notices.empty()) {
        m_states->setCurrentWidget(m_welcome);
    } else {
        m_cards->setNotices(m_notices);
        m_states->setCurrentWidget(m_cards);
    }
}

ModalHandle NoticeCarousel::openNotice(int index)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || index < 0 || size_t(index) >= m_notices.size())
        return {};
    const AppUser *user = m_auth && m_auth->user() ? &*m_auth->user() : nullptr;
    auto *sheet = new NoticeBoardSheet(m_notices.at(size_t(index)), user);
    const ModalHandle handle = navigator->overlay()->openSheet(sheet, ModalOptions{.dismissible = true,
                                                                                   .objectName = QStringLiteral("noticeSheetScrim"),
                                                                                   .maxWidth = 720,
                                                                                   .heights = kNoticeSheetHeights});
    connect(sheet, &NoticeBoardSheet::closeRequested, sheet, [handle] { handle.close(); });
    // "Read More": the sheet closes, then the announcements open from the dashboard.
    QPointer<NoticeCarousel> self(this);
    connect(sheet, &NoticeBoardSheet::readMoreRequested, sheet, [handle, self] {
        handle.close();
        if (Navigator *nav = Navigator::instance(); nav && self)
            launch(nav->push(QStringLiteral("/announcements")), QStringLiteral("open /announcements"));
    });
    return handle;
}

// ---- the sheet ---------------------------------------------------------------------------------

NoticeBoardSheet::NoticeBoardSheet(const Json &notice, const AppUser *user, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("noticeBoardSheet"));
    const bool dark = ThemeProvider::isDark();
    const QString category = noticeCategory(notice);
    m_categoryColor = noticeCategoryColor(category);
    m_imageUrl = noticeImageUrl(notice);
    const QColor primary = user ? QColor::fromRgba(user->primaryColor) : QColor::fromRgba(kWelcomeBlue);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The header band in the school's colour.
    auto *band = new QFrame(this);
    band->setObjectName(QStringLiteral("noticeSheetHeader"));
    // Under the sheet's handle: the band runs square to the sheet's edges.
    band->setStyleSheet(QStringLiteral("QFrame#noticeSheetHeader { background: %1; }").arg(cssColor(primary)));
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(18, 16, 12, 16);
    bandRow->setSpacing(12);
    auto *logo = new SchoolLogo(user ? user->schoolLogoUrl : QString(), 38, Qt::white, primary, 10, band);
    logo->setObjectName(QStringLiteral("noticeSheetLogo"));
    bandRow->addWidget(logo);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *school = new QLabel(user && !user->schoolName.isEmpty() ? user->schoolName : QStringLiteral("School"), band);
    school->setObjectName(QStringLiteral("noticeSheetSchool"));
    school->setStyleSheet(QStringLiteral("color: %1; %2").arg(cssColor(Palette::onFill.pick()), cssFont(Type::bodyStrong)));
    auto *board = new QLabel(QStringLiteral("Notice Board"), band);
    board->setStyleSheet(QStringLiteral("color: %1; %2").arg(cssColor(withAlpha(Palette::onFill.pick(), 0.85)), cssFont(Type::footnote)));
    names->addWidget(school);
    names->addWidget(board);
    bandRow->addLayout(names, 1);
    // White on the school's band; the sheet says what closing it does.
    QToolButton *close = makeSheetCloseButton(band, QStringLiteral("noticeSheetClose"), SheetClose::byCaller, Qt::white);
    connect(close, &QToolButton::clicked, this, &NoticeBoardSheet::closeRequested);
    bandRow->addWidget(close, 0, Qt::AlignTop);
    outer->addWidget(band);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);

    auto *meta = new QHBoxLayout;
    auto *chip = new QLabel(category, body);
    chip->setObjectName(QStringLiteral("noticeSheetCategory"));
    chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; %4 %5 }")
                            .arg(cssColor(m_categoryColor), cssColor(withAlpha(m_categoryColor, 0.12)))
                            .arg(Corner::chip)
                            .arg(cssPadding(Inset::chip), cssFont(Type::chip)));
    meta->addWidget(chip, 0);
    const Json *published = json::find(notice, "published_at");
    auto *when = new QLabel(json::isNone(published) ? QString() : json::text(published), body);
    when->setObjectName(QStringLiteral("noticeSheetPublished"));
    when->setProperty("secondary", true);
    when->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    meta->addWidget(when, 1);
    column->addLayout(meta);

    auto *title = new QLabel(noticeTitle(notice), body);
    title->setObjectName(QStringLiteral("noticeSheetTitle"));
    title->setWordWrap(true);
    setTextStyle(title, Type::titleLarge);
    column->addWidget(title);

    auto *message = new QLabel(noticeMessage(notice), body);
    message->setObjectName(QStringLiteral("noticeSheetMessage"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextStyle(message, Type::lead);
    column->addWidget(message);

    if (!m_imageUrl.isEmpty()) {
        auto *picture = new QLabel(body);
        picture->setObjectName(QStringLiteral("noticeSheetPicture"));
        picture->setAlignment(Qt::AlignCenter);
        picture->hide(); // nothing shows until (unless) the picture loads
        const QUrl url(m_imageUrl);
        const auto show = [picture, url] {
            if (const std::optional<QImage> image = NetworkImageCache::instance().cached(url)) {
                const int w = std::max(200, picture->parentWidget()->width() - 40);
                picture->setPixmap(QPixmap::fromImage(image->scaledToWidth(std::min(w, 640), Qt::SmoothTransformation)));
                picture->show();
            }
        };
        connect(&NetworkImageCache::instance(), &NetworkImageCache::loaded, picture, [show, url](const QUrl &done) {
            if (done == url)
                show();
        });
        NetworkImageCache::instance().load(url);
        show();
        column->addWidget(picture);
    }
    const Json *authorValue = json::find(notice, "author");
    const QString author = json::isNone(authorValue) ? QString() : json::text(authorValue);
    if (!author.isEmpty()) {
        auto *line = new QLabel(author, body);
        line->setObjectName(QStringLiteral("noticeSheetAuthor"));
        line->setProperty("secondary", true);
        setTextStyle(line, Type::footnote);
        column->addWidget(line);
    }
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto *readMore = new QPushButton(QStringLiteral("Read More"), this);
    readMore->setObjectName(QStringLiteral("noticeSheetReadMore"));
    readMore->setIcon(QIcon(icons::pixmapByName(QStringLiteral("volume-2"), Qt::white, 18)));
    readMore->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }").arg(cssColor(primary), cssColor(Palette::onFill.pick())));
    connect(readMore, &QPushButton::clicked, this, &NoticeBoardSheet::readMoreRequested);
    auto *footer = new QVBoxLayout;
    footer->setContentsMargins(20, 8, 20, 18);
    footer->addWidget(readMore);
    outer->addLayout(footer);
    Q_UNUSED(dark);
}

} // namespace qb
