// The sample backend's transport over HTTP: who sees the vans and the alerts, the demo parent's
// live van, saving a home, and an arrival answered once (a rejection becomes an alert).
#include "core/json.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"

using qb::Json;
namespace json = qb::json;
using qb::test::SampleBackendClient;

class TestSampleBackendTransport : public QObject
{
    Q_OBJECT

    SampleBackendClient backend;
    QMap<QString, QString> tokens;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(backend.start({}, &error), qPrintable(error));
        QString refused;
        QVERIFY2(backend.signInDemo({QStringLiteral("parent"), QStringLiteral("teacher"), QStringLiteral("admin"),
                                     QStringLiteral("receptionist"), QStringLiteral("accountant"), QStringLiteral("front office")},
                                    tokens, &refused),
                 qPrintable(refused));
    }

    void whoSeesWhat_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("vansStatus");
        QTest::addColumn<int>("alerts");
        QTest::newRow("parent") << "parent" << 403 << 0;
        QTest::newRow("teacher") << "teacher" << 200 << 1;
        QTest::newRow("admin") << "admin" << 200 << 1;
        QTest::newRow("receptionist") << "receptionist" << 200 << 1;
        QTest::newRow("office executive: vans, no alerts") << "front office" << 200 << 0;
        QTest::newRow("accountant") << "accountant" << 403 << 0;
    }
    void whoSeesWhat()
    {
        QFETCH(QString, role);
        QFETCH(int, vansStatus);
        QFETCH(int, alerts);
        QCOMPARE(backend.call("GET", QStringLiteral("/admin/vans"), nullptr, tokens.value(role)).status, vansStatus);
        const Json list = backend.call("GET", QStringLiteral("/van/alerts"), nullptr, tokens.value(role)).data();
        QCOMPARE(int(list.size()), alerts);
        for (const Json &alert : list)
            QVERIFY(!json::isNone(json::find(alert, "confirmation_id")));
    }

    void fleetForTheLiveGrid()
    {
        // Enough vans for four columns; two on live trips with speeds, each on its own route;
        // the first with only route_coordinates, every other one with its last route.
        const Json vans = backend.call("GET", QStringLiteral("/admin/vans"), nullptr, tokens.value("admin")).data();
        QVERIFY(vans.size() >= 8);
        int live = 0;
        QSet<QString> plates;
        for (const Json &van : vans) {
            plates.insert(json::text(json::find(van, "plate_number")));
            const bool active = van["is_trip_active"] == Json(true);
            live += active;
            if (active)
                QVERIFY(van["location"]["speed"].is_number());
            const bool onlyRoute = !van.contains("last_route_coordinates");
            QCOMPARE(onlyRoute, van["id"] == Json(1));
            QVERIFY((onlyRoute ? van["route_coordinates"] : van["last_route_coordinates"]).size() >= 2);
        }
        QCOMPARE(live, 2);
        QCOMPARE(plates.size(), int(vans.size()));
        QVERIFY(vans[0]["location"] != vans[1]["location"]);
    }

    void liveVanOfTheParentsChild()
    {
        const Json live = backend.call("GET", QStringLiteral("/van/live/1001"), nullptr, tokens.value("parent")).data();
        QCOMPARE(live["van"]["plate_number"], Json("PB 65 AX 1024"));
        QVERIFY(live["location"]["latitude"].is_number() && live["location"]["longitude"].is_number());
        // Another family's child is not the parent's to follow.
        QCOMPARE(backend.call("GET", QStringLiteral("/van/live/1003"), nullptr, tokens.value("parent")).status, 404);
    }

    void savedHomeComesBack()
    {
        const Json body{{"student_id", "1001"}, {"latitude", 30.7461}, {"longitude", 76.7722}, {"label", "Home"}};
        QVERIFY(backend.call("POST", QStringLiteral("/parent/location/save"), body, tokens.value("parent")).succeeded());
        const Json live = backend.call("GET", QStringLiteral("/van/live/1001"), nullptr, tokens.value("parent")).data();
        QCOMPARE(live["home_latitude"], Json(30.7461));
        QCOMPARE(live["home_longitude"], Json(76.7722));
        // A live report moves no home; a position off the globe is refused.
        const Json report{{"student_id", "1001"}, {"latitude", 30.7}, {"longitude", 76.7}, {"label", "Live"}};
        QVERIFY(backend.call("POST", QStringLiteral("/parent/location/save"), report, tokens.value("parent")).succeeded());
        QCOMPARE(backend.call("GET", QStringLiteral("/van/live/1001"), nullptr, tokens.value("parent")).data()["home_latitude"], Json(30.7461));
        const Json wrong{{"student_id", "1001"}, {"latitude", 130.7}, {"longitude", 76.7}, {"label", "Home"}};
        QCOMPARE(backend.call("POST", QStringLiteral("/parent/location/save"), wrong, tokens.value("parent")).status, 422);
    }

    void answeredOnceAndARejectionAlerts()
    {
        // The seeded rejection is already answered.
        const Json again{{"confirmation_id", 7041}, {"status", "approved"}};
        QCOMPARE(backend.call("POST", QStringLiteral("/van/arrival/respond"), again, tokens.value("parent")).status, 409);
        const Json unknown{{"confirmation_id", 1}, {"status", "rejected"}};
        QCOMPARE(backend.call("POST", QStringLiteral("/van/arrival/respond"), unknown, tokens.value("parent")).status, 404);
        const Json odd{{"confirmation_id", 7041}, {"status", "maybe"}};
        QCOMPARE(backend.call("POST", QStringLiteral("/van/arrival/respond"), odd, tokens.value("parent")).status, 422);
    }
};

QB_TEST_MAIN(TestSampleBackendTransport)
#include "test_sample_backend_transport.moc"
