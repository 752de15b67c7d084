// The birthday card screen against the loopback backend: how the route's arguments reach the
// request, the load's three outcomes, the PNG written into a temporary downloads folder (its
// name, its width, a second save over the first), Share's hand-off and its toast, the two
// capture failures, and (with QB_SCREENSHOT_DIR) screenshots light and dark.
#include "screens/screen_fixture.h"

#include "context/theme_provider.h"
#include "screens/documents/birthday_card_screen.h"
#include "support/environment.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QSignalSpy>

using namespace qb;
using namespace qb::test;

namespace {

// Opens the real screen in the fixture's navigator, with a card given to it or with one fetched
// from the loopback backend, then checks what it requests, shows, writes and sends to the platform
// channel. The fixture is set up afresh around each test row, and open() signs in unless the test
// has already put a session in f.auth. A test has to wait for the page to reach its state before
// it touches the card or the buttons. HOME points to one temporary folder for the whole run, so
// saved files outlive a test, and those that inspect the downloads folder empty it first.
const QString kCard = QStringLiteral("/api/birthdays/today-card");

// The expected file name birthday_card_Ananya_Sharma.png and the share caption both derive from
// this student_name, so changing it means changing those expectations too.
Json sampleCard()
{
    return Json{{"student_id", 12}, {"student_name", "Ananya Sharma"}, {"class_name", "Class 3 - A"},
                {"roll_no", "14"}, {"age", 8}, {"wish", "Wishing you a year full of learning, laughter and friendship!"}};
}

// Gives an empty text when there is no toast or it has no message label, so a test can retry until
// a toast appears, or compare with an empty text to show that none did.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

} // namespace

class TestBirthdayCardScreen : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Removed together with the test object, after the last test has run.
    QTemporaryDir m_home;
    QByteArray m_oldHome;

    // Null while no page is open or when the current page is of another type, which is why the
    // waiting helpers test it before going further.
    BirthdayCardScreen *screen() const { return qobject_cast<BirthdayCardScreen *>(f.navigator->currentPage()); }
    QString downloads() const { return QDir(m_home.path()).filePath(QStringLiteral("Downloads/Quillbury")); }

    // The session is created only if none is there, so a test that needs a different one must
    // assign f.auth before calling this.
    bool open(std::optional<Json> card, const QVariant &arguments = {}, QSize size = QSize(1280, 720))
    {
        if (!f.auth)
            f.auth = f.signedIn();
        // The factory captures the card and the arguments by value, so it stays usable even if the
        // page is built after this function's parameters are gone.
        return f.open(QStringLiteral("/birthday-card"),
                      [this, card, arguments] { return new BirthdayCardScreen(*f.auth, card, arguments); }, size);
    }
    // Waits for the content state, which the failure and empty panels do not reach, so a load that
    // ends in either of them makes this return false after ten seconds.
    bool waitForCard() const
    {
        return QTest::qWaitFor([this] { return screen() && screen()->page()->state() == LoadingPage::State::content; }, 10000);
    }
    // The text of the state message on screen (the failure and the empty panel share names).
    QString shownLabel(const QString &name) const
    {
        // Looking a label up by name alone could return the one in the hidden panel, so visibility
        // decides. With no visible label the result is empty, which lets callers keep retrying.
        for (QLabel *label : f.navigator->currentPage()->findChildren<QLabel *>(name))
            if (label->isVisible())
                return label->text();
        return {};
    }
    QString stateTitle() const { return shownLabel(QStringLiteral("birthdayStateTitle")); }
    QString stateText() const { return shownLabel(QStringLiteral("birthdayStateText")); }

