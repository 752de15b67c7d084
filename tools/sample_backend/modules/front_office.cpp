// The front office's registers: visitors ("/office/visitors", with the check-out), appointments
// ("/office/appointments"), admission enquiries ("/office/enquiries"), complaints
// ("/office/complaints"), couriers ("/office/couriers"), student documents ("/office/documents",
// with "/office/documents/missing": those not verified yet) and student requests
// ("/office/student-requests"), and the office executive's day in figures ("/office/dashboard").
// Lists answer page objects; the office roles (the administrator, the receptionist, the office
// executive and the super admin) read, log, book, record and change the status of the school's
// records. Every other account is refused: the registers hold visitors', families' and pupils'
// names and phone numbers.
//
// With QUILLBURY_SAMPLE_OFFICE_DASHBOARD=fail in the environment, "/office/dashboard" answers 500,
// so the app's own counting over the lists can be tried.
//
//   office_visitors.json      [{"name", "mobile", "purpose", "person_to_meet", "department", "check_in", "check_out"}]
//   office_appointments.json  [{"name", "mobile", "purpose", "assigned_staff", "type", "appointment_date", "status"}]
//   office_enquiries.json     [{"parent_name", "student_name", "mobile", "interested_class", "source", "notes",
//                               "follow_up_date", "status"}]
//   office_complaints.json    [{"title", "complainant_name", "mobile", "category", "priority", "assigned_department",
//                               "notes", "status"}]
//   office_couriers.json      [{"company", "tracking_number", "sender", "recipient", "received_by", "direction",
//                               "status", "received_at", "delivered_at"}]
//   office_documents.json     [{"student_name" (or "name"), "admission_number", "class_name", "document_type" (or "type"),
//                               "status", "verified"}]
//   office_student_requests.json [{"student_name", "admission_number", "class_name", "type", "notes", "status"}]

#include "clock.h"
#include "collection.h"
#include "module.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

