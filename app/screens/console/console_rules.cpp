/*
 * Turns the backend's JSON records of schools, registration requests, admins and vans into the
 * texts, counts and yes-or-no answers the console works with, and checks what is typed into its
 * forms. The functions keep no state and carry out no action: a question is only wording, and
 * acting on the answer is left to the caller. Fields may be missing or null, so lookups go through
 * a few helpers and each function picks its own fallback.
 */
#include "screens/console/console_rules.h"

namespace qb::console {

namespace {

bool isText(const Json *value, const char *word)
{
    // The type is checked before the text, so a number or boolean never matches by its text form.
    // The comparison is exact, including case.
    return value && value->is_string() && json::text(value) == QLatin1String(word);
}

// A name's text form; empty when it is missing or holds only white space.
QString nameText(const Json &record, const char *key)
{
    const Json *value = json::find(record, key);
    if (json::isNone(value))
        return QString();
    const QString text = json::text(value);
    // Trimming only decides whether the name is blank; a name that has text is returned with its
    // outer spaces.
    return text.trimmed().isEmpty() ? QString() : text;
}

// The text quoted in a question: name's text form in quotation marks, or fallback when it is
// blank (never a pair of empty quotation marks).
QString quoted(const Json &record, const char *key, const QString &fallback)
{
    const QString name = nameText(record, key);
    return name.isEmpty() ? fallback : QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

qint64 intValue(const Json *value)
{
    // A count that cannot be read as an integer adds nothing to a sum.
    return json::nullableInt(value).value_or(0);
}

bool isSchoolDisabled(const Json &school)
{
    // Any one of the three signs is enough, so a school counts as enabled only when none of them
    // is set.
    return json::isTrue(json::find(school, "is_disabled")) || json::isTrue(json::find(school, "disabled"))
           || isText(json::find(school, "status"), "disabled");
}

Totals totalsOf(const JsonList &schools)
{
    Totals totals;
    totals.schools = qint64(schools.size());
    for (const Json &school : schools) {
        totals.admins += intValue(json::find(school, "admin_count"));
        totals.students += intValue(json::find(school, "student_count"));
    }
    return totals;
}

int totalsColumns(int width)
{
    // 599 still stacks the totals in one column; 600 puts all three side by side.
    return width < 600 ? 1 : 3;
}

QString schoolName(const Json &school)
{
    const QString name = nameText(school, "name");
    return name.isEmpty() ? QStringLiteral("Unnamed School") : name;
}

QString schoolCounts(const Json &school)
{
    const auto count = [&school](std::string_view key) { return json::textOf(school, {key}, QStringLiteral("0")); };
    return QStringLiteral("Admins: ") + count("admin_count") + QStringLiteral(" • Students: ") + count("student_count")
           + QStringLiteral(" • Classes: ") + count("class_count");
}

Question toggleQuestion(const Json &school)
{
    // The wording offers the opposite of the school's present state, so it must be built from the
    // same record the switch acts on.
    const QString name = quoted(school, "name", QStringLiteral("this school"));
    if (isSchoolDisabled(school))
        return {QStringLiteral("Enable School?"),
                QStringLiteral("Re-enabling ") + name + QStringLiteral(" will allow all users to log in again."),
                QStringLiteral("Enable")};
    return {QStringLiteral("Disable School?"),
            QStringLiteral("Disabling ") + name
                + QStringLiteral(" will immediately log out all active users and prevent future logins."),
            QStringLiteral("Disable")};
}

Question rejectQuestion(const Json &request)
{
    // This fallback brings its own quotation marks, because quoted returns a fallback unchanged: a
    // nameless request reads "School" in quotes.
    return {QStringLiteral("Reject Request"),
            QStringLiteral("Reject registration request from ") + quoted(request, "school_name", QStringLiteral("\"School\""))
                + QLatin1Char('?'),
            QStringLiteral("Reject")};
}

bool isPending(const Json &request)
{
    // Needs the exact word, so a request without a status is not counted here, while statusLabel
    // labels it Pending.
    return isText(json::find(request, "status"), "pending");
}

int pendingCount(const JsonList &requests)
{
    int count = 0;
    for (const Json &request : requests)
        count += isPending(request);
    return count;
}

StatusLabel statusLabel(const Json &request)
{
    const Json *status = json::find(request, "status");
    const QString word = json::isNone(status) ? QStringLiteral("pending") : json::text(status);
    if (word == QLatin1String("approved"))
        return {QStringLiteral("Approved"), Palette::success};
    if (word == QLatin1String("rejected"))
        return {QStringLiteral("Rejected"), Palette::error};
    // Any word other than the two above ends here, so an unknown status still gets a label.
    return {QStringLiteral("Pending"), Palette::warning};
}

QString infoText(const Json *value)
{
    return json::isNone(value) ? QStringLiteral("—") : json::text(value);
}

QString detailName(const Json &details, const QString &listName)
{
    // The name from the list stays in use until the details bring one that is not blank.
    const QString name = nameText(details, "name");
    return name.isEmpty() ? listName : name;
}

bool isOwner(const Json &admin, const Json &details)
{
    const Json *id = json::find(admin, "id");
    const Json *owner = json::find(details, "owner_admin_id");
    // The ids are compared as JSON values, so the number 7 and the text "7" differ. Without the
    // null check an admin and a school that both have a null id would match.
    return id && owner && !id->is_null() && *id == *owner;
}

JsonList detailList(const Json &details, const char *key)
{
    // Anything but an array gives an empty list, so callers can loop without checking. The items
    // are copies and do not depend on details afterwards.
    JsonList out;
    const Json *list = json::find(details, key);
    if (list && list->is_array())
        for (const Json &item : *list)
            out.push_back(item);
    return out;
}

VanLine vanLine(const Json &van)
{
    VanLine line;
    const Json *plate = json::find(van, "plate_number");
    line.title = json::isNone(plate) ? QStringLiteral("Van") : json::text(plate);
    const Json *url = json::find(van, "last_route_url");
    line.link = json::isNone(url) ? QString() : json::text(url).trimmed();
    QStringList parts;
    const Json *route = json::find(van, "route_name");
    const QString routeName = json::isNone(route) ? QString() : json::text(route).trimmed();
    if (!routeName.isEmpty())
        parts << routeName;
    const Json *points = json::find(van, "last_route_points");
    // This part is always added, so the detail is never empty. A van with route "North", 12 points
    // and an end of "18:00" gives "North | 12 route points | Ended 18:00"; an empty record gives
    // "0 route points".
    parts << (json::isNone(points) ? QStringLiteral("0") : json::text(points)) + QStringLiteral(" route points");
    const Json *ended = json::find(van, "last_route_ended_at");
    const QString endedText = json::isNone(ended) ? QString() : json::text(ended);
    if (!endedText.trimmed().isEmpty())
        parts << QStringLiteral("Ended ") + endedText;
    line.detail = parts.join(QStringLiteral(" | "));
    return line;
}

bool isClearConfirmed(const QString &typed)
{
    // Outer spaces are forgiven but case is not: " CLEAR " confirms, "clear" does not.
    return typed.trimmed() == QStringLiteral("CLEAR");
}

QString clearQuestionText(const QString &schoolName)
{
    return QStringLiteral("This will remove students, classes, non-admin users, fees, attendance, homework, study material, "
                          "transport and other school records for ")
           + schoolName + QStringLiteral(".");
}

QString phoneDigits(const QString &typed)
{
    QString digits;
    // Keeps the first ten digits and drops the rest: "98765-43210 77" becomes "9876543210".
    // Comparing with '0' to '9' also drops the digits of other scripts, which QChar::isDigit would
    // let through.
    for (const QChar c : typed)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits.size() < 10)
            digits += c;
    return digits;
}

bool adminFormFilled(const QString &name, const QString &email, const QString &password)
{
    // Nothing is trimmed here, so a field holding only spaces counts as filled.
    return !name.isEmpty() && !email.isEmpty() && !password.isEmpty();
}

bool isPhoneAccepted(const QString &phone)
{
    const QString trimmed = phone.trimmed();
    // The phone is optional, so blank passes. Otherwise it must be ten characters that phoneDigits
    // leaves unchanged: "98765 4321" has ten but loses its space, so it is refused.
    return trimmed.isEmpty() || (trimmed.size() == 10 && phoneDigits(trimmed) == trimmed);
}

} // namespace qb::console
