/*
 * Holds the demo data in memory: schools in a map ordered by id, accounts, students and
 * registration requests in vectors. load fills them in a fixed order, schools, then accounts, then
 * students, because each step checks its references against what the step before stored. After
 * that, lookups hand out pointers into these containers, and userObject and linkedStudents build
 * reply JSON from them on each call. New ids are derived from the stored data, so there is no
 * separate counter to keep in step. Adding or removing accounts can move the vector's elements, so
 * an Account pointer or reference must not be kept across such a call.
 */
#include "store.h"

#include "clock.h"
#include "credentials.h"
#include "seed.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace qb::sample {
namespace {

// The role words load accepts in users.json; an account with another word stops the load.
// addAccount does not consult this set, so its callers choose the role themselves.
const QSet<QString> &roleWords()
{
    static const QSet<QString> words = {
        QStringLiteral("parent"), QStringLiteral("teacher"), QStringLiteral("admin"), QStringLiteral("driver"),
        QStringLiteral("receptionist"), QStringLiteral("office_executive"), QStringLiteral("librarian"),
        QStringLiteral("library_staff"), QStringLiteral("hostel_warden"), QStringLiteral("security_guard"),
        QStringLiteral("accountant"), QStringLiteral("mess_manager"), QStringLiteral("hostel_staff"),
        QStringLiteral("super_admin"),
    };
    return words;
}

// The module words of the unread summary, in the order the reply lists them.
const char *const kModuleWords[] = {"homework", "announcements", "circulars", "gallery",
                                    "gatepass", "leave", "resources", "tests"};

// The noreturn mark matters to load: its checks have no else branch and count on control leaving
// at this call, up to the SeedError handler at the end.
[[noreturn]] void fail(const QString &text)
{
    failSeed(text);
}

Json readList(const QString &dir, const QString &fileName, const char *key)
{
    return readSeedList(dir, fileName, key);
}

// Checking the form of the hash while loading makes a bad seed entry show up at start instead of
// at the first sign-in. Both password_hash and pin_hash go through here; the message names the key
// and does not show the value.
QByteArray requireHash(const Json &entry, const char *key, const QString &where)
{
    const QByteArray hash = requireText(entry, key, where).toUtf8();
    if (!isSecretHash(hash))
        fail(QStringLiteral("%1: \"%2\" is not a password hash this program can check").arg(where, QLatin1String(key)));
    return hash;
}

// Full years lived on the day today. A date that cannot be read, an empty one or one in the future
// gives nullopt, which linkedStudents turns into null.
std::optional<int> ageOn(const QString &dateOfBirth, const QDate &today)
{
    const QDate born = QDate::fromString(dateOfBirth, Qt::ISODate);
    if (!born.isValid() || born > today)
        return std::nullopt;
    // The year difference is one too high until the birthday comes round. Born 2015-06-15, on
    // 2024-06-14: 2024 - 2015 = 9, same month and 14 < 15, so 8; a day later it is 9. Someone born
    // on 29 February turns a year older on 1 March in common years.
    int age = today.year() - born.year();
    if (today.month() < born.month() || (today.month() == born.month() && today.day() < born.day()))
        --age;
    return age;
}

} // namespace

