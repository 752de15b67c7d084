// Homework: GET, POST, PUT and DELETE of "/homework". The classes of the posting sheet come from
// the class management module ("/admin/classes"), its subjects from the subjects module, a
// teacher's own classes ("/meta/classes") from the attendance module. Attachments are uploaded
// first ("/uploads", module "homework") and their URLs sent in "file_url" / "file_urls".
//
// Teachers and the office roles post, edit and delete homework; a parent reads the homework of
// their children's classes, every other role of the school reads all of it.
//
//   homework.json   [{"title", "subject", "subject_ids", "description", "class_id", "class_name",
//                     "due_date", "teacher", "has_attachment", "file_url", "file_urls"}, ...]
//   classes.json    [{"name", "class_name", "section", "class_level_id", "class_level_name",
//                     "teacher_user_id"}, ...]

#include "collection.h"
#include "module.h"
#include "store.h"

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

const std::initializer_list<const char *> kManagers = {"admin", "super_admin", "receptionist", "office_executive", "teacher"};

void validateHomework(Call &call, Json &record, const Json &, Validator &v, bool creating)
{
    record["title"] = qb::ss(textField(record, "title", QStringLiteral("title"), v));
    record["description"] = qb::ss(textField(record, "description", QStringLiteral("description"), v, Text::Trimmed, 5000));
    record["due_date"] = qb::ss(textField(record, "due_date", QStringLiteral("due date"), v, Text::Trimmed, 32));
    if (!json::wholeNumber(json::find(record, "class_id")))
        v.add("class_id", QStringLiteral("The class id field is required."));
    const Json *urls = json::find(record, "file_urls");
    if (!json::isNone(urls) && !urls->is_array())
        v.add("file_urls", QStringLiteral("The file urls field must be a list."));
    else if (urls && urls->size() > 5)
        v.add("file_urls", QStringLiteral("At most 5 files can be attached."));
    if (creating) {
        record["teacher"] = qb::ss(call.account().name);
        record["teacher_id"] = call.userId();
    }
}

// A parent sees the homework of the classes their children are in.
bool visibleHomework(Call &call, const Json &record)
{
    if (call.role() != QLatin1String("parent"))
        return true;
    const auto classId = json::wholeNumber(json::find(record, "class_id"));
    for (const Json &student : call.linkedStudents())
        if (classId && json::wholeNumber(json::find(student, "class_id")) == classId)
            return true;
    return false;
}

} // namespace

QB_SAMPLE_MODULE(homework)
{
    m.mount(Resource(QStringLiteral("/homework"), m.collection(QStringLiteral("homework")))
                .named(QStringLiteral("Homework"))
                .accepting({QStringLiteral("subject"), QStringLiteral("all_subjects"), QStringLiteral("subject_ids"),
                            QStringLiteral("subject_id"), QStringLiteral("title"), QStringLiteral("description"),
                            QStringLiteral("class_id"), QStringLiteral("class_name"), QStringLiteral("due_date"),
                            QStringLiteral("has_attachment"), QStringLiteral("file_url"), QStringLiteral("file_urls")})
                .managedBy(kManagers)
                .validatedBy(&validateHomework)
                .visibleWhen(&visibleHomework));

}
