/*
 * Turns raw van, class and student records into the texts, ids and sizes the van screens show.
 * Missing or blank fields are settled here with fallback words, so callers need no checks of their
 * own. Labels are built by joining the parts that are present, and the student search runs on
 * those same labels, so it matches what is on screen.
 */
#include "screens/transport/van_records.h"

namespace qb::transport {

namespace {

QString trimmedText(const Json &record, std::string_view key)
{
    // A missing key gives an empty string, the same as a blank value, so callers test isEmpty()
    // once for both.
    const Json *value = json::find(record, key);
    return json::isNone(value) ? QString() : json::text(value).trimmed();
}

// The values present and not blank, joined by separator.
QString joinPresent(std::initializer_list<const Json *> values, const QString &separator)
{
    // Blank parts are dropped before joining, so no separator is left dangling: "Class 5" with a
    // section of spaces gives "Class 5", not "Class 5 - ". Kept parts are not trimmed.
    QStringList kept;
    for (const Json *value : values)
        if (!json::isNone(value) && !json::text(value).trimmed().isEmpty())
            kept << json::text(value);
    return kept.join(separator);
}

} // namespace

bool canManageVans(UserRole role)
{
    return role == UserRole::admin || role == UserRole::receptionist || role == UserRole::officeExecutive;
}

bool isVanLive(const Json &van)
{
    return json::isTrue(json::find(van, "is_trip_active"));
}

VanCardFacts vanCardFacts(const Json &van)
{
    VanCardFacts facts;
    facts.title = trimmedText(van, "plate_number");
    if (facts.title.isEmpty())
        facts.title = QStringLiteral("School Van");
    const QString driver = trimmedText(van, "driver_name");
    facts.driverLine = QStringLiteral("Driver: ") + (driver.isEmpty() ? QStringLiteral("Driver") : driver);
    facts.driverPhone = trimmedText(van, "driver_phone");
    facts.route = trimmedText(van, "route_name");
    const Json *count = json::find(van, "student_count");
    facts.students = (json::isNone(count) ? QStringLiteral("0") : json::text(count)) + QStringLiteral(" students");
    facts.live = isVanLive(van);
    return facts;
}

QString vanId(const Json &van)
{
    return json::idText(van);
}

QString vanPlateOr(const Json &van, const QString &fallback)
{
    const Json *plate = json::find(van, "plate_number");
    // Trimming serves only the blank test: "   " gives the fallback, while " AB 12 " comes back
    // with its spaces.
    return json::isNone(plate) || json::text(plate).trimmed().isEmpty() ? fallback : json::text(plate);
}

int vanGridColumns(int width)
{
    return width >= 700 ? 3 : 2;
}

int vanCardHeight(bool manage)
{
    return manage ? 220 : 180;
}

QString classLabel(const Json &schoolClass)
{
    // class_name is read only when name is absent; a blank name does not bring it in.
    const Json *name = json::find(schoolClass, "name");
    if (json::isNone(name))
        name = json::find(schoolClass, "class_name");
    const QString label = joinPresent({name, json::find(schoolClass, "section")}, QStringLiteral(" - "));
    return label.isEmpty() ? QStringLiteral("Class") : label;
}

QString studentLabel(const Json &student)
{
    const Json *name = json::find(student, "name");
    if (json::isNone(name))
        name = json::find(student, "student_name");
    const QString classPart = joinPresent({json::find(student, "class_name"), json::find(student, "section")}, QStringLiteral(" - "));
    // Wrapped as Json so that joinPresent can treat it like a field: an empty class part is
    // dropped along with its " | ".
    const Json classValue(ss(classPart));
    const QString label = joinPresent({name, &classValue}, QStringLiteral(" | "));
    return label.isEmpty() ? QStringLiteral("Student") : label;
}

JsonList filterStudents(const JsonList &students, const QString &query)
{
    // " 5 - a " becomes "5 - a" and finds "Aarav | Class 5 - A". A blank query keeps the whole
    // list.
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return students;
    JsonList kept;
    for (const Json &student : students)
        if (studentLabel(student).toLower().contains(needle))
            kept.push_back(student);
    return kept;
}

std::optional<qint64> firstClassId(const JsonList &classes)
{
    if (classes.empty())
        return std::nullopt;
    bool ok = false;
    // toLongLong returns 0 on failure, so ok tells an unreadable id from a real 0: "12" gives 12,
    // "A12" gives none.
    const qint64 id = json::idText(classes.front()).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace qb::transport
