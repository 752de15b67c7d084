// The module workspace's item actions against the loopback backend, driven as a user would:
// review with the gate-pass code dialog, the reply dialog and its sending state, delete from the
// menu, bulk delete, with the exact requests sent and the messages shown; failures of every
// kind; and actions that end after their workspace has closed.

#include "support/workspace_fixture.h"

#include "widgets/unavailable_screen.h"
#include "workspace/feature_form_sheet.h"
#include "workspace/feature_dialogs.h"
#include "workspace/feature_registers.h"
#include "services/school_api_service.h"
#include "support/environment.h"
#include "widgets/action_menu.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTcpServer>

using namespace qb;
using namespace qb::test;

namespace {

// Turns a JSON literal written in a test into a value. The text must be valid JSON: a literal that
// does not parse is a mistake in the test itself, so it is caught by an assertion and not reported
// as a failed check.
Json parsed(const char *text)
{
    auto value = parseJson(std::string_view(text));
    Q_ASSERT(value);
    return *value;
}

// Splits the text of a JSON array into its elements, in their order, because serve() and
// listReply() take a vector of items and not one array value.
std::vector<Json> listOf(const char *text)
{
    std::vector<Json> items;
    // parsed() returns by value; the range-for binds that temporary and keeps it alive until the
    // loop ends, so the references to its items stay valid.
    for (const Json &item : parsed(text))
        items.push_back(item);
    return items;
}

// The order matters: row 0 is pass 7, still pending, and row 1 is pass 6, already approved.
// approvePass() expects a review on row 0 and none on row 1, and the tests set their PUT replies
// for /api/gatepasses/7.
const char *const kPasses = R"([
 {"id":7,"student_name":"Aarav Sharma","pickup_person":"Sunita Sharma","reason":"Dentist","status":"pending","created_at":"2025-03-14 09:20:00"},
 {"id":6,"student_name":"Diya Sharma","pickup_person":"Rajesh Sharma","reason":"Function","status":"approved","created_at":"2025-03-13 12:05:00"}
])";

// Row 0 (id 9) already has an admin_reply and row 1 (id 8) has none. The blank-reply test opens
// row 0 to see the current reply filled in; the tests that send open row 1, which starts empty, so
// their PUT goes to /api/feedback/8.
const char *const kFeedback = R"([
 {"id":9,"subject":"Bus timing","message":"Late again","admin_reply":"Checking it","created_at":"2025-03-13 08:10:00"},
 {"id":8,"subject":"Library hours","message":"Open till 5 pm","created_at":"2025-03-12 16:45:00"}
])";

// The body of a successful answer, with an empty object as its data unless a test gives some. The
// deletions use envelope(Json()) instead, whose data is null.
Json ok(const Json &data = Json::object())
{
    return envelope(data);
}

} // namespace

