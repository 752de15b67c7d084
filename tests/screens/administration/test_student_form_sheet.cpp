// The student form over the users and students screen, against a loopback backend, driven as
// an administrator would: what each admission and edit path sends, where the list stands after
// a save, the checks and starting values of the form, the date picker, the document dialogs, and
// a screen closed mid-save.
#include "screens/administration/admin_users_screen.h"
#include "screens/administration/class_section_picker.h"
#include "widgets/student_form.h"
#include "screens/screen_fixture.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "support/card_clicks.h"
#include "support/list_place.h"
#include "support/multipart_reader.h"
#include "support/settle.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"
#include "widgets/record_list_model.h"
#include "widgets/action_card_view.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// Wraps a payload the way the successful replies in this suite look. Failure replies are written
// out by hand, with success false and a message, so that the text shown to the administrator can
// be checked.
Json envelopeOf(const Json &data)
{
    return Json{{"success", true}, {"data", data}};
}

// Reply for the class picker. The two "Class 2" rows arrive as B then A, and the numbers matter:
// chooseClass(0, 0) must end at id 4, so level 0 has to be Class 2 and section 0 has to be A, not
// the row that came first.
Json classes()
{
    return Json::array({Json{{"id", 3}, {"class_name", "Class 2"}, {"section", "B"}},
                        Json{{"id", 4}, {"class_name", "Class 2"}, {"section", "A"}},
                        Json{{"id", 7}, {"class_name", "Class 10"}, {"section", "A"}}});
}

// The student an edit starts from.
Json storedStudent()
{
    // The values are picked to strain the edit form. class_id is text while the class rows carry
    // numbers, the date has a time part, several choices are missing from the loaded lists, and
    // custom_attributes holds a transport_route that the custom field reply does not define. Id 5
    // is the one the update routes in openScreen answer for.
    return Json{{"id", 5},
                {"name", "Ira Chatterjee"},
                {"class_id", "3"},
                {"class_name", "Class 2"},
                {"roll_no", "9"},
                {"date_of_birth", "2016-03-07 00:00:00"},
                {"gender", "Transgender"},
                {"national_id_validation_status", "Lost"},
                {"social_category", "NT-B"},
                {"aadhaar_number", "1234 5678 9012"},
                {"guardian_type", "guardian"},
                {"father_name", "Sourav Chatterjee"},
                {"custom_attributes", Json{{"house", "Tagore"}, {"blood_group", "B+"}, {"transport_route", "R4"}}}};
}

QString toastText()
{
    // With no toast on screen, or one without the message label, the result is an empty string, so
    // a comparison fails with readable texts instead of a null pointer.
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

// The fields of a request: its JSON body, or the text fields of its form (with the file
// parts' names under "<name>@file").
Json fieldsOf(const RecordedRequest &request)
{
    // Saves go out as JSON unless a file is attached. Reading both kinds into one object lets a
    // single table of expected fields serve either.
    if (!request.header("content-type").startsWith("multipart/"))
        return request.json();
    // The "@file" suffix keeps a file part apart from a text field of the same name, and gives
    // tables something to name, as in profile_photo@file=photo.png. If a name came twice, the
    // later part would replace the earlier one.
    Json fields = Json::object();
    for (const FormPart &part : formParts(request)) {
        if (part.isFile)
            fields[part.name.toStdString() + "@file"] = part.fileName.toStdString();
        else
            fields[part.name.toStdString()] = part.content.toStdString();
    }
    return fields;
}

} // namespace

