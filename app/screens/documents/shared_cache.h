#pragma once
// Pictures and fits already worked out, by key, shared by the UI thread and the workers that
// draw class packs: kept under a lock, and started again when full.

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <optional>

namespace qb::documents {

template <typename T>
class SharedCache
{
public:
    explicit SharedCache(qsizetype capacity) : m_capacity(capacity) {}

    std::optional<T> find(const QString &key) const
    {
        QMutexLocker locked(&m_lock);
        const auto found = m_items.constFind(key);
        if (found == m_items.constEnd())
            return std::nullopt;
        return *found;
    }

    // What key holds, or a default T (a null picture) when it holds nothing.
    T value(const QString &key) const { return find(key).value_or(T()); }

    void insert(const QString &key, const T &item)
    {
        QMutexLocker locked(&m_lock);
        if (m_items.size() >= m_capacity)
            m_items.clear();
        m_items.insert(key, item);
    }

private:
    mutable QMutex m_lock;
    QHash<QString, T> m_items;
    qsizetype m_capacity;
};

} // namespace qb::documents
