/*
 * Checks the service that polls the unread summary, compares each word's count with the previous
 * poll and raises a notification, with a sound, for a rise. A test queues the backend's answers,
 * the summary route hands out one per request, and the fake platform records what was shown and
 * played. The first poll, made by initialize, only sets the baseline; later ones are made by hand
 * through fetchAndUpdateCounts(true) or, in one test, by the timer. Session, backend and navigator
 * are built anew for every test, while the timing of polls and sounds is static and shared.
 */
#include "context/auth_provider.h"
#include "services/alert_sound_player.h"
#include "services/desktop_notification_service.h"
#include "core/navigator.h"
#include "services/notification_navigation.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/loopback_backend.h"
#include "support/navigation.h"
#include "support/settle.h"

#include <QLabel>
#include <QQueue>

using namespace qb;

namespace {

// One poll's answer: a summary as the backend sends it, or "fail" for a 500.
using Replies = QStringList;
// "title|body|route" per notification raised after the first (silent) poll.
using Raised = QStringList;

// The baseline as JSON text, which lets a test check it even when nothing was raised.
QString counts(const DesktopNotificationService &service)
{
    return QString::fromStdString(dumpJson(service.lastCounts()));
}

// Most of the symbols used here lie above 0xFFFF and need two UTF-16 units, so a single QChar
// could not hold them; fromUcs4 builds the pair.
QString u(char32_t codePoint)
{
    return QString::fromUcs4(&codePoint, 1);
}

} // namespace

class TestDesktopNotificationService : public QObject
{
    Q_OBJECT

    test::FakePlatform m_fake{};
    std::unique_ptr<test::LoopbackBackend> m_backend;
    // The session whose service the polls go through, as in the application.
    std::unique_ptr<AuthProvider> m_session;
    std::shared_ptr<SchoolApiService> m_api;
    // Answers still to be given, one per request. Once it is empty the route answers "{}", a
    // summary without any words.
    QQueue<QByteArray> m_replies;
    // Turns null by itself when the navigator is deleted, so it does not dangle between tests.
    QPointer<Navigator> m_nav;

    // The payload of a notification is the route that a click opens. The list keeps the order in
    // which the notifications were raised.
    Raised raised() const
    {
        Raised list;
        for (const auto &n : m_fake.notifier->shown)
            list << n.title + QLatin1Char('|') + n.body + QLatin1Char('|') + n.payload;
        return list;
    }

