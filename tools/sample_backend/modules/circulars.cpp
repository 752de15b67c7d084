// Circulars: the school's official notices ("/circulars"), each with a title, a description,
// an optional attachment and its publication stamp. Every signed-in role of the school reads
// them; teachers, the admin and the reception delete them.
//
//   circulars.json  [{"title", "description", "file_url", "published_at"}, ...]

#include "collection.h"
#include "module.h"

QB_SAMPLE_MODULE(circulars)
{
    using namespace qb::sample;
    Resource circulars(QStringLiteral("/circulars"), m.collection(QStringLiteral("circulars")));
    circulars.named(QStringLiteral("Circular")).readOnly().managedBy({"teacher", "admin", "receptionist", "super_admin"});
    circulars.remove = true; // deleting is the one change this version offers
    m.mount(circulars);
}
