#pragma once
// The configuration record of the module workspace. One generic screen, ModuleFeatureScreen,
// lists the records of one backend collection; each register built on it (leave requests, gate
// passes, circulars, feedback, and the registers of school set-up, the library and the hostel)
// is nothing but a FeatureScreenConfig: its title, backend paths, form fields, who may do what,
// how an item is titled and which optional parts of the screen appear.
//
// Both records are immutable values. The item functions (titleOf, subtitleOf, statusOf) run for
// every shown item on every rebuild, so they must be cheap and free of side effects.

#include "core/json.h"
#include "services/session_records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>

namespace qb {

// The keyboard a text field asks for.
enum class KeyboardKind { text, phone, number, email };

// One field of the register's form. At most one kind flag (date … targetType) is set; a field
// with none of them is a plain text field, unless its key ends in "file_url" (the attachment
// picker).
struct FeatureField
{
    QString key;
    QString label;
    int maxLines = 1;
    KeyboardKind keyboardType = KeyboardKind::text;
    std::optional<QString> defaultValue;
    bool required = false;
    bool date = false;
    bool classPicker = false;
    bool subjectPicker = false;
    bool studentPicker = false;
    bool staffPicker = false;
    bool bookPicker = false;
    bool roomPicker = false;
    bool relationChoice = false;
    bool otherWhenRelation = false;
    bool targetType = false;

    // The attachment picker: a key that ends in "file_url".
    bool isAttachment() const { return key.endsWith(QLatin1String("file_url")); }
};

// A set of roles.
class RoleSet
{
public:
    RoleSet() = default;
    RoleSet(std::initializer_list<UserRole> roles) : m_roles(roles) {}

    bool contains(UserRole role) const { return m_roles.contains(role); }
    bool isEmpty() const { return m_roles.isEmpty(); }
    const QList<UserRole> &roles() const { return m_roles; }

    // Teacher, admin, receptionist and super admin: who deletes and reviews when a register
    // names nobody.
    static RoleSet managers();

private:
    QList<UserRole> m_roles;
};

using ItemText = std::function<QString(const Json &item)>;
using ItemStatus = std::function<std::optional<QString>(const Json &item)>;
// Extra app-bar controls: given the bar they go in and the workspace's reload action (which shows
// the first page again and reloads the list), the controls to add after "Refresh".
using ExtraActions = std::function<QList<QWidget *>(QWidget *bar, std::function<void()> reload)>;

struct FeatureScreenConfig
{
    QString title;
    char32_t icon = 0;               // a code point of the icon table
    QString listPath;
    QString createPath;
    std::optional<QString> updatePath;
    std::optional<QString> deletePath;
    std::optional<QString> reviewPath;
    std::optional<QString> replyPath;
    QList<FeatureField> fields;
    RoleSet createRoles;
    std::optional<RoleSet> deleteRoles; // none: RoleSet::managers()
    std::optional<RoleSet> reviewRoles; // none: RoleSet::managers()
    QString emptyMessage;
    ItemText titleOf;
    ItemText subtitleOf;
    ItemStatus statusOf;             // may be empty: no chip
    bool classTargeted = false;
    bool subjectTargeted = false;
    bool bulkSelect = false;
    bool searchBar = false;
    QString searchHint = QStringLiteral("Search");
    QStringList searchKeys;          // empty: every value of the item
    ExtraActions extraActions;       // may be empty
    QString objectName;              // the screen's; "moduleFeatureScreen" when empty
};

// What the title switches on: tested on the title in lower case.
namespace featureSwitch {
// Every tile is a feedback card (wins over the gate-pass summary and review buttons).
bool feedback(const FeatureScreenConfig &config);
// Approving asks for the parent's code; tiles show the gate-pass summary.
bool gatepass(const FeatureScreenConfig &config);
} // namespace featureSwitch

// An item's id: its "id" turned into text, or the empty text when it has none.
QString featureItemId(const Json &item);

// The item's "status", in lower case, is exactly "pending".
bool isPendingItem(const Json &item);

// The status text a tile shows: the configuration's statusOf, or none when it has no such
// function, gives none or gives an empty text.
std::optional<QString> featureStatusText(const FeatureScreenConfig &config, const Json &item);

// The rights of the signed-in user's role (none: no user, so no right). The per-item rights also
// require an id: an item without one can be neither changed nor addressed.
namespace featureRights {
bool canCreate(const FeatureScreenConfig &config, std::optional<UserRole> role);
bool canEdit(const FeatureScreenConfig &config, std::optional<UserRole> role);
bool canDeleteRole(const FeatureScreenConfig &config, std::optional<UserRole> role);
bool canReviewRole(const FeatureScreenConfig &config, std::optional<UserRole> role);
bool canReply(const FeatureScreenConfig &config, std::optional<UserRole> role);
// "Select", long press and check boxes: bulk selection is on and the role may delete.
bool canBulkSelect(const FeatureScreenConfig &config, std::optional<UserRole> role);

// For one item.
bool mayEditItem(const FeatureScreenConfig &config, std::optional<UserRole> role, const Json &item);
bool mayDeleteItem(const FeatureScreenConfig &config, std::optional<UserRole> role, const Json &item);
bool mayReplyItem(const FeatureScreenConfig &config, std::optional<UserRole> role, const Json &item);
// "Approve" and "Reject" on this item: review right, a pending item with an id, and not a
// feedback register (whose cards have no review buttons).
bool mayReviewItem(const FeatureScreenConfig &config, std::optional<UserRole> role, const Json &item);
// The approval code of a gate pass belongs to the parent who asked for the pass, who shows it
// at the reception: a parent, and, when the pass names its student, a parent of that student.
// Staff never see it (a reviewer who could read it would need no parent to approve).
bool seesApprovalCode(const std::optional<AppUser> &user, const Json &item);
} // namespace featureRights

} // namespace qb
