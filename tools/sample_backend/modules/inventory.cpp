// The school's asset inventory. Categories: GET, POST, PUT and DELETE of
// "/inventory/categories" (deleting one leaves its assets without a category), an import of
// names from a CSV or text file (multipart field "file", one name per row, a "name" header
// column used when present, names already kept skipped) and an export as CSV. Assets: the
// generic routes of "/inventory/assets", listed as a page. The summary counts the assets,
// adds up quantity × unit cost and counts those in poor or damaged condition. Every signed-in
// account of the school reads; admins, super admins, office executives and receptionists
// manage.
//
//   asset_categories.json  [{"name", "icon"}, ...]
//   assets.json            [{"name", "asset_code", "quantity", "unit_cost", "condition",
//                            "location", "category_id"}, ...]

#include "collection.h"
#include "module.h"
#include "multipart.h"

#include <QStringDecoder>

#include <cmath>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

// Counted in UTF-16 units, as QString::size() does. The create and rename routes pass it to
// textField, and the import skips rows with longer names, so both ways in share one bound.
constexpr qsizetype kNameLimit = 100;
// 1,048,576 bytes, handed to the multipart reader as the limit for the uploaded file.
constexpr qsizetype kImportBytes = 1024 * 1024;

// Throws instead of returning a result, so a handler has to call it before it reads the body or
// touches a collection. Only the category routes use it; the asset routes name the same four roles
// in managedBy(), so a change of roles has to be made in both places.
void requireManager(Call &call)
{
    if (!call.hasRole({"admin", "super_admin", "office_executive", "receptionist"}))
        throw ApiError{403, QStringLiteral("You are not allowed to manage the inventory.")};
}

