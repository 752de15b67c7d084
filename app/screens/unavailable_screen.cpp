/*
 * Builds two placeholder pages out of plain widgets: one for a named feature, with a top bar and a
 * message panel, and one that stands in for sign-in, with a centred card. The feature page asks
 * the Navigator, each time it is shown, whether its back button makes sense, and asks it again on
 * a click to go back. The sign-in page has no such behaviour: a static function assembles it and
 * returns an ordinary QWidget.
 */
#include "screens/unavailable_screen.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "main.h"
#include "widgets/app_logo_tile.h"
#include "widgets/icon_tile.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kClockIcon = 0xE939;

// A white card with rounded corners and a soft shadow.
class Card : public QWidget
{
public:
    explicit Card(QWidget *parent) : QWidget(parent)
    {
        // The effect draws the card together with its children, and the widget takes ownership of
        // it. The shadow's alpha of 28 out of 255 is about 11 percent, and it falls 8 pixels down.
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(32);
        shadow->setOffset(0, 8);
        shadow->setColor(QColor(15, 23, 42, 28));
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The colour is picked at each paint, so a repaint uses the palette's current choice.
        painter.setBrush(Palette::card.pick());
        painter.drawRoundedRect(QRectF(rect()), 20, 20);
    }
};

} // namespace

QString UnavailableScreen::messageFor(const QString &feature)
{
    // Both values go into one arg() call, which replaces the markers in a single pass. A feature
    // name that itself contained "%2" would stay as it is.
    return QStringLiteral("%1 is not available in this version of %2.").arg(feature, QLatin1String(kProductName));
}

UnavailableScreen::UnavailableScreen(const QString &feature, QWidget *parent) : QWidget(parent), m_feature(feature)
{
    setObjectName(QStringLiteral("unavailableScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QFrame *bar = makeTopBar(this, feature, true);
    // Looks the button up by object name, so that name has to match the one the top bar gives it;
    // the click handler and showEvent() both depend on finding it.
    m_back = bar->findChild<QToolButton *>(QStringLiteral("backButton"));
    column->addWidget(bar);
    connect(m_back, &QToolButton::clicked, this, [] {
        if (Navigator *navigator = Navigator::instance())
            navigator->pop();
    });
    column->addWidget(new ServerState(feature, messageFor(feature), kClockIcon, {}, std::nullopt, this), 1);
}

void UnavailableScreen::showEvent(QShowEvent *event)
{
    // Back only while this page is the top page and there is one beneath it.
    Navigator *navigator = Navigator::instance();
    QWidget *top = navigator ? navigator->currentPage() : nullptr;
    // The navigator's current page may be this widget or a container around it, so both count as
    // being on top.
    const bool onTop = top && (top == this || top->isAncestorOf(this));
    // onTop can be true only when there is a navigator, so canPop() is not reached through a null
    // pointer.
    m_back->setVisible(onTop && navigator->canPop());
    QWidget::showEvent(event);
}

// Without a parent the returned page belongs to the caller.
QWidget *UnavailableScreen::signIn(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("signInUnavailable"));
    page->setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    // This stretch and the equal one after the card share the spare height and so keep the card
    // centred vertically.
    outer->addStretch(1);

    auto *card = new Card(page);
    card->setObjectName(QStringLiteral("signInCard"));
    // The side margins of 40 each leave 340 for the content, which is why the tagline and the note
    // wrap.
    card->setFixedWidth(420);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(40, 40, 40, 36);
    column->setSpacing(0);
    column->addWidget(new AppLogoTile(88, 20, card), 0, Qt::AlignHCenter);
    column->addSpacing(20);

    auto *name = new QLabel(QString::fromLatin1(kProductName), card);
    name->setObjectName(QStringLiteral("productName"));
    name->setAlignment(Qt::AlignHCenter);
    name->setFont(TextStyle{28, 800, {}}.font());
    column->addWidget(name);
    column->addSpacing(6);

    auto *tagline = new QLabel(QStringLiteral("School management for parents, teachers and staff"), card);
    tagline->setObjectName(QStringLiteral("productTagline"));
    tagline->setProperty("secondary", true);
    tagline->setAlignment(Qt::AlignHCenter);
    tagline->setWordWrap(true);
    tagline->setFont(TextStyle{13, 400, {}}.font());
    column->addWidget(tagline);
    column->addSpacing(28);

    auto *note = new QFrame(card);
    note->setObjectName(QStringLiteral("signInNote"));
    // The selector names this one frame, so the background and the rounding do not spread to the
    // widgets inside it. The colour is written in once, when the page is built.
    note->setStyleSheet(QStringLiteral("QFrame#signInNote { background: %1; border-radius: 12px; }")
                            .arg(Palette::iconSquare.pick().name()));
    auto *noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(16, 14, 16, 14);
    noteRow->setSpacing(12);
    noteRow->addWidget(new IconTile(kClockIcon, 36, 10, 18, Palette::card, Palette::brand, note), 0, Qt::AlignTop);
    auto *noteText = new QLabel(QStringLiteral("Sign-in arrives in a later version of %1.").arg(QLatin1String(kProductName)), note);
    noteText->setObjectName(QStringLiteral("signInMessage"));
    noteText->setWordWrap(true);
    noteText->setFont(TextStyle{14, 600, {}}.font());
    // Lets the note's own background show behind the text.
    noteText->setStyleSheet(QStringLiteral("background: transparent;"));
    noteRow->addWidget(noteText, 1, Qt::AlignVCenter);
    column->addWidget(note);

    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return page;
}

} // namespace qb
