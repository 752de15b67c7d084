/*
 * Takes one real window through minimise, restore, hide and show, and compares the states
 * AppLifecycle signals for it with the sequence expected so far.
 */
#include "platform/app_lifecycle.h"
#include "support/environment.h"

#include <QSignalSpy>
#include <QWidget>

using namespace qb;
using State = AppLifecycle::State;

class AppLifecycleTest : public QObject
{
    Q_OBJECT

    // The reported states with repeats in a row collapsed.
    static QList<State> states(const QSignalSpy &spy)
    {
        QList<State> result;
        for (const auto &args : spy) {
            const auto s = args.at(0).value<State>();
            // Two paused signals for one minimise count as one, while paused, resumed, paused
            // keeps all three.
            if (result.isEmpty() || result.constLast() != s)
                result << s;
        }
        return result;
    }

private slots:
    void mainWindowReportsMinimiseHideAndRestore()
    {
        AppLifecycle lifecycle;
        QWidget window;
        lifecycle.watch(&window);
        window.show();
        // The spy starts after the first show, so that show adds nothing to the lists. It is not
        // cleared between steps, so each comparison covers the whole sequence.
        QSignalSpy spy(&lifecycle, &AppLifecycle::stateChanged);

        window.showMinimized();
        QCOMPARE(states(spy), QList<State>{State::paused});
        window.showNormal();
        QCOMPARE(states(spy), (QList<State>{State::paused, State::resumed}));
        window.hide();
        QCOMPARE(states(spy), (QList<State>{State::paused, State::resumed, State::hidden}));
        window.show();
        QCOMPARE(states(spy), (QList<State>{State::paused, State::resumed, State::hidden, State::resumed}));
    }
};

QB_TEST_MAIN(AppLifecycleTest)
#include "test_app_lifecycle.moc"
