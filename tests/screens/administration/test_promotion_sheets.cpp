// The two promotion sheets driven as a user would, against the loopback backend, with today
// fixed: the school-wide sheet's proposal, class choices on the wire, the preview panel and
// "Prepare" (a late preview dropped, every change discarding the preview, the confirmation's
// count), and the class promotion's checks in order, its counter, its next-class offer and its
// body.
#include "screens/screen_fixture.h"

#include "core/dialogs.h"
#include "screens/administration/admin_classes_screen.h"
#include "screens/administration/class_promotion_sheet.h"
#include "screens/administration/school_promotion_sheet.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/wait_for.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Drives two modal sheets through widget clicks and checks three things: the requests a fake
// backend recorded, the toast text and the widgets' state. Each test starts from init(), which
// resets the dialogs, the clock and the session list. open() then registers the canned GET
// replies, signs in an admin and waits for the classes page, and openSchool() or openClass()
// launches a sheet on top of it. Order matters: m_sessions and the clock are set before the sheet
// loads, replies before the request they answer, and dialog answers before the click that asks for
// them.
const QString kSections = QStringLiteral("/api/admin/classes");
const QString kLevels = QStringLiteral("/api/admin/class-levels");
const QString kSessions = QStringLiteral("/api/admin/academic-sessions");
const QString kStudents = QStringLiteral("/api/meta/students");
const QString kPreview = QStringLiteral("/api/admin/promotions/preview");
const QString kRun = QStringLiteral("/api/admin/promotions/run");
const QString kSelected = QStringLiteral("/api/admin/classes/11/promote-selected");

// Gives an empty text when there is no toast or it has no message label, so the polling checks can
// call it before a toast has appeared.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

Json J(const char *text)
{
    return Json::parse(text);
}

// Each row covers one case: a numeric count, a count sent as text, a row with no id and a count
// that is not a number. The schoolSheetProposesTheNextSession test relies on all four.
const char *const kSectionRows = R"([
 {"id":11,"name":"11th","section":"A","student_count":3},
 {"id":12,"name":"12th","section":"A","student_count":"30"},
 {"name":"No id","section":"X","student_count":5},
 {"id":13,"name":"12th","section":"B","student_count":"many"}])";
// The active session is deliberately not first in the list, and the draft has an end date too, so
// taking the first row would give a wrong proposal. The active end 2027-03-31 leads to 2027-04-01
// up to 2028-03-31.
const char *const kActive = R"([{"id":1,"name":"2025-26","status":"draft","ends_on":"2025-03-31"},
 {"id":2,"name":"2026-27","status":"active","starts_on":"2026-04-01","ends_on":"2027-03-31"}])";
const char *const kStudentRows = R"([{"id":1001,"name":"Asha","roll_no":1},{"id":1002,"name":"Ben","roll_no":2},{"id":1003,"name":"Cara"}])";

} // namespace

