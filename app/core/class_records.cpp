#include "core/class_records.h"

namespace qb::classRecord {

std::optional<qint64> id(const Json &row)
{
    return json::wholeNumber(json::firstOf(row, {"id", "class_id"}));
}

QString label(const Json &row)
{
    const QString name = json::text(json::firstOf(row, {"name", "class_name"})).trimmed();
    const QString section = json::text(json::firstOf(row, {"section"})).trimmed();
    if (name.isEmpty() && section.isEmpty())
        return QStringLiteral("Class");
    if (section.isEmpty())
        return name;
    if (name.isEmpty())
        return QStringLiteral("Section ") + section;
    return name + QStringLiteral(" - ") + section;
}

} // namespace qb::classRecord
