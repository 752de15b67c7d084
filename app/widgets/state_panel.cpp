/*
 * Lays out an icon, a title, a message and an optional button in the middle of a panel supplied by
 * the caller. The panel must come without a layout, since one is installed here, and it becomes
 * the parent of the icon and of everything created. Without an action the work stops after the
 * message and null is returned.
 */
#include "widgets/state_panel.h"

#include "widgets/icon_tile.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

namespace {
// A filled button in the brand colour whatever the theme's seed (the shape is the theme's).
QString brandButton()
{
    const QColor brand = Palette::brand.pick();
    // The five texts go in with one arg() call, so a "%" inside one of them is not taken for a
    // further placeholder.
    return QStringLiteral("QPushButton { background: %1; color: %2; %5 }"
                          "QPushButton:hover { background: %3; } QPushButton:pressed { background: %4; }")
        .arg(cssColor(brand), cssColor(Palette::onFill.pick()), cssColor(brand.darker(110)), cssColor(brand.darker(125)),
             cssFont(Type::bodyStrong));
}

QLabel *centredLabel(const QString &text, const TextStyle &style, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setFont(style.font());
    return label;
}
} // namespace

QPushButton *layoutStatePanel(QWidget *panel, const StatePanelLayout &layout, IconTile *icon, const QString &title,
                              const QString &message, std::function<void()> onAction, const QString &actionLabel)
{
    auto *outer = new QVBoxLayout(panel);
    outer->setContentsMargins(layout.padding);
    // This stretch and its twin below the column share the spare height equally, which centres the
    // column.
    outer->addStretch(1);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    outer->addLayout(column);
    outer->addStretch(1);

    icon->setParent(panel);
    icon->setObjectName(layout.prefix + QStringLiteral("Icon"));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(layout.gap);
    column->addWidget(centredLabel(title, layout.title, layout.prefix + QStringLiteral("Title"), panel));
    column->addSpacing(8);
    QLabel *messageLabel = centredLabel(message, Type::small, layout.prefix + QStringLiteral("Message"), panel);
    messageLabel->setProperty("secondary", true);
    column->addWidget(messageLabel);
    // An empty std::function counts as no action; calling one would throw.
    if (!onAction)
        return nullptr;

    column->addSpacing(layout.gap);
    // The label is shown as written: an "&" in it is not a keyboard mnemonic.
    auto *button = new QPushButton(QString(actionLabel).replace(QLatin1Char('&'), QStringLiteral("&&")), panel);
    button->setObjectName(layout.prefix + QStringLiteral("Action"));
    button->setStyleSheet(brandButton());
    button->setCursor(Qt::PointingHandCursor);
    // The action moves into the closure and lives as long as the connection, which ends when the
    // panel or the button is destroyed.
    QObject::connect(button, &QPushButton::clicked, panel, [action = std::move(onAction)] { action(); });
    column->addWidget(button, 0, Qt::AlignHCenter);
    return button;
}

} // namespace qb
