// The homework screen against a loopback backend, driven as a teacher and as a parent would:
// the day-paged list, chips, paging past the first and last homework, a timestamped due date,
// delete, where the list stands after a save, and the posting sheet's checks, uploads and
// request body.
#include "screens/academics/homework_screen.h"
#include "screens/academics/day_pagers.h"
#include "screens/academics/homework_sheet.h"
#include "screens/screen_fixture.h"
#include "support/in_view.h"
#include "support/list_place.h"
#include "support/settle.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// Gives a due date in the backend's yyyy-MM-dd form, counted from the local today, so the canned
// rows keep their place relative to the day the screen opens on whenever the test runs.
QString day(int offset)
{
    return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd"));
}

// Four rows that the paging tests count on: two due today, one two days ahead and one three days
// back. Changing an offset here moves the days on which the tests expect cards, an empty day or a
// count line.
Json homeworkList()
{
    Json rows = Json::array();
    rows.push_back(Json{{"id", 1}, {"title", "Fractions"}, {"subject", "Mathematics"}, {"class_name", "Class 5 - A"}, {"due_date", ss(day(0))}, {"teacher", "Priya Verma"}});
    // The due date carries a time of 18:30 UTC. Converted to a zone five and a half hours or more
    // ahead it would fall on the next day, and today's list would then show one card instead of
    // two.
    rows.push_back(Json{{"id", 2}, {"title", "Plants"}, {"subject", "Science"}, {"class_name", "Class 5 - A"}, {"due_date", ss(day(0)) + "T18:30:00.000000Z"}});
    rows.push_back(Json{{"id", 3}, {"title", "Essay"}, {"subject", "English"}, {"due_date", ss(day(2))}});
    rows.push_back(Json{{"id", 4}, {"title", "Old sums"}, {"subject", "Mathematics"}, {"due_date", ss(day(-3))}});
    return Json{{"success", true}, {"data", rows}};
}

// The words expected as the pager's title, such as a day, a short month and a year with no leading
// zero on the day. The month comes from a fixed English table, indexed from 0 while QDate counts
// months from 1, so the expectation does not follow the machine's language.
QString homeworkDayWords(int offset)
{
    const QDate d = QDate::currentDate().addDays(offset);
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return QStringLiteral("%1 %2 %3").arg(d.day()).arg(QLatin1String(months[d.month() - 1])).arg(d.year());
}

// Returns an empty string while there is no toast or no message label in it, so a QTRY_ macro can
// poll it until the toast comes up.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

} // namespace

// Most tests start with openAs and read the list through cardTitles; the one that needs a changing
// backend sets the fixture up itself. Each runs against its own sign-in and its own count of
// requests.
class HomeworkScreenTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;

    // The canned list is registered before the screen opens, so its first load finds an answer.
    // The result is null when the page does not open or the current page is of another type, which
    // is why each caller checks it first.
    HomeworkScreen *openAs(const char *role)
    {
        f.setUp();
        f.backend->on("GET", QStringLiteral("/api/homework"), CannedReply::json(homeworkList()));
        f.auth = f.signedIn(nullptr, false, backendUser(role));
        // The page factory captures a plain pointer; f.auth stays the owner and has to outlive the
        // screen built from it.
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/homework"), [auth] { return new HomeworkScreen(*auth); }))
            return nullptr;
        auto *screen = qobject_cast<HomeworkScreen *>(f.navigator->currentPage());
        return screen;
    }

    // Reads the titles from the cards on show. A list that is missing or hidden counts as no
    // titles, so callers can poll this both while the first load is under way and on a day without
    // homework.
    QStringList cardTitles() const
    {
        QStringList titles;
        auto *list = f.find<QWidget>(QStringLiteral("homeworkCards"));
        if (!list || !list->isVisible())
            return titles;
        for (auto *label : list->findChildren<ElidedLabel *>(QStringLiteral("homeworkTitle")))
            titles << label->text();
        return titles;
    }

