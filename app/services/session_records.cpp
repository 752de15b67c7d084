/*
 * Turns a user record, with its linked students, from the backend's reply into an AppUser, and
 * converts that AppUser to and from the JSON form in which it is stored. The fromApi readers try
 * several spellings of a key, look into nested "school" and "organization" objects and fill gaps
 * with defaults. The fromJson readers expect the keys toJson writes and throw RecordFormatError
 * where a stored value has the wrong shape. Both directions share the role table: roleName writes
 * a role's name and parseRole finds the role again. The active student is kept as an id and looked
 * up in the student list when asked for.
 */
#include "services/session_records.h"

#include <array>
#include <utility>

namespace qb {
namespace {

using json::firstOf;
using json::find;
using json::textOf;

// The accepted words are compared as they stand with lower-cased input, so they must be written in
// lower case. The name may have capitals, since parseRole lowers it before comparing.
struct RoleWords
{
    UserRole role;
    const char *name;
    std::initializer_list<const char *> words;
};

// roleName uses the enum value as an index into this table, so the entries must stand in the order
// of UserRole's values. A new role needs its entry at the matching place and a larger array size.
const std::array<RoleWords, 14> &roleTable()
{
    static const std::array<RoleWords, 14> table = {{
        {UserRole::parent, "parent", {"parent"}},
        {UserRole::teacher, "teacher", {"teacher"}},
        {UserRole::admin, "admin", {"admin", "administrator"}},
        {UserRole::driver, "driver", {"driver"}},
        {UserRole::receptionist, "receptionist", {"receptionist", "reception"}},
        {UserRole::officeExecutive, "officeExecutive", {"office_executive", "office executive", "officeexecutive"}},
        {UserRole::librarian, "librarian", {"librarian"}},
        {UserRole::libraryStaff, "libraryStaff", {"library_staff", "library staff"}},
        {UserRole::hostelWarden, "hostelWarden", {"hostel_warden", "hostel warden", "hostelwarden"}},
        {UserRole::securityGuard, "securityGuard", {"security_guard", "security guard", "securityguard"}},
        {UserRole::accountant, "accountant", {"accountant"}},
        {UserRole::messManager, "messManager", {"mess_manager", "mess manager", "messmanager"}},
        {UserRole::hostelStaff, "hostelStaff", {"hostel_staff", "hostel staff", "hostelstaff", "maintenance"}},
        {UserRole::superAdmin, "superAdmin", {"super_admin", "superadmin"}},
    }};
    return table;
}

// A text value with something other than white space; nullptr otherwise.
const Json *nonBlankText(const Json *value)
{
    if (value && value->is_string() && !json::text(value).trimmed().isEmpty())
        return value;
    return nullptr;
}

const Json *objectAt(const Json &object, std::string_view key)
{
    const Json *v = find(object, key);
    return v && v->is_object() ? v : nullptr;
}

// Students list of a backend user: the first of the keys whose value is a list (an empty list
// counts and ends the search); only the object entries, each as a copy.
QList<Json> extractStudents(const Json &object)
{
    // A key holding null or another non-list is passed over: {"students": null, "children":
    // [{"id": 7}, 3]} gives the one object under "children".
    for (const char *key : {"students", "children", "linked_students", "dependents"}) {
        const Json *v = find(object, key);
        if (!v || !v->is_array())
            continue;
        QList<Json> result;
        for (const Json &entry : *v) {
            if (entry.is_object())
                result.append(entry);
        }
        return result;
    }
    return {};
}

// Only the single value firstOf picks is tested for blankness. If it is blank or not text, the
// search goes on to the organization object, not back to the remaining keys. The name is returned
// untrimmed, unlike the logo address below.
QString extractSchoolName(const Json &object)
{
    if (const Json *v = nonBlankText(firstOf(object, {"school_name", "schoolName", "organization_name", "organizationName"})))
        return json::text(v);
    if (const Json *organization = objectAt(object, "organization")) {
        if (const Json *v = nonBlankText(firstOf(*organization, {"name", "title"})))
            return json::text(v);
    }
    return QStringLiteral("Quillbury");
}

// The user's own keys win over those of the nested school. An empty string means that neither
// place held a usable text.
QString extractSchoolLogoUrl(const Json &object)
{
    if (const Json *v = nonBlankText(firstOf(object, {"school_logo_url", "schoolLogoUrl", "logo_url", "logo"})))
        return json::text(v).trimmed();
    if (const Json *school = objectAt(object, "school")) {
        if (const Json *v = nonBlankText(firstOf(*school, {"logo_url", "logo"})))
            return json::text(v).trimmed();
    }
    return {};
}

// Either place is enough to turn ads on: a false in the school object does not override a true on
// the user itself.
bool extractAdsEnabled(const Json &object)
{
    if (const Json *school = objectAt(object, "school")) {
        if (json::flag(firstOf(*school, {"ads_enabled", "adsEnabled"})))
            return true;
    }
    return json::flag(firstOf(object, {"ads_enabled", "adsEnabled"}));
}

bool isTrueAt(const Json &object, std::string_view key)
{
    return json::isTrue(find(object, key));
}

// A stored whole number or null; anything else fails the stored record.
std::optional<qint64> storedWholeNumber(const Json &object, std::string_view key)
{
    const Json *v = find(object, key);
    if (json::isNone(v))
        return std::nullopt;
    // Text such as "12" and a decimal such as 12.0 are both refused, since optionalWhole writes
    // either an integer or null.
    if (!v->is_number_integer())
        throw RecordFormatError(QStringLiteral("%1 must be a whole number").arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
    return v->get<qint64>();
}

quint32 storedColor(const Json &object, std::string_view key, quint32 fallback)
{
    const auto value = storedWholeNumber(object, key);
    // The mask keeps the low 32 bits, so a stored -1 becomes 0xFFFFFFFF and 0x1FF112233 becomes
    // 0xFF112233. A missing or null colour takes the fallback, while a value of another type
    // throws.
    return value ? static_cast<quint32>(*value & 0xFFFFFFFF) : fallback;
}

// Writes the null that storedWholeNumber reads back as an unset value.
Json optionalWhole(const std::optional<qint64> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

// The index is not checked, so role must be one of the table's 14 values.
QString roleName(UserRole role)
{
    return QString::fromLatin1(roleTable()[static_cast<size_t>(role)].name);
}

// Case and outer spaces do not matter: " Office Executive " becomes "office executive" and matches
// an accepted word of officeExecutive. A word found nowhere in the table throws, which makes the
// reading of the whole user fail.
UserRole parseRole(const Json *value)
{
    const QString word = json::text(value).trimmed().toLower();
    for (const RoleWords &entry : roleTable()) {
        // This comparison lets roleName's output be read back: "libraryStaff" becomes
        // "librarystaff", which is not among that role's accepted words and matches by name alone.
        if (word == QString::fromLatin1(entry.name).toLower())
            return entry.role;
        for (const char *accepted : entry.words) {
            if (word == QLatin1String(accepted))
                return entry.role;
        }
    }
    throw RecordFormatError(QStringLiteral("Unrecognized user role"));
}

Student Student::fromApi(const Json &object)
{
    Student s;
    s.id = textOf(object, {"id", "uuid", "student_id"});
    s.name = textOf(object, {"name", "student_name"}, QStringLiteral("Student"));
    s.classId = textOf(object, {"class_id", "classId"});
    s.className = textOf(object, {"class_name", "className", "grade"});
    s.section = textOf(object, {"section"});
    s.rollNo = textOf(object, {"roll_no", "rollNo"});
    s.fatherName = textOf(object, {"father_name", "fatherName"});
    s.motherName = textOf(object, {"mother_name", "motherName"});
    s.teacherName = textOf(object, {"teacher_name", "teacherName"});
    s.dateOfBirth = textOf(object, {"date_of_birth", "dateOfBirth", "dob"});
    s.profilePhotoUrl = textOf(object, {"profile_photo_url", "profilePhotoUrl"});
    s.age = json::wholeNumber(find(object, "age"));
    return s;
}

// Reads toJson's camelCase keys first, with snake_case as a second choice for some fields. Unlike
// fromApi, it puts no "Student" in place of a missing name.
Student Student::fromJson(const Json &object)
{
    Student s;
    s.id = textOf(object, {"id"});
    s.name = textOf(object, {"name"});
    s.classId = textOf(object, {"classId", "class_id"});
    s.className = textOf(object, {"className"});
    s.section = textOf(object, {"section"});
    s.rollNo = textOf(object, {"rollNo"});
    s.fatherName = textOf(object, {"fatherName", "father_name"});
    s.motherName = textOf(object, {"motherName", "mother_name"});
    s.teacherName = textOf(object, {"teacherName", "teacher_name"});
    s.dateOfBirth = textOf(object, {"dateOfBirth", "date_of_birth"});
    s.profilePhotoUrl = textOf(object, {"profilePhotoUrl", "profile_photo_url"});
    s.age = json::wholeNumber(find(object, "age"));
    return s;
}

// The keys must stay in step with fromJson, or a field is lost when the record is stored and read
// again.
Json Student::toJson() const
{
    Json j = Json::object();
    j["id"] = ss(id);
    j["name"] = ss(name);
    j["classId"] = ss(classId);
    j["className"] = ss(className);
    j["section"] = ss(section);
    j["rollNo"] = ss(rollNo);
    j["fatherName"] = ss(fatherName);
    j["motherName"] = ss(motherName);
    j["teacherName"] = ss(teacherName);
    j["dateOfBirth"] = ss(dateOfBirth);
    j["profilePhotoUrl"] = ss(profilePhotoUrl);
    j["age"] = optionalWhole(age);
    return j;
}

AppUser AppUser::fromApi(const Json &object)
{
    AppUser u;
    for (const Json &entry : extractStudents(object)) {
        Student s = Student::fromApi(entry);
        // A student without an id is left out, because activeStudentId and activeStudent tell
        // students apart by id.
        if (!s.id.isEmpty())
            u.students.append(std::move(s));
    }
    u.role = parseRole(firstOf(object, {"role", "user_type"}));
    u.schoolName = extractSchoolName(object);
    u.id = textOf(object, {"id", "uuid"});
    u.name = textOf(object, {"name", "full_name"}, QStringLiteral("User"));
    u.schoolId = textOf(object, {"school_id", "schoolId"});
    u.schoolLogoUrl = extractSchoolLogoUrl(object);
    u.email = textOf(object, {"email"});
    if (const Json *phone = firstOf(object, {"phone"}))
        u.phone = json::text(phone);
    // The colours are not taken from the reply; a user read from the backend starts with the
    // defaults.
    u.primaryColor = kDefaultPrimaryColor;
    u.accentColor = kDefaultAccentColor;
    u.passwordMustChange = isTrueAt(object, "must_change_password") || isTrueAt(object, "passwordMustChange");
    u.adsEnabled = extractAdsEnabled(object);

    const Json *school = objectAt(object, "school");
    const Json *hostel = firstOf(object, {"hostel_enabled", "hostelEnabled"});
    // The school's setting is consulted only when the user has none of its own, so a user-level
    // value decides even against the school. Ads follow a different rule, where either place can
    // switch them on.
    if (!hostel && school)
        hostel = firstOf(*school, {"hostel_enabled", "hostelEnabled"});
    u.hostelEnabled = json::flag(hostel);
    u.canAccessFees = json::flag(firstOf(object, {"can_access_fees", "canAccessFees"}));
    u.canAccessPayroll = json::flag(firstOf(object, {"can_access_payroll", "canAccessPayroll"}));
    if (school) {
        u.schoolCountryId = json::wholeNumber(firstOf(*school, {"country_id", "countryId"}));
        u.schoolStateId = json::wholeNumber(firstOf(*school, {"state_id", "stateId"}));
        u.schoolCityId = json::wholeNumber(firstOf(*school, {"city_id", "cityId"}));
    }
    // The first student kept becomes the active one; with no students the id stays empty.
    u.activeStudentId = u.students.isEmpty() ? QString() : u.students.constFirst().id;
    return u;
}

// Throws RecordFormatError for a record that is not an object, an unknown role, a student list of
// another type, or a colour or place id that is not a whole number. Callers must expect this when
// loading a stored user.
AppUser AppUser::fromJson(const Json &object)
{
    if (!object.is_object())
        throw RecordFormatError(QStringLiteral("The stored user is not an object"));
    AppUser u;
    u.id = textOf(object, {"id"});
    u.role = parseRole(find(object, "role"));
    u.name = textOf(object, {"name"});
    u.schoolId = textOf(object, {"schoolId", "school_id"});
    u.schoolName = textOf(object, {"schoolName"});
    u.schoolLogoUrl = textOf(object, {"schoolLogoUrl", "school_logo_url", "logo_url"});
    u.email = textOf(object, {"email"});
    if (const Json *phone = firstOf(object, {"phone"}))
        u.phone = json::text(phone);
    u.primaryColor = storedColor(object, "primaryColor", kDefaultPrimaryColor);
    u.accentColor = storedColor(object, "accentColor", kDefaultAccentColor);

    const Json *students = find(object, "students");
    // A missing or null list means no students. Entries that are not objects are skipped, but
    // those without an id are kept here, unlike in fromApi.
    if (!json::isNone(students)) {
        if (!students->is_array())
            throw RecordFormatError(QStringLiteral("students must be a list"));
        for (const Json &entry : *students) {
            if (entry.is_object())
                u.students.append(Student::fromJson(entry));
        }
    }

    u.passwordMustChange = isTrueAt(object, "passwordMustChange") || isTrueAt(object, "must_change_password");
    u.adsEnabled = isTrueAt(object, "adsEnabled");
    u.hostelEnabled = isTrueAt(object, "hostelEnabled") || isTrueAt(object, "hostel_enabled");
    // toJson writes no "school" object, so this matters for records of another shape. Here the
    // school can switch the hostel on even when the user's own value is false, which fromApi does
    // not allow.
    if (const Json *school = objectAt(object, "school"))
        u.hostelEnabled = u.hostelEnabled || isTrueAt(*school, "hostel_enabled") || isTrueAt(*school, "hostelEnabled");
    u.canAccessFees = isTrueAt(object, "canAccessFees") || isTrueAt(object, "can_access_fees");
    u.canAccessPayroll = isTrueAt(object, "canAccessPayroll") || isTrueAt(object, "can_access_payroll");
    u.schoolCountryId = storedWholeNumber(object, "schoolCountryId");
    u.schoolStateId = storedWholeNumber(object, "schoolStateId");
    u.schoolCityId = storedWholeNumber(object, "schoolCityId");
    // The id is not checked against the students just read; activeStudent copes with one that
    // matches none.
    u.activeStudentId = textOf(object, {"activeStudentId"});
    return u;
}

Json AppUser::toJson() const
{
    Json j = Json::object();
    j["id"] = ss(id);
    j["role"] = ss(roleName(role));
    j["name"] = ss(name);
    j["schoolId"] = ss(schoolId);
    j["schoolName"] = ss(schoolName);
    j["schoolLogoUrl"] = ss(schoolLogoUrl);
    j["email"] = ss(email);
    // An unset phone is written as null, which keeps it distinct from an empty text.
    j["phone"] = phone ? Json(ss(*phone)) : Json(nullptr);
    j["primaryColor"] = primaryColor;
    j["accentColor"] = accentColor;
    Json list = Json::array();
    for (const Student &s : students)
        list.push_back(s.toJson());
    j["students"] = std::move(list);
    j["passwordMustChange"] = passwordMustChange;
    j["adsEnabled"] = adsEnabled;
    j["hostelEnabled"] = hostelEnabled;
    j["canAccessFees"] = canAccessFees;
    j["canAccessPayroll"] = canAccessPayroll;
    j["schoolCountryId"] = optionalWhole(schoolCountryId);
    j["schoolStateId"] = optionalWhole(schoolStateId);
    j["schoolCityId"] = optionalWhole(schoolCityId);
    j["activeStudentId"] = ss(activeStudentId);
    return j;
}

// With students "4" and "9", an active id of "9" gives the second, while "12" or an empty id gives
// the first. The pointer leads into this user's own list, so it must not be used after the list
// changes or the user is destroyed. It is null only when there are no students.
const Student *AppUser::activeStudent() const
{
    if (students.isEmpty())
        return nullptr;
    for (const Student &s : students) {
        if (s.id == activeStudentId)
            return &s;
    }
    return &students.constFirst();
}

} // namespace qb
