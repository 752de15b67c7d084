#include "widgets/empty_state.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "widgets/icon_tile.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

namespace {
// The brand colour at opacity 0.1 over the page.
constexpr PaletteColor kTint{0x1A2563EB, 0x1A2563EB};
const char *const kBrandButton =
    "QPushButton { background: #2563EB; color: #ffffff; border: none; border-radius: 10px;"
    " padding: 12px 20px; font-size: 14px; font-weight: 700; }"
    "QPushButton:hover { background: #1D4ED8; } QPushButton:pressed { background: #1E40AF; }";
} // namespace

QString EmptyState::actionIconFor(const QString &actionLabel)
{
    return actionLabel.contains(QLatin1String("Add"), Qt::CaseSensitive) ? QStringLiteral("plus")
                                                                          : QStringLiteral("refresh-cw");
}

EmptyState::EmptyState(char32_t icon, const QString &title, const QString &message, const QString &actionLabel,
                       std::function<void()> onAction, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("emptyState"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 24, 32, 24);
    outer->addStretch(1);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    outer->addLayout(column);
    outer->addStretch(1);

    auto *circle = new IconTile(icon, 80, -1, 36, kTint, Palette::brand, this);
    circle->setObjectName(QStringLiteral("emptyStateIcon"));
    column->addWidget(circle, 0, Qt::AlignHCenter);
    column->addSpacing(20);

    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("emptyStateTitle"));
    titleLabel->setAlignment(Qt::AlignHCenter);
    titleLabel->setWordWrap(true);
    titleLabel->setFont(TextStyle{17, 700, {}}.font());
    column->addWidget(titleLabel);
    column->addSpacing(8);

    auto *messageLabel = new QLabel(message, this);
    messageLabel->setObjectName(QStringLiteral("emptyStateMessage"));
    messageLabel->setProperty("secondary", true);
    messageLabel->setAlignment(Qt::AlignHCenter);
    messageLabel->setWordWrap(true);
    messageLabel->setFont(TextStyle{13, 400, {}}.font());
    column->addWidget(messageLabel);

    if (onAction) {
        column->addSpacing(20);
        m_button = new QPushButton(actionLabel, this);
        m_button->setObjectName(QStringLiteral("emptyStateAction"));
        m_button->setProperty("actionIcon", actionIconFor(actionLabel));
        m_button->setIcon(icons::pixmapByName(actionIconFor(actionLabel), Qt::white, 16));
        m_button->setIconSize(QSize(16, 16));
        m_button->setStyleSheet(QString::fromLatin1(kBrandButton));
        m_button->setCursor(Qt::PointingHandCursor);
        connect(m_button, &QPushButton::clicked, this, [action = std::move(onAction)] { action(); });
        column->addWidget(m_button, 0, Qt::AlignHCenter);
    }
}

} // namespace qb
