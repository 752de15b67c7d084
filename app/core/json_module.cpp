// The JSON decode's fast path, simdjson's DOM turned into the app's record, in a module of its
// own that the app loads at its first decode: the first frame decodes nothing, so the program
// starts without simdjson.
#include "core/json_module.h"

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

static_assert(qb::kJsonReadPadding == simdjson::SIMDJSON_PADDING);

namespace qb {

namespace {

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

JsonFastRead parseWith(simdjson::dom::parser &parser, std::string_view text, bool padded, Json &out)
{
    simdjson::dom::element root;
    const simdjson::error_code error = parser.parse(text.data(), text.size(), /*realloc_if_needed=*/!padded).get(root);
    if (error == simdjson::DEPTH_ERROR)
        return JsonFastRead::tooDeep;
    if (error != simdjson::SUCCESS)
        return JsonFastRead::refused;
    RecordBuilder builder;
    if (!builder.build(root, out))
        return builder.tooDeep() ? JsonFastRead::tooDeep : JsonFastRead::refused;
    if (builder.sawZero() && mayHoldNegativeZero(text))
        return JsonFastRead::refused;
    return JsonFastRead::parsed;
}

JsonFastRead parseFast(std::string_view text, bool padded, Json &out)
{
    thread_local simdjson::dom::parser small;
    thread_local bool smallReady = false;
    std::unique_ptr<simdjson::dom::parser> large;
    simdjson::dom::parser *parser = nullptr;
    if (text.size() <= kSmallBodyBytes) {
        if (!smallReady) {
            if (small.allocate(kSmallBodyBytes, kParserDepth) != simdjson::SUCCESS)
                return JsonFastRead::refused;
            smallReady = true;
        }
        parser = &small;
    } else {
        large = largeParserSlot().take();
        if (large->capacity() < text.size() || large->max_depth() != kParserDepth) {
            if (large->allocate(text.size(), kParserDepth) != simdjson::SUCCESS)
                return JsonFastRead::refused;
        }
        parser = large.get();
    }
    // The tree is built before the parser goes back: the DOM lives in its buffers.
    const JsonFastRead result = parseWith(*parser, text, padded, out);
    if (large)
        largeParserSlot().giveBack(std::move(large));
    return result;
}

} // namespace

} // namespace qb

qb::JsonFastRead qb_json_read_fast(std::string_view text, bool padded, qb::Json &out)
{
    return qb::parseFast(text, padded, out);
}
