// The visitor, appointment and enquiry registers on a fixed clock (17 Dec 2026, 10:00 in
// Asia/Kolkata): their cards and filters as tables, and each screen driven against a loopback
// backend (check-out, status buttons and menu, the follow-up banner, the add sheets' bodies
// and pickers).
#include "screens/registers/front_office_registers.h"
#include "screens/registers/office_register_fixture.h"

#include "context/theme_provider.h"
#include "core/dialogs.h"
#include "screens/home/tab_bodies.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

// Two kinds of test share this class. The card and chip tables call the register's keep() and
// card() functions directly, with no screen and no request; the others open a screen through the
// fixture, which answers with canned replies and records what was sent. init() and cleanup() run
// around every data row, so request counts start afresh each time.
class FrontOfficeRegistersTest : public QObject
{
    Q_OBJECT

    OfficeRegisterFixture f;

    // Taps the add button and returns the sheet's content, or null when no sheet came up. A
    // register has to be open already.
    QWidget *openSheet()
    {
        f.find<QPushButton>(QStringLiteral("addFab"))->click();
        const ModalHandle handle = modalNamed(f.navigator, QStringLiteral("registerSheet"));
        return handle.isValid() ? handle.content() : nullptr;
    }

    // The title label is named after its line, so "followUpLine" is read from "followUpLineTitle".
    // A missing label gives an empty string, which makes the comparison fail instead of crashing
    // the test.
    QString lineTitle(const QString &line) const
    {
        auto *label = f.find<QLabel>(line + QStringLiteral("Title"));
        return label ? label->text() : QString();
    }

private slots:
    void init() { f.setUp(); }
    // Some tests preload dialog answers, so the dialogs are reset here too and not just the
    // fixture.
    void cleanup()
    {
        Dialogs::reset();
        f.tearDown();
    }

