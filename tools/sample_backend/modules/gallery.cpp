// The school's photo gallery. Albums are "gallery categories": GET, POST, PUT and DELETE of
// "/gallery/categories" (each album answered with its "items_count"); photos are listed with
// GET "/gallery?category_id=<id>", uploaded with a multipart POST "/gallery/upload" (fields
// "category_id", optional "title", file "image") and deleted with DELETE "/gallery/<id>".
// Deleting an album deletes its photos. Every signed-in role of the school views; admins,
// receptionists and super admins manage.
//
//   gallery_categories.json  [{"name", "description", "cover_image"}, ...]
//   gallery_items.json       [{"category_id", "title", "image_url"}, ...]

#include "collection.h"
#include "module.h"
#include "multipart.h"
#include "uploads.h"

#include <QStringDecoder>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

// Serves albums and their photos from two collections that are joined only by the album id each
// photo stores in "category_id". No count is stored: it is worked out from the photos whenever an
// album is answered. Handlers that write check the role first, then gather field errors in a
// Validator, and touch a collection only after its check has passed. Lookups, inserts and removals
// all take the caller's school id, so an id from another school is answered as not found.
constexpr qsizetype kNameLimit = 200;
constexpr qsizetype kDescriptionLimit = 500;
constexpr qsizetype kPhotoTitleLimit = 200;

// Called first in the writing routes, so an account without the role gets 403 whether or not the
// id it names exists.
void requireManager(Call &call)
{
    if (!call.hasRole({"admin", "receptionist", "super_admin"}))
        throw ApiError{403, QStringLiteral("You are not allowed to manage the gallery.")};
}

// Goes through the text form, so an id stored as 7 or as "7" gives the same album. A missing or
// unusable id becomes 0.
qint64 albumOf(const Json &photo)
{
    const Json *id = json::find(photo, "category_id");
    return pathId(json::text(id)).value_or(0);
}

// Works on a copy, so "items_count" never gets into the stored album. Every call walks all photos
// of the school: listing 20 albums over 500 photos makes 10,000 comparisons.
Json presentAlbum(const Json &album, Collection &items, qint64 school)
{
    Json out = album;
    const qint64 id = album["id"].get<qint64>();
    int count = 0;
    for (const Json *photo : items.records(school))
        count += albumOf(*photo) == id;
    out["items_count"] = count;
    return out;
}

// The album's name and description from a JSON body, trimmed and checked.
Json albumFields(Call &call)
{
    const Json body = call.jsonBody();
    Validator v;
    const QString name = textField(body, "name", QStringLiteral("name"), v, Text::Trimmed, kNameLimit);
    QString description;
    const Json *sent = json::find(body, "description");
    // An absent description stays empty, and both keys are returned regardless, so a PUT that
    // leaves it out passes empty text to the update.
    if (!json::isNone(sent)) {
        if (!sent->is_string())
            v.add("description", QStringLiteral("The description field must be text."));
        else
            description = json::text(sent).trimmed();
        // The size counts UTF-16 units, so an emoji outside the basic plane takes two. Exactly 500
        // passes, 501 is refused.
        if (description.size() > kDescriptionLimit)
            v.add("description", QStringLiteral("The description must not be longer than %1 characters.").arg(kDescriptionLimit));
    }
    v.check();
    return Json{{"name", qb::ss(name)}, {"description", qb::ss(description)}};
}

} // namespace

