// Every text of the hostel screens a warden reads, from the window's pixels in the light and
// the dark theme: the workspace with its figures, the hostel management screen's rooms tab, the
// add-hostel sheet and the room edit sheet, each text at least 4.5:1 against what is behind it
// (3:1 for large text).
#include "screens/hostel/hostel_management_screen.h"
#include "screens/hostel/hostel_room_screens.h"
#include "screens/hostel/hostel_rooms_screen.h"
#include "screens/hostel/hostel_sheets.h"
#include "screens/hostel/hostel_workspace_screen.h"
#include "screens/hostel/hostel_registers.h"
#include "support/workspace_fixture.h"
#include "support/environment.h"
#include "support/pictures.h"
#include "support/screen_texts.h"
#include "widgets/action_card_view.h"
#include "widgets/floating_button.h"
#include "widgets/loading_page.h"

#include <QtTest>

using namespace qb;
using namespace qb::hostel;
using namespace qb::test;

namespace {

// Opens the hostel pages and sheets one after another in a single window and lets faintTextsIn()
// list the texts that are too weak against their ground. The findings gather in one list that is
// checked at the very end, so a run names all of them and not just the first. Each page must have
// its content, and each sheet must be visible, before it is read; each sheet is closed before the
// next step.
const char *const kFigures = R"({"active_allocations":9,"occupied_beds":9,"beds":14,"available_beds":6,
  "pending_leaves":2,"open_complaints":2,"open_maintenance":"2","gate_events_today":3})";
// The first room has 3 occupants for a capacity of 2 and the second has none for 3, so the list
// holds both an over-full and an empty room.
const char *const kRooms = R"([
  {"id":1,"hostel_name":"Boys Hostel","room_number":"101","floor":"Ground","capacity":"2","occupied_count":3,"warden_name":"Geeta","status":"active"},
  {"id":2,"hostel_name":"Boys Hostel","room_number":"102","floor":"Ground","capacity":"3","occupied_count":0,"status":"active"}])";

} // namespace

class HostelContrastTest : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;
    std::unique_ptr<ThemeProvider> m_theme;

private slots:
    void cleanup()
    {
        // The fixture with its widgets goes first and the theme after it, so that no screen
        // outlives the theme it was shown in.
        f.tearDown();
        m_theme.reset();
        resetTestTheme();
    }

    // Two themes at two window sizes give four runs, since another size can lay the texts out
    // differently.
    void everyTextReads_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::newRow("light, 1280×720") << false << QSize(1280, 720);
        QTest::newRow("dark, 1280×720") << true << QSize(1280, 720);
        QTest::newRow("light, 1920×1080") << false << QSize(1920, 1080);
        QTest::newRow("dark, 1920×1080") << true << QSize(1920, 1080);
    }
    void everyTextReads()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        // The theme is applied before the fixture and its pages are built, so the widgets are
        // created in the colours that are to be measured.
        m_theme = applyTestTheme(dark);
        f.setUp();
        f.backend->on("GET", QStringLiteral("/api/hostel/dashboard"), CannedReply::json(envelope(*parseJson(std::string_view(kFigures)))));
        f.backend->on("GET", QStringLiteral("/api/hostel/rooms"), CannedReply::json(envelope(*parseJson(std::string_view(kRooms)))));
        // Requests other than the two above get an empty list, so the pages still finish loading.
        f.backend->otherwise([](const RecordedRequest &) { return CannedReply::json(envelope(Json::array())); });
        f.signIn("hostel_warden");
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/hostel"), [auth] { return new HostelWorkspaceScreen(*auth, &hostelRegisters::toolPage); }, size));
        auto *workspace = f.navigator->findChild<HostelWorkspaceScreen *>();
        QVERIFY(workspace);
        // Reading earlier would measure the texts and colours of the loading state.
        QTRY_COMPARE(workspace->page()->state(), LoadingPage::State::content);
        QStringList faint = faintTextsIn(f.navigator, QStringLiteral("workspace"));

        // The set-up screen and its sheets.
        launch(f.navigator->pushWidget(new HostelManagementScreen(*auth), QStringLiteral("/hostel/setup")));
        HostelManagementScreen *setup = nullptr;
        // The lookup is part of the condition, so it is repeated until the page has been pushed,
        // is visible and has built its rooms tab.
        QTRY_VERIFY((setup = f.navigator->findChild<HostelManagementScreen *>()) && setup->isVisible() && setup->roomsTab());
        QTRY_COMPARE(setup->roomsTab()->page()->state(), LoadingPage::State::content);
        faint << faintTextsIn(setup, QStringLiteral("rooms tab"));

        click(setup->roomsTab()->floatingAdd());
        AddHostelSheet *add = nullptr;
        QTRY_VERIFY((add = f.navigator->findChild<AddHostelSheet *>()) && add->isVisible());
        // The sheet's bottom edge is mapped into the window and has to be inside it. With a window
        // 720 high and the edge still at 900 the wait goes on, because texts below the window have
        // no pixels to read.
        QTRY_VERIFY2_WITH_TIMEOUT(add->mapTo(add->window(), QPoint(0, add->height())).y() <= add->window()->height(),
                                  "the add-hostel sheet to lie wholly inside the window", 5000);
        faint << faintTextsIn(add, QStringLiteral("add-hostel sheet"));
        f.navigator->overlay()->modals().constLast().close();
        // Waits until the closed sheet is really gone, so that it cannot lie over what is opened
        // next.
        QTRY_VERIFY(!f.navigator->overlay()->hasModal());

        launch(setup->roomsTab()->showEditRoomSheet(*parseJson(std::string_view(R"({"id":1,"hostel_name":"Boys Hostel","room_number":"101","capacity":"2"})"))));
        EditRoomSheet *edit = nullptr;
        QTRY_VERIFY((edit = f.navigator->findChild<EditRoomSheet *>()) && edit->isVisible());
        faint << faintTextsIn(edit, QStringLiteral("room sheet"));
        f.navigator->overlay()->modals().constLast().close();
        QTRY_VERIFY(!f.navigator->overlay()->hasModal());

        // An empty list means that every text was readable enough; otherwise the message names one
        // text per line.
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(u'\n')));
    }
};

QB_TEST_MAIN(HostelContrastTest)
#include "test_hostel_contrast.moc"
