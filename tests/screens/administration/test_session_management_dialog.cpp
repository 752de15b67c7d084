// The academic sessions dialog driven as a user would, against the loopback backend: the cards
// (badges, missing dates, actions only on sessions that are not active), the add and edit form
// and what it sends, activation with its report, deletion, the busy state, a failed load, and
// the form that cannot be dismissed while it saves.
#include "screens/screen_fixture.h"

#include "core/dialogs.h"
#include "screens/administration/admin_classes_screen.h"
#include "screens/administration/session_management_dialog.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QApplication>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// The list is read with GET and added to with POST on this one path. A row's id is appended for
// PUT and DELETE, and "/3/activate" for the activation of row 3.
const QString kSessions = QStringLiteral("/api/admin/academic-sessions");

// Gives an empty string when no toast is up or its label is not found, so a comparison with
// expected text fails instead of crashing.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

Json J(const char *text)
{
    return Json::parse(text);
}

// Each row covers another shape: 2 is active and complete, 3 is a draft with both dates, 4 has
// neither status nor dates, and 5 has no name. The tests find cards by these ids, so a change here
// reaches most of them.
const char *const kRows = R"([
 {"id":2,"name":"2026-27","status":"active","starts_on":"2026-04-01","ends_on":"2027-03-31"},
 {"id":3,"name":"2027-28","status":"draft","starts_on":"2027-04-01","ends_on":"2028-03-31"},
 {"id":4,"name":"Bridge"},
 {"id":5,"status":"completed","starts_on":"2025-04-01","ends_on":"2026-03-31"}])";

} // namespace

// Each test registers its replies, opens the dialog through open(), clicks, and then checks both
// the widgets and the requests the backend recorded. Cards and form are looked up afresh through
// the helpers, because a reload or a save can replace or close them.
class TestSessionManagementDialog : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // What the backend holds at the moment. A test assigns new rows in the middle of its run to
    // decide what the next load will show.
    Json m_rows;

    SessionManagementDialog *dialog() const { return qobject_cast<SessionManagementDialog *>(f.navigator->currentPage()); }

    // Returns null when the page does not open or is still loading after ten seconds, which is why
    // callers wrap it in QVERIFY. It answers the list path itself, so a test that needs another
    // reply there has to open the page on its own.
    SessionManagementDialog *open()
    {
        // A handler rather than a fixed reply: m_rows is read at the time of each GET, so a reload
        // sees rows assigned after the page was opened.
        f.backend->on("GET", kSessions, [this](const RecordedRequest &) { return CannedReply::json(envelope(m_rows)); });
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        if (!f.open(QStringLiteral("/admin-sessions"), [this] { return new SessionManagementDialog(*f.auth); }))
            return nullptr;
        SessionManagementDialog *d = dialog();
        if (!QTest::qWaitFor([d] { return !d->isLoading(); }, 10000))
            return nullptr;
        return d;
    }

    // Leaves out cards that are still children of the dialog but hidden, so the size is the number
    // of sessions a user can see.
    QList<QFrame *> cards() const
    {
        QList<QFrame *> shown;
        for (QFrame *card : dialog()->findChildren<QFrame *>(QStringLiteral("sessionCard")))
            if (card->isVisibleTo(dialog()))
                shown << card;
        return shown;
    }
    // The id is compared as text, so it does not matter whether the property holds a number or a
    // string. Null when no visible card has it; tests wait for the card before they click in it.
    QFrame *card(const QString &id) const
    {
        for (QFrame *c : cards())
            if (c->property("sessionId").toString() == id)
                return c;
        return nullptr;
    }
    static QString textIn(QWidget *w, const QString &name)
    {
        auto *label = w->findChild<QLabel *>(name);
        return label ? label->text() : QString();
    }
    // Null when the modal's content is no session form, so the tests wait on form() for its
    // opening and on !form() for its closing.
    SessionFormDialog *form() const { return qobject_cast<SessionFormDialog *>(modalNamed(f.navigator, QStringLiteral("sessionFormDialog")).content()); }
    // Runs through the whole record and keeps the last match. Null means no request with that
    // method was sent, which deletionAsksFirst uses to show that a cancelled deletion stays local.
    const RecordedRequest *lastWith(const QByteArray &method) const
    {
        const RecordedRequest *found = nullptr;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.method == method)
                found = &r;
        return found;
    }

