/*
 * Turns the rows of an imported sheet into an ordered list of period and entry bodies to post, and
 * turns stored periods and entries back into CSV lines. planImport drives the import: the first
 * row gives the column keys, and each later row becomes an ImportRecord, is judged a period or an
 * entry, is matched to a class and a teacher, and ends as a post or in a count. A period row is
 * remembered by name, so it must stand before the entry rows that borrow from it. Export and
 * sample share the column list of transferColumns, whose names the import looks up too. Nothing
 * here posts or opens a file.
 */
#include "screens/timetable/timetable_transfer_rules.h"

#include "core/class_records.h"
#include "screens/timetable/timetable_rules.h"
#include "services/spreadsheet/csv_writer.h"

#include <QSet>

namespace qb::timetable {

namespace {

// A null period gives an empty text, so callers can ask for a fallback without first checking that
// a period was found.
QString periodText(const Json *period, std::string_view key)
{
    return period ? json::text(json::find(*period, key)) : QString();
}

// The period name of a row: period_name, else name when the row has no period_name column.
QString periodNameOf(const ImportRecord &record)
{
    return valueOr(record, QStringLiteral("period_name"), QStringLiteral("name"));
}

// The presence of a column decides, not its content: a room_number cell that is there but blank
// gives an empty room, even when the period has "101". Only a record with neither column takes the
// period's room.
QString roomOf(const ImportRecord &record, const Json *period)
{
    if (record.contains(QStringLiteral("room_number")))
        return record.value(QStringLiteral("room_number"));
    if (record.contains(QStringLiteral("room")))
        return record.value(QStringLiteral("room"));
    return periodText(period, "room_number");
}

QString teacherTextOf(const ImportRecord &record)
{
    return valueOr(record, QStringLiteral("teacher_name"), QStringLiteral("teacher")).trimmed();
}

// The row's time when given, else the period's, normalized.
QString timeOf(const ImportRecord &record, const QString &key, const Json *period)
{
    // key names both the record's column and the period's field. value() gives an empty text for a
    // blank cell and for an absent column, so both fall back to the period's time.
    const QString own = record.value(key);
    return normalizeImportTime(own.isEmpty() ? periodText(period, ss(key)) : own);
}

// teacherNameOnly takes a pointer to Json, so the text is wrapped in a local value that lives
// until the call returns.
QString nameOnly(const QString &text)
{
    const Json value = ss(text);
    return teacherNameOnly(&value);
}

} // namespace

spreadsheet::SheetReadOptions importReadOptions()
{
    spreadsheet::SheetReadOptions options = spreadsheet::SheetReadOptions::storedValues();
    // The timetable reads its CSV files line by line: a quoted field ends with its line.
    options.csvQuotesEndAtLineEnd = true;
    return options;
}

QString normalizeImportTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QStringList parts = trimmed.split(QLatin1Char(':'));
    if (trimmed.isEmpty() || parts.size() < 2)
        return trimmed;
    // rightJustified pads but does not cut, so the "00 AM" of "9:00 AM" passes whole. Seconds drop
    // out because the third part is never read.
    return parts.at(0).rightJustified(2, QLatin1Char('0')) + QLatin1Char(':') + parts.at(1).rightJustified(2, QLatin1Char('0'));
}

ImportRecord importRecord(const QStringList &headers, const QStringList &cells)
{
    ImportRecord record;
    // A short row leaves the columns it does not reach out of the record, which valueOr and roomOf
    // treat differently from an empty cell. Cells beyond the last header have no key and are
    // dropped.
    const qsizetype reach = std::min(headers.size(), cells.size());
    for (qsizetype i = 0; i < reach; ++i) {
        if (!headers.at(i).isEmpty())
            record.insert(headers.at(i), cells.at(i).trimmed());
    }
    return record;
}

QString valueOr(const ImportRecord &record, const QString &key, const QString &fallback)
{
    // constFind tells an absent key from an empty cell, which value() alone could not: an empty
    // period_name stays empty even when name is filled.
    const auto found = record.constFind(key);
    return found != record.cend() ? *found : record.value(fallback);
}

