#include "workspace/feature_config.h"

namespace qb {

RoleSet RoleSet::managers()
{
    return {UserRole::teacher, UserRole::admin, UserRole::receptionist, UserRole::superAdmin};
}

namespace featureSwitch {

// The register's title decides these two behaviours, and that is the intended rule, not a
// missing flag: any register whose title holds the word, in any letter case, is a feedback or a
// gate-pass register ("Feedback", the hostel's "Mess Feedback", "Gatepass"), and none other is,
// so a new register gets the behaviour by its name alone and a register named otherwise never
// asks for a code or loses its review buttons. A title holding both words shows feedback cards:
// where the two behaviours meet, feedback wins. Keep it a test on the lower-cased title: an
// exact match or a field of the configuration would take the behaviour away from the registers
// named this way.
bool feedback(const FeatureScreenConfig &config)
{
    return config.title.toLower().contains(QLatin1String("feedback"));
}

bool gatepass(const FeatureScreenConfig &config)
{
    return config.title.toLower().contains(QLatin1String("gatepass"));
}

} // namespace featureSwitch

QString featureItemId(const Json &item)
{
    const Json *id = json::find(item, "id");
    return json::isNone(id) ? QString() : json::text(id);
}

bool isPendingItem(const Json &item)
{
    const Json *status = json::find(item, "status");
    return !json::isNone(status) && json::text(status).toLower() == QLatin1String("pending");
}

std::optional<QString> featureStatusText(const FeatureScreenConfig &config, const Json &item)
{
    if (!config.statusOf)
        return std::nullopt;
    std::optional<QString> status = config.statusOf(item);
    if (!status || status->isEmpty())
        return std::nullopt;
    return status;
}

namespace featureRights {

namespace {

bool hasPath(const std::optional<QString> &path)
{
    return path.has_value();
}

} // namespace

bool canCreate(const FeatureScreenConfig &config, std::optional<UserRole> role)
{
    return role && config.createRoles.contains(*role);
}

bool canEdit(const FeatureScreenConfig &config, std::optional<UserRole> role)
{
    return hasPath(config.updatePath) && canCreate(config, role);
}

bool canDeleteRole(const FeatureScreenConfig &config, std::optional<UserRole> role)
{
    return role && hasPath(config.deletePath) && config.deleteRoles.value_or(RoleSet::managers()).contains(*role);
}

bool canReviewRole(const FeatureScreenConfig &config, std::optional<UserRole> role)
{
    return role && hasPath(config.reviewPath) && config.reviewRoles.value_or(RoleSet::managers()).contains(*role);
}

bool canReply(const FeatureScreenConfig &config, std::optional<UserRole> role)
{
    // Fixed: no configuration field widens or narrows who replies.
    static const RoleSet repliers{UserRole::admin, UserRole::receptionist, UserRole::superAdmin};
    return role && hasPath(config.replyPath) && repliers.contains(*role);
}

bool canBulkSelect(const FeatureScreenConfig &config, std::optional<UserRole> role)
{
    return config.bulkSelect && canDeleteRole(config, role);
}

bool mayEditItem(const FeatureScreenConfig &config, std::optional<UserRole> role, const Json &item)
{
    return canEdit(config, role) && !featureItemId(item).isEmpty();
}

bool mayDeleteItem(const FeatureScreenConfig &config, std::optional<UserRole> role, const Json &item)
{
    return canDeleteRole(config, role) && !featureItemId(item).isEmpty();
}

bool mayReplyItem(const FeatureScreenConfig &config, std::optional<UserRole> role, const Json &item)
{
    return canReply(config, role) && !featureItemId(item).isEmpty();
}

bool mayReviewItem(const FeatureScreenConfig &config, std::optional<UserRole> role, const Json &item)
{
    return canReviewRole(config, role) && !featureSwitch::feedback(config) && isPendingItem(item)
        && !featureItemId(item).isEmpty();
}

bool seesApprovalCode(const std::optional<AppUser> &user, const Json &item)
{
    if (!user || user->role != UserRole::parent)
        return false;
    const Json *student = json::find(item, "student_id");
    if (json::isNone(student))
        return true;
    const QString studentId = json::text(student).trimmed();
    for (const Student &own : user->students) {
        if (own.id == studentId)
            return true;
    }
    return false;
}

} // namespace featureRights

} // namespace qb
