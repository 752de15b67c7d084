#include "widgets/top_bar.h"

#include "core/app_theme.h"
#include "core/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace qb {

QFrame *makeTopBar(QWidget *parent, const QString &title, bool withBack, const QColor &color)
{
    auto *bar = new QFrame(parent);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setProperty("appBar", true);
    bar->setFixedHeight(56);
    if (color.isValid())
        bar->setStyleSheet(QStringLiteral("QFrame#appBar { background: %1; }").arg(color.name()));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(withBack ? 8 : 20, 0, 16, 0);
    row->setSpacing(4);
    if (withBack) {
        auto *back = new QToolButton(bar);
        back->setObjectName(QStringLiteral("backButton"));
        back->setToolTip(QStringLiteral("Back"));
        back->setIcon(icons::pixmapByName(QStringLiteral("arrow-left"), Qt::white, 22));
        back->setIconSize(QSize(22, 22));
        back->setCursor(Qt::PointingHandCursor);
        row->addWidget(back);
    }
    auto *label = new QLabel(title, bar);
    label->setObjectName(QStringLiteral("appBarTitle"));
    label->setProperty("appBarTitle", true);
    label->setFont(TextStyle{18, 800, {}}.font());
    row->addWidget(label, 1);
    return bar;
}

} // namespace qb
