#pragma once
// The rules of the results import, free of widgets: how a results file is read into a cell
// table, how its headers are recognised and its layout told apart (one subject per row, or one
// column per subject), how each data row is matched to a student of the chosen class and judged,
// how the matched rows are made unique and put into the two request bodies, and the example
// file of the import guide.

#include "core/json.h"
#include "screens/academics/results_records.h"
#include "services/spreadsheet/spreadsheet_reader.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qb::results {

// ---- Reading ------------------------------------------------------------------------------

// The reader's rules for results files: the first worksheet entry of the archive, the text of
// the t elements of shared and inline strings, a cell's value from its direct v child, numbers
// and dates as stored, cells trimmed and blank rows dropped in both formats, and the reader's
// limits (20 MiB a file, 100 MiB an inflated workbook part).
spreadsheet::SheetReadOptions importReadOptions();
// Whether the import takes a file of this extension (any case): csv, xlsx or xls.
bool isImportExtension(const QString &extension);
// Reads the file by its extension: ".xlsx" as a workbook, ".csv" and ".xls" as UTF-8 text (an
// old-style binary workbook is not UTF-8 and fails). Throws spreadsheet::SheetReadError.
spreadsheet::SheetRows readResultFile(const QString &path);
// The same, with each row's number in the file in numbers (a workbook's rows as its sheet
// numbers them, gaps and dropped rows counted), followed by progress when given (a cancel
// ends the read with WorkCancelled).
spreadsheet::SheetRows readResultFile(const QString &path, QList<qint64> &numbers, WorkProgress *progress = nullptr);

// The import's trimming: the Unicode white space characters and the byte-order mark.
using spreadsheet::trimBlank;

// ---- Headers and layout -------------------------------------------------------------------

// A header cell as the key the import understands (student_name, class_name, section, roll_no,
// subject, marks, total_marks, grade), else as its column key (spreadsheet::headerKey: lower
// case, each run of characters other than a-z and 0-9 one "_", no "_" at either end;
// "Social Science" → "social_science").
QString normalizeHeader(const QString &cell);
// Whether a normalised header is never a subject (the keys above and total, percentage,
// percent and the serial-number columns).
bool isReservedHeader(const QString &normalized);
// The row's cell under the first header of that key, trimmed; "" when there is none.
QString cellFor(const QStringList &normalized, const QString &key, const QStringList &row);
// Roll numbers and names compare by this: the text, trimmed, lower case, each run of white
// space one space ("" for none).
QString matchKey(const QString &text);
QString matchKey(const Json *value);
// A plain decimal number (sign, digits with an optional point, an optional exponent); none for
// anything else, NaN and infinities included.
std::optional<double> decimalNumber(const QString &text);

// One subject per row (both a subject and a marks column), else one column per subject.
bool isLongLayout(const QStringList &normalized);

struct SubjectColumn
{
    int index = 0; // position in the header row, from 0
    QString name;  // the raw header, as written

    friend bool operator==(const SubjectColumn &, const SubjectColumn &) = default;
};
// The subject columns of a wide file: a filled header that is not reserved, with a number in
// at least one data row.
std::vector<SubjectColumn> subjectColumns(const QStringList &normalized, const QStringList &raw,
                                          const spreadsheet::SheetRows &dataRows);

// A cell table split for the import: the header row raw (trimmed) and normalised, and the
// data rows that hold a filled cell, with their numbers in the file when they are known.
struct ImportTable
{
    QStringList raw;
    QStringList normalized;
    spreadsheet::SheetRows dataRows;
    QList<qint64> dataRowNumbers;
};
// numbers, when given, are the numbers in the file of the cells' rows (readResultFile's).
ImportTable importTable(const spreadsheet::SheetRows &cells, const QList<qint64> &numbers = {});

// ---- Matching and the preview -------------------------------------------------------------

inline const QString kReady = QStringLiteral("Ready");
inline const QString kStudentNotMatched = QStringLiteral("Student not matched");
inline const QString kSubjectMissing = QStringLiteral("Subject missing");
inline const QString kMarksInvalid = QStringLiteral("Marks invalid");

