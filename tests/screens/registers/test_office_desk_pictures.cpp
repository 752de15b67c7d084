// The complaint, courier, document and request registers and the office executive's dashboard
// as drawn at 1280×720, light and dark: the registers filled, the dashboard loaded, loading and
// with its error box. A few pixels are checked (a badge's ground, the banner's amber); with
// QB_SCREENSHOT_DIR set, each picture is also written there. A complaint whose notes wrap onto a
// second line keeps them inside its card at every width, the next card after the gap.
#include "screens/registers/office_desk_registers.h"
#include "screens/registers/office_executive_dashboard.h"
#include "screens/screen_fixture.h"
#include "support/pictures.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "services/api_errors.h"

#include <QDir>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// All four complaints are still open, so the "open" chip has rows to show. Only the second has
// notes of more than 100 characters (about 150), and wrappedNotesStayInTheirCard relies on that,
// on the total of four, and on a card following the long one. The first entry is deliberately
// sparse: it has "name" in place of "complainant_name", a capitalised status, and no priority or
// department.
const char *const kComplaints = R"J([
 {"id":6,"title":"Hostel room fan noisy","name":"Karan Malhotra","category":"hostel","status":"New","created_at":"2026-12-17T09:10:00"},
 {"id":3,"title":"Drinking water cooler not working","complainant_name":"Class 7B students","category":"facility","priority":"medium","assigned_department":"Maintenance","notes":"Second floor cooler near the library has leaked since Monday; students carry bottles from home, and the class teacher asked for a temporary dispenser.","status":"in_progress","created_at":"2026-12-14T10:00:00"},
 {"id":2,"title":"Fee receipt not received","complainant_name":"Pooja Nair","mobile":"9876501002","category":"fee","priority":"normal","assigned_department":"Accounts","status":"assigned","created_at":"2026-12-15T11:15:00"},
 {"id":1,"title":"Bus arrives late every morning","complainant_name":"Rajesh Sharma","category":"transport","priority":"high","assigned_department":"Transport desk","status":"new","created_at":"2026-12-16T08:40:00"}
])J";

// Mixes incoming with outgoing and pending with delivered, so one picture shows the cards of each
// kind. The outgoing entry has no "received_by".
const char *const kCouriers = R"J([
 {"id":1,"company":"BlueDart","tracking_number":"BD78123456IN","sender":"CBSE Regional Office","recipient":"Principal","received_by":"Front desk","direction":"incoming","status":"pending","received_at":"2026-12-17T09:15:00"},
 {"id":2,"company":"India Post","tracking_number":"EM123456789IN","sender":"Greenfield School","recipient":"Mr. Arvind Rao (parent)","direction":"outgoing","status":"pending","received_at":"2026-12-17T11:40:00"},
 {"id":3,"company":"DTDC","tracking_number":"D90011223344","sender":"Oxford University Press","recipient":"Library","received_by":"Mrs. Kapoor","direction":"incoming","status":"delivered","received_at":"2026-12-16T14:20:00"}
])J";

// Covers verified, pending and missing documents. The last entry uses "name" and "type" where the
// others have "student_name" and "document_type", and it has no admission number or class.
const char *const kDocuments = R"J([
 {"id":1,"student_name":"Aarav Sharma","admission_number":"1042","class_name":"8-A","document_type":"Birth Certificate","status":"verified","verified":true},
 {"id":2,"student_name":"Aarav Sharma","admission_number":"1042","class_name":"8-A","document_type":"Aadhaar Card","status":"pending","verified":false},
 {"id":3,"student_name":"Diya Verma","admission_number":"1107","class_name":"6-B","document_type":"Transfer Certificate","status":"missing"},
 {"id":4,"student_name":"Ishaan Kulkarni","admission_number":"1190","document_type":"Previous Report Card","status":"missing"},
 {"id":7,"name":"Ananya Rao","type":"Medical Certificate","status":"pending"}
])J";

// Each request has a different status. The last two have no notes, and the final one also lacks
// the admission number and class, so cards with fewer details are drawn as well.
const char *const kRequests = R"J([
 {"id":1,"student_name":"Aarav Sharma","admission_number":"1042","class_name":"8-A","type":"bonafide_certificate","notes":"Needed for a passport application.","status":"pending","created_at":"2026-12-17T09:05:00"},
 {"id":2,"student_name":"Diya Verma","admission_number":"1107","class_name":"6-B","type":"tc","notes":"Family moving to Pune in January.","status":"processing","created_at":"2026-12-16T12:30:00"},
 {"id":3,"student_name":"Kabir Singh","admission_number":"1011","class_name":"10-A","type":"id_card","status":"approved","created_at":"2026-12-15T10:10:00"},
 {"id":6,"student_name":"Zoya Khan","type":"character_certificate","status":"rejected","created_at":"2026-12-09T15:20:00"}
])J";