bool isPeriodRow(const ImportRecord &record)
{
    if (record.value(QStringLiteral("type")).toLower() == QLatin1String("period"))
        return true;
    // Without the type, a row is judged by what it lacks: "Break" with two times and nothing else
    // is a period, and adding the weekday "Monday" makes it an entry.
    return record.value(QStringLiteral("subject")).isEmpty() && record.value(QStringLiteral("weekday")).isEmpty()
        && valueOr(record, QStringLiteral("class_id"), QStringLiteral("class_name")).isEmpty()
        && !periodNameOf(record).isEmpty();
}

QString importMatchKey(const QString &text)
{
    return text.simplified().toLower();
}

ImportLists::ImportLists(const std::vector<Json> &classList, const std::vector<Json> &teacherList)
    : classes(classList), teachers(teacherList)
{
    // The vectors run in step: classIds[i] and classLabels[i] describe classes[i], and
    // teacherKeys[i] describes teachers[i]. One value is pushed for every row, even for a missing
    // id or an empty name, because the matchers use the index to return the record.
    classIds.reserve(classes.size());
    classLabels.reserve(classes.size());
    for (const Json &row : classes) {
        classIds.push_back(classRecord::id(row));
        classLabels.push_back(classRecord::label(row).toLower());
    }
    teacherKeys.reserve(teachers.size());
    for (const Json &teacher : teachers)
        teacherKeys.push_back(importMatchKey(json::text(json::find(teacher, "name"))));
}

const Json *matchImportClass(const ImportLists &lists, const ImportRecord &record)
{
    bool isNumber = false;
    // isNumber turns false for a blank or non-numeric cell, so such a row does not look for id 0.
    // A class without an id holds nullopt, which equals no number.
    const qint64 id = record.value(QStringLiteral("class_id")).toLongLong(&isNumber);
    if (isNumber) {
        for (std::size_t i = 0; i < lists.classIds.size(); ++i) {
            if (lists.classIds[i] == id)
                return &lists.classes[i];
        }
    }
    // Also reached when class_id is a number that no class has, so a row with an outdated id can
    // still match by its name.
    const QString label = record.value(QStringLiteral("class_name")).trimmed().toLower();
    if (label.isEmpty())
        return nullptr;
    for (std::size_t i = 0; i < lists.classLabels.size(); ++i) {
        if (lists.classLabels[i] == label)
            return &lists.classes[i];
    }
    return nullptr;
}

const Json *matchImportTeacher(const ImportLists &lists, const ImportRecord &record)
{
    const QString key = importMatchKey(teacherTextOf(record));
    if (key.isEmpty())
        return nullptr;
    const std::vector<QString> &names = lists.teacherKeys;
    // Whole names are tried over the entire list before any part of a name, so "Ann" finds the
    // teacher Ann even when "Joanne" stands earlier. Of two teachers with the same name the first
    // wins.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == key)
            return &lists.teachers[i];
    }
    // A part of a name counts only when it points at one teacher: "Ann" must not become the
    // first "Joanne" of the list. A teacher without a name is part of no text.
    const Json *only = nullptr;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Containment is tried both ways: "ann" is part of "ann lee", and "mrs ann lee" holds "ann
        // lee". The check for an empty name is needed because contains() is true for an empty
        // text, so a nameless teacher would otherwise match every row.
        if (names[i].isEmpty() || !(names[i].contains(key) || key.contains(names[i])))
            continue;
        if (only)
            return nullptr;
        only = &lists.teachers[i];
    }
    return only;
}

// All fields go out as text, sort_order included, and an absent column gives an empty text. The
// null passed to roomOf means a period inherits its room from nowhere.
Json importPeriodBody(const ImportRecord &record)
{
    Json body = Json::object();
    body["name"] = ss(periodNameOf(record));
    body["start_time"] = ss(normalizeImportTime(record.value(QStringLiteral("start_time"))));
    body["end_time"] = ss(normalizeImportTime(record.value(QStringLiteral("end_time"))));
    body["sort_order"] = ss(record.value(QStringLiteral("sort_order")));
    body["subject"] = ss(record.value(QStringLiteral("subject")));
    body["teacher_name"] = ss(record.value(QStringLiteral("teacher_name")));
    body["room_number"] = ss(roomOf(record, nullptr));
    return body;
}

