#pragma once
// The entry point of the app_json module (json_module.cpp), the JSON decode's fast path, declared
// once for the module and for its callers: see platform/lazy_module.h. The app reaches it through
// readJsonFast (json_fast.cpp, which loads the module); the sample backend and the fuzz target
// build the module in and reach it directly (json_fast_direct.cpp).

#include "core/json.h"
#include "platform/lazy_module.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qb {

// What the fast path made of a text.
enum class JsonFastRead : int {
    parsed,  // out holds the record nlohmann's parser would give
    refused, // not read, or not exactly: nlohmann's parser reads it
    tooDeep, // nested deeper than kMaxJsonDepth
};

// The fast path reads this many bytes past the end of a text it is told is padded.
inline constexpr std::size_t kJsonReadPadding = 64;

// The fast path, loaded at its first call; refused when it cannot be loaded.
JsonFastRead readJsonFast(std::string_view text, bool padded, Json &out);

// How many texts parseJson has read since the process started, by each path: the fast path's
// (simdjson) and nlohmann's, which reads what the fast path refused or could not be loaded for
// (json.cpp). A text refused as nested too deep counts on neither.
struct JsonReads
{
    std::uint64_t fast = 0;
    std::uint64_t exact = 0;
};
JsonReads jsonReads();

} // namespace qb

// Reads text into out. With padded, kJsonReadPadding bytes after the text may be read.
QB_MODULE_FUNCTION qb::JsonFastRead qb_json_read_fast(std::string_view text, bool padded, qb::Json &out);
QB_MODULE_ENTRY(qb::modules::json, qb_json_read_fast);
