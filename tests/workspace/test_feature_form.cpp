// The workspace form driven as a user would against the loopback backend: a parent's gate pass
// and student leave, a circular with two files and its edit, uploads that fail, the limit of five
// files, the class and student pickers, the target switch, a choice that draws the form anew
// after a refused save, a failed option list and "Add New Subject".

#include "workspace/feature_form_sheet.h"
#include "screens/notices/notice_registers.h"
#include "workspace/feature_registers.h"
#include "widgets/form_builder.h"
#include "support/environment.h"
#include "support/workspace_fixture.h"
#include "support/settle.h"
#include "support/wheel.h"
#include "support/in_view.h"
#include "core/app_theme.h"

#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace qb;
using namespace qb::test;

namespace {

// Passes the payload through envelope(), so successful list and save answers share one outer
// shape. Upload answers and failures are not built with it: they are given as bare JSON.
Json ok(const Json &data = Json::object())
{
    return envelope(data);
}

// The child's id is the number 41. The gate pass test expects it back as a number and the leave
// test as the text "41", so changing it here means changing both expected bodies.
Json parentWithOneChild()
{
    Json user = jsonOf(R"({"id":7,"name":"Meera","school_name":"Green Vale","role":"parent",)"
                       R"("students":[{"id":41,"name":"Kabir","class_name":"Grade 5","section":"A"}]})");
    user["must_change_password"] = false;
    return user;
}

// The flag argument is a pointer to a bool member, so one helper can make every kind of picker.
// Passing &FeatureField::classPicker sets f.classPicker to true, and what is not assigned here
// keeps the default of FeatureField.
FeatureField pickerField(const char *key, const char *label, bool FeatureField::*flag, bool required = false)
{
    FeatureField f;
    f.key = QString::fromLatin1(key);
    f.label = QString::fromLatin1(label);
    f.*flag = true;
    f.required = required;
    return f;
}

// A register with a target switch between a class and student pair and a staff member.
FeatureScreenConfig dutyConfig()
{
    // List and create share one path, and only an admin may create, so tests that open this form's
    // add sheet sign in as admin.
    FeatureScreenConfig c;
    c.title = QStringLiteral("Duty Roster");
    c.icon = 0xE927;
    c.listPath = c.createPath = QStringLiteral("/duties");
    c.createRoles = {UserRole::admin};
    c.emptyMessage = QStringLiteral("Duties appear here.");
    c.titleOf = [](const Json &item) { return json::textOf(item, {"note"}); };
    c.subtitleOf = [](const Json &) { return QString(); };
    FeatureField note;
    note.key = QStringLiteral("note");
    note.label = QStringLiteral("Note");
    // The order counts twice: the note must stay last because dutyWithNoteConfig() reaches it with
    // fields.back(), and the body expected in targetSwitch() lists the keys in this order.
    c.fields = {pickerField("target_type", "Assign To", &FeatureField::targetType),
                pickerField("class_id", "Class", &FeatureField::classPicker),
                pickerField("student_id", "Student", &FeatureField::studentPicker),
                pickerField("staff_id", "Staff", &FeatureField::staffPicker), note};
    return c;
}

// A register with a single subject picker.
FeatureScreenConfig lessonConfig()
{
    // Starts from a copy of the duty roster, so the create role, icon, empty message and the two
    // text callbacks carry over. The fields are replaced as a whole, which leaves no target switch
    // or class, student and staff pickers.
    FeatureScreenConfig c = dutyConfig();
    c.title = QStringLiteral("Lesson Plan");
    c.listPath = c.createPath = QStringLiteral("/lesson-plans");
    FeatureField topic;
    topic.key = QStringLiteral("topic");
    topic.label = QStringLiteral("Topic");
    c.fields = {pickerField("subject", "Subject", &FeatureField::subjectPicker, true), topic};
    return c;
}

// A null request gives a null string, so a comparison against it fails with readable text instead
// of crashing. The body is compared as dumped text, which means the expected strings fix the order
// of the keys as well as their values.
QString bodyText(const RecordedRequest *request)
{
    return request ? qs(request->json().dump()) : QString();
}

Json parentWithTwoChildren()
{
    // With two children none is chosen in advance: the redraw test counts on "Student is required"
    // after an empty save, which a parent of one child would not get.
    Json user = parentWithOneChild();
    user["students"].push_back(jsonOf(R"({"id":42,"name":"Zoya","class_name":"Grade 2","section":"B"})"));
    return user;
}

// The duty roster with a note it cannot go without.
FeatureScreenConfig dutyWithNoteConfig()
{
    // Works on a copy of the configuration and relies on the note being its last field.
    FeatureScreenConfig c = dutyConfig();
    c.fields.back().required = true;
    return c;
}

// The painted border of a field in the error colour, along the middle of its top edge.
bool paintsErrorBorder(QWidget *field)
{
    // Grabs the field as it is really painted, so the check covers the style sheet and not just a
    // property. At most four rows from the top are read, fewer if the image is lower, which keeps
    // pixelColor() inside the image.
    const QImage image = field->grab().toImage();
    for (int y = 0; y < std::min(4, image.height()); ++y) {
        // The middle column keeps clear of the corners. Red has to lead the stronger of green and
        // blue by more than 50: a pixel of (220, 40, 40) leads by 180 and counts, while a grey of
        // (200, 200, 200) leads by 0 and does not.
        const QColor c = image.pixelColor(image.width() / 2, y);
        if (c.red() - std::max(c.green(), c.blue()) > 50)
            return true;
    }
    return false;
}

} // namespace

