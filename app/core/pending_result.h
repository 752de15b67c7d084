#pragma once
// A result that arrives later and that any number of coroutines can await: the result of a
// pushed page (delivered when it is popped) or of a dialog or sheet (when it is closed).

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QVariant>

#include <memory>

namespace qb {

class PendingResult : public QObject
{
    Q_OBJECT
public:
    bool isDone() const { return m_done; }
    QVariant value() const { return m_value; }

    // The first completion wins; later ones are ignored. Awaiters resume on a later turn of
    // the event loop, never inside the code (or the destructor) that completed the result.
    void complete(const QVariant &value);

    // Waits for the result. The frame keeps the shared state alive, so the wait ends even when
    // whoever completes it is gone by then.
    static QCoro::Task<QVariant> wait(std::shared_ptr<PendingResult> result);

signals:
    void completed();

private:
    bool m_done = false;
    QVariant m_value;
};

} // namespace qb
