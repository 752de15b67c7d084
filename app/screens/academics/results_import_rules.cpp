/*
 * Turns a results file into request bodies in stages, without touching widgets. Cells are read,
 * then split into a header and data rows by importTable; buildPreviewRows matches each data row to
 * a student and judges it, giving one preview row per subject; groupPreviewRows keeps the ready
 * ones, and the two body functions wrap them for sending. Headers, names, roll numbers and
 * subjects are compared through normalised keys, while the raw text is kept for display. Nothing
 * is remembered between calls beyond constant lookup tables, but the student index points into the
 * caller's student list, which must stay unchanged while it is used.
 */
#include "screens/academics/results_import_rules.h"

#include "core/class_records.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace qb::results {

namespace {

using spreadsheet::SheetRow;
using spreadsheet::SheetRows;

// Spellings of a header mapped to the one key the import uses. The entries have to be in headerKey
// form, because normalizeHeader looks them up after that step: "Roll Number" becomes "roll_number"
// and then "roll_no". The table is built once, on the first call.
const QHash<QString, QString> &headerKeys()
{
    static const QHash<QString, QString> keys = [] {
        QHash<QString, QString> k;
        for (const char *h : {"student", "student_name", "name", "full_name"})
            k.insert(QString::fromLatin1(h), QStringLiteral("student_name"));
        for (const char *h : {"class", "class_name", "standard"})
            k.insert(QString::fromLatin1(h), QStringLiteral("class_name"));
        for (const char *h : {"section", "sec"})
            k.insert(QString::fromLatin1(h), QStringLiteral("section"));
        for (const char *h : {"roll", "roll_no", "roll_number", "roll_num"})
            k.insert(QString::fromLatin1(h), QStringLiteral("roll_no"));
        for (const char *h : {"subject", "sub"})
            k.insert(QString::fromLatin1(h), QStringLiteral("subject"));
        for (const char *h : {"marks", "obtained", "obtained_marks", "marks_obtained"})
            k.insert(QString::fromLatin1(h), QStringLiteral("marks"));
        // A plain "Total" header lands here too, so in a long file it can supply the maximum
        // marks, and in a wide file it is kept out of the subjects.
        for (const char *h : {"total", "total_marks", "max_marks", "maximum", "maximum_marks"})
            k.insert(QString::fromLatin1(h), QStringLiteral("total_marks"));
        k.insert(QStringLiteral("grade"), QStringLiteral("grade"));
        return k;
    }();
    return keys;
}

// A text value of a student record: its text form, "" for none.
QString recordText(const Json &record, const char *key)
{
    return json::text(json::find(record, key));
}

// The student's value, else the file's: a student record without the key (or with an empty
// text) keeps what the file or the class says.
QString studentOr(const Json *student, const char *key, const QString &fallback)
{
    if (student) {
        const QString value = recordText(*student, key);
        if (!value.isEmpty())
            return value;
    }
    return fallback;
}

Json numberOrNull(const std::optional<double> &value)
{
    return value ? Json(*value) : Json();
}

// The one student whose name key contains key or lies within it, from precomputed name keys.
const Json *looseMatch(const JsonList &students, const std::vector<QString> &nameKeys, const QString &key)
{
    // Every string contains the empty one, so a blank key on either side would match anybody; both
    // sides are ruled out.
    if (key.isEmpty())
        return nullptr;
    const Json *found = nullptr;
    for (std::size_t i = 0; i < students.size(); ++i) {
        const QString &candidate = nameKeys[i];
        // Containment counts in both directions: "ann" finds "joanna", and "joanna" finds "ann".
        if (candidate.isEmpty() || !(candidate.contains(key) || key.contains(candidate)))
            continue;
        if (found)
            return nullptr; // several qualify: a guess, so nobody
        found = &students[i];
    }
    return found;
}

// One key per student in the list's order, empty ones included, because looseMatch pairs the two
// by position.
std::vector<QString> nameKeysOf(const JsonList &students)
{
    std::vector<QString> keys;
    keys.reserve(students.size());
    for (const Json &student : students)
        keys.push_back(matchKey(json::find(student, "name")));
    return keys;
}

} // namespace

