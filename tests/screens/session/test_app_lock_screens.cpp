/*
 * Drives the PIN setup screen, the lock screen with its biometric prompt and the PIN reset dialog
 * through their widgets, with a canned backend and a fake platform behind them, and checks what is
 * shown, sent and left on the page stack. A test first sets the fake device, preference and secure
 * storage values, then calls openSetup or openLock, and then registers the reply for the action it
 * tries. Both openers end by clearing the recorded requests, so later counts cover the test's own
 * actions. The fixture f holds the session, backend and navigator that the helpers and tests
 * share, and it is set up and torn down around each data row.
 */
#include "screens/screen_fixture.h"

#include "widgets/app_feedback.h"
#include "core/async.h"
#include "core/overlay.h"
#include "screens/session/app_lock_screens.h"
#include "support/environment.h"
#include "support/settle.h"
#include "support/window_keys.h"
#include "widgets/form_fields.h"

#include <QCheckBox>
#include <QPushButton>

#include <qcoro/qcorosignal.h>

using namespace qb;
using namespace qb::test;

namespace {

const QString kSetupPath = QStringLiteral("/api/auth/app-lock/setup");
const QString kUnlockPath = QStringLiteral("/api/auth/app-lock/unlock-pin");
const QString kResetPath = QStringLiteral("/api/auth/app-lock/reset-pin");

// A null request gives a marker text, so a comparison with the expected JSON fails readably
// instead of dereferencing null. Bodies are compared as text, so the order of the members counts
// as well as their values.
QString bodyOf(const RecordedRequest *request)
{
    return request ? QString::fromStdString(dumpJson(request->json())) : QStringLiteral("<not sent>");
}

// Every text of the floating snack bar shown now, joined by "|".
QString snackBarLines()
{
    // With no bar on screen the result is an empty string, so a caller can poll until the bar
    // turns up.
    QWidget *bar = FloatingSnackBar::current();
    if (!bar)
        return {};
    QStringList texts;
    for (QLabel *label : bar->findChildren<QLabel *>()) {
        // Empty labels are skipped, so a bar with one message gives just that message, without a
        // stray "|" at either end.
        if (!label->text().isEmpty())
            texts << label->text();
    }
    return texts.join(QLatin1Char('|'));
}

// A biometric prompt that stays open until the test answers it.
class HeldPrompt : public QObject
{
    Q_OBJECT
signals:
    void answered();
};

// Stands in for the platform's biometric service and suspends each authenticate call until
// HeldPrompt::answered is emitted. The two counters mark both sides of the wait: asked without
// answered means that the prompt is still open.
class HeldBiometric : public FakeBiometric
{
public:
    // Support is switched on here, so a screen that checks the device finds biometrics available.
    // The prompt is borrowed and has to live as long as a call may wait on it.
    explicit HeldBiometric(HeldPrompt *prompt) : m_prompt(prompt)
    {
        supported = true;
        canCheck = true;
    }
    int asked = 0;
    int answered = 0;
    QCoro::Task<bool> authenticate(const QString &reason) override
    {
        reasons << reason;
        ++asked;
        // The coroutine stops here and control goes back to the event loop, which lets a test
        // close the screen in the meantime. What follows runs only after the signal, and the
        // verification then passes.
        co_await qCoro(m_prompt, &HeldPrompt::answered);
        ++answered;
        co_return true;
    }

private:
    HeldPrompt *m_prompt;
};

} // namespace

