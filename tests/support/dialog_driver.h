#pragma once
// Driving the platform's real dialogs (Qt's own file and print dialogs, as they open under the
// offscreen platform) as a user would: the dialog is the window the user faces; a file's path
// is typed, and the dialog is accepted or cancelled. The helpers
// fail the running test when the dialog does not show or behave; callers check
// QTest::currentTestFailed() after them.

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace qb::test {

// The dialog of type T the user faces, or nullptr.
template <typename T>
T *facedDialog()
{
    return qobject_cast<T *>(QApplication::activeModalWidget());
}

// The shown button of a standard kind in dialog's button boxes.
inline QPushButton *dialogButton(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>()) {
        if (QPushButton *button = box->button(which); button && button->isVisible())
            return button;
    }
    return nullptr;
}

// Types text over edit's text, with the keyboard in edit as it is when the user types there
// (a file dialog rewrites the name field that has no focus as its list selection changes).
inline void typeOver(QLineEdit *edit, const QString &text)
{
    QWidget *window = edit->window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Waits for the file dialog and types the full paths of names in folder into its name field,
// as a user may type them (several as "\"a\" \"b\"").
inline QFileDialog *fillFileDialog(const QString &folder, const QStringList &names)
{
    QFileDialog *dialog = nullptr;
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT((dialog = facedDialog<QFileDialog>()), 10000);
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        QStringList paths;
        for (const QString &name : names)
            paths << QDir(folder).filePath(name);
        typeOver(edit, paths.size() == 1 ? paths.first() : u'"' + paths.join(QStringLiteral("\" \"")) + u'"');
    }();
    return dialog;
}

// Clicks dialog's accepting button (Open, Save, Print) or its Cancel.
inline void finishDialog(QWidget *dialog, bool accept, QDialogButtonBox::StandardButton accepting)
{
    QVERIFY(dialog);
    QPushButton *button = dialogButton(dialog, accept ? accepting : QDialogButtonBox::Cancel);
    QVERIFY(button);
    QTRY_VERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

// Answers the file dialog that opens next with name in folder, accepted.
inline void chooseInFileDialog(const QString &folder, const QString &name, QDialogButtonBox::StandardButton accepting)
{
    QFileDialog *dialog = fillFileDialog(folder, {name});
    if (QTest::currentTestFailed())
        return;
    finishDialog(dialog, true, accepting);
}

} // namespace qb::test
