// The book catalogue and the seven content registers as tables: each configuration field by
// field, the item texts (titles, subtitles, status chips) over their edge cases, the admission
// status labels, and who may add, select, delete and use the catalogue's files, role by role.

#include "screens/library/books_screen.h"
#include "screens/library/library_registers.h"
#include "support/feature_config_text.h"
#include "support/environment.h"

#include <QTest>

using namespace qb;
using namespace qb::test;

namespace {

// Takes only well-formed JSON. The texts are written in this test, so a parse failure means a
// typing mistake here, and the assertion stops on it instead of handing an empty value to the
// checks.
Json jsonOf(const QByteArray &text)
{
    auto value = parseJson(text);
    Q_ASSERT(value);
    return *value;
}

// Unscoped on purpose of use: the data rows store these as int columns, and configOf() turns the
// int back into a Register.
enum Register { catalogue, reservations, studyMaterial, syllabus, dateSheets, resources, insights, admissions };

// Builds a fresh configuration on each call, so one test row cannot affect the next. The catalogue
// is built with a null argument, that is without a session, which is why configurations() can
// expect no extra actions on it.
FeatureScreenConfig configOf(int which)
{
    switch (Register(which)) {
    case catalogue: return books::catalogConfig(nullptr);
    case reservations: return libraryRegisters::reservations();
    case studyMaterial: return libraryRegisters::studyMaterial();
    case syllabus: return libraryRegisters::syllabus();
    case dateSheets: return libraryRegisters::dateSheets();
    case resources: return libraryRegisters::resources();
    case insights: return libraryRegisters::insights();
    case admissions: return libraryRegisters::admissions();
    }
    // Reached only for an int that matches no enumerator. The switch has no default, so a compiler
    // can warn when a new register is added to the enum but not here.
    return {};
}

// The record the item rights are asked about. It holds only an id and a status, so the answers in
// the two rights tests vary with the role and the configuration, not with the record.
const Json kItem = jsonOf(R"({"id":7,"status":"pending"})");

} // namespace

// Every test here is a table: the _data function fills the rows and the function of the same name
// runs once for each. The configurations and rights functions are called directly, so no screen is
// opened and no backend is needed.
class LibraryRegistersTest : public QObject
{
    Q_OBJECT

private slots:
    // ---- Configurations -------------------------------------------------------------------