    void queue(const Replies &replies)
    {
        for (const QString &r : replies)
            m_replies.enqueue(r.toUtf8());
    }

private slots:
    void initTestCase()
    {
        AlertSoundPlayer::setTiming({20, 20, 150});
        // Ten seconds keeps timer ticks out of the tests that poll by hand and compare exact
        // request counts. theTimerPolls shortens the interval for itself and then sets it back.
        DesktopNotificationService::setPollIntervalMs(10'000);
    }

    void init()
    {
        // The player's state is static, so a sound from the previous test may still be running. It
        // has to end before the new fake platform goes in, or it could mix with this test's
        // records.
        QTRY_VERIFY_WITH_TIMEOUT(!AlertSoundPlayer::isPlaying(), 5000);
        m_fake = test::installFakePlatform();
        m_session = std::make_unique<AuthProvider>();
        m_api = m_session->api();
        m_replies.clear();
        m_backend = std::make_unique<test::LoopbackBackend>();
        m_backend->useAsApi();
        m_backend->on("GET", QStringLiteral("/api/notifications/unread-summary"), [this](const test::RecordedRequest &) {
            const QByteArray next = m_replies.isEmpty() ? QByteArray("{}") : m_replies.dequeue();
            if (next == "fail")
                return test::CannedReply::json(Json{{"message", "Server error"}}, 500);
            // The prefix has five characters, hence mid(5) for the body. The delay of 300 ms
            // leaves time to poll again or sign out while the request is still out.
            if (next.startsWith("slow:")) {
                test::CannedReply reply = test::CannedReply::text(next.mid(5), 200, "application/json");
                reply.delayMs = 300;
                return reply;
            }
            return test::CannedReply::text(next, 200, "application/json");
        });
        m_nav = new Navigator;
        for (const QString route : {"/home", "/homework", "/online-tests", "/gallery", "/leave"})
            m_nav->addRoute(route, [route](const RouteSettings &) { return new QLabel(route); });
        QVERIFY(test::showNavigator(m_nav, QStringLiteral("/home")));
    }

    void cleanup()
    {
        // NotificationNavigation keeps static state that outlives a test, so it is reset while the
        // navigator still exists.
        NotificationNavigation::reset();
        test::destroyNavigator(m_nav);
        m_api.reset();
        m_session.reset();
        m_backend.reset();
    }

    void moduleTable_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("route");
        // A variation selector that asks for the coloured form of the symbol before it. It is a
        // character of its own, so a title without it would look much the same yet compare as
        // different.
        const QString vs = u(0xFE0F);
        QTest::newRow("homework") << "homework" << u(0x1F4DD) + " New Homework" << "/homework";
        QTest::newRow("announcements") << "announcements" << u(0x1F4E2) + " New Announcement" << "/announcements";
        QTest::newRow("circulars") << "circulars" << u(0x1F4C4) + " New Circular" << "/circulars";
        QTest::newRow("gallery") << "gallery" << u(0x1F5BC) + vs + " New Gallery Upload" << "/gallery";
        QTest::newRow("gatepass") << "gatepass" << u(0x1F6AA) + " New Gate Pass" << "/gatepass";
        QTest::newRow("leave") << "leave" << u(0x1F3D6) + vs + " Leave Request Update" << "/leave";
        QTest::newRow("resources") << "resources" << u(0x1F4DA) + " New Resource" << "/resources";
        QTest::newRow("tests") << "tests" << u(0x1F4CB) + " New Online Test" << "/online-tests";
        // A word outside the table gets the general title and leads home. The match is exact, so
        // the capital letter in the next row has the same effect.
        QTest::newRow("fees") << "fees" << u(0x1F514) + " School Update" << "/home";
        QTest::newRow("case matters") << "Homework" << u(0x1F514) + " School Update" << "/home";
    }
    void moduleTable()
    {
        QFETCH(QString, word);
        QFETCH(QString, title);
        QFETCH(QString, route);
        QCOMPARE(DesktopNotificationService::titleForModule(word), title);
        QCOMPARE(DesktopNotificationService::routeForModule(word), route);
    }

