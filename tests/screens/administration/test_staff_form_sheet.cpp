// The staff account form over the users screen, against a loopback backend: the body it builds
// for each role, the values it starts from, what create and edit send as JSON and as forms, where
// the list stands after a save, the checks of each role, the saving state, and the subject
// dialog it opens.
#include "screens/administration/admin_users_screen.h"
#include "screens/administration/class_section_picker.h"
#include "screens/administration/staff_form_sheet.h"
#include "screens/administration/subject_multi_select.h"
#include "screens/screen_fixture.h"
#include "core/dialogs.h"
#include "support/card_clicks.h"
#include "support/in_view.h"
#include "support/list_place.h"
#include "support/multipart_reader.h"
#include "support/settle.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"
#include "widgets/action_card_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// Wraps data the way the backend answers a success. The users, the classes, the subjects and the
// saved account all go through it.
Json envelopeOf(const Json &data)
{
    return Json{{"success", true}, {"data", data}};
}

// Class 2 - A has no class teacher, Class 2 - B is Priya Verma's, Class 10 - A another teacher's.
Json classes()
{
    // The blanks around this teacher's name are deliberate test data: the sheet still has to match
    // the class to the account named "Priya Verma".
    return Json::array({Json{{"id", 3}, {"class_name", "Class 2"}, {"section", "B"}, {"teacher_name", " Priya Verma "}},
                        Json{{"id", 4}, {"class_name", "Class 2"}, {"section", "A"}, {"teacher_name", ""}},
                        Json{{"id", 7}, {"class_name", "Class 10"}, {"section", "A"}, {"teacher_name", "Rohit Kulkarni"}}});
}

// The flags come in mixed types, 1 for fees and false for payroll, and the date of birth carries a
// time, so an edit has to normalise them. The id 102 is the one in the update paths openScreen()
// answers.
Json storedTeacher()
{
    return Json{{"id", 102},         {"role", "teacher"},         {"name", "Priya Verma"},
                {"email", "priya@greenfield.example"}, {"phone", "9812345670"}, {"subject", "Mathematics"},
                {"date_of_birth", "1988-06-15 00:00:00"}, {"gender", "female"}, {"qualification", "M.Sc"},
                {"can_access_fees", 1},  {"can_access_payroll", false}};
}

QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

// Makes a JSON save and a form save comparable as one flat object. In a form all values are text,
// and a file appears as its field name plus "@file" with the file name as value, for example
// profile_photo@file = face.png.
Json fieldsOf(const RecordedRequest &request)
{
    if (!request.header("content-type").startsWith("multipart/"))
        return request.json();
    Json fields = Json::object();
    for (const FormPart &part : formParts(request)) {
        if (part.isFile)
            fields[part.name.toStdString() + "@file"] = part.fileName.toStdString();
        else
            fields[part.name.toStdString()] = part.content.toStdString();
    }
    return fields;
}

// Keeps the order in which the object iterates, because bodyByRole compares the order of the keys
// as well as their names.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (const auto &[key, value] : object.items())
        keys << QString::fromStdString(key);
    return keys;
}

} // namespace

