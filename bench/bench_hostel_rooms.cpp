// The rooms tab's rebuild for 2,000 rooms in 20 hostels (no paging; the grouping runs on every
// rebuild): grouping the rooms, building the hostel cards and painting the tab in a 1280×720
// window, against painting the same 20 cards from records made beforehand. The goal is under
// 16 ms per rebuild.

#include "context/session_fixture.h"
#include "screens/hostel/hostel_records.h"
#include "screens/hostel/hostel_rooms_screen.h"
#include "screens/hostel/hostel_views.h"
#include "support/environment.h"
#include "widgets/action_card_view.h"
#include "widgets/loading_page.h"
#include "widgets/record_list_model.h"

#include <QElapsedTimer>
#include <QTest>

using namespace qb;
using namespace qb::hostel;

class HostelRoomsBench : public QObject
{
    Q_OBJECT

    static constexpr int kRooms = 2'000;
    static constexpr int kHostels = 20;
    test::SessionFixture f;
    RoomList rooms;
    double m_baselineMs = 0;

    static double millisecondsPer(const std::function<void()> &work)
    {
        constexpr int kRuns = 20;
        work(); // warm
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kRuns; ++i)
            work();
        return double(timer.nsecsElapsed()) / 1e6 / kRuns;
    }

private slots:
    void initTestCase()
    {
        f.setUp();
        for (int i = 0; i < kRooms; ++i) {
            const int hostel = (i * 7) % kHostels; // the backend's list is not ordered by hostel
            rooms.push_back(Json{{"id", i + 1},
                                 {"hostel_name", "Hostel " + std::to_string(hostel + 1)},
                                 {"room_number", std::to_string(100 + (i * 37) % 900)},
                                 {"floor", "Floor " + std::to_string(i % 4)},
                                 {"capacity", std::to_string(1 + i % 4)},
                                 {"occupied_count", i % 5},
                                 {"warden_name", "Warden"},
                                 {"status", "active"}});
        }
    }

    void grouping()
    {
        std::size_t groups = 0;
        QBENCHMARK { groups = groupByHostel(rooms).size(); } // the copy of the list included
        QCOMPARE(groups, std::size_t(kHostels));
    }

    // Baseline: the same 20 cards painted from records made beforehand.
    void paintCardsOnly()
    {
        RecordListModel model;
        JsonList cards;
        for (const HostelGroup &group : groupByHostel(rooms))
            cards.push_back(Json{{"name", ss(group.name)}, {"subtitle", ss(hostelCardSubtitle(group.rooms))}});
        ActionCardView view([](const Json &card) {
            return hostelTile(json::text(json::find(card, "name")), json::text(json::find(card, "subtitle")), QStringLiteral("home"));
        });
        view.setModel(&model);
        view.resize(1280, 664);
        model.setRecords(cards);
        m_baselineMs = millisecondsPer([&] {
            model.setRecords(cards);
            const QPixmap frame = view.grab();
            Q_UNUSED(frame);
        });
        QBENCHMARK {
            model.setRecords(cards);
            const QPixmap frame = view.grab();
            Q_UNUSED(frame);
        }
    }

    void rebuildTheTab()
    {
        auto auth = f.signedIn(nullptr, false, test::backendUser("hostel_warden"));
        Json reply = Json::array();
        for (const Json &room : rooms)
            reply.push_back(room);
        f.backend->on("GET", QStringLiteral("/api/hostel/rooms"), test::CannedReply::json(test::envelope(reply)));
        HostelRoomsScreen tab(*auth);
        tab.resize(1280, 720);
        QVERIFY(QTest::qWaitFor([&tab] { return tab.page()->state() == LoadingPage::State::content && !tab.page()->isLoading(); },
                                30000));
        // Each rebuild gets the list as a load hands it over: a fresh one, moved in.
        std::vector<RoomList> replies(40, rooms);
        std::size_t next = 0;
        const double ms = millisecondsPer([&] {
            tab.showRooms(std::move(replies[next++ % replies.size()]));
            const QPixmap frame = tab.grab();
            Q_UNUSED(frame);
        });
        QCOMPARE(tab.groups().size(), std::size_t(kHostels));
        qInfo("rebuild of %d rooms in %d hostels: %.2f ms (goal 16 ms); painting the cards alone: %.2f ms; ratio %.2f", kRooms,
              kHostels, ms, m_baselineMs, m_baselineMs > 0 ? ms / m_baselineMs : 0.0);
    }
};

QB_TEST_MAIN(HostelRoomsBench)
#include "bench_hostel_rooms.moc"
