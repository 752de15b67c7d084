/*
 * Sets up the shared student form for the school's users screen. openSchoolStudentForm() loads the
 * lists the form needs, turns the parent accounts into choices and opens the form with the role
 * from schoolStudentFormRole(). That role supplies the wording, the class field and
 * schoolStudentBody(), which turns the entered values into the request. The class field works on
 * the classes loaded beforehand, so they have to be there before the role is built.
 */
#include "screens/administration/student_form_sheet.h"

#include "context/auth_provider.h"
#include "screens/administration/admin_users_rules.h"
#include "screens/administration/admin_users_screen.h"
#include "screens/administration/class_section_picker.h"
#include "services/school_api_service.h"
#include "widgets/account_form_parts.h"
#include "widgets/action_card_view.h"
#include "widgets/field_checks.h"
#include "widgets/list_top.h"
#include "widgets/student_form.h"

#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace qb {

namespace {

// The class picked level first, then section, among the classes loaded before the form opened;
// a starting class that is not among them starts empty.
class SectionClassField : public StudentClassField
{
public:
    SectionClassField(const std::vector<Json> &classes, std::optional<qint64> start, QWidget *parent) : StudentClassField(parent)
    {
        if (start) {
            // An id counts as known only when it is above zero and equals a loaded class. With
            // classes 3 and 5, a start of 7 leaves the field empty, so the user has to choose
            // again.
            const bool known = std::any_of(classes.begin(), classes.end(),
                                           [&](const Json &c) { return safeClassId(c) > 0 && safeClassId(c) == *start; });
            if (known)
                m_classId = start;
        }
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        // The picker reports each choice through the callback, and classId() returns what was
        // stored last.
        m_picker = new ClassSectionPicker(QStringLiteral("Class"), QStringLiteral("Select class, then section"), classes, m_classId,
                                          [this](qint64 id) { m_classId = id; }, true, this);
        column->addWidget(m_picker);
    }

    std::optional<qint64> classId() const override { return m_classId; }
    void addCheck(FieldChecks *checks) override
    {
        // No failure becomes an empty text, which the checks take as passed.
        checks->add(m_picker->field(), m_picker->messageLabel(), [this] { return m_picker->failure().value_or(QString()); },
                    m_picker->caption());
    }

private:
    ClassSectionPicker *m_picker = nullptr;
    std::optional<qint64> m_classId;
};

} // namespace

StudentFormRole schoolStudentFormRole(std::vector<Json> classes)
{
    StudentFormRole role;
    role.gender = true;
    role.nationalId = true;
    role.socialCategory = true;
    role.address = true;
    role.customFields = true;
    role.relation = true;
    role.nameRequired = QStringLiteral("Name is required");
    role.birthRequired = QStringLiteral("Date of birth is required");
    role.parentHeading = QStringLiteral("Parent / Guardian details");
    role.parentLine = QStringLiteral("Link an existing account or create a new one.");
    role.emailCaption = QStringLiteral("Parent Email (optional)");
    role.passwordCaption = QStringLiteral("Password");
    role.createText = QStringLiteral("Create Student");
    // The function owns the class list, as the form may ask for the field after this call has
    // returned. The starting class comes from the row; a new student has none.
    role.classField = [classes = std::move(classes)](QWidget *parent, const std::optional<Json> &row) -> StudentClassField * {
        return new SectionClassField(classes, rowWholeNumber(row, "class_id"), parent);
    };
    role.body = &schoolStudentBody;
    return role;
}

Json schoolStudentBody(const StudentFormValues &v)
{
    const auto text = [](const QString &t) { return ss(trimText(t)); };
    Json body = Json::object();
    body["class_id"] = idValue(v.classId);
    body["name"] = text(v.name);
    body["roll_no"] = text(v.roll);
    body["date_of_birth"] = text(v.dateOfBirth);
    body["admission_number"] = text(v.admission);
    // The one number entered goes out under both keys, so a change to either line has to keep them
    // equal.
    body["aadhaar_number"] = text(v.idNumber);
    body["national_id_number"] = text(v.idNumber);
    body["national_id_name"] = text(v.idName);
    body["national_id_validation_status"] = v.idStatus;
    body["pen_number"] = text(v.penNumber);
    body["social_category"] = v.socialCategory;
    body["gender"] = v.gender;
    body["address"] = text(v.address);
    body["country_id"] = idValue(v.countryId);
    body["state_id"] = idValue(v.stateId);
    body["city_id"] = idValue(v.cityId);
    // A new student always sends the relation; an edit sends it just when the form asks for it.
    if (!v.edit || v.sendRelation)
        body["guardian_type"] = ss(v.relation);
    // The parent is set on creation alone. Linking an existing account sends parent_id; otherwise
    // the father's name also serves as the name of the new parent account.
    if (!v.edit) {
        if (v.existingParent)
            body["parent_id"] = idValue(v.parentId);
        else
            body["parent_name"] = text(v.father);
    }
    body["father_name"] = text(v.father);
    body["mother_name"] = text(v.mother);
    // Contact data and password belong to a parent account being created. For a linked parent, or
    // on an edit, these keys are left out, and a blank password is left out as well.
    if (!v.edit && !v.existingParent) {
        body["parent_email"] = text(v.email);
        body["parent_phone"] = text(v.phone);
        if (!trimText(v.password).isEmpty())
            body["password"] = text(v.password);
    }
    if (!v.customValues.empty())
        body["custom_attributes"] = dumpJson(v.customValues);
    return body;
}

