/*
 * Builds the title, the scrolling body and the right-aligned row of Cancel and save buttons, then
 * hands their pointers back in a plain struct. No signal is connected here, so the caller wires
 * both buttons itself. The order matters: build comes first, the fields go into column next, and
 * fitBody runs last because it closes the column with a stretch and measures what was added.
 */
#include "screens/fees/form_dialog_frame.h"

#include "core/app_theme.h"
#include "widgets/form_fields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qb {

FormDialogFrame FormDialogFrame::build(QWidget *dialog, const QString &title, const QString &prefix, const QString &saveLabel,
                                       const QString &saveName, int saveWidth)
{
    FormDialogFrame frame;
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(22, 20, 22, 16);
    outer->setSpacing(12);
    frame.title = new QLabel(title, dialog);
    frame.title->setObjectName(prefix + QStringLiteral("Title"));
    frame.title->setWordWrap(true);
    setTextStyle(frame.title, Type::dialogTitle);
    outer->addWidget(frame.title);

    frame.body = new QWidget;
    frame.column = new QVBoxLayout(frame.body);
    frame.column->setContentsMargins(0, 0, 0, 0);
    frame.column->setSpacing(6);
    frame.scroll = new QScrollArea(dialog);
    frame.scroll->setObjectName(prefix + QStringLiteral("Scroll"));
    frame.scroll->setFrameShape(QFrame::NoFrame);
    frame.scroll->setWidgetResizable(true);
    frame.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frame.scroll->setWidget(frame.body);
    // setWidget switches on the body's background fill, so both fills are turned off after it;
    // done earlier, the body's setting would be lost.
    frame.scroll->viewport()->setAutoFillBackground(false);
    frame.body->setAutoFillBackground(false);
    outer->addWidget(frame.scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    frame.cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    frame.cancel->setObjectName(prefix + QStringLiteral("Cancel"));
    setStyleProperty(frame.cancel, "variant", QStringLiteral("text"));
    frame.save = new BusyButton(saveLabel, dialog);
    frame.save->setObjectName(saveName);
    frame.save->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    frame.save->setMinimumWidth(saveWidth);
    actions->addWidget(frame.cancel);
    actions->addWidget(frame.save);
    outer->addLayout(actions);
    return frame;
}

void FormDialogFrame::fitBody(int maxHeight) const
{
    column->addStretch(1);
    // This is a minimum, so the layout may still give more. With maxHeight 420, a body hint of 300
    // asks for 308, while a hint of 500 asks for 420 and the rest scrolls.
    scroll->setMinimumHeight(std::min(body->sizeHint().height() + 8, maxHeight));
}

} // namespace qb
