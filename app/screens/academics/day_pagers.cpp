/*
 * Builds and paints a bar with a day title over a count line between a previous and a next button.
 * One base class does the work for three looks, chosen by a kind at construction; the subclasses
 * only pass their kind and hand on the texts. Each redraw replaces texts and actions through
 * setContent, and a click runs whichever action is stored then. The bar holds no date, so a step
 * to another day shows only once the caller sets new content.
 */
#include "screens/academics/day_pagers.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "widgets/double_click_guard.h"
#include "widgets/elided_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr int kRadius = 14;
constexpr int kShadow = 3; // room below a raised card for its soft shadow

} // namespace

DatePager::DatePager(Kind kind, QWidget *parent)
    : QFrame(parent)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("datePager"));
    setAttribute(Qt::WA_TranslucentBackground, false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *row = new QHBoxLayout(this);
    const bool raised = kind != Kind::Result;
    // The meetings pager stands inset from both sides; every raised pager leaves space below.
    const int side = kind == Kind::Ptm ? 16 : 0;
    // These margins must fit the card that paintEvent draws, so that the content stays 8 pixels
    // inside its edge. The meetings pager gets 24 left and right and 8 + 3 + 8 = 19 below, of
    // which the lowest 11 lie outside the card.
    row->setContentsMargins(side + 8, 8, side + 8, 8 + (raised ? kShadow + 8 : 0));
    row->setSpacing(8);

    if (kind == Kind::Online) {
        auto *previous = new QPushButton(QStringLiteral("Previous"), this);
        auto *next = new QPushButton(QStringLiteral("Next"), this);
        next->setLayoutDirection(Qt::RightToLeft); // the chevron after the word
        for (QPushButton *b : {previous, next})
            setStyleProperty(b, "variant", QStringLiteral("text"));
        m_previous = previous;
        m_next = next;
    } else {
        auto *previous = new QToolButton(this);
        auto *next = new QToolButton(this);
        previous->setToolTip(QStringLiteral("Previous date"));
        next->setToolTip(QStringLiteral("Next date"));
        previous->setAutoRaise(true);
        next->setAutoRaise(true);
        m_previous = previous;
        m_next = next;
    }
    m_previous->setObjectName(QStringLiteral("datePagerPrevious"));
    m_next->setObjectName(QStringLiteral("datePagerNext"));
    // Each click steps a day, however quick the clicks.
    takesEveryClick(m_previous);
    takesEveryClick(m_next);
    m_previous->setIconSize(QSize(20, 20));
    m_next->setIconSize(QSize(20, 20));
    m_previous->setCursor(Qt::PointingHandCursor);
    m_next->setCursor(Qt::PointingHandCursor);
    // The lambdas read the stored action at the moment of the click, so setContent can replace it
    // without connecting again. The test is needed because calling an empty std::function throws.
    connect(m_previous, &QAbstractButton::clicked, this, [this] {
        if (m_onPrevious)
            m_onPrevious();
    });
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        if (m_onNext)
            m_onNext();
    });

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    m_title = new ElidedLabel({}, this);
    m_title->setObjectName(QStringLiteral("datePagerTitle"));
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_title->setMaxLines(1);
    m_title->setFont(Type::rowTitle.font());
    m_count = new ElidedLabel({}, this);
    m_count->setObjectName(QStringLiteral("datePagerCount"));
    m_count->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_count->setMaxLines(1);
    m_count->setFont(Type::fieldMessage.font());
    // The texts give way to the controls: a long day or count is cut, never wrapped.
    for (ElidedLabel *label : {m_title, m_count})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(m_title);
    column->addWidget(m_count);

    row->addWidget(m_previous);
    row->addLayout(column, 1);
    row->addWidget(m_next);
    applyColours();
}

QString DatePager::title() const
{
    return m_title->text();
}

QString DatePager::countLine() const
{
    return m_count->text();
}

void DatePager::setContent(const QString &title, const QString &countLine, Action previous, Action next)
{
    m_title->setText(title);
    m_count->setText(countLine);
    m_onPrevious = std::move(previous);
    m_onNext = std::move(next);
    // Tests the members because the parameters have been moved from by now. An empty action greys
    // out its button, whatever the kind, until a later call brings one.
    m_previous->setEnabled(bool(m_onPrevious));
    m_next->setEnabled(bool(m_onNext));
}

// The chevrons are pixmaps with their colour baked in, so a theme change needs new ones and not
// just a repaint. The constructor calls this last, when both labels and both buttons exist.
void DatePager::applyColours()
{
    const bool dark = ThemeProvider::isDark();
    m_title->setColor(Palette::primaryText.pick(dark));
    m_count->setColor(Palette::secondaryText.pick(dark));
    const QColor control = m_kind == Kind::Online ? Palette::brand.pick(dark) : Palette::primaryText.pick(dark);
    m_previous->setIcon(QIcon(icons::pixmapByName(QStringLiteral("chevron-left"), control, 20)));
    m_next->setIcon(QIcon(icons::pixmapByName(QStringLiteral("chevron-right"), control, 20)));
    update();
}

void DatePager::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyColours();
    QFrame::changeEvent(event);
}

void DatePager::paintEvent(QPaintEvent *)
{
    const bool dark = ThemeProvider::isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_kind == Kind::Result) {
        p.fillRect(rect(), Palette::card.pick(dark));
        p.setPen(Palette::outline.pick(dark));
        p.drawLine(rect().bottomLeft(), rect().bottomRight());
        return;
    }
    const int side = m_kind == Kind::Ptm ? 16 : 0;
    // Takes off the same 16 at the sides and 3 + 8 = 11 below that the constructor reserved; both
    // places must change together.
    const QRectF card = QRectF(rect()).adjusted(side, 0, -side, -(kShadow + 8));
    // A soft shadow: a few widening, fading outlines under the card.
    for (int i = kShadow; i >= 1; --i) {
        // Each pass has the same faint black, from widest to narrowest: 1.5 pixels out at the
        // sides and 3 below, then 1 and 2, then 0.5 and 1. They overlap, so the shade is darkest
        // next to the card, which is painted last and covers the middle.
        QColor shade(0, 0, 0, dark ? 28 : 10);
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(card.adjusted(-i / 2.0, 0, i / 2.0, i), kRadius + i / 2.0, kRadius + i / 2.0);
    }
    p.setBrush(Palette::card.pick(dark));
    p.setPen(QPen(Palette::outline.pick(dark), 1));
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

OnlineDatePager::OnlineDatePager(QWidget *parent)
    : DatePager(Kind::Online, parent)
{
}

void OnlineDatePager::set(const QString &dateLabel, const QString &countLabel, Action previous, Action next)
{
    setContent(dateLabel, countLabel, std::move(previous), std::move(next));
}

PtmDatePager::PtmDatePager(QWidget *parent)
    : DatePager(Kind::Ptm, parent)
{
}

void PtmDatePager::set(const QString &label, const QString &countText, int position, int count, Action previous,
                       Action next)
{
    // The position is shown counting from 1: position 1 of 4 with the text "3 meetings" reads "3
    // meetings • 2/4".
    setContent(label, QStringLiteral("%1 • %2/%3").arg(countText).arg(position + 1).arg(count), std::move(previous),
               std::move(next));
}

ResultDatePager::ResultDatePager(QWidget *parent)
    : DatePager(Kind::Result, parent)
{
}

void ResultDatePager::set(const QString &label, const QString &countText, Action previous, Action next)
{
    setContent(label, countText, std::move(previous), std::move(next));
}

} // namespace qb
