#pragma once
// How the floors of the benchmarks read a backend record (an nlohmann JSON object) without the
// app's readers: a value's text and a whole number.

#include <QString>

namespace qb::bench {

// A string as it is, any other value as written ("12", "12.5", "true"), a missing or null one as "".
template <typename Record>
QString plainText(const Record &record, const char *key)
{
    const auto at = record.find(key);
    if (at == record.end() || at->is_null())
        return {};
    return QString::fromStdString(at->is_string() ? at->template get_ref<const std::string &>() : at->dump());
}

// An integer as it is, else the value's trimmed text read as one (0 when it is none).
template <typename Record>
qint64 plainWhole(const Record &record, const char *key)
{
    const auto at = record.find(key);
    if (at != record.end() && at->is_number_integer())
        return at->template get<qint64>();
    return plainText(record, key).trimmed().toLongLong();
}

} // namespace qb::bench
