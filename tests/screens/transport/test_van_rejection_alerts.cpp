// The rejection alert in its two forms, the dialog and the staff view's card: the resend state
// over the alert's counters, the lines and call buttons, and the resend against the loopback
// backend (the body, the texts shown, closing and reloading, a refusal, a dialog closed before
// the reply, a second press of the card's button).
#include "screens/screen_fixture.h"
#include "screens/transport/van_test_support.h"

#include "screens/transport/van_management_view.h"
#include "screens/transport/staff_van_screen.h"
#include "services/school_api_service.h"
#include "support/environment.h"
#include "widgets/chip_label.h"
#include "support/navigation.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/van_alert_coordinator.h"
#include "widgets/van_rejection_alert_dialog.h"

#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>

using namespace qb;
using namespace qb::test;

namespace {

const QString kResend = QStringLiteral("/api/van/arrival/resend");

// The parse result is dereferenced without a check, so each table row passed here must hold
// well-formed JSON.
Json parsed(const char *text)
{
    return *parseJson(std::string_view(text));
}

// Runs one alerts request and sets *done when it has ended, whether it succeeded or threw, because
// callers only need to know that it is over. The token is taken by value so that it lives in the
// coroutine's frame across the wait; done must outlive the task.
QCoro::Task<> afterOneRequest(QString token, bool *done)
{
    SchoolApiService api(RequestFunnel::makeClient());
    try {
        co_await api.getVanAlerts(token);
    } catch (...) {
    }
    *done = true;
}

QString labelText(const QWidget *in, const QString &name)
{
    auto *label = in->findChild<QLabel *>(name);
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

class TestVanRejectionAlerts : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Counts the calls of the callback handed to the dialog. Qt Test runs all the tests on one
    // object, so init() sets it back to 0.
    int resent = 0;

    VanRejectionAlertDialog *openDialog(const Json &alert)
    {
        if (!f.navigator && !f.open(QStringLiteral("/home"), [] { return standIn(QStringLiteral("/home")); }))
            return nullptr;
        // Launched and not awaited: the test has to go on and press buttons while the dialog is
        // still open.
        launch(VanRejectionAlertDialog::show(f.auth.get(), alert, [this] { ++resent; }));
        VanRejectionAlertDialog *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = f.navigator->findChild<VanRejectionAlertDialog *>()) != nullptr; }, 5000))
            return nullptr;
        return dialog;
    }

    // The alerts reply is registered before the screen opens, because the first load already asks
    // for it. Opening signs in again as an office executive, a role that gets the staff view, and
    // so replaces the session made in init().
    StaffVanScreen *openStaffScreen(const Json &alerts)
    {
        f.backend->on("GET", kAlerts, CannedReply::json(envelope(alerts)));
        return openVanScreen<StaffVanScreen>(f, backendUser("office_executive"));
    }

