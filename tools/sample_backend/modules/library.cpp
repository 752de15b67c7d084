// The school library: its books, the loans of books to students and staff, the reservations and
// the desk's figures.
//
//   GET  /books                          the books, each with "available_copies" (every account
//                                        of the school reads)
//   POST /books, PUT /books/{id}         the catalogue's form: "title" (required), "accession_no"
//                                        (unique; also kept as "book_code"), "isbn", "author",
//                                        "category_id" (the category's name; also "category"),
//                                        "unit_cost", "total_copies" (1 when not given), the class
//                                        and subject targeting of the workspace form
//                                        (administrator, teacher, librarian, library staff)
//   DELETE /books/{id}                   not while a copy is on loan (administrator, librarian,
//                                        library staff)
//   POST /books/import                   {"rows": [...]} of the catalogue's import; a row without
//                                        a title or with a book code already in the catalogue is
//                                        skipped: {"imported", "skipped"}
//   GET  /library/loans                  every loan for the library's staff and the administrator;
//                                        a parent's children's loans; anyone else's own loans
//   POST /library/loans                  issues a copy: "book_id", "student_id" or "staff_id",
//                                        "due_on" (yyyy-MM-dd, today or later)
//   PUT  /library/loans/{id}/return      gives the copy back
//   GET  /library/reservations           read like the loans
//   POST /library/reservations           "student_id" or "staff_id" (as "target_type" says, else
//                                        whichever is sent) and "book_id", each optional as the
//                                        form offers them: a pending reservation
//   GET  /library/dashboard              {"titles", "copies", "available", "issued", "returned"}
//
// A loan is answered with "book_title", "book_code", "student_name" (with "class_name") or
// "staff_name", "issued_by_name", "due_on", "returned_on" and "status" (0 issued, 1 returned).
// A book's "available_copies" is its "total_copies" less its open loans, worked out at start
// from the seeds, then kept by every issue and return.
//
//   books.json                 [{"title", "author", "category", "book_code", "isbn", "total_copies"}]
//   library_loans.json         [{"book_id", "student_id" | "staff_id", "issued_by", "issued_by_name",
//                                "issued_on", "due_on", "returned_on", "status"}]
//   library_reservations.json  [{"book_id", "student_id" | "staff_id", "reserved_on", "status"}]
//   class_students.json, staff_accounts.json   the borrowers (shared with the users module)

#include "clock.h"
#include "collection.h"
#include "module.h"
#include "store.h"

#include <QDate>
#include <QSet>

#include <algorithm>

#include <memory>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

const std::initializer_list<const char *> kDesk = {"librarian", "library_staff", "admin", "super_admin"};
// Teachers add and edit books too, but do not delete or import them.
const std::initializer_list<const char *> kCatalogueEditors = {"librarian", "library_staff", "admin", "super_admin",
                                                                "teacher"};

constexpr int kOpen = 0;
constexpr int kReturned = 1;

void requireDesk(Call &call)
{
    if (!call.hasRole(kDesk))
        throw ApiError{403, QStringLiteral("Only the library staff can issue and return books.")};
}

bool isOpen(const Json &loan)
{
    return json::wholeNumber(json::find(loan, "status")) == kOpen;
}

qint64 idOf(const Json &record, const char *key)
{
    return json::wholeNumber(json::find(record, key)).value_or(0);
}

struct Library
{
    Collection &books;
    Collection &loans;
    Collection &reservations;
    Collection &students;
    Collection &staff;

    // Whether the caller may see a loan or a reservation.
    static bool visible(Call &call, const Json &record)
    {
        if (call.hasRole(kDesk))
            return true;
        if (call.hasRole({"parent"}))
            return call.linkedStudentIds().contains(idOf(record, "student_id"));
        return idOf(record, "staff_id") == call.userId();
    }