QB_SAMPLE_MODULE(gallery)
{
    // The handlers keep these references and run after this function has returned, so both
    // collections must outlive the routes.
    Collection &albums = m.collection(QStringLiteral("gallery_categories"));
    Collection &items = m.collection(QStringLiteral("gallery_items"));

    m.route("GET", QStringLiteral("/gallery/categories"), [&albums, &items](Call &call) {
        const qint64 school = call.schoolId();
        // Starts as an array so that a school without albums is answered with [] and not null.
        Json rows = Json::array();
        for (const Json *album : albums.records(school))
            rows.push_back(presentAlbum(*album, items, school));
        return ok(rows);
    });

    m.route("POST", QStringLiteral("/gallery/categories"), [&albums, &items](Call &call) {
        requireManager(call);
        const qint64 school = call.schoolId();
        Json record = albumFields(call);
        // albumFields returns only the name and description, so a "cover_image" sent by the client
        // is dropped here and on PUT.
        record["cover_image"] = "";
        Json &stored = albums.insert(record, school);
        return ok(presentAlbum(stored, items, school), QStringLiteral("Album created successfully"), 201);
    });

    m.route("PUT", QStringLiteral("/gallery/categories/{}"), [&albums, &items](Call &call) {
        requireManager(call);
        const qint64 school = call.schoolId();
        Json *album = albums.find(call.idParam(0, QStringLiteral("Album")), school);
        if (!album)
            throw ApiError{404, QStringLiteral("Album not found.")};
        // The argument is evaluated before the call, so an invalid body throws while the album is
        // still unchanged.
        albums.update(*album, albumFields(call));
        return ok(presentAlbum(*album, items, school), QStringLiteral("Album updated successfully"));
    });

    m.route("DELETE", QStringLiteral("/gallery/categories/{}"), [&albums, &items](Call &call) {
        requireManager(call);
        const qint64 school = call.schoolId();
        const qint64 id = call.idParam(0, QStringLiteral("Album"));
        if (!albums.find(id, school))
            throw ApiError{404, QStringLiteral("Album not found.")};
        // The ids are collected first because removing a photo changes the collection this loop is
        // walking.
        QList<qint64> photos;
        for (const Json *photo : items.records(school))
            if (albumOf(*photo) == id)
                photos << (*photo)["id"].get<qint64>();
        // Photos go before their album, so a failure part-way leaves a smaller album rather than
        // photos pointing at a missing one.
        for (qint64 photo : photos)
            items.remove(photo, school);
        albums.remove(id, school);
        return ok(nullptr, QStringLiteral("Album deleted successfully"));
    });

    m.route("GET", QStringLiteral("/gallery"), [&albums, &items](Call &call) {
        const qint64 school = call.schoolId();
        const QString wanted = call.query(QStringLiteral("category_id")).trimmed();
        const std::optional<qint64> album = pathId(wanted);
        // A blank parameter means no filter, while "abc" or the id of an unknown album is a 404.
        // Past this check, an empty album can only mean that all photos are wanted.
        if (!wanted.isEmpty() && (!album || !albums.find(*album, school)))
            throw ApiError{404, QStringLiteral("Album not found.")};
        Json rows = Json::array();
        for (const Json *photo : items.records(school))
            if (!album || albumOf(*photo) == *album)
                rows.push_back(*photo);
        return ok(rows);
    });

    m.route("POST", QStringLiteral("/gallery/upload"), [&albums, &items](Call &call) {
        requireManager(call);
        const qint64 school = call.schoolId();
        // Any other content type gets the same field error as a form without a picture, and the
        // body is not parsed.
        if (!isMultipartForm(call.request.header("content-type")))
            throw ApiError{422, QStringLiteral("The image field is required."),
                           Json{{"image", Json::array({"The image field is required."})}}};
        // The picture is checked before anything is kept.
        FormLimits limits;
        limits.maxFileBytes = Uploads::kMaxFileBytes;
        limits.maxParts = 16;
        const FormResult form = readMultipartForm(call.request.header("content-type"), call.request.body, limits);
        if (!form.ok())
            throw ApiError{form.status, form.error};
        Validator v;
        const FormPart *image = nullptr;
        // There is no break, so the last of several "image" files wins. The pointer refers into
        // form.parts, so form must stay alive and unchanged until the upload is stored.
        for (const FormPart &part : form.parts)
            if (part.isFile && part.name == "image")
                image = &part;
        if (!image || image->data.isEmpty())
            v.add("image", QStringLiteral("The image field is required."));
        else if (imageKind(image->data).isEmpty())
            v.add("image", QStringLiteral("The image must be a JPEG, PNG or WebP picture."));
        const QString albumText = formText(form, "category_id", QStringLiteral("category id"), v);
        const std::optional<qint64> album = pathId(albumText);
        // Skipped when formText has already reported the field, so one mistake does not give two
        // messages.
        if (!v.has("category_id") && (!album || !albums.find(*album, school)))
            v.add("category_id", QStringLiteral("The selected album does not exist."));
        // The title is optional: absent or blank, the photo has none.
        QString title;
        if (const FormPart *part = form.find("title"); part && !part->isFile) {
            // Stateless makes a sequence cut off at the end count as an error; otherwise the
            // decoder would hold it back for a next call.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            // Decoding happens in the conversion to QString, so hasError() means something only
            // after this line.
            title = QString(decoder(part->data)).trimmed();
            if (decoder.hasError())
                v.add("title", QStringLiteral("The title field must be UTF-8 text."));
            else if (title.size() > kPhotoTitleLimit)
                v.add("title", QStringLiteral("The title must not be longer than %1 characters.").arg(kPhotoTitleLimit));
        }
        // Throws if any error was added, which is what makes image and album valid to dereference
        // below. Keep it ahead of both.
        v.check();
        // Stored before the record is inserted because the record needs the URL this returns.
        const Json file = call.services.uploads.add(QStringLiteral("gallery"), QString::fromUtf8(image->fileName),
                                                    image->data, school, call.userId());
        Json record{{"category_id", *album}, {"title", qb::ss(title)}, {"image_url", file["url"]}};
        Json &stored = items.insert(record, school);
        return ok(stored, QStringLiteral("Photo uploaded successfully"), 201);
    });

    m.route("DELETE", QStringLiteral("/gallery/{}"), [&items](Call &call) {
        requireManager(call);
        const qint64 school = call.schoolId();
        const qint64 id = call.idParam(0, QStringLiteral("Photo"));
        // The removal itself reports whether the photo was there, so no lookup is needed before
        // it.
        if (!items.remove(id, school))
            throw ApiError{404, QStringLiteral("Photo not found.")};
        return ok(nullptr, QStringLiteral("Photo deleted successfully"));
    });
}
