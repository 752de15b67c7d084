#include "workspace/feature_registers.h"

namespace qb::registers {

namespace {

// The value's text, or fallback when the key is absent or null.
QString trimmedText(const Json &item, const char *key)
{
    return json::textOf(item, {key}).trimmed();
}

FeatureField field(const char *key, const char *label)
{
    FeatureField f;
    f.key = QString::fromUtf8(key);
    f.label = QString::fromUtf8(label);
    return f;
}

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

FeatureScreenConfig leaveBase()
{
    FeatureScreenConfig c;
    c.fields = leaveFields();
    c.subtitleOf = &leaveSubtitle;
    c.statusOf = &leaveStatus;
    return c;
}

} // namespace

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
    return classParts.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, classParts.join(QStringLiteral(" - ")));
}

QString leaveSubtitle(const Json &item)
{
    const QString from = trimmedText(item, "from_date");
    const QString to = trimmedText(item, "to_date");
    QString period;
    if (!from.isEmpty() && !to.isEmpty() && from != to)
        period = QStringLiteral("%1 to %2").arg(from, to);
    else
        period = from.isEmpty() ? to : from;
    const QString reason = trimmedText(item, "reason");
    if (!period.isEmpty() && !reason.isEmpty())
        return period + QStringLiteral(" \u2022 ") + reason;
    return period.isEmpty() ? reason : period;
}

std::optional<QString> leaveStatus(const Json &item)
{
    return json::textOf(item, {"status"}, QStringLiteral("pending"));
}

QString gatepassTitle(const Json &item)
{
    return json::textOf(item, {"pickup_person"}, QStringLiteral("Gatepass Request"));
}

QString gatepassSubtitle(const Json &item)
{
    return json::textOf(item, {"reason"});
}

QString circularTitle(const Json &item)
{
    return json::textOf(item, {"title"}, QStringLiteral("Circular"));
}

QString circularSubtitle(const Json &item)
{
    return json::textOf(item, {"description"});
}

std::optional<QString> circularStatus(const Json &item)
{
    return json::textOf(item, {"published_at"});
}

QString feedbackTitle(const Json &item)
{
    return json::textOf(item, {"subject"}, QStringLiteral("Feedback"));
}

QString feedbackSubtitle(const Json &item)
{
    return json::textOf(item, {"message"});
}

std::optional<QString> feedbackStatus(const Json &item)
{
    return json::textOf(item, {"admin_reply"}).isEmpty() ? QStringLiteral("Open") : QStringLiteral("Replied");
}

FeatureScreenConfig teacherLeave()
{
    FeatureScreenConfig c = leaveBase();
    c.title = QStringLiteral("Teacher Leave Request");
    c.icon = kTeacherLeaveIcon;
    c.listPath = c.createPath = QStringLiteral("/leave-requests/staff");
    c.reviewPath = c.listPath;
    c.createRoles = {UserRole::teacher};
    c.reviewRoles = RoleSet{UserRole::admin, UserRole::receptionist};
    c.emptyMessage = QStringLiteral("Teacher leave requests will appear here after they are submitted.");
    c.titleOf = &teacherLeaveTitle;
    return c;
}

FeatureScreenConfig studentLeave(bool inTabs)
{
    FeatureScreenConfig c = leaveBase();
    c.title = QStringLiteral("Student Leave Request");
    c.icon = kStudentLeaveIcon;
    c.listPath = c.createPath = QStringLiteral("/leave-requests");
    c.reviewPath = c.listPath;
    c.createRoles = {UserRole::parent};
    if (inTabs)
        c.reviewRoles = RoleSet{UserRole::teacher, UserRole::admin, UserRole::receptionist};
    c.emptyMessage =
        QStringLiteral("Parents can submit student leave requests; class teachers can review pending requests.");
    c.titleOf = &studentLeaveTitle;
    return c;
}

FeatureScreenConfig gatepass()
{
    FeatureScreenConfig c;
    c.title = QStringLiteral("Gatepass");
    c.icon = kGatepassIcon;
    c.listPath = c.createPath = QStringLiteral("/gatepasses");
    c.reviewPath = c.listPath;
    c.createRoles = {UserRole::parent,          UserRole::admin,   UserRole::receptionist,
                     UserRole::officeExecutive, UserRole::teacher, UserRole::superAdmin};
    c.reviewRoles = RoleSet{UserRole::admin, UserRole::receptionist, UserRole::officeExecutive, UserRole::superAdmin};
    c.emptyMessage = QStringLiteral("Parents can request early pickup gatepasses from the plus button.");
    c.titleOf = &gatepassTitle;
    c.subtitleOf = &gatepassSubtitle;
    c.statusOf = &leaveStatus;

    FeatureField classField = required(field("class_id", "Class / Section"));
    classField.classPicker = true;
    FeatureField student = required(field("student_id", "Student"));
    student.studentPicker = true;
    FeatureField relation = required(field("relation", "Relation"));
    relation.relationChoice = true;
    FeatureField other = field("relation_other", "Other Relation");
    other.otherWhenRelation = true;
    FeatureField phone = required(field("pickup_person_phone", "Pickup Person Number"));
    phone.keyboardType = KeyboardKind::phone;
    c.fields = {classField, student, relation, other, required(field("pickup_person", "Pickup Person Name")), phone,
                lines(required(field("reason", "Reason")), 4)};
    return c;
}

FeatureScreenConfig circulars()
{
    FeatureScreenConfig c;
    c.title = QStringLiteral("Circulars");
    c.icon = kCircularsIcon;
    c.listPath = c.createPath = QStringLiteral("/circulars");
    c.updatePath = c.deletePath = c.listPath;
    c.createRoles = {UserRole::teacher, UserRole::admin, UserRole::receptionist, UserRole::officeExecutive,
                     UserRole::librarian};
    c.emptyMessage = QStringLiteral("Official notices and PDF links will appear here after staff publishes them.");
    c.titleOf = &circularTitle;
    c.subtitleOf = &circularSubtitle;
    c.statusOf = &circularStatus;
    c.fields = {required(field("title", "Title")), lines(field("description", "Description"), 3),
                field("file_url", "Attachment")};
    return c;
}

FeatureScreenConfig feedback()
{
    FeatureScreenConfig c;
    c.title = QStringLiteral("Feedback");
    c.icon = kFeedbackIcon;
    c.listPath = c.createPath = QStringLiteral("/feedback");
    c.replyPath = c.listPath;
    c.createRoles = {UserRole::parent, UserRole::teacher, UserRole::admin, UserRole::receptionist};
    c.emptyMessage = QStringLiteral("Messages sent to school administration will appear here.");
    c.titleOf = &feedbackTitle;
    c.subtitleOf = &feedbackSubtitle;
    c.statusOf = &feedbackStatus;
    c.fields = {required(field("subject", "Subject")), lines(required(field("message", "Message")), 4)};
    return c;
}

} // namespace qb::registers
