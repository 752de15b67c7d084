// Users and students of the demo school, as the users and students screen manages them:
//
//   GET    /admin/users?role=teacher        [accounts] of the school with that role (all without);
//                                           the library's staff read the roles it lends to
//   POST   /admin/users                     a new staff account, JSON or form (profile_photo)
//   PUT    /admin/users/{id}                an edit (also POST with _method=PUT, as forms send it)
//   DELETE /admin/users/{id}                removes a staff account
//   POST   /admin/parents                   a new parent account and the child, JSON or form
//                                           (profile_photo), answers {"student_id", "parent_id"};
//                                           the parent is named by parent_name, else the father's
//                                           or the mother's name
//   POST   /admin/students                  a child of an existing parent (parent_id)
//   PUT    /admin/students/{id}             an edit (also POST with _method=PUT, as forms send it);
//                                           parent_email, parent_phone and password change the
//                                           parent's account
//   DELETE /admin/students/{id}             removes a student
//   (teachers may add, edit and remove students as well)
//   GET    /school/custom-fields            the school's extra student fields
//   POST   /admin/users/import              {"rows": [staff rows]} creates the accounts
//   POST   /admin/students/import           {"rows": [student rows]} creates the students and parents;
//                                           both answer {"imported", "skipped", "errors": ["Row N: ..."]}
//   GET    /school/social-categories        {"data": [texts]}
//   POST   /students/{id}/documents         a document (title, file) of a student (also teachers), or
//                                           one drawn by the app: {title, document_type, render_payload}
//
//   staff_accounts.json    [{"id", "role", "name", "email", "phone", "subject", "vehicle_number", "qualification",
//                            "date_of_birth", "gender", "address", "can_access_fees", "can_access_payroll"}]
//
// Receptionists and office executives manage every staff role but the administrators: creating,
// changing or deleting an administrator account is refused for them. A teacher saved with a
// class becomes that class's class teacher. Passwords are checked for presence and not kept. No
// two accounts share an e-mail or a phone (accounts.h): a form that would make a second one is
// refused with 422, an import row skipped.
//   class_students.json    the students (shared with the attendance and form options modules)
//   custom_fields.json     [{"field_key", "label", "field_type", "is_required"}]

#include "accounts.h"
#include "collection.h"
#include "module.h"
#include "store.h"

#include <QRegularExpression>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

const std::initializer_list<const char *> kManagers = {"admin", "super_admin", "receptionist", "office_executive"};

// The staff roles the library lends books to.
const QStringList kBorrowingRoles = {"teacher", "receptionist", "office_executive", "librarian", "library_staff",
                                     "hostel_warden", "accountant", "driver", "security_guard"};

void requireManager(Call &call)
{
    if (!call.hasRole(kManagers))
        throw ApiError{403, QStringLiteral("This action is unauthorized.")};
}

// ---- Students as their teachers manage them too -------------------------------------------
// Adding, editing and removing students is open to the managers and to teachers; every other
// sign-in is refused.
void requireStudentStaff(Call &call)
{
    if (!call.hasRole(kManagers) && !call.hasRole({"teacher"}))
        throw ApiError{403, QStringLiteral("This action is unauthorized.")};
}

// The name of a new parent account: parent_name when sent, else the father's, else the mother's.
QString admissionParentName(const Json &body, Validator &v)
{
    for (const char *key : {"parent_name", "father_name", "mother_name"}) {
        const QString name = json::text(json::find(body, key)).trimmed();
        if (!name.isEmpty())
            return name;
    }
    v.add("parent_name", QStringLiteral("The parent name field is required."));
    return {};
}

