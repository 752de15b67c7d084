#pragma once
// The rules of the library desk and of My library, apart from their widgets: which loans are
// open, which books can be lent, the figures, the searches, the labels of the issue dialog's
// choices and the body of an issue.

#include "core/json.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace qb::library {

using LabelFn = std::function<QString(const Json &record)>;

// ---- The desk ---------------------------------------------------------------------------------

// Open on the desk: the text of "status" is exactly "0" (the number 0 too). Anything else,
// absent and null included, counts as returned.
bool isOpenLoan(const Json &loan);

// A book can be lent when the text of "available_copies", read as a whole number, is above 0;
// absent or unreadable counts as 0.
bool isAvailableBook(const Json &book);
JsonList availableBooks(const JsonList &books);

// The four figure cards' values, as shown.
struct DeskFigures
{
    QString totalBooks;
    QString issuedBooks;
    QString studentReservations;
    QString staffReservations;

    friend bool operator==(const DeskFigures &, const DeskFigures &) = default;
};
// The dashboard's "titles" and "issued" win when present; else the books are counted and the
// open loans. Reservations count by a present "student_id" and a present "staff_id".
DeskFigures deskFigures(const Json &dashboard, const JsonList &books, const JsonList &loans,
                        const JsonList &reservations);

// The desk's query: the search text trimmed and lower-cased.
QString deskQuery(const QString &searchText);
// A loan matches the query (already trimmed and lower-cased) when any present value of
// "book_title", "book_code", "book_id", "student_name", "staff_name", "due_on" or "status", as
// text and lower-cased, contains it. An empty query matches every loan.
bool loanMatches(const Json &loan, const QString &query);
// Those values of a loan, lower-cased, one per line: the query (which holds no line break, as a
// search field has none) matches the loan when this text contains it. Read once per load, so a
// keystroke only compares texts.
QString loanSearchText(const Json &loan);

// How many cards stand in a row at an available width.
int figureColumns(int width);
int toolColumns(int width);
// The rail shows beside the content from this window width.
bool showsRail(int windowWidth);

// "Load 10 more (n left)".
QString loadMoreText(int left);

// What a loan row shows.
QString loanTitle(const Json &loan);
QString loanSubtitle(const Json &loan);

// ---- The issue dialog's choices ---------------------------------------------------------------

// The "id" of a record read as a whole number from its text; none when it is not one.
std::optional<qint64> recordId(const Json &record);

// The text of a choice field: the label of the first record whose id equals selected, else the
// placeholder (also when nothing is selected).
QString libraryItemLabel(const JsonList &records, std::optional<qint64> selected, const QString &placeholder,
                         const LabelFn &label);

QString bookLabel(const Json &book);
QString classLabel(const Json &klass);
QString studentLabel(const Json &student);
QString staffLabel(const Json &member);

// The "Student" field's placeholder, in its order of tests.
QString studentPlaceholder(bool classChosen, bool loading, bool noStudents);

// The rows of a choice sheet for a search text: those with a whole-number id whose label,
// lower-cased, contains the text trimmed and lower-cased; their indexes in records.
std::vector<int> matchingChoices(const JsonList &records, const LabelFn &label, const QString &searchText);

enum class BorrowerKind { student, staff };

// The body of an issue: "book_id", then "student_id" or "staff_id" (whole numbers), then "due_on"
// as yyyy-MM-dd.
Json issueBody(qint64 bookId, BorrowerKind kind, qint64 borrowerId, const QDate &due);

// The issue dialog's dates, from now: the first due date, and the picker's last day.
QDateTime firstDueDate(const QDateTime &now);
QDate lastDueDay(const QDateTime &now);
// "dd MMM yyyy", the month in English.
QString dueDateText(const QDate &day);

// The nine staff roles whose lists the desk loads, in the order they are joined.
QStringList borrowerRoles();

// ---- My library -------------------------------------------------------------------------------

// Issued in My library: "status" read as a whole number is 0, or it is absent or no whole
// number; any other whole number is returned.
bool isIssuedLoan(const Json &loan);
// The code shown: "book_code", else "book_id", else empty.
QString loanCode(const Json &loan);
// The query as typed (not trimmed), lower-cased, against the title and the code; an empty query
// matches every loan.
bool myLoanMatches(const Json &loan, const QString &query);

// The detail lines of a loan card, each label and value.
struct DetailLine
{
    QString label;
    QString value;
};
std::vector<DetailLine> myLoanDetails(const Json &loan);

} // namespace qb::library
