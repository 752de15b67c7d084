// The class timetable of the school: the period columns of each class and the entries that fill
// its cells.
//
//   GET    /timetable/periods          [periods] in id order
//   POST   /timetable/periods          {"name", "start_time", "end_time", "sort_order", "class_id", "class_name"}
//   PUT    /timetable/periods/{id}     the same keys; those sent replace the stored ones
//   DELETE /timetable/periods/{id}
//   GET    /timetable/entries          [entries] in id order
//   POST   /timetable/entries          {"class_id", "class_name", "weekday", "start_time", "end_time",
//                                       "subject", "subject_id", "teacher_id", "teacher_name"}
//   PUT    /timetable/entries/{id}, DELETE /timetable/entries/{id}
//
// Every signed-in role of the school reads both lists; the administrator, the reception, the
// office executive and the super admin change them. An entry is tied to its cell by class, day
// name and times; the day name is any text ("Monday", or a custom day such as "Activity Day").
// An entry whose teacher already has another class on that day at that start time is refused
// (422, naming that class).
//
//   timetable_periods.json   [{"name", "start_time", "end_time", "sort_order", "class_id", "class_name"}, ...]
//   timetable_entries.json   [{"class_id", "class_name", "weekday", "start_time", "end_time", "subject", ...}, ...]

#include "collection.h"
#include "module.h"

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

const std::initializer_list<const char *> kManagers = {"admin", "receptionist", "office_executive", "super_admin"};

// A time of day as "HH:MM" or "HH:MM:SS", kept as sent; anything else is refused.
void timeField(Json &record, const char *key, const QString &label, Validator &v)
{
    const QString text = textField(record, key, label, v);
    const QStringList parts = text.split(QLatin1Char(':'));
    bool hoursOk = false;
    bool minutesOk = false;
    bool secondsOk = parts.size() == 2;
    const int hours = parts.value(0).toInt(&hoursOk);
    const int minutes = parts.value(1).toInt(&minutesOk);
    if (parts.size() == 3) {
        const int seconds = parts.value(2).toInt(&secondsOk);
        secondsOk = secondsOk && seconds >= 0 && seconds <= 59;
    }
    const bool twoDigits = parts.size() >= 2 && parts.value(0).size() == 2 && parts.value(1).size() == 2;
    if (!text.isEmpty() && (!twoDigits || !secondsOk || !hoursOk || !minutesOk || hours < 0 || hours > 23 || minutes < 0 || minutes > 59))
        v.add(key, QStringLiteral("The %1 must be a time such as 08:30.").arg(label));
    else if (!text.isEmpty())
        record[key] = qb::ss(text);
}

// The minutes of a time text already checked by timeField.
int minutesOf(const Json &record, const char *key)
{
    const QStringList parts = json::text(json::find(record, key)).split(QLatin1Char(':'));
    return parts.value(0).toInt() * 60 + parts.value(1).toInt();
}

// A period needs a name and a start before its end.
void checkPeriod(Call &, Json &record, const Json &, Validator &v, bool)
{
    record["name"] = qb::ss(textField(record, "name", QStringLiteral("name"), v, Text::Trimmed, 100));
    timeField(record, "start_time", QStringLiteral("start time"), v);
    timeField(record, "end_time", QStringLiteral("end time"), v);
    if (!v.has("start_time") && !v.has("end_time") && minutesOf(record, "start_time") >= minutesOf(record, "end_time"))
        v.add("end_time", QStringLiteral("The end time must be after the start time."));
}

// The first five characters of a time: "08:00:00" and "08:00" are one start.
QString startKey(const Json &record)
{
    return json::text(json::find(record, "start_time")).left(5);
}

// A teacher teaches one class at a time: an entry is refused when its teacher already has
// another class's entry on that weekday at that start time.
void refuseTeacherClash(Call &call, Collection &entries, const Json &record, Validator &v)
{
    const auto teacher = json::wholeNumber(json::find(record, "teacher_id"));
    const auto classId = json::wholeNumber(json::find(record, "class_id"));
    if (!teacher || !classId || v.has("weekday") || v.has("start_time"))
        return;
    const auto ownId = json::wholeNumber(json::find(record, "id"));
    const QString day = json::text(json::find(record, "weekday"));
    const QString start = startKey(record);
    for (const Json *other : entries.records(call.schoolId())) {
        const auto otherId = json::wholeNumber(json::find(*other, "id"));
        if ((ownId && otherId == ownId) || json::wholeNumber(json::find(*other, "teacher_id")) != teacher
            || json::wholeNumber(json::find(*other, "class_id")) == classId
            || json::text(json::find(*other, "weekday")).compare(day, Qt::CaseInsensitive) != 0 || startKey(*other) != start)
            continue;
        QString name = json::text(json::find(*other, "class_name")).trimmed();
        if (name.isEmpty())
            name = QStringLiteral("another class");
        v.add("teacher_id", QStringLiteral("This teacher already has %1 on %2 at %3.").arg(name, day, start));
        return;
    }
}

void checkEntry(Call &call, Collection &entries, Json &record, Validator &v)
{
    record["weekday"] = qb::ss(textField(record, "weekday", QStringLiteral("weekday"), v, Text::Trimmed, 60));
    timeField(record, "start_time", QStringLiteral("start time"), v);
    timeField(record, "end_time", QStringLiteral("end time"), v);
    // An imported entry whose class the school does not know carries none (null), and an id
    // may come as text; anything else is refused.
    const Json *classId = json::find(record, "class_id");
    if (!json::isNone(classId) && !json::wholeNumber(classId))
        v.add("class_id", QStringLiteral("The class must be a class id."));
    refuseTeacherClash(call, entries, record, v);
}

} // namespace

QB_SAMPLE_MODULE(timetable)
{
    Resource periods(QStringLiteral("/timetable/periods"), m.collection(QStringLiteral("timetable_periods")));
    periods.named(QStringLiteral("Period"))
        .accepting({QStringLiteral("name"), QStringLiteral("start_time"), QStringLiteral("end_time"), QStringLiteral("sort_order"),
                    QStringLiteral("class_id"), QStringLiteral("class_name"), QStringLiteral("subject"),
                    QStringLiteral("teacher_name"), QStringLiteral("room_number")})
        .managedBy(kManagers)
        .validatedBy(&checkPeriod);
    periods.newestFirst = false;
    m.mount(periods);

    Collection &stored = m.collection(QStringLiteral("timetable_entries"));
    Resource entries(QStringLiteral("/timetable/entries"), stored);
    entries.named(QStringLiteral("Timetable entry"))
        .accepting({QStringLiteral("class_id"), QStringLiteral("class_name"), QStringLiteral("weekday"), QStringLiteral("start_time"),
                    QStringLiteral("end_time"), QStringLiteral("subject"), QStringLiteral("subject_id"), QStringLiteral("teacher_id"),
                    QStringLiteral("teacher_name"), QStringLiteral("room_number"), QStringLiteral("notes")})
        .managedBy(kManagers)
        .validatedBy([&stored](Call &call, Json &record, const Json &, Validator &v, bool) { checkEntry(call, stored, record, v); });
    entries.newestFirst = false;
    m.mount(entries);
}
