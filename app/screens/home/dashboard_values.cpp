/*
 * Turns loosely typed backend values into the texts, counts and colours the home screen shows. The
 * functions keep no state and share one pattern: look a key up, treat missing or null as absent,
 * and fall back to a default, so incomplete records still give something to display. Numbers go
 * through numValue(), which makes unreadable input 0, and storageView() collects the storage
 * figures into one StorageView whose methods format the lines.
 */
#include "screens/home/dashboard_values.h"

#include "screens/home/dashboard_grids.h"
#include "widgets/attachment_actions.h"

#include <algorithm>

namespace qb {

// The result is a copy and is an object even for a null pointer, so callers can look up keys
// without a type check.
Json mapValue(const Json *value)
{
    return value && value->is_object() ? *value : Json::object();
}

JsonList listValue(const Json *value)
{
    JsonList rows;
    if (!value || !value->is_array())
        return rows;
    // Entries that are not objects are dropped, so the result can be shorter than the array: [{},
    // 3, null] gives one row.
    for (const Json &entry : *value) {
        if (entry.is_object())
            rows.push_back(entry);
    }
    return rows;
}

QString statText(const std::optional<Json> &stats, const char *key, const QString &placeholder)
{
    if (!stats)
        return placeholder;
    // Only missing and null count as absent; a figure of 0 is shown as a value and not as the
    // placeholder.
    const Json *value = json::find(*stats, key);
    return json::isNone(value) ? placeholder : json::text(value);
}

QString firstWord(const QString &text)
{
    const int space = text.indexOf(QLatin1Char(' '));
    // The text is not trimmed, so one that starts with a space gives an empty word.
    return space < 0 ? text : text.left(space);
}

// ---- storage -----------------------------------------------------------------------------------

QString StorageView::usedLine() const
{
    // Counts in units of 1024: 1610612736 bytes read as "1.50 GB".
    return QString::number(usedBytes / 1024.0 / 1024.0 / 1024.0, 'f', 2) + QStringLiteral(" GB used of ") + limitGb
           + QStringLiteral(" GB");
}

// Missing numbers become 0 and missing texts their defaults, so an empty object gives a "Storage"
// plan with 0 % used.
StorageView storageView(const Json &storage)
{
    StorageView view;
    const double rawPercent = numValue(json::find(storage, "storage_usage_percent"));
    // Keeps the percentage within the range of a bar: 130 becomes 100.
    view.percent = std::clamp(rawPercent, 0.0, 100.0);
    view.usedBytes = numValue(json::find(storage, "storage_used_bytes"));
    const double limitGb = numValue(json::find(storage, "storage_limit_mb")) / 1024.0;
    // The decimals are chosen before rounding: 5120 MB gives "5.0" and 10240 MB gives "10", but
    // 9.98 GB is still below 10 and shows as "10.0".
    view.limitGb = QString::number(limitGb, 'f', limitGb < 10 ? 1 : 0);
    const Json *plan = json::find(storage, "storage_plan_name");
    view.plan = json::isNone(plan) ? QStringLiteral("Storage") : json::text(plan);
    const Json *status = json::find(storage, "storage_status");
    // Only the exact text "full" matters below, and it turns the colour red whatever the
    // percentage is; other statuses leave the choice to the percentage.
    const QString statusText = json::isNone(status) ? QStringLiteral("normal") : json::text(status);
    // The colour tests the clamped value before rounding: 79.6 shows "80%" in green.
    if (statusText == QLatin1String("full"))
        view.color = QColor::fromRgba(kStorageFull);
    else if (view.percent >= 80)
        view.color = QColor::fromRgba(kStorageWarning);
    else
        view.color = QColor::fromRgba(kStorageNormal);
    return view;
}

// The unit is picked before rounding, so 1048575 bytes, one short of a megabyte, read "1024.0 KB".
QString sizeText(double x)
{
    constexpr double kb = 1024, mb = kb * 1024, gb = mb * 1024;
    if (x >= gb)
        return QString::number(x / gb, 'f', 2) + QStringLiteral(" GB");
    if (x >= mb)
        return QString::number(x / mb, 'f', 2) + QStringLiteral(" MB");
    if (x >= kb)
        return QString::number(x / kb, 'f', 1) + QStringLiteral(" KB");
    return QString::number(x, 'f', 0) + QStringLiteral(" B");
}

// A missing or unreadable count becomes 0 and so reads "0 B".
QString sizeText(const Json *bytes)
{
    return sizeText(numValue(bytes));
}

// ---- classes -----------------------------------------------------------------------------------

QString teacherClassTitle(const Json &klass)
{
    const Json *name = json::find(klass, "name");
    // The default stands in for a missing or null name only; an empty name stays empty. A record
    // with just section "B" gives "Class - B".
    QString title = json::isNone(name) ? QStringLiteral("Class") : json::text(name);
    const Json *section = json::find(klass, "section");
    const QString sectionText = json::isNone(section) ? QString() : json::text(section);
    if (!sectionText.trimmed().isEmpty())
        title += QStringLiteral(" - ") + sectionText;
    return title;
}

QString classToolsTitle(const Json &klass)
{
    QStringList parts;
    // The key order is the order in the title. Unlike in teacherClassTitle(), a blank name is
    // skipped too, so a record with just section "B" gives "B".
    for (const char *key : {"name", "section"}) {
        const Json *value = json::find(klass, key);
        const QString text = json::isNone(value) ? QString() : json::text(value);
        if (!text.trimmed().isEmpty())
            parts << text;
    }
    return parts.isEmpty() ? QStringLiteral("Class workspace") : parts.join(QStringLiteral(" - "));
}

// ---- reception ---------------------------------------------------------------------------------

qint64 pendingCount(const JsonList &rows)
{
    // A row without a status compares as empty text and is not counted.
    return std::count_if(rows.begin(), rows.end(), [](const Json &row) {
        const Json *status = json::find(row, "status");
        const QString text = json::isNone(status) ? QString() : json::text(status);
        return text.toLower() == QLatin1String("pending");
    });
}

qint64 recordCount(const SchoolApiService::ListPage &page)
{
    // A total of 0 is still used, as only its absence leads to the row count. A page of 20 rows
    // with a total of 143 counts as 143.
    return page.total.value_or(qint64(page.rows.size()));
}

// ---- notices -----------------------------------------------------------------------------------

QColor noticePageColor(int index)
{
    static constexpr quint32 colors[] = {0xFF1E3A8A, 0xFF065F46, 0xFF7C2D12};
    // The remainder of a negative number is negative in C++, so 3 is added before the second
    // modulo: index -1 gives 2, the last colour, and no index falls outside the array.
    return QColor::fromRgba(colors[((index % 3) + 3) % 3]);
}

QColor noticeCategoryColor(const QString &category)
{
    const QString key = category.toLower();
    if (key == QLatin1String("event"))
        return QColor::fromRgba(0xFF4338CA);
    if (key == QLatin1String("vacation"))
        return QColor::fromRgba(0xFF059669);
    if (key == QLatin1String("fee"))
        return QColor::fromRgba(0xFFD97706);
    if (key == QLatin1String("ptm"))
        return QColor::fromRgba(0xFFBE185D);
    // Categories without a colour of their own end here, including the "General" that
    // noticeCategory() falls back to.
    return QColor::fromRgba(0xFF2563EB);
}

QString noticeImageUrl(const Json &notice)
{
    const Json *value = json::find(notice, "image_url");
    const QString raw = json::isNone(value) ? QString() : json::text(value).trimmed();
    if (raw.isEmpty())
        return {};
    const QString resolved = AttachmentActions::resolveUrl(raw);
    // The scheme is tested after resolving, so a relative path is accepted once it has become a
    // web address, while an address with another scheme gives an empty result.
    return resolved.startsWith(QLatin1String("http://")) || resolved.startsWith(QLatin1String("https://")) ? resolved : QString();
}

QString noticeTitle(const Json &notice)
{
    const Json *title = json::find(notice, "title");
    return json::isNone(title) ? QStringLiteral("Announcement") : json::text(title);
}

QString noticeMessage(const Json &notice)
{
    // The first key that is neither missing nor null wins, even with empty text: a "message" of ""
    // hides a filled "body".
    for (const char *key : {"message", "body"}) {
        const Json *value = json::find(notice, key);
        if (!json::isNone(value))
            return json::text(value);
    }
    return {};
}

QString noticeCategory(const Json &notice)
{
    const Json *category = json::find(notice, "category");
    return json::isNone(category) ? QStringLiteral("General") : json::text(category);
}

// ---- timers ------------------------------------------------------------------------------------

QString birthdayMarkKey(const QString &userId, const Json &card, QDate day)
{
    const Json *student = json::find(card, "student_id");
    const QString studentText = json::isNone(student) ? QStringLiteral("student") : json::text(student);
    // The date is part of the key, so a mark holds for that day only. Month and day are not
    // padded: user u1 and student 42 on 7 March 2025 give "birthday_card_seen_u1_42_2025_3_7".
    // Changing the format would make stored marks unrecognised.
    return QStringLiteral("birthday_card_seen_%1_%2_%3_%4_%5")
        .arg(userId, studentText)
        .arg(day.year())
        .arg(day.month())
        .arg(day.day());
}

} // namespace qb