// Entries are added to the members as they pass their checks, and a failure does not take back the
// earlier ones. After false the store is partly filled and should not be used. Nothing is cleared
// at the start either, so a second load on the same store would meet its own ids and addresses as
// duplicates.
bool DemoStore::load(const QString &dir, QString *error)
{
    try {
        // Schools.
        const QString schoolsFile = QStringLiteral("schools.json");
        for (const Json &school : readList(dir, schoolsFile, "schools")) {
            // The label that error messages start with, made of the file name and the entry's
            // name. It is built before the name is checked, so that the checks themselves can use
            // it.
            const QString where = QStringLiteral("%1: %2").arg(schoolsFile, json::text(json::find(school, "name")));
            const qint64 id = requireId(school, "id", where);
            requireText(school, "name", where);
            if (m_schools.count(id))
                fail(QStringLiteral("%1: the id %2 is used twice").arg(schoolsFile).arg(id));
            m_schools[id] = school;
        }

        // Accounts.
        static const QRegularExpression tenDigits(QStringLiteral("^\\d{10}$"));
        const QString usersFile = QStringLiteral("users.json");
        // Ids have to be unique within one file only: students get a set of their own below, so a
        // student and an account may share a number.
        QSet<qint64> accountIds;
        for (const Json &user : readList(dir, usersFile, "users")) {
            const QString where = QStringLiteral("%1: %2").arg(usersFile, json::text(json::find(user, "email")));
            Account a;
            a.id = requireId(user, "id", where);
            if (accountIds.contains(a.id))
                fail(QStringLiteral("%1: the id %2 is used twice").arg(usersFile).arg(a.id));
            accountIds.insert(a.id);
            // A missing or null school_id leaves schoolId empty, meaning the account belongs to no
            // school. A given one must match a school loaded above.
            if (!json::isNone(json::find(user, "school_id"))) {
                a.schoolId = requireId(user, "school_id", where);
                if (!m_schools.count(*a.schoolId))
                    fail(QStringLiteral("%1: unknown school %2").arg(where).arg(*a.schoolId));
            }
            a.role = requireText(user, "role", where);
            if (!roleWords().contains(a.role))
                fail(QStringLiteral("%1: unknown role \"%2\"").arg(where, a.role));
            a.name = requireText(user, "name", where);
            // Stored trimmed because accountByEmail and emailTaken trim just the address they are
            // asked for, not the stored one.
            a.email = requireText(user, "email", where).trimmed();
            if (!json::isNone(json::find(user, "phone"))) {
                a.phone = requireText(user, "phone", where);
                if (!tenDigits.match(a.phone).hasMatch())
                    fail(QStringLiteral("%1: \"phone\" must be ten digits").arg(where));
            }
            // Runs before this account is pushed, otherwise it would find itself. Accounts without
            // a phone skip the phone check, so several may have none.
            if (emailTaken(a.email) || (!a.phone.isEmpty() && accountByPhone(a.phone)))
                fail(QStringLiteral("%1: the e-mail address or phone number is used twice").arg(where));
            a.passwordHash = requireHash(user, "password_hash", where);
            a.mustChangePassword = optionalFlag(user, "must_change_password", where);
            a.canAccessFees = optionalFlag(user, "can_access_fees", where);
            a.canAccessPayroll = optionalFlag(user, "can_access_payroll", where);
            // Without app_lock the lock stays off and pinHash empty. The two keys are independent:
            // required may be true with no pin_hash given.
            if (const Json *lock = json::find(user, "app_lock"); !json::isNone(lock)) {
                if (!lock->is_object())
                    fail(QStringLiteral("%1: \"app_lock\" must be an object").arg(where));
                a.appLockRequired = optionalFlag(*lock, "required", where);
                if (!json::isNone(json::find(*lock, "pin_hash")))
                    a.pinHash = requireHash(*lock, "pin_hash", where);
            }
            // Zeros go in first so that each account has a count for all eight module words, even
            // if its seed entry lists few or none of them.
            for (const char *word : kModuleWords)
                a.unread[word] = 0;
            // Seed counts replace the zeros word by word. A negative count or a fraction such as
            // 2.5 is refused; a word outside kModuleWords is kept as an extra entry.
            if (const Json *unread = json::find(user, "unread"); !json::isNone(unread)) {
                if (!unread->is_object())
                    fail(QStringLiteral("%1: \"unread\" must be an object").arg(where));
                for (const auto &[word, count] : unread->items()) {
                    if (!count.is_number_integer() || count.get<qint64>() < 0)
                        fail(QStringLiteral("%1: unread counts must be whole numbers").arg(where));
                    a.unread[word] = count;
                }
            }
            m_accounts.push_back(std::move(a));
        }

        // Students, each linked to a parent account.
        const QString studentsFile = QStringLiteral("students.json");
        QSet<qint64> studentIds;
        for (const Json &student : readList(dir, studentsFile, "students")) {
            const QString where = QStringLiteral("%1: %2").arg(studentsFile, json::text(json::find(student, "name")));
            const qint64 id = requireId(student, "id", where);
            if (studentIds.contains(id))
                fail(QStringLiteral("%1: the id %2 is used twice").arg(studentsFile).arg(id));
            studentIds.insert(id);
            requireText(student, "name", where);
            // Needs the accounts loaded above. The role check keeps students from being linked to
            // a teacher or other staff account, and removeSchoolAccounts relies on this link to
            // find them later.
            const Account *parent = accountById(requireId(student, "parent_user_id", where));
            if (!parent || parent->role != QLatin1String("parent"))
                fail(QStringLiteral("%1: \"parent_user_id\" must name a parent account").arg(where));
            m_students.push_back(student);
        }

    } catch (const SeedError &e) {
        *error = e.text;
        return false;
    }
    return true;
}

