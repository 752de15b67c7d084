/*
 * Lays out a warning icon, a selectable text, Retry and a close button in one row, hidden until
 * showFailure. Retry only emits retryRequested; the reload is the owner's work, and its outcome
 * comes back as showFailure or dismiss. Both of these enable Retry again, so the owner needs only
 * setRetrying(true) when an attempt starts.
 */
#include "widgets/failure_bar.h"

#include "core/app_theme.h"
#include "core/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace qb {

namespace {
constexpr int kIconSize = 18;
} // namespace

FailureBar::FailureBar(QWidget *parent)
    : QFrame(parent), m_text(new QLabel(this)), m_retry(new QPushButton(QStringLiteral("Retry"), this)), m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("failureBar"));
    setAttribute(Qt::WA_StyledBackground);
    const QColor ink = Palette::toastFailure.pick();
    // Style sheets write the namespace separator :: as --. Naming the class keeps the ground and
    // border off the labels and buttons inside.
    setStyleSheet(QStringLiteral("qb--FailureBar { background: %1; border: 1px solid %2; border-radius: %3px; }")
                      .arg(cssColor(Palette::errorGround.pick()), cssColor(Palette::errorBorder.pick()))
                      .arg(Corner::field));

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("failureBarIcon"));
    icon->setPixmap(icons::pixmapByName(QStringLiteral("alert-circle"), ink, kIconSize));

    m_text->setObjectName(QStringLiteral("failureBarText"));
    m_text->setWordWrap(true);
    // With automatic detection, a failure text holding tags could be drawn as rich text instead of
    // being shown as written.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; border: none; %2 }")
                              .arg(cssColor(ink), cssFont(Type::smallStrong)));

    m_retry->setObjectName(QStringLiteral("failureBarRetry"));
    m_retry->setCursor(Qt::PointingHandCursor);
    // Each arg() call fills the lowest numbers left: ink takes both %1, the radius %2, and the
    // last call %3 to %5 in order.
    m_retry->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1; border-radius: %2px; "
                                          "%3 %4 } QPushButton:disabled { color: %5; border-color: %5; }")
                               .arg(cssColor(ink))
                               .arg(Corner::chip)
                               .arg(cssFont(Type::bodyStrong), cssPadding(Inset::chip), cssColor(withOpacity(ink, 0.45))));
    connect(m_retry, &QPushButton::clicked, this, &FailureBar::retryRequested);

    m_close->setObjectName(QStringLiteral("failureBarClose"));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setIcon(icons::pixmapByName(QStringLiteral("x"), ink, kIconSize));
    m_close->setIconSize(QSize(kIconSize, kIconSize));
    // Hidden before closed() is sent, so a listener finds the bar already gone; a page's own
    // dismiss() sends no signal.
    connect(m_close, &QToolButton::clicked, this, [this] {
        dismiss();
        emit closed();
    });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(10);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    row->addWidget(m_retry, 0, Qt::AlignVCenter);
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    // An explicit hide keeps the bar out of sight when its parent is shown.
    hide();
}

void FailureBar::showFailure(const QString &text)
{
    m_text->setText(text);
    setRetrying(false);
    show();
}

void FailureBar::dismiss()
{
    setRetrying(false);
    hide();
}

QString FailureBar::text() const
{
    return m_text->text();
}

void FailureBar::setRetrying(bool retrying)
{
    m_retry->setEnabled(!retrying);
}

} // namespace qb
