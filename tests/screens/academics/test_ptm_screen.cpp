// The meetings screen against a loopback backend, driven as its users would: paging the
// meeting dates, the views of a parent, a teacher and an admin, scheduling and editing in the
// sheet with its checks, deleting with its confirmation, and the failure panel's retry.
#include "screens/academics/ptm_screen.h"
#include "core/dialogs.h"
#include "screens/academics/day_pagers.h"
#include "screens/academics/homework_cards.h"
#include "screens/academics/ptm_sheet.h"
#include "screens/screen_fixture.h"
#include "support/in_view.h"
#include "support/list_place.h"
#include "support/settle.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/form_builder.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// Opens the real page against routes registered on f.backend and works it with clicks and typed
// text, then compares cards, toasts and the requests that were recorded. openAs puts the meetings
// in a shared JSON array that its GET handler reads at request time. Handlers for POST and DELETE
// can change that array, and the page's next reload then shows the change. Replies arrive through
// the event loop, so results are awaited with the QTRY macros before they are read. init replaces
// the toast left by an earlier slot, and cleanup takes the fixture down.
QString day(int offset)
{
    return QDate::currentDate().addDays(offset).toString(Qt::ISODate);
}

// Gives empty text while there is no toast or it has no message label, so a QTRY comparison can
// poll it until the toast appears.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

// Wraps rows in the success and data pair that the routes for meetings and classes answer with.
Json envelopeOf(const Json &rows)
{
    return Json{{"success", true}, {"data", rows}};
}

// Two meetings on 5 March 2025 and one on 12 March 2025; the viewer (user 7) holds the first.
Json marchSessions()
{
    // The 12 March meeting comes first here so that the page has to sort. On 5 March the entry
    // without a time goes ahead of the one at 10:00, which is why Anil is expected before Priya.
    // Session 2 has neither mode nor status, and its teacher_id is text.
    return Json::parse(R"([
        {"id":3,"date":"2025-03-12","time":"11:00 AM","mode":"Online","subject":"Science","student":"Ira","teacher":"Rohit","teacher_id":9},
        {"id":1,"date":"2025-03-05 10:00:00","time":"10:00 AM","mode":"In-Person","subject":"Maths","student":"Kabir",
         "teacher":"Priya","teacher_id":7,"class_name":"Class 5","section":"A","status":"SCHEDULED"},
        {"id":2,"date":"2025-03-05","time":"12:00 PM","subject":"English","student":"Kabir","teacher":"Anil","teacher_id":"8"}
    ])");
}

// With "All Classes" put in front, the sheet's box has three entries, and index 2 stands for id 6.
Json classRows()
{
    return Json::parse(R"([{"id":5,"name":"Class 5","section":"A"},{"id":6,"name":"Class 5","section":"B"}])");
}

} // namespace

