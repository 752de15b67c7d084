// The class detail sheet driven as a user would, against the loopback backend: the figures, the
// month bars and their captions, the empty attendance, a percentage sent as text, the teacher
// chips, a reply without a class, the failure panel, the header actions (each closes the sheet
// first), "View Students" (only while the detail is still shown, its failure told) and the
// duplicate dialog.
#include "screens/screen_fixture.h"

#include "core/dialogs.h"
#include "screens/administration/admin_classes_screen.h"
#include "screens/administration/class_detail_sheet.h"
#include "screens/administration/class_form_sheets.h"
#include "support/environment.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// The id 5 of the first row in kSectionRows is written into kDetail and into the duplicate paths
// further down, so changing that id means changing those paths too.
const QString kSections = QStringLiteral("/api/admin/classes");
const QString kLevels = QStringLiteral("/api/admin/class-levels");
const QString kDetail = QStringLiteral("/api/admin/classes/5/detail");
const QString kStudents = QStringLiteral("/api/meta/students");

// Reads as an empty string when no toast is up or its message label is not found, so a comparison
// with an expected text fails instead of crashing.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

// Turns a literal into the value a canned reply carries. The text has to be valid JSON, since
// nothing here handles a parse error.
Json J(const char *text)
{
    return Json::parse(text);
}

// Section 5 is plain "A" here but "A (Science)" in kFullReply, which lets a test tell whether a
// title came from the tapped row or from the detail reply.
const char *const kSectionRows = R"([
 {"id":5,"name":"10th","section":"A","class_level_id":10,"class_level_name":"10th","student_count":3},
 {"id":6,"name":"10th","section":"B","class_level_id":10,"class_level_name":"10th"}])";

// Mixes numbers with numbers sent as text, leaves out the online tests and the teacher's email,
// and ends the students with an entry that is no object. The raw string needs its J delimiter: the
// text holds "A (Science)" followed by a quote, and that bracket and quote would end a plain raw
// string early.
const char *const kFullReply = R"J({
 "class":{"id":5,"name":"10th","section":"A (Science)"},
 "summary":{"student_count":3,"homework_count":"12","syllabus_count":4},
 "attendance":{"percentage":"87.5","present":35,"total":40,"monthly":[
   {"label":"Oct","percentage":100,"total":20},{"label":"Nov","percentage":120,"total":10},
   {"label":"Dec","percentage":60,"total":0},{"label":"Jan","percentage":-5,"total":"4"}]},
 "teacher":{"name":"Priya Verma","phone":"9812345670","email":"","subject":"Mathematics"},
 "students_preview":[{"id":1001,"name":"Aarav Sharma","roll_no":1,"father_name":"Rajesh"},{"id":1003,"name":"Diya"},"junk"]})J";

} // namespace

