/*
 * Keeps the records of a named collection in memory, ordered by id, and turns a Resource
 * description into the routes that serve them. resourceRoutes() copies the description into one
 * handler object that its routes share. Creates, updates and actions check the caller's role,
 * build a draft and store it only after the validation or the action hook has let it pass, so a
 * refusal leaves the stored records as they were. Refusals travel as thrown errors. Seeding sets
 * the highest id, from which new records count on.
 */
#include "collection.h"

#include "clock.h"
#include "module.h"
#include "store.h"

#include <algorithm>
#include <cmath>

namespace qb::sample {

namespace {

// Keys a client never sets: the store owns them.
bool ownedKey(const std::string &key)
{
    return key == "id" || key == "school_id" || key == "created_at" || key == "updated_at";
}

// When this gives none, the comparison with a school id is false, so such a record belongs to no
// school's list or lookup.
std::optional<qint64> schoolOf(const Json &record)
{
    return json::wholeNumber(json::find(record, "school_id"));
}

// A positive whole number from the query; none when absent, 422 when malformed.
std::optional<int> queryNumber(const Call &call, const char *key, const QString &label, int max)
{
    const QString key16 = QString::fromLatin1(key);
    if (!call.request.query.hasQueryItem(key16))
        return std::nullopt;
    const auto n = pathId(call.query(key16).trimmed());
    if (!n || *n < 1 || *n > max) {
        Validator v;
        v.add(key, QStringLiteral("The %1 must be a whole number from 1 to %2.").arg(label).arg(max));
        // The dereference below relies on check() not returning once an error has been added.
        v.check();
    }
    return static_cast<int>(*n);
}

} // namespace

Collection::Collection(QString name)
    : m_name(std::move(name))
{
}

// Two passes: the first collects the given ids, the second builds the records. With the ids 5,
// none and 2, the first pass ends with a highest id of 5 and the second gives the middle record 6.
void Collection::seed(const Json &records, qint64 defaultSchoolId, const QDateTime &now, const QString &fileName)
{
    // Ids first, so records without one follow the highest given id.
    for (const Json &record : records) {
        const Json *id = json::find(record, "id");
        if (!id)
            continue;
        const qint64 value = requireId(record, "id", fileName);
        if (m_records.count(value))
            failSeed(QStringLiteral("%1: the id %2 is used twice").arg(fileName).arg(value));
        // An empty placeholder reserves the id, so a repeat of it is caught above; the second pass
        // replaces it with the full record.
        m_records[value] = Json();
        m_lastId = std::max(m_lastId, value);
    }
    const QString started = stampText(now, m_stampForm);
    for (const Json &record : records) {
        const bool hasId = json::find(record, "id") != nullptr;
        const qint64 id = hasId ? requireId(record, "id", fileName) : ++m_lastId;
        const QString where = QStringLiteral("%1: record %2").arg(fileName).arg(id);
        Json stored = Json{{"id", id}};
        for (const auto &[key, value] : record.items())
            if (key != "id")
                stored[key] = expandSeedDates(value, now, where);
        if (json::isNone(json::find(stored, "school_id")))
            stored["school_id"] = defaultSchoolId;
        else
            requireId(stored, "school_id", where);
        // Only a missing key is filled in here, so a stamp given as null stays null. A record that
        // gives just "created_at" gets the same value as its "updated_at".
        if (!stored.contains("created_at"))
            stored["created_at"] = ss(started);
        if (!stored.contains("updated_at"))
            stored["updated_at"] = stored["created_at"];
        m_records[id] = std::move(stored);
    }
}

// The pointers lead into map nodes, so they stay valid while other records are inserted or
// removed, and end with the removal of their own record.
std::vector<Json *> Collection::records(qint64 schoolId)
{
    std::vector<Json *> out;
    for (auto &[id, record] : m_records)
        if (schoolOf(record) == schoolId)
            out.push_back(&record);
    return out;
}

std::vector<Json *> Collection::all()
{
    std::vector<Json *> out;
    for (auto &[id, record] : m_records)
        out.push_back(&record);
    return out;
}

// A record of another school gives the same nullptr as an unknown id, so callers cannot tell the
// two apart.
Json *Collection::find(qint64 id, qint64 schoolId)
{
    auto it = m_records.find(id);
    if (it == m_records.end() || schoolOf(it->second) != schoolId)
        return nullptr;
    return &it->second;
}

QString Collection::stamp() const
{
    return stampText(Clock::now(), m_stampForm);
}

Json &Collection::insert(const Json &record, qint64 schoolId)
{
    // The counter only goes up, so the id of a removed record is not handed out again.
    const qint64 id = ++m_lastId;
    Json stored = Json{{"id", id}};
    for (const auto &[key, value] : record.items())
        if (!ownedKey(key))
            stored[key] = value;
    stored["school_id"] = schoolId;
    stored["created_at"] = ss(stamp());
    stored["updated_at"] = stored["created_at"];
    return m_records[id] = std::move(stored);
}

// Merges: keys missing from changes keep their old values, and nothing is taken out of the record.
void Collection::update(Json &record, const Json &changes) const
{
    for (const auto &[key, value] : changes.items())
        if (!ownedKey(key))
            record[key] = value;
    touch(record);
}

void Collection::touch(Json &record) const
{
    record["updated_at"] = ss(stamp());
}

bool Collection::remove(qint64 id, qint64 schoolId)
{
    // The lookup by school comes first because erase() goes by id alone and would take another
    // school's record too.
    if (!find(id, schoolId))
        return false;
    m_records.erase(id);
    return true;
}

// ---- Resource ----

Resource::Resource(QString path, Collection &collection)
    : path(std::move(path))
    , collection(&collection)
{
}

Resource &Resource::managedBy(std::initializer_list<const char *> roles)
{
    // Each call replaces the earlier list. An empty list leaves managers empty, which
    // requireRole() takes as open to every role.
    managers.clear();
    for (const char *role : roles)
        managers.append(QString::fromUtf8(role));
    return *this;
}

Resource &Resource::readableBy(std::initializer_list<const char *> roles)
{
    readers.clear();
    for (const char *role : roles)
        readers.append(QString::fromUtf8(role));
    return *this;
}

Resource &Resource::removableBy(std::initializer_list<const char *> roles)
{
    removers.clear();
    for (const char *role : roles)
        removers.append(QString::fromUtf8(role));
    return *this;
}

Resource &Resource::action(const QByteArray &method, const QString &name, ActionHook hook,
                           std::initializer_list<const char *> roles)
{
    QStringList words;
    for (const char *role : roles)
        words.append(QString::fromUtf8(role));
    // Actions add up over several calls, unlike the role lists above, which are replaced.
    actions.push_back(Action{method, name, std::move(hook), words});
    return *this;
}

QSet<qint64> classesTaughtBy(Collection &classes, qint64 schoolId, qint64 teacherId)
{
    QSet<qint64> ids;
    // A class without a teacher counts as teacher 0, so it does not match a positive account id.
    for (const Json *row : classes.records(schoolId))
        if (json::wholeNumber(json::find(*row, "teacher_user_id")).value_or(0) == teacherId)
            ids.insert(json::wholeNumber(json::find(*row, "id")).value_or(0));
    return ids;
}

ApiReply listReply(Call &call, qint64 count, const std::function<Json(qint64)> &row, Paging paging, int perPage,
                   int maxPerPage)
{
    // Both numbers are read before the paging mode is looked at, so a malformed one is refused
    // even where paging is Never.
    const auto page = queryNumber(call, "page", QStringLiteral("page"), 1'000'000);
    const auto size = queryNumber(call, "per_page", QStringLiteral("per page"), maxPerPage);
    const bool asPage = paging == Paging::Always || (paging == Paging::WhenAsked && (page || size));
    if (!asPage) {
        Json list = Json::array();
        for (qint64 i = 0; i < count; ++i)
            list.push_back(row(i));
        return ok(std::move(list));
    }
    const qint64 per = size.value_or(perPage);
    const qint64 current = page.value_or(1);
    // Rounds up, with at least one page even for an empty list. For 32 rows at 15 a page, (32 +
    // 14) / 15 gives 3.
    const qint64 last = std::max<qint64>(1, (count + per - 1) / per);
    Json list = Json::array();
    // Page 3 of 32 rows at 15 a page takes rows 30 and 31. A page past the last starts beyond
    // count, so its list is empty and no error is raised.
    for (qint64 i = (current - 1) * per; i < std::min(count, current * per); ++i)
        list.push_back(row(i));
    return ok(Json{{"data", std::move(list)},
                   {"current_page", current},
                   {"last_page", last},
                   {"per_page", per},
                   {"total", count}});
}

ApiReply listReply(Call &call, std::vector<Json> rows, Paging paging, int perPage, int maxPerPage)
{
    // Moving the rows out works because the other overload asks for each index at most once, and
    // the captured reference is used only during this call.
    return listReply(
        call, static_cast<qint64>(rows.size()), [&rows](qint64 i) { return std::move(rows[static_cast<size_t>(i)]); }, paging,
        perPage, maxPerPage);
}

namespace {

// The generic handlers of one resource; the routes share it.
struct ResourceHandlers
{
    Resource r;

