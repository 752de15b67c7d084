// The homework posting sheet as a teacher uses it against a loopback backend: two files
// uploaded behind "Uploading Attachment (1/2)" and "(2/2)" and then the body; a file over
// 10 MiB; an edit that already has five attachments; the class name before the classes arrive
// and for a class not among them; the required-field messages; choosing another class.
#include "core/async.h"
#include "screens/academics/homework_screen.h"
#include "screens/academics/homework_sheet.h"
#include "screens/academics/subject_picker_field.h"
#include "screens/screen_fixture.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// An empty string stands for no toast, so the tests can poll for the text they expect.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

// Wraps data in the success envelope that the canned replies of this test share.
Json ok(const Json &data)
{
    return Json{{"success", true}, {"data", data}};
}

} // namespace

// A test calls openScreen, then openSheet, works the form through its object names and reads what
// was sent from the backend's record. Extra replies are registered before the click that needs
// them.
class HomeworkSheetTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // One folder serves all tests of this object and is deleted with it; a name used twice refers
    // to the same file.
    QTemporaryDir m_dir;
    // Becomes null by itself when the screen is destroyed at tear-down, so no pointer to an old
    // screen carries over into the next test.
    QPointer<HomeworkScreen> m_screen;

    // Makes a file of an exact size by setting its length, without writing any content, which
    // keeps the one over 10 MiB cheap. An empty path means that the file could not be made.
    QString file(const QString &name, qint64 size)
    {
        const QString path = m_dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || !out.resize(size))
            return {};
        return path;
    }

    // Opens the screen as a teacher with no homework in the list. By default there are two
    // classes, one with a section and one without; holdClasses leaves the request for them
    // unanswered, so the sheet can be tested while it still waits.
    bool openScreen(const Json &classes = Json::array({Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}},
                                                        Json{{"id", 6}, {"name", "Class 6"}}}),
                    bool holdClasses = false)
    {
        f.setUp();
        f.backend->on("GET", QStringLiteral("/api/homework"), CannedReply::json(ok(Json::array())));
        CannedReply classReply = CannedReply::json(ok(classes));
        classReply.never = holdClasses;
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), classReply);
        f.backend->on("GET", QStringLiteral("/api/subjects"), [](const RecordedRequest &r) {
            // Class 6 gets one subject and any other class two, so the number of subjects in the
            // sheet tells whose subjects have been loaded.
            const bool six = r.query.queryItemValue(QStringLiteral("class_id")) == QLatin1String("6");
            return CannedReply::json(ok(six ? Json::array({Json{{"id", 61}, {"name", "Art"}}})
                                            : Json::array({Json{{"id", 19}, {"name", "Mathematics"}}, Json{{"id", 21}, {"name", "Science"}}})));
        });
        f.backend->on("POST", QStringLiteral("/api/homework"), CannedReply::json(ok(Json{{"id", 40}}), 201));
        f.auth = f.signedIn(nullptr, false, backendUser("teacher"));
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/homework"), [auth] { return new HomeworkScreen(*auth); }))
            return false;
        m_screen = qobject_cast<HomeworkScreen *>(f.navigator->currentPage());
        // True only when the current page really is a homework screen; the cast leaves the pointer
        // null otherwise.
        return m_screen;
    }

    // Starts the dialog without waiting for its outcome, then polls up to five seconds for the
    // sheet and returns null if none appears. Without an argument the sheet is for a new homework;
    // with one it edits that homework.
    HomeworkSheet *openSheet(std::optional<Json> homework = std::nullopt)
    {
        launch(m_screen->showAddDialog(std::move(homework)));
        HomeworkSheet *sheet = nullptr;
        return QTest::qWaitFor([&] { return (sheet = f.find<HomeworkSheet>(QStringLiteral("homeworkSheet"))) != nullptr; }, 5000) ? sheet
                                                                                                                              : nullptr;
    }

    // Counts the attachment rows that are not hidden within the sheet, each true adding 1. Hidden
    // rows are left out, so the number is what the teacher sees.
    static int rows(HomeworkSheet *sheet)
    {
        int n = 0;
        for (auto *row : sheet->findChildren<QWidget *>(QStringLiteral("homeworkAttachmentRow")))
            n += row->isVisibleTo(sheet);
        return n;
    }

    // Finds the latest request with this method on the homework path or below it, so a PUT to
    // /api/homework/7 matches too. GET never matches, and null means that nothing was sent. The
    // pointer refers to the backend's record; callers read it at once instead of keeping it.
    const RecordedRequest *homeworkSent(const QByteArray &method) const
    {
        const RecordedRequest *found = nullptr;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.method == method && r.path.startsWith(QStringLiteral("/api/homework")) && (method != "GET"))
                found = &r;
        return found;
    }

