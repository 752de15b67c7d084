// For the programs that build the JSON module in (the sample backend, the fuzz target): its entry
// point is reached directly, where the app loads the module (json_fast.cpp).
#include "core/json_module.h"

namespace qb {

JsonFastRead readJsonFast(std::string_view text, bool padded, Json &out)
{
    return qb_json_read_fast(text, padded, out);
}

} // namespace qb
