// A refused save of the real forms, done as a user does it: the sheet opens in a 1280×720
// window, the user scrolls to its bottom and clicks the save button where it is painted. Then
// the first failing field stands wholly inside every scroll viewport around it and has the
// focus; every message the form names shows under its field in the form's order, each with its
// field's red border (the style property and the painted colour); and the message goes once its
// field is fixed: at once, or at the next save where the form checks only on saving. A refusal
// told in a toast that names one field brings that field wholly into view with the focus too.
#include "screens/academics/homework_screen.h"
#include "screens/administration/admin_users_screen.h"
#include "screens/administration/inventory_screen.h"
#include "screens/administration/staff_form_sheet.h"
#include "screens/administration/subjects_screen.h"
#include "screens/hostel/hostel_management_screen.h"
#include "screens/hostel/hostel_rooms_screen.h"
#include "screens/library/books_screen.h"
#include "screens/students/teacher_students_screen.h"
#include "core/app_theme.h"
#include "support/wait_for.h"
#include "support/wheel.h"
#include "support/workspace_fixture.h"
#include "workspace/feature_registers.h"
#include "widgets/loading_page.h"
#include "widgets/top_bar.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// The first seven are run by refusedSave and left empty; the last four are run by
// refusedWithToast, after fillIn has filled in all but the part to be refused.
enum class Form {
    createUser,
    addStudentAdmin,
    addStudentTeacher,
    addBook,
    gatepass,
    teacherLeave,
    homework,
    // Forms whose refusal is a toast naming one field.
    assetQuantity,
    homeworkClassesLoading,
    subjectClasses,
    hostelRoomNumbers,
};

// An aggregate, so a row may leave out the last member; messageOf then builds the line's name from
// the field's.
struct Expected
{
    QString field;
    QString message;
    QString line; // the message line's name, when it is not "<field>Error"
};

// The envelope that the canned replies of this file share; the payload goes under data unchanged.
Json ok(const Json &data)
{
    return Json{{"success", true}, {"data", data}};
}

// The same rows answer the admin, meta and content class routes, so they carry the name under both
// class_name and name. Id 3 comes back in the widget names subjectClassChip_3 and
// subjectClassCheck_3.
Json classRows()
{
    return Json::array({Json{{"id", 3}, {"class_name", "Class 2"}, {"name", "Class 2"}, {"section", "B"}},
                        Json{{"id", 7}, {"class_name", "Class 10"}, {"name", "Class 10"}, {"section", "A"}}});
}

// The message line of a field, wherever its form put it.
QLabel *messageOf(QWidget *sheet, const QString &field, const QString &line = {})
{
    // For example, staffNameField gives staffNameFieldError, while the class picker's row names
    // its line itself.
    const QString name = line.isEmpty() ? field + QStringLiteral("Error") : line;
    // Several labels can share the name, so a visible one is preferred.
    for (QLabel *label : sheet->findChildren<QLabel *>(name)) {
        if (label->isVisible())
            return label;
    }
    // Falls back to a hidden label, which lets the caller wait for it to show instead of failing
    // at once on a null pointer.
    return sheet->findChild<QLabel *>(name);
}

// The shown widget of that name (a register's form is drawn again after some changes).
QWidget *shownField(QWidget *sheet, const QString &name)
{
    // Visibility is asked relative to the sheet, so a field scrolled out of the viewport still
    // counts as shown, while one hidden by its form does not.
    for (QWidget *w : sheet->findChildren<QWidget *>(name)) {
        if (w->isVisibleTo(sheet))
            return w;
    }
    return nullptr;
}