private slots:
    void init()
    {
        setUpVanTest(f, false);
        // The dialog tests use this session directly, while the card tests sign in again through
        // openStaffScreen().
        f.auth = f.signedIn();
        resent = 0;
        f.backend->on("GET", kVans, CannedReply::json(envelope(Json::array())));
    }
    void cleanup()
    {
        tearDownVanTest(f);
    }

    // The counters decide the chip, both buttons' texts and whether they work.
    void resendState_data()
    {
        // The rows follow one rule. Remaining is the given number, or else 3 minus the count and
        // not below 0. Resending is allowed while remaining is above 0 and either the count is
        // below 3 or can_resend is true. With count 3, remaining 1 and true, the button works with
        // 1 left; without the true it does not.
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("dialogButton");
        QTest::addColumn<QString>("cardButton");
        QTest::addColumn<bool>("allowed");
        // Both forms use this same text once resending is off, while their texts for an open limit
        // differ: "left" in the dialog, "remaining" on the card.
        const QString max = QStringLiteral("Max Resend Limit (3/3) Reached");
        QTest::newRow("count 0, no remaining") << R"({"resend_count": 0})" << "Attempt 0/3"
                                               << "Resend Request to Parent (3 left)" << "Resend Request to Parent (3 remaining)" << true;
        QTest::newRow("nothing given") << R"({})" << "Attempt 0/3" << "Resend Request to Parent (3 left)"
                                       << "Resend Request to Parent (3 remaining)" << true;
        QTest::newRow("count 3, no remaining") << R"({"resend_count": 3})" << "Attempt 3/3" << max << max << false;
        // The given remaining number wins over the computed 3 - 3 = 0, and can_resend lifts the
        // block that a count of 3 brings.
        QTest::newRow("count 3, 1 remaining, true")
            << R"({"resend_count": 3, "remaining_resends": 1, "can_resend": true})" << "Attempt 3/3"
            << "Resend Request to Parent (1 left)" << "Resend Request to Parent (1 remaining)" << true;
        QTest::newRow("count 3, 1 remaining, missing") << R"({"resend_count": 3, "remaining_resends": 1})" << "Attempt 3/3" << max << max << false;
        QTest::newRow("count 3, 1 remaining, false")
            << R"({"resend_count": 3, "remaining_resends": 1, "can_resend": false})" << "Attempt 3/3" << max << max << false;
        // Only a JSON boolean lifts the block at count 3; the text "true" counts as not given.
        QTest::newRow("count 3, 1 remaining, text true")
            << R"({"resend_count": 3, "remaining_resends": 1, "can_resend": "true"})" << "Attempt 3/3" << max << max << false;
        // The reverse case: can_resend cannot open the button when the given remaining is 0, even
        // though a count of 1 would leave 2.
        QTest::newRow("remaining 0 with true") << R"({"resend_count": 1, "remaining_resends": 0, "can_resend": true})" << "Attempt 1/3"
                                               << max << max << false;
        // A count that cannot be read is taken as 0, so the full three resends are left.
        QTest::newRow("count not a number") << R"({"resend_count": "abc"})" << "Attempt 0/3" << "Resend Request to Parent (3 left)"
                                            << "Resend Request to Parent (3 remaining)" << true;
        QTest::newRow("counts as text") << R"({"resend_count": "2", "remaining_resends": "1"})" << "Attempt 2/3"
                                        << "Resend Request to Parent (1 left)" << "Resend Request to Parent (1 remaining)" << true;
        // 3 - 5 would be -2, which is held to 0, while the chip still shows the count as it came.
        QTest::newRow("count 5 held to 0 left") << R"({"resend_count": 5})" << "Attempt 5/3" << max << max << false;
    }
    void resendState()
    {
        QFETCH(QString, alert);
        QFETCH(QString, chip);
        QFETCH(QString, dialogButton);
        QFETCH(QString, cardButton);
        QFETCH(bool, allowed);
        Json record = parsed(alert.toUtf8().constData());
        // The rows carry only counters, so the id is added here. Even the "{}" row parses to an
        // object, which lets the key be set.
        record["confirmation_id"] = 7041;
        VanRejectionAlertDialog *dialog = openDialog(record);
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<ChipLabel *>(QStringLiteral("vanAlertChip"))->text(), chip);
        QCOMPARE(dialog->resendButton()->text(), dialogButton);
        QCOMPARE(dialog->resendButton()->isEnabled(), allowed);
        // The card gets the very same record as the dialog, so a difference in how the two read
        // the counters shows up within one row.
        VanAlertCard card(record);
        QCOMPARE(card.findChild<ChipLabel *>(QStringLiteral("alertCardChip"))->text(), chip);
        QCOMPARE(card.resendButton()->text(), cardButton);
        QCOMPARE(card.resendButton()->isEnabled(), allowed);
    }

    // The lines of both forms and which call buttons they offer.
    void content_data()
    {
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("student");
        QTest::addColumn<QString>("dialogVan");
        QTest::addColumn<QString>("cardVan");
        QTest::addColumn<QString>("when");          // the dialog's line; the card says "Rejected on"
        QTest::addColumn<QString>("note");
        QTest::addColumn<QStringList>("dialogCalls");
        QTest::addColumn<QStringList>("cardCalls");
        // Here the two forms differ on purpose: the dialog puts the driver's phone in its van line
        // and the card leaves it out, and the tooltips of the driver's call button are not the
        // same.
        QTest::newRow("everything")
            << R"({"student_name": "Aarav", "class_name": "Class 5 - A", "student_roll": "12", "parent_name": "Rajesh",
                  "parent_phone": "98765", "van_number": "PB 65", "route_name": "Sectors", "driver_name": "Gurpreet",
                  "driver_phone": "98140", "response_note": "Not home yet", "responded_at": "2026-12-19 08:10"})"
            << "Aarav (Class 5 - A)  •  Roll: 12" << "Plate: PB 65 (Sectors)\nDriver: Gurpreet (98140)"
            << "Van: PB 65 (Sectors)  •  Driver: Gurpreet" << "2026-12-19 08:10" << "Not home yet"
            << QStringList{"Call Parent", "Call Van / Driver"} << QStringList{"Call Parent", "Call Driver"};
        QTest::newRow("nothing but the id") << R"({})" << "Student" << "Plate: Van\nDriver: Driver" << "Van: Van  •  Driver: Driver"
                                            << "" << "" << QStringList{} << QStringList{};
        QTest::newRow("class without roll") << R"({"student_name": "Ira", "class_name": "LKG"})" << "Ira (LKG)"
                                            << "Plate: Van\nDriver: Driver" << "Van: Van  •  Driver: Driver" << "" << "" << QStringList{}
                                            << QStringList{};
        // Class and roll are added independently of each other, and the roll may come as a number
        // as well as text.
        QTest::newRow("roll without class") << R"({"student_name": "Ira", "student_roll": 4})" << "Ira  •  Roll: 4"
                                            << "Plate: Van\nDriver: Driver" << "Van: Van  •  Driver: Driver" << "" << "" << QStringList{}
                                            << QStringList{};
        QTest::newRow("phone of spaces: the card's button only") << R"({"parent_phone": "   "})" << "Student"
                                                                << "Plate: Van\nDriver: Driver" << "Van: Van  •  Driver: Driver" << ""
                                                                << "" << QStringList{} << QStringList{"Call Parent"};
    }
    void content()
    {
        QFETCH(QString, alert);
        QFETCH(QString, student);
        QFETCH(QString, dialogVan);
        QFETCH(QString, cardVan);
        QFETCH(QString, when);
        QFETCH(QString, note);
        QFETCH(QStringList, dialogCalls);
        QFETCH(QStringList, cardCalls);
        Json record = parsed(alert.toUtf8().constData());
        record["confirmation_id"] = 1;
        VanRejectionAlertDialog *dialog = openDialog(record);
        QVERIFY(dialog);
        QCOMPARE(labelText(dialog, QStringLiteral("vanAlertStudentValue")), student);
        QCOMPARE(labelText(dialog, QStringLiteral("vanAlertVanValue")), dialogVan);
        QCOMPARE(labelText(dialog, QStringLiteral("vanAlertWhen")), when.isEmpty() ? QStringLiteral("<none>") : QStringLiteral("Rejected at ") + when);
        QCOMPARE(labelText(dialog, QStringLiteral("vanAlertNoteValue")), note.isEmpty() ? QStringLiteral("<none>") : note);
        // In the dialog only tool buttons whose object name ends in "Call" are counted; on the
        // card below every tool button is, so one added there for another purpose would fail this
        // test. The order of the buttons is compared too.
        QStringList calls;
        for (QToolButton *button : dialog->findChildren<QToolButton *>())
            if (button->objectName().endsWith(QLatin1String("Call")))
                calls << button->toolTip();
        QCOMPARE(calls, dialogCalls);

        VanAlertCard card(record);
        QCOMPARE(labelText(&card, QStringLiteral("alertCardStudent")), QStringLiteral("Student: ") + student);
        QCOMPARE(labelText(&card, QStringLiteral("alertCardVan")), cardVan);
        QCOMPARE(labelText(&card, QStringLiteral("alertCardWhen")), when.isEmpty() ? QStringLiteral("<none>") : QStringLiteral("Rejected on ") + when);
        QCOMPARE(labelText(&card, QStringLiteral("alertCardNote")), note.isEmpty() ? QStringLiteral("<none>") : QStringLiteral("Note: ") + note);
        calls.clear();
        for (QToolButton *button : card.findChildren<QToolButton *>())
            calls << button->toolTip();
        QCOMPARE(calls, cardCalls);
    }

    // The dialog's resend: the body, the text shown, and closing with the callback.
    void dialogResend_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("toast");
        QTest::newRow("the backend's message") << R"({"message": "Sent again to Rajesh"})" << "Sent again to Rajesh";
        // The dialog's own text ends in a full stop, unlike the card's in cardResend_data(), so
        // the two cannot share one expected string.
        QTest::newRow("no message") << R"({})" << "Arrival request resent to parent.";
    }
    void dialogResend()
    {
        QFETCH(QString, reply);
        QFETCH(QString, toast);
        f.backend->on("POST", kResend, CannedReply::json(envelope(parsed(reply.toUtf8().constData()))));
        VanRejectionAlertDialog *dialog = openDialog(Json{{"confirmation_id", 7041}});
        QVERIFY(dialog);
        // A successful resend closes and destroys the dialog, which would leave the plain pointer
        // dangling. The QPointer turns null at that moment and is what the test waits on.
        QPointer<VanRejectionAlertDialog> guard(dialog);
        dialog->resendButton()->click();
        // Checked straight after the click, before the event loop runs again, so the reply cannot
        // have arrived yet and the busy state must have been set by the click itself.
        QVERIFY(dialog->resendButton()->isBusy());
        QVERIFY(!dialog->resendButton()->isEnabled());
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(f.requestsTo(kResend), 1);
        // The id goes out as text although the alert held the number 7041.
        QCOMPARE(f.lastTo(kResend)->json(), Json({{"confirmation_id", "7041"}}));
        QCOMPARE(currentToastText(), toast);
        QCOMPARE(resent, 1);
    }

    // A refusal shows its text and keeps the dialog open with its button on again.
    void dialogRefusalKeepsItOpen()
    {
        f.backend->on("POST", kResend, CannedReply::json(Json{{"success", false}, {"message", "Resend limit reached"}}, 422));
        VanRejectionAlertDialog *dialog = openDialog(Json{{"confirmation_id", 7041}});
        QVERIFY(dialog);
        // Created before the click so that the signal cannot be missed. The dialog stays open
        // after a refusal, so its closing cannot serve as the mark that the request has ended.
        QSignalSpy ended(dialog, &VanRejectionAlertDialog::resendEnded);
        dialog->resendButton()->click();
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(currentToastText(), QStringLiteral("Resend limit reached"));
        // Looks the dialog up afresh, so that if it had closed the test would stop here and not go
        // on to use a dead pointer below.
        QVERIFY(f.navigator->findChild<VanRejectionAlertDialog *>());
        QVERIFY(dialog->resendButton()->isEnabled());
        QCOMPARE(resent, 0);
    }

    // Closed before the reply: no toast, no callback.
    void dialogClosedBeforeTheReply()
    {
        CannedReply held = CannedReply::json(envelope(Json{{"message", "Sent"}}));
        // A held reply stays with the backend until releaseHeld(), which leaves time to close the
        // dialog while the request is in flight.
        held.held = true;
        f.backend->on("POST", kResend, held);
        VanRejectionAlertDialog *dialog = openDialog(Json{{"confirmation_id", 7041}});
        QVERIFY(dialog);
        dialog->resendButton()->click();
        // Closing must wait until the request has reached the backend; otherwise the test could
        // close the dialog before there is any reply to outlive it.
        QTRY_COMPARE(f.requestsTo(kResend), 1);
        QVERIFY(Overlay::handleOf(dialog).close());
        QTRY_VERIFY(!f.navigator->findChild<VanRejectionAlertDialog *>());
        // The 1 shows that the reply was still outstanding when the dialog went away.
        QCOMPARE(f.backend->releaseHeld(), 1);
        // A later request over the same connection pool ends after the held one's reply.
        bool barrier = false;
        launch(afterOneRequest(f.auth->accessToken().value_or(QString()), &barrier));
        // Something that must not happen cannot be waited for. Without this barrier the two checks
        // below could pass simply because the late reply had not been handled yet.
        QTRY_VERIFY(barrier);
        QCOMPARE(currentToastText(), QString());
        QCOMPARE(resent, 0);
    }

    // The card's resend: one request however often it is pressed, its text, and a reload.
    void cardResend_data()
    {
        // These replies are whole bodies, not just the data part as in dialogResend_data(),
        // because the refused row has a different shape and its own status.
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("the backend's message") << R"({"success": true, "data": {"message": "Sent again"}})" << 200 << "Sent again" << true;
        QTest::newRow("no message") << R"({"success": true, "data": {}})" << 200 << "Arrival request resent to parent" << true;
        QTest::newRow("refused") << R"({"success": false, "message": "Resend limit reached"})" << 422 << "Resend limit reached" << false;
    }
    void cardResend()
    {
        QFETCH(QString, reply);
        QFETCH(int, status);
        QFETCH(QString, toast);
        QFETCH(bool, reloads);
        CannedReply answer = CannedReply::json(parsed(reply.toUtf8().constData()), status);
        // Held so that the second press falls while the first request is still running.
        answer.held = true;
        f.backend->on("POST", kResend, answer);
        // The alert has no counters, which counts as 0 of 3 used, so the card's button starts
        // enabled.
        StaffVanScreen *screen = openStaffScreen(Json::array({Json{{"confirmation_id", 9}, {"student_name", "Ira"}}}));
        QVERIFY(screen);
        QTRY_COMPARE(screen->manageView()->alertCards().size(), 1);
        BusyButton *button = screen->manageView()->alertCards().constFirst()->resendButton();
        // Taken after the first load, so that a reload shows as exactly one more request for the
        // vans.
        const int loads = f.requestsTo(kVans);
        QSignalSpy ended(screen, &VanScreen::actionEnded);
        button->click();
        QTRY_COMPARE(f.requestsTo(kResend), 1);
        QVERIFY(!button->isEnabled());
        // click() does nothing on a disabled button, so this press must not lead to a second
        // request. The count is checked again once the action has ended, when a late one would
        // have shown.
        button->click();
        // Fetched through the view again, so the check applies to the card on show now and not
        // just to the pointer kept from before.
        QVERIFY(!screen->manageView()->alertCards().constFirst()->resendButton()->isEnabled());
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(f.requestsTo(kResend), 1);
        QCOMPARE(f.lastTo(kResend)->json(), Json({{"confirmation_id", "9"}}));
        QCOMPARE(currentToastText(), toast);
        if (reloads)
            QTRY_COMPARE(f.requestsTo(kVans), loads + 1);
        else {
            // Lets outstanding work finish first; an unchanged count read at once would not prove
            // that no reload follows.
            QVERIFY(f.backend->settle());
            QCOMPARE(f.requestsTo(kVans), loads);
        }
    }
};

QB_TEST_MAIN(TestVanRejectionAlerts)
#include "test_van_rejection_alerts.moc"
