// The attendance screen driven as a teacher and as a parent against the loopback backend, with
// the clock fixed at 10:00 on 17 December 2026: what goes over the wire, what the cards and the
// calendar show, and the panels of empty and failed loads. With QB_SCREENSHOTS set to a folder
// the teacher's and parent's pages are also written there in light and dark.

#include "screens/screen_fixture.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/overlay.h"
#include "screens/academics/attendance_screen.h"
#include "support/environment.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/server_state.h"

#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QPushButton>
#include <QToolButton>

using namespace qb;
using namespace qb::test;

namespace {

// Same day as the clock that init() sets. The date label is checked against it, while the records
// and expected bodies below spell the date out again, so a change of day has to reach all of them.
const QString kToday = QStringLiteral("2026-12-17");

Json teacherUser()
{
    return Json::parse(R"({"id": 102, "role": "teacher", "name": "Priya Verma", "email": "priya@greenfield.example",
                           "school_name": "Greenfield Public School"})");
}

// The id is put in as a JSON string, even when it looks like a number. The default "1001" is
// expected to go out as student_id=1001, while "A-12" is expected to leave student_id out of the
// query.
Json parentUser(const char *studentId = "1001")
{
    Json user = Json::parse(R"({"id": 101, "role": "parent", "name": "Rajesh Sharma", "email": "rajesh@greenfield.example",
                                "school_name": "Greenfield Public School", "students": [{"name": "Aarav Sharma", "class_name": "Class 5"}]})");
    user["students"][0]["id"] = studentId;
    return user;
}

// Mixes numeric ids with a text id and a blank section. The save test expects each id back in the
// type it came in: 1001 as a number, "S-7" as a string.
const Json kStudents = Json::parse(R"([{"id": 1001, "name": "Aarav Sharma", "class_name": "Class 5", "section": "A"},
                                       {"id": 1003, "name": "Diya Patel", "class_name": "Class 5", "section": "A"},
                                       {"id": "S-7", "name": "Kabir Singh", "class_name": "Class 5", "section": " "}])");

} // namespace

// A test registers the canned replies, opens the page as one of the two users, then finds widgets
// by object name. The fixture is shared by the tests, so init() and cleanup() must run around each
// one. The helpers stand above the private slots section because Qt Test runs what is declared
// there.
class TestAttendanceScreen : public QObject
{
    Q_OBJECT
    ScreenFixture f;

    // Must run before the page is opened, as the page loads its data on opening. The replies are
    // fixed: a save does not change what the monthly call returns afterwards, so the tests check
    // what was sent rather than a stored result. Here "data" is the bare array of records.
    void serveTeacher(const Json &records, const Json &classes = Json::parse(R"([{"id": 5, "name": "Class 5"}])"),
                      const Json &students = kStudents)
    {
        f.backend->on("GET", QStringLiteral("/api/meta/classes"), CannedReply::json(Json{{"success", true}, {"data", classes}}));
        f.backend->on("GET", QStringLiteral("/api/attendance/class"), CannedReply::json(Json{{"success", true}, {"data", students}}));
        f.backend->on("GET", QStringLiteral("/api/attendance/monthly"), CannedReply::json(Json{{"success", true}, {"data", records}}));
        f.backend->on("POST", QStringLiteral("/api/attendance/mark"),
                      CannedReply::json(Json{{"success", true}, {"message", "Attendance saved successfully"}}));
    }

    bool openAs(const Json &user)
    {
        // Set before the route is opened, because the builder passed to open() dereferences f.auth
        // when it makes the page.
        f.auth = f.signedIn(nullptr, false, user);
        return f.open(QStringLiteral("/attendance"), [this] { return new AttendanceScreen(*f.auth); }, QSize(720, 900));
    }

    AttendanceScreen *screen() const
    {
        if (auto *found = f.find<AttendanceScreen>(QStringLiteral("attendanceScreen")))
            return found;
        // The cast gives null when another kind of page is on top, so callers need the attendance
        // page to be current before they call selectDay().
        return qobject_cast<AttendanceScreen *>(f.navigator->currentPage());
    }
    // The screen pushed over another page, as the dashboards open it.
    bool openPushedAs(const Json &user, QSize size = QSize(1280, 720))
    {
        f.auth = f.signedIn(nullptr, false, user);
        // The label page underneath gives the back arrow somewhere to return to; openAs() puts no
        // such page below.
        if (!f.open(QStringLiteral("/start"), [] { return new QLabel(QStringLiteral("start")); }, size))
            return false;
        f.navigator->addRoute(QStringLiteral("/attendance"), [this](const RouteSettings &) { return new AttendanceScreen(*f.auth); });
        // The push is only started here. Arrival is judged by the route name in the wait below,
        // which gives up and returns false if the name does not change in time.
        launch(f.navigator->push(QStringLiteral("/attendance")), QStringLiteral("open attendance"));
        return QTest::qWaitFor([this] { return f.navigator->currentName() == QStringLiteral("/attendance"); });
    }