// Setting up happens in openAs and not in init, because role and rows differ from slot to slot. Qt
// Test runs init and cleanup around each data row as well, so no row sees the meetings of the one
// before.
class PtmScreenTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Shared with the route handlers, which hold their own reference to the array. A slot that
    // edits it changes what the next load returns, without registering the route again.
    std::shared_ptr<Json> m_sessions;

    // Registers the routes before the page opens, since opening it starts the first load. Gives
    // null when the page does not open; on success that load may still be running.
    PtmScreen *openAs(const char *role, const Json &sessions, const Json &classes = classRows())
    {
        f.setUp();
        m_sessions = std::make_shared<Json>(sessions);
        // The lambda captures this copy by value, so the array stays alive for the handler even
        // after m_sessions is pointed at a new one.
        auto rows = m_sessions;
        f.backend->on("GET", QStringLiteral("/api/ptm"), [rows](const RecordedRequest &) { return CannedReply::json(envelopeOf(*rows)); });
        f.backend->on("GET", QStringLiteral("/api/meta/classes"), CannedReply::json(envelopeOf(classes)));
        f.auth = f.signedIn(nullptr, false, backendUser(role));
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/ptm"), [auth] { return new PtmScreen(*auth); }))
            return nullptr;
        return qobject_cast<PtmScreen *>(f.navigator->currentPage());
    }

    // A hidden list counts as empty, so cards it may still hold while another panel is shown are
    // not mistaken for visible ones.
    QList<PtmSessionCard *> cards() const
    {
        auto *list = f.find<QWidget>(QStringLiteral("ptmCards"));
        return list && list->isVisible() ? list->findChildren<PtmSessionCard *>(QStringLiteral("ptmSessionCard")) : QList<PtmSessionCard *>{};
    }

    // The order of the titles matters: tests compare it with the sorted order of the date shown.
    QStringList cardTitles() const
    {
        QStringList titles;
        for (PtmSessionCard *card : cards())
            titles << card->findChild<ElidedLabel *>(QStringLiteral("ptmCardTitle"))->text();
        return titles;
    }

    // Returns the first match, so it suits views where titles differ. For a teacher both cards of
    // 5 March read "Kabir".
    PtmSessionCard *cardTitled(const QString &title) const
    {
        for (PtmSessionCard *card : cards())
            if (card->findChild<ElidedLabel *>(QStringLiteral("ptmCardTitle"))->text() == title)
                return card;
        return nullptr;
    }

    // Opens a card's actions menu and picks an entry by its object name.
    void chooseAction(PtmSessionCard *card, const QString &entry)
    {
        QVERIFY(card && card->actionsButton());
        click(card->actionsButton());
        QMenu *menu = nullptr;
        // Waits until the menu exists and is visible, because its actions have no usable position
        // to click before that.
        QTRY_VERIFY((menu = f.navigator->currentPage()->findChild<QMenu *>(QStringLiteral("ptmActionsMenu"))) && menu->isVisible());
        QStringList entries;
        QAction *chosen = nullptr;
        // Gathers the data of every entry while looking for the wanted one, so the check below
        // also fails on an extra, missing or reordered entry.
        for (QAction *a : menu->actions()) {
            entries << a->data().toString();
            if (a->objectName() == entry)
                chosen = a;
        }
        QCOMPARE(entries, (QStringList{"edit", "delete"}));
        QVERIFY(chosen);
        // Clicks the middle of the entry instead of calling trigger(), so the menu handles a mouse
        // press and release and closes as it would for a user.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    }

    // The page fetches the class list between the click and the sheet, hence the wait of up to ten
    // seconds. Null means that there was no button or that no sheet came.
    PtmSheet *openSheetWith(QToolButton *opener)
    {
        if (!opener)
            return nullptr;
        opener->click();
        if (!QTest::qWaitFor([this] { return modalNamed(f.navigator, QStringLiteral("ptmSheet")).isValid(); }, 10000))
            return nullptr;
        return qobject_cast<PtmSheet *>(modalNamed(f.navigator, QStringLiteral("ptmSheet")).content());
    }

    // The last request with that method and path.
    const RecordedRequest *lastSent(const QByteArray &method, const QString &path) const
    {
        // Overwritten on each match, so the last one wins. The pointer leads into the recorded
        // requests and is meant to be read at once, before more are recorded; null means none was
        // sent.
        const RecordedRequest *found = nullptr;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.method == method && r.path == path)
                found = &r;
        return found;
    }

    QToolButton *addButton() const { return f.find<QToolButton>(QStringLiteral("ptmAddButton")); }

