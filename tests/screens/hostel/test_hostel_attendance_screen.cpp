// The hostel attendance screen against the loopback backend, with the clock fixed at 10:00 on
// 17 December 2026: the save body, past days, marked rows and their edits, the day turning
// while the screen is open, the room chooser, refreshes over unsaved choices, refused and
// repeated saves and the date picker's bounds.

#include "core/dialogs.h"
#include "screens/hostel/hostel_attendance_screen.h"
#include "support/workspace_fixture.h"
#include "support/environment.h"
#include "support/pictures.h"
#include "support/text_contrast.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"
#include "widgets/server_state.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>

using namespace qb;
using namespace qb::test;

namespace {

// Works the attendance screen through its own widgets while a loopback backend answers and records
// the requests. Each test sets the replies with serve() and then calls open(), in that order,
// because the screen reads its rooms and its sheet as soon as it opens. press() clicks a button
// once it is shown, selected() reads the choices back, and posts() and lastSave() tell what
// reached the backend. The fixture f carries the clock, the session and the recorded requests, and
// is built again for each test.
const QString kRooms = QStringLiteral("/api/hostel/rooms");
const QString kSheet = QStringLiteral("/api/hostel/attendance");

// Room 3 is first, so the screen opens with it; room 4 is there to change to.
const char *const kRoomList = R"([{"id":3,"hostel_name":"Boys Hostel","floor":"1","room_number":"101"},
                                  {"id":4,"hostel_name":"Boys Hostel","floor":"1","room_number":"102"}])";

// Two unmarked students, one mark still open for a change and one whose time is over.
const char *const kToday = R"([{"student_id":15,"student_name":"Kabir Singh","status":"none"},
  {"student_id":"S-7","student_name":"Arjun Nair","status":"none","is_marked":false},
  {"student_id":16,"student_name":"Aarav Sharma","status":"P","is_marked":true,"can_edit":true},
  {"student_id":17,"student_name":"Ishaan Gupta","status":"A","is_marked":true,"can_edit":false}])";

Json parsed(const char *text)
{
    return Json::parse(text);
}

} // namespace

class HostelAttendanceScreenTest : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;

    // The screen is looked up on each call instead of being kept, and the result is null before a
    // page has been opened.
    HostelAttendanceScreen *screen() const
    {
        return f.navigator ? f.navigator->findChild<HostelAttendanceScreen *>(QStringLiteral("hostelAttendanceScreen")) : nullptr;
    }

    // Reading and saving share one path and differ only by method. The default save reply has a
    // message other than the one the tests expect in the toast, which shows that the success text
    // is the screen's own.
    void serve(const Json &rooms, const Json &sheet, CannedReply save = CannedReply::json(Json{{"success", true}, {"message", "Hostel attendance saved"}}))
    {
        f.backend->on("GET", kRooms, CannedReply::json(envelope(rooms)));
        f.backend->on("GET", kSheet, CannedReply::json(envelope(sheet)));
        f.backend->on("POST", kSheet, std::move(save));
    }

    // A page that has not begun to load is not loading either, so idle has to be ruled out too;
    // otherwise the wait could end before the first request. It gives up after 10 seconds and
    // returns false.
    bool settled(HostelAttendanceScreen *s) const
    {
        return QTest::qWaitFor([s] { return !s->page()->isLoading() && s->page()->state() != LoadingPage::State::idle; }, 10000);
    }

    // Returns null if the page could not be opened or did not settle in time, so a test has to
    // check the result before using any of the finders below.
    HostelAttendanceScreen *open(const char *role = "hostel_warden")
    {
        f.signIn(role);
        AuthProvider *auth = f.auth.get();
        if (!f.openPage(QStringLiteral("/hostel-attendance"), [auth] { return new HostelAttendanceScreen(*auth); }))
            return nullptr;
        HostelAttendanceScreen *s = screen();
        return s && settled(s) ? s : nullptr;
    }

    // Needs an open screen, because the result of screen() is used directly. The widget itself may
    // be absent, in which case the result is null, and several tests check for just that.
    template <typename T = QPushButton>
    T *find(const QString &name) const
    {
        return screen()->findChild<T *>(name);
    }
    // The object name is made of the student's id and the letter: "S-7" and "L" give
    // "status_S-7_L".
    QPushButton *status(const char *id, const char *letter) const
    {
        return find(QStringLiteral("status_%1_%2").arg(QLatin1String(id), QLatin1String(letter)));
    }
    // Gives one letter per student in the fixed order 15, S-7, 16, 17, and "-" where no button is
    // checked or none exists. For kToday on the current day that is P, P, P, A.
    QStringList selected() const
    {
        QStringList out;
        for (const char *id : {"15", "S-7", "16", "17"}) {
            QString letter = QStringLiteral("-");
            for (const char *l : {"P", "A", "L"}) {
                if (QPushButton *b = status(id, l); b && b->isChecked())
                    letter = QString::fromLatin1(l);
            }
            out << letter;
        }
        return out;
    }
    // Clicks the button once the rebuilt sheet shows it.
    void press(QPushButton *(HostelAttendanceScreenTest::*get)() const)
    {
        // The getter is called anew at each try and again for the click, since a rebuild of the
        // sheet may replace the button and leave an earlier pointer behind.
        QTRY_VERIFY((this->*get)() && (this->*get)()->isVisible());
        click((this->*get)());
    }
    // A wait that fails returns from this helper only: the test is marked as failed, yet the
    // calling function goes on to its next line.
    void press(const QString &name)
    {
        QTRY_VERIFY(find(name) && find(name)->isVisible());
        click(find(name));
    }
    QPushButton *saveButton() const { return find(QStringLiteral("saveAttendanceButton")); }
    // The method has to be compared as well as the path, or the reads of the sheet would be
    // counted as saves.
    int posts() const
    {
        int n = 0;
        for (const RecordedRequest &r : f.backend->requests())
            n += r.method == "POST" && r.path == kSheet;
        return n;
    }
    // The loop runs to the end on purpose, so the latest save wins. Without any save the result is
    // a null Json.
    Json lastSave() const
    {
        Json body;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.method == "POST" && r.path == kSheet)
                body = r.json();
        return body;
    }
    // An empty string stands for no toast, so the tests can poll this with QTRY_COMPARE until the
    // message appears.
    QString toast() const
    {
        QWidget *t = AppFeedback::currentToast();
        auto *label = t ? t->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
        return label ? label->text() : QString();
    }