class TestPromotionSheets : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Read by the sessions handler when a request arrives, not when the handler is registered. A
    // test that needs other sessions assigns this before the sheet is opened.
    Json m_sessions;

    // Null when the current page is of another type, because of the qobject_cast.
    AdminClassesScreen *screen() const { return qobject_cast<AdminClassesScreen *>(f.navigator->currentPage()); }

    // Registers the replies first because the page starts loading as soon as it is built. Returns
    // null if the route does not open or the page is still loading after 10 seconds, so callers
    // wrap it in QVERIFY. It also resets the students reply, which matters to a test that wants
    // another list.
    AdminClassesScreen *open()
    {
        f.backend->on("GET", kSections, CannedReply::json(envelope(J(kSectionRows))));
        f.backend->on("GET", kLevels, CannedReply::json(envelope(Json::array())));
        f.backend->on("GET", kSessions, [this](const RecordedRequest &) { return CannedReply::json(envelope(m_sessions)); });
        f.backend->on("GET", kStudents, CannedReply::json(envelope(J(kStudentRows))));
        Json user = backendUser("admin");
        // This id has to come back as the school_id query of the sessions request, which
        // schoolSheetProposesTheNextSession checks.
        user["school_id"] = 1;
        f.auth = f.signedIn(nullptr, false, user);
        if (!f.open(QStringLiteral("/admin-classes"), [this] { return new AdminClassesScreen(*f.auth); }))
            return nullptr;
        AdminClassesScreen *s = screen();
        if (!QTest::qWaitFor([s] { return !s->page()->isLoading(); }, 10000))
            return nullptr;
        return s;
    }

    // The dialog is launched without waiting for it to finish, since it stays open for the test to
    // work on. The sheet is then found by polling for the modal by name, and null comes back after
    // 10 seconds without it.
    SchoolPromotionSheet *openSchool()
    {
        launch(showPromotionDialog(QPointer<AdminClassesScreen>(screen())), QStringLiteral("test"));
        SchoolPromotionSheet *sheet = nullptr;
        if (!test::waitOrFail([&] {
                // The assignment inside the condition is intended: the cast result is kept for the
                // return and its truth ends the wait.
                return (sheet = qobject_cast<SchoolPromotionSheet *>(modalNamed(f.navigator, QStringLiteral("schoolPromotionSheet")).content()));
            }, "the school promotion sheet to open", 10000))
            return nullptr;
        return sheet;
    }
    // Works like openSchool(), but for the class in the given row. The tests pass the id as a
    // number, as text and under class_id, to cover the forms the sheet accepts.
    ClassPromotionSheet *openClass(const Json &row)
    {
        launch(showClassPromoteDialog(QPointer<AdminClassesScreen>(screen()), row), QStringLiteral("test"));
        ClassPromotionSheet *sheet = nullptr;
        if (!test::waitOrFail([&] {
                return (sheet = qobject_cast<ClassPromotionSheet *>(modalNamed(f.navigator, QStringLiteral("classPromotionSheet")).content()));
            }, "the class promotion sheet to open", 10000))
            return nullptr;
        return sheet;
    }

    // A missing text fails the test, but QVERIFY2 returns only from this helper, so the caller
    // runs on.
    static void choose(QComboBox *box, const QString &text)
    {
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so it is
        // emitted by hand to reach code that listens for it.
        emit box->activated(index);
    }
    // Walks the whole record so that the last match wins, whatever its HTTP method. It is null
    // when the path was never requested, so callers first make sure that the request has arrived.
    const RecordedRequest *lastTo(const QString &path) const
    {
        const RecordedRequest *found = nullptr;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.path == path)
                found = &r;
        return found;
    }
    // The answer is preloaded before the click because the click is what opens the picker. It does
    // not wait for the field to change; callers poll for that.
    void pickDate(SchoolPromotionSheet *sheet, bool start, const char *day)
    {
        Dialogs::preload(Dialogs::Answer::text(QString::fromLatin1(day)));
        QTest::mouseClick(start ? sheet->dateFields()->startField() : sheet->dateFields()->endField(), Qt::LeftButton);
    }
    // Previews and waits for the answer.
    void preview(SchoolPromotionSheet *sheet)
    {
        // Counting from the current number lets a test preview several times.
        const int before = f.requestsTo(kPreview);
        click(sheet->previewButton());
        QTRY_COMPARE(f.requestsTo(kPreview), before + 1);
        // The recorded request only proves that the backend was reached. The sheet has handled the
        // reply once it is no longer busy.
        QTRY_VERIFY(!sheet->isBusy());
    }