    void configurations_data()
    {
        // The settings column holds the lines describe() gives for a whole configuration, and the
        // fields column one line for each form field. Both are compared as lists, so the order and
        // the number of lines count as well as their words.
        QTest::addColumn<int>("config");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QStringList>("fields");

        // The only configuration with bulk select. The delete list leaves out teacher, although
        // teacher is in the create list, and catalogueRights() checks the effect of that. Of the
        // nine fields only the title is required.
        QTest::newRow("book catalogue")
            << int(catalogue)
            << QStringList{"title: Book Catalog", "paths: /books | /books | /books | /books | none | none",
                           "create: teacher, admin, librarian, libraryStaff", "delete: admin, librarian, libraryStaff",
                           "review: default", "flags: class targeted, subject targeted, bulk select, search bar",
                           "search: Search by book name, book code or ISBN | title, accession_no, isbn, author, author_name",
                           "empty: Add a book with name, code, ISBN, author, category and price.",
                           "item functions: title, subtitle"}
            << QStringList{"title | Book Name | 1 | text | - | none | required",
                           "accession_no | Book Code | 1 | text | - | none | optional",
                           "isbn | ISBN Number | 1 | text | - | none | optional",
                           "author | Author Name | 1 | text | - | none | optional",
                           "category_id | Category | 1 | text | - | none | optional",
                           "unit_cost | Price | 1 | number | - | none | optional",
                           "subject | Subject | 1 | text | subject picker | none | optional",
                           "description | Description | 3 | text | - | none | optional",
                           "file_url | Attachment | 1 | text | attachment | none | optional"};
        // The third and fourth paths are none, which goes with nobody being able to edit or delete
        // a reservation in registerRights(). This is also the only create list that names
        // superAdmin. Whom to reserve for is required, while the class, book, student and staff
        // pickers are optional.
        QTest::newRow("library reservations")
            << int(reservations)
            << QStringList{"title: Library Reservations",
                           "paths: /library/reservations | /library/reservations | none | none | none | none",
                           "create: admin, librarian, libraryStaff, superAdmin", "delete: default", "review: default",
                           "flags: search bar",
                           "search: Search by book, student, staff or status | book_title, book_id, student_name, staff_name, status",
                           "empty: No library reservations yet.", "item functions: title, subtitle"}
            << QStringList{"target_type | Reserve For | 1 | text | target | none | required",
                           "class_id | Class (for student filter) | 1 | text | class picker | none | optional",
                           "book_id | Book (optional) | 1 | text | book picker | none | optional",
                           "student_id | Student (optional) | 1 | text | student picker | none | optional",
                           "staff_id | Staff (optional) | 1 | text | staff picker | none | optional"};
        // "delete: default" means the configuration names no delete roles of its own;
        // registerRights() shows which roles that amounts to. The type field is required but comes
        // with "Notes" already given. With no search keys listed, the search covers every value.
        QTest::newRow("study material")
            << int(studyMaterial)
            << QStringList{"title: Study Material",
                           "paths: /study-materials | /study-materials | /study-materials | /study-materials | none | none",
                           "create: teacher, admin, librarian", "delete: default", "review: default",
                           "flags: class targeted, subject targeted", "search: Search | every value",
                           "empty: Teachers can upload notes, assignments, and PDF links here.",
                           "item functions: title, subtitle, status"}
            << QStringList{"title | Title | 1 | text | - | none | required",
                           "subject | Subject | 1 | text | subject picker | none | optional",
                           "material_type | Type | 1 | text | - | \"Notes\" | required",
                           "description | Description | 3 | text | - | none | optional",
                           "file_url | Attachment | 1 | text | attachment | none | optional"};
        // Like study material in its paths and flags, but the librarian is missing from the create
        // list and there is no type field.
        QTest::newRow("syllabus")
            << int(syllabus)
            << QStringList{"title: Syllabus", "paths: /syllabus | /syllabus | /syllabus | /syllabus | none | none",
                           "create: teacher, admin", "delete: default", "review: default",
                           "flags: class targeted, subject targeted", "search: Search | every value",
                           "empty: Syllabus details will appear here after teachers or admins add them.",
                           "item functions: title, subtitle, status"}
            << QStringList{"title | Title | 1 | text | - | none | required",
                           "subject | Subject | 1 | text | subject picker | none | optional",
                           "description | Description | 4 | text | - | none | optional",
                           "file_url | Attachment | 1 | text | attachment | none | optional"};
        // Targeted by class but not by subject. The exam date uses the date input and is required,
        // while the time is ordinary optional text, so a value such as "09:30 AM" is shown just as
        // it was entered.
        QTest::newRow("date sheets")
            << int(dateSheets)
            << QStringList{"title: DateSheet", "paths: /date-sheets | /date-sheets | /date-sheets | /date-sheets | none | none",
                           "create: teacher, admin", "delete: default", "review: default", "flags: class targeted",
                           "search: Search | every value",
                           "empty: Exam date sheets will appear here after teachers or admins publish them.",
                           "item functions: title, subtitle, status"}
            << QStringList{"title | Exam Name | 1 | text | - | none | required",
                           "exam_date | Exam Date | 1 | text | date | none | required",
                           "start_time | Exam Time | 1 | text | - | none | optional",
                           "description | Notes | 3 | text | - | none | optional",
                           "file_url | Attachment | 1 | text | attachment | none | optional"};
        // An entry can have an external link, an attachment, both or neither, since both fields
        // are optional. The link matters beyond the form: itemTexts() expects it as the subtitle
        // when there is no description.
        QTest::newRow("resources")
            << int(resources)
            << QStringList{"title: Resources", "paths: /resources | /resources | /resources | /resources | none | none",
                           "create: teacher, admin, receptionist, officeExecutive, librarian", "delete: default",
                           "review: default", "flags: class targeted", "search: Search | every value",
                           "empty: School-wide links and documents will appear here after staff adds them.",
                           "item functions: title, subtitle, status"}
            << QStringList{"title | Title | 1 | text | - | none | required",
                           "category | Category | 1 | text | - | none | optional",
                           "description | Description | 3 | text | - | none | optional",
                           "url | External link | 1 | text | - | none | optional",
                           "file_url | Attachment | 1 | text | attachment | none | optional"};
        // Here the third path is none but the fourth is set, so a note can be deleted but not
        // edited. The observed date is a plain text field, not the date input, which is why
        // itemTexts() also tries a value that is no date.
        QTest::newRow("student insights")
            << int(insights)
            << QStringList{"title: Student Insights",
                           "paths: /student-insights | /student-insights | none | /student-insights | none | none",
                           "create: teacher, admin", "delete: default", "review: default", "flags: -",
                           "search: Search | every value",
                           "empty: Teachers can add academic, behavioural, and social notes for students.",
                           "item functions: title, subtitle, status"}
            << QStringList{"title | Title | 1 | text | - | none | required",
                           "category | Category | 1 | text | - | \"General\" | required",
                           "note | Note | 4 | text | - | none | required",
                           "observed_at | Observed Date YYYY-MM-DD | 1 | text | - | none | optional"};
        // The fourth path is none, so nothing is deleted here. There is no status function among
        // the item functions: the status label is part of the subtitle instead. The two adjacent
        // literals of the empty text join into one list entry, so no comma may be put between
        // them.
        QTest::newRow("admissions")
            << int(admissions)
            << QStringList{"title: Admissions", "paths: /admissions | /admissions | /admissions | none | none | none",
                           "create: admin, receptionist, officeExecutive", "delete: default", "review: default",
                           "flags: -", "search: Search | every value",
                           "empty: Add an enquiry here, follow it up, then create the student from Student Management "
                           "after admission is approved.",
                           "item functions: title, subtitle"}
            << QStringList{"student_name | Student Name | 1 | text | - | none | required",
                           "guardian_name | Parent / Guardian | 1 | text | - | none | optional",
                           "phone | Phone Number | 1 | phone | - | none | required",
                           "email | Email | 1 | email | - | none | optional",
                           "class_id | Requested Class | 1 | text | class picker | none | optional",
                           "source | Source | 1 | text | - | none | optional",
                           "follow_up_at | Follow-up Date | 1 | text | date | none | optional",
                           "notes | Notes | 3 | text | - | none | optional"};
    }
    void configurations()
    {
        QFETCH(int, config);
        QFETCH(QStringList, settings);
        QFETCH(QStringList, fields);
        const FeatureScreenConfig c = configOf(config);
        QCOMPARE(describe(c), settings);
        QStringList shown;
        // Collected first and compared as one list, so that a missing, extra or moved field fails
        // the same check as a changed one.
        for (const FeatureField &f : c.fields)
            shown << describe(f);
        QCOMPARE(shown, fields);
        // None of them is a gate-pass or feedback register, and none has buttons of its own
        // (the catalogue's come with a signed-in session).
        QVERIFY(!featureSwitch::gatepass(c) && !featureSwitch::feedback(c));
        QVERIFY(!c.extraActions);
        // Only checks that an icon is set, not which one.
        QVERIFY(c.icon != 0);
    }

