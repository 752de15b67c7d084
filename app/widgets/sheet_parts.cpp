#include "widgets/sheet_parts.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "core/overlay.h"
#include "core/sheet_fit.h"
#include "widgets/form_fields.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

QToolButton *closeButton(QWidget *parent, const QString &objectName)
{
    auto *close = new QToolButton(parent);
    close->setObjectName(objectName);
    close->setToolTip(QStringLiteral("Close"));
    close->setProperty("plain", true);
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(icons::pixmapByName(QStringLiteral("x"), Palette::secondaryText.pick(), 20));
    close->setIconSize(QSize(20, 20));
    return close;
}

void closeSheetOnClick(QToolButton *close)
{
    QObject::connect(close, &QToolButton::clicked, close, [close] {
        const ModalHandle handle = Overlay::handleOf(close);
        if (handle.isDismissible())
            handle.close();
    });
}

} // namespace

QToolButton *makeSheetCloseButton(QWidget *parent, const QString &objectName)
{
    QToolButton *close = closeButton(parent, objectName);
    closeSheetOnClick(close);
    return close;
}

QToolButton *addSheetHead(QFrame *sheet, const QString &heading, const QString &namePrefix, bool handleBar,
                          SheetClose closing)
{
    auto *column = qobject_cast<QVBoxLayout *>(sheet->layout());
    if (handleBar) {
        auto *handle = new QFrame(sheet);
        handle->setObjectName(QStringLiteral("sheetHandle"));
        handle->setProperty(kSheetHeadProperty, true);
        handle->setFixedSize(44, 5);
        handle->setStyleSheet(QStringLiteral("QFrame#sheetHandle { background: %1; border-radius: 2px; }")
                                  .arg(cssColor(Palette::outline.pick())));
        column->addWidget(handle, 0, Qt::AlignHCenter);
    }
    auto *row = new QHBoxLayout;
    row->setProperty(kSheetHeadProperty, true);
    auto *title = new QLabel(heading, sheet);
    title->setObjectName(namePrefix + QStringLiteral("Heading"));
    setTextStyle(title, Type::sheetTitle);
    row->addWidget(title, 1);
    QToolButton *close = closeButton(sheet, namePrefix + QStringLiteral("Close"));
    row->addWidget(close);
    column->addLayout(row);
    if (closing == SheetClose::closesSheet)
        closeSheetOnClick(close);
    return close;
}

QScrollArea *makeSheetScroll(QWidget *content)
{
    return makeFittingScroll(content);
}

void addSheetField(QHBoxLayout *row, QWidget *parent, const QString &caption, QWidget *field)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    addLabelledField(column, parent, caption, field);
    row->addLayout(column, 1);
}

} // namespace qb
