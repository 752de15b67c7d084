// The rooms tab's rebuild for 2,000 rooms in 20 hostels (no paging; the grouping runs on every
// rebuild), as a user who does not manage hostels sees it: the tab groups the rooms by hostel
// (each hostel's rooms in room-number order, kept for opening the hostel), resets its card list
// and paints it in a 1280×720 tab. The floor is a plain QWidget of this file (it calls no app
// code) given the same rooms: it groups them the same way with a QHash, and paints the same 20
// cards with QPainter (the outlined rounded card, the accent bar at its left edge, the home icon
// on its tinted square, the hostel's name, "N rooms | Occupancy a/b" and the chevron, the icons
// drawn with Qt Svg from the same Feather files). What a rebuild repaints is the list, so both
// sides paint the list's viewport; the two pictures are compared pixel for pixel. Prints the
// medians of the rebuilds, their spread and the ratio (bound 1.3). The goal is under 16 ms.

#include "context/auth_provider.h"
#include "screens/hostel/hostel_records.h"
#include "screens/hostel/hostel_rooms_screen.h"
#include "widgets/action_card_view.h"
#include "widgets/loading_page.h"

#include "paired_rounds.h"
#include "picture_difference.h"
#include "plain_paint.h"
#include "plain_records.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace qb;
using namespace qb::hostel;
using bench::plainText;
using bench::plainWhole;

namespace {

constexpr int kRooms = 2'000;
constexpr int kHostels = 20;
constexpr int kRounds = 31;

// ---- The floor: the hostel cards grouped and painted with plain Qt -----------------------------

struct PlainHostel
{
    QString name;
    std::vector<Json> rooms; // in room-number order
    qint64 occupied = 0, capacity = 0;
};

// The rooms by hostel, hostels in the order they first come.
std::vector<PlainHostel> plainHostels(std::vector<Json> rooms)
{
    std::vector<PlainHostel> hostels;
    std::vector<std::vector<std::pair<QString, size_t>>> numbers;
    QHash<QString, size_t> where;
    for (size_t i = 0; i < rooms.size(); ++i) {
        QString name = plainText(rooms[i], "hostel_name").trimmed();
        if (name.isEmpty())
            name = QStringLiteral("Hostel");
        auto at = where.constFind(name);
        if (at == where.cend()) {
            at = where.insert(name, hostels.size());
            hostels.push_back({name, {}});
            numbers.emplace_back();
        }
        PlainHostel &hostel = hostels[*at];
        hostel.occupied += plainWhole(rooms[i], "occupied_count");
        hostel.capacity += plainWhole(rooms[i], "capacity");
        numbers[*at].emplace_back(plainText(rooms[i], "room_number"), i);
    }
    for (size_t h = 0; h < hostels.size(); ++h) {
        std::stable_sort(numbers[h].begin(), numbers[h].end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[number, index] : numbers[h])
            hostels[h].rooms.push_back(std::move(rooms[index]));
    }
    return hostels;
}

class PlainHostelCards : public QWidget
{
public:
    PlainHostelCards()
        : m_home(bench::plain::featherIcon(QStringLiteral("home"), kAccent, 22)),
          m_chevron(bench::plain::featherIcon(QStringLiteral("chevron-right"), kMuted, 20)),
          m_title(bench::plain::fontOf(15, 700)), m_line(bench::plain::fontOf(13, 400))
    {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Base);
    }
    void setHostels(std::vector<PlainHostel> hostels)
    {
        m_hostels = std::move(hostels);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFontMetrics titleMetrics(m_title), lineMetrics(m_line);
        // Each card: 14 inside its outline, the texts beside a 44 square, 10 between cards.
        const int rowHeight = 14 + std::max(titleMetrics.height() + 3 + lineMetrics.height(), 44) + 14 + 10;
        QColor tint = kAccent;
        tint.setAlphaF(0.15f);
        for (size_t i = 0; i < m_hostels.size(); ++i) {
            const QRect card(0, int(i) * rowHeight + 5, width(), rowHeight - 10);
            if (card.top() > height())
                break;
            const QRectF outline = QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5);
            p.setPen(QPen(QColor::fromRgba(0xFFE2E8F0), 1));
            p.setBrush(Qt::white);
            p.drawRoundedRect(outline, 14, 14);
            QPainterPath shape;
            shape.addRoundedRect(outline, 14, 14);
            p.save();
            p.setClipPath(shape);
            p.fillRect(QRectF(outline.left(), outline.top(), 4, outline.height()), kAccent);
            p.restore();
            const QRect square(card.left() + 14, card.top() + 14, 44, 44);
            p.setPen(Qt::NoPen);
            p.setBrush(tint);
            p.drawRoundedRect(square, 12, 12);
            p.drawPixmap(QRect(square.left() + 11, square.top() + 11, 22, 22), m_home);
            const QRect chevron(card.right() - 38, card.top() + 10, 32, 32);
            p.drawPixmap(QRect(chevron.left() + 6, chevron.top() + 6, 20, 20), m_chevron);
            const int left = square.right() + 15;
            const PlainHostel &hostel = m_hostels[i];
            p.setFont(m_title);
            p.setPen(kInk);
            const int titleWidth = std::max(0, chevron.left() - 5 - left);
            p.drawText(QRect(left, square.top(), titleWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       titleMetrics.elidedText(hostel.name, Qt::ElideRight, titleWidth));
            const QString line = QStringLiteral("%1 rooms | Occupancy %2/%3").arg(hostel.rooms.size()).arg(hostel.occupied).arg(hostel.capacity);
            const int lineWidth = std::max(0, chevron.left() - 10 - left);
            p.setFont(m_line);
            p.setPen(kMuted);
            p.drawText(QRect(left, square.top() + titleMetrics.height() + 3, lineWidth, lineMetrics.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, lineMetrics.elidedText(line, Qt::ElideRight, lineWidth));
        }
    }

private:
    static inline const QColor kAccent = QColor::fromRgba(0xFFF97316);
    static inline const QColor kMuted = QColor::fromRgba(0xFF64748B);
    static inline const QColor kInk = QColor::fromRgba(0xFF1A1F36);
    QPixmap m_home, m_chevron;
    QFont m_title, m_line;
    std::vector<PlainHostel> m_hostels;
};

} // namespace

