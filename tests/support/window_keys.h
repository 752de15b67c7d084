#pragma once
// Typing as the window system delivers it: each key goes to the window, and the application
// hands it to whatever has the keyboard focus there, as it does for a user's keyboard. QTest's
// keys on a widget go to that widget alone, wherever the focus is, so they cannot show where
// the typing lands.
//
//   typeInWindow(sheet, QStringLiteral("Rao"));   // lands in the focused field, or nowhere

#include <QCoreApplication>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace qb::test {

// Types text (plain ASCII: letters, digits, the space) into the window that holds widget.
inline void typeInWindow(QWidget *widget, const QString &text)
{
    QWindow *window = widget ? widget->window()->windowHandle() : nullptr;
    QVERIFY2(window, "the widget has no window to type into");
    for (const QChar ch : text)
        QTest::keyClick(window, ch.toLatin1());
    QCoreApplication::processEvents();
}

// Presses key (Space, Tab, ...) in the window that holds widget.
inline void pressInWindow(QWidget *widget, Qt::Key key)
{
    QWindow *window = widget ? widget->window()->windowHandle() : nullptr;
    QVERIFY2(window, "the widget has no window to type into");
    QTest::keyClick(window, key);
    QCoreApplication::processEvents();
}

} // namespace qb::test
