/*
 * Keeps the list of modules and gives their handlers a Call, the view of one request with its
 * account and services. ModuleRegistrar objects add to the list, and registeredModules() hands out
 * a sorted copy. Call's accessors throw ApiError when a role, school, id or body is not
 * acceptable, so a handler can use what they return without checking again.
 */
#include "module.h"

#include "multipart.h"
#include "store.h"
#include "uploads.h"

#include <QStringDecoder>

#include <algorithm>

namespace qb::sample {

namespace {

QList<RegisteredModule> &registry()
{
    // A function-local static is built on first use, so a registrar constructed before main()
    // finds the list ready whatever the order of static initialisation across source files.
    static QList<RegisteredModule> modules;
    return modules;
}

} // namespace

ModuleRegistrar::ModuleRegistrar(const char *name, ModuleSetUp setUp)
{
    registry().append(RegisteredModule{QString::fromUtf8(name), setUp});
}

QList<RegisteredModule> registeredModules()
{
    QList<RegisteredModule> modules = registry();
    // Registration order can follow link order; sorting by name makes it the same in each build.
    std::sort(modules.begin(), modules.end(),
              [](const RegisteredModule &a, const RegisteredModule &b) { return a.name < b.name; });
    return modules;
}

Call::Call(const ApiRequest &request, const QStringList &params, Account *account, Services services)
    : request(request)
    , params(params)
    , services(services)
    , m_account(account)
{
}

Account &Call::account() const
{
    if (!m_account) // an Access::Open route asked for the account: a fault of its module
        throw ApiError{500, QStringLiteral("Something went wrong on the server.")};
    return *m_account;
}

qint64 Call::userId() const
{
    return account().id;
}

const QString &Call::role() const
{
    return account().role;
}

bool Call::hasRole(std::initializer_list<const char *> roles) const
{
    const QString &mine = role();
    // The comparison is exact, including case. An empty list matches nobody, so requireRole({})
    // refuses each account.
    return std::any_of(roles.begin(), roles.end(), [&mine](const char *r) { return mine == QLatin1String(r); });
}

void Call::requireRole(std::initializer_list<const char *> roles) const
{
    if (!hasRole(roles))
        throw ApiError{403, QStringLiteral("This action is unauthorized.")};
}

qint64 Call::schoolId() const
{
    const Account &a = account();
    if (!a.schoolId)
        throw ApiError{403, QStringLiteral("This account does not belong to a school.")};
    return *a.schoolId;
}

Json Call::linkedStudents() const
{
    return services.store.linkedStudents(account());
}

QList<qint64> Call::linkedStudentIds() const
{
    QList<qint64> ids;
    for (const Json &student : linkedStudents())
        if (const auto id = json::wholeNumber(json::find(student, "id")))
            ids.append(*id);
    return ids;
}

qint64 Call::idParam(int index, const QString &what) const
{
    // value() gives an empty string for an index out of range, which pathId() refuses, so that
    // ends as 404 too. pathId() lets "0" through, hence the extra test.
    const auto id = pathId(params.value(index));
    if (!id || *id <= 0)
        throw ApiError{404, QStringLiteral("%1 not found.").arg(what)};
    return *id;
}

Json Call::jsonBody() const
{
    // The qualifier is needed because this member hides the free function of the same name.
    return sample::jsonBody(request);
}

Json Call::formOrJsonBody(const QString &uploadModule) const
{
    const QByteArray contentType = request.header("content-type");
    if (!isMultipartForm(contentType))
        return jsonBody();

    FormLimits limits;
    limits.maxFileBytes = Uploads::kMaxFileBytes;
    limits.maxParts = 64;
    const FormResult form = readMultipartForm(contentType, request.body, limits);
    if (!form.ok())
        throw ApiError{form.status, form.error};

    // First every name and text is checked, so a refused form keeps none of its files.
    struct Field
    {
        std::string key;
        bool many;
        const FormPart *part;
        QString text;
    };
    // Each entry points into form.parts, so form must stay alive and unchanged while fields is in
    // use.
    std::vector<Field> fields;
    Validator v;
    for (const FormPart &part : form.parts) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString name = decoder(part.name);
        if (decoder.hasError() || name.isEmpty()) {
            v.add(QStringLiteral("form"), QStringLiteral("A form field name is not UTF-8 text."));
            continue;
        }
        // "photos[]" is stored under "photos" and marks a list, even when it is sent once.
        const bool many = name.endsWith(QLatin1String("[]"));
        if (many)
            name.chop(2);
        Field field{ss(name), many, &part, {}};
        if (part.isFile) {
            if (part.data.isEmpty())
                v.add(name, QStringLiteral("The %1 file is empty.").arg(name));
        } else {
            QStringDecoder textDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            field.text = textDecoder(part.data);
            if (textDecoder.hasError())
                v.add(name, QStringLiteral("The %1 field must be UTF-8 text.").arg(name));
        }
        fields.push_back(std::move(field));
    }
    // Throws if a part was refused. Uploads are stored only below this line.
    v.check();

    Json body = Json::object();
    for (const Field &field : fields) {
        // A file is represented by the URL of its stored copy, and a text stays a string even when
        // it looks like a number. Account-less calls fail here on the first file, as account()
        // throws; an account without a school stores under 0.
        Json value = field.part->isFile
            ? services.uploads.add(uploadModule, QString::fromUtf8(field.part->fileName), field.part->data,
                                   account().schoolId.value_or(0), account().id)["url"]
            : Json(ss(field.text));
        // List fields collect in the order sent, and a repeated plain field keeps its first value:
        // tags[]=a, tags[]=b, note=x, note=y gives {"tags": ["a", "b"], "note": "x"}. If a plain
        // value already holds the key, a list field replaces it with an array.
        if (field.many) {
            if (!body.contains(field.key) || !body[field.key].is_array())
                body[field.key] = Json::array();
            body[field.key].push_back(std::move(value));
        } else if (!body.contains(field.key)) {
            body[field.key] = std::move(value);
        }
    }
    return body;
}

} // namespace qb::sample