// The painted border of a field in the error colour (a red, whatever the blending of its
// edge): along the middle of its top edge.
bool paintsErrorBorder(QWidget *field)
{
    // The field is rendered into an image of its own, so the check works for fields that are
    // scrolled out of view as well.
    const QImage image = field->grab().toImage();
    const int x = image.width() / 2;
    // Looks at up to four rows from the top, enough for a border blended over more than one pixel
    // row; the minimum keeps a very low image from being read past its end.
    for (int y = 0; y < std::min(4, image.height()); ++y) {
        const QColor c = image.pixelColor(x, y);
        // Compares red with the stronger of the other two. A pixel of 220, 38, 38 gives 182 and
        // counts; a pale blend of 255, 200, 200 gives 55 and still counts; a grey gives 0.
        if (c.red() - std::max(c.green(), c.blue()) > 50)
            return true;
    }
    return false;
}

// The widget must not be null here. The search starts at its parent and stops at the innermost
// scroll area; nullptr means the widget does not scroll at all.
QAbstractScrollArea *scrollAreaOf(QWidget *widget)
{
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
            return area;
    }
    return nullptr;
}

} // namespace

// Needed for Form and Expected to travel through the typed columns and QFETCH. The macro
// specialises a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Form)
Q_DECLARE_METATYPE(Expected)