namespace {

using namespace qb::sample;
using qb::Json;

const std::initializer_list<const char *> kOffice = {"admin", "receptionist", "office_executive", "super_admin"};

// A new record must carry the register's main texts (the sample's own rule); a change, such as
// a status from the card's menu, is checked only for what it sends, so records the office wrote
// with other keys (the register reads "name" for "student_name", "phone" for "mobile") still
// take their status changes.

// The status, when sent, must be one of words.
void checkStatus(const Json &sent, const QStringList &words, Validator &v)
{
    const Json *status = qb::json::find(sent, "status");
    if (qb::json::isNone(status))
        return;
    if (!status->is_string() || !words.contains(qb::json::text(status)))
        v.add("status", QStringLiteral("The selected status is invalid."));
}

void checkVisitor(Call &, Json &record, const Json &, Validator &v, bool creating)
{
    if (creating) {
        textField(record, "name", QStringLiteral("name"), v);
        textField(record, "purpose", QStringLiteral("purpose"), v);
        if (qb::json::isNone(qb::json::find(record, "check_in")))
            record["check_in"] = qb::ss(Clock::now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    }
}

void checkAppointment(Call &, Json &record, const Json &sent, Validator &v, bool creating)
{
    if (creating) {
        textField(record, "name", QStringLiteral("name"), v);
        textField(record, "purpose", QStringLiteral("purpose"), v);
        textField(record, "appointment_date", QStringLiteral("appointment date"), v);
        if (qb::json::isNone(qb::json::find(record, "status")))
            record["status"] = "pending";
    }
    checkStatus(sent, {QStringLiteral("pending"), QStringLiteral("approved"), QStringLiteral("rejected"),
                       QStringLiteral("rescheduled"), QStringLiteral("cancelled"), QStringLiteral("completed")},
              v);
}

void checkEnquiry(Call &, Json &record, const Json &sent, Validator &v, bool creating)
{
    if (creating) {
        textField(record, "parent_name", QStringLiteral("parent name"), v);
        textField(record, "mobile", QStringLiteral("mobile"), v);
        if (qb::json::isNone(qb::json::find(record, "status")))
            record["status"] = "new";
    }
    checkStatus(sent, {QStringLiteral("new"), QStringLiteral("contacted"), QStringLiteral("follow_up"),
                       QStringLiteral("interested"), QStringLiteral("admission_done"), QStringLiteral("not_interested")},
              v);
}

void checkComplaint(Call &, Json &record, const Json &sent, Validator &v, bool creating)
{
    if (creating) {
        textField(record, "title", QStringLiteral("title"), v);
        if (qb::json::isNone(qb::json::find(record, "status")))
            record["status"] = "new";
    }
    checkStatus(sent, {QStringLiteral("new"), QStringLiteral("assigned"), QStringLiteral("in_progress"),
                       QStringLiteral("resolved"), QStringLiteral("closed")},
              v);
    const Json *priority = qb::json::find(record, "priority");
    if (!qb::json::isNone(priority)
        && !QStringList{QStringLiteral("low"), QStringLiteral("normal"), QStringLiteral("medium"), QStringLiteral("high")}
                .contains(qb::json::text(priority)))
        v.add("priority", QStringLiteral("The selected priority is invalid."));
}

void checkCourier(Call &, Json &record, const Json &sent, Validator &v, bool creating)
{
    if (creating) {
        textField(record, "company", QStringLiteral("company"), v);
        textField(record, "recipient", QStringLiteral("recipient"), v);
        if (qb::json::isNone(qb::json::find(record, "status")))
            record["status"] = "pending";
    }
    checkStatus(sent, {QStringLiteral("pending"), QStringLiteral("delivered")}, v);
    const Json *direction = qb::json::find(record, "direction");
    if (!qb::json::isNone(direction)
        && !QStringList{QStringLiteral("incoming"), QStringLiteral("outgoing")}.contains(qb::json::text(direction)))
        v.add("direction", QStringLiteral("The selected direction is invalid."));
}

// A text under the first of keys that holds one; "required" for the first key when none does.
void requireOneOf(const Json &record, std::initializer_list<const char *> keys, const QString &label, Validator &v)
{
    for (const char *key : keys)
        if (!qb::json::text(qb::json::find(record, key)).trimmed().isEmpty())
            return;
    v.add(*keys.begin(), QStringLiteral("The %1 field is required.").arg(label));
}

// The office records documents as they are handed in (the app only lists and verifies them), so
// a new record names its student and its document, under either key the register reads; a
// change such as the verification checks only what it sends.
void checkDocument(Call &, Json &record, const Json &sent, Validator &v, bool creating)
{
    if (creating) {
        requireOneOf(record, {"student_name", "name"}, QStringLiteral("student name"), v);
        requireOneOf(record, {"document_type", "type"}, QStringLiteral("document type"), v);
        if (qb::json::isNone(qb::json::find(record, "status")))
            record["status"] = "missing";
    }
    checkStatus(sent, {QStringLiteral("missing"), QStringLiteral("pending"), QStringLiteral("verified"),
                       QStringLiteral("rejected")},
              v);
    const Json *verified = qb::json::find(record, "verified");
    if (!qb::json::isNone(verified) && !verified->is_boolean())
        v.add("verified", QStringLiteral("The verified field must be true or false."));
}

void checkStudentRequest(Call &, Json &record, const Json &sent, Validator &v, bool creating)
{
    if (creating) {
        textField(record, "student_name", QStringLiteral("student name"), v);
        if (qb::json::isNone(qb::json::find(record, "status")))
            record["status"] = "pending";
    }
    checkStatus(sent, {QStringLiteral("pending"), QStringLiteral("processing"), QStringLiteral("approved"),
                       QStringLiteral("completed"), QStringLiteral("rejected")},
              v);
}

// A document still to be handed in or checked.
bool documentMissing(const Json &document)
{
    const Json *verified = qb::json::find(document, "verified");
    if (verified && verified->is_boolean() && verified->get<bool>())
        return false;
    return qb::json::text(qb::json::find(document, "status")).toLower() != QLatin1String("verified");
}

QString statusOf(const Json *record)
{
    return qb::json::text(qb::json::find(*record, "status")).toLower();
}

bool beginsWith(const Json *record, const char *key, const QString &day)
{
    return qb::json::text(qb::json::find(*record, key)).startsWith(day);
}

QString checkOut(Call &, Json &record, const Json &sent)
{
    if (!qb::json::text(qb::json::find(record, "check_out")).isEmpty())
        throw ApiError{422, QStringLiteral("Visitor has already checked out.")};
    const QString stamp = qb::json::text(qb::json::find(sent, "check_out"));
    record["check_out"] = qb::ss(stamp.isEmpty() ? Clock::now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                                                 : stamp);
    return QStringLiteral("Visitor checked out");
}

Resource office(const QString &path, Collection &collection, const QString &noun, Resource::Validate check)
{
    Resource r(path, collection);
    r.named(noun).managedBy(kOffice).readableBy(kOffice).validatedBy(std::move(check)).paged(Paging::Always, 10);
    r.remove = false;
    return r;
}

} // namespace

QB_SAMPLE_MODULE(front_office)
{
    m.mount(office(QStringLiteral("/office/visitors"), m.collection(QStringLiteral("office_visitors")),
                   QStringLiteral("Visitor"), &checkVisitor)
                .accepting({QStringLiteral("name"), QStringLiteral("mobile"), QStringLiteral("purpose"),
                            QStringLiteral("person_to_meet"), QStringLiteral("department"), QStringLiteral("check_in")})
                .action("PUT", QStringLiteral("checkout"), &checkOut, kOffice));
    m.mount(office(QStringLiteral("/office/appointments"), m.collection(QStringLiteral("office_appointments")),
                   QStringLiteral("Appointment"), &checkAppointment)
                .accepting({QStringLiteral("name"), QStringLiteral("mobile"), QStringLiteral("purpose"),
                            QStringLiteral("assigned_staff"), QStringLiteral("type"), QStringLiteral("appointment_date"),
                            QStringLiteral("status")}));
    m.mount(office(QStringLiteral("/office/enquiries"), m.collection(QStringLiteral("office_enquiries")),
                   QStringLiteral("Enquiry"), &checkEnquiry)
                .accepting({QStringLiteral("parent_name"), QStringLiteral("student_name"), QStringLiteral("mobile"),
                            QStringLiteral("interested_class"), QStringLiteral("source"), QStringLiteral("notes"),
                            QStringLiteral("follow_up_date"), QStringLiteral("status")}));
    m.mount(office(QStringLiteral("/office/complaints"), m.collection(QStringLiteral("office_complaints")),
                   QStringLiteral("Complaint"), &checkComplaint)
                .accepting({QStringLiteral("title"), QStringLiteral("complainant_name"), QStringLiteral("mobile"),
                            QStringLiteral("notes"), QStringLiteral("category"), QStringLiteral("priority"),
                            QStringLiteral("assigned_department"), QStringLiteral("status")}));
    m.mount(office(QStringLiteral("/office/couriers"), m.collection(QStringLiteral("office_couriers")),
                   QStringLiteral("Courier"), &checkCourier)
                .accepting({QStringLiteral("company"), QStringLiteral("tracking_number"), QStringLiteral("sender"),
                            QStringLiteral("recipient"), QStringLiteral("received_by"), QStringLiteral("direction"),
                            QStringLiteral("status"), QStringLiteral("received_at"), QStringLiteral("delivered_at")})
                .stampedOnCreate({QStringLiteral("received_at")}));
    Collection &documents = m.collection(QStringLiteral("office_documents"));
    m.mount(office(QStringLiteral("/office/documents"), documents, QStringLiteral("Document"), &checkDocument)
                .accepting({QStringLiteral("student_name"), QStringLiteral("name"), QStringLiteral("admission_number"),
                            QStringLiteral("class_name"), QStringLiteral("document_type"), QStringLiteral("type"),
                            QStringLiteral("status"), QStringLiteral("verified")}));
    m.route("GET", QStringLiteral("/office/documents/missing"), [&documents](Call &call) {
        call.requireRole(kOffice);
        std::vector<Json> rows;
        for (const Json *document : documents.records(call.schoolId())) {
            if (documentMissing(*document))
                rows.push_back(*document);
        }
        std::reverse(rows.begin(), rows.end()); // newest first, as the lists
        return listReply(call, std::move(rows), Paging::Always, 10, 100);
    });
    m.mount(office(QStringLiteral("/office/student-requests"), m.collection(QStringLiteral("office_student_requests")),
                   QStringLiteral("Student request"), &checkStudentRequest)
                .accepting({QStringLiteral("student_name"), QStringLiteral("admission_number"), QStringLiteral("class_name"),
                            QStringLiteral("type"), QStringLiteral("notes"), QStringLiteral("status")}));

    // The day in figures, counted as the app counts them when this call fails.
    const bool dashboardFails = qEnvironmentVariable("QUILLBURY_SAMPLE_OFFICE_DASHBOARD") == QLatin1String("fail");
    Collection &enquiries = m.collection(QStringLiteral("office_enquiries"));
    Collection &visitors = m.collection(QStringLiteral("office_visitors"));
    Collection &appointments = m.collection(QStringLiteral("office_appointments"));
    Collection &requests = m.collection(QStringLiteral("office_student_requests"));
    Collection &complaints = m.collection(QStringLiteral("office_complaints"));
    Collection &couriers = m.collection(QStringLiteral("office_couriers"));
    m.route("GET", QStringLiteral("/office/dashboard"),
            [dashboardFails, &enquiries, &visitors, &appointments, &requests, &complaints, &couriers, &documents](Call &call) {
                call.requireRole(kOffice);
                if (dashboardFails)
                    throw ApiError{500, QStringLiteral("The office dashboard is not available right now.")};
                const qint64 school = call.schoolId();
                const QString today = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
                qint64 newEnquiries = 0, followUps = 0, visitorsToday = 0, appointmentsToday = 0, pendingRequests = 0,
                       openComplaints = 0, missingDocs = 0, pendingCouriers = 0;
                for (const Json *r : enquiries.records(school)) {
                    newEnquiries += statusOf(r) == QLatin1String("new");
                    followUps += beginsWith(r, "follow_up_date", today);
                }
                for (const Json *r : visitors.records(school))
                    visitorsToday += beginsWith(r, qb::json::find(*r, "check_in") ? "check_in" : "created_at", today);
                for (const Json *r : appointments.records(school))
                    appointmentsToday += beginsWith(r, "appointment_date", today);
                for (const Json *r : requests.records(school))
                    pendingRequests += statusOf(r) == QLatin1String("pending");
                for (const Json *r : complaints.records(school))
                    openComplaints += statusOf(r) != QLatin1String("resolved") && statusOf(r) != QLatin1String("closed");
                for (const Json *r : documents.records(school))
                    missingDocs += documentMissing(*r);
                for (const Json *r : couriers.records(school))
                    pendingCouriers += statusOf(r) == QLatin1String("pending");
                Json summary = Json::object();
                summary["new_enquiries"] = newEnquiries;
                summary["followup_today"] = followUps;
                summary["visitors_today"] = visitorsToday;
                summary["appointments_today"] = appointmentsToday;
                summary["pending_requests"] = pendingRequests;
                summary["open_complaints"] = openComplaints;
                summary["missing_docs"] = missingDocs;
                summary["pending_couriers"] = pendingCouriers;
                return ok(std::move(summary));
            });
}