// Most tests open the real users screen, reach the sheet through its buttons and menus, and read
// the result from the body, the recorded requests or the list behind. startingValues builds a
// sheet directly instead, as it needs only the body.
class StaffFormSheetTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // The navigator's page, held weakly: the pointer turns null when the page is destroyed, so
    // none is left dangling between tests.
    QPointer<AdminUsersScreen> screen;
    // Lives as long as the test object, so the picture written once in initTestCase() is there for
    // all tests; the folder is removed with the object.
    QTemporaryDir dir;
    QString picture;

    // The users screen of an administrator of a school at country 1, state 2, city 3.
    bool openScreen(const char *role = "admin", CannedReply save = CannedReply::json(envelopeOf(Json{{"id", 900}}), 201))
    {
        // The fixture is set up here and not in init(), so replies a test adds itself must be
        // registered after openScreen().
        f.setUp();
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(envelopeOf(classes())));
        f.backend->on("GET", QStringLiteral("/api/admin/users"), CannedReply::json(envelopeOf(Json::array({storedTeacher()}))));
        // One reply serves the three ways a save can go out: POST to create, PUT to update as
        // JSON, and POST to the account's own path to update as a form.
        f.backend->on("POST", QStringLiteral("/api/admin/users"), save);
        f.backend->on("PUT", QStringLiteral("/api/admin/users/102"), save);
        f.backend->on("POST", QStringLiteral("/api/admin/users/102"), save);
        Json user = backendUser(role);
        // These ids are what the sheet falls back on when an account has no readable country,
        // state or city: 1, 2 and 3 in startingValues.
        user["school"] = Json{{"country_id", 1}, {"state_id", 2}, {"city_id", 3}};
        f.auth = f.signedIn(nullptr, false, user);
        // The page factory takes the plain pointer; f.auth stays the owner and has to outlive the
        // screen, which is given a reference.
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/admin-users"), [auth] { return new AdminUsersScreen(*auth, QStringLiteral("teacher"), false); }))
            return false;
        screen = qobject_cast<AdminUsersScreen *>(f.navigator->currentPage());
        return QTest::qWaitFor([this] { return screen->page()->state() == LoadingPage::State::content; }, 10000);
    }

    StaffFormSheet *form() const { return f.find<StaffFormSheet>(QStringLiteral("staffFormSheet")); }

    // Waits for the classes as well as the sheet, since the class picker and the class preset
    // depend on them. Null after ten seconds without both.
    StaffFormSheet *openCreate()
    {
        f.find<QPushButton>(QStringLiteral("adminUsersAddButton"))->click();
        if (!QTest::qWaitFor([this] { return form() != nullptr && form()->classesLoaded(); }, 10000))
            return nullptr;
        return form();
    }

    // Takes the way of a user: a click on the first card opens its menu, and the menu's edit
    // action opens the sheet. Like openCreate(), it returns only once the classes are loaded.
    StaffFormSheet *openEdit()
    {
        ActionCardView *list = screen->list();
        if (!clickOnCard(list, 0))
            return nullptr;
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return nullptr;
        QAction *edit = menu->findChild<QAction *>(QStringLiteral("userActionEdit"));
        // The menu is a popup and holds the mouse while it is open, so it is closed before the
        // action brings up the sheet.
        menu->close();
        edit->trigger();
        if (!QTest::qWaitFor([this] { return form() != nullptr && form()->classesLoaded(); }, 10000))
            return nullptr;
        return form();
    }

    // Looks the role up by the item's data, such as "driver", so the wording shown in the box can
    // change without touching the tests.
    void setRole(const QString &role)
    {
        auto *box = form()->findChild<QComboBox *>(QStringLiteral("staffRoleField"));
        const int index = box->findData(role);
        QVERIFY2(index >= 0, qPrintable(role));
        box->setCurrentIndex(index);
    }

    // Insists that the field is visible, so a test cannot fill in something the chosen role does
    // not offer. The role therefore has to be set before its fields are typed.
    void type(const QString &name, const QString &text)
    {
        auto *field = form()->findChild<QLineEdit *>(name);
        QVERIFY2(field, qPrintable(name));
        QVERIFY2(field->isVisible(), qPrintable(name));
        typeInto(field, text);
    }

    // Goes through the calendar button with the answer prepared beforehand, and returns once the
    // field shows the day.
    void pickDate(const QString &day)
    {
        Dialogs::preload(Dialogs::Answer::text(day));
        form()->findChild<QToolButton *>(QStringLiteral("staffDobButton"))->click();
        QTRY_COMPARE(form()->findChild<QLineEdit *>(QStringLiteral("staffDobField"))->text(), day);
    }

    // Both numbers are positions in the picker, not class ids: chooseClass(0, 0) picks the first
    // section of the first level, Class 2 - A, whose id is 4. The section button exists only after
    // a level is clicked, hence the wait between the two.
    void chooseClass(int level, int section)
    {
        form()->findChild<QPushButton *>(QStringLiteral("classSectionPickerField"))->click();
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("classPickerSheet")));
        f.find<QPushButton>(QStringLiteral("classLevel_%1").arg(level))->click();
        QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("classSection_%1").arg(section)));
        f.find<QPushButton>(QStringLiteral("classSection_%1").arg(section))->click();
        QTRY_VERIFY(!f.find<QWidget>(QStringLiteral("classPickerSheet")));
    }

    // The changed button text is the sign that the picture was taken; a save clicked earlier could
    // go out without it.
    void choosePhoto()
    {
        Dialogs::preload(Dialogs::Answer::file(picture));
        form()->findChild<QPushButton *>(QStringLiteral("staffPhotoButton"))->click();
        QTRY_COMPARE(form()->findChild<QPushButton *>(QStringLiteral("staffPhotoButton"))->text(), QStringLiteral("Profile Photo Selected"));
    }

    // The list loads of the users screen.
    QList<const RecordedRequest *> listLoads() const
    {
        QList<const RecordedRequest *> found;
        for (const RecordedRequest &r : f.backend->requests()) {
            // The exact path and method leave out the saves, which share the path or begin with
            // it, so a growing count means the list was loaded again.
            if (r.method == "GET" && r.path == QLatin1String("/api/admin/users"))
                found << &r;
        }
        return found;
    }

    // Everything that could change data: create, update and the form variant. An empty list shows
    // that a save was stopped before it reached the backend.
    QList<const RecordedRequest *> writes() const
    {
        QList<const RecordedRequest *> found;
        // The backend can be gone, since savingAndFailure destroys it to cut the connection.
        if (!f.backend)
            return found;
        for (const RecordedRequest &r : f.backend->requests()) {
            if (r.method != "GET")
                found << &r;
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        picture = dir.filePath(QStringLiteral("face.png"));
        // A real image written as PNG, so the photo button gets a file that can be opened and
        // decoded.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(picture));
    }
    void init() { Dialogs::reset(); }
    // QtTest calls this after each row, failed ones included, so an answer left unused by one row
    // cannot be taken by the next.
    void cleanup()
    {
        Dialogs::reset();
        f.tearDown();
    }

    // The date of birth is never typed: a click anywhere on the field, its calendar icon, or
    // Space in it opens the date picker.
    void dateOfBirthOpensFromAnywhereOnTheField_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a click at its left") << "left";
        QTest::newRow("a click in its middle") << "middle";
        QTest::newRow("a click on the calendar") << "icon";
        QTest::newRow("Space in it") << "space";
    }
    void dateOfBirthOpensFromAnywhereOnTheField()
    {
        QFETCH(QString, how);
        QVERIFY(openScreen());
        QVERIFY(openCreate());
        setRole(QStringLiteral("teacher"));
        auto *field = form()->findChild<QLineEdit *>(QStringLiteral("staffDobField"));
        QVERIFY(field);
        // Sheets can nest scroll areas, so each one above the field is scrolled. A mouse click
        // goes to a point, and a field outside the view would not be a fair target for it.
        for (QWidget *w = field->parentWidget(); w; w = w->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(w))
                area->ensureWidgetVisible(field);
        }
        QTRY_VERIFY2(test::notInView(field).isEmpty(), qPrintable(test::notInView(field)));
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("1990-07-15")));
        if (how == u"space") {
            field->setFocus();
            // Focus arrives through the event loop, and Space sent before that would test nothing
            // a user can do.
            QTRY_VERIFY(field->hasFocus());
            QTest::keyClick(field, Qt::Key_Space);
        } else if (how == u"icon") {
            QWidget *icon = form()->findChild<QToolButton *>(QStringLiteral("staffDobButton"));
            QTest::mouseClick(icon, Qt::LeftButton, {}, icon->rect().center());
        } else {
            // The left click lands 12 pixels in from the edge and the other at half the width, so
            // both hit the field itself and not its calendar button.
            const QPoint at(how == u"left" ? 12 : field->width() / 2, field->height() / 2);
            QTest::mouseClick(field, Qt::LeftButton, {}, at);
        }
        QTRY_COMPARE(field->text(), QStringLiteral("1990-07-15"));
    }

    // Every field is filled, shown or not; the role decides what goes out, and in what order.
    void bodyByRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("password"); // typed into the password field
        QTest::addColumn<bool>("withClass");   // a class is picked for a teacher
        QTest::addColumn<QStringList>("keys");
        // The keys common to all roles, in sending order: head comes first, then the password and
        // the teacher's own fields, then tail. A class or vehicle number closes the list. Gender
        // and address are in the body even though this test leaves them alone.
        const QStringList head = {"name", "email", "phone", "role", "gender", "address", "country_id", "state_id", "city_id"};
        const QStringList tail = {"qualification", "can_access_fees", "can_access_payroll"};
        QTest::newRow("teacher, create, with a class") << "teacher" << false << "Secret@1" << true
                                                       << head + QStringList{"password", "date_of_birth", "subject"} + tail + QStringList{"class_id"};
        QTest::newRow("teacher, create, no class") << "teacher" << false << "Secret@1" << false
                                                   << head + QStringList{"password", "date_of_birth", "subject"} + tail;
        QTest::newRow("teacher, edit, no password") << "teacher" << true << "" << true
                                                    << head + QStringList{"date_of_birth", "subject"} + tail + QStringList{"class_id"};
        QTest::newRow("driver, create") << "driver" << false << "Secret@1" << false
                                        << head + QStringList{"password"} + tail + QStringList{"vehicle_number"};
        // The blanks around the new password are trimmed before it is sent, so the body holds
        // "New@1".
        QTest::newRow("driver, edit, new password") << "driver" << true << " New@1 " << false
                                                    << head + QStringList{"password"} + tail + QStringList{"vehicle_number"};
        QTest::newRow("accountant, create") << "accountant" << false << "Secret@1" << false << head + QStringList{"password"} + tail;
        // A password of blanks only counts as none: on an edit the key is left out, and the stored
        // password is not replaced by an empty one.
        QTest::newRow("accountant, edit") << "accountant" << true << "   " << false << head + tail;
        QTest::newRow("admin, create") << "admin" << false << "Secret@1" << false << head + QStringList{"password"} + tail;
        QTest::newRow("admin, edit") << "admin" << true << "" << false << head + tail;
    }

    void bodyByRole()
    {
        QFETCH(QString, role);
        QFETCH(bool, edit);
        QFETCH(QString, password);
        QFETCH(bool, withClass);
        QFETCH(QStringList, keys);
        QVERIFY(openScreen());
        QVERIFY(edit ? openEdit() : openCreate());
        // Filled as a teacher first, so the teacher's fields hold values whatever the role.
        setRole(QStringLiteral("teacher"));
        type(QStringLiteral("staffNameField"), QStringLiteral(" Kavya Iyer "));
        type(QStringLiteral("staffSubjectField"), QStringLiteral("Maths, Science"));
        pickDate(QStringLiteral("1991-02-03"));
        if (withClass)
            chooseClass(0, 0); // Class 2 - A
        // type() accepts visible fields only, so the vehicle number is typed under the role that
        // shows it. The class, subject and date chosen as a teacher stay behind in the sheet.
        setRole(QStringLiteral("driver"));
        type(QStringLiteral("staffVehicleField"), QStringLiteral(" MH12 AB 1234 "));
        type(QStringLiteral("staffQualificationField"), QStringLiteral("B.Ed"));
        setRole(role);
        // Set directly rather than through type(), so that empty and blank values go in as they
        // are, after the last change of role.
        form()->findChild<QLineEdit *>(QStringLiteral("staffPasswordField"))->setText(password);

        const Json body = form()->body();
        // Compares names and order together; a teacher's leftovers in a driver's body, or a
        // vehicle number in a teacher's, would fail here.
        QCOMPARE(keysOf(body), keys);
        QCOMPARE(json::text(body["name"]), QStringLiteral("Kavya Iyer"));
        QCOMPARE(json::text(body["role"]), role);
        QCOMPARE(json::text(body["qualification"]), QStringLiteral("B.Ed"));
        if (body.contains("password"))
            QCOMPARE(json::text(body["password"]), password.trimmed());
        if (body.contains("date_of_birth"))
            QCOMPARE(json::text(body["date_of_birth"]), QStringLiteral("1991-02-03"));
        // The id of Class 2 - A as a number. Text "4" would not compare equal.
        if (body.contains("class_id"))
            QCOMPARE(body["class_id"], Json(4));
        if (body.contains("vehicle_number"))
            QCOMPARE(json::text(body["vehicle_number"]), QStringLiteral("MH12 AB 1234"));
    }

    // What an edit starts from, read back through the body it would send.
    void startingValues_data()
    {
        QTest::addColumn<QString>("row");      // the stored account, JSON
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // the body's value as JSON; "absent" when not sent
        QTest::newRow("fees as the text 1") << R"({"can_access_fees":"1"})" << "can_access_fees" << "true";
        QTest::newRow("fees as the number 1") << R"({"can_access_fees":1})" << "can_access_fees" << "true";
        // Text counts as yes only for "1" here: the word "true" as text reads as no, while the
        // JSON value true is accepted in the next row.
        QTest::newRow("fees as the text true") << R"({"can_access_fees":"true"})" << "can_access_fees" << "false";
        QTest::newRow("payroll under the other spelling") << R"({"canAccessPayroll":true})" << "can_access_payroll" << "true";
        QTest::newRow("payroll as the number 0") << R"({"can_access_payroll":0})" << "can_access_payroll" << "false";
        // Trimmed and put in lower case before it is matched, so "MALE " becomes "male".
        QTest::newRow("gender in capitals with a blank") << R"({"gender":"MALE "})" << "gender" << R"("male")";
        // A value that is not one of the known genders starts as no choice and is sent as null,
        // not passed through.
        QTest::newRow("a one-letter gender") << R"({"gender":"F"})" << "gender" << "null";
        QTest::newRow("a date of birth with a time") << R"({"date_of_birth":"1988-06-15 00:00:00"})" << "date_of_birth" << R"("1988-06-15")";
        // The time is cut off at a blank only. "1988-06-15 00:00:00" gives the day alone, while
        // this form with a T has no blank and stays whole.
        QTest::newRow("a date of birth without a blank") << R"({"date_of_birth":"1988-06-15T00:00:00"})" << "date_of_birth"
                                                         << R"("1988-06-15T00:00:00")";
        QTest::newRow("no country: the school's") << R"({"state_id":"8"})" << "country_id" << "1";
        // Text holding a number is converted, so "8" goes out as the number 8.
        QTest::newRow("a state as text") << R"({"state_id":"8"})" << "state_id" << "8";
        QTest::newRow("an unreadable city: the school's") << R"({"city_id":"none"})" << "city_id" << "3";
        QTest::newRow("the class of its class teacher") << R"({"name":"Priya Verma"})" << "class_id" << "3";
        // Class 2 - A has an empty teacher name as well. Two empty names must not count as a
        // match, or an account without a name would be given class 4.
        QTest::newRow("no name: no class") << R"({"name":""})" << "class_id" << "absent";
    }

    void startingValues()
    {
        QFETCH(QString, row);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QVERIFY(openScreen());
        Json stored = *parseJson(row.toUtf8());
        stored["role"] = "teacher";
        stored["id"] = 102;
        // Only filled in when the row has no name of its own, so the empty name of the last row
        // survives. Kavya Iyer teaches none of the classes, which keeps class_id out of the other
        // rows.
        if (!stored.contains("name"))
            stored["name"] = "Kavya Iyer";
        // Built without being opened, so nothing loads the classes; the test hands them over
        // through setClasses() before it reads the body.
        StaffFormSheet sheet(screen, f.auth.get(), nullptr, QStringLiteral("token"), stored, screen->roles(), QStringLiteral("teacher"));
        const Json list = classes();
        sheet.setClasses(std::vector<Json>(list.begin(), list.end()));
        const Json body = sheet.body();
        const Json *value = json::find(body, key.toStdString());
        // The value is compared as JSON text, which keeps types apart: the number 8 prints as 8,
        // the text as "8" with its quotes.
        QCOMPARE(value ? QString::fromStdString(value->dump()) : QStringLiteral("absent"), expected);
    }

    // Create and edit, as JSON and as forms; each save selects the saved role and reloads.
    void saves_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("steps"); // "photo", "removePhoto"
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("present");   // key=value pairs sent, ";"-separated
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<QString>("toast");
        QTest::newRow("JSON create") << false << "driver" << QStringList{} << "POST /api/admin/users"
                                     << "name=Mohan Das;vehicle_number=MH12 AB 1234;can_access_fees=false;country_id=1"
                                     << QStringList{"date_of_birth", "class_id"} << "Driver account created successfully";
        // Shows what an untouched edit carries over: fees stored as 1 go out as true, the date
        // loses its time, and class 3 stays chosen although the name is changed to Mohan Das.
        QTest::newRow("JSON update") << true << "teacher" << QStringList{} << "PUT /api/admin/users/102"
                                     << "name=Mohan Das;can_access_fees=true;date_of_birth=1988-06-15;class_id=3"
                                     << QStringList{"password", "vehicle_number"} << "Teacher account updated successfully";
        // A photo turns the save into a form. Flags are then written as 0 and 1, an empty email is
        // sent as empty text, and a gender not chosen is left out where JSON would send null.
        QTest::newRow("multipart create") << false << "driver" << QStringList{"photo"} << "POST /api/admin/users"
                                          << "profile_photo@file=face.png;can_access_fees=0;can_access_payroll=0;email="
                                          << QStringList{"gender", "_method"} << "Driver account created successfully";
        // An update with a file goes out as POST with _method=PUT among the fields, not as a PUT
        // request.
        QTest::newRow("multipart update") << true << "teacher" << QStringList{"photo"} << "POST /api/admin/users/102"
                                          << "_method=PUT;profile_photo@file=face.png;can_access_fees=1;can_access_payroll=0"
                                          << QStringList{"password"} << "Teacher account updated successfully";
        // Removing the photo brings the save back to JSON, which the null gender shows: a form
        // would not have the field.
        QTest::newRow("a photo chosen and removed goes as JSON") << false << "driver" << QStringList{"photo", "removePhoto"}
                                                                 << "POST /api/admin/users" << "gender=null"
                                                                 << QStringList{"profile_photo@file"} << "Driver account created successfully";
    }

    void saves()
    {
        QFETCH(bool, edit);
        QFETCH(QString, role);
        QFETCH(QStringList, steps);
        QFETCH(QString, call);
        QFETCH(QString, present);
        QFETCH(QStringList, absent);
        QFETCH(QString, toast);
        QVERIFY(openScreen());
        QVERIFY(edit ? openEdit() : openCreate());
        setRole(role);
        type(QStringLiteral("staffNameField"), QStringLiteral("Mohan Das"));
        // A new account needs both; the stored one already has its phone, and its password must
        // stay out of the update.
        if (!edit) {
            type(QStringLiteral("staffPhoneField"), QStringLiteral("9811122244"));
            type(QStringLiteral("staffPasswordField"), QStringLiteral("Drive@1"));
        }
        if (role == QLatin1String("driver"))
            type(QStringLiteral("staffVehicleField"), QStringLiteral("MH12 AB 1234"));
        for (const QString &step : steps) {
            if (step == QLatin1String("photo"))
                choosePhoto();
            else
                form()->findChild<QToolButton *>(QStringLiteral("staffPhotoRemove"))->click();
        }
        // Taken before the click, so the later comparison sees the reload caused by this save and
        // not the one from opening the screen.
        const int loads = listLoads().size();
        form()->findChild<QPushButton *>(QStringLiteral("staffSaveButton"))->click();
        QTRY_VERIFY(!form());
        QTRY_VERIFY(listLoads().size() > loads);
        // The screen opened on teachers. After a driver is saved the chosen role, the query of the
        // reload and the checked chip all have to say driver.
        QCOMPARE(screen->selectedRole(), role);
        QCOMPARE(listLoads().last()->query.queryItemValue(QStringLiteral("role")), role);
        QVERIFY(f.find<QPushButton>(QStringLiteral("roleChip_") + role)->isChecked());
        QCOMPARE(toastText(), toast);
        QCOMPARE(writes().size(), 1);
        const RecordedRequest *sent = writes().first();
        QCOMPARE(QString::fromLatin1(sent->method) + QLatin1Char(' ') + sent->path, call);
        const Json fields = fieldsOf(*sent);
        for (const QString &pair : present.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const std::string key = pair.section(QLatin1Char('='), 0, 0).toStdString();
            QVERIFY2(fields.contains(key), key.c_str());
            const Json &value = fields[key];
            // Text is shown bare and everything else as JSON, so the table can write false or null
            // without quotes.
            const QString shown = value.is_string() ? json::text(value) : QString::fromStdString(value.dump());
            // Takes all that follows the first "=", so "email=" expects an empty value.
            QCOMPARE(shown, pair.section(QLatin1Char('='), 1));
        }
        for (const QString &key : absent)
            QVERIFY2(!fields.contains(key.toStdString()), qPrintable(key));
    }

    // Scrolled down the teachers, the administrator adds a teacher: the list comes back from its
    // top; an edit leaves the list where the administrator was.
    void theListAfterASave_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::newRow("a new account shows the top") << true;
        QTest::newRow("an edit keeps the place") << false;
    }
    void theListAfterASave()
    {
        QFETCH(bool, adding);
        QVERIFY(openScreen());
        // A longer list, as the Refresh button brings it.
        Json rows = Json::array();
        for (int i = 1; i <= 30; ++i) {
            Json row = storedTeacher();
            // The names run from Teacher 101 to Teacher 130, but the rows share the id 102, so an
            // edit of whichever card is in view is answered by the update path already registered.
            row["name"] = "Teacher " + std::to_string(100 + i);
            rows.push_back(row);
        }
        f.backend->on("GET", QStringLiteral("/api/admin/users"), CannedReply::json(envelopeOf(rows)));
        click(f.find<QPushButton>(QStringLiteral("adminUsersRefresh")));
        ActionCardView *list = screen->list();
        QTRY_COMPARE(list->model()->rowCount(), 30);
        // The place reached, kept to compare with after the save. It tests as false when the list
        // could not be scrolled, with the reason in failure.
        const ListPlace scrolled = scrollDown(list);
        QVERIFY2(scrolled, qPrintable(scrolled.failure));
        if (adding) {
            QVERIFY(openCreate());
            type(QStringLiteral("staffNameField"), QStringLiteral("Mohan Das"));
            type(QStringLiteral("staffPhoneField"), QStringLiteral("9811122244"));
            type(QStringLiteral("staffPasswordField"), QStringLiteral("Teach@1"));
            // The sheet starts on the screen's role, teacher, and a teacher cannot be saved
            // without a date of birth.
            pickDate(QStringLiteral("1990-01-02"));
        } else {
            // The menu of a card the administrator sees, down the list.
            const int shown = list->indexAt(list->viewport()->rect().center()).row();
            // No card at that point gives row -1, and row 0 would mean the list had not moved.
            // Either way the test could not show that the place is kept.
            QVERIFY(shown > 0);
            QVERIFY(clickOnCard(list, shown));
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QAction *edit = menu->findChild<QAction *>(QStringLiteral("userActionEdit"));
            QVERIFY(edit);
            menu->close();
            edit->trigger();
            QTRY_VERIFY(form() && form()->classesLoaded());
        }
        const int loads = listLoads().size();
        form()->findChild<QPushButton *>(QStringLiteral("staffSaveButton"))->click();
        QTRY_VERIFY(!form());
        QTRY_VERIFY(listLoads().size() > loads);
        QTRY_COMPARE(toastText(), adding ? QStringLiteral("Teacher account created successfully") : QStringLiteral("Teacher account updated successfully"));
        QTRY_VERIFY(!screen->page()->isLoading());
        // On a loaded machine the cards come in batches; the place is given back once they reach it.
        QTRY_VERIFY_WITH_TIMEOUT(!list->isLayingOut(), 60000);
        // Lets pending events run out before the position is read, since scrolling can still be
        // under way when the layout is done.
        QVERIFY(drainEvents());
        // Both helpers return an empty text when the list stands where it should, otherwise a
        // description that becomes the failure message.
        const QString wrong = adding ? notAtTop(list) : placeNotKept(list, scrolled);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void checksOfEachRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QStringList>("messages"); // field=message of every message shown
        QTest::newRow("teacher") << "teacher" << ""
                                 << QStringList{"staffNameField=Name is required", "staffPhoneField=Phone is required",
                                                "staffPasswordField=Password is required", "staffDobField=Date of birth is required"};
        // Nine digits get another message than an empty field, so both phone checks are covered.
        // The vehicle number is asked of the driver, the date of birth of the teacher.
        QTest::newRow("driver, nine digits") << "driver" << "981234567"
                                             << QStringList{"staffNameField=Name is required", "staffPhoneField=Enter 10 digit mobile number",
                                                            "staffPasswordField=Password is required",
                                                            "staffVehicleField=Vehicle number is required"};
        // A role with no field of its own: with a full phone number, only the name and the
        // password are left to complain about.
        QTest::newRow("librarian") << "librarian" << "9812345670"
                                   << QStringList{"staffNameField=Name is required", "staffPasswordField=Password is required"};
    }

    void checksOfEachRole()
    {
        QFETCH(QString, role);
        QFETCH(QString, phone);
        QFETCH(QStringList, messages);
        QVERIFY(openScreen());
        QVERIFY(openCreate());
        setRole(role);
        if (!phone.isEmpty())
            type(QStringLiteral("staffPhoneField"), phone);
        form()->findChild<QPushButton *>(QStringLiteral("staffSaveButton"))->click();
        QStringList shown;
        for (QLabel *label : form()->findChildren<QLabel *>()) {
            // An error label is named after its field with "Error" added. Cutting those five
            // letters turns staffNameFieldError into staffNameField, the form used in the table.
            if (label->objectName().endsWith(QLatin1String("Error")) && label->isVisible())
                shown << label->objectName().chopped(5) + QLatin1Char('=') + label->text();
        }
        // Both lists are sorted, so the order of the labels in the sheet does not matter, but an
        // extra or missing message does.
        shown.sort();
        messages.sort();
        QCOMPARE(shown, messages);
        // A request wrongly sent would arrive a moment later, so the backend is left to settle
        // before the record is found empty.
        QVERIFY(f.backend->settle());
        QVERIFY(writes().isEmpty());
        QVERIFY(form());
    }

    void phoneTakesTenDigitsOnly()
    {
        QVERIFY(openScreen());
        QVERIFY(openCreate());
        type(QStringLiteral("staffPhoneField"), QStringLiteral("98 12-345a67890"));
        // Everything but digits is dropped first, leaving 981234567890, and then the first ten are
        // kept: 9812345678. If the limit counted the blank, the dash and the letter, fewer digits
        // would remain.
        QCOMPARE(form()->findChild<QLineEdit *>(QStringLiteral("staffPhoneField"))->text(), QStringLiteral("9812345678"));
    }

    // Only classes without a class teacher, or with this one, are offered; a new account has
    // none chosen.
    void classesOffered()
    {
        QVERIFY(openScreen());
        QVERIFY(openEdit());
        // Nobody chose this class: it is found by comparing the account's name with the teacher
        // names of the classes.
        QCOMPARE(form()->classId(), std::optional<qint64>(3));
        QStringList ids;
        for (const Json &c : form()->offeredClasses())
            ids << json::text(json::find(c, "id"));
        // Class 3 is this teacher's own and class 4 is free. Class 7 belongs to Rohit Kulkarni and
        // is left out.
        QCOMPARE(ids, (QStringList{"3", "4"}));
        form()->handle().close();
        QTRY_VERIFY(!form());
        QVERIFY(openCreate());
        QVERIFY(!form()->classId());
        QVERIFY(form()->findChild<ClassSectionPicker *>(QStringLiteral("staffClassPicker"))->showsPlaceholder());
    }

    // The save button is off while the save runs; a refusal or a lost connection shows its text
    // and keeps the sheet and its values.
    void savingAndFailure_data()
    {
        QTest::addColumn<bool>("connectionLost");
        QTest::addColumn<QString>("toast"); // empty: any text
        QTest::newRow("a refusal") << false << "The email has already been taken.";
        QTest::newRow("a lost connection") << true << "";
    }

    void savingAndFailure()
    {
        QFETCH(bool, connectionLost);
        QFETCH(QString, toast);
        CannedReply refusal = CannedReply::json(Json{{"success", false}, {"message", "The email has already been taken."}}, 422);
        // The refusal waits until it is released, which leaves time to see the button disabled and
        // the sheet saving.
        refusal.held = true;
        QVERIFY(openScreen("admin", refusal));
        QVERIFY(openCreate());
        // An accountant needs neither date of birth nor vehicle number, so three fields are enough
        // to pass the sheet's own checks and reach the backend.
        setRole(QStringLiteral("accountant"));
        type(QStringLiteral("staffNameField"), QStringLiteral("Asha"));
        type(QStringLiteral("staffPhoneField"), QStringLiteral("9811122244"));
        type(QStringLiteral("staffPasswordField"), QStringLiteral("x"));
        auto *save = form()->findChild<QPushButton *>(QStringLiteral("staffSaveButton"));
        save->click();
        QTRY_COMPARE(writes().size(), 1);
        QVERIFY(!save->isEnabled());
        QVERIFY(form()->isSaving());
        // Destroying the backend while the reply is still held ends the request without an answer.
        if (connectionLost)
            f.backend.reset();
        else
            QCOMPARE(f.backend->releaseHeld(), 1);
        // Longer than the usual five seconds of QTRY_VERIFY, because a broken connection may take
        // more time to be reported than a refusal.
        QTRY_VERIFY_WITH_TIMEOUT(save->isEnabled(), 15000);
        if (toast.isEmpty())
            QVERIFY(!toastText().isEmpty());
        else
            QCOMPARE(toastText(), toast);
        QVERIFY(form());
        QCOMPARE(form()->findChild<QLineEdit *>(QStringLiteral("staffNameField"))->text(), QStringLiteral("Asha"));
        // The list moves to the saved role only on success. After a failure it stays with the
        // teachers, though the sheet says accountant.
        QCOMPARE(screen->selectedRole(), QStringLiteral("teacher"));
    }

    // "Select Subjects": the spinner while loading, the list, and "Apply" writing the names.
    void subjectDialog()
    {
        QVERIFY(openScreen());
        // Two subjects share the name Mathematics under ids 1 and 3. The dialog works with names,
        // so they have to behave as one choice.
        CannedReply subjects = CannedReply::json(envelopeOf(Json::array({Json{{"id", 1}, {"name", "Mathematics"}},
                                                                         Json{{"id", 2}, {"name", "Science"}},
                                                                         Json{{"id", 3}, {"name", "Mathematics"}}})));
        // Without holding the reply the spinner could be gone before the test looks for it.
        subjects.held = true;
        f.backend->on("GET", QStringLiteral("/api/subjects"), subjects);
        QVERIFY(openEdit());
        form()->findChild<QPushButton *>(QStringLiteral("staffSelectSubjectsButton"))->click();
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("subjectDialogSpinner")));
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/subjects")), 1);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY(f.find<SubjectMultiSelectContent>(QStringLiteral("subjectMultiSelect")));
        QVERIFY(!f.find<QWidget>(QStringLiteral("subjectDialogSpinner")));
        auto *content = f.find<SubjectMultiSelectContent>(QStringLiteral("subjectMultiSelect"));
        // The stored account's subject is ticked from the start, and the name is listed once
        // although two rows carry it.
        QCOMPARE(content->selectedNames(), QStringList{"Mathematics"});
        // Both rows of one name are ticked together.
        QVERIFY(content->findChild<QCheckBox *>(QStringLiteral("subjectMultiSelectRow2"))->isChecked());
        // Rows are counted from 0, so this is Science; applying it adds to Mathematics and gives
        // "Mathematics, Science".
        content->findChild<QCheckBox *>(QStringLiteral("subjectMultiSelectRow1"))->click();
        content->findChild<QPushButton *>(QStringLiteral("subjectMultiSelectApply"))->click();
        QTRY_VERIFY(!f.find<QWidget>(QStringLiteral("subjectDialog")));
        QCOMPARE(form()->findChild<QLineEdit *>(QStringLiteral("staffSubjectField"))->text(), QStringLiteral("Mathematics, Science"));

        // Closed another way, the field stays.
        form()->findChild<QPushButton *>(QStringLiteral("staffSelectSubjectsButton"))->click();
        // The subjects are asked for again at each opening, and the second reply is held like the
        // first, so it has to be released too.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/subjects")), 2);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY(f.find<SubjectMultiSelectContent>(QStringLiteral("subjectMultiSelect")));
        f.find<SubjectMultiSelectContent>(QStringLiteral("subjectMultiSelect"))
            ->findChild<QCheckBox *>(QStringLiteral("subjectMultiSelectRow1"))
            ->click();
        // Science was just unticked. Leaving by the close button must drop that change, so the
        // field still names both subjects.
        f.find<QToolButton>(QStringLiteral("subjectDialogClose"))->click();
        QTRY_VERIFY(!f.find<QWidget>(QStringLiteral("subjectDialog")));
        QCOMPARE(form()->findChild<QLineEdit *>(QStringLiteral("staffSubjectField"))->text(), QStringLiteral("Mathematics, Science"));
    }

    void subjectDialogWithoutSubjects_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::newRow("an empty list") << 200 << R"({"success":true,"data":[]})";
        QTest::newRow("a failure") << 500 << R"({"success":false,"message":"Server error"})";
        // A success without any data has to be read as an empty list, not as a reason to keep
        // waiting.
        QTest::newRow("no list at all") << 200 << R"({"success":true})";
    }

    void subjectDialogWithoutSubjects()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QVERIFY(openScreen());
        f.backend->on("GET", QStringLiteral("/api/subjects"), CannedReply::json(*parseJson(body.toUtf8()), status));
        QVERIFY(openEdit());
        form()->findChild<QPushButton *>(QStringLiteral("staffSelectSubjectsButton"))->click();
        QTRY_VERIFY(f.find<QLabel>(QStringLiteral("subjectDialogEmpty")));
        // All three cases end in the same hint. The server's own text, "Server error", does not
        // appear in it, and the user can still type the subjects by hand.
        QCOMPARE(f.find<QLabel>(QStringLiteral("subjectDialogEmpty"))->text(), QStringLiteral("No subjects found. Please enter manually."));
        QVERIFY(!f.find<QWidget>(QStringLiteral("subjectMultiSelect")));
    }
};

QTEST_MAIN(StaffFormSheetTest)
#include "test_staff_form_sheet.moc"
