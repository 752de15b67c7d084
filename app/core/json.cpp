#include "core/json.h"

#include <QByteArray>

namespace qb {

std::optional<Json> parseJson(std::string_view text)
{
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<Json> parseJson(const QByteArray &bytes)
{
    return parseJson(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

std::string dumpJson(const Json &value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QByteArray dumpJsonBytes(const Json &value)
{
    return QByteArray::fromStdString(dumpJson(value));
}

namespace json {

const Json *find(const Json &object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const Json *firstOf(const Json &object, std::initializer_list<std::string_view> keys)
{
    for (auto key : keys) {
        const Json *v = find(object, key);
        if (v && !v->is_null())
            return v;
    }
    return nullptr;
}

bool isNone(const Json *value)
{
    return value == nullptr || value->is_null();
}

QString text(const Json *value)
{
    if (isNone(value))
        return {};
    return text(*value);
}

QString text(const Json &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    return QString::fromStdString(dumpJson(value));
}

QString textOf(const Json &object, std::initializer_list<std::string_view> keys, const QString &fallback)
{
    const Json *v = firstOf(object, keys);
    return v ? text(v) : fallback;
}

std::optional<qint64> wholeNumber(const Json *value)
{
    if (isNone(value))
        return std::nullopt;
    if (value->is_number_integer())
        return value->get<qint64>();
    bool ok = false;
    const qint64 n = text(value).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<double> number(const Json *value)
{
    if (isNone(value))
        return std::nullopt;
    if (value->is_number())
        return value->get<double>();
    if (!value->is_string())
        return std::nullopt;
    bool ok = false;
    const double n = text(value).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(n) : std::nullopt;
}

bool flag(const Json *value)
{
    if (isNone(value))
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() != 0.0;
    if (value->is_string()) {
        const QString t = text(value).trimmed().toLower();
        return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("yes");
    }
    return false;
}

bool isTrue(const Json *value)
{
    return value && value->is_boolean() && value->get<bool>();
}

std::optional<QString> firstErrorEntry(const Json &body)
{
    const Json *errors = find(body, "errors");
    if (!errors || !errors->is_object())
        return std::nullopt;
    for (const auto &item : errors->items()) {
        const Json &value = item.value();
        if (value.is_null())
            continue;
        if (value.is_array() && !value.empty())
            return text(value.front());
        return text(value);
    }
    return std::nullopt;
}

} // namespace json
} // namespace qb
