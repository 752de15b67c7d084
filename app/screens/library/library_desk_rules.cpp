/*
 * Turns library records held as JSON into what the desk and My library show, and builds the body
 * of an issue. The functions keep no state between calls: the answers follow from the arguments,
 * and the current time is passed in too. Most read a field with json::find and treat an absent key
 * and a null alike. The desk and My library judge a loan by separate tests, isOpenLoan and
 * isIssuedLoan, which disagree when the status is missing.
 */
#include "screens/library/library_desk_rules.h"

#include "widgets/account_form_parts.h"

#include <QLocale>

namespace qb::library {

namespace {

// The value's text, or fallback when the key is absent or null.
QString valueOr(const Json &record, std::string_view key, const QString &fallback)
{
    // The fallback stands in for an absent key or a null, not for text that is present but empty.
    const Json *value = json::find(record, key);
    return json::isNone(value) ? fallback : json::text(value);
}

QString joined(const QString &first, const QString &second)
{
    // Trimming drops the space left over when one part is empty: "Class" and "" give "Class".
    return trimText(first + QLatin1Char(' ') + second);
}

bool present(const Json &record, std::string_view key)
{
    return !json::isNone(json::find(record, key));
}

} // namespace

bool isOpenLoan(const Json &loan)
{
    return json::text(json::find(loan, "status")) == QLatin1String("0");
}

bool isAvailableBook(const Json &book)
{
    return json::wholeNumber(json::find(book, "available_copies")).value_or(0) > 0;
}

JsonList availableBooks(const JsonList &books)
{
    JsonList kept;
    for (const Json &book : books)
        if (isAvailableBook(book))
            kept.push_back(book);
    return kept;
}

DeskFigures deskFigures(const Json &dashboard, const JsonList &books, const JsonList &loans,
                        const JsonList &reservations)
{
    DeskFigures figures;
    // Each figure falls back on its own: a dashboard with "titles" 1200 and no "issued" shows 1200
    // beside the counted open loans.
    const Json *titles = json::find(dashboard, "titles");
    figures.totalBooks = json::isNone(titles) ? QString::number(books.size()) : json::text(titles);
    const Json *issued = json::find(dashboard, "issued");
    if (json::isNone(issued)) {
        qsizetype open = 0;
        for (const Json &loan : loans)
            open += isOpenLoan(loan);
        figures.issuedBooks = QString::number(open);
    } else {
        figures.issuedBooks = json::text(issued);
    }
    qsizetype students = 0;
    qsizetype staff = 0;
    // A row with both ids counts in both figures, a row with neither in none.
    for (const Json &row : reservations) {
        students += present(row, "student_id");
        staff += present(row, "staff_id");
    }
    figures.studentReservations = QString::number(students);
    figures.staffReservations = QString::number(staff);
    return figures;
}

QString deskQuery(const QString &searchText)
{
    return trimText(searchText).toLower();
}

QString loanSearchText(const Json &loan)
{
    static constexpr std::string_view kKeys[] = {"book_title", "book_code", "book_id", "student_name",
                                                 "staff_name", "due_on", "status"};
    // The break after each value stops a query from matching across two of them: "Atlas" and "12"
    // become "atlas", break, "12", so "atlas12" finds nothing.
    QString text;
    for (const std::string_view key : kKeys) {
        const Json *value = json::find(loan, key);
        if (json::isNone(value))
            continue;
        text += json::text(value).toLower();
        text += QLatin1Char('\n');
    }
    return text;
}

bool loanMatches(const Json &loan, const QString &query)
{
    // LibraryDeskScreen::showLoans makes the same test on its stored texts; change both together.
    return query.isEmpty() || loanSearchText(loan).contains(query);
}

int figureColumns(int width)
{
    // 1100 gives 4, 1099 gives 2 and 619 gives 1. There is no step of 3, so the four figure cards
    // fill their rows evenly.
    return width >= 1100 ? 4 : width >= 620 ? 2 : 1;
}

int toolColumns(int width)
{
    return width >= 860 ? 4 : 2;
}

bool showsRail(int windowWidth)
{
    return windowWidth >= 1100;
}

QString loadMoreText(int left)
{
    return QStringLiteral("Load 10 more (%1 left)").arg(left);
}

QString loanTitle(const Json &loan)
{
    return valueOr(loan, "book_title", QStringLiteral("Book"));
}

QString loanSubtitle(const Json &loan)
{
    // The student's name is asked for first. A loan with no borrower and no date reads "Borrower -
    // Due ".
    const Json *borrower = json::firstOf(loan, {"student_name", "staff_name"});
    const QString who = borrower ? json::text(borrower) : QStringLiteral("Borrower");
    return who + QStringLiteral(" - Due ") + valueOr(loan, "due_on", QString());
}

std::optional<qint64> recordId(const Json &record)
{
    const Json *id = json::find(record, "id");
    if (json::isNone(id))
        return std::nullopt;
    return json::wholeNumber(id);
}

QString libraryItemLabel(const JsonList &records, std::optional<qint64> selected, const QString &placeholder,
                         const LabelFn &label)
{
    if (!selected)
        return placeholder;
    // selected holds a value by now, so a record without a usable id, which gives an empty
    // optional, cannot match it.
    for (const Json &record : records)
        if (recordId(record) == selected)
            return label(record);
    return placeholder;
}

QString bookLabel(const Json &book)
{
    return valueOr(book, "title", QStringLiteral("Book")) + QStringLiteral(" (")
           + valueOr(book, "available_copies", QStringLiteral("0")) + QStringLiteral(" available)");
}

QString classLabel(const Json &klass)
{
    return joined(valueOr(klass, "name", QStringLiteral("Class")), valueOr(klass, "section", QString()));
}

QString studentLabel(const Json &student)
{
    return joined(valueOr(student, "name", QStringLiteral("Student")), valueOr(student, "class_name", QString()));
}

QString staffLabel(const Json &member)
{
    return joined(valueOr(member, "name", QStringLiteral("Staff")), valueOr(member, "role", QString()));
}

QString studentPlaceholder(bool classChosen, bool loading, bool noStudents)
{
    if (!classChosen)
        return QStringLiteral("Select a class first");
    // Loading is tested before emptiness because the dialog clears its list when a class is
    // chosen, and would otherwise report no students while they are still on their way.
    if (loading)
        return QStringLiteral("Loading students...");
    if (noStudents)
        return QStringLiteral("No students in this class");
    return QStringLiteral("Select a student");
}

std::vector<int> matchingChoices(const JsonList &records, const LabelFn &label, const QString &searchText)
{
    const QString needle = trimText(searchText).toLower();
    std::vector<int> rows;
    for (int i = 0; i < int(records.size()); ++i) {
        // A choice is handed back as an id, so a record without one is left out even when the
        // search is empty.
        if (!recordId(records[i]))
            continue;
        if (needle.isEmpty() || label(records[i]).toLower().contains(needle))
            rows.push_back(i);
    }
    return rows;
}

Json issueBody(qint64 bookId, BorrowerKind kind, qint64 borrowerId, const QDate &due)
{
    Json body = Json::object();
    body["book_id"] = bookId;
    // One borrower key is written, so borrowerId must belong to kind: student with 12 gives
    // "student_id" 12 and no "staff_id".
    body[kind == BorrowerKind::student ? "student_id" : "staff_id"] = borrowerId;
    body["due_on"] = ss(due.toString(QStringLiteral("yyyy-MM-dd")));
    return body;
}

QDateTime firstDueDate(const QDateTime &now)
{
    // 14 times 86,400 seconds, two weeks of elapsed time.
    return now.addSecs(1'209'600);
}

QDate lastDueDay(const QDateTime &now)
{
    // 365 times 86,400 seconds: from 10 May to 10 May of the next year, or to 9 May when a 29
    // February lies between.
    return now.addSecs(31'536'000).date();
}

QString dueDateText(const QDate &day)
{
    return QLocale::c().toString(day, QStringLiteral("dd MMM yyyy"));
}

QStringList borrowerRoles()
{
    // LibraryDeskScreen::fetch makes one call per entry, so a role added here adds a call to each
    // full load.
    return {QStringLiteral("teacher"),      QStringLiteral("receptionist"),  QStringLiteral("office_executive"),
            QStringLiteral("librarian"),    QStringLiteral("library_staff"), QStringLiteral("hostel_warden"),
            QStringLiteral("accountant"),   QStringLiteral("driver"),        QStringLiteral("security_guard")};
}

bool isIssuedLoan(const Json &loan)
{
    const Json *status = json::find(loan, "status");
    if (json::isNone(status))
        return true;
    const std::optional<qint64> number = json::wholeNumber(status);
    return !number || *number == 0;
}

QString loanCode(const Json &loan)
{
    const Json *code = json::firstOf(loan, {"book_code", "book_id"});
    return code ? json::text(code) : QString();
}

bool myLoanMatches(const Json &loan, const QString &query)
{
    if (query.isEmpty())
        return true;
    // Spaces count, as the query is not trimmed: "atlas " does not match the title "Atlas".
    const QString needle = query.toLower();
    return valueOr(loan, "book_title", QString()).toLower().contains(needle) || loanCode(loan).toLower().contains(needle);
}

std::vector<DetailLine> myLoanDetails(const Json &loan)
{
    const auto dash = [](const QString &text) { return text.isEmpty() ? QStringLiteral("-") : text; };
    std::vector<DetailLine> lines;
    lines.push_back({QStringLiteral("Book code"), dash(loanCode(loan))});
    lines.push_back({QStringLiteral("Issued by"), valueOr(loan, "issued_by_name", QStringLiteral("Librarian"))});
    // The last line follows isIssuedLoan: status 0 shows the due date, status 1 the day of return.
    if (isIssuedLoan(loan))
        lines.push_back({QStringLiteral("Return date"), dash(json::text(json::find(loan, "due_on")))});
    else
        lines.push_back({QStringLiteral("Returned on"), dash(json::text(json::find(loan, "returned_on")))});
    return lines;
}

} // namespace qb::library
