#pragma once
// A named collection of JSON records for the feature modules, and the generic routes that
// serve one as a REST resource.
//
// Seed: data/<name>.json holds a JSON array of record objects (no file: no records). A record
// may give its "id" (a positive whole number, unique) and its "school_id" (default: the demo
// school); date tokens such as "@today-3" are turned into real dates (see seed.h). Records
// without "created_at" / "updated_at" get the start time.
//
// Records keep the key order they were written or sent in; "id" comes first. New records get
// the next id, the caller's "school_id" and both stamps; updates refresh "updated_at".

#include "envelope.h"
#include "seed.h"

#include <QSet>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

namespace qb::sample {

class Call;

class Collection
{
public:
    explicit Collection(QString name);

    const QString &name() const { return m_name; }

    // How "created_at" and "updated_at" are written (default local "yyyy-MM-ddTHH:mm:ss").
    void setStampForm(StampForm form) { m_stampForm = form; }
    StampForm stampForm() const { return m_stampForm; }

    // Adds the records of a seed list; fileName names it in errors.
    void seed(const Json &records, qint64 defaultSchoolId, const QDateTime &now, const QString &fileName);

    // The records of a school in id order.
    std::vector<Json *> records(qint64 schoolId);
    // Every record of every school in id order.
    std::vector<Json *> all();
    // The record of that id in that school, or nullptr.
    Json *find(qint64 id, qint64 schoolId);

    // Stores a new record for the school and returns it: the next id first, then the fields of
    // record (without "id", "school_id", "created_at" and "updated_at"), then the stamps.
    Json &insert(const Json &record, qint64 schoolId);
    // Copies the fields of changes into record (not "id", "school_id", "created_at",
    // "updated_at") and refreshes "updated_at".
    void update(Json &record, const Json &changes) const;
    // Refreshes "updated_at".
    void touch(Json &record) const;
    bool remove(qint64 id, qint64 schoolId);

    // The current time as this collection writes its stamps.
    QString stamp() const;

private:
    QString m_name;
    StampForm m_stampForm = StampForm::LocalT;
    std::map<qint64, Json> m_records;
    qint64 m_lastId = 0;
};

enum class Paging {
    Never,     // always {"data": [...]}
    WhenAsked, // a page object when the query has "page" or "per_page"
    Always     // always a page object
};

// A collection served at a path: GET path (list), GET path/{id} (show), POST path (create),
// PUT/PATCH path/{id} (update; also POST path/{id} with the form or body field "_method" set to
// "PUT" or "PATCH"), DELETE path/{id} (delete), and any review-style actions.
//
// Bodies are JSON objects or multipart forms. In a form, text fields become texts, a field
// named "x[]" collects into the list "x", and a file part is kept by the uploads facility and
// becomes its URL. Every list, show and write is limited to the caller's school.
struct Resource
{
    using Validate = std::function<void(Call &, Json &record, const Json &sent, Validator &v, bool creating)>;
    using Visible = std::function<bool(Call &, const Json &record)>;
    using Present = std::function<Json(Call &, const Json &record)>;
    // Looks at a record before it is deleted; refuses by throwing ApiError.
    using RemoveCheck = std::function<void(Call &, const Json &record)>;
    // Changes the record for an action (POST path/{id}/<name>) and answers its message; may
    // refuse with Validator or ApiError.
    using ActionHook = std::function<QString(Call &, Json &record, const Json &sent)>;

    struct Action
    {
        QByteArray method;
        QString name;
        ActionHook hook;
        QStringList roles;
    };

    Resource(QString path, Collection &collection);

