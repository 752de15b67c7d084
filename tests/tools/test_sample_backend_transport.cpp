// The sample backend's transport over HTTP: who sees the vans and the alerts, the demo parent's
// live van, saving a home, an arrival answered once (a rejection becomes an alert), van
// management by role, assignments keeping the counts, resends up to three, and the live van of
// every seeded student.
#include "core/json.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"

using qb::Json;
namespace json = qb::json;
using qb::test::SampleBackendClient;

// Starts one backend, signs in the demo roles once, and then drives the van endpoints with the
// token of whichever role a check needs. Qt Test runs the slots in the order they are declared,
// and the backend is not restarted between them, so a saved home, a moved student or a repeated
// rejection stays in place for later tests. The seeded alert count is therefore read before the
// resend test answers that confirmation again. Tests that write either compare with a baseline
// read just before, undo their change, or touch records that later rows do not look at.
class TestSampleBackendTransport : public QObject
{
    Q_OBJECT

    SampleBackendClient backend;
    // Sign-in token by role name. QMap::value returns an empty string for a role that was not
    // signed in, so a misspelt name shows up as an unexpected status and not as a lookup error.
    QMap<QString, QString> tokens;

private slots:
    // A failed QVERIFY2 here makes Qt Test skip the test functions, so they can take a running
    // backend and filled tokens for granted.
    void initTestCase()
    {
        QString error;
        QVERIFY2(backend.start({}, &error), qPrintable(error));
        QString refused;
        // The names given here become the keys of the token map. The data rows must spell them the
        // same way, which is why the office executive's rows look up "front office".
        QVERIFY2(backend.signInDemo({QStringLiteral("parent"), QStringLiteral("teacher"), QStringLiteral("admin"),
                                     QStringLiteral("receptionist"), QStringLiteral("accountant"), QStringLiteral("front office")},
                                    tokens, &refused),
                 qPrintable(refused));
    }