// Each test gives the backend its canned replies, opens a register through the fixture, acts on a
// row by its index, and then checks three things: the requests recorded, the toast, and whether
// the list was asked for again. The fixture f is set up anew for each test, so request counts
// start from nothing and the opening load of the list counts as 1.
class FeatureActionsTest : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;

    // The path comes without "/api", which is added here, as in reloaded(). The request lookups
    // below, puts(), deletes() and f.listRequests(), take the full path with "/api".
    void serve(const QString &path, const std::vector<Json> &items)
    {
        f.backend->on("GET", QStringLiteral("/api") + path, CannedReply::json(listReply(items)));
    }
    // Matches by the start of the path, so "/api/gatepasses" also finds "/api/gatepasses/7". A
    // request sent to a wrong id is therefore counted too and does not slip past the size checks.
    QList<const RecordedRequest *> puts(const QString &prefix) const { return f.requestsOf("PUT", prefix); }
    QList<const RecordedRequest *> deletes(const QString &prefix) const { return f.requestsOf("DELETE", prefix); }
    // Looks the dialog up afresh on every call and gives nullptr once it has left the navigator,
    // so !codeDialog() is how the tests see that it closed. A pointer kept from an earlier call
    // must not be used after that. replyDialog() works the same way.
    GatepassCodeDialog *codeDialog() const { return f.navigator->findChild<GatepassCodeDialog *>(); }
    ReplyDialog *replyDialog() const { return f.navigator->findChild<ReplyDialog *>(); }
    // Waits until the list has been loaded again after an action.
    bool reloaded(int listRequestsBefore, const QString &path) const
    {
        // Both conditions are needed: the count rises when the request arrives, while the screen
        // is still waiting for the answer. With 1 request before the action, this holds once there
        // are 2 and the screen has left its loading state. The caller must take the count before
        // the action, or a quick reload would already be in it and the wait would run out after 10
        // seconds.
        return QTest::qWaitFor([&] {
            return f.listRequests(QStringLiteral("/api") + path) > listRequestsBefore
                && f.screen->state() != ModuleFeatureScreen::State::loading;
        }, 10000);
    }
    // Opens the gate passes as an admin and presses "Approve" on the pending pass.
    void approvePass()
    {
        // No answer to the PUT is set here. Nothing is sent until the code is confirmed, so each
        // test can still choose between success and refusal after this returns.
        serve(QStringLiteral("/gatepasses"), listOf(kPasses));
        QVERIFY(f.openWorkspace(registers::gatepass()));
        QVERIFY(f.tile(0).mayReview);
        QVERIFY(!f.tile(1).mayReview);
        QVERIFY(f.clickPart(0, TilePart::approve));
        QTRY_VERIFY(codeDialog());
        // The cursor must be in the code field without a click. The focus may come later than the
        // dialog itself, hence a wait of its own.
        QTRY_VERIFY(codeDialog()->field()->hasFocus());
    }

