/*
 * Builds one horizontal row: an optional back button, a stretching column with the title line over
 * the subtitle, then what addAction() and addWidget() append. The back button exists only if asked
 * for at construction, so code that uses it later checks for null. Pressing it just emits
 * backRequested(), which popOnBack() ties to the navigator.
 */
#include "widgets/top_bar.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "core/navigator.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {
constexpr int kHeight = 56;
constexpr int kIconSize = 22;
} // namespace

TopBar::TopBar(const QString &title, bool withBack, const QColor &color, QWidget *parent)
    : QFrame(parent), m_row(new QHBoxLayout(this)), m_titleRow(new QHBoxLayout), m_title(new QLabel(title, this)),
      m_subtitle(new QLabel(this))
{
    setObjectName(QStringLiteral("appBar"));
    setProperty("appBar", true);
    setFixedHeight(kHeight);
    m_row->setSpacing(4);
    if (withBack) {
        m_back = new QToolButton(this);
        m_back->setObjectName(QStringLiteral("backButton"));
        m_back->setToolTip(QStringLiteral("Back"));
        m_back->setIcon(icons::pixmapByName(QStringLiteral("arrow-left"), Palette::onFill.pick(), kIconSize));
        m_back->setIconSize(QSize(kIconSize, kIconSize));
        m_back->setCursor(Qt::PointingHandCursor);
        connect(m_back, &QToolButton::clicked, this, &TopBar::backRequested);
        m_row->addWidget(m_back);
    }
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_title->setProperty("appBarTitle", true);
    m_title->setFont(Type::title.font());
    m_subtitle->setObjectName(QStringLiteral("appBarSubtitle"));
    m_subtitle->setFont(Type::footnote.font());
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(withOpacity(Palette::onFill.pick(), 0.7))));
    m_subtitle->hide();
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_titleRow->setContentsMargins(0, 0, 0, 0);
    m_titleRow->setSpacing(8);
    m_titleRow->addWidget(m_title);
    m_titleRow->addStretch(1);
    // Equal stretches above and below centre the text in the fixed height, with or without the
    // subtitle.
    column->addStretch(1);
    column->addLayout(m_titleRow);
    column->addWidget(m_subtitle);
    column->addStretch(1);
    // The stretch of 1 takes the spare width, which pushes widgets added later to the right end.
    m_row->addLayout(column, 1);
    setColor(color);
    updateMargins();
}

QString TopBar::title() const
{
    return m_title->text();
}

void TopBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

void TopBar::setColor(const QColor &color)
{
    m_color = color;
    // The selector uses the bar's object name, so the ground does not spread to the labels, which
    // are QFrames too; renaming the bar would lose it.
    setStyleSheet(color.isValid() ? QStringLiteral("QFrame#appBar { background: %1; }").arg(cssColor(color)) : QString());
}

void TopBar::setBackVisible(bool visible)
{
    if (!m_back)
        return;
    m_back->setVisible(visible);
    // Must follow setVisible(), since the left margin depends on the button's new state: 8 with
    // it, 20 without.
    updateMargins();
}

bool TopBar::isBackVisible() const
{
    // isHidden() looks at the button's own state, where isVisible() would also be false while the
    // bar is not on screen yet.
    return m_back && !m_back->isHidden();
}

QToolButton *TopBar::addAction(QAction *action, const QString &featherName)
{
    auto *button = new QToolButton(this);
    button->setObjectName(action->objectName() + QStringLiteral("Button"));
    button->setDefaultAction(action);
    button->setIcon(icons::pixmapByName(featherName, Palette::onFill.pick(), kIconSize));
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setCursor(Qt::PointingHandCursor);
    // setDefaultAction copies the action's icon on every change; keep the bar's white glyph.
    connect(action, &QAction::changed, button, [button, featherName] {
        button->setIcon(icons::pixmapByName(featherName, Palette::onFill.pick(), kIconSize));
    });
    m_row->addWidget(button);
    return button;
}

void TopBar::addWidget(QWidget *widget)
{
    m_row->addWidget(widget, 0, Qt::AlignVCenter);
}

void TopBar::addTitleWidget(QWidget *widget)
{
    // The row ends in a stretch at index count() - 1, so the widget lands before it and after
    // earlier ones. With only title and stretch the count is 2 and the index 1.
    m_titleRow->insertWidget(m_titleRow->count() - 1, widget, 0, Qt::AlignVCenter);
}

void TopBar::setSubtitle(const QString &text)
{
    m_subtitle->setText(text);
    m_subtitle->setVisible(!text.isEmpty());
}

QString TopBar::subtitle() const
{
    return m_subtitle->text();
}

void TopBar::updateMargins()
{
    m_row->setContentsMargins(isBackVisible() ? 8 : 20, 0, 16, 0);
}

TopBar *makeTopBar(QWidget *parent, const QString &title, bool withBack, const QColor &color)
{
    return new TopBar(title, withBack, color, parent);
}

// page may be the navigator's page or a screen inside it (hosted by a frame of its own); a page
// under another one, or gone, pops nothing.
void popOnBack(TopBar *bar, QWidget *page)
{
    // With page as the context object, Qt drops the connection when page is destroyed, so the
    // lambda never holds a dangling pointer.
    QObject::connect(bar, &TopBar::backRequested, page, [page] {
        Navigator *navigator = Navigator::instance();
        QWidget *shown = navigator ? navigator->currentPage() : nullptr;
        // shown is non-null only if there is a navigator, so this test covers the pop() as well.
        if (shown && (shown == page || shown->isAncestorOf(page)))
            navigator->pop();
    });
}

} // namespace qb
