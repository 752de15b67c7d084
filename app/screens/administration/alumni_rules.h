#pragma once
// The alumni directory's rules, kept apart from its widgets so they can be checked alone: what
// an alumnus card says, the year chips and the body of the alumni form.

#include "core/json.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace qb::alumni {

// The avatar's letter: the first character of the name in upper case; "A" when the name is
// absent or empty.
QString avatarLetter(const Json &alumnus);
// The name; empty when absent.
QString name(const Json &alumnus);
// The badge beside the name: graduation_year as text; none when absent or blank.
std::optional<QString> yearBadge(const Json &alumnus);
// The lines under the name, each only when its key is present and not blank: "Class: …", "💼 …",
// "📍 …", "📞 …".
QStringList cardLines(const Json &alumnus);

// The label of a year chip: "<graduation_year> (<count>)".
QString yearChipLabel(const Json &entry);
// The year an entry stands for, as text (what a chip chooses and compares).
QString entryYear(const Json &entry);

// The top bar's title for a loaded list of count alumni.
QString title(qsizetype count);

// The year the form proposes for an alumnus: graduation_year as text, else the year of today.
QString yearField(const Json *alumnus, QDate today);

// What the user left in the alumni form.
struct AlumnusForm
{
    QString name;
    QString phone;
    QString email;
    QString graduationYear;
    QString lastClass;
    QString currentOccupation;
    QString city;
};

// The body sent, keys in this order: name, phone, email (trimmed), graduation_year (a whole
// number; the year of today when the field is not one, also when empty), last_class,
// current_occupation, city (trimmed). Empty texts go as empty texts.
Json alumnusBody(const AlumnusForm &form, QDate today);

} // namespace qb::alumni