// Fails the summary fetch inside the dashboard itself, so the error box can be drawn without any
// request having to go wrong.
class BrokenDashboard : public OfficeExecutiveDashboard
{
public:
    using OfficeExecutiveDashboard::OfficeExecutiveDashboard;

protected:
    QCoro::Task<Json> fetchSummary(std::shared_ptr<SchoolApiService>, QString) override
    {
        throw SchoolApiException(QStringLiteral("Unable to reach the school server. Check your connection."));
        // Never reached, but its presence makes the function a coroutine. The exception is then
        // kept in the returned task and comes out where the task is awaited; without this line it
        // would be thrown from the call itself.
        co_return Json();
    }
};

} // namespace

// Each test function follows the same path: apply a theme, can the backend's replies, sign in as
// an office executive, open one page through the navigator, wait until it has settled, then take a
// picture and read pixels from it. The theme must be applied before the page is opened, and the
// replies registered before it asks for them. The data functions supply the variants, and their
// row names double as the names of the saved pictures.
class OfficeDeskPicturesTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Held here rather than in the test function, so that it outlives the page drawn with it.
    std::unique_ptr<ThemeProvider> theme;

private slots:
    void init() { f.setUp(); }
    void cleanup()
    {
        // The page goes first, while its theme provider still exists; the shared test theme is put
        // back last, so the next data row starts from the same state.
        f.tearDown();
        theme.reset();
        resetTestTheme();
    }

    void registersAsDrawn_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<bool>("dark");
        // Four registers in two themes make 8 rows, with names such as
        // "office-student-requests-dark". The first word also forms the API path and the route;
        // the second is the chip clicked before the picture is taken.
        const QList<QPair<const char *, const char *>> registers = {
            {"complaints", "open"}, {"couriers", "all"}, {"documents", "all"}, {"student-requests", "all"}};
        for (const auto &[which, chip] : registers)
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("office-%1-%2").arg(QLatin1String(which), dark ? "dark" : "light")))
                    << QString::fromLatin1(which) << QString::fromLatin1(chip) << dark;
    }
    void registersAsDrawn()
    {
        QFETCH(QString, which);
        QFETCH(QString, chip);
        QFETCH(bool, dark);
        theme = applyTestTheme(dark);
        const char *rows = which == QLatin1String("complaints") ? kComplaints
            : which == QLatin1String("couriers")                ? kCouriers
            : which == QLatin1String("documents")               ? kDocuments
                                                                : kRequests;
        // The rows are wrapped in the reply's usual envelope, {"success": true, "data": [...]}.
        // The parse result is dereferenced unchecked, so the literals above have to stay valid
        // JSON.
        const CannedReply reply = CannedReply::json(Json{{"success", true}, {"data", *parseJson(std::string_view(rows))}});
        f.backend->on("GET", QStringLiteral("/api/office/") + which, reply);
        // The documents register can ask for its missing view at a path of its own, so the same
        // rows are served there too.
        f.backend->on("GET", QStringLiteral("/api/office/documents/missing"), reply);
        f.auth = f.signedIn(nullptr, false, backendUser("office_executive"));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/office-") + which, [auth, which]() -> QWidget * {
            if (which == QLatin1String("complaints"))
                return new OfficeRegisterScreen(complaintRegister(), *auth);
            if (which == QLatin1String("couriers"))
                return new OfficeRegisterScreen(courierRegister(), *auth);
            if (which == QLatin1String("documents"))
                return new OfficeRegisterScreen(documentRegister(), *auth);
            return new OfficeRegisterScreen(studentRequestRegister(), *auth);
        }));
        auto *screen = qobject_cast<OfficeRegisterScreen *>(f.navigator->currentPage());
        QTRY_VERIFY(!screen->isLoading());
        click(f.find<QPushButton>(QStringLiteral("chip_") + chip));
        // The chip may start another load, hence the second wait. At least one row is required
        // because card 0 is used below.
        QTRY_VERIFY(!screen->isLoading() && screen->cards()->rowCount() > 0);
        const QImage image = takePicture(f.navigator);
        // On a screen with a pixel ratio of 2 the image is 2560×1440, which divides back to
        // 1280×720.
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(1280, 720));
        // The first card's tile is drawn on its own ground.
        const OfficeCard &card = screen->cards()->card(0);
        const OfficeCardDelegate::Layout l = screen->cardDelegate()->layout(card, screen->list()->visualRect(screen->cards()->index(0)));
        // The tile begins 14 pixels inside the card; the point lies 3 further right and 20 further
        // down, near the tile's left edge. For a card at (10, 10) that is (27, 44) in the
        // viewport. It is then mapped to the navigator, which is what the picture shows, and
        // scaled by the pixel ratio when the colour is read.
        const QPoint inTile = screen->list()->viewport()->mapTo(f.navigator, QPoint(l.card.left() + 14 + 3, l.card.top() + 14 + 20));
        QCOMPARE(image.pixelColor(inTile * image.devicePixelRatio()).rgb(), card.tileColors->background.rgb());
        // The add sheet over the filled register.
        if (which == QLatin1String("documents"))
            return;
        f.find<QPushButton>(QStringLiteral("addFab"))->click();
        QVERIFY(modalNamed(f.navigator, QStringLiteral("registerSheet")).isValid());
        QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("submitButton"))->isVisible());
        // The data row's name gives the file name, such as "office-couriers-dark-sheet.png".
        if (const QByteArray dir = qgetenv("QB_SCREENSHOT_DIR"); !dir.isEmpty())
            f.navigator->grab().save(
                QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral("-sheet.png")));
    }

    void wrappedNotesStayInTheirCard_data()
    {
        QTest::addColumn<int>("width"); // < 0: shown at 1280, then narrowed to it
        QTest::addColumn<bool>("twoLines");
        QTest::newRow("wide: the notes on one line") << 1280 << false;
        QTest::newRow("narrow: on two lines, cut") << 560 << true;
        // Opened at 1280 and then cut to 560, this row shows that heights worked out for the wide
        // window are not kept for the narrow one.
        QTest::newRow("narrowed after showing") << -560 << true;
    }
    // Compares three things for the card with long notes: the height its layout asks for, the
    // height the list gives its row, and the pixels around its lower edge. If the row were too
    // low, the next card would be drawn over the notes.
    void wrappedNotesStayInTheirCard()
    {
        QFETCH(int, width);
        QFETCH(bool, twoLines);
        theme = applyTestTheme(false);
        f.backend->on("GET", QStringLiteral("/api/office/complaints"),
                      CannedReply::json(Json{{"success", true}, {"data", *parseJson(std::string_view(kComplaints))}}));
        f.auth = f.signedIn(nullptr, false, backendUser("office_executive"));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/office-complaints"), [auth]() -> QWidget * { return new OfficeRegisterScreen(complaintRegister(), *auth); },
                       QSize(width > 0 ? width : 1280, 720)));
        auto *screen = qobject_cast<OfficeRegisterScreen *>(f.navigator->currentPage());
        click(f.find<QPushButton>(QStringLiteral("chip_all")));
        QTRY_VERIFY(!screen->isLoading() && screen->cards()->rowCount() == 4);
        // Resized only once the four cards are in, so the list has to lay out cards it already
        // shows.
        if (width < 0)
            f.navigator->window()->resize(-width, 720);
        QListView *list = screen->list();
        int withNotes = -1;
        for (int row = 0; row < 4; ++row) {
            // The card is found by the length of its notes, not by position, so the order in the
            // register does not matter.
            if (json::textOf(screen->cards()->record(row), {"notes"}).size() > 100)
                withNotes = row;
        }
        // The row must not be the last one, because the card after it is checked too.
        QVERIFY(withNotes >= 0 && withNotes < 3);
        // These two work the geometry out anew on each call, as the wait below needs current
        // values while the list is still being laid out.
        const auto rowOf = [&](int r) { return list->visualRect(screen->cards()->index(r)); };
        const auto layoutOf = [&] { return screen->cardDelegate()->layout(screen->cards()->card(withNotes), rowOf(withNotes)); };
        // The row is as high as its card is laid out at the width it is shown at.
        QTRY_VERIFY(rowOf(withNotes).width() == list->viewport()->width() && layoutOf().height == rowOf(withNotes).height());
        const QRect row = rowOf(withNotes);
        const OfficeCardDelegate::Layout l = layoutOf();
        // The notes come last in the layout, and a height above 22 there means a second line. The
        // comparison also fails when the wide window wraps the notes.
        QCOMPARE(l.rowHeights.last() > 22, twoLines); // the notes' row
        const QImage picture = list->viewport()->grab().toImage();
        // Three pixels above the card's lower edge is still the card's own ground; four below it
        // is the gap before the next card.
        const QColor card = picture.pixelColor(l.card.center().x(), l.card.bottom() - 3);
        const QColor gap = picture.pixelColor(l.card.center().x(), l.card.bottom() + 4);
        QCOMPARE(card.rgb(), Palette::card.pick(false).rgb());
        QVERIFY2(gap.rgb() != card.rgb(), "the next card starts inside this one");
        // QRect::bottom() is the last pixel inside the rectangle, so a row with top 100 and height
        // 80 has bottom 179 and the next must start at 180.
        QCOMPARE(list->visualRect(screen->cards()->index(withNotes + 1)).top(), row.bottom() + 1);
    }

    void dashboardAsDrawn_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("dark");
        // Three states in two themes make 6 rows, such as "office-dashboard-error-light".
        for (const char *state : {"loaded", "loading", "error"})
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("office-dashboard-%1-%2").arg(QLatin1String(state), dark ? "dark" : "light")))
                    << QString::fromLatin1(state) << dark;
    }
    void dashboardAsDrawn()
    {
        QFETCH(QString, state);
        QFETCH(bool, dark);
        theme = applyTestTheme(dark);
        // A zero is among the counts, so a tile with nothing open is drawn as well; the two
        // follow-ups due today are there for the banner that the loaded state checks.
        CannedReply reply = CannedReply::json(Json{{"success", true},
                                                   {"data", Json{{"new_enquiries", 4}, {"followup_today", 2}, {"visitors_today", 7},
                                                                 {"appointments_today", 3}, {"pending_requests", 5}, {"open_complaints", 0},
                                                                 {"missing_docs", 12}, {"pending_couriers", 2}}}});
        // A held reply is kept back until releaseHeld(), which keeps the dashboard in its loading
        // state while the picture is taken.
        reply.held = state == QLatin1String("loading");
        f.backend->on("GET", QStringLiteral("/api/office/dashboard"), reply);
        f.auth = f.signedIn(nullptr, false, backendUser("office_executive"));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/home"), [auth, state]() -> QWidget * {
            if (state == QLatin1String("error"))
                return new BrokenDashboard(*auth);
            return new OfficeExecutiveDashboard(*auth);
        }));
        // The cast fits the failing dashboard too, as it derives from this class.
        auto *dashboard = qobject_cast<OfficeExecutiveDashboard *>(f.navigator->currentPage());
        // Waiting for loading to end would time out here, so the sign to go on is that the one
        // request has reached the backend.
        if (state == QLatin1String("loading"))
            QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/office/dashboard")), 1);
        else
            QTRY_VERIFY(!dashboard->isLoading());
        const QImage image = takePicture(f.navigator);
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(1280, 720));
        if (state == QLatin1String("loaded")) {
            OfficeDashTile *banner = dashboard->banner();
            QVERIFY(banner->isVisible());
            // Six pixels from the left edge at half height, the point is meant to fall on the
            // banner's ground.
            const QPoint inBanner = banner->mapTo(f.navigator, QPoint(6, banner->height() / 2));
            const QColor amber = image.pixelColor(inBanner * image.devicePixelRatio());
            // A range is tested, not one exact shade: 245, 158, 11 would pass, while pure red
            // fails on green and white on blue.
            QVERIFY2(amber.red() > 200 && amber.green() > 100 && amber.blue() < 60, qPrintable(amber.name()));
            // The whole page, below the fold too.
            if (const QByteArray dir = qgetenv("QB_SCREENSHOT_DIR"); !dir.isEmpty())
                f.find<QWidget>(QStringLiteral("dashboardContent"))->grab().save(
                    QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral("-page.png")));
        }
        // Lets the waiting request finish before cleanup tears the page down.
        if (state == QLatin1String("loading"))
            f.backend->releaseHeld();
    }
};

// Supplies main() with an application object for the widgets. The moc file is included after it
// because the test class, with its Q_OBJECT, is declared in this source file and not in a header.
QTEST_MAIN(OfficeDeskPicturesTest)
#include "test_office_desk_pictures.moc"