    // Vans and alerts are separate rights: the office executive reads the fleet with 200 but gets
    // no alert, so each role carries its own pair of expectations.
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
        // Called with the row's own token, so the status shows what that role may do.
        QCOMPARE(backend.call("GET", QStringLiteral("/admin/vans"), nullptr, tokens.value(role)).status, vansStatus);
        // Only the number of alerts is compared, not the status of this call, so a row expecting 0
        // says that the role is shown none and not how it is told so.
        const Json list = backend.call("GET", QStringLiteral("/van/alerts"), nullptr, tokens.value(role)).data();
        QCOMPARE(int(list.size()), alerts);
        // The confirmation id is what the respond and resend calls take, so an alert without one
        // could not be acted on.
        for (const Json &alert : list)
            QVERIFY(!json::isNone(json::find(alert, "confirmation_id")));
    }

    void fleetForTheLiveGrid()
    {
        // Enough vans for four columns; two on live trips, each with a speed, on routes of their
        // own: the demo van with only route_coordinates, the second with its last route.
        const Json vans = backend.call("GET", QStringLiteral("/admin/vans"), nullptr, tokens.value("admin")).data();
        // Eight vans make two full rows of four columns.
        QVERIFY(vans.size() >= 8);
        std::vector<Json> live;
        for (const Json &van : vans) {
            // A van without the key falls back to null, which differs from true, so it counts as
            // not being on a trip.
            if (van.value("is_trip_active", Json()) == Json(true)) {
                QVERIFY(van["location"]["speed"].is_number());
                live.push_back(van);
            }
        }
        // This has to come before the indexing below: QCOMPARE leaves the function on a mismatch,
        // so live[0] and live[1] are read only when both exist.
        QCOMPARE(int(live.size()), 2);
        // The live vans keep the order of the fleet list, so the demo van must be listed first.
        // Two points are the fewest that make a line.
        QVERIFY(!live[0].contains("last_route_coordinates") && live[0]["route_coordinates"].size() >= 2);
        QVERIFY(live[1]["last_route_coordinates"].size() >= 2);
        // With equal positions the two vans would sit on top of each other on a map.
        QVERIFY(live[0]["location"] != live[1]["location"]);
    }

    // The parent names the student and gets the van through the child, without access to the fleet
    // list, which refuses this role with 403.
    void liveVanOfTheParentsChild()
    {
        const Json live = backend.call("GET", QStringLiteral("/van/live/1001"), nullptr, tokens.value("parent")).data();
        QCOMPARE(live["van"]["plate_number"], Json("PB 65 AX 1024"));
        QVERIFY(live["location"]["latitude"].is_number() && live["location"]["longitude"].is_number());
        // Another family's child is not the parent's to follow.
        QCOMPARE(backend.call("GET", QStringLiteral("/van/live/1003"), nullptr, tokens.value("parent")).status, 404);
    }

    // Saves through one endpoint and reads back through another, so the home has to be stored and
    // not merely echoed. It stays saved for the rest of the run; the later live van rows compare
    // only the plate and the dropped marks.
    void savedHomeComesBack()
    {
        const Json body{{"student_id", "1001"}, {"latitude", 30.7461}, {"longitude", 76.7722}, {"label", "Home"}};
        QVERIFY(backend.call("POST", QStringLiteral("/parent/location/save"), body, tokens.value("parent")).succeeded());
        const Json live = backend.call("GET", QStringLiteral("/van/live/1001"), nullptr, tokens.value("parent")).data();
        // The same literal stands on both sides, so the coordinate must come back through JSON
        // without being rounded.
        QCOMPARE(live["home_latitude"], Json(30.7461));
        QCOMPARE(live["home_longitude"], Json(76.7722));
        // A live report moves no home; a position off the globe is refused.
        const Json report{{"student_id", "1001"}, {"latitude", 30.7}, {"longitude", 76.7}, {"label", "Live"}};
        // The label decides: "Live" is accepted like "Home". Its latitude of 30.7 differs from the
        // saved 30.7461, so an overwritten home would show in the next comparison.
        QVERIFY(backend.call("POST", QStringLiteral("/parent/location/save"), report, tokens.value("parent")).succeeded());
        QCOMPARE(backend.call("GET", QStringLiteral("/van/live/1001"), nullptr, tokens.value("parent")).data()["home_latitude"], Json(30.7461));
        // Latitude ends at 90 degrees, so 130.7 is out of range while the longitude is valid. The
        // latitude alone must cause the 422.
        const Json wrong{{"student_id", "1001"}, {"latitude", 130.7}, {"longitude", 76.7}, {"label", "Home"}};
        QCOMPARE(backend.call("POST", QStringLiteral("/parent/location/save"), wrong, tokens.value("parent")).status, 422);
    }

    // Three refusals with three meanings: 409 for a confirmation that has its answer, 404 for an
    // id that is not known, 422 for a status that is not an answer. None of them changes the
    // seeded record.
    void answeredOnceAndARejectionAlerts()
    {
        // The seeded rejection is already answered.
        const Json again{{"confirmation_id", 7041}, {"status", "approved"}};
        QCOMPARE(backend.call("POST", QStringLiteral("/van/arrival/respond"), again, tokens.value("parent")).status, 409);
        const Json unknown{{"confirmation_id", 1}, {"status", "rejected"}};
        QCOMPARE(backend.call("POST", QStringLiteral("/van/arrival/respond"), unknown, tokens.value("parent")).status, 404);
        // This confirmation is already answered, yet 422 is expected and not 409, so the status
        // has to be checked before the state of the record.
        const Json odd{{"confirmation_id", 7041}, {"status", "maybe"}};
        QCOMPARE(backend.call("POST", QStringLiteral("/van/arrival/respond"), odd, tokens.value("parent")).status, 422);
    }

    // Managing roles add, edit and delete; a teacher only assigns.
    void vanManagementByRole_data()
    {
        QTest::addColumn<QString>("role");
        // Creating and assigning are expected separately because the teacher's row splits them:
        // 403 for a new van, 200 for putting students on one.
        QTest::addColumn<int>("createStatus");
        QTest::addColumn<int>("assignStatus");
        QTest::newRow("admin") << "admin" << 201 << 200;
        QTest::newRow("receptionist") << "receptionist" << 201 << 200;
        QTest::newRow("office executive") << "front office" << 201 << 200;
        QTest::newRow("teacher") << "teacher" << 403 << 200;
        QTest::newRow("parent") << "parent" << 403 << 403;
    }
    void vanManagementByRole()
    {
        QFETCH(QString, role);
        QFETCH(int, createStatus);
        QFETCH(int, assignStatus);
        const QString token = tokens.value(role);
        const Json body{{"plate_number", "PB 01 ZZ 0001"}, {"route_name", "Test"}, {"is_active", true}};
        const auto created = backend.call("POST", QStringLiteral("/admin/van/create"), body, token);
        QCOMPARE(created.status, createStatus);
        // Both ids are sent as text here, while the counts test sends the van id as a number;
        // either form has to be accepted. Four rows put the same student on van 2, so repeating an
        // assignment must succeed too.
        const Json assign{{"van_id", "2"}, {"student_ids", Json::array({"1019"})}};
        QCOMPARE(backend.call("POST", QStringLiteral("/admin/van/assign-students"), assign, token).status, assignStatus);
        // A role that may not create has no van of its own to edit or delete, so its row ends
        // here.
        if (createStatus != 201)
            return;
        const QString path = QStringLiteral("/admin/van/") + json::text(created.data()["id"]);
        const Json edit{{"plate_number", "PB 01 ZZ 0002"}, {"route_name", "Test 2"}, {"is_active", true}};
        // Tried while the van exists and with a valid body, so the 403 can only come from the
        // teacher's role.
        QCOMPARE(backend.call("PUT", path, edit, tokens.value("teacher")).status, 403);
        QCOMPARE(backend.call("PUT", path, edit, token).data()["plate_number"], Json("PB 01 ZZ 0002"));
        QCOMPARE(backend.call("DELETE", path, nullptr, token).status, 200);
        // The second deletion finds nothing, which proves the first one removed the van. It also
        // means that the next row starts without this row's van.
        QCOMPARE(backend.call("DELETE", path, nullptr, token).status, 404);
    }

    // A student rides one van: assigning moves them and both counts follow.
    void assignmentKeepsTheCounts()
    {
        // Reads the fleet afresh on each call and returns the stored count beside the real length
        // of the student list, so the two can be held against each other.
        const auto countOf = [this](qint64 id) {
            for (const Json &van : backend.call("GET", QStringLiteral("/admin/vans"), nullptr, tokens.value("admin")).data())
                if (van["id"] == Json(id))
                    return std::pair(van["student_count"].get<qint64>(), qint64(van["students"].size()));
            // A van that is not listed gives -1, which no real count can be. The casts give both
            // returns the same pair type, which the deduced return type of the lambda requires.
            return std::pair(qint64(-1), qint64(-1));
        };
        // The baseline is read at run time, so earlier assignments in this run do not upset the
        // arithmetic below.
        const auto [before3, listed3] = countOf(3);
        QCOMPARE(before3, listed3);
        // One id is text and the other a number on purpose; both must find their student.
        const Json assign{{"van_id", 3}, {"student_ids", Json::array({"1016", 1017})}, {"stop_name", "Phase 7 gate"}};
        QVERIFY(backend.call("POST", QStringLiteral("/admin/van/assign-students"), assign, tokens.value("teacher")).succeeded());
        QCOMPARE(countOf(3).first, before3 + 1); // 1017 rode van 3 already
        // Only the new van is named. Van 3 must lose the student by itself: with a baseline of 5
        // its count goes to 6 above and back to 5 here.
        const Json move{{"van_id", 2}, {"student_ids", Json::array({1016})}};
        QVERIFY(backend.call("POST", QStringLiteral("/admin/van/assign-students"), move, tokens.value("admin")).succeeded());
        QCOMPARE(countOf(3).first, before3);
        const Json unknown{{"van_id", 2}, {"student_ids", Json::array({99999})}};
        QCOMPARE(backend.call("POST", QStringLiteral("/admin/van/assign-students"), unknown, tokens.value("admin")).status, 422);
    }

    // A resend asks the parent again (the alert leaves the list until the parent answers); each
    // new rejection brings it back with its count, and a fourth resend is refused.
    void resendCountsAndRefusesAfterThree()
    {
        const Json body{{"confirmation_id", "7041"}};
        const auto resend = [&] { return backend.call("POST", QStringLiteral("/van/arrival/resend"), body, tokens.value("admin")); };
        // Gives the alert for the confirmation, or null when it is not listed. The id is compared
        // as text, so it matches whether it is sent as a number or as a string.
        const auto alert = [&] {
            for (const Json &a : backend.call("GET", QStringLiteral("/van/alerts"), nullptr, tokens.value("admin")).data())
                if (json::text(a["confirmation_id"]) == QLatin1String("7041"))
                    return a;
            return Json();
        };
        const Json rejected{{"confirmation_id", 7041}, {"status", "rejected"}};
        // Each round goes resend, no alert, rejection, alert again. The rounds end with count 1
        // and can_resend true, 2 and true, then 3 and false.
        for (int sent = 1; sent <= 3; ++sent) {
            QVERIFY(resend().succeeded());
            QVERIFY(alert().is_null());
            // The resend has reopened a confirmation that was already answered, so this succeeds
            // where a second answer would otherwise get 409. Without it the alert would stay off
            // the list and leave no count to read.
            QVERIFY(backend.call("POST", QStringLiteral("/van/arrival/respond"), rejected, tokens.value("parent")).succeeded());
            QCOMPARE(alert()["resend_count"], Json(sent));
            QCOMPARE(alert()["can_resend"], Json(sent < 3));
        }
        // The confirmation stands rejected again at this point, just as before the earlier
        // resends, so only the limit can be the reason for the refusal.
        QCOMPARE(resend().status, 422);
        QCOMPARE(backend.call("POST", QStringLiteral("/van/arrival/resend"), Json{{"confirmation_id", 1}}, tokens.value("admin")).status, 404);
    }

    // Every seeded student has an answer; "home" comes in its three forms.
    void liveVanOfEverySeededStudent_data()
    {
        QTest::addColumn<QString>("student");
        QTest::addColumn<QString>("plate");
        // Names the one form in which the reply says the student is home; empty means that none of
        // the three may appear.
        QTest::addColumn<QString>("droppedBy");
        QTest::newRow("demo van") << "1001" << "PB 65 AX 1024" << "";
        QTest::newRow("is_dropped") << "1006" << "PB 65 AX 1024" << "is_dropped";
        QTest::newRow("arrival_status") << "1003" << "PB 10 CK 4521" << "arrival_status";
        QTest::newRow("arrival_confirmation") << "1009" << "PB 10 CK 4521" << "arrival_confirmation";
        QTest::newRow("no home") << "1015" << "PB 10 CK 4521" << "";
        // A student without a van still gets a reply, and the missing plate reads as empty text.
        QTest::newRow("no van") << "1014" << "" << "";
    }
    void liveVanOfEverySeededStudent()
    {
        QFETCH(QString, student);
        QFETCH(QString, plate);
        QFETCH(QString, droppedBy);
        // The teacher's token is used because a parent gets 404 for students of other families.
        const Json live = backend.call("GET", QStringLiteral("/van/live/") + student, nullptr, tokens.value("teacher")).data();
        QCOMPARE(json::text(json::find(live["van"], "plate_number")), plate);
        // This and the next two checks compare truth with truth, so a row fails both when its own
        // form is missing and when one of the others turns up. For 1006 the expected results are
        // true, false, false.
        QCOMPARE(live.value("is_dropped", false), droppedBy == QLatin1String("is_dropped"));
        QCOMPARE(live.value("arrival_status", Json()) == Json("approved"), droppedBy == QLatin1String("arrival_status"));
        const Json confirmation = live.value("arrival_confirmation", Json());
        // The object test must come first: for students without a confirmation the value is null
        // and has no status to look up.
        QCOMPARE(confirmation.is_object() && confirmation["status"] == Json("approved"), droppedBy == QLatin1String("arrival_confirmation"));
    }
};

QB_TEST_MAIN(TestSampleBackendTransport)
#include "test_sample_backend_transport.moc"