// The private helpers open a page and operate it, and the slots hold the cases. A slot whose name
// ends in _data fills the table for the slot of the same name without that ending, which runs once
// for each row.
class AppLockScreensTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;

    // A missing or hidden box counts as no error, so text left in a hidden box is not taken for a
    // message. Callers mostly poll this with QTRY_COMPARE, because the message may come after a
    // reply.
    QString errorShown() const
    {
        auto *box = f.find<ErrorBox>(QStringLiteral("errorBox"));
        return box && box->isVisible() ? box->text() : QString();
    }

    // A session whose backend asks for a PIN to be created, on the setup page.
    void openSetup()
    {
        // The stored session, the status and the profile are prepared before restored() is called,
        // because the state checked below comes out of that call.
        f.storeSession(backendUser(), f.token(QStringLiteral("access")), f.token(QStringLiteral("refresh"), 86400));
        // The first flag says that a PIN is configured and the second that one has to be created,
        // so this pair leads to the setup page.
        f.onStatus(false, true);
        f.onProfile(backendUser());
        f.auth = f.restored();
        QVERIFY(f.auth->appLockSetupRequired());
        // The factory dereferences f.auth when the page is built, so the session has to be
        // assigned before the page is opened.
        QVERIFY(f.open(QStringLiteral("/app-lock-setup"), [this] { return new AppLockSetupScreen(*f.auth); }));
        // Drops the requests made while restoring and opening. Without this a check of the total
        // count, as in closedDuringTheBiometricPrompt, would include them.
        f.backend->clearRequests();
    }
    // A locked session with a configured PIN, on the lock page.
    void openLock(bool backendAllowsBiometric = false)
    {
        f.storeSession(backendUser(), f.token(QStringLiteral("access")), f.token(QStringLiteral("refresh"), 86400));
        // A PIN is configured and none has to be created. The third flag is the backend's
        // permission for biometric unlock, one of the three conditions for offering that button.
        f.onStatus(true, false, backendAllowsBiometric);
        f.onProfile(backendUser());
        f.auth = f.restored();
        QVERIFY(f.auth->isAppLocked());
        QVERIFY(f.open(QStringLiteral("/app-lock"), [this] { return new AppLockScreen(*f.auth); }));
        f.backend->clearRequests();
    }
    // Types both values and clicks without waiting for an outcome; the callers poll for the error
    // or the next page.
    void setupWith(const QString &pin, const QString &confirmation)
    {
        typeInto(f.field(QStringLiteral("createPinField")), pin);
        typeInto(f.field(QStringLiteral("confirmPinField")), confirmation);
        click(f.find(QStringLiteral("saveAndContinueButton")));
    }
    void unlockWith(const QString &pin)
    {
        typeInto(f.field(QStringLiteral("pinField")), pin);
        click(f.find(QStringLiteral("unlockButton")));
    }
    // After a refusal the keyboard is in field: a Backspace and a digit typed through the
    // window change its end (a PIN field may be full, so the last character goes first).
    void retypedLandsIn(QLineEdit *field)
    {
        QVERIFY(field);
        // The focus may move only after the error is shown, so it is waited for and not read once.
        QTRY_VERIFY(field->hasFocus());
        // With a selection, Backspace would remove all the selected text and not just the last
        // character, and the comparison below would not hold.
        QVERIFY(!field->hasSelectedText());
        const QString before = field->text();
        pressInWindow(field, Qt::Key_Backspace);
        typeInWindow(field, QStringLiteral("9"));
        // For example "12a4" becomes "12a" and then "12a9", and a full "654321" ends as "654329".
        // An empty field has nothing to chop, so the result is just "9".
        QCOMPARE(field->text(), before.chopped(before.isEmpty() ? 0 : 1) + QStringLiteral("9"));
    }
    ModalHandle openResetDialog()
    {
        click(f.find(QStringLiteral("resetPinButton")));
        // If no modal opens within the wait, a default handle is returned, so callers that depend
        // on the dialog check isOpen() first.
        if (!QTest::qWaitFor([this] { return f.navigator->overlay()->hasModal(); }))
            return {};
        // The last modal in the overlay is the newest one, which is the dialog that the click has
        // just opened.
        return f.navigator->overlay()->modals().constLast();
    }
    QString resetProblems() const
    {
        QStringList shown;
        // Each field keeps its place even without an error, so the position tells which field is
        // at fault: "|Enter 4–6 digits|" is a problem with the new PIN alone, and "||PINs do not
        // match" one with the confirmation.
        for (const char *name : {"resetPasswordFieldError", "resetNewPinFieldError", "resetConfirmPinFieldError"}) {
            auto *label = f.find<QLabel>(QString::fromLatin1(name));
            shown << (label && label->isVisible() ? label->text() : QString());
        }
        return shown.join(QLatin1Char('|'));
    }

