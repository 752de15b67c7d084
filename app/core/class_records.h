#pragma once
// The readers of a class record (a row of the class lists) that every screen shares: its id
// and the label it is shown by ("Class 5 - A").

#include "core/json.h"

#include <QString>

#include <optional>

namespace qb::classRecord {

// The class id: `id`, else `class_id`, read as a whole number (json::wholeNumber, so 5.0 and
// "5.0" give none). None when both are missing.
std::optional<qint64> id(const Json &row);

// The name (`name`, else `class_name`) and the `section`, both trimmed: "name - section";
// "Section " + section without a name; the name alone without a section; "Class" without either.
QString label(const Json &row);

} // namespace qb::classRecord
