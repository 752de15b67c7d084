#include "widgets/sheet_parts.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "core/overlay.h"
#include "widgets/form_fields.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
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

} // namespace

QToolButton *makeSheetCloseButton(QWidget *parent, const QString &objectName)
{
    QToolButton *close = closeButton(parent, objectName);
    QObject::connect(close, &QToolButton::clicked, close, [close] {
        const ModalHandle handle = Overlay::handleOf(close);
        if (handle.isDismissible())
            handle.close();
    });
    return close;
}

QToolButton *addSheetHead(QFrame *sheet, const QString &heading, const QString &namePrefix, bool handleBar)
{
    auto *column = qobject_cast<QVBoxLayout *>(sheet->layout());
    if (handleBar) {
        auto *handle = new QFrame(sheet);
        handle->setObjectName(QStringLiteral("sheetHandle"));
        handle->setFixedSize(44, 5);
        handle->setStyleSheet(QStringLiteral("QFrame#sheetHandle { background: %1; border-radius: 2px; }")
                                  .arg(cssColor(Palette::outline.pick())));
        column->addWidget(handle, 0, Qt::AlignHCenter);
    }
    auto *row = new QHBoxLayout;
    auto *title = new QLabel(heading, sheet);
    title->setObjectName(namePrefix + QStringLiteral("Heading"));
    setTextStyle(title, Type::sheetTitle);
    row->addWidget(title, 1);
    QToolButton *close = closeButton(sheet, namePrefix + QStringLiteral("Close"));
    row->addWidget(close);
    column->addLayout(row);
    return close;
}

namespace {

class SheetScroll : public QScrollArea
{
public:
    QSize sizeHint() const override
    {
        const QSize inner = widget() ? widget()->sizeHint() : QSize();
        return {inner.width() + verticalScrollBar()->sizeHint().width(), inner.height()};
    }
    QSize minimumSizeHint() const override { return {0, 0}; }
    bool hasHeightForWidth() const override { return widget() != nullptr; }
    int heightForWidth(int width) const override
    {
        QWidget *inner = widget();
        if (!inner)
            return 0;
        return inner->hasHeightForWidth() ? inner->heightForWidth(width) : inner->sizeHint().height();
    }

protected:
    // When the content grows (messages under fields), the sheet grows with it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

} // namespace

QScrollArea *makeSheetScroll(QWidget *content)
{
    auto *scroll = new SheetScroll;
    scroll->setObjectName(QStringLiteral("sheetScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

} // namespace qb
