// Cost of opening the home page for each role: building the page with its header, tab strip and
// first tab body, laying it out in a 1280×720 window and painting the first frame.
// Unpaired: a floor doing the same work (each role's home page drawn with plain widgets, compared
// pixel for pixel) is not written yet, so QtTest's time per run is printed alone, with no ratio.

#include "context/session_fixture.h"
#include "context/theme_provider.h"
#include "screens/home/home_screen.h"
#include "support/environment.h"

#include <QTest>

using namespace qb;

class HomeScreenBench : public QObject
{
    Q_OBJECT

    test::SessionFixture f;

private slots:
    void initTestCase()
    {
        f.setUp();
        f.backend->on("GET", QStringLiteral("/api/notifications/unread-summary"),
                      test::CannedReply::json(test::envelope(Json{{"homework", 3}, {"leave", 2}, {"gallery", 120}})));
    }

    void firstPaint_data()
    {
        QTest::addColumn<QString>("role");
        for (const char *role : {"parent", "teacher", "admin", "super_admin", "receptionist", "office_executive", "librarian",
                                 "library_staff", "hostel_warden", "security_guard", "accountant", "mess_manager", "hostel_staff"})
            QTest::newRow(role) << QString::fromLatin1(role);
    }
    void firstPaint()
    {
        QFETCH(QString, role);
        Json user = test::backendUser(role.toLatin1().constData());
        user["hostel_enabled"] = true;
        auto auth = f.signedIn(nullptr, false, user);
        ThemeProvider theme(ThemeMode::light);
        QBENCHMARK {
            HomeScreen home(*auth, theme);
            home.resize(1280, 720);
            const QPixmap frame = home.grab();
            Q_UNUSED(frame);
        }
    }
};

QB_TEST_MAIN(HomeScreenBench)
#include "bench_home_screen.moc"