private slots:
    void init()
    {
        f.setUp();
        // Set before every row, so the time a snack bar stays up does not depend on an earlier
        // test, and snackBarLines() can still read it while polling.
        AppFeedback::setToastDuration(4000);
    }
    void cleanup() { f.tearDown(); }

    // ---- setup ---------------------------------------------------------------------------------

    void setupChecksBeforeSending_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("atFault"); // the field that takes the keyboard
        const QString digits = QStringLiteral("App PIN must contain 4 to 6 digits.");
        const QString pinField = QStringLiteral("createPinField");
        QTest::newRow("four characters with a letter") << "12a4" << "12a4" << digits << pinField;
        // The confirmation equals the PIN here, so the length is the only thing wrong.
        QTest::newRow("three digits") << "123" << "123" << digits << pinField;
        QTest::newRow("empty") << "" << "" << digits << pinField;
        // These are four digits by their Unicode category, so neither the length nor a general
        // digit test would refuse them. The row fixes that only 0 to 9 count.
        QTest::newRow("digits from another script") << "१२३४" << "१२३४" << digits << pinField;
        // Both values are valid PINs by themselves, so the mismatch is reported and the keyboard
        // goes to the confirmation, not to the first field.
        QTest::newRow("six digits, other confirmation") << "123456" << "654321" << "PIN and confirmation do not match."
                                                        << "confirmPinField";
    }
    void setupChecksBeforeSending()
    {
        QFETCH(QString, pin);
        QFETCH(QString, confirmation);
        QFETCH(QString, shown);
        QFETCH(QString, atFault);
        openSetup();
        // QVERIFY in a helper returns from that helper only, so the caller has to stop by itself
        // or it would go on with a page that did not open. The other tests do the same after their
        // opener.
        if (QTest::currentTestFailed())
            return;
        setupWith(pin, confirmation);
        QTRY_COMPARE(errorShown(), shown);
        // Lets pending traffic finish before the count, since a request sent late would otherwise
        // be missed and zero would prove nothing.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(kSetupPath), 0);
        retypedLandsIn(f.field(atFault));
    }

    // " 1234 " has exactly six characters, so it fits the field's limit whole and the spaces are
    // removed on sending, not by the field.
    void setupSendsTheTrimmedPin()
    {
        openSetup();
        if (QTest::currentTestFailed())
            return;
        f.backend->on("POST", kSetupPath, CannedReply::json(envelope(Json::object())));
        setupWith(QStringLiteral(" 1234 "), QStringLiteral(" 1234 "));
        // The list has to hold the home page alone, so the setup page is gone and not merely
        // covered.
        QTRY_COMPARE(f.pages(), QStringList{QStringLiteral("/home")});
        // The switch was not touched, so the body says false for biometrics. Both PIN values have
        // lost their spaces.
        QCOMPARE(bodyOf(f.lastTo(kSetupPath)),
                 QStringLiteral(R"({"device_id":"device-123","pin":"1234","pin_confirmation":"1234","biometric_enabled":false})"));
        QVERIFY(!f.auth->isAppLocked());
        QVERIFY(!f.auth->appLockSetupRequired());
    }

    // Typing "12345678" leaves "123456": the surplus characters are dropped while typing, so a PIN
    // that is too long cannot reach the checks.
    void setupPinFieldTakesSixCharacters()
    {
        openSetup();
        if (QTest::currentTestFailed())
            return;
        QLineEdit *pin = f.field(QStringLiteral("createPinField"));
        typeInto(pin, QStringLiteral("12345678"));
        QCOMPARE(pin->text(), QStringLiteral("123456"));
        QCOMPARE(pin->echoMode(), QLineEdit::Password);
    }

    void setupShowsTheBackendsRefusal()
    {
        openSetup();
        if (QTest::currentTestFailed())
            return;
        // "1111" passes the screen's own check of 4 to 6 digits, so the refusal can come only from
        // this reply, and the text shown is the message in its body.
        f.backend->on("POST", kSetupPath, CannedReply::json(jsonOf(R"({"message":"PIN is too simple"})"), 422));
        setupWith(QStringLiteral("1111"), QStringLiteral("1111"));
        QTRY_COMPARE(errorShown(), QStringLiteral("PIN is too simple"));
        QCOMPARE(f.pages(), QStringList{QStringLiteral("/app-lock-setup")});
        // After a refusal the typed PIN stays and the button works again, so the user can correct
        // it and retry.
        QCOMPARE(f.field(QStringLiteral("createPinField"))->text(), QStringLiteral("1111"));
        QVERIFY(f.find(QStringLiteral("saveAndContinueButton"))->isEnabled());
    }

    void setupWithBiometric_data()
    {
        QTest::addColumn<bool>("verified");
        QTest::newRow("verification refused") << false;
        QTest::newRow("verification passed") << true;
    }
    void setupWithBiometric()
    {
        QFETCH(bool, verified);
        // Has to be set before the page is opened, because the screen checks the device by itself
        // and shows the switch only if biometrics are usable.
        fake.biometric->supported = true;
        fake.biometric->canCheck = true;
        fake.biometric->answer = verified;
        openSetup();
        if (QTest::currentTestFailed())
            return;
        f.backend->on("POST", kSetupPath, CannedReply::json(envelope(Json::object())));
        // The device check finishes after the page has opened, so the row is hidden at first and
        // has to be waited for before the click.
        QTRY_VERIFY(f.find(QStringLiteral("biometricRow"))->isVisible());
        click(f.find<QCheckBox>(QStringLiteral("biometricSwitch")));
        QVERIFY(f.find<QCheckBox>(QStringLiteral("biometricSwitch"))->isChecked());
        setupWith(QStringLiteral("2468"), QStringLiteral("2468"));
        // A refused verification stops the whole setup: nothing is sent, not even a PIN with
        // biometrics off.
        if (!verified) {
            QTRY_COMPARE(errorShown(), QStringLiteral("Biometric verification was cancelled."));
            QVERIFY(f.backend->settle());
            QCOMPARE(f.requestsTo(kSetupPath), 0);
        } else {
            QTRY_COMPARE(f.pages(), QStringList{QStringLiteral("/home")});
            // Only the end of the body is compared, because the other members are covered by
            // setupSendsTheTrimmedPin.
            QVERIFY(bodyOf(f.lastTo(kSetupPath)).endsWith(QStringLiteral(R"("biometric_enabled":true})")));
        }
        // Holds for both rows: saving asks exactly once, whatever the answer.
        QCOMPARE(fake.biometric->reasons, QStringList{QStringLiteral("Confirm your identity to enable biometric unlock")});
    }

    void setupHidesBiometricWithoutSupport()
    {
        openSetup();
        if (QTest::currentTestFailed())
            return;
        // Without this the row might be hidden only because the check was still pending, and the
        // test would pass for the wrong reason.
        QVERIFY(test::drainEvents()); // the check of the device has run
        QVERIFY(!f.find(QStringLiteral("biometricRow"))->isVisible());
    }

    // ---- lock ----------------------------------------------------------------------------------

    void lockChecksOnlyTheLength_data()
    {
        // Unlike setup, the lock page looks at the trimmed length alone and leaves the content to
        // the backend. "  123 " has six characters but three after trimming, so it is stopped,
        // while "12a4" is sent although it has a letter.
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("sent");
        QTest::newRow("three digits") << "123" << false;
        QTest::newRow("spaces around three digits") << "  123 " << false;
        QTest::newRow("four characters with a letter") << "12a4" << true;
        QTest::newRow("six digits") << "135790" << true;
    }
    void lockChecksOnlyTheLength()
    {
        QFETCH(QString, pin);
        QFETCH(bool, sent);
        openLock();
        if (QTest::currentTestFailed())
            return;
        // Registered for every row, but used only where the PIN is long enough. The two error
        // texts differ, so the one shown tells who refused.
        f.backend->on("POST", kUnlockPath, CannedReply::json(jsonOf(R"({"message":"Incorrect App PIN"})"), 422));
        unlockWith(pin);
        // The en dash is part of the text.
        QTRY_COMPARE(errorShown(), sent ? QStringLiteral("Incorrect App PIN") : QStringLiteral("Enter your 4\u20136 digit App PIN."));
        QCOMPARE(f.requestsTo(kUnlockPath), sent ? 1 : 0);
        // The body carries the PIN without its outer spaces, while the field itself keeps the text
        // as typed.
        if (sent)
            QCOMPARE(bodyOf(f.lastTo(kUnlockPath)), QStringLiteral(R"({"device_id":"device-123","pin":"%1"})").arg(pin.trimmed()));
        // The typed PIN stays, and the app stays locked.
        QCOMPARE(f.field(QStringLiteral("pinField"))->text(), pin);
        QVERIFY(f.auth->isAppLocked());
        QCOMPARE(f.pages(), QStringList{QStringLiteral("/app-lock")});
        // Refused here or by the backend, the PIN field has the keyboard for the next try.
        retypedLandsIn(f.field(QStringLiteral("pinField")));
    }

    void lockUnlocksWithEnter()
    {
        openLock();
        if (QTest::currentTestFailed())
            return;
        CannedReply slow = CannedReply::json(envelope(Json::object()));
        // Keeps the reply back long enough to look at the page while the unlock is under way.
        slow.delayMs = 300;
        f.backend->on("POST", kUnlockPath, slow);
        typeInto(f.field(QStringLiteral("pinField")), QStringLiteral("2468"));
        pressEnter(f.field(QStringLiteral("pinField")));
        // Checked without waiting: the buttons have to be disabled by the time the key press
        // returns, or a quick second press could get through.
        QVERIFY(!f.find(QStringLiteral("unlockButton"))->isEnabled());
        QVERIFY(!f.find(QStringLiteral("resetPinButton"))->isEnabled());
        // A second Enter during the request has to be ignored. The count of one below proves it.
        pressEnter(f.field(QStringLiteral("pinField")));
        QTRY_COMPARE(f.pages(), QStringList{QStringLiteral("/home")});
        QCOMPARE(f.requestsTo(kUnlockPath), 1);
        QVERIFY(!f.auth->isAppLocked());
    }

    void biometricButtonOnlyWhereAllowed_data()
    {
        QTest::addColumn<bool>("deviceSupport");
        QTest::addColumn<bool>("enabledHere");
        QTest::addColumn<bool>("backendAllows");
        QTest::addColumn<bool>("offered");
        // The button needs all three conditions together. Each of the other rows turns off exactly
        // one of them, so a condition that is no longer checked makes its own row fail.
        QTest::newRow("all three") << true << true << true << true;
        QTest::newRow("never enabled on this device") << true << false << true << false;
        QTest::newRow("backend does not allow it") << true << true << false << false;
        QTest::newRow("no device support") << false << true << true << false;
    }
    void biometricButtonOnlyWhereAllowed()
    {
        QFETCH(bool, deviceSupport);
        QFETCH(bool, enabledHere);
        QFETCH(bool, backendAllows);
        QFETCH(bool, offered);
        fake.biometric->supported = deviceSupport;
        fake.biometric->canCheck = deviceSupport;
        // A failed verification keeps the app on the lock page, so that the automatic prompt can
        // be observed and the button tried afterwards.
        fake.biometric->answer = false;
        fake.preferences->values.insert(QStringLiteral("biometric_enabled"), enabledHere);
        openLock(backendAllows);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(test::drainEvents()); // the check of the device and the automatic prompt have run
        QCOMPARE(f.find(QStringLiteral("biometricUnlockButton"))->isVisible(), offered);
        // The automatic prompt runs once, only where the button is offered; it failed here.
        QCOMPARE(fake.biometric->reasons.size(), offered ? 1 : 0);
        if (!offered)
            return;
        QTRY_COMPARE(errorShown(), QStringLiteral("Biometric verification failed."));
        QCOMPARE(fake.biometric->reasons.first(), QStringLiteral("Authenticate to access Quillbury"));
        click(f.find(QStringLiteral("biometricUnlockButton")));
        QTRY_COMPARE(fake.biometric->reasons.size(), 2);
        // Reaching two prompts is not enough, so the remaining events are run and the count is
        // read again to catch a third one.
        QVERIFY(test::drainEvents());
        QCOMPARE(fake.biometric->reasons.size(), 2);
    }

    // Passing the verification does not unlock by itself. With nothing saved under kBioKey the app
    // stays locked, and the PIN button remains usable as the way in.
    void biometricUnlockWithoutSavedToken()
    {
        fake.biometric->supported = true;
        fake.biometric->canCheck = true;
        fake.biometric->answer = true;
        fake.preferences->values.insert(QStringLiteral("biometric_enabled"), true);
        openLock(true);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(errorShown(), QStringLiteral("Biometric session is missing. Use your App PIN."));
        QVERIFY(f.auth->isAppLocked());
        QVERIFY(f.find(QStringLiteral("unlockButton"))->isEnabled());
    }

    void biometricUnlockWithSavedToken()
    {
        fake.biometric->supported = true;
        fake.biometric->canCheck = true;
        fake.biometric->answer = true;
        fake.preferences->values.insert(QStringLiteral("biometric_enabled"), true);
        // This saved token is the only difference from the setup of
        // biometricUnlockWithoutSavedToken, and it turns the error into an unlock.
        f.secure->values.insert(kBioKey, f.token(QStringLiteral("bio")));
        openLock(true);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(f.pages(), QStringList{QStringLiteral("/home")});
        QVERIFY(!f.auth->isAppLocked());
    }

    // A screen closed while the biometric prompt is open touches nothing of itself when the
    // prompt answers, and asks the session holder for nothing.
    void closedDuringTheBiometricPrompt_data()
    {
        QTest::addColumn<bool>("lockScreen");
        QTest::newRow("PIN setup") << false;
        QTest::newRow("unlock") << true;
    }
    void closedDuringTheBiometricPrompt()
    {
        QFETCH(bool, lockScreen);
        HeldPrompt prompt;
        auto held = std::make_unique<HeldBiometric>(&prompt);
        // Taken before the move, because held is empty afterwards. The counters are read through
        // this pointer while the platform owns the object.
        HeldBiometric *biometric = held.get();
        // Replaces the fixture's biometric fake before a page is opened, so the screen gets the
        // prompt that stays open.
        platform::registerLocalAuth(std::move(held));
        fake.preferences->values.insert(QStringLiteral("biometric_enabled"), true);
        f.secure->values.insert(kBioKey, f.token(QStringLiteral("bio")));
        if (lockScreen) {
            openLock(true); // the prompt opens by itself
        } else {
            openSetup();
            if (QTest::currentTestFailed())
                return;
            QTRY_VERIFY(f.find(QStringLiteral("biometricRow"))->isVisible());
            click(f.find<QCheckBox>(QStringLiteral("biometricSwitch")));
            setupWith(QStringLiteral("2468"), QStringLiteral("2468"));
        }
        // From here on the prompt is known to be open and its coroutine suspended, which is the
        // moment at which the screen has to go.
        QTRY_COMPARE(biometric->asked, 1);
        // QPointer turns null when the widget is destroyed, so the wait below proves that the
        // screen was deleted and not only hidden.
        QPointer<QWidget> screen = f.navigator->currentPage();
        // The predicate accepts no entry, so every page beneath the login page is removed, the one
        // under test included.
        launch(f.navigator->pushAndRemoveUntil(QStringLiteral("/login"), [](const RouteEntry &) { return false; }));
        QTRY_VERIFY(!screen);

        // Read just before the answer, so that a difference afterwards can come only from the code
        // that the answer resumes.
        const int failures = detachedFailureCount();
        emit prompt.answered();
        QTRY_COMPARE(biometric->answered, 1);
        QCOMPARE(detachedFailureCount(), failures);
        QCOMPARE(f.pages(), QStringList{QStringLiteral("/login")});
        QVERIFY(f.backend->settle());
        // The total is checked and not a single path, since the closed screen should cause no
        // request of any kind.
        QCOMPARE(f.backend->count(), 0);
        // The state has to be the one the opener left: a passed verification neither unlocks the
        // app nor completes the setup once its screen is gone. The casts make a failure print
        // numbers.
        QCOMPARE(int(f.auth->state()), int(lockScreen ? SessionState::locked : SessionState::needsAppPin));
    }

    // ---- reset dialog --------------------------------------------------------------------------

    void resetDialogChecksItsFields_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("shown");
        // The texts stand in the order password, new PIN, confirmation, as resetProblems() joins
        // them. Two empty PINs are equal, so the third place stays empty.
        QTest::newRow("all empty") << "" << "" << "" << "Enter account password|Enter 4\u20136 digits|";
        QTest::newRow("PIN with a letter") << "secret" << "12a4" << "12a4" << "|Enter 4\u20136 digits|";
        // The dialog does not trim the PIN: "1234 " is refused here, while the setup page accepts
        // a PIN with spaces around it.
        QTest::newRow("PIN with a space") << "secret" << "1234 " << "1234 " << "|Enter 4\u20136 digits|";
        QTest::newRow("three digits") << "secret" << "123" << "123" << "|Enter 4\u20136 digits|";
        // The PIN itself is valid, so the fault is put on the confirmation alone.
        QTest::newRow("confirmation differs") << "secret" << "1234" << "1243" << "||PINs do not match";
        QTest::newRow("only the password missing") << "" << "1234" << "1234" << "Enter account password||";
    }
    void resetDialogChecksItsFields()
    {
        QFETCH(QString, password);
        QFETCH(QString, pin);
        QFETCH(QString, confirmation);
        QFETCH(QString, shown);
        openLock();
        if (QTest::currentTestFailed())
            return;
        const ModalHandle dialog = openResetDialog();
        QVERIFY(dialog.isOpen());
        typeInto(f.field(QStringLiteral("resetPasswordField")), password);
        typeInto(f.field(QStringLiteral("resetNewPinField")), pin);
        typeInto(f.field(QStringLiteral("resetConfirmPinField")), confirmation);
        click(f.find(QStringLiteral("resetConfirmButton")));
        // Compared at once, without polling: the checks have to be done by the time the click
        // returns.
        QCOMPARE(resetProblems(), shown);
        QVERIFY(f.backend->settle());
        QVERIFY(dialog.isOpen());
        QCOMPARE(f.requestsTo(kResetPath), 0);
    }

    void resetFailureKeepsTheDialogOpen()
    {
        openLock();
        if (QTest::currentTestFailed())
            return;
        f.backend->on("POST", kResetPath, CannedReply::json(jsonOf(R"({"message":"Account password is incorrect"})"), 422));
        const ModalHandle dialog = openResetDialog();
        typeInto(f.field(QStringLiteral("resetPasswordField")), QStringLiteral(" wrong "));
        typeInto(f.field(QStringLiteral("resetNewPinField")), QStringLiteral("5678"));
        typeInto(f.field(QStringLiteral("resetConfirmPinField")), QStringLiteral("5678"));
        click(f.find(QStringLiteral("resetConfirmButton")));
        // A refusal by the backend appears in the snack bar, while the dialog's own checks appear
        // in the labels under its fields.
        QTRY_COMPARE(snackBarLines(), QStringLiteral("Account password is incorrect"));
        QVERIFY(dialog.isOpen());
        QCOMPARE(f.field(QStringLiteral("resetPasswordField"))->text(), QStringLiteral(" wrong "));
        QVERIFY(f.find(QStringLiteral("resetConfirmButton"))->isEnabled());
        // The dialog is locked while a reset runs, so this checks that a failure releases it again
        // and the user can still leave.
        QVERIFY(dialog.isDismissible());
        // The password goes exactly as typed; the PIN is sent as its own confirmation.
        QCOMPARE(bodyOf(f.lastTo(kResetPath)),
                 QStringLiteral(R"({"device_id":"device-123","account_password":" wrong ","pin":"5678","pin_confirmation":"5678"})"));
        QVERIFY(f.auth->isAppLocked());
    }

    void resetSuccessOpensHome()
    {
        openLock();
        if (QTest::currentTestFailed())
            return;
        CannedReply slow = CannedReply::json(envelope(Json::object()));
        // The delay leaves time to try Esc and Enter while the reset is still running.
        slow.delayMs = 300;
        f.backend->on("POST", kResetPath, slow);
        const ModalHandle dialog = openResetDialog();
        typeInto(f.field(QStringLiteral("resetPasswordField")), QStringLiteral("secret"));
        typeInto(f.field(QStringLiteral("resetNewPinField")), QStringLiteral("5678"));
        typeInto(f.field(QStringLiteral("resetConfirmPinField")), QStringLiteral("5678"));
        click(f.find(QStringLiteral("resetConfirmButton")));
        // While the reset runs the dialog cannot be dismissed and sends nothing more.
        QVERIFY(!dialog.isDismissible());
        // Esc would normally close the dialog and Enter might confirm it again. Both have to do
        // nothing now, which the open dialog and the single request show.
        QTest::keyClick(f.field(QStringLiteral("resetConfirmPinField")), Qt::Key_Escape);
        pressEnter(f.field(QStringLiteral("resetConfirmPinField")));
        QVERIFY(dialog.isOpen());
        QTRY_VERIFY(!dialog.isOpen());
        QTRY_COMPARE(f.pages(), QStringList{QStringLiteral("/home")});
        QCOMPARE(f.requestsTo(kResetPath), 1);
        QVERIFY(!f.auth->isAppLocked());
    }

    void resetCancelledLeavesTheLock_data()
    {
        QTest::addColumn<bool>("byScrim");
        QTest::newRow("Cancel") << false;
        QTest::newRow("click outside") << true;
    }
    void resetCancelledLeavesTheLock()
    {
        QFETCH(bool, byScrim);
        openLock();
        if (QTest::currentTestFailed())
            return;
        const ModalHandle dialog = openResetDialog();
        typeInto(f.field(QStringLiteral("resetPasswordField")), QStringLiteral("secret"));
        if (byScrim) {
            // The widget of this name is the area around the dialog's panel, so a click 5 pixels
            // from its top left corner lands outside the panel.
            QWidget *scrim = f.navigator->findChild<QWidget *>(QStringLiteral("resetPinDialog"));
            QVERIFY(scrim);
            QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(5, 5));
        } else {
            click(f.find(QStringLiteral("resetCancelButton")));
        }
        QTRY_VERIFY(!dialog.isOpen());
        // Gives a request started by closing the dialog the time to arrive before the count of
        // zero is taken.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.pages(), QStringList{QStringLiteral("/app-lock")});
        QVERIFY(f.auth->isAppLocked());
        QCOMPARE(f.requestsTo(kResetPath), 0);
    }

private:
    // A short name for the platform fakes inside f. It is declared after f because members are
    // initialised in the order of declaration.
    FakePlatform &fake = f.fake;
};

// The moc file is included after this line because the classes with Q_OBJECT are defined in this
// source file and not in a header.
QB_TEST_MAIN(AppLockScreensTest)
#include "test_app_lock_screens.moc"
