/*
 * Gives teachers their version of the shared student form: a class field that loads its own
 * choices, a role that sets the form's wording and options, and a function that opens the form for
 * a new or an existing student. A row handed to openTeacherStudentForm means editing, no row means
 * adding, and that distinction reaches the class field through the role. The field starts loading
 * as soon as it is constructed, shows one of four pages depending on the outcome, and keeps the
 * chosen class in m_classId. On saving, the role's body function turns the form's values into the
 * request.
 */
#include "screens/students/teacher_student_sheets.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/class_records.h"
#include "screens/students/teacher_students_rules.h"
#include "screens/students/teacher_students_screen.h"
#include "services/school_api_service.h"
#include "widgets/account_form_parts.h"
#include "widgets/action_card_view.h"
#include "widgets/field_checks.h"
#include "widgets/list_top.h"
#include "widgets/progress_ring.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qb {

namespace {

using namespace teacherStudents;

const SheetHeights kSheetHeights{0.9, 0.5, 0.96};

// Used as indexes into m_stack, so the order must be that in which the constructor adds the pages.
enum ClassPage { loadingPage, failedPage, emptyPage, fieldPage };

} // namespace

// The start value is the class the student already has, if any; it is held in m_classId until the
// choices arrive and show can select it.
TeacherClassField::TeacherClassField(std::shared_ptr<SchoolApiService> api, QString token, bool edit,
                                     std::optional<qint64> start, QWidget *parent)
    : StudentClassField(parent), m_api(std::move(api)), m_token(std::move(token)), m_edit(edit), m_classId(start)
{
    setObjectName(QStringLiteral("classFieldArea"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    auto *loading = new QWidget;
    auto *loadingRow = new QHBoxLayout(loading);
    loadingRow->setContentsMargins(0, 4, 0, 4);
    auto *ring = new ProgressRing(28, 3);
    ring->setObjectName(QStringLiteral("classesLoading"));
    loadingRow->addStretch(1);
    loadingRow->addWidget(ring);
    loadingRow->addStretch(1);
    m_stack->addWidget(loading);
    const QString errorCss = cssFont(Type::smallStrong) + QStringLiteral(" color: %1;").arg(cssColor(Palette::error.pick()));
    auto *failed = new QLabel(edit ? QStringLiteral("Could not load classes.") : QStringLiteral("Could not load classes. Please try again."));
    failed->setObjectName(QStringLiteral("classesFailed"));
    failed->setStyleSheet(errorCss);
    m_stack->addWidget(failed);
    auto *empty = new QLabel(QStringLiteral("No classes assigned."));
    empty->setObjectName(QStringLiteral("classesEmpty"));
    empty->setProperty("secondary", true);
    m_stack->addWidget(empty);
    auto *choice = new QWidget;
    auto *choiceColumn = new QVBoxLayout(choice);
    choiceColumn->setContentsMargins(0, 0, 0, 0);
    choiceColumn->setSpacing(6);
    choiceColumn->addWidget(fieldCaption(choice, QStringLiteral("Class"), QStringLiteral("classFieldCaption")));
    m_class = new QComboBox(choice);
    m_class->setObjectName(QStringLiteral("classField"));
    // Sizes the box for about twelve characters instead of its longest entry, so a long class name
    // does not widen the form.
    m_class->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_class->setMinimumContentsLength(12);
    // Records what the user picks. Changes made while show fills the box are ignored, as they are
    // side effects and not choices. With nothing selected currentData is invalid, which clears the
    // class.
    connect(m_class, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        const QVariant data = m_class->currentData();
        m_classId = data.isValid() ? std::optional<qint64>(data.toLongLong()) : std::nullopt;
    });
    choiceColumn->addWidget(m_class);
    choiceColumn->addWidget(fieldErrorLine(choice, QStringLiteral("classField")));
    m_stack->addWidget(choice);
    // The page is chosen before loading starts, and loading comes last: the coroutine runs at once
    // up to its first suspension, so all widgets it may reach through show must already exist.
    show();
    launch(load(), QStringLiteral("student form classes"));
}

void TeacherClassField::addCheck(FieldChecks *checks)
{
    // The class is required only while its choice is shown with something to choose.
    checks->add(m_class, [this] {
        // The count matters when editing: an empty class list still leads to the choice page
        // there, and a student without a class would otherwise be asked for something that cannot
        // be picked.
        const bool classShown = m_stack->currentIndex() == fieldPage && m_class->count() > 0;
        return classShown && !m_classId ? QStringLiteral("Required") : QString();
    });
}

// Fetches the classes once and settles the state as loaded or failed. The service and token are
// copied into locals because the form can be closed during the request, after which no member may
// be touched.
QCoro::Task<> TeacherClassField::load()
{
    auto alive = guard(this);
    std::shared_ptr<SchoolApiService> api = m_api;
    const QString token = m_token;
    // Empty after a failure, whereas a successful answer without classes is a present but empty
    // list; show treats the two differently.
    std::optional<std::vector<Json>> rows;
    try {
        rows = co_await api->getClasses(token);
    } catch (...) {
        rows.reset();
    }
    // Has to precede every use of a member below, since the field may have been destroyed while
    // the request ran.
    if (!alive)
        co_return;
    if (rows) {
        m_classes = std::move(*rows);
        m_state = Classes::loaded;
    } else {
        m_state = Classes::failed;
    }
    show();
    // Sent after a failure too, and after show, so a listener finds the final page and state.
    emit readyChanged();
}

// Chooses the page for the current state; it hides QWidget::show for calls through this type and
// does not itself make the widget visible.
void TeacherClassField::show()
{
    if (m_state == Classes::loading) {
        m_stack->setCurrentIndex(loadingPage);
        return;
    }
    if (m_state == Classes::failed) {
        m_stack->setCurrentIndex(failedPage);
        return;
    }
    // When editing, an empty list still goes on to the choice, where the student's present class
    // can be kept.
    if (m_classes.empty() && !m_edit) {
        m_stack->setCurrentIndex(emptyPage);
        return;
    }
    // Without this flag, adding the first entry to an empty box would select it, and the handler
    // would overwrite m_classId before it is looked up below.
    m_filling = true;
    m_class->clear();
    for (const Json &row : m_classes) {
        // A row without a usable id is left out, as it could not be stored as a choice.
        if (const std::optional<qint64> id = teacherStudents::classId(row))
            m_class->addItem(classRecord::labelOrNumber(row, id), *id);
    }
    int current = m_classId ? m_class->findData(*m_classId) : -1;
    // Keeps a class that is not among the loaded ones. With m_classId 7 and loaded classes 3 and
    // 5, findData gives -1, so "Class #7" is inserted at index 0 and selected. With no class at
    // all, current stays -1 and the placeholder shows.
    if (m_classId && current < 0) {
        m_class->insertItem(0, QStringLiteral("Class #") + QString::number(*m_classId), *m_classId);
        current = 0;
    }
    m_class->setPlaceholderText(QStringLiteral("Select class"));
    m_class->setCurrentIndex(current);
    m_filling = false;
    m_stack->setCurrentIndex(fieldPage);
}

StudentFormRole teacherStudentFormRole(std::shared_ptr<SchoolApiService> api, QString token)
{
    StudentFormRole role;
    role.aadhaar = true;
    role.contactOnEdit = true;
    role.parentNamesRequired = true;
    role.documentTitleField = true;
    role.photoNameOnButton = true;
    role.addLines = {QStringLiteral("Create student and parent account")};
    role.editLines = {QStringLiteral("Update class, name, and roll number"), QStringLiteral("Leave password blank to keep unchanged")};
    role.nameRequired = QStringLiteral("Required");
    role.birthRequired = QStringLiteral("Required");
    role.parentHeading = QStringLiteral("Parent Details");
    role.headingInEdit = false;
    role.emailCaption = QStringLiteral("Parent Email");
    role.passwordCaption = QStringLiteral("Account Password");
    role.createText = QStringLiteral("Add Student");
    role.failurePrefix = QStringLiteral("Error: ");
    role.heights = kSheetHeights;
    // The role keeps its own share of the service and its own token and copies them into each
    // field it makes. A present row switches the field to editing and supplies its starting class.
    role.classField = [api = std::move(api), token = std::move(token)](QWidget *parent,
                                                                        const std::optional<Json> &row) -> StudentClassField * {
        return new TeacherClassField(api, token, row.has_value(), row ? editClassIdOf(*row) : std::nullopt, parent);
    };
    // Renames the form's general values to the fields studentBody expects; the class travels
    // separately, as it comes from the class field.
    role.body = [](const StudentFormValues &v) {
        StudentFields f;
        f.name = v.name;
        f.roll = v.roll;
        f.admission = v.admission;
        f.aadhaar = v.idNumber;
        f.dateOfBirth = v.dateOfBirth;
        f.father = v.father;
        f.mother = v.mother;
        f.email = v.email;
        f.phone = v.phone;
        f.password = v.password;
        return studentBody(v.classId, f);
    };
    return role;
}

// The screen is held through a QPointer because it may be gone by the time the form asks for a
// reload; the callback then does nothing. The target copies the service and token first, since the
// last line moves the originals into the role. Likewise, whether a student is being added is noted
// before the row is moved away.
QCoro::Task<> openTeacherStudentForm(TeacherStudentsScreen *screen, std::shared_ptr<SchoolApiService> api, QString token,
                                     std::optional<Json> row)
{
    QPointer<TeacherStudentsScreen> alive(screen);
    StudentFormTarget target;
    target.api = api;
    target.token = token;
    target.screen = screen;
    target.reload = [alive, added = !row.has_value()] {
        if (!alive)
            return;
        // A new student stands at the list's top: the list shows them when it comes back.
        if (added)
            showTopAtNextReload(alive->list());
        alive->reload();
    };
    co_await StudentForm::open(teacherStudentFormRole(std::move(api), std::move(token)), std::move(target), std::move(row));
}

} // namespace qb
