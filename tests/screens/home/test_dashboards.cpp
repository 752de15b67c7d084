// The role dashboards against the loopback backend, driven as a user would: what each loads,
// how its figures read before, after and without a load, the parent's students and notices,
// the teacher's classes and class tools, the admin's storage panel and analysis, the
// reception's counts and the driver's trip card. With QB_SCREENSHOT_DIR set, each dashboard's
// picture is written there.
#include "screens/home/home_fixture.h"

#include "core/app_theme.h"
#include "core/overlay.h"
#include "screens/home/dashboards.h"
#include "student_profile/student_profile_sheet.h"
#include "screens/home/fake_home_scheduler.h"
#include "screens/home/notice_carousel.h"
#include "widgets/unavailable_screen.h"
#include "support/environment.h"
#include "support/navigation.h"
#include "support/settle.h"
#include "support/sheet_head.h"
#include "widgets/elided_label.h"
#include "widgets/record_list_model.h"
#include "widgets/record_list_view.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

using namespace qb;
using namespace qb::test;

namespace {

// Rows are numbered from 1, so index i of the array holds "Notice i+1". They carry no category,
// which the carousel test relies on when it expects the sheet to show "General".
Json notices(int count)
{
    Json rows = Json::array();
    for (int i = 1; i <= count; ++i)
        rows.push_back(Json{{"id", i}, {"title", "Notice " + std::to_string(i)}, {"body", "Body " + std::to_string(i)}});
    return rows;
}

// Builds a parent with up to three students, ids "s1", "s2", "s3" and roll numbers from 12. The
// names array has three entries, so a larger count would read past its end. The active student is
// "s1" even when the list is empty, which is the case the no-card row needs.
Json parentUser(int students = 2)
{
    Json user = roleUser("parent");
    Json list = Json::array();
    // The first name has three words and the second just one, so the chip test can tell a first
    // word from a full name.
    const char *names[] = {"Kabir Rao Mehta", "Ira", "Zoya Khan"};
    for (int i = 0; i < students; ++i)
        list.push_back(Json{{"id", "s" + std::to_string(i + 1)}, {"name", names[i]}, {"class_name", "Class 5"},
                            {"section", "A"}, {"roll_no", std::to_string(12 + i)}});
    user["students"] = list;
    user["active_student_id"] = "s1";
    return user;
}

// Flattens the cards to "label=value" in card order, so one QCOMPARE checks labels, values and
// order together, and a failure prints which figure differs.
QStringList texts(const QList<StatCard *> &cards)
{
    QStringList values;
    for (StatCard *card : cards)
        values << card->stat().label + QLatin1Char('=') + card->stat().value;
    return values;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the rows for the test of
// the same name, and init() and cleanup() run around every row, so replies, clock and home start
// afresh each time.
class DashboardsTest : public QObject
{
    Q_OBJECT

    HomeFixture f;
    FakeHomeClock clock; // the home timers stay still

    // Opens the home for the given user and returns its body as T. The result is null when the
    // home does not open or when the role leads to another dashboard, so a test checks the pointer
    // with QVERIFY before going on. QVERIFY itself returns without a value and cannot be used in
    // here.
    template <typename T>
    T *open(const Json &user, QSize size = QSize(1280, 720))
    {
        if (!f.openHome(user, size))
            return nullptr;
        return qobject_cast<T *>(f.home()->body());
    }
    // Finds the grid again at each call, so a test that compares figures before and after a load
    // holds no pointer across it.
    StatsGrid *stats() const { return f.find<StatsGrid>(QStringLiteral("dashboardStats")); }

    // Replies for every dashboard's loads, as a school with figures, classes and notices.
    void answerEveryDashboard()
    {
        // Registers replies only, so it has to run before the home is opened. A test that needs
        // another answer for one of these routes registers it afterwards, since a later reply for
        // the same route takes the place of the earlier one.
        f.onSummary(Json{{"homework", 3}, {"announcements", 1}, {"leave", 2}, {"gallery", 4}});
        f.backend->on("GET", QStringLiteral("/api/parent/dashboard-stats"), CannedReply::json(envelope(Json{{"attendance_percentage", 92.5}})));
        f.backend->on("GET", QStringLiteral("/api/teacher/dashboard-stats"),
                      CannedReply::json(envelope(Json{{"class_count", 2}, {"homework_today_count", 2}, {"pending_count", 5}, {"student_count", 82}})));
        f.backend->on("GET", QStringLiteral("/api/meta/classes"),
                      CannedReply::json(envelope(Json::array({Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}},
                                                              Json{{"id", 8}, {"name", "Class 8"}, {"section", "B"}}}))));
        f.backend->on("GET", QStringLiteral("/api/admin/dashboard-stats"),
                      CannedReply::json(envelope(Json{{"student_count", 486}, {"class_count", 24}, {"van_count", 6},
                                                      {"storage", Json{{"storage_usage_percent", 85.2}, {"storage_used_bytes", 9148000000},
                                                                       {"storage_limit_mb", 10240}, {"storage_plan_name", "Standard"}}}})));
        // The two users here are what the admin's teacher figure is counted from, as
        // adminCountsTheTeachers shows.
        f.backend->on("GET", QStringLiteral("/api/admin/users"), CannedReply::json(envelope(Json::array({Json{{"id", 1}}, Json{{"id", 2}}}))));
        // The page of rows is empty while the total says 486: the reception's student count comes
        // from the total and not from the rows it receives.
        f.backend->on("GET", QStringLiteral("/api/fees/students"), CannedReply::json(envelope(Json{{"data", Json::array()}, {"total", 486}})));
        f.backend->on("GET", QStringLiteral("/api/gatepasses"), CannedReply::json(envelope(Json::array({Json{{"status", "pending"}}}))));
        f.backend->on("GET", QStringLiteral("/api/leave-requests"), CannedReply::json(envelope(Json::array({Json{{"status", "pending"}}, Json{{"status", "pending"}}}))));
        Json notice = Json{{"title", "Annual Sports Day"}, {"body", "Students report in house colours by 8:00 AM."}, {"category", "Event"}};
        // Replaces the seven notices that init() registers with three equal ones that have a
        // category.
        f.backend->on("GET", QStringLiteral("/api/announcements"), CannedReply::json(envelope(Json::array({notice, notice, notice}))));
    }

private slots:
    void init()
    {
        // The clock is reset before it is installed, so nothing set by an earlier test carries
        // over, and installed before the home is set up, so no home timer is started on the real
        // clock.
        clock = FakeHomeClock();
        clock.install();
        f.setUpHome();
        // The default for tests that say nothing about notices: seven rows, two more than the
        // carousel keeps.
        f.backend->on("GET", QStringLiteral("/api/announcements"), CannedReply::json(envelope(notices(7))));
    }
    void cleanup()
    {
        // The home goes first, while the fake clock it was running on is still installed.
        f.tearDownHome();
        FakeHomeClock::uninstall();
        // Style sheet and palette belong to the application, not to the home, so the tests that
        // set them would otherwise change the sizes and colours seen by the tests after them.
        qApp->setStyleSheet(QString());
        qApp->setPalette(QPalette());
    }