private slots:
    // Runs before each test function; without a usable folder the test stops here rather than
    // failing later on a missing attachment.
    void init() { QVERIFY(m_dir.isValid()); }
    void cleanup() { f.tearDown(); }

    // At 1280 × 720 the whole form shows: "Publish" stands inside the sheet without scrolling.
    void publishShowsWithoutScrolling()
    {
        QVERIFY(openScreen());
        HomeworkSheet *sheet = openSheet();
        QVERIFY(sheet);
        auto *publish = sheet->findChild<QPushButton *>(QStringLiteral("homeworkSaveButton"));
        // The classes have to be in the dropdown before anything is measured, so the form is
        // checked in its filled state.
        QTRY_VERIFY(publish->isVisible() && sheet->findChild<QComboBox *>(QStringLiteral("homeworkClassField"))->count() > 0);
        QWidget *card = sheet->parentWidget();
        QTRY_VERIFY(card->geometry().bottom() <= f.navigator->height());
        // The button's rectangle is moved into the card's coordinates, where the card's own
        // rectangle starts at 0, 0; contains then asks for the whole button and not just its top
        // edge.
        const QRect inCard(publish->mapTo(card, QPoint(0, 0)), publish->size());
        QTRY_VERIFY2(card->rect().contains(inCard), qPrintable(QStringLiteral("Publish at %1, card %2 high").arg(inCard.bottom()).arg(card->height())));
    }

    void postsWithTwoFiles()
    {
        QVERIFY(openScreen());
        CannedReply upload = CannedReply::json(ok(Json{{"url", "http://files.example/storage/uploads/homework/x/sheet.pdf"}}), 201);
        // Each upload's answer waits for releaseHeld, which keeps the progress title on show long
        // enough to be read.
        upload.held = true;
        f.backend->on("POST", QStringLiteral("/api/uploads"), upload);
        // Moves the screen three days ahead first, so the later checks can tell today from the day
        // that was on show: the due date sent is today, and the screen returns to today after the
        // save.
        m_screen->shiftSelectedDate(3);
        HomeworkSheet *sheet = openSheet();
        QVERIFY(sheet);
        auto *classes = sheet->findChild<QComboBox *>(QStringLiteral("homeworkClassField"));
        // A new homework starts with the first class chosen, and the name shown joins the class
        // and its section.
        QTRY_VERIFY(classes->isVisible() && classes->currentIndex() == 0);
        QCOMPARE(classes->currentText(), QStringLiteral("Class 5 - A"));
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("homeworkTitleField")), QStringLiteral("Fractions"));
        QTest::keyClicks(sheet->findChild<QPlainTextEdit *>(QStringLiteral("homeworkInstructionsField")), QStringLiteral("Do 1 to 12."));

        // The answer is queued before the click that opens the file dialog. It is one answer
        // holding two paths, as when both files are picked at once.
        f.fake.fileDialogs->pickAnswers.enqueue({file(QStringLiteral("one.pdf"), 2048), file(QStringLiteral("two.pdf"), 4096)});
        auto *attach = sheet->findChild<QPushButton *>(QStringLiteral("homeworkAttachButton"));
        QCOMPARE(attach->text(), QStringLiteral("Attach PDF or Image (Max 5)"));
        attach->click();
        QTRY_COMPARE(rows(sheet), 2);
        QCOMPARE(attach->text(), QStringLiteral("Add More Files (2/5)"));

        sheet->findChild<QPushButton *>(QStringLiteral("homeworkSaveButton"))->click();
        // Looks under the navigator, because the progress title is not a child of the sheet's form
        // to rely on, and gives an empty string while the label is missing or hidden.
        auto uploadTitle = [&] {
            auto *label = f.navigator->findChild<QLabel *>(QStringLiteral("uploadProgressTitle"));
            return label && label->isVisible() ? label->text() : QString();
        };
        QTRY_COMPARE(uploadTitle(), QStringLiteral("Uploading Attachment (1/2)"));
        QCOMPARE(sheet->findChild<QPushButton *>(QStringLiteral("homeworkSaveButton"))->text(), QStringLiteral("Publishing..."));
        // The request must have reached the backend before it is released; releasing earlier would
        // find nothing held and the count of 1 would fail.
        QTRY_VERIFY_WITH_TIMEOUT(f.requestsTo(QStringLiteral("/api/uploads")) == 1, 15000);
        QCOMPARE(f.backend->releaseHeld(), 1);
        // The second title comes only after the first answer: the files go up one after the other,
        // not together.
        QTRY_COMPARE(uploadTitle(), QStringLiteral("Uploading Attachment (2/2)"));
        QTRY_VERIFY_WITH_TIMEOUT(f.requestsTo(QStringLiteral("/api/uploads")) == 2, 15000);
        QCOMPARE(f.backend->releaseHeld(), 1);

        QTRY_VERIFY(homeworkSent("POST"));
        const Json body = homeworkSent("POST")->json();
        QStringList keys;
        for (auto it = body.begin(); it != body.end(); ++it)
            keys << QString::fromStdString(it.key());
        // The list comparison covers the order as well as the names, so a field that is added,
        // dropped or moved in the request body fails here.
        QCOMPARE(keys, (QStringList{"subject", "all_subjects", "subject_ids", "title", "description", "class_id", "class_name",
                                    "due_date", "has_attachment", "file_url", "file_urls"}));
        // No subject was chosen in the form, and the body then says "General".
        QCOMPARE(body["subject"], Json("General"));
        QCOMPARE(body["class_id"], Json(5));
        QCOMPARE(body["class_name"], Json("Class 5 - A"));
        QCOMPARE(body["file_urls"].size(), 2u);
        // Both addresses travel twice: as an array in file_urls and as that same array written out
        // as JSON text in file_url.
        QCOMPARE(body["file_url"], Json(body["file_urls"].dump()));
        QCOMPARE(body["due_date"], Json(ss(QDate::currentDate().toString(Qt::ISODate))));
        // Counted again at the end, so an upload repeated after the second answer would show up.
        int uploads = 0;
        for (const RecordedRequest &r : f.backend->requests())
            uploads += r.path == QLatin1String("/api/uploads");
        QCOMPARE(uploads, 2);

        QTRY_VERIFY(!f.find<HomeworkSheet>(QStringLiteral("homeworkSheet")));
        QTRY_COMPARE(toastText(), QStringLiteral("Homework created successfully"));
        QCOMPARE(m_screen->selectedDate(), QDate::currentDate());
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/homework")), 3); // load, the POST, the reload
    }

    void fileOverTenMegabytesKeepsTheSheet()
    {
        QVERIFY(openScreen());
        HomeworkSheet *sheet = openSheet();
        QVERIFY(sheet);
        // With a class chosen and both texts filled in, the file's size is the only thing left
        // that can stop the save.
        QTRY_VERIFY(sheet->classId().has_value());
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("homeworkTitleField")), QStringLiteral("Big"));
        QTest::keyClicks(sheet->findChild<QPlainTextEdit *>(QStringLiteral("homeworkInstructionsField")), QStringLiteral("Read it."));
        // 10 * 1024 * 1024 + 1 is 10,485,761 bytes, one more than the limit allows.
        f.fake.fileDialogs->pickAnswers.enqueue({file(QStringLiteral("big.pdf"), 10 * 1024 * 1024 + 1)});
        sheet->findChild<QPushButton *>(QStringLiteral("homeworkAttachButton"))->click();
        // The file is still listed when it is picked; the refusal comes only with the save.
        QTRY_COMPARE(rows(sheet), 1);
        sheet->findChild<QPushButton *>(QStringLiteral("homeworkSaveButton"))->click();
        QTRY_VERIFY(toastText().contains(QStringLiteral("File size must be 10 MB or less")));
        // The sheet must leave its saving state after the refusal, and the checks that follow show
        // that it kept the title and the file.
        QTRY_VERIFY(!sheet->isSaving());
        QVERIFY(f.find<HomeworkSheet>(QStringLiteral("homeworkSheet")));
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("homeworkTitleField"))->text(), QStringLiteral("Big"));
        QTRY_COMPARE(rows(sheet), 1);
        // The refused file stops the whole save, so no homework is posted without its attachment.
        QVERIFY(!homeworkSent("POST"));
    }

    void editWithFiveAttachments()
    {
        QVERIFY(openScreen());
        Json urls = Json::array();
        for (int i = 1; i <= 5; ++i)
            urls.push_back("/storage/homework/f" + std::to_string(i) + ".pdf");
        // The addresses come only from file_urls here, with file_url null, and all five must show
        // as rows as soon as the sheet is found.
        HomeworkSheet *sheet = openSheet(Json{{"id", 7}, {"title", "Five"}, {"description", "d"}, {"class_id", 5},
                                              {"class_name", "Class 5 - A"}, {"due_date", ss(QDate::currentDate().toString(Qt::ISODate))},
                                              {"file_url", nullptr}, {"file_urls", urls}});
        QVERIFY(sheet);
        QCOMPARE(rows(sheet), 5);
        auto *attach = sheet->findChild<QPushButton *>(QStringLiteral("homeworkAttachButton"));
        // At the limit of five the attach button is hidden; removing one file brings it back with
        // the count 4/5.
        QVERIFY(!attach->isVisibleTo(sheet));
        sheet->findChildren<QAbstractButton *>(QStringLiteral("homeworkAttachmentRemove")).first()->click();
        QTRY_COMPARE(rows(sheet), 4);
        QVERIFY(attach->isVisibleTo(sheet));
        QCOMPARE(attach->text(), QStringLiteral("Add More Files (4/5)"));
        QCOMPARE(sheet->findChild<QPushButton *>(QStringLiteral("homeworkSaveButton"))->text(), QStringLiteral("Save Changes"));
    }

    // An edit keeps its stored class name when its class is not among the loaded rows, or the
    // rows have not arrived; "Class #" and the id only when that name is empty. A new homework
    // saved before the classes arrive stops with "Select a class".
    void classNameEdgeCases_data()
    {
        QTest::addColumn<bool>("holdClasses");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("sentName");
        QTest::newRow("edit before classes arrive") << true << true << "Class 9 - C" << "Class 9 - C";
        QTest::newRow("edit before classes, no name") << true << true << "" << "Class #9";
        QTest::newRow("edit, class not among them") << false << true << "Class 9 - C" << "Class 9 - C";
        QTest::newRow("edit, not among them, no name") << false << true << "" << "Class #9";
        // An empty sentName marks the case in which nothing may be sent and the toast is checked
        // instead.
        QTest::newRow("new before classes arrive") << true << false << "" << "";
    }
    void classNameEdgeCases()
    {
        QFETCH(bool, holdClasses);
        QFETCH(bool, editing);
        QFETCH(QString, storedName);
        QFETCH(QString, sentName);
        QVERIFY(openScreen(Json::array({Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}}}), holdClasses));
        f.backend->on("PUT", QStringLiteral("/api/homework/7"), CannedReply::json(ok(Json{{"id", 7}})));
        std::optional<Json> homework;
        // Class 9 is not in the list of classes and subject 77 is not among the canned subjects,
        // so what is sent for them can only come from the stored homework.
        if (editing)
            homework = Json{{"id", 7}, {"title", "T"}, {"description", "D"}, {"class_id", 9}, {"class_name", ss(storedName)},
                            {"subject", "Art & Craft"}, {"subject_ids", Json::array({77})}, {"due_date", "2020-01-01"}};
        HomeworkSheet *sheet = openSheet(homework);
        QVERIFY(sheet);
        // The hidden progress bar marks that the classes have arrived. With the reply withheld
        // this wait could never end, so it is skipped.
        if (!holdClasses)
            QTRY_VERIFY(!sheet->findChild<QProgressBar *>(QStringLiteral("homeworkClassProgress"))->isVisibleTo(sheet));
        auto *classes = sheet->findChild<QComboBox *>(QStringLiteral("homeworkClassField"));
        if (!holdClasses)
            QCOMPARE(classes->currentIndex(), -1); // the dropdown shows no class
        // An edit brings its own title and instructions. A new homework needs both typed in, so
        // that the missing class is what stops the save.
        if (!editing) {
            QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("homeworkTitleField")), QStringLiteral("T"));
            QTest::keyClicks(sheet->findChild<QPlainTextEdit *>(QStringLiteral("homeworkInstructionsField")), QStringLiteral("D"));
        }
        sheet->findChild<QPushButton *>(QStringLiteral("homeworkSaveButton"))->click();
        if (sentName.isEmpty()) {
            QTRY_COMPARE(toastText(), QStringLiteral("Select a class"));
            QVERIFY(!homeworkSent("POST"));
            return;
        }
        // The edit goes out as a PUT even when the classes never arrive.
        QTRY_VERIFY(homeworkSent("PUT"));
        const Json body = homeworkSent("PUT")->json();
        QCOMPARE(body["class_id"], Json(9));
        QCOMPARE(body["class_name"], Json(ss(sentName)));
        QCOMPARE(body["subject"], Json("Art & Craft")); // untouched subjects keep their text
        QCOMPARE(body["subject_ids"], Json::array({77}));
        QCOMPARE(body["due_date"], Json("2020-01-01")); // a past due day is not moved
        QTRY_COMPARE(toastText(), QStringLiteral("Homework updated successfully"));
    }

    void requiredFields()
    {
        QVERIFY(openScreen());
        HomeworkSheet *sheet = openSheet();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->classId().has_value());
        // Three spaces must count as an empty title.
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("homeworkTitleField")), QStringLiteral("   "));
        sheet->findChild<QPushButton *>(QStringLiteral("homeworkSaveButton"))->click();
        auto *title = sheet->findChild<QLabel *>(QStringLiteral("homeworkTitleFieldError"));
        auto *instructions = sheet->findChild<QLabel *>(QStringLiteral("homeworkInstructionsFieldError"));
        QTRY_VERIFY(title->isVisibleTo(sheet));
        QCOMPARE(title->text(), QStringLiteral("Title is required"));
        // Both messages show after a single click, so the check does not stop at the first field
        // that is missing.
        QVERIFY(instructions->isVisibleTo(sheet));
        QCOMPARE(instructions->text(), QStringLiteral("Instructions are required"));
        QVERIFY(!homeworkSent("POST"));
    }

    // Creating a subject while "All subjects" is on turns it off and leaves the new subject as
    // the only one chosen; the request names the chosen class.
    void subjectCreatedWhileAllSubjectsIsOn()
    {
        QVERIFY(openScreen());
        f.backend->on("POST", QStringLiteral("/api/subjects"),
                      CannedReply::json(ok(Json{{"id", 99}, {"name", "Computer"}, {"class_id", 5}}), 201));
        HomeworkSheet *sheet = openSheet();
        QVERIFY(sheet);
        auto *field = sheet->findChild<HomeworkMultiSelectDropdownField *>(QStringLiteral("subjectField"));
        // Waits for the two subjects of the class chosen at the start before the picker is opened.
        QTRY_COMPARE(sheet->subjectCount(), 2);
        QVERIFY(field->openPicker().isValid());
        QWidget *picker = field->picker().content();
        picker->findChild<QCheckBox *>(QStringLiteral("subjectPickerAll"))->click();
        QVERIFY(sheet->allSubjects());
        picker->findChild<QPushButton *>(QStringLiteral("subjectPickerAdd"))->click();
        QLineEdit *name = nullptr;
        QTRY_VERIFY((name = f.navigator->findChild<QLineEdit *>(QStringLiteral("addSubjectName"))));
        f.navigator->findChild<QPushButton *>(QStringLiteral("addSubjectAdd"))->click(); // empty: nothing
        // The spaces around the name are there to be trimmed: the request must carry "Computer".
        QTest::keyClicks(name, QStringLiteral("  Computer "));
        f.navigator->findChild<QPushButton *>(QStringLiteral("addSubjectAdd"))->click();
        QTRY_COMPARE(sheet->chosenSubjectIds(), QList<qint64>{99});
        QVERIFY(!sheet->allSubjects());
        QCOMPARE(field->shownText(), QStringLiteral("Computer"));
        // Exactly one creation request shows that the earlier click on the empty name sent
        // nothing.
        int posts = 0;
        for (const RecordedRequest &r : f.backend->requests())
            posts += r.method == "POST" && r.path == QLatin1String("/api/subjects");
        QCOMPARE(posts, 1);
        QCOMPARE(f.lastTo(QStringLiteral("/api/subjects"))->json(), (Json{{"name", "Computer"}, {"class_id", 5}}));
    }

    // A subject that cannot be made keeps the dialog open with what was typed, and the failure
    // shows its text: the backend's message, else "Failed: " and the failure's own; the
    // keyboard is back in the name, and the subjects chosen stay as they were.
    void subjectCreationFails_data()
    {
        QTest::addColumn<int>("status"); // 0: the connection drops
        QTest::addColumn<QString>("shown");
        // Only the beginning is fixed here, since the rest is the text of the connection failure
        // itself.
        QTest::newRow("connection dropped") << 0 << "Failed: ";
        QTest::newRow("server failure") << 500 << "Server Error";
        QTest::newRow("refused") << 422 << "The name has already been taken.";
    }
    void subjectCreationFails()
    {
        QFETCH(int, status);
        QFETCH(QString, shown);
        QVERIFY(openScreen());
        CannedReply reply = CannedReply::json(Json{{"success", false}, {"message", ss(shown)}}, status);
        // Status 0 stands for a connection that is cut, so the JSON prepared above plays no part
        // in that case.
        reply.dropLine = status == 0;
        f.backend->on("POST", QStringLiteral("/api/subjects"), reply);
        HomeworkSheet *sheet = openSheet();
        QVERIFY(sheet);
        auto *field = sheet->findChild<HomeworkMultiSelectDropdownField *>(QStringLiteral("subjectField"));
        QTRY_COMPARE(sheet->subjectCount(), 2);
        // Kept for the last check, which proves that the failure changed nothing in the choice.
        const QList<qint64> chosen = sheet->chosenSubjectIds();
        QVERIFY(field->openPicker().isValid());
        click(field->picker().content()->findChild<QPushButton *>(QStringLiteral("subjectPickerAdd")));
        QLineEdit *name = nullptr;
        QTRY_VERIFY((name = f.navigator->findChild<QLineEdit *>(QStringLiteral("addSubjectName"))) && name->isVisible());
        typeInto(name, QStringLiteral("Computer"));
        auto *add = f.navigator->findChild<QPushButton *>(QStringLiteral("addSubjectAdd"));
        click(add);
        QTRY_VERIFY(currentToastText().startsWith(shown));
        // When the connection drops, something must follow the 8 characters of "Failed: "; for the
        // other two cases the prefix check is enough.
        QVERIFY(currentToastText().size() > shown.size() || status != 0);
        // The button comes back after the failure, so the teacher can try again from the same
        // dialog.
        QTRY_VERIFY(add->isEnabled());
        QCOMPARE(name->text(), QStringLiteral("Computer"));
        QTRY_COMPARE(QApplication::focusWidget(), name);
        name->selectAll();
        // The keys go to whichever widget has the focus rather than straight to the name field, so
        // the new text appears there only if the keyboard really returned to it.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Robotics"));
        QCOMPARE(name->text(), QStringLiteral("Robotics"));
        QCOMPARE(sheet->chosenSubjectIds(), chosen);
    }

    // Another class clears the chosen subjects and loads its own.
    void anotherClassClearsSubjects()
    {
        QVERIFY(openScreen());
        HomeworkSheet *sheet = openSheet();
        QVERIFY(sheet);
        auto *field = sheet->findChild<HomeworkMultiSelectDropdownField *>(QStringLiteral("subjectField"));
        QTRY_COMPARE(sheet->subjectCount(), 2);
        QVERIFY(field->canOpen());
        QVERIFY(field->openPicker().isValid());
        // The picker's rows are named by subject id; 21 is "Science" in the canned list.
        QTRY_VERIFY(field->picker().content()->findChild<QCheckBox *>(QStringLiteral("subjectPickerRow21")));
        field->picker().content()->findChild<QCheckBox *>(QStringLiteral("subjectPickerRow21"))->click();
        QCOMPARE(sheet->chosenSubjectIds(), QList<qint64>{21});
        QCOMPARE(field->shownText(), QStringLiteral("Science"));
        field->picker().close();
        auto *classes = sheet->findChild<QComboBox *>(QStringLiteral("homeworkClassField"));
        classes->setCurrentIndex(1);
        // Changing the index in code does not emit activated, which Qt keeps for a choice made by
        // the user, so the test emits it by hand.
        emit classes->activated(1);
        // Checked without waiting: the old choice must be gone at once, before the subjects of the
        // new class arrive.
        QVERIFY(sheet->chosenSubjectIds().isEmpty());
        // Falling from two to one shows that class 6's own list has replaced the first.
        QTRY_COMPARE(sheet->subjectCount(), 1);
        QCOMPARE(field->shownText(), QStringLiteral("Select subjects"));
        QCOMPARE(f.lastTo(QStringLiteral("/api/subjects"))->query.queryItemValue(QStringLiteral("class_id")), QStringLiteral("6"));
    }
};

QTEST_MAIN(HomeworkSheetTest)
#include "test_homework_sheet.moc"
