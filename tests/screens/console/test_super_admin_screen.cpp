// The super admin's console against a loopback backend, driven as the super admin would: the
// totals in one column below 600 logical pixels, the cards of enabled and disabled schools,
// enabling and disabling with the question's texts (dismissing sends nothing, a second click
// while the request runs sends nothing), adding a school (a blank name leaves "Create" inert,
// the name is sent trimmed with the picked logo), the Requests tab with its sections and
// badge, approving and rejecting (and what each reloads), the Requests tab's failure line,
// "Details" with its sheet (the owner and vans, the administrator form, the CLEAR question,
// clearing and branding reloading the details before the dashboard, the import form), and
// signing out while the backend still holds the logout.
#include "core/dialogs.h"
#include "screens/console/console_rules.h"
#include "screens/console/console_widgets.h"
#include "screens/console/super_admin_screen.h"
#include "screens/screen_fixture.h"
#include "screens/console/school_detail_sheet.h"
#include "support/app_theme_switch.h"
#include "support/environment.h"
#include "support/in_view.h"
#include "support/list_place.h"
#include "support/multipart_reader.h"
#include "support/settle.h"
#include "support/text_contrast.h"
#include "widgets/failure_bar.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/school_logo.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// The three paths the tests count requests by. kSchool carries the id 1, so it belongs to
// Greenfield, the first record of kSchools, and it serves two methods: a GET brings the details
// and a POST saves the branding.
const QString kDashboard = QStringLiteral("/api/super-admin/dashboard");
const QString kRequests = QStringLiteral("/api/super-admin/school-requests");
const QString kSchool = QStringLiteral("/api/super-admin/schools/1");

// The counts come in mixed shapes on purpose of the totals: a number, a string of digits, a string
// with spaces around it and a decimal. The totals the tests expect are 2 + " 1 " = 3
// administrators and "140" + 60.0 = 200 students. Changing a count here means changing those sums,
// and the line of counts expected on Greenfield's card.
const char *const kSchools = R"({"success":true,"data":{"schools":[
    {"id":1,"name":"Greenfield Public School","logo_url":"","admin_count":2,"student_count":"140","class_count":12,"status":"active"},
    {"id":2,"name":"Riverside Convent School","admin_count":" 1 ","student_count":60.0,"class_count":4,"is_disabled":true}]}})";

// Records 31 and 32 are the pending ones. Record 34 says "Pending" with a capital P, which reads
// the same on its card but does not count as pending, so the badge shows 2 and not 3. Record 32
// has an empty city and no contact keys, which exercises the dashes.
const char *const kRequestList = R"({"success":true,"data":[
    {"id":31,"status":"pending","school_name":"Sunrise Vidya Mandir","city":"Udaipur","admin_name":"Anita Rathore",
     "email":"anita@sunrise.example","phone":"9811122233","submitted_at":"2025-03-14 10:20"},
    {"id":32,"status":"pending","school_name":"Oak Valley","city":""},
    {"id":33,"status":"approved","school_name":"Lakeview","city":"Bhopal","admin_name":"Sameer"},
    {"id":34,"status":"Pending","school_name":"Capital P"}]})";

// The owner's id is the number 7, and the second administrator's id is the string "7": just one of
// the two may wear the owner badge. The first van has spaces around its route name and link, and
// one before its end time. The second has no plate and nothing but spaces in its route name and
// link.
const char *const kDetails = R"({"success":true,"data":{"name":"Greenfield Public School",
            "owner_admin_id":7,"admins":[{"id":7,"name":"asha rao","email":"asha@g.example","phone":"9876543210"},
                                         {"id":"7","name":"Vikram","email":"v@g.example"}],
            "vans":[{"plate_number":"RJ 14 PA 2231","route_name":" Route 1 ","last_route_url":"  https:\/\/maps.example\/r\/1  ",
                     "last_route_points":148,"last_route_ended_at":" 2025-03-14 08:05"},
                    {"route_name":"   ","last_route_url":"   "}]}})";

// A reply the backend keeps until the test releases it.
CannedReply heldReply(int status, const QByteArray &body)
{
    // Built as text rather than through the JSON helper, so the body goes out exactly as the test
    // wrote it.
    CannedReply reply = CannedReply::text(body, status, "application/json");
    // Holding the reply keeps the request in flight, which lets a test look at locked buttons and
    // click again before calling releaseHeld. That call returns how many replies it let go, and
    // the tests compare it with 1.
    reply.held = true;
    return reply;
}


// The painted pixel of widget at point (in widget's coordinates), read from the grab of root.
QRgb pixelOf(const QImage &rootImage, QWidget *root, QWidget *widget, QPoint point)
{
    // mapTo needs root to be an ancestor of widget. The mapped point is used directly as a pixel
    // position, so rootImage must be the grab of that same root, with one image pixel to a logical
    // one.
    return rootImage.pixel(widget->mapTo(root, point));
}

// The strongest contrast that the ink inside widget's rectangle makes with ground: how readable
// its text is.
double inkContrast(const QImage &rootImage, QWidget *root, QWidget *widget, QRgb ground)
{
    return strongestContrast(rootImage, QRect(widget->mapTo(root, QPoint(0, 0)), widget->size()), ground);
}

} // namespace

// Each test is a private slot, and a slot whose name ends in _data supplies the rows for the slot
// of the same name. A test opens the console through openConsole or openSheet, acts on widgets
// found by object name, and then checks two things: what the user sees (texts, toasts, enabled
// buttons) and what the loopback backend recorded. The fixture f is the state they share; it is
// built by openConsole and taken down in cleanup.
class SuperAdminScreenTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;

    // Looked up afresh on each call instead of being kept, because some tests replace the route
    // and with it the console; a stored pointer would then refer to the old one. Null while there
    // is no navigator or no console in it.
    SuperAdminScreen *screen() const
    {
        return f.navigator ? f.navigator->findChild<SuperAdminScreen *>(QStringLiteral("superAdminScreen")) : nullptr;
    }

    // The console shown with both loads answered.
    SuperAdminScreen *openConsole(const char *schools = kSchools, const char *requests = kRequestList, QSize size = QSize(1280, 720))
    {
        // The order matters: the fixture first, then the signed-in user, then both canned answers,
        // and the route last. The console sends its two loads when it opens, so the answers have
        // to be in place by then.
        f.setUp();
        Json user = backendUser("super_admin");
        user["name"] = "Platform Owner";
        f.auth = f.signedIn(nullptr, false, user);
        f.backend->on("GET", kDashboard, CannedReply::json(Json::parse(schools)));
        f.backend->on("GET", kRequests, CannedReply::json(Json::parse(requests)));
        // The route's builder captures this plain pointer, and a later push of the same route
        // needs it again, so f.auth has to keep the provider alive for as long as the navigator
        // can build the console.
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/super-admin"), [auth] { return new SuperAdminScreen(*auth); }, size))
            return nullptr;
        // Waits for both pages, since the two loads are answered independently. After 15 seconds
        // the result is null, which the callers' QVERIFY turns into a failure.
        if (!QTest::qWaitFor([this] { return screen() && loaded(screen()->schoolsPage()) && loaded(screen()->requestsPage()); }, 15000))
            return nullptr;
        return screen();
    }

    // True once the first load has an outcome, be it content or a failure: a failed page is
    // neither idle nor loading. isLoading is asked as well as the state, so a page with a load
    // still running does not pass.
    static bool loaded(LoadingPage *page)
    {
        return !page->isLoading() && page->state() != LoadingPage::State::idle && page->state() != LoadingPage::State::loading;
    }

    // Cards are named by their position in the list, not by the school's id: schoolCard0 is
    // whichever school stands first. The result is null if there is no widget of that name, and
    // screen() must not be null here.
    QWidget *card(const QString &name) const { return screen()->findChild<QWidget *>(name); }

    // The search is limited to one card because the child names repeat from card to card;
    // "schoolToggle" exists in both schools' cards. T filters by type as well as name, with a push
    // button as the default. Null when the card is missing or holds no such child.
    template <typename T = QPushButton>
    T *in(const QString &cardName, const QString &child) const
    {
        QWidget *c = card(cardName);
        return c ? c->findChild<T *>(child) : nullptr;
    }

    // The open dialog: by its content's name, or by its scrim's for the questions of the
    // dialogs façade ("confirmDialog", "textInputDialog").
    QWidget *dialogNamed(const QString &name) const
    {
        // The plain case: the content itself carries the name, as with "addSchoolDialog" or
        // "clearDialog".
        const ModalHandle handle = modalNamed(f.navigator, name);
        if (handle.isValid())
            return handle.content();
        // For the façade's questions the name sits on an ancestor of the content, so the search
        // climbs from the content of each open modal through its parents. What is returned is
        // still the content, in which the callers look for "dialogText", "dialogOk" and the like.
        for (const ModalHandle &open : f.navigator->overlay()->modals()) {
            for (QWidget *up = open.content(); up; up = up->parentWidget())
                if (up->objectName() == name)
                    return open.content();
        }
        return nullptr;
    }

    // Null until "Details" has been clicked. The sheet can exist before its details have arrived,
    // so finding it does not mean that its rows are there.
    SchoolDetailSheet *sheet() const
    {
        return f.navigator->findChild<SchoolDetailSheet *>(QStringLiteral("schoolDetailSheet"));
    }

    // The console, then Greenfield's detail sheet with these details shown.
    SchoolDetailSheet *openSheet(const QByteArray &details = kDetails)
    {
        if (!openConsole())
            return nullptr;
        // Set before the click, because opening the sheet sends the request for the details.
        f.backend->on("GET", kSchool, CannedReply::text(details, 200, "application/json"));
        click(in(QStringLiteral("schoolCard0"), QStringLiteral("schoolDetails")));
        // Either widget proves that the details were shown: "adminRow0" for a school with
        // administrators, "noAdmins" for one without. Waiting for the first alone would run into
        // the timeout with an empty list.
        if (!QTest::qWaitFor([this] { return sheet() && (sheet()->findChild<QWidget *>(QStringLiteral("adminRow0"))
                                                          || sheet()->findChild<QWidget *>(QStringLiteral("noAdmins"))); },
                             15000))
            return nullptr;
        return sheet();
    }

    // Index of the first request to path after the request numbered from, or -1.
    int firstTo(const QString &path, int from = 0) const
    {
        const auto &requests = f.backend->requests();
        // The search includes the request at index from itself, so whoever wants the next one
        // after a hit passes that hit plus one. The method is not compared: a POST and a GET to
        // the same path both match.
        for (int i = from; i < int(requests.size()); ++i)
            if (requests[size_t(i)].path == path)
                return i;
        return -1;
    }

    // A real click in the middle of the tab. QCOMPARE in a helper returns from the helper alone,
    // so a failure here does not stop the calling test; that is why callers ask
    // QTest::currentTestFailed() straight afterwards and return.
    void showTab(int index)
    {
        QTabBar *tabs = screen()->tabs();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        QCOMPARE(tabs->currentIndex(), index);
    }

    // The card of the request whose school has that name.
    QWidget *requestCard(const QString &school) const
    {
        // Request cards have no numbered names, so the card is reached from the label with the
        // school's name. This relies on that label being a direct child of the card: one more
        // container between them would make the lookups in the returned widget fail. The name has
        // to match exactly.
        for (QLabel *label : screen()->findChildren<QLabel *>(QStringLiteral("requestSchool")))
            if (label->text() == school)
                return label->parentWidget();
        return nullptr;
    }

