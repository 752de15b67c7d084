/*
 * Picks the id and the display label out of a class row by trying keys in a fixed order. Both
 * label functions trim their parts and share joinedLabel, differing in the keys they try and in
 * the text used when no part is left.
 */
#include "core/class_records.h"

namespace qb::classRecord {

namespace {

// "name - section", "Section " + section without a name, the name alone without a section,
// and neither when both are empty.
QString joinedLabel(const QString &name, const QString &section, const QString &neither)
{
    // This test comes first: the section test below would return the empty name and lose the
    // fallback text.
    if (name.isEmpty() && section.isEmpty())
        return neither;
    if (section.isEmpty())
        return name;
    if (name.isEmpty())
        return QStringLiteral("Section ") + section;
    return name + QStringLiteral(" - ") + section;
}

} // namespace

std::optional<qint64> id(const Json &row)
{
    return json::wholeNumber(json::firstOf(row, {"id", "class_id"}));
}

QString label(const Json &row)
{
    // Trimming precedes the emptiness tests, so a blank name with section "A" gives "Section A".
    return joinedLabel(json::text(json::firstOf(row, {"name", "class_name"})).trimmed(),
                       json::text(json::firstOf(row, {"section"})).trimmed(), QStringLiteral("Class"));
}

std::optional<qint64> anyId(const Json &row)
{
    return json::wholeNumber(json::firstOf(row, {"id", "class_id", "classId"}));
}

QString labelOrNumber(const Json &row, std::optional<qint64> id)
{
    return joinedLabel(json::text(json::firstOf(row, {"name", "class_name", "title"})).trimmed(),
                       json::text(json::firstOf(row, {"section", "class_section", "sec"})).trimmed(),
                       id ? QStringLiteral("Class #") + QString::number(*id) : QString());
}

} // namespace qb::classRecord
