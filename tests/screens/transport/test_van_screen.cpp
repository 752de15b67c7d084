// The frame of "/van": the route picks the staff's or the parent's view by role, and each
// shows the title by role, its title-bar actions either side of 600 px, its body and its
// requests.
#include "screens/transport/van_test_support.h"

#include "screens/transport/parent_van_screen.h"
#include "screens/transport/staff_van_screen.h"
#include "support/environment.h"
#include "widgets/top_bar.h"

#include <QToolButton>

using namespace qb;
using namespace qb::test;

namespace {

const QString kLive = QStringLiteral("/api/van/live/s1");

} // namespace

class TestVanScreen : public QObject
{
    Q_OBJECT

    ScreenFixture f;

    // Returns only after the first load has ended, which is why the requests can be compared as a
    // complete list right afterwards. Gives nullptr when the screen did not open.
    VanScreen *openAs(const char *role, QSize size) { return openVanScreen(f, backendUser(role), size); }

    // Searches the whole tree below the screen and gives nullptr when nothing has that name and
    // type. That tells a button that was never created, such as the add button for most roles,
    // from one that is merely hidden.
    template <typename T = QWidget>
    T *in(VanScreen *screen, const QString &name) const
    {
        return screen->findChild<T *>(name);
    }
    // Whether the screen has the widget and shows it.
    bool shown(VanScreen *screen, const QString &name) const
    {
        QWidget *widget = in<QWidget>(screen, name);
        return widget && widget->isVisible();
    }

private slots:
    void init()
    {
        // Leaves the map override on, so the maps look for their tiles at a local path and not at
        // the backend.
        setUpVanTest(f);
        f.backend->on("GET", kVans, CannedReply::json(envelope(Json::array())));
        f.backend->on("GET", kAlerts, CannedReply::json(envelope(Json::array())));
        // A null van is the parent's no-van state, enough for a test of the frame.
        f.backend->on("GET", kLive, CannedReply::json(envelope(Json{{"van", Json()}})));
    }
    void cleanup() { tearDownVanTest(f); }

    void frameByRole_data()
    {
        // "staff" decides the view, its body and the track-all button, while "title" and "add"
        // vary within the staff roles: only the admin gets the add button.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("staff");
        QTest::addColumn<bool>("add");
        QTest::addColumn<QStringList>("requests");
        const QStringList staff{kVans, kAlerts};
        QTest::newRow("admin") << "admin" << "Van Tracking" << true << true << staff;
        QTest::newRow("receptionist") << "receptionist" << "Student Van Management" << true << false << staff;
        QTest::newRow("teacher") << "teacher" << "Student Van Management" << true << false << staff;
        QTest::newRow("office executive") << "office_executive" << "Van Tracking" << true << false << staff;
        QTest::newRow("parent") << "parent" << "Van Tracking" << false << false << QStringList{kLive};
        QTest::newRow("librarian: the parent's view, no van") << "librarian" << "Van Tracking" << false << false << QStringList{};
    }
    void frameByRole()
    {
        QFETCH(QString, role);
        QFETCH(QString, title);
        QFETCH(bool, staff);
        QFETCH(bool, add);
        QFETCH(QStringList, requests);
        // The two sides of the limit: at 599 the track-all button is hidden even for staff, at 600
        // it shows.
        for (const int width : {599, 600}) {
            VanScreen *screen = openAs(role.toLatin1().constData(), QSize(width, 700));
            QVERIFY(screen);
            // The route picks the view by role.
            QCOMPARE(qobject_cast<StaffVanScreen *>(screen) != nullptr, staff);
            QCOMPARE(qobject_cast<ParentVanScreen *>(screen) != nullptr, !staff);
            QCOMPARE(screen->topBar()->title(), title);
            QCOMPARE(shown(screen, QStringLiteral("trackAllVansButton")), staff && width >= 600);
            QVERIFY(in<QToolButton>(screen, QStringLiteral("refreshButton"))->isVisible());
            QCOMPARE(in<QToolButton>(screen, QStringLiteral("addVanButton")) != nullptr, add);
            QCOMPARE(shown(screen, QStringLiteral("staffBody")), staff);
            QCOMPARE(shown(screen, QStringLiteral("parentVanView")), !staff);
            // Only the van paths are kept, so other requests do not matter. Both lists are sorted
            // because the order of arrival is not part of the check, but a path asked for twice
            // still fails.
            QStringList asked;
            for (const RecordedRequest &r : f.backend->requests())
                if (r.path.startsWith(QLatin1String("/api/admin/vans")) || r.path.startsWith(QLatin1String("/api/van/")))
                    asked << r.path;
            asked.sort();
            QStringList expected = requests;
            expected.sort();
            QCOMPARE(asked, expected);
            // Gives the next width a fresh backend, so requests recorded at 599 are not counted
            // again at 600. The init() after the last width leaves a set-up fixture for the
            // cleanup() that Qt Test calls itself.
            cleanup();
            init();
        }
    }

};

QB_TEST_MAIN(TestVanScreen)
#include "test_van_screen.moc"