    // The record with the names of its book and its borrower.
    Json present(Call &call, const Json &record)
    {
        Json row = record;
        const qint64 school = call.schoolId();
        if (const Json *book = books.find(idOf(record, "book_id"), school)) {
            row["book_title"] = (*book)["title"];
            row["book_code"] = json::find(*book, "book_code") ? (*book)["book_code"] : Json();
        }
        if (const qint64 studentId = idOf(record, "student_id")) {
            if (const Json *student = students.find(studentId, school)) {
                row["student_name"] = (*student)["name"];
                row["class_name"] = qb::ss((json::text(json::find(*student, "class_name")) + QLatin1Char(' ')
                                            + json::text(json::find(*student, "section")))
                                               .trimmed());
            }
        }
        if (const qint64 staffId = idOf(record, "staff_id")) {
            if (const Json *member = staff.find(staffId, school)) {
                row["staff_name"] = (*member)["name"];
                row["staff_role"] = (*member)["role"];
            }
        }
        return row;
    }

    Json visibleRows(Call &call, Collection &collection)
    {
        Json rows = Json::array();
        std::vector<Json *> records = collection.records(call.schoolId());
        // Newest first: the desk shows its recent activity at the top.
        for (auto it = records.rbegin(); it != records.rend(); ++it)
            if (visible(call, **it))
                rows.push_back(present(call, **it));
        return rows;
    }

    // Every book's available copies from its total and its open loans.
    void countCopies()
    {
        for (Json *book : books.all()) {
            qint64 open = 0;
            for (const Json *loan : loans.all())
                open += isOpen(*loan) && idOf(*loan, "book_id") == idOf(*book, "id")
                        && idOf(*loan, "school_id") == idOf(*book, "school_id");
            const qint64 total = json::wholeNumber(json::find(*book, "total_copies")).value_or(0);
            (*book)["available_copies"] = std::max<qint64>(0, total - open);
        }
    }

    ApiReply issue(Call &call)
    {
        requireDesk(call);
        const qint64 school = call.schoolId();
        const Json body = call.jsonBody();
        Validator v;
        const std::optional<qint64> bookId = json::wholeNumber(json::find(body, "book_id"));
        Json *book = bookId ? books.find(*bookId, school) : nullptr;
        if (!book)
            v.add("book_id", QStringLiteral("The selected book is invalid."));
        else if (json::wholeNumber(json::find(*book, "available_copies")).value_or(0) <= 0)
            v.add("book_id", QStringLiteral("No copy of this book is available."));

        const bool hasStudent = !json::isNone(json::find(body, "student_id"));
        const bool hasStaff = !json::isNone(json::find(body, "staff_id"));
        Json loan = Json::object();
        loan["book_id"] = bookId.value_or(0);
        if (hasStudent == hasStaff) {
            v.add(hasStudent ? "staff_id" : "student_id", QStringLiteral("Choose either a student or a staff member."));
        } else if (hasStudent) {
            const std::optional<qint64> id = json::wholeNumber(json::find(body, "student_id"));
            if (!id || !students.find(*id, school))
                v.add("student_id", QStringLiteral("The selected student is invalid."));
            loan["student_id"] = id.value_or(0);
        } else {
            const std::optional<qint64> id = json::wholeNumber(json::find(body, "staff_id"));
            const Json *member = id ? staff.find(*id, school) : nullptr;
            const QString role = member ? json::text(json::find(*member, "role")) : QString();
            if (!member || role == QLatin1String("parent"))
                v.add("staff_id", QStringLiteral("The selected staff member is invalid."));
            loan["staff_id"] = id.value_or(0);
        }

        const QString dueText = json::text(json::find(body, "due_on")).trimmed();
        const QDate due = QDate::fromString(dueText, QStringLiteral("yyyy-MM-dd"));
        const QDate today = Clock::today();
        if (dueText.isEmpty())
            v.add("due_on", QStringLiteral("The due date field is required."));
        else if (!due.isValid())
            v.add("due_on", QStringLiteral("The due date must be a date (yyyy-MM-dd)."));
        else if (due < today)
            v.add("due_on", QStringLiteral("The due date cannot be before today."));
        v.check();

        loan["issued_by"] = call.userId();
        loan["issued_by_name"] = qb::ss(call.account().name);
        loan["issued_on"] = qb::ss(today.toString(Qt::ISODate));
        loan["due_on"] = qb::ss(due.toString(Qt::ISODate));
        loan["returned_on"] = nullptr;
        loan["status"] = kOpen;
        Json changed = *book;
        changed["available_copies"] = json::wholeNumber(json::find(*book, "available_copies")).value_or(0) - 1;
        books.update(*book, changed);
        const Json &stored = loans.insert(loan, school);
        return ok(present(call, stored), QStringLiteral("Book issued successfully"), 201);
    }

