/*
 * Decides which role words a signed-in user is offered, and which loaded rows the list shows and
 * in what order, working on plain values without a widget. UserRowIndex does the costly part once:
 * it sorts row numbers instead of rows and keeps lower-cased names and e-mails, so visible() only
 * has to filter. extractClassLevel turns free class text into the number that sort compares, and
 * searchQueryOf brings the typed text into the same lower case. An index keeps no rows, so it fits
 * only the list it was built from, with the rows in the same places.
 */
#include "screens/administration/admin_users_rules.h"

#include "services/role_words.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace qb {

namespace {

const QStringList kBaseRoles = {
    QStringLiteral("teacher"),       QStringLiteral("receptionist"), QStringLiteral("office_executive"),
    QStringLiteral("librarian"),     QStringLiteral("hostel_warden"), QStringLiteral("security_guard"),
    QStringLiteral("accountant"),    QStringLiteral("mess_manager"), QStringLiteral("hostel_staff"),
    QStringLiteral("driver"),        QStringLiteral("admin"),
};

bool isHostelRole(const QString &role)
{
    return role == QLatin1String("hostel_warden") || role == QLatin1String("mess_manager")
        || role == QLatin1String("hostel_staff");
}

QString nameOf(const Json &row)
{
    return json::textOf(row, {"name", "student_name"});
}

} // namespace

QStringList availableRoles(bool studentMode, std::optional<UserRole> signedIn, bool hostelEnabled)
{
    if (studentMode)
        return {QStringLiteral("student")};
    // An empty signedIn equals no role, so with nobody signed in "admin" stays in the list while
    // the hostel roles drop out through the next test.
    const bool frontOffice = signedIn == UserRole::receptionist || signedIn == UserRole::officeExecutive;
    const bool hostel = signedIn.has_value() && hostelEnabled;
    QStringList roles;
    for (const QString &role : kBaseRoles) {
        if (frontOffice && role == QLatin1String("admin"))
            continue;
        if (!hostel && isHostelRole(role))
            continue;
        roles << role;
    }
    return roles;
}

QString roleLabel(const QString &role)
{
    return roleWordLabel(role).value_or(role);
}

// Words are tried from the left and the first that gives a level wins: "Class 10-A" becomes "class
// 10 a" and gives 10, "UKG 2" gives -2, but "2 Upper" gives 2. The negative levels sort the
// pre-school classes before class 1.
int extractClassLevel(const QString &classText)
{
    QString cleaned = classText.toLower();
    for (QChar &c : cleaned) {
        const ushort u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')))
            c = QLatin1Char(' ');
    }
    const QStringList words = cleaned.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        if (word == QLatin1String("ukg") || word == QLatin1String("upper") || word == QLatin1String("sr")
            || word == QLatin1String("prep"))
            return -2;
        if (word == QLatin1String("lkg") || word == QLatin1String("lower") || word == QLatin1String("jr"))
            return -3;
        if (word == QLatin1String("nur") || word == QLatin1String("nursery") || word == QLatin1String("pre")
            || word == QLatin1String("play") || word == QLatin1String("pg"))
            return -4;
        QString digits;
        // The digits of one word are joined even when letters stand between them: "1st" gives 1,
        // "a1b2" gives 12.
        for (QChar c : word) {
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits += c;
        }
        if (!digits.isEmpty()) {
            bool ok = false;
            const int level = digits.toInt(&ok);
            // A number too long for an int is passed over and the next word is tried.
            if (ok)
                return level;
        }
    }
    return 999;
}

qint64 safeClassId(const Json &row)
{
    const Json *value = json::firstOf(row, {"id", "class_id", "classId"});
    if (json::isNone(value))
        return 0;
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number_float()) {
        const double d = value->get<double>();
        // Casting a double outside the 64-bit range is undefined, so the limit sits just under
        // 2^63 (about 9.223e18). Below it the fraction is cut toward zero: 12.9 gives 12 and -12.9
        // gives -12.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return 0;
        return qint64(std::trunc(d));
    }
    bool ok = false;
    // The whole text has to be an integer: " 42 " gives 42, while "42.5" gives 0.
    const qint64 parsed = json::text(value).trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}

QString searchQueryOf(const QString &fieldText)
{
    return trimText(fieldText).toLower();
}

std::vector<int> visibleRowIndices(const std::vector<Json> &rows, bool studentRows, const QString &query,
                                   const QString &sortKey)
{
    return UserRowIndex(rows, studentRows, sortKey).visible(query);
}

UserRowIndex::UserRowIndex(const std::vector<Json> &rows, bool studentRows, const QString &sortKey)
    : m_studentRows(studentRows), m_sortKey(sortKey)
{
    const int count = int(rows.size());
    m_order.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        m_order[size_t(i)] = i;

    // The lower-cased names serve the sort and the search alike.
    m_names.resize(size_t(count));
    m_emails.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        // Names and e-mails stay indexed by row number, so sorting m_order does not move them.
        m_names[size_t(i)] = nameOf(rows[size_t(i)]).toLower();
        m_emails[size_t(i)] = json::textOf(rows[size_t(i)], {"email"}).toLower();
    }

    if (studentRows) {
        const bool byClass = sortKey.startsWith(QLatin1String("class_"));
        const bool classDescending = sortKey == QLatin1String(kSortClassDesc);
        const bool nameDescending = sortKey == QLatin1String(kSortNameDesc);
        std::vector<int> levels(size_t(count), 0);
        if (byClass) {
            // A school has a few dozen class names and thousands of students: each name is read once.
            QHash<QString, int> levelOf;
            for (int i = 0; i < count; ++i) {
                const QString classText = json::textOf(rows[size_t(i)], {"class_level_name", "class_name"});
                auto known = levelOf.constFind(classText);
                if (known == levelOf.cend())
                    known = levelOf.insert(classText, extractClassLevel(classText));
                levels[size_t(i)] = *known;
            }
        }
        const std::vector<QString> &names = m_names;
        // Descending swaps the comparison instead of negating it, so equal rows compare false both
        // ways, as stable_sort requires, and keep their loaded order. kSortClassDesc turns only
        // the levels round: within one class the names still run A to Z.
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            if (byClass && levels[size_t(a)] != levels[size_t(b)])
                return classDescending ? levels[size_t(a)] > levels[size_t(b)] : levels[size_t(a)] < levels[size_t(b)];
            const int byName = QString::compare(names[size_t(a)], names[size_t(b)], Qt::CaseSensitive);
            return nameDescending ? byName > 0 : byName < 0;
        });
    }
}

std::vector<int> UserRowIndex::visible(const QString &query) const
{
    if (query.isEmpty())
        return m_order;
    std::vector<int> kept;
    kept.reserve(m_order.size());
    // Walking m_order keeps the result sorted. The query must already be lower-cased, since "Ann"
    // would never be found in these texts.
    for (int i : m_order) {
        if (m_names[size_t(i)].contains(query) || m_emails[size_t(i)].contains(query))
            kept.push_back(i);
    }
    return kept;
}

} // namespace qb