// The backend is scripted first, then the workspace is opened, then the sheet is driven by widget
// name. Answers are registered before openWorkspace() so that the first list request already finds
// one. Requests, toasts and the sheet are all read back through the fixture f.
class FeatureFormTest : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;
    // One directory serves all the tests and goes when the object is destroyed. Tests may reuse a
    // file name, because file() truncates what it opens.
    QTemporaryDir m_dir;

    // Makes a file of the wanted size with resize() alone, without writing any content. It returns
    // an empty string if the file cannot be opened or sized.
    QString file(const QString &name, qint64 size = 2048)
    {
        const QString path = m_dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || !out.resize(size))
            return {};
        return path;
    }
    // Registers a GET answer only, and adds the "/api" prefix itself. The request counters and
    // last() take the full path, so "/circulars" here is "/api/circulars" there. Answers to POST
    // and PUT are registered directly on the backend.
    void serve(const QString &path, const char *items = "[]")
    {
        f.backend->on("GET", QStringLiteral("/api") + path, CannedReply::json(ok(jsonOf(items))));
    }
    // Asks the fixture anew on each call, so it turns null once the sheet has closed. Tests wait
    // on !sheet() for that, which a stored pointer could not tell them.
    FeatureFormSheet *sheet() const { return f.sheet(); }
    // Finds a widget by name whether or not it is on view, and gives null when no sheet is open.
    // It suits checks such as a button being disabled; shown() is the one for what the user can
    // see.
    template <typename T = QWidget>
    T *inSheet(const QString &name) const
    {
        return sheet() ? sheet()->findChild<T *>(name) : nullptr;
    }
    // Tests read a null from here as "not on view". A redraw replaces widgets, so look a field up
    // again after a choice instead of keeping its pointer.
    template <typename T = QWidget>
    T *shown(const QString &name) const
    {
        return f.shownInSheet<T>(name);
    }
    // Waits up to ten seconds for the sheet to be visible, but not for its option lists. A test
    // that needs a loaded picker has to wait for that itself.
    bool openAdd()
    {
        click(f.barButton(QStringLiteral("featureAdd")));
        return QTest::qWaitFor([this] { return sheet() && sheet()->isVisible(); }, 10000);
    }
    bool choose(const QString &fieldName, const QString &label) { return f.choose(fieldName, label); }
    QString rowText(const QString &fieldName) const
    {
        auto *text = shown<ElidedLabel>(fieldName);
        return text ? text->text() : QStringLiteral("<none>");
    }
    // Replaces the whole text directly, without key events. The widget must be a QPlainTextEdit or
    // a QLineEdit: the first is tried by cast and the second is taken for granted. A missing field
    // marks the test as failed and leaves this helper only.
    void typeText(const QString &name, const QString &text)
    {
        QWidget *w = shown(name);
        QVERIFY2(w, qPrintable(name));
        if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
            plain->setPlainText(text);
        else
            qobject_cast<QLineEdit *>(w)->setText(text);
    }
    int attachmentRows() const { return int(attachmentNames().size()); }
    // Collects the names in the order findChildren() gives them, which the tests compare with the
    // order of picking. Labels hidden within the sheet are skipped, so attachmentRows() counts
    // visible rows only.
    QStringList attachmentNames() const
    {
        QStringList names;
        if (sheet()) {
            for (auto *label : sheet()->findChildren<ElidedLabel *>(QStringLiteral("featureAttachmentName"))) {
                if (label->isVisibleTo(sheet()))
                    names << label->text();
            }
        }
        return names;
    }
    // Searches the navigator, not the sheet. Absent and hidden both give an empty string, which
    // the failed upload test uses to see that the progress is gone.
    QString uploadTitle() const
    {
        auto *label = f.navigator->findChild<QLabel *>(QStringLiteral("uploadProgressTitle"));
        return label && label->isVisible() ? label->text() : QString();
    }
    // Waits for the button before clicking, but not for any outcome. Callers follow it with a wait
    // on a request, a toast or a field message.
    void save()
    {
        QTRY_VERIFY(shown(QStringLiteral("featureFormSave")));
        click(shown(QStringLiteral("featureFormSave")));
    }
    // Gives the latest matching request, or null if there is none yet, so it also serves as the
    // condition to wait on before reading a body.
    const RecordedRequest *last(const QByteArray &method, const QString &path) const
    {
        const auto found = f.requestsOf(method, path);
        return found.isEmpty() ? nullptr : found.constLast();
    }