private slots:
    void init()
    {
        f.setUp();
        Dialogs::reset();
        // This day lies inside the active session 2026-27 of kActive. Fixing it keeps the proposed
        // dates the same whenever the tests run.
        f.fake.clock->current = QDateTime(QDate(2026, 12, 17), QTime(10, 0));
        // Undoes what an earlier data row may have assigned.
        m_sessions = J(kActive);
    }
    void cleanup()
    {
        f.tearDown();
        // Drops answers that were preloaded but not used, so they cannot answer a question in the
        // next test.
        Dialogs::reset();
    }

    void schoolSheetProposesTheNextSession_data()
    {
        QTest::addColumn<QString>("sessions");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("current"); // the hint, "" when none
        QTest::newRow("after the active session") << kActive << QDate(2026, 12, 17) << "2027-04-01" << "2028-03-31" << "Current: 2026-27";
        // With no active session the draft's end in 2030 is ignored and today decides. February
        // 2026 belongs to the April to March year that began on 2025-04-01.
        QTest::newRow("no active session, February") << R"([{"id":1,"name":"Old","status":"draft","ends_on":"2030-03-31"}])" << QDate(2026, 2, 15)
                                                     << "2025-04-01" << "2026-03-31" << "";
        // The end "soon" cannot be read as a date, so today decides again, while the hint still
        // names the active session. 1 April is the first day of the new year, hence 2026-04-01 and
        // not 2025-04-01.
        QTest::newRow("active without a readable end") << R"([{"id":2,"name":"2025-26","status":"active","ends_on":"soon"}])" << QDate(2026, 4, 1)
                                                       << "2026-04-01" << "2027-03-31" << "Current: 2025-26";
    }
    void schoolSheetProposesTheNextSession()
    {
        QFETCH(QString, sessions);
        QFETCH(QDate, today);
        QFETCH(QString, current);
        // Both the sessions and the clock are replaced before open(), so the sheet builds its
        // proposal from this row's values.
        m_sessions = Json::parse(sessions.toStdString());
        f.fake.clock->current = QDateTime(today, QTime(9, 0));
        QVERIFY(open());
        SchoolPromotionSheet *sheet = openSchool();
        QVERIFY(sheet);
        // QTEST looks up the expected value by column name, which is why start and end are not
        // fetched above.
        QTEST(sheet->dateFields()->startField()->text(), "start");
        QTEST(sheet->dateFields()->endField()->text(), "end");
        auto *hint = sheet->findChild<QLabel *>(QStringLiteral("sessionCurrentHint"));
        // A missing hint label counts as an empty text, which matches the rows that expect no
        // hint.
        QCOMPARE(hint ? hint->text() : QString(), current);
        // Only the sections with an id get a field, under their count; the others are offered.
        QVERIFY(sheet->choiceField(11));
        QVERIFY(sheet->choiceField(13));
        // Four rows came from the backend and one has no id, which leaves three fields.
        QCOMPARE(sheet->findChildren<QComboBox *>().size(), 3);
        // The count "many" is shown as 0, while the text "30" below is read as a number.
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("classChoice13Caption"))->text(), QStringLiteral("12th - B (0 students)"));
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("classChoice12Caption"))->text(), QStringLiteral("12th - A (30 students)"));
        QStringList offered;
        for (int i = 0; i < sheet->choiceField(12)->count(); ++i)
            offered << sheet->choiceField(12)->itemText(i);
        // Section 12 is not offered under its own name, since "Repeat same class" stands for it.
        // The row without an id is missing as well.
        QCOMPARE(offered, (QStringList{"Repeat same class", "Graduated", "11th - A", "12th - B"}));
        // Nothing is preselected, so a section stays out of the mappings until somebody chooses.
        QCOMPARE(sheet->choiceField(12)->currentIndex(), -1);
        QVERIFY(!sheet->prepareButton()->isEnabled());
        // The sessions and classes were asked for with the school.
        QCOMPARE(lastTo(kSessions)->query.queryItemValue(QStringLiteral("school_id")), QStringLiteral("1"));
    }

    void mappingsGoOnTheWire()
    {
        QVERIFY(open());
        SchoolPromotionSheet *sheet = openSchool();
        QVERIFY(sheet);
        // A section left without a choice is absent.
        choose(sheet->choiceField(11), QStringLiteral("12th - A"));
        choose(sheet->choiceField(12), QStringLiteral("Graduated"));
        f.backend->on("POST", kPreview, CannedReply::json(envelope(J(R"({"summary":{"blocked_count":0}})"))));
        preview(sheet);
        Json body = lastTo(kPreview)->json();
        // Keys are section ids as text. A next class is sent as its numeric id and leaving school
        // as the word "graduate"; section 13 has no choice yet and is absent.
        QCOMPARE(body["mappings"], J(R"({"11":12,"12":"graduate"})"));
        // The name is built from the years of the two dates: 2027-04-01 and 2028-03-31 give
        // 2027-28.
        QCOMPARE(json::text(json::find(body, "to_session_name")), QStringLiteral("2027-28"));
        QCOMPARE(json::text(json::find(body, "starts_on")), QStringLiteral("2027-04-01"));
        QCOMPARE(json::text(json::find(body, "ends_on")), QStringLiteral("2028-03-31"));
        // "Repeat same class" sends the class's own id as a number.
        choose(sheet->choiceField(13), QStringLiteral("Repeat same class"));
        preview(sheet);
        body = lastTo(kPreview)->json();
        // The two earlier choices survive the first preview and are sent again along with the new
        // one.
        QCOMPARE(body["mappings"], J(R"({"11":12,"12":"graduate","13":13})"));
        // The comparison above would also accept 13.0, so the number's kind is checked separately.
        QVERIFY(body["mappings"]["13"].is_number_integer());
    }

    void thePanelAndPrepare_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("panel"); // "" when no panel shows
        QTest::addColumn<bool>("red");
        QTest::addColumn<bool>("prepare");
        QTest::newRow("clear") << R"({"summary":{"total_students":33,"promote_count":30,"graduate_count":3,"blocked_count":0}})"
                               << "Total 33 | Promote 30 | Graduate 3 | Blocked 0" << false << true;
        // Two blocked students are enough to turn the panel red and keep Prepare disabled,
        // although the other 31 could move.
        QTest::newRow("blocked") << R"({"summary":{"total_students":33,"promote_count":28,"graduate_count":3,"blocked_count":2}})"
                                 << "Total 33 | Promote 28 | Graduate 3 | Blocked 2" << true << false;
        // A count sent as text is read as a number, so "0" does not block. Counts missing from the
        // summary show as 0.
        QTest::newRow("blocked as text 0") << R"({"summary":{"blocked_count":"0"}})" << "Total 0 | Promote 0 | Graduate 0 | Blocked 0" << false << true;
        // Without a summary there is nothing to show, but the reply still counts as a preview with
        // nobody blocked.
        QTest::newRow("no summary") << R"({"note":"fine"})" << "" << false << true;
    }
    void thePanelAndPrepare()
    {
        QFETCH(QString, reply);
        QFETCH(QString, panel);
        QFETCH(bool, red);
        QVERIFY(open());
        SchoolPromotionSheet *sheet = openSchool();
        QVERIFY(sheet);
        f.backend->on("POST", kPreview, CannedReply::json(envelope(Json::parse(reply.toStdString()))));
        preview(sheet);
        // isVisibleTo(sheet) tells whether the panel itself is hidden, without depending on the
        // window being on screen.
        QCOMPARE(sheet->panel()->isVisibleTo(sheet), !panel.isEmpty());
        if (!panel.isEmpty()) {
            QCOMPARE(sheet->panel()->text(), panel);
            QCOMPARE(sheet->panel()->property("blocked").toBool(), red);
        }
        QTEST(sheet->prepareButton()->isEnabled(), "prepare");
        if (red) {
            // A disabled button ignores clicks, so it is enabled by force to reach the check
            // inside the action.
            sheet->prepareButton()->setEnabled(true); // the check holds even when pressed
            click(sheet->prepareButton());
            QTRY_COMPARE(toastText(), QStringLiteral("Preview first and resolve blocked students"));
            // The refusal comes before the confirmation, so no question was asked.
            QVERIFY(Dialogs::asked().isEmpty());
        }
    }

    // Presses Prepare three times on a single preview: cancelled, refused by the backend and
    // accepted. This also shows that neither a cancel nor a refusal discards the held preview.
    void prepareConfirmsThenRunsAndReloads()
    {
        QVERIFY(open());
        SchoolPromotionSheet *sheet = openSchool();
        QVERIFY(sheet);
        choose(sheet->choiceField(12), QStringLiteral("Graduated"));
        f.backend->on("POST", kPreview, CannedReply::json(envelope(J(R"({"note":"no summary"})"))));
        preview(sheet);
        // Cancelled: nothing is sent.
        Dialogs::preload(Dialogs::Answer::cancel());
        // The signal is also emitted for a cancelled or refused action, which gives the test
        // something to wait for when no request is sent.
        QSignalSpy done(sheet, &SchoolPromotionSheet::actionFinished);
        click(sheet->prepareButton());
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(Dialogs::asked().first().title, QStringLiteral("Prepare Promotion"));
        // The preview had no summary, so the question counts 0 students.
        QCOMPARE(Dialogs::asked().first().text,
                 QStringLiteral("Prepare 0 students for 2027-28? Students will move only after that session is activated."));
        // Lets outstanding traffic finish first, so that a request sent by mistake would be in the
        // count below.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(kRun), 0);
        // A refusal keeps the sheet.
        f.backend->on("POST", kRun, CannedReply::json(Json{{"success", false}, {"message", "Choose a next class for every class with students."}}, 422));
        Dialogs::preload(Dialogs::Answer::yes());
        click(sheet->prepareButton());
        QTRY_COMPARE(done.count(), 2);
        QCOMPARE(toastText(), QStringLiteral("Choose a next class for every class with students."));
        QVERIFY(modalNamed(f.navigator, QStringLiteral("schoolPromotionSheet")).isOpen());
        // Prepared: the sheet closes and the screen reloads.
        f.backend->on("POST", kRun, CannedReply::json(envelope(J(R"({"summary":{"promote_count":"31"}})"))));
        // The page has already loaded its sections, so the reload is measured from this number.
        const int loads = f.requestsTo(kSections);
        Dialogs::preload(Dialogs::Answer::yes());
        click(sheet->prepareButton());
        // The modal is looked up by name on each poll, and the sheet pointer is not used after
        // this point.
        QTRY_VERIFY(!modalNamed(f.navigator, QStringLiteral("schoolPromotionSheet")).isOpen());
        // The 31 comes from the run's own reply, sent as text, and not from the preview, which had
        // no count.
        QCOMPARE(toastText(), QStringLiteral("Promotion prepared: 31 students"));
        QTRY_COMPARE(f.requestsTo(kSections), loads + 1);
        QCOMPARE(lastTo(kRun)->json()["mappings"], J(R"({"12":"graduate"})"));
    }

    void everyChangeDiscardsThePreview_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a choice") << "choice";
        QTest::newRow("the start") << "start";
        QTest::newRow("the end") << "end";
    }
    void everyChangeDiscardsThePreview()
    {
        QFETCH(QString, change);
        QVERIFY(open());
        SchoolPromotionSheet *sheet = openSchool();
        QVERIFY(sheet);
        f.backend->on("POST", kPreview, CannedReply::json(envelope(J(R"({"summary":{"blocked_count":0}})"))));
        preview(sheet);
        QVERIFY(sheet->prepareButton()->isEnabled());
        if (change == u"choice") {
            // The choice takes effect within the call, so the checks below need no wait. A date
            // goes through the picker and has to be polled for.
            choose(sheet->choiceField(11), QStringLiteral("Graduated"));
        } else {
            // Both dates leave a valid range: 2027-06-01 is before the end 2028-03-31, and
            // 2028-05-31 is after the start 2027-04-01. The preview is therefore dropped because
            // of the change, not because of a bad range.
            pickDate(sheet, change == u"start", change == u"start" ? "2027-06-01" : "2028-05-31");
            QTRY_VERIFY(!sheet->heldPreview());
        }
        QVERIFY(!sheet->heldPreview());
        QVERIFY(!sheet->prepareButton()->isEnabled());
        QVERIFY(!sheet->panel()->isVisibleTo(sheet));
    }

    void aPickKeepsTheOtherDateAndRenames()
    {
        QVERIFY(open());
        SchoolPromotionSheet *sheet = openSchool();
        QVERIFY(sheet);
        pickDate(sheet, true, "2026-06-01");
        QTRY_COMPARE(sheet->dateFields()->startField()->text(), QStringLiteral("2026-06-01"));
        QCOMPARE(sheet->dateFields()->endField()->text(), QStringLiteral("2028-03-31"));
        // The name follows the picked start and the kept end: 2026 and 2028 give 2026-28, even
        // though that spans more than one year.
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("sessionNameLine"))->text(), QStringLiteral("Session: 2026-28"));
        QCOMPARE(Dialogs::asked().first().question, Dialogs::Question::pickDate);
        // An end before the start is refused without a request.
        pickDate(sheet, false, "2026-05-31");
        QTRY_COMPARE(sheet->dateFields()->endField()->text(), QStringLiteral("2026-05-31"));
        click(sheet->previewButton());
        // 2026-05-31 is one day before the start 2026-06-01. The field accepts such a date, and
        // the check comes when Preview is pressed.
        QTRY_COMPARE(toastText(), QStringLiteral("Select a valid session start and end date"));
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(kPreview), 0);
        // The same day passes.
        pickDate(sheet, false, "2026-06-01");
        QTRY_COMPARE(sheet->dateFields()->endField()->text(), QStringLiteral("2026-06-01"));
        f.backend->on("POST", kPreview, CannedReply::json(envelope(J(R"({"summary":{}})"))));
        preview(sheet);
        // A total of 1 confirms that the refused attempt above never reached the backend.
        QCOMPARE(f.requestsTo(kPreview), 1);
    }

    void aLatePreviewIsDropped()
    {
        QVERIFY(open());
        SchoolPromotionSheet *sheet = openSchool();
        QVERIFY(sheet);
        // Nobody is blocked in this reply, so accepting it would enable Prepare. That makes the
        // disabled button at the end a real proof that it was dropped.
        CannedReply late = CannedReply::json(envelope(J(R"({"summary":{"blocked_count":0,"promote_count":3}})")));
        // A held reply is kept back until releaseHeld(), while its request is recorded at once.
        late.held = true;
        f.backend->on("POST", kPreview, late);
        click(sheet->previewButton());
        // The request must have left with the old choices before the choice changes; otherwise the
        // reply would not be out of date.
        QTRY_COMPARE(f.requestsTo(kPreview), 1);
        // The choice changes while the preview is on its way.
        choose(sheet->choiceField(11), QStringLiteral("Graduated"));
        QCOMPARE(f.backend->releaseHeld(), 1);
        // A dropped reply still ends the busy state, so the sheet stays usable.
        QTRY_VERIFY(!sheet->isBusy());
        QVERIFY(!sheet->heldPreview());
        QVERIFY(!sheet->prepareButton()->isEnabled());
    }

    void aLostConnectionIsTold()
    {
        QVERIFY(open());
        SchoolPromotionSheet *sheet = openSchool();
        QVERIFY(sheet);
        // The body is HTML instead of JSON, so there is no backend message to show. The test asks
        // for some toast without fixing its words.
        f.backend->on("POST", kPreview, CannedReply::text("<html>down</html>", 502));
        preview(sheet);
        QTRY_VERIFY(!toastText().isEmpty());
        QVERIFY(modalNamed(f.navigator, QStringLiteral("schoolPromotionSheet")).isOpen());
    }

    // ---- The class promotion ----------------------------------------------------------------

    void classSheetOffersOtherClassesAndCountsTheSelection()
    {
        QVERIFY(open());
        // The id is given as text while the sections carry numbers. Class 11 must still be
        // recognised as the sheet's own class and left out of the offer.
        ClassPromotionSheet *sheet = openClass(J(R"({"id":"11","name":"11th","section":"A"})"));
        QVERIFY(sheet);
        // The request with class_id is expected third from the end, so adding or reordering
        // requests when the sheet opens shifts this index.
        QCOMPARE(f.backend->requests().at(f.backend->count() - 3).query.queryItemValue(QStringLiteral("class_id")), QStringLiteral("11"));
        QStringList offered;
        for (int i = 0; i < sheet->nextClassField()->count(); ++i)
            offered << sheet->nextClassField()->itemText(i);
        QCOMPARE(offered, (QStringList{"12th - A", "12th - B"}));
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("classPromotionClass"))->text(), QStringLiteral("11th - A"));
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("sessionCurrentHint"))->text(), QStringLiteral("Current: 2026-27"));
        // All students start out selected, which is why the button offers to clear them.
        QCOMPARE(sheet->counter()->text(), QStringLiteral("3/3 selected"));
        QCOMPARE(sheet->selectAllButton()->text(), QStringLiteral("Clear All"));
        // With one student unticked the selection is no longer complete, so the same button
        // switches to selecting all.
        sheet->tickBox(1)->click();
        QCOMPARE(sheet->counter()->text(), QStringLiteral("2/3 selected"));
        QCOMPARE(sheet->selectAllButton()->text(), QStringLiteral("Select All"));
        click(sheet->selectAllButton());
        // Selecting all puts the ids back in row order, with 1002 in its old place and not at the
        // end.
        QCOMPARE(sheet->selection(), (QStringList{"1001", "1002", "1003"}));
        QCOMPARE(sheet->selectAllButton()->text(), QStringLiteral("Clear All"));
        click(sheet->selectAllButton());
        QCOMPARE(sheet->counter()->text(), QStringLiteral("0/3 selected"));
        QVERIFY(!sheet->tickBox(0)->isChecked());
    }

    void classChecksInTheirOrder()
    {
        QVERIFY(open());
        ClassPromotionSheet *sheet = openClass(J(R"({"id":11,"name":"11th","section":"A"})"));
        QVERIFY(sheet);
        QSignalSpy done(sheet, &ClassPromotionSheet::actionFinished);
        // Presses Prepare and waits for the action to finish before reading the toast, so that the
        // toast of an earlier press is not taken for the new one.
        const auto press = [&](const QString &toast) {
            const int before = done.count();
            click(sheet->prepareButton());
            QTRY_COMPARE(done.count(), before + 1);
            QCOMPARE(toastText(), toast);
        };
        // Now both the next class and the students are missing, so the first toast shows that the
        // class is checked before the selection.
        click(sheet->selectAllButton()); // clears
        press(QStringLiteral("Select next class"));
        choose(sheet->nextClassField(), QStringLiteral("12th - B"));
        press(QStringLiteral("Select at least one student"));
        sheet->tickBox(2)->click();
        // The proposed start is 2027-04-01, so an end on 2027-03-31 already makes the range
        // invalid.
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("2027-03-31")));
        QTest::mouseClick(sheet->dateFields()->endField(), Qt::LeftButton);
        QTRY_COMPARE(sheet->dateFields()->endField()->text(), QStringLiteral("2027-03-31"));
        // From the keyboard too: the clicked field keeps the focus, and F4 opens the picker.
        QTRY_COMPARE(QApplication::focusWidget(), sheet->dateFields()->endField());
        // A different day is used so that the changed text proves the key opened the picker a
        // second time.
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("2027-03-30")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
        QTRY_COMPARE(sheet->dateFields()->endField()->text(), QStringLiteral("2027-03-30"));
        press(QStringLiteral("Select a valid session start and end date"));
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(kSelected), 0);
    }

    void classBodyKeepsTheSelectionOrder()
    {
        QVERIFY(open());
        ClassPromotionSheet *sheet = openClass(J(R"({"id":11,"name":"11th","section":"A"})"));
        QVERIFY(sheet);
        choose(sheet->nextClassField(), QStringLiteral("12th - A"));
        // Ticked off and on again, a student goes to the end.
        sheet->tickBox(0)->click();
        sheet->tickBox(0)->click();
        // All three start out selected. Unticking the first removes 1001, and ticking it again
        // appends it after 1002 and 1003.
        QCOMPARE(sheet->selection(), (QStringList{"1002", "1003", "1001"}));
        f.backend->on("POST", kSelected, CannedReply::json(envelope(J(R"({"session_id":4})"))));
        const int loads = f.requestsTo(kSections);
        click(sheet->prepareButton());
        QTRY_VERIFY(!modalNamed(f.navigator, QStringLiteral("classPromotionSheet")).isOpen());
        const Json body = lastTo(kSelected)->json();
        // Here the next class and the student ids travel as text, whereas the school sheet sends
        // class ids as numbers. Comparing the whole body also catches extra fields.
        QCOMPARE(body, J(R"({"to_class_id":"12","to_session_name":"2027-28","starts_on":"2027-04-01","ends_on":"2028-03-31","student_ids":["1002","1003","1001"]})"));
        // Without promoted_count the toast counts the selection.
        QCOMPARE(toastText(), QStringLiteral("Prepared 3 students for next session"));
        QTRY_COMPARE(f.requestsTo(kSections), loads + 1);
    }

    void classWithoutStudents()
    {
        f.backend->on("GET", kStudents, CannedReply::json(envelope(Json::array())));
        QVERIFY(open());
        // open() has just registered the list of three students for this path, so the empty list
        // is set again before the sheet asks for it.
        f.backend->on("GET", kStudents, CannedReply::json(envelope(Json::array())));
        // This row has its id under class_id instead of id, and the sheet must open all the same.
        ClassPromotionSheet *sheet = openClass(J(R"({"class_id":12,"name":"12th","section":"A"})"));
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("classPromotionNoStudents"))->text(), QStringLiteral("No students in this class."));
        QCOMPARE(sheet->counter()->text(), QStringLiteral("0/0 selected"));
        // With no students, none is left unselected, so the button reads as if all were selected.
        QCOMPARE(sheet->selectAllButton()->text(), QStringLiteral("Clear All"));
        choose(sheet->nextClassField(), QStringLiteral("12th - B"));
        click(sheet->prepareButton());
        QTRY_COMPARE(toastText(), QStringLiteral("Select at least one student"));
    }

    // An id that is not a whole number stops the dialog before it sends a request or creates a
    // modal.
    void classSheetNeedsAWholeId()
    {
        QVERIFY(open());
        // Counted after open(), so the page's own requests are left out of the comparison.
        const int before = f.backend->count();
        launch(showClassPromoteDialog(QPointer<AdminClassesScreen>(screen()), J(R"({"id":"x","name":"A"})")), QStringLiteral("test"));
        QVERIFY(f.backend->settle());
        QCOMPARE(f.backend->count(), before);
        QVERIFY(!modalNamed(f.navigator, QStringLiteral("classPromotionSheet")).isValid());
    }

    void aFailedLoadOpensNothingAndSaysWhy()
    {
        QVERIFY(open());
        // Set after open(), which registers a working reply for the same path and would replace
        // this one.
        f.backend->on("GET", kSessions, CannedReply::json(Json{{"success", false}, {"message", "Unable to load academic sessions"}}, 500));
        launch(showClassPromoteDialog(QPointer<AdminClassesScreen>(screen()), J(R"({"id":11})")), QStringLiteral("test"));
        // Waiting for the toast means the load has failed by the time the missing modal is
        // checked.
        QTRY_COMPARE(toastText(), QStringLiteral("Unable to load academic sessions"));
        QVERIFY(!modalNamed(f.navigator, QStringLiteral("classPromotionSheet")).isValid());
    }
};

// The moc include after this line is needed because the Q_OBJECT class is declared in a .cpp file.
QB_TEST_MAIN(TestPromotionSheets)
#include "test_promotion_sheets.moc"