// Fills gaps from the period, which may be null. Subject and times fall back to it when the cell
// is blank, the room only when its column is absent; weekday and notes come from the row alone.
Json importEntryBody(const ImportRecord &record, const Json *period, const Json *matchedClass, const Json *teacher)
{
    Json body = Json::object();
    const QString classIdCell = record.value(QStringLiteral("class_id"));
    // Empty both when no class was matched and when the matched class has no id.
    const std::optional<qint64> classId = matchedClass ? classRecord::id(*matchedClass) : std::nullopt;
    bool cellIsNumber = false;
    const qint64 cellId = classIdCell.toLongLong(&cellIsNumber);
    // The row's own id goes as written when it is the class matched; a class found by its name
    // goes by its own id, so the entry lands on that class.
    const qint64 matchedId = classId.value_or(0);
    // With class 7 matched, the cell "7" goes out as the text "7", while the cell "99" on a row
    // matched by name goes out as the number 7. A cell with no class behind it is kept as written,
    // and no cell and no id gives null.
    if (!classIdCell.isEmpty() && (!classId || (cellIsNumber && cellId == matchedId)))
        body["class_id"] = ss(classIdCell);
    else if (classId)
        body["class_id"] = matchedId;
    else
        body["class_id"] = nullptr;
    const QString className = record.value(QStringLiteral("class_name"));
    body["class_name"] = ss(!className.isEmpty() ? className : matchedClass ? classRecord::label(*matchedClass) : QString());
    const QString subject = record.value(QStringLiteral("subject"));
    body["subject"] = ss(subject.isEmpty() ? periodText(period, "subject") : subject);
    const Json *subjectId = period ? json::find(*period, "subject_id") : nullptr;
    body["subject_id"] = json::isNone(subjectId) ? Json(std::string()) : *subjectId;

    // A teacher the school does not know keeps the row's own text, without an id; only a row
    // without a teacher takes the period's.
    const QString teacherText = teacherTextOf(record);
    if (teacher) {
        const Json *id = json::find(*teacher, "id");
        // The id is copied as the Json it is, so its stored type survives; a missing one becomes
        // an empty text.
        body["teacher_id"] = json::isNone(id) ? Json(std::string()) : *id;
        body["teacher_name"] = ss(nameOnly(teacherLabel(*teacher)));
    } else if (!teacherText.isEmpty()) {
        // The id is emptied rather than taken from the period, since the period's id would belong
        // to another teacher than the name posted beside it.
        body["teacher_id"] = std::string();
        body["teacher_name"] = ss(teacherText);
    } else {
        const Json *id = period ? json::find(*period, "teacher_id") : nullptr;
        body["teacher_id"] = json::isNone(id) ? Json(std::string()) : *id;
        body["teacher_name"] = ss(nameOnly(periodText(period, "teacher_name")));
    }
    body["room_number"] = ss(roomOf(record, period));
    body["weekday"] = ss(record.value(QStringLiteral("weekday")));
    body["start_time"] = ss(timeOf(record, QStringLiteral("start_time"), period));
    body["end_time"] = ss(timeOf(record, QStringLiteral("end_time"), period));
    body["notes"] = ss(record.value(QStringLiteral("notes")));
    return body;
}

namespace {

// What makes two entries the same: class, day, times and subject.
QString entryKey(const Json &entry)
{
    // The separator keeps neighbouring fields apart: without it class 1 with weekday "2" and class
    // 12 without a weekday would both begin "12". Weekday and subject are compared in the letter
    // case they have.
    const std::optional<qint64> classId = json::nullableInt(json::find(entry, "class_id"));
    return (classId ? QString::number(*classId) : QString()) + QChar(0x1f) + json::text(json::find(entry, "weekday")) + QChar(0x1f)
        + timeKey(json::find(entry, "start_time")) + QChar(0x1f) + timeKey(json::find(entry, "end_time")) + QChar(0x1f)
        + json::text(json::find(entry, "subject")).trimmed();
}

// name must come trimmed and lower-cased, and start and end must come from timeKey; only the
// period's side is prepared here.
bool samePeriod(const Json &period, const QString &name, const QString &start, const QString &end)
{
    return json::text(json::find(period, "name")).trimmed().toLower() == name && timeKey(json::find(period, "start_time")) == start
        && timeKey(json::find(period, "end_time")) == end;
}

} // namespace