class RefusedSavesTest : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;

    // Finds the sheet whether it shows or not, and answers nullptr as long as the fixture has no
    // navigator. Use shownModal where the sheet must be on screen.
    QWidget *modal(const QString &name) const
    {
        return f.navigator ? f.navigator->findChild<QWidget *>(name) : nullptr;
    }

    // The sheet of that name once it shows, or nullptr.
    QWidget *shownModal(const QString &name) const
    {
        QWidget *sheet = nullptr;
        // Kept in a variable so that the text behind constData() lives until the wait is over.
        const QByteArray what = "the sheet " + name.toUtf8() + " to show";
        return waitOrFail([&] { return (sheet = modal(name)) && sheet->isVisible(); }, what.constData(), 10000) ? sheet : nullptr;
    }

    // Opens the form's sheet; answers it with the name of its save button.
    QWidget *open(Form form, QString &save)
    {
        // Wraps any payload in the success envelope. Each case registers its replies before it
        // opens the screen, so that the first requests are already answered.
        const auto list = [](Json rows) { return CannedReply::json(ok(std::move(rows))); };
        switch (form) {
        case Form::createUser: {
            for (const char *path : {"/api/admin/users", "/api/school/custom-fields"})
                f.backend->on("GET", QString::fromLatin1(path), list(Json::array()));
            f.backend->on("GET", QStringLiteral("/api/admin/classes"), list(classRows()));
            f.auth = f.signedIn(nullptr, false, backendUser("admin"));
            AuthProvider *auth = f.auth.get();
            if (!f.open(QStringLiteral("/admin-users"), [auth] { return new AdminUsersScreen(*auth, QStringLiteral("teacher"), false); }))
                return nullptr;
            auto *screen = qobject_cast<AdminUsersScreen *>(f.navigator->currentPage());
            // The add button is clicked next, so the page has to show its content first.
            if (!QTest::qWaitFor([screen] { return screen->page()->state() == LoadingPage::State::content; }, 10000))
                return nullptr;
            click(f.find<QPushButton>(QStringLiteral("adminUsersAddButton")));
            StaffFormSheet *sheet = nullptr;
            // Waits for the sheet and its classes together; the save is to be refused for the
            // empty fields, not met by a form that is still loading.
            if (!waitOrFail([&] {
                    sheet = f.find<StaffFormSheet>(QStringLiteral("staffFormSheet"));
                    return sheet && sheet->classesLoaded();
                }, "the staff form with its classes", 10000))
                return nullptr;
            // The name is handed back only on the way to success; after a null result the caller
            // must not rely on it.
            save = QStringLiteral("staffSaveButton");
            return sheet;
        }
        case Form::addStudentAdmin: {
            f.backend->on("GET", QStringLiteral("/api/admin/classes"), list(Json::array()));
            f.backend->on("GET", QStringLiteral("/api/meta/students"), list(Json::array()));
            f.backend->on("GET", QStringLiteral("/api/meta/classes"), list(classRows()));
            f.backend->on("GET", QStringLiteral("/api/admin/users"), list(Json::array()));
            // One required custom field. Its key and label return in the expected row as
            // customField_blood_group and "Blood Group is required", so a change here has to be
            // made there too.
            f.backend->on("GET", QStringLiteral("/api/school/custom-fields"),
                          list(Json::array({Json{{"field_key", "blood_group"}, {"label", "Blood Group"}, {"is_required", true}}})));
            f.backend->on("GET", QStringLiteral("/api/school/social-categories"), list(Json::array({"General"})));
            f.auth = f.signedIn(nullptr, false, backendUser("admin"));
            AuthProvider *auth = f.auth.get();
            if (!f.open(QStringLiteral("/admin-students"), [auth] { return new AdminUsersScreen(*auth, QStringLiteral("student"), true); }))
                return nullptr;
            auto *screen = qobject_cast<AdminUsersScreen *>(f.navigator->currentPage());
            if (!QTest::qWaitFor([screen] { return screen->page()->state() == LoadingPage::State::content; }, 10000))
                return nullptr;
            click(f.find<QPushButton>(QStringLiteral("adminUsersAddButton")));
            QWidget *sheet = nullptr;
            if (!waitOrFail([&] { return (sheet = modal(QStringLiteral("studentFormSheet"))) != nullptr; }, "the student form", 10000))
                return nullptr;
            save = QStringLiteral("studentSaveButton");
            return sheet;
        }
        case Form::addStudentTeacher: {
            f.backend->on("GET", QStringLiteral("/api/meta/classes"), list(classRows()));
            f.backend->on("GET", QStringLiteral("/api/meta/students"), list(Json::array()));
            f.auth = f.signedIn(nullptr, false, backendUser("teacher"));
            AuthProvider *auth = f.auth.get();
            if (!f.open(QStringLiteral("/teacher-students"), [auth] { return new TeacherStudentsScreen(*auth); }))
                return nullptr;
            QPushButton *add = nullptr;
            // The predicate stores the button while it polls, so the click below gets the one that
            // was found visible.
            if (!QTest::qWaitFor([&] { return (add = f.find<QPushButton>(QStringLiteral("teacherStudentsAddButton"))) && add->isVisible(); }, 10000))
                return nullptr;
            click(add);
            QWidget *sheet = nullptr;
            // The class field is the first failure this form is expected to report, so the sheet
            // counts as open only once that field shows.
            if (!waitOrFail([&] {
                    sheet = modal(QStringLiteral("studentFormSheet"));
                    auto *classField = sheet ? sheet->findChild<QWidget *>(QStringLiteral("classField")) : nullptr;
                    return classField && classField->isVisible();
                }, "the student form with its class field", 10000))
                return nullptr;
            save = QStringLiteral("studentSaveButton");
            return sheet;
        }
        // The three register forms share every reply and the whole way to the sheet; only the role
        // signed in and the configuration differ.
        case Form::addBook:
        case Form::gatepass:
        case Form::teacherLeave: {
            f.backend->on("GET", QStringLiteral("/api/books"), list(Json::array()));
            f.backend->on("GET", QStringLiteral("/api/gatepasses"), list(Json::array()));
            f.backend->on("GET", QStringLiteral("/api/leave-requests/staff"), list(Json::array()));
            f.backend->on("GET", QStringLiteral("/api/content/classes"), list(classRows()));
            f.backend->on("GET", QStringLiteral("/api/subjects"), list(Json::array({Json{{"id", 4}, {"name", "Science"}}})));
            // The leave request is made as a teacher, the other two forms as an administrator. The
            // sign-in must come before the workspace is opened.
            f.signIn(form == Form::teacherLeave ? "teacher" : "admin");
            const FeatureScreenConfig config = form == Form::addBook  ? books::catalogConfig(nullptr)
                                               : form == Form::gatepass ? registers::gatepass()
                                                                        : registers::teacherLeave();
            if (!f.openWorkspace(config))
                return nullptr;
            click(f.barButton(QStringLiteral("featureAdd")));
            if (!waitOrFail([this] { return f.sheet() && f.sheet()->isVisible(); }, "the register's form", 10000))
                return nullptr;
            save = QStringLiteral("featureFormSave");
            return f.sheet();
        }
        // Both cases open the same sheet; they differ only in whether the class list has been
        // answered by the time the user saves.
        case Form::homework:
        case Form::homeworkClassesLoading: {
            f.backend->on("GET", QStringLiteral("/api/homework"), list(Json::array()));
            // The classes answer at once, or not before the save (the user is quicker).
            CannedReply classes = list(classRows());
            // A held reply keeps the request pending, so the sheet still shows its progress in
            // place of the class drop-down when save is clicked.
            classes.held = form == Form::homeworkClassesLoading;
            f.backend->on("GET", QStringLiteral("/api/admin/classes"), classes);
            f.backend->on("GET", QStringLiteral("/api/subjects"), list(Json::array()));
            f.auth = f.signedIn(nullptr, false, backendUser("teacher"));
            AuthProvider *auth = f.auth.get();
            if (!f.open(QStringLiteral("/homework"), [auth] { return new HomeworkScreen(*auth); }))
                return nullptr;
            auto *screen = qobject_cast<HomeworkScreen *>(f.navigator->currentPage());
            // Started without waiting for its end, since the dialog stays open while the test
            // works in it. No existing homework is passed, so the sheet opens for a new one.
            launch(screen->showAddDialog(std::nullopt));
            save = QStringLiteral("homeworkSaveButton");
            return shownModal(QStringLiteral("homeworkSheet"));
        }
        case Form::assetQuantity: {
            f.backend->on("GET", QStringLiteral("/api/inventory/summary"), CannedReply::json(ok(Json::object())));
            f.backend->on("GET", QStringLiteral("/api/inventory/categories"), list(Json::array()));
            f.backend->on("GET", QStringLiteral("/api/inventory/assets"),
                          CannedReply::json(ok(Json{{"current_page", 1}, {"data", Json::array()}, {"last_page", 1}, {"total", 0}})));
            f.auth = f.signedIn(nullptr, false, backendUser("admin"));
            AuthProvider *auth = f.auth.get();
            if (!f.open(QStringLiteral("/inventory"), [auth] { return new InventoryScreen(*auth); }))
                return nullptr;
            auto *screen = qobject_cast<InventoryScreen *>(f.navigator->currentPage());
            if (!QTest::qWaitFor([screen] { return !screen->isLoading(); }, 10000))
                return nullptr;
            click(f.find<QToolButton>(QStringLiteral("inventoryAddButton")));
            save = QStringLiteral("assetSaveButton");
            return shownModal(QStringLiteral("assetSheet"));
        }
        case Form::subjectClasses: {
            f.backend->on("GET", QStringLiteral("/api/admin/classes"), list(classRows()));
            f.backend->on("GET", QStringLiteral("/api/subjects"), list(Json::array()));
            f.auth = f.signedIn(nullptr, false, backendUser("admin"));
            AuthProvider *auth = f.auth.get();
            // A window low enough for the subject sheet, as tall as its content, to scroll.
            if (!f.open(QStringLiteral("/subjects"), [auth] { return new SubjectsScreen(*auth); }, QSize(1280, 460)))
                return nullptr;
            // Once the class sections are in (their chips show), the user adds a subject.
            QToolButton *add = nullptr;
            // The chip of class 3 proves that the sections are in. The button is found through its
            // default action, as it is the action that carries the name subjectsAdd, and it must
            // be visible to be clicked.
            if (!QTest::qWaitFor([&] {
                    if (!f.find<QWidget>(QStringLiteral("subjectClassChip_3")))
                        return false;
                    auto *action = f.find<QAction>(QStringLiteral("subjectsAdd"));
                    for (QToolButton *button : f.navigator->findChildren<QToolButton *>())
                        if (action && button->defaultAction() == action && button->isVisible())
                            add = button;
                    return add != nullptr;
                }, 10000))
                return nullptr;
            click(add);
            save = QStringLiteral("subjectSaveButton");
            return shownModal(QStringLiteral("subjectEditorSheet"));
        }
        case Form::hostelRoomNumbers: {
            f.backend->on("GET", QStringLiteral("/api/hostel/rooms"), list(Json::array()));
            f.auth = f.signedIn(nullptr, false, backendUser("admin"));
            AuthProvider *auth = f.auth.get();
            if (!f.openPage(QStringLiteral("/hostel/setup"), [auth] { return new HostelManagementScreen(*auth); }))
                return nullptr;
            auto *screen = qobject_cast<HostelManagementScreen *>(f.navigator->currentPage());
            LoadingPage *page = screen->roomsTab()->page();
            // A page that has not begun to load is not loading either, so the idle state is ruled
            // out as well; otherwise the wait could end before the first request.
            if (!QTest::qWaitFor([page] { return !page->isLoading() && page->state() != LoadingPage::State::idle; }, 10000))
                return nullptr;
            // Searched within the rooms tab's own top bar, so that a button of another tab cannot
            // be picked.
            click(screen->roomsTab()->topBar()->findChild<QToolButton *>(QStringLiteral("hostelRoomsAddButton")));
            save = QStringLiteral("saveHostelRoomsButton");
            return shownModal(QStringLiteral("addHostelSheet"));
        }
        }
        return nullptr;
    }

    // What the user leaves in the form before saving, so that its save is refused with a toast.
    static void fillIn(Form form, QWidget *sheet)
    {
        // The field is looked up afresh at each use, because typing into one field can change
        // which others are shown.
        const auto line = [sheet](const char *name) { return qobject_cast<QLineEdit *>(shownField(sheet, QString::fromLatin1(name))); };
        switch (form) {
        // With the name filled in and the quantity left empty, the quantity is the field the toast
        // has to name.
        case Form::assetQuantity:
            typeInto(line("assetNameField"), QStringLiteral("Projector"));
            typeInto(line("assetQuantityField"), QString());
            break;
        // Title and instructions are filled in, so the missing class is what remains to be
        // refused. The instructions may be a multi-line editor, hence fix() instead of typeInto().
        case Form::homeworkClassesLoading:
            fix(shownField(sheet, QStringLiteral("homeworkTitleField")), QStringLiteral("Fractions"));
            fix(shownField(sheet, QStringLiteral("homeworkInstructionsField")), QStringLiteral("Page 12"));
            break;
        // The name is given and no class section is ticked, which leaves the sections as the
        // reason for the refusal.
        case Form::subjectClasses:
            typeInto(line("subjectNameField"), QStringLiteral("Physics"));
            break;
        case Form::hostelRoomNumbers:
            // Enough rooms for the sheet to scroll; their numbers left blank.
            typeInto(line("hostelNameField"), QStringLiteral("Boys Hostel"));
            typeInto(line("totalRoomsField"), QStringLiteral("30"));
            break;
        default:
            break;
        }
    }

    // Turns the wheel over area's viewport until it stands at its bottom.
    static void scrollToTheBottom(QAbstractScrollArea *area)
    {
        // The maximum is read again at every turn, since the content may still grow. Forty turns
        // of three notches bound the loop, so a bar that does not move ends in the failed
        // comparison below instead of an endless loop.
        for (int i = 0; i < 40 && area->verticalScrollBar()->value() < area->verticalScrollBar()->maximum(); ++i)
            turnWheel(area->viewport(), -3);
        // A failure here returns from this helper alone. That is why the callers ask
        // QTest::currentTestFailed() before they go on.
        QTRY_COMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
    }

    // Scrolls the sheet to its bottom with the wheel and clicks the button where it is painted.
    static void clickSaveAtTheBottom(QWidget *sheet, const QString &name)
    {
        auto *save = qobject_cast<QPushButton *>(shownField(sheet, name));
        QVERIFY2(save, qPrintable(name));
        // A save button outside every scroll area, such as one in a fixed footer, needs no
        // scrolling and is clicked where it stands.
        if (QAbstractScrollArea *area = scrollAreaOf(save))
            scrollToTheBottom(area);
        if (QTest::currentTestFailed())
            return;
        // QTest delivers the click to the widget itself, even when it is scrolled out of sight.
        // This check is what makes it a click the user could have made.
        QTRY_VERIFY(whollyInView(save));
        QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    }

    // Handles single-line and multi-line text fields; a null pointer or another kind of widget is
    // left as it is. The multi-line branch types at the cursor and does not clear what is there.
    static void fix(QWidget *field, const QString &text)
    {
        if (auto *line = qobject_cast<QLineEdit *>(field)) {
            typeInto(line, text);
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(field)) {
            plain->setFocus();
            QTest::keyClicks(plain, text);
        }
    }