    // initialize (its silent poll takes the first reply), then one notifying poll per reply left.
    void polls_data()
    {
        // A word raises a notification when its count is above the previous one, and the text
        // tells the difference: 1 to 4 gives "3 new", and a difference of one is worded "a new".
        // Falls and equal counts raise nothing.
        QTest::addColumn<Replies>("replies");
        QTest::addColumn<Raised>("expected");
        const QString homework = u(0x1F4DD) + " New Homework";
        const QString tests = u(0x1F4CB) + " New Online Test";
        const QString school = u(0x1F514) + " School Update";
        const QString gallery = u(0x1F5BC) + u(0xFE0F) + " New Gallery Upload";
        const QString leave = u(0x1F3D6) + u(0xFE0F) + " Leave Request Update";
        QTest::newRow("first poll is silent") << Replies{"{\"homework\":2}"} << Raised{};
        QTest::newRow("one more homework")
            << Replies{"{\"homework\":2}", "{\"homework\":3}"} << Raised{homework + "|You have a new homework update|/homework"};
        QTest::newRow("tests 1 to 4") << Replies{"{\"tests\":1}", "{\"tests\":4}"}
                                      << Raised{tests + "|You have 3 new tests updates|/online-tests"};
        // A word absent from the previous summary counts as 0, so fees give 2 - 0 = 2. Homework
        // stays at 1 and is silent.
        QTest::newRow("fees appear") << Replies{"{\"homework\":1}", "{\"homework\":1,\"fees\":2}"}
                                     << Raised{school + "|You have 2 new fees updates|/home"};
        // The baseline follows the count down: after 5 and 2, the 3 is one more than the last
        // poll, although it is below the first.
        QTest::newRow("fall then rise") << Replies{"{\"gallery\":5}", "{\"gallery\":2}", "{\"gallery\":3}"}
                                        << Raised{gallery + "|You have a new gallery update|/gallery"};
        // The empty summary removes the word from the baseline, so the same count of 1 is news
        // again when it returns.
        QTest::newRow("word disappears and returns")
            << Replies{"{\"circulars\":1}", "{}", "{\"circulars\":1}"}
            << Raised{u(0x1F4C4) + " New Circular|You have a new circulars update|/circulars"};
        // The expected order is that of the keys in the reply, tests before homework, and not
        // alphabetical.
        QTest::newRow("two words in the summary's order")
            << Replies{"{\"tests\":0,\"homework\":0}", "{\"tests\":2,\"homework\":1}"}
            << Raised{tests + "|You have 2 new tests updates|/online-tests", homework + "|You have a new homework update|/homework"};
        // The 500 changes nothing, so the next difference is 3 - 1 = 2, measured from the last
        // good poll.
        QTest::newRow("failed poll keeps the baseline")
            << Replies{"{\"leave\":1}", "fail", "{\"leave\":3}"} << Raised{leave + "|You have 2 new leave updates|/leave"};
        // Nothing was learned from the failed first poll, so the next one compares with zero:
        // homework rises by 2, while gallery at 0 is no rise.
        QTest::newRow("failed first poll leaves no baseline")
            << Replies{"fail", "{\"homework\":2,\"gallery\":0}"} << Raised{homework + "|You have 2 new homework updates|/homework"};
        QTest::newRow("wrapped in data, counts as text")
            << Replies{"{\"success\":true,\"data\":{\"homework\":\"1\"}}", "{\"success\":true,\"data\":{\"homework\":\"2\"}}"}
            << Raised{homework + "|You have a new homework update|/homework"};
        QTest::newRow("same counts raise nothing") << Replies{"{\"homework\":2}", "{\"homework\":2}"} << Raised{};
    }
    void polls()
    {
        QFETCH(Replies, replies);
        QFETCH(Raised, expected);
        // Filled before initialize, because that call already takes the first answer. The loop
        // then starts at 1 and makes one poll for each answer left.
        queue(replies);
        DesktopNotificationService service(m_api);
        test::awaitTask(service.initialize(QStringLiteral("token-1")));
        QCOMPARE(m_fake.notifier->initialised, QStringList{QStringLiteral("Quillbury")});
        for (qsizetype i = 1; i < replies.size(); ++i)
            test::awaitTask(service.fetchAndUpdateCounts(true));
        QCOMPARE(m_backend->count(), replies.size());
        QCOMPARE(m_backend->last().header("authorization"), QByteArray("Bearer token-1"));
        // The sound check that follows expects at most one, which holds because no row raises
        // notifications in more than one poll.
        QTRY_COMPARE(raised(), expected);
        // One sound however many notifications one poll raised.
        QCOMPARE(m_fake.sound->played.size(), expected.isEmpty() ? 0 : 1);
    }

    void clickOpensTheModuleOverTheFirstScreen()
    {
        queue({"{\"tests\":1}", "{\"tests\":4}"});
        DesktopNotificationService service(m_api);
        test::awaitTask(service.initialize(QStringLiteral("t")));
        m_nav->push(QStringLiteral("/gallery"));
        m_nav->push(QStringLiteral("/leave"));
        test::awaitTask(service.fetchAndUpdateCounts(true));
        QTRY_COMPARE(m_fake.notifier->shown.size(), 1);
        // Both screens pushed above are removed: the stack goes from home, gallery, leave to home,
        // online-tests.
        m_fake.notifier->click(m_fake.notifier->shown.constFirst().payload);
        QCOMPARE(m_nav->names(), (QStringList{"/home", "/online-tests"}));
    }