ImportPlan planImport(const spreadsheet::SheetRows &rows, const std::vector<Json> &classes,
                      const std::vector<Json> &teachers, const std::vector<Json> &periods, const std::vector<Json> &entries)
{
    ImportPlan plan;
    if (rows.isEmpty())
        return plan;
    QStringList headers;
    headers.reserve(rows.first().size());
    for (const QString &cell : rows.first())
        headers.append(spreadsheet::headerKey(cell));
    const ImportLists lists(classes, teachers);
    QHash<QString, Json> periodIndex;
    // insert replaces, so of several periods with the same name the last one is what entry rows
    // inherit from.
    for (const Json &period : periods)
        periodIndex.insert(json::text(json::find(period, "name")).trimmed().toLower(), period);
    // What is there already, and what this import posts: nothing is posted twice.
    std::vector<Json> knownPeriods = periods;
    QSet<QString> knownEntries;
    for (const Json &entry : entries)
        knownEntries.insert(entryKey(entry));

    // Row 0 is the header. A data row that is not blank ends in exactly one place: a post, skipped
    // or present.
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const ImportRecord record = importRecord(headers, rows.at(r));
        // all_of is also true for an empty record, so a row without one keyed cell is passed over
        // too. Blank rows are not counted as skipped.
        if (std::all_of(record.cbegin(), record.cend(), [](const QString &value) { return value.isEmpty(); }))
            continue;
        const QString periodName = periodNameOf(record);
        if (isPeriodRow(record)) {
            Json body = importPeriodBody(record);
            const QString start = json::text(body["start_time"]);
            const QString end = json::text(body["end_time"]);
            if (periodName.isEmpty() || start.isEmpty() || end.isEmpty()) {
                ++plan.skipped;
                continue;
            }
            const QString key = periodName.toLower();
            // Indexed before the check for a known period, so later entry rows inherit from the
            // file's row even when it is not posted. It stores a copy, because body is moved into
            // the plan below.
            periodIndex.insert(key, body);
            const bool known = std::any_of(knownPeriods.cbegin(), knownPeriods.cend(), [&](const Json &period) {
                return samePeriod(period, key, timeKey(&body["start_time"]), timeKey(&body["end_time"]));
            });
            if (known) {
                ++plan.present;
                continue;
            }
            // The copy has to be taken before the move in the next line empties body.
            knownPeriods.push_back(body);
            plan.posts.push_back({true, std::move(body)});
            ++plan.periods;
            continue;
        }
        const auto found = periodIndex.constFind(periodName.toLower());
        // Null for an unknown name, which is no error in itself: the row must then bring its own
        // subject and times. The pointer stays valid because the index does not change again
        // within this pass.
        const Json *period = found != periodIndex.cend() ? &*found : nullptr;
        const QString weekday = record.value(QStringLiteral("weekday"));
        const QString subject = record.value(QStringLiteral("subject"));
        // The subject may come from the period, the weekday may not.
        if (weekday.isEmpty() || (subject.isEmpty() && periodText(period, "subject").isEmpty())) {
            ++plan.skipped;
            continue;
        }
        const Json *matchedClass = matchImportClass(lists, record);
        Json body = importEntryBody(record, period, matchedClass, matchImportTeacher(lists, record));
        // Checked on the finished body, not the row, because blank times may have been filled from
        // the period.
        if (json::text(body["start_time"]).isEmpty() || json::text(body["end_time"]).isEmpty()) {
            ++plan.skipped;
            continue;
        }
        // An entry of no class of the school would show on no grid.
        if (!matchedClass) {
            // Two rows naming an unknown "Class 11 - B" add 2 to skipped but list the name once.
            ++plan.skipped;
            QString named = record.value(QStringLiteral("class_name"));
            if (named.isEmpty())
                named = record.value(QStringLiteral("class_id"));
            if (named.isEmpty())
                ++plan.withoutClass;
            else if (!plan.missingClasses.contains(named))
                plan.missingClasses.append(named);
            continue;
        }
        // Built from the body, so inherited times and subject count. Two rows that differ only in
        // teacher or room share a key, and the second counts as present.
        const QString key = entryKey(body);
        if (knownEntries.contains(key)) {
            ++plan.present;
            continue;
        }
        knownEntries.insert(key);
        plan.posts.push_back({false, std::move(body)});
        ++plan.entries;
    }
    return plan;
}

