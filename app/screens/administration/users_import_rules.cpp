/*
 * Turns the raw cells of a sheet into the JSON rows an import sends, and adds up the backend's
 * answers. findImportSheet comes first and fixes the header row; importTargets lists the fields a
 * column may go to, automaticMapping proposes a field for each header, and importPayloadRows
 * applies the mapping as finally chosen. The header text, trimmed, is the link between these
 * steps, and an empty field key means that the column is ignored. Apart from the two fixed field
 * lists, nothing is kept between calls.
 */
#include "screens/administration/users_import_rules.h"

#include "screens/administration/admin_users_rules.h"
#include "services/api_errors.h"

#include <QSet>

namespace qb {

namespace {

// The keys become the member names in the payload rows. importTargets copies the list before it
// adds or relabels fields, so this shared one stays as written.
const QList<ImportTarget> &studentTargets()
{
    static const QList<ImportTarget> targets = {
        {"name", "Name *"},
        {"class_name", "Class / Section *"},
        {"roll_number", "Roll Number"},
        {"admission_number", "Admission No"},
        {"aadhaar_number", "Aadhaar / National ID Number"},
        {"national_id_name", "Name on National ID"},
        {"national_id_validation_status", "National ID Status"},
        {"pen_number", "PEN / Student ID"},
        {"social_category", "Social Category"},
        {"date_of_birth", "Date of Birth (YYYY-MM-DD)"},
        {"father_name", "Father Name"},
        {"mother_name", "Mother Name"},
        {"parent_name", "Parent / Guardian Name"},
        {"guardian_type", "Guardian Type"},
        {"parent_phone", "Parent / Guardian Phone *"},
        {"parent_email", "Parent / Guardian Email"},
        {"gender", "Gender"},
        {"address", "Address"},
        {"password", "Password"},
    };
    return targets;
}

const QList<ImportTarget> &staffTargets()
{
    static const QList<ImportTarget> targets = {
        {"name", "Name *"},
        {"role", "Role *"},
        {"email", "Email"},
        {"phone", "Phone Number *"},
        {"gender", "Gender"},
        {"address", "Address"},
        {"date_of_birth", "Date of Birth (YYYY-MM-DD)"},
        {"subject", "Subject"},
        {"qualification", "Qualification"},
        {"vehicle_number", "Vehicle Number (Drivers only)"},
        {"password", "Password"},
    };
    return targets;
}

// Reads the count through its text, so " 12 " gives 12, while text that is not a whole number,
// such as "12 rows", counts as 0 and leaves the total unchanged.
qint64 countOf(const Json &answer, std::string_view key)
{
    bool ok = false;
    const qint64 value = json::text(json::find(answer, key)).trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

ImportSheet findImportSheet(const spreadsheet::SheetRows &rows)
{
    // Title lines above the table are skipped by taking the first row with at least three
    // non-blank cells. With 1, 0 and 5 filled cells in the first three rows, the header is row 2.
    // If no row has three, row 0 is used.
    qsizetype headerRow = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto filled = std::count_if(rows.at(i).cbegin(), rows.at(i).cend(),
                                          [](const QString &cell) { return !trimText(cell).isEmpty(); });
        if (filled >= 3) {
            headerRow = i;
            break;
        }
    }
    // The header needs at least one row below it: 5 rows with the header at index 4 leave 5 - 4 =
    // 1 and are refused. An empty sheet gives 0 and stops here too, which makes the first() below
    // valid.
    if (rows.size() - headerRow < 2)
        throw SchoolApiException(QStringLiteral("Excel file has no usable data rows."));
    ImportSheet sheet;
    sheet.rows = rows.mid(headerRow);
    // Blank headers are kept, so that an index in headers is also the column's index in the rows.
    for (const QString &cell : sheet.rows.first())
        sheet.headers.push_back(trimText(cell));
    return sheet;
}

QList<ImportTarget> importTargets(bool studentMode, const std::vector<Json> &customFields, const QStringList &headers)
{
    QList<ImportTarget> targets = studentMode ? studentTargets() : staffTargets();
    // Looks in the list as it grows, so fields added by the loops below are found too. That keeps
    // a repeated "cust-" header from being added twice.
    const auto indexOf = [&targets](const QString &key) {
        for (qsizetype i = 0; i < targets.size(); ++i) {
            if (targets.at(i).key == key)
                return i;
        }
        return qsizetype(-1);
    };
    if (studentMode) {
        for (const Json &field : customFields) {
            const QString key = json::textOf(field, {"field_key"});
            const QString label = json::textOf(field, {"label"}) + QStringLiteral(" (Custom)");
            const qsizetype at = indexOf(key);
            // A custom field with the key of a listed one changes its label instead of adding a
            // second entry with the same key.
            if (at >= 0)
                targets[at].label = label;
            else
                targets.push_back({key, label});
        }
    }
    for (const QString &header : headers) {
        // Runs in both modes. The header itself becomes the key, with its case kept, so
        // "cust-House" is listed as "cust-House (Dynamic Custom)".
        if (header.toLower().startsWith(QLatin1String("cust-")) && indexOf(header) < 0)
            targets.push_back({header, header + QStringLiteral(" (Dynamic Custom)")});
    }
    return targets;
}

QString normalizeImportHeader(const QString &header)
{
    return spreadsheet::headerKey(header);
}

QHash<QString, QString> automaticMapping(const QStringList &headers, const QList<ImportTarget> &targets)
{
    QSet<QString> keys;
    for (const ImportTarget &target : targets)
        keys.insert(target.key);
    QHash<QString, QString> mapping;
    bool nameTaken = false;
    bool phoneTaken = false;
    for (const QString &header : headers) {
        const QString normal = normalizeImportHeader(header);
        QString key;
        // An exact key goes before the looser tests, whose order matters as well. pen_number keeps
        // its own field this way, although "pen" further down leads to aadhaar_number.
        if (keys.contains(normal)) {
            key = normal;
        } else if (normal.contains(QLatin1String("name")) && keys.contains(QStringLiteral("name")) && !nameTaken) {
            key = QStringLiteral("name");
        } else if ((normal.contains(QLatin1String("phone")) || normal.contains(QLatin1String("mobile"))) && !phoneTaken) {
            key = QStringLiteral("parent_phone");
        } else if (normal.contains(QLatin1String("aadhaar")) || normal.contains(QLatin1String("pen")) ||
                   normal.contains(QLatin1String("uid"))) {
            key = QStringLiteral("aadhaar_number");
        } else if (normal.contains(QLatin1String("password")) || normal.contains(QLatin1String("pwd"))) {
            key = QStringLiteral("password");
        } else if (header.toLower().startsWith(QLatin1String("cust-"))) {
            // The unchanged header, not its normal form, because importTargets stored it as the
            // key.
            key = header;
        }
        // The rules above may name a field the mode does not have (the staff list has no
        // parent phone or national ID): such a column is ignored, as the mapper then shows.
        if (!key.isEmpty() && !keys.contains(key))
            key.clear();
        // Set from the final key: an exact match also uses up the loose rule, while a key cleared
        // above does not. After student_name has taken "name", a column nick_name finds no rule
        // and stays ignored.
        if (key == u"name")
            nameTaken = true;
        if (key == u"parent_phone")
            phoneTaken = true;
        mapping.insert(header, key);
    }
    return mapping;
}

// The same two words as the password rule of automaticMapping, but independent of the field the
// column is mapped to.
bool isPasswordHeader(const QString &header)
{
    const QString normal = normalizeImportHeader(header);
    return normal.contains(QLatin1String("password")) || normal.contains(QLatin1String("pwd"));
}

std::vector<Json> importPayloadRows(const ImportSheet &sheet, const QHash<QString, QString> &mapping)
{
    std::vector<Json> rows;
    // Row 0 is the header, as findImportSheet leaves it.
    for (qsizetype r = 1; r < sheet.rows.size(); ++r) {
        const spreadsheet::SheetRow &cells = sheet.rows.at(r);
        Json row = Json::object();
        bool anyValue = false;
        // A short row simply lacks the fields of its missing cells, and cells beyond the last
        // header are dropped.
        const qsizetype columns = std::min(cells.size(), sheet.headers.size());
        for (qsizetype c = 0; c < columns; ++c) {
            const QString key = mapping.value(sheet.headers.at(c));
            if (key.isEmpty())
                continue;
            // Two columns mapped to one field share this member, and the one further right wins,
            // even with a blank cell.
            row[ss(key)] = ss(trimText(cells.at(c)));
        }
        for (auto it = row.begin(); it != row.end(); ++it) {
            // get_ref needs a string value, which holds because the loop above stores nothing
            // else. A row is kept if one mapped field has text; its blank fields then go along as
            // "".
            if (!it.value().get_ref<const std::string &>().empty())
                anyValue = true;
        }
        if (anyValue)
            rows.push_back(std::move(row));
    }
    return rows;
}

// Adds to what is there, so calling it once per batch sums the run: 40 and then 50 imported give
// 90. Errors are appended in the order received, and an "errors" member that is not an array is
// passed over.
void addImportAnswer(ImportTotals &totals, const Json &answer)
{
    totals.imported += countOf(answer, "imported");
    totals.skipped += countOf(answer, "skipped");
    const Json *errors = json::find(answer, "errors");
    if (errors && errors->is_array()) {
        for (const Json &error : *errors)
            totals.errors.push_back(error);
    }
}

} // namespace qb
