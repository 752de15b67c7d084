#pragma once
// Building request paths for the backend client: every id or text put into a path is one
// percent-encoded segment, and every query value is percent-encoded ("+" included), so no
// caller text can change the path or add parameters.

#include "services/api_errors.h"

#include <QString>
#include <QUrl>

#include <utility>
#include <vector>

namespace qb::api {

// One path segment. An empty text, "." or ".." cannot be one: the URL layer folds dot
// segments even when they are percent-encoded ("/items/.." would reach the collection's
// parent), and an empty one lands on the collection itself. Such an id is refused before
// anything is sent.
inline QString seg(const QString &text)
{
    if (text.isEmpty() || text == QLatin1String(".") || text == QLatin1String(".."))
        throw SchoolApiException(QStringLiteral("Invalid id: \"%1\"").arg(text));
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

inline QString seg(qint64 id)
{
    return QString::number(id);
}

// Query parameters in the order they are added.
class Query
{
public:
    Query &add(const QString &key, const QString &value)
    {
        m_items.emplace_back(key, value);
        return *this;
    }
    Query &addIf(bool condition, const QString &key, const QString &value)
    {
        if (condition)
            add(key, value);
        return *this;
    }
    bool isEmpty() const { return m_items.empty(); }

    // path followed by "?" and the encoded parameters; path alone when there are none.
    QString on(const QString &path) const
    {
        if (m_items.empty())
            return path;
        QString out = path + QLatin1Char('?');
        bool first = true;
        for (const auto &[key, value] : m_items) {
            if (!first)
                out += QLatin1Char('&');
            first = false;
            out += QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=')
                + QString::fromLatin1(QUrl::toPercentEncoding(value));
        }
        return out;
    }

private:
    std::vector<std::pair<QString, QString>> m_items;
};

} // namespace qb::api
