#pragma once
// Awaiting a task for at most a given time. The task runs on; when it has not ended within the
// limit the awaiter fails with TimeLimitError, and whatever the task brings later is dropped.

#include "core/async.h"

#include <qcoro/qcorosignal.h>

#include <QObject>
#include <QString>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace qb {

class TimeLimitError : public std::runtime_error
{
public:
    explicit TimeLimitError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// Emits ended() when a limited task ends or its time runs out.
class TimeLimitSignal : public QObject
{
    Q_OBJECT
signals:
    void ended();
};

template <typename T>
QCoro::Task<T> withTimeLimit(QCoro::Task<T> task, int milliseconds, QString timeoutText)
{
    struct State
    {
        std::optional<T> value;
        std::exception_ptr error;
        bool ended = false;
        TimeLimitSignal signal;
    };
    auto state = std::make_shared<State>();
    auto run = [](QCoro::Task<T> work, std::shared_ptr<State> into) -> QCoro::Task<> {
        try {
            into->value.emplace(co_await std::move(work));
        } catch (...) {
            into->error = std::current_exception();
        }
        into->ended = true;
        emit into->signal.ended();
    };
    launch(run(std::move(task), state), QStringLiteral("time-limited task"));
    if (!state->ended) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &state->signal, &TimeLimitSignal::ended);
        timer.start(milliseconds);
        co_await qCoro(&state->signal, &TimeLimitSignal::ended);
    }
    if (!state->ended)
        throw TimeLimitError(timeoutText);
    if (state->error)
        std::rethrow_exception(state->error);
    co_return std::move(*state->value);
}

} // namespace qb
