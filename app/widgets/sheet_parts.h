#pragma once
// The parts a bottom sheet with a form is built from: its head (the handle bar, the heading and
// the close button) and the scroll area around its fields.

#include <QColor>
#include <QMargins>
#include <QString>
#include <QStringList>

class QFrame;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace qb {

struct TextStyle;

// What a click on the head's close button does.
enum class SheetClose {
    // Closes the sheet the head sits in, as Esc would: not while it cannot be dismissed (a save
    // in flight).
    closesSheet,
    // Nothing of its own: the caller connects the button (a sheet that asks before closing).
    byCaller,
};

// What the head of a sheet or dialog shows, and its names.
struct SheetHead
{
    QString heading;
    // The heading is named namePrefix + "Heading" and the close button namePrefix + "Close",
    // unless headingName or closeName say otherwise.
    QString namePrefix;
    QString headingName;
    QString closeName;
    // A Feather icon before the heading, in the brand colour.
    QString icon;
    // Lines in the secondary colour under the heading (what the form is for).
    QStringList lines;
    // The heading's style; Type::sheetTitle when none.
    const TextStyle *style = nullptr;
    // A heading that does not fit ends in "…", on at most this many lines (0: a plain label).
    int elidedLines = 0;
    // The handle bar above the heading. A sheet opened with SheetHeights gets its drag handle
    // from the overlay: leave it off there.
    bool handleBar = true;
    // The margins of the heading row inside its column.
    QMargins margins;
    SheetClose closing = SheetClose::closesSheet;
};

// The parts of a head made by addSheetHead.
struct SheetHeadParts
{
    QHBoxLayout *row = nullptr;
    QWidget *heading = nullptr; // a QLabel, or an ElidedLabel for an elided heading
    QToolButton *close = nullptr;
};

// The handle bar, the heading and the close button at the top of column, their parent being
// parent. The head stays on top when the overlay makes the sheet's content scroll
// (core/sheet_fit.h).
SheetHeadParts addSheetHead(QVBoxLayout *column, QWidget *parent, const SheetHead &head);
// The same at the top of a sheet whose layout is a QVBoxLayout; returns the close button
// (namePrefix + "Close"; the heading namePrefix + "Heading").
QToolButton *addSheetHead(QFrame *sheet, const QString &heading, const QString &namePrefix, bool handleBar = true,
                          SheetClose closing = SheetClose::closesSheet);
// The close button ("x") at the end of a heading row laid out by its sheet (a logo, a band of
// colour), named objectName. A click closes the sheet or dialog it sits in as Esc would: not
// while it cannot be dismissed (a save in flight), unless closing is byCaller. ink, when
// valid, is the colour of its cross on a ground of the sheet's own (white on a coloured band).
QToolButton *makeSheetCloseButton(QWidget *parent, const QString &objectName, SheetClose closing = SheetClose::closesSheet,
                                  const QColor &ink = {});
// A scroll area around a sheet's fields that asks for the whole height of its content, so the
// sheet is as high as its form and scrolls only when the window is lower (makeFittingScroll of
// core/sheet_fit.h, named "sheetScroll").
QScrollArea *makeSheetScroll(QWidget *content);
// A caption above a field (addLabelledField of form_fields.h), in a column of its own added to
// row: fields side by side, sharing the row's width.
void addSheetField(QHBoxLayout *row, QWidget *parent, const QString &caption, QWidget *field);

} // namespace qb