    Json present(Call &call, const Json &record) const { return r.present ? r.present(call, record) : record; }

    bool visible(Call &call, const Json &record) const { return !r.visible || r.visible(call, record); }

    static void requireRole(const Call &call, const QStringList &roles)
    {
        // An empty role list lets every role through.
        if (!roles.isEmpty() && !roles.contains(call.role()))
            throw ApiError{403, QStringLiteral("This action is unauthorized.")};
    }

    void requireManager(const Call &call) const { requireRole(call, r.managers); }

    void requireReader(const Call &call) const
    {
        if (r.readers.isEmpty())
            return;
        const QString &role = call.role();
        if (!r.readers.contains(role) && !r.managers.contains(role) && !r.removers.contains(role))
            throw ApiError{403, QStringLiteral("This action is unauthorized.")};
    }

    // The record named by the first path parameter, in the caller's school and visible to them.
    Json &record(Call &call) const
    {
        // The role is checked before the id, so a refused role gets 403 whether or not the record
        // exists. A malformed id, an unknown one, another school's record and an invisible one all
        // end in the same 404.
        requireReader(call);
        const ApiError missing{404, QStringLiteral("%1 not found.").arg(r.noun)};
        const auto id = pathId(call.params.value(0));
        if (!id)
            throw missing;
        Json *found = r.collection->find(*id, call.schoolId());
        if (!found || !visible(call, *found))
            throw missing;
        return *found;
    }