private slots:
    // Under the program's theme, whose style sheet draws the borders.
    void init()
    {
        f.setUp();
        // paintsErrorBorder reads real pixels, so the style sheet that colours the border must be
        // in force before any form is built.
        applyApplicationTheme(AppTheme::buildLight(QColor::fromRgba(Palette::brand.light)));
    }
    void cleanup()
    {
        f.tearDown();
        // The style sheet belongs to the application and not to the fixture, so tearDown alone is
        // not relied on to remove it.
        qApp->setStyleSheet(QString());
    }

    // Each list is in the order the fields stand on the sheet from top to bottom, since
    // refusedSave compares their heights. The fixed field must be a text field that fix() can type
    // into, with a message line under its default name.
    void refusedSave_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<QList<Expected>>("expected");
        QTest::addColumn<QString>("fixField");
        QTest::addColumn<bool>("goesAtOnce");
        QTest::newRow("Create User, a teacher")
            << Form::createUser
            << QList<Expected>{{"staffNameField", "Name is required"},
                               {"staffPhoneField", "Phone is required"},
                               {"staffPasswordField", "Password is required"},
                               {"staffDobField", "Date of birth is required"}}
            << "staffNameField" << false;
        // The picker names its message line itself because the line is called
        // classSectionPickerError and not classSectionPickerFieldError.
        QTest::newRow("Add Student, the administrator's")
            << Form::addStudentAdmin
            << QList<Expected>{{"classSectionPickerField", "Class is required", "classSectionPickerError"},
                               {"studentNameField", "Name is required"},
                               {"studentDobField", "Date of birth is required"},
                               {"customField_blood_group", "Blood Group is required"},
                               {"studentParentPhoneField", "Parent phone is required"}}
            << "studentNameField" << false;
        // The name of either parent is enough for this form, and its shared message hangs under
        // the mother's field.
        QTest::newRow("Add Student, the teacher's")
            << Form::addStudentTeacher
            << QList<Expected>{{"classField", "Required"},
                               {"studentNameField", "Required"},
                               {"studentDobField", "Required"},
                               {"studentMotherField", "Father or mother name is required"},
                               {"studentParentPhoneField", "Parent phone is required"}}
            << "studentNameField" << false;
        QTest::newRow("Add Book")
            << Form::addBook
            << QList<Expected>{{"featureClassesField", "Select at least one class or All classes"},
                               {"titleField", "Book Name is required"},
                               {"featureSubjectsField", "Select at least one subject or All subjects"}}
            << "titleField" << true;
        // The relation has to come second, between the class and the pickup person, both in the
        // messages and on the sheet; an error listed after the text fields would break the order
        // check.
        QTest::newRow("Gatepass, the relation among the fields")
            << Form::gatepass
            << QList<Expected>{{"classIdField", "Class / Section is required"},
                               {"relationField", "Relation is required"},
                               {"pickupPersonField", "Pickup Person Name is required"},
                               {"pickupPersonPhoneField", "Pickup Person Number is required"},
                               {"reasonField", "Reason is required"}}
            << "pickupPersonField" << true;
        QTest::newRow("Teacher Leave Request")
            << Form::teacherLeave
            << QList<Expected>{{"fromDateField", "From Date is required"},
                               {"toDateField", "To Date is required"},
                               {"reasonField", "Reason is required"}}
            << "reasonField" << true;
        QTest::newRow("Add Homework")
            << Form::homework
            << QList<Expected>{{"homeworkTitleField", "Title is required"}, {"homeworkInstructionsField", "Instructions are required"}}
            << "homeworkTitleField" << true;
    }

    // Saves the untouched form, checks the focus, the messages and the borders, then repairs one
    // field and checks that its error goes.
    void refusedSave()
    {
        QFETCH(Form, form);
        QFETCH(QList<Expected>, expected);
        QFETCH(QString, fixField);
        QFETCH(bool, goesAtOnce);
        QString saveName;
        QWidget *sheet = open(form, saveName);
        QVERIFY(sheet);

        clickSaveAtTheBottom(sheet, saveName);
        // A failed check inside the helper ends only the helper, so without this the test would go
        // on with a save that was never clicked.
        if (QTest::currentTestFailed())
            return;

        // The first failing field: in view, with the focus.
        QWidget *first = shownField(sheet, expected.first().field);
        QVERIFY2(first, qPrintable(expected.first().field));
        // Retried, as the focus and the scrolling may follow the click with a delay. The
        // comparison is with the exact widget, so focus on a child or a neighbour does not pass.
        QTRY_COMPARE(QApplication::focusWidget(), first);
        QTRY_VERIFY(whollyInView(first));

        // Every message at once, in the form's order, each with its field's border.
        int lastTop = -1;
        // Walks the expected errors downwards. Starting lastTop at -1 lets a first field at height
        // 0 pass; after that each top must be strictly greater, so 40, 120, 200 passes and 40, 40
        // fails.
        for (const Expected &e : expected) {
            QWidget *field = shownField(sheet, e.field);
            QVERIFY2(field, qPrintable(e.field));
            QLabel *message = messageOf(sheet, e.field, e.line);
            QVERIFY2(message, qPrintable(e.field));
            QTRY_VERIFY2(message->isVisible(), qPrintable(e.field));
            QCOMPARE(message->text(), e.message);
            // The property and the painted border are checked apart: a style sheet does not follow
            // a changed property until the widget is polished again, so the property can be set
            // while the old border still shows.
            QVERIFY2(field->property("error").toBool(), qPrintable(e.field));
            QTRY_VERIFY2(paintsErrorBorder(field), qPrintable(e.field));
            // Mapped to the sheet, because the fields can sit in different nested parents and
            // their own y values would not compare.
            const int top = field->mapTo(sheet, QPoint(0, 0)).y();
            QVERIFY2(top > lastTop, qPrintable(e.field));
            lastTop = top;
        }

        // Fixing a field: its message and border go at once, or with the next save.
        QWidget *fixed = shownField(sheet, fixField);
        // The same text serves every row, since the fields to be fixed are names, a title and a
        // reason, which take free text.
        fix(fixed, QStringLiteral("Meera Iyer"));
        // Taken while the message still shows, so that the same label can be watched as it
        // disappears.
        QLabel *message = messageOf(sheet, fixField);
        if (goesAtOnce) {
            QTRY_VERIFY(!message->isVisible());
        } else {
            // Checked only on saving: the message stays until the next press.
            QVERIFY(message->isVisible());
            // The other required fields are still empty, so this save is refused too and the sheet
            // stays open, which allows the repaired field to be examined.
            clickSaveAtTheBottom(sheet, saveName);
            if (QTest::currentTestFailed())
                return;
            QTRY_VERIFY(!message->isVisible());
        }
        // The message, the property and the painted border must all go; a field cleared in name
        // but still drawn red fails on the last check.
        QTRY_VERIFY(!fixed->property("error").toBool());
        QTRY_VERIFY(!paintsErrorBorder(fixed));
    }

    // The field brought into view and the widget that takes the focus are separate columns,
    // because a panel of check boxes or a progress bar is not itself what takes the keyboard.
    void refusedWithToast_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("field");   // what comes wholly into view
        QTest::addColumn<QString>("focused"); // what takes the focus: the field or a part of it
        QTest::addColumn<bool>("scrolledAway"); // the field is out of view when the user saves
        QTest::newRow("Add Asset, no quantity")
            << Form::assetQuantity << "Enter a valid quantity" << "assetQuantityField" << "assetQuantityField" << false;
        // The class drop-down shows once the classes are in; till then its progress stands there
        // (and cannot take the focus). The sheet is short enough to keep it in view.
        QTest::newRow("Add Homework, the classes not in yet")
            << Form::homeworkClassesLoading << "Select a class" << "homeworkClassProgress" << "" << false;
        // The panel has to come into view, while the focus goes to the check box of class 3, the
        // first row of classRows().
        QTest::newRow("Add Subject, no class section")
            << Form::subjectClasses << "Select at least one class section" << "subjectClassPanel" << "subjectClassCheck_3" << true;
        QTest::newRow("Add Hostel, no room number")
            << Form::hostelRoomNumbers << "Enter hostel name and room numbers" << "roomNumberField1" << "roomNumberField1" << true;
    }

    // Fills the form as far as the row needs, scrolls the named field away, saves, and checks that
    // the toast comes and the field returns to view.
    void refusedWithToast()
    {
        QFETCH(Form, form);
        QFETCH(QString, toast);
        QFETCH(QString, field);
        QFETCH(QString, focused);
        QFETCH(bool, scrolledAway);
        QString saveName;
        QWidget *sheet = open(form, saveName);
        QVERIFY(sheet);
        fillIn(form, sheet);
        // Looked up after fillIn, since the room number fields depend on the number of rooms typed
        // there. The pointer is used again after the save, so the refusal must leave this widget
        // in place.
        QWidget *named = shownField(sheet, field);
        QVERIFY2(named, qPrintable(field));
        // The user scrolls the form down, away from the field, and saves.
        if (QAbstractScrollArea *area = scrollAreaOf(named)) {
            // Without the wait, a form not yet laid out would have a maximum of 0;
            // scrollToTheBottom would not turn once, would compare 0 with 0 and pass, and the
            // field would never have left the view.
            if (scrolledAway) // the form has its height once its layout has run
                QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
            scrollToTheBottom(area);
            if (QTest::currentTestFailed())
                return;
        }
        // Secures the starting point: were the field still in view here, the final check would
        // pass without the form having scrolled back.
        if (scrolledAway)
            QVERIFY2(!whollyInView(named), "the field stands out of view when the user saves");
        // Scrolls again only if the button lies in a scroll area that is not yet at its bottom;
        // otherwise it goes straight on to the click.
        clickSaveAtTheBottom(sheet, saveName);
        if (QTest::currentTestFailed())
            return;

        QTRY_COMPARE(WorkspaceFixture::toastText(), toast);
        // A row that names no widget skips the focus check, as with the class progress, which
        // cannot take the focus. The name is looked up at each retry, so a widget shown late is
        // found too.
        if (!focused.isEmpty())
            QTRY_COMPARE(QApplication::focusWidget(), shownField(sheet, focused));
        // Retried, because the scroll back to the field may come after the toast.
        QTRY_VERIFY(whollyInView(named));
        QVERIFY(named->isVisible());
    }
};

// Supplies main() with a QApplication, which these widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(RefusedSavesTest)
#include "test_refused_saves.moc"
