// The staff side of the van screen as drawn, light and dark: the view with rejection warnings
// and vans at 800 and 1280 wide, the van sheet, the delete confirmation, the assignment sheet
// and the rejection dialog. With QB_SCREENSHOT_DIR set, each picture is also written there.
#include "core/app_theme.h"
#include "screens/screen_fixture.h"
#include "screens/transport/van_test_support.h"

#include "screens/transport/van_grid.h"
#include "screens/transport/van_management_view.h"
#include "screens/transport/staff_van_screen.h"
#include "screens/transport/van_sheets.h"
#include "services/alert_sound_player.h"
#include "support/environment.h"
#include "support/pictures.h"
#include "widgets/loading_page.h"
#include "widgets/van_alert_coordinator.h"
#include "widgets/van_rejection_alert_dialog.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace qb;
using namespace qb::test;
using namespace qb::transport;

namespace {

// Each van shows another state of the card: a running trip, an idle van, a trip flag of 1 with no
// phone, which is drawn as idle, and a spare van with neither plate nor driver. asDrawn waits for
// these four rows.
const char *const kVanList = R"([
 {"id": 1, "plate_number": "PB 65 AX 1024", "driver_name": "Gurpreet Singh", "driver_phone": "9814022331",
  "route_name": "Sectors 15 - 22", "student_count": 4, "is_trip_active": true},
 {"id": 2, "plate_number": "PB 10 CK 4521", "driver_name": "Harjit Kaur", "driver_phone": "9876501234",
  "route_name": "Sectors 34 - 44", "student_count": 4, "is_trip_active": false},
 {"id": 3, "plate_number": "CH 01 TA 7788", "driver_name": "Manoj Kumar", "route_name": "Mohali Phase 7 - 11",
  "student_count": 2, "is_trip_active": 1},
 {"id": 4, "route_name": "Spare van", "student_count": 0}])";

// The first warning has its details filled in and may be sent again; the second has a text id, few
// details and no resend. asDrawn waits for the id 7041 and opens the dialog from the first card,
// so the order matters.
const char *const kAlertList = R"([
 {"confirmation_id": 7041, "student_name": "Ananya Sharma", "class_name": "Class 2 - B", "student_roll": "7",
  "parent_name": "Rajesh Sharma", "parent_phone": "9876543210", "van_number": "PB 65 AX 1024", "route_name": "Sectors 15 - 22",
  "driver_name": "Gurpreet Singh", "driver_phone": "9814022331", "response_note": "She was still at the tuition centre.",
  "responded_at": "2026-12-19 08:10", "resend_count": 1, "remaining_resends": 2, "can_resend": true},
 {"confirmation_id": "6911", "student_name": "Aadhya Kulkarni", "parent_name": "Meenal Kulkarni", "van_number": "PB 10 CK 4521",
  "resend_count": "3", "can_resend": false}])";

} // namespace

// Each row opens the screen as an admin, brings up one view and takes its picture. The checks only
// make sure that the right thing is on screen; how it looks is left to whoever views the pictures.
class TestVanManagementPictures : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Held by the class and not by the test function, so that the theme outlives the screen drawn
    // with it, even when a check fails and leaves asDrawn early.
    std::unique_ptr<ThemeProvider> theme;

