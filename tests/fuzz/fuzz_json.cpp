// The JSON decode (simdjson, with nlohmann's parser for what it refuses) against nlohmann's own
// parser: the same text gives the same record, key order and 12 against 12.0 included, or fails
// for both; only text nested deeper than kMaxJsonDepth is refused where nlohmann reads it.
#include "core/json.h"

#include <simdjson.h>

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <string_view>

using qb::Json;

namespace {

// The deepest nesting of arrays and objects in text, outside strings.
int nesting(std::string_view text)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// The same record: equal dumps, and the same kind of number at every place (a dump writes an
// unsigned and a signed 5 alike).
bool same(const Json &a, const Json &b)
{
    if (a.type() != b.type())
        return false;
    if (a.is_array()) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (!same(a[i], b[i]))
                return false;
        }
        return true;
    }
    if (a.is_object()) {
        if (a.size() != b.size())
            return false;
        for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
            if (x.key() != y.key() || !same(x.value(), y.value()))
                return false;
        }
        return true;
    }
    return qb::dumpJson(a) == qb::dumpJson(b);
}

void check(const std::optional<Json> &decoded, std::string_view text)
{
    const Json expected = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    const bool refused = expected.is_discarded();
    if (!decoded) {
        if (!refused && nesting(text) <= qb::kMaxJsonDepth)
            __builtin_trap(); // refused what nlohmann reads
        return;
    }
    if (refused || !same(*decoded, expected))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    // Without room past the end, and (a reply's buffer) with simdjson's padding after it.
    check(qb::parseJson(text), text);
    QByteArray padded;
    padded.reserve(qsizetype(size + simdjson::SIMDJSON_PADDING));
    padded.append(text.data(), qsizetype(size));
    check(qb::parseJson(padded), text);
    return 0;
}