// An edit's parent contact (parent_email, parent_phone) and new password (password) go to the
// student's parent account; a blank phone or password keeps the stored one.
void checkStudentParentEdit(Call &call, Collection &staff, const Json &student, const Json &body, Validator &v)
{
    const QString phone = json::text(json::find(body, "parent_phone")).trimmed();
    if (!phone.isEmpty() && !QRegularExpression(QStringLiteral("^[0-9]{10}$")).match(phone).hasMatch())
        v.add("parent_phone", QStringLiteral("The parent phone must be 10 digits."));
    const auto parentId = json::wholeNumber(json::find(student, "parent_user_id"));
    if (const Json *parent = parentId ? staff.find(*parentId, call.schoolId()) : nullptr) {
        const Json *email = json::find(body, "parent_email");
        checkContact(call.services.store, staff, email && !email->is_null() ? json::text(email) : json::text(json::find(*parent, "email")),
                     phone.isEmpty() ? json::text(json::find(*parent, "phone")) : phone, v, "parent_email", "parent_phone", parent);
    }
    const QString password = json::text(json::find(body, "password")).trimmed();
    if (json::find(body, "password") && password.size() < 6)
        v.add("password", QStringLiteral("The password must be at least 6 characters."));
}

void applyStudentParentEdit(Call &call, Collection &staff, const Json &student, const Json &body)
{
    const auto parentId = json::wholeNumber(json::find(student, "parent_user_id"));
    Json *parent = parentId ? staff.find(*parentId, call.schoolId()) : nullptr;
    if (!parent)
        return;
    Json changed = *parent;
    if (const Json *email = json::find(body, "parent_email"); email && !email->is_null())
        changed["email"] = qb::ss(json::text(email).trimmed());
    const QString phone = json::text(json::find(body, "parent_phone")).trimmed();
    if (!phone.isEmpty())
        changed["phone"] = qb::ss(phone);
    staff.update(*parent, changed);
}
// ---------------------------------------------------------------------------------------------

// The keys a student record keeps from an admission or an edit.
const char *const kStudentKeys[] = {"class_id", "roll_no", "date_of_birth", "admission_number", "aadhaar_number",
                                    "national_id_number", "national_id_name", "national_id_validation_status",
                                    "pen_number", "social_category", "gender", "address", "country_id", "state_id",
                                    "city_id", "guardian_type", "father_name", "mother_name", "profile_photo"};

Json customAttributes(const Json &body)
{
    const Json *sent = json::find(body, "custom_attributes");
    if (json::isNone(sent))
        return nullptr;
    if (sent->is_object())
        return *sent;
    const std::optional<Json> parsed = qb::parseJson(json::text(sent).toUtf8());
    if (!parsed || !parsed->is_object())
        refuseField("custom_attributes", QStringLiteral("The custom attributes must be a JSON object."));
    return *parsed;
}

// Copies the student's fields of body into record, with the class's name and section.
void fillStudent(Call &call, Collection &classes, Json &record, const Json &body, Validator &v)
{
    for (const char *key : kStudentKeys) {
        const Json *value = json::find(body, key);
        if (value)
            record[key] = *value;
    }
    const Json custom = customAttributes(body);
    if (!custom.is_null())
        record["custom_attributes"] = custom;
    if (const Json *photo = json::find(body, "profile_photo"); photo && photo->is_string())
        record["profile_photo_url"] = *photo;
    const auto classId = json::wholeNumber(json::find(record, "class_id"));
    const Json *klass = classId ? classes.find(*classId, call.schoolId()) : nullptr;
    if (!klass) {
        v.add("class_id", QStringLiteral("The selected class is invalid."));
        return;
    }
    record["class_id"] = *classId;
    record["class_name"] = json::find(*klass, "class_name") ? (*klass)["class_name"] : (*klass)["name"];
    record["section"] = json::find(*klass, "section") ? (*klass)["section"] : Json("");
}

// The roles a staff account may have.
const QStringList kStaffRoles = {"teacher",       "receptionist", "office_executive", "librarian", "library_staff",
                                 "hostel_warden", "security_guard", "accountant",     "mess_manager", "hostel_staff",
                                 "driver",        "admin"};

// The text keys a staff account keeps as sent (trimmed).
const char *const kStaffTexts[] = {"email", "address", "qualification", "subject", "date_of_birth", "vehicle_number"};

void refuseAdminAccount(Call &call, const QString &role)
{
    if (role == QLatin1String("admin") && call.hasRole({"receptionist", "office_executive"}))
        throw ApiError{403, QStringLiteral("You are not allowed to manage administrator accounts.")};
}

bool flagValue(const Json *value)
{
    if (!value || value->is_null())
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() == 1.0;
    const QString text = json::text(value).trimmed().toLower();
    return text == QLatin1String("1") || text == QLatin1String("true");
}