    QString path;
    Collection *collection;
    QString noun = QStringLiteral("Record"); // in messages: "Record created successfully", "Record not found."
    bool list = true, show = true, create = true, update = true, remove = true;
    Paging paging = Paging::WhenAsked;
    int perPage = 15;          // when the query gives none
    int maxPerPage = 100;
    bool newestFirst = true;   // list order by id
    QStringList filterKeys;    // query keys that, when given, must equal the record's value as text
    QStringList fields;        // the body keys a create or update takes; empty: every key sent
    QStringList readers;       // roles that may list and show, besides the managers and removers; empty: every signed-in role
    QStringList managers;      // roles that may create, update and delete; empty: every signed-in role
    QStringList removers;      // roles that may delete, when they are not the managers; empty: the managers
    Validate validate;         // checks and completes a record before it is stored
    Visible visible;           // which records the caller may see (list, show, update, delete, actions)
    Present present;           // the reply form of a record (default: as stored)
    RemoveCheck removeCheck;   // may refuse a delete (default: none)
    QString uploadModule;      // module word for files in forms (default: the collection's name)
    QStringList createdStamps; // keys a new record gets the creation time in when it gives none
    QStringList createdDays;   // keys a new record gets the creation day ("yyyy-MM-dd") in when it gives none
    std::vector<Action> actions;

    // Builder forms, so a module mounts a resource in one expression.
    Resource &named(const QString &singular) { noun = singular; return *this; }
    Resource &managedBy(std::initializer_list<const char *> roles);
    // Who reads the records: these roles, the managers and the removers; every other role is
    // refused with 403 (a register of staff or families' records is not for every account).
    Resource &readableBy(std::initializer_list<const char *> roles);
    Resource &removableBy(std::initializer_list<const char *> roles);
    Resource &readOnly() { create = update = remove = false; return *this; }
    // POST path creates, for roles only (empty: every signed-in role), with check completing the
    // new record.
    Resource &creatable(std::initializer_list<const char *> roles, Validate check)
    {
        create = true;
        managedBy(roles);
        validate = std::move(check);
        return *this;
    }
    Resource &paged(Paging mode, int defaultPerPage = 15) { paging = mode; perPage = defaultPerPage; return *this; }
    Resource &filteredBy(const QStringList &keys) { filterKeys = keys; return *this; }
    Resource &accepting(const QStringList &keys) { fields = keys; return *this; }
    Resource &validatedBy(Validate fn) { validate = std::move(fn); return *this; }
    Resource &visibleWhen(Visible fn) { visible = std::move(fn); return *this; }
    Resource &presentedAs(Present fn) { present = std::move(fn); return *this; }
    Resource &removableWhen(RemoveCheck fn) { removeCheck = std::move(fn); return *this; }
    // Keys that hold when a record happened (its seeded records all carry one, as "published_at"):
    // a new record that gives none gets its creation time, so it shows as the seeded ones do.
    Resource &stampedOnCreate(const QStringList &keys) { createdStamps = keys; return *this; }
    // The same for keys whose seeded records hold a day ("occurred_at": "2025-03-14").
    Resource &datedOnCreate(const QStringList &keys) { createdDays = keys; return *this; }
    // An action such as POST path/{id}/review; roles empty: every role that may see the record.
    Resource &action(const QByteArray &method, const QString &name, ActionHook hook,
                     std::initializer_list<const char *> roles = {});
};

// The routes of resource, for ModuleSetup::mount: (method, pattern, handler).
struct ResourceRoute
{
    QByteArray method;
    QString pattern;
    std::function<ApiReply(Call &)> handler;
};
std::vector<ResourceRoute> resourceRoutes(const Resource &resource);

// The list reply for rows, as a page object when paging asks for it (422 for a bad page).
ApiReply listReply(Call &call, std::vector<Json> rows, Paging paging, int perPage, int maxPerPage);
// The same for a list of count rows, each made by row(i) only when the reply holds it: a page of
// a long list makes only its own rows.
ApiReply listReply(Call &call, qint64 count, const std::function<Json(qint64)> &row, Paging paging, int perPage,
                   int maxPerPage);

// The ids of the classes (classes.json) whose class teacher the account is.
QSet<qint64> classesTaughtBy(Collection &classes, qint64 schoolId, qint64 teacherId);

} // namespace qb::sample
