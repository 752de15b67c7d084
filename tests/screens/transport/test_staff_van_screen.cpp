// The staff's view of "/van" against the loopback backend: the 5-second reload by role, staff
// requests that fail as empty lists, and new alerts through the shared coordinator (one
// sound, one dialog at a time).
#include "screens/transport/van_test_support.h"

#include "screens/transport/staff_van_screen.h"
#include "support/environment.h"

using namespace qb;
using namespace qb::test;

namespace {

QStringList opened;

// The rejection dialog's stand-in: the user closes it at once.
QCoro::Task<> closingDialog(QPointer<AuthProvider>, Json alert, std::function<void()>)
{
    opened << VanAlertCoordinator::alertId(alert);
    co_return;
}

Json alert(const Json &id, const char *student)
{
    Json a = Json{{"student_name", student}};
    if (!id.is_discarded())
        a["confirmation_id"] = id;
    return a;
}

} // namespace

class TestStaffVanScreen : public QObject
{
    Q_OBJECT

    ScreenFixture f;

    StaffVanScreen *openAs(const char *role) { return openVanScreen<StaffVanScreen>(f, backendUser(role)); }

    template <typename T = QWidget>
    T *in(VanScreen *screen, const QString &name) const
    {
        return screen->findChild<T *>(name);
    }

private slots:
    void init()
    {
        setUpVanTest(f);
        opened.clear();
        f.backend->on("GET", kVans, CannedReply::json(envelope(Json::array({Json{{"id", 1}, {"plate_number", "PB 65"}}}))));
        f.backend->on("GET", kAlerts, CannedReply::json(envelope(Json::array())));
    }
    void cleanup() { tearDownVanTest(f); }

    void staffReload_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("admin") << "admin" << true;
        QTest::newRow("receptionist") << "receptionist" << true;
        QTest::newRow("teacher") << "teacher" << true;
        QTest::newRow("office executive") << "office_executive" << false;
    }
    void staffReload()
    {
        QFETCH(QString, role);
        QFETCH(bool, reloads);
        StaffVanScreen *screen = openAs(role.toLatin1().constData());
        QVERIFY(screen);
        QVERIFY(screen->staffTimer().isActive());
        QCOMPARE(screen->staffTimer().interval(), 5000);
        const int before = f.requestsTo(kVans);
        screen->staffTick();
        QTRY_VERIFY(!screen->page()->isLoading());
        QCOMPARE(f.requestsTo(kVans), before + (reloads ? 1 : 0));
        // The refresh button reloads every role.
        screen->reload();
        QTRY_VERIFY(!screen->page()->isLoading());
        QCOMPARE(f.requestsTo(kVans), before + (reloads ? 2 : 1));
    }

    void failedStaffRequestsAreEmptyLists()
    {
        f.backend->on("GET", kVans, CannedReply::json(Json{{"success", false}, {"message", "Server error"}}, 500));
        f.backend->on("GET", kAlerts, CannedReply::text("<html>", 502));
        StaffVanScreen *screen = openAs("admin");
        QVERIFY(screen);
        QCOMPARE(screen->page()->state(), LoadingPage::State::content);
        QVERIFY(in<QWidget>(screen, QStringLiteral("staffBody"))->isVisible());
    }

    void newAlertsOpenOneAtATime()
    {
        VanAlertCoordinator::instance().setOpener(&closingDialog);
        f.backend->on("GET", kAlerts,
                      CannedReply::json(envelope(Json::array({alert(Json::value_t::discarded, "No id"), alert(Json(""), "Blank"),
                                                              alert(Json(7041), "Aarav"), alert(Json("7042"), "Ira")}))));
        StaffVanScreen *screen = openAs("admin");
        QVERIFY(screen);
        // One sound, then the first alert with an id; not the second in the same load.
        QTRY_COMPARE(opened, QStringList{QStringLiteral("7041")});
        QTRY_VERIFY(!f.fake.sound->played.isEmpty());
        const int sounds = f.fake.sound->played.size();
        // The next load offers the second; the dismissed first never again.
        screen->staffTick();
        QTRY_COMPARE(opened, (QStringList{QStringLiteral("7041"), QStringLiteral("7042")}));
        screen->staffTick();
        QTRY_VERIFY(!screen->page()->isLoading());
        QVERIFY(f.fake.sound->played.size() >= sounds);
        QCOMPARE(opened.size(), 2);
    }

};

QB_TEST_MAIN(TestStaffVanScreen)
#include "test_staff_van_screen.moc"