    // Copies the keys of sent that a client may set into draft.
    void takeFields(Json &draft, const Json &sent) const
    {
        // Keys outside a non-empty field list are dropped without an error. "_method" only steers
        // the request and must not end up in the record.
        for (const auto &[key, value] : sent.items())
            if (!ownedKey(key) && key != "_method" && (r.fields.isEmpty() || r.fields.contains(qs(key))))
                draft[key] = value;
    }

    QString uploadModule() const { return r.uploadModule.isEmpty() ? r.collection->name() : r.uploadModule; }

    ApiReply list(Call &call) const
    {
        requireReader(call);
        const qint64 school = call.schoolId();
        std::vector<Json *> records = r.collection->records(school);
        // The collection hands records out by rising id, so reversing puts the highest id first.
        if (r.newestFirst)
            std::reverse(records.begin(), records.end());
        std::vector<const Json *> kept;
        for (Json *record : records) {
            bool keep = visible(call, *record);
            for (const QString &key : r.filterKeys) {
                // A filter key that is in the query with an empty value still counts: it keeps
                // only the records whose text for that key is empty.
                if (!keep || !call.request.query.hasQueryItem(key))
                    continue;
                keep = json::text(json::find(*record, ss(key))) == call.query(key).trimmed();
            }
            if (keep)
                kept.push_back(record);
        }
        // Only the rows of the page asked for are presented (copied, their files' addresses
        // added): a page of a long register costs its own rows.
        return listReply(
            call, static_cast<qint64>(kept.size()), [&](qint64 i) { return present(call, *kept[static_cast<size_t>(i)]); },
            r.paging, r.perPage, r.maxPerPage);
    }

    ApiReply show(Call &call) const { return ok(present(call, record(call))); }

    ApiReply create(Call &call) const
    {
        const qint64 school = call.schoolId();
        // Comes before the body is read, because reading a form also keeps its uploaded files.
        requireManager(call);
        const Json sent = call.formOrJsonBody(uploadModule());
        Json draft = Json::object();
        takeFields(draft, sent);
        if (r.validate) {
            Validator v;
            // The hook may complete the draft as well as add errors; check() has to run before the
            // insert so that a rejected record takes no id.
            r.validate(call, draft, sent, v, true);
            v.check();
        }
        Json &stored = r.collection->insert(draft, school);
        for (const QString &key : r.createdStamps)
            if (json::text(json::find(stored, qb::ss(key))).trimmed().isEmpty())
                stored[qb::ss(key)] = stored["created_at"];
        for (const QString &key : r.createdDays)
            if (json::text(json::find(stored, qb::ss(key))).trimmed().isEmpty())
                stored[qb::ss(key)] = qb::ss(Clock::today().toString(Qt::ISODate));
        return ok(present(call, stored), QStringLiteral("%1 created successfully").arg(r.noun), 201);
    }