// Copies the account's fields of body into record; a field not sent keeps its stored value.
void fillStaff(Call &call, Collection &classes, Json &record, const Json &body, Validator &v, bool creating)
{
    if (creating || json::find(body, "name"))
        record["name"] = qb::ss(textField(body, "name", QStringLiteral("name"), v));
    if (creating || json::find(body, "phone")) {
        const QString phone = textField(body, "phone", QStringLiteral("phone"), v);
        if (!phone.isEmpty() && !QRegularExpression(QStringLiteral("^[0-9]{10}$")).match(phone).hasMatch())
            v.add("phone", QStringLiteral("The phone must be 10 digits."));
        record["phone"] = qb::ss(phone);
    }
    if (creating || json::find(body, "role")) {
        const QString role = json::text(json::find(body, "role")).trimmed();
        // The staff form sends the account's role back with every change, also for an account
        // of another kind that the list shows (a parent): a role kept as it is passes.
        const bool kept = !creating && role == json::text(json::find(record, "role"));
        if (!kept && !kStaffRoles.contains(role))
            v.add("role", QStringLiteral("The selected role is invalid."));
        record["role"] = qb::ss(role);
    }
    if (creating && json::text(json::find(body, "password")).trimmed().isEmpty())
        v.add("password", QStringLiteral("The password field is required."));
    for (const char *key : kStaffTexts) {
        if (const Json *value = json::find(body, key))
            record[key] = value->is_null() ? Json(nullptr) : Json(qb::ss(json::text(value).trimmed()));
    }
    if (const Json *gender = json::find(body, "gender")) {
        const QString g = json::text(gender).trimmed().toLower();
        if (!json::isNone(gender) && !g.isEmpty() && g != QLatin1String("male") && g != QLatin1String("female") && g != QLatin1String("other"))
            v.add("gender", QStringLiteral("The selected gender is invalid."));
        record["gender"] = g.isEmpty() ? Json(nullptr) : Json(qb::ss(g));
    }
    for (const char *key : {"country_id", "state_id", "city_id"}) {
        const Json *value = json::find(body, key);
        if (!value)
            continue;
        const auto id = json::wholeNumber(value);
        if (!json::isNone(value) && !json::text(value).trimmed().isEmpty() && !id)
            v.add(key, QStringLiteral("The %1 must be a whole number.").arg(QString::fromLatin1(key).replace('_', ' ')));
        record[key] = id ? Json(*id) : Json(nullptr);
    }
    for (const char *key : {"can_access_fees", "can_access_payroll"}) {
        if (const Json *value = json::find(body, key))
            record[key] = flagValue(value);
    }
    if (const Json *photo = json::find(body, "profile_photo"); photo && photo->is_string())
        record["profile_photo_url"] = *photo;
    if (json::text(json::find(record, "role")) == QLatin1String("driver") && (creating || json::find(body, "vehicle_number"))
        && json::text(json::find(record, "vehicle_number")).isEmpty())
        v.add("vehicle_number", QStringLiteral("The vehicle number field is required."));
    const Json *classValue = json::find(body, "class_id");
    if (!json::isNone(classValue)) {
        const auto classId = json::wholeNumber(classValue);
        if (!classId || !classes.find(*classId, call.schoolId()))
            v.add("class_id", QStringLiteral("The selected class is invalid."));
        else
            record["class_id"] = *classId;
    }
}

// Makes the saved teacher the class teacher of the class the account names.
void assignClassTeacher(Call &call, Collection &classes, const Json &account)
{
    const auto classId = json::wholeNumber(json::find(account, "class_id"));
    if (!classId || json::text(json::find(account, "role")) != QLatin1String("teacher"))
        return;
    Json *klass = classes.find(*classId, call.schoolId());
    if (!klass)
        return;
    Json changed = *klass;
    changed["teacher_name"] = account["name"];
    changed["teacher_user_id"] = account["id"];
    classes.update(*klass, changed);
}

QString bodyMethod(const Json &body)
{
    return json::text(json::find(body, "_method")).trimmed().toUpper();
}


// ---- Spreadsheet imports ------------------------------------------------------------------
// A row without a name, or whose phone an account already has (or an earlier row of the same
// import), is skipped with its reason; so is a staff row of an unknown role.

