// The school's content registers: study material, syllabus, date sheets, resources, student
// insights and admission enquiries. Each is a plain collection with the rights of its screen:
//
//   path                 collection         who adds (and edits)                     who deletes
//   /study-materials     study_materials    teacher, admin, librarian                teacher, admin, receptionist
//   /syllabus            syllabus           teacher, admin                           teacher, admin, receptionist
//   /date-sheets         date_sheets        teacher, admin                           teacher, admin, receptionist
//   /resources           resources          teacher, admin, receptionist,            teacher, admin, receptionist
//                                           office_executive, librarian
//   /student-insights    student_insights   teacher, admin (no edits)                teacher, admin, receptionist
//   /admissions          admissions         admin, receptionist, office_executive    nobody
//
// The super admin may do what the administrator does. Every account of the school reads the
// first four; insights only those who add or delete them (other accounts are refused), admissions
// the front office and the administrator.
// An enquiry gets its "application_no" (ENQ-<year>-<nnn>) and "status" 0 (new) from the backend;
// the form cannot set either. The records keep what the workspace form sends (the class and
// subject targeting, attachments as "file_url").
//
//   study_materials.json   [{"title", "subject", "material_type", "description", "file_url", ...}]
//   syllabus.json          [{"title", "subject", "description", "file_url", ...}]
//   date_sheets.json       [{"title", "exam_date", "start_time", "description", ...}]
//   resources.json         [{"title", "category", "description", "url", "file_url", ...}]
//   student_insights.json  [{"title", "category", "note", "observed_at"}]
//   admissions.json        [{"application_no", "student_name", "guardian_name", "phone", "email",
//                            "class_id", "class_name", "source", "follow_up_at", "notes", "status"}]

#include "clock.h"
#include "collection.h"
#include "module.h"

#include <QDate>
#include <QRegularExpression>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

struct Register
{
    const char *path;
    const char *collection;
    const char *noun;
    std::initializer_list<const char *> writers;
    std::initializer_list<const char *> deleters; // empty: nobody deletes
    bool editable = true;
    QStringList fields = {}; // the keys a client may set; empty: every key sent
    bool staffRecords = false; // read only by its writers and deleters (a note about a pupil is not for every account)
};

// The register's routes: list, show, create and (when editable) update for its writers, and
// delete for its deleters.
void mountRegister(ModuleSetup &m, const Register &r, Resource::Validate check, Resource::Visible visible = {})
{
    Collection &records = m.collection(QString::fromLatin1(r.collection));
    records.setStampForm(StampForm::LocalSpace); // "2025-03-14 09:30:00", as every seeded record of these registers
    Resource resource(QString::fromLatin1(r.path), records);
    resource.named(QString::fromLatin1(r.noun)).managedBy(r.writers).removableBy(r.deleters).validatedBy(std::move(check));
    if (r.staffRecords)
        resource.readableBy(r.writers);
    resource.update = r.editable;
    resource.fields = r.fields;
    resource.remove = r.deleters.size() > 0;
    if (visible)
        resource.visibleWhen(visible);
    m.mount(resource);
}

void checkTitle(Json &record, Validator &v)
{
    record["title"] = qb::ss(textField(record, "title", QStringLiteral("title"), v));
}

void checkDay(Json &record, const char *key, const QString &label, Validator &v, bool required)
{
    const QString text = json::text(json::find(record, key)).trimmed();
    if (text.isEmpty()) {
        if (required)
            v.add(key, QStringLiteral("The %1 field is required.").arg(label));
        return;
    }
    if (!QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid())
        v.add(key, QStringLiteral("Invalid %1: write it as yyyy-MM-dd.").arg(label));
}

void checkStudyMaterial(Call &, Json &record, const Json &, Validator &v, bool)
{
    checkTitle(record, v);
    record["material_type"] = qb::ss(textField(record, "material_type", QStringLiteral("type"), v));
}

