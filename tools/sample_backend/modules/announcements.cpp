// The school's notice board: GET, POST, PUT and DELETE of "/announcements". Every signed-in role
// reads the notices of its school; teachers and the office roles post, edit and delete them.
// A picture is uploaded first ("/uploads", module "announcements") and its URL sent as
// "image_url". A notice posted without "published_at" is published on the day it is posted
// (the cards show the day, "2025-03-14", as the seeded notices carry it).
//
//   announcements.json  [{"title", "body", "category", "image_url", "published_at"}, ...]

#include "collection.h"
#include "module.h"

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

// An optional text field: absent or null is fine, anything else must be text of at most max.
void optionalText(const Json &record, const char *key, const QString &label, Validator &v, qsizetype max)
{
    const Json *value = json::find(record, key);
    if (json::isNone(value))
        return;
    if (!value->is_string())
        v.add(key, QStringLiteral("The %1 field must be text.").arg(label));
    else if (json::text(value).size() > max)
        v.add(key, QStringLiteral("The %1 must not be longer than %2 characters.").arg(label).arg(max));
}

void validate(Call &, Json &record, const Json &, Validator &v, bool)
{
    record["title"] = qb::ss(textField(record, "title", QStringLiteral("title"), v));
    record["body"] = qb::ss(textField(record, "body", QStringLiteral("body"), v, Text::Trimmed, 5000));
    optionalText(record, "category", QStringLiteral("category"), v, 64);
    optionalText(record, "image_url", QStringLiteral("image url"), v, 2048);
    optionalText(record, "published_at", QStringLiteral("published at"), v, 64);
}

} // namespace

QB_SAMPLE_MODULE(announcements)
{
    m.mount(Resource(QStringLiteral("/announcements"), m.collection(QStringLiteral("announcements")))
                .named(QStringLiteral("Announcement"))
                .accepting({QStringLiteral("title"), QStringLiteral("body"), QStringLiteral("category"),
                            QStringLiteral("image_url"), QStringLiteral("published_at")})
                .managedBy({"admin", "receptionist", "office_executive", "super_admin", "teacher"})
                .validatedBy(&validate)
                .datedOnCreate({QStringLiteral("published_at")}));
}
