// The library's rules apart from the widgets: the desk's figures (the dashboard's values before
// the counted ones), which loans are open on the desk and which are issued in My library, which
// books can be lent, the desk's search, the labels and placeholders of the issue dialog, the rows
// a choice sheet offers, the issue's body and dates, and My library's cards and search.
#include "screens/library/library_desk_rules.h"

#include <QtTest>

using namespace qb;
using namespace qb::library;

// Calls the library's rule functions directly with small JSON records and compares what they
// return, without a screen or a backend. Apart from dueDates, each test has a data table whose
// rows pair an input with its expected result, and the test body holds the records that the rows
// share. Many rows probe loose input, such as an id or a status given as text, as null or not at
// all. The metatype below lets Json values stand in those tables.
Q_DECLARE_METATYPE(qb::Json)

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

// Copies the elements of a JSON array into the JsonList that the rules take.
JsonList list(const char *text)
{
    JsonList rows;
    for (const Json &row : Json::parse(text))
        rows.push_back(row);
    return rows;
}

} // namespace

// Keeps no members: each test builds its records afresh, so the tests can run alone or in any
// order.
class LibraryDeskRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // The books, loans and reservations are fixed in figures() and count as 3, 2, 2 and 2. The
    // rows vary the dashboard alone, which can replace the first two figures; the reservations are
    // counted in every row.
    void figures_data()
    {
        QTest::addColumn<Json>("dashboard");
        QTest::addColumn<QStringList>("expected"); // total, issued, student, staff
        QTest::newRow("dashboard values win") << parse(R"({"titles": 120, "issued": 7})") << QStringList{"120", "7", "2", "2"};
        // A value given as text keeps its comma, and 3.0 keeps its decimal: the figures are
        // strings and are not put through a number format.
        QTest::newRow("shown as their text") << parse(R"({"titles": "1,204", "issued": 3.0})") << QStringList{"1,204", "3.0", "2", "2"};
        QTest::newRow("counted without a dashboard") << parse("{}") << QStringList{"3", "2", "2", "2"};
        QTest::newRow("null counts as absent") << parse(R"({"titles": null, "issued": null})") << QStringList{"3", "2", "2", "2"};
        // An array has no "titles" to look up, so it must be treated like an empty dashboard.
        QTest::newRow("a dashboard that is no map") << parse("[1, 2]") << QStringList{"3", "2", "2", "2"};
        // A zero replaces the counted 3 and 2, so the rule has to ask whether a value is present
        // and not whether it is non-zero.
        QTest::newRow("zero is a value") << parse(R"({"titles": 0, "issued": 0})") << QStringList{"0", "0", "2", "2"};
    }
    void figures()
    {
        QFETCH(Json, dashboard);
        QFETCH(QStringList, expected);
        const JsonList books = list(R"([{"id": 1}, {"id": 2}, {"id": 3}])");
        // Open on the desk: status text "0" only (the number 0 too).
        const JsonList loans = list(R"([{"status": 0}, {"status": "0"}, {"status": 1}, {"status": null}, {}, {"status": "issued"}])");
        // A row with both ids counts in both; an id of null or absent does not count.
        const JsonList reservations =
            list(R"([{"student_id": 4}, {"staff_id": 9}, {"student_id": 5, "staff_id": 2}, {"student_id": null}, {"status": "pending"}])");
        const DeskFigures figures = deskFigures(dashboard, books, loans, reservations);
        QCOMPARE((QStringList{figures.totalBooks, figures.issuedBooks, figures.studentReservations, figures.staffReservations}),
                 expected);
    }

    // The two rules part ways on unclear statuses. The desk calls a loan open when its status
    // reads exactly "0", while My library treats a loan as issued unless the status is a number
    // other than zero, as number or text.
    void openAndIssued_data()
    {
        QTest::addColumn<Json>("loan");
        QTest::addColumn<bool>("openOnDesk");
        QTest::addColumn<bool>("issuedInMyLibrary");
        QTest::newRow("number 0") << parse(R"({"status": 0})") << true << true;
        QTest::newRow("text 0") << parse(R"({"status": "0"})") << true << true;
        // Without a status the loan is not open on the desk but still counts as issued in My
        // library.
        QTest::newRow("absent") << parse("{}") << false << true;
        QTest::newRow("null") << parse(R"({"status": null})") << false << true;
        QTest::newRow("a word") << parse(R"({"status": "issued"})") << false << true;
        // As text this is "0.0" and not "0", so the desk does not take it as open; the padded zero
        // below fails there in the same way.
        QTest::newRow("0.0") << parse(R"({"status": 0.0})") << false << true;
        QTest::newRow("padded 0") << parse(R"({"status": " 0"})") << false << true;
        QTest::newRow("number 1") << parse(R"({"status": 1})") << false << false;
        QTest::newRow("text 2") << parse(R"({"status": "2"})") << false << false;
    }
    void openAndIssued()
    {
        QFETCH(Json, loan);
        QFETCH(bool, openOnDesk);
        QFETCH(bool, issuedInMyLibrary);
        QCOMPARE(isOpenLoan(loan), openOnDesk);
        QCOMPARE(isIssuedLoan(loan), issuedInMyLibrary);
    }

    // A book can be lent when its count of copies is a whole number above zero, given as a number
    // or as text.
    void availableBook_data()
    {
        QTest::addColumn<Json>("book");
        QTest::addColumn<bool>("available");
        QTest::newRow("3") << parse(R"({"available_copies": 3})") << true;
        QTest::newRow("text 2") << parse(R"({"available_copies": "2"})") << true;
        QTest::newRow("text 0") << parse(R"({"available_copies": "0"})") << false;
        QTest::newRow("absent") << parse(R"({"title": "Matilda"})") << false;
        QTest::newRow("not a number") << parse(R"({"available_copies": "many"})") << false;
        QTest::newRow("negative") << parse(R"({"available_copies": -1})") << false;
        // Not rounded down to 1: a fraction is no valid count.
        QTest::newRow("fraction") << parse(R"({"available_copies": 1.5})") << false;
    }
    void availableBook()
    {
        QFETCH(Json, book);
        QFETCH(bool, available);
        QCOMPARE(isAvailableBook(book), available);
    }

    // The numbers in the second column are positions in the list of loans in deskSearch.
    void deskSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("matches");
        QTest::newRow("empty matches all") << "" << QList<int>{0, 1, 2, 3};
        QTest::newRow("blank matches all") << "   " << QList<int>{0, 1, 2, 3};
        QTest::newRow("title, any case, trimmed") << "  JUNGLE " << QList<int>{0};
        QTest::newRow("code") << "lib-0002" << QList<int>{1};
        // The third loan has no book_code, and its numeric book_id is searched as text.
        QTest::newRow("book id as number") << "77" << QList<int>{2};
        QTest::newRow("student") << "aarav" << QList<int>{0};
        QTest::newRow("staff") << "priya" << QList<int>{1};
        // Part of a date is enough: "2026-12-2" begins both 2026-12-24 and 2026-12-28.
        QTest::newRow("due date") << "2026-12-2" << QList<int>{0, 1};
        // A 5 occurs in no other searched value, so the match can come from the status alone.
        QTest::newRow("status") << "5" << QList<int>{3};
        // The third loan has null for its student and its due date. They must not turn into the
        // searchable word "null".
        QTest::newRow("null values are left out") << "null" << QList<int>{};
        // The word stands in the first loan's "note", a key outside the search.
        QTest::newRow("other keys are not searched") << "secret" << QList<int>{};
        QTest::newRow("nothing") << "zzz" << QList<int>{};
    }
    void deskSearch()
    {
        QFETCH(QString, typed);
        QFETCH(QList<int>, matches);
        const JsonList loans = list(R"([
            {"book_title": "The Jungle Book", "book_code": "LIB-0001", "student_name": "Aarav Sharma", "due_on": "2026-12-24", "status": 0, "note": "secret"},
            {"book_title": "Wings of Fire", "book_code": "LIB-0002", "staff_name": "Priya Verma", "due_on": "2026-12-28", "status": 1},
            {"book_title": "Matilda", "book_id": 77, "student_name": null, "due_on": null, "status": "0"},
            {"status": 5}])");
        QList<int> found;
        for (int i = 0; i < int(loans.size()); ++i)
            if (loanMatches(loans[size_t(i)], deskQuery(typed)))
                found << i;
        QCOMPARE(found, matches);
    }

    void loanRow_data()
    {
        QTest::addColumn<Json>("loan");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // With both names present the student's is shown.
        QTest::newRow("student") << parse(R"({"book_title": "Malgudi Days", "student_name": "Diya", "staff_name": "X", "due_on": "2026-12-30"})")
                                 << "Malgudi Days" << "Diya - Due 2026-12-30";
        QTest::newRow("staff") << parse(R"({"book_title": "Matilda", "staff_name": "Priya", "due_on": "2026-12-30"})")
                               << "Matilda" << "Priya - Due 2026-12-30";
        QTest::newRow("nothing known") << parse("{}") << "Book" << "Borrower - Due ";
    }
    void loanRow()
    {
        QFETCH(Json, loan);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QCOMPARE(loanTitle(loan), title);
        QCOMPARE(loanSubtitle(loan), subtitle);
    }

    void choiceLabels_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("label");
        QTest::newRow("book") << parse(R"({"title": "Matilda", "available_copies": 2})") << "book" << "Matilda (2 available)";
        // A missing count reads as 0 in the label.
        QTest::newRow("book, nothing known") << parse("{}") << "book" << "Book (0 available)";
        QTest::newRow("class") << parse(R"({"name": "Class 5", "section": "A"})") << "class" << "Class 5 A";
        QTest::newRow("class without section") << parse(R"({"name": "Nursery"})") << "class" << "Nursery";
        QTest::newRow("class without name") << parse(R"({"section": "B"})") << "class" << "Class B";
        QTest::newRow("student") << parse(R"({"name": "Diya Patel", "class_name": "Class 5"})") << "student" << "Diya Patel Class 5";
        QTest::newRow("student without name") << parse("{}") << "student" << "Student";
        QTest::newRow("staff") << parse(R"({"name": "Mahesh Patil", "role": "security_guard"})") << "staff" << "Mahesh Patil security_guard";
        // The mark U+FEFF is trimmed like a blank, and an empty role adds no space at the end.
        // Inside a raw string the escape is left for the JSON parser to decode.
        QTest::newRow("staff, padded") << parse(R"({"name": " Anil \uFEFF", "role": ""})") << "staff" << "Anil";
    }
    void choiceLabels()
    {
        QFETCH(Json, record);
        QFETCH(QString, kind);
        QFETCH(QString, label);
        // Any kind other than book, class or student falls through to the staff label, so a
        // misspelt kind in the table would be tested against the wrong function.
        const LabelFn fn = kind == u"book" ? LabelFn(&bookLabel) : kind == u"class" ? LabelFn(&classLabel)
                           : kind == u"student"                  ? LabelFn(&studentLabel)
                                                                 : LabelFn(&staffLabel);
        QCOMPARE(fn(record), label);
    }

    void itemLabel_data()
    {
        QTest::addColumn<qint64>("selected"); // -1: none
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing selected") << qint64(-1) << "Select a class";
        QTest::newRow("number id") << qint64(5) << "Class 5 A";
        // The record holds "7" as text and the selection is the number 7; they must match.
        QTest::newRow("id given as text") << qint64(7) << "Nursery A";
        // Two classes share the id 9, UKG A and UKG B, and the earlier one in the list gives the
        // label.
        QTest::newRow("the first of equal ids") << qint64(9) << "UKG A";
        // A selection that the list does not contain falls back to the prompt, the same text as
        // for no selection.
        QTest::newRow("no record has it") << qint64(42) << "Select a class";
    }
    void itemLabel()
    {
        QFETCH(qint64, selected);
        QFETCH(QString, text);
        // The first record's id is no number, so the search has to pass over it to reach the
        // others.
        const JsonList classes = list(R"([{"id": "x", "name": "Bad"}, {"id": 5, "name": "Class 5", "section": "A"},
            {"id": "7", "name": "Nursery", "section": "A"}, {"id": 9, "name": "UKG", "section": "A"}, {"id": 9, "name": "UKG", "section": "B"}])");
        // Turns the table's -1 into an empty optional, which is how the rule is told that nothing
        // is selected.
        const std::optional<qint64> chosen = selected < 0 ? std::nullopt : std::optional<qint64>(selected);
        QCOMPARE(libraryItemLabel(classes, chosen, QStringLiteral("Select a class"), &classLabel), text);
    }

    void studentPlaceholders_data()
    {
        QTest::addColumn<bool>("classChosen");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("noStudents");
        QTest::addColumn<QString>("text");
        // Tested in this order: no class, loading, empty, else the prompt.
        QTest::newRow("no class, whatever else") << false << true << true << "Select a class first";
        // While students are still loading, an empty list must not be reported as a class without
        // students.
        QTest::newRow("loading, empty so far") << true << true << true << "Loading students...";
        QTest::newRow("none in the class") << true << false << true << "No students in this class";
        QTest::newRow("students") << true << false << false << "Select a student";
    }
    void studentPlaceholders()
    {
        QFETCH(bool, classChosen);
        QFETCH(bool, loading);
        QFETCH(bool, noStudents);
        QFETCH(QString, text);
        QCOMPARE(studentPlaceholder(classChosen, loading, noStudents), text);
    }

    // The rows are positions in the unfiltered list, not ids, so a position leads back to its
    // record even when others are left out.
    void choiceRows_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<int>>("rows");
        // Positions 1, 3 and 4 drop out because their ids are "x", 2.5 and absent. The id "1003"
        // at position 2 is text but a whole number, and stays.
        QTest::newRow("everything with a whole id") << "" << QList<int>{0, 2, 5};
        QTest::newRow("labels, any case, trimmed") << "  diya " << QList<int>{2};
        QTest::newRow("part of a label") << "sharma" << QList<int>{0, 5};
        // Three names contain the word, yet none of them has a usable id.
        QTest::newRow("rows without a whole id never match") << "ghost" << QList<int>{};
        QTest::newRow("nothing") << "zzz" << QList<int>{};
    }
    void choiceRows()
    {
        QFETCH(QString, search);
        QFETCH(QList<int>, rows);
        const JsonList students = list(R"([{"id": 1001, "name": "Aarav Sharma"}, {"id": "x", "name": "Ghost One"},
            {"id": "1003", "name": "Diya Patel"}, {"id": 2.5, "name": "Ghost Two"}, {"name": "Ghost Three"},
            {"id": 1002, "name": "Ananya Sharma"}])");
        const std::vector<int> found = matchingChoices(students, &studentLabel, search);
        // The order of the list is kept, as the comparison is element by element.
        QCOMPARE(QList<int>(found.begin(), found.end()), rows);
    }

    // The kind travels as an int and is cast back in the test. The same borrower id, 1005, must go
    // out as student_id or as staff_id according to that kind, never as both.
    void issueBodyOnTheWire_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("student") << int(BorrowerKind::student) << QByteArray(R"({"book_id":3,"student_id":1005,"due_on":"2027-01-05"})");
        QTest::newRow("staff") << int(BorrowerKind::staff) << QByteArray(R"({"book_id":3,"staff_id":1005,"due_on":"2027-01-05"})");
    }
    void issueBodyOnTheWire()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, wire);
        // The serialized text is compared, so the order of the keys, the compact form and the date
        // format are all fixed by this test.
        QCOMPARE(QByteArray::fromStdString(issueBody(3, BorrowerKind(kind), 1005, QDate(2027, 1, 5)).dump()), wire);
    }

    void dueDates()
    {
        // Chosen so that the dates run over both a month and a year: 14 days after 18 December
        // 2026 is 1 January 2027, and the time of day, 23:30, is kept. The last day falls one year
        // later on the same date.
        const QDateTime now(QDate(2026, 12, 18), QTime(23, 30));
        QCOMPARE(firstDueDate(now), QDateTime(QDate(2027, 1, 1), QTime(23, 30)));
        QCOMPARE(lastDueDay(now), QDate(2027, 12, 18));
        // The day has two digits and the month is a short name.
        QCOMPARE(dueDateText(QDate(2027, 1, 1)), QStringLiteral("01 Jan 2027"));
    }

    void myLibraryCard_data()
    {
        QTest::addColumn<Json>("loan");
        QTest::addColumn<QStringList>("lines");
        // The code goes before the book_id. The returned_on value is ignored, because status 0
        // makes this an issued loan whose date line shows due_on.
        QTest::newRow("issued with code") << parse(R"({"book_code": "LIB-1", "book_id": 3, "issued_by_name": "Meena", "status": 0, "due_on": "2026-12-30", "returned_on": "x"})")
                                          << QStringList{"Book code: LIB-1", "Issued by: Meena", "Return date: 2026-12-30"};
        // Without a code the book_id takes its place, and an absent issuer becomes "Librarian".
        QTest::newRow("issued without due date") << parse(R"({"book_id": 12, "status": "issued"})")
                                                 << QStringList{"Book code: 12", "Issued by: Librarian", "Return date: -"};
        // An empty due date shows the same dash as a missing one.
        QTest::newRow("issued, empty due date") << parse(R"({"status": "0", "due_on": ""})")
                                                << QStringList{"Book code: -", "Issued by: Librarian", "Return date: -"};
        // Status 1 switches the third line from the due date to the day of return, so due_on does
        // not appear.
        QTest::newRow("returned") << parse(R"({"book_code": "LIB-2", "status": 1, "due_on": "2026-12-01", "returned_on": "2026-11-30"})")
                                  << QStringList{"Book code: LIB-2", "Issued by: Librarian", "Returned on: 2026-11-30"};
        QTest::newRow("returned without date") << parse(R"({"status": "2", "returned_on": null})")
                                               << QStringList{"Book code: -", "Issued by: Librarian", "Returned on: -"};
    }
    void myLibraryCard()
    {
        QFETCH(Json, loan);
        QFETCH(QStringList, lines);
        QStringList shown;
        for (const DetailLine &line : myLoanDetails(loan))
            shown << line.label + QStringLiteral(": ") + line.value;
        QCOMPARE(shown, lines);
    }

    // The positions refer to the three loans in myLibrarySearch.
    void myLibrarySearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("matches");
        QTest::newRow("empty") << "" << QList<int>{0, 1, 2};
        QTest::newRow("upper case finds lower case") << "JUNGLE" << QList<int>{0};
        // The third loan has a book_id and no code, and the id is searched in its place.
        QTest::newRow("book id as code") << "12" << QList<int>{2};
        QTest::newRow("code") << "lib-0002" << QList<int>{1};
        // Unlike the desk's search, this one does not trim. " book" is found in "The Jungle Book",
        // where a space precedes the word.
        QTest::newRow("a leading space takes part") << " book" << QList<int>{0};
        // "Wings of Fire" ends without a space, so the query with one behind it finds nothing.
        QTest::newRow("a trailing space takes part") << "fire " << QList<int>{};
        // The first loan does carry this student's name, which shows that the field is left out on
        // purpose of the rule.
        QTest::newRow("borrowers are not searched") << "aarav" << QList<int>{};
    }
    void myLibrarySearch()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, matches);
        const JsonList loans = list(R"([{"book_title": "The Jungle Book", "book_code": "LIB-0001", "student_name": "Aarav"},
            {"book_title": "Wings of Fire", "book_code": "LIB-0002"}, {"book_title": "Matilda", "book_id": 12}])");
        QList<int> found;
        for (int i = 0; i < int(loans.size()); ++i)
            if (myLoanMatches(loans[size_t(i)], query))
                found << i;
        QCOMPARE(found, matches);
    }
};

// Runs with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(LibraryDeskRulesTest)
#include "test_library_desk_rules.moc"
