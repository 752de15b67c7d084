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

// The class id read more widely: `id`, else `class_id`, else `classId` (the first that is not
// null), as a whole number. None when none is present or the first present is not whole.
std::optional<qint64> anyId(const Json &row);

// The label from the wider keys: the name (`name`, else `class_name`, else `title`) and the
// section (`section`, else `class_section`, else `sec`), both trimmed, joined as label() does;
// without either, "Class #" + id, or "" when there is no id.
QString labelOrNumber(const Json &row, std::optional<qint64> id);

} // namespace qb::classRecord
