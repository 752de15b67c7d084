// modules/super_admin.cpp — the platform's console: every school with its counts, adding,
// enabling and disabling schools, and the schools' registration requests (those the sign-in
// page's registration form stores, and a few seeded ones) with approval and rejection. Only the
// super admin may call these routes. A school's detail sheet reads the school with its
// administrators and vans, renames it, clears its data, adds administrators and imports parents
// and students from a CSV file (its columns: tools/sample_backend/README.md).
#include "accounts.h"
#include "clock.h"
#include "collection.h"
#include "credentials.h"
#include "module.h"
#include "multipart.h"
#include "store.h"
#include "uploads.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace {

using namespace qb::sample;
using qb::Json;
using qb::ss;

// Each route handler below calls this before it reads an id or a body, so other roles get 403
// whether or not the school or request exists. A new route has to make the call itself; nothing in
// the registration does it.
void requireSuperAdmin(Call &call)
{
    if (!call.hasRole({"super_admin"}))
        throw ApiError{403, QStringLiteral("Only the super admin may do this.")};
}

// The absolute address of a stored path, on the host the caller reached.
Json absoluteUrl(const Call &call, const Json *stored)
{
    // Three cases: a blank value becomes null, a value that does not start with "/" is handed back
    // as it is, and a path that does is put behind the request's Host header. The result depends
    // on the caller's host, so callers put it into reply copies and never into the stored school.
    const QString path = qb::json::text(stored).trimmed();
    if (!path.startsWith(QLatin1Char('/')))
        return path.isEmpty() ? Json() : Json(ss(path));
    const QByteArray host = call.request.header("host");
    if (host.isEmpty())
        return Json(ss(path));
    return Json(ss(QStringLiteral("http://") + QString::fromLatin1(host) + path));
}

bool isDisabled(const Json &school)
{
    return qb::json::isTrue(qb::json::find(school, "is_disabled"));
}

// Writes the flag and the status text together, so that they cannot disagree. isDisabled reads the
// flag alone; code that changed just "status" would leave the school's real state as it was.
void setDisabled(Json &school, bool disabled)
{
    school["is_disabled"] = disabled;
    school["status"] = disabled ? "disabled" : "active";
}

// The pointer leads into the store's own list, so approve and reject change the stored request
// through it. It is null when no request has the id, which both callers turn into a 404.
SchoolRequest *requestById(DemoStore &store, qint64 id)
{
    for (SchoolRequest &request : store.schoolRequests())
        if (request.id == id)
            return &request;
    return nullptr;
}