    // ---- parent ----

    void parentStudentsAndBadge_data()
    {
        QTest::addColumn<int>("students");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QString>("classLine");
        // The class line describes the active student "s1", whose roll number is 12, so it reads
        // the same for one student and for two. With one student there is nothing to switch
        // between and no chip shows.
        QTest::newRow("two: chips of first words") << 2 << QStringList{"Kabir", "Ira"} << "Class 5 - Section A - Roll #12";
        QTest::newRow("one: no switcher") << 1 << QStringList{} << "Class 5 - Section A - Roll #12";
        QTest::newRow("none: no card") << 0 << QStringList{} << "";
    }
    void parentStudentsAndBadge()
    {
        QFETCH(int, students);
        QFETCH(QStringList, chips);
        QFETCH(QString, classLine);
        f.backend->on("GET", QStringLiteral("/api/parent/dashboard-stats"),
                      CannedReply::json(envelope(Json{{"attendance_percentage", 92.5}})));
        auto *dashboard = open<ParentDashboard>(parentUser(students));
        QVERIFY(dashboard);
        QTRY_VERIFY(dashboard->stats());
        // The load goes out once whatever the number of students, including none.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/parent/dashboard-stats")), 1);
        QStringList shown;
        for (QPushButton *chip : dashboard->findChildren<QPushButton *>()) {
            // A chip's object name ends in its student's id, so the chips are gathered by prefix.
            // Hidden ones are left out, because the test is about what the parent sees.
            if (chip->objectName().startsWith(QLatin1String("studentChip_")) && chip->isVisible())
                shown << chip->text();
        }
        QCOMPARE(shown, chips);
        auto *line = dashboard->findChild<ElidedLabel *>(QStringLiteral("activeStudentClass"));
        // Without students there is no class line at all. The missing label is read as a null
        // string, which QString treats as equal to the empty text in the data row.
        QCOMPARE(line ? line->text() : QString(), classLine);
        // Skipped without students, as there is no card to hold the badge and the lookup would
        // return null.
        if (students > 0)
            QTRY_COMPARE(dashboard->findChild<QLabel *>(QStringLiteral("attendanceBadge"))->text(), QStringLiteral("92.5"));
        // The notice board comes before the Quick Access grid in every case.
        QVERIFY(dashboard->findChild<QLabel *>(QStringLiteral("noticeBoardHeading")));
        QVERIFY(dashboard->moduleGrid());
    }

    // The badge belongs to the parent's one load and not to the chosen student: picking another
    // student changes the name and the checked chip, keeps 88 in the badge and sends no second
    // request.
    void switchingTheStudentKeepsTheBadge()
    {
        // The percentage comes as a string here and as a number in the other tests. Both forms
        // have to reach the badge as they stand, "88" and 92.5.
        f.backend->on("GET", QStringLiteral("/api/parent/dashboard-stats"), CannedReply::json(envelope(Json{{"attendance_percentage", "88"}})));
        auto *dashboard = open<ParentDashboard>(parentUser(2));
        QVERIFY(dashboard);
        QTRY_COMPARE(dashboard->findChild<QLabel *>(QStringLiteral("attendanceBadge"))->text(), QStringLiteral("88"));
        click(dashboard->findChild<QPushButton *>(QStringLiteral("studentChip_s2")));
        QTRY_COMPARE(dashboard->findChild<ElidedLabel *>(QStringLiteral("activeStudentName"))->text(), QStringLiteral("Ira"));
        // The chip is looked up again after the click, so the check holds even if the row of chips
        // was rebuilt by the switch.
        QTRY_VERIFY(dashboard->findChild<QPushButton *>(QStringLiteral("studentChip_s2"))->isChecked());
        QCOMPARE(dashboard->findChild<QLabel *>(QStringLiteral("attendanceBadge"))->text(), QStringLiteral("88"));
        QCOMPARE(f.requestsTo(QStringLiteral("/api/parent/dashboard-stats")), 1);
    }

    // A failed load still counts as finished, which gives the test something to wait for. The
    // badge then keeps the "..." it started with and no server message is put on screen.
    void aFailedLoadKeepsThePlaceholder()
    {
        f.backend->on("GET", QStringLiteral("/api/parent/dashboard-stats"), CannedReply::json(Json{{"message", "Down"}}, 500));
        auto *dashboard = open<ParentDashboard>(parentUser(1));
        QVERIFY(dashboard);
        QTRY_COMPARE(dashboard->finishedLoads(), 1);
        QCOMPARE(dashboard->findChild<QLabel *>(QStringLiteral("attendanceBadge"))->text(), QStringLiteral("..."));
        QVERIFY(!f.navigator->findChild<QWidget *>(QStringLiteral("serverStateMessage")));
    }

