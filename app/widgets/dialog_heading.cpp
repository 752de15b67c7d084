/*
 * Appends a round icon badge and a centred, wrapping title to the caller's layout, each followed
 * by a fixed gap. The theme is read once per call, so the badge keeps the tint it was built with.
 */
#include "widgets/dialog_heading.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/icons.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qb {

void addDialogHeading(QVBoxLayout *layout, QWidget *parent, const QString &featherIcon, const QColor &color,
                      const QString &title, const QString &iconName, const QString &titleName)
{
    const bool dark = ThemeProvider::isDark();
    auto *badge = new QLabel(parent);
    badge->setObjectName(iconName);
    constexpr int kBadge = 64;
    badge->setFixedSize(kBadge, kBadge);
    // The selector matches by object name, so iconName must equal the name set above. Half of 64
    // gives a radius of 32, which turns the square into a circle.
    badge->setAlignment(Qt::AlignCenter);
    // A circle of the colour, pale.
    badge->setStyleSheet(QStringLiteral("QLabel#%1 { background: %2; border-radius: %3px; }")
                             .arg(iconName, cssColor(withOpacity(color, dark ? 0.22 : 0.12)))
                             .arg(kBadge / 2));
    badge->setPixmap(icons::pixmapByName(featherIcon, color, 32));
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    layout->addSpacing(16);

    auto *heading = new QLabel(title, parent);
    heading->setObjectName(titleName);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    heading->setFont(Type::dialogTitle.font());
    layout->addWidget(heading);
    layout->addSpacing(14);
}

} // namespace qb
