// modules/super_admin.cpp — the platform's console: every school with its counts, adding,
// enabling and disabling schools, and the schools' registration requests (those the sign-in
// page's registration form stores, and a few seeded ones) with approval and rejection. Only the
// super admin may call these routes.
#include "collection.h"
#include "credentials.h"
#include "module.h"
#include "multipart.h"
#include "store.h"
#include "uploads.h"

#include <QDateTime>

namespace {

using namespace qb::sample;
using qb::Json;
using qb::ss;

void requireSuperAdmin(Call &call)
{
    if (!call.hasRole({"super_admin"}))
        throw ApiError{403, QStringLiteral("Only the super admin may do this.")};
}

// The absolute address of a stored path, on the host the caller reached.
Json absoluteUrl(const Call &call, const Json *stored)
{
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

void setDisabled(Json &school, bool disabled)
{
    school["is_disabled"] = disabled;
    school["status"] = disabled ? "disabled" : "active";
}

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
            {"submitted_at", ss(QDateTime::currentDateTime().addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd HH:mm")))},
        };
        if (reason)
            record["rejection_reason"] = reason;
        store.addSchoolRequest(std::move(record), hashSecret(QStringLiteral("Welcome@123")), {});
    };
    add("Sunrise Vidya Mandir", "Udaipur", "Anita Rathore", "anita.rathore@sunrise.example", "9811122233", "pending", 1, nullptr);
    add("Lakeview International School", "Bhopal", "Sameer Khan", "sameer.khan@lakeview.example", "9822233344", "approved", 12, nullptr);
    add("Hilltop Academy", "Shimla", "Kiran Thakur", "kiran.thakur@hilltop.example", "9833344455", "rejected", 20,
        "Incomplete affiliation documents");
}

} // namespace

QB_SAMPLE_MODULE(super_admin)
{
    DemoStore &store = m.services().store;
    Collection &classes = m.collection(QStringLiteral("classes"));
    seedRequests(store);

    m.route("GET", QStringLiteral("/super-admin/dashboard"), [&store, &classes](Call &call) {
        requireSuperAdmin(call);
        Json schools = Json::array();
        for (const auto &[id, record] : store.schools()) {
            Json school = record;
            int admins = 0;
            for (const Account &a : store.accounts())
                admins += a.schoolId == id && a.role == QLatin1String("admin");
            school["admin_count"] = admins;
            school["student_count"] = store.studentCount(id);
            school["class_count"] = int(classes.records(id).size());
            school["logo_url"] = absoluteUrl(call, qb::json::find(record, "logo_url"));
            schools.push_back(std::move(school));
        }
        return ok(Json{{"schools", schools}, {"total_schools", schools.size()}});
    });

    const auto toggle = [&store](bool disable) {
        return [&store, disable](Call &call) {
            requireSuperAdmin(call);
            Json *school = store.mutableSchool(call.idParam(0, QStringLiteral("School")));
            if (!school)
                throw ApiError{404, QStringLiteral("School not found.")};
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
        const QByteArray contentType = call.request.header("content-type");
        if (!isMultipartForm(contentType))
            throw ApiError{415, QStringLiteral("The request must be sent as multipart/form-data.")};
        const FormResult form = readMultipartForm(contentType, call.request.body, FormLimits{});
        if (!form.ok())
            throw ApiError{form.status, form.error};
        Validator v;
        const QString name = formText(form, "name", QStringLiteral("name"), v, Text::Trimmed, 150);
        Json logoUrl;
        if (const FormPart *part = form.find("logo")) {
            if (!part->isFile || imageKind(part->data).isEmpty())
                v.add("logo", QStringLiteral("The logo must be a JPG, PNG or WebP image."));
            else
                logoUrl = *qb::json::find(call.services.uploads.add(QStringLiteral("schools"), QString::fromUtf8(part->fileName), part->data, 0,
                                                                    call.userId()),
                                          "url");
        }
        v.check();
        Json &school = store.addSchool(Json{{"name", ss(name)}, {"logo_url", logoUrl}, {"status", "active"}, {"is_disabled", false},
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
                const QDateTime sent = QDateTime::fromString(qb::json::text(qb::json::find(record, "created_at")), Qt::ISODate);
                if (sent.isValid())
                    record["submitted_at"] = ss(sent.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
            }
            list.push_back(std::move(record));
        }
        return ok(list);
    });

    m.route("POST", QStringLiteral("/super-admin/school-requests/{}/approve"), [&store](Call &call) {
        requireSuperAdmin(call);
        SchoolRequest *request = requestById(store, call.idParam(0, QStringLiteral("Request")));
        if (!request)
            throw ApiError{404, QStringLiteral("Request not found.")};
        if (qb::json::text(qb::json::find(request->record, "status")) != QLatin1String("pending"))
            throw ApiError{422, QStringLiteral("This request has already been reviewed.")};
        const QString email = qb::json::text(qb::json::find(request->record, "email"));
        if (store.accountByEmail(email))
            throw ApiError{422, QStringLiteral("An account with this email already exists.")};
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
        admin.schoolId = qb::json::wholeNumber(qb::json::find(school, "id"));
        admin.role = QStringLiteral("admin");
        admin.name = qb::json::text(qb::json::find(request->record, "admin_name"));
        admin.email = email;
        admin.phone = qb::json::text(qb::json::find(request->record, "phone"));
        admin.passwordHash = request->passwordHash;
        store.addAccount(std::move(admin));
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
        request->record["rejection_reason"] = ss(qb::json::text(qb::json::find(body, "reason")).trimmed());
        return ok(request->record, QStringLiteral("Request rejected"));
    });
}
