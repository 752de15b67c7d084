// The yardstick of the start-up benchmark: a bare Qt window of the program's size, linked
// against Qt Widgets only. Prints "first frame" once it has painted for the first time.

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

namespace {

class FirstFrameReporter : public QObject
{
public:
    explicit FirstFrameReporter(QWidget *window) : m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The first widget painted in the window, whichever lies on top.
        if (event->type() == QEvent::Paint && !m_reported && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            m_reported = true;
            QTimer::singleShot(0, this, [this] {
                qApp->removeEventFilter(this);
                std::puts("first frame");
                std::fflush(stdout);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
    bool m_reported = false;
};

} // namespace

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