// Linear search; nullptr when no account has the id. The pointer refers to an element of
// m_accounts, so changes made through it are changes to the store.
Account *DemoStore::accountById(qint64 id)
{
    for (Account &a : m_accounts)
        if (a.id == id)
            return &a;
    return nullptr;
}

Account *DemoStore::accountByEmail(const QString &email)
{
    const QString wanted = email.trimmed();
    // A blank address ends here and is not compared with the accounts.
    if (wanted.isEmpty())
        return nullptr;
    for (Account &a : m_accounts)
        if (a.email.compare(wanted, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

Account *DemoStore::accountByPhone(const QString &phone)
{
    // Accounts without a phone store an empty string, so without this test an empty number would
    // match the first of them.
    if (phone.isEmpty())
        return nullptr;
    for (Account &a : m_accounts)
        if (a.phone == phone)
            return &a;
    return nullptr;
}

// Registration requests count too, so an address waiting in a request cannot be taken a second
// time. It walks the accounts itself because accountByEmail is not const.
bool DemoStore::emailTaken(const QString &email) const
{
    const QString wanted = email.trimmed();
    for (const Account &a : m_accounts)
        if (a.email.compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    for (const SchoolRequest &r : m_requests)
        if (json::text(json::find(r.record, "email")).compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Combines the account's own fields with those of its school, read afresh on each call, so a
// change to the school record shows in the next reply. Password and PIN hashes are left out.
Json DemoStore::userObject(const Account &account) const
{
    const Json *school = nullptr;
    if (account.schoolId) {
        auto it = m_schools.find(*account.schoolId);
        if (it != m_schools.end())
            school = &it->second;
    }
    // Gives null when the account has no school or the school lacks the key, so the reply keeps
    // the same set of keys for each account.
    const auto schoolValue = [school](const char *key) -> Json {
        const Json *v = school ? json::find(*school, key) : nullptr;
        return v ? *v : Json();
    };

    const Json students = linkedStudents(account);

    // The comparisons with true make hostel_enabled and ads_enabled real booleans: a missing key,
    // null or the number 1 all become false. An absent phone or school_id is sent as null, not as
    // an empty string or 0.
    return Json{
        {"id", account.id},
        {"name", ss(account.name)},
        {"email", ss(account.email)},
        {"phone", account.phone.isEmpty() ? Json() : Json(ss(account.phone))},
        {"role", ss(account.role)},
        {"school_id", account.schoolId ? Json(*account.schoolId) : Json()},
        {"school_name", schoolValue("name")},
        {"school_logo_url", schoolValue("logo_url")},
        {"must_change_password", account.mustChangePassword},
        {"can_access_fees", account.canAccessFees},
        {"can_access_payroll", account.canAccessPayroll},
        {"hostel_enabled", schoolValue("hostel_enabled") == Json(true)},
        {"ads_enabled", schoolValue("ads_enabled") == Json(true)},
        {"school", school ? *school : Json()},
        {"students", students},
    };
}

const Json *DemoStore::school(qint64 id) const
{
    auto it = m_schools.find(id);
    return it == m_schools.end() ? nullptr : &it->second;
}

// The map is ordered by id, so its first key is the lowest: with schools 7 and 3 this is 3.
// Without schools it is 0.
qint64 DemoStore::defaultSchoolId() const
{
    return m_schools.empty() ? 0 : m_schools.begin()->first;
}

// Yields an empty array, not null, for an account that no student names. Rows keep the order in
// which the students are stored.
Json DemoStore::linkedStudents(const Account &account) const
{
    Json students = Json::array();
    const QDate today = Clock::today();
    for (const Json &student : m_students) {
        // A student whose parent id is not a whole number compares unequal to each account id and
        // is skipped.
        if (json::wholeNumber(json::find(student, "parent_user_id")) != account.id)
            continue;
        Json row = Json::object();
        for (const auto &[key, value] : student.items())
            if (key != "parent_user_id")
                row[key] = value;
        const auto age = ageOn(json::text(json::find(student, "date_of_birth")), today);
        // Worked out per call because it changes with the date, and set after the copy so that it
        // replaces an age the seed record may carry.
        row["age"] = age ? Json(*age) : Json();
        students.push_back(std::move(row));
    }
    return students;
}

// The id is the number of stored requests plus one, so the first gets 1; unique numbering depends
// on requests staying in the list. The hash and logo are kept beside the record, not in it, and so
// stay out of the reply.
Json DemoStore::addSchoolRequest(Json record, QByteArray passwordHash, QByteArray logo)
{
    SchoolRequest request;
    request.id = static_cast<qint64>(m_requests.size()) + 1;
    request.record = Json{{"id", request.id}};
    for (const auto &[key, value] : record.items())
        request.record[key] = value;
    request.passwordHash = std::move(passwordHash);
    request.logo = std::move(logo);
    // Copied, not moved, because the record is still returned below.
    m_requests.push_back(request);
    return request.record;
}

Json *DemoStore::mutableSchool(qint64 id)
{
    auto it = m_schools.find(id);
    return it == m_schools.end() ? nullptr : &it->second;
}

// The next id is the highest key plus one: schools 1 and 4 give 5, an empty map gives 1. An id
// inside record is ignored, so the map key and the school's own id agree. The returned reference
// stays valid when further schools are added, as std::map does not move its elements.
Json &DemoStore::addSchool(Json record)
{
    const qint64 id = m_schools.empty() ? 1 : m_schools.rbegin()->first + 1;
    Json school = Json{{"id", id}};
    for (const auto &[key, value] : record.items())
        if (key != "id")
            school[key] = value;
    return m_schools[id] = std::move(school);
}

Account &DemoStore::addAccount(Account account)
{
    // Seed accounts may come in any order, so the highest id is searched for: 3, 12 and 7 give 13.
    // An id set by the caller is overwritten.
    qint64 highest = 0;
    for (const Account &a : m_accounts)
        highest = std::max(highest, a.id);
    account.id = highest + 1;
    m_accounts.push_back(std::move(account));
    return m_accounts.back();
}

// Accounts go first and their ids are collected, since the students can only be matched by parent
// id. Accounts of other schools or of none stay, and keep is not asked about them.
void DemoStore::removeSchoolAccounts(qint64 schoolId, const std::function<bool(const Account &)> &keep)
{
    QSet<qint64> removed;
    std::erase_if(m_accounts, [&](const Account &a) {
        const bool drop = a.schoolId == schoolId && !keep(a);
        if (drop)
            removed.insert(a.id);
        return drop;
    });
    std::erase_if(m_students, [&](const Json &student) {
        const auto parentId = json::wholeNumber(json::find(student, "parent_user_id"));
        return parentId && removed.contains(*parentId);
    });
}

} // namespace qb::sample
