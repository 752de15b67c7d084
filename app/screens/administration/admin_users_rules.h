#pragma once
// The rules of the users and students screen that need no widget: the roles offered and their
// labels, the student order, the search, and the readers of ids and texts shared by its forms.
#include "core/json.h"
#include "services/session_records.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qb {

// The role words offered as chips. Student mode offers "student" alone; otherwise the base
// order, without "admin" for a receptionist or an office executive, and without the hostel
// roles when the school has no hostel (or nobody is signed in).
QStringList availableRoles(bool studentMode, std::optional<UserRole> signedIn, bool hostelEnabled);

// The label of a role word ("office_executive" → "Office Executive"); any other word unchanged.
QString roleLabel(const QString &role);

// The level of a class text for the student order: a level word (nursery -4, lkg -3, ukg -2 …)
// or the digits of the first word that has any; 999 when no word gives one.
int extractClassLevel(const QString &classText);

// Trimming as the administration screens trim: Unicode white space and the byte-order mark
// (the account forms' trimming, defined with them in widgets/account_form_parts.cpp).
QString trimText(const QString &text);

// The id of a class or parent row for the student form: `id`, else `class_id`, else `classId`;
// a number gives its integer part (fractions cut off), a text its whole number; 0 otherwise.
qint64 safeClassId(const Json &row);

// The sort keys of the student list.
inline constexpr const char *kSortClassAsc = "class_asc";
inline constexpr const char *kSortClassDesc = "class_desc";
inline constexpr const char *kSortNameAsc = "name_asc";
inline constexpr const char *kSortNameDesc = "name_desc";

// The rows the list shows, as indices into rows: sorted in the student order when studentRows,
// then only those whose lower-cased name (`name`, else `student_name`) or e-mail contains
// query. query is already trimmed and lower-cased; empty keeps every row.
std::vector<int> visibleRowIndices(const std::vector<Json> &rows, bool studentRows, const QString &query,
                                   const QString &sortKey);

// The same in two steps, so a keystroke does not sort again: the order and the texts searched are
// prepared once per load or sort change, and visible() keeps the rows that match a query.
class UserRowIndex
{
public:
    UserRowIndex() = default;
    UserRowIndex(const std::vector<Json> &rows, bool studentRows, const QString &sortKey);

    bool studentRows() const { return m_studentRows; }
    const QString &sortKey() const { return m_sortKey; }
    std::vector<int> visible(const QString &query) const;

private:
    bool m_studentRows = false;
    QString m_sortKey;
    std::vector<int> m_order;
    std::vector<QString> m_names;  // lower-cased, by row
    std::vector<QString> m_emails; // lower-cased, by row
};

// The search text of a search field's text: trimmed and lower-cased.
QString searchQueryOf(const QString &fieldText);

} // namespace qb
