/*
 * Builds the configurations of seven record screens, each a value made of a collection path, its
 * change flags, form fields, creating roles and the functions that turn a record into row text.
 * Each builder hands these to onCollection and returns the result, so no state is kept between
 * calls and they can run in any order. Most row texts come from the shared firstText, joinedText
 * and status helpers; reservations and admissions need a choice or a label lookup, so they point
 * at the local functions above the builders. Those functions read the JSON record afresh on each
 * call and change nothing.
 */
#include "screens/library/library_registers.h"

#include "context/auth_provider.h"

namespace qb {

namespace libraryRegisters {

namespace {

// Decides whether a text is worth showing: whitespace alone is treated like no text, so "  " gives
// false and " A " gives true. The caller's string is left untrimmed.
bool counts(const QString &part)
{
    return !part.trimmed().isEmpty();
}

// The upload field shared by study material, syllabus, date sheets and resources. Changing the key
// here changes the record key in all four forms at once.
FeatureField attachment()
{
    return {.key = QStringLiteral("file_url"), .label = QStringLiteral("Attachment")};
}

// Picks the row title in three steps: a non-blank book_title, then the book's id, then a fixed
// word. A record with a blank title and book_id 12 is shown as "Book #12". The order matters
// because the id is less telling than the title, and the book is optional in the form, so both may
// be absent.
QString reservationTitle(const Json &item)
{
    const QString book = json::textOf(item, {"book_title"});
    if (counts(book))
        return book;
    // The none check comes before the text is built; without it a reservation with no book would
    // show a bare "Book #".
    if (!json::isNone(json::find(item, "book_id")))
        return QStringLiteral("Book #") + json::textOf(item, {"book_id"});
    return QStringLiteral("Reservation");
}

QString reservationSubtitle(const Json &item)
{
    // The borrower: the student's name, else (a reservation for staff) the staff member's.
    const QString student = json::textOf(item, {"student_name"});
    // Only the student's name is tested for blankness. When it doesn't count, staff_name is taken
    // as it is, even if blank too, and is passed on to joinParts.
    const QString borrower = counts(student) ? student : json::textOf(item, {"staff_name"});
    // The status is shown as its raw value, with "0" as the fallback text, so a record without one
    // reads "Status 0". The admission labels don't apply here.
    return joinParts({borrower, QStringLiteral("Status ") + json::textOf(item, {"status"}, QStringLiteral("0"))},
                     QStringLiteral(" - "));
}

// Puts the status wording in the subtitle, since the admissions configuration sets no statusOf.
// The label function always returns text, so the last part is never empty.
QString admissionSubtitle(const Json &item)
{
    return joinParts({json::textOf(item, {"application_no"}), json::textOf(item, {"guardian_name"}),
                      json::textOf(item, {"phone"}), admissionStatusLabel(item)},
                     QStringLiteral(" - "));
}

} // namespace

// Stands outside the unnamed namespace because it is part of the header's interface;
// admissionSubtitle above relies on that declaration.
QString admissionStatusLabel(const Json &item)
{
    const Json *status = json::find(item, "status");
    // A status that is none, or that wholeNumber can't read, becomes 0 and falls to the default
    // label. The none test runs first, so wholeNumber is reached only with a value present.
    switch (json::isNone(status) ? 0 : json::wholeNumber(status).value_or(0)) {
    case 1: return QStringLiteral("Follow-up");
    case 2: return QStringLiteral("Documents pending");
    case 3: return QStringLiteral("Approved");
    case 4: return QStringLiteral("Rejected");
    case 5: return QStringLiteral("Enrolled");
    // Also catches codes outside 1 to 5: a status of 9 reads "New enquiry" just as 0 does. A new
    // code needs its own case, or its rows will look like fresh enquiries.
    default: return QStringLiteral("New enquiry");
    }
}

// ---- Configurations ---------------------------------------------------------------------------

FeatureScreenConfig reservations()
{
    // The empty braces set neither update nor remove, unlike the other registers. searchKeys names
    // record keys, not the composed row text, so the fallback title "Reservation" is not among
    // them; keep searchHint in step when the keys change. In this and the later initializers the
    // named members must follow the order in which their struct declares them, or the code won't
    // compile.
    return onCollection(QStringLiteral("/library/reservations"), {}, {
        .title = QStringLiteral("Library Reservations"),
        .icon = kReservationsIcon,
        .fields = {
            {.key = QStringLiteral("target_type"), .label = QStringLiteral("Reserve For"), .required = true, .targetType = true},
            {.key = QStringLiteral("class_id"), .label = QStringLiteral("Class (for student filter)"), .classPicker = true},
            {.key = QStringLiteral("book_id"), .label = QStringLiteral("Book (optional)"), .bookPicker = true},
            {.key = QStringLiteral("student_id"), .label = QStringLiteral("Student (optional)"), .studentPicker = true},
            {.key = QStringLiteral("staff_id"), .label = QStringLiteral("Staff (optional)"), .staffPicker = true},
        },
        .createRoles = {UserRole::admin, UserRole::superAdmin, UserRole::librarian, UserRole::libraryStaff},
        .emptyMessage = QStringLiteral("No library reservations yet."),
        .titleOf = &reservationTitle,
        .subtitleOf = &reservationSubtitle,
        .searchBar = true,
        .searchHint = QStringLiteral("Search by book, student, staff or status"),
        .searchKeys = {QStringLiteral("book_title"), QStringLiteral("book_id"), QStringLiteral("student_name"),
                       QStringLiteral("staff_name"), QStringLiteral("status")},
        .objectName = QStringLiteral("libraryOverviewScreen"),
    });
}

FeatureScreenConfig studyMaterial()
{
    // material_type is required but starts as "Notes", so the form opens with that field already
    // filled. The status joins two keys with the given separator: subject "Physics" and type
    // "Notes" give "Physics - Notes".
    return onCollection(QStringLiteral("/study-materials"), {.update = true, .remove = true}, {
        .title = QStringLiteral("Study Material"),
        .icon = kStudyMaterialIcon,
        .fields = {
            {.key = QStringLiteral("title"), .label = QStringLiteral("Title"), .required = true},
            {.key = QStringLiteral("subject"), .label = QStringLiteral("Subject"), .subjectPicker = true},
            {.key = QStringLiteral("material_type"), .label = QStringLiteral("Type"), .defaultValue = QStringLiteral("Notes"),
             .required = true},
            {.key = QStringLiteral("description"), .label = QStringLiteral("Description"), .maxLines = 3},
            attachment(),
        },
        .createRoles = {UserRole::teacher, UserRole::admin, UserRole::librarian},
        .emptyMessage = QStringLiteral("Teachers can upload notes, assignments, and PDF links here."),
        .titleOf = firstText({"title"}, QStringLiteral("Material")),
        .subtitleOf = firstText({"description"}),
        .statusOf = joinedStatus({"subject", "material_type"}, QStringLiteral(" - ")),
        .classTargeted = true,
        .subjectTargeted = true,
        .objectName = QStringLiteral("studyMaterialScreen"),
    });
}

FeatureScreenConfig syllabus()
{
    // Differs from study material in having no type field, so the status needs just the subject,
    // and in leaving librarians out of createRoles.
    return onCollection(QStringLiteral("/syllabus"), {.update = true, .remove = true}, {
        .title = QStringLiteral("Syllabus"),
        .icon = kSyllabusIcon,
        .fields = {
            {.key = QStringLiteral("title"), .label = QStringLiteral("Title"), .required = true},
            {.key = QStringLiteral("subject"), .label = QStringLiteral("Subject"), .subjectPicker = true},
            {.key = QStringLiteral("description"), .label = QStringLiteral("Description"), .maxLines = 4},
            attachment(),
        },
        .createRoles = {UserRole::teacher, UserRole::admin},
        .emptyMessage = QStringLiteral("Syllabus details will appear here after teachers or admins add them."),
        .titleOf = firstText({"title"}, QStringLiteral("Syllabus")),
        .subtitleOf = firstText({"description"}),
        .statusOf = firstStatus({"subject"}),
        .classTargeted = true,
        .subjectTargeted = true,
        .objectName = QStringLiteral("syllabusScreen"),
    });
}

FeatureScreenConfig dateSheets()
{
    // exam_date carries the date flag, while start_time is a plain, optional text field. The
    // subtitle reads a single key, so its separator has nothing to separate. No subject field or
    // subject targeting is set; the class alone is targeted.
    return onCollection(QStringLiteral("/date-sheets"), {.update = true, .remove = true}, {
        .title = QStringLiteral("DateSheet"),
        .icon = kDateSheetIcon,
        .fields = {
            {.key = QStringLiteral("title"), .label = QStringLiteral("Exam Name"), .required = true},
            {.key = QStringLiteral("exam_date"), .label = QStringLiteral("Exam Date"), .required = true, .date = true},
            {.key = QStringLiteral("start_time"), .label = QStringLiteral("Exam Time")},
            {.key = QStringLiteral("description"), .label = QStringLiteral("Notes"), .maxLines = 3},
            attachment(),
        },
        .createRoles = {UserRole::teacher, UserRole::admin},
        .emptyMessage = QStringLiteral("Exam date sheets will appear here after teachers or admins publish them."),
        .titleOf = firstText({"title"}, QStringLiteral("DateSheet")),
        .subtitleOf = joinedText({"description"}, QString()),
        .statusOf = joinedStatus({"exam_date", "start_time"}, QStringLiteral("  ")),
        .classTargeted = true,
        .objectName = QStringLiteral("dateSheetScreen"),
    });
}

FeatureScreenConfig resources()
{
    // The subtitle lists description ahead of url, so the link stands in when a resource has no
    // description. The category is optional, so the status may have nothing to show.
    return onCollection(QStringLiteral("/resources"), {.update = true, .remove = true}, {
        .title = QStringLiteral("Resources"),
        .icon = kResourcesIcon,
        .fields = {
            {.key = QStringLiteral("title"), .label = QStringLiteral("Title"), .required = true},
            {.key = QStringLiteral("category"), .label = QStringLiteral("Category")},
            {.key = QStringLiteral("description"), .label = QStringLiteral("Description"), .maxLines = 3},
            {.key = QStringLiteral("url"), .label = QStringLiteral("External link")},
            attachment(),
        },
        .createRoles = {UserRole::teacher, UserRole::admin, UserRole::receptionist, UserRole::officeExecutive,
                        UserRole::librarian},
        .emptyMessage = QStringLiteral("School-wide links and documents will appear here after staff adds them."),
        .titleOf = firstText({"title"}, QStringLiteral("Resource")),
        .subtitleOf = firstText({"description", "url"}),
        .statusOf = firstStatus({"category"}),
        .classTargeted = true,
        .objectName = QStringLiteral("resourcesScreen"),
    });
}

FeatureScreenConfig insights()
{
    // Sets remove without update. observed_at has no date flag, so the expected format is given in
    // its label alone; the status then joins that text to the category as entered.
    return onCollection(QStringLiteral("/student-insights"), {.remove = true}, {
        .title = QStringLiteral("Student Insights"),
        .icon = kInsightsIcon,
        .fields = {
            {.key = QStringLiteral("title"), .label = QStringLiteral("Title"), .required = true},
            {.key = QStringLiteral("category"), .label = QStringLiteral("Category"), .defaultValue = QStringLiteral("General"),
             .required = true},
            {.key = QStringLiteral("note"), .label = QStringLiteral("Note"), .maxLines = 4, .required = true},
            {.key = QStringLiteral("observed_at"), .label = QStringLiteral("Observed Date YYYY-MM-DD")},
        },
        .createRoles = {UserRole::teacher, UserRole::admin},
        .emptyMessage = QStringLiteral("Teachers can add academic, behavioural, and social notes for students."),
        .titleOf = firstText({"title"}, QStringLiteral("Insight")),
        .subtitleOf = firstText({"note"}),
        .statusOf = joinedStatus({"category", "observed_at"}, QStringLiteral(" - ")),
        .objectName = QStringLiteral("insightsScreen"),
    });
}

FeatureScreenConfig admissions()
{
    // Sets update without remove. The form has no status field, although the subtitle shows the
    // status, so the value read by admissionStatusLabel has to come with the record rather than
    // from these fields. Name and phone are the required entries; the email and phone fields also
    // set a matching keyboard kind.
    return onCollection(QStringLiteral("/admissions"), {.update = true}, {
        .title = QStringLiteral("Admissions"),
        .icon = kAdmissionsIcon,
        .fields = {
            {.key = QStringLiteral("student_name"), .label = QStringLiteral("Student Name"), .required = true},
            {.key = QStringLiteral("guardian_name"), .label = QStringLiteral("Parent / Guardian")},
            {.key = QStringLiteral("phone"), .label = QStringLiteral("Phone Number"), .keyboardType = KeyboardKind::phone,
             .required = true},
            {.key = QStringLiteral("email"), .label = QStringLiteral("Email"), .keyboardType = KeyboardKind::email},
            {.key = QStringLiteral("class_id"), .label = QStringLiteral("Requested Class"), .classPicker = true},
            {.key = QStringLiteral("source"), .label = QStringLiteral("Source")},
            {.key = QStringLiteral("follow_up_at"), .label = QStringLiteral("Follow-up Date"), .date = true},
            {.key = QStringLiteral("notes"), .label = QStringLiteral("Notes"), .maxLines = 3},
        },
        .createRoles = {UserRole::admin, UserRole::receptionist, UserRole::officeExecutive},
        .emptyMessage = QStringLiteral("Add an enquiry here, follow it up, then create the student from Student Management "
                                       "after admission is approved."),
        .titleOf = firstText({"student_name"}, QStringLiteral("Admission")),
        .subtitleOf = &admissionSubtitle,
        .objectName = QStringLiteral("admissionsScreen"),
    });
}

} // namespace libraryRegisters

} // namespace qb
