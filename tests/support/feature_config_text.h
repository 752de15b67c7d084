/*
 * Turns roles, optional paths, whole screen configurations and single form fields into fixed-order
 * strings that a test can compare with literal text. The small helpers each settle one kind of
 * value, and the two describe() overloads assemble their results into lines. Absent values get
 * words of their own, so they stay distinct from values that are present but empty. Changing a
 * word, a separator or an order here changes the text that expectations are compared with.
 */
#pragma once
// Registers of the module workspace as text, so tests can table a configuration line by line:
// its settings (title, paths, roles, switches, search, empty text) and each form field.

#include "workspace/feature_config.h"

#include <QStringList>

namespace qb::test {

// The list is built once and returned by reference. Its order decides the order in rolesText(),
// and a role left out of it would never appear there, even when a set contains it.
inline const QList<UserRole> &allRoles()
{
    static const QList<UserRole> roles = {
        UserRole::parent,       UserRole::teacher,         UserRole::admin,        UserRole::driver,
        UserRole::receptionist, UserRole::officeExecutive, UserRole::librarian,    UserRole::libraryStaff,
        UserRole::hostelWarden, UserRole::securityGuard,   UserRole::accountant,   UserRole::messManager,
        UserRole::hostelStaff,  UserRole::superAdmin,
    };
    return roles;
}

// The roles of a set in the order of the role list; "-" for none.
inline QString rolesText(const RoleSet &set)
{
    // Walking the fixed list instead of the set makes the text independent of how the set was
    // filled: teacher added before parent still gives parent first.
    QStringList names;
    for (UserRole role : allRoles())
        if (set.contains(role))
            names << roleName(role);
    return names.isEmpty() ? QStringLiteral("-") : names.join(QStringLiteral(", "));
}

// Only a missing path reads "none"; a path that is present but empty stays empty text.
inline QString pathText(const std::optional<QString> &path)
{
    return path.value_or(QStringLiteral("none"));
}

// A configuration in lines: title, icon, paths, roles, switches, search and the empty text.
inline QStringList describe(const FeatureScreenConfig &c)
{
    QStringList flags;
    if (c.classTargeted)
        flags << QStringLiteral("class targeted");
    if (c.subjectTargeted)
        flags << QStringLiteral("subject targeted");
    if (c.bulkSelect)
        flags << QStringLiteral("bulk select");
    if (c.searchBar)
        flags << QStringLiteral("search bar");
    // Nine lines in a fixed order. For delete and review, "default" means no role set was given,
    // while "-" means a set that names no listed role. The paths go through one arg() call, so a
    // percent sign in a path is not taken for a marker. The last line needs both titleOf and
    // subtitleOf: with only one of them and a statusOf it reads "item functions: missing, status".
    return {
        QStringLiteral("title: ") + c.title,
        QStringLiteral("paths: %1 | %2 | %3 | %4 | %5 | %6")
            .arg(c.listPath, c.createPath, pathText(c.updatePath), pathText(c.deletePath), pathText(c.reviewPath),
                 pathText(c.replyPath)),
        QStringLiteral("create: ") + rolesText(c.createRoles),
        QStringLiteral("delete: ") + (c.deleteRoles ? rolesText(*c.deleteRoles) : QStringLiteral("default")),
        QStringLiteral("review: ") + (c.reviewRoles ? rolesText(*c.reviewRoles) : QStringLiteral("default")),
        QStringLiteral("flags: ") + (flags.isEmpty() ? QStringLiteral("-") : flags.join(QStringLiteral(", "))),
        QStringLiteral("search: %1 | %2").arg(c.searchHint, c.searchKeys.isEmpty() ? QStringLiteral("every value")
                                                                                  : c.searchKeys.join(QStringLiteral(", "))),
        QStringLiteral("empty: ") + c.emptyMessage,
        QStringLiteral("item functions: %1%2").arg(c.titleOf && c.subtitleOf ? "title, subtitle" : "missing",
                                                   c.statusOf ? ", status" : ""),
    };
}

inline QString keyboardText(KeyboardKind kind)
{
    // There is no default case, so a compiler that checks switches over enums can point out a kind
    // without a text; such a value would give an empty string.
    switch (kind) {
    case KeyboardKind::text: return QStringLiteral("text");
    case KeyboardKind::phone: return QStringLiteral("phone");
    case KeyboardKind::number: return QStringLiteral("number");
    case KeyboardKind::email: return QStringLiteral("email");
    }
    return {};
}

// A field as "key | label | lines | keyboard | kinds | default | required".
inline QString describe(const FeatureField &f)
{
    QStringList kinds;
    // The order of this table is the order of the kinds in the text, whatever combination is set:
    // a field with roomPicker and date on gives "date, room picker".
    const QList<std::pair<bool, const char *>> flags = {
        {f.date, "date"},
        {f.classPicker, "class picker"},
        {f.subjectPicker, "subject picker"},
        {f.studentPicker, "student picker"},
        {f.staffPicker, "staff picker"},
        {f.bookPicker, "book picker"},
        {f.roomPicker, "room picker"},
        {f.relationChoice, "relation"},
        {f.otherWhenRelation, "other relation"},
        {f.targetType, "target"},
    };
    for (const auto &[on, name] : flags)
        if (on)
            kinds << QString::fromLatin1(name);
    // Asked through a method, not a flag in the table, so "attachment" always comes last.
    if (f.isAttachment())
        kinds << QStringLiteral("attachment");
    // The line count has its own arg() because the call with several arguments takes only strings;
    // each call fills the lowest markers left. A required one-line text field with key "name",
    // label "Name", no kinds and no default gives "name | Name | 1 | text | - | none | required".
    // A default is put in quotes, so an empty one shows as "" and not as none.
    return QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6 | %7")
        .arg(f.key, f.label)
        .arg(f.maxLines)
        .arg(keyboardText(f.keyboardType), kinds.isEmpty() ? QStringLiteral("-") : kinds.join(QStringLiteral(", ")),
             f.defaultValue ? QStringLiteral("\"%1\"").arg(*f.defaultValue) : QStringLiteral("none"),
             f.required ? QStringLiteral("required") : QStringLiteral("optional"));
}

} // namespace qb::test
