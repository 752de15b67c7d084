#include "screens/screen_fixture.h"

#include "widgets/app_feedback.h"
#include "core/async.h"
#include "core/private_temp.h"
#include "screens/session/school_registration_screen.h"
#include "services/api_config.h"
#include "support/environment.h"
#include "support/multipart_reader.h"
#include "support/settle.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"

#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace qb;
using namespace qb::test;

namespace {

const QString kRequestsPath = QStringLiteral("/api/school-requests");

// Field object names in the form's order.
const QStringList kFields = {QStringLiteral("schoolNameField"), QStringLiteral("cityField"),
                             QStringLiteral("adminNameField"),  QStringLiteral("emailField"),
                             QStringLiteral("phoneField"),      QStringLiteral("passwordField"),
                             QStringLiteral("passwordConfirmationField")};

// The values line up with kFields by index, so a test can replace one entry and leave the rest
// valid. "password1" has nine characters and passes the minimum of eight.
QStringList validForm()
{
    return {QStringLiteral("Sunrise Public School"), QStringLiteral("Amritsar"), QStringLiteral("Harpreet Kaur"),
            QStringLiteral("admin@sunrise.in"), QStringLiteral("9876543210"), QStringLiteral("password1"),
            QStringLiteral("password1")};
}

} // namespace

class RegisterSchoolScreenTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Belongs to the test object and not to a single test, so the pictures stay on disk until the
    // whole run ends. A second picture with the same name overwrites the first.
    QTemporaryDir folder;

    void openRegistration()
    {
        f.auth = f.restored();
        QVERIFY(f.open(QStringLiteral("/login"), [] { return standIn(QStringLiteral("/login")); }));
        f.navigator->addRoute(QStringLiteral("/register-school"), [this](const RouteSettings &) { return new RegisterSchoolScreen(*f.auth); });
        launch(f.navigator->push(QStringLiteral("/register-school")));
        QTRY_COMPARE(f.pages(), (QStringList{QStringLiteral("/login"), QStringLiteral("/register-school")}));
        f.backend->clearRequests();
    }
    // Needs a value for every entry of kFields, because both lists are read at the same index.
    void fill(const QStringList &values)
    {
        for (int i = 0; i < kFields.size(); ++i)
            typeInto(f.field(kFields.at(i)), values.at(i));
    }
    void submit() { click(f.find(QStringLiteral("submitRequestButton"))); }
    // "field: message" for each row that shows a message.
    QStringList problemsShown() const
    {
        // A row's message is a label named after its field plus "Error", such as "cityFieldError".
        // Walking kFields keeps the result in form order, so tests can compare it as one joined
        // text.
        QStringList shown;
        for (const QString &name : kFields) {
            auto *label = f.find<QLabel>(name + QStringLiteral("Error"));
            if (label && label->isVisible())
                shown << name + QStringLiteral(": ") + label->text();
        }
        return shown;
    }
    // Reads the box for the request as a whole, which is separate from the labels under the rows.
    // A hidden box counts as no error.
    QString errorShown() const
    {
        auto *box = f.find<ErrorBox>(QStringLiteral("errorBox"));
        return box && box->isVisible() ? box->text() : QString();
    }
    bool confirmationShown() const
    {
        QWidget *page = f.find(QStringLiteral("successPage"));
        return page && page->isVisible();
    }
    // A picture of the given size on disk, noisy enough that PNG cannot pack it small.
    QString picture(const QString &name, int side)
    {
        // Random pixels hardly compress, so the file stays near three bytes a pixel: about 5 KB
        // for a side of 40 and about 17 MB for 2400. The fixed seed gives the same picture on
        // every run.
        QImage image(side, side, QImage::Format_RGB32);
        QRandomGenerator noise(42);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                image.setPixel(x, y, noise.generate() | 0xFF000000u);
        const QString path = folder.filePath(name);
        // The format follows from the file name's suffix, so a name ending in .png gives a PNG.
        image.save(path);
        return path;
    }

