// The school's alumni directory: GET "/alumni" with the optional query values "search" (a
// part of the name, e-mail, phone, city, last class or occupation, any letter case) and
// "graduation_year", newest year first and by name within a year; GET "/alumni/years" with
// each year's head count, newest first; and the generic create, update and delete routes of
// "/alumni". The directory holds former pupils' phones and e-mails, so only the accounts that
// manage it read it: admins, super admins, office executives and receptionists.
//
//   alumni.json  [{"name", "graduation_year", "last_class", "current_occupation", "city",
//                  "phone", "email"}, ...]

#include "clock.h"
#include "collection.h"
#include "module.h"

#include <QDate>

#include <algorithm>
#include <map>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

// The two read handlers and the generic resource all take this one list, so adding or removing a
// role here changes who can read and who can manage the directory together.
constexpr std::initializer_list<const char *> kManagers = {"admin", "super_admin", "office_executive", "receptionist"};

// Optional text fields that share one rule in validateAlumnus; the name is checked apart from
// them. A key also supplies the wording of its error, with underscores turned to spaces:
// "last_class" is reported as "last class".
constexpr std::initializer_list<const char *> kTexts = {"phone", "email", "last_class", "current_occupation", "city"};

// A record without a whole-number year counts as year 0, so it sorts after the real years and is
// tallied under 0 in the year counts.
qint64 yearOf(const Json &record)
{
    return json::wholeNumber(json::find(record, "graduation_year")).value_or(0);
}

// Cleans the record in place while checking it: accepted values are written back trimmed, and
// failures are gathered in the validator, so one call can report several fields.
void validateAlumnus(Call &, Json &record, const Json &, Validator &v, bool)
{
    record["name"] = qb::ss(textField(record, "name", QStringLiteral("name"), v, Text::Trimmed, 150));
    for (const char *key : kTexts) {
        // A field with no value is stored as an empty string. Length is measured after trimming,
        // so 150 characters with spaces around them still pass and 151 do not.
        const Json *value = json::find(record, key);
        if (json::isNone(value))
            record[key] = "";
        else if (!value->is_string())
            v.add(key, QStringLiteral("The %1 field must be text.").arg(QString::fromLatin1(key).replace(u'_', u' ')));
        else if (json::text(value).trimmed().size() > 150)
            v.add(key, QStringLiteral("The %1 must not be longer than 150 characters.").arg(QString::fromLatin1(key).replace(u'_', u' ')));
        else
            record[key] = qb::ss(json::text(value).trimmed());
    }
    // Read after the loop, so the "@" test sees the trimmed text. An email that already has an
    // error gets no second one, and an empty one is allowed; "a@b" passes, while "@b" and "a@"
    // fail.
    const QString email = json::text(json::find(record, "email"));
    if (!v.has("email") && !email.isEmpty() && (!email.contains(u'@') || email.startsWith(u'@') || email.endsWith(u'@')))
        v.add("email", QStringLiteral("The email must be a valid email address."));
    const std::optional<qint64> year = json::wholeNumber(json::find(record, "graduation_year"));
    // Next year is accepted too: during 2024 the range is 1900 to 2025. A missing year is an
    // error, unlike the optional texts.
    const int latest = Clock::today().year() + 1;
    if (!year || *year < 1900 || *year > latest)
        v.add("graduation_year", QStringLiteral("The graduation year must be a year between 1900 and %1.").arg(latest));
    else
        record["graduation_year"] = *year;
}

bool matches(const Json &record, const QString &needle)
{
    if (needle.isEmpty())
        return true;
    for (const char *key : {"name", "email", "phone", "city", "last_class", "current_occupation"}) {
        if (json::text(json::find(record, key)).contains(needle, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QB_SAMPLE_MODULE(alumni)
{
    // The handlers below capture this by reference and run after this function has returned, so
    // the collection must outlive the routes.
    Collection &alumni = m.collection(QStringLiteral("alumni"));

    m.route("GET", QStringLiteral("/alumni"), [&alumni](Call &call) {
        call.requireRole(kManagers);
        const qint64 school = call.schoolId();
        const QString needle = call.query(QStringLiteral("search")).trimmed();
        const QString yearText = call.query(QStringLiteral("graduation_year")).trimmed();
        // Stays empty when no year was asked for, which keeps "no filter" distinct from a filter
        // on year 0.
        std::optional<qint64> year;
        if (!yearText.isEmpty()) {
            bool whole = false;
            year = yearText.toLongLong(&whole);
            // toLongLong gives 0 for text such as "20x4", so only the flag tells a bad value from
            // a real 0.
            if (!whole)
                throw ApiError{422, QStringLiteral("The graduation year must be a whole number."),
                               Json{{"graduation_year", Json::array({"The graduation year must be a whole number."})}}};
        }
        // Holds pointers into the collection, so filtering and sorting copy no records; the copies
        // are made when the answer is built.
        std::vector<const Json *> rows;
        for (const Json *record : alumni.records(school)) {
            if ((!year || yearOf(*record) == *year) && matches(*record, needle))
                rows.push_back(record);
        }
        // Stable, so records with the same year and the same name, ignoring case, keep their
        // collection order.
        std::stable_sort(rows.begin(), rows.end(), [](const Json *a, const Json *b) {
            if (yearOf(*a) != yearOf(*b))
                return yearOf(*a) > yearOf(*b);
            return json::text(json::find(*a, "name")).compare(json::text(json::find(*b, "name")), Qt::CaseInsensitive) < 0;
        });
        Json out = Json::array();
        for (const Json *record : rows)
            out.push_back(*record);
        return ok(out);
    });

    m.route("GET", QStringLiteral("/alumni/years"), [&alumni](Call &call) {
        call.requireRole(kManagers);
        // The descending key order does the sorting: years 2019, 2020, 2020 come out as 2020 with
        // 2, then 2019 with 1.
        std::map<qint64, int, std::greater<>> counts;
        for (const Json *record : alumni.records(call.schoolId()))
            ++counts[yearOf(*record)];
        Json out = Json::array();
        for (const auto &[year, count] : counts)
            out.push_back(Json{{"graduation_year", year}, {"count", count}});
        return ok(out);
    });

    Resource resource(QStringLiteral("/alumni"), alumni);
    resource.named(QStringLiteral("Alumnus"))
        .accepting({QStringLiteral("name"), QStringLiteral("graduation_year"), QStringLiteral("last_class"),
                    QStringLiteral("current_occupation"), QStringLiteral("city"), QStringLiteral("phone"),
                    QStringLiteral("email")})
        .managedBy(kManagers)
        .readableBy(kManagers)
        .validatedBy(&validateAlumnus);
    // The handler above already answers GET "/alumni" with its own filters and order, so the
    // generic list is turned off before mounting.
    resource.list = false;
    m.mount(resource);
}
