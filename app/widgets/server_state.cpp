#include "widgets/server_state.h"

#include "core/app_theme.h"
#include "widgets/icon_tile.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

namespace {
// A filled button in the brand colour whatever the theme's seed.
const char *const kBrandButton =
    "QPushButton { background: #2563EB; color: #ffffff; border: none; border-radius: 10px;"
    " padding: 13px 20px; font-size: 14px; font-weight: 700; }"
    "QPushButton:hover { background: #1D4ED8; } QPushButton:pressed { background: #1E40AF; }";
} // namespace

ServerState::ServerState(const QString &title, const QString &message, char32_t icon, std::function<void()> onAction,
                         std::optional<QString> actionLabel, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("serverState"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    outer->addLayout(column);
    outer->addStretch(1);

    auto *tile = new IconTile(icon, 64, 20, 28, Palette::iconSquare, Palette::brand, this);
    tile->setObjectName(QStringLiteral("serverStateIcon"));
    column->addWidget(tile, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("serverStateTitle"));
    titleLabel->setAlignment(Qt::AlignHCenter);
    titleLabel->setWordWrap(true);
    titleLabel->setFont(TextStyle{18, 800, {}}.font());
    column->addWidget(titleLabel);
    column->addSpacing(8);

    auto *messageLabel = new QLabel(message, this);
    messageLabel->setObjectName(QStringLiteral("serverStateMessage"));
    messageLabel->setProperty("secondary", true);
    messageLabel->setAlignment(Qt::AlignHCenter);
    messageLabel->setWordWrap(true);
    messageLabel->setFont(TextStyle{13, 400, {}}.font());
    column->addWidget(messageLabel);

    if (onAction) {
        column->addSpacing(16);
        m_button = new QPushButton(actionLabel.value_or(QStringLiteral("Retry")), this);
        m_button->setObjectName(QStringLiteral("serverStateAction"));
        m_button->setStyleSheet(QString::fromLatin1(kBrandButton));
        m_button->setCursor(Qt::PointingHandCursor);
        connect(m_button, &QPushButton::clicked, this, [action = std::move(onAction)] { action(); });
        column->addWidget(m_button, 0, Qt::AlignHCenter);
    }
}

} // namespace qb