// The seeded requests: one still waiting, one approved and one rejected.
void seedRequests(DemoStore &store)
{
    // Times are counted back from the clock at start-up, so the seeds keep their age whenever the
    // backend runs. Since "submitted_at" is set here, the list route has nothing to derive for
    // them. Seeding writes request records only: the approved one gets no school here.
    const auto add = [&store](const char *name, const char *city, const char *admin, const char *email, const char *phone,
                              const char *status, int daysAgo, const char *reason) {
        Json record = {
            {"school_name", name},
            {"city", city},
            {"admin_name", admin},
            {"email", email},
            {"phone", phone},
            {"status", status},
            {"logo", Json()},
            {"submitted_at", ss(Clock::now().addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd HH:mm")))},
        };
        // A null reason leaves the key out altogether instead of storing an empty one, so only the
        // rejected seed carries "rejection_reason".
        if (reason)
            record["rejection_reason"] = reason;
        store.addSchoolRequest(std::move(record), hashSecret(QStringLiteral("Welcome@123")), {});
    };
    add("Sunrise Vidya Mandir", "Udaipur", "Anita Rathore", "anita.rathore@sunrise.example", "9811122233", "pending", 1, nullptr);
    add("Lakeview International School", "Bhopal", "Sameer Khan", "sameer.khan@lakeview.example", "9822233344", "approved", 12, nullptr);
    add("Hilltop Academy", "Shimla", "Kiran Thakur", "kiran.thakur@hilltop.example", "9833344455", "rejected", 20,
        "Incomplete affiliation documents");
}

// The seeded vans of the demo school: one whose last route has a link, one without.
std::map<qint64, Json> seedVans(qint64 schoolId)
{
    // Keyed by school id, with an entry for the given school alone; the detail route answers an
    // empty list for every other school. The second van has no "last_route_url" key at all, which
    // is how a van without a recorded route looks to the reader.
    std::map<qint64, Json> vans;
    vans[schoolId] = Json::array({
        Json{{"id", 1}, {"plate_number", "RJ 14 PA 2231"}, {"route_name", "Route 1 - Civil Lines"},
             {"last_route_url", "https://maps.quillbury.example/routes/rj14pa2231-latest"}, {"last_route_points", 148},
             {"last_route_ended_at", ss(Clock::now().addDays(-1).toString(QStringLiteral("yyyy-MM-dd 08:05")))}},
        Json{{"id", 2}, {"plate_number", "RJ 14 PB 7719"}, {"route_name", "Route 2 - Malviya Nagar"}, {"last_route_points", 0}},
    });
    return vans;
}

// The multipart form of a school's name and logo (a new school, a school's branding): the
// trimmed name, and the logo kept by the uploads facility, else logoUrl. Refuses a body that is
// no form (415), a damaged form, a blank name and a logo that is no picture (422).
struct SchoolForm
{
    QString name;
    Json logoUrl;
};

// The logoUrl passed in is the value to keep when the form has no "logo" part: a new school passes
// null, an update passes the stored logo. The form is judged in stages, first its content type,
// then its structure, then its fields, because each stage needs the one before it.
SchoolForm readSchoolForm(Call &call, Json logoUrl)
{
    const QByteArray contentType = call.request.header("content-type");
    if (!isMultipartForm(contentType))
        throw ApiError{415, QStringLiteral("The request must be sent as multipart/form-data.")};
    const FormResult form = readMultipartForm(contentType, call.request.body, FormLimits{});
    if (!form.ok())
        throw ApiError{form.status, form.error};
    Validator v;
    SchoolForm sent;
    sent.name = formText(form, "name", QStringLiteral("name"), v, Text::Trimmed, 150);
    sent.logoUrl = std::move(logoUrl);
    if (const FormPart *part = form.find("logo")) {
        // The picture is recognised by the part's bytes, not by its file name or declared type. A
        // "logo" sent as a plain text field is refused too, even if it is empty; to keep the old
        // logo the part must be left out.
        if (!part->isFile || imageKind(part->data).isEmpty())
            v.add("logo", QStringLiteral("The logo must be a JPG, PNG or WebP image."));
        else
            sent.logoUrl = *qb::json::find(call.services.uploads.add(QStringLiteral("schools"), QString::fromUtf8(part->fileName),
                                                                     part->data, 0, call.userId()),
                                           "url");
    }
    // Messages for the name and the logo are gathered first and answered together here.
    v.check();
    return sent;
}

// Hands out the store's own record, not a copy: what a handler writes through the pointer is the
// stored school. Handlers that only read take it as const, and those that add reply fields copy it
// first.
Json *schoolOr404(DemoStore &store, Call &call)
{
    Json *school = store.mutableSchool(call.idParam(0, QStringLiteral("School")));
    if (!school)
        throw ApiError{404, QStringLiteral("School not found.")};
    return school;
}

// One CSV line split into its cells ("…" quotes, "" inside them for one quote).
QStringList csvCells(const QString &line)
{
    // A small state machine over one line. The line "Rao, Anil","6 ""B""" gives two cells: the
    // comma inside the quotes is plain text, and each doubled quote becomes one, so the cells are
    // Rao, Anil and 6 "B". A quote that is never closed takes in the rest of the line, commas
    // included.
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // The doubled quote has to be tested before the single one, otherwise its first half
            // would end the quoted part. The extra step of i skips the second half.
            if (c == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            cells << cell.trimmed();
            cell.clear();
        } else {
            cell += c;
        }
    }
    // The last cell has no comma after it and is added here. A line that ends in a comma therefore
    // yields a final empty cell, and an empty line yields one empty cell. Trimming applies to
    // quoted cells as well.
    cells << cell.trimmed();
    return cells;
}

// The class that the import names: "<name> - <section>", or its name alone; any letter case.
Json *classNamed(Collection &classes, qint64 schoolId, const QString &wanted)
{
    for (Json *record : classes.records(schoolId)) {
        const QString name = qb::json::text(qb::json::find(*record, "name")).trimmed();
        const QString section = qb::json::text(qb::json::find(*record, "section")).trimmed();
        // The bare name matches only a class without a section. A class "5" with section "A" is
        // found as "5 - A" or "5 - a", but not as "5". If two classes share the full name, the
        // first in the collection's order is taken.
        const QString full = section.isEmpty() ? name : name + QStringLiteral(" - ") + section;
        if (full.compare(wanted, Qt::CaseInsensitive) == 0)
            return record;
    }
    return nullptr;
}

// The order matters: the import handler addresses these columns by position, as in cell(0) for
// parent_name and cell(3) for student_name. Moving or inserting an entry means changing those
// numbers too. The order of the columns in the CSV file itself is free.
const QStringList kImportColumns = {QStringLiteral("parent_name"), QStringLiteral("parent_email"), QStringLiteral("parent_phone"),
                                    QStringLiteral("student_name"), QStringLiteral("roll_no"), QStringLiteral("gender"),
                                    QStringLiteral("date_of_birth")};

// The collections that clearing a school empties (its school and administrators stay).
const char *const kClearedCollections[] = {
    "class_students", "classes", "attendance_records", "homework", "study_materials", "fee_items", "fee_payments",
    "fee_payment_requests", "exam_results", "class_test_results", "leave_requests", "announcements", "circulars",
    "library_loans", "hostel_allocations", "admissions", "student_documents"};

} // namespace

