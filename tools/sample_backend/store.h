#pragma once
// The sample backend's data: seeded from the JSON files of the data folder at start and kept
// in memory only, so every start begins from the same demo school.
//
//   schools.json    {"schools": [school records as the user object's "school" shows them]}
//   users.json      {"users": [accounts, each with a "password_hash" (see credentials.h)]}
//   students.json   {"students": [students, each with the "parent_user_id" of its parent]}
//
// The collections of the feature modules read their own seed files (see modules/).

#include "core/json.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace qb::sample {

struct Account
{
    qint64 id = 0;
    std::optional<qint64> schoolId;
    QString role; // the backend's role word: "parent", "office_executive", "super_admin", ...
    QString name;
    QString email;
    QString phone; // ten digits, or "" for none
    QByteArray passwordHash;
    bool mustChangePassword = false;
    bool canAccessFees = false;
    bool canAccessPayroll = false;

    // App lock: one App PIN per account; biometric unlock is allowed per device.
    bool appLockRequired = false;
    QByteArray pinHash;
    QSet<QString> biometricDevices;
    int failedPinAttempts = 0;
    qint64 pinBlockedUntil = 0; // seconds since 1970

    Json unread = Json::object(); // module word -> unread count
};

struct SchoolRequest
{
    qint64 id = 0;
    Json record; // what the reply shows
    QByteArray passwordHash;
    QByteArray logo;
};

class DemoStore
{
public:
    // Reads the three seed files of dir. On failure returns false with the reason in error.
    bool load(const QString &dir, QString *error);

    Account *accountById(qint64 id);
    Account *accountByEmail(const QString &email); // trimmed, any letter case
    Account *accountByPhone(const QString &phone);
    bool emailTaken(const QString &email) const;   // by an account or a pending request

    // The backend's user object for account (school, branding flags, linked students).
    Json userObject(const Account &account) const;

    // The school record of that id, or nullptr.
    const Json *school(qint64 id) const;
    // The school that seed records without a "school_id" belong to: the lowest school id.
    qint64 defaultSchoolId() const;
    // The students linked to a parent account, as the user object lists them (with "age").
    Json linkedStudents(const Account &account) const;

    // Records a school registration request and returns its reply record.
    Json addSchoolRequest(Json record, QByteArray passwordHash, QByteArray logo);

    // The platform's side (the super admin's console).
    const std::map<qint64, Json> &schools() const { return m_schools; }
    Json *mutableSchool(qint64 id);
    // Adds a school under the next free id and returns it.
    Json &addSchool(Json record);
    const std::vector<Account> &accounts() const { return m_accounts; }
    // Adds an account under the next free id and returns it.
    Account &addAccount(Account account);
    // Removes the accounts of a school that keep returns false for, and the students linked to
    // removed parents.
    void removeSchoolAccounts(qint64 schoolId, const std::function<bool(const Account &)> &keep);
    std::vector<SchoolRequest> &schoolRequests() { return m_requests; }

private:
    std::vector<Account> m_accounts;
    std::map<qint64, Json> m_schools;
    std::vector<Json> m_students;
    std::vector<SchoolRequest> m_requests;
};

} // namespace qb::sample