private slots:
    // Qt Test calls init before each test and each data row. The preloaded answers and the record
    // of asked questions are static state of Dialogs, so they are reset here lest an answer left
    // unused by one test reply to a question of the next.
    void init() { Dialogs::reset(); }
    // Qt Test runs cleanup after a failed test too, so the early returns inside QVERIFY and
    // QCOMPARE need no tidying up of their own.
    void cleanup() { f.tearDown(); }

    void schoolsTab()
    {
        QVERIFY(openConsole());
        // Opening the console sends one request per list. The later tests count on this: a
        // dashboard count of 2 there means exactly one reload.
        QCOMPARE(f.requestsTo(kDashboard), 1);
        QCOMPARE(f.requestsTo(kRequests), 1);
        const RecordedRequest *load = f.lastTo(kDashboard);
        QVERIFY(load->header("authorization").startsWith("Bearer "));
        // A GET has no body, so it names no content type, unlike the POST requests that enable and
        // disable a school.
        QVERIFY(load->header("content-type").isEmpty());
        QCOMPARE(labelTextIn(screen(), QStringLiteral("consoleWelcome")), QStringLiteral("Welcome, Platform Owner"));
        QCOMPARE(labelTextIn(screen(), QStringLiteral("totalSchoolsValue")), QStringLiteral("2"));
        // 2 from the number and 1 from the string " 1 ", which has to be trimmed before it is
        // read.
        QCOMPARE(labelTextIn(screen(), QStringLiteral("totalAdminsValue")), QStringLiteral("3"));
        // "140" from a string and 60.0 from a decimal; the total is shown without a fraction.
        QCOMPARE(labelTextIn(screen(), QStringLiteral("totalStudentsValue")), QStringLiteral("200"));

        QCOMPARE(labelTextIn(card(QStringLiteral("schoolCard0")), QStringLiteral("schoolCounts")),
                 QStringLiteral("Admins: 2 • Students: 140 • Classes: 12"));
        // Greenfield has "status" but no "is_disabled" key, and a missing key must read as
        // enabled. The badge is then absent from the card, not merely hidden.
        QVERIFY(!card(QStringLiteral("schoolCard0"))->findChild<QLabel *>(QStringLiteral("disabledBadge")));
        QCOMPARE(in(QStringLiteral("schoolCard0"), QStringLiteral("schoolToggle"))->text(), QStringLiteral("Disable School"));
        QCOMPARE(labelTextIn(card(QStringLiteral("schoolCard1")), QStringLiteral("disabledBadge")), QStringLiteral("DISABLED"));
        QCOMPARE(in(QStringLiteral("schoolCard1"), QStringLiteral("schoolToggle"))->text(), QStringLiteral("Enable School"));
        // No logo: the home placeholder.
        auto *logo = in<SchoolLogo>(QStringLiteral("schoolCard0"), QStringLiteral("schoolLogo"));
        // The logo_url of this record is an empty string, which has to count as no logo rather
        // than as an address to load.
        QCOMPARE(logo->content(), SchoolLogo::Content::placeholder);
        QCOMPARE(logo->placeholderIcon(), SchoolLogo::kHomeIcon);
    }

    void totalsColumns()
    {
        QVERIFY(openConsole());
        QWidget *window = f.navigator->window();
        // The two widths on either side of the switch: 599 is the widest single column, 600 the
        // narrowest row of three.
        for (const int wanted : {599, 600}) {
            // Widen or narrow the window until the totals have exactly that width.
            for (int step = 0; step < 4 && screen()->totals()->width() != wanted; ++step) {
                // The totals are narrower than the window by whatever surrounds them, so the
                // window is changed by the difference that is missing. With totals 700 wide and
                // 599 wanted, it shrinks by 101. Several steps are allowed because the
                // surroundings can change with the width as well.
                window->resize(window->width() + wanted - screen()->totals()->width(), window->height());
                // In the first three steps the second half of the condition is true at once, so
                // nothing is waited for; the fourth step does wait for the width.
                QTRY_VERIFY(screen()->totals()->width() == wanted || step < 3);
            }
            QTRY_COMPARE(screen()->totals()->width(), wanted);
            const QList<QWidget *> &cards = screen()->totals()->cards();
            QCOMPARE(cards.size(), 3);
            if (wanted == 599) {
                QCOMPARE(screen()->totals()->columns(), 1);
                QCOMPARE(cards[1]->x(), 0);
                // In one column the cards stand below each other with a gap of 16: the second one
                // starts at 200 + 16 = 216.
                QCOMPARE(cards[1]->y(), cards[0]->height() + 16);
                QCOMPARE(cards[0]->width(), 599);
                // 599 / 3 = 199.67, rounded to 200.
                QCOMPARE(cards[0]->height(), 200); // three times as wide as high
            } else {
                QCOMPARE(screen()->totals()->columns(), 3);
                QCOMPARE(cards[1]->y(), 0);
                // Three cards share 600 less two gaps of 16: 568 / 3 = 189.33, so 189 each, and
                // the second card starts at 189 + 16 = 205.
                QCOMPARE(cards[1]->x(), cards[0]->width() + 16);
                QCOMPARE(cards[0]->height(), 76); // 189 wide, 2.5 times as wide as high (75.6)
            }
        }
    }

    void emptyDashboard()
    {
        // The dashboard's answer has no "schools" key at all and the requests' answer no "success"
        // key. Both must read as empty lists and not as failures.
        QVERIFY(openConsole(R"({"success":true,"data":{"total":0}})", R"({"data":[]})"));
        QCOMPARE(labelTextIn(screen(), QStringLiteral("noSchoolsText")), QStringLiteral("No schools found. Create one to get started."));
        QCOMPARE(labelTextIn(screen(), QStringLiteral("totalSchoolsValue")), QStringLiteral("0"));
        // The badge exists even with nothing pending and is just hidden, so it is its visibility
        // that is checked, not its absence.
        QVERIFY(!screen()->findChild<QLabel *>(QStringLiteral("pendingBadge"))->isVisible());
    }

    void dashboardFailure()
    {
        QVERIFY(openConsole());
        // Replaces the answer for the loads to come; the console already open keeps what it has
        // loaded.
        f.backend->on("GET", kDashboard, CannedReply::json(Json{{"message", "Unauthenticated."}}, 401));
        // A fresh console whose first load fails shows the failure with "Retry".
        AuthProvider *auth = f.auth.get();
        // The predicate refuses every route, so the whole stack is removed and a new console is
        // built. A reload of the old one would not do, because the failure page belongs to a first
        // load with no records to fall back on.
        launch(f.navigator->pushAndRemoveUntil(QStringLiteral("/super-admin"), [](const RouteEntry &) { return false; }));
        Q_UNUSED(auth);
        QTRY_VERIFY(screen() && screen()->schoolsPage()->state() == LoadingPage::State::failed);
        // The text is made from the status code; the backend's own message, "Unauthenticated.",
        // does not appear in it.
        QCOMPARE(screen()->schoolsPage()->failureText(), QStringLiteral("Failed to load dashboard: 401"));
        // The good answer has to be in place before "Retry" is clicked, since the click sends the
        // request.
        f.backend->on("GET", kDashboard, CannedReply::json(Json::parse(kSchools)));
        auto *retry = screen()->schoolsPage()->failurePanel()->findChild<QPushButton *>();
        click(retry);
        QTRY_COMPARE(screen()->schoolsPage()->state(), LoadingPage::State::content);
        QCOMPARE(screen()->schools().size(), size_t(2));
    }

    // The console in both modes, from its pixels: the page stays light, the bar and the cards take
    // the dark navy surface in dark mode, the detail sheet stays white, and every text reads on
    // its ground.
    void pageAndSheetColours_data()
    {
        // "bar" is the app bar's colour and "surface" that of the cards. They differ in light mode
        // and are the same navy in dark mode. The page's ground and the sheet have no column,
        // because they are expected to be equal in both rows.
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QRgb>("bar");
        QTest::addColumn<QRgb>("surface");
        QTest::newRow("light") << false << QRgb(0xFF2563EB) << QRgb(0xFFFFFFFF);
        QTest::newRow("dark") << true << QRgb(0xFF1E2235) << QRgb(0xFF1E2235);
    }
    void pageAndSheetColours()
    {
        QFETCH(bool, dark);
        QFETCH(QRgb, bar);
        QFETCH(QRgb, surface);
        test::applyAppTheme(dark);
        // Runs on every way out, including the early return of a failed check, so a failure in the
        // dark row does not leave the dark theme on for the tests that follow.
        const auto restore = qScopeGuard([] { test::applyAppTheme(false); });
        QVERIFY(openConsole());
        SuperAdminScreen *console = screen();
        const QImage page = console->grab().toImage();
        auto *welcome = console->findChild<QLabel *>(QStringLiteral("consoleWelcome"));
        auto *lead = console->findChild<QLabel *>(QStringLiteral("consoleLead"));
        // Eight pixels to the left of the label, at half its height: bare page next to the text.
        // The sample depends on the page keeping a margin of at least that width.
        const QRgb ground = pixelOf(page, console, welcome, QPoint(-8, welcome->height() / 2));
        // Compared with the light value in the dark row as well, since the page does not follow
        // the theme.
        QCOMPARE(ground, QRgb(Palette::pageBackground.light));
        // Three pixels below the top edge, in the middle, so the sample hits the bar's fill rather
        // than its text or buttons.
        QCOMPARE(pixelOf(page, console, console->findChild<QWidget *>(QStringLiteral("appBar")), QPoint(console->width() / 2, 3)), bar);
        QWidget *school = card(QStringLiteral("schoolCard0"));
        // Six pixels inside the card's top edge: far enough in to miss the border, and still above
        // the card's contents.
        QCOMPARE(pixelOf(page, console, school, QPoint(school->width() / 2, 6)), surface);
        QWidget *total = card(QStringLiteral("totalSchools"));
        QCOMPARE(pixelOf(page, console, total, QPoint(total->width() / 2, 6)), surface);
        // Texts on the page and in the cards stand out from their grounds (secondary texts by 3:1 at least).
        QVERIFY(inkContrast(page, console, welcome, ground) >= 4.5);
        QVERIFY(inkContrast(page, console, lead, ground) >= 3);
        QVERIFY(inkContrast(page, console, school->findChild<QWidget *>(QStringLiteral("schoolName")), surface) >= 4.5);
        QVERIFY(inkContrast(page, console, school->findChild<QWidget *>(QStringLiteral("schoolCounts")), surface) >= 3);
        QVERIFY(inkContrast(page, console, total->findChild<QWidget *>(QStringLiteral("totalSchoolsValue")), surface) >= 4.5);

        // The detail sheet: white, its texts dark.
        f.backend->on("GET", kSchool, CannedReply::text(kDetails, 200, "application/json"));
        click(in(QStringLiteral("schoolCard0"), QStringLiteral("schoolDetails")));
        QTRY_VERIFY(sheet() && sheet()->findChild<QWidget *>(QStringLiteral("adminRow0")));
        QWidget *sheetCard = sheet();
        // The sheet's own widget is just the content; the painted surface is an ancestor marked
        // with the property "sheet". The climb ends with null if no ancestor has it, which the
        // next check catches.
        while (sheetCard && !sheetCard->property("sheet").toBool())
            sheetCard = sheetCard->parentWidget();
        QVERIFY(sheetCard);
        QTRY_VERIFY(sheetCard->isVisible());
        const QImage drawn = sheetCard->grab().toImage();
        QWidget *handle = sheetCard->findChild<QWidget *>(QStringLiteral("sheetDragHandle"));
        QVERIFY(handle);
        // Taken near the left edge of the handle's widget, where the sheet's ground shows beside
        // the bar drawn on it.
        QCOMPARE(pixelOf(drawn, sheetCard, handle, QPoint(8, handle->height() / 2)), QRgb(0xFFFFFFFF));
        QWidget *admin = sheetCard->findChild<QWidget *>(QStringLiteral("adminRow0"));
        const QRgb white = 0xFFFFFFFF;
        QCOMPARE(pixelOf(drawn, sheetCard, admin, QPoint(admin->width() / 2, 2)), white);
        QVERIFY(inkContrast(drawn, sheetCard, sheetCard->findChild<QWidget *>(QStringLiteral("schoolDetailName")), white) >= 4.5);
        QVERIFY(inkContrast(drawn, sheetCard, admin->findChild<QWidget *>(QStringLiteral("adminName")), white) >= 4.5);
        QVERIFY(inkContrast(drawn, sheetCard, sheetCard->findChild<QWidget *>(QStringLiteral("schoolDetailLead")), white) >= 3);
        QVERIFY(inkContrast(drawn, sheetCard, admin->findChild<QWidget *>(QStringLiteral("adminEmail")), white) >= 3);
        // A field of the administrator form: its placeholder reads on the field.
        auto *field = sheetCard->findChild<QLineEdit *>(QStringLiteral("adminName"));
        QVERIFY(field);
        // Sampled six pixels from the right end, past the placeholder, so that it is the field's
        // fill and not a letter that serves as the ground.
        const QRgb fieldGround = pixelOf(drawn, sheetCard, field, QPoint(field->width() - 6, field->height() / 2));
        // A placeholder is meant to be fainter than typed text, hence a lower limit than the 3 and
        // 4.5 asked of the other texts.
        QVERIFY(inkContrast(drawn, sheetCard, field, fieldGround) >= 2.5);
    }

    // A school without a name: its card reads "Unnamed School" and its question "this school",
    // never a pair of empty quotation marks.
    void unnamedSchoolQuestion_data()
    {
        QTest::addColumn<QString>("name"); // JSON: the record's name key, or empty for none
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<QString>("text");
        const QString disabling = QStringLiteral("Disabling this school will immediately log out all active users and prevent future logins.");
        const QString enabling = QStringLiteral("Re-enabling this school will allow all users to log in again.");
        QTest::newRow("missing") << "" << false << disabling;
        // The raw string holds two quotation marks, which is the JSON text of an empty string. It
        // differs from the row above, whose column is itself empty and leaves the key out.
        QTest::newRow("empty") << R"("")" << false << disabling;
        QTest::newRow("spaces") << R"("   ")" << false << disabling;
        QTest::newRow("null, disabled") << "null" << true << enabling;
        QTest::newRow("empty, disabled") << R"("")" << true << enabling;
    }
    void unnamedSchoolQuestion()
    {
        QFETCH(QString, name);
        QFETCH(bool, disabled);
        QFETCH(QString, text);
        Json school = Json{{"id", 9}, {"admin_count", 1}, {"student_count", 2}, {"class_count", 3}, {"is_disabled", disabled}};
        // The column is parsed as JSON, so the row "null" yields a real null and the row with
        // spaces a string of three spaces. The card and the question have to treat these like a
        // missing key.
        if (!name.isEmpty())
            school["name"] = Json::parse(name.toStdString());
        // Kept in a local variable because openConsole takes a plain pointer to the characters,
        // which must stay valid throughout the call.
        const std::string schools = Json{{"success", true}, {"data", Json{{"schools", Json::array({school})}}}}.dump();
        QVERIFY(openConsole(schools.c_str()));
        QCOMPARE(in<ElidedLabel>(QStringLiteral("schoolCard0"), QStringLiteral("schoolName"))->text(),
                 QStringLiteral("Unnamed School"));
        click(in(QStringLiteral("schoolCard0"), QStringLiteral("schoolToggle")));
        QTRY_VERIFY(dialogNamed(QStringLiteral("confirmDialog")));
        QWidget *dialog = dialogNamed(QStringLiteral("confirmDialog"));
        QCOMPARE(labelTextIn(dialog, QStringLiteral("dialogText")), text);
        click(dialog->findChild<QPushButton *>(QStringLiteral("dialogCancel")));
        QTRY_VERIFY(!dialogNamed(QStringLiteral("confirmDialog")));
    }

    void disableAndEnable_data()
    {
        QTest::addColumn<QString>("cardName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("toast");
        // The two rows use the two cards of kSchools, and the path ends in the id of the card's
        // own school: 1 for schoolCard0 and 2 for schoolCard1. A mix-up of position and id would
        // show here, as the positions start at 0.
        QTest::newRow("disable") << "schoolCard0" << "Disable School?"
                                 << "Disabling \"Greenfield Public School\" will immediately log out all active users and prevent future logins."
                                 << "/api/super-admin/schools/1/disable" << "School disabled successfully";
        QTest::newRow("enable") << "schoolCard1" << "Enable School?"
                                << "Re-enabling \"Riverside Convent School\" will allow all users to log in again."
                                << "/api/super-admin/schools/2/enable" << "School enabled successfully";
    }
    void disableAndEnable()
    {
        QFETCH(QString, cardName);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, path);
        QFETCH(QString, toast);
        QVERIFY(openConsole());
        // Held, so that the button can be examined while the request is running. The dismissals
        // below send nothing, so the reply stays unused until "Yes".
        f.backend->on("POST", path, heldReply(200, R"({"success":true})"));

        // Cancel, then Esc: nothing is sent.
        click(in(cardName, QStringLiteral("schoolToggle")));
        QTRY_VERIFY(dialogNamed(QStringLiteral("confirmDialog")));
        QWidget *dialog = dialogNamed(QStringLiteral("confirmDialog"));
        QCOMPARE(labelTextIn(dialog, QStringLiteral("dialogTitle")), title);
        QCOMPARE(labelTextIn(dialog, QStringLiteral("dialogText")), text);
        click(dialog->findChild<QPushButton *>(QStringLiteral("dialogCancel")));
        QTRY_VERIFY(!dialogNamed(QStringLiteral("confirmDialog")));
        // The button becomes usable again a moment after the question closes; clicking earlier
        // could meet a locked button.
        QTRY_VERIFY(in(cardName, QStringLiteral("schoolToggle"))->isEnabled());
        click(in(cardName, QStringLiteral("schoolToggle")));
        QTRY_VERIFY(dialogNamed(QStringLiteral("confirmDialog")));
        QTest::keyClick(dialogNamed(QStringLiteral("confirmDialog")), Qt::Key_Escape);
        QTRY_VERIFY(!dialogNamed(QStringLiteral("confirmDialog")));
        QTRY_VERIFY(in(cardName, QStringLiteral("schoolToggle"))->isEnabled());
        // A count of zero proves something only after the backend has settled. Without this a
        // request still on its way would be missed.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(path), 0);

        // Yes: the request; a second click while it runs sends nothing.
        click(in(cardName, QStringLiteral("schoolToggle")));
        QTRY_VERIFY(dialogNamed(QStringLiteral("confirmDialog")));
        click(dialogNamed(QStringLiteral("confirmDialog"))->findChild<QPushButton *>(QStringLiteral("dialogOk")));
        QTRY_COMPARE(f.requestsTo(path), 1);
        QPushButton *toggle = in(cardName, QStringLiteral("schoolToggle"));
        QVERIFY(!toggle->isEnabled());
        // Sent straight at the locked button, which ignores it. The checks that follow show that
        // no question opened, and the last count of this test that no second request was queued
        // behind the first.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!dialogNamed(QStringLiteral("confirmDialog")));
        const RecordedRequest *sent = f.lastTo(path);
        QCOMPARE(sent->header("content-type"), QByteArray("application/json"));
        // The request names JSON as its content type and yet carries no body: the path alone says
        // what to do.
        QVERIFY(sent->body.isEmpty());
        // Still the first load's single request: the dashboard must not reload until the backend
        // has answered.
        QCOMPARE(f.requestsTo(kDashboard), 1);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(currentToastText(), toast);
        QTRY_COMPARE(f.requestsTo(kDashboard), 2);
        // Enabling or disabling a school does not touch the registration requests, so that list is
        // not loaded again.
        QCOMPARE(f.requestsTo(kRequests), 1);
        QCOMPARE(f.requestsTo(path), 1);
    }

    void refusedToggle()
    {
        QVERIFY(openConsole());
        // With no body there is no message to show, which leads to the general text "Operation
        // failed".
        f.backend->on("POST", QStringLiteral("/api/super-admin/schools/1/disable"), CannedReply::empty(500));
        // Answers the question in advance, so no dialog has to be clicked. It must come before the
        // click that asks.
        Dialogs::preload(Dialogs::Answer::yes());
        click(in(QStringLiteral("schoolCard0"), QStringLiteral("schoolToggle")));
        QTRY_COMPARE(currentToastText(), QStringLiteral("Operation failed"));
        QTRY_VERIFY(in(QStringLiteral("schoolCard0"), QStringLiteral("schoolToggle"))->isEnabled());
        // A refusal changed nothing, so the dashboard is not reloaded; the button merely unlocks
        // for another try.
        QCOMPARE(f.requestsTo(kDashboard), 1);
    }

    // Scrolled down the schools, the owner adds one: the list comes back with its first card in
    // view, where the new school stands.
    void theSchoolsShowTheirTopAfterAnAdd()
    {
        // Shared ownership, because the two handlers below are stored in the backend and live on
        // after this function has returned, until cleanup takes the backend down.
        auto schools = std::make_shared<Json>(Json::array());
        for (int i = 1; i <= 30; ++i)
            schools->push_back(Json{{"id", i}, {"name", "School " + std::to_string(i)}, {"admin_count", 1}, {"student_count", 10}});
        const auto listed = [schools] { return Json{{"success", true}, {"data", Json{{"schools", *schools}}}}; };
        QVERIFY(openConsole(listed().dump().c_str()));
        // From here on the list is built at the time of each request, so the reload after the add
        // sees the school that the POST handler put in. The fixed answer given to openConsole
        // would keep returning 30.
        f.backend->on("GET", kDashboard, [listed](const RecordedRequest &) { return CannedReply::json(listed()); });
        f.backend->on("POST", QStringLiteral("/api/super-admin/schools"), [schools](const RecordedRequest &) {
            // Inserted at the front, as a list with the newest school first would have it. This
            // happens before the reply, so it is in place when the reload arrives.
            schools->insert(schools->begin(), Json{{"id", 99}, {"name", "Oakridge School"}, {"admin_count", 0}, {"student_count", 0}});
            return CannedReply::json(Json{{"success", true}, {"data", {{"id", 99}}}}, 201);
        });
        QScrollArea *page = nullptr;
        // Climbs from the first card to the nearest scroll area around it, which is the one that
        // moves the list.
        for (QWidget *up = card(QStringLiteral("schoolCard0")); up && !page; up = up->parentWidget())
            page = qobject_cast<QScrollArea *>(up);
        QVERIFY(page);
        const ListPlace scrolled = scrollTowardsEnd(page, 60);
        QVERIFY2(scrolled, qPrintable(scrolled.failure));
        // Makes sure that the first card really has left the view. Otherwise the final check would
        // hold even if the list were not scrolled back at all.
        QVERIFY(!notInView(card(QStringLiteral("schoolCard0"))).isEmpty());
        click(screen()->findChild<QPushButton *>(QStringLiteral("addSchoolButton")));
        QTRY_VERIFY(dialogNamed(QStringLiteral("addSchoolDialog")));
        QWidget *dialog = dialogNamed(QStringLiteral("addSchoolDialog"));
        typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("addSchoolName")), QStringLiteral("Oakridge School"));
        click(dialog->findChild<QPushButton *>(QStringLiteral("addSchoolCreate")));
        QTRY_VERIFY(!dialogNamed(QStringLiteral("addSchoolDialog")));
        // 30 schools and the new one: the sign that the reloaded list has been taken over.
        QTRY_COMPARE(screen()->schools().size(), size_t(31));
        // The records are there before the new cards are laid out, so the pending events are
        // worked off before positions are measured.
        QVERIFY(test::drainEvents());
        // Card names follow the position, so schoolCard0 is now the new school and "School 1" has
        // moved on to schoolCard1.
        QCOMPARE(card(QStringLiteral("schoolCard0"))->findChild<ElidedLabel *>(QStringLiteral("schoolName"))->text(),
                 QStringLiteral("Oakridge School"));
        // An empty string means that the card is in view; any other text is the reason it is not,
        // and becomes the failure's message.
        const QString hidden = notInView(card(QStringLiteral("schoolCard0")));
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
    }

    void addSchool()
    {
        QVERIFY(openConsole());
        QTemporaryDir dir;
        const QString logoPath = QDir(dir.path()).filePath(QStringLiteral("oak.png"));
        // A real picture written to disk, since the picked file is opened and uploaded. The
        // temporary directory has to outlive the request, which it does as a local of this test.
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(logoPath, "PNG"));
        f.backend->on("POST", QStringLiteral("/api/super-admin/schools"),
                      heldReply(201, R"({"success":true,"data":{"id":3}})"));

        click(screen()->findChild<QPushButton *>(QStringLiteral("addSchoolButton")));
        QTRY_VERIFY(dialogNamed(QStringLiteral("addSchoolDialog")));
        QWidget *dialog = dialogNamed(QStringLiteral("addSchoolDialog"));
        QCOMPARE(labelTextIn(dialog, QStringLiteral("addSchoolTitle")), QStringLiteral("Add New School"));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("addSchoolName"));
        QCOMPARE(name->placeholderText(), QStringLiteral("School Name"));
        // The focus arrives once the dialog has been shown, hence the wait.
        QTRY_VERIFY(name->hasFocus());
        auto *create = dialog->findChild<QPushButton *>(QStringLiteral("addSchoolCreate"));
        auto *logo = dialog->findChild<QPushButton *>(QStringLiteral("addSchoolLogo"));
        QCOMPARE(logo->text(), QStringLiteral("Choose school logo"));

        // Only spaces: "Create" stays inert.
        typeInto(name, QStringLiteral("   "));
        QVERIFY(!create->isEnabled());
        // The click goes to the locked button and must change nothing: the dialog is still open
        // afterwards.
        QTest::mouseClick(create, Qt::LeftButton);
        QVERIFY(dialogNamed(QStringLiteral("addSchoolDialog")));

        // The logo: a pick names the button; a cancelled pick keeps it.
        Dialogs::preload(Dialogs::Answer::file(logoPath));
        click(logo);
        QTRY_COMPARE(logo->text(), QStringLiteral("oak.png"));
        // Dialogs keeps a record of what it asked, preloaded or not, so the picker's title can be
        // checked although no picker was shown.
        const Dialogs::Asked asked = Dialogs::asked().last();
        QCOMPARE(asked.title, QStringLiteral("Select School Logo (JPG/PNG)"));
        Dialogs::preload(Dialogs::Answer::cancel());
        click(logo);
        // The wait is for the cancelled answer to be used up. The button already reads "oak.png",
        // so comparing its text at once would pass before the second pick had even run.
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        QCOMPARE(logo->text(), QStringLiteral("oak.png"));

        typeInto(name, QStringLiteral("  Oakridge School  "));
        QVERIFY(create->isEnabled());
        click(create);
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/super-admin/schools")), 1);
        // While it runs: the dialog stays, "Create" ignores clicks, Esc does not close it.
        QVERIFY(!create->isEnabled());
        QTest::mouseClick(create, Qt::LeftButton);
        // Esc would cancel an idle dialog. While the creation is running it has to be ignored, or
        // the user would lose sight of a request that can still succeed.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialogNamed(QStringLiteral("addSchoolDialog")));
        const RecordedRequest *sent = f.lastTo(QStringLiteral("/api/super-admin/schools"));
        // formOf writes the parts in order, a field as name=value and a file as name@filename. The
        // name has lost its outer spaces, and the file goes under its bare name, without the
        // directory.
        QCOMPARE(formOf(*sent), QByteArray("name=Oakridge School|logo@oak.png"));
        QVERIFY(sent->header("authorization").startsWith("Bearer "));
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY(!dialogNamed(QStringLiteral("addSchoolDialog")));
        // The reply's status is 201, so creation must not insist on 200.
        QTRY_COMPARE(currentToastText(), QStringLiteral("School created successfully"));
        QTRY_COMPARE(f.requestsTo(kDashboard), 2);
        QCOMPARE(f.requestsTo(QStringLiteral("/api/super-admin/schools")), 1);
    }

    void refusedCreation()
    {
        QVERIFY(openConsole());
        // A refusal with a message: its text reaches the user word for word, in place of a general
        // one.
        f.backend->on("POST", QStringLiteral("/api/super-admin/schools"),
                      CannedReply::json(Json{{"message", "The name has already been taken."}}, 422));
        click(screen()->findChild<QPushButton *>(QStringLiteral("addSchoolButton")));
        QTRY_VERIFY(dialogNamed(QStringLiteral("addSchoolDialog")));
        QWidget *dialog = dialogNamed(QStringLiteral("addSchoolDialog"));
        typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("addSchoolName")), QStringLiteral("Greenfield Public School"));
        click(dialog->findChild<QPushButton *>(QStringLiteral("addSchoolCreate")));
        QTRY_COMPARE(currentToastText(), QStringLiteral("The name has already been taken."));
        // The dialog stays for another try; the list is not reloaded.
        QVERIFY(dialogNamed(QStringLiteral("addSchoolDialog")));
        // The button unlocks after the refusal, so the user can correct the name and send it again
        // from the same dialog.
        QTRY_VERIFY(dialog->findChild<QPushButton *>(QStringLiteral("addSchoolCreate"))->isEnabled());
        QCOMPARE(f.requestsTo(kDashboard), 1);
        click(dialog->findChild<QPushButton *>(QStringLiteral("addSchoolCancel")));
        QTRY_VERIFY(!dialogNamed(QStringLiteral("addSchoolDialog")));
    }

    void requestsTab()
    {
        QVERIFY(openConsole());
        auto *badge = screen()->findChild<QLabel *>(QStringLiteral("pendingBadge"));
        QVERIFY(badge->isVisible());
        // Two of the four records, 31 and 32. The one spelt "Pending" is left out because the
        // status is compared with its case.
        QCOMPARE(badge->text(), QStringLiteral("2"));
        showTab(1);
        if (QTest::currentTestFailed())
            return;
        // The titles are collected in the order of the widgets, so this checks the sequence of the
        // sections as well as their texts.
        QStringList sections;
        for (QLabel *label : screen()->findChildren<QLabel *>(QStringLiteral("sectionTitle")))
            sections << label->text();
        QCOMPARE(sections, (QStringList{"Pending Review", "Previous Requests"}));

        QWidget *sunrise = requestCard(QStringLiteral("Sunrise Vidya Mandir"));
        QVERIFY(sunrise);
        QCOMPARE(labelTextIn(sunrise, QStringLiteral("requestCity")), QStringLiteral("Udaipur"));
        QCOMPARE(labelTextIn(sunrise, QStringLiteral("requestStatus")), QStringLiteral("Pending"));
        QVERIFY(sunrise->findChild<QPushButton *>(QStringLiteral("approveRequest")));
        QWidget *oak = requestCard(QStringLiteral("Oak Valley"));
        // An empty city gets no label at all, whereas the missing contact details below get a dash
        // each.
        QVERIFY(!oak->findChild<QLabel *>(QStringLiteral("requestCity")));
        QStringList rows;
        for (auto *row : oak->findChildren<ElidedLabel *>(QStringLiteral("infoText")))
            rows << row->text();
        // The record has no admin_name, email or phone, and the three rows stay in place with a
        // dash. It also lacks submitted_at, for which no fourth dash appears.
        QCOMPARE(rows, (QStringList{"—", "—", "—"}));
        QWidget *capital = requestCard(QStringLiteral("Capital P"));
        QCOMPARE(labelTextIn(capital, QStringLiteral("requestStatus")), QStringLiteral("Pending"));
        // The shown status and the actions follow different rules: the label puts a capital on any
        // spelling, so it reads "Pending", while the buttons need exactly "pending".
        QVERIFY(!capital->findChild<QPushButton *>(QStringLiteral("approveRequest")));
        QCOMPARE(capital->property("pending").toBool(), false);
        QCOMPARE(labelTextIn(requestCard(QStringLiteral("Lakeview")), QStringLiteral("requestStatus")), QStringLiteral("Approved"));
    }

    void approve()
    {
        QVERIFY(openConsole());
        showTab(1);
        if (QTest::currentTestFailed())
            return;
        const QString path = QStringLiteral("/api/super-admin/school-requests/31/approve");
        f.backend->on("POST", path, heldReply(201, R"({"success":true})"));
        // This local variable hides the member function card() for the rest of the test.
        QWidget *card = requestCard(QStringLiteral("Sunrise Vidya Mandir"));
        auto *approveButton = card->findChild<QPushButton *>(QStringLiteral("approveRequest"));
        auto *rejectButton = card->findChild<QPushButton *>(QStringLiteral("rejectRequest"));
        click(approveButton);
        QTRY_COMPARE(f.requestsTo(path), 1);
        // Both buttons wait for the reply: a second approval cannot be sent.
        QVERIFY(!approveButton->isEnabled() && !rejectButton->isEnabled());
        // A second click during the request. The count at the end of the test shows that it sent
        // nothing.
        QTest::mouseClick(approveButton, Qt::LeftButton);
        QCOMPARE(f.lastTo(path)->header("content-type"), QByteArray("application/json"));
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(currentToastText(), QStringLiteral("School approved and created"));
        // An approval changes both lists: the request leaves the pending ones and a school is
        // created. Hence both are loaded again, each going from 1 to 2.
        QTRY_COMPARE(f.requestsTo(kRequests), 2);
        QTRY_COMPARE(f.requestsTo(kDashboard), 2);
        QCOMPARE(f.requestsTo(path), 1);
    }

    void refusedApproval_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("toast");
        // A refusal without a body falls back on the general text; the next row shows that a
        // message from the backend takes its place.
        QTest::newRow("empty body") << QByteArray() << "Approval failed";
        QTest::newRow("message") << QByteArray(R"({"message":"An account with this email already exists."})")
                                 << "An account with this email already exists.";
    }
    void refusedApproval()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, toast);
        QVERIFY(openConsole());
        showTab(1);
        if (QTest::currentTestFailed())
            return;
        f.backend->on("POST", QStringLiteral("/api/super-admin/school-requests/31/approve"),
                      body.isEmpty() ? CannedReply::empty(422) : CannedReply::text(body, 422, "application/json"));
        click(requestCard(QStringLiteral("Sunrise Vidya Mandir"))->findChild<QPushButton *>(QStringLiteral("approveRequest")));
        QTRY_COMPARE(currentToastText(), toast);
        // Nothing was approved, so the list is not loaded again and the request's card stays where
        // it is.
        QCOMPARE(f.requestsTo(kRequests), 1);
        // The card is looked up again instead of being kept from before the click, so the check
        // holds even if the cards were rebuilt.
        QTRY_VERIFY(requestCard(QStringLiteral("Sunrise Vidya Mandir"))->findChild<QPushButton *>(QStringLiteral("approveRequest"))->isEnabled());
    }

    void reject()
    {
        QVERIFY(openConsole());
        showTab(1);
        if (QTest::currentTestFailed())
            return;
        const QString path = QStringLiteral("/api/super-admin/school-requests/31/reject");
        f.backend->on("POST", path, CannedReply::json(Json{{"success", true}}));
        QWidget *card = requestCard(QStringLiteral("Sunrise Vidya Mandir"));
        auto *rejectButton = card->findChild<QPushButton *>(QStringLiteral("rejectRequest"));

        // Dismissed: nothing sent.
        click(rejectButton);
        QTRY_VERIFY(dialogNamed(QStringLiteral("textInputDialog")));
        QWidget *dialog = dialogNamed(QStringLiteral("textInputDialog"));
        QCOMPARE(labelTextIn(dialog, QStringLiteral("dialogTitle")), QStringLiteral("Reject Request"));
        QCOMPARE(labelTextIn(dialog, QStringLiteral("dialogText")),
                 QStringLiteral("Reject registration request from \"Sunrise Vidya Mandir\"?"));
        // A field of several lines, so it is looked up as a QPlainTextEdit and not as a QLineEdit
        // like the other dialogs' fields.
        auto *reason = dialog->findChild<QPlainTextEdit *>(QStringLiteral("dialogInput"));
        QVERIFY(reason);
        QCOMPARE(reason->placeholderText(), QStringLiteral("Reason (optional)"));
        QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("dialogOk"))->text(), QStringLiteral("Reject"));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialogNamed(QStringLiteral("textInputDialog")));
        // Gives a request sent by mistake the time to arrive before the zero is checked.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(path), 0);

        QTRY_VERIFY(rejectButton->isEnabled());
        click(rejectButton);
        QTRY_VERIFY(dialogNamed(QStringLiteral("textInputDialog")));
        // The second question is a new dialog, so both pointers are fetched again; those from the
        // first belong to a dialog that has closed.
        dialog = dialogNamed(QStringLiteral("textInputDialog"));
        reason = dialog->findChild<QPlainTextEdit *>(QStringLiteral("dialogInput"));
        reason->setFocus();
        QTest::keyClicks(reason, QStringLiteral("  Documents missing  "));
        click(dialog->findChild<QPushButton *>(QStringLiteral("dialogOk")));
        QTRY_COMPARE(f.requestsTo(path), 1);
        // The spaces typed around the reason are gone. The comparison covers the whole object, so
        // an additional key in the body would fail it.
        QCOMPARE(f.lastTo(path)->json(), Json({{"reason", "Documents missing"}}));
        QCOMPARE(f.lastTo(path)->header("content-type"), QByteArray("application/json"));
        QTRY_COMPARE(currentToastText(), QStringLiteral("Request rejected"));
        QTRY_COMPARE(f.requestsTo(kRequests), 2);
        // A rejection creates no school, so in contrast to an approval the dashboard keeps its
        // single request.
        QCOMPARE(f.requestsTo(kDashboard), 1);
    }

    void requestsFailure()
    {
        f.setUp();
        QVERIFY(openConsole(kSchools, R"({"success":true,"data":[]})"));
        // A first load that fails: the failure line with "Retry".
        f.backend->on("GET", kRequests, CannedReply::json(Json::object(), 500));
        // Builds a new console, so that the failing load is a first one. The console opened above
        // had already loaded its list.
        launch(f.navigator->pushAndRemoveUntil(QStringLiteral("/super-admin"), [](const RouteEntry &) { return false; }));
        QTRY_VERIFY(screen() && screen()->requestsPage()->state() == LoadingPage::State::failed);
        QCOMPARE(screen()->requestsPage()->failureText(), QStringLiteral("Failed to load requests: 500"));
        f.backend->on("GET", kRequests, CannedReply::json(Json::parse(kRequestList)));
        click(screen()->tabs()); // the Requests tab
        // The failure panel belongs to the Requests page, which has to be the visible one before
        // its "Retry" can be clicked.
        showTab(1);
        if (QTest::currentTestFailed())
            return;
        click(screen()->requestsPage()->failurePanel()->findChild<QPushButton *>());
        QTRY_COMPARE(screen()->requestsPage()->state(), LoadingPage::State::content);
        QCOMPARE(screen()->requests().size(), size_t(4));
        // A failed reload keeps the records and says why, in the bar over them.
        f.backend->on("GET", kRequests, CannedReply::text("[1,2]", 200, "application/json"));
        screen()->refreshAction()->trigger();
        FailureBar *stale = screen()->requestsPage()->failureBar();
        QTRY_VERIFY(stale->isVisible());
        QVERIFY(stale->text().startsWith(QStringLiteral("Error: ")));
        QCOMPARE(stale->retryButton()->text(), QStringLiteral("Retry"));
        // After a first failure the page shows the failure in place of the records; after a failed
        // reload it stays with its content, and the bar appears in addition.
        QCOMPARE(screen()->requestsPage()->state(), LoadingPage::State::content);
        QCOMPARE(screen()->requests().size(), size_t(4));
    }

    // The detail sheet of "Details": the administrators with the owner (by value and JSON
    // type), the vans with their links, and copying one.
    void schoolDetails()
    {
        QVERIFY(openConsole());
        const QString path = QStringLiteral("/api/super-admin/schools/1");
        f.backend->on("GET", path, CannedReply::json(Json::parse(kDetails)));
        click(in(QStringLiteral("schoolCard0"), QStringLiteral("schoolDetails")));
        // The second row is awaited, because the test goes on to look at both administrators.
        QTRY_VERIFY(f.navigator->findChild<QWidget *>(QStringLiteral("adminRow1")));
        auto *sheet = f.navigator->findChild<SchoolDetailSheet *>(QStringLiteral("schoolDetailSheet"));
        QVERIFY(sheet);
        // Exactly one badge, although 7 and "7" look alike: the ids are compared with their JSON
        // type, so the string does not match the numeric owner_admin_id.
        QCOMPARE(sheet->findChildren<QLabel *>(QStringLiteral("ownerBadge")).size(), 1);
        // The name is stored as "asha rao"; the initial is its first letter in upper case.
        QCOMPARE(sheet->findChild<QWidget *>(QStringLiteral("adminRow0"))->findChild<QLabel *>(QStringLiteral("adminInitial"))->text(),
                 QStringLiteral("A"));
        QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("adminRow0"))->findChild<QLabel *>(QStringLiteral("ownerBadge")));
        QWidget *van0 = sheet->findChild<QWidget *>(QStringLiteral("vanCard0"));
        QWidget *van1 = sheet->findChild<QWidget *>(QStringLiteral("vanCard1"));
        // Put together from three parts. " Route 1 " is trimmed, but the end time keeps its
        // leading space, which is why two spaces follow "Ended".
        QCOMPARE(van0->findChild<ElidedLabel *>(QStringLiteral("vanDetail"))->text(),
                 QStringLiteral("Route 1 | 148 route points | Ended  2025-03-14 08:05"));
        QCOMPARE(van1->findChild<ElidedLabel *>(QStringLiteral("vanTitle"))->text(), QStringLiteral("Van"));
        // The route name of nothing but spaces is dropped along with its separator, a missing
        // count reads as 0, and without an end time there is no "Ended" part.
        QCOMPARE(van1->findChild<ElidedLabel *>(QStringLiteral("vanDetail"))->text(), QStringLiteral("0 route points"));
        // A link made up of spaces counts as none, so there is nothing to copy and the button is
        // inert.
        QVERIFY(!van1->findChild<QPushButton *>(QStringLiteral("copyRouteLink"))->isEnabled());
        click(van0->findChild<QPushButton *>(QStringLiteral("copyRouteLink")));
        // In JSON \/ is just an escaped slash, and the spaces around the link are trimmed: what
        // lands on the clipboard can be pasted as it is.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://maps.example/r/1"));
        QTRY_COMPARE(currentToastText(), QStringLiteral("Route link copied"));

    }

    // The administrator form: digits only in the phone, a nine-digit phone refused, a 201 counts
    // as created and clears the form, which reloads only the details.
    void administratorForm()
    {
        QVERIFY(openConsole());
        const QString path = QStringLiteral("/api/super-admin/schools/1");
        // The data is null, not an object. The sheet must cope with that: it shows both empty
        // texts, and the name further down comes from the card that was clicked.
        f.backend->on("GET", path, CannedReply::json(Json{{"success", true}, {"data", nullptr}}));
        f.backend->on("POST", path + QStringLiteral("/admins"), CannedReply::json(Json{{"success", true}}, 201));
        click(in(QStringLiteral("schoolCard0"), QStringLiteral("schoolDetails")));
        QTRY_VERIFY(f.navigator->findChild<QLabel *>(QStringLiteral("noVans")));
        auto *sheet = f.navigator->findChild<SchoolDetailSheet *>(QStringLiteral("schoolDetailSheet"));
        QVERIFY(sheet->findChild<QLabel *>(QStringLiteral("noAdmins")));
        QCOMPARE(sheet->findChild<ElidedLabel *>(QStringLiteral("schoolDetailName"))->text(), QStringLiteral("Greenfield Public School"));
        auto *form = sheet->findChild<AdminCreateForm *>(QStringLiteral("adminCreateForm"));
        auto *phone = form->findChild<QLineEdit *>(QStringLiteral("adminPhone"));
        phone->setFocus();
        // The dash, the space and the letter are dropped, which leaves 9876543210999; the field
        // then stops at ten digits, so the last three 9s are not taken.
        QTest::keyClicks(phone, QStringLiteral("98-76 54a3210999"));
        QCOMPARE(phone->text(), QStringLiteral("9876543210"));
        // A single space is a name the form accepts and sends untrimmed, as the check of the sent
        // body shows. The school's name, in contrast, is trimmed.
        typeInto(form->findChild<QLineEdit *>(QStringLiteral("adminName")), QStringLiteral(" "));
        typeInto(form->findChild<QLineEdit *>(QStringLiteral("adminEmail")), QStringLiteral("m@g.example"));
        typeInto(form->findChild<QLineEdit *>(QStringLiteral("adminPassword")), QStringLiteral("pw"));
        QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("adminPassword"))->echoMode(), QLineEdit::Password);
        // Nine digits, one too few. The form refuses it by itself, and the zero count after
        // settling proves that the backend was not asked.
        typeInto(phone, QStringLiteral("987654321"));
        click(form->findChild<QPushButton *>(QStringLiteral("createAdmin")));
        QTRY_COMPARE(currentToastText(), QStringLiteral("Enter 10 digit mobile number"));
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(path + QStringLiteral("/admins")), 0);
        typeInto(phone, QStringLiteral("9876543210"));
        // Counted just before the click, so the checks below speak of this one creation and not of
        // what opening the sheet had already sent.
        const int dashboards = f.requestsTo(kDashboard);
        const int details = f.requestsTo(path);
        click(form->findChild<QPushButton *>(QStringLiteral("createAdmin")));
        QTRY_COMPARE(currentToastText(), QStringLiteral("Admin created successfully"));
        // Counted back from the end of the log: the last request is the reload of the details, and
        // the one before it is the POST with the administrator.
        QCOMPARE(Json::parse(f.backend->requests()[size_t(f.backend->count() - 2)].body.toStdString())["name"], Json(" "));
        QVERIFY(form->findChild<QLineEdit *>(QStringLiteral("adminName"))->text().isEmpty());
        QVERIFY(phone->text().isEmpty());
        QTRY_COMPARE(f.requestsTo(path), details + 1);
        // The dashboard is not loaded again after an administrator is created; just the sheet's
        // own details are.
        QCOMPARE(f.requestsTo(kDashboard), dashboards);
    }

    // After a refused or failed "Create Administrator" the keyboard is back in that form, in the
    // field the refusal is about (else in the field the user typed in last), never in the import form below
    // it that Qt hands the focus to while the form is locked; after a success in Full Name.
    void administratorFormKeepsTheKeyboard_data()
    {
        QTest::addColumn<int>("status"); // 0: the connection drops
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focused");
        QTest::newRow("e-mail in use") << 422 << "An account with this email already exists." << "adminEmail";
        QTest::newRow("phone in use") << 422 << "An account with this phone number already exists." << "adminPhone";
        // A message that names no field sends the keyboard to the field typed in last. The test
        // fills the phone last, which is why this row and the next expect adminPhone.
        QTest::newRow("server failure") << 500 << "Server Error" << "adminPhone";
        QTest::newRow("connection dropped") << 0 << QString() << "adminPhone";
        QTest::newRow("created") << 201 << QString() << "adminName";
    }
    void administratorFormKeepsTheKeyboard()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        SchoolDetailSheet *detail = openSheet();
        QVERIFY(detail);
        const QString admins = kSchool + QStringLiteral("/admins");
        CannedReply reply = CannedReply::json(message.isEmpty() ? Json{{"success", true}} : Json{{"message", ss(message)}}, status);
        // Status 0 stands for no reply at all: the connection is dropped, so neither a status nor
        // a message reaches the form.
        reply.dropLine = status == 0;
        f.backend->on("POST", admins, reply);
        auto *form = detail->findChild<AdminCreateForm *>(QStringLiteral("adminCreateForm"));
        // The import form's first field. It is empty now and must still be empty at the end; text
        // in it would mean that the focus had slipped out of the administrator form.
        auto *className = detail->findChild<QLineEdit *>(QStringLiteral("importClassName"));
        QVERIFY(form && className);
        typeInto(form->findChild<QLineEdit *>(QStringLiteral("adminName")), QStringLiteral("Meera"));
        typeInto(form->findChild<QLineEdit *>(QStringLiteral("adminEmail")), QStringLiteral("asha@g.example"));
        typeInto(form->findChild<QLineEdit *>(QStringLiteral("adminPassword")), QStringLiteral("secret1"));
        // Filled last on purpose. Changing the order of these four lines would change the field
        // expected in the rows whose message names none.
        typeInto(form->findChild<QLineEdit *>(QStringLiteral("adminPhone")), QStringLiteral("9876543210"));
        auto *create = form->findChild<QPushButton *>(QStringLiteral("createAdmin"));
        const int sent = f.requestsTo(admins);
        click(create);
        QTRY_COMPARE(f.requestsTo(admins), sent + 1);
        // The form locks its fields while the request runs, and a locked field cannot hold the
        // focus. So the test waits for the end of the request before looking at it.
        QTRY_VERIFY(create->isEnabled() && !qobject_cast<BusyButton *>(create)->isBusy());
        if (status == 201)
            QTRY_COMPARE(currentToastText(), QStringLiteral("Admin created successfully"));
        else if (!message.isEmpty())
            QTRY_COMPARE(currentToastText(), message);
        else
            QTRY_VERIFY(!currentToastText().isEmpty());
        // What the user types next lands in the form's field, never in the import's.
        auto *target = form->findChild<QWidget *>(focused);
        QTRY_COMPARE(QApplication::focusWidget(), target);
        if (auto *line = qobject_cast<QLineEdit *>(target)) {
            // Selecting first makes the typed text replace the old, so the field can be compared
            // with exactly what was typed. The text is made of digits because the phone field
            // drops other characters.
            line->selectAll();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12345"));
            QCOMPARE(line->text(), QStringLiteral("12345"));
        } else {
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12345"));
        }
        QCOMPARE(className->text(), QString());
        // The details reloaded after a success have not moved it since.
        if (status == 201) {
            // A success reloads the details, which rebuilds parts of the sheet. The focus is
            // checked once more after that reload has been answered.
            QVERIFY(f.backend->settle());
            QCOMPARE(QApplication::focusWidget(), target);
        }
    }

    // The CLEAR question: only "CLEAR" (spaces around it allowed) clears; another text, Cancel
    // and Esc close it and send nothing.
    void clearQuestion_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("closeWith");
        QTest::addColumn<bool>("cleared");
        // The typed text is trimmed and then compared with its case: "  CLEAR  " passes, "clear"
        // and "CLEAR." do not. The last two rows type the right word but leave by Cancel or Esc,
        // so the word by itself clears nothing.
        QTest::newRow("CLEAR with spaces") << "  CLEAR  " << "Clear Data" << true;
        QTest::newRow("Enter in the field") << "CLEAR" << "Enter" << true;
        QTest::newRow("lower case") << "clear" << "Clear Data" << false;
        QTest::newRow("full stop") << "CLEAR." << "Clear Data" << false;
        QTest::newRow("Cancel") << "CLEAR" << "Cancel" << false;
        QTest::newRow("Esc") << "CLEAR" << "Esc" << false;
    }
    void clearQuestion()
    {
        QFETCH(QString, typed);
        QFETCH(QString, closeWith);
        QFETCH(bool, cleared);
        QVERIFY(openSheet());
        const QString clear = kSchool + QStringLiteral("/clear-data");
        f.backend->on("POST", clear, CannedReply::json(Json{{"success", true}}));
        click(sheet()->findChild<QPushButton *>(QStringLiteral("clearSchoolData")));
        QTRY_VERIFY(dialogNamed(QStringLiteral("clearDialog")));
        QWidget *dialog = dialogNamed(QStringLiteral("clearDialog"));
        QCOMPARE(labelTextIn(dialog, QStringLiteral("clearTitle")), QStringLiteral("Clear school data?"));
        // The expected text comes from the same rule function, so this checks that the question is
        // asked about the right school and not how it is worded.
        QCOMPARE(labelTextIn(dialog, QStringLiteral("clearText")), console::clearQuestionText(QStringLiteral("Greenfield Public School")));
        QCOMPARE(labelTextIn(dialog, QStringLiteral("clearHint")), QStringLiteral("Type CLEAR to confirm."));
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("clearField"));
        QCOMPARE(field->placeholderText(), QStringLiteral("CLEAR"));
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, typed);
        if (closeWith == QLatin1String("Clear Data"))
            click(dialog->findChild<QPushButton *>(QStringLiteral("clearConfirm")));
        else if (closeWith == QLatin1String("Cancel"))
            click(dialog->findChild<QPushButton *>(QStringLiteral("clearCancel")));
        else
            QTest::keyClick(field, closeWith == QLatin1String("Enter") ? Qt::Key_Return : Qt::Key_Escape);
        QTRY_VERIFY(!dialogNamed(QStringLiteral("clearDialog")));
        if (cleared) {
            QTRY_COMPARE(currentToastText(), QStringLiteral("School data cleared"));
            QCOMPARE(f.requestsTo(clear), 1);
        } else {
            // Waits before checking that nothing was sent, and thereby also gives a wrong toast
            // the time to appear.
            QVERIFY(f.backend->settle());
            QCOMPARE(f.requestsTo(clear), 0);
            QVERIFY(currentToastText().isEmpty());
            // The question opens again.
            click(sheet()->findChild<QPushButton *>(QStringLiteral("clearSchoolData")));
            // The refused question must not leave the button locked or a dialog half open. The
            // reopened question is left for cleanup to take down.
            QTRY_VERIFY(dialogNamed(QStringLiteral("clearDialog")));
        }
    }

    // Clearing: "Clearing..." while it runs, no body and no Content-Type, then the details
    // reload and only after their answer the console's dashboard.
    void clearingReloadsDetailsThenDashboard()
    {
        QVERIFY(openSheet());
        const QString clear = kSchool + QStringLiteral("/clear-data");
        // Held, so that the button's text and lock can be checked while the clearing is running.
        f.backend->on("POST", clear, heldReply(200, R"({"success":true})"));
        auto *button = sheet()->findChild<BusyButton *>(QStringLiteral("clearSchoolData"));
        click(button);
        QTRY_VERIFY(dialogNamed(QStringLiteral("clearDialog")));
        typeInto(dialogNamed(QStringLiteral("clearDialog"))->findChild<QLineEdit *>(QStringLiteral("clearField")), QStringLiteral("CLEAR"));
        click(dialogNamed(QStringLiteral("clearDialog"))->findChild<QPushButton *>(QStringLiteral("clearConfirm")));
        QTRY_COMPARE(f.requestsTo(clear), 1);
        QCOMPARE(button->text(), QStringLiteral("Clearing..."));
        QVERIFY(!button->isEnabled());
        const RecordedRequest *sent = f.lastTo(clear);
        QVERIFY(sent->body.isEmpty());
        // In contrast to enabling and disabling a school, which name JSON for an equally empty
        // body, this request has no content type.
        QVERIFY(sent->header("content-type").isEmpty());
        QVERIFY(sent->header("authorization").startsWith("Bearer "));

        const int dashboards = f.requestsTo(kDashboard);
        const int details = f.requestsTo(kSchool);
        // The next answer with the details is held too, and it is set before the clearing is
        // released, because the release sets off the reload. This splits the sequence in two:
        // first the clearing is answered, then the details.
        f.backend->on("GET", kSchool, heldReply(200, R"({"success":true,"data":{"name":"Greenfield Public School","admins":[],"vans":[]}})"));
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(f.requestsTo(kSchool), details + 1);
        // The button is back as soon as the clearing itself is answered; it does not wait for the
        // details, which are still held here.
        QTRY_COMPARE(button->text(), QStringLiteral("Clear School Data"));
        QVERIFY(button->isEnabled());
        // The dashboard waits for the details' answer.
        QCOMPARE(f.requestsTo(kDashboard), dashboards);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(f.requestsTo(kDashboard), dashboards + 1);
        QTRY_COMPARE(currentToastText(), QStringLiteral("School data cleared"));
        // The reloaded details list no administrators, so this text shows that the new answer has
        // replaced the rows of the old one.
        QTRY_VERIFY(sheet()->findChild<QLabel *>(QStringLiteral("noAdmins")));
    }

    // Branding: the name filled in, "Save" inert for a blank name, the trimmed name and the
    // picked logo sent, then the details and after them the dashboard reloaded.
    void brandingDialog()
    {
        QVERIFY(openSheet());
        QTemporaryDir dir;
        const QString logoPath = QDir(dir.path()).filePath(QStringLiteral("crest.png"));
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        QVERIFY(picture.save(logoPath, "PNG"));
        // The same path as the details, with another method: the GET answer set by openSheet stays
        // in force for the reload.
        f.backend->on("POST", kSchool, CannedReply::json(Json{{"success", true}}));

        click(sheet()->findChild<QToolButton *>(QStringLiteral("editBranding")));
        QTRY_VERIFY(dialogNamed(QStringLiteral("brandingDialog")));
        QWidget *dialog = dialogNamed(QStringLiteral("brandingDialog"));
        QCOMPARE(labelTextIn(dialog, QStringLiteral("brandingTitle")), QStringLiteral("School Branding"));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("brandingName"));
        QCOMPARE(name->text(), QStringLiteral("Greenfield Public School"));
        auto *save = dialog->findChild<QPushButton *>(QStringLiteral("brandingSave"));
        typeInto(name, QStringLiteral("   "));
        QVERIFY(!save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        // Enter in the field has to obey the same rule as the button, or a blank name could be
        // saved from the keyboard.
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(dialogNamed(QStringLiteral("brandingDialog")));

        auto *logo = dialog->findChild<QPushButton *>(QStringLiteral("brandingLogo"));
        QCOMPARE(logo->text(), QStringLiteral("Choose logo"));
        Dialogs::preload(Dialogs::Answer::file(logoPath));
        click(logo);
        QTRY_COMPARE(logo->text(), QStringLiteral("crest.png"));
        QCOMPARE(Dialogs::asked().last().title, QStringLiteral("Select School Logo (JPG/PNG)"));
        Dialogs::preload(Dialogs::Answer::cancel());
        click(logo);
        // As the button's text does not change on a cancelled pick, the used-up answer is the sign
        // that the pick is over.
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        QCOMPARE(logo->text(), QStringLiteral("crest.png"));

        typeInto(name, QStringLiteral("  Greenfield International  "));
        // The log's length before saving. Searching from here leaves out the loads made when the
        // console and the sheet were opened.
        const int from = int(f.backend->requests().size());
        click(save);
        QTRY_VERIFY(!dialogNamed(QStringLiteral("brandingDialog")));
        QTRY_COMPARE(currentToastText(), QStringLiteral("School branding saved"));
        // The path matches a GET as well, so the method is checked separately below; the first
        // request after "Save" must be the POST.
        const int branding = firstTo(kSchool, from);
        QVERIFY(branding >= 0);
        const RecordedRequest &sent = f.backend->requests()[size_t(branding)];
        QCOMPARE(sent.method, QByteArray("POST"));
        // The change travels as a POST with the field _method=PUT, followed by the trimmed name
        // and the logo's file.
        QCOMPARE(formOf(sent), QByteArray("_method=PUT|name=Greenfield International|logo@crest.png"));
        // Begins one past the POST, which would otherwise be found again, since the reload goes to
        // the same path.
        const int reload = firstTo(kSchool, branding + 1);
        QVERIFY(reload > branding);
        QTRY_VERIFY(firstTo(kDashboard, from) >= 0);
        // Positions in the log are compared, not counts: for example POST at 5, details at 6,
        // dashboard at 7. Counts would be the same in either order.
        QVERIFY2(firstTo(kDashboard, from) > reload, "the dashboard reloads after the details");
    }

    // Closing the branding dialog sends nothing.
    void brandingCancelled()
    {
        QVERIFY(openSheet());
        const int from = int(f.backend->requests().size());
        click(sheet()->findChild<QToolButton *>(QStringLiteral("editBranding")));
        QTRY_VERIFY(dialogNamed(QStringLiteral("brandingDialog")));
        // A QPointer turns null when its widget is destroyed. Waiting for that makes sure the
        // second lookup cannot return the first dialog while it is still closing.
        const QPointer<QWidget> first = dialogNamed(QStringLiteral("brandingDialog"));
        click(first->findChild<QPushButton *>(QStringLiteral("brandingCancel")));
        QTRY_VERIFY(!first);
        click(sheet()->findChild<QToolButton *>(QStringLiteral("editBranding")));
        QTRY_VERIFY(dialogNamed(QStringLiteral("brandingDialog")));
        QTest::keyClick(dialogNamed(QStringLiteral("brandingDialog"))->findChild<QLineEdit *>(QStringLiteral("brandingName")), Qt::Key_Escape);
        QTRY_VERIFY(!dialogNamed(QStringLiteral("brandingDialog")));
        QVERIFY(f.backend->settle());
        // The whole log is compared, so a reload without any saving would be noticed too.
        QCOMPARE(int(f.backend->requests().size()), from);
    }

    // The import form: nothing without a class or a file; the class trimmed and the file's
    // bytes sent; after an import the class and the file stay and only the details reload; a
    // refusal shows its body exactly.
    void importForm()
    {
        QVERIFY(openSheet());
        QTemporaryDir dir;
        const QString csvPath = QDir(dir.path()).filePath(QStringLiteral("class five.csv"));
        // Starts with a UTF-8 byte order mark and has CRLF line ends, two things that reading the
        // file as text could alter. The upload has to carry them unchanged. The "p" after \xBF is
        // no hexadecimal digit, so the escape ends where it should.
        const QByteArray bytes = "\xEF\xBB\xBFparent_name,student_name\r\nAsha,Ravi\r\n";
        {
            // The block ends the file's life, which closes it and writes out its contents before
            // the form reads it.
            QFile file(csvPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const QString importPath = kSchool + QStringLiteral("/parent-students/import");
        f.backend->on("POST", importPath, CannedReply::json(Json{{"success", true}}));
        auto *form = sheet()->findChild<CsvImportForm *>(QStringLiteral("csvImportForm"));
        auto *className = form->findChild<QLineEdit *>(QStringLiteral("importClassName"));
        auto *choose = form->findChild<QPushButton *>(QStringLiteral("chooseCsv"));
        auto *import = form->findChild<QPushButton *>(QStringLiteral("importCsv"));

        // A class but no file, then a file but no class: nothing is sent.
        typeInto(className, QStringLiteral("Class 5 - A"));
        // No answer is needed for this click: without a file the form stops before sending. The
        // count is taken once, after the opposite case has been tried as well.
        click(import);
        Dialogs::preload(Dialogs::Answer::file(csvPath));
        click(choose);
        QTRY_COMPARE(choose->text(), QStringLiteral("class five.csv"));
        const Dialogs::Asked asked = Dialogs::asked().last();
        QCOMPARE(asked.title, QStringLiteral("Select CSV File (.csv)"));
        typeInto(className, QStringLiteral("   "));
        click(import);
        // Covers both clicks above: the one without a file and the one with a class of nothing but
        // spaces.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(importPath), 0);

        typeInto(className, QStringLiteral("  Class 5 - A "));
        const int dashboards = f.requestsTo(kDashboard);
        const int details = f.requestsTo(kSchool);
        click(import);
        QTRY_COMPARE(currentToastText(), QStringLiteral("CSV import completed"));
        const RecordedRequest *sent = f.lastTo(importPath);
        QCOMPARE(formOf(*sent), QByteArray("class_name=Class 5 - A|csv@class five.csv"));
        // The bytes of the file's part, compared whole, with the byte order mark and the line ends
        // included.
        QCOMPARE(filePartOf(*sent).first, bytes);
        QVERIFY(sent->header("authorization").startsWith("Bearer "));
        // The class is trimmed for sending and not in the field, which keeps what the user typed,
        // so that the next file for the same class can follow directly.
        QCOMPARE(className->text(), QStringLiteral("  Class 5 - A "));
        QCOMPARE(choose->text(), QStringLiteral("class five.csv"));
        QTRY_COMPARE(f.requestsTo(kSchool), details + 1);
        // The import reloads the sheet's details but not the console's dashboard, so that count
        // stays where it was.
        QCOMPARE(f.requestsTo(kDashboard), dashboards);

        // The same file again at once, refused.
        const QByteArray refusal = R"({"message":"Unknown class: Class 5 - A"})";
        f.backend->on("POST", importPath, CannedReply::text(refusal, 422, "application/json"));
        click(import);
        // The toast carries the raw body of the refusal, braces and all, and not just its
        // "message" as the other forms do.
        QTRY_COMPARE(currentToastText(), QStringLiteral("Import failed: ") + QString::fromUtf8(refusal));
        QCOMPARE(f.requestsTo(importPath), 2);
        QTRY_VERIFY(import->isEnabled());
        // Still the one reload from the successful import: a refusal loads nothing.
        QCOMPARE(f.requestsTo(kSchool), details + 1);
    }

    void refreshReloadsBoth()
    {
        QVERIFY(openConsole());
        // One button serves both lists, so the Requests tab is refreshed although the Schools tab
        // is the one showing.
        click(screen()->findChild<QToolButton *>(QStringLiteral("refreshButton")));
        QTRY_COMPARE(f.requestsTo(kDashboard), 2);
        QTRY_COMPARE(f.requestsTo(kRequests), 2);
    }

    void signOut()
    {
        QVERIFY(openConsole());
        // The reply is held to the end of the test, so whatever is checked before the release
        // happened without the backend's answer.
        f.backend->on("POST", QStringLiteral("/api/auth/logout"), heldReply(200, "{}"));
        click(screen()->findChild<QToolButton *>(QStringLiteral("signOutButton")));
        // The login page is alone on the stack, and the next check confirms that there is no way
        // back to the console from it.
        QTRY_COMPARE(f.pages(), QStringList{QStringLiteral("/login")});
        QVERIFY(!f.navigator->canPop());
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/auth/logout")), 1);
        // The user is gone on the device while the logout is still unanswered: signing out must
        // not depend on the backend being reachable.
        QVERIFY(!f.auth->user());
        // The 1 confirms that the reply was still being held until now.
        QCOMPARE(f.backend->releaseHeld(), 1);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated code has to be included at
// the end, after the class is complete.
QB_TEST_MAIN(SuperAdminScreenTest)
#include "test_super_admin_screen.moc"