// Runs once to set up the routes, while the handlers run later, after its locals are gone. That is
// why handlers capture the store and collections by reference but take local values, such as the
// toggle flag, the van map's pointer and the list of cleared collections, by copy.
QB_SAMPLE_MODULE(super_admin)
{
    DemoStore &store = m.services().store;
    Collection &classes = m.collection(QStringLiteral("classes"));
    Collection &roster = m.collection(QStringLiteral("class_students"));
    seedRequests(store);

    // Each school with the administrators, students (the school's roster, as its own screens
    // count them) and classes it has now.
    m.route("GET", QStringLiteral("/super-admin/dashboard"), [&store, &classes, &roster](Call &call) {
        requireSuperAdmin(call);
        Json schools = Json::array();
        for (const auto &[id, record] : store.schools()) {
            // The counts and the absolute logo address go into a copy, so they are worked out
            // afresh for each reply and never stored.
            Json school = record;
            int admins = 0;
            // The comparison is a bool added to an int, so each matching account counts one.
            // Administrators are looked up among the store's accounts, not in the staff
            // collection.
            for (const Account &a : store.accounts())
                admins += a.schoolId == id && a.role == QLatin1String("admin");
            school["admin_count"] = admins;
            school["student_count"] = int(roster.records(id).size());
            school["class_count"] = int(classes.records(id).size());
            school["logo_url"] = absoluteUrl(call, qb::json::find(record, "logo_url"));
            schools.push_back(std::move(school));
        }
        return ok(Json{{"schools", schools}, {"total_schools", schools.size()}});
    });

    // Builds both handlers from one body: toggle(true) disables and toggle(false) enables. The
    // inner lambda takes the flag by value because it outlives the call that made it.
    const auto toggle = [&store](bool disable) {
        return [&store, disable](Call &call) {
            requireSuperAdmin(call);
            Json *school = store.mutableSchool(call.idParam(0, QStringLiteral("School")));
            if (!school)
                throw ApiError{404, QStringLiteral("School not found.")};
            // Asking for the state the school is already in is an error, not a silent success:
            // disabling a disabled school answers 422.
            if (isDisabled(*school) == disable)
                throw ApiError{422, disable ? QStringLiteral("The school is already disabled.")
                                            : QStringLiteral("The school is already enabled.")};
            setDisabled(*school, disable);
            return ok(*school, disable ? QStringLiteral("School disabled") : QStringLiteral("School enabled"));
        };
    };
    m.route("POST", QStringLiteral("/super-admin/schools/{}/enable"), toggle(false));
    m.route("POST", QStringLiteral("/super-admin/schools/{}/disable"), toggle(true));

    m.route("POST", QStringLiteral("/super-admin/schools"), [&store](Call &call) {
        requireSuperAdmin(call);
        const SchoolForm sent = readSchoolForm(call, Json());
        // A new school starts enabled, with hostel and ads switched off. Approving a request
        // writes the same starting values, so a change to them belongs in both places.
        Json &school = store.addSchool(Json{{"name", ss(sent.name)}, {"logo_url", sent.logoUrl}, {"status", "active"}, {"is_disabled", false},
                                            {"hostel_enabled", false}, {"ads_enabled", false}});
        return ok(school, QStringLiteral("School created successfully"), 201);
    });

    m.route("GET", QStringLiteral("/super-admin/school-requests"), [&store](Call &call) {
        requireSuperAdmin(call);
        Json list = Json::array();
        // Newest first.
        for (auto it = store.schoolRequests().rbegin(); it != store.schoolRequests().rend(); ++it) {
            Json record = it->record;
            // A request of the registration form: when it was sent, in local time.
            if (qb::json::isNone(qb::json::find(record, "submitted_at"))) {
                // The derived time is written to the reply's copy alone. If "created_at" is
                // missing or is not an ISO date, "submitted_at" simply stays unset.
                const QDateTime sent = QDateTime::fromString(qb::json::text(qb::json::find(record, "created_at")), Qt::ISODate);
                if (sent.isValid())
                    record["submitted_at"] = ss(sent.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
            }
            list.push_back(std::move(record));
        }
        return ok(list);
    });

    Collection &staff = m.collection(QStringLiteral("staff_accounts"));
    m.route("POST", QStringLiteral("/super-admin/school-requests/{}/approve"), [&store, &staff](Call &call) {
        requireSuperAdmin(call);
        SchoolRequest *request = requestById(store, call.idParam(0, QStringLiteral("Request")));
        if (!request)
            throw ApiError{404, QStringLiteral("Request not found.")};
        // Without this test, approving twice would create a second school from one request. All
        // refusals come before the upload and the new school, so a refused approval leaves the
        // request pending and nothing half made.
        if (qb::json::text(qb::json::find(request->record, "status")) != QLatin1String("pending"))
            throw ApiError{422, QStringLiteral("This request has already been reviewed.")};
        const QString email = qb::json::text(qb::json::find(request->record, "email"));
        // The request's own e-mail is not an account yet.
        if (store.accountByEmail(email))
            throw ApiError{422, kEmailInUse};
        // The store's accounts and the staff collection are separate lists, so the address is
        // looked for in both. The staff are searched across schools, ignoring letter case and
        // outer spaces.
        for (const Json *account : staff.all())
            if (qb::json::text(qb::json::find(*account, "email")).trimmed().compare(email.trimmed(), Qt::CaseInsensitive) == 0)
                throw ApiError{422, kEmailInUse};
        // The e-mail is passed as empty because it was dealt with above; only a phone conflict is
        // of interest here.
        if (contactInUse(store, staff, QString(), qb::json::text(qb::json::find(request->record, "phone"))) == kPhoneInUse)
            throw ApiError{422, kPhoneInUse};
        // Stays null when the request brought no logo. A logo without a file name is stored as
        // "logo.png".
        Json logoUrl;
        if (!request->logo.isEmpty()) {
            const Json *logo = qb::json::find(request->record, "logo");
            const QString fileName = logo ? qb::json::text(qb::json::find(*logo, "file_name")) : QString();
            logoUrl = *qb::json::find(call.services.uploads.add(QStringLiteral("schools"), fileName.isEmpty() ? QStringLiteral("logo.png") : fileName,
                                                                request->logo, 0, call.userId()),
                                      "url");
        }
        Json &school = store.addSchool(Json{{"name", request->record.value("school_name", Json())},
                                            {"city", request->record.value("city", Json())},
                                            {"email", ss(email)},
                                            {"phone", request->record.value("phone", Json())},
                                            {"logo_url", logoUrl},
                                            {"status", "active"},
                                            {"is_disabled", false},
                                            {"hostel_enabled", false},
                                            {"ads_enabled", false}});
        Account admin;
        // The account can only be built after the school, whose new id it carries.
        admin.schoolId = qb::json::wholeNumber(qb::json::find(school, "id"));
        admin.role = QStringLiteral("admin");
        admin.name = qb::json::text(qb::json::find(request->record, "admin_name"));
        admin.email = email;
        admin.phone = qb::json::text(qb::json::find(request->record, "phone"));
        // The hash made when the request was stored is carried over as it is, so the plain
        // password is never needed here and the administrator signs in with the one chosen at
        // registration.
        admin.passwordHash = request->passwordHash;
        store.addAccount(std::move(admin));
        // Set last, once the school and its administrator exist. From then on both approve and
        // reject refuse the request, and "school_id" links it to what it became.
        request->record["status"] = "approved";
        request->record["school_id"] = school["id"];
        return ok(school, QStringLiteral("School approved and created"));
    });

    m.route("POST", QStringLiteral("/super-admin/school-requests/{}/reject"), [&store](Call &call) {
        requireSuperAdmin(call);
        SchoolRequest *request = requestById(store, call.idParam(0, QStringLiteral("Request")));
        if (!request)
            throw ApiError{404, QStringLiteral("Request not found.")};
        if (qb::json::text(qb::json::find(request->record, "status")) != QLatin1String("pending"))
            throw ApiError{422, QStringLiteral("This request has already been reviewed.")};
        const Json body = call.jsonBody();
        request->record["status"] = "rejected";
        // The reason is stored trimmed, and no check demands one. Like an approval, a rejection is
        // final, since the status is no longer pending.
        request->record["rejection_reason"] = ss(qb::json::text(qb::json::find(body, "reason")).trimmed());
        return ok(request->record, QStringLiteral("Request rejected"));
    });

    // ---- A school's details ----------------------------------------------------------------------
    auto vans = std::make_shared<std::map<qint64, Json>>(seedVans(store.defaultSchoolId()));
    Collection &students = m.collection(QStringLiteral("class_students"));

    m.route("GET", QStringLiteral("/super-admin/schools/{}"), [&store, vans](Call &call) {
        requireSuperAdmin(call);
        const Json *school = schoolOr404(store, call);
        const qint64 id = qb::json::wholeNumber(qb::json::find(*school, "id")).value_or(0);
        Json admins = Json::array();
        for (const Account &a : store.accounts())
            if (a.schoolId == id && a.role == QLatin1String("admin"))
                admins.push_back(Json{{"id", a.id}, {"name", ss(a.name)}, {"email", ss(a.email)},
                                      {"phone", a.phone.isEmpty() ? Json() : Json(ss(a.phone))}});
        Json details = *school;
        details["logo_url"] = absoluteUrl(call, qb::json::find(*school, "logo_url"));
        details["admins"] = admins;
        // The owner is simply the first administrator in the order of the store's accounts, or
        // null when the school has none; nothing records ownership separately.
        details["owner_admin_id"] = admins.empty() ? Json() : admins.front()["id"];
        const auto found = vans->find(id);
        details["vans"] = found == vans->end() ? Json::array() : found->second;
        return ok(details);
    });

    m.route("POST", QStringLiteral("/super-admin/schools/{}"), [&store](Call &call) {
        requireSuperAdmin(call);
        Json *school = schoolOr404(store, call);
        // The stored logo goes in as the fallback, so a form with just a name renames the school
        // and leaves its logo alone. Both fields are written only after the whole form has been
        // accepted.
        const SchoolForm sent = readSchoolForm(call, school->value("logo_url", Json()));
        (*school)["name"] = ss(sent.name);
        (*school)["logo_url"] = sent.logoUrl;
        return ok(*school, QStringLiteral("School updated successfully"));
    });

    // The collections are looked up once at set-up, and the handler copies this list of pointers.
    // A new kind of school data is cleared only if its collection is named in kClearedCollections.
    std::vector<Collection *> cleared;
    for (const char *name : kClearedCollections)
        cleared.push_back(&m.collection(QString::fromLatin1(name)));
    m.route("POST", QStringLiteral("/super-admin/schools/{}/clear-data"), [&store, &staff, cleared](Call &call) {
        requireSuperAdmin(call);
        const Json *school = schoolOr404(store, call);
        const qint64 id = qb::json::wholeNumber(qb::json::find(*school, "id")).value_or(0);
        // Ids first: removing a record moves the others.
        const auto removeWhere = [id](Collection &collection, const std::function<bool(const Json &)> &drop) {
            std::vector<qint64> ids;
            for (const Json *record : collection.records(id))
                if (drop(*record))
                    ids.push_back(qb::json::wholeNumber(qb::json::find(*record, "id")).value_or(0));
            for (const qint64 recordId : ids)
                collection.remove(recordId, id);
        };
        for (Collection *collection : cleared)
            removeWhere(*collection, [](const Json &) { return true; });
        // The two lambdas run in opposite senses: this one picks the staff records to drop,
        // everyone but administrators, while the one given to removeSchoolAccounts names the
        // administrators, who stay.
        removeWhere(staff, [](const Json &record) { return qb::json::text(qb::json::find(record, "role")) != QLatin1String("admin"); });
        store.removeSchoolAccounts(id, [](const Account &a) { return a.role == QLatin1String("admin"); });
        return ok(nullptr, QStringLiteral("School data cleared"));
    });

    m.route("POST", QStringLiteral("/super-admin/schools/{}/admins"), [&store, &staff](Call &call) {
        requireSuperAdmin(call);
        const Json *school = schoolOr404(store, call);
        const Json body = call.jsonBody();
        Validator v;
        const QString name = qb::json::text(qb::json::find(body, "name")).trimmed();
        const QString email = qb::json::text(qb::json::find(body, "email")).trimmed();
        // Unlike the other fields the password is not trimmed: spaces count towards the six
        // characters and are hashed as sent.
        const QString password = qb::json::text(qb::json::find(body, "password"));
        const QString phone = qb::json::text(qb::json::find(body, "phone")).trimmed();
        if (name.isEmpty())
            v.add("name", QStringLiteral("The name is required."));
        if (!email.contains(QLatin1Char('@')))
            v.add("email", QStringLiteral("Enter a valid email address."));
        if (password.size() < 6)
            v.add("password", QStringLiteral("The password must have at least 6 characters."));
        // A phone may be left out; one that is sent must be exactly ten digits, so "98111 2223"
        // fails on the space although it has ten characters.
        if (!phone.isEmpty() && (phone.size() != 10 || !std::all_of(phone.begin(), phone.end(), [](QChar c) { return c.isDigit(); })))
            v.add("phone", QStringLiteral("The phone must be 10 digits."));
        v.check();
        // Looked up only after the fields have passed their own checks, so a malformed e-mail or
        // phone is reported as such and not as taken.
        if (const QString taken = contactInUse(store, staff, email, phone); !taken.isEmpty())
            throw ApiError{422, taken};
        Account admin;
        admin.schoolId = qb::json::wholeNumber(qb::json::find(*school, "id"));
        admin.role = QStringLiteral("admin");
        admin.name = name;
        admin.email = email;
        admin.phone = phone;
        admin.passwordHash = hashSecret(password);
        const Account &stored = store.addAccount(std::move(admin));
        // The reply names its fields one by one instead of returning the account, which keeps the
        // password hash out of it.
        return ok(Json{{"id", stored.id}, {"name", ss(stored.name)}, {"email", ss(stored.email)}},
                  QStringLiteral("Administrator created successfully"), 201);
    });

    m.route("POST", QStringLiteral("/super-admin/schools/{}/parent-students/import"),
            [&store, &classes, &staff, &students](Call &call) {
        requireSuperAdmin(call);
        const Json *school = schoolOr404(store, call);
        const qint64 id = qb::json::wholeNumber(qb::json::find(*school, "id")).value_or(0);
        const QByteArray contentType = call.request.header("content-type");
        if (!isMultipartForm(contentType))
            throw ApiError{415, QStringLiteral("The request must be sent as multipart/form-data.")};
        const FormResult form = readMultipartForm(contentType, call.request.body, FormLimits{});
        if (!form.ok())
            throw ApiError{form.status, form.error};
        Validator v;
        const QString className = formText(form, "class_name", QStringLiteral("class name"), v, Text::Trimmed, 100);
        const FormPart *csv = form.find("csv");
        if (!csv || !csv->isFile)
            v.add("csv", QStringLiteral("Attach the CSV file as the part \"csv\"."));
        v.check();
        Json *klass = classNamed(classes, id, className);
        if (!klass)
            throw ApiError{422, QStringLiteral("No class named \"%1\" in this school.").arg(className)};
        QStringDecoder utf8(QStringDecoder::Utf8);
        // The decoder works only when its result is turned into a QString, so the type must be
        // spelled out: with auto, hasError() would be asked before anything had been decoded.
        QString text = utf8(csv->data);
        if (utf8.hasError())
            throw ApiError{422, QStringLiteral("The CSV file is not UTF-8 text.")};
        // A byte order mark left in place would become part of the first column's name, and the
        // header lookup would miss that column.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        // Accepts both Windows and Unix line ends and drops empty lines. Lines are cut before
        // quotes are read, so a quoted cell cannot contain a line break.
        QStringList lines = text.split(QRegularExpression(QStringLiteral("\\r?\\n")), Qt::SkipEmptyParts);
        const QStringList header = lines.isEmpty() ? QStringList() : csvCells(lines.takeFirst());
        // For each import column, its position in the file's header, or -1 if it is absent. A
        // header of student_name,parent_name gives at[0] = 1, at[3] = 0 and -1 for the rest. Names
        // must match exactly, including letter case; unknown columns are ignored.
        QList<qsizetype> at;
        for (const QString &column : kImportColumns)
            at << header.indexOf(column);
        if (at[0] < 0 || at[3] < 0)
            throw ApiError{422, QStringLiteral("The CSV file needs the columns parent_name and student_name in its first line.")};
        if (lines.isEmpty())
            throw ApiError{422, QStringLiteral("The CSV file has no rows.")};
        // Every row is checked before any is kept; a parent's e-mail or phone in use (by an
        // account or an earlier row) refuses the file.
        std::vector<QStringList> rows;
        QSet<QString> emails, phones;
        for (qsizetype row = 0; row < lines.size(); ++row) {
            QStringList cells = csvCells(lines.at(row));
            // Reads a cell by import column, not by file position. A column missing from the
            // header and a row too short to reach it both give an empty string, so optional values
            // need no further check.
            const auto cell = [&](int column) { return at[column] >= 0 && at[column] < cells.size() ? cells.at(at[column]) : QString(); };
            // The header is row 1, so index 0 is reported as row 2. Empty lines were dropped
            // earlier and are not counted.
            if (cell(0).isEmpty() || cell(3).isEmpty())
                throw ApiError{422, QStringLiteral("Row %1: parent_name and student_name are required.").arg(row + 2)};
            const QString email = cell(1).toLower(), phone = cell(2);
            // contactInUse knows just what is already stored, so the two sets stand in for the
            // file's earlier rows. Blank values are neither compared nor remembered, which lets
            // many rows omit them. The e-mail is lower-cased for this check alone; the parent is
            // stored with the letters from the file.
            QString taken = contactInUse(store, staff, email, phone);
            if (taken.isEmpty() && !email.isEmpty() && emails.contains(email))
                taken = kEmailInUse;
            if (taken.isEmpty() && !phone.isEmpty() && phones.contains(phone))
                taken = kPhoneInUse;
            if (!taken.isEmpty())
                throw ApiError{422, QStringLiteral("Row %1: %2").arg(row + 2).arg(taken)};
            if (!email.isEmpty())
                emails.insert(email);
            if (!phone.isEmpty())
                phones.insert(phone);
            rows.push_back(std::move(cells));
        }
        int created = 0;
        for (const QStringList &cells : rows) {
            const auto cell = [&](int column) { return at[column] >= 0 && at[column] < cells.size() ? cells.at(at[column]) : QString(); };
            Json parent{{"role", "parent"}, {"name", ss(cell(0))}, {"email", ss(cell(1))}, {"phone", ss(cell(2))}};
            // The parent goes in first because the student needs its new id for "parent_user_id".
            // Each row makes one parent and one student, and the reference is read before the next
            // row inserts into staff.
            const Json &storedParent = staff.insert(parent, id);
            Json student{{"name", ss(cell(3))},
                         {"roll_no", ss(cell(4))},
                         {"gender", ss(cell(5).toLower())},
                         {"date_of_birth", ss(cell(6))},
                         {"class_id", (*klass)["id"]},
                         {"class_name", klass->value("name", Json())},
                         {"section", klass->value("section", Json())},
                         {"father_name", ss(cell(0))},
                         {"guardian_type", "parent"},
                         {"parent_user_id", storedParent["id"]}};
            students.insert(student, id);
            ++created;
        }
        return ok(Json{{"created", created}}, QStringLiteral("%1 students imported").arg(created));
    });
}
