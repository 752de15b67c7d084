/*
 * Reads loosely typed result records and derives what a results list needs from them: dates,
 * percentages, grades, groups, labels and the day to show. A class test row first goes through
 * normalizeClassTestResult, which gives it the exam shape the other functions read. Dates go
 * through parseDate, by way of ResultDates where a record is dated. Groups and RecordRefs hold
 * pointers into the caller's list, so that list must stay alive and unchanged while they are in
 * use. DateSelection keeps state between calls: effectiveSelectedDate stores the posted days that
 * shiftSelectedDate then steps through, so it has to run first and again whenever the records
 * change.
 */
#include "screens/academics/results_records.h"

#include "core/app_theme.h"

#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace qb::results {

namespace {

// The colours of a subject line's band.
constexpr PaletteColor kBandGreen{0xFF059669, 0xFF059669};
constexpr PaletteColor kBandBlue{0xFF2563EB, 0xFF2563EB};
constexpr PaletteColor kBandAmber{0xFFD97706, 0xFFD97706};
constexpr PaletteColor kBandRed{0xFFDC2626, 0xFFDC2626};

// The result dates of many records, each distinct date text read once (the records must outlive
// it): a list reads one for each of thousands of records, often the same few texts, and each
// local time read asks the system's zone rules, once for the time and once for its instant.
class ResultDates
{
public:
    // A parsed time with its instant beside it, so that sorting and filtering compare plain
    // numbers. The defaults are the epoch, which is also what a record without a readable date
    // gets.
    struct Read
    {
        QDateTime when = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        qint64 msecs = 0;
    };

    // The first of published_at, exam_date, created_at, updated_at that parses; else the epoch.
    const Read &of(const Json &record)
    {
        for (const char *key : {"published_at", "exam_date", "created_at", "updated_at"}) {
            const Json *value = json::find(record, key);
            if (json::isNone(value))
                continue;
            // A value that is present but does not parse does not end the search: published_at
            // "soon" with exam_date "2024-05-02" gives 2 May.
            if (const Read *read = parsed(*value))
                return *read;
        }
        return m_epoch;
    }

private:
    // The pointer for a text stays valid while the map grows, because unordered_map does not move
    // its elements. The pointer for any other value is to m_other, which the next such value
    // overwrites, so use the result before asking for another.
    const Read *parsed(const Json &value)
    {
        if (!value.is_string()) {
            // Numbers and the like are never dates; read them the long way all the same.
            const std::optional<QDateTime> when = parseDate(json::text(&value));
            if (!when)
                return nullptr;
            m_other = Read{*when, when->toMSecsSinceEpoch()};
            return &m_other;
        }
        const std::string &text = value.get_ref<const std::string &>();
        // The key is a view of the record's own string, not a copy. A new entry starts as nullopt
        // and stays so when parsing fails, so an unreadable text is also parsed just once.
        auto [it, fresh] = m_byText.try_emplace(std::string_view(text));
        if (fresh) {
            if (const std::optional<QDateTime> when = parseDate(QString::fromStdString(text)))
                it->second = Read{*when, when->toMSecsSinceEpoch()};
        }
        return it->second ? &*it->second : nullptr;
    }

