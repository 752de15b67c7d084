// Circulars: the school's official notices ("/circulars"), each with a title, a description,
// optional attachments and its publication stamp. Every signed-in role of the school reads
// them; the staff who publish them add, edit and delete them.
//
//   circulars.json  [{"title", "description", "file_url", "published_at"}, ...]

#include "clock.h"
#include "collection.h"
#include "module.h"

#include <QDateTime>

namespace {

using namespace qb::sample;
using qb::Json;

void checkCircular(Call &, Json &record, const Json &, Validator &v, bool creating)
{
    textField(record, "title", QStringLiteral("title"), v);
    if (creating)
        record["published_at"] = qb::ss(Clock::now().toString(Qt::ISODate));
}

} // namespace

QB_SAMPLE_MODULE(circulars)
{
    Resource circulars(QStringLiteral("/circulars"), m.collection(QStringLiteral("circulars")));
    circulars.named(QStringLiteral("Circular"))
        .accepting({QStringLiteral("title"), QStringLiteral("description"), QStringLiteral("file_url"), QStringLiteral("file_urls")})
        .managedBy({"teacher", "admin", "receptionist", "office_executive", "librarian", "super_admin"})
        // Deleting is for the teachers, the admin, the reception and the super admin only.
        .removableBy({"teacher", "admin", "receptionist", "super_admin"})
        .validatedBy(&checkCircular);
    m.mount(circulars);
}