QString rowText(const Json &row, const char *key)
{
    return json::text(json::find(row, key)).trimmed();
}

// The reason an import row's account cannot be made with its e-mail and phone, or "".
QString takenReason(Call &call, Collection &accounts, const QString &email, const QString &phone)
{
    QString reason = contactInUse(call.services.store, accounts, email, phone);
    if (!reason.isEmpty())
        reason[0] = reason[0].toLower();
    return reason;
}

Json importRows(Call &call)
{
    const Json body = call.jsonBody();
    const Json *rows = json::find(body, "rows");
    if (!rows || !rows->is_array()) {
        Validator v;
        v.add("rows", QStringLiteral("The rows field must be an array."));
        v.check();
    }
    return *rows;
}

Json importAnswer(int imported, int skipped, Json errors)
{
    return Json{{"imported", imported}, {"skipped", skipped}, {"errors", std::move(errors)}};
}

void registerImportRoutes(ModuleSetup &m, Collection &staff, Collection &students, Collection &classes)
{
    m.route("POST", QStringLiteral("/admin/users/import"), [&staff, &classes](Call &call) {
        requireManager(call);
        const Json rows = importRows(call);
        int imported = 0;
        int skipped = 0;
        Json errors = Json::array();
        const auto skip = [&](size_t index, const QString &reason) {
            ++skipped;
            errors.push_back(qb::ss(QStringLiteral("Row %1: ").arg(index + 1) + reason));
        };
        for (size_t i = 0; i < rows.size(); ++i) {
            const Json &row = rows[i];
            const QString name = rowText(row, "name");
            const QString phone = rowText(row, "phone");
            const QString role = rowText(row, "role").toLower();
            if (name.isEmpty()) {
                skip(i, QStringLiteral("the name is missing."));
                continue;
            }
            if (!kStaffRoles.contains(role)) {
                skip(i, QStringLiteral("the role \"%1\" is not a staff role.").arg(role));
                continue;
            }
            if (role == QLatin1String("admin") && call.hasRole({"receptionist", "office_executive"})) {
                skip(i, QStringLiteral("you are not allowed to create administrator accounts."));
                continue;
            }
            if (const QString taken = takenReason(call, staff, rowText(row, "email"), phone); !taken.isEmpty()) {
                skip(i, taken);
                continue;
            }
            Json account = Json::object();
            account["role"] = qb::ss(role);
            account["name"] = qb::ss(name);
            account["phone"] = qb::ss(phone);
            for (const char *key : kStaffTexts)
                account[key] = qb::ss(rowText(row, key));
            const QString gender = rowText(row, "gender").toLower();
            account["gender"] = gender.isEmpty() ? Json(nullptr) : Json(qb::ss(gender));
            account["can_access_fees"] = flagValue(json::find(row, "can_access_fees"));
            account["can_access_payroll"] = false;
            staff.insert(account, call.schoolId());
            ++imported;
        }
        Q_UNUSED(classes);
        return ok(importAnswer(imported, skipped, std::move(errors)), QStringLiteral("Import finished"));
    });

    m.route("POST", QStringLiteral("/admin/students/import"), [&staff, &students, &classes](Call &call) {
        requireManager(call);
        const Json rows = importRows(call);
        int imported = 0;
        int skipped = 0;
        Json errors = Json::array();
        const auto skip = [&](size_t index, const QString &reason) {
            ++skipped;
            errors.push_back(qb::ss(QStringLiteral("Row %1: ").arg(index + 1) + reason));
        };
        for (size_t i = 0; i < rows.size(); ++i) {
            const Json &row = rows[i];
            const QString name = rowText(row, "name");
            const QString phone = rowText(row, "parent_phone");
            if (name.isEmpty()) {
                skip(i, QStringLiteral("the name is missing."));
                continue;
            }
            // The parent's account is made only with a phone; its e-mail then must be free too.
            if (const QString taken = phone.isEmpty() ? QString() : takenReason(call, staff, rowText(row, "parent_email"), phone);
                !taken.isEmpty()) {
                skip(i, taken);
                continue;
            }
            Json student = Json::object();
            student["name"] = qb::ss(name);
            student["roll_no"] = qb::ss(rowText(row, "roll_number"));
            for (const char *key : kStudentKeys) {
                if (std::string_view(key) == "class_id" || std::string_view(key) == "roll_no")
                    continue;
                if (const Json *value = json::find(row, key); value && value->is_string())
                    student[key] = *value;
            }
            const auto classId = json::wholeNumber(json::find(row, "class_id"));
            const Json *klass = classId ? classes.find(*classId, call.schoolId()) : nullptr;
            if (klass) {
                student["class_id"] = *classId;
                student["class_name"] = json::find(*klass, "class_name") ? (*klass)["class_name"] : (*klass)["name"];
                student["section"] = json::find(*klass, "section") ? (*klass)["section"] : Json("");
            } else {
                student["class_id"] = nullptr;
                student["class_name"] = qb::ss(rowText(row, "class_name"));
                student["section"] = "";
            }
            Json custom = Json::object();
            for (auto it = row.begin(); it != row.end(); ++it) {
                if (QString::fromStdString(it.key()).toLower().startsWith(QLatin1String("cust-")))
                    custom[it.key()] = it.value();
            }
            if (!custom.empty())
                student["custom_attributes"] = custom;
            if (!phone.isEmpty()) {
                Json parent = Json::object();
                parent["role"] = "parent";
                QString parentName = rowText(row, "parent_name");
                if (parentName.isEmpty())
                    parentName = rowText(row, "father_name");
                if (parentName.isEmpty())
                    parentName = rowText(row, "mother_name");
                parent["name"] = qb::ss(parentName.isEmpty() ? QStringLiteral("Parent of ") + name : parentName);
                parent["email"] = qb::ss(rowText(row, "parent_email"));
                parent["phone"] = qb::ss(phone);
                const Json &storedParent = staff.insert(parent, call.schoolId());
                student["parent_user_id"] = storedParent["id"];
            }
            students.insert(student, call.schoolId());
            ++imported;
        }
        return ok(importAnswer(imported, skipped, std::move(errors)), QStringLiteral("Import finished"));
    });
}

} // namespace

