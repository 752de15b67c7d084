#include "screens/library/library_registers.h"

#include "context/auth_provider.h"

namespace qb {

namespace libraryRegisters {

namespace {

bool counts(const QString &part)
{
    return !part.trimmed().isEmpty();
}

// A register whose every path is the one collection.
FeatureScreenConfig base(const QString &title, char32_t icon, const QString &path, bool update, bool remove)
{
    FeatureScreenConfig c;
    c.title = title;
    c.icon = icon;
    c.listPath = c.createPath = path;
    if (update)
        c.updatePath = path;
    if (remove)
        c.deletePath = path;
    return c;
}

FeatureField attachment()
{
    return {.key = QStringLiteral("file_url"), .label = QStringLiteral("Attachment")};
}

} // namespace

QString joinParts(const QStringList &parts, const QString &separator)
{
    QStringList counted;
    for (const QString &part : parts) {
        if (counts(part))
            counted << part;
    }
    return counted.join(separator);
}

// ---- Item functions ---------------------------------------------------------------------------

QString reservationTitle(const Json &item)
{
    const QString book = json::textOf(item, {"book_title"});
    if (counts(book))
        return book;
    if (!json::isNone(json::find(item, "book_id")))
        return QStringLiteral("Book #") + json::textOf(item, {"book_id"});
    return QStringLiteral("Reservation");
}

QString reservationSubtitle(const Json &item)
{
    // The borrower: the student's name, else (a reservation for staff) the staff member's.
    const QString student = json::textOf(item, {"student_name"});
    const QString borrower = counts(student) ? student : json::textOf(item, {"staff_name"});
    return joinParts({borrower, QStringLiteral("Status ") + json::textOf(item, {"status"}, QStringLiteral("0"))},
                     QStringLiteral(" - "));
}

QString studyMaterialTitle(const Json &item)
{
    return json::textOf(item, {"title"}, QStringLiteral("Material"));
}

QString studyMaterialSubtitle(const Json &item)
{
    return json::textOf(item, {"description"});
}

std::optional<QString> studyMaterialStatus(const Json &item)
{
    return joinParts({json::textOf(item, {"subject"}), json::textOf(item, {"material_type"})}, QStringLiteral(" - "));
}

QString syllabusTitle(const Json &item)
{
    return json::textOf(item, {"title"}, QStringLiteral("Syllabus"));
}

QString syllabusSubtitle(const Json &item)
{
    return json::textOf(item, {"description"});
}

std::optional<QString> syllabusStatus(const Json &item)
{
    return json::textOf(item, {"subject"});
}

QString dateSheetTitle(const Json &item)
{
    return json::textOf(item, {"title"}, QStringLiteral("DateSheet"));
}

QString dateSheetSubtitle(const Json &item)
{
    return joinParts({json::textOf(item, {"description"})}, QString());
}

std::optional<QString> dateSheetStatus(const Json &item)
{
    return joinParts({json::textOf(item, {"exam_date"}), json::textOf(item, {"start_time"})}, QStringLiteral("  "));
}

QString resourceTitle(const Json &item)
{
    return json::textOf(item, {"title"}, QStringLiteral("Resource"));
}

QString resourceSubtitle(const Json &item)
{
    return json::textOf(item, {"description", "url"});
}

std::optional<QString> resourceStatus(const Json &item)
{
    return json::textOf(item, {"category"});
}

QString insightTitle(const Json &item)
{
    return json::textOf(item, {"title"}, QStringLiteral("Insight"));
}

QString insightSubtitle(const Json &item)
{
    return json::textOf(item, {"note"});
}

std::optional<QString> insightStatus(const Json &item)
{
    return joinParts({json::textOf(item, {"category"}), json::textOf(item, {"observed_at"})}, QStringLiteral(" - "));
}

QString admissionTitle(const Json &item)
{
    return json::textOf(item, {"student_name"}, QStringLiteral("Admission"));
}

QString admissionSubtitle(const Json &item)
{
    return joinParts({json::textOf(item, {"application_no"}), json::textOf(item, {"guardian_name"}),
                      json::textOf(item, {"phone"}), admissionStatusLabel(item)},
                     QStringLiteral(" - "));
}

QString admissionStatusLabel(const Json &item)
{
    const Json *status = json::find(item, "status");
    switch (json::isNone(status) ? 0 : json::wholeNumber(status).value_or(0)) {
    case 1: return QStringLiteral("Follow-up");
    case 2: return QStringLiteral("Documents pending");
    case 3: return QStringLiteral("Approved");
    case 4: return QStringLiteral("Rejected");
    case 5: return QStringLiteral("Enrolled");
    default: return QStringLiteral("New enquiry");
    }
}

// ---- Configurations ---------------------------------------------------------------------------

FeatureScreenConfig reservations()
{
    FeatureScreenConfig c = base(QStringLiteral("Library Reservations"), kReservationsIcon,
                                 QStringLiteral("/library/reservations"), false, false);
    c.createRoles = {UserRole::admin, UserRole::superAdmin, UserRole::librarian, UserRole::libraryStaff};
    c.emptyMessage = QStringLiteral("No library reservations yet.");
    c.titleOf = &reservationTitle;
    c.subtitleOf = &reservationSubtitle;
    c.searchBar = true;
    c.searchHint = QStringLiteral("Search by book, student, staff or status");
    c.searchKeys = {QStringLiteral("book_title"), QStringLiteral("book_id"), QStringLiteral("student_name"),
                    QStringLiteral("staff_name"), QStringLiteral("status")};
    c.fields = {
        {.key = QStringLiteral("target_type"), .label = QStringLiteral("Reserve For"), .required = true, .targetType = true},
        {.key = QStringLiteral("class_id"), .label = QStringLiteral("Class (for student filter)"), .classPicker = true},
        {.key = QStringLiteral("book_id"), .label = QStringLiteral("Book (optional)"), .bookPicker = true},
        {.key = QStringLiteral("student_id"), .label = QStringLiteral("Student (optional)"), .studentPicker = true},
        {.key = QStringLiteral("staff_id"), .label = QStringLiteral("Staff (optional)"), .staffPicker = true},
    };
    return c;
}

FeatureScreenConfig studyMaterial()
{
    FeatureScreenConfig c =
        base(QStringLiteral("Study Material"), kStudyMaterialIcon, QStringLiteral("/study-materials"), true, true);
    c.createRoles = {UserRole::teacher, UserRole::admin, UserRole::librarian};
    c.emptyMessage = QStringLiteral("Teachers can upload notes, assignments, and PDF links here.");
    c.titleOf = &studyMaterialTitle;
    c.subtitleOf = &studyMaterialSubtitle;
    c.statusOf = &studyMaterialStatus;
    c.classTargeted = true;
    c.subjectTargeted = true;
    c.fields = {
        {.key = QStringLiteral("title"), .label = QStringLiteral("Title"), .required = true},
        {.key = QStringLiteral("subject"), .label = QStringLiteral("Subject"), .subjectPicker = true},
        {.key = QStringLiteral("material_type"), .label = QStringLiteral("Type"), .defaultValue = QStringLiteral("Notes"),
         .required = true},
        {.key = QStringLiteral("description"), .label = QStringLiteral("Description"), .maxLines = 3},
        attachment(),
    };
    return c;
}

FeatureScreenConfig syllabus()
{
    FeatureScreenConfig c = base(QStringLiteral("Syllabus"), kSyllabusIcon, QStringLiteral("/syllabus"), true, true);
    c.createRoles = {UserRole::teacher, UserRole::admin};
    c.emptyMessage = QStringLiteral("Syllabus details will appear here after teachers or admins add them.");
    c.titleOf = &syllabusTitle;
    c.subtitleOf = &syllabusSubtitle;
    c.statusOf = &syllabusStatus;
    c.classTargeted = true;
    c.subjectTargeted = true;
    c.fields = {
        {.key = QStringLiteral("title"), .label = QStringLiteral("Title"), .required = true},
        {.key = QStringLiteral("subject"), .label = QStringLiteral("Subject"), .subjectPicker = true},
        {.key = QStringLiteral("description"), .label = QStringLiteral("Description"), .maxLines = 4},
        attachment(),
    };
    return c;
}

FeatureScreenConfig dateSheets()
{
    FeatureScreenConfig c = base(QStringLiteral("DateSheet"), kDateSheetIcon, QStringLiteral("/date-sheets"), true, true);
    c.createRoles = {UserRole::teacher, UserRole::admin};
    c.emptyMessage = QStringLiteral("Exam date sheets will appear here after teachers or admins publish them.");
    c.titleOf = &dateSheetTitle;
    c.subtitleOf = &dateSheetSubtitle;
    c.statusOf = &dateSheetStatus;
    c.classTargeted = true;
    c.fields = {
        {.key = QStringLiteral("title"), .label = QStringLiteral("Exam Name"), .required = true},
        {.key = QStringLiteral("exam_date"), .label = QStringLiteral("Exam Date"), .required = true, .date = true},
        {.key = QStringLiteral("start_time"), .label = QStringLiteral("Exam Time")},
        {.key = QStringLiteral("description"), .label = QStringLiteral("Notes"), .maxLines = 3},
        attachment(),
    };
    return c;
}

FeatureScreenConfig resources()
{
    FeatureScreenConfig c = base(QStringLiteral("Resources"), kResourcesIcon, QStringLiteral("/resources"), true, true);
    c.createRoles = {UserRole::teacher, UserRole::admin, UserRole::receptionist, UserRole::officeExecutive,
                     UserRole::librarian};
    c.emptyMessage = QStringLiteral("School-wide links and documents will appear here after staff adds them.");
    c.titleOf = &resourceTitle;
    c.subtitleOf = &resourceSubtitle;
    c.statusOf = &resourceStatus;
    c.classTargeted = true;
    c.fields = {
        {.key = QStringLiteral("title"), .label = QStringLiteral("Title"), .required = true},
        {.key = QStringLiteral("category"), .label = QStringLiteral("Category")},
        {.key = QStringLiteral("description"), .label = QStringLiteral("Description"), .maxLines = 3},
        {.key = QStringLiteral("url"), .label = QStringLiteral("External link")},
        attachment(),
    };
    return c;
}

FeatureScreenConfig insights()
{
    FeatureScreenConfig c =
        base(QStringLiteral("Student Insights"), kInsightsIcon, QStringLiteral("/student-insights"), false, true);
    c.createRoles = {UserRole::teacher, UserRole::admin};
    c.emptyMessage = QStringLiteral("Teachers can add academic, behavioural, and social notes for students.");
    c.titleOf = &insightTitle;
    c.subtitleOf = &insightSubtitle;
    c.statusOf = &insightStatus;
    c.fields = {
        {.key = QStringLiteral("title"), .label = QStringLiteral("Title"), .required = true},
        {.key = QStringLiteral("category"), .label = QStringLiteral("Category"), .defaultValue = QStringLiteral("General"),
         .required = true},
        {.key = QStringLiteral("note"), .label = QStringLiteral("Note"), .maxLines = 4, .required = true},
        {.key = QStringLiteral("observed_at"), .label = QStringLiteral("Observed Date YYYY-MM-DD")},
    };
    return c;
}

FeatureScreenConfig admissions()
{
    FeatureScreenConfig c = base(QStringLiteral("Admissions"), kAdmissionsIcon, QStringLiteral("/admissions"), true, false);
    c.createRoles = {UserRole::admin, UserRole::receptionist, UserRole::officeExecutive};
    c.emptyMessage = QStringLiteral("Add an enquiry here, follow it up, then create the student from Student Management "
                                    "after admission is approved.");
    c.titleOf = &admissionTitle;
    c.subtitleOf = &admissionSubtitle;
    c.fields = {
        {.key = QStringLiteral("student_name"), .label = QStringLiteral("Student Name"), .required = true},
        {.key = QStringLiteral("guardian_name"), .label = QStringLiteral("Parent / Guardian")},
        {.key = QStringLiteral("phone"), .label = QStringLiteral("Phone Number"), .keyboardType = KeyboardKind::phone,
         .required = true},
        {.key = QStringLiteral("email"), .label = QStringLiteral("Email"), .keyboardType = KeyboardKind::email},
        {.key = QStringLiteral("class_id"), .label = QStringLiteral("Requested Class"), .classPicker = true},
        {.key = QStringLiteral("source"), .label = QStringLiteral("Source")},
        {.key = QStringLiteral("follow_up_at"), .label = QStringLiteral("Follow-up Date"), .date = true},
        {.key = QStringLiteral("notes"), .label = QStringLiteral("Notes"), .maxLines = 3},
    };
    return c;
}

} // namespace libraryRegisters

// ---- Screens ----------------------------------------------------------------------------------

LibraryOverviewScreen::LibraryOverviewScreen(AuthProvider &auth, QWidget *parent)
    : ModuleFeatureScreen(libraryRegisters::reservations(), auth, parent)
{
    setObjectName(QStringLiteral("libraryOverviewScreen"));
}

StudyMaterialScreen::StudyMaterialScreen(AuthProvider &auth, QWidget *parent)
    : ModuleFeatureScreen(libraryRegisters::studyMaterial(), auth, parent)
{
    setObjectName(QStringLiteral("studyMaterialScreen"));
}

SyllabusScreen::SyllabusScreen(AuthProvider &auth, QWidget *parent)
    : ModuleFeatureScreen(libraryRegisters::syllabus(), auth, parent)
{
    setObjectName(QStringLiteral("syllabusScreen"));
}

DateSheetScreen::DateSheetScreen(AuthProvider &auth, QWidget *parent)
    : ModuleFeatureScreen(libraryRegisters::dateSheets(), auth, parent)
{
    setObjectName(QStringLiteral("dateSheetScreen"));
}

ResourcesScreen::ResourcesScreen(AuthProvider &auth, QWidget *parent)
    : ModuleFeatureScreen(libraryRegisters::resources(), auth, parent)
{
    setObjectName(QStringLiteral("resourcesScreen"));
}

InsightsScreen::InsightsScreen(AuthProvider &auth, QWidget *parent)
    : ModuleFeatureScreen(libraryRegisters::insights(), auth, parent)
{
    setObjectName(QStringLiteral("insightsScreen"));
}

AdmissionsScreen::AdmissionsScreen(AuthProvider &auth, QWidget *parent)
    : ModuleFeatureScreen(libraryRegisters::admissions(), auth, parent)
{
    setObjectName(QStringLiteral("admissionsScreen"));
}

} // namespace qb