// Compares without regard to case, so "Labs" and "labs" clash; the callers trim the name
// beforehand. A rename passes its own id as except, otherwise a category would clash with itself.
// The id is read without a fallback, so each stored category must carry a whole number there.
bool nameTaken(Collection &categories, qint64 school, const QString &name, qint64 except = 0)
{
    for (const Json *category : categories.records(school)) {
        if ((*category)["id"].get<qint64>() != except
            && json::text(json::find(*category, "name")).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Shared by create and rename. The duplicate test runs only when the name has no error yet, so a
// bad name isn't also looked up and reported twice.
QString categoryName(Call &call, Collection &categories, qint64 school, qint64 except = 0)
{
    const Json body = call.jsonBody();
    Validator v;
    const QString name = textField(body, "name", QStringLiteral("name"), v, Text::Trimmed, kNameLimit);
    if (!v.has("name") && nameTaken(categories, school, name, except))
        v.add("name", QStringLiteral("A category with this name already exists."));
    v.check();
    return name;
}

// The rows of an RFC 4180 text: quoted fields may hold commas, doubled quotes and line breaks.
QList<QStringList> csvRows(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    // While this is set, commas and line breaks are part of the field's text.
    bool quoted = false;
    // True once the current field has had a character or an opening quote. It lets a quote open a
    // field only at its very start: in 5" pipe the quote stays as text. It also marks a quoted
    // empty field at the end of the text as present.
    bool fieldStarted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                // Inside quotes a doubled quote stands for one: "a ""b""" gives a "b". The extra
                // step of i passes over the second quote, which would otherwise close the field.
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    // fieldStarted stays true, so text after the closing quote joins the same
                    // field: "a"b gives ab.
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
            fieldStarted = false;
        } else if (c == u'\r' || c == u'\n') {
            // CR LF ends one row; without the skip the LF would add a second row holding one empty
            // field. A lone CR or LF ends a row too, and a blank line comes out as a row with one
            // empty field.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            row << field;
            rows << row;
            row.clear();
            field.clear();
            fieldStarted = false;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // Keeps a last row that has no line break. For "a,b" the row holds a and the field b; for "a,"
    // the waiting row alone adds the empty second field. After a closing line break all three are
    // empty and no row is added. A quote left open also ends here, with the rest of the text as
    // its field.
    if (fieldStarted || !row.isEmpty() || !field.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

// Writes what csvRows reads back: Lab, "new" becomes "Lab, ""new""". Text without a comma, quote
// or line break goes out unchanged.
QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Changes the record in place, filling defaults and normalising values, and gathers errors in v
// instead of stopping at the first, so one request can report several fields.
void validateAsset(Collection &categories, Call &call, Json &record, Validator &v)
{
    const qint64 school = call.schoolId();
    record["name"] = qb::ss(textField(record, "name", QStringLiteral("name"), v, Text::Trimmed, 200));
    // Both are optional and become empty text when absent. The message turns the key into words,
    // "asset_code" into "asset code".
    for (const char *key : {"asset_code", "location"}) {
        const Json *value = json::find(record, key);
        if (json::isNone(value))
            record[key] = "";
        else if (!value->is_string())
            v.add(key, QStringLiteral("The %1 field must be text.").arg(QString::fromLatin1(key).replace(u'_', u' ')));
        else
            record[key] = qb::ss(json::text(value).trimmed());
    }
    // Absence is tested before the parsed value, because a missing quantity has no whole number
    // either and would be refused instead of becoming 1. Zero is allowed.
    const std::optional<qint64> quantity = json::wholeNumber(json::find(record, "quantity"));
    if (json::isNone(json::find(record, "quantity")))
        record["quantity"] = 1;
    else if (!quantity || *quantity < 0)
        v.add("quantity", QStringLiteral("The quantity must be a whole number of at least 0."));
    else
        record["quantity"] = *quantity;
    const Json *cost = json::find(record, "unit_cost");
    const std::optional<double> unitCost = json::number(cost);
    // Absence has to be ruled out first, since the next test dereferences cost. A number sent as
    // text is refused, and a valid one stays in the record as it was sent.
    if (json::isNone(cost))
        record["unit_cost"] = 0;
    else if (!cost->is_number() || !unitCost || !std::isfinite(*unitCost) || *unitCost < 0)
        v.add("unit_cost", QStringLiteral("The unit cost must be a number of at least 0."));
    const Json *condition = json::find(record, "condition");
    if (json::isNone(condition))
        record["condition"] = "good";
    else if (!condition->is_string() || json::text(condition).trimmed().isEmpty())
        v.add("condition", QStringLiteral("The condition must be text."));
    // The id goes through text and pathId and is stored as a whole number. The lookup is limited
    // to the caller's school, so another school's category counts as nonexistent.
    const Json *category = json::find(record, "category_id");
    if (!json::isNone(category)) {
        const std::optional<qint64> id = pathId(json::text(category));
        if (!id || !categories.find(*id, school))
            v.add("category_id", QStringLiteral("The selected category does not exist."));
        else
            record["category_id"] = *id;
    } else {
        record["category_id"] = nullptr;
    }
}

} // namespace

QB_SAMPLE_MODULE(inventory)
{
    // The handlers capture these references and run after this function has returned, so the
    // collections must live as long as the routes.
    Collection &categories = m.collection(QStringLiteral("asset_categories"));
    Collection &assets = m.collection(QStringLiteral("assets"));

    m.route("GET", QStringLiteral("/inventory/summary"), [&assets](Call &call) {
        const qint64 school = call.schoolId();
        qint64 count = 0;
        qint64 maintenance = 0;
        double value = 0;
        for (const Json *asset : assets.records(school)) {
            ++count;
            // The fallbacks match the defaults of validateAsset. A quantity of 3 at 250.5 adds
            // 751.5 to the value, yet counts as one asset.
            value += numberAt(*asset, "quantity", 1) * numberAt(*asset, "unit_cost", 0);
            const QString condition = json::text(json::find(*asset, "condition"));
            // The comparison gives 0 or 1, and it is exact, including case.
            maintenance += condition == u"poor" || condition == u"damaged";
        }
        return ok(Json{{"total_assets", count}, {"total_value", value}, {"pending_maintenance", maintenance}});
    });

    m.route("GET", QStringLiteral("/inventory/categories"), [&categories](Call &call) {
        Json rows = Json::array();
        for (const Json *category : categories.records(call.schoolId()))
            rows.push_back(*category);
        return ok(rows);
    });

    m.route("POST", QStringLiteral("/inventory/categories"), [&categories](Call &call) {
        requireManager(call);
        const qint64 school = call.schoolId();
        const QString name = categoryName(call, categories, school);
        QString icon = json::text(json::find(call.jsonBody(), "icon")).trimmed();
        // An unusable icon is replaced, not reported, so it can't fail the request.
        if (icon.isEmpty() || icon.size() > 40)
            icon = QStringLiteral("package");
        Json &stored = categories.insert(Json{{"name", qb::ss(name)}, {"icon", qb::ss(icon)}}, school);
        return ok(stored, QStringLiteral("Category created successfully"), 201);
    });

    m.route("PUT", QStringLiteral("/inventory/categories/{}"), [&categories](Call &call) {
        requireManager(call);
        const qint64 school = call.schoolId();
        const qint64 id = call.idParam(0, QStringLiteral("Category"));
        Json *category = categories.find(id, school);
        if (!category)
            throw ApiError{404, QStringLiteral("Category not found.")};
        // Passing the id lets a category change only the case of its name, "labs" to "Labs". Only
        // the name is taken from the body; an icon sent along is ignored.
        const QString name = categoryName(call, categories, school, id);
        categories.update(*category, Json{{"name", qb::ss(name)}});
        return ok(*category, QStringLiteral("Category updated successfully"));
    });

    m.route("DELETE", QStringLiteral("/inventory/categories/{}"), [&categories, &assets](Call &call) {
        requireManager(call);
        const qint64 school = call.schoolId();
        const qint64 id = call.idParam(0, QStringLiteral("Category"));
        if (!categories.find(id, school))
            throw ApiError{404, QStringLiteral("Category not found.")};
        // The assets are detached before the category goes, so none is left pointing at a removed
        // id.
        for (Json *asset : assets.records(school)) {
            if (pathId(json::text(json::find(*asset, "category_id"))) == id)
                assets.update(*asset, Json{{"category_id", nullptr}});
        }
        categories.remove(id, school);
        return ok(nullptr, QStringLiteral("Category deleted successfully"));
    });

    m.route("POST", QStringLiteral("/inventory/categories/import"), [&categories](Call &call) {
        requireManager(call);
        const qint64 school = call.schoolId();
        // The field-keyed detail shared by both refusals of a missing file below.
        const Json required{{"file", Json::array({"The file field is required."})}};
        if (!isMultipartForm(call.request.header("content-type")))
            throw ApiError{422, QStringLiteral("The file field is required."), required};
        FormLimits limits;
        limits.maxFileBytes = kImportBytes;
        limits.maxParts = 8;
        const FormResult form = readMultipartForm(call.request.header("content-type"), call.request.body, limits);
        if (!form.ok())
            throw ApiError{form.status, form.error};
        const FormPart *file = form.find("file");
        // A plain form field called "file" and an empty upload both count as no file.
        if (!file || !file->isFile || file->data.isEmpty())
            throw ApiError{422, QStringLiteral("The file field is required."), required};
        const QString fileName = QString::fromUtf8(file->fileName).toLower();
        if (!fileName.endsWith(QStringLiteral(".csv")) && !fileName.endsWith(QStringLiteral(".txt"))) {
            const QString message = QStringLiteral("Only CSV and text files can be imported; save the sheet as CSV first.");
            throw ApiError{422, message, Json{{"file", Json::array({qb::ss(message)})}}};
        }
        // Stateless makes a character cut off at the end of the data an error instead of input to
        // be continued. Decoding happens on the conversion to QString, so hasError() means
        // something only after that.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder(file->data);
        if (decoder.hasError()) {
            const QString message = QStringLiteral("The file must be UTF-8 text.");
            throw ApiError{422, message, Json{{"file", Json::array({qb::ss(message)})}}};
        }
        // A byte order mark left in place would stick to the first cell and keep a "name" header
        // there from matching.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        QList<QStringList> rows = csvRows(text);
        // Without a header the first column is used and the first row stays as data.
        int column = 0;
        if (!rows.isEmpty()) {
            for (int i = 0; i < rows.first().size(); ++i) {
                if (rows.first().at(i).trimmed().compare(QStringLiteral("name"), Qt::CaseInsensitive) == 0) {
                    // With "id,name,icon", the heading the export writes, this is 1. The loop must
                    // end right after the removal, because rows.first() is then another row or
                    // doesn't exist.
                    column = i;
                    rows.removeFirst();
                    break;
                }
            }
        }
        int imported = 0;
        int skipped = 0;
        for (const QStringList &row : std::as_const(rows)) {
            // value() gives an empty string for a row too short to have this column, where at()
            // would be out of range.
            const QString name = row.value(column).trimmed();
            if (name.isEmpty() && row.join(QString()).trimmed().isEmpty())
                continue; // a blank line
            // Each row is inserted before the next is checked, so a repeat within the file is
            // skipped too: Labs followed by labs gives one imported and one skipped. A row with
            // other cells but no name also counts as skipped.
            if (name.isEmpty() || name.size() > kNameLimit || nameTaken(categories, school, name)) {
                ++skipped;
                continue;
            }
            categories.insert(Json{{"name", qb::ss(name)}, {"icon", "package"}}, school);
            ++imported;
        }
        return ok(Json{{"imported", imported}, {"skipped", skipped}},
                  QStringLiteral("%1 categories imported, %2 skipped").arg(imported).arg(skipped));
    });

    m.route("GET", QStringLiteral("/inventory/categories/export"), [&categories](Call &call) {
        QString csv = QStringLiteral("id,name,icon\r\n");
        for (const Json *category : categories.records(call.schoolId()))
            csv += json::text(json::find(*category, "id")) + u',' + csvField(json::text(json::find(*category, "name"))) + u','
                   + csvField(json::text(json::find(*category, "icon"))) + QStringLiteral("\r\n");
        ApiReply reply;
        reply.raw = csv.toUtf8();
        reply.contentType = "text/csv; charset=utf-8";
        reply.headers << qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"asset_categories.csv\""));
        return reply;
    });

    // The accepted fields are the seven that validateAsset handles; a new field needs an entry
    // here and its rules there.
    m.mount(Resource(QStringLiteral("/inventory/assets"), assets)
                .named(QStringLiteral("Asset"))
                .paged(Paging::Always, 100)
                .accepting({QStringLiteral("name"), QStringLiteral("asset_code"), QStringLiteral("quantity"),
                            QStringLiteral("unit_cost"), QStringLiteral("condition"), QStringLiteral("location"),
                            QStringLiteral("category_id")})
                .managedBy({"admin", "super_admin", "office_executive", "receptionist"})
                .validatedBy([&categories](Call &call, Json &record, const Json &, Validator &v, bool) {
                    validateAsset(categories, call, record, v);
                }));
}