QB_SAMPLE_MODULE(admin_users)
{
    Collection &staff = m.collection(QStringLiteral("staff_accounts"));
    Collection &students = m.collection(QStringLiteral("class_students"));
    Collection &classes = m.collection(QStringLiteral("classes"));
    Collection &fields = m.collection(QStringLiteral("custom_fields"));
    Collection &documents = m.collection(QStringLiteral("student_documents"));
    registerImportRoutes(m, staff, students, classes);

    m.route("GET", QStringLiteral("/admin/users"), [&staff](Call &call) {
        const QString role = call.query(QStringLiteral("role")).trimmed();
        // The library desk lends to staff: its people read the staff of a borrowing role (all of
        // them when no role is asked, as the reservation form's staff list does).
        const bool manager = call.hasRole({"admin", "super_admin", "receptionist", "office_executive", "hostel_warden"});
        const bool lending = call.hasRole({"librarian", "library_staff"}) && (role.isEmpty() || kBorrowingRoles.contains(role));
        if (!lending && !manager)
            throw ApiError{403, QStringLiteral("This action is unauthorized.")};
        Json rows = Json::array();
        for (const Json *row : staff.records(call.schoolId())) {
            const QString rowRole = json::text(json::find(*row, "role"));
            if ((role.isEmpty() || rowRole == role) && (manager || kBorrowingRoles.contains(rowRole)))
                rows.push_back(*row);
        }
        return ok(std::move(rows));
    });

    m.route("POST", QStringLiteral("/admin/users"), [&staff, &classes](Call &call) {
        requireManager(call);
        const Json body = call.formOrJsonBody(QStringLiteral("staff"));
        refuseAdminAccount(call, json::text(json::find(body, "role")).trimmed());
        Validator v;
        Json account = Json::object();
        fillStaff(call, classes, account, body, v, true);
        checkContact(call.services.store, staff, json::text(json::find(account, "email")), json::text(json::find(account, "phone")), v);
        v.check();
        const Json &stored = staff.insert(account, call.schoolId());
        assignClassTeacher(call, classes, stored);
        return ok(stored, QStringLiteral("User created successfully"), 201);
    });

    const auto updateStaff = [&staff, &classes](Call &call) {
        requireManager(call);
        const qint64 id = call.idParam(0, QStringLiteral("User"));
        Json *record = staff.find(id, call.schoolId());
        if (!record)
            throw ApiError{404, QStringLiteral("User not found.")};
        const Json body = call.formOrJsonBody(QStringLiteral("staff"));
        if (call.request.method == "POST" && bodyMethod(body) != QLatin1String("PUT") && bodyMethod(body) != QLatin1String("PATCH"))
            throw ApiError{405, QStringLiteral("The POST method is not supported for this route.")};
        refuseAdminAccount(call, json::text(json::find(*record, "role")));
        if (json::find(body, "role"))
            refuseAdminAccount(call, json::text(json::find(body, "role")).trimmed());
        Validator v;
        Json changed = *record;
        fillStaff(call, classes, changed, body, v, false);
        checkContact(call.services.store, staff, json::text(json::find(changed, "email")), json::text(json::find(changed, "phone")), v,
                     "email", "phone", record);
        v.check();
        staff.update(*record, changed);
        assignClassTeacher(call, classes, *record);
        return ok(*record, QStringLiteral("User updated successfully"));
    };
    m.route("PUT", QStringLiteral("/admin/users/{}"), updateStaff);
    m.route("POST", QStringLiteral("/admin/users/{}"), updateStaff);

    m.route("DELETE", QStringLiteral("/admin/users/{}"), [&staff](Call &call) {
        requireManager(call);
        const qint64 id = call.idParam(0, QStringLiteral("User"));
        Json *row = staff.find(id, call.schoolId());
        if (!row)
            throw ApiError{404, QStringLiteral("User not found.")};
        if (id == call.userId())
            throw ApiError{422, QStringLiteral("You cannot delete your own account.")};
        refuseAdminAccount(call, json::text(json::find(*row, "role")));
        staff.remove(id, call.schoolId());
        return ok(nullptr, QStringLiteral("User deleted successfully"));
    });

    m.route("POST", QStringLiteral("/admin/parents"), [&staff, &students, &classes](Call &call) {
        requireStudentStaff(call);
        const Json body = call.formOrJsonBody(QStringLiteral("students"));
        Validator v;
        const QString name = textField(body, "student_name", QStringLiteral("student name"), v);
        const QString parentName = admissionParentName(body, v);
        const QString phone = textField(body, "phone", QStringLiteral("phone"), v);
        if (!phone.isEmpty() && !QRegularExpression(QStringLiteral("^[0-9]{10}$")).match(phone).hasMatch())
            v.add("phone", QStringLiteral("The phone must be 10 digits."));
        Json student = Json::object();
        student["name"] = qb::ss(name);
        student["roll_no"] = json::find(body, "roll_number") ? body["roll_number"] : Json("");
        fillStudent(call, classes, student, body, v);
        checkContact(call.services.store, staff, json::text(json::find(body, "parent_email")), phone, v, "parent_email", "phone");
        v.check();
        Json parent = Json::object();
        parent["role"] = "parent";
        parent["name"] = qb::ss(parentName);
        parent["email"] = json::find(body, "parent_email") ? body["parent_email"] : Json("");
        parent["phone"] = qb::ss(phone);
        const Json &storedParent = staff.insert(parent, call.schoolId());
        student["parent_user_id"] = storedParent["id"];
        const Json &stored = students.insert(student, call.schoolId());
        return ok(Json{{"student_id", stored["id"]}, {"parent_id", storedParent["id"]}},
                  QStringLiteral("Student added successfully"), 201);
    });

    m.route("POST", QStringLiteral("/admin/students"), [&staff, &students, &classes](Call &call) {
        requireStudentStaff(call);
        const Json body = call.formOrJsonBody(QStringLiteral("students"));
        Validator v;
        const QString name = textField(body, "name", QStringLiteral("name"), v);
        const auto parentId = json::wholeNumber(json::find(body, "parent_id"));
        const Json *parent = parentId ? staff.find(*parentId, call.schoolId()) : nullptr;
        if (!parent || json::text(json::find(*parent, "role")) != QLatin1String("parent"))
            v.add("parent_id", QStringLiteral("The selected parent is invalid."));
        Json student = Json::object();
        student["name"] = qb::ss(name);
        fillStudent(call, classes, student, body, v);
        v.check();
        student["parent_user_id"] = *parentId;
        const Json &stored = students.insert(student, call.schoolId());
        return ok(Json{{"student_id", stored["id"]}}, QStringLiteral("Student added successfully"), 201);
    });

    const auto updateStudent = [&staff, &students, &classes](Call &call) {
        requireStudentStaff(call);
        const qint64 id = call.idParam(0, QStringLiteral("Student"));
        Json *record = students.find(id, call.schoolId());
        if (!record)
            throw ApiError{404, QStringLiteral("Student not found.")};
        const Json body = call.formOrJsonBody(QStringLiteral("students"));
        if (call.request.method == "POST" && bodyMethod(body) != QLatin1String("PUT") && bodyMethod(body) != QLatin1String("PATCH"))
            throw ApiError{405, QStringLiteral("The POST method is not supported for this route.")};
        Validator v;
        Json changed = *record;
        if (json::find(body, "name"))
            changed["name"] = qb::ss(textField(body, "name", QStringLiteral("name"), v));
        fillStudent(call, classes, changed, body, v);
        checkStudentParentEdit(call, staff, *record, body, v);
        v.check();
        students.update(*record, changed);
        applyStudentParentEdit(call, staff, *record, body);
        return ok(*record, QStringLiteral("Student updated successfully"));
    };
    m.route("PUT", QStringLiteral("/admin/students/{}"), updateStudent);
    m.route("POST", QStringLiteral("/admin/students/{}"), updateStudent);

    m.route("DELETE", QStringLiteral("/admin/students/{}"), [&students](Call &call) {
        requireStudentStaff(call);
        const qint64 id = call.idParam(0, QStringLiteral("Student"));
        if (!students.remove(id, call.schoolId()))
            throw ApiError{404, QStringLiteral("Student not found.")};
        return ok(nullptr, QStringLiteral("Student deleted successfully"));
    });

    m.route("GET", QStringLiteral("/school/custom-fields"), [&fields](Call &call) {
        Json rows = Json::array();
        for (const Json *row : fields.records(call.schoolId()))
            rows.push_back(*row);
        return ok(std::move(rows));
    });

    m.route("GET", QStringLiteral("/school/social-categories"), [](Call &) {
        return ok(Json::array({"General", "OBC", "SC", "ST", "EWS"}));
    });

    m.route("POST", QStringLiteral("/students/{}/documents"), [&students, &documents](Call &call) {
        // The profile sheet offers "Add Document" to teachers as well, as its delete allows them.
        if (!call.hasRole({"admin", "super_admin", "receptionist", "office_executive", "teacher"}))
            throw ApiError{403, QStringLiteral("This action is unauthorized.")};
        const qint64 id = call.idParam(0, QStringLiteral("Student"));
        if (!students.find(id, call.schoolId()))
            throw ApiError{404, QStringLiteral("Student not found.")};
        const Json body = call.formOrJsonBody(QStringLiteral("student-documents"));
        Validator v;
        const QString title = textField(body, "title", QStringLiteral("title"), v);
        // A document drawn by the app (a certificate, an ID card): its render payload, no file.
        if (const Json *payload = json::find(body, "render_payload"); payload && payload->is_object()) {
            const QString type = json::text(json::find(body, "document_type")).trimmed();
            if (type != u"certificate" && type != u"id_card")
                v.add("document_type", QStringLiteral("The selected document type is invalid."));
            v.check();
            Json document{{"student_id", id}, {"title", qb::ss(title)}, {"document_type", qb::ss(type)},
                          {"render_payload", *payload}};
            const Json &stored = documents.insert(document, call.schoolId());
            return ok(stored, QStringLiteral("Document published successfully"), 201);
        }
        const QString url = json::text(json::find(body, "file"));
        if (url.isEmpty())
            v.add("file", QStringLiteral("The file field is required."));
        v.check();
        Json document{{"student_id", id}, {"title", qb::ss(title)}, {"file_url", qb::ss(url)}};
        const Json &stored = documents.insert(document, call.schoolId());
        return ok(stored, QStringLiteral("Document uploaded successfully"), 201);
    });
}
