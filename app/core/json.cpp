#include "core/json.h"

#include <QByteArray>

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstring>
#include <memory>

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

// ---- The fast path: simdjson's DOM turned into the same record --------------------------------

class RecordBuilder
{
public:
    // False when the record must come from nlohmann's parser instead, or is nested too deep.
    bool build(simdjson::dom::element element, Json &out, int depth = 1)
    {
        switch (element.type()) {
        case simdjson::dom::element_type::OBJECT:
            return buildObject(element.get_object().value_unsafe(), out, depth);
        case simdjson::dom::element_type::ARRAY: {
            if (depth > kMaxJsonDepth)
                return refuseDepth();
            const simdjson::dom::array array = element.get_array().value_unsafe();
            out = Json::array();
            auto &items = out.get_ref<Json::array_t &>();
            items.reserve(array.size());
            for (simdjson::dom::element item : array) {
                if (!build(item, items.emplace_back(), depth + 1))
                    return false;
            }
            return true;
        }
        case simdjson::dom::element_type::STRING: {
            const std::string_view text = element.get_string().value_unsafe();
            out = Json(std::string(text));
            return true;
        }
        case simdjson::dom::element_type::INT64: {
            // nlohmann keeps every integer written without a minus sign as unsigned.
            const int64_t value = element.get_int64().value_unsafe();
            if (value < 0)
                out = Json(static_cast<Json::number_integer_t>(value));
            else
                out = Json(static_cast<Json::number_unsigned_t>(value));
            if (value == 0)
                m_sawZero = true;
            return true;
        }
        case simdjson::dom::element_type::UINT64:
            out = Json(static_cast<Json::number_unsigned_t>(element.get_uint64().value_unsafe()));
            return true;
        case simdjson::dom::element_type::DOUBLE:
            out = Json(element.get_double().value_unsafe());
            return true;
        case simdjson::dom::element_type::BOOL:
            out = Json(element.get_bool().value_unsafe());
            return true;
        case simdjson::dom::element_type::NULL_VALUE:
            out = Json(nullptr);
            return true;
        }
        return false;
    }

    // True when an integer zero was read: "-0" reads as zero too, but nlohmann keeps it signed.
    bool sawZero() const { return m_sawZero; }
    bool tooDeep() const { return m_tooDeep; }

private:
    bool refuseDepth()
    {
        m_tooDeep = true;
        return false;
    }

    bool buildObject(simdjson::dom::object object, Json &out, int depth)
    {
        if (depth > kMaxJsonDepth)
            return refuseDepth();
        out = Json::object();
        auto &members = out.get_ref<Json::object_t &>();
        members.reserve(object.size());
        // Keys are told apart by a cheap fingerprint first; only a fingerprint seen before in
        // this object costs a search for a repeated key.
        uint64_t seen = 0;
        for (simdjson::dom::key_value_pair field : object) {
            const std::string_view key = field.key;
            const uint64_t bit = uint64_t(1) << ((key.size() * 7 + (key.empty() ? 0 : uint8_t(key.front()) * 3 + uint8_t(key.back()))) & 63);
            if (seen & bit) {
                auto repeated = std::find_if(members.begin(), members.end(),
                                             [key](const auto &member) { return member.first == key; });
                if (repeated != members.end()) {
                    // As nlohmann reads a repeated key: the last value, in the first one's place.
                    if (!build(field.value, repeated->second, depth + 1))
                        return false;
                    continue;
                }
            }
            seen |= bit;
            // The vector beneath the ordered map: the search for an existing key is done above.
            auto &member = members.Container::emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                                                           std::forward_as_tuple());
            if (!build(field.value, member.second, depth + 1))
                return false;
        }
        return true;
    }

    bool m_sawZero = false;
    bool m_tooDeep = false;
};

// True when text holds "-0" as a whole number (or inside a string: rare enough to read slowly).
bool mayHoldNegativeZero(std::string_view text)
{
    const char *p = text.data();
    const char *end = p + text.size();
    while ((p = static_cast<const char *>(std::memchr(p, '-', size_t(end - p)))) != nullptr) {
        ++p;
        if (p == end || *p != '0')
            continue;
        const char *next = p + 1;
        if (next == end || (*next != '.' && *next != 'e' && *next != 'E' && (*next < '0' || *next > '9')))
            return true;
    }
    return false;
}

