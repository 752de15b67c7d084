// Correcting and deleting one posted result against a loopback backend, as staff do it from a
// student's result cards: an edit with a new file (its progress dialog, the upload, the update,
// "Result updated", the screen back on today); an edit that keeps the stored file; no file at
// all; another class; a save that fails three ways; the class list empty or refused; an old
// publish date kept; deleting in each mode (once at a time), and "Cancel"; the card menus of
// the two modes; the filter line. With QB_SCREENSHOTS set to a folder, the window during the
// upload is written there.
#include "core/async.h"
#include "core/dialogs.h"
#include "screens/academics/results_marks_entry.h"
#include "screens/academics/results_screen.h"
#include "screens/academics/results_tiles.h"
#include "screens/academics/results_test_views.h"
#include "services/school_api_service.h"
#include "screens/screen_fixture.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/form_builder.h"
#include "widgets/form_fields.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// Gives a timestamp offset days from today, so -3 on the 10th gives the 7th followed by T10:00:00.
// The rows stay relative to the day of the run, which lets the tests compare them with
// currentDate().addDays(-3) instead of a fixed day.
std::string dayText(int offset, const char *time = "T10:00:00")
{
    return ss(QDate::currentDate().addDays(offset).toString(Qt::ISODate)) + time;
}

// Aarav's two results three days ago: one with a stored file (no type), one without a file.
Json examRecords()
{
    Json rows = Json::array();
    // This record has no subject_id and its subject is lower case with a trailing blank, so the
    // entry can find id 19 only by comparing names. It also has a file without a file_type, which
    // editKeepsTheStoredFile expects to go out as null.
    rows.push_back(Json{{"id", 41}, {"title", "Unit Test 2"}, {"subject", "mathematics "}, {"class_id", 5}, {"class_name", "Class 5 - A"},
                        {"student_id", 1001}, {"student_name", "Aarav"}, {"published_at", dayText(-3)},
                        {"file_url", "/storage/results/ut2.pdf"}, {"file_name", "ut2.pdf"},
                        {"results", Json::array({Json{{"subject", "Maths"}, {"marks", 40}, {"total_marks", 50}}})}});
    // Carries its own subject_id, 20, which is English in class 5, and no file_url or file_name.
    // That makes it the record whose save must be stopped for want of a file.
    rows.push_back(Json{{"id", 42}, {"title", "Olympiad"}, {"subject", "English"}, {"subject_id", 20}, {"class_id", 5},
                        {"class_name", "Class 5 - A"}, {"student_id", 1001}, {"student_name", "Aarav"},
                        {"published_at", dayText(-3, "T15:00:00")},
                        {"results", Json::array({Json{{"subject", "English"}, {"marks", 30}, {"total_marks", 50}}})}});
    return rows;
}

// The row has no title, so its card is looked up as "Exam Result" in deleting().
Json classTestRows()
{
    return Json::array({Json{{"id", 51}, {"student_id", 1001}, {"class_id", 5}, {"subject", "Maths"}, {"marks_obtained", 18},
                             {"max_marks", 20}, {"test_date", dayText(-3)}, {"student_name", "Aarav"}, {"class_name", "Class 5 - A"}}});
}

Json classRows()
{
    // The entry shows a class as name and section, "Class 5 - A", or as the bare name when there
    // is no section, as with "Class 8". Tests find classes by these texts, so a change here must
    // be carried into them.
    return Json::array({Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}}, Json{{"id", 7}, {"name", "Class 7"}, {"section", "B"}},
                        Json{{"id", 8}, {"name", "Class 8"}}});
}

// Lists the keys in the object's own iteration order. The list editWithANewFile expects is not
// alphabetical, so its comparison checks the order of the fields in the body as well as their
// names.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

} // namespace