    void startAndStop()
    {
        DesktopNotificationService service(m_api);
        // An empty token starts nothing: no timer, no request, and the notifier is not even
        // initialised.
        test::awaitTask(service.initialize(QString()));
        QVERIFY(!service.isRunning());
        QCOMPARE(m_backend->count(), 0);
        QVERIFY(m_fake.notifier->initialised.isEmpty());

        test::awaitTask(service.initialize(QStringLiteral("a")));
        QVERIFY(service.isRunning());
        QCOMPARE(service.pollTimer()->interval(), 10'000);
        service.dispose();
        QVERIFY(!service.isRunning());
        // Stopping ends the timer but leaves the last token readable.
        QCOMPARE(service.accessToken(), std::optional<QString>(QStringLiteral("a")));

        // Again: one timer only, and a fresh silent baseline.
        queue({"{\"homework\":5}"});
        test::awaitTask(service.initialize(QStringLiteral("b")));
        test::awaitTask(service.initialize(QStringLiteral("b")));
        QVERIFY(service.isRunning());
        // One request for "a" and two for "b". The second "b" found the queue empty and got "{}",
        // which replaced the homework count of 5 as the baseline; neither of them notified.
        QCOMPARE(m_backend->count(), 3);
        QCOMPARE(counts(service), QStringLiteral("{}"));
        QVERIFY(m_fake.notifier->shown.isEmpty());
    }

    void thePollNeverOverlapsItself()
    {
        queue({"{}", "slow:{\"homework\":1}", "{\"homework\":9}"});
        DesktopNotificationService service(m_api);
        test::awaitTask(service.initialize(QStringLiteral("t")));
        // The call sends its request at once and is kept without being awaited, so that the next
        // poll meets it half way.
        auto first = service.fetchAndUpdateCounts(true);
        test::awaitTask(service.fetchAndUpdateCounts(true)); // a tick while the first is out: skipped
        QVERIFY(m_backend->waitForRequests(2));
        test::awaitTask(std::move(first));
        // The requests are the one from initialize and the slow one. The answer with 9 was not
        // fetched, which the singular text below confirms: the rise is 1 - 0.
        QCOMPARE(m_backend->count(), 2);
        QTRY_COMPARE(m_fake.notifier->shown.size(), 1);
        QCOMPARE(m_fake.notifier->shown.constFirst().body, QStringLiteral("You have a new homework update"));
    }

    // An answer that comes back after sign-out, or after a new sign-in, raises nothing.
    void answersOfAnEndedSessionAreDropped_data()
    {
        QTest::addColumn<bool>("signInAgain");
        QTest::newRow("signed out") << false;
        QTest::newRow("signed in anew") << true;
    }
    void answersOfAnEndedSessionAreDropped()
    {
        QFETCH(bool, signInAgain);
        // The third answer is used only when signing in again, where it becomes the new silent
        // baseline while the slow one is still under way.
        queue({"{}", "slow:{\"homework\":3}", "{\"homework\":3}"});
        DesktopNotificationService service(m_api);
        test::awaitTask(service.initialize(QStringLiteral("first")));
        auto out = service.fetchAndUpdateCounts(true);
        service.dispose();
        if (signInAgain)
            test::awaitTask(service.initialize(QStringLiteral("second")));
        // The old poll is awaited so that its late answer has really arrived before the checks;
        // otherwise finding nothing raised would prove nothing. It also uses the local service,
        // which must outlive it.
        test::awaitTask(std::move(out));
        QVERIFY(test::drainEvents());
        QVERIFY(m_fake.notifier->shown.isEmpty());
        QVERIFY(m_fake.sound->played.isEmpty());
        QCOMPARE(counts(service), signInAgain ? QStringLiteral("{\"homework\":3}") : QStringLiteral("{}"));
    }

    void nothingIsRaisedWhileLocked()
    {
        // The session as the route table sees it: signed in, usable unless locked.
        bool locked = true;
        // The variable is captured by reference, so changing it below changes the view at once.
        // The change itself is not announced; that takes the call to sessionChanged.
        NotificationNavigation::setSessionView([&locked] {
            SessionView view;
            view.state = locked ? SessionState::locked : SessionState::ready;
            return view;
        });
        queue({"{\"homework\":1}", "{\"homework\":2}", "{\"homework\":4}"});
        DesktopNotificationService service(m_api);
        test::awaitTask(service.initialize(QStringLiteral("t")));
        test::awaitTask(service.fetchAndUpdateCounts(true));
        QVERIFY(test::drainEvents());
        QVERIFY(m_fake.notifier->shown.isEmpty());
        QVERIFY(m_fake.sound->played.isEmpty());
        // The rise seen while locked was absorbed; only the next one is told.
        locked = false;
        // The baseline moved from 1 to 2 during the lock, so this poll tells 4 - 2 = 2 and not 3.
        test::awaitTask(service.fetchAndUpdateCounts(true));
        QTRY_COMPARE(m_fake.notifier->shown.size(), 1);
        QCOMPARE(m_fake.notifier->shown.constFirst().body, QStringLiteral("You have 2 new homework updates"));

        // A click while locked is held until the session is usable again.
        locked = true;
        m_fake.notifier->click(QStringLiteral("/homework"));
        QVERIFY(test::drainEvents());
        QCOMPARE(m_nav->names(), QStringList{QStringLiteral("/home")});
        QVERIFY(NotificationNavigation::pendingNotification().has_value());
        locked = false;
        NotificationNavigation::sessionChanged();
        QTRY_COMPARE(m_nav->names(), (QStringList{"/home", "/homework"}));

        // After sign-out a click opens nothing and is not kept either.
        m_nav->pop();
        service.dispose();
        m_fake.notifier->click(QStringLiteral("/homework"));
        QVERIFY(test::drainEvents());
        QCOMPARE(m_nav->names(), QStringList{QStringLiteral("/home")});
        QVERIFY(!NotificationNavigation::pendingNotification().has_value());
    }

    void withoutNavigatorTheRiseIsAbsorbedQuietly()
    {
        queue({"{\"homework\":1}", "{\"homework\":2}"});
        DesktopNotificationService service(m_api);
        test::awaitTask(service.initialize(QStringLiteral("t")));
        // Taken away for the length of one poll and put back before the checks. The baseline still
        // reaches 2, so this rise will not be told later.
        Navigator::setInstance(nullptr);
        test::awaitTask(service.fetchAndUpdateCounts(true));
        Navigator::setInstance(m_nav);
        QVERIFY(test::drainEvents());
        QVERIFY(m_fake.notifier->shown.isEmpty());
        QVERIFY(m_fake.sound->played.isEmpty());
        QCOMPARE(counts(service), QStringLiteral("{\"homework\":2}"));
    }

    void theTimerPolls()
    {
        // Set before initialize so that the timer starts with the short interval.
        DesktopNotificationService::setPollIntervalMs(40);
        queue({"{\"gallery\":0}", "{\"gallery\":2}"});
        DesktopNotificationService service(m_api);
        test::awaitTask(service.initialize(QStringLiteral("t")));
        QTRY_COMPARE(m_fake.notifier->shown.size(), 1);
        QCOMPARE(m_fake.notifier->shown.constFirst().body, QStringLiteral("You have 2 new gallery updates"));
        // Four requests are two more than the queued answers, which shows that the timer goes on
        // repeating. The extra ones get "{}", a fall that raises nothing.
        QTRY_VERIFY(m_backend->count() >= 4);
        DesktopNotificationService::setPollIntervalMs(10'000);
    }
};

QB_TEST_MAIN(TestDesktopNotificationService)
#include "test_desktop_notification_service.moc"