    // The application's theme as the frame applies it.
    static void applyTheme(bool dark)
    {
        // Flag, palette and style sheet are set together, since code that asks ThemeProvider and
        // widgets painted from the palette or the style sheet would otherwise disagree about the
        // theme.
        ThemeProvider::setDarkFlag(dark);
        const AppThemeData theme = dark ? AppTheme::buildDark(QColor::fromRgba(0xFF2563EB)) : AppTheme::buildLight(QColor::fromRgba(0xFF2563EB));
        qApp->setPalette(theme.toPalette());
        qApp->setStyleSheet(theme.styleSheet());
    }

    // Looks the button up afresh on each call. Tests should call it again after an action rather
    // than keep the pointer, as the page rebuilds its widgets. Null means there is no such button,
    // which some tests assert.
    QPushButton *button(const QString &name) const { return f.find<QPushButton>(name); }
    // Clicks a widget once the rebuilt page has shown it.
    void tap(QWidget *widget)
    {
        // A failed check in here leaves only tap(), not the test that called it. The failure is
        // still recorded, but the caller's next lines run, so those lines need their own checks
        // before using a widget.
        QVERIFY2(widget, "nothing to click");
        QTRY_VERIFY_WITH_TIMEOUT(widget->isVisible(), 10000);
        qb::test::click(widget);
    }