// The private slots are the tests, apart from init, cleanup and the _data slots, which Qt Test
// calls around them. The backend and screen are built by openAs inside each test and not in init,
// because each test picks its own mode and class answers; cleanup then takes them down.
class ResultsMarksEntryTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    QTemporaryDir m_dir;
    // A QPointer turns null when the screen is destroyed, so it cannot dangle after tearDown.
    QPointer<ResultsScreen> m_screen;
    // Read by the subjects handler when a request arrives, not when the handler is registered, so
    // a test may set it at any time before class 7 is chosen.
    bool m_holdClassSeven = false;

    // Registers the default replies, signs a teacher in and opens the screen in the given mode.
    // The replies must be in place before f.open, since the screen loads its results as it opens.
    // Returns false when the page does not open or is not a ResultsScreen, so callers wrap it in
    // QVERIFY. A test that needs another answer registers the same route again afterwards.
    bool openAs(ResultsScreenMode mode, const Json &classes = classRows(), int classStatus = 200)
    {
        f.setUp();
        const bool exam = mode == ResultsScreenMode::exam;
        f.backend->on("GET", exam ? QStringLiteral("/api/exam-results/teacher") : QStringLiteral("/api/class-test-results"),
                      CannedReply::json(envelope(exam ? examRecords() : classTestRows())));
        // Both class routes get the same answer, so the tests hold whichever of the two the screen
        // asks. With a status other than 200 the classes argument is ignored and the refusal
        // carries the message that noClassList expects as its toast.
        f.backend->on("GET", QStringLiteral("/api/admin/classes"),
                      CannedReply::json(classStatus == 200 ? envelope(classes) : Json{{"success", false}, {"message", "Classes are closed"}},
                                        classStatus));
        f.backend->on("GET", QStringLiteral("/api/meta/classes"),
                      CannedReply::json(classStatus == 200 ? envelope(classes) : Json{{"success", false}, {"message", "Classes are closed"}},
                                        classStatus));
        // Answers by the class asked for: two subjects for class 5, one for class 7 and an empty
        // list for any other, which is how class 8 comes to need a typed subject.
        f.backend->on("GET", QStringLiteral("/api/subjects"), [this](const RecordedRequest &r) {
            const QString klass = r.query.queryItemValue(QStringLiteral("class_id"));
            Json rows = Json::array();
            if (klass == QLatin1String("5"))
                rows = Json::array({Json{{"id", 19}, {"name", "Mathematics"}}, Json{{"id", 20}, {"name", "English"}}});
            else if (klass == QLatin1String("7"))
                rows = Json::array({Json{{"id", 31}, {"name", "Art"}}});
            CannedReply reply = CannedReply::json(envelope(rows));
            // Only class 7's reply is ever held, so opening a class 5 record still finishes while
            // the flag is set.
            reply.held = klass == QLatin1String("7") && m_holdClassSeven;
            return reply;
        });
        for (int id : {41, 42})
            f.backend->on("POST", QStringLiteral("/api/exam-results/%1/update").arg(id),
                          CannedReply::json(envelope(Json{{"id", id}})));
        f.backend->on("POST", QStringLiteral("/api/exam-results/41/delete"), CannedReply::json(envelope(nullptr)));
        f.backend->on("DELETE", QStringLiteral("/api/class-test-results/51"), CannedReply::json(envelope(nullptr)));
        f.auth = f.signedIn(nullptr, false, backendUser("teacher"));
        // The page factory captures the plain pointer; the fixture's auth member keeps the
        // provider alive for the screen, which holds a reference to it.
        AuthProvider *auth = f.auth.get();
        const QString route = exam ? QStringLiteral("/results") : QStringLiteral("/class-test-results");
        if (!f.open(route, [auth, mode] { return new ResultsScreen(*auth, mode); }))
            return false;
        m_screen = qobject_cast<ResultsScreen *>(f.navigator->currentPage());
        // Null when the current page is some other type, which makes openAs return false.
        return m_screen;
    }

    // Must stay below f: members are built in declaration order, and this one is built from the
    // fixture.
    ResultsView results{f};

    // Opens Aarav's results; the card titled title, or nullptr when it never shows.
    ExamResultSummaryCard *card(const QString &title)
    {
        // The cards sit two levels down, so the class is tapped first and then the student; a
        // failed tap ends the search at once.
        if (!results.tap(QStringLiteral("Class 5 - A")) || !results.tap(QStringLiteral("Aarav")))
            return nullptr;
        ExamResultSummaryCard *found = nullptr;
        // The condition stores each lookup in found, so the pointer that ends the wait is the one
        // returned. After 15 seconds without a card the result is nullptr.
        return QTest::qWaitFor([&] { return (found = results.card(title)) != nullptr; }, 15000) ? found : nullptr;
    }

    QWidget *view() const { return results.view(); }
    ResultMarksEntry *entry() const { return results.entry(); }

    // The entry for one record, opened as Edit does.
    ResultMarksEntry *editRecord(const Json &record)
    {
        // Goes straight to the dialog without passing through a card and its menu, so a test can
        // hand in a record that the backend never listed, as anOldPublishDateIsKept does. The
        // entry appears only after its lists have loaded, hence the polling.
        launch(m_screen->showUploadResultsDialog(record));
        ResultMarksEntry *sheet = nullptr;
        return QTest::qWaitFor([&] { return (sheet = entry()) != nullptr; }, 15000) ? sheet : nullptr;
    }

    // Makes a real file of the given size in the temporary folder by stretching an empty one, and
    // returns its path. An empty path means it could not be opened or resized. The folder and its
    // files go away with the test object.
    QString file(const QString &name, qint64 size = 2048)
    {
        const QString path = m_dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || !out.resize(size))
            return {};
        return path;
    }

    // Matches the method exactly but the path by its start: "/api/exam-results" also takes in
    // "/api/exam-results/41/update". Tests use that short prefix to show that no POST of either
    // kind went out.
    QList<const RecordedRequest *> sent(const QByteArray &method, const QString &prefix) const
    {
        QList<const RecordedRequest *> out;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.method == method && r.path.startsWith(prefix))
                out << &r;
        return out;
    }

    // Clicks the button as a user would, so the form's own checks run before anything is sent.
    static void save(ResultMarksEntry *sheet) { click(sheet->findChild<QPushButton *>(QStringLiteral("resultSaveButton"))); }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // anotherClass turns this on, and all tests share one object, so it is put back before
        // each test and each data row.
        m_holdClassSeven = false;
    }
    void cleanup()
    {
        // Timeouts and preloaded dialog answers are static and outlive the fixture. Qt Test runs
        // cleanup after a failed test too, so the 300 ms limit or an unused answer cannot leak
        // into the next row.
        SchoolApiService::setTimeouts({});
        Dialogs::reset();
        f.tearDown();
    }

    void editWithANewFile()
    {
        QVERIFY(openAs(ResultsScreenMode::exam));
        CannedReply upload = CannedReply::json(envelope(Json{{"url", "/storage/uploads/exam-results/k2/marks.pdf"},
                                                             {"path", "uploads/exam-results/k2/marks.pdf"},
                                                             {"name", "marks.pdf"},
                                                             {"mime", "application/pdf"}}),
                                               201);
        // The reply is held so that the saving state stays on screen long enough to be checked;
        // the test lets it go with releaseHeld.
        upload.held = true;
        f.backend->on("POST", QStringLiteral("/api/uploads"), upload);
        ExamResultSummaryCard *result = card(QStringLiteral("Unit Test 2"));
        QVERIFY(result);
        QCOMPARE(m_screen->dates().selectedDate, QDate::currentDate().addDays(-3)); // the student's latest posted day
        QMenu *menu = results.openMenu(result->title());
        QVERIFY(menu);
        QVERIFY(ResultsView::choose(menu, "resultActionsMenuEdit"));
        ResultMarksEntry *sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = entry()), 15000);
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("resultEntryTitle"))->text(), QStringLiteral("Edit Exam Result"));
        QCOMPARE(sheet->findChild<QComboBox *>(QStringLiteral("classIdField"))->currentText(), QStringLiteral("Class 5 - A"));
        // The record's subject matches a subject's name apart from case and blanks.
        QCOMPARE(sheet->subjectId(), std::optional<qint64>(19));
        QCOMPARE(sheet->findChild<QComboBox *>(QStringLiteral("subjectIdField"))->currentText(), QStringLiteral("Mathematics"));
        QCOMPARE(sheet->fileButton()->text(), QStringLiteral("ut2.pdf"));
        QCOMPARE(sheet->fileHint(), QStringLiteral("Current file will be kept"));

        typeInto(sheet->findChild<QLineEdit *>(QStringLiteral("titleField")), QStringLiteral("Unit Test 2 (corrected)"));
        // The answer has to be queued before the click, since the click is what opens the file
        // dialog that takes it.
        f.fake.fileDialogs->pickAnswers.enqueue({file(QStringLiteral("marks.pdf"))});
        click(sheet->fileButton());
        QTRY_COMPARE(sheet->fileButton()->text(), QStringLiteral("marks.pdf"));
        QCOMPARE(sheet->fileHint(), QStringLiteral("PDF, Excel, CSV, Word, or image"));

        save(sheet);
        // Gives the progress dialog's title, or an empty string when the label is missing or
        // hidden. The same helper therefore serves to wait for the dialog and, later, to wait
        // until it is gone.
        auto uploadTitle = [&] {
            auto *label = f.navigator->findChild<QLabel *>(QStringLiteral("uploadProgressTitle"));
            return label && label->isVisible() ? label->text() : QString();
        };
        QTRY_COMPARE(uploadTitle(), QStringLiteral("Uploading Result File"));
        auto *button = sheet->findChild<BusyButton *>(QStringLiteral("resultSaveButton"));
        // While a save runs, the button is busy and both ways out, the close button and dismissing
        // the sheet, are shut. aFailedSaveKeepsTheEntry checks that they open again.
        QVERIFY(button->isBusy());
        QCOMPARE(button->text(), QStringLiteral("Saving..."));
        QVERIFY(!sheet->findChild<QToolButton *>(QStringLiteral("resultEntryClose"))->isEnabled());
        QVERIFY(!sheet->handle().isDismissible());
        // The title can show before the request has arrived, so this waits for it; lastTo is
        // dereferenced just below.
        QTRY_VERIFY_WITH_TIMEOUT(f.requestsTo(QStringLiteral("/api/uploads")) == 1, 15000);
        if (const QString dir = qEnvironmentVariable("QB_SCREENSHOTS"); !dir.isEmpty())
            f.navigator->window()->grab().save(QDir(dir).filePath(QStringLiteral("results_edit_uploading.png")));
        const QByteArray form = f.lastTo(QStringLiteral("/api/uploads"))->body;
        // In a multipart body a blank line parts a field's headers from its value, so this finds
        // the module field together with its value and not just the two words somewhere in the
        // form.
        QVERIFY(form.contains("name=\"module\"\r\n\r\nexam-results"));
        QVERIFY(form.contains("filename=\"marks.pdf\""));
        // Settling gives an update sent too early the time to arrive. Finding none then shows that
        // the update waits for the upload's reply, whose address it has to carry.
        QVERIFY(f.backend->settle());
        QVERIFY(sent("POST", QStringLiteral("/api/exam-results/41/update")).isEmpty());
        QCOMPARE(f.backend->releaseHeld(), 1);

        QTRY_VERIFY_WITH_TIMEOUT(!sent("POST", QStringLiteral("/api/exam-results/41/update")).isEmpty(), 15000);
        const Json body = sent("POST", QStringLiteral("/api/exam-results/41/update")).last()->json();
        QCOMPARE(keysOf(body), (QStringList{"class_id", "title", "subject", "subject_id", "published_at", "file_url", "file_name", "file_type"}));
        QCOMPARE(body["class_id"], Json(5));
        QCOMPARE(body["title"], Json("Unit Test 2 (corrected)"));
        // The subject was not chosen again, so the record's own text goes back with only its
        // blanks trimmed, not the listed name "Mathematics". The id beside it is still the matched
        // 19. In anotherClass, where a subject is picked, its listed name is sent.
        QCOMPARE(body["subject"], Json("mathematics"));
        QCOMPARE(body["subject_id"], Json(19));
        // Only the day is sent: the record's T10:00:00 is dropped.
        QCOMPARE(body["published_at"], Json(ss(QDate::currentDate().addDays(-3).toString(Qt::ISODate))));
        // The upload reply holds both a url and a path; the url is the one stored with the result.
        QCOMPARE(body["file_url"], Json("/storage/uploads/exam-results/k2/marks.pdf"));
        QCOMPARE(body["file_name"], Json("marks.pdf"));
        QCOMPARE(body["file_type"], Json("application/pdf"));

        QTRY_VERIFY(!entry());
        QTRY_VERIFY(uploadTitle().isEmpty());
        QTRY_COMPARE(toastText(), QStringLiteral("Result updated"));
        // The screen stood on the day three days back since the student was opened, so being on
        // today shows that the save moved it.
        QCOMPARE(m_screen->dates().selectedDate, QDate::currentDate());
        QCOMPARE(m_screen->dates().selectedExamIndex, 0);
        // One load came from opening the screen and the second from the save.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/exam-results/teacher")), 2);
    }

    // Saved without a new file: nothing is uploaded and the stored file goes again as it was.
    void editKeepsTheStoredFile()
    {
        QVERIFY(openAs(ResultsScreenMode::exam));
        ResultMarksEntry *sheet = editRecord(examRecords()[0]);
        QVERIFY(sheet);
        save(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(!sent("POST", QStringLiteral("/api/exam-results/41/update")).isEmpty(), 15000);
        const Json body = sent("POST", QStringLiteral("/api/exam-results/41/update")).last()->json();
        QCOMPARE(body["file_url"], Json("/storage/results/ut2.pdf"));
        QCOMPARE(body["file_name"], Json("ut2.pdf"));
        // Json() is null: the record has no type, and none is made up from the file's name.
        QCOMPARE(body["file_type"], Json());
        QCOMPARE(body["title"], Json("Unit Test 2"));
        // Counting uploads means something only once everything already on its way has arrived, so
        // the settle comes before the check for zero.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(QStringLiteral("/api/uploads")), 0);
        QTRY_COMPARE(toastText(), QStringLiteral("Result updated"));
    }

    // Neither a stored file nor a new one: the save must stop at the toast, with the entry still
    // open and usable and no request sent.
    void aResultNeedsAFile()
    {
        QVERIFY(openAs(ResultsScreenMode::exam));
        ResultMarksEntry *sheet = editRecord(examRecords()[1]);
        QVERIFY(sheet);
        QCOMPARE(sheet->fileButton()->text(), QStringLiteral("Attach result file"));
        QCOMPARE(sheet->fileHint(), QString());
        QCOMPARE(sheet->subjectId(), std::optional<qint64>(20));
        save(sheet);
        QTRY_COMPARE(toastText(), QStringLiteral("Attach result file first"));
        QTRY_VERIFY(!sheet->form()->isBusy());
        QVERIFY(entry());
        QVERIFY(f.backend->settle());
        QVERIFY(sent("POST", QStringLiteral("/api/exam-results")).isEmpty());
        QCOMPARE(f.requestsTo(QStringLiteral("/api/uploads")), 0);
    }

    // Another class clears the subject and loads that class's subjects; a class without
    // subjects asks for the subject as text.
    void anotherClass()
    {
        // Holding class 7's subjects makes the loading state last until the test releases it.
        m_holdClassSeven = true;
        QVERIFY(openAs(ResultsScreenMode::exam));
        ResultMarksEntry *sheet = editRecord(examRecords()[0]);
        QVERIFY(sheet);
        auto *classes = sheet->findChild<QComboBox *>(QStringLiteral("classIdField"));
        auto *subjects = sheet->findChild<QComboBox *>(QStringLiteral("subjectIdField"));
        auto *typed = sheet->findChild<QLineEdit *>(QStringLiteral("subjectField"));
        auto *spinner = sheet->findChild<QWidget *>(QStringLiteral("resultSubjectsLoading"));
        // Exactly one of three widgets shows at a time: the subject list, the text field or the
        // spinner. isVisibleTo asks about visibility within the sheet, whatever the state of the
        // windows around it.
        QVERIFY(subjects->isVisibleTo(sheet) && !typed->isVisibleTo(sheet) && !spinner->isVisibleTo(sheet));

        classes->setCurrentIndex(classes->findText(QStringLiteral("Class 7 - B")));
        // Checked without waiting: the change of class must clear the old subject and show the
        // spinner within the same call, so that class 5's subject can never be saved with class 7.
        QVERIFY(sheet->subjectsLoading());
        QVERIFY(spinner->isVisibleTo(sheet) && !subjects->isVisibleTo(sheet) && !typed->isVisibleTo(sheet));
        QCOMPARE(sheet->subjectId(), std::nullopt);
        // The last subjects request may still be the one for class 5, so the test waits for class
        // 7's before it releases the held reply.
        QTRY_VERIFY_WITH_TIMEOUT(f.lastTo(QStringLiteral("/api/subjects"))->query.queryItemValue(QStringLiteral("class_id")) == u"7", 15000);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY(!sheet->subjectsLoading());
        QVERIFY(subjects->isVisibleTo(sheet) && !spinner->isVisibleTo(sheet));
        QCOMPARE(subjects->count(), 1);
        // Even a single subject is not chosen for the user, so the save below fails on the missing
        // subject.
        QCOMPARE(subjects->currentIndex(), -1);
        save(sheet);
        auto *subjectError = sheet->form()->messageLabel("subject_id");
        QTRY_VERIFY(subjectError->isVisibleTo(sheet));
        QCOMPARE(subjectError->text(), QStringLiteral("Subject is required"));
        QVERIFY(f.backend->settle());
        QVERIFY(sent("POST", QStringLiteral("/api/exam-results")).isEmpty());

        // A class without subjects: the subject is typed.
        classes->setCurrentIndex(classes->findText(QStringLiteral("Class 8")));
        QTRY_VERIFY(typed->isVisibleTo(sheet));
        // The error belonged to the list, so it goes away with it. The text field starts empty and
        // does not take over the record's old subject.
        QVERIFY(!subjects->isVisibleTo(sheet) && !subjectError->isVisibleTo(sheet));
        QCOMPARE(typed->text(), QString());
        save(sheet);
        // The same message now sits on "subject" and not on "subject_id", since the text field is
        // the one in use.
        QTRY_COMPARE(sheet->form()->fieldError("subject"), QStringLiteral("Subject is required"));

        // Back to class 7 and its one subject: the choice names the subject.
        classes->setCurrentIndex(classes->findText(QStringLiteral("Class 7 - B")));
        // The total is kept because QTRY_VERIFY evaluates its condition repeatedly, and once more
        // after it holds. Early rounds add 0, the round after the request arrives adds 1, and the
        // last adds 0 again, so the sum stays 1. A bare releaseHeld() == 1 would fail on that last
        // evaluation. It also shows that going back to class 7 asks for its subjects anew.
        int released = 0;
        QTRY_VERIFY_WITH_TIMEOUT((released += f.backend->releaseHeld()) == 1, 15000);
        QTRY_VERIFY(subjects->isVisibleTo(sheet));
        subjects->setCurrentIndex(0);
        QCOMPARE(sheet->subjectId(), std::optional<qint64>(31));
        save(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(!sent("POST", QStringLiteral("/api/exam-results/41/update")).isEmpty(), 15000);
        const Json body = sent("POST", QStringLiteral("/api/exam-results/41/update")).last()->json();
        QCOMPARE(body["class_id"], Json(7));
        QCOMPARE(body["subject"], Json("Art"));
        QCOMPARE(body["subject_id"], Json(31));
    }

    // A save that fails names its reason; the entry stays open with what was entered and no
    // update is taken for done.
    void aFailedSaveKeepsTheEntry_data()
    {
        // The rows fail at different points: the server turns the update down, the upload succeeds
        // but its reply has no url, or the update gets no answer within the time limit.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("toast");
        QTest::newRow("the update refused") << "refused" << "The selected subject is invalid.";
        QTest::newRow("an upload reply without an address") << "no address" << "Upload failed";
        QTest::newRow("the update never answers") << "no answer"
                                             << "Request timed out: the server did not answer in time. The server may have "
                                                "stored it: check before trying again";
    }
    void aFailedSaveKeepsTheEntry()
    {
        QFETCH(QString, failure);
        QFETCH(QString, toast);
        QVERIFY(openAs(ResultsScreenMode::exam));
        const QString update = QStringLiteral("/api/exam-results/41/update");
        if (failure == u"refused") {
            // Registered after openAs, so that it takes the place of the successful update reply
            // set there.
            f.backend->on("POST", update, CannedReply::json(Json{{"success", false}, {"message", "The selected subject is invalid."}}, 422));
        } else if (failure == u"no address") {
            f.backend->on("POST", QStringLiteral("/api/uploads"), CannedReply::json(envelope(Json{{"name", "marks.pdf"}}), 201));
        } else {
            CannedReply never;
            never.never = true;
            f.backend->on("POST", update, never);
            // The limit is cut to 300 ms so that this row does not sit through the normal one.
            SchoolApiService::setTimeouts({.requestMs = 300});
        }
        ResultMarksEntry *sheet = editRecord(examRecords()[0]);
        QVERIFY(sheet);
        typeInto(sheet->findChild<QLineEdit *>(QStringLiteral("titleField")), QStringLiteral("Kept"));
        // Only this row picks a file: without a new file nothing is uploaded, and the upload's
        // reply could not matter.
        if (failure == u"no address") {
            f.fake.fileDialogs->pickAnswers.enqueue({file(QStringLiteral("marks.pdf"))});
            click(sheet->fileButton());
            QTRY_COMPARE(sheet->fileButton()->text(), QStringLiteral("marks.pdf"));
        }
        save(sheet);
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), toast, 15000);
        // Back to the normal limits as soon as the toast has shown, so that the checks below do
        // not run under the short one.
        SchoolApiService::setTimeouts({});
        QTRY_VERIFY(!sheet->form()->isBusy());
        QVERIFY(entry());
        QVERIFY(sheet->handle().isDismissible());
        QVERIFY(sheet->findChild<QToolButton *>(QStringLiteral("resultEntryClose"))->isEnabled());
        QVERIFY(sheet->fileButton()->isEnabled());
        QCOMPARE(sheet->form()->text("title"), QStringLiteral("Kept"));
        // A reply without an address ends the save before the update, so 0 are sent. The other
        // rows send exactly 1, which also shows that a timed-out update is not repeated: the
        // server may already have stored it.
        QCOMPARE(sent("POST", update).size(), failure == u"no address" ? 0 : 1);
        // The progress dialog may be destroyed or merely hidden after a failure, and either will
        // do.
        QVERIFY(!f.navigator->findChild<QWidget *>(QStringLiteral("uploadProgressTitle")) ||
                !f.navigator->findChild<QWidget *>(QStringLiteral("uploadProgressTitle"))->isVisible());
        // Still just the load from opening: a failed save does not reload the results.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/exam-results/teacher")), 1);
    }

    // A record published two years ago opens the calendar on its own day and keeps it.
    void anOldPublishDateIsKept()
    {
        QVERIFY(openAs(ResultsScreenMode::exam));
        Json record = examRecords()[0];
        // 730 days back, well outside a range of one year around today, so the calendar has to
        // make room for it.
        const QDate stored = QDate::currentDate().addDays(-2 * 365);
        record["published_at"] = ss(stored.toString(Qt::ISODate)) + "T09:00:00";
        ResultMarksEntry *sheet = editRecord(record);
        QVERIFY(sheet);
        auto *date = sheet->findChild<QLineEdit *>(QStringLiteral("publishedAtField"));
        QCOMPARE(date->text(), stored.toString(Qt::ISODate));
        click(date);
        QCalendarWidget *calendar = nullptr;
        QTRY_VERIFY((calendar = f.find<QCalendarWidget>(QStringLiteral("dialogCalendar"))));
        QCOMPARE(calendar->selectedDate(), stored);
        // QCalendarWidget keeps its selected date within its minimum and maximum. The range must
        // therefore reach back to the stored day, or the calendar would open on a later one and OK
        // would change the date.
        QCOMPARE(calendar->minimumDate(), stored);
        QCOMPARE(calendar->maximumDate(), QDate::currentDate().addDays(365));
        // OK without picking anything must leave the date as it was; the update sent below proves
        // it.
        click(f.find<QPushButton>(QStringLiteral("dialogOk")));
        QTRY_VERIFY(!f.find<QCalendarWidget>(QStringLiteral("dialogCalendar")));
        save(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(!sent("POST", QStringLiteral("/api/exam-results/41/update")).isEmpty(), 15000);
        QCOMPARE(sent("POST", QStringLiteral("/api/exam-results/41/update")).last()->json()["published_at"],
                 Json(ss(stored.toString(Qt::ISODate))));
    }

    // Without classes there is nothing to correct against: no entry opens.
    void noClassList_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        QTest::newRow("empty") << 200 << "No classes available";
        QTest::newRow("refused") << 403 << "Classes are closed";
    }
    void noClassList()
    {
        QFETCH(int, status);
        QFETCH(QString, toast);
        // In the refused row the empty array is not used, because openAs answers 403 with a
        // message instead.
        QVERIFY(openAs(ResultsScreenMode::exam, Json::array(), status));
        launch(m_screen->showUploadResultsDialog(examRecords()[0]));
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), toast, 15000);
        QVERIFY(!entry());
        QVERIFY(f.backend->settle());
        // Subjects are asked for by class, so the dialog must give up before it gets that far.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/subjects")), 0);
    }

    // "Delete" in each mode, and "Cancel"; "Edit" only for exam results.
    void deleting_data()
    {
        // The mode travels as an int and is cast back to ResultsScreenMode in deleting().
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        const int exam = int(ResultsScreenMode::exam);
        const int classTest = int(ResultsScreenMode::classTest);
        QTest::newRow("exam") << exam << true << "Unit Test 2" << QByteArray("POST") << "/api/exam-results/41/delete";
        // The cancelled rows keep the method and path of the deletion, so the test can show that
        // this very request was not sent.
        QTest::newRow("exam, cancelled") << exam << false << "Unit Test 2" << QByteArray("POST") << "/api/exam-results/41/delete";
        QTest::newRow("class test") << classTest << true << "Exam Result" << QByteArray("DELETE") << "/api/class-test-results/51";
        QTest::newRow("class test, cancelled") << classTest << false << "Exam Result" << QByteArray("DELETE")
                                               << "/api/class-test-results/51";
    }
    void deleting()
    {
        QFETCH(int, mode);
        QFETCH(bool, confirm);
        QFETCH(QString, title);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        const auto screenMode = ResultsScreenMode(mode);
        QVERIFY(openAs(screenMode));
        CannedReply done = CannedReply::json(envelope(nullptr));
        // Held so that the first deletion is still running when the second Delete is tried.
        done.held = true;
        f.backend->on(method, path, done);
        const QString load = screenMode == ResultsScreenMode::exam ? QStringLiteral("/api/exam-results/teacher")
                                                                   : QStringLiteral("/api/class-test-results");
        QVERIFY(card(title));
        QMenu *menu = results.openMenu(title);
        QVERIFY(menu);
        QCOMPARE(menu->findChild<QAction *>(QStringLiteral("resultActionsMenuEdit")) != nullptr, screenMode == ResultsScreenMode::exam);
        // The answer is laid ready before the menu item is chosen, because the question is asked
        // as a result of that choice.
        Dialogs::preload(confirm ? Dialogs::Answer::yes() : Dialogs::Answer::no());
        QVERIFY(ResultsView::choose(menu, "resultActionsMenuDelete"));
        // No answers left means that the question has been asked and has taken its answer, so
        // asked() has a last entry to look at.
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        const Dialogs::Asked asked = Dialogs::asked().last();
        QCOMPARE(asked.question, Dialogs::Question::confirm);
        QCOMPARE(asked.title, QStringLiteral("Delete Result"));
        QCOMPARE(asked.text, QStringLiteral("This result will be removed for the class."));
        if (!confirm) {
            // A cancelled deletion neither reloads nor moves the screen off the student's day.
            QCOMPARE(f.requestsTo(load), 1);
            QCOMPARE(m_screen->dates().selectedDate, QDate::currentDate().addDays(-3));
            // A load sent now goes after anything the answer could have sent; once it has
            // arrived, a deletion would have too.
            m_screen->reload();
            QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(load), 2, 15000);
            QCOMPARE(f.requestsTo(path), 0);
            return;
        }
        // The first request must have arrived before the second Delete; otherwise nothing would
        // show that one was running.
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(path), 1, 15000);
        // A second Delete while this one runs asks nothing and sends nothing.
        const int asks = Dialogs::asked().size();
        launch(m_screen->deleteResult(screenMode == ResultsScreenMode::exam ? examRecords()[0] : classTestRows()[0]));
        QCOMPARE(Dialogs::asked().size(), asks);
        // Exactly one held reply shows that the second Delete sent no request of its own.
        QCOMPARE(f.backend->releaseHeld(), 1);
        const RecordedRequest *request = f.lastTo(path);
        QCOMPARE(request->method, method);
        // The exam route deletes by POST with an empty JSON object as its body; the DELETE
        // request's body is not checked.
        if (method == "POST")
            QCOMPARE(request->json(), Json::object());
        QTRY_COMPARE(toastText(), QStringLiteral("Result deleted"));
        QCOMPARE(m_screen->dates().selectedDate, QDate::currentDate());
        // One load from opening and one after the deletion, in either mode.
        QTRY_COMPARE(f.requestsTo(load), 2);
    }

    // The line under the staff view's heading names the class filter.
    void filterLine()
    {
        QVERIFY(openAs(ResultsScreenMode::exam));
        // Gives the line's text, or an empty string while the view does not exist or the label is
        // hidden, so it can be polled from the moment the screen opens.
        auto line = [&] {
            auto *label = view() ? view()->findChild<QLabel *>(QStringLiteral("resultsFilterLine")) : nullptr;
            return label && label->isVisibleTo(view()) ? label->text() : QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(line(), QStringLiteral("Showing all classes"), 15000);
        QVERIFY(results.tap(QStringLiteral("Class 5 - A")));
        // Opening a class is not filtering by it, so the line must not change here.
        QTRY_COMPARE(line(), QStringLiteral("Showing all classes"));
        // The answer picks the second choice in the filter dialog, which is the first class of
        // classRows(), "Class 5 - A".
        Dialogs::preload(Dialogs::Answer::index(1));
        launch(m_screen->showClassFilterDialog());
        QTRY_COMPARE_WITH_TIMEOUT(line(), QStringLiteral("Showing Class 5 - A"), 15000);
        // The class opened before is still open after the filter is set, so the student can be
        // tapped directly, and going deeper leaves the filter's name in place.
        QVERIFY(results.tap(QStringLiteral("Aarav")));
        QTRY_COMPARE(line(), QStringLiteral("Showing Class 5 - A"));
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the tests of this class.
QTEST_MAIN(ResultsMarksEntryTest)
#include "test_results_marks_entry.moc"
