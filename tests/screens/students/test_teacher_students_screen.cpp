// The teacher's students screen against a loopback backend, driven as a teacher would: the list
// and its tiles, adding a student with the parent's account (photo, document), what each add and
// edit sends and where the list stands after it, the checks of both sheets, remove, the profile
// sheet from a tile, and the roles that may not manage students.
#include "screens/screen_fixture.h"
#include "student_profile/student_profile_sheet.h"
#include "screens/students/teacher_student_sheets.h"
#include "screens/students/teacher_students_screen.h"
#include "services/school_api_service.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "support/card_clicks.h"
#include "support/list_place.h"
#include "support/multipart_reader.h"
#include "support/settle.h"
#include "support/window_clicks.h"
#include "widgets/action_card_view.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"
#include "widgets/record_list_model.h"
#include "widgets/server_state.h"

#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// The state of the form's class list.
TeacherClassField::Classes classesState(StudentForm *form)
{
    // Needs a form that exists and whose classField() is a TeacherClassField, as the cast is not
    // checked. The waits below therefore test sheet() first.
    return qobject_cast<TeacherClassField *>(form->classField())->classesState();
}


// The wrapper that the canned successes share. Passing nullptr gives "data": null, which the
// DELETE reply uses.
Json envelopeOf(const Json &data)
{
    return Json{{"success", true}, {"data", data}};
}

// The order matters to the tests: index 0 is id 3, the stored student's class, and index 1 is id
// 4. The last row has no whole-number id and is expected to be missing from the choices.
Json classes()
{
    return Json::array({Json{{"id", 3}, {"name", "Class 2"}, {"section", "B"}},
                        Json{{"id", 4}, {"name", "Class 2"}, {"section", "A"}},
                        Json{{"id", "x"}, {"name", "Broken"}}});
}

// Shaped to make the edit sheet do some work: the date carries a time, and the parent's contact is
// nested under "parent". The id 5 matches the admin routes that openScreen() prepares, and class 3
// is the first of classes().
Json storedStudent()
{
    return Json{{"id", 5},
                {"name", "Ira Chatterjee"},
                {"class_id", 3},
                {"class_name", "Class 2"},
                {"section", "B"},
                {"roll_no", "9"},
                {"admission_number", "ADM-5"},
                {"date_of_birth", "2012-05-04 00:00:00"},
                {"father_name", "Sourav Chatterjee"},
                {"mother_name", "Rita Chatterjee"},
                {"parent", Json{{"email", "sourav@example.com"}, {"phone", "9876543210"}}}};
}

// Gives an empty string when there is no toast or it has no message label, so it can be polled
// before the toast appears.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

// The fields of a request: its JSON body, or the text fields of its form in order (file parts
// under "<name>@file").
Json fieldsOf(const RecordedRequest &request)
{
    // A form carries its values as text, so class_id is the number 3 in a JSON body but "3" in a
    // form. The tables in sends_data() spell out that difference.
    if (!request.header("content-type").startsWith("multipart/"))
        return request.json();
    Json fields = Json::object();
    for (const FormPart &part : formParts(request)) {
        // A file part is recorded by its file name only, under a key such as "profile_photo@file".
        // Its content is not compared.
        if (part.isFile)
            fields[part.name.toStdString() + "@file"] = part.fileName.toStdString();
        else
            fields[part.name.toStdString()] = part.content.toStdString();
    }
    return fields;
}

} // namespace