private slots:
    void init()
    {
        f.setUp();
        // The clock must be set before a test opens the screen, because it decides which day the
        // screen takes as today.
        f.fake.clock->current = QDateTime(QDate(2026, 12, 17), QTime(10, 0));
    }
    void cleanup() { f.tearDown(); }

    void todaysSheetAndSaveBody()
    {
        serve(parsed(kRoomList), parsed(kToday));
        HostelAttendanceScreen *s = open();
        QVERIFY(s);
        const RecordedRequest *get = f.lastTo(kSheet);
        QVERIFY(get);
        QCOMPARE(get->query.queryItemValue(QStringLiteral("room_id")), QStringLiteral("3"));
        QCOMPARE(get->query.queryItemValue(QStringLiteral("date")), QStringLiteral("2026-12-17"));
        // Students 15 and S-7 have no mark and show the default "P" of the current day; 16 and 17
        // show what the backend sent.
        QCOMPARE(selected(), (QStringList{"P", "P", "P", "A"}));
        QCOMPARE(find<QLabel>(QStringLiteral("markedNote_16"))->text(), QStringLiteral("Marked."));
        QCOMPARE(find<QLabel>(QStringLiteral("markedNote_17"))->text(), QStringLiteral("Marked. Edit time is over."));
        QVERIFY(find(QStringLiteral("editButton_16")));
        QVERIFY(!find(QStringLiteral("editButton_17")));
        QVERIFY(!find<QLabel>(QStringLiteral("pastNotice")));
        // Having the right to change a mark is not enough: the choices of student 16 stay locked
        // until Edit is pressed.
        QVERIFY(!status("16", "A")->isEnabled());
        QCOMPARE(find<QComboBox>(QStringLiteral("roomChooser"))->currentText(), QStringLiteral("Boys Hostel - 1 - 101"));
        QCOMPARE(find<QLabel>(QStringLiteral("dateLabel"))->text(), QStringLiteral("Date: 2026-12-17"));
        press(QStringLiteral("status_S-7_L"));
        QTRY_COMPARE(selected(), (QStringList{"P", "L", "P", "A"}));
        press(&HostelAttendanceScreenTest::saveButton);
        QTRY_COMPARE(posts(), 1);
        // Only the two unmarked students are in the body; 16 and 17 already have marks and no open
        // edit. The day goes out under both date keys, and the ids keep their kinds, 15 as a
        // number and "S-7" as text.
        QCOMPARE(QString::fromStdString(lastSave().dump()),
                 QStringLiteral(R"({"attendance_date":"2026-12-17","date":"2026-12-17","room_id":3,)"
                                R"("records":[{"student_id":15,"status":"P"},{"student_id":"S-7","status":"L"}]})"));
        QTRY_COMPARE(toast(), QStringLiteral("Attendance saved successfully"));
        // The count covers both methods on this path: the first read, the save and the read after
        // it make 3.
        QTRY_COMPARE(f.requestsTo(kSheet), 3); // the sheet is read afresh after the save
    }

    // A choice's label against its ground, read from the painted button: in the dark theme at
    // least as readable as in the light one, whether the choice is open or locked, chosen or not.
    void choicesReadInDarkAsInLight_data()
    {
        // The students stand for the three kinds of row: 15 is open, 16 is locked until it is
        // edited, and 17 is locked for good. Each is measured with a chosen and an unchosen
        // letter.
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QByteArray>("letter");
        QTest::newRow("open, chosen Present") << QByteArray("15") << QByteArray("P");
        QTest::newRow("open, Absent not chosen") << QByteArray("15") << QByteArray("A");
        QTest::newRow("locked, chosen Present") << QByteArray("16") << QByteArray("P");
        QTest::newRow("locked, Leave not chosen") << QByteArray("16") << QByteArray("L");
        QTest::newRow("locked, chosen Absent") << QByteArray("17") << QByteArray("A");
        QTest::newRow("locked, Present not chosen") << QByteArray("17") << QByteArray("P");
    }
    void choicesReadInDarkAsInLight()
    {
        QFETCH(QByteArray, id);
        QFETCH(QByteArray, letter);
        // The guard puts the theme back on every way out, including the early return of a failed
        // QVERIFY2.
        const auto plain = qScopeGuard([] { resetTestTheme(); });
        // Opens the screen from scratch in one theme and returns the contrast ratio of one button.
        // A screen or button that does not appear gives 0, which makes one of the two checks at
        // the end fail.
        const auto measure = [&](bool dark) -> double {
            const auto theme = applyTestTheme(dark);
            serve(parsed(kRoomList), parsed(kToday));
            if (!open())
                return 0;
            QPushButton *button = status(id.constData(), letter.constData());
            if (!button || !QTest::qWaitFor([button] { return button->isVisible(); }, 5000))
                return 0;
            const QImage image = button->grab().toImage();
            const qreal dpr = image.devicePixelRatio();
            // The inset of 4 leaves the button's border out of the measurement. The rectangle is
            // then scaled to the picture's device pixels: a 100×30 button at ratio 2 gives an
            // inside of 92×22 at (4, 4), measured as 184×44 at (8, 8).
            const QRect inside = button->rect().adjusted(4, 4, -4, -4);
            const double ratio = measureTextContrast(image, QRect(inside.topLeft() * dpr, inside.size() * dpr)).ratio;
            // The fixture is taken down and set up again so that the second measurement starts
            // afresh, and so that cleanup() finds the same state as after any other test.
            f.tearDown();
            init();
            return ratio;
        };
        const double light = measure(false);
        const double dark = measure(true);
        // This floor comes first because the next check is relative: two unreadable buttons, or
        // two zeros from failed runs, would otherwise pass as equal.
        QVERIFY2(light > 2, qPrintable(QStringLiteral("light %1").arg(light)));
        // The dark theme may fall short by 5 percent, which allows for small differences in
        // painting: with 5.0 in the light theme, 4.75 is still accepted.
        QVERIFY2(dark >= light * 0.95, qPrintable(QStringLiteral("dark %1, light %2").arg(dark).arg(light)));
    }

    void pastDayIsReadOnly()
    {
        serve(parsed(kRoomList), parsed(kToday));
        HostelAttendanceScreen *s = open();
        QVERIFY(s);
        s->selectDay(QDate(2026, 12, 16));
        QTRY_COMPARE(f.requestsTo(kSheet), 2);
        QVERIFY(settled(s));
        QTRY_VERIFY(find<QLabel>(QStringLiteral("pastNotice")));
        QCOMPARE(find<QLabel>(QStringLiteral("pastNotice"))->text(),
                 QStringLiteral("Past attendance is view-only. You can mark attendance only for today."));
        QCOMPARE(f.lastTo(kSheet)->query.queryItemValue(QStringLiteral("date")), QStringLiteral("2026-12-16"));
        // The backend serves the same rows for both days, so the difference comes from the screen:
        // no default "P" is filled in for a past day, while existing marks still show.
        QCOMPARE(selected(), (QStringList{"-", "-", "P", "A"}));
        // Student 16 has can_edit true, yet the past day outweighs that right and no edit is
        // offered.
        QVERIFY(!find(QStringLiteral("editButton_16")));
        QVERIFY(!status("15", "P")->isEnabled());
        QVERIFY(!saveButton()->isEnabled());
    }

    // Student 16 is marked, so the record is sent only while the edit is open. Cancelling takes it
    // out again and leaves the two unmarked students.
    void editThenSaveOrCancel_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("records");
        QTest::newRow("edit, absent, save") << false
            << R"([{"student_id":15,"status":"P"},{"student_id":"S-7","status":"P"},{"student_id":16,"status":"A"}])";
        QTest::newRow("edit, absent, cancel") << true << R"([{"student_id":15,"status":"P"},{"student_id":"S-7","status":"P"}])";
    }
    void editThenSaveOrCancel()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, records);
        serve(parsed(kRoomList), parsed(kToday));
        QVERIFY(open());
        press(QStringLiteral("editButton_16"));
        QTRY_COMPARE(find(QStringLiteral("editButton_16"))->text(), QStringLiteral("Cancel"));
        press(QStringLiteral("status_16_A"));
        QTRY_COMPARE(selected(), (QStringList{"P", "P", "A", "A"}));
        if (cancel) {
            press(QStringLiteral("editButton_16"));
            QTRY_COMPARE(find(QStringLiteral("editButton_16"))->text(), QStringLiteral("Edit"));
            QCOMPARE(selected(), (QStringList{"P", "P", "P", "A"})); // the saved mark is back
        }
        press(&HostelAttendanceScreenTest::saveButton);
        QTRY_COMPARE(posts(), 1);
        QCOMPARE(QString::fromStdString(lastSave()["records"].dump()), records);
    }

    // The sheet was loaded for the 17th and the clock then passes midnight. Saving has to ask the
    // clock again rather than rely on the day found at opening, or marks for a past day would go
    // out.
    void dayTurnsWhileOpen()
    {
        serve(parsed(kRoomList), parsed(kToday));
        QVERIFY(open());
        f.fake.clock->current = QDateTime(QDate(2026, 12, 18), QTime(0, 1));
        press(&HostelAttendanceScreenTest::saveButton);
        QTRY_COMPARE(toast(), QStringLiteral("Attendance can be marked only for today"));
        // Waiting for the backend to settle gives a wrongly sent request time to arrive; without
        // it a count of 0 would prove little.
        QVERIFY(f.backend->settle());
        QCOMPARE(posts(), 0);
    }

    // Three ways to end up without a chosen room. In the last one the list has rooms but the first
    // has no usable id, so the chooser is shown and the screen does not move on to the second room
    // by itself.
    void emptyStates_data()
    {
        QTest::addColumn<int>("roomsStatus");
        QTest::addColumn<QString>("rooms");
        QTest::addColumn<bool>("chooser");
        QTest::newRow("no rooms") << 200 << "[]" << false;
        QTest::newRow("room list fails") << 500 << "[]" << false;
        QTest::newRow("first id not an integer") << 200
            << R"([{"id":"R-1","hostel_name":"Boys Hostel","room_number":"100"},{"id":4,"hostel_name":"Boys Hostel","room_number":"102"}])" << true;
    }
    void emptyStates()
    {
        QFETCH(int, roomsStatus);
        QFETCH(QString, rooms);
        QFETCH(bool, chooser);
        serve(Json::array(), parsed(kToday));
        // Set after serve(), this reply takes the place of the rooms reply given there, because
        // that one cannot carry a status such as 500.
        f.backend->on("GET", kRooms, CannedReply::json(envelope(Json::parse(rooms.toStdString())), roomsStatus));
        HostelAttendanceScreen *s = open();
        QVERIFY(s);
        QVERIFY(find<ServerState>(QStringLiteral("hostelAttendanceEmpty")));
        QCOMPARE(f.requestsTo(kSheet), 0);
        QVERIFY(!saveButton()->isEnabled());
        auto *box = find<QComboBox>(QStringLiteral("roomChooser"));
        QCOMPARE(box != nullptr, chooser);
        if (!box)
            return;
        QCOMPARE(box->currentIndex(), -1);
        // QComboBox emits activated() for a user's choice but not for setCurrentIndex(), so the
        // test sets the index and emits the signal itself.
        box->setCurrentIndex(0);
        emit box->activated(0); // the entry without an id does nothing
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(kSheet), 0);
        box->setCurrentIndex(1);
        emit box->activated(1);
        QTRY_COMPARE(f.requestsTo(kSheet), 1);
        QVERIFY(settled(s));
        QCOMPARE(f.lastTo(kSheet)->query.queryItemValue(QStringLiteral("room_id")), QStringLiteral("4"));
        QTRY_VERIFY(status("15", "P"));
    }

    void roomChangeStartsAfreshRefreshKeeps()
    {
        serve(parsed(kRoomList), parsed(kToday));
        HostelAttendanceScreen *s = open();
        QVERIFY(s);
        press(QStringLiteral("status_15_A"));
        QTRY_COMPARE(selected().first(), QStringLiteral("A"));
        // The refresh brings the same unmarked row, and the unsaved "A" must outlast it.
        s->refresh();
        QTRY_COMPARE(f.requestsTo(kSheet), 2);
        QVERIFY(settled(s));
        QCOMPARE(selected().first(), QStringLiteral("A"));
        QCOMPARE(f.requestsTo(kRooms), 1); // the rooms are read once
        // Both rooms get the same canned rows, so the return to "P" can only mean that the choice
        // was dropped with the change of room and not carried over to the same student id.
        s->selectRoom(4);
        QTRY_COMPARE(f.requestsTo(kSheet), 3);
        QVERIFY(settled(s));
        QTRY_COMPARE(selected().first(), QStringLiteral("P"));
    }

    void refusedAndRepeatedSave()
    {
        CannedReply refusal = CannedReply::json(Json{{"success", false}, {"message", "Only the hostel managers can take hostel attendance."}}, 403);
        // The delay keeps the save under way long enough for the checks of the saving state and
        // for the second press.
        refusal.delayMs = 300;
        serve(parsed(kRoomList), parsed(kToday), refusal);
        QVERIFY(open("teacher"));
        press(QStringLiteral("status_15_L"));
        QTRY_COMPARE(selected().first(), QStringLiteral("L"));
        press(&HostelAttendanceScreenTest::saveButton);
        QTRY_VERIFY(screen()->isSaving());
        QVERIFY(!saveButton()->isEnabled());
        QCOMPARE(saveButton()->text(), QStringLiteral("Saving..."));
        press(&HostelAttendanceScreenTest::saveButton); // a second press while saving
        QTRY_COMPARE(toast(), QStringLiteral("Only the hostel managers can take hostel attendance."));
        QCOMPARE(posts(), 1);
        QTRY_VERIFY(!screen()->isSaving());
        // A refusal must not cost the user the choices made: they stay, and the button opens again
        // for another try.
        QCOMPARE(selected().first(), QStringLiteral("L"));
        QTRY_VERIFY(saveButton()->isEnabled());
    }

    void pickerBounds()
    {
        serve(parsed(kRoomList), parsed(kToday));
        QVERIFY(open());
        // The latest day offered has to follow the test's clock and not the machine's date, so
        // that no future day can be picked.
        press(QStringLiteral("changeDateButton"));
        QTRY_VERIFY(f.find<QCalendarWidget>(QStringLiteral("dialogCalendar")));
        auto *calendar = f.find<QCalendarWidget>(QStringLiteral("dialogCalendar"));
        QCOMPARE(calendar->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(calendar->maximumDate(), QDate(2026, 12, 17));
        QCOMPARE(calendar->selectedDate(), QDate(2026, 12, 17));
    }
};

// The class is declared in a .cpp file, so the code moc generates for it has to be included in
// this same file, after the class.
QB_TEST_MAIN(HostelAttendanceScreenTest)
#include "test_hostel_attendance_screen.moc"