QString importSummary(const ImportPlan &plan)
{
    QString text = QStringLiteral("Imported %1 entries, %2 periods, skipped %3").arg(plan.entries).arg(plan.periods).arg(plan.skipped);
    QStringList reasons;
    if (!plan.missingClasses.isEmpty())
        reasons << QStringLiteral("class not found: ") + plan.missingClasses.join(QStringLiteral(", "));
    if (plan.withoutClass > 0)
        reasons << QStringLiteral("%1 without a class").arg(plan.withoutClass);
    if (!reasons.isEmpty())
        text += QStringLiteral(" (") + reasons.join(QStringLiteral("; ")) + QLatin1Char(')');
    // Rows already present are not part of skipped, so they stand outside the brackets that
    // explain the skipped ones.
    if (plan.present > 0)
        text += QStringLiteral(", %1 already present").arg(plan.present);
    return text;
}

const QStringList &transferColumns()
{
    // exportPeriodCells and sampleText fill their cells by position, so a change of order or
    // number here must be made there too; exportEntryCells follows the keys by itself.
    static const QStringList columns{"type",        "period_name", "sort_order", "class_name", "subject", "teacher_name",
                                     "room_number", "weekday",     "start_time", "end_time",   "notes"};
    return columns;
}

QStringList exportPeriodCells(const Json &period)
{
    // One cell per column of transferColumns, in its order; the empty ones are class_name, weekday
    // and notes.
    return {QStringLiteral("period"),
            periodText(&period, "name"),
            periodText(&period, "sort_order"),
            QString(),
            periodText(&period, "subject"),
            teacherNameOnly(json::find(period, "teacher_name")),
            periodText(&period, "room_number"),
            QString(),
            periodText(&period, "start_time"),
            periodText(&period, "end_time"),
            QString()};
}

QStringList exportEntryCells(const Json &entry)
{
    // The columns' keys, made once rather than for every cell.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        for (const QString &column : transferColumns())
            out.push_back(ss(column));
        return out;
    }();
    QStringList cells;
    cells.reserve(qsizetype(keys.size()));
    // Apart from the three keys handled by name, a column is read from the entry's field of the
    // same name, so a new column needs such a field or a branch here. period_name stays empty
    // because an entry's line carries its own times and subject.
    for (const std::string &key : keys) {
        if (key == "type")
            cells.append(QStringLiteral("entry"));
        else if (key == "period_name")
            cells.append(QString());
        else if (key == "teacher_name")
            cells.append(teacherNameOnly(json::find(entry, "teacher_name")));
        else
            cells.append(periodText(&entry, key));
    }
    return cells;
}

void exportLines(const std::vector<Json> &periods, const std::vector<Json> &entries,
                 const std::function<void(const QStringList &cells, bool quoted)> &line)
{
    // Lines are handed over one at a time and none is kept, so a receiver can write them out
    // without holding the whole text.
    line(transferColumns(), false);
    for (const Json &period : periods)
        line(exportPeriodCells(period), true);
    for (const Json &entry : entries)
        line(exportEntryCells(entry), true);
}

QString exportText(const std::vector<Json> &periods, const std::vector<Json> &entries)
{
    QString text;
    exportLines(periods, entries, [&text](const QStringList &cells, bool quoted) { spreadsheet::appendCsvLine(text, cells, quoted); });
    return text;
}

QString exportFileName(qint64 msecsSinceEpoch)
{
    return QStringLiteral("timetable_export_") + QString::number(msecsSinceEpoch) + QStringLiteral(".csv");
}

QString sampleText()
{
    // The teacher is one of the demo school's, so the sample imports with its teacher matched.
    const QString teacher = QStringLiteral("Priya Verma");
    QString text = spreadsheet::csvLine(transferColumns(), false);
    // The period's line comes first because the entry's line leaves its times blank: on import it
    // takes 09:00 and 09:40 from "Period 1".
    text += spreadsheet::csvLine({"period", "Period 1", "1", "", "Mathematics", teacher, "101", "", "09:00", "09:40", ""}, false);
    text += spreadsheet::csvLine({"entry", "Period 1", "", "Class 10 - A", "Mathematics", teacher, "101", "Monday", "", "", ""}, false);
    // Drops the line break that ends the last line.
    text.chop(1);
    return text;
}

} // namespace qb::timetable
