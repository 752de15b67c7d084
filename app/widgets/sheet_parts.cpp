/*
 * Assembles the head of a sheet from a SheetHead description, and the smaller pieces around a
 * form. The short addSheetHead fills in a SheetHead and calls the full one, which adds the handle
 * bar, the heading row and the close button to the column in that order. Close buttons come from
 * one place, so a click acts alike wherever they sit.
 */
#include "widgets/sheet_parts.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "core/overlay.h"
#include "core/sheet_fit.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

QToolButton *closeButton(QWidget *parent, const QString &objectName, const QColor &ink = {})
{
    auto *close = new QToolButton(parent);
    close->setObjectName(objectName);
    close->setToolTip(QStringLiteral("Close"));
    close->setProperty("plain", true);
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    // An invalid ink, which is what a default QColor is, stands for the secondary text colour.
    close->setIcon(icons::pixmapByName(QStringLiteral("x"), ink.isValid() ? ink : Palette::secondaryText.pick(), 20));
    close->setIconSize(QSize(20, 20));
    return close;
}

void closeSheetOnClick(QToolButton *close)
{
    // The handle is looked up at the click, so the button may be made before its sheet is opened.
    // With the button as the connection's context, the connection ends with it.
    QObject::connect(close, &QToolButton::clicked, close, [close] {
        const ModalHandle handle = Overlay::handleOf(close);
        if (handle.isDismissible())
            handle.close();
    });
}

} // namespace

QToolButton *makeSheetCloseButton(QWidget *parent, const QString &objectName, SheetClose closing, const QColor &ink)
{
    QToolButton *close = closeButton(parent, objectName, ink);
    if (closing == SheetClose::closesSheet)
        closeSheetOnClick(close);
    return close;
}

SheetHeadParts addSheetHead(QVBoxLayout *column, QWidget *parent, const SheetHead &head)
{
    if (head.handleBar) {
        auto *handle = new QFrame(parent);
        handle->setObjectName(QStringLiteral("sheetHandle"));
        // The bar and the heading row both carry this property, which marks them as the part that
        // stays on top when the content scrolls.
        handle->setProperty(kSheetHeadProperty, true);
        handle->setFixedSize(44, 5);
        handle->setStyleSheet(QStringLiteral("QFrame#sheetHandle { background: %1; border-radius: 2px; }")
                                  .arg(cssColor(Palette::outline.pick())));
        column->addWidget(handle, 0, Qt::AlignHCenter);
    }
    SheetHeadParts parts;
    parts.row = new QHBoxLayout;
    parts.row->setProperty(kSheetHeadProperty, true);
    parts.row->setContentsMargins(head.margins);
    if (!head.icon.isEmpty()) {
        auto *icon = new QLabel(parent);
        icon->setObjectName(head.namePrefix + QStringLiteral("Icon"));
        icon->setPixmap(icons::pixmapByName(head.icon, Palette::brand.pick(), 22));
        parts.row->addWidget(icon);
    }
    const TextStyle &style = head.style ? *head.style : Type::sheetTitle;
    QWidget *heading = nullptr;
    if (head.elidedLines > 0) {
        auto *elided = new ElidedLabel(head.heading, parent);
        elided->setMaxLines(head.elidedLines);
        // With its own width ignored, a long heading does not widen the sheet; it takes what the
        // row has left and is cut there.
        elided->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        heading = elided;
    } else {
        heading = new QLabel(head.heading, parent);
    }
    // With namePrefix "leave" and no headingName the heading is named "leaveHeading".
    heading->setObjectName(head.headingName.isEmpty() ? head.namePrefix + QStringLiteral("Heading") : head.headingName);
    setTextStyle(heading, style);
    parts.heading = heading;
    // The heading, or the column of heading and lines, takes the row's stretch, which pushes the
    // close button to the far end.
    if (head.lines.isEmpty()) {
        parts.row->addWidget(heading, 1);
    } else {
        auto *titles = new QVBoxLayout;
        titles->setSpacing(2);
        titles->addWidget(heading);
        for (const QString &text : head.lines) {
            auto *line = new QLabel(text, parent);
            line->setProperty("secondary", true);
            titles->addWidget(line);
        }
        parts.row->addLayout(titles, 1);
    }
    parts.close = makeSheetCloseButton(parent, head.closeName.isEmpty() ? head.namePrefix + QStringLiteral("Close") : head.closeName,
                                       head.closing);
    // Beside several lines of text the button stays level with the heading instead of dropping to
    // the middle of the row.
    parts.row->addWidget(parts.close, 0, head.lines.isEmpty() ? Qt::Alignment() : Qt::AlignTop);
    column->addLayout(parts.row);
    return parts;
}

QToolButton *addSheetHead(QFrame *sheet, const QString &heading, const QString &namePrefix, bool handleBar,
                          SheetClose closing)
{
    SheetHead head;
    head.heading = heading;
    head.namePrefix = namePrefix;
    head.handleBar = handleBar;
    head.closing = closing;
    // The sheet must have its QVBoxLayout set before this call: the cast gives null for another
    // layout or none, and the column is used without a test.
    return addSheetHead(qobject_cast<QVBoxLayout *>(sheet->layout()), sheet, head).close;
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
    // Equal stretch lets fields added to one row share its width.
    row->addLayout(column, 1);
}

} // namespace qb
