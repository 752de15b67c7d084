// The results screen against a loopback backend, driven as a parent and as staff would: the
// date view with its chooser, cards and paging; the class filter; the staff drill-down from
// classes to one student and back; the bar per role; the failure and empty panels per mode.
#include "core/dialogs.h"
#include "screens/academics/day_pagers.h"
#include "screens/academics/results_date_view.h"
#include "screens/academics/results_screen.h"
#include "screens/academics/results_test_views.h"
#include "screens/academics/results_tiles.h"
#include "screens/screen_fixture.h"
#include "widgets/elided_label.h"
#include "widgets/server_state.h"

#include <QComboBox>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// Tests sign in under a role, open a ResultsScreen through the fixture's navigator, then compare
// what its widgets show with the requests the loopback backend recorded. Rows are dated relative
// to today, and expected pager titles come from the same offsets, so the two sides agree on
// whatever day the suite runs. A test either scripts its replies before opening the screen, so the
// first load gets them, or opens it with openAs, scripts afterwards and calls reload(). Widgets
// are looked up again after each step because new records rebuild the view. The fixture and the
// dialog recorder outlive a single test, so cleanup() resets both.
const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Negative offsets are past days. The clock is read on every call, so an offset names the same day
// only while the date does not change during a test.
QDate dayAt(int offset)
{
    return QDate::currentDate().addDays(offset);
}

// A local time on the day offset days from today, as the backend writes it.
std::string at(int offset, const char *time = "10:00:00")
{
    // Qt::ISODate gives yyyy-MM-dd; the time follows after a T with no zone suffix.
    return ss(dayAt(offset).toString(Qt::ISODate)) + "T" + time;
}

// The date as the pager titles it, such as "8 Mar" and the year, with no leading zero on the day.
// The months come from a fixed English table, so the expected text does not follow the machine's
// locale.
QString words(int offset)
{
    const QDate d = dayAt(offset);
    // month() counts from 1 while the table starts at 0, hence the - 1.
    return QStringLiteral("%1 %2 %3").arg(d.day()).arg(QLatin1String(kMonths[d.month() - 1])).arg(d.year());
}

// Marks go out as JSON numbers here; the class test row further down sends them as strings
// instead.
Json subject(const char *name, double marks, double total)
{
    return Json{{"subject", name}, {"marks", marks}, {"total_marks", total}};
}

// A parent's child: two records two days ago, a result file five and seven days ago, and a
// record with totals of 0 nine days ago.
Json childResults()
{
    Json rows = Json::array();
    // The 09:45 record stands before the 15:20 one, so the newest-first order checked in the
    // chooser cannot come from the row order. Its marks of 27.5, 30 and 40 out of 50 give 55, 60
    // and 80 %, one for each grade under test.
    rows.push_back(Json{{"id", 1}, {"title", "Unit Test 2"}, {"student_id", 1001}, {"class_id", 5}, {"class_name", "Class 5 - A"},
                        {"published_at", at(-2, "09:45:00")},
                        {"results", Json::array({subject("Hindi", 27.5, 50), subject("EVS", 30, 50), subject("Maths", 40, 50)})}});
    rows.push_back(Json{{"id", 2}, {"title", "Olympiad"}, {"student_id", 1001}, {"class_id", 5}, {"published_at", at(-2, "15:20:00")},
                        {"results", Json::array({subject("Maths", 41, 50)})}});
    // A file with an empty results array: this is the shape that brings up the attachment details.
    rows.push_back(Json{{"id", 3}, {"title", "Report Card"}, {"subject", "All subjects"}, {"class_name", "Class 5 - A"},
                        {"published_at", at(-5)}, {"file_url", "/storage/results/card.pdf"}, {"file_name", "card.pdf"},
                        {"results", Json::array()}});
    // Both a file and a subject row, and no "subject" field of its own, so the card has to fall
    // back to a default label.
    rows.push_back(Json{{"id", 4}, {"title", "Answer Sheets"}, {"published_at", at(-7)}, {"file_url", "/storage/results/sheets.pdf"},
                        {"results", Json::array({subject("English", 44, 50)})}});
    // A total of 0 leaves nothing to divide by; the screen must still print a percentage.
    rows.push_back(Json{{"id", 5}, {"title", "Absent"}, {"published_at", at(-9)}, {"results", Json::array({subject("Science", 0, 0)})}});
    return rows;
}

// classId is a Json value rather than an int so that a row can carry 5, "5" or "5.0" and show
// which forms count as a class id. Each record holds a single Maths line and is posted at 10:00 on
// its day.
Json record(int id, qint64 student, const char *name, Json classId, const char *className, int offset, double marks, double total)
{
    return Json{{"id", id},           {"title", "Test " + std::to_string(id)}, {"student_id", student}, {"student_name", name},
                {"class_id", classId}, {"class_name", className}, {"published_at", at(offset)},
                {"results", Json::array({subject("Maths", marks, total)})}};
}