    std::unordered_map<std::string_view, std::optional<Read>> m_byText;
    Read m_other;
    const Read m_epoch;
};

// The value under key, or under fallback when that is absent or null; null when both are.
Json eitherOf(const Json &row, std::string_view key, std::string_view fallback)
{
    const Json *value = json::find(row, key);
    if (json::isNone(value))
        value = json::find(row, fallback);
    return json::isNone(value) ? Json(nullptr) : *value;
}

// The record a list entry stands for, whether the list holds records or pointers to them.
const Json &recordOf(const Json &record) { return record; }
// The pointer is followed unchecked, so a list of pointers must not hold a null one.
const Json &recordOf(const Json *record) { return *record; }

// Groups come out in the order in which their ids first appear, and records keep their order
// within a group: ids 5, 2, 5 give group 5 with the first and third record, then group 2. A record
// whose id is not a whole number is in no group.
template <typename List>
Groups groupBy(const List &records, std::string_view key)
{
    Groups groups;
    QHash<qint64, std::size_t> where; // id → its group's index
    // This must stay a reference: with a copy, the address stored below would be that of a loop
    // variable that is gone after the step.
    for (const auto &entry : records) {
        const Json &record = recordOf(entry);
        const auto id = json::wholeNumber(json::find(record, key));
        if (!id)
            continue;
        const auto it = where.constFind(*id);
        // The hash holds an index and not a pointer, since adding a group may move the groups
        // already there.
        if (it == where.constEnd()) {
            where.insert(*id, groups.size());
            groups.emplace_back(*id, RecordRefs{&record});
        } else {
            groups[*it].second.push_back(&record);
        }
    }
    return groups;
}

// The first record speaks for the whole list; later records are not searched when its value is
// absent or null.
template <typename List>
QString firstText(const List &records, std::string_view key, const QString &fallback)
{
    if (records.empty())
        return fallback;
    const Json *value = json::find(recordOf(records.front()), key);
    return json::isNone(value) ? fallback : json::text(value);
}

// Each record weighs the same, whatever its total: 10 of 20 and 90 of 100 give (50 + 90) / 2 = 70,
// not the 83.3 of the pooled marks. Records without a percentage are left out of the count instead
// of pulling the mean down as zeros.
template <typename List>
double meanPercentage(const List &records)
{
    double sum = 0;
    int count = 0;
    for (const auto &entry : records) {
        if (const auto p = examPercentage(recordOf(entry))) {
            sum += *p;
            ++count;
        }
    }
    return count ? sum / count : 0.0;
}

template <typename List>
std::vector<QDate> postedDays(const List &records)
{
    std::vector<QDate> days;
    ResultDates dates;
    for (const auto &entry : records) {
        const ResultDates::Read &t = dates.of(recordOf(entry));
        // Leaves out records without a readable date, which come back as the epoch with 0
        // milliseconds.
        if (t.msecs > 0)
            days.push_back(day(t.when));
    }
    // Sorting puts equal days side by side, which unique needs, and the ascending order is what
    // lets shownDate take the last day as the latest and shiftSelectedDate step through time.
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

// The selected date, or the latest posted date when nothing was posted on it.
QDate shownDate(const std::vector<QDate> &posted, const QDate &selected)
{
    if (!posted.empty() && std::find(posted.begin(), posted.end(), selected) == posted.end())
        return posted.back();
    return selected;
}

} // namespace

// ---- Texts ----------------------------------------------------------------------------------

QString screenTitle(ResultsScreenMode mode)
{
    return mode == ResultsScreenMode::exam ? QStringLiteral("Exam Results") : QStringLiteral("Class Test Results");
}

QString resultNoun(ResultsScreenMode mode)
{
    return mode == ResultsScreenMode::exam ? QStringLiteral("result") : QStringLiteral("class test result");
}

QString emptyTitle(ResultsScreenMode mode)
{
    return mode == ResultsScreenMode::exam ? QStringLiteral("No results yet") : QStringLiteral("No class test results yet");
}

QString emptyMessage(ResultsScreenMode mode)
{
    return mode == ResultsScreenMode::exam
               ? QStringLiteral("Exam results will appear here once they are published for the linked student.")
               : QStringLiteral("Class test results will appear here once they are published for the linked student.");
}

bool isStaff(UserRole role)
{
    return role == UserRole::teacher || role == UserRole::admin || role == UserRole::receptionist || role == UserRole::superAdmin;
}

// Every role that isStaff does not name, whatever it is, gets "parent".
QString roleWord(UserRole role)
{
    return isStaff(role) ? QStringLiteral("teacher") : QStringLiteral("parent");
}

// ---- Numbers and grades ---------------------------------------------------------------------

double numValue(const Json *value)
{
    // Unsigned values are read as such because one above the signed 64-bit maximum would come out
    // negative as a qint64.
    if (value && value->is_number_integer())
        return value->is_number_unsigned() ? double(value->get<quint64>()) : double(value->get<qint64>());
    if (value && value->is_number()) {
        const double n = value->get<double>();
        return std::isfinite(n) ? n : 0.0;
    }
    bool ok = false;
    const double n = json::text(value).trimmed().toDouble(&ok);
    return ok && std::isfinite(n) ? n : 0.0;
}

// Works on a copy, leaving the caller's row as it was. The copy is a temporary, so this calls the
// moving overload and not itself.
Json normalizeClassTestResult(const Json &row)
{
    return normalizeClassTestResult(Json(row));
}

// Everything needed from the row is read before the row is moved into the record, because its keys
// cannot be relied on afterwards. A row with marks_obtained "18", max_marks 20 and test_date
// "2024-05-02" gains published_at "2024-05-02" and one results line of 18 out of 20; its other
// keys stay.
Json normalizeClassTestResult(Json &&row)
{
    const double marks = numValue(json::find(row, "marks_obtained"));
    const double maximum = numValue(json::find(row, "max_marks"));
    const Json *subjectValue = json::find(row, "subject");
    const QString subject = json::isNone(subjectValue) ? QStringLiteral("Class Test") : json::text(subjectValue);
    Json publishedAt = eitherOf(row, "test_date", "created_at");
    Json studentName = eitherOf(row, "student_name", "name");
    Json className = eitherOf(row, "class_name", "class_names");
    // A row that is not an object becomes an empty record, which the lines below still give the
    // full set of keys.
    Json record = row.is_object() ? std::move(row) : Json::object();
    // Replaces a published_at the row already had, with null when it has neither test_date nor
    // created_at; ResultDates then goes on to the next date keys.
    record["published_at"] = std::move(publishedAt);
    record["student_name"] = std::move(studentName);
    record["class_name"] = std::move(className);
    // A list of one line, so that subjectRows and markSums see a class test as an exam in a single
    // subject.
    record["results"] = Json::array({Json{{"subject", ss(subject)}, {"marks", marks}, {"total_marks", maximum}}});
    return record;
}

// Returns copies of the lines, which may outlive the record; entries that are not objects are
// dropped, as they are in markSums.
JsonList subjectRows(const Json &record)
{
    JsonList rows;
    const Json *list = json::find(record, "results");
    if (!list || !list->is_array())
        return rows;
    for (const Json &row : *list)
        if (row.is_object())
            rows.push_back(row);
    return rows;
}

std::pair<double, double> markSums(const Json &record)
{
    double marks = 0, total = 0;
    const Json *list = json::find(record, "results");
    if (!list || !list->is_array())
        return {marks, total};
    for (const Json &row : *list) {
        if (!row.is_object())
            continue;
        // One walk over the row's keys for both values; a key that is missing counts 0.
        for (const auto &[key, value] : *row.get_ptr<const Json::object_t *>()) {
            if (key == "marks")
                marks += numValue(&value);
            else if (key == "total_marks")
                total += numValue(&value);
        }
    }
    return {marks, total};
}

// Written as a negated test so that a NaN total is refused along with zero and negative ones. The
// result is not capped: 45 of 60 gives 75, and 110 of 100 gives 110.
std::optional<double> percentage(double marks, double total)
{
    if (!(total > 0))
        return std::nullopt;
    return (marks * 100) / total;
}

// Pools the marks within one record, so larger papers weigh more: 40 of 50 and 30 of 150 make 70
// of 200, or 35, where the mean of the two percentages would be 50.
std::optional<double> examPercentage(const Json &record)
{
    const auto [marks, total] = markSums(record);
    return percentage(marks, total);
}

double averageScore(const JsonList &records)
{
    return meanPercentage(records);
}

double averageScore(const RecordRefs &records)
{
    return meanPercentage(records);
}

QString gradeFor(double percent)
{
    if (percent >= 90)
        return QStringLiteral("A+");
    if (percent >= 80)
        return QStringLiteral("A");
    if (percent >= 70)
        return QStringLiteral("B+");
    if (percent >= 60)
        return QStringLiteral("B");
    return QStringLiteral("C");
}

// The bands do not follow the grades one to one: "A+" and "A" share green, "B+" and "B" share
// blue, and "C" splits into amber from 50 and red below it.
QColor bandColour(double percent)
{
    if (percent >= 80)
        return kBandGreen.pick();
    if (percent >= 60)
        return kBandBlue.pick();
    if (percent >= 50)
        return kBandAmber.pick();
    return kBandRed.pick();
}

// ---- Dates ----------------------------------------------------------------------------------

namespace {

// The whole number written by the n ASCII digits at text[at]; none when one of them is not a
// digit or the text ends first.
std::optional<int> digitsAt(QStringView text, qsizetype at, int n)
{
    // Checking the range first lets parseDate probe positions past the end of a short text and
    // simply get none.
    if (at < 0 || at + n > text.size())
        return std::nullopt;
    int value = 0;
    for (qsizetype i = at; i < at + n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool charAt(QStringView text, qsizetype at, char16_t c)
{
    return at < text.size() && text[at].unicode() == c;
}

} // namespace

// Read by hand, position by position: the class list reads one date for each of thousands of
// records, and a regular expression with its captured strings cost most of that.
std::optional<QDateTime> parseDate(const QString &text)
{
    // A view into text, so nothing is copied. In "2024-05-02" the year is at 0, the month at 5 and
    // the day at 8, with the dashes at 4 and 7; one-digit months or days are refused.
    const QStringView s = QStringView(text).trimmed();
    const auto year = digitsAt(s, 0, 4);
    const auto month = digitsAt(s, 5, 2);
    const auto dayOfMonth = digitsAt(s, 8, 2);
    if (!year || !month || !dayOfMonth || !charAt(s, 4, u'-') || !charAt(s, 7, u'-'))
        return std::nullopt;
    // The time (after "T" or a space) and then the zone, if any; the text ends there.
    qsizetype at = 10;
    std::optional<int> hour, minute, second, millisecond;
    QStringView zone;
    if (at < s.size()) {
        const char16_t separator = s[at].unicode();
        if (separator != u'T' && separator != u't' && separator != u' ')
            return std::nullopt;
        // Counted from the separator at 10: in "2024-05-02T09:05" the hour is at 11, the colon at
        // 13 and the minute at 14. Adding 6 below moves to 16, where the seconds, the zone or the
        // end follows.
        hour = digitsAt(s, at + 1, 2);
        minute = digitsAt(s, at + 4, 2);
        if (!hour || !minute || !charAt(s, at + 3, u':'))
            return std::nullopt;
        at += 6;
        if (charAt(s, at, u':')) {
            second = digitsAt(s, at + 1, 2);
            if (!second)
                return std::nullopt;
            at += 3;
            if (charAt(s, at, u'.') || charAt(s, at, u',')) {
                const qsizetype from = ++at;
                // Runs past every digit of the fraction, though three at most are used, so that
                // the zone is looked for after them.
                while (digitsAt(s, at, 1))
                    ++at;
                if (at == from)
                    return std::nullopt;
                // Milliseconds: the first three digits, padded with zeros.
                int ms = 0;
                // Extra digits are cut off, not rounded: ".5" becomes 500 and ".123456" becomes
                // 123.
                for (qsizetype i = from; i < from + 3; ++i)
                    ms = ms * 10 + (i < at ? s[i].unicode() - u'0' : 0);
                millisecond = ms;
            }
        }
        // Takes all that is left, so stray characters after the time fail the zone checks below
        // and refuse the whole text.
        zone = s.mid(at);
    }
    // Digits alone do not make a date: "2024-02-30" gets this far and is refused here.
    const QDate date(*year, *month, *dayOfMonth);
    if (!date.isValid())
        return std::nullopt;
    // A zone is "Z", or a sign, two digits of hours and optionally (after an optional ":") two
    // of minutes.
    std::optional<int> offsetHours, offsetMinutes;
    bool utc = false;
    if (!zone.isEmpty()) {
        if (zone.size() == 1 && (zone[0] == u'Z' || zone[0] == u'z')) {
            utc = true;
        } else {
            if (zone[0] != u'+' && zone[0] != u'-')
                return std::nullopt;
            offsetHours = digitsAt(zone, 1, 2);
            // Accepts "+05", "+0530" and "+05:30". With the colon the minutes start at 4, so the
            // length must be 6; without it they start at 3 and the length must be 5. "+05:" has
            // length 4 and is refused. The minutes are assigned inside the condition, and stay
            // empty for the short form.
            const qsizetype minutesAt = charAt(zone, 3, u':') ? 4 : 3;
            if (!offsetHours || (zone.size() > 3 && (zone.size() != minutesAt + 2 || !(offsetMinutes = digitsAt(zone, minutesAt, 2)))))
                return std::nullopt;
        }
    }
    // A bare date is midnight local time, so its day is the one written.
    if (!hour)
        return QDateTime(date, QTime(0, 0), Qt::LocalTime);
    // An hour of 24 or a second of 60 makes the time invalid and refuses the text.
    const QTime time(*hour, *minute, second.value_or(0), millisecond.value_or(0));
    if (!time.isValid())
        return std::nullopt;
    if (zone.isEmpty())
        return QDateTime(date, time, Qt::LocalTime);
    if (utc)
        return QDateTime(date, time, Qt::UTC);
    const int hours = *offsetHours;
    const int minutes = offsetMinutes.value_or(0);
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    // The sign covers hours and minutes together: "-03:30" is -(10800 + 1800) = -12600 seconds.
    // 22:00 on 1 May at that offset becomes 01:30 UTC on 2 May, and day() then gives 2 May.
    const int offset = (zone[0] == u'-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset).toUTC();
}

// Builds a fresh cache for one record and copies the time out before that cache is gone. Code that
// walks a list keeps one ResultDates for all of it instead, as newestFirst does.
QDateTime resultDate(const Json &record)
{
    return ResultDates().of(record).when;
}

// The date in the time's own zone, with no conversion to local: a text with a zone gives its UTC
// day, one without gives the day as written.
QDate day(const QDateTime &t)
{
    return t.date();
}

bool isSameDate(const QDateTime &a, const QDateTime &b)
{
    return a.date() == b.date();
}

QString countText(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" result") : QStringLiteral(" results"));
}

// The pointers lead into records, so the result must not outlive that list. Each instant is worked
// out once, before sorting, and not again in every comparison.
RecordRefs newestFirst(const JsonList &records)
{
    std::vector<std::pair<qint64, const Json *>> keyed;
    keyed.reserve(records.size());
    ResultDates dates;
    for (const Json &record : records)
        keyed.emplace_back(dates.of(record).msecs, &record);
    // A stable sort keeps records of the same instant in the order they came in. Undated ones
    // count as 0 and so end up behind everything dated after 1970.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    RecordRefs sorted;
    sorted.reserve(records.size());
    for (const auto &entry : keyed)
        sorted.push_back(entry.second);
    return sorted;
}

// Copies the records in sorted order, for callers that need a list not tied to the original.
JsonList sortedNewestFirst(const JsonList &records)
{
    JsonList sorted;
    sorted.reserve(records.size());
    for (const Json *record : newestFirst(records))
        sorted.push_back(*record);
    return sorted;
}

// ---- Groups and class rows --------------------------------------------------------------------

Groups groupExamsByClass(const JsonList &records)
{
    return groupBy(records, "class_id");
}

Groups groupExamsByClass(const RecordRefs &records)
{
    return groupBy(records, "class_id");
}

Groups groupExamsByStudent(const JsonList &records)
{
    return groupBy(records, "student_id");
}

Groups groupExamsByStudent(const RecordRefs &records)
{
    return groupBy(records, "student_id");
}

QString examClassLabel(const JsonList &records)
{
    return firstText(records, "class_name", QStringLiteral("Class"));
}

QString examClassLabel(const RecordRefs &records)
{
    return firstText(records, "class_name", QStringLiteral("Class"));
}

QString examStudentName(const JsonList &records)
{
    return firstText(records, "student_name", QStringLiteral("Student"));
}

QString examStudentName(const RecordRefs &records)
{
    return firstText(records, "student_name", QStringLiteral("Student"));
}

QString classLabel(const Json &row)
{
    const Json *name = json::find(row, "name");
    if (json::isNone(name))
        name = json::find(row, "class_name");
    QString label = json::isNone(name) ? QStringLiteral("Class") : json::text(name);
    // A section that is blank is left out; otherwise "Grade 5" with section "B" reads "Grade 5 -
    // B".
    const QString section = json::text(json::find(row, "section"));
    if (!section.trimmed().isEmpty())
        label += QStringLiteral(" - ") + section;
    return label;
}

// ---- The shown date ---------------------------------------------------------------------------

QDate DateSelection::effectiveSelectedDate(const JsonList &records)
{
    // Stores the days for shiftSelectedDate. The day returned may differ from selectedDate, which
    // is left alone, so the user's choice shows again once records for it are there.
    availableDates = postedDays(records);
    return shownDate(availableDates, selectedDate);
}

QDate DateSelection::effectiveSelectedDate(const RecordRefs &records)
{
    availableDates = postedDays(records);
    return shownDate(availableDates, selectedDate);
}

void DateSelection::shiftSelectedDate(int step)
{
    // The index belonged to the day being left, so it starts over, even when the step is clamped
    // and the day stays the same.
    selectedExamIndex = 0;
    if (availableDates.empty()) {
        // Calendar days, so a day on which the clocks change is a day like any other.
        selectedDate = selectedDate.addDays(step);
        return;
    }
    const auto found = std::find(availableDates.begin(), availableDates.end(), selectedDate);
    // When nothing was posted on the selected day, stepping starts from the latest day, the one
    // shownDate shows in its place. With 1, 4 and 9 May posted and 6 May selected, current is 2: a
    // step of -1 goes to 4 May, and +1 is clamped to 9 May.
    const int current = found == availableDates.end() ? int(availableDates.size()) - 1 : int(found - availableDates.begin());
    const int target = std::clamp(current + step, 0, int(availableDates.size()) - 1);
    selectedDate = availableDates[std::size_t(target)];
}

// Leaves availableDates as it is; the next effectiveSelectedDate fills it anew.
void DateSelection::reset()
{
    selectedDate = QDate::currentDate();
    selectedExamIndex = 0;
}

} // namespace qb::results
