#pragma once
// Work that the first frame does not need waits for it, so the window appears sooner: the
// session's restore (the secure store starts the session bus and the keyring), the style
// sheet, the window's icon. The program names its main window once; until that window has shown its first frame,
// afterFirstFrame queues the work. With no window named (tests, tools) or once the frame is
// out, the work runs on the next turn of the event loop.

#include <QObject>

#include <functional>

class QWidget;

namespace qb {

// The window whose first frame queued work waits for. A window that shows nothing within a
// few seconds (hidden, never exposed) releases the work all the same.
void waitForFirstFrameOf(QWidget *window);

// Runs work on the event loop once the first frame is out; dropped if context is gone by then.
void afterFirstFrame(QObject *context, std::function<void()> work);

// Whether work given to afterFirstFrame now waits for a first frame.
bool waitingForFirstFrame();

} // namespace qb
