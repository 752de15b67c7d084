// The sample backend's book catalogue, reservations and content registers over HTTP: who may add,
// edit and delete on each collection, a book's code, category and copies as the form and the
// import send them, the import's counts, reservations for students and staff, and an admission
// enquiry numbered by the backend.
#include "core/json.h"
#include "support/sample_backend_client.h"

#include <QDate>
#include <QtTest>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

// Creates, edits and deletes records as seven demo accounts, and checks the status of each reply
// as well as the values the backend stored. One backend serves the whole class, so what a test
// leaves behind is there for the next one. Tests that edit or delete therefore make their own
// record first and follow it by the id in the reply, and list sizes are checked as minimums. Book
// codes must be unique in that shared catalogue, which is why each test that sends new codes uses
// its own.
Q_DECLARE_METATYPE(qb::Json)

class SampleBackendLibraryRegistersTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_backend;
    // Keyed by sign-in name, which need not be a role: the office executive signs in as "front
    // office".
    QMap<QString, QString> m_tokens;

    // Lets a test name an account instead of passing a token. A name that was not signed in sends
    // an empty token, so new accounts must be added to initTestCase as well.
    BackendReply call(const char *method, const QString &path, const Json &body, const QString &who)
    {
        return m_backend.call(method, path, body, m_tokens.value(who));
    }
    static QString today() { return QDate::currentDate().toString(Qt::ISODate); }

    // A record to create on a path, valid for its checks.
    static Json recordFor(const QString &path)
    {
        // No code is sent, so the same body can be posted repeatedly without meeting the check for
        // a code already in use.
        if (path == u"/books")
            return Json{{"title", "Rights check"}};
        if (path == u"/date-sheets")
            return Json{{"title", "Unit test"}, {"exam_date", qb::ss(today())}};
        if (path == u"/study-materials")
            return Json{{"title", "Notes"}, {"material_type", "Notes"}};
        if (path == u"/student-insights")
            return Json{{"title", "Reading"}, {"category", "General"}, {"note", "Reads well"}};
        // An enquiry has no title; the child's name and a phone number take its place.
        if (path == u"/admissions")
            return Json{{"student_name", "New Child"}, {"phone", "9800000000"}};
        // Reached by /syllabus and /resources, where a title is enough. A new collection that
        // needs more fields must get its own branch, or the first check in rights() fails.
        return Json{{"title", "Rights check"}};
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        QString refused;
        QVERIFY2(m_backend.signInDemo({"librarian", "admin", "parent", "teacher", "receptionist", "front office", "accountant"},
                                      m_tokens, &refused),
                 qPrintable(refused));
    }

    // Who may create, edit and delete on each collection (the screens' role sets).
    void rights_data()
    {
        // The three rights are separate columns because none follows from another: a receptionist
        // deletes study material without being able to add or edit it, and a teacher adds and
        // deletes insights but does not edit them.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("creates");
        QTest::addColumn<bool>("edits");
        QTest::addColumn<bool>("deletes");
        QTest::newRow("books: teacher adds and edits, no delete") << "/books" << "teacher" << true << true << false;
        QTest::newRow("books: librarian") << "/books" << "librarian" << true << true << true;
        QTest::newRow("books: receptionist only reads") << "/books" << "receptionist" << false << false << false;
        QTest::newRow("study material: librarian") << "/study-materials" << "librarian" << true << true << false;
        QTest::newRow("study material: receptionist deletes only") << "/study-materials" << "receptionist" << false << false << true;
        QTest::newRow("syllabus: teacher") << "/syllabus" << "teacher" << true << true << true;
        QTest::newRow("syllabus: librarian only reads") << "/syllabus" << "librarian" << false << false << false;
        QTest::newRow("date sheets: admin") << "/date-sheets" << "admin" << true << true << true;
        QTest::newRow("date sheets: parent only reads") << "/date-sheets" << "parent" << false << false << false;
        QTest::newRow("resources: office executive") << "/resources" << "front office" << true << true << false;
        QTest::newRow("resources: librarian") << "/resources" << "librarian" << true << true << false;
        QTest::newRow("insights: teacher, no edits") << "/student-insights" << "teacher" << true << false << true;
        QTest::newRow("insights: librarian") << "/student-insights" << "librarian" << false << false << false;
        QTest::newRow("admissions: receptionist, no delete") << "/admissions" << "receptionist" << true << true << false;
        QTest::newRow("admissions: teacher") << "/admissions" << "teacher" << false << false << false;
        QTest::newRow("admissions: accountant") << "/admissions" << "accountant" << false << false << false;
    }
    // Tries all three requests with one account on a record that another request has already made,
    // so an account that may not create can still be tested on editing and deleting.
    void rights()
    {
        QFETCH(QString, path);
        QFETCH(QString, who);
        QFETCH(bool, creates);
        QFETCH(bool, edits);
        QFETCH(bool, deletes);
        // Each check works on a record the administrator (or, for admissions, the reception) made.
        const QString owner = path == u"/admissions" ? QStringLiteral("receptionist") : QStringLiteral("admin");
        // This must succeed before anything else: without a record, the edit and the delete would
        // fail for lack of a target, and the rows that expect a refusal would pass for the wrong
        // reason.
        const BackendReply made = call("POST", path, recordFor(path), owner);
        QVERIFY2(made.status == 201, qPrintable(QString::fromUtf8(made.bytes)));
        const QString item = path + u'/' + made.text("id");

        // A second record, sent with the account under test. If accepted it stays in the
        // collection, since the edit and delete below work on the first one.
        const BackendReply created = call("POST", path, recordFor(path), who);
        QCOMPARE(created.status == 201, creates);
        const BackendReply edited = call("PUT", item, recordFor(path), who);
        QCOMPARE(edited.succeeded(), edits);
        // Deleting comes last, because an edit after it would find no record.
        const BackendReply removed = call("DELETE", item, nullptr, who);
        QCOMPARE(removed.succeeded(), deletes);
        // A server error is no success either, so a refusal has to be shown by a status from 400
        // to 499.
        if (!deletes)
            QVERIFY(removed.status >= 400 && removed.status < 500);
    }

    // Follows one book from creation to deletion. Its copies go from 1 total and 1 free, to 3 and
    // 3, then with one on loan to 2 and 1; only after the return can it be deleted.
    void aBookKeepsItsCodeCategoryAndCopies()
    {
        // The request uses other names than the reply: accession_no comes back as book_code and
        // category_id as category. The spaces around the title must be gone as well.
        const BackendReply made = call("POST", QStringLiteral("/books"),
                                       Json{{"title", " Ignited Minds "}, {"accession_no", "LIB-0100"}, {"category_id", "Biography"},
                                            {"unit_cost", "299"}, {"all_classes", true}},
                                       "librarian");
        QCOMPARE(made.status, 201);
        QCOMPARE(made.text("title"), QStringLiteral("Ignited Minds"));
        QCOMPARE(made.text("book_code"), QStringLiteral("LIB-0100"));
        QCOMPARE(made.text("category"), QStringLiteral("Biography"));
        // No number of copies was sent, so the book counts as a single copy, and that one is free.
        QCOMPARE(made.text("total_copies"), QStringLiteral("1"));
        QCOMPARE(made.text("available_copies"), QStringLiteral("1"));
        const QString path = QStringLiteral("/books/") + made.text("id");

        // Another book may not take the code; the same book may keep it.
        const BackendReply taken = call("POST", QStringLiteral("/books"), Json{{"title", "Copy"}, {"accession_no", "lib-0100"}}, "teacher");
        // The code sent differs from the stored one only in its letter case, so codes have to be
        // compared without regard to case.
        QCOMPARE(taken.status, 422);
        QCOMPARE(taken.fieldError("accession_no"), QStringLiteral("Invalid book code: another book already has it."));
        // Sends the book's own code back, as an edit form does; the check for duplicates must
        // leave out the book being edited. The total is sent as text and still counts as a number.
        const BackendReply kept = call("PUT", path, Json{{"title", "Ignited Minds"}, {"accession_no", "LIB-0100"}, {"total_copies", "3"}}, "teacher");
        QVERIFY2(kept.succeeded(), qPrintable(QString::fromUtf8(kept.bytes)));
        QCOMPARE(kept.text("available_copies"), QStringLiteral("3"));

        // On loan it cannot be deleted, and its copies follow the loan.
        const BackendReply loan = call("POST", QStringLiteral("/library/loans"),
                                       Json{{"book_id", made.data()["id"]}, {"student_id", 1001}, {"due_on", qb::ss(today())}}, "librarian");
        QCOMPARE(loan.status, 201);
        // The total drops from 3 to 2 while one copy is out: 2 - 1 leaves 1 free.
        QCOMPARE(call("PUT", path, Json{{"title", "Ignited Minds"}, {"total_copies", "2"}}, "librarian").text("available_copies"),
                 QStringLiteral("1"));
        // The librarian may delete books, so this refusal comes from the loan. The same request
        // succeeds once the copy is back.
        const BackendReply refused = call("DELETE", path, nullptr, "librarian");
        QCOMPARE(refused.status, 422);
        QCOMPARE(refused.message(), QStringLiteral("Unable to delete a book with copies on loan. Take them back first."));
        QVERIFY(call("PUT", QStringLiteral("/library/loans/%1/return").arg(loan.text("id")), Json::object(), "librarian").succeeded());
        QVERIFY(call("DELETE", path, nullptr, "librarian").succeeded());
        QCOMPARE(call("GET", path, nullptr, "librarian").status, 404);
    }

    void theImportCountsWhatItTook()
    {
        // Two of the six rows are good, the first and "Two copies". The others fail on a code
        // already in the catalogue, a code repeated within the import despite its case and
        // trailing space, an empty title, and a row that is no object.
        const Json rows = Json::array({
            Json{{"book_name", "Mathematics 1"}, {"title", "Mathematics 1"}, {"accession_no", "BOOK-001"}, {"unit_cost", "450"},
                 {"author", "Example Author"}, {"category_id", "Mathematics"}},
            Json{{"title", "Wings again"}, {"accession_no", "LIB-0002"}}, // a code the catalogue has
            Json{{"title", "Mathematics 1 again"}, {"accession_no", "book-001 "}}, // a code of an earlier row
            Json{{"title", ""}, {"accession_no", "BOOK-002"}},
            Json{{"title", "Two copies"}, {"accession_no", "BOOK-003"}, {"total_copies", "2"}, {"available_copies", "5"}},
            Json("not a row"),
        });
        // A teacher may add single books but not import. This goes first on purpose: had the
        // refused import stored anything, its codes would be taken and the librarian's count below
        // would fall short of 2.
        const BackendReply teacher = call("POST", QStringLiteral("/books/import"), Json{{"rows", rows}}, "teacher");
        QCOMPARE(teacher.status, 403);
        const BackendReply r = call("POST", QStringLiteral("/books/import"), Json{{"rows", rows}}, "librarian");
        QVERIFY2(r.succeeded(), qPrintable(QString::fromUtf8(r.bytes)));
        QCOMPARE(r.text("imported"), QStringLiteral("2"));
        QCOMPARE(r.text("skipped"), QStringLiteral("4"));
        QCOMPARE(r.message(), QStringLiteral("2 books imported, 4 skipped"));
        // Stays empty if no book has the code, and the comparisons after the loop then fail.
        Json imported;
        for (const Json &book : call("GET", QStringLiteral("/books"), nullptr, "parent").data())
            if (json::text(json::find(book, "accession_no")) == u"BOOK-003")
                imported = book;
        // The row claimed 5 free copies out of a total of 2. It is still imported, with the free
        // copies held to the total.
        QCOMPARE(json::text(json::find(imported, "available_copies")), QStringLiteral("2"));
        QCOMPARE(json::text(json::find(imported, "book_code")), QStringLiteral("BOOK-003"));

        // A bad row is only skipped, but a "rows" value that is no list gets the whole request
        // refused.
        const BackendReply bad = call("POST", QStringLiteral("/books/import"), Json{{"rows", "all"}}, "librarian");
        QCOMPARE(bad.status, 422);
    }

    void reservationsForStudentsAndStaff_data()
    {
        QTest::addColumn<Json>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("field"); // the refused field, or the name shown
        QTest::newRow("a student") << Json{{"target_type", "student"}, {"class_id", 5}, {"book_id", 3}, {"student_id", 1005}, {"staff_id", nullptr}}
                                   << 201 << "Meera Nair";
        QTest::newRow("staff, no book") << Json{{"target_type", "staff"}, {"book_id", nullptr}, {"student_id", nullptr}, {"staff_id", 409}}
                                        << 201 << "Deepak Chauhan";
        // The form offers the student and the staff member as optional: none picked is kept.
        QTest::newRow("no student") << Json{{"target_type", "student"}, {"class_id", ""}, {"book_id", 3}, {"student_id", nullptr}, {"staff_id", nullptr}}
                                    << 201 << "";
        QTest::newRow("no staff member") << Json{{"target_type", "staff"}, {"book_id", nullptr}, {"student_id", nullptr}, {"staff_id", nullptr}}
                                         << 201 << "";
        // With an empty target_type, the borrower is known by which id was sent.
        QTest::newRow("no target: the borrower sent tells") << Json{{"target_type", ""}, {"book_id", 3}, {"student_id", 1005}, {"staff_id", nullptr}}
                                                            << 201 << "Meera Nair";
        QTest::newRow("nobody") << Json{{"target_type", ""}, {"book_id", 3}, {"student_id", nullptr}, {"staff_id", nullptr}} << 201 << "";
        // Leaving the borrower out is allowed, but an id that is sent must exist.
        QTest::newRow("an unknown student") << Json{{"target_type", "student"}, {"book_id", 3}, {"student_id", 99999}} << 422 << "student_id";
        QTest::newRow("an unknown book") << Json{{"target_type", "staff"}, {"book_id", 999}, {"staff_id", 409}} << 422 << "book_id";
        // No book is sent here, which the staff row above shows to be allowed, so only staff_id
        // can be at fault.
        QTest::newRow("a parent is no staff") << Json{{"target_type", "staff"}, {"staff_id", 101}} << 422 << "staff_id";
    }
    void reservationsForStudentsAndStaff()
    {
        QFETCH(Json, body);
        QFETCH(int, status);
        QFETCH(QString, field);
        const BackendReply r = call("POST", QStringLiteral("/library/reservations"), body, "librarian");
        QCOMPARE(r.status, status);
        // Rows that are refused stop here: they have no stored reservation to look at.
        if (status != 201) {
            QVERIFY(!r.fieldError(qb::ss(field)).isEmpty());
            return;
        }
        QCOMPARE(r.text("status"), QStringLiteral("pending"));
        QCOMPARE(r.text("reserved_on"), today());
        // The body decides which name to read: a student_id that is null or absent means
        // staff_name. For "nobody" that compares an empty name with the empty field.
        QCOMPARE(r.text(json::isNone(json::find(body, "student_id")) ? "staff_name" : "student_name"), field);
        // The newest comes first in the list.
        const Json list = call("GET", QStringLiteral("/library/reservations"), nullptr, "librarian").data();
        QCOMPARE(json::text(json::find(list.at(0), "id")), r.text("id"));
        // The librarian has just had this same body accepted, so the 403 is about the teacher's
        // account and not the data.
        QCOMPARE(call("POST", QStringLiteral("/library/reservations"), body, "teacher").status, 403);
    }

    void anEnquiryIsNumberedByTheOffice()
    {
        // Sends a status and an application number on purpose; the stored enquiry must show
        // neither.
        const BackendReply r = call("POST", QStringLiteral("/admissions"),
                                    Json{{"student_name", "Ira Sen"}, {"guardian_name", "Mitali Sen"}, {"phone", "9876500011"},
                                         {"status", 5}, {"application_no", "MINE"}, {"follow_up_at", qb::ss(today())}},
                                    "receptionist");
        QCOMPARE(r.status, 201);
        // Only the prefix and the current year are checked, because the running number depends on
        // how many enquiries other tests have made.
        QVERIFY2(r.text("application_no").startsWith(QStringLiteral("ENQ-%1-").arg(QDate::currentDate().year())),
                 qPrintable(r.text("application_no")));
        QCOMPARE(r.text("status"), QStringLiteral("0"));
        const QString path = QStringLiteral("/admissions/") + r.text("id");
        // The note is stored while the status sent with it is ignored, so an ordinary edit cannot
        // move an enquiry on. It also shows one office account editing what another entered.
        const BackendReply edited = call("PUT", path, Json{{"notes", "Called back"}, {"status", 3}}, "front office");
        QVERIFY(edited.succeeded());
        QCOMPARE(edited.text("status"), QStringLiteral("0"));
        QCOMPARE(edited.text("notes"), QStringLiteral("Called back"));
        const BackendReply late = call("POST", QStringLiteral("/admissions"),
                                       Json{{"student_name", "X"}, {"phone", "98"}, {"follow_up_at", "next week"}}, "receptionist");
        QCOMPARE(late.status, 422);
        QVERIFY(!late.fieldError("follow_up_at").isEmpty());
        // Enquiries are the front office's: the librarian reads none, the seeds are there.
        QVERIFY(call("GET", QStringLiteral("/admissions"), nullptr, "librarian").data().empty());
        // A minimum and not an exact count, since this test and the rights rows add enquiries of
        // their own.
        QVERIFY(call("GET", QStringLiteral("/admissions"), nullptr, "admin").data().size() >= 5);
    }

    void insightsAreForTheStaff()
    {
        QVERIFY(call("GET", QStringLiteral("/student-insights"), nullptr, "parent").data().empty());
        QVERIFY(call("GET", QStringLiteral("/student-insights"), nullptr, "teacher").data().size() >= 3);
        // A javascript: link would run as script when opened, so it is refused with an error on
        // the url field.
        const BackendReply bad = call("POST", QStringLiteral("/resources"), Json{{"title", "Link"}, {"url", "javascript:alert(1)"}}, "teacher");
        QCOMPARE(bad.status, 422);
        QVERIFY(!bad.fieldError("url").isEmpty());
        // The form sends a link as typed; one without a scheme is kept.
        const BackendReply typed =
            call("POST", QStringLiteral("/resources"), Json{{"title", "Bus routes"}, {"url", "www.greenfield.example/bus"}}, "teacher");
        QCOMPARE(typed.status, 201);
        QCOMPARE(typed.text("url"), QStringLiteral("www.greenfield.example/bus"));
    }

    // The desk's people read the staff they lend to, all at once when no role is asked.
    void theLibrarianReadsTheBorrowingStaff()
    {
        const BackendReply r = call("GET", QStringLiteral("/admin/users"), nullptr, "librarian");
        QVERIFY(r.succeeded());
        QStringList roles;
        for (const Json &row : r.data())
            roles << json::text(json::find(row, "role"));
        // The teacher must be there, or an empty list would satisfy the two checks for absent
        // roles.
        QVERIFY(roles.contains(QStringLiteral("teacher")));
        QVERIFY(!roles.contains(QStringLiteral("admin")));
        QVERIFY(!roles.contains(QStringLiteral("parent")));
    }
};

QTEST_MAIN(SampleBackendLibraryRegistersTest)
#include "test_sample_backend_library_registers.moc"