// Two classes: Class 5 - A with three students and eight records (one without a readable
// student id), Class 2 - B with one student; a record without a whole-number class id.
Json staffResults()
{
    Json rows = Json::array();
    rows.push_back(record(11, 1001, "Aarav", 5, "Class 5 - A", -1, 45, 50));   // 90
    rows.push_back(record(12, 1001, "Aarav", 5, "Class 5 - A", -6, 35, 50));   // 70
    // Placed after the older record of day -6, so the rows do not arrive sorted by date.
    rows.push_back(record(18, 1001, "Aarav", 5, "Class 5 - A", -3, 40, 50));   // 80
    rows.push_back(record(13, 1003, "Diya", 5, "Class 5 - A", -1, 40, 50));    // 80
    rows.push_back(record(14, 1003, "Diya", 5, "Class 5 - A", -3, 30, 50));    // 60
    // The class id is the string "5" here and still belongs to class 5. With a total of 0 the
    // record counts as a record but adds nothing to an average.
    rows.push_back(record(15, 1009, "Anika", "5", "Class 5 - A", -3, 0, 0));   // no percentage
    rows.push_back(record(16, 1009, "Anika", 5, "Class 5 - A", -8, 25, 50));   // 50
    rows.push_back(record(17, 0, "Nobody", 5, "Class 5 - A", -1, 50, 50));     // 100
    // Index 7 is the eighth row pushed, the one for "Nobody". Its id becomes the text "12.0",
    // which is not read as a whole number: the record stays in the class totals, but no student is
    // listed for it. Adding a row above this point shifts the index.
    rows[7]["student_id"] = "12.0";
    rows.push_back(record(21, 1002, "Ananya", 2, "Class 2 - B", -2, 38, 50));  // 76
    // Class id "5.0" is not read as 5, so this row must not show up in any class tile or change
    // the averages.
    rows.push_back(record(31, 1005, "Meera", "5.0", "Stray", -2, 10, 50));
    return rows;
}

// Whether a label under root reads text.
bool hasText(QWidget *root, const QString &text)
{
    // A null root is accepted, so the result of a failed findChild can be passed straight in and
    // the check simply fails.
    if (!root)
        return false;
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->text() == text)
            return true;
    // Both searches cover all descendants and compare the whole text. Visibility is not looked at,
    // so a hidden label matches too.
    for (ElidedLabel *l : root->findChildren<ElidedLabel *>())
        if (l->text() == text)
            return true;
    return false;
}

} // namespace

// QtTest runs the private slots on one instance, calling cleanup() after each test and after each
// data row. The members are therefore shared between tests, and anything a test leaves in them has
// to be undone there.
class ResultsScreenTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;

    // Starts the fixture, signs in as role and opens the screen on the route of its mode. Since
    // setUp() runs in here, a test that needs its own replies registers them after this call and
    // then calls reload(). The result is null when the page did not open, so callers check it
    // before use.
    ResultsScreen *openAs(const char *role, ResultsScreenMode mode = ResultsScreenMode::exam)
    {
        f.setUp();
        f.auth = f.signedIn(nullptr, false, backendUser(role));
        // The factory captures the raw pointer while f.auth keeps ownership, so f.auth has to
        // outlive the page built from it.
        AuthProvider *auth = f.auth.get();
        const QString route = mode == ResultsScreenMode::exam ? QStringLiteral("/results") : QStringLiteral("/class-test-results");
        if (!f.open(route, [auth, mode] { return new ResultsScreen(*auth, mode); }))
            return nullptr;
        return qobject_cast<ResultsScreen *>(f.navigator->currentPage());
    }

    // Null before the navigator exists or while another kind of page is on top.
    ResultsScreen *screen() const { return f.navigator ? qobject_cast<ResultsScreen *>(f.navigator->currentPage()) : nullptr; }
    // Takes f in its initialiser and so must stay declared below it: members are built in
    // declaration order.
    ResultsView results{f};
    // Searches the current view on every call. A stored pointer would dangle once a load rebuilds
    // the view, so tests call this again after each step. It is null until the results are shown,
    // which is why they first wait on pager() itself.
    DatePager *pager() const
    {
        QWidget *view = results.view();
        return view ? view->findChild<DatePager *>(QStringLiteral("resultsPager")) : nullptr;
    }
    QToolButton *barButton(const char *name) const { return f.find<QToolButton>(QString::fromLatin1(name)); }

    int requestsTo(const QString &path) const { return f.requestsTo(path); }

