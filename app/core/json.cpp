#include "core/json.h"
#include "core/json_module.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace qb {

namespace {

// ---- The slow, exact path: nlohmann's own parser, with the nesting limit ----------------------

// nlohmann's DOM builder (the one Json::parse uses), refusing containers nested too deep. Its
// parser keeps its own state on the heap, so no depth can exhaust the stack while it reads.
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<Json>
{
public:
    explicit DepthLimitedBuilder(Json &result) : json_sax_dom_parser(result, /*allow_exceptions=*/false) {}

    bool start_object(std::size_t size)
    {
        return ++m_depth <= kMaxJsonDepth && json_sax_dom_parser::start_object(size);
    }
    bool end_object()
    {
        --m_depth;
        return json_sax_dom_parser::end_object();
    }
    bool start_array(std::size_t size)
    {
        return ++m_depth <= kMaxJsonDepth && json_sax_dom_parser::start_array(size);
    }
    bool end_array()
    {
        --m_depth;
        return json_sax_dom_parser::end_array();
    }

private:
    int m_depth = 0;
};

std::optional<Json> parseExactly(std::string_view text)
{
    Json result;
    DepthLimitedBuilder builder(result);
    if (!Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                         /*strict=*/true, /*ignore_comments=*/false)
        || builder.is_errored())
        return std::nullopt;
    return result;
}

std::atomic<std::uint64_t> fastReads{0};
std::atomic<std::uint64_t> exactReads{0};

std::optional<Json> decode(std::string_view text, bool padded)
{
    // nlohmann skips a UTF-8 byte-order mark at the very start; simdjson does not.
    std::string_view content = text;
    if (content.size() >= 3 && std::memcmp(content.data(), "\xEF\xBB\xBF", 3) == 0) {
        content.remove_prefix(3);
        padded = false;
    }
    if (content.empty())
        return std::nullopt;
    Json result;
    switch (readJsonFast(content, padded, result)) {
    case JsonFastRead::parsed:
        fastReads.fetch_add(1, std::memory_order_relaxed);
        return result;
    case JsonFastRead::tooDeep:
        return std::nullopt;
    case JsonFastRead::refused:
        // What simdjson refuses or cannot hold exactly (numbers beyond 64 bits, "-0", ...)
        // is read as nlohmann reads it.
        break;
    }
    exactReads.fetch_add(1, std::memory_order_relaxed);
    return parseExactly(text);
}

} // namespace

std::optional<Json> parseJson(std::string_view text)
{
    return decode(text, false);
}

std::optional<Json> parseJson(const QByteArray &bytes)
{
    // simdjson reads a little past the end; a buffer with that much room after the text is not
    // copied. Only the room after it counts: capacity() also counts the room before the text of
    // an array trimmed at its front (remove(0, n) moves the start, keeping the buffer). The copy
    // shares the buffer; data_ptr() is not offered on a const array.
    const bool padded = QByteArray(bytes).data_ptr().freeSpaceAtEnd() >= qsizetype(kJsonReadPadding);
    return decode(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), padded);
}

JsonReads jsonReads()
{
    return JsonReads{fastReads.load(std::memory_order_relaxed), exactReads.load(std::memory_order_relaxed)};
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
    // A record keeps its keys in order, so this is a walk over them, as nlohmann's own find is.
    // Names are short: the length first, then the bytes in a loop, with no call per name (a
    // memcmp per name took as long as the rest of a lookup).
    const size_t size = key.size();
    const char *wanted = key.data();
    for (const auto &[name, value] : *object.get_ptr<const Json::object_t *>()) {
        if (name.size() != size)
            continue;
        const char *have = name.data();
        size_t i = 0;
        while (i < size && have[i] == wanted[i])
            ++i;
        if (i == size)
            return &value;
    }
    return nullptr;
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

QString idText(const Json &record)
{
    return text(find(record, "id"));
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

std::optional<qint64> nullableInt(const Json *value)
{
    if (isNone(value))
        return std::nullopt;
    if (value->is_number_float()) {
        const double cut = std::trunc(value->get<double>());
        // NaN and numbers beyond the 64-bit range have no whole number.
        if (!(cut >= -9.2233720368547758e18 && cut < 9.2233720368547758e18))
            return std::nullopt;
        return qint64(cut);
    }
    return wholeNumber(value);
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