    // The office executive's "Visitors" and "Appointments" tabs show the registers, without a
    // way back, loading their lists.
    void homeTabsShowTheRegisters_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        // The enum travels as an int, a type QTest columns can hold without registration, and is
        // cast back to TabScreen in the test.
        QTest::newRow("Visitors") << int(TabScreen::officeVisitors) << "officeVisitorsScreen" << "/api/office/visitors";
        QTest::newRow("Appointments") << int(TabScreen::officeAppointments) << "officeAppointmentsScreen" << "/api/office/appointments";
    }
    void homeTabsShowTheRegisters()
    {
        QFETCH(int, screen);
        QFETCH(QString, name);
        QFETCH(QString, path);
        f.backend->on("GET", path, CannedReply::json(listOf(Json::array())));
        f.auth = f.signedIn(nullptr, false, backendUser("office_executive"));
        // Declared before the body, so it is destroyed after it.
        ThemeProvider theme(ThemeMode::light);
        std::unique_ptr<QWidget> body(buildTabBody(TabBody{TabScreen(screen)}, *f.auth, theme));
        auto *registerScreen = qobject_cast<OfficeRegisterScreen *>(body.get());
        QVERIFY(registerScreen);
        QCOMPARE(registerScreen->objectName(), name);
        // The body has not been shown yet: building it is enough to start the load.
        QVERIFY(f.backend->waitForRequests(1));
        QCOMPARE(f.backend->last().path, path);
        body->show();
        // A child of a hidden window is never visible, so without the show() above this check
        // would pass even with a back button. Either no button at all or a hidden one is accepted.
        QVERIFY(!body->findChild<QWidget *>(QStringLiteral("backButton")) || !body->findChild<QWidget *>(QStringLiteral("backButton"))->isVisible());
        // Lets the load finish before the body and the theme go out of scope.
        QTRY_VERIFY(!registerScreen->isLoading());
    }

    // ---- visitors -------------------------------------------------------------------------------

    void visitorCard_data()
    {
        // "today" is the answer expected from the "Today" chip's filter. The expected "rows" are
        // the card's lines joined with "|", and "buttons" the labels joined with ",", so an empty
        // string means no buttons.
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("today");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("buttons");
        // An empty check_out string counts the same as a missing one: the badge stays "In" and the
        // button is offered.
        QTest::newRow("empty check-out is still in")
            << R"({"id":1,"name":"Asha","mobile":"98","purpose":"Fees","person_to_meet":"Accounts","check_in":"2026-12-17T09:30:00","check_out":""})"
            << true << "In" << "98" << "Fees|Meeting: Accounts|In: 9:30 AM" << "Mark Check-out";
        // Covers "phone" standing in for "mobile", a missing person shown as "-", and both times
        // sharing one line. The check-in is from the 16th, so "Today" drops the card.
        QTest::newRow("left: In and Out")
            << R"({"id":2,"name":"Ravi","phone":"77","purpose":"TC","check_in":"2026-12-16T09:30:00","check_out":"2026-12-16T10:15:00.000"})"
            << false << "Left" << "77" << "TC|Meeting: -|In: 9:30 AM  Out: 10:15 AM" << "";
        // created_at decides whether the visitor belongs to today, but it is not shown as a
        // check-in time: the line reads "In: -".
        QTest::newRow("no check-in, created today")
            << R"({"id":3,"created_at":"2026-12-17T08:00:00"})" << true << "In" << "-" << "-|Meeting: -|In: -" << "Mark Check-out";
        // 20:00Z is 1:30 AM on the 18th in Asia/Kolkata, and that is the time shown. The filter
        // goes by the date written in the text, 2026-12-17, so the visitor still counts as
        // today's.
        QTest::newRow("zone: local time shown, today by its text")
            << R"({"id":4,"name":"Zed","check_in":"2026-12-17T20:00:00Z"})" << true << "In" << "-" << "-|Meeting: -|In: 1:30 AM"
            << "Mark Check-out";
        // Without a date the text cannot match today, and the time stays as "09:30:00" instead of
        // becoming "9:30 AM".
        QTest::newRow("bare clock time: as stored, not today")
            << R"({"id":5,"name":"Clock","check_in":"09:30:00"})" << false << "In" << "-" << "-|Meeting: -|In: 09:30:00" << "Mark Check-out";
        QTest::newRow("department without person to meet")
            << R"({"id":6,"name":"Dept","department":"Science","check_in":"2026-12-17T11:00:00"})" << true << "In" << "-"
            << "-|Meeting: - (Science)|In: 11:00 AM" << "Mark Check-out";
    }
    // Checks the register's functions without a screen: the "Today" filter gives the row's answer,
    // "All" keeps each of these records, and the card's texts are then compared.
    void visitorCard()
    {
        QFETCH(QString, record);
        QFETCH(bool, today);
        QFETCH(QString, badge);
        QFETCH(QString, subtitle);
        QFETCH(QString, rows);
        QFETCH(QString, buttons);
        const OfficeRegister r = visitorRegister();
        const Json visitor = *parseJson(record.toUtf8());
        QCOMPARE(r.keep(visitor, filterFor(QStringLiteral("today"))), today);
        QVERIFY(r.keep(visitor, filterFor(QStringLiteral("all"))));
        const OfficeCard card = r.card(visitor, filterFor(QStringLiteral("today")), false);
        QCOMPARE(card.badge, badge);
        QCOMPARE(card.subtitle, subtitle);
        QCOMPARE(rowsOf(card), rows);
        QCOMPARE(labelsOf(card.buttons), buttons);
    }

    // The search finds a visitor by phone; with "Today" a search that finds nobody still reads
    // "No visitors today".
    void visitorSearchAndEmptyText()
    {
        // One visitor from today, findable by "phone", and one from a week before, whom the
        // "Today" chip hides until "All" is chosen.
        f.backend->on("GET", QStringLiteral("/api/office/visitors"),
                      CannedReply::json(listOf(Json::array({Json{{"id", 1}, {"name", "Asha"}, {"phone", "98220"}, {"check_in", "2026-12-17T09:00:00"}},
                                                            Json{{"id", 2}, {"name", "Old"}, {"check_in", "2026-12-10T09:00:00"}}}))));
        auto *screen = f.openRegister(QStringLiteral("/office-visitors"), &visitorRegister);
        QVERIFY(screen);
        QCOMPARE(f.titles(screen), QStringList{QStringLiteral("Asha")});
        // Part of the number is enough: "9822" is found within "98220".
        typeInto(f.field(QStringLiteral("searchField")), QStringLiteral("9822"));
        QCOMPARE(f.titles(screen), QStringList{QStringLiteral("Asha")});
        typeInto(f.field(QStringLiteral("searchField")), QStringLiteral("nobody"));
        QVERIFY(f.find<QWidget>(QStringLiteral("emptyPanel"))->isVisible());
        QCOMPARE(f.find<QLabel>(QStringLiteral("emptyText"))->text(), QStringLiteral("No visitors today"));
        // The search text "nobody" is still in place, so the list stays empty and just the wording
        // changes with the chip.
        click(f.find<QPushButton>(QStringLiteral("chip_all")));
        QCOMPARE(f.find<QLabel>(QStringLiteral("emptyText"))->text(), QStringLiteral("No visitors found"));
        // Finds "Old" although the case differs. This works because "All" is on; under "Today" the
        // visitor of 10 December would stay hidden.
        typeInto(f.field(QStringLiteral("searchField")), QStringLiteral("OLD"));
        QCOMPARE(f.titles(screen), QStringList{QStringLiteral("Old")});
    }

    // "Mark Check-out" sends the local time to the check-out path and reloads; a refusal reads
    // "Check-out failed: " and the text.
    void checkOut_data()
    {
        // The status is both the code the backend replies with and what the test uses to choose
        // its last checks.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snack");
        QTest::newRow("checked out") << 200 << "";
        QTest::newRow("refused") << 422 << "Check-out failed: Visitor has already checked out.";
    }
    void checkOut()
    {
        QFETCH(int, status);
        QFETCH(QString, snack);
        const QString path = QStringLiteral("/api/office/visitors/5/checkout");
        f.backend->on("GET", QStringLiteral("/api/office/visitors"),
                      CannedReply::json(listOf(Json::array({Json{{"id", 5}, {"name", "Asha"}, {"check_in", "2026-12-17T09:00:00"}}}))));
        f.backend->on("PUT", path,
                      CannedReply::json(status == 200 ? Json{{"success", true}} : failure("Visitor has already checked out."), status));
        auto *screen = f.openRegister(QStringLiteral("/office-visitors"), &visitorRegister);
        QVERIFY(screen);
        // The spy has to be listening before the click, or a quick finish could be missed.
        QSignalSpy finished(screen, &OfficeRegisterScreen::actionFinished);
        // Card 0, button 0: for a visitor still in, "Mark Check-out" is the card's sole button.
        f.clickAction(screen, 0, 0);
        QTRY_COMPARE(finished.size(), 1);
        // The fixed clock makes the stamp exact: 10:00 local time with milliseconds and no zone
        // suffix.
        QCOMPARE(f.lastRequest("PUT", path)->json(), (Json{{"check_out", "2026-12-17T10:00:00.000"}}));
        if (status == 200) {
            // Two list requests: the first load and the reload after the check-out. The PUT goes
            // to a path of its own and is not counted here.
            QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/office/visitors")), 2);
        } else {
            QTRY_COMPARE(snackBarText(), snack);
            // A refused check-out does not reload, so the first load remains the single list
            // request.
            QCOMPARE(f.requestsTo(QStringLiteral("/api/office/visitors")), 1);
        }
    }

    // The visitor's body: the five texts trimmed, then the check-in stamp; a refusal reads
    // "Failed to add visitor: ".
    void logVisitor()
    {
        // The list and the add request share this path; the method tells the two canned replies
        // apart.
        const QString list = QStringLiteral("/api/office/visitors");
        f.backend->on("GET", list, CannedReply::json(listOf(Json::array())));
        // Refused on purpose, so that one run covers the body, the error text and the sheet
        // staying open.
        f.backend->on("POST", list, CannedReply::json(failure("The name field is required."), 422));
        auto *screen = f.openRegister(QStringLiteral("/office-visitors"), &visitorRegister);
        QVERIFY(screen);
        QVERIFY(openSheet());
        QCOMPARE(f.find<QLabel>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("Log New Visitor"));
        // The outer spaces must be gone from the body, while the one inside "Asha Rao" stays.
        // Mobile and person to meet are left untouched and must be sent as empty strings, not left
        // out.
        typeInto(f.field(QStringLiteral("nameField")), QStringLiteral(" Asha Rao "));
        typeInto(f.field(QStringLiteral("purposeField")), QStringLiteral("Fees"));
        typeInto(f.field(QStringLiteral("departmentField")), QStringLiteral(" Accounts"));
        auto *submit = f.find<QPushButton>(QStringLiteral("submitButton"));
        // Shown as written, the "&" no mnemonic marker.
        QCOMPARE(submit->text(), QStringLiteral("Log Visitor && Check In"));
        click(submit);
        QTRY_VERIFY(f.lastRequest("POST", list));
        // Compared as text and not as JSON values, so the order of the keys is checked as well.
        QCOMPARE(QString::fromStdString(dumpJson(f.lastRequest("POST", list)->json())),
                 QStringLiteral(R"({"name":"Asha Rao","mobile":"","purpose":"Fees","person_to_meet":"","department":"Accounts",)"
                                R"("check_in":"2026-12-17T10:00:00.000"})"));
        QTRY_COMPARE(snackBarText(), QStringLiteral("Failed to add visitor: The name field is required."));
        QVERIFY(modalNamed(f.navigator, QStringLiteral("registerSheet")).isOpen());
    }

    // ---- appointments ---------------------------------------------------------------------------

    void appointmentCard_data()
    {
        // "badgeText" is the colour of the badge's text, as "#rrggbb"; the word on the badge is in
        // "badge".
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("badgeText");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("buttons");
        // A missing status is treated as pending in the badge, the colour and the buttons. The
        // staff name comes from "teacher_name" when there is no "assigned_staff".
        QTest::newRow("no status: pending with the buttons")
            << R"({"id":1,"visitor_name":"Kavita","purpose":"Report","teacher_name":"Priya","appointment_date":"2026-12-17T15:05:00"})"
            << "Pending" << "#3b82f6" << "Report|With: Priya|17 Dec 2026  3:05 PM" << "Approve,Reject,Reschedule";
        // "Approved" is recognised in spite of its capital, giving the approved colour and no
        // buttons. The type, when present, adds a fourth line.
        QTest::newRow("capitals lower-cased: green, no buttons")
            << R"({"id":2,"name":"Harish","status":"Approved","appointment_date":"2026-12-17T09:00:00","type":"principal"})"
            << "Approved" << "#10b981" << "-|With: -|17 Dec 2026  9:00 AM|principal" << "";
        // The unknown word is shown with its first letter raised, "On_hold". It borrows the
        // pending colour but not the buttons. A date without a time reads as midnight, 12:00 AM.
        QTest::newRow("unknown word: pending colours, no buttons")
            << R"({"id":3,"name":"X","status":"on_hold","appointment_date":"2026-12-17"})" << "On_hold" << "#3b82f6"
            << "-|With: -|17 Dec 2026  12:00 AM" << "";
        // Here appointment_time is present and takes the place of the time in appointment_date. As
        // "10:30:00" has no date it cannot be read, so the time is left blank and the line ends in
        // the two separating spaces, where the row above shows 12:00 AM.
        QTest::newRow("time of day alone cannot be read")
            << R"({"id":4,"name":"Y","status":"pending","appointment_date":"2026-12-18","appointment_time":"10:30:00"})" << "Pending"
            << "#3b82f6" << "-|With: -|18 Dec 2026  " << "Approve,Reject,Reschedule";
        // The missing date becomes "-", again followed by the two spaces and no time.
        QTest::newRow("no date") << R"({"id":5,"name":"Z","status":"rescheduled"})" << "Rescheduled" << "#f59e0b" << "-|With: -|-  "
                                 << "";
    }
    void appointmentCard()
    {
        QFETCH(QString, record);
        QFETCH(QString, badge);
        QFETCH(QString, badgeText);
        QFETCH(QString, rows);
        QFETCH(QString, buttons);
        const OfficeCard card = appointmentRegister().card(*parseJson(record.toUtf8()), filterFor(QStringLiteral("all")), false);
        QCOMPARE(card.badge, badge);
        QCOMPARE(card.badgeColors.text.name(), badgeText);
        QCOMPARE(rowsOf(card), rows);
        QCOMPARE(labelsOf(card.buttons), buttons);
    }

    // "Today", "Upcoming" (today's too, by date text, none without a date) and "All".
    void appointmentChips_data()
    {
        // The order is part of the expectation. "Today" and "All" keep the order of the reply, so
        // "Later today" (16:00) comes before "Earlier today" (08:00); "Upcoming" sorts by date,
        // earliest first. It also keeps the 08:00 appointment although the clock stands at 10:00,
        // because it compares days and not times.
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("today") << "today" << QStringList{"Later today", "Earlier today"};
        QTest::newRow("upcoming") << "upcoming" << QStringList{"Earlier today", "Later today", "Tomorrow"};
        QTest::newRow("all") << "all" << QStringList{"Tomorrow", "Later today", "Yesterday", "Undated", "Earlier today"};
    }
    void appointmentChips()
    {
        QFETCH(QString, chip);
        QFETCH(QStringList, shown);
        f.backend->on("GET", QStringLiteral("/api/office/appointments"),
                      CannedReply::json(listOf(Json::array({Json{{"id", 1}, {"name", "Tomorrow"}, {"appointment_date", "2026-12-18T09:00:00"}},
                                                            Json{{"id", 2}, {"name", "Later today"}, {"appointment_date", "2026-12-17T16:00:00"}},
                                                            Json{{"id", 3}, {"name", "Yesterday"}, {"appointment_date", "2026-12-16T16:00:00"}},
                                                            Json{{"id", 4}, {"name", "Undated"}},
                                                            Json{{"id", 5}, {"name", "Earlier today"}, {"appointment_date", "2026-12-17T08:00:00"}}}))));
        auto *screen = f.openRegister(QStringLiteral("/office-appointments"), &appointmentRegister);
        QVERIFY(screen);
        // This register has no search field, unlike the other two.
        QVERIFY(!f.field(QStringLiteral("searchField")));
        click(f.find<QPushButton>(QStringLiteral("chip_") + chip));
        QCOMPARE(f.titles(screen), shown);
    }

    // Booking without touching the pickers sends tomorrow at 10:00 local time; "Approve" on a
    // pending appointment sends "approved".
    void bookAndApprove()
    {
        const QString list = QStringLiteral("/api/office/appointments");
        // The one appointment is pending, so its first button is "Approve", which the end of the
        // test relies on.
        f.backend->on("GET", list, CannedReply::json(listOf(Json::array({Json{{"id", 8}, {"name", "Deepak"}, {"appointment_date", "2026-12-17T14:00:00"}, {"status", "pending"}}}))));
        f.backend->on("POST", list, CannedReply::json(Json{{"success", true}}, 201));
        f.backend->on("PUT", list + QStringLiteral("/8"), CannedReply::json(Json{{"success", true}}));
        auto *screen = f.openRegister(QStringLiteral("/office-appointments"), &appointmentRegister);
        QVERIFY(screen);
        QVERIFY(openSheet());
        // Tomorrow, counted from the fixed clock: 17 December plus one day.
        QCOMPARE(lineTitle(QStringLiteral("appointmentDateLine")), QStringLiteral("Fri, 18 Dec 2026"));
        // The time is written in the locale's short form, so it is compared with the same helper;
        // the literal "10:00 AM" below is checked where the language makes it certain.
        QCOMPARE(lineTitle(QStringLiteral("appointmentTimeLine")), shortTime(QTime(10, 0)));
        if (QLocale().language() == QLocale::C || QLocale().language() == QLocale::English)
            QCOMPARE(lineTitle(QStringLiteral("appointmentTimeLine")), QStringLiteral("10:00 AM"));
        typeInto(f.field(QStringLiteral("nameField")), QStringLiteral("Lata"));
        typeInto(f.field(QStringLiteral("purposeField")), QStringLiteral("Bus route"));
        click(f.find<QPushButton>(QStringLiteral("submitButton")));
        QTRY_VERIFY(f.lastRequest("POST", list));
        // The type "parent" and the status "pending" were never entered: they are what the sheet
        // sends by default. Fields left alone go out as empty strings.
        QCOMPARE(QString::fromStdString(dumpJson(f.lastRequest("POST", list)->json())),
                 QStringLiteral(R"({"name":"Lata","mobile":"","purpose":"Bus route","assigned_staff":"","type":"parent",)"
                                R"("appointment_date":"2026-12-18T10:00:00.000","status":"pending"})"));
        QTRY_VERIFY(!modalNamed(f.navigator, QStringLiteral("registerSheet")).isValid());
        // Counts all requests to this path, whatever the method: the first load, the POST and the
        // reload after it.
        QTRY_COMPARE(f.requestsTo(list), 3);
        // The reload must be over before a card is clicked, since it replaces the list.
        QTRY_VERIFY(!screen->isLoading());
        click(f.find<QPushButton>(QStringLiteral("chip_all")));
        f.clickAction(screen, 0, 0);
        QTRY_VERIFY(f.lastRequest("PUT", list + QStringLiteral("/8")));
        // The body holds the status alone, so the appointment's other fields are not sent back.
        QCOMPARE(f.lastRequest("PUT", list + QStringLiteral("/8"))->json(), (Json{{"status", "approved"}}));
    }

    // The date picker opens on the chosen date and offers today to a year ahead; the time
    // picker's choice is sent.
    void appointmentPickers()
    {
        const QString list = QStringLiteral("/api/office/appointments");
        f.backend->on("GET", list, CannedReply::json(listOf(Json::array())));
        // A refusal keeps the sheet open, so the chosen date can still be read after sending.
        f.backend->on("POST", list, CannedReply::json(failure("Slot taken"), 422));
        auto *screen = f.openRegister(QStringLiteral("/office-appointments"), &appointmentRegister);
        QVERIFY(screen);
        QVERIFY(openSheet());
        click(f.find<QPushButton>(QStringLiteral("appointmentDateLine")));
        // The dialog appears some time after the click, so it is waited for before its calendar is
        // read.
        QTRY_VERIFY(f.find<QCalendarWidget>(QStringLiteral("dialogCalendar")));
        auto *calendar = f.find<QCalendarWidget>(QStringLiteral("dialogCalendar"));
        QCOMPARE(calendar->selectedDate(), QDate(2026, 12, 18));
        QCOMPARE(calendar->minimumDate(), QDate(2026, 12, 17));
        QCOMPARE(calendar->maximumDate(), QDate(2027, 12, 17));
        // The real dialog is cancelled, and the line must keep its date. The later picks use
        // preloaded answers instead of driving the dialog.
        click(f.find<QPushButton>(QStringLiteral("dialogCancel")));
        QTRY_VERIFY(!f.find<QCalendarWidget>(QStringLiteral("dialogCalendar")));
        QCOMPARE(lineTitle(QStringLiteral("appointmentDateLine")), QStringLiteral("Fri, 18 Dec 2026"));
        // Has to come before the click, as it answers the dialog that the click asks for. Dates
        // are given as "yyyy-MM-dd", times as "HH:mm".
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("2026-12-24")));
        click(f.find<QPushButton>(QStringLiteral("appointmentDateLine")));
        QTRY_COMPARE(lineTitle(QStringLiteral("appointmentDateLine")), QStringLiteral("Thu, 24 Dec 2026"));
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("14:45")));
        click(f.find<QPushButton>(QStringLiteral("appointmentTimeLine")));
        QTRY_COMPARE(lineTitle(QStringLiteral("appointmentTimeLine")), shortTime(QTime(14, 45)));
        typeInto(f.field(QStringLiteral("nameField")), QStringLiteral("Neha"));
        typeInto(f.field(QStringLiteral("purposeField")), QStringLiteral("Sports"));
        click(f.find<QPushButton>(QStringLiteral("submitButton")));
        QTRY_VERIFY(f.lastRequest("POST", list));
        // The two picks are joined into one stamp: 24 December from the date line and 14:45 from
        // the time line.
        QCOMPARE(f.lastRequest("POST", list)->json()["appointment_date"], Json("2026-12-24T14:45:00.000"));
        // Refused: the sheet stays with the chosen date and time.
        QTRY_COMPARE(snackBarText(), QStringLiteral("Failed: Slot taken"));
        QCOMPARE(lineTitle(QStringLiteral("appointmentDateLine")), QStringLiteral("Thu, 24 Dec 2026"));
    }

    // ---- enquiries ------------------------------------------------------------------------------

    void enquiryCard_data()
    {
        // "tag" is the follow-up note on the card, empty when the enquiry is not due; "outlined"
        // tells whether a border colour is set; "menu" whether the status can be changed from the
        // card.
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("outlined");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("menu");
        // An admitted enquiry loses its status menu but is still marked as due. The date line is
        // cut at the "T", so "2026-12-17T00:00:00.000" reads "2026-12-17".
        QTest::newRow("admitted, due today: outline and tag, no menu")
            << R"({"id":1,"parent_name":"Rahul","student_name":"Aarav","mobile":"98","status":"admission_done","follow_up_date":"2026-12-17T00:00:00.000"})"
            << "Admitted" << "Follow-up today" << true << "98|Follow-up: 2026-12-17" << false;
        // "Follow_Up" is matched as "follow_up" and gets the label "Follow-up". With no mobile and
        // no date, those lines are left out instead of showing "-", as the other registers do.
        QTest::newRow("capitals lower-cased")
            << R"({"id":2,"name":"Shalini","status":"Follow_Up","interested_class":"Class 6","source":"walk_in"})" << "Follow-up" << ""
            << false << "Interested in: Class 6|Source: walk_in" << true;
        // Unlike an appointment's unknown status, the word gets no capital, and the menu stays so
        // that a known status can be set. With nothing else in the record the card has no lines.
        QTest::newRow("unknown word shown lower-cased, with the menu")
            << R"({"id":3,"parent_name":"Imran","status":"Waitlisted"})" << "waitlisted" << "" << false << "" << true;
        QTest::newRow("no status: New") << R"({"id":4,"parent_name":"Geeta","notes":"Call after 6"})" << "New" << "" << false
                                        << "Call after 6" << true;
        // There is no "T" to cut at, so the whole text is shown. It still begins with today's
        // date, which is enough for the tag and the outline. "class" stands in for a missing
        // "interested_class".
        QTest::newRow("blank instead of T: whole, still due")
            << R"({"id":5,"parent_name":"Pooja","class":"Class 2","follow_up_date":"2026-12-17 00:00:00"})" << "New"
            << "Follow-up today" << true << "Interested in: Class 2|Follow-up: 2026-12-17 00:00:00" << true;
    }
    void enquiryCard()
    {
        QFETCH(QString, record);
        QFETCH(QString, badge);
        QFETCH(QString, tag);
        QFETCH(bool, outlined);
        QFETCH(QString, rows);
        QFETCH(bool, menu);
        const OfficeCard card = enquiryRegister().card(*parseJson(record.toUtf8()), filterFor(QStringLiteral("all")), false);
        QCOMPARE(card.badge, badge);
        QCOMPARE(card.tag, tag);
        // An invalid colour stands for no outline, so the colour itself is compared just when one
        // is expected.
        QCOMPARE(card.outline.isValid(), outlined);
        if (outlined)
            QCOMPARE(card.outline.name(), QStringLiteral("#d97706"));
        QCOMPARE(rowsOf(card), rows);
        // An empty menu label is how a card says it has no menu.
        QCOMPARE(!card.menuLabel.isEmpty(), menu);
        if (menu)
            QCOMPARE(labelsOf(card.menu), QStringLiteral("New,Contacted,Follow-up,Interested,Admission Done,Not Interested"));
    }

    // The chips compare the stored status, lower-cased, absent counting as empty.
    void enquiryChips_data()
    {
        // "chips" lists the words of the chips that should keep the enquiry, in the order the
        // register holds them.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("chips");
        // Such a card has the badge "New" (see enquiryCard), yet the "new" chip does not keep it,
        // because the filter reads the stored status and not the badge.
        QTest::newRow("absent: All only") << "" << QStringList{"all"};
        QTest::newRow("Follow_Up") << "Follow_Up" << QStringList{"all", "follow_up"};
        QTest::newRow("unknown: All only") << "waitlisted" << QStringList{"all"};
        QTest::newRow("new") << "new" << QStringList{"all", "new"};
    }
    void enquiryChips()
    {
        QFETCH(QString, status);
        QFETCH(QStringList, chips);
        const OfficeRegister r = enquiryRegister();
        Json enquiry = Json{{"id", 1}, {"parent_name", "P"}};
        // An empty column leaves the key out altogether, which is the absent case.
        if (!status.isEmpty())
            enquiry["status"] = ss(status);
        QStringList passed;
        // Goes through all the register's chips, so one that wrongly keeps the enquiry fails the
        // test as much as one that wrongly drops it.
        for (const OfficeChip &chip : r.chips) {
            if (r.keep(enquiry, filterFor(chip.word)))
                passed << chip.word;
        }
        QCOMPARE(passed, chips);
    }

    // The banner counts the enquiries due today; a tap switches the chip to "All" and keeps the
    // due ones; a chip then narrows them; the clear button lets every enquiry show again.
    void followUpBanner()
    {
        // Ids 1 and 2 are due today, one with a time and one with a bare date, so the banner
        // counts 2. Id 3 shares the status of id 1 but is due later, which separates the chip's
        // filter from the banner's. Id 4 has neither status nor date, and is there for the
        // searches at the end.
        f.backend->on("GET", QStringLiteral("/api/office/enquiries"),
                      CannedReply::json(listOf(Json::array({Json{{"id", 1}, {"parent_name", "Due contacted"}, {"status", "contacted"}, {"follow_up_date", "2026-12-17T00:00:00.000"}},
                                                            Json{{"id", 2}, {"parent_name", "Due new"}, {"status", "new"}, {"follow_up_date", "2026-12-17"}},
                                                            Json{{"id", 3}, {"parent_name", "Later contacted"}, {"status", "contacted"}, {"follow_up_date", "2026-12-19"}},
                                                            Json{{"id", 4}, {"name", "By name"}, {"phone", "99001"}}}))));
        auto *screen = f.openRegister(QStringLiteral("/office-enquiries"), &enquiryRegister);
        QVERIFY(screen);
        QCOMPARE(screen->filterWord(), QStringLiteral("all"));
        QVERIFY(!screen->followUpOnly());
        auto *banner = f.find<QPushButton>(QStringLiteral("followUpBanner"));
        QTRY_VERIFY(banner->isVisible());
        QCOMPARE(banner->text(), QStringLiteral("2 enquiries need follow-up today — tap to view"));
        // The clear button has nothing to clear until the banner has been tapped.
        QVERIFY(!f.find<QToolButton>(QStringLiteral("clearFollowUpButton"))->isVisible());
        // Set first so that the tap on the banner has a chip to undo. "Contacted" alone gives ids
        // 1 and 3, whether due or not.
        click(f.find<QPushButton>(QStringLiteral("chip_contacted")));
        QCOMPARE(f.titles(screen), (QStringList{"Due contacted", "Later contacted"}));
        click(banner);
        QCOMPARE(screen->filterWord(), QStringLiteral("all"));
        QVERIFY(f.find<QPushButton>(QStringLiteral("chip_all"))->isChecked());
        QCOMPARE(f.titles(screen), (QStringList{"Due contacted", "Due new"}));
        // The follow-up filter stays on beneath the chip: of the two due enquiries, id 2 is the
        // new one.
        click(f.find<QPushButton>(QStringLiteral("chip_new")));
        QCOMPARE(f.titles(screen), QStringList{QStringLiteral("Due new")});
        // Matches nothing, which brings up the empty text. The word is left in the field to show
        // below that clearing the follow-up filter does not touch the search.
        typeInto(f.field(QStringLiteral("searchField")), QStringLiteral("zzz"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("emptyText"))->text(), QStringLiteral("No enquiries found"));
        auto *clear = f.find<QToolButton>(QStringLiteral("clearFollowUpButton"));
        QVERIFY(clear->isVisible());
        click(clear);
        QVERIFY(!screen->followUpOnly());
        QVERIFY(!clear->isVisible());
        QCOMPARE(f.field(QStringLiteral("searchField"))->text(), QStringLiteral("zzz"));
        // Digits find an enquiry by phone; a record without parent_name by its name.
        click(f.find<QPushButton>(QStringLiteral("chip_all")));
        typeInto(f.field(QStringLiteral("searchField")), QStringLiteral("9900"));
        QCOMPARE(f.titles(screen), QStringList{QStringLiteral("By name")});
        typeInto(f.field(QStringLiteral("searchField")), QStringLiteral("BY NA"));
        QCOMPARE(f.titles(screen), QStringList{QStringLiteral("By name")});
    }

    // The status menu sends the chosen word at once.
    void statusMenu()
    {
        const QString list = QStringLiteral("/api/office/enquiries");
        f.backend->on("GET", list, CannedReply::json(listOf(Json::array({Json{{"id", 6}, {"parent_name", "Geeta"}, {"status", "new"}}}))));
        // Refused, so the test can also see that the card keeps its old status.
        f.backend->on("PUT", list + QStringLiteral("/6"), CannedReply::json(failure("Enquiry is closed"), 422));
        auto *screen = f.openRegister(QStringLiteral("/office-enquiries"), &enquiryRegister);
        QVERIFY(screen);
        // Index -1 stands for the card's status menu instead of one of its buttons.
        f.clickAction(screen, 0, -1);
        QTRY_VERIFY(screen->findChild<QMenu *>(QStringLiteral("statusMenu")));
        auto *menu = screen->findChild<QMenu *>(QStringLiteral("statusMenu"));
        QStringList labels;
        for (QAction *a : menu->actions())
            labels << a->text();
        QCOMPARE(labels, (QStringList{"New", "Contacted", "Follow-up", "Interested", "Admission Done", "Not Interested"}));
        // Each entry is found by the stored status word in its object name, not by its label.
        menu->findChild<QAction *>(QStringLiteral("status_contacted"))->trigger();
        QTRY_VERIFY(f.lastRequest("PUT", list + QStringLiteral("/6")));
        QCOMPARE(f.lastRequest("PUT", list + QStringLiteral("/6"))->json(), (Json{{"status", "contacted"}}));
        QTRY_COMPARE(snackBarText(), QStringLiteral("Failed: Enquiry is closed"));
        // The new status was not put on the card ahead of the reply: after the refusal it still
        // reads "New".
        QCOMPARE(screen->cards()->card(0).badge, QStringLiteral("New"));
    }

    // Without a follow-up date the key is sent as null; a chosen one at local midnight. The
    // picker opens on tomorrow and offers today to 90 days ahead.
    void recordEnquiry_data()
    {
        // "sent" is raw JSON text that is placed into the expected body as it is. That is why the
        // date carries its own quotes and null has none.
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sent");
        QTest::newRow("no follow-up") << "" << "Set follow-up date" << "null";
        QTest::newRow("follow-up chosen") << "2026-12-20" << "20 Dec 2026" << "\"2026-12-20T00:00:00.000\"";
    }
    void recordEnquiry()
    {
        QFETCH(QString, picked);
        QFETCH(QString, title);
        QFETCH(QString, sent);
        const QString list = QStringLiteral("/api/office/enquiries");
        f.backend->on("GET", list, CannedReply::json(listOf(Json::array())));
        f.backend->on("POST", list, CannedReply::json(Json{{"success", true}}, 201));
        auto *screen = f.openRegister(QStringLiteral("/office-enquiries"), &enquiryRegister);
        QVERIFY(screen);
        QVERIFY(openSheet());
        // Until a date is picked the line shows its prompt, which is also the title expected at
        // the end of the "no follow-up" row.
        QCOMPARE(lineTitle(QStringLiteral("followUpLine")), QStringLiteral("Set follow-up date"));
        if (!picked.isEmpty()) {
            click(f.find<QPushButton>(QStringLiteral("followUpLine")));
            QTRY_VERIFY(f.find<QCalendarWidget>(QStringLiteral("dialogCalendar")));
            auto *calendar = f.find<QCalendarWidget>(QStringLiteral("dialogCalendar"));
            // The picker suggests tomorrow even though no date has been set yet; cancelling it
            // below must not set that suggestion.
            QCOMPARE(calendar->selectedDate(), QDate(2026, 12, 18));
            QCOMPARE(calendar->minimumDate(), QDate(2026, 12, 17));
            // 90 days from 17 December: 14 left in December, 31 in January, 28 in February and 17
            // in March.
            QCOMPARE(calendar->maximumDate(), QDate(2027, 3, 17));
            click(f.find<QPushButton>(QStringLiteral("dialogCancel")));
            QTRY_VERIFY(!f.find<QCalendarWidget>(QStringLiteral("dialogCalendar")));
            Dialogs::preload(Dialogs::Answer::text(picked));
            click(f.find<QPushButton>(QStringLiteral("followUpLine")));
        }
        // Waits, because the picked date reaches the line after the click; in the row without a
        // pick it holds at once.
        QTRY_COMPARE(lineTitle(QStringLiteral("followUpLine")), title);
        typeInto(f.field(QStringLiteral("parentNameField")), QStringLiteral(" Rahul Mehta "));
        // The space inside the number is kept in the body: texts are trimmed at the ends and not
        // reformatted.
        typeInto(f.field(QStringLiteral("mobileField")), QStringLiteral("98440 33001"));
        click(f.find<QPushButton>(QStringLiteral("submitButton")));
        QTRY_VERIFY(f.lastRequest("POST", list));
        // The source "walk_in" and the status "new" are the sheet's defaults. The follow-up key
        // must be there even without a date, and comparing the text catches a missing key as well
        // as a changed order.
        QCOMPARE(QString::fromStdString(dumpJson(f.lastRequest("POST", list)->json())),
                 QStringLiteral(R"({"parent_name":"Rahul Mehta","student_name":"","mobile":"98440 33001","interested_class":"",)"
                                R"("source":"walk_in","notes":"","follow_up_date":%1,"status":"new"})")
                     .arg(sent));
    }
};

// With the widgets module in use, this main creates a QApplication, which the screens, dialogs and
// menus above need.
QTEST_MAIN(FrontOfficeRegistersTest)
#include "test_front_office_registers.moc"
