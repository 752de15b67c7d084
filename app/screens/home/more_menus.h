#pragma once
// The More pages of the home screen: for each role a title and an ordered list of options,
// each opening one feature by its route name. Some options depend on the signed-in user's
// capability flags (hostel, fees, payroll), which count only while a user is signed in.

#include "services/session_records.h"

#include <QColor>
#include <QList>
#include <QString>

namespace qb {

// One More page per role; the admin's also serves the super admin.
enum class MorePage {
    parent,
    teacher,
    admin,
    reception,
    officeExecutive,
    librarian,
    libraryStaff,
    hostelWarden,
    securityGuard,
    accountant,
    messManager,
    hostelStaff,
    driver,
};

struct MoreOption
{
    QString label;
    char32_t icon = 0;
    QString route;

    friend bool operator==(const MoreOption &, const MoreOption &) = default;
};

// "ParentMoreTab", "LibrarianMoreTab", ...
QString morePageName(MorePage page);
// "More Options", "Reception Tools", "Library Tools", ...
QString moreTitle(MorePage page);
// The options of page for user (nullptr: no one signed in, so every conditional option is left out).
QList<MoreOption> moreOptions(MorePage page, const AppUser *user);

// The description under an option's label: a fixed text for fourteen labels, else
// "Open and manage <label>.".
QString moreToolDescription(const QString &label);
// The accent of an option: the sum of the label's UTF-16 code units modulo 6 picks one of six
// colours, so a label has the same colour on every page.
QColor moreToolAccent(const QString &label);

} // namespace qb
