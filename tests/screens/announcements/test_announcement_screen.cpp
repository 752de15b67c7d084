// The notice board driven as a user would, against the loopback backend: publishing with a
// picture, editing, deleting after confirming, a parent's view, "Required", a failed save,
// no token, expanding cards, the search kept across a reload, paging, and the card picture.
#include "screens/screen_fixture.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/dialogs.h"
#include "screens/announcements/announcement_screen.h"
#include "services/api_config.h"
#include "support/environment.h"
#include "support/images.h"
#include "support/in_view.h"
#include "support/list_place.h"
#include "support/settle.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"
#include "widgets/network_image.h"

#include <QApplication>
#include <QComboBox>
#include <QScopeGuard>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

using namespace qb;
using namespace qb::test;

namespace {

// Listing and publishing share this path, while editing and deleting add "/id". requestsTo(kList)
// therefore counts a GET and a POST together but leaves out a PUT or DELETE, and the counts
// expected in the tests depend on that.
const QString kList = QStringLiteral("/api/announcements");

// The date goes into published_at, the first key the board sorts by. Without a picture the
// image_url key is left out, not sent empty.
Json notice(int id, const QString &title, const QString &body, const QString &category, const QString &date,
            const QString &image = {})
{
    Json r{{"id", id}, {"title", ss(title)}, {"body", ss(body)}, {"category", ss(category)}, {"published_at", ss(date)}};
    if (!image.isEmpty())
        r["image_url"] = ss(image);
    return r;
}

// By date the ids come in the order 2, 3, 1, which is neither the order of this array nor its
// reverse, so a board that forgot to sort is noticed. "Sports" is deliberately none of the
// editor's five categories.
Json seed()
{
    return Json::array({notice(1, "Sports Day", "Report in house colours by 8 AM on the main ground.", "Event", "2026-12-10"),
                        notice(2, "Term fee due", "Fees are due on Friday. Pay at the accounts counter.", "Fee", "2026-12-12"),
                        notice(3, "Winter uniform", "From Monday the winter uniform is worn by every class.", "Sports", "2026-12-11")});
}

// Returns an empty text when there is no toast, so it can be polled with QTRY_COMPARE before the
// toast has appeared.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

} // namespace

// A test usually sets m_records, calls openAs to sign in and open the board, then works the
// widgets by object name and checks the requests the loopback backend recorded. Replies are
// computed from m_records when a GET arrives, so a changed list shows after the next reload. Cards
// are looked up again after a reload, and waiting is done by polling for a visible result.
class TestAnnouncementScreen : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Holds the picture files the tests pick, and is deleted together with this object.
    QTemporaryDir m_dir;
    // The backend's stored notices. The GET handler reads them when a request arrives, so a test
    // can change them before opening the board or from within another handler.
    Json m_records;

    // Looks the page up by name first and falls back to the navigator's current page. The result
    // is null when that page is of another type.
    AnnouncementsScreen *screen() const { return f.find<AnnouncementsScreen>(QStringLiteral("announcementsScreen"))
                                                      ? f.find<AnnouncementsScreen>(QStringLiteral("announcementsScreen"))
                                                      : qobject_cast<AnnouncementsScreen *>(f.navigator->currentPage()); }
    // Hidden cards are skipped, so the counts in the tests are of what the user sees. The order is
    // that of findChildren, which titles() and cards().first() take as the order on the board.
    QList<QFrame *> cards() const
    {
        QList<QFrame *> out;
        for (QFrame *c : f.navigator->currentPage()->findChildren<QFrame *>(QStringLiteral("announcementCard")))
            if (c->isVisible())
                out << c;
        return out;
    }
    // Relies on a card having its title label; there is no check for a missing one.
    QStringList titles() const
    {
        QStringList out;
        for (QFrame *c : cards())
            out << c->findChild<ElidedLabel *>(QStringLiteral("announcementTitle"))->text();
        return out;
    }
    // Null while no visible card has this id, so a test waits with QTRY_VERIFY before using it. A
    // pointer kept from before a reload should not be used afterwards; the tests ask again.
    QFrame *card(const QString &id) const
    {
        for (QFrame *c : cards())
            if (c->property("announcementId").toString() == id)
                return c;
        return nullptr;
    }

    // Presses a button even when it is disabled, as a queued or repeated press would arrive.
    static void launchDeleteAgain(QToolButton *button)
    {
        // Emitting the signal directly goes past the enabled check that a real click has to pass,
        // so the screen's own guard is what gets tested.
        emit button->clicked();
        // Gives work queued by the signal a chance to run before the caller checks that nothing
        // happened.
        QCoreApplication::processEvents();
    }

    void serve()
    {
        // Captures this and not a copy of the records, so a later GET sees what m_records holds by
        // then.
        f.backend->on("GET", kList, [this](const RecordedRequest &) { return CannedReply::json(envelope(m_records)); });
    }

    // QVERIFY and QTRY_COMPARE leave only the function they stand in, so a failure here does not
    // stop the test. That is why the callers ask currentTestFailed() straight afterwards and
    // return.
    void openAs(const char *role)
    {
        f.auth = f.signedIn(nullptr, false, backendUser(role));
        serve();
        QVERIFY(f.open(QStringLiteral("/announcements"), [this] { return new AnnouncementsScreen(*f.auth); }));
        // Waits until the request has arrived, not until the cards are built, so the tests still
        // poll for the cards or buttons they need.
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(kList), 1, 10000);
    }

