/*
 * Exercises the page on which a user with a temporary password has to choose a new one, from its
 * local checks to the page that follows. openChange signs in a teacher whose password must change
 * and opens the page alone; a test then registers the backend's reply and the PIN status, and
 * calls submit or operates the widgets directly. After a successful change the user in the reply
 * decides whether the page may be left, and the status decides where to. The recorded requests are
 * cleared on opening, so each count covers what the test itself caused.
 */
#include "screens/screen_fixture.h"

#include "core/async.h"
#include "screens/session/change_password_screen.h"
#include "services/api_config.h"
#include "support/environment.h"
#include "support/window_keys.h"
#include "widgets/form_fields.h"

#include <QToolButton>

using namespace qb;
using namespace qb::test;

namespace {

const QString kChangePath = QStringLiteral("/api/auth/change-password");

// Builds the reply to a successful change, with the user under "user" inside the usual envelope.
// Passing true gives a reply that succeeds and yet still demands a new password.
Json changedUser(bool stillMustChange = false)
{
    Json data = Json::object();
    data["user"] = backendUser("teacher", stillMustChange);
    return envelope(data);
}

} // namespace

// The slots share f, which init and cleanup renew around each row, so a signed-out session or a
// registered reply does not reach the next row.
class ChangePasswordScreenTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;

    // A teacher who signed in with a temporary password, on the change page alone.
    void openChange()
    {
        f.auth = f.signedIn(nullptr, false, backendUser("teacher", true));
        // The flag has to be set at the start, or the later check that a change clears it would
        // prove nothing.
        QVERIFY(f.auth->user()->passwordMustChange);
        QVERIFY(f.open(QStringLiteral("/change-password"), [this] { return new ChangePasswordScreen(*f.auth); }));
        f.backend->clearRequests();
    }
    // Does not wait for a result. The local checks can be read straight afterwards, while anything
    // that depends on the backend has to be polled.
    void submit(const QString &password, const QString &confirmation)
    {
        typeInto(f.field(QStringLiteral("newPasswordField")), password);
        typeInto(f.field(QStringLiteral("confirmPasswordField")), confirmation);
        click(f.find(QStringLiteral("savePasswordButton")));
    }
    // Hidden or missing text counts as no error, so a label that keeps an old message while hidden
    // does not mislead a test.
    QString errorShown() const
    {
        auto *label = f.find<QLabel>(QStringLiteral("errorText"));
        return label && label->isVisible() ? label->text() : QString();
    }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void checksBeforeSending_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("atFault"); // the field that takes the keyboard
        const QString fill = QStringLiteral("Please fill all password fields.");
        const QString length = QStringLiteral("New password must be at least 8 characters.");
        const QString mismatch = QStringLiteral("New password and confirmation do not match.");
        const QString password = QStringLiteral("newPasswordField");
        const QString confirm = QStringLiteral("confirmPasswordField");
        QTest::newRow("both empty") << "" << "" << fill << password;
        // The password is fine, so the empty confirmation is the field at fault and gets the
        // keyboard.
        QTest::newRow("confirmation empty, long password") << "a long enough password" << "" << fill << confirm;
        // Missing input is reported before length: "abc" is too short as well, but the fill
        // message wins.
        QTest::newRow("password empty, short confirmation") << "" << "abc" << fill << password;
        // Spaces alone count as empty, so the fill message is shown and not the one about length
        // or a mismatch.
        QTest::newRow("only spaces") << "        " << "        " << fill << password;
        // The text has eleven characters as typed but seven after trimming, so the minimum of
        // eight applies to the trimmed value.
        QTest::newRow("seven characters after trimming") << "  abcdefg  " << "  abcdefg  " << length << password;
        // Both later rules are broken here, and the length is reported before the mismatch.
        QTest::newRow("short and different") << "abc" << "xyz" << length << password;
        QTest::newRow("differ in letter case") << "Password1" << "password1" << mismatch << confirm;
    }
    void checksBeforeSending()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, shown);
        QFETCH(QString, atFault);
        openChange();
        if (QTest::currentTestFailed())
            return;
        submit(password, confirmation);
        QCOMPARE(errorShown(), shown);
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(kChangePath), 0);
        QCOMPARE(f.pages(), QStringList{QStringLiteral("/change-password")});
        // The keyboard is in the field at fault: what the user types again lands there.
        QLineEdit *field = f.field(atFault);
        QTRY_VERIFY(field->hasFocus());
        const QString before = field->text();
        typeInWindow(field, QStringLiteral("Zq9"));
        // Expects the typed characters at the end, for example "abc" becoming "abcZq9". A
        // selection left in the field would be overwritten and fail this.
        QCOMPARE(field->text(), before + QStringLiteral("Zq9"));
    }

    void sendsTheTrimmedPasswordAndOpensTheNextPage_data()
    {
        QTest::addColumn<int>("status"); // 0 none, 1 PIN configured, 2 setup required
        QTest::addColumn<QString>("destination");
        // The number is split into the two flags of onStatus below: 2 gives false and true, 1
        // gives true and false, and 0 gives false for both.
        QTest::newRow("PIN setup") << 2 << "/app-lock-setup";
        QTest::newRow("lock") << 1 << "/app-lock";
        QTest::newRow("home") << 0 << "/home";
    }
    void sendsTheTrimmedPasswordAndOpensTheNextPage()
    {
        QFETCH(int, status);
        QFETCH(QString, destination);
        openChange();
        if (QTest::currentTestFailed())
            return;
        // Something beneath the change page, which must go too.
        launch(f.navigator->push(QStringLiteral("/change-password")));
        // The push runs as a detached task, so the second page has to be waited for before the
        // form is submitted.
        QTRY_COMPARE(f.navigator->depth(), 2);
        f.backend->on("POST", kChangePath, CannedReply::json(changedUser()));
        f.onStatus(status == 1, status == 2);
        submit(QStringLiteral("  abcdefgh  "), QStringLiteral("  abcdefgh  "));
        // A list with one entry means that both change pages were removed, not just the upper one.
        QTRY_COMPARE(f.pages(), QStringList{destination});
        const RecordedRequest *sent = f.lastTo(kChangePath);
        QVERIFY(sent);
        // The twelve characters typed are sent as the eight that remain after trimming, and the
        // confirmation is trimmed in the same way.
        QCOMPARE(QByteArray::fromStdString(dumpJson(sent->json())),
                 QByteArray(R"({"password":"abcdefgh","password_confirmation":"abcdefgh"})"));
        QVERIFY(sent->header("authorization").startsWith("Bearer "));
        // The session has taken over the user from the reply, where the flag is off.
        QVERIFY(!f.auth->user()->passwordMustChange);
    }

    void staysWhileTheBackendStillAsksForAChange()
    {
        openChange();
        if (QTest::currentTestFailed())
            return;
        f.backend->on("POST", kChangePath, CannedReply::json(changedUser(true)));
        // The status alone would lead to the PIN setup page. The user's flag comes first, so the
        // page stays and explains itself.
        f.onStatus(false, true);
        submit(QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));
        QTRY_COMPARE(errorShown(), ChangePasswordScreen::stillRequiredText());
        QCOMPARE(f.pages(), QStringList{QStringLiteral("/change-password")});
        QVERIFY(f.find(QStringLiteral("savePasswordButton"))->isEnabled());
    }

    void failuresShowTheirText_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("shown");
        QTest::newRow("refused by the backend") << "refused" << "The password has been used before.";
        QTest::newRow("backend down") << "down" << "Unable to change password. Please try again.";
        QTest::newRow("session gone") << "no token" << "Session expired. Please login again.";
    }
    void failuresShowTheirText()
    {
        QFETCH(QString, situation);
        QFETCH(QString, shown);
        openChange();
        if (QTest::currentTestFailed())
            return;
        if (situation == QLatin1String("refused")) {
            f.backend->on("POST", kChangePath, CannedReply::json(jsonOf(R"({"message":"The password has been used before."})"), 422));
        } else if (situation == QLatin1String("down")) {
            // Nothing is expected to listen at this address, so the connection fails and the page
            // has no message from the backend to show. The client key is passed on unchanged.
            ApiConfig::setOverride(QStringLiteral("http://127.0.0.1:1/api"), ApiConfig::clientKey());
        } else {
            // The session is signed out underneath the page.
            awaitTask(f.auth->logout());
        }
        submit(QStringLiteral("abcdefgh1"), QStringLiteral("abcdefgh1"));
        QTRY_COMPARE(errorShown(), shown);
        // Whatever the cause, the typed password stays and the button is released, so the user can
        // try again without retyping.
        QCOMPARE(f.field(QStringLiteral("newPasswordField"))->text(), QStringLiteral("abcdefgh1"));
        QVERIFY(f.find(QStringLiteral("savePasswordButton"))->isEnabled());
        QCOMPARE(f.pages(), QStringList{QStringLiteral("/change-password")});
        ApiConfig::setOverride({}, {});
    }

    void busyButtonSendsOnce()
    {
        openChange();
        if (QTest::currentTestFailed())
            return;
        CannedReply slow = CannedReply::json(changedUser());
        // Holds the reply back so that the busy state can be seen and a second click tried during
        // the request.
        slow.delayMs = 400;
        f.backend->on("POST", kChangePath, slow);
        f.onStatus(false, false);
        submit(QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));
        auto *button = f.find<BusyButton>(QStringLiteral("savePasswordButton"));
        QVERIFY(button->isBusy());
        QVERIFY(!button->isEnabled());
        // A click on the busy button has to be ignored, which the single request counted at the
        // end confirms.
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(f.pages(), QStringList{QStringLiteral("/home")});
        QCOMPARE(f.requestsTo(kChangePath), 1);
    }

    // Both fields hold a valid password and a successful reply is ready, so a count of zero can
    // only mean that Enter does not submit. The unlock field of the lock page behaves differently.
    void enterInAFieldDoesNotSubmit()
    {
        openChange();
        if (QTest::currentTestFailed())
            return;
        f.backend->on("POST", kChangePath, CannedReply::json(changedUser()));
        typeInto(f.field(QStringLiteral("newPasswordField")), QStringLiteral("abcdefgh"));
        typeInto(f.field(QStringLiteral("confirmPasswordField")), QStringLiteral("abcdefgh"));
        pressEnter(f.field(QStringLiteral("confirmPasswordField")));
        pressEnter(f.field(QStringLiteral("newPasswordField")));
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(kChangePath), 0);
    }

    void noWayBackAndOneEyeForBoth()
    {
        openChange();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!f.find(QStringLiteral("backButton")));
        QLineEdit *password = f.field(QStringLiteral("newPasswordField"));
        QLineEdit *confirmation = f.field(QStringLiteral("confirmPasswordField"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // Each toggle acts on both fields: the one beside the confirmation reveals the two of
        // them, and the one beside the password hides them again, so they cannot end up in
        // different modes.
        click(f.find<QToolButton>(QStringLiteral("confirmPasswordFieldToggle")));
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(confirmation->echoMode(), QLineEdit::Normal);
        click(f.find<QToolButton>(QStringLiteral("newPasswordFieldToggle")));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(confirmation->echoMode(), QLineEdit::Password);
        // Esc does not leave either: the page is the only one.
        QTest::keyClick(password, Qt::Key_Escape);
        QCOMPARE(f.pages(), QStringList{QStringLiteral("/change-password")});
    }
};

QB_TEST_MAIN(ChangePasswordScreenTest)
#include "test_change_password_screen.moc"
