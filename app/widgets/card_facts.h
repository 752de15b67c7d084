#pragma once
// The facts a record's card shows, each on a line of its own: a fact the record lacks leaves its
// line out, rather than showing a caption with nothing after it.

#include "core/json.h"

#include <QString>

#include <optional>
#include <string_view>

namespace qb {

// The text of a fact a card shows: none when the value is absent, null or blank (a field left
// empty in a form comes back as "").
inline std::optional<QString> shownFact(const Json *value)
{
    if (json::isNone(value))
        return std::nullopt;
    QString text = json::text(value);
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

inline std::optional<QString> shownFact(const Json &record, std::string_view key)
{
    return shownFact(json::find(record, key));
}

} // namespace qb
