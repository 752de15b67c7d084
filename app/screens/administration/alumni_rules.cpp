/*
 * Turns alumnus records and year entries into the texts of cards, chips and form fields, and turns
 * the filled form back into the body that is sent. Nothing is stored between calls, and the
 * functions that fall back on the current year take the date from their caller.
 */
#include "screens/administration/alumni_rules.h"
#include "widgets/card_facts.h"

namespace qb::alumni {

namespace {

// Tells a key without a value from an empty text: the first gives nothing, the second comes back
// as an empty text, so yearField() leaves an empty stored year empty instead of proposing this
// year.
std::optional<QString> presentText(const Json &record, std::string_view key)
{
    const Json *value = json::find(record, key);
    if (json::isNone(value))
        return std::nullopt;
    return json::text(value);
}


} // namespace

QString avatarLetter(const Json &alumnus)
{
    const QString text = name(alumnus);
    // at(0) below needs at least one character.
    if (text.isEmpty())
        return QStringLiteral("A");
    // One character as the user sees it: a letter made of two UTF-16 units stays whole.
    const int length = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(length).toUpper();
}

QString name(const Json &alumnus)
{
    return presentText(alumnus, "name").value_or(QString());
}

std::optional<QString> yearBadge(const Json &alumnus)
{
    return shownFact(alumnus, "graduation_year");
}

QStringList cardLines(const Json &alumnus)
{
    QStringList lines;
    if (const auto value = shownFact(alumnus, "last_class"))
        lines << QStringLiteral("Class: ") + *value;
    if (const auto value = shownFact(alumnus, "current_occupation"))
        lines << QStringLiteral("💼 ") + *value;
    if (const auto value = shownFact(alumnus, "city"))
        lines << QStringLiteral("📍 ") + *value;
    if (const auto value = shownFact(alumnus, "phone"))
        lines << QStringLiteral("📞 ") + *value;
    return lines;
}

QString yearChipLabel(const Json &entry)
{
    // An entry with graduation_year 2020 and count 12 reads "2020 (12)".
    return entryYear(entry) + QStringLiteral(" (") + json::text(json::find(entry, "count")) + QStringLiteral(")");
}

QString entryYear(const Json &entry)
{
    return json::text(json::find(entry, "graduation_year"));
}

QString title(qsizetype count)
{
    return QStringLiteral("Alumni Directory (%1)").arg(count);
}

QString yearField(const Json *alumnus, QDate today)
{
    if (alumnus) {
        if (const auto value = presentText(*alumnus, "graduation_year"))
            return *value;
    }
    return QString::number(today.year());
}

Json alumnusBody(const AlumnusForm &form, QDate today)
{
    Json body = Json::object();
    body["name"] = ss(form.name.trimmed());
    body["phone"] = ss(form.phone.trimmed());
    body["email"] = ss(form.email.trimmed());
    bool whole = false;
    // The conversion sets whole to false for an empty text, for letters or for a number beyond 64
    // bits; " 2019 " is trimmed and sent as the number 2019.
    const qint64 year = form.graduationYear.trimmed().toLongLong(&whole);
    body["graduation_year"] = whole ? year : qint64(today.year());
    body["last_class"] = ss(form.lastClass.trimmed());
    body["current_occupation"] = ss(form.currentOccupation.trimmed());
    body["city"] = ss(form.city.trimmed());
    return body;
}

} // namespace qb::alumni