// simdjson refuses a filled container at its own limit (an empty one only past it), so its
// limit sits one above ours and the builder refuses what lies beyond ours.
constexpr size_t kParserDepth = kMaxJsonDepth + 1;

// Bodies up to this size reuse one small parser per thread.
constexpr size_t kSmallBodyBytes = 64 * 1024;
// One parser for larger bodies is kept between decodes, up to this capacity: allocating its
// buffers afresh costs about a third of a large decode. A decode that finds it taken (two run
// at once) uses a parser of its own.
constexpr size_t kKeptParserBytes = 16 * 1024 * 1024;

class LargeParserSlot
{
public:
    ~LargeParserSlot() { delete m_parser.exchange(nullptr); }

    std::unique_ptr<simdjson::dom::parser> take()
    {
        std::unique_ptr<simdjson::dom::parser> parser(m_parser.exchange(nullptr));
        if (!parser)
            parser = std::make_unique<simdjson::dom::parser>();
        return parser;
    }

    void giveBack(std::unique_ptr<simdjson::dom::parser> parser)
    {
        if (parser->capacity() > kKeptParserBytes)
            return;
        simdjson::dom::parser *empty = nullptr;
        if (m_parser.compare_exchange_strong(empty, parser.get()))
            parser.release();
    }

private:
    std::atomic<simdjson::dom::parser *> m_parser{nullptr};
};

LargeParserSlot &largeParserSlot()
{
    static LargeParserSlot slot;
    return slot;
}

enum class Fast { parsed, refused, tooDeep };

Fast parseWith(simdjson::dom::parser &parser, std::string_view text, bool padded, Json &out)
{
    simdjson::dom::element root;
    const simdjson::error_code error = parser.parse(text.data(), text.size(), /*realloc_if_needed=*/!padded).get(root);
    if (error == simdjson::DEPTH_ERROR)
        return Fast::tooDeep;
    if (error != simdjson::SUCCESS)
        return Fast::refused;
    RecordBuilder builder;
    if (!builder.build(root, out))
        return builder.tooDeep() ? Fast::tooDeep : Fast::refused;
    if (builder.sawZero() && mayHoldNegativeZero(text))
        return Fast::refused;
    return Fast::parsed;
}

Fast parseFast(std::string_view text, bool padded, Json &out)
{
    thread_local simdjson::dom::parser small;
    thread_local bool smallReady = false;
    std::unique_ptr<simdjson::dom::parser> large;
    simdjson::dom::parser *parser = nullptr;
    if (text.size() <= kSmallBodyBytes) {
        if (!smallReady) {
            if (small.allocate(kSmallBodyBytes, kParserDepth) != simdjson::SUCCESS)
                return Fast::refused;
            smallReady = true;
        }
        parser = &small;
    } else {
        large = largeParserSlot().take();
        if (large->capacity() < text.size() || large->max_depth() != kParserDepth) {
            if (large->allocate(text.size(), kParserDepth) != simdjson::SUCCESS)
                return Fast::refused;
        }
        parser = large.get();
    }
    // The tree is built before the parser goes back: the DOM lives in its buffers.
    const Fast result = parseWith(*parser, text, padded, out);
    if (large)
        largeParserSlot().giveBack(std::move(large));
    return result;
}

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
    switch (parseFast(content, padded, result)) {
    case Fast::parsed:
        return result;
    case Fast::tooDeep:
        return std::nullopt;
    case Fast::refused:
        // What simdjson refuses or cannot hold exactly (numbers beyond 64 bits, "-0", ...)
        // is read as nlohmann reads it.
        break;
    }
    return parseExactly(text);
}

} // namespace

std::optional<Json> parseJson(std::string_view text)
{
    return decode(text, false);
}

std::optional<Json> parseJson(const QByteArray &bytes)
{
    // simdjson reads a little past the end; a buffer with that much room is not copied.
    const bool padded = bytes.capacity() - bytes.size() >= qsizetype(simdjson::SIMDJSON_PADDING);
    return decode(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), padded);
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
