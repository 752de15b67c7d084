#pragma once
// The application's lifecycle as the session holder sees it: resumed, made inactive, hidden or
// paused. The program's main window reports them through watch(); tests call report().

#include <QObject>

class QWidget;

namespace qb {

class AppLifecycle : public QObject
{
    Q_OBJECT
public:
    enum class State { resumed, inactive, hidden, paused };
    Q_ENUM(State)

    explicit AppLifecycle(QObject *parent = nullptr);

    // Follows the application's state (active, inactive, hidden, suspended) and the window:
    // minimised is paused, hidden is hidden, shown or restored is resumed.
    void watch(QWidget *window);

    // Reports a state change.
    void report(State state);

signals:
    void stateChanged(qb::AppLifecycle::State state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace qb