QCoro::Task<> openSchoolStudentForm(AdminUsersScreen *screen, AuthProvider *auth, std::shared_ptr<SchoolApiService> api,
                                    std::optional<Json> row)
{
    const QString token = auth->accessToken().value_or(QString());
    if (token.isEmpty())
        co_return;
    QPointer<AdminUsersScreen> alive(screen);
    const bool create = !row.has_value();

    // The four lists load together; when one fails, all stay empty and the failure's text shows.
    auto classesTask = api->getClasses(token);
    // Parents are loaded for a new student only, since an edit sends no parent.
    std::optional<QCoro::Task<JsonList>> parentsTask;
    if (create)
        parentsTask.emplace(api->getAdminUsers(token, QStringLiteral("parent")));
    // The tasks start when they are created, so creating them all before the first wait lets the
    // requests run side by side.
    auto fieldsTask = api->getSchoolCustomFields(token);
    auto categoriesTask = api->getSocialCategories(token);
    std::vector<Json> classes;
    std::vector<Json> parents;
    StudentFormTarget target;
    std::exception_ptr failure;
    // Keeps the first failure in the order of the waits below, not in order of time. It must be
    // called inside a catch block, where the current exception is still available.
    const auto keep = [&failure] {
        if (!failure)
            failure = std::current_exception();
    };
    // Each task has its own try block, so one failure does not skip the waits for the others.
    try {
        classes = co_await std::move(classesTask);
    } catch (...) {
        keep();
    }
    if (parentsTask) {
        try {
            parents = co_await std::move(*parentsTask);
        } catch (...) {
            keep();
        }
    }
    try {
        target.customFields = co_await std::move(fieldsTask);
    } catch (...) {
        keep();
    }
    try {
        target.socialCategories = co_await std::move(categoriesTask);
    } catch (...) {
        keep();
    }
    if (failure) {
        classes.clear();
        parents.clear();
        target.customFields.clear();
        target.socialCategories.clear();
        target.failure = saveFailureText(failure);
    }
    // The users screen may have gone while the lists were loading; then no form opens.
    if (!alive)
        co_return;

    // The parent accounts offered: one entry per id, the first row of each id, in the order received.
    // A big school has thousands of them: the ids seen are looked up, not searched for.
    QSet<qint64> seen;
    for (const auto &entry : std::as_const(target.parents))
        seen.insert(entry.second);
    for (const Json &p : parents) {
        // Ids of zero or less are skipped. Rows with the ids 4, 9, 4 and 0 give two entries, for 4
        // and 9.
        const qint64 id = safeClassId(p);
        if (id > 0 && !seen.contains(id)) {
            seen.insert(id);
            target.parents.append({json::textOf(p, {"name"}, QStringLiteral("Parent")) + QStringLiteral(" • ") + json::textOf(p, {"phone"}), id});
        }
    }
    const std::optional<AppUser> &user = auth->user();
    target.countryId = user ? user->schoolCountryId : std::nullopt;
    target.stateId = user ? user->schoolStateId : std::nullopt;
    target.cityId = user ? user->schoolCityId : std::nullopt;
    target.api = std::move(api);
    target.token = token;
    target.screen = screen;
    // The form calls this later, so the screen is captured as a guarded pointer. Whether a student
    // was added is worked out now, because the row is moved away below.
    target.reload = [alive, added = !row.has_value()] {
        if (!alive)
            return;
        // A new student stands at the list's top: the list shows them when it comes back.
        if (added)
            showTopAtNextReload(alive->list());
        // The reload comes after the request to show the top, which applies to the next reload.
        alive->reload();
    };
    co_await StudentForm::open(schoolStudentFormRole(std::move(classes)), std::move(target), std::move(row));
}

} // namespace qb