// Each test opens a fresh screen with openScreen(), which also installs the canned replies, and
// then works the sheets through the helpers below. Checks rest on two things: the requests that
// the backend recorded and what the widgets show. A test that needs another reply installs it
// after openScreen() and before the action that triggers the request.
class TeacherStudentsScreenTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    QPointer<TeacherStudentsScreen> screen;
    QTemporaryDir dir;
    // Paths of the two files offered to the file dialogs, written once by initTestCase() and
    // reused by the tests.
    QString picture, document;

    // Returns true once the screen is ready to be tested. For a role without permission that means
    // as soon as it has opened, since the caller then checks isPermitted() itself.
    bool openScreen(const char *role = "teacher", Json rows = Json::array({storedStudent()}))
    {
        // The fixture has to be set up first: the replies below are installed on its backend, and
        // they must be there before the screen sends its first request.
        f.setUp();
        f.backend->on("GET", QStringLiteral("/api/meta/classes"), CannedReply::json(envelopeOf(classes())));
        f.backend->on("GET", QStringLiteral("/api/meta/students"), CannedReply::json(envelopeOf(rows)));
        // The student_id 900 returned here reappears in the documents route below, which is where
        // the add sends a chosen document.
        f.backend->on("POST", QStringLiteral("/api/admin/parents"),
                      CannedReply::json(envelopeOf(Json{{"student_id", 900}, {"parent_id", 41}}), 201));
        // Both methods are answered on the same path because an edit goes out as PUT when it is
        // JSON and as POST when it carries a photo.
        f.backend->on("PUT", QStringLiteral("/api/admin/students/5"), CannedReply::json(envelopeOf(Json::object())));
        f.backend->on("POST", QStringLiteral("/api/admin/students/5"), CannedReply::json(envelopeOf(Json::object())));
        f.backend->on("DELETE", QStringLiteral("/api/admin/students/5"), CannedReply::json(envelopeOf(nullptr)));
        f.backend->on("POST", QStringLiteral("/api/students/900/documents"), CannedReply::json(envelopeOf(Json{{"id", 1}}), 201));
        f.auth = f.signedIn(nullptr, false, backendUser(role));
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/teacher-students"), [auth] { return new TeacherStudentsScreen(*auth); }))
            return false;
        screen = qobject_cast<TeacherStudentsScreen *>(f.navigator->currentPage());
        // A screen that refuses the role would keep the wait below from ending, so it counts as
        // opened straight away. Only a missing screen is a failure here.
        if (!screen || !screen->isPermitted())
            return screen != nullptr;
        // An empty list is as good an end as a filled one, since one test opens the screen without
        // any students.
        return QTest::qWaitFor([this] { return screen->page()->state() == LoadingPage::State::content
                                               || screen->page()->state() == LoadingPage::State::empty; },
                               10000);
    }

    // Null when no form sheet is open, which is why the tests read !sheet() as "the sheet has
    // closed".
    StudentForm *sheet() const { return f.find<StudentForm>(QStringLiteral("studentFormSheet")); }

    StudentForm *openAdd()
    {
        f.find<QPushButton>(QStringLiteral("teacherStudentsAddButton"))->click();
        // The wait ends when the class list stops loading, whatever came of it: loaded, empty or
        // failed. classFieldStates() relies on this to reach the sheet in the last two states.
        if (!QTest::qWaitFor([this] { return sheet() && classesState(sheet()) != TeacherClassField::Classes::loading; }, 10000))
            return nullptr;
        return sheet();
    }

    // Clicks the edit button of the first card, so the student to edit has to be in row 0 and in
    // view.
    StudentForm *openEdit()
    {
        ActionCardView *list = screen->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->editButtonRect(0).center());
        if (!QTest::qWaitFor([this] { return sheet() && classesState(sheet()) != TeacherClassField::Classes::loading; }, 10000))
            return nullptr;
        return sheet();
    }

    QLineEdit *sheetField(const QString &name) const { return sheet()->findChild<QLineEdit *>(name); }
    // The message label is found by the field's name plus "Error", for example
    // studentNameFieldError. A hidden label counts as no message, even if it still holds text.
    QString messageUnder(const QString &name) const
    {
        auto *line = sheet()->findChild<QLabel *>(name + QStringLiteral("Error"));
        return line && line->isVisibleTo(sheet()) ? line->text() : QString();
    }
    void type(const QString &name, const QString &text) { typeInto(sheetField(name), text); }
    QPushButton *sheetButton(const QString &name) const { return sheet()->findChild<QPushButton *>(name); }

    // A failed QVERIFY in a helper returns from the helper alone. The failure is recorded, but the
    // calling test carries on with its next line.
    void chooseClass(int index)
    {
        auto *box = sheet()->findChild<QComboBox *>(QStringLiteral("classField"));
        QVERIFY(box && box->isVisible());
        box->setFocus();
        box->setCurrentIndex(index);
    }

    // The answer is queued before the click that opens the picker, and the wait ends once it has
    // been used. The field's text is not checked here, because the day kept may differ from the
    // day picked, as in earlyBirthDaySurvivesThePicker().
    void pickDate(const QString &day)
    {
        Dialogs::preload(Dialogs::Answer::text(day));
        QTest::mouseClick(sheetField(QStringLiteral("studentDobField")), Qt::LeftButton);
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
    }

    // A complete add: class, name, date of birth, a parent and the phone.
    void fillAdd()
    {
        auto *box = sheet()->findChild<QComboBox *>(QStringLiteral("classField"));
        // The choice is hidden when the class list failed or came back empty. The class is then
        // skipped, so the same helper also fills an add without one.
        if (box->isVisible())
            chooseClass(0);
        // Typed with blanks around it on purpose: the request must carry "Asha Rao", while the
        // field itself keeps the text as typed.
        type(QStringLiteral("studentNameField"), QStringLiteral("  Asha Rao "));
        type(QStringLiteral("studentRollField"), QStringLiteral("4"));
        pickDate(QStringLiteral("2012-05-04"));
        type(QStringLiteral("studentFatherField"), QStringLiteral("Ravi Rao"));
        type(QStringLiteral("studentParentPhoneField"), QStringLiteral("9123456780"));
    }

    // Requests the screen and its sheets make.
    int studentRequests() const
    {
        // The three conditions are joined with "or", so a request adds at most 1. The probe's path
        // /api/subjects matches none of the prefixes and stays out of the count.
        int n = 0;
        for (const RecordedRequest &r : f.backend->requests())
            n += r.path.startsWith(QLatin1String("/api/meta/")) || r.path.startsWith(QLatin1String("/api/admin/"))
                 || r.path.startsWith(QLatin1String("/api/students/"));
        return n;
    }

    // Sends a request of the test's own and waits until it has arrived: whatever the screen had
    // sent before it has arrived by then too.
    bool probeArrives()
    {
        auto api = std::make_shared<SchoolApiService>(RequestFunnel::makeClient());
        launch(api->getSubjects(QStringLiteral("token")), QStringLiteral("probe"));
        return QTest::qWaitFor([this] { return f.requestsTo(QStringLiteral("/api/subjects")) > 0; }, 10000);
    }

    // Lets a data table describe what is done in a sheet as text. "type:studentRollField=10" types
    // 10 into that field, "class:1" picks the second class, and "photo" and "document" choose the
    // prepared files.
    void runStep(const QString &step)
    {
        // Everything after the first colon is kept, so typed text may contain further colons. The
        // same holds for "=" below, and "type:studentNameField=" clears the field.
        const QString arg = step.section(QLatin1Char(':'), 1);
        if (step.startsWith(QLatin1String("type:"))) {
            type(arg.section(QLatin1Char('='), 0, 0), arg.section(QLatin1Char('='), 1));
        } else if (step == QLatin1String("photo")) {
            Dialogs::preload(Dialogs::Answer::file(picture));
            sheetButton(QStringLiteral("studentPhotoButton"))->click();
            // The button takes on the file's name once the choice has been handled. Waiting for
            // that keeps a save from being clicked before the photo is part of the form.
            QTRY_COMPARE(sheetButton(QStringLiteral("studentPhotoButton"))->text(), QStringLiteral("photo.png"));
        } else if (step == QLatin1String("document")) {
            Dialogs::preload(Dialogs::Answer::file(document));
            sheetButton(QStringLiteral("studentDocumentButton"))->click();
            QTRY_COMPARE(sheetButton(QStringLiteral("studentDocumentButton"))->text(), QStringLiteral("Document Selected"));
        } else if (step.startsWith(QLatin1String("class:"))) {
            chooseClass(arg.toInt());
        } else {
            // A misspelt step in a table fails loudly here instead of being passed over.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

private slots:
    // The files are written once for the whole run: a real 8 by 8 PNG and a PDF reduced to its
    // opening and closing marks.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        picture = dir.filePath(QStringLiteral("photo.png"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(picture));
        document = dir.filePath(QStringLiteral("birth.pdf"));
        QFile file(document);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n%%EOF\n");
    }

    void init() { Dialogs::reset(); }

    void cleanup()
    {
        // Runs after failed tests as well, so neither a dialog answer nor a screen is carried over
        // into the next test.
        Dialogs::reset();
        f.tearDown();
    }

    // The second row has nothing but an id. It shows the fallback title and letter, and no
    // subtitle line at all rather than an empty one.
    void listShowsTiles()
    {
        Json bare = Json{{"id", 6}};
        QVERIFY(openScreen("teacher", Json::array({storedStudent(), bare})));
        QCOMPARE(screen->model()->rowCount(), 2);
        const ActionCard first = screen->list()->cardDelegate()->cardAt(screen->model()->index(0, 0));
        QCOMPARE(first.title, QStringLiteral("Ira Chatterjee"));
        QCOMPARE(first.avatarText, QStringLiteral("I"));
        QCOMPARE(first.lines, QStringList{QStringLiteral("Class 2 - Section B - Roll #9")});
        const ActionCard second = screen->list()->cardDelegate()->cardAt(screen->model()->index(1, 0));
        QCOMPARE(second.title, QStringLiteral("Student"));
        QCOMPARE(second.avatarText, QStringLiteral("S"));
        QVERIFY(second.lines.isEmpty());
    }

    void emptyListRetryReloads()
    {
        QVERIFY(openScreen("teacher", Json::array()));
        QCOMPARE(screen->page()->state(), LoadingPage::State::empty);
        auto *panel = qobject_cast<ServerState *>(screen->page()->emptyPanel());
        QVERIFY(panel);
        // The first load is already counted, so the retry is recognised by the count rising above
        // this number.
        const int before = f.requestsTo(QStringLiteral("/api/meta/students"));
        click(panel->actionButton());
        QTRY_VERIFY(f.requestsTo(QStringLiteral("/api/meta/students")) > before);
        QTRY_COMPARE(screen->page()->state(), LoadingPage::State::empty);
        // The button on the empty panel must reload the list and not open the add sheet.
        QVERIFY(!sheet());
    }

    void otherRolesSeeNotPermitted_data()
    {
        QTest::addColumn<QByteArray>("role");
        QTest::newRow("parent") << QByteArray("parent");
        QTest::newRow("driver") << QByteArray("driver");
        QTest::newRow("accountant") << QByteArray("accountant");
    }
    void otherRolesSeeNotPermitted()
    {
        QFETCH(QByteArray, role);
        QVERIFY(openScreen(role.constData()));
        QVERIFY(!screen->isPermitted());
        QVERIFY(f.find<QWidget>(QStringLiteral("teacherStudentsNotPermitted"))->isVisible());
        // The add button must not exist at all for these roles; a hidden one would still be found
        // and fail this line.
        QVERIFY(!f.find<QWidget>(QStringLiteral("teacherStudentsAddButton")));
        // A request of the test's own, sent after the screen opened, arrives with none of the screen's.
        QVERIFY(probeArrives());
        QCOMPARE(studentRequests(), 0);
    }

    // What each add and edit sends, and where.
    void sends_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fields");
        // The add renames three keys and puts them at the end: name becomes student_name, roll_no
        // becomes roll_number and parent_phone becomes phone. The blank password is left out,
        // while other empty fields stay as "".
        QTest::newRow("add, JSON, renamed keys, no blank password")
            << false << QStringList{} << QByteArray("POST") << "/api/admin/parents"
            << R"({"class_id":3,"admission_number":"","aadhaar_number":"","date_of_birth":"2012-05-04","father_name":"Ravi Rao","mother_name":"","parent_email":"","student_name":"Asha Rao","roll_number":"4","phone":"9123456780"})";
        // The photo turns the request into a form, so class_id is now the text "3". The password "
        // pass123 " arrives trimmed, and the file comes last.
        QTest::newRow("add with a password and a photo: a form")
            << false << QStringList{"type:studentPasswordField= pass123 ", "photo"} << QByteArray("POST") << "/api/admin/parents"
            << R"({"class_id":"3","admission_number":"","aadhaar_number":"","date_of_birth":"2012-05-04","father_name":"Ravi Rao","mother_name":"","parent_email":"","password":"pass123","student_name":"Asha Rao","roll_number":"4","phone":"9123456780","profile_photo@file":"photo.png"})";
        // Step "class:1" picks the second class, which is id 4. The other values come from the
        // stored row, with the time cut from the date and the nested parent contact laid out as
        // parent_email and parent_phone.
        QTest::newRow("edit, JSON as it stands")
            << true << QStringList{"type:studentRollField=10", "class:1"} << QByteArray("PUT") << "/api/admin/students/5"
            << R"({"class_id":4,"name":"Ira Chatterjee","roll_no":"10","admission_number":"ADM-5","aadhaar_number":"","date_of_birth":"2012-05-04","father_name":"Sourav Chatterjee","mother_name":"Rita Chatterjee","parent_email":"sourav@example.com","parent_phone":"9876543210"})";
        // With a photo the edit goes by POST to the same path, and the _method field says that a
        // PUT is meant. The keys keep the names of the JSON edit.
        QTest::newRow("edit with a photo: _method first")
            << true << QStringList{"type:studentPasswordField=secret7", "photo"} << QByteArray("POST") << "/api/admin/students/5"
            << R"({"_method":"PUT","class_id":"3","name":"Ira Chatterjee","roll_no":"9","admission_number":"ADM-5","aadhaar_number":"","date_of_birth":"2012-05-04","father_name":"Sourav Chatterjee","mother_name":"Rita Chatterjee","parent_email":"sourav@example.com","parent_phone":"9876543210","password":"secret7","profile_photo@file":"photo.png"})";
    }
    void sends()
    {
        QFETCH(bool, edit);
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, fields);
        QVERIFY(openScreen());
        QVERIFY(edit ? openEdit() : openAdd());
        if (!edit)
            fillAdd();
        for (const QString &step : std::as_const(steps))
            runStep(step);
        // Cleared just before the save, so the request found under the path and the list reload at
        // the end both belong to the save.
        f.backend->clearRequests();
        click(sheetButton(QStringLiteral("studentSaveButton")));
        QTRY_VERIFY(f.lastTo(path));
        const RecordedRequest *sent = f.lastTo(path);
        QCOMPARE(sent->method, method);
        // Compared as text, so the order of the fields counts as well as their values.
        QCOMPARE(QString::fromStdString(fieldsOf(*sent).dump()), fields);
        QTRY_VERIFY(!sheet());
        QCOMPARE(toastText(), edit ? QStringLiteral("Student updated successfully") : QStringLiteral("Student added successfully"));
        QTRY_VERIFY(f.requestsTo(QStringLiteral("/api/meta/students")) > 0);
    }

    // Scrolled down the students, the teacher adds a student: the list comes back from its top;
    // an edit leaves the list where the teacher was.
    void theListAfterASave_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::newRow("an add shows the top") << true;
        QTest::newRow("an edit keeps the place") << false;
    }
    void theListAfterASave()
    {
        QFETCH(bool, adding);
        // Thirty students with ids 101 to 130 make the list long enough to scroll. Each has its
        // own name, so a card can be told from its neighbours.
        Json rows = Json::array();
        for (int i = 1; i <= 30; ++i) {
            Json row = storedStudent();
            row["id"] = 100 + i;
            row["name"] = "Student " + std::to_string(100 + i);
            rows.push_back(row);
        }
        QVERIFY(openScreen("teacher", rows));
        // The reload brings what the save changed: the new student first, or the edited one renamed.
        auto listed = std::make_shared<Json>(rows);
        // These replies take over from the fixed ones of openScreen(). They share the list through
        // the pointer they hold, which keeps it alive for as long as the backend keeps the
        // handlers.
        f.backend->on("GET", QStringLiteral("/api/meta/students"), [listed](const RecordedRequest &) { return CannedReply::json(envelopeOf(*listed)); });
        f.backend->on("POST", QStringLiteral("/api/admin/parents"), [listed](const RecordedRequest &) {
            Json added = storedStudent();
            added["id"] = 900;
            added["name"] = "Asha Rao";
            // The new student goes to the front, so row 0 changes and the old rows move down by
            // one. That is what makes "shows the top" a real test.
            listed->insert(listed->begin(), added);
            return CannedReply::json(envelopeOf(Json{{"student_id", 900}, {"parent_id", 41}}), 201);
        });
        ActionCardView *list = screen->list();
        // Scrolling starts only when the thirty rows are there; the place remembered next would
        // mean nothing in a shorter list.
        QTRY_COMPARE(list->model()->rowCount(), 30);
        const ListPlace scrolled = scrollDown(list);
        QVERIFY2(scrolled, qPrintable(scrolled.failure));
        if (adding) {
            QVERIFY(openAdd());
            fillAdd();
        } else {
            // The edit button of a card the teacher sees, down the list.
            const int shown = list->indexAt(list->viewport()->rect().center()).row();
            // Row -1 would mean that no card lies at the middle of the view, and row 0 that the
            // list had not really been scrolled.
            QVERIFY(shown > 0);
            const QString id = json::text(json::find(RecordListModel::recordAt(list->model()->index(shown, 0)), "id"));
            // The reply is installed for the id of the card in view, such as 115, because
            // openScreen() answers edits of student 5 only.
            f.backend->on("PUT", QStringLiteral("/api/admin/students/") + id, [listed, id](const RecordedRequest &) {
                // The stored row is renamed whatever the sheet sent. The add and the edit thus
                // both end with an "Asha Rao" in the list, which the wait below looks for.
                for (Json &row : *listed)
                    if (json::text(json::find(row, "id")) == id)
                        row["name"] = "Asha Rao";
                return CannedReply::json(envelopeOf(Json::object()));
            });
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->editButtonRect(shown).center());
            QTRY_VERIFY(sheet() && classesState(sheet()) != TeacherClassField::Classes::loading);
        }
        click(sheetButton(QStringLiteral("studentSaveButton")));
        QTRY_VERIFY(!sheet());
        QTRY_COMPARE(toastText(), adding ? QStringLiteral("Student added successfully") : QStringLiteral("Student updated successfully"));
        // Looks for the new name in the model. The toast alone does not show that the reloaded
        // rows have arrived.
        const auto shows = [list] {
            for (int row = 0; row < list->model()->rowCount(); ++row)
                if (json::text(json::find(RecordListModel::recordAt(list->model()->index(row, 0)), "name")) == QLatin1String("Asha Rao"))
                    return true;
            return false;
        };
        QTRY_VERIFY(shows());
        // The position is judged only after the new rows are in, the page has stopped loading, the
        // cards are laid out and the remaining events are handled. Measured earlier, the list
        // could still be moving.
        QTRY_VERIFY(!screen->page()->isLoading());
        // On a loaded machine the cards come in batches; the place is given back once they reach it.
        QTRY_VERIFY_WITH_TIMEOUT(!list->isLayingOut(), 60000);
        QVERIFY(drainEvents());
        // Both helpers return an empty string when the position is right and otherwise a
        // description, which becomes the failure message.
        const QString wrong = adding ? notAtTop(list) : placeNotKept(list, scrolled);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // One save leads to two requests: the student with the photo goes to /api/admin/parents, then
    // the document to the student whose id, 900, came back in the first reply.
    void addWithPhotoAndDocument()
    {
        QVERIFY(openScreen());
        QVERIFY(openAdd());
        fillAdd();
        runStep(QStringLiteral("photo"));
        runStep(QStringLiteral("document"));
        type(QStringLiteral("studentDocumentTitleField"), QStringLiteral(" Birth certificate "));
        f.backend->clearRequests();
        click(sheetButton(QStringLiteral("studentSaveButton")));
        // The document's address needs the id from the first reply, so once this request is
        // recorded the creating one is too, and both can be read below.
        QTRY_VERIFY(f.lastTo(QStringLiteral("/api/students/900/documents")));
        const RecordedRequest *created = f.lastTo(QStringLiteral("/api/admin/parents"));
        QVERIFY(created && created->header("content-type").startsWith("multipart/"));
        QCOMPARE(QString::fromStdString(fieldsOf(*created).value("profile_photo@file", "")), QStringLiteral("photo.png"));
        const Json upload = fieldsOf(*f.lastTo(QStringLiteral("/api/students/900/documents")));
        // The title was typed with blanks on both sides and has to arrive without them.
        QCOMPARE(QString::fromStdString(upload.value("title", "")), QStringLiteral("Birth certificate"));
        QCOMPARE(QString::fromStdString(upload.value("file@file", "")), QStringLiteral("birth.pdf"));
        QTRY_VERIFY(!sheet());
        QCOMPARE(toastText(), QStringLiteral("Student added successfully"));
    }

    void documentWithoutTitleIsAskedFor()
    {
        QVERIFY(openScreen());
        QVERIFY(openAdd());
        fillAdd();
        runStep(QStringLiteral("document"));
        f.backend->clearRequests();
        click(sheetButton(QStringLiteral("studentSaveButton")));
        // Read straight after the click without waiting, since the sheet checks its fields before
        // it sends anything.
        QCOMPARE(messageUnder(QStringLiteral("studentDocumentTitleField")), QStringLiteral("Enter a title for the chosen document"));
        // Settling gives a request sent by mistake time to arrive, so the zero below is not just a
        // matter of looking too early.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.backend->count(), 0);
        QVERIFY(sheet());
    }

    void failedUploadStillClosesTheAdd()
    {
        QVERIFY(openScreen());
        // The student is still created with id 900. Only the upload that follows is answered with
        // an error.
        f.backend->on("POST", QStringLiteral("/api/students/900/documents"),
                      CannedReply::json(Json{{"success", false}, {"message", "Storage is full"}}, 500));
        QVERIFY(openAdd());
        fillAdd();
        runStep(QStringLiteral("document"));
        type(QStringLiteral("studentDocumentTitleField"), QStringLiteral("Report"));
        f.backend->clearRequests();
        click(sheetButton(QStringLiteral("studentSaveButton")));
        QTRY_VERIFY(!sheet());
        // Only the beginning is compared; the reason after the colon is left open.
        QVERIFY(toastText().startsWith(QStringLiteral("Student added, but document upload failed: ")));
        // One creating request: the failed upload must not lead to the student being added a
        // second time.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/admin/parents")), 1);
        QTRY_VERIFY(f.requestsTo(QStringLiteral("/api/meta/students")) > 0);
    }

    void refusedAddKeepsEntries()
    {
        QVERIFY(openScreen());
        f.backend->on("POST", QStringLiteral("/api/admin/parents"),
                      CannedReply::json(Json{{"success", false}, {"message", "The phone has already been taken."}}, 422));
        QVERIFY(openAdd());
        fillAdd();
        click(sheetButton(QStringLiteral("studentSaveButton")));
        // The toast shows the backend's own message behind "Error: ".
        QTRY_COMPARE(toastText(), QStringLiteral("Error: The phone has already been taken."));
        QVERIFY(sheet());
        // The blanks are still there, so the sheet kept the entry exactly as typed and trimmed
        // only what it sent.
        QCOMPARE(sheetField(QStringLiteral("studentNameField"))->text(), QStringLiteral("  Asha Rao "));
        QCOMPARE(sheetField(QStringLiteral("studentParentPhoneField"))->text(), QStringLiteral("9123456780"));
        // The button comes back after the refusal so that the teacher can correct the entry and
        // save again.
        QTRY_VERIFY(sheetButton(QStringLiteral("studentSaveButton"))->isEnabled());
    }

    void doubleClickSendsOnce()
    {
        QVERIFY(openScreen());
        CannedReply held = CannedReply::json(envelopeOf(Json{{"student_id", 900}}), 201);
        // The reply is kept back until releaseHeld(), so the clicks below fall while the save is
        // still under way.
        held.held = true;
        f.backend->on("POST", QStringLiteral("/api/admin/parents"), held);
        QVERIFY(openAdd());
        fillAdd();
        QPushButton *save = sheetButton(QStringLiteral("studentSaveButton"));
        // Scrolled down to it, then a double click as the window system delivers it.
        sheet()->findChild<QScrollArea *>(QStringLiteral("studentFormScroll"))->ensureWidgetVisible(save);
        QVERIFY(doubleClickInWindow(save));
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/admin/parents")), 1);
        QVERIFY(!save->isEnabled());
        // A further click on the disabled button, still before the reply, must not send anything
        // either.
        QTest::mouseClick(save, Qt::LeftButton);
        // The returned count of 1 says that a single request was waiting for its reply.
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY(!sheet());
        // Counted again after the sheet has closed, in case a second request went out once the
        // reply was in.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/admin/parents")), 1);
    }

    void addWaitsForTheClasses()
    {
        QVERIFY(openScreen());
        CannedReply held = CannedReply::json(envelopeOf(classes()));
        held.held = true;
        f.backend->on("GET", QStringLiteral("/api/meta/classes"), held);
        f.backend->clearRequests();
        // The button is clicked directly because openAdd() waits for the class list to finish
        // loading, and here it is held back.
        f.find<QPushButton>(QStringLiteral("teacherStudentsAddButton"))->click();
        QTRY_VERIFY(sheet());
        QTRY_VERIFY(f.lastTo(QStringLiteral("/api/meta/classes")));
        // Saving is blocked while the classes load, so an add cannot go out without a class merely
        // because the list was slow.
        QVERIFY(!sheetButton(QStringLiteral("studentSaveButton"))->isEnabled());
        QVERIFY(sheet()->findChild<QWidget *>(QStringLiteral("classesLoading"))->isVisible());
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY(sheetButton(QStringLiteral("studentSaveButton"))->isEnabled());
        QVERIFY(sheet()->findChild<QComboBox *>(QStringLiteral("classField"))->isVisible());
    }

    // The last column names the widget that must be visible in each state. An edit with an empty
    // class list still shows the choice, because the student's own class is offered in it.
    void classFieldStates_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("status");
        QTest::addColumn<Json>("rows");
        QTest::addColumn<QString>("shown");
        QTest::newRow("add, failed") << false << 500 << Json::array() << "classesFailed";
        QTest::newRow("edit, failed") << true << 500 << Json::array() << "classesFailed";
        QTest::newRow("add, none") << false << 200 << Json::array() << "classesEmpty";
        QTest::newRow("edit, none: the student's class") << true << 200 << Json::array() << "classField";
    }
    void classFieldStates()
    {
        QFETCH(bool, edit);
        QFETCH(int, status);
        QFETCH(Json, rows);
        QFETCH(QString, shown);
        QVERIFY(openScreen());
        // Installed after the screen has opened and before the sheet does, so the sheet's own
        // request for the classes meets this reply.
        f.backend->on("GET", QStringLiteral("/api/meta/classes"),
                      status == 200 ? CannedReply::json(envelopeOf(rows)) : CannedReply::json(Json{{"message", "Down"}}, status));
        QVERIFY(edit ? openEdit() : openAdd());
        QVERIFY(sheet()->findChild<QWidget *>(shown)->isVisible());
        if (shown == QLatin1String("classesFailed"))
            QCOMPARE(sheet()->findChild<QLabel *>(shown)->text(),
                     edit ? QStringLiteral("Could not load classes.") : QStringLiteral("Could not load classes. Please try again."));
        if (!edit) {
            // Without a class to choose the add goes without one.
            fillAdd();
            click(sheetButton(QStringLiteral("studentSaveButton")));
            QTRY_VERIFY(f.lastTo(QStringLiteral("/api/admin/parents")));
            // at() also requires the key to be present: class_id is sent as null and not left out.
            QVERIFY(f.lastTo(QStringLiteral("/api/admin/parents"))->json().at("class_id").is_null());
        } else {
            auto *box = sheet()->findChild<QComboBox *>(QStringLiteral("classField"));
            if (box->isVisible()) {
                // The label comes from the id alone, since the empty class list has no name for
                // class 3.
                QCOMPARE(box->currentText(), QStringLiteral("Class #3"));
            }
            // Holds for a failed list too, where the choice is hidden: saving an edit must not
            // lose the class that the student already has.
            QCOMPARE(sheet()->body().at("class_id"), Json(3));
        }
    }

    void checks_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected"); // "<field>=<message>"
        // The message about the parents' names stands under the mother's field although it
        // concerns both names. The father's field gets no message of its own in this table.
        QTest::newRow("add, empty") << false << QStringList{}
                                    << QStringList{"classField=Required", "studentNameField=Required", "studentDobField=Required",
                                                   "studentMotherField=Father or mother name is required",
                                                   "studentParentPhoneField=Parent phone is required"};
        QTest::newRow("add, short phone, blank names")
            << false << QStringList{"type:studentNameField=   ", "type:studentFatherField= ", "type:studentParentPhoneField=98765"}
            << QStringList{"studentNameField=Required", "studentMotherField=Father or mother name is required",
                           "studentParentPhoneField=Enter 10 digit mobile number"};
        // The rest of the sheet is filled from the stored student, so the short password is the
        // only thing wrong.
        QTest::newRow("edit, five-letter password") << true << QStringList{"type:studentPasswordField=abcde"}
                                                    << QStringList{"studentPasswordField=Password must be at least 6 characters"};
        QTest::newRow("edit, five letters between blanks") << true << QStringList{"type:studentPasswordField=  abcde  "}
                                                           << QStringList{"studentPasswordField=Password must be at least 6 characters"};
        // "type:studentNameField=" clears the name. Both messages are expected together, so the
        // checks do not stop at the first field that fails.
        QTest::newRow("edit, short phone, empty name")
            << true << QStringList{"type:studentParentPhoneField=12345", "type:studentNameField="}
            << QStringList{"studentParentPhoneField=Enter 10 digit mobile number", "studentNameField=Required"};
    }
    void checks()
    {
        QFETCH(bool, edit);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        QVERIFY(openScreen());
        QVERIFY(edit ? openEdit() : openAdd());
        for (const QString &step : std::as_const(steps))
            runStep(step);
        f.backend->clearRequests();
        click(sheetButton(QStringLiteral("studentSaveButton")));
        // A line is split at its first "=": "studentDobField=Required" looks under studentDobField
        // for "Required".
        for (const QString &line : std::as_const(expected))
            QCOMPARE(messageUnder(line.section(QLatin1Char('='), 0, 0)), line.section(QLatin1Char('='), 1));
        QVERIFY(f.backend->settle());
        // The record was cleared before the click, so zero means that the refused save sent
        // nothing, not even a reload.
        QCOMPARE(f.backend->count(), 0);
        QVERIFY(sheet());
    }

    void digitsOnlyFields()
    {
        QVERIFY(openScreen());
        QVERIFY(openAdd());
        // Fifteen digits remain without the dash and the blank, and the field keeps the first
        // twelve.
        type(QStringLiteral("studentAadhaarField"), QStringLiteral("1234-5678 9012345"));
        QCOMPARE(sheetField(QStringLiteral("studentAadhaarField"))->text(), QStringLiteral("123456789012"));
        // Dropping the letter leaves 987654321099, which is cut to its first ten digits.
        type(QStringLiteral("studentParentPhoneField"), QStringLiteral("98a7654321099"));
        QCOMPARE(sheetField(QStringLiteral("studentParentPhoneField"))->text(), QStringLiteral("9876543210"));
    }

    // Opens the sheet for the stored student and compares what it starts with. The date has lost
    // its time, the e-mail comes from the nested parent, and the password starts empty.
    void editStartsFromTheRow()
    {
        QVERIFY(openScreen());
        QVERIFY(openEdit());
        QCOMPARE(sheetField(QStringLiteral("studentDobField"))->text(), QStringLiteral("2012-05-04"));
        QCOMPARE(sheetField(QStringLiteral("studentNameField"))->text(), QStringLiteral("Ira Chatterjee"));
        QCOMPARE(sheetField(QStringLiteral("studentParentEmailField"))->text(), QStringLiteral("sourav@example.com"));
        QCOMPARE(sheetField(QStringLiteral("studentPasswordField"))->text(), QString());
        auto *box = sheet()->findChild<QComboBox *>(QStringLiteral("classField"));
        // The entry carries the class id as its data, while the label joins name and section. Both
        // classes are called "Class 2", so the section is what tells them apart.
        QCOMPARE(box->currentData().toLongLong(), 3);
        QCOMPARE(box->currentText(), QStringLiteral("Class 2 - B"));
        QCOMPARE(box->count(), 2); // the row without a whole-number id is not offered
        QCOMPARE(sheetButton(QStringLiteral("studentPhotoButton"))->text(), QStringLiteral("Change Profile Photo (optional)"));
    }

    void earlyBirthDaySurvivesThePicker_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("kept");
        // The picker cannot go back before 1980, so it opens on 1980-01-01 for this student.
        // Accepting that day unchanged must leave 1975-06-01 in place.
        QTest::newRow("before the first day, unchanged") << "1975-06-01" << "1980-01-01" << "1975-06-01";
        // Choosing another day than the one the picker opened on is a real change and replaces the
        // stored date.
        QTest::newRow("before the first day, changed") << "1975-06-01" << "1980-02-03" << "1980-02-03";
        QTest::newRow("in range") << "2012-05-04" << "2012-05-05" << "2012-05-05";
    }
    void earlyBirthDaySurvivesThePicker()
    {
        QFETCH(QString, stored);
        QFETCH(QString, picked);
        QFETCH(QString, kept);
        Json row = storedStudent();
        row["date_of_birth"] = stored.toStdString();
        QVERIFY(openScreen("teacher", Json::array({row})));
        QVERIFY(openEdit());
        pickDate(picked);
        QTRY_COMPARE(sheetField(QStringLiteral("studentDobField"))->text(), kept);
        // The text asked is the day on which the picker opened. Comparing the strings works
        // because year-month-day dates sort in time order: "1975-06-01" comes before "1980".
        QCOMPARE(Dialogs::asked().last().text, stored < QLatin1String("1980") ? QStringLiteral("1980-01-01") : stored);
    }

    void removeAsksFirst_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancel") << false;
        QTest::newRow("remove") << true;
    }
    void removeAsksFirst()
    {
        QFETCH(bool, confirm);
        QVERIFY(openScreen());
        // Queued before the click on the card, so the question is answered as soon as it is asked.
        Dialogs::preload(confirm ? Dialogs::Answer::yes() : Dialogs::Answer::no());
        f.backend->clearRequests();
        ActionCardView *list = screen->list();
        QVERIFY(clickOnCard(list, 0));
        // Once the answer has been used, the question has certainly been asked and its title and
        // text can be read below.
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        const Dialogs::Asked asked = Dialogs::asked().last();
        QCOMPARE(asked.title, QStringLiteral("Remove Student"));
        QCOMPARE(asked.text, QStringLiteral("Are you sure you want to remove Ira Chatterjee? This action cannot be undone."));
        if (!confirm) {
            // A request of the test's own arrives with none of the screen's.
            QVERIFY(probeArrives());
            QCOMPARE(studentRequests(), 0);
            return;
        }
        QTRY_VERIFY(f.lastTo(QStringLiteral("/api/admin/students/5")));
        QCOMPARE(f.lastTo(QStringLiteral("/api/admin/students/5"))->method, QByteArray("DELETE"));
        QTRY_COMPARE(toastText(), QStringLiteral("Student removed successfully"));
        // The record was cleared before the click, so a single request for the students is enough
        // to show the reload.
        QTRY_VERIFY(f.requestsTo(QStringLiteral("/api/meta/students")) > 0);
    }

    void tileOpensTheProfile()
    {
        QVERIFY(openScreen());
        ActionCardView *list = screen->list();
        const QRect row = list->visualRect(screen->model()->index(0, 0));
        // Clicks the body of the card, 120 pixels from its left edge at mid-height, and not one of
        // its buttons.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 120, row.center().y()));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("studentProfileSheet")).isValid());
        auto *profile = qobject_cast<StudentProfileSheet *>(modalNamed(f.navigator, QStringLiteral("studentProfileSheet")).content());
        QVERIFY(profile);
        // The sheet must hold the very record shown in the list, so the profile belongs to the
        // card that was clicked.
        QVERIFY(profile->student() == screen->model()->record(0));
        QCOMPARE(json::textOf(profile->student(), {"name"}), QStringLiteral("Ira Chatterjee"));
        // The click on the body must not open the edit form as well.
        QVERIFY(!sheet());
        modalNamed(f.navigator, QStringLiteral("studentProfileSheet")).close();
    }
};

// Creates a full QApplication, which the widgets need. The moc include after it is required
// because the test class is declared in this source file and not in a header.
QTEST_MAIN(TeacherStudentsScreenTest)
#include "test_teacher_students_screen.moc"