// ---- Reading ------------------------------------------------------------------------------

spreadsheet::SheetReadOptions importReadOptions()
{
    spreadsheet::SheetReadOptions options = spreadsheet::SheetReadOptions::storedValues();
    options.dropBlankCsvRows = true;
    return options;
}

bool isImportExtension(const QString &extension)
{
    const QString e = extension.toLower();
    return e == u"csv" || e == u"xlsx" || e == u"xls";
}

SheetRows readResultFile(const QString &path)
{
    // The reader chooses by the path's ending, which is the picked file's extension: ".xlsx"
    // as a workbook, anything else (".csv", ".xls") as text.
    return spreadsheet::readSheetFile(path, importReadOptions());
}

SheetRows readResultFile(const QString &path, QList<qint64> &numbers, WorkProgress *progress)
{
    spreadsheet::SheetReadOptions options = importReadOptions();
    options.progress = progress;
    return spreadsheet::readSheetFile(path, options, numbers);
}

// ---- Headers and layout -------------------------------------------------------------------

QString normalizeHeader(const QString &cell)
{
    const QString key = spreadsheet::headerKey(cell);
    return headerKeys().value(key, key);
}

bool isReservedHeader(const QString &normalized)
{
    // Percentages and serial numbers are numeric, so without this list subjectColumns would take
    // them for subjects.
    static const QSet<QString> reserved = {
        QStringLiteral("student_name"), QStringLiteral("class_name"), QStringLiteral("section"),
        QStringLiteral("roll_no"),      QStringLiteral("subject"),    QStringLiteral("marks"),
        QStringLiteral("total_marks"),  QStringLiteral("grade"),      QStringLiteral("total"),
        QStringLiteral("percentage"),   QStringLiteral("percent"),    QStringLiteral("sr_no"),
        QStringLiteral("s_no"),         QStringLiteral("serial_no"),  QStringLiteral("serial_number"),
    };
    return reserved.contains(normalized);
}

QString cellFor(const QStringList &normalized, const QString &key, const QStringList &row)
{
    // With a repeated header the leftmost column is used, even when its cell is blank. A row
    // shorter than the header gives an empty text.
    const qsizetype at = normalized.indexOf(key);
    if (at < 0 || at >= row.size())
        return {};
    return trimBlank(row.at(at));
}

QString matchKey(const QString &text)
{
    return trimBlank(text).toLower().simplified();
}

QString matchKey(const Json *value)
{
    return matchKey(json::text(value));
}