private slots:
    void cleanup()
    {
        // Preloaded answers and recorded questions are held behind static calls and would
        // otherwise carry over into the next test. QtTest also runs this after a failed test.
        Dialogs::reset();
        f.tearDown();
    }

    void parentDateView()
    {
        f.setUp();
        // Scripted before the screen opens, so the very first load already brings these rows and
        // no reload() is needed.
        f.backend->on("GET", QStringLiteral("/api/exam-results/parent"), CannedReply::json(envelope(childResults())));
        f.auth = f.signedIn(nullptr, false, backendUser("parent"));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/results"), [auth] { return new ResultsScreen(*auth, ResultsScreenMode::exam); }));
        QTRY_VERIFY(pager());
        const RecordedRequest *sent = f.lastTo(QStringLiteral("/api/exam-results/parent"));
        // A parent's load carries no class filter.
        QVERIFY(sent && !sent->query.hasQueryItem(QStringLiteral("class_id")));

        // Nothing today: the latest posted date, its two records newest first in the chooser.
        QCOMPARE(pager()->title(), words(-2));
        QCOMPARE(pager()->countLine(), QStringLiteral("2 results"));
        auto *chooser = results.view()->findChild<QComboBox *>(QStringLiteral("resultsRecordChooser"));
        QCOMPARE(chooser->count(), 2);
        // An entry is the title followed by published_at exactly as the backend sent it, not a
        // formatted date.
        QCOMPARE(chooser->itemText(0), QStringLiteral("Olympiad (%1)").arg(QString::fromStdString(at(-2, "15:20:00"))));
        QCOMPARE(chooser->itemText(1), QStringLiteral("Unit Test 2 (%1)").arg(QString::fromStdString(at(-2, "09:45:00"))));
        QCOMPARE(results.shown<ResultScoreCard>().first()->marksText(), QStringLiteral("41.0/50.0"));

        // The other record: band colours at 55, 60 and 80 %.
        chooser->setCurrentIndex(1);
        // Qt emits activated only when the user picks an entry; setCurrentIndex alone does not.
        // Emitting it by hand stands in for that pick.
        emit chooser->activated(1);
        QTRY_COMPARE(results.shown<ResultSubjectLine>().size(), 3);
        QCOMPARE(screen()->dates().selectedExamIndex, 1);
        const auto lines = results.shown<ResultSubjectLine>();
        // 27.5 of 50 is 55 %, a C. The next two lines, 30 and 40 of 50, are exactly 60 and 80 %
        // and already get B and A.
        QCOMPARE(lines[0]->percentageText(), QStringLiteral("55.0%"));
        QCOMPARE(lines[0]->grade(), QStringLiteral("C"));
        QCOMPARE(lines[0]->colour(), QColor(0xD9, 0x77, 0x06));
        QCOMPARE(lines[1]->grade(), QStringLiteral("B"));
        QCOMPARE(lines[1]->colour(), QColor(0x25, 0x63, 0xEB));
        QCOMPARE(lines[2]->grade(), QStringLiteral("A"));
        QCOMPARE(lines[2]->colour(), QColor(0x05, 0x96, 0x69));
        auto *score = results.shown<ResultScoreCard>().first();
        // 27.5 + 30 + 40 = 97.5 of 3 x 50 = 150, which is 65 % and grade B.
        QCOMPARE(score->marksText(), QStringLiteral("97.5/150.0"));
        QCOMPARE(score->percentageText(), QStringLiteral("65.0% - B"));

        // A result file without subject rows: the attachment card and its details.
        QTest::mouseClick(pager()->previousButton(), Qt::LeftButton);
        // Previous moves between posted dates: from day -2 straight to -5, past the two days
        // without records.
        QTRY_COMPARE(pager()->title(), words(-5));
        QCOMPARE(pager()->countLine(), QStringLiteral("1 result"));
        // The index was 1 on the earlier date. It goes back to 0 on a new date, which here has
        // only one record to select.
        QCOMPARE(screen()->dates().selectedExamIndex, 0);
        QCOMPARE(results.shown<ResultAttachmentCard>().size(), 1);
        QCOMPARE(results.shown<ResultAttachmentCard>().first()->title(), QStringLiteral("Report Card"));
        QVERIFY(results.shown<ResultScoreCard>().isEmpty());
        // Each entry is the label and the value joined by a bar.
        QCOMPARE(results.shown<ResultAttachmentDetails>().first()->lines(),
                 (QStringList{"Class|Class 5 - A", "Date|" + QString::fromStdString(at(-5)), "File|card.pdf"}));

        // A result file with subject rows: the card and the subject lines, no details.
        QTest::mouseClick(pager()->previousButton(), Qt::LeftButton);
        QTRY_COMPARE(pager()->title(), words(-7));
        QCOMPARE(results.shown<ResultAttachmentCard>().size(), 1);
        QCOMPARE(results.shown<ResultAttachmentCard>().first()->subject(), QStringLiteral("Subject"));
        QCOMPARE(results.shown<ResultSubjectLine>().size(), 1);
        QVERIFY(results.shown<ResultAttachmentDetails>().isEmpty());

        // Totals of 0.
        QTest::mouseClick(pager()->previousButton(), Qt::LeftButton);
        QTRY_COMPARE(pager()->title(), words(-9));
        QCOMPARE(results.shown<ResultScoreCard>().first()->marksText(), QStringLiteral("0.0/0.0"));
        // With a total of 0 the percentage reads 0.0, and the overall grade is C, the same as at
        // 55 %.
        QCOMPARE(results.shown<ResultScoreCard>().first()->percentageText(), QStringLiteral("0.0% - C"));
        QCOMPARE(results.shown<ResultSubjectLine>().first()->percentageText(), QStringLiteral("0.0%"));
        // The colour does part from the 55 % case: red here, amber there.
        QCOMPARE(results.shown<ResultSubjectLine>().first()->colour(), QColor(0xDC, 0x26, 0x26));

        // Held at the first posted date, then at the last.
        QTest::mouseClick(pager()->previousButton(), Qt::LeftButton);
        QTRY_COMPARE(pager()->title(), words(-9));
        // Three presses lead from day -9 over -7 and -5 to -2; the other two must change nothing.
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(pager()->nextButton(), Qt::LeftButton);
        QTRY_COMPARE(pager()->title(), words(-2));

        // Refresh: back to today, which shows the latest posted date again.
        QTest::mouseClick(pager()->previousButton(), Qt::LeftButton);
        QTRY_COMPARE(pager()->title(), words(-5));
        click(barButton("refreshButton"));
        // One request from opening the screen and one from the refresh.
        QTRY_COMPARE(requestsTo(QStringLiteral("/api/exam-results/parent")), 2);
        QTRY_COMPARE(pager()->title(), words(-2));
        // The selected date and the date on show are separate: today is selected, but as nothing
        // is posted today the pager shows the latest posted date.
        QCOMPARE(screen()->dates().selectedDate, QDate::currentDate());
    }

    void undatedRecordsPageByCalendarDay()
    {
        f.setUp();
        // "soon" does not parse as a date, so the record belongs to no day and there are no posted
        // dates to page between. The pager then starts at today and steps one calendar day at a
        // time, into the future as well.
        Json rows = Json::array({Json{{"title", "Undated"}, {"published_at", "soon"}, {"results", Json::array()}}});
        f.backend->on("GET", QStringLiteral("/api/exam-results/parent"), CannedReply::json(envelope(rows)));
        f.auth = f.signedIn(nullptr, false, backendUser("parent"));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/results"), [auth] { return new ResultsScreen(*auth, ResultsScreenMode::exam); }));
        QTRY_VERIFY(pager());
        QCOMPARE(pager()->title(), words(0));
        QCOMPARE(pager()->countLine(), QStringLiteral("0 results"));
        auto *none = results.view()->findChild<ServerState *>(QStringLiteral("resultsDayEmpty"));
        QVERIFY(hasText(none, QStringLiteral("No results for ") + words(0)));
        QTest::mouseClick(pager()->nextButton(), Qt::LeftButton);
        QTRY_COMPARE(pager()->title(), words(1));
        // From tomorrow, the first press returns to today and the second reaches yesterday.
        QTest::mouseClick(pager()->previousButton(), Qt::LeftButton);
        QTest::mouseClick(pager()->previousButton(), Qt::LeftButton);
        QTRY_COMPARE(pager()->title(), words(-1));
    }

    void classFilter()
    {
        ResultsScreen *s = openAs("teacher");
        QVERIFY(s);
        f.backend->on("GET", QStringLiteral("/api/exam-results/teacher"), CannedReply::json(envelope(staffResults())));
        // Ids 5 and "2" are accepted, and so is the class_id and class_name spelling of the last
        // entry. "7.0" and the entry without an id are left out of the chooser. A section is
        // appended as "Class 5 - A"; without one the name stands alone.
        Json classes = Json::array({Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}}, Json{{"id", "2"}, {"name", "Class 2"}, {"section", "B"}},
                                    Json{{"id", "7.0"}, {"name", "Odd"}}, Json{{"name", "No id"}}, Json{{"class_id", 9}, {"class_name", "Nine"}}});
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(envelope(classes)));
        s->reload();
        QVERIFY(results.tap(QStringLiteral("Class 5 - A")));
        QTRY_VERIFY(s->selectedClassId() == 5);
        // Moves the selection off today so that the later check can tell that picking a filter
        // puts it back.
        s->shiftSelectedDate(-1);
        QVERIFY(s->dates().selectedDate != QDate::currentDate());
        // Opening the screen and reload() have already sent requests, so the checks below count
        // from here.
        const int before = requestsTo(QStringLiteral("/api/exam-results/teacher"));

        // The answer has to be in place before the click that raises the dialog. Index 0 is "All
        // Classes", 1 is "Class 5 - A" and 2 is "Class 2 - B", whose id 2 must reach the query.
        Dialogs::preload(Dialogs::Answer::index(2));
        click(barButton("filterButton"));
        QTRY_COMPARE(requestsTo(QStringLiteral("/api/exam-results/teacher")), before + 1);
        const QList<Dialogs::Asked> asked = Dialogs::asked();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].title, QStringLiteral("Filter by Class"));
        QCOMPARE(asked[0].options, (QStringList{"All Classes", "Class 5 - A", "Class 2 - B", "Nine"}));
        // The mark starts on "All Classes" because no filter is set yet.
        QCOMPARE(asked[0].marked, 0);
        QCOMPARE(f.lastTo(QStringLiteral("/api/exam-results/teacher"))->query.queryItemValue(QStringLiteral("class_id")), QStringLiteral("2"));
        QCOMPARE(s->filterClassId(), std::optional<qint64>(2));
        QCOMPARE(s->dates().selectedDate, QDate::currentDate());
        // The open class stays open.
        QCOMPARE(s->selectedClassId(), std::optional<qint64>(5));

        // The current filter carries the mark; "All Classes" clears it.
        Dialogs::reset();
        Dialogs::preload(Dialogs::Answer::index(0));
        click(barButton("filterButton"));
        QTRY_COMPARE(requestsTo(QStringLiteral("/api/exam-results/teacher")), before + 2);
        // The reset above dropped the first dialog, so first() is the second one. Its mark is at
        // position 2, the "Class 2 - B" chosen before.
        QCOMPARE(Dialogs::asked().first().marked, 2);
        QVERIFY(!f.lastTo(QStringLiteral("/api/exam-results/teacher"))->query.hasQueryItem(QStringLiteral("class_id")));
        QCOMPARE(s->filterClassId(), std::nullopt);

        // A failing class list: its text as a toast, no dialog, no load.
        Dialogs::reset();
        // Both class list paths are made to fail, so that no list can come from either one.
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(Json{{"success", false}, {"message", "Classes are closed"}}, 500));
        f.backend->on("GET", QStringLiteral("/api/meta/classes"), CannedReply::json(Json{{"success", false}, {"message", "Classes are closed"}}, 500));
        click(barButton("filterButton"));
        QTRY_COMPARE(toastText(), QStringLiteral("Classes are closed"));
        QVERIFY(Dialogs::asked().isEmpty());
        // The count has not moved since "All Classes" was picked: a filter that could not be
        // offered must not load results.
        QCOMPARE(requestsTo(QStringLiteral("/api/exam-results/teacher")), before + 2);

        // A connection that drops says so too, instead of nothing.
        CannedReply dropped = CannedReply::json(Json::object());
        dropped.dropLine = true;
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), dropped);
        f.backend->on("GET", QStringLiteral("/api/meta/classes"), dropped);
        click(barButton("filterButton"));
        // The wording of this toast is left open. It has to be non-empty and differ from the
        // previous text, since the earlier toast could otherwise satisfy the wait.
        QTRY_VERIFY(!toastText().isEmpty() && toastText() != QStringLiteral("Classes are closed"));
        QVERIFY(Dialogs::asked().isEmpty());
        QCOMPARE(requestsTo(QStringLiteral("/api/exam-results/teacher")), before + 2);
    }

    void classTestFilterPath()
    {
        ResultsScreen *s = openAs("admin", ResultsScreenMode::classTest);
        QVERIFY(s);
        f.backend->on("GET", QStringLiteral("/api/admin/classes"),
                      CannedReply::json(envelope(Json::array({Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}}}))));
        // Class test rows are flat: one mark per row, as strings, with name, class_names and
        // test_date in place of the exam fields. They must still lead through the same class and
        // student steps.
        f.backend->on("GET", QStringLiteral("/api/class-test-results"),
                      CannedReply::json(envelope(Json::array({Json{{"id", 1}, {"student_id", 1001}, {"name", "Aarav"}, {"class_id", 5},
                                                                   {"class_names", "Class 5 - A"}, {"marks_obtained", "18"},
                                                                   {"max_marks", "20"}, {"test_date", ss(dayAt(-1).toString(Qt::ISODate))}}}))));
        s->reload();
        QVERIFY(results.tap(QStringLiteral("Class 5 - A")));
        QVERIFY(results.tap(QStringLiteral("Aarav")));
        QTRY_COMPARE(results.shown<ExamResultSummaryCard>().size(), 1);
        // 18 of 20 is 90 %, an A+. The row names no subject, so its one line below is labelled
        // "Class Test".
        QCOMPARE(results.shown<ExamResultSummaryCard>().first()->summaryLine(), QStringLiteral("18/20 - A+"));
        QCOMPARE(results.shown<ExamResultSummaryCard>().first()->subjectLines(), QStringList{"Class Test|18/20"});
        // Index 1 is the only class in the list, after "All Classes"; its id 5 is expected in the
        // query.
        Dialogs::preload(Dialogs::Answer::index(1));
        const int before = requestsTo(QStringLiteral("/api/class-test-results"));
        click(barButton("filterButton"));
        QTRY_COMPARE(requestsTo(QStringLiteral("/api/class-test-results")), before + 1);
        QCOMPARE(f.lastTo(QStringLiteral("/api/class-test-results"))->query.queryItemValue(QStringLiteral("class_id")), QStringLiteral("5"));
    }

    void staffDrillDown()
    {
        ResultsScreen *s = openAs("teacher");
        QVERIFY(s);
        f.backend->on("GET", QStringLiteral("/api/exam-results/teacher"), CannedReply::json(envelope(staffResults())));
        s->reload();
        QTRY_COMPARE(results.shown<ClassResultTile>().size(), 2);
        // Ordered by label; the stray record with class id 5.0 is in no class.
        QCOMPARE(results.shown<ClassResultTile>()[0]->title(), QStringLiteral("Class 2 - B"));
        ClassResultTile *five = results.shown<ClassResultTile>()[1];
        QCOMPARE(five->title(), QStringLiteral("Class 5 - A"));
        // Three students with a whole-number id, eight records; (90+70+80+80+60+50+100) ÷ 7.
        QCOMPARE(five->subtitle(), QStringLiteral("3 students - 8 result records"));
        // 530 ÷ 7 = 75.7. The mean is taken over records, not students: the student averages 80,
        // 50 and 70 would give 66.7. The record without a readable student id counts, the one with
        // a total of 0 does not.
        QCOMPARE(five->value(), QStringLiteral("75.7%"));

        QVERIFY(results.tap(QStringLiteral("Class 5 - A")));
        QTRY_VERIFY(!results.shown<StaffBreadcrumb>().isEmpty());
        StaffBreadcrumb *crumb = results.shown<StaffBreadcrumb>().first();
        QCOMPARE(crumb->title(), QStringLiteral("Class 5 - A"));
        QCOMPARE(crumb->subtitle(), QStringLiteral("3 students - Average 75.7%"));
        QCOMPARE(results.shown<ClassAverageCard>().first()->averageText(), QStringLiteral("75.7%"));
        QCOMPARE(results.shown<ClassAverageCard>().first()->studentsText(), QStringLiteral("3 students"));
        QStringList names, subtitles, values;
        for (StudentResultTile *t : results.shown<StudentResultTile>()) {
            names << t->title();
            subtitles << t->subtitle();
            values << t->value();
        }
        // Sorted by name; the rows bring Diya before Anika.
        QCOMPARE(names, (QStringList{"Aarav", "Anika", "Diya"}));
        QCOMPARE(subtitles, (QStringList{"3 result records", "2 result records", "2 result records"}));
        // Aarav has (90 + 70 + 80) ÷ 3 = 80 and Diya (80 + 60) ÷ 2 = 70. Anika has two records but
        // only 25 of 50 yields a percentage, so her average is 50, not 25.
        QCOMPARE(values, (QStringList{"80.0%", "50.0%", "70.0%"}));

        // Anika's latest result is three days old: she opens on it.
        QVERIFY(results.tap(QStringLiteral("Anika")));
        QTRY_COMPARE(results.shown<StaffBreadcrumb>().first()->title(), QStringLiteral("Anika"));
        QCOMPARE(results.shown<StaffBreadcrumb>().first()->subtitle(), QStringLiteral("Class 5 - A"));
        QCOMPARE(pager()->title(), words(-3));
        QCOMPARE(pager()->countLine(), QStringLiteral("1 result"));
        // The record with a total of 0 reads 0.0% on its own card, although her average leaves it
        // out.
        QCOMPARE(results.shown<ExamResultSummaryCard>().first()->percentageText(), QStringLiteral("0.0%"));
        // Her own posted dates only.
        QTest::mouseClick(pager()->previousButton(), Qt::LeftButton);
        // Aarav's record on day -6 lies in between and must be skipped. The next press finds no
        // older date of hers and stays.
        QTRY_COMPARE(pager()->title(), words(-8));
        QTest::mouseClick(pager()->previousButton(), Qt::LeftButton);
        QTRY_COMPARE(pager()->title(), words(-8));

        // A reload keeps the open class and student.
        const int loads = requestsTo(QStringLiteral("/api/exam-results/teacher"));
        // A QPointer turns null when its widget is destroyed. Waiting for that proves the rebuild
        // took place; otherwise the breadcrumb check below could pass on the old view.
        const QPointer<QWidget> before = results.view();
        s->reload();
        QTRY_COMPARE(requestsTo(QStringLiteral("/api/exam-results/teacher")), loads + 1);
        QTRY_VERIFY(before.isNull()); // the view is built again from the new records
        QTRY_VERIFY(!results.shown<StaffBreadcrumb>().isEmpty() && results.shown<StaffBreadcrumb>().first()->title() == QLatin1String("Anika"));
        QCOMPARE(s->selectedStudentId(), std::optional<qint64>(1009));

        // Back twice: the class's students, then the class list; no request either time.
        click(results.shown<StaffBreadcrumb>().first()->backButton());
        QTRY_COMPARE(results.shown<StudentResultTile>().size(), 3);
        QCOMPARE(results.shown<StaffBreadcrumb>().first()->title(), QStringLiteral("Class 5 - A"));
        click(results.shown<StaffBreadcrumb>().first()->backButton());
        QTRY_COMPARE(results.shown<ClassResultTile>().size(), 2);
        QVERIFY(results.shown<StaffBreadcrumb>().isEmpty());
        // Still the one load from reload(): both steps back work from records already held.
        QCOMPARE(requestsTo(QStringLiteral("/api/exam-results/teacher")), loads + 1);
    }

    void studentOpensOnTheSelectedDateWhenPosted()
    {
        ResultsScreen *s = openAs("receptionist");
        QVERIFY(s);
        f.backend->on("GET", QStringLiteral("/api/exam-results/teacher"), CannedReply::json(envelope(staffResults())));
        s->reload();
        QVERIFY(results.tap(QStringLiteral("Class 5 - A")));
        // Nothing today: Diya opens on her latest posted date, and Previous goes to her other one.
        QVERIFY(results.tap(QStringLiteral("Diya")));
        QTRY_COMPARE(pager()->title(), words(-1));
        QTest::mouseClick(pager()->previousButton(), Qt::LeftButton);
        // This leaves day -3 selected, and the selection survives going back to the student list.
        // The next student is opened against it.
        QTRY_COMPARE(pager()->title(), words(-3));
        click(results.shown<StaffBreadcrumb>().first()->backButton());
        // Aarav has a result on that date too: he opens there, not on his latest.
        QVERIFY(results.tap(QStringLiteral("Aarav")));
        QTRY_COMPARE(pager()->title(), words(-3));
        // Record 18 is Aarav's on day -3. His latest, record 11 on day -1, would show if the
        // selected date were ignored.
        QCOMPARE(results.shown<ExamResultSummaryCard>().first()->title(), QStringLiteral("Test 18"));
        QCOMPARE(results.shown<ExamResultSummaryCard>().first()->summaryLine(), QStringLiteral("40/50 - A"));
        QCOMPARE(s->dates().selectedExamIndex, 0);
    }

    // Four roles get the staff view and load from the teacher path. The accountant and the office
    // executive are treated like a parent, in both the path and the bar.
    void barPerRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QString>("path");
        QTest::newRow("teacher") << "teacher" << true << "/api/exam-results/teacher";
        QTest::newRow("admin") << "admin" << true << "/api/exam-results/teacher";
        QTest::newRow("receptionist") << "receptionist" << true << "/api/exam-results/teacher";
        QTest::newRow("super admin") << "super_admin" << true << "/api/exam-results/teacher";
        QTest::newRow("parent") << "parent" << false << "/api/exam-results/parent";
        QTest::newRow("accountant") << "accountant" << false << "/api/exam-results/parent";
        QTest::newRow("office executive") << "office_executive" << false << "/api/exam-results/parent";
    }
    void barPerRole()
    {
        QFETCH(QString, role);
        QFETCH(bool, staff);
        QFETCH(QString, path);
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid throughout openAs.
        ResultsScreen *s = openAs(role.toLatin1().constData());
        QVERIFY(s);
        QCOMPARE(s->isStaffView(), staff);
        // No reply is scripted for this test: only the path asked matters, not what comes back.
        QTRY_VERIFY(requestsTo(path) >= 1);
        QVERIFY(barButton("refreshButton")->isVisible());
        // The staff buttons exist for every role and are merely hidden for the others, so the
        // lookup is expected to succeed either way.
        for (const char *name : {"guideButton", "filterButton", "importButton"})
            QCOMPARE(barButton(name)->isVisible(), staff);
        QCOMPARE(f.find<QLabel>(QStringLiteral("appBarTitle"))->text(), QStringLiteral("Exam Results"));
    }

    void panelsPerMode_data()
    {
        // The mode travels as an int and is cast back to the enum in the test, so the table needs
        // no meta type for it.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("title");
        QTest::newRow("exam failed") << int(ResultsScreenMode::exam) << "/api/exam-results/parent" << 500 << "resultsFailed" << "No data available";
        QTest::newRow("exam empty") << int(ResultsScreenMode::exam) << "/api/exam-results/parent" << 200 << "resultsEmpty" << "No results yet";
        QTest::newRow("class test failed") << int(ResultsScreenMode::classTest) << "/api/class-test-results" << 500 << "resultsFailed"
                                           << "No data available";
        QTest::newRow("class test empty") << int(ResultsScreenMode::classTest) << "/api/class-test-results" << 200 << "resultsEmpty"
                                          << "No class test results yet";
    }
    void panelsPerMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, panel);
        QFETCH(QString, title);
        f.setUp();
        // Status 200 carries an empty list and leads to the empty panel; any other status carries
        // a failure body and leads to the failed one. The panel title checked is fixed text, not
        // the "Down" message.
        f.backend->on("GET", path, CannedReply::json(status == 200 ? envelope(Json::array()) : Json{{"success", false}, {"message", "Down"}}, status));
        f.auth = f.signedIn(nullptr, false, backendUser("parent"));
        AuthProvider *auth = f.auth.get();
        const auto m = ResultsScreenMode(mode);
        // The route is the same for both modes: the mode given to the constructor decides the
        // request path and the bar title.
        QVERIFY(f.open(QStringLiteral("/results"), [auth, m] { return new ResultsScreen(*auth, m); }));
        ServerState *state = nullptr;
        // The lookup sits inside the condition, so each retry searches again and state ends up on
        // the visible panel.
        QTRY_VERIFY((state = f.find<ServerState>(panel)) && state->isVisible());
        QVERIFY(hasText(state, title));
        QCOMPARE(f.find<QLabel>(QStringLiteral("appBarTitle"))->text(),
                 mode == int(ResultsScreenMode::exam) ? QStringLiteral("Exam Results") : QStringLiteral("Class Test Results"));
        // Retry asks again.
        QVERIFY(state->actionButton());
        click(state->actionButton());
        // One request from opening and one from Retry.
        QTRY_COMPARE(requestsTo(path), 2);
    }

    void staffWithoutClassResults()
    {
        ResultsScreen *s = openAs("teacher");
        QVERIFY(s);
        // The list is not empty, but its only class id, "5.0", is not a whole number. With records
        // yet no class to show, the staff view has a panel of its own.
        Json rows = Json::array({record(1, 1001, "Aarav", "5.0", "Odd", -1, 10, 20)});
        f.backend->on("GET", QStringLiteral("/api/exam-results/teacher"), CannedReply::json(envelope(rows)));
        s->reload();
        QTRY_VERIFY(results.view() && results.view()->findChild<ServerState *>(QStringLiteral("resultsNoClasses")));
    }

    void newTokenReloads()
    {
        ResultsScreen *s = openAs("parent");
        QVERIFY(s);
        // The first load has to be counted before the login, so that a second request can only be
        // due to the new session.
        QTRY_COMPARE(requestsTo(QStringLiteral("/api/exam-results/parent")), 1);
        const QString fresh = f.token(QStringLiteral("fresh"));
        f.backend->on("POST", QStringLiteral("/api/auth/login"),
                      CannedReply::json(sessionReply(fresh, f.token(QStringLiteral("refresh-2"), 86400), backendUser("parent"))));
        awaitTask(f.auth->login(QStringLiteral("meera@vale.in"), QStringLiteral("pw")));
        QTRY_COMPARE(requestsTo(QStringLiteral("/api/exam-results/parent")), 2);
        // The reload must carry the token of the new login, not the one the screen was opened
        // with.
        QCOMPARE(f.lastTo(QStringLiteral("/api/exam-results/parent"))->header("authorization"), "Bearer " + fresh.toUtf8());
    }
};

// Supplies main() with the application object and runs the slots. The .moc include after it is
// needed because the Q_OBJECT class is defined in a .cpp file; without it the meta-object code
// would be missing at link time.
QTEST_MAIN(ResultsScreenTest)
#include "test_results_screen.moc"
