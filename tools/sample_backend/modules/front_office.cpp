// The front office's registers: visitors ("/office/visitors", with the check-out), appointments
// ("/office/appointments") and admission enquiries ("/office/enquiries"). Lists answer page
// objects; the office roles log, book, record and change the status of the school's records.
//
//   office_visitors.json      [{"name", "mobile", "purpose", "person_to_meet", "department", "check_in", "check_out"}]
//   office_appointments.json  [{"name", "mobile", "purpose", "assigned_staff", "type", "appointment_date", "status"}]
//   office_enquiries.json     [{"parent_name", "student_name", "mobile", "interested_class", "source", "notes",
//                               "follow_up_date", "status"}]

#include "collection.h"
#include "module.h"

#include <QDateTime>

namespace {

using namespace qb::sample;
using qb::Json;

const std::initializer_list<const char *> kOffice = {"admin", "receptionist", "office_executive", "super_admin"};

// The status, when sent, must be one of words.
void checkStatus(const Json &record, const QStringList &words, Validator &v)
{
    const Json *status = qb::json::find(record, "status");
    if (qb::json::isNone(status))
        return;
    if (!status->is_string() || !words.contains(qb::json::text(status)))
        v.add("status", QStringLiteral("The selected status is invalid."));
}

void checkVisitor(Call &, Json &record, const Json &, Validator &v, bool creating)
{
    textField(record, "name", QStringLiteral("name"), v);
    textField(record, "purpose", QStringLiteral("purpose"), v);
    if (creating && qb::json::isNone(qb::json::find(record, "check_in")))
        record["check_in"] = qb::ss(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
}

void checkAppointment(Call &, Json &record, const Json &, Validator &v, bool creating)
{
    textField(record, "name", QStringLiteral("name"), v);
    textField(record, "purpose", QStringLiteral("purpose"), v);
    if (creating)
        textField(record, "appointment_date", QStringLiteral("appointment date"), v);
    if (creating && qb::json::isNone(qb::json::find(record, "status")))
        record["status"] = "pending";
    checkStatus(record, {QStringLiteral("pending"), QStringLiteral("approved"), QStringLiteral("rejected"),
                         QStringLiteral("rescheduled"), QStringLiteral("cancelled"), QStringLiteral("completed")},
                v);
}

void checkEnquiry(Call &, Json &record, const Json &, Validator &v, bool creating)
{
    textField(record, "parent_name", QStringLiteral("parent name"), v);
    textField(record, "mobile", QStringLiteral("mobile"), v);
    if (creating && qb::json::isNone(qb::json::find(record, "status")))
        record["status"] = "new";
    checkStatus(record, {QStringLiteral("new"), QStringLiteral("contacted"), QStringLiteral("follow_up"),
                         QStringLiteral("interested"), QStringLiteral("admission_done"), QStringLiteral("not_interested")},
                v);
}

QString checkOut(Call &, Json &record, const Json &sent)
{
    if (!qb::json::text(qb::json::find(record, "check_out")).isEmpty())
        throw ApiError{422, QStringLiteral("Visitor has already checked out.")};
    const QString stamp = qb::json::text(qb::json::find(sent, "check_out"));
    record["check_out"] = qb::ss(stamp.isEmpty() ? QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                                                 : stamp);
    return QStringLiteral("Visitor checked out");
}

Resource office(const QString &path, Collection &collection, const QString &noun, Resource::Validate check)
{
    Resource r(path, collection);
    r.named(noun).managedBy(kOffice).validatedBy(std::move(check)).paged(Paging::Always, 10);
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
}