    void theStudentCardOpensTheProfileWithItsMap()
    {
        auto *dashboard = open<ParentDashboard>(parentUser(1));
        QVERIFY(dashboard);
        click(dashboard->findChild<QWidget *>(QStringLiteral("activeStudentCard")));
        // The sheet is found by its name among the navigator's modals, and the wait covers the
        // time between the click and its opening.
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("studentProfileSheet")).isValid());
        auto *sheet = qobject_cast<StudentProfileSheet *>(modalNamed(f.navigator, QStringLiteral("studentProfileSheet")).content());
        QVERIFY(sheet);
        const Json map = sheet->student();
        QStringList keys;
        // The keys are collected in the order the map yields them and compared with an ordered
        // list, so the test fixes the order of the keys as well as their names.
        for (const auto &[key, value] : map.items())
            keys << QString::fromStdString(key);
        QCOMPARE(keys, (QStringList{"id", "name", "class_name", "section", "roll_no", "father_name", "mother_name",
                                    "teacher_name", "date_of_birth", "profile_photo_url", "age"}));
        // The student built by parentUser() has no age, and the key must still be there with a
        // null value. Reading it from a const Json is sound here because the comparison above has
        // already ended the test if "age" is missing.
        QVERIFY(map["age"].is_null());
        modalNamed(f.navigator, QStringLiteral("studentProfileSheet")).close();
    }

    // ---- the notice carousel ----

    void carouselKeepsFiveNotices_data()
    {
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("cards");
        // Seven notices are cut to the first five, two are kept as they are, and an empty list
        // leaves the welcome text.
        QTest::newRow("seven: five") << 7 << 200 << 5;
        QTest::newRow("two") << 2 << 200 << 2;
        QTest::newRow("none: welcome") << 0 << 200 << 0;
        // The three notices of this row are not sent: a status other than 200 makes the test reply
        // with an error message instead. The carousel must end like the empty case, with no cards
        // and the welcome text.
        QTest::newRow("refused: welcome") << 3 << 500 << 0;
    }
    void carouselKeepsFiveNotices()
    {
        QFETCH(int, sent);
        QFETCH(int, status);
        QFETCH(int, cards);
        f.backend->on("GET", QStringLiteral("/api/announcements"),
                      CannedReply::json(status == 200 ? envelope(notices(sent)) : Json{{"message", "No"}}, status));
        auto *dashboard = open<ParentDashboard>(parentUser(1));
        QVERIFY(dashboard);
        NoticeCarousel *carousel = dashboard->carousel();
        // The carousel loads on its own, so its notices are read once it has stopped loading.
        // Before that, a size of 0 would say nothing about the reply.
        QTRY_VERIFY(!carousel->isLoading());
        QCOMPARE(int(carousel->notices().size()), cards);
        // Checks that the notices kept are the first ones in the order sent: with seven sent, the
        // cards are "Notice 1" to "Notice 5".
        for (int i = 0; i < cards; ++i)
            QCOMPARE(carousel->notices().at(size_t(i))["title"].get<std::string>(), "Notice " + std::to_string(i + 1));
        auto *welcome = carousel->findChild<QLabel *>(QStringLiteral("noticeWelcome"));
        // The welcome label exists in both cases, so its visibility is tested and not its
        // presence.
        QCOMPARE(welcome->isVisible(), cards == 0);
        if (cards == 0)
            QCOMPARE(welcome->text(), QStringLiteral("Welcome to Quillbury!"));
    }

    void theCarouselMovesByKeysAndOpensTheSheet()
    {
        auto *dashboard = open<ParentDashboard>(parentUser(1));
        QVERIFY(dashboard);
        NoticeCarousel *carousel = dashboard->carousel();
        QTRY_VERIFY(!carousel->isLoading());
        QWidget *cards = carousel->findChild<QWidget *>(QStringLiteral("noticeCards"));
        cards->setFocus();
        // From page 0, two steps right give page 2 and one step left gives page 1. Pages count
        // from 0 and the notices from 1, so Return on page 1 must open "Notice 2".
        QTest::keyClick(cards, Qt::Key_Right);
        QTest::keyClick(cards, Qt::Key_Right);
        QCOMPARE(carousel->currentPage(), 2);
        QTest::keyClick(cards, Qt::Key_Left);
        QCOMPARE(carousel->currentPage(), 1);
        QTest::keyClick(cards, Qt::Key_Return);
        QTRY_VERIFY(f.navigator->findChild<NoticeBoardSheet *>());
        auto *sheet = f.navigator->findChild<NoticeBoardSheet *>();
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("noticeSheetTitle"))->text(), QStringLiteral("Notice 2"));
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("noticeSheetMessage"))->text(), QStringLiteral("Body 2"));
        // The notices sent have no category, so this is the sheet's fallback text.
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("noticeSheetCategory"))->text(), QStringLiteral("General"));
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("noticeSheetSchool"))->text(), QStringLiteral("Green Vale"));
        // "Read More" closes the sheet and leaves the announcements open.
        // Its ✕ closes it and leaves the dashboard.
        click(sheet->findChild<QToolButton *>(QStringLiteral("noticeSheetClose")));
        QTRY_VERIFY(!f.navigator->overlay()->hasModal());
        // Waits for the sheet object itself to be gone, not just for the modal to close. The next
        // lookup by type could otherwise return this old sheet.
        QTRY_VERIFY(!f.navigator->findChild<NoticeBoardSheet *>());
        // "Read More" closes the sheet and leaves the announcements open.
        QTest::keyClick(cards, Qt::Key_Return);
        // The pointer is assigned inside the wait: the first sheet has been destroyed, and the
        // second one is looked for until it appears.
        QTRY_VERIFY((sheet = f.navigator->findChild<NoticeBoardSheet *>()));
        click(sheet->findChild<QPushButton *>(QStringLiteral("noticeSheetReadMore")));
        QTRY_COMPARE(f.navigator->currentName(), QStringLiteral("/announcements"));
        // Read More has two effects, the new route and the closed sheet, and each is waited for by
        // itself, so their order does not matter.
        QTRY_VERIFY(!f.navigator->overlay()->hasModal());
    }

    // ---- teacher ----

    void teacherFiguresAndClasses()
    {
        // The pending count is null and the student count is absent. Both must stay at "..." after
        // a load that succeeds, so that an unknown figure is not shown as 0.
        f.backend->on("GET", QStringLiteral("/api/teacher/dashboard-stats"),
                      CannedReply::json(envelope(Json{{"class_count", 3}, {"homework_today_count", 2}, {"pending_count", nullptr}})));
        // The class list is held back until releaseHeld(), which lets the test look at the page
        // while the load is half done, with the figures already answered.
        f.backend->on("GET", QStringLiteral("/api/meta/classes"), [](const RecordedRequest &) {
            // The first class has a number for its name and must read "5 - A". The second has a
            // section of blanks and must read "Class 7", without a dangling separator.
            CannedReply reply = CannedReply::json(envelope(Json::array({Json{{"id", 1}, {"name", 5}, {"section", "A"}},
                                                                         Json{{"id", 2}, {"name", "Class 7"}, {"section", "  "}}})));
            reply.held = true;
            return reply;
        });
        Json user = roleUser("teacher");
        user["name"] = "Priya Verma";
        auto *dashboard = open<TeacherDashboard>(user);
        QVERIFY(dashboard);
        // The greeting uses the first word of the name, so "Priya Verma" becomes "Priya".
        QCOMPARE(f.find<QLabel>(QStringLiteral("dashboardTitle"))->text(), QStringLiteral("Good Morning, Priya"));
        // Until both replies are in: the empty-class card and "..." figures.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/meta/classes")), 1);
        QVERIFY(f.find<QWidget>(QStringLiteral("teacherClassesEmpty")));
        QCOMPARE(texts(stats()->cards()), (QStringList{"My Classes=...", "Today's HW=...", "Pending=...", "Students=..."}));
        f.backend->releaseHeld();
        QTRY_COMPARE(dashboard->finishedLoads(), 1);
        // My Classes reads 3 although two classes are listed: the figure is the class_count of the
        // stats reply, not the length of the list.
        QTRY_COMPARE(texts(stats()->cards()), (QStringList{"My Classes=3", "Today's HW=2", "Pending=...", "Students=..."}));
        QStringList titles;
        for (QLabel *title : dashboard->findChildren<QLabel *>(QStringLiteral("teacherClassTitle")))
            titles << title->text();
        QCOMPARE(titles, (QStringList{"5 - A", "Class 7"}));
        QVERIFY(!f.find<QWidget>(QStringLiteral("teacherClassesEmpty")));
    }

    // The class tools push their route straight: no module is marked viewed.
    void classToolsOpenWithoutMarking()
    {
        f.onSummary(Json{{"homework", 3}});
        f.backend->on("GET", QStringLiteral("/api/meta/classes"),
                      CannedReply::json(envelope(Json::array({Json{{"id", 1}, {"name", 5}, {"section", "A"}}}))));
        f.backend->on("GET", QStringLiteral("/api/teacher/dashboard-stats"), CannedReply::json(envelope(Json::object())));
        auto *dashboard = open<TeacherDashboard>(roleUser("teacher"));
        QVERIFY(dashboard);
        // Waits for the summary's count of 3 before anything is clicked. If it were still on its
        // way, finding 3 at the end would not show that opening homework left it alone.
        QTRY_COMPARE(f.home()->dotScope()->countForRoute(QStringLiteral("/homework")), 3);
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("teacherClassCard_0")));
        click(f.find<QWidget>(QStringLiteral("teacherClassCard_0")));
        QTRY_VERIFY(f.navigator->findChild<QWidget *>(QStringLiteral("classToolsSheet")));
        auto *sheet = f.navigator->findChild<QWidget *>(QStringLiteral("classToolsSheet"));
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("classToolsTitle"))->text(), QStringLiteral("5 - A"));
        QStringList labels;
        for (QLabel *label : sheet->findChildren<QLabel *>(QStringLiteral("classToolLabel")))
            labels << label->text();
        // Compared as a list, so the order of the tools in the sheet is fixed along with their
        // names.
        QCOMPARE(labels, (QStringList{"Mark attendance", "Add homework", "View students", "Class test results",
                                      "Exam results", "PTM sessions", "Study material"}));
        click(sheet->findChild<QWidget *>(QStringLiteral("classTool_homework")));
        QTRY_COMPARE(f.navigator->currentName(), QStringLiteral("/homework"));
        QTRY_VERIFY(!f.navigator->overlay()->hasModal());
        // Homework has been opened, yet no mark was sent and the dot still counts 3.
        QCOMPARE(f.marks(), QStringList());
        QCOMPARE(f.home()->dotScope()->countForRoute(QStringLiteral("/homework")), 3);
    }

    // ---- admin ----

    void adminCountsTheTeachers_data()
    {
        QTest::addColumn<int>("teachersStatus");
        QTest::addColumn<QStringList>("figures");
        QTest::addColumn<QString>("percent");
        // Three rows in the teacher list give Teachers=3, although the stats reply says 40. The
        // reply has no van count, which reads as 0, and a storage use of 86.4 is shown as 86%.
        QTest::newRow("three teachers") << 200 << QStringList{"Total Students=486", "Teachers=3", "Classes=24", "Active Vans=0"} << "86%";
        // When the teacher list fails, the figures of the stats reply that had already arrived are
        // not shown either. The first three stay at "..." and the storage at 0%, while the van
        // figure reads 0 even without a load.
        QTest::newRow("teacher list fails")
            << 500 << QStringList{"Total Students=...", "Teachers=...", "Classes=...", "Active Vans=0"} << "0%";
    }
    void adminCountsTheTeachers()
    {
        QFETCH(int, teachersStatus);
        QFETCH(QStringList, figures);
        QFETCH(QString, percent);
        f.backend->on("GET", QStringLiteral("/api/admin/dashboard-stats"),
                      CannedReply::json(envelope(Json{{"student_count", 486}, {"teacher_count", 40}, {"class_count", 24},
                                                      {"storage", Json{{"storage_usage_percent", 86.4}}}})));
        f.backend->on("GET", QStringLiteral("/api/admin/users"),
                      CannedReply::json(teachersStatus == 200 ? envelope(Json::array({Json{{"id", 1}}, Json{{"id", 2}}, Json{{"id", 3}}}))
                                                              : Json{{"message", "No"}},
                                        teachersStatus));
        auto *dashboard = open<AdminDashboard>(roleUser("admin"));
        QVERIFY(dashboard);
        QTRY_COMPARE(dashboard->finishedLoads(), 1);
        // The list asked for must be narrowed to teachers by the query, as its length becomes the
        // figure on the card.
        QCOMPARE(f.lastTo(QStringLiteral("/api/admin/users"))->query.queryItemValue(QStringLiteral("role")), QStringLiteral("teacher"));
        QCOMPARE(texts(stats()->cards()), figures);
        QCOMPARE(f.find<StorageUsagePanel>(QStringLiteral("storageUsagePanel"))->view().percentText(), percent);
    }

    // A dashboard closed while its first request is out: the load's later requests still go
    // out on the load's own client and come back to nobody; nothing touches the closed page.
    void closedDuringItsLoad_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("heldPath");
        QTest::addColumn<QString>("lastPath");
        // The first path is the request held open while the page is deleted. The second is the
        // last request of the same load, so seeing it arrive shows that the load ran to its end.
        QTest::newRow("admin") << "admin" << "/api/admin/dashboard-stats" << "/api/admin/users";
        QTest::newRow("reception") << "receptionist" << "/api/fees/students" << "/api/leave-requests";
    }
    void closedDuringItsLoad()
    {
        QFETCH(QString, role);
        QFETCH(QString, heldPath);
        QFETCH(QString, lastPath);
        f.backend->on("GET", heldPath, [](const RecordedRequest &) {
            CannedReply reply = CannedReply::json(envelope(Json::array()));
            reply.held = true;
            return reply;
        });
        // Answers the load's other requests at once. A held path is passed over, since a plain
        // reply registered here would replace the held one.
        for (const char *path : {"/api/admin/users", "/api/meta/classes", "/api/gatepasses", "/api/leave-requests"})
            if (QString::fromLatin1(path) != heldPath)
                f.backend->on("GET", QString::fromLatin1(path), CannedReply::json(envelope(Json::array())));
        // Opened as the common base type, so one test body serves both roles.
        QWidget *dashboard = open<DashboardPage>(roleUser(role.toUtf8().constData()));
        QVERIFY(dashboard);
        // The request must have arrived before the page is deleted. Otherwise the test would
        // delete a page whose load had not begun, and there would be no held reply to release.
        QTRY_COMPARE(f.requestsTo(heldPath), 1);
        delete dashboard;
        f.backend->releaseHeld();
        // The follow-up request can go out only after the held reply has been handled, which by
        // now happens without the page. Code that still reached for the page would be working on a
        // deleted object at this point.
        QTRY_COMPARE(f.requestsTo(lastPath), 1);
    }

    // In a low window the head of the class tools and of the storage analysis (heading and ✕)
    // stays where it is while the user wheels the sheet's content down to its end.
    void sheetHeadsStayWhileTheContentScrolls_data()
    {
        QTest::addColumn<QString>("sheet");
        // The row's value is also the start of the sheet's object names: "classTools" gives
        // "classToolsTitle" and "classToolsClose" further down.
        QTest::newRow("class tools") << "classTools";
        QTest::newRow("storage analysis") << "storageAnalysis";
    }
    void sheetHeadsStayWhileTheContentScrolls()
    {
        QFETCH(QString, sheet);
        // A window 420 high leaves too little room for either sheet's content, so there is
        // something to scroll.
        const QSize low(1280, 420);
        QString scrollName;
        if (sheet == QLatin1String("classTools")) {
            f.backend->on("GET", QStringLiteral("/api/meta/classes"),
                          CannedReply::json(envelope(Json::array({Json{{"id", 1}, {"name", 5}, {"section", "A"}}}))));
            f.backend->on("GET", QStringLiteral("/api/teacher/dashboard-stats"), CannedReply::json(envelope(Json::object())));
            QVERIFY(open<TeacherDashboard>(roleUser("teacher"), low));
            QTRY_VERIFY(f.find<QWidget>(QStringLiteral("teacherClassCard_0")));
            click(f.find<QWidget>(QStringLiteral("teacherClassCard_0")));
            scrollName = QStringLiteral("classToolsScroll");
        } else {
            // Thirty tools make the analysis longer than the low window can show.
            Json tools = Json::array();
            for (int i = 0; i < 30; ++i)
                tools.push_back(Json{{"label", "Tool " + std::to_string(i)}, {"total_bytes", 1024 * i}});
            f.backend->on("GET", QStringLiteral("/api/admin/storage-analysis"),
                          CannedReply::json(envelope(Json{{"summary", Json::object()}, {"tools", tools}, {"classes", Json::array()}})));
            QVERIFY(open<AdminDashboard>(roleUser("admin"), low));
            click(f.find<QWidget>(QStringLiteral("storageUsagePanel")));
            QTRY_VERIFY(f.navigator->findChild<QLabel *>(QStringLiteral("storageAnalysisPlan")));
            scrollName = QStringLiteral("storageAnalysis");
        }
        QScrollArea *scroll = nullptr;
        // The area is looked up inside the wait, because the sheet may not be open yet when the
        // wait starts.
        QTRY_VERIFY(scroll = f.navigator->findChild<QScrollArea *>(scrollName));
        // A scroll bar with a maximum of 0 cannot move, and the head would then stay in place for
        // no reason worth testing.
        QTRY_VERIFY(scroll->isVisible() && scroll->verticalScrollBar()->maximum() > 0);
        QVERIFY(test::drainEvents());
        auto *heading = f.navigator->findChild<QLabel *>(sheet + QStringLiteral("Title"));
        auto *close = f.navigator->findChild<QWidget *>(sheet + QStringLiteral("Close"));
        // The helper returns an empty string when heading and ✕ stayed put, and otherwise a text
        // that becomes the failure message.
        const QString moved = test::headStaysWhileScrolling(scroll, {heading, close});
        QVERIFY2(moved.isEmpty(), qPrintable(moved));
        // The ✕ closes the sheet.
        click(close);
        QTRY_VERIFY(!f.navigator->overlay()->hasModal());
    }

    // The first opening gets an error and the second a good reply, so the analysis can appear only
    // if the sheet asks again and does not keep the failure.
    void theStorageAnalysisLoadsEachTime()
    {
        f.backend->on("GET", QStringLiteral("/api/admin/storage-analysis"), CannedReply::json(Json{{"message", "No"}}, 500));
        auto *dashboard = open<AdminDashboard>(roleUser("admin"));
        QVERIFY(dashboard);
        click(f.find<QWidget>(QStringLiteral("storageUsagePanel")));
        QTRY_VERIFY(f.navigator->findChild<QLabel *>(QStringLiteral("storageAnalysisFailure")));
        QCOMPARE(f.navigator->findChild<QLabel *>(QStringLiteral("storageAnalysisFailure"))->text(),
                 QStringLiteral("Unable to load storage analysis"));
        // Closed through the overlay. The wait after it makes sure the first sheet is out of the
        // way before the panel is clicked again.
        f.navigator->overlay()->close(f.navigator->overlay()->modals().constFirst());
        QTRY_VERIFY(!f.navigator->overlay()->hasModal());

        // A reply with deliberate oddities: the limit is a string, the tools hold a bare 5 next to
        // a proper entry, and the classes are an object where a list is expected.
        f.backend->on("GET", QStringLiteral("/api/admin/storage-analysis"),
                      CannedReply::json(envelope(Json{{"summary", Json{{"storage_used_bytes", 1536}, {"storage_limit_bytes", "1073741824"}}},
                                                      {"tools", Json::array({Json{{"label", "Gallery"}, {"total_bytes", 1048576}}, 5})},
                                                      {"classes", Json{{"not", "a list"}}}})));
        click(f.find<QWidget>(QStringLiteral("storageUsagePanel")));
        QTRY_VERIFY(f.navigator->findChild<QLabel *>(QStringLiteral("storageAnalysisPlan")));
        // Two openings, two requests.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/admin/storage-analysis")), 2);
        // Sizes step by 1024: 1536 / 1024 is 1.5 KB, and the limit of 1073741824 is 1024 three
        // times over, so 1.00 GB. Kilobytes take one decimal here and gigabytes two.
        QCOMPARE(f.navigator->findChild<QLabel *>(QStringLiteral("storageAnalysisPlan"))->text(),
                 QStringLiteral("Plan usage: 1.5 KB of 1.00 GB"));
        auto *tools = f.navigator->findChild<RecordListView *>(QStringLiteral("storageTools"));
        // The bare 5 is dropped and one row is left.
        QCOMPARE(tools->model()->rowCount(), 1);
        const QModelIndex row = tools->model()->index(0, 0);
        QCOMPARE(row.data(RecordListModel::TitleRole).toString(), QStringLiteral("Gallery"));
        // The entry has no record count, which is read as 0.
        QCOMPARE(row.data(RecordListModel::SubtitleRole).toString(), QStringLiteral("0 records"));
        QCOMPARE(row.data(RecordListModel::TrailingRole).toString(), QStringLiteral("1.00 MB"));
        // An object in place of the class list gives an empty list, not a failed sheet.
        QCOMPARE(f.navigator->findChild<RecordListView *>(QStringLiteral("storageClasses"))->model()->rowCount(), 0);
    }

    // The notice board, the storage analysis and the class tools open at their height, and their
    // handle drags them within their range.
    void dashboardSheetsDragWithinTheirRange_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<double>("opening");
        QTest::addColumn<double>("lowest");
        QTest::addColumn<double>("highest");
        // The three numbers are shares of the navigator's height. With a height of 720, the notice
        // board opens at 432, and its range runs from 288 to 662.
        QTest::newRow("notice board") << "noticeBoardSheet" << 0.6 << 0.4 << 0.92;
        QTest::newRow("storage analysis") << "storageAnalysisSheet" << 0.82 << 0.45 << 0.94;
        QTest::newRow("class tools") << "classToolsSheet" << 0.66 << 0.38 << 0.92;
    }
    void dashboardSheetsDragWithinTheirRange()
    {
        QFETCH(QString, sheet);
        QFETCH(double, opening);
        QFETCH(double, lowest);
        QFETCH(double, highest);
        answerEveryDashboard();
        f.backend->on("GET", QStringLiteral("/api/admin/storage-analysis"),
                      CannedReply::json(envelope(Json{{"summary", Json{{"storage_used_bytes", 4026531}, {"storage_limit_bytes", 10737418240}}},
                                                      {"tools", Json::array({Json{{"label", "Gallery"}, {"records", 1240}, {"total_bytes", 4026531}}})},
                                                      {"classes", Json::array()}})));
        ModalHandle handle;
        if (sheet == QLatin1String("noticeBoardSheet")) {
            auto *dashboard = open<ParentDashboard>(parentUser(1));
            QVERIFY(dashboard);
            QTRY_VERIFY(!dashboard->carousel()->isLoading());
            // The carousel and the teacher's page return the handle of the sheet they open. The
            // storage sheet is opened by a click, so its handle is looked up by name instead.
            handle = dashboard->carousel()->openNotice(0);
        } else if (sheet == QLatin1String("storageAnalysisSheet")) {
            QVERIFY(open<AdminDashboard>(roleUser("admin")));
            click(f.find<QWidget>(QStringLiteral("storageUsagePanel")));
            QTRY_VERIFY(f.navigator->findChild<QLabel *>(QStringLiteral("storageAnalysisPlan")));
            handle = test::modalNamed(f.navigator, sheet);
        } else {
            auto *dashboard = open<TeacherDashboard>(roleUser("teacher"));
            QVERIFY(dashboard);
            // The class tools need a class to open for, and classes() is filled by the load, so
            // front() may be called only after it has finished.
            QTRY_COMPARE(dashboard->finishedLoads(), 1);
            handle = dashboard->openClassTools(dashboard->classes().front());
        }
        QVERIFY(handle.isOpen());
        QCOMPARE(handle.content()->objectName(), sheet);
        // The drag handle is not part of the sheet's own content but sits on the card around it,
        // and it is the card whose height changes.
        QWidget *card = handle.content()->parentWidget();
        auto *grip = card->findChild<QWidget *>(QStringLiteral("sheetDragHandle"));
        QVERIFY(grip);
        const int hostHeight = f.navigator->height();
        QTRY_COMPARE(card->height(), qRound(opening * hostHeight));
        QVERIFY(grip->isVisible());
        // Drags up by the whole height of the host, further than any of the ranges allows, so the
        // sheet has to stop at its highest point.
        test::dragSheetHandle(grip, -hostHeight);
        // The fractions are compared in thousandths, 0.92 as 920, so that small rounding
        // differences in the doubles do not fail the test.
        QCOMPARE(qRound(handle.heightFraction() * 1000), qRound(highest * 1000));
        // Drags back over the whole range and 10 pixels more. For the notice board at a host
        // height of 720 that is 374 + 10 = 384. The sheet must stop at its lowest point and stay
        // open.
        test::dragSheetHandle(grip, qRound((highest - lowest) * hostHeight) + 10);
        QVERIFY(handle.isOpen());
        QCOMPARE(qRound(handle.heightFraction() * 1000), qRound(lowest * 1000));
        QCOMPARE(card->height(), qRound(lowest * hostHeight));
        handle.close();
    }

    // ---- reception ----

    void receptionCounts_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("figures");
        QTest::addColumn<QStringList>("asked");
        // The order matters: it is the order in which the requests have to reach the backend.
        const QStringList all{"/api/fees/students", "/api/meta/classes", "/api/gatepasses", "/api/leave-requests"};
        // Students is the reply's total of 486, not its single row. Two of the four gate passes
        // count, "pending" and "PENDING": case is ignored, but " pending" with its leading blank
        // does not match. Neither an approved leave nor one with a null status counts as pending.
        QTest::newRow("all answer") << "" << QStringList{"Students=486", "Classes=2", "Gatepass=2", "Leave=0"} << all;
        // The requests follow one another, so a failure of the first ends the load and the other
        // three routes are not asked.
        QTest::newRow("students fail: nothing more is asked")
            << "/api/fees/students" << QStringList{"Students=...", "Classes=...", "Gatepass=...", "Leave=..."}
            << QStringList{"/api/fees/students"};
        // The last request fails after three good replies, and still no figure is shown: the
        // counts appear together or not at all.
        QTest::newRow("leave fails") << "/api/leave-requests"
                                     << QStringList{"Students=...", "Classes=...", "Gatepass=...", "Leave=..."} << all;
    }
    void receptionCounts()
    {
        QFETCH(QString, failing);
        QFETCH(QStringList, figures);
        QFETCH(QStringList, asked);
        // A list of pairs that each start with a string becomes a Json object, which items() and
        // contains() below depend on.
        const Json replies = {
            {"/api/fees/students", envelope(Json{{"data", Json::array({Json{{"id", 1}}})}, {"current_page", 1}, {"total", 486}})},
            {"/api/meta/classes", envelope(Json::array({Json{{"id", 1}}, Json{{"id", 2}}}))},
            {"/api/gatepasses", envelope(Json::array({Json{{"status", "pending"}}, Json{{"status", "PENDING"}},
                                                      Json{{"status", "approved"}}, Json{{"status", " pending"}}}))},
            {"/api/leave-requests", envelope(Json::array({Json{{"status", "approved"}}, Json{{"status", nullptr}}}))}};
        for (const auto &[path, body] : replies.items()) {
            const QString route = QString::fromStdString(path);
            f.backend->on("GET", route, route == failing ? CannedReply::json(Json{{"message", "No"}}, 500) : CannedReply::json(body));
        }
        auto *dashboard = open<ReceptionDashboard>(roleUser("receptionist"));
        QVERIFY(dashboard);
        QTRY_COMPARE(dashboard->finishedLoads(), 1);
        QCOMPARE(texts(stats()->cards()), figures);
        QStringList sent;
        // The home sends requests of its own, so only the four routes of this load are picked out,
        // in the order they arrived. A repeated request would show up as an extra entry.
        for (const RecordedRequest &r : f.backend->requests()) {
            if (replies.contains(r.path.toStdString()))
                sent << r.path;
        }
        QCOMPARE(sent, asked);
        QCOMPARE(f.find<QLabel>(QStringLiteral("dashboardSubtitle"))->text(), QStringLiteral("Green Vale daily operations"));
    }

    void aFailedRefreshKeepsTheLastCounts()
    {
        // This reply is a plain list without a total, and the student count then falls back to the
        // number of rows, 1.
        f.backend->on("GET", QStringLiteral("/api/fees/students"), CannedReply::json(envelope(Json::array({Json{{"id", 1}}}))));
        f.backend->on("GET", QStringLiteral("/api/meta/classes"), CannedReply::json(envelope(Json::array())));
        f.backend->on("GET", QStringLiteral("/api/gatepasses"), CannedReply::json(envelope(Json::array())));
        f.backend->on("GET", QStringLiteral("/api/leave-requests"), CannedReply::json(envelope(Json::array())));
        auto *dashboard = open<ReceptionDashboard>(roleUser("receptionist"));
        QVERIFY(dashboard);
        QTRY_COMPARE(dashboard->finishedLoads(), 1);
        QCOMPARE(texts(stats()->cards()), (QStringList{"Students=1", "Classes=0", "Gatepass=0", "Leave=0"}));
        // The third request of the refresh fails after students and classes have answered again.
        // The figures must stay as they were and not return to "...".
        f.backend->on("GET", QStringLiteral("/api/gatepasses"), CannedReply::json(Json{{"message", "No"}}, 500));
        dashboard->refreshAction()->trigger();
        // The failed refresh counts as a finished load too, so the second load can be waited for.
        QTRY_COMPARE(dashboard->finishedLoads(), 2);
        QCOMPARE(texts(stats()->cards()), (QStringList{"Students=1", "Classes=0", "Gatepass=0", "Leave=0"}));
    }

    // ---- driver ----

    void driverTripCard()
    {
        // A driver never signs in; the dashboard is shown on its own.
        ThemeProvider theme(ThemeMode::light);
        // The theme is declared before the dashboard that is built on it, so it is also destroyed
        // after it.
        DriverDashboard dashboard(theme);
        dashboard.resize(800, 700);
        dashboard.show();
        QCOMPARE(dashboard.findChild<QLabel *>(QStringLiteral("driverStudentsHeading"))->text(), QStringLiteral("Students on Route (5)"));
        // Each pass checks the state named by the button and then clicks it to reach the next one.
        // The third pass shows that ending a trip leads back to the starting state and that no
        // part of the running trip is left on the card.
        for (const QString &expected : {QStringLiteral("Start Trip"), QStringLiteral("End Trip"), QStringLiteral("Start Trip")}) {
            QTRY_COMPARE(dashboard.findChild<QPushButton *>(QStringLiteral("driverTripButton"))->text(), expected);
            const bool running = expected == QStringLiteral("End Trip");
            QCOMPARE(dashboard.tripRunning(), running);
            QCOMPARE(dashboard.findChild<QLabel *>(QStringLiteral("driverTripStatus"))->text(),
                     running ? QStringLiteral("Trip in progress") : QStringLiteral("Ready to start"));
            // The notice is tested by its existence: while no trip runs, the widget must be absent
            // and not merely hidden.
            QCOMPARE(dashboard.findChild<QWidget *>(QStringLiteral("driverGpsNotice")) != nullptr, running);
            click(dashboard.findChild<QPushButton *>(QStringLiteral("driverTripButton")));
        }
        QStringList chips;
        for (QLabel *chip : dashboard.findChildren<QLabel *>(QStringLiteral("driverStudentStatus")))
            chips << chip->text();
        QTRY_COMPARE(chips.size(), 5);
    }

    // The page of a dashboard ends at its last tile: the grids take the height their rows need
    // at the width they are shown at, not the one they were built at.
    void dashboardsEndAtTheirLastTile_data()
    {
        QTest::addColumn<QString>("role");
        for (const char *role : {"teacher", "admin", "receptionist"})
            QTest::newRow(role) << QString::fromLatin1(role);
    }
    void dashboardsEndAtTheirLastTile()
    {
        QFETCH(QString, role);
        answerEveryDashboard();
        // The theme is put on the application before the home opens, so the page is laid out with
        // the real fonts and margins. cleanup() takes it off again.
        const AppThemeData theme = AppTheme::buildLight(Palette::brand.pick(false));
        qApp->setPalette(theme.toPalette());
        qApp->setStyleSheet(theme.styleSheet());
        QVERIFY(f.openHome(roleUser(role.toLatin1().constData(), UserFlags{true, true, true}), QSize(1280, 720)));
        auto *dashboard = qobject_cast<DashboardPage *>(f.home()->body());
        QVERIFY(dashboard);
        QTRY_COMPARE(dashboard->finishedLoads(), 1);
        auto *scroll = dashboard->findChild<QScrollArea *>(QStringLiteral("dashboardScroll"));
        QVERIFY(scroll);
        // The scroll area may not have its content yet, so the widget is checked for null before
        // the grid is looked for inside it.
        QTRY_VERIFY(scroll->widget() && scroll->widget()->findChild<DashboardActionGrid *>(QStringLiteral("dashboardActions")));
        QWidget *content = scroll->widget();
        auto *tiles = content->findChild<DashboardActionGrid *>(QStringLiteral("dashboardActions"));
        // With a single column the number of rows would not depend on the width. Several columns
        // make sure the height under test follows from the width shown.
        QVERIFY(tiles->columnsFor(tiles->width()) > 1);
        // Gives the lower edge of the last tile in the coordinates of the scrolled content. It is
        // a function and not a stored number because the layout may still move the tile while the
        // test waits.
        const auto lastTileBottom = [&] {
            QWidget *last = tiles->cards().constLast();
            return last->mapTo(content, QPoint(0, last->height())).y();
        };
        QVERIFY(lastTileBottom() > scroll->viewport()->height()); // the page does scroll
        // The content must end exactly one bottom margin below the last tile. With a tile ending
        // at 1100 and a margin of 24, that is 1124. A grid that kept the height of a narrower
        // width would leave blank space below.
        QTRY_COMPARE(content->height(), lastTileBottom() + dashboardPadding(dashboard).bottom());
        // Scrolled to its end, the last row of tiles shows above the page's bottom margin.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // The same rule seen from the viewport. With a content height of 1124 and a viewport of
        // 600, the bar ends at 524, so the tile's edge is at 1100 - 524 = 576, which is 600 - 24.
        QCOMPARE(lastTileBottom() - scroll->verticalScrollBar()->value(), scroll->viewport()->height() - dashboardPadding(dashboard).bottom());
    }

    // ---- as drawn ----

    void dashboardsAsDrawn_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("dark");
        for (const char *role : {"parent", "teacher", "admin", "receptionist"}) {
            // Four roles in two modes give eight rows. The tag, such as "admin-dark", also becomes
            // part of the picture's file name.
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(QLatin1String(role), dark ? "dark" : "light")))
                    << QString::fromLatin1(role) << dark;
        }
    }
    void dashboardsAsDrawn()
    {
        QFETCH(QString, role);
        QFETCH(bool, dark);
        answerEveryDashboard();
        // The fixture's theme is replaced before the home is opened, so that the page is built in
        // the mode of the row.
        f.theme = std::make_unique<ThemeProvider>(dark ? ThemeMode::dark : ThemeMode::light);
        QTRY_COMPARE(ThemeProvider::isDark(), dark);
        const AppThemeData theme = dark ? AppTheme::buildDark(Palette::brand.pick(false)) : AppTheme::buildLight(Palette::brand.pick(false));
        qApp->setPalette(theme.toPalette());
        qApp->setStyleSheet(theme.styleSheet());
        Json user = role == QLatin1String("parent") ? parentUser(2) : roleUser(role.toLatin1().constData(), UserFlags{true, true, true});
        user["name"] = "Priya Verma";
        QVERIFY(f.openHome(user, QSize(1280, 900)));
        auto *dashboard = qobject_cast<DashboardPage *>(f.home()->body());
        QVERIFY(dashboard);
        QTRY_COMPARE(dashboard->finishedLoads(), 1);
        // The parent's notices are loaded apart from the figures, so a finished load does not mean
        // that the carousel is ready to be drawn.
        if (auto *parent = qobject_cast<ParentDashboard *>(dashboard))
            QTRY_VERIFY(!parent->carousel()->isLoading());
        QCoreApplication::processEvents();
        const QImage image = f.navigator->grab().toImage();
        // The picture is drawn and checked in any case. The variable decides only whether it is
        // also saved, and a missing directory is created first.
        if (const QByteArray dir = qgetenv("QB_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(dir));
            image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("dashboard-") + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png")));
        }
        // Cards on the page's background.
        const QRect content = f.home()->contentArea()->geometry();
        // Samples a point two pixels inside the lower right corner of the content area, where the
        // page background shows. Geometry is in logical pixels and the image in device pixels,
        // hence the factor: at a ratio of 2, the point (1277, 897) is read at (2554, 1794).
        QCOMPARE(image.pixelColor((content.bottomRight() - QPoint(2, 2)) * image.devicePixelRatio()).rgb(),
                 Palette::pageBackground.pick(dark).rgb());
    }
};

// The test class is declared with Q_OBJECT in a source file and not in a header, so the code moc
// generates for it has to be included at the end, after the class is known.
QB_TEST_MAIN(DashboardsTest)
#include "test_dashboards.moc"