private slots:
    // Qt Test runs this before each test and cleanup() after it, even after a failure, so requests
    // and signed-in users do not carry over between tests.
    void init()
    {
        QVERIFY(m_dir.isValid());
        f.setUp();
    }
    void cleanup() { f.tearDown(); }

    // A parent with one child: no class field, the child chosen, relation "other" needs its text.
    void parentRequestsAGatepass()
    {
        f.auth = f.signedIn(nullptr, false, parentWithOneChild());
        serve(QStringLiteral("/gatepasses"));
        f.backend->on("POST", QStringLiteral("/api/gatepasses"), CannedReply::json(ok(Json{{"id", 12}}), 201));
        QVERIFY(f.openWorkspace(registers::gatepass()));
        QVERIFY(openAdd());
        QCOMPARE(inSheet<ElidedLabel>(QStringLiteral("featureFormTitle"))->text(), QStringLiteral("Add Gatepass"));
        QVERIFY(!shown(QStringLiteral("classIdField")));
        // A parent's form has no class field, so the class list must not even be asked for.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/admin/classes")), 0);
        QCOMPARE(rowText(QStringLiteral("studentIdText")), QStringLiteral("Kabir • Grade 5"));
        QVERIFY(!shown(QStringLiteral("relationOtherField")));

        // Required fields say so under themselves.
        save();
        QTRY_COMPARE(shown<QLabel>(QStringLiteral("pickupPersonFieldError"))->text(), QStringLiteral("Pickup Person Name is required"));
        // Only the first message is waited for. The other two are read at once, so the form has to
        // show all its messages together and not one per save.
        QCOMPARE(shown<QLabel>(QStringLiteral("relationFieldError"))->text(), QStringLiteral("Relation is required"));
        QCOMPARE(shown<QLabel>(QStringLiteral("reasonFieldError"))->text(), QStringLiteral("Reason is required"));

        QVERIFY(choose(QStringLiteral("relationField"), QStringLiteral("Other")));
        QTRY_VERIFY(shown(QStringLiteral("relationOtherField")));
        // The blanks around the name are deliberate: the body below carries "Raju" without them.
        typeText(QStringLiteral("pickupPersonField"), QStringLiteral(" Raju "));
        typeText(QStringLiteral("pickupPersonPhoneField"), QStringLiteral("9876543210"));
        typeText(QStringLiteral("reasonField"), QStringLiteral("Doctor visit"));
        save();
        // This rule is reported in a toast and not under the field, so it is the toast that is
        // waited for. The count after it shows that the refused save sent nothing.
        QTRY_COMPARE(f.toastText(), QStringLiteral("Enter the pickup person relation"));
        QCOMPARE(f.requestsOf("POST", QStringLiteral("/api/gatepasses")).size(), 0);

        typeText(QStringLiteral("relationOtherField"), QStringLiteral("Driver uncle"));
        // The count is taken before the save, so the check at the end proves a fresh list request
        // and is not met by the one made on opening.
        const int lists = f.listRequests(QStringLiteral("/api/gatepasses"));
        save();
        QTRY_VERIFY(last("POST", QStringLiteral("/api/gatepasses")));
        // With no class field the class goes out as an empty string, while the child's id stays a
        // number. Without files, file_url is null and file_urls an empty array; both keys are
        // still sent.
        QCOMPARE(bodyText(last("POST", QStringLiteral("/api/gatepasses"))),
                 QStringLiteral(R"({"class_id":"","student_id":41,"relation":"other","relation_other":"Driver uncle",)"
                                R"("pickup_person":"Raju","pickup_person_phone":"9876543210","reason":"Doctor visit",)"
                                R"("file_url":null,"file_urls":[]})"));
        QTRY_VERIFY(!sheet());
        QTRY_COMPARE(f.toastText(), QStringLiteral("Gatepass saved"));
        QTRY_VERIFY(f.listRequests(QStringLiteral("/api/gatepasses")) > lists);
    }

    // The same parent asks for a student leave: the active child goes with it as text.
    void parentRequestsStudentLeave()
    {
        f.auth = f.signedIn(nullptr, false, parentWithOneChild());
        serve(QStringLiteral("/leave-requests"));
        f.backend->on("POST", QStringLiteral("/api/leave-requests"), CannedReply::json(ok(Json{{"id", 3}}), 201));
        QVERIFY(f.openWorkspace(registers::studentLeave(false)));
        QVERIFY(openAdd());
        // The answer is queued before the click that asks for it, because the date dialog takes it
        // from there instead of waiting for a user. The same holds for the second date.
        Dialogs::preload(Dialogs::Answer::text(QDate::currentDate().toString(Qt::ISODate)));
        click(shown(QStringLiteral("fromDateField")));
        QTRY_COMPARE(shown<QLineEdit>(QStringLiteral("fromDateField"))->text(), QDate::currentDate().toString(Qt::ISODate));
        Dialogs::preload(Dialogs::Answer::text(QDate::currentDate().addDays(1).toString(Qt::ISODate)));
        click(shown(QStringLiteral("toDateField")));
        QTRY_VERIFY(!shown<QLineEdit>(QStringLiteral("toDateField"))->text().isEmpty());
        typeText(QStringLiteral("reasonField"), QStringLiteral("Fever"));
        save();
        QTRY_VERIFY(last("POST", QStringLiteral("/api/leave-requests")));
        const Json body = last("POST", QStringLiteral("/api/leave-requests"))->json();
        // Here student_id is the text "41", although the gate pass sends the same child as the
        // number 41. The text comparison keeps that difference fixed.
        QCOMPARE(qs(body.dump()), QStringLiteral(R"({"from_date":"%1","to_date":"%2","reason":"Fever","student_id":"41","file_url":null,"file_urls":[]})")
                                      .arg(QDate::currentDate().toString(Qt::ISODate), QDate::currentDate().addDays(1).toString(Qt::ISODate)));
        QTRY_COMPARE(f.toastText(), QStringLiteral("Student Leave Request saved"));
    }

    // A teacher publishes a circular with two files, then edits it to drop the first.
    void circularWithTwoFilesThenEdit()
    {
        f.signIn("teacher");
        serve(QStringLiteral("/circulars"),
              R"([{"id":9,"title":"Sports day","description":"Kit list","file_urls":["/storage/uploads/circulars/a/plan.pdf","/storage/uploads/circulars/b/map.png"]}])");
        int uploads = 0;
        // Each answer is held until the test releases it, so the progress of each file can be
        // seen. The counter is captured by reference and numbers the returned paths: the first
        // upload gets file1.pdf and the second file2.pdf.
        f.backend->on("POST", QStringLiteral("/api/uploads"), [&uploads](const RecordedRequest &) {
            ++uploads;
            CannedReply reply = CannedReply::json(Json{{"url", ss(QStringLiteral("/storage/uploads/circulars/n/file%1.pdf").arg(uploads))}}, 201);
            reply.held = true;
            return reply;
        });
        f.backend->on("POST", QStringLiteral("/api/circulars"), CannedReply::json(ok(Json{{"id", 10}}), 201));
        f.backend->on("PUT", QStringLiteral("/api/circulars/9"), CannedReply::json(ok(Json{{"id", 9}})));
        QVERIFY(f.openWorkspace(registers::circulars()));
        QVERIFY(openAdd());
        auto *attach = shown<QPushButton>(QStringLiteral("featureAttachButton"));
        QCOMPARE(attach->text(), QStringLiteral("Attach PDF or Image (Max 5)"));
        // The two paths form one queued answer, for one opening of the file dialog. It must be in
        // the queue before the button is clicked.
        f.fake.fileDialogs->pickAnswers.enqueue({file(QStringLiteral("timetable.pdf")), file(QStringLiteral("photo.png"), 4096)});
        click(attach);
        QTRY_COMPARE(attachmentRows(), 2);
        QCOMPARE(attachmentNames(), (QStringList{QStringLiteral("timetable.pdf"), QStringLiteral("photo.png")}));
        QCOMPARE(shown<QPushButton>(QStringLiteral("featureAttachButton"))->text(), QStringLiteral("Add More Files (2/5)"));
        typeText(QStringLiteral("titleField"), QStringLiteral("Exam timetable"));
        save();
        QTRY_COMPARE(uploadTitle(), QStringLiteral("Uploading Attachment (1/2)"));
        QVERIFY(shown(QStringLiteral("featureFormProgress")));
        // The sheet cannot be closed while files are being uploaded.
        QVERIFY(!inSheet(QStringLiteral("featureFormClose"))->isEnabled());
        // The title may change before the request has arrived, so the request is waited for first.
        // Releasing too early would find nothing held, and releaseHeld() would not return 1.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/uploads")), 1);
        QCOMPARE(f.backend->releaseHeld(), 1);
        // The second upload starts only after the first is answered: the count was 1 while the
        // first was held and becomes 2 after its release.
        QTRY_COMPARE(uploadTitle(), QStringLiteral("Uploading Attachment (2/2)"));
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/uploads")), 2);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY(last("POST", QStringLiteral("/api/circulars")));
        // Each upload names the register's module.
        for (const RecordedRequest *upload : f.requestsOf("POST", QStringLiteral("/api/uploads")))
            QVERIFY(upload->body.contains("circulars"));
        const Json posted = last("POST", QStringLiteral("/api/circulars"))->json();
        // The paths stand in the order in which the files were picked and uploaded.
        QCOMPARE(qs(posted["file_urls"].dump()), QStringLiteral(R"(["/storage/uploads/circulars/n/file1.pdf","/storage/uploads/circulars/n/file2.pdf"])"));
        // Several files: file_url is the array's JSON text.
        QCOMPARE(posted["file_url"], Json(posted["file_urls"].dump()));
        QCOMPARE(qs(posted["title"].dump()), QStringLiteral(R"("Exam timetable")"));
        // The signed-in test account has linked students, so its active one goes along.
        QStringList keys;
        for (auto it = posted.begin(); it != posted.end(); ++it)
            keys << qs(it.key());
        QCOMPARE(keys, (QStringList{"title", "description", "file_url", "student_id", "file_urls"}));
        QTRY_VERIFY(!sheet());
        QTRY_COMPARE(f.toastText(), QStringLiteral("Circulars saved"));

        // The edit: both stored files listed, the first removed.
        QTRY_VERIFY(f.screen->state() == ModuleFeatureScreen::State::content);
        // The save reloads the list, so the screen has to be back in its content state before the
        // menu of row 0 can be opened.
        QVERIFY(!f.openMenu(0).isEmpty());
        QVERIFY(f.chooseMenuEntry(QStringLiteral("featureMenuEdit")));
        QTRY_VERIFY(sheet() && sheet()->isVisible());
        QCOMPARE(inSheet<ElidedLabel>(QStringLiteral("featureFormTitle"))->text(), QStringLiteral("Edit Circulars"));
        QCOMPARE(shown<QLineEdit>(QStringLiteral("titleField"))->text(), QStringLiteral("Sports day"));
        QCOMPARE(attachmentNames(), (QStringList{QStringLiteral("plan.pdf"), QStringLiteral("map.png")}));
        // All rows use the same name for their remove button. The lookup returns the first one,
        // which belongs to plan.pdf, so map.png is what remains.
        click(shown<QToolButton>(QStringLiteral("featureAttachmentRemove")));
        QTRY_COMPARE(attachmentNames(), QStringList{QStringLiteral("map.png")});
        save();
        QTRY_VERIFY(last("PUT", QStringLiteral("/api/circulars/9")));
        QCOMPARE(bodyText(last("PUT", QStringLiteral("/api/circulars/9"))),
                 QStringLiteral(R"({"title":"Sports day","description":"Kit list","file_url":"/storage/uploads/circulars/b/map.png",)"
                                R"("student_id":"s1","file_urls":["/storage/uploads/circulars/b/map.png"]})"));
        QTRY_COMPARE(f.toastText(), QStringLiteral("Circulars updated"));
    }

    // The second upload fails (a refusal, or an answer that names no file): nothing is saved and
    // the sheet keeps its files.
    void failedUploadStopsTheSave_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << 422 << R"({"success":false,"message":"File type not allowed"})" << "File type not allowed";
        // A success status is not enough: an upload answer without a url or path counts as failed.
        // It carries no message either, so the form's own text "Upload failed" is expected.
        QTest::newRow("no url or path") << 201 << R"({"id":5,"name":"b.pdf"})" << "Upload failed";
    }
    void failedUploadStopsTheSave()
    {
        QFETCH(int, status);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        f.signIn("teacher");
        serve(QStringLiteral("/circulars"));
        int uploads = 0;
        const Json second = jsonOf(answer.toUtf8().constData());
        // The first upload succeeds and the second gets the answer of the data row, so the failure
        // comes when one file is already stored. The counter is captured by reference and must
        // outlive the handler; the answer and status are copied.
        f.backend->on("POST", QStringLiteral("/api/uploads"), [&uploads, second, status](const RecordedRequest &) {
            return ++uploads == 1 ? CannedReply::json(Json{{"url", "/storage/uploads/circulars/n/a.pdf"}}, 201) : CannedReply::json(second, status);
        });
        QVERIFY(f.openWorkspace(registers::circulars()));
        QVERIFY(openAdd());
        f.fake.fileDialogs->pickAnswers.enqueue({file(QStringLiteral("a.pdf")), file(QStringLiteral("b.pdf"))});
        click(shown(QStringLiteral("featureAttachButton")));
        QTRY_COMPARE(attachmentRows(), 2);
        typeText(QStringLiteral("titleField"), QStringLiteral("Fees"));
        save();
        QTRY_COMPARE(f.toastText(), message);
        // Both files were tried, yet no circular was posted: one successful upload out of two is
        // not saved on its own.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/uploads")), 2);
        QCOMPARE(f.requestsOf("POST", QStringLiteral("/api/circulars")).size(), 0);
        // The toast can appear before the save has wound up, so its end is waited for before the
        // sheet is examined. Both files are still listed, including the one that did upload, so
        // the user can try again.
        QTRY_VERIFY(!sheet()->isSaving());
        QVERIFY(sheet()->isVisible());
        QCOMPARE(attachmentNames(), (QStringList{QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}));
        QCOMPARE(shown<QLineEdit>(QStringLiteral("titleField"))->text(), QStringLiteral("Fees"));
        QTRY_VERIFY(!uploadTitle().size());
    }

    // Four kept files and three picked: only the first is taken, and the button goes.
    void atMostFiveFiles()
    {
        f.signIn("teacher");
        // The stored files come here as one comma-separated file_url and no file_urls, and the
        // form must still split them into four attachments.
        serve(QStringLiteral("/circulars"),
              R"([{"id":4,"title":"Notes","file_url":"/s/1.pdf,/s/2.pdf,/s/3.png,/s/..."}])");
        QVERIFY(f.openWorkspace(registers::circulars()));
        QVERIFY(!f.openMenu(0).isEmpty());
        QVERIFY(f.chooseMenuEntry(QStringLiteral("featureMenuEdit")));
        QTRY_VERIFY(sheet() && sheet()->isVisible());
        // A name that cleans to nothing is counted by its place.
        QCOMPARE(attachmentNames(), (QStringList{QStringLiteral("1.pdf"), QStringLiteral("2.pdf"), QStringLiteral("3.png"), QStringLiteral("Attachment 4")}));
        QCOMPARE(shown<QPushButton>(QStringLiteral("featureAttachButton"))->text(), QStringLiteral("Add More Files (4/5)"));
        // Four files are kept, so 5 - 4 leaves room for one of the three picked. The rows go from
        // 4 to 5 and x.pdf, the first picked, is the last name.
        f.fake.fileDialogs->pickAnswers.enqueue({file(QStringLiteral("x.pdf")), file(QStringLiteral("y.pdf")), file(QStringLiteral("z.pdf"))});
        click(shown(QStringLiteral("featureAttachButton")));
        QTRY_COMPARE(attachmentRows(), 5);
        QCOMPARE(attachmentNames().constLast(), QStringLiteral("x.pdf"));
        QVERIFY(!shown(QStringLiteral("featureAttachButton")));
    }

    // A class change loads that class's pupils; a late answer for the earlier class is ignored,
    // and a single pupil is not chosen after a change.
    void classChangeReloadsStudents()
    {
        f.signIn("receptionist");
        serve(QStringLiteral("/gatepasses"));
        // A class with a section is offered as "Grade 5 - A" and one without as plain "Grade 6";
        // the choices below use these labels.
        serve(QStringLiteral("/admin/classes"), R"([{"id":1,"name":"Grade 5","section":"A"},{"id":2,"name":"Grade 6"},{"name":"No id"}])");
        // Only the answer for class 1 is held, while class 2 is answered at once. That makes the
        // two answers arrive in the opposite order to the requests, whatever the timing.
        f.backend->on("GET", QStringLiteral("/api/meta/students"), [](const RecordedRequest &r) {
            const bool first = r.query.queryItemValue(QStringLiteral("class_id")) == QLatin1String("1");
            CannedReply reply = CannedReply::json(ok(first ? jsonOf(R"([{"id":11,"name":"Anu"},{"id":12,"name":"Bala"}])")
                                                           : jsonOf(R"([{"id":21,"name":"Chitra"}])")));
            reply.held = first;
            return reply;
        });
        QVERIFY(f.openWorkspace(registers::gatepass()));
        QVERIFY(openAdd());
        QCOMPARE(rowText(QStringLiteral("studentIdText")), QStringLiteral("Select a class first"));
        QVERIFY(!shown(QStringLiteral("studentIdField"))->isEnabled());
        QVERIFY(choose(QStringLiteral("classIdField"), QStringLiteral("Grade 5 - A")));
        QTRY_VERIFY(shown(QStringLiteral("featureStudentSpinner")));
        // The request for class 1 must have reached the backend before the class changes, or there
        // would be no late answer to ignore.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/meta/students")), 1);
        QVERIFY(choose(QStringLiteral("classIdField"), QStringLiteral("Grade 6")));
        QTRY_VERIFY(shown(QStringLiteral("studentIdField")) && shown(QStringLiteral("studentIdField"))->isEnabled());
        // One pupil means the list of class 2 is in place; the list of class 1 would give two.
        QCOMPARE(sheet()->state().students.size(), size_t(1));
        // The one pupil of the new class is offered, not chosen.
        QCOMPARE(rowText(QStringLiteral("studentIdText")), QStringLiteral("Select Student"));
        // The spy is set up before the release and shows when the late answer has been dealt with.
        // Without that wait, the size check after it could pass simply because the answer had not
        // arrived yet.
        QSignalSpy ignored(sheet(), &FeatureFormSheet::staleStudentsIgnored);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(ignored.size(), 1);
        QCOMPARE(sheet()->state().students.size(), size_t(1));
        QVERIFY(choose(QStringLiteral("studentIdField"), QStringLiteral("Chitra")));
        QCOMPARE(sheet()->state().studentId, std::optional<qint64>(21));
    }

    // A choice that shows, hides or turns fields into others draws the form anew: after a
    // refused save every field still failing keeps its message and red border, the chosen one
    // loses its own, and the chosen field stays where it stood in the view, with the focus.
    void aChoiceThatRedrawsKeepsMessagesAndPlace_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("kept"); // "<message label>=<text>"
        // Each entry joins the name of a message label and its text with "=". A data row leaves
        // out the message of the field it chooses, since that one has to vanish.
        const QString student = QStringLiteral("studentIdFieldError=Student is required");
        const QString name = QStringLiteral("pickupPersonFieldError=Pickup Person Name is required");
        const QString phone = QStringLiteral("pickupPersonPhoneFieldError=Pickup Person Number is required");
        const QString reason = QStringLiteral("reasonFieldError=Reason is required");
        const QString relation = QStringLiteral("relationFieldError=Relation is required");
        QTest::newRow("a parent's relation") << "parent gatepass" << "relationField" << "Father" << QStringList{student, name, phone, reason};
        QTest::newRow("the other relation shows its field") << "parent gatepass" << "relationField" << "Other"
                                                            << QStringList{student, name, phone, reason};
        // The pupils' list loads in the student field's place, then the field comes back.
        QTest::newRow("the front desk's class") << "desk gatepass" << "classIdField" << "Grade 5 - A"
                                                << QStringList{student, relation, name, phone, reason};
        QTest::newRow("a target") << "duty" << "targetTypeField" << "Staff" << QStringList{QStringLiteral("noteFieldError=Note is required")};
    }
    void aChoiceThatRedrawsKeepsMessagesAndPlace()
    {
        QFETCH(QString, form);
        QFETCH(QString, field);
        QFETCH(QString, choice);
        QFETCH(QStringList, kept);
        // The red border comes from the application's theme, so the theme has to be applied before
        // the form is built and painted.
        applyApplicationTheme(AppTheme::buildLight(QColor::fromRgba(Palette::brand.light)));
        // Clears the style sheet however the test is left, including an early return from a failed
        // check, so that later tests do not run with it.
        const auto plainStyle = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        // Each form gets its own user and lists. The parent has two children and the front desk
        // has two pupils in its class, so the student stays unchosen and its message remains.
        if (form == QLatin1String("parent gatepass")) {
            f.auth = f.signedIn(nullptr, false, parentWithTwoChildren());
            serve(QStringLiteral("/gatepasses"));
            QVERIFY(f.openWorkspace(registers::gatepass()));
        } else if (form == QLatin1String("desk gatepass")) {
            f.signIn("receptionist");
            serve(QStringLiteral("/gatepasses"));
            serve(QStringLiteral("/admin/classes"), R"([{"id":1,"name":"Grade 5","section":"A"}])");
            serve(QStringLiteral("/meta/students"), R"([{"id":11,"name":"Anu"},{"id":12,"name":"Bala"}])");
            QVERIFY(f.openWorkspace(registers::gatepass()));
        } else {
            f.signIn("admin");
            serve(QStringLiteral("/duties"));
            serve(QStringLiteral("/admin/classes"), R"([{"id":1,"name":"Grade 5"}])");
            serve(QStringLiteral("/admin/users"), R"([{"id":30,"name":"Ravi","role":"teacher"}])");
            QVERIFY(f.openWorkspace(dutyWithNoteConfig()));
        }
        // A low window: the form scrolls in its sheet.
        f.navigator->resize(1280, 440);
        QVERIFY(openAdd());
        // Saving the untouched form raises the messages that the redraw then has to keep.
        save();
        // Message labels are named after their field: "relationField" gives "relationFieldError".
        const QString chosenError = field + QStringLiteral("Error");
        for (const QString &entry : kept)
            QTRY_VERIFY2(shown<QLabel>(entry.section(QLatin1Char('='), 0, 0)), qPrintable(entry));
        QVERIFY(drainEvents());

        // The user scrolls the form down a notch where the field stays in view, then picks from it.
        auto *scroll = inSheet<QScrollArea>(QStringLiteral("featureFormScroll"));
        // Kept so that its address can be compared after the choice. A different widget there
        // proves that the form was drawn anew; the old one is not used again once that has
        // happened.
        QWidget *before = shown(field);
        QVERIFY(scroll && before);
        QScrollBar *bar = scroll->verticalScrollBar();
        // Gives the top of a widget in viewport coordinates: 0 is the upper edge of the view, and
        // a negative value means it has been scrolled above it.
        const auto topInView = [scroll](QWidget *w) { return w->mapTo(scroll->viewport(), QPoint(0, 0)).y(); };
        // The pixels one wheel notch moves the form. With 3 lines and a single step of 20 this is
        // 60: a field at 100 would move to 40 and the notch is turned, while one at 30 would leave
        // the view and the form stays put.
        const int step = QApplication::wheelScrollLines() * bar->singleStep();
        const bool roomBelow = bar->maximum() - bar->value() > step;
        if (roomBelow && topInView(before) - step >= 0) {
            QVERIFY(turnWheel(scroll->viewport(), -1));
            QTRY_VERIFY(bar->value() > 0);
            QVERIFY(drainEvents());
        }
        const int top = topInView(before);
        // The field has to be wholly in view before the choice; otherwise comparing its place
        // afterwards would say little about what the user sees.
        QVERIFY(top >= 0 && top + before->height() <= scroll->viewport()->height());
        // Set up before the choice, so that a redraw which happens at once is counted too.
        QSignalSpy rebuilt(sheet(), &FeatureFormSheet::rebuilt);

        QVERIFY(choose(field, choice));
        QTRY_VERIFY(rebuilt.size() > 0);
        // Choosing a class puts a spinner in the student field's place until the pupils arrive.
        // The position is measured only once the spinner no longer exists, because its going
        // changes the form again.
        QTRY_VERIFY(!sheet()->findChild<QWidget *>(QStringLiteral("featureStudentSpinner")));
        QVERIFY(drainEvents());
        QWidget *after = shown(field);
        QVERIFY(after && after != before);
        // The new widget must stand at exactly the same pixel as the old one, even though fields
        // around it may have come or gone.
        QCOMPARE(topInView(after), top);
        QTRY_COMPARE(QApplication::focusWidget(), after);

        QVERIFY(!shown<QLabel>(chosenError));
        QVERIFY(!paintsErrorBorder(after));
        for (const QString &entry : kept) {
            const QString label = entry.section(QLatin1Char('='), 0, 0);
            auto *message = shown<QLabel>(label);
            QVERIFY2(message, qPrintable(label));
            QCOMPARE(message->text(), entry.section(QLatin1Char('='), 1));
            // Cutting the five letters of "Error" leads back to the field: "reasonFieldError"
            // gives "reasonField". The message and the red border are thus checked for the same
            // field.
            QWidget *input = shown(label.chopped(int(qstrlen("Error"))));
            QVERIFY2(input && paintsErrorBorder(input), qPrintable(label));
        }
        // A field the choice brought in was never checked: it shows no message.
        if (choice == QLatin1String("Other")) {
            QVERIFY(shown(QStringLiteral("relationOtherField")));
            QVERIFY(!shown<QLabel>(QStringLiteral("relationOtherFieldError")));
        }
    }

    // The classes picker of a class-targeted form fits the window at every size, however many
    // classes there are: it stands wholly inside the window and its rows scroll down to the last.
    void theClassesPickerFitsTheWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("classes");
        QTest::newRow("10 classes, 1920 x 1080") << QSize(1920, 1080) << 10;
        QTest::newRow("60 classes, 1920 x 1080") << QSize(1920, 1080) << 60;
        QTest::newRow("60 classes, 1280 x 720") << QSize(1280, 720) << 60;
    }
    void theClassesPickerFitsTheWindow()
    {
        QFETCH(QSize, window);
        QFETCH(int, classes);
        f.signIn("admin");
        serve(QStringLiteral("/circulars"));
        Json rows = Json::array();
        // Ids run from 1 to the number of classes, so the id and the position of a class are the
        // same, and the last row can be found by that number.
        for (int i = 1; i <= classes; ++i)
            rows.push_back(Json{{"id", i}, {"name", "Class " + std::to_string(i)}, {"section", "A"}});
        // The dumped text is a temporary that lives until the end of this statement. That is
        // enough, because serve() parses it before returning.
        serve(QStringLiteral("/admin/classes"), rows.dump().c_str());
        FeatureScreenConfig config = registers::circulars();
        // Only this copy of the configuration is class-targeted. The circulars of the other tests
        // keep the register's own setting.
        config.classTargeted = true;
        QVERIFY(f.openWorkspace(config));
        f.navigator->resize(window);
        QVERIFY(openAdd());
        QWidget *field = nullptr;
        // The assignment sits inside the condition, so the field is looked up again on each try.
        // It also has to be enabled before it can be clicked.
        QTRY_VERIFY((field = shown(QStringLiteral("featureClassesField"))) && field->isEnabled());
        QVERIFY(drainEvents());
        click(field);
        QWidget *picker = nullptr;
        QTRY_VERIFY((picker = f.navigator->findChild<QWidget *>(QStringLiteral("featureClassesFieldPicker"))) && picker->isVisible());
        QVERIFY(drainEvents());
        QWidget *host = f.navigator->window();
        // Confirms that the window really took the requested size, since fitting into some other
        // size would prove nothing for this data row.
        QCOMPARE(host->size(), window);
        // The picker's rectangle is moved into window coordinates, so that position and size are
        // checked together against the whole window. On failure the message gives it as x,y and
        // width x height.
        const QRect inWindow(picker->mapTo(host, QPoint(0, 0)), picker->size());
        QVERIFY2(host->rect().contains(inWindow), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(inWindow.x()).arg(inWindow.y())
                                                                 .arg(inWindow.width()).arg(inWindow.height())));
        auto *scroll = picker->findChild<QScrollArea *>(QStringLiteral("featureClassesFieldPickerScroll"));
        auto *last = picker->findChild<QWidget *>(QStringLiteral("featureClassesFieldPickerRow%1").arg(classes));
        QVERIFY(scroll && last);
        // Turns the wheel until the last row is in view, 200 notches at the most, so a list that
        // does not scroll ends the loop too. The check after it then fails with the reason
        // notInView() gives.
        for (int turn = 0; turn < 200 && !test::notInView(last).isEmpty(); ++turn)
            QVERIFY(turnWheel(scroll->viewport(), -1));
        QVERIFY2(test::notInView(last).isEmpty(), qPrintable(test::notInView(last)));
    }

    // Without a class list the class picker is a text field for an id, and nothing is said.
    void failedOptionListFallsBack()
    {
        f.signIn("receptionist");
        serve(QStringLiteral("/gatepasses"));
        // Both class lists, the admin one and the meta one, are made to fail, so neither can fill
        // the picker.
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(Json{{"success", false}, {"message", "Server error"}}, 500));
        f.backend->on("GET", QStringLiteral("/api/meta/classes"), CannedReply::json(Json{{"success", false}, {"message", "Server error"}}, 500));
        QVERIFY(f.openWorkspace(registers::gatepass()));
        QVERIFY(openAdd());
        // A working picker is a button, so the cast to QLineEdit tells the text field from it.
        QVERIFY(qobject_cast<QLineEdit *>(shown(QStringLiteral("classIdField"))));
        QCOMPARE(f.toastText(), QString());
    }

    // Switching the target shows the other pickers, loads the staff and clears the pupils.
    void targetSwitch()
    {
        f.signIn("admin");
        serve(QStringLiteral("/duties"));
        serve(QStringLiteral("/admin/classes"), R"([{"id":1,"name":"Grade 5"}])");
        serve(QStringLiteral("/meta/students"), R"([{"id":11,"name":"Anu"},{"id":12,"name":"Bala"}])");
        serve(QStringLiteral("/admin/users"), R"([{"id":30,"name":"Ravi","role":"teacher"},{"id":"x"}])");
        f.backend->on("POST", QStringLiteral("/api/duties"), CannedReply::json(ok(Json{{"id", 1}}), 201));
        QVERIFY(f.openWorkspace(dutyConfig()));
        QVERIFY(openAdd());
        // The staff list is not loaded while the target is a student; the switch below brings
        // exactly one request.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/admin/users")), 0);
        QVERIFY(shown(QStringLiteral("classIdField")));
        QVERIFY(!shown(QStringLiteral("staffIdField")));
        QVERIFY(choose(QStringLiteral("classIdField"), QStringLiteral("Grade 5")));
        QTRY_VERIFY(shown(QStringLiteral("studentIdField")) && shown(QStringLiteral("studentIdField"))->isEnabled());

        QVERIFY(choose(QStringLiteral("targetTypeField"), QStringLiteral("Staff")));
        // The staff list arrives, and the staff field becomes its picker.
        QTRY_VERIFY(qobject_cast<QPushButton *>(shown(QStringLiteral("staffIdField"))));
        QCOMPARE(f.requestsTo(QStringLiteral("/api/admin/users")), 1);
        QVERIFY(!shown(QStringLiteral("classIdField")));
        QVERIFY(!shown(QStringLiteral("studentIdField")));
        // Staff are offered by name and role, so Ravi appears as "Ravi - teacher".
        QVERIFY(choose(QStringLiteral("staffIdField"), QStringLiteral("Ravi - teacher")));

        // Switching back must not bring the earlier choice with it: "Grade 5" is gone, and without
        // a class the student field is disabled again.
        QVERIFY(choose(QStringLiteral("targetTypeField"), QStringLiteral("Student")));
        QTRY_VERIFY(shown(QStringLiteral("classIdField")));
        QCOMPARE(rowText(QStringLiteral("classIdText")), QStringLiteral("Select Class"));
        QCOMPARE(rowText(QStringLiteral("studentIdText")), QStringLiteral("Select a class first"));
        QVERIFY(!shown(QStringLiteral("studentIdField"))->isEnabled());
        save();
        QTRY_VERIFY(last("POST", QStringLiteral("/api/duties")));
        // Nothing chosen earlier is sent: neither class 1 nor staff member 30 appears. An empty
        // class goes out as "", but an empty student or staff member as null.
        QCOMPARE(bodyText(last("POST", QStringLiteral("/api/duties"))),
                 QStringLiteral(R"({"target_type":"student","class_id":"","student_id":null,"staff_id":null,"note":"","file_url":null,"file_urls":[]})"));
    }

    // "Add New Subject" under the subject name field: the new subject is chosen and sent.
    void addNewSubjectFromTheField()
    {
        f.signIn("admin");
        serve(QStringLiteral("/lesson-plans"));
        // The subject list is empty, so the subject starts as a text field and not as a picker,
        // which the cast below checks.
        serve(QStringLiteral("/subjects"));
        f.backend->on("POST", QStringLiteral("/api/subjects"), CannedReply::json(ok(Json{{"id", 70}, {"name", "Music"}}), 201));
        f.backend->on("POST", QStringLiteral("/api/lesson-plans"), CannedReply::json(ok(Json{{"id", 1}}), 201));
        QVERIFY(f.openWorkspace(lessonConfig()));
        QVERIFY(openAdd());
        QVERIFY(qobject_cast<QLineEdit *>(shown(QStringLiteral("subjectField"))));
        click(shown(QStringLiteral("featureAddSubjectButton")));
        QTRY_VERIFY(f.navigator->findChild<QLineEdit *>(QStringLiteral("addSubjectName")));
        // A blank name does nothing.
        click(f.navigator->findChild<QPushButton *>(QStringLiteral("addSubjectAdd")));
        QCOMPARE(f.requestsOf("POST", QStringLiteral("/api/subjects")).size(), 0);
        // The blanks are typed on purpose: the request for the new subject must carry "Music"
        // without them.
        f.navigator->findChild<QLineEdit *>(QStringLiteral("addSubjectName"))->setText(QStringLiteral(" Music "));
        click(f.navigator->findChild<QPushButton *>(QStringLiteral("addSubjectAdd")));
        QTRY_VERIFY(last("POST", QStringLiteral("/api/subjects")));
        QCOMPARE(bodyText(last("POST", QStringLiteral("/api/subjects"))), QStringLiteral(R"({"name":"Music"})"));
        // The text field has given way to a picker row that already shows the new subject, with no
        // further choice by the user.
        QTRY_COMPARE(rowText(QStringLiteral("subjectText")), QStringLiteral("Music"));
        typeText(QStringLiteral("topicField"), QStringLiteral("Scales"));
        save();
        QTRY_VERIFY(last("POST", QStringLiteral("/api/lesson-plans")));
        // The subject goes out twice: its name under "subject" and the id 70 from the backend's
        // answer under "subject_id". This form has no student picker, so the account's active
        // student "s1" is added.
        QCOMPARE(bodyText(last("POST", QStringLiteral("/api/lesson-plans"))),
                 QStringLiteral(R"({"subject":"Music","topic":"Scales","subject_id":70,"student_id":"s1","file_url":null,"file_urls":[]})"));
    }

    // "Add New Subject" failing: the dialog stays with what was typed and shows the failure's
    // text (the backend's message, else "Failed: " and the failure's own), never nothing; the
    // keyboard is back in the name, and the form keeps its text field.
    void addNewSubjectFails_data()
    {
        QTest::addColumn<int>("status"); // 0: the connection drops
        QTest::addColumn<QString>("text");
        // Only the start of the toast is given, because the rest is the connection's own error
        // text.
        QTest::newRow("connection dropped") << 0 << "Failed: ";
        QTest::newRow("server failure") << 500 << "Server Error";
        QTest::newRow("refused") << 422 << "The name has already been taken.";
    }
    void addNewSubjectFails()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        f.signIn("admin");
        serve(QStringLiteral("/lesson-plans"));
        serve(QStringLiteral("/subjects"));
        // For a status of 0 the line is dropped, so the message in this reply never reaches the
        // form. For the other rows it is the text that must be shown.
        CannedReply reply = CannedReply::json(Json{{"success", false}, {"message", ss(text)}}, status);
        reply.dropLine = status == 0;
        f.backend->on("POST", QStringLiteral("/api/subjects"), reply);
        QVERIFY(f.openWorkspace(lessonConfig()));
        QVERIFY(openAdd());
        click(shown(QStringLiteral("featureAddSubjectButton")));
        QLineEdit *name = nullptr;
        QTRY_VERIFY((name = f.navigator->findChild<QLineEdit *>(QStringLiteral("addSubjectName"))) && name->isVisible());
        typeInto(name, QStringLiteral("Music"));
        auto *add = f.navigator->findChild<QPushButton *>(QStringLiteral("addSubjectAdd"));
        click(add);
        QTRY_VERIFY(f.toastText().startsWith(text));
        // For the dropped connection the toast has to be longer than "Failed: ", so a prefix with
        // nothing after it fails here. For the other rows matching the start is enough.
        QVERIFY(f.toastText().size() > text.size() || status != 0);
        // The button is enabled again once the failed request is over; the dialog is examined only
        // after that.
        QTRY_VERIFY(add->isEnabled());
        QCOMPARE(name->text(), QStringLiteral("Music"));
        QTRY_COMPARE(QApplication::focusWidget(), name);
        name->selectAll();
        // The keys go to whichever widget has the focus, not to the name field directly. They
        // replace the selected "Music", so "Drama" in the field proves that the keyboard really
        // works there.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Drama"));
        QCOMPARE(name->text(), QStringLiteral("Drama"));
        // A failed subject must not turn the form's text field into a picker.
        QVERIFY(qobject_cast<QLineEdit *>(shown(QStringLiteral("subjectField"))));
    }
};

// The test class is declared in this source file, so its moc output has to be included here, after
// the class, for Q_OBJECT to link.
QB_TEST_MAIN(FeatureFormTest)
#include "test_feature_form.moc"