private slots:
    void init()
    {
        setUpVanTest(f, false);
        // The dialog is opened by hand below, not by the screen's alert check.
        VanAlertCoordinator::instance().setOpener([](QPointer<AuthProvider>, Json, std::function<void()>) -> QCoro::Task<> { co_return; });
        f.backend->on("GET", QStringLiteral("/api/admin/vans"), CannedReply::json(envelope(*parseJson(std::string_view(kVanList)))));
        f.backend->on("GET", QStringLiteral("/api/van/alerts"), CannedReply::json(envelope(*parseJson(std::string_view(kAlertList)))));
        f.backend->on("GET", QStringLiteral("/api/meta/classes"),
                      CannedReply::json(envelope(Json::array({Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}}}))));
        f.backend->on("GET", QStringLiteral("/api/meta/students"),
                      CannedReply::json(envelope(Json::array({Json{{"id", 1001}, {"name", "Aarav Sharma"}, {"class_name", "Class 5"}, {"section", "A"}},
                                                              Json{{"id", 1003}, {"name", "Diya Patel"}, {"class_name", "Class 5"}, {"section", "A"}},
                                                              Json{{"id", 1006}, {"name", "Ishaan Gupta"}, {"class_name", "Class 5"}, {"section", "A"}}}))));
    }
    // The order matters: the screen goes first, while its theme still exists, then the theme, and
    // last the default is restored so that a dark row does not colour the next one.
    void cleanup()
    {
        tearDownVanTest(f);
        theme.reset();
        resetTestTheme();
    }

    void asDrawn_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // Eight views, each light and dark, make 16 rows with names such as "staff-800-light".
        // "staff" has no branch in asDrawn, as it is the screen just as it opens.
        for (const auto &[view, width] : {std::pair("staff", 800), std::pair("staff", 1280), std::pair("vans", 800), std::pair("vans", 1280), std::pair("van-sheet", 1280),
                                          std::pair("delete", 1280), std::pair("assign", 1280), std::pair("dialog", 1280)})
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2-%3").arg(QLatin1String(view)).arg(width).arg(dark ? "dark" : "light")))
                    << QString::fromLatin1(view) << width << dark;
    }
    void asDrawn()
    {
        QFETCH(QString, view);
        QFETCH(int, width);
        QFETCH(bool, dark);
        // Applied before the screen is opened, so that its widgets are built in this theme from
        // the start.
        theme = applyTestTheme(dark);
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(f.open(QStringLiteral("/van"), [this] { return VanScreen::create(*f.auth); }, QSize(width, 720)));
        auto *screen = qobject_cast<StaffVanScreen *>(f.navigator->currentPage());
        QVERIFY(screen);
        QTRY_VERIFY(!screen->page()->isLoading());
        QTRY_COMPARE(screen->manageView()->vans()->rowCount(), 4);
        // The screen's own alert check has run its course (the stand-in opener closes at once).
        QTRY_VERIFY(VanAlertCoordinator::instance().wasShown(QStringLiteral("7041")));
        if (view == QLatin1String("vans")) {
            auto *scroll = screen->findChild<QScrollArea *>(QStringLiteral("staffBody"));
            // The van cards lie below the rejection warnings, so the page is scrolled to its end
            // to bring them into the picture.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        } else if (view == QLatin1String("van-sheet")) {
            // The call lasts as long as the sheet is open, so it is launched and not waited for;
            // the test then looks for the sheet itself.
            launch(screen->createVan(screen->manageView()->vans()->van(0)));
            QTRY_VERIFY(VanSheet::current());
        } else if (view == QLatin1String("delete")) {
            screen->manageView()->grid()->activatePart(0, VanCardDelegate::Part::remove);
            // No answer is preloaded here, so the real dialog opens and stays up for the picture.
            // Its OK button shows that it is there.
            QTRY_VERIFY(f.navigator->findChild<QPushButton *>(QStringLiteral("dialogOk")));
        } else if (view == QLatin1String("assign")) {
            screen->manageView()->grid()->activatePart(0, VanCardDelegate::Part::assign);
            QTRY_VERIFY(AssignStudentsSheet::current());
            // One student is chosen so that the picture shows a marked row and the count.
            AssignStudentsSheet::current()->setChosen(QStringLiteral("1003"), true);
        } else if (view == QLatin1String("dialog")) {
            launch(VanRejectionAlertDialog::show(f.auth.get(), screen->manageView()->alertCards().constFirst()->alert(), [] {}));
            QTRY_VERIFY(f.navigator->findChild<VanRejectionAlertDialog *>());
        }
        const QImage image = grabVanPicture(f, QStringLiteral("van_manage_"));
        // Samples one pixel in the middle of the title bar, at 640, 20 for a width of 1280. It has
        // the plain brand colour, in the dark theme too, only when nothing lies over the page; a
        // sheet or dialog has to change it.
        QCOMPARE(image.pixel(width / 2, 20) == Palette::brand.light, view == QLatin1String("staff") || view == QLatin1String("vans"));
    }
};

QB_TEST_MAIN(TestVanManagementPictures)
#include "test_van_management_pictures.moc"
