// Circulars: the school's official notices ("/circulars"), each with a title, a description,
// optional attachments and its publication stamp (a new circular is published when it is added;
// stamps are written "yyyy-MM-dd HH:mm:ss", as the seeded ones). Every signed-in role of the
// school reads them; the staff who publish them add, edit and delete them.
//
//   circulars.json  [{"title", "description", "file_url", "published_at", "created_at"}, ...]

#include "collection.h"
#include "module.h"

namespace {

using namespace qb::sample;
using qb::Json;

void checkCircular(Call &, Json &record, const Json &, Validator &v, bool)
{
    textField(record, "title", QStringLiteral("title"), v);
}

} // namespace

QB_SAMPLE_MODULE(circulars)
{
    Collection &records = m.collection(QStringLiteral("circulars"));
    records.setStampForm(StampForm::LocalSpace);
    Resource circulars(QStringLiteral("/circulars"), records);
    circulars.named(QStringLiteral("Circular"))
        .accepting({QStringLiteral("title"), QStringLiteral("description"), QStringLiteral("file_url"), QStringLiteral("file_urls")})
        .managedBy({"teacher", "admin", "receptionist", "office_executive", "librarian", "super_admin"})
        // Deleting is for the teachers, the admin, the reception and the super admin only.
        .removableBy({"teacher", "admin", "receptionist", "super_admin"})
        .validatedBy(&checkCircular)
        .stampedOnCreate({QStringLiteral("published_at")});
    m.mount(circulars);
}