class HostelRoomsBench : public QObject
{
    Q_OBJECT

    RoomList rooms;

private slots:
    void initTestCase()
    {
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

    void rebuildTheTab()
    {
        AuthProvider auth;
        HostelRoomsScreen tab(auth);
        // The rooms arrive as a load hands them over, without a backend.
        tab.page()->setLoad<JsonList>(
            [list = rooms]() -> QCoro::Task<JsonList> { co_return list; },
            [&tab](JsonList &loaded) {
                tab.showRooms(std::move(loaded));
                return !tab.groups().empty();
            });
        tab.page()->load();
        tab.resize(1280, 720);
        tab.QWidget::show();
        QVERIFY(QTest::qWaitFor([&tab] { return tab.page()->state() == LoadingPage::State::content && !tab.page()->isLoading(); },
                                30000));
        QWidget *viewport = tab.list()->viewport();
        PlainHostelCards plain;
        plain.resize(viewport->size());

        // Each rebuild gets the list as a load hands it over: a fresh one, moved in.
        // (one for the comparison, one uncounted, then the rounds)
        std::vector<RoomList> appLists(kRounds + 2, rooms), floorLists(kRounds + 2, rooms);
        std::size_t appNext = 0, floorNext = 0;
        const auto appRebuild = [&] {
            tab.showRooms(std::move(appLists[appNext++ % appLists.size()]));
            // The layout a reset posts for the next turn of the event loop, run at once.
            tab.list()->doItemsLayout();
            return viewport->grab();
        };
        const auto floorRebuild = [&] {
            plain.setHostels(plainHostels(std::move(floorLists[floorNext++ % floorLists.size()])));
            return plain.grab();
        };
        const QImage mine = appRebuild().toImage(), theirs = floorRebuild().toImage();
        QCOMPARE(tab.groups().size(), std::size_t(kHostels));
        std::printf("card lists of the tab and of the plain drawing (%dx%d): %s\n", viewport->width(), viewport->height(),
                    qPrintable(bench::pictureDifference(mine, theirs)));
        bench::comparePaired(
            "rebuild of the rooms tab, 2,000 rooms in 20 hostels", kRounds, [&] { appRebuild(); },
            "(plain QHash grouping and QPainter cards with Qt Svg icons)", [&] { floorRebuild(); }, 1.3);
        std::fflush(stdout);
    }
};

QTEST_MAIN(HostelRoomsBench)
#include "bench_hostel_rooms.moc"
