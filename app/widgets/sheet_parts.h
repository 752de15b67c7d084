#pragma once
// The parts a bottom sheet with a form is built from: its head (the handle bar, the heading and
// the close button) and the scroll area around its fields.

#include <QString>

class QFrame;
class QHBoxLayout;
class QScrollArea;
class QToolButton;
class QWidget;

namespace qb {

// What a click on the head's close button does.
enum class SheetClose {
    // Closes the sheet the head sits in, as Esc would: not while it cannot be dismissed (a save
    // in flight).
    closesSheet,
    // Nothing of its own: the caller connects the button (a sheet that asks before closing).
    byCaller,
};

// The handle bar, the heading and the close button at the top of a sheet whose layout is a
// QVBoxLayout; returns the close button (namePrefix + "Close"; the heading namePrefix + "Heading").
// A sheet opened with SheetHeights gets its drag handle from the overlay: pass handleBar false.
// The head stays on top when the overlay makes the sheet's content scroll (core/sheet_fit.h).
QToolButton *addSheetHead(QFrame *sheet, const QString &heading, const QString &namePrefix, bool handleBar = true,
                          SheetClose closing = SheetClose::closesSheet);
// The close button ("x") at the end of a sheet's heading row, named objectName. A click closes
// the sheet it sits in as Esc would: not while the sheet cannot be dismissed (a save in flight).
QToolButton *makeSheetCloseButton(QWidget *parent, const QString &objectName);
// A scroll area around a sheet's fields that asks for the whole height of its content, so the
// sheet is as high as its form and scrolls only when the window is lower (makeFittingScroll of
// core/sheet_fit.h, named "sheetScroll").
QScrollArea *makeSheetScroll(QWidget *content);
// A caption above a field (addLabelledField of form_fields.h), in a column of its own added to
// row: fields side by side, sharing the row's width.
void addSheetField(QHBoxLayout *row, QWidget *parent, const QString &caption, QWidget *field);

} // namespace qb
