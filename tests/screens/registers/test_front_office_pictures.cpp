// The three registers as drawn at 1280×720, light and dark, filled and empty, and their add
// sheets. A few pixels are checked (the page ground, a status badge's ground); with
// QB_SCREENSHOT_DIR set, each picture is also written there.
#include "screens/registers/front_office_registers.h"
#include "screens/screen_fixture.h"
#include "support/pictures.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"

#include <QDir>
#include <QListView>
#include <QPushButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// The rows differ so that the picture shows several kinds of card: id 7 has a created_at but no
// check_in, id 4 alone has a check_out, and id 5 carries a UTC stamp, 04:00Z, which is 9:30 AM in
// Asia/Kolkata. All are dated 2026-12-17, the day the "Today" chip has to match in the filled
// pictures.
const char *const kVisitors = R"([
 {"id":7,"name":"Electrician - Sai Services","mobile":"9822011007","purpose":"Repair in the science lab","department":"Maintenance","created_at":"2026-12-17T07:50:00"},
 {"id":6,"name":"Farida Sheikh","mobile":"9822011006","purpose":"Parent-teacher meeting","person_to_meet":"Rohit Kulkarni","department":"Class 8B","check_in":"2026-12-17T10:15:00"},
 {"id":5,"name":"Ravi Patil","mobile":"9822011005","purpose":"Admission enquiry","person_to_meet":"Principal","check_in":"2026-12-17T04:00:00.000000Z"},
 {"id":4,"name":"Meena Joshi","mobile":"9822011004","purpose":"Meet class teacher","person_to_meet":"Priya Verma","department":"Class 5A","check_in":"2026-12-17T08:45:00","check_out":"2026-12-17T09:20:00"}
])";

// Two pending rows, one approved and one rescheduled, so more than one badge colour is drawn. The
// last row has no mobile.
const char *const kAppointments = R"([
 {"id":6,"name":"Vikram Singh","mobile":"9833022006","purpose":"Annual day sponsorship","assigned_staff":"Management","type":"management","appointment_date":"2026-12-17T16:00:00","status":"pending"},
 {"id":4,"name":"Deepak Chauhan","mobile":"9833022004","purpose":"Admission for Class 1","assigned_staff":"Admissions office","type":"parent","appointment_date":"2026-12-17T14:00:00","status":"pending"},
 {"id":3,"name":"Lata Iyer","mobile":"9833022003","purpose":"Bus route change","assigned_staff":"Transport desk","type":"parent","appointment_date":"2026-12-17T09:30:00","status":"approved"},
 {"id":2,"name":"Harish Gupta","purpose":"Scholarship application","assigned_staff":"Principal","type":"principal","appointment_date":"2026-12-17T08:30:00","status":"rescheduled"}
])";

// The first two are due on 2026-12-17 (06:00Z is 11:30 AM the same day in Asia/Kolkata), the third
// two days later, and the last has no follow-up date and uses "name" and "phone" instead of
// "parent_name" and "mobile".
const char *const kEnquiries = R"([
 {"id":1,"parent_name":"Rahul Mehta","student_name":"Aarav Mehta","mobile":"9844033001","interested_class":"Class 1","source":"walk_in","notes":"Wants to see the science labs","follow_up_date":"2026-12-17T00:00:00.000","status":"contacted"},
 {"id":2,"parent_name":"Shalini Verma","student_name":"Diya Verma","mobile":"9844033002","interested_class":"Class 6","source":"phone","follow_up_date":"2026-12-17T06:00:00.000000Z","status":"follow_up"},
 {"id":3,"parent_name":"Imran Khan","student_name":"Zoya Khan","mobile":"9844033003","interested_class":"Nursery","source":"online","follow_up_date":"2026-12-19T00:00:00.000","status":"new"},
 {"id":5,"name":"Sanjay Kulkarni","student_name":"Ishaan Kulkarni","phone":"9844033005","interested_class":"Class 9","source":"whatsapp","status":"admission_done"}
])";

} // namespace

class FrontOfficePicturesTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // A member rather than a local, so that the theme outlives the test function and is still
    // there while cleanup() takes the fixture down.
    std::unique_ptr<ThemeProvider> theme;

    // Cans the list reply, signs in as an office executive, opens the route and waits for the load
    // to end. Null means that the page did not open, that the current page is not a register, or
    // that loading took more than 10 seconds, so callers must check the result before using it.
    OfficeRegisterScreen *openRegister(const QString &which, bool filled)
    {
        const char *rows = which == QLatin1String("visitors") ? kVisitors : which == QLatin1String("appointments") ? kAppointments : kEnquiries;
        // The reply has to be in place before the route opens, because the screen asks for its
        // list as it loads. The constants above must stay valid JSON, as the parse result is
        // dereferenced directly.
        f.backend->on("GET", QStringLiteral("/api/office/") + which,
                      CannedReply::json(Json{{"success", true}, {"data", filled ? *parseJson(std::string_view(rows)) : Json::array()}}));
        f.auth = f.signedIn(nullptr, false, backendUser("office_executive"));
        AuthProvider *auth = f.auth.get();
        const bool opened = f.open(QStringLiteral("/office-") + which, [auth, which]() -> QWidget * {
            if (which == QLatin1String("visitors"))
                return new OfficeRegisterScreen(visitorRegister(), *auth);
            if (which == QLatin1String("appointments"))
                return new OfficeRegisterScreen(appointmentRegister(), *auth);
            return new OfficeRegisterScreen(enquiryRegister(), *auth);
        });
        if (!opened)
            return nullptr;
        auto *screen = qobject_cast<OfficeRegisterScreen *>(f.navigator->currentPage());
        if (screen && !QTest::qWaitFor([screen] { return !screen->isLoading(); }, 10000))
            return nullptr;
        return screen;
    }

private slots:
    void init() { f.setUp(); }
    // The order matters: the fixture goes first, then the theme it was drawn with, and last the
    // test theme is reset so that the next row starts from the same state.
    void cleanup()
    {
        f.tearDown();
        theme.reset();
        resetTestTheme();
    }

    // Three registers, filled or empty, light or dark: 12 rows, with names such as
    // "office-visitors-filled-dark".
    void registersAsDrawn_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<bool>("dark");
        for (const char *which : {"visitors", "appointments", "enquiries"})
            for (bool filled : {true, false})
                for (bool dark : {false, true})
                    QTest::newRow(qPrintable(QStringLiteral("office-%1-%2-%3").arg(QLatin1String(which), filled ? "filled" : "empty", dark ? "dark" : "light")))
                        << QString::fromLatin1(which) << filled << dark;
    }
    void registersAsDrawn()
    {
        QFETCH(QString, which);
        QFETCH(bool, filled);
        QFETCH(bool, dark);
        // Applied before the screen is built, so the widgets are created under the theme they are
        // pictured in.
        theme = applyTestTheme(dark);
        OfficeRegisterScreen *screen = openRegister(which, filled);
        QVERIFY(screen);
        // Filled pictures show the day's rows, empty ones the "All" chip. Enquiries have no
        // "today" chip and already start on "All", so nothing is clicked for them.
        if (which == QLatin1String("visitors") || which == QLatin1String("appointments"))
            click(f.find<QPushButton>(QStringLiteral("chip_") + (filled ? QStringLiteral("today") : QStringLiteral("all"))));
        const QImage image = takePicture(f.navigator);
        // The image is in device pixels: at a ratio of 2 it is 2560×1440, and the division brings
        // it back to 1280×720.
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(1280, 720));
        // With no rows there is no card to sample, so the empty panel is the last thing checked.
        if (!filled) {
            QVERIFY(f.find<QWidget>(QStringLiteral("emptyPanel"))->isVisible());
            return;
        }
        QVERIFY(screen->list()->isVisible());
        // The first card's badge is drawn on its status's ground.
        const OfficeCardDelegate::Layout l =
            screen->cardDelegate()->layout(screen->cards()->card(0), screen->list()->visualRect(screen->cards()->index(0)));
        // The layout was computed from visualRect(), which is in the viewport's coordinates, while
        // the picture is of the navigator, hence the mapping. The point lies 4 pixels in from the
        // badge's left edge at half its height.
        const QPoint inBadge = screen->list()->viewport()->mapTo(f.navigator, l.badge.topLeft() + QPoint(4, l.badge.height() / 2));
        // The point is scaled up to device pixels again, the reverse of the size check above.
        QCOMPARE(image.pixelColor(inBadge * image.devicePixelRatio()).rgb(), screen->cards()->card(0).badgeColors.background.rgb());
    }

    void sheetsAsDrawn_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("dark");
        for (const char *which : {"visitors", "appointments", "enquiries"})
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("office-%1-sheet-%2").arg(QLatin1String(which), dark ? "dark" : "light")))
                    << QString::fromLatin1(which) << dark;
    }
    void sheetsAsDrawn()
    {
        QFETCH(QString, which);
        QFETCH(bool, dark);
        theme = applyTestTheme(dark);
        // The list is filled, so the sheet is pictured over a register with cards.
        QVERIFY(openRegister(which, true));
        f.find<QPushButton>(QStringLiteral("addFab"))->click();
        QVERIFY(modalNamed(f.navigator, QStringLiteral("registerSheet")).isValid());
        // The picture must wait for this, or it could be taken before the sheet's contents are on
        // screen.
        QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("submitButton"))->isVisible());
        takePicture(f.navigator);
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the moc output has to be included below
// it for the test to link.
QTEST_MAIN(FrontOfficePicturesTest)
#include "test_front_office_pictures.moc"
