// The parent's position reporter on its own, against the loopback backend and the fake
// position facility and clock: the first report, the 35-second tick, the 20-second gap, a
// refusal at the tick, another student chosen, and the stop. Every "not sent" is proven by
// driving the clock past the gap afterwards and counting the reports that came.
#include "screens/screen_fixture.h"

#include "screens/transport/position_reporter.h"
#include "services/school_api_service.h"
#include "support/environment.h"

#include <QSignalSpy>
#include <QTest>

using namespace qb;
using namespace qb::test;

namespace {

const QString kSaveLocation = QStringLiteral("/api/parent/location/save");
constexpr double kFirst = 30.7001;
constexpr double kProbe = 30.79;

} // namespace

class TestPositionReporter : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    QString m_student;

    QList<double> sent() const
    {
        QList<double> latitudes;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.path == kSaveLocation && r.json().value("label", std::string()) == "Live")
                latitudes << r.json()["latitude"].get<double>();
        return latitudes;
    }

    // A reporter whose set-up has ended with its first report.
    std::unique_ptr<ParentPositionReporter> started()
    {
        auto reporter = std::make_unique<ParentPositionReporter>(std::make_shared<SchoolApiService>(RequestFunnel::makeClient()), [this] { return m_student; });
        reporter->start(QStringLiteral("token"), QStringLiteral("s1"));
        if (!QTest::qWaitFor([&] { return reporter->timer().isActive(); }, 5000))
            return nullptr;
        return reporter;
    }

    // Past the gap a stream update is sent; it must be the next report after expected.
    void proveNothingElse(QList<double> expected)
    {
        f.fake.clock->advance(ParentPositionReporter::kReportGapMs);
        f.fake.geolocation->permission = LocationPermission::whileInUse;
        m_student = QStringLiteral("s1");
        emit f.fake.geolocation->positionUpdated(GeoPosition{kProbe, 76.79, 5, {}});
        expected << kProbe;
        QTRY_COMPARE(sent().size(), expected.size());
        QCOMPARE(sent(), expected);
    }

private slots:
    void init()
    {
        f.setUp();
        m_student = QStringLiteral("s1");
        f.fake.geolocation->position = GeoPosition{kFirst, 76.7001, 5, {}};
        f.backend->on("POST", kSaveLocation, CannedReply::json(envelope(Json::object())));
    }
    void cleanup() { f.tearDown(); }

    void startsWithTheCurrentPosition()
    {
        const auto reporter = started();
        QVERIFY(reporter);
        QCOMPARE(sent(), QList<double>{kFirst});
        QCOMPARE(f.lastTo(kSaveLocation)->json(), (Json{{"student_id", "s1"}, {"latitude", kFirst}, {"longitude", 76.7001}, {"label", "Live"}}));
        QVERIFY(reporter->isFollowingPosition());
        QVERIFY(f.fake.geolocation->updating);
        QCOMPARE(reporter->timer().interval(), 35000);
    }

    // The tick: what it sends, by the time since the last report and what holds then.
    void tick_data()
    {
        QTest::addColumn<int>("after");      // ms since the first report
        QTest::addColumn<bool>("allowed");   // the permission at the tick
        QTest::addColumn<bool>("sameStudent");
        QTest::addColumn<bool>("sends");
        QTest::newRow("35 s: the last position") << 35000 << true << true << true;
        QTest::newRow("20 s: due") << 20000 << true << true << true;
        QTest::newRow("19.9 s: too early") << 19900 << true << true << false;
        QTest::newRow("refused at the tick") << 35000 << false << true << false;
        QTest::newRow("another student chosen") << 35000 << true << false << false;
    }
    void tick()
    {
        QFETCH(int, after);
        QFETCH(bool, allowed);
        QFETCH(bool, sameStudent);
        QFETCH(bool, sends);
        const auto reporter = started();
        QVERIFY(reporter);
        QSignalSpy decided(reporter.get(), &ParentPositionReporter::reportEnded);
        f.fake.clock->advance(after);
        if (!allowed)
            f.fake.geolocation->permission = LocationPermission::deniedForever;
        if (!sameStudent)
            m_student = QStringLiteral("s2");
        reporter->tick();
        QList<double> expected{kFirst};
        if (sends) {
            expected << kFirst;
            QTRY_COMPARE(sent(), expected);
            // The report has had its answer: an update now is not one arriving while it runs.
            QTRY_COMPARE(decided.size(), 1);
        } else if (sameStudent) {
            // The reporter has looked and sent nothing.
            QTRY_COMPARE(decided.size(), 1);
        }
        // A tick never sends another student's position: with the student back it reports on.
        proveNothingElse(expected);
    }

    void updatesAreTwentySecondsApart()
    {
        const auto reporter = started();
        QVERIFY(reporter);
        QSignalSpy decided(reporter.get(), &ParentPositionReporter::reportEnded);
        f.fake.clock->advance(15000);
        emit f.fake.geolocation->positionUpdated(GeoPosition{30.71, 76.71, 5, {}});
        QTRY_COMPARE(decided.size(), 1);
        QCOMPARE(sent(), QList<double>{kFirst});
        f.fake.clock->advance(5000);
        emit f.fake.geolocation->positionUpdated(GeoPosition{30.72, 76.72, 5, {}});
        QTRY_COMPARE(sent(), (QList<double>{kFirst, 30.72}));
        QTRY_COMPARE(decided.size(), 2);
        proveNothingElse({kFirst, 30.72});
    }

    void stoppedSendsNothing()
    {
        const auto reporter = started();
        QVERIFY(reporter);
        reporter->stop();
        QVERIFY(!reporter->isFollowingPosition());
        QVERIFY(!reporter->timer().isActive());
        QVERIFY(!f.fake.geolocation->updating);
        f.fake.clock->advance(ParentPositionReporter::kReportGapMs * 2);
        emit f.fake.geolocation->positionUpdated(GeoPosition{30.75, 76.75, 5, {}});
        reporter->tick();
        // Started again, the first report is the next one after the one before the stop.
        reporter->start(QStringLiteral("token"), QStringLiteral("s1"));
        QTRY_VERIFY(reporter->timer().isActive());
        QCOMPARE(sent(), (QList<double>{kFirst, kFirst}));
    }
};

QB_TEST_MAIN(TestPositionReporter)
#include "test_position_reporter.moc"
