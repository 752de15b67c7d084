// The lists under a floating add button leave room for it: scrolled to its end with the wheel, a
// long list's last card lies above the button, and a click on that card's own control (the edit
// pencil of Hostel & Room Setup, the arrow of Hostel Allocations) does what the card does, never
// Add. Without the button (a parent's screen) the list keeps no room.

#include "core/dialogs.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "screens/hostel/hostel_allocations_screen.h"
#include "screens/hostel/hostel_management_screen.h"
#include "screens/hostel/hostel_rooms_screen.h"
#include "support/environment.h"
#include "support/wheel.h"
#include "support/window_clicks.h"
#include "support/workspace_fixture.h"
#include "widgets/action_card_view.h"
#include "widgets/floating_button.h"
#include "widgets/loading_page.h"

#include <QScrollBar>

using namespace qb;
using namespace qb::hostel;
using namespace qb::test;

namespace {

const QString kRooms = QStringLiteral("/api/hostel/rooms");
const QString kAllocations = QStringLiteral("/api/hostel/allocations");
constexpr int kHostels = 30;

// One room in each of many hostels, and one student in each.
Json manyRooms()
{
    Json rooms = Json::array();
    for (int i = 1; i <= kHostels; ++i)
        rooms.push_back(Json{{"id", i}, {"hostel_name", ss(QStringLiteral("Hostel %1").arg(i, 2, 10, QLatin1Char('0')))},
                             {"room_number", "1"}, {"capacity", "4"}, {"occupied_count", 1}});
    return rooms;
}
Json manyAllocations()
{
    Json allocations = Json::array();
    for (int i = 1; i <= kHostels; ++i)
        allocations.push_back(Json{{"id", i}, {"room_id", i}, {"hostel_name", ss(QStringLiteral("Hostel %1").arg(i, 2, 10, QLatin1Char('0')))},
                                   {"room_number", "1"}, {"student_name", ss(QStringLiteral("Student %1").arg(i))}, {"status", "active"}});
    return allocations;
}

enum class Screen { setup, allocations };

} // namespace

Q_DECLARE_METATYPE(Screen)

class HostelFloatingAddTest : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;

    static bool settled(LoadingPage *page)
    {
        return QTest::qWaitFor([page] { return !page->isLoading() && page->state() != LoadingPage::State::idle; }, 10000);
    }

    // The screen's list once loaded, in a window of size.
    ActionCardView *open(Screen screen, QSize size, const char *role = "hostel_warden")
    {
        f.backend->on("GET", kRooms, CannedReply::json(envelope(manyRooms())));
        f.backend->on("GET", kAllocations, CannedReply::json(envelope(manyAllocations())));
        f.signIn(role);
        AuthProvider *auth = f.auth.get();
        ActionCardView *list = nullptr;
        if (screen == Screen::setup) {
            if (!f.openPage(QStringLiteral("/hostel/setup"), [auth] { return new HostelManagementScreen(*auth); }))
                return nullptr;
            auto *page = qobject_cast<HostelManagementScreen *>(f.navigator->currentPage());
            if (!page || !page->roomsTab() || !settled(page->roomsTab()->page()))
                return nullptr;
            list = page->roomsTab()->list();
        } else {
            if (!f.openPage(QStringLiteral("/hostel/allocations"), [auth] { return new HostelAllocationsScreen(*auth, true); }))
                return nullptr;
            auto *page = qobject_cast<HostelAllocationsScreen *>(f.navigator->currentPage());
            if (!page || !settled(page->page()))
                return nullptr;
            list = page->list();
        }
        f.navigator->window()->resize(size);
        if (!QTest::qWaitFor([&] { return f.navigator->window()->size() == size && list->model()->rowCount() == kHostels; }, 5000))
            return nullptr;
        return list;
    }

    // Turns the wheel over the list until it stands at its end.
    static bool scrollToTheEnd(ActionCardView *list)
    {
        QScrollBar *bar = list->verticalScrollBar();
        return QTest::qWaitFor(
            [&] {
                if (bar->maximum() > 0 && bar->value() == bar->maximum())
                    return true;
                turnWheel(list->viewport(), -3);
                return false;
            },
            10000);
    }

private slots:
    void init()
    {
        Dialogs::reset();
        f.setUp();
    }
    void cleanup() { f.tearDown(); }

    void theLastCardsControlIsClearOfTheButton_data()
    {
        QTest::addColumn<Screen>("screen");
        QTest::addColumn<QSize>("window");
        QTest::newRow("Hostel & Room Setup, 1280 × 720") << Screen::setup << QSize(1280, 720);
        QTest::newRow("Hostel & Room Setup, 1920 × 1080") << Screen::setup << QSize(1920, 1080);
        QTest::newRow("Hostel Allocations, 1280 × 720") << Screen::allocations << QSize(1280, 720);
        QTest::newRow("Hostel Allocations, 1920 × 1080") << Screen::allocations << QSize(1920, 1080);
    }
    void theLastCardsControlIsClearOfTheButton()
    {
        QFETCH(Screen, screen);
        QFETCH(QSize, window);
        ActionCardView *list = open(screen, window);
        QVERIFY(list);
        auto *add = list->window()->findChildren<FloatingButton *>().value(0);
        QVERIFY(add && add->isVisible());
        QVERIFY(scrollToTheEnd(list));

        const int last = kHostels - 1;
        const QRect row = list->visualRect(list->model()->index(last, 0));
        // Where the user clicks: the pencil of the card, or the right end of a card that opens.
        const QPoint at = screen == Screen::setup ? list->actionButtonRect(last).center()
                                                  : QPoint(ActionCardDelegate::cardRect(row).right() - 24, row.center().y());
        const QRect button(list->viewport()->mapFromGlobal(add->mapToGlobal(QPoint(0, 0))), add->size());
        QVERIFY2(!button.contains(at), "the floating button lies over the last card's control");
        QVERIFY2(list->viewport()->rect().contains(ActionCardDelegate::cardRect(row)), "the last card is not whole in view");
        const QString before = f.navigator->currentName();
        QVERIFY(clickInWindow(list->viewport(), at).window);
        if (screen == Screen::setup) {
            QTRY_VERIFY(f.navigator->findChild<QWidget *>(QStringLiteral("editHostelScrim")));
            QVERIFY(!f.navigator->findChild<QWidget *>(QStringLiteral("addHostelScrim")));
        } else {
            QTRY_VERIFY(f.navigator->currentName() != before);
            QVERIFY(!f.navigator->overlay()->hasModal());
        }
    }

    // A parent sees no add button, and the list keeps no room for one.
    void withoutTheButtonTheListKeepsNoRoom()
    {
        ActionCardView *list = open(Screen::allocations, QSize(1280, 720), "parent");
        QVERIFY(list);
        auto *add = list->window()->findChildren<FloatingButton *>().value(0);
        QVERIFY(add && !add->isVisible());
        QVERIFY(scrollToTheEnd(list));
        const QRect row = list->visualRect(list->model()->index(kHostels - 1, 0));
        QVERIFY2(row.bottom() >= list->viewport()->height() - 24, qPrintable(QStringLiteral("the last row ends at %1 of %2")
                                                                                  .arg(row.bottom())
                                                                                  .arg(list->viewport()->height())));
        QCOMPARE(list->viewport()->geometry().bottom(), list->rect().bottom() - list->frameWidth());
    }
};

QB_TEST_MAIN(HostelFloatingAddTest)
#include "test_hostel_floating_add.moc"