// Drives the sheet through the real screen: a test registers its canned replies, calls open(),
// taps a row with openDetail() and then reads labels by object name. Init() and cleanup() run
// around each data row as well as each test, so no row sees the sheet of another.
class TestClassDetailSheet : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // The rows the list endpoint answers with. The handler in open() reads this member at the time
    // of the request, so a change made later shows in the next load.
    Json m_sections;

    // Null when the current page is of another type. It is looked up on each call, so no pointer
    // to the page is kept between steps.
    AdminClassesScreen *screen() const { return qobject_cast<AdminClassesScreen *>(f.navigator->currentPage()); }

    // Registers the list replies before the page exists, signs in as an admin and waits until the
    // page has stopped loading. Null means the page did not open or was still loading after ten
    // seconds, so callers wrap it in QVERIFY.
    AdminClassesScreen *open()
    {
        f.backend->on("GET", kSections, [this](const RecordedRequest &) { return CannedReply::json(envelope(m_sections)); });
        f.backend->on("GET", kLevels, CannedReply::json(envelope(J(R"([{"id":10,"name":"10th"}])"))));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        if (!f.open(QStringLiteral("/admin-classes"), [this] { return new AdminClassesScreen(*f.auth); }))
            return nullptr;
        AdminClassesScreen *s = screen();
        if (!QTest::qWaitFor([s] { return !s->page()->isLoading(); }, 10000))
            return nullptr;
        return s;
    }

    // Asks the navigator anew each time, so after a close and a second openDetail() it gives the
    // current sheet. The tests also use a null result as proof that nothing opened.
    ClassDetailSheet *sheet() const { return qobject_cast<ClassDetailSheet *>(detailHandle().content()); }
    ModalHandle detailHandle() const { return modalNamed(f.navigator, QStringLiteral("classDetailSheet")); }

    // Taps the section's tile and waits for the detail.
    ClassDetailSheet *openDetail(const Json &row)
    {
        // Takes the row itself instead of clicking a tile, which lets tests pass rows that the
        // list does not hold.
        screen()->tapRow(row);
        ClassDetailSheet *s = nullptr;
        // The sheet is looked up again on each poll, and the assignment inside the condition
        // leaves the loaded one in s. Loading also ends on a failure, so a failed detail comes
        // back here as well and not as null.
        if (!QTest::qWaitFor([&] { return (s = sheet()) != nullptr && !s->isLoading(); }, 10000))
            return nullptr;
        // The content is shown once the layout has placed it.
        const QString shown = s->hasFailed() ? QStringLiteral("classDetailFailure") : QStringLiteral("classDetailFigures");
        // Waits for whichever part the outcome calls for, the failure panel or the figures.
        // Waiting for the figures after a failed load would run into the timeout.
        if (!QTest::qWaitFor([&] { auto *w = s->findChild<QWidget *>(shown); return w && w->isVisible(); }, 10000))
            return nullptr;
        return s;
    }
    // Registers the reply first and then taps the first row, whose id 5 matches kDetail. A test
    // that needs a failing detail uses the overload above with its own reply, since this one would
    // put a good reply in its place.
    ClassDetailSheet *openDetail(const char *reply)
    {
        f.backend->on("GET", kDetail, CannedReply::json(envelope(J(reply))));
        return openDetail(m_sections[0]);
    }

    QString labelText(const QString &name) const
    {
        auto *label = sheet()->findChild<QLabel *>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    // Collects the labels that share one object name, in the order findChildren() returns them.
    // The tests compare whole lists, so an extra, missing or moved label fails them; no label at
    // all gives an empty list.
    QStringList labelTexts(const QString &name) const
    {
        QStringList texts;
        for (QLabel *label : sheet()->findChildren<QLabel *>(name))
            texts << label->text();
        return texts;
    }

private slots:
    // QtTest calls this before every test and every data row. The tests count the questions asked
    // and preload answers, so they need Dialogs to start fresh.
    void init()
    {
        f.setUp();
        Dialogs::reset();
        m_sections = J(kSectionRows);
    }
    void cleanup() { f.tearDown(); }

    void showsTheClassFromTheReply()
    {
        QVERIFY(open());
        ClassDetailSheet *s = openDetail(kFullReply);
        QVERIFY(s);
        QCOMPARE(detailHandle().heightFraction(), 0.88);
        QCOMPARE(f.backend->last().path, kDetail);
        // Built from the reply's class and not from the tapped row, which would give "10th - A".
        QCOMPARE(labelText(QStringLiteral("classDetailTitle")), QStringLiteral("10th - A (Science)"));
        QCOMPARE(labelText(QStringLiteral("classMetricStudentsValue")), QStringLiteral("3"));
        QCOMPARE(labelText(QStringLiteral("classMetricHomeworkValue")), QStringLiteral("12"));
        QCOMPARE(labelText(QStringLiteral("classMetricSyllabusValue")), QStringLiteral("4"));
        // The reply's summary has no figure for online tests, and a missing figure shows as 0.
        QCOMPARE(labelText(QStringLiteral("classMetricOnlineTestsValue")), QStringLiteral("0"));
        // The percentage arrives as the text "87.5" and is shown as a whole number, rounded up to
        // 88.
        QCOMPARE(labelText(QStringLiteral("classAttendancePercent")), QStringLiteral("88%"));
        QCOMPARE(labelText(QStringLiteral("classAttendancePresent")), QStringLiteral("Present 35 / Total 40"));
        auto *bars = s->findChild<ClassMonthBars *>(QStringLiteral("classMonthBars"));
        QVERIFY(bars);
        QStringList captions;
        QList<int> heights;
        // Joins each caption to its month, so one list checks the captions, the labels and their
        // order together.
        for (const classDetail::MonthBar &bar : bars->bars()) {
            captions << bar.caption + QLatin1Char('@') + bar.label;
            heights << bar.height;
        }
        // The caption gives the percentage unclamped, hence 120% and -5%. December has a total of
        // 0 and gets a dash although its percentage says 60, while January's total, sent as the
        // text "4", counts as marked.
        QCOMPARE(captions, (QStringList{"100%@Oct", "120%@Nov", "-@Dec", "-5%@Jan"}));
        // Heights are limited where captions are not: 120% is no taller than the 90 of a full
        // month, and -5% still gets 20. The unmarked December stands at 8, lower than a marked
        // month with a percentage below zero.
        QCOMPARE(heights, (QList<int>{90, 90, 8, 20}));
        QCOMPARE(bars->height(), 118);
        QCOMPARE(labelText(QStringLiteral("classTeacherName")), QStringLiteral("Priya Verma"));
        // The empty email gets no chip; the phone and the subject keep their order.
        QCOMPARE(labelTexts(QStringLiteral("classTeacherChip")), (QStringList{"9812345670", "Mathematics"}));
        // The text "junk" among the students is skipped, and the entries before it still show.
        QCOMPARE(labelTexts(QStringLiteral("classStudentName")), (QStringList{"Aarav Sharma", "Diya"}));
        // One line for two students: Diya has neither a roll number nor a father's name, so she
        // gets no detail line.
        QCOMPARE(labelTexts(QStringLiteral("classStudentDetail")), QStringList{"Roll #1 - Father Rajesh"});
        QCOMPARE(labelTexts(QStringLiteral("classStudentAvatar")), (QStringList{"A", "D"}));
    }

    void looseRepliesStillShow_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("noMonths");
        QTest::addColumn<QString>("teacher");   // the name, or "none" for "Not assigned"
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<bool>("noStudents");
        // An empty class object leaves the title to the tapped row, which gives "10th - A". An
        // empty teacher object counts as no teacher.
        QTest::newRow("empty class, no months") << R"({"class":{},"attendance":{"percentage":null,"monthly":[]},"teacher":{}})"
                                                << "10th - A" << true << "none" << QStringList() << true;
        // A month with a total of 0 is not enough for the bars: the empty text shows despite the
        // 50 in its percentage.
        QTest::newRow("every month unmarked") << R"({"attendance":{"percentage":0,"monthly":[{"label":"Apr","total":0,"percentage":50}]},"teacher":{"name":"Imran"}})"
                                              << "10th - A" << true << "Imran" << QStringList() << true;
        // Each part has the wrong JSON type here, such as a list for the summary and an object for
        // the students. The sheet has to treat them as absent.
        QTest::newRow("wrong types") << R"({"class":"x","summary":[1],"attendance":"y","teacher":[2],"students_preview":{"a":1}})"
                                     << "10th - A" << true << "none" << QStringList() << true;
        QTest::newRow("teacher without a name") << R"({"teacher":{"email":"t@school.example"}})"
                                                << "10th - A" << true << "Teacher" << QStringList{"t@school.example"} << true;
    }
    void looseRepliesStillShow()
    {
        QFETCH(QString, reply);
        QFETCH(QString, teacher);
        QVERIFY(open());
        const QByteArray text = reply.toUtf8();
        QVERIFY(openDetail(text.constData()));
        QTEST(labelText(QStringLiteral("classDetailTitle")), "title");
        // QTEST compares with the column of the current row, so the check on the text is turned
        // into a bool to match the column's type.
        QTEST(labelText(QStringLiteral("classAttendanceEmpty")) == QLatin1String("No attendance has been marked yet."), "noMonths");
        // The tapped row says 3 students, yet a reply without a usable summary shows 0, so the
        // figure is not taken over from the row.
        QCOMPARE(labelText(QStringLiteral("classMetricStudentsValue")), QStringLiteral("0"));
        if (teacher == u"none")
            QCOMPARE(labelText(QStringLiteral("classTeacherNone")), QStringLiteral("Not assigned"));
        else
            QCOMPARE(labelText(QStringLiteral("classTeacherName")), teacher);
        QTEST(labelTexts(QStringLiteral("classTeacherChip")), "chips");
        QTEST(labelText(QStringLiteral("classPreviewEmpty")) == QLatin1String("No students in this class."), "noStudents");
        // "View Students" is still offered.
        QVERIFY(sheet()->findChild<QPushButton *>(QStringLiteral("classViewStudents")));
    }

    void aFailedLoadShowsThePanelAndTheActionsStillWork()
    {
        QVERIFY(open());
        // The reply carries the message "Server error", but the panel checked below shows its own
        // fixed texts instead.
        f.backend->on("GET", kDetail, CannedReply::json(Json{{"success", false}, {"message", "Server error"}}, 500));
        // Passing the row picks the overload that leaves the registered failure in place.
        QVERIFY(openDetail(m_sections[0]));
        QCOMPARE(labelText(QStringLiteral("classDetailFailureTitle")), QStringLiteral("Class data unavailable"));
        QCOMPARE(labelText(QStringLiteral("classDetailFailureText")), QStringLiteral("Please refresh and try again."));
        click(sheet()->actionButton(QStringLiteral("Edit")));
        // The edit sheet gets time to appear. Once it is there the detail has to be closed
        // already, which the next line checks without waiting.
        QTRY_VERIFY(f.find<ClassEditSheet>(QStringLiteral("classEditSheet")));
        QVERIFY(!detailHandle().isOpen());
    }

    void rowsWithoutAWholeIdOpenNothing_data()
    {
        QTest::addColumn<QString>("row");
        // The three rows cover an id that is missing, one that is text without being a number, and
        // one that is a number but not whole. 5.5 must not be cut down to 5, which is a real
        // section.
        QTest::newRow("no id") << R"({"name":"Nursery","section":"Rose"})";
        QTest::newRow("text id") << R"({"id":"x5","name":"Nursery"})";
        QTest::newRow("decimal id") << R"({"id":5.5,"name":"Nursery"})";
    }
    void rowsWithoutAWholeIdOpenNothing()
    {
        QFETCH(QString, row);
        QVERIFY(open());
        // Counted after open(), so the requests of the list itself are not taken for a detail
        // request.
        const int before = f.backend->count();
        screen()->tapRow(Json::parse(row.toStdString()));
        QVERIFY(!sheet());
        // Lets the backend settle before the second count, since a request sent late would
        // otherwise be missed.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.backend->count(), before);
    }

    void headerActionsCloseTheSheetFirst_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("opens"); // the object name of what the action shows next
        // The last column holds two kinds of names: sheets by their object name, which begins with
        // "class", and questions by their title. The test picks its check by that prefix.
        QTest::newRow("Edit") << "Edit" << "classEditSheet";
        QTest::newRow("Delete") << "Delete" << "Delete Class";
        QTest::newRow("Duplicate") << "Duplicate" << "Duplicate Class";
        QTest::newRow("Promote") << "Promote" << "classPromotionSheet";
    }
    void headerActionsCloseTheSheetFirst()
    {
        QFETCH(QString, action);
        QFETCH(QString, opens);
        f.backend->on("GET", kStudents, CannedReply::json(envelope(Json::array())));
        f.backend->on("GET", QStringLiteral("/api/admin/academic-sessions"), CannedReply::json(envelope(Json::array())));
        QVERIFY(open());
        QVERIFY(openDetail(kFullReply));
        // These two actions ask a question first. The answer has to be waiting before the click,
        // and cancelling ends the action without a request to the duplicate or delete path.
        if (action == u"Delete" || action == u"Duplicate")
            Dialogs::preload(Dialogs::Answer::cancel());
        QToolButton *button = sheet()->actionButton(action);
        QVERIFY(button);
        QCOMPARE(button->toolTip(), action);
        click(button);
        // Checked without waiting, so the action has to close the sheet within the click itself,
        // before anything new opens.
        QVERIFY(!detailHandle().isOpen());
        if (opens.startsWith(u"class")) {
            QTRY_VERIFY(modalNamed(f.navigator, opens).isOpen());
        } else {
            // The question names the class as the reply gave it.
            QTRY_COMPARE(Dialogs::asked().size(), 1);
            QCOMPARE(Dialogs::asked().first().title, opens);
            // The text of the duplicate question is its field label, "New Section", so the class
            // name is looked for in the delete question alone.
            if (action == u"Delete")
                QVERIFY(Dialogs::asked().first().text.contains(QStringLiteral("10th - A (Science)")));
        }
    }

    void duplicateSendsTheTrimmedSection()
    {
        f.backend->on("POST", QStringLiteral("/api/admin/classes/5/duplicate"), CannedReply::json(envelope(J(R"({"id":9})"))));
        QVERIFY(open());
        QVERIFY(openDetail(kFullReply));
        // The spaces around the C are deliberate: the body checked below must hold "C" alone.
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("  C ")));
        // The count and the spy both have to be in place before the click, or the reload and the
        // signal could be missed.
        const int loads = f.requestsTo(kSections);
        QSignalSpy done(screen(), &AdminClassesScreen::actionFinished);
        click(sheet()->actionButton(QStringLiteral("Duplicate")));
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(Dialogs::asked().first().text, QStringLiteral("New Section"));
        const RecordedRequest *sent = nullptr;
        // Each match overwrites the pointer, so the last POST remains. It stays null if none was
        // sent, which the next check catches.
        for (const RecordedRequest &r : f.backend->requests())
            if (r.method == "POST")
                sent = &r;
        QVERIFY(sent);
        QCOMPARE(sent->path, QStringLiteral("/api/admin/classes/5/duplicate"));
        QCOMPARE(sent->json(), J(R"({"section":"C"})"));
        QCOMPARE(toastText(), QStringLiteral("Class duplicated"));
        // A successful duplicate reloads the list once. The check retries because the reload may
        // reach the backend after the signal.
        QTRY_COMPARE(f.requestsTo(kSections), loads + 1);
    }

    void theDuplicateQuestionHintsAtASection()
    {
        f.backend->on("POST", QStringLiteral("/api/admin/classes/5/duplicate"), CannedReply::json(envelope(J(R"({"id":9})"))));
        QVERIFY(open());
        QVERIFY(openDetail(kFullReply));
        // No answer is preloaded in this test, so the real dialog opens and is filled in and
        // confirmed through its own widgets.
        click(sheet()->actionButton(QStringLiteral("Duplicate")));
        QLineEdit *field = nullptr;
        // The assignment inside the condition is intended: the lookup is repeated until the field
        // exists, and the pointer is kept for the lines below.
        QTRY_VERIFY(field = f.find<QLineEdit>(QStringLiteral("dialogInput")));
        QCOMPARE(field->placeholderText(), QStringLiteral("B"));
        typeInto(field, QStringLiteral("D"));
        click(f.find<QPushButton>(QStringLiteral("dialogOk")));
        QTRY_COMPARE(toastText(), QStringLiteral("Class duplicated"));
    }

    void duplicateRefusalAndBlankAnswer()
    {
        f.backend->on("POST", QStringLiteral("/api/admin/classes/5/duplicate"),
                      CannedReply::json(Json{{"success", false}, {"message", "The section C already exists in this class."}}, 422));
        QVERIFY(open());
        QSignalSpy done(screen(), &AdminClassesScreen::actionFinished);
        // An answer of spaces alone counts as blank. The action still reports that it finished,
        // but nothing reaches the duplicate path.
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("   ")));
        QVERIFY(openDetail(kFullReply));
        click(sheet()->actionButton(QStringLiteral("Duplicate")));
        QTRY_COMPARE(done.count(), 1);
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(QStringLiteral("/api/admin/classes/5/duplicate")), 0);
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("C")));
        // The first action closed the detail, so it has to be opened again for the second try.
        QVERIFY(openDetail(kFullReply));
        click(sheet()->actionButton(QStringLiteral("Duplicate")));
        // The spy was set up before both tries, so its count runs on: 1 for the blank answer and 2
        // for the refusal.
        QTRY_COMPARE(done.count(), 2);
        QCOMPARE(toastText(), QStringLiteral("The section C already exists in this class."));
    }

    void viewStudentsOpensOverTheDetail()
    {
        // Uses other keys than the preview in kFullReply: the roll number is text under
        // "roll_number", and a mother is given instead of a father.
        f.backend->on("GET", kStudents, CannedReply::json(envelope(J(R"([{"id":1,"name":"Kabir","roll_number":"7","mother_name":"Mala"}])"))));
        QVERIFY(open());
        QVERIFY(openDetail(kFullReply));
        click(sheet()->findChild<QPushButton *>(QStringLiteral("classViewStudents")));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("classStudentsSheet")).isOpen());
        // The class goes out as the query item class_id=5; the path alone does not tell the
        // classes apart.
        QVERIFY(f.backend->last().query.queryItemValue(QStringLiteral("class_id")) == QLatin1String("5"));
        QWidget *students = modalNamed(f.navigator, QStringLiteral("classStudentsSheet")).content();
        QCOMPARE(students->findChild<QLabel *>(QStringLiteral("classStudentsTitle"))->text(), QStringLiteral("Students - 10th - A (Science)"));
        // With no father's name in the row, the line falls back to the mother, "Mother Mala".
        QCOMPARE(students->findChild<QLabel *>(QStringLiteral("classStudentDetail"))->text(), QStringLiteral("Roll #7 - Mother Mala"));
        QCOMPARE(modalNamed(f.navigator, QStringLiteral("classStudentsSheet")).heightFraction(), 0.78);
        // Closing it leaves the detail open.
        modalNamed(f.navigator, QStringLiteral("classStudentsSheet")).close();
        QVERIFY(detailHandle().isOpen());
    }

    void studentsArrivingAfterTheDetailClosedOpenNothing()
    {
        CannedReply held = CannedReply::json(envelope(Json::array()));
        // A held reply stays at the backend until releaseHeld(), which gives the test time to
        // close the detail while the request is under way.
        held.held = true;
        f.backend->on("GET", kStudents, held);
        QVERIFY(open());
        QVERIFY(openDetail(kFullReply));
        const int before = f.backend->count();
        click(sheet()->findChild<QPushButton *>(QStringLiteral("classViewStudents")));
        // The request has to reach the backend before the detail closes; otherwise the test would
        // cover a request that was never sent.
        QVERIFY(f.backend->waitForRequests(before + 1));
        detailHandle().close();
        // The result is the number of replies let go. Exactly 1 shows that the students' answer
        // really was still held when the detail closed.
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY(!f.navigator->overlay()->hasModal());
        // Nothing opens once the answer is in: a later detail opens alone.
        QVERIFY(openDetail(kFullReply));
        // Opening a second detail has given the late answer time to be handled, so a students
        // sheet opened by it would be found here.
        QVERIFY(!modalNamed(f.navigator, QStringLiteral("classStudentsSheet")).isOpen());
    }

    void aFailedStudentsRequestSaysWhy()
    {
        f.backend->on("GET", kStudents, CannedReply::json(Json{{"success", false}, {"message", "Students could not be loaded"}}, 500));
        QVERIFY(open());
        QVERIFY(openDetail(kFullReply));
        click(sheet()->findChild<QPushButton *>(QStringLiteral("classViewStudents")));
        // The server's own message is shown, unlike a failed detail load, whose panel has a fixed
        // text. The detail stays open, so the user can try again.
        QTRY_COMPARE(toastText(), QStringLiteral("Students could not be loaded"));
        QVERIFY(!modalNamed(f.navigator, QStringLiteral("classStudentsSheet")).isOpen());
        QVERIFY(detailHandle().isOpen());
    }
};

QB_TEST_MAIN(TestClassDetailSheet)
#include "test_class_detail_sheet.moc"