void checkSyllabus(Call &, Json &record, const Json &, Validator &v, bool)
{
    checkTitle(record, v);
}

void checkDateSheet(Call &, Json &record, const Json &, Validator &v, bool)
{
    record["title"] = qb::ss(textField(record, "title", QStringLiteral("exam name"), v));
    checkDay(record, "exam_date", QStringLiteral("exam date"), v, true);
}

// The form sends the external link as typed, so a link without a scheme ("www.example.org")
// is kept as written; one naming another scheme than http or https (javascript:, file:, data:)
// is refused, so no client is handed a link that runs or reads something.
void checkResource(Call &, Json &record, const Json &, Validator &v, bool)
{
    checkTitle(record, v);
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QString url = json::text(json::find(record, "url")).trimmed();
    const QRegularExpressionMatch named = scheme.match(url);
    if (named.hasMatch() && !QStringList{QStringLiteral("http"), QStringLiteral("https")}.contains(named.captured(1).toLower()))
        v.add("url", QStringLiteral("Invalid external link: it must start with http:// or https://."));
}

void checkInsight(Call &, Json &record, const Json &, Validator &v, bool)
{
    checkTitle(record, v);
    record["category"] = qb::ss(textField(record, "category", QStringLiteral("category"), v));
    record["note"] = qb::ss(textField(record, "note", QStringLiteral("note"), v, Text::Trimmed, 2000));
}

bool frontOffice(Call &call, const Json &)
{
    return call.hasRole({"admin", "super_admin", "receptionist", "office_executive"});
}

} // namespace

QB_SAMPLE_MODULE(content_registers)
{
    mountRegister(m, {"/study-materials", "study_materials", "Study material", {"teacher", "admin", "librarian", "super_admin"},
                      {"teacher", "admin", "receptionist", "super_admin"}},
                  &checkStudyMaterial);
    mountRegister(m, {"/syllabus", "syllabus", "Syllabus", {"teacher", "admin", "super_admin"},
                      {"teacher", "admin", "receptionist", "super_admin"}},
                  &checkSyllabus);
    mountRegister(m, {"/date-sheets", "date_sheets", "Date sheet", {"teacher", "admin", "super_admin"},
                      {"teacher", "admin", "receptionist", "super_admin"}},
                  &checkDateSheet);
    mountRegister(m, {"/resources", "resources", "Resource",
                      {"teacher", "admin", "receptionist", "office_executive", "librarian", "super_admin"},
                      {"teacher", "admin", "receptionist", "super_admin"}},
                  &checkResource);
    mountRegister(m, {"/student-insights", "student_insights", "Insight", {"teacher", "admin", "super_admin"},
                      {"teacher", "admin", "receptionist", "super_admin"}, false, {}, true},
                  &checkInsight);

    Collection &admissions = m.collection(QStringLiteral("admissions"));
    mountRegister(
        m,
        {"/admissions", "admissions", "Admission enquiry", {"admin", "receptionist", "office_executive", "super_admin"}, {},
         true,
         {"student_name", "guardian_name", "phone", "email", "class_id", "class_name", "source", "follow_up_at", "notes"}},
        [&admissions](Call &call, Json &record, const Json &, Validator &v, bool creating) {
            record["student_name"] = qb::ss(textField(record, "student_name", QStringLiteral("student name"), v));
            record["phone"] = qb::ss(textField(record, "phone", QStringLiteral("phone number"), v, Text::Trimmed, 20));
            checkDay(record, "follow_up_at", QStringLiteral("follow-up date"), v, false);
            if (!creating)
                return;
            // The number and the status are the office's, never the form's.
            const QString year = QString::number(Clock::today().year());
            const qsizetype next = admissions.records(call.schoolId()).size() + 1;
            record["application_no"] = qb::ss(QStringLiteral("ENQ-%1-%2").arg(year).arg(next, 3, 10, QLatin1Char('0')));
            record["status"] = 0;
        },
        &frontOffice);
}
