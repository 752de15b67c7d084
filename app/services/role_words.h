#pragma once
// How the role words of the backend ("office_executive", "hostel_staff") read as labels.

#include <QString>

#include <optional>

namespace qb {

// The label of a role word: "Teacher", "Office Executive", "Hostel Staff / Maintenance" …;
// none for a word outside the table (matched exactly, letter case included).
std::optional<QString> roleWordLabel(const QString &role);

} // namespace qb
