/*
 * Reads announcement records into dates, colours, image addresses and editor texts, and turns
 * edited texts back into a request body. The functions keep no state between calls beyond constant
 * values, so they can be called in any order. filterAndSort relies on itemDate, which relies on
 * parseDate, so a change in how a date is read also changes the order of the board.
 */
#include "screens/announcements/announcement_rules.h"

#include "widgets/attachment_actions.h"
#include "widgets/shared_pictures.h"

#include <QDate>
#include <QTimeZone>

#include <algorithm>

namespace qb::announcements {

const QStringList &categories()
{
    static const QStringList list{QStringLiteral("General"), QStringLiteral("Event"), QStringLiteral("Vacation"),
                                  QStringLiteral("Fee"), QStringLiteral("PTM")};
    return list;
}

QColor colorForCategory(const QString &category)
{
    const QString c = category.toLower();
    if (c == u"event")
        return QColor::fromRgba(0xFF4338CA);
    if (c == u"vacation")
        return QColor::fromRgba(0xFF059669);
    if (c == u"fee")
        return QColor::fromRgba(0xFFD97706);
    if (c == u"ptm")
        return QColor::fromRgba(0xFFBE185D);
    return QColor::fromRgba(0xFF2563EB);
}

QString imageUrlOf(const QString &reference)
{
    return webPictureUrl(reference);
}

QString imageUrl(const Json &record)
{
    return imageUrlOf(json::text(json::find(record, "image_url")));
}

QDateTime parseDate(const QString &text)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return {};
    // Turns "2024-05-01 10:30:00" into "2024-05-01T10:30:00" before the ISO parsing.
    if (s.size() > 10 && s.at(10) == u' ')
        s[10] = u'T';
    // Ten characters can only be a plain date; it stands for the start of that day in local time.
    if (s.size() == 10) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        return d.isValid() ? d.startOfDay() : QDateTime();
    }
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    return dt;
}

QDateTime itemDate(const Json &record)
{
    static const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0));
    // Only the first present field is read. If its text is unreadable the result is the epoch, not
    // the next field.
    const Json *value = json::firstOf(record, {"published_at", "created_at", "updated_at"});
    if (!value)
        return epoch;
    const QDateTime dt = parseDate(json::text(value));
    return dt.isValid() ? dt : epoch;
}

bool isManager(UserRole role)
{
    switch (role) {
    case UserRole::admin:
    case UserRole::receptionist:
    case UserRole::officeExecutive:
    case UserRole::superAdmin:
    case UserRole::teacher:
        return true;
    // A role not listed above gets no management rights until it is added here.
    default:
        return false;
    }
}

std::vector<const Json *> filterAndSort(const std::vector<Json> &records, const QString &search)
{
    const QString needle = search.toLower();
    // Keeps each date beside its record, so it is parsed once and not at every comparison of the
    // sort.
    struct Row
    {
        const Json *record;
        qint64 when;
    };
    std::vector<Row> rows;
    rows.reserve(records.size());
    for (const Json &r : records) {
        if (!needle.isEmpty()) {
            const bool hit = json::text(json::find(r, "title")).toLower().contains(needle)
                || json::text(json::find(r, "body")).toLower().contains(needle);
            if (!hit)
                continue;
        }
        rows.push_back({&r, itemDate(r).toMSecsSinceEpoch()});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.when > b.when; });
    // The results point into records, so the caller must keep that vector alive and unchanged
    // while using them.
    std::vector<const Json *> out;
    out.reserve(rows.size());
    for (const Row &row : rows)
        out.push_back(row.record);
    return out;
}

int shownCount(int page, int count)
{
    // With 25 records, page 2 shows 20 and page 3 shows 25. A page below 1 counts as 1 and a
    // negative count as 0.
    return std::min(std::max(page, 1) * kPageSize, std::max(count, 0));
}

int remainingCount(int page, int count)
{
    return std::max(count, 0) - shownCount(page, count);
}

EditorTexts editorTextsFor(const Json *record)
{
    EditorTexts t;
    if (!record) {
        t.category = QStringLiteral("General");
        return t;
    }
    t.title = json::text(json::find(*record, "title"));
    t.body = json::text(json::find(*record, "body"));
    t.imageUrl = json::text(json::find(*record, "image_url"));
    const QString category = json::text(json::find(*record, "category"));
    // Only a blank category becomes "General"; an unknown one is kept as stored, while
    // shownCategory decides what the drop-down displays.
    t.category = category.trimmed().isEmpty() ? QStringLiteral("General") : category;
    return t;
}

QString shownCategory(const QString &category)
{
    return categories().contains(category) ? category : QStringLiteral("General");
}

Json editorBody(const EditorTexts &texts)
{
    Json body = Json::object();
    body["title"] = ss(texts.title.trimmed());
    body["body"] = ss(texts.body.trimmed());
    body["category"] = ss(texts.category.trimmed());
    body["image_url"] = ss(texts.imageUrl.trimmed());
    return body;
}

} // namespace qb::announcements
