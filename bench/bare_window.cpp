// The yardstick of the start-up benchmark: a bare Qt window of the program's size, linked
// against Qt Widgets only. Prints "first frame" once it has painted for the first time.

#include "first_frame_reporter.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setGeometry(10, 10, 1280, 720);
    FirstFrameReporter firstFrame(&window);
    app.installEventFilter(&firstFrame);
    window.show();
    return app.exec();
}