    // ---- Item texts -----------------------------------------------------------------------

    void itemTexts_data()
    {
        QTest::addColumn<int>("config");
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("chip"); // "" for none

        // Books.
        QTest::newRow("book without title") << int(catalogue) << QByteArray("{}") << "Book" << "" << "";
        // The subtitle joins the classes, the subjects and the description with " - ", in that
        // order.
        QTest::newRow("book for all classes, by subject names")
            << int(catalogue) << QByteArray(R"({"title":"Algebra","all_classes":1,"subject_names":"Maths","description":"Second copy"})")
            << "Algebra" << "All Classes - Maths - Second copy" << "";
        // A flag counts as set when it is the text "1" or true, just like the number 1 in the row
        // above. When all_classes is set, the class_names value is ignored, so "Class 5" does not
        // appear.
        QTest::newRow("book: flags as true and as text")
            << int(catalogue) << QByteArray(R"({"title":"Atlas","all_classes":"1","all_subjects":true,"class_names":"Class 5"})")
            << "Atlas" << "All Classes - All Subjects" << "";
        // The hyphen inside "Class 5 - A" belongs to the class name and is kept. The description
        // holds only blanks, so it is dropped without leaving a trailing separator.
        QTest::newRow("book: class names, subject when no subject names")
            << int(catalogue) << QByteArray(R"({"all_classes":false,"class_names":"Class 5 - A","subject":"Science","description":"  "})")
            << "Book" << "Class 5 - A - Science" << "";
        // The text "0" counts as not set. The blank class_names is dropped, and subject_names wins
        // merely by being present: it is empty, yet "Science" is not used in its place. Only
        // "Worn" is left.
        QTest::newRow("book: subject names win over subject, blank parts left out")
            << int(catalogue) << QByteArray(R"({"all_classes":"0","class_names":" ","subject_names":"","subject":"Science","description":"Worn"})")
            << "Book" << "Worn" << "";
        // A null title is treated like an absent one.
        QTest::newRow("book: null title") << int(catalogue) << QByteArray(R"({"title":null})") << "Book" << "" << "";

        // Reservations.
        QTest::newRow("reservation with a book title")
            << int(reservations) << QByteArray(R"({"book_title":"Matilda","book_id":12,"student_name":"Diya Patel","status":"pending"})")
            << "Matilda" << "Diya Patel - Status pending" << "";
        // A title of blanks counts as no title, so the name is built from the book id. A numeric
        // status is printed as it is, without a label.
        QTest::newRow("reservation with a blank title and a book id")
            << int(reservations) << QByteArray(R"({"book_title":"  ","book_id":7,"status":1})") << "Book #7" << "Status 1" << "";
        // Without a title or an id the general word is used, and a missing status is shown as 0.
        QTest::newRow("reservation with neither, and no status")
            << int(reservations) << QByteArray(R"({"student_name":"Kabir Singh"})") << "Reservation" << "Kabir Singh - Status 0" << "";
        // The id may arrive as text: "3" gives the same form as a number would. A null student
        // gives way to the staff name.
        QTest::newRow("reservation for staff")
            << int(reservations) << QByteArray(R"({"book_id":"3","student_name":null,"staff_name":"Priya Verma","status":"pending"})")
            << "Book #3" << "Priya Verma - Status pending" << "";
        // An empty student name also gives way to the staff name, unlike an empty subject_names on
        // a book, which keeps its place.
        QTest::newRow("reservation with a blank student name")
            << int(reservations) << QByteArray(R"({"student_name":"","staff_name":"Deepak Chauhan"})") << "Reservation"
            << "Deepak Chauhan - Status 0" << "";

        // Study material.
        QTest::newRow("material") << int(studyMaterial)
                                  << QByteArray(R"({"title":"Fractions","description":"Ten sums","subject":"Maths","material_type":"Notes"})")
                                  << "Fractions" << "Ten sums" << "Maths - Notes";
        // With neither subject nor type there is no chip at all.
        QTest::newRow("material without fields") << int(studyMaterial) << QByteArray("{}") << "Material" << "" << "";
        // The blank subject is left out together with its separator, so the chip is "PDF" and not
        // " - PDF".
        QTest::newRow("material with a blank subject")
            << int(studyMaterial) << QByteArray(R"({"subject":" ","material_type":"PDF"})") << "Material" << "" << "PDF";

        // Syllabus.
        QTest::newRow("syllabus") << int(syllabus) << QByteArray(R"({"title":"Term 2","description":"Chapters 6-10","subject":"English"})")
                                  << "Term 2" << "Chapters 6-10" << "English";
        // The chip is made from the subject alone, so without one there is none.
        QTest::newRow("syllabus without fields") << int(syllabus) << QByteArray("{}") << "Syllabus" << "" << "";

        // Date sheets.
        QTest::newRow("date sheet with a date only")
            << int(dateSheets) << QByteArray(R"({"title":"Maths","exam_date":"2025-03-10"})") << "Maths" << "" << "2025-03-10";
        // The date and the time are joined by two spaces, not by the " - " used in the other
        // chips.
        QTest::newRow("date sheet with date and time")
            << int(dateSheets) << QByteArray(R"({"exam_date":"2025-03-10","start_time":"09:30 AM","description":"Bring a geometry box"})")
            << "DateSheet" << "Bring a geometry box" << "2025-03-10  09:30 AM";
        // Blank values behave like missing ones: no subtitle from the blanks and no chip from the
        // empty time.
        QTest::newRow("date sheet with a blank description and time")
            << int(dateSheets) << QByteArray(R"({"description":"   ","start_time":""})") << "DateSheet" << "" << "";

        // Resources.
        QTest::newRow("resource with a description")
            << int(resources) << QByteArray("{\"title\":\"DIKSHA\",\"description\":\"E-textbooks\",\"url\":\"https://diksha.gov.in\",\"category\":\"E-books\"}")
            << "DIKSHA" << "E-textbooks" << "E-books";
        // The description is null, so the link takes its place as the subtitle. In the row above
        // both are present and the description wins.
        QTest::newRow("resource with a link only")
            << int(resources) << QByteArray("{\"description\":null,\"url\":\"https://diksha.gov.in\"}") << "Resource"
            << "https://diksha.gov.in" << "";

        // Insights.
        QTest::newRow("insight") << int(insights)
                                 << QByteArray(R"({"title":"Reading","note":"Reads aloud well","category":"Academic","observed_at":"2025-03-01"})")
                                 << "Reading" << "Reads aloud well" << "Academic - 2025-03-01";
        // The observed value is passed through as text and not parsed as a date.
        QTest::newRow("insight with any observed text")
            << int(insights) << QByteArray(R"({"category":"General","observed_at":"last Friday"})") << "Insight" << ""
            << "General - last Friday";

        // Admissions.
        QTest::newRow("admission approved")
            << int(admissions)
            << QByteArray(R"({"student_name":"Riya Malhotra","application_no":"ENQ-2025-001","guardian_name":"Vikram","phone":"9811122233","status":"3"})")
            << "Riya Malhotra" << "ENQ-2025-001 - Vikram - 9811122233 - Approved" << "";
        // The subtitle is never empty for an admission, because the status label stands even when
        // every other part is missing.
        QTest::newRow("admission without fields") << int(admissions) << QByteArray("{}") << "Admission" << "New enquiry" << "";
        // The blank guardian is dropped, and 9 is not a known status, so the label falls back to
        // the first one.
        QTest::newRow("admission with a blank guardian")
            << int(admissions) << QByteArray(R"({"guardian_name":" ","phone":"98","status":9})") << "Admission"
            << "98 - New enquiry" << "";
    }
    void itemTexts()
    {
        QFETCH(int, config);
        QFETCH(QByteArray, item);
        const FeatureScreenConfig c = configOf(config);
        const Json record = jsonOf(item);
        QTEST(c.titleOf(record), "title");
        QTEST(c.subtitleOf(record), "subtitle");
        // A configuration without a chip gives no value here, which becomes an empty string to
        // match the "" in the table. That is the expected result in every catalogue, reservation
        // and admission row.
        QTEST(featureStatusText(c, record).value_or(QString()), "chip");
    }