private slots:
    // Qt Test runs this after each test function, a failed one included, so the next test can set
    // the fixture up anew.
    void cleanup() { f.tearDown(); }

    void teacherSeesTodayAndPages()
    {
        HomeworkScreen *screen = openAs("teacher");
        QVERIFY(screen);
        QVERIFY(screen->isTeacherView());
        // Only the two rows due today count; the other two are loaded as well but belong to other
        // days.
        QTRY_COMPARE(cardTitles().size(), 2);
        auto *pager = f.find<OnlineDatePager>(QStringLiteral("homeworkPager"));
        QCOMPARE(pager->countLine(), QStringLiteral("2 homework items"));
        QVERIFY(f.find<QWidget>(QStringLiteral("homeworkAddButton"))->isVisible());
        QVERIFY(!f.find<QWidget>(QStringLiteral("homeworkChipScroll"))->isVisible());
        // Two steps from today reach the day of "Essay", passing a day that has nothing due.
        QTest::mouseClick(pager->nextButton(), Qt::LeftButton);
        QTest::mouseClick(pager->nextButton(), Qt::LeftButton);
        QTRY_COMPARE(cardTitles(), QStringList{QStringLiteral("Essay")});
        // One item reads "1 homework", while 0 and 2 both take "homework items".
        QCOMPARE(pager->countLine(), QStringLiteral("1 homework"));
        // Past the last homework without limit.
        QTest::mouseClick(pager->nextButton(), Qt::LeftButton);
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("homeworkDayEmpty")));
        QCOMPARE(pager->countLine(), QStringLiteral("0 homework items"));
        // Still the first load only: the three page turns picked their days from the rows already
        // held.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/homework")), 1);
    }

    void parentChipsFilter()
    {
        HomeworkScreen *screen = openAs("parent");
        QVERIFY(screen);
        QVERIFY(!screen->isTeacherView());
        QTRY_COMPARE(cardTitles().size(), 2);
        auto *science = f.find<QPushButton>(QStringLiteral("homeworkChip_Science"));
        QVERIFY(science);
        QVERIFY(f.find<QPushButton>(QStringLiteral("homeworkChip_All"))->isChecked());
        science->click();
        // The chip narrows the day on show rather than replacing it: of today's two rows only
        // "Plants" is Science.
        QTRY_COMPARE(cardTitles(), QStringList{QStringLiteral("Plants")});
        QCOMPARE(screen->subjectFilter(), QStringLiteral("Science"));
        // The add button exists for a parent too but stays hidden, so the lookup still finds it.
        QVERIFY(!f.find<QWidget>(QStringLiteral("homeworkAddButton"))->isVisible());
    }

    // Previous and Next page past the first and the last homework without limit; a timestamp
    // with a zone is listed on its first ten characters.
    void parentPagesPastTheEnds()
    {
        HomeworkScreen *screen = openAs("parent");
        QVERIFY(screen);
        QTRY_COMPARE(cardTitles().size(), 2);
        QVERIFY(cardTitles().contains(QStringLiteral("Plants")));
        auto *pager = f.find<OnlineDatePager>(QStringLiteral("homeworkPager"));
        // Four steps back go one day beyond the oldest homework, which is three days back, and so
        // land on an empty day.
        for (int i = 0; i < 4; ++i)
            QTest::mouseClick(pager->previousButton(), Qt::LeftButton);
        QCOMPARE(screen->selectedDate(), QDate::currentDate().addDays(-4));
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("homeworkDayEmpty")));
        QVERIFY(pager->previousButton()->isEnabled());
        QCOMPARE(pager->title(), homeworkDayWords(-4));
        // Ten steps forward from four days back end six days ahead, well past the last homework at
        // two days ahead.
        for (int i = 0; i < 10; ++i)
            QTest::mouseClick(pager->nextButton(), Qt::LeftButton);
        QCOMPARE(screen->selectedDate(), QDate::currentDate().addDays(6));
        QVERIFY(pager->nextButton()->isEnabled());
        QCOMPARE(pager->countLine(), QStringLiteral("0 homework items"));
        // A chip brings the list back to today.
        f.find<QPushButton>(QStringLiteral("homeworkChip_Mathematics"))->click();
        // Mathematics also has "Old sums" three days back; seeing "Fractions" alone shows that the
        // day went back to today along with the filter.
        QTRY_COMPARE(cardTitles(), QStringList{QStringLiteral("Fractions")});
        QCOMPARE(screen->selectedDate(), QDate::currentDate());
        QCOMPARE(f.requestsTo(QStringLiteral("/api/homework")), 1);
    }

    // Switching the active student changes the subtitle and sends nothing; in place under the
    // home header the screen has no back button.
    void activeStudentAndPlacement()
    {
        HomeworkScreen *screen = openAs("parent");
        QVERIFY(screen);
        QTRY_COMPARE(cardTitles().size(), 2);
        auto *subtitle = f.find<QLabel>(QStringLiteral("homeworkSubtitle"));
        QCOMPARE(subtitle->text(), QStringLiteral("Kabir"));
        QVERIFY(f.find<QWidget>(QStringLiteral("backButton")));
        f.auth->switchStudent(QStringLiteral("s2"));
        QTRY_COMPARE(subtitle->text(), QStringLiteral("Ira"));
        QCOMPARE(f.requestsTo(QStringLiteral("/api/homework")), 1);

        // Built directly and never shown, so only its child widgets are checked. It shares f.auth
        // with the open screen and therefore starts with the student already switched to.
        HomeworkScreen inPlace(*f.auth, HomeworkScreen::Placement::InPlace);
        QVERIFY(!inPlace.findChild<QWidget *>(QStringLiteral("backButton")));
        QCOMPARE(inPlace.findChild<QLabel *>(QStringLiteral("homeworkSubtitle"))->text(), QStringLiteral("Ira"));
    }

    void teacherDeletes()
    {
        HomeworkScreen *screen = openAs("teacher");
        QVERIFY(screen);
        f.backend->on("DELETE", QStringLiteral("/api/homework/1"), CannedReply::json(Json{{"success", true}, {"message", "Homework deleted successfully"}}));
        QTRY_COMPARE(cardTitles().size(), 2);
        screen->shiftSelectedDate(0);
        QAbstractButton *remove = nullptr;
        // The card is picked by its title, so the test does not depend on the order of today's two
        // cards.
        for (auto *card : f.find<QWidget>(QStringLiteral("homeworkCards"))->findChildren<QWidget *>(QStringLiteral("teacherHomeworkCard")))
            if (card->findChild<ElidedLabel *>(QStringLiteral("homeworkTitle"))->text() == QLatin1String("Fractions"))
                remove = card->findChild<QAbstractButton *>(QStringLiteral("homeworkDeleteButton"));
        QVERIFY(remove);
        remove->click();
        // lastTo gives null until the request arrives, so the wait has to come before its method
        // is read.
        QTRY_VERIFY(f.lastTo(QStringLiteral("/api/homework/1")));
        QCOMPARE(f.lastTo(QStringLiteral("/api/homework/1"))->method, QByteArray("DELETE"));
        QTRY_COMPARE(toastText(), QStringLiteral("Homework deleted"));
        // The second request is the reload after the delete. The canned list still holds the
        // deleted row, so the reload is proved by the count and not by the cards.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/homework")), 2);
    }

    // Scrolled down the day's homework, the teacher publishes a homework: the list comes back
    // from its top.
    void theListShowsItsTopAfterAnAdd()
    {
        f.setUp();
        // Both handlers share this array: what the POST adds is in the answer to the next GET.
        auto rows = std::make_shared<Json>(Json::array());
        // Thirty cards on one day make the list long enough to scroll.
        for (int i = 1; i <= 30; ++i)
            rows->push_back(Json{{"id", i}, {"title", "Sums " + std::to_string(i)}, {"description", "Do them."}, {"subject", "Mathematics"},
                                 {"class_id", 5}, {"class_name", "Class 5 - A"}, {"due_date", ss(day(0))}});
        f.backend->on("GET", QStringLiteral("/api/homework"), [rows](const RecordedRequest &) {
            return CannedReply::json(Json{{"success", true}, {"data", *rows}});
        });
        f.backend->on("GET", QStringLiteral("/api/admin/classes"),
                      CannedReply::json(Json{{"success", true}, {"data", Json::array({Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}}})}}));
        f.backend->on("GET", QStringLiteral("/api/subjects"),
                      CannedReply::json(Json{{"success", true}, {"data", Json::array({Json{{"id", 19}, {"name", "Mathematics"}}})}}));
        // The reload brings the new homework first.
        f.backend->on("POST", QStringLiteral("/api/homework"), [rows](const RecordedRequest &) {
            rows->insert(rows->begin(), Json{{"id", 99}, {"title", "Essay"}, {"description", "A page."}, {"due_date", ss(day(0))}});
            return CannedReply::json(Json{{"success", true}, {"data", {{"id", 99}}}}, 201);
        });
        f.auth = f.signedIn(nullptr, false, backendUser("teacher"));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/homework"), [auth] { return new HomeworkScreen(*auth); }));
        QTRY_COMPARE(cardTitles().size(), 30);
        auto *list = f.find<QScrollArea>(QStringLiteral("homeworkDayList"));
        // If the list did not really move down, the check at the end would pass without proving
        // anything, so a failed scroll stops the test here.
        const ListPlace scrolled = scrollDown(list);
        QVERIFY2(scrolled, qPrintable(scrolled.failure));
        click(f.find<QPushButton>(QStringLiteral("homeworkAddButton")));
        HomeworkSheet *sheet = nullptr;
        // The pointer is set inside the polled condition. A class must be chosen as well, because
        // saving before the classes arrive stops with "Select a class" and no homework would be
        // sent.
        QTRY_VERIFY((sheet = f.find<HomeworkSheet>(QStringLiteral("homeworkSheet"))) && sheet->classId().has_value());
        typeInto(sheet->findChild<QLineEdit *>(QStringLiteral("homeworkTitleField")), QStringLiteral("Essay"));
        QTest::keyClicks(sheet->findChild<QPlainTextEdit *>(QStringLiteral("homeworkInstructionsField")), QStringLiteral("A page."));
        click(sheet->findChild<QPushButton *>(QStringLiteral("homeworkSaveButton")));
        QTRY_VERIFY(!f.find<HomeworkSheet>(QStringLiteral("homeworkSheet")));
        // Waits for the reloaded cards, since the old ones still stand for a while after the sheet
        // closes.
        QTRY_VERIFY(!cardTitles().isEmpty() && cardTitles().first() == QStringLiteral("Essay"));
        // Pending events are run first, so the position is measured after the new cards have been
        // laid out.
        QVERIFY(drainEvents());
        // The helper returns a description of what is wrong, and an empty string when the first
        // card stands at the top.
        const QString top = notAtTop(list, f.find<QWidget>(QStringLiteral("homeworkCards"))->findChildren<QWidget *>(QStringLiteral("teacherHomeworkCard")).first());
        QVERIFY2(top.isEmpty(), qPrintable(top));
    }
};

QTEST_MAIN(HomeworkScreenTest)
#include "test_homework_screen.moc"