private slots:
    // The backend must be up before anyone signs in. Admin is the default account; tests that need
    // a teacher call signIn() again before they open their workspace.
    void init()
    {
        f.setUp();
        f.signIn("admin");
    }
    void cleanup() { f.tearDown(); }

    // ---- Review ---------------------------------------------------------------------------

    void gatepassApprovalAsksForTheCode()
    {
        approvePass();
        f.backend->on("PUT", QStringLiteral("/api/gatepasses/7"), CannedReply::json(ok()));
        GatepassCodeDialog *dialog = codeDialog();
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("gatepassCodeTitle"))->text(), QStringLiteral("Verify Gatepass Code"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("gatepassCodeLabel"))->text(), QStringLiteral("Parent gatepass code"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("gatepassCodeHelper"))->text(),
                 QStringLiteral("Ask the parent for the six-digit code."));
        // In a button's text "&&" is drawn as a single "&", while one "&" alone would mark a
        // shortcut letter. text() returns the string as it was set, so both are expected here.
        QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("gatepassCodeVerify"))->text(), QStringLiteral("Verify && Approve"));

        // A space and five digits: the dialog stays, nothing is sent, no message.
        typeInto(dialog->field(), QStringLiteral(" 12345"));
        // The counter counts characters, the space included: 1 + 5 = 6. A full counter is thus not
        // enough, and the click that follows must still be turned down.
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("gatepassCodeCounter"))->text(), QStringLiteral("6/6"));
        click(dialog->findChild<QPushButton *>(QStringLiteral("gatepassCodeVerify")));
        QVERIFY(codeDialog());
        QVERIFY(puts(QStringLiteral("/api/gatepasses")).isEmpty());
        // More than six cannot be typed.
        typeInto(dialog->field(), QStringLiteral("4829135"));
        // Of the seven digits typed the last one, 5, is dropped. Nothing is left of " 12345"
        // either, since typeInto() replaces what the field held; otherwise the field would have
        // been full already.
        QCOMPARE(dialog->field()->text(), QStringLiteral("482913"));

        // Taken before the click, because the reload may follow the PUT at once.
        const int before = f.listRequests(QStringLiteral("/api/gatepasses"));
        click(dialog->findChild<QPushButton *>(QStringLiteral("gatepassCodeVerify")));
        QTRY_COMPARE(puts(QStringLiteral("/api/gatepasses")).size(), 1);
        QTRY_VERIFY(!codeDialog());
        const RecordedRequest *put = puts(QStringLiteral("/api/gatepasses")).constFirst();
        QCOMPARE(put->path, QStringLiteral("/api/gatepasses/7"));
        // Compared byte for byte, so the order of the keys and the lack of spaces count as well.
        // The code travels as a string, which would keep a leading zero.
        QCOMPARE(put->body, QByteArray(R"({"status":"approved","review_note":"Approved from mobile app","verification_code":"482913"})"));
        QCOMPARE(put->header("authorization"), "Bearer " + f.accessToken().toUtf8());
        QVERIFY(reloaded(before, QStringLiteral("/gatepasses")));
        // Compared without waiting: by the time the list has been loaded again, the message must
        // already be up.
        QCOMPARE(f.toastText(), QStringLiteral("Request approved"));
        QCOMPARE(f.screen->page(), 1);
    }

    void codeDialogGivenUpSendsNothing_data()
    {
        // Two ways to give up that must leave the same state, so the checks after the dialog has
        // closed are shared by both rows.
        QTest::addColumn<bool>("byScrim");
        QTest::newRow("Cancel") << false;
        QTest::newRow("a click outside") << true;
    }
    void codeDialogGivenUpSendsNothing()
    {
        QFETCH(bool, byScrim);
        approvePass();
        // A complete code is typed first. With an empty field the missing PUT would prove little,
        // as the dialog holds back an incomplete code anyway.
        typeInto(codeDialog()->field(), QStringLiteral("482913"));
        if (byScrim) {
            QWidget *scrim = f.navigator->findChild<QWidget *>(QStringLiteral("gatepassCodeScrim"));
            QVERIFY(scrim);
            // Without a position QTest clicks the middle of the widget; the point (5, 5) is near
            // the scrim's corner and stands for a click beside the dialog.
            QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(5, 5));
        } else {
            click(codeDialog()->findChild<QPushButton *>(QStringLiteral("gatepassCodeCancel")));
        }
        QTRY_VERIFY(!codeDialog());
        QVERIFY(puts(QStringLiteral("/api/gatepasses")).isEmpty());
        // The one request is the load on opening: giving up changes nothing on the server, so the
        // list is not asked for again.
        QCOMPARE(f.listRequests(QStringLiteral("/api/gatepasses")), 1);
        QVERIFY(f.tile(0).mayReview && !f.tile(0).busy); // still pending, ready again
        QVERIFY(!AppFeedback::currentToast());
    }

    void gatepassRejectionAsksNoCode()
    {
        serve(QStringLiteral("/gatepasses"), listOf(kPasses));
        f.backend->on("PUT", QStringLiteral("/api/gatepasses/7"), CannedReply::json(ok()));
        QVERIFY(f.openWorkspace(registers::gatepass()));
        QVERIFY(f.clickPart(0, TilePart::reject));
        // The PUT is awaited first. Once it has gone out without any code being typed, the check
        // for a missing dialog means that none held the request back, not that it was merely
        // looked for too early.
        QTRY_COMPARE(puts(QStringLiteral("/api/gatepasses")).size(), 1);
        QVERIFY(!codeDialog());
        QCOMPARE(puts(QStringLiteral("/api/gatepasses")).constFirst()->body,
                 QByteArray(R"({"status":"rejected","review_note":"Rejected from mobile app"})"));
        QTRY_COMPARE(f.toastText(), QStringLiteral("Request rejected"));
    }

    // A leave approval has no code.
    void leaveApprovalSendsStatusAndNote()
    {
        f.signIn("teacher");
        // The status is written "Pending" here, with a capital, unlike the passes' "pending". The
        // item must still offer its review, or the click on "Approve" below would find nothing to
        // press.
        serve(QStringLiteral("/leave-requests"),
              listOf(R"([{"id":5,"student_name":"Kabir","from_date":"2025-03-17","reason":"Fever","status":"Pending"}])"));
        f.backend->on("PUT", QStringLiteral("/api/leave-requests/5"), CannedReply::json(ok()));
        QVERIFY(f.openWorkspace(registers::studentLeave(true)));
        QVERIFY(f.clickPart(0, TilePart::approve));
        QTRY_COMPARE(puts(QStringLiteral("/api/leave-requests")).size(), 1);
        QCOMPARE(puts(QStringLiteral("/api/leave-requests")).constFirst()->body,
                 QByteArray(R"({"status":"approved","review_note":"Approved from mobile app"})"));
        QTRY_COMPARE(f.toastText(), QStringLiteral("Request approved"));
    }

    // A refused review shows the backend's text; the list is not loaded again and the item can
    // be reviewed once more.
    void refusedReviewShowsTheBackendsText()
    {
        approvePass();
        // The code typed below has the full six digits, so the dialog lets it through and the
        // refusal comes from the backend alone.
        f.backend->on("PUT", QStringLiteral("/api/gatepasses/7"),
                      CannedReply::json(parsed(R"({"success":false,"message":"Invalid gatepass code. Ask the parent for the six-digit code."})"), 422));
        typeInto(codeDialog()->field(), QStringLiteral("111111"));
        click(codeDialog()->findChild<QPushButton *>(QStringLiteral("gatepassCodeVerify")));
        QTRY_COMPARE(f.toastText(), QStringLiteral("Invalid gatepass code. Ask the parent for the six-digit code."));
        // Still only the opening load. After a success this count would rise to 2.
        QCOMPARE(f.listRequests(QStringLiteral("/api/gatepasses")), 1);
        QTRY_VERIFY(!f.tile(0).busy);
        QVERIFY(f.tile(0).mayReview);
    }

    // ---- Reply ----------------------------------------------------------------------------

    void replyBlankSendsNothing()
    {
        serve(QStringLiteral("/feedback"), listOf(kFeedback));
        QVERIFY(f.openWorkspace(registers::feedback()));
        QCOMPARE(f.openMenu(0), QStringList{"featureMenuReply"});
        QVERIFY(f.chooseMenuEntry(QStringLiteral("featureMenuReply")));
        QTRY_VERIFY(replyDialog());
        auto *field = replyDialog()->findChild<QPlainTextEdit *>(QStringLiteral("replyField"));
        QCOMPARE(field->toPlainText(), QStringLiteral("Checking it")); // the current reply
        QCOMPARE(replyDialog()->findChild<QLabel *>(QStringLiteral("replyTitle"))->text(), QStringLiteral("Reply to Feedback"));
        // The current reply has to go first: "Checking it" with three spaces added would still be
        // text worth sending. What is left is spaces only, which counts as blank.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, QStringLiteral("   "));
        click(replyDialog()->findChild<QPushButton *>(QStringLiteral("replySend")));
        QVERIFY(replyDialog());
        QVERIFY(!replyDialog()->isSending());
        QVERIFY(puts(QStringLiteral("/api/feedback")).isEmpty());
        click(replyDialog()->findChild<QPushButton *>(QStringLiteral("replyCancel")));
        QTRY_VERIFY(!replyDialog());
    }

    void replySendsAndCloses()
    {
        serve(QStringLiteral("/feedback"), listOf(kFeedback));
        // The delay of 400 ms holds the dialog in its sending state long enough for the checks
        // between the click and the arrival of the answer.
        CannedReply slow = CannedReply::json(ok());
        slow.delayMs = 400;
        f.backend->on("PUT", QStringLiteral("/api/feedback/8"), slow);
        QVERIFY(f.openWorkspace(registers::feedback()));
        QVERIFY(!f.openMenu(1).isEmpty());
        QVERIFY(f.chooseMenuEntry(QStringLiteral("featureMenuReply")));
        QTRY_VERIFY(replyDialog());
        auto *field = replyDialog()->findChild<QPlainTextEdit *>(QStringLiteral("replyField"));
        QCOMPARE(field->toPlainText(), QString());
        // The spaces at both ends are typed on purpose: the body checked below holds the text
        // without them.
        QTest::keyClicks(field, QStringLiteral("  We will keep it open till 5.  "));
        const int before = f.listRequests(QStringLiteral("/api/feedback"));
        click(replyDialog()->findChild<QPushButton *>(QStringLiteral("replySend")));
        // Sending: everything disabled, the ring and "Sending...", no dismissing.
        QVERIFY(replyDialog()->isSending());
        QVERIFY(!field->isEnabled());
        QVERIFY(!replyDialog()->findChild<QPushButton *>(QStringLiteral("replyCancel"))->isEnabled());
        QVERIFY(replyDialog()->findChild<QLabel *>(QStringLiteral("replySendingLabel"))->isVisible());
        QCOMPARE(replyDialog()->findChild<QLabel *>(QStringLiteral("replySendingLabel"))->text(), QStringLiteral("Sending..."));
        // The key goes to the navigator, which could otherwise close its topmost dialog on Esc;
        // while a reply is being sent the dialog has to stay.
        QTest::keyClick(f.navigator, Qt::Key_Escape);
        QVERIFY(replyDialog());
        QTRY_COMPARE(puts(QStringLiteral("/api/feedback")).size(), 1);
        QCOMPARE(puts(QStringLiteral("/api/feedback")).constFirst()->path, QStringLiteral("/api/feedback/8"));
        QCOMPARE(puts(QStringLiteral("/api/feedback")).constFirst()->body, QByteArray(R"({"admin_reply":"We will keep it open till 5."})"));
        QTRY_VERIFY(!replyDialog());
        QVERIFY(reloaded(before, QStringLiteral("/feedback")));
        QCOMPARE(f.toastText(), QStringLiteral("Reply sent"));
    }

    // A failed reply shows its text and leaves the dialog ready to send again with the text
    // kept: a refusal by the backend, and a backend that cannot be reached.
    void failedReplyKeepsTheDialog_data()
    {
        QTest::addColumn<bool>("unreachable");
        QTest::newRow("refused") << false;
        QTest::newRow("no connection") << true;
    }
    void failedReplyKeepsTheDialog()
    {
        QFETCH(bool, unreachable);
        serve(QStringLiteral("/feedback"), listOf(kFeedback));
        f.backend->on("PUT", QStringLiteral("/api/feedback/8"),
                      CannedReply::json(parsed(R"({"success":false,"message":"Reply could not be saved"})"), 500));
        QVERIFY(f.openWorkspace(registers::feedback()));
        QVERIFY(!f.openMenu(1).isEmpty());
        QVERIFY(f.chooseMenuEntry(QStringLiteral("featureMenuReply")));
        QTRY_VERIFY(replyDialog());
        auto *field = replyDialog()->findChild<QPlainTextEdit *>(QStringLiteral("replyField"));
        QTest::keyClicks(field, QStringLiteral("Noted"));
        // The servers are closed only now, because the list and the menu above still need them.
        // The PUT is then the first request to find nobody listening.
        if (unreachable) {
            for (QTcpServer *server : f.backend->servers())
                server->close();
        }
        click(replyDialog()->findChild<QPushButton *>(QStringLiteral("replySend")));
        QTRY_VERIFY(!f.toastText().isEmpty());
        // Only the refusal has a text fixed by this test. For the lost connection it is enough
        // that some message appears.
        if (!unreachable)
            QCOMPARE(f.toastText(), QStringLiteral("Reply could not be saved"));
        QTRY_VERIFY(!replyDialog()->isSending());
        QVERIFY(field->isEnabled());
        QCOMPARE(field->toPlainText(), QStringLiteral("Noted"));
        QVERIFY(replyDialog()->findChild<QPushButton *>(QStringLiteral("replySend"))->isEnabled());
        QCOMPARE(f.listRequests(QStringLiteral("/api/feedback")), 1);
    }

    // ---- Delete ---------------------------------------------------------------------------

    void deleteFromTheMenuAsksNothing()
    {
        f.signIn("teacher");
        // The first id is a string with a slash in it, the second a plain number. The deletion is
        // made on the first, the harder one to put into a path.
        serve(QStringLiteral("/circulars"),
              listOf(R"([{"id":"c/3","title":"Holiday","published_at":"2025-03-01 09:00:00"},{"id":2,"title":"Uniform"}])"));
        // Answers whatever has no reply of its own. Any DELETE succeeds here, so a wrongly built
        // path shows up in the comparison below and not as a 404 on the way.
        f.backend->otherwise([](const RecordedRequest &r) {
            return r.method == "DELETE" ? CannedReply::json(envelope(Json())) : CannedReply::json(Json::object(), 404);
        });
        QVERIFY(f.openWorkspace(registers::circulars()));
        // A teacher may add, edit and delete circulars.
        QCOMPARE(f.openMenu(0), (QStringList{"featureMenuEdit", "featureMenuDelete"}));
        // "Delete" is the menu's destructive entry, drawn in red.
        auto *menu = qobject_cast<ActionMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(ActionMenu::isDestructive(menu->actions().at(1)), true);
        QCOMPARE(ActionMenu::isDestructive(menu->actions().at(0)), false);
        const int before = f.listRequests(QStringLiteral("/api/circulars"));
        QVERIFY(f.chooseMenuEntry(QStringLiteral("featureMenuDelete")));
        QTRY_COMPARE(deletes(QStringLiteral("/api/circulars")).size(), 1);
        // The id is one path segment, whatever it holds.
        QCOMPARE(deletes(QStringLiteral("/api/circulars")).constFirst()->rawPath, QByteArray("/api/circulars/c%2F3"));
        // A single deletion from the menu opens no confirming dialog, unlike the bulk deletion
        // further down.
        QVERIFY(Dialogs::asked().isEmpty());
        QVERIFY(reloaded(before, QStringLiteral("/circulars")));
        QCOMPARE(f.toastText(), QStringLiteral("Circulars deleted"));
    }

    void editOpensTheForm()
    {
        f.signIn("teacher");
        serve(QStringLiteral("/circulars"), listOf(R"([{"id":2,"title":"Uniform"}])"));
        QVERIFY(f.openWorkspace(registers::circulars()));
        QVERIFY(!f.openMenu(0).isEmpty());
        // The form opens as a sheet inside the same navigator, so both the sheet and its title are
        // looked up from there.
        QVERIFY(f.chooseMenuEntry(QStringLiteral("featureMenuEdit")));
        QTRY_VERIFY(f.navigator->findChild<FeatureFormSheet *>(QStringLiteral("featureFormSheet")));
        auto *title = f.navigator->findChild<FeatureFormSheet *>()->findChild<ElidedLabel *>(QStringLiteral("featureFormTitle"));
        QCOMPARE(title->text(), QStringLiteral("Edit Circulars"));
    }

    // Three selected; the second deletion fails: the first is gone, the third never sent, the
    // backend's text shown, the selection as it was and no reload.
    void bulkDeleteStopsAtTheFirstFailure()
    {
        f.backend->on("GET", QStringLiteral("/api/books"), CannedReply::json(listReply(books(5))));
        // Only books 5 and 3 get an answer. Book 4 has none, as its deletion must not be sent
        // after the failure of book 3.
        f.backend->on("DELETE", QStringLiteral("/api/books/5"), CannedReply::json(envelope(Json())));
        f.backend->on("DELETE", QStringLiteral("/api/books/3"),
                      CannedReply::json(parsed(R"({"success":false,"message":"Book is issued to a student"})"), 422));
        QVERIFY(f.openWorkspace(booksConfig()));
        // Holding a card down starts the selection and also selects that card. From then on a
        // click on a card's body selects it just as its check box does.
        QVERIFY(f.holdDown(0, [this] { return f.screen->selectMode(); }));   // book 5
        QVERIFY(f.clickPart(2, TilePart::checkBox));                          // book 3
        QVERIFY(f.clickPart(1, TilePart::card));                              // book 4
        // The ids stand in the order of selection, 5, 3, 4, and not in that of the list, 5, 4, 3.
        // This tells apart the two possible orders of deletion: in list order book 4 would be sent
        // second.
        QTRY_COMPARE(f.screen->selectedIds(), (QStringList{"5", "3", "4"}));
        click(f.inScreen(QStringLiteral("featureBulkDelete")));
        QTRY_VERIFY(f.navigator->findChild<QPushButton *>(QStringLiteral("dialogOk")));
        QCOMPARE(Dialogs::asked().constLast().title, QStringLiteral("Delete 3 Library Books?"));
        QCOMPARE(Dialogs::asked().constLast().text, QStringLiteral("Selected records will be removed permanently."));
        QCOMPARE(f.navigator->findChild<QPushButton *>(QStringLiteral("dialogOk"))->text(), QStringLiteral("Delete"));
        click(f.navigator->findChild<QPushButton *>(QStringLiteral("dialogOk")));
        QTRY_COMPARE(f.toastText(), QStringLiteral("Book is issued to a student"));
        QStringList sent;
        for (const RecordedRequest *r : deletes(QStringLiteral("/api/books")))
            sent << r->path;
        QCOMPARE(sent, (QStringList{"/api/books/5", "/api/books/3"}));
        // Book 5 is already deleted on the server yet stays selected, since a failure leaves both
        // the selection and the list untouched.
        QCOMPARE(f.screen->selectedIds(), (QStringList{"5", "3", "4"}));
        QVERIFY(f.screen->selectMode());
        QCOMPARE(f.listRequests(), 1);
        QVERIFY(f.inScreen<QPushButton>(QStringLiteral("featureBulkDelete"))->isEnabled());
    }

    void bulkDeleteAll()
    {
        f.backend->on("GET", QStringLiteral("/api/books"), CannedReply::json(listReply(books(3))));
        f.backend->otherwise([](const RecordedRequest &r) {
            return r.method == "DELETE" ? CannedReply::json(envelope(Json())) : CannedReply::json(Json::object(), 404);
        });
        QVERIFY(f.openWorkspace(booksConfig()));
        QVERIFY(f.holdDown(0, [this] { return f.screen->selectMode(); }));
        // Book 3 is already selected by the long press. Selecting all has to add the other two
        // without dropping it, which the three deletions below confirm.
        click(f.inScreen(QStringLiteral("featureSelectAll")));
        click(f.inScreen(QStringLiteral("featureBulkDelete")));
        QTRY_VERIFY(f.navigator->findChild<QPushButton *>(QStringLiteral("dialogOk")));
        click(f.navigator->findChild<QPushButton *>(QStringLiteral("dialogOk")));
        QTRY_COMPARE(f.toastText(), QStringLiteral("3 records deleted"));
        QCOMPARE(deletes(QStringLiteral("/api/books")).size(), 3);
        QVERIFY(!f.screen->selectMode());
        QVERIFY(f.screen->selectedIds().isEmpty());
        // One load on opening and one after the whole batch, 2 in all; a reload after each
        // deletion would give 4.
        QTRY_COMPARE(f.listRequests(), 2);
    }

    void bulkDeleteCancelled()
    {
        f.backend->on("GET", QStringLiteral("/api/books"), CannedReply::json(listReply(books(3))));
        QVERIFY(f.openWorkspace(booksConfig()));
        QVERIFY(f.holdDown(0, [this] { return f.screen->selectMode(); }));
        click(f.inScreen(QStringLiteral("featureBulkDelete")));
        QTRY_VERIFY(f.navigator->findChild<QPushButton *>(QStringLiteral("dialogCancel")));
        click(f.navigator->findChild<QPushButton *>(QStringLiteral("dialogCancel")));
        QTRY_VERIFY(!f.navigator->findChild<QPushButton *>(QStringLiteral("dialogCancel")));
        QVERIFY(deletes(QStringLiteral("/api/books")).isEmpty());
        // books(3) lists its highest id first, so the card held down in row 0 is book 3.
        // Cancelling keeps it selected and leaves the button ready for another try.
        QCOMPARE(f.screen->selectedIds(), QStringList{"3"});
        QVERIFY(f.screen->selectMode());
        QVERIFY(f.inScreen<QPushButton>(QStringLiteral("featureBulkDelete"))->isEnabled());
    }

    // ---- Items without an id, and closed workspaces ----------------------------------------

    void itemWithoutIdOffersNoAction()
    {
        // The item is pending and so would offer a review if it had an id; the id is the only
        // thing that holds the buttons back.
        serve(QStringLiteral("/gatepasses"), listOf(R"([{"pickup_person":"Sunita","status":"pending"}])"));
        QVERIFY(f.openWorkspace(registers::gatepass()));
        QVERIFY(!f.tile(0).mayReview);
        // A part that the tile does not show has a point with a negative x.
        QVERIFY(f.pointOf(0, TilePart::approve).x() < 0);
        QCOMPARE(f.tile(0).status.value_or(QString()), QStringLiteral("pending"));
    }

    // A deletion that ends after its workspace has closed shows nothing and loads nothing.
    void closedWhileDeletingTouchesNothing()
    {
        f.signIn("teacher");
        serve(QStringLiteral("/circulars"), listOf(R"([{"id":2,"title":"Uniform"}])"));
        CannedReply slow = CannedReply::json(envelope(Json()));
        // Leaves 300 ms in which to close the workspace while the deletion is still under way.
        slow.delayMs = 300;
        f.backend->on("DELETE", QStringLiteral("/api/circulars/2"), slow);
        // Compared with the count at the end, not with zero, so failures from earlier tests do not
        // matter. Nobody awaits the deletion once its screen is gone, so an error in it would show
        // only in this count.
        const int failures = detachedFailureCount();
        QVERIFY(f.openWorkspace(registers::circulars()));
        // A QPointer turns null when the screen is destroyed, which is how the test knows that the
        // page has really gone and is not just hidden.
        QPointer<ModuleFeatureScreen> page = f.screen;
        QVERIFY(!f.openMenu(0).isEmpty());
        QVERIFY(f.chooseMenuEntry(QStringLiteral("featureMenuDelete")));
        // The request must have reached the backend before the workspace closes; otherwise the
        // test might close it before there was anything to outlive it.
        QTRY_COMPARE(deletes(QStringLiteral("/api/circulars")).size(), 1);
        QVERIFY(f.navigator->pop());
        QTRY_VERIFY(page.isNull());
        // A request sent after the deletion's, answered after the same delay: by then the
        // deletion's reply has been delivered.
        CannedReply barrier = CannedReply::json(envelope(Json::array()));
        barrier.delayMs = 300;
        f.backend->on("GET", QStringLiteral("/api/barrier"), barrier);
        // A service of the test's own, since the workspace that sent the deletion no longer
        // exists.
        SchoolApiService api(RequestFunnel::makeClient());
        awaitTask(api.getFeatureList(f.accessToken(), QStringLiteral("/barrier")));
        QVERIFY(!AppFeedback::currentToast());
        QCOMPARE(f.listRequests(QStringLiteral("/api/circulars")), 1);
        QCOMPARE(detachedFailureCount(), failures);
    }

    // A reply that ends after the workspace has closed closes its dialog and shows nothing.
    void closedWhileReplyingTouchesNothing()
    {
        serve(QStringLiteral("/feedback"), listOf(kFeedback));
        CannedReply slow = CannedReply::json(ok());
        slow.delayMs = 300;
        f.backend->on("PUT", QStringLiteral("/api/feedback/8"), slow);
        QVERIFY(f.openWorkspace(registers::feedback()));
        QPointer<ModuleFeatureScreen> page = f.screen;
        QVERIFY(!f.openMenu(1).isEmpty());
        QVERIFY(f.chooseMenuEntry(QStringLiteral("featureMenuReply")));
        QTRY_VERIFY(replyDialog());
        QTest::keyClicks(replyDialog()->findChild<QPlainTextEdit *>(QStringLiteral("replyField")), QStringLiteral("Noted"));
        click(replyDialog()->findChild<QPushButton *>(QStringLiteral("replySend")));
        QTRY_COMPARE(puts(QStringLiteral("/api/feedback")).size(), 1);
        QVERIFY(f.navigator->pop());
        QTRY_VERIFY(page.isNull());
        // The dialog outlasts the page until the reply has ended, so its closing marks that moment
        // and no barrier request is used as in the test above.
        QTRY_VERIFY(!replyDialog());
        QVERIFY(!AppFeedback::currentToast());
        QCOMPARE(f.listRequests(QStringLiteral("/api/feedback")), 1);
    }
};

// The .moc file has to be included after the class: with a Q_OBJECT class defined in a .cpp file,
// the code moc generates needs the full definition, and without it the program does not link.
QB_TEST_MAIN(FeatureActionsTest)
#include "test_feature_actions.moc"