private slots:
    // The current toast is reached through a static call and not through the fixture. Two rows can
    // expect the same words, such as "PTM scheduled", and the second must not be satisfied by the
    // toast of the first.
    void init() { AppFeedback::showSnackBar(SnackBarRequest::plain(QString())); }
    void cleanup() { f.tearDown(); }

    // Two meetings on 5 March and one on 12 March: the screen opens on the first date with the
    // previous arrow disabled, and the next arrow shows the second without a request.
    void pagesTheMeetingDates()
    {
        PtmScreen *screen = openAs("parent", marchSessions());
        QVERIFY(screen);
        QTRY_COMPARE(cardTitles(), (QStringList{"Anil", "Priya"}));
        auto *pager = f.find<PtmDatePager>(QStringLiteral("ptmPager"));
        QCOMPARE(pager->title(), QStringLiteral("5 Mar 2025"));
        // The count belongs to the date shown, and the fraction is its place among the dates: two
        // meetings, date 1 of 2.
        QCOMPARE(pager->countLine(), QStringLiteral("2 meetings • 1/2"));
        QVERIFY(!pager->previousButton()->isEnabled());
        QVERIFY(pager->nextButton()->isEnabled());
        click(pager->nextButton());
        QTRY_COMPARE(cardTitles(), QStringList{"Rohit"});
        QCOMPARE(pager->title(), QStringLiteral("12 Mar 2025"));
        QCOMPARE(pager->countLine(), QStringLiteral("1 meeting • 2/2"));
        QVERIFY(pager->previousButton()->isEnabled());
        QVERIFY(!pager->nextButton()->isEnabled());
        QCOMPARE(screen->selectedDateIndex(), 1);
        // Still the first load alone: paging works on rows the page already has.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/ptm")), 1);
        // All of them have passed: the banner has no next meeting.
        QCOMPARE(f.find<QLabel>(QStringLiteral("ptmBannerTitle"))->text(), QStringLiteral("Next PTM: TBD"));
        // F5 reloads and returns to the first date.
        QTest::keyClick(screen, Qt::Key_F5);
        // The request count is awaited before the index, so that the return to 0 is looked for
        // after the reload has been asked for.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/ptm")), 2);
        QTRY_COMPARE(screen->selectedDateIndex(), 0);
        QTRY_COMPARE(pager->title(), QStringLiteral("5 Mar 2025"));
    }

    // What each role sees on the first date: the add button, the cards' titles, and on which
    // cards the actions menu shows (the viewer is user 7; Priya's session is theirs).
    void viewByRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("addShown");
        QTest::addColumn<QStringList>("titles");
        // Holds card positions counted from 1 and not titles, because a teacher's two cards share
        // the title "Kabir".
        QTest::addColumn<QStringList>("withActions");
        QTest::newRow("parent") << "parent" << false << QStringList{"Anil", "Priya"} << QStringList{};
        // The title is the student for this viewer, and the menu belongs to the second card alone,
        // whose teacher_id is 7. The other card of that day has "8".
        QTest::newRow("teacher") << "teacher" << true << QStringList{"Kabir", "Kabir"} << QStringList{"2"};
        QTest::newRow("admin") << "admin" << true << QStringList{"Anil", "Priya"} << QStringList{"1", "2"};
        QTest::newRow("receptionist") << "receptionist" << true << QStringList{"Anil", "Priya"} << QStringList{"1", "2"};
        QTest::newRow("super admin") << "super_admin" << true << QStringList{"Anil", "Priya"} << QStringList{"1", "2"};
        QTest::newRow("accountant") << "accountant" << false << QStringList{"Anil", "Priya"} << QStringList{};
    }
    void viewByRole()
    {
        QFETCH(QString, role);
        QFETCH(bool, addShown);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, withActions);
        QVERIFY(openAs(role.toLatin1().constData(), marchSessions()));
        QTRY_COMPARE(cardTitles(), titles);
        // The button may be missing or merely hidden for a role; both count as not shown.
        QCOMPARE(addButton() && addButton()->isVisible(), addShown);
        QStringList shown;
        // Taken once, so that the positions gathered here and the chips below refer to the same
        // cards.
        const QList<PtmSessionCard *> all = cards();
        for (int i = 0; i < all.size(); ++i)
            if (all[i]->actionsButton() && all[i]->actionsButton()->isVisible()) {
                QCOMPARE(all[i]->actionsButton()->toolTip(), QStringLiteral("PTM actions"));
                shown << QString::number(i + 1);
            }
        QCOMPARE(shown, withActions);
        // The status chip of a SCHEDULED session reads "Scheduled"; a missing status "Pending".
        QStringList chips;
        for (PtmSessionCard *card : all)
            chips << card->findChild<HomeworkPill *>(QStringLiteral("ptmStatusChip"))->text();
        QCOMPARE(chips, (QStringList{"Pending", "Scheduled"}));
    }

    // Scheduling as an admin: the classes are asked for, the sheet opens with its defaults, a
    // blank mode goes out as "In-Person", and after the save the list reloads on its first date.
    void adminSchedules_data()
    {
        QTest::addColumn<int>("classIndex");
        // The piece of JSON that opens the expected body. Index 2 is "Class 5 - B" with id 6, sent
        // as the text "6".
        QTest::addColumn<QByteArray>("classPart");
        QTest::newRow("all classes") << 0 << QByteArray(R"("all_classes":true)");
        QTest::newRow("one class") << 2 << QByteArray(R"("class_id":"6")");
    }
    void adminSchedules()
    {
        QFETCH(int, classIndex);
        QFETCH(QByteArray, classPart);
        PtmScreen *screen = openAs("admin", marchSessions());
        QVERIFY(screen);
        f.backend->on("POST", QStringLiteral("/api/ptm"), CannedReply::json(Json{{"success", true}, {"data", {{"id", 9}}}}, 201));
        QTRY_COMPARE(cardTitles().size(), 2);
        // Moves off the first date beforehand, so that the index of 0 expected at the end is a
        // real return and not the starting state.
        click(f.find<PtmDatePager>(QStringLiteral("ptmPager"))->nextButton());
        QTRY_COMPARE(screen->selectedDateIndex(), 1);

        PtmSheet *sheet = openSheetWith(addButton());
        QVERIFY(sheet);
        // One request for classes by the time the sheet is open, and it has to succeed before the
        // sheet is shown.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/meta/classes")), 1);
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("ptmSheetTitle"))->text(), QStringLiteral("Schedule PTM"));
        auto *classes = sheet->findChild<QComboBox *>(QStringLiteral("classField"));
        QVERIFY(classes && classes->isEnabled());
        QCOMPARE(classes->currentText(), QStringLiteral("All Classes"));
        QCOMPARE(classes->count(), 3);
        QCOMPARE(classes->itemText(2), QStringLiteral("Class 5 - B"));
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("subjectField"))->text(), QStringLiteral("Parent Meeting"));
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("meetingTimeField"))->text(), QStringLiteral("09:00 AM"));
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("modeField"))->text(), QStringLiteral("In-Person"));
        // Tomorrow is the date 24 hours from now. It is kept in a variable because the same text
        // must stand in the field and later go out in the body.
        const QString tomorrow = QDateTime::currentDateTime().addSecs(24 * 3600).date().toString(Qt::ISODate);
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("meetingDateField"))->text(), tomorrow);

        classes->setCurrentIndex(classIndex);
        // The spaces around the subject must be gone from the body, where it reads "Term review".
        typeInto(sheet->findChild<QLineEdit *>(QStringLiteral("subjectField")), QStringLiteral(" Term review "));
        typeInto(sheet->findChild<QLineEdit *>(QStringLiteral("modeField")), QStringLiteral("  "));
        click(sheet->findChild<QPushButton *>(QStringLiteral("ptmSaveButton")));
        // lastSent gives null until the request has arrived, so this wait also makes the reads
        // below possible.
        QTRY_VERIFY(lastSent("POST", QStringLiteral("/api/ptm")));
        // Compared byte for byte, which fixes the order of the keys too. Notes that were left
        // empty are still sent, as an empty string.
        const QByteArray expected = "{" + classPart + ",\"subject\":\"Term review\",\"meeting_date\":\"" + tomorrow.toLatin1()
                                    + "\",\"meeting_time\":\"09:00 AM\",\"mode\":\"In-Person\",\"notes\":\"\"}";
        QCOMPARE(lastSent("POST", QStringLiteral("/api/ptm"))->body, expected);
        QTRY_VERIFY(!modalNamed(f.navigator, QStringLiteral("ptmSheet")).isValid());
        QTRY_COMPARE(toastText(), QStringLiteral("PTM scheduled"));
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/ptm")), 3); // load, POST, reload
        QTRY_COMPARE(screen->selectedDateIndex(), 0);
    }

    // Scrolled down a date's meetings, the user schedules a meeting: the list comes back from its
    // top.
    void theListShowsItsTopAfterAnAdd()
    {
        Json sessions = Json::array();
        // Thirty meetings on one date make the list taller than its view, so there is something to
        // scroll.
        for (int i = 1; i <= 30; ++i)
            sessions.push_back(Json{{"id", i}, {"date", "2025-03-05"}, {"time", "10:00 AM"}, {"subject", "Maths"},
                                    {"student", "Student " + std::to_string(i)}, {"teacher", "Priya"}, {"teacher_id", 7}});
        PtmScreen *screen = openAs("admin", sessions);
        QVERIFY(screen);
        QTRY_COMPARE(cards().size(), 30);
        auto *list = f.find<QScrollArea>(QStringLiteral("ptmDayList"));
        const ListPlace scrolled = scrollDown(list);
        // Stops here if the list did not really move; otherwise the check for its top at the end
        // would pass without proving anything.
        QVERIFY2(scrolled, qPrintable(scrolled.failure));
        // The reload brings the new meeting.
        auto rows = m_sessions;
        f.backend->on("POST", QStringLiteral("/api/ptm"), [rows](const RecordedRequest &) {
            // Adds a fixed row and ignores what the form sent. It shares the date of the others,
            // so it shows on the first date, which is the one displayed after the reload.
            rows->push_back(Json{{"id", 99}, {"date", "2025-03-05"}, {"time", "09:00 AM"}, {"subject", "Parent Meeting"}, {"teacher", "Meera"}});
            return CannedReply::json(Json{{"success", true}, {"data", {{"id", 99}}}}, 201);
        });
        PtmSheet *sheet = openSheetWith(addButton());
        QVERIFY(sheet);
        click(sheet->findChild<QPushButton *>(QStringLiteral("ptmSaveButton")));
        QTRY_VERIFY(!modalNamed(f.navigator, QStringLiteral("ptmSheet")).isValid());
        QTRY_COMPARE(toastText(), QStringLiteral("PTM scheduled"));
        // "Meera" occurs in the added row and nowhere else, so seeing it proves that the reloaded
        // cards are in place.
        QTRY_VERIFY(cardTitles().contains(QStringLiteral("Meera")));
        // Lets work that is still queued, such as a late layout or scroll, finish before the
        // position is read.
        QVERIFY(drainEvents());
        // Gives a description of what is off, or empty text when the list stands at its top, so
        // the failure message explains itself.
        const QString top = notAtTop(list, cards().first());
        QVERIFY2(top.isEmpty(), qPrintable(top));
    }

    // A blank subject or time keeps the sheet open with its message and sends nothing; a
    // refused save keeps the sheet and its entries and shows the backend's text.
    void sheetChecks_data()
    {
        // The object name serves twice: it finds the input, and with "Error" added it finds the
        // label that shows the message.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("subject") << "subjectField" << "Subject is required";
        QTest::newRow("time") << "meetingTimeField" << "Time is required";
    }
    void sheetChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, message);
        QVERIFY(openAs("teacher", marchSessions()));
        QTRY_COMPARE(cardTitles().size(), 2);
        PtmSheet *sheet = openSheetWith(addButton());
        QVERIFY(sheet);
        // Spaces alone count as blank, so the required check has to look at the trimmed text.
        typeInto(sheet->findChild<QLineEdit *>(field), QStringLiteral("   "));
        click(sheet->findChild<QPushButton *>(QStringLiteral("ptmSaveButton")));
        QTRY_COMPARE(sheet->findChild<QLabel *>(field + QStringLiteral("Error"))->text(), message);
        QVERIFY(modalNamed(f.navigator, QStringLiteral("ptmSheet")).isValid());
        // The one request is the page's first load. Saving would use the same path and raise the
        // count to 2.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/ptm")), 1);

        // Filled in again, the backend refuses: its text, and the sheet stays as it was.
        f.backend->on("POST", QStringLiteral("/api/ptm"),
                      CannedReply::json(Json{{"success", false}, {"message", "The meeting date is a holiday."}}, 422));
        // The same text goes into whichever field the row names; as a subject it is simply words,
        // so both rows get past the required check.
        typeInto(sheet->findChild<QLineEdit *>(field), QStringLiteral("10:30 AM"));
        click(sheet->findChild<QPushButton *>(QStringLiteral("ptmSaveButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("The meeting date is a holiday."));
        QVERIFY(modalNamed(f.navigator, QStringLiteral("ptmSheet")).isValid());
        // The button is locked while the save runs, so its being enabled again marks the end of
        // that state. Its label must be back to "Save" by then.
        QTRY_VERIFY(sheet->findChild<QPushButton *>(QStringLiteral("ptmSaveButton"))->isEnabled());
        QCOMPARE(sheet->findChild<QPushButton *>(QStringLiteral("ptmSaveButton"))->text(), QStringLiteral("Save"));
        QCOMPARE(sheet->findChild<QLineEdit *>(field)->text(), QStringLiteral("10:30 AM"));
        // The close button is locked during a save as well and must be usable after a refusal, or
        // the user could not leave the sheet.
        QVERIFY(sheet->findChild<QToolButton *>(QStringLiteral("ptmSheetClose"))->isEnabled());
    }

    // The class list decides whether the sheet opens at all.
    void classListStopsTheSheet_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        // A successful but empty answer gets the page's own words, while the refusal in the next
        // row is shown in the backend's words.
        QTest::newRow("no classes") << QByteArray(R"({"success":true,"data":[]})") << 200 << "No classes available for PTM";
        QTest::newRow("refused") << QByteArray(R"({"success":false,"message":"Classes are not set up yet."})") << 403
                                 << "Classes are not set up yet.";
    }
    void classListStopsTheSheet()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, toast);
        QVERIFY(openAs("admin", marchSessions()));
        // Registered after openAs, because openAs sets up the normal class list for the same path;
        // this reply then stands in its place.
        f.backend->on("GET", QStringLiteral("/api/meta/classes"), CannedReply::json(Json::parse(reply.toStdString()), status));
        QTRY_COMPARE(cardTitles().size(), 2);
        click(addButton());
        QTRY_COMPARE(toastText(), toast);
        QVERIFY(!modalNamed(f.navigator, QStringLiteral("ptmSheet")).isValid());
        // The button works again afterwards.
        f.backend->on("GET", QStringLiteral("/api/meta/classes"), CannedReply::json(envelopeOf(classRows())));
        // A stopped attempt must not leave the page believing that a sheet is still on its way, so
        // a second click with a good list has to open it.
        QVERIFY(openSheetWith(addButton()));
    }

    // Editing a meeting that carries only the meeting keys and lies before yesterday: the sheet
    // shows its date and time and its class (fixed), and a save without touching them keeps
    // them and sends no class.
    void editKeepsAnOldDate()
    {
        // Counted from today, so the meeting stays in the past on whatever day the test runs.
        const QString old = day(-10);
        Json sessions = Json::array();
        sessions.push_back(Json{{"id", 41}, {"meeting_date", ss(old)}, {"meeting_time", "04:00 PM"}, {"subject", "Reading"},
                                {"class_id", 6}, {"class_name", "Class 5"}, {"section", "B"}, {"teacher", "Priya"}, {"teacher_id", 7},
                                {"mode", "Online"}, {"notes", "Bring the diary."}});
        PtmScreen *screen = openAs("teacher", sessions);
        QVERIFY(screen);
        CannedReply held = CannedReply::json(Json{{"success", true}, {"data", Json::object()}});
        // A held reply stays back until releaseHeld, which leaves time to look at the sheet while
        // its save is under way.
        held.held = true;
        f.backend->on("PUT", QStringLiteral("/api/ptm/41"), held);
        QTRY_COMPARE(cardTitles().size(), 1);
        QCOMPARE(cards().first()->findChild<ElidedLabel *>(QStringLiteral("ptmCardWhen"))->text(), old + QStringLiteral(" - 04:00 PM - Online"));

        chooseAction(cards().first(), QStringLiteral("ptmMenuEdit"));
        QTRY_VERIFY_WITH_TIMEOUT(modalNamed(f.navigator, QStringLiteral("ptmSheet")).isValid(), 10000);
        auto *sheet = qobject_cast<PtmSheet *>(modalNamed(f.navigator, QStringLiteral("ptmSheet")).content());
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("ptmSheetTitle"))->text(), QStringLiteral("Edit PTM"));
        QPointer<QComboBox> classes = sheet->findChild<QComboBox *>(QStringLiteral("classField"));
        QCOMPARE(classes->currentText(), QStringLiteral("Class 5 - B"));
        // The class is locked because an update sends none, so a change made here would be lost.
        QVERIFY(!classes->isEnabled());
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("meetingDateField"))->text(), old);
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("meetingTimeField"))->text(), QStringLiteral("04:00 PM"));
        auto *save = sheet->findChild<QPushButton *>(QStringLiteral("ptmSaveButton"));
        click(save);
        // While the save runs: "Saving...", nothing to change or close, Esc ignored.
        QTRY_VERIFY(f.lastTo(QStringLiteral("/api/ptm/41")));
        QCOMPARE(save->text(), QStringLiteral("Saving..."));
        QVERIFY(!classes->isEnabled());
        QVERIFY(!sheet->findChild<QLineEdit *>(QStringLiteral("subjectField"))->isEnabled());
        QVERIFY(!sheet->findChild<QLineEdit *>(QStringLiteral("meetingDateField"))->isEnabled());
        QVERIFY(!sheet->findChild<QToolButton *>(QStringLiteral("ptmSheetClose"))->isEnabled());
        // Without this guard Esc would close the sheet while its request is still waiting for an
        // answer.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(modalNamed(f.navigator, QStringLiteral("ptmSheet")).isValid());
        // Exactly one reply was being held, so the single click on save led to a single PUT.
        QCOMPARE(f.backend->releaseHeld(), 1);
        QCOMPARE(f.lastTo(QStringLiteral("/api/ptm/41"))->method, QByteArray("PUT"));
        QCOMPARE(f.lastTo(QStringLiteral("/api/ptm/41"))->body,
                 "{\"subject\":\"Reading\",\"meeting_date\":\"" + old.toLatin1()
                     + "\",\"meeting_time\":\"04:00 PM\",\"mode\":\"Online\",\"notes\":\"Bring the diary.\"}");
        QTRY_COMPARE(toastText(), QStringLiteral("PTM updated"));
        // The load and the reload. The PUT goes to /api/ptm/41, a different path, and is not
        // counted here, unlike the POST in adminSchedules.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/ptm")), 2);
    }

    // "Cancel" in the confirmation sends nothing; "Delete" of the only meeting of the last date
    // brings the list back to the first date.
    void deletes()
    {
        PtmScreen *screen = openAs("admin", marchSessions());
        QVERIFY(screen);
        auto rows = m_sessions;
        f.backend->on("DELETE", QStringLiteral("/api/ptm/3"), [rows](const RecordedRequest &) {
            // Index 0 is the place in the array as it is served, not on the page, where the sorted
            // order puts this meeting last.
            rows->erase(0); // the 12 March meeting
            return CannedReply::json(Json{{"success", true}, {"message", "PTM session deleted successfully"}});
        });
        QTRY_COMPARE(cardTitles().size(), 2);
        auto *pager = f.find<PtmDatePager>(QStringLiteral("ptmPager"));
        click(pager->nextButton());
        QTRY_COMPARE(cardTitles(), QStringList{"Rohit"});

        chooseAction(cardTitled(QStringLiteral("Rohit")), QStringLiteral("ptmMenuDelete"));
        QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("dialogCancel")));
        QCOMPARE(f.find<QLabel>(QStringLiteral("dialogText"))->text(), QStringLiteral("Delete this PTM session?"));
        QCOMPARE(f.find<QPushButton>(QStringLiteral("dialogOk"))->text(), QStringLiteral("Delete"));
        click(f.find<QPushButton>(QStringLiteral("dialogCancel")));
        QTRY_VERIFY(!f.find<QPushButton>(QStringLiteral("dialogCancel")));
        // Gives a request that was wrongly sent the chance to arrive, so that the count of 0 below
        // means something.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(QStringLiteral("/api/ptm/3")), 0);
        // After a cancel the page stays on the second date; it returns to the first one after a
        // delete that went through.
        QCOMPARE(screen->selectedDateIndex(), 1);

        chooseAction(cardTitled(QStringLiteral("Rohit")), QStringLiteral("ptmMenuDelete"));
        QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("dialogOk")));
        click(f.find<QPushButton>(QStringLiteral("dialogOk")));
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/ptm/3")), 1);
        QTRY_COMPARE(toastText(), QStringLiteral("PTM deleted"));
        // The date 12 March has gone with its only meeting, so index 1 no longer exists and the
        // page must fall back to index 0. The pager then reads 1/1.
        QTRY_COMPARE(cardTitles(), (QStringList{"Anil", "Priya"}));
        QCOMPARE(screen->selectedDateIndex(), 0);
        QCOMPARE(pager->countLine(), QStringLiteral("2 meetings • 1/1"));
        QVERIFY(!pager->nextButton()->isEnabled());
    }

    // A failed delete shows the backend's text and leaves the list as it was.
    void deleteRefused()
    {
        PtmScreen *screen = openAs("admin", marchSessions());
        QVERIFY(screen);
        f.backend->on("DELETE", QStringLiteral("/api/ptm/1"),
                      CannedReply::json(Json{{"success", false}, {"message", "This meeting has already taken place."}}, 403));
        QTRY_COMPARE(cardTitles().size(), 2);
        // Stores the answer to the confirmation beforehand, so no dialog has to be found and
        // clicked. It has to come before the menu entry is chosen.
        Dialogs::preload(Dialogs::Answer::yes());
        chooseAction(cardTitled(QStringLiteral("Priya")), QStringLiteral("ptmMenuDelete"));
        QTRY_COMPARE(toastText(), QStringLiteral("This meeting has already taken place."));
        // Still the first load alone: a refused delete does not reload the list.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/ptm")), 1);
        QCOMPARE(cardTitles().size(), 2);
        // The stored answer is static state, so it is cleared before another slot opens a
        // confirmation of its own.
        Dialogs::reset();
    }

    // A failed load shows the general failure panel; its retry loads again from the first date.
    // No meetings at all give their own panel.
    void failureAndRetry()
    {
        PtmScreen *screen = openAs("parent", marchSessions());
        QVERIFY(screen);
        QTRY_COMPARE(cardTitles().size(), 2);
        // Leaves the first date, so that index 0 after the retry shows a real return.
        click(f.find<PtmDatePager>(QStringLiteral("ptmPager"))->nextButton());
        QTRY_COMPARE(screen->selectedDateIndex(), 1);
        f.backend->on("GET", QStringLiteral("/api/ptm"), CannedReply::json(Json{{"success", false}, {"message", "Server is down"}}, 500));
        screen->reload();
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("ptmFailed")) && f.find<QWidget>(QStringLiteral("ptmFailed"))->isVisible());
        auto *failed = f.find<QWidget>(QStringLiteral("ptmFailed"));
        QStringList texts;
        for (QLabel *label : failed->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("No data available")));
        QVERIFY(texts.contains(QStringLiteral("Please try again after a moment.")));
        // The panel keeps to its general words, while a refused save or delete shows the backend's
        // message in a toast.
        QVERIFY(!texts.join(' ').contains(QStringLiteral("Server is down")));

        auto rows = m_sessions;
        // The failing route is replaced with one that reads the shared array again, so the retry
        // finds the meetings from the start of the test.
        f.backend->on("GET", QStringLiteral("/api/ptm"), [rows](const RecordedRequest &) { return CannedReply::json(envelopeOf(*rows)); });
        auto *retry = failed->findChild<QPushButton *>();
        QVERIFY(retry);
        click(retry);
        QTRY_COMPARE(cardTitles(), (QStringList{"Anil", "Priya"}));
        QCOMPARE(screen->selectedDateIndex(), 0);

        *rows = Json::array();
        // The array has been emptied in place, so the same handler now answers with success and no
        // rows. That must lead to the panel for no meetings and not to the one for a failure.
        screen->reload();
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("ptmEmpty")) && f.find<QWidget>(QStringLiteral("ptmEmpty"))->isVisible());
    }
};

// Provides the main function with a QApplication, which the widgets and their simulated clicks
// need.
QTEST_MAIN(PtmScreenTest)
#include "test_ptm_screen.moc"
