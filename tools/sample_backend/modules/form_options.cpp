// The students the workspace form offers: GET "/meta/students", every pupil of the caller's
// school (a teacher's: those of her own classes), or with "?class_id=" those of one class. Only
// the accounts whose screens pick students read it (kPickers): the staff who manage students,
// teachers, the library's people (the issue and reservation forms), the hostel warden and the
// security guard (the hostel's gate, visitor and leave forms, the gate passes). Parents pick
// from their own children in the app and are refused, as are the accounts whose screens hold no
// student picker (accountant, driver, mess manager, hostel maintenance staff). For the staff who
// manage students each row carries its parent's contact, {"parent": {"name", "email",
// "phone"}}, which their edit form starts from.
//
//   class_students.json  [{"id", "name", "class_id", "class_name", "section", "roll_no"}] (shared
//                        with the attendance module)

#include "collection.h"
#include "module.h"

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

const std::initializer_list<const char *> kPickers = {"admin",     "super_admin",   "receptionist",  "office_executive",
                                                      "teacher",   "librarian",     "library_staff", "hostel_warden",
                                                      "security_guard"};

void addParentContact(Call &call, Collection &accounts, Json &row)
{
    if (!call.hasRole({"admin", "super_admin", "receptionist", "office_executive", "teacher"}))
        return;
    const auto parentId = json::wholeNumber(json::find(row, "parent_user_id"));
    const Json *parent = parentId ? accounts.find(*parentId, call.schoolId()) : nullptr;
    if (!parent)
        return;
    row["parent"] = Json{{"name", json::find(*parent, "name") ? (*parent)["name"] : Json("")},
                         {"email", json::find(*parent, "email") ? (*parent)["email"] : Json("")},
                         {"phone", json::find(*parent, "phone") ? (*parent)["phone"] : Json("")}};
}

} // namespace

QB_SAMPLE_MODULE(form_options)
{
    Collection &students = m.collection(QStringLiteral("class_students"));
    Collection &accounts = m.collection(QStringLiteral("staff_accounts"));
    Collection &classes = m.collection(QStringLiteral("classes"));
    m.route("GET", QStringLiteral("/meta/students"), [&students, &accounts, &classes](Call &call) {
        if (!call.hasRole(kPickers))
            throw ApiError{403, QStringLiteral("This action is unauthorized.")};
        const QString wanted = call.query(QStringLiteral("class_id")).trimmed();
        const bool teacher = call.role() == QLatin1String("teacher");
        const QSet<qint64> own = teacher ? classesTaughtBy(classes, call.schoolId(), call.userId()) : QSet<qint64>{};
        Json rows = Json::array();
        for (const Json *row : students.records(call.schoolId())) {
            if (!wanted.isEmpty() && json::text(json::find(*row, "class_id")) != wanted)
                continue;
            if (teacher && !own.contains(json::wholeNumber(json::find(*row, "class_id")).value_or(0)))
                continue;
            rows.push_back(*row);
            addParentContact(call, accounts, rows.back());
        }
        return ok(std::move(rows));
    });
}
