#pragma once
// Feature modules of the sample backend. Each feature lives in its own file
// modules/<feature>.cpp and registers itself, so adding one touches no shared file:
//
//   #include "module.h"
//
//   QB_SAMPLE_MODULE(circulars)
//   {
//       Collection &circulars = m.collection(QStringLiteral("circulars"));   // data/circulars.json
//       m.mount(Resource(QStringLiteral("/circulars"), circulars).managedBy({"admin", "teacher"}));
//       m.route("POST", QStringLiteral("/circulars/{}/publish"), [&circulars](Call &call) { ... });
//   }
//
// The setup runs once when the backend starts, after the accounts are read; a route taken twice
// or a broken seed file stops the start with a message. Routes live below /api; "{}" matches one
// path segment, and a literal segment wins over "{}" ("/gallery/categories" before "/gallery/{}").

#include "envelope.h"

#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>

namespace qb::sample {

class Collection;
class DemoStore;
class Uploads;
struct Account;
struct Resource;

// Who may call a route: anyone with the client key, or only a signed-in account (the bearer
// token is checked before the handler runs).
enum class Access { Open, Token };

// The services a handler may use.
struct Services
{
    DemoStore &store;
    Uploads &uploads;
};

// One request as a handler sees it.
class Call
{
public:
    Call(const ApiRequest &request, const QStringList &params, Account *account, Services services);

    const ApiRequest &request;
    const QStringList &params; // the segments matched by "{}", in order
    Services services;

    // The signed-in account; only on Access::Token routes.
    Account &account() const;
    qint64 userId() const;
    const QString &role() const;
    bool hasRole(std::initializer_list<const char *> roles) const;
    // 403 "This action is unauthorized." (the refusal of the generic routes) for any other role.
    void requireRole(std::initializer_list<const char *> roles) const;
    // The account's school; 403 failure when it belongs to none.
    qint64 schoolId() const;
    // The students linked to the account (a parent's children), as the user object lists them.
    Json linkedStudents() const;
    QList<qint64> linkedStudentIds() const;

    // The path parameter at index as an id; 404 "<what> not found." when it is not a positive
    // whole number.
    qint64 idParam(int index, const QString &what) const;
    // The JSON object body (400 when malformed).
    Json jsonBody() const;
    // The JSON body or a multipart form as one object (see Collection's notes on forms).
    Json formOrJsonBody(const QString &uploadModule) const;
    QString query(const QString &key) const { return request.queryValue(key); }

private:
    Account *m_account;
};

using Handler = std::function<ApiReply(Call &)>;

// Hands a hook of a generic handler the call and the record it works on.
using RecordHook = std::function<void(Call &, Json &record)>;

// What a module sets up when the backend starts.
class ModuleSetup
{
public:
    virtual ~ModuleSetup() = default;

    // A route below /api.
    virtual void route(const QByteArray &method, const QString &pattern, Handler handler, Access access = Access::Token) = 0;
    // The named collection, seeded from data/<name>.json on first use; every module asking for
    // the same name shares it.
    virtual Collection &collection(const QString &name) = 0;
    // The generic list, show, create, update and delete routes of a resource.
    virtual void mount(const Resource &resource) = 0;

    virtual QString dataDir() const = 0;
    virtual Services services() = 0;
};

using ModuleSetUp = void (*)(ModuleSetup &);

// Registers a module at program start (a static object in the module's file).
class ModuleRegistrar
{
public:
    ModuleRegistrar(const char *name, ModuleSetUp setUp);
};

struct RegisteredModule
{
    QString name;
    ModuleSetUp setUp;
};

// The registered modules, ordered by name.
QList<RegisteredModule> registeredModules();

} // namespace qb::sample

// Defines and registers a module; the body receives `ModuleSetup &m`.
#define QB_SAMPLE_MODULE(name)                                                                   \
    static void qbSampleModule_##name(::qb::sample::ModuleSetup &m);                             \
    static const ::qb::sample::ModuleRegistrar qbSampleModuleRegistrar_##name(#name, &qbSampleModule_##name); \
    static void qbSampleModule_##name([[maybe_unused]] ::qb::sample::ModuleSetup &m)
