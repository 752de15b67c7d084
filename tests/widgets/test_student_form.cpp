// The one student form as each role meets it, against a loopback backend: the role's screen
// opens it from its add button, the wheel brings each field into view, where it reads as that
// role's field in that role's order; the fields another role has are not there; the user fills
// what a new student needs, clicks Save where it is painted, and the admission that arrives
// carries what was typed, under the keys that role sends. Without the mouse, the date of birth
// is picked from the keyboard and Tab walks through the address.
#include "screens/administration/admin_users_screen.h"
#include "screens/screen_fixture.h"
#include "screens/students/teacher_students_screen.h"
#include "core/dialogs.h"
#include "support/wheel.h"
#include "widgets/loading_page.h"
#include "widgets/student_form.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// The top of widget in the form's column, however far it is scrolled.
int topIn(QWidget *form, QWidget *widget)
{
    // The top is taken within the scrolled column, not the viewport, so wheeling between two
    // measurements does not change it. The role test depends on that when it compares fields
    // measured at different scroll positions.
    auto *scroll = form->findChild<QScrollArea *>(QStringLiteral("studentFormScroll"));
    return widget->mapTo(scroll->widget(), QPoint(0, 0)).y();
}

} // namespace

// There is no init slot: each test sets the fixture up itself, through openAddForm or by hand, and
// cleanup takes it down. The order within a test is setUp, serve, sign in, open the screen,
// because the later steps use what the earlier ones put into f.
class StudentFormTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;

    // Looked up again on each call and null while no sheet is open, so the tests wait on it both
    // for the form to appear and for it to go away after saving.
    StudentForm *form() const { return f.find<StudentForm>(QStringLiteral("studentFormSheet")); }
    // Needs an open form, since the result of form() is used without a check.
    QAbstractScrollArea *scroll() const { return form()->findChild<QAbstractScrollArea *>(QStringLiteral("studentFormScroll")); }

    // Turns the wheel over the form until widget stands wholly in view (the form opens at its top).
    bool wheelIntoView(QWidget *widget)
    {
        // The wheel turns one way only, down the form, so callers must ask for fields from top to
        // bottom. A field already scrolled off above would use up the 60 notches and give false.
        QAbstractScrollArea *area = scroll();
        for (int i = 0; i < 60 && !whollyInView(widget); ++i) {
            turnWheel(area->viewport(), -1);
            // Lets the scroll take effect before the next look at where the widget stands.
            QCoreApplication::processEvents();
        }
        // Asked once more after the loop, which also ends when the notches run out; a hidden
        // widget does not count as brought into view.
        return whollyInView(widget) && widget->isVisible();
    }

    // Has to run after f.setUp, which provides the backend, and before a screen opens, since the
    // screen loads its lists from these replies.
    void serve()
    {
        // Section B (id 3) is served before section A (id 4). The expected bodies tell the two
        // forms apart by it: classSection_0 in the school picker has to send class_id 4, one Down
        // in the teacher's drop-down class_id 3.
        const Json classes = Json::array({Json{{"id", 3}, {"class_name", "Class 2"}, {"name", "Class 2"}, {"section", "B"}},
                                          Json{{"id", 4}, {"class_name", "Class 2"}, {"name", "Class 2"}, {"section", "A"}}});
        f.backend->on("GET", QStringLiteral("/api/meta/classes"), CannedReply::json(envelope(classes)));
        f.backend->on("GET", QStringLiteral("/api/meta/students"), CannedReply::json(envelope(Json::array())));
        f.backend->on("GET", QStringLiteral("/api/admin/users"), CannedReply::json(envelope(Json::array())));
        // The field_key names both the widget, customField_blood_group, and the key inside
        // custom_attributes. The label comes back in the caption "Blood Group (optional)".
        f.backend->on("GET", QStringLiteral("/api/school/custom-fields"),
                      CannedReply::json(envelope(Json::array({Json{{"field_key", "blood_group"}, {"label", "Blood Group"}}}))));
        f.backend->on("GET", QStringLiteral("/api/school/social-categories"), CannedReply::json(envelope(Json::array({"General"}))));
        // Both forms post their admission to this one address. After this 201 the role test
        // expects the sheet to close.
        f.backend->on("POST", QStringLiteral("/api/admin/parents"), CannedReply::json(envelope(Json{{"student_id", 900}}), 201));
    }

    // Signs in as role, opens that role's student list and presses its add button.
    void openAddForm(const QByteArray &role)
    {
        // The checks in here end only this helper when they fail, not the test that called it, so
        // callers look at QTest::currentTestFailed() before they touch the form.
        f.setUp();
        serve();
        f.auth = f.signedIn(nullptr, false, backendUser(role.constData()));
        AuthProvider *auth = f.auth.get();
        // Just the teacher has a screen of its own here; any other role passed in goes through
        // AdminUsersScreen, set to students.
        const bool teacher = role == "teacher";
        if (teacher)
            QVERIFY(f.open(QStringLiteral("/teacher-students"), [auth] { return new TeacherStudentsScreen(*auth); }));
        else
            QVERIFY(f.open(QStringLiteral("/admin-students"),
                           [auth] { return new AdminUsersScreen(*auth, QStringLiteral("student"), true); }));
        QPointer<QWidget> screen = f.navigator->currentPage();
        // The add button is pressed only when the page has finished loading.
        QTRY_VERIFY(!screen->findChild<LoadingPage *>()->isLoading());
        click(f.find<QPushButton>(teacher ? QStringLiteral("teacherStudentsAddButton") : QStringLiteral("adminUsersAddButton")));
        QTRY_VERIFY(form() && form()->isVisible());
        // For the teacher the wait goes on until the class drop-down shows, because it is the
        // first field the role test walks to on that form.
        if (teacher)
            QTRY_VERIFY(form()->findChild<QComboBox *>(QStringLiteral("classField"))->isVisible());
    }

    // Presses key where the keyboard focus is, as the user does.
    static void press(int key)
    {
        // The key goes to whatever holds the focus rather than to a named widget, so a wrong Tab
        // order shows up as a key landing in the wrong field.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        // Qt reports the Enter of the keypad with KeypadModifier, so that key is sent with it and
        // the others without.
        QTest::keyClick(focus, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    }

private slots:
    void cleanup()
    {
        f.tearDown();
        // Dialog answers are queued through static calls, outside the fixture, so they are reset
        // separately from tearDown.
        Dialogs::reset();
    }

    void eachRoleFillsAndSendsItsForm_data()
    {
        // Each row describes one role's form completely. An entry is split at its first equals
        // sign: "studentRollField=Roll Number" checks the label studentRollFieldCaption, while
        // "studentGenderField" has no caption part and skips that check.
        QTest::addColumn<QByteArray>("role");
        QTest::addColumn<QStringList>("painted"); // "<field>=<caption>" (or the field alone), top to bottom
        QTest::addColumn<QStringList>("absent");  // fields of other roles
        QTest::addColumn<QStringList>("typed");   // "<field>=<text>"
        QTest::addColumn<QByteArray>("sent");     // keys the admission carries, with their values
        QTest::addColumn<QStringList>("unsent");  // keys it does not carry

        // The order matters twice: each top must lie below the one before, and the wheel cannot go
        // back up. A new field on the school form belongs here at its painted place.
        const QStringList schoolPainted{"classSectionPickerField",
                                        "studentNameField=Student Name",
                                        "studentGenderField",
                                        "studentPhotoButton",
                                        "studentRollField=Roll Number",
                                        "studentAdmissionField=Admission Number",
                                        "studentNationalIdField=National ID / Aadhaar Number",
                                        "studentNationalIdNameField=Name on National ID",
                                        "studentNationalIdStatusField",
                                        "studentSocialCategoryField",
                                        "studentDobField=Date of Birth",
                                        "studentAddressField",
                                        "customField_blood_group=Blood Group (optional)",
                                        "studentRelationField",
                                        "studentExistingParentSwitch",
                                        "studentFatherField=Father Name",
                                        "studentMotherField=Mother Name",
                                        "studentParentEmailField=Parent Email (optional)",
                                        "studentParentPhoneField=Parent Phone",
                                        "studentPasswordField=Password",
                                        "studentDocumentButton",
                                        "studentSaveButton"};
        // A name passes if the form has no such widget or has it hidden.
        const QStringList schoolAbsent{"studentAadhaarField", "studentDocumentTitleField", "classField"};
        // A field is typed into when the walk reaches it, so each name must also stand in the
        // painted list and belong to a line edit. Mother's name, parent email and password stay
        // empty here.
        const QStringList schoolTyped{"studentNameField=Asha Rao",
                                      "studentRollField=4",
                                      "studentNationalIdField=123456789012",
                                      "customField_blood_group=A+",
                                      "studentFatherField=Ravi Rao",
                                      "studentParentPhoneField=9123456780"};
        // Other keys may arrive besides these. The one national ID typed is expected under two
        // keys, and the father's name also as parent_name. The custom attributes travel as a
        // string holding JSON, not as a nested object, hence the inner dump(). QByteArray copies
        // the characters, so the temporary string may go afterwards.
        const QByteArray schoolSent = Json{{"class_id", 4},
                                           {"student_name", "Asha Rao"},
                                           {"roll_number", "4"},
                                           {"date_of_birth", "2016-05-04"},
                                           {"aadhaar_number", "123456789012"},
                                           {"national_id_number", "123456789012"},
                                           {"guardian_type", "parent"},
                                           {"parent_name", "Ravi Rao"},
                                           {"father_name", "Ravi Rao"},
                                           {"phone", "9123456780"},
                                           {"custom_attributes", Json{{"blood_group", "A+"}}.dump()}}
                                          .dump()
                                          .c_str();
        // The password field is on this form but left empty, and then its key must be missing from
        // the body rather than sent as an empty string.
        QTest::newRow("administrator") << QByteArray("admin") << schoolPainted << schoolAbsent << schoolTyped << schoolSent
                                       << QStringList{"password"};
        QTest::newRow("office executive") << QByteArray("office_executive") << schoolPainted << schoolAbsent << schoolTyped
                                          << schoolSent << QStringList{"password"};
        // Unlike the school form, this one sends an untouched father's name as "" and has a typed
        // password to send. The ID number goes out under aadhaar_number alone; national_id_number
        // is among the keys that must not arrive.
        QTest::newRow("teacher") << QByteArray("teacher")
                                 << QStringList{"classField=Class",
                                                "studentNameField=Student Name",
                                                "studentPhotoButton",
                                                "studentRollField=Roll Number",
                                                "studentAdmissionField=Admission Number",
                                                "studentAadhaarField=Aadhaar Card Number",
                                                "studentDobField=Date of Birth",
                                                "studentFatherField=Father Name",
                                                "studentMotherField=Mother Name",
                                                "studentParentEmailField=Parent Email",
                                                "studentParentPhoneField=Parent Phone",
                                                "studentPasswordField=Account Password",
                                                "studentDocumentTitleField=Document Title (optional)",
                                                "studentDocumentButton",
                                                "studentSaveButton"}
                                 << QStringList{"classSectionPickerField", "studentGenderField", "studentNationalIdField",
                                                "studentSocialCategoryField", "studentAddressField", "studentRelationField",
                                                "studentExistingParentSwitch", "customField_blood_group"}
                                 << QStringList{"studentNameField=Asha Rao", "studentRollField=4", "studentAadhaarField=123456789012",
                                                "studentMotherField=Lata Rao", "studentParentPhoneField=9123456780",
                                                "studentPasswordField=secret7"}
                                 << QByteArray(Json{{"class_id", 3},
                                                    {"student_name", "Asha Rao"},
                                                    {"roll_number", "4"},
                                                    {"aadhaar_number", "123456789012"},
                                                    {"date_of_birth", "2016-05-04"},
                                                    {"father_name", ""},
                                                    {"mother_name", "Lata Rao"},
                                                    {"phone", "9123456780"},
                                                    {"password", "secret7"}}
                                                   .dump()
                                                   .c_str())
                                 << QStringList{"guardian_type", "national_id_number", "custom_attributes", "gender"};
    }
    void eachRoleFillsAndSendsItsForm()
    {
        QFETCH(QByteArray, role);
        QFETCH(QStringList, painted);
        QFETCH(QStringList, absent);
        QFETCH(QStringList, typed);
        QFETCH(QByteArray, sent);
        QFETCH(QStringList, unsent);

        openAddForm(role);
        // Without this the test would go on with a null form after a failed opening.
        if (QTest::currentTestFailed())
            return;

        // Starting at -1 lets a first field at top 0 pass. The comparison is strict, so two listed
        // fields side by side at the same height would fail too.
        int previousTop = -1;
        for (const QString &entry : std::as_const(painted)) {
            // "studentDobField=Date of Birth" gives the name "studentDobField" and the caption
            // "Date of Birth"; without an equals sign the caption is empty.
            const QString name = entry.section(QLatin1Char('='), 0, 0);
            const QString caption = entry.section(QLatin1Char('='), 1);
            auto *field = form()->findChild<QWidget *>(name);
            QVERIFY2(field, qPrintable(name + QStringLiteral(" is not on the form")));
            QVERIFY2(wheelIntoView(field), qPrintable(name + QStringLiteral(" is not brought into view")));
            QVERIFY2(topIn(form(), field) > previousTop,
                     qPrintable(name + QStringLiteral(" is out of order: %1 after %2").arg(topIn(form(), field)).arg(previousTop)));
            previousTop = topIn(form(), field);
            if (!caption.isEmpty())
                QCOMPARE(labelTextIn(form(), name + QStringLiteral("Caption")), caption);

            // The user fills the field now that it is in view.
            if (name == QLatin1String("classSectionPickerField")) {
                QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
                // The class is picked in two steps, level and then section, and each button is
                // awaited before it is pressed. The first section offered has to be A, id 4.
                for (const QString &choice : {QStringLiteral("classLevel_0"), QStringLiteral("classSection_0")}) {
                    QTRY_VERIFY(f.find<QPushButton>(choice) && f.find<QPushButton>(choice)->isVisible());
                    click(f.find<QPushButton>(choice));
                }
                // The walk goes on once the picker is gone, since the next steps wheel over and
                // click on the form itself.
                QTRY_VERIFY(!f.find<QWidget>(QStringLiteral("classPickerSheet")));
            } else if (name == QLatin1String("classField")) {
                // With the focus set, Down moves the drop-down's selection without the mouse; the
                // body must then carry class_id 3.
                field->setFocus();
                QTest::keyClick(field, Qt::Key_Down);
            } else if (name == QLatin1String("studentDobField")) {
                // The answer must be queued before the click, because the click is what opens the
                // date dialog that takes it.
                Dialogs::preload(Dialogs::Answer::text(QStringLiteral("2016-05-04")));
                QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
                QTRY_COMPARE(qobject_cast<QLineEdit *>(field)->text(), QStringLiteral("2016-05-04"));
            }
            // Runs for every field, with or without a special step above, and does nothing for
            // names that are not in the typed list.
            for (const QString &fill : typed) {
                if (fill.section(QLatin1Char('='), 0, 0) == name)
                    typeInto(qobject_cast<QLineEdit *>(field), fill.section(QLatin1Char('='), 1));
            }
        }
        // Checked after the filling, so a field that one of the choices above had brought up would
        // be caught as well.
        for (const QString &name : std::as_const(absent)) {
            QWidget *other = form()->findChild<QWidget *>(name);
            QVERIFY2(!other || !other->isVisibleTo(form()), qPrintable(name + QStringLiteral(" is on this role's form")));
        }

        // Save, clicked where it is painted: the sheet is at its bottom by now.
        auto *save = form()->findChild<QPushButton *>(QStringLiteral("studentSaveButton"));
        // Save is the last painted entry for every role, so the walk has just brought it into
        // view; a click at its centre needs that.
        QVERIFY(whollyInView(save));
        QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/admin/parents")), 1);
        const Json body = f.lastTo(QStringLiteral("/api/admin/parents"))->json();
        // Values are compared as dumped JSON, so the type counts: the class_id 4 dumps as 4 and
        // the roll number "4" with its quotes, and one does not pass for the other.
        const Json expected = Json::parse(sent.constData());
        for (const auto &[key, value] : expected.items()) {
            QVERIFY2(body.contains(key), key.c_str());
            QCOMPARE(QString::fromStdString(body.at(key).dump()), QString::fromStdString(value.dump()));
        }
        for (const QString &key : std::as_const(unsent))
            QVERIFY2(!body.contains(key.toStdString()), qPrintable(key));
        // The sheet closes by itself once the admission is accepted.
        QTRY_VERIFY(!form());
    }

    // The admin picks an existing parent from the drop-down with the mouse, then scrolls on
    // down the form: the notches that bring the focused drop-down under the pointer scroll the
    // form, the parent picked stays, and the admission goes out under that parent.
    void aPickedParentStaysWhileTheFormScrolls()
    {
        // Set up by hand instead of through openAddForm, which serves and opens in one go and
        // leaves no moment to put the parents in between.
        f.setUp();
        serve();
        const Json parents = Json::array({Json{{"id", 501}, {"name", "Farah Siddiqui"}, {"phone", "9811100001"}},
                                          Json{{"id", 505}, {"name", "Karan Mehra"}, {"phone", "9811100005"}},
                                          Json{{"id", 508}, {"name", "Mohan Patel"}, {"phone", "9811100008"}}});
        // Takes the place of the empty list from serve() for the same address. The screen's
        // students and the form's parents both come from there, told apart by the role in the
        // query, so only role=parent gets the three people.
        f.backend->on("GET", QStringLiteral("/api/admin/users"), [parents](const RecordedRequest &r) {
            return CannedReply::json(envelope(r.query.queryItemValue(QStringLiteral("role")) == u"parent" ? parents : Json::array()));
        });
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/admin-students"), [auth] { return new AdminUsersScreen(*auth, QStringLiteral("student"), true); }));
        QPointer<QWidget> screen = f.navigator->currentPage();
        QTRY_VERIFY(!screen->findChild<LoadingPage *>()->isLoading());
        click(f.find<QPushButton>(QStringLiteral("adminUsersAddButton")));
        QTRY_VERIFY(form() && form()->isVisible());

        auto *existing = form()->findChild<QCheckBox *>(QStringLiteral("studentExistingParentSwitch"));
        QVERIFY(wheelIntoView(existing));
        // A check box reacts on its indicator and label, so the click lands 10 pixels from the
        // left edge; the centre of a wide box may lie beyond the label.
        QTest::mouseClick(existing, Qt::LeftButton, {}, QPoint(10, existing->height() / 2));
        QTRY_VERIFY(existing->isChecked());
        auto *parent = form()->findChild<QComboBox *>(QStringLiteral("studentParentField"));
        QVERIFY(wheelIntoView(parent));
        QTest::mouseClick(parent, Qt::LeftButton);
        QTRY_VERIFY(parent->view()->isVisible());
        // findData gives -1 for a missing parent. Farah is the first one served, so asking for
        // more than 0 also demands that another row stands before hers and that something really
        // has to be picked.
        const int farah = parent->findData(501);
        QVERIFY(farah > 0);
        // Down to her row in the open list, and Return.
        QAbstractItemView *list = parent->view();
        // The limit ends the loop if her row is never reached, and the comparison after it then
        // fails.
        for (int i = 0; i < 5 && list->currentIndex().row() != farah; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), farah);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(!parent->view()->isVisible());
        QCOMPARE(parent->currentData().toLongLong(), qint64(501));
        // The focus matters here: a focused QComboBox normally takes a wheel notch over it as a
        // change of its selection, which is the case this test guards against.
        QTRY_VERIFY(parent->hasFocus());

        // The wheel begins near the top of the form, away from the drop-down, and goes on with
        // the drop-down under the pointer: those notches scroll the form too.
        QAbstractScrollArea *area = scroll();
        QWidget *window = area->window();
        // A point in the middle of the viewport, 10 pixels below its top edge, in window
        // coordinates because the wheel is turned at a place in the window.
        const QPoint top = area->viewport()->mapTo(window, QPoint(area->viewport()->width() / 2, 10));
        // childAt gives the innermost child, so both the drop-down itself and the widgets inside
        // it have to be ruled out.
        QVERIFY(window->childAt(top) != parent && !parent->isAncestorOf(window->childAt(top)));
        turnWheelAt(window, top, -1);
        QVERIFY(area->verticalScrollBar()->value() > 0);
        int over = 0;
        // At most three notches, and none once the bar is at its end: there a notch could not move
        // it and the check on the value below would fail for no reason.
        while (over < 3 && whollyInView(parent) && area->verticalScrollBar()->value() < area->verticalScrollBar()->maximum()) {
            const int before = area->verticalScrollBar()->value();
            turnWheel(parent, -1);
            QCoreApplication::processEvents();
            QCOMPARE(parent->currentData().toLongLong(), qint64(501));
            QVERIFY(area->verticalScrollBar()->value() > before);
            ++over;
        }
        // The loop may end before its first notch, and then nothing above would have been tested.
        QVERIFY2(over > 0, "the drop-down was not under the pointer");
        // On to the end of the form.
        for (int notch = 0; notch < 80 && area->verticalScrollBar()->value() < area->verticalScrollBar()->maximum(); ++notch)
            turnWheelAt(window, top, -1);
        QCOMPARE(parent->currentData().toLongLong(), qint64(501));
        QCOMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
    }

    // Without the mouse: Tab walks from the admission number to the date of birth, a key opens
    // its picker and the picked day shows; Tab walks on into the address and out of it again,
    // leaving no tab in the typed address.
    void keyboardPicksDateAndLeavesAddress_data()
    {
        // Each key gets its own run on a fresh form, as the date must be empty before it is
        // pressed.
        QTest::addColumn<int>("key");
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("keypad enter") << int(Qt::Key_Enter);
        QTest::newRow("F4") << int(Qt::Key_F4);
    }
    void keyboardPicksDateAndLeavesAddress()
    {
        QFETCH(int, key);
        openAddForm("admin");
        if (QTest::currentTestFailed())
            return;
        auto *admission = form()->findChild<QLineEdit *>(QStringLiteral("studentAdmissionField"));
        auto *dob = form()->findChild<QLineEdit *>(QStringLiteral("studentDobField"));
        auto *address = form()->findChild<QWidget *>(QStringLiteral("studentAddressField"));
        QVERIFY(wheelIntoView(admission));
        QTest::mouseClick(admission, Qt::LeftButton, {}, admission->rect().center());
        QTRY_COMPARE(QApplication::focusWidget(), admission);
        // Up to ten Tabs, without checking what they pass on the way, so fields may be added
        // between the two as long as the date is reached.
        for (int i = 0; i < 10 && QApplication::focusWidget() != dob; ++i)
            press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dob);
        // Empty now, so the date seen later can only come from the picker.
        QVERIFY(dob->text().isEmpty());

        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("2016-05-04")));
        press(key);
        QTRY_COMPARE(dob->text(), QStringLiteral("2016-05-04"));

        // Exactly one Tab must lead from the date to the address; a field put between them breaks
        // this step.
        press(Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), address);
        QTest::keyClicks(address, QStringLiteral("12 Lake Road"));
        press(Qt::Key_Tab);
        // A QPlainTextEdit by default keeps Tab and inserts a tab character. Both halves are
        // checked: the focus leaves, and the text stays as typed.
        QTRY_VERIFY(QApplication::focusWidget() != address);
        QCOMPARE(qobject_cast<QPlainTextEdit *>(address)->toPlainText(), QStringLiteral("12 Lake Road"));
    }
};

QTEST_MAIN(StudentFormTest)
#include "test_student_form.moc"
