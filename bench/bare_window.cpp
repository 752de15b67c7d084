// The yardsticks of the start-up benchmark: a bare Qt window of the program's size, linked
// against Qt Widgets only; with --text it also draws one line of text in Inter at the body size,
// so the font look-up every text-drawing window pays is in it too. Prints "first frame" once it
// has painted for the first time.

#include "first_frame_reporter.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setGeometry(10, 10, 1280, 720);
    if (app.arguments().contains(QStringLiteral("--text"))) {
        auto *line = new QLabel(QStringLiteral("Sign in to your school account"), &window);
        QFont font = line->font();
        font.setFamilies({QStringLiteral("Inter")});
        font.setPixelSize(14);
        line->setFont(font);
        line->setAlignment(Qt::AlignCenter);
        window.setCentralWidget(line);
    }
    FirstFrameReporter firstFrame(&window);
    window.show();
    return app.exec();
}