    ApiReply giveBack(Call &call)
    {
        requireDesk(call);
        const qint64 school = call.schoolId();
        Json *loan = loans.find(call.idParam(0, QStringLiteral("Loan")), school);
        if (!loan)
            throw ApiError{404, QStringLiteral("Loan not found.")};
        if (!isOpen(*loan))
            throw ApiError{422, QStringLiteral("This book has already been returned.")};
        Json changed = *loan;
        changed["status"] = kReturned;
        changed["returned_on"] = qb::ss(Clock::today().toString(Qt::ISODate));
        loans.update(*loan, changed);
        if (Json *book = books.find(idOf(*loan, "book_id"), school)) {
            Json copies = *book;
            const qint64 total = json::wholeNumber(json::find(*book, "total_copies")).value_or(0);
            const qint64 available = json::wholeNumber(json::find(*book, "available_copies")).value_or(0);
            copies["available_copies"] = std::min(total, available + 1);
            books.update(*book, copies);
        }
        return ok(present(call, *loan), QStringLiteral("Book returned successfully"));
    }

    qint64 openLoans(qint64 bookId, qint64 school)
    {
        qint64 open = 0;
        for (const Json *loan : loans.records(school))
            open += isOpen(*loan) && idOf(*loan, "book_id") == bookId;
        return open;
    }

    static QString codeOf(const Json &book)
    {
        return json::text(json::firstOf(book, {"accession_no", "book_code"})).trimmed();
    }