// The student records of the class indexed by roll number and by name. A key that several
// students share leads to nobody: a row is never given to one of them on a guess.
class StudentIndex
{
public:
    // students must outlive the index.
    explicit StudentIndex(const JsonList &students);
    // The student of a row: by roll number; when no student has that roll number, by exact
    // name; when no student has that name, by the one student whose name contains the row's
    // name or is contained in it. Null when none of them finds exactly one student, or the
    // roll number or name belongs to several.
    const Json *match(const QString &roll, const QString &name) const;

private:
    struct Entry
    {
        const Json *student = nullptr;
        bool shared = false;
    };
    static void enter(QHash<QString, Entry> &index, const QString &key, const Json *student);

    const JsonList *m_students;
    QHash<QString, Entry> m_byRoll;
    QHash<QString, Entry> m_byName;
    std::vector<QString> m_nameKeys; // of m_students, in order
};

// The one student whose name key contains nameKey or is contained in it; null when nameKey is
// empty, or no student or several qualify.
const Json *findLooseNameMatch(const JsonList &students, const QString &nameKey);

// What one preview row is made from.
struct PreviewInput
{
    int rowNumber = 0;              // the data row's number, the header being row 1
    const Json *student = nullptr;  // none when no student matched
    QString fileName;               // the file's name and roll-number cells
    QString fileRoll;
    QString className;              // the row's (else the class's) class name and section
    QString section;
    QString subject;
    std::optional<double> marks;
    std::optional<double> total;
    QString grade;
};
// The judgement of a row: no student, then no subject, then marks that are missing, not
// between 0 and the total, or against a total that is not above 0.
QString previewMessage(const PreviewInput &input);
// A preview row: row_number, matched (true for "Ready" alone), student_id, student_name,
// class_name, section, roll_no, subject, marks, total_marks, grade, message.
Json previewRow(const PreviewInput &input);

// Every preview row of the file, data row by data row, against the class's students. The
// default total stands for every subject column of a wide file; a long file takes its totals
// from its own column.
JsonList buildPreviewRows(const ImportTable &table, const JsonList &students, double defaultTotal, const Json &classRow);

struct PreviewCounts
{
    int rows = 0;
    int matched = 0;
    int review = 0;
};
PreviewCounts previewCounts(const JsonList &preview);

// The matched rows, the first of each student and subject (subjects compared by matchKey), as
// import rows: student_id, subject, marks, total_marks, grade.
JsonList groupPreviewRows(const JsonList &preview);

// ---- The import ---------------------------------------------------------------------------

// The file's name without a final ".csv" or ".xlsx" in any case (".xls" stays).
QString importTitle(const QString &fileName);
// The default total as typed: its decimal number, else 100.
double defaultTotalOf(const QString &text);
// "yyyy-MM-dd".
QString importDateText(const QDate &date);
// title, term, published_at, rows.
Json examImportBody(const QString &title, const QString &term, const QDate &date, const JsonList &importRows);
// title, test_date, rows of student_id, class_id, subject, marks_obtained, max_marks, grade.
Json classTestImportBody(const QString &title, const QDate &date, qint64 classId, const JsonList &importRows);
// "Imported 12 result rows" / "Imported 12 class test result rows".
QString importedText(ResultsScreenMode mode, int rows);

// The class id the sheet opens with: the screen's filter, else the first class row's id.
std::optional<qint64> startingClassId(std::optional<qint64> filter, const JsonList &classes);
// The class row of an id: the first with that id, else the first row (null without rows).
const Json *classRowFor(const JsonList &classes, std::optional<qint64> classId);

// ---- The guide's example --------------------------------------------------------------------

// Three lines joined by line feeds, no line end after the last, no byte-order mark.
QString exampleCsvText();
// "exam_result_import_example.csv" in both modes.
QString exampleFileName();

} // namespace qb::results