private slots:
    void initTestCase()
    {
        // A home of our own, so the card is written into a temporary downloads folder.
        m_oldHome = qgetenv("HOME");
        // Environment values are bytes, so the path goes through the file system's own encoding.
        // This has to happen before a screen works out its downloads folder.
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }
    void cleanupTestCase() { qputenv("HOME", m_oldHome); }
    // The dark flag is static and would carry over from a test that turned it on, so it is cleared
    // both here and in cleanup().
    void init()
    {
        f.setUp();
        ThemeProvider::setDarkFlag(false);
    }
    void cleanup()
    {
        f.tearDown();
        ThemeProvider::setDarkFlag(false);
    }

    void routeAndLoad_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<bool>("given");      // opened with a card, as the home prompt does
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("reply");   // the reply's data
        QTest::addColumn<QString>("query");   // the raw query sent; "-" for no request
        QTest::addColumn<QString>("title");   // the state message; "" for the card
        QTest::addColumn<QString>("text");
        const QString card = QString::fromStdString(sampleCard().dump());
        const QString none = QStringLiteral("No birthday today");
        const QString noneText = QStringLiteral("Birthday cards will appear here on the student birthday.");
        // The id is a number in this row and text in the next; both end up as text in the query.
        QTest::newRow("a map with a student id")
            << QVariant(QVariantMap{{"student_id", 42}}) << false << true << card << "student_id=42" << "" << "";
        // Every reserved character has to be percent-encoded: a bare & would start a second
        // parameter x, and é becomes its two UTF-8 bytes, C3 A9.
        QTest::newRow("an id that needs encoding")
            << QVariant(QVariantMap{{"student_id", "7&x=1 2/é"}}) << false << true << card
            << "student_id=7%26x%3D1%202%2F%C3%A9" << "" << "";
        // In this row and the two after it no usable id is found, and the request goes out with no
        // query at all rather than with an empty student_id.
        QTest::newRow("no arguments") << QVariant() << false << true << card << "" << "" << "";
        QTest::newRow("not a map") << QVariant(QStringLiteral("42")) << false << true << card << "" << "" << "";
        QTest::newRow("an empty id") << QVariant(QVariantMap{{"student_id", ""}}) << false << true << card << "" << "" << "";
        // A given card wins over the student id: the arguments still hold 42, yet nothing is
        // requested.
        QTest::newRow("a given card") << QVariant(QVariantMap{{"student_id", 42}}) << true << true << card << "-" << "" << "";
        QTest::newRow("no token") << QVariant() << false << false << card << "-" << "Unable to load birthday card"
                                  << "Please login again";
        // A successful reply without a card object is not an error. Null and an array both lead to
        // the "no birthday" panel.
        QTest::newRow("data null") << QVariant() << false << true << "null" << "" << none << noneText;
        QTest::newRow("data not an object") << QVariant() << false << true << "[1]" << "" << none << noneText;
    }
    void routeAndLoad()
    {
        QFETCH(QVariant, arguments);
        QFETCH(bool, given);
        QFETCH(bool, signedIn);
        QFETCH(QString, reply);
        QFETCH(QString, query);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // The reply is registered even for the rows that expect no request, so it is the request
        // count below that shows whether one was sent.
        f.backend->on("GET", kCard, CannedReply::json(envelope(Json::parse(reply.toStdString()))));
        // Has to come before open(), which would otherwise sign in and give the screen a token.
        if (!signedIn)
            f.auth = f.restored();
        QVERIFY(open(given ? std::optional<Json>(sampleCard()) : std::nullopt, arguments));
        // Excluding only the loading state would not be enough: a page that has not started yet is
        // idle and not loading either, so the wait could end before the request was made.
        QVERIFY(QTest::qWaitFor([this] { return screen() && !screen()->page()->isLoading()
                                                && screen()->page()->state() != LoadingPage::State::idle; }, 10000));
        if (query == u"-") {
            QCOMPARE(f.requestsTo(kCard), 0);
        } else {
            QCOMPARE(f.requestsTo(kCard), 1);
            // The raw query is compared, not the decoded one, because decoding would hide a
            // missing or different escape.
            QCOMPARE(QString::fromLatin1(f.lastTo(kCard)->rawQuery), query);
        }
        if (title.isEmpty()) {
            QCOMPARE(screen()->page()->state(), LoadingPage::State::content);
            QVERIFY(screen()->cardView());
            QCOMPARE(screen()->cardView()->content().studentName, QStringLiteral("Ananya Sharma"));
        } else {
            // The panel's labels may become visible slightly after the state changes, so the title
            // is retried; once it shows, the text beside it can be read directly.
            QTRY_COMPARE(stateTitle(), title);
            QCOMPARE(stateText(), text);
        }
        // The tune is asked for once the screen has been drawn, and its failure shows nothing.
        QTRY_VERIFY(f.fake.channels->calls.contains(QStringLiteral("tavenmoor/share/playAssetAudio")));
        // Reading the first recorded arguments also requires the tune to be the first channel call
        // the screen makes.
        QCOMPARE(f.fake.channels->arguments.first().value(QStringLiteral("asset")).toString(),
                 QStringLiteral("assets/corvelk-happy-birthday-254480.mp3"));
        QCOMPARE(toastText(), QString());
    }

    // The screen's ground shows wherever the card does not cover it: beside the card, below the
    // buttons, read from the painted window.
    void groundAroundTheCard_data()
    {
        // The colours are written as 0xAARRGGBB, the layout that qRed, qGreen and qBlue take apart
        // below.
        QTest::addColumn<bool>("dark");
        QTest::addColumn<quint32>("ground");
        QTest::newRow("light: the warm ground") << false << 0xFFFFFBEBu;
        QTest::newRow("dark: the theme's page") << true << 0xFF151929u;
    }
    void groundAroundTheCard()
    {
        QFETCH(bool, dark);
        QFETCH(quint32, ground);
        // Set before the page is opened, so that the screen is built in the mode under test.
        ThemeProvider::setDarkFlag(dark);
        QVERIFY(open(sampleCard()));
        QVERIFY(waitForCard());
        auto *download = f.find<QPushButton>(QStringLiteral("birthdayDownload"));
        // The page is laid out in steps. Until the button's top is at or below the card's bottom
        // edge, the positions measured next would belong to an unfinished layout.
        QTRY_VERIFY(download->mapTo(screen(), QPoint()).y()
                    >= screen()->cardView()->mapTo(screen(), QPoint(0, screen()->cardView()->height())).y());
        const QImage shot = screen()->grab().toImage();
        const QRect card(screen()->cardView()->mapTo(screen(), QPoint()), screen()->cardView()->size());
        const int middle = card.center().y();
        // Forty units under the button is clear of it, and the check that follows makes sure the
        // point still lies inside the picture before a pixel is read there.
        const int below = download->mapTo(screen(), QPoint(0, download->height())).y() + 40;
        QVERIFY(below < shot.height() - 10);
        // (Clear of the card's shadow and of the scroll bar at the right edge.)
        const QList<QPoint> points{{12, middle}, {card.center().x() + 180 + 48, middle}, {shot.width() / 2, shot.height() - 10},
                                   {40, below}};
        // The four points lie at the left edge, 48 units past the right side of a 360-unit card
        // (half its width is 180), at the bottom centre, and below the buttons at the left.
        for (const QPoint &point : points) {
            // A grab is stored in device pixels, so a widget position has to be multiplied by the
            // picture's pixel ratio.
            const QRgb seen = shot.pixel(point * shot.devicePixelRatio());
            QVERIFY2(qAbs(qRed(seen) - qRed(ground)) <= 2 && qAbs(qGreen(seen) - qGreen(ground)) <= 2
                         && qAbs(qBlue(seen) - qBlue(ground)) <= 2,
                     qPrintable(QStringLiteral("(%1, %2) is %3").arg(point.x()).arg(point.y()).arg(QColor(seen).name())));
        }
    }

    // Download writes birthday_card_<cleaned name>.png, 1080 pixels wide, and reports it; a
    // second save replaces the first.
    void download_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "Ananya Sharma" << "birthday_card_Ananya_Sharma.png";
        // A run of unsafe characters and spaces collapses into one underscore, as ": <" does
        // between Kabir and twins, and the run at the end leaves nothing behind.
        QTest::newRow("unsafe characters") << "Ira/Kabir: <twins>*?" << "birthday_card_Ira_Kabir_twins.png";
        QTest::newRow("cleans to nothing") << "..." << "birthday_card_student.png";
    }
    void download()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        Json card = sampleCard();
        card["student_name"] = name.toStdString();
        QVERIFY(open(card));
        QVERIFY(waitForCard());
        // With the folder gone, the listing below can hold only what this test saved, and the save
        // has to create the folder itself.
        QDir(downloads()).removeRecursively();
        const QString path = QDir(downloads()).filePath(file);
        // The second round saves the same card again. The folder must still list exactly one file,
        // so a numbered copy next to the first would fail.
        for (int round = 0; round < 2; ++round) {
            // The spy has to exist before the click or it could miss the signal, and a new one
            // each round starts its count from zero.
            QSignalSpy ended(screen(), &BirthdayCardScreen::actionEnded);
            click(f.find<QPushButton>(QStringLiteral("birthdayDownload")));
            QTRY_COMPARE(ended.count(), 1);
            QTRY_VERIFY(f.find<QWidget>(QStringLiteral("fileSavedContent")));
            QCOMPARE(f.find<QLabel>(QStringLiteral("fileSavedTitle"))->text(), QStringLiteral("Birthday Card Saved"));
            QCOMPARE(QDir(downloads()).entryList(QDir::Files), QStringList{file});
            const QImage image(path);
            QCOMPARE(image.width(), 1080);
            // 1560 is the card's minimum height of 520 units at ratio 3.
            QVERIFY(image.height() >= 1560);
            // The button can exist before it is shown, and a click only makes sense once it is
            // visible.
            QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("fileSavedLater"))->isVisible());
            click(f.find<QPushButton>(QStringLiteral("fileSavedLater")));
            // The dialog must be gone before the next round, because an open modal would stand
            // between the click and the Download button.
            QTRY_VERIFY(!f.navigator->overlay()->hasModal());
        }
    }

    // Share writes the PNG first, then hands it to the channel; here no handler answers.
    void shareHandsOffTheWrittenFile()
    {
        QVERIFY(open(sampleCard()));
        QVERIFY(waitForCard());
        QDir(downloads()).removeRecursively();
        // Waiting for the tune first makes the share the last call recorded. A tune requested
        // after the click would otherwise be what last() returns.
        QTRY_VERIFY(!f.fake.channels->calls.isEmpty()); // the tune
        click(f.find<QPushButton>(QStringLiteral("birthdayShare")));
        // The fake channel's missing-plugin error is shown after a set prefix, so the user sees
        // both the platform note and the reason.
        QTRY_COMPARE(toastText(), QStringLiteral("Sharing is available on Android: MissingPluginException: No implementation found"));
        QCOMPARE(f.fake.channels->calls.last(), QStringLiteral("tavenmoor/share/shareImage"));
        const QVariantMap sent = f.fake.channels->arguments.last();
        const QString path = QDir(downloads()).filePath(QStringLiteral("birthday_card_Ananya_Sharma.png"));
        // The path is cleaned first, so redundant separators or dots do not matter, only the place
        // it names.
        QCOMPARE(QDir::cleanPath(sent.value(QStringLiteral("path")).toString()), path);
        QCOMPARE(sent.value(QStringLiteral("text")).toString(), QStringLiteral("Happy Birthday Ananya Sharma"));
        // The written picture stays in the folder although the hand-off failed.
        QVERIFY(QFile::exists(path));
    }

    void captureFailures_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("noElement"); // the card's element is gone, else the render gives nothing
        QTest::addColumn<QString>("toast");
        // The rows pair both buttons with both failures: the button decides the toast's prefix and
        // the failure decides the reason after "Exception:".
        QTest::newRow("download, not ready") << "birthdayDownload" << true
                                             << "Unable to save card: Exception: Birthday card is not ready yet";
        QTest::newRow("download, no data") << "birthdayDownload" << false
                                           << "Unable to save card: Exception: Unable to render birthday card";
        QTest::newRow("share, not ready") << "birthdayShare" << true
                                          << "Sharing is available on Android: Exception: Birthday card is not ready yet";
        QTest::newRow("share, no data") << "birthdayShare" << false
                                        << "Sharing is available on Android: Exception: Unable to render birthday card";
    }
    void captureFailures()
    {
        QFETCH(QString, button);
        QFETCH(bool, noElement);
        QFETCH(QString, toast);
        QVERIFY(open(sampleCard()));
        QVERIFY(waitForCard());
        QDir(downloads()).removeRecursively();
        // Deleting the view stands for a card that is not on screen, and the replaced renderer for
        // one that draws nothing. Either is done only after the card has loaded, so the buttons
        // are there to be clicked.
        if (noElement)
            delete screen()->cardView();
        else
            screen()->setRenderer([](const documents::BirthdayCardContent &, qreal, qreal) { return QImage(); });
        click(f.find<QPushButton>(button));
        QTRY_COMPARE(toastText(), toast);
        // The folder was removed above, so it may not exist at all; if the screen did create it,
        // it has to be empty.
        QVERIFY(!QDir(downloads()).exists() || QDir(downloads()).entryList(QDir::Files).isEmpty());
        // The list of calls cannot be expected to be empty, since the tune may have been
        // requested, so only the share call is ruled out.
        QVERIFY(!f.fake.channels->calls.contains(QStringLiteral("tavenmoor/share/shareImage")));
    }

    // Writes pictures for viewing and compares none of them; its checks only make sure that each
    // state was reached and each file saved.
    void screenshots()
    {
        const QString out = qEnvironmentVariable("QB_SCREENSHOT_DIR");
        if (out.isEmpty())
            QSKIP("QB_SCREENSHOT_DIR is not set");
        QDir().mkpath(out);
        for (const bool dark : {false, true}) {
            ThemeProvider::setDarkFlag(dark);
            const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
            // A wide window and one 340 units wide, narrower than the card's usual 360, so the
            // narrow picture shows the card giving way.
            for (const QSize size : {QSize(1280, 720), QSize(340, 720)}) {
                QVERIFY(open(sampleCard(), {}, size));
                QVERIFY(waitForCard());
                // Laid out: the card's height follows its width and the buttons sit below it.
                QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("birthdayDownload"))->mapTo(screen(), QPoint()).y()
                            >= screen()->cardView()->mapTo(screen(), QPoint(0, screen()->cardView()->height())).y());
                QVERIFY(f.navigator->grab().save(QStringLiteral("%1/birthday_card_%2_%3.png").arg(out, mode).arg(size.width())));
                if (size.width() == 1280) {
                    // At the wide size the saved PNG is kept as well, and actionEnded marks the
                    // moment it can be copied out of the downloads folder.
                    QSignalSpy ended(screen(), &BirthdayCardScreen::actionEnded);
                    click(f.find<QPushButton>(QStringLiteral("birthdayDownload")));
                    QTRY_COMPARE(ended.count(), 1);
                    // QFile::copy refuses to overwrite, so a picture from an earlier run has to be
                    // removed first.
                    QFile::remove(QStringLiteral("%1/birthday_card_file_%2.png").arg(out, mode));
                    QVERIFY(QFile::copy(QDir(downloads()).filePath(QStringLiteral("birthday_card_Ananya_Sharma.png")),
                                        QStringLiteral("%1/birthday_card_file_%2.png").arg(out, mode)));
                }
                // Each picture starts from a new fixture, so the dialog left open by the save does
                // not appear in the next one.
                f.tearDown();
                f.setUp();
            }
            // Data of null brings up the empty panel.
            f.backend->on("GET", kCard, CannedReply::json(envelope(Json())));
            QVERIFY(open(std::nullopt));
            QTRY_VERIFY(!stateTitle().isEmpty());
            QVERIFY(f.navigator->grab().save(QStringLiteral("%1/birthday_empty_%2.png").arg(out, mode)));
            f.tearDown();
            f.setUp();
            // A restored session has no token, so the same opening now ends in the failure panel
            // without a request.
            f.auth = f.restored();
            QVERIFY(open(std::nullopt));
            QTRY_VERIFY(!stateTitle().isEmpty());
            QVERIFY(f.navigator->grab().save(QStringLiteral("%1/birthday_failed_%2.png").arg(out, mode)));
            f.tearDown();
            f.setUp();
        }
    }
};

QB_TEST_MAIN(TestBirthdayCardScreen)
#include "test_birthday_card_screen.moc"