// One object runs the whole suite, so its members carry over between tests unless init() and
// cleanup() restore them. A test that wants another student changes studentRow before
// openScreen(), which copies the row into the canned reply; later changes to the member do not
// reach the backend.
class StudentFormSheetTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Turns null when the screen is destroyed, which closedWhileSaving() waits for. A plain
    // pointer could not show that.
    QPointer<AdminUsersScreen> screen;
    QTemporaryDir dir;
    // Path of the image written once in initTestCase() and handed to the file dialogs as their
    // answer.
    QString picture;
    Json studentRow; // the student the list holds

    // Sets the replies first and opens the screen after, then waits for its content. loadsFail
    // makes only the class load fail; created is the data returned by both admission routes, so a
    // test can leave out the student id. False means the screen did not open or had no content
    // within ten seconds.
    bool openScreen(bool loadsFail = false, Json created = Json{{"student_id", 900}})
    {
        f.setUp();
        // Empty on purpose: the classes offered by the picker come from /api/meta/classes below.
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(envelopeOf(Json::array())));
        f.backend->on("GET", QStringLiteral("/api/meta/students"), CannedReply::json(envelopeOf(Json::array({studentRow}))));
        if (loadsFail)
            f.backend->on("GET", QStringLiteral("/api/meta/classes"), CannedReply::json(Json{{"success", false}, {"message", "Classes are offline"}}, 503));
        else
            f.backend->on("GET", QStringLiteral("/api/meta/classes"), CannedReply::json(envelopeOf(classes())));
        // Four rows for two usable parents: a repeated id 101, an id of 0, and an id sent as text
        // with no phone. parentChoices() checks what is left of them.
        f.backend->on("GET", QStringLiteral("/api/admin/users"),
                      CannedReply::json(envelopeOf(Json::array({Json{{"id", 101}, {"name", "Rajesh Sharma"}, {"phone", "9876543210"}},
                                                                Json{{"id", 101}, {"name", "Duplicate"}},
                                                                Json{{"id", 0}, {"name", "No id"}},
                                                                Json{{"id", "102"}, {"name", "Farah"}}}))));
        // The two fields differ in how they say they are required, a boolean for blood_group and
        // the text "1" for house; checks() relies on that difference.
        f.backend->on("GET", QStringLiteral("/api/school/custom-fields"),
                      CannedReply::json(envelopeOf(Json::array({Json{{"field_key", "blood_group"}, {"label", "Blood Group"}, {"is_required", true}},
                                                                Json{{"field_key", "house"}, {"label", "House"}, {"is_required", "1"}}}))));
        // "NT-B", the stored student's category, is not in this list, so the edit test can see
        // whether an unlisted value survives.
        f.backend->on("GET", QStringLiteral("/api/school/social-categories"), CannedReply::json(envelopeOf(Json::array({"General", "OBC"}))));
        // Both admission routes give the same reply. Its student_id, 900 by default, is what leads
        // a following document to /api/students/900/documents.
        f.backend->on("POST", QStringLiteral("/api/admin/parents"), CannedReply::json(envelopeOf(created), 201));
        f.backend->on("POST", QStringLiteral("/api/admin/students"), CannedReply::json(envelopeOf(created), 201));
        f.backend->on("PUT", QStringLiteral("/api/admin/students/5"), CannedReply::json(envelopeOf(Json::object())));
        // An edit without a photo uses the PUT route above. With a photo it is sent as a POST form
        // carrying _method=PUT, so the same path needs a second reply.
        f.backend->on("POST", QStringLiteral("/api/admin/students/5"), CannedReply::json(envelopeOf(Json::object())));
        f.backend->on("POST", QStringLiteral("/api/students/900/documents"), CannedReply::json(envelopeOf(Json{{"id", 1}}), 201));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        // f.auth keeps ownership; the lambda that builds the screen only borrows the pointer.
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/admin-students"), [auth] { return new AdminUsersScreen(*auth, QStringLiteral("student"), true); }))
            return false;
        screen = qobject_cast<AdminUsersScreen *>(f.navigator->currentPage());
        return QTest::qWaitFor([this] { return screen->page()->state() == LoadingPage::State::content; }, 10000);
    }

    // Looks the sheet up anew on each call and gives null once it has closed. Tests use !form() as
    // the sign that a save has finished, so a result should not be kept across a save.
    StudentForm *form() const { return f.find<StudentForm>(QStringLiteral("studentFormSheet")); }

    // The sheet need not exist when click() returns, so this waits for it. Null after ten seconds
    // lets the caller's QVERIFY report the failure.
    StudentForm *openCreate()
    {
        f.find<QPushButton>(QStringLiteral("adminUsersAddButton"))->click();
        if (!QTest::qWaitFor([this] { return form() != nullptr; }, 10000))
            return nullptr;
        return form();
    }

    // Goes through the card's popup menu, as a user would, and always takes the first card. Null
    // means that the click, the menu or the sheet did not come about.
    StudentForm *openEdit()
    {
        ActionCardView *list = screen->list();
        if (!clickOnCard(list, 0))
            return nullptr;
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return nullptr;
        // The action is fetched while the menu is open but triggered after the menu has closed, so
        // that no popup is in the way when the sheet appears.
        QAction *edit = menu->findChild<QAction *>(QStringLiteral("userActionEdit"));
        menu->close();
        edit->trigger();
        if (!QTest::qWaitFor([this] { return form() != nullptr; }, 10000))
            return nullptr;
        return form();
    }

    // level and section are positions in the picker, not class ids: with classes(), (0, 0) is
    // Class 2 A, id 4. Helpers that use the QtTest check macros return void because those macros
    // leave the function with a bare return.
    void chooseClass(int level, int section)
    {
        form()->findChild<QPushButton *>(QStringLiteral("classSectionPickerField"))->click();
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("classPickerSheet")));
        f.find<QPushButton>(QStringLiteral("classLevel_%1").arg(level))->click();
        // The section buttons are waited for because they depend on the level just clicked.
        QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("classSection_%1").arg(section)));
        f.find<QPushButton>(QStringLiteral("classSection_%1").arg(section))->click();
        // Waits until the picker is gone, so that the next step acts on the form alone.
        QTRY_VERIFY(!f.find<QWidget>(QStringLiteral("classPickerSheet")));
    }

    // Finds a line edit by object name and puts the name in the failure message, since many steps
    // share this helper. The text takes the place of what was there: an edit typing AB- over the
    // stored B+ must send AB-.
    void type(const QString &name, const QString &text)
    {
        auto *field = form()->findChild<QLineEdit *>(name);
        QVERIFY2(field, qPrintable(name));
        typeInto(field, text);
    }

    // A complete admission with a new parent.
    void fillNewStudent()
    {
        // Chooses level 0, section 0, which the wire table expects as class_id=4.
        chooseClass(0, 0);
        // The outer spaces are deliberate: the request must carry "Asha Rao".
        type(QStringLiteral("studentNameField"), QStringLiteral("  Asha Rao "));
        type(QStringLiteral("studentRollField"), QStringLiteral("4"));
        // The answer has to be waiting before the click, because the click opens the date dialog
        // that takes it. The field is then polled until the date arrives.
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("2016-05-04")));
        QTest::mouseClick(form()->findChild<QLineEdit *>(QStringLiteral("studentDobField")), Qt::LeftButton);
        QTRY_COMPARE(form()->findChild<QLineEdit *>(QStringLiteral("studentDobField"))->text(), QStringLiteral("2016-05-04"));
        // Blood group is the one required custom field; house is optional and stays empty here.
        type(QStringLiteral("customField_blood_group"), QStringLiteral("A+"));
        type(QStringLiteral("studentFatherField"), QStringLiteral("Ravi Rao"));
        type(QStringLiteral("studentParentPhoneField"), QStringLiteral("9123456780"));
    }

    // Carries out one entry of the steps column. An entry is a bare word such as "photo" or a name
    // with an argument after the first colon. Steps run after the form is filled, so they change
    // an otherwise complete form.
    void runStep(const QString &step)
    {
        // Takes everything after the first colon, spaces included: "password:   " gives three
        // spaces, and a step without a colon gives an empty text.
        const QString arg = step.section(QLatin1Char(':'), 1);
        if (step == QLatin1String("existing")) {
            form()->findChild<QCheckBox *>(QStringLiteral("studentExistingParentSwitch"))->click();
            // Entry 0 is not a parent, so index 1 is the first real one, Rajesh Sharma, and the
            // request must carry parent_id=101.
            form()->findChild<QComboBox *>(QStringLiteral("studentParentField"))->setCurrentIndex(1);
        } else if (step == QLatin1String("switchOff")) {
            form()->findChild<QCheckBox *>(QStringLiteral("studentExistingParentSwitch"))->click();
        } else if (step.startsWith(QLatin1String("password:"))) {
            type(QStringLiteral("studentPasswordField"), arg);
        } else if (step.startsWith(QLatin1String("nid:"))) {
            type(QStringLiteral("studentNationalIdField"), arg);
        } else if (step.startsWith(QLatin1String("custom:"))) {
            // Splits the argument at its first equals sign: "custom:blood_group=AB-" types AB-
            // into customField_blood_group.
            type(QStringLiteral("customField_") + arg.section(QLatin1Char('='), 0, 0), arg.section(QLatin1Char('='), 1));
        } else if (step == QLatin1String("photo")) {
            Dialogs::preload(Dialogs::Answer::file(picture));
            form()->findChild<QPushButton *>(QStringLiteral("studentPhotoButton"))->click();
            // The changed button text shows that the file was taken. Saving before that could send
            // the form without its photo.
            QTRY_COMPARE(form()->findChild<QPushButton *>(QStringLiteral("studentPhotoButton"))->text(), QStringLiteral("Profile Photo Selected"));
        } else if (step == QLatin1String("document")) {
            // Two dialogs follow one another, title first and file second, so the answers are
            // queued in that order. The label checked below shows the title without its outer
            // spaces.
            Dialogs::preload(Dialogs::Answer::text(QStringLiteral("  Birth certificate ")));
            Dialogs::preload(Dialogs::Answer::file(picture));
            form()->findChild<QPushButton *>(QStringLiteral("studentDocumentButton"))->click();
            QTRY_COMPARE(form()->findChild<QLabel *>(QStringLiteral("studentDocumentName"))->text(),
                         QStringLiteral("Birth certificate - photo.png"));
        } else {
            // A misspelt step in a table fails the row instead of being skipped and letting it
            // pass untested.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

    // Anything but a GET counts as a write, in the order the backend recorded it. The result
    // points at the recorded requests instead of copying them, so call this again after further
    // requests rather than keeping an old list.
    QList<const RecordedRequest *> writes() const
    {
        QList<const RecordedRequest *> found;
        for (const RecordedRequest &r : f.backend->requests()) {
            if (r.method != "GET")
                found << &r;
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        // Runs once before the first test. The picture is a real, tiny PNG, its format taken from
        // the file extension.
        QVERIFY(dir.isValid());
        picture = dir.filePath(QStringLiteral("photo.png"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(picture));
    }
    void init()
    {
        // Runs before each test and each table row. Dropping old dialog answers and restoring the
        // student keeps a row independent of what the one before it queued or erased.
        Dialogs::reset();
        studentRow = storedStudent();
    }
    void cleanup()
    {
        // Also runs after a failed test. Answers may be left over even on success, as in
        // anEmptyDocumentTitleOpensNoFileDialog(), and must not reach the next dialog.
        Dialogs::reset();
        f.tearDown();
    }

    void whatGoesOverTheWire_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("calls");   // "METHOD path" of every write, in order
        // A pair is split at its first equals sign, so a value may contain one but not a
        // semicolon. An empty text means that no field is required by the row.
        QTest::addColumn<QString>("present");     // key=value pairs that must be sent, ";"-separated
        QTest::addColumn<QStringList>("absent");  // keys that must not be sent
        // The route that creates a parent with the student has its own key names: student_name,
        // roll_number and phone, where the student route has name and roll_no. The last column
        // makes sure that the two sets do not mix.
        QTest::newRow("a new parent") << false << QStringList{}
                                      << QStringList{"POST /api/admin/parents"}
                                      << "student_name=Asha Rao;roll_number=4;phone=9123456780;parent_name=Ravi Rao;guardian_type=parent;class_id=4"
                                      << QStringList{"name", "roll_no", "parent_phone", "parent_id", "password"};
        // fillNewStudent() has already typed a father's name and a phone, yet neither may be sent
        // once an existing parent is chosen.
        QTest::newRow("an existing parent") << false << QStringList{"existing"} << QStringList{"POST /api/admin/students"}
                                            << "parent_id=101;name=Asha Rao;roll_no=4"
                                            << QStringList{"parent_name", "parent_email", "parent_phone", "password", "student_name"};
        // A parent was picked before the switch went off again; that leftover choice must not
        // travel as parent_id.
        QTest::newRow("the switch on and off again") << false << QStringList{"existing", "switchOff"}
                                                     << QStringList{"POST /api/admin/parents"} << "parent_name=Ravi Rao"
                                                     << QStringList{"parent_id"};
        QTest::newRow("a password") << false << QStringList{"password:Secret@1"} << QStringList{"POST /api/admin/parents"}
                                    << "password=Secret@1" << QStringList{};
        // Three spaces count as no password: the key is left out, not sent empty.
        QTest::newRow("a blank password") << false << QStringList{"password:   "} << QStringList{"POST /api/admin/parents"} << ""
                                          << QStringList{"password"};
        // Outer spaces go and the inner one stays, and the same value is sent under two keys.
        QTest::newRow("the national ID under both keys") << false << QStringList{"nid: 9999 8888 "} << QStringList{"POST /api/admin/parents"}
                                                         << "aadhaar_number=9999 8888;national_id_number=9999 8888" << QStringList{};
        // A creation is a true POST, so it must not carry the _method field that an edit with a
        // photo needs.
        QTest::newRow("a photo makes the creation a form") << false << QStringList{"photo"} << QStringList{"POST /api/admin/parents"}
                                                           << "profile_photo@file=photo.png;student_name=Asha Rao" << QStringList{"_method"};
        // The order of the two calls is fixed, because the document's path needs the id 900 from
        // the reply to the first.
        QTest::newRow("the document after the returned id") << false << QStringList{"document"}
                                                            << QStringList{"POST /api/admin/parents", "POST /api/students/900/documents"}
                                                            << "" << QStringList{};
        // The object is compared as text, so key order counts: house, blood_group, transport_route
        // as stored, although the field list has blood_group first. transport_route has no input
        // on the form and must still come back.
        QTest::newRow("an edit keeps the stored extra keys in order") << true << QStringList{"custom:blood_group=AB-"}
                                                                      << QStringList{"PUT /api/admin/students/5"}
                                                                      << R"(custom_attributes={"house":"Tagore","blood_group":"AB-","transport_route":"R4"};guardian_type=guardian)"
                                                                      << QStringList{"parent_id", "password", "parent_phone"};
        QTest::newRow("an edit with a photo is a form with _method") << true << QStringList{"photo"}
                                                                     << QStringList{"POST /api/admin/students/5"}
                                                                     << "_method=PUT;profile_photo@file=photo.png;name=Ira Chatterjee" << QStringList{};
    }

    // Opens the form, fills it, runs the row's steps and saves, then compares the recorded writes
    // with the table. The fields are checked on the first write only; a document upload is checked
    // on its own at the end.
    void whatGoesOverTheWire()
    {
        QFETCH(bool, edit);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, calls);
        QFETCH(QString, present);
        QFETCH(QStringList, absent);
        QVERIFY(openScreen());
        QVERIFY(edit ? openEdit() : openCreate());
        if (edit)
            chooseClass(0, 0); // the stored class is known; choose again to be sure of the value
        else
            fillNewStudent();
        for (const QString &step : steps)
            runStep(step);
        // Counted before the save, because opening the screen has already loaded the students. One
        // more load afterwards shows that the list was refreshed.
        const int loads = f.requestsTo(QStringLiteral("/api/meta/students"));
        form()->findChild<QPushButton *>(QStringLiteral("studentSaveButton"))->click();
        QTRY_VERIFY(!form());
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/meta/students")), loads + 1);
        QCOMPARE(toastText(), edit ? QStringLiteral("Student updated successfully") : QStringLiteral("Student added successfully"));
        QStringList sent;
        for (const RecordedRequest *r : writes())
            sent << QString::fromLatin1(r->method) + QLatin1Char(' ') + r->path;
        // Comparing the whole list also catches a repeated or additional write, and a wrong order.
        QCOMPARE(sent, calls);
        const Json fields = fieldsOf(*writes().first());
        for (const QString &pair : present.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const std::string key = pair.section(QLatin1Char('='), 0, 0).toStdString();
            QVERIFY2(fields.contains(key), key.c_str());
            // Values are compared as text, so a class id matches "4" whether it travels as a
            // number or as a string. The check for the key comes first, so a missing one is
            // reported by name.
            QCOMPARE(json::text(fields[key]), pair.section(QLatin1Char('='), 1));
        }
        for (const QString &key : absent)
            QVERIFY2(!fields.contains(key.toStdString()), qPrintable(key));
        // Holds for the document row alone, the only one with two calls. The title must have lost
        // the spaces typed around it.
        if (calls.size() > 1) {
            const auto parts = formParts(*writes().at(1));
            QVERIFY(std::any_of(parts.begin(), parts.end(), [](const FormPart &p) { return p.name == "title" && p.content == "Birth certificate"; }));
        }
    }

    // Scrolled down the students, the administrator admits a student: the list comes back from
    // its top; an edit leaves the list where the administrator was.
    void theListAfterASave_data()
    {
        // The two rows save through the same button and get the same thirty students back, so the
        // list's position is what tells them apart.
        QTest::addColumn<bool>("adding");
        QTest::newRow("an admission shows the top") << true;
        QTest::newRow("an edit keeps the place") << false;
    }
    void theListAfterASave()
    {
        QFETCH(bool, adding);
        QVERIFY(openScreen());
        // A longer list, as the Refresh button brings it.
        Json rows = Json::array();
        // The names run from "Student 101" to "Student 130", three digits throughout, so sorting
        // by text keeps the numeric order. The rows share id 5, so editing whichever card is in
        // view reaches the prepared update route.
        for (int i = 1; i <= 30; ++i) {
            Json row = storedStudent();
            row["name"] = "Student " + std::to_string(100 + i);
            rows.push_back(row);
        }
        // Replaces the single-row reply from openScreen(). The reload after the save gets these
        // thirty rows too, so the list is again long enough to hold a scrolled position.
        f.backend->on("GET", QStringLiteral("/api/meta/students"), CannedReply::json(envelopeOf(rows)));
        click(f.find<QPushButton>(QStringLiteral("adminUsersRefresh")));
        ActionCardView *list = screen->list();
        QTRY_COMPARE(list->model()->rowCount(), 30);
        // The place is remembered here, before the form opens, and compared after the save. It
        // converts to false with a reason when the list could not be scrolled.
        const ListPlace scrolled = scrollDown(list);
        QVERIFY2(scrolled, qPrintable(scrolled.failure));
        if (adding) {
            QVERIFY(openCreate());
            fillNewStudent();
        } else {
            // The menu of a card the administrator sees, down the list.
            const int shown = list->indexAt(list->viewport()->rect().center()).row();
            QVERIFY(shown > 0);
            QVERIFY(clickOnCard(list, shown));
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QAction *edit = menu->findChild<QAction *>(QStringLiteral("userActionEdit"));
            QVERIFY(edit);
            menu->close();
            edit->trigger();
            QTRY_VERIFY(form());
            chooseClass(0, 0);
        }
        const int loads = f.requestsTo(QStringLiteral("/api/meta/students"));
        form()->findChild<QPushButton *>(QStringLiteral("studentSaveButton"))->click();
        QTRY_VERIFY(!form());
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/meta/students")), loads + 1);
        QTRY_COMPARE(toastText(), adding ? QStringLiteral("Student added successfully") : QStringLiteral("Student updated successfully"));
        // Three waits in order: the reload ends, the cards are laid out, and the remaining events
        // are handled. Checking earlier could measure a list that has not reached its final
        // position.
        QTRY_VERIFY(!screen->page()->isLoading());
        // On a loaded machine the cards come in batches; the place is given back once they reach it.
        QTRY_VERIFY_WITH_TIMEOUT(!list->isLayingOut(), 60000);
        QVERIFY(drainEvents());
        // Both helpers return a description of what is wrong, or an empty text when the list
        // stands where it should.
        const QString wrong = adding ? notAtTop(list) : placeNotKept(list, scrolled);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void noStudentIdNoDocument()
    {
        // The admission succeeds but its reply has no student_id, so there is no path to send the
        // document to. The result is one write and the ordinary success message.
        QVERIFY(openScreen(false, Json{{"message", "queued"}}));
        QVERIFY(openCreate());
        fillNewStudent();
        runStep(QStringLiteral("document"));
        form()->findChild<QPushButton *>(QStringLiteral("studentSaveButton"))->click();
        QTRY_VERIFY(!form());
        QCOMPARE(writes().size(), 1);
        QCOMPARE(toastText(), QStringLiteral("Student added successfully"));
    }

    // The admission is not sent again when its document fails.
    void aFailedDocumentClosesTheSheet()
    {
        QVERIFY(openScreen());
        // Set after openScreen(), so it takes the place of the successful document reply. The
        // admission itself still succeeds.
        f.backend->on("POST", QStringLiteral("/api/students/900/documents"),
                      CannedReply::json(Json{{"success", false}, {"message", "File size must be 10 MB or less"}}, 422));
        QVERIFY(openCreate());
        fillNewStudent();
        runStep(QStringLiteral("document"));
        const int loads = f.requestsTo(QStringLiteral("/api/meta/students"));
        form()->findChild<QPushButton *>(QStringLiteral("studentSaveButton"))->click();
        QTRY_VERIFY(!form());
        // The student exists by now, so the list must be reloaded although the document was
        // refused.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/meta/students")), loads + 1);
        QVERIFY(toastText().startsWith(QStringLiteral("Student added, but document upload failed: ")));
        QVERIFY(toastText().contains(QStringLiteral("File size must be 10 MB or less")));
        // A single request to the parents route proves that the student was not admitted twice.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/admin/parents")), 1);
    }

    void checks_data()
    {
        QTest::addColumn<QString>("relation");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("phoneError");
        QTest::addColumn<QString>("parentError");
        // An empty error column means that no message may be visible, not that the field goes
        // unchecked.
        QTest::newRow("blank phone") << "parent" << false << "" << "Parent phone is required" << "";
        QTest::newRow("blank guardian phone") << "guardian" << false << "" << "Guardian phone is required" << "";
        QTest::newRow("nine digits") << "parent" << false << "912345678" << "Enter 10 digit mobile number" << "";
        // "91" is too short and would be refused with the switch off. With it on, the phone is
        // ignored and the missing choice of parent is reported instead.
        QTest::newRow("switch on: no phone check, a parent asked for") << "parent" << true << "91" << "" << "Select a parent / guardian";
    }

    // Only the phone, the relation and the switch vary. The rest of the form stays empty, so the
    // messages for name, date, class and required custom field are expected in each row.
    void checks()
    {
        QFETCH(QString, relation);
        QFETCH(bool, existing);
        QFETCH(QString, phone);
        QVERIFY(openScreen());
        QVERIFY(openCreate());
        if (relation == QLatin1String("guardian"))
            form()->findChild<QComboBox *>(QStringLiteral("studentRelationField"))->setCurrentIndex(1);
        type(QStringLiteral("studentParentPhoneField"), phone);
        if (existing)
            form()->findChild<QCheckBox *>(QStringLiteral("studentExistingParentSwitch"))->click();
        form()->findChild<QPushButton *>(QStringLiteral("studentSaveButton"))->click();
        // A hidden label counts as no error, since a label may exist while its message is not
        // shown.
        const auto errorOf = [this](const char *name) {
            auto *label = form()->findChild<QLabel *>(QString::fromLatin1(name));
            return label && label->isVisible() ? label->text() : QString();
        };
        QTEST(errorOf("studentParentPhoneFieldError"), "phoneError");
        QTEST(errorOf("studentParentFieldError"), "parentError");
        QCOMPARE(errorOf("studentNameFieldError"), QStringLiteral("Name is required"));
        QCOMPARE(errorOf("studentDobFieldError"), QStringLiteral("Date of birth is required"));
        QCOMPARE(errorOf("classSectionPickerError"), QStringLiteral("Class is required"));
        QCOMPARE(errorOf("customField_blood_groupError"), QStringLiteral("Blood Group is required"));
        QCOMPARE(errorOf("customField_houseError"), QString()); // "1" as text is not required
        QCOMPARE(form()->findChild<QLabel *>(QStringLiteral("customField_houseCaption"))->text(), QStringLiteral("House (optional)"));
        QCOMPARE(form()->findChild<QLabel *>(QStringLiteral("customField_blood_groupCaption"))->text(), QStringLiteral("Blood Group *"));
        // The backend settles first; otherwise a request still under way could be missed and the
        // empty list would prove nothing.
        QVERIFY(f.backend->settle());
        QVERIFY(writes().isEmpty());
    }

    // The edit starts from the row: a stored class no loaded row has starts empty; stored
    // choices outside the lists, the relation and the date go back unchanged.
    void editStartingValues()
    {
        QVERIFY(openScreen());
        QVERIFY(openEdit());
        QCOMPARE(form()->findChild<QLabel *>(QStringLiteral("studentFormTitle"))->text(), QStringLiteral("Edit Student"));
        // The row stores the class as the text "3"; the form must match it to the class whose id
        // is the number 3.
        QCOMPARE(form()->classId(), std::optional<qint64>(3));
        const Json body = form()->body();
        QCOMPARE(json::text(body["gender"]), QStringLiteral("Transgender"));
        QCOMPARE(json::text(body["national_id_validation_status"]), QStringLiteral("Lost"));
        QCOMPARE(json::text(body["social_category"]), QStringLiteral("NT-B"));
        QCOMPARE(json::text(body["guardian_type"]), QStringLiteral("guardian"));
        // The stored "2016-03-07 00:00:00" goes back as the date alone.
        QCOMPARE(json::text(body["date_of_birth"]), QStringLiteral("2016-03-07"));
        // The row has this number only under aadhaar_number, yet the body must offer it under the
        // second key as well.
        QCOMPARE(json::text(body["national_id_number"]), QStringLiteral("1234 5678 9012"));
        // The caption follows the stored relation: a guardian is asked for here, not a father.
        QCOMPARE(form()->findChild<QLabel *>(QStringLiteral("studentFatherFieldCaption"))->text(), QStringLiteral("Guardian Name"));
        QVERIFY(!form()->findChild<QWidget *>(QStringLiteral("studentParentEmailField")));
    }

    void editWithoutAStoredRelationSendsNone()
    {
        // Both changes come before openScreen(), while the row can still get into the list reply.
        studentRow.erase("guardian_type");
        studentRow["class_id"] = 55; // no loaded class has it
        QVERIFY(openScreen());
        QVERIFY(openEdit());
        QCOMPARE(form()->classId(), std::nullopt);
        // The form must not invent a relation that the row lacks. The key stays out until the user
        // picks one.
        QVERIFY(!form()->body().contains("guardian_type"));
        form()->findChild<QPushButton *>(QStringLiteral("studentSaveButton"))->click();
        QCOMPARE(form()->findChild<QLabel *>(QStringLiteral("classSectionPickerError"))->text(), QStringLiteral("Class is required"));
        // Choosing the relation sends it.
        form()->findChild<QComboBox *>(QStringLiteral("studentRelationField"))->setCurrentIndex(1);
        // A combo box reports no change when set to the entry it already shows. Going through
        // entry 1 makes the return to entry 0 a real change, whatever was shown before.
        form()->findChild<QComboBox *>(QStringLiteral("studentRelationField"))->setCurrentIndex(0);
        QCOMPARE(json::text(form()->body()["guardian_type"]), QStringLiteral("parent"));
    }

    void theDatePicker()
    {
        QVERIFY(openScreen());
        QVERIFY(openCreate());
        // No answer is queued, so the actual calendar dialog opens and its limits can be read.
        QTest::mouseClick(form()->findChild<QLineEdit *>(QStringLiteral("studentDobField")), Qt::LeftButton);
        QTRY_VERIFY(f.find<QCalendarWidget>(QStringLiteral("dialogCalendar")));
        auto *calendar = f.find<QCalendarWidget>(QStringLiteral("dialogCalendar"));
        QCOMPARE(calendar->minimumDate(), QDate(1980, 1, 1));
        QCOMPARE(calendar->maximumDate(), QDate::currentDate());
        // An empty field starts the calendar at 1 January 2015, not at today.
        QCOMPARE(calendar->selectedDate(), QDate(2015, 1, 1));
        f.find<QPushButton>(QStringLiteral("dialogCancel"))->click();
        QTRY_VERIFY(!f.find<QCalendarWidget>(QStringLiteral("dialogCalendar")));
        // Cancelling must leave the field empty, without the date the calendar had preselected.
        QCOMPARE(form()->findChild<QLineEdit *>(QStringLiteral("studentDobField"))->text(), QString());
    }

    void datePickerStart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("start");
        // Only year-month-day text is taken as a date, so 07/03/2014 falls back to the 2015
        // default. A valid date outside the range moves to the nearer end: 1975-06-01 becomes
        // 1980-01-01, and 2031-01-01 becomes the given today.
        QTest::newRow("a date") << "2014-03-07" << QDate(2014, 3, 7);
        QTest::newRow("no date") << "" << QDate(2015, 1, 1);
        QTest::newRow("not a date") << "07/03/2014" << QDate(2015, 1, 1);
        QTest::newRow("before the first day") << "1975-06-01" << QDate(1980, 1, 1);
        QTest::newRow("after today") << "2031-01-01" << QDate(2030, 6, 1);
    }

    void datePickerStart()
    {
        QFETCH(QString, text);
        QFETCH(QDate, start);
        // Today is passed in as 1 June 2030, so the expected dates do not depend on the day the
        // test runs.
        QCOMPARE(StudentForm::pickerStart(text, QDate(2030, 6, 1)), start);
    }

    void anEmptyDocumentTitleOpensNoFileDialog()
    {
        QVERIFY(openScreen());
        QVERIFY(openCreate());
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("   ")));
        Dialogs::preload(Dialogs::Answer::file(picture)); // would be taken by a file dialog
        form()->findChild<QPushButton *>(QStringLiteral("studentDocumentButton"))->click();
        // Two answers were queued and the title dialog takes one. The file answer still waiting
        // shows that no file dialog followed; the list of dialogs asked confirms it.
        QTRY_COMPARE(Dialogs::pendingAnswers(), 1);
        const QList<Dialogs::Asked> asked = Dialogs::asked();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("Document title"));
        QCOMPARE(asked.first().text, QStringLiteral("Document name"));
        QVERIFY(!form()->findChild<QWidget *>(QStringLiteral("studentDocumentName"))->isVisible());
    }

    void failedOpeningLoadsStillOpenTheForm()
    {
        QVERIFY(openScreen(true));
        QVERIFY(openCreate());
        auto *failure = form()->findChild<QLabel *>(QStringLiteral("studentFormLoadError"));
        QVERIFY(failure);
        QVERIFY(failure->text().contains(QStringLiteral("Classes are offline")));
        // Only the class load failed, yet the parents, custom fields and social categories are
        // missing too, although their replies were good. The form opens with the error and without
        // those choices.
        QVERIFY(!form()->findChild<QCheckBox *>(QStringLiteral("studentExistingParentSwitch"))->isEnabled());
        QVERIFY(!form()->findChild<QWidget *>(QStringLiteral("studentCustomFields")));
        // isVisibleTo() asks whether the field would show if the form does, so the result does not
        // depend on the form itself being on screen.
        QVERIFY(!form()->findChild<QWidget *>(QStringLiteral("studentSocialCategoryField"))->isVisibleTo(form()));
    }

    void parentChoices()
    {
        QVERIFY(openScreen());
        QVERIFY(openCreate());
        auto *parents = form()->findChild<QComboBox *>(QStringLiteral("studentParentField"));
        QStringList texts;
        // Starts at 1 to skip the entry that stands for no choice.
        for (int i = 1; i < parents->count(); ++i)
            texts << parents->itemText(i);
        // From the four rows, the first one with id 101 is kept, its repeat and the id 0 are
        // dropped, and the text id "102" is accepted. Without a phone, the separator stays with
        // nothing after it.
        QCOMPARE(texts, (QStringList{"Rajesh Sharma • 9876543210", "Farah • "}));
    }

    // The save button is off while the request runs; a screen closed meanwhile shows nothing.
    void closedWhileSaving()
    {
        QVERIFY(openScreen());
        CannedReply held = CannedReply::json(envelopeOf(Json{{"student_id", 900}}), 201);
        // The backend keeps this reply back until releaseHeld(), which holds the form in the
        // middle of its save for as long as the checks need.
        held.held = true;
        f.backend->on("POST", QStringLiteral("/api/admin/parents"), held);
        QVERIFY(openCreate());
        fillNewStudent();
        // Watches the sheet itself, because form() searches by name and could not tell destruction
        // from a failed lookup.
        QPointer<StudentForm> sheet = form();
        auto *save = sheet->findChild<QPushButton *>(QStringLiteral("studentSaveButton"));
        save->click();
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/admin/parents")), 1);
        QVERIFY(!save->isEnabled());
        // The sheet must not be dismissed by the user while the request is out; leaving the whole
        // screen is the case tested next.
        QVERIFY(!sheet->handle().isDismissible());
        // A disabled button ignores click(), so the count at the end must still be one request.
        save->click();
        launch(f.navigator->replace(QStringLiteral("/home")), QStringLiteral("leave the screen"));
        // The screen has to be gone before the reply is released; otherwise this would test an
        // ordinary save.
        QTRY_VERIFY(!screen);
        // Exactly one reply was held. It now arrives with no screen left to receive it, and must
        // bring up neither a toast nor a second request.
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY(!sheet);
        QVERIFY(!AppFeedback::currentToast());
        QCOMPARE(f.requestsTo(QStringLiteral("/api/admin/parents")), 1);
    }
};

// Supplies main() with the QApplication that widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(StudentFormSheetTest)
#include "test_student_form_sheet.moc"