    // Whether another book of the school already has the code.
    bool codeTaken(const QString &code, qint64 school, qint64 exceptId)
    {
        if (code.isEmpty())
            return false;
        for (const Json *book : books.records(school)) {
            if (idOf(*book, "id") != exceptId && codeOf(*book).compare(code, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }

    // The codes of the school's books, case-folded: an import checks each row against them
    // instead of scanning every book for every row.
    QSet<QString> takenCodes(qint64 school)
    {
        QSet<QString> taken;
        for (const Json *book : books.records(school)) {
            const QString code = codeOf(*book);
            if (!code.isEmpty())
                taken.insert(code.toCaseFolded());
        }
        return taken;
    }

    // Completes a book from the catalogue's form or import: the code and the category are kept
    // under the names the desk reads as well, and the copies follow the total and the open loans.
    // An import hands over the codes taken so far (see takenCodes).
    void completeBook(Call &call, Json &book, Validator &v, bool creating, const QSet<QString> *taken = nullptr)
    {
        const qint64 school = call.schoolId();
        book["title"] = qb::ss(textField(book, "title", QStringLiteral("book name"), v));
        const QString code = codeOf(book);
        const bool duplicate = taken ? !code.isEmpty() && taken->contains(code.toCaseFolded())
                                     : codeTaken(code, school, creating ? 0 : idOf(book, "id"));
        if (duplicate)
            v.add("accession_no", QStringLiteral("Invalid book code: another book already has it."));
        book["accession_no"] = qb::ss(code);
        book["book_code"] = qb::ss(code);
        if (const Json *category = json::find(book, "category_id"); !json::isNone(category))
            book["category"] = qb::ss(json::text(category).trimmed());
        // A new book without a total is one copy; an edit keeps the stored total unless it sends one.
        const Json *totalValue = json::find(book, "total_copies");
        const bool noTotal = json::isNone(totalValue) || json::text(totalValue).trimmed().isEmpty();
        const std::optional<qint64> total = noTotal ? std::optional<qint64>(1) : json::wholeNumber(totalValue);
        if (!total || *total < 0) {
            v.add("total_copies", QStringLiteral("Invalid total copies: give a whole number of 0 or more."));
            return;
        }
        const qint64 onLoan = creating ? 0 : openLoans(idOf(book, "id"), school);
        book["total_copies"] = *total;
        std::optional<qint64> available = json::wholeNumber(json::find(book, "available_copies"));
        if (!creating || !available)
            available = *total - onLoan;
        book["available_copies"] = std::clamp<qint64>(*available, 0, *total);
    }

    ApiReply removeBook(Call &call)
    {
        requireDesk(call);
        const qint64 school = call.schoolId();
        const qint64 id = call.idParam(0, QStringLiteral("Book"));
        if (!books.find(id, school))
            throw ApiError{404, QStringLiteral("Book not found.")};
        if (openLoans(id, school) > 0)
            throw ApiError{422, QStringLiteral("Unable to delete a book with copies on loan. Take them back first.")};
        books.remove(id, school);
        return ok(Json(), QStringLiteral("Book deleted successfully"));
    }

    ApiReply importBooks(Call &call)
    {
        requireDesk(call);
        const qint64 school = call.schoolId();
        const Json body = call.jsonBody();
        const Json *rows = json::find(body, "rows");
        if (!rows || !rows->is_array())
            refuseField("rows", QStringLiteral("The rows field is required as a list of books."));
        qint64 imported = 0;
        qint64 skipped = 0;
        QSet<QString> taken = takenCodes(school);
        for (const Json &row : *rows) {
            if (!row.is_object()) {
                ++skipped;
                continue;
            }
            Json book = Json::object();
            for (const char *key : {"title", "accession_no", "isbn", "author", "category_id", "unit_cost", "total_copies",
                                    "available_copies", "description"}) {
                if (const Json *value = json::find(row, key); !json::isNone(value))
                    book[key] = value->is_string() ? *value : Json(qb::ss(json::text(value)));
            }
            book["all_classes"] = true;
            book["class_names"] = "All Classes";
            book["all_subjects"] = true;
            book["subject_names"] = "All Subjects";
            Validator v;
            completeBook(call, book, v, true, &taken);
            if (!v.ok()) {
                ++skipped;
                continue;
            }
            if (const QString code = codeOf(book); !code.isEmpty())
                taken.insert(code.toCaseFolded());
            books.insert(book, school);
            ++imported;
        }
        const QString message = QStringLiteral("%1 books imported, %2 skipped").arg(imported).arg(skipped);
        return ok(Json{{"imported", imported}, {"skipped", skipped}}, message);
    }

    ApiReply reserve(Call &call)
    {
        requireDesk(call);
        const qint64 school = call.schoolId();
        const Json body = call.jsonBody();
        Validator v;
        Json reservation = Json::object();
        const Json *bookValue = json::find(body, "book_id");
        if (!json::isNone(bookValue) && !json::text(bookValue).trimmed().isEmpty()) {
            const std::optional<qint64> bookId = json::wholeNumber(bookValue);
            if (!bookId || !books.find(*bookId, school))
                v.add("book_id", QStringLiteral("The selected book is invalid."));
            reservation["book_id"] = bookId.value_or(0);
        }
        // The form names the target when it was picked; otherwise the borrower sent tells.
        QString target = json::text(json::find(body, "target_type")).trimmed().toLower();
        if (target != QLatin1String("student") && target != QLatin1String("staff"))
            target = json::isNone(json::find(body, "staff_id")) ? QStringLiteral("student") : QStringLiteral("staff");
        const bool forStaff = target == QLatin1String("staff");
        const char *key = forStaff ? "staff_id" : "student_id";
        // The borrower is optional on the form: none picked keeps the key empty (null).
        const Json *who = json::find(body, key);
        const std::optional<qint64> id = json::wholeNumber(who);
        const Json *member = !id ? nullptr : (forStaff ? staff.find(*id, school) : students.find(*id, school));
        const bool picked = !json::isNone(who) && !json::text(who).trimmed().isEmpty();
        if (picked && (!member || json::text(json::find(*member, "role")) == QLatin1String("parent")))
            v.add(key, forStaff ? QStringLiteral("The selected staff member is invalid.") : QStringLiteral("The selected student is invalid."));
        reservation[key] = picked ? Json(id.value_or(0)) : Json();
        v.check();
        reservation["reserved_on"] = qb::ss(Clock::today().toString(Qt::ISODate));
        reservation["status"] = "pending";
        const Json &stored = reservations.insert(reservation, school);
        return ok(present(call, stored), QStringLiteral("Reservation created successfully"), 201);
    }

    ApiReply dashboard(Call &call)
    {
        const qint64 school = call.schoolId();
        qint64 copies = 0;
        qint64 available = 0;
        const std::vector<Json *> shelf = books.records(school);
        for (const Json *book : shelf) {
            copies += json::wholeNumber(json::find(*book, "total_copies")).value_or(0);
            available += json::wholeNumber(json::find(*book, "available_copies")).value_or(0);
        }
        qint64 issued = 0;
        qint64 returned = 0;
        for (const Json *loan : loans.records(school))
            (isOpen(*loan) ? issued : returned) += 1;
        return ok(Json{{"titles", qint64(shelf.size())},
                       {"copies", copies},
                       {"available", available},
                       {"issued", issued},
                       {"returned", returned}});
    }
};

} // namespace

QB_SAMPLE_MODULE(library)
{
    // Shared with the modules that read the same records; the borrowers are the users module's.
    auto library = std::make_shared<Library>(Library{m.collection(QStringLiteral("books")), m.collection(QStringLiteral("library_loans")),
                                m.collection(QStringLiteral("library_reservations")),
                                m.collection(QStringLiteral("class_students")),
                                m.collection(QStringLiteral("staff_accounts"))});
    library->countCopies();

    // The catalogue: every account reads it, the form's writers add and edit, the desk deletes.
    Resource books(QStringLiteral("/books"), library->books);
    books.named(QStringLiteral("Book"))
        .managedBy(kCatalogueEditors)
        .validatedBy([library](Call &call, Json &book, const Json &, Validator &v, bool creating) {
            library->completeBook(call, book, v, creating);
        });
    books.remove = false;
    books.newestFirst = false;
    m.mount(books);
    m.route("DELETE", QStringLiteral("/books/{}"), [library](Call &call) { return library->removeBook(call); });
    m.route("POST", QStringLiteral("/books/import"), [library](Call &call) { return library->importBooks(call); });

    m.route("GET", QStringLiteral("/library/loans"),
            [library](Call &call) { return ok(library->visibleRows(call, library->loans)); });
    m.route("POST", QStringLiteral("/library/loans"), [library](Call &call) { return library->issue(call); });
    m.route("PUT", QStringLiteral("/library/loans/{}/return"), [library](Call &call) { return library->giveBack(call); });
    m.route("GET", QStringLiteral("/library/reservations"),
            [library](Call &call) { return ok(library->visibleRows(call, library->reservations)); });
    m.route("POST", QStringLiteral("/library/reservations"), [library](Call &call) { return library->reserve(call); });
    m.route("GET", QStringLiteral("/library/dashboard"), [library](Call &call) {
        requireDesk(call);
        return library->dashboard(call);
    });
}
