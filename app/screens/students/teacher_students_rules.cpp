/*
 * Turns a student's JSON row into what a tile shows, reads class ids from rows and builds the JSON
 * body from the form's entries. An absent field and a null one take the same path through one
 * helper, so a tile falls back field by field. The functions share no state, so none depends on
 * another having run first.
 */
#include "screens/students/teacher_students_rules.h"

#include "widgets/account_form_parts.h"

#include <QStringList>

namespace qb::teacherStudents {

namespace {

// The text of key, or none when the row has no value there (null counts as none).
std::optional<QString> present(const Json &row, std::string_view key)
{
    const Json *value = json::find(row, key);
    if (json::isNone(value))
        return std::nullopt;
    return json::text(value);
}

} // namespace

Tile tileOf(const Json &row)
{
    Tile tile;
    tile.photo = present(row, "profile_photo_url").value_or(QString()).trimmed();
    const std::optional<QString> name = present(row, "name");
    tile.title = name.value_or(QStringLiteral("Student"));
    // An empty name still counts as present: the title stays empty while the letter becomes S.
    // Only an absent or null name gives the title Student.
    tile.letter = name && !name->isEmpty() ? name->left(1).toUpper() : QStringLiteral("S");
    QStringList parts;
    if (const auto className = present(row, "class_name"); className && !className->isEmpty())
        parts << *className;
    if (const auto section = present(row, "section"); section && !section->isEmpty())
        parts << QStringLiteral("Section ") + *section;
    if (const auto roll = present(row, "roll_no"); roll && !roll->isEmpty())
        parts << QStringLiteral("Roll #") + *roll;
    // Class 7A, section B and roll 12 give "7A - Section B - Roll #12"; an absent or empty part
    // leaves no stray separator.
    tile.subtitle = parts.join(QStringLiteral(" - "));
    return tile;
}

std::optional<qint64> classId(const Json &row)
{
    const Json *value = json::firstOf(row, {"id", "class_id", "classId"});
    if (!value)
        return std::nullopt;
    bool ok = false;
    // The text "12" gives 12, while "12a" or an empty text leaves ok false.
    const qint64 id = json::text(value).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

std::optional<qint64> editClassIdOf(const Json &row)
{
    // The row's plain id is not tried here, because in a student's row it names the student.
    const Json *value = json::firstOf(row, {"class_id", "classId"});
    if (!value)
        return std::nullopt;
    bool ok = false;
    const qint64 id = json::text(value).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

Json studentBody(std::optional<qint64> classId, const StudentFields &fields)
{
    const auto text = [](const QString &t) { return t.trimmed().toStdString(); };
    Json body = Json::object();
    body["class_id"] = classId ? Json(*classId) : Json(nullptr);
    body["name"] = text(fields.name);
    body["roll_no"] = text(fields.roll);
    body["admission_number"] = text(fields.admission);
    body["aadhaar_number"] = text(fields.aadhaar);
    body["date_of_birth"] = text(fields.dateOfBirth);
    body["father_name"] = text(fields.father);
    body["mother_name"] = text(fields.mother);
    body["parent_email"] = text(fields.email);
    body["parent_phone"] = text(fields.phone);
    // The password is trimmed too, so spaces typed around it are not sent.
    if (!fields.password.trimmed().isEmpty())
        body["password"] = text(fields.password);
    return body;
}

} // namespace qb::teacherStudents