private slots:
    // The theme flag and the dialog answers are shared by the whole program, and tests change
    // m_records, so all of them are set afresh before each row.
    void init()
    {
        f.setUp();
        ThemeProvider::setDarkFlag(false);
        Dialogs::reset();
        m_records = seed();
    }
    void cleanup()
    {
        f.tearDown();
        Dialogs::reset();
        // The picture cache is one instance for the program; clearing it keeps a picture loaded in
        // one test from answering in the next.
        NetworkImageCache::instance().clear();
    }

    // A large picture goes out shrunk, as a copy with a name of the app's own; the picture
    // button names the file the user picked.
    void aShrunkPictureShowsThePickedName()
    {
        openAs("teacher");
        if (QTest::currentTestFailed())
            return;
        // The colour changes from pixel to pixel, which PNG packs poorly, so the file stays large
        // as well as the picture. The flat 40 by 20 picture in managerPublishesWithImage goes out
        // under its own name instead.
        QImage noise(1600, 1200, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y) {
            // Writing whole QRgb values is valid because Format_RGB32 uses 32 bits for a pixel.
            auto *line = reinterpret_cast<QRgb *>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x)
                line[x] = qRgb((x * 37 + y * 11) % 256, (x * y) % 251, (x ^ (y * 7)) % 256);
        }
        const QString picture = m_dir.filePath(QStringLiteral("photo.png"));
        QVERIFY(noise.save(picture));
        f.backend->on("POST", QStringLiteral("/api/uploads"),
                      CannedReply::json(envelope(Json{{"url", "/storage/uploads/announcements/x/photo.jpg"}}), 201));
        f.backend->on("POST", kList, CannedReply::json(envelope(Json{{"id", 9}}), 201));
        click(f.find<QToolButton>(QStringLiteral("addAnnouncementButton")));
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("announcementEditor")));
        // The answer has to be waiting before the click, because the click is what opens the file
        // dialog.
        Dialogs::preload(Dialogs::Answer::file(picture));
        click(f.find<QPushButton>(QStringLiteral("editorImage")));
        // The long limit leaves time for the picture to be shrunk. The button must show the picked
        // name although the copy that goes out has another one.
        QTRY_COMPARE_WITH_TIMEOUT(f.find<QPushButton>(QStringLiteral("editorImage"))->text(), QStringLiteral("photo.png"), 15000);
        typeInto(f.field(QStringLiteral("editorTitle")), QStringLiteral("Trip"));
        auto *body = f.find<QPlainTextEdit>(QStringLiteral("editorBody"));
        body->setFocus();
        QTest::keyClicks(body, QStringLiteral("Zoo visit."));
        click(f.find<QPushButton>(QStringLiteral("editorSave")));
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(QStringLiteral("/api/uploads")), 1, 15000);
        // Only the start of the name is checked, since the rest is chosen by the app. The wait
        // above guarantees that lastTo finds a request.
        QVERIFY(f.lastTo(QStringLiteral("/api/uploads"))->body.contains("filename=\"photo_compressed_"));
    }

    void managerPublishesWithImage()
    {
        openAs("teacher");
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(titles(), (QStringList{"Term fee due", "Winter uniform", "Sports Day"}));
        const QString picture = m_dir.filePath(QStringLiteral("trip.png"));
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pngBytes(QSize(40, 20), Qt::blue));
        // Closed before the editor reads the file, so the bytes are on disk and not in the buffer.
        file.close();

        CannedReply upload = CannedReply::json(envelope(Json{{"url", "/storage/uploads/announcements/x/trip.png"}}), 201);
        // Holding the reply stops the save in the middle of the upload, so the progress dialog and
        // the locked sheet can be checked without racing the backend.
        upload.held = true;
        f.backend->on("POST", QStringLiteral("/api/uploads"), upload);
        f.backend->on("POST", kList, CannedReply::json(envelope(Json{{"id", 9}}), 201));

        click(f.find<QToolButton>(QStringLiteral("addAnnouncementButton")));
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("announcementEditor")));
        // The outer blanks are there to be trimmed: the body sent later must say "School trip".
        typeInto(f.field(QStringLiteral("editorTitle")), QStringLiteral("  School trip "));
        auto *body = f.find<QPlainTextEdit>(QStringLiteral("editorBody"));
        body->setFocus();
        QTest::keyClicks(body, QStringLiteral("Zoo visit on Friday."));
        Dialogs::preload(Dialogs::Answer::file(picture));
        click(f.find<QPushButton>(QStringLiteral("editorImage")));
        QTRY_COMPARE(f.find<QPushButton>(QStringLiteral("editorImage"))->text(), QStringLiteral("trip.png"));
        QVERIFY(f.find<QPushButton>(QStringLiteral("editorRemoveImage"))->isVisible());
        QCOMPARE(f.find<QPushButton>(QStringLiteral("editorSave"))->text(), QStringLiteral("Publish"));

        click(f.find<QPushButton>(QStringLiteral("editorSave")));
        // Once the upload has arrived at the backend and its reply is held, the screen stays in
        // this state until releaseHeld.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/uploads")), 1);
        // The progress dialog is up while the picture goes out; the sheet is locked.
        QWidget *progress = f.find<QWidget>(QStringLiteral("uploadProgressDialog"));
        QVERIFY(progress);
        bool titled = false;
        for (QLabel *l : f.navigator->findChildren<QLabel *>())
            titled = titled || l->text() == QLatin1String("Uploading Image");
        QVERIFY(titled);
        QCOMPARE(f.find<QPushButton>(QStringLiteral("editorSave"))->text(), QStringLiteral("Saving..."));
        QVERIFY(!f.find<QPushButton>(QStringLiteral("editorSave"))->isEnabled());
        const QByteArray form = f.lastTo(QStringLiteral("/api/uploads"))->body;
        // In a multipart form an empty line separates a part's headers from its value, so this
        // matches the field name and its content together.
        QVERIFY(form.contains("name=\"module\"\r\n\r\nannouncements"));
        QVERIFY(form.contains("filename=\"trip.png\""));
        // From here the save goes on by itself: the address in the upload's reply is put into
        // image_url and the notice is posted.
        f.backend->releaseHeld();

        // The reload after saving is a GET on the same path, so the last request to kList may not
        // be the POST. The recorded requests are searched by method for that reason, and null
        // means it has not come yet.
        auto posted = [this]() -> const RecordedRequest * {
            for (const RecordedRequest &r : f.backend->requests())
                if (r.path == kList && r.method == "POST")
                    return &r;
            return nullptr;
        };
        QTRY_VERIFY(posted());
        const Json sent = posted()->json();
        QCOMPARE(qs(sent.dump()), qs(Json{{"title", "School trip"}, {"body", "Zoo visit on Friday."}, {"category", "General"},
                                          {"image_url", "/storage/uploads/announcements/x/trip.png"}}.dump()));
        QTRY_VERIFY(!f.find<QWidget>(QStringLiteral("announcementEditor")));
        QTRY_COMPARE(toastText(), QStringLiteral("Announcement published"));
        // Three requests: the first GET, the POST and the GET of the reload.
        QTRY_COMPARE(f.requestsTo(kList), 3); // reloaded
        QVERIFY(!f.find<QWidget>(QStringLiteral("uploadProgressDialog")));
    }

    void managerEditsAndDeletes()
    {
        openAs("admin");
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(card(QStringLiteral("3")));
        click(card(QStringLiteral("3"))->findChild<QToolButton *>(QStringLiteral("editAnnouncement")));
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("announcementEditor")));
        // A category outside the five shows General and is sent back untouched.
        QCOMPARE(f.find<QComboBox>(QStringLiteral("editorCategory"))->currentText(), QStringLiteral("General"));
        QCOMPARE(f.field(QStringLiteral("editorTitle"))->text(), QStringLiteral("Winter uniform"));
        QCOMPARE(f.find<QPushButton>(QStringLiteral("editorSave"))->text(), QStringLiteral("Save Changes"));
        typeInto(f.field(QStringLiteral("editorTitle")), QStringLiteral("Winter uniform from Monday"));
        // The reply is registered before the save is clicked, so the PUT finds it.
        f.backend->on("PUT", kList + QStringLiteral("/3"), CannedReply::json(envelope(Json{{"id", 3}})));
        click(f.find<QPushButton>(QStringLiteral("editorSave")));
        QTRY_VERIFY(f.lastTo(kList + QStringLiteral("/3")));
        const Json sent = f.lastTo(kList + QStringLiteral("/3"))->json();
        // The whole body is compared, not just the changed title: an edit sends all four fields,
        // with the body and category as loaded and an empty image_url, since this notice has no
        // picture.
        QCOMPARE(qs(sent.dump()), qs(Json{{"title", "Winter uniform from Monday"}, {"body", "From Monday the winter uniform is worn by every class."},
                                          {"category", "Sports"}, {"image_url", ""}}.dump()));
        QTRY_COMPARE(toastText(), QStringLiteral("Announcement updated"));
        // The PUT went to the path with the id, so the second request counted here is the reload.
        QTRY_COMPARE(f.requestsTo(kList), 2);
        // The reload after the save has its answer: the cards below are the new list's.
        QTRY_VERIFY(!screen()->loadingPage()->isLoading());

        // Delete: "Cancel" sends nothing, "Delete" sends the DELETE and reloads.
        f.backend->on("DELETE", kList + QStringLiteral("/1"), CannedReply::json(envelope(nullptr)));
        QTRY_VERIFY(card(QStringLiteral("1")));
        Dialogs::preload(Dialogs::Answer::no());
        click(card(QStringLiteral("1"))->findChild<QToolButton *>(QStringLiteral("deleteAnnouncement")));
        // The count falls to 0 when the dialog takes the preloaded "no", which shows that the
        // question was asked.
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        // A wrongly sent DELETE might still be on its way, so the backend is allowed to settle
        // before the count is expected to be 0.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(kList + QStringLiteral("/1")), 0);
        Dialogs::preload(Dialogs::Answer::yes());
        click(card(QStringLiteral("1"))->findChild<QToolButton *>(QStringLiteral("deleteAnnouncement")));
        QTRY_COMPARE(f.requestsTo(kList + QStringLiteral("/1")), 1);
        QCOMPARE(f.lastTo(kList + QStringLiteral("/1"))->method, QByteArray("DELETE"));
        // The question is read from the dialogs' record after the fact, since the preloaded answer
        // closed it at once.
        QCOMPARE(Dialogs::asked().last().title, QStringLiteral("Delete Announcement?"));
        QTRY_COMPARE(f.requestsTo(kList), 3);
    }

    // A second press of "Delete" while the first delete is in flight sends nothing and asks nothing.
    void deleteInFlightIsNotRepeated()
    {
        openAs("teacher");
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(card(QStringLiteral("1")));
        CannedReply held = CannedReply::json(envelope(nullptr));
        // With the reply held, the first delete stays in flight while the second press is made.
        held.held = true;
        f.backend->on("DELETE", kList + QStringLiteral("/1"), held);
        auto *button = card(QStringLiteral("1"))->findChild<QToolButton *>(QStringLiteral("deleteAnnouncement"));
        Dialogs::preload(Dialogs::Answer::yes());
        click(button);
        QTRY_COMPARE(f.requestsTo(kList + QStringLiteral("/1")), 1);
        // The button is disabled while its delete runs. An ordinary click would have no effect
        // now, hence launchDeleteAgain below.
        QTRY_VERIFY(!button->isEnabled());
        // Taken before the second press, so a further question would show as a larger count.
        const qsizetype asked = Dialogs::asked().size();
        // A second "yes" is laid ready so that a wrongly repeated question would be answered and
        // would show up as a second DELETE, instead of waiting for an answer.
        Dialogs::preload(Dialogs::Answer::yes());
        launchDeleteAgain(button);
        QCOMPARE(Dialogs::asked().size(), asked);
        QCOMPARE(f.requestsTo(kList + QStringLiteral("/1")), 1);
        // Throws away the "yes" that was not used. The count of questions has to be compared
        // before this.
        Dialogs::reset();
        // Exactly one reply was held, which confirms once more that one DELETE went out.
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(f.requestsTo(kList), 2);
        // The backend's list still has notice 1, so its card comes back after the reload. Its
        // button must be enabled again: the in-flight mark may not stick to the id once the delete
        // has ended.
        QTRY_VERIFY(card(QStringLiteral("1")));
        QVERIFY(card(QStringLiteral("1"))->findChild<QToolButton *>(QStringLiteral("deleteAnnouncement"))->isEnabled());
    }

    void parentReadsAndShares()
    {
        openAs("parent");
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(cards().size(), 3);
        // The add button exists for a parent and is hidden, while the edit and delete buttons are
        // not created at all, so the two cases are checked differently.
        QVERIFY(!f.find<QToolButton>(QStringLiteral("addAnnouncementButton"))->isVisible());
        QVERIFY(!cards().first()->findChild<QToolButton *>(QStringLiteral("editAnnouncement")));
        QVERIFY(!cards().first()->findChild<QToolButton *>(QStringLiteral("deleteAnnouncement")));
        click(cards().first()->findChild<QToolButton *>(QStringLiteral("shareAnnouncement")));
        // The fake share channel has no handler, so the failure toast is the expected end. The
        // call is recorded all the same, with the poster's path among its arguments.
        QTRY_COMPARE(f.fake.channels->calls, QStringList{"tavenmoor/share/shareImage"});
        QTRY_COMPARE(toastText(), QStringLiteral("Unable to share announcement"));
        // The first card is notice 2, the one with the latest date, and its id is in the file
        // name.
        QVERIFY(f.fake.channels->arguments.last().value(QStringLiteral("path")).toString().endsWith(QLatin1String("announcement_2.png")));
    }

    void blankFieldsAreRequired_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("titleError");
        QTest::addColumn<bool>("bodyError");
        // A body of blanks alone counts as missing, just like an empty one.
        QTest::newRow("both blank") << "" << "   " << true << true;
        QTest::newRow("title blank") << "  " << "Text" << true << false;
        QTest::newRow("body blank") << "Title" << "" << false << true;
    }
    void blankFieldsAreRequired()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(bool, titleError);
        QFETCH(bool, bodyError);
        openAs("teacher");
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(f.find<QToolButton>(QStringLiteral("addAnnouncementButton"))->isVisible());
        click(f.find<QToolButton>(QStringLiteral("addAnnouncementButton")));
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("announcementEditor")));
        typeInto(f.field(QStringLiteral("editorTitle")), title);
        f.find<QPlainTextEdit>(QStringLiteral("editorBody"))->setPlainText(body);
        click(f.find<QPushButton>(QStringLiteral("editorSave")));
        QTRY_COMPARE(f.find<QLabel>(QStringLiteral("editorTitleError"))->isVisible(), titleError);
        // There is no wait here. In the "body blank" row the line before passes at once, so the
        // click itself must already have shown the body's message.
        QCOMPARE(f.find<QLabel>(QStringLiteral("editorBodyError"))->isVisible(), bodyError);
        // A field in order has an empty message, not merely a hidden one.
        QCOMPARE(f.find<QLabel>(QStringLiteral("editorTitleError"))->text(), titleError ? QStringLiteral("Required") : QString());
        // The one request is the GET from opening the board, so nothing was posted.
        QCOMPARE(f.requestsTo(kList), 1);
    }

    // Under the program's theme the messages under the blank fields are in the error colour.
    void requiredIsInTheErrorColour()
    {
        // The messages get their colour from the application's style sheet, which the other tests
        // run without, so it is applied here first.
        applyApplicationTheme(AppTheme::buildLight(QColor::fromRgba(Palette::brand.light)));
        // QVERIFY leaves the function on failure; the guard clears the style sheet on that way out
        // too, before other tests run.
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        openAs("teacher");
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(f.find<QToolButton>(QStringLiteral("addAnnouncementButton"))->isVisible());
        click(f.find<QToolButton>(QStringLiteral("addAnnouncementButton")));
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("announcementEditor")));
        click(f.find<QPushButton>(QStringLiteral("editorSave")));
        auto *message = f.find<QLabel>(QStringLiteral("editorTitleError"));
        // Visible is not enough for the grab: until it has been laid out the label may have no
        // width, and the image would be empty.
        QTRY_VERIFY(message->isVisible() && message->width() > 0);
        const QImage image = message->grab().toImage();
        const auto count = [&image](const QColor &colour) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // The sum is formed before the comparison, so a pixel adds 1 when its three
                    // channel differences together stay under 40, and 0 otherwise.
                    n += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) < 40;
                }
            return n;
        };
        // More than five pixels rules out a chance match on a smoothed edge. The check after it
        // makes sure that no part of the message is in the normal text colour.
        QVERIFY(count(Palette::error.pick(false)) > 5);
        QCOMPARE(count(Palette::primaryText.pick(false)), 0);
    }

    // Scrolled down the board, the manager publishes an announcement: the board comes back from
    // its top, where the new announcement stands.
    void theBoardShowsItsTopAfterAnAdd()
    {
        // Adds 27 notices dated 2026-11-01 to 2026-11-27 (i - 3 runs from 1 to 27), all older than
        // the seeded ones. The board is then long enough to scroll, and the new notice of
        // 2026-12-20 belongs first.
        for (int i = 4; i <= 30; ++i)
            m_records.push_back(notice(i, QStringLiteral("Notice %1").arg(i), QStringLiteral("Read the circular."), QStringLiteral("Event"),
                                       QStringLiteral("2026-11-%1").arg(i - 3, 2, 10, QLatin1Char('0'))));
        openAs("teacher");
        if (QTest::currentTestFailed())
            return;
        auto *board = f.find<QScrollArea>(QStringLiteral("announcementList"));
        QVERIFY(board);
        // Converts to false when the board could not be scrolled, and then carries the reason.
        // Without a real scroll the final check would prove nothing.
        const ListPlace scrolled = scrollDown(board);
        QVERIFY2(scrolled, qPrintable(scrolled.failure));
        // The notice is stored while the POST is being answered, so the reload that follows
        // already finds it in m_records.
        f.backend->on("POST", kList, [this](const RecordedRequest &) {
            m_records.insert(m_records.begin(), notice(99, QStringLiteral("Holiday"), QStringLiteral("Closed on Monday."),
                                                       QStringLiteral("Event"), QStringLiteral("2026-12-20")));
            return CannedReply::json(envelope(Json{{"id", 99}}), 201);
        });
        click(f.find<QToolButton>(QStringLiteral("addAnnouncementButton")));
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("announcementEditor")));
        typeInto(f.field(QStringLiteral("editorTitle")), QStringLiteral("Holiday"));
        f.find<QPlainTextEdit>(QStringLiteral("editorBody"))->setPlainText(QStringLiteral("Closed on Monday."));
        click(f.find<QPushButton>(QStringLiteral("editorSave")));
        QTRY_VERIFY(!f.find<QWidget>(QStringLiteral("announcementEditor")));
        // The board can be without cards during the reload, so the list is tested for being empty
        // before first() is called.
        QTRY_VERIFY(!titles().isEmpty() && titles().first() == QStringLiteral("Holiday"));
        // Lets pending layout and scrolling finish, so that the position measured next is the
        // final one.
        QVERIFY(drainEvents());
        // Returns a description of what is wrong, or an empty text when the title stands at the
        // top.
        const QString top = notAtTop(board, card(QStringLiteral("99"))->findChild<ElidedLabel *>(QStringLiteral("announcementTitle")));
        QVERIFY2(top.isEmpty(), qPrintable(top));
    }

    void failedSaveKeepsTheSheet()
    {
        openAs("teacher");
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(f.find<QToolButton>(QStringLiteral("addAnnouncementButton"))->isVisible());
        // The backend turns the save down with a 422, and the sheet must stay open with the typed
        // text still in it.
        f.backend->on("POST", kList, CannedReply::json(Json{{"success", false}, {"message", "The title has already been taken."}}, 422));
        click(f.find<QToolButton>(QStringLiteral("addAnnouncementButton")));
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("announcementEditor")));
        typeInto(f.field(QStringLiteral("editorTitle")), QStringLiteral("Holiday"));
        f.find<QPlainTextEdit>(QStringLiteral("editorBody"))->setPlainText(QStringLiteral("Closed on Monday."));
        click(f.find<QPushButton>(QStringLiteral("editorSave")));
        QTRY_VERIFY(!toastText().isEmpty());
        QVERIFY(f.find<QWidget>(QStringLiteral("announcementEditor")));
        QCOMPARE(f.field(QStringLiteral("editorTitle"))->text(), QStringLiteral("Holiday"));
        QCOMPARE(f.find<QPlainTextEdit>(QStringLiteral("editorBody"))->toPlainText(), QStringLiteral("Closed on Monday."));
        // The button is locked during the save, so this waits for the failed save to release it.
        // After that the label must be back from "Saving..." to "Publish".
        QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("editorSave"))->isEnabled());
        QCOMPARE(f.find<QPushButton>(QStringLiteral("editorSave"))->text(), QStringLiteral("Publish"));
    }

    void noTokenShowsEmptyAndSendsNothing()
    {
        f.auth = f.restored();
        // The list is served although no request is expected: a wrongly sent one would be answered
        // normally and counted below.
        serve();
        QVERIFY(f.open(QStringLiteral("/announcements"), [this] { return new AnnouncementsScreen(*f.auth); }));
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("announcementsEmpty")) && f.find<QWidget>(QStringLiteral("announcementsEmpty"))->isVisible());
        bool titled = false;
        for (QLabel *l : f.find<QWidget>(QStringLiteral("announcementsEmpty"))->findChildren<QLabel *>())
            titled = titled || l->text() == QLatin1String("No announcements yet");
        QVERIFY(titled);
        // Checked after the empty page is showing, so the screen has already decided not to load.
        QCOMPARE(f.requestsTo(kList), 0);
        QVERIFY(!f.find<QLineEdit>(QStringLiteral("announcementSearch"))->isVisible());
    }

    void expandingAndCollapsing()
    {
        openAs("parent");
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(cards().size(), 3);
        // Finds the card and its label anew on each call, so it stays right if a click rebuilds
        // them.
        auto maxLines = [this](const QString &id) { return card(id)->findChild<ElidedLabel *>(QStringLiteral("announcementBody"))->maxLines(); };
        QCOMPARE(maxLines("1"), 3);
        click(card(QStringLiteral("1")));
        QVERIFY(maxLines("1") > 3);
        // Opening the second card must close the first: the screen keeps a single expanded id.
        click(card(QStringLiteral("2")));
        QVERIFY(maxLines("2") > 3);
        QCOMPARE(maxLines("1"), 3);
        click(card(QStringLiteral("2")));
        QCOMPARE(maxLines("2"), 3);
        // A second click on the open card clears the id, so no card counts as open.
        QCOMPARE(screen()->expandedId(), QString());
    }

    void searchKeepsItsTextAcrossReload()
    {
        Json many = Json::array();
        for (int i = 1; i <= 25; ++i)
            many.push_back(notice(i, QStringLiteral("Fee notice %1").arg(i), QStringLiteral("Pay the fee."), "Fee",
                                  QStringLiteral("2026-11-%1").arg(i, 2, 10, QLatin1Char('0'))));
        // The one notice that does not contain "fee" has the latest date. It would be first
        // without the filter, which makes it a marker for whether the search is applied.
        many.push_back(notice(99, "Sports Day", "House colours.", "Event", "2026-12-01"));
        m_records = many;
        openAs("parent");
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(cards().size(), 10);
        // 26 notices less the 10 shown leave 16. The search below drops the sports day, so 25
        // match and 15 remain.
        QCOMPARE(f.find<QPushButton>(QStringLiteral("loadMoreButton"))->text(), QStringLiteral("Load more (16)"));
        typeInto(f.field(QStringLiteral("announcementSearch")), QStringLiteral("FEE"));
        QTRY_COMPARE(f.find<QPushButton>(QStringLiteral("loadMoreButton"))->text(), QStringLiteral("Load more (15)"));
        click(f.find<QPushButton>(QStringLiteral("loadMoreButton")));
        QTRY_COMPARE(cards().size(), 20);
        QCOMPARE(f.find<QPushButton>(QStringLiteral("loadMoreButton"))->text(), QStringLiteral("Load more (5)"));
        QTest::keyClick(screen(), Qt::Key_F5);
        QTRY_COMPARE(f.requestsTo(kList), 2);
        // The reload goes back to the first page, from 20 cards to 10, but keeps the search.
        QTRY_COMPARE(cards().size(), 10);
        QCOMPARE(f.field(QStringLiteral("announcementSearch"))->text(), QStringLiteral("FEE"));
        // Sports Day is newer, so this title in first place shows that the filter is applied to
        // the new list and that the text is not merely left standing in the field.
        QCOMPARE(titles().first(), QStringLiteral("Fee notice 25"));
        typeInto(f.field(QStringLiteral("announcementSearch")), QStringLiteral("nothing like it"));
        QTRY_COMPARE(cards().size(), 0);
        // With no matches the field has to stay, or the user could not change the search. It is
        // hidden only in the case without any notices, as in noTokenShowsEmptyAndSendsNothing.
        QVERIFY(f.field(QStringLiteral("announcementSearch"))->isVisible());
    }

    void cardImage_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("loads at its own ratio") << false;
        QTest::newRow("broken") << true;
    }
    void cardImage()
    {
        QFETCH(bool, fails);
        f.backend->useAsApi();
        CannedReply reply = fails ? CannedReply::json(Json::object(), 404)
                                  : CannedReply::text(pngBytes(QSize(200, 100), Qt::red), 200, "image/png");
        // Held so that the loading state and its height can be read before the picture arrives.
        reply.held = true;
        f.backend->on("GET", QStringLiteral("/storage/p.png"), reply);
        AspectRatioNetworkImage image(f.backend->origin() + QStringLiteral("/storage/p.png"), 12);
        QCOMPARE(image.status(), AspectRatioNetworkImage::Status::loading);
        // Until its own ratio is known the picture takes 16:9, and 320 * 9 / 16 = 180.
        QCOMPARE(image.heightForWidth(320), 180);
        // The request must have reached the backend first, otherwise there is no held reply to
        // release.
        QTRY_VERIFY(f.lastTo(QStringLiteral("/storage/p.png")));
        f.backend->releaseHeld();
        QTRY_COMPARE(image.status(), fails ? AspectRatioNetworkImage::Status::failed : AspectRatioNetworkImage::Status::loaded);
        // The 200 by 100 picture is 2:1, so a width of 320 gives 160. A broken one keeps the 180
        // of the loading state, and the card does not jump.
        QCOMPARE(image.heightForWidth(320), fails ? 180 : 160);
    }

    // Pictures of the board, the editor and the poster for people to look at; only with
    // QB_SCREENSHOT_DIR set.
    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        const QString out = qEnvironmentVariable("QB_SCREENSHOT_DIR");
        // Skips before any global state is touched, so an ordinary run pays nothing for these
        // rows.
        if (out.isEmpty())
            QSKIP("QB_SCREENSHOT_DIR is not set");
        const QString files = qEnvironmentVariable("QB_SOURCE_DIR") + QStringLiteral("/tools/sample_backend/data");
        ThemeProvider::setDarkFlag(dark);
        // The application's theme, as the program applies it.
        const AppThemeData theme = dark ? AppTheme::buildDark(QColor::fromRgba(0xFF2563EB))
                                        : AppTheme::buildLight(QColor::fromRgba(0xFF2563EB));
        qApp->setPalette(theme.toPalette());
        qApp->setStyleSheet(theme.styleSheet());
        // Style sheet and palette belong to the application, so they are put back on every way
        // out, a failed check included.
        const auto plain = qScopeGuard([] {
            qApp->setStyleSheet(QString());
            qApp->setPalette(QPalette());
        });
        auto seedFile = QFile(files + QStringLiteral("/announcements.json"));
        QVERIFY(seedFile.open(QIODevice::ReadOnly));
        Json all = *parseJson(seedFile.readAll());
        m_records = Json::array();
        int day = 0;
        for (Json r : all) {
            if (json::text(json::find(r, "school_id")) == u"2")
                continue;
            for (const char *key : {"published_at", "created_at"}) {
                // A date starting with "@" is replaced by a real one before 2026-12-17. The
                // counter runs on over both keys and all records, so the first gets 2026-12-16,
                // the next 2026-12-15 and so on, and no two are the same.
                QString v = json::text(json::find(r, key));
                if (v.startsWith(u'@'))
                    r[key] = ss(QDate(2026, 12, 17).addDays(-(++day)).toString(Qt::ISODate));
            }
            QString image = json::text(json::find(r, "image_url"));
            // Put in front here because the sample data holds paths, while the replies below are
            // served from the loopback origin.
            if (!image.isEmpty())
                r["image_url"] = ss(f.backend->origin() + image);
            m_records.push_back(r);
        }
        for (const char *name : {"sports", "science", "vacation"}) {
            QFile picture(files + QStringLiteral("/files/announcements/%1.png").arg(QLatin1String(name)));
            QVERIFY(picture.open(QIODevice::ReadOnly));
            f.backend->on("GET", QStringLiteral("/storage/announcements/%1.png").arg(QLatin1String(name)),
                          CannedReply::text(picture.readAll(), 200, "image/png"));
        }
        Json user = backendUser("teacher");
        user["school_name"] = "Greenfield Public School";
        f.auth = f.signedIn(nullptr, false, user);
        serve();
        // A wide and a narrow window. The board is opened anew for each with the same sign-in and
        // records, and its navigator is destroyed at the end of the pass.
        for (QSize size : {QSize(1280, 720), QSize(420, 820)}) {
            QVERIFY(f.open(QStringLiteral("/announcements"), [this] { return new AnnouncementsScreen(*f.auth); }, size));
            QTRY_VERIFY(cards().size() >= 3);
            QTRY_VERIFY(!f.navigator->currentPage()->findChildren<AspectRatioNetworkImage *>().isEmpty());
            // Waits for each picture to finish, loaded or failed, since a grab taken earlier would
            // show placeholders and heights that still change.
            for (auto *image : f.navigator->currentPage()->findChildren<AspectRatioNetworkImage *>())
                QTRY_VERIFY(image->status() != AspectRatioNetworkImage::Status::loading);
            QVERIFY(test::drainEvents()); // layout settles after the pictures' ratios change (screenshots only)
            click(card(QStringLiteral("3")));
            const QString tag = QStringLiteral("%1_%2x%3").arg(dark ? "dark" : "light").arg(size.width()).arg(size.height());
            QVERIFY(f.navigator->window()->grab().save(out + QStringLiteral("/board_%1.png").arg(tag)));
            // The editor and the poster are taken once per theme, at the wide size.
            if (size.width() == 1280) {
                click(f.find<QToolButton>(QStringLiteral("addAnnouncementButton")));
                QTRY_VERIFY(f.find<QWidget>(QStringLiteral("announcementEditor")));
                QVERIFY(test::drainEvents());
                QVERIFY(f.navigator->window()->grab().save(out + QStringLiteral("/editor_%1.png").arg(tag)));
                f.find<QWidget>(QStringLiteral("announcementEditor"))->findChild<QToolButton *>(QStringLiteral("editorClose"))->click();
                QTRY_VERIFY(!f.find<QWidget>(QStringLiteral("announcementEditor")));
                click(card(QStringLiteral("1"))->findChild<QToolButton *>(QStringLiteral("shareAnnouncement")));
                // The poster's path is known only from the share call, so this waits until the
                // channel has been called.
                QTRY_VERIFY(!f.fake.channels->arguments.isEmpty());
                // QFile::copy does not overwrite an existing file, so the one from an earlier run
                // has to go first.
                QFile::remove(out + QStringLiteral("/poster_%1.png").arg(dark ? "dark" : "light"));
                QVERIFY(QFile::copy(f.fake.channels->arguments.last().value(QStringLiteral("path")).toString(),
                                    out + QStringLiteral("/poster_%1.png").arg(dark ? "dark" : "light")));
            }
            destroyNavigator(f.navigator);
        }
        ThemeProvider::setDarkFlag(false);
    }
};

QB_TEST_MAIN(TestAnnouncementScreen)
#include "test_announcement_screen.moc"
