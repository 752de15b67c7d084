/*
 * Turns a role word of the backend into its display label by one lookup in a fixed table.
 */
#include "services/role_words.h"

#include <QHash>

namespace qb {

std::optional<QString> roleWordLabel(const QString &role)
{
    // Built at the first call and only read after that; should two threads arrive together, C++
    // lets one build it while the other waits.
    static const QHash<QString, QString> labels = {
        {QStringLiteral("teacher"), QStringLiteral("Teacher")},
        {QStringLiteral("driver"), QStringLiteral("Driver")},
        {QStringLiteral("receptionist"), QStringLiteral("Receptionist")},
        {QStringLiteral("office_executive"), QStringLiteral("Office Executive")},
        {QStringLiteral("librarian"), QStringLiteral("Librarian")},
        {QStringLiteral("hostel_warden"), QStringLiteral("Hostel Warden")},
        {QStringLiteral("security_guard"), QStringLiteral("Security Guard")},
        {QStringLiteral("accountant"), QStringLiteral("Accountant")},
        {QStringLiteral("mess_manager"), QStringLiteral("Mess Manager")},
        {QStringLiteral("hostel_staff"), QStringLiteral("Hostel Staff / Maintenance")},
        {QStringLiteral("admin"), QStringLiteral("Admin")},
        {QStringLiteral("student"), QStringLiteral("Student")},
    };
    const auto it = labels.constFind(role);
    // A miss gives cend(), which must not be dereferenced. The explicit optional gives both
    // branches a common type, which nullopt and a bare QString lack.
    return it == labels.cend() ? std::nullopt : std::optional<QString>(*it);
}

} // namespace qb
