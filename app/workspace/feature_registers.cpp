/*
 * Describes registers of requests and notices as FeatureScreenConfig values: form fields, roles,
 * texts and the functions that read an item. Small helpers build the fields by value, a designated
 * initializer gathers them into a configuration, and onCollection then adds the backend paths. The
 * item functions work on the Json of one item and keep no state, so they can be held as plain
 * pointers and called in any order. Both leave registers share their fields, subtitle and status,
 * and gate passes share the status too.
 */
#include "workspace/feature_registers.h"

#include "workspace/feature_parts.h"

namespace qb::registers {

namespace {

// The value's text, or fallback when the key is absent or null.
QString trimmedText(const Json &item, const char *key)
{
    // Trimming makes a value of spaces count as empty, so the titles and subtitles below treat it
    // like a missing one.
    return json::textOf(item, {key}).trimmed();
}

FeatureField field(const char *key, const char *label)
{
    FeatureField f;
    f.key = QString::fromUtf8(key);
    f.label = QString::fromUtf8(label);
    return f;
}

// Takes and returns the field by value so that calls can be nested inside an initializer list, as
// in lines(required(field("reason", "Reason")), 4).
FeatureField required(FeatureField f)
{
    f.required = true;
    return f;
}

FeatureField lines(FeatureField f, int count)
{
    f.maxLines = count;
    return f;
}

} // namespace

// The keys set here are the ones leaveSubtitle reads back from an item, so a renamed key has to
// change in both places.
QList<FeatureField> leaveFields()
{
    FeatureField from = required(field("from_date", "From Date"));
    from.date = true;
    FeatureField to = required(field("to_date", "To Date"));
    to.date = true;
    return {from, to, lines(required(field("reason", "Reason")), 4)};
}

QString teacherLeaveTitle(const Json &item)
{
    const QString name = trimmedText(item, "teacher_name");
    return name.isEmpty() ? QStringLiteral("Teacher Leave Request") : name + QStringLiteral(" (Teacher)");
}

// Name "Asha", class "5" and section "B" give "Asha (5 - B)"; without a section it is "Asha (5)",
// and without either the name stands alone. The class is left out when there is no name.
QString studentLeaveTitle(const Json &item)
{
    const QString name = trimmedText(item, "student_name");
    if (name.isEmpty())
        return QStringLiteral("Student Leave Request");
    QStringList classParts;
    for (const char *key : {"class_name", "section"}) {
        const QString part = trimmedText(item, key);
        if (!part.isEmpty())
            classParts << part;
    }
    // Both values go in through one arg call, so a "%2" inside a name is not taken for a
    // placeholder.
    return classParts.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, classParts.join(QStringLiteral(" - ")));
}

QString leaveSubtitle(const Json &item)
{
    const QString from = trimmedText(item, "from_date");
    const QString to = trimmedText(item, "to_date");
    QString period;
    // Two different dates make a range; a one-day leave, or an item with just one of the dates,
    // shows a single date.
    if (!from.isEmpty() && !to.isEmpty() && from != to)
        period = QStringLiteral("%1 to %2").arg(from, to);
    else
        period = from.isEmpty() ? to : from;
    const QString reason = trimmedText(item, "reason");
    if (!period.isEmpty() && !reason.isEmpty())
        return period + QStringLiteral(" \u2022 ") + reason;
    return period.isEmpty() ? reason : period;
}

// The result holds a value for every item, so the registers that use it never report a missing
// status.
std::optional<QString> leaveStatus(const Json &item)
{
    return json::textOf(item, {"status"}, QStringLiteral("pending"));
}

FeatureScreenConfig teacherLeave()
{
    // The designated initializers must stay in the order in which FeatureScreenConfig declares its
    // members, or the code does not compile.
    return onCollection(QStringLiteral("/leave-requests/staff"), {.review = true}, {
        .title = QStringLiteral("Teacher Leave Request"),
        .icon = kTeacherLeaveIcon,
        .fields = leaveFields(),
        .createRoles = {UserRole::teacher},
        .reviewRoles = RoleSet{UserRole::admin, UserRole::receptionist},
        .emptyMessage = QStringLiteral("Teacher leave requests will appear here after they are submitted."),
        .titleOf = &teacherLeaveTitle,
        .subtitleOf = &leaveSubtitle,
        .statusOf = &leaveStatus,
    });
}