    void admissionStatusLabels_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("label");
        QTest::newRow("absent") << QByteArray("{}") << "New enquiry";
        QTest::newRow("null") << QByteArray(R"({"status":null})") << "New enquiry";
        // Status 0 has the same label as the fallback, so an unknown status reads like a new
        // enquiry.
        QTest::newRow("0") << QByteArray(R"({"status":0})") << "New enquiry";
        QTest::newRow("1") << QByteArray(R"({"status":1})") << "Follow-up";
        // Whole numbers are also accepted as text, here and in the next row.
        QTest::newRow("2 as text") << QByteArray(R"({"status":"2"})") << "Documents pending";
        QTest::newRow("3 as text") << QByteArray(R"({"status":"3"})") << "Approved";
        QTest::newRow("4") << QByteArray(R"({"status":4})") << "Rejected";
        // Blanks around the number are trimmed before it is read, so " 5 " counts as 5.
        QTest::newRow("5 with blanks") << QByteArray(R"({"status":" 5 "})") << "Enrolled";
        // The known statuses run from 0 to 5. Values beyond either end, such as 9 and -1, get the
        // fallback label.
        QTest::newRow("9") << QByteArray(R"({"status":9})") << "New enquiry";
        QTest::newRow("-1") << QByteArray(R"({"status":-1})") << "New enquiry";
        QTest::newRow("pending") << QByteArray(R"({"status":"pending"})") << "New enquiry";
        // JSON keeps 3.0 as a floating-point number, and only integers count, so this is not
        // "Approved".
        QTest::newRow("3.0 is no whole number") << QByteArray(R"({"status":3.0})") << "New enquiry";
        // A boolean is not read as 1, otherwise the label would be "Follow-up". The book flags
        // above do accept true.
        QTest::newRow("true") << QByteArray(R"({"status":true})") << "New enquiry";
    }
    void admissionStatusLabels()
    {
        QFETCH(QByteArray, item);
        QTEST(libraryRegisters::admissionStatusLabel(jsonOf(item)), "label");
    }

    // ---- Rights ---------------------------------------------------------------------------

    // Who sees "Add", "Select", "Info", "Import" and "Export" on the catalogue, and who edits
    // and deletes a book.
    void catalogueRights_data()
    {
        QTest::addColumn<UserRole>("role");
        // The words must stand in this order, because catalogueRights() appends them in the same
        // order and compares the joined text.
        QTest::addColumn<QString>("rights"); // add edit select delete files
        // Teacher is the only role with some of the rights but not all of them. The three roles
        // with everything are those in the catalogue's delete list. superAdmin has none here,
        // although it may add a reservation.
        const QList<std::pair<UserRole, const char *>> rows = {
            {UserRole::parent, "-"},
            {UserRole::teacher, "add edit"},
            {UserRole::admin, "add edit select delete files"},
            {UserRole::driver, "-"},
            {UserRole::receptionist, "-"},
            {UserRole::officeExecutive, "-"},
            {UserRole::librarian, "add edit select delete files"},
            {UserRole::libraryStaff, "add edit select delete files"},
            {UserRole::hostelWarden, "-"},
            {UserRole::securityGuard, "-"},
            {UserRole::accountant, "-"},
            {UserRole::messManager, "-"},
            {UserRole::hostelStaff, "-"},
            {UserRole::superAdmin, "-"},
        };
        for (const auto &[role, rights] : rows)
            QTest::newRow(qPrintable(roleName(role))) << role << QString::fromLatin1(rights);
    }
    void catalogueRights()
    {
        QFETCH(UserRole, role);
        const FeatureScreenConfig c = books::catalogConfig(nullptr);
        QStringList rights;
        if (featureRights::canCreate(c, role))
            rights << QStringLiteral("add");
        if (featureRights::mayEditItem(c, role, kItem))
            rights << QStringLiteral("edit");
        // In this table selecting goes together with deleting: a role has both or neither.
        if (featureRights::canBulkSelect(c, role))
            rights << QStringLiteral("select");
        if (featureRights::mayDeleteItem(c, role, kItem))
            rights << QStringLiteral("delete");
        // Asked with the role alone, as the right to use the files does not come from the
        // configuration.
        if (books::mayUseCatalogFiles(role))
            rights << QStringLiteral("files");
        // For a teacher the list is add and edit, giving "add edit". An empty list becomes "-", so
        // that a role without rights still has something visible to compare.
        QTEST(rights.isEmpty() ? QStringLiteral("-") : rights.join(u' '), "rights");
        // Holds for every role in the table, including those with all the other rights.
        QVERIFY(!featureRights::mayReviewItem(c, role, kItem) && !featureRights::mayReplyItem(c, role, kItem));
    }

    // Who adds, edits and deletes on each register.
    void registerRights_data()
    {
        QTest::addColumn<int>("config");
        QTest::addColumn<QString>("add");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("remove");
        // The roles that "delete: default" amounts to where a delete path is set. They are not the
        // roles that may add: a receptionist may delete study material without being able to add
        // it, and a librarian the reverse.
        const QString managers = QStringLiteral("teacher, admin, receptionist, superAdmin");
        // The delete setting is also the default here, but the managers get nothing because there
        // is no delete path.
        QTest::newRow("reservations: no teacher, no edits, no deletes")
            << int(reservations) << "admin, librarian, libraryStaff, superAdmin" << "-" << "-";
        QTest::newRow("study material: the librarian adds")
            << int(studyMaterial) << "teacher, admin, librarian" << "teacher, admin, librarian" << managers;
        QTest::newRow("syllabus: not the librarian") << int(syllabus) << "teacher, admin" << "teacher, admin" << managers;
        QTest::newRow("date sheets: not the librarian") << int(dateSheets) << "teacher, admin" << "teacher, admin" << managers;
        // officeExecutive and librarian may add and edit a resource but are not among the
        // managers, so they cannot delete it.
        QTest::newRow("resources: the librarian adds")
            << int(resources) << "teacher, admin, receptionist, officeExecutive, librarian"
            << "teacher, admin, receptionist, officeExecutive, librarian" << managers;
        // Adding does not bring editing with it: this register has no edit path, so the edit list
        // is empty even for teacher and admin.
        QTest::newRow("insights: not the librarian, no edits") << int(insights) << "teacher, admin" << "-" << managers;
        // The reverse of the insights: edits are allowed to those who add, but no delete path is
        // set.
        QTest::newRow("admissions: no teacher, no deletes")
            << int(admissions) << "admin, receptionist, officeExecutive" << "admin, receptionist, officeExecutive" << "-";
    }
    void registerRights()
    {
        QFETCH(int, config);
        const FeatureScreenConfig c = configOf(config);
        QStringList add, edit, remove;
        // One row covers all roles, so a right given to an unexpected role fails as surely as one
        // that is missing. The names are gathered in the order of allRoles(), and the lists in the
        // table have to follow that order.
        for (UserRole role : allRoles()) {
            if (featureRights::canCreate(c, role))
                add << roleName(role);
            if (featureRights::mayEditItem(c, role, kItem))
                edit << roleName(role);
            if (featureRights::mayDeleteItem(c, role, kItem))
                remove << roleName(role);
            // The catalogue is not among this test's rows, since it does allow bulk selection for
            // some roles. It has its own table above.
            QVERIFY(!featureRights::canBulkSelect(c, role));
            QVERIFY(!featureRights::mayReviewItem(c, role, kItem));
        }
        const auto text = [](const QStringList &names) { return names.isEmpty() ? QStringLiteral("-") : names.join(QStringLiteral(", ")); };
        QTEST(text(add), "add");
        QTEST(text(edit), "edit");
        QTEST(text(remove), "remove");
        // With no role at all, neither adding nor the catalogue's files may be allowed.
        QVERIFY(!featureRights::canCreate(c, std::nullopt));
        QVERIFY(!books::mayUseCatalogFiles(std::nullopt));
    }
};

QB_TEST_MAIN(LibraryRegistersTest)
#include "test_library_registers.moc"