private slots:
    // The dialog answers and the list of asked questions are static, shared by all tests. They are
    // cleared here and in cleanup() so that asked().first() is the running test's own question.
    void init()
    {
        f.setUp();
        Dialogs::reset();
        m_rows = J(kRows);
    }
    void cleanup()
    {
        f.tearDown();
        Dialogs::reset();
    }

    void cardsShowEachSession()
    {
        QVERIFY(open());
        // open() waits only for the loading to end, so the cards are awaited separately.
        QTRY_COMPARE(cards().size(), 4);
        QFrame *active = card(QStringLiteral("2"));
        QCOMPARE(textIn(active, QStringLiteral("sessionBadge")), QStringLiteral("ACTIVE"));
        QCOMPARE(textIn(active, QStringLiteral("sessionDates")), QStringLiteral("2026-04-01 to 2027-03-31"));
        QVERIFY(!active->findChild<QPushButton *>(QStringLiteral("sessionActivate")));
        QVERIFY(!active->findChild<QToolButton *>(QStringLiteral("sessionDelete")));
        QFrame *bridge = card(QStringLiteral("4"));
        // Row 4 carries no status at all and is shown as a draft, with the actions a draft has.
        QCOMPARE(textIn(bridge, QStringLiteral("sessionBadge")), QStringLiteral("DRAFT"));
        QCOMPARE(textIn(bridge, QStringLiteral("sessionDates")), QStringLiteral("No start date to No end date"));
        QVERIFY(bridge->findChild<QPushButton *>(QStringLiteral("sessionActivate")));
        QVERIFY(bridge->findChild<QToolButton *>(QStringLiteral("sessionEdit")));
        QFrame *old = card(QStringLiteral("5"));
        // Row 5 has no name, so the card falls back to the word "Session".
        QCOMPARE(textIn(old, QStringLiteral("sessionName")), QStringLiteral("Session"));
        QCOMPARE(textIn(old, QStringLiteral("sessionBadge")), QStringLiteral("COMPLETED"));
    }

    void addingUntouchedSendsTheDefaultName()
    {
        QVERIFY(open());
        f.backend->on("POST", kSessions, CannedReply::json(envelope(J(R"({"id":9})")), 201));
        click(f.find<QPushButton>(QStringLiteral("sessionsAddButton")));
        QTRY_VERIFY(form());
        QCOMPARE(form()->findChild<QLabel *>(QStringLiteral("sessionFormTitle"))->text(), QStringLiteral("Add Session"));
        QCOMPARE(form()->nameField()->text(), QStringLiteral("2026-27"));
        const int loads = f.requestsTo(kSessions);
        click(form()->saveButton());
        QTRY_VERIFY(!form());
        // Only the name goes out: dates that were not chosen are left out of the body, not sent as
        // null or empty text.
        QCOMPARE(lastWith("POST")->json(), J(R"({"name":"2026-27"})"));
        QTRY_COMPARE(f.requestsTo(kSessions), loads + 2); // the POST, then the new load
    }

    void editSendsTheFieldsAsTheyAre()
    {
        QVERIFY(open());
        f.backend->on("PUT", kSessions + QStringLiteral("/4"), CannedReply::json(envelope(J("{}"))));
        QTRY_VERIFY(card(QStringLiteral("4")));
        click(card(QStringLiteral("4"))->findChild<QToolButton *>(QStringLiteral("sessionEdit")));
        QTRY_VERIFY(form());
        QCOMPARE(form()->findChild<QLabel *>(QStringLiteral("sessionFormTitle"))->text(), QStringLiteral("Edit Session"));
        QCOMPARE(form()->startField()->text(), QString());
        // The picker opens on today whatever the field holds, and writes yyyy-MM-dd.
        f.fake.clock->current = QDateTime(QDate(2026, 12, 17), QTime(9, 0));
        // The answer has to be waiting before the click, because the click is what opens the
        // picker that takes it.
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("2027-03-01")));
        QTest::mouseClick(form()->startField(), Qt::LeftButton);
        QTRY_COMPARE(form()->startField()->text(), QStringLiteral("2027-03-01"));
        // From the keyboard too: the clicked field keeps the focus, and Return opens the picker.
        QTRY_COMPARE(QApplication::focusWidget(), form()->startField());
        // A different day from the first one, so the field can only reach it if Return really
        // opened the picker a second time.
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("2027-04-01")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(form()->startField()->text(), QStringLiteral("2027-04-01"));
        typeInto(form()->nameField(), QStringLiteral(" Bridge year "));
        click(form()->saveButton());
        QTRY_VERIFY(!form());
        QCOMPARE(lastWith("PUT")->path, kSessions + QStringLiteral("/4"));
        // The blanks around the name are kept as typed. Row 4 has no end date and none is picked,
        // so ends_on is missing from the body.
        QCOMPARE(lastWith("PUT")->json(), J(R"({"name":" Bridge year ","starts_on":"2027-04-01"})"));
    }

    void aRefusedSaveKeepsTheFormAndItCannotBeDismissedWhileSaving()
    {
        QVERIFY(open());
        CannedReply refused = CannedReply::json(Json{{"success", false}, {"message", "A session with this name already exists."}}, 422);
        // A held reply keeps the save under way for as long as the test needs to look at the busy
        // form.
        refused.held = true;
        f.backend->on("POST", kSessions, refused);
        click(f.find<QPushButton>(QStringLiteral("sessionsAddButton")));
        QTRY_VERIFY(form());
        const int before = f.backend->count();
        click(form()->saveButton());
        // The state is read only after the POST has arrived; before that the save might not have
        // begun.
        QVERIFY(f.backend->waitForRequests(before + 1));
        QVERIFY(form()->saveButton()->isBusy());
        QVERIFY(!form()->cancelButton()->isEnabled());
        QVERIFY(!modalNamed(f.navigator, QStringLiteral("sessionFormDialog")).isDismissible());
        // Exactly one reply was waiting, so the single click sent a single save.
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(toastText(), QStringLiteral("A session with this name already exists."));
        QVERIFY(form());
        QVERIFY(modalNamed(f.navigator, QStringLiteral("sessionFormDialog")).isDismissible());
    }

    void activationReportsAndReloads_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("toast");
        QTest::newRow("with a count") << R"({"updated_students":42})" << "Session activated. Updated 42 students";
        // A reply without the count is reported as 0 students, not as an error.
        QTest::newRow("without a count") << "{}" << "Session activated. Updated 0 students";
    }
    void activationReportsAndReloads()
    {
        QFETCH(QString, reply);
        QVERIFY(open());
        CannedReply answer = CannedReply::json(envelope(Json::parse(reply.toStdString())));
        // Held so that the disabled card actions can be checked while the activation is still
        // running.
        answer.held = true;
        f.backend->on("POST", kSessions + QStringLiteral("/3/activate"), answer);
        QTRY_VERIFY(card(QStringLiteral("3")));
        Dialogs::preload(Dialogs::Answer::yes());
        const int before = f.backend->count();
        click(card(QStringLiteral("3"))->findChild<QPushButton *>(QStringLiteral("sessionActivate")));
        QVERIFY(f.backend->waitForRequests(before + 1));
        QCOMPARE(Dialogs::asked().first().title, QStringLiteral("Activate Session"));
        QCOMPARE(Dialogs::asked().first().text, QStringLiteral("Activate 2027-28? Prepared students will move to their next classes."));
        // While it runs, the cards' actions wait; the add buttons do not.
        QVERIFY(dialog()->isBusy());
        QVERIFY(!card(QStringLiteral("4"))->findChild<QPushButton *>(QStringLiteral("sessionActivate"))->isEnabled());
        QVERIFY(!card(QStringLiteral("4"))->findChild<QToolButton *>(QStringLiteral("sessionEdit"))->isEnabled());
        QVERIFY(!card(QStringLiteral("4"))->findChild<QToolButton *>(QStringLiteral("sessionDelete"))->isEnabled());
        QVERIFY(f.find<QPushButton>(QStringLiteral("sessionsAddButton"))->isEnabled());
        // Assigned before the reply is released, since the reload follows the reply. Set later,
        // that load could still bring the four old rows and the wait for one card would fail.
        m_rows = J(R"([{"id":3,"name":"2027-28","status":"active"}])");
        QCOMPARE(f.backend->releaseHeld(), 1);
        QFETCH(QString, toast);
        QTRY_COMPARE(toastText(), toast);
        QTRY_COMPARE(cards().size(), 1);
        // The activation sends an empty JSON object as its body; the session is named by the path
        // alone.
        QCOMPARE(lastWith("POST")->json(), Json::object());
    }

    void deletionAsksFirst()
    {
        QVERIFY(open());
        f.backend->on("DELETE", kSessions + QStringLiteral("/4"), CannedReply::json(envelope(nullptr)));
        QTRY_VERIFY(card(QStringLiteral("4")));
        QSignalSpy done(dialog(), &SessionManagementDialog::actionFinished);
        Dialogs::preload(Dialogs::Answer::cancel());
        click(card(QStringLiteral("4"))->findChild<QToolButton *>(QStringLiteral("sessionDelete")));
        // The signal comes after a cancelled question too. Waiting for it first makes the next
        // check meaningful: by then a DELETE would have been recorded.
        QTRY_COMPARE(done.count(), 1);
        QVERIFY(!lastWith("DELETE"));
        QCOMPARE(Dialogs::asked().first().text, QStringLiteral("Are you sure you want to delete this session?"));
        m_rows = J(R"([{"id":2,"name":"2026-27","status":"active"}])");
        Dialogs::preload(Dialogs::Answer::yes());
        click(card(QStringLiteral("4"))->findChild<QToolButton *>(QStringLiteral("sessionDelete")));
        // The spy counts on from the cancelled attempt, so this second signal belongs to the
        // confirmed one.
        QTRY_COMPARE(done.count(), 2);
        QCOMPARE(lastWith("DELETE")->path, kSessions + QStringLiteral("/4"));
        QTRY_COMPARE(cards().size(), 1);
    }

    void aFailedActionIsAnErrorToast()
    {
        QVERIFY(open());
        f.backend->on("DELETE", kSessions + QStringLiteral("/4"), CannedReply::json(Json{{"success", false}, {"message", "Not allowed"}}, 403));
        QTRY_VERIFY(card(QStringLiteral("4")));
        QSignalSpy done(dialog(), &SessionManagementDialog::actionFinished);
        Dialogs::preload(Dialogs::Answer::yes());
        click(card(QStringLiteral("4"))->findChild<QToolButton *>(QStringLiteral("sessionDelete")));
        QTRY_COMPARE(done.count(), 1);
        // Compared at once, without waiting: the toast has to be up by the time actionFinished is
        // emitted.
        QCOMPARE(toastText(), QStringLiteral("Not allowed"));
        QVERIFY(!dialog()->isBusy());
        // The refused row is still listed and can be tried again, so the card's actions must come
        // back after a failure.
        QVERIFY(card(QStringLiteral("4"))->findChild<QToolButton *>(QStringLiteral("sessionDelete"))->isEnabled());
    }

    void aFailedLoadShowsItsTextAndAddStillWorks()
    {
        // The page is opened by hand here because open() would register the rows for this same GET
        // in place of the failure.
        f.backend->on("GET", kSessions, CannedReply::json(Json{{"success", false}, {"message", "Unable to load academic sessions"}}, 500));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(f.open(QStringLiteral("/admin-sessions"), [this] { return new SessionManagementDialog(*f.auth); }));
        QTRY_VERIFY(!dialog()->isLoading());
        QCOMPARE(f.find<QLabel>(QStringLiteral("sessionsFailure"))->text(), QStringLiteral("Unable to load academic sessions"));
        QVERIFY(f.find<QLabel>(QStringLiteral("sessionsFailure"))->isVisible());
        click(f.find<QPushButton>(QStringLiteral("sessionsAddButton")));
        QTRY_VERIFY(form());
    }
};

QB_TEST_MAIN(TestSessionManagementDialog)
#include "test_session_management_dialog.moc"