    // Stores what a validation or an action hook made of a record; the keys the store owns
    // keep their values.
    void commit(Json &stored, Json draft) const
    {
        // The draft replaces the whole record, so a key that a hook took out is gone afterwards.
        // The owned keys are copied back before the move, and touch() then writes a new
        // "updated_at".
        for (const char *key : {"id", "school_id", "created_at"})
            draft[key] = stored[key];
        stored = std::move(draft);
        r.collection->touch(stored);
    }

    ApiReply update(Call &call) const
    {
        requireManager(call);
        record(call); // 404 before the body is read
        return update(call, call.formOrJsonBody(uploadModule()));
    }

    ApiReply update(Call &call, const Json &sent) const
    {
        requireManager(call);
        Json &stored = record(call);
        // Starting from a copy keeps the fields that were not sent, for PUT as well as PATCH, and
        // leaves the stored record alone if validation throws.
        Json draft = stored;
        takeFields(draft, sent);
        if (r.validate) {
            Validator v;
            r.validate(call, draft, sent, v, false);
            v.check();
        }
        commit(stored, std::move(draft));
        return ok(present(call, stored), QStringLiteral("%1 updated successfully").arg(r.noun));
    }

    // POST path/{id} with "_method" PUT or PATCH, as forms that carry files send updates.
    ApiReply overriddenUpdate(Call &call) const
    {
        requireManager(call);
        record(call);
        // The body is read once here and handed on, so the form's files are not taken in a second
        // time by the other update().
        const Json sent = call.formOrJsonBody(uploadModule());
        const QString method = json::text(json::find(sent, "_method")).trimmed().toUpper();
        if (method != QLatin1String("PUT") && method != QLatin1String("PATCH"))
            throw ApiError{405, QStringLiteral("The POST method is not supported for this route.")};
        return update(call, sent);
    }

    ApiReply remove(Call &call) const
    {
        // A list of removers takes the place of the managers here: a manager who is not in it may
        // not delete.
        requireRole(call, r.removers.isEmpty() ? r.managers : r.removers);
        const Json &stored = record(call);
        if (r.removeCheck)
            r.removeCheck(call, stored);
        // The id is read out of the record before the erase; stored refers to nothing afterwards
        // and must not be used for the reply.
        r.collection->remove(json::wholeNumber(json::find(stored, "id")).value_or(0), call.schoolId());
        return ok(Json(), QStringLiteral("%1 deleted successfully").arg(r.noun));
    }

    ApiReply act(Call &call, const Resource::Action &action) const
    {
        // Only the action's own roles are checked here, not the managers; record() adds the reader
        // and visibility checks.
        if (!action.roles.isEmpty() && !action.roles.contains(call.role()))
            throw ApiError{403, QStringLiteral("This action is unauthorized.")};
        Json &stored = record(call);
        const Json sent = call.formOrJsonBody(uploadModule());
        Json draft = stored;
        // The hook changes the draft, so one that throws leaves the stored record untouched.
        const QString message = action.hook(call, draft, sent);
        commit(stored, std::move(draft));
        return ok(present(call, stored), message);
    }
};

} // namespace

std::vector<ResourceRoute> resourceRoutes(const Resource &resource)
{
    // The handlers own a copy of the resource, so later changes to the caller's object have no
    // effect on the routes. The collection inside is a plain pointer and must outlive them.
    auto h = std::make_shared<const ResourceHandlers>(ResourceHandlers{resource});
    const QString item = resource.path + QStringLiteral("/{}");
    std::vector<ResourceRoute> routes;
    if (resource.list)
        routes.push_back({"GET", resource.path, [h](Call &c) { return h->list(c); }});
    if (resource.show)
        routes.push_back({"GET", item, [h](Call &c) { return h->show(c); }});
    if (resource.create)
        routes.push_back({"POST", resource.path, [h](Call &c) { return h->create(c); }});
    if (resource.update) {
        routes.push_back({"PUT", item, [h](Call &c) { return h->update(c); }});
        routes.push_back({"PATCH", item, [h](Call &c) { return h->update(c); }});
        routes.push_back({"POST", item, [h](Call &c) { return h->overriddenUpdate(c); }});
    }
    if (resource.remove)
        routes.push_back({"DELETE", item, [h](Call &c) { return h->remove(c); }});
    // Actions are mounted whatever the flags above say, so a read-only resource can still have
    // them. The lambda copies the action, as the loop's reference leads into the caller's
    // resource.
    for (const Resource::Action &action : resource.actions)
        routes.push_back({action.method, item + QLatin1Char('/') + action.name,
                          [h, action](Call &c) { return h->act(c, action); }});
    return routes;
}

} // namespace qb::sample
