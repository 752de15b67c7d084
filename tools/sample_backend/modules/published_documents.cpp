// The documents staff have published to students, as the published documents list reads them:
//
//   GET /admin/published-documents?keyword=   [{"student_id", "student_name", "class_name",
//                                                "section", "document"}] for staff; a document
//                                                matches when its type is the keyword written
//                                                with "_" for blanks ("id card" -> "id_card") or
//                                                its title holds the keyword (any letter case);
//                                                an empty keyword matches every document
//
// The rows join student_documents with the roster (class_students), newest document first.
//
//   published_documents.json   seed documents added to student_documents when the backend
//                              starts, each keeping its own "created_at" (dates across two
//                              years, some as UTC stamps).

#include "collection.h"
#include "module.h"

#include <algorithm>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

qint64 idOf(const Json &record, const char *key)
{
    return json::wholeNumber(json::find(record, key)).value_or(0);
}

bool matchesKeyword(const Json &document, const QString &keyword)
{
    if (keyword.isEmpty())
        return true;
    QString type = keyword;
    type.replace(QLatin1Char(' '), QLatin1Char('_'));
    if (json::text(json::find(document, "document_type")).trimmed().toLower() == type)
        return true;
    return json::text(json::find(document, "title")).toLower().contains(keyword);
}

} // namespace

QB_SAMPLE_MODULE(published_documents)
{
    Collection &students = m.collection(QStringLiteral("class_students"));
    Collection &documents = m.collection(QStringLiteral("student_documents"));
    Collection &seed = m.collection(QStringLiteral("published_documents"));

    for (Json *entry : seed.all()) {
        const qint64 schoolId = idOf(*entry, "school_id");
        Json document = *entry;
        if (document.contains("render_payload") && document["render_payload"].is_object()) {
            Json &payload = document["render_payload"];
            if (payload.contains("student") && payload["student"].is_object())
                payload["student"]["id"] = document["student_id"];
        }
        const QString created = json::text(json::find(document, "created_at"));
        Json &stored = documents.insert(document, schoolId);
        stored["created_at"] = qb::ss(created);
        stored["updated_at"] = qb::ss(created);
    }

    m.route("GET", QStringLiteral("/admin/published-documents"), [&students, &documents](Call &call) {
        if (!call.hasRole({"admin", "super_admin", "receptionist", "office_executive", "teacher"}))
            throw ApiError{403, QStringLiteral("This action is unauthorized.")};
        const qint64 school = call.schoolId();
        const QString keyword = call.query(QStringLiteral("keyword")).trimmed().toLower();
        std::vector<const Json *> found;
        for (const Json *document : documents.records(school)) {
            if (matchesKeyword(*document, keyword))
                found.push_back(document);
        }
        // Newest first; the stamps of one collection share one form, so their texts order as times.
        std::stable_sort(found.begin(), found.end(), [](const Json *a, const Json *b) {
            return json::text(json::find(*a, "created_at")) > json::text(json::find(*b, "created_at"));
        });
        Json rows = Json::array();
        for (const Json *document : found) {
            const Json *student = students.find(idOf(*document, "student_id"), school);
            if (!student)
                continue;
            rows.push_back(Json{{"student_id", student->value("id", Json())},
                                {"student_name", student->value("name", Json())},
                                {"class_name", student->value("class_name", Json())},
                                {"section", student->value("section", Json())},
                                {"document", *document}});
        }
        return ok(std::move(rows));
    });
}
