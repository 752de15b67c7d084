/*
 * Turns raw register records and their text values into what the visitor, appointment and enquiry
 * cards show, and decides which records count for a given day. Timestamps pass through
 * parseDateTime, and each formatter chooses its own output for a text that it rejects. Day tests
 * skip that parser: they compare the stored text with a "yyyy-MM-dd" key from dayKey, so they
 * depend on dates being written year first. Status words select labels and colours by exact
 * lower-case comparison, which is the form statusWord delivers. The functions keep no state
 * between calls apart from one compiled pattern.
 */
#include "screens/registers/front_office_rules.h"

#include "core/day_text.h"

#include <QRegularExpression>

#include <algorithm>

namespace qb::office {

namespace {

QColor rgb(QRgb value)
{
    return QColor::fromRgb(value);
}

QString beforeT(const QString &text)
{
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    return t < 0 ? text : text.left(t);
}

} // namespace

// In these five pairs the dark flag switches the background; grey switches its text colour as
// well.
StatusColors statusBlue(bool dark) { return {rgb(0x3B82F6), rgb(dark ? 0x1E3A8A : 0xDBEAFE)}; }
StatusColors statusGreen(bool dark) { return {rgb(0x10B981), rgb(dark ? 0x064E3B : 0xD1FAE5)}; }
StatusColors statusRed(bool dark) { return {rgb(0xEF4444), rgb(dark ? 0x7F1D1D : 0xFEE2E2)}; }
StatusColors statusAmber(bool dark) { return {rgb(0xF59E0B), rgb(dark ? 0x78350F : 0xFEF3C7)}; }
StatusColors statusGrey(bool dark) { return {rgb(dark ? 0x94A3B8 : 0x64748B), rgb(dark ? 0x2D3748 : 0xF1F5F9)}; }
QColor followUpAmber() { return rgb(0xD97706); }
// Takes no dark flag, so the tag looks the same in both themes.
StatusColors followUpTagColors() { return {rgb(0x92400E), rgb(0xFEF3C7)}; }

// ---- shared -------------------------------------------------------------------------------------

QString read(const Json &record, std::initializer_list<std::string_view> keys, const QString &fallback)
{
    return json::textOf(record, keys, fallback);
}

// Only a word found in the record is lower-cased; the fallback comes back exactly as the caller
// gave it.
QString statusWord(const Json &record, const QString &fallback)
{
    const Json *value = json::firstOf(record, {"status"});
    return value ? json::text(value).toLower() : fallback;
}

QString dayKey(const QDateTime &now)
{
    return isoDayText(now.toLocalTime().date());
}

// The empty-day test matters because every text starts with an empty text: without it, an empty
// key would match any record that has a value. A prefix match lets "2024-05-07T09:30:00" belong to
// "2024-05-07".
bool isOfDay(const Json &record, std::initializer_list<std::string_view> keys, const QString &day)
{
    const Json *value = json::firstOf(record, keys);
    return value && !day.isEmpty() && json::text(value).startsWith(day);
}

// Converts to local time before formatting, since the text carries no zone and parseDateTime reads
// such a text as local.
QString sentTimestamp(const QDateTime &local)
{
    return local.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString sentDay(const QDate &day)
{
    return sentTimestamp(QDateTime(day, QTime(0, 0)));
}

// The pattern must match the whole trimmed text. Groups 1 to 3 are the date, 4 and 5 hour and
// minute, 6 seconds, 7 the fraction and 8 the zone; a zone is accepted only after a time. The
// pattern checks digit counts, so ranges are checked separately below.
std::optional<QDateTime> parseDateTime(const QString &raw)
{
    const QString text = raw.trimmed();
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Catches days that fit the pattern but do not exist, such as 2023-02-30.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    int msec = 0;
    // Pads and cuts the fraction to three digits: "5" becomes "500", and "123456" becomes 123 ms,
    // truncated rather than rounded.
    if (m.hasCaptured(7))
        msec = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time = m.hasCaptured(4)
        ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0, msec)
        : QTime(0, 0);
    if (!time.isValid())
        return std::nullopt;
    if (!m.hasCaptured(8))
        return QDateTime(date, time);
    const QString zone = m.captured(8);
    int offset = 0;
    // "Z" keeps offset 0. Otherwise the sign and colon are dropped and the rest is turned into
    // seconds: "+05:30" gives "0530", then (5 * 60 + 30) * 60 = 19800. "-08" has no minutes and
    // gives -28800.
    if (zone.compare(QLatin1String("z"), Qt::CaseInsensitive) != 0) {
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 60 + minutes) * 60 * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

// ---- visitors -----------------------------------------------------------------------------------

QString visitorTime(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("-");
    const std::optional<QDateTime> when = parseDateTime(text);
    if (!when)
        return text;
    const QTime t = when->toLocalTime().time();
    // Maps the 24-hour clock to 12 hours: 0 and 12 both show 12, and 21 shows 9.
    const int hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour)
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

// A null check_out counts as absent too, because read then returns its empty fallback.
bool visitorIsIn(const Json &visitor)
{
    return read(visitor, {"check_out"}).isEmpty();
}

StatusColors visitorPresenceColors(bool in, bool dark)
{
    return in ? statusGreen(dark) : statusGrey(dark);
}

// ---- appointments -------------------------------------------------------------------------------

QString appointmentDate(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("-");
    const std::optional<QDateTime> when = parseDateTime(text);
    if (!when)
        return beforeT(text);
    // A text without a zone keeps its written date. With a zone the UTC day is used, so
    // "2024-05-07T23:30:00-05:00" shows 08 May 2024, while appointmentTime gives the local hour of
    // the same text.
    const QDate date = when->timeSpec() == Qt::LocalTime ? when->date() : when->toUTC().date();
    return date.toString(QStringLiteral("dd MMM yyyy"));
}

QString appointmentTime(const QString &text)
{
    if (text.isEmpty())
        return {};
    // A date without a time does parse, as midnight, so it shows "12:00 AM" rather than nothing.
    const std::optional<QDateTime> when = parseDateTime(text);
    if (!when)
        return {};
    return when->toLocalTime().time().toString(QStringLiteral("h:mm AP"));
}

QString appointmentStatusLabel(const QString &word)
{
    return word.isEmpty() ? word : word.left(1).toUpper() + word.mid(1);
}

// Words other than the five tested here, including an empty one, get blue.
StatusColors appointmentStatusColors(const QString &word, bool dark)
{
    if (word == QLatin1String("approved"))
        return statusGreen(dark);
    if (word == QLatin1String("rejected") || word == QLatin1String("cancelled"))
        return statusRed(dark);
    if (word == QLatin1String("rescheduled"))
        return statusAmber(dark);
    if (word == QLatin1String("completed"))
        return statusGrey(dark);
    return statusBlue(dark);
}

// The pointers must not be null. Dates are compared as text, which follows time order for
// year-first dates. "2024-05-07T09:30" is not below "2024-05-07", so today's appointments stay
// even after their hour has passed. A record without a date reads as empty and is dropped for any
// non-empty day.
void keepUpcoming(std::vector<const Json *> &records, const QString &day)
{
    std::vector<std::pair<QString, const Json *>> kept;
    kept.reserve(records.size());
    for (const Json *record : records) {
        QString date = read(*record, {"appointment_date"});
        if (date >= day)
            kept.emplace_back(std::move(date), record);
    }
    // Stable, so appointments with the same date text keep their incoming order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    records.clear();
    for (const auto &[date, record] : kept)
        records.push_back(record);
}

// Filters and sorts pointers into records first, so that only the records that remain are copied.
JsonList upcomingAppointments(const JsonList &records, const QString &day)
{
    std::vector<const Json *> kept;
    kept.reserve(records.size());
    for (const Json &record : records)
        kept.push_back(&record);
    keepUpcoming(kept, day);
    JsonList out;
    out.reserve(kept.size());
    for (const Json *record : kept)
        out.push_back(*record);
    return out;
}

QStringList appointmentTypes()
{
    return {QStringLiteral("parent"), QStringLiteral("teacher"), QStringLiteral("principal"),
            QStringLiteral("management"), QStringLiteral("other")};
}

QString appointmentTypeLabel(const QString &word)
{
    return appointmentStatusLabel(word);
}

// ---- admission enquiries ------------------------------------------------------------------------

QStringList enquiryStatuses()
{
    return {QStringLiteral("new"), QStringLiteral("contacted"), QStringLiteral("follow_up"),
            QStringLiteral("interested"), QStringLiteral("admission_done"), QStringLiteral("not_interested")};
}

// Also accepts "all", which is not among enquiryStatuses. An unknown word is returned in lower
// case.
QString enquiryStatusLabel(const QString &word)
{
    if (word == QLatin1String("all"))
        return QStringLiteral("All");
    if (word == QLatin1String("new"))
        return QStringLiteral("New");
    if (word == QLatin1String("contacted"))
        return QStringLiteral("Contacted");
    if (word == QLatin1String("follow_up"))
        return QStringLiteral("Follow-up");
    if (word == QLatin1String("interested"))
        return QStringLiteral("Interested");
    if (word == QLatin1String("admission_done"))
        return QStringLiteral("Admitted");
    if (word == QLatin1String("not_interested"))
        return QStringLiteral("Not Interested");
    return word.toLower();
}

QString enquiryMenuLabel(const QString &word)
{
    if (word == QLatin1String("admission_done"))
        return QStringLiteral("Admission Done");
    return enquiryStatusLabel(word);
}

// The follow_up and admission_done colours ignore the dark flag. "new" has no branch and shares
// blue with unknown words.
StatusColors enquiryStatusColors(const QString &word, bool dark)
{
    if (word == QLatin1String("contacted"))
        return statusAmber(dark);
    if (word == QLatin1String("follow_up"))
        return {rgb(0x7C3AED), rgb(0xEDE9FE)};
    if (word == QLatin1String("interested"))
        return statusGreen(dark);
    if (word == QLatin1String("admission_done"))
        return {rgb(0x047857), rgb(0xD1FAE5)};
    if (word == QLatin1String("not_interested"))
        return statusRed(dark);
    return statusBlue(dark);
}

bool enquiryIsFinal(const QString &word)
{
    return word == QLatin1String("admission_done") || word == QLatin1String("not_interested");
}

bool enquiryDueOn(const Json &enquiry, const QString &day)
{
    return isOfDay(enquiry, {"follow_up_date"}, day);
}

// Counts matches with this day only: a follow-up dated 2024-05-06 is not counted on 2024-05-07.
int enquiriesDueOn(const JsonList &records, const QString &day)
{
    return int(std::count_if(records.begin(), records.end(), [&day](const Json &r) { return enquiryDueOn(r, day); }));
}

// Only 1 takes the singular; 0 reads "0 enquiries need".
QString followUpBannerText(int count)
{
    return QString::number(count) + QLatin1Char(' ')
        + (count == 1 ? QStringLiteral("enquiry needs") : QStringLiteral("enquiries need"))
        + QStringLiteral(" follow-up today — tap to view");
}

QStringList enquirySources()
{
    return {QStringLiteral("walk_in"), QStringLiteral("phone"), QStringLiteral("whatsapp"),
            QStringLiteral("online"), QStringLiteral("reference"), QStringLiteral("other")};
}

QString enquirySourceLabel(const QString &word)
{
    // Works on a copy because replace changes the string in place. Empty pieces from doubled
    // underscores are skipped when capitalising but still joined, so their spaces remain.
    QStringList words = QString(word).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '));
    for (QString &w : words) {
        if (!w.isEmpty())
            w = w.left(1).toUpper() + w.mid(1);
    }
    return words.join(QLatin1Char(' '));
}

// The date is not parsed, so a text with a space instead of "T" is shown whole.
QString followUpShown(const QString &text)
{
    return beforeT(text);
}

} // namespace qb::office