// Differs from teacherLeave in its path, title function and roles. Wrapping the RoleSet in
// std::optional gives both arms of the reviewRoles choice one type, with nullopt as the case that
// names no reviewers.
FeatureScreenConfig studentLeave(bool inTabs)
{
    return onCollection(QStringLiteral("/leave-requests"), {.review = true}, {
        .title = QStringLiteral("Student Leave Request"),
        .icon = kStudentLeaveIcon,
        .fields = leaveFields(),
        .createRoles = {UserRole::parent},
        .reviewRoles = inTabs ? std::optional(RoleSet{UserRole::teacher, UserRole::admin, UserRole::receptionist}) : std::nullopt,
        .emptyMessage = QStringLiteral("Parents can submit student leave requests; class teachers can review pending requests."),
        .titleOf = &studentLeaveTitle,
        .subtitleOf = &leaveSubtitle,
        .statusOf = &leaveStatus,
    });
}

FeatureScreenConfig gatepass()
{
    FeatureField classField = required(field("class_id", "Class / Section"));
    classField.classPicker = true;
    FeatureField student = required(field("student_id", "Student"));
    student.studentPicker = true;
    FeatureField relation = required(field("relation", "Relation"));
    relation.relationChoice = true;
    FeatureField other = field("relation_other", "Other Relation");
    // This field is not required by itself, unlike the relation field it goes with; the flag ties
    // it to that choice.
    other.otherWhenRelation = true;
    FeatureField phone = required(field("pickup_person_phone", "Pickup Person Number"));
    phone.keyboardType = KeyboardKind::phone;

    return onCollection(QStringLiteral("/gatepasses"), {.review = true}, {
        .title = QStringLiteral("Gatepass"),
        .icon = kGatepassIcon,
        .fields = {classField, student, relation, other, required(field("pickup_person", "Pickup Person Name")), phone,
                   lines(required(field("reason", "Reason")), 4)},
        .createRoles = {UserRole::parent, UserRole::admin, UserRole::receptionist, UserRole::officeExecutive, UserRole::teacher,
                        UserRole::superAdmin},
        .reviewRoles = RoleSet{UserRole::admin, UserRole::receptionist, UserRole::officeExecutive, UserRole::superAdmin},
        .emptyMessage = QStringLiteral("Parents can request early pickup gatepasses from the plus button."),
        .titleOf = firstText({"pickup_person"}, QStringLiteral("Gatepass Request")),
        .subtitleOf = firstText({"reason"}),
        .statusOf = &leaveStatus,
        .objectName = QStringLiteral("gatepassScreen"),
    });
}

// Sets no reviewRoles and turns on the update and remove paths in place of review, so a published
// circular is edited or deleted, not approved.
FeatureScreenConfig circulars()
{
    return onCollection(QStringLiteral("/circulars"), {.update = true, .remove = true}, {
        .title = QStringLiteral("Circulars"),
        .icon = kCircularsIcon,
        .fields = {required(field("title", "Title")), lines(field("description", "Description"), 3), field("file_url", "Attachment")},
        .createRoles = {UserRole::teacher, UserRole::admin, UserRole::receptionist, UserRole::officeExecutive,
                        UserRole::librarian},
        .emptyMessage = QStringLiteral("Official notices and PDF links will appear here after staff publishes them."),
        .titleOf = firstText({"title"}, QStringLiteral("Circular")),
        .subtitleOf = firstText({"description"}),
        // The publication stamp; none (no chip) when there is none.
        .statusOf = firstStatus({"published_at"}),
        .objectName = QStringLiteral("circularsScreen"),
    });
}

FeatureScreenConfig feedback()
{
    return onCollection(QStringLiteral("/feedback"), {.reply = true}, {
        .title = QStringLiteral("Feedback"),
        .icon = kFeedbackIcon,
        .fields = {required(field("subject", "Subject")), lines(required(field("message", "Message")), 4)},
        .createRoles = {UserRole::parent, UserRole::teacher, UserRole::admin, UserRole::receptionist},
        .emptyMessage = QStringLiteral("Messages sent to school administration will appear here."),
        .titleOf = firstText({"subject"}, QStringLiteral("Feedback")),
        .subtitleOf = firstText({"message"}),
        .statusOf = [](const Json &item) -> std::optional<QString> {
            // The state is derived from the reply, as no status key is read: an item turns from
            // "Open" to "Replied" once admin_reply has text, the key that replyBody in
            // feature_requests.cpp fills.
            return json::textOf(item, {"admin_reply"}).isEmpty() ? QStringLiteral("Open") : QStringLiteral("Replied");
        },
        .objectName = QStringLiteral("feedbackScreen"),
    });
}

} // namespace qb::registers
