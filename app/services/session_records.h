#pragma once
// The records of the session: who the user is (UserRole), the signed-in user with the school's
// branding and capability flags (AppUser) and a parent's linked students (Student). The session
// holder builds them from the backend's user object, stores AppUser::toJson in the secure store
// and reads it back with AppUser::fromJson.

#include "core/app_theme.h"
#include "core/json.h"

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace qb {

// A record that cannot be built from its JSON form ("Unrecognized user role", a stored colour
// that is not a whole number, ...).
class RecordFormatError : public std::runtime_error
{
public:
    explicit RecordFormatError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The order is the value's index; other code switches on it. There is no student role.
enum class UserRole {
    parent,
    teacher,
    admin,
    driver,
    receptionist,
    officeExecutive,
    librarian,
    libraryStaff,
    hostelWarden,
    securityGuard,
    accountant,
    messManager,
    hostelStaff,
    superAdmin,
};

// The role's text form, its value name as written above ("officeExecutive").
QString roleName(UserRole role);

// The role of a backend or stored text: the value's text form, trimmed and lower-cased, must be
// one of the role words (or a role's own text form in any letter case). Anything else, a
// missing value included, throws RecordFormatError("Unrecognized user role").
UserRole parseRole(const Json *value);

struct Student
{
    QString id;
    QString name;
    QString classId;
    QString className;
    QString section;
    QString rollNo;
    QString fatherName;
    QString motherName;
    QString teacherName;
    QString dateOfBirth;        // as sent, not parsed
    QString profilePhotoUrl;
    std::optional<qint64> age;

    static Student fromApi(const Json &object);
    static Student fromJson(const Json &object);
    Json toJson() const;

    friend bool operator==(const Student &, const Student &) = default;
};

struct AppUser
{
    // The school's colours when the backend gives none: the brand colour and the accent.
    static constexpr quint32 kDefaultPrimaryColor = Palette::brand.light;
    static constexpr quint32 kDefaultAccentColor = Palette::accent.light;

    QString id;
    UserRole role = UserRole::parent;
    QString name;
    QString schoolId;
    QString schoolName;
    QString schoolLogoUrl;
    QString email;
    std::optional<QString> phone;
    quint32 primaryColor = kDefaultPrimaryColor;
    quint32 accentColor = kDefaultAccentColor;
    QList<Student> students;
    bool passwordMustChange = false;
    bool adsEnabled = false;
    bool hostelEnabled = false;
    bool canAccessFees = false;
    bool canAccessPayroll = false;
    std::optional<qint64> schoolCountryId;
    std::optional<qint64> schoolStateId;
    std::optional<qint64> schoolCityId;
    // The only field that changes after the record is built (the parent's selected student).
    QString activeStudentId;

    // From the backend's user object. Throws RecordFormatError when the role cannot be read.
    static AppUser fromApi(const Json &object);
    // From the stored form (and a few backend key forms). Throws RecordFormatError for an
    // unreadable role, a colour or school location id that is not a whole number, or
    // "students" that is not a list.
    static AppUser fromJson(const Json &object);
    // The stored form, keys in their fixed order.
    Json toJson() const;

    // The selected student: the first whose id equals activeStudentId, else the first
    // student; nullptr when there are none.
    const Student *activeStudent() const;

    friend bool operator==(const AppUser &, const AppUser &) = default;
};

} // namespace qb
