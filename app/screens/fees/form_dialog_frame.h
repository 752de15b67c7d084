#pragma once
// The frame of the office's fee form dialogs (the class event fee, a payment option): the
// title, a body that scrolls when the window is short, and "Cancel" beside the button that
// saves, which shows a small ring in place of its label while the save runs.

#include <QString>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace qb {

class BusyButton;

struct FormDialogFrame
{
    QLabel *title = nullptr;
    QWidget *body = nullptr;      // the fields go into column, inside body
    QVBoxLayout *column = nullptr;
    QScrollArea *scroll = nullptr;
    QPushButton *cancel = nullptr;
    BusyButton *save = nullptr;

    // Lays dialog out; prefix names the parts (prefix + "Title", "Scroll", "Cancel").
    static FormDialogFrame build(QWidget *dialog, const QString &title, const QString &prefix, const QString &saveLabel,
                                 const QString &saveName, int saveWidth);
    // Once the fields are in: the body shows whole up to maxHeight, and scrolls beyond it.
    void fitBody(int maxHeight) const;
};

} // namespace qb