    // Does nothing unless QB_SCREENSHOTS names a folder, so ordinary runs write no files. It grabs
    // the whole top-level window, not just the page.
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("QB_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        // Lets pending layout and repaint events run, so that the picture shows the state the test
        // has just reached.
        QCoreApplication::processEvents();
        f.navigator->window()->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

private slots:
    void init()
    {
        // The clock is set after the fixture and before any page opens, so a page's first idea of
        // today is 17 December. A test that needs another day overwrites the clock before opening,
        // as parentStepsBackAcrossTheYear() does.
        f.setUp();
        // Screenshots in dark are taken with QB_SCREENSHOTS_DARK set.
        ThemeProvider::setDarkFlag(qEnvironmentVariableIsSet("QB_SCREENSHOTS_DARK"));
        f.fake.clock->current = QDateTime(QDate(2026, 12, 17), QTime(10, 0));
    }
    void cleanup()
    {
        // The theme flag, palette and style sheet belong to the application rather than the
        // fixture, so tearing down the fixture is not enough: a dark row would otherwise colour
        // the tests that follow.
        f.tearDown();
        ThemeProvider::setDarkFlag(false);
        qApp->setStyleSheet(QString());
        qApp->setPalette(QPalette());
    }

    void bothPagesHaveABackArrowWhenPushed_data()
    {
        QTest::addColumn<bool>("teacher");
        QTest::newRow("Mark Attendance") << true;
        QTest::newRow("the parent's attendance") << false;
    }
    void bothPagesHaveABackArrowWhenPushed()
    {
        QFETCH(bool, teacher);
        serveTeacher(Json::array());
        QVERIFY(openPushedAs(teacher ? teacherUser() : parentUser()));
        // Both roles open the same route and the same class; the signed-in user's role alone
        // decides which title appears.
        QCOMPARE(f.find<QLabel>(QStringLiteral("appBarTitle"))->text(), teacher ? QStringLiteral("Mark Attendance") : QStringLiteral("Attendance"));
        auto *back = f.find<QToolButton>(QStringLiteral("backButton"));
        QVERIFY(back);
        tap(back);
        QTRY_COMPARE(f.navigator->currentName(), QStringLiteral("/start"));
    }

    // At the main window's size, with the application's style sheet, in both themes: every day
    // cell draws its number and code in full, and so does every status button its label.
    void textsAreDrawnInFull_data()
    {
        // Two themes times two roles give four rows. addRow() takes a printf-style format, hence
        // the %s in the names.
        QTest::addColumn<bool>("teacher");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            QTest::addRow("teacher, %s", dark ? "dark" : "light") << true << dark;
            QTest::addRow("parent, %s", dark ? "dark" : "light") << false << dark;
        }
    }
    void textsAreDrawnInFull()
    {
        QFETCH(bool, teacher);
        QFETCH(bool, dark);
        // Applied before the page is opened, so the widgets are built and laid out with the style
        // sheet whose padding and fonts are measured below.
        applyTheme(dark);
        // One record for each status. Day 17 has to stay "P", because the ground colour of day_17
        // is compared further down with the colour of that status.
        const Json records = Json::parse(R"([{"student_id": 1001, "status": "P", "attendance_date": "2026-12-17", "can_edit": true},
                                             {"student_id": 1003, "status": "A", "attendance_date": "2026-12-16"},
                                             {"student_id": 1001, "status": "H", "attendance_date": "2026-12-15"}])");
        // A class longer than the page: the cards are laid out at their least height.
        Json students = Json::array();
        // Twelve students with three status buttons each make the 36 buttons counted below.
        for (int i = 0; i < 12; ++i)
            students.push_back(Json{{"id", 1001 + i}, {"name", "Student " + std::to_string(i + 1)}, {"class_name", "Class 5"}});
        serveTeacher(records, Json::parse(R"([{"id": 5, "name": "Class 5"}])"), students);
        QVERIFY(openPushedAs(teacher ? teacherUser() : parentUser()));
        const QString prefix = teacher ? QStringLiteral("status_") : QStringLiteral("day_");
        // The pattern needs its leading ^ because findChildren() accepts a match anywhere in the
        // object name.
        QTRY_VERIFY_WITH_TIMEOUT(!f.navigator->currentPage()->findChildren<QPushButton *>(QRegularExpression(QLatin1Char('^') + prefix)).isEmpty(), 10000);
        QCoreApplication::processEvents();
        const QList<QPushButton *> buttons = f.navigator->currentPage()->findChildren<QPushButton *>(QRegularExpression(QLatin1Char('^') + prefix));
        // 36 is 12 students times 3 statuses, and 31 is the days of December. Without the exact
        // count, a page that left some buttons out would still pass the loop.
        QCOMPARE(buttons.size(), teacher ? 36 : 31);
        for (QPushButton *b : buttons) {
            QStyleOptionButton option;
            // initFrom() copies the widget's general state, such as its rectangle, font metrics
            // and palette, but not the button's text, so that is added by hand.
            option.initFrom(b);
            option.text = b->text();
            // The contents rectangle is what the style leaves for the label once border and
            // padding are taken off, so it shrinks when the style sheet's padding grows.
            const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
            // With flags 0 the newline counts as a line break, so a day such as "9\nH" is measured
            // as two lines high and as wide as the wider line.
            const QSize text = b->fontMetrics().size(0, b->text());
            QVERIFY2(room.height() >= text.height() && room.width() >= text.width(),
                     qPrintable(QStringLiteral("%1: %2 of text in %3 x %4").arg(b->objectName(), QString::number(text.height()))
                                    .arg(room.width()).arg(room.height())));
        }
        if (teacher)
            return;
        // The count boxes and the days stand on their status's light colour in the light theme,
        // on a dark ground in the dark one.
        for (const QString &name : {QStringLiteral("count_P"), QStringLiteral("day_17")}) {
            auto *box = f.find<QWidget>(name);
            QVERIFY(box);
            // Samples six pixels in from the left at half height, to hit the ground rather than
            // the centred text. The grabbed image is in device pixels, hence the factor: at ratio
            // 2 a box 40 high is read at (12, 40), not (6, 20).
            const QColor ground = box->grab().toImage().pixelColor(QPoint(6, box->height() / 2) * box->devicePixelRatio());
            // Lightness runs from 0 to 255, so the dark theme only needs a clearly dark ground,
            // while the light theme is held to the exact colour.
            if (dark)
                QVERIFY2(ground.lightness() < 90, qPrintable(name + QLatin1Char(' ') + ground.name()));
            else
                QCOMPARE(ground.rgb(), QColor::fromRgba(0xFFD1FAE5u).rgb());
        }
    }

    void todayWithoutRecordsSavesEveryoneAsPresent()
    {
        serveTeacher(Json::array());
        QVERIFY(openAs(teacherUser()));
        QTRY_VERIFY_WITH_TIMEOUT(button(QStringLiteral("saveButton")), 10000);
        // The monthly request carries only year and month for a teacher; the class goes into the
        // separate student request.
        const RecordedRequest *monthly = f.lastTo(QStringLiteral("/api/attendance/monthly"));
        QCOMPARE(monthly->rawQuery, QByteArray("year=2026&month=12"));
        QCOMPARE(f.lastTo(QStringLiteral("/api/attendance/class"))->rawQuery, QByteArray("class_id=5"));
        // No record exists for today, so each student starts as "P". The raw id is part of the
        // object name, which gives status_S-7_P for the text id.
        for (const QString &id : {QStringLiteral("1001"), QStringLiteral("1003"), QStringLiteral("S-7")})
            QVERIFY(button(QStringLiteral("status_%1_P").arg(id))->isChecked());
        QCOMPARE(f.find<QLabel>(QStringLiteral("dateLabel"))->text(), QStringLiteral("Date: ") + kToday);
        QVERIFY(!f.find<QWidget>(QStringLiteral("pastNotice")));
        tap(button(QStringLiteral("status_1003_A")));
        // The button is checked for null first, because the condition is evaluated repeatedly
        // while the page may be rebuilding.
        QTRY_VERIFY(button(QStringLiteral("status_1003_A")) && button(QStringLiteral("status_1003_A"))->isChecked());
        shoot(QStringLiteral("teacher-today-") + (ThemeProvider::isDark() ? QStringLiteral("dark") : QStringLiteral("light")));
        tap(button(QStringLiteral("saveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(f.lastTo(QStringLiteral("/api/attendance/mark")), 10000);
        // The comparison is on the exact text, so key order counts as well: class_id comes last,
        // after records. Student 1003 carries the tapped "A", the untouched students go out as
        // "P", and "S-7" keeps its quotes.
        QCOMPARE(f.lastTo(QStringLiteral("/api/attendance/mark"))->json().dump(),
                 std::string(R"({"attendance_date":"2026-12-17","date":"2026-12-17","records":[{"student_id":1001,"status":"P"},)"
                             R"({"student_id":1003,"status":"A"},{"student_id":"S-7","status":"P"}],"class_id":5})"));
        // The silent reload after the save brings the records back.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/attendance/monthly")), 2);
    }

    void pastDayIsViewOnly()
    {
        serveTeacher(Json::parse(R"([{"student_id": 1001, "status": "A", "attendance_date": "2026-12-10", "can_edit": false}])"));
        QVERIFY(openAs(teacherUser()));
        QTRY_VERIFY_WITH_TIMEOUT(button(QStringLiteral("saveButton")), 10000);
        // The day is changed only after the save button has shown that the first load is done.
        screen()->selectDay(QDate(2026, 12, 10));
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QWidget>(QStringLiteral("pastNotice")), 10000);
        QTRY_VERIFY(button(QStringLiteral("status_1001_A")));
        QVERIFY(button(QStringLiteral("status_1001_A"))->isChecked());
        QVERIFY(!button(QStringLiteral("status_1001_A"))->isEnabled());
        // Student 1003 has no record on the 10th, and a past day does not fill in "P" as today
        // does, so nothing is selected.
        QVERIFY(!button(QStringLiteral("status_1003_P"))->isChecked());
        QVERIFY(!button(QStringLiteral("saveButton"))->isEnabled());
        QCOMPARE(f.find<QLabel>(QStringLiteral("markedNote_1001"))->text(), QStringLiteral("Marked. Edit time is over."));
        QVERIFY(!button(QStringLiteral("editButton_1001")));
        // Later than today cannot be chosen.
        screen()->selectDay(QDate(2026, 12, 18));
        // The 18th is one day past the clock's date, so the call is ignored and the selection
        // stays on the 10th.
        QCOMPARE(screen()->selectedDate().date(), QDate(2026, 12, 10));
        shoot(QStringLiteral("teacher-past-") + (ThemeProvider::isDark() ? QStringLiteral("dark") : QStringLiteral("light")));
    }

    void editAndCancelAnOpenRecord()
    {
        // Two records can be edited and the third has no can_edit key. Only student 1001 is edited
        // below, so the other two show what a save leaves out.
        serveTeacher(Json::parse(R"([{"student_id": 1001, "status": "A", "attendance_date": "2026-12-17", "can_edit": true},
                                     {"student_id": 1003, "status": "P", "attendance_date": "2026-12-17", "can_edit": true},
                                     {"student_id": "S-7", "status": "H", "attendance_date": "2026-12-17"}])"));
        QVERIFY(openAs(teacherUser()));
        QTRY_VERIFY_WITH_TIMEOUT(button(QStringLiteral("saveButton")), 10000);
        QVERIFY(!button(QStringLiteral("saveButton"))->isEnabled()); // everyone recorded, none edited
        QVERIFY(!button(QStringLiteral("status_1001_P"))->isEnabled());
        QCOMPARE(f.find<QLabel>(QStringLiteral("markedNote_1001"))->text(), QStringLiteral("Marked. Edit allowed for 5 hours."));
        // The same button opens and cancels the edit, and its text tells which state the card is
        // in. Opening it is enough to enable both the status buttons and the save button, before
        // any status has changed.
        tap(button(QStringLiteral("editButton_1001")));
        QTRY_COMPARE(button(QStringLiteral("editButton_1001"))->text(), QStringLiteral("Cancel"));
        QVERIFY(button(QStringLiteral("status_1001_P"))->isEnabled());
        QVERIFY(button(QStringLiteral("saveButton"))->isEnabled());
        tap(button(QStringLiteral("status_1001_H")));
        QTRY_VERIFY(button(QStringLiteral("status_1001_H"))->isChecked());
        // Cancelling drops the "H" chosen a moment ago and closes the only open edit, so the save
        // button is disabled again.
        tap(button(QStringLiteral("editButton_1001")));
        QTRY_COMPARE(button(QStringLiteral("editButton_1001"))->text(), QStringLiteral("Edit"));
        QVERIFY(button(QStringLiteral("status_1001_A"))->isChecked()); // back to the recorded status
        QVERIFY(!button(QStringLiteral("saveButton"))->isEnabled());
        tap(button(QStringLiteral("editButton_1001")));
        QTRY_VERIFY(button(QStringLiteral("status_1001_H"))->isEnabled());
        tap(button(QStringLiteral("status_1001_H")));
        QTRY_VERIFY(button(QStringLiteral("status_1001_H"))->isChecked());
        tap(button(QStringLiteral("saveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(f.lastTo(QStringLiteral("/api/attendance/mark")), 10000);
        // Only the record being edited is sent. Students 1003 and S-7 already have records and
        // were not opened, so repeating them here would be a failure.
        QCOMPARE(f.lastTo(QStringLiteral("/api/attendance/mark"))->json()["records"].dump(),
                 std::string(R"([{"student_id":1001,"status":"H"}])"));
    }

    void classWithoutNumericIdSendsNoClassId()
    {
        serveTeacher(Json::array(), Json::parse(R"([{"id": "five", "name": "Class 5"}])"));
        QVERIFY(openAs(teacherUser()));
        QTRY_VERIFY_WITH_TIMEOUT(button(QStringLiteral("saveButton")), 10000);
        // The id "five" is not a number, so the request goes out with no query at all rather than
        // class_id=five. The students still load, which is why a save is possible below.
        QCOMPARE(f.lastTo(QStringLiteral("/api/attendance/class"))->rawQuery, QByteArray());
        tap(button(QStringLiteral("saveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(f.lastTo(QStringLiteral("/api/attendance/mark")), 10000);
        QVERIFY(!f.lastTo(QStringLiteral("/api/attendance/mark"))->json().contains("class_id"));
    }

    void midnightPassesWithTheScreenOpen()
    {
        serveTeacher(Json::array());
        QVERIFY(openAs(teacherUser()));
        QTRY_VERIFY_WITH_TIMEOUT(button(QStringLiteral("saveButton")), 10000);
        // Found while it is still the 17th. The clock then jumps to 00:01 on the 18th with no
        // rebuild in between, so the click lands on a button drawn as enabled for yesterday, and
        // the screen has to compare dates at the moment of saving.
        QPushButton *stale = button(QStringLiteral("saveButton"));
        f.fake.clock->current = QDateTime(QDate(2026, 12, 18), QTime(0, 1));
        tap(stale);
        QTRY_VERIFY_WITH_TIMEOUT(AppFeedback::currentToast(), 10000);
        QCOMPARE(AppFeedback::currentToast()->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage"))->text(),
                 QStringLiteral("Attendance can be marked only for today"));
        // After the refusal the page rebuilds with the 17th as a past day, which brings the notice
        // and disables saving.
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QWidget>(QStringLiteral("pastNotice")), 10000);
        QTRY_VERIFY(!button(QStringLiteral("saveButton"))->isEnabled());
        // Settled before counting, because zero requests counted too early would also pass with a
        // save still on its way.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(QStringLiteral("/api/attendance/mark")), 0);
    }

    // The first row gives an empty student list with working calls; the second gives a full list
    // but a monthly call that fails with status 500. They must end in different panels.
    void emptyAndFailedLoadsShowPanelsWithRetry_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("title");
        QTest::newRow("no students") << false << "emptyPanel" << "No students assigned";
        QTest::newRow("records fail") << true << "failurePanel" << "No data available";
    }
    void emptyAndFailedLoadsShowPanelsWithRetry()
    {
        QFETCH(bool, fail);
        QFETCH(QString, panel);
        QFETCH(QString, title);
        serveTeacher(Json::array(), Json::parse(R"([{"id": 5}])"), fail ? kStudents : Json::array());
        // Relies on a second registration for the same path replacing the one made by
        // serveTeacher(), so it has to come after that call.
        if (fail)
            f.backend->on("GET", QStringLiteral("/api/attendance/monthly"),
                          CannedReply::json(Json{{"success", false}, {"message", "Server error"}}, 500));
        QVERIFY(openAs(teacherUser()));
        QTRY_VERIFY_WITH_TIMEOUT(f.find<ServerState>(panel), 10000);
        bool titled = false;
        for (QLabel *l : f.find<ServerState>(panel)->findChildren<QLabel *>())
            titled = titled || l->text() == title;
        QVERIFY(titled);
        // Read just before the tap so that only the retry is counted. The button repeats the load
        // from the student request onwards, even in the row where it was the monthly call that
        // failed.
        const int before = f.requestsTo(QStringLiteral("/api/attendance/class"));
        tap(f.find<ServerState>(panel)->actionButton());
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(QStringLiteral("/api/attendance/class")), before + 1, 10000);
    }

    // ---- Parent ----------------------------------------------------------------------------

    void parentMonthAndDaySheet_data()
    {
        // Each row places the student's name in a different spot of the record. The third also
        // expects the surrounding spaces to be trimmed, and the last expects no name to be shown.
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("name");
        QTest::newRow("student.data.name") << R"({"student": {"data": {"name": "Aarav Sharma"}}})" << "Aarav Sharma";
        QTest::newRow("student.student_name") << R"({"student": {"student_name": "Aarav S."}})" << "Aarav S.";
        QTest::newRow("record name") << R"({"name": " Aarav "})" << "Aarav";
        QTest::newRow("no name") << R"({})" << "";
    }
    void parentMonthAndDaySheet()
    {
        QFETCH(QString, record);
        QFETCH(QString, name);
        Json day = Json::parse(record.toStdString());
        // Status and date are added to the row's JSON, so the rows differ only in where the name
        // is found.
        day["status"] = "P";
        day["attendance_date"] = "2026-12-04";
        // The third date carries a time part and must still land on the 9th, as the day_9 check
        // below confirms.
        Json records = Json::array({day, Json::parse(R"({"status": "A", "attendance_date": "2026-12-08"})"),
                                    Json::parse(R"({"status": "H", "attendance_date": "2026-12-09T00:00:00"})")});
        // Here the records sit inside an object under "records", whereas serveTeacher() returns a
        // bare array; the screen has to accept both shapes.
        f.backend->on("GET", QStringLiteral("/api/attendance/monthly"),
                      CannedReply::json(Json{{"success", true}, {"data", {{"records", records}}}}));
        QVERIFY(openAs(parentUser()));
        QTRY_VERIFY_WITH_TIMEOUT(button(QStringLiteral("day_4")), 10000);
        QCOMPARE(f.lastTo(QStringLiteral("/api/attendance/monthly"))->rawQuery, QByteArray("student_id=1001&year=2026&month=12"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("monthLabel"))->text(), QStringLiteral("December 2026"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("countValue_P"))->text(), QStringLiteral("1"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("countValue_H"))->text(), QStringLiteral("1"));
        // A day cell holds its number, a line break and the status code, with a dash for a day
        // that has no record.
        QCOMPARE(button(QStringLiteral("day_9"))->text(), QStringLiteral("9\nH"));
        QCOMPARE(button(QStringLiteral("day_5"))->text(), QStringLiteral("5\n-"));
        // December is the clock's current month, so there is no later month to step to.
        QVERIFY(!f.find<QToolButton>(QStringLiteral("nextMonthButton"))->isEnabled());
        tap(button(QStringLiteral("day_4")));
        QTRY_VERIFY(f.navigator->findChild<QLabel *>(QStringLiteral("daySheetStatus")));
        QCOMPARE(f.navigator->findChild<QLabel *>(QStringLiteral("daySheetStatus"))->text(), QStringLiteral("Present"));
        QCOMPARE(f.navigator->findChild<QLabel *>(QStringLiteral("daySheetDate"))->text(), QStringLiteral("2026-12-04"));
        QLabel *student = f.navigator->findChild<QLabel *>(QStringLiteral("daySheetStudent"));
        // A missing label counts as an empty name. QString treats null and empty as equal, so the
        // "no name" row passes without a label.
        QCOMPARE(student ? student->text() : QString(), name);
        // The file name does not include the row, so only one row takes the picture; otherwise
        // each row would overwrite the last.
        if (QTest::currentDataTag() == QByteArray("student.data.name"))
            shoot(QStringLiteral("parent-calendar-") + (ThemeProvider::isDark() ? QStringLiteral("dark") : QStringLiteral("light")));
    }

    void parentStepsBackAcrossTheYear()
    {
        // Moved to January before the page opens, so that one step back has to change the year as
        // well: 2027-1 becomes 2026-12, not month 0.
        f.fake.clock->current = QDateTime(QDate(2027, 1, 12), QTime(9, 0));
        f.backend->on("GET", QStringLiteral("/api/attendance/monthly"), CannedReply::json(Json{{"success", true}, {"data", Json::array()}}));
        QVERIFY(openAs(parentUser("A-12")));
        QTRY_VERIFY_WITH_TIMEOUT(f.find<ServerState>(QStringLiteral("emptyPanel")), 10000);
        // The id "A-12" is not numeric, so student_id is missing from the query, while
        // parentUser()'s default id does put it there.
        QCOMPARE(f.lastTo(QStringLiteral("/api/attendance/monthly"))->rawQuery, QByteArray("year=2027&month=1"));
        QVERIFY(button(QStringLiteral("day_31"))); // the empty grid stays above the panel
        tap(f.find<QToolButton>(QStringLiteral("previousMonthButton")));
        QTRY_COMPARE_WITH_TIMEOUT(f.lastTo(QStringLiteral("/api/attendance/monthly"))->rawQuery, QByteArray("year=2026&month=12"), 10000);
        QTRY_VERIFY(f.find<QLabel>(QStringLiteral("monthLabel")) && f.find<QLabel>(QStringLiteral("monthLabel"))->text() == QStringLiteral("December 2026"));
        // With the clock in January, December is no longer the latest month, so stepping forward
        // is allowed.
        QVERIFY(f.find<QToolButton>(QStringLiteral("nextMonthButton"))->isEnabled());
    }

    void parentFailedLoadRetries()
    {
        f.backend->on("GET", QStringLiteral("/api/attendance/monthly"), CannedReply::json(Json{{"success", false}, {"message", "Nope"}}, 500));
        QVERIFY(openAs(parentUser()));
        QTRY_VERIFY_WITH_TIMEOUT(f.find<ServerState>(QStringLiteral("failurePanel")), 10000);
        // Swapped before the tap, so that the retry meets a working reply. An empty but successful
        // load then has to show the empty panel instead of the failure panel.
        f.backend->on("GET", QStringLiteral("/api/attendance/monthly"), CannedReply::json(Json{{"success", true}, {"data", Json::array()}}));
        tap(f.find<ServerState>(QStringLiteral("failurePanel"))->actionButton());
        QTRY_VERIFY_WITH_TIMEOUT(f.find<ServerState>(QStringLiteral("emptyPanel")), 10000);
        // One request from opening and one from the tap: a failed load is not repeated without the
        // user asking.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/attendance/monthly")), 2);
    }
};

// The class with Q_OBJECT lives in this .cpp, so moc's output has to be included after it or the
// build fails to link. Qt Test pairs each slot with its _data slot by name, so the two must be
// renamed together.
QB_TEST_MAIN(TestAttendanceScreen)
#include "test_attendance_screen.moc"