private slots:
    void init()
    {
        f.setUp();
        QVERIFY(folder.isValid());
    }
    void cleanup() { f.tearDown(); }

    // Each row replaces one valid value, and the index counts along kFields. The expected text
    // lists all messages shown, joined with "|", so a message on a wrong row also fails the test.
    void rowChecks_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        const QString mismatch = QStringLiteral("passwordConfirmationField: Passwords do not match");
        // Spaces alone count as empty for the names, which are checked after trimming.
        QTest::newRow("school name blank") << 0 << "   " << "schoolNameField: School name is required";
        QTest::newRow("city empty") << 1 << "" << "cityField: City is required";
        QTest::newRow("name blank") << 2 << "  " << "adminNameField: Name is required";
        QTest::newRow("e-mail empty") << 3 << "" << "emailField: Email is required";
        QTest::newRow("e-mail without at sign") << 3 << "admin.sunrise.in" << "emailField: Enter a valid email";
        // The check allows only one dot after the at sign, so "sunrise.edu.in" is refused although
        // "sunrise.in" passes.
        QTest::newRow("e-mail domain with two dots") << 3 << "admin@sunrise.edu.in" << "emailField: Enter a valid email";
        QTest::newRow("e-mail with a letter outside ASCII") << 3 << "adé@sunrise.in" << "emailField: Enter a valid email";
        QTest::newRow("contact number empty") << 4 << "" << "phoneField: Contact number is required";
        QTest::newRow("contact number of nine digits") << 4 << "987654321" << "phoneField: Enter a valid 10-digit number";
        // A changed password no longer matches its confirmation.
        QTest::newRow("password empty") << 5 << "" << "passwordField: Password is required|" + mismatch;
        // The inner space counts as a character: "pass wd" has seven, one short of the minimum.
        QTest::newRow("password of seven") << 5 << "pass wd" << "passwordField: Minimum 8 characters|" + mismatch;
        QTest::newRow("confirmation empty") << 6 << "" << "passwordConfirmationField: Please confirm your password";
        // Passwords are compared as typed, so the trailing space makes "password1 " differ from
        // "password1".
        QTest::newRow("confirmation with a trailing space") << 6 << "password1 " << "passwordConfirmationField: Passwords do not match";
    }
    void rowChecks()
    {
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        openRegistration();
        if (QTest::currentTestFailed())
            return;
        QStringList values = validForm();
        values[row] = typed;
        fill(values);
        submit();
        // Compared without polling, because the checks run during the click.
        QCOMPARE(problemsShown().join(QLatin1Char('|')), shown);
        // Besides showing the message, the field itself is marked through its "error" property.
        QCOMPARE(f.field(kFields.at(row))->property("error").toBool(), true);
        // Lets a request sent by mistake arrive before the count; a form with a problem must not
        // reach the backend.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(kRequestsPath), 0);
    }

    // Submitting the untouched form must report all seven rows together and not stop at the first
    // problem.
    void everyEmptyRowAtOnce()
    {
        openRegistration();
        if (QTest::currentTestFailed())
            return;
        submit();
        QCOMPARE(problemsShown().size(), kFields.size());
    }

    void errorLinesKeepTheCardInPlace()
    {
        openRegistration();
        if (QTest::currentTestFailed())
            return;
        // The card must grow downwards only. If it were centred in the page, the extra error lines
        // would also push its top edge up and the fields would jump under the user's hand.
        QWidget *card = f.find(QStringLiteral("registrationCard"));
        // The position and height mean something only once the card is on show, so both are read
        // after this wait.
        QTRY_VERIFY(card->isVisible());
        const int height = card->height();
        const int top = card->mapTo(f.navigator, QPoint(0, 0)).y();
        submit();
        QTRY_VERIFY(card->height() > height);
        QCOMPARE(card->mapTo(f.navigator, QPoint(0, 0)).y(), top);
    }

    void contactNumberTakesTenDigitsOnly()
    {
        openRegistration();
        if (QTest::currentTestFailed())
            return;
        QLineEdit *phone = f.field(QStringLiteral("phoneField"));
        // The text holds the digits 98765432101 among a letter, a dash and a space. The field
        // drops the other characters and then keeps the first ten digits, which gives 9876543210.
        typeInto(phone, QStringLiteral("98a76-5 432101"));
        QCOMPARE(phone->text(), QStringLiteral("9876543210"));
    }

    void sendsTheForm_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QByteArray>("form");
        QStringList spaced = validForm();
        spaced[0] = QStringLiteral("  Sunrise Public School ");
        spaced[1] = QStringLiteral(" Amritsar ");
        spaced[3] = QStringLiteral("  admin@sunrise.in  ");
        // Eight spaces make a valid password: it meets the minimum length and must arrive
        // untouched, while the name, city and e-mail around it are trimmed.
        spaced[5] = QStringLiteral("        ");
        spaced[6] = QStringLiteral("        ");
        QTest::newRow("trimmed texts, passwords as typed")
            << spaced
            << QByteArray("school_name=Sunrise Public School|city=Amritsar|admin_name=Harpreet Kaur|email=admin@sunrise.in|"
                          "phone=9876543210|password=        |password_confirmation=        ");
    }
    void sendsTheForm()
    {
        QFETCH(QStringList, values);
        QFETCH(QByteArray, form);
        openRegistration();
        if (QTest::currentTestFailed())
            return;
        f.backend->on("POST", kRequestsPath, CannedReply::json(jsonOf(R"({"success":true})"), 201));
        fill(values);
        submit();
        QTRY_VERIFY(confirmationShown());
        const RecordedRequest *sent = f.lastTo(kRequestsPath);
        QVERIFY(sent);
        // formOf() gives the parts as name=value joined with "|", so this one comparison covers
        // the names, the values, their order and the absence of a logo.
        QCOMPARE(formOf(*sent), form);
        QCOMPARE(sent->header("accept"), QByteArray("application/json"));
        QCOMPARE(sent->header("x-quillby-client-key"), ApiConfig::clientKey().toUtf8());
        // Nobody is signed in while registering, so the request identifies the app by its client
        // key alone.
        QVERIFY(sent->header("authorization").isEmpty());
    }

    void logoIsSentOnlyWhenChosen_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("shrunk");
        // A side of 40 is sent untouched, whereas 2400 is large enough for the screen to make a
        // smaller copy first.
        QTest::newRow("small picture as it is") << 40 << false;
        QTest::newRow("large picture shrunk") << 2400 << true;
    }
    void logoIsSentOnlyWhenChosen()
    {
        QFETCH(int, side);
        QFETCH(bool, shrunk);
        openRegistration();
        if (QTest::currentTestFailed())
            return;
        f.backend->on("POST", kRequestsPath, CannedReply::json(jsonOf(R"({"success":true})")));
        const QString path = picture(QStringLiteral("crest.png"), side);
        // The answer must be queued before the click, because the fake dialog takes it from this
        // queue when it opens.
        f.fake.fileDialogs->pickAnswers.enqueue(QStringList{path});
        click(f.find(QStringLiteral("logoPicker")));
        QTRY_COMPARE(f.find<ElidedLabel>(QStringLiteral("logoText"))->text(), QStringLiteral("crest.png"));
        QCOMPARE(f.fake.fileDialogs->titles.value(0), QStringLiteral("Select School Logo (JPG/PNG)"));
        QVERIFY(f.find(QStringLiteral("logoClearButton"))->isVisible());
        fill(validForm());
        submit();
        QTRY_VERIFY(confirmationShown());
        const auto [content, fileName] = filePartOf(*f.lastTo(kRequestsPath));
        // The file part has to come after all the text fields, and formOf() marks it with "logo@".
        QCOMPARE(formOf(*f.lastTo(kRequestsPath)).split('|').last().startsWith("logo@"), true);
        if (shrunk) {
            // The shrunk copy is written as JPEG, so its name ends in .jpg although the chosen
            // file was a PNG.
            QVERIFY2(fileName.endsWith(".jpg"), fileName.constData());
            QVERIFY(content.size() < QFileInfo(path).size());
            // The shrunk copy is removed once the request has been sent.
            const QString copy = QDir(QDir::fromNativeSeparators(qb::privateTempFolder())).filePath(QString::fromUtf8(fileName));
            // Polled, since the copy may be deleted shortly after the confirmation appears. The
            // name sent to the backend is also the name of the file in the private folder.
            QTRY_VERIFY2(!QFile::exists(copy), qPrintable(copy));
        } else {
            QCOMPARE(fileName, QByteArray("crest.png"));
            QFile original(path);
            QVERIFY(original.open(QIODevice::ReadOnly));
            // A small picture goes out byte for byte under its own name, without being encoded
            // again.
            QCOMPARE(content, original.readAll());
        }
    }

    void clearedLogoIsNotSent()
    {
        openRegistration();
        if (QTest::currentTestFailed())
            return;
        f.backend->on("POST", kRequestsPath, CannedReply::json(jsonOf(R"({"success":true})")));
        // One answer is queued for two dialogs. The first takes it, and the second finds the queue
        // empty, which counts as a cancelled dialog.
        f.fake.fileDialogs->pickAnswers.enqueue(QStringList{picture(QStringLiteral("crest.png"), 40)});
        click(f.find(QStringLiteral("logoPicker")));
        QTRY_VERIFY(f.find(QStringLiteral("logoClearButton"))->isVisible());
        click(f.find(QStringLiteral("logoClearButton")));
        QCOMPARE(f.find<ElidedLabel>(QStringLiteral("logoText"))->text(), QStringLiteral("Tap to choose logo image"));
        // A cancelled dialog changes nothing either.
        click(f.find(QStringLiteral("logoPicker")));
        // Waits until the second dialog has really opened; otherwise the form could be sent before
        // the cancelled choice had any chance to change it.
        QTRY_COMPARE(f.fake.fileDialogs->opened, 2);
        fill(validForm());
        submit();
        QTRY_VERIFY(confirmationShown());
        QVERIFY(!formOf(*f.lastTo(kRequestsPath)).contains("logo"));
    }

    // The text is looked for in message, then error, then the first usable entry of errors, and a
    // general text is shown if none is found. The rows fix the odd cases between these steps.
    void failuresShowTheirText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("message") << 422 << QByteArray(R"({"message":"A request for this school is pending"})")
                                 << "A request for this school is pending";
        QTest::newRow("error when message is null") << 400 << QByteArray(R"({"message":null,"error":"Bad city"})") << "Bad city";
        // An empty message is not the same as a null one: null falls through to error, while an
        // empty string skips error and goes on to errors. There the first item of the list, "Email
        // taken", is used.
        QTest::newRow("empty message hides error; errors used")
            << 422 << QByteArray(R"({"message":"","error":"ignored","errors":{"email":["Email taken","Other"]}})") << "Email taken";
        // A null entry is passed over, so the text under phone is shown although email comes
        // first.
        QTest::newRow("errors: null first, then a text") << 422 << QByteArray(R"({"errors":{"email":null,"phone":"Phone taken"}})")
                                                          << "Phone taken";
        // An empty list is not skipped but shown as its own text, "[]", whereas a blank text or a
        // list holding null ends in the general message.
        QTest::newRow("errors: an empty list") << 422 << QByteArray(R"({"errors":{"email":[]}})") << "[]";
        QTest::newRow("errors: a blank text") << 422 << QByteArray(R"({"errors":{"email":"  "}})")
                                              << "Request failed. Please try again.";
        QTest::newRow("errors: a list holding null") << 422 << QByteArray(R"({"errors":{"a":[null]}})")
                                                     << "Request failed. Please try again.";
        QTest::newRow("empty body") << 500 << QByteArray() << "Request failed. Please try again.";
        QTest::newRow("a JSON list") << 400 << QByteArray(R"(["nope"])") << "Request failed. Please try again.";
        QTest::newRow("object without texts") << 400 << QByteArray(R"({"code":12})") << "Request failed. Please try again.";
        // A body that is not JSON counts as a connection problem, as does an unreachable backend.
        // An empty body does not: it gets the general request text.
        QTest::newRow("not JSON") << 502 << QByteArray("<html>Bad gateway</html>") << "Connection error. Please try again.";
        QTest::newRow("backend down") << 0 << QByteArray() << "Connection error. Please try again.";
    }
    void failuresShowTheirText()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        openRegistration();
        if (QTest::currentTestFailed())
            return;
        // Status 0 registers no reply and points the app at a port where nothing listens, after
        // the page has opened.
        if (status)
            f.backend->on("POST", kRequestsPath, CannedReply::text(body, status, "application/json"));
        else
            ApiConfig::setOverride(QStringLiteral("http://127.0.0.1:1/api"), ApiConfig::clientKey());
        fill(validForm());
        submit();
        // The same wait serves every row, whether the text came from the reply or from the screen
        // itself.
        QTRY_COMPARE(errorShown(), shown);
        // The form keeps every value and can be sent again.
        QCOMPARE(f.field(QStringLiteral("emailField"))->text(), QStringLiteral("admin@sunrise.in"));
        QVERIFY(f.field(QStringLiteral("emailField"))->isEnabled());
        QVERIFY(f.find(QStringLiteral("submitRequestButton"))->isEnabled());
        QVERIFY(!confirmationShown());
        ApiConfig::setOverride({}, {});
    }

    // A redirect to another origin is not followed: the form, the new password and the client
    // key go nowhere else. A 303 says the request was taken: the screen confirms it. Any other
    // says it was not: the screen says the address moved, and reports no success.
    void redirectToAnotherOriginIsNotFollowed_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("307") << 307;
        QTest::newRow("308") << 308;
        QTest::newRow("302") << 302;
        QTest::newRow("303") << 303;
    }
    void redirectToAnotherOriginIsNotFollowed()
    {
        QFETCH(int, status);
        // A second backend on its own port is a different origin. It answers every request with
        // success, so a followed redirect would show up both as a confirmation and in its count.
        LoopbackBackend elsewhere;
        elsewhere.otherwise([](const RecordedRequest &) { return CannedReply::json(jsonOf(R"({"success":true})"), 201); });
        openRegistration();
        if (QTest::currentTestFailed())
            return;
        CannedReply moved = CannedReply::empty(status);
        moved.headers.append({"Location", (elsewhere.origin() + QStringLiteral("/api/school-requests")).toUtf8()});
        f.backend->on("POST", kRequestsPath, moved);
        fill(validForm());
        submit();
        if (status == 303) {
            QTRY_VERIFY(confirmationShown());
        } else {
            QTRY_COMPARE(errorShown(), QStringLiteral("The server moved this address, so nothing was stored"));
            QVERIFY(!confirmationShown());
        }
        // The first backend must be asked once only, so the screen does not send the form again
        // after a redirect either.
        QCOMPARE(f.requestsTo(kRequestsPath), 1);
        QCOMPARE(elsewhere.count(), 0);
    }

    void submittingDisablesTheForm()
    {
        openRegistration();
        if (QTest::currentTestFailed())
            return;
        // An empty reply with status 200 serves two purposes: the delay of 400 ms leaves time to
        // look at the locked form, and the missing body shows that success does not depend on what
        // it says.
        CannedReply slow = CannedReply::empty(200);
        slow.delayMs = 400;
        f.backend->on("POST", kRequestsPath, slow);
        fill(validForm());
        submit();
        auto *button = f.find<BusyButton>(QStringLiteral("submitRequestButton"));
        QVERIFY(button->isBusy());
        // The fields must stay locked during the request, so that what is on screen matches what
        // was sent.
        for (const QString &name : kFields)
            QVERIFY(!f.field(name)->isEnabled());
        QVERIFY(!f.find(QStringLiteral("logoPicker"))->isEnabled());
        // A second click on the busy button must send nothing, which the count of 1 confirms once
        // the confirmation is up.
        QTest::mouseClick(button, Qt::LeftButton);
        // A success with an empty body shows the confirmation.
        QTRY_VERIFY(confirmationShown());
        QCOMPARE(f.requestsTo(kRequestsPath), 1);
    }

    // The support line is the setting the README names (the environment first, then
    // [support] phone= in settings.ini); calls and chats go through the attachment actions'
    // hand-offs; without the setting the number and both buttons stay hidden.
    void supportLineFromTheSetting_data()
    {
        // The last ten digits form the national number and whatever precedes them is the country
        // code. So 447700900123 splits into 44 and 7700900123 and is displayed as "+44 77009
        // 00123", with the national part in two groups of five.
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("national");
        QTest::addColumn<QString>("international");
        QTest::newRow("environment") << "919876500011" << "" << "+91 98765 00011" << "9876500011" << "919876500011";
        QTest::newRow("settings file") << "" << "447700900123" << "+44 77009 00123" << "7700900123" << "447700900123";
        QTest::newRow("environment before the file") << "919876500011" << "447700900123" << "+91 98765 00011" << "9876500011"
                                                     << "919876500011";
        QTest::newRow("not set") << "" << "" << "" << "" << "";
    }
    void supportLineFromTheSetting()
    {
        QFETCH(QString, environment);
        QFETCH(QString, ini);
        QFETCH(QString, display);
        QFETCH(QString, national);
        QFETCH(QString, international);
        const QString settingsPath =
            QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("settings.ini"));
        // Removes a file left by an earlier row or run, so a row without an ini value really
        // starts without the setting.
        QFile::remove(settingsPath);
        if (!ini.isEmpty()) {
            // The inner scope matters: QSettings writes its values out when it is destroyed, so
            // the file is on disk before the screen reads it.
            QSettings settings(settingsPath, QSettings::IniFormat);
            settings.setValue(QStringLiteral("support/phone"), ini);
        }
        // An empty column removes the variable instead of setting it to an empty value, so the row
        // tests a variable that does not exist.
        if (environment.isEmpty())
            qunsetenv("QUILLBURY_SUPPORT_PHONE");
        else
            qputenv("QUILLBURY_SUPPORT_PHONE", environment.toUtf8());
        // The guard also runs when a failed check leaves the test early, so neither the variable
        // nor the file reaches the next row. It keeps its own copy of the path.
        const auto restore = qScopeGuard([settingsPath] {
            qunsetenv("QUILLBURY_SUPPORT_PHONE");
            QFile::remove(settingsPath);
        });

        openRegistration();
        if (QTest::currentTestFailed())
            return;
        f.backend->on("POST", kRequestsPath, CannedReply::json(jsonOf(R"({"success":true})")));
        fill(validForm());
        submit();
        QTRY_VERIFY(confirmationShown());
        // Without the setting the three widgets still exist but are hidden, so the rest of the
        // confirmation page works as usual.
        if (display.isEmpty()) {
            QVERIFY(!f.find(QStringLiteral("supportNumber"))->isVisible());
            QVERIFY(!f.find(QStringLiteral("callNowButton"))->isVisible());
            QVERIFY(!f.find(QStringLiteral("whatsAppButton"))->isVisible());
        } else {
            QCOMPARE(f.find<QLabel>(QStringLiteral("supportNumber"))->text(), display);
            click(f.find(QStringLiteral("callNowButton")));
            click(f.find(QStringLiteral("whatsAppButton")));
            // The order of the calls matters, as the arguments below are matched to them by
            // position.
            QTRY_COMPARE(f.fake.channels->calls, (QStringList{QStringLiteral("tavenmoor/share/callPhone"),
                                                              QStringLiteral("tavenmoor/share/openWhatsApp")}));
            // The phone call gets the national number, while the chat gets the full one with the
            // country code but without the plus sign.
            QCOMPARE(f.fake.channels->arguments.value(0), (QVariantMap{{QStringLiteral("phone"), national}}));
            QCOMPARE(f.fake.channels->arguments.value(1),
                     (QVariantMap{{QStringLiteral("phone"), international},
                                  {QStringLiteral("text"), QStringLiteral("Hello, I have submitted a school registration request on "
                                                                          "Quillbury. Please approve my request and assist.")}}));
        }
        // Nothing answers the channel here, and that shows nothing.
        QVERIFY(test::drainEvents());
        QVERIFY(!AppFeedback::currentToast());
        QVERIFY(confirmationShown());
        // The confirmation's button leads to the same sign-in page that the back arrow reaches,
        // with the registration gone from the stack.
        click(f.find(QStringLiteral("backToLoginButton")));
        QTRY_COMPARE(f.pages(), QStringList{QStringLiteral("/login")});
    }

    void backArrowReturns()
    {
        openRegistration();
        if (QTest::currentTestFailed())
            return;
        click(f.find(QStringLiteral("backButton")));
        QTRY_COMPARE(f.pages(), QStringList{QStringLiteral("/login")});
    }
};

QB_TEST_MAIN(RegisterSchoolScreenTest)
#include "test_school_registration_screen.moc"