std::optional<double> decimalNumber(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral(R"(^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?$)"));
    const QString t = trimBlank(text);
    if (t.isEmpty() || !plain.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool isLongLayout(const QStringList &normalized)
{
    return normalized.contains(QStringLiteral("subject")) && normalized.contains(QStringLiteral("marks"));
}

std::vector<SubjectColumn> subjectColumns(const QStringList &normalized, const QStringList &raw, const SheetRows &dataRows)
{
    std::vector<SubjectColumn> columns;
    for (int i = 0; i < raw.size(); ++i) {
        const QString header = trimBlank(raw.at(i));
        const QString key = i < normalized.size() ? normalized.at(i) : QString();
        if (header.isEmpty() || isReservedHeader(key))
            continue;
        // One number in any row is enough; a column of remarks alone is left out. For the guide's
        // example the columns at 2 to 6, counted from 0, remain, since the others are reserved.
        const bool holdsNumber = std::any_of(dataRows.cbegin(), dataRows.cend(), [i](const SheetRow &row) {
            return i < row.size() && decimalNumber(row.at(i)).has_value();
        });
        if (holdsNumber)
            columns.push_back(SubjectColumn{i, header});
    }
    return columns;
}

ImportTable importTable(const SheetRows &cells, const QList<qint64> &numbers)
{
    ImportTable table;
    if (cells.isEmpty())
        return table;
    for (const QString &cell : cells.first()) {
        table.raw << trimBlank(cell);
        table.normalized << normalizeHeader(cell);
    }
    // Row 0 is the header. numbers runs parallel to cells, header included, so a kept row and its
    // number are added together: with numbers 1, 2, 5 and a blank second row, only 5 is kept.
    for (qsizetype r = 1; r < cells.size(); ++r) {
        const SheetRow &row = cells.at(r);
        if (std::any_of(row.cbegin(), row.cend(), [](const QString &c) { return !trimBlank(c).isEmpty(); })) {
            table.dataRows.push_back(row);
            if (r < numbers.size())
                table.dataRowNumbers.push_back(numbers.at(r));
        }
    }
    return table;
}

// ---- Matching and the preview -------------------------------------------------------------

StudentIndex::StudentIndex(const JsonList &students)
    : m_students(&students)
    , m_nameKeys(nameKeysOf(students))
{
    // The entries point into students itself, so adding or removing records while the index is in
    // use could leave them dangling.
    for (const Json &student : students) {
        enter(m_byRoll, matchKey(json::find(student, "roll_no")), &student);
        enter(m_byName, matchKey(json::find(student, "name")), &student);
    }
}

void StudentIndex::enter(QHash<QString, Entry> &index, const QString &key, const Json *student)
{
    // Students without a roll number or name are not entered, otherwise they would all share the
    // empty key.
    if (key.isEmpty())
        return;
    // A repeated key keeps its entry and is only marked. Removing it instead would make match
    // treat the key as unknown and go on to a weaker test.
    auto it = index.find(key);
    if (it == index.end())
        index.insert(key, Entry{student, false});
    else
        it->shared = true;
}

const Json *StudentIndex::match(const QString &roll, const QString &name) const
{
    // Roll numbers compare as text, so "01" and "1" differ. Once a roll number is known it decides
    // the row alone: the name is not checked against it, and a shared number ends the search with
    // nobody.
    const QString rollKey = matchKey(roll);
    if (!rollKey.isEmpty()) {
        const auto it = m_byRoll.constFind(rollKey);
        if (it != m_byRoll.constEnd())
            return it->shared ? nullptr : it->student;
    }
    const QString nameKey = matchKey(name);
    if (nameKey.isEmpty())
        return nullptr;
    const auto it = m_byName.constFind(nameKey);
    if (it != m_byName.constEnd())
        return it->shared ? nullptr : it->student;
    return looseMatch(*m_students, m_nameKeys, nameKey);
}

const Json *findLooseNameMatch(const JsonList &students, const QString &nameKey)
{
    return looseMatch(students, nameKeysOf(students), nameKey);
}

QString previewMessage(const PreviewInput &input)
{
    if (!input.student)
        return kStudentNotMatched;
    if (trimBlank(input.subject).isEmpty())
        return kSubjectMissing;
    // The optionals are tested before they are read. Both ends are allowed: with a total of 100,
    // marks of 0 and 100 are ready and 100.5 is not.
    const bool valid = input.marks && input.total && *input.total > 0 && *input.marks >= 0 && *input.marks <= *input.total;
    return valid ? kReady : kMarksInvalid;
}

Json previewRow(const PreviewInput &input)
{
    const QString message = previewMessage(input);
    const Json *student = input.student;
    Json row = Json::object();
    row["row_number"] = input.rowNumber;
    // Means ready to import, not merely that a student was found: a known student with bad marks
    // gets false here, while student_id is still filled from the record.
    row["matched"] = message == kReady;
    row["student_id"] = student && json::find(*student, "id") ? (*student)["id"] : Json();
    row["student_name"] = ss(studentOr(student, "name", input.fileName));
    row["class_name"] = ss(studentOr(student, "class_name", input.className));
    row["section"] = ss(studentOr(student, "section", input.section));
    row["roll_no"] = ss(studentOr(student, "roll_no", input.fileRoll));
    row["subject"] = ss(trimBlank(input.subject));
    row["marks"] = numberOrNull(input.marks);
    row["total_marks"] = numberOrNull(input.total);
    row["grade"] = ss(input.grade);
    row["message"] = ss(message);
    return row;
}

JsonList buildPreviewRows(const ImportTable &table, const JsonList &students, double defaultTotal, const Json &classRow)
{
    const StudentIndex index(students);
    const QString defaultClass = json::textOf(classRow, {"class_name", "name"});
    const QString defaultSection = recordText(classRow, "section");
    const bool longLayout = isLongLayout(table.normalized);
    const std::vector<SubjectColumn> columns =
        longLayout ? std::vector<SubjectColumn>{} : subjectColumns(table.normalized, table.raw, table.dataRows);
    const QStringList &keys = table.normalized;

    JsonList preview;
    // Room for the whole result: two data rows with five subject columns give 10 preview rows. The
    // 1 covers the long layout and a wide file without subject columns, where each data row gives
    // one.
    preview.reserve(std::size_t(table.dataRows.size()) * std::max<std::size_t>(1, columns.size()));
    for (qsizetype i = 0; i < table.dataRows.size(); ++i) {
        const SheetRow &row = table.dataRows.at(i);
        PreviewInput input;
        // The row's number in the file where it is known, else its place among the data rows
        // (the header being row 1).
        input.rowNumber = i < table.dataRowNumbers.size() ? int(table.dataRowNumbers.at(i)) : int(i) + 2;
        const QString rowClass = cellFor(keys, QStringLiteral("class_name"), row);
        const QString rowSection = cellFor(keys, QStringLiteral("section"), row);
        input.className = rowClass.isEmpty() ? defaultClass : rowClass;
        input.section = rowSection.isEmpty() ? defaultSection : rowSection;
        input.fileRoll = cellFor(keys, QStringLiteral("roll_no"), row);
        input.fileName = cellFor(keys, QStringLiteral("student_name"), row);
        input.student = index.match(input.fileRoll, input.fileName);

        if (longLayout) {
            input.subject = cellFor(keys, QStringLiteral("subject"), row);
            input.marks = decimalNumber(cellFor(keys, QStringLiteral("marks"), row));
            // defaultTotal plays no part here. Without a total column this is empty, and
            // previewMessage cannot find the marks valid.
            input.total = decimalNumber(cellFor(keys, QStringLiteral("total_marks"), row));
            input.grade = cellFor(keys, QStringLiteral("grade"), row);
            preview.push_back(previewRow(input));
        } else if (columns.empty()) {
            // No subject column was found, so subject stays empty and the row is shown as
            // unmatched or with its subject missing rather than being dropped.
            input.total = defaultTotal;
            preview.push_back(previewRow(input));
        } else {
            // The file's grade column is not read in this layout, so grade stays empty on each of
            // these rows.
            input.total = defaultTotal;
            for (const SubjectColumn &column : columns) {
                input.subject = column.name;
                input.marks = column.index < row.size() ? decimalNumber(row.at(column.index)) : std::nullopt;
                preview.push_back(previewRow(input));
            }
        }
    }
    return preview;
}

PreviewCounts previewCounts(const JsonList &preview)
{
    PreviewCounts counts;
    counts.rows = int(preview.size());
    counts.matched = int(std::count_if(preview.cbegin(), preview.cend(), [](const Json &row) {
        return json::isTrue(json::find(row, "matched"));
    }));
    counts.review = counts.rows - counts.matched;
    return counts;
}

JsonList groupPreviewRows(const JsonList &preview)
{
    JsonList rows;
    QSet<QString> seen;
    for (const Json &row : preview) {
        // Rows that are not ready are skipped before duplicates are looked for, so a bad first
        // entry does not shut out a good later one.
        if (!json::isTrue(json::find(row, "matched")))
            continue;
        // For student 7, "Math" and " math " both give "7|math", and the second row is dropped
        // even if its marks differ.
        const QString key = json::text(json::find(row, "student_id")) + u'|' + matchKey(json::find(row, "subject"));
        if (seen.contains(key))
            continue;
        seen.insert(key);
        Json out = Json::object();
        for (const char *name : {"student_id", "subject", "marks", "total_marks", "grade"})
            out[name] = json::find(row, name) ? row[name] : Json();
        rows.push_back(std::move(out));
    }
    return rows;
}

// ---- The import ---------------------------------------------------------------------------

QString importTitle(const QString &fileName)
{
    for (const QLatin1String ending : {QLatin1String(".csv"), QLatin1String(".xlsx")}) {
        if (fileName.endsWith(ending, Qt::CaseInsensitive))
            return fileName.chopped(ending.size());
    }
    return fileName;
}

double defaultTotalOf(const QString &text)
{
    // Text that is not a number gives 100, but "0" or "-5" is kept as typed, and the check for a
    // total above 0 then keeps a wide file's rows from being ready.
    return decimalNumber(text).value_or(100.0);
}

QString importDateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

Json examImportBody(const QString &title, const QString &term, const QDate &date, const JsonList &importRows)
{
    Json body = Json::object();
    body["title"] = ss(trimBlank(title));
    body["term"] = ss(trimBlank(term));
    body["published_at"] = ss(importDateText(date));
    // Starts as an array so that an import without rows sends [] and not null.
    Json rows = Json::array();
    for (const Json &row : importRows)
        rows.push_back(row);
    body["rows"] = std::move(rows);
    return body;
}

Json classTestImportBody(const QString &title, const QDate &date, qint64 classId, const JsonList &importRows)
{
    Json body = Json::object();
    body["title"] = ss(trimBlank(title));
    body["test_date"] = ss(importDateText(date));
    Json rows = Json::array();
    for (const Json &row : importRows) {
        // Copies a field of the grouped row, or null where it is absent. Marks and total change
        // names for this request: 85 of 100 goes out as marks_obtained 85 and max_marks 100.
        const auto value = [&row](const char *key) { return json::find(row, key) ? row[key] : Json(); };
        Json out = Json::object();
        out["student_id"] = value("student_id");
        out["class_id"] = classId;
        out["subject"] = value("subject");
        out["marks_obtained"] = value("marks");
        out["max_marks"] = value("total_marks");
        out["grade"] = value("grade");
        rows.push_back(std::move(out));
    }
    body["rows"] = std::move(rows);
    return body;
}

QString importedText(ResultsScreenMode mode, int rows)
{
    return QStringLiteral("Imported ") + QString::number(rows) + u' ' + resultNoun(mode) + QStringLiteral(" rows");
}

std::optional<qint64> startingClassId(std::optional<qint64> filter, const JsonList &classes)
{
    if (filter)
        return filter;
    return classes.empty() ? std::nullopt : classRecord::id(classes.front());
}

const Json *classRowFor(const JsonList &classes, std::optional<qint64> id)
{
    if (classes.empty())
        return nullptr;
    // The id is tested for presence first, so that without one no row is matched, even a row whose
    // own id is missing; the first row is then the answer.
    for (const Json &row : classes) {
        if (id && classRecord::id(row) == id)
            return &row;
    }
    return &classes.front();
}

// ---- The guide's example --------------------------------------------------------------------

QString exampleCsvText()
{
    // A wide file: it has no subject and marks headers, so each of the five subjects is a column.
    // The totals agree with the marks: 85 + 92 + 78 + 81 + 88 = 424, which is 84.8 % of 500.
    return QStringLiteral("Roll Number,Student Name,English,Math,Science,Social Science,Punjabi,Total,Percentage,Grade\n"
                          "1,Kavya Malhotra,85,92,78,81,88,424,84.8,A\n"
                          "2,Arjun Bedi,74,89,68,76,91,398,79.6,B+");
}

QString exampleFileName()
{
    return QStringLiteral("exam_result_import_example.csv");
}

} // namespace qb::results
