/*
 * Passes each text to the module's decoder, which is looked up once.
 */
#include "core/json_module.h"

namespace qb {

JsonFastRead readJsonFast(std::string_view text, bool padded, Json &out)
{
    static const auto read = moduleFunction<qb_json_read_fast>();
    return read ? read(text, padded, out) : JsonFastRead::refused;
}

} // namespace qb
